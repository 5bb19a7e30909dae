#include "runtime/OVUnknown.h"

DWORD COVUnknown::dwRelease() {
  // acq_rel: the thread that deletes must see every write made by the
  // threads that released before it.
  int32_t left = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return static_cast<DWORD>(left);
}
