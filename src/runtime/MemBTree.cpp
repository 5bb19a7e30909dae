// The in-memory B+-tree: creation, storage, entry moves, insert and delete.
// Positioning and reading are in MemBTreePosition.cpp, the bulk load in
// MemBTreeBulk.cpp, the checker in MemBTreeCheck.cpp.
#include "runtime/MemBTree.h"

#include <climits>
#include <cstring>
#include <new>

#include "runtime/ContainerMemory.h"
#include "runtime/MemBucket.h"
#include "runtime/TObjAlloc.h"

namespace {

// Bytes a pool chunk aims at.
constexpr size_t kChunkBudget = 4096;
constexpr int kMaxOrder = 65535;
constexpr size_t kMaxItemSize = size_t{1} << 20;
// Leaves and index nodes below the root on a path: every node below the
// root has at least two children and the records fit in 31 bits.
constexpr int kMaxDepth = 64;

// Rounds up to a multiple of alignment: 13 with 8 gives 20 / 8 * 8 = 16, while 16 stays 16.
size_t AlignUp(size_t n, size_t alignment) { return (n + alignment - 1) / alignment * alignment; }

CTObjAlloc* NewPool(size_t objectSize) {
  void* block = CContainerMemory::pNew(sizeof(CTObjAlloc));
  if (block == nullptr) return nullptr;
  return new (block) CTObjAlloc(CTObjAlloc::nObjectsPerChunk(objectSize, kChunkBudget), objectSize);
}

// The pool was built by placement new in a container block, so its destructor must be called by
// hand before the block is given back.
void DeletePool(CTObjAlloc* pool) {
  if (pool == nullptr) return;
  pool->~CTObjAlloc();
  CContainerMemory::Del(pool);
}

// The n lowest bits set: 3 gives binary 111. 64 is handled apart because a shift by the full width
// is undefined.
uint64_t LowMask(int n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

}  // namespace

// Nodes set aside before an insert changes anything, so that a chain of splits cannot run out of
// memory halfway. _bReserve fills it, the two node creators draw from it, and _ReleaseReserve
// returns what was not used. The array has one place more than the deepest path, for a new root.
struct CMemBTree::STReserve {
  CMemDataNode* pLeaf = nullptr;
  CMemIndexNode* apIndex[kMaxDepth + 1];
  int nIndex = 0;
};

// --- Creation ----------------------------------------------------------------

CMemBTree::CMemBTree() { m_clIterator.m_pTree = this; }

// The order matters: _DestroyAll returns buckets and nodes to their pools, so the pools must still
// exist. A tree without values has no bucket pools.
CMemBTree::~CMemBTree() {
  _DestroyAll();
  if (m_ppBucketPools != nullptr) {
    for (int i = 0; i < CMemBucket::kClassCount; ++i) DeletePool(m_ppBucketPools[i]);
    CContainerMemory::Del(m_ppBucketPools);
  }
  DeletePool(m_pIndexPool);
  DeletePool(m_pLeafPool);
  CContainerMemory::Del(m_pScratch);
}

// Works once per tree: an existing index pool marks it as initialised. A failure releases what was
// allocated and resets the pointers, so the tree goes back to its uninitialised state. An order of
// 0 selects the default, and a value size of 0 makes a tree of keys alone.
int CMemBTree::bInit(size_t keySize, size_t valueSize, PFNCompare keyCompare, PFNCompare valueCompare,
                     int order) {
  if (m_pIndexPool != nullptr) return 0;
  if (order == 0) order = kDefaultOrder;
  if (order < 3 || order > kMaxOrder || keySize == 0 || keySize > kMaxItemSize || valueSize > kMaxItemSize ||
      keyCompare == nullptr || (valueSize != 0 && valueCompare == nullptr)) {
    return 0;
  }
  m_nOrder = order;
  // Below the root, a delete that leaves a node with fewer keys than this triggers a merge or a
  // borrow, if it has a neighbour. Order 5 gives 2, order 4 also 2.
  m_nMinFill = order / 2;
  m_pfnKeyCompare = keyCompare;
  m_pfnValueCompare = valueCompare;
  m_nKeySize = keySize;
  m_nValueSize = valueSize;
  // A slot holds either one value or a pointer to a bucket of values, so it needs room for the
  // larger: a 3-byte value takes 8 bytes where pointers have 8.
  m_nSlotSize = valueSize == 0 ? 0 : (valueSize < sizeof(void*) ? sizeof(void*) : valueSize);
  const size_t n = static_cast<size_t>(order);
  // Nodes are single blocks addressed by offset. An index node holds its header, n keys, padding,
  // then n + 1 child pointers. A leaf holds its header, n keys, n slots, padding, then one bit per
  // entry telling whether the slot is a bucket.
  m_nIndexChildrenOffset = AlignUp(sizeof(CMemIndexNode) + n * keySize, alignof(CMemNode*));
  m_nIndexSize = m_nIndexChildrenOffset + (n + 1) * sizeof(CMemNode*);
  m_nLeafSlotsOffset = sizeof(CMemDataNode) + n * keySize;
  m_nLeafBitsOffset = AlignUp(m_nLeafSlotsOffset + n * m_nSlotSize, alignof(uint32_t));
  // Rounds the bit count up to whole words: order 32 gives 31 / 32 + 1 = 1 word, order 33 gives 2.
  m_nLeafSize = m_nLeafBitsOffset + (valueSize == 0 ? 0 : ((n - 1) / 32 + 1) * sizeof(uint32_t));

  // The scratch block holds two keys, used in turn by index splits at successive levels, and one
  // value behind them for bDeleteCurrentRecord.
  bool ok = (m_pIndexPool = NewPool(m_nIndexSize)) != nullptr &&
            (m_pLeafPool = NewPool(m_nLeafSize)) != nullptr &&
            (m_pScratch = static_cast<char*>(CContainerMemory::pNew(2 * keySize + valueSize))) != nullptr;
  if (ok && valueSize != 0) {
    m_ppBucketPools =
        static_cast<CTObjAlloc**>(CContainerMemory::pNew(CMemBucket::kClassCount * sizeof(CTObjAlloc*)));
    ok = m_ppBucketPools != nullptr;
    // All entries are nulled before the first pool is made, so that the cleanup below can pass
    // each of them to DeletePool however far the next loop got.
    for (int i = 0; ok && i < CMemBucket::kClassCount; ++i) m_ppBucketPools[i] = nullptr;
    for (int i = 0; ok && i < CMemBucket::kClassCount; ++i) {
      ok = (m_ppBucketPools[i] = NewPool(CMemBucket::nGetFullSize(*this, i))) != nullptr;
    }
  }
  if (ok) return 1;
  if (m_ppBucketPools != nullptr) {
    for (int i = 0; i < CMemBucket::kClassCount; ++i) DeletePool(m_ppBucketPools[i]);
    CContainerMemory::Del(m_ppBucketPools);
    m_ppBucketPools = nullptr;
  }
  DeletePool(m_pIndexPool);
  DeletePool(m_pLeafPool);
  CContainerMemory::Del(m_pScratch);
  m_pIndexPool = nullptr;
  m_pLeafPool = nullptr;
  m_pScratch = nullptr;
  return 0;
}

CMemBTree* CMemBTree::pclCreate(size_t keySize, size_t valueSize, PFNCompare keyCompare,
                                PFNCompare valueCompare, int order) {
  void* block = CContainerMemory::pNew(sizeof(CMemBTree));
  if (block == nullptr) return nullptr;
  auto* tree = new (block) CMemBTree;
  if (!tree->bInit(keySize, valueSize, keyCompare, valueCompare, order)) {
    Destroy(tree);
    return nullptr;
  }
  return tree;
}

void CMemBTree::Destroy(CMemBTree* tree) {
  if (tree == nullptr) return;
  tree->~CMemBTree();
  CContainerMemory::Del(tree);
}

// --- Storage -----------------------------------------------------------------

CMemIndexNode* CMemBTree::__pclCreateIndexNode(STReserve* reserve) {
  // A reserved block is raw pool memory just like a fresh one, so the header is set here in both
  // cases. Keys and children are left for the caller to fill in.
  void* block = reserve != nullptr && reserve->nIndex > 0 ? reserve->apIndex[--reserve->nIndex]
                                                          : m_pIndexPool->pAllocate();
  if (block == nullptr) return nullptr;
  auto* node = static_cast<CMemIndexNode*>(block);
  node->m_nType = CMemNode::eIndex;
  node->m_nKeys = 0;
  node->m_nRecords = 0;
  return node;
}

CMemDataNode* CMemBTree::__pclCreateDataNode(STReserve* reserve) {
  void* block = nullptr;
  if (reserve != nullptr && reserve->pLeaf != nullptr) {
    block = reserve->pLeaf;
    reserve->pLeaf = nullptr;
  } else {
    block = m_pLeafPool->pAllocate();
  }
  if (block == nullptr) return nullptr;
  auto* leaf = static_cast<CMemDataNode*>(block);
  leaf->m_nType = CMemNode::eLeaf;
  leaf->m_pPrevious = nullptr;
  leaf->m_pNext = nullptr;
  leaf->m_nKeys = 0;
  leaf->m_nRecords = 0;
  return leaf;
}

CMemBucket* CMemBTree::__pclCreateBucket(int sizeClass) {
  void* block = m_ppBucketPools[sizeClass]->pAllocate();
  if (block == nullptr) {
    // Insertion in a bucket returns null for a duplicate value as well as for lack of memory; this
    // flag is how the callers tell the two apart.
    m_bOutOfMemory = true;
    return nullptr;
  }
  auto* bucket = new (block) CMemBucket;
  bucket->m_nCount = 0;
  bucket->m_nClass = static_cast<int16_t>(sizeClass);
  return bucket;
}

void CMemBTree::__DeleteBucket(CMemBucket* bucket) {
  // Read before the destructor runs: the class selects the pool the block must go back to.
  const int sizeClass = bucket->m_nClass;
  bucket->~CMemBucket();
  m_ppBucketPools[sizeClass]->Free(bucket);
}

void CMemBTree::__FreeIndexNode(CMemIndexNode* node) { m_pIndexPool->Free(node); }

// Returns the block alone. Buckets its entries point at must already have moved to another leaf;
// use __DeleteDataNode to free them too.
void CMemBTree::__FreeDataNode(CMemDataNode* leaf) { m_pLeafPool->Free(leaf); }

void CMemBTree::__DeleteDataNode(CMemDataNode* leaf) {
  for (int i = 0; i < leaf->m_nKeys; ++i) {
    if (_bIsBucket(leaf, i)) __DeleteBucket(_pGetBucket(leaf, i));
  }
  __FreeDataNode(leaf);
}

void CMemBTree::__DeleteIndexNode(CMemIndexNode* node) {
  CMemNode** children = _ppChildren(node);
  // A node with k keys has k + 1 children, hence the inclusive bound.
  for (int i = 0; i <= node->m_nKeys; ++i) {
    if (children[i]->bIsLeaf()) {
      __DeleteDataNode(static_cast<CMemDataNode*>(children[i]));
    } else {
      __DeleteIndexNode(static_cast<CMemIndexNode*>(children[i]));
    }
  }
  __FreeIndexNode(node);
}

void CMemBTree::_DestroyAll() {
  if (m_pRoot != nullptr) __DeleteIndexNode(m_pRoot);
  m_pRoot = nullptr;
  m_nDistinctKeys = 0;
  // The iterator may still point into a leaf that has just been freed, so it is replaced by a
  // fresh one tied to this tree.
  m_clIterator = CIterator();
  m_clIterator.m_pTree = this;
}

// --- Entries -----------------------------------------------------------------

CMemBucket* CMemBTree::_pGetBucket(CMemDataNode* leaf, int i) const {
  CMemBucket* bucket;
  // Copied with memcpy because slots follow the keys without padding, so a slot may not be aligned
  // for a pointer.
  std::memcpy(&bucket, _pSlot(leaf, i), sizeof(bucket));
  return bucket;
}

void CMemBTree::_SetBit(CMemDataNode* leaf, int i, bool bucket) {
  // Entry 37 is bit 5 of word 1.
  uint32_t& word = _pBits(leaf)[i >> 5];
  const uint32_t bit = uint32_t{1} << (i & 31);
  word = bucket ? (word | bit) : (word & ~bit);
}

void CMemBTree::_SetBucket(CMemDataNode* leaf, int i, CMemBucket* bucket) {
  std::memcpy(_pSlot(leaf, i), &bucket, sizeof(bucket));
  _SetBit(leaf, i, true);
}

int CMemBTree::_nEntryRecords(CMemDataNode* leaf, int i) const {
  return _bIsBucket(leaf, i) ? _pGetBucket(leaf, i)->nGetNumKey() : 1;
}

// Counts records, not keys: two single entries and a bucket of 3 give 5. Without values each entry
// is one record, and the bit words, which such a leaf lacks, are not read.
int CMemBTree::_nRangeRecords(CMemDataNode* leaf, int from, int n) const {
  if (m_nValueSize == 0) return n;
  int records = 0;
  for (int i = from; i < from + n; ++i) records += _nEntryRecords(leaf, i);
  return records;
}

void CMemBTree::_WriteEntry(CMemDataNode* leaf, int i, const void* key, const void* value) {
  std::memcpy(_pLeafKey(leaf, i), key, m_nKeySize);
  if (m_nValueSize != 0) {
    std::memcpy(_pSlot(leaf, i), value, m_nValueSize);
    _SetBit(leaf, i, false);
  }
}

void CMemBTree::_CopyBits(CMemDataNode* dst, int dpos, CMemDataNode* src, int spos, int n) {
  if (m_nValueSize == 0 || n <= 0) return;
  if (m_nOrder <= 32) {
    // With one word per leaf the range moves in a single step; for spos 2, n 3 and dpos 0, bits 2
    // to 4 land in bits 0 to 2. Target bits outside the range are kept, and the 64-bit type keeps
    // shifts by up to 32 defined.
    const uint64_t bits = (uint64_t{_pBits(src)[0]} >> spos) & LowMask(n);
    const uint64_t target = uint64_t{_pBits(dst)[0]} & ~(LowMask(n) << dpos);
    _pBits(dst)[0] = static_cast<uint32_t>(target | (bits << dpos));
    return;
  }
  // Several words: bit by bit, in the direction that survives an overlap.
  if (dst == src && dpos > spos) {
    for (int i = n - 1; i >= 0; --i) _SetBit(dst, dpos + i, _bIsBucket(src, spos + i));
  } else {
    for (int i = 0; i < n; ++i) _SetBit(dst, dpos + i, _bIsBucket(src, spos + i));
  }
}

// Makes a gap of n entries at pos and counts them in m_nKeys at once. The caller must make sure
// they fit, fill the gap, and update m_nRecords, which is not touched here.
void CMemBTree::_LeafOpen(CMemDataNode* leaf, int pos, int n) {
  const int moving = leaf->m_nKeys - pos;
  if (moving > 0) {
    std::memmove(_pLeafKey(leaf, pos + n), _pLeafKey(leaf, pos), static_cast<size_t>(moving) * m_nKeySize);
    if (m_nValueSize != 0) {
      std::memmove(_pSlot(leaf, pos + n), _pSlot(leaf, pos), static_cast<size_t>(moving) * m_nSlotSize);
      if (m_nOrder <= 32) {
        const uint64_t word = _pBits(leaf)[0];
        // Bits below pos stay, the rest move up by n. Binary 1011 with pos 1 and n 1 becomes
        // 10101, with a zero in the gap.
        _pBits(leaf)[0] = static_cast<uint32_t>((word & LowMask(pos)) | ((word >> pos) << (pos + n)));
      } else {
        _CopyBits(leaf, pos + n, leaf, pos, moving);
      }
    }
  }
  leaf->m_nKeys += n;
  CIterator& it = m_clIterator;
  // The iterator stays on its record as that record moves up; standing at the end position, it
  // stays at the end.
  if (it.m_pLeaf == leaf && it.m_nKey >= pos) it.m_nKey += n;
}

// The reverse of _LeafOpen: drops n entries from pos on and leaves m_nRecords to the caller. It
// does not free buckets, so these must have been deleted or copied to another leaf beforehand.
void CMemBTree::_LeafClose(CMemDataNode* leaf, int pos, int n) {
  const int moving = leaf->m_nKeys - pos - n;
  if (moving > 0) {
    std::memmove(_pLeafKey(leaf, pos), _pLeafKey(leaf, pos + n), static_cast<size_t>(moving) * m_nKeySize);
    if (m_nValueSize != 0) {
      std::memmove(_pSlot(leaf, pos), _pSlot(leaf, pos + n), static_cast<size_t>(moving) * m_nSlotSize);
      if (m_nOrder <= 32) {
        const uint64_t word = _pBits(leaf)[0];
        // Binary 10111 with pos 1 and n 2 becomes 101: bit 0 stays, bits 1 and 2 go, and bits 3
        // and 4 move down to 1 and 2.
        _pBits(leaf)[0] = static_cast<uint32_t>((word & LowMask(pos)) | ((word >> (pos + n)) << pos));
      } else {
        _CopyBits(leaf, pos, leaf, pos + n, moving);
      }
    }
  }
  leaf->m_nKeys -= n;
  CIterator& it = m_clIterator;
  if (it.m_pLeaf != leaf || it.m_nKey < pos) return;
  if (it.m_nKey >= pos + n) {
    it.m_nKey -= n;
    return;
  }
  // Its record went: the next record, in the next leaf when none is left here.
  it.m_nKey = pos;
  // When this was the last leaf, the iterator stays at m_nKeys, the end position.
  if (pos == leaf->m_nKeys && leaf->m_pNext != nullptr) {
    it.m_pLeaf = leaf->m_pNext;
    it.m_nKey = 0;
  }
  _SetFirstValue(&it);
}

// The two leaves must differ, as memcpy does not allow overlap, and the gap in dst must be open
// already. An iterator on a copied record follows it: with spos 3 and dpos 0, key 5 in src becomes
// key 2 in dst.
void CMemBTree::_LeafCopy(CMemDataNode* dst, int dpos, CMemDataNode* src, int spos, int n) {
  std::memcpy(_pLeafKey(dst, dpos), _pLeafKey(src, spos), static_cast<size_t>(n) * m_nKeySize);
  if (m_nValueSize != 0) {
    std::memcpy(_pSlot(dst, dpos), _pSlot(src, spos), static_cast<size_t>(n) * m_nSlotSize);
    _CopyBits(dst, dpos, src, spos, n);
  }
  CIterator& it = m_clIterator;
  if (it.m_pLeaf != src) return;
  if (it.m_nKey >= spos && it.m_nKey < spos + n) {
    it.m_pLeaf = dst;
    it.m_nKey = dpos + (it.m_nKey - spos);
  } else if (it.m_nKey == src->m_nKeys && spos + n == src->m_nKeys) {
    // The end position travels with the last leaf's tail.
    it.m_pLeaf = dst;
    it.m_nKey = dpos + n;
  }
}

// Records are counted while the entries are still in src. The copy must come before the close: it
// takes the iterator over to dst, whereas _LeafClose would treat its record as deleted and advance
// it. Buckets change leaf by pointer, so their values stay where they are.
void CMemBTree::_MoveEntries(CMemDataNode* dst, int dpos, CMemDataNode* src, int spos, int n) {
  const int moved = _nRangeRecords(src, spos, n);
  _LeafOpen(dst, dpos, n);
  _LeafCopy(dst, dpos, src, spos, n);
  _LeafClose(src, spos, n);
  dst->m_nRecords += moved;
  src->m_nRecords -= moved;
}

// Binary search in sorted items. Without a match it returns the insertion point, the number of
// items below the key: 25 in 10, 20, 30 gives 2, and an empty array gives 0.
int CMemBTree::_nSearchIn(PFNCompare compare, size_t size, const char* items, int count, const void* key,
                          bool* found) {
  int lo = 0;
  int hi = count - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = compare(key, items + static_cast<size_t>(mid) * size, size);
    if (c > 0) {
      lo = mid + 1;
    } else if (c < 0) {
      hi = mid - 1;
    } else {
      *found = true;
      return mid;
    }
  }
  *found = false;
  return lo;
}

