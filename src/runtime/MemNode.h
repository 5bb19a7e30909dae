// The nodes of the in-memory B+-tree (CMemBTree).
//
// A node is one pool object whose size depends on the tree's order, key size
// and value size, so these structures only describe the fixed head; the
// tree computes where the keys, children, value slots and bucket bits lie
// (CMemBTree::pIndexKey, pChild, pLeafKey, pSlot, bIsBucket).
//
// Index node: head, then order keys, then order + 1 child pointers (k + 1
// in use). Key i is the smallest key of child i + 1.
// Leaf: head, then order keys ascending, then (in a tree with values) order
// value slots of max(value size, 8) bytes and one 32-bit word of bucket bits
// per 32 slots. Bit i set: slot i holds a pointer to the key's duplicate
// bucket (CMemBucket), read and written with memcpy since a slot need not be
// aligned; clear: slot i holds the key's single value.
#pragma once

#include <cstdint>

class CMemBTree;
class CMemIndexNode;

class CMemNode {
 public:
  enum : int32_t { eIndex = 1, eLeaf = 2, eRoot = 3 };

  bool bIsLeaf() const { return m_nType == eLeaf; }

  // Where an insert or delete is, one level up: the parent (null at the
  // root) and the child's position in it.
  struct STAscentInfo {
    CMemBTree* pTree;
    CMemIndexNode* pParent;
    int nPos;
  };
  // What a child hands its parent after an insert: the separator to add
  // (null when nothing split) and the new right node.
  struct STInsertionResult {
    const void* pKey;
    CMemNode* pNewNode;
  };
  // What a child hands its parent after a delete: whether its smallest key
  // changed, the records removed, and (at the root) the node that becomes
  // the new root.
  struct STDeletionResult {
    bool bFirstKeyChanged;
    int nRemoved;
    CMemIndexNode* pNewRoot;
  };

  int32_t m_nType;
};

class CMemIndexNode : public CMemNode {
 public:
  int32_t m_nKeys;     // 0 to order
  int32_t m_nRecords;  // records in the subtree
};

class CMemDataNode : public CMemNode {
 public:
  CMemDataNode* m_pPrevious;  // the leaves form one ordered double chain
  CMemDataNode* m_pNext;
  int32_t m_nKeys;     // distinct keys, 0 to order
  int32_t m_nRecords;  // sum over the keys of their value counts
};
