// Windows-rule wide printing beside the platform's own wide printf doing the
// same work (the platform spells a wide string %ls).
#include <benchmark/benchmark.h>

#include <cwchar>

#include "runtime/WinPrintf.h"

namespace {

void BM_WinPrintfTextAndNumber(benchmark::State& state) {
  // `buf` is never read back, so the loop hands the result to `DoNotOptimize` and then calls
  // `ClobberMemory`, which makes the compiler treat the written text as used.
  wchar_t buf[128];
  for (auto _ : state) {
    // `%5.2f` pads 3.14 to five places, giving `column=42 ( 3.14)`: 17 characters, well inside the
    // 128.
    benchmark::DoNotOptimize(snwprintfWin(buf, 128, L"%s=%d (%5.2f)", L"column", 42, 3.14159));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WinPrintfTextAndNumber);

void BM_PlatformTextAndNumber(benchmark::State& state) {
  wchar_t buf[128];
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::swprintf(buf, 128, L"%ls=%d (%5.2f)", L"column", 42, 3.14159));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlatformTextAndNumber);

void BM_WinPrintfNarrowText(benchmark::State& state) {
  wchar_t buf[128];
  for (auto _ : state) {
    // Under the Windows rules a wide format's `%S` takes a narrow string, so this call also widens
    // `customers`.
    benchmark::DoNotOptimize(snwprintfWin(buf, 128, L"SELECT * FROM %S", "customers"));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WinPrintfNarrowText);

void BM_PlatformNarrowText(benchmark::State& state) {
  wchar_t buf[128];
  for (auto _ : state) {
    // In the standard wide printf plain `%s` means a narrow string, so this matches the `%S`
    // above.
    benchmark::DoNotOptimize(std::swprintf(buf, 128, L"SELECT * FROM %s", "customers"));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlatformNarrowText);

}  // namespace

BENCHMARK_MAIN();
