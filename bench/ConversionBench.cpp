// Text conversions of the library side by side with the system converter
// (iconv, its converter opened once and kept) doing the same work: 100,000
// short texts of about 20 characters, ASCII mixed with accented letters,
// from UTF-8 to wide characters and from wide characters to Windows-1252 and
// to UTF-8.
#include <benchmark/benchmark.h>

#include <iconv.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/GestionMultilangue.h"

namespace {

constexpr size_t kTextCount = 100000;
constexpr size_t kRoom = 128;

struct Corpus {
  std::vector<std::string> utf8;
  std::vector<std::wstring> wide;
};

Corpus MakeCorpus(const std::wstring& accented) {
  const std::wstring alphabet = L"abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 " + accented;
  Corpus c;
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (size_t i = 0; i < kTextCount; ++i) {
    std::wstring text;
    const size_t length = 16 + next() % 9;
    for (size_t k = 0; k < length; ++k) text += alphabet[next() % alphabet.size()];
    char bytes[kRoom];
    const int n = WideCharToMultiByte(65001, 0, text.data(), static_cast<int>(text.size()), bytes, kRoom,
                                      nullptr, nullptr);
    c.utf8.emplace_back(bytes, static_cast<size_t>(n));
    c.wide.push_back(std::move(text));
  }
  return c;
}

// Western texts: every character is in Windows-1252, so no conversion
// replaces any.
const Corpus& Texts() {
  static const Corpus corpus =
      MakeCorpus(L"\u00E9\u00E8\u00E0\u00E7\u00FC\u00F6\u00F1\u00DF\u00C6\u0153\u20AC");
  return corpus;
}

// Central European texts, all in Windows-1250.
const Corpus& CentralEuropeanTexts() {
  static const Corpus corpus =
      MakeCorpus(L"\u00E9\u00FC\u00F6\u00DF\u00E7\u0141\u015B\u017E\u010D\u0151\u20AC");
  return corpus;
}

// One conversion of the system converter, as a plain loop would write it.
size_t SystemConvert(iconv_t cd, const void* in, size_t inBytes, char* out, size_t room) {
  char* src = const_cast<char*>(static_cast<const char*>(in));
  char* dst = out;
  size_t dstLeft = room;
  iconv(cd, &src, &inBytes, &dst, &dstLeft);
  return room - dstLeft;
}

void BM_Utf8ToWide_Library(benchmark::State& state) {
  const Corpus& c = Texts();
  wchar_t out[kRoom];
  for (auto _ : state) {
    for (const std::string& text : c.utf8) {
      benchmark::DoNotOptimize(
          MultiByteToWideChar(65001, 0, text.data(), static_cast<int>(text.size()), out, kRoom));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kTextCount));
}

void BM_Utf8ToWide_Iconv(benchmark::State& state) {
  const Corpus& c = Texts();
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  wchar_t out[kRoom];
  for (auto _ : state) {
    for (const std::string& text : c.utf8) {
      benchmark::DoNotOptimize(
          SystemConvert(cd, text.data(), text.size(), reinterpret_cast<char*>(out), sizeof out));
    }
    benchmark::ClobberMemory();
  }
  iconv_close(cd);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kTextCount));
}

template <UINT kCodePage>
void BM_WideTo_Library(benchmark::State& state) {
  const Corpus& c = kCodePage == 1250 ? CentralEuropeanTexts() : Texts();
  char out[kRoom];
  for (auto _ : state) {
    for (const std::wstring& text : c.wide) {
      benchmark::DoNotOptimize(WideCharToMultiByte(kCodePage, 0, text.data(), static_cast<int>(text.size()), out,
                                                   kRoom, nullptr, nullptr));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kTextCount));
}

void WideToWithIconv(benchmark::State& state, const char* encoding, const Corpus& c) {
  iconv_t cd = iconv_open(encoding, "UTF-32LE");
  char out[kRoom];
  for (auto _ : state) {
    for (const std::wstring& text : c.wide) {
      benchmark::DoNotOptimize(SystemConvert(cd, text.data(), text.size() * sizeof(wchar_t), out, sizeof out));
    }
    benchmark::ClobberMemory();
  }
  iconv_close(cd);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kTextCount));
}

void BM_WideTo1252_Iconv(benchmark::State& state) { WideToWithIconv(state, "CP1252", Texts()); }
void BM_WideToUtf8_Iconv(benchmark::State& state) { WideToWithIconv(state, "UTF-8", Texts()); }

// A code page that the library hands to the system converter: the cost of
// the per-thread converter kept open, against the converter held by the loop.
void BM_WideTo1250_Library(benchmark::State& state) { BM_WideTo_Library<1250>(state); }
void BM_WideTo1250_Iconv(benchmark::State& state) { WideToWithIconv(state, "CP1250", CentralEuropeanTexts()); }

}  // namespace

BENCHMARK(BM_Utf8ToWide_Library);
BENCHMARK(BM_Utf8ToWide_Iconv);
BENCHMARK(BM_WideTo_Library<1252>)->Name("BM_WideTo1252_Library");
BENCHMARK(BM_WideTo1252_Iconv);
BENCHMARK(BM_WideTo_Library<65001>)->Name("BM_WideToUtf8_Library");
BENCHMARK(BM_WideToUtf8_Iconv);
BENCHMARK(BM_WideTo1250_Library);
BENCHMARK(BM_WideTo1250_Iconv);

BENCHMARK_MAIN();