int CMemBTree::_nRoute(CMemIndexNode* node, const void* key) const {
  bool found;
  const int pos = _nSearchNode(_pIndexKey(node, 0), node->m_nKeys, key, &found);
  // A key equal to a separator lies in the child to its right. With separators 10 and 20, key 15
  // goes to child 1 and key 20 to child 2.
  return found ? pos + 1 : pos;
}

// --- Insert ------------------------------------------------------------------

int CMemBTree::bInsert(const void* key, const void* value) {
  // Cleared at the start because 0 is also returned for bad arguments and duplicates; the flag
  // singles out lack of memory.
  m_bOutOfMemory = false;
  if (m_pIndexPool == nullptr || key == nullptr || (m_nValueSize != 0 && value == nullptr)) return 0;
  if (m_pRoot == nullptr) {
    // Even a single record gets a root index node above its leaf. _InsertInLeaf can thus rely on a
    // parent when it looks for neighbours.
    CMemIndexNode* root = __pclCreateIndexNode(nullptr);
    CMemDataNode* leaf = root != nullptr ? __pclCreateDataNode(nullptr) : nullptr;
    if (leaf == nullptr) {
      if (root != nullptr) __FreeIndexNode(root);
      m_bOutOfMemory = true;
      return 0;
    }
    root->m_nType = CMemNode::eRoot;
    root->m_nRecords = 1;
    _ppChildren(root)[0] = leaf;
    _WriteEntry(leaf, 0, key, value);
    leaf->m_nKeys = 1;
    leaf->m_nRecords = 1;
    m_pRoot = root;
    m_nDistinctKeys = 1;
    GotoEnd();
    return 1;
  }
  // Record counts are int, so one more record would overflow the root's count.
  if (m_pRoot->m_nRecords == INT_MAX) return 0;

  CMemIndexNode* path[kMaxDepth];
  int route[kMaxDepth];
  int depth = 0;
  CMemNode* node = m_pRoot;
  while (!node->bIsLeaf()) {
    auto* index = static_cast<CMemIndexNode*>(node);
    // The child taken at each level is remembered: the way back up needs it to place a new
    // separator and to find the neighbours.
    route[depth] = _nRoute(index, key);
    path[depth++] = index;
    node = _ppChildren(index)[route[depth - 1]];
  }
  auto* leaf = static_cast<CMemDataNode*>(node);
  bool found;
  const int pos = _nSearchNode(_pLeafKey(leaf, 0), leaf->m_nKeys, key, &found);
  if (found) {
    // The key exists, so the tree keeps its shape and just the counts on the path grow. A tree
    // without values refuses the duplicate key, and an equal value under the key is refused as
    // well.
    if (m_nValueSize == 0 || _nInsertInBucket(leaf, pos, value) != 1) return 0;
    ++leaf->m_nRecords;
    for (int d = 0; d < depth; ++d) ++path[d]->m_nRecords;
    return 1;
  }

  STReserve reserve;
  // The last step that can fail. It comes before any change, so a lack of memory leaves the tree
  // as it was.
  if (!_bReserve(leaf, path, depth, &reserve)) {
    m_bOutOfMemory = true;
    return 0;
  }
  CMemNode::STInsertionResult result{nullptr, nullptr};
  CMemNode::STAscentInfo up{this, path[depth - 1], route[depth - 1]};
  _InsertInLeaf(leaf, up, pos, key, value, &reserve, &result);
  for (int d = depth - 1; d >= 0; --d) {
    // Each level gains the record, whether its child split or not. It is counted before
    // _InsertInIndex, which may pass a child and its records to a neighbour and subtracts them
    // from a total that must already include them.
    ++path[d]->m_nRecords;
    if (result.pKey != nullptr) {
      CMemNode::STAscentInfo above{this, d > 0 ? path[d - 1] : nullptr, d > 0 ? route[d - 1] : 0};
      CMemNode::STInsertionResult next{nullptr, nullptr};
      _InsertInIndex(path[d], above, route[d], result.pKey, result.pNewNode, &reserve, &next);
      result = next;
    }
  }
  if (result.pKey != nullptr) {
    // The root split: a new root over the two halves.
    CMemIndexNode* root = __pclCreateIndexNode(&reserve);
    root->m_nType = CMemNode::eRoot;
    m_pRoot->m_nType = CMemNode::eIndex;
    // Copied into the node because the key lies in the scratch block, which later operations
    // overwrite.
    std::memcpy(_pIndexKey(root, 0), result.pKey, m_nKeySize);
    _ppChildren(root)[0] = m_pRoot;
    _ppChildren(root)[1] = result.pNewNode;
    root->m_nKeys = 1;
    root->m_nRecords = m_pRoot->m_nRecords + static_cast<CMemIndexNode*>(result.pNewNode)->m_nRecords;
    m_pRoot = root;
  }
  ++m_nDistinctKeys;
  // A rotation into a neighbour may have made some or all of the reserved nodes unnecessary.
  _ReleaseReserve(&reserve);
  return 1;
}

