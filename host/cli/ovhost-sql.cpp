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
// there with exit status 1: the actions after it do not run. A Ctrl-C
// stops the statement the program waits on at the server (Interruption.h),
// says so and ends the program with status 130.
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
#include "Interruption.h"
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
// quoted. A part may be given between backquotes (`my.db`.`a.b`, a
// backquote inside doubled): it is then the name between them, dots and
// all. A name whose backquotes do not make such parts is split at its first
// '.'.
std::wstring QuoteTableName(const std::wstring& name) {
  std::vector<std::wstring> parts(1);
  bool quoted = true;  // every backquote opens or closes a part
  for (size_t i = 0; i < name.size() && quoted;) {
    if (name[i] == L'`' && parts.back().empty()) {
      bool closed = false;
      for (++i; i < name.size() && !closed; ++i) {
        if (name[i] != L'`') parts.back() += name[i];
        else if (i + 1 < name.size() && name[i + 1] == L'`') parts.back() += name[++i];
        else closed = true;
      }
      quoted = closed && (i == name.size() || (name[i] == L'.' && parts.size() == 1));
    } else if (name[i] == L'.' && parts.size() == 1) {
      parts.emplace_back();
      ++i;
    } else {
      quoted = name[i] != L'`';
      parts.back() += name[i++];
    }
  }
  if (!quoted) {
    const size_t dot = name.find(L'.');
    parts = {name.substr(0, dot)};
    if (dot != std::wstring::npos) parts.push_back(name.substr(dot + 1));
  }
  std::wstring text;
  for (const std::wstring& part : parts) text += (text.empty() ? L"" : L".") + QuoteIdentifier(part);
  return text;
}

// Whether the SQL text holds more than one statement: something other than
// blanks, comments and ';' after a ';' that no quote or comment holds. The
// text is read as the session reads it: a backslash holds the next character
// inside a string, unless the session's SQL mode has NO_BACKSLASH_ESCAPES;
// with ANSI_QUOTES a text between double quotes is a name, where a
// backslash is itself.
bool SeveralStatements(const std::wstring& text, const std::wstring& sqlMode) {
  const auto hasMode = [&sqlMode](const std::wstring& mode) {
    return (L"," + sqlMode + L",").find(L"," + mode + L",") != std::wstring::npos;
  };
  const bool backslashes = !hasMode(L"NO_BACKSLASH_ESCAPES");
  const bool ansiQuotes = hasMode(L"ANSI_QUOTES");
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
      // backslash holds the next character in a string, as the mode says.
      const bool escapes = backslashes && (ch == L'\'' || (ch == L'"' && !ansiQuotes));
      for (++i; i < text.size() && text[i] != ch; ++i)
        if (text[i] == L'\\' && escapes) ++i;
    }
  }
  return false;
}

