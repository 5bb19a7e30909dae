#include "mariadb/MySQLDriver.h"

#include <new>

#include "driver/GVError.h"
#include "mariadb/MySQLConnection.h"
#include "mariadb/MySQLDriverSQL.h"
#include "mariadb/MySQLDataSourceDescription.h"

namespace {

// The debug message of an unexpected client failure: the oldest client
// version supported and the one loaded.
constexpr unsigned kMessageClientVersion = 3355;

}  // namespace

CMySQLDriver::CMySQLDriver() { m_llRowLimit = 100; }

void CMySQLDriver::OnFatalErrorAddDebugMessage(CGVError* error, CGVConnectionDescription* connection) {
  if (error == nullptr) return;
  error->AddDebugMessage(kMessageClientVersion, L"3.23.52",
                         connection != nullptr ? CGVConnectionDescription::m_csClientVersion.pszGet() : L"");
}

CGVConnectionDescription* CMySQLDriver::_pclAllocConnectionDescription(const wchar_t* identification,
                                                                       IGVConnectionDescription* connection) {
  return new CMySQLConnection(identification, connection);
}

CGVDriverSQL* CMySQLDriver::_pclAllocDriverSQL(CGVError* error) {
  return new (std::nothrow) CMySQLDriverSQL(this, error);
}

CGVDataSourceDescription* CMySQLDriver::pclAllocDataSourceDescription(CGVConnectionDescription* connection,
                                                                      CGVError* error) const {
  return new (std::nothrow) CMySQLDataSourceDescription(connection, error);
}

int CMySQLDriver::g_GVTermModule() {
  CMySQLConnection::g_TermNativeLibrary();
  return CGVDriver::g_GVTermModule();
}
