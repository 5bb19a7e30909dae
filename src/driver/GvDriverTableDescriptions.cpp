// The table descriptions the driver reads for the host's operations (the
// description itself, whether a table exists): made by the driver's factory
// and read from the server through the back end's schema queries.
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/GvDriverCommon.h"
#include "driver/HeldRef.h"
#include "driver/LibraryEntry.h"
#include "model/GVDataSourceDescription.h"
#include "runtime/UserErrors.h"

using namespace gvdriver;

CGVDataSourceDescription* CGVDriver::_pclGetTableDesc(const wchar_t* table,
                                                      CGVConnectionDescription* connection) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CGVDataSourceDescription* made = pclAllocDataSourceDescription(connection, m_pclError);
  if (made == nullptr) {
    g_SetErrorNoMemory(m_pclError);
    return nullptr;
  }
  made->AddRef();
  CHeldRef<CGVDataSourceDescription> description(made);
  if (!description->bInitDataSourceDescriptionFromDB(table, 0)) {
    // A back end without a schema reader fails without saying why.
    if (m_pclError != nullptr && m_pclError->dwGetErrorId() == 0)
      _AddNotAvailable(kSiteNoSchemaReader, table);
    return nullptr;
  }
  return description.Detach();
}

int CGVDriver::_bTableExists(int* exists, const wchar_t* table, CGVConnectionDescription* connection) {
  if (!_bGiven(exists)) return 0;
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  const CHeldRef<CGVDataSourceDescription> description(_pclGetTableDesc(table, connection));
  if (description) {
    *exists = 1;
    return 1;
  }
  *exists = 0;
  return m_pclError != nullptr && m_pclError->nGetUserErrorCode() == kUserErrorTableNotFound ? 1 : 0;
}

IGVDataSourceDescription* CGVDriver::_piGetTableDesc(const wchar_t* table,
                                                     CGVConnectionDescription* connection) {
  // The internal reference of the reading gives way to the host's.
  const CHeldRef<CGVDataSourceDescription> description(_pclGetTableDesc(table, connection));
  if (!description) return nullptr;
  description->ExternalAddRef();
  return description.get();
}
