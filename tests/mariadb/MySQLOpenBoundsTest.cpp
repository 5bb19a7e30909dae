// Opens that meet a server which never answers, a connection that drops
// right after the login, and option texts whose numbers are not valid.
#include <gtest/gtest.h>

#include <string>

#include "MySQLFixture.h"
#include "support/LoopbackServer.h"

namespace {

// Each test builds a description, passes it to Connection and calls bOpen, then reads the outcome
// from a CGVError: id 79 when the connection itself fails, id 64 when an option's number is
// refused. The first two tests go through DescribeLoopback, which needs a LoopbackServer already
// made, since its port goes into the option text. The last test uses no loopback server and ends
// with an open that must succeed.
class MySQLOpenBoundsTest : public MySQLFixture {
 protected:
  // A description of a loopback server with the option text `options`.
  ovhost::ConnectionDescription& DescribeLoopback(const ovtest::LoopbackServer& server,
                                                  const std::wstring& options) {
    ovhost::ConnectionDescription& host = Describe(true);
    host.dataSource = L"127.0.0.1";
    // The port comes first and brings its own semicolon, so `options` may be empty. Port 40000
    // with "OV Connection Timeout=1;" gives "Server Port=40000;OV Connection Timeout=1;".
    host.extendedInfo = L"Server Port=" + std::to_wstring(server.Port()) + L";" + options;
    return host;
  }
};

// The open gives up, with the client library's error said as its own, both
// with a time-out option and with none (the default bound).
TEST_F(MySQLOpenBoundsTest, ASilentServerEndsTheOpenWithinItsBound) {
  for (const wchar_t* options : {L"OV Connection Timeout=1;", L""}) {
    SCOPED_TRACE(AsciiLabel(options));
    ovtest::LoopbackServer::Options silent;
    silent.kind = ovtest::LoopbackServer::Kind::kSilent;
    ovtest::LoopbackServer server(silent);
    ASSERT_NE(server.Port(), 0u);
    // A fresh error for each pass, so the report of one case cannot satisfy the checks of the
    // next.
    CGVError local;
    local.AddRef();
    CMySQLConnection& connection = Connection(DescribeLoopback(server, options));
    EXPECT_FALSE(connection.bOpen(&local));
    // Exactly one accepted connection shows that the open did reach the server and was not tried
    // again.
    EXPECT_EQ(server.Accepted(), 1);
    EXPECT_EQ(local.dwGetErrorId(), 79u);
    const std::wstring dump = local.StringDump().pszGet();
    EXPECT_NE(dump.find(L"The client library reported error 2013"), std::wstring::npos)
        << AsciiLabel(dump.c_str());
    EXPECT_EQ(dump.find(L"The server of"), std::wstring::npos) << "no server reported anything";
  }
}

TEST_F(MySQLOpenBoundsTest, AConnectionDroppedAfterTheLoginIsNoOpenConnection) {
  ovtest::LoopbackServer::Options proxy;
  proxy.kind = ovtest::LoopbackServer::Kind::kDropAfterLogin;
  // The port of the real test server, so that the open gets past the login and fails on the
  // statement after it.
  proxy.forwardPort = ovtest::TestServer::Get().port;
  ovtest::LoopbackServer server(proxy);
  ASSERT_NE(server.Port(), 0u);
  CMySQLConnection& connection = Connection(DescribeLoopback(server, L""));
  EXPECT_FALSE(connection.bOpen(&error)) << "the failed SET NAMES fails the open";
  EXPECT_FALSE(connection.bIsOpen());
  EXPECT_EQ(connection.pGetHandle(), nullptr);
  EXPECT_EQ(error.dwGetErrorId(), 79u) << Dump();
  // The prefix matches 2006 (server gone) as well as 2013 (connection lost), so either report of
  // the drop passes.
  EXPECT_NE(Dump().find("The client library reported error 20"), std::string::npos) << Dump();
}

TEST_F(MySQLOpenBoundsTest, InvalidNumbersInOptionsAreErrorsThatNameTheOption) {
  // Being a number is not enough: 0, 2 and 70000 are whole decimals but out of range for their
  // options, and they get the same message as "abc" or "5s".
  struct {
    const wchar_t* options;
    const wchar_t* option;
  } const cases[] = {
      {L"OV Connection Timeout=abc;", L"OV Connection Timeout"},
      {L"OV Connection Timeout=0;", L"OV Connection Timeout"},
      {L"OV Connection Timeout=-5;", L"OV Connection Timeout"},
      {L"OV Command Timeout=5s;", L"OV Command Timeout"},
      {L"OV Unicode Support=-7;", L"OV Unicode Support"},
      {L"OV Unicode Support=2;", L"OV Unicode Support"},
      {L"Server Port=0x1F;", L"Server Port"},
      {L"Server Port=70000;", L"Server Port"},
      {L"Client Flag=many;", L"Client Flag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AsciiLabel(c.options));
    CGVError local;
    local.AddRef();
    CMySQLConnection& connection = Connection(Describe(false, c.options));
    EXPECT_FALSE(connection.bOpen(&local));
    EXPECT_EQ(local.dwGetErrorId(), 64u);
    const std::wstring user = local.pclGetXError()->pszGetUserMessage();
    EXPECT_NE(user.find(std::wstring(L"The option ") + c.option + L" takes a whole decimal number"),
              std::wstring::npos)
        << AsciiLabel(user.c_str());
  }
  // Valid numbers, blanks around them included, open.
  CMySQLConnection& valid =
      Connection(Describe(false, L"OV Connection Timeout= 7 ;OV Command Timeout=30;OV Unicode Support=1;"));
  // This open reports into the fixture's error, which the refused cases above never touched.
  EXPECT_TRUE(valid.bOpen(&error)) << Dump();
}

}  // namespace
