// The driver's side of one connection to a MariaDB or MySQL server.
//
// It adds to the connection description what only the client library can
// do: load that library on the first open of the process, open the server
// connection (character set, TLS, socket, port, client flags, time-outs),
// create the database when asked to, read the server's and the client
// library's versions, close it, run a statement that returns no rows, and
// turn the client library's error number and text into the driver's errors.
//
// Every call into the client library goes through the guard of
// MySQLClientGuard.h. The session's character set is told to the client
// library before the connect (UTF-8 with Unicode support, else Latin-1), and
// every wide text handed to it is converted to the matching connection code
// page (65001 or 1252); file paths (socket, TLS files) go out in UTF-8, the
// file system's encoding.
//
// TLS: "SSL Mode" DISABLED connects without TLS whatever the SSL texts say;
// REQUIRED, VERIFY_CA and VERIFY_IDENTITY make the open fail unless the
// session is encrypted, as the client library itself reports it.
// VERIFY_CA and VERIFY_IDENTITY need "SSL CA" or "SSL CAPath"; the client
// library then checks the server's certificate against it and its name, and
// refuses a server that offers no TLS before anything of the login is sent.
// No mode asks for TLS when an SSL text is given. Any other mode refuses the
// open. Unless the server's certificate is verified, the client library may
// only use authentication methods that never send the password itself, so
// no server, genuine or not, ever receives it.
//
// Bounds: every network wait of an open is bounded by the connection
// time-out ("OV Connection Timeout", else the host's, else 15 seconds): the
// connect and login, and each statement the open sends. The command time-out,
// when given, bounds each later read and write.
//
// Ownership: the client handle belongs to the object from a successful open
// to the close; a failed open releases it. The destructor closes an open
// connection.
//
// Concurrency: it runs under the process-wide lock that the calling
// operation holds, which also guards the process-wide client state (version,
// gbUseNextResult). Every wait on the server (the open after its shared
// steps, the statements it runs itself, the close) runs in a
// CGVConnectionWait: without the process-wide lock where the host call
// allows it, under the connection's own lock, which every use of the handle
// takes.
#pragma once

#include <ov/GVItemType.h>

#include <atomic>
#include <memory>

#include "driver/ClientLibraryEntries.h"
#include "driver/GVConnectionDescription.h"
#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"

struct SMySQLKeptColumns;

class CMySQLConnection : public CGVConnectionDescription {
 public:
  // The base's settings, then the MariaDB dialect (5) and its quotes.
  CMySQLConnection(const wchar_t* identification, IGVConnectionDescription* host);
  ~CMySQLConnection() override;

  // ---- Connection description ----
  // Connects (1 at once when open); never creates the database.
  BOOL bOpen(CGVError* error) override;
  BOOL bIsOpen() const override { return m_bOpened; }
  // 1 when nothing was open or the close call returned; the handle is gone
  // afterwards in both cases.
  BOOL bClose(CGVError* error) override;
  BOOL bSupportOrderByMemo() override { return TRUE; }
  // Connects, creating the database when the server does not know it.
  BOOL bOpenCreate(CGVError* error) override;
  // The handle's last server error on `error` (user error 22 with the data
  // source and the number, the server's text as its message, item 15 the
  // number). Returns bGetLastError's answer. An error that ended the
  // session, or the server's whole open transaction (a deadlock, or a lock
  // wait time-out after which the server no longer has the transaction
  // open), closes the connection's transaction chain.
  BOOL bInitError(CGVError* error, unsigned classNumber, unsigned site) override;
  // 1062 (duplicate), 1205 (lock wait), 1048 (value required); else 0.
  eGV_ERRORTYPE eGetGVErrorType(unsigned serverError) override;
  // The base's details, then the session's TLS cipher when it has one and
  // its connection number on the server while it is open.
  void AddInfoNativeXError(_CXErrorModule76* error) override;
  // Sends one statement (or several separated by semicolons); any result
  // set is read and dropped, so nothing stays unread on the handle. 1 on
  // success, else 0 with the server error reported, also when a later
  // statement of the text fails.
  BOOL bExecuteQueryNoResult(CGVError* error, const wchar_t* text) override;
  BOOL bExecuteQueryIgnoreResult(CGVError* error, const wchar_t* text) override;