bool CMemBTree::_bReserve(CMemDataNode* leaf, CMemIndexNode** path, int depth, STReserve* reserve) {
  if (leaf->m_nKeys < m_nOrder) return true;
  reserve->pLeaf = static_cast<CMemDataNode*>(m_pLeafPool->pAllocate());
  if (reserve->pLeaf == nullptr) return false;
  // Each full node above may split in turn; a full root needs a new root.
  int needed = 0;
  // Stops at the first node with room, since that one absorbs the split below it. With three
  // levels and the lower two full, 2 nodes are needed; with all three full, 4, the last being the
  // new root.
  for (int d = depth - 1; d >= 0 && path[d]->m_nKeys == m_nOrder; --d) {
    ++needed;
    if (d == 0) ++needed;
  }
  while (reserve->nIndex < needed) {
    void* block = m_pIndexPool->pAllocate();
    if (block == nullptr) {
      // Gives back the leaf as well as the index nodes obtained so far.
      _ReleaseReserve(reserve);
      return false;
    }
    reserve->apIndex[reserve->nIndex++] = static_cast<CMemIndexNode*>(block);
  }
  return true;
}

void CMemBTree::_ReleaseReserve(STReserve* reserve) {
  if (reserve->pLeaf != nullptr) m_pLeafPool->Free(reserve->pLeaf);
  reserve->pLeaf = nullptr;
  while (reserve->nIndex > 0) m_pIndexPool->Free(reserve->apIndex[--reserve->nIndex]);
}

