// An ordered in-memory index of records made of a fixed-size key and an
// optional fixed-size value (a B+-tree).
//
// Keys and values are opaque byte strings ordered by caller-supplied
// compares. Several records may share a key as long as their values differ:
// the key's leaf slot then holds a duplicate bucket (CMemBucket) that keeps
// the values sorted, and that becomes a nested keys-only tree of the values
// beyond 64 of them. Every node counts the records beneath it, so the tree
// answers how many records it holds, goes to the n-th record and tells how
// many records lie before the current one by one descent.
//
// The tree has one built-in iterator (the current position). It follows its
// record through every insert and delete, whatever they shift, split, merge
// or rotate; when its record is deleted it moves to the next record (the end
// position when there is none); when the last record goes it is cleared.
//
// Nodes and buckets come from object pools (CTObjAlloc). An operation that
// needs storage takes all of it before it changes anything: when memory runs
// out, the operation answers 0, bOutOfMemory() says why, and the tree, its
// iterator included, is exactly as it was.
//
// Keys and values lie wherever their sizes put them, so the pointers that
// pReadKey, pReadValue and pSearch return need not be aligned: read through
// them byte-wise (memcpy). Orders below 3 are refused (0 means the default
// order, 32).
//
// Concurrency: none; a tree belongs to its owner, which serialises its use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/MemNode.h"

class CMemBucket;
class CTObjAlloc;

class CMemBTree {
 public:
  // Negative, 0 or positive as memcmp; the third argument is the size.
  using PFNCompare = int (*)(const void*, const void*, size_t);

  // The current position. Unpositioned: no leaf. The end position: the last
  // leaf and its key count. On a record: the leaf and the key's position in
  // it, and when the key has a bucket, the value's index in a sorted bucket,
  // or the nested tree's leaf and the key position in it.
  class CIterator {
   public:
    CMemBTree* m_pTree = nullptr;
    CMemDataNode* m_pLeaf = nullptr;
    int32_t m_nKey = 0;
    CMemDataNode* m_pNestedLeaf = nullptr;
    int32_t m_nValue = 0;
  };

  // Flags of pSearch.
  enum { eSearchExact = 1, eSearchLast = 2 };
  // Flags of bAdvance.
  enum { eAdvanceByKey = 1, eAdvancePartial = 2, eAdvanceToEnd = 4 };

  static constexpr int kDefaultOrder = 32;

  CMemBTree();
  ~CMemBTree();
  CMemBTree(const CMemBTree&) = delete;
  CMemBTree& operator=(const CMemBTree&) = delete;

  // Sets the sizes, compares and order (0: 32) and creates the pools. 1, or
  // 0 when memory ran out, the order is below 3 or above 65535, the key size
  // is 0, or the tree was already initialised.
  int bInit(size_t keySize, size_t valueSize, PFNCompare keyCompare, PFNCompare valueCompare, int order);
  // A tree on the heap (the containers' memory) after bInit; null on failure.
  // Release it with Destroy.
  static CMemBTree* pclCreate(size_t keySize, size_t valueSize, PFNCompare keyCompare,
                              PFNCompare valueCompare, int order);
  static void Destroy(CMemBTree* tree);

  // --- Records ---
  // Adds one record (value may be null in a keys-only tree). 0 when the
  // record exists (keys-only: an equal key; else an equal key with an equal
  // value) or when memory ran out; nothing changes then.
  int bInsert(const void* key, const void* value);
  // Removes the record with that key and value; with a null value, the key
  // with all its values. 0 when there is none, or when memory ran out for a
  // bucket that had to shrink; nothing changes then.
  int bDelete(const void* key, const void* value);
  // bDelete of the record under the iterator; 0 when it is on none.
  int bDeleteCurrentRecord();
  int nGetNumRecord() const;
  // Distinct keys of the whole tree.
  int nGetNumKeys() const { return m_nDistinctKeys; }
  // Builds the tree from n keys and n values (parallel arrays, any order;
  // values null in a keys-only tree). REQUIRES an initialised, empty tree.
  // 0 when two records are equal, the tree is not empty, or memory ran out;
  // the tree is then empty. The iterator ends at the end position.
  int bLoadBulk(const void* keys, const void* values, int n);
  // Whether the last bInsert, bDelete or bLoadBulk failed for want of memory.
  bool bOutOfMemory() const { return m_bOutOfMemory; }

