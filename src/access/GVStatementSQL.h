// One SQL statement on one connection: the common layer under the back end's
// statement.
//
// It runs SQL text, with the host's query parameters put into the text as
// literals (a file parameter as the file's content), and exposes the result:
// the column count and descriptions, the current row's values (through the
// statement's conversion variant, as a host value, as binary), the current
// row as one text, the column names as one text, and the last error. It
// holds no server-side state: the back end (for MariaDB, CMySQLStatementSQL)
// runs the text, keeps the client library's result and fetches rows.
//
// Statements are made by the SQL driver's factory; their users are the
// cursors of the data access, the SQL-function interface (which hands the
// statement number to the host as its handle), the connection's own queries
// and the data source description built from a result.
//
// Every operation answers 1 for success and 0 for failure unless it says
// otherwise; failures are recorded on the statement's error object.
//
// Ownership: counted by CInterf. One holder count on the error object and
// one internal reference on the connection from construction to
// destruction; one internal reference on the conversion variant once made.
//
// Concurrency: none of its own. Statements are used under the process-wide
// lock, except that the back end runs each wait on the server (the
// execution, a streamed fetch, the close of a streamed result) under the
// connection's own lock instead (CGVConnectionWait): while one thread waits
// on a statement, other threads touch neither that statement nor its
// connection's handle.
#pragma once

#include <ov/GVWriteParseFlags.h>

#include <atomic>
#include <cstdint>

#include "driver/Interf.h"
#include "runtime/WinTypes.h"

class CAny;
class CGVColumnSQL;
class CGVConnectionDescription;
class CGVConvertVariant;
class CGVError;
class CTabValParser;
class CTStringConcatAW;
class IGVError;
template <typename T>
class CXYStringConcat;

class CGVStatementSQL : public CInterf {
 public:
  // The row count of a streamed result, whose number of rows is not known.
  static constexpr int64_t kUnknownRowCount = 4294967295LL;

  // REQUIRES: connection and error are not null.
  // Takes one reference on each and the next statement number; no result,
  // row count 0, no current row, no column descriptions, no variant yet.
  CGVStatementSQL(CGVConnectionDescription* connection, CGVError* error);
  // Releases the variant, the column descriptions, the connection and the
  // error object.
  ~CGVStatementSQL() override;

  // ---- Virtual operations, in slot order (3 to 20) ----
  // No server-side prepare in this layer: 0.
  virtual BOOL bPrepareSQL(CTStringConcatAW* text);                                          // 3
  virtual BOOL bExecutePreparedQuery(GV_WRITEPARSEFLAGS flags);                             // 4
  // Resets, then runs `text` with the parameters of `parameters` (may be
  // null) spliced in as literals in place of their markers. A text holding a
  // character that the connection's single-byte code page cannot carry is
  // refused (user error 77; the character and its position in a debug
  // line), never sent changed.
  virtual BOOL bExecuteDirect(const wchar_t* text, CTabValParser* parameters, GV_WRITEPARSEFLAGS flags);  // 5
  // The number of rows the last statement changed.
  virtual BOOL bGetAffected_rows(unsigned long* count);                                    // 6
  // Makes the next row current: 1 also at the end (then no row is current).
  virtual BOOL bFetch(unsigned int options);                                                // 7
  // The next fetch returns the row at zero-based position n of a stored
  // result.
  virtual BOOL bDataSeek(long n);                                                           // 8
  // The current row's value of `column` into the conversion variant.
  virtual BOOL bGetValue(CGVConvertVariant* value, unsigned int column, unsigned int options);  // 9
  // The current row's value of `column` as wide text (host type 16), or
  // NULL.
  virtual BOOL bGetValue(CAny* value, unsigned int column, unsigned int options);  // 10
  // The same as binary (host type 28).
  virtual BOOL bGetBLOBValue(CAny* value, unsigned int column, unsigned int options);  // 11
  // Closes any result (slot 13) and returns to the state after
  // construction, keeping the number, the variant and the error object.
  // Always 1.
  virtual BOOL bReset();                                                                    // 12
  // Frees the back end's result; the base only clears the result flag.
  virtual BOOL _bCloseParse();                                                              // 13
  // Builds the column descriptions of the current result.
  virtual BOOL _bInitTabGVColumn();                                                         // 14
  // The connection's last server error on the statement's error object.
  virtual BOOL _bInitLastError(unsigned int classNumber, unsigned int site);                // 15
  // The server error of an execution, then the statement text (at most
  // its first 5000 characters) and the connection's names as debug texts.
  virtual void _InitExecuteError(unsigned int classNumber, unsigned int site, const wchar_t* text, long length,
                                 unsigned int options);                                     // 16
  // Appends the literal of `value` (parameter `index`) to `text`.
  virtual BOOL _bAddParameter(CTStringConcatAW* text, unsigned int index, const CAny* value);  // 17
  // Runs the builder's text: wide through slot 19, bytes through slot 20.
  virtual BOOL _bExecuteDirect(CTStringConcatAW* text, CTabValParser* parameters, GV_WRITEPARSEFLAGS flags);  // 18
  // Converts into the connection's code page, then slot 20; 0 without an
  // error on a wide-only connection.
  virtual BOOL _bExecuteDirect(const wchar_t* text, CTabValParser* parameters, GV_WRITEPARSEFLAGS flags);  // 19
  // Runs text already in the connection's code page; the base runs nothing.
  virtual BOOL _bExecuteDirect(const char* text, CTabValParser* parameters, GV_WRITEPARSEFLAGS flags);  // 20

