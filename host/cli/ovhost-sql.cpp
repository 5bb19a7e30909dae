// ovhost-sql: talks SQL to the server through the driver's SQL-function
// interface, the way a host program does.
//
// The library is started through the stand-in host's loader; the program
// asks the driver for its SQL-function interface (piGetInterface(1)),
// opens a connection by handle and then, in the order given on the command
// line, lists the databases or the tables, describes a table's columns or
// runs a query; or works on the host's table of a server table (open,
// browse, search, add, modify, delete: TableSession.h). Results are printed
// as aligned tables, row by row as they come (TablePrinter.h), so the
// program's memory does not grow with the result. Every value is read through the driver's conversions: texts
// with bGetValue, printed whole with NUL, control characters and
// backslashes escaped as the MariaDB client's batch mode writes them;
// binary columns with bGetBLOBValue, printed in hexadecimal; dates and
// date-times, which the driver gives in the host's compact form, in ISO
// form. A failure prints the driver's error text, and the program stops
// there with exit status 1: the actions after it do not run.
#include <ovhost/CallSlot.h>
#include <ovhost/ConnectionDescription.h>
#include <ovhost/DriverLoader.h>
#include <ovhost/DriverSQLSlots.h>
#include <ovhost/Value.h>
#include <ov/GVItemType.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "HostCommandLine.h"
#include "TablePrinter.h"
#include "TableSession.h"

namespace {

using ovhost::CallSlot;
using ovhost::cli::ColumnForm;
using ovhost::cli::Escaped;
using ovhost::cli::Hexadecimal;
using ovhost::cli::IsoDate;
using ovhost::cli::Narrow;
using ovhost::cli::PrintTable;
using ovhost::cli::Table;
using ovhost::cli::TablePrinter;

using namespace ovhost::slots;

// Table list flags: base tables, views, details.
constexpr unsigned kTablesWithDetails = 0x1 | 0x2 | 0x20;

const char kUsage[] =
    "usage: ovhost-sql CONNECTION [--list databases|tables] [--columns TABLE] [--query SQL] ...\n"
    "  the host's table: [--table TABLE] [--browse ITEM] [--find ITEM=VALUE] [--find-generic ITEM=START]\n"
    "  [--add ITEM=VALUE;...] [--modify KEY=VALUE;ITEM=VALUE;...] [--delete KEY=VALUE] ...\n"
    "CONNECTION:\n";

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

// A table name as --table takes it, DATABASE.TABLE or TABLE, with each part
// quoted.
std::wstring QuoteTableName(const std::wstring& name) {
  const size_t dot = name.find(L'.');
  if (dot == std::wstring::npos) return QuoteIdentifier(name);
  return QuoteIdentifier(name.substr(0, dot)) + L"." + QuoteIdentifier(name.substr(dot + 1));
}

// Whether the SQL text holds more than one statement: something other than
// blanks, comments and ';' after a ';' that no quote or comment holds.
bool SeveralStatements(const std::wstring& text) {
  bool ended = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t ch = text[i];
    const bool dashes = ch == L'-' && i + 1 < text.size() && text[i + 1] == L'-' &&
                        (i + 2 == text.size() || std::iswspace(text[i + 2]));
    if (ch == L'#' || dashes) {
      while (i < text.size() && text[i] != L'\n') ++i;
    } else if (ch == L'/' && i + 1 < text.size() && text[i + 1] == L'*') {
      const size_t end = text.find(L"*/", i + 2);
      if (end == std::wstring::npos) break;
      i = end + 1;
    } else if (ch == L';') {
      ended = true;
    } else if (std::iswspace(ch)) {
    } else if (ended) {
      return true;
    } else if (ch == L'\'' || ch == L'"' || ch == L'`') {
      // To the closing quote: a doubled quote closes and opens again; a
      // backslash holds the next character, except between backquotes.
      for (++i; i < text.size() && text[i] != ch; ++i)
        if (text[i] == L'\\' && ch != L'`') ++i;
    }
  }
  return false;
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
  // it did. A text of several statements is refused: only the first one's
  // result could be read.
  bool Query(const std::wstring& text) {
    if (SeveralStatements(text)) {
      std::cerr << "a query runs one statement: run each with a --query of its own\n";
      return false;
    }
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
    const std::vector<Kind> kinds = Kinds(statement, columns);
    // The rows go out as they come; a failure after some of them ends the
    // table where it stands.
    TablePrinter printer(header);
    bool ok = true;
    while (ok && CallSlot<int>(sql_, kSqlFetch, connection_, statement, 0u) == 1) {
      std::vector<std::wstring> row;
      for (int c = 1; c <= columns && ok; ++c) {
        ovhost::Value value;
        const bool binary = kinds[static_cast<size_t>(c - 1)] == Kind::kBinary;
        ok = CallSlot<int>(sql_, binary ? kSqlGetBLOBValue : kSqlGetValue, &value, connection_, statement,
                           static_cast<unsigned>(c), 0u) == 1;
        row.push_back(value.IsNull() ? L"NULL" : CellText(kinds[static_cast<size_t>(c - 1)], value));
      }
      if (ok) printer.Add(std::move(row));
    }
    // The end of the rows and a failed fetch look alike: the statement's
    // error tells them apart.
    IGVError* error = nullptr;
    CallSlot<int>(sql_, kSqlGetStmtLastError, &error, connection_, statement);
    const bool failed = error != nullptr && CallSlot<uint32_t>(error, kErrorGetErrorId) != 0;
    printer.Finish();
    if (!ok || failed) {
      const std::wstring report = error != nullptr ? CallSlot<const wchar_t*>(error, kErrorGetError) : L"";
      std::cerr << "reading the rows failed:\n" << Narrow(report) << "\n";
      ok = false;
    }
    CallSlot<int>(sql_, kSqlFreeStmt, connection_, statement, 0u);
    return ok;
  }

