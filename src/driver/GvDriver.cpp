#include "driver/GvDriver.h"

#include <ov/IGVConnectionDescription.h>
#include <ov/IGVContext.h>
#include <ov/TabValParser.h>

#include <cstdarg>
#include <functional>
#include <new>
#include <unordered_map>

#include "driver/GVConnectionWait.h"
#include "driver/GVDriverSQL.h"
#include "driver/GVError.h"
#include "driver/GVHostCall.h"
#include "driver/LibraryEntry.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "sql/GVCommand.h"
#include "sql/GVParameter.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVItemDescription.h"
#include "runtime/ModuleInfo.h"
#include "runtime/STR.h"
#include "runtime/XErrorModule76.h"
#include "runtime/accesdllres.h"

int s_bGPFCatched = 0;

namespace {

// How many of the host's opens of each connection are running: an open may
// wait on the network without the process-wide lock while another thread
// opens the same connection. Changed and read under that lock.
std::unordered_map<const CGVConnectionDescription*, int> g_opensRunning;

// The debug class of the driver's own reports.
constexpr int kDriverClass = 5;
// User errors of the driver's reports.
constexpr unsigned kUserErrorNotAvailable = 8;
constexpr unsigned kUserErrorUnknownConnection = 14;
constexpr unsigned kUserErrorLockOutsideTransaction = 29;
constexpr unsigned kUserErrorNoSuchTable = 30;
// Site of every operation whose body comes with a later part of the driver.
constexpr int kSiteNotYetAvailable = 0;
// Site of a list asked of a driver that has no SQL-function interface.
constexpr int kSiteNoDriverSQL = 8;
// Site of a table description asked of a back end that cannot read one.
constexpr int kSiteNoSchemaReader = 9;

const wchar_t* TextOrEmpty(const wchar_t* text) { return text != nullptr ? text : L""; }

// The empty answer of a list operation: an empty wide text (host type 110),
// not NULL.
void SetEmptyText(CAny* value) {
  if (value == nullptr) return;
  // A value already of the type keeps its text through __SetType.
  value->__SetType(KSTYPE_PSTRW, 0);
  value->m_clIntern.SetValue(L"");
}

const void* NumberKey(uint64_t number) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(number)); }

struct STDumpLabel {
  unsigned message;
  const wchar_t* builtIn;
};

// In the order of eGVDUMPLABEL.
constexpr STDumpLabel kDumpLabels[GV_DUMPLABEL_COUNT] = {
    {25676, L"Texte de la requête :"},
    {25679, L"Nombre de paramètres :"},
    {25678, L"Paramètre :"},
    {25675, L"Type Kalscript"},
    {25680, L"Type ADO"},
    {25670, L"Valeur"},
    {25674, L"Echec de la conversion de la valeur en texte."},
    {25810, L"Informations de bind des paramètres :"},
    {25843, L"Connexion parameters : "},
    {25846, L"DataSource : "},
    {25849, L"Provider : "},
    {25847, L"Utilisateur : "},
    {25848, L"Database : "},
    {25834, L"Connexion Timeout : "},
    {25835, L"Command Timeout : "},
    {25836, L"Lock Timeout : "},
    {25837, L"Cursor Position : "},
    {25838, L"Unicode actived : "},
    {25839, L"Lock Tag : "},
    {25840, L"Lock mode : "},
    {25841, L"ZB5 compatible Date Format : "},
    {25842, L"Charset : "},
    {25844, L"KS Page Code : "},
    {25845, L"Connexion Page Code: "},
    {25869, L"Native Library : "},
};

}  // namespace

CGVDriver::CGVDriver() : m_clConnections(7), m_clTables(7), m_clContexts(7) {}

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

// ---- Life ----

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

// ---- Reports ----

void CGVDriver::_AddReport(eGV_ERRORTYPE type, int classNumber, int site, const wchar_t* table, unsigned userError,
                           ...) {
  if (m_pclError == nullptr) return;
  _CXErrorModule76 report;
  va_list args;
  va_start(args, userError);
  report.SetUserErrorList(&gstMyModuleInfo76, userError, args);
  va_end(args);
  const unsigned code = userError;
  report.AddInfo(EIT_NATIVECODE, &code);
  CGVError::g_SetInfoNames(&report, table, nullptr);
  CGVError::g_AddDebugInfo(&report, classNumber, site);
  m_pclError->AddError(type, &report, nullptr);
}

