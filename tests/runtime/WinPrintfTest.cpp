// Wide printing with the Windows rules: the directives' meaning, bounded
// output, allocation and the narrow-text reading.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/WinPrintf.h"
#include "support/GuardedBuffer.h"

namespace {

// The formatted text, or "<failed errno>".
std::wstring Fmt(const wchar_t* format, ...) {
  // The longest text a case below asks for is 300 characters, so 512 leaves room. Output that did
  // not fit would come back as a negative count and be shown as a failure.
  wchar_t buf[512];
  va_list args;
  va_start(args, format);
  // Cleared first, so that the number in a "<failed ...>" text comes from this call and not from
  // an earlier one.
  errno = 0;
  const int n = vsnwprintfWin(buf, 512, format, args);
  va_end(args);
  if (n < 0) return L"<failed " + std::to_wstring(errno) + L">";
  // The count returned leaves out the terminator. Comparing it with wcslen works as long as no
  // case prints a null character, which would end the text early.
  EXPECT_EQ(static_cast<size_t>(n), std::wcslen(buf));
  return buf;
}

// Builds the same text that Fmt returns for a failure, so failing formats fit into the same table
// as successful ones. Its callers are compiled only outside Windows, hence maybe_unused.
[[maybe_unused]] std::wstring Failed(int error) { return L"<failed " + std::to_wstring(error) + L">"; }

// One row of a table. The Fmt call in a row runs while the table is being built, so all formatting
// is done before Check compares the first pair.
struct SCase {
  const wchar_t* name;
  std::wstring actual;
  std::wstring expected;
};

// Uses EXPECT and the row's name, so one wrong row is reported by itself and the rows after it are
// still compared.
void Check(const SCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(cases[i].actual, cases[i].expected) << cases[i].name;
}

// In a wide format %s takes wide text and %S narrow text. An h prefix makes the argument narrow,
// and l or w makes it wide, even for %lS.
TEST(WinPrintfTest, StringDirectivesFollowTheWindowsRules) {
  // Typed, so that the variadic call passes a wide text pointer, which is what %s reads.
  const wchar_t* null = nullptr;
  // Precision cuts before width pads: "%-6.3S|" keeps "abc" of "abcdef", then adds three blanks on
  // the right. A negative star width means left alignment, so -3 gives "x  ", while a negative
  // star precision counts as none. In "%3$*1$.*2$s|" argument 1 is the width 4, argument 2 the
  // precision 1 and argument 3 the text, which gives three blanks and "x".
  const SCase cases[] = {
      {L"%s wide", Fmt(L"%s", L"wide"), L"wide"},
      {L"%S narrow", Fmt(L"%S", "narrow"), L"narrow"},
      {L"%hs narrow", Fmt(L"%hs", "narrow"), L"narrow"},
      {L"%ls wide", Fmt(L"%ls", L"w"), L"w"},
      {L"%ws wide", Fmt(L"%ws", L"w"), L"w"},
      {L"%lS wide", Fmt(L"%lS", L"w"), L"w"},
      {L"width", Fmt(L"%5s", L"ab"), L"   ab"},
      {L"flag before s", Fmt(L"%-5s|", L"ab"), L"ab   |"},
      {L"precision", Fmt(L"%.2s", L"abcdef"), L"ab"},
      {L"flags, width, precision, narrow", Fmt(L"%-6.3S|", "abcdef"), L"abc   |"},
#ifndef _WIN32  // the Windows C runtime's printf has no positional arguments
      {L"positional", Fmt(L"%2$s %1$s", L"a", L"b"), L"b a"},
      {L"positional with width", Fmt(L"%1$5s", L"ab"), L"   ab"},
      {L"positional reused", Fmt(L"%1$s%1$s", L"ab"), L"abab"},
#endif
      {L"star width", Fmt(L"%*s", 4, L"x"), L"   x"},
      {L"negative star width", Fmt(L"%*s|", -3, L"x"), L"x  |"},
      {L"star precision", Fmt(L"%.*s", 2, L"abc"), L"ab"},
      {L"negative star precision", Fmt(L"%.*s", -1, L"abc"), L"abc"},
#ifndef _WIN32
      {L"positional stars", Fmt(L"%3$*1$.*2$s|", 4, 1, L"xyz"), L"   x|"},
#endif
      {L"escaped percent then s", Fmt(L"%%s"), L"%s"},
      {L"escaped percent", Fmt(L"100%%"), L"100%"},
      {L"null wide", Fmt(L"%s", null), L"(null)"},
      {L"null narrow", Fmt(L"%hs", static_cast<const char*>(nullptr)), L"(null)"},
      {L"wide char", Fmt(L"%c%lc", L'\u00E9', L'x'), L"\u00E9x"},
      {L"narrow char", Fmt(L"%hc%C", 'A', static_cast<char>(0xE9)), L"A\u00E9"},
      {L"padded char", Fmt(L"%3c|%-3c|", L'a', L'b'), L"  a|b  |"},
      {L"text around", Fmt(L"[%s] [%S]", L"w", "n"), L"[w] [n]"},
  };
  Check(cases, std::size(cases));
}

TEST(WinPrintfTest, NumbersKeepThePlatformMeaning) {
  // The size prefixes cut the value: 70000 - 65536 = 4464 for %hd, and 300 - 256 = 44 for %hhd. 1
  // << 40 comes out whole only if all 64 bits are read. 1.25 is exact in binary, so one decimal is
  // a tie and goes to the even digit, 1.2. The last row keeps characters 295 to 299 of 300: four
  // blanks and the 1.
  const SCase cases[] = {
      {L"ints", Fmt(L"%d %i %u", -5, 7, 3u), L"-5 7 3"},
      {L"short", Fmt(L"%hd", 70000), L"4464"},
#ifndef _WIN32  // the Windows C runtime knows no hh
      {L"char size", Fmt(L"%hhd", 300), L"44"},
#endif
#ifdef _WIN32
      {L"long is 32 bits", Fmt(L"%ld", 2147483647L), L"2147483647"},
#else
      {L"long is 64 bits", Fmt(L"%ld", 1L << 40), L"1099511627776"},
#endif
      {L"long long", Fmt(L"%lld", -9000000000000000000LL), L"-9000000000000000000"},
      {L"I64", Fmt(L"%I64d", static_cast<int64_t>(1) << 40), L"1099511627776"},
      {L"I32", Fmt(L"%I32d", -2), L"-2"},
      {L"size_t", Fmt(L"%zu", static_cast<size_t>(12)), L"12"},
      {L"hex and octal", Fmt(L"%x %X %o %#x", 255, 255, 8, 255), L"ff FF 10 0xff"},
      {L"zero padding", Fmt(L"%05d", 42), L"00042"},
      {L"sign", Fmt(L"%+d % d", 5, 5), L"+5  5"},
      {L"fixed", Fmt(L"%5.2f", 3.14159), L" 3.14"},
#ifdef _WIN32  // the Windows C runtime writes three exponent digits
      {L"exponent", Fmt(L"%e", 1234.5), L"1.234500e+003"},
#else
      {L"exponent", Fmt(L"%e", 1234.5), L"1.234500e+03"},
#endif
      {L"general", Fmt(L"%g", 0.0001), L"0.0001"},
#ifndef _WIN32  // long double is double to the Windows C runtime, not to g++
      {L"long double", Fmt(L"%.1Lf", 1.25L), L"1.2"},
#endif
      {L"star width number", Fmt(L"%*d|%-*d|", 4, 1, 3, 2), L"   1|2  |"},
#ifndef _WIN32
      {L"positional numbers", Fmt(L"%2$d-%1$.1f", 2.5, 7), L"7-2.5"},
#endif
      {L"long output", Fmt(L"%300d", 1).substr(295), L"    1"},
  };
  Check(cases, std::size(cases));
}

TEST(WinPrintfTest, InvalidFormatsFail) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows C runtime checks formats by its own rules (it runs %n, for one)";
#else
  // A failure discards the text already produced, so "abc%" yields no "abc". With "%2$s" alone
  // nothing tells the type of argument 1, so the way to argument 2 is unknown, and "%1$s %1$d"
  // gives one argument two types. %n is handed a null pointer, so a formatter that carried it out
  // would crash here.
  const SCase cases[] = {
      {L"trailing percent", Fmt(L"abc%"), Failed(EINVAL)},
      {L"%n writes nothing", Fmt(L"%n", static_cast<int*>(nullptr)), Failed(EINVAL)},
      {L"unknown conversion", Fmt(L"%y", 1), Failed(EINVAL)},
      {L"mixed positions", Fmt(L"%1$s %s", L"a", L"b"), Failed(EINVAL)},
      {L"positional gap", Fmt(L"%2$s", L"a", L"b"), Failed(EINVAL)},
      {L"two ways of one argument", Fmt(L"%1$s %1$d", L"a"), Failed(EINVAL)},
      {L"ll string", Fmt(L"%lls", L"a"), Failed(EINVAL)},
      {L"width on percent", Fmt(L"%5%"), Failed(EINVAL)},
      {L"position too far", Fmt(L"%99999$d", 1), Failed(EINVAL)},
      {L"width too large", Fmt(L"%99999999999d", 1), Failed(EINVAL)},
  };
  Check(cases, std::size(cases));
#endif
}

