// The driver's side of one server connection.
//
// The driver makes one per distinct connection identification (through its
// connection factory; the MariaDB connection derives from this class) and
// keeps it in its connection registry. At construction the object takes one
// host reference on the host's IGVConnectionDescription, which it keeps until
// it dies, copies the host's option text and reads every option it knows out
// of that copy, so that what remains are the options of other readers. The
// other parts of the driver ask it for the connection's settings, its
// identifier quoting and, through the back end, the server itself.
//
// The base class is abstract: the back end supplies the operations that
// reach the server (open, close, the type map of its dialect, statements
// without result).
//
// Ownership: counted by CInterf (internal references of the registry and of
// the objects that use the connection). Texts returned by the host accessors
// belong to the host; the others point into this object and stay valid until
// it changes them or dies.
//
// Secrets: the password is read from the host at each call and never copied,
// and it appears in no identification, detail or dump that this class writes.
//
// Concurrency: the driver calls it under the process-wide lock, which also
// guards the connection-number counter and the process-wide client state
// below. Every wait on the server runs without that lock and under the
// connection's own lock instead (CGVConnectionWait, GVConnectionWait.h),
// which also guards what those waits change: the back end's handle and
// results, and the transaction chain.
#pragma once

#include <ov/IGVConnectionDescription.h>
#include <ov/IGVError.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "driver/Interf.h"
#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"

class CAny;
class CGVError;
class CGVItemDescription;
class CTStringConcatAW;
class IGVItemDescription;
template <class T>
class CXYString;
enum eGV_ITEMTYPE : int;
class CGVMapConvertType;
class CGVTransaction;
class CXError;
class ISQLParserInformation;
class _CXErrorModule76;

// Where result sets are kept.
enum eCURSORLOCATION : int {
  GV_CURSORLOCATION_DEFAULT = 0,
  GV_CURSORLOCATION_CLIENT = 1,
  GV_CURSORLOCATION_SERVER = 2,
};

// The SQL dialect of a connection. Only the MariaDB dialect is ever set; the
// base leaves 0.
enum eDATASOURCE : int {
  GV_DATASOURCE_NONE = 0,
  GV_DATASOURCE_MARIADB = 5,
};

class CGVConnectionDescription : public CInterf {
 public:
  // REQUIRES: host is not null.
  // Takes the next connection number, one host reference on `host`, the host
  // code page, a copy of `identification` and of the host's option text, and
  // reads the options out of that copy. Cannot fail: a null host text reads
  // as empty and a missing option leaves its default.
  CGVConnectionDescription(const wchar_t* identification, IGVConnectionDescription* host);
  // Releases the host reference.
  ~CGVConnectionDescription() override;

