// The command-line host ovhost-sql run against the private server: lists,
// a table's columns and a query printed as aligned tables, values that
// would break the table printed escaped, binaries in hexadecimal, dates in
// ISO form, and the driver's error text for a query that fails; the host's
// table browsed, searched and written through the table actions, its items
// shown and taken by the same rules, a value an item cannot hold refused;
// a Ctrl-C stops the statement the program waits on at the server.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "MySQLFixture.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"

extern char** environ;

namespace {

const std::string kProgram = std::string(OV_TEST_BINARY_DIR) + "/../host/ovhost-sql";
using Outcome = ovtest::ProgramRun;

// The cells of a printed row, without the blanks that align them.
std::vector<std::string> Cells(const std::string& line, const std::string& separator) {
  std::vector<std::string> cells;
  size_t start = 0;
  for (;;) {
    const size_t end = line.find(separator, start);
    std::string cell = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!cell.empty() && cell.back() == ' ') cell.pop_back();
    cells.push_back(cell);
    if (end == std::string::npos) return cells;
    start = end + separator.size();
  }
}

// The lines of `text` from the one after `from` up to the next line that
// starts with "(" (a row count or a pass title).
std::vector<std::string> LinesAfter(const std::string& text, const std::string& from) {
  std::vector<std::string> lines;
  const size_t at = text.find(from);
  if (at == std::string::npos) return lines;
  std::istringstream in(text.substr(at + from.size()));
  std::string line;
  while (std::getline(in, line) && (line.empty() || line[0] != '(')) lines.push_back(line);
  return lines;
}

class HostSqlProgramTest : public MySQLFixture {
 protected:
  void SetUp() override {
    MySQLFixture::SetUp();
    database = UniqueName(L"ov_cli_");
    ASSERT_TRUE(Run(L"CREATE DATABASE " + database + L" CHARACTER SET utf8mb4"));
    ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                    L".customer (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(60) NOT NULL, city VARCHAR(40))"));
    ASSERT_TRUE(Run(L"INSERT INTO " + database +
                    L".customer (name, city) VALUES ('Ana', 'Lisboa'), ('Bj\u00f6rn', NULL), ('Chen', '\u5317\u4eac')"));
  }
  // A table of one row with a column of each kind the table actions show
  // in a form of their own: a date, a date-time, a binary, a BLOB, a text
  // holding a NUL, an ANSI text beyond ASCII, a memo text, a TINYINT.
  void CreateKinds() {
    ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                    L".kinds (id INT PRIMARY KEY, d DATE, dt DATETIME(3), vb VARBINARY(8), bl BLOB, t VARCHAR(10), "
                    L"l VARCHAR(10) CHARACTER SET latin1, tx TEXT, ti TINYINT, KEY (d), KEY (dt))"));
    ASSERT_TRUE(Run(L"INSERT INTO " + database +
                    L".kinds VALUES (1, '2005-05-24', '2005-05-24 22:53:30', x'00FF80', x'0102', "
                    L"CONCAT('a', CHAR(0), 'b'), 'caf\u00e9\u20ac', CONCAT('memo', CHAR(0), 'text'), 127)"));
  }
  // A table with a column of each type whose item the table actions show
  // in a form of their own: currency, decimal, durations, YEAR, DATETIME(n),
  // TIMESTAMP(n), ENUM, SET, the largest unsigned integer, a binary; rows
  // of typical values, limits, empty values and NULLs.
  void CreateEveryType() {
    ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                    L".every (id INT PRIMARY KEY, cy DECIMAL(4,2), dc DECIMAL(30,4), d0 DECIMAL(20,0), t TIME, "
                    L"t3 TIME(3), y YEAR, dt DATETIME, dt3 DATETIME(3), ts2 TIMESTAMP(2) NULL, "
                    L"e ENUM('G','PG','NC-17'), s SET('a','b','c'), u BIGINT UNSIGNED, vb VARBINARY(8), "
                    L"KEY (cy), KEY (dc), KEY (y), KEY (e), KEY (u), KEY (vb))"));
    ASSERT_TRUE(Run(L"INSERT INTO " + database +
                    L".every VALUES "
                    L"(1, 0.99, -12345678901234567890.1234, 12345678901234567890, '-838:59:59', '12:34:56.789', "
                    L"2006, '2005-05-24 22:53:30', '2005-05-24 22:53:30', '2005-05-24 22:53:30.5', 'NC-17', 'a,c', "
                    L"18446744073709551615, x'00FF'), "
                    L"(2, -99.99, 0.0001, 0, '838:59:59', '-00:00:00.001', 1901, '9999-12-31 23:59:59', "
                    L"'2005-05-24 22:53:30.100', '2038-01-19 03:14:07.99', 'G', '', 0, x''), "
                    L"(3, 0.00, 0, -1, '00:00:00', '100:00:00', 2155, '1000-01-01 00:00:00', '1000-01-01 00:00:00.001', "
                    L"'1970-01-01 00:00:01', 'PG', 'a,b,c', 9223372036854775808, x'C3A9'), "
                    L"(4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
  }
  void TearDown() override {
    Run(L"DROP DATABASE IF EXISTS " + database);
    MySQLFixture::TearDown();
  }

  // Runs the program with the connection arguments of the private server
  // and `arguments` (already quoted for the shell) in `locale`; stdout and
  // stderr, which hold no sanitizer's report.
  Outcome Program(const std::string& arguments, const std::string& locale = "C.UTF-8") {
    const ovtest::TestServer& server = ovtest::TestServer::Get();
    Outcome outcome = ovtest::RunProgram("LC_ALL=" + locale + " OVHOST_PASSWORD='" + server.password + "' '" + kProgram +
                                         "' --socket '" + server.socket + "' --user '" + server.user +
                                         "' --database " + AsciiNarrow(database.c_str()) + " " + arguments + " 2>&1");
    EXPECT_EQ(outcome.output.find("runtime error: "), std::string::npos) << arguments << "\n" << outcome.output;
    EXPECT_EQ(outcome.output.find("Sanitizer"), std::string::npos) << arguments << "\n" << outcome.output;
    return outcome;
  }

  // The MariaDB client's batch output of `query` (already quoted for the
  // shell), without the column names.
  Outcome Client(const std::string& query) {
    const ovtest::TestServer& server = ovtest::TestServer::Get();
    return ovtest::RunProgram("MYSQL_PWD='" + server.password + "' mariadb --no-defaults --batch --skip-column-names "
                              "--socket '" + server.socket + "' --user '" + server.user + "' --database " +
                              AsciiNarrow(database.c_str()) + " -e " + query + " 2>&1");
  }

  // The client's batch output of `query`, one vector of cells a line.
  std::vector<std::vector<std::string>> ClientRows(const std::string& query) {
    const Outcome client = Client(query);
    EXPECT_EQ(client.status, 0) << client.output;
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(client.output);
    for (std::string line; std::getline(in, line);) rows.push_back(Cells(line, "\t"));
    return rows;
  }

  // The lines of `--browse id` on `table` (header, rule and rows, `count` in
  // all), checked to be the lines that --query prints for its rows.
  std::vector<std::string> BrowsedAsQueried(const std::string& table, size_t count) {
    const std::string select = "SELECT * FROM " + table + " ORDER BY id";
    const Outcome outcome = Program("--query '" + select + "' --table " + table + " --browse id");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    const std::vector<std::string> browse = LinesAfter(outcome.output, "(first to last)\n");
    EXPECT_EQ(browse.size(), count) << outcome.output;
    EXPECT_EQ(LinesAfter(outcome.output, "--- query " + select + "\n"), browse) << outcome.output;
    return browse;
  }

  // The program run with `actions`, and a text its output holds.
  struct Case {
    const char* actions;
    const char* expected;
  };
  // Runs each case in turn and checks its exit status and its text; a run
  // that fails stops at its failure (a --list tables after it never runs).
  void ExpectEach(const std::vector<Case>& cases, int status) {
    for (const Case& c : cases) {
      const Outcome outcome = Program(c.actions);
      EXPECT_EQ(outcome.status, status) << c.actions << "\n" << outcome.output;
      EXPECT_NE(outcome.output.find(c.expected), std::string::npos) << c.actions << "\n" << outcome.output;
      if (status != 0) {
        EXPECT_EQ(outcome.output.find("--- list tables"), std::string::npos) << c.actions;
      }
    }
  }

  std::wstring database;
};

TEST_F(HostSqlProgramTest, ListsDescribesAndQueries) {
  const Outcome outcome =
      Program("--list databases --list tables --columns customer --query 'SELECT id, name, city FROM customer ORDER BY id'");
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const std::string& out = outcome.output;
  EXPECT_NE(out.find(AsciiNarrow(database.c_str())), std::string::npos) << out;
  EXPECT_NE(out.find("table    | kind\n---------+------\ncustomer | TABLE\n(1 row)"), std::string::npos) << out;
  EXPECT_NE(out.find("Field | Type"), std::string::npos) << out;
  EXPECT_NE(out.find("name  | varchar(60)"), std::string::npos) << out;
  EXPECT_NE(out.find("id | name  | city\n"
                     "---+-------+-------\n"
                     "1  | Ana   | Lisboa\n"
                     "2  | Bj\xc3\xb6rn | NULL\n"
                     "3  | Chen  | \xe5\x8c\x97\xe4\xba\xac\n"
                     "(3 rows)"),
            std::string::npos)
      << out;
}

