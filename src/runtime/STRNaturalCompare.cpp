// The number-aware compare and the host language's string comparison.
#include <cstring>
#include <string>
#include <type_traits>

#include "runtime/HostTextServices.h"
#include "runtime/STR.h"
#include "runtime/xmalloc.h"

namespace {

// Only the ASCII digits count, whatever the locale; digits of other scripts go through the
// ordinary text comparison.
template <typename Char>
bool IsDigit(Char ch) {
  return ch >= '0' && ch <= '9';
}

// Blanks of the string comparison: 9 to 13 and 32.
template <typename Char>
bool IsBlank(Char ch) {
  return ch == ' ' || (ch >= 9 && ch <= 13);
}

// A length of 0 or more is taken as given, so the text may hold zero units and needs no
// terminator. A negative length asks for the count up to the terminator. Null counts as empty
// whatever the length says.
template <typename Char>
int Units(const Char* text, int length) {
  if (text == nullptr) return 0;
  return length >= 0 ? length : static_cast<int>(std::char_traits<Char>::length(text));
}

// Stops at left, so a run that reaches the end of an unterminated text reads nothing beyond it.
template <typename Char, typename Predicate>
int RunLength(const Char* text, int left, Predicate predicate) {
  int run = 0;
  while (run < left && predicate(text[run])) ++run;
  return run;
}

// Two runs of digits compared by value: non-zero when they differ; when
// they are equal the first tie in leading zeros is remembered (more zeros
// is less).
template <typename Char>
int CompareDigitRuns(const Char* a, int runA, const Char* b, int runB, int& tie) {
  // The longer run wins as soon as one of its surplus leading digits is not zero: for "0012"
  // against "9" the surplus is "001", and its 1 settles the order. The digits are never turned
  // into a number, so a run too long for an integer cannot overflow.
  int extra = runA > runB ? runA - runB : runB - runA;
  const Char* longer = runA > runB ? a : b;
  for (int i = 0; i < extra; ++i) {
    if (longer[i] != '0') return runA > runB ? 1 : -1;
  }
  // With the surplus zeros skipped, both runs have the same number of digits left, so the first
  // differing digit decides just as the values would.
  if (runA > runB) a += extra;
  if (runB > runA) b += extra;
  int common = runA < runB ? runA : runB;
  for (int i = 0; i < common; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  // Only the first tie is kept. In "a01b2" against "a1b02" the pair 01 and 1 sets -1, and the
  // later pair 2 and 02 does not replace it.
  if (tie == 0 && runA != runB) tie = runA > runB ? -1 : 1;
  return 0;
}

// The difference of the first differing storage byte, in memory order.
int StorageDifference(const wchar_t* a, const wchar_t* b, int units) {
  // Memory order is not numeric order: on a little-endian machine the unit 0x0100 comes before
  // 0x0061, because their first bytes are 0x00 and 0x61. The result lies between -255 and 255, not
  // just -1 to 1.
  const auto* left = reinterpret_cast<const unsigned char*>(a);
  const auto* right = reinterpret_cast<const unsigned char*>(b);
  for (size_t i = 0; i < static_cast<size_t>(units) * sizeof(wchar_t); ++i) {
    if (left[i] != right[i]) return left[i] - right[i];
  }
  return 0;
}

// The walk shared by both widths. compareOther compares what is not a pair
// of digit runs: it returns the order and how many units of each text the
// step used.
template <typename Char, typename CompareOther>
int CompareNatural(const Char* a, int lengthA, const Char* b, int lengthB, CompareOther compareOther) {
  int left = Units(a, lengthA);
  int right = Units(b, lengthB);
  int tie = 0;
  for (;;) {
    // A text that ends first is less. The tie counts only when both end together, so "01x" against
    // "1y" is decided by x and y and not by the leading zero.
    if (right == 0) return left != 0 ? 1 : tie;
    if (left == 0) return -1;
    int digitsA = RunLength(a, left, IsDigit<Char>);
    int digitsB = RunLength(b, right, IsDigit<Char>);
    // These values suit a pair of digit runs. In the other branch at least one of them is 0, so
    // compareOther has to set both whenever it returns 0; if neither text moved on, the loop would
    // not end.
    int usedA = digitsA;
    int usedB = digitsB;
    int order = 0;
    if (digitsA > 0 && digitsB > 0) {
      order = CompareDigitRuns(a, digitsA, b, digitsB, tie);
    } else {
      order = compareOther(a, left, b, right, digitsA, digitsB, usedA, usedB);
    }
    if (order != 0) return order;
    a += usedA;
    left -= usedA;
    b += usedB;
    right -= usedB;
  }
}

// A scratch text of `units` units: on the stack up to 0x4000 bytes, else
// from the heap (null when memory runs out).
template <typename Char>
class Scratch {
 public:
  explicit Scratch(int units) {
    // The limit is in bytes: 16384 units of char, or 4096 where wchar_t takes four bytes. The
    // array is part of the object, so it occupies the stack even when the text goes to the heap.
    if (static_cast<size_t>(units) * sizeof(Char) <= sizeof(stack_)) {
      data_ = stack_;
    } else {
      heap_ = static_cast<Char*>(XMALLOC_pNew_(static_cast<size_t>(units) * sizeof(Char)));
      data_ = heap_;
    }
  }
  // Releases heap_ and not data_, since data_ may point at the array inside the object.
  ~Scratch() { XMALLOC_Del_(heap_); }
  // A copy would hold a pointer into the other object's stack_, or release the same heap block a
  // second time.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  Char* data() const { return data_; }

 private:
  Char stack_[0x4000 / sizeof(Char)];
  Char* heap_ = nullptr;
  Char* data_ = nullptr;
};

// These two overloads let the PrepareChaine template reach the wide or the narrow host service
// through the type of its arguments.
int MapCurrent(unsigned flags, wchar_t* destination, int size, const wchar_t* source, int length) {
  return CInformationLocale::ms_piInfoLocale->nMapCurrentW(flags, destination, size, source, length);
}
int MapCurrent(unsigned flags, char* destination, int size, const char* source, int length) {
  return CInformationLocale::ms_piInfoLocale->nMapCurrentA(flags, destination, size, source, length);
}

// Works in a fixed order: trims the ends (0x1), maps the characters, removes inner blanks (0x100),
// then terminates. The destination needs one unit more than the source's length and must not
// overlap the source. The result is the length without the terminator; a null source gives an
// empty text.
template <typename Char>
int PrepareChaine(Char* destination, const Char* source, int sourceLength, unsigned options) {
  int room = Units(source, sourceLength);
  int start = 0;
  int end = room;
  if (options & 0x1) {
    while (start < end && IsBlank(source[start])) ++start;
    while (end > start && IsBlank(source[end - 1])) --end;
  }
  int length = end - start;
  unsigned flags = OptionKS2FlagSTR(options);
  if (flags != 0 && length > 0) {
    // The size offered is the length before trimming, so a mapping that lengthens the text can use
    // the units that trimming freed. A negative result leaves an empty text, and a larger one is
    // cut to room so that the terminator still fits.
    length = MapCurrent(flags, destination, room, source + start, length);
    if (length < 0) length = 0;
    if (length > room) length = room;
  } else if (length > 0) {
    std::char_traits<Char>::copy(destination, source + start, static_cast<size_t>(length));
  }
  // Only blanks between the first and the last non-blank go; those at the ends stay unless 0x1
  // trimmed them. "  a b " has first 2 and last 5, and becomes "  ab " with length 5. A text of
  // blanks alone is left as it is.
  if (options & 0x100) {
    int first = 0;
    while (first < length && IsBlank(destination[first])) ++first;
    int last = length;
    while (last > first && IsBlank(destination[last - 1])) --last;
    int kept = first;
    for (int i = first; i < last; ++i) {
      if (!IsBlank(destination[i])) destination[kept++] = destination[i];
    }
    // The trailing blanks move down behind the compacted middle; kept never passes i, so no unit
    // is overwritten before it is read.
    for (int i = last; i < length; ++i) destination[kept++] = destination[i];
    length = kept;
  }
  destination[length] = 0;
  return length;
}

// Binary order of the common length, as unsigned units; a proper prefix
// is less.
template <typename Char, typename CompareUnit>
int CompareUnitByUnit(const Char* a, int lengthA, const Char* b, int lengthB, CompareUnit compareUnit) {
  int common = lengthA < lengthB ? lengthA : lengthB;
  for (int i = 0; i < common; ++i) {
    int order = compareUnit(a[i], b[i]);
    if (order != 0) return order;
  }
  if (lengthA == lengthB) return 0;
  return lengthA < lengthB ? -1 : 1;
}

// Comparing as unsigned puts the byte 0xE9 (233) after 'a' (97); as a signed char it would be -23
// and come first.
template <typename Char>
int CompareBinary(Char a, Char b) {
  using Unsigned = std::make_unsigned_t<Char>;
  auto left = static_cast<Unsigned>(a);
  auto right = static_cast<Unsigned>(b);
  return left == right ? 0 : left < right ? -1 : 1;
}

// The option bits that ChaineCompare reads itself; PrepareChaine handles 0x1 and 0x100 and derives
// the mapping from the same word.
constexpr unsigned kOptionLocaleOrder = 0x8;
constexpr unsigned kOptionNumbers = 0x80;
constexpr unsigned kOptionPassedOn = 0x80000000;

// Both texts are prepared into scratch copies, and the comparison sees only those, with the
// lengths that preparation returned. Two bits then choose among four ways: locale or binary order,
// each with or without numbers compared by value.
template <typename Char, typename CompareLocale>
int ChaineCompare(const Char* a, int lengthA, const Char* b, int lengthB, unsigned options,
                  int (*compareNatural)(const Char*, int, const Char*, int, unsigned), CompareLocale compareLocale) {
  int unitsA = Units(a, lengthA);
  int unitsB = Units(b, lengthB);
  // One unit more than the text, for the terminator that PrepareChaine writes. If either area
  // cannot be had the result is 0, the same value as for equal texts.
  Scratch<Char> preparedA(unitsA + 1);
  Scratch<Char> preparedB(unitsB + 1);
  if (preparedA.data() == nullptr || preparedB.data() == nullptr) return 0;
  int countA = PrepareChaine(preparedA.data(), a, unitsA, options);
  int countB = PrepareChaine(preparedB.data(), b, unitsB, options);
  if (options & kOptionLocaleOrder) {
    if (options & kOptionNumbers) {
      // The number-aware compare gets fixed flags here and 0 in binary order; the caller's
      // options, the passed-on bit included, do not reach it.
      return compareNatural(preparedA.data(), countA, preparedB.data(), countB, STR_LEXICO | STR_CURRENT_CHARSET);
    }
    return compareLocale(preparedA.data(), countA, preparedB.data(), countB, options & kOptionPassedOn);
  }
  if (options & kOptionNumbers) return compareNatural(preparedA.data(), countA, preparedB.data(), countB, 0);
  return CompareUnitByUnit(preparedA.data(), countA, preparedB.data(), countB, CompareBinary<Char>);
}

}  // namespace

int STR_nCompareRespecteNumeriqueW(const wchar_t* a, int lengthA, const wchar_t* b, int lengthB,
                                   unsigned flags) {
  return CompareNatural(a, lengthA, b, lengthB,
                        [flags](const wchar_t* x, int left, const wchar_t* y, int right, int digitsX, int digitsY,
                                int& usedX, int& usedY) {
                          if (digitsX > 0 || digitsY > 0) {
                            // A digit faces a non-digit. Equal under the host's rules: both move on.
                            usedX = usedY = 1;
                            if (flags & STR_LEXICO) return STR_nCompareCharLexicoW(*x, *y, flags);
                            return StorageDifference(x, y, 1);
                          }
                          // Whole runs up to the next digit are compared at once, so the lexical
                          // compare sees them in context. "ab12" against "ab9" finds "ab" equal,
                          // then compares 12 with 9. Runs of different lengths may count as equal
                          // under STR_LEXICO, which is why each text advances by its own run.
                          auto notDigit = [](wchar_t ch) { return !IsDigit(ch); };
                          usedX = RunLength(x, left, notDigit);
                          usedY = RunLength(y, right, notDigit);
                          if (flags & STR_LEXICO) return STR_nCompareStringLexicoW(x, usedX, y, usedY, flags);
                          // When the common part is equal the shorter run is less: "ab1" comes
                          // before "abc1" because its run has 2 units against 3.
                          int order = StorageDifference(x, y, usedX < usedY ? usedX : usedY);
                          if (order != 0 || usedX == usedY) return order;
                          return usedX > usedY ? 1 : -1;
                        });
}

int STR_nCompareRespecteNumeriqueA(const char* a, int lengthA, const char* b, int lengthB, unsigned flags) {
  return CompareNatural(a, lengthA, b, lengthB,
                        [flags](const char* x, int, const char* y, int, int, int, int& usedX, int& usedY) {
                          // The narrow form steps one byte at a time wherever two digit runs do
                          // not meet, so it needs neither the lengths nor the digit counts it is
                          // given.
                          usedX = usedY = 1;
                          auto left = static_cast<unsigned char>(*x);
                          auto right = static_cast<unsigned char>(*y);
                          if (flags & STR_LEXICO) {
                            // Each byte is widened by value with no code page conversion: 0xE9 is
                            // compared as the unit 0x00E9. Going through unsigned char keeps it
                            // from being sign-extended.
                            return STR_nCompareCharLexicoW(static_cast<wchar_t>(left), static_cast<wchar_t>(right),
                                                           flags);
                          }
                          return left - right;
                        });
}

int STR_PrepareChaineW(wchar_t* destination, const wchar_t* source, int sourceLength, unsigned options) {
  return PrepareChaine(destination, source, sourceLength, options);
}

int STR_PrepareChaineA(char* destination, const char* source, int sourceLength, unsigned options) {
  return PrepareChaine(destination, source, sourceLength, options);
}

int STR_ChaineCompareW(const wchar_t* a, int lengthA, const wchar_t* b, int lengthB, unsigned options) {
  return ChaineCompare(a, lengthA, b, lengthB, options, STR_nCompareRespecteNumeriqueW,
                       [](const wchar_t* x, int countX, const wchar_t* y, int countY, unsigned passedOn) {
                         return STR_nCompareStringLexicoW(x, countX, y, countY, passedOn | STR_CURRENT_CHARSET);
                       });
}

int STR_ChaineCompareA(const char* a, int lengthA, const char* b, int lengthB, unsigned options) {
  // Locale order without numbers compares the narrow texts character by character, and the
  // passed-on bit has no effect here, unlike in the wide form.
  return ChaineCompare(a, lengthA, b, lengthB, options, STR_nCompareRespecteNumeriqueA,
                       [](const char* x, int countX, const char* y, int countY, unsigned) {
                         return CompareUnitByUnit(x, countX, y, countY, [](char left, char right) {
                           return STR_nCompareCharLexicoA(left, right, STR_CURRENT_CHARSET);
                         });
                       });
}
