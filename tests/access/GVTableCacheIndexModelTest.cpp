// The key indexes against std::multimap under random writes (inserts,
// modifications, deletes played as the data access plays them) over more
// than 256 rows, so that equal keys order rows by the bytes of their
// numbers: after every write both indexes pass their checks, walk in the
// model's order, and moves from the first or the last entry land where the
// model says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "access/TableCacheIndexFixture.h"

namespace {

class GVTableCacheIndexModelTest : public TableCacheIndexTest {
 protected:
  // The memo order as a std::string order: empty values (NULL) first, then
  // texts with their terminator, compared byte by byte.
  static std::string MemoKey(const Memo& memo) {
    return memo ? std::string(1, '\1') + *memo + '\0' : std::string();
  }

  // Rows of equal numbers in the byte order of their numbers.
  static std::vector<int> NumberOrder(const std::multimap<int, int>& model) {
    std::vector<int> order;
    for (auto it = model.begin(); it != model.end();) {
      auto end = model.upper_bound(it->first);
      std::vector<int> rows;
      for (; it != end; ++it) rows.push_back(it->second);
      std::sort(rows.begin(), rows.end(), [](int a, int b) { return std::memcmp(&a, &b, sizeof a) < 0; });
      order.insert(order.end(), rows.begin(), rows.end());
    }
    return order;
  }
  static std::vector<int> MemoOrder(const std::multimap<std::string, int>& model) {
    std::vector<int> order;
    for (const auto& entry : model) order.push_back(entry.second);
    return order;
  }
  // Random moves from a first or a last move, against the expected order.
  void CheckMoves(CIndexItem& index, const std::vector<int>& order) {
    const int count = static_cast<int>(order.size());
    const bool first = rng_() % 2 == 0;
    const int n = 1 + static_cast<int>(rng_() % (count + 2));
    int row = -2;
    ASSERT_TRUE(index.bGetRecordPosition(first ? GV_PARSE_FIRST : GV_PARSE_LAST, n, &row, nullptr));
    const int target = first ? n - 1 : count - n;
    if (target < 0 || target >= count) {
      ASSERT_EQ(row, -1);
      return;
    }
    ASSERT_EQ(row, order[static_cast<size_t>(target)]);
    int position = target;
    for (int i = 0; i < 4; ++i) {
      const bool next = rng_() % 2 == 0;
      const int step = static_cast<int>(rng_() % 4);
      ASSERT_TRUE(index.bGetRecordPosition(next ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS, step, &row, nullptr));
      const int to = next ? position + step : position - step;
      if (to < 0 || to >= count) {
        ASSERT_EQ(row, -1);
        ASSERT_EQ(index.nGetCurrentRecordId(), order[static_cast<size_t>(position)]);
      } else {
        ASSERT_EQ(row, order[static_cast<size_t>(to)]);
        position = to;
      }
      ASSERT_EQ(index.nGetPreviousRecordNbr(), position);
    }
  }
  Memo RandomMemo() {
    if (rng_() % 5 == 0) return std::nullopt;
    std::string text;
    for (int i = static_cast<int>(rng_() % 3); i > 0; --i) text += "ab"[rng_() % 2];
    return text;
  }

  std::mt19937 rng_{2612};
};

TEST_F(GVTableCacheIndexModelTest, IndexesFollowRandomWritesLikeAMultimap) {
  std::multimap<int, int> numbers;
  std::multimap<std::string, int> memos;
  std::vector<int> rowNumber;  // per cache row: its number
  std::vector<Memo> rowMemo;   // and its memo
  std::vector<int> live;       // rows not deleted
  for (int i = 0; i < 200; ++i) {
    rowNumber.push_back(static_cast<int>(rng_() % 10));
    rowMemo.push_back(RandomMemo());
    Append(rowNumber.back(), rowMemo.back());
    numbers.emplace(rowNumber.back(), i);
    memos.emplace(MemoKey(rowMemo.back()), i);
    live.push_back(i);
  }
  auto* byNumber = new CGVTableCacheIndex(error, nullptr, cache_, Number());
  byNumber->AddRef();
  auto* byMemo = new CGVTableCacheIndex(error, nullptr, cache_, MemoColumn());
  byMemo->AddRef();
  ASSERT_TRUE(byNumber->bInit());
  ASSERT_TRUE(byMemo->bInit());
  auto eraseRow = [](auto& model, int row) {
    for (auto it = model.begin(); it != model.end(); ++it) {
      if (it->second == row) {
        model.erase(it);
        return;
      }
    }
  };
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int pick = static_cast<int>(rng_() % 3);
    const int n = static_cast<int>(rng_() % 10);
    const Memo memo = RandomMemo();
    if (pick == 0 || live.empty()) {
      const int row = static_cast<int>(rowNumber.size());
      Insert(*byNumber, n, memo);
      byMemo->OnNotifyOperation(GV_QUERYTYPE_INSERT, row, 0);
      rowNumber.push_back(n);
      rowMemo.push_back(memo);
      numbers.emplace(n, row);
      memos.emplace(MemoKey(memo), row);
      live.push_back(row);
    } else {
      const size_t at = rng_() % live.size();
      const int row = live[at];
      if (pick == 1) {
        Modify(*byNumber, row, n, memo);
        byMemo->OnNotifyOperation(GV_QUERYTYPE_UPDATE, row, 0);
        if (n != rowNumber[static_cast<size_t>(row)]) {
          eraseRow(numbers, row);
          numbers.emplace(n, row);
        }
        if (memo != rowMemo[static_cast<size_t>(row)]) {
          eraseRow(memos, row);
          memos.emplace(MemoKey(memo), row);
        }
        rowNumber[static_cast<size_t>(row)] = n;
        rowMemo[static_cast<size_t>(row)] = memo;
      } else {
        Delete(*byNumber, row);
        byMemo->OnNotifyOperation(GV_QUERYTYPE_DELETE, row, 0);
        eraseRow(numbers, row);
        eraseRow(memos, row);
        live.erase(live.begin() + static_cast<long>(at));
      }
    }
    std::string why;
    ASSERT_TRUE(byNumber->bCheck(&why)) << why;
    ASSERT_TRUE(byMemo->bCheck(&why)) << why;
    const std::vector<int> numberOrder = NumberOrder(numbers);
    const std::vector<int> memoOrder = MemoOrder(memos);
    ASSERT_EQ(byNumber->nGetRecordNbr(), static_cast<int>(numberOrder.size()));
    ASSERT_EQ(byMemo->nGetRecordNbr(), static_cast<int>(memoOrder.size()));
    if (step % 20 == 0) {
      ASSERT_EQ(Walk(*byNumber->pclGetKeyIndex()), numberOrder);
      ASSERT_EQ(Walk(*byMemo->pclGetKeyIndex()), memoOrder);
    }
    CheckMoves(*byNumber->pclGetKeyIndex(), numberOrder);
    CheckMoves(*byMemo->pclGetKeyIndex(), memoOrder);
    if (HasFatalFailure()) break;
  }
  // A new index over the changed cache is the same order.
  CIndexFixedSizeItem rebuilt(error, cache_, Number(), nullptr);
  ASSERT_TRUE(rebuilt.bInit());
  EXPECT_EQ(Walk(rebuilt), NumberOrder(numbers));
  byNumber->dwRelease();
  byMemo->dwRelease();
}

}  // namespace
