// Reading rows through the SQL statement layer beside the raw client
// library doing the same work, in the same run and on the same connection.
// Four cases, each read four ways:
//  - Table: 200,000 rows of an integer key, a VARCHAR, a DECIMAL, a
//    DATETIME, a DOUBLE and a nullable TEXT;
//  - Wide: 20,000 rows of 61 columns (the key and ten of each of the five
//    other kinds);
//  - Texts: 500 rows of a 64 KB text (ASCII runs broken by two-, three- and
//    four-byte characters);
//  - Lookups: 10,000 one-row statements, each finding a row of the first
//    table by its key.
//
// Statement: execute, fetch every row, read every value as a host value
// (integer, wide text, decimal, date-time, real, wide text or NULL) through
// the statement's conversion variant. Raw: store the result, walk the rows,
// convert each text to a number (strtol, strtod), a date and time (sscanf)
// or a wide string. RawFromChars: the same with std::from_chars and a date
// parser written for the server's layout, the fastest a hand-written reader
// gets. Handles: the SQL-function interface's handles, as a host program
// reads them (every value as the host's text).
//
// Each benchmark reports rows per CPU second and the peak memory that one
// execution adds to the process (peak resident set, reset before the run).
// scripts/bench-ratios.py turns one run's figures into ratios to
// the Raw reader of the same case.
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

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchServer.h"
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

using namespace ovbench;

constexpr int kRowCount = 200000;
constexpr int kWideRowCount = 20000;
constexpr int kWideColumnGroups = 10;
constexpr int kTextRowCount = 500;
constexpr int kTextCharacters = 65536;
constexpr int kLookupCount = 10000;
constexpr const char* kSelect = "SELECT id, name, amount, created, ratio, note FROM ov_bench.rows_200k";

// The driver, started the way the host starts it, and one open connection.
class CBenchServer : public CBenchDriver {
 public:
  static CBenchServer& Get() {
    static CBenchServer server;
    return server;
  }

 private:
  CBenchServer() : CBenchDriver("scripts/run-statement-bench.sh", nullptr) {
    if (!bOpened()) return;
    m_bReady = bFill();
  }

  // The tables, made once per server and kept.
  bool bFill() {
    std::wstring wideColumns = L"id INT PRIMARY KEY";
    std::wstring wideValues = L"seq";
    for (int i = 0; i < kWideColumnGroups; ++i) {
      const std::wstring n = std::to_wstring(i);
      wideColumns += L", name" + n + L" VARCHAR(60), amount" + n + L" DECIMAL(12,2), created" + n +
                     L" DATETIME, ratio" + n + L" DOUBLE, note" + n + L" TEXT NULL";
      wideValues += L", CONCAT('name \u00e9t\u00e9 ', seq + " + n + L"), (seq + " + n +
                    L") * 1.25, '2020-01-01 00:00:00' + INTERVAL seq + " + n + L" SECOND, (seq + " + n +
                    L") / 7, IF((seq + " + n +
                    L") % 3 = 0, NULL, CONCAT('a note of some length for row ', seq))";
    }
    return bRun(L"CREATE DATABASE IF NOT EXISTS ov_bench") &&
           bRun(
               L"CREATE TABLE IF NOT EXISTS ov_bench.rows_200k (id INT PRIMARY KEY, name VARCHAR(60), "
               L"amount DECIMAL(12,2), created DATETIME, ratio DOUBLE, note TEXT NULL) ENGINE=InnoDB") &&
           bRun(
               L"INSERT IGNORE INTO ov_bench.rows_200k SELECT seq, CONCAT('name \u00e9t\u00e9 ', seq), "
               L"seq * 1.25, '2020-01-01 00:00:00' + INTERVAL seq SECOND, seq / 7, "
               L"IF(seq % 3 = 0, NULL, CONCAT('a note of some length for row ', seq)) FROM "
               L"ov_bench.seq_1_to_200000") &&
           bRun(L"CREATE TABLE IF NOT EXISTS ov_bench.rows_61 (" + wideColumns + L") ENGINE=InnoDB") &&
           bRun(L"INSERT IGNORE INTO ov_bench.rows_61 SELECT " + wideValues + L" FROM ov_bench.seq_1_to_" +
                std::to_wstring(kWideRowCount)) &&
           bRun(
               L"CREATE TABLE IF NOT EXISTS ov_bench.texts_64k (id INT PRIMARY KEY, body MEDIUMTEXT "
               L"CHARACTER SET utf8mb4) ENGINE=InnoDB") &&
           // ASCII runs of about 60 bytes, each ended by a two-, three- or
           // four-byte character, cut to 65,536 characters.
           bRun(
               L"INSERT IGNORE INTO ov_bench.texts_64k SELECT seq, LEFT(REPEAT(CONCAT('row ', seq, "
               L"' holds a long text in plain ASCII words of some length \u00e9 and then ', "
               L"'a second run of ASCII words \u4e2d and a third run of words \U0001F600 '), 1000), " +
               std::to_wstring(kTextCharacters) + L") FROM ov_bench.seq_1_to_" +
               std::to_wstring(kTextRowCount));
  }
};

