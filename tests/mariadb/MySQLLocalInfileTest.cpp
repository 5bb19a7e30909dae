// LOAD DATA LOCAL: off unless "Client Flag" holds 128, so that no server, a
// rogue one or one met through a man in the middle, can have the client
// send a file the statement did not name.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "MySQLFixture.h"
#include "support/LoopbackServer.h"
#include "support/TempFolder.h"

namespace {

// Gives each test a database of its own with an empty table t, and two files: rows.txt, which the
// statement names, and secret.txt, which no statement names.
class MySQLLocalInfileTest : public MySQLFixture {
 protected:
  void SetUp() override {
    MySQLFixture::SetUp();
    ASSERT_FALSE(folder.Path().empty());
    // The process id and counter in the name keep test programs that share the server apart.
    database = UniqueName(L"ov_infile_");
    ASSERT_TRUE(Run(L"CREATE DATABASE " + database));
    ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".t (a INT)"));
    std::ofstream(folder.File("rows.txt")) << "1\n2\n3\n";
    std::ofstream(folder.File("secret.txt")) << "ov-secret-contents\n";
  }
  void TearDown() override {
    // Must come before the base TearDown, which releases the driver that Run's connection needs.
    // TearDown also runs after a failed SetUp, when the database may not exist, hence IF EXISTS.
    Run(L"DROP DATABASE IF EXISTS " + database);
    MySQLFixture::TearDown();
  }

  // The table name has no database, so the connection running this must have defaultDatabase set.
  std::wstring Load() const { return L"LOAD DATA LOCAL INFILE '" + folder.WideFile("rows.txt") + L"' INTO TABLE t"; }

  CTempFolder folder;
  std::wstring database;
};

TEST_F(MySQLLocalInfileTest, OffUnlessTheClientFlagAsksForLocalFiles) {
  struct Case {
    const wchar_t* options;
    bool loads;
  };
  const Case cases[] = {{L"", false}, {L"Client Flag=128", true}};
  for (const Case& test : cases) {
    SCOPED_TRACE(AsciiLabel(test.options));
    ovhost::ConnectionDescription& host = Describe(false, test.options);
    host.defaultDatabase = database;
    CMySQLConnection& connection = Connection(host);
    error.Reset();
    ASSERT_TRUE(connection.bOpen(&error)) << Dump();
    EXPECT_EQ(connection.bExecuteQueryNoResult(&error, Load().c_str()) != FALSE, test.loads) << Dump();
    connection.bClose(nullptr);
  }
  // Only the connection that asked for local files loaded them.
  ovhost::ConnectionDescription& host = Describe(false);
  host.defaultDatabase = database;
  CMySQLConnection& reader = Connection(host);
  ASSERT_TRUE(reader.bOpen(&error)) << Dump();
  static constexpr char kCount[] = "SELECT COUNT(*) FROM t";
  MYSQL* handle = reader.pGetHandle();
  ASSERT_EQ(g_pfn_mysql_real_query(handle, kCount, sizeof kCount - 1), 0);
  MYSQL_RES* result = g_pfn_mysql_store_result(handle);
  ASSERT_NE(result, nullptr);
  MYSQL_ROW row = g_pfn_mysql_fetch_row(result);
  // A missing row compares as an empty string, so the test fails instead of reading through a null
  // pointer.
  EXPECT_STREQ(row != nullptr ? row[0] : "", "3");
  g_pfn_mysql_free_result(result);
}

TEST_F(MySQLLocalInfileTest, AServerAskingForAnotherFileGetsNothing) {
  const ovtest::TestServer& real = ovtest::TestServer::Get();
  ovtest::LoopbackServer::Options options;
  options.kind = ovtest::LoopbackServer::Kind::kAskFileAfterLogin;
  options.forwardPort = real.port;
  options.askedFile = folder.File("secret.txt");
  options.lifetimeSeconds = 30;
  ovtest::LoopbackServer server(options);
  ASSERT_NE(server.Port(), 0u);

  ovhost::ConnectionDescription& host = Describe(true);
  host.dataSource = L"127.0.0.1";
  host.defaultDatabase = database;
  // Replaces the text Describe built, so the real server's port is gone and, with no Client Flag
  // entry, local files stay off.
  host.extendedInfo = L"Server Port=" + std::to_wstring(server.Port()) + L";OV Command Timeout=5";
  CMySQLConnection& connection = Connection(host);
  ASSERT_TRUE(connection.bOpen(&error)) << Dump();
  // The result is ignored because the statement may fail or not; only the bytes that reached the
  // server decide the test.
  connection.bExecuteQueryNoResult(&error, Load().c_str());
  connection.bClose(nullptr);
  EXPECT_EQ(server.Received().find("ov-secret-contents"), std::string::npos) << "the file was sent";
  // The last row of rows.txt serves as the mark of that file's contents.
  EXPECT_EQ(server.Received().find("3\n"), std::string::npos) << "nor the one the statement named";
}

}  // namespace