  // --- Positioning ---
  void GotoFirstRecord();
  void GotoEnd();
  // Record n from 0; at or beyond the record count the end position; below
  // 0 the first record.
  void MoveTo(int n);
  // Flags eSearchExact, eSearchLast. Without eSearchLast: the first record
  // whose key is at least `key` (that key's first value); with it, the last
  // record whose key is at most `key` (its last value). Returns the record's
  // value (null in a keys-only tree) and moves the iterator there. A key
  // absent in exact mode, or a search that ends past either end, gives null
  // and leaves the iterator where it was.
  const void* pSearch(const void* key, int flags);
  // Moves to the record with that key and value: 1 when it exists; else 0,
  // the iterator then on the first record after where it would be (or the
  // end position).
  int bFindRecord(const void* key, const void* value);
  // Moves n steps (negative: backwards) by records, or by keys with
  // eAdvanceByKey (landing on a key's first value). The move is made on a
  // copy and committed only when all n steps were made, or, with
  // eAdvancePartial, at least one. A forward move ending on the end position
  // steps back one place and counts one step less unless eAdvanceToEnd.
  // *moved (optional) gets the steps made, negative backwards. n = 0:
  // whether the iterator is on a record (eAdvanceToEnd: positioned at all).
  int bAdvance(int n, int* moved, int flags);
  // The records before the iterator: the record count at the end position,
  // -1 unpositioned.
  int nGetPosition() const;

  // --- Reading at the iterator ---
  const void* pReadKey() const;
  const void* pReadValue() const;
  // Values of the current key (1 without a bucket); 0 at the end.
  int nNumDuplicates() const;
  // Copies every distinct key in order into buffer (nGetNumKeys() * key
  // size bytes) and returns the ordinal of the iterator's key (the key count
  // at the end position, -1 unpositioned).
  int __nDumpKeys(void* buffer) const;
  int nCompareKey(const void* a, const void* b) const;
  // Two packed records (key then value): keys, then values.
  int _nCompareRec(const void* a, const void* b) const;

  const CIterator& GetIterator() const { return m_clIterator; }
  size_t nGetKeySize() const { return m_nKeySize; }
  size_t nGetValueSize() const { return m_nValueSize; }
  int nGetOrder() const { return m_nOrder; }

  // --- Checking and accounting ---
  // Whether every invariant holds: key order, equal leaf depth, separators,
  // record and key counts, the leaf chain both ways, bucket bits, classes
  // and contents (nested trees included), minimum fill outside the root, the
  // iterator's place and the pools' accounting. On failure *why (optional)
  // says what broke.
  bool bCheck(std::string* why) const;
  // Objects in use in all pools (nested trees included), and the heap bytes
  // the pools' chunks, the pools and the tree's own blocks take.
  int nGetObjectsInUse() const;
  size_t nGetHeapBytes() const;
  const CTObjAlloc* pGetIndexPool() const { return m_pIndexPool; }
  const CTObjAlloc* pGetLeafPool() const { return m_pLeafPool; }
  const CTObjAlloc* pGetBucketPool(int sizeClass) const;

 private:
  friend class CMemBucket;

  // Node storage, reserved before an insert changes anything.
  struct STReserve;

