// The SQL-function interface: the host's SQL function family on integer
// connection and statement handles (IGVDriverSQL).
//
// The driver makes one on first need (pclGetDriverSQL) and keeps one
// internal reference; the host obtains it with piGetInterface(1) and holds
// it through its host count. A connection handle is the number of a
// connection that bOpenConnection registered in the driver's connection
// registry under the host description's identification followed by
// ";SQLConnecte<n>", so that every open makes a connection of its own. A
// statement handle is the number of an SQL statement kept in this object's
// statement table. The lists and links of the host (tables, columns,
// databases, foreign keys) are built here too (GVDriverSQLLists.cpp,
// GVDriverSQLLinks.cpp) for both this interface and the driver.
//
// Errors: connections, lists and executions report into the driver's error
// object of the calling thread, which piGetLastError of this interface and
// of the driver both hand out. A statement reports into the error object it
// was made with (the executing thread's), which it keeps while it lives and
// which the driver keeps until it ends, so the pointer that
// bGetStmtLastError hands out never dangles.
//
// Handles that name nothing (never issued, freed, closed) answer 0 (null for
// descriptions), write no out argument and leave a user error on the shared
// error object; freeing or closing them answers 1.
//
// Ownership: the statement table holds one internal reference on each
// statement. A statement that leaves the table gives its connection back
// through the driver's nReleaseConnection, so that a connection the host
// closed while statements were open is closed with the last of them.
//
// Concurrency: every operation on a connection handle holds the
// process-wide lock (CGVHostCall), except while it waits on the server: then
// it holds its connection's own lock instead (CGVConnectionWait), so other
// threads go on with their own connections meanwhile and a thread on the same
// connection waits its turn. A transaction step and an SQL lock hold the
// connection's lock from their check of the transaction chain to their last
// statement.
//
// The calls on a statement handle find it in the handle table
// (CGVStatementHandles) and run under the handle's own call lock, one at a
// time per statement. The reads of a result (fetch, values, row, names,
// column count) made by the thread whose error object the statement reports
// into, the common case, take no process-wide lock at all: they touch only
// the statement, its result, the caller's value and that error object, whose
// write lock they hold (CGVError::rclGetWriteLock). Another thread's call on
// the statement takes the statement's error write lock and then the
// process-wide lock; so do the calls that reach shared state (the statement's
// table description and column list, its error, its free). Lock order:
// a handle's call lock, then an error object's write lock, then the
// process-wide lock; a connection's lock only without the process-wide one.
//
// The counts, the constant answers and piGetLastError take no lock. The
// interface holds no reference on its driver: it lives no longer than the
// driver that made it, whose end waits for the calls still running.
#pragma once

#include <ov/GVItemType.h>
#include <ov/IGVDriverSQL.h>

#include "driver/GVStatementHandles.h"
#include "runtime/HashTableBounce.h"
#include "runtime/TStringConcat.h"
#include "runtime/Tstring.h"

class CAny;
class CGVConnectionDescription;
class CGVDriver;
class CGVError;
class CGVStatementSQL;
class CTStringConcatAW;
template <class T>
class CXYString;

// Bits of the list flags that the host passes.
enum : unsigned int {
  GV_LIST_BASETABLE = 0x1,
  GV_LIST_VIEW = 0x2,
  GV_LIST_SYSTEMTABLE = 0x4,
  GV_LIST_KINDS = GV_LIST_BASETABLE | GV_LIST_VIEW | GV_LIST_SYSTEMTABLE,
  GV_LIST_SORT = 0x10,
  GV_LIST_DETAILS = 0x20,
};

// The foreign-key rules as the link parser reads them.
enum eSQLForeignKeysRules : int {
  GV_FK_OTHER = -1,
  GV_FK_CASCADE = 0,
  GV_FK_RESTRICT = 1,
  GV_FK_SET_NULL = 2,
  GV_FK_NO_ACTION = 3,
  GV_FK_SET_DEFAULT = 4,
};

class CGVDriverSQL : public IGVDriverSQL {
 public:
  // REQUIRES: driver and error are not null.
  // Takes one holder reference on `error`, which stands for the driver's
  // error object where no driver thread error can be had.
  CGVDriverSQL(CGVDriver* driver, CGVError* error);
  CGVDriverSQL(const CGVDriverSQL&) = delete;
  CGVDriverSQL& operator=(const CGVDriverSQL&) = delete;

