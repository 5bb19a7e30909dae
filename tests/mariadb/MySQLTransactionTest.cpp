// Transactions on the real server (InnoDB): nesting through savepoints,
// commits and roll backs at every level checked by what the table holds,
// the errors of unknown names and of a commit that would break the
// nesting, a session killed inside a transaction, and the automatic close
// that waits for the end of a transaction.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MySQLFixture.h"
#include "driver/GVTransaction.h"

namespace {

// A MariaDB connection that also remembers every statement it sends.
class CRecordingConnection : public CMySQLConnection {
 public:
  using CMySQLConnection::CMySQLConnection;
  // The text is stored before the call is passed on, so a statement that the server refuses is in
  // the list too. The method being virtual is what lets the list catch the driver's own BEGIN,
  // SAVEPOINT and COMMIT beside the tests' inserts.
  BOOL bExecuteQueryNoResult(CGVError* error, const wchar_t* text) override {
    sent.emplace_back(text);
    return CMySQLConnection::bExecuteQueryNoResult(error, text);
  }
  std::vector<std::wstring> sent;
};

class MySQLTransactionTest : public MySQLFixture {
 protected:
  // A database of its own per test keeps rows of one test out of another's counts. The ASSERTs
  // stop the test body from running when the database or the table could not be made.
  void SetUp() override {
    MySQLFixture::SetUp();
    database = UniqueName(L"ov_trs_");
    ASSERT_TRUE(Run(L"CREATE DATABASE " + database));
    // InnoDB is named because the tests depend on roll backs and savepoints, which an engine
    // without transactions would not honour. The primary key makes a second insert of the same
    // number fail.
    ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".t (n INT PRIMARY KEY) ENGINE=InnoDB"));
  }
  // GoogleTest calls this even after a fatal failure in SetUp, hence IF EXISTS. The drop comes
  // before the base class's own tear-down, while Run can still be used.
  void TearDown() override {
    Run(L"DROP DATABASE IF EXISTS " + database);
    MySQLFixture::TearDown();
  }

  // Returns a connection that is not open yet: the tests' first bTransactionBegin opens it. The
  // reference taken here goes with the pointer into the fixture's list, so a test must not release
  // it.
  CRecordingConnection& Recording() {
    ovhost::ConnectionDescription& host = Describe(false);
    host.defaultDatabase = database;
    auto* connection = new CRecordingConnection(L"test", &host);
    connection->AddRef();
    connections.emplace_back(connection);
    return *connection;
  }

  // The table name has no database in front, so this works only on a connection whose
  // defaultDatabase is the test's. The call goes through the virtual method, and a recording
  // connection lists the insert.
  bool Insert(CGVConnectionDescription& connection, int n) {
    return connection.bExecuteQueryNoResult(&error, (L"INSERT INTO t VALUES (" + std::to_wstring(n) + L")").c_str());
  }

  // What the table holds, seen from a connection of its own (committed rows
  // only), in key order.
  std::string Committed() {
    ovhost::ConnectionDescription& host = Describe(false);
    host.defaultDatabase = database;
    CMySQLConnection& reader = Connection(host);
    EXPECT_TRUE(reader.bOpen(&error)) << Dump();
    std::string rows = Query(reader, "SELECT n FROM t ORDER BY n");
    reader.bClose(nullptr);
    return rows;
  }

  // The first column of every row of `sql`, joined by commas, read through
  // the client library itself.
  static std::string Query(CMySQLConnection& connection, const char* sql) {
    // Going straight to the client handle leaves the driver out of it: a recording connection
    // doesn't list this statement.
    MYSQL* handle = connection.pGetHandle();
    std::string out;
    // The markers keep a failed query apart from an empty table, which gives an empty string.
    if (g_pfn_mysql_real_query(handle, sql, std::strlen(sql)) != 0) return "<error>";
    MYSQL_RES* result = g_pfn_mysql_store_result(handle);
    if (result == nullptr) return "<none>";
    while (MYSQL_ROW row = g_pfn_mysql_fetch_row(result)) {
      if (!out.empty()) out += ",";
      // The row's pointers belong to the result, so each value is copied before the result is
      // freed below.
      out += row[0] != nullptr ? row[0] : "NULL";
    }
    g_pfn_mysql_free_result(result);
    return out;
  }

  static unsigned UserErrorOf(CGVError& from) { return from.nGetUserErrorCode(); }

  std::wstring database;
};

