#include "mariadb/MySQLDriver.h"

#include <ov/SQLParserInformation.h>

#include <new>

#include "driver/GVDriverSQL.h"
#include "driver/GVError.h"
#include "driver/HostEntryGuard.h"
#include "driver/LibraryEntry.h"
#include "mariadb/MySQLConnection.h"
#include "mariadb/MySQLDataAccess.h"
#include "mariadb/MySQLDataSourceDescription.h"
#include "mariadb/MySQLDriverSQL.h"
#include "mariadb/MySQLStatement.h"
#include "runtime/UserErrors.h"

namespace {

// The debug message of an unexpected client failure: the oldest client
// version supported and the one loaded.
constexpr unsigned kMessageClientVersion = 3355;
// The server's "table does not exist".
constexpr DWORD kServerErrorNoSuchTable = 1146;
// Site (driver class) of a table's existence asked by a name that can name
// no table.
constexpr int kSiteNameOfNoTable = 13;

}  // namespace

CMySQLDriver::CMySQLDriver() { m_llRowLimit = 100; }

void CMySQLDriver::OnFatalErrorAddDebugMessage(CGVError* error, CGVConnectionDescription* connection) {
  if (error == nullptr) return;
  error->AddDebugMessage(kMessageClientVersion, L"3.23.52",
                         connection != nullptr ? CGVConnectionDescription::m_csClientVersion.pszGet() : L"");
}

CGVConnectionDescription* CMySQLDriver::_pclAllocConnectionDescription(const wchar_t* identification,
                                                                       IGVConnectionDescription* connection) {
  return new (std::nothrow) CMySQLConnection(identification, connection);
}

CGVDriverSQL* CMySQLDriver::_pclAllocDriverSQL(CGVError* error) {
  return new (std::nothrow) CMySQLDriverSQL(this, error);
}

CGVDataAccess* CMySQLDriver::pclAllocDataAccess(IGVDataSourceDescription* description,
                                               CGVConnectionDescription* connection, CGVError* error) const {
  if (connection == nullptr || error == nullptr) return nullptr;
  return new (std::nothrow) CMySQLDataAccess(description, connection, error);
}

CGVDataSourceDescription* CMySQLDriver::pclAllocDataSourceDescription(CGVConnectionDescription* connection,
                                                                      CGVError* error) const {
  return new (std::nothrow) CMySQLDataSourceDescription(connection, error);
}

CGVStatement* CMySQLDriver::pclAllocStatement(CGVDataAccess* dataAccess, CGVConnectionDescription*,
                                              CGVError* error) const {
  return new (std::nothrow) CMySQLStatement(dataAccess, error);
}

int CMySQLDriver::bSQLBloqueTable(IGVConnectionDescription* host, const wchar_t* table) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _bLockOnConnection(host, kDebugClassLock, 1, [&](CGVConnectionDescription* connection) {
      CGVDriverSQL* driverSQL = pclGetDriverSQL();
      if (driverSQL == nullptr) {
        g_SetErrorNoMemory(pclGetError());
        return 0;
      }
      return driverSQL->bSQLBloqueTable(pclGetError(), connection, table, 0);
    });
  });
}

int CMySQLDriver::bSQLBloqueRequete(IGVConnectionDescription* host, ISQLParserInformation* parser) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _bLockOnConnection(host, kDebugClassLock, 2, [&](CGVConnectionDescription* connection) {
      // No text (no parse information, or an empty text) is refused by the
      // lock once it is inside a transaction, like a null text.
      const wchar_t* query = parser != nullptr ? parser->pszGetQueryText() : nullptr;
      if (query != nullptr && query[0] == 0) query = nullptr;
      CGVDriverSQL* driverSQL = pclGetDriverSQL();
      if (driverSQL == nullptr) {
        g_SetErrorNoMemory(pclGetError());
        return 0;
      }
      return driverSQL->bSQLBloqueRequete(connection, query, 0);
    });
  });
}

int CMySQLDriver::_bTableExists(int* exists, const wchar_t* table, CGVConnectionDescription* connection) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CGVError* error = pclGetError();
  CTString name;
  if (!connection->bFormatTableName(error, table, &name)) return 0;
  // A name that can name no table (an empty part, a part too many) is
  // refused as its description is, before the flag is looked at.
  CTString database;
  CTString own;
  if (!connection->bSplitTableName(table, &database, &own)) {
    _AddReport(GV_ERRORTYPE_GENERAL, kDebugClassDriver, kSiteNameOfNoTable, table, kUserErrorTableNotFound,
               table);
    return 0;
  }
  if (!_bGiven(exists)) return 0;
  CGVDriverSQL* driverSQL = pclGetDriverSQL();
  if (driverSQL == nullptr) {
    g_SetErrorNoMemory(error);
    return 0;
  }
  CTString text(L"SHOW COLUMNS FROM ", name.pszGet(), nullptr);
  CGVStatementSQL* statement = nullptr;
  const int ran = driverSQL->bExecute(error, &statement, connection, text.pszGet(), nullptr, 0);
  driverSQL->ReleaseStatement(statement);
  *exists = ran ? 1 : 0;
  if (ran) return 1;
  return error != nullptr && error->dwGetDataBaseErrorCode() == kServerErrorNoSuchTable ? 1 : 0;
}

int CMySQLDriver::g_GVTermModule() {
  CMySQLConnection::g_TermNativeLibrary();
  return CGVDriver::g_GVTermModule();
}
