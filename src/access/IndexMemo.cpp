/*
 * Keeps cache row numbers sorted by the bytes of their memo values and moves a current position
 * through that list. Insertion, repositioning by value and searched moves go through _bFind, which
 * reads values back from the cache for its comparisons, so an unreadable row makes them return
 * FALSE. Insertion and deletion also shift m_nEndEmpty and m_nCurrent, which keeps both on the
 * entries they described before. bCheck recomputes these rules from the cache and names the first
 * one that is broken.
 */
#include "access/IndexMemo.h"

#include <string>
#include <vector>

#include "access/GVRecordCache.h"
#include "hostvalues/Any.h"
#include "sql/GVUserSearch.h"

BOOL CIndexMemo::bInit() {
  // Rows go in by ascending number, so equal values end up in row order. The list is not emptied
  // first: it must be empty on entry.
  for (int row = 0; row < m_pclCache->nGetRecordNbr(); ++row) {
    if (m_pclCache->eGetRecordState(row) == GV_RECORDSTATE_NONE && !bInsertRecord(row, nullptr)) return FALSE;
  }
  return TRUE;
}

BOOL CIndexMemo::_bFind(int* found, int* position, const unsigned char* bytes, size_t length, int lowerBound,
                        int last) {
  // The first entry after the bytes (an upper bound); the entry before it
  // is the last one equal to them, when one is.
  int lo = 0;
  int hi = m_tabRows.nGetNbElement();
  // Entries before lo compare less than or equal to the bytes, entries from hi on compare greater.
  // For b in a, b, b, c: mid 2 gives lo 3, mid 3 gives hi 3, and the entry before lo, 2, is the
  // last b.
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    int order;
    if (!_bCompareValues(&order, m_tabRows.tGetAt(mid), bytes, length)) return FALSE;
    if (order <= 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  int equal = 1;
  if (lo > 0 && !_bCompareValues(&equal, m_tabRows.tGetAt(lo - 1), bytes, length)) return FALSE;
  *found = equal == 0 ? 1 : 0;
  // For bb in a, b, c, lo ends at 2: with both flags set the answer is 2 (c), with both clear it
  // is 1 (b).
  if (*found) {
    *position = lo - 1;
  } else if (lowerBound && last) {
    *position = lo < m_tabRows.nGetNbElement() ? lo : -1;
  } else {
    *position = lo - 1;
  }
  return TRUE;
}

BOOL CIndexMemo::bInsertRecord(int row, CAny*) {
  CAny value;
  const unsigned char* bytes;
  size_t length;
  if (!_bGetRecordValue(&value, row) || !_bGetDataAdr(&bytes, &length, &value)) return FALSE;
  int at;
  // An empty value needs no search: it goes right behind the empty block, at 0 when m_nEndEmpty is
  // -1.
  if (length == 0) {
    at = m_nEndEmpty + 1;
  } else if (m_tabRows.nGetNbElement() == 0) {
    at = 0;
  } else {
    int found;
    int position;
    if (!_bFind(&found, &position, bytes, length, 1, 1)) return FALSE;
    // -1 means here that every entry sorts before the new value, so it is appended. Behind the
    // last equal entry, it keeps the order of arrival.
    at = position < 0 ? m_tabRows.nGetNbElement() : (found ? position + 1 : position);
  }
  if (!m_tabRows.Insere(&row, at)) return FALSE;
  if (length == 0) ++m_nEndEmpty;
  // The current entry has moved up by one when the new one went in at or before it. A position of
  // -1 stays, since at is never negative.
  if (m_nCurrent >= at) ++m_nCurrent;
  return TRUE;
}

BOOL CIndexMemo::bDeleteRecord(int row, CAny*) {
  int at = -1;
  // The scan compares row numbers and reads no memo, so the entry is found even when the row's
  // value has changed since it was inserted.
  for (int i = 0; i < m_tabRows.nGetNbElement() && at < 0; ++i) {
    if (m_tabRows.tGetAt(i) == row) at = i;
  }
  if (at < 0) return TRUE;
  m_tabRows.Supprime(at, 1);
  if (at <= m_nEndEmpty) --m_nEndEmpty;
  // With the current position at 3, removing entry 1 makes it 2, still the same row. Removing
  // entry 3 leaves it at 3.
  if (at < m_nCurrent) {
    --m_nCurrent;
  } else if (at == m_nCurrent) {
    m_bRemoved = 1;
  }
  return TRUE;
}

BOOL CIndexMemo::bGetRecordPosition(eGV_PARSEDIRECTION direction, int n, int* row, unsigned int* duplicate) {
  *row = -1;
  if (duplicate != nullptr) *duplicate = 0;
  const int entries = m_tabRows.nGetNbElement();
  if (entries == 0) return TRUE;
  const CGVUserSearch* search = _pclGetUserSearch();
  // Computed in 64 bits, so that a large n cannot overflow before the range check.
  long long target;
  switch (direction) {
    case GV_PARSE_FIRST:
    case GV_PARSE_LAST: {
      const bool first = direction == GV_PARSE_FIRST;
      if (search == nullptr) {
        // n counts from 1: with 5 entries, n = 1 gives 0 for the first and 4 for the last.
        target = first ? n - 1LL : static_cast<long long>(entries) - n;
        break;
      }
      const unsigned char* bytes;
      size_t length;
      int found;
      int position;
      if (!_bGetDataAdr(&bytes, &length, &search->GetValue()) ||
          !_bFind(&found, &position, bytes, length, first ? 1 : 0, first ? 1 : 0)) {
        return FALSE;
      }
      if (position < 0) return TRUE;
      target = first ? static_cast<long long>(position) + n - 1 : static_cast<long long>(position) - n + 1;
      break;
    }
    case GV_PARSE_NEXT:
      // After its entry was removed the position names the entry that
      // followed it: that one is the first step.
      target = static_cast<long long>(m_nCurrent) + n - (m_bRemoved ? 1 : 0);
      break;
    case GV_PARSE_PREVIOUS:
      target = static_cast<long long>(m_nCurrent) - n;
      break;
    default:
      *row = nGetCurrentRecordId();
      return TRUE;
  }
  // A step past either end still returns TRUE: *row stays -1, and the position and the removed
  // flag stay as they were.
  if (target < 0 || target >= entries) return TRUE;
  m_nCurrent = static_cast<int>(target);
  m_bRemoved = 0;
  *row = m_tabRows.tGetAt(m_nCurrent);
  return TRUE;
}

int CIndexMemo::nGetCurrentRecordId() {
  if (m_bRemoved || m_nCurrent < 0 || m_nCurrent >= m_tabRows.nGetNbElement()) return -1;
  return m_tabRows.tGetAt(m_nCurrent);
}

BOOL CIndexMemo::bSetCurrentPos(int position, int, int* found) {
  if (position != -1) {
    // Only -1 asks for a search by the original value; another position is taken as it is, and
    // *found is then not written.
    if (position < 0 || position >= m_tabRows.nGetNbElement()) return FALSE;
    m_nCurrent = position;
    return TRUE;
  }
  CAny value;
  const unsigned char* bytes;
  size_t length;
  int isFound;
  int at;
  if (!_bGetOriginalValue(&value) || !_bGetDataAdr(&bytes, &length, &value) ||
      !_bFind(&isFound, &at, bytes, length, 1, 1)) {
    return FALSE;
  }
  if (found != nullptr) *found = isFound;
  // When every entry sorts before the value, the position is one past the end, so that a step of 1
  // backwards lands on the last entry.
  m_nCurrent = at < 0 ? m_tabRows.nGetNbElement() : at;
  return TRUE;
}

bool CIndexMemo::bCheck(std::string* why) {
  auto fail = [why](const std::string& what) {
    if (why != nullptr) *why = what;
    return false;
  };
  const int entries = m_tabRows.nGetNbElement();
  if (m_nEndEmpty < -1 || m_nEndEmpty >= entries) return fail("empty block outside the list");
  // A position equal to the number of entries is allowed, because bSetCurrentPos stores it.
  if (m_nCurrent < -1 || m_nCurrent > entries) return fail("current position outside the list");
  std::vector<char> seen(static_cast<size_t>(m_pclCache->nGetRecordNbr()), 0);
  CAny previous;
  const unsigned char* before = nullptr;
  size_t beforeLength = 0;
  for (int i = 0; i < entries; ++i) {
    const int row = m_tabRows.tGetAt(i);
    if (row < 0 || row >= m_pclCache->nGetRecordNbr()) return fail("entry names no row");
    // The increment comes after the test: a row's first appearance reads 0 and passes, its second
    // reads 1 and fails.
    if (seen[static_cast<size_t>(row)]++) return fail("row " + std::to_string(row) + " listed twice");
    CAny value;
    const unsigned char* bytes;
    size_t length;
    if (!_bGetRecordValue(&value, row) || !_bGetDataAdr(&bytes, &length, &value))
      return fail("unreadable row");
    if ((length == 0) != (i <= m_nEndEmpty))
      return fail("entry " + std::to_string(i) + " on the wrong side of the empty block");
    if (i > 0 && g_nCompareMemo(before, beforeLength, bytes, length) > 0) {
      return fail("entries " + std::to_string(i - 1) + " and " + std::to_string(i) + " out of order");
    }
    // The bytes stay valid while the value that holds them lives.
    previous = value;
    _bGetDataAdr(&before, &beforeLength, &previous);
  }
  return true;
}
