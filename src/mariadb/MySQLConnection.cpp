#include "mariadb/MySQLConnection.h"

#include <cwchar>
#include <cwctype>

#include "driver/GVError.h"
#include "driver/GVFunctionLoader.h"
#include "mariadb/MySQLClientGuard.h"
#include "mariadb/MySQLRecordLockHint.h"
#include "mariadb/MySQLText.h"
#include "runtime/STR.h"
#include "runtime/STRCodePage.h"
#include "runtime/XErrorModule76.h"

int CMySQLConnection::gbUseNextResult = 0;

namespace {

// Option numbers of mysql_options: the client library's public interface.
constexpr int kOptionConnectTimeout = 0;   // unsigned int, seconds
constexpr int kOptionCharsetName = 7;      // text
constexpr int kOptionReadTimeout = 11;     // unsigned int, seconds
constexpr int kOptionWriteTimeout = 12;    // unsigned int, seconds
constexpr int kOptionVerifyServerCert = 21;  // one-byte boolean

// Client flags of mysql_real_connect.
constexpr unsigned long kFlagFoundRows = 0x2;
constexpr unsigned long kFlagMultiStatements = 0x10000;
// Keeps the handle's options (TLS, character set, time-outs) after a failed
// connect, which the create path follows with a second one.
constexpr unsigned long kFlagRememberOptions = 0x80000000UL;

// Server error numbers.
constexpr unsigned kServerErrorUnknownDatabase = 1049;
// Client errors of a session that ended.
constexpr unsigned kClientErrorServerGone = 2006;
constexpr unsigned kClientErrorServerLost = 2013;

// User errors of the connection.
constexpr unsigned kUserErrorServer = 22;
constexpr unsigned kUserErrorNoSSL = 75;
constexpr unsigned kUserErrorNoOptions = 76;
constexpr unsigned kUserErrorNoHandle = 78;
constexpr unsigned kUserErrorConnectFailed = 79;

// Sites of the connection (class 101).
enum : int {
  kSiteNoSSL = 1,
  kSiteNoOptions = 2,
  kSiteCharsetOption = 4,
  kSiteConnect = 5,
  kSiteInit = 6,
  kSiteClientInfo = 7,
  kSiteClose = 8,
  kSiteQuery = 10,
  kSiteErrorText = 12,
  kSiteErrorNumber = 13,
  kSiteServerInfo = 15,
  kSiteConnectError = 16,
  kSiteQueryError = 17,
  kSiteSSLSet = 18,
  kSiteSSLError = 19,
  kSiteCharsetRefused = 20,
  kSiteInitFailed = 21,
  kSiteSSLRefused = 22,
  kSiteConnectFailed = 23,
  kSiteConnectNoDatabase = 27,
  kSiteOption = 40,
  kSiteOptionRefused = 41,
  kSiteCipher = 42,
  kSiteNotEncrypted = 43,
  kSiteTLSMode = 44,
  kSiteRecordLockHint = 45,
};

// An empty text counts as absent.
const wchar_t* NullIfEmpty(const wchar_t* text) { return text != nullptr && text[0] != 0 ? text : nullptr; }

bool ContainsNoCase(const wchar_t* text, const wchar_t* part) {
  if (text == nullptr) return false;
  const size_t n = std::wcslen(part);
  for (; *text != 0; ++text) {
    size_t i = 0;
    while (i < n && text[i] != 0 && std::towlower(text[i]) == std::towlower(part[i])) ++i;
    if (i == n) return true;
  }
  return false;
}

// User error `userError` with the client version (or no argument) at the
// connection's site, in front of what `error` holds or after it.
void AddConnectionError(CGVError* error, CGVConnectionDescription* connection, bool first, int site,
                        unsigned userError, const wchar_t* argument = nullptr) {
  if (error == nullptr) return;
  if (first) {
    error->AddErrorFirst(GV_ERRORTYPE_GENERAL, MYSQL_CLASS_CONNECTION, site, connection, userError, argument);
  } else {
    error->AddError(GV_ERRORTYPE_GENERAL, MYSQL_CLASS_CONNECTION, site, connection, userError, argument);
  }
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

CMySQLConnection::~CMySQLConnection() { bClose(nullptr); }

BOOL CMySQLConnection::bOpen(CGVError* error) { return _bOpenCreate(error, 0); }

BOOL CMySQLConnection::bOpenCreate(CGVError* error) { return _bOpenCreate(error, 1); }

// ---- Options ----

BOOL CMySQLConnection::bGetUnixSocket(CTString* socket) {
  _bGetExtendedParameter(socket, L"Unix Socket", 0);
  return socket->nTaille() != 0;
}

int CMySQLConnection::nGetClientFlag() {
  CTString text;
  _bGetExtendedParameter(&text, L"Client Flag", 0);
  return static_cast<int>(std::wcstol(text.pszGet(), nullptr, 10));
}

int CMySQLConnection::nGetPort() {
  CTString text;
  _bGetExtendedParameter(&text, L"Server Port", 0);
  return static_cast<int>(std::wcstol(text.pszGet(), nullptr, 10));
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

// ---- Client library ----

BOOL CMySQLConnection::_bLoadClientLibrary(CGVError* error) {
  if (!CGVFunctionLoader::g_bInitNative(error, &m_csClientLibrary, pszGetClientLibraryWanted(), 0)) return FALSE;
  if (g_pfn_mysql_next_result != DefaultError_mysql_next_result) gbUseNextResult = 1;
  return _bGetClientLibraryVersion(error);
}

BOOL CMySQLConnection::_bGetClientLibraryVersion(CGVError* error) {
  const char* version = nullptr;
  if (!g_bMySQLGuardedCall(error, nullptr, MYSQL_CLASS_CONNECTION, kSiteClientInfo,
                           [&] { version = g_pfn_mysql_get_client_info(); }))
    return FALSE;
  m_csClientVersion.SetANSIEx(version, -1, 1252);
  int numbers[3] = {0, 0, 0};
  int part = 0;
  for (const wchar_t* c = m_csClientVersion.pszGet(); *c != 0 && part < 3; ++c) {
    if (*c >= L'0' && *c <= L'9') {
      numbers[part] = numbers[part] * 10 + (*c - L'0');
    } else {
      ++part;
    }
  }
  m_nClientVersionMajor = numbers[0];
  m_nClientVersionMinor = numbers[1];
  m_nClientVersionRevision = numbers[2];
  return TRUE;
}

// ---- Open ----

BOOL CMySQLConnection::_bFailOpen() {
  if (m_pHandle != nullptr) {
    MYSQL* handle = m_pHandle;
    g_bMySQLGuardedCall(nullptr, this, MYSQL_CLASS_CONNECTION, kSiteClose, [&] { g_pfn_mysql_close(handle); });
  }
  m_pHandle = nullptr;
  m_bOpened = FALSE;
  m_csSessionCipher.Vide();
  return FALSE;
}

BOOL CMySQLConnection::_bOpenCreate(CGVError* error, int create) {
  if (m_bOpened) return TRUE;
  _InitCodePageFromKS();
  m_nConnectionCodePage = 1252;
  m_csSessionCipher.Vide();

  const eTLSMODE mode = _eGetTLSMode();
  if (mode == eTLSMODE::kUnknown) {
    AddConnectionError(error, this, false, kSiteTLSMode, kUserErrorConnectFailed);
    if (error != nullptr) error->AddDebugMessageNoFormat(L"SSL Mode is not one of DISABLED, REQUIRED, VERIFY_CA, VERIFY_IDENTITY.");
    return FALSE;
  }
  if (!bMySQLRecordLockHintAllowed(pszGetNoLockHint())) {
    AddConnectionError(error, this, false, kSiteRecordLockHint, kUserErrorConnectFailed);
    if (error != nullptr) error->AddDebugMessageNoFormat(L"OV RECORD LOCK is not an index hint MariaDB takes after a table.");
    return FALSE;
  }
  if (!CGVFunctionLoader::g_bLoaded() && !_bLoadClientLibrary(error)) {
    // The loader reports what it met; a failure in the version read too.
    if (error != nullptr && error->eGetErrorType() == GV_ERRORTYPE_NONE)
      AddConnectionError(error, this, false, kSiteClientInfo, kUserErrorConnectFailed);
    return FALSE;
  }

  MYSQL* handle = nullptr;
  const BOOL called = g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteInit,
                                          [&] { handle = g_pfn_mysql_init(nullptr); });
  if (!called || handle == nullptr) {
    AddConnectionError(error, this, true, kSiteInitFailed, kUserErrorNoHandle);
    if (called && error != nullptr) error->AddDebugMessageNoFormat(L"mysql_init returned NULL");
    return FALSE;
  }
  m_pHandle = handle;

  const bool sslTexts = NullIfEmpty(pszGetSSLKey()) || NullIfEmpty(pszGetSSLCert()) || NullIfEmpty(pszGetSSLCA()) ||
                        NullIfEmpty(pszGetSSLCAPath()) || NullIfEmpty(pszGetSSLCipher());
  const bool ssl = mode == eTLSMODE::kDefault ? sslTexts : mode != eTLSMODE::kDisabled;

  const wchar_t* dataSource = pszGetDataBase();
  const wchar_t* user = pszGetUserName();
  const wchar_t* password = pszGetPassword();
  const wchar_t* database = pszGetDefaultDataBaseEx();
  CTString socketText;
  const wchar_t* socket = bGetUnixSocket(&socketText) ? socketText.pszGet() : nullptr;

  if (m_bUnicodeSupport &&
      !_bProcessUnicodeCnxParameters(error, ssl, dataSource, user, password, database, socket))
    return _bFailOpen();
  if (ssl && !_bSetSSLParameters(error, mode)) return _bFailOpen();
  if (!_bSetTimeouts(error)) return _bFailOpen();
  if (!_bOpenCreateDatabase(error, create, dataSource, user, password, database, socket)) return _bFailOpen();
  if (!_bGetServerVersion(error)) return _bFailOpen();
  if (ssl) {
    if (!_bReadSessionCipher(error)) return _bFailOpen();
    if (mode != eTLSMODE::kDefault && m_csSessionCipher.nTaille() == 0) {
      AddConnectionError(error, this, false, kSiteNotEncrypted, kUserErrorConnectFailed);
      if (error != nullptr)
        error->AddDebugMessageNoFormat(L"SSL Mode asks for an encrypted session and the server did not encrypt it.");
      return _bFailOpen();
    }
  }

  if (m_bUnicodeSupport && bServerVersionGreaterThan4_1() && bClientVersionGreaterThan4_1()) {
    // The 4-byte form where the server has it, so that characters above
    // U+FFFF survive.
    bExecuteQueryNoResult(error, bServerVersionGreaterThan5_5_3() ? L"SET NAMES 'utf8mb4'" : L"SET NAMES 'utf8'");
    m_nConnectionCodePage = 65001;
  } else {
    m_bUnicodeSupport = 0;
  }
  return m_bOpened;
}

BOOL CMySQLConnection::_bProcessUnicodeCnxParameters(CGVError* error, bool ssl, const wchar_t* dataSource,
                                                     const wchar_t* user, const wchar_t* password,
                                                     const wchar_t* database, const wchar_t* socket) {
  bool latin1 = bLatin1(dataSource) && bLatin1(user) && bLatin1(password) && bLatin1(database) && bLatin1(socket);
  if (latin1 && ssl)
    latin1 = bLatin1(pszGetSSLKey()) && bLatin1(pszGetSSLCert()) && bLatin1(pszGetSSLCA()) &&
             bLatin1(pszGetSSLCAPath()) && bLatin1(pszGetSSLCipher());
  if (latin1) return TRUE;
  if (g_pfn_mysql_options == DefaultError_mysql_options) {
    AddConnectionError(error, this, false, kSiteNoOptions, kUserErrorNoOptions, m_csClientVersion.pszGet());
    return FALSE;
  }
  // Every client library of 5.5 or later knows the 4-byte form; a server
  // without it answers in its own default and SET NAMES settles it.
  const char* charset =
      s_bMariaDBClientLibrary() || s_bVersionAtLeast(m_nClientVersionMajor, m_nClientVersionMinor, 0, 5, 5, 0)
          ? "utf8mb4"
          : "utf8";
  int result = 1;
  MYSQL* handle = m_pHandle;
  const BOOL called = g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteCharsetOption,
                                          [&] { result = g_pfn_mysql_options(handle, kOptionCharsetName, charset); });
  if (called && result == 0) {
    m_nConnectionCodePage = 65001;
    return TRUE;
  }
  AddConnectionError(error, this, true, kSiteCharsetRefused, kUserErrorNoOptions, m_csClientVersion.pszGet());
  return FALSE;
}

BOOL CMySQLConnection::_bSetSSLParameters(CGVError* error, eTLSMODE mode) {
  if (g_pfn_mysql_ssl_set == DefaultError_mysql_ssl_set) {
    AddConnectionError(error, this, false, kSiteNoSSL, kUserErrorNoSSL, m_csClientVersion.pszGet());
    return FALSE;
  }
  const unsigned codePage = static_cast<unsigned>(m_nConnectionCodePage);
  const CMySQLText key(NullIfEmpty(pszGetSSLKey()), codePage);
  const CMySQLText cert(NullIfEmpty(pszGetSSLCert()), codePage);
  const CMySQLText ca(NullIfEmpty(pszGetSSLCA()), codePage);
  const CMySQLText caPath(NullIfEmpty(pszGetSSLCAPath()), codePage);
  const CMySQLText cipher(NullIfEmpty(pszGetSSLCipher()), codePage);
  char result = 1;
  MYSQL* handle = m_pHandle;
  const BOOL called = g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteSSLSet, [&] {
    result = g_pfn_mysql_ssl_set(handle, key.pszGet(), cert.pszGet(), ca.pszGet(), caPath.pszGet(), cipher.pszGet());
  });
  if (!called || result != 0) {
    bInitError(error, MYSQL_CLASS_CONNECTION, kSiteSSLError);
    AddConnectionError(error, this, true, kSiteSSLRefused, kUserErrorConnectFailed);
    return FALSE;
  }
  if (mode != eTLSMODE::kVerifyCA && mode != eTLSMODE::kVerifyIdentity) return TRUE;
  // The client library checks the server's certificate against the
  // authority it is given; the check of the name is asked for apart.
  if (NullIfEmpty(pszGetSSLCA()) == nullptr && NullIfEmpty(pszGetSSLCAPath()) == nullptr) {
    AddConnectionError(error, this, false, kSiteTLSMode, kUserErrorConnectFailed);
    if (error != nullptr) error->AddDebugMessageNoFormat(L"SSL Mode VERIFY_CA and VERIFY_IDENTITY need SSL CA or SSL CAPath.");
    return FALSE;
  }
  if (mode == eTLSMODE::kVerifyCA) return TRUE;
  const char verify = 1;
  return _bSetOption(error, kOptionVerifyServerCert, &verify, kSiteOption, kSiteOptionRefused);
}