void CGVDriver::_AddLockOutsideTransaction(int classNumber, int site, CGVConnectionDescription* connection) {
  if (m_pclError != nullptr)
    m_pclError->AddError(GV_ERRORTYPE_GENERAL, kUserErrorLockOutsideTransaction, classNumber, site, connection);
}

void CGVDriver::_AddUnknownConnection(int classNumber, int site, IGVConnectionDescription* connection) {
  const STConnectionNameHolder* holder = connection != nullptr ? connection->pclGetConnectionName() : nullptr;
  const wchar_t* name = holder != nullptr ? holder->pszName : nullptr;
  _AddReport(GV_ERRORTYPE_GENERAL, classNumber, site, nullptr, kUserErrorUnknownConnection, TextOrEmpty(name));
}

void CGVDriver::_AddNotAvailable(int site, const wchar_t* table) {
  _AddReport(GV_ERRORTYPE_NOTSUPPORTED, kDriverClass, site, table, kUserErrorNotAvailable);
}

// ---- IGVDriver ----

IGVVersion* CGVDriver::piGetInterface(int number) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  if (m_pclError != nullptr) m_pclError->Reset();
  if (number != 1) return nullptr;
  CGVDriverSQL* driverSQL = pclGetDriverSQL();
  if (driverSQL == nullptr) return nullptr;
  driverSQL->ExternalAddRef();
  return driverSQL;
}

int CGVDriver::bOpenConnection(IGVConnectionDescription* host) {
  CGVHostCall call;
  if (m_pclError != nullptr) m_pclError->Reset();
  CGVConnectionDescription* connection = _pclGetConnection(host);
  if (connection == nullptr) {
    g_SetErrorNoMemory(m_pclError);
    return 0;
  }
  const int opened = _bOpenConnection(connection);
  connection->nRelease();
  return opened;
}

int CGVDriver::bCloseConnection(IGVConnectionDescription* host) {
  CGVHostCall call;
  if (m_pclError != nullptr) m_pclError->Reset();
  CGVConnectionDescription* connection = _pclFindConnection(host);
  if (connection == nullptr) return 1;
  // Only a connection that holds the host's open reference gives one back:
  // a second close must not take a reference that a user still holds.
  const BOOL openHeld = !connection->bGetAutoClose();
  if (nReleaseConnection(connection) > 0 && openHeld) _bCloseConnection(connection);
  return 1;
}

int CGVDriver::bCopyContext(IGVCopyCtx*, IGVContext*, IGVContext*, unsigned int) { return 0; }

IGVError* CGVDriver::piGetLastError() { return m_pclError; }

int CGVDriver::bZMode(IGVContext*, _eGV_ZMODE) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  if (m_clTables.dwGetNumElement() == 0) return 1;
  // TO BE COMPLETED with the table class: the AND of every registered
  // table's bZMode for the context and mode. Until then no table can be
  // registered.
  _AddNotAvailable(kSiteNotYetAvailable);
  return 0;
}

// TO BE COMPLETED with the table class: the table found or made
// (_pclGetTable) with one host reference for the caller.
IGVTable* CGVDriver::piGetTable(IGVConnectionDescription*, IGVDataSourceDescription*) {
  _AddNotAvailable(kSiteNotYetAvailable);
  return nullptr;
}

int CGVDriver::bGetTableList(CAny* list, IGVConnectionDescription* host, unsigned int flags) {
  return _nOnConnection(host, true, [&](CGVConnectionDescription* connection) {
    return _bGetTableList(list, connection, flags);
  });
}

IGVDataSourceDescription* CGVDriver::piGetTableDesc(const wchar_t* table, IGVConnectionDescription* host) {
  IGVDataSourceDescription* description = nullptr;
  _nOnConnection(host, true, [&](CGVConnectionDescription* connection) {
    if (connection->bOpen(m_pclError)) description = _piGetTableDesc(table, connection);
    return description != nullptr ? 1 : 0;
  });
  return description;
}

int CGVDriver::bZExecuteRequeteSQL(IGVTable** result, IGVContext* context, const wchar_t* queryName,
                                   IGVConnectionDescription* connection, ISQLParserInformation* parser,
                                   unsigned int flags) {
  return bZExecuteRequeteSQLEx(result, context, queryName, connection, parser, flags, nullptr);
}

