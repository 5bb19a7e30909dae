// Host threads that work side by side on the SQL-function interface, each
// through raw slots, with the process-wide lock in place as the library's
// start makes it: a wait on the server holds up no other connection, two
// threads that share a connection take turns on it, and closing a connection
// or ending the driver never frees anything under a running wait.
//
// No timing: a wait is shown by the server's own process list, and ended by
// the test (KILL QUERY, or the release of a row lock).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DriverSQLFixture.h"
#include "driver/GVHostCall.h"
#include "driver/LibraryEntry.h"
#include "mariadb/MySQLStatementSQL.h"

namespace {

constexpr unsigned kListBaseTables = 0x1;

class DriverSQLThreadsTest : public DriverSQLFixture {
 protected:
  void SetUp() override {
    // The lock that the library's start creates; the tests' own driver
    // lives under it.
    m_gstDriverCriticalSection.bCreate();
    DriverSQLFixture::SetUp();
    ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".t (id INT PRIMARY KEY, v INT) ENGINE=InnoDB"));
    ASSERT_TRUE(Run(L"INSERT INTO " + database + L".t VALUES (1, 0), (2, 0)"));
  }
  void TearDown() override {
    DriverSQLFixture::TearDown();
    m_gstDriverCriticalSection.Destroy();
  }

  // The first value of the first row as text; empty when there is none.
  std::wstring Value(int connection, const std::wstring& text) {
    const int statement = Execute(connection, text);
    if (statement <= 0) return L"";
    std::wstring value;
    if (Call<int>(kSqlFetch, 0, statement, 0u) == 1) {
      CAny any;
      if (Call<int>(kSqlGetValue, &any, 0, statement, 1u, 0u) == 1) value = Text(any);
    }
    Call<int>(kSqlFreeStmt, 0, statement, 0u);
    return value;
  }

  std::wstring SessionId(int connection) { return Value(connection, L"SELECT CONNECTION_ID()"); }

  // Whether the session runs the statement that begins with `statement`
  // now, as `observer` sees it in the server's process list. The text is
  // part of the question: a session that has just answered its previous
  // statement may still show it as running for a moment.
  bool Running(int observer, const std::wstring& session, const std::wstring& statement) {
    return Value(observer, L"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + session +
                               L" AND COMMAND = 'Query' AND INFO LIKE '" + statement + L"%'") == L"1";
  }

  // Asks until the session runs that statement (at most about 30 s: a bound
  // on a condition, not a measure).
  bool WaitUntilRunning(int observer, const std::wstring& session, const std::wstring& statement) {
    for (int i = 0; i < 600; ++i) {
      if (Running(observer, session, statement)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  bool Gone(int observer, const std::wstring& session) {
    for (int i = 0; i < 600; ++i) {
      if (Value(observer, L"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + session) == L"0")
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // A driver of the test's own, which the test ends, with its SQL-function
  // interface (a host reference) and a connection open on it.
  void StartDoomed(CMySQLDriver** driverOut, void** sqlOut, int* connectionOut) {
    CMySQLDriver* doomed = new CMySQLDriver();
    doomed->ExternalAddRef();
    doomed->bInitDriver();
    *driverOut = doomed;
    *sqlOut = ovhost::CallSlot<void*>(doomed, kDriverGetInterface, 1);
    ASSERT_NE(*sqlOut, nullptr);
    ASSERT_EQ(ovhost::CallSlot<int>(*sqlOut, kSqlOpenConnection, connectionOut, &Host()), 1);
  }

  // The rows of a streamed result read on the connection of `handle`, the
  // way a host call reads one; -1 when the statement failed.
  int StreamedRows(int handle, const wchar_t* text) {
    CGVHostCall call;
    CGVConnectionDescription* connection = driver->pclGetConnectionByID(handle);
    if (connection == nullptr) return -1;
    const int rows = StreamedRows(connection, text);
    driver->nReleaseConnection(connection);
    return rows;
  }

  // The same on a connection the caller holds, inside its host call.
  static int StreamedRows(CGVConnectionDescription* connection, const wchar_t* text) {
    int rows = -1;
    CGVError own;
    own.AddRef();
    auto* statement = new CMySQLStatementSQL(connection, &own);
    statement->AddRef();
    statement->SetStoreMode(0);
    if (statement->bExecuteDirect(text, nullptr, static_cast<GV_WRITEPARSEFLAGS>(0))) {
      rows = 0;
      while (statement->bFetch(0) && !statement->bNoCurrentRow()) ++rows;
    }
    statement->nRelease();
    return rows;
  }
};

// While connection A waits on the server, connection B runs each kind of
// operation to its end and still sees A's statement running.
TEST_F(DriverSQLThreadsTest, AWaitOnTheServerHoldsUpNoOtherConnection) {
  struct SWaitCase {
    const char* name;
    // Starts the wait on A (in A's thread); its result is not looked at.
    std::function<void(int)> wait;
    bool rowLock;  // the wait is on a row that a third session holds
    const wchar_t* statement;  // the beginning of the statement that waits
  };
  const std::vector<SWaitCase> waits = {
      {"a long statement",
       [this](int a) {
         const int statement = Execute(a, L"SELECT SLEEP(60)");
         if (statement > 0) Call<int>(kSqlFreeStmt, 0, statement, 0u);
       },
       false, L"SELECT SLEEP"},
      {"a row lock",
       [this](int a) {
         Call<int>(kSqlTrsBegin, static_cast<int*>(nullptr), a, 0u);
         Execute(a, L"UPDATE t SET v = v + 1 WHERE id = 1");
         Call<int>(kSqlTrsRollBack, a, 0, 0u);
       },
       true, L"UPDATE t"},
      {"an SQL lock",
       [this](int a) {
         Call<int>(kSqlTrsBegin, static_cast<int*>(nullptr), a, 0u);
         Call<int>(kSqlLockTable, a, L"t", 0u);
         Call<int>(kSqlTrsRollBack, a, 0, 0u);
       },
       true, L"SELECT COUNT(*) FROM"},
  };
  struct SOperation {
    const char* name;
    std::function<bool(int)> run;
  };
  int inserted = 100;
  const std::vector<SOperation> operations = {
      {"statement", [this](int b) { return Value(b, L"SELECT 41 + 1") == L"42"; }},
      {"commit",
       [&](int b) {
         return Call<int>(kSqlTrsBegin, static_cast<int*>(nullptr), b, 0u) == 1 &&
                Execute(b, L"INSERT INTO t VALUES (" + std::to_wstring(++inserted) + L", 0)") == 0 &&
                Call<int>(kSqlTrsCommit, b, 0, 0u) == 1;
       }},
      {"list",
       [this](int b) {
         CAny list;
         return Call<int>(kSqlGetTableList, &list, b, L"", kListBaseTables) == 1 && Text(list) == L"t";
       }},
      {"streamed fetch", [this](int b) { return StreamedRows(b, L"SELECT id FROM t") >= 2; }},
  };
  for (const SWaitCase& waitCase : waits) {
    SCOPED_TRACE(waitCase.name);
    const int a = Open(Host());
    const int b = Open(Host());
    const int holder = Open(Host());
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_GT(holder, 0);
    const std::wstring sessionA = SessionId(a);
    if (waitCase.rowLock) {
      ASSERT_EQ(Call<int>(kSqlTrsBegin, static_cast<int*>(nullptr), holder, 0u), 1) << LastError();
      ASSERT_EQ(Value(holder, L"SELECT v FROM t WHERE id = 1 FOR UPDATE"), L"0");
    }
    std::thread waiter(waitCase.wait, a);
    ASSERT_TRUE(WaitUntilRunning(b, sessionA, waitCase.statement)) << "A's wait never reached the server";
    for (const SOperation& operation : operations) {
      EXPECT_TRUE(operation.run(b)) << operation.name << ": " << LastError();
      EXPECT_TRUE(Running(b, sessionA, waitCase.statement)) << operation.name << " waited for A";
    }
    // A's wait ends: its statement is cut short, or the row is let go.
    if (waitCase.rowLock) {
      EXPECT_EQ(Call<int>(kSqlTrsRollBack, holder, 0, 0u), 1) << LastError();
    } else {
      Execute(holder, L"KILL QUERY " + sessionA);
    }
    waiter.join();
    for (int handle : {a, b, holder}) EXPECT_EQ(Call<int>(kSqlCloseConnection, handle), 1);
  }
}

// Two threads on one connection handle: every statement (several result
// sets each, so several round trips) runs whole before the other's, and
// each thread reads back its own values. Then both fetch from one
// statement handle: each row becomes current exactly once.
TEST_F(DriverSQLThreadsTest, ThreadsSharingAHandleTakeTurnsOnIt) {
  const int shared = Open(Host());
  ASSERT_GT(shared, 0);
  constexpr int kRounds = 150;
  std::atomic<int> mismatches{0};
  auto run = [&](int thread) {
    for (int i = 0; i < kRounds; ++i) {
      const std::wstring mine = std::to_wstring(thread * 100000 + i);
      if (Value(shared, L"DO 1; SELECT " + mine + L"; DO 2") != mine) ++mismatches;
    }
  };
  std::thread first(run, 1);
  std::thread second(run, 2);
  first.join();
  second.join();
  EXPECT_EQ(mismatches.load(), 0) << LastError();

  const int statement = Execute(shared, L"SELECT seq FROM seq_1_to_2000");
  ASSERT_GT(statement, 0) << LastError();
  std::atomic<int> fetched{0};
  auto fetch = [&] {
    while (Call<int>(kSqlFetch, 0, statement, 0u) == 1) {
      CAny row;
      Call<int>(kSqlGetRow, &row, 0, statement, L"|", 0, 0u);
      ++fetched;
    }
  };
  // The thread that ran it (whose calls take no process-wide lock) and two
  // others (which report into its error object) read it at once.
  std::thread third(fetch);
  std::thread fourth(fetch);
  fetch();
  third.join();
  fourth.join();
  EXPECT_EQ(fetched.load(), 2000);
  EXPECT_EQ(Call<int>(kSqlFreeStmt, 0, statement, 0u), 1);
  EXPECT_EQ(Call<int>(kSqlCloseConnection, shared), 1);
}

// The host closes a connection while another thread's statement waits on it
// (for a row that a third session holds): the close answers at once and
// frees nothing; the statement ends normally, and the connection ends on the
// server once that statement and its handle are done.
TEST_F(DriverSQLThreadsTest, ClosingAConnectionThatAnotherThreadWaitsOn) {
  const int a = Open(Host());
  const int b = Open(Host());
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  const std::wstring sessionA = SessionId(a);
  ASSERT_EQ(Call<int>(kSqlTrsBegin, static_cast<int*>(nullptr), b, 0u), 1) << LastError();
  ASSERT_EQ(Value(b, L"SELECT v FROM t WHERE id = 1 FOR UPDATE"), L"0");
  int statement = -1;
  std::thread waiter([&] { statement = Execute(a, L"SELECT v FROM t WHERE id = 1 FOR UPDATE"); });
  ASSERT_TRUE(WaitUntilRunning(b, sessionA, L"SELECT v FROM t"));
  EXPECT_EQ(Call<int>(kSqlCloseConnection, a), 1);
  EXPECT_TRUE(Running(b, sessionA, L"SELECT v FROM t")) << "the close ended the wait";
  EXPECT_EQ(Call<int>(kSqlTrsRollBack, b, 0, 0u), 1) << LastError();
  waiter.join();
  ASSERT_GT(statement, 0) << "the waiting statement did not end normally";
  EXPECT_EQ(Call<int>(kSqlFetch, 0, statement, 0u), 1) << "its result went with the close";
  EXPECT_EQ(Call<int>(kSqlFreeStmt, 0, statement, 0u), 1);
  EXPECT_TRUE(Gone(b, sessionA)) << "the connection stayed open after its last user";
  EXPECT_EQ(Execute(a, L"SELECT 1"), -1) << "a closed handle still ran a statement";
  EXPECT_EQ(Call<int>(kSqlCloseConnection, b), 1);
}

// The host ends a driver while another thread's call waits on the server
// through it: the end waits for that call, then frees everything.
TEST_F(DriverSQLThreadsTest, EndingTheDriverWaitsForACallOnTheServer) {
  CMySQLDriver* doomed = nullptr;
  void* endingSql = nullptr;
  int a = 0;
  ASSERT_NO_FATAL_FAILURE(StartDoomed(&doomed, &endingSql, &a));
  const int observer = Open(Host());
  ASSERT_GT(observer, 0);
  int statement = -1;
  std::wstring sessionA;
  {
    const int id = [&] {
      int out = 0;
      ovhost::CallSlot<int>(endingSql, kSqlExecute, &out, a, L"SELECT CONNECTION_ID()",
                            static_cast<CTabValParser*>(nullptr), 0u);
      return out;
    }();
    ASSERT_GT(id, 0);
    ASSERT_EQ(ovhost::CallSlot<int>(endingSql, kSqlFetch, 0, id, 0u), 1);
    CAny value;
    ovhost::CallSlot<int>(endingSql, kSqlGetValue, &value, 0, id, 1u, 0u);
    sessionA = Text(value);
    ovhost::CallSlot<int>(endingSql, kSqlFreeStmt, 0, id, 0u);
  }
  std::thread waiter([&] {
    ovhost::CallSlot<int>(endingSql, kSqlExecute, &statement, a, L"SELECT SLEEP(60)",
                          static_cast<CTabValParser*>(nullptr), 0u);
  });
  ASSERT_TRUE(WaitUntilRunning(observer, sessionA, L"SELECT SLEEP"));
  std::atomic<bool> ending{false};
  std::atomic<bool> ended{false};
  std::thread end([&] {
    ovhost::CallSlot<int>(endingSql, kSqlExternalRelease);
    ending = true;
    doomed->nExternalRelease();
    ended = true;
  });
  while (!ending.load()) std::this_thread::yield();
  // However long the end has had, it has not ended while the call runs.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(Running(observer, sessionA, L"SELECT SLEEP"));
    EXPECT_FALSE(ended.load()) << "the driver ended under a running call";
  }
  Execute(observer, L"KILL QUERY " + sessionA);
  waiter.join();
  end.join();
  EXPECT_TRUE(ended.load());
  EXPECT_TRUE(Gone(observer, sessionA)) << "the driver's end left its connection open";
  EXPECT_EQ(Call<int>(kSqlCloseConnection, observer), 1);
}

// The host ends a driver while another thread's call holds the lock, between
// two reads on the driver's connection (whose waits on the server give the
// lock up): the end waits for the whole call, which finds its connection
// still there for the second read.
TEST_F(DriverSQLThreadsTest, EndingTheDriverWaitsForACallThatHoldsTheLock) {
  CMySQLDriver* doomed = nullptr;
  void* endingSql = nullptr;
  int a = 0;
  ASSERT_NO_FATAL_FAILURE(StartDoomed(&doomed, &endingSql, &a));
  std::atomic<bool> inCall{false};
  std::atomic<bool> goOn{false};
  std::atomic<bool> callLeft{false};
  std::atomic<bool> ending{false};
  std::atomic<bool> endedAfterCall{false};
  int first = -1;
  int second = -1;
  std::thread caller([&] {
    {
      CGVHostCall call;
      CGVConnectionDescription* connection = doomed->pclGetConnectionByID(a);
      if (connection != nullptr) {
        first = StreamedRows(connection, L"SELECT seq FROM seq_1_to_500");
        inCall = true;
        while (!goOn.load()) std::this_thread::yield();
        second = StreamedRows(connection, L"SELECT seq FROM seq_1_to_500");
        doomed->nReleaseConnection(connection);
      }
      inCall = true;
      callLeft = true;  // its last step under the frame
    }
  });
  while (!inCall.load()) std::this_thread::yield();
  std::atomic<bool> ended{false};
  std::thread end([&] {
    ovhost::CallSlot<int>(endingSql, kSqlExternalRelease);
    ending = true;
    doomed->nExternalRelease();
    endedAfterCall = callLeft.load();
    ended = true;
  });
  while (!ending.load()) std::this_thread::yield();
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(ended.load()) << "the driver ended under a call that holds the lock";
  }
  goOn = true;
  caller.join();
  end.join();
  EXPECT_EQ(first, 500);
  EXPECT_EQ(second, 500) << "the call's connection went under it";
  EXPECT_TRUE(endedAfterCall.load());
}

// 64 threads of mixed work on their own connections: queries, streamed
// results, transactions committed or rolled back, opens and closes, and
// sessions killed at random by the others. Afterwards every committed row
// is there and no rolled-back one.
TEST_F(DriverSQLThreadsTest, SixtyFourThreadsOfMixedWork) {
  constexpr int kThreads = 64;
  constexpr int kRounds = 12;
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".rows (id INT PRIMARY KEY) ENGINE=InnoDB"));
  // One description per open: the host's objects are never shared between
  // threads here.
  constexpr int kOpensPerThread = kRounds * 2 + 2;
  std::vector<ovhost::ConnectionDescription*> descriptions;
  for (int i = 0; i < kThreads * kOpensPerThread; ++i) descriptions.push_back(&Host());
  std::vector<std::atomic<int>> sessions(kThreads);
  std::vector<std::vector<int>> committed(kThreads), rolledBack(kThreads);
  std::atomic<int> failedThreads{0};
  auto work = [&](int thread) {
    std::mt19937 random(static_cast<unsigned>(thread) * 7919u + 1u);
    int nextDescription = thread * kOpensPerThread;
    int handle = 0;
    auto reopen = [&] {
      if (handle > 0) Call<int>(kSqlCloseConnection, handle);
      handle = 0;
      if (nextDescription < (thread + 1) * kOpensPerThread &&
          Call<int>(kSqlOpenConnection, &handle, descriptions[static_cast<size_t>(nextDescription++)]) != 1)
        handle = 0;
      const std::wstring id = handle > 0 ? SessionId(handle) : L"";
      sessions[static_cast<size_t>(thread)] = id.empty() ? 0 : std::stoi(id);
    };
    reopen();
    if (handle == 0) {
      ++failedThreads;
      return;
    }
    for (int round = 0; round < kRounds; ++round) {
      switch (random() % 4) {
        case 0:
          Value(handle, L"SELECT COUNT(*) FROM t");
          break;
        case 1:
          StreamedRows(handle, L"SELECT seq FROM seq_1_to_300");
          break;
        case 2: {
          // A transaction of two rows; any failure (a kill) leaves its
          // outcome unknown, and the thread starts on a new connection.
          const int base = (thread * kRounds + round) * 2 + 1000;
          const bool commit = random() % 2 == 0;
          bool ok = Call<int>(kSqlTrsBegin, static_cast<int*>(nullptr), handle, 0u) == 1;
          for (int row = base; ok && row < base + 2; ++row)
            ok = Execute(handle, L"INSERT INTO rows VALUES (" + std::to_wstring(row) + L")") == 0;
          if (ok) ok = commit ? Call<int>(kSqlTrsCommit, handle, 0, 0u) == 1 : Call<int>(kSqlTrsRollBack, handle, 0, 0u) == 1;
          if (ok) {
            std::vector<int>& known = (commit ? committed : rolledBack)[static_cast<size_t>(thread)];
            known.push_back(base);
            known.push_back(base + 1);
          } else {
            Call<int>(kSqlTrsRollBack, handle, 0, 0u);
            reopen();
          }
          break;
        }
        case 3:
          if (round % 2 == 0) {
            reopen();
          } else {
            const int victim = sessions[random() % kThreads].load();
            if (victim != 0 && victim != sessions[static_cast<size_t>(thread)].load())
              Execute(handle, L"KILL " + std::to_wstring(victim));
          }
          break;
      }
      if (handle == 0) reopen();
      if (handle == 0) {
        ++failedThreads;
        return;
      }
    }
    Call<int>(kSqlCloseConnection, handle);
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back(work, i);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failedThreads.load(), 0);

  const int checker = Open(Host());
  ASSERT_GT(checker, 0);
  const int statement = Execute(checker, L"SELECT id FROM rows");
  std::set<int> present;
  if (statement > 0) {
    while (Call<int>(kSqlFetch, 0, statement, 0u) == 1) {
      CAny value;
      Call<int>(kSqlGetValue, &value, 0, statement, 1u, 0u);
      present.insert(std::stoi(Text(value)));
    }
    Call<int>(kSqlFreeStmt, 0, statement, 0u);
  }
  int missing = 0, kept = 0;
  for (int thread = 0; thread < kThreads; ++thread) {
    for (int row : committed[static_cast<size_t>(thread)]) missing += present.count(row) == 0 ? 1 : 0;
    for (int row : rolledBack[static_cast<size_t>(thread)]) kept += present.count(row) != 0 ? 1 : 0;
  }
  EXPECT_EQ(missing, 0) << "committed rows are missing";
  EXPECT_EQ(kept, 0) << "rolled-back rows are there";
  EXPECT_EQ(Call<int>(kSqlCloseConnection, checker), 1);
}

}  // namespace
