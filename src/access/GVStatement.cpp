// The statement's life, its constant answers and the operations still to be
// built.
#include "access/GVStatement.h"

#include <ov/IGVDataSourceDescription.h>
#include <ov/IGVItemDescription.h>

#include <new>

#include "access/GVRecordCache.h"
#include "access/GVStatementSQL.h"
#include "access/GVTableCacheIndex.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"
#include "model/GVRecordValue.h"
#include "runtime/UserErrors.h"
#include "sql/GVFilter.h"
#include "sql/GVPosition.h"
#include "sql/GVRecherche.h"

namespace {
template <class T>
void ReleaseRef(T** slot) {
  if (*slot != nullptr) {
    T* object = *slot;
    *slot = nullptr;
    CRefTraits<T>::Release(object);
  }
}
}  // namespace

CGVStatement::CGVStatement(CGVDataAccess* dataAccess, CGVError* error)
    : m_pclError(error), m_pclDataAccess(dataAccess) {
  if (m_pclError != nullptr) m_pclError->AddRef();
}

CGVStatement::~CGVStatement() {
  delete[] m_pnRecordSaveTab;
  m_pnRecordSaveTab = nullptr;
  ReleaseRef(&m_pclTableCacheIndex);
  ReleaseRef(&m_pclRecordCache);
  ReleaseRef(&m_pclFilter);
  ReleaseRef(&m_pclSearch);
  ReleaseRef(&m_pclStatementSQL);
  ReleaseRef(&m_pclCommand);
  ReleaseRef(&m_pclStmtOriginalRecord);
  ReleaseRef(&m_pclCurrentRecord);
  ReleaseRef(&m_pclBestColumn);
  if (m_piDescription != nullptr) m_piDescription->nExternalRelease();
  m_piDescription = nullptr;
  if (m_pclError != nullptr) m_pclError->nRelease();
  m_pclError = nullptr;
}

// TO BE COMPLETED: user error 8 (not available), error type 7, at the
// statement's debug class and the given site, for what is not built yet.
void CGVStatement::_ReportNotBuilt(int site) {
  if (m_pclError != nullptr)
    m_pclError->AddError(GV_ERRORTYPE_NOTSUPPORTED, kUserErrorNotAvailable, kDebugClassCursor, site, nullptr);
}

