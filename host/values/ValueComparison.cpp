// The stand-in host's comparison and logic operators (HostValues.h of
// ovhost tells their semantics).
#include <ov/HostOperators.h>
#include <ovhost/HostValues.h>
#include <ovhost/HostVm.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "HostScalar.h"
#include "ValueKinds.h"

namespace ovhost {
namespace {

// How much a text comparison overlooks: nothing; trailing spaces; spaces at both ends and case;
// and last accents, case and whatever is not a letter or digit. Between reals, the levels above
// kExact all bring the same small tolerance.
enum class Level { kExact, kAlmost, kFlexible, kVeryFlexible };

// A relative difference below this makes reals almost equal.
constexpr double kAlmostEqualReals = 1e-12;

// Capitals lie 0x20 below their small letters in both ASCII and Latin-1: 0xC9 becomes 0xE9. 0xD7,
// the multiplication sign, sits among the capitals and is left out, or it would turn into the
// division sign 0xF7.
wchar_t FoldCase(wchar_t c) {
  if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<wchar_t>(c + 0x20);
  return c;
}

// The letter of a lower-case Latin-1 letter without its accent.
wchar_t StripAccent(wchar_t c) {
  // One entry for each code from 0xE0 to 0xFF, so its length and order must stay as they are. 0xE9
  // takes entry 9, an e. The signs without a base letter stand for themselves.
  static const wchar_t kBase[] = L"aaaaaaaceeeeiiiidnooooo\u00F7ouuuuy\u00FEy";
  return c >= 0xE0 && c <= 0xFF ? kBase[c - 0xE0] : c;
}

bool IsLetterOrDigit(wchar_t c) {
  if (c < 0x80) return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
  // From 0xC0 on, everything except the multiplication and division signs counts as a letter,
  // including characters beyond Latin-1; 0x80 to 0xBF do not.
  return c >= 0xC0 && c != 0xD7 && c != 0xF7;
}

// Brings a text to the form compared at `level`. Both sides must be folded at the same level for
// the result to mean anything.
std::wstring Fold(const std::wstring& text, Level level) {
  switch (level) {
    case Level::kExact: return text;
    // For an empty or all-space text the search gives npos, and npos + 1 is 0, so the result is
    // empty without a special case.
    case Level::kAlmost: return text.substr(0, text.find_last_not_of(L' ') + 1);
    case Level::kFlexible: {
      const size_t first = text.find_first_not_of(L' ');
      // Needed here, because substr throws when its start lies past the end of the text.
      if (first == std::wstring::npos) return std::wstring();
      // For two spaces, "Ab" and one space, first is 2 and last is 3, so 2 characters are kept and
      // then folded to "ab".
      std::wstring folded = text.substr(first, text.find_last_not_of(L' ') - first + 1);
      for (wchar_t& c : folded) c = FoldCase(c);
      return folded;
    }
    case Level::kVeryFlexible: {
      std::wstring folded;
      for (wchar_t c : text) {
        // The case goes first, because StripAccent knows only small letters: 0xC9 becomes 0xE9 and
        // then e. Spaces and punctuation are dropped wherever they stand, so "A-b 1" becomes
        // "ab1".
        if (IsLetterOrDigit(c)) folded += StripAccent(FoldCase(c));
      }
      return folded;
    }
  }
  return text;
}

// Brings the results of memcmp and the date-time comparisons, of which only the sign counts, to
// -1, 0 or 1.
int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

template <typename T>
int Ordered(const T& a, const T& b) {
  // Uses only less-than, so two reals without an order, when one is NaN, give 0.
  return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareNumbers(const HostScalar& a, const HostScalar& b, Level level, int* order) {
  // One real operand makes both doubles. Without one the comparison runs in decimals, so that
  // large 64-bit integers are not rounded to the 53 bits of a double.
  if (a.kind == ScalarKind::kReal || b.kind == ScalarKind::kReal) {
    double x = 0, y = 0;
    int status = ToReal(a, &x);
    if (status == 0) status = ToReal(b, &y);
    if (status != 0) return status;
    // The tolerance grows with the larger operand: at 1000000 it is 0.000001, so a difference of
    // 0.0000001 counts as equal. The bound is included so that 0 equals 0, where the tolerance
    // itself is 0.
    if (level != Level::kExact && std::fabs(x - y) <= kAlmostEqualReals * std::max(std::fabs(x), std::fabs(y))) {
      *order = 0;
    } else {
      *order = Ordered(x, y);
    }
    return 0;
  }
  DecimalNumber x, y;
  int status = ToDecimal(a, &x);
  if (status == 0) status = ToDecimal(b, &y);
  if (status != 0) return status;
  *order = DecimalNumber::Compare(x, y);
  return 0;
}

// The date-time's own text of the part that `kind` names.
std::wstring DateTimeText(const CDateTimeBase& value, ScalarKind kind) {
  // Room for the 17 characters of the longer text and the terminator, on which the conversion to
  // wstring at the return relies.
  wchar_t text[18];
  if (kind == ScalarKind::kTime) {
    value.nVersHeure(text, 9);
  } else {
    value.VersChaine(text, 17);
  }
  return text;
}

int CompareCalendar(const HostScalar& a, const HostScalar& b, int* order) {
  // Two date-times are compared directly, without a detour through texts.
  if (a.kind == ScalarKind::kDateTime && b.kind == ScalarKind::kDateTime) {
    *order = Sign(CDateTimeBase::nCompare(&a.dateTime, &b.dateTime));
    return 0;
  }
  // A time against anything compares the times of day; otherwise the texts
  // with the date rule, a date-time by its whole text.
  const bool time = a.kind == ScalarKind::kTime || b.kind == ScalarKind::kTime;
  const ScalarKind part = time ? ScalarKind::kTime : ScalarKind::kDate;
  // A date-time is written out to match the other side; dates, times and plain texts already have
  // their characters in `text` and go in as they are.
  const std::wstring x = a.kind == ScalarKind::kDateTime ? DateTimeText(a.dateTime, part) : a.text;
  const std::wstring y = b.kind == ScalarKind::kDateTime ? DateTimeText(b.dateTime, part) : b.text;
  *order = Sign(time ? CDateTimeBase::nCompareHeure(x.c_str(), y.c_str())
                     : CDateTimeBase::nCompareDate(x.c_str(), y.c_str()));
  return 0;
}

// Texts compare character by character as unsigned code points, so that
// the search filler (0xFFFFFFFF) is above every character.
int CompareTexts(const std::wstring& a, const std::wstring& b) {
  // wchar_t is signed on some platforms, where the filler would be -1 and sort below everything
  // without the cast.
  const auto less = [](wchar_t x, wchar_t y) { return static_cast<uint32_t>(x) < static_cast<uint32_t>(y); };
  // A text that is the beginning of the other comes first: "ab" is below "abc". The second call,
  // with the sides exchanged, tells greater from equal.
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), less)) return -1;
  return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), less) ? 1 : 0;
}

int CompareBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const size_t common = std::min(a.size(), b.size());
  // memcmp is skipped when either side is empty, because data() may then be null, which memcmp
  // must not be given even for a length of 0.
  const int byBytes = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  // With an equal common part the longer one is greater: 01 02 comes before 01 02 00.
  return byBytes != 0 ? Sign(byBytes) : Ordered(a.size(), b.size());
}

// Chooses the form in which both values are compared. *order is meaningful only when the answer is
// 0.
int OrderOf(const HostScalar& a, const HostScalar& b, Level level, int* order) {
  if (!Comparable(a.kind, b.kind)) return kValueErrorIncompatibleTypes;
  const int codePage = LocaleInformation()->nGetCodePage();
  // Must come before the test for numbers: a duration is not a number by IsNumber, but one beside
  // an integer would be sent to CompareNumbers.
  if (a.kind == ScalarKind::kDuration || b.kind == ScalarKind::kDuration) {
    int64_t x = 0, y = 0;
    int status = ToDuration(a, &x);
    if (status == 0) status = ToDuration(b, &y);
    if (status == 0) *order = Ordered(x, y);
    return status;
  }
  // One number is enough, so a text beside it is compared by its value and not by its characters.
  if (a.IsNumber() || b.IsNumber()) return CompareNumbers(a, b, level, order);
  // Switches on the side that is not a text, whichever it is: a text against a date is compared as
  // a date, and only two texts reach the text rule.
  switch (a.kind == ScalarKind::kText ? b.kind : a.kind) {
    case ScalarKind::kText: *order = CompareTexts(Fold(a.text, level), Fold(b.text, level)); return 0;
    case ScalarKind::kDate:
    case ScalarKind::kTime:
    case ScalarKind::kDateTime: return CompareCalendar(a, b, order);
    case ScalarKind::kBinary: {
      std::vector<uint8_t> x, y;
      // A text beside a binary value is turned into bytes with the current code page.
      int status = ToBinary(a, codePage, &x);
      if (status == 0) status = ToBinary(b, codePage, &y);
      if (status == 0) *order = CompareBytes(x, y);
      return status;
    }
    default: return kValueErrorIncompatibleTypes;
  }
}

