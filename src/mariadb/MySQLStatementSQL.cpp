#include "mariadb/MySQLStatementSQL.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>
#include <memory>
#include <optional>
#include <utility>

#include "driver/GVConnectionWait.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "mariadb/MySQLClientGuard.h"
#include "mariadb/MySQLConnection.h"
#include "mariadb/MySQLFieldLayout.h"
#include "mariadb/MySQLTemporalText.h"
#include "mariadb/MySQLText.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVColumnSQL.h"
#include "model/GVFillStep.h"
#include "model/GVFillStepRun.h"
#include "model/GVHostTypeGroups.h"
#include "runtime/TStringConcatAW.h"
#include "runtime/UserErrors.h"

namespace {

// Sites of the statement (class 100).
constexpr int kSiteNoColumns = 1;
constexpr int kSiteQuery = 3;
constexpr int kSiteStore = 5;
constexpr int kSiteUse = 6;
constexpr int kSiteFree = 7;
constexpr int kSiteFetchFields = 8;
constexpr int kSiteNumFieldsStored = 9;
constexpr int kSiteNumFieldsStreamed = 10;
constexpr int kSiteSeek = 11;
constexpr int kSiteFetchRow = 12;
constexpr int kSiteErrnoStored = 15;
constexpr int kSiteErrnoStreamed = 16;
constexpr int kSiteAffectedRows = 17;
constexpr int kSiteDrainStore = 18;
constexpr int kSiteDrainNext = 19;
constexpr int kSiteDrainFree = 20;
constexpr int kSiteSkipNext = 21;
constexpr int kSiteStoredError = 22;
constexpr int kSiteQueryError = 23;
constexpr int kSiteStreamedError = 24;
constexpr int kSiteFetchError = 25;
constexpr int kSitePacketLimit = 26;
constexpr int kSiteFetchLengths = 27;
constexpr int kSiteWarningCount = 28;

// Of the conversion variant's class: a decimal that a real would round.
constexpr int kSiteDecimalRounded = 6;
constexpr unsigned kServerGone = 2006;
constexpr unsigned kCollationBinary = 63;
// The characters of the statement that the packet-limit error shows.
constexpr long kStatementHeadLength = 20;
// The largest room for texts a statement that ends leaves to the next one of
// its connection, in characters.
constexpr int kHandedRoomCharacters = 4096;

// Integers and reals straight into a host value of the matching type: the
// server's text of an integer or a real column is read whole or not at all
// (1 or 0: the setter's result), without the host's text cast. -1 when the
// general path must decide (another host type, a text this reading does
// not take whole, a number the host type cannot hold: the general path
// refuses it).
// `integerColumn`, `realColumn`: the text is of an integer or a real
// column.
[[gnu::always_inline]] inline int SetNumberDirect(CGVConvertVariant* value, bool integerColumn,
                                                  bool realColumn, const char* text, unsigned long n) {
  const unsigned short type = value->nGetKSType();
  // The number in the bytes of its host type.
  union {
    int32_t i4;
    int64_t i8;
    double r8;
  } bytes{};
  size_t size = 0;
  if ((type == KSTYPE_I4 || type == KSTYPE_I8) && integerColumn) {
    long long read = 0;
    if (!g_bReadIntegerText(text, n, &read)) return -1;
    if (type == KSTYPE_I4) {
      if (read < INT32_MIN || read > INT32_MAX) return -1;
      bytes.i4 = static_cast<int32_t>(read);
      size = sizeof bytes.i4;
    } else {
      bytes.i8 = read;
      size = sizeof bytes.i8;
    }
  } else if (type == KSTYPE_R8 && realColumn) {
    double read = 0;
    const std::from_chars_result end = std::from_chars(text, text + n, read);
    if (end.ec != std::errc() || end.ptr != text + n) return -1;
    bytes.r8 = read;
    size = sizeof bytes.r8;
  } else {
    return -1;
  }
  // A record's item of the host type, ready: the bytes straight in.
  if (size == sizeof bytes.i4 ? value->bPutExactBytes<sizeof bytes.i4>(&bytes)
                              : value->bPutExactBytes<sizeof bytes.i8>(&bytes))
    return 1;
  if (!value->bInitBufferDB()) return 0;
  // A buffer (a record's item) takes the number's bytes as the host value
  // would give them; a value of its own takes the host value.
  const eGVVARTYPE kind = value->eGetVarType();
  if (kind == GV_VARTYPE_ZBRECORD || kind == GV_VARTYPE_BUFFER)
    return value->bSetValue(reinterpret_cast<const unsigned char*>(&bytes), static_cast<unsigned long>(size));
  CAny number;
  if (type == KSTYPE_I4)
    number.SetI4(bytes.i4);
  else if (type == KSTYPE_I8)
    number.SetI8(bytes.i8);
  else
    number.SetR8(bytes.r8);
  return value->bSetValue(&number);
}

// Whether the server's text of a DECIMAL column reads into a host real of
// `type` as the same number: at most 15 significant digits for a double, 6
// for a float (from the first to the last digit other than 0). Any other
// host type: true.
bool DecimalFitsReal(unsigned short type, const char* text, unsigned long n) {
  const int kept = type == KSTYPE_R8 ? 15 : type == KSTYPE_R4 ? 6 : -1;
  if (kept < 0) return true;
  long first = -1, last = -1, digits = 0;
  for (unsigned long i = 0; i < n; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') continue;
    if (c != '0') {
      if (first < 0) first = digits;
      last = digits;
    }
    ++digits;
  }
  return first < 0 || last - first + 1 <= kept;
}

// A text column's value (not bytes) in the connection's code page: the
// server's UTF-8 straight into a wide text where the value takes it so,
// else through the conversion variant's reading of server text.
[[gnu::always_inline]] inline BOOL SetServerText(CGVConvertVariant* value, const char* text, unsigned long n,
                                                 unsigned codePage) {
  if (codePage == 65001) {
    const int put = value->nPutUtf8Text(text, n);
    if (put >= 0) return put;
  }
  return value->bSetValueDB(text, n, codePage);
}

// A DECIMAL column's text with more digits than a host real holds: the
// real nearest to it (the host's types hold no more, and the row's own text
// serves every condition that finds it again), refused only outside the
// real's range (a float's). Out of the fill's line.
[[gnu::noinline]] BOOL SetDecimalRounded(CGVConvertVariant* value, const char* text, unsigned long n) {
  if (value->nGetKSType() == KSTYPE_R8) {
    const int direct = SetNumberDirect(value, false, true, text, n);
    if (direct >= 0) return direct;
  } else {
    float real = 0;
    const std::from_chars_result end = std::from_chars(text, text + n, real);
    if (end.ec == std::errc() && end.ptr == text + n) {
      if (value->bPutExactBytes<sizeof real>(&real)) return TRUE;
      if (!value->bInitBufferDB()) return FALSE;
      const eGVVARTYPE kind = value->eGetVarType();
      if (kind == GV_VARTYPE_ZBRECORD || kind == GV_VARTYPE_BUFFER)
        return value->bSetValue(reinterpret_cast<const unsigned char*>(&real), sizeof real);
      CAny number;
      number.SetR4(real);
      return value->bSetValue(&number);
    }
  }
  return value->_bRefuseText(text, n, kSiteDecimalRounded);
}

// A DECIMAL column's text.
[[gnu::always_inline]] inline BOOL SetDecimalText(CGVConvertVariant* value, const char* text, unsigned long n,
                                                  unsigned codePage) {
  if (!DecimalFitsReal(value->nGetKSType(), text, n)) return SetDecimalRounded(value, text, n);
  const int direct = value->nSetDecimalText(text, n);
  if (direct >= 0) return direct;
  return value->bSetValueDB(text, n, codePage);
}

// An integer column's text.
[[gnu::always_inline]] inline BOOL SetIntegerText(CGVConvertVariant* value, const char* text, unsigned long n,
                                                  unsigned codePage) {
  const int direct = SetNumberDirect(value, true, false, text, n);
  if (direct >= 0) return direct;
  return value->bSetValueDB(text, n, codePage);
}

bool IsBinaryItem(int itemType) { return itemType == GV_IT_BINAIRE || itemType == GV_IT_MEMOBINAIRE; }

// The type of a result column that its item type does not tell: one that
// holds bytes while its item type is a text (binary strings and
// geometries), a YEAR and a TIME; null for any other column.
const wchar_t* NativeTypeName(unsigned fieldType, unsigned collation) {
  if (fieldType == 255) return L"GEOMETRY";
  // A YEAR's date item and a TIME's duration take literals of their own
  // (the year alone, the TIME text).
  if (fieldType == 13) return L"YEAR";
  if (fieldType == 11) return L"TIME";
  if (collation != kCollationBinary) return nullptr;
  if (fieldType == 254) return L"BINARY";
  if (fieldType == 253 || fieldType == 15) return L"VARBINARY";
  return nullptr;
}
bool IsUnicodeItem(int itemType) { return itemType == GV_IT_UNICODE || itemType == GV_IT_MEMOUNICODE; }

}  // namespace

