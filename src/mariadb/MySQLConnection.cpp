#include "mariadb/MySQLConnection.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <string>

#include "driver/GVConnectionWait.h"
#include "driver/GVError.h"
#include "driver/GVFunctionLoader.h"
#include "driver/LibraryEntry.h"
#include "mariadb/MySQLClientGuard.h"
#include "mariadb/MySQLConnectionSites.h"
#include "mariadb/MySQLRecordLockHint.h"
#include "mariadb/MySQLStatementSQL.h"
#include "mariadb/MySQLText.h"
#include "runtime/ModuleInfo.h"
#include "runtime/STR.h"
#include "runtime/STRCodePage.h"
#include "runtime/UserErrors.h"
#include "runtime/XErrorModule76.h"

int CMySQLConnection::gbUseNextResult = 0;

namespace {

// The client library's own error numbers (the rest are the server's).
constexpr unsigned kClientErrorsFrom = 2000, kClientErrorsTo = 2999;
constexpr unsigned kConnectorErrorsFrom = 5000, kConnectorErrorsTo = 5999;
// Client errors of a session that ended, and the server's farewell to a
// client idle beyond its wait_timeout.
constexpr unsigned kClientErrorServerGone = 2006;
constexpr unsigned kClientErrorServerLost = 2013;
constexpr unsigned kServerErrorIdleDisconnect = 4031;
// InnoDB rolls back the whole transaction of the session it chose.
constexpr unsigned kServerErrorDeadlock = 1213;
// A lock wait that timed out: only the statement is rolled back, or the
// whole transaction when the server runs with innodb_rollback_on_timeout.
constexpr unsigned kServerErrorLockWaitTimeout = 1205;

// The message that gives a client library error's number and text.
constexpr unsigned kMessageClientError = 25890;  // number, the library's text

bool IsClientError(unsigned number) {
  return (number >= kClientErrorsFrom && number <= kClientErrorsTo) ||
         (number >= kConnectorErrorsFrom && number <= kConnectorErrorsTo);
}

}  // namespace

CMySQLConnection::CMySQLConnection(const wchar_t* identification, IGVConnectionDescription* host)
    : CGVConnectionDescription(identification, host) {
  m_eDataSource = GV_DATASOURCE_MARIADB;
  m_clOpenQuote = L"`";
  m_nOpenQuoteLength = 1;
  m_clCloseQuote = L"`";
  m_nCloseQuoteLength = 1;
}

CMySQLConnection::~CMySQLConnection() {
  bClose(nullptr);
  delete m_pstKeptColumns.exchange(nullptr);
}

std::unique_ptr<SMySQLKeptColumns> CMySQLConnection::TakeKeptColumns() {
  return std::unique_ptr<SMySQLKeptColumns>(m_pstKeptColumns.exchange(nullptr, std::memory_order_acq_rel));
}

void CMySQLConnection::KeepColumns(std::unique_ptr<SMySQLKeptColumns> columns) {
  delete m_pstKeptColumns.exchange(columns.release(), std::memory_order_acq_rel);
}

BOOL CMySQLConnection::bOpen(CGVError* error) { return _bOpenCreate(error, 0); }

BOOL CMySQLConnection::bOpenCreate(CGVError* error) { return _bOpenCreate(error, 1); }

// ---- Options ----

BOOL CMySQLConnection::bGetUnixSocket(CTString* socket) {
  _bGetExtendedParameter(socket, L"Unix Socket", 0);
  return socket->nTaille() != 0;
}

BOOL CMySQLConnection::_bGetNumberOption(CGVError* error, const wchar_t* key, long long minimum,
                                         long long maximum, long long* value) {
  CTString text;
  _bGetExtendedParameter(&text, key, 0);
  *value = 0;
  if (text.nTaille() == 0 || g_bReadWholeNumber(text.pszGet(), minimum, maximum, value)) return TRUE;
  AddInvalidNumberError(error, MYSQL_CLASS_CONNECTION, kSiteInvalidOption, key, text.pszGet(), minimum,
                        maximum);
  return FALSE;
}

int CMySQLConnection::nGetClientFlag() {
  long long flags = 0;
  _bGetNumberOption(nullptr, L"Client Flag", 0, INT_MAX, &flags);
  return static_cast<int>(flags);
}

int CMySQLConnection::nGetPort() {
  long long port = 0;
  _bGetNumberOption(nullptr, L"Server Port", 1, 65535, &port);
  return static_cast<int>(port);
}

CMySQLConnection::eTLSMODE CMySQLConnection::_eGetTLSMode() const {
  const wchar_t* mode = pszGetSSLMode();
  if (mode[0] == 0) return eTLSMODE::kDefault;
  if (STR_nCompareW(mode, L"DISABLED", 1) == 0) return eTLSMODE::kDisabled;
  if (STR_nCompareW(mode, L"REQUIRED", 1) == 0) return eTLSMODE::kRequired;
  if (STR_nCompareW(mode, L"VERIFY_CA", 1) == 0) return eTLSMODE::kVerifyCA;
  if (STR_nCompareW(mode, L"VERIFY_IDENTITY", 1) == 0) return eTLSMODE::kVerifyIdentity;
  return eTLSMODE::kUnknown;
}