bool Prepare(benchmark::State& state) {
  CBenchServer& server = CBenchServer::Get();
  if (!server.bReady()) state.SkipWithError(server.Problem().c_str());
  return server.bReady();
}

// What a column holds, and so how each reader converts it.
enum class Kind { kInteger, kText, kDecimal, kDateTime, kReal, kNullableText };

// One case: the statement (or, for lookups, one statement per key) and its
// columns.
struct SCase {
  std::vector<std::string> sql;
  std::vector<std::wstring> sqlWide;
  std::vector<Kind> kinds;
  long rowsPerRun;
};

void AddStatement(SCase* c, const std::string& sql) {
  c->sql.push_back(sql);
  c->sqlWide.emplace_back(sql.begin(), sql.end());
}

const std::vector<Kind> kSixKinds = {Kind::kInteger,  Kind::kText, Kind::kDecimal,
                                     Kind::kDateTime, Kind::kReal, Kind::kNullableText};

const SCase& TableCase() {
  static const SCase c = [] {
    SCase made{{}, {}, kSixKinds, kRowCount};
    AddStatement(&made, kSelect);
    return made;
  }();
  return c;
}

const SCase& WideCase() {
  static const SCase c = [] {
    SCase made{{}, {}, {Kind::kInteger}, kWideRowCount};
    std::string sql = "SELECT id";
    for (int i = 0; i < kWideColumnGroups; ++i) {
      const std::string n = std::to_string(i);
      sql += ", name" + n + ", amount" + n + ", created" + n + ", ratio" + n + ", note" + n;
      made.kinds.insert(made.kinds.end(), kSixKinds.begin() + 1, kSixKinds.end());
    }
    AddStatement(&made, sql + " FROM ov_bench.rows_61");
    return made;
  }();
  return c;
}

const SCase& TextsCase() {
  static const SCase c = [] {
    SCase made{{}, {}, {Kind::kInteger, Kind::kText}, kTextRowCount};
    AddStatement(&made, "SELECT id, body FROM ov_bench.texts_64k");
    return made;
  }();
  return c;
}

const SCase& LookupsCase() {
  static const SCase c = [] {
    SCase made{{}, {}, kSixKinds, 1};
    // Keys spread over the whole table.
    for (int i = 0; i < kLookupCount; ++i) {
      AddStatement(&made, std::string(kSelect) + " WHERE id = " + std::to_string(1 + (i * 7919) % kRowCount));
    }
    return made;
  }();
  return c;
}

unsigned short HostType(Kind kind) {
  switch (kind) {
    case Kind::kInteger:
      return KSTYPE_I4;
    case Kind::kDecimal:
      return KSTYPE_DECIMAL;
    case Kind::kDateTime:
      return KSTYPE_DATETIME;
    case Kind::kReal:
      return KSTYPE_R8;
    default:
      return KSTYPE_DSTRW;
  }
}

