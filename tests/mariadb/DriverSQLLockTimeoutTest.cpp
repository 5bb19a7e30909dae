// A lock wait that times out inside a transaction, through the SQL-function
// interface: on the suite's server only the statement fails and the
// transaction goes on; on a second private server started with
// innodb_rollback_on_timeout the server ends the whole transaction, and the
// driver then sends nothing until the program ends it, as after a deadlock.
#include <gtest/gtest.h>

#include <string>

#include "DriverSQLFixture.h"
#include "PrivateServer.h"

namespace {

class DriverSQLLockTimeoutTest : public DriverSQLFixture {
 protected:
  bool Begin(int connection) { return Call<int>(kSqlTrsBegin, static_cast<int*>(nullptr), connection, 0u) == 1; }
  bool Commit(int connection) { return Call<int>(kSqlTrsCommit, connection, 0, 0u) == 1; }
  bool Insert(int connection, int n) {
    return Execute(connection, L"INSERT INTO t VALUES (" + std::to_wstring(n) + L")") == 0;
  }
  // The committed rows, read on a session of its own, in key order.
  std::wstring Committed(ovhost::ConnectionDescription& host) {
    const int reader = Open(host);
    const int statement = Execute(reader, L"SELECT n FROM t ORDER BY n");
    std::wstring rows = Rows(statement);
    Call<int>(kSqlFreeStmt, 0, statement, 0u);
    Call<int>(kSqlCloseConnection, reader);
    return rows;
  }
};

TEST_F(DriverSQLLockTimeoutTest, ATimeOutThatEndedTheTransactionSendsNothingUntilItEnds) {
  PrivateServer rollingBack;
  ASSERT_TRUE(rollingBack.Start("", "--innodb-rollback-on-timeout=1")) << "the second server did not start";
  // The second server over TCP, in a database of the test's own there.
  ovhost::ConnectionDescription& second = Describe(true);
  second.dataSource = L"127.0.0.1";
  second.user = AsciiWiden(rollingBack.Env("OVTEST_MARIADB_USER"));
  second.password = AsciiWiden(rollingBack.Env("OVTEST_MARIADB_PASSWORD"));
  second.extendedInfo = L"Server Port=" + AsciiWiden(rollingBack.Env("OVTEST_MARIADB_PORT")) + L";";
  const int setup = Open(second);
  ASSERT_GT(setup, 0);
  ASSERT_EQ(Execute(setup, L"CREATE DATABASE " + database), 0) << LastError();
  Call<int>(kSqlCloseConnection, setup);
  second.defaultDatabase = database;

  const struct {
    const char* name;
    ovhost::ConnectionDescription* host;
    bool rolledBack;  // the server ends the whole transaction on the time-out
  } cases[] = {{"innodb_rollback_on_timeout off", &Host(), false},
               {"innodb_rollback_on_timeout on", &second, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int other = Open(*c.host);
    ASSERT_EQ(Execute(other, L"CREATE TABLE IF NOT EXISTS t (n INT PRIMARY KEY) ENGINE=InnoDB"), 0) << LastError();
    ASSERT_EQ(Execute(other, L"INSERT INTO t VALUES (1)"), 0) << LastError();
    const int connection = Open(*c.host);
    ASSERT_EQ(Execute(connection, L"SET SESSION innodb_lock_wait_timeout = 1"), 0) << LastError();
    ASSERT_TRUE(Begin(connection)) << LastError();
    ASSERT_TRUE(Insert(connection, 11)) << LastError();
    // The other session holds row 1: the connection's wait for it times out.
    ASSERT_EQ(Execute(other, L"BEGIN"), 0) << LastError();
    const int held = Execute(other, L"SELECT n FROM t WHERE n = 1 FOR UPDATE");
    ASSERT_GT(held, 0) << LastError();
    Call<int>(kSqlFreeStmt, 0, held, 0u);
    ASSERT_EQ(Execute(connection, L"UPDATE t SET n = 2 WHERE n = 1"), -1);
    EXPECT_NE(LastError().find("1205"), std::string::npos) << LastError();
    ASSERT_EQ(Execute(other, L"ROLLBACK"), 0) << LastError();

    if (!c.rolledBack) {
      // Only the statement failed: the transaction goes on and commits
      // its work.
      EXPECT_TRUE(Insert(connection, 12)) << LastError();
      EXPECT_TRUE(Commit(connection)) << LastError();
      EXPECT_EQ(Committed(*c.host), L"1;11;12");
    } else {
      EXPECT_FALSE(Insert(connection, 12)) << "sent nothing";
      EXPECT_EQ(LastErrorId(), 9u) << LastError();
      EXPECT_NE(LastError().find("nothing is sent on the connection until that transaction is committed or rolled back"),
                std::string::npos)
          << LastError();
      EXPECT_EQ(Committed(*c.host), L"1") << "nothing of the transaction, nothing after it";
      EXPECT_FALSE(Commit(connection)) << "the roll back is answered";
      EXPECT_EQ(LastErrorId(), 9u) << LastError();
      EXPECT_NE(LastError().find("none of its work was committed"), std::string::npos) << LastError();
      EXPECT_TRUE(Insert(connection, 13)) << LastError();
      EXPECT_EQ(Committed(*c.host), L"1;13");
    }
    Call<int>(kSqlCloseConnection, other);
    Call<int>(kSqlCloseConnection, connection);
  }
}

}  // namespace
