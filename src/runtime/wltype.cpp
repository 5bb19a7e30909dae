/*
 * Supplies small text routines in wide and narrow forms: numbers to and from text, version
 * comparison, case mapping, byte search and heap copies between encodings. The integer formatters
 * meet in one digit loop, and the decimal parsers first bring wide text into a fixed code page
 * 1252 buffer. The formatters write into the caller's buffer without knowing its size, so the
 * caller must provide enough room. The heap copies come from XMALLOC_pNew_ and belong to the
 * caller.
 */
#include "runtime/wltype.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <type_traits>

#include "runtime/GestionMultilangue.h"
#include "runtime/STR.h"
#include "runtime/xEmulUnicode.h"
#include "runtime/xmalloc.h"

namespace {

// --- Numbers to text --------------------------------------------------------

template <class C>
C* FormatMagnitude(uint64_t magnitude, bool negative, C* out, int base) {
  if (out == nullptr) return out;
  // A base outside 2 to 36 has no digit set here and gives an empty text.
  if (base < 2 || base > 36) {
    out[0] = 0;
    return out;
  }
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // The longest case is base 2: 64 digits, a minus sign and the terminator, 66 in all.
  C scratch[66];
  size_t start = sizeof scratch / sizeof scratch[0];
  scratch[--start] = 0;
  // Digits come out lowest first, so the text is built backwards from the end: 255 in base 16
  // gives "ff". The test comes last so that 0 still gives one digit.
  do {
    scratch[--start] = static_cast<C>(kDigits[magnitude % static_cast<unsigned>(base)]);
    magnitude /= static_cast<unsigned>(base);
  } while (magnitude != 0);
  if (negative) scratch[--start] = static_cast<C>('-');
  std::copy(scratch + start, scratch + sizeof scratch / sizeof scratch[0], out);
  return out;
}

template <class C>
C* FormatSigned(int64_t value, C* out, int base) {
  // The magnitude of the most negative value does not fit the signed type.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // The sign is kept in every base: -255 in base 16 is "-ff", not a two's complement pattern.
  return FormatMagnitude(magnitude, value < 0, out, base);
}

// --- Text to numbers --------------------------------------------------------

// The first 99 characters of the text in code page 1252, terminated.
void ToCp1252(const wchar_t* wide, char (&bytes)[100]) {
  bytes[0] = '\0';
  if (wide == nullptr) return;
  // The bounded length stops the scan at 99 characters, even when the text is longer or has no
  // terminator within them.
  const size_t length = xwcsnlen(wide, sizeof bytes - 1);
  // WideCharToMultiByte treats a length of 0 as an error, so an empty text skips it. A failed call
  // returns 0 and also leaves an empty text.
  const int written = length == 0 ? 0 : WideCharToMultiByte(1252, 0, wide, static_cast<int>(length), bytes,
                                                            sizeof bytes - 1, nullptr, nullptr);
  bytes[written] = '\0';
}

int HexDigitValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}


template <class C, class Map>
C* MapInPlace(C* text, Map map) {
  if (text == nullptr) return text;
  for (C* p = text; *p != 0; ++p) *p = static_cast<C>(map(*p));
  return text;
}

}  // namespace

wchar_t* _ui64towKvr(uint64_t value, wchar_t* out, int base) { return FormatMagnitude(value, false, out, base); }
wchar_t* ui64tow(uint64_t value, wchar_t* out, int base) { return _ui64towKvr(value, out, base); }
wchar_t* ultow(unsigned long value, wchar_t* out, int base) { return _ui64towKvr(value, out, base); }
wchar_t* _i64towKvr(int64_t value, wchar_t* out, int base) { return FormatSigned(value, out, base); }
wchar_t* i64tow(int64_t value, wchar_t* out, int base) { return _i64towKvr(value, out, base); }
wchar_t* ltow(long value, wchar_t* out, int base) { return _i64towKvr(value, out, base); }
wchar_t* itow(int value, wchar_t* out, int base) { return ltow(value, out, base); }

