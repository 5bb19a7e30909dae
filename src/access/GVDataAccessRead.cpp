// The data access's reading side: which statement serves a browse, when it
// runs its SELECT again, the SELECT's row limit and start offset, re-reading
// the current record, the out-of-file state and the record in the host's
// layout.
#include <ov/GVItemType.h>
#include <ov/IGVDataSourceDescription.h>
#include <ov/IGVItemDescription.h>

#include "access/GVDataAccess.h"
#include "access/GVStatement.h"
#include "access/GVTableCache.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "driver/LibraryEntry.h"
#include "model/GVColumn.h"
#include "model/GVKeyIdentity.h"
#include "model/GVRecord.h"
#include "model/GVRecordValue.h"
#include "model/GVZBRecord.h"
#include "runtime/STR.h"
#include "runtime/UserErrors.h"
#include "sql/SQLParserInfo.h"

namespace {

// Sites of this file's reports (class 3).
constexpr int kSiteRecordNumber = 14;
constexpr int kSiteUncorrectedFilter = 15;
constexpr int kSiteNoStatement = 17;
constexpr int kSiteAgainstFetchOrder = 27;
constexpr int kSiteOtherLayout = 29;

bool IsEnd(eGV_PARSEDIRECTION direction) { return direction == GV_PARSE_FIRST || direction == GV_PARSE_LAST; }

// The statement's row limit; 0 when it has none.
int64_t RowLimit(const CGVStatement* statement) {
  const CGVCommand* command = statement->pclGetCommandNoRef();
  const int64_t limit = command != nullptr ? command->llGetRowLimit() : -1;
  return limit > 0 ? limit : 0;
}

bool IsReal(IGVItemDescription* item) {
  const int type = item->eGVGetItemType();
  return type == GV_IT_R4 || type == GV_IT_R8;
}

}  // namespace

// ---- Browsing along an item ----

BOOL CGVDataAccess::bZLitxxx(const wchar_t* item, eGV_PARSEDIRECTION direction, int read, eGV_LOCKTYPE lockType,
                             eGV_LOCKTYPE* lockTypeOut, GV_WRITEPARSEFLAGS flags) {
  if (item == nullptr) item = _pszGetDefaultParseItem();
  if (!m_bQueryFirstRead && !IsEnd(direction)) {
    // One row on along the rows at hand, on the statement the last move
    // found by this same name (what _pclGetNewItemStatement would answer).
    CGVStatement* current = m_pclCurrentStatement;
    if (current != nullptr && m_clStatements.pclPeekLastFound(item) == current &&
        _bPlainStepAtHand(current, direction, lockType))
      return _bPlainStep(current, item, direction, read, lockType, lockTypeOut, flags);
  }
  return _bMoveAlongItem(item, direction, read, lockType, lockTypeOut, flags);
}

