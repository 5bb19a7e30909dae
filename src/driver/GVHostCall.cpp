#include "driver/GVHostCall.h"

CGVHostCall::EHow CGVHostCall::_eEnterSlow(CRecursiveLock::ETake took) {
  _Count();
  if (took == CRecursiveLock::ETake::kBusy && m_gstDriverCriticalSection.LockBusy()) {
    // Held now: an end waits for the holder by taking the lock.
    _Uncount();
    return EHow::kLocked;
  }
  return EHow::kCounted;
}

int CGVHostCall::_nGiveUp() {
  if (!CRecursiveLockReleaseAllowed::bAllowed() || !m_gstDriverCriticalSection.bHeldByThisThread()) return 0;
  // Counted before the lock's release step, which an end's take of the lock
  // reads: that end then sees the count.
  _Count();
  return m_gstDriverCriticalSection.nUnlockAll();
}

void CGVHostCall::_TakeBack(int levels) {
  m_gstDriverCriticalSection.Relock(levels);
  _Uncount();
}

void CGVHostCall::_WakeWaiters() { s_nHostCalls.notify_all(); }

bool CGVHostCall::_bWaitLockedQuiet() {
  s_nWaiters.fetch_add(1);
  bool locked;
  for (;;) {
    for (int running = s_nHostCalls.load(); running != 0; running = s_nHostCalls.load()) s_nHostCalls.wait(running);
    locked = m_gstDriverCriticalSection.Lock();
    if (s_nHostCalls.load() == 0) break;
    // A holder counted itself and gave the lock up for a wait on the server
    // (or a thread counted itself to wait for the lock): wait for it.
    if (locked) m_gstDriverCriticalSection.Unlock();
  }
  s_nWaiters.fetch_sub(1);
  return locked;
}

void CGVHostCall::g_WaitForNoHostCall() {
  if (_bWaitLockedQuiet()) m_gstDriverCriticalSection.Unlock();
}

void CGVHostCall::g_EndLockAfterHostCalls() {
  _bWaitLockedQuiet();
  m_gstDriverCriticalSection.Destroy();
}
