// The in-memory B+-tree: the iterator's positioning, moves and reads.
#include <climits>
#include <cstdint>
#include <cstring>

#include "runtime/MemBTree.h"
#include "runtime/MemBucket.h"

// Places the tree's iterator, moves it and reads through it. A position is a leaf and key index,
// plus a value index and possibly a nested leaf when the key has a bucket; a null leaf means
// unpositioned, and a key index equal to the last leaf's m_nKeys means the end. Searches descend
// by key, while ordinal moves descend by the record counts kept in the nodes. Searches and
// bAdvance work on a copy of the iterator and store it only once the outcome is settled. The leaf
// and key must be set before the value part, which depends on them.
int CMemBTree::nGetNumRecord() const { return m_pRoot != nullptr ? m_pRoot->m_nRecords : 0; }

CMemDataNode* CMemBTree::_pFirstLeaf() const {
  if (m_pRoot == nullptr) return nullptr;
  CMemNode* node = m_pRoot;
  while (!node->bIsLeaf()) node = _ppChildren(static_cast<CMemIndexNode*>(node))[0];
  return static_cast<CMemDataNode*>(node);
}

CMemDataNode* CMemBTree::_pLastLeaf() const {
  if (m_pRoot == nullptr) return nullptr;
  CMemNode* node = m_pRoot;
  while (!node->bIsLeaf()) {
    auto* index = static_cast<CMemIndexNode*>(node);
    // A node has one child more than it has keys, so index m_nKeys is the last child, and child 0
    // in a root without keys.
    node = _ppChildren(index)[index->m_nKeys];
  }
  return static_cast<CMemDataNode*>(node);
}

// Needs a non-empty tree. When the key is absent, *pos is where it would go and may equal m_nKeys,
// so callers must be ready to continue in the next leaf.
CMemDataNode* CMemBTree::_pFindLeaf(const void* key, int* pos, bool* found) const {
  CMemNode* node = m_pRoot;
  while (!node->bIsLeaf()) {
    auto* index = static_cast<CMemIndexNode*>(node);
    node = _ppChildren(index)[_nRoute(index, key)];
  }
  auto* leaf = static_cast<CMemDataNode*>(node);
  *pos = _nSearchNode(_pLeafKey(leaf, 0), leaf->m_nKeys, key, found);
  return leaf;
}

// False for an unpositioned iterator and for the end position alike.
bool CMemBTree::_bOnRecord(const CIterator& it) const {
  return it.m_pLeaf != nullptr && it.m_nKey < it.m_pLeaf->m_nKeys;
}

// The value part is cleared first, which is already right for a single value, a tree without
// values and the end; only a bucket needs more.
void CMemBTree::_SetFirstValue(CIterator* it) const {
  it->m_pNestedLeaf = nullptr;
  it->m_nValue = 0;
  if (_bOnRecord(*it) && _bIsBucket(it->m_pLeaf, it->m_nKey)) {
    _pGetBucket(it->m_pLeaf, it->m_nKey)->GotoFirstRecord(*it);
  }
}

void CMemBTree::_SetLastValue(CIterator* it) const {
  it->m_pNestedLeaf = nullptr;
  it->m_nValue = 0;
  if (_bOnRecord(*it) && _bIsBucket(it->m_pLeaf, it->m_nKey)) {
    _pGetBucket(it->m_pLeaf, it->m_nKey)->GotoLastRecord(*it);
  }
}

// Needs an iterator on a record. From key 3 of a 4-key leaf it goes to key 0 of the next leaf, or
// stays at index 4 as the end position if there is none.
void CMemBTree::_ToNextKey(CIterator* it) const {
  ++it->m_nKey;
  if (it->m_nKey == it->m_pLeaf->m_nKeys && it->m_pLeaf->m_pNext != nullptr) {
    it->m_pLeaf = it->m_pLeaf->m_pNext;
    it->m_nKey = 0;
  }
  _SetFirstValue(it);
}

// Null also comes back on a valid record when the tree stores no values.
const void* CMemBTree::_pValueAt(const CIterator& it) const {
  if (m_nValueSize == 0 || !_bOnRecord(it)) return nullptr;
  if (_bIsBucket(it.m_pLeaf, it.m_nKey)) return _pGetBucket(it.m_pLeaf, it.m_nKey)->pGetValue(it);
  return _pSlot(it.m_pLeaf, it.m_nKey);
}

void CMemBTree::GotoFirstRecord() {
  CIterator& it = m_clIterator;
  it.m_pLeaf = _pFirstLeaf();
  it.m_nKey = 0;
  _SetFirstValue(&it);
}

void CMemBTree::GotoEnd() {
  CIterator& it = m_clIterator;
  it.m_pLeaf = _pLastLeaf();
  it.m_nKey = it.m_pLeaf != nullptr ? it.m_pLeaf->m_nKeys : 0;
  it.m_pNestedLeaf = nullptr;
  it.m_nValue = 0;
}

