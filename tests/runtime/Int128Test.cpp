// The two-halves 128-bit integer (the 32-bit builds' Int128) against the
// compiler's own 128-bit types, operation by operation, over values at the
// edges of each half.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/Int128.h"

#ifdef __SIZEOF_INT128__

namespace {

using Native = unsigned __int128;

Native Make(uint64_t high, uint64_t low) { return (static_cast<Native>(high) << 64) | low; }

const std::vector<Native>& Values() {
  static const std::vector<Native> values = {
      0,
      1,
      2,
      3,
      7,
      10,
      1000000,
      0xFFFFFFFF,
      0x100000000,
      0x7FFFFFFFFFFFFFFF,
      0x8000000000000000,
      0xFFFFFFFFFFFFFFFF,
      Make(1, 0),
      Make(1, 1),
      Make(0x8000, 0),      // 2^79, the money range's bound
      Make(0x7FFF, ~0ull),  // 2^79 - 1
      Make(0x12345678, 0x9ABCDEF012345678),
      Make(0x7FFFFFFFFFFFFFFF, ~0ull),  // the largest signed value
      Make(0x8000000000000000, 0),      // the smallest signed value
      Make(0x8000000000000000, 1),
      Make(~0ull, ~0ull),           // -1
      Make(~0ull, ~0ull - 999999),  // -1000000
      Make(~0ull, 0x8000000000000000),
      Make(0xFFFFFFFFFFFF8000, 0),  // -2^79
  };
  return values;
}

template <bool Signed>
CWideInteger<Signed> Wide(Native value) {
  return CWideInteger<Signed>(CWideInteger<false>(static_cast<uint64_t>(value >> 64)) << 64 |
                              CWideInteger<false>(static_cast<uint64_t>(value)));
}

template <bool Signed>
Native Bits(CWideInteger<Signed> value) {
  return Make(value.nHigh(), value.nLow());
}

template <bool Signed>
void CheckPair(Native x, Native y) {
  using N = std::conditional_t<Signed, __int128, unsigned __int128>;
  const auto a = Wide<Signed>(x), b = Wide<Signed>(y);
  const N nx = static_cast<N>(x), ny = static_cast<N>(y);
  SCOPED_TRACE(testing::Message() << (Signed ? "signed " : "unsigned ") << std::hex
                                  << static_cast<uint64_t>(x >> 64) << ":" << static_cast<uint64_t>(x)
                                  << " and " << static_cast<uint64_t>(y >> 64) << ":"
                                  << static_cast<uint64_t>(y));
  // Sums, differences and products wrap: their bits are the unsigned ones
  // in both forms.
  EXPECT_EQ(Bits(a + b), x + y);
  EXPECT_EQ(Bits(a - b), x - y);
  EXPECT_EQ(Bits(a * b), x * y);
  EXPECT_EQ(Bits(a & b), x & y);
  EXPECT_EQ(Bits(a | b), x | y);
  EXPECT_EQ(a < b, nx < ny);
  EXPECT_EQ(a == b, nx == ny);
  EXPECT_EQ(a >= b, nx >= ny);
  // The one quotient that overflows in the signed form: the smallest by -1.
  const bool overflows = Signed && x == Make(0x8000000000000000, 0) && y == Make(~0ull, ~0ull);
  if (y != 0 && !overflows) {
    EXPECT_EQ(Bits(a / b), static_cast<Native>(nx / ny));
    EXPECT_EQ(Bits(a % b), static_cast<Native>(nx % ny));
  }
}

TEST(Int128Test, ArithmeticAndComparisonEqualTheCompilersTypes) {
  for (Native x : Values())
    for (Native y : Values()) {
      CheckPair<false>(x, y);
      CheckPair<true>(x, y);
    }
}

TEST(Int128Test, ShiftsNegationAndConversionsEqualTheCompilersTypes) {
  for (Native x : Values()) {
    const auto u = Wide<false>(x);
    const auto s = Wide<true>(x);
    const auto signedX = static_cast<__int128>(x);
    SCOPED_TRACE(testing::Message() << std::hex << static_cast<uint64_t>(x >> 64) << ":"
                                    << static_cast<uint64_t>(x));
    for (int shift = 0; shift < 128; ++shift) {
      EXPECT_EQ(Bits(u << shift), static_cast<Native>(x << shift)) << shift;
      EXPECT_EQ(Bits(u >> shift), static_cast<Native>(x >> shift)) << shift;
      EXPECT_EQ(Bits(s >> shift), static_cast<Native>(signedX >> shift)) << shift;
    }
    EXPECT_EQ(Bits(-s), Native{0} - x);
    EXPECT_EQ(Bits(~u), static_cast<Native>(~x));
    EXPECT_EQ(static_cast<int>(s), static_cast<int>(signedX));
    EXPECT_EQ(static_cast<uint64_t>(u), static_cast<uint64_t>(x));
    EXPECT_EQ(static_cast<double>(u), static_cast<double>(x));
    EXPECT_EQ(static_cast<double>(s), static_cast<double>(signedX));
  }
  // Widening keeps the sign of a signed source only.
  EXPECT_EQ(Bits(CWideInteger<true>(-5)), static_cast<Native>(static_cast<__int128>(-5)));
  EXPECT_EQ(Bits(CWideInteger<false>(0xFFFFFFFFu)), Native{0xFFFFFFFFu});
  EXPECT_EQ(Bits(CWideInteger<true>(int64_t{-1}) * 1000000),
            static_cast<Native>(static_cast<__int128>(-1000000)));
}

// The truth test of both forms, alone and on a masked bit: every value of
// the table, the money range's sign bit 79 among the masks.
TEST(Int128Test, TruthTestReadsBothHalves) {
  for (Native x : Values()) {
    const auto u = Wide<false>(x);
    const auto s = Wide<true>(x);
    SCOPED_TRACE(testing::Message() << std::hex << static_cast<uint64_t>(x >> 64) << ":"
                                    << static_cast<uint64_t>(x));
    EXPECT_EQ(static_cast<bool>(u), x != 0);
    EXPECT_EQ(static_cast<bool>(s), x != 0);
    EXPECT_EQ(!u, !x);
    for (int bit : {0, 63, 64, 79, 127}) {
      const bool set = (x >> bit & 1) != 0;
      EXPECT_EQ(static_cast<bool>(u & (CWideInteger<false>(1) << bit)), set) << bit;
      EXPECT_EQ(static_cast<bool>(s & (CWideInteger<true>(1) << bit)), set) << bit;
    }
  }
}

TEST(Int128Test, DoubleConversionRoundsOnceToNearest) {
  // 2^64 + 2^11 + 1 lies just above the halfway point between two doubles
  // (2^64 and 2^64 + 2^12): rounding the high and low halves apart would
  // give 2^64; the right answer is 2^64 + 2^12.
  const Native x = Make(1, 0x801);
  EXPECT_EQ(static_cast<double>(Wide<false>(x)), static_cast<double>(x));
  EXPECT_EQ(static_cast<double>(Wide<false>(x)), 18446744073709555712.0);
}

template <class T>
void CheckSumAndBitLength(T largest, T one) {
  T sum;
  EXPECT_FALSE(bAddUInt128(largest, one, &sum));
  EXPECT_TRUE(bAddUInt128(T(largest - one), one, &sum));
  EXPECT_EQ(sum, largest);
  EXPECT_EQ(nBitLength(T(0)), 0);
  EXPECT_EQ(nBitLength(one), 1);
  EXPECT_EQ(nBitLength(T(one << 64)), 65);
  EXPECT_EQ(nBitLength(largest), 128);
}

TEST(Int128Test, SumOverflowAndBitLength) {
  CheckSumAndBitLength<Native>(Make(~0ull, ~0ull), 1);
  CheckSumAndBitLength<CWideInteger<false>>(Wide<false>(Make(~0ull, ~0ull)), 1);
}

}  // namespace

#endif