TEST_F(HostSqlProgramTest, ReportsTheDriversErrorText) {
  const Outcome failed = Program("--query 'SELECT * FROM missing'");
  EXPECT_EQ(failed.status, 1) << failed.output;
  EXPECT_NE(failed.output.find("the query failed"), std::string::npos) << failed.output;
  EXPECT_NE(failed.output.find("1146"), std::string::npos) << failed.output;
  EXPECT_NE(failed.output.find("doesn't exist"), std::string::npos) << failed.output;
  const Outcome done = Program("--query 'UPDATE customer SET city = NULL WHERE id = 1'");
  EXPECT_EQ(done.status, 0) << done.output;
  EXPECT_NE(done.output.find("(done, no result)"), std::string::npos) << done.output;
  EXPECT_EQ(Program("--list nothing").status, 2);
}

// NULs, line breaks, tabs and backslashes are escaped as the MariaDB
// client's batch mode writes them, so one row stays one line; a binary
// (here the start of a PNG) is printed in hexadecimal; a DATETIME and a
// TIMESTAMP of the same instant print alike.
TEST_F(HostSqlProgramTest, ValuesThatWouldBreakTheTablePrintEscaped) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".odd (id INT PRIMARY KEY, t VARCHAR(40), b BLOB, d DATE, dt DATETIME, ts TIMESTAMP NULL)"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database +
                  L".odd VALUES (1, CONCAT('a', CHAR(0), 'b\\\\c\\td\\re\\nf', CHAR(1)), "
                  L"x'89504E470D0A1A0A00', '2005-05-24', '2005-05-24 22:53:30', '2005-05-24 22:53:30')"));
  const Outcome outcome = Program("--query 'SELECT id, t, b, d, dt, ts FROM odd'");
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("1  | a\\0b\\\\c\\td\\re\\nf\\x01 | 0x89504E470D0A1A0A00 | 2005-05-24 | "
                                "2005-05-24 22:53:30 | 2005-05-24 22:53:30\n(1 row)"),
            std::string::npos)
      << outcome.output;
}

// Every binary type prints in hexadecimal, also those whose result columns
// the driver describes as texts (BINARY, VARBINARY, GEOMETRY): bytes that
// are no text (a NUL, 0xFF, a lone 0x80) and bytes that would read as UTF-8
// (C3 A9) alike.
TEST_F(HostSqlProgramTest, EveryBinaryTypePrintsInHexadecimal) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".bins (id INT PRIMARY KEY, bi BINARY(5), vb VARBINARY(8), g GEOMETRY, bt BIT(16), "
                  L"tb TINYBLOB, bl BLOB)"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database +
                  L".bins VALUES (1, x'00FF80C3A9', x'00FF80C3A9', ST_GeomFromText('POINT(1 2)'), b'1000000011111111', "
                  L"x'00FF80C3A9', x'00FF80C3A9')"));
  const Outcome outcome = Program("--query 'SELECT id, bi, vb, g, bt, tb, bl FROM bins'");
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("1  | 0x00FF80C3A9 | 0x00FF80C3A9 | "
                                "0x000000000101000000000000000000F03F0000000000000040 | 0x80FF | 0x00FF80C3A9 | "
                                "0x00FF80C3A9\n(1 row)"),
            std::string::npos)
      << outcome.output;
}

// The table actions print the records met along the item, in both
// directions, the records a search finds, and the table after an add, a
// modification and a delete.
TEST_F(HostSqlProgramTest, TableActionsBrowseSearchAndWrite) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".people (id INT PRIMARY KEY, grp INT NULL, name VARCHAR(20) NOT NULL, KEY (grp), KEY (name))"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".people VALUES (1, 2, 'ab1'), (2, NULL, 'b2'), (3, 2, 'ab3'), "
                  L"(4, 1, 'c\U0001F600')"));
  const Outcome outcome = Program(
      "--table people --browse grp --find grp=2 --find-generic name=ab --add 'id=5;grp=1;name=d\U0001D11E' "
      "--modify 'id=1;name=z;grp=NULL' --delete id=3 --browse id");
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const char* expected[] = {
      "--- browse grp\n(first to last)\nid | grp  | name\n---+------+-----\n2  | NULL | b2\n4  | 1    | c\U0001F600\n"
      "1  | 2    | ab1\n3  | 2    | ab3\n(4 rows)\n(last to first)\nid | grp  | name\n---+------+-----\n"
      "3  | 2    | ab3\n1  | 2    | ab1\n4  | 1    | c\U0001F600\n2  | NULL | b2\n(4 rows)\n",
      "--- find grp=2\nid | grp | name\n---+-----+-----\n1  | 2   | ab1\n3  | 2   | ab3\n(2 rows)\n",
      "--- find-generic name=ab\nid | grp | name\n---+-----+-----\n1  | 2   | ab1\n3  | 2   | ab3\n(2 rows)\n",
      "--- add id=5;grp=1;name=d\U0001D11E\n(added)\n--- modify id=1;name=z;grp=NULL\n(modified)\n"
      "--- delete id=3\n(deleted)\n--- browse id\n",
      "--- browse id\n(first to last)\nid | grp  | name\n---+------+-----\n1  | NULL | z\n2  | NULL | b2\n"
      "4  | 1    | c\U0001F600\n5  | 1    | d\U0001D11E\n(4 rows)\n",
  };
  for (const char* text : expected) EXPECT_NE(outcome.output.find(text), std::string::npos) << text << "\n" << outcome.output;
}

// A table action on an item the table lacks, or with a value the item
// cannot take whole (longer than the item, a character the host's code
// page lacks, no day of the calendar, a number outside the item), fails
// with the reason and status 1, and nothing is written.
TEST_F(HostSqlProgramTest, TableActionsRefuseWhatTheTableCannotTake) {
  CreateKinds();
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".counts (id INT PRIMARY KEY, n TINYINT UNSIGNED)"));
  const std::vector<Case> cases = {
      {"--table customer --find town=Lisboa", "the table has no item town"},
      {"--table kinds --add 'id=x'", "x is no value of id"},
      {"--table customer --modify id=1", "a modification takes KEY=VALUE;ITEM=VALUE"},
      {"--table nowhere", "the table's description failed"},
      {"--table kinds --add 'id=2;t=abcdefghijklmnopqrstu'",
       "the value of t is 21 UTF-16 units long, the item holds 20"},
      {"--table kinds --add 'id=2;t=abcdefghijk'", "is 11 characters long, and its column holds at most 10 characters"},
      {"--table kinds --add 'id=2;t=abcdefghij\U0001F600'",
       "is 11 characters long, and its column holds at most 10 characters"},
      {"--table kinds --modify 'id=1;t=x;l=abcdefghijk'", "the value of l is 11 bytes long, the item holds 10"},
      {"--table kinds --add 'id=2;vb=0x000102030405060708'", "the value of vb is 9 bytes long, the item holds 8"},
      {"--table kinds --add 'id=2;l=\xe5\x8c\x97'", "\xe5\x8c\x97 is no value of l"},
      {"--table kinds --add 'id=2;vb=abc'", "abc is no value of vb"},
      {"--table kinds --add 'id=2;vb=0x0G'", "0x0G is no value of vb"},
      {"--table kinds --add 'id=2;d=2005-02-29'", "2005-02-29 is no value of d"},
      {"--table kinds --add 'id=2;dt=2005-05-24 24:00:00'", "2005-05-24 24:00:00 is no value of dt"},
      {"--table kinds --add 'id=2;dt=20050524'", "20050524 is no value of dt"},
      {"--table kinds --add 'id=2;ti=128'", "128 is no value of ti"},
      {"--table kinds --add 'id=2;ti=-129'", "-129 is no value of ti"},
      {"--table counts --add 'id=2;n=-1'", "-1 is no value of n"},
      {"--table counts --add 'id=2;n= -1'", " -1 is no value of n"},
      {"--table counts --add 'id=2;n=+1'", "+1 is no value of n"},
      {"--table kinds --find 'dt=2005-05-24 22:53'", "2005-05-24 22:53 is no value of dt"},
  };
  ExpectEach(cases, 1);
  EXPECT_NE(Program("--query 'SELECT COUNT(*) FROM counts'").output.find("0\n(1 row)"), std::string::npos);
  const Outcome table = Program("--query 'SELECT id, t, HEX(l) FROM kinds'");
  EXPECT_NE(table.output.find("id | t    | HEX(l)\n---+------+-----------\n1  | a\\0b | 636166E980\n(1 row)"),
            std::string::npos)
      << table.output;
}

