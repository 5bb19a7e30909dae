// The statement's running side: executing its command, moving through the
// SQL result with or without the record cache, reading the following window
// of rows, filling the current record (rows deleted through this program
// skipped, rows modified through it shown), re-reading the row last read,
// counting and reading single values.
#include <ov/IGVDataSourceDescription.h>
#include <ov/IGVItemDescription.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "access/GVDataAccess.h"
#include "access/GVRecordCache.h"
#include "access/GVServerTexts.h"
#include "access/GVStatement.h"
#include "access/GVStatementSQL.h"
#include "access/GVTableCacheIndex.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVDriverSQL.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "model/GVColumn.h"
#include "model/GVColumnMemoRead.h"
#include "model/GVFillStep.h"
#include "model/GVFillStepRun.h"
#include "model/GVItemDescription.h"
#include "model/GVRecord.h"
#include "model/GVRecordValue.h"
#include "runtime/TStringConcat.h"
#include "runtime/UserErrors.h"
#include "sql/GVFilter.h"
#include "sql/GVRecherche.h"

namespace {

constexpr int kSiteRunWithoutKind = 5;
constexpr int kSiteUpdateNoRow = 12;
constexpr int kSiteWriteWarnings = 24;
// The debug message that introduces the record an UPDATE did not find.
constexpr unsigned kMessageRecordAsText = 28591;

eGV_PARSEDIRECTION Swapped(eGV_PARSEDIRECTION direction) {
  switch (direction) {
    case GV_PARSE_FIRST: return GV_PARSE_LAST;
    case GV_PARSE_LAST: return GV_PARSE_FIRST;
    case GV_PARSE_NEXT: return GV_PARSE_PREVIOUS;
    case GV_PARSE_PREVIOUS: return GV_PARSE_NEXT;
    default: return direction;
  }
}

}  // namespace

// ---- The SQL statement ----

