// The library's own conversions beside kernel32's MultiByteToWideChar and
// WideCharToMultiByte, on top of them: one code page to another, a wide text
// cut at the last whole character that fits, and the UTF-8 size of a wide
// text. kernel32 refuses a default character or its indicator for UTF-8, so
// neither is handed over for that code page.
#include <climits>
#include <cstring>
#include <cwchar>
#include <vector>

#include "runtime/GestionMultilangue.h"

namespace {

constexpr UINT kUtf8 = 65001;

int ToBytes(UINT codepage, const wchar_t* text, int n, char* out, int outSize, const char* defaultText,
            BOOL* usedDefault) {
  if (codepage == kUtf8) return WideCharToMultiByte(codepage, 0, text, n, out, outSize, nullptr, nullptr);
  return WideCharToMultiByte(codepage, 0, text, n, out, outSize, defaultText, usedDefault);
}

// Whether the first `n` units of `text` end inside a surrogate pair.
bool EndsInsidePair(const wchar_t* text, size_t n) {
  return n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF;
}

}  // namespace

int MultiByteToMultiByte(UINT fromCodepage, const char* text, int length, UINT toCodepage, char* out,
                         int outSize, DWORD) {
  if (text == nullptr || length == 0 || length < -1 || outSize < 0) return 0;
  const int count = MultiByteToWideChar(fromCodepage, 0, text, length, nullptr, 0);
  if (count <= 0) return 0;
  std::vector<wchar_t> wide(static_cast<size_t>(count));
  if (MultiByteToWideChar(fromCodepage, 0, text, length, wide.data(), count) != count) return 0;
  return ToBytes(toCodepage, wide.data(), count, out, outSize, nullptr, nullptr);
}

int WideCharToMultiByteWhileFits(UINT codepage, const wchar_t* text, size_t length, char* out, size_t outSize,
                                 const char* defaultText, BOOL* usedDefault) {
  if (usedDefault != nullptr) *usedDefault = 0;
  if (text == nullptr || out == nullptr || outSize == 0 || length > INT_MAX) return 0;
  const int room = outSize > INT_MAX ? INT_MAX : static_cast<int>(outSize);
  if (length == 0) return 0;
  const int whole = ToBytes(codepage, text, static_cast<int>(length), nullptr, 0, defaultText, nullptr);
  if (whole <= 0) return 0;
  if (whole <= room) return ToBytes(codepage, text, static_cast<int>(length), out, room, defaultText, usedDefault);
  // The longest prefix of whole characters whose bytes fit: the byte count
  // grows with the prefix, so a binary search finds it.
  size_t fits = 0;
  size_t lo = 1;
  size_t hi = length - 1;
  while (lo <= hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const int bytes = ToBytes(codepage, text, static_cast<int>(mid), nullptr, 0, defaultText, nullptr);
    if (bytes > 0 && bytes <= room) {
      fits = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  // A pair is never cut: its first half goes with it.
  if (EndsInsidePair(text, fits)) --fits;
  if (fits == 0) return 0;
  return ToBytes(codepage, text, static_cast<int>(fits), out, room, defaultText, usedDefault);
}

int nGetUTF8Len(const wchar_t* wide) {
  return wide == nullptr ? 0 : WideCharToMultiByte(kUtf8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
}
