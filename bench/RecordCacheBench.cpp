// The record cache filled with rows and read back, at 100,000 and at
// 1,000,000 rows: the per-row rate (items_per_second) must not fall with
// the row count, since every array grows geometrically, the rows go into
// large blocks and the identity hash takes them all at once when it is
// first needed. Rows are host-layout records of 64 value bytes, each with
// its identity over its own bytes, as a statement's fetch appends them;
// BM_FindRows then finds every row again by its identity.
// BM_VectorOfRows appends the same bytes to a std::vector of strings, for
// scale.
//
// Run: build-rel/bench/RecordCacheBench; compare the two Arg values of
// BM_AppendAndReadRows (the goal: the 1 M rate within 20 % of the 100 k
// rate).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "BenchServer.h"
#include "access/GVRecordCache.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "model/GVCnvVariant.h"
#include "model/GVRecordId.h"
#include "model/GVRecordValue.h"
#include "model/GVZBRecord.h"

namespace {

constexpr uint32_t kValueBytes = 64;

// Memory freed by one iteration stays with the process for the next, at
// every size: otherwise the large runs alone would pay the system's first
// touch of fresh pages again in every iteration, which is not the cache's
// work.
const bool kHeapKept = [] {
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  return true;
}();

// A record value of the benchmark's layout with an identity over its own
// bytes; one reference held by the caller.
CGVRecordValue* NewRow() {
  std::vector<uint8_t> form(CGVZBRecord::kSerializeHeaderSize + 1 + kValueBytes, 0x20);
  const uint32_t header[3] = {kValueBytes + 1, 1, 1};
  std::memcpy(form.data(), header, sizeof header);
  CGVZBRecord record;
  record.Deserialize(form.data(), static_cast<uint32_t>(form.size()));
  auto* value = new CGVRecordValue(nullptr);
  value->AddRef();
  value->bCopyGVZBRecord(&record);
  value->bShareRecordID(new CGVRecordId_RecordValues(value));
  return value;
}

// Row i's bytes: its number in two places, the rest constant.
void SetRowNumber(CGVRecordValue* value, int64_t i) {
  unsigned char* values = value->pclGetGVZBRecord()->pbyGetValues();
  std::memcpy(values, &i, sizeof i);
  std::memcpy(values + 40, &i, sizeof i);
}

void Fill(CGVRecordCache* cache, CGVRecordValue* row, int64_t rows) {
  for (int64_t i = 0; i < rows; ++i) {
    SetRowNumber(row, i);
    cache->nAjoute(row);
  }
}

void BM_AppendAndReadRows(benchmark::State& state) {
  const int64_t rows = state.range(0);
  CGVRecordValue* row = NewRow();
  CGVRecordValue* read = NewRow();
  int64_t readBack = 0;
  for (auto _ : state) {
    auto* cache = new CGVRecordCache();
    cache->AddRef();
    cache->SetEnabled(1);
    Fill(cache, row, rows);
    for (int64_t i = 0; i < rows; ++i) readBack += cache->bGetAt(read, static_cast<unsigned int>(i));
    state.PauseTiming();
    cache->nRelease();
    state.ResumeTiming();
  }
  if (readBack != static_cast<int64_t>(state.iterations()) * rows)
    state.SkipWithError("a row was not read back");
  state.SetItemsProcessed(state.iterations() * rows);
  read->nRelease();
  row->nRelease();
}
BENCHMARK(BM_AppendAndReadRows)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Every row found again by its identity in a filled cache: the first
// lookup puts all the rows into the hash.
void BM_FindRows(benchmark::State& state) {
  const int64_t rows = state.range(0);
  CGVRecordValue* row = NewRow();
  CGVRecordValue* read = NewRow();
  int64_t found = 0;
  double heapBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* cache = new CGVRecordCache();
    cache->AddRef();
    cache->SetEnabled(1);
    Fill(cache, row, rows);
    state.ResumeTiming();
    for (int64_t i = 0; i < rows; ++i) {
      SetRowNumber(read, i);
      found += cache->nGetRecordIndice(read) == i;
    }
    state.PauseTiming();
    heapBytes = static_cast<double>(cache->nGetHeapBytes());
    cache->nRelease();
    state.ResumeTiming();
  }
  if (found != static_cast<int64_t>(state.iterations()) * rows)
    state.SkipWithError("a row was not found again");
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["heap_bytes_per_row"] = heapBytes / static_cast<double>(rows);
  read->nRelease();
  row->nRelease();
}
BENCHMARK(BM_FindRows)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_VectorOfRows(benchmark::State& state) {
  const int64_t rows = state.range(0);
  std::string bytes(kValueBytes + 1, ' ');
  for (auto _ : state) {
    std::vector<std::string> table;
    for (int64_t i = 0; i < rows; ++i) {
      std::memcpy(&bytes[1], &i, sizeof i);
      table.push_back(bytes);
    }
    benchmark::DoNotOptimize(table.data());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_VectorOfRows)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The memory of a query held whole in its table cache, against the bytes of
// what it holds: each row's host-layout record (values and their null
// bytes) and its identity. The goal: memory_ratio at most 1.25.
void BM_CachedQueryMemory(benchmark::State& state) {
  const int64_t rows = state.range(0);
  CGVRecordValue* row = NewRow();
  double heapBytes = 0;
  double heldBytes = 0;
  for (auto _ : state) {
    auto* cache = new CGVRecordCache();
    cache->AddRef();
    cache->SetEnabled(1);
    Fill(cache, row, rows);
    cache->nGetRecordIndice(row);  // the identity hash as a browse needs it
    state.PauseTiming();
    heapBytes = static_cast<double>(cache->nGetHeapBytes());
    const double record = static_cast<double>(row->pclGetGVZBRecord()->nGetBlockLength());
    const double identity = static_cast<double>(row->pclGetRecordId()->nGetSerializedSize());
    heldBytes = static_cast<double>(rows) * (record + identity);
    cache->nRelease();
    state.ResumeTiming();
  }
  state.counters["heap_bytes_per_row"] = heapBytes / static_cast<double>(rows);
  state.counters["held_bytes_per_row"] = heldBytes / static_cast<double>(rows);
  state.counters["memory_ratio"] = heapBytes / heldBytes;
  row->nRelease();
}
BENCHMARK(BM_CachedQueryMemory)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same with memos, at 200,000 and 1,000,000 rows: every other row
// holds one text memo of 40 characters (80 bytes in the host's UTF-16), the
// others none. Memory is
// the heap the process holds after the fill less before it (memo sets and
// values included); what it holds: each row's record and identity and the
// memo values' bytes. The goal: memory_ratio at most 1.25.
void BM_CachedQueryMemoryWithMemos(benchmark::State& state) {
  static const bool started = ovbench::bStartComponent();
  if (!started) {
    state.SkipWithError("the component did not start");
    return;
  }
  const int64_t rows = state.range(0);
  CGVRecordValue* plain = NewRow();
  CGVRecordValue* withMemo = NewRow();
  auto* memo = new CGVConvertVariant(nullptr, nullptr);
  memo->AddRef();
  memo->InitTypeVariantAny(KSTYPE_DSTRW, 0);
  const std::wstring text(40, L'm');
  CAny value;
  value.__nSetString(text.c_str(), static_cast<int>(text.size()), nullptr);
  memo->bSetValue(&value);
  withMemo->bShareMemoValue(0, memo);
  double heapBytes = 0;
  double heldBytes = 0;
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    auto* cache = new CGVRecordCache();
    cache->AddRef();
    cache->SetEnabled(1);
    for (int64_t i = 0; i < rows; ++i) {
      CGVRecordValue* row = i % 2 == 0 ? withMemo : plain;
      SetRowNumber(row, i);
      cache->nAjoute(row);
    }
    cache->nGetRecordIndice(plain);
    state.PauseTiming();
    heapBytes = static_cast<double>(mallinfo2().uordblks - before);
    const double record = static_cast<double>(plain->pclGetGVZBRecord()->nGetBlockLength());
    const double identity = static_cast<double>(plain->pclGetRecordId()->nGetSerializedSize());
    heldBytes = static_cast<double>(rows) * (record + identity) + static_cast<double>((rows + 1) / 2) * 80.0;
    cache->nRelease();
    state.ResumeTiming();
  }
  state.counters["heap_bytes_per_row"] = heapBytes / static_cast<double>(rows);
  state.counters["held_bytes_per_row"] = heldBytes / static_cast<double>(rows);
  state.counters["memory_ratio"] = heapBytes / heldBytes;
  memo->nRelease();
  withMemo->nRelease();
  plain->nRelease();
}
BENCHMARK(BM_CachedQueryMemoryWithMemos)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