char* _ui64toaKvr(uint64_t value, char* out, int base) { return FormatMagnitude(value, false, out, base); }
char* ui64toa(uint64_t value, char* out, int base) { return _ui64toaKvr(value, out, base); }
char* ultoa(unsigned long value, char* out, int base) { return _ui64toaKvr(value, out, base); }
char* _i64toaKvr(int64_t value, char* out, int base) { return FormatSigned(value, out, base); }
char* i64toa(int64_t value, char* out, int base) { return _i64toaKvr(value, out, base); }
char* ltoa(long value, char* out, int base) { return _i64toaKvr(value, out, base); }
char* itoa(int value, char* out, int base) { return ltoa(value, out, base); }

int64_t _wtoi64Kvr(const wchar_t* wide) {
  char bytes[100];
  ToCp1252(wide, bytes);
  // strtoll skips leading spaces, stops at the first character that is no digit and clamps on
  // overflow: "  -12abc" gives -12, and a text without digits gives 0.
  return std::strtoll(bytes, nullptr, 10);
}

double wtof(const wchar_t* wide) {
  char bytes[100];
  ToCp1252(wide, bytes);
  // The decimal separator is that of the current C locale.
  return std::strtod(bytes, nullptr);
}

wchar_t* _wgcvt(double value, int digits, wchar_t* out) {
  // gcvt keeps at most 18 significant digits of a double; saying so bounds
  // the text whatever the caller asks.
  char text[520];
  // A negative `digits` counts as no precision, which for %g means 6. With 3 digits, 1234567
  // becomes "1.23e+06".
  const int length = std::snprintf(text, sizeof text, "%.*g", std::min(digits, 18), value);
  ANSIToWideChar(out, length + 1, text);
  return out;
}

uint64_t nGetEntierHexa(const wchar_t* text, int* count) {
  uint64_t value = 0;
  int read = 0;
  if (text != nullptr) {
    // Reading stops at the first character that is no hex digit: "1Fg" gives 31 and a count of 2,
    // "0x1F" gives 0 and a count of 1. Beyond 16 significant digits the upper ones are shifted
    // out, while the count goes on.
    for (int digit; (digit = HexDigitValue(text[read])) >= 0; ++read) value = value * 16 + static_cast<unsigned>(digit);
  }
  if (count != nullptr) *count = read;
  return value;
}

unsigned nGetEntierHexa4(const wchar_t* text) {
  unsigned value = 0;
  // Reads at most four characters, fewer when the text ends first. Unlike nGetEntierHexa, it needs
  // a non-null text.
  for (int i = 0; i < 4 && text[i] != L'\0'; ++i) {
    const auto c = static_cast<unsigned>(text[i]);
    // Taking 55 from an upper-case letter gives its value, 'A' being 65: "00e9" gives 14 * 16 + 9
    // = 233.
    const unsigned digit = c > '9' ? static_cast<unsigned>(std::towupper(static_cast<wint_t>(c))) - 55 : c - '0';
    value = value * 16 + digit;
  }
  return value;
}

// Versions compare with the text library's natural order, in its lexical
// mode: runs of digits compare as numbers.
int nCompareVersionModule(const wchar_t* a, const wchar_t* b) {
  // A null version counts as the empty text.
  return STR_nCompareRespecteNumeriqueW(a != nullptr ? a : L"", -1, b != nullptr ? b : L"", -1, STR_LEXICO);
}
int nCompareVersionModuleA(const char* a, const char* b) {
  return STR_nCompareRespecteNumeriqueA(a != nullptr ? a : "", -1, b != nullptr ? b : "", -1, STR_LEXICO);
}

// The count is tested before the character is read, so nothing at or past text[n] is touched.
size_t xwcsnlen(const wchar_t* text, size_t n) {
  size_t length = 0;
  while (length < n && text[length] != L'\0') ++length;
  return length;
}

// With n = 0 the text is not read at all, so it may be null.
size_t xstrnlen(const char* text, size_t n) { return n == 0 ? 0 : strnlen(text, n); }

wchar_t* wcsset(wchar_t* text, wchar_t ch) { return wcsnset(text, ch, SIZE_MAX); }

wchar_t* wcsnset(wchar_t* text, wchar_t ch, size_t n) {
  for (size_t i = 0; i < n && text[i] != L'\0'; ++i) text[i] = ch;
  return text;
}

