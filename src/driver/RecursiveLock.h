// A recursive lock that exists only between an explicit Create and Destroy,
// as the module's one process-wide lock does: the first bInitLibrary creates
// it and TermLibrary destroys it.
//
// The thread that holds the lock may take it again; each Lock needs its
// Unlock. Lock and Unlock do nothing while the lock does not exist, so a call
// that arrives before the start or after the end of the module runs unlocked
// instead of touching a dead mutex.
#pragma once

#include <pthread.h>

class CRecursiveLock {
 public:
  CRecursiveLock() = default;
  CRecursiveLock(const CRecursiveLock&) = delete;
  CRecursiveLock& operator=(const CRecursiveLock&) = delete;
  // Destroys the lock when it still exists.
  ~CRecursiveLock();

  // Makes the lock exist; true when it exists afterwards (also when it
  // already did).
  bool bCreate();
  // Ends the lock when it exists; a second call does nothing. No thread may
  // hold it.
  void Destroy();
  bool bExists() const { return m_bExists; }

  // Both return whether the lock existed, that is whether they acted.
  bool Lock();
  bool Unlock();

 private:
  pthread_mutex_t m_stMutex{};
  bool m_bExists = false;
};

// Holds a lock for its scope: every way out of the scope, an exception
// included, releases it.
class CRecursiveLockGuard {
 public:
  explicit CRecursiveLockGuard(CRecursiveLock& lock) : m_rclLock(lock), m_bLocked(lock.Lock()) {}
  ~CRecursiveLockGuard() {
    if (m_bLocked) m_rclLock.Unlock();
  }
  CRecursiveLockGuard(const CRecursiveLockGuard&) = delete;
  CRecursiveLockGuard& operator=(const CRecursiveLockGuard&) = delete;

 private:
  CRecursiveLock& m_rclLock;
  bool m_bLocked;
};