  // The digits and decimals of each DECIMAL(p,s), the decimals of each
  // DATETIME(n), TIMESTAMP(n) and TIME(n) column of `table` and which
  // columns are YEARs, read from the server's column list (the type of
  // each, as `decimal(4,2)` or `datetime(3)`).
  bool ColumnForms(const std::wstring& table, std::map<std::wstring, ColumnForm>* forms) {
    forms->clear();
    int statement = 0;
    const std::wstring text = L"SHOW COLUMNS FROM " + QuoteTableName(table);
    if (CallSlot<int>(sql_, kSqlExecute, &statement, connection_, text.c_str(), nullptr, 0u) != 1)
      return Fail("the column list failed");
    if (statement == 0) return true;
    while (CallSlot<int>(sql_, kSqlFetch, connection_, statement, 0u) == 1) {
      ovhost::Value name, type;
      if (CallSlot<int>(sql_, kSqlGetValue, &name, connection_, statement, 1u, 0u) != 1 ||
          CallSlot<int>(sql_, kSqlGetValue, &type, connection_, statement, 2u, 0u) != 1)
        break;
      const std::wstring declared = type.Text();
      ColumnForm form;
      form.year = declared.compare(0, 4, L"year") == 0;
      const bool temporal = declared.compare(0, 5, L"time(") == 0 ||
                            declared.compare(0, 9, L"datetime(") == 0 ||
                            declared.compare(0, 10, L"timestamp(") == 0;
      const size_t open = declared.find(L'(');
      if (temporal) form.decimals = static_cast<int>(std::wcstol(declared.c_str() + open + 1, nullptr, 10));
      if (declared.compare(0, 8, L"decimal(") == 0) {
        wchar_t* comma = nullptr;
        form.digits = static_cast<int>(std::wcstol(declared.c_str() + open + 1, &comma, 10));
        if (*comma == L',') form.decimals = static_cast<int>(std::wcstol(comma + 1, nullptr, 10));
      }
      (*forms)[name.Text()] = form;
    }
    CallSlot<int>(sql_, kSqlFreeStmt, connection_, statement, 0u);
    return true;
  }

  // The value of an SQL expression in the form the table actions take
  // (a text as it is, a date in ISO form, a binary in hexadecimal); *null
  // for NULL.
  bool Evaluate(const std::wstring& expression, std::wstring* text, bool* null) {
    int statement = 0;
    const std::wstring sql = L"SELECT " + expression;
    if (CallSlot<int>(sql_, kSqlExecute, &statement, connection_, sql.c_str(), nullptr, 0u) != 1)
      return Fail("the default's value failed");
    const Kind kind = Kinds(statement, 1)[0];
    ovhost::Value value;
    bool ok = CallSlot<int>(sql_, kSqlFetch, connection_, statement, 0u) == 1 &&
              CallSlot<int>(sql_, kind == Kind::kBinary ? kSqlGetBLOBValue : kSqlGetValue, &value,
                            connection_, statement, 1u, 0u) == 1;
    *null = ok && value.IsNull();
    if (ok) *text = kind == Kind::kText ? value.Text() : CellText(kind, value);
    CallSlot<int>(sql_, kSqlFreeStmt, connection_, statement, 0u);
    return ok || Fail("the default's value failed");
  }