  // ---- IGVVersion ----
  int nGetVersion() override { return 4; }
  int nGetCompatSince() override { return 2; }
  int nGetGVVersion() override { return -1; }
  int nGetGVCompatSince() override { return -1; }
  void GVVersion_EmptySlot_3() override {}

  // ---- IGVDriverSQL, in slot order ----
  void ExternalAddRef() override { m_nExternalRefCount++; }
  int nExternalRelease() override;
  IGVError* piGetLastError() override;
  IGVVersion* piGetInterface(int) override { return nullptr; }
  void* pReservedFct1(unsigned char*) override { return nullptr; }
  void* pReservedFct2(unsigned char*) override { return nullptr; }
  void* pReservedFct3(unsigned char*) override { return nullptr; }
  void* pReservedFct4(unsigned char*) override { return nullptr; }
  void* pReservedFct5(unsigned char*) override { return nullptr; }
  int bLoadNativeDll(unsigned char*, unsigned int) override { return 1; }
  int bFreeNativeDll(unsigned char*, unsigned int) override { return 1; }
  int bOpenConnection(int* connection, IGVConnectionDescription* description) override;
  int bCloseConnection(int connection) override;
  void EmptySlot88() override {}
  int bGetTableList(CAny* list, int connection, const wchar_t* filter, unsigned int flags) override;
  int bGetColumnList(CAny* list, int connection, const wchar_t* table, unsigned int flags) override;
  int bGetColumnList(CAny* list, int connection, int statement, unsigned int flags) override;
  IGVDataSourceDescription* piGetTableDesc(int connection, const wchar_t* table, unsigned int flags) override;
  IGVDataSourceDescription* piGetTableDesc(int connection, int statement, unsigned int flags) override;
  // An empty text; 1.
  int bGetColumnTypeList(CAny* list, int connection, unsigned int flags) override;
  int bExecute(int* statement, int connection, const wchar_t* text, CTabValParser* parameters,
               unsigned int flags) override;
  int bFreeStmt(int connection, int statement, unsigned int flags) override;
  int bGetStmtLastError(IGVError** error, int connection, int statement) override;
  int bGetColumnNbr(int* count, int connection, int statement, unsigned int flags) override;
  int bGetColumnName(CAny* name, int connection, int statement, unsigned int column, unsigned int flags) override;
  int bFetch(int connection, int statement, unsigned int flags) override;
  int bGetRow(CAny* row, int connection, int statement, const wchar_t* separator, int columns,
              unsigned int flags) override;
  int bGetValue(CAny* value, int connection, int statement, unsigned int column, unsigned int flags) override;
  int bGetBLOBValue(CAny* value, int connection, int statement, unsigned int column, unsigned int flags) override;
  int bTrsBegin(int* reserved, int connection, unsigned int flags) override;
  int bTrsCommit(int connection, int reserved, unsigned int flags) override;
  int bTrsRollBack(int connection, int reserved, unsigned int flags) override;
  int bSQLBloqueTable(int connection, const wchar_t* table, unsigned int flags) override;
  int bSQLBloqueRequete(int connection, const wchar_t* query, unsigned int flags) override;
  int bSetVMAndRerAdav(IRerAdav* libraryShop, IVMData* vmData) override;
  void EmptySlot259() override {}
  void EmptySlot260() override {}
  void EmptySlot262() override {}
  void EmptySlot263() override {}
  void EmptySlot264() override {}
  void EmptySlot265() override {}
  void EmptySlot266() override {}
  void EmptySlot268() override {}
  void EmptySlot269() override {}
  void EmptySlot270() override {}
  void EmptySlot271() override {}
  void EmptySlot272() override {}
  void EmptySlot274() override {}
  void EmptySlot275() override {}
  void EmptySlot276() override {}
  void EmptySlot277() override {}
  void EmptySlot278() override {}
  void EmptySlot280() override {}
  void EmptySlot281() override {}
  void EmptySlot282() override {}
  void EmptySlot283() override {}
  void EmptySlot284() override {}
  void EmptySlot286() override {}
  void EmptySlot287() override {}
  void EmptySlot288() override {}
  void EmptySlot289() override {}
  void EmptySlot290() override {}
  void EmptySlot292() override {}
  void EmptySlot293() override {}
  void EmptySlot294() override {}
  void EmptySlot295() override {}
  void EmptySlot296() override {}
  void EmptySlot298() override {}
  void EmptySlot299() override {}
  void EmptySlot300() override {}
  void EmptySlot301() override {}
  void EmptySlot302() override {}