int CGVDriver::bCloseContext(IGVContext* context) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  if (m_pclError != nullptr) m_pclError->Reset();
  CGVContext* driverContext = pclFindContext(context);
  if (driverContext == nullptr) return 0;
  driverContext->CloseAllDataAccess();
  nReleaseContext(context, driverContext);
  return 1;
}

int CGVDriver::bTransactionBegin(IGVConnectionDescription* host, const wchar_t* name) {
  return _nOnConnection(host, true, [&](CGVConnectionDescription* connection) {
    // Opened first, under the process-wide lock: the open's shared steps
    // need it. The chain then changes under the connection's lock alone.
    if (!connection->bOpen(m_pclError)) return 0;
    CGVConnectionWait wait(connection);
    return connection->bTransactionBegin(m_pclError, name) ? 1 : 0;
  });
}

int CGVDriver::bTransactionCommit(IGVConnectionDescription* host, const wchar_t* name) {
  return _nEndTransaction(host, name, true);
}

int CGVDriver::bTransactionRollBack(IGVConnectionDescription* host, const wchar_t* name) {
  return _nEndTransaction(host, name, false);
}

int CGVDriver::_nEndTransaction(IGVConnectionDescription* host, const wchar_t* name, bool commit) {
  CGVHostCall call;
  if (m_pclError != nullptr) m_pclError->Reset();
  CGVConnectionDescription* connection = _pclFindConnection(host);
  if (connection == nullptr) {
    _AddUnknownConnection(kDriverClass, commit ? 4 : 5, host);
    return 0;
  }
  // The tables hear of the end after a commit, before a roll back.
  const bool tellTables = connection->bTransactionEndCloseParse();
  if (tellTables && !commit) _SetTransactionTermined(connection);
  int ended;
  {
    CGVConnectionWait wait(connection);
    ended = commit ? connection->bTransactionCommit(m_pclError, name)
                   : connection->bTransactionRollBack(m_pclError, name);
  }
  if (tellTables && commit) _SetTransactionTermined(connection);
  nReleaseConnection(connection);
  return ended;
}

int CGVDriver::bSQLBloqueTable(IGVConnectionDescription* host, const wchar_t* table) {
  return _bLockOnConnection(host, kDriverClass, 1, [&](CGVConnectionDescription* connection) {
    CGVConnectionWait wait(connection);
    return _bOpenInTransaction(connection, kDriverClass, 1) && connection->bSQLBloque(m_pclError, table) ? 1 : 0;
  });
}

int CGVDriver::bSQLBloqueRequete(IGVConnectionDescription* host, ISQLParserInformation* parser) {
  return _bLockOnConnection(host, kDriverClass, 2, [&](CGVConnectionDescription* connection) {
    CGVConnectionWait wait(connection);
    return _bOpenInTransaction(connection, kDriverClass, 2) && connection->bSQLBloque(m_pclError, parser) ? 1 : 0;
  });
}

int CGVDriver::_bLockOnConnection(IGVConnectionDescription* host, int classNumber, int site,
                                  const std::function<int(CGVConnectionDescription*)>& lockIt) {
  CGVHostCall call;
  CGVConnectionDescription* connection = _pclFindConnection(host);
  if (connection == nullptr) {
    _AddUnknownConnection(classNumber, site, host);
    return 0;
  }
  const int locked = lockIt(connection);
  nReleaseConnection(connection);
  return locked;
}

bool CGVDriver::_bOpenInTransaction(CGVConnectionDescription* connection, int classNumber, int site) {
  // Outside a transaction the server gives a lock back as soon as the
  // statement ends: refused rather than reported as held. Checked before
  // any open, so that nothing is sent.
  if (!connection->_bTransactionOpened()) {
    _AddLockOutsideTransaction(classNumber, site, connection);
    return false;
  }
  return connection->bOpen(m_pclError) != 0;
}

int CGVDriver::bSQLFormatColonne(IGVConnectionDescription*, CAny* types) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CGVDriverSQL* driverSQL = pclGetDriverSQL();
  if (driverSQL == nullptr) {
    SetEmptyText(types);
    return 1;
  }
  return driverSQL->bGetColumnTypeList(types, 0, 0);
}

