// Adds and modifications through the host's table beside the raw client
// library running the same INSERT and UPDATE texts, in the same run and on
// the same server.
//
// The tables: write_add (emptied before each run) and write_10k (10,000
// rows), both of the 200,000-row benchmark table's columns with an
// AUTO_INCREMENT key.
//
// Table: the driver's IGVTable by its slots, as the host calls them.
// Add: 10,000 times the five items set in the host's record (the key is
// the server's), the memo by bSetBLOB, then bZAjoute. Modify: the table
// browsed along `id` (bZLitxxx first, then next), on each row two items
// changed (a text and the decimal), then bZModifie.
// Raw: the client library runs the texts the driver sends for the same
// work: each INSERT (and for the modifications each window's SELECT,
// stored and converted, and each UPDATE), with the driver's literals.
//
// Each benchmark reports rows per CPU second. Run it with
// scripts/run-server-bench.sh WriteBench (a private server, Release build).
#include <benchmark/benchmark.h>
#include <ovhost/Context.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchServer.h"
#include "HostTable.h"
#include "RawReader.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"

namespace {

using namespace ovbench;

constexpr int kRows = 10000;
constexpr const wchar_t* kColumns =
    L" (id INT AUTO_INCREMENT PRIMARY KEY, grp INT NOT NULL, name VARCHAR(60), amount DECIMAL(12,2), created "
    L"DATETIME, note TEXT NULL, KEY (grp)) ENGINE=InnoDB";

class CWriteServer : public CBenchDriver {
 public:
  static CWriteServer& Get() {
    static CWriteServer server;
    return server;
  }
  bool bEmptyAddTable() { return bRun(L"TRUNCATE TABLE write_add"); }

 private:
  CWriteServer() : CBenchDriver("scripts/run-server-bench.sh WriteBench", L"ov_bench") {
    if (!bOpened()) return;
    m_bReady =
        bRun(L"DROP TABLE IF EXISTS write_add") && bRun(std::wstring(L"CREATE TABLE write_add") + kColumns) &&
        bRun(L"DROP TABLE IF EXISTS write_10k") && bRun(std::wstring(L"CREATE TABLE write_10k") + kColumns) &&
        bRun(
            L"INSERT INTO write_10k SELECT seq, seq % 1000, CONCAT('name ', seq), seq * 1.25, "
            L"'2020-01-01 00:00:00' + INTERVAL seq SECOND, CONCAT('a note of some length for row ', seq) "
            L"FROM seq_1_to_10000");
  }
};

bool Prepare(benchmark::State& state) {
  CWriteServer& server = CWriteServer::Get();
  if (!server.bReady()) state.SkipWithError(server.Problem().c_str());
  return server.bReady();
}

// The values of row i: what the host sets and what the raw texts carry.
struct SRowValues {
  int group;
  std::wstring name;
  double amount;
  CDateTime created;
  std::wstring note;
};

SRowValues RowValues(int i, int round) {
  SRowValues row;
  row.group = i % 1000;
  row.name = L"name \u00e9t\u00e9 " + std::to_wstring(i) + L" r" + std::to_wstring(round);
  row.amount = i * 1.25 + round;
  row.created = CDateTime();
  row.created.m_wAnnee = 2021;
  row.created.m_byMois = static_cast<uint8_t>(1 + i % 12);
  row.created.m_byJour = static_cast<uint8_t>(1 + i % 28);
  row.created.m_nMilliJour = (i % 86400) * 1000;
  row.note = L"a note of some length for row " + std::to_wstring(i);
  return row;
}

// Each run of the modifications writes values of its own round, so that
// every UPDATE changes its row (one that changes nothing is refused).
int NextRound() {
  static int round = 0;
  return ++round;
}

void BM_Add_Table(benchmark::State& state) {
  if (!Prepare(state)) return;
  ovhost::Context context(1, 1);
  CHostTable host;
  if (!host.bOpen(state, CWriteServer::Get(), L"write_add", &context)) return;
  long rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CWriteServer::Get().bEmptyAddTable();
    state.ResumeTiming();
    long added = 0;
    for (int i = 0; i < kRows; ++i) {
      const SRowValues row = RowValues(i, 0);
      CAny group, amount, created;
      group.SetI4(row.group);
      amount.SetR8(row.amount);
      created.SetDATETIME(row.created);
      const CAny note = CHostTable::Text(row.note);
      if (!host.bSet(&context, 1, group) || !host.bSet(&context, 2, CHostTable::Text(row.name)) ||
          !host.bSet(&context, 3, amount) || !host.bSet(&context, 4, created) ||
          host->bSetBLOB(&context, 0, &note) != 1 || host->bZAjoute(&context, 0, kNoLock) != 1)
        break;
      ++added;
    }
    if (added != kRows) state.SkipWithError("an add failed");
    rows += added;
  }
  host->bZFerme(&context);
  Report(state, rows, 0);
}
BENCHMARK(BM_Add_Table)->Unit(benchmark::kMillisecond)->MinTime(MinTime());