// Reads both operands; 0 or the error of the first that cannot be read.
int ReadBoth(const void* a, uint16_t typeA, const void* b, uint16_t typeB, HostScalar* x, HostScalar* y) {
  const int codePage = LocaleInformation()->nGetCodePage();
  const int status = ReadScalar(a, typeA, codePage, x);
  return status != 0 ? status : ReadScalar(b, typeB, codePage, y);
}

// Runs `answer` on both operands; writes *result only on success.
template <typename Answer>
int Operate(const void* a, uint16_t typeA, const void* b, uint16_t typeB, int* result, Answer answer) {
  HostScalar x, y;
  int status = ReadBoth(a, typeA, b, typeB, &x, &y);
  int value = 0;
  // Runs only when both operands were read; its answer goes into a local first, so a failure
  // halfway cannot touch the caller's result.
  if (status == 0) status = answer(x, y, &value);
  if (status == 0) *result = value;
  return status;
}

// A comparison answer from the order of a and b at `level`.
template <typename Test>
int CompareWith(const void* a, uint16_t typeA, const void* b, uint16_t typeB, int* result, Level level, Test test) {
  return Operate(a, typeA, b, typeB, result, [level, test](const HostScalar& x, const HostScalar& y, int* value) {
    int order = 0;
    const int status = OrderOf(x, y, level, &order);
    // `test` gets -1, 0 or 1. Most callers turn it into a bool, stored as 0 or 1, while
    // nComparaisonEx passes the order through.
    if (status == 0) *value = test(order);
    return status;
  });
}

enum class Position { kStart, kAnywhere, kEnd };

template <typename Sequence>
bool Holds(const Sequence& whole, const Sequence& part, Position position) {
  // Guards the two cases below that use std::equal: a longer part would read past the end of
  // `whole`, or start before its beginning.
  if (part.size() > whole.size()) return false;
  switch (position) {
    case Position::kStart: return std::equal(part.begin(), part.end(), whole.begin());
    case Position::kEnd: return std::equal(part.begin(), part.end(), whole.end() - static_cast<long>(part.size()));
    case Position::kAnywhere: return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
  }
  return false;
}