// Tries the leaf itself, then the right neighbour, then the left, and splits last. The result
// stays null unless a split has given the parent a new child to take in.
void CMemBTree::_InsertInLeaf(CMemDataNode* leaf, const CMemNode::STAscentInfo& up, int pos, const void* key,
                              const void* value, STReserve* reserve, CMemNode::STInsertionResult* result) {
  result->pKey = nullptr;
  result->pNewNode = nullptr;
  const int k = leaf->m_nKeys;
  if (k < m_nOrder) {
    _LeafOpen(leaf, pos, 1);
    _WriteEntry(leaf, pos, key, value);
    ++leaf->m_nRecords;
    return;
  }
  // Full: rotate one entry into a neighbour under the same parent first.
  CMemIndexNode* parent = up.pParent;
  CMemNode** siblings = _ppChildren(parent);
  if (up.nPos < parent->m_nKeys) {
    auto* right = static_cast<CMemDataNode*>(siblings[up.nPos + 1]);
    if (right->m_nKeys < m_nOrder) {
      // The new key is above every key here and below the right neighbour's first, so it can go
      // straight to the front of that neighbour without moving an entry.
      if (pos == k) {
        _LeafOpen(right, 0, 1);
        _WriteEntry(right, 0, key, value);
        ++right->m_nRecords;
      } else {
        _MoveEntries(right, 0, leaf, k - 1, 1);
        _LeafOpen(leaf, pos, 1);
        _WriteEntry(leaf, pos, key, value);
        ++leaf->m_nRecords;
      }
      // The right leaf has a new first key, and the separator must follow it or lookups for that
      // key would go to the wrong leaf.
      std::memcpy(_pIndexKey(parent, up.nPos), _pLeafKey(right, 0), m_nKeySize);
      return;
    }
  }
  if (up.nPos > 0) {
    auto* left = static_cast<CMemDataNode*>(siblings[up.nPos - 1]);
    if (left->m_nKeys < m_nOrder) {
      if (pos == 0) {
        // Below the leaf's first key (only when the separator is below it).
        _LeafOpen(left, left->m_nKeys, 1);
        _WriteEntry(left, left->m_nKeys - 1, key, value);
        ++left->m_nRecords;
        return;
      }
      // Moving the first entry out shifts the others down by one, so the new entry goes to pos -
      // 1. The separator is read afterwards, when the leaf's first key is final, since with pos 1
      // that is the new key.
      _MoveEntries(left, left->m_nKeys, leaf, 0, 1);
      _LeafOpen(leaf, pos - 1, 1);
      _WriteEntry(leaf, pos - 1, key, value);
      ++leaf->m_nRecords;
      std::memcpy(_pIndexKey(parent, up.nPos - 1), _pLeafKey(leaf, 0), m_nKeySize);
      return;
    }
  }
  // Split: the first (k + 1) / 2 entries stay, the rest go to a new leaf
  // linked after this one.
  CMemDataNode* right = __pclCreateDataNode(reserve);
  right->m_pPrevious = leaf;
  right->m_pNext = leaf->m_pNext;
  if (leaf->m_pNext != nullptr) leaf->m_pNext->m_pPrevious = right;
  leaf->m_pNext = right;
  // With 5 entries 3 stay and 2 move; with 4, 2 stay and 2 move.
  const int stay = (k + 1) / 2;
  _MoveEntries(right, 0, leaf, stay, k - stay);
  // At pos == stay the new key lies between the halves. It becomes the last entry on the left, so
  // the right leaf's first key can still serve as the separator.
  if (pos <= stay) {
    _LeafOpen(leaf, pos, 1);
    _WriteEntry(leaf, pos, key, value);
    ++leaf->m_nRecords;
  } else {
    _LeafOpen(right, pos - stay, 1);
    _WriteEntry(right, pos - stay, key, value);
    ++right->m_nRecords;
  }
  // Points into the new leaf itself, so the parent must copy the key before that leaf changes
  // again.
  result->pKey = _pLeafKey(right, 0);
  result->pNewNode = right;
}

