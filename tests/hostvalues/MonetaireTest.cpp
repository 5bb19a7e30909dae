// Fixed-point currency: text forms, arithmetic, rounding, conversions and
// the sortable key.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "hostvalues/monetaire.h"

namespace {

// Builds an amount from its stored count of millionths: five 16-bit words, lowest first, in two's
// complement. The 64 bits of the argument fill words 0 to 3, and word 4 must repeat the sign, or a
// negative count would become a huge positive one. Raw(-1) sets all five words to 0xFFFF and
// prints as -0.000001.
CMoney Raw(int64_t count) {
  CMoney m;
  for (int i = 0; i < 4; ++i) m.m_awWords[i] = static_cast<WORD>(static_cast<uint64_t>(count) >> (16 * i));
  m.m_awWords[4] = count < 0 ? 0xFFFF : 0;
  return m;
}

// The largest 80-bit count, 2^79 - 1 millionths, or 604462909807314587.353087. The smallest lies
// one millionth further from zero, so several tables below expect different results for the two
// signs.
CMoney Max() {
  CMoney m;
  SetMonetaireToMax(&m);
  return m;
}

CMoney Min() {
  CMoney m;
  SetMonetaireToMin(&m);
  return m;
}

// For texts known to fit. EXPECT_NE only records a failure, so the test then runs on with whatever
// the parser left in the amount.
CMoney Parse(const wchar_t* text) {
  CMoney m;
  EXPECT_NE(pstChaineVersMonetaire(&m, text), nullptr) << text;
  return m;
}

// 28 characters hold the longest text: sign, 18 digits, point, 6 decimals and the terminator make
// 27.
std::wstring Print(const CMoney& m) {
  wchar_t buffer[28];
  return pszMonetaireVersChaineC(buffer, &m);
}

// Compares the stored bytes, so a check does not depend on the printing or comparison functions,
// which are themselves under test.
bool Same(const CMoney& a, const CMoney& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

constexpr const wchar_t* kNull = nullptr;  // the operation reports an overflow

// An operation's result: null when `expected` is kNull, else the amount,
// which prints as `expected`.
template <typename Label>
void ExpectResult(const CMoney* result, const CMoney& amount, const wchar_t* expected, const Label& label) {
  // Compares pointers, not texts: a row must use kNull itself to ask for an overflow. The amount
  // is not looked at in that case.
  if (expected == kNull) {
    EXPECT_EQ(result, nullptr) << label;
  } else {
    // Success means the operation hands back the address of its own target. The amount comes in by
    // reference, so it is read here after the operation has run, even where a caller runs the
    // operation inside the same argument list.
    EXPECT_EQ(result, &amount) << label;
    EXPECT_EQ(Print(amount), expected) << label;
  }
}

// Leading spaces are skipped but a tab is not, and a sign must touch its number, so "- 3" gives 0.
// Reading stops at the first character that does not belong, and that is no failure: "12abc" gives
// 12 and "abc" gives 0. Decimals after the sixth are cut, not rounded. Only a number out of range
// gives null, and ...587.353088 is out of range when positive but fits when negative.
TEST(MonetaireTest, ParseTable) {
  struct {
    const wchar_t* text;
    const wchar_t* expected;  // printed, or kNull
  } cases[] = {
      {L" -12.5", L"-12.5"},
      {L"+.5", L"0.5"},
      {L"\uFF0D3", L"-3"},
      {L"\uFF0B3", L"3"},
      {L"1.23456789", L"1.234567"},
      {L"- 3", L"0"},
      {L"12abc", L"12"},
      {L"abc", L"0"},
      {L"", L"0"},
      {L"   7", L"7"},
      {L"\t5", L"0"},
      {L"1.5.3", L"1.5"},
      {L"0.000001", L"0.000001"},
      {L"-0.000001", L"-0.000001"},
      {L"007.0100", L"7.01"},
      {L"604462909807314587", L"604462909807314587"},
      {L"604462909807314588", kNull},
      {L"604462909807314587.353087", L"604462909807314587.353087"},
      {L"604462909807314587.353088", kNull},
      {L"-604462909807314587.353088", L"-604462909807314587.353088"},
      {L"-604462909807314587.353089", kNull},
      {L"99999999999999999999999999999999999999999", kNull},
  };
  for (const auto& c : cases) {
    CMoney m;
    ExpectResult(pstChaineVersMonetaire(&m, c.text), m, c.expected, c.text);
  }
  // Checks the stored words too, since a parser and a printer sharing the same mistake could still
  // agree on the text.
  EXPECT_TRUE(Same(Parse(L"604462909807314587.353087"), Max()));
  EXPECT_TRUE(Same(Parse(L"-604462909807314587.353088"), Min()));
  EXPECT_TRUE(Same(Parse(L" -12.5"), Raw(-12500000)));
}

// Trailing zeros go only from the decimals: 10000000 millionths print as 10, not 1. Zeros just
// after the point stay, as in 1.000001.
TEST(MonetaireTest, PrintTable) {
  struct {
    CMoney amount;
    const wchar_t* text;
  } cases[] = {
      {Raw(0), L"0"},
      {Raw(-1), L"-0.000001"},
      {Raw(5), L"0.000005"},
      {Raw(10000000), L"10"},
      {Raw(1500000), L"1.5"},
      {Raw(-100000000), L"-100"},
      {Raw(123456789), L"123.456789"},
      {Raw(1000001), L"1.000001"},
      {Max(), L"604462909807314587.353087"},
      {Min(), L"-604462909807314587.353088"},
  };
  for (const auto& c : cases) EXPECT_EQ(Print(c.amount), c.text);

  // The longest text and its terminator fill 27 characters.
  wchar_t buffer[32];
  // Fills the buffer with a marker, so that a write past the terminator at index 26 shows up in
  // the last five characters.
  std::wmemset(buffer, 0x5A5A, 32);
  const CMoney smallest = Min();
  pszMonetaireVersChaineC(buffer, &smallest);
  EXPECT_EQ(std::wcslen(buffer), 26u);
  for (int i = 27; i < 32; ++i) EXPECT_EQ(buffer[i], 0x5A5A);
}

// Both forms show the bits of the count, not a signed number. Hexadecimal needs 20 digits for 80
// bits. Octal needs 27, which cover 81 bits, and the extra top bit copies the sign: the smallest
// amount starts with bits 1, 1, 0 and so with a 6, while the largest starts with 0, 0, 1 and so
// with a 1.
TEST(MonetaireTest, RawTextTable) {
  struct {
    CMoney amount;
    const wchar_t* hexadecimal;
    const wchar_t* octal;
  } cases[] = {
      {Raw(0), L"0", L"0"},
      {Raw(255), L"FF", L"377"},
      {Raw(0x7A120), L"7A120", L"1720440"},
      {Raw(-1), L"FFFFFFFFFFFFFFFFFFFF", L"777777777777777777777777777"},
      {Max(), L"7FFFFFFFFFFFFFFFFFFF", L"177777777777777777777777777"},
      {Min(), L"80000000000000000000", L"600000000000000000000000000"},
  };
  for (const auto& c : cases) {
    wchar_t buffer[28];
    EXPECT_STREQ(pszMonetaireVersChaineHexa(buffer, &c.amount), c.hexadecimal);
    EXPECT_STREQ(pszMonetaireVersChaineOctale(buffer, &c.amount), c.octal);
    // Only the hexadecimal form is read back. A full 20-digit text restores the sign, as its top
    // digit carries the sign bit.
    CMoney back;
    EXPECT_EQ(pstChaineHexaVersMonetaire(&back, c.hexadecimal), &back);
    EXPECT_TRUE(Same(back, c.amount)) << c.hexadecimal;
  }
}

// Unlike the decimal parser, this one skips a leading tab. It takes both letter cases, stops at
// the first character that is no digit, and ignores whatever follows 20 digits, where the decimal
// parser would report an overflow.
TEST(MonetaireTest, HexadecimalParseTable) {
  struct {
    const wchar_t* text;
    CMoney expected;
  } cases[] = {
      {L"  ff", Raw(255)},  {L"\t7a120", Raw(0x7A120)},          {L"xyz", Raw(0)}, {L"", Raw(0)},
      {L"12g4", Raw(0x12)}, {L"FFFFFFFFFFFFFFFFFFFF1", Raw(-1)},  // the first 20 digits
  };
  for (const auto& c : cases) {
    CMoney m;
    pstChaineHexaVersMonetaire(&m, c.text);
    EXPECT_TRUE(Same(m, c.expected)) << c.text;
  }
  // The text is read, never changed.
  wchar_t text[] = L"abc";
  CMoney m;
  pstChaineHexaVersMonetaire(&m, text);
  EXPECT_STREQ(text, L"abc");
  EXPECT_TRUE(Same(m, Raw(0xABC)));
}

// The left operand is also the target. Products and quotients are rounded to the nearest millionth
// with halves away from zero: 1 millionth times 0.5 gives 1 millionth, and -1 gives -1. The range
// applies to the final result only: 100000000 times 1000000000 multiplies the counts 10^14 and
// 10^15, whose product 10^29 is far beyond 80 bits, yet the result 10^17 fits. Division by zero
// gives null, just as an overflow does.
TEST(MonetaireTest, ArithmeticTable) {
  using Operation = CMoney* (*)(CMoney*, const CMoney*);
  struct {
    const char* name;
    Operation operation;
    CMoney a, b;
    const wchar_t* expected;
  } cases[] = {
      {"add", pstAddMonetaire, Parse(L"1.5"), Parse(L"2.25"), L"3.75"},
      {"add negatives", pstAddMonetaire, Parse(L"-1"), Parse(L"-2"), L"-3"},
      {"add to the smallest", pstAddMonetaire, Min(), Raw(0), L"-604462909807314587.353088"},
      {"add past the largest", pstAddMonetaire, Max(), Raw(1), kNull},
      {"add past the smallest", pstAddMonetaire, Min(), Raw(-1), kNull},
      {"subtract", pstSubMonetaire, Parse(L"1"), Parse(L"3"), L"-2"},
      {"subtract the smallest", pstSubMonetaire, Raw(0), Min(), kNull},
      {"subtract past the smallest", pstSubMonetaire, Min(), Raw(1), kNull},
      {"multiply", pstMulMonetaire, Parse(L"1.5"), Parse(L"2"), L"3"},
      {"multiply signs", pstMulMonetaire, Parse(L"2.5"), Parse(L"-4"), L"-10"},
      {"multiply rounds half up", pstMulMonetaire, Raw(1), Parse(L"0.5"), L"0.000001"},
      {"multiply rounds half down", pstMulMonetaire, Raw(-1), Parse(L"0.5"), L"-0.000001"},
      {"multiply below half", pstMulMonetaire, Raw(1), Parse(L"0.499999"), L"0"},
      {"multiply by one", pstMulMonetaire, Max(), Parse(L"1"), L"604462909807314587.353087"},
      {"multiply large", pstMulMonetaire, Parse(L"100000000"), Parse(L"1000000000"), L"100000000000000000"},
      {"multiply too large", pstMulMonetaire, Parse(L"1000000000"), Parse(L"1000000000"), kNull},
      {"multiply the extremes", pstMulMonetaire, Max(), Min(), kNull},
      {"divide", pstDivMonetaire, Parse(L"1"), Parse(L"3"), L"0.333333"},
      {"divide rounds up", pstDivMonetaire, Parse(L"2"), Parse(L"3"), L"0.666667"},
      {"divide negative", pstDivMonetaire, Parse(L"-2"), Parse(L"3"), L"-0.666667"},
      {"divide exact", pstDivMonetaire, Parse(L"10"), Parse(L"4"), L"2.5"},
      {"divide a half millionth", pstDivMonetaire, Raw(1), Parse(L"2"), L"0.000001"},
      {"divide by zero", pstDivMonetaire, Parse(L"1"), Raw(0), kNull},
      {"divide past the largest", pstDivMonetaire, Max(), Parse(L"0.5"), kNull},
      {"divide the smallest", pstDivMonetaire, Min(), Max(), L"-1"},
  };
  // The loop variable is a non-const reference because each operation overwrites its left operand
  // in the table.
  for (auto& c : cases) {
    ExpectResult(c.operation(&c.a, &c.b), c.a, c.expected, c.name);
  }
  // One amount as both operands.
  CMoney m = Parse(L"1.25");
  // Each operation must have finished reading its right operand before it writes the target, as
  // here they are the same words. Carrying the amount along gives 1.25 + 1.25 = 2.5, then 2.5 x
  // 2.5 = 6.25, then 0.
  pstAddMonetaire(&m, &m);
  EXPECT_EQ(Print(m), L"2.5");
  pstMulMonetaire(&m, &m);
  EXPECT_EQ(Print(m), L"6.25");
  pstSubMonetaire(&m, &m);
  EXPECT_EQ(Print(m), L"0");
}

TEST(MonetaireTest, IncrementsAndSigns) {
  CMoney m = Parse(L"1.5");
  // A step is one whole unit, 1000000 in the stored count, not one millionth.
  EXPECT_EQ(bIncrementeMonetaire(&m), 1);
  EXPECT_EQ(Print(m), L"2.5");
  EXPECT_EQ(bDecrementeMonetaire(&m), 1);
  EXPECT_EQ(bDecrementeMonetaire(&m), 1);
  EXPECT_EQ(Print(m), L"0.5");

  CMoney top = Max();
  // A refused step returns 0 and must leave the amount untouched, so no wrapped value is left
  // behind.
  EXPECT_EQ(bIncrementeMonetaire(&top), 0);
  EXPECT_TRUE(Same(top, Max()));
  CMoney bottom = Min();
  EXPECT_EQ(bDecrementeMonetaire(&bottom), 0);
  EXPECT_TRUE(Same(bottom, Min()));

  NegMonetaire(&m);
  EXPECT_EQ(Print(m), L"-0.5");
  EXPECT_EQ(pstAbsMonetaire(&m), &m);
  EXPECT_EQ(Print(m), L"0.5");
  // The smallest amount has no positive counterpart, since 2^79 does not fit. Negation returns
  // nothing to report that with and leaves the amount as it was, whereas the absolute value
  // answers null.
  NegMonetaire(&bottom);
  EXPECT_TRUE(Same(bottom, Min()));
  EXPECT_EQ(pstAbsMonetaire(&bottom), nullptr);

  // These work on the raw count, with no regard to the six decimals: 15 millionths become 150
  // millionths.
  CMoney count = Raw(15);
  EXPECT_EQ(bMul10Monetaire(&count), 1);
  EXPECT_TRUE(Same(count, Raw(150)));
  CMoney negative = Raw(-12);
  EXPECT_EQ(bMul10Monetaire(&negative), 1);
  EXPECT_TRUE(Same(negative, Raw(-120)));
  EXPECT_EQ(bMul10Monetaire(&top), 0);
  EXPECT_TRUE(Same(top, Max()));

  // Appends a digit: the count times the factor, plus the digit character's value, so 12 becomes
  // 12 x 10 + 3 = 123. For a negative count the digit moves it further from zero: -12 x 100 - 5 =
  // -1205. A character that is no digit is refused and leaves the count alone.
  CMoney digits = Raw(12);
  EXPECT_EQ(bMulMonetaireWord(&digits, 10, L'3'), 1);
  EXPECT_TRUE(Same(digits, Raw(123)));
  EXPECT_EQ(bMulMonetaireWord(&digits, 10, L'x'), 0);
  EXPECT_TRUE(Same(digits, Raw(123)));
  CMoney negativeDigits = Raw(-12);
  EXPECT_EQ(bMulMonetaireWord(&negativeDigits, 100, L'5'), 1);
  EXPECT_TRUE(Same(negativeDigits, Raw(-1205)));
  EXPECT_EQ(bMulMonetaireWord(&top, 2, L'0'), 0);
}

// Nearest sends halves away from zero, up goes toward plus infinity and down toward minus
// infinity, so -2.341 becomes -2.34 going up and -2.35 going down. A number of decimals outside 0
// to 5 changes nothing and still succeeds. The largest amount at 0 decimals must report an
// overflow even for nearest, although its fraction .353087 is below a half.
TEST(MonetaireTest, RoundingTable) {
  using Operation = CMoney* (*)(CMoney*, int);
  struct {
    const char* name;
    Operation operation;
    CMoney amount;
    int decimals;
    const wchar_t* expected;
  } cases[] = {
      {"nearest", pstArrMonetaire, Parse(L"2.345"), 2, L"2.35"},
      {"nearest negative", pstArrMonetaire, Parse(L"-2.345"), 2, L"-2.35"},
      {"nearest below half", pstArrMonetaire, Parse(L"2.344999"), 2, L"2.34"},
      {"nearest to integer", pstArrMonetaire, Parse(L"2.5"), 0, L"3"},
      {"nearest to integer negative", pstArrMonetaire, Parse(L"-2.5"), 0, L"-3"},
      {"nearest five decimals", pstArrMonetaire, Parse(L"1.234565"), 5, L"1.23457"},
      {"nearest already there", pstArrMonetaire, Parse(L"1.23"), 5, L"1.23"},
      {"nearest six decimals unchanged", pstArrMonetaire, Parse(L"1.234567"), 6, L"1.234567"},
      {"nearest negative decimals unchanged", pstArrMonetaire, Parse(L"1.5"), -1, L"1.5"},
      {"nearest past the largest", pstArrMonetaire, Max(), 0, kNull},
      {"up", pstArrMonetaireSup, Parse(L"2.341"), 2, L"2.35"},
      {"up exact", pstArrMonetaireSup, Parse(L"2.34"), 2, L"2.34"},
      {"up negative", pstArrMonetaireSup, Parse(L"-2.341"), 2, L"-2.34"},
      {"up past the largest", pstArrMonetaireSup, Max(), 0, kNull},
      {"down negative", pstArrMonetaireInf, Parse(L"-2.341"), 2, L"-2.35"},
      {"down", pstArrMonetaireInf, Parse(L"2.349"), 2, L"2.34"},
      {"down exact", pstArrMonetaireInf, Parse(L"-2.34"), 2, L"-2.34"},
      {"down past the smallest", pstArrMonetaireInf, Min(), 0, kNull},
      {"down out of range n", pstArrMonetaireInf, Parse(L"-2.341"), 9, L"-2.341"},
  };
  for (auto& c : cases) {
    ExpectResult(c.operation(&c.amount, c.decimals), c.amount, c.expected, c.name);
  }
}

// The integer part is the floor, but the fraction is made of the digits after the point without
// the sign. The two therefore need not add up to a negative amount: -0.25 gives -1 and 0.25. The
// rows with .5 cannot show this, as -3 + 0.5 is -2.5 again.
TEST(MonetaireTest, IntegerAndFractionalParts) {
  struct {
    const wchar_t* text;
    const wchar_t* integer;
    const wchar_t* fraction;
  } cases[] = {
      {L"-2.5", L"-3", L"0.5"}, {L"2.5", L"2", L"0.5"},     {L"-3", L"-3", L"0"},
      {L"0.1", L"0", L"0.1"},   {L"-0.25", L"-1", L"0.25"}, {L"7", L"7", L"0"},
  };
  for (const auto& c : cases) {
    // Two copies, since each call replaces the amount it is given.
    CMoney integer = Parse(c.text), fraction = Parse(c.text);
    EXPECT_EQ(pstEntMonetaire(&integer), &integer);
    EXPECT_EQ(Print(integer), c.integer) << c.text;
    EXPECT_EQ(pstDecMonetaire(&fraction), &fraction);
    EXPECT_EQ(Print(fraction), c.fraction) << c.text;
  }
  CMoney smallest = Min();
  // The floor of ...587.353088 below zero would be -604462909807314588, just under the smallest
  // amount.
  EXPECT_EQ(pstEntMonetaire(&smallest), nullptr);
}

// Two conversions with different rules. The one returning a success flag cuts toward zero and
// refuses what does not fit; the one returning the number rounds halves away from zero and clamps
// to the int range. So 2147483647.6 fits the first, being cut to INT_MAX, while the second would
// round to 2147483648 and clamps.
TEST(MonetaireTest, ToIntegerTable) {
  struct {
    const wchar_t* text;
    bool fitsInt32;
    int truncated;
    int rounded;
  } cases[] = {
      {L"2.999992", true, 2, 3},
      {L"2.999993", true, 2, 3},
      {L"2.5", true, 2, 3},
      {L"2.4", true, 2, 2},
      {L"-2.5", true, -2, -3},
      {L"-2.7", true, -2, -3},
      {L"2147483647", true, INT_MAX, INT_MAX},
      {L"2147483647.6", true, INT_MAX, INT_MAX},
      {L"2147483648", false, 0, INT_MAX},
      {L"-2147483648.4", true, INT_MIN, INT_MIN},
      {L"-2147483649", false, 0, INT_MIN},
      {L"3000000000", false, 0, INT_MAX},
  };
  for (const auto& c : cases) {
    const CMoney m = Parse(c.text);
    // A marker that must survive a refused conversion.
    int n = 12345;
    EXPECT_EQ(bMonetaireVersInt32(&m, &n), c.fitsInt32 ? 1 : 0) << c.text;
    EXPECT_EQ(n, c.fitsInt32 ? c.truncated : 12345) << c.text;
    EXPECT_EQ(lMonetaireVersInt32(&m), c.rounded) << c.text;
  }

  const CMoney largest = Max(), smallest = Min();
  int64_t n64 = 0;
  // No amount can overflow a signed 64-bit integer: the integer part stays near 6 x 10^17, below
  // the limit of about 9.2 x 10^18.
  EXPECT_EQ(bMonetaireVersTresLong(&largest, &n64), 1);
  EXPECT_EQ(n64, 604462909807314587LL);
  EXPECT_EQ(bMonetaireVersTresLong(&smallest, &n64), 1);
  EXPECT_EQ(n64, -604462909807314587LL);
  EXPECT_EQ(lMonetaireVersTresLong(&largest), 604462909807314587LL);
  EXPECT_EQ(lMonetaireVersTresLong(&smallest), -604462909807314587LL);
  const CMoney half = Parse(L"-7.5");
  EXPECT_EQ(lMonetaireVersTresLong(&half), -8);

  uint64_t u64 = 99;
  const CMoney positive = Parse(L"2.5"), smallNegative = Parse(L"-0.4"), negative = Parse(L"-1");
  // Here the version with a flag rounds, unlike its 32-bit counterpart: 2.5 gives 3. Rounding
  // comes before the sign test, so -0.4 becomes 0 and is accepted, while -1 is refused and leaves
  // the 99 in place.
  EXPECT_EQ(bMonetaireVersTresLongSansSigne(&positive, &u64), 1);
  EXPECT_EQ(u64, 3u);
  EXPECT_EQ(bMonetaireVersTresLongSansSigne(&smallNegative, &u64), 1);
  EXPECT_EQ(u64, 0u);
  u64 = 99;
  EXPECT_EQ(bMonetaireVersTresLongSansSigne(&negative, &u64), 0);
  EXPECT_EQ(u64, 99u);
  // The version without a flag clamps a negative amount to 0.
  EXPECT_EQ(lMonetaireVersTresLongSansSigne(&negative), 0u);
  EXPECT_EQ(lMonetaireVersTresLongSansSigne(&largest), 604462909807314587ULL);
}

TEST(MonetaireTest, FromIntegerTable) {
  CMoney m;
  EXPECT_EQ(pstInt32VersMonetaire(&m, INT_MIN), &m);
  EXPECT_EQ(Print(m), L"-2147483648");
  EXPECT_EQ(pstTresLongVersMonetaire(&m, 604462909807314587LL), &m);
  EXPECT_EQ(Print(m), L"604462909807314587");
  EXPECT_EQ(pstTresLongVersMonetaire(&m, -604462909807314587LL), &m);
  // The bound is the same on both sides: 604462909807314588 units exceed the range even as a
  // negative number, since the smallest amount ends in .353088 after 587.
  EXPECT_EQ(pstTresLongVersMonetaire(&m, 604462909807314588LL), nullptr);
  EXPECT_EQ(pstTresLongVersMonetaire(&m, -604462909807314588LL), nullptr);
  EXPECT_EQ(pstTresLongVersMonetaire(&m, INT64_MIN), nullptr);
  EXPECT_EQ(pstTresLongSansSigneVersMonetaire(&m, 5), &m);
  EXPECT_EQ(Print(m), L"5");
  // Must be refused as a huge number. Read as signed, the same bits would be -1 and would fit.
  EXPECT_EQ(pstTresLongSansSigneVersMonetaire(&m, UINT64_MAX), nullptr);
}

// Doubles are rounded to the nearest millionth with halves away from zero. 0.0078125 is 2^-7 and
// so exact in binary, which makes 7812.5 millionths a true tie, rounded to 7813. Infinities, NaN
// and values out of range give null, while values too small to count give 0.
TEST(MonetaireTest, DoubleConversionTable) {
  struct {
    double x;
    const wchar_t* expected;
  } cases[] = {
      {1.5, L"1.5"},
      {-0.1, L"-0.1"},
      {123456.789, L"123456.789"},
      {0.0078125, L"0.007813"},  // exactly half a millionth above: away from zero
      {-0.0078125, L"-0.007813"},
      {4e-7, L"0"},
      {6e-7, L"0.000001"},
      {-6e-7, L"-0.000001"},
      {1e-300, L"0"},
      {0.0, L"0"},
      {-0.0, L"0"},
      {6e17, L"600000000000000000"},
      {1e18, kNull},
      {-1e18, kNull},
      {std::numeric_limits<double>::infinity(), kNull},
      {-std::numeric_limits<double>::infinity(), kNull},
      {std::numeric_limits<double>::quiet_NaN(), kNull},
      {std::numeric_limits<double>::max(), kNull},
  };
  for (const auto& c : cases) {
    CMoney m;
    ExpectResult(pstDoubleVersMonetaire(&m, c.x), m, c.expected, c.x);
  }

  struct {
    CMoney amount;
    double expected;
  } back[] = {
      {Parse(L"1.5"), 1.5},
      {Parse(L"-0.1"), -0.1},
      {Parse(L"123456.789"), 123456.789},
      {Raw(1), 1e-6},
      {Raw(0), 0.0},
      {Max(), std::strtod("604462909807314587.353087", nullptr)},
      {Min(), std::strtod("-604462909807314587.353088", nullptr)},
  };
  // Exact equality on purpose: the result must be the double nearest to the decimal value, the one
  // a literal or strtod gives, not merely a close one.
  for (const auto& c : back) EXPECT_EQ(dMonetaireVersDouble(&c.amount), c.expected) << Print(c.amount).size();
}

TEST(MonetaireTest, ComparisonTable) {
  const CMoney below = Raw(-1), zero = Raw(0), above = Raw(1), smallest = Min(), largest = Max();
  EXPECT_EQ(nCmpMonetaire(&below, &zero), -1);
  EXPECT_EQ(nCmpMonetaire(&above, &zero), 1);
  EXPECT_EQ(nCmpMonetaire(&zero, &zero), 0);
  EXPECT_EQ(nCmpMonetaire(&smallest, &largest), -1);
  // A null pointer is allowed and sorts after an amount, whichever side it is on.
  EXPECT_EQ(nCmpMonetaire(nullptr, &zero), 1);
  EXPECT_EQ(nCmpMonetaire(&zero, nullptr), -1);

  const CMoney twoAndHalf = Parse(L"2.5"), minusThree = Parse(L"-3"), justBelow = Parse(L"-3.000001");
  EXPECT_EQ(nCmpMonetaireEtInt32(&twoAndHalf, 2), 1);
  EXPECT_EQ(nCmpMonetaireEtInt32(&twoAndHalf, 3), -1);
  EXPECT_EQ(nCmpMonetaireEtInt32(&minusThree, -3), 0);
  // The fraction takes part in the comparison: cutting -3.000001 to an integer first would wrongly
  // give 0.
  EXPECT_EQ(nCmpMonetaireEtInt32(&justBelow, -3), -1);
  EXPECT_EQ(nCmpMonetaireEtInt32(&largest, INT_MAX), 1);

  EXPECT_EQ(bMonetaireZero(&zero), 1);
  EXPECT_EQ(bMonetaireZero(&below), 0);
}

// The key holds the count with its highest byte first and the sign bit flipped, so that a plain
// byte comparison orders amounts. The smallest becomes ten zero bytes, -1 millionth becomes 7F FF
// ... FF and zero becomes 80 00 ... 00. The list must stay strictly ascending, as each key is
// compared with the one before it.
TEST(MonetaireTest, KeysSortAsAmounts) {
  const CMoney ordered[] = {Min(), Parse(L"-2"), Raw(-1), Raw(0), Raw(1), Parse(L"2"), Max()};
  BYTE previous[10];
  MonetaireVersCleZB(previous, &ordered[0]);
  EXPECT_EQ(previous[0], 0x00);
  for (size_t i = 1; i < std::size(ordered); ++i) {
    BYTE key[10];
    MonetaireVersCleZB(key, &ordered[i]);
    EXPECT_LT(std::memcmp(previous, key, 10), 0) << i;
    std::memcpy(previous, key, 10);
  }
  const CMoney one = Raw(1);
  BYTE key[10];
  MonetaireVersCleZB(key, &one);
  const BYTE expected[10] = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(key, expected, 10), 0);
}

// Fills all 80 bits at random, since every pattern is a valid amount. The results are thus mostly
// huge, and short amounts have to be added separately.
CMoney RandomAmount(std::mt19937_64& random) {
  CMoney m;
  const uint64_t low = random(), high = random();
  for (int i = 0; i < 4; ++i) m.m_awWords[i] = static_cast<WORD>(low >> (16 * i));
  m.m_awWords[4] = static_cast<WORD>(high);
  return m;
}

TEST(MonetaireTest, PrintThenParseGivesTheValueBack) {
  // A fixed seed, so that a failure comes back with the same amounts on the next run.
  std::mt19937_64 random(20240611);
  std::vector<CMoney> amounts = {Min(), Max(), Raw(0), Raw(1), Raw(-1), Raw(999999), Raw(-1000000)};
  for (int i = 0; i < 20000; ++i) amounts.push_back(RandomAmount(random));
  // Short amounts too, which have trailing zeros to drop.
  for (int i = 0; i < 5000; ++i) amounts.push_back(Raw(static_cast<int64_t>(random() % 2000001) - 1000000));
  for (const CMoney& amount : amounts) {
    const std::wstring text = Print(amount);
    CMoney back;
    ASSERT_EQ(pstChaineVersMonetaire(&back, text.c_str()), &back) << text;
    ASSERT_TRUE(Same(back, amount)) << text;
    wchar_t hexadecimal[28];
    pszMonetaireVersChaineHexa(hexadecimal, &amount);
    pstChaineHexaVersMonetaire(&back, hexadecimal);
    ASSERT_TRUE(Same(back, amount)) << text;
  }
}

TEST(MonetaireTest, CompareAndKeysAgreeOnRandomPairs) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 5000; ++i) {
    const CMoney a = RandomAmount(random), b = RandomAmount(random);
    BYTE keyA[10], keyB[10];
    MonetaireVersCleZB(keyA, &a);
    MonetaireVersCleZB(keyB, &b);
    const int byKey = std::memcmp(keyA, keyB, 10);
    // Only the sign of memcmp's result has a meaning, so it is reduced to -1, 0 or 1 before the
    // comparison.
    EXPECT_EQ(nCmpMonetaire(&a, &b), (byKey > 0) - (byKey < 0));
  }
}

TEST(MonetaireTest, SmallAmountsSurviveADoubleRoundTrip) {
  // Below 4 x 10^9 a double resolves millionths, so the trip is exact.
  std::mt19937_64 random(11);
  for (int i = 0; i < 20000; ++i) {
    // Counts from -4 x 10^15 up to just below 4 x 10^15, that is, amounts up to 4 x 10^9. Near
    // that bound doubles are 2^-21 apart, about 0.48 millionths, so the nearest one is off by at
    // most 0.24 millionths and rounding brings back the exact count.
    const auto count = static_cast<int64_t>(random() % 8000000000000000ULL) - 4000000000000000LL;
    const CMoney amount = Raw(count);
    CMoney back;
    ASSERT_EQ(pstDoubleVersMonetaire(&back, dMonetaireVersDouble(&amount)), &back);
    ASSERT_TRUE(Same(back, amount)) << Print(amount);
  }
}

}  // namespace
