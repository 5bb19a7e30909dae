#include "LocaleInformation.h"

#include <cwchar>
#include <cwctype>
#include <string>

namespace ovhost {
namespace {

// Plain ordinal rules until the collation is needed: case folding of ASCII
// letters under flag 0x1, nothing else.
template <typename Char>
std::basic_string<Char> Fold(uint32_t flags, const Char* text, int length) {
  std::basic_string<Char> folded;
  if (text == nullptr) return folded;
  if (length < 0) length = static_cast<int>(std::char_traits<Char>::length(text));
  folded.assign(text, text + length);
  if (flags & 0x1) {
    for (Char& c : folded) {
      if (c >= 'a' && c <= 'z') c = static_cast<Char>(c - 'a' + 'A');
    }
  }
  return folded;
}

template <typename Char>
int Compare(uint32_t flags, const Char* a, int lengthA, const Char* b, int lengthB) {
  auto left = Fold(flags, a, lengthA);
  auto right = Fold(flags, b, lengthB);
  int order = left.compare(right);
  return order == 0 ? 0 : order > 0 ? 1 : -1;
}

template <typename Char>
int Map(uint32_t flags, Char* destination, int destinationSize, const Char* source, int sourceLength) {
  auto mapped = Fold(flags, source, sourceLength);
  int needed = static_cast<int>(mapped.size());
  if (destination == nullptr || destinationSize == 0) return needed;
  int written = needed < destinationSize ? needed : destinationSize;
  std::char_traits<Char>::copy(destination, mapped.data(), written);
  return written;
}

}  // namespace

int HostLocaleInformation::nCompareA(int, uint32_t flags, const char* a, int lengthA, const char* b, int lengthB) {
  return Compare(flags, a, lengthA, b, lengthB);
}
int HostLocaleInformation::nCompareW(int, uint32_t flags, const wchar_t* a, int lengthA, const wchar_t* b,
                                 int lengthB) {
  return Compare(flags, a, lengthA, b, lengthB);
}
int HostLocaleInformation::nCompareCharsetA(uint32_t flags, const char* a, int lengthA, const char* b,
                                        int lengthB) {
  return Compare(flags, a, lengthA, b, lengthB);
}
int HostLocaleInformation::nCompareCharsetW(uint32_t flags, const wchar_t* a, int lengthA, const wchar_t* b,
                                        int lengthB) {
  return Compare(flags, a, lengthA, b, lengthB);
}
int HostLocaleInformation::nSortKeyA(int, unsigned char* destination, int destinationSize, const char* source,
                                 int sourceLength) {
  return Map(0, reinterpret_cast<char*>(destination), destinationSize, source, sourceLength);
}
int HostLocaleInformation::nMapA(int, uint32_t flags, char* destination, int destinationSize, const char* source,
                             int sourceLength) {
  return Map(flags, destination, destinationSize, source, sourceLength);
}
int HostLocaleInformation::nMapW(int, uint32_t flags, wchar_t* destination, int destinationSize,
                             const wchar_t* source, int sourceLength) {
  return Map(flags, destination, destinationSize, source, sourceLength);
}
int HostLocaleInformation::nMapCurrentA(uint32_t flags, char* destination, int destinationSize, const char* source,
                                    int sourceLength) {
  return Map(flags, destination, destinationSize, source, sourceLength);
}
int HostLocaleInformation::nMapCurrentW(uint32_t flags, wchar_t* destination, int destinationSize,
                                    const wchar_t* source, int sourceLength) {
  return Map(flags, destination, destinationSize, source, sourceLength);
}

}  // namespace ovhost