// Statement: every value as a host value of its column's type, handed over
// to the reader's host value of that column (the variant keeps no copy:
// one variant a column, typed once, keeps the reader's previous value of
// the column as room for the next).
void ReadThroughStatement(benchmark::State& state, const SCase& c) {
  if (!Prepare(state)) return;
  CBenchServer& server = CBenchServer::Get();
  CMySQLStatementSQL* statement = new CMySQLStatementSQL(server.pclConnection(), server.pclError());
  statement->AddRef();
  std::vector<CGVConvertVariant*> variants;
  for (Kind kind : c.kinds) {
    variants.push_back(new CGVConvertVariant(server.pclError(), server.pclConnection()));
    variants.back()->AddRef();
    variants.back()->InitTypeVariantAny(HostType(kind), 0);
  }
  const unsigned columns = static_cast<unsigned>(variants.size());
  std::vector<CAny> values(columns);
  long rows = 0;
  long peakKB = 0;
  for (auto _ : state) {
    ResetPeak();
    const long base = StatusKB("VmRSS");
    long read = 0;
    for (const std::wstring& sql : c.sqlWide) {
      if (!statement->bExecuteDirect(sql.c_str(), nullptr, 0)) {
        state.SkipWithError("the statement failed");
        break;
      }
      while (statement->bFetch(0) && !statement->bNoCurrentRow()) {
        for (unsigned column = 0; column < columns; ++column) {
          CGVConvertVariant* variant = variants[column];
          if (!statement->bGetValue(variant, column, 0) || !variant->bHandOver(&values[column])) {
            state.SkipWithError("a value was refused");
            break;
          }
          benchmark::DoNotOptimize(values[column]);
        }
        ++read;
      }
    }
    peakKB = std::max(peakKB, StatusKB("VmHWM") - base);
    statement->bReset();
    if (read != c.rowsPerRun * static_cast<long>(c.sqlWide.size()))
      state.SkipWithError("not every row was read");
    rows += read;
  }
  for (CGVConvertVariant* variant : variants) variant->nRelease();
  statement->nRelease();
  Report(state, rows, peakKB);
}

void WidenUTF8(const char* text, unsigned long n, std::wstring* out) {
  out->resize(n);
  const int written =
      MultiByteToWideChar(65001, 0, text, static_cast<int>(n), out->data(), static_cast<int>(n));
  out->resize(written > 0 ? static_cast<size_t>(written) : 0);
}

// One converted value of the raw readers.
struct SRawValue {
  long integer = 0;
  double real = 0;
  CDateTimeBase dateTime{};
  std::wstring text;
  bool null = false;
};

int TwoDigits(const char* text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

// YYYY-MM-DD hh:mm:ss by position, as a reader written for the server's
// layout does.
void ParseDateTimeDirect(const char* text, CDateTimeBase* out) {
  out->m_wAnnee = static_cast<uint16_t>(TwoDigits(text) * 100 + TwoDigits(text + 2));
  out->m_byMois = static_cast<uint8_t>(TwoDigits(text + 5));
  out->m_byJour = static_cast<uint8_t>(TwoDigits(text + 8));
  out->m_nMilliJour = ((TwoDigits(text + 11) * 60 + TwoDigits(text + 14)) * 60 + TwoDigits(text + 17)) * 1000;
}

void ParseDateTimeScanf(const char* text, CDateTimeBase* out) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
  out->m_wAnnee = static_cast<uint16_t>(year);
  out->m_byMois = static_cast<uint8_t>(month);
  out->m_byJour = static_cast<uint8_t>(day);
  out->m_nMilliJour = ((hour * 60 + minute) * 60 + second) * 1000;
}

template <bool kFromChars>
void ConvertRaw(Kind kind, const char* text, unsigned long n, SRawValue* out) {
  out->null = text == nullptr;
  if (out->null) return;
  switch (kind) {
    case Kind::kInteger:
      if constexpr (kFromChars) {
        std::from_chars(text, text + n, out->integer);
      } else {
        out->integer = std::strtol(text, nullptr, 10);
      }
      break;
    case Kind::kDecimal:
    case Kind::kReal:
      if constexpr (kFromChars) {
        std::from_chars(text, text + n, out->real);
      } else {
        out->real = std::strtod(text, nullptr);
      }
      break;
    case Kind::kDateTime:
      if constexpr (kFromChars) {
        ParseDateTimeDirect(text, &out->dateTime);
      } else {
        ParseDateTimeScanf(text, &out->dateTime);
      }
      break;
    default:
      WidenUTF8(text, n, &out->text);
      break;
  }
}