int CGVDriver::bZConnexionDiagnose(CAny* report, IGVConnectionDescription* host, const wchar_t* text,
                                   unsigned int flags) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  if (m_pclError != nullptr) m_pclError->Reset();
  CGVConnectionDescription* connection = _pclFindConnection(host);
  if (connection == nullptr) {
    _AddUnknownConnection(kDriverClass, 3, host);
    return 0;
  }
  const int diagnosed = connection->bDiagnose(m_pclError, report, text, flags);
  nReleaseConnection(connection);
  return diagnosed;
}

int CGVDriver::bGetProviderList(CAny*) {
  _AddNotAvailable(6);
  return 0;
}

int CGVDriver::bTableExists(int* exists, const wchar_t* table, IGVConnectionDescription* host) {
  return _nOnConnection(host, true, [&](CGVConnectionDescription* connection) {
    return connection->bOpen(m_pclError) ? _bTableExists(exists, table, connection) : 0;
  });
}

int CGVDriver::bGetLinkList(CAny* list, const wchar_t* table, IGVDataSourceDescription* description,
                            IGVConnectionDescription* host, unsigned int flags) {
  return _nOnConnection(host, false, [&](CGVConnectionDescription* connection) {
    return _bGetLinkList(connection, table, description, list, flags);
  });
}

int CGVDriver::bGetListeSource(CAny* list, int) {
  SetEmptyText(list);
  return 1;
}

int CGVDriver::bSetQueryParameters(IGVContext*, IGVConnectionDescription*, IGVQueryParametersValue*) { return 1; }

int CGVDriver::bSetVMAndRerAdav(IRerAdav* libraryShop, IVMData* vmData) {
  m_piRerAdav = libraryShop;
  m_piVMData = vmData;
  return 1;
}

int CGVDriver::bFiltreAuto(IGVContext*, IGVConnectionDescription*, int, const wchar_t* table,
                           IGVDataSourceDescription*, const wchar_t*, IGVDataSourceDescription*) {
  _AddNotAvailable(7, table);
  return 0;
}

int CGVDriver::SetNextLogicalName(IGVContext* context, const wchar_t* name) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  int created;
  CGVContext* driverContext = pclGetContext(context, &created);
  if (driverContext == nullptr) return 0;
  driverContext->SetNextLogicalName(name);
  // A plain release: the context stays registered to keep the name.
  driverContext->nRelease();
  return 1;
}

// TO BE COMPLETED with the table class: the query result table of the
// context and name (_pclGetQuery, made when missing) runs the query
// (bExecuteQuery); a result set registers it and hands it out with a host
// reference, a failure copies the table's error and closes it.
int CGVDriver::bZExecuteRequeteSQLEx(IGVTable**, IGVContext*, const wchar_t*, IGVConnectionDescription*,
                                     ISQLParserInformation*, unsigned int, const IGVQueryExecution*) {
  _AddNotAvailable(kSiteNotYetAvailable);
  return 0;
}

int CGVDriver::bFreeDataSource(IGVContext* context, const wchar_t* queryName, IGVConnectionDescription* host) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  if (context == nullptr) return 1;
  CGVConnectionDescription* connection = _pclGetConnection(host);
  if (connection == nullptr) {
    g_SetErrorNoMemory(m_pclError);
    return 0;
  }
  CGVTable* table = _pclGetQuery(context, queryName, connection, 0, 0);
  int freed = 1;
  if (table != nullptr) {
    // TO BE COMPLETED with the table class: the table is closed for the
    // context (bZFerme) and stays registered; the close's result is the
    // answer. Until then no query table can be registered.
    _AddNotAvailable(kSiteNotYetAvailable);
    freed = 0;
  }
  connection->nRelease();
  return freed;
}

int CGVDriver::bValidConnection(IGVConnectionDescription*) { return 1; }

int CGVDriver::bSetZB(IZBForGV* zb) {
  m_piZB = zb;
  return 1;
}

int CGVDriver::bSupprimeFichier(IGVContext*, IGVConnectionDescription* host, const wchar_t*,
                                IGVDataSourceDescription* description) {
  return _nOnConnection(host, true, [&](CGVConnectionDescription* connection) {
    if (!connection->bOpen(m_pclError)) return 0;
    if (description == nullptr) return 1;
    // TO BE COMPLETED with the table class: the registered or new table of
    // the description (_pclGetTable) drops its database table for the
    // context (bSupprimeFichier), and its result is the answer.
    _AddNotAvailable(kSiteNotYetAvailable);
    return 0;
  });
}