SMySQLKeptColumns::~SMySQLKeptColumns() { delete[] pclColumns; }

CMySQLStatementSQL::CMySQLStatementSQL(CGVConnectionDescription* connection, CGVError* error)
    : CGVStatementSQL(connection, error) {}

CMySQLStatementSQL::~CMySQLStatementSQL() {
  // Before the close, which forgets the column count.
  _KeepColumnsForConnection();
  if (m_bResultOpen) CMySQLStatementSQL::_bCloseParse();
}

void CMySQLStatementSQL::_KeepColumnsForConnection() noexcept {
  // The current descriptions, else those kept after a reset.
  const bool current = m_pclTabColumn != nullptr;
  CGVColumnSQL* columns = current ? m_pclTabColumn : m_pclKeptColumns;
  const int count = current ? m_nColumnCount : m_nKeptColumns;
  if (current) {
    delete[] m_pclKeptColumns;
    m_pclTabColumn = nullptr;
  }
  m_pclKeptColumns = nullptr;
  m_nKeptColumns = 0;
  std::unique_ptr<SMySQLKeptColumns> kept = std::move(m_pstColumnsHolder);
  if (columns != nullptr && count > 0 && m_aShapes.size() == static_cast<size_t>(count)) {
    if (kept == nullptr) kept.reset(new (std::nothrow) SMySQLKeptColumns);
  } else {
    kept.reset();
  }
  if (kept == nullptr) {
    delete[] columns;
    return;
  }
  kept->pclColumns = columns;
  kept->nCount = count;
  kept->aShapes = std::move(m_aShapes);
  // Room held alone and small goes with them (the holder's own was let go
  // when it was taken): an idle connection keeps no large buffer. Any other
  // goes with the statement.
  if (m_strTextRoom.nGetRef() == 1 && m_strTextRoom.nGetCapacite() <= kHandedRoomCharacters)
    kept->strTextRoom = std::move(m_strTextRoom);
  _pclGetMySQLConnection()->KeepColumns(std::move(kept));
}

BOOL CMySQLStatementSQL::bReset() {
  if (m_pclTabColumn != nullptr) {
    delete[] m_pclKeptColumns;
    m_pclKeptColumns = m_pclTabColumn;
    m_nKeptColumns = m_nColumnCount;
    m_pclTabColumn = nullptr;
  }
  return CGVStatementSQL::bReset();
}

CMySQLConnection* CMySQLStatementSQL::_pclGetMySQLConnection() const {
  return static_cast<CMySQLConnection*>(m_pclCnx);
}

template <class Call>
BOOL CMySQLStatementSQL::_bGuarded(int site, Call&& call) {
  return g_bMySQLGuardedCall(m_pclError, m_pclCnx, MYSQL_CLASS_STATEMENT, site, static_cast<Call&&>(call));
}

