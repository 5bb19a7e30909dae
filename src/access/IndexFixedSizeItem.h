// The key index of a column that is not a memo: an in-memory B+-tree of
// records {sortable key, row}. The key is the column value's sortable key
// (options 0x2800: never inverted, so always ascending) of a fixed size for
// the column; the row is the row number in the complete cache as a 32-bit
// int in the machine's byte order, compared with memcmp like the key. So the
// rows of equal keys follow the byte order of their numbers, which on
// little-endian machines is not their numeric order (row 256 comes before
// row 1). A {key, row} pair is stored once.
//
// Keys are built in one buffer of the index; no allocation per row.
#pragma once

#include <cstdint>

#include "access/IndexItem.h"

class CMemBTree;

class CIndexFixedSizeItem : public CIndexItem {
 public:
  static constexpr unsigned short kKeyOptions = 0x2800;

  using CIndexItem::CIndexItem;
  ~CIndexFixedSizeItem() override;

  BOOL bInit() override;
  BOOL bInsertRecord(int row, CAny* value) override;
  // Always 1, whether the entry was there or not.
  BOOL bDeleteRecord(int row, CAny* value) override;
  BOOL bGetRecordPosition(eGV_PARSEDIRECTION direction, int n, int* row, unsigned int* duplicate) override;
  int nGetCurrentRecordId() override;
  int nGetRecordNbr() override;
  int nGetPreviousRecordNbr() override;
  BOOL bSetCurrentPos(int position, int duplicate, int* found) override;
  // The tree's own check, and every entry's row a row of the cache in state
  // 0 whose key is the entry's key.
  bool bCheck(std::string* why) override;

  const CMemBTree* pclGetTree() const { return m_pclTree; }
  size_t nGetKeySize() const { return m_nKeySize; }

 private:
  // The key of a value into the key buffer.
  void _BuildKey(const CAny* value);
  // The key of the value, or of the row's cached value when it is null;
  // false when the row cannot be read.
  bool _bBuildRowKey(int row, const CAny* value);
  // The row of the tree's current entry, -1 when it is on none.
  int _nCurrentRow() const;
  // Moves to the entry at ordinal `target` when it exists; otherwise puts
  // the tree back at ordinal `back` (-1: where a failed move leaves it).
  bool _bMoveToOrdinal(long long target, int back);
  // The identical records just before the current entry.
  unsigned int _nDuplicatesBefore();
  // The ordinal of the current entry, -1 when the tree is on none or its
  // entry was removed.
  int _nCurrentOrdinal() const;
  // The tree on that ordinal; -1: on no entry.
  void _RestoreOrdinal(int ordinal);

  CMemBTree* m_pclTree = nullptr;
  uint64_t m_nKeySize = 0;
  unsigned char* m_pbyKey = nullptr;
  // When the current entry was removed: the ordinal of the entry that now
  // follows its place (a next move of n reaches the n-th entry from there
  // on, a previous move the n-th before it); -1 otherwise.
  int m_nRemovedAt = -1;
};