namespace {

int NodeRecords(const CMemNode* node) {
  return node->bIsLeaf() ? static_cast<const CMemDataNode*>(node)->m_nRecords
                         : static_cast<const CMemIndexNode*>(node)->m_nRecords;
}

}  // namespace

// The node must have room. The child goes to the right of its key: inserting 20 at pos 1 between
// 10 and 30 makes its child number 2. m_nRecords is left alone, because the ascent has already
// counted the new record.
void CMemBTree::_IndexInsertAt(CMemIndexNode* node, int pos, const void* key, CMemNode* child) {
  const int k = node->m_nKeys;
  CMemNode** children = _ppChildren(node);
  std::memmove(_pIndexKey(node, pos + 1), _pIndexKey(node, pos), static_cast<size_t>(k - pos) * m_nKeySize);
  std::memcpy(_pIndexKey(node, pos), key, m_nKeySize);
  std::memmove(children + pos + 2, children + pos + 1, static_cast<size_t>(k - pos) * sizeof(CMemNode*));
  children[pos + 1] = child;
  node->m_nKeys = k + 1;
}

// Works like _InsertInLeaf, but a rotation has to pass through the parent: the separator comes
// down into the neighbour and a key from this side goes up in its place. Children carry their
// record counts along. A null parent means the root, which can only be split.
void CMemBTree::_InsertInIndex(CMemIndexNode* node, const CMemNode::STAscentInfo& up, int pos,
                               const void* key, CMemNode* child, STReserve* reserve,
                               CMemNode::STInsertionResult* result) {
  result->pKey = nullptr;
  result->pNewNode = nullptr;
  const int k = node->m_nKeys;
  if (k < m_nOrder) {
    _IndexInsertAt(node, pos, key, child);
    return;
  }
  CMemNode** children = _ppChildren(node);
  CMemIndexNode* parent = up.pParent;
  if (parent != nullptr) {
    CMemNode** siblings = _ppChildren(parent);
    if (up.nPos < parent->m_nKeys) {
      auto* right = static_cast<CMemIndexNode*>(siblings[up.nPos + 1]);
      if (right->m_nKeys < m_nOrder) {
        char* separator = _pIndexKey(parent, up.nPos);
        CMemNode** rightChildren = _ppChildren(right);
        const int rk = right->m_nKeys;
        std::memmove(_pIndexKey(right, 1), _pIndexKey(right, 0), static_cast<size_t>(rk) * m_nKeySize);
        std::memmove(rightChildren + 1, rightChildren, static_cast<size_t>(rk + 1) * sizeof(CMemNode*));
        std::memcpy(_pIndexKey(right, 0), separator, m_nKeySize);
        right->m_nKeys = rk + 1;
        if (pos == k) {
          // The new child is the last one: it opens the neighbour.
          rightChildren[0] = child;
          std::memcpy(separator, key, m_nKeySize);
          const int moved = NodeRecords(child);
          node->m_nRecords -= moved;
          right->m_nRecords += moved;
          return;
        }
        CMemNode* last = children[k];
        rightChildren[0] = last;
        // The key in front of the departing child goes up as the new separator, which leaves k - 1
        // keys and room for the insertion below.
        std::memcpy(separator, _pIndexKey(node, k - 1), m_nKeySize);
        node->m_nKeys = k - 1;
        const int moved = NodeRecords(last);
        node->m_nRecords -= moved;
        right->m_nRecords += moved;
        _IndexInsertAt(node, pos, key, child);
        return;
      }
    }
    if (up.nPos > 0) {
      auto* left = static_cast<CMemIndexNode*>(siblings[up.nPos - 1]);
      if (left->m_nKeys < m_nOrder) {
        char* separator = _pIndexKey(parent, up.nPos - 1);
        const int lk = left->m_nKeys;
        CMemNode* first = children[0];
        std::memcpy(_pIndexKey(left, lk), separator, m_nKeySize);
        _ppChildren(left)[lk + 1] = first;
        left->m_nKeys = lk + 1;
        const int moved = NodeRecords(first);
        node->m_nRecords -= moved;
        left->m_nRecords += moved;
        if (pos == 0) {
          // The new child follows the first: it becomes the node's first.
          children[0] = child;
          std::memcpy(separator, key, m_nKeySize);
          return;
        }
        // The node's first key now separates it from the left neighbour, so it goes up. The keys
        // and children behind it move down by one, hence pos - 1 in the insertion.
        std::memcpy(separator, _pIndexKey(node, 0), m_nKeySize);
        std::memmove(_pIndexKey(node, 0), _pIndexKey(node, 1), static_cast<size_t>(k - 1) * m_nKeySize);
        std::memmove(children, children + 1, static_cast<size_t>(k) * sizeof(CMemNode*));
        node->m_nKeys = k - 1;
        _IndexInsertAt(node, pos - 1, key, child);
        return;
      }
    }
  }
  // Split around d = (k + 1) / 2.
  CMemIndexNode* right = __pclCreateIndexNode(reserve);
  CMemNode** rightChildren = _ppChildren(right);
  // The incoming key may itself lie in the scratch block, left there by the split one level below.
  // The other half is used, since the key is still needed after this one has been written.
  char* upKey = key == m_pScratch ? m_pScratch + m_nKeySize : m_pScratch;
  const int d = (k + 1) / 2;
  // Example with k = 4, d = 2 and keys a, b, c, d. At pos 2 the new key itself goes up, between a,
  // b and c, d. At pos 3 c goes up and the new key joins d. At pos 0 or 1 b goes up and the new
  // key joins a. Each time both halves end with 2 keys.
  if (pos == d) {
    std::memcpy(_pIndexKey(right, 0), _pIndexKey(node, d), static_cast<size_t>(k - d) * m_nKeySize);
    rightChildren[0] = child;
    std::memcpy(rightChildren + 1, children + d + 1, static_cast<size_t>(k - d) * sizeof(CMemNode*));
    right->m_nKeys = k - d;
    node->m_nKeys = d;
    std::memcpy(upKey, key, m_nKeySize);
  } else if (pos > d) {
    std::memcpy(upKey, _pIndexKey(node, d), m_nKeySize);
    std::memcpy(_pIndexKey(right, 0), _pIndexKey(node, d + 1), static_cast<size_t>(k - d - 1) * m_nKeySize);
    std::memcpy(rightChildren, children + d + 1, static_cast<size_t>(k - d) * sizeof(CMemNode*));
    right->m_nKeys = k - d - 1;
    node->m_nKeys = d;
    _IndexInsertAt(right, pos - d - 1, key, child);
  } else {
    std::memcpy(upKey, _pIndexKey(node, d - 1), m_nKeySize);
    std::memcpy(_pIndexKey(right, 0), _pIndexKey(node, d), static_cast<size_t>(k - d) * m_nKeySize);
    std::memcpy(rightChildren, children + d, static_cast<size_t>(k - d + 1) * sizeof(CMemNode*));
    right->m_nKeys = k - d;
    node->m_nKeys = d - 1;
    _IndexInsertAt(node, pos, key, child);
  }
  // Both totals are recomputed from the children, which takes in the new child whichever half it
  // went to.
  int records = 0;
  for (int i = 0; i <= node->m_nKeys; ++i) records += NodeRecords(children[i]);
  node->m_nRecords = records;
  records = 0;
  for (int i = 0; i <= right->m_nKeys; ++i) records += NodeRecords(rightChildren[i]);
  right->m_nRecords = records;
  result->pKey = upKey;
  result->pNewNode = right;
}

