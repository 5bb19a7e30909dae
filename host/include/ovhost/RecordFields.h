// The driver's record (the current record a table hands out with
// bGetRecord) as the host reads it: its fields at the byte offsets of the
// host's record model, by pointer size, read and written without the
// driver's class; and the host giving its reference back.
//
// After the virtual-table pointer: the internal and the external count
// (int, int), the block length (u32), the block (bytes), the item count
// (u32), the value area (bytes, block + flag field size), the flag field
// size (u32) and the NULL flags (bytes, the block's start), each at its
// natural alignment.
#pragma once

#include <ovhost/CallSlot.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace ovhost {

struct RecordOffsets {
  size_t internalCount;
  size_t externalCount;
  size_t blockLength;
  size_t block;
  size_t itemCount;
  size_t values;
  size_t flagFieldSize;
  size_t nullFlags;
  size_t size;  // the whole object
};

// The offsets of this build: 64-bit pointers, or 32-bit ones.
inline constexpr RecordOffsets kRecordOffsets = sizeof(void*) == 8
                                                    ? RecordOffsets{8, 12, 16, 24, 32, 40, 48, 56, 64}
                                                    : RecordOffsets{4, 8, 12, 16, 20, 24, 28, 32, 36};

// The field of type T at `offset` of the record.
template <class T>
T RecordField(const void* record, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}
template <class T>
void SetRecordField(void* record, size_t offset, T value) {
  std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}

// Slot of the record's deleting destructor (the complete one is slot 0).
inline constexpr int kRecordDeletingDestructor = 1;

// Gives the host's reference (from bGetRecord) back: the external count
// goes down by one and, when both counts are then 0, the record is deleted
// by its deleting destructor. A count already at 0 is left as it is.
inline void ReleaseRecord(void* record) {
  if (record == nullptr) return;
  const int external = RecordField<int>(record, kRecordOffsets.externalCount);
  if (external <= 0) return;
  SetRecordField<int>(record, kRecordOffsets.externalCount, external - 1);
  if (external == 1 && RecordField<int>(record, kRecordOffsets.internalCount) == 0)
    CallSlot<void>(record, kRecordDeletingDestructor);
}

// A host reference on a record, given back when it goes.
struct RecordRelease {
  void operator()(void* record) const { ReleaseRecord(record); }
};
using HeldRecord = std::unique_ptr<void, RecordRelease>;

}  // namespace ovhost
