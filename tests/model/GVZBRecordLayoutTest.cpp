// The record's fields where a host reads them: after the virtual-table
// pointer, the two counts, the block length, the block, the item count,
// the value area, the flag field size and the NULL flags, at the offsets
// of the host's record model for this build's pointer size (written out
// here, not taken from the class), with the values the record's own
// operations give; the NULL flags follow the block when it moves; the
// host's reference given back through the counts and the deleting
// destructor. Also built into the Windows test program, so that the 32-bit
// build checks its own offsets.
#include <gtest/gtest.h>
#include <ov/IGVDataSourceDescription.h>
#include <ovhost/RecordFields.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/GVZBRecord.h"

namespace {

using ovhost::RecordField;

// The host's record model, by pointer size: offsets of the eight fields and
// the object's size.
struct HandOffsets {
  size_t pointerSize;
  size_t internalCount, externalCount, blockLength, block, itemCount, values, flagFieldSize, nullFlags, size;
};
constexpr HandOffsets kHandOffsets[] = {
    {8, 8, 12, 16, 24, 32, 40, 48, 56, 64},
    {4, 4, 8, 12, 16, 20, 24, 28, 32, 36},
};

const HandOffsets& Offsets() {
  for (const HandOffsets& offsets : kHandOffsets)
    if (offsets.pointerSize == sizeof(void*)) return offsets;
  ADD_FAILURE() << "no record model for pointers of " << sizeof(void*) << " bytes";
  return kHandOffsets[0];
}

// A host's description that gives a record size and an item count only
// (what sizing a record without default values reads).
class SizedDescription final : public IGVDataSourceDescription {
 public:
  SizedDescription(int disk, int items) : disk_(disk), items_(items) {}
  int nGetVersion() override { return 6; }
  int nGetCompatSince() override { return 6; }
  int nGetGVVersion() override { return 34; }
  int nGetGVCompatSince() override { return 34; }
  void GVVersion_EmptySlot_3() override {}
  void ExternalAddRef() override {}
  int nExternalRelease() override { return 1; }
  const wchar_t* pszGetLogicalName() override { return L"sized"; }
  const wchar_t* pszGetPhysicalName() override { return L"sized"; }
  const wchar_t* pszGetDefaultDirectory() override { return L""; }
  int nGetDiskRecordSize() override { return disk_; }
  int nGetNumItems() override { return 0; }
  int nGetNumKeys() override { return 0; }
  int nGetNumMemos() override { return 0; }
  int nGetNumItemPhysicallyInFic() override { return items_; }
  IGVItemDescription* piGVGetItem(const wchar_t*) override { return nullptr; }
  IGVItemDescription* piGVGetItem(int) override { return nullptr; }
  IGVItemDescription* piGVGetKey(int) override { return nullptr; }
  IGVItemDescription* piGVGetMemo(int) override { return nullptr; }
  int eGetGVSubDataType() override { return 0; }
  const wchar_t* pszGetDBTableName() override { return L"sized"; }
  IGVItemDescription* piGetBestParseItemDesc() override { return nullptr; }
  const wchar_t* pszGetExtendedInfo() override { return L""; }
  const wchar_t* pszGetType() override { return L""; }
  const wchar_t* pszGetOwner() override { return L""; }
  const wchar_t* pszGetDefaultDatabase() override { return L""; }
  const wchar_t* pszGetExtension() override { return L""; }
  const wchar_t* pszGetCaption() override { return L""; }
  int bGetNullSupported() override { return 1; }

