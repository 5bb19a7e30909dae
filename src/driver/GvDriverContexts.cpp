// The context registry of the driver: driver-side contexts by host context
// number.
#include <ov/IGVContext.h>

#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"

namespace {

// The pointer carries the number itself, not an address: context 5 becomes key 0x5, which must not
// be dereferenced.
const void* NumberKey(uint64_t number) {
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(number));
}

}  // namespace

// A context found comes back with one reference added for the caller, who must release it; a null
// or unregistered host context gives null.
CGVContext* CGVDriver::pclFindContext(IGVContext* context) {
  if (context == nullptr) return nullptr;
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  void* value;
  if (!m_clContexts.bGetElement(NumberKey(context->dwGetCtxID()), &value, nullptr)) return nullptr;
  auto* driverContext = static_cast<CGVContext*>(value);
  driverContext->AddRef();
  return driverContext;
}

CGVContext* CGVDriver::pclGetContext(IGVContext* context, int* created) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  *created = 0;
  if (context == nullptr) return nullptr;
  CGVContext* driverContext = pclFindContext(context);
  if (driverContext != nullptr) return driverContext;
  driverContext = pclAllocContext();
  // A context reports into its own error object: one made without it
  // would fail every later operation in the host context silently.
  if (driverContext != nullptr && driverContext->pclGetError() == nullptr) {
    // Nothing holds the new object yet, so a reference is taken and given back to let its own
    // release dispose of it.
    driverContext->AddRef();
    driverContext->nRelease();
    driverContext = nullptr;
  }
  if (driverContext == nullptr) {
    g_SetErrorNoMemory(m_pclError);
    return nullptr;
  }
  const uint64_t number = context->dwGetCtxID();
  driverContext->SetContextID(number);
  // This reference belongs to the registry and is given back if the insertion fails; the caller's
  // own is added only after it succeeds.
  driverContext->AddRef();
  if (!m_clContexts.bAddElement(const_cast<void*>(NumberKey(number)), driverContext)) {
    driverContext->nRelease();
    g_SetErrorNoMemory(m_pclError);
    return nullptr;
  }
  driverContext->AddRef();
  *created = 1;
  return driverContext;
}

int CGVDriver::nReleaseContext(IGVContext* context, CGVContext* driverContext) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  void* value;
  const void* key = NumberKey(context->dwGetCtxID());
  // Decided before the release below, which may free the object. With no data access left, a count
  // of 2 (registry and caller) drops to 1, then the entry goes and the registry's reference with
  // it.
  const bool leaves = driverContext->dwGetNumDataAccess() == 0 &&
                      m_clContexts.bGetElement(key, &value, nullptr) && value == driverContext;
  const int left = driverContext->nRelease();
  if (!leaves || left == 0) return left;
  m_clContexts.bDeleteElement(key, nullptr, nullptr);
  driverContext->nRelease();
  return 0;
}
