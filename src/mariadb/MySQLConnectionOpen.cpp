// The MariaDB connection's open: the client library loaded and checked, the
// handle's options (character set, time-outs, TLS, the authentication
// methods allowed), the connect and login, the database created or chosen,
// the server's version and the session's cipher read. Every failure is
// reported with the reason first, and the handle is closed.
#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cwchar>
#include <cwctype>
#include <mutex>

#include "driver/GVConnectionWait.h"
#include "driver/GVError.h"
#include "driver/GVFunctionLoader.h"
#include "driver/LibraryEntry.h"
#include "mariadb/MySQLClientGuard.h"
#include "mariadb/MySQLClientOptions.h"
#include "mariadb/MySQLConnection.h"
#include "mariadb/MySQLConnectionSites.h"
#include "mariadb/MySQLRecordLockHint.h"
#include "mariadb/MySQLText.h"
#include "runtime/ModuleInfo.h"
#include "runtime/STR.h"
#include "runtime/STRCodePage.h"
#include "runtime/UserErrors.h"
#include "runtime/XErrorModule76.h"

namespace {

using namespace mysqlclient;

// The authentication methods that never hand the password itself to the
// server: a challenge answered with a hash or a signature, or a ticket. The
// others (the clear-text and dialog methods, and the SHA-256 methods, which
// send the password in clear or to a key the server itself provides) are
// allowed only once the server's certificate was verified.
constexpr char kMethodsWithoutPassword[] = "mysql_native_password,client_ed25519,auth_gssapi_client";

// The bound of the open's network waits when neither the option nor the
// host gives a connection time-out, in seconds.
constexpr int kDefaultConnectTimeout = 15;

// Server error numbers.
constexpr unsigned kServerErrorUnknownDatabase = 1049;
constexpr unsigned kClientErrorTls = 2026;
constexpr unsigned kClientErrorMethodNotAllowed = 5010;

// Messages that say why an open failed, after the user error's own text.
constexpr unsigned kMessageTlsRefused = 25891;         // mode
constexpr unsigned kMessageNotEncrypted = 25892;       // mode
constexpr unsigned kMessageUnknownTlsMode = 25893;     // mode
constexpr unsigned kMessageTlsNeedsAuthority = 25894;  // mode
constexpr unsigned kMessageNoAnswer = 25896;           // seconds
constexpr unsigned kMessageMethodRefused = 25897;
constexpr unsigned kMessageNoMethodRestriction = 25898;  // client library version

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

// User error 79 (the connection failed) in front of what `error` holds, its
// user message followed by message `reason` with its arguments, so that the
// first thing the host shows says why.
void AddOpenFailure(CGVError* error, CGVConnectionDescription* connection, int site, unsigned reason, ...) {
  if (error == nullptr) return;
  error->AddErrorFirst(GV_ERRORTYPE_GENERAL, MYSQL_CLASS_CONNECTION, site, connection,
                       kUserErrorNoConnection);
  va_list args;
  va_start(args, reason);
  error->pclGetXError()->AddUserMessageList(&gstMyModuleInfo76, reason, args);
  va_end(args);
}

// Paths go to the file system, which takes UTF-8 here.
constexpr unsigned kFileSystemCodePage = 65001;

}  // namespace

// ---- Client library ----

BOOL CMySQLConnection::_bLoadClientLibrary(CGVError* error) {
  if (!CGVFunctionLoader::g_bInitNative(error, &m_csClientLibrary, pszGetClientLibraryWanted(), 0))
    return FALSE;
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
    g_bMySQLGuardedCall(nullptr, this, MYSQL_CLASS_CONNECTION, kSiteClose,
                        [&] { g_pfn_mysql_close(handle); });
  }
  m_pHandle = nullptr;
  m_bOpened = FALSE;
  m_csSessionCipher.Vide();
  m_ulServerConnectionId = 0;
  return FALSE;
}

