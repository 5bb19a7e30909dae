// A small lock for short steps taken on many host calls: an error object's
// writes and the calls on a statement (CGVError::rclGetWriteLock), the shards
// of the statement handle table.
//
// Free, it costs one atomic exchange to take and one to give back; a thread
// that finds it taken looks a few times more, then sleeps on it (C++20 atomic
// wait) until the holder lets it go. Not recursive. Meets BasicLockable and Lockable, so std::lock_guard
// and std::unique_lock take it.
#pragma once

#include <atomic>

class CGVCallLock {
 public:
  CGVCallLock() = default;
  CGVCallLock(const CGVCallLock&) = delete;
  CGVCallLock& operator=(const CGVCallLock&) = delete;

  void lock() {
    int expected = kFree;
    if (m_nState.compare_exchange_strong(expected, kTaken, std::memory_order_acquire)) return;
    // The steps it guards are short: a holder on another core is soon done.
    for (int i = 0; i < kSpins; ++i) {
      if (m_nState.load(std::memory_order_relaxed) == kFree && try_lock()) return;
    }
    // Marked as waited for, so that the holder's unlock wakes a sleeper.
    while (m_nState.exchange(kWaited, std::memory_order_acquire) != kFree) m_nState.wait(kWaited);
  }
  bool try_lock() {
    int expected = kFree;
    return m_nState.compare_exchange_strong(expected, kTaken, std::memory_order_acquire);
  }
  void unlock() {
    if (m_nState.exchange(kFree, std::memory_order_release) == kWaited) m_nState.notify_one();
  }

 private:
  static constexpr int kSpins = 64;
  static constexpr int kFree = 0;
  static constexpr int kTaken = 1;    // taken, nobody waits
  static constexpr int kWaited = 2;   // taken, someone may wait
  std::atomic<int> m_nState{kFree};
};