  // ---- Virtual operations, in slot order (the back end relies on it) ----
  // Connects when not connected; 1 when connected afterwards, else 0 with
  // the error reported. An open connection answers 1 at once.
  virtual BOOL bOpen(CGVError* error) = 0;                       // 3
  virtual BOOL bIsOpen() const = 0;                              // 4
  virtual BOOL bClose(CGVError* error) = 0;                      // 5
  // Capabilities of the dialect.
  virtual BOOL bSupportOrderByMemo() { return FALSE; }           // 6
  virtual BOOL bOrderByIndiceAllowed() { return TRUE; }          // 7
  virtual BOOL bTransactionEndCloseParse() { return FALSE; }     // 8
  virtual BOOL bTreatEmptyDateAsNULL() { return TRUE; }          // 9
  virtual BOOL bTreat0000DateAsNULL();                           // 10
  virtual BOOL bSupportItemTime() { return FALSE; }              // 11
  virtual BOOL bSupportItemDate() { return FALSE; }              // 12
  virtual BOOL bNULLBeforeNotNULL() { return TRUE; }             // 13
  virtual BOOL bSupportInsertReturning() { return FALSE; }       // 14
  virtual BOOL bCanPrepareQuery() { return TRUE; }               // 15
  virtual BOOL bIndexNamesCommonOnDatabase() { return FALSE; }   // 16
  // Whether a NOT NULL constraint may be written for the item.
  virtual BOOL vbNotNullSupported(IGVItemDescription* item);    // 17
  // Opens, creating the database when the server does not know it; the base
  // only opens.
  virtual BOOL bOpenCreate(CGVError* error) { return bOpen(error); }  // 18
  // The record-lock hint ("OV RECORD LOCK"); empty when not given.
  virtual const wchar_t* pszGetNoLockHint() { return m_clRecordLockHint.pszGet(); }  // 19
  // "BEGIN", "COMMIT" and "ROLLBACK" through bExecuteQueryNoResult.
  virtual BOOL bTransactionBeginDirect(CGVError* error);         // 20
  virtual BOOL bTransactionCommitDirect(CGVError* error);        // 21
  virtual BOOL bTransactionRollBackDirect(CGVError* error);      // 22
  // A new closed transaction on this connection, counts 0; null when it
  // cannot be made.
  virtual CGVTransaction* pclAllocTransaction();                 // 23
  // Locks `table` ("LOCK TABLE <table>", the name quoted like any
  // identifier); 1, or 0 with the server's error.
  virtual BOOL bSQLBloque(CGVError* error, const wchar_t* table);  // 24
  virtual BOOL bSQLBloque(CGVError*, ISQLParserInformation*) { return FALSE; }  // 25
  // Runs `query` followed by " FOR UPDATE" through
  // bExecuteQueryIgnoreResult.
  virtual BOOL bSQLBloqueRequete(CGVError* error, const wchar_t* query);  // 26
  // The connection cannot be diagnosed: user error 8 naming `name` as the
  // table, error type "not supported"; always 0.
  virtual BOOL bDiagnose(CGVError* error, CAny* value, const wchar_t* name, unsigned flags);  // 27
  // Records the server's last error on `error`; the base has no server.
  virtual BOOL bInitError(CGVError*, unsigned, unsigned) { return FALSE; }  // 28
  virtual eGV_ERRORTYPE eGetGVErrorType(unsigned) { return GV_ERRORTYPE_GENERAL; }  // 29
  // The SQL literal of a host value (GVConnectionLiterals.cpp).
  virtual BOOL bConvertValueToString(CGVError* error, CTStringConcatAW* out, const CAny* value,
                                     eGV_ITEMTYPE item, eGV_ITEMTYPE item2, int flag, int flag2);  // 30
  virtual BOOL bCastCAnyIntoDBType(CGVError* error, CAny* value, eGV_ITEMTYPE item, eGV_ITEMTYPE item2,
                                   int exact);                   // 31
  virtual int nGetOrderByMaxExpressionNbr();                     // 32
  // Adds the connection's native details to `error` (see _AddNativeDetails).
  virtual void AddInfoNativeXError(_CXErrorModule76* error);    // 33
  virtual BOOL bDBTypeToString(CTString*, int) const { return FALSE; }  // 34
  virtual BOOL bDBTypeUnkwnownByDB(int) { return FALSE; }        // 35
  // Runs SQL text that returns no result; 1 on success, else 0 with the
  // error reported. The base runs it on a statement of the current driver's
  // SQL-function interface (0 when none can be made).
  virtual BOOL bExecuteQueryNoResult(CGVError* error, const wchar_t* text);  // 36
  // Runs SQL text and discards any result.
  virtual BOOL bExecuteQueryIgnoreResult(CGVError* error, const wchar_t* text) {  // 37
    return bExecuteQueryNoResult(error, text);
  }
  // Runs `text` on a statement of the current driver's SQL-function
  // interface and puts column `column` (from 0) of its first row into
  // `value`; a query without rows leaves the value and succeeds.
  virtual BOOL bGetRequestedValue(CGVError* error, CAny* value, int column, const wchar_t* text);  // 38
  // The quoted literal of `size` bytes of text or binary data.
  virtual BOOL _bEscapeString(CGVError* error, CTStringConcatAW* out, unsigned short hostType,
                              const unsigned char* data, unsigned long size);  // 39
  virtual BOOL _bBoolToString(CGVError* error, CTStringConcatAW* out, int value);  // 40
  virtual BOOL _bDateToString(CGVError* error, CTStringConcatAW* out, const CAny* value, eGV_ITEMTYPE item,
                              int flag);                         // 41
  virtual void _CancelRecordLock(CGVTransaction*) {}             // 42
  // Adds the dialect's entries to the native type map.
  virtual void _InitZB2NativeType() = 0;                         // 43
  // Splits the server version text into major, minor and revision.
  virtual BOOL _bDecomposeServerVersion(CGVError* error);       // 44
  // The literal _bEscapeString writes for the `n` wide characters at
  // `text` (a wide text's bytes, host type KSTYPE_DSTRW), appended to
  // *out, when the connection writes it without a builder: true. False and
  // nothing appended otherwise (the general path writes it); the base:
  // always false.
  virtual bool _bAppendWideTextLiteral(const wchar_t* text, size_t n, std::wstring* out);  // 45

