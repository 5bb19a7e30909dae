/*
 * Keeps the rows of a record cache in the order of one column, as {key, row} entries of an
 * in-memory tree, and browses them by ordinal. bInit must succeed before the index is of use: it
 * fixes the key size, allocates the shared key buffer and loads the tree. Inserts, deletes,
 * searches and checks then build their key in that one buffer, so each new key overwrites the
 * last. The tree's own position is the current entry, and methods that move it for their own work
 * put it back. When the current entry is deleted, m_nRemovedAt takes over as the position until a
 * completed move or bSetCurrentPos resets it.
 */
#include "access/IndexFixedSizeItem.h"

#include <cstring>

#include "access/GVRecordCache.h"
#include "driver/GvDriver.h"
#include "hostvalues/Any.h"
#include "hostvalues/ConvertKey.h"
#include "hostvalues/ZBConvertKey.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"
#include "model/GVRecordValue.h"
#include "runtime/ContainerMemory.h"
#include "runtime/MemBTree.h"
#include "sql/GVUserSearch.h"

namespace {

int ByteCompare(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n); }

// Scratch arrays of the build, freed on every path.
struct STBuildArrays {
  unsigned char* keys = nullptr;
  int32_t* rows = nullptr;
  ~STBuildArrays() {
    CContainerMemory::Del(keys);
    CContainerMemory::Del(rows);
  }
};

}  // namespace

CIndexFixedSizeItem::~CIndexFixedSizeItem() {
  CMemBTree::Destroy(m_pclTree);
  CContainerMemory::Del(m_pbyKey);
}

// The buffer is zeroed first because keys are compared over all m_nKeySize bytes: bytes the
// conversion does not write would otherwise keep parts of the previous key, and equal values would
// get different keys.
void CIndexFixedSizeItem::_BuildKey(const CAny* value) {
  std::memset(m_pbyKey, 0, m_nKeySize);
  CConvertKey::nConvertKeyAndGetSize(value, m_pbyKey, static_cast<unsigned>(m_nKeySize), _eGetTypeKS(),
                                     kKeyOptions, m_pclColumn->nGetIntegerPart(),
                                     m_pclColumn->nGetDecimalPart());
}

