// Filters on the real server by raw IGVTable slots: between two values of
// an item, from the host's parsed condition on the item that serves it
// best, switched off and on, kept when the browse item changes with
// 0x8000, and a key change after a filter along another item than the one
// browsed.
#include <gtest/gtest.h>
#include <ov/GVWriteParseFlags.h>
#include <ovhost/SQLEngine.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "TableSlotsFixture.h"
#include "runtime/UserErrors.h"

namespace {

namespace ts = ovhost::slots;

class TableFilterTest : public PeopleTableFixture {
 protected:
  void SetUp() override {
    PeopleTableFixture::SetUp();
    CatalogPeople(table);
  }

  // The ids along `item` from the first record to the last.
  std::vector<int> Ids(const wchar_t* item, unsigned flags = 0) {
    std::vector<int> ids;
    EXPECT_EQ(Read(table, &context, item, GV_PARSE_FIRST, flags), 1) << ErrorDump(table, &context);
    for (const std::wstring& id : Walk(table, &context, item, GV_PARSE_NEXT, L"id")) ids.push_back(std::stoi(id));
    return ids;
  }
  // The ids of the rows that pass, in the order of `key` then id.
  template <class Key>
  std::vector<int> Expected(Key key, const std::function<bool(const Row&)>& pass) {
    std::vector<Row> ordered;
    for (const Row& row : rows)
      if (pass(row)) ordered.push_back(row);
    std::sort(ordered.begin(), ordered.end(),
              [&](const Row& a, const Row& b) { return std::make_pair(key(a), a.id) < std::make_pair(key(b), b.id); });
    std::vector<int> ids;
    for (const Row& row : ordered) ids.push_back(row.id);
    return ids;
  }
  static std::pair<int, int> Grp(const Row& row) {
    return row.grp ? std::make_pair(1, *row.grp) : std::make_pair(0, 0);
  }
  static std::string Name(const Row& row) { return row.name; }
  static int Id(const Row& row) { return row.id; }

  int FilterByItem(const wchar_t* item, const CAny* low, int lowIncluded, const CAny* high, int highIncluded) {
    return Slot<int>(table, ts::kTableFiltreByItem, static_cast<IGVContext*>(&context), item, low, lowIncluded, high,
                     highIncluded, static_cast<ISQLParserInformation*>(nullptr));
  }

};

CAny Int(int value) {
  CAny any;
  any.SetI4(value);
  return any;
}

// Bounds included or not, one bound, the same value twice: the browse
// along the item shows the rows between them; switched off, every row;
// switched on again, the rows between them.
TEST_F(TableFilterTest, FiltersBetweenTwoValuesOfAnItem) {
  const CAny one = Int(1), three = Int(3), two = Int(2), four = Int(4);
  auto in = [](int low, bool lowIn, int high, bool highIn) {
    return std::function<bool(const Row&)>([=](const Row& row) {
      if (!row.grp) return false;
      const int g = *row.grp;
      return (lowIn ? g >= low : g > low) && (highIn ? g <= high : g < high);
    });
  };
  struct Case {
    const char* what;
    const CAny* low;
    int lowIncluded;
    const CAny* high;
    int highIncluded;
    std::function<bool(const Row&)> pass;
  } const cases[] = {
      {"[1, 3]", &one, 1, &three, 1, in(1, true, 3, true)},
      {"]1, 3[", &one, 0, &three, 0, in(1, false, 3, false)},
      {"[2, 2]", &two, 1, &two, 1, in(2, true, 2, true)},
      {"[4, ...", &four, 1, nullptr, 0, in(4, true, 99, true)},
  };
  const std::vector<int> all = Expected(Grp, [](const Row&) { return true; });
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<int> expected = Expected(Grp, k.pass);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(FilterByItem(L"grp", k.low, k.lowIncluded, k.high, k.highIncluded), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Ids(L"grp"), expected);
    EXPECT_EQ(Slot<int>(table, ts::kTableDesactiveFiltre, static_cast<IGVContext*>(&context), L"grp", 0u), 1);
    EXPECT_EQ(Ids(L"grp"), all);
    EXPECT_EQ(Slot<int>(table, ts::kTableActiveFiltre, static_cast<IGVContext*>(&context), L"grp", 0u), 1);
    EXPECT_EQ(Ids(L"grp"), expected);
  }
}

// A parsed condition filters along the item it names best: a unique item
// before one with duplicates before the first item named (which is not
// weighed itself), written with or without its table; without any item,
// the best browse item.
TEST_F(TableFilterTest, ParsedConditionsFilterAlongTheirBestItem) {
  struct Case {
    const wchar_t* condition;
    const wchar_t* item;
    std::function<bool(const Row&)> pass;
  } const cases[] = {
      {L"people.grp > 3", L"grp", [](const Row& r) { return r.grp && *r.grp > 3; }},
      {L"grp = 2 AND id > 3", L"id", [](const Row& r) { return r.grp && *r.grp == 2 && r.id > 3; }},
      {L"id > 3 AND people.grp = 2", L"grp", [](const Row& r) { return r.grp && *r.grp == 2 && r.id > 3; }},
      {L"grp < 2 AND name >= 'b' AND id < 20",
       L"id", [](const Row& r) { return r.grp && *r.grp < 2 && r.name >= "b" && r.id < 20; }},
      {L"name LIKE 'ab%' OR grp = 5", L"grp",
       [](const Row& r) { return r.name.compare(0, 2, "ab") == 0 || (r.grp && *r.grp == 5); }},
      {L"1 = 1", L"id", [](const Row&) { return true; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.condition, k.condition + wcslen(k.condition)));
    ovhost::SQLParseError parseError;
    ISQLParserInformation* parsed = ovhost::ParseCondition(k.condition, catalog, L"people", nullptr, &parseError);
    ASSERT_NE(parsed, nullptr) << AsciiLabel(parseError.message.c_str());
    wchar_t item[255];
    std::fill(std::begin(item), std::end(item), L'#');
    EXPECT_EQ(Slot<int>(table, ts::kTableFiltreParsed, static_cast<IGVContext*>(&context), parsed, item), 1)
        << ErrorDump(table, &context);
    parsed->nRelease();
    ASSERT_EQ(std::wstring(item), k.item);
    const std::wstring chosen(item);
    std::vector<int> expected;
    if (chosen == L"grp") expected = Expected(Grp, k.pass);
    if (chosen == L"id") expected = Expected(Id, k.pass);
    EXPECT_EQ(Ids(chosen.c_str()), expected);
  }
}