  // ---- Execution ----
  // User error 43: column `column` (from 0) holds a NUL.
  void _AddNulInRow(int column);
  // 1 when the connection's code page carries every character of `text`;
  // else 0 with user error 77 (see bExecuteDirect).
  BOOL _bCheckTextCarried(const wchar_t* text);
  // Resets, then runs `text` (already in the connection's code page) as it
  // stands.
  BOOL bExecuteDirect(const char* text, GV_WRITEPARSEFLAGS flags);
  // Whether the connection's code page writes every ASCII character as its
  // own byte (UTF-8, the server's latin1): a wide text of ASCII alone then
  // goes as those bytes through bExecuteDirect(const char*), the same
  // statement bExecuteDirect(const wchar_t*) would send.
  bool bSendsAsciiAsItself() const;
  // Runs `text`, fetches once and reads `column` of the row into `value`;
  // resets in every case. A query without rows succeeds and leaves the
  // value unchanged.
  BOOL bGetRequestedValue(CAny* value, int column, const wchar_t* text);

  // ---- Columns ----
  // The column count (0 without a result); always 1.
  BOOL bGetColumnNbr(int* count, unsigned int options);
  // The description of column n (from 0), built on the first request; null
  // on failure (user error 50 at or above the count, 51 below 0).
  CGVColumnSQL* pclGetGVColumnSQL(int n);
  // The description of the column that a host's column number (from 1)
  // stands for, as pclGetGVColumnSQL answers for the number minus 1; a
  // number past what an int holds is outside the result, and user error 50
  // reports it as given.
  CGVColumnSQL* pclGetNumberedColumn(unsigned int number);
  // Column n's name; null when there is none.
  const wchar_t* _pszGetColumnName(unsigned int n);
  // Column n's native type; 0 when there is none.
  unsigned _eGetColumnType(unsigned int n);
  // Column n's name as host type 110; 0 when there is no such column.
  BOOL bGetColumnName(CAny* value, unsigned int n, unsigned int options);
  // The names of all columns joined by CR LF as host type 16; nothing
  // changes without columns.
  BOOL bGetColumnList(CAny* value, unsigned int options);

  // ---- Rows ----
  // The current row as one text: the values of the first maxColumns columns
  // (all with maxColumns 0 or less), `separator` between them, NULL and
  // empty values as nothing. User error 7 without a current row. A value
  // holding a NUL, which would end the row's C string early, refuses the
  // row: user error 43, the column in a debug line.
  BOOL bGetRow(CXYStringConcat<wchar_t>* text, const wchar_t* separator, int maxColumns, unsigned int options);
  // The same into `value` as host type 110, whatever the result; a refused
  // row leaves it empty.
  BOOL bGetRow(CAny* value, const wchar_t* separator, int maxColumns, unsigned int options);

  // ---- Errors ----
  // The statement's error object, not counted; always 1.
  BOOL bGetStmtLastError(IGVError** error);
  void ResetLastError();

  // ---- State ----
  // The conversion variant, made on first use through the current driver;
  // null when it cannot be made.
  CGVConvertVariant* _pclGetVariant();
  int nGetStmtNumber() const { return m_nStmtNumber; }
  CGVConnectionDescription* pclGetConnection() const { return m_pclCnx; }
  CGVError* pclGetError() const { return m_pclError; }
  int nGetColumnCount() const { return m_nColumnCount; }
  int64_t llGetRowCount() const { return m_llRowCount; }
  int64_t llGetCurrentRow() const { return m_llCurrentRow; }
  BOOL bNoCurrentRow() const { return m_bNoCurrentRow; }
  BOOL bResultOpen() const { return m_bResultOpen; }
  uint64_t llGetLongestValuesTotal() const { return m_llLongestValuesTotal; }
  // The warnings the server gave the last statement without rows (an
  // INSERT whose value it stored as another under a lenient SQL mode); 0
  // where the client library does not tell.
  unsigned nGetWarningCount() const { return m_nWarningCount; }

  // Statements made in this process; the last number handed out. Atomic: a
  // statement may be made during a wait on the server, without the
  // process-wide lock (the packet-limit question of a failed execution).
  static std::atomic<int> m_gnStmtGenerator;

 protected:
  unsigned m_nWarningCount = 0;  // see nGetWarningCount

  // The value, marker start and marker length of parameter `index`; a file
  // parameter's value is the file's content, loaded into `loaded`.
  BOOL _bGetParameter(const CTabValParser* parameters, unsigned int index, CAny* loaded, const CAny** value,
                      uint64_t* start, uint64_t* length);
  // The statement text as a debug text of the error (at most 5000
  // characters), after the connection's names.
  void _DumpQueryInError(const wchar_t* text, long length);
  void _DumpQueryInError(const char* text, long length);
  void _DumpQueryInError(CTStringConcatAW* text);
  // The current row's value of `column` read through the variant set to
  // host type `type`, handed over into `value`.
  BOOL _bGetValueAs(CAny* value, unsigned short type, unsigned int column, unsigned int options);
  // Destroys the column descriptions.
  void _FreeTabGVColumn();

  CGVError* m_pclError = nullptr;
  CGVConnectionDescription* m_pclCnx = nullptr;
  BOOL m_bResultOpen = FALSE;
  int64_t m_llRowCount = 0;
  int64_t m_llCurrentRow = -1;
  int m_nColumnCount = 0;
  CGVColumnSQL* m_pclTabColumn = nullptr;  // m_nColumnCount elements, or null
  BOOL m_bNoCurrentRow = TRUE;
  uint64_t m_llLongestValuesTotal = 0;
  int m_nStmtNumber = 0;
  CGVConvertVariant* m_pclVariant = nullptr;
};
