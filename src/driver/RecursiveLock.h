// A recursive lock that exists only between an explicit Create and Destroy,
// as the module's one process-wide lock does: the first bInitLibrary creates
// it and TermLibrary destroys it.
//
// The thread that holds the lock may take it again; each Lock needs its
// Unlock. Lock and Unlock do nothing while the lock does not exist, so a call
// that arrives before the start or after the end of the module runs unlocked
// instead of touching a dead lock.
//
// A thread that holds the lock may give up all its levels for a while
// (nUnlockAll, then Relock) when the operation above it allows that
// (CRecursiveLockReleaseAllowed): a host call lets its waits on the server
// run without the lock (CGVHostCall::CUnlocked, CGVConnectionWait), so that
// other threads go on with their own connections meanwhile.
//
// Every host call takes the lock, nearly always free and from one thread, so
// the free path is kept to a compare-and-exchange to take it and an
// exchange to give it back: the lock is a word of its own (free, taken,
// taken with a thread asleep on it) with the holder and its levels beside
// it. A thread that finds it taken spins a while, then sleeps on the word
// (C++20 atomic wait) until the holder's last Unlock wakes it. The take is
// split in two (eTryLock, then LockBusy when it answered kBusy) so that a
// caller can do something of its own only when it must wait (CGVHostCall
// counts itself then).
#pragma once

#include <atomic>
#include <thread>

class CRecursiveLock {
 public:
  CRecursiveLock() = default;
  CRecursiveLock(const CRecursiveLock&) = delete;
  CRecursiveLock& operator=(const CRecursiveLock&) = delete;
  // Destroys the lock when it still exists.
  ~CRecursiveLock();

  // Makes the lock exist; true when it exists afterwards (also when it
  // already did). No other thread may use the lock meanwhile.
  bool bCreate();
  // Ends the lock when it exists; a second call does nothing. No other
  // thread may hold it; the calling thread may (every level goes with the
  // lock). A thread still waiting to take it then goes on without it, as a
  // call after the end does.
  void Destroy();
  bool bExists() const { return m_bExists.load(std::memory_order_relaxed); }

  // What eTryLock did.
  enum class ETake {
    kNoLock,  // the lock does not exist: nothing taken
    kTaken,   // taken (free, or a further level of the holder)
    kBusy,    // another thread holds it: nothing taken, LockBusy waits
  };
  // Takes the lock where that needs no wait. Inline: every host call runs it.
  ETake eTryLock() {
    if (!bExists()) return ETake::kNoLock;
    const std::thread::id self = std::this_thread::get_id();
    // A further level of the holder touches nothing shared.
    if (m_idOwner.load(std::memory_order_relaxed) == self) {
      ++m_nLevels;
      return ETake::kTaken;
    }
    int expected = kFree;
    if (!m_nState.compare_exchange_strong(expected, kTaken, std::memory_order_acquire)) return ETake::kBusy;
    m_nLevels = 1;
    m_idOwner.store(self, std::memory_order_relaxed);
    return ETake::kTaken;
  }
  // Takes the lock, which eTryLock found busy, waiting for its holder.
  // False when the lock ended meanwhile (nothing taken).
  bool LockBusy();

  // Both return whether the lock existed, that is whether they acted.
  bool Lock() {
    const ETake took = eTryLock();
    return took == ETake::kTaken || (took == ETake::kBusy && LockBusy());
  }
  bool Unlock() {
    if (!bExists()) return false;
    if (--m_nLevels > 0) return true;
    m_idOwner.store(std::thread::id(), std::memory_order_relaxed);
    if (m_nState.exchange(kFree, std::memory_order_release) == kWaited) _WakeOne();
    return true;
  }

  // Whether the calling thread holds the lock.
  bool bHeldByThisThread() const;
  // Gives up every level the calling thread holds and returns their number
  // (0 when it holds none); Relock(n) takes them back.
  int nUnlockAll();
  void Relock(int levels);

 private:
  // Takes the state word, which a first try found taken; false when the
  // lock ended meanwhile (kEnded).
  bool _bTakeState();
  // Wakes one thread asleep on the lock, which was just given back.
  void _WakeOne();

  static constexpr int kFree = 0;
  static constexpr int kTaken = 1;   // taken, no thread asleep on it
  static constexpr int kWaited = 2;  // taken, a thread may sleep on it
  static constexpr int kEnded = 3;   // ended by Destroy: never taken
  // The lock itself: taken with acquire, given back with release, so that
  // what one holder wrote under it is seen by the next.
  std::atomic<int> m_nState{kFree};
  // Written only by bCreate and Destroy; atomic (relaxed, a plain load) so
  // that a thread waiting for the lock when its holder ends it reads it.
  std::atomic<bool> m_bExists{false};
  // The holder and its number of levels; the holder writes both while it
  // holds the lock, and clears the holder before it gives the lock back. A
  // thread finds its own identifier here only while it holds the lock, so
  // a relaxed read tells the holder's further levels from a first take.
  std::atomic<std::thread::id> m_idOwner{};
  int m_nLevels = 0;
};

// For its scope, lets operations of the calling thread release the lock
// while they wait on the network. Scopes nest; the outer permission returns
// at the end of an inner one.
class CRecursiveLockReleaseAllowed {
 public:
  CRecursiveLockReleaseAllowed() : m_bOuter(s_bAllowed) { s_bAllowed = true; }
  ~CRecursiveLockReleaseAllowed() { s_bAllowed = m_bOuter; }
  CRecursiveLockReleaseAllowed(const CRecursiveLockReleaseAllowed&) = delete;
  CRecursiveLockReleaseAllowed& operator=(const CRecursiveLockReleaseAllowed&) = delete;
  static bool bAllowed() { return s_bAllowed; }

 private:
  // The calling thread's permission; constant-initialised, so that it is
  // reached without a thread-local initialisation check.
  static constinit thread_local bool s_bAllowed;
  bool m_bOuter;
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
