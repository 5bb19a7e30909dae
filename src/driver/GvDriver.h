// The driver object that the host receives from piQueryInterface.
//
// It owns the three registries that the whole driver shares: connections by
// identification text, tables and query result tables by table key, and the
// driver-side contexts by host context number. It owns the driver's error
// object, the SQL-function interface (made on first use) and the labels of
// the query dump, and through a row of virtual factories it makes every
// object that the back end specialises. The MariaDB driver derives from it.
//
// Ownership: the host holds the driver through its host count only; the
// release that brings it to 0 deletes the driver, which releases its
// contexts, tables and connections. Every registry holds one internal
// reference on each object it lists; every registry operation that hands out
// an object adds one internal reference for the caller, who releases it
// before the host call ends. Each host thread has its own error object: the
// one handed to the host is the calling thread's, borrowed, and stays valid
// until that thread's next resetting operation.
//
// Connections: the host's open adds one reference that the connection keeps
// while the host has it open, and switches its automatic close off; the
// host's close drops that reference and switches automatic close on, so the
// connection is closed on the server and leaves the registry as soon as the
// registry's is the only reference left. The registry key is the connection
// identification, which holds neither the user name nor the password in
// clear.
//
// Concurrency: every operation that looks up, adds, opens, closes or removes
// a connection, context or table holds the process-wide lock for its whole
// run, except its waits on the server (connect, statements, transaction
// steps, SQL locks, lists, close), which run without it under the
// connection's own lock (CGVHostCall, CGVConnectionWait); a connection
// leaves the registry before it is closed. The counts of the driver, the
// operations that answer a constant or report an operation as not
// available, piGetLastError and the setters of host interfaces take no lock.
// The driver's end waits for the host calls still running.
#pragma once

#include <ov/IGVDriver.h>

#include <cstdint>
#include <functional>

#include "driver/GVConnectionDescription.h"
#include "driver/GVContext.h"
#include "driver/GVThreadError.h"
#include "runtime/HashTableBounce.h"
#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"

class CGVColumn;
class CGVCommand;
class CGVConvertVariant;
class CGVDataAccess;
class CGVDataSourceDescription;
class CGVDriverSQL;
class CGVError;
class CGVIDAuto;
class CGVItemDescription;
class CGVParameter;
class CGVStatement;
class CGVTable;
class CGVTransaction;
class CTabValParser;
class IGVItemDescription;

// Tables are counted through their internal count; the two operations live
// with the table registry (GvDriverTables.cpp).
template <>
struct CRefTraits<CGVTable> {
  static void AddRef(CGVTable* table);
  static void Release(CGVTable* table);
};

// Set by the guard around client-library calls when a call failed in an
// unexpected way; never cleared.
extern int s_bGPFCatched;

// The labels of the query dump, in the driver's order.
enum eGVDUMPLABEL : int {
  GV_DUMPLABEL_QUERYTEXT,
  GV_DUMPLABEL_PARAMCOUNT,
  GV_DUMPLABEL_PARAM,
  GV_DUMPLABEL_HOSTTYPE,
  GV_DUMPLABEL_ADOTYPE,
  GV_DUMPLABEL_VALUE,
  GV_DUMPLABEL_VALUENOTCONVERTIBLE,
  GV_DUMPLABEL_PARAMBINDING,
  GV_DUMPLABEL_CNXPARAMETERS,
  GV_DUMPLABEL_DATASOURCE,
  GV_DUMPLABEL_PROVIDER,
  GV_DUMPLABEL_USER,
  GV_DUMPLABEL_DATABASE,
  GV_DUMPLABEL_CNXTIMEOUT,
  GV_DUMPLABEL_CMDTIMEOUT,
  GV_DUMPLABEL_LOCKTIMEOUT,
  GV_DUMPLABEL_CURSORPOSITION,
  GV_DUMPLABEL_UNICODE,
  GV_DUMPLABEL_LOCKTAG,
  GV_DUMPLABEL_LOCKMODE,
  GV_DUMPLABEL_DATEFORMAT,
  GV_DUMPLABEL_CHARSET,
  GV_DUMPLABEL_HOSTCODEPAGE,
  GV_DUMPLABEL_CNXCODEPAGE,
  GV_DUMPLABEL_NATIVELIBRARY,
  GV_DUMPLABEL_COUNT
};

