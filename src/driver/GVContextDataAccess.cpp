// The operations of a context that reach into its data accesses.
#include "access/GVDataAccess.h"
#include "access/GVTable.h"
#include "driver/GVContext.h"
#include "driver/LibraryEntry.h"
#include "runtime/STR.h"

namespace {

// Names of tables compare as the host's locale does, ignoring case and
// accents.
bool bSameName(const wchar_t* a, const wchar_t* b) {
  // A null name reads as empty text, so a null and an empty name are equal here: searching for
  // null finds a data access that has no name.
  return STR_nCompareW(a != nullptr ? a : L"", b != nullptr ? b : L"", 3) == 0;
}

// The first data access of `accesses` on the connection whose name (as
// `nameOf` reads it) is `name`; borrowed.
template <class NameOf>
CGVDataAccess* FindNamed(CGVRefHashTable<uint64_t, CGVDataAccess*>& accesses, CGVConnectionDescription* connection,
                         const wchar_t* name, NameOf nameOf) {
  // The lock covers the whole walk, but it ends on return and no reference is taken, so a caller
  // that keeps the pointer must make sure the data access stays alive.
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  unsigned cursor = 0;
  void* value;
  while (accesses.bParseTable(&cursor, 0, &value, nullptr)) {
    auto* dataAccess = static_cast<CGVDataAccess*>(value);
    if (dataAccess->pclGetConnectionNoRef() == connection && bSameName(nameOf(dataAccess), name)) {
      // The walk is left before its end and must be closed explicitly; a walk that runs out, as
      // below, needs no such call.
      accesses.StopParsing();
      return dataAccess;
    }
  }
  return nullptr;
}

}  // namespace

void CGVContext::__AddDataAccess(uint64_t dataNumber, CGVDataAccess* dataAccess) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  // The table's reference is taken before the insertion, so no element sits in the table
  // uncounted. A refused insertion gives it back and leaves the data access's context unchanged.
  CGVRefHashTable<uint64_t, CGVDataAccess*>::_AddRef(dataAccess);
  if (!m_clDataAccesses.bAddElement(reinterpret_cast<void*>(static_cast<uintptr_t>(dataNumber)), dataAccess)) {
    CGVRefHashTable<uint64_t, CGVDataAccess*>::_Release(dataAccess);
    return;
  }
  dataAccess->SetContext(this);
}

void CGVContext::RemoveDataAccess(CGVDataAccess* dataAccess) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  unsigned cursor = 0;
  void* value;
  void* key;
  while (m_clDataAccesses.bParseTable(&cursor, 0, &value, &key)) {
    // The caller knows only the pointer, so the entry is found by value and the key that the walk
    // yields serves for the deletion.
    if (value != dataAccess) continue;
    m_clDataAccesses.StopParsing();
    // The reference is given back only when the entry really left the table; otherwise the table
    // would keep an element it no longer counts.
    if (m_clDataAccesses.bDeleteElement(key, &value, nullptr))
      CGVRefHashTable<uint64_t, CGVDataAccess*>::_Release(static_cast<CGVDataAccess*>(value));
    return;
  }
}

void CGVContext::CloseAllDataAccess() {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  unsigned cursor = 0;
  void* value;
  while (m_clDataAccesses.bParseTable(&cursor, 1, &value, nullptr)) {
    auto* dataAccess = static_cast<CGVDataAccess*>(value);
    if (dataAccess->bIsOpened()) dataAccess->bZFerme();
    // Its table lets it go too, and the memo of the last data access found
    // forgets it: the host context is gone.
    if (CGVTable* table = dataAccess->pclGetTableNoRef()) table->_ForgetDataAccess(dataAccess);
    CGVTable::g_ForgetDataAccess(dataAccess);
    // Released last, because this may be the final reference and the steps above still use the
    // pointer.
    CGVRefHashTable<uint64_t, CGVDataAccess*>::_Release(dataAccess);
  }
}

BOOL CGVContext::bZMode(const wchar_t* logicalName, _eGV_ZMODE mode) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  BOOL all = TRUE;
  unsigned cursor = 0;
  void* value;
  while (m_clDataAccesses.bParseTable(&cursor, 0, &value, nullptr)) {
    auto* dataAccess = static_cast<CGVDataAccess*>(value);
    // One refusal does not stop the walk: if the second of three matches refuses, the third still
    // gets the mode and the answer is FALSE. No match at all answers TRUE.
    if (bSameName(dataAccess->pszGetLogicalName(), logicalName) && !dataAccess->bZMode(mode)) all = FALSE;
  }
  // The default mode is set whatever the matches answered, and also when nothing matched.
  _SetDefaultMode(mode);
  return all;
}

CGVDataAccess* CGVContext::pclFindDataAccessByDBTableName(CGVConnectionDescription* connection, const wchar_t* name) {
  return FindNamed(m_clDataAccesses, connection, name,
                   [](const CGVDataAccess* dataAccess) { return dataAccess->pszGetDBTableName(); });
}

CGVDataAccess* CGVContext::pclFindDataAccessByAliasName(CGVConnectionDescription* connection, const wchar_t* name) {
  return FindNamed(m_clDataAccesses, connection, name,
                   [](const CGVDataAccess* dataAccess) { return dataAccess->pszGetAliasName(); });
}