// Whether a holds b at `position`: bytes when either is binary, otherwise
// the texts of both at `level`.
int HoldsAt(const void* a, uint16_t typeA, const void* b, uint16_t typeB, int* result, Position position,
            Level level) {
  return Operate(a, typeA, b, typeB, result, [position, level](const HostScalar& x, const HostScalar& y, int* value) {
    const int codePage = LocaleInformation()->nGetCodePage();
    // `level` has no effect on bytes: they are compared as they are, even in the flexible
    // operators.
    if (x.kind == ScalarKind::kBinary || y.kind == ScalarKind::kBinary) {
      std::vector<uint8_t> whole, part;
      int status = ToBinary(x, codePage, &whole);
      if (status == 0) status = ToBinary(y, codePage, &part);
      if (status == 0) *value = Holds(whole, part, position) ? 1 : 0;
      return status;
    }
    std::wstring whole, part;
    // Other kinds are turned into text as well, so whether 1234 starts with 12 is asked of their
    // digits.
    int status = ToText(x, codePage, &whole);
    if (status == 0) status = ToText(y, codePage, &part);
    // The part is folded too, so spaces around it do not count at kFlexible: " AB " is found in
    // "xaby".
    if (status == 0) *value = Holds(Fold(whole, level), Fold(part, level), position) ? 1 : 0;
    return status;
  });
}

template <typename Combine>
int Logic(const void* a, uint16_t typeA, const void* b, uint16_t typeB, int* result, Combine combine) {
  return Operate(a, typeA, b, typeB, result, [combine](const HostScalar& x, const HostScalar& y, int* value) {
    bool p = false, q = false;
    // Both operands are converted before they are combined. There is no short cut, so a second
    // operand that cannot become a boolean is an error even when the first already decides the
    // answer.
    int status = ToBoolean(x, &p);
    if (status == 0) status = ToBoolean(y, &q);
    if (status == 0) *value = combine(p, q) ? 1 : 0;
    return status;
  });
}

}  // namespace
}  // namespace ovhost

#define OVHOST_VALUE_EXPORT extern "C" __attribute__((visibility("default")))
// Unlike the arithmetic operators these write a plain int and no result type; the last two
// parameters are not used.
#define OVHOST_COMPARISON_ARGS \
  const void *a, uint16_t typeA, const void *b, uint16_t typeB, int *result, unsigned, void *

using ovhost::Level;
using ovhost::Position;

OVHOST_VALUE_EXPORT int bCanCompareEx(uint16_t typeA, uint16_t typeB) {
  ovhost::ScalarKind x, y;
  // The order matters: each KindOfType fills a kind that Comparable then reads. A 1 speaks only
  // for the types; a value that cannot be converted can still make the comparison fail.
  return ovhost::KindOfType(typeA, &x) && ovhost::KindOfType(typeB, &y) && ovhost::Comparable(x, y) ? 1 : 0;
}