BOOL CMySQLConnection::_bPrepareOpen(CGVError* error, eTLSMODE* mode) {
  if (!bCheckNumberOptions(error)) return FALSE;
  long long number;
  if (!_bGetNumberOption(error, L"Server Port", 1, 65535, &number) ||
      !_bGetNumberOption(error, L"Client Flag", 0, INT_MAX, &number))
    return FALSE;
  *mode = _eGetTLSMode();
  if (*mode == eTLSMODE::kUnknown) {
    AddOpenFailure(error, this, kSiteTLSMode, kMessageUnknownTlsMode, pszGetSSLMode());
    return FALSE;
  }
  if ((*mode == eTLSMODE::kVerifyCA || *mode == eTLSMODE::kVerifyIdentity) &&
      NullIfEmpty(pszGetSSLCA()) == nullptr && NullIfEmpty(pszGetSSLCAPath()) == nullptr) {
    AddOpenFailure(error, this, kSiteTLSMode, kMessageTlsNeedsAuthority, pszGetSSLMode());
    return FALSE;
  }
  if (!bMySQLRecordLockHintAllowed(pszGetNoLockHint())) {
    AddConnectionError(error, this, false, kSiteRecordLockHint, kUserErrorNoConnection);
    if (error != nullptr)
      error->AddDebugMessageNoFormat(L"OV RECORD LOCK is not an index hint MariaDB takes after a table.");
    return FALSE;
  }
  if (!CGVFunctionLoader::g_bLoaded() && !_bLoadClientLibrary(error)) {
    // The loader reports what it met; a failure in the version read too.
    if (error != nullptr && error->eGetErrorType() == GV_ERRORTYPE_NONE)
      AddConnectionError(error, this, false, kSiteClientInfo, kUserErrorNoConnection);
    return FALSE;
  }
  return TRUE;
}

BOOL CMySQLConnection::_bOpenCreate(CGVError* error, int create) {
  {
    // An open connection answers at once, unless another thread's open of
    // it is still running: its outcome is awaited under the connection's
    // lock below.
    std::unique_lock<std::recursive_mutex> running(rclGetConnectionMutex(), std::try_to_lock);
    if (running.owns_lock() && m_bOpened) return TRUE;
  }
  // What the process shares (the client library, its version) is settled
  // under the process-wide lock that the caller holds.
  eTLSMODE mode = eTLSMODE::kDefault;
  if (!_bPrepareOpen(error, &mode)) return FALSE;
  const SLoginTexts login{pszGetDataBase(), pszGetUserName(), pszGetPassword(), pszGetDefaultDataBaseEx()};
  // The rest waits on the network.
  CGVConnectionWait wait(this);
  if (m_bOpened) return TRUE;

  _InitCodePageFromKS();
  m_nConnectionCodePage = 1252;
  m_csSessionCipher.Vide();
  m_ulServerConnectionId = 0;

  MYSQL* handle = nullptr;
  const BOOL called = g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteInit,
                                          [&] { handle = g_pfn_mysql_init(nullptr); });
  if (!called || handle == nullptr) {
    AddConnectionError(error, this, true, kSiteInitFailed, kUserErrorNoHandle);
    if (called && error != nullptr) error->AddDebugMessageNoFormat(L"mysql_init returned NULL");
    return FALSE;
  }
  m_pHandle = handle;
  try {
    return _bOpenOnHandle(error, create, mode, login);
  } catch (...) {
    // A step that threw (memory ran out) fails the open like any other;
    // the host entry reports it.
    _bFailOpen();
    throw;
  }
}

