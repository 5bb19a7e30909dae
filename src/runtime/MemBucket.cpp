/*
 * Keeps a key's values sorted in one pool block, switching it between flat arrays of growing
 * capacity and a nested tree as the count changes. Inserts and deletes find the value's position,
 * then either edit in place or fill a new bucket, which is obtained before the old values or the
 * iterator are altered. A value position is an index in an array but a leaf and slot in a nested
 * tree, and both forms share the same iterator fields, so conversions translate it.
 */
#include "runtime/MemBucket.h"

#include <cstring>
#include <new>

static_assert(alignof(CMemBTree) <= 8, "a nested tree sits at offset 8 of its bucket");

// Each low minus one must fit the high of the class below, because a shrinking delete writes that
// many values there: 18 - 1 = 17 fits 32, and 56 - 1 = 55 fits 64. The lows of classes 0 to 2
// trigger nothing in pclDelete, which shrinks only from above two values.
const int32_t CMemBucket::mg_stTabSizeThreshold[kClassCount][2] = {
    {0, 2}, {1, 4}, {2, 8}, {6, 16}, {9, 32}, {18, 64}, {56, 0},
};

namespace {

int ByteCompare(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n); }

constexpr int kLargestSortedClass = CMemBucket::kNestedClass - 1;

}  // namespace

size_t CMemBucket::nGetFullSize(const CMemBTree& tree, int sizeClass) {
  // Class 6 needs its own branch because its high of 0 would yield no room. A class 3 bucket of
  // 8-byte values takes 4 + 16 * 8 = 132 bytes.
  if (sizeClass == kNestedClass) return kNestedOffset + sizeof(CMemBTree);
  return kValuesOffset + static_cast<size_t>(mg_stTabSizeThreshold[sizeClass][1]) * tree.m_nValueSize;
}

// Takes the first class whose high holds n, ignoring the lows: 9 values give class 3, 64 give
// class 5, and 65 fall through to the nested class.
int CMemBucket::nClassFor(int n) {
  for (int c = 0; c < kNestedClass; ++c) {
    if (n <= mg_stTabSizeThreshold[c][1]) return c;
  }
  return kNestedClass;
}

// The values must be distinct and in the order of the tree's value compare, and n must not exceed
// a sorted class's high, as the copy checks neither.
CMemBucket* CMemBucket::pclCreate(CMemBTree* tree, int sizeClass, const char* values, int n) {
  CMemBucket* bucket = tree->__pclCreateBucket(sizeClass);
  if (bucket == nullptr) return nullptr;
  if (sizeClass != kNestedClass) {
    std::memcpy(bucket->pGetValues(), values, static_cast<size_t>(n) * tree->m_nValueSize);
    bucket->m_nCount = static_cast<int16_t>(n);
    return bucket;
  }
  bucket->m_nCount = -1;
  // Constructed in place before the steps that can fail, so that a class 6 bucket handed to
  // __DeleteBucket holds a live tree for ~CMemBucket.
  CMemBTree* nested = new (bucket->pGetNested()) CMemBTree;
  if (!nested->bInit(tree->m_nValueSize, 0, tree->m_pfnValueCompare, ByteCompare, tree->m_nOrder) ||
      !nested->_nBuildFromSorted(values, tree->m_nValueSize, n)) {
    tree->__DeleteBucket(bucket);
    tree->m_bOutOfMemory = true;
    return nullptr;
  }
  return bucket;
}

CMemBucket::~CMemBucket() {
  // Placement new built the tree inside the bucket, so its destructor is called by hand; the
  // bucket's own memory is not freed here.
  if (m_nClass == kNestedClass) pGetNested()->~CMemBTree();
}

int CMemBucket::nGetNumKey() const { return bIsNested() ? pGetNested()->nGetNumRecord() : m_nCount; }

const void* CMemBucket::pGetOnlyKey() const {
  if (!bIsNested()) return pGetValues();
  const CMemBTree* nested = pGetNested();
  return nested->_pLeafKey(nested->_pFirstLeaf(), 0);
}

int CMemBucket::_nFind(const CMemBTree& tree, const void* value, bool* found) const {
  return CMemBTree::_nSearchIn(tree.m_pfnValueCompare, tree.m_nValueSize, pGetValues(), m_nCount, value,
                               found);
}

