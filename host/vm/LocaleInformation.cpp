#include "LocaleInformation.h"

#include <ov/Windows1252.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <clocale>
#include <cwctype>
#include <string>
#include <vector>

namespace ovhost {
namespace {

// Map flags; the compare flags 0x1, 0x2 and 0x4 select the same rules.
constexpr uint32_t kUpper = 0x1;
constexpr uint32_t kNoAccent = 0x2;
constexpr uint32_t kNoBlankOrPunct = 0x4;
constexpr uint32_t kLower = 0x100;

#ifdef _WIN32
// The system's own Unicode classification and case maps, whatever the
// process's locale. A character above U+FFFF, which one UTF-16 unit cannot
// hold, is neither blank nor punctuation here.
bool IsSpaceOrPunctuation(uint32_t ch) {
  if (ch > 0xFFFF) return false;
  const wchar_t unit = static_cast<wchar_t>(ch);
  WORD type = 0;
  return GetStringTypeW(CT_CTYPE1, &unit, 1, &type) && (type & (C1_SPACE | C1_PUNCT)) != 0;
}
wint_t MapCase(wint_t ch, DWORD map) {
  wchar_t unit = static_cast<wchar_t>(ch);
  return LCMapStringW(LOCALE_INVARIANT, map, &unit, 1, &unit, 1) == 1 ? unit : ch;
}
wint_t ToUpper(wint_t ch) { return MapCase(ch, LCMAP_UPPERCASE); }
wint_t ToLower(wint_t ch) { return MapCase(ch, LCMAP_LOWERCASE); }
#else
// The private classification locale: the process locale is the host
// application's and may be anything.
class ClassificationLocale {
 public:
  ClassificationLocale() {
    for (const char* name : {"C.UTF-8", "C.utf8", "C"}) {
      handle_ = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
      if (handle_ != static_cast<locale_t>(0)) break;
    }
  }
  ~ClassificationLocale() {
    if (handle_ != static_cast<locale_t>(0)) freelocale(handle_);
  }
  ClassificationLocale(const ClassificationLocale&) = delete;
  ClassificationLocale& operator=(const ClassificationLocale&) = delete;

  locale_t handle() const { return handle_; }

