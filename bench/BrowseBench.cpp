// A table browsed the host's way beside the raw client library reading the
// same rows, in the same run and on the same server.
//
// The table: 200,000 rows of an integer key, an integer with 1,000 rows a
// value (a non-unique key), a VARCHAR, a DECIMAL, a DATETIME and a nullable
// TEXT, its texts in the server's character set (utf8mb4 on the private
// server). OV_BROWSE_ROWS=n browses a table of n rows instead
// (browse_<n>), e.g. 1000000 to see that the peak memory of a browse does
// not grow with the table. The same table with its texts in latin1
// (browse_<n>_latin1) is browsed by the Latin1 cases (ByKeyForwardLatin1),
// through the table only: its texts go to a code-page item.
//
// Table: the driver's IGVTable by its slots, as the host calls them: the
// server's description (piGetTableDesc), the table (piGetTable), bZOuvre,
// then bZLitxxx first (or last) and next (or previous) to the end; after
// each move bZEnDehors, bGetRecord, the five items read from the host's
// record as host values and the memo (note) through bGetBLOB, as the host
// reads a memo. The driver reads the rows in windows: 100 rows,
// then about 1 MiB of rows, each following window a SELECT that starts
// after the last row read.
// Raw: the client library runs the same SELECT texts (the first window,
// then each following window's condition on the last row read, in the
// same sizes), stores each result, walks it and converts every value into
// the same kinds of values (integers, wide texts, a decimal as a real, a
// date and time).
// Odbc: MariaDB's ODBC driver, the peer a host would otherwise use, runs one
// SELECT of the whole table in the browse's order and reads every value by a
// call (bench/OdbcReader.h); built only where unixODBC was found.
//
// Each benchmark reports rows per CPU second and the peak memory that one
// browse adds to the process (peak resident set, reset before the run).
// Run it with scripts/run-browse-bench.sh (a private server, Release build).
#include <benchmark/benchmark.h>
#include <ov/IGVDataSourceDescription.h>
#include <ov/IGVDriver.h>
#include <ov/IGVItemDescription.h>
#include <ov/IGVTable.h>
#include <ovhost/ConnectionDescription.h>
#include <ovhost/Context.h>
#include <ovhost/RecordFields.h>

#include <algorithm>
#include <charconv>
#include <cwchar>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchServer.h"
#include "RawReader.h"
#ifdef OV_BENCH_ODBC
#include "OdbcReader.h"
#endif
#include "driver/ClientLibraryEntries.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "hostvalues/datetime.h"
#include "mariadb/MySQLConnection.h"
#include "mariadb/MySQLDriver.h"
#include "mariadb/MySQLFieldLayout.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVZBRecord.h"
#include "runtime/GestionMultilangue.h"

namespace {

using namespace ovbench;

constexpr int kItems = 6;
// The last item, note, is the table's only memo: the host reads it through
// the table (bGetBLOB of memo 0), not from the record, whose bytes for a
// memo only say whether it is NULL.
constexpr int kMemoItem = 5;

// The rows of the table browsed, and its name.
long RowCount() {
  const char* text = std::getenv("OV_BROWSE_ROWS");
  const long rows = text != nullptr ? std::atol(text) : 0;
  return rows > 0 ? rows : 200000;
}
std::string TableName(bool latin1 = false) {
  const long rows = RowCount();
  const std::string name = rows == 200000 ? std::string("browse_200k") : "browse_" + std::to_string(rows);
  return latin1 ? name + "_latin1" : name;
}
std::wstring WideTableName(bool latin1 = false) {
  const std::string name = TableName(latin1);
  return std::wstring(name.begin(), name.end());
}
std::string Columns() { return "SELECT `id`,`grp`,`name`,`amount`,`created`,`note` FROM `" + TableName() + "`"; }

// The driver, a connection for the raw reader, and the table made once per
// server.
class CBenchServer : public CBenchDriver {
 public:
  static CBenchServer& Get() {
    static CBenchServer server;
    return server;
  }

 private:
  CBenchServer() : CBenchDriver("scripts/run-browse-bench.sh", L"ov_bench") {
    if (!bOpened()) return;
    m_bReady = bMakeTable(WideTableName(), L"") && bMakeTable(WideTableName(true), L" CHARACTER SET latin1");
  }

