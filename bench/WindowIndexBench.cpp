// Browses along keys of every kind of a table of 1,000,000 rows, each
// beside the raw client library running the very statements the browse
// sent, with the server's handler counters of each: every window reads its
// key's index range, so a whole browse reads about as many index entries
// as it reads rows, and neither scans nor sorts the table.
//
// The tables (window_<kind>_<rows>, OV_WINDOW_ROWS rows, 1,000,000 unless
// set), one per key kind, each of an INT primary key `id`, an INT `n` (which
// no key holds: a window reads the table's rows) and the key's columns, so
// that a window after the first holds tens of thousands of rows (what the
// driver reads in about 1 MiB): `k` an INT, an ENUM of 21
// members, a SET of 5, a VARCHAR in utf8mb4_unicode_ci, a VARCHAR in
// latin1, a DATETIME(6) or an INET6, each with a key of its own; a
// composite key `kab` of an INT and a VARCHAR; and a VARCHAR `v` of which 4
// rows in 5 hold 'match' (the dense search).
//
// Table: the driver's IGVTable by its slots, as the host calls them: the
// server's description, bZOuvre, then bZLitxxx first (or last) and next
// (or previous) to the end along the key, or bZRecherche of 'match' and
// next (or previous) while bEvalZTrouve finds; after each move bGetRecord
// and every item read from the host's record. The SELECTs it sends are
// recorded at the client library's entry (the driver's table of the
// library's functions).
// Raw: the recorded SELECTs run through the client library, each result
// stored and walked.
// RawUnhinted: the browse's first three SELECTs without the index they
// name, as the server's cost model plans them on its own: the windows that
// scan and sort the table (only three: each such window costs the table).
//
// Each benchmark reports rows per CPU second and, per browse, the server's
// counters: Handler_read_rnd_next (table rows scanned), Sort_rows,
// Handler_read_next and _prev (index entries read in order), Handler_read_key
// and the SELECTs sent. The program ends with a table of those counters
// per browse beside the INT key's. The counters are the server's global
// ones, read before and after each browse (the private server runs nothing
// else), less what the reading itself adds.
//
// Beside them, a browse along the first part of a two-column primary key
// (8 rows a group), along a column that leads a UNIQUE key of two, and
// along the only key of a table, a NOT NULL UNIQUE one; and the
// 2,850,000-row comparison below.
//
// Run it with scripts/run-server-bench.sh WindowIndexBench (a private
// server, Release build); each table is made when a benchmark first needs
// it (minutes for the largest).
#include <benchmark/benchmark.h>
#include <ov/IGVDataSourceDescription.h>
#include <ov/IGVDriver.h>
#include <ov/IGVItemDescription.h>
#include <ov/IGVTable.h>
#include <ovhost/Context.h>
#include <ovhost/RecordFields.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BenchServer.h"
#include "driver/ClientLibraryEntries.h"
#include "hostvalues/Any.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVZBRecord.h"