// Kept apart from bZLitxxx: the one-row move of every row takes none of
// its room.
[[gnu::noinline]] BOOL CGVDataAccess::_bMoveAlongItem(const wchar_t* item, eGV_PARSEDIRECTION direction, int read,
                                                      eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut,
                                                      GV_WRITEPARSEFLAGS flags) {
  CGVStatement* statement = nullptr;
  if (m_bQueryFirstRead) {
    // The host's first read of a query continues the browse its run began.
    CGVStatement* current = m_pclCurrentStatement;
    if (m_pclLatestFilter == nullptr && !(current != nullptr && current->bExistRechercheObject()) &&
        (bRequeteSansCorrection() || (flags & GV_WPF_DEFAULT_ITEM) != 0 ||
         (current != nullptr && STR_nCompareW(current->pszGetItemName(), item, 3) == 0 &&
          (current->nGetStoredFlags() & GV_WPF_DEFAULT_ITEM) == 0))) {
      flags |= GV_WPF_TABLE_CACHE;
      if ((flags & GV_WPF_NO_CACHE_NO_UNIQUE) != 0) {
        if (current != nullptr) current->EnableCache(0);
        _FreeTableCache();
      }
    }
    if ((flags & GV_WPF_CONTINUE) != 0 && current != nullptr &&
        STR_nCompareW(current->pszGetRequestedItemName(), item, 1) == 0) {
      current->AddRef();
      current->SetParseStarted();
      statement = current;
    }
  }
  m_bQueryFirstReadMove = m_bQueryFirstRead && direction == GV_PARSE_FIRST && (flags & GV_WPF_TABLE_CACHE) != 0;
  m_bQueryFirstRead = FALSE;
  if (statement == nullptr) statement = _pclGetNewItemStatement(item, direction, flags);
  if (statement == nullptr) return FALSE;
  // Held across the build, the run and the fetch, which may throw.
  CHeldRef<CGVStatement> held(statement);

  BOOL result = TRUE;
  GV_WRITEPARSEFLAGS effective = flags;
  int reexecute = 0;
  if (!IsEnd(direction)) {
    if (statement->bFilterChanged() && !statement->bSetParseNeedUpdate(GV_PARSENEEDUPDATE_REFIND)) result = FALSE;
  } else {
    reexecute = statement->bFilterChanged() ? 1 : 0;
    if ((effective & GV_WPF_TABLE_CACHE) != 0 && statement->bParseStarted() &&
        ((effective ^ statement->nGetStoredFlags()) & GV_WPF_DEFAULT_ITEM) != 0 && m_pclTableCache == nullptr)
      effective &= ~GV_WPF_TABLE_CACHE;
    // Continuing a browse from its other end: the rows at hand serve only
    // when the record cache holds the whole result.
    if (!m_bQuery && (effective & GV_WPF_TABLE_CACHE) != 0 && (effective & GV_WPF_CONTINUE) != 0) {
      const bool inverted = statement->bInvertFetch();
      if ((inverted && direction == GV_PARSE_FIRST) || (!inverted && direction == GV_PARSE_LAST)) {
        const bool whole = !statement->bExistRechercheObject() && RowLimit(statement) == 0 &&
                           statement->bCacheEnabled() && statement->bCacheCompleted();
        if (!whole) reexecute = 1;
      }
    }
    if (statement->bExistRechercheObject() &&
        (m_pclTableCache == nullptr || reexecute || (effective & GV_WPF_TABLE_CACHE) == 0)) {
      statement->DesactivateRechercheUserAndInternal();
      reexecute = 1;
    }
    statement->AnnuleRechercheUser();
    statement->SetStoredFlags(effective);
    statement->SetItemName((effective & GV_WPF_DEFAULT_ITEM) != 0 ? _pszGetDefaultParseItem() : item);
    if (reexecute || (effective & GV_WPF_TABLE_CACHE) == 0) _FreeTableCache();
    // A query whose rows would feed the table cache: its own browse, the
    // rows of a corrected text that does not limit them, or no cache asked.
    const bool direct = !m_bQuery ||
                        ((effective & GV_WPF_CONTINUE) == 0 && !bRequeteSansCorrection() && !bQueryResultsetLimited()) ||
                        (effective & (GV_WPF_NO_RECORD_CACHE | GV_WPF_NO_CACHE_NO_UNIQUE)) != 0;
    if (!direct) result = _bChooseQueryRowsSource(statement, item, effective, &reexecute);
  }
  if (result)
    result = _bFetch(statement, item, direction, 1, read, lockType, lockTypeOut, effective, reexecute);
  if (!result) _bRepriseErreurParcours(statement, item, direction);
  _EndSearchOutOfFile(statement, result);
  held.Reset();
  // A text sent as written is read through the table cache.
  if (result && bRequeteSansCorrection() && IsEnd(direction) &&
      (effective & (GV_WPF_DEFAULT_ITEM | GV_WPF_TABLE_CACHE)) == 0)
    return bZLitxxx(item, direction, read, lockType, lockTypeOut, effective | GV_WPF_TABLE_CACHE);
  return result;
}