  // ---- Literals written at once ----
  // Room for a literal nPlainLiteral writes.
  static constexpr size_t kPlainLiteralMost = 64;
  // The literal bConvertValueToString(.., value, item, .., flag, ..)
  // writes, when it is written without the connection's literal slots
  // (NULL, a number's integer digits, a currency's or decimal's bytes) or
  // by _bDateToString from a date-time's fields: its length, the literal in
  // `out` (no terminator). 0 for any other value (the general path).
  // bConvertValueToString and _bDateToString must keep writing these
  // literals for these values in every connection.
  size_t nPlainLiteral(const CAny* value, eGV_ITEMTYPE item, int flag, wchar_t (&out)[kPlainLiteralMost]) const;
  // The literal bConvertValueToString(.., value, item, ..) writes for a
  // wide text (not NULL, not empty) that needs no cast to `item`,
  // appended to *out, when _bAppendWideTextLiteral writes it: true. False
  // and nothing appended for any other value. A connection that writes
  // wide texts there must not write them otherwise in
  // bConvertValueToString.
  bool bAppendTextLiteral(const CAny* value, eGV_ITEMTYPE item, std::wstring* out);

  // ---- Dialect answers that are not slots ----
  BOOL bSupportSubQuery() const;
  BOOL bSupportLimitOrTop() const;
  // The text after a table name in FROM that makes the server read the
  // table through its index `index` alone (" FORCE INDEX (`index`)", the
  // name always quoted, embedded quotes doubled), appended to *out: 1. 0
  // and nothing appended where the dialect has no such text, or the
  // connection writes a record-lock hint of its own there (the server
  // takes no index hint beside a USE INDEX).
  BOOL bAddIndexHint(const wchar_t* index, CTString* out) const;
  // The text after a table name in FROM that keeps the server from reading
  // the table through any of `indexes` (" IGNORE INDEX (`a`, `b`)", quoted
  // as above), appended to *out: 1. 0 and nothing appended where there is
  // none to name, or as above.
  BOOL bAddIgnoredIndexes(const std::vector<std::wstring>& indexes, CTString* out) const;
  int nGetVarCharMaxLen() const;
  int nGetNVarCharMaxLen() const;
  const wchar_t* pszGetVarCharType() const;
  const wchar_t* pszGetNVarCharType() const;
  const wchar_t* pszGetCLOBType() const;
  const wchar_t* pszGetNCLOBType() const;

  // ---- Transactions (GVConnectionTransactions.cpp) ----
  // Opens the connection when needed, then begins the outermost
  // transaction, or one nested in the innermost open one.
  BOOL bTransactionBegin(CGVError* error, const wchar_t* name);
  // By name, or the innermost open transaction; see CGVTransaction. After a
  // session lost inside a transaction, the first of them (also one whose own
  // statement meets the loss) reports the lost transaction (user error 9,
  // the work not committed) once, sending nothing.
  BOOL bTransactionCommit(CGVError* error, const wchar_t* name);
  BOOL bTransactionRollBack(CGVError* error, const wchar_t* name);
  BOOL _bTransactionOpened() const;
  // No automatic close while the host holds it open or a transaction is
  // open.
  BOOL bAutoCloseEnabled() const { return m_bAutoClose && !_bTransactionOpened(); }
  BOOL bActiveCurrentTransaction(CGVError* error, int active);
  BOOL bResumeCurrentTransaction(CGVError* error);
  // The transaction chain loses the connection's reference; nothing is sent.
  void _CloseTransactions();
  // The server ended the session while a transaction was open (the back end
  // calls it when it loses or closes the session): the chain is closed
  // without sending anything. Until the program commits or rolls back (the
  // first of them reports the loss, once), nothing is sent on the
  // connection: see bCheckNoLostTransaction.
  void _TransactionsLost();
  // The same for a transaction the server rolled back whole while the
  // session goes on (a deadlock, or a lock wait time-out under the server's
  // innodb_rollback_on_timeout): what the program sends next would run
  // outside it, each statement committed by itself.
  void _TransactionsRolledBack();
  // Whether a lost transaction is still to be reported.
  BOOL bTransactionLost() const { return m_bTransactionLost; }
  // 1 unless a transaction lost with its session still waits for the
  // program's commit or roll back; then 0 with user error 79 (9 when the
  // server rolled it back, the session open) and a debug line that names
  // the transaction (class 1, site 20). Every operation that
  // would send something asks it first.
  BOOL bCheckNoLostTransaction(CGVError* error);
  CGVTransaction* pclGetTransaction() const { return m_pclTransaction; }

