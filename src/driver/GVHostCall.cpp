#include "driver/GVHostCall.h"

void CGVHostCall::_WakeWaiters() { s_nHostCalls.notify_all(); }

void CGVHostCall::g_WaitForNoHostCall() {
  s_nWaiters.fetch_add(1);
  for (int running = s_nHostCalls.load(); running != 0; running = s_nHostCalls.load()) s_nHostCalls.wait(running);
  s_nWaiters.fetch_sub(1);
}