BOOL CGVDataAccess::bSkipRecord(const wchar_t* item, eGV_PARSEDIRECTION direction, long count, int read,
                                eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut, GV_WRITEPARSEFLAGS flags) {
  if (item == nullptr) item = _pszGetDefaultParseItem();
  const CHeldRef<CGVStatement> held(_pclGetNewItemStatement(item, direction, flags));
  CGVStatement* const statement = held.get();
  if (statement == nullptr) return FALSE;
  // While the host's search is in force, each row decides what the next
  // one is (the region of the matches it stands in, the rows past them, a
  // turn back on the runs of its matches, its stop after them): a move of
  // several rows goes as that many moves of one, and ends where one of
  // them leaves the rows.
  if (!IsEnd(direction) && count > 1 && statement->bExistUserSearch()) {
    for (long i = 0; i < count; ++i) {
      if (!_bSkipAlong(statement, item, direction, 1, read, lockType, lockTypeOut, flags)) return FALSE;
      int out = 0;
      statement->ZEndehors(&out);
      if (out != 0) break;
    }
    return TRUE;
  }
  return _bSkipAlong(statement, item, direction, count, read, lockType, lockTypeOut, flags);
}

BOOL CGVDataAccess::_bSkipAlong(CGVStatement* statement, const wchar_t* item, eGV_PARSEDIRECTION direction,
                                long count, int read, eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut,
                                GV_WRITEPARSEFLAGS flags) {
  // A move from a record read under another filter finds the record again
  // under this one first, as a read of the next record does.
  if (!IsEnd(direction) && statement->bFilterChanged() &&
      !statement->bSetParseNeedUpdate(GV_PARSENEEDUPDATE_REFIND))
    return FALSE;
  // A count from an end counts the key's rows from that end, as a first or
  // last read does: the bound a window placed again from a record left on
  // the browse (the rows past the record, or before it) would count from
  // the record instead, or find none. The host's search in force keeps its
  // own rows; the table cache's rows are all at hand.
  int reexecute = 0;
  if (IsEnd(direction) && !statement->bExistUserSearch() && statement->bExistRechercheObject() &&
      (m_pclTableCache == nullptr || (flags & GV_WPF_TABLE_CACHE) == 0)) {
    statement->DesactivateRechercheUserAndInternal();
    reexecute = 1;
  }
  BOOL result = _bFetch(statement, item, direction, count, read, lockType, lockTypeOut, flags, reexecute);
  if (!result) _bRepriseErreurParcours(statement, item, direction);
  _EndSearchOutOfFile(statement, result);
  return result;
}

BOOL CGVDataAccess::_bRepriseErreurParcours(CGVStatement*, const wchar_t*, eGV_PARSEDIRECTION) { return FALSE; }