  // ---- Dialect (MySQLConnectionDialect.cpp) ----
  // Locks the rows of `table` for the current transaction ("SELECT
  // COUNT(*) FROM <table> FOR UPDATE", the name quoted like any
  // identifier): the rows stay on the server.
  BOOL bSQLBloque(CGVError* error, const wchar_t* table) override;
  using CGVConnectionDescription::bSQLBloque;
  // The client field type's name ("MYSQL_TYPE_..."); an unknown code gives
  // "MYSQL_TYPE_NEWDECIMAL" and 0.
  BOOL bDBTypeToString(CTString* text, int code) const override;
  // 1 on a MySQL server; on MariaDB 0 for a computed column.
  BOOL vbNotNullSupported(IGVItemDescription* item) override;
  // The literal of a text or binary value (see MySQLLiteral.h): the
  // builder's whole content becomes the literal, in the connection's code
  // page.
  BOOL _bEscapeString(CGVError* error, CTStringConcatAW* out, unsigned short hostType, const unsigned char* data,
                      unsigned long size) override;
  // The quoted wide text _bEscapeString writes at once for a text the
  // session carries as it stands; false for any other.
  bool _bAppendWideTextLiteral(const wchar_t* text, size_t n, std::wstring* out) override;
  // The same literal, always made from the value's bytes in the session's
  // character set (the path every value can take; _bEscapeString writes a
  // quoted wide text at once when the session carries it as it stands).
  BOOL bEscapeStringFromBytes(CTStringConcatAW* out, unsigned short hostType, const unsigned char* data,
                              unsigned long size);
  // The MariaDB entries of the native type map.
  void _InitZB2NativeType() override;
  // The item type and host-record size of a result column of client field
  // type `fieldType`. A TIME column is a duration (its hours go beyond a
  // day and below zero); an UNSIGNED integer column (`isUnsigned`, the
  // field's UNSIGNED flag) is an unsigned item of the same width, so that
  // its upper range is kept.
  void ConvertItemType(eGV_ITEMTYPE* type, unsigned* size, int fieldType, int length, int precision,
                       int decimals, unsigned collation, bool isUnsigned = false) const;
  // The introducer of the character set the session reads texts in.
  const char* pszGetLiteralCharset() const;
  // Whether the server collation `id` is a Unicode one.
  static BOOL bCharsetUnicode(unsigned id);

  // ---- Server ----
  // The handle's server error number into *number (0 first); 1, or 0 when
  // the guard caught a failure.
  BOOL bGetLastError(CGVError* error, unsigned* number);
  // The TLS cipher of the session; empty when it is not encrypted or not
  // open.
  const wchar_t* pszGetSessionCipher() const { return m_csSessionCipher.pszGet(); }
  BOOL bServerIsMariaDB() const { return m_bServerMariaDB; }
  int nGetUnicodeSupport() const { return m_bUnicodeSupport; }
  MYSQL* pGetHandle() const { return m_pHandle; }

  // ---- A lost session ----
  // Asked before anything is sent. A session lost while a transaction was
  // open: 0 with bCheckNoLostTransaction's refusal, nothing sent, until the
  // program commits or rolls back. A session lost outside a transaction (or
  // a reopen that failed): closed and opened again here, with the open's own
  // statements; 0 with the open's error when that fails. Else 1.
  BOOL bSessionUsable(CGVError* error);
  // The client library reported the session gone (2006, 2013, or the
  // server's farewell to an idle client) and it was not reopened since.
  BOOL bSessionLost() const { return m_bSessionLost; }

  // ---- Version tests (at least x.y: major above x, or x with minor y or more) ----
  static BOOL bClientVersionGreaterThan4_1();
  BOOL bServerVersionGreaterThan4_1() const;
  BOOL bServerVersionGreaterThan4_1_2() const;
  BOOL bServerMySQLVersionGreaterThan5_7_6() const;
  BOOL bServerMySQLVersionGreaterThan5_6_4OrMariaDBVersionGreaterThan5_3() const;
  // The server knows the 4-byte UTF-8 character set (5.5.3 or later).
  BOOL bServerVersionGreaterThan5_5_3() const;
  static BOOL bMultipleRecordsetEnabled();

  // ---- Options, read from the option text at each open ----
  BOOL bGetUnixSocket(CTString* socket);
  int nGetClientFlag();
  int nGetPort();

  // The back end's end of the client library: nothing to do.
  static void g_TermNativeLibrary() {}
  // Reads the client library's version text into the client state.
  static BOOL _bGetClientLibraryVersion(CGVError* error);

  // 1 once a client library with mysql_next_result was loaded.
  static int gbUseNextResult;

  // ---- Column descriptions between its statements ----
  // The descriptions the connection's last ended statement left (see
  // SMySQLKeptColumns), taken whole; null when there are none. Any thread
  // may call either, under any lock or none.
  std::unique_ptr<SMySQLKeptColumns> TakeKeptColumns();
  // Keeps `columns` in place of those kept before.
  void KeepColumns(std::unique_ptr<SMySQLKeptColumns> columns);

 private:
  enum class eTLSMODE { kDefault, kDisabled, kRequired, kVerifyCA, kVerifyIdentity, kUnknown };

  // The host's texts that the open logs in with, asked of the host before
  // the open's wait (other threads may ask the same description meanwhile).
  // The pointers are the host's; the password is not copied.
  struct SLoginTexts {
    const wchar_t* pszDataSource;
    const wchar_t* pszUser;
    const wchar_t* pszPassword;
    const wchar_t* pszDatabase;
  };