// Returns 1 when the value was added, 0 when the key already has it, and -1 when memory ran out.
// Record counts are left to the caller.
int CMemBTree::_nInsertInBucket(CMemDataNode* leaf, int pos, const void* value) {
  CIterator& it = m_clIterator;
  const bool follow = it.m_pLeaf == leaf && it.m_nKey == pos;
  if (!_bIsBucket(leaf, pos)) {
    const char* single = _pSlot(leaf, pos);
    const int c = m_pfnValueCompare(single, value, m_nValueSize);
    if (c == 0) return 0;
    CMemBucket* bucket = __pclCreateBucket(0);
    if (bucket == nullptr) return -1;
    char* values = bucket->pGetValues();
    // The bucket starts in value order: a negative comparison puts the old value first, a positive
    // one puts the new value first.
    std::memcpy(values + (c < 0 ? 0 : m_nValueSize), single, m_nValueSize);
    std::memcpy(values + (c < 0 ? m_nValueSize : 0), value, m_nValueSize);
    bucket->m_nCount = 2;
    _SetBucket(leaf, pos, bucket);
    // The iterator stays on the old value, whose index is 1 if the new one went in front of it.
    if (follow) it.m_nValue = c < 0 ? 0 : 1;
    return 1;
  }
  CMemBucket* bucket = _pGetBucket(leaf, pos);
  CMemBucket* now = bucket->pclInsert(this, value, follow);
  if (now == nullptr) return m_bOutOfMemory ? -1 : 0;
  if (now != bucket) {
    // The insertion answered with another bucket, so the old one is freed and the slot must be
    // pointed at the new one.
    __DeleteBucket(bucket);
    _SetBucket(leaf, pos, now);
  }
  return 1;
}

// --- Delete ------------------------------------------------------------------

int CMemBTree::bDelete(const void* key, const void* value) {
  m_bOutOfMemory = false;
  if (m_pRoot == nullptr || key == nullptr) return 0;
  CMemNode::STDeletionResult result{false, 0, nullptr};
  if (_nDeleteFrom(m_pRoot, key, value, &result) != 1) return 0;
  // An emptied tree is torn down to a null root, the state from which bInsert builds its first two
  // nodes.
  if (m_pRoot->m_nRecords == 0) {
    _DestroyAll();
    return 1;
  }
  // Merges can leave the root with a single child, which then becomes the root, one level less.
  // This stops above a leaf because the root has to be an index node.
  while (m_pRoot->m_nKeys == 0 && !_ppChildren(m_pRoot)[0]->bIsLeaf()) {
    CMemIndexNode* old = m_pRoot;
    m_pRoot = static_cast<CMemIndexNode*>(_ppChildren(old)[0]);
    m_pRoot->m_nType = CMemNode::eRoot;
    __FreeIndexNode(old);
  }
  return 1;
}

