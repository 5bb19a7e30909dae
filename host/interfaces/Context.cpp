/*
 * Each identifier query raises its own call counter before the stored number is returned.
 */
#include <ovhost/Context.h>

namespace ovhost {

uint64_t Context::dwGetDataID() {
  ++m_dataCalls;
  return dataNumber;
}

uint64_t Context::dwGetCtxID() {
  ++m_contextCalls;
  return contextNumber;
}

}  // namespace ovhost
