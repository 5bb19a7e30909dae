// The driver's IGVDriver entries: what the host calls. Each takes the
// process-wide lock where it reaches a registry, resets the error object
// where the operation starts a new report, and answers 1 or 0 (or a pointer
// or null) with the details on the calling thread's error object.
#include <ov/IGVConnectionDescription.h>
#include <ov/IGVContext.h>

#include <functional>

#include "driver/GVConnectionWait.h"
#include "driver/GVDriverSQL.h"
#include "driver/GVError.h"
#include "driver/GVHostCall.h"
#include "driver/GvDriver.h"
#include "driver/GvDriverCommon.h"
#include "driver/HeldRef.h"
#include "driver/HostEntryGuard.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "runtime/UserErrors.h"

using namespace gvdriver;

namespace {

// The empty answer of a list operation: an empty wide text (host type 110),
// not NULL.
void SetEmptyText(CAny* value) {
  if (value == nullptr) return;
  // A value already of the type keeps its text through __SetType.
  value->__SetType(KSTYPE_PSTRW, 0);
  value->m_clIntern.SetValue(L"");
}

}  // namespace

IGVVersion* CGVDriver::piGetInterface(int number) {
  return g_HostEntry(this, nullptr, [&]() -> IGVVersion* {
    CRecursiveLockGuard lock(m_gstDriverCriticalSection);
    if (m_pclError != nullptr) m_pclError->Reset();
    if (number != 1) return nullptr;
    CGVDriverSQL* driverSQL = pclGetDriverSQL();
    if (driverSQL == nullptr) return nullptr;
    driverSQL->ExternalAddRef();
    return driverSQL;
  });
}

int CGVDriver::bOpenConnection(IGVConnectionDescription* host) {
  return g_HostEntry(this, 0, [&]() -> int {
    CGVHostCall call;
    if (m_pclError != nullptr) m_pclError->Reset();
    if (!_bGiven(host)) return 0;
    // A plain release: a connection the open failed on has left the
    // registry already.
    CHeldRef<CGVConnectionDescription> connection(_pclGetConnection(host));
    if (!connection) {
      g_SetErrorNoMemory(m_pclError);
      return 0;
    }
    return _bOpenConnection(connection.get());
  });
}

int CGVDriver::bCloseConnection(IGVConnectionDescription* host) {
  return g_HostEntry(this, 0, [&]() -> int {
    CGVHostCall call;
    if (m_pclError != nullptr) m_pclError->Reset();
    if (!_bGiven(host)) return 0;
    CGVConnectionDescription* connection = _pclFindConnection(host);
    if (connection == nullptr) return 1;
    // Only a connection that holds the host's open reference gives one back:
    // a second close must not take a reference that a user still holds.
    const BOOL openHeld = !connection->bGetAutoClose();
    if (nReleaseConnection(connection) > 0 && openHeld) _bCloseConnection(connection);
    return 1;
  });
}

int CGVDriver::bCopyContext(IGVCopyCtx*, IGVContext*, IGVContext*, unsigned int) { return 0; }

IGVError* CGVDriver::piGetLastError() { return m_pclError; }

int CGVDriver::bZMode(IGVContext* context, _eGV_ZMODE mode) {
  return g_HostEntry(this, 0, [&]() -> int { return _bZModeTables(context, mode); });
}

IGVTable* CGVDriver::piGetTable(IGVConnectionDescription* host, IGVDataSourceDescription* description) {
  return g_HostEntry(this, nullptr, [&]() -> IGVTable* {
    IGVTable* table = nullptr;
    if (description == nullptr) {
      // A table is known by its description's database table name.
      if (m_pclError != nullptr) m_pclError->Reset();
      _AddReport(GV_ERRORTYPE_GENERAL, kDebugClassDriver, kSiteTableWithoutDescription, nullptr,
                 kUserErrorInvalidParameter);
      return table;
    }
    _nOnConnection(host, true, [&](CGVConnectionDescription* connection) {
      table = _piGetTable(description, connection);
      return table != nullptr ? 1 : 0;
    });
    return table;
  });
}

