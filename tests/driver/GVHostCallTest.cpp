// The host-call frame against the driver's and the module's ends, with the
// module's own lock and real threads: an end returns only once every call
// that was inside the driver when it began has left, whether that call held
// the lock, had given it up for a wait on the server, or waited to take it;
// the module's end never ends the lock under a call that will take it back.
//
// No timing in the checks: the threads are moved step by step through gates.
// Where an end must not return yet, it is given a while to do so wrongly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "driver/GVHostCall.h"
#include "driver/LibraryEntry.h"

namespace {

// Lets the threads that pass it go on once opened.
class CGate {
 public:
  void Open() {
    m_bOpen = true;
    m_bOpen.notify_all();
  }
  void Pass() const { m_bOpen.wait(false); }

 private:
  std::atomic<bool> m_bOpen{false};
};

// Whether `flag` stays false while the other threads get a while to set it.
bool bStaysFalse(const std::atomic<bool>& flag) {
  for (int i = 0; i < 20; ++i) {
    if (flag.load()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return !flag.load();
}

// Whether another thread takes the lock (at once or after a wait).
bool bOtherThreadTakes() {
  bool taken = false;
  std::thread other([&] { taken = m_gstDriverCriticalSection.Lock() && m_gstDriverCriticalSection.Unlock(); });
  other.join();
  return taken;
}

struct SEnd {
  const char* name;
  void (*wait)();
  bool lockLeft;  // whether the lock still exists after it
};
const SEnd kEnds[] = {
    {"the driver's end", &CGVHostCall::g_WaitForNoHostCall, true},
    {"the module's end", &CGVHostCall::g_EndLockAfterHostCalls, false},
};

class GVHostCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_bExisted = m_gstDriverCriticalSection.bExists();
    ASSERT_TRUE(m_gstDriverCriticalSection.bCreate());
  }
  void TearDown() override {
    if (m_bExisted)
      m_gstDriverCriticalSection.bCreate();
    else
      m_gstDriverCriticalSection.Destroy();
  }

  // Runs `end` in a thread of its own; `ended` is set once it returned,
  // after `endedAfterCall` recorded whether `callLeft` was set by then.
  std::thread StartEnd(const SEnd& end) {
    return std::thread([this, &end] {
      end.wait();
      endedAfterCall = callLeft.load();
      ended = true;
    });
  }

  // Checks what every case ends with: the end returned after the call left,
  // the lock is free or gone as the end leaves it, no call counted.
  void CheckEnded(const SEnd& end) {
    EXPECT_TRUE(ended.load());
    EXPECT_TRUE(endedAfterCall.load()) << "the end returned while the call was still inside";
    EXPECT_EQ(m_gstDriverCriticalSection.bExists(), end.lockLeft);
    if (end.lockLeft) {
      EXPECT_TRUE(bOtherThreadTakes()) << "the end kept the lock";
    }
    EXPECT_EQ(CGVHostCall::g_nCounted(), 0);
    m_gstDriverCriticalSection.bCreate();
  }

  bool m_bExisted = false;
  std::atomic<bool> callLeft{false};
  std::atomic<bool> ended{false};
  std::atomic<bool> endedAfterCall{false};
};

// A call holding the lock, uncounted: the end waits for it by taking the
// lock.
TEST_F(GVHostCallTest, AnEndWaitsForACallThatHoldsTheLock) {
  for (const SEnd& end : kEnds) {
    SCOPED_TRACE(end.name);
    callLeft = ended = endedAfterCall = false;
    CGate entered, release;
    std::thread call([&] {
      {
        CGVHostCall frame;
        EXPECT_EQ(CGVHostCall::g_nCounted(), 0) << "a call that took a free lock counted itself";
        entered.Open();
        release.Pass();
        EXPECT_TRUE(m_gstDriverCriticalSection.bHeldByThisThread());
        callLeft = true;  // its last step under the frame
      }
    });
    entered.Pass();
    std::thread ender = StartEnd(end);
    EXPECT_TRUE(bStaysFalse(ended));
    release.Open();
    call.join();
    ender.join();
    CheckEnded(end);
  }
}

// A call inside a wait on the server, the lock given up: the end waits until
// it took the lock back and left, and the lock exists when it takes it back.
// Meanwhile the lock is free for the other threads.
TEST_F(GVHostCallTest, AnEndWaitsForACallThatGaveTheLockUpForAWait) {
  for (const SEnd& end : kEnds) {
    SCOPED_TRACE(end.name);
    callLeft = ended = endedAfterCall = false;
    CGate waiting, release, tookBack, leave;
    std::thread call([&] {
      {
        CGVHostCall frame;
        {
          CGVHostCall::CUnlocked wait;
          EXPECT_FALSE(m_gstDriverCriticalSection.bHeldByThisThread());
          waiting.Open();
          release.Pass();
        }
        EXPECT_TRUE(m_gstDriverCriticalSection.bHeldByThisThread()) << "the lock went while the call waited";
        tookBack.Open();
        leave.Pass();
        callLeft = true;  // its last step under the frame
      }
    });
    waiting.Pass();
    EXPECT_EQ(CGVHostCall::g_nCounted(), 1);
    std::thread ender = StartEnd(end);
    EXPECT_TRUE(bStaysFalse(ended));
    EXPECT_TRUE(bOtherThreadTakes()) << "the wait held the lock up";
    release.Open();
    tookBack.Pass();
    EXPECT_TRUE(bStaysFalse(ended)) << "the call held the lock again";
    leave.Open();
    call.join();
    ender.join();
    CheckEnded(end);
  }
}

// A call that holds the lock when the end begins and gives it up for a wait
// on the server while the end waits for the lock: the end, which then takes
// the lock, finds the call counted and waits for it again.
TEST_F(GVHostCallTest, AnEndThatGetsTheLockFromAWaitWaitsForThatWait) {
  for (const SEnd& end : kEnds) {
    SCOPED_TRACE(end.name);
    callLeft = ended = endedAfterCall = false;
    CGate entered, goWait, waiting, release;
    std::thread call([&] {
      {
        CGVHostCall frame;
        entered.Open();
        goWait.Pass();
        {
          CGVHostCall::CUnlocked wait;
          waiting.Open();
          release.Pass();
        }
        EXPECT_TRUE(m_gstDriverCriticalSection.bHeldByThisThread()) << "the lock went while the call waited";
        callLeft = true;  // its last step under the frame
      }
    });
    entered.Pass();
    std::thread ender = StartEnd(end);
    // The end has had a while to reach the lock and wait for it.
    EXPECT_TRUE(bStaysFalse(ended));
    goWait.Open();
    waiting.Pass();
    EXPECT_TRUE(bStaysFalse(ended)) << "the end went on past a call that gave the lock up";
    release.Open();
    call.join();
    ender.join();
    CheckEnded(end);
  }
}

// A call blocked on entry by another call's hold of the lock is counted: the
// end waits for both, the blocked one included, whichever takes the lock
// first.
TEST_F(GVHostCallTest, AnEndWaitsForACallBlockedOnEntry) {
  for (const SEnd& end : kEnds) {
    SCOPED_TRACE(end.name);
    callLeft = ended = endedAfterCall = false;
    CGate held, releaseHolder;
    std::atomic<bool> holderLeft{false};
    std::thread holder([&] {
      {
        CGVHostCall frame;
        held.Open();
        releaseHolder.Pass();
        holderLeft = true;  // its last step under the frame
      }
    });
    held.Pass();
    std::thread call([&] {
      {
        CGVHostCall frame;
        EXPECT_TRUE(m_gstDriverCriticalSection.bHeldByThisThread());
        EXPECT_TRUE(holderLeft.load());
        callLeft = true;  // its last step under the frame
      }
    });
    while (CGVHostCall::g_nCounted() == 0) std::this_thread::yield();
    std::thread ender = StartEnd(end);
    EXPECT_TRUE(bStaysFalse(ended));
    EXPECT_FALSE(callLeft.load());
    releaseHolder.Open();
    holder.join();
    call.join();
    ender.join();
    CheckEnded(end);
  }
}

// A call while the lock does not exist runs without it, counted for its
// whole scope: an end still waits for it.
TEST_F(GVHostCallTest, ACallWithoutTheLockIsCountedForItsScope) {
  m_gstDriverCriticalSection.Destroy();
  CGate entered, release;
  std::thread call([&] {
    {
      CGVHostCall frame;
      EXPECT_FALSE(m_gstDriverCriticalSection.bHeldByThisThread());
      {
        CGVHostCall::CUnlocked wait;  // nothing to give up
        EXPECT_EQ(CGVHostCall::g_nCounted(), 1);
      }
      entered.Open();
      release.Pass();
      callLeft = true;  // its last step under the frame
    }
  });
  entered.Pass();
  std::thread ender = StartEnd(kEnds[0]);
  EXPECT_TRUE(bStaysFalse(ended));
  release.Open();
  call.join();
  ender.join();
  EXPECT_TRUE(endedAfterCall.load());
  EXPECT_EQ(CGVHostCall::g_nCounted(), 0);
}

// Many calls, some giving the lock up for waits on the server, while ends
// of the driver come and go: the lock stays exclusive through every give-up
// and take-back, no end hangs, and no count is left behind.
TEST_F(GVHostCallTest, CallsAndEndsTogether) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 3000;
  std::atomic<int> holding{0};
  std::atomic<int> overlaps{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        CGVHostCall frame;
        if (++holding != 1) ++overlaps;
        --holding;
        if ((i + t) % 8 == 0) {
          CGVHostCall::CUnlocked wait;
          std::this_thread::yield();
        }
        if (++holding != 1) ++overlaps;
        --holding;
      }
    });
  }
  int ends = 0;
  std::thread ender([&] {
    while (!stop.load()) {
      CGVHostCall::g_WaitForNoHostCall();
      ++ends;
    }
  });
  for (std::thread& thread : threads) thread.join();
  stop = true;
  ender.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_GT(ends, 0);
  EXPECT_EQ(CGVHostCall::g_nCounted(), 0);
  EXPECT_TRUE(bOtherThreadTakes());
}

}  // namespace
