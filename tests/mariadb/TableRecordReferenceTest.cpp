// The host's reference on the record that bGetRecord hands out, by raw
// IGVTable slots on the real server, with the record's counts read at the
// host's offsets: each bGetRecord adds one to the external count; the host
// gives it back by lowering that count (and deleting the record when both
// counts are 0) or through bSetRecord. Whatever the order of the host's
// release, the table's close and the table's own release, the record is
// neither freed while the host holds it nor left behind (the sanitizers
// see a use after free or a leak).
#include <gtest/gtest.h>
#include <ovhost/RecordFields.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TableSlotsFixture.h"

namespace {

namespace ts = ovhost::slots;
using ovhost::kRecordOffsets;
using ovhost::RecordField;

class TableRecordReferenceTest : public TableSlotsFixture {
 protected:
  static int Internal(const void* record) { return RecordField<int>(record, kRecordOffsets.internalCount); }
  static int External(const void* record) { return RecordField<int>(record, kRecordOffsets.externalCount); }
  // The id of the record's first item (id INT, item 0: flag bit 7 of byte
  // 0, value at the value area's start), read the host's way.
  static int Id(const void* record) {
    const auto* flags = RecordField<const uint8_t*>(record, kRecordOffsets.nullFlags);
    if ((flags[0] & 0x80) == 0) return -1;
    int id = 0;
    std::memcpy(&id, RecordField<const uint8_t*>(record, kRecordOffsets.values), sizeof id);
    return id;
  }
  CGVZBRecord* GetRecord(IGVTable* table, ovhost::Context* context) {
    CGVZBRecord* record = nullptr;
    EXPECT_EQ(Slot<int>(table, ts::kTableGetRecord, static_cast<IGVContext*>(context), &record), 1)
        << ErrorDump(table, context);
    return record;
  }
  // The table's own release (the host's last reference), taken out of the
  // fixture's list.
  void ReleaseTable(IGVTable* table) {
    EXPECT_EQ(Slot<int>(table, ts::kTableExternalRelease), 0);
    tables.erase(std::find(tables.begin(), tables.end(), table));
  }
};

TEST_F(TableRecordReferenceTest, EachGetAddsOneHostReferenceToTheCurrentRecord) {
  IGVTable* table = People();
  ASSERT_NE(table, nullptr);
  ovhost::Context context{61, 1};
  ASSERT_EQ(Open(table, &context), 1) << ErrorDump(table, &context);
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
  CGVZBRecord* first = GetRecord(table, &context);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Internal(first), 1) << "the current record value's";
  EXPECT_EQ(External(first), 1);
  EXPECT_EQ(Id(first), 1);
  CGVZBRecord* again = GetRecord(table, &context);
  EXPECT_EQ(again, first) << "the current record itself";
  EXPECT_EQ(External(first), 2);
  // Given back: the driver's record lives on and is still the current one.
  ovhost::ReleaseRecord(first);
  ovhost::ReleaseRecord(again);
  EXPECT_EQ(External(first), 0);
  EXPECT_EQ(Internal(first), 1);
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Id(first), 2) << "the next read fills the same record";
  EXPECT_EQ(Value(table, &context, L"id"), L"2");
  EXPECT_EQ(Close(table, &context), 1);
}

// What the host does with its reference, step by step; the record is read
// after every step while the host holds it.
enum class Step { kGiveBack, kSetRecord, kClose, kReleaseTable };

TEST_F(TableRecordReferenceTest, TheHostsReferenceOutlivesTheTableAndIsGivenBackOnce) {
  ASSERT_NE(People(), nullptr);
  const struct {
    const char* label;
    std::vector<Step> steps;
  } cases[] = {
      {"given back, then closed", {Step::kGiveBack, Step::kClose}},
      {"closed, then given back", {Step::kClose, Step::kGiveBack}},
      {"closed, the table released, then given back", {Step::kClose, Step::kReleaseTable, Step::kGiveBack}},
      {"given back through bSetRecord, then closed", {Step::kSetRecord, Step::kClose}},
      {"bSetRecord, then given back again: nothing more", {Step::kSetRecord, Step::kGiveBack, Step::kClose}},
  };
  uint64_t number = 70;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A table of its own for each case: the table's release ends it.
    const std::wstring name = L"people" + std::to_wstring(++number);
    ASSERT_TRUE(Run(L"CREATE TABLE " + database + L"." + name + L" LIKE " + database + L".people"));
    ASSERT_TRUE(Run(L"INSERT INTO " + database + L"." + name + L" SELECT * FROM " + database + L".people"));
    IGVTable* table = Table(name);
    ASSERT_NE(table, nullptr);
    ovhost::Context context{number, 1};
    ASSERT_EQ(Open(table, &context), 1) << ErrorDump(table, &context);
    ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_LAST), 1) << ErrorDump(table, &context);
    CGVZBRecord* record = GetRecord(table, &context);
    ASSERT_NE(record, nullptr);
    bool held = true, open = true;
    for (Step step : c.steps) {
      switch (step) {
        case Step::kGiveBack:
          ovhost::ReleaseRecord(record);
          held = false;
          break;
        case Step::kSetRecord:
          EXPECT_EQ(Slot<int>(table, ts::kTableSetRecord, static_cast<IGVContext*>(&context), record), 1);
          EXPECT_EQ(External(record), 0) << "bSetRecord gives the host's reference back";
          held = false;
          break;
        case Step::kClose:
          EXPECT_EQ(Close(table, &context), 1);
          open = false;
          break;
        case Step::kReleaseTable:
          ReleaseTable(table);
          break;
      }
      if (held) {
        EXPECT_EQ(External(record), 1);
        EXPECT_EQ(Id(record), 24) << "the record the host holds keeps the row it was given";
        EXPECT_EQ(Internal(record), open ? 1 : 0);
      }
    }
  }
}

}  // namespace