int CGVDriver::bGetDatabaseList(CXYString<wchar_t>* list, IGVConnectionDescription* host, unsigned int flags) {
  return _nOnConnection(host, true, [&](CGVConnectionDescription* connection) {
    return _bGetDatabaseList(list, connection, flags);
  });
}

int CGVDriver::_nOnConnection(IGVConnectionDescription* host, bool reset,
                              const std::function<int(CGVConnectionDescription*)>& work) {
  CGVHostCall call;
  if (reset && m_pclError != nullptr) m_pclError->Reset();
  CGVConnectionDescription* connection = _pclGetConnection(host);
  if (connection == nullptr) {
    g_SetErrorNoMemory(m_pclError);
    return 0;
  }
  const int result = work(connection);
  nReleaseConnection(connection);
  return result;
}

// ---- The driver's own operations ----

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

// The factories of the classes that later parts of the driver bring answer
// null until those classes exist.
CGVConvertVariant* CGVDriver::pclAllocVariant(CGVError* error, CGVConnectionDescription* connection) {
  return new (std::nothrow) CGVConvertVariant(error != nullptr ? error : m_pclError, connection);
}
CGVConvertVariant* CGVDriver::pclAllocVariantRowID(CGVError*, CGVConnectionDescription*) { return nullptr; }
CGVDataSourceDescription* CGVDriver::pclAllocDataSourceDescription(CGVConnectionDescription* connection,
                                                                    CGVError* error) const {
  return new (std::nothrow) CGVDataSourceDescription(connection, error);
}
CGVContext* CGVDriver::pclAllocContext() { return new CGVContext(); }
CGVDataAccess* CGVDriver::pclAllocDataAccess(IGVDataSourceDescription*, CGVConnectionDescription*,
                                             CGVError*) const {
  return nullptr;
}
CGVStatement* CGVDriver::pclAllocStatement(CGVDataAccess*, CGVConnectionDescription*, CGVError*) const {
  return nullptr;
}
CGVColumn* CGVDriver::pclAllocColumn(CGVError* error, IGVItemDescription* item) {
  if (item == nullptr) return nullptr;
  const int type = item->eGVGetItemType();
  if (type <= 0 || type == 8 || type >= 32) return nullptr;
  return new (std::nothrow) CGVSQLColumn(error, item);
}
CGVCommand* CGVDriver::pclAllocCommand(CGVError* error, CGVConnectionDescription* connection) {
  return new (std::nothrow) CGVCommand(error, connection);
}
CGVError* CGVDriver::pclAllocError() { return new CGVError(); }
CGVIDAuto* CGVDriver::pclAllocIDAuto() { return nullptr; }
CGVDataSourceDescription* CGVDriver::_pclGetTableDesc(const wchar_t* table, CGVConnectionDescription* connection) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CGVDataSourceDescription* description = pclAllocDataSourceDescription(connection, m_pclError);
  if (description == nullptr) {
    g_SetErrorNoMemory(m_pclError);
    return nullptr;
  }
  description->AddRef();
  if (!description->bInitDataSourceDescriptionFromDB(table, 0)) {
    // A back end without a schema reader fails without saying why.
    if (m_pclError != nullptr && m_pclError->dwGetErrorId() == 0) _AddNotAvailable(kSiteNoSchemaReader, table);
    description->nRelease();
    return nullptr;
  }
  return description;
}
CGVParameter* CGVDriver::pclAllocParameter(CGVConvertVariant* value, unsigned long offset, unsigned int kind,
                                           const wchar_t* name) {
  return new (std::nothrow) CGVParameter(value, offset, kind, name);
}
CGVItemDescription* CGVDriver::pclAllocItemDescription() { return new (std::nothrow) CGVItemDescription(); }
void CGVDriver::OnFatalErrorAddDebugMessage(CGVError*, CGVConnectionDescription*) {}
CGVConnectionDescription* CGVDriver::_pclAllocConnectionDescription(const wchar_t*, IGVConnectionDescription*) {
  return nullptr;
}
CGVTable* CGVDriver::_pclAllocTable(const wchar_t*, IGVDataSourceDescription*, CGVConnectionDescription*,
                                    CGVError*) {
  return nullptr;
}
CGVDriverSQL* CGVDriver::_pclAllocDriverSQL(CGVError*) { return nullptr; }
int CGVDriver::_bGetDatabaseList(CXYString<wchar_t>* list, CGVConnectionDescription* connection,
                                 unsigned int flags) {
  CGVDriverSQL* driverSQL = _pclDriverSQLForList(connection);
  return driverSQL != nullptr ? driverSQL->bGetDatabaseList(list, connection, flags) : 0;
}

