/*
 * Builds a SELECT MAX statement for one identifier column, runs it through CGVInternalParse and
 * hands back the single value it yields. The two public methods share one text builder and differ
 * in whether 1 is added, in how a NULL or missing row is treated and in the error they report.
 * Each stores its query in a member, takes a reference, fetches the first row and releases again,
 * so both members are null between calls and a null member after the build step means failure.
 */
#include "access/GVIDAuto.h"

#include <ov/IGVItemDescription.h>

#include "access/GVDataAccess.h"
#include "access/GVInternalParse.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "hostvalues/Any.h"
#include "model/GVColumn.h"
#include "runtime/Tstring.h"
#include "runtime/UserErrors.h"
#include "runtime/XErrorModule76.h"

namespace {

constexpr unsigned kMessageNoNextIdentifier = 28576;
constexpr int kDebugClassIdentifier = 14;
constexpr int kSiteNoLargestIdentifier = 1;

}  // namespace

CGVIDAuto::~CGVIDAuto() { _ReleaseQueries(); }

// Nulling the pointers lets this run after each fetch and again from the destructor without
// releasing twice.
void CGVIDAuto::_ReleaseQueries() {
  if (m_pclNextValue != nullptr) m_pclNextValue->dwRelease();
  m_pclNextValue = nullptr;
  if (m_pclMaxValue != nullptr) m_pclMaxValue->dwRelease();
  m_pclMaxValue = nullptr;
}

// For column ID of table T the text is SELECT MAX(ID) FROM T, or SELECT MAX(ID)+1 FROM T with
// plusOne set; if the largest ID is 41, the second gives 42.
BOOL CGVIDAuto::_bBuildQueryGetMax(CXYStringConcat<wchar_t>* out, CGVDataAccess* access, CGVColumn* column,
                                   int plusOne) {
  CGVConnectionDescription* connection = access->pclGetConnectionNoRef();
  // Failures to format a name go to the data access's own error object, not to the one the public
  // methods receive.
  CGVError* error = access->pclGetErrorNoRef();
  out->Add(L"SELECT MAX(");
  if (access->bIsQuery()) {
    // A query's column is asked of its source table under its own name.
    IGVItemDescription* item = column->piGetItemNoRef();
    CTString name;
    CTString table;
    if (!connection->bFormatItemName(error, item->pszGetNameInSource(), &name) ||
        !connection->bFormatTableName(error, item->pszGetSourceName(), &table))
      return FALSE;
    out->Add(name.pszGet());
    out->Add(plusOne ? L")+1 FROM " : L") FROM ");
    out->Add(table.pszGet());
  } else {
    out->Add(column->pszGetFormatedOriginalName());
    out->Add(plusOne ? L")+1 FROM " : L") FROM ");
    out->Add(access->pszGetFormattedTableName());
  }
  return TRUE;
}

BOOL CGVIDAuto::_bBuildQueryGetNextValue(CXYStringConcat<wchar_t>* out, CGVDataAccess* access, CGVColumn* column) {
  return _bBuildQueryGetMax(out, access, column, 1);
}

BOOL CGVIDAuto::_bBuildQueryGetMaxCurrentValue(CXYStringConcat<wchar_t>* out, CGVDataAccess* access,
                                               CGVColumn* column) {
  return _bBuildQueryGetMax(out, access, column, 0);
}

void CGVIDAuto::_PrefixMessageErreur(CGVError* error, CGVDataAccess* access, CGVColumn* column) {
  // A null `error` does reach this point: the query factory answers null for it, and bGetNextValue
  // then reports its failure here.
  if (error != nullptr) error->AddUserMessageFirst(kMessageNoNextIdentifier, access->pszGetLogicalName(), column->pszGetName());
}

BOOL CGVIDAuto::bGetNextValue(CGVDataAccess* access, CGVColumn* column, CGVError* error, CAny* out) {
  CXYStringConcat<wchar_t> text(1024);
  if (_bBuildQueryGetNextValue(&text, access, column)) {
    m_pclNextValue = CGVInternalParse::s_pclGetGVInternalParse(text.m_nLength != 0 ? text.m_pszBuffer : L"", error,
                                                               access->pclGetConnectionNoRef());
  }
  // Covers both a text that could not be built and a query that did not run.
  if (m_pclNextValue == nullptr) {
    _PrefixMessageErreur(error, access, column);
    return FALSE;
  }
  // The query arrives with a count of 0, so this reference is the one _ReleaseQueries gives back.
  m_pclNextValue->AddRef();
  int outOfRange = 1;
  const BOOL fetched = m_pclNextValue->bFetchData(GV_PARSE_FIRST, &outOfRange, out, 1);
  // Released before the result is tested, so that the failing path leaves no query behind either.
  _ReleaseQueries();
  if (!fetched) {
    _PrefixMessageErreur(error, access, column);
    return FALSE;
  }
  // An empty table gives NULL: its first identifier is 1.
  if (outOfRange || out->bIsNull()) out->SetI8(1);
  return TRUE;
}

BOOL CGVIDAuto::bGetMaxCurrentValue(CGVDataAccess* access, CGVColumn* column, CGVError* error, CAny* out) {
  CXYStringConcat<wchar_t> text(1024);
  if (_bBuildQueryGetMaxCurrentValue(&text, access, column)) {
    m_pclMaxValue = CGVInternalParse::s_pclGetGVInternalParse(text.m_nLength != 0 ? text.m_pszBuffer : L"", error,
                                                              access->pclGetConnectionNoRef());
  }
  // Unlike bGetNextValue, no message is put in front of the error here.
  if (m_pclMaxValue == nullptr) return FALSE;
  m_pclMaxValue->AddRef();
  int outOfRange = 1;
  const BOOL fetched = m_pclMaxValue->bFetchData(GV_PARSE_FIRST, &outOfRange, out, 1);
  _ReleaseQueries();
  // MAX without grouping yields one row even on an empty table, so NULL passes as a success and
  // only a missing row is an error.
  if (fetched && outOfRange) {
    _CXErrorModule76 report;
    CGVError::g_SetUserError(&report, kDebugClassIdentifier, kSiteNoLargestIdentifier, kUserErrorNoLargestIdentifier,
                             access->pszGetLogicalName(), column->pszGetName());
    CGVError::g_SetInfoNames(&report, access->pszGetLogicalName(), column->pszGetName());
    if (error != nullptr) error->AddError(GV_ERRORTYPE_GENERAL, &report, access->pclGetConnectionNoRef());
    return FALSE;
  }
  return fetched;
}
