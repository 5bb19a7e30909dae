// Reading a whole table through the SQL statement layer beside the raw
// client library doing the same work, in the same run and on the same
// connection: 200,000 rows of an integer key, a VARCHAR, a DECIMAL, a
// DATETIME, a DOUBLE and a nullable TEXT.
//
// Statement: execute, fetch every row, read every value as a host value
// (integer, wide text, decimal, date-time, real, wide text or NULL) through
// the statement's conversion variant. Raw: store the result, walk the rows,
// convert each text to a number, a date and time or a wide string.
//
// The third reads the same table through the SQL-function interface's
// handles, as a host program does.
//
// Each benchmark reports rows per second and the peak memory that one
// execution adds to the process (peak resident set, reset before the run).
//
// The server: OVTEST_MARIADB_SOCKET (or _HOST and _PORT), _USER and
// _PASSWORD, as scripts/mariadb-start.sh writes them into server.env; see
// scripts/run-statement-bench.sh, which starts a private server for the run.
#include <benchmark/benchmark.h>

#include <ovhost/CallSlot.h>
#include <ovhost/ConnectionDescription.h>
#include <ovhost/DriverSQLSlots.h>
#include <ovhost/HostValues.h>
#include <ovhost/HostVm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "driver/ClientLibraryEntries.h"
#include "driver/GVError.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyCalc.h"
#include "hostvalues/AnyTypes.h"
#include "hostvalues/DLLExecution.h"
#include "hostvalues/datetime.h"
#include "mariadb/MySQLConnection.h"
#include "mariadb/MySQLDriver.h"
#include "mariadb/MySQLStatementSQL.h"
#include "model/GVCnvVariant.h"
#include "runtime/GestionMultilangue.h"

namespace {

constexpr int kRowCount = 200000;
constexpr const char* kSelect = "SELECT id, name, amount, created, ratio, note FROM ov_bench.rows_200k";
constexpr const wchar_t* kSelectWide = L"SELECT id, name, amount, created, ratio, note FROM ov_bench.rows_200k";

std::wstring Widen(const char* text) {
  std::string narrow = text != nullptr ? text : "";
  return std::wstring(narrow.begin(), narrow.end());
}

// Resident set figures of the process in kB: "VmRSS" or "VmHWM".
long StatusKB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(key);
  while (std::getline(status, line)) {
    if (line.compare(0, length, key) == 0 && line[length] == ':') return std::strtol(line.c_str() + length + 1, nullptr, 10);
  }
  return 0;
}

// Resets the peak resident set to the current one.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// The driver, started the way the host starts it, and one open connection.
class CBenchServer {
 public:
  static CBenchServer& Get() {
    static CBenchServer server;
    return server;
  }
  bool bReady() const { return m_bReady; }
  const std::string& Problem() const { return m_sProblem; }
  CMySQLConnection* pclConnection() { return m_pclConnection; }
  CGVError* pclError() { return &m_clError; }
  CMySQLDriver* pclDriver() { return m_pclDriver; }
  ovhost::ConnectionDescription* pclHost() { return &m_clHost; }

 private:
  CBenchServer() {
    ovhost::ResetVm();
    STStartBlock block{};
    block.formWord = 16;
    block.vmModule = ovhost::VmModuleHandle();
    if (Execution(EXECUTION_START, &block) != 1 || !bInitKSCalcFromVM(ovhost::ValuesModuleHandle(), 2, 2) ||
        !bInitKSConvFromVM(ovhost::ValuesModuleHandle(), 2, 2)) {
      m_sProblem = "the component did not start";
      return;
    }
    m_pclDriver = new CMySQLDriver();
    m_pclDriver->ExternalAddRef();
    m_pclDriver->bInitDriver();
    s_pclDriver = m_pclDriver;
    m_clError.AddRef();
    const char* socket = std::getenv("OVTEST_MARIADB_SOCKET");
    const char* host = std::getenv("OVTEST_MARIADB_HOST");
    if (socket == nullptr && host == nullptr) {
      m_sProblem = "no server: set OVTEST_MARIADB_SOCKET or OVTEST_MARIADB_HOST (see scripts/run-statement-bench.sh)";
      return;
    }
    m_clHost.connectionName = L"Bench";
    m_clHost.user = Widen(std::getenv("OVTEST_MARIADB_USER"));
    m_clHost.password = Widen(std::getenv("OVTEST_MARIADB_PASSWORD"));
    if (socket != nullptr) {
      m_clHost.dataSource = L"localhost";
      m_clHost.extendedInfo = L"Unix Socket=" + Widen(socket) + L";";
    } else {
      m_clHost.dataSource = Widen(host);
      m_clHost.extendedInfo = L"Server Port=" + Widen(std::getenv("OVTEST_MARIADB_PORT")) + L";";
    }
    m_pclConnection = new CMySQLConnection(L"bench", &m_clHost);
    m_pclConnection->AddRef();
    if (!m_pclConnection->bOpen(&m_clError)) {
      m_sProblem = "the connection did not open";
      return;
    }
    m_bReady = bFill();
  }

