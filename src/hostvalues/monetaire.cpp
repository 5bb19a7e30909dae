/*
 * Computes with currency amounts held as signed 80-bit counts of millionths. Typically Load widens
 * the five words to a 128-bit integer, the work is done there, and Store or StoreChecked cuts the
 * result back to 80 bits. Multiplication, division and nearest rounding work on magnitudes and put
 * the sign back last, which is how halves go away from zero. StoreChecked leaves a wrapped value
 * behind when it answers null, while functions that test the range before storing leave the amount
 * as it was. The functions share nothing but constants, so calls need no particular order.
 */
#include "hostvalues/monetaire.h"

#include <climits>
#include <cmath>

#include "runtime/Int128.h"

// The 80-bit count is computed on in 128-bit integers, where every sum,
// product by a small factor and division is exact; a result is stored only
// after its range is checked.

const CMoney gstMillion = {{0x4240, 0x000F, 0, 0, 0}};
// 1,000,000 is 0x000F4240; inverting it and adding one gives 0xFFF0BDC0, and the upper three words
// repeat the sign.
const CMoney gstMoinsMillion = {{0xBDC0, 0xFFF0, 0xFFFF, 0xFFFF, 0xFFFF}};
const CMoney gstVersLong = {{0, 1, 0, 0, 0}};

