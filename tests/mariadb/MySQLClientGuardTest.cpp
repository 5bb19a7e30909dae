// The guard around client-library calls and the error types of server
// errors.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "MySQLFixture.h"
#include "driver/GvDriver.h"
#include "mariadb/MySQLClientGuard.h"

namespace {

// Runs small lambdas through g_bMySQLGuardedCall and checks what an exception turns into: a result
// of 0 and a user error whose number depends on the thrown type. The fixture supplies the error
// object and the driver that takes the failure when none is passed. The last test checks how a
// connection sorts server error numbers.
class MySQLClientGuardTest : public MySQLFixture {};

TEST_F(MySQLClientGuardTest, CallThatReturnsAnswers1AndReportsNothing) {
  int calls = 0;
  EXPECT_EQ(g_bMySQLGuardedCall(&error, nullptr, 101, 10, [&] { ++calls; }), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(error.eGetErrorType(), GV_ERRORTYPE_NONE);
}

TEST_F(MySQLClientGuardTest, ThrownTextBecomesUserError37WithThatText) {
  EXPECT_EQ(g_bMySQLGuardedCall(&error, nullptr, 101, 4, [] { throw CTString(L"mysql_options"); }), 0);
  EXPECT_EQ(error.dwGetErrorId(), 37u);
  EXPECT_NE(Dump().find("mysql_options"), std::string::npos);
  // The pair 101 and 4 from the call comes back as 101.4, so a dump tells which call failed.
  EXPECT_NE(Dump().find("IERIREZEZ=101.4"), std::string::npos);
}

TEST_F(MySQLClientGuardTest, AnyOtherFailureBecomesUserError23AndTheVersionMessage) {
  // Cleared first, so that the 1 below can only come from this call.
  s_bGPFCatched = 0;
  EXPECT_EQ(g_bMySQLGuardedCall(&error, nullptr, 101, 5, [] { throw std::runtime_error("boom"); }), 0);
  EXPECT_EQ(error.dwGetErrorId(), 23u);
  EXPECT_EQ(s_bGPFCatched, 1);
  EXPECT_NE(Dump().find("MariaDB"), std::string::npos);
  EXPECT_NE(Dump().find("3.23.52"), std::string::npos) << Dump();
  s_bGPFCatched = 0;
}

TEST_F(MySQLClientGuardTest, WithoutAnErrorObjectAFailureGoesToTheDriver) {
  EXPECT_EQ(g_bMySQLGuardedCall(nullptr, nullptr, 101, 5, [] { throw CTString(L"dropped"); }), 0);
  // Has to be checked before the thrown int below, which leaves 23 in the driver's last error.
  EXPECT_EQ(driver->piGetLastError()->dwGetErrorId(), 0u) << "a text without an error object is dropped";
  EXPECT_EQ(g_bMySQLGuardedCall(nullptr, nullptr, 101, 5, [] { throw 42; }), 0);
  EXPECT_EQ(driver->piGetLastError()->dwGetErrorId(), 23u);
  s_bGPFCatched = 0;
}

TEST_F(MySQLClientGuardTest, ServerErrorNumbersMapToErrorTypes) {
  // The mapping needs no open connection.
  CMySQLConnection& connection = Connection(Describe(false));
  const std::pair<unsigned, eGV_ERRORTYPE> cases[] = {
      {1062, GV_ERRORTYPE_DUPLICATE}, {1205, GV_ERRORTYPE_LOCK}, {1048, GV_ERRORTYPE_VALUEREQUIRED},
      {1146, GV_ERRORTYPE_GENERAL},   {0, GV_ERRORTYPE_GENERAL},
  };
  for (const auto& [number, type] : cases) EXPECT_EQ(connection.eGetGVErrorType(number), type) << number;
  EXPECT_EQ(connection.bSupportOrderByMemo(), 1);
  EXPECT_EQ(connection.eGetDataSource(), GV_DATASOURCE_MARIADB);
}

}  // namespace
