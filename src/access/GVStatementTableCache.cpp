// A statement's browse through its data access's table cache, and the
// notifications by which a write made through one statement reaches the
// others: their record caches, their cache indexes and their positions.
#include <ov/IGVItemDescription.h>

#include <cstdint>
#include <cwchar>
#include <string>

#include "access/GVDataAccess.h"
#include "access/GVRecordCache.h"
#include "access/GVStatement.h"
#include "access/GVStatementSQL.h"
#include "access/GVTableCache.h"
#include "access/GVTableCacheIndex.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "hostvalues/Any.h"
#include "model/GVCollationTexts.h"
#include "model/GVColumn.h"
#include "model/GVItemDescription.h"
#include "model/GVRecord.h"
#include "model/GVRecordId.h"
#include "model/GVRecordValue.h"
#include "runtime/XYString.h"
#include "sql/GVPosition.h"

namespace {

// A copy of a record value, taken when it can be made and written back on
// request.
class CKeptValue {
 public:
  explicit CKeptValue(CGVRecordValue* value)
      : m_pclValue(value), m_pclCopy(value != nullptr ? value->pclGetClone(CGVRecordValue::COPY_ALL) : nullptr) {
    if (m_pclCopy != nullptr) m_pclCopy->AddRef();
  }
  ~CKeptValue() {
    if (m_pclCopy != nullptr) m_pclCopy->nRelease();
  }
  CKeptValue(const CKeptValue&) = delete;
  CKeptValue& operator=(const CKeptValue&) = delete;
  BOOL bKept() const { return m_pclValue == nullptr || m_pclCopy != nullptr; }
  void Restore() {
    if (m_pclCopy != nullptr) m_pclValue->bCopyRecordValue(m_pclCopy, CGVRecordValue::COPY_ALL);
  }

 private:
  CGVRecordValue* m_pclValue;
  CGVRecordValue* m_pclCopy;
};

}  // namespace

// ---- Browsing the table cache ----

BOOL CGVStatement::bOpenUsingTableCache() {
  if (m_pclTableCacheIndex != nullptr) {
    bSetParseNeedUpdate(GV_PARSENEEDUPDATE_NONE, -1);
    return TRUE;
  }
  CGVTableCache* tableCache = m_pclDataAccess != nullptr ? m_pclDataAccess->pclGetTableCacheNoRef() : nullptr;
  if (tableCache == nullptr || tableCache->pclGetFullCache() == nullptr) return FALSE;
  Close();
  if (!_bCreateTableCacheIndex()) return FALSE;
  SetParseStarted();
  return TRUE;
}

BOOL CGVStatement::_bCreateTableCacheIndex() {
  CGVTableCache* tableCache = m_pclDataAccess != nullptr ? m_pclDataAccess->pclGetTableCacheNoRef() : nullptr;
  if (tableCache == nullptr || m_pclCurrentRecord == nullptr) return FALSE;
  // The kept record and its cause wait aside while the index is made (the
  // statement is closed meanwhile, which would release them).
  const int slot = m_nSavedRecordSlot;
  const ePARSENEEDUPDATECAUSE cause = m_eNeedUpdate;
  m_nSavedRecordSlot = -1;
  m_eNeedUpdate = GV_PARSENEEDUPDATE_NONE;
  if (m_csRequestedItemName.nTaille() > 0 && wcscmp(m_csItemName.pszGet(), m_csRequestedItemName.pszGet()) != 0)
    m_csItemName.Set(m_csRequestedItemName.pszGet());
  CGVColumn* column = m_pclCurrentRecord->pclGetColumnNoRef(m_csItemName.pszGet());
  CGVTableCacheIndex* index = column != nullptr ? tableCache->pclGetCacheIndex(this, column) : nullptr;
  m_nSavedRecordSlot = slot;
  m_eNeedUpdate = cause;
  if (index == nullptr) return FALSE;
  index->AddRef();
  if (m_pclTableCacheIndex != nullptr) m_pclTableCacheIndex->dwRelease();
  m_pclTableCacheIndex = index;
  _SetRecordCache(tableCache->pclGetFullCacheNoRef());
  // From now on the rows come from the table cache only.
  _MakeOriginals();
  _FreeRecordSaveTab();
  if (m_pclStatementSQL != nullptr) {
    CGVStatementSQL* sql = m_pclStatementSQL;
    m_pclStatementSQL = nullptr;
    sql->nRelease();
  }
  return TRUE;
}

