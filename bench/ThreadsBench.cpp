// Statements per second from several host threads, each on a connection of
// its own, through the driver's SQL-function interface beside the raw client
// library running the same loop, in the same run against the same server.
//
// The driver is started the way the host starts it (the built library loaded
// by path, the component protocol, bInitLibrary, piQueryInterface), so the
// process-wide lock exists and every call goes through the host's slots. The
// raw side loads the client library itself and calls it directly.
//
// Statements: SELECT 1 (the round trip), SELECT SLEEP(0.002) (a wait on the
// server) and a join of two 10,000-row tables that the server answers with
// one row (work on the server). Each iteration runs the statement, reads its
// row and value, and frees the result. The rate is per second of wall time,
// over all threads; compare a driver line with the raw line of the same
// statement and thread count.
//
// The server: OVTEST_MARIADB_SOCKET (or _HOST and _PORT), _USER and
// _PASSWORD, as scripts/mariadb-start.sh writes them into server.env; see
// scripts/run-server-bench.sh, which starts a private server for the run.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <ov/TabValParser.h>
#include <ovhost/CallSlot.h>
#include <ovhost/ConnectionDescription.h>
#include <ovhost/DriverLoader.h>
#include <ovhost/DriverSQLSlots.h>
#include <ovhost/HostVm.h>
#include <ovhost/Value.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

namespace {

using namespace ovhost::slots;

const char* const kStatements[] = {
    "SELECT 1",
    "SELECT SLEEP(0.002)",
    "SELECT COUNT(*), SUM(a.v * b.v) FROM ov_threads_bench.t10k a JOIN ov_threads_bench.t10k b ON b.id = a.id",
};

std::wstring Widen(const char* text) {
  std::string narrow = text != nullptr ? text : "";
  return std::wstring(narrow.begin(), narrow.end());
}

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The few client-library entries the raw loop needs, from the library the
// driver loads by default.
struct SRawClient {
  using Handle = void*;
  Handle (*init)(Handle) = nullptr;
  Handle (*connect)(Handle, const char*, const char*, const char*, const char*, unsigned, const char*,
                    unsigned long) = nullptr;
  int (*query)(Handle, const char*, unsigned long) = nullptr;
  void* (*store)(Handle) = nullptr;
  char** (*fetch)(void*) = nullptr;
  void (*freeResult)(void*) = nullptr;
  void (*close)(Handle) = nullptr;
  int (*threadInit)() = nullptr;
  void (*threadEnd)() = nullptr;

  bool Load() {
    void* library = dlopen("libmariadb.so", RTLD_NOW);
    if (library == nullptr) library = dlopen("libmariadb.so.3", RTLD_NOW);
    if (library == nullptr) return false;
    auto bind = [&](auto& entry, const char* name) {
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(library, name));
      return entry != nullptr;
    };
    return bind(init, "mysql_init") && bind(connect, "mysql_real_connect") && bind(query, "mysql_real_query") &&
           bind(store, "mysql_store_result") && bind(fetch, "mysql_fetch_row") &&
           bind(freeResult, "mysql_free_result") && bind(close, "mysql_close") &&
           bind(threadInit, "mysql_thread_init") && bind(threadEnd, "mysql_thread_end");
  }

  // A connection to the benchmark's server; null when it failed.
  Handle Open() const {
    Handle handle = init(nullptr);
    if (handle == nullptr) return nullptr;
    const char* socket = std::getenv("OVTEST_MARIADB_SOCKET");
    const char* host = socket != nullptr ? "localhost" : Env("OVTEST_MARIADB_HOST");
    const unsigned port = socket != nullptr ? 0 : static_cast<unsigned>(std::atoi(Env("OVTEST_MARIADB_PORT")));
    if (connect(handle, host, Env("OVTEST_MARIADB_USER"), Env("OVTEST_MARIADB_PASSWORD"), nullptr, port, socket,
                0) != handle) {
      close(handle);
      return nullptr;
    }
    return handle;
  }