int CGVDriver::bGetTableList(CAny* list, IGVConnectionDescription* host, unsigned int flags) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _nOnConnection(host, true, [&](CGVConnectionDescription* connection) {
      return _bGetTableList(list, connection, flags);
    });
  });
}

IGVDataSourceDescription* CGVDriver::piGetTableDesc(const wchar_t* table, IGVConnectionDescription* host) {
  return g_HostEntry(this, nullptr, [&]() -> IGVDataSourceDescription* {
    IGVDataSourceDescription* description = nullptr;
    _nOnConnection(host, true, [&](CGVConnectionDescription* connection) {
      // The open's error first: the name is read only to ask the server.
      if (connection->bOpen(m_pclError) && _bGiven(table)) description = _piGetTableDesc(table, connection);
      return description != nullptr ? 1 : 0;
    });
    return description;
  });
}

int CGVDriver::bZExecuteRequeteSQL(IGVTable** result, IGVContext* context, const wchar_t* queryName,
                                   IGVConnectionDescription* connection, ISQLParserInformation* parser,
                                   unsigned int flags) {
  return g_HostEntry(this, 0, [&]() -> int {
    return bZExecuteRequeteSQLEx(result, context, queryName, connection, parser, flags, nullptr);
  });
}

int CGVDriver::bCloseContext(IGVContext* context) {
  return g_HostEntry(this, 0, [&]() -> int {
    CRecursiveLockGuard lock(m_gstDriverCriticalSection);
    if (m_pclError != nullptr) m_pclError->Reset();
    CGVContext* driverContext = pclFindContext(context);
    if (driverContext == nullptr) return 0;
    driverContext->CloseAllDataAccess();
    nReleaseContext(context, driverContext);
    return 1;
  });
}

int CGVDriver::bTransactionBegin(IGVConnectionDescription* host, const wchar_t* name) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _nOnConnection(host, true, [&](CGVConnectionDescription* connection) {
      // Opened first, under the process-wide lock: the open's shared steps
      // need it. The chain then changes under the connection's lock alone.
      if (!connection->bOpen(m_pclError)) return 0;
      CGVConnectionWait wait(connection);
      return connection->bTransactionBegin(m_pclError, name) ? 1 : 0;
    });
  });
}

int CGVDriver::bTransactionCommit(IGVConnectionDescription* host, const wchar_t* name) {
  return g_HostEntry(this, 0, [&]() -> int { return _nEndTransaction(host, name, true); });
}

int CGVDriver::bTransactionRollBack(IGVConnectionDescription* host, const wchar_t* name) {
  return g_HostEntry(this, 0, [&]() -> int { return _nEndTransaction(host, name, false); });
}

int CGVDriver::_nEndTransaction(IGVConnectionDescription* host, const wchar_t* name, bool commit) {
  CGVHostCall call;
  if (m_pclError != nullptr) m_pclError->Reset();
  if (!_bGiven(host)) return 0;
  const CHeldConnection connection(_pclFindConnection(host), {this});
  if (!connection) {
    _AddUnknownConnection(kDebugClassDriver, commit ? 4 : 5, host);
    return 0;
  }
  // The tables hear of the end after a commit, before a roll back.
  const bool tellTables = connection->bTransactionEndCloseParse();
  if (tellTables && !commit) _SetTransactionTermined(connection.get());
  int ended;
  {
    CGVConnectionWait wait(connection.get());
    ended = commit ? connection->bTransactionCommit(m_pclError, name)
                   : connection->bTransactionRollBack(m_pclError, name);
  }
  if (tellTables && commit) _SetTransactionTermined(connection.get());
  return ended;
}

int CGVDriver::bSQLBloqueTable(IGVConnectionDescription* host, const wchar_t* table) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _bLockOnConnection(host, kDebugClassDriver, 1, [&](CGVConnectionDescription* connection) {
      CGVConnectionWait wait(connection);
      return _bOpenInTransaction(connection, kDebugClassDriver, 1) &&
                     connection->bSQLBloque(m_pclError, table)
                 ? 1
                 : 0;
    });
  });
}