  // Layout.
  char* _pIndexKey(CMemIndexNode* node, int i) const {
    return reinterpret_cast<char*>(node) + sizeof(CMemIndexNode) + static_cast<size_t>(i) * m_nKeySize;
  }
  CMemNode** _ppChildren(CMemIndexNode* node) const {
    return reinterpret_cast<CMemNode**>(reinterpret_cast<char*>(node) + m_nIndexChildrenOffset);
  }
  char* _pLeafKey(CMemDataNode* leaf, int i) const {
    return reinterpret_cast<char*>(leaf) + sizeof(CMemDataNode) + static_cast<size_t>(i) * m_nKeySize;
  }
  char* _pSlot(CMemDataNode* leaf, int i) const {
    return reinterpret_cast<char*>(leaf) + m_nLeafSlotsOffset + static_cast<size_t>(i) * m_nSlotSize;
  }
  uint32_t* _pBits(CMemDataNode* leaf) const {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(leaf) + m_nLeafBitsOffset);
  }
  bool _bIsBucket(CMemDataNode* leaf, int i) const {
    return m_nValueSize != 0 && ((_pBits(leaf)[i >> 5] >> (i & 31)) & 1u) != 0;
  }
  CMemBucket* _pGetBucket(CMemDataNode* leaf, int i) const;
  void _SetBucket(CMemDataNode* leaf, int i, CMemBucket* bucket);
  void _SetBit(CMemDataNode* leaf, int i, bool bucket);
  int _nEntryRecords(CMemDataNode* leaf, int i) const;
  void _WriteEntry(CMemDataNode* leaf, int i, const void* key, const void* value);
  // Binary search of `key` among count items of `size` bytes: its position
  // when *found, else where it would go.
  static int _nSearchIn(PFNCompare compare, size_t size, const char* items, int count, const void* key,
                        bool* found);
  int _nSearchNode(const char* keys, int count, const void* key, bool* found) const {
    return _nSearchIn(m_pfnKeyCompare, m_nKeySize, keys, count, key, found);
  }
  int _nRoute(CMemIndexNode* node, const void* key) const;

  // Entry moves inside and between leaves; each keeps the iterator on its
  // record.
  void _LeafOpen(CMemDataNode* leaf, int pos, int n);
  void _LeafClose(CMemDataNode* leaf, int pos, int n);
  void _LeafCopy(CMemDataNode* dst, int dpos, CMemDataNode* src, int spos, int n);
  void _CopyBits(CMemDataNode* dst, int dpos, CMemDataNode* src, int spos, int n);
  // Moves n entries from src (at spos) into dst (at dpos), with their
  // record counts.
  void _MoveEntries(CMemDataNode* dst, int dpos, CMemDataNode* src, int spos, int n);

  // Pools.
  CMemIndexNode* __pclCreateIndexNode(STReserve* reserve);
  CMemDataNode* __pclCreateDataNode(STReserve* reserve);
  CMemBucket* __pclCreateBucket(int sizeClass);
  void __DeleteIndexNode(CMemIndexNode* node);  // with its subtree
  void __DeleteDataNode(CMemDataNode* leaf);    // with its buckets
  void __FreeIndexNode(CMemIndexNode* node);
  void __FreeDataNode(CMemDataNode* leaf);
  void __DeleteBucket(CMemBucket* bucket);
  void _DestroyAll();

  // Insert.
  int _nInsertNew(const void* key, const void* value);
  bool _bReserve(CMemDataNode* leaf, CMemIndexNode** path, int depth, STReserve* reserve);
  void _ReleaseReserve(STReserve* reserve);
  void _InsertInLeaf(CMemDataNode* leaf, const CMemNode::STAscentInfo& up, int pos, const void* key,
                     const void* value, STReserve* reserve, CMemNode::STInsertionResult* result);
  void _InsertInIndex(CMemIndexNode* node, const CMemNode::STAscentInfo& up, int pos, const void* key,
                      CMemNode* child, STReserve* reserve, CMemNode::STInsertionResult* result);
  void _IndexInsertAt(CMemIndexNode* node, int pos, const void* key, CMemNode* child);
  int _nInsertInBucket(CMemDataNode* leaf, int pos, const void* value);

  // Delete.
  int _nDeleteFrom(CMemNode* node, const void* key, const void* value, CMemNode::STDeletionResult* result);
  int _nDeleteInLeaf(CMemDataNode* leaf, const void* key, const void* value,
                     CMemNode::STDeletionResult* result);
  bool _bRebalanceLeaf(CMemIndexNode* parent, int c);
  bool _bRebalanceIndex(CMemIndexNode* parent, int c);
  const char* _pSmallestKey(CMemNode* node) const;
  void _RemoveFromIndex(CMemIndexNode* node, int keyPos, int childPos);

  // Positions.
  CMemDataNode* _pFirstLeaf() const;
  CMemDataNode* _pLastLeaf() const;
  CMemDataNode* _pFindLeaf(const void* key, int* pos, bool* found) const;
  void _SetFirstValue(CIterator* it) const;
  void _SetLastValue(CIterator* it) const;
  bool _bLocate(int n, CIterator* it) const;
  int _nRecordsBefore(const CIterator& it) const;
  bool _bOnRecord(const CIterator& it) const;
  bool _bStepRecord(CIterator* it, bool forward) const;
  int _nStepKeys(CIterator* it, int n) const;
  const void* _pValueAt(const CIterator& it) const;

  // Bulk load: n packed records (key, then value) `stride` bytes apart,
  // sorted by key and value, no two equal. 0 when memory ran out (the tree
  // is then empty).
  int _nBuildFromSorted(const char* records, size_t stride, int n);
  int _nRangeRecords(CMemDataNode* leaf, int from, int n) const;
  void _ToNextKey(CIterator* it) const;

  // Checking.
  struct STCheck;
  bool _bCheckNode(CMemNode* node, int depth, bool isRootChild, STCheck* state) const;
  bool _bCheckBucket(CMemBucket* bucket, STCheck* state) const;

  CTObjAlloc* m_pIndexPool = nullptr;
  CTObjAlloc* m_pLeafPool = nullptr;
  int32_t m_nOrder = 0;
  int32_t m_nMinFill = 0;
  PFNCompare m_pfnKeyCompare = nullptr;
  PFNCompare m_pfnValueCompare = nullptr;
  size_t m_nKeySize = 0;
  size_t m_nValueSize = 0;
  size_t m_nSlotSize = 0;                  // 0, or max(value size, 8)
  CTObjAlloc** m_ppBucketPools = nullptr;  // 7 pools; null in a keys-only tree
  CMemIndexNode* m_pRoot = nullptr;        // null while empty
  int32_t m_nDistinctKeys = 0;
  CIterator m_clIterator;

  // Derived layout and scratch space.
  size_t m_nIndexChildrenOffset = 0;
  size_t m_nIndexSize = 0;
  size_t m_nLeafSlotsOffset = 0;
  size_t m_nLeafBitsOffset = 0;
  size_t m_nLeafSize = 0;
  char* m_pScratch = nullptr;  // two keys: separators travelling up
  bool m_bOutOfMemory = false;
};
