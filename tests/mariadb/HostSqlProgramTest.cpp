// The command-line host ovhost-sql run against the private server: lists,
// a table's columns and a query printed as aligned tables, values that
// would break the table printed escaped, binaries in hexadecimal, dates in
// ISO form, and the driver's error text for a query that fails; the host's
// table browsed, searched and written through the table actions, its items
// shown and taken by the same rules, a value an item cannot hold refused.
#include <gtest/gtest.h>

#include <string>

#include "MySQLFixture.h"
#include "support/ProgramRun.h"
#include "support/TestServer.h"

namespace {

const std::string kProgram = std::string(OV_TEST_BINARY_DIR) + "/../host/ovhost-sql";
using Outcome = ovtest::ProgramRun;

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
  void TearDown() override {
    Run(L"DROP DATABASE IF EXISTS " + database);
    MySQLFixture::TearDown();
  }

  // Runs the program with the connection arguments of the private server
  // and `arguments` (already quoted for the shell); stdout and stderr.
  Outcome Program(const std::string& arguments) {
    const ovtest::TestServer& server = ovtest::TestServer::Get();
    return ovtest::RunProgram("LC_ALL=C.UTF-8 OVHOST_PASSWORD='" + server.password + "' '" + kProgram +
                              "' --socket '" + server.socket + "' --user '" + server.user + "' --database " +
                              AsciiNarrow(database.c_str()) + " " + arguments + " 2>&1");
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
// modification and a delete; a search that finds nothing says so.
TEST_F(HostSqlProgramTest, TableActionsBrowseSearchAndWrite) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".people (id INT PRIMARY KEY, grp INT NULL, name VARCHAR(20) NOT NULL, KEY (grp), KEY (name))"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".people VALUES (1, 2, 'ab1'), (2, NULL, 'b2'), (3, 2, 'ab3'), "
                  L"(4, 1, 'c\U0001F600')"));
  const Outcome outcome = Program(
      "--table people --browse grp --find grp=2 --find-generic name=ab --add 'id=5;grp=1;name=d\U0001D11E' "
      "--modify 'id=1;name=z;grp=NULL' --delete id=3 --delete id=9 --browse id");
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const char* expected[] = {
      "--- browse grp\n(first to last)\nid | grp  | name\n---+------+-----\n2  | NULL | b2\n4  | 1    | c\U0001F600\n"
      "1  | 2    | ab1\n3  | 2    | ab3\n(4 rows)\n(last to first)\nid | grp  | name\n---+------+-----\n"
      "3  | 2    | ab3\n1  | 2    | ab1\n4  | 1    | c\U0001F600\n2  | NULL | b2\n(4 rows)\n",
      "--- find grp=2\nid | grp | name\n---+-----+-----\n1  | 2   | ab1\n3  | 2   | ab3\n(2 rows)\n",
      "--- find-generic name=ab\nid | grp | name\n---+-----+-----\n1  | 2   | ab1\n3  | 2   | ab3\n(2 rows)\n",
      "--- add id=5;grp=1;name=d\U0001D11E\n(added)\n--- modify id=1;name=z;grp=NULL\n(modified)\n"
      "--- delete id=3\n(deleted)\n--- delete id=9\n(not found)\n",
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
  const struct {
    const char* actions;
    const char* reason;
  } cases[] = {
      {"--table customer --find town=Lisboa", "the table has no item town"},
      {"--table customer --add 'id=x;name=Dora'", "x is no value of id"},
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
  for (const auto& c : cases) {
    const Outcome outcome = Program(c.actions);
    EXPECT_EQ(outcome.status, 1) << c.actions << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find(c.reason), std::string::npos) << c.actions << "\n" << outcome.output;
  }
  EXPECT_NE(Program("--query 'SELECT COUNT(*) FROM counts'").output.find("0\n(1 row)"), std::string::npos);
  const Outcome table = Program("--query 'SELECT id, t, HEX(l) FROM kinds'");
  EXPECT_NE(table.output.find("id | t    | HEX(l)\n---+------+-----------\n1  | a\\0b | 636166E980\n(1 row)"),
            std::string::npos)
      << table.output;
}

// The table actions show each item as the queries show its column (dates
// and date-times in ISO form, binaries and BLOBs as the hexadecimal of
// their bytes, texts whole with a NUL escaped, an ANSI item's characters
// beyond ASCII, memos whole) and take the same forms: a search by date or
// date-time, an add and a modification whose values the server then holds.
TEST_F(HostSqlProgramTest, TableActionsShowAndTakeValuesAsTheQueriesDo) {
  CreateKinds();
  const char* row1 = "1  | 2005-05-24 | 2005-05-24 22:53:30 | 0x00FF80 | 0x0102 | a\\0b | caf\xc3\xa9\xe2\x82\xac | "
                     "memo\\0text | 127\n(1 row)";
  const struct {
    const char* actions;
    const char* expected;
  } cases[] = {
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
  for (const auto& c : cases) {
    const Outcome outcome = Program(c.actions);
    EXPECT_EQ(outcome.status, 0) << c.actions << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find(c.expected), std::string::npos) << c.actions << "\n" << outcome.output;
  }
}

}  // namespace
