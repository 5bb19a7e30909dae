// The values of one key of a CMemBTree once the key has a second value.
//
// A bucket of size class 0 to 5 is a sorted array of values (no two equal
// by the tree's value compare) with room for the class's high count; class 6
// holds a nested keys-only CMemBTree whose keys are the values. A bucket
// moves up a class when it is full and a value arrives, and down when a
// delete starts from the class's low count, so alternate inserts and
// deletes never move it back and forth:
//   2 -> 4 at the 3rd value, 4 -> 8 at the 5th, 8 -> 16 at the 9th,
//   16 -> 32 at the 17th, 32 -> 64 at the 33rd, 64 -> nested tree at the
//   65th; back to 64 when 55 values remain, 32 from 18, 16 from 9, 8 from 6.
// A key left with one value takes it back into its leaf slot and the bucket
// goes (the tree does that).
//
// A bucket is a pool object: its two counters, then the values (at offset 4)
// or the nested tree (at offset 8, its alignment).
//
// Every change that takes a new bucket answers the bucket that now holds the
// values; the caller frees the old one when they differ. A failed allocation
// answers null with the tree's bOutOfMemory set and the old bucket intact.
// With followIterator set (the tree's iterator is on this key), the
// iterator's value position follows its value, or the next one when its
// value is removed (one past the last when it was the last).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/MemBTree.h"

class CMemBucket {
 public:
  static constexpr int kClassCount = 7;
  static constexpr int kNestedClass = 6;
  // {low, high} per class; high 0: nested tree.
  static const int32_t mg_stTabSizeThreshold[kClassCount][2];

  // The object size of a class in `tree`.
  static size_t nGetFullSize(const CMemBTree& tree, int sizeClass);
  size_t nRealObjSize(const CMemBTree& tree) const { return nGetFullSize(tree, m_nClass); }

  // A new bucket of `sizeClass` holding the n sorted values; null when
  // memory ran out.
  static CMemBucket* pclCreate(CMemBTree* tree, int sizeClass, const char* values, int n);
  // The class a bucket of n values gets when built at once.
  static int nClassFor(int n);

  int nGetNumKey() const;
  const void* pGetOnlyKey() const;
  bool bIsNested() const { return m_nClass == kNestedClass; }

  // Adds a value; null when it is present (or memory ran out).
  CMemBucket* pclInsert(CMemBTree* tree, const void* value, int followIterator);
  // Removes a value; null when it is absent (or memory ran out).
  CMemBucket* pclDelete(CMemBTree* tree, const void* value, int followIterator);
  // This bucket's 64 values, and `value`, in a new nested tree.
  CMemBucket* __pclConvertToTree(CMemBTree* tree, const void* value, int followIterator);
  // A nested tree's values but `value` in a new sorted bucket.
  CMemBucket* __pclConvertToVector(CMemBTree* tree, const void* value, int followIterator);

  // Iterator support: each acts on the value position of `it`.
  // Positions on `value` or on where it would go; whether it is there.
  bool bSearch(const CMemBTree& tree, CMemBTree::CIterator& it, const void* value) const;
  const void* pGetValue(const CMemBTree::CIterator& it) const;
  void GotoFirstRecord(CMemBTree::CIterator& it) const;
  void GotoLastRecord(CMemBTree::CIterator& it) const;
  void GotoRecord(CMemBTree::CIterator& it, int n) const;
  // The values before the position.
  int nGetRecord(const CMemBTree::CIterator& it) const;
  bool bFirstRecord(const CMemBTree::CIterator& it) const;
  // Whether the position is past the last value.
  bool bEnd(const CMemBTree::CIterator& it) const;
  // One value on (back); false, unmoved, at the last (first) value.
  bool bMoveIteratorForward(CMemBTree::CIterator& it) const;
  bool bMoveIteratorBackward(CMemBTree::CIterator& it) const;
  // Up to n values on (back), stopping at the last (first); the count moved.
  int nMoveForward(CMemBTree::CIterator& it, int n) const;
  int nMoveBackward(CMemBTree::CIterator& it, int n) const;

  // The values in order into `out` (nGetNumKey() values).
  void CopyValues(const CMemBTree& tree, char* out) const;
  // Destroys the nested tree of a class-6 bucket.
  ~CMemBucket();

  CMemBTree* pGetNested() {
    return reinterpret_cast<CMemBTree*>(reinterpret_cast<char*>(this) + kNestedOffset);
  }
  const CMemBTree* pGetNested() const {
    return reinterpret_cast<const CMemBTree*>(reinterpret_cast<const char*>(this) + kNestedOffset);
  }
  char* pGetValues() { return reinterpret_cast<char*>(this) + kValuesOffset; }
  const char* pGetValues() const { return reinterpret_cast<const char*>(this) + kValuesOffset; }

  int16_t m_nCount;  // values of a sorted bucket; -1 for a nested tree
  int16_t m_nClass;  // 0 to 6

 private:
  static constexpr size_t kValuesOffset = 4;
  static constexpr size_t kNestedOffset = 8;
  int _nFind(const CMemBTree& tree, const void* value, bool* found) const;
  // Runs `change` on the nested tree with the nested tree's own iterator
  // standing for the owner's position inside the bucket (when following),
  // so that the nested tree's moves keep it on its value.
  template <typename Change>
  static bool _bWithNestedIterator(CMemBTree* nested, CMemBTree::CIterator& it, bool follow, Change change);
};
