// The MariaDB connection against the private server: open over the socket
// and over TCP, create a missing database, the errors of a missing database
// and of a wrong password, a user name outside code page 1252.
#include <gtest/gtest.h>

#include <string>

#include "MySQLFixture.h"
#include "driver/GVFunctionLoader.h"
#include "runtime/UserErrors.h"

namespace {

// Opens connections to the test server and checks their state and the errors they report. A test
// takes a description from Describe, changes it where needed, and only then hands it to Connection
// and opens the result. Several tests use an error object of their own, so that the outcome of one
// round or connection does not show in the next. The binding of the client library in
// CGVFunctionLoader is shared by the whole process, so the tests that load another library unbind
// it before and after.
class MySQLConnectionTest : public MySQLFixture {};

TEST_F(MySQLConnectionTest, OpensOverTheSocketAndOverTcp) {
  for (bool tcp : {false, true}) {
    SCOPED_TRACE(tcp ? "tcp" : "socket");
    CMySQLConnection& connection = Connection(Describe(tcp));
    ASSERT_TRUE(connection.bOpen(&error)) << Dump();
    EXPECT_TRUE(connection.bIsOpen());
    EXPECT_NE(connection.pGetHandle(), nullptr);
    EXPECT_TRUE(connection.bServerIsMariaDB()) << AsciiLabel(connection.pszGetServerVersion());
    EXPECT_GE(connection.nGetServerMajor(), 10);
    // 65001 is the code page number of UTF-8.
    EXPECT_EQ(connection.nGetConnectionCodePage(), 65001);
    EXPECT_EQ(connection.nGetUnicodeSupport(), 1);
    // The library's version and name are static members, shared by all connections, so they are
    // read through the class.
    EXPECT_GT(CGVConnectionDescription::m_nClientVersionMajor, 0);
    EXPECT_NE(CGVConnectionDescription::m_csClientLibrary.nTaille(), 0);
    EXPECT_STREQ(connection.pszGetSessionCipher(), L"") << "no TLS was asked for";
    EXPECT_TRUE(connection.bOpen(&error)) << "a second open answers at once";
    EXPECT_TRUE(connection.bExecuteQueryNoResult(&error, L"DO 1")) << Dump();
    EXPECT_TRUE(connection.bClose(&error));
    EXPECT_FALSE(connection.bIsOpen());
    EXPECT_EQ(connection.pGetHandle(), nullptr) << "the closed handle is forgotten";
    EXPECT_TRUE(connection.bClose(&error)) << "closing a closed connection";
    ASSERT_TRUE(connection.bOpen(&error)) << "reopens with the same socket, port and flags: " << Dump();
    // Nothing in the whole sequence, the repeated open and close included, may leave an error
    // behind.
    EXPECT_EQ(error.eGetErrorType(), GV_ERRORTYPE_NONE);
  }
}

TEST_F(MySQLConnectionTest, CharactersAboveTheBasicPlaneSurviveTheSession) {
  CMySQLConnection& connection = Connection(Describe(false));
  ASSERT_TRUE(connection.bOpen(&error)) << Dump();
  const std::wstring table = UniqueName(L"ov_planes_");
  const std::wstring database = UniqueName(L"ov_planes_db_");
  ASSERT_TRUE(connection.bExecuteQueryNoResult(&error, (L"CREATE DATABASE " + database).c_str())) << Dump();
  // The column itself is utf8mb4, so the character set of the session is what the insert puts to
  // the test. The table name is qualified, which makes the statement independent of the session's
  // default database.
  ASSERT_TRUE(connection.bExecuteQueryNoResult(
      &error, (L"CREATE TABLE " + database + L"." + table + L" (t VARCHAR(8) CHARACTER SET utf8mb4)").c_str()));
  // U+1F600 takes the four bytes F0 9F 98 80 in UTF-8.
  EXPECT_TRUE(connection.bExecuteQueryNoResult(
      &error, (L"INSERT INTO " + database + L"." + table + L" VALUES ('\U0001F600')").c_str()))
      << "a 4-byte character is refused by a 3-byte session: " << Dump();
  EXPECT_TRUE(connection.bExecuteQueryNoResult(&error, (L"DROP DATABASE " + database).c_str()));
}

TEST_F(MySQLConnectionTest, OpenCreateMakesAMissingDatabaseWithAQuotedName) {
  // The backticks and the space make a name that works only when it is quoted and its own
  // backticks are doubled.
  const std::wstring name = UniqueName(L"ov`new db`");
  ovhost::ConnectionDescription& host = Describe(false);
  host.defaultDatabase = name;
  CMySQLConnection& connection = Connection(host);
  ASSERT_TRUE(connection.bOpenCreate(&error)) << Dump();
  EXPECT_EQ(error.eGetErrorType(), GV_ERRORTYPE_NONE) << "the unknown database is no error any more: " << Dump();
  std::wstring quoted = L"`";
  // Builds the expected quoting independently of the connection: a`b becomes `a``b`.
  for (wchar_t c : name) quoted += c == L'`' ? std::wstring(L"``") : std::wstring(1, c);
  quoted += L"`";
  // The table name is unqualified, so the statement succeeds only if a default database is
  // selected.
  EXPECT_TRUE(connection.bExecuteQueryNoResult(&error, L"CREATE TABLE in_it (n INT)"))
      << "the new database is the session's: " << Dump();
  EXPECT_TRUE(Run(L"DROP DATABASE " + quoted)) << "it exists under its exact name";
}

TEST_F(MySQLConnectionTest, OpenOfAMissingDatabaseFailsWithTheServersError) {
  ovhost::ConnectionDescription& host = Describe(false);
  host.defaultDatabase = UniqueName(L"ov_missing_");
  CMySQLConnection& connection = Connection(host);
  EXPECT_FALSE(connection.bOpen(&error));
  EXPECT_FALSE(connection.bIsOpen());
  EXPECT_EQ(connection.pGetHandle(), nullptr) << "a failed open releases its handle";
  // Two numbers are kept apart: 79 is the error of the failed connect, 1049 the server's own code
  // for an unknown database.
  EXPECT_EQ(error.dwGetErrorId(), 79u) << Dump();
  EXPECT_EQ(error.dwGetDataBaseErrorCode(), 1049u) << Dump();
  EXPECT_NE(Dump().find("1049"), std::string::npos);
}

TEST_F(MySQLConnectionTest, WrongPasswordFailsWithTheServersErrorAndNeverShowsThePassword) {
  for (bool tcp : {false, true}) {
    SCOPED_TRACE(tcp ? "tcp" : "socket");
    // A fresh error object for each transport, so that the text of the socket round cannot satisfy
    // the checks of the TCP round.
    CGVError local;
    local.AddRef();
    ovhost::ConnectionDescription& host = Describe(tcp);
    // The fixed beginning lets the last check also catch a password that shows only in part.
    const std::wstring password = L"Wrong-Pa55-" + UniqueName(L"x");
    host.password = password;
    CMySQLConnection& connection = Connection(host);
    EXPECT_FALSE(connection.bOpen(&local));
    EXPECT_EQ(local.dwGetErrorId(), 79u);
    EXPECT_EQ(local.dwGetDataBaseErrorCode(), 1045u);
    const std::wstring dump = local.StringDump().pszGet();
    EXPECT_NE(dump.find(L"Access denied"), std::wstring::npos) << "the server's text";
    // The server's error is the sub-error behind the failed connect.
    CXError* server = local.pclGetXError()->pclGetSubError(0);
    // An assertion that ends the test, because the lines below dereference the pointer.
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->nGetUserErrorCode(), kUserErrorServer);
    const std::wstring user = server->pszGetUserMessage();
    EXPECT_NE(user.find(L"The server of " + *host.dataSource + L" reported error 1045."), std::wstring::npos) << user;
    ASSERT_NE(server->pszGetSystemErrorMessage(), nullptr);
    // Position 0: the system message begins with the server's text, with nothing put before it.
    EXPECT_EQ(std::wstring(server->pszGetSystemErrorMessage()).find(L"Access denied"), 0u);
    EXPECT_EQ(dump.find(password), std::wstring::npos) << "the password never shows";
    EXPECT_EQ(dump.find(L"Wrong-Pa55"), std::wstring::npos);
  }
}