// Writes the order, -1, 0 or 1, to *result; the return value is the status and not the order.
OVHOST_VALUE_EXPORT int nComparaisonEx(OVHOST_COMPARISON_ARGS) {
  return ovhost::CompareWith(a, typeA, b, typeB, result, Level::kExact, [](int order) { return order; });
}
OVHOST_VALUE_EXPORT int nEgaliteEx(OVHOST_COMPARISON_ARGS) {
  return ovhost::CompareWith(a, typeA, b, typeB, result, Level::kExact, [](int order) { return order == 0; });
}
OVHOST_VALUE_EXPORT int nSuperieurEx(OVHOST_COMPARISON_ARGS) {
  return ovhost::CompareWith(a, typeA, b, typeB, result, Level::kExact, [](int order) { return order > 0; });
}
OVHOST_VALUE_EXPORT int nInferieurEx(OVHOST_COMPARISON_ARGS) {
  return ovhost::CompareWith(a, typeA, b, typeB, result, Level::kExact, [](int order) { return order < 0; });
}
// Overlooks trailing spaces but not leading ones, and case still counts.
OVHOST_VALUE_EXPORT int nPresqueEgalEx(OVHOST_COMPARISON_ARGS) {
  return ovhost::CompareWith(a, typeA, b, typeB, result, Level::kAlmost, [](int order) { return order == 0; });
}
// " AB " equals "ab" here, but an accented letter still differs from the plain one.
OVHOST_VALUE_EXPORT int nSoupleEgalEx(OVHOST_COMPARISON_ARGS) {
  return ovhost::CompareWith(a, typeA, b, typeB, result, Level::kFlexible, [](int order) { return order == 0; });
}
// In this and the other holding operators a is the whole and b is the part looked for.
OVHOST_VALUE_EXPORT int nCommenceParEx(OVHOST_COMPARISON_ARGS) {
  return ovhost::HoldsAt(a, typeA, b, typeB, result, Position::kStart, Level::kExact);
}
OVHOST_VALUE_EXPORT int nCommenceParSoupleEx(OVHOST_COMPARISON_ARGS) {
  return ovhost::HoldsAt(a, typeA, b, typeB, result, Position::kStart, Level::kFlexible);
}
// Punctuation inside either text is dropped before the test, so "a-b" is a beginning of "ABC".
OVHOST_VALUE_EXPORT int nCommenceParTresSoupleEx(OVHOST_COMPARISON_ARGS) {
  return ovhost::HoldsAt(a, typeA, b, typeB, result, Position::kStart, Level::kVeryFlexible);
}
OVHOST_VALUE_EXPORT int nContientEx(OVHOST_COMPARISON_ARGS) {
  return ovhost::HoldsAt(a, typeA, b, typeB, result, Position::kAnywhere, Level::kExact);
}
OVHOST_VALUE_EXPORT int nContientSoupleEx(OVHOST_COMPARISON_ARGS) {
  return ovhost::HoldsAt(a, typeA, b, typeB, result, Position::kAnywhere, Level::kFlexible);
}
OVHOST_VALUE_EXPORT int nContientTresSoupleEx(OVHOST_COMPARISON_ARGS) {
  return ovhost::HoldsAt(a, typeA, b, typeB, result, Position::kAnywhere, Level::kVeryFlexible);
}
// Trailing spaces count at this level: "ab " does not end with "b", while it does for the flexible
// form below.
OVHOST_VALUE_EXPORT int nTermineParEx(OVHOST_COMPARISON_ARGS) {
  return ovhost::HoldsAt(a, typeA, b, typeB, result, Position::kEnd, Level::kExact);
}
OVHOST_VALUE_EXPORT int nTermineParSoupleEx(OVHOST_COMPARISON_ARGS) {
  return ovhost::HoldsAt(a, typeA, b, typeB, result, Position::kEnd, Level::kFlexible);
}
OVHOST_VALUE_EXPORT int nTermineParTresSoupleEx(OVHOST_COMPARISON_ARGS) {
  return ovhost::HoldsAt(a, typeA, b, typeB, result, Position::kEnd, Level::kVeryFlexible);
}
OVHOST_VALUE_EXPORT int nETLogiqueEx(OVHOST_COMPARISON_ARGS) {
  return ovhost::Logic(a, typeA, b, typeB, result, [](bool p, bool q) { return p && q; });
}
OVHOST_VALUE_EXPORT int nOULogiqueEx(OVHOST_COMPARISON_ARGS) {
  return ovhost::Logic(a, typeA, b, typeB, result, [](bool p, bool q) { return p || q; });
}
// Reads its operand itself, since Operate works on two; it likewise leaves *result alone on an
// error.
OVHOST_VALUE_EXPORT int nNONLogiqueEx(const void* a, uint16_t typeA, int* result, unsigned, void*) {
  ovhost::HostScalar x;
  bool p = false;
  int status = ovhost::ReadScalar(a, typeA, ovhost::LocaleInformation()->nGetCodePage(), &x);
  if (status == 0) status = ovhost::ToBoolean(x, &p);
  if (status == 0) *result = p ? 0 : 1;
  return status;
}
