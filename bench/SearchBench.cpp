// Exact key searches through the host's table beside the raw client
// library running the same SELECT texts, in the same run and on the same
// server.
//
// The table: the 200,000-row benchmark table (RawRow200k.h). 10,000
// searches of an `id` value each, the values spread over the whole table
// in a fixed pseudo-random order, every one found.
//
// Table: the driver's IGVTable by its slots, as the host calls them:
// bZRecherche (exact, forward) on `id`, bZEnDehors, bEvalZTrouve, then
// bGetRecord and the six items read from the host's record as host values.
// Raw: the client library runs the SELECT text the driver sends for each
// search, stores its result and converts every row into the same kinds of
// values.
//
// Each benchmark reports searches per CPU second. Run it with
// scripts/run-server-bench.sh SearchBench (a private server, Release build).
#include <benchmark/benchmark.h>
#include <ovhost/Context.h>

#include <string>
#include <vector>

#include "BenchServer.h"
#include "HostTable.h"
#include "RawReader.h"
#include "hostvalues/Any.h"

namespace {

using namespace ovbench;

constexpr int kSearches = 10000;

class CSearchServer : public CBenchDriver {
 public:
  static CSearchServer& Get() {
    static CSearchServer server;
    return server;
  }
  // The `id` values searched, in their order.
  const std::vector<long>& Keys() const { return m_keys; }

 private:
  CSearchServer() : CBenchDriver("scripts/run-server-bench.sh SearchBench", L"ov_bench") {
    if (!bOpened()) return;
    m_bReady = bRun(kTable200kCreate) && bRun(kTable200kFill);
    // A fixed multiplicative walk over 1..200000: every key distinct.
    for (long i = 0; i < kSearches; ++i) m_keys.push_back((i * 7919 + 12345) % kTable200kRows + 1);
  }
  std::vector<long> m_keys;
};

bool Prepare(benchmark::State& state) {
  CSearchServer& server = CSearchServer::Get();
  if (!server.bReady()) state.SkipWithError(server.Problem().c_str());
  return server.bReady();
}

// Table: the host's searches, each through the interface's own slots.
void BM_ExactSearch_Table(benchmark::State& state) {
  if (!Prepare(state)) return;
  CSearchServer& server = CSearchServer::Get();
  ovhost::Context context(1, 1);
  CHostTable table;
  if (!table.bOpen(state, server, L"browse_200k", &context)) return;
  CAny values[kTable200kItems];
  long searches = 0;
  for (auto _ : state) {
    long found = 0;
    for (long key : server.Keys()) {
      CAny value;
      value.SetI4(static_cast<int>(key));
      eGV_LOCKTYPE granted{};
      if (table->bZRecherche(&context, L"id", &value, 0, 1, kNoLock, &granted, 1, 0u) != 1) break;
      int outside = 1;
      int hit = 0;
      table->bZEnDehors(&context, L"id", &outside);
      table->bEvalZTrouve(&context, L"id", &hit, nullptr);
      if (outside || !hit || !table.bReadAll(&context, values)) break;
      benchmark::DoNotOptimize(values);
      ++found;
    }
    if (found != kSearches) state.SkipWithError("a search failed");
    searches += found;
  }
  table->bZFerme(&context);
  state.counters["searches/s"] =
      benchmark::Counter(static_cast<double>(searches), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExactSearch_Table)->Unit(benchmark::kMillisecond)->MinTime(MinTime());

// Raw: the driver's SELECT text of each search through the client library.
void BM_ExactSearch_Raw(benchmark::State& state) {
  if (!Prepare(state)) return;
  CSearchServer& server = CSearchServer::Get();
  MYSQL* handle = server.pclConnection()->pGetHandle();
  const std::string head =
      "SELECT `id`,`grp`,`name`,`amount`,`created`,`note` FROM `browse_200k` WHERE `id`=";
  SRawRow row;
  long searches = 0;
  for (auto _ : state) {
    long found = 0;
    for (long key : server.Keys()) {
      std::string sql = head;
      AppendNumber(&sql, key);
      sql += " ORDER BY 1 LIMIT 100";
      if (g_pfn_mysql_real_query(handle, sql.data(), sql.size()) != 0) break;
      MYSQL_RES* result = g_pfn_mysql_store_result(handle);
      long rows = 0;
      while (MYSQL_ROW fields = g_pfn_mysql_fetch_row(result)) {
        ConvertRow(fields, g_pfn_mysql_fetch_lengths(result), &row);
        benchmark::DoNotOptimize(row);
        ++rows;
      }
      g_pfn_mysql_free_result(result);
      if (rows != 1) break;
      ++found;
    }
    if (found != kSearches) state.SkipWithError("a search failed");
    searches += found;
  }
  state.counters["searches/s"] =
      benchmark::Counter(static_cast<double>(searches), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExactSearch_Raw)->Unit(benchmark::kMillisecond)->MinTime(MinTime());

}  // namespace

BENCHMARK_MAIN();
