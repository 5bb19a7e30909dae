// Fetching a table through the SQL-function interface's handles, the way a
// host program does (the library loaded and started through the stand-in
// host's loader, every slot called by its number, every value read as the
// host's text), side by side with the raw client library fetching the same
// rows and copying every value.
//
// The table: 10,000 rows of an integer, a short text, a decimal, a
// date-time and a text that is NULL in every other row. The server is the
// one named by OVTEST_MARIADB_SOCKET, OVTEST_MARIADB_USER and
// OVTEST_MARIADB_PASSWORD (scripts/mariadb-start.sh writes them into its
// server.env).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <ovhost/CallSlot.h>
#include <ovhost/ConnectionDescription.h>
#include <ovhost/DriverLoader.h>
#include <ovhost/HostVm.h>
#include <ovhost/Value.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using ovhost::CallSlot;

// Sizes the table through the sequence it is filled from and also scales the reported rate, so
// both follow a change here.
constexpr int kRows = 10000;
// Must equal the number of columns kQuery selects, since both fetch loops use it as their bound.
constexpr unsigned kColumns = 5;
// This database is dropped and made again by PrepareTable, so it must hold nothing worth keeping.
// kQuery spells the name out a second time, and the two have to change together.
constexpr const char* kDatabase = "ov_bench_sqlfn";
constexpr const char* kQuery = "SELECT id, name, amount, created, note FROM ov_bench_sqlfn.t ORDER BY id";

enum : int { kDriverGetInterface = 7 };
// Slot numbers within the SQL-function interface, which is held as a plain void pointer. The
// compiler can't check a number, or the arguments passed with it, against the real interface.
enum : int {
  kSqlExternalRelease = 6,
  kSqlOpenConnection = 16,
  kSqlCloseConnection = 17,
  kSqlExecute = 25,
  kSqlFreeStmt = 26,
  kSqlFetch = 30,
  kSqlGetValue = 32,
};

// An unset variable gives an empty string, so callers can use the result without a null check.
std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The raw client library, bound by name.
struct RawClient {
  // Declared but never defined: the client library's structures are only passed around by pointer,
  // so its header is not needed. The signatures below must therefore match its C interface by
  // hand.
  struct Handle;
  struct Result;
  using InitFn = Handle* (*)(Handle*);
  using ConnectFn = Handle* (*)(Handle*, const char*, const char*, const char*, const char*, unsigned, const char*,
                                unsigned long);
  using QueryFn = int (*)(Handle*, const char*, unsigned long);
  using StoreFn = Result* (*)(Handle*);
  using RowFn = char** (*)(Result*);
  using LengthsFn = unsigned long* (*)(Result*);
  using FreeFn = void (*)(Result*);
  using CloseFn = void (*)(Handle*);
  using ErrorFn = const char* (*)(Handle*);