BOOL CGVStatement::_bAllocStatementSQL() {
  if (m_pclStatementSQL != nullptr) return TRUE;
  CGVConnectionDescription* connection = pclGetConnectionNoRef();
  CGVDriverSQL* driverSQL = CGVDriver::s_pclGetDriverSQL();
  if (connection == nullptr || driverSQL == nullptr || m_pclError == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  m_pclStatementSQL = driverSQL->pclAllocStatementSQL(connection, m_pclError);
  if (m_pclStatementSQL == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  m_pclStatementSQL->AddRef();
  return TRUE;
}

void CGVStatement::_ResetStatementSQL() {
  _MakeOriginals();
  _FreeRecordSaveTab();
  if (m_pclStatementSQL != nullptr) m_pclStatementSQL->bReset();
}

void CGVStatement::_CopySQLError() {
  if (m_pclStatementSQL == nullptr || m_pclError == nullptr) return;
  CGVError* sqlError = m_pclStatementSQL->pclGetError();
  if (sqlError != nullptr && sqlError != m_pclError) m_pclError->Copy(sqlError);
}

// ---- Closing ----

void CGVStatement::ResetQuery() {
  Close();
  m_bFetched = 0;
  if (m_pclCommand != nullptr) {
    CGVCommand* command = m_pclCommand;
    m_pclCommand = nullptr;
    command->nRelease();
  }
}

void CGVStatement::Close() {
  _MakeOriginals();
  _FreeRecordSaveTab();
  if (!m_bFetchingNextBlock) {
    m_clFilterSave.SetFilter(nullptr);
    if (m_pclDataAccess != nullptr) m_pclDataAccess->ClosingStatement(this);
    m_bStarted = 0;
    m_bCurrentRowDeleted = 0;
    m_llWindowOffset = 0;
    m_llCurrentRow = -1;
    EnableCache(0);
  }
  if (!m_bFetchingNextBlock || m_pclDataAccess == nullptr || m_pclDataAccess->pclGetTableCacheNoRef() == nullptr)
    _InvalidatePositionRowIds();
  bSetParseNeedUpdate(GV_PARSENEEDUPDATE_NONE, -1);
  m_bWindowAtFirstRow = 1;
  m_bCurrentRowDeleted = 0;
  _ResetStatementSQL();
}

// ---- Execution ----

BOOL CGVStatement::bExecute(GV_WRITEPARSEFLAGS flags, eGV_ST_PREPARE prepare) {
  m_bEndReached = 0;
  if (m_bStarted) Close();
  if (!m_bFetchingNextBlock) _ReleaseStmtOriginalRecord();
  if (m_pclCommand == nullptr || m_pclCommand->bIsEmpty()) return TRUE;
  if (!bExecuteDirect(flags, prepare)) return FALSE;
  if (m_pclDataAccess != nullptr && m_pclDataAccess->pclGetImportedDataSourceDesc() == nullptr &&
      (m_pclCommand->eGetQueryType() == GV_QUERYTYPE_SELECT || m_pclCommand->bIsUncorrected()))
    m_pclDataAccess->bInitImportedDataSourceDesc(this);
  return TRUE;
}

BOOL CGVStatement::bExecuteDirectNewCommand(CGVCommand* command, GV_WRITEPARSEFLAGS flags, eGV_ST_PREPARE prepare) {
  _SetQuery(command);
  return bExecuteDirect(flags, prepare);
}

BOOL CGVStatement::bExecuteDirect(GV_WRITEPARSEFLAGS, eGV_ST_PREPARE) {
  if (m_pclCommand == nullptr) return FALSE;
  // The SQL statement drops its result before it runs the text.
  _MakeOriginals();
  // A command run again with only its integer literal changed (a key
  // search) gives its ASCII text as bytes, to a session that sends them as
  // they are. Any other: the wide text goes to the SQL statement, which
  // refuses a character the session cannot carry rather than send it
  // changed.
  const char* ascii = m_pclStatementSQL != nullptr && m_pclStatementSQL->bSendsAsciiAsItself()
                          ? m_pclCommand->pszGetRewrittenSQLAscii()
                          : nullptr;
  const wchar_t* text = ascii == nullptr ? m_pclCommand->pszGetFormatedSQLW(GV_PARAMCONV_ALL) : nullptr;
  if (ascii == nullptr && text == nullptr) return FALSE;
  BOOL ran = TRUE;
  if (ascii != nullptr || text[0] != 0) {
    // The SQL statement resets itself before it runs a text.
    if (m_pclStatementSQL == nullptr && !_bAllocStatementSQL()) return FALSE;
    ran = ascii != nullptr ? m_pclStatementSQL->bExecuteDirect(ascii, 0)
                           : m_pclStatementSQL->bExecuteDirect(text, nullptr, 0);
    if (!ran) _CopySQLError();
    if (ran && m_pclCommand->eGetQueryType() == GV_QUERYTYPE_UPDATE) {
      unsigned long affected = 0;
      if (m_pclStatementSQL->bGetAffected_rows(&affected) && affected == 0 && m_pclCurrentRecord != nullptr) {
        _AddUserError(GV_ERRORTYPE_NOROWCHANGED, kUserErrorRecordNotFound, kSiteUpdateNoRow, m_csItemName.pszGet(),
                      nullptr);
        CXYStringConcat<wchar_t> record(256);
        m_pclCurrentRecord->CurrentRecordToString(&record);
        m_pclError->AddDebugMessage(kMessageRecordAsText);
        m_pclError->AddDebugMessageNoFormat(record.m_nLength != 0 ? record.m_pszBuffer : L"");
        ran = FALSE;
      }
    }
    const eGVQUERYTYPE kind = m_pclCommand->eGetQueryType();
    const unsigned warnings = m_pclStatementSQL != nullptr ? m_pclStatementSQL->nGetWarningCount() : 0;
    if (ran && warnings != 0 && (kind == GV_QUERYTYPE_INSERT || kind == GV_QUERYTYPE_UPDATE)) {
      // The server stored a value as another and said so (a lenient SQL
      // mode): the row is written, and the write answers with this
      // warning-level error once it has done the rest of its work.
      _AddUserError(GV_ERRORTYPE_GENERAL, kUserErrorCompletedWithWarnings, kSiteWriteWarnings, m_csItemName.pszGet(),
                    nullptr);
      CTString count;
      count.printf(L"The server gave the write %u warning(s): a value may be stored as another.", warnings);
      m_pclError->AddDebugMessageNoFormat(count.pszGet());
      if (m_pclDataAccess != nullptr) m_pclDataAccess->NoteWriteWarnings();
    }
  }
  const int64_t limit = m_pclCommand->llGetRowLimit();
  const int64_t rows = m_pclStatementSQL != nullptr ? m_pclStatementSQL->llGetRowCount() : 0;
  m_llLimitReached = limit > 0 && limit == rows ? limit : -1;
  m_bWindowAtFirstRow = m_pclCommand->llGetStartOffset() <= 0 ? 1 : 0;
  return ran;
}

BOOL CGVStatement::bPrepare(CGVCommand* command, GV_WRITEPARSEFLAGS flags) {
  _SetQuery(command);
  if (flags & 2) return TRUE;
  return _bPrepare();
}

BOOL CGVStatement::_bPrepare() {
  if (m_pclCommand == nullptr) return FALSE;
  _MakeOriginals();
  if (m_pclStatementSQL != nullptr) {
    m_pclStatementSQL->bReset();
  } else if (!_bAllocStatementSQL()) {
    return FALSE;
  }
  CTStringConcatAW* text = m_pclCommand->pclGetFormatedSQL(GV_PARAMCONV_ALL);
  return text != nullptr && m_pclStatementSQL->bPrepareSQL(text);
}

BOOL CGVStatement::bExecutePreparedQuery(GV_WRITEPARSEFLAGS flags, int refreshParameters) {
  if (m_pclCommand == nullptr) return FALSE;
  if (refreshParameters && !m_pclCommand->bUpdateParametersValues()) return FALSE;
  if (m_pclTableCacheIndex == nullptr && m_pclCommand->eGetQueryType() == GV_QUERYTYPE_NONE) {
    _AddUserError(GV_ERRORTYPE_GENERAL, kUserErrorNoQueryKind, kSiteRunWithoutKind, m_csItemName.pszGet(),
                  nullptr);
    return FALSE;
  }
  Close();
  return _bExecutePreparedQuery(flags);
}

BOOL CGVStatement::_bExecutePreparedQuery(GV_WRITEPARSEFLAGS flags) {
  _MakeOriginals();
  return m_pclStatementSQL != nullptr && m_pclStatementSQL->bExecutePreparedQuery(flags);
}

// ---- The statement original record ----

void CGVStatement::_ReleaseStmtOriginalRecord() {
  // The record's original may share the memos made now.
  _MakeOriginals();
  if (m_pclStmtOriginalRecord != nullptr) {
    CGVRecordValue* value = m_pclStmtOriginalRecord;
    m_pclStmtOriginalRecord = nullptr;
    // Held by nobody else, it is kept to be filled again by the next row
    // (as a new value would be).
    if (m_pclSpareOriginalRecord == nullptr && value->nGetRefCount() == 1 && value->nGetExternalRefCount() == 0 &&
        value->pclGetError() == m_pclError) {
      m_pclSpareOriginalRecord = value;
      value->ReleaseValuesKeepingRoom();
    } else {
      value->nRelease();
    }
  }
  m_nDuplicateCount = 0;
}

BOOL CGVStatement::_bAllocStmtOriginalRecord() {
  if (m_pclStmtOriginalRecord != nullptr) return TRUE;
  m_pclStmtOriginalRecord = new (std::nothrow) CGVRecordValue(m_pclError);
  if (m_pclStmtOriginalRecord == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  m_pclStmtOriginalRecord->AddRef();
  return TRUE;
}

BOOL CGVStatement::bSetStmtOriginalRecord(int direction, bool* copied) {
  if (copied != nullptr) *copied = false;
  // Every path that moved to the row made the memos of the row before.
  _MakeOriginals();
  if (m_eNeedUpdate == GV_PARSENEEDUPDATE_REFIND) bSetParseNeedUpdate(GV_PARSENEEDUPDATE_NONE, -1);
  if (direction == GV_PARSE_CURRENT && m_nSavedRecordSlot != -1 && m_pclDataAccess != nullptr) {
    const int slot = m_pclDataAccess->nKeepCurrentRecordSave();
    if (slot != -1) {
      const ePARSENEEDUPDATECAUSE cause = m_eNeedUpdate;
      // A kept save carries no count: the statement's reference holds it.
      bSetParseNeedUpdate(cause, slot);
    }
    return TRUE;
  }
  if (m_pclCurrentRecord == nullptr) return FALSE;
  CGVRecordValue* current = m_pclCurrentRecord->pclGetCurrentRecordValue();
  const bool reused = m_pclStmtOriginalRecord == nullptr && current != nullptr && m_pclSpareOriginalRecord != nullptr;
  if (reused) {
    m_pclStmtOriginalRecord = m_pclSpareOriginalRecord;
    m_pclSpareOriginalRecord = nullptr;
  } else if (m_pclStmtOriginalRecord == nullptr) {
    if (!_bAllocStmtOriginalRecord()) return FALSE;
  } else if (direction == GV_PARSE_FIRST || direction == GV_PARSE_LAST) {
    m_nDuplicateCount = 0;
  } else if (direction == GV_PARSE_NEXT || direction == GV_PARSE_PREVIOUS) {
    // The current row against the row read before (what the record's
    // bEquals asks of its current row).
    const bool same = current != nullptr && current->bEquals(m_pclStmtOriginalRecord, 0);
    m_nDuplicateCount = same ? m_nDuplicateCount + 1 : 0;
  }
  if (current == nullptr) return FALSE;
  if (reused ? !m_pclStmtOriginalRecord->bCopyRecordValueAsNew(current)
             : !m_pclStmtOriginalRecord->bCopyRecordValue(current, CGVRecordValue::COPY_ALL))
    return FALSE;
  if (copied != nullptr) *copied = true;
  m_pclCurrentRecord->SetDuplicateCount(m_nDuplicateCount);
  return TRUE;
}

// ---- Originals left to the result (see GVStatement.h) ----

bool CGVStatement::_bCanLeaveOriginals() const {
  // The plan the last fill used (the flag is false without one); the fill
  // of the move may make it again: the move checks the flag once more.
  return m_pclStmtOriginalRecord != nullptr && m_pclStmtOriginalRecord->pclGetGVZBRecord() != nullptr &&
         m_pclCurrentRecord != nullptr && m_pclCurrentRecord->pclGetGVZBRecord() != nullptr &&
         m_pclDataAccess != nullptr && m_pclDataAccess->pclGetCurrentRecordNoRef() == m_pclCurrentRecord &&
         m_pclCurrentRecord->bFillPlanReadsEveryMemo();
}

void CGVStatement::_MakeOriginals(bool withMemos) {
  const bool forRecord = m_pclCurrentRecord != nullptr && m_pclCurrentRecord->pGetOriginalSource() == this;
  if (!m_bStmtOriginalMemosPending && !forRecord) return;
  if (forRecord) m_pclCurrentRecord->ForgetOriginalSource();
  _MakeOriginalsNow(forRecord, withMemos);
}

void CGVStatement::g_MakeRecordOriginal(void* statement) {
  static_cast<CGVStatement*>(statement)->_MakeOriginalsNow(true, true);
}

void CGVStatement::_MakeOriginalsNow(bool forRecord, bool withMemos) {
  const bool forStatement = m_bStmtOriginalMemosPending && m_pclStmtOriginalRecord != nullptr;
  // A block that waits is made with the memos (a row that cannot be read
  // leaves it as it was, as it leaves them).
  const bool block = m_bStmtOriginalBlockPending;
  m_bStmtOriginalMemosPending = false;
  m_bStmtOriginalBlockPending = false;
  // The record no longer names this statement as its source: its accessor
  // answers at once.
  CGVRecordValue* original =
      forRecord && m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetOriginalRecordValue() : nullptr;
  if (!forStatement) {
    // (Never so: a record's original left to this statement is the row of
    // the statement original record left with it.)
    if (original != nullptr && withMemos) _bReadRowMemos(original);
    return;
  }
  // A row that cannot be read again leaves a waiting block the current
  // record's as it stands: the row as read, and what the host wrote since.
  if (block && !withMemos) {
    const CGVRecordValue* current =
        m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetCurrentRecordValue() : nullptr;
    if (current != nullptr && current->pclGetGVZBRecord() != nullptr)
      m_pclStmtOriginalRecord->bCopyGVZBRecord(current->pclGetGVZBRecord());
  }
  const BOOL read = withMemos && (block ? _bReadRowBlockAndMemos(m_pclStmtOriginalRecord)
                                        : _bReadRowMemos(m_pclStmtOriginalRecord));
  if (original == nullptr) return;
  // The row's block is the statement original's, copied at the move; the
  // memo set is shared, as the copies of a move share it
  // (bSetCurrentRecordReadSharing).
  if (const CGVZBRecord* block = m_pclStmtOriginalRecord->pclGetGVZBRecord())
    original->bCopyGVZBRecord(block);
  if (read) original->ShareTabMemoValue(m_pclStmtOriginalRecord);
}

BOOL CGVStatement::_bReadRowMemos(CGVRecordValue* target) {
  CGVStatementSQL* sql = m_pclStatementSQL;
  if (m_pclCurrentRecord == nullptr || sql == nullptr || sql->bNoCurrentRow()) return FALSE;
  int steps = 0;
  const SGVFillStep* plan = m_pclCurrentRecord->pGetFillPlan(&steps);
  if (plan == nullptr) return FALSE;
  for (int i = 0; i < steps; ++i) {
    if (plan[i].own && plan[i].memo && _nReadRowMemo(plan[i], target, nullptr) == 0) return FALSE;
  }
  return g_bKeepServerTexts(m_pclCurrentRecord, sql, target);
}

int CGVStatement::_nReadRowMemo(const SGVFillStep& step, CGVRecordValue* target, CGVConvertVariant** read) {
  // The memo's slot is its place among the record's memo columns (the
  // current record's slots, CGVRecord::bShareCurrentRecordMemoValue).
  const CGVRefArray<CGVColumn>* memos = m_pclCurrentRecord->pclGetTabColumnMemo();
  int slot = 0;
  while (slot < memos->nGetNbElement() && memos->tGetAt(slot) != step.column) ++slot;
  if (slot == memos->nGetNbElement()) return -1;
  CGVConvertVariant* value = target->pclGetMemoValueToWrite(slot, step.column->CGVColumn::pclGetGVValue());
  if (value == nullptr) return 0;
  // The fill's own read of the value (FillFromStep), into this value.
  g_MakeMemoValueReady(step, value);
  if (step.index < 0 || !m_pclStatementSQL->bGetValue(value, static_cast<unsigned int>(step.index), 0)) {
    value->SetNull();
    _CopySQLError();
    return 0;
  }
  if (read != nullptr) *read = value;
  return 1;
}

BOOL CGVStatement::_bReadRowBlockAndMemos(CGVRecordValue* target) {
  CGVStatementSQL* sql = m_pclStatementSQL;
  if (m_pclCurrentRecord == nullptr || sql == nullptr || sql->bNoCurrentRow()) return FALSE;
  int steps = 0;
  const SGVFillStep* plan = m_pclCurrentRecord->pGetFillPlan(&steps);
  CGVRecordValue* currentValue = m_pclCurrentRecord->pclGetCurrentRecordValue();
  CGVZBRecord* current = currentValue != nullptr ? currentValue->pclGetGVZBRecord() : nullptr;
  CGVZBRecord* into = target->pclGetGVZBRecord();
  if (plan == nullptr || current == nullptr || into == nullptr || !into->Copy(current)) return FALSE;
  // A plan that does not write into the current record's block only (it
  // has no probe) leaves the target the current record's bytes as they
  // stand, and its memos read.
  const uint64_t stamp = m_pclCurrentRecord->nGetFillPlanStamp();
  if (!m_clProbe.bOfPlan(stamp)) m_clProbe.Find(stamp, plan, steps, current);
  if (m_clProbe.bNone()) return _bReadRowMemos(target);
  BOOL read = TRUE;
  for (int i = 0; i < steps && read; ++i) {
    const SGVFillStep& step = plan[i];
    if (!step.memo) {
      read = _bFillStep(step);
      continue;
    }
    // A memo into the target's slot, its state into the block as the
    // fill's end of step sets it.
    CGVConvertVariant* value = nullptr;
    const int memo = _nReadRowMemo(step, target, &value);
    if (memo == 0) read = FALSE;
    if (memo > 0 && step.flagged) CGVZBRecord::g_SetDefinedAt(step.place, !value->bIsNull());
  }
  // The row's block to the target, the current record's own bytes back.
  uint8_t* row = current->pbyGetNullValuesFlags();
  std::swap_ranges(row, row + current->nGetBlockLength(), into->pbyGetNullValuesFlags());
  return read && g_bKeepServerTexts(m_pclCurrentRecord, sql, target);
}

// Inline in _SetStmtOriginalLeavingMemos, on every one-row move.
[[gnu::always_inline]] inline bool CGVStatement::_bProbeTellsApart(const CGVZBRecord* from) {
  const uint64_t stamp = m_pclCurrentRecord->nGetFillPlanStamp();
  if (!m_clProbe.bOfPlan(stamp)) {
    int steps = 0;
    const SGVFillStep* plan = m_pclCurrentRecord->pGetFillPlan(&steps);
    m_clProbe.Find(stamp, plan, steps, from);
    // The bytes kept of a waiting block were another plan's probe.
    if (m_bStmtOriginalBlockPending) return false;
  }
  const CGVZBRecord* into = m_pclStmtOriginalRecord->pclGetGVZBRecord();
  if (m_clProbe.bNone() || into->nGetBlockLength() != from->nGetBlockLength() ||
      into->nGetFlagFieldSize() != from->nGetFlagFieldSize())
    return false;
  const uint8_t* before = m_bStmtOriginalBlockPending ? m_clProbe.pbyKept() : m_clProbe.pbyIn(into->pbyGetValues());
  return m_clProbe.bDiffers(from->pbyGetValues(), before);
}

// Inline in _bEndMove, on every one-row move.
[[gnu::always_inline]] inline void CGVStatement::_SetStmtOriginalLeavingMemos(int direction) {
  const CGVRecordValue* current = m_pclCurrentRecord->pclGetCurrentRecordValue();
  CGVZBRecord* into = m_pclStmtOriginalRecord->pclGetGVZBRecord();
  const CGVZBRecord* from = current->pclGetGVZBRecord();
  const bool step = direction == GV_PARSE_NEXT || direction == GV_PARSE_PREVIOUS;
  m_pclStmtOriginalRecord->SetState(current->eGetState());
  // A row the probe tells from the row before is not its duplicate: its
  // block waits on the result with its memos, its probe's bytes kept.
  if (_bProbeTellsApart(from)) {
    m_clProbe.Keep(from->pbyGetValues());
    m_nDuplicateCount = 0;
    m_bStmtOriginalBlockPending = true;
    m_bStmtOriginalMemosPending = true;
    m_pclCurrentRecord->SetDuplicateCount(0);
    return;
  }
  // Rows alike there are compared whole: a block of the row before that
  // waits is made first, from that row (the one the move left, then the
  // result stands again on the row reached).
  if (m_bStmtOriginalBlockPending) {
    const int64_t at = m_pclStatementSQL->llGetCurrentRow();
    _MakeOriginalsAtRow(direction == GV_PARSE_NEXT ? at - 1 : at + 1, true);
  }
  // Then the block (bCopyRecordValue's, in place), compared first. The
  // duplicate count compares the records without their memos
  // (bEquals(value, 0)): the statement original's block is the row
  // before's block, as a whole copy leaves it, so the count is the one the
  // whole copy gives.
  bool same = false;
  const BOOL copied = into->CopyComparing(from, step, &same);
  if (direction == GV_PARSE_FIRST || direction == GV_PARSE_LAST) {
    m_nDuplicateCount = 0;
  } else if (step) {
    m_nDuplicateCount = same ? m_nDuplicateCount + 1 : 0;
  }
  m_bStmtOriginalMemosPending = copied || m_pclStmtOriginalRecord->bCopyGVZBRecord(from);
  if (m_bStmtOriginalMemosPending) m_pclCurrentRecord->SetDuplicateCount(m_nDuplicateCount);
}

// ---- Record-save table ----

void CGVStatement::_FreeRecordSaveTab() {
  if (m_pnRecordSaveTab == nullptr) return;
  for (int64_t i = 0; i < m_llRecordSaveTabSize; ++i) {
    const uint32_t entry = m_pnRecordSaveTab[i];
    if (entry != kNoRecordSave && entry != kRowDeleted && m_pclDataAccess != nullptr)
      m_pclDataAccess->nReleaseRecordSave(static_cast<int>(entry));
  }
  delete[] m_pnRecordSaveTab;
  m_pnRecordSaveTab = nullptr;
  m_llRecordSaveTabSize = 0;
  m_nDeletedRows = 0;
}

BOOL CGVStatement::_bAllocRecordSaveTab() {
  if (m_pnRecordSaveTab != nullptr) return TRUE;
  const int64_t rows = m_pclStatementSQL != nullptr ? m_pclStatementSQL->llGetRowCount() : 0;
  if (rows <= 0 || rows >= CGVStatementSQL::kUnknownRowCount) return FALSE;
  m_pnRecordSaveTab = new (std::nothrow) uint32_t[static_cast<size_t>(rows)];
  if (m_pnRecordSaveTab == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  for (int64_t i = 0; i < rows; ++i) m_pnRecordSaveTab[i] = kNoRecordSave;
  m_llRecordSaveTabSize = rows;
  m_nDeletedRows = 0;
  return TRUE;
}

uint32_t CGVStatement::_nGetRecordSaveEntry(int64_t row) const {
  if (m_pnRecordSaveTab == nullptr || row < 0 || row >= m_llRecordSaveTabSize) return kNoRecordSave;
  return m_pnRecordSaveTab[row];
}

BOOL CGVStatement::bKeepModifiedRecordSave(long row, int slot) {
  if (m_pclStatementSQL == nullptr) return FALSE;
  // -1: the row the statement stands on (the SQL result's current row).
  int64_t at = row == -1 ? m_pclStatementSQL->llGetCurrentRow() : row;
  if (!_bAllocRecordSaveTab()) return FALSE;
  if (at < 0 || at >= m_llRecordSaveTabSize) return TRUE;
  uint32_t& entry = m_pnRecordSaveTab[at];
  if (entry == kRowDeleted) --m_nDeletedRows;
  if (entry != kNoRecordSave && entry != kRowDeleted && m_pclDataAccess != nullptr)
    m_pclDataAccess->nReleaseRecordSave(static_cast<int>(entry));
  entry = static_cast<uint32_t>(slot);
  if (m_pclDataAccess != nullptr) m_pclDataAccess->AddRefRecordSave(slot);
  return TRUE;
}

BOOL CGVStatement::bSaveDeletedRecord(long row) {
  int64_t at = row;
  if (row == -1) {
    if (m_eNeedUpdate == GV_PARSENEEDUPDATE_REFIND) {
      m_eNeedUpdate = GV_PARSENEEDUPDATE_REBUILD;
      return TRUE;
    }
    if (m_eNeedUpdate == GV_PARSENEEDUPDATE_REBUILD) return TRUE;
    at = m_llCurrentRow;
  }
  // Marks go by the SQL result's rows: the current row less the window's
  // offset.
  const int64_t sqlRow = at - m_llWindowOffset;
  const int64_t rows = m_pclStatementSQL != nullptr ? m_pclStatementSQL->llGetRowCount() : 0;
  if (sqlRow < 0 || sqlRow >= rows) return TRUE;
  if (!_bAllocRecordSaveTab()) return FALSE;
  uint32_t& entry = m_pnRecordSaveTab[sqlRow];
  if (entry == kRowDeleted) return TRUE;
  if (entry != kNoRecordSave && m_pclDataAccess != nullptr)
    m_pclDataAccess->nReleaseRecordSave(static_cast<int>(entry));
  entry = kRowDeleted;
  ++m_nDeletedRows;
  if (at == m_llCurrentRow) m_bCurrentRowDeleted = 1;
  return TRUE;
}

// ---- Moves on the SQL result ----

int64_t CGVStatement::_llUpdateStep(int64_t from, int64_t step, int* outOfRange, int64_t* moved) const {
  const int64_t n = m_pclStatementSQL != nullptr ? m_pclStatementSQL->llGetRowCount() : 0;
  if (m_nDeletedRows <= 0 || m_pnRecordSaveTab == nullptr) {
    const int64_t target = from + step;
    if (target >= 0 && target <= n - 1) {
      *outOfRange = 0;
      if (moved != nullptr) *moved = step >= 0 ? step : -step;
      return step;
    }
    *outOfRange = 1;
    // The rows really there: from before the first row (-1) or past the
    // last (n), every row counts.
    if (moved != nullptr) {
      if (step <= 0)
        *moved = from >= n ? n : (from < 0 ? 0 : from);
      else
        *moved = from < 0 ? n : (n - 1 - from > 0 ? n - 1 - from : 0);
    }
    return step;
  }
  const int64_t wanted = step >= 0 ? step : -step;
  const int64_t unit = step >= 0 ? 1 : -1;
  int64_t counted = 0;
  int64_t corrected = 0;
  int64_t row = from;
  while (counted < wanted) {
    row += unit;
    if (row < 0 || row >= n) {
      *outOfRange = 1;
      if (moved != nullptr) *moved = counted;
      return corrected + unit;
    }
    corrected += unit;
    if (_nGetRecordSaveEntry(row) != kRowDeleted) ++counted;
  }
  *outOfRange = 0;
  if (moved != nullptr) *moved = counted;
  return corrected;
}

BOOL CGVStatement::_bMove(int64_t from, int64_t step, int* outOfRange, int64_t* moved) {
  const int64_t corrected = _llUpdateStep(from, step, outOfRange, moved);
  if (*outOfRange) return TRUE;
  const int64_t target = from + corrected;
  if (target == m_pclStatementSQL->llGetCurrentRow() && !m_pclStatementSQL->bNoCurrentRow()) {
    *outOfRange = 0;
    return TRUE;
  }
  if (target != m_pclStatementSQL->llGetCurrentRow() + 1 && !m_pclStatementSQL->bDataSeek(static_cast<long>(target))) {
    _CopySQLError();
    return FALSE;
  }
  if (!m_pclStatementSQL->bFetch(0)) {
    _CopySQLError();
    return FALSE;
  }
  *outOfRange = m_pclStatementSQL->bNoCurrentRow() ? 1 : 0;
  return TRUE;
}

BOOL CGVStatement::_bFetch(eGV_PARSEDIRECTION direction, int, int* outOfRange, long count, long* moved) {
  *outOfRange = 1;
  _MakeOriginals();
  int dir = count == 0 ? GV_PARSE_CURRENT : static_cast<int>(direction);
  if (m_pclStatementSQL == nullptr || !m_pclStatementSQL->bResultOpen()) return TRUE;
  const int64_t n = m_pclStatementSQL->llGetRowCount();
  if (n <= 0) return TRUE;
  int64_t movedRows = 0;
  BOOL done = TRUE;
  const int64_t current = m_pclStatementSQL->llGetCurrentRow();
  switch (dir) {
    case GV_PARSE_FIRST: done = _bMove(-1, count, outOfRange, &movedRows); break;
    case GV_PARSE_LAST: done = _bMove(n, -static_cast<int64_t>(count), outOfRange, &movedRows); break;
    case GV_PARSE_NEXT: done = _bMove(current, count, outOfRange, &movedRows); break;
    case GV_PARSE_PREVIOUS: done = _bMove(current, -static_cast<int64_t>(count), outOfRange, &movedRows); break;
    case GV_PARSE_CURRENT: *outOfRange = m_pclStatementSQL->bNoCurrentRow() ? 1 : 0; break;
    default: break;
  }
  if (moved != nullptr) *moved = static_cast<long>(movedRows);
  if (!done) return FALSE;
  m_llCurrentRow = m_llWindowOffset + m_pclStatementSQL->llGetCurrentRow();
  m_bCurrentRowDeleted = 0;
  if (!*outOfRange && !m_pclStatementSQL->bNoCurrentRow()) return _bUpdateGVRecord(direction);
  return TRUE;
}

// ---- Filling the current record ----

// The statement original record is set once, by the browse move that
// called this (setting it here too would count the row as its own
// duplicate).
BOOL CGVStatement::_bUpdateGVRecord(eGV_PARSEDIRECTION) {
  const uint32_t entry = _nGetRecordSaveEntry(m_pclStatementSQL->llGetCurrentRow());
  if (entry != kNoRecordSave && entry != kRowDeleted && m_pclDataAccess != nullptr) {
    // A row modified through this program shows its modified values.
    if (!m_pclDataAccess->bRestoreOriginalRecordSave(static_cast<int>(entry))) return FALSE;
    return m_pclDataAccess->bCopyOriginalRecordToCurrentRecord();
  }
  return _bUpdateGVRecordFromDB();
}

// _bUpdateGVRecordFromDB is with the columns' fill step (GVSQLColumnRead.cpp).

// ---- Moving through the record cache ----

void CGVStatement::_RestaureRecordFromCache(int row) {
  CGVRecordValue* original = m_pclCurrentRecord->pclGetOriginalRecordValue();
  if (original == nullptr || !m_pclRecordCache->bGetAt(original, static_cast<unsigned int>(row))) return;
  if (m_pclDataAccess != nullptr)
    m_pclDataAccess->bCopyOriginalRecordToCurrentRecord();
  else
    m_pclCurrentRecord->bCopyOriginalRecordToCurrentRecord();
  m_bFromCache = 1;
  m_bFetched = 0;
  m_nReachedDuplicates = -1;
}

BOOL CGVStatement::_bFetchAndCache(eGV_PARSEDIRECTION direction, int read, int* outOfRange, long count,
                                   long* moved) {
  if (!_bFetch(direction, read, outOfRange, count, moved)) return FALSE;
  if (!*outOfRange) {
    m_nReachedDuplicates = -1;
    if (read && m_pclRecordCache != nullptr) {
      const int64_t row = count + m_pclRecordCache->nGetRecordNbr() - 1;
      if (m_pclRecordCache->Insere(m_pclCurrentRecord->pclGetCurrentRecordValue(), static_cast<unsigned>(row)) < 0)
        return FALSE;
      m_llCurrentRow = row;
      m_bCurrentRowDeleted = 0;
    }
    SetParseStarted();
    return TRUE;
  }
  if (_bMustReadNextBloc(direction)) return _bFetchNextBloc(direction, read, outOfRange, count);
  return TRUE;
}

BOOL CGVStatement::_bMustReadNextBloc(eGV_PARSEDIRECTION direction) const {
  // A window being read never asks for another: its own end is the end.
  if (m_bFetchingNextBlock) return FALSE;
  const bool cacheIncomplete = m_pclRecordCache == nullptr || !bCacheEnabled() ||
                               !(m_pclRecordCache->nGetFlags() & CGVRecordCache::kFetchComplete);
  if (m_llLimitReached > 0 && cacheIncomplete) return TRUE;
  return !m_bWindowAtFirstRow && direction == GV_PARSE_PREVIOUS;
}

BOOL CGVStatement::_bFetchCacheEnabled(eGV_PARSEDIRECTION direction, int, long count, long* moved,
                                       int* outOfRange) {
  bool last = direction == GV_PARSE_LAST;
  if (m_bFetchingNextBlock) {
    if (direction == GV_PARSE_FIRST) direction = GV_PARSE_NEXT;
    if (direction == GV_PARSE_LAST) direction = GV_PARSE_PREVIOUS;
    m_llWindowOffset = m_pclRecordCache->nGetRecordNbr();
    last = false;
  }
  const bool complete = (m_pclRecordCache->nGetFlags() & CGVRecordCache::kFetchComplete) != 0;
  int64_t toRead = 0;
  if (!(last && !complete)) {
    long target = -1;
    if (m_pclTableCacheIndex != nullptr) {
      int row = -1;
      unsigned int duplicate = 0;
      if (!m_pclTableCacheIndex->bGetRecordPosition(direction, static_cast<int>(count), &row, &duplicate))
        return FALSE;
      target = row;
    } else {
      target = m_pclRecordCache->nGetPosition(static_cast<long>(m_llCurrentRow), direction, count);
    }
    if (!m_pclRecordCache->bMustFetch(static_cast<int>(target)) || target < 0) {
      if (target < 0 || target >= m_pclRecordCache->nGetRecordNbr()) {
        *outOfRange = 1;
        return TRUE;
      }
      m_llCurrentRow = target;
      m_bCurrentRowDeleted = 0;
      _RestaureRecordFromCache(static_cast<int>(target));
      *outOfRange = 0;
      return TRUE;
    }
    toRead = target - m_pclRecordCache->nGetRecordNbr() + 1;
  }
  // Rows are read forward from the SQL result into the cache.
  *outOfRange = 0;
  while (last ? !*outOfRange : toRead > 0) {
    if (!_bFetchAndCache(GV_PARSE_NEXT, 1, outOfRange, 1, nullptr)) {
      m_bFetched = 0;
      return FALSE;
    }
    if (*outOfRange) break;
    --toRead;
  }
  if (*outOfRange && bCacheEnabled()) m_pclRecordCache->SetFetchComplete();
  if (!*outOfRange) m_bFetched = 1;
  if (last) {
    // The cache now holds every row: the move counts from its end, so that
    // a move of n rows back from past the last row lands on the n-th last.
    const long target = m_pclRecordCache->nGetPosition(static_cast<long>(m_llCurrentRow), GV_PARSE_LAST, count);
    if (target >= 0 && target < m_pclRecordCache->nGetRecordNbr()) {
      m_llCurrentRow = target;
      _RestaureRecordFromCache(static_cast<int>(target));
      *outOfRange = 0;
      m_bFetched = 1;
    } else {
      *outOfRange = 1;
      m_bFetched = 0;
    }
  }
  if (moved != nullptr) *moved = count;
  return TRUE;
}

BOOL CGVStatement::_bFetchCacheDisabled(eGV_PARSEDIRECTION direction, int read, long count, long* moved,
                                        int* outOfRange) {
  if (!_bFetch(direction, read, outOfRange, count, moved)) return FALSE;
  if (*outOfRange && _bMustReadNextBloc(direction)) {
    if (!_bFetchNextBloc(direction, read, outOfRange, count)) return FALSE;
  }
  m_bFetched = !*outOfRange && m_pclStatementSQL != nullptr && !m_pclStatementSQL->bNoCurrentRow() ? 1 : 0;
  return TRUE;
}

BOOL CGVStatement::_bFetchNextBloc(eGV_PARSEDIRECTION direction, int read, int* outOfRange, long count) {
  if (m_pclDataAccess == nullptr) return TRUE;
  _MakeOriginals();
  // A window that ended among the host's search's matches (the first
  // one, on the search's own condition, or one after it along them) is
  // followed by the next of the matches only: the server's condition says
  // which rows match, as it did for the first window. The rows past them
  // are the search's to continue with (CGVDataAccess::_bContinueSearch).
  // A window of a region of the search (the search's continuation, a
  // browse placed again while it is in force) is followed by the same
  // region.
  // A generic search on an ENUM or SET key, whose matches stand in runs
  // of the key's order, reads the rows past its value (or before it) by
  // their condition in every window too: a window bounded by the key alone
  // would hold the matches between them.
  if (!bExistUserSearch())
    m_eSearchRegion = kRegionNone;
  else if (m_eSearchRegion == kRegionNone && m_pclSearch != nullptr &&
           m_pclSearch->eGetState() == CGVRecherche::STATE_ACTIVE)
    m_eSearchRegion = kRegionMatches;
  else if (m_eSearchRegion == kRegionNone && m_nRunsDirection != 0 && m_pclSearch != nullptr &&
           m_pclSearch->eGetState() == CGVRecherche::STATE_CONTINUING)
    m_eSearchRegion = m_nRunsDirection > 0 ? kRegionAfter : kRegionBefore;
  m_bFetchingNextBlock = 1;
  m_pclDataAccess->UpdateLargestRowLength(nGetRowMaxLen());
  if (direction == GV_PARSE_FIRST) direction = GV_PARSE_NEXT;
  if (direction == GV_PARSE_LAST) direction = GV_PARSE_PREVIOUS;
  if (bInvertFetch() && m_pclTableCacheIndex == nullptr) direction = Swapped(direction);
  CGVRecordValue* kept = nullptr;
  if (bCacheEnabled() && m_pclRecordCache->nGetRecordNbr() > 0 && _bAllocStmtOriginalRecord()) {
    kept = m_pclStmtOriginalRecord->pclGetClone(CGVRecordValue::COPY_ALL);
    if (kept != nullptr) kept->AddRef();
    m_pclRecordCache->bGetAt(m_pclStmtOriginalRecord,
                             static_cast<unsigned>(m_pclRecordCache->nGetRecordNbr() - 1));
  }
  const BOOL done = m_pclDataAccess->bGoToStmtOriginalRecord(0, this, read, direction, count);
  m_nReachedDuplicates = done && !m_bOutOfRange ? m_nDuplicateCount : -1;
  // The key search only chose where the window starts: the rows before it
  // are the cache's or the previous window's, never the search's.
  DesactivateRecherche();
  *outOfRange = m_bOutOfRange;
  m_bFetchingNextBlock = 0;
  m_bWindowAtFirstRow = 0;
  if (kept != nullptr) {
    if (!done || *outOfRange) m_pclStmtOriginalRecord->bCopyRecordValue(kept, CGVRecordValue::COPY_ALL);
    kept->nRelease();
  }
  return done;
}

BOOL CGVStatement::bFetchFollowingRegion(eGV_PARSEDIRECTION direction, int read, long count) {
  const eSEARCHREGION following = eFollowingRegion(m_eSearchRegion, direction);
  if (following == kRegionNone) return TRUE;
  m_eSearchRegion = following;
  m_bRawFound = 0;
  _MakeOriginals();
  // The window's own order (_bFetchNextBloc turns it back).
  if (m_pclTableCacheIndex == nullptr && bInvertFetch()) direction = Swapped(direction);
  _StartMove(direction);
  int outOfRange = 1;
  // The first window of the region, however its read ends.
  struct SOpening {
    explicit SOpening(int* flag) : flag(flag) { *flag = 1; }
    ~SOpening() { *flag = 0; }
    SOpening(const SOpening&) = delete;
    SOpening& operator=(const SOpening&) = delete;
    int* flag;
  };
  BOOL done = FALSE;
  {
    const SOpening opening(&m_bOpeningRegion);
    done = _bFetchNextBloc(direction, read, &outOfRange, count);
  }
  return _bEndMove(direction, read, done, outOfRange);
}

// ---- The browse move ----

BOOL CGVStatement::bFetch(eGV_PARSEDIRECTION direction, int read, long count, long* moved) {
  m_bRawFound = 0;
  _MakeOriginals();
  if (m_pclTableCacheIndex == nullptr && bInvertFetch()) {
    if (direction == GV_PARSE_FIRST || direction == GV_PARSE_LAST) m_nDuplicateCount = 0;
    direction = Swapped(direction);
  }
  // A browse started and up to date stands where it is: nothing to find
  // again in a table cache (_bFindPlaceInTableCache's first answer).
  if ((!m_bStarted || m_eNeedUpdate != GV_PARSENEEDUPDATE_NONE) && !_bFindPlaceInTableCache(direction, &count))
    return FALSE;
  _StartMove(direction);
  int outOfRange = 1;
  BOOL done = bCacheEnabled() ? _bFetchCacheEnabled(direction, read, count, moved, &outOfRange)
                              : _bFetchCacheDisabled(direction, read, count, moved, &outOfRange);
  return _bEndMove(direction, read, done, outOfRange);
}

void CGVStatement::_StartMove(eGV_PARSEDIRECTION direction) {
  m_nLastDirection = direction;
  m_bFromCache = 0;
  m_bFetched = 0;
  m_bOutOfRange = 1;
  m_bFound = m_bRawFound;
}

BOOL CGVStatement::_bEndMove(eGV_PARSEDIRECTION direction, int read, BOOL done, int outOfRange,
                             bool leaveOriginals) {
  if (done) {
    if (!outOfRange) {
      const bool searching =
          m_pclSearch != nullptr && m_pclSearch->eGetState() != CGVRecherche::STATE_INACTIVE;
      m_bRawFound = searching ? m_pclSearch->bZTrouve() : 1;
      if (leaveOriginals) {
        // The originals wait on the result's row (the caller checked
        // _bCanLeaveOriginals, and that `read` is set).
        _SetStmtOriginalLeavingMemos(direction);
        m_pclDataAccess->SetCurrentRecordReadLeavingOriginal(&g_MakeRecordOriginal, this);
      } else {
        bool copied = false;
        bSetStmtOriginalRecord(direction, &copied);
        // The record's original and the statement's are copies of the same
        // row: they share its memos rather than copy them twice.
        const CGVRecordValue* copy = copied ? m_pclStmtOriginalRecord : nullptr;
        if (read && m_pclDataAccess != nullptr) m_pclDataAccess->bSetCurrentRecordReadSharing(0, copy);
        if (read && m_pclDataAccess == nullptr) m_pclCurrentRecord->bCopyCurrentRecordToOriginalRecord(copy);
      }
      if (m_nReachedDuplicates != -1) {
        if (m_nDuplicateCount != m_nReachedDuplicates) {
          m_nDuplicateCount = m_nReachedDuplicates;
          m_pclCurrentRecord->SetDuplicateCount(m_nDuplicateCount);
        }
        m_nReachedDuplicates = -1;
      }
    } else {
      m_bRawFound = 0;
      m_nReachedDuplicates = -1;
    }
  } else {
    outOfRange = 1;
    m_bRawFound = 0;
    m_nReachedDuplicates = -1;
  }
  m_bOutOfRange = outOfRange;
  // The user search finds every row while it has no item (bGetZTrouve).
  // A window of a region of the search holds the rows the server's
  // conditions put there: found in the matches, not found elsewhere.
  if (m_bInternalSearchPrepared || m_pclTableCacheIndex != nullptr) {
    if (m_eSearchRegion != kRegionNone && !outOfRange)
      m_bFound = m_bRawFound = m_eSearchRegion == kRegionMatches ? 1 : 0;
    else
      m_bFound = bExistUserSearch() ? m_clUserSearch.bGetZTrouve(m_pclCurrentRecord) : TRUE;
  } else {
    m_bFound = m_bRawFound;
  }
  SetParseStarted();
  return done;
}

BOOL CGVStatement::bPlainStepAtHand(eGV_PARSEDIRECTION direction) {
  if (!m_bStarted || m_eNeedUpdate != GV_PARSENEEDUPDATE_NONE || m_bEndReached || m_bFetchingNextBlock)
    return FALSE;
  if (m_pclTableCacheIndex != nullptr || m_pnRecordSaveTab != nullptr || m_pclCurrentRecord == nullptr ||
      m_pclDataAccess == nullptr)
    return FALSE;
  if (m_pclRecordCache != nullptr && (m_pclRecordCache->nGetFlags() & CGVRecordCache::kEnabled) != 0)
    return FALSE;
  if (bTurnsBackOnRuns(direction, false)) return FALSE;
  // The filter saved when the browse started (bFilterChanged; a null
  // filter is an inactive one).
  if (m_pclFilter != nullptr ? !m_clFilterSave.bFilterEquals(m_pclFilter)
                             : m_clFilterSave.bGetActive() != FALSE)
    return FALSE;
  const CGVStatementSQL* sql = m_pclStatementSQL;
  if (sql == nullptr || !sql->bResultOpen()) return FALSE;
  const bool inverted = m_pclCommand != nullptr && m_pclCommand->bIsInverted();
  const bool forward = (direction == GV_PARSE_NEXT) != inverted;
  const int64_t target = sql->llGetCurrentRow() + (forward ? 1 : -1);
  if (target < 0 || target >= sql->llGetRowCount()) return FALSE;
  // Against the fetch order: a statement that cannot read backward places
  // its browse again (the data access's _bFetch).
  return forward || bCanFetchBackward();
}

BOOL CGVStatement::bFetchPlainStep(eGV_PARSEDIRECTION direction, int read, long* moved) {
  m_bRawFound = 0;
  if (m_pclCommand != nullptr && m_pclCommand->bIsInverted()) direction = Swapped(direction);
  _StartMove(direction);
  // _bFetchCacheDisabled's move of one row (_bFetch, _bMove): no row is
  // marked, the target is a row of the result.
  CGVStatementSQL* sql = m_pclStatementSQL;
  const int64_t current = sql->llGetCurrentRow();
  const int64_t target = direction == GV_PARSE_NEXT ? current + 1 : current - 1;
  if (moved != nullptr) *moved = 1;
  // The row reached leaves its memos to the result when the originals take
  // it (`read`). Memos that wait on the row the result stands on are then
  // replaced by the move, or made from that row again when the move fails
  // (the originals stay the row before's); without `read` they are made
  // before the result moves.
  const bool leave = read && _bCanLeaveOriginals();
  if (!leave) _MakeOriginals();
  const bool waiting = m_bStmtOriginalMemosPending ||
                       (m_pclCurrentRecord != nullptr && m_pclCurrentRecord->pGetOriginalSource() == this);
  int outOfRange = 1;
  BOOL done = TRUE;
  bool left = false;
  if ((target != current + 1 && !sql->bDataSeek(static_cast<long>(target))) || !sql->bFetch(0)) {
    _CopySQLError();
    done = FALSE;
    if (waiting) _MakeOriginalsAtRow(current, false);
  }
  if (done) {
    outOfRange = sql->bNoCurrentRow() ? 1 : 0;
    m_llCurrentRow = m_llWindowOffset + sql->llGetCurrentRow();
    m_bCurrentRowDeleted = 0;
    // No record save names the row: it is filled from the server's values.
    if (!outOfRange) done = _bUpdateGVRecordFromDB();
    left = leave && done && !outOfRange && m_pclCurrentRecord->bFillPlanReadsEveryMemo();
    if (waiting && !left) _MakeOriginalsAtRow(current, true);
    if (done && outOfRange && _bMustReadNextBloc(direction))
      done = _bFetchNextBloc(direction, read, &outOfRange, 1);
    if (done)
      m_bFetched = !outOfRange && m_pclStatementSQL != nullptr && !m_pclStatementSQL->bNoCurrentRow() ? 1 : 0;
  }
  return _bEndMove(direction, read, done, outOfRange, left);
}

void CGVStatement::_MakeOriginalsAtRow(int64_t row, bool back) {
  CGVStatementSQL* sql = m_pclStatementSQL;
  const bool had = !sql->bNoCurrentRow();
  const int64_t at = sql->llGetCurrentRow();
  if (!had || at != row) {
    if (!sql->bDataSeek(static_cast<long>(row)) || !sql->bFetch(0) || sql->bNoCurrentRow()) {
      // The row cannot be read again: the originals take its block, their
      // memos stay as they were.
      _MakeOriginals(false);
      return;
    }
  }
  _MakeOriginals();
  // The result stands again on the row the move left it on. (A move that
  // left no row does not reach here: bPlainStepAtHand's row is in the
  // result.)
  if (back && had && at != row && sql->bDataSeek(static_cast<long>(at))) sql->bFetch(0);
}

BOOL CGVStatement::bFetchData(eGV_PARSEDIRECTION direction, int* outOfRange, CAny* values, int max) {
  const BOOL done = bFetch(direction, 1, 1);
  if (outOfRange != nullptr) *outOfRange = m_bOutOfRange;
  if (!done || m_bOutOfRange || values == nullptr) return done;
  const int n = std::min(max, m_pclCurrentRecord->nGetColumnCount());
  for (int i = 0; i < n; ++i)
    if (!m_pclCurrentRecord->pclGetColumnNoRef(i)->bGetCurrentValue(&values[i], 0)) return FALSE;
  return TRUE;
}

// ---- Re-reading the row last read ----

BOOL CGVStatement::bMove(long, int read) {
  ResetQuery();
  EnableCache(0);
  CHeldRef<CGVCommand> condition(_pclNewCommand());
  CHeldRef<CGVCommand> command(_pclNewCommand());
  if (condition.get() == nullptr || command.get() == nullptr) return FALSE;
  if (!_bAddWHERELatestRead(condition.get(), FALSE, nullptr, nullptr)) return FALSE;
  if (!bBuildQuerySELECT(command.get(), 0, nullptr, 1, condition.get())) return FALSE;
  if (!bExecute(0, read ? GV_ST_PREPARE_DIRECT : GV_ST_PREPARE_NONE)) return FALSE;
  return bFetch(GV_PARSE_FIRST, read, 1);
}

// ---- The record cache ----

void CGVStatement::EnableCache(int on) {
  if (on) {
    if (m_pclRecordCache == nullptr) {
      m_pclRecordCache = new (std::nothrow) CGVRecordCache();
      if (m_pclRecordCache == nullptr) {
        CGVDriver::g_SetErrorNoMemory(m_pclError);
        return;
      }
      m_pclRecordCache->AddRef();
      m_pclRecordCache->SetGrowStep(500, 2 * 1024 * 1024);
    }
    m_pclRecordCache->SetEnabled(1);
    if (m_pclRecordCache->nGetRecordNbr() == 0) _SetBestCacheMethod();
    return;
  }
  if (m_pclRecordCache == nullptr) return;
  if (m_pclRecordCache->nGetRefCount() <= 1) {
    m_pclRecordCache->SupprimeTout();
    m_pclRecordCache->SetEnabled(0);
  } else {
    CGVRecordCache* shared = m_pclRecordCache;
    m_pclRecordCache = nullptr;
    shared->nRelease();
  }
}

void CGVStatement::EmptyCache() {
  if (m_pclRecordCache != nullptr) m_pclRecordCache->SupprimeTout();
}

BOOL CGVStatement::bCacheEnabled() const {
  return m_pclRecordCache != nullptr && (m_pclRecordCache->nGetFlags() & CGVRecordCache::kEnabled) != 0;
}

BOOL CGVStatement::bCacheCompleted() const {
  return bCacheEnabled() && (m_pclRecordCache->nGetFlags() & CGVRecordCache::kFetchComplete) != 0;
}

void CGVStatement::_SetRecordCache(CGVRecordCache* cache) {
  if (cache == m_pclRecordCache) return;
  if (cache != nullptr) cache->AddRef();
  if (m_pclRecordCache != nullptr) m_pclRecordCache->nRelease();
  m_pclRecordCache = cache;
}

// ---- Counts ----

BOOL CGVStatement::bGetNbEnr(long* count, unsigned int flags, int) {
  if (count == nullptr) return FALSE;
  if (m_pclDataAccess != nullptr && m_pclDataAccess->bIsQuery() && !pclGetConnectionNoRef()->bSupportSubQuery()) {
    // Counted by reading every row of the query.
    *count = 0;
    ResetQuery();
    EnableCache(0);
    CHeldRef<CGVCommand> command(_pclNewCommand());
    if (command.get() == nullptr ||
        !m_pclDataAccess->bBuildSelect(command.get(), this, nullptr, 1, 0, nullptr))
      return FALSE;
    command->SetRowLimit(-1);
    if (!bExecuteDirectNewCommand(command.get(), 0, GV_ST_PREPARE_DIRECT)) return FALSE;
    int outOfRange = 1;
    if (!_bFetch(GV_PARSE_FIRST, 0, &outOfRange, 1, nullptr)) return FALSE;
    long rows = 0;
    while (!outOfRange) {
      ++rows;
      if (!_bFetch(GV_PARSE_NEXT, 0, &outOfRange, 1, nullptr)) return FALSE;
    }
    *count = rows;
    return TRUE;
  }
  ResetQuery();
  EnableCache(0);
  CHeldRef<CGVCommand> command(_pclNewCommand());
  if (command.get() == nullptr || !_bBuildQueryCOUNT(command.get(), flags, 0)) {
    *count = -1;
    return FALSE;
  }
  CAny value;
  const BOOL read = bGetRequestedValue(&value);
  ResetQuery();
  if (!read) {
    *count = -1;
    return FALSE;
  }
  int64_t number = 0;
  if (value.bIsNull() || value.__nCastTo(KSTYPE_I8, nullptr, 0) >= 100 || value.nGetINT_64(&number) != 0) {
    *count = -1;
    return FALSE;
  }
  *count = static_cast<long>(number);
  return TRUE;
}

BOOL CGVStatement::bGetNbEnrCurrentParse(long* count, unsigned int flags, int withFilter) {
  if (count == nullptr) return FALSE;
  const bool filterUnchanged = m_clFilterSave.bFilterEquals(m_pclFilter) != 0;
  const bool filterOk = !withFilter || !bExistFilter();
  if (bCacheCompleted() && !bExistRechercheObject() && filterUnchanged && filterOk) {
    if ((m_nStoredFlags & GV_WPF_CONTINUE) && (flags & GV_WPF_CONTINUE)) {
      *count = m_pclRecordCache->nGetRecordNbr() - m_pclRecordCache->nGetDeletedNbr();
      return TRUE;
    }
  }
  if (m_bStarted && m_llLimitReached <= 0 && m_bWindowAtFirstRow && !bExistRechercheObject() && filterUnchanged &&
      filterOk && m_eNeedUpdate != GV_PARSENEEDUPDATE_REBUILD && m_pclStatementSQL != nullptr) {
    if (m_pclTableCacheIndex != nullptr)
      *count = m_pclTableCacheIndex->nGetRecordNbr();
    else
      *count = static_cast<long>(m_pclStatementSQL->llGetRowCount() - m_nDeletedRows);
    return TRUE;
  }
  return FALSE;
}

// ---- Single values ----

BOOL CGVStatement::bGetRequestedValue(CAny* value) {
  if (!bExecute(0x10000, GV_ST_PREPARE_DIRECT)) return FALSE;
  return bGetResultValue(value, 0);
}

BOOL CGVStatement::bGetResultValue(CAny* value, unsigned int column) {
  if (m_pclStatementSQL == nullptr) return FALSE;
  _MakeOriginals();
  if (!m_pclStatementSQL->bFetch(0)) {
    _CopySQLError();
    return FALSE;
  }
  return bGetSQLColumnValue(value, column);
}

BOOL CGVStatement::bGetSQLColumnValue(CGVConvertVariant* value, unsigned int column) {
  if (m_pclStatementSQL == nullptr) return FALSE;
  if (!m_pclStatementSQL->bGetValue(value, column, 0)) {
    _CopySQLError();
    return FALSE;
  }
  return TRUE;
}

BOOL CGVStatement::bGetSQLColumnValue(CAny* value, unsigned int column) {
  if (m_pclStatementSQL == nullptr) return FALSE;
  if (!m_pclStatementSQL->bGetValue(value, column, 0)) {
    _CopySQLError();
    return FALSE;
  }
  return TRUE;
}

BOOL CGVStatement::_vbGetQueryResult(CAny* values, unsigned int n) {
  if (m_pclStatementSQL == nullptr) return FALSE;
  _MakeOriginals();
  if (!m_pclStatementSQL->bFetch(0)) {
    _CopySQLError();
    return FALSE;
  }
  for (unsigned int i = 0; i < n; ++i)
    if (!bGetSQLColumnValue(&values[i], i)) return FALSE;
  return TRUE;
}

BOOL CGVStatement::bExecuteAndFetch(CAny* values, int n, eGV_ST_PREPARE prepare) {
  BOOL done = bExecute(0, prepare);
  if (done) done = bFetch(GV_PARSE_FIRST, 0, 1);
  if (done && values != nullptr && n > 0) done = _vbGetQueryResult(values, static_cast<unsigned>(n));
  Close();
  return done;
}

// ---- After a write ----

BOOL CGVStatement::bUpdateRecordAfterInsert(eGVQUERYTYPE, int flags) {
  if (flags & (GV_WPF_RECREATE | GV_WPF_KEEP_AUTO_ID)) return TRUE;
  CGVColumn* id = m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnIDAutoNoRef() : nullptr;
  if (id == nullptr) return TRUE;
  CAny value;
  if (pclGetConnectionNoRef()->bSupportInsertReturning()) {
    if (!bGetResultValue(&value, 0)) return FALSE;
  }
  return id->bSetValue(&value, 0);
}

BOOL CGVStatement::bUpdateRecordAfterUpdate(eGVQUERYTYPE, int flags) {
  if (flags & (GV_WPF_RECREATE | GV_WPF_KEEP_AUTO_ID)) return TRUE;
  CGVColumn* id = m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnIDAutoNoRef() : nullptr;
  if (id == nullptr) return TRUE;
  // An identifier that kept its mark and its bytes would be written back
  // as it stands (its value read then set again gives the same bytes, NULL
  // zeroed bytes).
  if (!id->bValueModified()) return TRUE;
  CAny value;
  if (!id->bGetOriginalValue(&value, 0)) return FALSE;
  return id->bSetValue(&value, 0);
}

BOOL CGVStatement::bReadComputedColumns() {
  if (m_pclCurrentRecord == nullptr) return TRUE;
  std::vector<CGVColumn*> computed;
  for (int i = 0; i < m_pclCurrentRecord->nGetColumnCount(); ++i) {
    CGVColumn* column = m_pclCurrentRecord->pclGetColumnNoRef(i);
    if (column->bIsComposedKey()) break;
    CGVItemDescription* imported = column->piGetImportedItemDescNoRef();
    if (imported != nullptr && imported->vbIsComputedColumnAll()) computed.push_back(column);
  }
  if (computed.empty()) return TRUE;
  ResetQuery();
  EnableCache(0);
  CHeldRef<CGVCommand> condition(_pclNewCommand());
  CHeldRef<CGVCommand> command(_pclNewCommand());
  if (condition.get() == nullptr || command.get() == nullptr) return FALSE;
  // The row as written: the record's values now, not those it was read
  // with (a computed column's own value is stale and takes no part).
  BOOL limitOne = FALSE;
  if (!_bAddWHERECurrentRecord(condition.get(), FALSE, nullptr, &limitOne)) return FALSE;
  if (!bBuildQuerySELECT(command.get(), 0, nullptr, 1, condition.get())) return FALSE;
  if (!bExecute(0, GV_ST_PREPARE_DIRECT)) return FALSE;
  if (m_pclStatementSQL == nullptr) return FALSE;
  if (!m_pclStatementSQL->bFetch(0)) {
    _CopySQLError();
    return FALSE;
  }
  if (m_pclStatementSQL->bNoCurrentRow()) return TRUE;
  for (CGVColumn* column : computed)
    if (!column->bSetValueFromDB(this, 0)) return FALSE;
  return TRUE;
}

// ---- Memos ----

BOOL CGVStatement::bGetBLOB(IGVItemDescription* item, CAny* value) {
  return g_bReadRecordMemo(m_pclCurrentRecord, item, value);
}

BOOL CGVStatement::bExtraitMemo(IGVItemDescription* item, const wchar_t* path) {
  CGVColumn* column = m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnNoRef(item) : nullptr;
  return column != nullptr && column->bZExtraitMemo(path);
}
