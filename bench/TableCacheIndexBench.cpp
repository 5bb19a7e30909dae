// A key index over one million cached rows, built and walked first to
// last, beside std::multimap doing the same work on the same keys: both
// read each row's value from the same record cache and make its sortable
// key the same way (CConvertKey, options 0x2800); the index then builds its
// B+-tree and walks it, the multimap inserts {key, row} one by one and
// walks. Rows hold a 32-bit integer item (values in random order, one
// value per 4 rows on average) and a 20-character text item; one benchmark
// pair orders by each.
//
// Run: build-rel/bench/TableCacheIndexBench (the goal: BM_IndexBuildWalk
// faster than BM_MultimapBuildWalk for each item).
#include <benchmark/benchmark.h>
#include <ovhost/ConnectionDescription.h>
#include <ovhost/HostValues.h>
#include <ovhost/HostVm.h>

#include <array>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "access/GVRecordCache.h"
#include "access/GVTableCacheIndex.h"
#include "access/IndexItem.h"
#include "driver/GVError.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyCalc.h"
#include "hostvalues/ConvertKey.h"
#include "hostvalues/DLLExecution.h"
#include "hostvalues/ZBConvertKey.h"
#include "mariadb/MySQLConnection.h"
#include "mariadb/MySQLDriver.h"
#include "model/GVColumn.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVRecord.h"
#include "model/GVRecordId.h"
#include "model/GVRecordValue.h"
#include "runtime/XYString.h"

namespace {

constexpr int kRows = 1000000;

// The component started as the host starts it, a record of the benchmark's
// layout and the complete cache of its rows.
class CCachedRows {
 public:
  static CCachedRows& Get() {
    static CCachedRows rows;
    return rows;
  }
  CGVRecordCache* pclCache() { return m_pclCache; }
  CGVColumn* pclColumn(const wchar_t* name) { return m_pclRecord->pclGetColumnNoRef(name); }
  CGVError* pclError() { return &m_clError; }
  bool bReady() const { return m_bReady; }

 private:
  CCachedRows() {
    ovhost::ResetVm();
    STStartBlock block{};
    block.formWord = 16;
    block.vmModule = ovhost::VmModuleHandle();
    if (Execution(EXECUTION_START, &block) != 1 || !bInitKSCalcFromVM(ovhost::ValuesModuleHandle(), 2, 2) ||
        !bInitKSConvFromVM(ovhost::ValuesModuleHandle(), 2, 2)) {
      return;
    }
    m_clError.AddRef();
    m_pclDriver = new CMySQLDriver();
    m_pclDriver->ExternalAddRef();
    m_pclDriver->bInitDriver();
    s_pclDriver = m_pclDriver;
    m_pclConnection = new CMySQLConnection(L"bench", &m_clHost);
    m_pclConnection->AddRef();
    CGVDataSourceDescription* description =
        m_pclDriver->pclAllocDataSourceDescription(m_pclConnection, &m_clError);
    description->AddRef();
    description->bAddItem(L"n", L"T", L"n", 1, 4, GV_IT_I4, -1, 0, 0x2000, 0, 0);
    description->bAddItem(L"name", L"T", L"name", 1, 21, GV_IT_TEXTE, -1, 1, 0x2000, 0, 0);
    description->UpdateRecordSize();
    m_pclRecord = new CGVRecord(&m_clError, nullptr);
    m_pclRecord->AddRef();
    if (!m_pclRecord->bInitRecord(description, description, m_pclConnection)) return;
    CGVRecordValue* current = m_pclRecord->pclGetCurrentRecordValue();
    current->bShareRecordID(new CGVRecordId_RecordValues(current));
    m_pclCache = new CGVRecordCache();
    m_pclCache->AddRef();
    m_pclCache->SetEnabled(1);
    std::mt19937 rng(42);
    CAny number;
    CAny name;
    for (int i = 0; i < kRows; ++i) {
      number.SetI4(static_cast<int32_t>(rng() % (kRows / 4)));
      m_pclRecord->pclGetColumnNoRef(L"n")->bSetValue(&number, 0);
      char text[21];
      for (int c = 0; c < 20; ++c) text[c] = static_cast<char>('a' + rng() % 26);
      text[20] = 0;
      name.__SetType(KSTYPE_DSTRA, 0);
      CXYString<char> string(text);
      name.m_clIntern.SetValue(&string);
      m_pclRecord->pclGetColumnNoRef(L"name")->bSetValue(&name, 0);
      if (m_pclCache->nAjoute(current) < 0) return;
    }
    m_pclCache->SetFetchComplete();
    m_bReady = true;
  }

