// Two browse items of one table in one context see each other's writes, on
// the real server by raw IGVTable slots: a row changed while another item's
// browse stands near it is shown changed when that browse comes back to
// it, also after moving away the other way; a row whose browse value
// changed is met once, at its new place; a row added while another item's
// browse holds all its rows becomes that browse's current row. A browse
// placed again on its record after a transaction's end meets every row
// once both ways, also among identical rows.
#include <gtest/gtest.h>
#include <ov/GVWriteParseFlags.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "TableSlotsFixture.h"
#include "access/GVTable.h"
#include "hostvalues/AnyTypes.h"

namespace {

namespace ts = ovhost::slots;

class TableBrowseItemsTest : public PeopleTableFixture {
 protected:
  // Sets `item` of the current record to `value` (an integer or a text).
  void Set(const wchar_t* item, const CAny& value) {
    CGVZBRecord* record = nullptr;
    ASSERT_EQ(Slot<int>(table, ts::kTableGetRecord, static_cast<IGVContext*>(&context), &record), 1);
    IGVDataSourceDescription* description =
        Slot<IGVDataSourceDescription*>(table, ts::kTableGetDataSourceDescription);
    ASSERT_NE(description, nullptr);
    IGVItemDescription* described = description->piGVGetItem(item);
    ASSERT_NE(described, nullptr);
    EXPECT_TRUE(record->vSetItemValue(described, &value, 0, nullptr));
    ovhost::ReleaseRecord(record);
    described->nExternalRelease();
    description->nExternalRelease();
  }
  static CAny Int(int number) {
    CAny value;
    value.SetI4(number);
    return value;
  }
  static CAny TextValue(const wchar_t* text) {
    CAny value;
    value.__SetType(KSTYPE_DSTRW, 0);
    value.m_clIntern.SetValue(text, -1);
    return value;
  }
  // The current record becomes the row of `id`, found along id.
  void FindId(int id) {
    eGV_LOCKTYPE granted{};
    const CAny value = Int(id);
    ASSERT_EQ(Slot<int>(table, ts::kTableRecherche, static_cast<IGVContext*>(&context), L"id", &value, 0, 1,
                        static_cast<eGV_LOCKTYPE>(0), &granted, 1, 0u),
              1)
        << ErrorDump(table, &context);
    ASSERT_EQ(Value(table, &context, L"id"), std::to_wstring(id));
  }
  int Modify() {
    return Slot<int>(table, ts::kTableModifie, static_cast<IGVContext*>(&context), 0L, 0u,
                     static_cast<eGV_LOCKTYPE>(0));
  }
  // The names of the rows in name order, `changed` applied.
  std::vector<std::wstring> SortedNames(int changedId = 0, const std::wstring& changedName = L"") const {
    std::vector<std::wstring> names;
    for (const Row& row : rows)
      names.push_back(row.id == changedId ? changedName : std::wstring(row.name.begin(), row.name.end()));
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::wstring> NamesForward() {
    EXPECT_EQ(Read(table, &context, L"name", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
    return Walk(table, &context, L"name", GV_PARSE_NEXT, L"name");
  }
};

// A row changed through the id browse, its name kept: the name browse,
// one row past it, comes back to it and shows the change.
TEST_F(TableBrowseItemsTest, ARowChangedElsewhereIsShownChangedWhenTheBrowseComesBack) {
  const std::vector<std::wstring> names = SortedNames();
  ASSERT_EQ(Read(table, &context, L"name", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
  ASSERT_EQ(Read(table, &context, L"name", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
  ASSERT_EQ(Value(table, &context, L"name"), names[1]);
  ASSERT_EQ(names[0], L"ab12");
  ASSERT_NO_FATAL_FAILURE(FindId(12));
  ASSERT_NO_FATAL_FAILURE(Set(L"grp", Int(5)));
  ASSERT_EQ(Modify(), 1) << ErrorDump(table, &context);
  ASSERT_EQ(Read(table, &context, L"name", GV_PARSE_PREVIOUS), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Value(table, &context, L"name"), L"ab12");
  EXPECT_EQ(Value(table, &context, L"grp"), L"5");
  ASSERT_EQ(Read(table, &context, L"name", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Value(table, &context, L"name"), names[1]);
}

// A row whose name changed through the id browse while the name browse
// stood on it: from there the name browse goes on to the rows after the
// row's old place and meets the row once, at its new place; read again,
// every row is met once in both directions.
TEST_F(TableBrowseItemsTest, ARowMovedByAChangeElsewhereIsMetOnceAtItsNewPlace) {
  struct Case {
    int id;
    const wchar_t* name;
  } const cases[] = {{15, L"zz15"}, {7, L"a"}};
  std::vector<std::wstring> names = SortedNames();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The name browse stands on the row to change.
    ASSERT_EQ(Read(table, &context, L"name", GV_PARSE_FIRST), 1);
    for (int i = 0; i < 30 && Value(table, &context, L"id") != std::to_wstring(c.id); ++i)
      ASSERT_EQ(Read(table, &context, L"name", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
    const std::wstring old = Value(table, &context, L"name");
    ASSERT_NO_FATAL_FAILURE(FindId(c.id));
    ASSERT_NO_FATAL_FAILURE(Set(L"name", TextValue(c.name)));
    ASSERT_EQ(Modify(), 1) << ErrorDump(table, &context);
    std::replace(names.begin(), names.end(), old, std::wstring(c.name));
    std::sort(names.begin(), names.end());
    std::vector<std::wstring> following;
    for (const std::wstring& name : names)
      if (name > old) following.push_back(name);
    std::vector<std::wstring> after;
    while (after.size() < 30) {
      ASSERT_EQ(Read(table, &context, L"name", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
      if (Outside(table, &context, L"name") != 0) break;
      after.push_back(Value(table, &context, L"name"));
    }
    EXPECT_EQ(after, following);
    EXPECT_EQ(NamesForward(), names);
    ASSERT_EQ(Read(table, &context, L"name", GV_PARSE_LAST), 1) << ErrorDump(table, &context);
    std::vector<std::wstring> backward = Walk(table, &context, L"name", GV_PARSE_PREVIOUS, L"name");
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, names);
  }
}

// A row added without a record save while the name browse holds every
// row becomes that browse's current row, at its place in name order: the
// browse goes on from it in both directions.
TEST_F(TableBrowseItemsTest, ARowAddedBecomesTheCurrentRowOfTheOtherBrowse) {
  const std::vector<std::wstring> names = SortedNames();
  EXPECT_EQ(NamesForward(), names);
  ASSERT_NO_FATAL_FAILURE(Set(L"id", Int(25)));
  ASSERT_NO_FATAL_FAILURE(Set(L"grp", Int(1)));
  ASSERT_NO_FATAL_FAILURE(Set(L"name", TextValue(L"abc100")));
  ASSERT_EQ(Slot<int>(table, ts::kTableAjoute, static_cast<IGVContext*>(&context),
                      static_cast<unsigned>(GV_WPF_NO_RECORD_SAVE), static_cast<eGV_LOCKTYPE>(0)),
            1)
      << ErrorDump(table, &context);
  std::vector<std::wstring> expected = names;
  expected.push_back(L"abc100");
  std::sort(expected.begin(), expected.end());
  const size_t at =
      static_cast<size_t>(std::find(expected.begin(), expected.end(), L"abc100") - expected.begin());
  ASSERT_EQ(Read(table, &context, L"name", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Value(table, &context, L"name"), expected[at + 1]);
  ASSERT_EQ(Read(table, &context, L"name", GV_PARSE_PREVIOUS), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Value(table, &context, L"name"), L"abc100");
  ASSERT_EQ(Read(table, &context, L"name", GV_PARSE_PREVIOUS), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Value(table, &context, L"name"), expected[at - 1]);
  EXPECT_EQ(NamesForward(), expected);
}

// A browse standing on the 3rd row when a transaction ends, among rows
// that cannot be told apart (no unique key) or along a key of distinct
// values: placed again on its record by its next moves, it meets every row
// before and after the record once, whichever way it goes first.
class TableBrowseAgainTest : public TableSlotsFixture {};

TEST_F(TableBrowseAgainTest, ABrowsePlacedAgainAfterATransactionGoesOnBothWays) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".twins (grp INT, v INT, KEY (grp), KEY (v))"));
  ASSERT_TRUE(
      Run(L"INSERT INTO " + database + L".twins VALUES (1,1),(1,1),(1,1),(1,1),(1,1),(1,2),(2,1),(2,1)"));
  IGVTable* twins = Table(L"twins");
  ASSERT_NE(twins, nullptr);
  IGVTable* people = People();
  ASSERT_NE(people, nullptr);
  std::vector<std::wstring> names;
  for (const Row& row : rows) names.push_back(std::wstring(row.name.begin(), row.name.end()));
  std::sort(names.begin(), names.end());
  struct Table {
    IGVTable* table;
    const wchar_t* item;
    std::function<std::wstring(IGVTable*, ovhost::Context*)> row;
    std::vector<std::wstring> along;
  } const tables[] = {
      {twins,
       L"v",
       [&](IGVTable* t, ovhost::Context* in) { return Value(t, in, L"grp") + L"," + Value(t, in, L"v"); },
       {L"1,1", L"1,1", L"1,1", L"1,1", L"1,1", L"2,1", L"2,1", L"1,2"}},
      {people, L"name", [&](IGVTable* t, ovhost::Context* in) { return Value(t, in, L"name"); }, names},
  };
  struct Case {
    eGV_PARSEDIRECTION first;
    int moves;  // in `first`, then back the other way to the end
  } const cases[] = {{GV_PARSE_PREVIOUS, 1}, {GV_PARSE_NEXT, 1}, {GV_PARSE_PREVIOUS, 2}, {GV_PARSE_NEXT, 2}};
  ovhost::Context context{41, 1};
  for (const Table& t : tables) {
    SCOPED_TRACE(AsciiLabel(t.item));
    ASSERT_EQ(Open(t.table, &context), 1) << ErrorDump(t.table, &context);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.first) + " x" + std::to_string(c.moves));
      ASSERT_EQ(Read(t.table, &context, t.item, GV_PARSE_FIRST), 1) << ErrorDump(t.table, &context);
      for (int i = 0; i < 2; ++i) ASSERT_EQ(Read(t.table, &context, t.item, GV_PARSE_NEXT), 1);
      static_cast<CGVTable*>(t.table)->SetTransactionTermined();
      for (int i = 0; i < c.moves; ++i) {
        ASSERT_EQ(Read(t.table, &context, t.item, c.first), 1) << ErrorDump(t.table, &context);
        ASSERT_EQ(Outside(t.table, &context, t.item), 0);
      }
      const bool forward = c.first == GV_PARSE_NEXT;
      const size_t at = forward ? 2 + static_cast<size_t>(c.moves) : 2 - static_cast<size_t>(c.moves);
      EXPECT_EQ(t.row(t.table, &context), t.along[at]);
      std::vector<std::wstring> seen;
      const eGV_PARSEDIRECTION back = forward ? GV_PARSE_PREVIOUS : GV_PARSE_NEXT;
      while (seen.size() < 30) {
        ASSERT_EQ(Read(t.table, &context, t.item, back), 1) << ErrorDump(t.table, &context);
        if (Outside(t.table, &context, t.item) != 0) break;
        seen.push_back(t.row(t.table, &context));
      }
      const std::vector<std::wstring> expected =
          forward ? std::vector<std::wstring>(t.along.rbegin() + static_cast<long>(t.along.size() - at),
                                              t.along.rend())
                  : std::vector<std::wstring>(t.along.begin() + static_cast<long>(at) + 1, t.along.end());
      EXPECT_EQ(seen, expected);
    }
    EXPECT_EQ(Close(t.table, &context), 1);
  }
}

}  // namespace