namespace {

using namespace ovbench;

long RowCount() {
  const char* text = std::getenv("OV_WINDOW_ROWS");
  const long rows = text != nullptr ? std::atol(text) : 0;
  return rows > 0 ? rows : 1000000;
}

// One table per key kind: its name's kind, its key's columns and indexes,
// and the SELECT list over seq (the row number) that fills them; a table of
// a shape of its own gives its whole column list (`table`, `values` then
// the whole SELECT list) and may have a number of rows of its own.
struct STableKind {
  const char* kind;
  const wchar_t* columns;
  const wchar_t* values;
  const wchar_t* table = nullptr;
  long rows = 0;  // 0: RowCount()
};
// The rows of the 2,850,000-row comparison: a primary key of two columns,
// 8 rows a group of its first, beside the same rows under a primary key of
// one column.
constexpr long kBigRows = 2850000;
constexpr const wchar_t* kPairValues =
    L"seq DIV 8 AS a, seq % 8 AS b, seq * 7 AS n, CONCAT('c', seq % 977) AS c";
constexpr STableKind kKinds[] = {
    {"int", L"k INT NOT NULL, KEY k (k)", L"seq % 50000 AS k"},
    {"enum",
     L"k "
     L"ENUM('alpha','bravo','charlie','delta','echo','foxtrot','golf','hotel','india','juliet','kilo','lima',"
     L"'mike','november','oscar','papa','quebec','romeo','sierra','tango','zulu') NOT NULL, KEY k (k)",
     L"1 + seq % 21 AS k"},
    {"set", L"k SET('x','b','m','q','r') NOT NULL, KEY k (k)", L"seq % 32 AS k"},
    {"ci", L"k VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci NOT NULL, KEY k (k)",
     L"CONCAT(IF(seq % 2, '\u00c9t', 'et'), seq % 50000) AS k"},
    {"latin1", L"k VARCHAR(40) CHARACTER SET latin1 NOT NULL, KEY k (k)",
     L"CONCAT('\u00e9t\u00e9 ', seq % 50000) AS k"},
    {"datetime6", L"k DATETIME(6) NOT NULL, KEY k (k)",
     L"'2020-01-01 00:00:00.000001' + INTERVAL (seq % 50000) SECOND AS k"},
    {"inet6", L"k INET6 NOT NULL, KEY k (k)", L"CONCAT('2001:db8::', HEX(seq % 50000)) AS k"},
    {"composite", L"a INT NOT NULL, b VARCHAR(20) NOT NULL, KEY kab (a, b)",
     L"seq % 1000 AS a, CONCAT('b', seq % 97) AS b"},
    {"dense", L"v VARCHAR(20) NOT NULL, KEY v (v)", L"IF(seq % 5 = 0, 'other', 'match') AS v"},
    // A browse along the first part of a primary key of two columns.
    {"pk2", nullptr, kPairValues,
     L"a INT NOT NULL, b INT NOT NULL, n INT NOT NULL, c VARCHAR(20) NOT NULL, PRIMARY KEY (a, b)"},
    // Along a column that leads a UNIQUE key of two, beside a primary key.
    {"unique_ab", nullptr, L"seq AS id, seq * 7 AS n, seq DIV 8 AS a, (seq * 5) % 8 AS b",
     L"id INT NOT NULL PRIMARY KEY, n INT NOT NULL, a INT NOT NULL, b INT NOT NULL, UNIQUE KEY ab (a, b)"},
    // Along the only key of a table, a NOT NULL UNIQUE one.
    {"only_unique", nullptr, L"seq AS u, seq * 7 AS n, CONCAT('c', seq % 977) AS c",
     L"u INT NOT NULL, n INT NOT NULL, c VARCHAR(20) NOT NULL, UNIQUE KEY u (u)"},
    {"pk2_big", nullptr, kPairValues,
     L"a INT NOT NULL, b INT NOT NULL, n INT NOT NULL, c VARCHAR(20) NOT NULL, PRIMARY KEY (a, b)", kBigRows},
    {"pk1_big", nullptr, kPairValues,
     L"a INT NOT NULL, b INT NOT NULL, n INT NOT NULL, c VARCHAR(20) NOT NULL, PRIMARY KEY (n)", kBigRows},
};

const STableKind* Kind(const char* kind) {
  for (const STableKind& one : kKinds)
    if (std::strcmp(one.kind, kind) == 0) return &one;
  return nullptr;
}

long KindRows(const char* kind) {
  const STableKind* one = Kind(kind);
  return one != nullptr && one->rows > 0 ? one->rows : RowCount();
}

std::wstring TableName(const char* kind) {
  const std::string narrow = std::string("window_") + kind + "_" + std::to_string(KindRows(kind));
  return std::wstring(narrow.begin(), narrow.end());
}

class CWindowServer : public CBenchDriver {
 public:
  static CWindowServer& Get() {
    static CWindowServer server;
    return server;
  }

