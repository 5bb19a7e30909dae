// The table object: life, counts, identification, where errors go, and the
// answers it gives by itself.
#include "access/GVTable.h"

#include <ov/IGVContext.h>
#include <ov/IGVDataSourceDescription.h>
#include <ov/SQLParserInformation.h>

#include <cstdarg>

#include "access/GVTableCommon.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVContext.h"
#include "driver/GVError.h"
#include "driver/GVHostCall.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "driver/LibraryEntry.h"
#include "runtime/UserErrors.h"

using namespace gvtable;

// The table takes its own references on the connection and the description, either of which may be
// null. The destructor gives both back; the connection's goes earlier when the driver ends first.
CGVTable::CGVTable(const wchar_t* identification, IGVDataSourceDescription* description,
                   CGVConnectionDescription* connection, CGVError*)
    : m_pclDriver(s_pclDriver),
      m_pclConnection(connection),
      m_piDescription(description),
      m_csIdentification(identification),
      m_clDataAccesses(7) {
  if (m_pclConnection != nullptr) m_pclConnection->AddRef();
  if (m_piDescription != nullptr) m_piDescription->ExternalAddRef();
}

CGVTable::~CGVTable() {
  // The data accesses first: they may still reach the description and the
  // connection while they close.
  _ReleaseDataAccesses();
  if (m_piDescription != nullptr) m_piDescription->nExternalRelease();
  m_piDescription = nullptr;
  // After _DriverEnded the connection is already null and this step is skipped, so its reference
  // is given back once.
  if (m_pclConnection != nullptr) {
    if (m_pclDriver != nullptr)
      m_pclDriver->nReleaseConnection(m_pclConnection);
    else
      m_pclConnection->nRelease();
  }
  m_pclConnection = nullptr;
  SetQueryBindVariable(nullptr);
}

// The driver's count and the host's are kept apart, and the table is deleted only when both are
// zero. When this one reaches zero while the host still holds the table, the deletion is left to
// nExternalRelease. The count is returned from a local because the object may be gone by then.
int CGVTable::nRelease() {
  if (m_nRefCount <= 0) return 0;
  const int left = --m_nRefCount;
  if (left == 0 && m_nExternalRefCount == 0) delete this;
  return left;
}

void CGVTable::ExternalAddRef() {
  g_TableEntry(this, [&] {
    CRecursiveLockGuard lock(m_gstDriverCriticalSection);
    m_nExternalRefCount++;
  });
}

int CGVTable::nExternalRelease() {
  return g_TableEntry(this, 0, [&] {
    CRecursiveLockGuard lock(m_gstDriverCriticalSection);
    // The host gives back only what it took.
    if (m_nExternalRefCount <= 0) return 0;
    const int left = --m_nExternalRefCount;
    if (left > 0) return left;
    // Nothing of the driver holds the table any more (its driver has ended,
    // or it was never registered): the host's was the last reference.
    if (m_nRefCount == 0) {
      delete this;
      return 0;
    }
    // With an internal count of 3, for example, the host's last release returns 0 and the table
    // lives on; nRelease deletes it when that count falls to zero, the host's being zero already.
    if (m_pclDriver == nullptr || m_nRefCount != 1) return 0;
    // Only the registry holds the table: a second reference for the
    // driver's release, which then takes the table out of the registry.
    m_nRefCount = 2;
    return m_pclDriver->nReleaseTable(this);
  });
}

// Null once the driver has ended, so callers must test the result.
CGVError* CGVTable::pclGetError() const { return m_pclDriver != nullptr ? m_pclDriver->pclGetError() : nullptr; }

IGVError* CGVTable::piGetLastError() { return pclGetError(); }

IGVError* CGVTable::piGetLastError(IGVContext* context) {
  return g_TableEntry(this, static_cast<IGVError*>(nullptr), [&]() -> IGVError* {
    if (m_pclDriver == nullptr) return nullptr;
    CRecursiveLockGuard lock(m_gstDriverCriticalSection);
    // The context's own error comes first. A null context, one the driver does not find, or one
    // without an error object falls back to the driver's error.
    if (context != nullptr) {
      CHeldRef<CGVContext> driverContext(m_pclDriver->pclFindContext(context));
      // Borrowed: the context keeps its error object as long as it lives.
      if (driverContext && driverContext->pclGetError() != nullptr) return driverContext->pclGetError();
    }
    return pclGetError();
  });
}

IGVDataSourceDescription* CGVTable::piGetDataSourceDescription() {
  return g_TableEntry(this, static_cast<IGVDataSourceDescription*>(nullptr), [&]() -> IGVDataSourceDescription* {
    CRecursiveLockGuard lock(m_gstDriverCriticalSection);
    // The caller receives a reference of its own and must give it back with nExternalRelease; a
    // null description is returned as it is.
    if (m_piDescription != nullptr) m_piDescription->ExternalAddRef();
    return m_piDescription;
  });
}

const wchar_t* CGVTable::pszGetLogicalName() {
  const wchar_t* name = m_piDescription != nullptr ? m_piDescription->pszGetLogicalName() : nullptr;
  // A missing description or name becomes an empty text, so callers may pass the result on without
  // testing it.
  return name != nullptr ? name : L"";
}

const wchar_t* CGVTable::pszGetDBTableName() {
  const wchar_t* name = m_piDescription != nullptr ? m_piDescription->pszGetDBTableName() : nullptr;
  return name != nullptr ? name : L"";
}