 private:
  bool Fail(const char* what) {
    void* error = CallSlot<void*>(sql_, kSqlGetLastError);
    std::cerr << what << ":\n" << Narrow(CallSlot<const wchar_t*>(error, kErrorGetError)) << "\n";
    return false;
  }

  enum class Kind { kText, kBinary, kDate };

  // A value that is not NULL as a column of `kind` prints.
  static std::wstring CellText(Kind kind, const ovhost::Value& value) {
    if (kind == Kind::kBinary) return Hexadecimal(value.Bytes());
    if (kind == Kind::kDate) return IsoDate(value.Text());
    return Escaped(value.Text());
  }

  // How each column of a result prints, from the item types of the result's
  // description; texts when there is none.
  std::vector<Kind> Kinds(int statement, int columns) {
    std::vector<Kind> kinds(static_cast<size_t>(columns), Kind::kText);
    void* description = CallSlot<void*>(sql_, kSqlGetTableDescOfStatement, connection_, statement, 0u);
    if (description == nullptr) return kinds;
    for (int c = 0; c < columns; ++c) {
      void* item = CallSlot<void*>(description, kDescriptionGetItemByNumber, c);
      if (item == nullptr) continue;
      // Binary strings and geometries are texts by their item type: their
      // type text says they hold bytes.
      const wchar_t* type = CallSlot<const wchar_t*>(item, kItemGetDBType);
      if (type != nullptr && (std::wcscmp(type, L"BINARY") == 0 || std::wcscmp(type, L"VARBINARY") == 0 ||
                              std::wcscmp(type, L"GEOMETRY") == 0))
        kinds[static_cast<size_t>(c)] = Kind::kBinary;
      switch (CallSlot<int>(item, kItemGetType)) {
        case GV_IT_BINAIRE:
        case GV_IT_MEMOBINAIRE:
        case GV_IT_MEMOBINAIRE4:
        case GV_IT_IMAGE:
          kinds[static_cast<size_t>(c)] = Kind::kBinary;
          break;
        case GV_IT_DATE8:
        case GV_IT_DATETIME:
          kinds[static_cast<size_t>(c)] = Kind::kDate;
          break;
        default:
          break;
      }
      CallSlot<int>(item, kItemExternalRelease);
    }
    CallSlot<int>(description, kDescriptionExternalRelease);
    return kinds;
  }

  void* sql_;
  int connection_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::vector<std::string> texts = ovhost::cli::Arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  argc = static_cast<int>(pointers.size());
  argv = pointers.data();
  ovhost::cli::ConnectionArguments arguments;
  arguments.library = OV_DRIVER_LIBRARY_PATH;
  std::vector<std::pair<std::string, std::string>> actions;
  const int parsed = ovhost::cli::ParseArguments(argc, argv, &arguments, [&actions](const std::string& name,
                                                                                  const std::string& value) {
    if (name != "--list" && name != "--columns" && name != "--query" && name != "--table" && name != "--browse" &&
        name != "--find" && name != "--find-generic" && name != "--add" && name != "--modify" && name != "--delete")
      return false;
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
    ovhost::cli::TableSession table(
        driver, &description,
        {[&session](const std::wstring& name, std::map<std::wstring, ColumnForm>* forms) {
           return session.ColumnForms(name, forms);
         },
         [&session](const std::wstring& expression, std::wstring* value, bool* null) {
           return session.Evaluate(expression, value, null);
         }});
    if (session.Open(&description)) {
      status = 0;
      for (const auto& [name, value] : actions) {
        const std::wstring text = ovhost::cli::Widen(value);
        bool done;
        std::cout << "--- " << name.substr(2) << " " << value << "\n";
        if (name == "--list" && value == "tables") done = session.ListTables();
        else if (name == "--list") done = session.Query(L"SHOW DATABASES");
        else if (name == "--columns")
          done = session.Query(L"SHOW COLUMNS FROM " + QuoteTableName(text));
        else if (name == "--query") done = session.Query(text);
        else if (name == "--table") done = table.Open(text);
        else if (name == "--browse") done = table.Browse(text);
        else if (name == "--find" || name == "--find-generic") done = table.Find(text, name == "--find-generic");
        else if (name == "--add") done = table.Add(text);
        else if (name == "--modify") done = table.Modify(text);
        else done = table.Delete(text);
        if (!done) {
          status = 1;
          break;
        }
      }
      table.Close();
      session.Close();
    }
    CallSlot<int>(sql, kSqlExternalRelease);
  }
  loader.EndDriver(driver);
  return status;
}