// Finds the zero-based record n by subtracting the counts of the children it passes. With children
// of 10, 7 and 12 records, n = 20 becomes 10, then 3, and the descent goes on in the third child.
// Out of range, it returns false and leaves the iterator alone.
bool CMemBTree::_bLocate(int n, CIterator* it) const {
  if (m_pRoot == nullptr || n < 0 || n >= m_pRoot->m_nRecords) return false;
  CMemNode* node = m_pRoot;
  while (!node->bIsLeaf()) {
    auto* index = static_cast<CMemIndexNode*>(node);
    CMemNode** children = _ppChildren(index);
    int i = 0;
    // The last child is not measured: n is below the total, so what remains must lie there.
    for (; i < index->m_nKeys; ++i) {
      const int records = children[i]->bIsLeaf() ? static_cast<CMemDataNode*>(children[i])->m_nRecords
                                                 : static_cast<CMemIndexNode*>(children[i])->m_nRecords;
      if (n < records) break;
      n -= records;
    }
    node = children[i];
  }
  auto* leaf = static_cast<CMemDataNode*>(node);
  int i = 0;
  // Without values each key is one record, so n is already the key index.
  if (m_nValueSize == 0) {
    i = n;
    n = 0;
  } else {
    for (; i < leaf->m_nKeys - 1; ++i) {
      const int records = _nEntryRecords(leaf, i);
      if (n < records) break;
      n -= records;
    }
  }
  it->m_pLeaf = leaf;
  it->m_nKey = i;
  it->m_pNestedLeaf = nullptr;
  it->m_nValue = 0;
  if (_bIsBucket(leaf, i)) _pGetBucket(leaf, i)->GotoRecord(*it, n);
  return true;
}

// Numbers below the range go to the first record; those at or above the record count go to the end
// position, not to the last record.
void CMemBTree::MoveTo(int n) {
  if (m_pRoot == nullptr) {
    m_clIterator.m_pLeaf = nullptr;
    return;
  }
  if (n <= 0) {
    GotoFirstRecord();
  } else if (n >= m_pRoot->m_nRecords) {
    GotoEnd();
  } else {
    _bLocate(n, &m_clIterator);
  }
}

// The reverse of _bLocate: it descends again by the iterator's key and adds up everything to the
// left of the path. Gives -1 when unpositioned and the record count at the end position.
int CMemBTree::_nRecordsBefore(const CIterator& it) const {
  if (it.m_pLeaf == nullptr) return -1;
  if (!_bOnRecord(it)) return nGetNumRecord();
  const char* key = _pLeafKey(it.m_pLeaf, it.m_nKey);
  int before = 0;
  CMemNode* node = m_pRoot;
  while (!node->bIsLeaf()) {
    auto* index = static_cast<CMemIndexNode*>(node);
    CMemNode** children = _ppChildren(index);
    const int c = _nRoute(index, key);
    for (int i = 0; i < c; ++i) {
      before += children[i]->bIsLeaf() ? static_cast<CMemDataNode*>(children[i])->m_nRecords
                                       : static_cast<CMemIndexNode*>(children[i])->m_nRecords;
    }
    node = children[c];
  }
  before += _nRangeRecords(it.m_pLeaf, 0, it.m_nKey);
  if (_bIsBucket(it.m_pLeaf, it.m_nKey)) before += _pGetBucket(it.m_pLeaf, it.m_nKey)->nGetRecord(it);
  return before;
}

int CMemBTree::nGetPosition() const { return _nRecordsBefore(m_clIterator); }

// Without eSearchExact a missing key falls to a neighbour. With keys 10, 20 and 30, a search for
// 25 lands on 30, or on 20 with eSearchLast. That flag also picks the last value of the key
// instead of the first. When no key qualifies, the iterator stays where it was.
const void* CMemBTree::pSearch(const void* key, int flags) {
  if (m_pRoot == nullptr || key == nullptr) return nullptr;
  int pos;
  bool found;
  CIterator t = m_clIterator;
  t.m_pLeaf = _pFindLeaf(key, &pos, &found);
  t.m_nKey = pos;
  const bool last = (flags & eSearchLast) != 0;
  if (!found) {
    if ((flags & eSearchExact) != 0) return nullptr;
    if (last) {
      if (pos > 0) {
        t.m_nKey = pos - 1;
      } else if (t.m_pLeaf->m_pPrevious != nullptr) {
        t.m_pLeaf = t.m_pLeaf->m_pPrevious;
        t.m_nKey = t.m_pLeaf->m_nKeys - 1;
      } else {
        return nullptr;
      }
    } else if (pos == t.m_pLeaf->m_nKeys) {
      if (t.m_pLeaf->m_pNext == nullptr) return nullptr;
      t.m_pLeaf = t.m_pLeaf->m_pNext;
      t.m_nKey = 0;
    }
  }
  if (last) {
    _SetLastValue(&t);
  } else {
    _SetFirstValue(&t);
  }
  m_clIterator = t;
  return _pValueAt(t);
}