  bool bRun(const wchar_t* sql) {
    if (m_pclConnection->bExecuteQueryNoResult(&m_clError, sql)) return true;
    m_sProblem = "a set-up statement failed";
    return false;
  }

  // The table, made once per server and kept.
  bool bFill() {
    return bRun(L"CREATE DATABASE IF NOT EXISTS ov_bench") &&
           bRun(L"CREATE TABLE IF NOT EXISTS ov_bench.rows_200k (id INT PRIMARY KEY, name VARCHAR(60), "
                L"amount DECIMAL(12,2), created DATETIME, ratio DOUBLE, note TEXT NULL) ENGINE=InnoDB") &&
           bRun(L"INSERT IGNORE INTO ov_bench.rows_200k SELECT seq, CONCAT('name \u00e9t\u00e9 ', seq), "
                L"seq * 1.25, '2020-01-01 00:00:00' + INTERVAL seq SECOND, seq / 7, "
                L"IF(seq % 3 = 0, NULL, CONCAT('a note of some length for row ', seq)) FROM ov_bench.seq_1_to_200000");
  }

  bool m_bReady = false;
  std::string m_sProblem;
  CMySQLDriver* m_pclDriver = nullptr;
  CGVError m_clError;
  ovhost::ConnectionDescription m_clHost;
  CMySQLConnection* m_pclConnection = nullptr;
};

bool Prepare(benchmark::State& state) {
  CBenchServer& server = CBenchServer::Get();
  if (!server.bReady()) state.SkipWithError(server.Problem().c_str());
  return server.bReady();
}

void Report(benchmark::State& state, long rows, long peakKB) {
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
  state.counters["peak_kB"] = static_cast<double>(peakKB);
}

void BM_ReadTable_Statement(benchmark::State& state) {
  if (!Prepare(state)) return;
  CBenchServer& server = CBenchServer::Get();
  CMySQLStatementSQL* statement = new CMySQLStatementSQL(server.pclConnection(), server.pclError());
  statement->AddRef();
  CGVConvertVariant* variant = statement->_pclGetVariant();
  const unsigned short types[] = {KSTYPE_I4, KSTYPE_DSTRW, KSTYPE_DECIMAL, KSTYPE_DATETIME, KSTYPE_R8, KSTYPE_DSTRW};
  CAny value;
  long rows = 0;
  long peakKB = 0;
  for (auto _ : state) {
    ResetPeak();
    const long base = StatusKB("VmRSS");
    if (!statement->bExecuteDirect(kSelectWide, nullptr, 0)) {
      state.SkipWithError("the statement failed");
      break;
    }
    long read = 0;
    while (statement->bFetch(0) && !statement->bNoCurrentRow()) {
      for (unsigned column = 0; column < 6; ++column) {
        variant->InitTypeVariantAny(types[column], 0);
        if (!statement->bGetValue(variant, column, 0) || !variant->bGetValue(&value)) {
          state.SkipWithError("a value was refused");
          break;
        }
        benchmark::DoNotOptimize(value);
      }
      ++read;
    }
    peakKB = std::max(peakKB, StatusKB("VmHWM") - base);
    statement->bReset();
    if (read != kRowCount) state.SkipWithError("not every row was read");
    rows += read;
  }
  statement->nRelease();
  Report(state, rows, peakKB);
}

struct SRawRow {
  long id;
  std::wstring name;
  double amount;
  CDateTimeBase created;
  double ratio;
  std::wstring note;
  bool noteNull;
};