TEST(WinPrintfTest, NarrowTextsAreReadByTheFormatter) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows C runtime reads narrow texts in its own locale, not as UTF-8 or 1252";
#else
  const SCase cases[] = {
      {L"UTF-8", Fmt(L"%S", "caf\xC3\xA9"), L"caf\u00E9"},
      {L"Windows-1252", Fmt(L"%S", "caf\xE9"), L"caf\u00E9"},
      {L"1252 euro", Fmt(L"%hs", "\x80"), L"\u20AC"},
      {L"beyond the BMP", Fmt(L"%hs", "\xF0\x9F\x98\x80"), L"\U0001F600"},
      {L"surrogate bytes are not UTF-8", Fmt(L"%hs", "\xED\xA0\x80"), L"\u00ED\u00A0\u20AC"},
      {L"overlong is not UTF-8", Fmt(L"%hs", "\xC0\xAF"), L"\u00C0\u00AF"},
      {L"width counts characters", Fmt(L"%5S|", "\xC3\xA9"), L"    \u00E9|"},
      {L"precision stops inside a sequence", Fmt(L"%.4S|", "caf\xC3\xA9"), L"caf|"},
      {L"precision on 1252", Fmt(L"%.5S|", "caf\xE9!?"), L"caf\u00E9!|"},
      // A lead byte at the cut may begin a sequence that the cut hides.
      {L"lead byte at the cut", Fmt(L"%.4S|", "caf\xE9!"), L"caf|"},
  };
  Check(cases, std::size(cases));