// A real item holds a number near the one given, not always that one: a
// DECIMAL wider than 38 digits (a DOUBLE item), a FLOAT or a DOUBLE refuses
// a text whose number its item would not write back (more digits than the
// real keeps, a real's exact expansion in a DECIMAL whose scale holds it,
// a number so small it is 0), naming the item; one the item keeps goes.
// The key of a modification is read the same way: no row is found by a
// number near the one given.
TEST_F(HostSqlProgramTest, TableActionsRefuseANumberTheirRealItemWouldChange) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".reals (id INT PRIMARY KEY, d39 DECIMAL(39,10), d65 DECIMAL(65,30), d35 DECIMAL(35,0), f FLOAT, "
                  L"d DOUBLE, note VARCHAR(20))"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".reals (id, d, note) VALUES (1, 0.1, 'first')"));
  const std::vector<Case> refused = {
      {"--table reals --add 'id=2;d39=123456789.123456789'",
       "123456789.123456789 is no value of d39 (its item holds a DOUBLE, which would write 123456789.12345679)"},
      {"--table reals --add 'id=2;d65=123456789.123456789'", "123456789.123456789 is no value of d65"},
      {"--table reals --add 'id=2;d65=123456789.12345679'",
       "which would write 123456789.12345679104328155517578125)"},
      {"--table reals --add 'id=2;d35=123456789012345678901234567890123456'",
       "123456789012345678901234567890123456 is no value of d35"},
      {"--table reals --add 'id=2;f=1e-50'", "1e-50 is no value of f (its item holds a FLOAT, which would write 0)"},
      {"--table reals --add 'id=2;f=3.14159265'", "3.14159265 is no value of f"},
      {"--table reals --modify 'd=0.1000000000000000000000053;note=changed'",
       "0.1000000000000000000000053 is no value of d"},
  };
  ExpectEach(refused, 1);
  EXPECT_EQ(Client("'SELECT id, note FROM reals'").output, "1\tfirst\n");
  const std::vector<Case> taken = {
      {"--table reals --add 'id=2;d39=0.1;d65=0.375;f=0.1;d=1e-300'", "(added)"},
      {"--table reals --add 'id=3;d65=0.1;f=3.1415927;d=123456789.12345679'", "(added)"},
      {"--table reals --modify 'd=0.1;note=changed'", "(modified)"},
  };
  ExpectEach(taken, 0);
  EXPECT_EQ(Client("'SELECT id, d39, d65, f, d, note FROM reals ORDER BY id'").output,
            "1\tNULL\tNULL\tNULL\t0.1\tchanged\n"
            "2\t0.1000000000\t0.375000000000000000000000000000\t0.1\t1e-300\tNULL\n"
            "3\tNULL\t0.100000000000000000000000000000\t3.14159\t123456789.12345679\tNULL\n");
}

// A value its column cannot hold, which a server under a lenient SQL mode
// would store as another with success, is refused by the driver before it
// is sent, in every mode, naming the item (the table's writes test the
// lenient mode itself): nothing is stored.
TEST_F(HostSqlProgramTest, TableActionsRefuseWhatALenientServerWouldConvert) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".lenient (id INT PRIMARY KEY, mi MEDIUMINT, mu MEDIUMINT UNSIGNED, e ENUM('r','g'), "
                  L"s SET('r','g'), i6 INET6, ts TIMESTAMP NULL DEFAULT NULL)"));
  const std::vector<Case> refused = {
      {"--table lenient --add 'id=1;mi=8388608'", "The value of mi (8388608) is not one its column holds"},
      {"--table lenient --add 'id=1;mu=16777216'", "The value of mu (16777216) is not one its column holds"},
      {"--table lenient --add 'id=1;e=zz'", "The value of e (zz) is not one its column holds"},
      {"--table lenient --add 'id=1;s=r,zz'", "The value of s (r,zz) is not one its column holds"},
      {"--table lenient --add 'id=1;i6=notanip'", "The value of i6 (notanip) is not one its column holds"},
      {"--table lenient --add 'id=1;ts=1960-01-01'", "The value of ts (1960-01-01 00:00:00.000) is not one"},
  };
  ExpectEach(refused, 1);
  EXPECT_EQ(Client("'SELECT COUNT(*) FROM lenient'").output, "0\n");
}

// The table actions show each item as the queries show its column (dates
// and date-times in ISO form, binaries and BLOBs as the hexadecimal of
// their bytes, texts whole with a NUL escaped, an ANSI item's characters
// beyond ASCII, memos whole) and take the same forms: a search by date or
// date-time, an add and a modification whose values the server then holds.
TEST_F(HostSqlProgramTest, TableActionsShowAndTakeValuesAsTheQueriesDo) {
  CreateKinds();
  const char* row1 = "1  | 2005-05-24 | 2005-05-24 22:53:30.000 | 0x00FF80 | 0x0102 | a\\0b | caf\xc3\xa9\xe2\x82\xac | "
                     "memo\\0text | 127\n(1 row)";
  const std::vector<Case> cases = {
      {"--table kinds --find id=1", row1},
      {"--table kinds --find 'dt=2005-05-24 22:53:30'", row1},
      {"--table kinds --find d=2005-05-24", row1},
      {"--table kinds --find 'dt=2005-05-24 22:53:31'", "(0 rows)"},
      {"--table kinds --add 'id=2;d=2004-02-29;dt=2004-02-29 01:02:03.25;vb=0xC3A900;t=\xc3\xbc\U0001F600;"
       "l=\xc3\xbc\xe2\x82\xac;ti=-128' --find id=2",
       "2  | 2004-02-29 | 2004-02-29 01:02:03.250 | 0xC3A900 | NULL | \xc3\xbc\U0001F600 | \xc3\xbc\xe2\x82\xac | NULL | "
       "-128\n(1 row)"},
      {"--table kinds --modify 'id=2;d=2000-01-01;vb=0x01;l=abcdefghij' --find d=2000-01-01",
       "2  | 2000-01-01 | 2004-02-29 01:02:03.250 | 0x01 | NULL | \xc3\xbc\U0001F600 | abcdefghij | NULL | "
       "-128\n(1 row)"},
      {"--query 'SELECT id, d, dt, HEX(vb), HEX(t), HEX(l), ti FROM kinds ORDER BY id'",
       "1  | 2005-05-24 | 2005-05-24 22:53:30.000 | 00FF80  | 610062       | 636166E980           | 127\n"
       "2  | 2000-01-01 | 2004-02-29 01:02:03.250 | 01      | C3BCF09F9880 | 6162636465666768696A | -128\n(2 rows)"},
  };
  ExpectEach(cases, 0);
}

// Each item prints as the query prints its column, row for row, header
// and widths alike: DECIMAL as its decimal text with the column's decimals
// (currency and decimal items), TIME as [-]HH:MM:SS with the column's
// decimals, YEAR as the year, DATETIME(n) and TIMESTAMP(n) with the
// column's decimals, ENUM and SET as their text, the largest unsigned
// integer whole, a binary in hexadecimal; and as the client shows it.
TEST_F(HostSqlProgramTest, TableActionsPrintEveryTypeAsTheQueriesDo) {
  CreateEveryType();
  const Outcome outcome = Program("--query 'SELECT * FROM every ORDER BY id' --table every --browse id");
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const std::vector<std::string> query = LinesAfter(outcome.output, "--- query SELECT * FROM every ORDER BY id\n");
  const std::vector<std::string> browse = LinesAfter(outcome.output, "(first to last)\n");
  ASSERT_EQ(query.size(), 6u) << outcome.output;
  EXPECT_EQ(browse, query) << outcome.output;
  const char* expected[] = {
      "1  | 0.99   | -12345678901234567890.1234 | 12345678901234567890 | -838:59:59 | 12:34:56.789  | 2006 | "
      "2005-05-24 22:53:30 | 2005-05-24 22:53:30.000 | 2005-05-24 22:53:30.50 | NC-17 | a,c   | "
      "18446744073709551615 | 0x00FF",
      "2  | -99.99 | 0.0001                     | 0                    | 838:59:59  | -00:00:00.001 | 1901 | "
      "9999-12-31 23:59:59 | 2005-05-24 22:53:30.100 | 2038-01-19 03:14:07.99 | G     |       | 0                    | 0x",
      "3  | 0.00   | 0.0000                     | -1                   | 00:00:00   | 100:00:00.000 | 2155 | "
      "1000-01-01 00:00:00 | 1000-01-01 00:00:00.001 | 1970-01-01 00:00:01.00 | PG    | a,b,c | "
      "9223372036854775808  | 0xC3A9",
      "4  | NULL   | NULL                       | NULL                 | NULL       | NULL          | NULL | NULL",
  };
  for (const char* row : expected) EXPECT_NE(outcome.output.find(row), std::string::npos) << row << "\n" << outcome.output;
  // The client's batch output, cell for cell (its binary in hexadecimal).
  const Outcome client = Client(
      "'SELECT id, cy, dc, d0, t, t3, y, dt, dt3, ts2, e, s, u, CONCAT(\"0x\", HEX(vb)) FROM every ORDER BY id'");
  ASSERT_EQ(client.status, 0) << client.output;
  std::vector<std::string> lines;
  for (size_t start = 0; start < client.output.size();) {
    const size_t end = client.output.find('\n', start);
    lines.push_back(client.output.substr(start, end - start));
    start = end == std::string::npos ? client.output.size() : end + 1;
  }
  ASSERT_EQ(lines.size(), 4u) << client.output;
  for (size_t row = 0; row < lines.size() && row + 2 < browse.size(); ++row)
    EXPECT_EQ(Cells(browse[row + 2], " | "), Cells(lines[row], "\t")) << client.output;
}