BOOL CMySQLConnection::_bSetTimeouts(CGVError* error) {
  const unsigned connectTimeout = m_nConnectionTimeout > 0 ? static_cast<unsigned>(m_nConnectionTimeout) : 0;
  const unsigned commandTimeout = m_nCommandTimeout > 0 ? static_cast<unsigned>(m_nCommandTimeout) : 0;
  if (connectTimeout == 0 && commandTimeout == 0) return TRUE;
  // A client library without mysql_options still connects (its texts are
  // all Latin-1, or the open was refused before): without time-outs.
  if (g_pfn_mysql_options == DefaultError_mysql_options) return TRUE;
  if (connectTimeout != 0 &&
      !_bSetOption(error, kOptionConnectTimeout, &connectTimeout, kSiteOption, kSiteOptionRefused))
    return FALSE;
  if (commandTimeout == 0) return TRUE;
  return _bSetOption(error, kOptionReadTimeout, &commandTimeout, kSiteOption, kSiteOptionRefused) &&
         _bSetOption(error, kOptionWriteTimeout, &commandTimeout, kSiteOption, kSiteOptionRefused);
}

BOOL CMySQLConnection::_bSetOption(CGVError* error, int option, const void* value, int site, int errorSite) {
  if (g_pfn_mysql_options == DefaultError_mysql_options) {
    AddConnectionError(error, this, false, kSiteNoOptions, kUserErrorNoOptions, m_csClientVersion.pszGet());
    return FALSE;
  }
  int result = 1;
  MYSQL* handle = m_pHandle;
  const BOOL called = g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, site,
                                          [&] { result = g_pfn_mysql_options(handle, option, value); });
  if (called && result == 0) return TRUE;
  AddConnectionError(error, this, true, errorSite, kUserErrorNoOptions, m_csClientVersion.pszGet());
  return FALSE;
}

