// The module's exported entry points and the process-wide state they set up.
//
// The host calls, in this order and from one thread: Execution 3985 (the
// component protocol), bInitLibrary with the library's own module handle,
// bDLLCompatible for its engine layer and its SQL engine, piQueryInterface,
// then works through the driver, releases every interface it obtained and
// ends with TermLibrary and Execution 4875. Nothing else is supported: the
// driver's operations need the lock that bInitLibrary creates, and no driver
// may outlive TermLibrary. The exports take no lock.
//
// The state below is plain globals, zero at load. bInitLibrary and
// TermLibrary write it before and after every other call; the stored host
// identifiers are written by bDLLCompatible and only read afterwards.
#pragma once

#include <cstdint>

#include <ov/IGVDriver.h>

#include "driver/RecursiveLock.h"
#include "runtime/Export.h"
#include "runtime/WinTypes.h"

class CGVDriver;

// Kinds of host module that bDLLCompatible knows, the level this library
// answers and the highest identifier it refuses.
enum : int {
  DLLCOMPATIBLE_KIND_ENGINE = 7,
  DLLCOMPATIBLE_KIND_SQLENGINE = 28,
  DLLCOMPATIBLE_OWN_LEVEL = 34,
};
constexpr unsigned int DLLCOMPATIBLE_LAST_REFUSED_ID = 33;

extern "C" {
// Counts the call; the first one starts the module with `module`, the
// library's own handle. Returns 1.
OV_EXPORT BOOL bInitLibrary(void* module);
// For kinds 7 and 28: stores the host module's identifier, writes this
// library's level (34) into *level (when a level is given) and answers
// whether the identifier is above 33. Any other kind: 0, nothing stored or
// written.
OV_EXPORT BOOL bDLLCompatible(int kind, unsigned int identifier, int* level);
// A new driver holding one host reference; it becomes the current driver.
// The argument is not used.
OV_EXPORT IGVDriver* piQueryInterface(int unused);
// Ends the module: the lock, the client-library binding and the common
// module state, each at most once. Does not count bInitLibrary down, so the
// module is never started again in this load. Returns 1.
OV_EXPORT BOOL TermLibrary();
}

// bInitLibrary calls so far; never counted down.
extern int32_t gnNbInitialisation;
// The handle given to the first bInitLibrary.
extern HINSTANCE s_hDllHandle;
// The host's engine-layer and SQL-engine identifiers (bDLLCompatible kinds 7
// and 28); 0 until stored, and reset by the module's start.
extern uint32_t s_nID_OVZB;
extern uint32_t s_nID_OVSQL;
// The one process-wide lock: it guards the driver's registries, contexts,
// statements and the client-library binding. Exists from the first
// bInitLibrary to TermLibrary.
extern CRecursiveLock m_gstDriverCriticalSection;
// The most recently created driver, through which objects that hold no
// driver of their own reach one; null once that driver is gone.
extern CGVDriver* s_pclDriver;
