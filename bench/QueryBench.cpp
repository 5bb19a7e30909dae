// The 200,000-row benchmark table read as a host query through the host's
// table beside the raw client library running the same SELECT texts, in the
// same run and on the same server.
//
// Table: the host's SQL engine parses "SELECT id, grp, name, amount,
// created, note FROM browse_200k"; the driver runs it
// (bZExecuteRequeteSQLEx) and the host reads the query's table by its
// slots: bZLitxxx first along the default item, then next to the end;
// after each move bZEnDehors, bGetRecord, the five items read from the
// host's record as host values and the memo by bGetBLOB; then bZFerme and
// bFreeDataSource.
// Raw: the client library runs the texts the driver sends for the query,
// stores each result and converts every row into the same kinds of values
// (RawReader.h).
//
// AsWritten: the same query sent as the host wrote it (mode 4): the driver
// runs the text once and keeps every row in the query's table cache; the
// raw side runs the same text once and stores its result.
//
// Each benchmark reports rows per CPU second, the peak memory one read adds
// to the process and the page faults of a read (pages the system handed
// out at their first touch: fresh memory costs that much more than reused
// memory).
//
// CacheMemory: the query sent as written, read once whole; then the heap
// its table cache holds beside the bytes of what it holds: every row's
// host-layout record (values and their null bytes), its identity and its
// memo value (the text in UTF-16). The goal: memory_ratio at most 1.25.
//
// Run it with scripts/run-server-bench.sh QueryBench (a private server,
// Release build).
#include <benchmark/benchmark.h>
#include <ov/GVWriteParseFlags.h>
#include <ov/IGVDataSourceDescription.h>
#include <ov/IGVDriver.h>
#include <ov/IGVItemDescription.h>
#include <ov/IGVTable.h>
#include <ovhost/Context.h>
#include <ovhost/RecordFields.h>
#include <ovhost/SQLEngine.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>

#include "BenchServer.h"
#include "RawReader.h"
#include "access/GVDataAccess.h"
#include "access/GVRecordCache.h"
#include "access/GVStatement.h"
#include "access/GVTable.h"
#include "access/GVTableCache.h"
#include "hostvalues/Any.h"
#include "model/GVColumn.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVRecord.h"
#include "model/GVRecordId.h"
#include "model/GVRecordValue.h"
#include "model/GVZBRecord.h"
#include "runtime/XYString.h"

namespace {

using namespace ovbench;

constexpr const wchar_t* kQuery = L"SELECT id, grp, name, amount, created, note FROM browse_200k";

// The driver, the table, and the host's catalog knowing the table.
class CQueryServer : public CBenchDriver {
 public:
  static CQueryServer& Get() {
    static CQueryServer server;
    return server;
  }
  ~CQueryServer() {
    for (IGVItemDescription* item : m_items)
      if (item != nullptr) item->nExternalRelease();
    if (m_pDescription != nullptr) m_pDescription->nExternalRelease();
  }
  const ovhost::SQLCatalog& Catalog() const { return m_catalog; }

