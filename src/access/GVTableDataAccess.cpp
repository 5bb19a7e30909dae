// The table's side of its data accesses: finding the one of the calling
// context (through the process-wide memo of the last one found, else the
// driver's context), making it, and taking it out again.
#include <ov/IGVContext.h>

#include <cstdint>

#include "access/GVDataAccess.h"
#include "access/GVTable.h"
#include "access/GVTableCommon.h"
#include "driver/GVContext.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "driver/LibraryEntry.h"

void CGVTable::g_ForgetDataAccess(const CGVDataAccess* dataAccess) {
  if (dataAccess != nullptr && g_pclLastDataAccess == dataAccess) g_pclLastDataAccess = nullptr;
}

const CGVDataAccess* CGVTable::g_pclGetMemoDataAccess() { return g_pclLastDataAccess; }

CGVDataAccess* CGVTable::_pclFindDataAccess(IGVContext* context) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  return _pclFindDataAccessLocked(context);
}

CGVDataAccess* CGVTable::_pclFindDataAccessInContext(IGVContext* context) {
  CHeldRef<CGVContext> driverContext(m_pclDriver->pclFindContext(context));
  if (!driverContext) return nullptr;
  CGVDataAccess* dataAccess = driverContext->pclFindDataAccess(context);
  if (dataAccess != nullptr) {
    g_dwLastCtxID = context->dwGetCtxID();
    g_dwLastDataID = context->dwGetDataID();
    g_pclLastDataAccess = dataAccess;
  }
  return dataAccess;
}

CGVDataAccess* CGVTable::_pclGetDataAccess(IGVContext* context, int* created) {
  *created = 0;
  if (context == nullptr || m_pclDriver == nullptr) return nullptr;
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  int contextCreated;
  // A context made here stays registered even when no data access can be
  // made in it.
  CHeldRef<CGVContext> driverContext(m_pclDriver->pclGetContext(context, &contextCreated));
  if (!driverContext) return nullptr;
  CGVDataAccess* dataAccess = driverContext->pclGetDataAccess(context, m_pclConnection, m_piDescription, created);
  if (dataAccess != nullptr && *created) {
    __AddDataAccess(dataAccess);
    // Not counted: the table outlives every data access it holds.
    dataAccess->SetTable(this);
  }
  return dataAccess;
}

void CGVTable::__AddDataAccess(CGVDataAccess* dataAccess) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CGVRefHashTable<CGVDataAccess*, CGVDataAccess*>::_AddRef(dataAccess);
  if (!m_clDataAccesses.bAddElement(dataAccess, dataAccess))
    CGVRefHashTable<CGVDataAccess*, CGVDataAccess*>::_Release(dataAccess);
}

void CGVTable::_RemoveDataAccess(IGVContext* context, CGVDataAccess* dataAccess) {
  if (context == nullptr || m_pclDriver == nullptr) return;
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CGVContext* driverContext = m_pclDriver->pclFindContext(context);
  if (driverContext == nullptr) return;
  driverContext->RemoveDataAccess(context, dataAccess);
  _ForgetDataAccess(dataAccess);
  // Takes the context out of the registry when it holds no data access any
  // more.
  m_pclDriver->nReleaseContext(context, driverContext);
}

void CGVTable::_ForgetDataAccess(CGVDataAccess* dataAccess) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  g_ForgetDataAccess(dataAccess);
  void* value;
  if (m_clDataAccesses.bDeleteElement(dataAccess, &value, nullptr))
    CGVRefHashTable<CGVDataAccess*, CGVDataAccess*>::_Release(static_cast<CGVDataAccess*>(value));
}

void CGVTable::CancelRecordLock(IGVConnectionDescription* connection, CGVTransaction* transaction) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  unsigned cursor = 0;
  void* value;
  while (m_clDataAccesses.bParseTable(&cursor, 0, &value, nullptr)) {
    auto* dataAccess = static_cast<CGVDataAccess*>(value);
    CGVConnectionDescription* own = dataAccess->pclGetConnectionNoRef();
    if (own != nullptr && own->piGetHostDescription() == connection)
      dataAccess->CancelRecordLock(connection, transaction);
  }
}

void CGVTable::SetTransactionTermined() {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  unsigned cursor = 0;
  void* value;
  while (m_clDataAccesses.bParseTable(&cursor, 0, &value, nullptr))
    static_cast<CGVDataAccess*>(value)->SetTransactionTermined();
}

void CGVTable::_ReleaseDataAccesses() {
  unsigned cursor = 0;
  void* value;
  while (m_clDataAccesses.bParseTable(&cursor, 1, &value, nullptr)) {
    auto* dataAccess = static_cast<CGVDataAccess*>(value);
    // A context may hold it on: it must not reach this table any more.
    dataAccess->SetTable(nullptr);
    g_ForgetDataAccess(dataAccess);
    CGVRefHashTable<CGVDataAccess*, CGVDataAccess*>::_Release(dataAccess);
  }
}