TEST_F(MySQLConnectionTest, UserNameOutsideCodePage1252GoesOutInUtf8) {
  // Neither the Greek nor the Chinese character exists in code page 1252, so a conversion through
  // it would change the name and the server would not find the account.
  const std::wstring user = UniqueName(L"ov\u03A9\u4E2D_");
  const std::wstring password = UniqueName(L"pw_");
  ASSERT_TRUE(Run(L"CREATE USER '" + user + L"'@'localhost' IDENTIFIED BY '" + password + L"'"));
  ovhost::ConnectionDescription& host = Describe(false);
  host.user = user;
  host.password = password;
  CMySQLConnection& connection = Connection(host);
  EXPECT_TRUE(connection.bOpen(&error)) << Dump();
  EXPECT_EQ(connection.nGetConnectionCodePage(), 65001);
  // Clean-up without an error object; the result does not matter here.
  connection.bClose(nullptr);
  Run(L"DROP USER '" + user + L"'@'localhost'");
}

// User names, passwords and database names reach the server as the
// session's character set reads them, whether they fit code page 1252 or
// not, with Unicode support on and off. A password's bytes are those of the
// session that set it (UTF-8 here): with Unicode off it goes in Latin-1, so
// only a plain one reads alike and one beyond ASCII does not log in.
TEST_F(MySQLConnectionTest, LoginTextsReachTheServerIntact) {
  struct {
    const char* what;
    const wchar_t* user;
    const wchar_t* password;
    const wchar_t* database;
    const wchar_t* options;
    // Whether the server is expected to accept the login.
    bool logsIn;
  } const cases[] = {
      {"code page 1252", L"j\u00FCrgen_", L"caf\u00E9\u20AC", L"b\u00E4ckerei_", L"", true},
      {"code page 1252, Unicode off", L"j\u00FCrgen_", L"cafe-42", L"b\u00E4ckerei_",
       L"OV Unicode Support=0;", true},
      {"a password beyond ASCII, Unicode off", L"j\u00FCrgen_", L"caf\u00E9", L"b\u00E4ckerei_",
       L"OV Unicode Support=0;", false},
      {"beyond code page 1252", L"\u044E\u0437\u0435\u0440_", L"\u5BC6\u7801\u03A9",
       L"\u0431\u0430\u0437\u0430_", L"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring user = UniqueName(c.user);
    const std::wstring database = UniqueName(c.database);
    ASSERT_TRUE(Run(L"CREATE USER '" + user + L"'@'localhost' IDENTIFIED BY '" + c.password + L"'"));
    ASSERT_TRUE(Run(L"CREATE DATABASE `" + database + L"`"));
    // The new account has no rights of its own on the database; without the grant neither
    // selecting it at login nor creating the table would work.
    ASSERT_TRUE(Run(L"GRANT ALL ON `" + database + L"`.* TO '" + user + L"'@'localhost'"));
    ovhost::ConnectionDescription& host = Describe(false, c.options);
    host.user = user;
    host.password = c.password;
    host.defaultDatabase = database;
    CGVError local;
    local.AddRef();
    CMySQLConnection& connection = Connection(host);
    if (!c.logsIn) {
      EXPECT_FALSE(connection.bOpen(&local));
      // The refusal has to come from the server, which shows that the login got that far and
      // failed on the credentials.
      EXPECT_NE(AsciiLabel(local.StringDump().pszGet()).find("Access denied"), std::string::npos)
          << AsciiLabel(local.StringDump().pszGet());
    } else {
      EXPECT_TRUE(connection.bOpen(&local)) << AsciiLabel(local.StringDump().pszGet());
      EXPECT_TRUE(connection.bExecuteQueryNoResult(&local, L"CREATE TABLE t (n INT)"))
          << "the session's database is the one named: " << AsciiLabel(local.StringDump().pszGet());
    }
    // Reached after a refused login too, so the database and the account are removed in both
    // cases.
    connection.bClose(nullptr);
    Run(L"DROP DATABASE `" + database + L"`");
    Run(L"DROP USER '" + user + L"'@'localhost'");
  }
}

// A library that is no client library is refused and leaves nothing behind:
// the next open loads the right one.
TEST_F(MySQLConnectionTest, AWrongClientLibraryIsUnloadedForTheNextOpen) {
  // Unbinds the library that an earlier test may have loaded, so that the next open has to load
  // the one its options name.
  CGVFunctionLoader::g_Term();
  CGVError local;
  local.AddRef();
  // The C math library can be loaded but has no client functions, so the open fails at looking
  // them up. That gives error 37, while a file that cannot be loaded gives 27.
  CMySQLConnection& wrong = Connection(Describe(false, L"OV CLIENT LIBRARY=libm.so.6;"));
  EXPECT_FALSE(wrong.bOpen(&local));
  EXPECT_EQ(local.dwGetErrorId(), 37u) << AsciiLabel(local.StringDump().pszGet());
  EXPECT_FALSE(CGVFunctionLoader::g_bLoaded());
  // The function pointer is back at its default stub and does not point into the unloaded library.
  EXPECT_EQ(g_pfn_mysql_init, &DefaultError_mysql_init);
  CMySQLConnection& right = Connection(Describe(false));
  EXPECT_TRUE(right.bOpen(&error)) << Dump();
  right.bClose(nullptr);
  // Leaves the loader unbound, so that later tests load the library for themselves.
  CGVFunctionLoader::g_Term();
}

TEST_F(MySQLConnectionTest, OptionTextSetsTimeoutsAndRefusesAnUnknownSslMode) {
  // The test checks that an open with these options succeeds; it does not wait for a time-out.
  ovhost::ConnectionDescription& timed = Describe(false, L"OV Connection Timeout=5;OV Command Timeout=7;");
  CMySQLConnection& connection = Connection(timed);
  EXPECT_TRUE(connection.bOpen(&error)) << "the client library takes the time-outs: " << Dump();
  // An unknown mode has to fail the open instead of being ignored, since the caller would
  // otherwise get a connection without the protection asked for.
  ovhost::ConnectionDescription& typo = Describe(false, L"SSL Mode=VERIFY-CA;");
  CMySQLConnection& refused = Connection(typo);
  EXPECT_FALSE(refused.bOpen(&error));
  EXPECT_EQ(refused.pGetHandle(), nullptr);
  EXPECT_NE(Dump().find("SSL Mode"), std::string::npos);
}

// The client library is loaded at the first open of the process: an entry
// of its own names the file to load, the same text inside another option's
// value names nothing.
TEST_F(MySQLConnectionTest, ClientLibraryOptionOnlyAsAnEntryOfItsOwn) {
  // Entries are separated by semicolons. The first text has none before OV CLIENT LIBRARY, so all
  // of it is the value of Application Name; in the second the option is an entry and its file is
  // loaded.
  struct {
    const wchar_t* options;
    bool opens;
  } cases[] = {
      {L"Application Name=report OV CLIENT LIBRARY=/nonexistent/libevil.so;", true},
      {L"OV CLIENT LIBRARY=/nonexistent/libevil.so;", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AsciiLabel(c.options));
    // Unbound, so that this open loads the library anew.
    CGVFunctionLoader::g_Term();
    CGVError local;
    local.AddRef();
    ovhost::ConnectionDescription& host = Describe(false, c.options);
    CMySQLConnection& connection = Connection(host);
    // bOpen returns an integer; the comparison makes it a bool that can be checked against the
    // table.
    const bool opened = connection.bOpen(&local) != FALSE;
    const std::wstring dump = local.StringDump().pszGet();
    EXPECT_EQ(opened, c.opens) << AsciiLabel(dump.c_str());
    if (c.opens) {
      // The static name tells which library was really loaded, so a success with the wrong file
      // would be noticed.
      EXPECT_EQ(std::wstring(CGVConnectionDescription::m_csClientLibrary.pszGet()).find(L"libevil"),
                std::wstring::npos);
    } else {
      EXPECT_EQ(local.dwGetErrorId(), 27u) << AsciiLabel(dump.c_str());
      // The message has to name the file, so that a user can see which option to correct.
      EXPECT_NE(dump.find(L"/nonexistent/libevil.so"), std::wstring::npos);
    }
    connection.bClose(nullptr);
  }
  CGVFunctionLoader::g_Term();
}

TEST_F(MySQLConnectionTest, StatementOnAClosedConnectionFailsWithAnError) {
  CMySQLConnection& connection = Connection(Describe(false));
  // The connection was never opened and has no handle; the statement must report this as an error.
  EXPECT_FALSE(connection.bExecuteQueryNoResult(&error, L"DO 1"));
  EXPECT_NE(error.eGetErrorType(), GV_ERRORTYPE_NONE);
}

TEST_F(MySQLConnectionTest, ServerErrorOfAStatementCarriesItsNumberAndText) {
  CMySQLConnection& connection = Connection(Describe(false));
  ASSERT_TRUE(connection.bOpen(&error));
  EXPECT_FALSE(connection.bExecuteQueryNoResult(&error, L"SELEKT 1"));
  // A failed statement has number 22, where a failed connect has 79; 1064 is the server's code for
  // a syntax error.
  EXPECT_EQ(error.dwGetErrorId(), 22u);
  EXPECT_EQ(error.dwGetDataBaseErrorCode(), 1064u);
  EXPECT_NE(Dump().find("IERIREZEZ=101.17"), std::string::npos) << Dump();
  // Here the server's error is the main error itself, not a sub-error as after a failed connect.
  CXError* main = error.pclGetXError();
  EXPECT_NE(std::wstring(main->pszGetUserMessage()).find(L"The server of localhost reported error 1064."),
            std::wstring::npos)
      << Dump();
  ASSERT_NE(main->pszGetSystemErrorMessage(), nullptr);
  EXPECT_NE(std::wstring(main->pszGetSystemErrorMessage()).find(L"SELEKT"), std::wstring::npos)
      << "the server's text is the system message";
  EXPECT_NE(Dump().find("Connexion Page Code"), std::string::npos) << "the connection's details";
  const std::string& password = ovtest::TestServer::Get().password;
  // A search for an empty text succeeds at position 0, so the check makes sense only when a
  // password is set.
  if (!password.empty()) {
    EXPECT_EQ(Dump().find(password), std::string::npos) << "no password in the dump";
  }
}

}  // namespace