// The table actions take every type in the form they print it: an add, a
// modification and searches with decimals, times (below zero and past a
// day), a YEAR, ENUM members, SET
// lists, the largest unsigned integer and binaries (searched as bytes),
// after which the server holds the values given.
TEST_F(HostSqlProgramTest, TableActionsTakeEveryTypeInThePrintedForm) {
  CreateEveryType();
  const std::vector<Case> cases = {
      {"--table every --find cy=0.99", "\n1  | 0.99 |"},
      {"--table every --find cy=-99.99", "\n2  | -99.99 |"},
      {"--table every --find dc=-12345678901234567890.1234", "\n1  | 0.99 |"},
      {"--table every --find dc=0.0001", "\n2  | -99.99 |"},
      {"--table every --find y=2155", "\n3  | 0.00 |"},
      {"--table every --find e=NC-17", "\n1  | 0.99 |"},
      {"--table every --find u=18446744073709551615", "\n1  | 0.99 |"},
      {"--table every --find u=9223372036854775808", "\n3  | 0.00 |"},
      {"--table every --find vb=0xC3A9", "\n3  | 0.00 |"},
      {"--table every --find vb=0x00FF", "\n1  | 0.99 |"},
      {"--table every --find y=NULL", "\n4  | NULL |"},
      {"--table every --find 'dt3=2005-05-24 22:53:30.1'", "\n2  | -99.99 |"},
      {"--table every --add 'id=5;cy=-0.5;dc=99999999999999999999999999.9999;d0=-99999999999999999999;"
       "t=-100:00:00;t3=838:59:59.999;y=2006;"
       "dt3=2000-02-29 23:59:59.999;ts2=2001-01-01 00:00:00.25;e=PG;s=b,c;"
       "u=18446744073709551615;vb=0x00' --find id=5",
       "5  | -0.50 | 99999999999999999999999999.9999 | -99999999999999999999 | -100:00:00 | 838:59:59.999 | 2006 | "
       "NULL | 2000-02-29 23:59:59.999 | 2001-01-01 00:00:00.25 | PG | b,c | 18446744073709551615 | 0x00\n(1 row)"},
      {"--table every --modify 'id=5;cy=12.3;t=-1:02:03;y=1999;e=NC-17;s=b' --find id=5",
       "5  | 12.30 | 99999999999999999999999999.9999 | -99999999999999999999 | -01:02:03 | 838:59:59.999 | 1999 | "
       "NULL | 2000-02-29 23:59:59.999 | 2001-01-01 00:00:00.25 | NC-17 | b | 18446744073709551615 | 0x00\n(1 row)"},
      {"--query 'SELECT id, cy, dc, d0, t, t3, y, dt3, ts2, e, s, u, HEX(vb) FROM every WHERE id = 5'",
       "5  | 12.30 | 99999999999999999999999999.9999 | -99999999999999999999 | -01:02:03 | 838:59:59.999 | 1999 | "
       "2000-02-29 23:59:59.999 | 2001-01-01 00:00:00.25 | NC-17 | b | 18446744073709551615 | 00\n(1 row)"},
      {"--table every --find t=-1:02:03", "\n5  | 12.30 |"},
      {"--table every --find t3=-0:00:00.001", "\n2  | -99.99 |"},
      {"--table every --find y=1999", "\n5  | 12.30 |"},
  };
  ExpectEach(cases, 0);
}

// A new record starts from each column's default (a number, a decimal, an
// ENUM member, a text; an expression, CURRENT_TIMESTAMP or UUID() or 1 + 1,
// at the value the server gives it, also into a NOT NULL DATETIME that a
// NULL would fail); an item that is named takes its value; an escaped ';'
// and backslash are parts of the value.
TEST_F(HostSqlProgramTest, TableActionsAddFromTheColumnDefaults) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".film (film_id SMALLINT UNSIGNED AUTO_INCREMENT PRIMARY KEY, title VARCHAR(40) NOT NULL, "
                  L"rental_duration TINYINT UNSIGNED NOT NULL DEFAULT 3, rental_rate DECIMAL(4,2) NOT NULL DEFAULT 4.99, "
                  L"rating ENUM('G','PG','NC-17') DEFAULT 'G', city VARCHAR(20) NOT NULL DEFAULT 'Lisboa', "
                  L"note TEXT, last_update TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                  L"made DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP, code CHAR(36) NOT NULL DEFAULT (UUID()), "
                  L"twice INT NOT NULL DEFAULT (1 + 1))"));
  const Outcome outcome = Program(
      "--table film --add title=A --add 'title=B\\;C\\\\D;rental_rate=0.99;rating=NC-17;note=x\\;y;twice=7' "
      "--query 'SELECT film_id, title, rental_duration, rental_rate, rating, city, note, twice, "
      "last_update IS NOT NULL AND made IS NOT NULL AS stamped, LENGTH(code) FROM film ORDER BY film_id'");
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find(
                "1       | A      | 3               | 4.99        | G      | Lisboa | NULL | 2     | 1       | 36\n"
                "2       | B;C\\\\D | 3               | 0.99        | NC-17  | Lisboa | x;y  | 7     | 1       | 36\n"
                "(2 rows)"),
            std::string::npos)
      << outcome.output;
}

// A browse and a search print every record they meet, past 10,000 of them,
// in both directions.
TEST_F(HostSqlProgramTest, TableActionsPrintEveryRecord) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".many (id INT PRIMARY KEY, g INT, KEY (g))"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".many SELECT seq, seq % 2 FROM " + database + L".seq_1_to_10050"));
  const Outcome outcome = Program("--table many --browse id --find g=1");
  ASSERT_EQ(outcome.status, 0) << outcome.output.substr(0, 2000);
  EXPECT_NE(outcome.output.find("10049 | 1\n10050 | 0\n(10050 rows)\n(last to first)"), std::string::npos);
  EXPECT_NE(outcome.output.find("2     | 0\n1     | 1\n(10050 rows)\n--- find g=1"), std::string::npos);
  EXPECT_NE(outcome.output.find("10049 | 1\n(5025 rows)"), std::string::npos);
}

// What the command line gives wrong, or a table cannot take, is refused
// with its reason and status 1, and the actions after it do not run: an
// automatic identifier named in an add or a modification, an entry without
// '=', more digits or decimals than a column keeps, a time or a year the
// server's column cannot hold, a query of several statements, a table
// action before a table is open (without an empty error after it).
TEST_F(HostSqlProgramTest, TableActionsRefuseAndStop) {
  CreateEveryType();
  const std::vector<Case> cases = {
      {"--table customer --add 'id=7;name=Dora'", "id is the table's automatic identifier: the server gives its value"},
      {"--table customer --modify 'id=1;id=5'", "id is the table's automatic identifier: the server gives its value"},
      {"--table customer --add 'name=Dora;city'", "the entry city has no '=': entries are ITEM=VALUE"},
      {"--table customer --find id", "the entry id has no '='"},
      {"--table every --add 'id=9;cy=100'", "100 is no value of cy"},
      {"--table every --add 'id=9;cy=0.999'", "0.999 is no value of cy"},
      {"--table every --add 'id=9;cy=1e2'", "1e2 is no value of cy"},
      {"--table every --add 'id=9;dc=1.00001'", "1.00001 is no value of dc"},
      {"--table every --add 'id=9;t=839:00:00'", "839:00:00 is no value of t"},
      {"--table every --add 'id=9;t=00:60:00'", "00:60:00 is no value of t"},
      {"--table every --add 'id=9;t=00:00:00.5'", "00:00:00.5 is no value of t"},
      {"--table every --add 'id=9;y=1900'", "1900 is no value of y"},
      {"--table every --add 'id=9;dt=2005-05-24 22:53:30.5'", "2005-05-24 22:53:30.5 is no value of dt"},
      {"--table every --find vb=C3A9", "C3A9 is no value of vb"},
      {"--query 'SELECT 1; SELECT 2' --list tables", "a query runs one statement"},
      {"--browse id --list tables", "--- browse id\nno table is open\n"},
      {"--table nowhere --list tables", "the table's description failed"},
  };
  ExpectEach(cases, 1);
  const Outcome empty = Program("--browse id");
  EXPECT_EQ(empty.output, "--- browse id\nno table is open\n");
  EXPECT_NE(Program("--query 'SELECT COUNT(*) FROM every'").output.find("4\n(1 row)"), std::string::npos);
  EXPECT_NE(Program("--query 'SELECT COUNT(*) FROM customer'").output.find("3\n(1 row)"), std::string::npos);
}

