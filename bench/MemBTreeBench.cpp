// The in-memory B+-tree side by side with std::map doing the same work on
// the same records: one million records of the table cache's shape (a
// sortable key of 16, 32 or 64 bytes and a 4-byte record number), bulk
// load, random inserts, exact searches, ordered walks both ways, moves to
// random positions and deletes. A second family puts four record numbers
// on each key, the tree's duplicate buckets beside std::multimap.
//
// Every benchmark reports records per second (items_per_second); the build
// benchmarks also report bytes_per_record, the heap growth (mallinfo2) that
// the structure holding one million records causes, divided by the record
// count.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "runtime/MemBTree.h"

namespace {

constexpr int kRecords = 1000000;

int ByteCompare(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n); }

uint64_t Mix(uint64_t x) {
  // A bijection (splitmix64's finaliser): distinct inputs, distinct keys.
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

template <size_t N>
struct Data {
  using Key = std::array<unsigned char, N>;
  std::vector<Key> keys;         // in insertion (random) order
  std::vector<uint32_t> values;  // record numbers
  std::vector<int> probeOrder;   // another random order over the records
  std::vector<int> positions;    // random positions for MoveTo
};

// kRecords records over kRecords / perKey distinct keys, in random order.
template <size_t N>
const Data<N>& Records(int perKey) {
  static std::map<int, std::unique_ptr<Data<N>>> cache;
  std::unique_ptr<Data<N>>& slot = cache[perKey];
  if (slot) return *slot;
  slot = std::make_unique<Data<N>>();
  Data<N>& d = *slot;
  std::mt19937 rng(static_cast<uint32_t>(N * 100 + perKey));
  for (int i = 0; i < kRecords; ++i) {
    typename Data<N>::Key key{};
    // A sortable key: 8 distinguishing bytes, then bytes that vary with them
    // (a second column).
    const uint64_t head = Mix(static_cast<uint64_t>(i / perKey));
    for (size_t b = 0; b < 8; ++b) key[b] = static_cast<unsigned char>(head >> (56 - 8 * b));
    for (size_t b = 8; b < N; ++b) key[b] = static_cast<unsigned char>(Mix(head + b) & 0xFF);
    d.keys.push_back(key);
    d.values.push_back(static_cast<uint32_t>(i));
  }
  std::vector<int> shuffle(kRecords);
  for (int i = 0; i < kRecords; ++i) shuffle[i] = i;
  std::shuffle(shuffle.begin(), shuffle.end(), rng);
  std::vector<typename Data<N>::Key> keys(kRecords);
  std::vector<uint32_t> values(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    keys[i] = d.keys[shuffle[i]];
    values[i] = d.values[shuffle[i]];
  }
  d.keys.swap(keys);
  d.values.swap(values);
  d.probeOrder.resize(kRecords);
  for (int i = 0; i < kRecords; ++i) d.probeOrder[i] = i;
  std::shuffle(d.probeOrder.begin(), d.probeOrder.end(), rng);
  for (int i = 0; i < kRecords; ++i) d.positions.push_back(static_cast<int>(rng() % kRecords));
  return d;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

template <size_t N>
using StdMap = std::map<std::array<unsigned char, N>, uint32_t>;
template <size_t N>
using StdMultimap = std::multimap<std::array<unsigned char, N>, uint32_t>;
template <class M>
constexpr size_t kKeySizeOf = std::tuple_size<typename M::key_type>::value;

template <size_t N>
std::unique_ptr<CMemBTree> NewTree() {
  auto tree = std::make_unique<CMemBTree>();
  tree->bInit(N, sizeof(uint32_t), ByteCompare, ByteCompare, 0);
  return tree;
}

template <size_t N>
void FillTree(CMemBTree& tree, const Data<N>& d) {
  for (int i = 0; i < kRecords; ++i) tree.bInsert(d.keys[i].data(), &d.values[i]);
}

template <class M, size_t N>
void FillMap(M& map, const Data<N>& d) {
  for (int i = 0; i < kRecords; ++i) map.emplace(d.keys[i], d.values[i]);
}

// A built structure kept across benchmarks of the same shape.
template <size_t N>
CMemBTree& BuiltTree(int perKey) {
  static std::map<int, std::unique_ptr<CMemBTree>> cache;
  std::unique_ptr<CMemBTree>& slot = cache[perKey];
  if (!slot) {
    slot = NewTree<N>();
    FillTree(*slot, Records<N>(perKey));
  }
  return *slot;
}

template <class M>
M& BuiltMap(int perKey) {
  static std::map<int, std::unique_ptr<M>> cache;
  std::unique_ptr<M>& slot = cache[perKey];
  if (!slot) {
    slot = std::make_unique<M>();
    FillMap(*slot, Records<kKeySizeOf<M>>(perKey));
  }
  return *slot;
}

// --- Building -------------------------------------------------------------------

// Times `build` (which returns the built structure, owned) and reports the
// heap it holds per record.
template <typename Build>
void MeasureBuilds(benchmark::State& state, Build build) {
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const size_t before = HeapInUse();
    state.ResumeTiming();
    auto built = build();
    state.PauseTiming();
    bytes = HeapInUse() - before;
    built.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["bytes_per_record"] = static_cast<double>(bytes) / kRecords;
}

template <size_t N>
void BM_RandomInsert_Tree(benchmark::State& state) {
  const Data<N>& d = Records<N>(static_cast<int>(state.range(0)));
  MeasureBuilds(state, [&] {
    auto tree = NewTree<N>();
    FillTree(*tree, d);
    return tree;
  });
}

template <class M>
void BM_RandomInsert_Map(benchmark::State& state) {
  const Data<kKeySizeOf<M>>& d = Records<kKeySizeOf<M>>(static_cast<int>(state.range(0)));
  MeasureBuilds(state, [&] {
    auto map = std::make_unique<M>();
    FillMap(*map, d);
    return map;
  });
}

template <size_t N>
void BM_BulkLoad_Tree(benchmark::State& state) {
  const Data<N>& d = Records<N>(static_cast<int>(state.range(0)));
  MeasureBuilds(state, [&] {
    auto tree = NewTree<N>();
    benchmark::DoNotOptimize(tree->bLoadBulk(d.keys.data(), d.values.data(), kRecords));
    return tree;
  });
}

// The standard way to build a map from unsorted records at once: sort them,
// then construct from the sorted range (linear with the end hint).
template <class M>
void BM_BulkLoad_Map(benchmark::State& state) {
  constexpr size_t N = kKeySizeOf<M>;
  const Data<N>& d = Records<N>(static_cast<int>(state.range(0)));
  MeasureBuilds(state, [&] {
    std::vector<std::pair<std::array<unsigned char, N>, uint32_t>> sorted(kRecords);
    for (int i = 0; i < kRecords; ++i) sorted[i] = {d.keys[i], d.values[i]};
    std::sort(sorted.begin(), sorted.end());
    return std::make_unique<M>(sorted.begin(), sorted.end());
  });
}

// --- Reading --------------------------------------------------------------------

template <size_t N>
void BM_ExactSearch_Tree(benchmark::State& state) {
  const int perKey = static_cast<int>(state.range(0));
  const Data<N>& d = Records<N>(perKey);
  CMemBTree& tree = BuiltTree<N>(perKey);
  for (auto _ : state) {
    for (int i : d.probeOrder) {
      benchmark::DoNotOptimize(tree.pSearch(d.keys[i].data(), CMemBTree::eSearchExact));
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

template <class M>
void BM_ExactSearch_Map(benchmark::State& state) {
  [[maybe_unused]] constexpr size_t N = kKeySizeOf<M>;
  const int perKey = static_cast<int>(state.range(0));
  const Data<N>& d = Records<N>(perKey);
  M& map = BuiltMap<M>(perKey);
  for (auto _ : state) {
    for (int i : d.probeOrder) benchmark::DoNotOptimize(map.find(d.keys[i]));
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

template <size_t N>
void BM_WalkForward_Tree(benchmark::State& state) {
  CMemBTree& tree = BuiltTree<N>(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    tree.GotoFirstRecord();
    do {
      benchmark::DoNotOptimize(tree.pReadKey());
      benchmark::DoNotOptimize(tree.pReadValue());
    } while (tree.bAdvance(1, nullptr, 0));
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

template <class M>
void BM_WalkForward_Map(benchmark::State& state) {
  [[maybe_unused]] constexpr size_t N = kKeySizeOf<M>;
  M& map = BuiltMap<M>(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (auto it = map.begin(); it != map.end(); ++it) {
      benchmark::DoNotOptimize(it->first.data());
      benchmark::DoNotOptimize(&it->second);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

template <size_t N>
void BM_WalkBackward_Tree(benchmark::State& state) {
  CMemBTree& tree = BuiltTree<N>(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    tree.GotoEnd();
    while (tree.bAdvance(-1, nullptr, 0)) {
      benchmark::DoNotOptimize(tree.pReadKey());
      benchmark::DoNotOptimize(tree.pReadValue());
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

template <class M>
void BM_WalkBackward_Map(benchmark::State& state) {
  [[maybe_unused]] constexpr size_t N = kKeySizeOf<M>;
  M& map = BuiltMap<M>(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (auto it = map.rbegin(); it != map.rend(); ++it) {
      benchmark::DoNotOptimize(it->first.data());
      benchmark::DoNotOptimize(&it->second);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// Record n: the tree descends by its record counts; a map can only step
// from its first element, so it is measured on far fewer positions (the
// per-position rate is what compares).
template <size_t N>
void BM_MoveTo_Tree(benchmark::State& state) {
  const int perKey = static_cast<int>(state.range(0));
  const Data<N>& d = Records<N>(perKey);
  CMemBTree& tree = BuiltTree<N>(perKey);
  for (auto _ : state) {
    for (int n : d.positions) {
      tree.MoveTo(n);
      benchmark::DoNotOptimize(tree.pReadKey());
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

template <class M>
void BM_MoveTo_Map(benchmark::State& state) {
  [[maybe_unused]] constexpr size_t N = kKeySizeOf<M>;
  const int perKey = static_cast<int>(state.range(0));
  const Data<N>& d = Records<N>(perKey);
  M& map = BuiltMap<M>(perKey);
  constexpr int kPositions = 10;
  for (auto _ : state) {
    for (int i = 0; i < kPositions; ++i) benchmark::DoNotOptimize(std::next(map.begin(), d.positions[i]));
  }
  state.SetItemsProcessed(state.iterations() * kPositions);
}

// --- Deleting -------------------------------------------------------------------

// Times `erase` over a structure `build` made (untimed).
template <typename Build, typename Erase>
void MeasureDeletes(benchmark::State& state, Build build, Erase erase) {
  for (auto _ : state) {
    state.PauseTiming();
    auto built = build();
    state.ResumeTiming();
    erase(*built);
    state.PauseTiming();
    built.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

template <size_t N>
void BM_Delete_Tree(benchmark::State& state) {
  const Data<N>& d = Records<N>(static_cast<int>(state.range(0)));
  MeasureDeletes(
      state,
      [&] {
        auto tree = NewTree<N>();
        FillTree(*tree, d);
        return tree;
      },
      [&](CMemBTree& tree) {
        for (int i : d.probeOrder) tree.bDelete(d.keys[i].data(), &d.values[i]);
      });
}

template <class M>
void BM_Delete_Map(benchmark::State& state) {
  const Data<kKeySizeOf<M>>& d = Records<kKeySizeOf<M>>(static_cast<int>(state.range(0)));
  MeasureDeletes(
      state,
      [&] {
        auto map = std::make_unique<M>();
        FillMap(*map, d);
        return map;
      },
      [&](M& map) {
        // One record: the key's entry with that record number.
        for (int i : d.probeOrder) {
          auto range = map.equal_range(d.keys[i]);
          for (auto it = range.first; it != range.second; ++it) {
            if (it->second == d.values[i]) {
              map.erase(it);
              break;
            }
          }
        }
      });
}

// Arguments: records per key (1: distinct keys, beside std::map; 4:
// duplicate keys, beside std::multimap). The build and delete benchmarks run
// a few whole rounds.
#define OV_TREE_BENCH(name, size, rounds)                                                           \
  BENCHMARK_TEMPLATE(BM_##name##_Tree, size)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond) rounds; \
  BENCHMARK_TEMPLATE(BM_##name##_Map, StdMap<size>)->Arg(1)->Unit(benchmark::kMillisecond) rounds;  \
  BENCHMARK_TEMPLATE(BM_##name##_Map, StdMultimap<size>)->Arg(4)->Unit(benchmark::kMillisecond) rounds

#define OV_TREE_BENCH_ALL(size)                       \
  OV_TREE_BENCH(BulkLoad, size, ->Iterations(3));     \
  OV_TREE_BENCH(RandomInsert, size, ->Iterations(3)); \
  OV_TREE_BENCH(ExactSearch, size, );                 \
  OV_TREE_BENCH(WalkForward, size, );                 \
  OV_TREE_BENCH(WalkBackward, size, );                \
  OV_TREE_BENCH(MoveTo, size, ->Iterations(1));       \
  OV_TREE_BENCH(Delete, size, ->Iterations(3))

OV_TREE_BENCH_ALL(16);
OV_TREE_BENCH_ALL(32);
OV_TREE_BENCH_ALL(64);

}  // namespace

BENCHMARK_MAIN();