int CMemBTree::bDeleteCurrentRecord() {
  if (!_bOnRecord(m_clIterator)) return 0;
  // The key and value are copied out: the delete moves what they point at.
  char* key = m_pScratch;
  // The value's place lies behind the two key places of the scratch block.
  char* value = m_pScratch + 2 * m_nKeySize;
  std::memcpy(key, pReadKey(), m_nKeySize);
  if (m_nValueSize != 0) std::memcpy(value, pReadValue(), m_nValueSize);
  // Passing the value restricts the delete to this one record; a null value would remove the key
  // with everything stored under it.
  return bDelete(key, m_nValueSize != 0 ? value : nullptr);
}

// Follows first children down to a leaf. Null means that the leaf has just lost its last key and
// has not been rebalanced yet.
const char* CMemBTree::_pSmallestKey(CMemNode* node) const {
  while (!node->bIsLeaf()) node = _ppChildren(static_cast<CMemIndexNode*>(node))[0];
  auto* leaf = static_cast<CMemDataNode*>(node);
  return leaf->m_nKeys > 0 ? _pLeafKey(leaf, 0) : nullptr;
}

// Deletes in the leaf, then repairs counts, separators and fill on the way back up. A status of 0
// (not found) or -1 (no memory) passes through without touching the nodes above.
int CMemBTree::_nDeleteFrom(CMemNode* node, const void* key, const void* value,
                            CMemNode::STDeletionResult* result) {
  if (node->bIsLeaf()) return _nDeleteInLeaf(static_cast<CMemDataNode*>(node), key, value, result);
  auto* index = static_cast<CMemIndexNode*>(node);
  const int c = _nRoute(index, key);
  CMemNode* child = _ppChildren(index)[c];
  const int status = _nDeleteFrom(child, key, value, result);
  if (status != 1) return status;
  index->m_nRecords -= result->nRemoved;
  const bool leafChild = child->bIsLeaf();
  const int childKeys =
      leafChild ? static_cast<CMemDataNode*>(child)->m_nKeys : static_cast<CMemIndexNode*>(child)->m_nKeys;
  // A merge into the left neighbour pulls the separator down: it must name
  // the child's smallest key first.
  const char* smallest = nullptr;
  if (result->bFirstKeyChanged && c > 0 && (smallest = _pSmallestKey(child)) != nullptr) {
    std::memcpy(_pIndexKey(index, c - 1), smallest, m_nKeySize);
  }
  bool stays = true;
  // A child without a sibling can neither merge nor borrow, so it may stay underfilled.
  if (childKeys < m_nMinFill && index->m_nKeys > 0) {
    stays = leafChild ? _bRebalanceLeaf(index, c) : _bRebalanceIndex(index, c);
  }
  // Needed when the leaf had no key to copy before rebalancing, as with order 3, whose minimum
  // fill is 1. If the child was merged into its left neighbour, its separator is gone and there is
  // nothing to update.
  if (result->bFirstKeyChanged && c > 0 && stays && smallest == nullptr) {
    // The leaf was emptied and refilled by a merge.
    std::memcpy(_pIndexKey(index, c - 1), _pSmallestKey(_ppChildren(index)[c]), m_nKeySize);
  }
  // A first child has no separator in this node; the one that names its smallest key is further
  // up, so the change is passed on.
  result->bFirstKeyChanged = result->bFirstKeyChanged && c == 0;
  return 1;
}

// With a value, removes that one record; with null, removes the key and all its values. The leaf
// loses an entry just when the key goes, and in that case alone can the first key or the fill
// change.
int CMemBTree::_nDeleteInLeaf(CMemDataNode* leaf, const void* key, const void* value,
                              CMemNode::STDeletionResult* result) {
  bool found;
  const int pos = _nSearchNode(_pLeafKey(leaf, 0), leaf->m_nKeys, key, &found);
  if (!found) return 0;
  CIterator& it = m_clIterator;
  const bool follow = it.m_pLeaf == leaf && it.m_nKey == pos;
  int removed = 1;
  if (_bIsBucket(leaf, pos)) {
    CMemBucket* bucket = _pGetBucket(leaf, pos);
    if (value != nullptr) {
      CMemBucket* now = bucket->pclDelete(this, value, follow);
      if (now == nullptr) return m_bOutOfMemory ? -1 : 0;
      if (now != bucket) {
        __DeleteBucket(bucket);
        _SetBucket(leaf, pos, now);
        bucket = now;
      }
      bool pastValues = follow && bucket->bEnd(it);
      if (bucket->nGetNumKey() == 1) {
        // One value left: back into the slot.
        std::memcpy(_pSlot(leaf, pos), bucket->pGetOnlyKey(), m_nValueSize);
        _SetBit(leaf, pos, false);
        __DeleteBucket(bucket);
        // The remaining value has index 0 in the slot, so an iterator whose index was above 0
        // stood past it and must go on to the next key.
        if (follow) {
          it.m_pNestedLeaf = nullptr;
          pastValues = it.m_nValue > 0;
          it.m_nValue = 0;
        }
      }
      if (pastValues) {
        // Its value was the key's last: the next key's first value.
        _ToNextKey(&it);
      }
      --leaf->m_nRecords;
      result->nRemoved = 1;
      result->bFirstKeyChanged = false;
      return 1;
    }
    // Taken before the bucket is freed, because all its values leave the record counts with the
    // key.
    removed = bucket->nGetNumKey();
    __DeleteBucket(bucket);
  } else if (m_nValueSize != 0 && value != nullptr &&
             m_pfnValueCompare(_pSlot(leaf, pos), value, m_nValueSize) != 0) {
    // The key's single value is a different one, so there is nothing to delete.
    return 0;
  }
  // Also moves an iterator standing on this entry to the next record.
  _LeafClose(leaf, pos, 1);
  leaf->m_nRecords -= removed;
  --m_nDistinctKeys;
  result->nRemoved = removed;
  result->bFirstKeyChanged = pos == 0;
  return 1;
}

// Drops one separator and one child; the callers here pass the child to the separator's right. It
// frees nothing and leaves m_nRecords alone, because a merge keeps all records under the same
// parent.
void CMemBTree::_RemoveFromIndex(CMemIndexNode* node, int keyPos, int childPos) {
  const int k = node->m_nKeys;
  CMemNode** children = _ppChildren(node);
  std::memmove(_pIndexKey(node, keyPos), _pIndexKey(node, keyPos + 1),
               static_cast<size_t>(k - keyPos - 1) * m_nKeySize);
  std::memmove(children + childPos, children + childPos + 1,
               static_cast<size_t>(k - childPos) * sizeof(CMemNode*));
  node->m_nKeys = k - 1;
}