// --columns takes DATABASE.TABLE as --table does; a text that holds a ';'
// only inside a quote or a comment is one statement.
TEST_F(HostSqlProgramTest, ColumnsOfAQualifiedTableAndOneStatementQueries) {
  const std::string name = AsciiNarrow(database.c_str());
  const Outcome outcome = Program("--columns " + name + ".customer --table " + name +
                                  ".customer --query \"SELECT ';' AS a /* ; */; -- ;\"");
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("name  | varchar(60)"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("(opened, 3 items)"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("a\n-\n;\n(1 row)"), std::string::npos) << outcome.output;
}

// FLOAT and DOUBLE print as the server writes them (a FLOAT's six digits
// where they read back as its float, as they do for the FLOATs here; a
// DOUBLE's fewest that read back, an exponent from 1e15 on, a FLOAT(m,d)'s
// decimals), BIT(n) as 0x and its bytes, ZEROFILL columns padded to their
// width and the zero date as 0000-00-00, as --query prints them row for
// row; and every action takes them in that form. What the column cannot
// hold whole is refused: a FLOAT past 3.4e38, a BIT past its bits, a number
// written as the other forms, more decimals than a FLOAT(m,d) keeps, and the
// zero date-time, which the driver writes as NULL.
TEST_F(HostSqlProgramTest, TableActionsShowAndTakeTheQueriesFormOfEachValue) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".fd (id INT PRIMARY KEY, f FLOAT NOT NULL, d DOUBLE NOT NULL, b1 BIT(1), b9 BIT(9), "
                  L"zi INT(5) ZEROFILL, zd DECIMAL(6,2) ZEROFILL, f2 FLOAT(7,2), dd DATE, dt DATETIME, "
                  L"KEY (d), KEY (b1), KEY (zi), KEY (dd))"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database +
                  L".fd VALUES (1, 1.5, 0.1, 1, 257, 42, 12.5, 1.5, '0000-00-00', NULL), "
                  L"(2, 1.23457, 1e20, 0, 0, 0, 0, -2.25, '2005-05-24', NULL), "
                  L"(3, 3.4e38, 1.7976931348623157e308, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
                  L"(4, 1e-10, 5e-324, 1, 511, 99999, 9999.99, 99999.99, '9999-12-31', NULL)"));
  const std::vector<std::string> browse = BrowsedAsQueried("fd", 6);
  ASSERT_EQ(browse.size(), 6u);
  const std::vector<std::vector<std::string>> rows = {
      {"1", "1.5", "0.1", "0x01", "0x0101", "00042", "0012.50", "1.50", "0000-00-00", "NULL"},
      {"2", "1.23457", "1e20", "0x00", "0x0000", "00000", "0000.00", "-2.25", "2005-05-24", "NULL"},
      {"3", "3.4e38", "1.7976931348623157e308", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"},
      {"4", "0.0000000001", "5e-324", "0x01", "0x01FF", "99999", "9999.99", "99999.99", "9999-12-31", "NULL"},
  };
  for (size_t row = 0; row < rows.size(); ++row) EXPECT_EQ(Cells(browse[row + 2], " | "), rows[row]);
  const char* row1 = "1  | 1.5 | 0.1 | 0x01 | 0x0101 | 00042 | 0012.50 | 1.50 | 0000-00-00 | NULL\n(1 row)";
  const std::vector<Case> cases = {
      {"--table fd --find d=0.1", row1},
      {"--table fd --find b1=0x01", "| 0x01 | 0x01FF | 99999 | 9999.99 | 99999.99 | 9999-12-31 | NULL\n(2 rows)"},
      {"--table fd --find zi=00042", row1},
      {"--table fd --find dd=0000-00-00", row1},
      {"--table fd --find d=1e20", "\n2  | 1.23457 | 1e20 |"},
      {"--table fd --find d=1.7976931348623157e308", "\n3  | 3.4e38 |"},
      {"--table fd --add 'id=5;f=-0.5;d=1.2345678901234568e17;b1=0x01;b9=0x01FF;zi=00007;zd=0001.25;f2=3.5;"
       "dd=0000-00-00' --find id=5",
       "5  | -0.5 | 1.2345678901234568e17 | 0x01 | 0x01FF | 00007 | 0001.25 | 3.50 | 0000-00-00 | NULL\n(1 row)"},
      {"--table fd --modify 'id=2;dd=0000-00-00;b1=0x01;d=0.1' --find id=2",
       "2  | 1.23457 | 0.1 | 0x01 | 0x0000 | 00000 | 0000.00 | -2.25 | 0000-00-00 | NULL\n(1 row)"},
  };
  ExpectEach(cases, 0);
  EXPECT_EQ(ClientRows("'SELECT id, f, d, b1 + 0, b9 + 0, zi, zd, f2, dd FROM fd WHERE id IN (2, 5) ORDER BY id'"),
            (std::vector<std::vector<std::string>>{
                {"2", "1.23457", "0.1", "1", "0", "00000", "0000.00", "-2.25", "0000-00-00"},
                {"5", "-0.5", "1.2345678901234568e17", "1", "511", "00007", "0001.25", "3.50", "0000-00-00"}}));
  const std::vector<Case> refused = {
      {"--table fd --add 'id=6;f=1e39;d=0'", "1e39 is no value of f"},
      {"--table fd --add 'id=6;f=0;d=inf'", "inf is no value of d"},
      {"--table fd --add 'id=6;f=0;d=0x10'", "0x10 is no value of d"},
      {"--table fd --add 'id=6;f=.5;d=0'", ".5 is no value of f"},
      {"--table fd --add 'id=6;f=0;d=0;b1=1'", "1 is no value of b1"},
      {"--table fd --add 'id=6;f=0;d=0;b1=0x02'", "0x02 is no value of b1"},
      {"--table fd --add 'id=6;f=0;d=0;b9=0x0200'", "0x0200 is no value of b9"},
      {"--table fd --add 'id=6;f=0;d=0;f2=1.555'", "1.555 is no value of f2"},
      {"--table fd --add 'id=6;f=0;d=0;f2=100000'", "100000 is no value of f2"},
      {"--table fd --add 'id=6;f=0;d=0;f2=1e2'", "1e2 is no value of f2"},
      {"--table fd --add 'id=6;f=0;d=0;dt=0000-00-00 00:00:00'", "the driver writes the zero date-time as NULL"},
  };
  ExpectEach(refused, 1);
  EXPECT_NE(Program("--query 'SELECT COUNT(*) FROM fd'").output.find("5\n(1 row)"), std::string::npos);
}