// TO BE COMPLETED: every body below that reports _ReportNotBuilt.
void CGVStatement::ResetQuery() {}
void CGVStatement::Close() {}
BOOL CGVStatement::bExecute(GV_WRITEPARSEFLAGS, eGV_ST_PREPARE) { return _ReportNotBuilt(5), FALSE; }
BOOL CGVStatement::bExecuteDirectNewCommand(CGVCommand*, GV_WRITEPARSEFLAGS, eGV_ST_PREPARE) {
  return _ReportNotBuilt(6), FALSE;
}
BOOL CGVStatement::bExecuteDirect(GV_WRITEPARSEFLAGS, eGV_ST_PREPARE) { return _ReportNotBuilt(7), FALSE; }
BOOL CGVStatement::bExecuteAndFetch(CAny*, int, eGV_ST_PREPARE) { return _ReportNotBuilt(8), FALSE; }
BOOL CGVStatement::bGetRequestedValue(CAny*) { return _ReportNotBuilt(9), FALSE; }
BOOL CGVStatement::bGetResultValue(CAny*, unsigned int) { return _ReportNotBuilt(10), FALSE; }
BOOL CGVStatement::bGetSQLColumnValue(CGVConvertVariant*, unsigned int) { return _ReportNotBuilt(11), FALSE; }
BOOL CGVStatement::bGetSQLColumnValue(CAny*, unsigned int) { return _ReportNotBuilt(12), FALSE; }
// The data access writes itself through the build and execute operations.
BOOL CGVStatement::bZAjoute(unsigned int, eGV_LOCKTYPE) { return FALSE; }
BOOL CGVStatement::bZModifie(long, unsigned int, eGV_LOCKTYPE) { return FALSE; }
BOOL CGVStatement::bZSupprime(long, eGV_LOCKTYPE) { return FALSE; }
void CGVStatement::OnNotifyOperation(eGVQUERYTYPE, int, CGVStatement*, GV_WRITEPARSEFLAGS, CGVRecordValue*) {}
BOOL CGVStatement::bUpdateRecordAfterInsert(eGVQUERYTYPE, int) { return _ReportNotBuilt(23), FALSE; }
BOOL CGVStatement::bUpdateRecordAfterUpdate(eGVQUERYTYPE, int) { return _ReportNotBuilt(24), FALSE; }
BOOL CGVStatement::bSetLockType(eGV_LOCKTYPE lock) {
  m_nLockType = static_cast<int>(lock);
  return TRUE;
}
BOOL CGVStatement::bCanFetchBackward() { return TRUE; }
BOOL CGVStatement::bGetNbEnr(long*, unsigned int, int) { return _ReportNotBuilt(27), FALSE; }
BOOL CGVStatement::bGetNbEnrCurrentParse(long*, unsigned int, int) { return FALSE; }
BOOL CGVStatement::bGetBLOB(IGVItemDescription*, CAny*) { return _ReportNotBuilt(29), FALSE; }
BOOL CGVStatement::bExtraitMemo(IGVItemDescription*, const wchar_t*) { return _ReportNotBuilt(30), FALSE; }
BOOL CGVStatement::bGetPosition(CGVPosition*, eGVPOSITION) { return _ReportNotBuilt(31), FALSE; }
BOOL CGVStatement::bSetPosition(CGVPosition*, eGVPOSITION) { return _ReportNotBuilt(32), FALSE; }
void CGVStatement::DesactivateRecherche() {
  if (m_pclSearch != nullptr) m_pclSearch->Desactivate();
}
CGVRecherche* CGVStatement::pclAllocRecherche(CGVError* error) {
  CGVRecherche* search = new (std::nothrow) CGVRecherche(error, pclGetConnectionNoRef());
  if (search == nullptr) CGVDriver::g_SetErrorNoMemory(error);
  return search;
}
CGVFilter* CGVStatement::pclAllocFilter(CGVError* error) {
  CGVFilter* filter = new (std::nothrow) CGVFilter(error, pclGetConnectionNoRef());
  if (filter == nullptr) CGVDriver::g_SetErrorNoMemory(error);
  return filter;
}
BOOL CGVStatement::bDefaultParseNeedRecordCache() { return FALSE; }
BOOL CGVStatement::_bGetQueryStructure(CGVDataSourceDescription*, int) { return _ReportNotBuilt(37), FALSE; }
BOOL CGVStatement::_bPrepare() { return _ReportNotBuilt(38), FALSE; }
BOOL CGVStatement::_bExecutePreparedQuery(GV_WRITEPARSEFLAGS) { return _ReportNotBuilt(39), FALSE; }
BOOL CGVStatement::_vbGetQueryResult(CAny*, unsigned int) { return _ReportNotBuilt(40), FALSE; }
BOOL CGVStatement::_bFetch(eGV_PARSEDIRECTION, int, int* outOfRange, long, long*) {
  if (outOfRange != nullptr) *outOfRange = 1;
  return _ReportNotBuilt(48), FALSE;
}
BOOL CGVStatement::_bUpdateGVRecord(eGV_PARSEDIRECTION) { return _ReportNotBuilt(50), FALSE; }
BOOL CGVStatement::_bUpdateGVRecordFromDB() { return _ReportNotBuilt(51), FALSE; }
BOOL CGVStatement::_bSetPositionParametersEx(CGVPosition*) { return TRUE; }
BOOL CGVStatement::_bGoToRowId(int, CGVPosition*) { return _ReportNotBuilt(53), FALSE; }
void CGVStatement::_RestaureRecordFromCache(int) {}
void CGVStatement::_SetBestCacheMethod() {}
BOOL CGVStatement::_bCreateTableCacheIndex() { return _ReportNotBuilt(56), FALSE; }

BOOL CGVStatement::bGetQueryStructure(CGVDataSourceDescription*) { return _ReportNotBuilt(37), FALSE; }

BOOL CGVStatement::bPrepare(CGVCommand*, GV_WRITEPARSEFLAGS) { return _ReportNotBuilt(38), FALSE; }
BOOL CGVStatement::bExecutePreparedQuery(GV_WRITEPARSEFLAGS, int) { return _ReportNotBuilt(5), FALSE; }
BOOL CGVStatement::bFetch(eGV_PARSEDIRECTION, int, long, long*) { return _ReportNotBuilt(48), FALSE; }
BOOL CGVStatement::bFetchData(eGV_PARSEDIRECTION, int* outOfRange, CAny*, int) {
  if (outOfRange != nullptr) *outOfRange = 1;
  return _ReportNotBuilt(48), FALSE;
}
BOOL CGVStatement::bMove(long, int) { return _ReportNotBuilt(48), FALSE; }
void CGVStatement::EnableCache(int) {}
void CGVStatement::EmptyCache() {}
BOOL CGVStatement::bCacheEnabled() const { return FALSE; }
BOOL CGVStatement::bCacheCompleted() const { return FALSE; }
void CGVStatement::_SetRecordCache(CGVRecordCache*) {}
void CGVStatement::_DumpQuery(CGVCommand*) {}
void CGVStatement::_SetCurrentRecord(long row) {
  m_llCurrentRow = row;
  m_bCurrentRowDeleted = 0;
}
void CGVStatement::EvalZTrouve(int* found, int* inRange) const {
  if (found != nullptr) *found = m_bFound;
  if (inRange != nullptr) *inRange = m_bOutOfRange ? 0 : 1;
}
uint64_t CGVStatement::nGetRowMaxLen() const {
  return m_pclStatementSQL != nullptr ? m_pclStatementSQL->llGetLongestValuesTotal() : 0;
}
BOOL CGVStatement::bSetStmtOriginalRecord(int) { return _ReportNotBuilt(50), FALSE; }

