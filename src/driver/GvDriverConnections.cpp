// The connection registry of the driver: connections by identification
// text, found, added, opened for the host, released and closed.
#include <unordered_map>

#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/GvDriverCommon.h"
#include "driver/HeldRef.h"
#include "driver/LibraryEntry.h"
#include "runtime/STR.h"

using namespace gvdriver;

namespace {

// How many of the host's opens of each connection are running: an open may
// wait on the network without the process-wide lock while another thread
// opens the same connection. Changed and read under that lock.
std::unordered_map<const CGVConnectionDescription*, int> g_opensRunning;

}  // namespace

CGVConnectionDescription* CGVDriver::_pclFindConnection(const wchar_t* identification) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  return m_clConnections.pclFindRef(identification);
}

CGVConnectionDescription* CGVDriver::_pclFindConnection(IGVConnectionDescription* host) {
  CTString identification;
  bBuildCnxIdentification(&identification, host);
  return _pclFindConnection(identification.pszGet());
}

CGVConnectionDescription* CGVDriver::_pclAddConnection(const wchar_t* identification,
                                                       IGVConnectionDescription* host) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CGVConnectionDescription* connection = _pclAllocConnectionDescription(identification, host);
  if (connection == nullptr) return nullptr;
  // Not yet counted: deleted here when it cannot be registered, memory
  // having run out (0) or the key's fold having thrown.
  int added = 0;
  try {
    added = m_clConnections.AddKeyCopy(connection->pszGetIdentification(), connection);
  } catch (...) {
    delete connection;
    throw;
  }
  if (!added) {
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
  if (!m_clConnections.bGetElement(connection->pszGetIdentification(), &value, nullptr) ||
      value != connection)
    return 1;  // the last reference is a user's, not the registry's
  // Out of the registry before the close, which may wait on the network
  // without the lock: no other thread finds a connection that is closing.
  // The close's own reference goes even when the close throws (memory ran
  // out): the connection is out of the registry by then.
  connection->AddRef();
  const CHeldRef<CGVConnectionDescription> closing(connection);
  _RemoveConnection(connection);
  if (connection->bIsOpen()) connection->bClose(m_pclError);
  return 0;
}

int CGVDriver::_bOpenConnection(CGVConnectionDescription* connection) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  ++g_opensRunning[connection];
  // Counts this open as ended: true while another thread's open of the same
  // connection is still running (its key is there, so nothing is allocated).
  auto endOpen = [connection]() {
    const bool othersRunning = --g_opensRunning[connection] > 0;
    if (!othersRunning) g_opensRunning.erase(connection);
    return othersRunning;
  };
  BOOL opened;
  try {
    opened = connection->bOpen(m_pclError);
  } catch (...) {
    // An open that threw (memory ran out) failed like any other: the host
    // entry reports it.
    if (!endOpen()) _RemoveConnection(connection);
    throw;
  }
  // Another thread's open of the same connection that is still running
  // keeps it listed: that open may still succeed.
  const bool othersRunning = endOpen();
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

void CConnectionRelease::operator()(CGVConnectionDescription* connection) const {
  pclDriver->nReleaseConnection(connection);
}