void CGVStatement::DestroyCacheIndex() {
  if (m_pclTableCacheIndex == nullptr) return;
  if (m_bStarted) {
    if (m_llCurrentRow < 0) {
      m_bNotFound = 1;
      m_bOutOfRange = 1;
      m_bFound = 0;
    } else {
      bSetParseNeedUpdate(GV_PARSENEEDUPDATE_REFIND);
    }
  }
  CGVTableCacheIndex* index = m_pclTableCacheIndex;
  m_pclTableCacheIndex = nullptr;
  index->dwRelease();
  _SetRecordCache(nullptr);
  _InvalidatePositionRowIds();
}

BOOL CGVStatement::bUpdateParsePositionInCacheIndex(int* exact) {
  int found = 1;
  if (exact == nullptr) exact = &found;
  if (m_nSavedRecordSlot == -1) {
    *exact = 1;
    return TRUE;
  }
  if (m_pclTableCacheIndex == nullptr && !_bCreateTableCacheIndex()) return FALSE;
  if (m_pclDataAccess == nullptr || !m_pclDataAccess->bRestoreOriginalRecordSave(m_nSavedRecordSlot)) return FALSE;
  *exact = 0;
  if (!m_pclTableCacheIndex->bSetCurrentPos(-1, m_nDuplicateCount, exact)) return FALSE;
  m_llCurrentRow = m_pclTableCacheIndex->nGetCurrentRecordId();
  if (m_llCurrentRow == -1 && m_pclTableCacheIndex->nGetRecordNbr() > 0) {
    int row = -1;
    if (!m_pclTableCacheIndex->bGetRecordPosition(GV_PARSE_LAST, 1, &row, nullptr)) return FALSE;
    m_llCurrentRow = row;
  }
  if (*exact && m_llCurrentRow >= 0) {
    _MakeOriginals();
    if (!_bAllocStmtOriginalRecord() || m_pclRecordCache == nullptr ||
        !m_pclRecordCache->bGetAt(m_pclStmtOriginalRecord, static_cast<unsigned>(m_llCurrentRow)))
      return FALSE;
    bSetParseNeedUpdate(GV_PARSENEEDUPDATE_NONE, -1);
  }
  return TRUE;
}

