// The operations of a context that reach into its data accesses.
//
// TO BE COMPLETED with the data access class: until it exists the factory
// makes no data access, so the table of a context is always empty and these
// bodies only keep the table and the default mode right. What each still
// lacks is said where it belongs.
#include <cstdlib>

#include "driver/GVContext.h"
#include "driver/LibraryEntry.h"

void CGVContext::__AddDataAccess(uint64_t dataNumber, CGVDataAccess* dataAccess) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CGVRefHashTable<uint64_t, CGVDataAccess*>::_AddRef(dataAccess);
  m_clDataAccesses.bAddElement(reinterpret_cast<void*>(static_cast<uintptr_t>(dataNumber)), dataAccess);
  // TO BE COMPLETED: dataAccess->SetContext(this).
}

void CGVContext::CloseAllDataAccess() {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  unsigned cursor = 0;
  void* value;
  // TO BE COMPLETED: an open data access is closed (bIsOpened, bZFerme) first.
  while (m_clDataAccesses.bParseTable(&cursor, 1, &value, nullptr))
    CGVRefHashTable<uint64_t, CGVDataAccess*>::_Release(static_cast<CGVDataAccess*>(value));
}

BOOL CGVContext::bZMode(const wchar_t*, _eGV_ZMODE mode) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  // TO BE COMPLETED: every data access whose logical name matches takes the
  // mode, and the answer is the AND of theirs.
  _SetDefaultMode(mode);
  return TRUE;
}

CGVDataAccess* CGVContext::pclFindDataAccessByDBTableName(CGVConnectionDescription*, const wchar_t*) {
  return nullptr;
}

CGVDataAccess* CGVContext::pclFindDataAccessByAliasName(CGVConnectionDescription*, const wchar_t*) {
  return nullptr;
}
