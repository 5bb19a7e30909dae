// MariaDB's ODBC driver reading the benchmark table; see OdbcReader.h.
#include "OdbcReader.h"

#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <iterator>

namespace ovbench {

namespace {

// One row as the reader reads it.
struct SOdbcRow {
  SQLINTEGER id = 0;
  SQLINTEGER group = 0;
  std::u16string name;
  double amount = 0;
  SQL_TIMESTAMP_STRUCT created{};
  std::u16string note;
  // Tells a NULL note from an empty one, since bReadText leaves the text empty in both cases.
  bool noteNull = false;
};

// An unset variable and an empty one both come back as an empty string, so callers test only for
// emptiness.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The connection string to the private server's `database`; empty when the
// environment names no server.
std::string ConnectionText(const char* database) {
  // The socket wins when both a socket and a host are set; with neither, the empty result makes
  // the constructor stop before it allocates any handle.
  const std::string driver = Variable("OV_ODBC_DRIVER");
  std::string text = "DRIVER={" + (driver.empty() ? std::string("MariaDB Unicode") : driver) + "};";
  if (!Variable("OVTEST_MARIADB_SOCKET").empty())
    text += "SERVER=localhost;SOCKET=" + Variable("OVTEST_MARIADB_SOCKET") + ";";
  else if (!Variable("OVTEST_MARIADB_HOST").empty())
    text += "SERVER=" + Variable("OVTEST_MARIADB_HOST") + ";PORT=" + Variable("OVTEST_MARIADB_PORT") + ";";
  else
    return std::string();
  // The braces let a user name or password contain a semicolon without ending its attribute.
  return text + "UID={" + Variable("OVTEST_MARIADB_USER") + "};PWD={" + Variable("OVTEST_MARIADB_PASSWORD") +
         "};DATABASE=" + database + ";";
}

// ODBC declares its input texts as non-const. The pointer is into `text` itself, so the string
// must outlive the call.
SQLCHAR* Text(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

// A text column as wide characters: one call for a text that fits the
// buffer, more for a longer one (each call returns the next part).
bool bReadText(SQLHSTMT statement, SQLUSMALLINT column, std::u16string* out, bool* null) {
  SQLWCHAR buffer[256];
  out->clear();
  for (;;) {
    SQLLEN length = 0;
    const SQLRETURN read = SQLGetData(statement, column, SQL_C_WCHAR, buffer, sizeof buffer, &length);
    // Nothing is left of the column, so what has been gathered so far is the complete text.
    if (read == SQL_NO_DATA) return true;
    if (!SQL_SUCCEEDED(read)) return false;
    *null = length == SQL_NULL_DATA;
    // This test comes before the length is used: SQL_NULL_DATA is negative, and cast to size_t it
    // would pass for a huge, cut-off part.
    if (*null) return true;
    // A part that does not fit fills the buffer but its terminating zero.
    const bool whole = length != SQL_NO_TOTAL && static_cast<size_t>(length) < sizeof buffer;
    // With two-byte SQLWCHAR the buffer takes 512 bytes. For 300 characters the first call reports
    // 600 bytes, so 255 characters are kept; the second reports 90 bytes, so the last 45 are added
    // and the loop ends.
    const size_t chars = whole ? static_cast<size_t>(length) / sizeof(SQLWCHAR) : std::size(buffer) - 1;
    out->append(reinterpret_cast<const char16_t*>(buffer), chars);
    if (whole) return true;
  }
}

// Columns are read in ascending order, as SQLGetData requires of drivers without the any-order
// extension. The first failure stops the chain, leaving the later fields as the previous row set
// them.
bool bReadRow(SQLHSTMT statement, SOdbcRow* row) {
  SQLLEN length = 0;
  bool null = false;
  return SQL_SUCCEEDED(SQLGetData(statement, 1, SQL_C_SLONG, &row->id, 0, &length)) &&
         SQL_SUCCEEDED(SQLGetData(statement, 2, SQL_C_SLONG, &row->group, 0, &length)) &&
         bReadText(statement, 3, &row->name, &null) &&
         SQL_SUCCEEDED(SQLGetData(statement, 4, SQL_C_DOUBLE, &row->amount, 0, &length)) &&
         SQL_SUCCEEDED(SQLGetData(statement, 5, SQL_C_TYPE_TIMESTAMP, &row->created, 0, &length)) &&
         bReadText(statement, 6, &row->note, &row->noteNull);
}

}  // namespace

COdbcReader::COdbcReader(const char* database) {
  const std::string connection = ConnectionText(database);
  if (connection.empty()) {
    m_sProblem = "no server for the ODBC peer";
    return;
  }
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_hEnv);
  // The ODBC version must be set before a connection handle can be allocated from the environment.
  SQLSetEnvAttr(m_hEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, m_hEnv, &m_hDbc);
  if (SQL_SUCCEEDED(
          SQLDriverConnect(m_hDbc, nullptr, Text(connection), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
    m_bConnected = true;
  else
    Fail(SQL_HANDLE_DBC, m_hDbc, "the ODBC connection did not open");
}

// Handles go in reverse order of creation: disconnect, then connection, then environment. The
// checks cover a constructor that returned early or failed to connect.
COdbcReader::~COdbcReader() {
  if (m_bConnected) SQLDisconnect(m_hDbc);
  if (m_hDbc != nullptr) SQLFreeHandle(SQL_HANDLE_DBC, m_hDbc);
  if (m_hEnv != nullptr) SQLFreeHandle(SQL_HANDLE_ENV, m_hEnv);
}

long COdbcReader::ReadAll(const std::string& sql) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, m_hDbc, &statement);
  SOdbcRow row;
  long rows = 0;
  if (SQL_SUCCEEDED(SQLExecDirect(statement, Text(sql), SQL_NTS))) {
    SQLRETURN fetched;
    while (SQL_SUCCEEDED(fetched = SQLFetch(statement)) && bReadRow(statement, &row)) {
      benchmark::DoNotOptimize(row);
      ++rows;
    }
    // Only SQL_NO_DATA means the rows ran out. When bReadRow fails, `fetched` still holds the
    // successful fetch, so that case lands here too.
    if (fetched != SQL_NO_DATA) {
      Fail(SQL_HANDLE_STMT, statement, "an ODBC fetch or read failed");
      rows = -1;
    }
  } else {
    Fail(SQL_HANDLE_STMT, statement, "the ODBC query failed");
    rows = -1;
  }
  // Freed only after Fail has run, because the diagnostics belong to the statement handle.
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return rows;
}

// Keeps `what` with the handle's first diagnostic (never the connection
// string, which holds the password).
void COdbcReader::Fail(short type, void* handle, const char* what) {
  // An SQLSTATE is five characters plus the terminating zero.
  SQLCHAR state[6] = {};
  SQLCHAR message[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  m_sProblem = what;
  if (SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length)))
    m_sProblem += std::string(": [") + reinterpret_cast<char*>(state) + "] " + reinterpret_cast<char*>(message);
}

}  // namespace ovbench
