// The frame of a host call on the driver or its SQL-function interface that
// may wait on the server.
//
// For its scope it holds the process-wide lock and lets the waits on the
// server beneath it give that lock up (CUnlocked, through
// CGVConnectionWait). The driver's end and the module's end wait
// (g_WaitForNoHostCall, g_EndLockAfterHostCalls) until no call of another
// thread is still inside the driver, so that nothing is freed, and the lock
// is not ended, under a call that will go on.
//
// Which calls the ends wait for. A call that holds the lock cannot be
// overtaken by an end that takes the lock: so the common call, which takes
// a free lock at its first try (or a further level of it), is not counted
// at all, and costs the lock's two atomic steps. A call counts itself as
// running only where it is inside the driver without holding the lock:
// - while it waits to take the lock on entry (another thread holds it);
// - for the scope of a wait on the server that gave the lock up
//   (CUnlocked): counted before the lock is given up, uncounted only after
//   it was taken back, so the count is never 0 while such a call could
//   still take the lock back;
// - when the lock does not exist (before the module's start, after its
//   end), for its whole scope, as it runs without the lock;
// - and the calls on a statement handle, which take the handle's own lock
//   instead (CRunning, GVDriverSQL.h), for their whole scope.
// An end waits until the count is 0, then takes the lock (so waits for the
// holder, counted or not) and reads the count again: a holder may have
// counted itself and given the lock up meanwhile, so the end then gives the
// lock back and waits again. The count read after the lock is taken sees
// every count a former holder made before it gave the lock up: the count
// goes up before the lock's release step, the end reads it after its
// acquire step. The count steps are sequentially consistent besides, so a
// call that counted itself before the end's read of the count is waited for.
// A call that enters after that read is not waited for (as a call after the
// end is not supported): one blocked on entry by the end's hold of the lock
// goes on after the end gave it back, unlocked once the module's end ended
// the lock.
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
    CRunning() { _Count(); }
    ~CRunning() { _Uncount(); }
    CRunning(const CRunning&) = delete;
    CRunning& operator=(const CRunning&) = delete;
  };

  // The scope of a wait on the server beneath a host call (CGVConnectionWait):
  // gives up every level of the process-wide lock that the calling thread
  // holds, when the host call above allows it (CRecursiveLockReleaseAllowed),
  // and takes them back at its end; counted as running meanwhile. Without the
  // permission, or without the lock, it does nothing.
  class CUnlocked {
   public:
    CUnlocked() : m_nLevels(_nGiveUp()) {}
    ~CUnlocked() {
      if (m_nLevels > 0) _TakeBack(m_nLevels);
    }
    CUnlocked(const CUnlocked&) = delete;
    CUnlocked& operator=(const CUnlocked&) = delete;

   private:
    int m_nLevels;
  };

  // Inline, as every host call runs them.
  CGVHostCall() : m_eHow(_eEnter()) {}
  ~CGVHostCall() {
    if (m_eHow == EHow::kLocked)
      m_gstDriverCriticalSection.Unlock();
    else
      _Uncount();
  }
  CGVHostCall(const CGVHostCall&) = delete;
  CGVHostCall& operator=(const CGVHostCall&) = delete;

  // Returns once no host call of another thread is inside the driver, with
  // the lock not held. REQUIRES: the calling thread is in no host call and
  // holds no lock of the driver.
  static void g_WaitForNoHostCall();
  // The same, then ends the process-wide lock while it holds it, so that no
  // thread holds the lock when it ends or is about to take it back.
  static void g_EndLockAfterHostCalls();
  // The calls counted as running now (what the ends wait on); for checks.
  static int g_nCounted() { return s_nHostCalls.load(); }

 private:
  enum class EHow {
    kLocked,   // holds the lock, uncounted
    kCounted,  // runs without the lock (none exists), counted
  };

  static EHow _eEnter() {
    const CRecursiveLock::ETake took = m_gstDriverCriticalSection.eTryLock();
    if (took == CRecursiveLock::ETake::kTaken) return EHow::kLocked;
    return _eEnterSlow(took);
  }
  // The entry that waits for the lock's holder, counted meanwhile, or runs
  // without a lock.
  static EHow _eEnterSlow(CRecursiveLock::ETake took);

  static int _nGiveUp();
  static void _TakeBack(int levels);

  static void _Count() { s_nHostCalls.fetch_add(1); }
  static void _Uncount() {
    if (s_nHostCalls.fetch_sub(1) == 1 && s_nWaiters.load() != 0) _WakeWaiters();
  }
  // Wakes the threads in the ends' waits once no call is counted.
  static void _WakeWaiters();
  // Waits until no call is counted and the lock is held with the count
  // still 0; answers whether the lock exists (then the caller holds it).
  static bool _bWaitLockedQuiet();

  // Host calls counted as running (above), and the threads waiting until
  // none is. The count is waited on with C++20's atomic wait; a call that
  // ends wakes the waiters only when there are some, so its uncount costs
  // one atomic step. Every access is sequentially consistent: a waiter that
  // counts itself and then reads a running call is seen by that call's end,
  // which reads the waiters after it uncounted itself.
  static inline std::atomic<int> s_nHostCalls{0};
  static inline std::atomic<int> s_nWaiters{0};

  EHow m_eHow;
  CRecursiveLockReleaseAllowed m_clMayRelease;
};
