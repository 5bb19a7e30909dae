// The key indexes of a table cache: the order of the cached rows by an
// integer item and by a memo, moves from a user search, the identical
// records before an entry, the position put back on a record, and the
// writes that move rows in the order.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "access/TableCacheIndexFixture.h"

namespace {

class GVTableCacheIndexTest : public TableCacheIndexTest {};

// The orders the cached rows take, and where first and last moves from a
// user search land.
TEST_F(GVTableCacheIndexTest, RowsFollowTheirKeysAndEqualKeysTheBytesOfTheirRowNumbers) {
  struct Move {
    eGV_PARSEDIRECTION direction;
    int n;
    int row;
  };
  struct Case {
    const char* name;
    std::vector<int> numbers;  // one row each; empty when memos are given
    std::vector<Memo> memos;   // one row each, for the memo index
    std::vector<int> deleted;  // rows in state 128
    std::vector<int> order;    // first to last
    const wchar_t* search;     // a user search value, or null
    std::vector<Move> moves;   // from the search, in turn
  };
  std::vector<int> many(257);
  for (int i = 0; i < 257; ++i) many[static_cast<size_t>(i)] = 1000 + i;
  many[1] = many[256] = 5;
  std::vector<int> manyOrder = {256, 1};
  for (int i = 0; i < 257; ++i) {
    if (i != 1 && i != 256) manyOrder.push_back(i);
  }
  const Case cases[] = {
      {"values 7 3 7",
       {7, 3, 7},
       {},
       {},
       {1, 0, 2},
       nullptr,
       {{GV_PARSE_FIRST, 1, 1}, {GV_PARSE_LAST, 1, 2}, {GV_PARSE_FIRST, 3, 2}, {GV_PARSE_FIRST, 4, -1}}},
      {"search 7",
       {7, 3, 7},
       {},
       {},
       {1, 0, 2},
       L"7",
       {{GV_PARSE_FIRST, 1, 0}, {GV_PARSE_LAST, 1, 2}, {GV_PARSE_LAST, 2, 0}, {GV_PARSE_PREVIOUS, 1, 1}}},
      {"search between and past the keys",
       {7, 3, 7},
       {},
       {},
       {1, 0, 2},
       L"5",
       {{GV_PARSE_FIRST, 1, 0}, {GV_PARSE_LAST, 1, 1}}},
      {"search past the last key",
       {7, 3, 7},
       {},
       {},
       {1, 0, 2},
       L"9",
       {{GV_PARSE_LAST, 1, 2}, {GV_PARSE_FIRST, 1, -1}, {GV_PARSE_NEXT, 0, 2}}},
      {"rows 1 and 256", many, {}, {}, manyOrder, L"5", {{GV_PARSE_FIRST, 1, 256}, {GV_PARSE_NEXT, 1, 1}}},
      {"a deleted row stays out", {4, 2, 9, 1, 3}, {}, {2}, {3, 1, 4, 0}, nullptr, {}},
      {"memos b ab empty a",
       {},
       {"b", "ab", std::nullopt, "a"},
       {},
       {2, 3, 1, 0},
       nullptr,
       {{GV_PARSE_LAST, 2, 1}, {GV_PARSE_NEXT, 2, -1}, {GV_PARSE_PREVIOUS, 1, 3}}},
      {"memo search",
       {},
       {"b", "ab", std::nullopt, "a", "ab"},
       {},
       {2, 3, 1, 4, 0},
       L"ab",
       {{GV_PARSE_FIRST, 1, 4}, {GV_PARSE_LAST, 1, 4}, {GV_PARSE_LAST, 2, 1}}},
      {"memo search between",
       {},
       {"b", "ab", std::nullopt, "a"},
       {},
       {2, 3, 1, 0},
       L"aa",
       {{GV_PARSE_FIRST, 1, 1}, {GV_PARSE_LAST, 1, 3}, {GV_PARSE_FIRST, 3, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetCache();
    const bool memo = c.numbers.empty();
    const size_t rows = memo ? c.memos.size() : c.numbers.size();
    for (size_t i = 0; i < rows; ++i) {
      const bool deleted =
          std::find(c.deleted.begin(), c.deleted.end(), static_cast<int>(i)) != c.deleted.end();
      Append(memo ? 0 : c.numbers[i], memo ? c.memos[i] : Memo("m"),
             deleted ? GV_RECORDSTATE_DELETED : GV_RECORDSTATE_NONE);
    }
    std::unique_ptr<CIndexItem> index;
    CGVUserSearch* search;
    if (memo) {
      auto* made = new SearchingIndex<CIndexMemo>(error, cache_, MemoColumn(), nullptr);
      search = &made->search;
      index.reset(made);
    } else {
      auto* made = new SearchingIndex<CIndexFixedSizeItem>(error, cache_, Number(), nullptr);
      search = &made->search;
      index.reset(made);
    }
    ASSERT_TRUE(index->bInit());
    ExpectSound(*index);
    EXPECT_EQ(index->nGetRecordNbr(), static_cast<int>(c.order.size()));
    EXPECT_EQ(Walk(*index), c.order);
    if (c.search != nullptr) {
      CAny value;
      Cast(value, memo ? KSTYPE_DSTRA : KSTYPE_I4, c.search);
      search->SetUserSearch(memo ? MemoColumn()->piGetItemNoRef() : Number()->piGetItemNoRef(), &value, 0);
    }
    for (const Move& move : c.moves) {
      const int before = index->nGetCurrentRecordId();
      int row = -2;
      EXPECT_TRUE(index->bGetRecordPosition(move.direction, move.n, &row, nullptr));
      EXPECT_EQ(row, move.row) << "direction " << move.direction << " n " << move.n;
      // A move that cannot be made leaves the current entry.
      EXPECT_EQ(index->nGetCurrentRecordId(), row >= 0 ? row : before);
    }
    search->CancelUserSearch();
  }
}

TEST_F(GVTableCacheIndexTest, TheIdenticalRecordsBeforeAnEntryAndThePositionPutBackOnARecord) {
  for (int n : {5, 5, 5, 5, 2, 5})
    Append(n, n == 5 && cache_->nGetRecordNbr() == 2 ? Memo("other") : Memo("m"));
  CIndexFixedSizeItem index(error, cache_, Number(), nullptr);
  ASSERT_TRUE(index.bInit());
  // Order: row 4 (2), then the 5s by their rows: 0, 1, 2, 3, 5; row 2
  // differs by its memo.
  EXPECT_EQ(Walk(index), (std::vector<int>{4, 0, 1, 2, 3, 5}));
  struct Step {
    eGV_PARSEDIRECTION direction;
    int row;
    unsigned duplicate;
  };
  const Step steps[] = {{GV_PARSE_FIRST, 4, 0}, {GV_PARSE_NEXT, 0, 0}, {GV_PARSE_NEXT, 1, 1},
                        {GV_PARSE_NEXT, 2, 0},  {GV_PARSE_NEXT, 3, 0}, {GV_PARSE_NEXT, 5, 1}};
  for (const Step& step : steps) {
    int row = -2;
    unsigned duplicate = 99;
    ASSERT_TRUE(index.bGetRecordPosition(step.direction, 1, &row, &duplicate));
    EXPECT_EQ(row, step.row);
    EXPECT_EQ(duplicate, step.duplicate) << "row " << row;
  }
  EXPECT_EQ(index.nGetPreviousRecordNbr(), 5);
  // Back on the record of row 3 (identical to 5 and 1 and 0 but for row 2):
  // the first identical entry, then as many more as were passed.
  struct Back {
    int row;
    int duplicate;
    int found;
    int current;
  };
  const Back backs[] = {{3, 0, 1, 0}, {3, 1, 1, 1}, {3, 2, 0, 0}, {2, 0, 1, 2}, {2, 1, 0, 2}, {4, 0, 1, 4}};
  for (const Back& back : backs) {
    ReadRow(back.row);
    int found = -1;
    ASSERT_TRUE(index.bSetCurrentPos(-1, back.duplicate, &found));
    EXPECT_EQ(found, back.found) << "row " << back.row << " duplicate " << back.duplicate;
    EXPECT_EQ(index.nGetCurrentRecordId(), back.current)
        << "row " << back.row << " duplicate " << back.duplicate;
  }
  // By row number; a key that is not there puts the index after it.
  ReadRow(3);
  int found = -1;
  ASSERT_TRUE(index.bSetCurrentPos(5, 0, &found));
  EXPECT_EQ(index.nGetCurrentRecordId(), 5);
  SetCurrent(3, Memo("m"));
  ASSERT_TRUE(record_->bCopyCurrentRecordToOriginalRecord());
  ASSERT_TRUE(index.bSetCurrentPos(-1, 0, &found));
  EXPECT_EQ(found, 0);
  EXPECT_EQ(index.nGetCurrentRecordId(), 0);
  // The first entry has none before it; asking does not move it.
  int row = -1;
  ASSERT_TRUE(index.bGetRecordPosition(GV_PARSE_FIRST, 1, &row, nullptr));
  EXPECT_EQ(index.nGetPreviousRecordNbr(), 0);
  EXPECT_EQ(index.nGetCurrentRecordId(), 4);
  // Entries of a row: once only; a removal of one that is not there
  // succeeds and changes nothing.
  CAny two;
  two.SetI4(2);
  EXPECT_FALSE(index.bInsertRecord(4, &two));
  CAny seven;
  seven.SetI4(7);
  EXPECT_TRUE(index.bDeleteRecord(4, &seven));
  EXPECT_EQ(index.nGetRecordNbr(), 6);
  ExpectSound(index);
}

TEST_F(GVTableCacheIndexTest, TheMemoIndexKeepsItsPositionAndItsEmptyBlockThroughChanges) {
  for (const Memo& memo : {Memo("b"), Memo(""), Memo("ab"), Memo(std::nullopt), Memo("a")}) Append(0, memo);
  CIndexMemo index(error, cache_, MemoColumn(), nullptr);
  ASSERT_TRUE(index.bInit());
  ExpectSound(index);
  EXPECT_EQ(Walk(index), (std::vector<int>{3, 1, 4, 2, 0}));
  int row = -1;
  // A move past the last entry leaves the current one.
  ASSERT_TRUE(index.bGetRecordPosition(GV_PARSE_LAST, 1, &row, nullptr));
  ASSERT_TRUE(index.bGetRecordPosition(GV_PARSE_NEXT, 1, &row, nullptr));
  EXPECT_EQ(row, -1);
  EXPECT_EQ(index.nGetCurrentRecordId(), 0);
  // The current entry removed: no current record until the next move,
  // which goes on from the entry that followed.
  ASSERT_TRUE(index.bGetRecordPosition(GV_PARSE_FIRST, 3, &row, nullptr));
  EXPECT_EQ(row, 4);
  ASSERT_TRUE(index.bDeleteRecord(4, nullptr));
  EXPECT_EQ(index.nGetCurrentRecordId(), -1);
  EXPECT_EQ(index.nGetRecordNbr(), 4);
  ASSERT_TRUE(index.bGetRecordPosition(GV_PARSE_NEXT, 1, &row, nullptr));
  EXPECT_EQ(row, 2);
  // An empty value removed, a new one added: every empty value stays ahead
  // of every other.
  ASSERT_TRUE(index.bDeleteRecord(3, nullptr));
  const int added = Append(0, Memo(std::nullopt));
  ASSERT_TRUE(index.bInsertRecord(added, nullptr));
  ExpectSound(index);
  EXPECT_EQ(Walk(index), (std::vector<int>{added, 1, 2, 0}));
  // Back on a value after every entry: no current record.
  SetCurrent(0, Memo("zzz"));
  ASSERT_TRUE(record_->bCopyCurrentRecordToOriginalRecord());
  int found = -1;
  ASSERT_TRUE(index.bSetCurrentPos(-1, 0, &found));
  EXPECT_EQ(found, 0);
  EXPECT_EQ(index.nGetCurrentRecordId(), -1);
  EXPECT_FALSE(index.bSetCurrentPos(7, 0, &found));
  ASSERT_TRUE(index.bSetCurrentPos(1, 0, &found));
  EXPECT_EQ(index.nGetCurrentRecordId(), 1);
  EXPECT_EQ(index.nGetPreviousRecordNbr(), 1);
}

// Writes reach the order through the table cache index: an update that
// keeps the value changes nothing, one that changes it moves the row, an
// insert adds it, a delete removes it; for both kinds of column.
TEST_F(GVTableCacheIndexTest, WritesMoveRowsInTheOrder) {
  for (int n : {30, 10, 20}) Append(n, Memo(std::string(1, static_cast<char>('a' + n / 10))));
  CGVTableCacheIndex* byNumber = new CGVTableCacheIndex(error, nullptr, cache_, Number());
  byNumber->AddRef();
  CGVTableCacheIndex* byMemo = new CGVTableCacheIndex(error, nullptr, cache_, MemoColumn());
  byMemo->AddRef();
  ASSERT_TRUE(byNumber->bInit());
  ASSERT_TRUE(byMemo->bInit());
  auto walk = [](CGVTableCacheIndex* index) { return Walk(*index->pclGetKeyIndex()); };
  EXPECT_EQ(walk(byNumber), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(walk(byMemo), (std::vector<int>{1, 2, 0}));
  struct Write {
    const char* what;
    int kind;  // 0 modify, 1 insert, 2 delete
    int row;
    int n;
    Memo memo;
    std::vector<int> byNumber;
    std::vector<int> byMemo;
  };
  const Write writes[] = {
      {"same values", 0, 0, 30, Memo("d"), {1, 2, 0}, {1, 2, 0}},
      {"number moves", 0, 0, 5, Memo("d"), {0, 1, 2}, {1, 2, 0}},
      {"memo moves", 0, 2, 20, Memo("a"), {0, 1, 2}, {2, 1, 0}},
      {"insert", 1, 3, 15, Memo("c"), {0, 1, 3, 2}, {2, 1, 3, 0}},
      {"delete", 2, 1, 0, Memo(), {0, 3, 2}, {2, 3, 0}},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.what);
    // One write of the data access, told to both indexes.
    if (w.kind == 0) {
      ReadRow(w.row);
      SetCurrent(w.n, w.memo);
      ASSERT_TRUE(cache_->Update(static_cast<unsigned>(w.row), record_->pclGetCurrentRecordValue()));
      byNumber->OnNotifyOperation(GV_QUERYTYPE_UPDATE, w.row, 0);
      byMemo->OnNotifyOperation(GV_QUERYTYPE_UPDATE, w.row, 0);
    } else if (w.kind == 1) {
      ASSERT_EQ(Append(w.n, w.memo), w.row);
      byNumber->OnNotifyOperation(GV_QUERYTYPE_INSERT, w.row, 0);
      byMemo->OnNotifyOperation(GV_QUERYTYPE_INSERT, w.row, 0);
    } else {
      ReadRow(w.row);
      cache_->SetRecordState(w.row, GV_RECORDSTATE_DELETED);
      byNumber->OnNotifyOperation(GV_QUERYTYPE_DELETE, w.row, 0);
      byMemo->OnNotifyOperation(GV_QUERYTYPE_DELETE, w.row, 0);
    }
    EXPECT_EQ(walk(byNumber), w.byNumber);
    EXPECT_EQ(walk(byMemo), w.byMemo);
    std::string why;
    EXPECT_TRUE(byNumber->bCheck(&why)) << why;
  }
  // A type that is not a write changes nothing; without a key index the
  // moves answer nothing.
  byNumber->OnNotifyOperation(GV_QUERYTYPE_SELECT, 0, 0);
  EXPECT_EQ(byNumber->nGetRecordNbr(), 3);
  CGVTableCacheIndex* unbuilt = new CGVTableCacheIndex(error, nullptr, cache_, Number());
  unbuilt->AddRef();
  int row = 0;
  EXPECT_TRUE(unbuilt->bGetRecordPosition(GV_PARSE_FIRST, 1, &row, nullptr));
  EXPECT_EQ(row, -1);
  EXPECT_EQ(unbuilt->nGetCurrentRecordId(), -1);
  EXPECT_EQ(unbuilt->nGetRecordNbr(), 0);
  EXPECT_EQ(unbuilt->nGetPreviousRecordNbr(), 0);
  for (CGVTableCacheIndex* index : {byNumber, byMemo, unbuilt}) index->dwRelease();
}

}  // namespace
