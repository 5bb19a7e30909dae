// The record cache filled with rows and read back, at 100,000 and at
// 1,000,000 rows: the per-row rate (items_per_second) must not fall with
// the row count, since every array grows geometrically and the rows go
// into large blocks. Rows are host-layout records of 64 value bytes, each
// with its identity over its own bytes, as a statement's fetch appends
// them; a second pair of benchmarks reads every row back into a record
// value and finds each one again by its identity. BM_VectorOfRows does the
// same appends into a std::vector of byte strings, for scale.
//
// Run: build-rel/bench/RecordCacheBench; compare the two Arg values of
// each benchmark (the goal: the 1 M rate within 20 % of the 100 k rate).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "access/GVRecordCache.h"
#include "model/GVRecordId.h"
#include "model/GVRecordValue.h"
#include "model/GVZBRecord.h"

namespace {

constexpr uint32_t kValueBytes = 64;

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

void BM_AppendRows(benchmark::State& state) {
  const int64_t rows = state.range(0);
  CGVRecordValue* row = NewRow();
  for (auto _ : state) {
    auto* cache = new CGVRecordCache();
    cache->AddRef();
    cache->SetEnabled(1);
    Fill(cache, row, rows);
    benchmark::DoNotOptimize(cache->nGetRecordNbr());
    state.PauseTiming();
    cache->nRelease();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
  row->nRelease();
}
BENCHMARK(BM_AppendRows)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ReadAndFindRows(benchmark::State& state) {
  const int64_t rows = state.range(0);
  CGVRecordValue* row = NewRow();
  auto* cache = new CGVRecordCache();
  cache->AddRef();
  cache->SetEnabled(1);
  Fill(cache, row, rows);
  CGVRecordValue* read = NewRow();
  int64_t found = 0;
  for (auto _ : state) {
    for (int64_t i = 0; i < rows; ++i) {
      cache->bGetAt(read, static_cast<unsigned int>(i));
      found += cache->nGetRecordIndice(read) == i;
    }
  }
  if (found != static_cast<int64_t>(state.iterations()) * rows) state.SkipWithError("a row was not found again");
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["heap_bytes_per_row"] = static_cast<double>(cache->nGetHeapBytes()) / static_cast<double>(rows);
  read->nRelease();
  cache->nRelease();
  row->nRelease();
}
BENCHMARK(BM_ReadAndFindRows)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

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

}  // namespace

BENCHMARK_MAIN();
