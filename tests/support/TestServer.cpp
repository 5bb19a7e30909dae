#include "support/TestServer.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

namespace ovtest {
namespace {

std::map<std::string, std::string> ReadEnvFile(const char* path) {
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    auto equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

TestServer Load() {
  std::map<std::string, std::string> values;
  if (const char* file = std::getenv("OVTEST_SERVER_ENV")) values = ReadEnvFile(file);
  const char* names[] = {"OVTEST_MARIADB_SOCKET", "OVTEST_MARIADB_HOST", "OVTEST_MARIADB_PORT",
                         "OVTEST_MARIADB_USER", "OVTEST_MARIADB_PASSWORD"};
  for (const char* name : names) {
    if (const char* value = std::getenv(name)) values[name] = value;
  }
  TestServer server;
  server.socket = values["OVTEST_MARIADB_SOCKET"];
  server.host = values["OVTEST_MARIADB_HOST"];
  server.port = static_cast<unsigned>(std::strtoul(values["OVTEST_MARIADB_PORT"].c_str(), nullptr, 10));
  server.user = values["OVTEST_MARIADB_USER"];
  server.password = values["OVTEST_MARIADB_PASSWORD"];
  return server;
}

}  // namespace

// The client library allocates its process-wide state on first use and frees
// it only in mysql_library_end, which the driver's client binding does not
// include: that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libmariadb.so\n"; }

const TestServer& TestServer::Get() {
  // The client library keeps process-wide state from its first use until the
  // process ends. One reference held here for the process's lifetime keeps it
  // loaded after the code under test unloads it, so that state stays
  // attributable to the library (and suppressible) in leak reports.
  static void* const pinnedClientLibrary = dlopen("libmariadb.so", RTLD_NOW);
  (void)pinnedClientLibrary;
  static const TestServer server = Load();
  if (server.socket.empty() && server.host.empty()) {
    throw std::runtime_error(
        "no MariaDB server for the tests: run them through ctest (which starts a private one) or set "
        "OVTEST_MARIADB_SOCKET / OVTEST_MARIADB_HOST, _PORT, _USER and _PASSWORD");
  }
  return server;
}

}  // namespace ovtest