  // The table of `kind`, made and filled on its first use (in one
  // statement, which does nothing when the table is there from an earlier
  // run); false when it could not be.
  bool bTable(const char* kind) {
    if (!m_bReady) return false;
    const STableKind* one = Kind(kind);
    if (one == nullptr) return false;
    if (m_made.count(kind) != 0) return true;
    const std::wstring table = TableName(kind);
    const std::wstring columns =
        one->table != nullptr ? std::wstring(one->table)
                              : L"id INT NOT NULL PRIMARY KEY, n INT NOT NULL, " + std::wstring(one->columns);
    const std::wstring values = one->table != nullptr
                                    ? std::wstring(one->values)
                                    : L"seq AS id, seq * 7 AS n, " + std::wstring(one->values);
    if (!bRun(L"CREATE TABLE IF NOT EXISTS " + table + L" (" + columns + L") ENGINE=InnoDB SELECT " + values +
              L" FROM seq_1_to_" + std::to_wstring(KindRows(kind))) ||
        !bRun(L"ANALYZE TABLE " + table))
      return false;
    m_made.insert(kind);
    return true;
  }

 private:
  CWindowServer() : CBenchDriver("scripts/run-server-bench.sh WindowIndexBench", L"ov_bench") {
    m_bReady = bOpened();
  }
  std::set<std::string> m_made;
};

bool Prepare(benchmark::State& state, const char* kind) {
  CWindowServer& server = CWindowServer::Get();
  const bool ready = server.bTable(kind);
  if (!ready) state.SkipWithError(server.Problem().empty() ? "no such table kind" : server.Problem().c_str());
  return ready;
}

// ---- The statements the driver sends ----

std::vector<std::string>* g_recorded = nullptr;
PFN_mysql_real_query g_pfnSent = nullptr;

// The SELECTs of the browsed tables (not those of their descriptions or
// their opens).
int OV_CLIENT_CALL RecordQuery(MYSQL* handle, const char* query, unsigned long length) {
  if (g_recorded != nullptr && length > 7 && std::strncmp(query, "SELECT ", 7) == 0) {
    std::string sql(query, length);
    if (sql.find(" FROM `window_") != std::string::npos) g_recorded->push_back(std::move(sql));
  }
  return g_pfnSent(handle, query, length);
}

// Records the SELECTs sent while it lives.
class CRecording {
 public:
  explicit CRecording(std::vector<std::string>* into) {
    g_recorded = into;
    g_pfnSent = g_pfn_mysql_real_query;
    g_pfn_mysql_real_query = &RecordQuery;
  }
  ~CRecording() {
    g_pfn_mysql_real_query = g_pfnSent;
    g_recorded = nullptr;
  }
  CRecording(const CRecording&) = delete;
  CRecording& operator=(const CRecording&) = delete;
};

// ---- The server's counters ----

struct SCounters {
  long long rndNext = 0, sortRows = 0, readNext = 0, readPrev = 0, readKey = 0, selects = 0;
  SCounters operator-(const SCounters& o) const {
    return {rndNext - o.rndNext, sortRows - o.sortRows, readNext - o.readNext,
            readPrev - o.readPrev, readKey - o.readKey,   selects - o.selects};
  }
};

SCounters ReadCounters() {
  MYSQL* handle = CWindowServer::Get().pclConnection()->pGetHandle();
  static const char kQuery[] =
      "SHOW GLOBAL STATUS WHERE Variable_name IN ('Handler_read_rnd_next','Sort_rows','Handler_read_next',"
      "'Handler_read_prev','Handler_read_key')";
  SCounters counters;
  if (g_pfn_mysql_real_query(handle, kQuery, sizeof kQuery - 1) != 0) return counters;
  MYSQL_RES* result = g_pfn_mysql_store_result(handle);
  if (result == nullptr) return counters;
  while (MYSQL_ROW row = g_pfn_mysql_fetch_row(result)) {
    const long long value = std::atoll(row[1]);
    const std::string name = row[0];
    if (name == "Handler_read_rnd_next") counters.rndNext = value;
    if (name == "Sort_rows") counters.sortRows = value;
    if (name == "Handler_read_next") counters.readNext = value;
    if (name == "Handler_read_prev") counters.readPrev = value;
    if (name == "Handler_read_key") counters.readKey = value;
  }
  g_pfn_mysql_free_result(result);
  return counters;
}

// What one reading of the counters adds to them itself.
const SCounters& ReadingCost() {
  static const SCounters cost = [] {
    const SCounters first = ReadCounters();
    return ReadCounters() - first;
  }();
  return cost;
}

// The counters of whatever `run` sends.
template <class F>
SCounters Counted(F run) {
  const SCounters& cost = ReadingCost();
  const SCounters before = ReadCounters();
  run();
  return ReadCounters() - before - cost;
}

// ---- The browses ----

struct SBrowse {
  const char* name;     // the browse's label
  const char* kind;     // its table's
  const wchar_t* item;  // the key
  bool backward;
  bool search;  // the dense search of 'match' along the key
};

// The counters of each browse and kind, for the table at the end.
std::map<std::string, SCounters>& Results() {
  static std::map<std::string, SCounters> results;
  return results;
}
// The statements each browse sent, for the raw runs.
std::map<std::string, std::vector<std::string>>& Sent() {
  static std::map<std::string, std::vector<std::string>> sent;
  return sent;
}

void ReportCounters(benchmark::State& state, const SCounters& c, long rows) {
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
  state.counters["rnd_next"] = static_cast<double>(c.rndNext);
  state.counters["sort_rows"] = static_cast<double>(c.sortRows);
  state.counters["read_next"] = static_cast<double>(c.readNext);
  state.counters["read_prev"] = static_cast<double>(c.readPrev);
  state.counters["read_key"] = static_cast<double>(c.readKey);
  state.counters["selects"] = static_cast<double>(c.selects);
}

constexpr eGV_PARSEDIRECTION kFirst = static_cast<eGV_PARSEDIRECTION>(0);
constexpr eGV_PARSEDIRECTION kLast = static_cast<eGV_PARSEDIRECTION>(1);
constexpr eGV_PARSEDIRECTION kNext = static_cast<eGV_PARSEDIRECTION>(2);
constexpr eGV_PARSEDIRECTION kPrevious = static_cast<eGV_PARSEDIRECTION>(3);
constexpr eGV_LOCKTYPE kNoLock = static_cast<eGV_LOCKTYPE>(0);

// One browse through the table's slots; the rows read, -1 on a failure.
long BrowseOnce(IGVTable* table, IGVItemDescription** items, int count, const SBrowse& browse, CGVError* error) {
  ovhost::Context context(1, 1);
  if (table->bZOuvre(&context, static_cast<eGV_ACCESS>(0), L"") != 1) return -1;
  eGV_LOCKTYPE granted{};
  int moved = 0;
  if (browse.search) {
    CAny value;
    value.__nSetString(L"match", 5, nullptr);
    moved = table->bZRecherche(&context, browse.item, &value, 0, 1, kNoLock, &granted, browse.backward ? 0 : 1, 0u);
  } else {
    moved = table->bZLitxxx(&context, browse.item, browse.backward ? kLast : kFirst, 1, kNoLock, &granted, 0u);
  }
  long read = 0;
  CAny value;
  while (moved == 1) {
    int outside = 1;
    table->bZEnDehors(&context, browse.item, &outside);
    if (outside) break;
    if (browse.search) {
      int found = 0;
      table->bEvalZTrouve(&context, browse.item, &found, nullptr);
      if (!found) break;
    }
    CGVZBRecord* record = nullptr;
    if (table->bGetRecord(&context, &record) != 1) break;
    for (int i = 0; i < count; ++i) {
      record->vGetItemValue(&value, items[i], 0, error);
      benchmark::DoNotOptimize(value);
    }
    ovhost::ReleaseRecord(record);
    ++read;
    moved = table->bZLitxxx(&context, browse.item, browse.backward ? kPrevious : kNext, 1, kNoLock, &granted, 0u);
  }
  table->bZFerme(&context);
  return read;
}

// The rows a browse should read.
long Expected(const SBrowse& browse) {
  const long rows = KindRows(browse.kind);
  return browse.search ? rows - rows / 5 : rows;
}

void BrowseTable(benchmark::State& state, SBrowse browse) {
  if (!Prepare(state, browse.kind)) return;
  CWindowServer& server = CWindowServer::Get();
  IGVDriver* driver = server.pclDriver();
  IGVDataSourceDescription* description = driver->piGetTableDesc(TableName(browse.kind).c_str(), server.pclHost());
  if (description == nullptr) {
    state.SkipWithError("no description");
    return;
  }
  static_cast<CGVDataSourceDescription*>(description)->UpdateRecordSize();
  std::vector<IGVItemDescription*> items;
  for (int i = 0; i < description->nGetNumItems(); ++i) {
    IGVItemDescription* item = description->piGVGetItem(i);
    if (item == nullptr) continue;
    if (item->bIsComposedKey()) {
      item->nExternalRelease();
      continue;
    }
    items.push_back(item);
  }
  IGVTable* table = driver->piGetTable(server.pclHost(), description);
  CGVError* error = new CGVError();
  error->AddRef();
  long rows = 0;
  SCounters counters;
  std::vector<std::string> sent;
  for (auto _ : state) {
    long read = 0;
    sent.clear();
    counters = Counted([&] {
      CRecording recording(&sent);
      read = table != nullptr ? BrowseOnce(table, items.data(), static_cast<int>(items.size()), browse, error) : -1;
    });
    counters.selects = static_cast<long long>(sent.size());
    if (read != Expected(browse)) {
      state.SkipWithError(read < 0 ? "the table did not open" : "not every row was read");
      break;
    }
    rows += read;
  }
  Sent()[browse.name] = sent;
  Results()[std::string(browse.name) + " Table"] = counters;
  if (table != nullptr) table->nExternalRelease();
  for (IGVItemDescription* item : items) item->nExternalRelease();
  description->nExternalRelease();
  error->nRelease();
  ReportCounters(state, counters, rows);
}

// The statement without the index it names.
std::string Unhinted(const std::string& sql) {
  static const std::string kHint = " FORCE INDEX (`";
  const size_t start = sql.find(kHint);
  if (start == std::string::npos) return sql;
  // The name ends at a backquote not doubled, the hint at the ')' after it.
  size_t at = start + kHint.size();
  while (at < sql.size() && !(sql[at] == '`' && (at + 1 >= sql.size() || sql[at + 1] != '`')))
    at += sql[at] == '`' ? 2 : 1;
  return sql.substr(0, start) + sql.substr(std::min(sql.size(), at + 2));
}

// Raw: the statements of the browse through the client library (each
// result stored and walked), as sent or without their index.
void BrowseRaw(benchmark::State& state, SBrowse browse, bool unhinted) {
  if (!Prepare(state, browse.kind)) return;
  const auto found = Sent().find(browse.name);
  if (found == Sent().end() || found->second.empty()) {
    state.SkipWithError("run the browse's Table benchmark first (its statements are replayed)");
    return;
  }
  std::vector<std::string> statements = found->second;
  if (unhinted) {
    if (statements.size() > 3) statements.resize(3);
    for (std::string& sql : statements) sql = Unhinted(sql);
  }
  MYSQL* handle = CWindowServer::Get().pclConnection()->pGetHandle();
  long rows = 0;
  SCounters counters;
  for (auto _ : state) {
    long read = 0;
    bool failed = false;
    counters = Counted([&] {
      for (const std::string& sql : statements) {
        if (g_pfn_mysql_real_query(handle, sql.data(), sql.size()) != 0) {
          failed = true;
          return;
        }
        MYSQL_RES* result = g_pfn_mysql_store_result(handle);
        while (MYSQL_ROW fields = g_pfn_mysql_fetch_row(result)) {
          benchmark::DoNotOptimize(fields);
          ++read;
        }
        g_pfn_mysql_free_result(result);
      }
    });
    counters.selects = static_cast<long long>(statements.size());
    if (failed) {
      state.SkipWithError("a statement failed");
      break;
    }
    rows += read;
  }
  Results()[std::string(browse.name) + (unhinted ? " RawUnhinted" : " Raw")] = counters;
  ReportCounters(state, counters, rows);
}

#define OV_WINDOW_CASE(Name, Kind, Item, Backward, Search)                                  \
  void BM_##Name##_Table(benchmark::State& state) {                                         \
    BrowseTable(state, {#Name, Kind, Item, Backward, Search});                              \
  }                                                                                         \
  void BM_##Name##_Raw(benchmark::State& state) {                                           \
    BrowseRaw(state, {#Name, Kind, Item, Backward, Search}, false);                         \
  }                                                                                         \
  void BM_##Name##_RawUnhinted(benchmark::State& state) {                                   \
    BrowseRaw(state, {#Name, Kind, Item, Backward, Search}, true);                          \
  }                                                                                         \
  BENCHMARK(BM_##Name##_Table)->Unit(benchmark::kMillisecond)->MinTime(MinTime());          \
  BENCHMARK(BM_##Name##_Raw)->Unit(benchmark::kMillisecond)->MinTime(MinTime());            \
  BENCHMARK(BM_##Name##_RawUnhinted)->Unit(benchmark::kMillisecond)->MinTime(MinTime())

OV_WINDOW_CASE(IntForward, "int", L"k", false, false);
OV_WINDOW_CASE(IntBackward, "int", L"k", true, false);
OV_WINDOW_CASE(PrimaryForward, "int", L"id", false, false);
OV_WINDOW_CASE(PrimaryBackward, "int", L"id", true, false);
OV_WINDOW_CASE(EnumForward, "enum", L"k", false, false);
OV_WINDOW_CASE(EnumBackward, "enum", L"k", true, false);
OV_WINDOW_CASE(SetForward, "set", L"k", false, false);
OV_WINDOW_CASE(SetBackward, "set", L"k", true, false);
OV_WINDOW_CASE(TextCiForward, "ci", L"k", false, false);
OV_WINDOW_CASE(TextCiBackward, "ci", L"k", true, false);
OV_WINDOW_CASE(Latin1Forward, "latin1", L"k", false, false);
OV_WINDOW_CASE(Latin1Backward, "latin1", L"k", true, false);
OV_WINDOW_CASE(DateTime6Forward, "datetime6", L"k", false, false);
OV_WINDOW_CASE(DateTime6Backward, "datetime6", L"k", true, false);
OV_WINDOW_CASE(Inet6Forward, "inet6", L"k", false, false);
OV_WINDOW_CASE(Inet6Backward, "inet6", L"k", true, false);
OV_WINDOW_CASE(CompositeForward, "composite", L"kab", false, false);
OV_WINDOW_CASE(CompositeBackward, "composite", L"kab", true, false);
OV_WINDOW_CASE(DenseSearchForward, "dense", L"v", false, true);
OV_WINDOW_CASE(DenseSearchBackward, "dense", L"v", true, true);
OV_WINDOW_CASE(PairKeyForward, "pk2", L"a", false, false);
OV_WINDOW_CASE(PairKeyBackward, "pk2", L"a", true, false);
OV_WINDOW_CASE(UniqueLeadForward, "unique_ab", L"a", false, false);
OV_WINDOW_CASE(UniqueLeadBackward, "unique_ab", L"a", true, false);
OV_WINDOW_CASE(OnlyUniqueForward, "only_unique", L"u", false, false);
OV_WINDOW_CASE(OnlyUniqueBackward, "only_unique", L"u", true, false);

// ---- The 2,850,000-row comparison ----
//
// A browse along the first part of a two-column primary key beside the
// same rows browsed along a one-column primary key, and the `mariadb`
// client reading each table whole with --quick for reference: once each,
// in wall-clock time (the server's own work, a sort of every window's
// rows, shows there and not in this program's CPU time).

// The client's command that reads `table` whole (its login from the
// private server's environment); empty without a server.
std::string ClientCommand(const std::wstring& table) {
  const char* socket = std::getenv("OVTEST_MARIADB_SOCKET");
  const char* host = std::getenv("OVTEST_MARIADB_HOST");
  const char* port = std::getenv("OVTEST_MARIADB_PORT");
  const char* user = std::getenv("OVTEST_MARIADB_USER");
  if ((socket == nullptr && host == nullptr) || user == nullptr) return {};
  std::string where = socket != nullptr
                          ? std::string("--socket='") + socket + "'"
                          : std::string("--host='") + host + "' --port='" + (port ? port : "") + "'";
  // The password goes from the environment to the client's: never on its
  // command line.
  return "MYSQL_PWD=\"$OVTEST_MARIADB_PASSWORD\" mariadb --quick --batch --skip-column-names " + where +
         " --user='" + user + "' ov_bench -e 'SELECT a, b, n, c FROM " +
         std::string(table.begin(), table.end()) + "'";
}

void ClientRead(benchmark::State& state, const char* kind) {
  if (!Prepare(state, kind)) return;
  const std::string command = ClientCommand(TableName(kind));
  if (command.empty()) {
    state.SkipWithError("no server in the environment");
    return;
  }
  long rows = 0;
  SCounters counters;
  for (auto _ : state) {
    long read = 0;
    bool failed = false;
    counters = Counted([&] {
      FILE* pipe = popen(command.c_str(), "r");
      if (pipe == nullptr) {
        failed = true;
        return;
      }
      static char buffer[1 << 16];
      size_t got = 0;
      while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        read += static_cast<long>(std::count(buffer, buffer + got, '\n'));
      failed = pclose(pipe) != 0;
    });
    counters.selects = 1;
    if (failed || read != KindRows(kind)) {
      state.SkipWithError(failed ? "the client failed" : "not every row was read");
      break;
    }
    rows += read;
  }
  Results()[std::string(kind) + " Client"] = counters;
  ReportCounters(state, counters, rows);
}

#define OV_BIG_CASE(Name, Kind, Item, Backward)                                              \
  void BM_##Name##_Table(benchmark::State& state) {                                          \
    BrowseTable(state, {#Name, Kind, Item, Backward, false});                                \
  }                                                                                          \
  void BM_##Name##_Raw(benchmark::State& state) {                                            \
    BrowseRaw(state, {#Name, Kind, Item, Backward, false}, false);                           \
  }                                                                                          \
  BENCHMARK(BM_##Name##_Table)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1); \
  BENCHMARK(BM_##Name##_Raw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)

OV_BIG_CASE(BigPairKeyForward, "pk2_big", L"a", false);
OV_BIG_CASE(BigPairKeyBackward, "pk2_big", L"a", true);
OV_BIG_CASE(BigOneKeyForward, "pk1_big", L"n", false);
OV_BIG_CASE(BigOneKeyBackward, "pk1_big", L"n", true);
void BM_BigPairKey_Client(benchmark::State& state) { ClientRead(state, "pk2_big"); }
void BM_BigOneKey_Client(benchmark::State& state) { ClientRead(state, "pk1_big"); }
BENCHMARK(BM_BigPairKey_Client)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_BigOneKey_Client)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The counters of every browse run, each beside the INT key's of the same
// direction and kind.
void PrintCounters() {
  if (Results().empty()) return;
  std::printf("\nServer counters per browse (%ld rows; INT key's in brackets)\n", RowCount());
  std::printf("%-32s %14s %12s %14s %14s %10s %8s\n", "browse", "rnd_next", "sort_rows", "read_next", "read_prev",
              "read_key", "selects");
  for (const auto& [name, c] : Results()) {
    const bool backward = name.find("Backward") != std::string::npos;
    if (name.find(' ') == std::string::npos) continue;
    const std::string kind = name.substr(name.find(' '));
    const auto reference = Results().find(std::string(backward ? "IntBackward" : "IntForward") + kind);
    const SCounters r = reference != Results().end() ? reference->second : SCounters{};
    auto cell = [](long long value, long long other) {
      return std::to_string(value) + " [" + std::to_string(other) + "]";
    };
    std::printf("%-32s %14s %12s %14s %14s %10s %8s\n", name.c_str(), cell(c.rndNext, r.rndNext).c_str(),
                cell(c.sortRows, r.sortRows).c_str(), cell(c.readNext, r.readNext).c_str(),
                cell(c.readPrev, r.readPrev).c_str(), std::to_string(c.readKey).c_str(),
                std::to_string(c.selects).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintCounters();
  benchmark::Shutdown();
  return 0;
}
