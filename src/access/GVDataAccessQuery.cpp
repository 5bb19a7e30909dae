// TO BE COMPLETED
#include "access/GVDataAccess.h"

#include "access/GVStatement.h"
#include "model/GVDataSourceDescription.h"
#include "sql/GVFilter.h"
#include "sql/SQLParserInfo.h"

BOOL CGVDataAccess::bExecuteQuery(int* /*hasResult*/, const wchar_t* /*name*/, ISQLParserInformation* /*information*/, eGV_QUERYMODE /*mode*/, const IGVQueryExecution* /*execution*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bSetFiltreAuto(int /*on*/, const wchar_t* /*item*/, const wchar_t* /*linked*/, IGVDataSourceDescription* /*description*/) { return TRUE; }
void CGVDataAccess::SetFiltreAuto(int /*on*/) {}
BOOL CGVDataAccess::_bGetRequestedValue(CAny* /*value*/, CGVCommand* /*command*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bZPrepareRequeteCalled() const {
  return m_bQuery && m_pclParserInfo != nullptr && m_pclParserInfo->bZPrepareRequeteCalled();
}
BOOL CGVDataAccess::bQueryResultsetLimited() const {
  return m_bQuery && !bRequeteSansCorrection() && m_pclParserInfo != nullptr &&
         m_pclParserInfo->bQueryResultsetLimited(m_pclConnection);
}
// TO BE COMPLETED with host queries: a query's first ORDER BY output item.
const wchar_t* CGVDataAccess::_pszGetDefaultParseItem() const { return pszGetBestParseItemName(); }
BOOL CGVDataAccess::bSetNextOperation(eGV_OPERATION /*operation*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bInitImportedDataSourceDesc(CGVStatement*) { return _bToBeCompleted(0); }


// What the host is given as the description of this data access: the
// table's own, or for a query a clone whose items without key become keys
// with duplicates, so that the host may browse on any of them; the clone is
// made once and kept.
IGVDataSourceDescription* CGVDataAccess::piGetDataSourceDescriptionForZB() {
  if (m_piDescription == nullptr) return nullptr;
  if (!m_bQuery) {
    m_piDescription->ExternalAddRef();
    return m_piDescription;
  }
  if (m_pclHostClone == nullptr) {
    auto* own = static_cast<CGVDataSourceDescription*>(m_piDescription);
    CGVDataSourceDescription* clone = own->pclGetCloneDataSourceDescription(1);
    if (clone == nullptr) return nullptr;
    clone->ExternalAddRef();
    m_pclHostClone = clone;
  }
  m_pclHostClone->ExternalAddRef();
  return m_pclHostClone;
}
