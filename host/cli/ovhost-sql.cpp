// ovhost-sql: talks SQL to the server through the driver's SQL-function
// interface, the way a host program does.
//
// The library is started through the stand-in host's loader; the program
// asks the driver for its SQL-function interface (piGetInterface(1)),
// opens a connection by handle and then, in the order given on the command
// line, lists the databases or the tables, describes a table's columns or
// runs a query. Results are printed as aligned tables; every value is read
// through the driver's conversions (bGetValue gives its text). A failure
// prints the driver's error text and makes the exit status 1.
#include <ovhost/CallSlot.h>
#include <ovhost/ConnectionDescription.h>
#include <ovhost/DriverLoader.h>
#include <ovhost/DriverSQLSlots.h>
#include <ovhost/Value.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cwchar>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "HostCommandLine.h"

namespace {

using ovhost::CallSlot;
using ovhost::cli::Narrow;

using namespace ovhost::slots;

// Table list flags: base tables, views, details.
constexpr unsigned kTablesWithDetails = 0x1 | 0x2 | 0x20;

const char kUsage[] =
    "usage: ovhost-sql CONNECTION [--list databases|tables] [--columns TABLE] [--query SQL] ...\n"
    "CONNECTION:\n";

using Table = std::vector<std::vector<std::wstring>>;

// The width of a text on the terminal, in columns.
size_t Width(const std::wstring& text) {
  const int width = wcswidth(text.c_str(), text.size());
  return width < 0 ? text.size() : static_cast<size_t>(width);
}

// The rows under their header, every column as wide as its widest value.
void PrintTable(const std::vector<std::wstring>& header, const Table& rows) {
  std::vector<size_t> widths(header.size(), 0);
  for (size_t c = 0; c < header.size(); ++c) widths[c] = Width(header[c]);
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size() && c < widths.size(); ++c) widths[c] = std::max(widths[c], Width(row[c]));
  auto printRow = [&widths](const std::vector<std::wstring>& row) {
    std::string line;
    for (size_t c = 0; c < widths.size(); ++c) {
      const std::wstring value = c < row.size() ? row[c] : L"";
      line += (c == 0 ? "" : " | ") + Narrow(value);
      if (c + 1 < widths.size()) line += std::string(widths[c] - Width(value), ' ');
    }
    std::cout << line << "\n";
  };
  printRow(header);
  std::string rule;
  for (size_t c = 0; c < widths.size(); ++c) rule += (c == 0 ? "" : "-+-") + std::string(widths[c], '-');
  std::cout << rule << "\n";
  for (const auto& row : rows) printRow(row);
  std::cout << "(" << rows.size() << (rows.size() == 1 ? " row)\n" : " rows)\n");
}

