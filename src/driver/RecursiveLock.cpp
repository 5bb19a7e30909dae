#include "driver/RecursiveLock.h"

#ifndef _WIN32
namespace {

// A thread that finds the lock taken spins a while before it sleeps. The
// steps under the lock are short (well under a microsecond each), so the
// holder is nearly always soon done; a thread that sleeps instead must be
// woken by the holder, and those wake-ups between the host's threads cost
// far more than the steps themselves: the scheduler then keeps the threads,
// and the server's threads that answer them, waiting for a processor. The
// spin is bounded (a few tens of microseconds: a holder that the system
// took off its processor is waited for asleep), and only a few threads spin
// at once, so that many waiting threads do not keep every processor busy.
constexpr int kSpins = 2000;
constexpr int kMostSpinning = 8;
std::atomic<int> g_nSpinning{0};

// Whether the mutex looks free, read without writing to it.
bool bLooksFree(pthread_mutex_t* mutex) {
#ifdef __GLIBC__
  return __atomic_load_n(&mutex->__data.__lock, __ATOMIC_RELAXED) == 0;
#else
  (void)mutex;
  return true;
#endif
}

void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Takes `mutex`, which a try found taken.
void LockTaken(pthread_mutex_t* mutex) {
  if (g_nSpinning.fetch_add(1, std::memory_order_relaxed) < kMostSpinning) {
    for (int i = 0; i < kSpins; ++i) {
      SpinPause();
      if (bLooksFree(mutex) && pthread_mutex_trylock(mutex) == 0) {
        g_nSpinning.fetch_sub(1, std::memory_order_relaxed);
        return;
      }
    }
  }
  g_nSpinning.fetch_sub(1, std::memory_order_relaxed);
  pthread_mutex_lock(mutex);
}

}  // namespace
#endif

CRecursiveLock::~CRecursiveLock() { Destroy(); }

bool CRecursiveLock::bCreate() {
  if (m_bExists) return true;
#ifdef _WIN32
  InitializeCriticalSection(&m_stMutex);
  m_bExists = true;
  return true;
#else
  // The levels of one holder are counted here (m_nLevels), so the mutex
  // itself need not be recursive: an adaptive one spins a little before it
  // sleeps, which spares a thread that finds the lock taken for the short
  // steps around a wait on the server the sleep and the wake-up.
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0) return false;
  bool created = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP) == 0 &&
                 pthread_mutex_init(&m_stMutex, &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  m_bExists = created;
  return created;
#endif
}

void CRecursiveLock::Destroy() {
  if (!m_bExists) return;
  m_bExists = false;
#ifdef _WIN32
  DeleteCriticalSection(&m_stMutex);
#else
  pthread_mutex_destroy(&m_stMutex);
#endif
}

bool CRecursiveLock::Lock() {
  if (!m_bExists) return false;
  // A further level of the holder touches no mutex.
  if (bHeldByThisThread()) {
    ++m_nLevels;
    return true;
  }
#ifdef _WIN32
  EnterCriticalSection(&m_stMutex);
#else
  if (pthread_mutex_trylock(&m_stMutex) != 0) LockTaken(&m_stMutex);
#endif
  m_nLevels = 1;
  m_idOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  return true;
}

bool CRecursiveLock::Unlock() {
  if (!m_bExists) return false;
  if (--m_nLevels > 0) return true;
  m_idOwner.store(std::thread::id(), std::memory_order_relaxed);
#ifdef _WIN32
  LeaveCriticalSection(&m_stMutex);
#else
  pthread_mutex_unlock(&m_stMutex);
#endif
  return true;
}

bool CRecursiveLock::bHeldByThisThread() const {
  // Only the holder itself ever finds its own identifier here.
  return m_bExists && m_idOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

int CRecursiveLock::nUnlockAll() {
  if (!bHeldByThisThread()) return 0;
  const int levels = m_nLevels;
  for (int i = 0; i < levels; ++i) Unlock();
  return levels;
}

void CRecursiveLock::Relock(int levels) {
  for (int i = 0; i < levels; ++i) Lock();
}

namespace {
thread_local bool tlsReleaseAllowed = false;
}  // namespace

CRecursiveLockReleaseAllowed::CRecursiveLockReleaseAllowed() : m_bOuter(tlsReleaseAllowed) {
  tlsReleaseAllowed = true;
}

CRecursiveLockReleaseAllowed::~CRecursiveLockReleaseAllowed() { tlsReleaseAllowed = m_bOuter; }

bool CRecursiveLockReleaseAllowed::bAllowed() { return tlsReleaseAllowed; }
