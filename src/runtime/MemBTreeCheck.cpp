// The in-memory B+-tree: the invariant checker and the storage accounting.
#include <string>

#include "runtime/MemBTree.h"
#include "runtime/MemBucket.h"
#include "runtime/TObjAlloc.h"

// Proves a tree sound by walking it depth-first in key order and recounting what the nodes claim.
// One STCheck travels through the recursion of _bCheckNode and _bCheckBucket, gathering totals and
// the last leaf seen; bCheck starts the walk, then holds those totals against the tree's own
// counters, the iterator and the pools. A nested tree is checked by its own bCheck with a fresh
// state. The first failure stops the walk and leaves its text for the caller. The remaining
// functions add up objects and bytes from the same pools.
struct CMemBTree::STCheck {
  int nLeafDepth = -1;
  CMemDataNode* pLastLeaf = nullptr;  // the leaf before in key order
  int nRecords = 0;
  int nKeys = 0;
  int nIndexNodes = 0;
  int nLeaves = 0;
  // Buckets reached in this tree, by size class. Those inside a nested tree are left out, since
  // that tree counts against its own pools.
  int anBuckets[CMemBucket::kClassCount] = {};
  bool bIteratorSeen = false;
  std::string* pWhy = nullptr;

  // Returns false so that a caller can report and leave in one statement.
  bool bFail(const std::string& what) {
    if (pWhy != nullptr) *pWhy = what;
    return false;
  }
};

const CTObjAlloc* CMemBTree::pGetBucketPool(int sizeClass) const {
  if (m_ppBucketPools == nullptr || sizeClass < 0 || sizeClass >= CMemBucket::kClassCount) return nullptr;
  return m_ppBucketPools[sizeClass];
}

// The class is tested first because it then indexes both anBuckets and the threshold table.
bool CMemBTree::_bCheckBucket(CMemBucket* bucket, STCheck* state) const {
  const int sizeClass = bucket->m_nClass;
  if (sizeClass < 0 || sizeClass >= CMemBucket::kClassCount) return state->bFail("bucket class out of range");
  ++state->anBuckets[sizeClass];
  const int low = CMemBucket::mg_stTabSizeThreshold[sizeClass][0];
  const int high = CMemBucket::mg_stTabSizeThreshold[sizeClass][1];
  if (bucket->bIsNested()) {
    const CMemBTree* nested = bucket->pGetNested();
    std::string why;
    // A nested bucket keeps no count of its own: -1 stands there and the number of values comes
    // from the nested tree.
    if (bucket->m_nCount != -1) return state->bFail("nested bucket count is not -1");
    // The nested tree stores the owner's values as its keys and nothing beside them, so its key
    // size and comparison must be the owner's value size and value comparison.
    if (nested->m_nValueSize != 0 || nested->m_nKeySize != m_nValueSize || nested->m_nOrder != m_nOrder ||
        nested->m_pfnKeyCompare != m_pfnValueCompare) {
      return state->bFail("nested tree set up unlike its owner");
    }
    if (!nested->bCheck(&why)) return state->bFail("nested tree: " + why);
    if (nested->nGetNumRecord() < low) return state->bFail("nested tree under its low count");
    return true;
  }
  const int count = bucket->m_nCount;
  // A single value lives in the leaf slot itself, so a bucket needs at least two whatever the
  // table allows.
  if (count < 2 || count < low || count > high) {
    return state->bFail("bucket of class " + std::to_string(sizeClass) + " holds " + std::to_string(count));
  }
  const char* values = bucket->pGetValues();
  for (int i = 1; i < count; ++i) {
    // Equality fails too: a key may repeat, but the same key and value together may not.
    if (m_pfnValueCompare(values + (i - 1) * m_nValueSize, values + i * m_nValueSize, m_nValueSize) >= 0) {
      return state->bFail("bucket values out of order");
    }
  }
  return true;
}

