// The driver object's life, its reports, and the operations it runs for
// itself: identifications, the SQL-function interface and the lists it asks
// of that interface.
#include "driver/GvDriver.h"

#include <ov/IGVContext.h>

#include <cstdarg>

#include "driver/GVDriverSQL.h"
#include "driver/GVError.h"
#include "driver/GVHostCall.h"
#include "driver/GvDriverCommon.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/ConvertKey.h"
#include "runtime/ModuleInfo.h"
#include "runtime/UserErrors.h"
#include "runtime/XErrorModule76.h"

using namespace gvdriver;

int s_bGPFCatched = 0;

namespace {

// The collation of the sortable keys: the current driver's database-engine
// interface, whichever driver is current when a key is built.
IZBForGV* CurrentCollationHost() { return s_pclDriver != nullptr ? s_pclDriver->piGetZB() : nullptr; }

}  // namespace

CGVDriver::CGVDriver() : m_clConnections(7), m_clTables(7), m_clContexts(7) {
  CConvertKey::g_SetCollationHost(&CurrentCollationHost);
}

CGVDriver::~CGVDriver() {
  if (m_pclError != nullptr) m_pclError->Reset();
  _Term();
  if (s_pclDriver == this) s_pclDriver = nullptr;
}

void CGVDriver::_Term() {
  // The SQL-function interface first: its statements give their
  // connections back. A host that still holds it deletes it with its last
  // host reference.
  if (m_pclDriverSQL != nullptr) m_pclDriverSQL->nRelease();
  m_pclDriverSQL = nullptr;
  // Contexts first: their data accesses hold tables' and connections'
  // references.
  unsigned cursor = 0;
  void* value;
  while (m_clContexts.bParseTable(&cursor, 1, &value, nullptr))
    CGVRefHashTable<uint64_t, CGVContext*>::_Release(static_cast<CGVContext*>(value));
  _TermTables();
  cursor = 0;
  void* key;
  while (m_clConnections.bParseTable(&cursor, 1, &value, &key)) {
    auto* connection = static_cast<CGVConnectionDescription*>(value);
    // A connection that the host left open also gives back the host's open
    // reference, so that it is closed and deleted with the driver.
    if (!connection->bGetAutoClose()) {
      connection->SetAutoClose(TRUE);
      connection->nRelease();
    }
    CContainerMemory::Del(key);
    CRefStringHashTable<CGVConnectionDescription*>::_Release(connection);
  }
  m_clConnections.ForgetLastFound();
  m_pclError.Stop();
  _BeforeDeath();
}

int CGVDriver::nExternalRelease() {
  int left = --m_nExternalRefCount;
  if (left == 0) {
    // A call of another thread that still waits on the server keeps its
    // connection and this driver: the end waits for it.
    CGVHostCall::g_WaitForNoHostCall();
    delete this;
  }
  return left;
}

int CGVDriver::bInitDriver() {
  AllocError();
  return 1;
}

void CGVDriver::AllocError() {
  m_pclError.Start([this] { return pclAllocError(); });
}

void CGVDriver::g_SetErrorNoMemory(CGVError* error) {
  if (error == nullptr) return;
  _CXErrorModule76 noMemory;
  noMemory.SetErrorNoMemory();
  error->AddError(GV_ERRORTYPE_GENERAL, &noMemory, nullptr);
}

void CGVDriver::_AddReport(eGV_ERRORTYPE type, int classNumber, int site, const wchar_t* table, unsigned userError,
                           ...) {
  if (m_pclError == nullptr) return;
  va_list args;
  va_start(args, userError);
  m_pclError->AddNamedErrorList(type, classNumber, site, nullptr, table, nullptr, userError, args);
  va_end(args);
}

void CGVDriver::_AddLockOutsideTransaction(int classNumber, int site, CGVConnectionDescription* connection) {
  if (m_pclError != nullptr)
    m_pclError->AddError(GV_ERRORTYPE_GENERAL, kUserErrorLockOutsideTransaction, classNumber, site, connection);
}

bool CGVDriver::_bGiven(const void* argument) {
  if (argument != nullptr) return true;
  _AddReport(GV_ERRORTYPE_GENERAL, kDebugClassDriver, kSiteNullArgument, nullptr, kUserErrorInvalidParameter);
  return false;
}