void CMemBucket::CopyValues(const CMemBTree& tree, char* out) const {
  if (!bIsNested()) {
    std::memcpy(out, pGetValues(), static_cast<size_t>(m_nCount) * tree.m_nValueSize);
    return;
  }
  const CMemBTree* nested = pGetNested();
  for (CMemDataNode* leaf = nested->_pFirstLeaf(); leaf != nullptr; leaf = leaf->m_pNext) {
    // A leaf's keys lie back to back, so each leaf is one copy; following m_pNext keeps the order.
    const size_t bytes = static_cast<size_t>(leaf->m_nKeys) * tree.m_nValueSize;
    std::memcpy(out, nested->_pLeafKey(leaf, 0), bytes);
    out += bytes;
  }
}

// --- Changes -----------------------------------------------------------------

template <typename Change>
bool CMemBucket::_bWithNestedIterator(CMemBTree* nested, CMemBTree::CIterator& it, bool follow,
                                      Change change) {
  // The nested tree's keys are the owner's values, so the owner's nested leaf and value index
  // become the inner leaf and key index. After the change they are copied back, even if it failed,
  // and the inner leaf is cleared so that no stale position remains.
  CMemBTree::CIterator& inner = nested->m_clIterator;
  inner.m_pLeaf = follow ? it.m_pNestedLeaf : nullptr;
  inner.m_nKey = follow ? it.m_nValue : 0;
  inner.m_pNestedLeaf = nullptr;
  inner.m_nValue = 0;
  const bool done = change();
  if (follow) {
    it.m_pNestedLeaf = inner.m_pLeaf;
    it.m_nValue = inner.m_nKey;
  }
  inner.m_pLeaf = nullptr;
  return done;
}

CMemBucket* CMemBucket::pclInsert(CMemBTree* tree, const void* value, int followIterator) {
  CMemBTree::CIterator& it = tree->m_clIterator;
  if (bIsNested()) {
    CMemBTree* nested = pGetNested();
    const bool done = _bWithNestedIterator(nested, it, followIterator != 0,
                                           [&] { return nested->bInsert(value, nullptr) != 0; });
    if (!done) {
      if (nested->bOutOfMemory()) tree->m_bOutOfMemory = true;
      return nullptr;
    }
    return this;
  }
  bool found;
  const int pos = _nFind(*tree, value, &found);
  if (found) return nullptr;
  const size_t size = tree->m_nValueSize;
  CMemBucket* target = this;
  if (m_nCount == mg_stTabSizeThreshold[m_nClass][1]) {
    if (m_nClass == kLargestSortedClass) return __pclConvertToTree(tree, value, followIterator);
    target = tree->__pclCreateBucket(m_nClass + 1);
    if (target == nullptr) return nullptr;
    std::memcpy(target->pGetValues(), pGetValues(), static_cast<size_t>(pos) * size);
  }
  char* values = target->pGetValues();
  // Without a new bucket, source and destination overlap, hence memmove. Inserting 30 into 10, 20,
  // 40 gives pos 2: 40 moves to index 3, 30 lands at 2, and a followed iterator on 40 goes from 2
  // to 3.
  std::memmove(values + (pos + 1) * size, pGetValues() + pos * size,
               static_cast<size_t>(m_nCount - pos) * size);
  std::memcpy(values + pos * size, value, size);
  target->m_nCount = static_cast<int16_t>(m_nCount + 1);
  if (followIterator && it.m_nValue >= pos) ++it.m_nValue;
  return target;
}

CMemBucket* CMemBucket::__pclConvertToTree(CMemBTree* tree, const void* value, int followIterator) {
  CMemBTree::CIterator& it = tree->m_clIterator;
  CMemBucket* bucket = pclCreate(tree, kNestedClass, pGetValues(), m_nCount);
  if (bucket == nullptr) return nullptr;
  CMemBTree* nested = bucket->pGetNested();
  const int32_t valueBefore = it.m_nValue;
  if (followIterator) {
    CMemBTree::CIterator at;
    // Turns the flat index into a leaf and slot of the new tree before the insert, so that the
    // insert can move it along with its value.
    nested->_bLocate(it.m_nValue, &at);
    it.m_pNestedLeaf = at.m_pLeaf;
    it.m_nValue = at.m_nKey;
  }
  const bool done = _bWithNestedIterator(nested, it, followIterator != 0,
                                         [&] { return nested->bInsert(value, nullptr) != 0; });
  if (!done) {
    // Only memory can fail here: the value was checked absent.
    if (followIterator) {
      // The caller keeps the old array bucket, so the iterator gets back its flat index.
      it.m_pNestedLeaf = nullptr;
      it.m_nValue = valueBefore;
    }
    tree->__DeleteBucket(bucket);
    tree->m_bOutOfMemory = true;
    return nullptr;
  }
  return bucket;
}