// A condition that names no item, on a table without any key: the best
// browse item the description gives (its first item) carries it.
TEST_F(TableFilterTest, ConditionWithoutItemOnATableWithoutKey) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".bare (a INT, b INT)"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".bare VALUES (2, 1), (1, 2)"));
  IGVTable* bare = Table(L"bare");
  ASSERT_NE(bare, nullptr);
  ovhost::Context other(42, 1);
  ASSERT_EQ(Open(bare, &other), 1) << ErrorDump(bare, &other);
  ovhost::SQLParseError parseError;
  ISQLParserInformation* parsed = ovhost::ParseCondition(L"1 = 1", catalog, L"people", nullptr, &parseError);
  ASSERT_NE(parsed, nullptr);
  wchar_t item[255] = L"unchanged";
  EXPECT_EQ(Slot<int>(bare, ts::kTableFiltreParsed, static_cast<IGVContext*>(&other), parsed, item), 1)
      << ErrorDump(bare, &other);
  parsed->nRelease();
  EXPECT_EQ(std::wstring(item), L"a");
  ASSERT_EQ(Read(bare, &other, item, GV_PARSE_FIRST), 1) << ErrorDump(bare, &other);
  EXPECT_EQ(Walk(bare, &other, item, GV_PARSE_NEXT, L"b"), (std::vector<std::wstring>{L"2", L"1"}));
  EXPECT_EQ(Close(bare, &other), 1);
}

// 0x8000 gives the filter of the item browsed last to the next item
// browsed; without it the next item shows every row.
TEST_F(TableFilterTest, KeepFilterFlagCarriesTheFilterToTheNextItem) {
  const CAny two = Int(2);
  ASSERT_EQ(FilterByItem(L"grp", &two, 1, &two, 1), 1) << ErrorDump(table, &context);
  const auto grp2 = [](const Row& r) { return r.grp && *r.grp == 2; };
  ASSERT_EQ(Ids(L"grp"), Expected(Grp, grp2));
  EXPECT_EQ(Ids(L"name", GV_WPF_KEEP_FILTER), Expected(Name, grp2));
  EXPECT_EQ(Ids(L"id"), Expected(Id, [](const Row&) { return true; }));
}

// A key change after a filter along another item than the one browsed
// goes on from the record at hand (read along name), not from where the
// filter's own browse last stood (past its last row): along grp, which the
// filter does not hold, from the record; along id, from the record among
// the rows the filter holds.
TEST_F(TableFilterTest, AKeyChangeAfterAFilterAlongAnotherItemGoesOnFromTheRecordAtHand) {
  const CAny low = Int(5), high = Int(9);
  CAny name;
  name.__SetType(KSTYPE_DSTRW, 0);
  name.m_clIntern.SetValue(L"b2", -1);
  const std::vector<int> byGrp = Expected(Grp, [](const Row&) { return true; });
  const auto after = std::find(byGrp.begin(), byGrp.end(), 2);
  struct Case {
    const wchar_t* item;
    std::vector<int> expected;  // the rows after the record at hand (id 2)
  } const cases[] = {
      {L"grp", std::vector<int>(after + 1, byGrp.end())},
      {L"id", {5, 6, 7, 8, 9}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.item, k.item + wcslen(k.item)));
    ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_LAST), 1) << ErrorDump(table, &context);
    ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
    ASSERT_EQ(Outside(table, &context, L"id"), 1);
    ASSERT_EQ(Search(table, &context, L"name", name, 0, 1), 1) << ErrorDump(table, &context);
    ASSERT_EQ(Value(table, &context, L"id"), L"2");
    ASSERT_EQ(FilterByItem(L"id", &low, 1, &high, 1), 1) << ErrorDump(table, &context);
    ASSERT_EQ(Slot<int>(table, ts::kTableChangeCle, static_cast<IGVContext*>(&context), k.item, 0u), 1)
        << ErrorDump(table, &context);
    ASSERT_EQ(Read(table, &context, k.item, GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
    std::vector<int> met;
    for (const std::wstring& id : Walk(table, &context, k.item, GV_PARSE_NEXT, L"id")) met.push_back(std::stoi(id));
    EXPECT_EQ(met, k.expected);
    EXPECT_EQ(Slot<int>(table, ts::kTableDesactiveFiltre, static_cast<IGVContext*>(&context), L"id", 0u), 1);
  }
}

}  // namespace