  RawClient() {
    // RTLD_LOCAL keeps these symbols from resolving references in libraries loaded later. When
    // loading fails, handle stays null, which PrepareTable tests before using any of the pointers.
    library = dlopen("libmariadb.so", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    init = reinterpret_cast<InitFn>(dlsym(library, "mysql_init"));
    connect = reinterpret_cast<ConnectFn>(dlsym(library, "mysql_real_connect"));
    query = reinterpret_cast<QueryFn>(dlsym(library, "mysql_real_query"));
    store = reinterpret_cast<StoreFn>(dlsym(library, "mysql_store_result"));
    row = reinterpret_cast<RowFn>(dlsym(library, "mysql_fetch_row"));
    lengths = reinterpret_cast<LengthsFn>(dlsym(library, "mysql_fetch_lengths"));
    free = reinterpret_cast<FreeFn>(dlsym(library, "mysql_free_result"));
    close = reinterpret_cast<CloseFn>(dlsym(library, "mysql_close"));
    error = reinterpret_cast<ErrorFn>(dlsym(library, "mysql_error"));
    handle = init(nullptr);
    // The null host together with a socket path selects a local connection. No default database is
    // chosen, so every statement names its table in full.
    if (connect(handle, nullptr, Setting("OVTEST_MARIADB_USER").c_str(), Setting("OVTEST_MARIADB_PASSWORD").c_str(),
                nullptr, 0, Setting("OVTEST_MARIADB_SOCKET").c_str(), 0) == nullptr) {
      // The error text belongs to the handle, so it is printed before the handle is closed.
      // Setting handle to null then marks the failure and keeps the destructor from closing it
      // twice.
      std::fprintf(stderr, "raw connect failed: %s\n", error(handle));
      close(handle);
      handle = nullptr;
    }
  }
  ~RawClient() {
    if (handle != nullptr) close(handle);
  }
  bool Run(const std::string& text) {
    if (query(handle, text.data(), text.size()) != 0) {
      std::fprintf(stderr, "%s: %s\n", text.c_str(), error(handle));
      return false;
    }
    // Statements such as CREATE or INSERT give no result and store returns null. A result that
    // does exist has to be taken and freed before the connection accepts another query.
    if (Result* result = store(handle)) free(result);
    return true;
  }

  void* library = nullptr;
  Handle* handle = nullptr;
  InitFn init = nullptr;
  ConnectFn connect = nullptr;
  QueryFn query = nullptr;
  StoreFn store = nullptr;
  RowFn row = nullptr;
  LengthsFn lengths = nullptr;
  FreeFn free = nullptr;
  CloseFn close = nullptr;
  ErrorFn error = nullptr;
};

RawClient& Raw() {
  static RawClient client;
  return client;
}

// Makes the benchmark table once per process.
bool PrepareTable() {
  // The static runs the set-up on the first call and keeps its outcome, failure included, for both
  // benchmarks and for each repeated call the benchmark library makes to size its runs.
  static const bool prepared = [] {
    RawClient& raw = Raw();
    if (raw.handle == nullptr) return false;
    // Dropping first removes rows left by an earlier run. Each step runs only if the one before
    // succeeded. The rows are computed from seq: row 1 gets amount 1.25, time 00:01 and a note of
    // 30 letters, row 2 gets 2.50, 00:02 and a NULL note.
    return raw.Run(std::string("DROP DATABASE IF EXISTS ") + kDatabase) &&
           raw.Run(std::string("CREATE DATABASE ") + kDatabase + " CHARACTER SET utf8mb4") &&
           raw.Run(std::string("CREATE TABLE ") + kDatabase +
                   ".t (id INT PRIMARY KEY, name VARCHAR(40), amount DECIMAL(12,2), created DATETIME, note TEXT)") &&
           raw.Run(std::string("INSERT INTO ") + kDatabase +
                   ".t SELECT seq, CONCAT('customer ', seq, ' \xc3\xa9t\xc3\xa9'), seq * 1.25, "
                   "'2024-01-01 00:00:00' + INTERVAL seq MINUTE, IF(seq % 2 = 0, NULL, REPEAT('n', 30)) "
                   "FROM seq_1_to_" +
                   std::to_string(kRows));
  }();
  return prepared;
}

void BM_FetchTable_RawClient(benchmark::State& state) {
  if (!PrepareTable()) {
    state.SkipWithError("no server: source the server.env of scripts/mariadb-start.sh");
    return;
  }
  RawClient& raw = Raw();
  // Declared outside the loop so its buffer is reused, and the copies below rarely allocate.
  std::string value;
  for (auto _ : state) {
    raw.query(raw.handle, kQuery, std::strlen(kQuery));
    // Brings the whole result into client memory, so the row loop that follows no longer waits on
    // the server.
    RawClient::Result* result = raw.store(raw.handle);
    while (char** row = raw.row(result)) {
      // The lengths describe the current row only and must be asked for again after each fetch.
      const unsigned long* lengths = raw.lengths(result);
      for (unsigned c = 0; c < kColumns; ++c) {
        // A null pointer is SQL NULL, so nothing is copied for the note of every even row.
        if (row[c] != nullptr) value.assign(row[c], lengths[c]);
        benchmark::DoNotOptimize(value.data());
      }
    }
    raw.free(result);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The library started the host's way, its SQL-function interface and one
// open connection handle.
struct HostSession {
  // Each step needs the one before it. Stopping early leaves connection at 0, the single sign of
  // failure the benchmark checks.
  HostSession() {
    ovhost::ResetVm();
    loader = std::make_unique<ovhost::DriverLoader>(OV_DRIVER_LIBRARY_PATH);
    driver = loader->StartDriver();
    if (driver == nullptr) return;
    sql = CallSlot<void*>(driver, kDriverGetInterface, 1);
    description.connectionName = L"bench";
    const std::string user = Setting("OVTEST_MARIADB_USER");
    description.user = std::wstring(user.begin(), user.end());
    const std::string password = Setting("OVTEST_MARIADB_PASSWORD");
    const std::string socket = Setting("OVTEST_MARIADB_SOCKET");
    description.password = std::wstring(password.begin(), password.end());
    description.dataSource = L"localhost";
    description.extendedInfo = L"Unix Socket=" + std::wstring(socket.begin(), socket.end()) + L";";
    // Any return other than 1 resets the handle to 0, so the destructor closes only a connection
    // that really opened.
    if (sql == nullptr || CallSlot<int>(sql, kSqlOpenConnection, &connection, &description) != 1) connection = 0;
  }
  // Undoes the start in reverse: the connection, then the interface it was opened through, then
  // the driver. The loader is a member and so outlives this body.
  ~HostSession() {
    if (sql != nullptr) {
      if (connection != 0) CallSlot<int>(sql, kSqlCloseConnection, connection);
      CallSlot<int>(sql, kSqlExternalRelease);
    }
    if (driver != nullptr) loader->EndDriver(driver);
  }

  std::unique_ptr<ovhost::DriverLoader> loader;
  IGVDriver* driver = nullptr;
  void* sql = nullptr;
  ovhost::ConnectionDescription description;
  int connection = 0;
};

void BM_FetchTable_DriverSQLHandles(benchmark::State& state) {
  if (!PrepareTable()) {
    state.SkipWithError("no server: source the server.env of scripts/mariadb-start.sh");
    return;
  }
  // Built before the timed loop, so loading the library and connecting are not measured.
  HostSession session;
  if (session.connection == 0) {
    state.SkipWithError("the driver did not open the connection");
    return;
  }
  const std::wstring query(kQuery, kQuery + std::strlen(kQuery));
  ovhost::Value value;
  for (auto _ : state) {
    int statement = 0;
    CallSlot<int>(session.sql, kSqlExecute, &statement, session.connection, query.c_str(), nullptr, 0u);
    while (CallSlot<int>(session.sql, kSqlFetch, session.connection, statement, 0u) == 1) {
      // Columns count from 1 here, while the raw client's row array counts from 0.
      for (unsigned c = 1; c <= kColumns; ++c) {
        CallSlot<int>(session.sql, kSqlGetValue, &value, session.connection, statement, c, 0u);
        benchmark::DoNotOptimize(&value);
      }
    }
    // Frees the statement inside the timed loop, as the raw benchmark does with its result, so
    // both measure a full cycle.
    CallSlot<int>(session.sql, kSqlFreeStmt, session.connection, statement, 0u);
  }
  value.Clear();
  state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

BENCHMARK(BM_FetchTable_RawClient)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchTable_DriverSQLHandles)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