  // ---- SQL types (GVConnectionSQLTypes.cpp) ----
  // The item type, host-record size and decimal digits of a column's
  // declared SQL type; an unknown declaration is a text memo. Always 1.
  BOOL bSQLTypeNameToGVType(CGVError* error, eGV_ITEMTYPE* type, unsigned* size, unsigned* integerDigits,
                            unsigned* decimals, const wchar_t* declaration, const wchar_t* charset);
  // The SQL type of the item for a CREATE TABLE statement; 0 when there is
  // none (user error 46 for a Unicode item the connection refuses).
  BOOL bGetMatchingSQLType(CGVError* error, IGVItemDescription* item, CXYString<wchar_t>* text);

  // ---- Single values (GVConnectionQueries.cpp) ----
  // bGetRequestedValue as a wide text; `value` is set only when the value
  // can be had as text. The query's result.
  BOOL bGetRequestedValueString(CGVError* error, CTString* value, int column, const wchar_t* text);
  // The host's own wide-text form of `value` (a copy cast to a wide dynamic
  // string); `text` is set only when that gives a text that is not NULL.
  // Always 1.
  static BOOL bCopyString(CGVError* error, CXYString<wchar_t>* text, const CAny* value);

  // ---- Literals (GVConnectionLiterals.cpp) ----
  // bConvertValueToString for a value of the column `item` describes (the
  // database's own description; null: none): a date, time or date-time
  // that names no day or time of the calendar (31 February, month 13,
  // minute 60) is refused with user error 760104 naming the item, and the
  // literal of a date for a YEAR column is its year alone (the years 1 to
  // 99, which the server reads as others, refused with user error 64); a
  // binary that is not NULL and has no bytes is the empty binary (a
  // record's value), where a parameter's is NULL.
  BOOL bConvertItemValueToString(CGVError* error, CTStringConcatAW* out, const CAny* value, IGVItemDescription* item,
                                 eGV_ITEMTYPE itemType, eGV_ITEMTYPE itemType2, int flag);
  // The same for the value of parameter `number` (from 1) of SQL text,
  // refused with user error 760105 naming the parameter.
  BOOL bConvertParameterValueToString(CGVError* error, CTStringConcatAW* out, const CAny* value, unsigned number,
                                      eGV_ITEMTYPE itemType = eGV_ITEMTYPE{}, eGV_ITEMTYPE itemType2 = eGV_ITEMTYPE{});
  // An SQL expression that turns a date or time column into the host's
  // text form; 0 when the expression is copied unchanged.
  BOOL bConvertExpressionToString(CGVError* error, CTStringConcatAW* out, const wchar_t* expression,
                                  IGVItemDescription* item, IGVItemDescription* item2);
  // Reads a column's default text into `value`, which first becomes an
  // empty value of the item's host type: SQL NULL (a null text, and on
  // dialect 1 an empty one) and the word NULL (any case) make it NULL; an
  // empty text leaves it empty; a literal between single quotes is
  // unquoted as the server writes it (bUnquoteSQLLiteral); the text is then
  // read as database text through a conversion variant of the item. A
  // binary takes the characters of a quoted literal as its bytes. An
  // unquoted text is read as it stands, expressions included.
  // 1, or 0 with a conversion error (user error 53) when the text is no
  // value the item's host type holds whole: a malformed literal, a binary
  // from anything but a literal of byte-sized characters, a real that
  // would round the number, a fraction of a second finer than
  // milliseconds, or what the conversion refuses. The value is then the
  // empty value of that type.
  BOOL bConvertStringToDefaultValue(CAny* value, const wchar_t* text, CGVItemDescription* item, CGVError* error);
  // The shortened time text of a search bound: `text` holds up to nine
  // digits (hours, minutes, seconds, then milliseconds) and the output
  // holds as many of them as it gives, written hours ":" minutes ":"
  // seconds, `separator` (may be null) and the fraction. The output is
  // emptied first. 1, or 0 with user error 43 when the text holds more
  // than nine characters or one that is no digit (it never reaches SQL).
  static BOOL s_bTimeToStringIncomplete(CGVError* error, CTStringConcatAW* out, const wchar_t* text,
                                        const wchar_t* separator);
  // Removes every ":", "-", " ", "/" and "." from the text.
  static void s_DateStandardise(CTString* text);

