// The table's operations over the data accesses of every context at once:
// closing them all or those of one context, the automatic filter, finding
// one by context number, telling the others of a write, and whether a
// host query must be closed before another runs. No slot reaches them.
#include <ov/IGVContext.h>

#include <cstdint>
#include <vector>

#include "access/GVDataAccess.h"
#include "access/GVTable.h"
#include "driver/GVContext.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "driver/LibraryEntry.h"
#include "runtime/STR.h"

namespace {

// Logical names compare as the host's locale does, ignoring case and
// accents.
bool bSameName(const wchar_t* a, const wchar_t* b) {
  return STR_nCompareW(a != nullptr ? a : L"", b != nullptr ? b : L"", 3) == 0;
}

}  // namespace

std::vector<CHeldRef<CGVDataAccess>> CGVTable::_HeldDataAccesses(IGVContext* context) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  std::vector<CHeldRef<CGVDataAccess>> held;
  const uint64_t number = context != nullptr ? context->dwGetCtxID() : 0;
  unsigned cursor = 0;
  void* value;
  while (m_clDataAccesses.bParseTable(&cursor, 0, &value, nullptr)) {
    auto* dataAccess = static_cast<CGVDataAccess*>(value);
    if (context != nullptr && dataAccess->dwGetContextID() != number) continue;
    dataAccess->AddRef();
    held.emplace_back(dataAccess);
  }
  return held;
}

int CGVTable::bCloseAllDataAccess() {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  int all = 1;
  for (CHeldRef<CGVDataAccess>& dataAccess : _HeldDataAccesses(nullptr))
    if (!dataAccess->bZFerme()) all = 0;
  return all;
}

int CGVTable::bCloseAllDataAccess(IGVContext* context, const wchar_t* logicalName) {
  if (context == nullptr || m_pclDriver == nullptr) return 1;
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  int all = 1;
  for (CHeldRef<CGVDataAccess>& dataAccess : _HeldDataAccesses(context)) {
    if (!bSameName(dataAccess->pszGetLogicalName(), logicalName)) continue;
    if (!dataAccess->bZFerme()) all = 0;
    // Each leaves the entry of its own data number: the host context
    // given names one data number only, while a context number holds the
    // data accesses of several.
    CGVContext* driverContext = m_pclDriver->pclFindContext(context);
    if (driverContext == nullptr) continue;
    driverContext->RemoveDataAccess(dataAccess.get());
    _ForgetDataAccess(dataAccess.get());
    m_pclDriver->nReleaseContext(context, driverContext);
  }
  return all;
}

int CGVTable::bFiltreAuto(IGVContext* context, int on, const wchar_t* name, const wchar_t* linked,
                          IGVDataSourceDescription* description) {
  if (context == nullptr) return 1;
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  const bool every = name != nullptr && name[0] == L'*';
  int all = 1;
  for (CHeldRef<CGVDataAccess>& dataAccess : _HeldDataAccesses(context)) {
    if (!every && !bSameName(dataAccess->pszGetLogicalName(), name)) continue;
    if (!dataAccess->bSetFiltreAuto(on, name, linked, description)) all = 0;
  }
  return all;
}

int CGVTable::bFiltreAuto(IGVContext* context, int on, const wchar_t* name) {
  if (context == nullptr) return 1;
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  for (CHeldRef<CGVDataAccess>& dataAccess : _HeldDataAccesses(context)) {
    if (!bSameName(dataAccess->pszGetLogicalName(), name)) continue;
    dataAccess->SetFiltreAuto(on);
    break;
  }
  return 1;
}

CGVDataAccess* CGVTable::pclFindDataAccessByContext(uint64_t contextNumber) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  unsigned cursor = 0;
  void* value;
  while (m_clDataAccesses.bParseTable(&cursor, 0, &value, nullptr)) {
    auto* dataAccess = static_cast<CGVDataAccess*>(value);
    if (dataAccess->dwGetContextID() != contextNumber) continue;
    m_clDataAccesses.StopParsing();
    dataAccess->AddRef();
    return dataAccess;
  }
  return nullptr;
}

void CGVTable::NotifyDataAccessOperation(CGVDataAccess* writer, eGVQUERYTYPE kind, CGVStatement* statement,
                                         unsigned int flags) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  for (CHeldRef<CGVDataAccess>& dataAccess : _HeldDataAccesses(nullptr))
    if (dataAccess.get() != writer) dataAccess->NotifyOperation(kind, statement, flags);
}

int CGVTable::bNeedCloseQuery(IGVContext* context, ISQLParserInformation* parse) {
  int created = 0;
  CHeldRef<CGVDataAccess> dataAccess(_pclGetDataAccess(context, &created));
  if (!dataAccess || created) return 0;
  return dataAccess->bSameQuery(parse) ? 0 : 1;
}

void CGVTable::_SetLastGVError(IGVContext* context, CGVError* error) {
  _SetContextLastGVError(context, error);
  CGVError* own = pclGetError();
  if (own != nullptr && error != nullptr) own->Copy(error);
}
