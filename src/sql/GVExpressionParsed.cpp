// The condition tree's parts that go through the clause formatter: a
// condition the host's SQL engine parsed, and the WHERE name of a leaf's
// column.
#include "driver/GVConnectionDescription.h"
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

void CGVExpression::TakeFormattedName(const CGVExpression& from) {
  // The name is checked against the connection and operator where it is
  // used (_FormatItemName); the column is the one thing it is not.
  if (&from == this || m_pclColumn == nullptr || from.m_pclColumn != m_pclColumn ||
      from.m_pclNameConnection == nullptr)
    return;
  from.m_pclNameConnection->AddRef();
  if (m_pclNameConnection != nullptr) m_pclNameConnection->nRelease();
  m_pclNameConnection = from.m_pclNameConnection;
  m_eNameOperator = from.m_eNameOperator;
  m_strFormattedName = from.m_strFormattedName;
}

std::wstring CGVExpression::_FormatItemName(CGVCommand* command) const {
  // The name depends on the column, the operator and the command's
  // connection only: a leaf written again (a search refilled with a new
  // value) takes it as it was formatted.
  CGVConnectionDescription* connection = command->pclGetCnxNoRef();
  if (connection != nullptr && connection == m_pclNameConnection && m_eOperator == m_eNameOperator)
    return m_strFormattedName;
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
  std::wstring formatted = out.pszGet() != nullptr ? out.pszGet() : L"";
  if (connection != nullptr) {
    connection->AddRef();
    if (m_pclNameConnection != nullptr) m_pclNameConnection->nRelease();
    m_pclNameConnection = connection;
    m_eNameOperator = m_eOperator;
    m_strFormattedName = formatted;
  }
  return formatted;
}