void CGVTable::SetQueryBindVariable(IGVQueryParametersValue* values) {
  if (values == m_piQueryParameters) return;
  // The new values are referenced and stored before the old ones are released, so the member does
  // not point at released values while that release runs. Passing null just lets go of what is
  // held, as the destructor does.
  if (values != nullptr) values->ExternalAddRef();
  IGVQueryParametersValue* kept = m_piQueryParameters;
  m_piQueryParameters = values;
  if (kept != nullptr) kept->nExternalRelease();
}

void CGVTable::_DriverEnded() {
  if (m_pclDriver == nullptr) return;
  // The order matters: the data accesses close while the connection and driver are still set, the
  // connection goes back through the driver, and the driver pointer is cleared last. A second call
  // then returns at once. The description stays until the destructor.
  _ReleaseDataAccesses();
  if (m_pclConnection != nullptr) m_pclDriver->nReleaseConnection(m_pclConnection);
  m_pclConnection = nullptr;
  m_pclDriver = nullptr;
}

// ---- Errors ----

void CGVTable::_AddUserError(eGV_ERRORTYPE type, int site, bool withConnection, const wchar_t* item,
                             unsigned userError, ...) {
  CGVError* error = pclGetError();
  // With no error object the message is dropped, and the return comes before va_start so that no
  // argument list is left open.
  if (error == nullptr) return;
  va_list args;
  va_start(args, userError);
  error->AddNamedErrorList(type, kDebugClassTable, site, withConnection ? m_pclConnection : nullptr,
                           pszGetLogicalName(), item, userError, args);
  va_end(args);
}

void CGVTable::_AddNoDataAccess(int site, bool withConnection) {
  _AddUserError(GV_ERRORTYPE_GENERAL, site, withConnection, nullptr, kUserErrorNotOpenInContext, pszGetLogicalName());
}

int CGVTable::_nNotSupported(IGVContext* context, int site) {
  _AddUserError(GV_ERRORTYPE_NOTSUPPORTED, site, true, nullptr, kUserErrorNotAvailable);
  // The error is copied only after it has been recorded, so that piGetLastError finds it through
  // the context too. The 0 returned is what the unsupported operations hand back to the host.
  _SetContextLastGVError(context, pclGetError());
  return 0;
}

int CGVTable::_nBadArgument(IGVContext* context, int site) {
  _AddUserError(GV_ERRORTYPE_GENERAL, site, false, nullptr, kUserErrorInvalidParameter);
  _SetContextLastGVError(context, pclGetError());
  return 0;
}

void CGVTable::_SetContextLastGVError(IGVContext* context, CGVError* error) {
  if (context == nullptr || error == nullptr || m_pclDriver == nullptr) return;
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CHeldRef<CGVContext> driverContext(m_pclDriver->pclFindContext(context));
  // The context receives a copy in its own error object, so a later error recorded in the driver's
  // does not replace it there.
  if (driverContext && driverContext->pclGetError() != nullptr) driverContext->pclGetError()->Copy(error);
}

// ---- Operations this driver does not offer ----

void CGVTable::FreeMemory(IGVContext* context, void**) {
  // The memory is the host's and stays as it is.
  g_TableEntry(this, [&] { _nNotSupported(context, kSiteFreeMemory); });
}

int CGVTable::bZInterditModif(IGVContext* context) {
  return g_TableEntry(this, 0, [&] { return _nNotSupported(context, kSiteInterditModif); });
}

int CGVTable::bZFinInterditModif(IGVContext* context) {
  return g_TableEntry(this, 0, [&] { return _nNotSupported(context, kSiteFinInterditModif); });
}

int CGVTable::bCalculateKeyValue(IGVContext* context, const wchar_t*, void**, const void*, unsigned int*,
                                 unsigned short, int) {
  // Only the context is used; the other arguments are neither read nor written.
  return g_TableEntry(this, 0, [&] { return _nNotSupported(context, kSiteCalculateKeyValue); });
}

// ---- The host's SQL engine ----

bool CGVTable::_bCheckSQLEngine(ISQLParserInformation* parse) {
  // The check passes without asking when there is no parser or driver, or when an earlier check
  // succeeded. A refusal is not remembered, so the next call asks the engine again.
  if (parse == nullptr || m_pclDriver == nullptr || m_pclDriver->bSQLEngineChecked()) return true;
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  const int answered = parse->bGetEngineIdentifier(static_cast<int>(gstMyModuleInfo76.moduleNumber), DLLCOMPATIBLE_OWN_LEVEL, &s_nID_OVSQL);
  if (answered == 0) {
    _AddUserError(GV_ERRORTYPE_GENERAL, kSiteSQLEngineSilent, true, nullptr, kUserErrorIncompatibleModules,
                  kDriverFileName, kSQLEngineFileName);
    return false;
  }
  // The limit itself is refused: an identifier equal to it fails and the next higher one passes.
  // The two file names are given in the reverse order of the message above, the engine's first.
  if (s_nID_OVSQL <= DLLCOMPATIBLE_LAST_REFUSED_ID) {
    _AddUserError(GV_ERRORTYPE_GENERAL, kSiteSQLEngineOld, true, nullptr, kUserErrorIncompatibleModules,
                  kSQLEngineFileName, kDriverFileName);
    return false;
  }
  m_pclDriver->SetSQLEngineChecked();
  return true;
}