class CGVDriver : public IGVDriver {
 public:
  // Labels empty, registries empty, no error object (bInitDriver gives it
  // one), no SQL-function interface, row limit -1, host count 0.
  CGVDriver();
  CGVDriver(const CGVDriver&) = delete;
  CGVDriver& operator=(const CGVDriver&) = delete;

  // ---- IGVVersion ----
  int nGetVersion() override { return 18; }
  int nGetCompatSince() override { return 17; }
  int nGetGVVersion() override { return -1; }
  int nGetGVCompatSince() override { return -1; }
  void GVVersion_EmptySlot_3() override {}

  // ---- IGVDriver, in slot order ----
  void ExternalAddRef() override { m_nExternalRefCount++; }
  int nExternalRelease() override;
  IGVVersion* piGetInterface(int number) override;
  // Registers the connection when needed and opens it. On failure the
  // connection has left the registry and the error object says why.
  int bOpenConnection(IGVConnectionDescription* connection) override;
  // Gives back the host's open; 1 also for a connection never opened.
  int bCloseConnection(IGVConnectionDescription* connection) override;
  int bCopyContext(IGVCopyCtx* copy, IGVContext* source, IGVContext* destination, unsigned int flags) override;
  IGVError* piGetLastError() override;
  // Every registered table takes the mode for the context; 1 when no
  // table is registered.
  int bZMode(IGVContext* context, _eGV_ZMODE mode) override;
  IGVTable* piGetTable(IGVConnectionDescription* connection, IGVDataSourceDescription* description) override;
  // The connection's tables through the SQL-function interface.
  int bGetTableList(CAny* list, IGVConnectionDescription* connection, unsigned int flags) override;
  // The server's description of a table with one host reference; null when
  // the connection cannot open or the table cannot be read.
  IGVDataSourceDescription* piGetTableDesc(const wchar_t* table, IGVConnectionDescription* connection) override;
  int bZExecuteRequeteSQL(IGVTable** result, IGVContext* context, const wchar_t* queryName,
                          IGVConnectionDescription* connection, ISQLParserInformation* parser,
                          unsigned int flags) override;
  // Closes and removes the context's data accesses and releases it; 0 when
  // the driver never saw the host context.
  int bCloseContext(IGVContext* context) override;
  int bTransactionBegin(IGVConnectionDescription* connection, const wchar_t* name) override;
  int bTransactionCommit(IGVConnectionDescription* connection, const wchar_t* name) override;
  int bTransactionRollBack(IGVConnectionDescription* connection, const wchar_t* name) override;
  // Locks a table, or the rows of a query, in the transaction open on the
  // registered connection: user error 14 when the connection is not
  // registered, 29 when no transaction is open. The error object is not
  // reset first.
  int bSQLBloqueTable(IGVConnectionDescription* connection, const wchar_t* table) override;
  int bSQLBloqueRequete(IGVConnectionDescription* connection, ISQLParserInformation* parser) override;
  // The SQL-function interface's column type list; an empty text without
  // one. The connection is not used.
  int bSQLFormatColonne(IGVConnectionDescription* connection, CAny* types) override;
  // The registered connection's diagnosis; the connection is not opened.
  int bZConnexionDiagnose(CAny* report, IGVConnectionDescription* connection, const wchar_t* text,
                          unsigned int flags) override;
  // Not available: user error 8; the list is left as it is.
  int bGetProviderList(CAny* list) override;
  // 1 when the question could be answered, *exists then telling whether
  // the table exists; 0 (nothing written) when the connection cannot open.
  int bTableExists(int* exists, const wchar_t* table, IGVConnectionDescription* connection) override;
  // The table's links through the SQL-function interface; the error object
  // is not reset first.
  int bGetLinkList(CAny* list, const wchar_t* table, IGVDataSourceDescription* description,
                   IGVConnectionDescription* connection, unsigned int flags) override;
  // No sources to list: an empty text; 1.
  int bGetListeSource(CAny* list, int kind) override;
  // Keeps nothing; 1.
  int bSetQueryParameters(IGVContext* context, IGVConnectionDescription* connection,
                          IGVQueryParametersValue* values) override;
  // Keeps both interfaces (never called); 1.
  int bSetVMAndRerAdav(IRerAdav* libraryShop, IVMData* vmData) override;
  // Not available: user error 8 naming `table`.
  int bFiltreAuto(IGVContext* context, IGVConnectionDescription* connection, int kind, const wchar_t* table,
                  IGVDataSourceDescription* description, const wchar_t* linkedTable,
                  IGVDataSourceDescription* linkedDescription) override;
  // The name that the next object opened in the host context takes as its
  // alias; 0 when no context could be made.
  int SetNextLogicalName(IGVContext* context, const wchar_t* name) override;
  int bZExecuteRequeteSQLEx(IGVTable** result, IGVContext* context, const wchar_t* queryName,
                            IGVConnectionDescription* connection, ISQLParserInformation* parser,
                            unsigned int flags, const IGVQueryExecution* execution) override;
  // Closes the registered query result table of the context and name for
  // that context (it stays registered); 1 when there is none.
  int bFreeDataSource(IGVContext* context, const wchar_t* queryName, IGVConnectionDescription* connection) override;
  int bValidConnection(IGVConnectionDescription* connection) override;
  // Keeps the host's database-engine interface, whose collation the Unicode
  // keys of the table cache's indexes use; 1.
  int bSetZB(IZBForGV* zb) override;
  // What bSetZB kept; null before.
  IZBForGV* piGetZB() const { return m_piZB; }
  // Drops the database table of the description after opening the
  // connection. 1 when it was dropped, or when no description was given
  // and the connection opened; else 0 with the error.
  int bSupprimeFichier(IGVContext* context, IGVConnectionDescription* connection, const wchar_t* table,
                       IGVDataSourceDescription* description) override;
  // The server's databases through the SQL-function interface.
  int bGetDatabaseList(CXYString<wchar_t>* list, IGVConnectionDescription* connection, unsigned int flags) override;

