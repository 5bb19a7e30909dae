// The command-line host ovhost-sql run against the private server: lists,
// a table's columns and a query printed as aligned tables, values that
// would break the table printed escaped, binaries in hexadecimal, dates in
// ISO form, and the driver's error text for a query that fails; the host's
// table browsed, searched and written through the table actions.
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
// cannot take, fails with the reason and status 1.
TEST_F(HostSqlProgramTest, TableActionsRefuseWhatTheTableCannotTake) {
  const struct {
    const char* actions;
    const char* reason;
  } cases[] = {
      {"--table customer --find town=Lisboa", "the table has no item town"},
      {"--table customer --add 'id=x;name=Dora'", "x is no value of id"},
      {"--table customer --modify id=1", "a modification takes KEY=VALUE;ITEM=VALUE"},
      {"--table nowhere", "the table's description failed"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Program(c.actions);
    EXPECT_EQ(outcome.status, 1) << c.actions << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find(c.reason), std::string::npos) << c.actions << "\n" << outcome.output;
  }
}

}  // namespace