// Unlike pSearch, this moves the iterator on a miss too, to the first record that sorts after the
// one sought, or to the end. The result is 1 only for an exact match; a null value asks for the
// key alone.
int CMemBTree::bFindRecord(const void* key, const void* value) {
  if (m_pRoot == nullptr || key == nullptr) return 0;
  int pos;
  bool found;
  CIterator t = m_clIterator;
  t.m_pLeaf = _pFindLeaf(key, &pos, &found);
  t.m_nKey = pos;
  int result = found ? 1 : 0;
  if (!found) {
    if (pos == t.m_pLeaf->m_nKeys && t.m_pLeaf->m_pNext != nullptr) {
      t.m_pLeaf = t.m_pLeaf->m_pNext;
      t.m_nKey = 0;
    }
    _SetFirstValue(&t);
  } else if (m_nValueSize == 0 || value == nullptr) {
    _SetFirstValue(&t);
  } else if (_bIsBucket(t.m_pLeaf, pos)) {
    CMemBucket* bucket = _pGetBucket(t.m_pLeaf, pos);
    result = bucket->bSearch(*this, t, value) ? 1 : 0;
    // Every value in the bucket sorts before the one sought, so the following record belongs to
    // the next key.
    if (bucket->bEnd(t)) _ToNextKey(&t);
  } else {
    // With 7 stored under the key, looking for 9 moves on to the next key, while looking for 3
    // stays here; both give 0.
    const int c = m_pfnValueCompare(_pSlot(t.m_pLeaf, pos), value, m_nValueSize);
    t.m_pNestedLeaf = nullptr;
    t.m_nValue = 0;
    result = c == 0 ? 1 : 0;
    if (c < 0) _ToNextKey(&t);
  }
  m_clIterator = t;
  return result;
}

// Going forward from the last record reaches the end position and counts as a step. Going back
// from the end reaches the last record, since the key index there is above 0.
bool CMemBTree::_bStepRecord(CIterator* it, bool forward) const {
  if (it->m_pLeaf == nullptr) return false;
  const bool onRecord = _bOnRecord(*it);
  CMemBucket* bucket =
      onRecord && _bIsBucket(it->m_pLeaf, it->m_nKey) ? _pGetBucket(it->m_pLeaf, it->m_nKey) : nullptr;
  if (forward) {
    if (!onRecord) return false;
    if (bucket != nullptr && bucket->bMoveIteratorForward(*it)) return true;
    _ToNextKey(it);
    return true;
  }
  if (bucket != nullptr && bucket->bMoveIteratorBackward(*it)) return true;
  if (it->m_nKey > 0) {
    --it->m_nKey;
  } else if (it->m_pLeaf->m_pPrevious != nullptr) {
    it->m_pLeaf = it->m_pLeaf->m_pPrevious;
    it->m_nKey = it->m_pLeaf->m_nKeys - 1;
  } else {
    return false;
  }
  // Walking backwards enters a key at its last value, so its duplicates are visited in reverse.
  _SetLastValue(it);
  return true;
}

// Returns the signed number of keys passed, with arrival at the end position counted as one, and
// stops on the first value of the key reached.
int CMemBTree::_nStepKeys(CIterator* it, int n) const {
  CMemDataNode* leaf = it->m_pLeaf;
  int pos = it->m_nKey;
  int made = 0;
  if (n > 0) {
    if (!_bOnRecord(*it)) return 0;
    int left = n;
    while (left > 0) {
      const int after = leaf->m_nKeys - 1 - pos;  // keys after pos in this leaf
      if (left <= after) {
        pos += left;
        made += left;
        break;
      }
      // The extra one is the step out of the leaf. At index 1 of 4 keys with 5 to go, 3 are used
      // and 2 remain from the next leaf's key 0.
      made += after + 1;
      left -= after + 1;
      if (leaf->m_pNext == nullptr) {
        pos = leaf->m_nKeys;  // the end position
        break;
      }
      leaf = leaf->m_pNext;
      pos = 0;
    }
  } else {
    // INT_MIN has no positive counterpart in int, so negating it would overflow.
    int left = n == INT_MIN ? INT_MAX : -n;
    while (left > 0) {
      if (left <= pos) {
        pos -= left;
        made += left;
        break;
      }
      // Reaching key 0 uses pos steps, and crossing to the previous leaf's last key uses one more,
      // counted below. At least one step is left here because left was greater than pos.
      made += pos;
      left -= pos;
      if (leaf->m_pPrevious == nullptr) {
        pos = 0;
        break;
      }
      leaf = leaf->m_pPrevious;
      pos = leaf->m_nKeys - 1;
      ++made;
      --left;
    }
    made = -made;
  }
  it->m_pLeaf = leaf;
  it->m_nKey = pos;
  _SetFirstValue(it);
  return made;
}