#endif
}

TEST(WinPrintfTest, NarrowTextsDoNotDependOnTheProcessLocale) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows C runtime reads narrow texts in its own locale";
#else
  // Copied into a string because a later setlocale call may overwrite the text that the pointer
  // refers to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : {"C", "C.UTF-8", "POSIX"}) {
    // A system need not have every one of these locales. A null result leaves the current locale
    // as it was, so the name is skipped.
    if (std::setlocale(LC_ALL, locale) == nullptr) continue;
    // Covers a UTF-8 text, a single narrow character and a 1252 text in one format. The precision
    // 3 ends on an E9, which is still kept: the E9 before "t" has already ruled out UTF-8, so the
    // last one is not taken for the start of a sequence.
    EXPECT_EQ(Fmt(L"%S|%hc|%-4.3hs|", "\xC3\xA9t\xC3\xA9", static_cast<char>(0xE9), "\xE9t\xE9!"),
              L"\u00E9t\u00E9|\u00E9|\u00E9t\u00E9 |")
        << locale;
  }
  // The locale belongs to the whole process, so it is put back for the tests that run later.
  std::setlocale(LC_ALL, saved.c_str());
#endif
}

TEST(WinPrintfTest, PrecisionBoundsTheBytesReadOfANarrowText) {
  // No terminator: the precision alone says where the text ends.
  const char unterminated[3] = {'a', 'b', 'c'};
  // The precision equals the array's size, so looking for a terminator after the third byte would
  // read past the end.
  EXPECT_EQ(Fmt(L"%.3hs", unterminated), L"abc");
  const wchar_t wide[2] = {L'x', L'y'};
  EXPECT_EQ(Fmt(L"%.2s", wide), L"xy");
}

