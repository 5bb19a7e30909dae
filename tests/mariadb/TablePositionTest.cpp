// Numbered positions on the real server by raw IGVTable slots: saved on a
// browse, returned to (kept or freed), freed, compared, numbered uniquely
// across tables and contexts, found again on a row that another session
// deleted meanwhile, and the key search they bring back.
#include <gtest/gtest.h>
#include <ov/GVWriteParseFlags.h>

#include <set>
#include <string>
#include <vector>

#include "TableSlotsFixture.h"
#include "runtime/UserErrors.h"

namespace {

namespace ts = ovhost::slots;

class TablePositionTest : public PeopleTableFixture {
 protected:
  int Save(IGVTable* on, ovhost::Context* in, const wchar_t* item) {
    int number = -1;
    EXPECT_EQ(Slot<int>(on, ts::kTableSauvePosition, static_cast<IGVContext*>(in), item, &number, 0u), 1)
        << ErrorDump(on, in);
    return number;
  }
  int Return(int number, int keep, std::wstring* item = nullptr) {
    wchar_t buffer[255] = L"";
    const int done = Slot<int>(table, ts::kTableRetourPosition, static_cast<IGVContext*>(&context), number, buffer,
                               keep, 0u);
    if (item != nullptr) *item = buffer;
    return done;
  }
  int Compare(int first, int second, int* same) {
    return Slot<int>(table, ts::kTableCompareTablePosition, static_cast<IGVContext*>(&context), first, second, same);
  }
  // Moves `steps` records forward from the first along `item`; the id there.
  std::wstring MoveTo(const wchar_t* item, int steps) {
    EXPECT_EQ(Read(table, &context, item, GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
    for (int i = 0; i < steps; ++i) EXPECT_EQ(Read(table, &context, item, GV_PARSE_NEXT), 1);
    return Value(table, &context, L"id");
  }
  std::wstring Id() { return Value(table, &context, L"id"); }
  // The server's ids of `sql`, as the browse's values read them.
  std::vector<std::wstring> ServerTexts(const std::wstring& sql) {
    std::vector<std::wstring> texts;
    for (int id : ServerIds(sql)) texts.push_back(std::to_wstring(id));
    return texts;
  }
};

// A position saved on a browse brings the browse back to its record: the
// next read goes on from there; kept (1) it serves again, freed (0) a
// second return is user error 11.
TEST_F(TablePositionTest, ReturnBringsTheBrowseBackAndFreesUnlessKept) {
  const std::wstring following = MoveTo(L"grp", 6);
  const int number = Save(table, &context, L"grp");
  ASSERT_GT(number, 0);
  const int back = Save(table, &context, L"grp");
  EXPECT_NE(back, number);
  MoveTo(L"name", 3);
  std::wstring item;
  ASSERT_EQ(Return(number, 1, &item), 1) << ErrorDump(table, &context);
  EXPECT_EQ(item, L"grp");
  EXPECT_EQ(Id(), following);
  ASSERT_EQ(Read(table, &context, L"grp", GV_PARSE_NEXT), 1);
  const std::wstring after = Id();
  EXPECT_NE(after, following);
  // Kept: the same return again, then freed by a return with keep 0.
  ASSERT_EQ(Return(number, 1), 1);
  EXPECT_EQ(Id(), following);
  ASSERT_EQ(Return(number, 0), 1);
  EXPECT_EQ(Id(), following);
  EXPECT_EQ(Return(number, 0), 0);
  EXPECT_EQ(UserError(table, &context), kUserErrorUnknownPosition);
  // Freed by the host: unknown afterwards; freeing again, or an unknown
  // number, succeeds.
  EXPECT_EQ(Slot<int>(table, ts::kTableLiberePosition, static_cast<IGVContext*>(&context), back), 1);
  EXPECT_EQ(Return(back, 1), 0);
  EXPECT_EQ(UserError(table, &context), kUserErrorUnknownPosition);
  EXPECT_EQ(Slot<int>(table, ts::kTableLiberePosition, static_cast<IGVContext*>(&context), back), 1);
  ovhost::Context never(59, 1);
  EXPECT_EQ(Slot<int>(table, ts::kTableLiberePosition, static_cast<IGVContext*>(&never), back), 1)
      << "no data access in that context: nothing to free";
}

// Numbers are positive and unique across the tables and contexts of the
// process.
TEST_F(TablePositionTest, NumbersAreUniqueAcrossTablesAndContexts) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".other (k INT PRIMARY KEY)"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".other VALUES (1), (2)"));
  IGVTable* other = Table(L"other");
  ASSERT_NE(other, nullptr);
  // Another context on the same table; the other table in this context
  // (the host gives each table of a context its own data number).
  ovhost::Context second(52, 1);
  ovhost::Context otherData(31, 2);
  ASSERT_EQ(Open(table, &second), 1);
  ASSERT_EQ(Open(other, &otherData), 1);
  ASSERT_EQ(Read(table, &second, L"id", GV_PARSE_FIRST), 1);
  ASSERT_EQ(Read(other, &otherData, L"k", GV_PARSE_FIRST), 1);
  MoveTo(L"id", 2);
  std::set<int> numbers;
  for (int round = 0; round < 3; ++round) {
    for (int number : {Save(table, &context, L"id"), Save(table, &second, L"id"), Save(other, &otherData, L"k")}) {
      EXPECT_GT(number, 0);
      EXPECT_TRUE(numbers.insert(number).second) << number << " given twice";
    }
  }
  EXPECT_EQ(Close(other, &otherData), 1);
  EXPECT_EQ(Close(table, &second), 1);
}