// Succeeds when all n steps were made, or some of them with eAdvancePartial; otherwise the
// iterator stays put, though *moved still tells how far it could have gone.
int CMemBTree::bAdvance(int n, int* moved, int flags) {
  if (moved != nullptr) *moved = 0;
  if (m_pRoot == nullptr) return 0;
  CIterator& it = m_clIterator;
  // A move by nothing only asks whether the position is acceptable: any position with
  // eAdvanceToEnd, otherwise one on a record.
  if (n == 0) return (flags & eAdvanceToEnd) != 0 ? it.m_pLeaf != nullptr : _bOnRecord(it);
  if (it.m_pLeaf == nullptr) return 0;
  CIterator t = it;
  int made = 0;
  if ((flags & eAdvanceByKey) != 0) {
    made = _nStepKeys(&t, n);
  } else if (n == 1 || n == -1) {
    made = _bStepRecord(&t, n > 0) ? n : 0;
  } else {
    // Wide integers, because adding a large n to the position could overflow int. At 95 of 100
    // records, n = 10 is cut to 100 and made becomes 5.
    const int64_t from = _nRecordsBefore(t);
    const int64_t total = m_pRoot->m_nRecords;
    int64_t to = from + n;
    if (to < 0) to = 0;
    if (to > total) to = total;
    made = static_cast<int>(to - from);
    // _bLocate refuses an ordinal equal to the total, so the end position is set directly.
    if (to == total) {
      t.m_pLeaf = _pLastLeaf();
      t.m_nKey = t.m_pLeaf->m_nKeys;
      t.m_pNestedLeaf = nullptr;
      t.m_nValue = 0;
    } else {
      _bLocate(static_cast<int>(to), &t);
    }
  }
  if (made > 0 && (flags & eAdvanceToEnd) == 0 && !_bOnRecord(t)) {
    // Ended on the end position: back to the last key or record.
    --t.m_nKey;
    if ((flags & eAdvanceByKey) != 0) {
      _SetFirstValue(&t);
    } else {
      _SetLastValue(&t);
    }
    // The step onto the end is taken back. On the last record, n = 1 therefore gives 0 and fails
    // even with eAdvancePartial.
    --made;
  }
  if (moved != nullptr) *moved = made;
  const bool done = made == n || ((flags & eAdvancePartial) != 0 && made != 0);
  if (done) it = t;
  return done ? 1 : 0;
}

const void* CMemBTree::pReadKey() const {
  return _bOnRecord(m_clIterator) ? _pLeafKey(m_clIterator.m_pLeaf, m_clIterator.m_nKey) : nullptr;
}

const void* CMemBTree::pReadValue() const { return _pValueAt(m_clIterator); }

int CMemBTree::nNumDuplicates() const {
  if (!_bOnRecord(m_clIterator)) return 0;
  return _nEntryRecords(m_clIterator.m_pLeaf, m_clIterator.m_nKey);
}

// The buffer must have room for all distinct keys. Returns the ordinal of the iterator's key: with
// leaves of 4 and 3 keys, index 1 in the second gives 5. It is -1 when unpositioned and the key
// count at the end.
int CMemBTree::__nDumpKeys(void* buffer) const {
  const CIterator& it = m_clIterator;
  int ordinal = -1;
  int count = 0;
  char* out = static_cast<char*>(buffer);
  for (CMemDataNode* leaf = _pFirstLeaf(); leaf != nullptr; leaf = leaf->m_pNext) {
    if (leaf == it.m_pLeaf) ordinal = count + it.m_nKey;
    const size_t bytes = static_cast<size_t>(leaf->m_nKeys) * m_nKeySize;
    std::memcpy(out, _pLeafKey(leaf, 0), bytes);
    out += bytes;
    count += leaf->m_nKeys;
  }
  return ordinal;
}

int CMemBTree::nCompareKey(const void* a, const void* b) const { return m_pfnKeyCompare(a, b, m_nKeySize); }

// Expects records packed as key, then value. Zero means both parts match, which bLoadBulk treats
// as a duplicate and rejects.
int CMemBTree::_nCompareRec(const void* a, const void* b) const {
  const int c = m_pfnKeyCompare(a, b, m_nKeySize);
  if (c != 0 || m_nValueSize == 0) return c;
  return m_pfnValueCompare(static_cast<const char*>(a) + m_nKeySize, static_cast<const char*>(b) + m_nKeySize,
                           m_nValueSize);
}