// The two families count differently. The size given to snwprintfWin includes the terminator, so 4
// leaves room for three characters. The size given to sznwprintf and sznwprintfWin does not, so 3
// also leaves room for three and the terminator goes to index 3. Cut output returns -1 but stays
// terminated.
TEST(WinPrintfTest, BoundedOutputThatDoesNotFit) {
  {
    SGuardedBuffer b;
    errno = 0;
    EXPECT_EQ(snwprintfWin(b.data, 4, L"%s", L"abcdef"), -1);
    EXPECT_EQ(errno, EOVERFLOW);
    EXPECT_STREQ(b.data, L"abc");
    // The terminator sits at index 3, so everything from index 4 on must be untouched. The checks
    // below follow the same pattern.
    EXPECT_TRUE(b.bCanariesFrom(4));
  }
  {
    SGuardedBuffer b;  // output and terminator exactly fill the buffer
    EXPECT_EQ(snwprintfWin(b.data, 4, L"%d", 123), 3);
    EXPECT_STREQ(b.data, L"123");
    EXPECT_TRUE(b.bCanariesFrom(4));
  }
  {
    SGuardedBuffer b;
    // With size 0 there is no room even for a terminator, so the canaries are checked from index
    // 0.
    EXPECT_EQ(snwprintfWin(b.data, 0, L"x"), -1);
    EXPECT_TRUE(b.bCanariesFrom(0));
  }
  {
    SGuardedBuffer b;
    EXPECT_EQ(sznwprintf(b.data, 3, L"%s", L"abcde"), -1);
    EXPECT_STREQ(b.data, L"abc");
    EXPECT_TRUE(b.bCanariesFrom(4));
  }
  {
    SGuardedBuffer b;
    // Five characters fit exactly, with the terminator at index 5, so this is a success and not a
    // cut.
    EXPECT_EQ(sznwprintfWin(b.data, 5, L"%S", "abcde"), 5);
    EXPECT_STREQ(b.data, L"abcde");
    EXPECT_TRUE(b.bCanariesFrom(6));
  }
  {
    SGuardedBuffer b;  // a number wider than the buffer
    // The full number would take 100000 characters. The first seven are kept and the eighth place
    // holds the terminator.
    EXPECT_EQ(snwprintfWin(b.data, 8, L"%100000d", 1), -1);
    EXPECT_EQ(std::wcslen(b.data), 7u);
    EXPECT_TRUE(b.bCanariesFrom(8));
  }
  {
    SGuardedBuffer b;  // padding that overflows
    // The "x" and six of its 19 padding blanks fill seven places. The cut falls inside the
    // padding, so the "|" is never reached.
    EXPECT_EQ(snwprintfWin(b.data, 8, L"%-20s|", L"x"), -1);
    EXPECT_STREQ(b.data, L"x      ");
    EXPECT_TRUE(b.bCanariesFrom(8));
  }
#ifndef _WIN32  // the Windows C runtime writes an unknown directive as it stands
  {
    SGuardedBuffer b;  // a failed format leaves an empty text
    EXPECT_EQ(sznwprintf(b.data, 4, L"ab%y"), -1);
    EXPECT_EQ(errno, EINVAL);
    // The "ab" before the bad directive must not remain. The last place the size allows for a
    // terminator, index 4, is zeroed as well.
    EXPECT_EQ(b.data[0], 0);
    EXPECT_EQ(b.data[4], 0);
    EXPECT_TRUE(b.bCanariesFrom(5));
  }
#endif
}

TEST(WinPrintfTest, NarrowBoundedForm) {
  char buf[8];
  // A fill that no output contains, so an untouched byte can be recognized. With size 3 the
  // terminator goes to index 3, and index 4 must still hold the fill.
  std::memset(buf, 'Z', sizeof buf);
  EXPECT_EQ(sznprintf(buf, 3, "%s", "abcde"), -1);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(buf[4], 'Z');
  EXPECT_EQ(sznprintf(buf, 3, "%d", 12), 2);
  EXPECT_STREQ(buf, "12");
  EXPECT_EQ(buf[3], 0);
}

