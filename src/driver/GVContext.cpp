/*
 * Finds, makes, registers and removes the data accesses of a context, keyed by the data number the
 * host context reports. A request looks the number up first and turns to the current driver's
 * factory only on a miss, then registers the new object. Lookup, creation and removal take the
 * process-wide lock; the allocation and registration helpers here take none themselves. Errors of
 * creation go to the error object obtained in the constructor.
 */
#include "driver/GVContext.h"

#include <ov/IGVContext.h>

#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"

CGVContext::CGVContext() : m_clDataAccesses(7) {
  if (s_pclDriver != nullptr) m_pclError = s_pclDriver->pclAllocError();
  if (m_pclError != nullptr) m_pclError->AddRef();
}

CGVContext::~CGVContext() {
  if (m_pclError != nullptr) m_pclError->nRelease();
  m_pclError = nullptr;
  // The table's destructor gives back the data accesses' references.
}

CGVDataAccess* CGVContext::_pclAllocDataAccess(IGVDataSourceDescription* description,
                                               CGVConnectionDescription* connection, CGVError* error) {
  if (s_pclDriver == nullptr) return nullptr;
  return s_pclDriver->pclAllocDataAccess(description, connection, error);
}

CGVDataAccess* CGVContext::pclFindDataAccess(IGVContext* context) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  void* value;
  const uint64_t key = context->dwGetDataID();
  // The data number itself is passed as the pointer-sized key; it is not an address.
  if (!m_clDataAccesses.bGetElement(reinterpret_cast<const void*>(static_cast<uintptr_t>(key)), &value, nullptr)) return nullptr;
  auto* dataAccess = static_cast<CGVDataAccess*>(value);
  // Counted while the lock is still held, so a removal on another thread cannot release the object
  // between lookup and count.
  CGVRefHashTable<uint64_t, CGVDataAccess*>::_AddRef(dataAccess);
  return dataAccess;
}

CGVDataAccess* CGVContext::pclGetDataAccess(IGVContext* context, CGVConnectionDescription* connection,
                                            IGVDataSourceDescription* description, int* created) {
  // Held across lookup and registration, so two threads cannot both create an entry for one
  // number. pclFindDataAccess takes the same lock again inside.
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  *created = 0;
  CGVDataAccess* dataAccess = pclFindDataAccess(context);
  if (dataAccess != nullptr) return dataAccess;
  dataAccess = _pclAllocDataAccess(description, connection, m_pclError);
  if (dataAccess == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return nullptr;
  }
  // This reference is the caller's; the table takes its own when the object is registered.
  CGVRefHashTable<uint64_t, CGVDataAccess*>::_AddRef(dataAccess);
  _AddDataAccess(context, dataAccess);
  *created = 1;
  return dataAccess;
}

void CGVContext::_AddDataAccess(IGVContext* context, CGVDataAccess* dataAccess) {
  __AddDataAccess(context->dwGetDataID(), dataAccess);
}

void CGVContext::RemoveDataAccess(IGVContext* context, CGVDataAccess*) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  void* value;
  const uint64_t key = context->dwGetDataID();
  // Only the table's reference is given back, and only when an entry was found; references handed
  // out earlier stay with their holders.
  if (m_clDataAccesses.bDeleteElement(reinterpret_cast<const void*>(static_cast<uintptr_t>(key)), &value, nullptr))
    CGVRefHashTable<uint64_t, CGVDataAccess*>::_Release(static_cast<CGVDataAccess*>(value));
}
