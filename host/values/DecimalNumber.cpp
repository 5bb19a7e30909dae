/*
 * Does exact decimal arithmetic on a signed 128-bit mantissa and a count of decimals (value =
 * mantissa / 10^scale), and converts it to and from text, double, CMoney and byte layouts.
 * Calculations split off the sign and run on unsigned 256-bit magnitudes, so two operands can be
 * aligned or multiplied before anything is rounded. Results of parsing and arithmetic then pass
 * through Normalise, which brings them back under 10^38 or reports overflow. Operations with a
 * status write their output only on success. Doubles travel through text in both directions.
 */
#include "DecimalNumber.h"

#include <ov/DecimalForms.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "hostvalues/monetaire.h"

namespace ovhost {
namespace {

using UInt128 = ::UInt128;

// An unsigned 256-bit integer, least significant word first: room for the
// product of two magnitudes below 10^38 and for a value times 10^38.
struct U256 {
  uint64_t w[4] = {0, 0, 0, 0};

  static U256 From(UInt128 value) {
    U256 r;
    r.w[0] = static_cast<uint64_t>(value);
    r.w[1] = static_cast<uint64_t>(value >> 64);
    return r;
  }
  bool IsZero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }
  bool FitsIn128() const { return w[2] == 0 && w[3] == 0; }
  UInt128 Low128() const { return (static_cast<UInt128>(w[1]) << 64) | w[0]; }
  // Returns false when the product leaves 256 bits.
  bool MulSmall(uint64_t factor) {
    // The carry stays below 2^64, so word * factor + carry cannot leave 128 bits. The words are
    // overwritten even when the result is false.
    UInt128 carry = 0;
    for (uint64_t& word : w) {
      const UInt128 product = static_cast<UInt128>(word) * factor + carry;
      word = static_cast<uint64_t>(product);
      carry = product >> 64;
    }
    return carry == 0;
  }
  // Divides in place; returns the remainder.
  uint64_t DivSmall(uint64_t divisor) {
    UInt128 remainder = 0;
    // Goes from the top word down, as the remainder of each word becomes the high half of the next
    // dividend. That remainder is below the divisor, so each partial quotient fits one word.
    for (int i = 3; i >= 0; --i) {
      const UInt128 current = (remainder << 64) | w[i];
      w[i] = static_cast<uint64_t>(current / divisor);
      remainder = current % divisor;
    }
    return static_cast<uint64_t>(remainder);
  }
  void AddSmall(uint64_t value) {
    for (uint64_t& word : w) {
      const uint64_t before = word;
      word += value;
      // A sum that wrapped is smaller than the old word; only then does a carry of 1 move to the
      // next word.
      if (word >= before) return;
      value = 1;
    }
  }
  static int Compare(const U256& a, const U256& b) {
    for (int i = 3; i >= 0; --i) {
      if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    }
    return 0;
  }
  static U256 Add(const U256& a, const U256& b) {
    U256 r;
    uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
      const UInt128 sum = static_cast<UInt128>(a.w[i]) + b.w[i] + carry;
      r.w[i] = static_cast<uint64_t>(sum);
      carry = static_cast<uint64_t>(sum >> 64);
    }
    return r;
  }
  // a - b with a >= b.
  static U256 Sub(const U256& a, const U256& b) {
    U256 r;
    uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
      // Held in 128 bits because a word of all ones plus the borrow would wrap to zero in 64.
      const UInt128 subtrahend = static_cast<UInt128>(b.w[i]) + borrow;
      r.w[i] = static_cast<uint64_t>(static_cast<UInt128>(a.w[i]) - subtrahend);
      borrow = static_cast<UInt128>(a.w[i]) < subtrahend ? 1 : 0;
    }
    return r;
  }
  // Schoolbook product of 64-bit halves: a0*b0, the two cross products moved up one word, and
  // a1*b1 moved up two. Two 128-bit factors cannot exceed 256 bits, so no carry is lost.
  static U256 Mul(UInt128 a, UInt128 b) {
    const uint64_t a0 = static_cast<uint64_t>(a), a1 = static_cast<uint64_t>(a >> 64);
    const uint64_t b0 = static_cast<uint64_t>(b), b1 = static_cast<uint64_t>(b >> 64);
    U256 r = From(static_cast<UInt128>(a0) * b0);
    U256 middle1 = From(static_cast<UInt128>(a0) * b1);
    U256 middle2 = From(static_cast<UInt128>(a1) * b0);
    U256 high = From(static_cast<UInt128>(a1) * b1);
    auto shifted = [](const U256& v, int words) {
      U256 s;
      for (int i = 0; i + words < 4; ++i) s.w[i + words] = v.w[i];
      return s;
    };
    r = Add(r, shifted(middle1, 1));
    r = Add(r, shifted(middle2, 1));
    return Add(r, shifted(high, 2));
  }
  bool Bit(int index) const { return (w[index / 64] >> (index % 64)) & 1; }
  void ShiftLeft1() {
    for (int i = 3; i > 0; --i) w[i] = (w[i] << 1) | (w[i - 1] >> 63);
    w[0] <<= 1;
  }
  // Long division: quotient and remainder of a / b (b not zero).
  static void DivMod(const U256& a, const U256& b, U256* quotient, U256* remainder) {
    U256 q, r;
    // Brings down one bit of a per step, highest first. For 7 / 2 the bits 1, 1, 1 give remainders
    // 1, 1, 1 and quotient bits 0, 1, 1, so 3 remainder 1. The remainder is doubled before the
    // comparison, so b must not exceed 2^255; the callers' divisors stay below 10^76, which is
    // less.
    for (int i = 255; i >= 0; --i) {
      r.ShiftLeft1();
      r.w[0] |= a.Bit(i) ? 1 : 0;
      q.ShiftLeft1();
      if (Compare(r, b) >= 0) {
        r = Sub(r, b);
        q.w[0] |= 1;
      }
    }
    *quotient = q;
    *remainder = r;
  }
};

