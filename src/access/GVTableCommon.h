// What the files of the table object (GVTable*.cpp) share: the raising
// sites of its errors, the file names its SQL-engine check reports, and the
// guard that keeps exceptions inside its host-facing slots. Nothing outside
// those files includes it.
#pragma once

#include <ov/IGVContext.h>

#include <utility>

#include "access/GVDataAccess.h"
#include "access/GVTable.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/GVHostCall.h"
#include "driver/HeldRef.h"
#include "driver/HostEntryGuard.h"

namespace gvtable {

// Raising sites of the table (debug class 6).
inline constexpr int kSiteSQLEngineSilent = 1;  // the host's SQL engine gave no identifier
inline constexpr int kSiteSQLEngineOld = 2;     // its identifier is too old
inline constexpr int kSiteInterditModif = 3;
inline constexpr int kSiteFinInterditModif = 4;
inline constexpr int kSiteCalculateKeyValue = 5;
inline constexpr int kSiteFreeMemory = 6;
inline constexpr int kSiteNoDataAccess = 7;        // a forward without a data access
inline constexpr int kSiteRecNumNoDataAccess = 8;  // the same for llGetRecNum
inline constexpr int kSiteBadArgument = 9;         // a null out pointer or a direction outside 0-3

// The two modules the SQL-engine check names.
#if defined(_WIN64)
inline constexpr const wchar_t* kDriverFileName = L"ov220maria64.dll";
inline constexpr const wchar_t* kSQLEngineFileName = L"ov220sql64.dll";
#elif defined(_WIN32)
inline constexpr const wchar_t* kDriverFileName = L"ov220maria.dll";
inline constexpr const wchar_t* kSQLEngineFileName = L"ov220sql.dll";
#else
inline constexpr const wchar_t* kDriverFileName = L"ov220maria64.so";
inline constexpr const wchar_t* kSQLEngineFileName = L"ov220sql64.so";
#endif

// Runs a slot's work and answers its result, or `failed` after recording
// what it threw on the table's error object.
template <class Result, class Work>
Result g_TableEntry(CGVTable* table, Result failed, Work&& work) noexcept {
  return g_HostEntry(table, failed, std::forward<Work>(work));
}

// The same for a slot called for a host context: what the work threw goes
// to the context's error object as well, the one the host reads.
template <class Result, class Work>
Result g_TableEntry(CGVTable* table, IGVContext* context, Result failed, Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    CGVError* error = table->pclGetError();
    g_ReportHostEntryException(error);
    try {
      table->_SetContextLastGVError(context, error);
    } catch (...) {
      // The copy ran out of memory as well: the driver's error object
      // keeps the report.
    }
    return failed;
  }
}

// The same for a slot that answers nothing.
template <class Work>
void g_TableEntry(CGVTable* table, Work&& work) noexcept {
  try {
    work();
  } catch (...) {
    g_ReportHostEntryException(table->pclGetError());
  }
}

}  // namespace gvtable

// The calling context's data access: the memo's when the context's two
// numbers are the memo's, else the one its driver context holds (whose
// registry keeps its own reference, so that none is needed here while the
// lock is kept).
inline CGVDataAccess* CGVTable::_pclFindDataAccessLockedNoRef(IGVContext* context) {
  if (context == nullptr || m_pclDriver == nullptr) return nullptr;
  if (g_pclLastDataAccess != nullptr && context->dwGetCtxID() == g_dwLastCtxID &&
      context->dwGetDataID() == g_dwLastDataID)
    return g_pclLastDataAccess;
  CGVDataAccess* dataAccess = _pclFindDataAccessInContext(context);
  if (dataAccess != nullptr) dataAccess->nRelease();
  return dataAccess;
}

// The same with one reference for the caller.
inline CGVDataAccess* CGVTable::_pclFindDataAccessLocked(IGVContext* context) {
  CGVDataAccess* dataAccess = _pclFindDataAccessLockedNoRef(context);
  if (dataAccess != nullptr) dataAccess->AddRef();
  return dataAccess;
}

// The forwarding templates of the table's slots (declared in GVTable.h);
// every file of slots instantiates them.

template <class Result, class Work>
Result CGVTable::_Forward(IGVContext* context, unsigned how, Work&& work) {
  return gvtable::g_TableEntry(this, context, Result(0), [&]() -> Result {
    if (m_pclDriver == nullptr) return 0;
    CGVHostCall call;
    const bool reset = (how & kForwardNoReset) == 0;
    CGVError* error = m_pclDriver->pclGetError();
    if (reset && error != nullptr) error->Reset();
    // The host call holds the process-wide lock.
    const bool noWait = (how & kForwardNoWait) != 0;
    CGVDataAccess* const dataAccess =
        noWait ? _pclFindDataAccessLockedNoRef(context) : _pclFindDataAccessLocked(context);
    CHeldRef<CGVDataAccess> held(noWait ? nullptr : dataAccess);
    if (dataAccess == nullptr) {
      if (context != nullptr && (how & kForwardNoneIsDone) != 0) return 1;
      if (reset)
        _AddNoDataAccess(gvtable::kSiteNoDataAccess, false);
      else
        _AddNoDataAccess(gvtable::kSiteRecNumNoDataAccess, true);
      return 0;
    }
    if (reset) dataAccess->pclGetErrorNoRef()->Reset();
    return work(dataAccess);
  });
}

template <class Work>
int CGVTable::_OnContext(IGVContext* context, Work&& work) {
  return gvtable::g_TableEntry(this, context, 0, [&]() -> int {
    if (m_pclDriver == nullptr) return 0;
    CGVHostCall call;
    if (context == nullptr) {
      _AddNoDataAccess(gvtable::kSiteNoDataAccess, false);
      return 0;
    }
    return work();
  });
}