BOOL CMySQLConnection::_bOpenOnHandle(CGVError* error, int create, eTLSMODE mode, const SLoginTexts& login) {
  const bool sslTexts = NullIfEmpty(pszGetSSLKey()) || NullIfEmpty(pszGetSSLCert()) ||
                        NullIfEmpty(pszGetSSLCA()) || NullIfEmpty(pszGetSSLCAPath()) ||
                        NullIfEmpty(pszGetSSLCipher());
  const bool ssl = mode == eTLSMODE::kDefault ? sslTexts : mode != eTLSMODE::kDisabled;

  const wchar_t* dataSource = login.pszDataSource;
  const wchar_t* user = login.pszUser;
  const wchar_t* password = login.pszPassword;
  const wchar_t* database = login.pszDatabase;
  CTString socketText;
  const wchar_t* socket = bGetUnixSocket(&socketText) ? socketText.pszGet() : nullptr;

  if (!_bProcessUnicodeCnxParameters(error, dataSource, user, password, database)) return _bFailOpen();
  if (ssl && !_bSetSSLParameters(error, mode)) return _bFailOpen();
  if (!_bRestrictAuthentication(error, mode)) return _bFailOpen();
  if (!_bSetTimeouts(error)) return _bFailOpen();
  if (!_bOpenCreateDatabase(error, create, mode, dataSource, user, password, database, socket))
    return _bFailOpen();
  if (!_bGetServerVersion(error)) return _bFailOpen();
  _ReadServerConnectionId();
  if (ssl) {
    if (!_bReadSessionCipher(error)) return _bFailOpen();
    if (mode != eTLSMODE::kDefault && m_csSessionCipher.nTaille() == 0) {
      AddOpenFailure(error, this, kSiteNotEncrypted, kMessageNotEncrypted, pszGetSSLMode());
      return _bFailOpen();
    }
  }

  if (m_bUnicodeSupport && bServerVersionGreaterThan4_1() && bClientVersionGreaterThan4_1()) {
    // The 4-byte form where the server has it, so that characters above
    // U+FFFF survive. A session that cannot take it is no open session.
    if (!_bExecuteOpenStatement(
            error, bServerVersionGreaterThan5_5_3() ? L"SET NAMES 'utf8mb4'" : L"SET NAMES 'utf8'")) {
      AddConnectionError(error, this, true, kSiteOpenStatement, kUserErrorNoConnection);
      return _bFailOpen();
    }
    m_nConnectionCodePage = 65001;
  } else {
    m_bUnicodeSupport = 0;
  }
  return m_bOpened;
}