  // ---- Hexadecimal (GVConnectionLiterals.cpp) ----
  // Two upper-case digits per byte and a terminator: `out` holds 2n + 1
  // characters. No data or n = 0 writes the empty text.
  static void s_BinaryToStringHexa(const unsigned char* data, unsigned long n, wchar_t* out);
  static void s_BinaryToStringHexa(const unsigned char* data, unsigned long n, char* out);
  // Appends the 2n digits of the n bytes to `out`; 1, or 0 with the
  // out-of-memory error when their buffer cannot be had.
  static BOOL s_bBinaryToStringHexa(CGVError* error, const unsigned char* data, unsigned long n,
                                    CTStringConcatAW* out);
  // Zeroes `size` bytes of `out`, then writes one byte per pair of digits
  // (either case, upper nibble first) until the text ends, a character is
  // no hexadecimal digit, a digit has no partner, or `size` bytes are
  // written. A null text leaves the zeros.
  static void s_StringHexaToBinary(const wchar_t* text, unsigned char* out, unsigned long size);
  static void s_StringHexaToBinary(const char* text, unsigned char* out, unsigned long size);

  // ---- Host settings, asked of the host at each call (may be null) ----
  const wchar_t* pszGetUserName() const { return m_piHost->pszGetUserName(); }
  const wchar_t* pszGetPassword() const { return m_piHost->pszGetPassword(); }
  const wchar_t* pszGetDataBase() const { return m_piHost->pszGetDataBase(); }
  const wchar_t* pszGetDescription() const { return m_piHost->pszGetDescription(); }
  int eGetAccess() const { return m_piHost->eGetAccess(); }
  int nGetNbParam() const { return m_piHost->nGetNbParam(); }
  void* pclGetParam(int index) const { return m_piHost->pclGetParam(index); }
  long lGetCursorOptions() const { return m_piHost->lGetCursorOptions(); }
  const wchar_t* pszGetDefaultDataBase() const { return m_piHost->pszGetDefaultDataBase(); }
  const wchar_t* pszGetLogicalConnectionName() const { return m_piHost->pszGetLogicalConnectionName(); }
  // The name in the host's connection-name holder; never null.
  const wchar_t* pszGetConnectionName() const;
  IGVConnectionDescription* piGetHostDescription() const { return m_piHost; }

  // ---- Kept settings ----
  int nGetConnectionNumber() const { return m_nCnxNumber; }
  const wchar_t* pszGetIdentification() const { return m_clIdentification.pszGet(); }
  // The option text less the options read at construction.
  const wchar_t* pszGetExtendedInfo() const { return m_clExtendedInfo.pszGet(); }
  // The default database: the "Initial Catalog" option, else the "Initial
  // Catalog" entry of the provider text, else the host's. Kept once found;
  // searched again at each call while all three are empty.
  const wchar_t* pszGetDefaultDataBaseEx();
  // The host's data source, user and provider, and the default database as
  // above, as they were when the connection was made (may be null), for the
  // texts of errors and their details: an error may be written during a wait
  // on the server, where the host's description is not asked (another thread
  // may be using it under the process-wide lock meanwhile).
  const wchar_t* pszGetDataBaseForErrors() const { return m_stErrorDataSource.pszGet(); }
  const wchar_t* pszGetUserNameForErrors() const { return m_stErrorUserName.pszGet(); }
  const wchar_t* pszGetProviderForErrors() const { return m_stErrorProvider.pszGet(); }
  const wchar_t* pszGetDefaultDataBaseForErrors() const { return m_stErrorDefaultDataBase.pszGet(); }
  int64_t llGetCacheSize() const { return m_llCacheSize; }
  eCURSORLOCATION eGetCursorLocation() const { return m_eCursorLocation; }
  // -1 when neither the option nor the host gives one. The back end hands
  // them to the client library as its connect, read and write time-outs.
  int nGetConnectionTimeout() const { return m_nConnectionTimeout; }
  int nGetCommandTimeout() const { return m_nCommandTimeout; }
  int nGetLockTimeout() const { return m_nLockTimeout; }
  // "SSL Mode" as given: DISABLED, REQUIRED, VERIFY_CA, VERIFY_IDENTITY or
  // empty; the back end acts on it.
  const wchar_t* pszGetSSLMode() const { return m_clSSLMode.pszGet(); }
  const wchar_t* pszGetSSLKey() const { return m_clSSLKey.pszGet(); }
  const wchar_t* pszGetSSLCert() const { return m_clSSLCert.pszGet(); }
  const wchar_t* pszGetSSLCA() const { return m_clSSLCA.pszGet(); }
  const wchar_t* pszGetSSLCAPath() const { return m_clSSLCAPath.pszGet(); }
  const wchar_t* pszGetSSLCipher() const { return m_clSSLCipher.pszGet(); }
  const wchar_t* pszGetClientVersionWanted() const { return m_clClientVersionWanted.pszGet(); }
  // The client library file to load ("OV CLIENT LIBRARY"); empty for the
  // default one.
  const wchar_t* pszGetClientLibraryWanted() const { return m_clClientLibraryWanted.pszGet(); }
  eDATASOURCE eGetDataSource() const { return m_eDataSource; }
  // The host's ANSI code page, in which the host's narrow texts are held.
  int nGetHostCodePage() const { return m_nHostCodePage; }
  // The code page of the texts exchanged with the server: -1 until the back
  // end opens, -2 wide only.
  int nGetConnectionCodePage() const { return m_nConnectionCodePage; }
  int nGetServerMajor() const { return m_nServerMajor; }
  int nGetServerMinor() const { return m_nServerMinor; }
  int nGetServerRevision() const { return m_nServerRevision; }
  const wchar_t* pszGetServerVersion() const { return m_clServerVersion.pszGet(); }