BOOL CGVDataAccess::_bFetch(CGVStatement* statement, const wchar_t* item, eGV_PARSEDIRECTION direction, long count,
                            int read, eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut, GV_WRITEPARSEFLAGS flags,
                            int reexecute) {
  if (!statement->bSetLockType(lockType)) return FALSE;
  if (reexecute == 0 && !IsEnd(direction)) statement->bTurnsBackOnRuns(direction, true);
  bool execute = reexecute != 0;
  eGV_ST_PREPARE prepare = GV_ST_PREPARE_DIRECT;
  if (!execute && IsEnd(direction)) {
    execute = true;
    if ((flags & GV_WPF_TABLE_CACHE) != 0) {
      if (m_pclTableCache != nullptr) {
        // The rows are the table cache's: its filling statement reads on,
        // any other browses its complete cache.
        if (!m_pclTableCache->bIsStatementParse(statement) && m_pclTableCache->pclGetFullCache() == nullptr)
          return FALSE;
        execute = false;
      } else if (statement->eParseNeedUpdate() == GV_PARSENEEDUPDATE_NONE && statement->bParseStarted()) {
        // The rows at hand serve unless they cannot give the end asked for.
        const int64_t limit = RowLimit(statement);
        const bool cache = statement->bCacheEnabled() != 0;
        const bool natural = !statement->bInvertFetch();
        const bool fromFirst = direction == (natural ? GV_PARSE_FIRST : GV_PARSE_LAST);
        execute = (limit > 0 && limit < count) || (!cache && fromFirst && !_bQueryRunAtHand(statement)) ||
                  (limit > 0 && !fromFirst);
      }
    }
    if (execute && bZPrepareRequeteCalled()) prepare = GV_ST_PREPARE_PREPARED;
  } else if (!execute) {
    if (statement->bEndReached()) return TRUE;
    const bool started = statement->bParseStarted() != 0;
    if (statement->eParseNeedUpdate() == GV_PARSENEEDUPDATE_NONE && started &&
        !statement->bCanFetchBackward() && m_pclTableCache == nullptr && !statement->bCacheEnabled() &&
        direction == (statement->bInvertFetch() ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS)) {
      if (!statement->bCanUpdateParse()) {
        _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteAgainstFetchOrder, kUserErrorAgainstFetchOrder, item);
        return FALSE;
      }
      statement->bSetParseNeedUpdate(GV_PARSENEEDUPDATE_REFIND);
    }
    if ((statement->eParseNeedUpdate() != GV_PARSENEEDUPDATE_NONE || !started) && m_pclTableCache == nullptr)
      return _bUpdateParse(0, statement, read, direction, count);
  }

  if (execute) {
    statement->SetEndReached(0);
    statement->bSetParseNeedUpdate(GV_PARSENEEDUPDATE_NONE);
    if (bRequeteSansCorrection() && statement->bExistFilter()) {
      _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteUncorrectedFilter, 35, item);
      return FALSE;
    }
    // A text sent as written cannot be reversed: it is read from its start.
    const int ascending =
        direction == GV_PARSE_FIRST || direction == GV_PARSE_NEXT || bRequeteSansCorrection() ? 1 : 0;
    if (!_bOpenStatement(statement, item, ascending, flags, &count, prepare)) return FALSE;
  }
  // A search's item serves its first opening step only (m_stFoundItem).
  m_stFoundItem = {};
  if (read == 0 && count == 0) return TRUE;

  // Lock types 2 and 3 keep the position to come back to when locking the
  // record fails (record locks always succeed in this driver).
  CGVPosition* saved = nullptr;
  if (lockType == 2 || lockType == 3) {
    saved = pclAllocPosition();
    if (saved != nullptr && !statement->bGetPosition(saved, GV_POSITION_NONE)) {
      saved->nRelease();
      saved = nullptr;
    }
  }
  long moved = 0;
  BOOL result = statement->bFetch(direction, read, count, &moved);
  if (result)
    _AfterMove(statement, item, direction, count, moved, read, lockType, lockTypeOut, flags, saved, &result);
  if (saved != nullptr) saved->nRelease();
  return result;
}

void CGVDataAccess::_AfterMove(CGVStatement* statement, const wchar_t* item, eGV_PARSEDIRECTION direction,
                               long count, long moved, int read, eGV_LOCKTYPE lockType,
                               eGV_LOCKTYPE* lockTypeOut, GV_WRITEPARSEFLAGS flags, CGVPosition* saved,
                               BOOL* result) {
  int out = 1;
  statement->ZEndehors(&out);
  if (out == 0 && !bLockUnlockRecord(statement, lockType, 0, lockTypeOut) && saved != nullptr)
    statement->bSetPosition(saved, GV_POSITION_NONE);
  // A move that reached a record has nothing to continue.
  statement->ZEndehors(&out);
  if (out != 0)
    _bContinueSearch(statement, item, direction, count, moved, read, lockType, lockTypeOut, flags, result);
}

void CGVDataAccess::_EndSearchOutOfFile(CGVStatement* statement, BOOL result) {
  int out = 0;
  if (result) statement->ZEndehors(&out);
  // Out of the file past the host's search: the search has ended, and a
  // browse placed again later on this item reads no region of it.
  if (out != 0) statement->EndUserSearch();
}

// ---- One row on along the rows at hand ----

BOOL CGVDataAccess::_bPlainStepAtHand(CGVStatement* statement, eGV_PARSEDIRECTION direction,
                                      eGV_LOCKTYPE lockType) {
  // Lock types 2 and 3 save the position first; a table cache has its own
  // rows.
  return lockType != 2 && lockType != 3 && m_pclTableCache == nullptr &&
         statement->bPlainStepAtHand(direction);
}