// Ignores the overflow result of MulSmall, so the exponent must not exceed 77, the largest power
// of ten that fits 256 bits.
U256 Pow10(int exponent) {
  U256 r = U256::From(1);
  for (int i = 0; i < exponent; ++i) r.MulSmall(10);
  return r;
}

// 10^38, the first magnitude with too many digits. Anything below it also fits a signed 128-bit
// integer, which the casts to Int128 rely on.
const U256& Limit() {
  static const U256 limit = Pow10(kDecimalMaxDigits);
  return limit;
}

// Negates after the cast to unsigned, so that even the lowest Int128 has a defined magnitude,
// 2^127.
UInt128 Magnitude(Int128 value) { return value < 0 ? -static_cast<UInt128>(value) : static_cast<UInt128>(value); }

// Multiplies by 10^count; false when 256 bits are not enough.
bool Scale(U256* value, int count) {
  for (int i = 0; i < count; ++i) {
    if (!value->MulSmall(10)) return false;
  }
  return true;
}

// Divides by 10^count, rounding half away from zero.
void Unscale(U256* value, int count) {
  uint64_t lastDigit = 0;
  // Digits leave from the right, so the last one removed is the highest of those dropped and alone
  // decides the rounding: 12349 without three digits loses 9, 4, 3 and gives 12. A count of 0
  // changes nothing.
  for (int i = 0; i < count; ++i) lastDigit = value->DivSmall(10);
  if (lastDigit >= 5) value->AddSmall(1);
}

}  // namespace

// Brings a magnitude and scale within 38 digits and a scale of 38.
static DecimalNumber::Status Normalise(U256 magnitude, int scale, bool negative, Int128* mantissa, int* outScale) {
  // Surplus decimals go in one step, surplus digits one per pass. The size is tested again after
  // each pass because rounding up can carry: 39 nines become 10^38, which is still one digit too
  // long.
  while (scale > kDecimalMaxDigits || U256::Compare(magnitude, Limit()) >= 0) {
    int drop = scale > kDecimalMaxDigits ? scale - kDecimalMaxDigits : 1;
    // Only decimals may be dropped. With none left, the integer part itself is too long.
    if (scale - drop < 0) return DecimalNumber::kOverflow;
    Unscale(&magnitude, drop);
    scale -= drop;
  }
  const Int128 value = static_cast<Int128>(magnitude.Low128());
  *mantissa = negative ? -value : value;
  *outScale = scale;
  return DecimalNumber::kOk;
}