  // Releases every statement left in the table and the error reference.
  virtual ~CGVDriverSQL();

  // ---- The class's own operations, in slot order ----
  // The tables of the connection: a line per table, its name, and with
  // GV_LIST_DETAILS its schema, an empty field and its kind. Flags without a
  // kind give an empty text and 1. `filter` is a further condition that
  // follows the kind condition (see _GetTableList_GetFilter).
  virtual int bGetTableList(CAny* list, CGVConnectionDescription* connection, const wchar_t* filter,
                            unsigned int flags);
  // The column names of a table, one per CR LF line; the base asks the
  // driver for the table's description (the value NULL and 0 without one).
  virtual int bGetColumnList(CAny* list, CGVConnectionDescription* connection, const wchar_t* table,
                             unsigned int flags);
  // The foreign keys of a table (GVDriverSQLLinks.cpp); `description` may be
  // null. Only with GV_LIST_DETAILS does a line come out. `list` is written
  // only when the server gave the table's text (1 and untouched otherwise);
  // null, it is refused there with user error 44.
  virtual int bGetLinkList(CAny* list, CGVConnectionDescription* connection, const wchar_t* table,
                           IGVDataSourceDescription* description, unsigned int flags);
  // Appends one link line made of its parts, in the layout of the link
  // list (the first table in the place of the referenced one), CR LF first
  // when `out` is not empty: the link name [schema1.]table1_[schema2.]table2,
  // [schema1.]table1, columns1, "0,N", [schema2.]table2, columns2, "0,1",
  // and with GV_LIST_DETAILS the codes of rule1 and rule2 (GV_FK_OTHER
  // leaves its field empty). A schema and its dot are written only when
  // the schema is not empty; a null text reads as empty. Always 1.
  static int s_bConcatConstraint(CXYStringConcat<wchar_t>* out, unsigned int flags, const wchar_t* schema1,
                                 const wchar_t* table1, const wchar_t* columns1, const wchar_t* schema2,
                                 const wchar_t* table2, const wchar_t* columns2, eSQLForeignKeysRules rule1,
                                 eSQLForeignKeysRules rule2);
  // Opens the connection when needed, then locks the query's rows (its
  // text followed by " FOR UPDATE") on the shared error object.
  virtual int bSQLBloqueRequete(CGVConnectionDescription* connection, const wchar_t* query, unsigned int flags);
  // Opens the connection when needed, then locks the table's rows. Both
  // locks are refused with user error 29 when no transaction is open on the
  // connection (the lock would end with its own statement), then with the
  // open's error, and only then a null name or text with user error 44.
  virtual int bSQLBloqueTable(CGVError* error, CGVConnectionDescription* connection, const wchar_t* table,
                              unsigned int flags);
  // A new SQL statement on the connection, without a reference; null when
  // none can be made.
  virtual CGVStatementSQL* pclAllocStatementSQL(CGVConnectionDescription* connection, CGVError* error) = 0;
  // The condition on the kind of table that the flags ask for, the
  // TABLE_TYPE terms between parentheses, then a space and `extra` when
  // that is not empty.
  virtual void _GetTableList_GetFilter(CXYStringConcat<wchar_t>* filter, const wchar_t* extra, unsigned int flags);
  // The databases, TAB between them; with a kind flag each on its own line
  // followed by its tables.
  virtual int _bGetDatabaseList(CXYStringConcat<wchar_t>* list, CGVConnectionDescription* connection,
                                unsigned int flags);
  virtual int _bGetDatabaseListQuery(CTStringConcatAW* text, CGVConnectionDescription* connection,
                                     unsigned int flags);
  // 0 when the database name cannot be written as a literal.
  virtual int _bGetDatabaseTableListQuery(CTStringConcatAW* text, const wchar_t* database,
                                          CGVConnectionDescription* connection, unsigned int flags);
  // The list of bGetTableList for a ready filter.
  virtual int _bGetTableList(CAny* list, CGVConnectionDescription* connection, const wchar_t* filter,
                             unsigned int flags);

