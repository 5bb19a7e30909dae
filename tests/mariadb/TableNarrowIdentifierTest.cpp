// A TINYINT or SMALLINT auto-increment key on the real server: its item
// keeps the column's 1 or 2 bytes while its values are the host's 64-bit
// integers. The row read gives each value whole, the key's and the
// neighbour's, whether the key comes first (its neighbour's bytes right
// after it) or last (the record's end right after it), a modification
// changes that row alone, and a search by the key finds its row.
#include <gtest/gtest.h>

#include <string>

#include "TableSlotsFixture.h"

namespace {

namespace ts = ovhost::slots;

class TableNarrowIdentifierTest : public TableSlotsFixture {
 protected:
  void TearDown() override {
    if (table != nullptr) Close(table, &context);
    TableSlotsFixture::TearDown();
  }
  // Sets `item` of the current record to the integer `number`.
  void Set(const wchar_t* item, int number) {
    CGVZBRecord* record = nullptr;
    ASSERT_EQ(Slot<int>(table, ts::kTableGetRecord, static_cast<IGVContext*>(&context), &record), 1);
    IGVDataSourceDescription* description = Slot<IGVDataSourceDescription*>(table, ts::kTableGetDataSourceDescription);
    ASSERT_NE(description, nullptr);
    IGVItemDescription* described = description->piGVGetItem(item);
    ASSERT_NE(described, nullptr);
    CAny value;
    value.SetI4(number);
    EXPECT_TRUE(record->vSetItemValue(described, &value, 0, nullptr));
    ovhost::ReleaseRecord(record);
    described->nExternalRelease();
    description->nExternalRelease();
  }

  ovhost::Context context{41, 1};
  IGVTable* table = nullptr;
};

TEST_F(TableNarrowIdentifierTest, ANarrowAutoIncrementKeyReadsWholeFirstOrLast) {
  struct Case {
    const wchar_t* type;
    const wchar_t* high;  // a key near the type's top (the unsigned ones above the signed range)
  };
  const Case cases[] = {
      {L"TINYINT", L"120"},
      {L"TINYINT UNSIGNED", L"250"},
      {L"SMALLINT", L"32000"},
      {L"SMALLINT UNSIGNED", L"65000"},
  };
  int made = 0;
  for (const Case& c : cases) {
    for (const bool keyFirst : {true, false}) {
      SCOPED_TRACE(AsciiLabel(c.type) + (keyFirst ? " first" : " last"));
      const std::wstring name = L"narrow" + std::to_wstring(++made);
      const std::wstring key = std::wstring(L"id ") + c.type + L" AUTO_INCREMENT PRIMARY KEY";
      ASSERT_TRUE(Run(L"CREATE TABLE " + database + L"." + name + L" (" +
                      (keyFirst ? key + L", v INT NOT NULL" : L"v INT NOT NULL, " + key) + L")"));
      // The neighbour is all ones: any of its bytes taken into the key shows.
      ASSERT_TRUE(Run(L"INSERT INTO " + database + L"." + name + L" (id, v) VALUES (1, -1), (" + c.high + L", -1)"));
      if (table != nullptr) Close(table, &context);
      table = Table(name);
      ASSERT_NE(table, nullptr);
      ASSERT_EQ(Open(table, &context), 1) << ErrorDump(table, &context);

      ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
      EXPECT_EQ(Value(table, &context, L"id"), L"1");
      EXPECT_EQ(Value(table, &context, L"v"), L"-1");
      ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_LAST), 1) << ErrorDump(table, &context);
      EXPECT_EQ(Value(table, &context, L"id"), c.high);
      EXPECT_EQ(Value(table, &context, L"v"), L"-1");

      // The row of the high key changed, found by its key.
      Set(L"v", 7);
      ASSERT_EQ(Slot<int>(table, ts::kTableModifie, static_cast<IGVContext*>(&context), 0L, 0u,
                          static_cast<eGV_LOCKTYPE>(0)),
                1)
          << ErrorDump(table, &context);
      // A search by the key finds the other row.
      eGV_LOCKTYPE granted{};
      CAny one;
      one.SetI4(1);
      ASSERT_EQ(Slot<int>(table, ts::kTableRecherche, static_cast<IGVContext*>(&context), L"id",
                          static_cast<const CAny*>(&one), 0, 1, static_cast<eGV_LOCKTYPE>(0), &granted, 1, 0u),
                1)
          << ErrorDump(table, &context);
      EXPECT_EQ(Value(table, &context, L"id"), L"1");
      EXPECT_EQ(Value(table, &context, L"v"), L"-1");
      const int session = DriverSQLFixture::Open(Host());
      ASSERT_GT(session, 0);
      EXPECT_EQ(Rows(Execute(session, L"SELECT id, v FROM " + name + L" ORDER BY id")),
                L"1|-1;" + std::wstring(c.high) + L"|7");
    }
  }
}

}  // namespace
