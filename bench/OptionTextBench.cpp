// Reading an option out of texts of growing length, beside a plain search
// of the same text for the same entry: both must grow in step with the
// length (linear), so the ratio between them stays flat from 10 000 to
// 80 000 entries.
#include <benchmark/benchmark.h>
#include <ovhost/HostVm.h>

#include <cwchar>
#include <string>

#include "hostvalues/DLLExecution.h"
#include "runtime/StringParameter.h"
#include "runtime/Tstring.h"

namespace {

std::wstring OptionText(int entries) {
  std::wstring text;
  for (int i = 0; i < entries; ++i)
    text += L"Key" + std::to_wstring(i) + L"=Value" + std::to_wstring(i) + L";";
  return text + L"Wanted=1";
}

void BM_OptionTextLookup(benchmark::State& state) {
  // Names compare in the host's upper case: the stand-in host's locale.
  CInformationDLL::ms_piInfoLocale = ovhost::LocaleInformation();
  CTString text(OptionText(static_cast<int>(state.range(0))).c_str());
  CTString value;
  for (auto _ : state) {
    int found = 0;
    CStringParameter::s_bGetParameterValue(&value, &found, &text, L"Wanted", 0);
    benchmark::DoNotOptimize(found);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OptionTextLookup)->RangeMultiplier(2)->Range(10000, 80000)->Complexity();

void BM_PlainSearch(benchmark::State& state) {
  const std::wstring text = OptionText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const wchar_t* found = std::wcsstr(text.c_str(), L";Wanted=");
    benchmark::DoNotOptimize(found);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PlainSearch)->RangeMultiplier(2)->Range(10000, 80000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
