#include "driver/GVHostCall.h"

#include <atomic>

namespace {

// Host calls running in the process. Waited on with C++20's atomic wait,
// which costs nothing while nobody waits.
std::atomic<int> g_nHostCalls{0};

}  // namespace

CGVHostCall::CRunning::CRunning() { g_nHostCalls.fetch_add(1, std::memory_order_acq_rel); }

CGVHostCall::CRunning::~CRunning() {
  if (g_nHostCalls.fetch_sub(1, std::memory_order_acq_rel) == 1) g_nHostCalls.notify_all();
}

CGVHostCall::CGVHostCall() : m_clLock(m_gstDriverCriticalSection) {}

CGVHostCall::~CGVHostCall() = default;

void CGVHostCall::g_WaitForNoHostCall() {
  for (int running = g_nHostCalls.load(std::memory_order_acquire); running != 0;
       running = g_nHostCalls.load(std::memory_order_acquire))
    g_nHostCalls.wait(running, std::memory_order_acquire);
}