TEST_F(MySQLTransactionTest, ThreeLevelsCommitAndRollBackAtEachLevel) {
  CRecordingConnection& connection = Recording();
  ASSERT_TRUE(connection.bTransactionBegin(&error, L"A")) << Dump();
  ASSERT_TRUE(Insert(connection, 1)) << Dump();
  ASSERT_TRUE(connection.bTransactionBegin(&error, L"B")) << Dump();
  ASSERT_TRUE(Insert(connection, 2)) << Dump();
  ASSERT_TRUE(connection.bTransactionBegin(&error, L"C")) << Dump();
  ASSERT_TRUE(Insert(connection, 3)) << Dump();
  // A null name means the innermost open transaction, here C: row 3 goes while rows 1 and 2 stay
  // pending.
  EXPECT_TRUE(connection.bTransactionRollBack(&error, nullptr)) << "C: " << Dump();
  EXPECT_EQ(Committed(), "") << "nothing is committed while A is open";
  ASSERT_TRUE(connection.bTransactionBegin(&error, L"C2")) << "the third link is reused: " << Dump();
  ASSERT_TRUE(Insert(connection, 4)) << Dump();
  EXPECT_TRUE(connection.bTransactionCommit(&error, L"c2")) << "names ignore case: " << Dump();
  EXPECT_TRUE(connection.bTransactionCommit(&error, nullptr)) << "B: " << Dump();
  // Committing B merely released its savepoint, so its row 2 still depends on A and other sessions
  // can't see it yet.
  EXPECT_TRUE(connection._bTransactionOpened());
  EXPECT_EQ(Committed(), "");
  EXPECT_TRUE(connection.bTransactionCommit(&error, nullptr)) << "A: " << Dump();
  EXPECT_FALSE(connection._bTransactionOpened());
  EXPECT_EQ(Committed(), "1,2,4");
  // The open's own statements take their bounded path, not this one.
  const std::vector<std::wstring> expected = {
      L"BEGIN",
      L"INSERT INTO t VALUES (1)",
      L"SAVEPOINT `ov_savepoint_2`",
      L"INSERT INTO t VALUES (2)",
      L"SAVEPOINT `ov_savepoint_3`",
      L"INSERT INTO t VALUES (3)",
      L"ROLLBACK TO SAVEPOINT `ov_savepoint_3`",
      L"RELEASE SAVEPOINT `ov_savepoint_3`",
      L"SAVEPOINT `ov_savepoint_3`",
      L"INSERT INTO t VALUES (4)",
      L"RELEASE SAVEPOINT `ov_savepoint_3`",
      L"RELEASE SAVEPOINT `ov_savepoint_2`",
      L"COMMIT",
  };
  // The whole list is compared, so an extra or missing statement fails too. Savepoints are
  // numbered by depth and not by the caller's names: C and C2 both use ov_savepoint_3. ROLLBACK TO
  // leaves the savepoint in place, which is why a RELEASE follows it.
  EXPECT_EQ(connection.sent, expected);
  EXPECT_EQ(error.eGetErrorType(), GV_ERRORTYPE_NONE) << Dump();
}