  // Releases contexts, tables, connections, the error object and the
  // SQL-function interface; forgets being the current driver. Takes no lock.
  virtual ~CGVDriver();

  // ---- The driver's own operations, in slot order ----
  virtual int bSetCharset(unsigned int charset, void* reserved);
  // The registry key of a host description (see
  // CGVConnectionDescription::g_bBuildIdentification). Always 1.
  virtual int bBuildCnxIdentification(CTString* identification, IGVConnectionDescription* connection);
  // The SQL-function interface, made on first call; borrowed.
  virtual CGVDriverSQL* pclGetDriverSQL();
  // The factories return a new object without a reference, or null.
  virtual CGVConvertVariant* pclAllocVariant(CGVError* error, CGVConnectionDescription* connection);
  virtual CGVConvertVariant* pclAllocVariantRowID(CGVError* error, CGVConnectionDescription* connection);
  virtual CGVDataSourceDescription* pclAllocDataSourceDescription(CGVConnectionDescription* connection,
                                                                  CGVError* error) const;
  virtual CGVContext* pclAllocContext();
  virtual CGVDataAccess* pclAllocDataAccess(IGVDataSourceDescription* description,
                                            CGVConnectionDescription* connection, CGVError* error) const;
  virtual CGVStatement* pclAllocStatement(CGVDataAccess* dataAccess, CGVConnectionDescription* connection,
                                          CGVError* error) const;
  virtual CGVColumn* pclAllocColumn(CGVError* error, IGVItemDescription* item);
  virtual CGVCommand* pclAllocCommand(CGVError* error, CGVConnectionDescription* connection);
  virtual CGVError* pclAllocError();
  virtual CGVIDAuto* pclAllocIDAuto();
  // The server's description of a table, with one internal reference; null
  // when it cannot be read.
  virtual CGVDataSourceDescription* _pclGetTableDesc(const wchar_t* table, CGVConnectionDescription* connection);
  virtual CGVParameter* pclAllocParameter(CGVConvertVariant* value, unsigned long offset, unsigned int kind,
                                          const wchar_t* name);
  // Every registered table forgets the record locks of the transaction.
  virtual void CancelRecordLock(IGVConnectionDescription* connection, CGVTransaction* transaction);
  virtual CGVItemDescription* pclAllocItemDescription();
  virtual void OnFatalErrorAddDebugMessage(CGVError* error, CGVConnectionDescription* connection);
  virtual CGVConnectionDescription* _pclAllocConnectionDescription(const wchar_t* identification,
                                                                   IGVConnectionDescription* connection);
  virtual CGVTable* _pclAllocTable(const wchar_t* key, IGVDataSourceDescription* description,
                                   CGVConnectionDescription* connection, CGVError* error);
  virtual CGVDriverSQL* _pclAllocDriverSQL(CGVError* error);
  virtual int _bGetDatabaseList(CXYString<wchar_t>* list, CGVConnectionDescription* connection, unsigned int flags);
  virtual int _bGetTableList(CAny* list, CGVConnectionDescription* connection, unsigned int flags);
  virtual int _bTableExists(int* exists, const wchar_t* table, CGVConnectionDescription* connection);
  virtual int _bGetLinkList(CGVConnectionDescription* connection, const wchar_t* table,
                            IGVDataSourceDescription* description, CAny* list, unsigned int flags);
  // Called last by the teardown.
  virtual void _BeforeDeath() {}

