// Transactions through the SQL-function interface on the real server, where
// every level carries the same name: nesting in every order of two and three
// levels, checked from a connection of its own; and a session lost inside a
// transaction and outside one (killed from another connection, or idle
// beyond its wait_timeout), or a transaction the server rolled back for a
// deadlock: what each operation does afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "DriverSQLFixture.h"

namespace {

class DriverSQLTransactionsTest : public DriverSQLFixture {
 protected:
  void SetUp() override {
    DriverSQLFixture::SetUp();
    ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".t (n INT PRIMARY KEY) ENGINE=InnoDB"));
  }

  bool Begin(int connection) { return Call<int>(kSqlTrsBegin, static_cast<int*>(nullptr), connection, 0u) == 1; }
  bool Commit(int connection) { return Call<int>(kSqlTrsCommit, connection, 0, 0u) == 1; }
  bool RollBack(int connection) { return Call<int>(kSqlTrsRollBack, connection, 0, 0u) == 1; }
  bool Insert(int connection, int n) { return Execute(connection, L"INSERT INTO t VALUES (" + std::to_wstring(n) + L")") == 0; }

  // The committed rows, read on a session of their own, in key order.
  std::wstring Committed() {
    const int reader = Open(Host());
    const int statement = Execute(reader, L"SELECT n FROM t ORDER BY n");
    std::wstring rows = Rows(statement);
    Call<int>(kSqlFreeStmt, 0, statement, 0u);
    Call<int>(kSqlCloseConnection, reader);
    return rows;
  }

  // Kills the connection's session from another one.
  void Kill(int connection) {
    const int statement = Execute(connection, L"SELECT CONNECTION_ID()");
    const std::wstring id = Rows(statement);
    Call<int>(kSqlFreeStmt, 0, statement, 0u);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(Run(L"KILL " + id));
  }
};

// Steps: 'B' begin, a digit inserts that number, 'C' commit, 'R' roll back.
// A commit or roll back acts on the innermost open level; only the
// outermost sends COMMIT or ROLLBACK.
TEST_F(DriverSQLTransactionsTest, NestedLevelsEndInnermostFirst) {
  struct Case {
    const char* steps;
    const wchar_t* committed;
  };
  const Case cases[] = {
      {"B1B2CC", L"1;2"},       {"B1B2RC", L"1"},         {"B1B2CR", L""},        {"B1B2RR", L""},
      {"B1B2CB3RC", L"1;2"},    {"B1B2B3CCC", L"1;2;3"},  {"B1B2B3RCC", L"1;2"},  {"B1B2B3CRC", L"1"},
      {"B1B2B3RRC", L"1"},      {"B1B2B3CCR", L""},       {"B1B2B3RRR", L""},     {"B1B2B3CRR", L""},
      {"B1B2B3RCR", L""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.steps);
    ASSERT_TRUE(Run(L"DELETE FROM " + database + L".t"));
    const int connection = Open(Host());
    for (const char* step = test.steps; *step != 0; ++step) {
      switch (*step) {
        case 'B': EXPECT_TRUE(Begin(connection)) << LastError(); break;
        case 'C': EXPECT_TRUE(Commit(connection)) << LastError(); break;
        case 'R': EXPECT_TRUE(RollBack(connection)) << LastError(); break;
        default: EXPECT_TRUE(Insert(connection, *step - '0')) << LastError(); break;
      }
    }
    EXPECT_FALSE(Commit(connection)) << "every level is closed";
    EXPECT_EQ(LastErrorId(), 9u) << LastError();
    EXPECT_EQ(Committed(), test.committed);
    Call<int>(kSqlCloseConnection, connection);
  }
}