  // The auto-close flag: set at construction; the driver clears it when the
  // host opens the connection and sets it when the host closes it.
  void SetAutoClose(BOOL autoClose) { m_bAutoClose = autoClose; }
  BOOL bGetAutoClose() const { return m_bAutoClose; }

  // ---- Options ----
  // The value of `key` in the kept option text (the grammar of
  // CStringParameter), empty when absent; with `remove` the entry leaves the
  // text. Always 1.
  BOOL _bGetExtendedParameter(CTString* value, const wchar_t* key, int remove);
  BOOL _bGetExtendedParameter(CTString* value, int* found, const wchar_t* key, int remove);

  // ---- Number options ----
  // Whether `text` is a whole decimal number within [minimum, maximum]:
  // blanks, an optional sign, decimal digits and blanks, nothing else. The
  // number goes to *value only then.
  static bool g_bReadWholeNumber(const wchar_t* text, long long minimum, long long maximum, long long* value);
  // User error 64 naming the option and the value it was given, followed by
  // the range it takes, raised at `classNumber`.`site`.
  void AddInvalidNumberError(CGVError* error, int classNumber, int site, const wchar_t* key,
                             const wchar_t* value, long long minimum, long long maximum);
  // 1 when the number options that an open uses ("OV Connection Timeout",
  // "OV Command Timeout", "OV Unicode Support") were absent or whole numbers
  // in their ranges; else 0 with the error of the first that was not.
  BOOL bCheckNumberOptions(CGVError* error);

  // ---- Identifiers ----
  // The name between the connection's identifier quotes, embedded closing
  // quotes doubled; a name that is already a well-formed quoted identifier
  // (or dot-separated quoted identifiers) is copied. A null name reads as
  // empty. Always 1.
  BOOL bFormatItemName(CGVError* error, const wchar_t* name, CTString* out);
  // The same for a table name: each dot-separated part is quoted on its own
  // unless it already is a well-formed quoted identifier. Always 1.
  BOOL bFormatTableName(CGVError* error, const wchar_t* name, CTString* out);
  // The database and the table that a table name stands for, its parts cut
  // where bFormatTableName cuts them and each freed of its quotes
  // (UnFormatItemName): "table" gives an empty database, "database.table"
  // both. A null name reads as empty. 0, with both emptied, for a name of
  // more than two parts or with an empty part, which names no table on
  // this server; else 1.
  BOOL bSplitTableName(const wchar_t* name, CTString* database, CTString* table) const;
  // Whether `name` needs the identifier quotes: never when the connection
  // has none; otherwise unless the name is already quoted as above.
  BOOL _bNeedFormatName(CGVError* error, const wchar_t* name) const;
  // The inverse of bFormatItemName: a name that is one well-formed quoted
  // identifier gives the text between its quotes, each doubled closing
  // quote made one again; any other name is copied. A null name reads as
  // empty.
  void UnFormatItemName(const wchar_t* name, CTString* out) const;
  // Splits an owner prefix off a table name. A non-empty `owner` becomes
  // the owner and `name` the name; otherwise a name with a dot outside its
  // identifier quotes is split at the first such dot (owner before, name
  // after), and any other name is the name with an empty owner. Quotes are
  // kept. Always 1.
  BOOL bExtractOwner(const wchar_t* owner, const wchar_t* name, CTString* outOwner, CTString* outName) const;
  // Splits a name of up to three parts at its dots outside identifier
  // quotes: one part goes to c; two to b and c; three or more to a, b and
  // c, the last holding the rest, dots included. Blanks (spaces and tabs)
  // around each part are removed; the others are emptied.
  void DecomposeTableName(CTString* a, CTString* b, CTString* c, const wchar_t* name) const;