// The rows not yet read are fetched into the record cache in the result's
// own order. The data access's current record, the statement's row, its
// kept record and its browse state are as they were afterwards, whether
// the completion succeeded or not.
BOOL CGVStatement::_bCompleteCache() {
  if (!bCacheEnabled() || m_pclCurrentRecord == nullptr) return FALSE;
  if (bCacheCompleted()) return TRUE;
  _MakeOriginals();
  CKeptValue current(m_pclCurrentRecord->pclGetCurrentRecordValue());
  CKeptValue original(m_pclCurrentRecord->pclGetOriginalRecordValue());
  CKeptValue statementOriginal(m_pclStmtOriginalRecord);
  if (!current.bKept() || !original.bKept() || !statementOriginal.bKept()) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  const int64_t row = m_llCurrentRow;
  const int outOfRange = m_bOutOfRange;
  const int found = m_bFound;
  const int rawFound = m_bRawFound;
  const int fromCache = m_bFromCache;
  const int fetched = m_bFetched;
  const int rowDeleted = m_bCurrentRowDeleted;
  const int duplicates = m_nDuplicateCount;
  const int slot = m_nSavedRecordSlot;
  const ePARSENEEDUPDATECAUSE cause = m_eNeedUpdate;
  m_nSavedRecordSlot = -1;
  m_eNeedUpdate = GV_PARSENEEDUPDATE_NONE;

  BOOL done = TRUE;
  if (m_pclStatementSQL == nullptr || !m_pclStatementSQL->bResultOpen()) {
    // The result was closed: the statement's own SELECT runs again and its
    // rows are read into the cache from the first.
    m_pclRecordCache->SupprimeTout();
    m_llWindowOffset = 0;
    done = m_pclCommand != nullptr && bExecuteDirect(m_nStoredFlags, GV_ST_PREPARE_DIRECT);
  }
  int end = 0;
  while (done && !end) done = _bFetchAndCache(GV_PARSE_NEXT, 1, &end, 1, nullptr);
  if (done) m_pclRecordCache->SetFetchComplete();

  current.Restore();
  original.Restore();
  statementOriginal.Restore();
  m_llCurrentRow = row;
  m_bOutOfRange = outOfRange;
  m_bFound = found;
  m_bRawFound = rawFound;
  m_bFromCache = fromCache;
  m_bFetched = fetched;
  m_bCurrentRowDeleted = rowDeleted;
  m_nDuplicateCount = duplicates;
  m_nSavedRecordSlot = slot;
  m_eNeedUpdate = cause;
  if (m_pclCurrentRecord != nullptr) m_pclCurrentRecord->SetDuplicateCount(m_nDuplicateCount);
  return done;
}

CGVRecordCache* CGVStatement::pclGetFullRecordCache() {
  if (bCacheCompleted()) return m_pclRecordCache;
  return _bCompleteCache() ? m_pclRecordCache : nullptr;
}

BOOL CGVStatement::_bFindPlaceInTableCache(eGV_PARSEDIRECTION direction, long* count) {
  if (m_csRequestedItemName.nTaille() == 0) return TRUE;
  if (m_bStarted && m_eNeedUpdate == GV_PARSENEEDUPDATE_NONE) return TRUE;
  CGVTableCache* tableCache = m_pclDataAccess != nullptr ? m_pclDataAccess->pclGetTableCacheNoRef() : nullptr;
  if (direction == GV_PARSE_FIRST || direction == GV_PARSE_LAST) {
    bSetParseNeedUpdate(GV_PARSENEEDUPDATE_NONE, -1);
    if (!m_bStarted && tableCache != nullptr && !tableCache->bIsStatementParse(this)) return bOpenUsingTableCache();
    return TRUE;
  }
  if ((direction != GV_PARSE_NEXT && direction != GV_PARSE_PREVIOUS) || tableCache == nullptr) return TRUE;
  if (tableCache->bIsStatementParse(this)) return bUpdateParsePositionInRecordCache();
  int exact = 1;
  if (!bUpdateParsePositionInCacheIndex(&exact)) return FALSE;
  if (!exact) *count += direction == GV_PARSE_NEXT ? -1 : 1;
  return TRUE;
}

// ---- Notifications of writes ----