// What bZLitxxx does for the move (through _pclGetNewItemStatement and
// _bFetch with a count of 1) when _bPlainStepAtHand holds: the same
// statement, no filter change, nothing to re-read or re-run.
BOOL CGVDataAccess::_bPlainStep(CGVStatement* statement, const wchar_t* item, eGV_PARSEDIRECTION direction,
                                int read, eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut,
                                GV_WRITEPARSEFLAGS flags) {
  m_bQueryFirstReadMove = FALSE;
  statement->AddRef();
  BOOL result = statement->bSetLockType(lockType);
  if (result) {
    m_stFoundItem = {};
    long moved = 0;
    result = statement->bFetchPlainStep(direction, read, &moved);
    if (result)
      _AfterMove(statement, item, direction, 1, moved, read, lockType, lockTypeOut, flags, nullptr, &result);
  }
  if (!result) _bRepriseErreurParcours(statement, item, direction);
  _EndSearchOutOfFile(statement, result);
  statement->nRelease();
  return result;
}

// ---- The browse SELECT ----

BOOL CGVDataAccess::bBuildSelect(CGVCommand* command, CGVStatement* statement, const wchar_t* item, int ascending,
                                 GV_WRITEPARSEFLAGS flags, long* startRow) {
  command->SetQueryTypeDirect(GV_QUERYTYPE_SELECT);
  statement->ResetQuery();
  CGVCommand* where = pclAllocCommand(m_pclError);
  if (where == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  where->AddRef();
  const CHeldRef<CGVCommand> held(where);
  const BOOL built = statement->bGetClauseWHERE(where) && statement->bBuildQuerySELECT(command, flags, item, ascending, where);
  return built && _bSetSelectRowWindow(command, item, startRow, statement->bOpeningRegion());
}

BOOL CGVDataAccess::_bSetSelectRowWindow(CGVCommand* command, const wchar_t* item, long* startRow,
                                         bool opening) {
  if (m_pclParserInfo != nullptr &&
      ((m_eQueryMode & (GV_QUERYMODE_UNCORRECTED | GV_QUERYMODE_JOIN)) != 0 ||
       m_pclParserInfo->bQueryResultsetLimited(m_pclConnection)))
    return TRUE;
  if (!_bEnableRecordLimit(item)) return TRUE;

  int64_t limit = m_pclConnection->llGetCacheSize();
  const int64_t first = s_pclDriver != nullptr ? s_pclDriver->llGetRowLimit() : -1;
  if (limit == -2) {
    // Automatic: the driver's row limit until a window told the longest
    // row, then about 1 MiB of rows, at least 20.
    if (m_llLargestRowLength == 0) {
      limit = first;
    } else {
      limit = static_cast<int64_t>(0x100000u / m_llLargestRowLength);
      if (limit < 20) limit = 20;
    }
  }
  // The rows past a search's matches are often read for one move only
  // (the host learns that the matches ended): their first window is the
  // driver's first one, whatever the windows of the matches had grown to.
  if (opening && first > 0 && limit > first) limit = first;
  if (limit > 0 && startRow != nullptr && *startRow > 0 && *startRow >= limit) {
    // A long move starts the SELECT a few rows before its target.
    const long kept = limit < 21 ? static_cast<long>(limit / 3 + 1) : 10;
    command->SetStartOffset(*startRow - kept);
    *startRow = kept;
  }
  command->SetRowLimit(limit);
  return TRUE;
}

BOOL CGVDataAccess::_bEnableRecordLimit(const wchar_t* item) {
  if (item != nullptr && *item != 0) {
    // The item the running key search found by this name, or a lookup.
    const bool handed = item == m_stFoundItem.pszName;
    IGVItemDescription* described = handed ? m_stFoundItem.piItem : piGetItemDescription(item);
    m_stFoundItem = {};
    if (described != nullptr) {
      const int answer = IsReal(described) ? 0 : g_bKeyIdentifiesRows(described) ? 1 : -1;
      if (!handed) described->nExternalRelease();
      if (answer >= 0) return answer;
    }
  }
  // Rows ordered by an item that does not tell them apart are completed by
  // the best browse item; a real number before it cannot be continued
  // exactly. A best item that does not tell every row apart either (a
  // unique key with a part that can be NULL) leaves rows equal on the whole
  // order: they are read in one result, never bounded by a window's end.
  IGVItemDescription* best = piGetBestParseItemDesc();
  if (best == nullptr) return FALSE;
  BOOL answer = FALSE;
  if (g_bKeyIdentifiesRows(best) && m_piDescription != nullptr) {
    const int count = m_piDescription->nGetNumItems();
    for (int i = 0; i < count; ++i) {
      IGVItemDescription* scanned = m_piDescription->piGVGetItem(i);
      if (scanned == nullptr) continue;
      const bool isBest = scanned == best;
      const bool real = IsReal(scanned);
      scanned->nExternalRelease();
      if (isBest) answer = TRUE;
      if (isBest || real) break;
    }
  }
  best->nExternalRelease();
  return answer;
}

// ---- Record numbers: only 0, the current record ----

BOOL CGVDataAccess::_bIsValidRecordNumber(long record) {
  if (record == 0) return TRUE;
  _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteRecordNumber, kUserErrorRecordNumber, nullptr);
  return FALSE;
}

