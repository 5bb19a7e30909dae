// The module lock: explicit life, recursion by one thread, release on every
// way out of a guarded scope.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "driver/RecursiveLock.h"

namespace {

// Whether another thread gets the lock; a lock left held blocks it for good.
bool bOtherThreadTakes(CRecursiveLock& lock) {
  bool taken = false;
  std::thread other([&] {
    CRecursiveLockGuard guard(lock);
    taken = true;
  });
  other.join();
  return taken;
}

TEST(RecursiveLockTest, ExistsOnlyBetweenCreateAndDestroy) {
  CRecursiveLock lock;
  EXPECT_FALSE(lock.bExists());
  EXPECT_FALSE(lock.Lock()) << "a lock that does not exist does nothing";
  EXPECT_TRUE(lock.bCreate());
  EXPECT_TRUE(lock.bCreate()) << "creating it again keeps it";
  EXPECT_TRUE(lock.bExists());
  lock.Destroy();
  EXPECT_FALSE(lock.bExists());
  lock.Destroy();
  EXPECT_FALSE(lock.Unlock());
}

TEST(RecursiveLockTest, SameThreadTakesItAgain) {
  CRecursiveLock lock;
  ASSERT_TRUE(lock.bCreate());
  {
    CRecursiveLockGuard outer(lock);
    CRecursiveLockGuard inner(lock);
  }
  // Fully released.
  EXPECT_TRUE(bOtherThreadTakes(lock));
}

TEST(RecursiveLockTest, ExceptionReleasesTheGuard) {
  CRecursiveLock lock;
  ASSERT_TRUE(lock.bCreate());
  EXPECT_THROW(
      {
        CRecursiveLockGuard guard(lock);
        throw std::runtime_error("failure inside the lock");
      },
      std::runtime_error);
  EXPECT_TRUE(bOtherThreadTakes(lock));
}

TEST(RecursiveLockTest, GuardOfAMissingLockDoesNothing) {
  CRecursiveLock lock;
  {
    CRecursiveLockGuard guard(lock);
    // Created while the guard is held: the guard, which took nothing, gives
    // nothing back.
    ASSERT_TRUE(lock.bCreate());
  }
  EXPECT_TRUE(bOtherThreadTakes(lock));
}

// Giving up every level lets another thread in, and taking them back
// restores the depth exactly: as many Unlocks as levels free the lock.
TEST(RecursiveLockTest, UnlockAllGivesBackEveryLevel) {
  for (int levels : {1, 2, 5}) {
    SCOPED_TRACE(levels);
    CRecursiveLock lock;
    ASSERT_TRUE(lock.bCreate());
    EXPECT_EQ(lock.nUnlockAll(), 0) << "a thread that holds nothing gives up nothing";
    for (int i = 0; i < levels; ++i) lock.Lock();
    const int released = lock.nUnlockAll();
    EXPECT_EQ(released, levels);
    EXPECT_FALSE(lock.bHeldByThisThread());
    EXPECT_TRUE(bOtherThreadTakes(lock));
    lock.Relock(released);
    EXPECT_TRUE(lock.bHeldByThisThread());
    for (int i = 0; i < levels - 1; ++i) lock.Unlock();
    EXPECT_TRUE(lock.bHeldByThisThread()) << "one level is still held";
    lock.Unlock();
    EXPECT_FALSE(lock.bHeldByThisThread());
    EXPECT_TRUE(bOtherThreadTakes(lock));
  }
}

// More threads than spin at once: some wait spinning, some asleep, and the
// holder's levels (taken again, given up for a wait and taken back) never
// let another thread in.
TEST(RecursiveLockTest, ContendingThreadsTakeItOneAtATime) {
  CRecursiveLock lock;
  ASSERT_TRUE(lock.bCreate());
  constexpr int kThreads = 16;
  constexpr int kRounds = 5000;
  long counted = 0;  // written under the lock only
  int inside = 0;
  int overlaps = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        CRecursiveLockGuard outer(lock);
        if (++inside != 1) ++overlaps;
        {
          CRecursiveLockGuard inner(lock);
          ++counted;
        }
        --inside;
        if (i % 64 == 0) {
          const int levels = lock.nUnlockAll();
          std::this_thread::yield();
          lock.Relock(levels);
          if (++inside != 1) ++overlaps;
          --inside;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counted, static_cast<long>(kThreads) * kRounds);
  EXPECT_EQ(overlaps, 0);
  EXPECT_TRUE(bOtherThreadTakes(lock));
}

// The holder ends the lock while threads wait to take it (spinning or
// asleep): each goes on without it, none is left waiting, and the lock made
// again is free.
TEST(RecursiveLockTest, EndedByItsHolderLetsEveryWaiterGoOn) {
  CRecursiveLock lock;
  ASSERT_TRUE(lock.bCreate());
  constexpr int kThreads = 12;  // more than spin at once
  ASSERT_TRUE(lock.Lock());
  ASSERT_TRUE(lock.Lock());
  std::atomic<int> took{0};
  std::atomic<int> returned{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      if (lock.Lock()) ++took;
      ++returned;
    });
  }
  // A while for them to start spinning and go to sleep.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(returned.load(), 0) << "a thread took the held lock";
  lock.Destroy();
  EXPECT_FALSE(lock.bExists());
  EXPECT_FALSE(lock.bHeldByThisThread());
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(took.load(), 0) << "a thread took an ended lock";
  EXPECT_FALSE(lock.Unlock()) << "the holder's levels went with the lock";
  ASSERT_TRUE(lock.bCreate());
  EXPECT_TRUE(bOtherThreadTakes(lock));
}

}  // namespace