// A FLOAT prints as the server prints it where those six digits read back
// as the row's float, else in the fewest digits that do (1.2345678,
// 16777216, 3.4028235e38): every text printed, read by the server as a
// FLOAT, is the row's. A text is taken when it is a float's value (every
// digit, or the double that is it) or that float's fewest digits: a search
// finds the rows the server's = finds for the text read as a FLOAT, and a
// modification writes that float (the largest too); a text that is
// another float's is refused, naming the float it would write.
TEST_F(HostSqlProgramTest, TableActionsShowAndTakeAFloatAsTheFloatItHolds) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".fl (id INT PRIMARY KEY, f FLOAT, KEY (f))"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database +
                  L".fl VALUES (1, 1.2345678), (2, 16777217), (3, 16777200), (4, 3.4028234663852886e38), "
                  L"(5, -0.4091796875), (6, 0.1), (7, 1.5), (8, 1e-10), (9, 1.2345678), (10, -3.4e38), "
                  L"(11, 1.401298464324817e-45), (12, 1e20)"));
  const Outcome browse = Program("--table fl --browse id");
  ASSERT_EQ(browse.status, 0) << browse.output;
  const std::vector<std::string> lines = LinesAfter(browse.output, "(first to last)\n");
  const std::vector<std::vector<std::string>> client = ClientRows("'SELECT id, f FROM fl ORDER BY id'");
  ASSERT_EQ(lines.size(), client.size() + 2) << browse.output;
  for (size_t row = 0; row < client.size(); ++row) {
    const std::vector<std::string> cells = Cells(lines[row + 2], " | ");
    ASSERT_EQ(cells.size(), 2u);
    ASSERT_EQ(cells[0], client[row][0]);
    SCOPED_TRACE(cells[0] + ": " + cells[1] + ", the client's " + client[row][1]);
    const std::vector<std::vector<std::string>> same =
        ClientRows("'SELECT f = CAST(\"" + cells[1] + "\" AS FLOAT), f = CAST(\"" + client[row][1] +
                   "\" AS FLOAT) FROM fl WHERE id = " + cells[0] + "'");
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0][0], "1");
    if (same[0][1] == "1") {
      EXPECT_EQ(cells[1], client[row][1]);
    }
  }
  for (const char* text : {"-0.4091796875", "-0.4091797", "1.2345678", "1.2345677614212036", "3.4028235e38",
                           "3.4028234663852886e38", "-3.4e38", "16777216", "16777200", "0.1", "1e-10",
                           "1.4013e-45", "1e-45", "1e20", "0.3"}) {
    SCOPED_TRACE(text);
    const Outcome found = Program(std::string("--table fl --find f=") + text);
    ASSERT_EQ(found.status, 0) << found.output;
    std::vector<std::string> ids;
    const std::vector<std::string> printed =
        LinesAfter(found.output, std::string("--- find f=") + text + "\n");
    for (size_t line = 2; line < printed.size(); ++line) ids.push_back(Cells(printed[line], " | ")[0]);
    std::vector<std::string> expected;
    for (const auto& row : ClientRows(std::string("'SELECT id FROM fl WHERE f = CAST(\"") + text +
                                      "\" AS FLOAT) ORDER BY f, id'"))
      expected.push_back(row[0]);
    EXPECT_EQ(ids, expected) << found.output;
  }
  const std::vector<Case> refused = {
      {"--table fl --find f=16777217",
       "16777217 is no value of f (its item holds a FLOAT, which would write 16777216)"},
      {"--table fl --find f=1.23456789",
       "1.23456789 is no value of f (its item holds a FLOAT, which would write 1.2345679)"},
      {"--table fl --modify 'id=1;f=0.30000001'", "0.30000001 is no value of f"},
      {"--table fl --add 'id=20;f=3.4028236e38'", "3.4028236e38 is no value of f"},
      {"--table fl --find f=1.4e-45",
       "1.4e-45 is no value of f (its item holds a FLOAT, which would write 1e-45)"},
  };
  ExpectEach(refused, 1);
  const struct {
    const char* actions;
    int id;
    const char* text;  // the float the row holds then, as the server reads it
  } writes[] = {
      {"--table fl --modify 'id=1;f=1.23457'", 1, "1.23457"},
      {"--table fl --modify 'id=2;f=16777200'", 2, "16777200"},
      {"--table fl --modify 'id=4;f=0' --modify 'id=4;f=3.4028235e38'", 4, "3.4028235e38"},
      {"--table fl --modify 'id=10;f=-3.4028235e38'", 10, "-3.4028235e38"},
      {"--table fl --modify 'f=-0.4091796875;f=0.5'", 5, "0.5"},
      {"--table fl --add 'id=21;f=-0.4091796875'", 21, "-0.4091796875"},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.actions);
    const Outcome written = Program(w.actions);
    EXPECT_EQ(written.status, 0) << written.output;
    EXPECT_EQ(ClientRows("'SELECT f = CAST(\"" + std::string(w.text) +
                         "\" AS FLOAT) FROM fl WHERE id = " + std::to_string(w.id) + "'"),
              (std::vector<std::vector<std::string>>{{"1"}}));
  }
}

// A binary column's default goes into a new record as the bytes the server
// holds, also bytes that are no text (the server's column list shows them
// as text, one character a byte at best).
TEST_F(HostSqlProgramTest, TableActionsAddBinaryDefaultsAsTheServerHoldsThem) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".bindef (id INT PRIMARY KEY, vb VARBINARY(8) DEFAULT 'AB', bi BINARY(3) DEFAULT 'Q', "
                  L"bl BLOB DEFAULT 'Z', bx VARBINARY(4) DEFAULT x'FF00', ve VARBINARY(4) DEFAULT '')"));
  const Outcome outcome = Program("--table bindef --add id=1 --add 'id=2;vb=0x00;bl=0x'");
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_EQ(ClientRows("'SELECT id, HEX(vb), HEX(bi), HEX(bl), HEX(bx), ve IS NULL, LENGTH(ve) FROM bindef ORDER BY id'"),
            (std::vector<std::vector<std::string>>{{"1", "4142", "510000", "5A", "FF00", "0", "0"},
                                                   {"2", "00", "510000", "", "FF00", "0", "0"}}));
}

// Under a locale that is not UTF-8 (LC_ALL=C) the arguments are read and the
// output written as UTF-8 all the same, aligned; an argument that is no
// UTF-8 is refused, and nothing is written.
TEST_F(HostSqlProgramTest, TableActionsReadAndWriteUtf8WhateverTheLocale) {
  const Outcome outcome = Program("--table customer --browse id --find 'name=Bj\xc3\xb6rn' "
                                  "--add 'name=Gr\xc3\xbc\xc3\x9f" "e;city=\xe5\x8c\x97'",
                                  "C");
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("id | name  | city\n---+-------+-------\n1  | Ana   | Lisboa\n2  | Bj\xc3\xb6rn | NULL\n"
                                "3  | Chen  | \xe5\x8c\x97\xe4\xba\xac\n(3 rows)"),
            std::string::npos)
      << outcome.output;
  EXPECT_NE(outcome.output.find("id | name  | city\n---+-------+-----\n2  | Bj\xc3\xb6rn | NULL\n(1 row)\n"),
            std::string::npos)
      << outcome.output;
  const Outcome refused = Program("--table customer --add 'name=Gr\xfc'", "C");
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_NE(refused.output.find("is no UTF-8 text"), std::string::npos) << refused.output;
  EXPECT_EQ(ClientRows("'SELECT HEX(name), HEX(city) FROM customer WHERE id > 3'"),
            (std::vector<std::vector<std::string>>{{"4772C3BCC39F65", "E58C97"}}));
}

// An empty value is the empty text in an add and a modification alike,
// also in a text memo (TEXT, SET) of a column that takes NULL: never NULL.
TEST_F(HostSqlProgramTest, AnEmptyValueIsOneThingInAnAddAndAModification) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".empties (id INT PRIMARY KEY, tx TEXT, st SET('a','b'), vc VARCHAR(5), tn TEXT NOT NULL, "
                  L"sn SET('a','b') NOT NULL)"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".empties VALUES (2, 'x', 'a', 'v', 'y', 'b')"));
  const Outcome outcome = Program("--table empties --add 'id=1;tx=;st=;vc=;tn=;sn=' --modify 'id=2;tx=;st=;vc=;tn=;sn='");
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const std::vector<std::string> empty = {"0", "0", "0", "0", "0", "0", "0", "0"};
  EXPECT_EQ(ClientRows("'SELECT tx IS NULL, st IS NULL, vc IS NULL, tn IS NULL, sn IS NULL, LENGTH(vc), LENGTH(tn), "
                       "LENGTH(sn) FROM empties ORDER BY id'"),
            (std::vector<std::vector<std::string>>{empty, empty}));
}

// A table name given with backquoted parts is quoted once, for --columns as
// for --table; the one-statement check of --query reads a backslash as the
// session does: under NO_BACKSLASH_ESCAPES it ends a string, and the
// statement after it is seen and refused.
TEST_F(HostSqlProgramTest, BackquotedNamesAndTheSessionsBackslashes) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".`a.b` (id INT PRIMARY KEY, v VARCHAR(5))"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".`a.b` VALUES (1, 'x')"));
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".nb (id INT PRIMARY KEY)"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".nb VALUES (1)"));
  const std::string name = AsciiNarrow(database.c_str());
  const Outcome outcome =
      Program("--columns '`" + name + "`.`a.b`' --columns '`a.b`' --table '`" + name + "`.`a.b`' --find id=1");
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("v     | varchar(5)"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("(opened, 2 items)\n--- find id=1\nid | v\n---+--\n1  | x\n(1 row)"), std::string::npos)
      << outcome.output;
  const char* text = "\"SELECT 'a\\'; DELETE FROM nb; -- '\"";
  ExpectEach({{(std::string("--query ") + text).c_str(), "\na'; DELETE FROM nb; -- \n(1 row)"}}, 0);
  const std::string modes[] = {"NO_BACKSLASH_ESCAPES", "ANSI_QUOTES,NO_BACKSLASH_ESCAPES"};
  for (const std::string& mode : modes) {
    const std::string actions = "--query \"SET SESSION sql_mode = '" + mode + "'\" --query " + text;
    ExpectEach({{actions.c_str(), "a query runs one statement"}}, 1);
  }
  EXPECT_EQ(ClientRows("'SELECT COUNT(*) FROM nb'"), (std::vector<std::vector<std::string>>{{"1"}}));
}