// Raw: the client library's stored result, every value converted by hand.
template <bool kFromChars>
void ReadRaw(benchmark::State& state, const SCase& c) {
  if (!Prepare(state)) return;
  MYSQL* handle = CBenchServer::Get().pclConnection()->pGetHandle();
  std::vector<SRawValue> row(c.kinds.size());
  const size_t columns = c.kinds.size();
  long rows = 0;
  long peakKB = 0;
  for (auto _ : state) {
    ResetPeak();
    const long base = StatusKB("VmRSS");
    long read = 0;
    for (const std::string& sql : c.sql) {
      if (g_pfn_mysql_real_query(handle, sql.data(), sql.size()) != 0) {
        state.SkipWithError("the query failed");
        break;
      }
      MYSQL_RES* result = g_pfn_mysql_store_result(handle);
      while (MYSQL_ROW fields = g_pfn_mysql_fetch_row(result)) {
        const unsigned long* lengths = g_pfn_mysql_fetch_lengths(result);
        for (size_t column = 0; column < columns; ++column)
          ConvertRaw<kFromChars>(c.kinds[column], fields[column], lengths[column], &row[column]);
        benchmark::DoNotOptimize(row.data());
        ++read;
      }
      g_pfn_mysql_free_result(result);
    }
    peakKB = std::max(peakKB, StatusKB("VmHWM") - base);
    if (read != c.rowsPerRun * static_cast<long>(c.sql.size())) state.SkipWithError("not every row was read");
    rows += read;
  }
  Report(state, rows, peakKB);
}

// The SQL-function interface the way a host program reads it: the
// interface from the driver's piGetInterface(1), a connection handle of its
// own, and every slot called by its number; each value comes back as the
// host's text (bGetValue).
void ReadThroughHandles(benchmark::State& state, const SCase& c) {
  if (!Prepare(state)) return;
  using namespace ovhost::slots;
  CBenchServer& server = CBenchServer::Get();
  void* sql = ovhost::CallSlot<void*>(server.pclDriver(), kDriverGetInterface, 1);
  int connection = 0;
  if (sql == nullptr || ovhost::CallSlot<int>(sql, kSqlOpenConnection, &connection, server.pclHost()) != 1) {
    state.SkipWithError("the SQL-function interface did not open a connection");
    return;
  }
  const unsigned columns = static_cast<unsigned>(c.kinds.size());
  CAny value;
  long rows = 0;
  long peakKB = 0;
  for (auto _ : state) {
    ResetPeak();
    const long base = StatusKB("VmRSS");
    long read = 0;
    for (const std::wstring& text : c.sqlWide) {
      int statement = 0;
      if (ovhost::CallSlot<int>(sql, kSqlExecute, &statement, connection, text.c_str(),
                                static_cast<CTabValParser*>(nullptr), 0u) != 1) {
        state.SkipWithError("the statement failed");
        break;
      }
      while (ovhost::CallSlot<int>(sql, kSqlFetch, connection, statement, 0u) == 1) {
        for (unsigned column = 1; column <= columns; ++column) {
          ovhost::CallSlot<int>(sql, kSqlGetValue, &value, connection, statement, column, 0u);
          benchmark::DoNotOptimize(value);
        }
        ++read;
      }
      ovhost::CallSlot<int>(sql, kSqlFreeStmt, connection, statement, 0u);
    }
    peakKB = std::max(peakKB, StatusKB("VmHWM") - base);
    if (read != c.rowsPerRun * static_cast<long>(c.sqlWide.size()))
      state.SkipWithError("not every row was read");
    rows += read;
  }
  ovhost::CallSlot<int>(sql, kSqlCloseConnection, connection);
  ovhost::CallSlot<int>(sql, kSqlExternalRelease);
  Report(state, rows, peakKB);
}

#define OV_STATEMENT_CASE(Name, Case)                                                               \
  void BM_##Name##_Statement(benchmark::State& state) { ReadThroughStatement(state, Case()); }      \
  void BM_##Name##_RawClient(benchmark::State& state) { ReadRaw<false>(state, Case()); }            \
  void BM_##Name##_RawFromChars(benchmark::State& state) { ReadRaw<true>(state, Case()); }          \
  void BM_##Name##_DriverSQLHandles(benchmark::State& state) { ReadThroughHandles(state, Case()); } \
  BENCHMARK(BM_##Name##_Statement)->Unit(benchmark::kMillisecond)->MinTime(MinTime());              \
  BENCHMARK(BM_##Name##_RawClient)->Unit(benchmark::kMillisecond)->MinTime(MinTime());              \
  BENCHMARK(BM_##Name##_RawFromChars)->Unit(benchmark::kMillisecond)->MinTime(MinTime());           \
  BENCHMARK(BM_##Name##_DriverSQLHandles)->Unit(benchmark::kMillisecond)->MinTime(MinTime())

OV_STATEMENT_CASE(ReadTable, TableCase);
OV_STATEMENT_CASE(Read61Columns, WideCase);
OV_STATEMENT_CASE(Read64KBTexts, TextsCase);
OV_STATEMENT_CASE(KeyLookups, LookupsCase);

}  // namespace

BENCHMARK_MAIN();