wchar_t* my_struprW(wchar_t* text) { return MapInPlace(text, [](wchar_t c) { return std::towupper(static_cast<wint_t>(c)); }); }
// The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values, which
// is undefined.
char* my_struprA(char* text) { return MapInPlace(text, [](char c) { return std::toupper(static_cast<unsigned char>(c)); }); }
wchar_t* my_strlwrW(wchar_t* text) { return MapInPlace(text, [](wchar_t c) { return std::towlower(static_cast<wint_t>(c)); }); }
char* my_strlwrA(char* text) { return MapInPlace(text, [](char c) { return std::tolower(static_cast<unsigned char>(c)); }); }

void* xmemmem(const void* data, size_t n, const void* pattern, size_t m) {
  // An empty pattern is not found, whereas the GNU memmem finds it at the start.
  if (m == 0 || n == 0 || m > n) return nullptr;
  const auto* bytes = static_cast<const unsigned char*>(data);
  const auto* wanted = static_cast<const unsigned char*>(pattern);
  if (m == 1) return const_cast<void*>(std::memchr(data, wanted[0], n));
  for (size_t i = 0; i + m <= n; ++i) {
    // Only places where the whole pattern still fits are searched: with n = 5, m = 2 and i = 0,
    // that is 4 starting bytes.
    const void* candidate = std::memchr(bytes + i, wanted[0], n - m + 1 - i);
    if (candidate == nullptr) return nullptr;
    // `i` jumps to the candidate; when the rest does not match, the loop's ++i resumes just after
    // it.
    i = static_cast<size_t>(static_cast<const unsigned char*>(candidate) - bytes);
    if (std::memcmp(bytes + i + 1, wanted + 1, m - 1) == 0) return const_cast<unsigned char*>(bytes + i);
  }
  return nullptr;
}

wchar_t* pszWSTR2XSTR(const wchar_t* text, int n) {
  if (text == nullptr) return nullptr;
  // Here any n of 0 or less means the whole text, while a positive n is an upper limit that stops
  // early at a terminator.
  const size_t length = n > 0 ? xwcsnlen(text, static_cast<size_t>(n)) : std::wcslen(text);
  auto* copy = static_cast<wchar_t*>(XMALLOC_pNew_((length + 1) * sizeof(wchar_t)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length * sizeof(wchar_t));
  copy[length] = L'\0';
  return copy;
}

wchar_t* pszXSTR2WSTR(const wchar_t* text, int n) { return pszWSTR2XSTR(text, n); }

wchar_t* pszCSTR2XSTR(const char* text, int n, UINT codepage) {
  // Only -1 means "up to the terminator" here; 0 and other negative counts give an empty text. A
  // null text also gives a new empty one, so null is returned only when memory runs out.
  const bool empty = text == nullptr || (n == -1 ? text[0] == '\0' : n <= 0);
  const int characters = empty ? 0 : MultiByteToWideChar(codepage, 0, text, n, nullptr, 0);
  // The extra place is needed for an explicit n, whose converted count includes no terminator.
  // With -1 the count already includes it, and the text merely ends in two.
  auto* wide = static_cast<wchar_t*>(XMALLOC_pNew_((static_cast<size_t>(characters) + 1) * sizeof(wchar_t)));
  if (wide == nullptr) return nullptr;
  const int written = characters == 0 ? 0 : MultiByteToWideChar(codepage, 0, text, n, wide, characters);
  wide[written] = L'\0';
  return wide;
}

char* pszXSTR2CSTR(const wchar_t* wide, int n) {
  // An explicit n is taken as it is, without looking for a terminator, so that many characters
  // must be readable.
  const size_t length = n == -1 ? (wide == nullptr ? 0 : std::wcslen(wide)) : static_cast<size_t>(n < 0 ? 0 : n);
  auto* bytes = static_cast<char*>(XMALLOC_pNew_(length + 1));
  if (bytes == nullptr) return nullptr;
  // The zero fill provides the terminator, as the conversion below writes none of its own for an
  // explicit length. It also leaves an empty text when the conversion is skipped.
  std::memset(bytes, 0, length + 1);
  if (length > 0 && length <= INT_MAX && wide != nullptr) {
    WideCharToMultiByte(1252, 0, wide, static_cast<int>(length), bytes, static_cast<int>(length), nullptr, nullptr);
  }
  return bytes;
}