DecimalNumber::Status DecimalNumber::FromInteger(Int128 value, DecimalNumber* out) {
  if (U256::Compare(U256::From(Magnitude(value)), Limit()) >= 0) return kOverflow;
  out->mantissa_ = value;
  out->scale_ = 0;
  return kOk;
}

// Accepts spaces around an optional sign and digits with at most one point; " -1.50 " gives
// mantissa -150 and scale 2, keeping the trailing zero. "5." and ".5" are readable, while an empty
// text, a lone sign or an exponent is not.
DecimalNumber::Status DecimalNumber::FromText(std::wstring_view text, DecimalNumber* out) {
  size_t i = 0;
  while (i < text.size() && text[i] == L' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  U256 magnitude;
  int scale = 0;
  int digits = 0;
  bool point = false;
  bool rounded = false;
  for (; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'.' && !point) {
      point = true;
      continue;
    }
    // Also stops at a second point. The position stays on the offending character, so the
    // end-of-text test below rejects it.
    if (c < L'0' || c > L'9') break;
    ++digits;
    // Once rounded, further digits have no effect on the value but must still be digits.
    if (rounded) continue;
    if (point && scale == kDecimalMaxDigits) {
      // Decimals beyond what the number holds: the first one rounds.
      if (c >= L'5') magnitude.AddSmall(1);
      rounded = true;
      continue;
    }
    magnitude.MulSmall(10);
    magnitude.AddSmall(static_cast<uint64_t>(c - L'0'));
    if (point) ++scale;
    // Past 76 digits the integer part alone has more than 38.
    static const U256 kTooLong = Pow10(2 * kDecimalMaxDigits);
    // Tested after every digit, so the next one meets a magnitude below 10^76; ten times that
    // still fits 256 bits, which is why the result of MulSmall above can be ignored.
    if (U256::Compare(magnitude, kTooLong) >= 0) return kOverflow;
  }
  while (i < text.size() && text[i] == L' ') ++i;
  if (digits == 0 || i != text.size()) return kNotReadable;
  return Normalise(magnitude, scale, negative, &out->mantissa_, &out->scale_);
}

// Takes the shortest text that reads back as the same double, so 0.1 becomes mantissa 1 with scale
// 1 and not its long binary expansion. NaN and the infinities are reported as overflow.
DecimalNumber::Status DecimalNumber::FromDouble(double value, DecimalNumber* out) {
  if (!std::isfinite(value)) return kOverflow;
  // The shortest fixed-point text of a double is at most 309 digits before
  // and 1074 after the point.
  char buffer[1500];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (written.ec != std::errc()) return kOverflow;
  std::wstring text(buffer, written.ptr);
  return FromText(text, out);
}

// The amount is an 80-bit two's complement count of millionths, lowest word first. It stays far
// below 10^38, so no status is needed. Five words of 0xFFFF extend to -1, which is -0.000001.
DecimalNumber DecimalNumber::FromMoney(const CMoney& money) {
  UInt128 bits = 0;
  for (int i = 4; i >= 0; --i) bits = (bits << 16) | money.m_awWords[i];
  // Sign-extend the 80-bit amount.
  if ((money.m_awWords[4] & 0x8000) != 0) bits |= ~((static_cast<UInt128>(1) << 80) - 1);
  DecimalNumber number;
  number.mantissa_ = static_cast<Int128>(bits);
  number.scale_ = 6;
  return number;
}

// Rounds to six decimals, half away from zero: 1.2345675 is stored as 1234568 millionths.
DecimalNumber::Status DecimalNumber::ToMoney(CMoney* money) const {
  U256 magnitude = U256::From(Magnitude(mantissa_));
  if (scale_ < 6) {
    Scale(&magnitude, 6 - scale_);
  } else {
    Unscale(&magnitude, scale_ - 6);
  }
  const UInt128 limit = static_cast<UInt128>(1) << 79;
  // An 80-bit signed amount runs from -2^79 to 2^79 - 1, so a magnitude of exactly 2^79 passes
  // only for a negative number. FitsIn128 comes first because Low128 drops the upper words.
  if (!magnitude.FitsIn128() || magnitude.Low128() > limit || (mantissa_ >= 0 && magnitude.Low128() == limit)) {
    return kOverflow;
  }
  const Int128 value = mantissa_ < 0 ? -static_cast<Int128>(magnitude.Low128()) : static_cast<Int128>(magnitude.Low128());
  const UInt128 bits = static_cast<UInt128>(value);
  for (int i = 0; i < 5; ++i) money->m_awWords[i] = static_cast<WORD>(bits >> (16 * i));
  return kOk;
}