// ---- Versions ----

BOOL CMySQLConnection::s_bVersionAtLeast(int major, int minor, int revision, int wantedMajor, int wantedMinor,
                                         int wantedRevision) {
  if (major != wantedMajor) return major > wantedMajor;
  if (minor != wantedMinor) return minor > wantedMinor;
  return revision >= wantedRevision;
}

BOOL CMySQLConnection::s_bMariaDBClientLibrary() {
  // The MariaDB client library numbers itself 3.0 to 3.x and speaks the
  // protocol of 5.5 and later; the 3.x client of old was 3.20 to 3.23.
  return m_nClientVersionMajor == 3 && m_nClientVersionMinor < 20;
}

BOOL CMySQLConnection::bClientVersionGreaterThan4_1() {
  if (s_bMariaDBClientLibrary()) return TRUE;
  return s_bVersionAtLeast(m_nClientVersionMajor, m_nClientVersionMinor, 0, 4, 1, 0);
}

BOOL CMySQLConnection::bServerVersionGreaterThan4_1() const {
  return s_bVersionAtLeast(m_nServerMajor, m_nServerMinor, 0, 4, 1, 0);
}

BOOL CMySQLConnection::bServerVersionGreaterThan4_1_2() const {
  return s_bVersionAtLeast(m_nServerMajor, m_nServerMinor, m_nServerRevision, 4, 1, 2);
}

BOOL CMySQLConnection::bServerMySQLVersionGreaterThan5_7_6() const {
  return !m_bServerMariaDB && s_bVersionAtLeast(m_nServerMajor, m_nServerMinor, m_nServerRevision, 5, 7, 6);
}

BOOL CMySQLConnection::bServerMySQLVersionGreaterThan5_6_4OrMariaDBVersionGreaterThan5_3() const {
  if (m_bServerMariaDB) return s_bVersionAtLeast(m_nServerMajor, m_nServerMinor, 0, 5, 3, 0);
  return s_bVersionAtLeast(m_nServerMajor, m_nServerMinor, m_nServerRevision, 5, 6, 4);
}

BOOL CMySQLConnection::bServerVersionGreaterThan5_5_3() const {
  return s_bVersionAtLeast(m_nServerMajor, m_nServerMinor, m_nServerRevision, 5, 5, 3);
}

BOOL CMySQLConnection::bMultipleRecordsetEnabled() { return gbUseNextResult == 1 && bClientVersionGreaterThan4_1(); }

eGV_ERRORTYPE CMySQLConnection::eGetGVErrorType(unsigned serverError) {
  switch (serverError) {
    case 1062:
      return GV_ERRORTYPE_DUPLICATE;
    case 1205:
      return GV_ERRORTYPE_LOCK;
    case 1048:
      return GV_ERRORTYPE_VALUEREQUIRED;
    default:
      return GV_ERRORTYPE_GENERAL;
  }
}

// ---- Close ----

BOOL CMySQLConnection::bClose(CGVError* error) {
  // The close tells the server and may wait on the network to do it.
  CGVConnectionWait wait(this);
  if (!m_bOpened) return TRUE;
  // The server ends an open transaction with the session.
  _TransactionsLost();
  MYSQL* handle = m_pHandle;
  const BOOL closed =
      g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteClose, [&] { g_pfn_mysql_close(handle); });
  // mysql_close frees the handle: it must never be used again.
  m_pHandle = nullptr;
  m_bOpened = FALSE;
  m_bSessionLost = FALSE;
  m_csSessionCipher.Vide();
  m_ulServerConnectionId = 0;
  return closed;
}

// ---- A lost session ----

BOOL CMySQLConnection::bSessionUsable(CGVError* error) {
  if (!bCheckNoLostTransaction(error)) return FALSE;
  if (!m_bSessionLost) return TRUE;
  // Cleared first: the open's own statements come through here as well.
  m_bSessionLost = FALSE;
  bClose(nullptr);
  if (bOpen(error)) return TRUE;
  m_bSessionLost = TRUE;
  return FALSE;
}

// ---- Errors ----

BOOL CMySQLConnection::bGetLastError(CGVError* error, unsigned* number) {
  *number = 0;
  if (m_pHandle == nullptr) return TRUE;
  MYSQL* handle = m_pHandle;
  unsigned value = 0;
  const BOOL called = g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteErrorNumber,
                                          [&] { value = g_pfn_mysql_errno(handle); });
  if (called) *number = value;
  return called;
}

const wchar_t* CMySQLConnection::_pszGetClientErrorText() {
  m_csLastErrorText.Vide();
  if (m_pHandle == nullptr) return m_csLastErrorText.pszGet();
  MYSQL* handle = m_pHandle;
  const char* text = nullptr;
  if (g_bMySQLGuardedCall(nullptr, this, MYSQL_CLASS_CONNECTION, kSiteErrorText,
                          [&] { text = g_pfn_mysql_error(handle); }))
    m_csLastErrorText.SetANSIEx(text, -1, static_cast<unsigned>(m_nConnectionCodePage));
  return m_csLastErrorText.pszGet();
}