BOOL CIndexFixedSizeItem::bInit() {
  // An index is built once; a second call is refused and leaves the existing tree alone.
  if (m_pclTree != nullptr) return FALSE;
  const int logicalSize = m_pclColumn->nGetLogicalSize();
  m_nKeySize = CZBConvertKey::nCalculateKeySize(_eGetTypeKS(),
                                                static_cast<unsigned>(logicalSize > 0 ? logicalSize : 0));
  // A key size of 0 means the column's type and size give no usable key, and no index is made.
  if (m_nKeySize == 0) return FALSE;
  m_pclTree = CMemBTree::pclCreate(m_nKeySize, sizeof(int32_t), &ByteCompare, &ByteCompare, 0);
  m_pbyKey = static_cast<unsigned char*>(CContainerMemory::pNew(m_nKeySize));
  if (m_pclTree == nullptr || m_pbyKey == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  // Every key is made first, then the tree is built from them in one pass:
  // the same tree as one insert per row, built without a descent per row.
  const int rows = m_pclCache->nGetRecordNbr();
  if (rows == 0) return TRUE;
  STBuildArrays arrays;
  size_t keyBytes;
  // The multiplication is checked for overflow before anything is allocated. With 1000 rows and
  // 8-byte keys the arrays take 8000 and 4000 bytes. The order of the tests matters, since each
  // allocation depends on the one before it having succeeded.
  if (!CContainerMemory::bMultiplie(static_cast<size_t>(rows), m_nKeySize, &keyBytes) ||
      (arrays.keys = static_cast<unsigned char*>(CContainerMemory::pNew(keyBytes))) == nullptr ||
      (arrays.rows = static_cast<int32_t*>(
           CContainerMemory::pNew(sizeof(int32_t) * static_cast<size_t>(rows)))) == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  int entries = 0;
  CAny value;
  for (int row = 0; row < rows; ++row) {
    // Rows in another state get no entry, so entries can fall behind row: if row 1 is skipped, row
    // 2 fills slot 1 of both arrays, which therefore stay without gaps.
    if (m_pclCache->eGetRecordState(row) != GV_RECORDSTATE_NONE) continue;
    // One unreadable row fails the whole build, since an index lacking a row would browse
    // incompletely.
    if (!_bGetItemValue(&value, row)) return FALSE;
    _BuildKey(&value);
    std::memcpy(arrays.keys + static_cast<size_t>(entries) * m_nKeySize, m_pbyKey, m_nKeySize);
    arrays.rows[entries++] = row;
  }
  if (!m_pclTree->bLoadBulk(arrays.keys, arrays.rows, entries)) {
    if (m_pclTree->bOutOfMemory()) CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  return TRUE;
}

bool CIndexFixedSizeItem::_bBuildRowKey(int row, const CAny* value) {
  CAny read;
  if (value == nullptr) {
    if (!_bGetItemValue(&read, row)) return false;
    value = &read;
  }
  _BuildKey(value);
  return true;
}

// The insertion moves the tree, so the current ordinal is noted beforehand and restored
// afterwards, corrected for the new entry. A refused insertion restores it unchanged.
BOOL CIndexFixedSizeItem::bInsertRecord(int row, CAny* value) {
  if (m_pclTree == nullptr || !_bBuildRowKey(row, value)) return FALSE;
  const int current = _nCurrentOrdinal();
  const int32_t number = row;
  if (!m_pclTree->bInsert(m_pbyKey, &number)) {
    _RestoreOrdinal(current);
    return FALSE;
  }
  // The current entry (or the place of a removed one) keeps its record.
  m_pclTree->bFindRecord(m_pbyKey, &number);
  const int at = m_pclTree->nGetPosition();
  // An entry landing exactly at the removed place counts as before it. With m_nRemovedAt 2 and an
  // insertion at 2, it becomes 3: a previous move reaches the new entry, a next move the one that
  // used to be at 2.
  if (m_nRemovedAt >= 0 && at <= m_nRemovedAt) ++m_nRemovedAt;
  // With the current entry at 3, an insertion at 1 shifts it to 4, while one at 5 leaves it at 3.
  _RestoreOrdinal(current >= 0 && at <= current ? current + 1 : current);
  return TRUE;
}

BOOL CIndexFixedSizeItem::bDeleteRecord(int row, CAny* value) {
  if (m_pclTree == nullptr || !_bBuildRowKey(row, value)) return TRUE;
  const int current = _nCurrentOrdinal();
  const int32_t number = row;
  if (!m_pclTree->bFindRecord(m_pbyKey, &number)) {
    _RestoreOrdinal(current);
    return TRUE;
  }
  const int at = m_pclTree->nGetPosition();
  if (!m_pclTree->bDeleteCurrentRecord()) {
    _RestoreOrdinal(current);
    return TRUE;
  }
  // Only an entry before the removed place shifts it. When the entry right at the place goes, its
  // follower takes the same ordinal and the number stays valid.
  if (m_nRemovedAt >= 0 && at < m_nRemovedAt) --m_nRemovedAt;
  if (current >= 0 && at == current) {
    // The current entry went: the next move goes on from its place, so
    // that the entries on both sides of it are still reached.
    m_nRemovedAt = at;
    _RestoreOrdinal(-1);
    return TRUE;
  }
  _RestoreOrdinal(current >= 0 && at < current ? current - 1 : current);
  return TRUE;
}

int CIndexFixedSizeItem::_nCurrentOrdinal() const {
  // An advance of 0 moves nothing and serves as the test for standing on an entry. A removed
  // current entry also gives -1, so callers then leave the tree on no entry and rely on
  // m_nRemovedAt.
  if (m_nRemovedAt >= 0 || !m_pclTree->bAdvance(0, nullptr, 0)) return -1;
  return m_pclTree->nGetPosition();
}

void CIndexFixedSizeItem::_RestoreOrdinal(int ordinal) {
  if (ordinal >= 0)
    m_pclTree->MoveTo(ordinal);
  else
    m_pclTree->GotoEnd();
}

int CIndexFixedSizeItem::_nCurrentRow() const {
  if (m_pclTree == nullptr || !m_pclTree->bAdvance(0, nullptr, 0)) return -1;
  int32_t row;
  // Copied out bytewise, so the value's address in the tree need not be aligned for an int.
  std::memcpy(&row, m_pclTree->pReadValue(), sizeof row);
  return row;
}

// The target is a long long so that callers can add a large n to an ordinal without overflow; it
// is narrowed only after the range test against the entry count.
bool CIndexFixedSizeItem::_bMoveToOrdinal(long long target, int back) {
  if (target < 0 || target >= m_pclTree->nGetNumRecord()) {
    // A search may have moved the tree already: it goes back. (A tree that
    // was on no entry at all stays where the search left it.)
    if (back >= 0) m_pclTree->MoveTo(back);
    return false;
  }
  m_pclTree->MoveTo(static_cast<int>(target));
  return true;
}

// Returns TRUE even when the move fails, and *row is then -1. Moves count n from 1 for first and
// last: from ordinal 4, n 3 reaches 6 for first and 2 for last.
BOOL CIndexFixedSizeItem::bGetRecordPosition(eGV_PARSEDIRECTION direction, int n, int* row,
                                             unsigned int* duplicate) {
  *row = -1;
  if (duplicate != nullptr) *duplicate = 0;
  if (m_pclTree == nullptr || m_pclTree->nGetNumRecord() == 0) return TRUE;
  const int back = m_pclTree->nGetPosition();
  const CGVUserSearch* search = _pclGetUserSearch();
  switch (direction) {
    case GV_PARSE_FIRST: {
      long long from = 0;
      if (search != nullptr) {
        _BuildKey(&search->GetValue());
        if (m_pclTree->pSearch(m_pbyKey, 0) == nullptr) return TRUE;
        from = m_pclTree->nGetPosition();
      }
      if (!_bMoveToOrdinal(from + n - 1, back)) return TRUE;
      break;
    }
    case GV_PARSE_LAST: {
      long long from = m_pclTree->nGetNumRecord() - 1;
      if (search != nullptr) {
        _BuildKey(&search->GetValue());
        if (m_pclTree->pSearch(m_pbyKey, CMemBTree::eSearchLast) == nullptr) return TRUE;
        from = m_pclTree->nGetPosition();
      }
      if (!_bMoveToOrdinal(from - n + 1, back)) return TRUE;
      break;
    }
    case GV_PARSE_NEXT:
      if (m_nRemovedAt >= 0) {
        // The follower already stands at the removed place, hence the -1. If entry 2 of 0 to 4 was
        // removed, a next move of 1 reaches ordinal 2, the former 3, and a previous move of 1
        // reaches ordinal 1.
        if (!_bMoveToOrdinal(static_cast<long long>(m_nRemovedAt) + n - 1, -1)) return TRUE;
      } else if (!m_pclTree->bAdvance(n, nullptr, 0)) {
        return TRUE;
      }
      break;
    case GV_PARSE_PREVIOUS:
      if (m_nRemovedAt >= 0) {
        if (!_bMoveToOrdinal(static_cast<long long>(m_nRemovedAt) - n, -1)) return TRUE;
      } else if (!m_pclTree->bAdvance(-n, nullptr, 0)) {
        return TRUE;
      }
      break;
    // Other directions do not move: they report the current entry, or -1 when it was removed.
    default:
      if (m_nRemovedAt >= 0) return TRUE;
      break;
  }
  // Reached only with the move completed; the early returns keep the removed place, so a later
  // move can still start from it.
  m_nRemovedAt = -1;
  *row = _nCurrentRow();
  if (duplicate != nullptr && *row >= 0) *duplicate = _nDuplicatesBefore();
  return TRUE;
}

// Counts backwards from the current entry while both key and record stay the same, then returns to
// it. Equal keys alone are not enough, as the rows may differ in other columns. With the current
// entry at 5, an identical record at 4 and a different one at 3, the result is 1.
unsigned int CIndexFixedSizeItem::_nDuplicatesBefore() {
  const int values = m_pclTree->nNumDuplicates();
  CGVRecordValue* current = _pclGetWorkValue();
  // The current row is read into the work value, which must stay untouched during the walk. A key
  // with a single entry needs no walk.
  if (values <= 1 || current == nullptr ||
      !m_pclCache->bGetAt(current, static_cast<unsigned int>(_nCurrentRow()))) {
    return 0;
  }
  std::memcpy(m_pbyKey, m_pclTree->pReadKey(), m_nKeySize);
  const int position = m_pclTree->nGetPosition();
  unsigned int identical = 0;
  for (int step = 1; step < values && position - step >= 0; ++step) {
    m_pclTree->MoveTo(position - step);
    if (std::memcmp(m_pclTree->pReadKey(), m_pbyKey, m_nKeySize) != 0) break;
    if (!m_pclCache->bEquals(_nCurrentRow(), current, 1)) break;
    ++identical;
  }
  m_pclTree->MoveTo(position);
  return identical;
}

int CIndexFixedSizeItem::nGetCurrentRecordId() { return m_nRemovedAt >= 0 ? -1 : _nCurrentRow(); }

int CIndexFixedSizeItem::nGetRecordNbr() { return m_pclTree != nullptr ? m_pclTree->nGetNumRecord() : 0; }

int CIndexFixedSizeItem::nGetPreviousRecordNbr() {
  // An ordinal is also the number of entries before it, and this holds for the removed place too.
  if (m_nRemovedAt >= 0) return m_nRemovedAt;
  if (m_pclTree == nullptr || !m_pclTree->bAdvance(0, nullptr, 0)) return 0;
  return m_pclTree->nGetPosition();
}

// The result tells whether the search could be made, and *found whether the record was there. A
// known row is looked up by its number together with the key of the original value; with -1 the
// record is recognised by its contents, and duplicate picks one among identical ones.
BOOL CIndexFixedSizeItem::bSetCurrentPos(int position, int duplicate, int* found) {
  if (found != nullptr) *found = 0;
  if (m_pclTree == nullptr) return FALSE;
  m_nRemovedAt = -1;
  CAny value;
  if (!_bGetOriginalValue(&value)) return FALSE;
  _BuildKey(&value);
  if (position != -1) {
    const int32_t number = position;
    const int there = m_pclTree->bFindRecord(m_pbyKey, &number);
    if (found != nullptr) *found = there;
    return TRUE;
  }
  if (m_pclTree->pSearch(m_pbyKey, CMemBTree::eSearchExact) == nullptr) {
    // No entry has this key: the tree goes where the second search puts it, or to the end, and
    // *found stays 0.
    if (m_pclTree->pSearch(m_pbyKey, 0) == nullptr) m_pclTree->GotoEnd();
    return TRUE;
  }
  // When the key has one entry, it is taken as found without comparing the records.
  int isFound = 1;
  const int values = m_pclTree->nNumDuplicates();
  if (values > 1) {
    // The record itself among the key's values, then as many identical
    // records after it as the browse had passed.
    CGVRecord* record = m_pclColumn->pclGetRecordNoRef();
    CGVRecordValue* original = record != nullptr ? record->pclGetOriginalRecordValue() : nullptr;
    const int first = m_pclTree->nGetPosition();
    int identical = -1;
    for (int i = 0; i < values && original != nullptr; ++i) {
      m_pclTree->MoveTo(first + i);
      if (m_pclCache->bEquals(_nCurrentRow(), original, 1)) {
        identical = first + i;
        break;
      }
    }
    // No row with this key matches the original record, or there is no original to compare: the
    // first entry of the key becomes current, reported as not found.
    if (identical < 0) {
      isFound = 0;
      m_pclTree->MoveTo(first);
    } else {
      for (int step = 1; step <= duplicate; ++step) {
        const int next = identical + step;
        m_pclTree->MoveTo(next);
        // The range test comes first, so no row beyond the key's entries is compared. With first
        // 10, 4 values and the match at 11, a duplicate of 2 ends on 13 as found, while 3 would
        // need 14, so the tree returns to 11 and *found is 0.
        if (next >= first + values || !m_pclCache->bEquals(_nCurrentRow(), original, 1)) {
          isFound = 0;
          m_pclTree->MoveTo(identical);
          break;
        }
      }
    }
  }
  if (found != nullptr) *found = isFound;
  return TRUE;
}

bool CIndexFixedSizeItem::bCheck(std::string* why) {
  auto fail = [why](const std::string& what) {
    if (why != nullptr) *why = what;
    return false;
  };
  if (m_pclTree == nullptr) return true;
  std::string inner;
  if (!m_pclTree->bCheck(&inner)) return fail("tree: " + inner);
  // Each entry's key is the key of its row's value. The walk needs a
  // position to come back to.
  const int position = m_pclTree->nGetPosition();
  // With no position to return to, only the tree's own check counts, and the entries are not
  // walked.
  if (position < 0) return true;
  unsigned char* saved = static_cast<unsigned char*>(CContainerMemory::pNew(m_nKeySize));
  if (saved == nullptr) return true;
  bool ok = true;
  CAny value;
  for (int i = 0; i < m_pclTree->nGetNumRecord() && ok; ++i) {
    m_pclTree->MoveTo(i);
    const int row = _nCurrentRow();
    // The stored key is copied aside, and the key built anew from the cached row is then compared
    // with it. A difference means the row's value changed without its entry being replaced.
    std::memcpy(saved, m_pclTree->pReadKey(), m_nKeySize);
    if (row < 0 || row >= m_pclCache->nGetRecordNbr() || !_bGetItemValue(&value, row)) {
      ok = fail("entry " + std::to_string(i) + " names an unreadable row");
      break;
    }
    _BuildKey(&value);
    if (std::memcmp(saved, m_pbyKey, m_nKeySize) != 0)
      ok = fail("entry " + std::to_string(i) + " has a stale key");
  }
  CContainerMemory::Del(saved);
  m_pclTree->MoveTo(position);
  return ok;
}
