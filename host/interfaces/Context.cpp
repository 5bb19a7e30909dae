#include <ovhost/Context.h>

namespace ovhost {

void Context::vReserved0() {}
void Context::vReserved1() {}
void Context::vReserved2() {}
void Context::vReserved3() {}
void Context::vReserved4() {}
void Context::vReserved5() {}
void Context::vReserved6() {}

uint64_t Context::dwGetDataID() {
  ++m_dataCalls;
  return dataNumber;
}

uint64_t Context::dwGetCtxID() {
  ++m_contextCalls;
  return contextNumber;
}

}  // namespace ovhost
