// Column lists and NULL-selection sets: the text and count rules, and how
// sets combine as conditions are joined by AND and OR.
#include <gtest/gtest.h>

#include <string>

#include "sql/ColumnList.h"
#include "sql/ColumnNullValueExcluded.h"

namespace {

// The separator depends on how many calls came before and not on whether there is text already, so
// the names and the count stay in step even for empty names.
TEST(ColumnListTest, NamesAreCommaSeparatedAndEveryCallCounts) {
  CColumnList list;
  EXPECT_EQ(std::wstring(list.pszGet()), L"");
  list.AddColumn(L"a");
  list.AddColumn(L"b");
  // An empty name still gets its comma: three calls give "a,b,", with two commas for a count of 3.
  list.AddColumn(L"");
  EXPECT_EQ(std::wstring(list.pszGet()), L"a,b,");
  EXPECT_EQ(list.nGetCount(), 3);
  list.Empty();
  EXPECT_EQ(std::wstring(list.pszGet()), L"");
  EXPECT_EQ(list.nGetCount(), 0);
  // A null name adds no text but is counted. The next name is therefore the second one and starts
  // with a comma, giving ",`c`".
  list.AddColumn(nullptr);
  EXPECT_EQ(std::wstring(list.pszGet()), L"");
  EXPECT_EQ(list.nGetCount(), 1);
  list.AddColumn(L"`c`");
  EXPECT_EQ(std::wstring(list.pszGet()), L",`c`");
  // Past one grow step.
  list.Empty();
  std::wstring expected;
  // Builds 500 names of 6 letters and 499 commas, 3499 characters, so the text has to survive the
  // growth of its buffer.
  for (int i = 0; i < 500; ++i) {
    list.AddColumn(L"column");
    expected += (i == 0 ? L"" : L",") + std::wstring(L"column");
  }
  EXPECT_EQ(std::wstring(list.pszGet()), expected);
}

// Columns are only compared by address here.
const CGVColumn* Column(int n) { return reinterpret_cast<const CGVColumn*>(static_cast<uintptr_t>(0x1000 + 16 * n)); }

// The set stores a value only for columns that were entered, and an absent column reads as
// selected. Most checks look at the count as well, because an absent column and one stored with 1
// read alike.
TEST(ColumnNullValueExcludedTest, AbsentColumnsAreSelectedAndSetsCombinePerOperator) {
  constexpr int kOr = CColumnNullValueExcluded::kOperatorOr;
  constexpr int kAnd = CColumnNullValueExcluded::kOperatorAnd;
  CColumnNullValueExcluded set;
  EXPECT_TRUE(set.bColumnValuesNullSelected(Column(1)));
  // AND with 1 for an absent column adds nothing; AND with 0 adds it with 0;
  // OR never adds.
  EXPECT_EQ(set.bCombineColumnValuesNullSelected(kAnd, Column(1), TRUE), 1);
  EXPECT_EQ(set.nGetCount(), 0);
  // The answer is 1 although nothing was added, so it must not be read as "the set changed".
  EXPECT_EQ(set.bCombineColumnValuesNullSelected(kOr, Column(1), FALSE), 1);
  EXPECT_EQ(set.nGetCount(), 0);
  EXPECT_EQ(set.bCombineColumnValuesNullSelected(kAnd, Column(1), FALSE), 1);
  EXPECT_FALSE(set.bColumnValuesNullSelected(Column(1)));
  // OR with 1 selects it again; AND with 0 excludes it again.
  set.bCombineColumnValuesNullSelected(kOr, Column(1), TRUE);
  EXPECT_TRUE(set.bColumnValuesNullSelected(Column(1)));
  set.bCombineColumnValuesNullSelected(kAnd, Column(1), FALSE);
  EXPECT_FALSE(set.bColumnValuesNullSelected(Column(1)));
  // A null column is accepted with 1 but not stored: the count of 1 is still Column(1) alone.
  EXPECT_EQ(set.bSetColumnValuesNullSelected(nullptr, FALSE), 1);
  EXPECT_EQ(set.nGetCount(), 1);

  // Whole sets.
  CColumnNullValueExcluded other;
  // An entry stored with 1 reads like an absent one but behaves differently in an inverted copy,
  // where it becomes 0.
  other.bSetColumnValuesNullSelected(Column(1), TRUE);
  other.bSetColumnValuesNullSelected(Column(2), FALSE);
  CColumnNullValueExcluded both;
  both.bCopyColumnValuesNullSelected(&set, FALSE);
  both.bCombineColumnValuesNullSelected(kOr, &other);
  EXPECT_TRUE(both.bColumnValuesNullSelected(Column(1)));   // 0 OR 1
  EXPECT_TRUE(both.bColumnValuesNullSelected(Column(2)));   // absent: OR adds nothing
  both.Reset();
  both.bCopyColumnValuesNullSelected(&set, FALSE);
  // Column 1 gives 0 AND 1 = 0. Column 2 is absent in the first set, which counts as 1, so 1 AND 0
  // enters it with 0 and the count becomes 2.
  both.bCombineColumnValuesNullSelected(kAnd, &other);
  EXPECT_FALSE(both.bColumnValuesNullSelected(Column(1)));
  EXPECT_FALSE(both.bColumnValuesNullSelected(Column(2)));
  // A null set: OR empties, AND keeps.
  both.bCombineColumnValuesNullSelected(kAnd, nullptr);
  // A null set stands for "every column selected". AND with 1 leaves each entry as it is, while OR
  // with 1 makes every column selected, which an empty set expresses.
  EXPECT_EQ(both.nGetCount(), 2);
  both.bCombineColumnValuesNullSelected(kOr, nullptr);
  EXPECT_EQ(both.nGetCount(), 0);
  // Inverted copy, and a set copied into itself.
  both.bCopyColumnValuesNullSelected(&other, TRUE);
  EXPECT_FALSE(both.bColumnValuesNullSelected(Column(1)));
  EXPECT_TRUE(both.bColumnValuesNullSelected(Column(2)));
  // Source and destination are the same object here, so neither call may clear or extend the set
  // while reading it: both entries must remain.
  EXPECT_EQ(both.bCopyColumnValuesNullSelected(&both, FALSE), 1);
  EXPECT_EQ(both.bCombineColumnValuesNullSelected(kAnd, &both), 1);
  EXPECT_EQ(both.nGetCount(), 2);
}

// Here the result is built from two separate sets, and either of them may be null, with the same
// meaning as in the two-argument form.
TEST(ColumnNullValueExcludedTest, TheCombinationOfTwoSets) {
  constexpr int kOr = CColumnNullValueExcluded::kOperatorOr;
  constexpr int kAnd = CColumnNullValueExcluded::kOperatorAnd;
  CColumnNullValueExcluded a, b;
  a.bSetColumnValuesNullSelected(Column(1), FALSE);
  b.bSetColumnValuesNullSelected(Column(1), TRUE);
  b.bSetColumnValuesNullSelected(Column(2), FALSE);
  CColumnNullValueExcluded result;
  // OR with a null set selects everything, so the result stays empty even though a excludes
  // Column(1).
  EXPECT_EQ(result.bCombineColumnValuesNullSelected(kOr, &a, nullptr), 1);
  EXPECT_EQ(result.nGetCount(), 0);
  EXPECT_EQ(result.bCombineColumnValuesNullSelected(kAnd, nullptr, nullptr), 1);
  EXPECT_EQ(result.nGetCount(), 0);
  EXPECT_EQ(result.bCombineColumnValuesNullSelected(kAnd, nullptr, &b), 1);
  EXPECT_EQ(result.nGetCount(), 2);
  // Without this the two entries taken from b would still be in the result when the next
  // combination is checked.
  result.Reset();
  // Column 1 gives 0 OR 1 = 1. Column 2 is absent in a and counts as 1 there, so b's 0 does not
  // exclude it.
  EXPECT_EQ(result.bCombineColumnValuesNullSelected(kOr, &a, &b), 1);
  EXPECT_TRUE(result.bColumnValuesNullSelected(Column(1)));
  EXPECT_TRUE(result.bColumnValuesNullSelected(Column(2)));
  result.Reset();
  EXPECT_EQ(result.bCombineColumnValuesNullSelected(kAnd, &a, &b), 1);
  EXPECT_FALSE(result.bColumnValuesNullSelected(Column(1)));
  EXPECT_FALSE(result.bColumnValuesNullSelected(Column(2)));
}

}  // namespace