  bool bMakeTable(const std::wstring& table, const wchar_t* characterSet) {
    return bRun(L"CREATE TABLE IF NOT EXISTS " + table +
                L" (id INT PRIMARY KEY, grp INT NOT NULL, name "
                L"VARCHAR(60), amount DECIMAL(12,2), created DATETIME, note TEXT NULL, KEY (grp)) "
                L"ENGINE=InnoDB" +
                characterSet) &&
           bRun(L"INSERT IGNORE INTO " + table +
                L" SELECT seq, seq % 1000, CONCAT('name \u00e9t\u00e9 ', seq), "
                L"seq * 1.25, '2020-01-01 00:00:00' + INTERVAL seq SECOND, IF(seq % 3 = 0, NULL, "
                L"CONCAT('a note of some length for row ', seq)) FROM seq_1_to_" +
                std::to_wstring(RowCount()));
  }
};

bool Prepare(benchmark::State& state) {
  CBenchServer& server = CBenchServer::Get();
  if (!server.bReady()) state.SkipWithError(server.Problem().c_str());
  return server.bReady();
}

// A browse: along the key or the non-unique item, forward or backward, of
// the table in the server's character set or in latin1.
struct SBrowse {
  const wchar_t* item;
  bool backward;
  bool latin1 = false;
};

constexpr eGV_PARSEDIRECTION kFirst = static_cast<eGV_PARSEDIRECTION>(0);
constexpr eGV_PARSEDIRECTION kLast = static_cast<eGV_PARSEDIRECTION>(1);
constexpr eGV_PARSEDIRECTION kNext = static_cast<eGV_PARSEDIRECTION>(2);
constexpr eGV_PARSEDIRECTION kPrevious = static_cast<eGV_PARSEDIRECTION>(3);

// Table: the host's calls, each through the interface's own slot.
void BrowseTable(benchmark::State& state, SBrowse browse) {
  if (!Prepare(state)) return;
  CBenchServer& server = CBenchServer::Get();
  IGVDriver* driver = server.pclDriver();
  IGVDataSourceDescription* description =
      driver->piGetTableDesc(WideTableName(browse.latin1).c_str(), server.pclHost());
  if (description == nullptr) {
    state.SkipWithError("no description");
    return;
  }
  // The host lays its records out.
  static_cast<CGVDataSourceDescription*>(description)->UpdateRecordSize();
  IGVItemDescription* items[kItems];
  for (int i = 0; i < kItems; ++i) items[i] = description->piGVGetItem(i);
  IGVTable* table = driver->piGetTable(server.pclHost(), description);
  ovhost::Context context(1, 1);
  CGVError* error = new CGVError();
  error->AddRef();
  CAny values[kItems];
  long rows = 0;
  long peakKB = 0;
  for (auto _ : state) {
    ResetPeak();
    const long base = StatusKB("VmRSS");
    long read = 0;
    if (table == nullptr || table->bZOuvre(&context, static_cast<eGV_ACCESS>(0), L"") != 1) {
      state.SkipWithError("the table did not open");
      break;
    }
    eGV_LOCKTYPE granted{};
    const eGV_LOCKTYPE noLock = static_cast<eGV_LOCKTYPE>(0);
    int moved = table->bZLitxxx(&context, browse.item, browse.backward ? kLast : kFirst, 1, noLock, &granted, 0u);
    while (moved == 1) {
      int outside = 1;
      table->bZEnDehors(&context, browse.item, &outside);
      if (outside) break;
      CGVZBRecord* record = nullptr;
      if (table->bGetRecord(&context, &record) != 1) break;
      for (int i = 0; i < kMemoItem; ++i) {
        record->vGetItemValue(&values[i], items[i], 0, error);
        benchmark::DoNotOptimize(values[i]);
      }
      ovhost::ReleaseRecord(record);
      if (table->bGetBLOB(&context, 0, &values[kMemoItem]) != 1) break;
      benchmark::DoNotOptimize(values[kMemoItem]);
      ++read;
      moved = table->bZLitxxx(&context, browse.item, browse.backward ? kPrevious : kNext, 1, noLock, &granted, 0u);
    }
    table->bZFerme(&context);
    peakKB = std::max(peakKB, StatusKB("VmHWM") - base);
    if (read != RowCount()) state.SkipWithError("not every row was read");
    rows += read;
  }
  if (table != nullptr) table->nExternalRelease();
  for (IGVItemDescription* item : items)
    if (item != nullptr) item->nExternalRelease();
  description->nExternalRelease();
  error->nRelease();
  Report(state, rows, peakKB);
}

bool bByKey(SBrowse browse) { return std::wcscmp(browse.item, L"id") == 0; }

// The browse's order, with the driver's text.
std::string OrderBy(SBrowse browse) {
  const char* direction = browse.backward ? " DESC" : "";
  return bByKey(browse) ? std::string(" ORDER BY 1") + direction
                        : std::string(" ORDER BY 2") + direction + ",1" + direction;
}

// The SELECT of a window: after (or before) the last row read, in the
// browse's order, with the driver's texts.
std::string WindowText(SBrowse browse, const SRawRow* last, long limit) {
  const bool byKey = bByKey(browse);
  std::string text = Columns();
  if (last != nullptr) {
    const char* op = browse.backward ? "<" : ">";
    const std::string id = std::to_string(last->id);
    if (byKey) {
      text += std::string(" WHERE `id`") + op + id;
    } else {
      const std::string group = std::to_string(last->group);
      text += std::string(" WHERE `grp`") + op + group + " OR `grp`=" + group + " AND `id`" + op + id;
    }
  }
  return text + OrderBy(browse) + " LIMIT " + std::to_string(limit);
}

// Raw: the same windows through the client library.
void BrowseRaw(benchmark::State& state, SBrowse browse) {
  if (!Prepare(state)) return;
  MYSQL* handle = CBenchServer::Get().pclConnection()->pGetHandle();
  SRawRow row;
  long rows = 0;
  long peakKB = 0;
  for (auto _ : state) {
    ResetPeak();
    const long base = StatusKB("VmRSS");
    long read = 0;
    uint64_t longest = 0;
    bool first = true;
    for (;;) {
      const long limit = WindowRows(longest);
      const long inWindow = ReadWindow(handle, WindowText(browse, first ? nullptr : &row, limit), &row, &longest);
      if (inWindow < 0) {
        state.SkipWithError("the query failed");
        break;
      }
      read += inWindow;
      first = false;
      if (inWindow < limit) break;
    }
    peakKB = std::max(peakKB, StatusKB("VmHWM") - base);
    if (read != RowCount()) state.SkipWithError("not every row was read");
    rows += read;
  }
  Report(state, rows, peakKB);
}

// Odbc: the whole table in one SELECT through the ODBC driver.
void BrowseOdbc(benchmark::State& state, SBrowse browse) {
#ifdef OV_BENCH_ODBC
  if (!Prepare(state)) return;
  static COdbcReader reader("ov_bench");
  if (!reader.bConnected()) {
    state.SkipWithError(reader.Problem().c_str());
    return;
  }
  const std::string sql = Columns() + OrderBy(browse);
  long rows = 0;
  long peakKB = 0;
  for (auto _ : state) {
    ResetPeak();
    const long base = StatusKB("VmRSS");
    const long read = reader.ReadAll(sql);
    if (read < 0) {
      state.SkipWithError(reader.Problem().c_str());
      break;
    }
    peakKB = std::max(peakKB, StatusKB("VmHWM") - base);
    if (read != RowCount()) state.SkipWithError("not every row was read");
    rows += read;
  }
  Report(state, rows, peakKB);
#else
  (void)browse;
  state.SkipWithError("built without the ODBC peer: unixODBC (unixodbc-dev) was not found");
#endif
}

#define OV_BROWSE_CASE(Name, Item, Backward)                                                          \
  void BM_##Name##_Table(benchmark::State& state) { BrowseTable(state, SBrowse{Item, Backward}); } \
  void BM_##Name##_Raw(benchmark::State& state) { BrowseRaw(state, SBrowse{Item, Backward}); }     \
  void BM_##Name##_Odbc(benchmark::State& state) { BrowseOdbc(state, SBrowse{Item, Backward}); }   \
  BENCHMARK(BM_##Name##_Table)->Unit(benchmark::kMillisecond)->MinTime(MinTime());                 \
  BENCHMARK(BM_##Name##_Raw)->Unit(benchmark::kMillisecond)->MinTime(MinTime());                   \
  BENCHMARK(BM_##Name##_Odbc)->Unit(benchmark::kMillisecond)->MinTime(MinTime())

OV_BROWSE_CASE(ByKeyForward, L"id", false);
OV_BROWSE_CASE(ByKeyBackward, L"id", true);
OV_BROWSE_CASE(ByGroupForward, L"grp", false);
OV_BROWSE_CASE(ByGroupBackward, L"grp", true);

#define OV_BROWSE_LATIN1_CASE(Name, Item, Backward)       \
  void BM_##Name##Latin1_Table(benchmark::State& state) { \
    BrowseTable(state, SBrowse{Item, Backward, true});    \
  }                                                       \
  BENCHMARK(BM_##Name##Latin1_Table)->Unit(benchmark::kMillisecond)->MinTime(MinTime())

OV_BROWSE_LATIN1_CASE(ByKeyForward, L"id", false);
OV_BROWSE_LATIN1_CASE(ByKeyBackward, L"id", true);
OV_BROWSE_LATIN1_CASE(ByGroupForward, L"grp", false);
OV_BROWSE_LATIN1_CASE(ByGroupBackward, L"grp", true);

}  // namespace

BENCHMARK_MAIN();