  // ---- Errors ----
  // Calls AddInfoNativeXError on the error's record when an error is given.
  void AddInfoNative(CGVError* error);

  // ---- Client library ----
  // Whether the client library this connection wants ("OV CLIENT
  // LIBRARY") is the one the process has bound (m_csClientLibrary): yes
  // when none is wanted, when both name the same file (ignoring case and
  // accents), or when the wanted one names no directory and its file name
  // is that of the bound one (ignoring case). Otherwise 0 with user error 74
  // naming both.
  BOOL _bCheckClientLibraryWanted(CGVError* error);

  // ---- Versions ----
  // The dot-separated parts 1, 2 and 3 of `text` read as "%d" into a, b and
  // c, each only when that part exists. Always 1.
  static BOOL g_bDecomposeVersion(CGVError* error, const CTString* text, int* a, int* b, int* c);
  // ---- Program and application names ----
  // The file name that the module-file-name service gives for `module` (on
  // this platform the running program's path, whatever the module). 0, with
  // `out` unchanged, when the service fails or the name fills its buffer of
  // MAX_PATH + 1 characters (it may have been cut).
  static BOOL g_bGetModuleFileName(HMODULE module, CTString* out);
  // The running program's file name without directory and extension; 0,
  // with `out` unchanged, when it cannot be read.
  static BOOL g_bGetExeName(CTString* out);
  // The "Application Name" option; when it is empty, the program's name,
  // and when even that cannot be read, a fixed name. Kept once filled.
  const wchar_t* pszGetApplicationName();

  // "Default", "Client", "Server" or "Unknown".
  static const wchar_t* s_pszGetCursorLocation(eCURSORLOCATION location);

  // The registry key of a host description: its connection name, provider,
  // option text, data source, user, password and access. The user name and
  // the password enter it only as keyed digests, so two descriptions whose
  // user or password differ in any way (case and accents included) get
  // different keys, and the key never holds the password. Null texts (and an
  // empty connection name) read "NULL". Always 1.
  static BOOL g_bBuildIdentification(CTString* out, IGVConnectionDescription* host);

  // Connections made in this process; the last number handed out.
  static int m_gnCnxGenerator;
  // Process-wide client state, written by the back end when it loads the
  // client library: its version text, its file, and the version numbers
  // (major -1 until loaded).
  static CTString m_csClientVersion;
  static CTString m_csClientLibrary;
  static int m_nClientVersionMajor;
  static int m_nClientVersionMinor;
  static int m_nClientVersionRevision;

  // The connection's own lock (see CGVConnectionWait). Taken after the
  // process-wide lock, never before it: a thread that holds it never waits
  // for the process-wide lock.
  std::recursive_mutex& rclGetConnectionMutex() { return m_clConnectionMutex; }

 protected:
  // The host code page: the one of the host's current character set.
  void _InitCodePageFromKS();
  // One detail line per setting, in the order a support reader expects:
  // client library, provider, user, data source, database, time-outs,
  // cursor position, Unicode, code pages, lock tag. Never the password.
  void _AddNativeDetails(CXError* error);
  // The default database by the rule of pszGetDefaultDataBaseEx, asked anew.
  CTString _DefaultDataBase();