// Inside a transaction: the statement that meets the loss fails; after it
// nothing is sent (statements, begin, locks are refused) until the program
// commits or rolls back, which answers the loss once; then the connection
// opens again. Nothing of the transaction, nor of the refused statements,
// is stored.
TEST_F(DriverSQLTransactionsTest, ASessionLostInsideATransactionSendsNothingUntilItEnds) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "ended by commit" : "ended by roll back");
    ASSERT_TRUE(Run(L"DELETE FROM " + database + L".t"));
    const int connection = Open(Host());
    ASSERT_TRUE(Execute(connection, L"SET SESSION sql_mode = 'ANSI_QUOTES'") == 0) << LastError();
    ASSERT_TRUE(Begin(connection)) << LastError();
    ASSERT_TRUE(Insert(connection, 1)) << LastError();
    Kill(connection);

    EXPECT_FALSE(Insert(connection, 2)) << "the statement that meets the loss";
    for (int n : {3, 4}) {
      EXPECT_FALSE(Insert(connection, n)) << "sent nothing";
      EXPECT_EQ(LastErrorId(), 79u) << LastError();
      EXPECT_NE(LastError().find("nothing is sent on it until that transaction is committed or rolled back"),
                std::string::npos)
          << LastError();
    }
    EXPECT_FALSE(Begin(connection));
    EXPECT_EQ(LastErrorId(), 79u) << LastError();
    EXPECT_EQ(Call<int>(kSqlLockTable, connection, L"t", 0u), 0);
    EXPECT_EQ(Committed(), L"");

    EXPECT_FALSE(commit ? Commit(connection) : RollBack(connection)) << "the loss is answered";
    EXPECT_EQ(LastErrorId(), 9u) << LastError();
    EXPECT_NE(LastError().find("none of its work was committed"), std::string::npos) << LastError();
    EXPECT_FALSE(Commit(connection)) << "once: nothing is open any more";
    EXPECT_EQ(LastError().find("none of its work was committed"), std::string::npos) << LastError();

    // A new session: the old one's settings are gone with it.
    EXPECT_TRUE(Insert(connection, 5)) << LastError();
    const int mode = Execute(connection, L"SELECT @@SESSION.sql_mode LIKE '%ANSI_QUOTES%'");
    EXPECT_EQ(Rows(mode), L"0");
    Call<int>(kSqlFreeStmt, 0, mode, 0u);
    ASSERT_TRUE(Begin(connection)) << LastError();
    ASSERT_TRUE(Insert(connection, 6)) << LastError();
    EXPECT_TRUE(Commit(connection)) << LastError();
    EXPECT_EQ(Committed(), L"5;6");
    Call<int>(kSqlCloseConnection, connection);
  }
}

// The first operation after the loss may be the transaction's own end, or
// a nested level's: it answers the loss itself, and a program that rolls
// back and begins again goes on.
TEST_F(DriverSQLTransactionsTest, AnEndThatMeetsTheLossAnswersIt) {
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "nested" : "one level");
    ASSERT_TRUE(Run(L"DELETE FROM " + database + L".t"));
    const int connection = Open(Host());
    ASSERT_TRUE(Begin(connection)) << LastError();
    ASSERT_TRUE(Insert(connection, 1)) << LastError();
    if (nested) {
      ASSERT_TRUE(Begin(connection)) << LastError();
    }
    Kill(connection);
    EXPECT_FALSE(RollBack(connection));
    EXPECT_EQ(LastErrorId(), 9u) << LastError();
    EXPECT_NE(LastError().find("none of its work was committed"), std::string::npos) << LastError();
    ASSERT_TRUE(Begin(connection)) << LastError();
    ASSERT_TRUE(Insert(connection, 2)) << LastError();
    EXPECT_TRUE(Commit(connection)) << LastError();
    EXPECT_EQ(Committed(), L"2");
    Call<int>(kSqlCloseConnection, connection);
  }
}

