// A connection's SQL type map: for each item type, the text of the SQL
// column type that stores it (CGVTypeInfo).
//
// The connection description makes the map on the first request for a
// column type, fills it with the framework's texts (_Init) and lets its back
// end replace entries through Add. The map holds one internal reference on
// each entry; an entry replaced, or left in the map when it dies, is given
// back. Callers hold the process-wide lock.
#pragma once

#include <ov/GVItemType.h>

#include "model/GVTypeInfo.h"
#include "runtime/HashTableBounce.h"

class CGVMapConvertType : public CRefHashTable<eGV_ITEMTYPE, CGVTypeInfo*> {
 public:
  CGVMapConvertType() : CRefHashTable<eGV_ITEMTYPE, CGVTypeInfo*>(7) {}

  // The framework's texts for the 30 item types that have one (not 0, 8, 16
  // or 18).
  void _Init();
  // Replaces the entry of `type` by a new one holding a copy of `text` and
  // the flag. 0 when memory ran out (the old entry is then gone too).
  int Add(eGV_ITEMTYPE type, const wchar_t* text, int format);
  // The entry of `type`, without a reference; null when there is none.
  CGVTypeInfo* pclGetEntry(eGV_ITEMTYPE type) const;
  // The SQL type of `item` into `out`; false, with `out` untouched, when its
  // item type has no entry.
  bool bFormat(IGVItemDescription* item, CXYString<wchar_t>* out);
};
