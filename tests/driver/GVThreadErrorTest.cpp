// Each thread's error object: its own, found again on every call without a
// lock once known, and never handed out after the holder stopped, also to
// threads still reading their errors while it stops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "driver/GVError.h"
#include "driver/GVThreadError.h"

namespace {

CGVThreadError::Factory Counting(std::atomic<int>* made) {
  return [made] {
    ++*made;
    return new CGVError();
  };
}

TEST(GVThreadErrorTest, EachThreadHasItsOwnObjectUntilTheHolderStops) {
  std::atomic<int> made{0};
  CGVThreadError holder;
  EXPECT_EQ(holder.pclGet(), nullptr);  // not started
  holder.Start(Counting(&made));
  CGVError* mine = holder.pclGet();
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(holder.pclGet(), mine);
  CGVError* theirs = nullptr;
  std::thread([&] { theirs = holder.pclGet(); }).join();
  EXPECT_NE(theirs, nullptr);
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(made.load(), 2);
  // A second holder never hands out the first one's objects.
  {
    CGVThreadError other;
    other.Start(Counting(&made));
    EXPECT_NE(other.pclGet(), mine);
    EXPECT_EQ(holder.pclGet(), mine);
  }
  holder.Stop();
  EXPECT_EQ(holder.pclGet(), nullptr);
  // Started again: a new object for the thread, which reports as usual.
  holder.Start(Counting(&made));
  CGVError* again = holder.pclGet();
  ASSERT_NE(again, nullptr);
  again->SetDataBaseErrorCode(2006);
  EXPECT_EQ(holder.pclGet()->dwGetDataBaseErrorCode(), 2006u);
  EXPECT_EQ(made.load(), 4);
}

TEST(GVThreadErrorTest, ThreadsReadingTheirErrorsWhileTheHolderStops) {
  std::atomic<int> made{0};
  CGVThreadError holder;
  holder.Start(Counting(&made));
  std::atomic<bool> stopping{false};
  std::atomic<bool> stopped{false};
  std::atomic<int> running{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 2; ++t) {
    readers.emplace_back([&, t] {
      // Each reader has its object before the holder may stop.
      EXPECT_NE(holder.pclGet(), nullptr);
      ++running;
      int afterStop = 0;
      // Until the holder stopped and a thousand calls more.
      while (afterStop < 1000) {
        if (stopped.load()) ++afterStop;
        CGVError* error = holder.pclGet();
        if (error == nullptr) {
          EXPECT_TRUE(stopping.load());
          continue;
        }
        error->Reset();
        error->SetDataBaseErrorCode(static_cast<unsigned>(1000 + t));
        EXPECT_EQ(error->dwGetDataBaseErrorCode(), static_cast<DWORD>(1000 + t));
      }
    });
  }
  while (running.load() < 2) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stopping.store(true);
  holder.Stop();
  stopped.store(true);
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(holder.pclGet(), nullptr);
  EXPECT_EQ(made.load(), 2);
}

}  // namespace