TEST_F(MySQLTransactionTest, RollingBackAnOuterTransactionUndoesEverythingInsideIt) {
  struct Case {
    const wchar_t* rollBack;  // the transaction rolled back by name
    std::string committed;    // what the table holds at the end
  };
  // A holds 1, B 2, C 3; after the roll back every open transaction left is
  // committed.
  const Case cases[] = {{L"A", ""}, {L"B", "1"}, {L"C", "1,2"}};
  int round = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(AsciiLabel(test.rollBack));
    // Rows left by the round before would collide on the primary key: round B ends with 1
    // committed, and round C inserts 1 again.
    ASSERT_TRUE(Run(L"DELETE FROM " + database + L".t"));
    CRecordingConnection& connection = Recording();
    const wchar_t* names[] = {L"A", L"B", L"C"};
    for (int level = 0; level < 3; ++level) {
      ASSERT_TRUE(connection.bTransactionBegin(&error, names[level])) << Dump();
      ASSERT_TRUE(Insert(connection, level + 1)) << Dump();
    }
    // Rolling back by name also ends the levels inside. After A nothing is left and the loop below
    // doesn't run; after B it commits A, leaving row 1; after C it commits B and then A, leaving 1
    // and 2.
    EXPECT_TRUE(connection.bTransactionRollBack(&error, test.rollBack)) << Dump();
    while (connection._bTransactionOpened()) ASSERT_TRUE(connection.bTransactionCommit(&error, nullptr)) << Dump();
    EXPECT_EQ(Committed(), test.committed);
    ++round;
  }
  EXPECT_EQ(round, 3);
}

TEST_F(MySQLTransactionTest, ACommitThatWouldEndAnOpenInnerTransactionIsRefusedAndSendsNothing) {
  CRecordingConnection& connection = Recording();
  ASSERT_TRUE(connection.bTransactionBegin(&error, L"T1"));
  ASSERT_TRUE(Insert(connection, 1));
  ASSERT_TRUE(connection.bTransactionBegin(&error, L"T2"));
  ASSERT_TRUE(Insert(connection, 2));
  const size_t before = connection.sent.size();
  EXPECT_FALSE(connection.bTransactionCommit(&error, L"T1"));
  // A known name in the wrong order gives 10, whereas a name that isn't open gives 9 in the tests
  // below.
  EXPECT_EQ(UserErrorOf(error), 10u) << Dump();
  EXPECT_NE(Dump().find("T1"), std::string::npos);
  EXPECT_NE(Dump().find("T2"), std::string::npos);
  EXPECT_EQ(connection.sent.size(), before) << "nothing is sent";
  error.Reset();
  EXPECT_TRUE(connection.bTransactionCommit(&error, L"T2")) << Dump();
  EXPECT_TRUE(connection.bTransactionCommit(&error, L"T1")) << Dump();
  EXPECT_EQ(Committed(), "1,2");
}

TEST_F(MySQLTransactionTest, UnknownNamesAndMissingTransactionsAreErrors) {
  CRecordingConnection& connection = Recording();
  struct Step {
    bool commit;
    const wchar_t* name;
  };
  // A fresh connection: no transaction object yet.
  for (const Step& step : {Step{true, L"X"}, Step{false, L"X"}, Step{true, nullptr}}) {
    error.Reset();
    // With nothing open, a null name fails with the same code as an unknown one, as there is no
    // innermost transaction to take.
    EXPECT_FALSE(step.commit ? connection.bTransactionCommit(&error, step.name)
                             : connection.bTransactionRollBack(&error, step.name));
    EXPECT_EQ(UserErrorOf(error), 9u) << Dump();
  }
  ASSERT_TRUE(connection.bTransactionBegin(&error, L"Outer")) << Dump();
  ASSERT_TRUE(Insert(connection, 7));
  const size_t before = connection.sent.size();
  for (const Step& step : {Step{true, L"Other"}, Step{false, L"Other"}}) {
    error.Reset();
    EXPECT_FALSE(step.commit ? connection.bTransactionCommit(&error, step.name)
                             : connection.bTransactionRollBack(&error, step.name));
    EXPECT_EQ(UserErrorOf(error), 9u) << Dump();
    EXPECT_NE(Dump().find("Other"), std::string::npos);
  }
  EXPECT_EQ(connection.sent.size(), before);
  EXPECT_TRUE(connection._bTransactionOpened()) << "the open transaction is untouched";
  error.Reset();
  EXPECT_TRUE(connection.bTransactionCommit(&error, L"OUTER")) << Dump();
  EXPECT_EQ(Committed(), "7");
  error.Reset();
  EXPECT_FALSE(connection.bTransactionCommit(&error, nullptr)) << "nothing is open any more";
  EXPECT_EQ(UserErrorOf(error), 9u) << Dump();
}