BOOL CMySQLConnection::_bProcessUnicodeCnxParameters(CGVError* error, const wchar_t* dataSource,
                                                     const wchar_t* user, const wchar_t* password,
                                                     const wchar_t* database) {
  // The session's character set is told before connecting, so that the
  // login texts go out in the encoding the server reads them in: UTF-8 when
  // Unicode is on, else Latin-1 (the server's name for code page 1252).
  const bool unicode = m_bUnicodeSupport != 0 && bClientVersionGreaterThan4_1();
  if (g_pfn_mysql_options == DefaultError_mysql_options) {
    // A library without options is older than the 4-byte character set and
    // speaks Latin-1 by default.
    if (bLatin1(dataSource) && bLatin1(user) && bLatin1(password) && bLatin1(database)) return TRUE;
    AddConnectionError(error, this, false, kSiteNoOptions, kUserErrorNoOptions, m_csClientVersion.pszGet());
    return FALSE;
  }
  // Every client library of 5.5 or later knows the 4-byte form; a server
  // without it answers in its own default and SET NAMES settles it.
  const char* charset = !unicode ? "latin1"
                        : s_bMariaDBClientLibrary() ||
                                s_bVersionAtLeast(m_nClientVersionMajor, m_nClientVersionMinor, 0, 5, 5, 0)
                            ? "utf8mb4"
                            : "utf8";
  int result = 1;
  MYSQL* handle = m_pHandle;
  const BOOL called = g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteCharsetOption, [&] {
    result = g_pfn_mysql_options(handle, kOptionCharsetName, charset);
  });
  if (called && result == 0) {
    m_nConnectionCodePage = unicode ? 65001 : 1252;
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
  // Files reach the file system in its own encoding, whatever the session's.
  const CMySQLText key(NullIfEmpty(pszGetSSLKey()), kFileSystemCodePage);
  const CMySQLText cert(NullIfEmpty(pszGetSSLCert()), kFileSystemCodePage);
  const CMySQLText ca(NullIfEmpty(pszGetSSLCA()), kFileSystemCodePage);
  const CMySQLText caPath(NullIfEmpty(pszGetSSLCAPath()), kFileSystemCodePage);
  const CMySQLText cipher(NullIfEmpty(pszGetSSLCipher()), kFileSystemCodePage);
  int result = 1;
  MYSQL* handle = m_pHandle;
  const BOOL called = g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteSSLSet, [&] {
    result = g_pfn_mysql_ssl_set(handle, key.pszGet(), cert.pszGet(), ca.pszGet(), caPath.pszGet(),
                                 cipher.pszGet());
  });
  if (!called || result != 0) {
    bInitError(error, MYSQL_CLASS_CONNECTION, kSiteSSLError);
    AddConnectionError(error, this, true, kSiteSSLRefused, kUserErrorNoConnection);
    return FALSE;
  }
  const char yes = 1;
  switch (mode) {
    case eTLSMODE::kRequired:
      // The library refuses an unencrypted session where it can; the cipher
      // check after the connect catches the others.
      return _bSetOption(error, kOptionEnforceTls, &yes, kSiteOption, kSiteOptionRefused);
    case eTLSMODE::kVerifyCA:
    case eTLSMODE::kVerifyIdentity:
      // The library checks the server's certificate against the authority
      // it is given, and with this option refuses, before anything of the
      // login is sent, a server that offers no TLS. The option also checks
      // the server's name: the library has no refusal without it.
      return _bSetOption(error, kOptionVerifyServerCert, &yes, kSiteOption, kSiteOptionRefused);
    default:
      return TRUE;
  }
}

BOOL CMySQLConnection::_bRestrictAuthentication(CGVError* error, eTLSMODE mode) {
  // A verified session may use every method the server asks for; any other
  // never sends the password itself. A library without options has no
  // pluggable methods at all.
  if (mode == eTLSMODE::kVerifyCA || mode == eTLSMODE::kVerifyIdentity) return TRUE;
  if (g_pfn_mysql_options == DefaultError_mysql_options) return TRUE;
  int result = 1;
  MYSQL* handle = m_pHandle;
  if (!g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteMethods, [&] {
        result = g_pfn_mysql_options(handle, kOptionRestrictedAuth, kMethodsWithoutPassword);
      }))
    return FALSE;
  // MySQL's own libraries know no such option, and use the clear-text method
  // only when the application turns it on.
  if (result == 0 || !s_bMariaDBClientLibrary()) return TRUE;
  // Without the restriction a server could have the password in clear.
  AddOpenFailure(error, this, kSiteMethods, kMessageNoMethodRestriction, m_csClientVersion.pszGet());
  return FALSE;
}

int CMySQLConnection::_nGetOpenTimeout() const {
  return m_nConnectionTimeout > 0 ? m_nConnectionTimeout : kDefaultConnectTimeout;
}