void CGVStatement::OnNotifyOperation(eGVQUERYTYPE kind, int n, CGVStatement* writer, GV_WRITEPARSEFLAGS flags,
                                     CGVRecordValue* oldValue) {
  if (m_pclCurrentRecord == nullptr) return;
  CGVRecordValue* written = m_pclCurrentRecord->pclGetCurrentRecordValue();
  CGVRecordValue* before = oldValue != nullptr ? oldValue : m_pclCurrentRecord->pclGetOriginalRecordValue();
  const CGVTableCache* tableCache = m_pclDataAccess != nullptr ? m_pclDataAccess->pclGetTableCacheNoRef() : nullptr;

  // The row's place in an index of the table cache follows every write,
  // the writer's own included: the complete cache under it has changed.
  if (m_pclTableCacheIndex != nullptr) {
    if (n >= 0) m_pclTableCacheIndex->OnNotifyOperation(kind, n, flags);
  } else if (this != writer &&
             !(tableCache != nullptr && tableCache->bIsRecordCache(m_pclRecordCache) && bCacheCompleted())) {
    switch (kind) {
      case GV_QUERYTYPE_INSERT: OnNotifyInsertOperation(writer, flags, written); break;
      case GV_QUERYTYPE_UPDATE: OnNotifyUpdateOperation(writer, flags, written, before); break;
      case GV_QUERYTYPE_DELETE: OnNotifyDeleteOperation(writer, flags, before); break;
      default: break;
    }
  }

  if (kind == GV_QUERYTYPE_UPDATE) _KeepPlaceBeforeWrite(oldValue);
  if (!m_bStarted || (kind != GV_QUERYTYPE_INSERT && m_llCurrentRow < 0)) return;
  BOOL reread = FALSE;
  // The record as written, when the statement stood on the record and
  // finds its place again by the values it was read with.
  int moved = -1;
  switch (kind) {
    case GV_QUERYTYPE_INSERT: reread = TRUE; break;
    case GV_QUERYTYPE_UPDATE:
      reread = TRUE;
      _MakeOriginals();
      if (oldValue != nullptr && m_pclStmtOriginalRecord != nullptr && oldValue->bEquals(m_pclStmtOriginalRecord, 1)) {
        // The statement stood on the modified record: when its browse
        // item keeps its value, the record stays where it was.
        const bool kept = _bWriteKeepsItem(oldValue);
        if (kept && m_pclDataAccess != nullptr) {
          // The statement's record is the record as written: a save kept
          // of it from now on (a position, a key change) holds the values
          // written, not those it was read with.
          if (written != nullptr) m_pclStmtOriginalRecord->bCopyRecordValue(written, CGVRecordValue::COPY_ALL);
          const int slot = m_pclDataAccess->nKeepCurrentRecordSave();
          if (slot != -1 && bKeepModifiedRecordSave(-1, slot)) reread = FALSE;
        } else if (m_pclDataAccess != nullptr) {
          // The browse goes on from the record's old place, found again by
          // the values it was read with; what stands for the record (a
          // position saved, a key change) takes it as written. (Held
          // meanwhile: the save of the place must not take its slot.)
          moved = m_pclDataAccess->nKeepCurrentRecordSave();
          if (moved != -1) m_pclDataAccess->AddRefRecordSave(moved);
        }
      }
      break;
    case GV_QUERYTYPE_DELETE:
      if (m_eNeedUpdate == GV_PARSENEEDUPDATE_REBUILD) break;
      if (before != nullptr && before->pclGetRecordId() != nullptr) {
        if (m_pclRecordCache != nullptr)
          reread = m_pclRecordCache->nGetRecordIndice(before->pclGetRecordId()) < 0;
        else
          reread = !bEqualStmtOriginalRecordId(before->pclGetRecordId());
      } else {
        reread = TRUE;
      }
      break;
    default: break;
  }
  if (flags & 0x40) bSetStmtOriginalRecord(GV_PARSE_CURRENT);
  if (reread) {
    const ePARSENEEDUPDATECAUSE cause = m_pclTableCacheIndex != nullptr || m_pclRecordCache != nullptr
                                            ? GV_PARSENEEDUPDATE_REFIND
                                            : GV_PARSENEEDUPDATE_REBUILD;
    if (moved == -1) {
      bSetParseNeedUpdate(cause);
    } else {
      // The place, the record as read, in a save apart from the record as
      // written: a write of its memos alone leaves both one identity.
      const int place = m_pclDataAccess->nKeepOriginalRecordSave(this, moved);
      if (place != -1) bSetParseNeedUpdate(cause, place);
    }
  }
  // Taken once the place is set: a new place releases the record's save.
  if (moved != -1) {
    if (m_eNeedUpdate != GV_PARSENEEDUPDATE_NONE && m_nSavedRecordSlot != -1) _SetWrittenRecordSave(moved);
    m_pclDataAccess->nReleaseRecordSave(moved);
  }
}

