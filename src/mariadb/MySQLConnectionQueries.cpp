// The MariaDB connection's own statements: text run without a statement
// object, whose result sets are read and dropped, and the table lock.
#include "driver/GVConnectionWait.h"
#include "driver/GVError.h"
#include "mariadb/MySQLClientGuard.h"
#include "mariadb/MySQLConnection.h"
#include "mariadb/MySQLText.h"
#include "runtime/UserErrors.h"

namespace {

// Sites of the connection (class 101) used here.
constexpr int kSiteQueryError = 17;
constexpr int kSiteIgnoreQuery = 50;
constexpr int kSiteDrainStore = 51;
constexpr int kSiteDrainFree = 52;
constexpr int kSiteDrainNext = 53;
constexpr int kSiteDrainError = 54;

}  // namespace

BOOL CMySQLConnection::_bRunAndDrain(CGVError* error, const wchar_t* text, int site) {
  // Before the connection's wait: a reopen takes it itself.
  if (!bSessionUsable(error)) return FALSE;
  CGVConnectionWait wait(this);
  if (m_pHandle == nullptr) {
    if (error != nullptr)
      error->AddError(GV_ERRORTYPE_GENERAL, MYSQL_CLASS_CONNECTION, site, this, kUserErrorNoConnection);
    return FALSE;
  }
  const CMySQLText query(text, static_cast<unsigned>(m_nConnectionCodePage));
  MYSQL* handle = m_pHandle;
  int result = 1;
  if (!g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, site,
                           [&] { result = g_pfn_mysql_real_query(handle, query.pszGet(), query.nLength()); }))
    return FALSE;
  if (result != 0) {
    bInitError(error, MYSQL_CLASS_CONNECTION, kSiteQueryError);
    return FALSE;
  }
  // Every result set of the text is read and dropped; the statement after
  // a failing one is never run, and its error is the text's error.
  const bool multiple = bMultipleRecordsetEnabled();
  for (;;) {
    MYSQL_RES* rows = nullptr;
    if (!g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteDrainStore,
                             [&] { rows = g_pfn_mysql_store_result(handle); }))
      return FALSE;
    if (rows != nullptr) {
      g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteDrainFree, [&] { g_pfn_mysql_free_result(rows); });
    } else {
      unsigned number = 0;
      if (!bGetLastError(error, &number)) return FALSE;
      if (number != 0) {
        bInitError(error, MYSQL_CLASS_CONNECTION, kSiteDrainError);
        return FALSE;
      }
    }
    if (!multiple) return TRUE;
    int next = -1;
    if (!g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteDrainNext,
                             [&] { next = g_pfn_mysql_next_result(handle); }))
      return FALSE;
    if (next < 0) return TRUE;  // no further result
    if (next > 0) {             // the next statement failed
      bInitError(error, MYSQL_CLASS_CONNECTION, kSiteDrainError);
      return FALSE;
    }
  }
}

BOOL CMySQLConnection::bExecuteQueryIgnoreResult(CGVError* error, const wchar_t* text) {
  return _bRunAndDrain(error, text, kSiteIgnoreQuery);
}

BOOL CMySQLConnection::bSQLBloque(CGVError* error, const wchar_t* table) {
  CTString name;
  if (!bFormatTableName(error, table, &name)) return FALSE;
  // Every row read is locked; the client receives one count, not the
  // table.
  CTString statement(L"SELECT COUNT(*) FROM ", name.pszGet(), L" FOR UPDATE");
  return bExecuteQueryIgnoreResult(error, statement.pszGet());
}