void CGVDriver::_AddUnknownConnection(int classNumber, int site, IGVConnectionDescription* connection) {
  const STConnectionNameHolder* holder = connection != nullptr ? connection->pclGetConnectionName() : nullptr;
  const wchar_t* name = holder != nullptr ? holder->pszName : nullptr;
  _AddReport(GV_ERRORTYPE_GENERAL, classNumber, site, nullptr, kUserErrorUnknownConnection, TextOrEmpty(name));
}

void CGVDriver::_AddNotAvailable(int site, const wchar_t* table) {
  _AddReport(GV_ERRORTYPE_NOTSUPPORTED, kDebugClassDriver, site, table, kUserErrorNotAvailable);
}

int CGVDriver::bSetCharset(unsigned int, void*) { return 1; }

int CGVDriver::bBuildCnxIdentification(CTString* identification, IGVConnectionDescription* connection) {
  return CGVConnectionDescription::g_bBuildIdentification(identification, connection);
}

CGVDriverSQL* CGVDriver::pclGetDriverSQL() {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  if (m_pclDriverSQL == nullptr) {
    m_pclDriverSQL = _pclAllocDriverSQL(m_pclError);
    if (m_pclDriverSQL != nullptr) m_pclDriverSQL->AddRef();
  }
  return m_pclDriverSQL;
}

CGVDriverSQL* CGVDriver::s_pclGetDriverSQL() {
  return s_pclDriver != nullptr ? s_pclDriver->pclGetDriverSQL() : nullptr;
}

void CGVDriver::OnFatalErrorAddDebugMessage(CGVError*, CGVConnectionDescription*) {}

int CGVDriver::_bGetDatabaseList(CXYString<wchar_t>* list, CGVConnectionDescription* connection,
                                 unsigned int flags) {
  CGVDriverSQL* driverSQL = _pclDriverSQLForList(connection);
  return driverSQL != nullptr && _bGiven(list) ? driverSQL->bGetDatabaseList(list, connection, flags) : 0;
}

int CGVDriver::_bGetTableList(CAny* list, CGVConnectionDescription* connection, unsigned int flags) {
  CGVDriverSQL* driverSQL = _pclDriverSQLForList(connection);
  return driverSQL != nullptr && _bGiven(list) ? driverSQL->bGetTableList(list, connection, nullptr, flags) : 0;
}

int CGVDriver::_bGetLinkList(CGVConnectionDescription* connection, const wchar_t* table,
                             IGVDataSourceDescription* description, CAny* list, unsigned int flags) {
  CGVDriverSQL* driverSQL = _pclDriverSQLForList(connection);
  // The list is refused where it would be written: the server's answer
  // comes first.
  return driverSQL != nullptr ? driverSQL->bGetLinkList(list, connection, table, description, flags) : 0;
}

CGVDriverSQL* CGVDriver::_pclDriverSQLForList(CGVConnectionDescription* connection) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CGVDriverSQL* driverSQL = pclGetDriverSQL();
  if (driverSQL == nullptr) {
    _AddNotAvailable(kSiteNoDriverSQL);
    return nullptr;
  }
  return connection->bOpen(m_pclError) ? driverSQL : nullptr;
}

void CGVDriver::g_GenerateItemName(CTString* name, int index) { name->printf(L"Expr%d", index + 1000); }

int CGVDriver::bBuildTableIdentification(CTString* key, const wchar_t* table, const wchar_t* connectionIdentification) {
  key->printf(L"Table=%s;%s", TextOrEmpty(table), TextOrEmpty(connectionIdentification));
  return 1;
}

int CGVDriver::bBuildQueryIdentification(CTString* key, const wchar_t* query, const wchar_t* connectionIdentification,
                                         IGVContext* context) {
  // The whole 64-bit number: two contexts must never share a key.
  key->printf(L"CTX=%llu;Table=%s;%s", static_cast<unsigned long long>(context->dwGetCtxID()), TextOrEmpty(query),
              TextOrEmpty(connectionIdentification));
  return 1;
}