Int128 DecimalNumber::Truncated() const {
  Int128 value = mantissa_;
  // Integer division cuts toward zero, so -2.75 gives -2.
  for (int i = 0; i < scale_; ++i) value /= 10;
  return value;
}

// Leaves the conversion to strtod, instead of dividing by a power of ten in floating point. ToText
// yields only digits, a point and a minus sign, so narrowing the characters loses nothing.
double DecimalNumber::ToDouble() const {
  std::wstring text = ToText();
  std::string narrow(text.begin(), text.end());
  return std::strtod(narrow.c_str(), nullptr);
}

std::wstring DecimalNumber::ToText() const {
  UInt128 magnitude = Magnitude(mantissa_);
  std::wstring digits;
  // Runs at least once, so that zero yields "0".
  do {
    digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  if (scale_ > 0) {
    // Pads until one digit stands before the point: mantissa 5 with scale 3 becomes "0005", then
    // "0.005".
    if (static_cast<int>(digits.size()) <= scale_) digits.insert(0, static_cast<size_t>(scale_) + 1 - digits.size(), L'0');
    digits.insert(digits.size() - static_cast<size_t>(scale_), 1, L'.');
  }
  if (mantissa_ < 0) digits.insert(digits.begin(), L'-');
  return digits;
}

namespace {

// A signed magnitude at a common scale.
struct Aligned {
  U256 a, b;
  bool negativeA, negativeB;
  int scale;
};

}  // namespace

// Raises the operand with fewer decimals to the larger scale: 1.5 and 0.25 become 150 and 25 at
// scale 2.
static Aligned Align(Int128 ma, int sa, Int128 mb, int sb) {
  Aligned r{U256::From(Magnitude(ma)), U256::From(Magnitude(mb)), ma < 0, mb < 0, sa > sb ? sa : sb};
  Scale(&r.a, r.scale - sa);  // below 10^76: always fits
  Scale(&r.b, r.scale - sb);
  return r;
}

int DecimalNumber::Precision() const {
  int digits = 0;
  for (UInt128 magnitude = Magnitude(mantissa_); magnitude != 0; magnitude /= 10) ++digits;
  // Zeros just after the point count as digits, so 0.005 has precision 3; zero without decimals
  // has 1.
  if (digits < scale_) digits = scale_;
  return digits < 1 ? 1 : digits;
}

int DecimalNumber::Compare(const DecimalNumber& a, const DecimalNumber& b) {
  if (a.Sign() != b.Sign()) return a.Sign() < b.Sign() ? -1 : 1;
  const Aligned x = Align(a.mantissa_, a.scale_, b.mantissa_, b.scale_);
  const int byMagnitude = U256::Compare(x.a, x.b);
  // Among negatives the larger magnitude is the smaller number. Aligned scales make 1.5 and 1.50
  // equal.
  return x.negativeA ? -byMagnitude : byMagnitude;
}

// Equal signs add the magnitudes; otherwise the smaller is taken from the larger, as U256::Sub
// requires, and the larger gives the sign: 1.5 + -2 is 20 - 15 at scale 1, so -0.5. The operands
// are copied before the result is written, so `out` may be one of them.
DecimalNumber::Status DecimalNumber::Add(const DecimalNumber& a, const DecimalNumber& b, DecimalNumber* out) {
  const Aligned x = Align(a.mantissa_, a.scale_, b.mantissa_, b.scale_);
  U256 magnitude;
  bool negative;
  if (x.negativeA == x.negativeB) {
    magnitude = U256::Add(x.a, x.b);
    negative = x.negativeA;
  } else if (U256::Compare(x.a, x.b) >= 0) {
    magnitude = U256::Sub(x.a, x.b);
    negative = x.negativeA;
  } else {
    magnitude = U256::Sub(x.b, x.a);
    negative = x.negativeB;
  }
  if (magnitude.IsZero()) negative = false;
  return Normalise(magnitude, x.scale, negative, &out->mantissa_, &out->scale_);
}

DecimalNumber::Status DecimalNumber::Subtract(const DecimalNumber& a, const DecimalNumber& b, DecimalNumber* out) {
  return Add(a, b.Negated(), out);
}

DecimalNumber::Status DecimalNumber::Multiply(const DecimalNumber& a, const DecimalNumber& b, DecimalNumber* out) {
  // Exact, below 10^76; rounding is left to Normalise, as the scales add up to as much as 76. 1.5
  // * 0.25 is 15 * 25 = 375 at scale 3.
  const U256 magnitude = U256::Mul(Magnitude(a.mantissa_), Magnitude(b.mantissa_));
  const bool negative = !magnitude.IsZero() && (a.mantissa_ < 0) != (b.mantissa_ < 0);
  return Normalise(magnitude, a.scale_ + b.scale_, negative, &out->mantissa_, &out->scale_);
}

DecimalNumber::Status DecimalNumber::Divide(const DecimalNumber& a, const DecimalNumber& b, DecimalNumber* out) {
  if (b.mantissa_ == 0) return kDivisionByZero;
  // a / b = (A * 10^(sb + S)) / (B * 10^sa) / 10^S with S = 38 - sb decimals.
  U256 numerator = U256::From(Magnitude(a.mantissa_));
  Scale(&numerator, kDecimalMaxDigits);
  U256 denominator = U256::From(Magnitude(b.mantissa_));
  Scale(&denominator, a.scale_);
  U256 quotient, remainder;
  U256::DivMod(numerator, denominator, &quotient, &remainder);
  U256 twice = remainder;
  twice.ShiftLeft1();
  // Rounds half away from zero by comparing twice the remainder with the divisor. The remainder is
  // below 10^76, so doubling it stays within 256 bits.
  if (U256::Compare(twice, denominator) >= 0) quotient.AddSmall(1);
  int scale = kDecimalMaxDigits - b.scale_;
  // Trailing zeros carry nothing of a quotient.
  while (scale > 0) {
    // DivSmall works in place, so a copy is tried and kept only if the digit was zero. 1 / 8
    // arrives as 125 * 10^35 at scale 38 and ends as 125 at scale 3. Stopping at scale 0 keeps the
    // zeros of an integer such as 100.
    U256 probe = quotient;
    if (probe.DivSmall(10) != 0) break;
    quotient = probe;
    --scale;
  }
  const bool negative = !quotient.IsZero() && (a.mantissa_ < 0) != (b.mantissa_ < 0);
  return Normalise(quotient, scale, negative, &out->mantissa_, &out->scale_);
}

DecimalNumber::Status DecimalNumber::Modulo(const DecimalNumber& a, const DecimalNumber& b, DecimalNumber* out) {
  if (b.mantissa_ == 0) return kDivisionByZero;
  const Aligned x = Align(a.mantissa_, a.scale_, b.mantissa_, b.scale_);
  U256 quotient, remainder;
  U256::DivMod(x.a, x.b, &quotient, &remainder);
  // The remainder takes the sign of the dividend: -7.5 modulo 2 is 75 modulo 20 = 15 at scale 1,
  // so -1.5.
  return Normalise(remainder, x.scale, x.negativeA && !remainder.IsZero(), &out->mantissa_, &out->scale_);
}

DecimalNumber DecimalNumber::Negated() const {
  DecimalNumber r = *this;
  r.mantissa_ = -mantissa_;
  return r;
}

// Layout: the scale, a sign flag, then 16 bytes of magnitude, lowest first. The sign is kept
// apart, so the magnitude is not in two's complement.
void DecimalNumber::WritePacked(uint8_t* out) const {
  out[0] = static_cast<uint8_t>(scale_);
  out[1] = mantissa_ < 0 ? kDecimalPackedNegative : 0;
  UInt128 magnitude = Magnitude(mantissa_);
  for (int i = 0; i < 16; ++i) out[2 + i] = static_cast<uint8_t>(magnitude >> (8 * i));
}

// A short input is filled up with zero bytes, and bytes beyond the packed size are ignored.
void DecimalNumber::ReadPacked(const uint8_t* bytes, int size) {
  uint8_t packed[kDecimalPackedSize] = {};
  if (size > 0) std::memcpy(packed, bytes, static_cast<size_t>(size < kDecimalPackedSize ? size : kDecimalPackedSize));
  UInt128 magnitude = 0;
  for (int i = 15; i >= 0; --i) magnitude = (magnitude << 8) | packed[2 + i];
  // Set before the check, so a scale or magnitude out of range leaves the number at zero.
  mantissa_ = 0;
  scale_ = 0;
  if (packed[0] > kDecimalMaxDigits || U256::Compare(U256::From(magnitude), Limit()) >= 0) return;
  mantissa_ = (packed[1] & kDecimalPackedNegative) != 0 ? -static_cast<Int128>(magnitude) : static_cast<Int128>(magnitude);
  scale_ = packed[0];
}

// Produces bytes whose plain unsigned comparison follows numeric order. Bringing every number to
// scale 38 first gives 1.5 and 1.50 the same key; the magnitude stays below 10^76, which leaves
// the top bit free for the sign.
void DecimalNumber::WriteSortKey(uint8_t* out) const {
  U256 value = U256::From(Magnitude(mantissa_));
  Scale(&value, kDecimalMaxDigits - scale_);
  if (mantissa_ < 0) {
    // Inverting and adding one forms the two's complement, so a larger negative magnitude gives a
    // lower pattern.
    for (uint64_t& word : value.w) word = ~word;
    value.AddSmall(1);
  }
  // Flipping the sign bit puts negatives below the rest: the top word of zero becomes
  // 0x8000000000000000, that of -10^-38 becomes 0x7FFFFFFFFFFFFFFF.
  value.w[3] ^= 0x8000000000000000ull;
  for (int i = 0; i < kDecimalSortKeySize; ++i) {
    // Highest byte first, because a byte comparison is decided by the first difference.
    const int bit = 8 * (kDecimalSortKeySize - 1 - i);
    out[i] = static_cast<uint8_t>(value.w[bit / 64] >> (bit % 64));
  }
}

// Digits are settled first, as they bound the decimals: 40 and 50 become 38 and 38.
static void ClampForm(int* digits, int* decimals) {
  if (*digits < 1) *digits = 1;
  if (*digits > kDecimalMaxDigits) *digits = kDecimalMaxDigits;
  if (*decimals < 0) *decimals = 0;
  if (*decimals > *digits) *decimals = *digits;
}

// Stores a two's complement integer with an implied point, lowest byte first. Surplus decimals are
// rounded: -1.005 with 2 decimals is stored as -101.
void DecimalNumber::WriteDigitForm(int digits, int decimals, uint8_t* out) const {
  ClampForm(&digits, &decimals);
  U256 magnitude = U256::From(Magnitude(mantissa_));
  if (decimals >= scale_) {
    Scale(&magnitude, decimals - scale_);
  } else {
    Unscale(&magnitude, scale_ - decimals);
  }
  U256 largest = Pow10(digits);
  largest = U256::Sub(largest, U256::From(1));
  // Too large a value is capped without notice: 1234.5 as 5 digits with 2 decimals would be 123450
  // and is stored as 99999.
  if (U256::Compare(magnitude, largest) > 0) magnitude = largest;
  const Int128 value = mantissa_ < 0 ? -static_cast<Int128>(magnitude.Low128()) : static_cast<Int128>(magnitude.Low128());
  const UInt128 bits = static_cast<UInt128>(value);
  for (int i = 0; i < kDecimalDigitFormSize; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// The bytes do not hold the scale, so `decimals` must match the value used for writing, or the
// point moves. `digits` matters only as the upper bound of the decimals.
void DecimalNumber::ReadDigitForm(int digits, int decimals, const uint8_t* bytes) {
  ClampForm(&digits, &decimals);
  UInt128 bits = 0;
  for (int i = kDecimalDigitFormSize - 1; i >= 0; --i) bits = (bits << 8) | bytes[i];
  const Int128 value = static_cast<Int128>(bits);
  mantissa_ = 0;
  scale_ = 0;
  // A magnitude of 10^38 or more leaves the zero set just above.
  if (U256::Compare(U256::From(Magnitude(value)), Limit()) >= 0) return;
  mantissa_ = value;
  scale_ = decimals;
}

}  // namespace ovhost