// Outside a transaction the operation that meets the loss fails with user
// error 79 (no connection), and the next one, of whatever kind, opens the
// connection again. A table list recovers by itself: its first statement (a
// probe whose failure it ignores) meets the loss, its query runs on the
// reopened connection.
TEST_F(DriverSQLTransactionsTest, ASessionLostOutsideATransactionReopensOnTheNextOperation) {
  CAny list;
  struct Case {
    const char* name;
    std::function<bool(int)> operation;
    bool firstFails;
  };
  const Case cases[] = {
      {"statement", [&](int connection) { return Execute(connection, L"DO 1") == 0; }, true},
      {"begin", [&](int connection) { return Begin(connection) && Insert(connection, 7) && Commit(connection); },
       true},
      {"table list",
       [&](int connection) {
         return Call<int>(kSqlGetTableList, &list, connection, static_cast<const wchar_t*>(nullptr), 0x1u) == 1;
       },
       false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const int connection = Open(Host());
    Kill(connection);
    EXPECT_EQ(test.operation(connection), !test.firstFails) << LastError();
    if (test.firstFails) {
      EXPECT_EQ(LastErrorId(), 79u) << LastError();
    }
    EXPECT_TRUE(test.operation(connection)) << LastError();
    Call<int>(kSqlCloseConnection, connection);
  }
  EXPECT_EQ(Committed(), L"7");
}

// A deadlock ends the whole transaction at the server while the session
// goes on: what the program sent afterwards would be committed at once,
// outside the transaction it still holds open. As for a lost session,
// nothing is sent until the program commits or rolls back (at any level),
// and that end answers that none of the transaction's work was committed.
TEST_F(DriverSQLTransactionsTest, ADeadlockInsideATransactionSendsNothingUntilItEnds) {
  const struct {
    const char* name;
    bool nested;
    bool commit;
  } cases[] = {{"one level, ended by commit", false, true}, {"nested, ended by roll back", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Run(L"DELETE FROM " + database + L".t"));
    ASSERT_TRUE(Run(L"INSERT INTO " + database + L".t VALUES (1), (2), (3), (4), (5)"));
    const int connection = Open(Host());
    const int other = Open(Host());
    ASSERT_TRUE(Begin(connection)) << LastError();
    if (c.nested) {
      ASSERT_TRUE(Begin(connection)) << LastError();
    }
    // Below the rows the other session's range takes.
    ASSERT_TRUE(Insert(connection, -1)) << LastError();
    const int first = Execute(connection, L"SELECT n FROM t WHERE n = 1 FOR UPDATE");
    ASSERT_GT(first, 0) << LastError();
    Call<int>(kSqlFreeStmt, 0, first, 0u);
    // The other session holds more rows: InnoDB rolls back the connection's
    // transaction, the lighter one.
    ASSERT_EQ(Execute(other, L"BEGIN"), 0) << LastError();
    ASSERT_EQ(Execute(other, L"UPDATE t SET n = n + 100 WHERE n BETWEEN 2 AND 5"), 0) << LastError();
    std::thread crossing([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const int statement = Execute(other, L"SELECT n FROM t WHERE n = 1 FOR UPDATE");
      if (statement > 0) Call<int>(kSqlFreeStmt, 0, statement, 0u);
    });
    const int waited = Execute(connection, L"SELECT n FROM t WHERE n = 102 FOR UPDATE");
    crossing.join();
    ASSERT_EQ(waited, -1) << "the deadlock's victim";
    EXPECT_NE(LastError().find("1213"), std::string::npos) << LastError();
    ASSERT_EQ(Execute(other, L"ROLLBACK"), 0) << LastError();

    EXPECT_FALSE(Insert(connection, 11)) << "sent nothing";
    EXPECT_EQ(LastErrorId(), 9u) << LastError();
    EXPECT_NE(LastError().find("nothing is sent on the connection until that transaction is committed or rolled back"),
              std::string::npos)
        << LastError();
    EXPECT_FALSE(Begin(connection));
    EXPECT_EQ(Committed(), L"1;2;3;4;5");

    EXPECT_FALSE(c.commit ? Commit(connection) : RollBack(connection)) << "the rollback is answered";
    EXPECT_EQ(LastErrorId(), 9u) << LastError();
    EXPECT_NE(LastError().find("none of its work was committed"), std::string::npos) << LastError();
    EXPECT_FALSE(Commit(connection)) << "once: nothing is open any more";
    EXPECT_TRUE(Insert(connection, 12)) << LastError();
    EXPECT_EQ(Committed(), L"1;2;3;4;5;12");
    Call<int>(kSqlCloseConnection, other);
    Call<int>(kSqlCloseConnection, connection);
  }
}

// A session the server ends for idling beyond its wait_timeout, inside a
// transaction: the same rule as a killed one.
TEST_F(DriverSQLTransactionsTest, WaitTimeoutInsideATransaction) {
  const int connection = Open(Host());
  ASSERT_EQ(Execute(connection, L"SET SESSION wait_timeout = 1"), 0) << LastError();
  ASSERT_TRUE(Begin(connection)) << LastError();
  ASSERT_TRUE(Insert(connection, 1)) << LastError();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_FALSE(Insert(connection, 2));
  EXPECT_FALSE(Insert(connection, 3));
  EXPECT_EQ(LastErrorId(), 79u) << LastError();
  EXPECT_FALSE(Commit(connection));
  EXPECT_NE(LastError().find("none of its work was committed"), std::string::npos) << LastError();
  EXPECT_TRUE(Insert(connection, 4)) << LastError();
  EXPECT_EQ(Committed(), L"4");
  Call<int>(kSqlCloseConnection, connection);
}

}  // namespace