void WidenUTF8(const char* text, unsigned long n, std::wstring* out) {
  out->resize(n);
  const int written = MultiByteToWideChar(65001, 0, text, static_cast<int>(n), out->data(), static_cast<int>(n));
  out->resize(written > 0 ? static_cast<size_t>(written) : 0);
}

void BM_ReadTable_RawClient(benchmark::State& state) {
  if (!Prepare(state)) return;
  MYSQL* handle = CBenchServer::Get().pclConnection()->pGetHandle();
  SRawRow row{};
  long rows = 0;
  long peakKB = 0;
  for (auto _ : state) {
    ResetPeak();
    const long base = StatusKB("VmRSS");
    if (g_pfn_mysql_real_query(handle, kSelect, std::strlen(kSelect)) != 0) {
      state.SkipWithError("the query failed");
      break;
    }
    MYSQL_RES* result = g_pfn_mysql_store_result(handle);
    long read = 0;
    while (MYSQL_ROW fields = g_pfn_mysql_fetch_row(result)) {
      const unsigned long* lengths = g_pfn_mysql_fetch_lengths(result);
      row.id = std::strtol(fields[0], nullptr, 10);
      WidenUTF8(fields[1], lengths[1], &row.name);
      row.amount = std::strtod(fields[2], nullptr);
      int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
      std::sscanf(fields[3], "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
      row.created.m_wAnnee = static_cast<uint16_t>(year);
      row.created.m_byMois = static_cast<uint8_t>(month);
      row.created.m_byJour = static_cast<uint8_t>(day);
      row.created.m_nMilliJour = ((hour * 60 + minute) * 60 + second) * 1000;
      row.ratio = std::strtod(fields[4], nullptr);
      row.noteNull = fields[5] == nullptr;
      if (!row.noteNull) WidenUTF8(fields[5], lengths[5], &row.note);
      benchmark::DoNotOptimize(row);
      ++read;
    }
    peakKB = std::max(peakKB, StatusKB("VmHWM") - base);
    g_pfn_mysql_free_result(result);
    if (read != kRowCount) state.SkipWithError("not every row was read");
    rows += read;
  }
  Report(state, rows, peakKB);
}

// The same table through the SQL-function interface the way a host program
// reads it: the interface from the driver's piGetInterface(1), a connection
// handle of its own, and every slot called by its number; each value comes
// back as the host's text (bGetValue).
void BM_ReadTable_DriverSQLHandles(benchmark::State& state) {
  if (!Prepare(state)) return;
  using namespace ovhost::slots;
  CBenchServer& server = CBenchServer::Get();
  void* sql = ovhost::CallSlot<void*>(server.pclDriver(), kDriverGetInterface, 1);
  int connection = 0;
  if (sql == nullptr || ovhost::CallSlot<int>(sql, kSqlOpenConnection, &connection, server.pclHost()) != 1) {
    state.SkipWithError("the SQL-function interface did not open a connection");
    return;
  }
  CAny value;
  long rows = 0;
  long peakKB = 0;
  for (auto _ : state) {
    ResetPeak();
    const long base = StatusKB("VmRSS");
    int statement = 0;
    if (ovhost::CallSlot<int>(sql, kSqlExecute, &statement, connection, kSelectWide,
                              static_cast<CTabValParser*>(nullptr), 0u) != 1) {
      state.SkipWithError("the statement failed");
      break;
    }
    long read = 0;
    while (ovhost::CallSlot<int>(sql, kSqlFetch, connection, statement, 0u) == 1) {
      for (unsigned column = 1; column <= 6; ++column) {
        ovhost::CallSlot<int>(sql, kSqlGetValue, &value, connection, statement, column, 0u);
        benchmark::DoNotOptimize(value);
      }
      ++read;
    }
    peakKB = std::max(peakKB, StatusKB("VmHWM") - base);
    ovhost::CallSlot<int>(sql, kSqlFreeStmt, connection, statement, 0u);
    if (read != kRowCount) state.SkipWithError("not every row was read");
    rows += read;
  }
  ovhost::CallSlot<int>(sql, kSqlCloseConnection, connection);
  ovhost::CallSlot<int>(sql, kSqlExternalRelease);
  Report(state, rows, peakKB);
}

BENCHMARK(BM_ReadTable_Statement)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ReadTable_RawClient)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ReadTable_DriverSQLHandles)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
