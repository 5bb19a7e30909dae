// Lengths, searches, trimming and the ellipsis.
#include <cctype>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <string>

#include "runtime/CrtCompat.h"
#include "runtime/STR.h"
#include "runtime/STRLength.h"

namespace {

// A max of 0 or less gives 0; without the test a negative one would become a huge size_t and lift
// the limit.
template <typename Char>
int BoundedLength(const Char* text, int max) {
  return max > 0 ? static_cast<int>(strlength::Bounded(text, static_cast<size_t>(max))) : 0;
}

template <typename Char>
int Length(const Char* text) {
  return static_cast<int>(strlength::Of(text));
}

// Whether pattern (patternLength units, no terminator inside) starts at
// text; a terminator in text ends the match, so nothing past it is read.
template <typename Char, typename Equal>
bool MatchesAt(const Char* text, const Char* pattern, int patternLength, Equal equal) {
  // An empty pattern matches at every position, the terminator included, so the forward searches
  // deal with it before they come here.
  for (int i = 0; i < patternLength; ++i) {
    if (text[i] == 0 || !equal(text[i], pattern[i])) return false;
  }
  return true;
}

template <typename Char>
bool Same(Char a, Char b) {
  return a == b;
}

// The first match starting at 0 to lastStart (or anywhere when lastStart is
// negative), without reading past the text's terminator.
template <typename Char, typename Equal>
const Char* FindFirst(const Char* text, const Char* pattern, int lastStart, Equal equal) {
  int patternLength = Length(pattern);
  // lastStart is inclusive. The terminator is checked after the match, which ends an unlimited
  // search at the end of the text.
  for (int i = 0; lastStart < 0 || i <= lastStart; ++i) {
    if (MatchesAt(text + i, pattern, patternLength, equal)) return text + i;
    if (text[i] == 0) break;
  }
  return nullptr;
}

// pos is the last index where a match may start, though the match itself may run beyond it. In
// "abcabc" with "bc" and pos 3, five units are measured, the search starts at 3 and finds the
// match at 1.
template <typename Char>
const Char* FindLast(const Char* text, int pos, const Char* pattern) {
  if (text == nullptr || pattern == nullptr || pos < 0) return nullptr;
  int patternLength = Length(pattern);
  // Only the starts that leave room for the pattern before the terminator.
  int length = BoundedLength(text, pos < INT_MAX - patternLength ? pos + patternLength : INT_MAX);
  int start = length - patternLength;
  if (start > pos) start = pos;
  // A pattern longer than the text makes start negative, and the loop is skipped.
  for (; start >= 0; --start) {
    if (MatchesAt(text + start, pattern, patternLength, Same<Char>)) return text + start;
  }
  return nullptr;
}

template <typename Char>
const Char* FindLastChar(const Char* text, int pos, Char ch) {
  if (text == nullptr || pos < 0) return nullptr;
  // The terminator is a position of its own, as for strrchr.
  int last = BoundedLength(text, pos);
  // Searching for 0 succeeds only when pos reaches the terminator: in "abc" a pos of 10 is cut to
  // 3 and finds it, while a pos of 2 does not.
  for (int i = last; i >= 0; --i) {
    if (text[i] == ch) return text + i;
  }
  return nullptr;
}

bool IsSpace(wchar_t ch) { return std::iswspace(static_cast<wint_t>(ch)) != 0; }
// isspace is undefined for negative values other than EOF, so a signed char has to pass through
// unsigned char first.
bool IsSpace(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

// Removes the run at the right end, then the run at the left end.
template <typename Char, typename Test>
void TrimRight(Char* text, Test test) {
  if (text == nullptr) return;
  int length = Length(text);
  while (length > 0 && test(text[length - 1])) --length;
  // Trimming shortens the text in place; a text made up wholly of matching units becomes empty.
  text[length] = 0;
}

template <typename Char, typename Test>
void TrimLeft(Char* text, Test test) {
  if (text == nullptr) return;
  int skip = 0;
  while (text[skip] != 0 && test(text[skip])) ++skip;
  // Source and target overlap, which calls for move rather than copy; the extra unit carries the
  // terminator along. With nothing to skip the text is not written at all.
  if (skip > 0) std::char_traits<Char>::move(text, text + skip, static_cast<size_t>(Length(text + skip)) + 1);
}

template <typename Char, typename Test>
void RemoveAll(Char* text, Test test) {
  if (text == nullptr) return;
  Char* out = text;
  // out never gets ahead of in, so compacting in place overwrites only units already read.
  for (const Char* in = text; *in != 0; ++in) {
    if (!test(*in)) *out++ = *in;
  }
  *out = 0;
}

template <typename Char>
auto Is(Char ch) {
  return [ch](Char c) { return c == ch; };
}

}  // namespace

// --- Lengths ----------------------------------------------------------------

int STR_nLenW(const wchar_t* text, int max) { return BoundedLength(text, max); }
int STR_nLen(const wchar_t* text, int max) { return BoundedLength(text, max); }
int STR_nLenA(const char* text, int max) { return BoundedLength(text, max); }

// --- Searching ----------------------------------------------------------------

const char* strrchr(const char* text, int pos, char ch) { return FindLastChar(text, pos, ch); }
const wchar_t* wcsrchr(const wchar_t* text, int pos, wchar_t ch) { return FindLastChar(text, pos, ch); }

const wchar_t* STRRSTRW(const wchar_t* text, int pos, const wchar_t* pattern) {
  return FindLast(text, pos, pattern);
}
const wchar_t* STRRSTR(const wchar_t* text, int pos, const wchar_t* pattern) { return FindLast(text, pos, pattern); }
const char* STRRSTRA(const char* text, int pos, const char* pattern) { return FindLast(text, pos, pattern); }

const wchar_t* STRRPBRK(const wchar_t* text, const wchar_t* chars) {
  if (text == nullptr || chars == nullptr || chars[0] == 0) return nullptr;
  // Starts before the terminator, because wcschr would find a zero unit at the end of any set and
  // report a match there.
  for (int i = Length(text) - 1; i >= 0; --i) {
    if (std::wcschr(chars, text[i]) != nullptr) return text + i;
  }
  return nullptr;
}

const wchar_t* STR_pszStrnstr(const wchar_t* text, const wchar_t* pattern, int n) {
  if (pattern == nullptr || pattern[0] == 0) return text;
  if (text == nullptr) return nullptr;
  // The whole match must lie within the first n units: for "lo" in "hello", n = 5 allows starts 0
  // to 3 and finds it at 3, while n = 4 stops at 2 and finds nothing. A negative lastStart is
  // caught here, since FindFirst would take it as no limit.
  int lastStart = n - Length(pattern);
  return lastStart < 0 ? nullptr : FindFirst(text, pattern, lastStart, Same<wchar_t>);
}

const char* STR_strnstrA(const char* text, const char* pattern, int n) {
  if (pattern == nullptr || pattern[0] == 0) return text;
  if (text == nullptr) return nullptr;
  int lastStart = n - Length(pattern);
  return lastStart < 0 ? nullptr : FindFirst(text, pattern, lastStart, Same<char>);
}

// Follows the same rule for n as STR_strnstrA. Case is folded for A to Z only, so the locale plays
// no part and every other byte must match exactly.
const char* STR_strnistrA(const char* text, const char* pattern, int n) {
  if (pattern == nullptr || pattern[0] == 0) return text;
  if (text == nullptr) return nullptr;
  int lastStart = n - Length(pattern);
  auto equal = [](char a, char b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  };
  return lastStart < 0 ? nullptr : FindFirst(text, pattern, lastStart, equal);
}

const wchar_t* STR_StrIStr(const wchar_t* text, const wchar_t* pattern) {
  if (pattern == nullptr || pattern[0] == 0) return text;
  if (text == nullptr) return nullptr;
  size_t patternLength = std::char_traits<wchar_t>::length(pattern);
  // The compare stops at a terminator itself, so a tail shorter than the pattern is not read past
  // its end. An empty or null pattern has already returned the text.
  for (const wchar_t* at = text; *at != 0; ++at) {
    if (wcsncasecmp(at, pattern, patternLength) == 0) return at;
  }
  return nullptr;
}

const wchar_t* STR_pszUpStrstr(const wchar_t* text, const wchar_t* pattern) {
  if (pattern == nullptr || pattern[0] == 0) return text;
  if (text == nullptr) return nullptr;
  // Identical units skip the mapping; the others are equal when their uppercase forms agree, one
  // unit against one unit, so a match is always as long as the pattern.
  auto equal = [](wchar_t a, wchar_t b) {
    if (a == b) return true;
    wchar_t upperA = 0;
    wchar_t upperB = 0;
    STR_nMapCharEx(STR_MAP_UPPER, &upperA, a);
    STR_nMapCharEx(STR_MAP_UPPER, &upperB, b);
    return upperA == upperB;
  };
  // A negative limit lets the search run to the terminator.
  return FindFirst(text, pattern, -1, equal);
}

// --- Trimming -----------------------------------------------------------------

void STR_SuppressRightCar(wchar_t* text, wchar_t ch) { TrimRight(text, Is(ch)); }
void STR_SuppressLeftCar(wchar_t* text, wchar_t ch) { TrimLeft(text, Is(ch)); }
// The right end goes first, so the move to the front carries no units that would be cut off
// anyway.
void STR_SuppressSideCar(wchar_t* text, wchar_t ch) {
  TrimRight(text, Is(ch));
  TrimLeft(text, Is(ch));
}
void STR_SuppressRightCar(char* text, char ch) { TrimRight(text, Is(ch)); }
void STR_SuppressLeftCar(char* text, char ch) { TrimLeft(text, Is(ch)); }
void STR_SuppressSideCar(char* text, char ch) {
  TrimRight(text, Is(ch));
  TrimLeft(text, Is(ch));
}

void STR_SuppressRightSpaces(wchar_t* text) { TrimRight(text, [](wchar_t c) { return IsSpace(c); }); }
void STR_SuppressLeftSpaces(wchar_t* text) { TrimLeft(text, [](wchar_t c) { return IsSpace(c); }); }
void STR_SuppressSideSpaces(wchar_t* text) {
  STR_SuppressRightSpaces(text);
  STR_SuppressLeftSpaces(text);
}
void STR_SuppressRightSpaces(char* text) { TrimRight(text, [](char c) { return IsSpace(c); }); }
void STR_SuppressLeftSpaces(char* text) { TrimLeft(text, [](char c) { return IsSpace(c); }); }
void STR_SuppressSideSpaces(char* text) {
  STR_SuppressRightSpaces(text);
  STR_SuppressLeftSpaces(text);
}
// Unlike the side forms, this also removes the spaces between words.
void STR_SuppressAllSpacesW(wchar_t* text) { RemoveAll(text, [](wchar_t c) { return IsSpace(c); }); }
void STR_SuppressAllSpacesA(char* text) { RemoveAll(text, [](char c) { return IsSpace(c); }); }

// --- Ellipsis -----------------------------------------------------------------

void STR_Ellipsis(wchar_t* destination, const wchar_t* source, size_t width, eELLIPSISPOSITION position) {
  if (destination == nullptr || width <= 2) return;
  if (position != ELLIPSIS_END && position != ELLIPSIS_MIDDLE && position != ELLIPSIS_START) return;
  if (source == nullptr) source = L"";
  size_t length = std::char_traits<wchar_t>::length(source);
  // A text that fits is copied whole, terminator included, and gets no dots.
  if (length <= width) {
    std::char_traits<wchar_t>::copy(destination, source, length + 1);
    return;
  }
  // Three units go to the dots; a width of 3 leaves only them.
  size_t kept = width - 3;
  size_t head = position == ELLIPSIS_END ? kept : position == ELLIPSIS_MIDDLE ? kept / 2 : 0;
  // In the middle form head and tail add up to kept, and an odd unit goes to the tail. For
  // "abcdefghijkl" and width 10, kept is 7, head 7 / 2 = 3 and tail 8 / 2 = 4, which gives
  // "abc...ijkl".
  size_t tail = position == ELLIPSIS_START ? kept : position == ELLIPSIS_MIDDLE ? (width - 2) / 2 : 0;
  wchar_t* out = destination;
  std::char_traits<wchar_t>::copy(out, source, head);
  out += head;
  std::char_traits<wchar_t>::copy(out, L"...", 3);
  out += 3;
  std::char_traits<wchar_t>::copy(out, source + length - tail, tail);
  out[tail] = 0;
}