// ---- Execution ----

BOOL CMySQLStatementSQL::_bExecuteDirect(const char* text, CTabValParser*, GV_WRITEPARSEFLAGS flags) {
  m_ullAffectedRows = 0;
  m_nWarningCount = 0;
  // Before the connection's wait: a reopen takes it itself.
  if (!_pclGetMySQLConnection()->bSessionUsable(m_pclError)) return FALSE;
  // Sending, the server's work, its results and their descriptions: one wait
  // on the server, during which nothing else uses the connection.
  CGVConnectionWait wait(m_pclCnx);
  MYSQL* handle = _pclGetMySQLConnection()->pGetHandle();
  if (text == nullptr) text = "";
  if (handle == nullptr) {
    // Nothing to send it on: the connection is closed.
    m_pclError->AddError(GV_ERRORTYPE_GENERAL, kUserErrorNoConnection, MYSQL_CLASS_STATEMENT, kSiteQuery,
                         m_pclCnx);
    return FALSE;
  }
  const unsigned long length = static_cast<unsigned long>(std::strlen(text));
  int result = 1;
  if (!_bGuarded(kSiteQuery, [&] { result = g_pfn_mysql_real_query(handle, text, length); })) return FALSE;
  if (result != 0) {
    CTStringConcatAW wide(CTStringConcatAW::kWideMode, m_pclCnx->nGetConnectionCodePage());
    wide.Add(text, static_cast<long>(length), CTStringConcatAW::kDefaultCodePage);
    _InitExecuteError(MYSQL_CLASS_STATEMENT, kSiteQueryError, wide.pszGetW(), static_cast<long>(wide.nGetLength()),
                      flags);
    return FALSE;
  }
  const BOOL opened = m_bStoreMode ? _bGetStoreResult() : _bGetUseResult();
  if (m_nColumnCount != 0) return opened && _bInitTabGVColumn();
  return opened;
}

BOOL CMySQLStatementSQL::_bDrainResults(int nextSite) {
  MYSQL* handle = _pclGetMySQLConnection()->pGetHandle();
  for (;;) {
    int next = -1;
    if (!_bGuarded(nextSite, [&] { next = g_pfn_mysql_next_result(handle); })) return FALSE;
    if (next < 0) return TRUE;
    if (next > 0) {
      // A later statement of the text failed: the text failed.
      _bInitLastError(MYSQL_CLASS_STATEMENT, kSiteStoredError);
      return FALSE;
    }
    MYSQL_RES* extra = nullptr;
    if (!_bGuarded(kSiteDrainStore, [&] { extra = g_pfn_mysql_store_result(handle); })) return FALSE;
    if (extra != nullptr) {
      _bGuarded(kSiteDrainFree, [&] { g_pfn_mysql_free_result(extra); });
    } else if (!_bCheckNoError(kSiteErrnoStored, kSiteStoredError)) {
      return FALSE;
    }
  }
}

BOOL CMySQLStatementSQL::_bCheckNoError(int errnoSite, int errorSite) {
  MYSQL* handle = _pclGetMySQLConnection()->pGetHandle();
  unsigned number = 0;
  if (!_bGuarded(errnoSite, [&] { number = g_pfn_mysql_errno(handle); })) return FALSE;
  if (number == 0) return TRUE;
  _bInitLastError(MYSQL_CLASS_STATEMENT, static_cast<unsigned>(errorSite));
  return FALSE;
}

BOOL CMySQLStatementSQL::_bGetStoreResult() {
  MYSQL* handle = _pclGetMySQLConnection()->pGetHandle();
  const bool multiple = CMySQLConnection::bMultipleRecordsetEnabled();
  for (;;) {
    m_pResult = nullptr;
    MYSQL_RES* result = nullptr;
    // Streamed and held whole by the statement (SHeldRows): the rows are
    // all read before the execution ends, as a stored result's are.
    const BOOL stored = _bGuarded(kSiteStore, [&] { result = g_pfn_mysql_use_result(handle); });
    m_pResult = result;
    m_bResultOpen = TRUE;
    if (result != nullptr) {
      BOOL ok = stored && _bHoldRows(result);
      m_llRowCount = static_cast<int64_t>(m_stHeld.rows);
      m_nColumnCount = static_cast<int>(m_stHeld.columns);
      // The results after the kept one are read and dropped; an error of
      // one of them is the execution's.
      if (multiple && !_bDrainResults(kSiteDrainNext)) ok = FALSE;
      return ok;
    }
    if (!stored || !_bCheckNoError(kSiteErrnoStored, kSiteStoredError)) return FALSE;
    _KeepAffectedRows();
    // A statement without rows: the next result of the text, if any.
    if (!multiple) break;
    int next = -1;
    if (!_bGuarded(kSiteSkipNext, [&] { next = g_pfn_mysql_next_result(handle); })) return FALSE;
    if (next > 0) {
      _bInitLastError(MYSQL_CLASS_STATEMENT, kSiteStoredError);
      return FALSE;
    }
    if (next != 0) break;
  }
  m_llRowCount = 0;
  m_nColumnCount = 0;
  return TRUE;
}

void CMySQLStatementSQL::SHeldRows::Clear() noexcept {
  // A window of the driver holds about a MiB of rows: room far past that
  // came from a result of its own (large texts, a query's whole result)
  // and is given back.
  constexpr size_t kKeptRoom = size_t{32} << 20;
  const size_t room = bytes.capacity() + offsets.capacity() * sizeof(size_t) +
                      values.capacity() * sizeof(char*) + lengths.capacity() * sizeof(unsigned long);
  if (room > kKeptRoom) {
    std::vector<char>().swap(bytes);
    std::vector<size_t>().swap(offsets);
    std::vector<char*>().swap(values);
    std::vector<unsigned long>().swap(lengths);
  } else {
    bytes.clear();
    offsets.clear();
    values.clear();
    lengths.clear();
  }
  longest.clear();
  columns = rows = next = 0;
  held = false;
}