  // ---- Life ----
  // Gives the driver its error objects (AllocError). Returns 1.
  int bInitDriver();
  // From now on each thread gets its own error object (pclAllocError) at
  // its first use; the earlier objects are given back.
  void AllocError();
  // The module's start and end (the module's exports call them).
  static int g_GVInitModule(HINSTANCE module);
  static int g_GVTermModule();

  // ---- Values, parameters and names ----
  CGVConvertVariant* pclGetNewVariant_NV_Any(CGVError* error, CGVConnectionDescription* connection,
                                             CGVColumn* column, unsigned short hostType);
  CGVConvertVariant* pclGetNewVariant_NV_Any(CGVError* error, CGVConnectionDescription* connection,
                                             CGVColumn* column, const CAny* value);
  CGVParameter* pclAllocParameter_col(CGVColumn* column, CGVConvertVariant* value, unsigned long offset,
                                      unsigned int kind, const wchar_t* name);
  // "Expr" followed by index + 1000.
  static void g_GenerateItemName(CTString* name, int index);
  // "Table=<table>;<connection identification>". Always 1.
  int bBuildTableIdentification(CTString* key, const wchar_t* table, const wchar_t* connectionIdentification);
  // "CTX=<context number>;Table=<query>;<connection identification>".
  // Always 1.
  int bBuildQueryIdentification(CTString* key, const wchar_t* query, const wchar_t* connectionIdentification,
                                IGVContext* context);
  static CGVDriverSQL* s_pclGetDriverSQL();

  // ---- Query dump ----
  // Loads the labels once: the module's message, else the built-in text,
  // then a space.
  void InitQueryDumpRessources();
  // The label; empty until InitQueryDumpRessources.
  const wchar_t* pszGetDumpLabel(eGVDUMPLABEL label) const { return m_tcsDumpLabels[label].pszGet(); }
  // The query-text label, the text and CR LF; with a parameter table, the
  // count and one line per value (index, host type, value as text) while
  // the text is shorter than `maximum`; then cut to `maximum` characters
  // (-1: no limit; 0 or less: empty). The host's values are not changed.
  // Always 1.
  int bGetQueryDump(CTString* dump, const wchar_t* query, CTabValParser* parameters, unsigned long maximum);

