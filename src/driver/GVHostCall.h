// The frame of a host call on the driver or its SQL-function interface that
// may wait on the server.
//
// For its scope it holds the process-wide lock, lets the waits on the server
// beneath it give that lock up (CGVConnectionWait), and counts the call as
// running. The driver's end and the module's end wait until no call runs
// (g_WaitForNoHostCall), so that nothing is freed under a wait on the server
// that another thread is still in.
//
// REQUIRES of the call's own code: across every operation that may wait on
// the server, it keeps what it uses alive by a reference (a connection, a
// statement) and holds no position in a registry (a walk, a shortcut, a
// found entry without reference): other threads change the registries
// meanwhile.
#pragma once

#include <atomic>

#include "driver/LibraryEntry.h"
#include "driver/RecursiveLock.h"

class CGVHostCall {
 public:
  // Counts a host call as running for its scope, without the lock: the frame
  // of the calls on a statement handle, which take the handle's own lock
  // instead (GVDriverSQL.h).
  class CRunning {
   public:
    CRunning() { s_nHostCalls.fetch_add(1); }
    ~CRunning() {
      if (s_nHostCalls.fetch_sub(1) == 1 && s_nWaiters.load() != 0) _WakeWaiters();
    }
    CRunning(const CRunning&) = delete;
    CRunning& operator=(const CRunning&) = delete;
  };

  // Inline, as every host call runs them.
  CGVHostCall() : m_clLock(m_gstDriverCriticalSection) {}
  ~CGVHostCall() = default;
  CGVHostCall(const CGVHostCall&) = delete;
  CGVHostCall& operator=(const CGVHostCall&) = delete;

  // Returns once no host call runs in the process. REQUIRES: the calling
  // thread is in no host call and holds no lock of the driver.
  static void g_WaitForNoHostCall();

 private:
  // Wakes the threads in g_WaitForNoHostCall once no call runs.
  static void _WakeWaiters();

  // Host calls running in the process, and the threads waiting until none
  // runs. The count is waited on with C++20's atomic wait; a call that ends
  // wakes the waiters only when there are some, so the common end costs one
  // atomic step. Every access is sequentially consistent: a waiter that
  // counts itself and then reads a running call is seen by that call's end,
  // which reads the waiters after it uncounted itself.
  static inline std::atomic<int> s_nHostCalls{0};
  static inline std::atomic<int> s_nWaiters{0};

  // In this order: counted before the lock is taken, uncounted after it is
  // given back, so that a waiting end finds the lock free.
  CRunning m_clCount;
  CRecursiveLockGuard m_clLock;
  CRecursiveLockReleaseAllowed m_clMayRelease;
};