BOOL CGVStatement::bSetParseNeedUpdate(ePARSENEEDUPDATECAUSE, int) { return TRUE; }
BOOL CGVStatement::bSetParseNeedUpdate(ePARSENEEDUPDATECAUSE) { return TRUE; }
CGVRecordValue* CGVStatement::pclGetStmtOriginalRecord() { return nullptr; }
BOOL CGVStatement::bEqualStmtOriginalRecordId(CGVRecordId*) { return FALSE; }
BOOL CGVStatement::bCopyOriginalRecordToCurrentRecord() { return _ReportNotBuilt(50), FALSE; }
BOOL CGVStatement::bUpdateChangedTypeInCurrentRecord() { return _ReportNotBuilt(50), FALSE; }
void CGVStatement::SetCurrentRecord(CGVRecord* record) {
  if (record != nullptr) record->AddRef();
  ReleaseRef(&m_pclCurrentRecord);
  m_pclCurrentRecord = record;
}
CGVColumn* CGVStatement::_pclUnsafeGetBestColumn() {
  if (m_pclBestColumn == nullptr && m_piDescription != nullptr && m_pclCurrentRecord != nullptr) {
    IGVItemDescription* best = m_piDescription->piGetBestParseItemDesc();
    if (best == nullptr) return nullptr;
    m_pclBestColumn = m_pclCurrentRecord->pclGetColumnNoRef(best);
    best->nExternalRelease();
    if (m_pclBestColumn != nullptr) m_pclBestColumn->AddRef();
  }
  return m_pclBestColumn;
}

CGVRecherche* CGVStatement::pclGetRecherche() {
  if (m_pclSearch == nullptr) {
    m_pclSearch = pclAllocRecherche(m_pclError);
    if (m_pclSearch == nullptr) return nullptr;
    m_pclSearch->AddRef();
  }
  m_pclSearch->AddRef();
  return m_pclSearch;
}
BOOL CGVStatement::bExistRechercheObject() const {
  return m_pclSearch != nullptr && m_pclSearch->eGetState() != CGVRecherche::STATE_INACTIVE;
}
BOOL CGVStatement::_bSetRecherche(const wchar_t*, const CAny*, eGV_PARSEDIRECTION, int) {
  return _ReportNotBuilt(34), FALSE;
}
BOOL CGVStatement::bSetUserSearch(const wchar_t*, const CAny*, eGV_PARSEDIRECTION, int) {
  return _ReportNotBuilt(34), FALSE;
}
void CGVStatement::AnnuleRecherche() {}
void CGVStatement::AnnuleRechercheUser() {}
void CGVStatement::DesactivateRechercheUserAndInternal() {}
BOOL CGVStatement::bSetContinueParcours(eGV_PARSEDIRECTION) { return _ReportNotBuilt(34), FALSE; }
void CGVStatement::_SetRecherche(CGVRecherche*) {}
void CGVStatement::_RestaureUserSearch(const CGVUserSearch*) {}
CGVFilter* CGVStatement::_pclGetFilter() { return nullptr; }
CGVFilter* CGVStatement::pclGetFilter() { return nullptr; }
BOOL CGVStatement::bExistFilter() const { return m_pclFilter != nullptr && m_pclFilter->bIsFilterActive(); }
void CGVStatement::DesactivateFilter() {}
CGVFilter* CGVStatement::pclActivateFilter() { return nullptr; }
void CGVStatement::_SetFilter(CGVFilter*) {}
void CGVStatement::_SetFilter(const CGVFilterSave*) {}
BOOL CGVStatement::bSetFilter(const wchar_t*, const CAny*, int, const CAny*, int, ISQLParserInformation*) {
  return _ReportNotBuilt(35), FALSE;
}
void CGVStatement::SetParseStarted() { m_bStarted = 1; }

BOOL CGVStatement::_bSetPositionBySearch(CGVPosition*) { return _ReportNotBuilt(32), FALSE; }
BOOL CGVStatement::bAddSavedPosition(int, CGVPosition*) { return _ReportNotBuilt(31), FALSE; }
CGVPosition* CGVStatement::pclGetSavedPosition(int) { return nullptr; }
BOOL CGVStatement::bRemoveSavedPosition(int) { return FALSE; }
void CGVStatement::_InvalidatePositionRowIds() {}
BOOL CGVStatement::bZPositionne(unsigned int, eGV_PRECISION, GV_WRITEPARSEFLAGS) {
  return _ReportNotBuilt(31), FALSE;
}
BOOL CGVStatement::bZPositionCourante(int*, eGV_PRECISION) { return _ReportNotBuilt(31), FALSE; }

BOOL CGVStatement::bKeepModifiedRecordSave(long, int) { return _ReportNotBuilt(22), FALSE; }
BOOL CGVStatement::bSaveDeletedRecord(long) { return _ReportNotBuilt(22), FALSE; }