BOOL CMySQLConnection::_bSetTimeouts(CGVError* error) {
  // The connect time-out also bounds the login exchange; the statements of
  // the open are bounded by it apart (_bExecuteOpenStatement).
  const unsigned connectTimeout = static_cast<unsigned>(_nGetOpenTimeout());
  const unsigned commandTimeout = m_nCommandTimeout > 0 ? static_cast<unsigned>(m_nCommandTimeout) : 0;
  // A client library without mysql_options still connects (its texts are
  // all Latin-1, or the open was refused before): without time-outs.
  if (g_pfn_mysql_options == DefaultError_mysql_options) return TRUE;
  if (!_bSetOption(error, kOptionConnectTimeout, &connectTimeout, kSiteOption, kSiteOptionRefused))
    return FALSE;
  // LOAD DATA LOCAL lets the server name the file the client sends, whatever
  // the statement said: off unless the connection's "Client Flag" asks for
  // local files.
  const unsigned localFiles = (static_cast<unsigned long>(nGetClientFlag()) & kFlagLocalFiles) != 0 ? 1 : 0;
  if (!_bSetOption(error, kOptionLocalInfile, &localFiles, kSiteOption, kSiteOptionRefused)) return FALSE;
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
  unsigned long flags = static_cast<unsigned long>(static_cast<unsigned>(nGetClientFlag())) | kFlagFoundRows |
                        kFlagRememberOptions;
  if (bMultipleRecordsetEnabled()) flags |= kFlagMultiStatements;
  const unsigned port = static_cast<unsigned>(nGetPort());
  const unsigned codePage = static_cast<unsigned>(m_nConnectionCodePage);
  const CMySQLText host(dataSource, codePage);
  const CMySQLText login(user, codePage);
  const CMySQLText secret(password, codePage);
  const CMySQLText schema(database, codePage);
  const CMySQLText path(socket, kFileSystemCodePage);
  MYSQL* handle = m_pHandle;
  MYSQL* connected = nullptr;
  g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, site, [&] {
    connected = g_pfn_mysql_real_connect(handle, host.pszGet(), login.pszGet(), secret.pszGet(),
                                         schema.pszGet(), port, path.pszGet(), flags);
  });
  m_bOpened = connected != nullptr && connected == handle;
  return m_bOpened;
}

void CMySQLConnection::_AddConnectFailure(CGVError* error, eTLSMODE mode) {
  unsigned number = 0;
  const BOOL known = bGetLastError(nullptr, &number);
  // A refusal the open asked the library for says why between the user
  // error's text and the library's own report: no TLS offered or a
  // certificate that did not pass, or a method that would send the password.
  unsigned reason = 0;
  if (known && number == kClientErrorTls && mode != eTLSMODE::kDefault) {
    reason = kMessageTlsRefused;
  } else if (known && number == kClientErrorMethodNotAllowed) {
    reason = kMessageMethodRefused;
  }
  if (reason != 0) {
    _AddClientFailure(error, MYSQL_CLASS_CONNECTION, kSiteConnectFailed, number, _pszGetClientErrorText(), reason,
                      pszGetSSLMode());
    return;
  }
  bInitError(error, MYSQL_CLASS_CONNECTION, kSiteConnectError);
  // A failure of the client library's own is recorded as the connection's
  // already (user error 79, the library's number and text): a second one in
  // front would say it twice.
  if (error != nullptr && error->dwGetErrorId() != kUserErrorNoConnection)
    AddConnectionError(error, this, true, kSiteConnectFailed, kUserErrorNoConnection);
}

