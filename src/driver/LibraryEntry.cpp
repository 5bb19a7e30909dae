#include "driver/LibraryEntry.h"

#include "driver/GVFunctionLoader.h"
#include "driver/GVHostCall.h"
#include "driver/GvDriver.h"
#include "driver/HostEntryGuard.h"
#include "hostvalues/MainCommun.h"
#include "mariadb/MySQLDriver.h"

int32_t gnNbInitialisation = 0;
HINSTANCE s_hDllHandle = nullptr;
uint32_t s_nID_OVZB = 0;
uint32_t s_nID_OVSQL = 0;
CRecursiveLock m_gstDriverCriticalSection;
CGVDriver* s_pclDriver = nullptr;

BOOL bInitLibrary(void* module) {
  return g_HostEntry(nullptr, FALSE, [&]() -> BOOL {
    if (++gnNbInitialisation <= 1) CGVDriver::g_GVInitModule(static_cast<HINSTANCE>(module));
    return TRUE;
  });
}

BOOL bDLLCompatible(int kind, unsigned int identifier, int* level) {
  uint32_t* stored;
  switch (kind) {
    case DLLCOMPATIBLE_KIND_ENGINE:
      stored = &s_nID_OVZB;
      break;
    case DLLCOMPATIBLE_KIND_SQLENGINE:
      stored = &s_nID_OVSQL;
      break;
    default:
      return FALSE;
  }
  *stored = identifier;
  if (level != nullptr) *level = DLLCOMPATIBLE_OWN_LEVEL;
  return identifier > DLLCOMPATIBLE_LAST_REFUSED_ID ? TRUE : FALSE;
}

IGVDriver* piQueryInterface(int) {
  // No error object exists before the driver: a failure answers null.
  return g_HostEntry(nullptr, nullptr, []() -> IGVDriver* {
    CMySQLDriver* driver = new (std::nothrow) CMySQLDriver();
    if (driver == nullptr) return nullptr;
    s_pclDriver = driver;
    driver->ExternalAddRef();
    driver->bInitDriver();
    return driver;
  });
}

BOOL TermLibrary() {
  return g_HostEntry(nullptr, FALSE, []() -> BOOL {
    CMySQLDriver::g_GVTermModule();
    return TRUE;
  });
}

// The module's start and end belong to the driver class but live here, with
// the state they set up.
int CGVDriver::g_GVInitModule(HINSTANCE module) {
  s_hDllHandle = module;
  CMainCommun76::bInitLibraryCommon(module);
  s_nID_OVZB = 0;
  s_nID_OVSQL = 0;
  m_gstDriverCriticalSection.bCreate();
  return 1;
}

int CGVDriver::g_GVTermModule() {
  // The lock goes only once no call of another thread still waits on the
  // server and would take it back, and no thread holds it.
  CGVHostCall::g_EndLockAfterHostCalls();
  CGVFunctionLoader::g_Term();
  CMainCommun76::bTermLibraryCommon();
  return 1;
}