BOOL CMySQLConnection::_bConnect(CGVError* error, int site, const wchar_t* dataSource, const wchar_t* user,
                                 const wchar_t* password, const wchar_t* database, const wchar_t* socket) {
  unsigned long flags = static_cast<unsigned long>(static_cast<unsigned>(nGetClientFlag())) | kFlagFoundRows | kFlagRememberOptions;
  if (bMultipleRecordsetEnabled()) flags |= kFlagMultiStatements;
  const unsigned port = static_cast<unsigned>(nGetPort());
  const unsigned codePage = static_cast<unsigned>(m_nConnectionCodePage);
  const CMySQLText host(dataSource, codePage);
  const CMySQLText login(user, codePage);
  const CMySQLText secret(password, codePage);
  const CMySQLText schema(database, codePage);
  const CMySQLText path(socket, codePage);
  MYSQL* handle = m_pHandle;
  MYSQL* connected = nullptr;
  g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, site, [&] {
    connected = g_pfn_mysql_real_connect(handle, host.pszGet(), login.pszGet(), secret.pszGet(), schema.pszGet(),
                                         port, path.pszGet(), flags);
  });
  m_bOpened = connected != nullptr && connected == handle;
  return m_bOpened;
}

BOOL CMySQLConnection::_bOpenCreateDatabase(CGVError* error, int create, const wchar_t* dataSource,
                                            const wchar_t* user, const wchar_t* password, const wchar_t* database,
                                            const wchar_t* socket) {
  if (_bConnect(error, kSiteConnect, dataSource, user, password, database, socket)) return TRUE;
  unsigned number = 0;
  const BOOL known = bGetLastError(nullptr, &number);
  bInitError(error, MYSQL_CLASS_CONNECTION, kSiteConnectError);
  AddConnectionError(error, this, true, kSiteConnectFailed, kUserErrorConnectFailed);
  if (!known || number != kServerErrorUnknownDatabase || !create) return FALSE;

  if (!_bConnect(error, kSiteConnectNoDatabase, dataSource, user, password, nullptr, socket)) {
    bInitError(error, MYSQL_CLASS_CONNECTION, kSiteConnectError);
    return FALSE;
  }
  CTString name;
  bFormatItemName(error, database, &name);
  CTString statement(L"CREATE DATABASE ", name.pszGet(), nullptr);
  // The handle is connected already: the new database is selected with a
  // statement, a second connect on the same handle would be refused.
  CTString use(L"USE ", name.pszGet(), nullptr);
  if (!bExecuteQueryNoResult(error, statement.pszGet()) || !bExecuteQueryNoResult(error, use.pszGet())) {
    bClose(error);
    return FALSE;
  }
  // The unknown database is no error any more.
  if (error != nullptr) error->Reset();
  return TRUE;
}

