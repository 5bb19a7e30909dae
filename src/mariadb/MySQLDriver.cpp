// TO BE COMPLETED: see MySQLDriver.h.
#include "mariadb/MySQLDriver.h"

int CMySQLDriver::g_GVTermModule() {
  // The MariaDB connection keeps nothing of its own to end here; the client
  // library is unbound by the driver core's end.
  return CGVDriver::g_GVTermModule();
}