BOOL CMySQLStatementSQL::_bHoldRows(MYSQL_RES* result) {
  m_stHeld.Clear();
  unsigned columns = 0;
  if (!_bGuarded(kSiteNumFieldsStored, [&] { columns = g_pfn_mysql_num_fields(result); })) {
    m_bUseResultNotRead = TRUE;
    return FALSE;
  }
  SHeldRows& held = m_stHeld;
  held.columns = columns;
  try {
    held.longest.assign(columns, 0);
    for (;;) {
      MYSQL_ROW row = nullptr;
      unsigned long* lengths = nullptr;
      if (!_bGuarded(kSiteFetchRow, [&] { row = g_pfn_mysql_fetch_row(result); })) {
        m_bUseResultNotRead = TRUE;
        return FALSE;
      }
      if (row == nullptr) break;
      if (!_bGuarded(kSiteFetchLengths, [&] { lengths = g_pfn_mysql_fetch_lengths(result); }) ||
          lengths == nullptr) {
        m_bUseResultNotRead = TRUE;
        return FALSE;
      }
      for (unsigned c = 0; c < columns; ++c) {
        if (row[c] == nullptr) {
          held.offsets.push_back(SHeldRows::kNone);
          held.lengths.push_back(0);
          continue;
        }
        held.offsets.push_back(held.bytes.size());
        held.lengths.push_back(lengths[c]);
        held.longest[c] = std::max(held.longest[c], lengths[c]);
        held.bytes.insert(held.bytes.end(), row[c], row[c] + lengths[c]);
        held.bytes.push_back(0);
      }
      ++held.rows;
    }
    held.values.resize(held.offsets.size());
  } catch (const std::bad_alloc&) {
    held.Clear();
    m_bUseResultNotRead = TRUE;
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  // The end of the rows, or a read that failed on the way.
  if (!_bCheckNoError(kSiteErrnoStored, kSiteStoredError)) {
    held.Clear();
    return FALSE;
  }
  char* base = held.bytes.data();
  for (size_t i = 0; i < held.offsets.size(); ++i)
    held.values[i] = held.offsets[i] == SHeldRows::kNone ? nullptr : base + held.offsets[i];
  held.held = true;
  return TRUE;
}

BOOL CMySQLStatementSQL::_bGetUseResult() {
  MYSQL* handle = _pclGetMySQLConnection()->pGetHandle();
  const bool multiple = CMySQLConnection::bMultipleRecordsetEnabled();
  for (;;) {
    MYSQL_RES* result = nullptr;
    const BOOL used = _bGuarded(kSiteUse, [&] { result = g_pfn_mysql_use_result(handle); });
    m_pResult = result;
    m_bResultOpen = TRUE;
    if (result != nullptr) {
      m_bUseResultNotRead = TRUE;
      // The results of the statements after it wait on the handle until
      // the close.
      m_bResultsPending = multiple;
      m_llRowCount = kUnknownRowCount;
      unsigned columns = 0;
      const BOOL counted = _bGuarded(kSiteNumFieldsStreamed, [&] { columns = g_pfn_mysql_num_fields(result); });
      m_nColumnCount = static_cast<int>(columns);
      return used && counted;
    }
    if (!used || !_bCheckNoError(kSiteErrnoStreamed, kSiteStreamedError)) return FALSE;
    _KeepAffectedRows();
    // A statement without rows: the next result of the text, if any.
    if (!multiple) break;
    int next = -1;
    if (!_bGuarded(kSiteSkipNext, [&] { next = g_pfn_mysql_next_result(handle); })) return FALSE;
    if (next > 0) {
      _bInitLastError(MYSQL_CLASS_STATEMENT, kSiteStreamedError);
      return FALSE;
    }
    if (next != 0) break;
  }
  m_llRowCount = 0;
  m_nColumnCount = 0;
  return TRUE;
}

void CMySQLStatementSQL::_KeepAffectedRows() {
  MYSQL* handle = _pclGetMySQLConnection()->pGetHandle();
  unsigned long long changed = 0;
  if (_bGuarded(kSiteAffectedRows, [&] { changed = g_pfn_mysql_affected_rows(handle); })) {
    m_ullAffectedRows = changed;
  }
  // A library without the count tells of no warning.
  unsigned warnings = 0;
  if (g_pfn_mysql_warning_count != DefaultError_mysql_warning_count &&
      _bGuarded(kSiteWarningCount, [&] { warnings = g_pfn_mysql_warning_count(handle); }))
    m_nWarningCount = warnings;
}

// ---- Rows ----

[[gnu::always_inline]] inline MYSQL_ROW CMySQLStatementSQL::__pFetchRow() {
  if (m_stHeld.held) {
    if (m_stHeld.next >= m_stHeld.rows || m_stHeld.columns == 0) return nullptr;
    return m_stHeld.values.data() + m_stHeld.next++ * m_stHeld.columns;
  }
  MYSQL_RES* result = m_pResult;
  if (result == nullptr) return nullptr;
  MYSQL_ROW row = nullptr;
  _bGuarded(kSiteFetchRow, [&] { row = g_pfn_mysql_fetch_row(result); });
  return row;
}

// The next row and its lengths: 1, 0 past the last row, -1 when the
// lengths cannot be read (no current row then). Inline in both fetches,
// each with guards of its own (the stored result's stay inline).
template <bool kStreamed>
[[gnu::always_inline]] inline int CMySQLStatementSQL::_nReadRow() {
  const MYSQL_ROW row = __pFetchRow();
  m_pRow = row;
  if (row == nullptr) {
    m_pLengths = nullptr;
    m_bNoCurrentRow = TRUE;
    return 0;
  }
  ++m_llCurrentRow;
  MYSQL_RES* result = m_pResult;
  unsigned long* lengths = nullptr;
  BOOL read = TRUE;
  if (!kStreamed && m_stHeld.held)
    lengths = m_stHeld.lengths.data() + (m_stHeld.next - 1) * m_stHeld.columns;
  else
    read = _bGuarded(kSiteFetchLengths, [&] { lengths = g_pfn_mysql_fetch_lengths(result); });
  m_pLengths = lengths;
  if (!read || lengths == nullptr) {
    m_pRow = nullptr;
    m_bNoCurrentRow = TRUE;
    return -1;
  }
  m_bNoCurrentRow = FALSE;
  return 1;
}

BOOL CMySQLStatementSQL::bFetch(unsigned int) {
  if (m_llRowCount <= 0) return TRUE;
  if (m_bUseResultNotRead) return _bFetch();
  // A stored result's rows are in memory already; its end is no failure:
  // the connection's error number belongs to its last command, which may
  // be another statement's.
  return _nReadRow<false>() >= 0 ? TRUE : FALSE;
}

// A streamed result's rows come from the server as they are read.
[[gnu::noinline]] BOOL CMySQLStatementSQL::_bFetch() {
  CGVConnectionWait wait(m_pclCnx);
  const int read = _nReadRow<true>();
  if (read != 0) return read > 0 ? TRUE : FALSE;
  m_bUseResultNotRead = FALSE;
  unsigned number = 0;
  if (!_pclGetMySQLConnection()->bGetLastError(m_pclError, &number) || number != 0) {
    _bInitLastError(MYSQL_CLASS_STATEMENT, kSiteFetchError);
    return FALSE;
  }
  return TRUE;
}

BOOL CMySQLStatementSQL::bDataSeek(long n) {
  m_llCurrentRow = static_cast<int64_t>(n) - 1;
  m_pRow = nullptr;
  m_pLengths = nullptr;
  m_bNoCurrentRow = TRUE;
  MYSQL_RES* result = m_pResult;
  if (result == nullptr || n < 0) return FALSE;
  if (m_stHeld.held) {
    m_stHeld.next = std::min(static_cast<size_t>(n), m_stHeld.rows);
    return TRUE;
  }
  return _bGuarded(kSiteSeek, [&] { g_pfn_mysql_data_seek(result, static_cast<unsigned long long>(n)); });
}

BOOL CMySQLStatementSQL::bGetAffected_rows(unsigned long* count) {
  // Kept when the statement ran: asking the handle for the next result
  // resets its count.
  *count = static_cast<unsigned long>(m_ullAffectedRows);
  return TRUE;
}

// ---- Values ----

BOOL CMySQLStatementSQL::bGetValue(unsigned char** data, unsigned int* length, unsigned int column) {
  if (m_pRow == nullptr || m_pLengths == nullptr || column >= static_cast<unsigned>(m_nColumnCount)) return FALSE;
  *data = reinterpret_cast<unsigned char*>(m_pRow[column]);
  *length = static_cast<unsigned>(m_pLengths[column]);
  return TRUE;
}

namespace {

// How a result column's text is read, by the column's type and collation
// (_bSetValueFromText's cases): worked out once for a result's columns by
// the fill of whole rows.
enum : uint8_t {
  kWayNumber,    // a number of another type, or anything else the variant reads
  kWayBytes,     // blobs and the binary strings: bytes, or a text by the items
  kWayTemporal,  // times and years
  kWayDateTime,  // DATE, DATETIME, TIMESTAMP: by their layout first
  kWayText,      // a text column's characters
  kWayDecimal,   // DECIMAL
  kWayInteger,   // the integer types
  kWayBits,      // BIT: a number in its bytes, most significant first
};

uint8_t ReadWayOf(const CGVColumnSQL& description) {
  switch (description.m_nNativeType) {
    case 7:
    case 10:
    case 12:
      return kWayDateTime;
    case 11:
    case 13:
    case 14:
      return kWayTemporal;
    case 16:
      return kWayBits;
    case 15:
    case 253:
    case 254:
    case 255:
      // Binary strings and geometries (binary collation) hold bytes:
      // they are read as blobs are.
      return description.m_nCollation != kCollationBinary ? kWayText : kWayBytes;
    case 249:
    case 250:
    case 251:
    case 252:
      return kWayBytes;
    case 0:
    case 246:
      return kWayDecimal;
    case 1:
    case 2:
    case 3:
    case 8:
    case 9:
      return kWayInteger;
    default:
      return kWayNumber;
  }
}

}  // namespace

// _bSetValueFromText's other ways: times and years, bytes, other numbers.
[[gnu::always_inline]] inline BOOL CMySQLStatementSQL::_bSetValueOtherWay(CGVConvertVariant* value,
                                                                          const CGVColumnSQL& description,
                                                                          uint8_t way, const char* text,
                                                                          unsigned long n,
                                                                          unsigned codePage) {
  switch (way) {
    case kWayTemporal:
      return g_bMySQLSetTemporal(value, description.m_nNativeType, text, n, codePage);
    case kWayBits:
      // A number takes the number the bits hold; any other value their
      // bytes, as a binary string's.
      if (g_bIsNumberHostType(value->nGetKSType())) return value->bSetBitsDB(text, n);
      [[fallthrough]];
    case kWayBytes: {
      if (IsBinaryItem(value->eGVGetItemTypeAnalyse())) {
        // Bytes a binary item cannot hold whole are refused, never cut.
        if (value->eGVGetItemTypeAnalyse() == GV_IT_BINAIRE && !value->bCountedBytesFit(n)) return FALSE;
        return value->bSetValue(reinterpret_cast<const unsigned char*>(text), n);
      }
      const int databaseType = value->eGVGetItemTypeDatabase();
      if (IsBinaryItem(databaseType) || (databaseType == 0 && description.m_nCollation == kCollationBinary)) {
        if (IsUnicodeItem(value->eGVGetItemTypeAnalyse())) {
          // Wide characters as the host wrote them; a partial last one is
          // not read.
          CXYStringConcat<wchar_t> wide(n / sizeof(wchar_t) + 1);
          wide.Add(reinterpret_cast<const wchar_t*>(text), static_cast<long>(n / sizeof(wchar_t)));
          return value->bSetValueDB(wide.m_nLength > 0 ? wide.m_pszBuffer : L"", wide.m_nLength);
        }
        return value->bSetValueDB(text, n, static_cast<unsigned>(m_pclCnx->nGetHostCodePage()));
      }
      return SetServerText(value, text, n, codePage);
    }
    default: {
      const unsigned type = description.m_nNativeType;
      const int direct = SetNumberDirect(value, false, type == 4 || type == 5, text, n);
      if (direct >= 0) return direct;
      return value->bSetValueDB(text, n, codePage);
    }
  }
}

// The value of a column's non-NULL text: by the column's way (its type and
// collation, ReadWayOf), into the value's host type. The ways most columns
// take first; the others (and a date the shortcut declines) through
// _bSetValueOtherWay, the only ones that read the column's description.
// Inline in bGetValue and in the fill of a whole row.
[[gnu::always_inline]] inline BOOL CMySQLStatementSQL::_bSetValueFromText(CGVConvertVariant* value,
                                                                          unsigned column, uint8_t way,
                                                                          const char* text, unsigned long n,
                                                                          unsigned codePage) {
  switch (way) {
    case kWayText:
      return SetServerText(value, text, n, codePage);
    case kWayDecimal:
      return SetDecimalText(value, text, n, codePage);
    case kWayInteger:
      return SetIntegerText(value, text, n, codePage);
    case kWayDateTime: {
      const int direct = g_nMySQLPutDateTime(value, text, n);
      if (direct >= 0) return direct;
      return _bSetValueOtherWay(value, m_pclTabColumn[column], kWayTemporal, text, n, codePage);
    }
    default:
      return _bSetValueOtherWay(value, m_pclTabColumn[column], way, text, n, codePage);
  }
}

BOOL CMySQLStatementSQL::bGetValue(CGVConvertVariant* value, unsigned int column, unsigned int) {
  if (m_pRow == nullptr || m_pLengths == nullptr || column >= static_cast<unsigned>(m_nColumnCount)) return FALSE;
  const char* text = m_pRow[column];
  if (text == nullptr) {
    value->SetNull();
    return TRUE;
  }
  const unsigned long n = m_pLengths[column];
  if (m_pclTabColumn == nullptr && !_bInitTabGVColumn()) return FALSE;
  return _bSetValueFromText(value, column, ReadWayOf(m_pclTabColumn[column]), text, n,
                            static_cast<unsigned>(m_pclCnx->nGetConnectionCodePage()));
}

BOOL CMySQLStatementSQL::_bMakeFillWays(const SGVFillStep* plan, uint64_t stamp, int steps) {
  m_nFillWaysStamp = 0;
  try {
    m_aFillWays.assign(static_cast<size_t>(steps), SFillWay());
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  const unsigned columns = static_cast<unsigned>(m_nColumnCount);
  for (int i = 0; i < steps; ++i) {
    const SGVFillStep& step = plan[i];
    SFillWay& way = m_aFillWays[static_cast<size_t>(i)];
    way.step = &step;
    way.column = step.column;
    // A negative index, as unsigned, is past every column too.
    way.fills = step.own && static_cast<unsigned>(step.index) < columns;
    if (!way.fills) continue;
    way.index = static_cast<unsigned>(step.index);
    way.way = ReadWayOf(m_pclTabColumn[way.index]);
    way.memo = step.memo;
    if (step.flagged && !step.memo && !step.place.memo && step.place.flags != nullptr) {
      way.flag = step.place.flags;
      way.mask = step.place.mask;
    }
  }
  m_nFillWaysStamp = stamp;
  m_nFillWaysDescriptions = m_nDescriptionsMade;
  m_nFillWaysColumns = m_nColumnCount;
  return TRUE;
}

int CMySQLStatementSQL::nFillSteps(const SGVFillStep* plan, uint64_t stamp, int from, int steps,
                                   bool* failed) {
  *failed = false;
  // Without a row or the result's descriptions, bGetValue decides.
  if (m_pRow == nullptr || m_pLengths == nullptr || m_pclTabColumn == nullptr) return from;
  if (stamp == 0 || stamp != m_nFillWaysStamp || m_nFillWaysDescriptions != m_nDescriptionsMade ||
      m_nFillWaysColumns != m_nColumnCount || m_aFillWays.size() != static_cast<size_t>(steps)) {
    if (stamp == 0 || !_bMakeFillWays(plan, stamp, steps)) return from;
  }
  // The row's own, read once: the conversions change none of them.
  const MYSQL_ROW row = m_pRow;
  const unsigned long* lengths = m_pLengths;
  const unsigned codePage = static_cast<unsigned>(m_pclCnx->nGetConnectionCodePage());
  const SFillWay* ways = m_aFillWays.data();
  int i = from;
  for (; i < steps; ++i) {
    const SFillWay& way = ways[i];
    if (!way.fills) break;
    // The column's own value (bSetValueFromStep's), not a class's override.
    CGVConvertVariant* target = way.column->CGVColumn::pclGetGVValue();
    if (target == nullptr) break;
    const SGVFillStep& step = *way.step;
    if (way.memo) g_BeginFillStep(way.column, step, target);
    const char* text = row[way.index];
    if (text == nullptr) {
      target->SetNull();
    } else if (!_bSetValueFromText(target, way.index, way.way, text, lengths[way.index], codePage)) {
      g_EndFillStep(step, target, FALSE);
      *failed = true;
      return i;
    } else if (way.flag != nullptr && !target->bIsNull()) {
      // A value read sets its item's bit; its bytes are the value's.
      *way.flag = static_cast<uint8_t>(*way.flag | way.mask);
      continue;
    }
    g_EndFillStep(step, target, TRUE);
  }
  return i;
}

BOOL CMySQLStatementSQL::bGetValue(CAny* value, unsigned int column, unsigned int options) {
  if (m_pRow != nullptr && m_pLengths != nullptr && m_pclTabColumn != nullptr &&
      column < static_cast<unsigned>(m_nColumnCount) && m_pclCnx->nGetConnectionCodePage() == 65001) {
    const char* text = m_pRow[column];
    unsigned long n = m_pLengths[column];
    const CGVColumnSQL& description = m_pclTabColumn[column];
    // What the variant's path does with the text before converting it: a
    // date without the minus signs (the host's compact form); binary
    // strings and blobs are bytes, not UTF-8.
    char compact[40];
    bool asText = true;
    switch (description.m_nNativeType) {
      case 10:
      case 12:
        if (text != nullptr) {
          if (n >= sizeof compact) {
            asText = false;
            break;
          }
          unsigned long kept = 0;
          for (unsigned long i = 0; i < n; ++i) {
            if (text[i] != '-') compact[kept++] = text[i];
          }
          text = compact;
          n = kept;
        }
        break;
      case 15:
      case 16:
      case 249:
      case 250:
      case 251:
      case 252:
      case 253:
      case 254:
      case 255:
        asText = description.m_nCollation != kCollationBinary;
        break;
      default:
        break;
    }
    // Room kept by the statement: a text needs no conversion variant.
    if (asText) {
      const int put = CGVConvertVariant::g_nPutServerText(value, text, n, &m_strTextRoom);
      if (put >= 0) return put;
    }
  }
  return CGVStatementSQL::bGetValue(value, column, options);
}

// ---- Columns ----

BOOL CMySQLStatementSQL::_bInitTabGVColumn() {
  ++m_nDescriptionsMade;
  // A statement's first result starts from those its connection's last
  // statement left.
  if (m_pclKeptColumns == nullptr && m_pclTabColumn == nullptr) {
    if (std::unique_ptr<SMySQLKeptColumns> left = _pclGetMySQLConnection()->TakeKeptColumns()) {
      m_pclKeptColumns = std::exchange(left->pclColumns, nullptr);
      m_nKeptColumns = std::exchange(left->nCount, 0);
      m_aShapes = std::move(left->aShapes);
      left->aShapes.clear();
      if (m_strTextRoom.pszGetBuffer() == nullptr) m_strTextRoom = std::move(left->strTextRoom);
      left->strTextRoom.ReleaseDynStr();
      if (m_pstColumnsHolder == nullptr) m_pstColumnsHolder = std::move(left);
    }
  }
  // The last result's descriptions, when it had as many columns.
  CGVColumnSQL* kept = m_pclKeptColumns;
  const bool reuse = kept != nullptr && m_nKeptColumns == m_nColumnCount &&
                     m_aShapes.size() == static_cast<size_t>(m_nColumnCount);
  m_pclKeptColumns = nullptr;
  m_nKeptColumns = 0;
  if (!reuse) delete[] kept;
  _FreeTabGVColumn();
  if (m_nColumnCount <= 0) {
    if (reuse) delete[] kept;
    return FALSE;
  }
  m_pclTabColumn = reuse ? kept : new (std::nothrow) CGVColumnSQL[static_cast<size_t>(m_nColumnCount)];
  if (m_pclTabColumn == nullptr) {
    m_pclError->AddError(GV_ERRORTYPE_GENERAL, kUserErrorNoMemory, MYSQL_CLASS_STATEMENT, kSiteNoColumns, m_pclCnx);
    return FALSE;
  }
  if (!reuse) m_aShapes.assign(static_cast<size_t>(m_nColumnCount), SColumnShape());
  MYSQL_RES* result = m_pResult;
  MYSQL_FIELD* fields = nullptr;
  if (result == nullptr ||
      !_bGuarded(kSiteFetchFields, [&] { fields = g_pfn_mysql_fetch_fields(result); }) || fields == nullptr) {
    _FreeTabGVColumn();
    m_aShapes.clear();
    return FALSE;
  }
  const SMySQLFieldLayout& layout = g_GetMySQLFieldLayout(CGVConnectionDescription::m_nClientVersionMajor,
                                                          CGVConnectionDescription::m_nClientVersionMinor);
  const unsigned codePage = static_cast<unsigned>(m_pclCnx->nGetConnectionCodePage());
  const CMySQLConnection* connection = _pclGetMySQLConnection();
  // Every column's record, then its description unless its shape is
  // unchanged.
  const auto describe = [&](auto read) {
    for (int i = 0; i < m_nColumnCount; ++i) {
      const SMySQLField field = read(static_cast<unsigned>(i));
      // A streamed result's field records know no longest value: the
      // held rows do.
      m_llLongestValuesTotal += m_stHeld.held && static_cast<size_t>(i) < m_stHeld.longest.size()
                                    ? m_stHeld.longest[static_cast<size_t>(i)]
                                    : field.nMaxLength;
      const char* name = field.pszName != nullptr ? field.pszName : "";
      SColumnShape& shape = m_aShapes[static_cast<size_t>(i)];
      // A width of 0 takes the longest values so far: never kept.
      if (static_cast<long long>(field.nLength) > 0 && shape.length == field.nLength && shape.type == field.nType &&
          shape.decimals == field.nDecimals && shape.flags == field.nFlags && shape.collation == field.nCollation &&
          shape.codePage == codePage && std::strcmp(shape.name.c_str(), name) == 0)
        continue;
      shape = SColumnShape{name, field.nLength, field.nType, field.nDecimals, field.nFlags, field.nCollation, codePage};
      CGVColumnSQL& column = m_pclTabColumn[i];
      column.m_csName.SetANSIEx(name, -1, codePage);
      column.m_llDisplayLength = static_cast<int64_t>(field.nLength);
      if (static_cast<long long>(field.nLength) <= 0 && m_llLongestValuesTotal != 0)
        column.m_llDisplayLength = static_cast<int64_t>(m_llLongestValuesTotal);
      column.m_nNativeType = field.nType;
      column.m_nDecimalDigits = static_cast<int>(field.nDecimals);
      column.m_nCollation = field.nCollation;
      column.m_nIntegerDigits = 0;
      if (field.nType == 0 || field.nType == 246)
        column.m_nIntegerDigits = g_nMySQLDecimalIntegerDigits(field);
      const int length =
          column.m_llDisplayLength > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(column.m_llDisplayLength);
      connection->ConvertItemType(&column.m_eItemType, &column.m_nSize, static_cast<int>(field.nType), length,
                                  column.m_nIntegerDigits, column.m_nDecimalDigits, column.m_nCollation,
                                  (field.nFlags & kMySQLUnsignedFieldFlag) != 0);
      // A column of bytes whose item type is a text says what it is, so
      // that a host can tell its values from texts; a YEAR and a TIME too,
      // so that their literals are the column's.
      const wchar_t* typeName = NativeTypeName(field.nType, field.nCollation);
      if (typeName != nullptr) {
        column.m_csNativeTypeText.Set(typeName);
      } else {
        column.m_csNativeTypeText.Vide();
      }
    }
  };
  // The layout of the libraries in use is read with constant offsets.
  if (&layout == &g_stMySQLFieldLayout51) {
    describe([fields](unsigned i) { return g_ReadMySQLField<g_stMySQLFieldLayout51>(fields, i); });
  } else {
    describe([fields, &layout](unsigned i) { return layout.Read(fields, i); });
  }
  return TRUE;
}

// ---- Closing ----

BOOL CMySQLStatementSQL::_bCloseParse() {
  BOOL result = TRUE;
  // A streamed result is read to its end, and the results after it, on the
  // server's time.
  std::optional<CGVConnectionWait> wait;
  if (m_pResult != nullptr && (m_bUseResultNotRead || m_bResultsPending)) wait.emplace(m_pclCnx);
  if (m_pResult != nullptr) {
    // A streamed result keeps the connection until it is read to its end.
    if (m_bUseResultNotRead) {
      while (__pFetchRow() != nullptr) {
      }
      m_bUseResultNotRead = FALSE;
    }
    MYSQL_RES* freed = m_pResult;
    if (!_bGuarded(kSiteFree, [&] { g_pfn_mysql_free_result(freed); })) result = FALSE;
    // The results of the statements after a streamed one, which it leaves
    // on the handle; an error of one of them is the text's error.
    if (m_bResultsPending) {
      m_bResultsPending = FALSE;
      if (!_bDrainResults(kSiteDrainNext)) result = FALSE;
    }
    m_pResult = nullptr;
    m_pRow = nullptr;
    m_pLengths = nullptr;
    m_llRowCount = 0;
    m_nColumnCount = 0;
    m_llCurrentRow = -1;
    m_stHeld.Clear();
  }
  m_bResultOpen = FALSE;
  return result;
}

// ---- Errors ----

void CMySQLStatementSQL::_InitExecuteError(unsigned int classNumber, unsigned int site, const wchar_t* text,
                                           long length, unsigned int options) {
  CGVStatementSQL::_InitExecuteError(classNumber, site, text, length, options);
  if (m_pclError->dwGetDataBaseErrorCode() != kServerGone || m_pclError->bNoDetails()) return;
  if (s_pclDriver == nullptr) return;
  CGVError* probe = s_pclDriver->pclAllocError();
  if (probe == nullptr) return;
  probe->AddRef();
  probe->SetNoDetails(TRUE);
  // Asked on the connection's own path: a session lost outside a
  // transaction is reopened there (once, for the next operations too);
  // inside one nothing is sent and the error stays the bare one.
  CAny limit;
  const BOOL known = _bAskPacketLimit(probe, &limit);
  probe->nRelease();
  if (!known) return;
  int packetLimit = 0;
  if (limit.bIsNull() || limit.__nCastTo(KSTYPE_I4, nullptr, 0) >= 100 || limit.nGetINT(&packetLimit) != 0) return;
  if (text == nullptr) text = L"";
  if (length < 0) length = static_cast<long>(std::wcslen(text));
  // The limit counts the bytes the statement takes in the session's code
  // page, not its characters.
  const CMySQLText sent(text, static_cast<unsigned>(m_pclCnx->nGetConnectionCodePage()));
  if (packetLimit <= 0 || static_cast<unsigned long>(packetLimit) >= sent.nLength()) return;
  CTString head;
  head.Set(text, static_cast<int>(length < kStatementHeadLength ? length : kStatementHeadLength));
  const wchar_t* dataSource = m_pclCnx->pszGetDataBaseForErrors();
  m_pclError->AddErrorFirst(GV_ERRORTYPE_GENERAL, MYSQL_CLASS_STATEMENT, kSitePacketLimit, m_pclCnx,
                            kUserErrorPacketLimit, dataSource != nullptr ? dataSource : L"",
                            static_cast<int>(kServerGone), packetLimit, static_cast<int>(sent.nLength()),
                            head.pszGet());
  m_pclError->SetDataBaseErrorCode(kServerGone);
}

BOOL CMySQLStatementSQL::_bAskPacketLimit(CGVError* error, CAny* limit) {
  if (!m_pclCnx->bIsOpen()) return FALSE;
  CMySQLStatementSQL* question = new (std::nothrow) CMySQLStatementSQL(m_pclCnx, error);
  if (question == nullptr) return FALSE;
  question->AddRef();
  CAny value;
  value.__SetType(KSTYPE_VIDE, 0);
  const BOOL asked = question->bGetRequestedValue(&value, 1, L"show variables like 'max_allowed_packet'");
  question->nRelease();
  if (!asked || value.nGetTypeCode() == KSTYPE_VIDE) return FALSE;
  *limit = value;
  return TRUE;
}
