#include "driver/RecursiveLock.h"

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

void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

CRecursiveLock::~CRecursiveLock() { Destroy(); }

bool CRecursiveLock::bCreate() {
  if (bExists()) return true;
  // Nobody holds a lock that does not exist.
  m_nState.store(kFree, std::memory_order_relaxed);
  m_idOwner.store(std::thread::id(), std::memory_order_relaxed);
  m_nLevels = 0;
  m_bExists.store(true, std::memory_order_relaxed);
  return true;
}

void CRecursiveLock::Destroy() {
  if (!bExists()) return;
  if (bHeldByThisThread()) {
    m_nLevels = 0;
    m_idOwner.store(std::thread::id(), std::memory_order_relaxed);
  }
  m_bExists.store(false, std::memory_order_relaxed);
  // Never free again until made anew: a thread still waiting for it finds
  // it ended and goes on without it.
  m_nState.store(kEnded, std::memory_order_release);
  m_nState.notify_all();
}

bool CRecursiveLock::LockBusy() {
  if (!_bTakeState()) return false;
  m_nLevels = 1;
  m_idOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  return true;
}

bool CRecursiveLock::_bTakeState() {
  if (g_nSpinning.fetch_add(1, std::memory_order_relaxed) < kMostSpinning) {
    for (int i = 0; i < kSpins; ++i) {
      SpinPause();
      int expected = kFree;
      if (m_nState.load(std::memory_order_relaxed) == kFree &&
          m_nState.compare_exchange_strong(expected, kTaken, std::memory_order_acquire)) {
        g_nSpinning.fetch_sub(1, std::memory_order_relaxed);
        return true;
      }
    }
  }
  g_nSpinning.fetch_sub(1, std::memory_order_relaxed);
  // Marked as slept on, so that the holder's last Unlock wakes a sleeper; a
  // thread that takes it this way leaves it so marked, which at worst costs
  // its own Unlock one wake-up that finds nobody.
  int state = m_nState.load(std::memory_order_relaxed);
  for (;;) {
    if (state == kEnded) return false;
    if (state == kFree) {
      if (m_nState.compare_exchange_weak(state, kWaited, std::memory_order_acquire)) return true;
      continue;
    }
    if (state == kTaken && !m_nState.compare_exchange_weak(state, kWaited, std::memory_order_relaxed)) continue;
    m_nState.wait(kWaited, std::memory_order_relaxed);
    state = m_nState.load(std::memory_order_relaxed);
  }
}

void CRecursiveLock::_WakeOne() { m_nState.notify_one(); }

bool CRecursiveLock::bHeldByThisThread() const {
  // Only the holder itself ever finds its own identifier here.
  return bExists() && m_idOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

int CRecursiveLock::nUnlockAll() {
  if (!bHeldByThisThread()) return 0;
  const int levels = m_nLevels;
  m_nLevels = 1;
  Unlock();
  return levels;
}

void CRecursiveLock::Relock(int levels) {
  if (levels > 0 && Lock()) m_nLevels += levels - 1;
}

constinit thread_local bool CRecursiveLockReleaseAllowed::s_bAllowed = false;
