// The MariaDB SQL statement: the back end under the statement layer.
//
// It sends text that the layer has already converted into the connection's
// code page, takes the result (read whole into the statement's own room, or
// streamed from the server while the rows are counted), walks every result set of a text of
// several statements, fetches rows, describes the result columns from the
// client library's field records, hands each value to a conversion variant,
// seeks inside a stored result, tells how many rows an UPDATE changed, and
// turns failures into errors. A server that went away (2006) because the
// statement was larger than its packet limit is diagnosed as such.
//
// Results: the first result set of a text that carries rows is the one kept;
// the ones before it (statements without rows) are skipped and the ones
// after it are read and dropped. An error of any statement of the text is
// the execution's error, never a success.
//
// Every client-library call goes through the guard (MySQLClientGuard.h,
// debug class 100) with the statement's error object and connection.
//
// Ownership: the client library's result belongs to the statement from the
// execution to the close; a streamed result is read to its end before it is
// freed, so the connection is free again afterwards. The rows of a result
// read whole are the statement's (SHeldRows): their room stays from one
// result to the next. The destructor closes an open result.
//
// Column descriptions: a reset keeps the last result's descriptions with
// the shape of each column (name, type, width, digits, flags, collation,
// code page); the next result's columns of the same shape take them as they
// are, any other column is described anew (so a statement run again after
// its table changed never reads a stale description).
//
// Concurrency: none of its own; runs under the process-wide lock, except its
// waits on the server (the execution with its results, a streamed fetch, the
// close of a streamed result), which run under the connection's own lock
// instead (CGVConnectionWait).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "access/GVStatementSQL.h"
#include "driver/ClientLibraryEntries.h"
#include "runtime/XYString.h"

class CGVColumn;
class CMySQLConnection;
struct SGVFillStep;

// The debug class of the MariaDB statement.
constexpr int MYSQL_CLASS_STATEMENT = 100;

// What a column description was built from.
struct SMySQLColumnShape {
  std::string name;
  uint64_t length = 0;
  unsigned type = 0, decimals = 0, flags = 0, collation = 0, codePage = 0;
};

// Column descriptions with the shapes they were built from, handed by a
// statement that ends to the next statement of its connection
// (CMySQLConnection::KeepColumns), which reuses every description whose shape
// is unchanged: the SQL-function interface makes a statement per execution.
// The ending statement's room for texts goes with them when it is small, so
// that the next statement's first texts find room instead of making it.
struct SMySQLKeptColumns {
  SMySQLKeptColumns() = default;
  SMySQLKeptColumns(const SMySQLKeptColumns&) = delete;
  SMySQLKeptColumns& operator=(const SMySQLKeptColumns&) = delete;
  ~SMySQLKeptColumns();

  CGVColumnSQL* pclColumns = nullptr;  // owned
  int nCount = 0;
  std::vector<SMySQLColumnShape> aShapes;
  CXYString<wchar_t> strTextRoom;  // held alone, or the null string
};

class CMySQLStatementSQL : public CGVStatementSQL {
 public:
  // REQUIRES: connection is a CMySQLConnection; error is not null.
  // No result, no row; results are stored.
  CMySQLStatementSQL(CGVConnectionDescription* connection, CGVError* error);
  // Closes an open result.
  ~CMySQLStatementSQL() override;

  // ---- Slots of the statement layer ----
  BOOL bGetAffected_rows(unsigned long* count) override;                                   // 6
  BOOL bFetch(unsigned int options) override;                                               // 7
  BOOL bDataSeek(long n) override;                                                          // 8
  BOOL bGetValue(CGVConvertVariant* value, unsigned int column, unsigned int options) override;  // 9
  // A value as the host's text: a UTF-8 session's text of a column that
  // reads as text goes straight into a host value that already holds a
  // wide text; every other case is the base's (through the variant).
  BOOL bGetValue(CAny* value, unsigned int column, unsigned int options) override;           // 10
  // The base's reset, the column descriptions kept for the next result.
  BOOL bReset() override;                                                                   // 12
  BOOL _bCloseParse() override;                                                             // 13
  BOOL _bInitTabGVColumn() override;                                                        // 14
  // The base's report, then the diagnosis of a statement larger than the
  // server's packet limit when the server went away (2006).
  void _InitExecuteError(unsigned int classNumber, unsigned int site, const wchar_t* text, long length,
                         unsigned int options) override;                                    // 16
  BOOL _bExecuteDirect(const char* text, CTabValParser* parameters, GV_WRITEPARSEFLAGS flags) override;  // 20
  using CGVStatementSQL::_bExecuteDirect;

  // ---- Its own ----
  // The current row's raw value of `column` and its length in bytes (data
  // null for NULL); 0 without a current row or for a column out of range.
  BOOL bGetValue(unsigned char** data, unsigned int* length, unsigned int column);
  // The current row's values into the targets of a record's fill plan,
  // from step `from` on: each step filled as CGVStatement's fill by the
  // plan fills it, without a call of bGetValue for each value. Stops
  // before the first step it leaves to that fill (a column of another
  // class, no result column, no value), or at a value it could not read
  // (*failed set, the error left where bGetValue leaves it, the step
  // ended as that fill ends a failed one). Answers the step where it
  // stopped (`steps` when it filled them all); `from` without a current
  // row or before the result's columns are described. `stamp`: the plan's
  // (CGVRecord::nGetFillPlanStamp); the way each step reads its column is
  // worked out once for a plan and the result's descriptions, and kept
  // while both stay.
  int nFillSteps(const SGVFillStep* plan, uint64_t stamp, int from, int steps, bool* failed);
  // 1: results are read whole before the execution ends (the default); 0:
  // streamed.
  void SetStoreMode(int store) { m_bStoreMode = store; }
  int nGetStoreMode() const { return m_bStoreMode; }
  // Whether a streamed result may still hold rows not fetched.
  BOOL bStreamedUnread() const { return m_bUseResultNotRead; }