  ovhost::ConnectionDescription m_clHost;
  CGVError m_clError;
  CMySQLDriver* m_pclDriver = nullptr;
  CMySQLConnection* m_pclConnection = nullptr;
  CGVRecord* m_pclRecord = nullptr;
  CGVRecordCache* m_pclCache = nullptr;
  bool m_bReady = false;
};

const wchar_t* ItemOf(const benchmark::State& state) { return state.range(0) == 0 ? L"n" : L"name"; }

void BM_IndexBuildWalk(benchmark::State& state) {
  CCachedRows& rows = CCachedRows::Get();
  if (!rows.bReady()) {
    state.SkipWithError("the cached rows could not be made");
    return;
  }
  int64_t walked = 0;
  for (auto _ : state) {
    auto* index =
        new CGVTableCacheIndex(rows.pclError(), nullptr, rows.pclCache(), rows.pclColumn(ItemOf(state)));
    index->AddRef();
    if (!index->bInit()) state.SkipWithError("the index was not built");
    int row = -1;
    index->bGetRecordPosition(GV_PARSE_FIRST, 1, &row, nullptr);
    while (row >= 0) {
      ++walked;
      index->bGetRecordPosition(GV_PARSE_NEXT, 1, &row, nullptr);
    }
    index->dwRelease();
  }
  if (walked != static_cast<int64_t>(state.iterations()) * kRows) state.SkipWithError("a row was missed");
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_IndexBuildWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same keys, made the same way, into std::multimap.
template <size_t N>
int64_t MultimapBuildWalk(CCachedRows& rows, CGVColumn* column) {
  const unsigned short type = column->eGetKSType();
  const unsigned keySize =
      CZBConvertKey::nCalculateKeySize(type, static_cast<unsigned>(column->nGetLogicalSize()));
  if (keySize > N) return -1;
  std::multimap<std::array<unsigned char, N>, int32_t> index;
  auto* value = new CGVRecordValue(rows.pclError());
  value->AddRef();
  CAny item;
  std::array<unsigned char, N> key{};
  for (int row = 0; row < kRows; ++row) {
    if (rows.pclCache()->eGetRecordState(row) != GV_RECORDSTATE_NONE) continue;
    rows.pclCache()->bGetAt(value, static_cast<unsigned int>(row));
    value->bGetItemValue(&item, column->piGetItemNoRef());
    key.fill(0);
    CConvertKey::nConvertKeyAndGetSize(&item, key.data(), keySize, type, 0x2800, column->nGetIntegerPart(),
                                       column->nGetDecimalPart());
    index.emplace(key, row);
  }
  value->nRelease();
  int64_t walked = 0;
  for (const auto& entry : index) walked += entry.second >= 0;
  return walked;
}

void BM_MultimapBuildWalk(benchmark::State& state) {
  CCachedRows& rows = CCachedRows::Get();
  if (!rows.bReady()) {
    state.SkipWithError("the cached rows could not be made");
    return;
  }
  CGVColumn* column = rows.pclColumn(ItemOf(state));
  int64_t walked = 0;
  for (auto _ : state)
    walked += state.range(0) == 0 ? MultimapBuildWalk<4>(rows, column) : MultimapBuildWalk<24>(rows, column);
  if (walked != static_cast<int64_t>(state.iterations()) * kRows) state.SkipWithError("a row was missed");
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_MultimapBuildWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