// Returns whether child c still exists: false when it was merged into its left neighbour. The
// neighbour with fewer keys is tried for a merge, the right one on a tie. With order 4, a leaf of
// 1 between neighbours of 3 and 2 merges with the right one into 3.
bool CMemBTree::_bRebalanceLeaf(CMemIndexNode* parent, int c) {
  CMemNode** siblings = _ppChildren(parent);
  auto* node = static_cast<CMemDataNode*>(siblings[c]);
  auto* left = c > 0 ? static_cast<CMemDataNode*>(siblings[c - 1]) : nullptr;
  auto* right = c < parent->m_nKeys ? static_cast<CMemDataNode*>(siblings[c + 1]) : nullptr;
  const bool preferLeft = left != nullptr && (right == nullptr || left->m_nKeys < right->m_nKeys);
  CMemDataNode* into = nullptr;  // the left one of the pair that merges
  CMemDataNode* from = nullptr;
  if (preferLeft && left->m_nKeys + node->m_nKeys <= m_nOrder) {
    into = left;
    from = node;
  } else if (!preferLeft && right != nullptr && node->m_nKeys + right->m_nKeys <= m_nOrder) {
    into = node;
    from = right;
  }
  if (into != nullptr) {
    // The left leaf of the pair survives, so unlinking the other from the chain is enough. Moving
    // the entries takes the iterator along, even from the end position, before its leaf is freed.
    _MoveEntries(into, into->m_nKeys, from, 0, from->m_nKeys);
    into->m_pNext = from->m_pNext;
    if (from->m_pNext != nullptr) from->m_pNext->m_pPrevious = into;
    __FreeDataNode(from);
    if (into == left) {
      _RemoveFromIndex(parent, c - 1, c);
      return false;
    }
    _RemoveFromIndex(parent, c, c + 1);
    return true;
  }
  // No merge fitted, so a neighbour has keys to spare: with order 4 and 1 key here, one with 4
  // gives up an entry and keeps 3.
  if (right != nullptr && right->m_nKeys > m_nMinFill) {
    _MoveEntries(node, node->m_nKeys, right, 0, 1);
    // Read after the move, when the right leaf already starts with its next key.
    std::memcpy(_pIndexKey(parent, c), _pLeafKey(right, 0), m_nKeySize);
  } else if (left != nullptr) {
    _MoveEntries(node, 0, left, left->m_nKeys - 1, 1);
    std::memcpy(_pIndexKey(parent, c - 1), _pLeafKey(node, 0), m_nKeySize);
  }
  return true;
}

// Same choice and same return value as for leaves, but the separator joins a merge, hence the + 1.
// With order 4, a node of 1 and a neighbour of 2 make 4 keys and merge; with a neighbour of 3 it
// would be 5, so a child is borrowed.
bool CMemBTree::_bRebalanceIndex(CMemIndexNode* parent, int c) {
  CMemNode** siblings = _ppChildren(parent);
  auto* node = static_cast<CMemIndexNode*>(siblings[c]);
  auto* left = c > 0 ? static_cast<CMemIndexNode*>(siblings[c - 1]) : nullptr;
  auto* right = c < parent->m_nKeys ? static_cast<CMemIndexNode*>(siblings[c + 1]) : nullptr;
  const bool preferLeft = left != nullptr && (right == nullptr || left->m_nKeys < right->m_nKeys);
  CMemIndexNode* into = nullptr;
  CMemIndexNode* from = nullptr;
  int separator = 0;
  if (preferLeft && left->m_nKeys + node->m_nKeys + 1 <= m_nOrder) {
    into = left;
    from = node;
    separator = c - 1;
  } else if (!preferLeft && right != nullptr && node->m_nKeys + right->m_nKeys + 1 <= m_nOrder) {
    into = node;
    from = right;
    separator = c;
  }
  if (into != nullptr) {
    // The separator between the two comes down between their keys.
    const int ik = into->m_nKeys;
    const int fk = from->m_nKeys;
    // The separator is needed between the two key runs because the joined node has one more child
    // boundary than they have keys.
    std::memcpy(_pIndexKey(into, ik), _pIndexKey(parent, separator), m_nKeySize);
    std::memcpy(_pIndexKey(into, ik + 1), _pIndexKey(from, 0), static_cast<size_t>(fk) * m_nKeySize);
    std::memcpy(_ppChildren(into) + ik + 1, _ppChildren(from),
                static_cast<size_t>(fk + 1) * sizeof(CMemNode*));
    into->m_nKeys = ik + fk + 1;
    into->m_nRecords += from->m_nRecords;
    __FreeIndexNode(from);
    _RemoveFromIndex(parent, separator, separator + 1);
    return into == node;
  }
  CMemNode** children = _ppChildren(node);
  const int k = node->m_nKeys;
  if (right != nullptr && right->m_nKeys > m_nMinFill) {
    CMemNode** rightChildren = _ppChildren(right);
    const int rk = right->m_nKeys;
    CMemNode* moved = rightChildren[0];
    // Borrowing turns the keys through the parent: the separator comes down to the end of this
    // node, the right neighbour's first key replaces it, and that neighbour's first child changes
    // sides. The separator must be copied down before it is overwritten.
    std::memcpy(_pIndexKey(node, k), _pIndexKey(parent, c), m_nKeySize);
    children[k + 1] = moved;
    node->m_nKeys = k + 1;
    std::memcpy(_pIndexKey(parent, c), _pIndexKey(right, 0), m_nKeySize);
    std::memmove(_pIndexKey(right, 0), _pIndexKey(right, 1), static_cast<size_t>(rk - 1) * m_nKeySize);
    std::memmove(rightChildren, rightChildren + 1, static_cast<size_t>(rk) * sizeof(CMemNode*));
    right->m_nKeys = rk - 1;
    // The moved subtree takes its records along; the parent's total does not change.
    node->m_nRecords += NodeRecords(moved);
    right->m_nRecords -= NodeRecords(moved);
  } else if (left != nullptr) {
    const int lk = left->m_nKeys;
    CMemNode* moved = _ppChildren(left)[lk];
    // The mirror case: keys and children move up by one so that the left neighbour's last child
    // can come in front, with the old separator as its key.
    std::memmove(_pIndexKey(node, 1), _pIndexKey(node, 0), static_cast<size_t>(k) * m_nKeySize);
    std::memmove(children + 1, children, static_cast<size_t>(k + 1) * sizeof(CMemNode*));
    std::memcpy(_pIndexKey(node, 0), _pIndexKey(parent, c - 1), m_nKeySize);
    children[0] = moved;
    node->m_nKeys = k + 1;
    std::memcpy(_pIndexKey(parent, c - 1), _pIndexKey(left, lk - 1), m_nKeySize);
    left->m_nKeys = lk - 1;
    node->m_nRecords += NodeRecords(moved);
    left->m_nRecords -= NodeRecords(moved);
  }
  return true;
}