 private:
  locale_t handle_ = static_cast<locale_t>(0);
};

locale_t Classification() {
  static const ClassificationLocale locale;
  return locale.handle();
}

bool IsSpaceOrPunctuation(uint32_t ch) {
  auto wide = static_cast<wint_t>(ch);
  return iswspace_l(wide, Classification()) || iswpunct_l(wide, Classification());
}
wint_t ToUpper(wint_t ch) { return towupper_l(ch, Classification()); }
wint_t ToLower(wint_t ch) { return towlower_l(ch, Classification()); }
#endif

// Base letters of U+00C0 to U+017F; '-' keeps the character.
constexpr char kLatinBase[] =
    "AAAAAA-CEEEEIIII-NOOOOO-OUUUUY--aaaaaa-ceeeeiiii-nooooo-ouuuuy-y"  // U+00C0
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiI---JjKk-LlLlLlL"  // U+0100
    "lLlNnNnNn---OoOoOo--RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZz-"; // U+0140
static_assert(sizeof(kLatinBase) - 1 == 0x180 - 0xC0);

uint32_t WithoutAccent(uint32_t ch) {
  if (ch < 0xC0 || ch >= 0x180) return ch;
  char base = kLatinBase[ch - 0xC0];
  return base == '-' ? ch : static_cast<uint32_t>(base);
}

bool IsBlankOrPunctuation(uint32_t ch) {
  if (ch == 0) return true;
  if (ch > 0x10FFFF) return false;
  return IsSpaceOrPunctuation(ch);
}

// One character under the map flags; false when it maps to nothing.
bool MapCharacter(uint32_t flags, uint32_t ch, uint32_t& mapped) {
  if ((flags & kNoBlankOrPunct) && IsBlankOrPunctuation(ch)) return false;
  mapped = ch;
  // Case first, then accents: the accent table sends an upper-case letter to
  // an upper-case base, so both orders give the same text.
  if (ch <= 0xFFFF) {
    auto wide = static_cast<wint_t>(ch);
    if (flags & kUpper) {
      mapped = static_cast<uint32_t>(ToUpper(wide));
    } else if (flags & kLower) {
      mapped = static_cast<uint32_t>(ToLower(wide));
    }
  }
  if (flags & kNoAccent) mapped = WithoutAccent(mapped);
  return true;
}

// Units of a text as characters: wide units are code points, narrow units
// Windows-1252 bytes.
uint32_t ToCharacter(wchar_t unit) { return static_cast<uint32_t>(unit); }
uint32_t ToCharacter(char unit) { return ov::Windows1252ToUnicode(static_cast<uint8_t>(unit)); }

bool MapUnit(uint32_t flags, wchar_t unit, wchar_t& mapped) {
  uint32_t ch = 0;
  if (!MapCharacter(flags, ToCharacter(unit), ch)) return false;
  mapped = static_cast<wchar_t>(ch);
  return true;
}

// A narrow character whose mapped form has no byte keeps its byte.
bool MapUnit(uint32_t flags, char unit, char& mapped) {
  uint32_t ch = 0;
  if (!MapCharacter(flags, ToCharacter(unit), ch)) return false;
  uint8_t byte = 0;
  mapped = ov::UnicodeToWindows1252(ch, byte) ? static_cast<char>(byte) : unit;
  return true;
}

template <typename Char>
size_t TextLength(const Char* text, int length) {
  if (text == nullptr || length == 0) return 0;
  if (length > 0) return static_cast<size_t>(length);
  return std::char_traits<Char>::length(text);
}

template <typename Char>
std::basic_string<Char> MapText(uint32_t flags, const Char* text, int length) {
  std::basic_string<Char> mapped;
  size_t count = TextLength(text, length);
  mapped.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    Char unit{};
    if (MapUnit(flags, text[i], unit)) mapped.push_back(unit);
  }
  return mapped;
}

// The map flags of each compare level under the compare flags; a level that
// the flags ignore is left out. Level 1 (no case, no accents) always counts.
std::vector<uint32_t> CompareLevels(uint32_t flags) {
  uint32_t blanks = flags & kNoBlankOrPunct;
  std::vector<uint32_t> levels{kUpper | kNoAccent | blanks};
  if (!(flags & 0x2)) levels.push_back(kUpper | blanks);
  if (!(flags & 0x1)) levels.push_back((flags & kNoAccent) | blanks);
  return levels;
}

template <typename Char>
int CompareMapped(const std::basic_string<Char>& a, const std::basic_string<Char>& b) {
  size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    uint32_t left = ToCharacter(a[i]);
    uint32_t right = ToCharacter(b[i]);
    if (left != right) return left < right ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

template <typename Char>
int Compare(uint32_t flags, const Char* a, int lengthA, const Char* b, int lengthB) {
  for (uint32_t level : CompareLevels(flags)) {
    int order = CompareMapped(MapText(level, a, lengthA), MapText(level, b, lengthB));
    if (order != 0) return order;
  }
  return 0;
}

// Copies at most `size` units; the count written, or the count needed when
// there is no destination.
template <typename Unit>
int Deliver(const std::basic_string<Unit>& result, Unit* destination, int size) {
  int needed = static_cast<int>(result.size());
  if (destination == nullptr || size <= 0) return needed;
  int written = needed < size ? needed : size;
  std::char_traits<Unit>::copy(destination, result.data(), static_cast<size_t>(written));
  return written;
}

template <typename Char>
int Map(uint32_t flags, Char* destination, int destinationSize, const Char* source, int sourceLength) {
  return Deliver(MapText(flags, source, sourceLength), destination, destinationSize);
}

int SortKey(unsigned char* destination, int destinationSize, const char* source, int sourceLength) {
  std::basic_string<unsigned char> key;
  bool first = true;
  for (uint32_t level : CompareLevels(0)) {
    if (!first) key.push_back(0);
    first = false;
    for (char unit : MapText(level, source, sourceLength)) {
      uint32_t ch = ToCharacter(unit);
      key.push_back(static_cast<unsigned char>((ch >> 8) + 1));
      key.push_back(static_cast<unsigned char>(ch & 0xFF));
    }
  }
  return Deliver(key, destination, destinationSize);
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
  return SortKey(destination, destinationSize, source, sourceLength);
}
int HostLocaleInformation::nMapA(int, uint32_t flags, char* destination, int destinationSize, const char* source,
                                 int sourceLength) {
  return Map(flags, destination, destinationSize, source, sourceLength);
}
int HostLocaleInformation::nMapW(int, uint32_t flags, wchar_t* destination, int destinationSize,
                                 const wchar_t* source, int sourceLength) {
  return Map(flags, destination, destinationSize, source, sourceLength);
}
int HostLocaleInformation::nMapCurrentA(uint32_t flags, char* destination, int destinationSize,
                                        const char* source, int sourceLength) {
  return Map(flags, destination, destinationSize, source, sourceLength);
}
int HostLocaleInformation::nMapCurrentW(uint32_t flags, wchar_t* destination, int destinationSize,
                                        const wchar_t* source, int sourceLength) {
  return Map(flags, destination, destinationSize, source, sourceLength);
}

}  // namespace ovhost
