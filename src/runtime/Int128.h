// 128-bit integers for exact money and decimal arithmetic.
//
// Int128 and UInt128 are the compiler's own 128-bit types where it has them
// (every 64-bit target). A 32-bit target (Windows x86) has none; there they
// are CWideInteger, two 64-bit halves in two's complement with the same
// wrap-around, the same truncating division and the same conversions that
// the compiler's types have. CWideInteger is compiled on every build, so its
// tests compare it with the compiler's types where both exist.
#pragma once

#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>

template <bool Signed>
class CWideInteger {
 public:
  constexpr CWideInteger() = default;
  // From any integer, sign-extended when the source is signed.
  template <std::integral T>
  constexpr CWideInteger(T value)  // NOLINT: as implicit as the built-in widening
      : m_nLow(static_cast<uint64_t>(value)), m_nHigh(std::is_signed_v<T> && value < 0 ? ~uint64_t{0} : 0) {}
  // Between the signed and the unsigned form: the same bits, as a cast does.
  // The signed form becomes unsigned implicitly, as the built-in types do
  // when the two meet in one operation.
  template <bool OtherSigned>
  explicit(Signed || !OtherSigned) constexpr CWideInteger(CWideInteger<OtherSigned> other)
      : m_nLow(other.nLow()), m_nHigh(other.nHigh()) {}

  // To a narrower integer: the low bits, as a cast does.
  template <std::integral T>
  explicit constexpr operator T() const {
    return static_cast<T>(m_nLow);
  }
  // The truth test reads both halves (a bool is not a narrower integer:
  // 2^64 is true). Being no template, it is chosen over the one above.
  explicit constexpr operator bool() const { return (m_nLow | m_nHigh) != 0; }
  // Rounded once, to nearest: the top 64 bits with a sticky bit for the
  // rest go through the one conversion of a 64-bit integer.
  explicit operator double() const {
    if (bNegative()) return -static_cast<double>(CWideInteger<false>(-*this));
    if (m_nHigh == 0) return static_cast<double>(m_nLow);
    const int shift = 64 - __builtin_clzll(m_nHigh);
    uint64_t top = static_cast<uint64_t>(*this >> shift);
    if ((m_nLow << (64 - shift)) != 0) top |= 1;
    return std::ldexp(static_cast<double>(top), shift);
  }

  constexpr uint64_t nLow() const { return m_nLow; }
  constexpr uint64_t nHigh() const { return m_nHigh; }

  friend constexpr bool operator==(CWideInteger a, CWideInteger b) = default;
  friend constexpr std::strong_ordering operator<=>(CWideInteger a, CWideInteger b) {
    if (a.m_nHigh != b.m_nHigh) {
      if constexpr (Signed) return static_cast<int64_t>(a.m_nHigh) <=> static_cast<int64_t>(b.m_nHigh);
      return a.m_nHigh <=> b.m_nHigh;
    }
    return a.m_nLow <=> b.m_nLow;
  }

  friend constexpr CWideInteger operator+(CWideInteger a, CWideInteger b) {
    const uint64_t low = a.m_nLow + b.m_nLow;
    return FromHalves(low, a.m_nHigh + b.m_nHigh + (low < a.m_nLow ? 1 : 0));
  }
  friend constexpr CWideInteger operator-(CWideInteger a, CWideInteger b) { return a + -b; }
  constexpr CWideInteger operator-() const { return ~*this + CWideInteger(1); }
  constexpr CWideInteger operator~() const { return FromHalves(~m_nLow, ~m_nHigh); }
  friend constexpr CWideInteger operator*(CWideInteger a, CWideInteger b) {
    // The low 128 bits of the product: the full product of the low halves
    // plus the low halves of the two cross products.
    const CWideInteger low = MultiplyHalves(a.m_nLow, b.m_nLow);
    return FromHalves(low.m_nLow, low.m_nHigh + a.m_nLow * b.m_nHigh + a.m_nHigh * b.m_nLow);
  }
  // Truncated toward zero, as the built-in division; the divisor is not 0.
  friend constexpr CWideInteger operator/(CWideInteger a, CWideInteger b) {
    CWideInteger quotient, remainder;
    Divide(a, b, &quotient, &remainder);
    return quotient;
  }
  // The sign of the dividend, as the built-in remainder.
  friend constexpr CWideInteger operator%(CWideInteger a, CWideInteger b) {
    CWideInteger quotient, remainder;
    Divide(a, b, &quotient, &remainder);
    return remainder;
  }
  friend constexpr CWideInteger operator&(CWideInteger a, CWideInteger b) {
    return FromHalves(a.m_nLow & b.m_nLow, a.m_nHigh & b.m_nHigh);
  }
  friend constexpr CWideInteger operator|(CWideInteger a, CWideInteger b) {
    return FromHalves(a.m_nLow | b.m_nLow, a.m_nHigh | b.m_nHigh);
  }
  // Shifts by 0 to 127 bits; the right shift of a signed value is arithmetic.
  friend constexpr CWideInteger operator<<(CWideInteger a, int shift) {
    if (shift == 0) return a;
    if (shift >= 64) return FromHalves(0, a.m_nLow << (shift - 64));
    return FromHalves(a.m_nLow << shift, (a.m_nHigh << shift) | (a.m_nLow >> (64 - shift)));
  }
  friend constexpr CWideInteger operator>>(CWideInteger a, int shift) {
    const uint64_t fill = Signed && a.bNegative() ? ~uint64_t{0} : 0;
    if (shift == 0) return a;
    if (shift >= 64) {
      const uint64_t low = shift == 64 ? a.m_nHigh : (a.m_nHigh >> (shift - 64)) | (fill << (128 - shift));
      return FromHalves(low, fill);
    }
    return FromHalves((a.m_nLow >> shift) | (a.m_nHigh << (64 - shift)),
                      (a.m_nHigh >> shift) | (fill << (64 - shift)));
  }

