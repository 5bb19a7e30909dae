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

#include "driver/LibraryEntry.h"
#include "driver/RecursiveLock.h"

class CGVHostCall {
 public:
  // Counts a host call as running for its scope, without the lock: the frame
  // of the calls on a statement handle, which take the handle's own lock
  // instead (GVDriverSQL.h).
  class CRunning {
   public:
    CRunning();
    ~CRunning();
    CRunning(const CRunning&) = delete;
    CRunning& operator=(const CRunning&) = delete;
  };

  CGVHostCall();
  ~CGVHostCall();
  CGVHostCall(const CGVHostCall&) = delete;
  CGVHostCall& operator=(const CGVHostCall&) = delete;

  // Returns once no host call runs in the process. REQUIRES: the calling
  // thread is in no host call and holds no lock of the driver.
  static void g_WaitForNoHostCall();

 private:
  // In this order: counted before the lock is taken, uncounted after it is
  // given back, so that a waiting end finds the lock free.
  CRunning m_clCount;
  CRecursiveLockGuard m_clLock;
  CRecursiveLockReleaseAllowed m_clMayRelease;
};