  // ---- Connections, under the lock ----
  CGVConnectionDescription* _pclFindConnection(const wchar_t* identification);
  CGVConnectionDescription* _pclFindConnection(IGVConnectionDescription* connection);
  // Made through the factory and registered under the identification it
  // reports; the registry's is its only reference. Null when it cannot be
  // made.
  CGVConnectionDescription* _pclAddConnection(const wchar_t* identification, IGVConnectionDescription* connection);
  // Found, else added; with a caller reference. Never opens it.
  CGVConnectionDescription* _pclGetConnection(IGVConnectionDescription* connection);
  CGVConnectionDescription* pclGetConnectionByID(int number);
  CGVConnectionDescription* pclGetConnectionByName(const wchar_t* name);
  // Drops one reference and applies the automatic close: when only the
  // registry's reference is left, automatic close is on and no transaction
  // is open, the connection is closed on the server and leaves the
  // registry. Returns the count left, 0 when it was closed or deleted.
  int nReleaseConnection(CGVConnectionDescription* connection);
  // Opens with the driver's error object. Success: the host's open
  // reference is held (once) and automatic close is off. Failure: the
  // connection leaves the registry and the error is at level 2.
  int _bOpenConnection(CGVConnectionDescription* connection);
  // Automatic close on, and the host's open reference given back. Always 1.
  int _bCloseConnection(CGVConnectionDescription* connection);
  int _bCloseConnectionById(int number);

  // ---- Tables, under the lock ----
  CGVTable* _pclFindTable(const wchar_t* key);
  CGVTable* _pclFindTable(IGVDataSourceDescription* description, CGVConnectionDescription* connection,
                          CTString* key);
  void _AddTable(CGVTable* table);
  CGVTable* _pclAddTable(const wchar_t* key, IGVDataSourceDescription* description,
                         CGVConnectionDescription* connection);
  CGVTable* _pclGetTable(IGVDataSourceDescription* description, CGVConnectionDescription* connection);
  CGVTable* _pclGetQuery(IGVContext* context, const wchar_t* query, CGVConnectionDescription* connection,
                         int closeFirst, int create);
  int _bReleaseTable(CGVTable* table);
  int _bReleaseTable(IGVContext* context, CGVTable* table);
  int nReleaseTable(CGVTable* table);
  // The registered or new table of the description as the host receives
  // it: one host reference, none of the driver's. Null with the error when
  // none can be made.
  IGVTable* _piGetTable(IGVDataSourceDescription* description, CGVConnectionDescription* connection);
  // Every registered table's bZMode for the host context; the AND, 1 when
  // none is registered.
  int _bZModeTables(IGVContext* context, _eGV_ZMODE mode);
  // The registered query result table of the host context and name is
  // closed for that context and stays registered; the close's result, 1
  // when there is none.
  int _bCloseQueryTable(IGVContext* context, const wchar_t* query, CGVConnectionDescription* connection);
  // The registered or new table of the description drops its database
  // table for the host context; its result.
  int _bDropTable(IGVContext* context, IGVDataSourceDescription* description, CGVConnectionDescription* connection);
  void _SetTransactionTermined(CGVConnectionDescription* connection);
  // The commit or roll back of the host's connection, found in the
  // registry (user error 14 when it is not).
  int _nEndTransaction(IGVConnectionDescription* host, const wchar_t* name, bool commit);
  CGVTable* pclEnumTableByConnection(unsigned int* position, CGVConnectionDescription* connection);
  IGVDataSourceDescription* _piGetTableDesc(const wchar_t* table, CGVConnectionDescription* connection);

  // ---- Contexts, under the lock ----
  CGVContext* pclFindContext(IGVContext* context);
  // Found, else made, numbered and registered (*created 1). Null, with the
  // out-of-memory error, when none can be made.
  CGVContext* pclGetContext(IGVContext* context, int* created);
  // Drops one reference; a context that then holds no data access leaves
  // the registry. Returns the count left, 0 when it left the registry.
  int nReleaseContext(IGVContext* context, CGVContext* driverContext);