 private:
  int disk_;
  int items_;
};

// The eight fields of a record, read by the host's offsets.
struct Fields {
  int internalCount, externalCount;
  uint32_t blockLength;
  const uint8_t* block;
  uint32_t itemCount;
  const uint8_t* values;
  uint32_t flagFieldSize;
  const uint8_t* nullFlags;
};

Fields Read(const CGVZBRecord* record) {
  const HandOffsets& o = Offsets();
  return {RecordField<int>(record, o.internalCount),      RecordField<int>(record, o.externalCount),
          RecordField<uint32_t>(record, o.blockLength),   RecordField<const uint8_t*>(record, o.block),
          RecordField<uint32_t>(record, o.itemCount),     RecordField<const uint8_t*>(record, o.values),
          RecordField<uint32_t>(record, o.flagFieldSize), RecordField<const uint8_t*>(record, o.nullFlags)};
}

// The fields of a record sized for `items` items and `disk` value bytes.
void ExpectSized(const CGVZBRecord* record, uint32_t items, uint32_t disk, int internal, int external) {
  const uint32_t flags = (items + 7) / 8;
  const Fields f = Read(record);
  EXPECT_EQ(f.internalCount, internal);
  EXPECT_EQ(f.externalCount, external);
  EXPECT_EQ(f.blockLength, disk + flags);
  ASSERT_NE(f.block, nullptr);
  EXPECT_EQ(f.itemCount, items);
  EXPECT_EQ(f.values, f.block + flags) << "the value area follows the flag field";
  EXPECT_EQ(f.flagFieldSize, flags);
  EXPECT_EQ(f.nullFlags, f.block) << "the NULL flags are the block's start";
  // The same as the record's own operations answer.
  auto* own = const_cast<CGVZBRecord*>(record);
  EXPECT_EQ(f.values, own->pbyGetValues());
  EXPECT_EQ(f.nullFlags, own->pbyGetNullValuesFlags());
  EXPECT_EQ(f.blockLength, own->nGetBlockLength());
  EXPECT_EQ(f.itemCount, own->nGetItemCount());
  EXPECT_EQ(f.flagFieldSize, own->nGetFlagFieldSize());
}

struct SizeCase {
  int items;
  int disk;
};
constexpr SizeCase kSizes[] = {{0, 4}, {1, 1}, {8, 12}, {9, 20}, {17, 3}};

TEST(GVZBRecordLayoutTest, TheObjectEndsWhereTheHostsModelEnds) {
  EXPECT_EQ(sizeof(CGVZBRecord), Offsets().size);
}

TEST(GVZBRecordLayoutTest, EveryFieldAtItsOffsetWithTheRecordsValues) {
  for (const SizeCase& c : kSizes) {
    SCOPED_TRACE(std::to_string(c.items) + " items, " + std::to_string(c.disk) + " bytes");
    SizedDescription description(c.disk, c.items);
    CGVZBRecord record;
    ASSERT_TRUE(record.bInit(&description, 0));
    ExpectSized(&record, static_cast<uint32_t>(c.items), static_cast<uint32_t>(c.disk), 0, 0);
    // The counts are the owners' (internal) and the host's (external).
    record.AddRef();
    record.ExternalAddRef();
    record.ExternalAddRef();
    ExpectSized(&record, static_cast<uint32_t>(c.items), static_cast<uint32_t>(c.disk), 1, 2);
    // What the record writes is where the host reads it: every item present
    // in the flags, the values in the value area.
    std::vector<uint8_t> bytes(static_cast<size_t>(c.disk));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0xA0 + i);
    record.SetValues(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const Fields f = Read(&record);
    for (uint32_t i = 0; i < f.flagFieldSize; ++i) EXPECT_EQ(f.nullFlags[i], 0xFF) << "flag byte " << i;
    EXPECT_EQ(std::memcmp(f.values, bytes.data(), bytes.size()), 0);
  }
}

TEST(GVZBRecordLayoutTest, TheNullFlagsFollowTheBlockWhenItMoves) {
  SizedDescription small(4, 3);
  SizedDescription large(40, 12);
  CGVZBRecord record;
  ASSERT_TRUE(record.bInit(&small, 0));
  ExpectSized(&record, 3, 4, 0, 0);
  // Sized again: a block of its own.
  ASSERT_TRUE(record.bInit(&large, 0));
  ExpectSized(&record, 12, 40, 0, 0);
  // Rebuilt from a serialised form of another size.
  std::vector<uint8_t> form(CGVZBRecord::kSerializeHeaderSize + 1 + 6, 0x11);
  const uint32_t header[3] = {7, 5, 1};
  std::memcpy(form.data(), header, sizeof header);
  ASSERT_NE(record.Deserialize(form.data(), static_cast<uint32_t>(form.size())), nullptr);
  ExpectSized(&record, 5, 6, 0, 0);
  EXPECT_EQ(Read(&record).nullFlags[0], 0x11);
  // A clone has its own block, and its fields point into it.
  CGVZBRecord* clone = record.pclGetClone();
  ASSERT_NE(clone, nullptr);
  ExpectSized(clone, 5, 6, 0, 0);
  EXPECT_NE(Read(clone).block, Read(&record).block);
  EXPECT_EQ(std::memcmp(Read(clone).block, Read(&record).block, 7), 0);
  delete clone;
}

// The host gives its reference back through the counts at its offsets and
// the deleting destructor's slot, as it would on a record of a table.
TEST(GVZBRecordLayoutTest, TheHostsReleaseDeletesOnlyWhenBothCountsAreZero) {
  SizedDescription description(8, 2);
  CGVZBRecord made;
  ASSERT_TRUE(made.bInit(&description, 0));
  CGVZBRecord* record = made.pclGetClone();
  ASSERT_NE(record, nullptr);
  // Held by an owner and the host: the host's release leaves the owner's.
  record->AddRef();
  record->ExternalAddRef();
  ovhost::ReleaseRecord(record);
  ExpectSized(record, 2, 8, 1, 0);
  ovhost::ReleaseRecord(record);  // a count at 0 stays at 0
  ExpectSized(record, 2, 8, 1, 0);
  // Held by the host after the owner let go: the host's release deletes it
  // (the sanitizers see a leak or a double free otherwise).
  record->ExternalAddRef();
  CGVZBRecord::g_Release(record);
  ExpectSized(record, 2, 8, 0, 1);
  ovhost::ReleaseRecord(record);
}

}  // namespace