// The form of a column of the type `declared`, as the server's column list
// writes it (`decimal(4,2)`, `float unsigned zerofill`, `enum('G','PG')`).
ColumnForm ReadColumnForm(const std::wstring& declared) {
  ColumnForm form;
  const auto starts = [&declared](const wchar_t* word) { return declared.rfind(word, 0) == 0; };
  const size_t open = declared.find(L'(');
  wchar_t* after = nullptr;
  const int first = open == std::wstring::npos ? 0 : static_cast<int>(std::wcstol(declared.c_str() + open + 1, &after, 10));
  const int second = after != nullptr && *after == L',' ? static_cast<int>(std::wcstol(after + 1, nullptr, 10)) : -1;
  form.year = starts(L"year");
  if (starts(L"time(") || starts(L"datetime(") || starts(L"timestamp(")) form.decimals = first;
  const bool real = starts(L"float") || starts(L"double");
  if (starts(L"decimal(") || (real && second >= 0)) {
    form.digits = first;
    form.decimals = second > 0 ? second : 0;
    form.fixed = real;
  }
  if (starts(L"bit(")) form.bits = first;
  if (declared.find(L" zerofill") != std::wstring::npos) {
    // The server's display width: a decimal's digits and its point, a
    // real's (m,d) its m, a plain FLOAT 12 and DOUBLE 22 characters.
    if (starts(L"decimal(")) form.width = first + (second > 0 ? 1 : 0);
    else if (real && second < 0) form.width = starts(L"float") ? 12 : 22;
    else form.width = first;
  }
  if (starts(L"enum('")) {
    // The first member, its quotes doubled inside.
    for (size_t i = 6; i < declared.size(); ++i) {
      if (declared[i] == L'\'' && (i + 1 >= declared.size() || declared[++i] != L'\'')) break;
      form.firstMember += declared[i];
    }
  }
  return form;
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
    std::wstring sqlMode;
    if (!SqlMode(&sqlMode)) return false;
    if (SeveralStatements(text, sqlMode)) {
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

  // The server's number of the session (CONNECTION_ID()); 0 when it
  // cannot be read.
  unsigned long ConnectionId() {
    std::wstring text;
    bool null = false;
    if (!Evaluate(L"CONNECTION_ID()", &text, &null, "the session's number failed") || null) return 0;
    return std::wcstoul(text.c_str(), nullptr, 10);
  }

  // The session's SQL mode (@@sql_mode), as the session reads statements.
  bool SqlMode(std::wstring* mode) {
    bool null = false;
    return Evaluate(L"@@SESSION.sql_mode", mode, &null, "the session's SQL mode failed");
  }

  // What the server's column list (SHOW COLUMNS) tells of each column of
  // `table` beside the driver's description (ColumnForm), read from the
  // type of each (`decimal(4,2)`, `datetime(3)`, `bit(1)`, `int(5) unsigned
  // zerofill`, `enum('G','PG')`), whether it takes NULL, its default and its
  // extra (automatic, generated).
  bool ColumnForms(const std::wstring& table, std::map<std::wstring, ColumnForm>* forms) {
    forms->clear();
    int statement = 0;
    const std::wstring text = L"SHOW COLUMNS FROM " + QuoteTableName(table);
    if (CallSlot<int>(sql_, kSqlExecute, &statement, connection_, text.c_str(), nullptr, 0u) != 1)
      return Fail("the column list failed");
    if (statement == 0) return true;
    while (CallSlot<int>(sql_, kSqlFetch, connection_, statement, 0u) == 1) {
      ovhost::Value values[6];
      bool read = true;
      for (unsigned c = 0; c < 6 && read; ++c)
        read = CallSlot<int>(sql_, kSqlGetValue, &values[c], connection_, statement, c + 1, 0u) == 1;
      if (!read) break;
      ColumnForm form = ReadColumnForm(values[1].Text());
      form.nullable = values[2].Text() == L"YES";
      form.required = !form.nullable && values[4].IsNull() && values[5].Text().empty();
      (*forms)[values[0].Text()] = form;
    }
    CallSlot<int>(sql_, kSqlFreeStmt, connection_, statement, 0u);
    return true;
  }

  // The default of `column` in `table` as the server holds it, in the form
  // the table actions take; *null for NULL. DEFAULT() needs a row of the
  // table: the one row that an outer join of none of them makes.
  bool ColumnDefault(const std::wstring& table, const std::wstring& column, std::wstring* text, bool* null) {
    return Evaluate(L"DEFAULT(b." + QuoteIdentifier(column) + L") FROM (SELECT 1) AS one LEFT JOIN " +
                        QuoteTableName(table) + L" AS b ON FALSE",
                    text, null);
  }

  // The value of an SQL expression in the form the table actions take
  // (a text as it is, a date in ISO form, a binary in hexadecimal); *null
  // for NULL.
  bool Evaluate(const std::wstring& expression, std::wstring* text, bool* null,
                const char* failure = "the default's value failed") {
    int statement = 0;
    const std::wstring sql = L"SELECT " + expression;
    if (CallSlot<int>(sql_, kSqlExecute, &statement, connection_, sql.c_str(), nullptr, 0u) != 1)
      return Fail(failure);
    const Kind kind = Kinds(statement, 1)[0];
    ovhost::Value value;
    bool ok = CallSlot<int>(sql_, kSqlFetch, connection_, statement, 0u) == 1 &&
              CallSlot<int>(sql_, kind == Kind::kBinary ? kSqlGetBLOBValue : kSqlGetValue, &value,
                            connection_, statement, 1u, 0u) == 1;
    *null = ok && value.IsNull();
    if (ok) *text = kind == Kind::kText ? value.Text() : CellText(kind, value);
    CallSlot<int>(sql_, kSqlFreeStmt, connection_, statement, 0u);
    return ok || Fail(failure);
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

// Stops a statement of another session on the server: KILL QUERY sent on a
// connection of its own, opened at the first one (a copy of the program's
// description, which the driver may be reading on the main thread meanwhile).
class ServerCancel {
 public:
  ServerCancel(void* sql, const ovhost::ConnectionDescription& like) : sql_(sql) {
    description_.user = like.user;
    description_.password = like.password;
    description_.dataSource = like.dataSource;
    description_.extendedInfo = like.extendedInfo;
    description_.defaultDatabase = like.defaultDatabase;
    description_.connectionName = L"ovhost-sql cancel";
  }
  ~ServerCancel() { Close(); }
  ServerCancel(const ServerCancel&) = delete;
  ServerCancel& operator=(const ServerCancel&) = delete;

  // Empty when the server took the KILL QUERY, else why not.
  std::string Kill(unsigned long id) {
    if (connection_ == 0 && CallSlot<int>(sql_, kSqlOpenConnection, &connection_, &description_) != 1) {
      connection_ = 0;
      return "the connection failed: " + LastError();
    }
    int statement = 0;
    const std::wstring text = L"KILL QUERY " + std::to_wstring(id);
    if (CallSlot<int>(sql_, kSqlExecute, &statement, connection_, text.c_str(), nullptr, 0u) != 1)
      return LastError();
    if (statement != 0) CallSlot<int>(sql_, kSqlFreeStmt, connection_, statement, 0u);
    return std::string();
  }
  void Close() {
    if (connection_ != 0) CallSlot<int>(sql_, kSqlCloseConnection, connection_);
    connection_ = 0;
  }

 private:
  std::string LastError() {
    void* error = CallSlot<void*>(sql_, kSqlGetLastError);
    return error != nullptr ? Narrow(CallSlot<const wchar_t*>(error, kErrorGetError)) : std::string();
  }

  void* sql_;
  ovhost::ConnectionDescription description_;
  int connection_ = 0;
};

bool IsTableAction(const std::string& name) {
  return name == "--table" || name == "--browse" || name == "--find" || name == "--find-generic" ||
         name == "--add" || name == "--modify" || name == "--delete";
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::vector<std::string> texts = ovhost::cli::Arguments(argc, argv);
  // Every argument is read as UTF-8, whatever the locale: one that is not
  // is refused, never read as other characters.
  for (size_t i = 1; i < texts.size(); ++i) {
    std::wstring wide;
    if (!ovhost::cli::Utf8ToWide(texts[i], &wide)) {
      std::cerr << "argument " << i << " is no UTF-8 text: the program reads its arguments as UTF-8\n";
      return 1;
    }
  }
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  argc = static_cast<int>(pointers.size());
  argv = pointers.data();
  ovhost::cli::ConnectionArguments arguments;
  arguments.library = OV_DRIVER_LIBRARY_PATH;
  std::vector<std::pair<std::string, std::string>> actions;
  const int parsed = ovhost::cli::ParseArguments(
      argc, argv, &arguments,
      {"--list", "--columns", "--query", "--table", "--browse", "--find", "--find-generic", "--add", "--modify",
       "--delete"},
      &actions);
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
  // From here a Ctrl-C is the watcher's, in the driver's threads too.
  ovhost::cli::Interruption::BlockInterrupts();
  ovhost::cli::Interruption interruption;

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
         },
         [&session](const std::wstring& name, const std::wstring& column, std::wstring* value, bool* null) {
           return session.ColumnDefault(name, column, value, null);
         }});
    if (session.Open(&description)) {
      status = 0;
      // The session's statements, and the table's (whose session the driver
      // tells once the table is open), are the ones a Ctrl-C stops.
      const unsigned long sessionId = session.ConnectionId();
      ServerCancel cancel(sql, description);
      interruption.SetCancel([&cancel](unsigned long id) { return cancel.Kill(id); }, [&cancel] { cancel.Close(); });
      for (const auto& [name, value] : actions) {
        const std::wstring text = ovhost::cli::Widen(value);
        bool done;
        std::vector<unsigned long> sessions{sessionId};
        if (IsTableAction(name)) sessions.push_back(table.ServerConnectionId());
        if (!interruption.Begin(sessions)) {
          std::cerr << "cancelled: " << name << " and the actions after it did not run\n";
          status = 130;
          break;
        }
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
        std::cout.flush();
        interruption.End();
        if (interruption.Interrupted()) {
          bool sent = false;
          const std::string report = interruption.Report(&sent);
          if (done) std::cerr << "cancelled: " << name << " had completed before it could be stopped\n";
          else if (sent) std::cerr << "cancelled: " << name << " was stopped on the server (" << report << ")\n";
          else if (!report.empty()) std::cerr << "cancelled: " << name << " ended, " << report << "\n";
          else std::cerr << "cancelled: " << name << " ended\n";
          status = 130;
          break;
        }
        if (!done) {
          status = 1;
          break;
        }
      }
      interruption.SetCancel({}, {});
      table.Close();
      session.Close();
    }
    CallSlot<int>(sql, kSqlExternalRelease);
  }
  loader.EndDriver(driver);
  return status;
}