  BOOL _bGetStoreResult();
  BOOL _bGetUseResult();
  MYSQL_ROW __pFetchRow();
  // The next row of a streamed result, in the connection's wait.
  BOOL _bFetch();
  // The next row and its lengths (bFetch's read of either kind of result).
  template <bool kStreamed>
  int _nReadRow();

 private:
  CMySQLConnection* _pclGetMySQLConnection() const;
  // Reads and drops every further result of the text; an error of one of
  // its statements is recorded and gives 0.
  BOOL _bDrainResults(int nextSite);
  // 1 when the handle holds no error, else 0 with it recorded at
  // `errorSite`.
  BOOL _bCheckNoError(int errnoSite, int errorSite);
  // The server's packet limit, asked on a statement of its own that reports
  // to `error`; 0 when it could not be read.
  BOOL _bAskPacketLimit(CGVError* error, CAny* limit);
  // Keeps the handle's count of changed rows for bGetAffected_rows.
  void _KeepAffectedRows();
  // bGetValue's conversion of the non-NULL text of `n` bytes at `text`,
  // a value of result column `column` (described), whose way of reading is
  // `way` (MySQLStatementSQL.cpp), in the connection's code page
  // `codePage`; the fill of whole rows converts so too.
  BOOL _bSetValueFromText(CGVConvertVariant* value, unsigned column, uint8_t way, const char* text,
                          unsigned long n, unsigned codePage);
  BOOL _bSetValueOtherWay(CGVConvertVariant* value, const CGVColumnSQL& description, uint8_t way,
                          const char* text, unsigned long n, unsigned codePage);
  // One step of a fill plan as nFillSteps runs it on this result: what the
  // step and the description of its column decide, once.
  struct SFillWay {
    const SGVFillStep* step = nullptr;
    CGVColumn* column = nullptr;
    unsigned index = 0;  // the result column
    uint8_t way = 0;     // how its text is read (MySQLStatementSQL.cpp)
    bool fills = false;  // the step is nFillSteps's (else the fill stops before it)
    bool memo = false;   // the step's memo handling runs around the value
    // A value read (not NULL) sets only the bit of its NULL state: the
    // step has a flag and its item is no memo.
    uint8_t mask = 0;
    uint8_t* flag = nullptr;
  };
  // m_aFillWays made for `plan` of `steps` steps; 0 when no room.
  BOOL _bMakeFillWays(const SGVFillStep* plan, uint64_t stamp, int steps);
  // Runs `call` in the guard at `site` of this class.
  template <class Call>
  BOOL _bGuarded(int site, Call&& call);

  using SColumnShape = SMySQLColumnShape;
  // Hands the descriptions (current or kept) to the connection for its next
  // statement; the statement keeps none.
  void _KeepColumnsForConnection() noexcept;

  // The rows of a stored result, read whole from the server into room the
  // statement keeps from one result to the next: a browse's windows of
  // thousands of rows each find their room made, where a result stored by
  // the client library is memory asked of the system and handed back for
  // each window (its pages touched anew every time).
  struct SHeldRows {
    std::vector<char> bytes;             // each value's bytes, then a 0
    std::vector<size_t> offsets;         // each value's place in bytes; kNone for NULL
    std::vector<char*> values;           // rows x columns, into bytes (null for NULL)
    std::vector<unsigned long> lengths;  // rows x columns
    std::vector<unsigned long> longest;  // each column's longest value
    size_t columns = 0;
    size_t rows = 0;
    size_t next = 0;  // the row the next fetch reads
    bool held = false;
    static constexpr size_t kNone = static_cast<size_t>(-1);
    // Forgets the rows; the room stays, unless it outgrew what windows take.
    void Clear() noexcept;
  };
  // Reads every row of the streamed `result` into m_stHeld; 0 (the error
  // recorded) when a row could not be read or held.
  BOOL _bHoldRows(MYSQL_RES* result);

  SHeldRows m_stHeld;
  MYSQL_RES* m_pResult = nullptr;
  MYSQL_ROW m_pRow = nullptr;
  BOOL m_bUseResultNotRead = FALSE;
  unsigned long* m_pLengths = nullptr;
  int m_bStoreMode = 1;
  BOOL m_bResultsPending = FALSE;         // a streamed result's later results are still on the handle
  unsigned long long m_ullAffectedRows = 0;  // rows changed by the last statement without rows
  CGVColumnSQL* m_pclKeptColumns = nullptr;  // the last result's descriptions, after a reset; owned
  int m_nKeptColumns = 0;
  std::vector<SColumnShape> m_aShapes;       // the shape of each description built (current or kept)
  // The holder the connection's last statement handed its descriptions in,
  // emptied: handed back with this statement's own at its end.
  std::unique_ptr<SMySQLKeptColumns> m_pstColumnsHolder;
  CXYString<wchar_t> m_strTextRoom;  // room for the next text read straight into a host text
  // Counts the descriptions made (_bInitTabGVColumn): the fill's ways hold
  // for the descriptions they were made with.
  uint64_t m_nDescriptionsMade = 0;
  std::vector<SFillWay> m_aFillWays;     // one per step of the plan below
  uint64_t m_nFillWaysStamp = 0;         // that plan's stamp (0: none)
  uint64_t m_nFillWaysDescriptions = 0;  // m_nDescriptionsMade when they were made
  int m_nFillWaysColumns = 0;            // the result's columns then
};