// Adds the subtree's records, keys and nodes to the state. isRootChild matters only for a leaf: it
// is true for the sole child of a root without keys, which may hold fewer than m_nMinFill keys
// because it has no sibling.
bool CMemBTree::_bCheckNode(CMemNode* node, int depth, bool isRootChild, STCheck* state) const {
  if (node->bIsLeaf()) {
    auto* leaf = static_cast<CMemDataNode*>(node);
    ++state->nLeaves;
    if (state->nLeafDepth < 0) state->nLeafDepth = depth;
    if (depth != state->nLeafDepth) return state->bFail("leaves at different depths");
    if (leaf->m_nKeys < 1 || leaf->m_nKeys > m_nOrder) return state->bFail("leaf key count out of range");
    if (!isRootChild && leaf->m_nKeys < m_nMinFill) return state->bFail("leaf under the minimum fill");
    // Leaves are met in key order, so the leaf visited before must be this one's predecessor; for
    // the first leaf both are null.
    if (leaf->m_pPrevious != state->pLastLeaf) return state->bFail("leaf chain backwards broken");
    if (state->pLastLeaf != nullptr) {
      if (state->pLastLeaf->m_pNext != leaf) return state->bFail("leaf chain forwards broken");
      CMemDataNode* before = state->pLastLeaf;
      // Together with the test inside each leaf, this makes keys strictly ascending along the
      // whole chain. The earlier leaf has already been shown to hold a key, so m_nKeys - 1 is a
      // valid index.
      if (m_pfnKeyCompare(_pLeafKey(before, before->m_nKeys - 1), _pLeafKey(leaf, 0), m_nKeySize) >= 0) {
        return state->bFail("keys out of order across leaves");
      }
    }
    state->pLastLeaf = leaf;
    int records = 0;
    for (int i = 0; i < leaf->m_nKeys; ++i) {
      if (i > 0 && m_pfnKeyCompare(_pLeafKey(leaf, i - 1), _pLeafKey(leaf, i), m_nKeySize) >= 0) {
        return state->bFail("keys out of order in a leaf");
      }
      if (_bIsBucket(leaf, i) && !_bCheckBucket(_pGetBucket(leaf, i), state)) return false;
      records += _nEntryRecords(leaf, i);
    }
    if (records != leaf->m_nRecords) return state->bFail("leaf record count wrong");
    // Found by address only, so bCheck can tell whether the iterator's leaf belongs to the tree
    // before reading anything through that pointer.
    if (leaf == m_clIterator.m_pLeaf) state->bIteratorSeen = true;
    state->nRecords += records;
    state->nKeys += leaf->m_nKeys;
    return true;
  }
  auto* index = static_cast<CMemIndexNode*>(node);
  ++state->nIndexNodes;
  if (node->m_nType != (depth == 0 ? CMemNode::eRoot : CMemNode::eIndex))
    return state->bFail("wrong node type");
  if (index->m_nKeys < 0 || index->m_nKeys > m_nOrder) return state->bFail("index key count out of range");
  if (depth > 0 && index->m_nKeys < m_nMinFill) return state->bFail("index node under the minimum fill");
  CMemNode** children = _ppChildren(index);
  // One child under a root without keys is accepted only when it is a leaf; over an index node the
  // root would be a level that separates nothing.
  if (depth == 0 && index->m_nKeys == 0 && !children[0]->bIsLeaf()) {
    return state->bFail("root without keys over an index node");
  }
  const int before = state->nRecords;
  for (int i = 0; i <= index->m_nKeys; ++i) {
    // nRecords runs on across the whole tree, so a subtree's share is a difference: 40 before and
    // 55 after means the child must claim 15.
    const int childBefore = state->nRecords;
    if (!_bCheckNode(children[i], depth + 1, depth == 0 && index->m_nKeys == 0, state)) return false;
    const int childRecords = children[i]->bIsLeaf() ? static_cast<CMemDataNode*>(children[i])->m_nRecords
                                                    : static_cast<CMemIndexNode*>(children[i])->m_nRecords;
    if (state->nRecords - childBefore != childRecords) return state->bFail("child record count wrong");
    // Child 0 has no separator; key i - 1 belongs to child i. The test follows the child's own
    // check, so _pSmallestKey descends through nodes already verified.
    if (i > 0 && m_pfnKeyCompare(_pIndexKey(index, i - 1), _pSmallestKey(children[i]), m_nKeySize) != 0) {
      return state->bFail("separator is not the smallest key of its child");
    }
  }
  if (state->nRecords - before != index->m_nRecords) return state->bFail("index record count wrong");
  return true;
}