int CGVDriver::bSQLBloqueRequete(IGVConnectionDescription* host, ISQLParserInformation* parser) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _bLockOnConnection(host, kDebugClassDriver, 2, [&](CGVConnectionDescription* connection) {
      CGVConnectionWait wait(connection);
      return _bOpenInTransaction(connection, kDebugClassDriver, 2) &&
                     connection->bSQLBloque(m_pclError, parser)
                 ? 1
                 : 0;
    });
  });
}

int CGVDriver::_bLockOnConnection(IGVConnectionDescription* host, int classNumber, int site,
                                  const std::function<int(CGVConnectionDescription*)>& lockIt) {
  CGVHostCall call;
  if (!_bGiven(host)) return 0;
  const CHeldConnection connection(_pclFindConnection(host), {this});
  if (!connection) {
    _AddUnknownConnection(classNumber, site, host);
    return 0;
  }
  return lockIt(connection.get());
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
  return g_HostEntry(this, 0, [&]() -> int {
    CRecursiveLockGuard lock(m_gstDriverCriticalSection);
    if (!_bGiven(types)) return 0;
    CGVDriverSQL* driverSQL = pclGetDriverSQL();
    if (driverSQL == nullptr) {
      SetEmptyText(types);
      return 1;
    }
    return driverSQL->bGetColumnTypeList(types, 0, 0);
  });
}

int CGVDriver::bZConnexionDiagnose(CAny* report, IGVConnectionDescription* host, const wchar_t* text,
                                   unsigned int flags) {
  return g_HostEntry(this, 0, [&]() -> int {
    CRecursiveLockGuard lock(m_gstDriverCriticalSection);
    if (m_pclError != nullptr) m_pclError->Reset();
    if (!_bGiven(host)) return 0;
    const CHeldConnection connection(_pclFindConnection(host), {this});
    if (!connection) {
      _AddUnknownConnection(kDebugClassDriver, 3, host);
      return 0;
    }
    // The diagnosis is not offered and never reads the value: a null one
    // gets the same answer.
    return connection->bDiagnose(m_pclError, report, text, flags);
  });
}

int CGVDriver::bGetProviderList(CAny*) {
  return g_HostEntry(this, 0, [&]() -> int {
    _AddNotAvailable(6);
    return 0;
  });
}

int CGVDriver::bTableExists(int* exists, const wchar_t* table, IGVConnectionDescription* host) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _nOnConnection(host, true, [&](CGVConnectionDescription* connection) {
      // The open's error first, then the name's; the back end's own test
      // refuses a missing flag once the name is found able to name a
      // table, before it asks the server.
      if (!connection->bOpen(m_pclError) || !_bGiven(table)) return 0;
      return _bTableExists(exists, table, connection);
    });
  });
}

int CGVDriver::bGetLinkList(CAny* list, const wchar_t* table, IGVDataSourceDescription* description,
                            IGVConnectionDescription* host, unsigned int flags) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _nOnConnection(host, false, [&](CGVConnectionDescription* connection) {
      return _bGetLinkList(connection, table, description, list, flags);
    });
  });
}

int CGVDriver::bGetListeSource(CAny* list, int) {
  return g_HostEntry(this, 0, [&]() -> int {
    SetEmptyText(list);
    return 1;
  });
}

int CGVDriver::bSetQueryParameters(IGVContext*, IGVConnectionDescription*, IGVQueryParametersValue*) {
  return g_HostEntry(this, 0, [&]() -> int { return 1; });
}

int CGVDriver::bSetVMAndRerAdav(IRerAdav* libraryShop, IVMData* vmData) {
  return g_HostEntry(this, 0, [&]() -> int {
    m_piRerAdav = libraryShop;
    m_piVMData = vmData;
    return 1;
  });
}

