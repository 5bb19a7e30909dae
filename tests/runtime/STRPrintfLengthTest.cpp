// The printf length estimate: the counts of each conversion, the argument
// walk (every conversion takes what the formatter takes), and that the
// caller's argument list is left alone.
#include <gtest/gtest.h>

#include <cstdarg>

#include "runtime/STR.h"

namespace {

// Checks how much room a printf format and its arguments are estimated to need, without formatting
// them. The variadic wrappers turn plain arguments into the va_list that the estimator takes, one
// for each character type. Expected values are written as sums, one term for each part of the
// format: 32 for an integer, 512 for a floating-point number, the length for a text. The later
// tests put a text last, so its length comes out right only if each conversion before it consumed
// its argument.
int EstimateW(const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int estimate = STRG_nCalculeLongueurPrintf<wchar_t>(format, arguments);
  va_end(arguments);
  return estimate;
}

int EstimateA(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int estimate = STRG_nCalculeLongueurPrintf<char>(format, arguments);
  va_end(arguments);
  return estimate;
}

TEST(STRPrintfLengthTest, WideEstimates) {
  // The format's own characters count in bytes.
  constexpr int kUnit = sizeof(wchar_t);
  const wchar_t* null = nullptr;
  const char* nullNarrow = nullptr;
  // 32 for the integer, one unit for the dash and 6 for the null text, the length of "(null)".
  EXPECT_EQ(EstimateW(L"%d-%s", 5, null), 32 + kUnit + 6);
  EXPECT_EQ(EstimateW(L"%5.2f", 1.5), 512);
  // A text counts the larger of width and length, here 10 against 3; the precision in the next
  // case cuts 5 characters to 2.
  EXPECT_EQ(EstimateW(L"%10s", L"abc"), 10);
  EXPECT_EQ(EstimateW(L"%.2s", L"abcde"), 2);
  EXPECT_EQ(EstimateW(L"ab%"), 2 * kUnit) << "a lone % at the end adds nothing";
  // The doubled sign is one literal character, so "100%%" counts four.
  EXPECT_EQ(EstimateW(L"100%%"), 4 * kUnit);
  EXPECT_EQ(EstimateW(L"%s", L""), 1) << "a text counts at least 1";
  EXPECT_EQ(EstimateW(L"%S", "abcd"), 4);
  // A null for %S counts like an empty text, not the 6 of a null for %s.
  EXPECT_EQ(EstimateW(L"%S", nullNarrow), 1);
  EXPECT_EQ(EstimateW(L"%hs", "abcdef"), 6);
  EXPECT_EQ(EstimateW(L"%ls", L"abcdef"), 6);
  EXPECT_EQ(EstimateW(L"%c", L'x'), 2);
  // A width or precision replaces the usual 2 of a character: 5 for the first, 1 for the second.
  EXPECT_EQ(EstimateW(L"%5c%.1c", L'x', L'y'), 5 + 1);
  EXPECT_EQ(EstimateW(L"%#x", 255), 2 + 32);
  // Width and precision are added, 40 + 10, and the sum replaces the usual 32 because it is
  // larger.
  EXPECT_EQ(EstimateW(L"%40.10d", 1), 50);
  // Each star takes an int from the list before the value itself: 40 for the number, one unit for
  // the bar, then 3 of the text's 6 characters.
  EXPECT_EQ(EstimateW(L"%*d|%.*s", 40, 1, 3, L"abcdef"), 40 + kUnit + 3);
  EXPECT_EQ(EstimateW(L"%I64d %lld %ld %hd %I32u %p", 1LL, 2LL, 3L, 4, 5u, nullptr), 6 * 32 + 5 * kUnit);
  // %n takes its pointer from the list but prints nothing, so it adds 0.
  int written = 0;
  EXPECT_EQ(EstimateW(L"%n", &written), 0);
  EXPECT_EQ(EstimateW(L"%y"), 0) << "an unknown conversion takes nothing";
  EXPECT_EQ(EstimateW(nullptr), 0);
}

TEST(STRPrintfLengthTest, NarrowEstimates) {
  EXPECT_EQ(EstimateA("%d-%s", 5, static_cast<const char*>(nullptr)), 32 + 1 + 6);
  EXPECT_EQ(EstimateA("%s", "abc"), 3);
  // %S means the other character type, wide in a narrow format; an h or l prefix sets the type
  // outright.
  EXPECT_EQ(EstimateA("%S", L"abcd"), 4);
  EXPECT_EQ(EstimateA("%hS", "ab"), 2);
  EXPECT_EQ(EstimateA("%lS", L"ab"), 2);
  EXPECT_EQ(EstimateA("x%%y"), 3);
}

// The arguments after a conversion are read where the formatter reads them.
TEST(STRPrintfLengthTest, EveryConversionTakesItsArgument) {
  EXPECT_EQ(EstimateW(L"%E%s", 1.0, L"abcdef"), 512 + 6);
  EXPECT_EQ(EstimateW(L"%a%A%s", 1.0, 2.0, L"abc"), 2 * 512 + 3);
  EXPECT_EQ(EstimateW(L"%lc%s", L'x', L"abcd"), 2 + 4);
  // The argument is a plain double, so the L must not make the walk read a wider type, or the text
  // after it would be lost.
  EXPECT_EQ(EstimateW(L"%Lf%s", 1.0, L"abcd"), 512 + 4);
  // More arguments than registers: the walk reaches the stack in step.
  EXPECT_EQ(EstimateW(L"%d%d%d%d%d%d%d%d%s", 1, 2, 3, 4, 5, 6, 7, 8, L"abcdefgh"), 8 * 32 + 8);
  EXPECT_EQ(EstimateW(L"%f%f%f%f%f%f%f%f%f%f%s", 1., 2., 3., 4., 5., 6., 7., 8., 9., 10., L"ab"), 10 * 512 + 2);
}

TEST(STRPrintfLengthTest, TextWithAPrecisionIsReadNoFurther) {
  // There is no terminator, so looking for one beyond the precision would read past the array.
  const wchar_t unterminated[3] = {L'a', L'b', L'c'};
  EXPECT_EQ(EstimateW(L"%.3s", unterminated), 3);
  const char bytes[2] = {'x', 'y'};
  EXPECT_EQ(EstimateA("%.2s", bytes), 2);
}

TEST(STRPrintfLengthTest, HugeWidthsStayInRange) {
  // The width is capped 256 below the largest 32-bit int, so it cannot wrap to a negative size.
  EXPECT_EQ(EstimateW(L"%99999999999999999999d", 1), 0x7FFFFEFF);
  EXPECT_EQ(EstimateW(L"%*d", -20, 1), 32) << "a negative width counts its columns";
  EXPECT_EQ(EstimateW(L"%*d", -40, 1), 40);
  EXPECT_EQ(EstimateW(L"%.*d", -5, 1), 32) << "a negative precision is none";
}

TEST(STRPrintfLengthTest, TheCallersListIsLeftAsItWas) {
  // Both calls get the same list. If the first one moved it, the second would read behind the text
  // and the results could differ.
  auto twice = [](const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int first = STRG_nCalculeLongueurPrintf<wchar_t>(format, arguments);
    int second = STRG_nCalculeLongueurPrintf<wchar_t>(format, arguments);
    va_end(arguments);
    return first == second ? first : -1;
  };
  EXPECT_EQ(twice(L"%s", L"abcdef"), 6);
}

}  // namespace