  // ---- Counts ----
  void AddRef() { m_nRefCount++; }
  // Drops one internal reference; the release that leaves both counts at 0
  // deletes the interface. Returns the count left.
  int nRelease();
  int nGetRef() const { return m_nRefCount; }

  // ---- Shared services, under the lock ----
  // Runs `text` on a new statement of the connection made with `error`.
  // When it gives result columns, *statement is that statement with one
  // reference for the caller (who gives it back with ReleaseStatement);
  // otherwise *statement is null. Returns the run's result.
  int bExecute(CGVError* error, CGVStatementSQL** statement, CGVConnectionDescription* connection,
               const wchar_t* text, CTabValParser* parameters, unsigned int flags);
  // Gives back a reference on a statement, and with the statement's last
  // one its reference on its connection through the driver, so that the
  // connection's automatic close applies.
  void ReleaseStatement(CGVStatementSQL* statement);
  // The registered connection of a handle with one reference, or null.
  CGVConnectionDescription* _pclGetConnection(int connection);
  // A new SQL-function connection for the host description, registered with
  // one reference for the caller; null when it cannot be made.
  CGVConnectionDescription* _pclGetNewConnection(IGVConnectionDescription* description);
  // The databases into the host's dynamic string.
  int bGetDatabaseList(CXYString<wchar_t>* list, CGVConnectionDescription* connection, unsigned int flags);
  // Runs `text` and joins the rows: at most `columns` fields of each, TAB
  // between fields and `separator` between rows. 0 when the query fails;
  // else the result of the last fetch or row step (1 after the last row).
  int _bGetList(CXYStringConcat<wchar_t>* list, CGVConnectionDescription* connection, const wchar_t* text,
                unsigned int columns, unsigned int flags, const wchar_t* separator);
  // The same with CR LF between rows, into the value as host type 16.
  int _bGetList(CAny* list, CGVConnectionDescription* connection, const wchar_t* text, unsigned int columns,
                unsigned int flags);

  // The calling thread's error object of the driver (the constructor's one
  // when the driver gives none).
  CGVError* pclGetError() const;
  CGVDriver* pclGetDriver() const { return m_pclDriver; }
  // Statements in the table.
  unsigned dwGetNumStatement() const { return m_clStatements.dwGetCount(); }

  // Process-wide counter of the SQL-function connection names; the last
  // number handed out.
  static int m_gnCnxNameGenerator;

 protected:
  // User error 14 naming the handle.
  void _AddUnknownConnection(int site, int connection);
  // Whether the host gave the argument: when not, user error 44 on `error`
  // (the shared error object when none is named), and false.
  bool _bGiven(const void* argument, CGVError* error = nullptr);
  // The frame of an operation on a connection handle: under the lock, the
  // shared error reset, the connection found (else user error 14 and
  // `failed`), `work(connection, error)` run, the connection given back.
  template <class R, class Work>
  R _WithConnection(int handle, R failed, Work work);
  // The same on a statement handle (else `failed`, with user error 57 when
  // the handle is not 0); `work(statement)` under the handle's call lock and
  // the statement's error write lock, and under the process-wide lock unless
  // the statement reports into the calling thread's error object and
  // `shared` is false (see Concurrency above).
  template <class R, class Work>
  R _WithStatement(int handle, R failed, Work work, bool shared = false);
  // No statement for the handle: the calling thread's error reset, and user
  // error 57 when the handle is not 0.
  void _NoStatement(int handle);
  // User error 29, the SQL lock outside a transaction.
  void _AddLockOutsideTransaction(CGVError* error, int site, CGVConnectionDescription* connection);
  // `text` as a string literal of the connection, which no value can end
  // (a LIKE pattern keeps its wildcards); 0 when it cannot be written.
  int _bFormatLiteral(CGVConnectionDescription* connection, const wchar_t* text, CTString* literal);
  // The text as a host value of `type` (16 or 110).
  static void g_SetText(CAny* value, unsigned short type, const wchar_t* text, size_t length);

  int m_nRefCount = 0;
  int m_nExternalRefCount = 0;
  CGVDriver* m_pclDriver;
  CGVError* m_pclError;
  CGVStatementHandles m_clStatements;
};
