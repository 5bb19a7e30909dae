// The order of a table cache's complete record cache by one column, for
// the statement that browses through it: it makes the key index (a memo
// index for a memo column, a fixed-size index for any other), passes the
// browse's moves to it and keeps it up to date when the data access writes.
//
// References: one internal reference on the error object, the complete
// cache and the column; the key index is owned; the statement is not
// counted. Counted itself through COVUnknown: the statement that made it
// holds one reference.
// Concurrency: none; its users run under the process-wide lock.
#pragma once

#include <ov/GVParseDirection.h>

#include <string>

#include "runtime/OVUnknown.h"
#include "runtime/WinTypes.h"
#include "sql/GVCommand.h"

class CGVColumn;
class CGVError;
class CGVRecordCache;
class CGVStatement;
class CIndexItem;

class CGVTableCacheIndex : public COVUnknown {
 public:
  CGVTableCacheIndex(CGVError* error, CGVStatement* statement, CGVRecordCache* cache, CGVColumn* column);
  ~CGVTableCacheIndex() override;

  // Makes and builds the key index; 0 when memory ran out (reported on the
  // error object) or a row could not be read.
  BOOL bInit();
  // The key index's own operations; without one: row -1, -1, 0, 0 and 0.
  BOOL bGetRecordPosition(eGV_PARSEDIRECTION direction, int n, int* row, unsigned int* duplicate);
  int nGetCurrentRecordId();
  int nGetRecordNbr();
  int nGetPreviousRecordNbr();
  BOOL bSetCurrentPos(int position, int duplicate, int* found);
  // A write of the data access, already applied to the complete cache:
  // the row leaves its old place (delete, update) and takes its new one
  // (insert, update), read from the column's original and current values.
  // An update that does not change the column's value changes nothing;
  // a value that cannot be read leaves the index as it was.
  void OnNotifyOperation(eGVQUERYTYPE type, int row, unsigned int flags);

  CIndexItem* pclGetKeyIndex() const { return m_pclIndex; }
  bool bCheck(std::string* why) const;

 private:
  CGVError* m_pclError;
  CGVRecordCache* m_pclCache;
  CIndexItem* m_pclIndex = nullptr;
  CGVColumn* m_pclColumn;
  CGVStatement* m_pclStatement;
};
