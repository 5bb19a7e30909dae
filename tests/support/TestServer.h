// Where the tests find their MariaDB server: the OVTEST_MARIADB_* variables
// of the environment when set (a server of the user's choosing), else the
// file that scripts/mariadb-start.sh wrote for the private server, named by
// OVTEST_SERVER_ENV.
#pragma once

#include <string>

namespace ovtest {

struct TestServer {
  std::string socket;    // unix socket path
  std::string host;      // TCP host, loopback
  unsigned port = 0;     // TCP port
  std::string user;
  std::string password;

  // The server, or a test failure saying why there is none: a test that
  // needs the server never passes without it.
  static const TestServer& Get();
};

}  // namespace ovtest