  BOOL _bOpenCreate(CGVError* error, int create);
  // The open's steps once the handle is made: options, TLS, login, the
  // session's character set. On failure the handle is closed.
  BOOL _bOpenOnHandle(CGVError* error, int create, eTLSMODE mode, const SLoginTexts& login);
  // The open's steps that need the process-wide lock: the number options,
  // the TLS mode and the client library. Writes the mode.
  BOOL _bPrepareOpen(CGVError* error, eTLSMODE* mode);
  // The option `key` of the kept option text as a whole number within
  // [minimum, maximum], 0 when absent; 0 with user error 64 naming it when
  // it holds anything else.
  BOOL _bGetNumberOption(CGVError* error, const wchar_t* key, long long minimum, long long maximum,
                         long long* value);
  BOOL _bLoadClientLibrary(CGVError* error);
  BOOL _bGetServerVersion(CGVError* error);
  // Tells the handle the session's character set before the connect: UTF-8
  // with Unicode support, else Latin-1; the connection code page follows.
  BOOL _bProcessUnicodeCnxParameters(CGVError* error, const wchar_t* dataSource, const wchar_t* user,
                                     const wchar_t* password, const wchar_t* database);
  BOOL _bSetSSLParameters(CGVError* error, eTLSMODE mode);
  // Unless the mode verifies the server's certificate, only authentication
  // methods that never send the password itself are allowed.
  BOOL _bRestrictAuthentication(CGVError* error, eTLSMODE mode);
  // The bound of the open's network waits in seconds: the connection
  // time-out, else the default one.
  int _nGetOpenTimeout() const;
  // The time-outs, and local files for LOAD DATA LOCAL: off unless "Client
  // Flag" holds 128.
  BOOL _bSetTimeouts(CGVError* error);
  // mysql_options with one value; `site` is the guard's site.
  BOOL _bSetOption(CGVError* error, int option, const void* value, int site, int errorSite);
  BOOL _bOpenCreateDatabase(CGVError* error, int create, eTLSMODE mode, const wchar_t* dataSource,
                            const wchar_t* user, const wchar_t* password, const wchar_t* database,
                            const wchar_t* socket);
  // The failed connect's error: the server's (user error 22) with user
  // error 79 in front, or the client library's own user error 79, which
  // says why when the refusal is one the open asked for (TLS, the
  // authentication methods).
  void _AddConnectFailure(CGVError* error, eTLSMODE mode);
  // User error 79 for the client library's own failure `number` (class,
  // site): the user error's text, then message `reason` with its argument
  // when one is given (0: none), then the library's number and `text`; the
  // text is also the system message and the number item 15: one record,
  // so that the failure is said once.
  void _AddClientFailure(CGVError* error, unsigned classNumber, unsigned site, unsigned number,
                         const wchar_t* text, unsigned reason = 0, const wchar_t* reasonArgument = nullptr);
  // The handle's last error text; valid until the next call.
  const wchar_t* _pszGetClientErrorText();
  // A statement of the open: its answer is awaited no longer than the open's
  // time-out. 1 on success, else 0 with the error reported.
  BOOL _bExecuteOpenStatement(CGVError* error, const wchar_t* text);
  // mysql_real_connect with the connection's port, socket and flags.
  BOOL _bConnect(CGVError* error, int site, const wchar_t* dataSource, const wchar_t* user, const wchar_t* password,
                 const wchar_t* database, const wchar_t* socket);
  // Sends `text` and reads every result set it gives, dropping the rows;
  // an error of any of its statements is reported (class 101, `site`).
  BOOL _bRunAndDrain(CGVError* error, const wchar_t* text, int site);
  // Whether the server still has the session's transaction open (asked
  // after a lock wait time-out); true when it cannot tell. Reports nothing
  // and leaves the handle's last error to its question.
  bool _bServerTransactionOpen();
  // Reads the session's TLS cipher; 0 when the query failed.
  BOOL _bReadSessionCipher(CGVError* error);
  // Keeps the session's connection number on the server, where the client
  // library tells it (0 where it does not).
  void _ReadServerConnectionId();
  // Ends a failed open: the handle is released, the connection not open.
  BOOL _bFailOpen();
  eTLSMODE _eGetTLSMode() const;
  // The client library is MariaDB's own (version 3.x below 3.20).
  static BOOL s_bMariaDBClientLibrary();
  static BOOL s_bVersionAtLeast(int major, int minor, int revision, int wantedMajor, int wantedMinor,
                                int wantedRevision);

  BOOL m_bServerMariaDB = FALSE;
  // Read by other threads (bIsOpen) while a wait on the server runs.
  std::atomic<BOOL> m_bOpened{FALSE};
  // The handle and what follows are guarded by the connection's own lock.
  MYSQL* m_pHandle = nullptr;
  CTString m_csSessionCipher;
  // 0 while closed or unknown; read by the error reports of other threads.
  std::atomic<unsigned long> m_ulServerConnectionId{0};
  CTString m_csLastErrorText;
  BOOL m_bSessionLost = FALSE;  // see bSessionLost
  std::atomic<SMySQLKeptColumns*> m_pstKeptColumns{nullptr};  // owned
};