TEST(WinPrintfTest, LargeNumbersUseTheirOwnBuffer) {
  static wchar_t big[6000];
  // 4999 blanks put the 7 at index 4999 and the bar at index 5000, 5001 characters in all. 1e300
  // below has 301 digits before the decimal point.
  EXPECT_EQ(swprintfWin(big, L"%5000d|", 7), 5001);
  EXPECT_EQ(big[4999], L'7');
  EXPECT_EQ(big[5000], L'|');
  // The longest doubles need hundreds of digits.
  EXPECT_EQ(swprintfWin(big, L"%.0f", 1e300), 301);
}

// Turns variadic arguments into the va_list that vaswprintf takes. *out must be null or a block
// from malloc, because the call may resize it, and the caller frees the result.
int Allocate(wchar_t** out, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vaswprintf(out, format, args);
  va_end(args);
  return n;
}

TEST(WinPrintfTest, AllocatedOutput) {
  const std::wstring argument(100, L'q');
  wchar_t* text = nullptr;
  EXPECT_EQ(Allocate(&text, L"%s", argument.c_str()), 100);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::wstring(text), argument);
  // An existing block is resized, not leaked.
  EXPECT_EQ(Allocate(&text, L"<%S>", "n"), 3);
  EXPECT_STREQ(text, L"<n>");
  std::free(text);

  text = nullptr;
  // An empty result still gets a block of its own holding just the terminator, so success never
  // leaves the pointer null.
  EXPECT_EQ(Allocate(&text, L""), 0);
  EXPECT_STREQ(text, L"");
  std::free(text);

#ifndef _WIN32  // the Windows C runtime writes an unknown directive as it stands
  // A failure is reported, not turned into the template.
  text = nullptr;
  errno = 0;
  EXPECT_EQ(Allocate(&text, L"bad %y"), -1);
  EXPECT_EQ(errno, EINVAL);
  // free accepts null, so this is right whether or not the failed call left a block behind.
  std::free(text);
#endif
}

int Count(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vscwprintfWin(format, args);
  va_end(args);
  return n;
}

TEST(WinPrintfTest, CountingMeasuresTheOutput) {
  // Four characters for "abc-" and five for the padded number. The terminator is not counted.
  EXPECT_EQ(Count(L"%s-%5d", L"abc", 1), 9);
  // The count is the full length of the output, however long, and is not capped by the size of
  // some buffer.
  EXPECT_EQ(Count(L"%100000s", L""), 100000);
#ifndef _WIN32  // the Windows C runtime writes an unknown directive as it stands
  EXPECT_EQ(Count(L"%y"), -1);
#endif
}

TEST(WinPrintfTest, SlotArguments) {
#ifdef _WIN32
  GTEST_SKIP() << "slot arguments belong to the Linux build's own formatter; the Windows builds format with the C runtime";
#else
  wchar_t buf[64];
  // Every argument takes one 64-bit slot, whether pointer or number. %d reads the low 32 bits as
  // signed, so 0xFFFFFFFF prints as -1.
  const uint64_t slots[] = {reinterpret_cast<uintptr_t>(L"ab"), 5, 0xFFFFFFFFu,
                            reinterpret_cast<uintptr_t>("n")};
  SWinPrintfArgs args;
  // args only points to the array, so slots has to outlive the calls that use it.
  args.pSlots = slots;
  args.nSlots = std::size(slots);
  EXPECT_EQ(WinPrintf_nFormat(buf, 64, L"%s %d %d %hs", args), 9);
  EXPECT_STREQ(buf, L"ab 5 -1 n");
  // More directives than slots, and a long double, cannot be served.
  EXPECT_EQ(WinPrintf_nFormat(buf, 64, L"%s %d %d %hs %d", args), -1);
  // A long double is wider than one 64-bit slot.
  EXPECT_EQ(WinPrintf_nFormat(buf, 64, L"%Lf", args), -1);
  // Without arguments only directive-free formats work.
  const SWinPrintfArgs none;
  // %% takes no argument, so it works without slots, while the %s below has nothing to read and
  // fails.
  EXPECT_EQ(WinPrintf_nFormat(buf, 64, L"100%%", none), 4);
  EXPECT_STREQ(buf, L"100%");
  EXPECT_EQ(WinPrintf_nFormat(buf, 64, L"%s", none), -1);
  EXPECT_EQ(errno, EINVAL);
#endif
}

}  // namespace
