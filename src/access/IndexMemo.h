// The key index of a memo column: the row numbers of the complete cache in
// the order of their memo values' bytes, searched by binary search (each
// comparison reads the row's memo value from the cache; nothing is copied
// into the index).
//
// Memo order: an empty value (NULL, or no bytes) comes before every other,
// and the empty ones form a block at the front in the order they were
// added; other values compare over the shorter length, a proper prefix
// before the longer; equal values follow in the order they were added.
//
// The current entry is an index into the list (-1: none). When the current
// entry is removed, the removed flag makes nGetCurrentRecordId answer -1
// until the next successful move; the position then points at the entry
// that followed.
#pragma once

#include "access/IndexItem.h"
#include "runtime/Tableau.h"

class CIndexMemo : public CIndexItem {
 public:
  using CIndexItem::CIndexItem;

  BOOL bInit() override;
  BOOL bInsertRecord(int row, CAny* value) override;
  BOOL bDeleteRecord(int row, CAny* value) override;
  BOOL bGetRecordPosition(eGV_PARSEDIRECTION direction, int n, int* row, unsigned int* duplicate) override;
  int nGetCurrentRecordId() override;
  int nGetRecordNbr() override { return m_tabRows.nGetNbElement(); }
  int nGetPreviousRecordNbr() override { return m_nCurrent; }
  BOOL bSetCurrentPos(int position, int duplicate, int* found) override;
  // Entries in memo order, the empty block exactly the leading empty
  // values, every row once, the positions inside their ranges.
  bool bCheck(std::string* why) override;

  // Binary search of the bytes: with lowerBound and last set, the last
  // equal entry, else the first entry after them; with both clear, the last
  // equal entry, else the last entry before them. -1 when there is none.
  // 0 when a row's memo cannot be read.
  BOOL _bFind(int* found, int* position, const unsigned char* bytes, size_t length, int lowerBound, int last);

 private:
  int m_bRemoved = 0;
  CTTableau<int> m_tabRows{1};
  int m_nCurrent = -1;
  int m_nEndEmpty = -1;
};