  bool Run(Handle handle, const char* text) const {
    if (query(handle, text, std::strlen(text)) != 0) return false;
    if (void* result = store(handle)) freeResult(result);
    return true;
  }
};

// What every benchmark shares: the raw client, the driver started the
// host's way with its SQL-function interface, and the tables of the join.
class CBenchHost {
 public:
  static CBenchHost& Get() {
    static CBenchHost host;
    return host;
  }
  bool bReady() const { return m_problem.empty(); }
  const std::string& Problem() const { return m_problem; }
  const SRawClient& Raw() const { return m_raw; }
  void* Sql() const { return m_sql; }

  // A host description of the benchmark's server, one per connection.
  std::unique_ptr<ovhost::ConnectionDescription> Describe() const {
    auto host = std::make_unique<ovhost::ConnectionDescription>();
    host->connectionName = L"Bench";
    host->user = Widen(Env("OVTEST_MARIADB_USER"));
    host->password = Widen(Env("OVTEST_MARIADB_PASSWORD"));
    if (const char* socket = std::getenv("OVTEST_MARIADB_SOCKET")) {
      host->dataSource = L"localhost";
      host->extendedInfo = L"Unix Socket=" + Widen(socket) + L";";
    } else {
      host->dataSource = Widen(Env("OVTEST_MARIADB_HOST"));
      host->extendedInfo = L"Server Port=" + Widen(Env("OVTEST_MARIADB_PORT")) + L";";
    }
    return host;
  }

 private:
  CBenchHost() : m_loader(OV_DRIVER_LIBRARY_PATH) {
    if (std::getenv("OVTEST_MARIADB_SOCKET") == nullptr && std::getenv("OVTEST_MARIADB_HOST") == nullptr) {
      m_problem = "no server: set OVTEST_MARIADB_SOCKET or OVTEST_MARIADB_HOST (see scripts/run-server-bench.sh)";
      return;
    }
    if (!m_raw.Load()) {
      m_problem = "the client library did not load";
      return;
    }
    SRawClient::Handle setup = m_raw.Open();
    if (setup == nullptr) {
      m_problem = "the raw client did not connect";
      return;
    }
    const bool filled =
        m_raw.Run(setup, "CREATE DATABASE IF NOT EXISTS ov_threads_bench") &&
        m_raw.Run(setup, "CREATE TABLE IF NOT EXISTS ov_threads_bench.t10k (id INT PRIMARY KEY, v INT) ENGINE=InnoDB") &&
        m_raw.Run(setup, "INSERT IGNORE INTO ov_threads_bench.t10k SELECT seq, seq % 97 FROM ov_threads_bench.seq_1_to_10000");
    m_raw.close(setup);
    if (!filled) {
      m_problem = "the join's table could not be made";
      return;
    }
    ovhost::ResetVm();
    m_driver = m_loader.IsLoaded() ? m_loader.StartDriver() : nullptr;
    m_sql = m_driver != nullptr ? ovhost::CallSlot<void*>(m_driver, kDriverGetInterface, 1) : nullptr;
    if (m_sql == nullptr) m_problem = "the driver did not start: " + m_loader.LoadError();
  }

  std::string m_problem;
  SRawClient m_raw;
  ovhost::DriverLoader m_loader;
  IGVDriver* m_driver = nullptr;
  void* m_sql = nullptr;
};

bool Prepare(benchmark::State& state) {
  CBenchHost& host = CBenchHost::Get();
  if (!host.bReady()) state.SkipWithError(host.Problem().c_str());
  return host.bReady();
}

// The first one builds the shared state, which Google Benchmark's threads
// would otherwise race to build.
std::mutex g_prepareMutex;

void Report(benchmark::State& state, long statements) {
  state.counters["statements/s"] =
      benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsRate);
}