namespace {

// Whether the text `now` is the text `was` by the server's `=` under the
// column's collation (a collation that compares bytes, an ENUM, a SET or
// a type of its own bytes told them apart already).
bool SameServerText(CGVColumn* column, const CAny& was, const CAny& now) {
  if (column->bSortsApartFromText()) return false;
  const CGVItemDescription* described = column->piGetImportedItemDescNoRef();
  if (described == nullptr) described = column->pclGetOwnItemNoRef();
  const wchar_t* collation = described != nullptr ? described->pszGetCollation() : nullptr;
  if (collation == nullptr || collation[0] == 0 || std::wcscmp(collation, L"binary") == 0) return false;
  CXYString<wchar_t> one;
  CXYString<wchar_t> other;
  CAny read(was);
  CAny written(now);
  if (read.__nFillString(&one, nullptr) >= 100 || written.__nFillString(&other, nullptr) >= 100) return false;
  const std::wstring left(one.pszGet() != nullptr ? one.pszGet() : L"", static_cast<size_t>(one.nGetLongueur()));
  const std::wstring right(other.pszGet() != nullptr ? other.pszGet() : L"",
                           static_cast<size_t>(other.nGetLongueur()));
  bool answered = false;
  return g_bServerTextsEqual(column, collation, left, right, &answered);
}

}  // namespace

bool CGVStatement::_bWriteKeepsItem(CGVRecordValue* oldValue) {
  if (m_pclCurrentRecord == nullptr || oldValue == nullptr) return false;
  CGVColumn* column = m_pclCurrentRecord->pclGetColumnNoRef(m_csItemName.pszGet());
  if (column == nullptr) return false;
  // The record's own original value: an integer item that kept its bytes
  // is told at once; any other is read and compared. A memo (an ENUM, a
  // text the host holds whole) keeps its value with the same text or
  // bytes: its value as read is in the memos read with the record.
  const bool own = oldValue == m_pclCurrentRecord->pclGetOriginalRecordValue();
  const auto keeps = [&](CGVColumn* plain) {
    if (plain == nullptr || plain->bIsComposedKey()) return false;
    if (own && plain->bKeepsIntegerOriginalValue()) return true;
    CAny value;
    CAny now;
    const bool read = plain->bIsMemo() ? oldValue->bGetMemoValue(&value, plain->nGetMemoIndice()) != 0
                                       : oldValue->bGetItemValue(&value, plain->piGetItemNoRef()) != 0;
    if (!read || !plain->bGetCurrentValue(&now, 0)) return false;
    // A NULL written over a value the host takes for one (a zero, an empty
    // text), or the reverse, moves the record: the server puts the NULLs
    // apart. NULL read, NULL written keeps it.
    if (value.bIsNull() != now.bIsNull()) return false;
    if (value.bIsNull() || plain->bSameValue(&value, 0)) return true;
    // A real the host wrote with other bytes than it read, which the
    // column holds as the same value; a text the column's collation takes
    // for the one read (another case or accent): the server sorts it
    // alike, and only the columns that complete the order tell the record
    // from its old place.
    return m_pclCurrentRecord->bSameServerReal(plain, oldValue) || SameServerText(plain, value, now);
  };
  if (!column->bIsComposedKey()) return keeps(column);
  const CGVRefArray<CGVColumn>* parts = column->pclGetTabComponent();
  if (parts == nullptr || parts->nGetNbElement() == 0) return false;
  for (int i = 0; i < parts->nGetNbElement(); ++i)
    if (!keeps(parts->tGetAt(i))) return false;
  return true;
}

