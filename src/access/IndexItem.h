// The key indexes of a table cache: the order of a complete record cache
// (every row of a statement's result) by one column, so that another
// statement of the same data access browses the cached rows in its own
// item's order without asking the server.
//
// CIndexItem is the contract of both kinds: CIndexFixedSizeItem (a B+-tree
// of {sortable key, row} for every column that is not a memo) and
// CIndexMemo (row numbers sorted by the memo's bytes, searched by binary
// search). Entries are row numbers of the complete cache; only rows in
// state 0 are indexed at build time; writes then add and remove entries
// (CGVTableCacheIndex::OnNotifyOperation).
//
// An index has one current entry, moved by bGetRecordPosition and put back
// by bSetCurrentPos. A move that cannot be completed leaves the current
// entry where it was and gives row -1 with result 1; a result of 0 means a
// row's value could not be read.
//
// References: none. The owning CGVTableCacheIndex holds the error object,
// the cache and the column; the statement is not counted. The index keeps
// one record value of its own, into which it reads rows.
// Concurrency: none; its users run under the process-wide lock.
#pragma once

#include <ov/GVParseDirection.h>

#include <cstddef>
#include <string>

#include "runtime/WinTypes.h"

class CAny;
class CGVColumn;
class CGVError;
class CGVRecordCache;
class CGVRecordValue;
class CGVStatement;
class CGVUserSearch;

class CIndexItem {
 public:
  CIndexItem(CGVError* error, CGVRecordCache* cache, CGVColumn* column, CGVStatement* statement);
  virtual ~CIndexItem();
  CIndexItem(const CIndexItem&) = delete;
  CIndexItem& operator=(const CIndexItem&) = delete;

  // Builds the index over the rows of the complete cache.
  virtual BOOL bInit() = 0;
  // The entry of a row (its key from `value`, or from the cached row when
  // `value` is null); 0 when the row cannot be read or is there already.
  virtual BOOL bInsertRecord(int row, CAny* value) = 0;
  virtual BOOL bDeleteRecord(int row, CAny* value) = 0;
  // Moves the current entry and gives its row, -1 when the move leaves the
  // index; *duplicate (optional) the identical records just before it.
  virtual BOOL bGetRecordPosition(eGV_PARSEDIRECTION direction, int n, int* row, unsigned int* duplicate) = 0;
  virtual int nGetCurrentRecordId() = 0;
  virtual int nGetRecordNbr() = 0;
  // The entries before the current one.
  virtual int nGetPreviousRecordNbr() = 0;
  // Puts the current entry back on a known row (or list position), or, for
  // -1, on the column's original value; *found whether it was there.
  virtual BOOL bSetCurrentPos(int position, int duplicate, int* found) = 0;

  // Whether the index's own invariants hold (order, counts, positions). On
  // failure *why says what broke.
  virtual bool bCheck(std::string* why) = 0;

  // The value's bytes and length (null and 0 for a NULL value or an empty
  // one); 0 when the value refuses.
  static BOOL _bGetDataAdr(const unsigned char** data, size_t* length, const CAny* value);
  // The row's memo value of the column; 0 when it cannot be read.
  BOOL _bGetRecordValue(CAny* value, int row);
  // The row's memo value against the bytes in memo order: *result -1, 0 or
  // 1 as the row's value comes before, equals or comes after them.
  BOOL _bCompareValues(int* result, int row, const unsigned char* bytes, size_t length);
  unsigned short _eGetTypeKS() const;
  // Memo order of two byte strings: an empty one first; over the shorter
  // length; a proper prefix before the longer.
  static int g_nCompareMemo(const unsigned char* a, size_t lengthA, const unsigned char* b, size_t lengthB);

 protected:
  // The row's item value of the column (not a memo); 0 when unreadable.
  BOOL _bGetItemValue(CAny* value, int row);
  // The column's value as the record was read (a memo's from the original
  // record value's memo set).
  BOOL _bGetOriginalValue(CAny* value);
  // The statement's user search when it holds a value, else null.
  virtual const CGVUserSearch* _pclGetUserSearch() const;
  CGVRecordValue* _pclGetWorkValue();
  // The row read into the work value; null when it cannot be read.
  CGVRecordValue* _pclReadRow(int row);

  CGVError* m_pclError;
  CGVRecordCache* m_pclCache;
  CGVColumn* m_pclColumn;
  CGVStatement* m_pclStatement;

 private:
  CGVRecordValue* m_pclValue = nullptr;
};