namespace {

constexpr Int128 kLimit = Int128{1} << 79;  // counts lie in [-kLimit, kLimit)
constexpr Int128 kMillion = 1000000;

// Goes from the top word down, so each shift makes room for the next lower word. The words of
// gstMoinsMillion first read as 2^80 - 1,000,000 and become -1,000,000 once the sign is extended.
Int128 Load(const CMoney* a) {
  UInt128 u = 0;
  for (int i = 4; i >= 0; --i) u = (u << 16) | a->m_awWords[i];
  // The sign bit 79 extends over the upper 48 bits.
  if (u & (UInt128{1} << 79)) u |= ~((UInt128{1} << 80) - 1);
  return static_cast<Int128>(u);
}

// Keeps the low 80 bits, so an out-of-range value is stored wrapped.
void Store(CMoney* a, Int128 value) {
  auto u = static_cast<UInt128>(value);
  for (WORD& word : a->m_awWords) {
    word = static_cast<WORD>(u & 0xFFFF);
    u >>= 16;
  }
}

bool InRange(Int128 value) { return value >= -kLimit && value < kLimit; }

// The store comes before the check, so after a null the old amount is already lost. Callers that
// promise an unchanged amount must test InRange themselves and then use Store.
CMoney* StoreChecked(CMoney* a, Int128 value) {
  Store(a, value);
  return InRange(value) ? a : nullptr;
}

// The negation is done unsigned, where wrapping is defined, so even the lowest Int128 has a
// magnitude.
UInt128 Magnitude(Int128 value) {
  return value < 0 ? UInt128{0} - static_cast<UInt128>(value) : static_cast<UInt128>(value);
}

Int128 Signed(UInt128 magnitude, bool negative) {
  const auto value = static_cast<Int128>(magnitude);
  return negative ? -value : value;
}

// numerator / divisor, halves away from zero (the operands are magnitudes).
UInt128 DivideRounded(UInt128 numerator, UInt128 divisor) {
  const UInt128 quotient = numerator / divisor;
  const UInt128 remainder = numerator % divisor;
  // Asks whether twice the remainder reaches the divisor, without a doubling that could overflow.
  // 5 / 2 leaves 1, and 1 >= 2 - 1 gives 3; 7 / 3 leaves 1, and 1 < 3 - 1 keeps 2.
  return remainder >= divisor - remainder ? quotient + 1 : quotient;
}

// x * y / divisor rounded, for magnitudes below 2^80; false when the exact
// product already exceeds 128 bits (its quotient is then far out of range).
bool MulDivRounded(UInt128 x, UInt128 y, UInt128 divisor, UInt128* result) {
  const auto xLow = static_cast<uint64_t>(x), yLow = static_cast<uint64_t>(y);
  const auto xHigh = static_cast<uint64_t>(x >> 64), yHigh = static_cast<uint64_t>(y >> 64);
  // Two non-zero high halves alone make a product of at least 2^128. Past this test at most one
  // term of the middle sum is non-zero, and it stays below 2^80.
  if (xHigh != 0 && yHigh != 0) return false;
  const UInt128 middle = static_cast<UInt128>(xHigh) * yLow + static_cast<UInt128>(xLow) * yHigh;
  // The middle part is about to move up by 64 bits, so anything at or above 2^64 would be lost.
  if (middle >> 64 != 0) return false;
  UInt128 product;
  if (!bAddUInt128(middle << 64, static_cast<UInt128>(xLow) * yLow, &product)) return false;
  *result = DivideRounded(product, divisor);
  return true;
}

UInt128 PowerOf10(int exponent) {
  UInt128 value = 1;
  while (exponent-- > 0) value *= 10;
  return value;
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

int HexDigitValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

enum class ERounding { Nearest, Down, Up };

CMoney* Round(CMoney* a, int decimals, ERounding rounding) {
  if (decimals < 0 || decimals > 5) return a;
  // The size of the last kept decimal in millionths: 2 decimals give 10,000, 0 decimals give
  // 1,000,000.
  const auto unit = static_cast<Int128>(PowerOf10(6 - decimals));
  const Int128 value = Load(a);
  if (rounding == ERounding::Nearest) {
    const auto unsignedUnit = static_cast<UInt128>(unit);
    const UInt128 magnitude = Magnitude(value) + unsignedUnit / 2;
    if (magnitude >= static_cast<UInt128>(kLimit)) return nullptr;
    // -1.255 to 2 decimals: 1,255,000 + 5,000 = 1,260,000, already a multiple of 10,000, so the
    // result is -1.26.
    return StoreChecked(a, Signed(magnitude / unsignedUnit * unsignedUnit, value < 0));
  }
  Int128 quotient = value / unit;  // toward zero
  const Int128 remainder = value % unit;
  // Division has already cut toward zero, so only a negative remainder still needs a step down,
  // and only a positive one a step up. -2.5 to 0 decimals gives quotient -2 and remainder
  // -500,000, hence -3 for Down and -2 for Up.
  if (rounding == ERounding::Down && remainder < 0) --quotient;
  if (rounding == ERounding::Up && remainder > 0) ++quotient;
  return StoreChecked(a, quotient * unit);
}

// The count divided by a million, halves away from zero.
Int128 RoundedUnits(const CMoney* a) {
  // The result stays below 2^60 in magnitude, so the 64-bit conversions that use it need no upper
  // range check.
  const Int128 value = Load(a);
  return Signed(DivideRounded(Magnitude(value), kMillion), value < 0);
}

}  // namespace

void SetMonetaireToMax(CMoney* a) { Store(a, kLimit - 1); }
void SetMonetaireToMin(CMoney* a) { Store(a, -kLimit); }

// The amount is set to 0 first, so it reads 0 for a null text and also after a null result.
CMoney* pstChaineVersMonetaire(CMoney* a, const wchar_t* text) {
  Store(a, 0);
  if (text == nullptr) return a;
  const wchar_t* p = text;
  while (*p == L' ') ++p;
  bool negative = false;
  if (*p == L'+' || *p == 0xFF0B) {
    ++p;
  } else if (*p == L'-' || *p == 0xFF0D) {
    negative = true;
    ++p;
  }
  // The smallest amount's magnitude is one above the largest's.
  const UInt128 largest = static_cast<UInt128>(kLimit) - (negative ? 0 : 1);
  UInt128 magnitude = 0;
  auto append = [&](int digit) {
    // The magnitude before this step is at most 2^79, so one more digit cannot overflow 128 bits;
    // callers stop at the first excess.
    magnitude = magnitude * 10 + static_cast<UInt128>(digit);
    return magnitude <= largest;
  };
  for (; IsDigit(*p); ++p)
    if (!append(*p - L'0')) return nullptr;
  int decimals = 0;
  if (*p == L'.')
    for (++p; decimals < 6 && IsDigit(*p); ++p, ++decimals)
      if (!append(*p - L'0')) return nullptr;
  // Fills up to six decimals so that the count is in millionths: "1.5" has collected 15 and one
  // decimal, and five zeros make it 1,500,000. The padding can itself leave the range.
  for (; decimals < 6; ++decimals)
    if (!append(0)) return nullptr;
  Store(a, Signed(magnitude, negative));
  return a;
}

wchar_t* pszMonetaireVersChaineC(wchar_t* buffer, const CMoney* a) {
  const Int128 value = Load(a);
  const UInt128 magnitude = Magnitude(value);
  // Digits from the right; at least the six decimals and one integer digit.
  // Below 2^79 millionths the whole amount and the millionths fit 64 bits.
  auto whole = static_cast<uint64_t>(magnitude / 1000000);
  auto millionths = static_cast<uint32_t>(magnitude % 1000000);
  wchar_t digits[32];
  int count = 0;
  // Digits are stored lowest first: indexes 0 to 5 are the decimals, the integer part starts at 6.
  for (; count < 6; ++count, millionths /= 10) digits[count] = static_cast<wchar_t>(L'0' + millionths % 10);
  do {
    digits[count++] = static_cast<wchar_t>(L'0' + static_cast<int>(whole % 10));
    whole /= 10;
  } while (whole != 0);
  wchar_t* p = buffer;
  if (value < 0) *p++ = L'-';
  for (int i = count - 1; i >= 6; --i) *p++ = digits[i];
  // For 1.5 the first five entries are zeros, so this stops at 5 and a single decimal is written.
  int lastDecimal = 0;  // the decimals that are kept, trailing zeros dropped
  while (lastDecimal < 6 && digits[lastDecimal] == L'0') ++lastDecimal;
  if (lastDecimal < 6) {
    *p++ = L'.';
    for (int i = 5; i >= lastDecimal; --i) *p++ = digits[i];
  }
  *p = 0;
  return buffer;
}

wchar_t* pszMonetaireVersChaineHexa(wchar_t* buffer, const CMoney* a) {
  static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
  wchar_t* p = buffer;
  for (int nibble = 19; nibble >= 0; --nibble) {
    const int digit = (a->m_awWords[nibble / 4] >> (4 * (nibble % 4))) & 0xF;
    // Once a digit has been written, p has left the buffer's start and later zeros are kept; the
    // last nibble is written even for zero. The words are read raw, so -0.000001 gives twenty F.
    if (digit != 0 || p != buffer || nibble == 0) *p++ = kDigits[digit];
  }
  *p = 0;
  return buffer;
}

wchar_t* pszMonetaireVersChaineOctale(wchar_t* buffer, const CMoney* a) {
  // 27 digits cover 81 bits: the top one carries the sign bit extended.
  const auto bits = static_cast<UInt128>(Load(a));
  wchar_t* p = buffer;
  for (int digit = 26; digit >= 0; --digit) {
    const int value = static_cast<int>((bits >> (3 * digit)) & 7);
    if (value != 0 || p != buffer || digit == 0) *p++ = static_cast<wchar_t>(L'0' + value);
  }
  *p = 0;
  return buffer;
}

CMoney* pstChaineHexaVersMonetaire(CMoney* a, const wchar_t* text) {
  UInt128 raw = 0;
  if (text != nullptr) {
    const wchar_t* p = text;
    while (*p == L' ' || *p == L'\t') ++p;
    // Digits fill the count from the bottom, without sign extension: "FFFFF" is 1,048,575
    // millionths. Only a full 20 digits starting with 8 to F give a negative amount.
    for (int count = 0; count < 20 && HexDigitValue(*p) >= 0; ++count, ++p)
      raw = (raw << 4) | static_cast<UInt128>(HexDigitValue(*p));
  }
  Store(a, static_cast<Int128>(raw));
  return a;
}

CMoney* pstAddMonetaire(CMoney* a, const CMoney* b) { return StoreChecked(a, Load(a) + Load(b)); }

CMoney* pstSubMonetaire(CMoney* a, const CMoney* b) { return StoreChecked(a, Load(a) - Load(b)); }

// The product of two counts carries the million twice, so one is divided out: 1.5 x 2 is 1,500,000
// x 2,000,000 / 1,000,000 = 3,000,000. Both operands are loaded before the store, and a null
// leaves the amount unchanged.
CMoney* pstMulMonetaire(CMoney* a, const CMoney* b) {
  const Int128 x = Load(a), y = Load(b);
  UInt128 magnitude;
  if (!MulDivRounded(Magnitude(x), Magnitude(y), kMillion, &magnitude) ||
      magnitude >= static_cast<UInt128>(kLimit))
    return nullptr;
  Store(a, Signed(magnitude, (x < 0) != (y < 0)));
  return a;
}

CMoney* pstDivMonetaire(CMoney* a, const CMoney* b) {
  const Int128 x = Load(a), y = Load(b);
  if (y == 0) return nullptr;
  // Below 2^79 x 10^6 < 2^99: the scaled dividend is exact.
  const UInt128 magnitude = DivideRounded(Magnitude(x) * kMillion, Magnitude(y));
  if (magnitude >= static_cast<UInt128>(kLimit)) return nullptr;
  Store(a, Signed(magnitude, (x < 0) != (y < 0)));
  return a;
}

int bIncrementeMonetaire(CMoney* a) {
  const Int128 value = Load(a) + kMillion;
  if (!InRange(value)) return 0;
  Store(a, value);
  return 1;
}

int bDecrementeMonetaire(CMoney* a) {
  const Int128 value = Load(a) - kMillion;
  if (!InRange(value)) return 0;
  Store(a, value);
  return 1;
}

// For the smallest amount the negation is 2^79, whose low 80 bits are the same pattern again.
void NegMonetaire(CMoney* a) { Store(a, -Load(a)); }

CMoney* pstAbsMonetaire(CMoney* a) {
  const Int128 value = Load(a);
  return StoreChecked(a, value < 0 ? -value : value);
}

int nCmpMonetaire(const CMoney* a, const CMoney* b) {
  if (a == nullptr) return 1;
  if (b == nullptr) return -1;
  const Int128 x = Load(a), y = Load(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

int nCmpMonetaireEtInt32(const CMoney* a, int n) {
  if (a == nullptr) return 1;
  const Int128 x = Load(a), y = Int128{n} * kMillion;
  return x < y ? -1 : x > y ? 1 : 0;
}

// A null amount answers 0, like a non-zero one.
int bMonetaireZero(const CMoney* a) { return a != nullptr && Load(a) == 0; }

int bMul10Monetaire(CMoney* a) {
  const Int128 value = Load(a) * 10;
  if (!InRange(value)) return 0;
  Store(a, value);
  return 1;
}

int bMulMonetaireWord(CMoney* a, WORD factor, wchar_t digit) {
  if (!IsDigit(digit)) return 0;
  const Int128 value = Load(a);
  // Below 2^79 x 2^16 + 9: exact.
  const UInt128 magnitude = Magnitude(value) * factor + static_cast<UInt128>(digit - L'0');
  if (magnitude >= static_cast<UInt128>(kLimit)) return 0;
  Store(a, Signed(magnitude, value < 0));
  return 1;
}

CMoney* pstArrMonetaire(CMoney* a, int decimals) { return Round(a, decimals, ERounding::Nearest); }
CMoney* pstArrMonetaireInf(CMoney* a, int decimals) { return Round(a, decimals, ERounding::Down); }
CMoney* pstArrMonetaireSup(CMoney* a, int decimals) { return Round(a, decimals, ERounding::Up); }
CMoney* pstEntMonetaire(CMoney* a) { return Round(a, 0, ERounding::Down); }

CMoney* pstDecMonetaire(CMoney* a) {
  // The remainder is below a million, so it fits and needs no range check.
  Store(a, static_cast<Int128>(Magnitude(Load(a)) % kMillion));
  return a;
}

CMoney* pstInt32VersMonetaire(CMoney* a, int n) { return StoreChecked(a, Int128{n} * kMillion); }

CMoney* pstTresLongVersMonetaire(CMoney* a, int64_t n) { return StoreChecked(a, Int128{n} * kMillion); }

CMoney* pstTresLongSansSigneVersMonetaire(CMoney* a, uint64_t n) {
  // The product is below 2^84, so the cast to signed keeps it positive.
  return StoreChecked(a, static_cast<Int128>(UInt128{n} * kMillion));
}

CMoney* pstDoubleVersMonetaire(CMoney* a, double x) {
  if (!std::isfinite(x)) return nullptr;
  // |x| = mantissa x 2^exponent exactly, the mantissa an integer of 53 bits.
  int exponent;
  // The fraction lies in [0.5, 1) for a non-zero x, so scaling it by 2^53 gives an integer without
  // loss.
  const double fraction = std::frexp(std::fabs(x), &exponent);
  const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  const UInt128 scaled = UInt128{mantissa} * kMillion;  // below 2^73
  UInt128 magnitude;
  if (exponent >= 0) {
    // A non-zero mantissa has 53 bits, so a shift beyond 7 leaves the range.
    if (mantissa != 0 && exponent > 7) return nullptr;
    magnitude = scaled << exponent;
  } else if (exponent < -120) {
    // With scaled below 2^73 and a shift above 120, the value is far below half a millionth.
    magnitude = 0;
  } else {
    const int shift = -exponent;
    const UInt128 remainder = scaled & ((UInt128{1} << shift) - 1);
    // The top dropped bit decides the rounding: 0.0078125 is 7,812.5 millionths and becomes 7,813.
    magnitude = (scaled >> shift) + (remainder >= (UInt128{1} << (shift - 1)) ? 1 : 0);
  }
  // 2^79 itself passes here because it is valid as a negative count; StoreChecked refuses it when
  // positive.
  if (magnitude > static_cast<UInt128>(kLimit)) return nullptr;
  return StoreChecked(a, Signed(magnitude, x < 0));
}

int bMonetaireVersInt32(const CMoney* a, int* n) {
  // -2.5 gives -2 here, while pstEntMonetaire gives -3.
  const Int128 units = Load(a) / kMillion;  // toward zero
  if (units < INT_MIN || units > INT_MAX) return 0;
  *n = static_cast<int>(units);
  return 1;
}

int bMonetaireVersTresLong(const CMoney* a, int64_t* n) {
  *n = static_cast<int64_t>(Load(a) / kMillion);
  return 1;
}

int bMonetaireVersTresLongSansSigne(const CMoney* a, uint64_t* n) {
  const Int128 units = RoundedUnits(a);
  // The sign is tested after rounding, so -0.4 is accepted as 0 while -0.5 becomes -1 and is
  // refused.
  if (units < 0) return 0;
  *n = static_cast<uint64_t>(units);
  return 1;
}

int lMonetaireVersInt32(const CMoney* a) {
  const Int128 units = RoundedUnits(a);
  return units < INT_MIN ? INT_MIN : units > INT_MAX ? INT_MAX : static_cast<int>(units);
}

int64_t lMonetaireVersTresLong(const CMoney* a) { return static_cast<int64_t>(RoundedUnits(a)); }

uint64_t lMonetaireVersTresLongSansSigne(const CMoney* a) {
  const Int128 units = RoundedUnits(a);
  return units < 0 ? 0 : static_cast<uint64_t>(units);
}

double dMonetaireVersDouble(const CMoney* a) {
  const Int128 value = Load(a);
  if (value == 0) return 0.0;
  // Scaled up so that the quotient has over 100 bits; a remainder sets its
  // lowest bit, which keeps the one conversion to double correctly rounded.
  const int shift = 126 - nBitLength(Magnitude(value));
  const UInt128 scaled = Magnitude(value) << shift;
  UInt128 quotient = scaled / kMillion;
  if (scaled % kMillion != 0) quotient |= 1;
  // Dividing by the power of two undoes the scaling: the amount 1 has a 20-bit count, so shift is
  // 106 and the quotient 2^106 comes back as 1.0.
  const double magnitude = std::ldexp(static_cast<double>(quotient), -shift);
  return value < 0 ? -magnitude : magnitude;
}

void MonetaireVersCleZB(BYTE* key, const CMoney* a) {
  for (int i = 0; i < 10; ++i) {
    const int byte = 9 - i;  // most significant first
    key[i] = static_cast<BYTE>(a->m_awWords[byte / 2] >> (8 * (byte % 2)));
  }
  // Without the flip, negative amounts would sort last under unsigned byte comparison. With it,
  // zero starts with 0x80 and -0.000001 with 0x7F.
  key[0] ^= 0x80;
}