void CGVStatement::_KeepPlaceBeforeWrite(CGVRecordValue* oldValue) {
  if (m_eNeedUpdate == GV_PARSENEEDUPDATE_NONE || m_nSavedRecordSlot == -1 || m_nWrittenRecordSlot != -1 ||
      m_pclDataAccess == nullptr || m_pclCurrentRecord == nullptr || oldValue == nullptr ||
      oldValue != m_pclCurrentRecord->pclGetOriginalRecordValue())
    return;
  // A record that stays where it was along the item is found again as
  // written: its place is its save, which holds it so (in a table without
  // a unique key, the record as read stands apart from it by the columns
  // that complete the item's order, and would meet it again).
  if (_bWriteKeepsItem(oldValue)) return;
  // The saves follow their record through a write: the save of the place
  // now holds the record as written when the record was the one modified.
  // (Only sought: keeping the record would write its new values into a save
  // another browse's place holds.)
  const int written = m_pclDataAccess->nFindCurrentRecordSave();
  if (written == -1 || written != m_nSavedRecordSlot) return;
  m_pclDataAccess->AddRefRecordSave(written);
  const int place = m_pclDataAccess->nKeepOriginalRecordSave(nullptr, written);
  if (place != -1 && place != written) {
    bSetParseNeedUpdate(m_eNeedUpdate, place);
    _SetWrittenRecordSave(written);
  }
  m_pclDataAccess->nReleaseRecordSave(written);
}

void CGVStatement::OnNotifyInsertOperation(CGVStatement*, GV_WRITEPARSEFLAGS flags, CGVRecordValue* written) {
  const bool continued = (m_nStoredFlags & GV_WPF_CONTINUE) != 0;
  const bool addRead = (flags & 0x40) != 0;
  if (!(continued || addRead) || m_pclRecordCache == nullptr || written == nullptr) return;
  const int atStart = bInvertFetch() && m_pclTableCacheIndex == nullptr ? 1 : 0;
  if (m_pclRecordCache->nOnNotifyOperation(GV_QUERYTYPE_INSERT, written, nullptr, flags, atStart) < 0) return;
  if (bCacheCompleted() || (continued && addRead)) {
    m_llCurrentRow = atStart ? 0 : m_pclRecordCache->nGetRecordNbr() - 1;
    m_bCurrentRowDeleted = 0;
  }
}

void CGVStatement::OnNotifyUpdateOperation(CGVStatement*, GV_WRITEPARSEFLAGS flags, CGVRecordValue* written,
                                           CGVRecordValue* before) {
  if (!bCacheEnabled() || written == nullptr || before == nullptr) return;
  m_pclRecordCache->nOnNotifyOperation(GV_QUERYTYPE_UPDATE, written, before, flags, 0);
}

void CGVStatement::OnNotifyDeleteOperation(CGVStatement*, GV_WRITEPARSEFLAGS flags, CGVRecordValue* deleted) {
  if (deleted == nullptr || deleted->pclGetRecordId() == nullptr) return;
  if (m_pclRecordCache != nullptr) {
    const int row = m_pclRecordCache->nGetRecordIndice(deleted->pclGetRecordId());
    if (row >= 0) {
      if (row == m_llCurrentRow) m_bCurrentRowDeleted = 1;
      unsigned cursor = 0;
      void* value = nullptr;
      while (m_clSavedPositions.bParseTable(&cursor, 0, &value, nullptr)) {
        CGVPosition* position = static_cast<CGVPosition*>(value);
        if (position->nGetRow() == row) position->SetDeleted(TRUE);
      }
    }
    m_pclRecordCache->nOnNotifyOperation(GV_QUERYTYPE_DELETE, nullptr, deleted, flags, 0);
  }
  if (bEqualStmtOriginalRecordId(deleted->pclGetRecordId())) bSaveDeletedRecord(-1);
}