int CGVDriver::bFiltreAuto(IGVContext*, IGVConnectionDescription*, int, const wchar_t* table,
                           IGVDataSourceDescription*, const wchar_t*, IGVDataSourceDescription*) {
  return g_HostEntry(this, 0, [&]() -> int {
    _AddNotAvailable(7, table);
    return 0;
  });
}

int CGVDriver::SetNextLogicalName(IGVContext* context, const wchar_t* name) {
  return g_HostEntry(this, 0, [&]() -> int {
    CRecursiveLockGuard lock(m_gstDriverCriticalSection);
    if (context == nullptr) {
      // The name is kept for a host context.
      _AddReport(GV_ERRORTYPE_GENERAL, kDebugClassDriver, kSiteNullArgument, nullptr, kUserErrorNotOpenInContext, L"");
      return 0;
    }
    int created;
    // A plain release: the context stays registered to keep the name.
    const CHeldRef<CGVContext> driverContext(pclGetContext(context, &created));
    if (!driverContext) return 0;
    driverContext->SetNextLogicalName(name);
    return 1;
  });
}

int CGVDriver::bZExecuteRequeteSQLEx(IGVTable** result, IGVContext* context, const wchar_t* queryName,
                                     IGVConnectionDescription* host, ISQLParserInformation* parser,
                                     unsigned int flags, const IGVQueryExecution* execution) {
  return g_HostEntry(this, 0, [&]() -> int {
    if (context == nullptr) {
      // A query's table is known by its host context.
      if (m_pclError != nullptr) m_pclError->Reset();
      _AddReport(GV_ERRORTYPE_GENERAL, kDebugClassDriver, kSiteQueryWithoutContext, nullptr,
                 kUserErrorInvalidParameter);
      return 0;
    }
    return _nOnConnection(host, true, [&](CGVConnectionDescription* connection) {
      return RunQuery(this, result, context, queryName, connection, parser, flags, execution);
    });
  });
}

int CGVDriver::bFreeDataSource(IGVContext* context, const wchar_t* queryName,
                               IGVConnectionDescription* host) {
  return g_HostEntry(this, 0, [&]() -> int {
    CRecursiveLockGuard lock(m_gstDriverCriticalSection);
    if (context == nullptr) return 1;
    if (!_bGiven(host)) return 0;
    const CHeldRef<CGVConnectionDescription> connection(_pclGetConnection(host));
    if (!connection) {
      g_SetErrorNoMemory(m_pclError);
      return 0;
    }
    return _bCloseQueryTable(context, queryName, connection.get());
  });
}

int CGVDriver::bValidConnection(IGVConnectionDescription*) { return 1; }

int CGVDriver::bSetZB(IZBForGV* zb) {
  return g_HostEntry(this, 0, [&]() -> int {
    m_piZB = zb;
    return 1;
  });
}

int CGVDriver::bSupprimeFichier(IGVContext* context, IGVConnectionDescription* host, const wchar_t*,
                                IGVDataSourceDescription* description) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _nOnConnection(host, true, [&](CGVConnectionDescription* connection) {
      if (!connection->bOpen(m_pclError)) return 0;
      if (description == nullptr) return 1;
      return _bDropTable(context, description, connection);
    });
  });
}

int CGVDriver::bGetDatabaseList(CXYString<wchar_t>* list, IGVConnectionDescription* host,
                                unsigned int flags) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _nOnConnection(host, true, [&](CGVConnectionDescription* connection) {
      return _bGetDatabaseList(list, connection, flags);
    });
  });
}

int CGVDriver::_nOnConnection(IGVConnectionDescription* host, bool reset,
                              const std::function<int(CGVConnectionDescription*)>& work) {
  CGVHostCall call;
  if (reset && m_pclError != nullptr) m_pclError->Reset();
  if (!_bGiven(host)) return 0;
  const CHeldConnection connection(_pclGetConnection(host), {this});
  if (!connection) {
    g_SetErrorNoMemory(m_pclError);
    return 0;
  }
  return work(connection.get());
}
