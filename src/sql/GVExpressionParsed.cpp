// The condition tree's parts that go through the clause formatter: a
// condition the host's SQL engine parsed, and the WHERE name of a leaf's
// column.
#include "driver/GVError.h"
#include "model/GVColumn.h"
#include "runtime/Tstring.h"
#include "runtime/UserErrors.h"
#include "sql/GVCommand.h"
#include "sql/GVExpression.h"
#include "sql/GVRecherche.h"
#include "sql/SQLParserInfo.h"

namespace {

constexpr int kSiteParsed = 2;

}  // namespace

BOOL CGVExpression::_bWriteParsed(CGVCommand* command, eGVOperator parent, CGVRecherche* search,
                                  CGVRecord* record) {
  if (m_pclParserInfo == nullptr) {
    if (m_pclError != nullptr)
      m_pclError->AddError(GV_ERRORTYPE_NOTSUPPORTED, kUserErrorNotAvailable, kDebugClassExpression,
                           kSiteParsed, nullptr);
    return FALSE;
  }
  if (m_pclParserInfo->pclGetRecordNoRef() == nullptr && record != nullptr) m_pclParserInfo->SetRecord(record);
  const int before = command->nGetParameterNbr();
  // The host's text keeps its own precedence under an operator of the tree.
  if (parent != GV_OP_NONE) _Write(command, L"(");
  const BOOL result = command->bAddFilterExpression(m_pclParserInfo);
  if (parent != GV_OP_NONE) _Write(command, L")");
  if (search != nullptr) search->GetParameterFromQuery(command, before);
  return result;
}

std::wstring CGVExpression::_FormatItemName(CGVCommand* command) const {
  const wchar_t* table = nullptr;
  if (m_pclColumn->bSourceIsQuery()) {
    table = m_pclColumn->pszGetFormatedAliasNomTable();
    if (table == nullptr || table[0] == 0) table = m_pclColumn->pszGetSourceName();
  }
  const wchar_t* name = m_pclColumn->pszGetOriginalName();
  if (name == nullptr || name[0] == 0) name = m_pclColumn->pszGetName();
  CTString out;
  command->FormatExpressionItemName(&out, 3, Convert_eGVOperator_To_eOPEXPRESSION(m_eOperator), nullptr,
                                    m_pclColumn->piGetItemNoRef(), table, name);
  return out.pszGet() != nullptr ? out.pszGet() : L"";
}
