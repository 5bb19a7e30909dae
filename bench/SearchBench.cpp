// Key searches through the host's table beside the raw client library
// running the same SELECT texts, in the same run and on the same server.
//
// The table: the 200,000-row benchmark table (RawRow200k.h), and a copy of
// it with an index on `name`. 10,000 searches each, the keys spread over
// the whole table in a fixed pseudo-random order, every one found:
// - Exact: an `id` value (one row).
// - Generic: the beginning of a `name` (the name of the key's row, then
//   the rows whose number starts with the key's; read from the copy).
// - Group: a `grp` value, which 200 rows share (the SELECT's row limit
//   brings 100 of them).
//
// Table: the driver's IGVTable by its slots, as the host calls them:
// bZRecherche (forward) on the item, bZEnDehors, bEvalZTrouve, then
// bGetRecord and the six items of the first row found read from the host's
// record as host values.
// Raw: the client library runs the SELECT text the driver sends for each
// search, stores its result and converts its first row into the same kinds
// of values.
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

// The 200,000-row table again with an index on `name`, for the searches of
// a name's beginning.
constexpr const wchar_t* kNamesCreate =
    L"CREATE TABLE IF NOT EXISTS search_200k (id INT PRIMARY KEY, grp INT NOT NULL, name VARCHAR(60), "
    L"amount DECIMAL(12,2), created DATETIME, note TEXT NULL, KEY (grp), KEY (name)) ENGINE=InnoDB";
constexpr const wchar_t* kNamesFill = L"INSERT IGNORE INTO search_200k SELECT * FROM browse_200k";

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
    m_bReady = bRun(kTable200kCreate) && bRun(kTable200kFill) && bRun(kNamesCreate) && bRun(kNamesFill);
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

// The value searched for a key: `id` itself (exact), the `name` written
// for it (generic: the rows whose name starts with it), or its group
// (exact on `grp`, which 200 rows share).
enum class ESearchKind { kId, kNamePrefix, kGroup };

const wchar_t* SearchedTable(ESearchKind kind) {
  return kind == ESearchKind::kNamePrefix ? L"search_200k" : L"browse_200k";
}

const wchar_t* SearchedItem(ESearchKind kind) {
  return kind == ESearchKind::kId ? L"id" : kind == ESearchKind::kNamePrefix ? L"name" : L"grp";
}

// Set in place: the table side pays for no copy of it.
void SetSearchedValue(CAny* value, ESearchKind kind, long key) {
  if (kind == ESearchKind::kNamePrefix) {
    const std::wstring text = L"name \u00e9t\u00e9 " + std::to_wstring(key);
    value->__nSetString(text.c_str(), static_cast<int>(text.size()), nullptr);
    return;
  }
  value->SetI4(static_cast<int>(kind == ESearchKind::kGroup ? key % 1000 : key));
}

// Table: the host's searches, each through the interface's own slots, the
// first matching row read.
void SearchTable(benchmark::State& state, ESearchKind kind) {
  if (!Prepare(state)) return;
  CSearchServer& server = CSearchServer::Get();
  ovhost::Context context(1, 1);
  CHostTable table;
  if (!table.bOpen(state, server, SearchedTable(kind), &context)) return;
  const wchar_t* item = SearchedItem(kind);
  const int generic = kind == ESearchKind::kNamePrefix ? 1 : 0;
  CAny values[kTable200kItems];
  long searches = 0;
  for (auto _ : state) {
    long found = 0;
    for (long key : server.Keys()) {
      CAny value;
      SetSearchedValue(&value, kind, key);
      eGV_LOCKTYPE granted{};
      if (table->bZRecherche(&context, item, &value, generic, 1, kNoLock, &granted, 1, 0u) != 1) break;
      int outside = 1;
      int hit = 0;
      table->bZEnDehors(&context, item, &outside);
      table->bEvalZTrouve(&context, item, &hit, nullptr);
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

void BM_ExactSearch_Table(benchmark::State& state) { SearchTable(state, ESearchKind::kId); }
BENCHMARK(BM_ExactSearch_Table)->Unit(benchmark::kMillisecond)->MinTime(MinTime());
void BM_GenericSearch_Table(benchmark::State& state) { SearchTable(state, ESearchKind::kNamePrefix); }
BENCHMARK(BM_GenericSearch_Table)->Unit(benchmark::kMillisecond)->MinTime(MinTime());
void BM_GroupSearch_Table(benchmark::State& state) { SearchTable(state, ESearchKind::kGroup); }
BENCHMARK(BM_GroupSearch_Table)->Unit(benchmark::kMillisecond)->MinTime(MinTime());

// Raw: the driver's SELECT text of each search through the client library,
// its result stored and its first row converted (the row the host reads).
std::string RawSelect(ESearchKind kind, long key) {
  std::string sql = "SELECT `id`,`grp`,`name`,`amount`,`created`,`note` FROM ";
  switch (kind) {
    case ESearchKind::kId:
      sql += "`browse_200k` WHERE `id`=";
      AppendNumber(&sql, key);
      sql += " ORDER BY 1 LIMIT 100";
      break;
    case ESearchKind::kNamePrefix:
      sql += "`search_200k` WHERE `name` LIKE 'name \xc3\xa9t\xc3\xa9 ";
      AppendNumber(&sql, key);
      sql += "%' ORDER BY 3,1 LIMIT 100";
      break;
    case ESearchKind::kGroup:
      sql += "`browse_200k` WHERE `grp`=";
      AppendNumber(&sql, key % 1000);
      sql += " ORDER BY 2,1 LIMIT 100";
      break;
  }
  return sql;
}

void SearchRaw(benchmark::State& state, ESearchKind kind) {
  if (!Prepare(state)) return;
  CSearchServer& server = CSearchServer::Get();
  MYSQL* handle = server.pclConnection()->pGetHandle();
  SRawRow row;
  long searches = 0;
  for (auto _ : state) {
    long found = 0;
    for (long key : server.Keys()) {
      const std::string sql = RawSelect(kind, key);
      if (g_pfn_mysql_real_query(handle, sql.data(), sql.size()) != 0) break;
      MYSQL_RES* result = g_pfn_mysql_store_result(handle);
      MYSQL_ROW fields = g_pfn_mysql_fetch_row(result);
      if (fields != nullptr) {
        ConvertRow(fields, g_pfn_mysql_fetch_lengths(result), &row);
        benchmark::DoNotOptimize(row);
      }
      g_pfn_mysql_free_result(result);
      if (fields == nullptr) break;
      ++found;
    }
    if (found != kSearches) state.SkipWithError("a search failed");
    searches += found;
  }
  state.counters["searches/s"] =
      benchmark::Counter(static_cast<double>(searches), benchmark::Counter::kIsRate);
}

void BM_ExactSearch_Raw(benchmark::State& state) { SearchRaw(state, ESearchKind::kId); }
BENCHMARK(BM_ExactSearch_Raw)->Unit(benchmark::kMillisecond)->MinTime(MinTime());
void BM_GenericSearch_Raw(benchmark::State& state) { SearchRaw(state, ESearchKind::kNamePrefix); }
BENCHMARK(BM_GenericSearch_Raw)->Unit(benchmark::kMillisecond)->MinTime(MinTime());
void BM_GroupSearch_Raw(benchmark::State& state) { SearchRaw(state, ESearchKind::kGroup); }
BENCHMARK(BM_GroupSearch_Raw)->Unit(benchmark::kMillisecond)->MinTime(MinTime());

}  // namespace

BENCHMARK_MAIN();
