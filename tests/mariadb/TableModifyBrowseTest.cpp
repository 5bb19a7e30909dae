// A browse that modifies the rows it walks, by raw IGVTable slots on the
// real server: each modification goes to the row the browse stands on, the
// next read moves on to the following row, and a row met again shows its
// modified values.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TableSlotsFixture.h"

namespace {

namespace ts = ovhost::slots;

class TableModifyBrowseTest : public PeopleTableFixture {
 protected:
  // The current record's `name` set to `text`, then the record modified.
  int ModifyName(const std::wstring& text) {
    CGVZBRecord* record = nullptr;
    EXPECT_EQ(Slot<int>(table, ts::kTableGetRecord, static_cast<IGVContext*>(&context), &record), 1);
    IGVDataSourceDescription* description =
        Slot<IGVDataSourceDescription*>(table, ts::kTableGetDataSourceDescription);
    IGVItemDescription* name = description->piGVGetItem(L"name");
    CAny value;
    value.__nSetString(text.c_str(), static_cast<int>(text.size()), nullptr);
    const BOOL set = record->vSetItemValue(name, &value, 0, &error);
    ovhost::ReleaseRecord(record);
    name->nExternalRelease();
    description->nExternalRelease();
    if (!set) return 0;
    return Slot<int>(table, ts::kTableModifie, static_cast<IGVContext*>(&context), 0L, 0u,
                     static_cast<eGV_LOCKTYPE>(0));
  }
};

// Along a unique and along a non-unique item whose values the modification
// keeps: every row is met once, in the item's order, and each row on the
// server holds its own modification; walked back, the rows show their
// modified names.
TEST_F(TableModifyBrowseTest, EachModificationGoesToItsRowAndTheBrowseMovesOn) {
  for (const wchar_t* item : {L"id", L"grp"}) {
    SCOPED_TRACE(AsciiLabel(item));
    const std::wstring mark = std::wstring(L"m") + item;
    std::vector<std::wstring> met;
    ASSERT_EQ(Read(table, &context, item, GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
    while (Outside(table, &context, item) == 0 && met.size() < rows.size() + 5) {
      const std::wstring id = Value(table, &context, L"id");
      met.push_back(id);
      ASSERT_EQ(ModifyName(mark + id), 1) << ErrorDump(table, &context);
      EXPECT_EQ(Value(table, &context, L"id"), id) << "the modified record stays current";
      ASSERT_EQ(Read(table, &context, item, GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
    }
    std::map<std::wstring, int> times;
    for (const std::wstring& id : met) ++times[id];
    EXPECT_EQ(met.size(), rows.size());
    EXPECT_EQ(times.size(), rows.size()) << "no row met twice";
    std::wstring expected;
    for (const Row& row : rows) {
      expected +=
          (expected.empty() ? L"" : L";") + std::to_wstring(row.id) + L"|" + mark + std::to_wstring(row.id);
    }
    EXPECT_EQ(Rows(Execute(DriverSQLFixture::Open(Host()),
                           L"SELECT id, name FROM " + database + L".people ORDER BY id")),
              expected);
    // Walked back from the last row: each shows its own modified name.
    ASSERT_EQ(Read(table, &context, item, GV_PARSE_LAST), 1) << ErrorDump(table, &context);
    for (size_t back = 0; back < 5 && Outside(table, &context, item) == 0; ++back) {
      EXPECT_EQ(Value(table, &context, L"name"), mark + Value(table, &context, L"id"));
      ASSERT_EQ(Read(table, &context, item, GV_PARSE_PREVIOUS), 1) << ErrorDump(table, &context);
    }
  }
}

}  // namespace