void BM_Modify_Table(benchmark::State& state) {
  if (!Prepare(state)) return;
  ovhost::Context context(1, 1);
  CHostTable host;
  if (!host.bOpen(state, CWriteServer::Get(), L"write_10k", &context)) return;
  long rows = 0;
  for (auto _ : state) {
    const int round = NextRound();
    long modified = 0;
    eGV_LOCKTYPE granted{};
    int moved = host->bZLitxxx(&context, L"id", static_cast<eGV_PARSEDIRECTION>(0), 1, kNoLock, &granted, 0u);
    while (moved == 1) {
      int outside = 1;
      host->bZEnDehors(&context, L"id", &outside);
      if (outside) break;
      const SRowValues row = RowValues(static_cast<int>(modified), round);
      CAny amount;
      amount.SetR8(row.amount);
      if (!host.bSet(&context, 2, CHostTable::Text(row.name)) || !host.bSet(&context, 3, amount) ||
          host->bZModifie(&context, 0, 0, kNoLock) != 1)
        break;
      ++modified;
      moved = host->bZLitxxx(&context, L"id", static_cast<eGV_PARSEDIRECTION>(2), 1, kNoLock, &granted, 0u);
    }
    if (modified != kRows) state.SkipWithError("a modification failed");
    rows += modified;
  }
  host->bZFerme(&context);
  Report(state, rows, 0);
}
BENCHMARK(BM_Modify_Table)->Unit(benchmark::kMillisecond)->MinTime(MinTime());

// The raw side's texts: an INSERT and an UPDATE with the driver's literals.
void AppendDateTime(std::string* sql, const CDateTime& value) {
  char text[40];
  const int ms = value.m_nMilliJour;
  std::snprintf(text, sizeof text, "'%04d-%02d-%02d %02d:%02d:%02d.%03d'", value.m_wAnnee, value.m_byMois,
                value.m_byJour, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  *sql += text;
}

bool RunRaw(MYSQL* handle, const std::string& sql) {
  return g_pfn_mysql_real_query(handle, sql.data(), sql.size()) == 0;
}

void BM_Add_Raw(benchmark::State& state) {
  if (!Prepare(state)) return;
  MYSQL* handle = CWriteServer::Get().pclConnection()->pGetHandle();
  long rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CWriteServer::Get().bEmptyAddTable();
    state.ResumeTiming();
    long added = 0;
    for (int i = 0; i < kRows; ++i) {
      const SRowValues row = RowValues(i, 0);
      std::string sql = "INSERT INTO `write_add` (`grp`,`name`,`amount`,`created`,`note`) VALUES ( ";
      AppendNumber(&sql, row.group);
      sql += " , ";
      AppendLiteral(&sql, row.name);
      sql += " , ";
      AppendNumber(&sql, row.amount);
      sql += " , ";
      AppendDateTime(&sql, row.created);
      sql += " , ";
      AppendLiteral(&sql, row.note);
      sql += " )";
      if (!RunRaw(handle, sql) || g_pfn_mysql_insert_id(handle) == 0) break;
      ++added;
    }
    if (added != kRows) state.SkipWithError("an add failed");
    rows += added;
  }
  Report(state, rows, 0);
}
BENCHMARK(BM_Add_Raw)->Unit(benchmark::kMillisecond)->MinTime(MinTime());

void BM_Modify_Raw(benchmark::State& state) {
  if (!Prepare(state)) return;
  MYSQL* handle = CWriteServer::Get().pclConnection()->pGetHandle();
  const std::string select = "SELECT `id`,`grp`,`name`,`amount`,`created`,`note` FROM `write_10k`";
  SRawRow current;
  long rows = 0;
  for (auto _ : state) {
    const int round = NextRound();
    long modified = 0;
    uint64_t longest = 0;
    bool first = true;
    bool failed = false;
    while (!failed) {
      const long limit = WindowRows(longest);
      std::string sql = select;
      if (!first) {
        sql += " WHERE `id`>";
        AppendNumber(&sql, current.id);
      }
      sql += " ORDER BY 1 LIMIT ";
      AppendNumber(&sql, limit);
      if (!RunRaw(handle, sql)) break;
      MYSQL_RES* result = g_pfn_mysql_store_result(handle);
      long inWindow = 0;
      while (MYSQL_ROW fields = g_pfn_mysql_fetch_row(result)) {
        ConvertRow(fields, g_pfn_mysql_fetch_lengths(result), &current);
        const SRowValues row = RowValues(static_cast<int>(modified), round);
        std::string update = "UPDATE `write_10k` SET `name` = ";
        AppendLiteral(&update, row.name);
        update += " , `amount` = ";
        AppendNumber(&update, row.amount);
        update += " WHERE `id`=";
        AppendNumber(&update, current.id);
        if (!RunRaw(handle, update) || g_pfn_mysql_affected_rows(handle) != 1) {
          failed = true;
          break;
        }
        ++modified;
        ++inWindow;
      }
      longest = std::max(longest, LongestValues(result));
      g_pfn_mysql_free_result(result);
      first = false;
      if (inWindow < limit) break;
    }
    if (modified != kRows) state.SkipWithError("a modification failed");
    rows += modified;
  }
  Report(state, rows, 0);
}
BENCHMARK(BM_Modify_Raw)->Unit(benchmark::kMillisecond)->MinTime(MinTime());

}  // namespace

BENCHMARK_MAIN();