BOOL CMySQLConnection::_bGetServerVersion(CGVError* error) {
  const char* version = nullptr;
  MYSQL* handle = m_pHandle;
  if (!g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteServerInfo,
                           [&] { version = g_pfn_mysql_get_server_info(handle); }))
    return FALSE;
  m_clServerVersion.SetANSIEx(version, -1, static_cast<unsigned>(m_nConnectionCodePage));
  m_bServerMariaDB = ContainsNoCase(m_clServerVersion.pszGet(), L"MariaDB");
  return _bDecomposeServerVersion(error);
}

BOOL CMySQLConnection::_bReadSessionCipher(CGVError* error) {
  static constexpr char kQuery[] = "SHOW STATUS LIKE 'Ssl_cipher'";
  MYSQL* handle = m_pHandle;
  int result = 1;
  MYSQL_RES* rows = nullptr;
  MYSQL_ROW row = nullptr;
  const char* cipher = nullptr;
  const BOOL called = g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteCipher, [&] {
    result = g_pfn_mysql_real_query(handle, kQuery, sizeof kQuery - 1);
    if (result != 0) return;
    rows = g_pfn_mysql_store_result(handle);
    if (rows == nullptr) return;
    row = g_pfn_mysql_fetch_row(rows);
    if (row != nullptr && g_pfn_mysql_num_fields(rows) >= 2) cipher = row[1];
  });
  if (called && cipher != nullptr) m_csSessionCipher.SetANSIEx(cipher, -1, 1252);
  if (rows != nullptr)
    g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteCipher, [&] { g_pfn_mysql_free_result(rows); });
  if (!called) return FALSE;
  if (result != 0 || rows == nullptr) {
    bInitError(error, MYSQL_CLASS_CONNECTION, kSiteCipher);
    return FALSE;
  }
  return TRUE;
}