TEST_F(MySQLTransactionTest, BeginOnAConnectionThatCannotOpenMakesNoTransaction) {
  ovhost::ConnectionDescription& host = Describe(false);
  host.password = L"not the password";
  CMySQLConnection& connection = Connection(host);
  EXPECT_FALSE(connection.bTransactionBegin(&error, L"T"));
  // Begin has to open the connection first; when the login fails, no transaction object may remain
  // that would look like an open one.
  EXPECT_EQ(connection.pclGetTransaction(), nullptr);
}

TEST_F(MySQLTransactionTest, ASessionKilledInsideATransactionReportsTheTransactionLost) {
  CRecordingConnection& connection = Recording();
  ASSERT_TRUE(connection.bTransactionBegin(&error, L"Work")) << Dump();
  ASSERT_TRUE(connection.bTransactionBegin(&error, L"Inner")) << Dump();
  ASSERT_TRUE(Insert(connection, 5)) << Dump();
  const std::string id = Query(connection, "SELECT CONNECTION_ID()");
  ASSERT_FALSE(id.empty());
  // The KILL is sent from another session, so the driver learns of the loss from its next
  // statement, the insert of 6.
  ASSERT_TRUE(Run(L"KILL " + AsciiWiden(id)));

  EXPECT_FALSE(Insert(connection, 6)) << "the session is gone";
  EXPECT_FALSE(connection._bTransactionOpened()) << "the driver knows the transaction ended";
  EXPECT_TRUE(connection.bTransactionLost());
  error.Reset();
  // Reconnecting and sending COMMIT would succeed on the server although row 5 is gone, so the
  // commit must fail. The error names the outermost transaction, Work, and reporting it clears the
  // lost flag.
  EXPECT_FALSE(connection.bTransactionCommit(&error, nullptr)) << "never a success on a new session";
  EXPECT_EQ(UserErrorOf(error), 9u) << Dump();
  EXPECT_NE(Dump().find("Work"), std::string::npos) << Dump();
  EXPECT_NE(Dump().find("lost"), std::string::npos) << Dump();
  EXPECT_FALSE(connection.bTransactionLost()) << "reported once";
  EXPECT_EQ(Committed(), "");

  // Closed and opened again: a new transaction works as usual.
  connection.bClose(nullptr);
  error.Reset();
  ASSERT_TRUE(connection.bTransactionBegin(&error, L"Again")) << Dump();
  ASSERT_TRUE(Insert(connection, 8)) << Dump();
  EXPECT_TRUE(connection.bTransactionCommit(&error, nullptr)) << Dump();
  EXPECT_EQ(Committed(), "8");
}

TEST_F(MySQLTransactionTest, ClosingWithAnOpenTransactionLosesIt) {
  CRecordingConnection& connection = Recording();
  ASSERT_TRUE(connection.bTransactionBegin(&error, L"T")) << Dump();
  ASSERT_TRUE(Insert(connection, 1));
  // The close itself succeeds. The server drops the pending row 1 with the session, and a later
  // roll back by name is answered like an unknown name, with 9.
  EXPECT_TRUE(connection.bClose(&error));
  EXPECT_FALSE(connection._bTransactionOpened());
  EXPECT_FALSE(connection.bTransactionRollBack(&error, L"T"));
  EXPECT_EQ(UserErrorOf(error), 9u) << Dump();
  EXPECT_EQ(Committed(), "");
}

}  // namespace