// The lines of a list text, each split at TAB.
Table SplitList(const std::wstring& text) {
  Table rows;
  size_t start = 0;
  while (!text.empty() && start <= text.size()) {
    size_t end = text.find(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    std::vector<std::wstring> fields;
    const std::wstring line = text.substr(start, end - start);
    size_t field = 0;
    for (;;) {
      const size_t tab = line.find(L'\t', field);
      fields.push_back(line.substr(field, tab == std::wstring::npos ? std::wstring::npos : tab - field));
      if (tab == std::wstring::npos) break;
      field = tab + 1;
    }
    rows.push_back(std::move(fields));
    if (end == text.size()) break;
    start = end + 2;
  }
  return rows;
}

// An identifier between backquotes, inner backquotes doubled.
std::wstring QuoteIdentifier(const std::wstring& name) {
  std::wstring quoted = L"`";
  for (wchar_t ch : name) {
    quoted += ch;
    if (ch == L'`') quoted += L'`';
  }
  return quoted + L"`";
}

class SqlSession {
 public:
  explicit SqlSession(void* sql) : sql_(sql) {}

  bool Open(ovhost::ConnectionDescription* description) {
    return CallSlot<int>(sql_, kSqlOpenConnection, &connection_, description) == 1 || Fail("the connection failed");
  }
  void Close() { CallSlot<int>(sql_, kSqlCloseConnection, connection_); }

  bool ListTables() {
    ovhost::Value list;
    if (CallSlot<int>(sql_, kSqlGetTableList, &list, connection_, L"", kTablesWithDetails) != 1)
      return Fail("the table list failed");
    Table rows = SplitList(list.Text());
    for (auto& row : rows)
      if (row.size() >= 4) row = {row[0], row[3]};
    PrintTable({L"table", L"kind"}, rows);
    return true;
  }

  // Runs the text and prints its rows; a text without result prints what
  // it did.
  bool Query(const std::wstring& text) {
    int statement = 0;
    if (CallSlot<int>(sql_, kSqlExecute, &statement, connection_, text.c_str(), nullptr, 0u) != 1)
      return Fail("the query failed");
    if (statement == 0) {
      std::cout << "(done, no result)\n";
      return true;
    }
    int columns = 0;
    CallSlot<int>(sql_, kSqlGetColumnNbr, &columns, connection_, statement, 0u);
    std::vector<std::wstring> header;
    for (int c = 1; c <= columns; ++c) {
      ovhost::Value name;
      CallSlot<int>(sql_, kSqlGetColumnName, &name, connection_, statement, static_cast<unsigned>(c), 0u);
      header.push_back(name.Text());
    }
    Table rows;
    bool ok = true;
    while (CallSlot<int>(sql_, kSqlFetch, connection_, statement, 0u) == 1) {
      std::vector<std::wstring> row;
      for (int c = 1; c <= columns && ok; ++c) {
        ovhost::Value value;
        ok = CallSlot<int>(sql_, kSqlGetValue, &value, connection_, statement, static_cast<unsigned>(c), 0u) == 1;
        row.push_back(value.IsNull() ? L"NULL" : value.Text());
      }
      if (!ok) break;
      rows.push_back(std::move(row));
    }
    // The end of the rows and a failed fetch look alike: the statement's
    // error tells them apart.
    IGVError* error = nullptr;
    CallSlot<int>(sql_, kSqlGetStmtLastError, &error, connection_, statement);
    const bool failed = error != nullptr && CallSlot<uint32_t>(error, kErrorGetErrorId) != 0;
    if (!ok || failed) {
      const std::wstring report = error != nullptr ? CallSlot<const wchar_t*>(error, kErrorGetError) : L"";
      std::cerr << "reading the rows failed:\n" << Narrow(report) << "\n";
      ok = false;
    } else {
      PrintTable(header, rows);
    }
    CallSlot<int>(sql_, kSqlFreeStmt, connection_, statement, 0u);
    return ok;
  }

 private:
  bool Fail(const char* what) {
    void* error = CallSlot<void*>(sql_, kSqlGetLastError);
    std::cerr << what << ":\n" << Narrow(CallSlot<const wchar_t*>(error, kErrorGetError)) << "\n";
    return false;
  }

  void* sql_;
  int connection_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  ovhost::cli::ConnectionArguments arguments;
  arguments.library = OV_DRIVER_LIBRARY_PATH;
  std::vector<std::pair<std::string, std::string>> actions;
  const int parsed = ovhost::cli::ParseArguments(argc, argv, &arguments, [&actions](const std::string& name,
                                                                                  const std::string& value) {
    if (name != "--list" && name != "--columns" && name != "--query") return false;
    actions.emplace_back(name, value);
    return true;
  });
  if (parsed != 0) {
    (parsed < 0 ? std::cout : std::cerr) << kUsage << ovhost::cli::kConnectionUsage;
    return parsed < 0 ? 0 : 2;
  }
  if (actions.empty()) actions.emplace_back("--list", "tables");
  for (const auto& [name, value] : actions) {
    if (name == "--list" && value != "databases" && value != "tables") {
      std::cerr << "--list takes databases or tables\n";
      return 2;
    }
  }
  ovhost::ConnectionDescription description;
  ovhost::cli::Describe(arguments, L"ovhost-sql", &description);

  ovhost::DriverLoader loader(arguments.library);
  if (!loader.IsLoaded()) {
    std::cerr << "cannot load " << arguments.library << ": " << loader.LoadError() << "\n";
    return 1;
  }
  IGVDriver* driver = loader.StartDriver();
  if (driver == nullptr) {
    std::cerr << "the library did not start\n";
    return 1;
  }
  int status = 1;
  void* sql = CallSlot<void*>(driver, kDriverGetInterface, 1);
  if (sql == nullptr) {
    std::cerr << "the driver has no SQL-function interface\n";
  } else {
    SqlSession session(sql);
    if (session.Open(&description)) {
      status = 0;
      for (const auto& [name, value] : actions) {
        const std::wstring text = ovhost::cli::Widen(value);
        bool done;
        std::cout << "--- " << name.substr(2) << " " << value << "\n";
        if (name == "--list" && value == "tables") done = session.ListTables();
        else if (name == "--list") done = session.Query(L"SHOW DATABASES");
        else if (name == "--columns") done = session.Query(L"SHOW COLUMNS FROM " + QuoteIdentifier(text));
        else done = session.Query(text);
        if (!done) status = 1;
      }
      session.Close();
    }
    CallSlot<int>(sql, kSqlExternalRelease);
  }
  loader.EndDriver(driver);
  return status;
}