  constexpr CWideInteger& operator+=(CWideInteger b) { return *this = *this + b; }
  constexpr CWideInteger& operator-=(CWideInteger b) { return *this = *this - b; }
  constexpr CWideInteger& operator*=(CWideInteger b) { return *this = *this * b; }
  constexpr CWideInteger& operator/=(CWideInteger b) { return *this = *this / b; }
  constexpr CWideInteger& operator%=(CWideInteger b) { return *this = *this % b; }
  constexpr CWideInteger& operator|=(CWideInteger b) { return *this = *this | b; }
  constexpr CWideInteger& operator&=(CWideInteger b) { return *this = *this & b; }
  constexpr CWideInteger& operator<<=(int shift) { return *this = *this << shift; }
  constexpr CWideInteger& operator>>=(int shift) { return *this = *this >> shift; }
  constexpr CWideInteger& operator++() { return *this += 1; }
  constexpr CWideInteger& operator--() { return *this -= 1; }

 private:
  static constexpr CWideInteger FromHalves(uint64_t low, uint64_t high) {
    CWideInteger value;
    value.m_nLow = low;
    value.m_nHigh = high;
    return value;
  }
  constexpr bool bNegative() const { return Signed && (m_nHigh >> 63) != 0; }

  static constexpr CWideInteger MultiplyHalves(uint64_t a, uint64_t b) {
    const uint64_t aLow = a & 0xFFFFFFFF, aHigh = a >> 32, bLow = b & 0xFFFFFFFF, bHigh = b >> 32;
    const uint64_t lowLow = aLow * bLow, highLow = aHigh * bLow, lowHigh = aLow * bHigh,
                   highHigh = aHigh * bHigh;
    const uint64_t middle = (lowLow >> 32) + (highLow & 0xFFFFFFFF) + lowHigh;
    return FromHalves((middle << 32) | (lowLow & 0xFFFFFFFF), highHigh + (highLow >> 32) + (middle >> 32));
  }

  // Magnitudes divided bit by bit, signs applied after.
  static constexpr void Divide(CWideInteger a, CWideInteger b, CWideInteger* quotient,
                               CWideInteger* remainder) {
    const bool negativeA = a.bNegative(), negativeB = b.bNegative();
    CWideInteger<false> dividend(negativeA ? -a : a), divisor(negativeB ? -b : b);
    CWideInteger<false> q, r;
    for (int bit = 127; bit >= 0; --bit) {
      // The remainder is below the divisor; doubled, it may pass 128 bits.
      const bool carry = (r.nHigh() >> 63) != 0;
      r = (r << 1) | ((dividend >> bit) & 1);
      if (carry || r >= divisor) {
        r -= divisor;
        q |= CWideInteger<false>(1) << bit;
      }
    }
    *quotient = CWideInteger(q);
    *remainder = CWideInteger(r);
    if (negativeA != negativeB) *quotient = -*quotient;
    if (negativeA) *remainder = -*remainder;
  }

  uint64_t m_nLow = 0;
  uint64_t m_nHigh = 0;
};

#ifdef __SIZEOF_INT128__
using Int128 = __int128;
using UInt128 = unsigned __int128;
#else
using Int128 = CWideInteger<true>;
using UInt128 = CWideInteger<false>;
#endif

// What both forms of the unsigned 128-bit integer (the compiler's and the
// two halves) share.
template <class T>
concept UnsignedInteger128 = std::same_as<T, UInt128> || std::same_as<T, CWideInteger<false>>;

// a + b, false when the sum does not fit in 128 bits.
template <UnsignedInteger128 T>
bool bAddUInt128(T a, T b, T* sum) {
  *sum = a + b;
  return *sum >= a;
}

// The number of significant bits (0 for 0).
template <UnsignedInteger128 T>
int nBitLength(T value) {
  const auto high = static_cast<uint64_t>(value >> 64);
  if (high != 0) return 128 - __builtin_clzll(high);
  const auto low = static_cast<uint64_t>(value);
  return low == 0 ? 0 : 64 - __builtin_clzll(low);
}
