#include "driver/GVHostCall.h"

#include <atomic>

namespace {

// Host calls running in the process, and the threads waiting until none
// runs. The count is waited on with C++20's atomic wait; a call that ends
// wakes the waiters only when there are some, so the common end costs one
// atomic step. Every access is sequentially consistent: a waiter that counts
// itself and then reads a running call is seen by that call's end, which
// reads the waiters after it uncounted itself.
std::atomic<int> g_nHostCalls{0};
std::atomic<int> g_nWaiters{0};

}  // namespace

CGVHostCall::CRunning::CRunning() { g_nHostCalls.fetch_add(1); }

CGVHostCall::CRunning::~CRunning() {
  if (g_nHostCalls.fetch_sub(1) == 1 && g_nWaiters.load() != 0) g_nHostCalls.notify_all();
}

CGVHostCall::CGVHostCall() : m_clLock(m_gstDriverCriticalSection) {}

CGVHostCall::~CGVHostCall() = default;

void CGVHostCall::g_WaitForNoHostCall() {
  g_nWaiters.fetch_add(1);
  for (int running = g_nHostCalls.load(); running != 0; running = g_nHostCalls.load()) g_nHostCalls.wait(running);
  g_nWaiters.fetch_sub(1);
}