  // ---- State ----
  int64_t llGetRowLimit() const { return m_llRowLimit; }
  // Whether a table of this driver found the host's SQL engine recent
  // enough; set once, never cleared.
  int bSQLEngineChecked() const { return m_bSQLEngineChecked; }
  void SetSQLEngineChecked() { m_bSQLEngineChecked = 1; }
  // The calling thread's error object.
  CGVError* pclGetError() const { return m_pclError; }
  int nGetExternalRefCount() const { return m_nExternalRefCount; }
  DWORD dwGetNumConnection() const { return m_clConnections.dwGetNumElement(); }
  DWORD dwGetNumTable() const { return m_clTables.dwGetNumElement(); }
  DWORD dwGetNumContext() const { return m_clContexts.dwGetNumElement(); }

  // Puts the out-of-memory error on `error`.
  static void g_SetErrorNoMemory(CGVError* error);

 protected:
  // Error report of an operation of the driver: user error `userError` with
  // its wide-text arguments raised at classNumber.site (class 5: the driver
  // core), the table name (when given) as its information, added to the
  // driver's error object with `type`.
  void _AddReport(eGV_ERRORTYPE type, int classNumber, int site, const wchar_t* table, unsigned userError, ...);
  // User error 29: an SQL lock asked for outside a transaction, with the
  // connection's native details.
  void _AddLockOutsideTransaction(int classNumber, int site, CGVConnectionDescription* connection);
  // Runs `work` under the lock on the host description's connection, found
  // or made but not opened, after resetting the error object when `reset`;
  // the connection is then given back with the automatic close. 0 with user
  // error 44 without a host description, with the out-of-memory error when
  // no connection can be made; else the result of `work`.
  int _nOnConnection(IGVConnectionDescription* host, bool reset,
                     const std::function<int(CGVConnectionDescription*)>& work);
  // An SQL lock of the host on its registered connection: user error 14,
  // raised at classNumber.site, when none is registered; else the result
  // of `lockIt` on it. The connection is given back with the automatic
  // close.
  int _bLockOnConnection(IGVConnectionDescription* host, int classNumber, int site,
                         const std::function<int(CGVConnectionDescription*)>& lockIt);
  // Whether a lock may be taken on the connection: a transaction is open on
  // it (else user error 29 at classNumber.site, and nothing is sent) and it
  // opens.
  bool _bOpenInTransaction(CGVConnectionDescription* connection, int classNumber, int site);
  // The SQL-function interface for a list, once the connection is open;
  // null when the connection cannot open, or (user error 8) when the driver
  // has no such interface.
  CGVDriverSQL* _pclDriverSQLForList(CGVConnectionDescription* connection);
  // Whether the host gave the argument (its connection description, by
  // which a connection is found and named, or an in or out value). When
  // not, user error 44 and false.
  bool _bGiven(const void* argument);
  // User error 14 naming the host description's connection.
  void _AddUnknownConnection(int classNumber, int site, IGVConnectionDescription* connection);
  // User error 8 (not available), error type 7.
  void _AddNotAvailable(int site, const wchar_t* table = nullptr);
  // Takes the connection's entry out of the registry when the registry
  // lists this very object: the shortcut is cleared, the registry's
  // reference released and the key freed.
  void _RemoveConnection(CGVConnectionDescription* connection);
  // Empties the registries and gives back the error object and the
  // SQL-function interface, then _BeforeDeath.
  void _Term();
  void _TermTables();

  CTString m_tcsDumpLabels[GV_DUMPLABEL_COUNT];
  int32_t m_nExternalRefCount = 0;
  CRefStringHashTable<CGVConnectionDescription*> m_clConnections;
  CRefStringHashTable<CGVTable*> m_clTables;
  CGVRefHashTable<uint64_t, CGVContext*> m_clContexts;
  // One error object per calling thread (see GVThreadError.h).
  CGVThreadError m_pclError;
  CGVDriverSQL* m_pclDriverSQL = nullptr;
  int64_t m_llRowLimit = -1;
  int m_bSQLEngineChecked = 0;
  IRerAdav* m_piRerAdav = nullptr;
  IVMData* m_piVMData = nullptr;
  IZBForGV* m_piZB = nullptr;
};

// What the factory operation pclAllocCommand does, through the current
// driver.
CGVCommand* pclAllocCommand(CGVError* error, CGVConnectionDescription* connection);