// ---- Close ----

BOOL CMySQLConnection::bClose(CGVError* error) {
  if (!m_bOpened) return TRUE;
  // The server ends an open transaction with the session.
  _TransactionsLost();
  MYSQL* handle = m_pHandle;
  const BOOL closed =
      g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteClose, [&] { g_pfn_mysql_close(handle); });
  // mysql_close frees the handle: it must never be used again.
  m_pHandle = nullptr;
  m_bOpened = FALSE;
  m_csSessionCipher.Vide();
  return closed;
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

BOOL CMySQLConnection::bInitError(CGVError* error, unsigned classNumber, unsigned site) {
  unsigned number;
  BOOL result = bGetLastError(error, &number);
  if (number == 0) return result;
  // The session is gone, and with it any open transaction.
  if (number == kClientErrorServerGone || number == kClientErrorServerLost) _TransactionsLost();
  MYSQL* handle = m_pHandle;
  const char* text = nullptr;
  if (!g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteErrorText,
                           [&] { text = g_pfn_mysql_error(handle); })) {
    text = nullptr;
    result = FALSE;
  }
  if (error == nullptr) return result;
  CTString message;
  message.SetANSIEx(text, -1, static_cast<unsigned>(m_nConnectionCodePage));
  // The driver core's server error: the data source and the number in the
  // user message, the server's text after it and as the system message, the
  // number as item 15; then the raising site.
  error->_SetDataBaseError(GV_ERRORTYPE_GENERAL, this, kUserErrorServer, number, message.pszGet(), nullptr, nullptr);
  if (!error->bNoDetails()) error->AddDebugInfo(static_cast<int>(classNumber), static_cast<int>(site));
  return result;
}

void CMySQLConnection::AddInfoNativeXError(_CXErrorModule76* error) {
  CGVConnectionDescription::AddInfoNativeXError(error);
  if (error == nullptr || m_csSessionCipher.nTaille() == 0) return;
  CTString line(L"TLS cipher : ", m_csSessionCipher.pszGet(), nullptr);
  error->AddDebugMessageNoFormat(line.pszGet());
}

// ---- Statements ----

BOOL CMySQLConnection::bExecuteQueryNoResult(CGVError* error, const wchar_t* text) {
  return _bRunAndDrain(error, text, kSiteQuery);
}