  int m_nCnxNumber;
  IGVConnectionDescription* m_piHost;
  CTString m_clIdentification;
  BOOL m_bAutoClose = TRUE;
  CGVTransaction* m_pclTransaction = nullptr;  // the outermost transaction; one internal reference
  BOOL m_bTransactionLost = FALSE;  // the server ended an open transaction; not reported yet
  CTString m_clLostTransaction;     // its name
  BOOL m_bLostToRollBack = FALSE;   // the server rolled it back, the session still open
  BOOL m_bEndingTransaction = FALSE;  // a commit or roll back is running
  CTString m_clDefaultDataBase;
  // A host text kept as it was, null included.
  struct SKeptText {
    CTString clText;
    bool bPresent = false;
    void Set(const wchar_t* text) {
      bPresent = text != nullptr;
      clText.Set(text);
    }
    const wchar_t* pszGet() const { return bPresent ? clText.pszGet() : nullptr; }
  };
  SKeptText m_stErrorDataSource;
  SKeptText m_stErrorUserName;
  SKeptText m_stErrorProvider;
  SKeptText m_stErrorDefaultDataBase;
  int64_t m_llCacheSize = -2;  // -2: automatic
  eCURSORLOCATION m_eCursorLocation = GV_CURSORLOCATION_DEFAULT;
  CTString m_clExtendedInfo;
  int m_nConnectionTimeout = -1;
  int m_nCommandTimeout = -1;
  int m_nLockTimeout = -1;
  CTString m_clRecordLockHint;
  CGVMapConvertType* m_pclMapConvertType = nullptr;  // made on first use; one reference
  BOOL m_bUnicodeItemTypesAccepted = TRUE;
  int m_bUnicodeSupport = 1;
  int m_nHostCodePage = -1;
  int m_nConnectionCodePage = -1;  // -1 until the back end opens; -2 wide only
  CTString m_clSSLMode;
  CTString m_clSSLKey;
  CTString m_clSSLCert;
  CTString m_clSSLCA;
  CTString m_clSSLCAPath;
  CTString m_clSSLCipher;
  CTString m_clClientVersionWanted;
  CTString m_clClientLibraryWanted;
  CTString m_clApplicationName;
  eDATASOURCE m_eDataSource = GV_DATASOURCE_NONE;
  CTString m_clServerVersion;
  int m_nServerMajor = -1;
  int m_nServerMinor = 0;
  int m_nServerRevision = 0;
  CTString m_clOpenQuote;
  int m_nOpenQuoteLength = 0;
  CTString m_clCloseQuote;
  int m_nCloseQuoteLength = 0;
  CTString m_clBinaryPrefix;
  CTString m_clBinarySuffix;
  // The first number option that held no whole number in its range, its
  // value and that range; empty name when there was none.
  CTString m_clInvalidOption;
  CTString m_clInvalidOptionValue;
  long long m_llInvalidOptionMinimum = 0;
  long long m_llInvalidOptionMaximum = 0;
  std::recursive_mutex m_clConnectionMutex;

 private:
  // What the literal being written belongs to, while
  // bConvertItemValueToString or bConvertParameterValueToString writes it
  // (under the driver's lock, one at a time): the column's description
  // (null: none) and the parameter's number (0: none). _bDateToString
  // names them when it refuses a value, and writes a YEAR column's year.
  IGVItemDescription* m_piLiteralItem = nullptr;
  unsigned m_nLiteralParameter = 0;
  struct SLiteralOf;
  // Refuses the date or time `digits` for the item of the literal being
  // written (user error `userError`, 760104 or 64, with the item's name and
  // the digits), or for its parameter (760105). Always 0.
  BOOL _bRefuseLiteral(CGVError* error, unsigned userError, const wchar_t* digits);
  // bConvertValueToString's work; `emptyBinaryIsNull`: a binary without
  // bytes is NULL (else the empty binary).
  BOOL _bValueToString(CGVError* error, CTStringConcatAW* out, const CAny* value, eGV_ITEMTYPE item,
                       eGV_ITEMTYPE item2, int flag, bool emptyBinaryIsNull);
  // Whether a date or time literal is written in its ODBC form ({ts ...}).
  bool _bOdbcDateForm(int flag) const;
  // User error 9 naming the lost transaction, with the reason; clears the
  // lost state. Always 0.
  BOOL _bReportLostTransaction(CGVError* error);
  // The commit or roll back of bTransactionCommit / bTransactionRollBack.
  BOOL _bEndTransaction(CGVError* error, const wchar_t* name, bool commit);
  // Reads the options of the kept option text at construction, each removed.
  void _ReadOptions();
  // The option as an integer (wcstol rule); false when absent or empty.
  // With a range, a value that is not a whole decimal number within it is
  // also kept as the first invalid number option (bCheckNumberOptions).
  bool _bReadIntOption(const wchar_t* key, int* value, long long minimum = LLONG_MIN,
                       long long maximum = LLONG_MAX);
  // True when the name contains a quoted identifier sequence: well-formed
  // quoted identifiers joined by dots.
  bool _bIsQuotedSequence(const wchar_t* name) const;
  // Appends `name` between the quotes, closing quotes inside doubled.
  void _AppendQuoted(CTString* out, const wchar_t* name, size_t length) const;
  // The length of the well-formed quoted identifier at `name`, 0 when it
  // is not one.
  size_t _nQuotedLength(const wchar_t* name) const;
  // The length of the table-name part that starts at `part`: a well-formed
  // quoted identifier when one ends there at a dot or at the end of the
  // text, else the text up to the next dot or the end.
  size_t _nTableNamePartLength(const wchar_t* part) const;
  // The positions of the dots of `name` outside well-formed quoted
  // identifiers, at most `most` of them.
  std::vector<size_t> _SplitDots(const wchar_t* name, size_t most) const;
};