int CGVDriver::_bGetTableList(CAny* list, CGVConnectionDescription* connection, unsigned int flags) {
  CGVDriverSQL* driverSQL = _pclDriverSQLForList(connection);
  return driverSQL != nullptr ? driverSQL->bGetTableList(list, connection, nullptr, flags) : 0;
}

int CGVDriver::_bGetLinkList(CGVConnectionDescription* connection, const wchar_t* table,
                             IGVDataSourceDescription* description, CAny* list, unsigned int flags) {
  CGVDriverSQL* driverSQL = _pclDriverSQLForList(connection);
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

int CGVDriver::_bTableExists(int* exists, const wchar_t* table, CGVConnectionDescription* connection) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CGVDataSourceDescription* description = _pclGetTableDesc(table, connection);
  if (description != nullptr) {
    if (exists != nullptr) *exists = 1;
    description->nRelease();
    return 1;
  }
  if (exists != nullptr) *exists = 0;
  return m_pclError != nullptr && m_pclError->nGetUserErrorCode() == kUserErrorNoSuchTable ? 1 : 0;
}

IGVDataSourceDescription* CGVDriver::_piGetTableDesc(const wchar_t* table, CGVConnectionDescription* connection) {
  CGVDataSourceDescription* description = _pclGetTableDesc(table, connection);
  if (description == nullptr) return nullptr;
  description->ExternalAddRef();
  description->nRelease();
  return description;
}

CGVCommand* pclAllocCommand(CGVError* error, CGVConnectionDescription* connection) {
  return s_pclDriver != nullptr ? s_pclDriver->pclAllocCommand(error, connection) : nullptr;
}

// ---- Values, parameters and names ----

// TO BE COMPLETED with the column: a value made for a column is bound to it.
// Without a column the value is a bare value of the host type.
CGVConvertVariant* CGVDriver::pclGetNewVariant_NV_Any(CGVError* error, CGVConnectionDescription* connection,
                                                      CGVColumn* column, unsigned short type) {
  CGVConvertVariant* value = pclAllocVariant(error, connection);
  if (value == nullptr) return nullptr;
  // Bound to the column: its item's host type and size, its descriptions.
  if (column != nullptr) {
    column->bInitVariant_NV_Any(error, value, type);
  } else {
    value->InitTypeVariantAny(type, 0);
  }
  return value;
}

CGVConvertVariant* CGVDriver::pclGetNewVariant_NV_Any(CGVError* error, CGVConnectionDescription* connection,
                                                      CGVColumn* column, const CAny* source) {
  CGVConvertVariant* value = pclAllocVariant(error, connection);
  if (value == nullptr) return nullptr;
  if (column != nullptr) {
    column->bInitVariant_NV_Any(error, value, 0);
  } else {
    value->InitTypeVariantAny(source != nullptr ? source->nGetTypeCode() : 0, 0);
  }
  if (source != nullptr && !value->bSetValue(source)) {
    delete value;
    return nullptr;
  }
  return value;
}

