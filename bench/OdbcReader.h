// The peer a host would otherwise read the server through: MariaDB's ODBC
// driver (Debian's odbc-mariadb) under unixODBC, reading a SELECT the way an
// ODBC application does: SQLExecDirect, then SQLFetch a row and one
// SQLGetData a column into the C type a host would ask for (integers, a
// decimal as a double, a date and time as a timestamp structure, texts as
// wide characters).
//
// The connection is DSN-less, to the private server the benchmarks use (the
// OVTEST_MARIADB_* variables, as scripts/mariadb-start.sh writes them); the
// driver is the one registered as "MariaDB Unicode", or OV_ODBC_DRIVER (a
// registered name or the library's path).
//
// The ODBC headers declare Windows types of their own, which clash with the
// driver's: only OdbcReader.cpp includes them.
#pragma once

#include <string>

namespace ovbench {

// One ODBC connection, open from construction to destruction.
class COdbcReader {
 public:
  // Connects to the private server's `database`.
  explicit COdbcReader(const char* database);
  ~COdbcReader();
  COdbcReader(const COdbcReader&) = delete;
  COdbcReader& operator=(const COdbcReader&) = delete;

  bool bConnected() const { return m_bConnected; }
  // Why the connection or the last read failed, with the driver's message.
  const std::string& Problem() const { return m_sProblem; }

  // Runs `sql` (the benchmark table's six columns in order) and reads every
  // row. The rows read, or -1 when the query or a read failed (see
  // Problem()).
  long ReadAll(const std::string& sql);

 private:
  void Fail(short type, void* handle, const char* what);

  void* m_hEnv = nullptr;  // SQLHENV
  void* m_hDbc = nullptr;  // SQLHDBC
  bool m_bConnected = false;
  std::string m_sProblem;
};

}  // namespace ovbench