BOOL CGVDataAccess::bMove(long record, int read, eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut) {
  if (!_bIsValidRecordNumber(record)) return FALSE;
  const CHeldRef<CGVStatement> held(_pclGetDefaultStatement());
  CGVStatement* const statement = held.get();
  if (statement == nullptr) return FALSE;
  bLockRecord(statement, lockType, record, lockTypeOut);
  const BOOL result = _bMove(record, read);
  if (lockType == 1) statement->ResetStatement();
  return result;
}

BOOL CGVDataAccess::_bMove(long record, int read) {
  const CHeldRef<CGVStatement> held(_pclGetDefaultStatement());
  CGVStatement* const statement = held.get();
  if (statement == nullptr) return FALSE;
  const BOOL result = statement->bMove(record, read);
  if (result) {
    int out = 0;
    statement->ZEndehors(&out);
    if (out != 0 && m_pclRecord != nullptr) {
      // The row is gone: the record keeps the values it was read with.
      m_pclRecord->bCopyOriginalRecordToCurrentRecord();
      m_pclRecord->SetDeleted();
    }
  }
  statement->ResetStatement();
  return result;
}

BOOL CGVDataAccess::bZLit(long record, eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut) {
  if (m_nAddedRecordSave == -1) {
    const BOOL result = bMove(record, 1, lockType, lockTypeOut);
    // The browse standing on the record holds it as the server gave it
    // back: a write that follows is of the record so read.
    if (result && m_pclCurrentStatement != nullptr) m_pclCurrentStatement->OnRecordReread();
    return result;
  }
  // The record last added survives the re-read.
  const int added = m_nAddedRecordSave;
  AddRefRecordSave(added);
  bSetCurrentRecordRead(1);
  const BOOL result = bMove(record, 1, lockType, lockTypeOut);
  _ReleaseAddedRecordSave();
  m_nAddedRecordSave = added;
  return result;
}

BOOL CGVDataAccess::bGetRecNumState(long record, unsigned int* state) {
  if (!_bIsValidRecordNumber(record) || !_bGiven(state)) return FALSE;
  const CGVRecordValue* current = m_pclRecord != nullptr ? m_pclRecord->pclGetCurrentRecordValue() : nullptr;
  *state = current != nullptr ? static_cast<unsigned>(current->eGetState()) : 0;
  return TRUE;
}

BOOL CGVDataAccess::bSetCurrentRecordRead(int keepSave) { return bSetCurrentRecordReadSharing(keepSave, nullptr); }