CGVParameter* CGVDriver::pclAllocParameter_col(CGVColumn* column, CGVConvertVariant* value, unsigned long offset,
                                               unsigned int kind, const wchar_t* name) {
  CGVParameter* parameter = pclAllocParameter(value, offset, kind, name);
  if (parameter != nullptr) parameter->SetColum(column);
  return parameter;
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

// ---- Query dump ----

void CGVDriver::InitQueryDumpRessources() {
  if (m_tcsDumpLabels[0].nTaille() != 0) return;
  for (int i = 0; i < GV_DUMPLABEL_COUNT; ++i) {
    CTString& label = m_tcsDumpLabels[i];
    if (!DLLRES_bLoadString(&gstMyModuleInfo76, kDumpLabels[i].message, &label) || label.nTaille() == 0)
      label.Set(kDumpLabels[i].builtIn);
    label.Add(L' ');
  }
}

int CGVDriver::bGetQueryDump(CTString* dump, const wchar_t* query, CTabValParser* parameters, unsigned long maximum) {
  InitQueryDumpRessources();
  const long limit = static_cast<long>(maximum);
  const auto full = [&] { return limit != -1 && dump->nTaille() >= limit; };
  dump->Set(pszGetDumpLabel(GV_DUMPLABEL_QUERYTEXT), TextOrEmpty(query), L"\r\n", nullptr);
  if (parameters != nullptr) {
    const uint32_t count = parameters->pValues != nullptr ? parameters->nValues : 0;
    dump->Add(pszGetDumpLabel(GV_DUMPLABEL_PARAMCOUNT), L"=", nullptr);
    dump->AddI8(static_cast<long>(count));
    dump->Add(L"\r\n");
    for (uint32_t i = 0; i < count && !full(); ++i) {
      // The host's value is read through a copy: the dump never changes it.
      const CAny* hostValue = parameters->pValues[i].pValue;
      CAny value;
      if (hostValue != nullptr) value = *hostValue;
      const wchar_t* text = nullptr;
      if (hostValue == nullptr || value.bIsNull() || value.__nCastToString(&text, nullptr) >= 100) text = nullptr;
      dump->Add(pszGetDumpLabel(GV_DUMPLABEL_PARAM), L" ", nullptr);
      dump->AddI8(static_cast<long>(i));
      dump->Add(L" :\t", pszGetDumpLabel(GV_DUMPLABEL_HOSTTYPE), L" = <");
      dump->AddI4(hostValue != nullptr ? hostValue->nGetTypeCode() : 0);
      dump->Add(L">\t", pszGetDumpLabel(GV_DUMPLABEL_VALUE), L" = <");
      dump->Add(text != nullptr ? text : pszGetDumpLabel(GV_DUMPLABEL_VALUENOTCONVERTIBLE));
      dump->Add(L">\r\n");
    }
  }
  if (limit == -1) return 1;
  if (limit <= 0) {
    dump->Vide();
  } else if (dump->nTaille() > limit) {
    CTString cut;
    cut.Set(dump->pszGet(), static_cast<unsigned long>(limit));
    dump->Transfert(cut);
  }
  return 1;
}

// ---- Connections ----

CGVConnectionDescription* CGVDriver::_pclFindConnection(const wchar_t* identification) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  return m_clConnections.pclFindRef(identification);
}

CGVConnectionDescription* CGVDriver::_pclFindConnection(IGVConnectionDescription* host) {
  CTString identification;
  bBuildCnxIdentification(&identification, host);
  return _pclFindConnection(identification.pszGet());
}

CGVConnectionDescription* CGVDriver::_pclAddConnection(const wchar_t* identification, IGVConnectionDescription* host) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CGVConnectionDescription* connection = _pclAllocConnectionDescription(identification, host);
  if (connection == nullptr) return nullptr;
  if (!m_clConnections.AddKeyCopy(connection->pszGetIdentification(), connection)) {
    delete connection;
    return nullptr;
  }
  return connection;
}

CGVConnectionDescription* CGVDriver::_pclGetConnection(IGVConnectionDescription* host) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CTString identification;
  bBuildCnxIdentification(&identification, host);
  CGVConnectionDescription* connection = _pclFindConnection(identification.pszGet());
  if (connection != nullptr) return connection;
  connection = _pclAddConnection(identification.pszGet(), host);
  if (connection != nullptr) connection->AddRef();
  return connection;
}

CGVConnectionDescription* CGVDriver::pclGetConnectionByID(int number) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  unsigned cursor = 0;
  void* value;
  while (m_clConnections.bParseTable(&cursor, 0, &value, nullptr)) {
    auto* connection = static_cast<CGVConnectionDescription*>(value);
    if (connection->nGetConnectionNumber() == number) {
      m_clConnections.StopParsing();
      connection->AddRef();
      return connection;
    }
  }
  return nullptr;
}

CGVConnectionDescription* CGVDriver::pclGetConnectionByName(const wchar_t* name) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  unsigned cursor = 0;
  void* value;
  while (m_clConnections.bParseTable(&cursor, 0, &value, nullptr)) {
    auto* connection = static_cast<CGVConnectionDescription*>(value);
    if (STR_nCompareW(connection->pszGetConnectionName(), TextOrEmpty(name), 3) == 0) {
      m_clConnections.StopParsing();
      connection->AddRef();
      return connection;
    }
  }
  return nullptr;
}