CMemBucket* CMemBucket::pclDelete(CMemBTree* tree, const void* value, int followIterator) {
  CMemBTree::CIterator& it = tree->m_clIterator;
  if (bIsNested()) {
    CMemBTree* nested = pGetNested();
    // At 57 values a delete stays in the tree and leaves 56; at 56 it converts and leaves 55.
    if (nested->nGetNumRecord() > mg_stTabSizeThreshold[kNestedClass][0]) {
      const bool done = _bWithNestedIterator(nested, it, followIterator != 0,
                                             [&] { return nested->bDelete(value, nullptr) != 0; });
      return done ? this : nullptr;
    }
    int pos;
    bool found;
    // Looks the value up first, so that an absent one costs no allocation and leaves the tree
    // unconverted.
    nested->_pFindLeaf(value, &pos, &found);
    if (!found) return nullptr;
    return __pclConvertToVector(tree, value, followIterator);
  }
  bool found;
  const int pos = _nFind(*tree, value, &found);
  if (!found) return nullptr;
  const size_t size = tree->m_nValueSize;
  CMemBucket* target = this;
  // Down a class when the delete starts from the low count; a bucket left
  // with one value goes anyway, so it needs no smaller one.
  if (m_nCount <= mg_stTabSizeThreshold[m_nClass][0] && m_nCount > 2) {
    target = tree->__pclCreateBucket(m_nClass - 1);
    if (target == nullptr) return nullptr;
    std::memcpy(target->pGetValues(), pGetValues(), static_cast<size_t>(pos) * size);
  }
  char* values = target->pGetValues();
  // Deleting 20 from 10, 20, 30, 40 moves 30 and 40 down one index. A followed iterator on 30 goes
  // from 2 to 1, while one on 20 stays at 1 and so stands on 30.
  std::memmove(values + pos * size, pGetValues() + (pos + 1) * size,
               static_cast<size_t>(m_nCount - pos - 1) * size);
  target->m_nCount = static_cast<int16_t>(m_nCount - 1);
  if (followIterator && it.m_nValue > pos) --it.m_nValue;
  return target;
}

CMemBucket* CMemBucket::__pclConvertToVector(CMemBTree* tree, const void* value, int followIterator) {
  CMemBTree::CIterator& it = tree->m_clIterator;
  CMemBTree* nested = pGetNested();
  const int remaining = nested->nGetNumRecord() - 1;
  // The highest sorted class whose low is below the count and whose high
  // holds it.
  int sizeClass = kLargestSortedClass;
  while (sizeClass > 0 && !(mg_stTabSizeThreshold[sizeClass][0] < remaining &&
                            mg_stTabSizeThreshold[sizeClass][1] >= remaining)) {
    --sizeClass;
  }
  // Allocated before the delete: on failure the nested tree still holds every value and the
  // iterator is unmoved.
  CMemBucket* bucket = tree->__pclCreateBucket(sizeClass);
  if (bucket == nullptr) return nullptr;
  _bWithNestedIterator(nested, it, followIterator != 0, [&] { return nested->bDelete(value, nullptr) != 0; });
  if (followIterator) {
    CMemBTree::CIterator inner;
    inner.m_pTree = nested;
    inner.m_pLeaf = it.m_pNestedLeaf;
    inner.m_nKey = it.m_nValue;
    // The leaf and slot become a flat index once the delete has settled them: slot 4 behind a
    // first leaf of 30 keys becomes 34.
    it.m_nValue = nested->_nRecordsBefore(inner);
    it.m_pNestedLeaf = nullptr;
  }
  CopyValues(*tree, bucket->pGetValues());
  bucket->m_nCount = static_cast<int16_t>(remaining);
  return bucket;
}

// --- Iterator support ----------------------------------------------------------

bool CMemBucket::bSearch(const CMemBTree& tree, CMemBTree::CIterator& it, const void* value) const {
  if (!bIsNested()) {
    bool found;
    it.m_pNestedLeaf = nullptr;
    it.m_nValue = _nFind(tree, value, &found);
    return found;
  }
  const CMemBTree* nested = pGetNested();
  int pos;
  bool found;
  CMemDataNode* leaf = nested->_pFindLeaf(value, &pos, &found);
  // A value beyond a leaf's last key belongs at the start of the next leaf. Left at pos ==
  // m_nKeys, bEnd would report the end although values follow.
  if (pos == leaf->m_nKeys && leaf->m_pNext != nullptr) {
    leaf = leaf->m_pNext;
    pos = 0;
  }
  it.m_pNestedLeaf = leaf;
  it.m_nValue = pos;
  return found;
}