// A browse of an item the table lacks prints no table before its error; an
// add fills a NOT NULL ENUM without a default with its first member, as the
// server does, and is refused, naming the column, when it leaves out
// another NOT NULL column without a default, and names the column that NULL
// was given to when the server refuses it; a modification or a delete that
// finds no record fails; \NULL writes and seeks the text NULL.
TEST_F(HostSqlProgramTest, TableActionsLooseEnds) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".actor (actor_id SMALLINT UNSIGNED AUTO_INCREMENT PRIMARY KEY, first_name VARCHAR(45) NOT NULL, "
                  L"last_name VARCHAR(45) NOT NULL, rating ENUM('G','PG') NOT NULL, KEY (last_name))"));
  const std::vector<Case> refused = {
      {"--table actor --browse nosuch", "(opened, 4 items)\n--- browse nosuch\nthe table has no item nosuch\n"},
      {"--table actor --add first_name=A",
       "the add leaves out last_name, which is NOT NULL and has no default: give its value\n"},
      {"--table customer --modify 'id=9;name=x'", "--- modify id=9;name=x\nno record has id=9\n"},
      {"--table customer --delete id=9", "--- delete id=9\nno record has id=9\n"},
      {"--table customer --delete 'name=\\NULL'", "no record has name=NULL\n"},
      // NULL given to a NOT NULL item: the error names that item, not the
      // automatic identifier the INSERT leaves to the server.
      {"--table customer --add 'name=NULL;city=x'", "EIT_ITEMNAME : <name>\n"},
      {"--table actor --add 'first_name=A;last_name=NULL'", "EIT_ITEMNAME : <last_name>\n"},
      {"--table customer --modify 'id=1;name=NULL'", "EIT_ITEMNAME : <name>\n"},
  };
  ExpectEach(refused, 1);
  for (const Case& c : refused) {
    const Outcome outcome = Program(c.actions);
    EXPECT_EQ(outcome.output.find("(0 rows)"), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find("actor_id>"), std::string::npos) << outcome.output;
  }
  const Outcome outcome = Program(
      "--table actor --add 'first_name=A;last_name=\\NULL' --find 'last_name=\\NULL' --find last_name=NULL "
      "--add 'first_name=\\\\NULL;last_name=B;rating=PG'");
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("1        | A          | NULL      | G\n(1 row)\n--- find last_name=NULL\n"),
            std::string::npos)
      << outcome.output;
  EXPECT_NE(outcome.output.find("-------\n(0 rows)\n--- add"), std::string::npos) << outcome.output;
  EXPECT_EQ(ClientRows("'SELECT actor_id, first_name, last_name, rating, last_name IS NULL FROM actor ORDER BY actor_id'"),
            (std::vector<std::vector<std::string>>{{"1", "A", "NULL", "G", "0"}, {"2", "\\\\NULL", "B", "PG", "0"}}));
}

// What the command line gives wrong is named as it is: an unknown name
// given last is unknown (not one without its value), an action without its
// value says so, an item named twice in one action is refused before
// anything is written, and a connection that fails says why once.
TEST_F(HostSqlProgramTest, TheCommandLineRefusesWhatItCannotTakeAsItIs) {
  const std::vector<std::pair<std::string, std::string>> parsing = {
      {"--nosuch", "unknown argument --nosuch\n"},
      {"--list tables --nosuch", "unknown argument --nosuch\n"},
      {"--nosuch value", "unknown argument --nosuch\n"},
      {"--list tables --browse", "--browse needs a value\n"},
      {"--list", "--list needs a value\n"},
  };
  for (const auto& [arguments, expected] : parsing) {
    const Outcome outcome = Program(arguments);
    EXPECT_EQ(outcome.status, 2) << arguments << "\n" << outcome.output;
    EXPECT_EQ(outcome.output.rfind(expected, 0), 0u) << arguments << "\n" << outcome.output;
  }
  ExpectEach({{"--table customer --add 'name=A;city=x;name=B'", "name is named twice: give each item once\n"},
              {"--table customer --modify 'id=1;city=x;city=y'", "city is named twice: give each item once\n"},
              {"--table customer --modify 'id=1;city=x;CITY=y'", "CITY is named twice: give each item once\n"}},
             1);
  EXPECT_EQ(ClientRows("'SELECT id, name, city FROM customer ORDER BY id'"),
            (std::vector<std::vector<std::string>>{
                {"1", "Ana", "Lisboa"}, {"2", "Bj\xc3\xb6rn", "NULL"}, {"3", "Chen", "\xe5\x8c\x97\xe4\xba\xac"}}));
  // A password the server refuses, and a port where no server listens (on
  // this machine's loopback): the connection's failure is said once.
  const ovtest::TestServer& server = ovtest::TestServer::Get();
  const std::string failing[] = {"--socket '" + server.socket + "' --user '" + server.user + "'",
                                 "--host 127.0.0.1 --port 1 --user '" + server.user + "'"};
  for (const std::string& connection : failing) {
    const Outcome refused = ovtest::RunProgram("OVHOST_PASSWORD='not-the-password' '" + kProgram + "' " +
                                               connection + " --list tables 2>&1");
    EXPECT_EQ(refused.status, 1) << refused.output;
    const std::string said = "The connection to the server failed.";
    const size_t first = refused.output.find(said);
    ASSERT_NE(first, std::string::npos) << refused.output;
    EXPECT_EQ(refused.output.find(said, first + 1), std::string::npos) << refused.output;
  }
}

// Under LC_ALL=C a character above U+FFFF takes the two columns a UTF-8
// terminal gives it, as under a UTF-8 locale; a DECIMAL wider than 38
// digits, which the item holds as a real, prints with its column's
// decimals, as --query and the client print it.
TEST_F(HostSqlProgramTest, TableActionsPrintWideCharactersAndWideDecimalsAsTheQueriesDo) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".wide (id INT PRIMARY KEY, v VARCHAR(10), w VARCHAR(5))"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".wide VALUES (1, '\U0001F600', 'x'), (2, 'abc', 'y'), "
                  L"(3, 'a\U0001F601\U00020000', 'z')"));
  const std::string expected = "id | v     | w\n---+-------+--\n1  | \xf0\x9f\x98\x80    | x\n2  | abc   | y\n"
                               "3  | a\xf0\x9f\x98\x81\xf0\xa0\x80\x80 | z\n(3 rows)";
  for (const char* locale : {"C", "C.UTF-8"}) {
    const Outcome outcome = Program("--table wide --browse id --query 'SELECT * FROM wide ORDER BY id'", locale);
    ASSERT_EQ(outcome.status, 0) << locale << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find("(first to last)\n" + expected), std::string::npos) << locale << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find("ORDER BY id\n" + expected), std::string::npos) << locale << "\n" << outcome.output;
  }
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".widedec (id INT PRIMARY KEY, d DECIMAL(65,30), e DECIMAL(40,0), "
                  L"z DECIMAL(45,2) ZEROFILL)"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".widedec VALUES "
                  L"(1, 1e34, 1e35, 1.5), (2, 0.1, -1234567890123456, 0), (3, 0, 0, NULL), (4, -2.5, NULL, 12.25), "
                  L"(5, 0.000000000000000000000000000001, 1, NULL)"));
  const std::vector<std::string> browse = BrowsedAsQueried("widedec", 7);
  ASSERT_EQ(browse.size(), 7u);
  EXPECT_EQ(Cells(browse[2], " | "),
            (std::vector<std::string>{"1", "10000000000000000000000000000000000.000000000000000000000000000000",
                                      "100000000000000000000000000000000000",
                                      "0000000000000000000000000000000000000000001.50"}));
  EXPECT_EQ(Cells(browse[4], " | "),
            (std::vector<std::string>{"3", "0.000000000000000000000000000000", "0", "NULL"}));
  const std::vector<std::vector<std::string>> client =
      ClientRows("'SELECT id, d, e, z FROM widedec ORDER BY id'");
  ASSERT_EQ(client.size(), 5u);
  for (size_t row = 0; row < client.size(); ++row) EXPECT_EQ(Cells(browse[row + 2], " | "), client[row]);
}

// A table of every column type reads alike through the table actions,
// --query and the client, cell for cell; and the browse's cells of its row,
// given to --add as a new record, are stored as the row holds them: the
// client shows the two rows alike.
TEST_F(HostSqlProgramTest, TableActionsQueriesAndTheClientAgreeOnEveryType) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".alltypes (id INT PRIMARY KEY, ti TINYINT, tu TINYINT UNSIGNED, si SMALLINT, mi MEDIUMINT, i INT, "
                  L"bi BIGINT, bu BIGINT UNSIGNED, f FLOAT, d DOUBLE, dc DECIMAL(10,3), b1 BIT(1), b12 BIT(12), "
                  L"zf INT(6) ZEROFILL, dt DATE, dtm DATETIME(3), ts TIMESTAMP(2) NULL, tm TIME, y YEAR, ch CHAR(4), "
                  L"vc VARCHAR(20), l VARCHAR(10) CHARACTER SET latin1, tx TEXT, bn BINARY(3), vb VARBINARY(6), "
                  L"bl BLOB, e ENUM('x','y z'), st SET('p','q'), lt TEXT CHARACTER SET latin1, ip INET6)"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database +
                  L".alltypes VALUES (1, -128, 255, -32768, -8388608, 2147483647, -9223372036854775808, "
                  L"18446744073709551615, -1.5e-7, 2.5e100, -1234567.891, 1, 2730, 42, '2005-05-24', "
                  L"'2005-05-24 22:53:30.125', '2038-01-19 03:14:07.99', '-12:34:56', 2155, 'ab', "
                  L"'Bj\u00f6rn \u5317', 'caf\u00e9', 'memo', x'00FF10', x'C3A9', x'0102', 'y z', 'p,q', 'Malm\u00f6', "
                  L"'2001:db8::5')"));
  const char* select = "'SELECT id, ti, tu, si, mi, i, bi, bu, f, d, dc, CONCAT(\"0x\", LPAD(HEX(b1), 2, \"0\")), "
                       "CONCAT(\"0x\", LPAD(HEX(b12), 4, \"0\")), zf, dt, dtm, ts, tm, y, ch, vc, l, tx, "
                       "CONCAT(\"0x\", HEX(bn)), CONCAT(\"0x\", HEX(vb)), CONCAT(\"0x\", HEX(bl)), e, st, lt, ip "
                       "FROM alltypes ORDER BY id'";
  const std::vector<std::string> browse = BrowsedAsQueried("alltypes", 3);
  ASSERT_EQ(browse.size(), 3u);
  const std::vector<std::string> cells = Cells(browse[2], " | ");
  const std::vector<std::vector<std::string>> client = ClientRows(select);
  ASSERT_EQ(client.size(), 1u);
  EXPECT_EQ(cells, client[0]);
  // The row written back under another id, each cell as the browse shows it.
  const std::vector<std::string> header = Cells(browse[0], " | ");
  ASSERT_EQ(header.size(), cells.size());
  std::string assignments = "id=2";
  for (size_t c = 1; c < cells.size(); ++c) assignments += ";" + header[c] + "=" + cells[c];
  const Outcome written = Program("--table alltypes --add '" + assignments + "'");
  ASSERT_EQ(written.status, 0) << written.output;
  const std::vector<std::vector<std::string>> both = ClientRows(select);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(both[1].begin() + 1, both[1].end()),
            std::vector<std::string>(both[0].begin() + 1, both[0].end()));
}

