// The slots the host calls on the driver's record (the current record a
// table hands out, in the host's layout), counted from 0: the two destructors
// first.
#pragma once

namespace ovhost::slots {

enum : int {
  kRecordGetClone = 2,
  kRecordSetValues = 3,
  kRecordGetItemAddress = 4,
  kRecordGetItemAddressReadOnly = 5,
  kRecordSetItemBytes = 6,   // (item, bytes, n, element): the item's encoding, marked not NULL
  kRecordSetItemValue = 7,   // (item, const CAny*, element, error)
  kRecordGetItemValue = 8,   // (CAny*, item, element, error)
  kRecordGetItemBytes = 9,   // (destination, item, element): the element's bytes
  kRecordSetItemDefined = 10,  // (item, defined, element)
  kRecordItemDefined = 11,     // (item, element)
};

}  // namespace ovhost::slots