const void* CMemBucket::pGetValue(const CMemBTree::CIterator& it) const {
  if (!bIsNested()) return pGetValues() + static_cast<size_t>(it.m_nValue) * it.m_pTree->m_nValueSize;
  return pGetNested()->_pLeafKey(it.m_pNestedLeaf, it.m_nValue);
}

void CMemBucket::GotoFirstRecord(CMemBTree::CIterator& it) const {
  it.m_pNestedLeaf = bIsNested() ? pGetNested()->_pFirstLeaf() : nullptr;
  it.m_nValue = 0;
}

void CMemBucket::GotoLastRecord(CMemBTree::CIterator& it) const {
  if (!bIsNested()) {
    it.m_pNestedLeaf = nullptr;
    it.m_nValue = m_nCount - 1;
    return;
  }
  it.m_pNestedLeaf = pGetNested()->_pLastLeaf();
  it.m_nValue = it.m_pNestedLeaf->m_nKeys - 1;
}

void CMemBucket::GotoRecord(CMemBTree::CIterator& it, int n) const {
  if (!bIsNested()) {
    it.m_pNestedLeaf = nullptr;
    it.m_nValue = n;
    return;
  }
  CMemBTree::CIterator at;
  pGetNested()->_bLocate(n, &at);
  it.m_pNestedLeaf = at.m_pLeaf;
  it.m_nValue = at.m_nKey;
}

int CMemBucket::nGetRecord(const CMemBTree::CIterator& it) const {
  if (!bIsNested()) return it.m_nValue;
  CMemBTree::CIterator inner;
  inner.m_pTree = const_cast<CMemBTree*>(pGetNested());
  inner.m_pLeaf = it.m_pNestedLeaf;
  inner.m_nKey = it.m_nValue;
  return pGetNested()->_nRecordsBefore(inner);
}

bool CMemBucket::bFirstRecord(const CMemBTree::CIterator& it) const {
  return it.m_nValue == 0 && (!bIsNested() || it.m_pNestedLeaf->m_pPrevious == nullptr);
}

bool CMemBucket::bEnd(const CMemBTree::CIterator& it) const {
  if (!bIsNested()) return it.m_nValue >= m_nCount;
  return it.m_pNestedLeaf == nullptr || it.m_nValue >= it.m_pNestedLeaf->m_nKeys;
}

bool CMemBucket::bMoveIteratorForward(CMemBTree::CIterator& it) const {
  if (!bIsNested()) {
    if (it.m_nValue + 1 >= m_nCount) return false;
    ++it.m_nValue;
    return true;
  }
  if (it.m_nValue + 1 < it.m_pNestedLeaf->m_nKeys) {
    ++it.m_nValue;
  } else if (it.m_pNestedLeaf->m_pNext != nullptr) {
    it.m_pNestedLeaf = it.m_pNestedLeaf->m_pNext;
    it.m_nValue = 0;
  } else {
    return false;
  }
  return true;
}

bool CMemBucket::bMoveIteratorBackward(CMemBTree::CIterator& it) const {
  if (it.m_nValue > 0) {
    --it.m_nValue;
    return true;
  }
  if (!bIsNested() || it.m_pNestedLeaf->m_pPrevious == nullptr) return false;
  it.m_pNestedLeaf = it.m_pNestedLeaf->m_pPrevious;
  it.m_nValue = it.m_pNestedLeaf->m_nKeys - 1;
  return true;
}

int CMemBucket::nMoveForward(CMemBTree::CIterator& it, int n) const {
  const int from = nGetRecord(it);
  const int last = nGetNumKey() - 1;
  // Comparing n with the distance left avoids overflow in from + n. From index 3 of 10 values, n =
  // 100 gives to = 9 and answers 6.
  const int to = n > last - from ? last : from + n;
  GotoRecord(it, to);
  return to - from;
}

int CMemBucket::nMoveBackward(CMemBTree::CIterator& it, int n) const {
  const int from = nGetRecord(it);
  const int to = n > from ? 0 : from - n;
  GotoRecord(it, to);
  return from - to;
}
