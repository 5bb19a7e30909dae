// The SQL-function interface as the host holds it: what piGetInterface(1)
// of the driver hands out, with one host reference.
//
// The host's SQL function family works on integer handles: a connection
// handle comes from bOpenConnection, a statement handle from bExecute when
// the text gives result columns (0 stands for no statement). Column numbers
// start at 1. Results are 1 for success and 0 for failure unless a comment
// says otherwise; after a 0 the host reads piGetLastError (connections and
// lists: the same object as the driver's) or, for a statement,
// bGetStmtLastError.
//
// The host calls these operations by slot; the order below is final: 77
// slots, the last 37 reserved. A handle that names nothing, a freed
// statement or a closed connection answers 0 (null for the descriptions)
// and writes nothing.
#pragma once

#include <ov/IGVError.h>
#include <ov/IGVVersion.h>

class CAny;
class CTabValParser;
class IGVConnectionDescription;
class IGVDataSourceDescription;
class IRerAdav;
class IVMData;

class IGVDriverSQL : public IGVVersion {
 public:
  // The host's count of its references.
  virtual void ExternalAddRef() = 0;
  virtual int nExternalRelease() = 0;
  // The shared error object, borrowed.
  virtual IGVError* piGetLastError() = 0;
  // Null for every number.
  virtual IGVVersion* piGetInterface(int number) = 0;
  // Reserved; null.
  virtual void* pReservedFct1(unsigned char* reserved) = 0;
  virtual void* pReservedFct2(unsigned char* reserved) = 0;
  virtual void* pReservedFct3(unsigned char* reserved) = 0;
  virtual void* pReservedFct4(unsigned char* reserved) = 0;
  virtual void* pReservedFct5(unsigned char* reserved) = 0;
  // Nothing to load or free; 1.
  virtual int bLoadNativeDll(unsigned char* name, unsigned int flags) = 0;
  virtual int bFreeNativeDll(unsigned char* name, unsigned int flags) = 0;
  // A new connection for every call, *connection its handle (0 on failure).
  virtual int bOpenConnection(int* connection, IGVConnectionDescription* description) = 0;
  // 1, also for a handle that names nothing.
  virtual int bCloseConnection(int connection) = 0;
  virtual void EmptySlot88() = 0;
  // Tables of the connection (CR LF between lines, TAB between fields).
  virtual int bGetTableList(CAny* list, int connection, const wchar_t* filter, unsigned int flags) = 0;
  // Column names of a table, one per CR LF line.
  virtual int bGetColumnList(CAny* list, int connection, const wchar_t* table, unsigned int flags) = 0;
  // Result column names of a statement, one per CR LF line.
  virtual int bGetColumnList(CAny* list, int connection, int statement, unsigned int flags) = 0;
  // The server's description of a table, or of a statement's result, with
  // one host reference; null when there is none.
  virtual IGVDataSourceDescription* piGetTableDesc(int connection, const wchar_t* table, unsigned int flags) = 0;
  virtual IGVDataSourceDescription* piGetTableDesc(int connection, int statement, unsigned int flags) = 0;
  // The server's column types: a name, TAB and the type code per line.
  virtual int bGetColumnTypeList(CAny* list, int connection, unsigned int flags) = 0;
  // Runs the text; *statement is the handle of the result (0 without result
  // columns). Not written when the connection handle names nothing.
  virtual int bExecute(int* statement, int connection, const wchar_t* text, CTabValParser* parameters,
                       unsigned int flags) = 0;
  // 1, also for a handle that names nothing.
  virtual int bFreeStmt(int connection, int statement, unsigned int flags) = 0;
  // The statement's own error object, borrowed; valid until the statement
  // is freed.
  virtual int bGetStmtLastError(IGVError** error, int connection, int statement) = 0;
  virtual int bGetColumnNbr(int* count, int connection, int statement, unsigned int flags) = 0;
  virtual int bGetColumnName(CAny* name, int connection, int statement, unsigned int column, unsigned int flags) = 0;
  // 1 when a row is current afterwards; 0 at the end of the rows or on error.
  virtual int bFetch(int connection, int statement, unsigned int flags) = 0;
  // The current row's first `columns` values (all for 0 or less) as one
  // text, `separator` between them.
  virtual int bGetRow(CAny* row, int connection, int statement, const wchar_t* separator, int columns,
                      unsigned int flags) = 0;
  virtual int bGetValue(CAny* value, int connection, int statement, unsigned int column, unsigned int flags) = 0;
  virtual int bGetBLOBValue(CAny* value, int connection, int statement, unsigned int column,
                            unsigned int flags) = 0;
  // One transaction per connection; the out argument and the second integer
  // of commit and roll back are not used.
  virtual int bTrsBegin(int* reserved, int connection, unsigned int flags) = 0;
  virtual int bTrsCommit(int connection, int reserved, unsigned int flags) = 0;
  virtual int bTrsRollBack(int connection, int reserved, unsigned int flags) = 0;
  // Locks inside the connection's open transaction, held until it ends.
  virtual int bSQLBloqueTable(int connection, const wchar_t* table, unsigned int flags) = 0;
  virtual int bSQLBloqueRequete(int connection, const wchar_t* query, unsigned int flags) = 0;
  virtual int bSetVMAndRerAdav(IRerAdav* libraryShop, IVMData* vmData) = 0;
  // Reserved; do nothing.
  virtual void EmptySlot259() = 0;
  virtual void EmptySlot260() = 0;
  virtual void EmptySlot262() = 0;
  virtual void EmptySlot263() = 0;
  virtual void EmptySlot264() = 0;
  virtual void EmptySlot265() = 0;
  virtual void EmptySlot266() = 0;
  virtual void EmptySlot268() = 0;
  virtual void EmptySlot269() = 0;
  virtual void EmptySlot270() = 0;
  virtual void EmptySlot271() = 0;
  virtual void EmptySlot272() = 0;
  virtual void EmptySlot274() = 0;
  virtual void EmptySlot275() = 0;
  virtual void EmptySlot276() = 0;
  virtual void EmptySlot277() = 0;
  virtual void EmptySlot278() = 0;
  virtual void EmptySlot280() = 0;
  virtual void EmptySlot281() = 0;
  virtual void EmptySlot282() = 0;
  virtual void EmptySlot283() = 0;
  virtual void EmptySlot284() = 0;
  virtual void EmptySlot286() = 0;
  virtual void EmptySlot287() = 0;
  virtual void EmptySlot288() = 0;
  virtual void EmptySlot289() = 0;
  virtual void EmptySlot290() = 0;
  virtual void EmptySlot292() = 0;
  virtual void EmptySlot293() = 0;
  virtual void EmptySlot294() = 0;
  virtual void EmptySlot295() = 0;
  virtual void EmptySlot296() = 0;
  virtual void EmptySlot298() = 0;
  virtual void EmptySlot299() = 0;
  virtual void EmptySlot300() = 0;
  virtual void EmptySlot301() = 0;
  virtual void EmptySlot302() = 0;

 protected:
  ~IGVDriverSQL() = default;
};