BOOL CGVDataAccess::bSetCurrentRecordReadSharing(int keepSave, const CGVRecordValue* copy) {
  if (m_pclRecord == nullptr) return FALSE;
  CGVRecordValue* current = m_pclRecord->pclGetCurrentRecordValue();
  if (current != nullptr) current->SetState(GV_RECORDSTATE_NONE);
  const BOOL result = m_pclRecord->bCopyCurrentRecordToOriginalRecord(copy);
  if (keepSave != 1) _ReleaseAddedRecordSave();
  return result;
}

void CGVDataAccess::SetCurrentRecordReadLeavingOriginal(void (*make)(void* source), void* source) {
  if (m_pclRecord == nullptr) return;
  CGVRecordValue* current = m_pclRecord->pclGetCurrentRecordValue();
  if (current != nullptr) current->SetState(GV_RECORDSTATE_NONE);
  m_pclRecord->LeaveOriginalRecord(make, source);
  _ReleaseAddedRecordSave();
}

long long CGVDataAccess::llGetRecNum() { return 0; }

// ---- Record locks: they succeed without effect ----

BOOL CGVDataAccess::bLockRecord(CGVStatement*, eGV_LOCKTYPE, long, eGV_LOCKTYPE*) { return TRUE; }
BOOL CGVDataAccess::bUnlockRecord(CGVStatement*, eGV_LOCKTYPE, long, eGV_LOCKTYPE*) { return TRUE; }
BOOL CGVDataAccess::bLockUnlockRecord(CGVStatement*, eGV_LOCKTYPE, long, eGV_LOCKTYPE*) { return TRUE; }

// ---- State ----

BOOL CGVDataAccess::bZEndehors(const wchar_t* item, int* out) {
  const wchar_t* name = item != nullptr ? item : _pszGetDefaultParseItem();
  // The statement last found by this very name, the browse's own on every
  // row: its flag is read without a reference, as the read calls nothing.
  if (const CGVStatement* last = m_clStatements.pclPeekLastFound(name); last != nullptr) {
    if (!_bGiven(out)) return FALSE;
    last->ZEndehors(out);
    return TRUE;
  }
  const CHeldRef<CGVStatement> held(_pclFindStatement(name));
  CGVStatement* const statement = held.get();
  if (statement == nullptr) {
    _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteNoStatement, kUserErrorNoStatement, item, item);
    return FALSE;
  }
  if (!_bGiven(out)) return FALSE;
  statement->ZEndehors(out);
  return TRUE;
}

// The host gets the current record value's record itself with one
// external reference: it stays the current record (later reads write into
// it) while the record value keeps it, and outlives the record value, the
// table's close included, while the host holds it.
BOOL CGVDataAccess::bGetRecord(CGVZBRecord** out) {
  CGVRecordValue* current = m_pclRecord != nullptr ? m_pclRecord->pclGetCurrentRecordValue() : nullptr;
  if (!m_bOpened || current == nullptr || current->pclGetGVZBRecord() == nullptr) return FALSE;
  *out = current->pclGetGVZBRecord();
  (*out)->ExternalAddRef();
  return TRUE;
}

// Past the closed test the host's reference is given back whatever the
// answer: the host hands the record over with the call.
BOOL CGVDataAccess::bSetRecord(CGVZBRecord* record) {
  CGVRecordValue* current = m_pclRecord != nullptr ? m_pclRecord->pclGetCurrentRecordValue() : nullptr;
  if (!m_bOpened || current == nullptr || current->pclGetGVZBRecord() == nullptr) return FALSE;
  const CGVZBRecord* own = current->pclGetGVZBRecord();
  BOOL taken = FALSE;
  if (record != own && (record->nGetBlockLength() != own->nGetBlockLength() ||
                        record->nGetItemCount() != own->nGetItemCount() ||
                        record->nGetFlagFieldSize() != own->nGetFlagFieldSize())) {
    _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteOtherLayout, kUserErrorInvalidParameter, nullptr);
  } else {
    // Also the host's own record written in place: its columns learn its
    // flags.
    taken = m_pclRecord->bSetGVZBRecord(record);
  }
  CGVZBRecord::g_ExternalRelease(record);
  return taken;
}