// --find ITEM=NULL prints the records whose item is NULL where the item's
// order puts them: last on a key its index sorts descending, where they
// were never met (the program read from the first record while the item
// was NULL), first on an ascending key, spread on an item without a key;
// each in the server's order of that index. A modification and a delete
// whose key is given NULL write the first such record of that order.
TEST_F(HostSqlProgramTest, FindNullPrintsTheNullRecordsOnEveryKeyDirection) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".dn (id INT PRIMARY KEY, k INT NULL, t VARCHAR(10) NULL, d DATE NULL, e ENUM('a','b') NULL, "
                  L"a INT NULL, n INT NULL, KEY (k DESC), KEY (t DESC), KEY (d DESC), KEY (e DESC), KEY (a))"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database +
                  L".dn SELECT seq, IF(seq % 3 = 0, NULL, seq % 7), IF(seq % 4 = 1, NULL, CONCAT('v', seq % 5)), "
                  L"IF(seq % 5 = 2, NULL, '2001-01-01' + INTERVAL seq % 9 DAY), IF(seq % 2 = 0, NULL, 'b'), "
                  L"IF(seq % 3 = 1, NULL, seq), IF(seq % 6 = 0, NULL, seq % 11) FROM " + database + L".seq_1_to_250"));
  const struct {
    const char* item;
    const char* order;  // the order of the index the item is browsed along
  } items[] = {{"k", "k DESC, id"}, {"t", "t DESC, id"}, {"d", "d DESC, id"}, {"e", "e DESC, id"},
               {"a", "a, id"},      {"n", "id"}};
  for (const auto& item : items) {
    SCOPED_TRACE(item.item);
    const std::string find = std::string("--find ") + item.item + "=NULL";
    const Outcome outcome = Program("--table dn " + find);
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    std::vector<std::string> ids;
    const std::vector<std::string> lines = LinesAfter(outcome.output, "--- " + find.substr(2) + "\n");
    for (size_t i = 2; i < lines.size(); ++i) ids.push_back(Cells(lines[i], " | ")[0]);
    std::vector<std::string> expected;
    for (const auto& row : ClientRows(std::string("'SELECT id FROM dn WHERE ") + item.item + " IS NULL ORDER BY " +
                                      item.order + "'"))
      expected.push_back(row[0]);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ids, expected) << outcome.output;
  }
  const auto first = [this](const char* item, const char* order) {
    const auto rows = ClientRows(std::string("'SELECT id FROM dn WHERE ") + item + " IS NULL ORDER BY " + order +
                                 " LIMIT 1'");
    return rows.empty() ? std::string() : rows[0][0];
  };
  const std::string modified = first("k", "k DESC, id"), deleted = first("t", "t DESC, id");
  const Outcome written = Program("--table dn --modify 'k=NULL;k=99' --delete t=NULL");
  ASSERT_EQ(written.status, 0) << written.output;
  EXPECT_EQ(ClientRows("'SELECT id FROM dn WHERE k = 99'"), (std::vector<std::vector<std::string>>{{modified}}));
  EXPECT_EQ(ClientRows("'SELECT COUNT(*) FROM dn WHERE id = " + deleted + "'"),
            (std::vector<std::vector<std::string>>{{"0"}}));
}

// Starts `command` through the shell, which becomes the program it runs
// (exec), with SIGINT at its default whatever the test's own; -1 when it
// could not start.
pid_t StartProgram(const std::string& command) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t interrupt, none;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &interrupt);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const std::string shell = "exec " + command;
  const char* arguments[] = {"/bin/sh", "-c", shell.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, "/bin/sh", nullptr, &attributes, const_cast<char* const*>(arguments), environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// The exit status of `pid` once it ends within `seconds` (the process is
// killed past them); -1 when it did not exit of itself (a signal ended it).
int ExitStatus(pid_t pid, int seconds) {
  int status = 0;
  for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 50) {
    if (waited >= seconds * 1000) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ctrl-C while a write waits for a lock that another session holds (every
// row of the table, read FOR UPDATE in an open transaction): the program
// stops the write on the server as the MariaDB client does (KILL QUERY from
// a connection of its own), says so, and ends with status 130 without
// running the actions after it; once the lock is released the table is as
// it was. The program used to end at once, silent, and its write landed as
// soon as the lock was released, after the program was gone.
TEST_F(HostSqlProgramTest, CtrlCStopsTheWriteWaitingForALockOnTheServer) {
  const std::string db = AsciiNarrow(database.c_str());
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".held (id INT PRIMARY KEY, v INT) ENGINE=InnoDB"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".held VALUES (1, 10), (2, 20)"));
  const std::vector<std::vector<std::string>> before = {{"1", "10"}, {"2", "20"}};
  const struct {
    const char* actions;
    const char* action;  // the action stopped
    const char* waits;   // the start of the statement that waits for the lock
  } cases[] = {
      {"--table held --modify 'id=1;v=11'", "--modify", "UPDATE"},
      {"--table held --delete id=2", "--delete", "DELETE"},
      {"--table held --add 'id=3;v=30'", "--add", "INSERT"},
      {"--query 'UPDATE held SET v = 12 WHERE id = 1'", "--query", "UPDATE"},
  };
  const ovtest::TestServer& server = ovtest::TestServer::Get();
  const CTempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actions);
    CMySQLConnection& holder = Connection(Describe(false));
    ASSERT_TRUE(holder.bOpen(&error)) << Dump();
    ASSERT_TRUE(holder.bExecuteQueryNoResult(&error, L"START TRANSACTION")) << Dump();
    ASSERT_EQ(ServerRows(&holder, "SELECT id, v FROM " + db + ".held ORDER BY id FOR UPDATE"), before);
    const std::string output = folder.File("out.txt");
    const pid_t pid = StartProgram("env LC_ALL=C.UTF-8 OVHOST_PASSWORD='" + server.password + "' '" + kProgram +
                                   "' --socket '" + server.socket + "' --user '" + server.user + "' --database " +
                                   db + " " + c.actions + " --list tables > '" + output + "' 2>&1");
    ASSERT_GT(pid, 0);
    // The program's statement waits for the lock.
    const std::string waiting = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" + db +
                                "' AND INFO LIKE '" + c.waits + "%' AND ID <> CONNECTION_ID()";
    bool waits = false;
    for (int i = 0; i < 600 && !waits; ++i) {
      waits = ServerRows(&holder, waiting) == std::vector<std::vector<std::string>>{{"1"}};
      if (!waits) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(waits) << "the program's statement never waited for the lock";
    kill(pid, SIGINT);
    const int status = ExitStatus(pid, 60);
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 130) << text;
    EXPECT_NE(text.find(std::string("cancelled: ") + c.action + " was stopped on the server (KILL QUERY "),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("--- list tables"), std::string::npos) << text;
    EXPECT_EQ(text.find("runtime error: "), std::string::npos) << text;
    EXPECT_EQ(text.find("Sanitizer"), std::string::npos) << text;
    // The lock released, nothing of the program's is left to run.
    ASSERT_TRUE(holder.bExecuteQueryNoResult(&error, L"ROLLBACK")) << Dump();
    for (int i = 0; i < 40 && ServerRows(&holder, waiting) != std::vector<std::vector<std::string>>{{"0"}}; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ServerRows(&holder, "SELECT id, v FROM " + db + ".held ORDER BY id"), before);
    holder.bClose(nullptr);
  }
}

}  // namespace