 private:
  CQueryServer() : CBenchDriver("scripts/run-server-bench.sh QueryBench", L"ov_bench") {
    if (!bOpened() || !bRun(kTable200kCreate) || !bRun(kTable200kFill)) return;
    m_pDescription = pclDriver()->piGetTableDesc(L"browse_200k", pclHost());
    if (m_pDescription == nullptr) return;
    static_cast<CGVDataSourceDescription*>(m_pDescription)->UpdateRecordSize();
    // The host's engine types: integers 5, texts 2, the memo 15, the
    // others as the description says (41).
    const int types[kTable200kItems] = {5, 5, 2, 41, 41, 15};
    ovhost::SQLCatalogTable table{L"browse_200k", L"browse_200k", m_pDescription, {}};
    for (int i = 0; i < kTable200kItems; ++i) {
      m_items[i] = m_pDescription->piGVGetItem(kTable200kItemNames[i]);
      if (m_items[i] == nullptr) return;
      table.items.push_back({kTable200kItemNames[i], types[i], m_items[i]->nGetItemSize(), m_items[i]});
    }
    m_catalog.AddTable(table);
    m_bReady = true;
  }
  IGVDataSourceDescription* m_pDescription = nullptr;
  IGVItemDescription* m_items[kTable200kItems] = {};
  ovhost::SQLCatalog m_catalog;
};

bool Prepare(benchmark::State& state) {
  CQueryServer& server = CQueryServer::Get();
  if (!server.bReady()) state.SkipWithError(server.Problem().c_str());
  return server.bReady();
}

constexpr eGV_LOCKTYPE kNoLock = static_cast<eGV_LOCKTYPE>(0);
// The query's memo item (note) and its memo number.
constexpr int kNoteItem = 5;
constexpr unsigned kNoteMemo = 0;

// What a query's table cache holds and what it takes, in bytes.
struct SCacheMemory {
  double records = 0;     // host-layout records
  double identities = 0;  // the rows' identities, serialised
  double memos = 0;       // memo values, as UTF-16 text
  double heap = 0;        // the table cache's rows, as its heap
  double Held() const { return records + identities + memos; }
};

// Adds what the current row holds: its host-layout record, its identity
// and its memo value read (`note`).
void AddHeldBytes(IGVTable* query, ovhost::Context* context, CGVZBRecord* record, const CAny& note,
                  SCacheMemory* memory) {
  memory->records += record->nGetBlockLength();
  CGVDataAccess* dataAccess = static_cast<CGVTable*>(query)->_pclFindDataAccess(context);
  if (dataAccess != nullptr) {
    const CGVRecord* current = dataAccess->pclGetCurrentRecordNoRef();
    CGVRecordValue* value = current != nullptr ? current->pclGetCurrentRecordValue() : nullptr;
    CGVRecordId* id = value != nullptr ? value->pclGetRecordId() : nullptr;
    if (id != nullptr) memory->identities += static_cast<double>(id->nGetSerializedSize());
    dataAccess->nRelease();
  }
  if (!note.bIsNull()) {
    CAny copy(note);
    CXYString<wchar_t> text;
    if (copy.__nFillString(&text, nullptr) == 0) {
      for (int i = 0; i < text.nGetLongueur(); ++i) memory->memos += text.pszGet()[i] > 0xFFFF ? 4 : 2;
    }
  }
}

// The heap of the query's table cache: its complete cache, or the record
// cache its filling statement fills.
double CacheHeapBytes(IGVTable* query, ovhost::Context* context) {
  CGVDataAccess* dataAccess = static_cast<CGVTable*>(query)->_pclFindDataAccess(context);
  if (dataAccess == nullptr) return 0;
  const CGVTableCache* tableCache = dataAccess->pclGetTableCacheNoRef();
  const CGVRecordCache* cache = nullptr;
  if (tableCache != nullptr) {
    cache = tableCache->pclGetFullCacheNoRef();
    if (cache == nullptr && tableCache->pclGetStatementParseNoRef() != nullptr)
      cache = tableCache->pclGetStatementParseNoRef()->pclGetRecordCacheNoRef();
  }
  const double heap = cache != nullptr ? static_cast<double>(cache->nGetHeapBytes()) : 0;
  dataAccess->nRelease();
  return heap;
}

// The query's rows read the host's way; the count read, -1 when the query
// did not run. With `memory`, what its table cache holds and takes, once
// every row is read.
long ReadQuery(CQueryServer& server, ovhost::Context* context, CGVError* error, unsigned mode,
               SCacheMemory* memory = nullptr) {
  ovhost::SQLParseError parseError;
  ISQLParserInformation* parsed = ovhost::ParseQuery(kQuery, server.Catalog(), nullptr, &parseError);
  if (parsed == nullptr) return -1;
  IGVTable* query = nullptr;
  IGVDriver* driver = server.pclDriver();
  const int ran =
      driver->bZExecuteRequeteSQLEx(&query, context, L"Q1", server.pclHost(), parsed, mode, nullptr);
  parsed->nRelease();
  if (ran != 1 || query == nullptr) return -1;
  IGVDataSourceDescription* description = query->piGetDataSourceDescription();
  IGVItemDescription* items[kTable200kItems];
  for (int i = 0; i < kTable200kItems; ++i) items[i] = description->piGVGetItem(i);
  CAny values[kTable200kItems];
  long read = 0;
  eGV_LOCKTYPE granted{};
  int moved = query->bZLitxxx(context, nullptr, static_cast<eGV_PARSEDIRECTION>(0), 1, kNoLock, &granted,
                              GV_WPF_DEFAULT_ITEM);
  while (moved == 1) {
    int outside = 1;
    query->bZEnDehors(context, nullptr, &outside);
    if (outside) break;
    CGVZBRecord* record = nullptr;
    if (query->bGetRecord(context, &record) != 1) break;
    // The items from the host's record; the memo (note) through the
    // table's memo read, as the host reads a memo.
    for (int i = 0; i < kTable200kItems; ++i) {
      if (i == kNoteItem) {
        query->bGetBLOB(context, kNoteMemo, &values[i]);
      } else {
        record->vGetItemValue(&values[i], items[i], 0, error);
      }
      benchmark::DoNotOptimize(values[i]);
    }
    if (memory != nullptr) AddHeldBytes(query, context, record, values[kNoteItem], memory);
    ovhost::ReleaseRecord(record);
    ++read;
    moved = query->bZLitxxx(context, nullptr, static_cast<eGV_PARSEDIRECTION>(2), 1, kNoLock, &granted, 0u);
  }
  if (memory != nullptr) memory->heap = CacheHeapBytes(query, context);
  query->bZFerme(context);
  for (IGVItemDescription* item : items)
    if (item != nullptr) item->nExternalRelease();
  description->nExternalRelease();
  query->nExternalRelease();
  driver->bFreeDataSource(context, L"Q1", server.pclHost());
  return read;
}

// The process's page faults so far.
long PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

void ReportFaults(benchmark::State& state, long faults) {
  state.counters["faults"] =
      benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

// The table side for a query run in `mode` (0: corrected, 4: as written).
void HostQueryTable(benchmark::State& state, unsigned mode) {
  if (!Prepare(state)) return;
  CQueryServer& server = CQueryServer::Get();
  ovhost::Context context(1, 1);
  CGVError* error = new CGVError();
  error->AddRef();
  long rows = 0;
  long peakKB = 0;
  long faults = 0;
  for (auto _ : state) {
    ResetPeak();
    const long base = StatusKB("VmRSS");
    const long faultsBefore = PageFaults();
    const long read = ReadQuery(server, &context, error, mode);
    faults += PageFaults() - faultsBefore;
    peakKB = std::max(peakKB, StatusKB("VmHWM") - base);
    if (read != kTable200kRows) {
      state.SkipWithError("not every row was read");
      break;
    }
    rows += read;
  }
  error->nRelease();
  Report(state, rows, peakKB);
  ReportFaults(state, faults);
}
void BM_HostQuery_Table(benchmark::State& state) { HostQueryTable(state, 0); }
BENCHMARK(BM_HostQuery_Table)->Unit(benchmark::kMillisecond)->MinTime(MinTime());

// Raw: the driver's texts for the query through the client library: its
// first window (read during the run; the host's first read continues it),
// then each following window after the last row read. The rows read, -1
// when a text failed.
long ReadWindows(MYSQL* handle, SRawRow* row) {
  const std::string select =
      "SELECT `browse_200k`.`id`, `browse_200k`.`grp`, `browse_200k`.`name`, `browse_200k`.`amount`, "
      "`browse_200k`.`created`, `browse_200k`.`note` FROM `browse_200k`";
  long read = 0;
  uint64_t longest = 0;
  for (int window = 0;; ++window) {
    const long limit = WindowRows(longest);
    std::string sql = select;
    if (window > 0) {
      sql += " WHERE `browse_200k`.`id`>";
      AppendNumber(&sql, row->id);
    }
    sql += " ORDER BY 1 LIMIT ";
    AppendNumber(&sql, limit);
    const long inWindow = ReadWindow(handle, sql, row, &longest);
    if (inWindow < 0) return -1;
    read += inWindow;
    if (inWindow < limit) return read;
  }
}

// The raw side of the query corrected (its windows), or sent as written:
// the text run once, its whole result stored and converted.
void HostQueryRaw(benchmark::State& state, bool asWritten) {
  if (!Prepare(state)) return;
  MYSQL* handle = CQueryServer::Get().pclConnection()->pGetHandle();
  const std::string written = "SELECT id, grp, name, amount, created, note FROM browse_200k";
  SRawRow row;
  long rows = 0;
  long peakKB = 0;
  long faults = 0;
  for (auto _ : state) {
    ResetPeak();
    const long base = StatusKB("VmRSS");
    const long faultsBefore = PageFaults();
    const long read = asWritten ? ReadWindow(handle, written, &row, nullptr) : ReadWindows(handle, &row);
    faults += PageFaults() - faultsBefore;
    peakKB = std::max(peakKB, StatusKB("VmHWM") - base);
    if (read < 0) {
      state.SkipWithError("the query failed");
      break;
    }
    if (read != kTable200kRows) state.SkipWithError("not every row was read");
    rows += read;
  }
  Report(state, rows, peakKB);
  ReportFaults(state, faults);
}
void BM_HostQuery_Raw(benchmark::State& state) { HostQueryRaw(state, false); }
BENCHMARK(BM_HostQuery_Raw)->Unit(benchmark::kMillisecond)->MinTime(MinTime());

void BM_HostQueryAsWritten_Table(benchmark::State& state) { HostQueryTable(state, 4); }
BENCHMARK(BM_HostQueryAsWritten_Table)->Unit(benchmark::kMillisecond)->MinTime(MinTime());

void BM_HostQueryAsWritten_Raw(benchmark::State& state) { HostQueryRaw(state, true); }
BENCHMARK(BM_HostQueryAsWritten_Raw)->Unit(benchmark::kMillisecond)->MinTime(MinTime());

void BM_HostQueryCacheMemory(benchmark::State& state) {
  if (!Prepare(state)) return;
  CQueryServer& server = CQueryServer::Get();
  ovhost::Context context(1, 1);
  CGVError* error = new CGVError();
  error->AddRef();
  SCacheMemory memory;
  for (auto _ : state) {
    memory = SCacheMemory();
    if (ReadQuery(server, &context, error, 4, &memory) != kTable200kRows) {
      state.SkipWithError("not every row was read");
      break;
    }
  }
  error->nRelease();
  state.counters["heap_bytes_per_row"] = memory.heap / kTable200kRows;
  state.counters["record_bytes_per_row"] = memory.records / kTable200kRows;
  state.counters["identity_bytes_per_row"] = memory.identities / kTable200kRows;
  state.counters["memo_bytes_per_row"] = memory.memos / kTable200kRows;
  state.counters["memory_ratio"] = memory.Held() > 0 ? memory.heap / memory.Held() : 0;
}
BENCHMARK(BM_HostQueryCacheMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