BOOL CMySQLConnection::bInitError(CGVError* error, unsigned classNumber, unsigned site) {
  unsigned number;
  BOOL result = bGetLastError(error, &number);
  if (number == 0) return result;
  MYSQL* handle = m_pHandle;
  const char* text = nullptr;
  if (!g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteErrorText,
                           [&] { text = g_pfn_mysql_error(handle); })) {
    text = nullptr;
    result = FALSE;
  }
  // The text is the handle's until its next statement: kept before the
  // server is asked about the transaction below.
  CTString message;
  message.SetANSIEx(text, -1, static_cast<unsigned>(m_nConnectionCodePage));
  // The session is gone, and with it any open transaction.
  if (number == kClientErrorServerGone || number == kClientErrorServerLost || number == kServerErrorIdleDisconnect) {
    m_bSessionLost = TRUE;
    _TransactionsLost();
  } else if (number == kServerErrorDeadlock ||
             (number == kServerErrorLockWaitTimeout && _bTransactionOpened() && !_bServerTransactionOpen())) {
    _TransactionsRolledBack();
  }
  if (error == nullptr) return result;
  if (IsClientError(number)) {
    // The client library's own failure (no server reached, connection lost,
    // TLS refused): said as such.
    _AddClientFailure(error, classNumber, site, number, message.pszGet());
    return result;
  }
  // The driver core's server error: the data source and the number in the
  // user message, the server's text after it and as the system message, the
  // number as item 15; then the raising site.
  error->_SetDataBaseError(GV_ERRORTYPE_GENERAL, this, kUserErrorServer, number, message.pszGet(), nullptr, nullptr);
  if (!error->bNoDetails()) error->AddDebugInfo(static_cast<int>(classNumber), static_cast<int>(site));
  return result;
}

void CMySQLConnection::_AddClientFailure(CGVError* error, unsigned classNumber, unsigned site, unsigned number,
                                         const wchar_t* text, unsigned reason, const wchar_t* reasonArgument) {
  if (error == nullptr) return;
  _CXErrorModule76 report;
  CGVError::g_SetUserError(&report, static_cast<int>(classNumber), static_cast<int>(site),
                           kUserErrorNoConnection);
  if (reason != 0) report.AddUserMessage(&gstMyModuleInfo76, reason, reasonArgument);
  report.AddUserMessage(&gstMyModuleInfo76, kMessageClientError, number, text);
  report.SetSystemErrorMessage(0u, text);
  report.AddInfo(EIT_BASECODE, &number);
  error->AddError(GV_ERRORTYPE_GENERAL, &report, this);
}

bool CMySQLConnection::_bServerTransactionOpen() {
  // The session's own answer where the server has one (MariaDB); else
  // whether InnoDB rolls a transaction back on a lock wait time-out
  // (MySQL). A server that answers neither is taken to keep it open, as the
  // time-out alone does.
  const char* const questions[] = {"SELECT @@in_transaction", "SELECT 1 - @@innodb_rollback_on_timeout"};
  MYSQL* handle = m_pHandle;
  for (const char* question : questions) {
    int failed = 1;
    MYSQL_RES* rows = nullptr;
    if (handle == nullptr ||
        !g_bMySQLGuardedCall(nullptr, this, MYSQL_CLASS_CONNECTION, kSiteTransactionState, [&] {
          failed = g_pfn_mysql_real_query(handle, question, static_cast<unsigned long>(std::strlen(question)));
          if (failed == 0) rows = g_pfn_mysql_store_result(handle);
        }))
      return true;
    if (failed != 0 || rows == nullptr) continue;
    bool open = true;
    g_bMySQLGuardedCall(nullptr, this, MYSQL_CLASS_CONNECTION, kSiteTransactionState, [&] {
      const MYSQL_ROW row = g_pfn_mysql_fetch_row(rows);
      if (row != nullptr && row[0] != nullptr) open = std::strcmp(row[0], "0") != 0;
      g_pfn_mysql_free_result(rows);
    });
    return open;
  }
  return true;
}

void CMySQLConnection::AddInfoNativeXError(_CXErrorModule76* error) {
  CGVConnectionDescription::AddInfoNativeXError(error);
  if (error == nullptr) return;
  if (m_csSessionCipher.nTaille() > 0) {
    CTString line(L"TLS cipher : ", m_csSessionCipher.pszGet(), nullptr);
    error->AddDebugMessageNoFormat(line.pszGet());
  }
  // The number another session gives KILL QUERY to stop this session's
  // statement (a host's Ctrl-C while a write waits for a lock).
  if (const unsigned long id = m_ulServerConnectionId; id != 0) {
    const std::wstring line = L"Server connection id : " + std::to_wstring(id);
    error->AddDebugMessageNoFormat(line.c_str());
  }
}

// ---- Statements ----

BOOL CMySQLConnection::bExecuteQueryNoResult(CGVError* error, const wchar_t* text) {
  return _bRunAndDrain(error, text, kSiteQuery);
}