BOOL CMySQLConnection::_bOpenCreateDatabase(CGVError* error, int create, eTLSMODE mode,
                                            const wchar_t* dataSource, const wchar_t* user,
                                            const wchar_t* password, const wchar_t* database,
                                            const wchar_t* socket) {
  if (_bConnect(error, kSiteConnect, dataSource, user, password, database, socket)) return TRUE;
  unsigned number = 0;
  const BOOL known = bGetLastError(nullptr, &number);
  _AddConnectFailure(error, mode);
  if (!known || number != kServerErrorUnknownDatabase || !create) return FALSE;

  if (!_bConnect(error, kSiteConnectNoDatabase, dataSource, user, password, nullptr, socket)) {
    _AddConnectFailure(error, mode);
    return FALSE;
  }
  CTString name;
  bFormatItemName(error, database, &name);
  CTString statement(L"CREATE DATABASE ", name.pszGet(), nullptr);
  // The handle is connected already: the new database is selected with a
  // statement, a second connect on the same handle would be refused.
  CTString use(L"USE ", name.pszGet(), nullptr);
  if (!_bExecuteOpenStatement(error, statement.pszGet()) || !_bExecuteOpenStatement(error, use.pszGet())) {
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

void CMySQLConnection::_ReadServerConnectionId() {
  if (g_pfn_mysql_thread_id == DefaultError_mysql_thread_id) return;
  MYSQL* handle = m_pHandle;
  unsigned long id = 0;
  // A library that fails here only leaves the number untold.
  if (g_bMySQLGuardedCall(nullptr, this, MYSQL_CLASS_CONNECTION, kSiteThreadId,
                          [&] { id = g_pfn_mysql_thread_id(handle); }))
    m_ulServerConnectionId = id;
}

BOOL CMySQLConnection::_bReadSessionCipher(CGVError* error) {
  MYSQL* handle = m_pHandle;
  if (g_pfn_mysql_get_ssl_cipher != DefaultError_mysql_get_ssl_cipher) {
    // The library's own view of the session: a server cannot make it up.
    const char* cipher = nullptr;
    if (!g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteCipher,
                             [&] { cipher = g_pfn_mysql_get_ssl_cipher(handle); }))
      return FALSE;
    if (cipher != nullptr) m_csSessionCipher.SetANSIEx(cipher, -1, 1252);
    return TRUE;
  }
  static constexpr char kQuery[] = "SHOW STATUS LIKE 'Ssl_cipher'";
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
    g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteCipher,
                        [&] { g_pfn_mysql_free_result(rows); });
  if (!called) return FALSE;
  if (result != 0 || rows == nullptr) {
    bInitError(error, MYSQL_CLASS_CONNECTION, kSiteCipher);
    return FALSE;
  }
  return TRUE;
}

BOOL CMySQLConnection::_bExecuteOpenStatement(CGVError* error, const wchar_t* text) {
  if (g_pfn_mysql_send_query == DefaultError_mysql_send_query ||
      g_pfn_mysql_read_query_result == DefaultError_mysql_read_query_result ||
      g_pfn_mysql_get_socket == DefaultError_mysql_get_socket)
    return bExecuteQueryNoResult(error, text);
  // Sent and read apart: the wait for the answer in between is bounded by
  // the open's time-out, whatever the command time-out.
  const CMySQLText query(text, static_cast<unsigned>(m_nConnectionCodePage));
  MYSQL* handle = m_pHandle;
  int sent = 1;
  ClientSocket socket = kNoClientSocket;
  if (!g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteQuery, [&] {
        sent = g_pfn_mysql_send_query(handle, query.pszGet(), query.nLength());
        if (sent == 0) socket = g_pfn_mysql_get_socket(handle);
      }))
    return FALSE;
  if (sent != 0) {
    bInitError(error, MYSQL_CLASS_CONNECTION, kSiteQueryError);
    return FALSE;
  }
  if (socket != kNoClientSocket) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(_nGetOpenTimeout());
#ifdef _WIN32
    WSAPOLLFD wait{static_cast<SOCKET>(socket), POLLRDNORM, 0};
#else
    pollfd wait{socket, POLLIN, 0};
#endif
    int ready;
    do {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      const int milliseconds = left.count() > 0 ? static_cast<int>(left.count()) : 0;
#ifdef _WIN32
      ready = WSAPoll(&wait, 1, milliseconds);
    } while (false);  // winsock's waits are not cut short by signals
#else
      ready = poll(&wait, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
#endif
    if (ready == 0) {
      AddOpenFailure(error, this, kSiteNoAnswer, kMessageNoAnswer, _nGetOpenTimeout());
      return FALSE;
    }
  }
  char failed = 1;
  if (!g_bMySQLGuardedCall(error, this, MYSQL_CLASS_CONNECTION, kSiteQuery,
                           [&] { failed = g_pfn_mysql_read_query_result(handle); }))
    return FALSE;
  if (failed == 0) return TRUE;
  bInitError(error, MYSQL_CLASS_CONNECTION, kSiteQueryError);
  return FALSE;
}