bool CMemBTree::bCheck(std::string* why) const {
  STCheck state;
  state.pWhy = why;
  if (m_pIndexPool == nullptr) return state.bFail("not initialised");
  const CIterator& it = m_clIterator;
  if (it.m_pTree != this) return state.bFail("iterator bound to another tree");
  if (m_pRoot == nullptr) {
    if (m_nDistinctKeys != 0) return state.bFail("empty tree with keys");
    if (it.m_pLeaf != nullptr) return state.bFail("iterator positioned in an empty tree");
  } else {
    if (!_bCheckNode(m_pRoot, 0, true, &state)) return false;
    // The walk tests m_pNext only when a following leaf arrives, so the end of the chain is tested
    // here.
    if (state.pLastLeaf->m_pNext != nullptr) return state.bFail("last leaf has a next leaf");
    if (state.nKeys != m_nDistinctKeys) return state.bFail("distinct key count wrong");
    if (it.m_pLeaf != nullptr) {
      if (!state.bIteratorSeen) return state.bFail("iterator on a leaf outside the tree");
      if (it.m_nKey < 0 || it.m_nKey > it.m_pLeaf->m_nKeys) return state.bFail("iterator key out of range");
      // A key index equal to m_nKeys is the end position, which exists on the last leaf alone;
      // elsewhere it must have moved on to the next leaf.
      if (it.m_nKey == it.m_pLeaf->m_nKeys && it.m_pLeaf->m_pNext != nullptr) {
        return state.bFail("iterator past the end of an inner leaf");
      }
      if (it.m_nKey < it.m_pLeaf->m_nKeys && _bIsBucket(it.m_pLeaf, it.m_nKey)) {
        CMemBucket* bucket = _pGetBucket(it.m_pLeaf, it.m_nKey);
        if (bucket->bIsNested()) {
          bool inNested = false;
          for (CMemDataNode* leaf = bucket->pGetNested()->_pFirstLeaf(); leaf != nullptr;
               leaf = leaf->m_pNext) {
            // The nested leaf is looked up by address first; its m_nKeys is read only once it has
            // been found in the chain.
            inNested = inNested || leaf == it.m_pNestedLeaf;
          }
          if (!inNested || it.m_nValue < 0 || it.m_nValue >= it.m_pNestedLeaf->m_nKeys) {
            return state.bFail("iterator value outside its nested tree");
          }
        } else if (it.m_pNestedLeaf != nullptr || it.m_nValue < 0 || it.m_nValue >= bucket->m_nCount) {
          return state.bFail("iterator value outside its bucket");
        }
      } else if (it.m_pNestedLeaf != nullptr || it.m_nValue != 0) {
        return state.bFail("iterator value set without a bucket");
      }
    }
  }
  if (!m_pIndexPool->bCheck() || !m_pLeafPool->bCheck()) return state.bFail("node pool inconsistent");
  // More objects in use than nodes reached means a node was lost; fewer means the tree still links
  // one that was given back.
  if (m_pIndexPool->nGetObjectsInUse() != state.nIndexNodes) return state.bFail("index pool count wrong");
  if (m_pLeafPool->nGetObjectsInUse() != state.nLeaves) return state.bFail("leaf pool count wrong");
  if (m_ppBucketPools != nullptr) {
    for (int c = 0; c < CMemBucket::kClassCount; ++c) {
      if (!m_ppBucketPools[c]->bCheck()) return state.bFail("bucket pool inconsistent");
      if (m_ppBucketPools[c]->nGetObjectsInUse() != state.anBuckets[c])
        return state.bFail("bucket pool count wrong");
    }
  }
  return true;
}

namespace {

// Counts whole chunks, including objects not in use, plus the pool object itself.
size_t PoolBytes(const CTObjAlloc* pool) {
  return pool == nullptr ? 0 : sizeof(CTObjAlloc) + pool->nGetChunkCount() * pool->nGetChunkBytes();
}

}  // namespace

// Covers this tree's own pools; unlike nGetHeapBytes it does not descend into nested trees.
int CMemBTree::nGetObjectsInUse() const {
  int total = 0;
  if (m_pIndexPool != nullptr) total += m_pIndexPool->nGetObjectsInUse() + m_pLeafPool->nGetObjectsInUse();
  if (m_ppBucketPools != nullptr) {
    for (int c = 0; c < CMemBucket::kClassCount; ++c) total += m_ppBucketPools[c]->nGetObjectsInUse();
  }
  return total;
}

size_t CMemBTree::nGetHeapBytes() const {
  size_t total = PoolBytes(m_pIndexPool) + PoolBytes(m_pLeafPool);
  // The scratch area is counted as two keys and one value.
  if (m_pScratch != nullptr) total += 2 * m_nKeySize + m_nValueSize;
  if (m_ppBucketPools != nullptr) {
    total += CMemBucket::kClassCount * sizeof(CTObjAlloc*);
    for (int c = 0; c < CMemBucket::kClassCount; ++c) total += PoolBytes(m_ppBucketPools[c]);
    // Nested trees keep pools of their own.
    for (CMemDataNode* leaf = _pFirstLeaf(); leaf != nullptr; leaf = leaf->m_pNext) {
      for (int i = 0; i < leaf->m_nKeys; ++i) {
        if (_bIsBucket(leaf, i) && _pGetBucket(leaf, i)->bIsNested()) {
          total += _pGetBucket(leaf, i)->pGetNested()->nGetHeapBytes();
        }
      }
    }
  }
  return total;
}