void CGVDriver::_RemoveConnection(CGVConnectionDescription* connection) {
  void* value;
  const wchar_t* key = connection->pszGetIdentification();
  if (!m_clConnections.bGetElement(key, &value, nullptr) || value != connection) return;
  m_clConnections.bRemoveRef(key);
}

int CGVDriver::nReleaseConnection(CGVConnectionDescription* connection) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  if (connection->nGetRefCount() == 0) return 0;
  const int left = connection->nRelease();
  if (left != 1) return left;
  // No automatic close while the host holds it open or a transaction is
  // open on it.
  if (!connection->bAutoCloseEnabled()) return 1;
  void* value;
  if (!m_clConnections.bGetElement(connection->pszGetIdentification(), &value, nullptr) || value != connection)
    return 1;  // the last reference is a user's, not the registry's
  // Out of the registry before the close, which may wait on the network
  // without the lock: no other thread finds a connection that is closing.
  connection->AddRef();
  _RemoveConnection(connection);
  if (connection->bIsOpen()) connection->bClose(m_pclError);
  connection->nRelease();
  return 0;
}

int CGVDriver::_bOpenConnection(CGVConnectionDescription* connection) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  ++g_opensRunning[connection];
  const BOOL opened = connection->bOpen(m_pclError);
  // Another thread's open of the same connection that is still running
  // keeps it listed: that open may still succeed.
  const bool othersRunning = --g_opensRunning[connection] > 0;
  if (!othersRunning) g_opensRunning.erase(connection);
  if (opened) {
    // The host's open reference is held once, however often it opens.
    if (connection->bGetAutoClose()) {
      connection->AddRef();
      connection->SetAutoClose(FALSE);
    }
    return 1;
  }
  if (!othersRunning) _RemoveConnection(connection);
  if (m_pclError != nullptr) m_pclError->SetErrorLevel(GV_ERRORLEVEL_WARNING);
  return 0;
}

int CGVDriver::_bCloseConnection(CGVConnectionDescription* connection) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  connection->SetAutoClose(TRUE);
  nReleaseConnection(connection);
  return 1;
}

int CGVDriver::_bCloseConnectionById(int number) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CGVConnectionDescription* connection = pclGetConnectionByID(number);
  if (connection == nullptr) return 1;
  const BOOL openHeld = !connection->bGetAutoClose();
  if (nReleaseConnection(connection) > 0 && openHeld) _bCloseConnection(connection);
  return 1;
}

// ---- Contexts ----

CGVContext* CGVDriver::pclFindContext(IGVContext* context) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  void* value;
  if (!m_clContexts.bGetElement(NumberKey(context->dwGetCtxID()), &value, nullptr)) return nullptr;
  auto* driverContext = static_cast<CGVContext*>(value);
  driverContext->AddRef();
  return driverContext;
}

CGVContext* CGVDriver::pclGetContext(IGVContext* context, int* created) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  *created = 0;
  CGVContext* driverContext = pclFindContext(context);
  if (driverContext != nullptr) return driverContext;
  driverContext = pclAllocContext();
  if (driverContext == nullptr) {
    g_SetErrorNoMemory(m_pclError);
    return nullptr;
  }
  const uint64_t number = context->dwGetCtxID();
  driverContext->SetContextID(number);
  driverContext->AddRef();
  if (!m_clContexts.bAddElement(const_cast<void*>(NumberKey(number)), driverContext)) {
    driverContext->nRelease();
    g_SetErrorNoMemory(m_pclError);
    return nullptr;
  }
  driverContext->AddRef();
  *created = 1;
  return driverContext;
}

int CGVDriver::nReleaseContext(IGVContext* context, CGVContext* driverContext) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  void* value;
  const void* key = NumberKey(context->dwGetCtxID());
  const bool leaves = driverContext->dwGetNumDataAccess() == 0 && m_clContexts.bGetElement(key, &value, nullptr) &&
                      value == driverContext;
  const int left = driverContext->nRelease();
  if (!leaves || left == 0) return left;
  m_clContexts.bDeleteElement(key, nullptr, nullptr);
  driverContext->nRelease();
  return 0;
}
