// The statement handle table: handles added, found and removed against an
// ordered map under random operations (numbers crowded into one shard, so
// that probing, growth and the closing of holes run all the time), a removed
// handle refused, and the entry a waiting finder holds never handed to
// another handle under it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "driver/GVCallLock.h"
#include "driver/GVStatementHandles.h"

namespace {

// The table never reads a statement: numbers stand in for them.
CGVStatementSQL* Statement(int n) { return reinterpret_cast<CGVStatementSQL*>(static_cast<intptr_t>(n) * 16 + 8); }

// What Find gives for `number`, its call lock held meanwhile.
CGVStatementSQL* Found(const CGVStatementHandles& table, int number, CGVCallLock* call) {
  CGVStatementHandles::CLocked locked;
  table.Find(number, &locked);
  if (locked.pclStatement() != nullptr && call != nullptr) {
    EXPECT_FALSE(call->try_lock()) << "the call lock is held";
  }
  return locked.pclStatement();
}

TEST(GVStatementHandlesTest, MatchesAnOrderedMapUnderRandomOperations) {
  // Numbers of one shard only (multiples of 16 plus 3) and, for the other
  // half of the run, of every shard; negative ones and the extremes too.
  const std::vector<int> extremes = {0, -1, -16, 3, 2147483647, -2147483647 - 1, 2147483632};
  for (const bool oneShard : {true, false}) {
    SCOPED_TRACE(oneShard ? "one shard" : "every shard");
    CGVStatementHandles table;
    CGVCallLock call;
    std::map<int, CGVStatementSQL*> model;
    std::mt19937 random(oneShard ? 7 : 11);
    for (int step = 0; step < 20000; ++step) {
      int number = oneShard ? static_cast<int>(random() % 300) * 16 + 3 : static_cast<int>(random() % 2000) - 500;
      if (random() % 50 == 0) number = extremes[random() % extremes.size()];
      const unsigned what = random() % 10;
      if (what < 4) {
        const bool added = table.bAdd(number, Statement(step), &call);
        EXPECT_EQ(added, model.count(number) == 0) << "add " << number;
        if (added) model[number] = Statement(step);
      } else if (what < 7) {
        CGVStatementHandles::CLocked locked;
        table.Remove(number, &locked);
        const auto kept = model.find(number);
        EXPECT_EQ(locked.pclTake(), kept != model.end() ? kept->second : nullptr) << "remove " << number;
        EXPECT_EQ(locked.pclStatement(), nullptr);
        if (kept != model.end()) model.erase(kept);
      } else {
        const auto kept = model.find(number);
        EXPECT_EQ(Found(table, number, &call), kept != model.end() ? kept->second : nullptr) << "find " << number;
      }
      ASSERT_TRUE(table.bCheck()) << "after step " << step;
      ASSERT_EQ(table.dwGetCount(), model.size());
    }
    // Every handle still there is found, then given back once.
    for (const auto& [number, statement] : model) EXPECT_EQ(Found(table, number, &call), statement);
    std::map<CGVStatementSQL*, int> released;
    table.RemoveAll([&](SGVStatementHandle& handle) { ++released[handle.pclStatement]; });
    EXPECT_EQ(released.size(), model.size());
    for (const auto& [statement, times] : released) EXPECT_EQ(times, 1);
    EXPECT_EQ(table.dwGetCount(), 0u);
    EXPECT_TRUE(table.bCheck());
    EXPECT_EQ(Found(table, model.empty() ? 3 : model.begin()->first, &call), nullptr);
  }
}

TEST(GVStatementHandlesTest, ARemovedHandleIsRefusedAndItsNumberCanComeBack) {
  CGVStatementHandles table;
  CGVCallLock call;
  ASSERT_TRUE(table.bAdd(5, Statement(1), &call));
  EXPECT_FALSE(table.bAdd(5, Statement(2), &call)) << "a number in use is refused";
  EXPECT_EQ(Found(table, 5, &call), Statement(1));
  {
    CGVStatementHandles::CLocked locked;
    table.Remove(5, &locked);
    EXPECT_EQ(locked.pclTake(), Statement(1));
  }
  EXPECT_EQ(Found(table, 5, &call), nullptr);
  {
    CGVStatementHandles::CLocked locked;
    table.Remove(5, &locked);
    EXPECT_EQ(locked.pclTake(), nullptr) << "removed twice";
  }
  ASSERT_TRUE(table.bAdd(5, Statement(3), &call));
  EXPECT_EQ(Found(table, 5, &call), Statement(3));
  EXPECT_TRUE(call.try_lock()) << "every call lock given back";
  call.unlock();
}

// A finder that finds the call lock busy waits for it holding the entry; the
// handle is removed and its number added again meanwhile (on another call
// lock, so the new entry does not wait for the old one): the finder ends on
// its own entry, which holds the old statement (it took the lock before the
// remover) or nothing, never the new handle's statement.
TEST(GVStatementHandlesTest, AWaitingFinderKeepsItsEntryThroughARemoval) {
  CGVStatementHandles table;
  CGVCallLock first;
  CGVCallLock second;
  ASSERT_TRUE(table.bAdd(21, Statement(1), &first));
  first.lock();  // a call running on the statement
  std::atomic<bool> finished{false};
  CGVStatementSQL* seen = Statement(99);
  std::thread finder([&] {
    CGVStatementHandles::CLocked locked;
    table.Find(21, &locked);
    seen = locked.pclStatement();
    finished = true;
  });
  // The finder is waiting for the lock (it cannot end before).
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(finished.load());
  std::thread remover([&] {
    CGVStatementHandles::CLocked locked;
    table.Remove(21, &locked);
    EXPECT_EQ(locked.pclTake(), Statement(1));
  });
  // The number is free again before the removal ends (the remover waits
  // for the call lock): it gets another entry.
  bool added = false;
  for (int i = 0; i < 10000 && !added; ++i) {
    added = table.bAdd(21, Statement(2), &second);
    if (!added) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(added);
  first.unlock();
  finder.join();
  remover.join();
  EXPECT_TRUE(seen == nullptr || seen == Statement(1)) << "the waiting finder reached the new handle's entry";
  EXPECT_EQ(Found(table, 21, &second), Statement(2));
  EXPECT_TRUE(table.bCheck());
  EXPECT_EQ(table.dwGetCount(), 1u);
  // Entries are used again after their holders let them go.
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(table.bAdd(1000 + i, Statement(1000 + i), &first));
    CGVStatementHandles::CLocked locked;
    table.Remove(1000 + i, &locked);
    EXPECT_EQ(locked.pclTake(), Statement(1000 + i));
  }
  EXPECT_TRUE(table.bCheck());
}

// Threads adding, finding and removing handles of their own numbers, all on
// one call lock (as the statements of one error object): each always finds
// its own statement, never another's.
TEST(GVStatementHandlesTest, ThreadsOnTheirOwnHandles) {
  CGVStatementHandles table;
  CGVCallLock call;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        const int number = (i * 8 + t) * 3;
        if (!table.bAdd(number, Statement(number), &call)) ++wrong;
        for (int k = 0; k < 3; ++k) {
          CGVStatementHandles::CLocked locked;
          table.Find(number, &locked);
          if (locked.pclStatement() != Statement(number)) ++wrong;
        }
        CGVStatementHandles::CLocked locked;
        table.Remove(number, &locked);
        if (locked.pclTake() != Statement(number)) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(table.dwGetCount(), 0u);
  EXPECT_TRUE(table.bCheck());
}

}  // namespace