// Comparing: one number with itself is the same without looking further;
// two positions on one row are the same, on two rows not; an unknown
// number in either place is user error 11.
TEST_F(TablePositionTest, ComparingPositions) {
  ASSERT_EQ(MoveTo(L"id", 4), L"5");
  const int a = Save(table, &context, L"id");
  const int b = Save(table, &context, L"id");
  Read(table, &context, L"id", GV_PARSE_NEXT);
  const int c = Save(table, &context, L"id");
  // The same row saved along another item: compared by the unique best
  // browse item's value.
  const std::wstring rowOfA = L"5";
  ASSERT_EQ(Read(table, &context, L"grp", GV_PARSE_FIRST), 1);
  while (Outside(table, &context, L"grp") == 0 && Id() != rowOfA) Read(table, &context, L"grp", GV_PARSE_NEXT);
  ASSERT_EQ(Id(), rowOfA);
  const int d = Save(table, &context, L"grp");
  struct Case {
    const char* what;
    int first;
    int second;
    int same;
  } const cases[] = {
      {"itself", a, a, 1},           {"same row", a, b, 1},           {"next row", a, c, 0},
      {"next row reversed", c, b, 0}, {"same row, other item", a, d, 1}, {"other row, other item", c, d, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    int same = -1;
    EXPECT_EQ(Compare(k.first, k.second, &same), 1) << ErrorDump(table, &context);
    EXPECT_EQ(same, k.same);
  }
  int same = -1;
  EXPECT_EQ(Compare(a, 999999, &same), 0);
  EXPECT_EQ(UserError(table, &context), kUserErrorUnknownPosition);
  EXPECT_EQ(Compare(999999, a, &same), 0);
  EXPECT_EQ(UserError(table, &context), kUserErrorUnknownPosition);
  EXPECT_NE(ErrorDump(table, &context).find("3.19"), std::string::npos) << ErrorDump(table, &context);
}

// Another session deletes the row of a saved position: the return still
// finds the record the position kept, and the browse goes on after it.
TEST_F(TablePositionTest, APositionOnARowDeletedElsewhereIsFoundByItsRecord) {
  const std::wstring kept = MoveTo(L"id", 6);
  const int number = Save(table, &context, L"id");
  ASSERT_TRUE(Run(L"DELETE FROM " + database + L".people WHERE id = " + kept));
  MoveTo(L"id", 0);
  ASSERT_EQ(Return(number, 0), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Id(), kept);
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Id(), std::to_wstring(std::stoi(kept) + 1));
}

// A search that stops after its matches, saved with a position: returned
// to while the browse still stops there, the browse ends with the matches;
// once a position saved without a search has been returned to, no search
// and no stop are left, and the search the first position brings back
// again goes on past its matches.
TEST_F(TablePositionTest, AReturnWithoutASearchLeavesNoStopAfterTheMatches) {
  const std::wstring people = database + L".people";
  const std::vector<std::wstring> matches =
      ServerTexts(L"SELECT id FROM " + people + L" WHERE grp = 2 ORDER BY grp, id");
  const std::vector<std::wstring> onwards =
      ServerTexts(L"SELECT id FROM " + people + L" WHERE grp >= 2 ORDER BY grp, id");
  ASSERT_GT(matches.size(), 1u);
  ASSERT_GT(onwards.size(), matches.size());
  CAny two;
  two.SetI4(2);
  ASSERT_EQ(Read(table, &context, L"grp", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
  const int plain = Save(table, &context, L"grp");
  ASSERT_EQ(Search(table, &context, L"grp", two, 0, 1, GV_WPF_STOP_AFTER_MATCHES), 1)
      << ErrorDump(table, &context);
  const int searched = Save(table, &context, L"grp");
  ASSERT_EQ(Return(searched, 1), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Walk(table, &context, L"grp", GV_PARSE_NEXT, L"id"), matches) << "the browse still stops there";
  ASSERT_EQ(Search(table, &context, L"grp", two, 0, 1, GV_WPF_STOP_AFTER_MATCHES), 1)
      << ErrorDump(table, &context);
  ASSERT_EQ(Return(plain, 1), 1) << ErrorDump(table, &context);
  ASSERT_EQ(Return(searched, 1), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Walk(table, &context, L"grp", GV_PARSE_NEXT, L"id"), onwards) << "no stop left by the return";
}

}  // namespace