void BM_Driver(benchmark::State& state) {
  {
    std::lock_guard<std::mutex> once(g_prepareMutex);
    if (!Prepare(state)) return;
  }
  const CBenchHost& host = CBenchHost::Get();
  void* sql = host.Sql();
  const std::wstring text = Widen(kStatements[state.range(0)]);
  std::unique_ptr<ovhost::ConnectionDescription> description = host.Describe();
  int connection = 0;
  {
    // Opens one at a time: the connect itself is not measured.
    std::lock_guard<std::mutex> one(g_prepareMutex);
    if (ovhost::CallSlot<int>(sql, kSqlOpenConnection, &connection, description.get()) != 1) {
      state.SkipWithError("the SQL-function interface did not open a connection");
      return;
    }
  }
  long statements = 0;
  for (auto _ : state) {
    int statement = 0;
    if (ovhost::CallSlot<int>(sql, kSqlExecute, &statement, connection, text.c_str(),
                              static_cast<CTabValParser*>(nullptr), 0u) != 1 ||
        ovhost::CallSlot<int>(sql, kSqlFetch, connection, statement, 0u) != 1) {
      state.SkipWithError("the statement failed");
      break;
    }
    ovhost::Value value;
    ovhost::CallSlot<int>(sql, kSqlGetValue, &value, connection, statement, 1u, 0u);
    benchmark::DoNotOptimize(value.TypeCode());
    ovhost::CallSlot<int>(sql, kSqlFreeStmt, connection, statement, 0u);
    ++statements;
  }
  {
    std::lock_guard<std::mutex> one(g_prepareMutex);
    ovhost::CallSlot<int>(sql, kSqlCloseConnection, connection);
  }
  Report(state, statements);
}

void BM_RawClient(benchmark::State& state) {
  {
    std::lock_guard<std::mutex> once(g_prepareMutex);
    if (!Prepare(state)) return;
  }
  const SRawClient& raw = CBenchHost::Get().Raw();
  const char* text = kStatements[state.range(0)];
  const unsigned long length = std::strlen(text);
  raw.threadInit();
  SRawClient::Handle handle;
  {
    std::lock_guard<std::mutex> one(g_prepareMutex);
    handle = raw.Open();
  }
  if (handle == nullptr) {
    state.SkipWithError("the raw client did not connect");
    raw.threadEnd();
    return;
  }
  long statements = 0;
  for (auto _ : state) {
    void* result = raw.query(handle, text, length) == 0 ? raw.store(handle) : nullptr;
    char** row = result != nullptr ? raw.fetch(result) : nullptr;
    if (row == nullptr) {
      state.SkipWithError("the statement failed");
      if (result != nullptr) raw.freeResult(result);
      break;
    }
    benchmark::DoNotOptimize(std::strtol(row[0] != nullptr ? row[0] : "0", nullptr, 10));
    raw.freeResult(result);
    ++statements;
  }
  raw.close(handle);
  raw.threadEnd();
  Report(state, statements);
}

// Statement 0, 1, 2 at 1, 8 and 64 threads, the driver beside the raw client.
void Cells(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("statement")->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Driver)->Apply(Cells)->Arg(0)->Threads(1)->Threads(8)->Threads(64);
BENCHMARK(BM_RawClient)->Apply(Cells)->Arg(0)->Threads(1)->Threads(8)->Threads(64);
BENCHMARK(BM_Driver)->Apply(Cells)->Arg(1)->Threads(1)->Threads(8)->Threads(64);
BENCHMARK(BM_RawClient)->Apply(Cells)->Arg(1)->Threads(1)->Threads(8)->Threads(64);
BENCHMARK(BM_Driver)->Apply(Cells)->Arg(2)->Threads(1)->Threads(8)->Threads(64);
BENCHMARK(BM_RawClient)->Apply(Cells)->Arg(2)->Threads(1)->Threads(8)->Threads(64);

}  // namespace

BENCHMARK_MAIN();
