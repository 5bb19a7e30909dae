// What the connection's SQL dialect accepts: the capability answers, the
// type texts for long and variable-length columns, the SQL locks and the
// index hint.
//
// Only the MariaDB dialect (5) is ever set; the per-dialect tables keep the
// other dialects' rows because they are part of the answers' definition.
#include <cstddef>
#include <cwchar>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"

namespace {

// The answer of `table` for dialect `dialect` (1 based), `outside` when the
// table has no row for it.
template <size_t N>
int ByDialect(const int (&table)[N], int dialect, int outside) {
  return dialect >= 1 && static_cast<size_t>(dialect) <= N ? table[dialect - 1] : outside;
}

constexpr int kSubQuery[] = {1, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1};
constexpr int kLimitOrTop[] = {1, 1, 1, 0, 1, 1};
constexpr int kVarCharMax[] = {4000, 8000, -1, -1, 255, -1};
constexpr int kNVarCharMax[] = {2000, 4000, -1, -1, 255, -1};

constexpr int kDialectOracleLike = 1;
constexpr int kDialectZeroDateNull = 2;
constexpr int kDialectShortOrderBy = 4;

}  // namespace

BOOL CGVConnectionDescription::bSupportSubQuery() const { return ByDialect(kSubQuery, m_eDataSource, 0); }

BOOL CGVConnectionDescription::bSupportLimitOrTop() const { return ByDialect(kLimitOrTop, m_eDataSource, 0); }

BOOL CGVConnectionDescription::bAddIndexHint(const wchar_t* index, CTString* out) const {
  if (m_eDataSource != GV_DATASOURCE_MARIADB || index == nullptr || index[0] == 0 || m_clRecordLockHint.nTaille() != 0)
    return FALSE;
  out->Add(L" FORCE INDEX (");
  _AppendQuoted(out, index, std::wcslen(index));
  out->Add(L")");
  return TRUE;
}

BOOL CGVConnectionDescription::bAddIgnoredIndexes(const std::vector<std::wstring>& indexes,
                                                  CTString* out) const {
  if (m_eDataSource != GV_DATASOURCE_MARIADB || indexes.empty() || m_clRecordLockHint.nTaille() != 0)
    return FALSE;
  out->Add(L" IGNORE INDEX (");
  for (size_t n = 0; n < indexes.size(); ++n) {
    if (n != 0) out->Add(L", ");
    _AppendQuoted(out, indexes[n].c_str(), indexes[n].size());
  }
  out->Add(L")");
  return TRUE;
}

BOOL CGVConnectionDescription::bTreat0000DateAsNULL() { return m_eDataSource == kDialectZeroDateNull; }

int CGVConnectionDescription::nGetVarCharMaxLen() const { return ByDialect(kVarCharMax, m_eDataSource, -1); }

int CGVConnectionDescription::nGetNVarCharMaxLen() const { return ByDialect(kNVarCharMax, m_eDataSource, -1); }

int CGVConnectionDescription::nGetOrderByMaxExpressionNbr() {
  return m_eDataSource == kDialectShortOrderBy ? 31 : 2147483647;
}

const wchar_t* CGVConnectionDescription::pszGetVarCharType() const {
  return m_eDataSource == kDialectOracleLike ? L"VARCHAR2" : L"VARCHAR";
}

const wchar_t* CGVConnectionDescription::pszGetNVarCharType() const {
  return m_eDataSource == kDialectOracleLike ? L"NVARCHAR2" : L"NVARCHAR";
}

const wchar_t* CGVConnectionDescription::pszGetCLOBType() const {
  if (m_eDataSource != GV_DATASOURCE_MARIADB) return L"CLOB";
  return m_nServerMajor < 4 ? L"LONGBLOB" : L"LONGTEXT";
}

const wchar_t* CGVConnectionDescription::pszGetNCLOBType() const {
  if (m_eDataSource != GV_DATASOURCE_MARIADB) return L"NCLOB";
  if (m_nServerMajor < 4) return L"LONGBLOB";
  // utf8mb4 where the server has it (5.5.3 on): ucs2 cannot hold the
  // characters above U+FFFF.
  const bool utf8mb4 = m_nServerMajor > 5 || (m_nServerMajor == 5 && (m_nServerMinor > 5 ||
                                                                       (m_nServerMinor == 5 && m_nServerRevision >= 3)));
  return utf8mb4 ? L"LONGTEXT CHARACTER SET utf8mb4" : L"LONGTEXT CHARACTER SET ucs2";
}

BOOL CGVConnectionDescription::vbNotNullSupported(IGVItemDescription*) {
  // Only the dialect 2 rule looks at the item; that dialect is never set.
  return TRUE;
}

// ---- SQL locks ----

BOOL CGVConnectionDescription::bSQLBloque(CGVError* error, const wchar_t* table) {
  // The table is a name: it is quoted like any identifier, so that it can
  // never carry SQL of its own.
  CTString name;
  if (!bFormatTableName(error, table, &name)) return FALSE;
  CTString statement(L"LOCK TABLE ", name.pszGet(), nullptr);
  return bExecuteQueryNoResult(error, statement.pszGet());
}

BOOL CGVConnectionDescription::bSQLBloqueRequete(CGVError* error, const wchar_t* query) {
  CTString statement(query != nullptr ? query : L"", L" FOR UPDATE", nullptr);
  return bExecuteQueryIgnoreResult(error, statement.pszGet());
}
