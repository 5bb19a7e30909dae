// The stand-in host's decimal number: an unscaled integer m (|m| < 10^38)
// and a scale s (0-38), the value m / 10^s. The byte forms are those of
// <ov/DecimalForms.h>. Results that need more than 38 digits are rounded
// half away from zero to fewer decimals; a result with more than 38 digits
// before the point is an overflow.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/Int128.h"

struct CMoney;

namespace ovhost {

// The compiler's 128-bit integer where it has one, else the driver's two
// 64-bit halves (32-bit targets).
using Int128 = ::Int128;

class DecimalNumber {
 public:
  enum Status { kOk, kOverflow, kDivisionByZero, kNotReadable };

  DecimalNumber() = default;

  static Status FromInteger(Int128 value, DecimalNumber* out);
  // Blanks, an optional sign, digits with an optional point, blanks; at
  // least one digit. Decimals beyond the 38th digit are rounded.
  static Status FromText(std::wstring_view text, DecimalNumber* out);
  // The shortest decimal text that reads back as the same double.
  static Status FromDouble(double value, DecimalNumber* out);
  static DecimalNumber FromMoney(const CMoney& money);

  // The value rounded to currency's six decimals; kOverflow outside its range.
  Status ToMoney(CMoney* money) const;
  // The integer part (truncated toward zero).
  Int128 Truncated() const;
  double ToDouble() const;
  // "-12.340": all the scale's decimals, no exponent.
  std::wstring ToText() const;
  // Digits in all (at least the scale, at least 1) and after the point.
  int Precision() const;
  int DecimalScale() const { return scale_; }
  // -1, 0 or 1.
  int Sign() const { return mantissa_ < 0 ? -1 : (mantissa_ > 0 ? 1 : 0); }

  static int Compare(const DecimalNumber& a, const DecimalNumber& b);
  static Status Add(const DecimalNumber& a, const DecimalNumber& b, DecimalNumber* out);
  static Status Subtract(const DecimalNumber& a, const DecimalNumber& b, DecimalNumber* out);
  static Status Multiply(const DecimalNumber& a, const DecimalNumber& b, DecimalNumber* out);
  // Up to 38 - (b's scale) decimals, rounded, trailing zeros dropped.
  static Status Divide(const DecimalNumber& a, const DecimalNumber& b, DecimalNumber* out);
  // a - b * trunc(a / b): the sign of a.
  static Status Modulo(const DecimalNumber& a, const DecimalNumber& b, DecimalNumber* out);
  DecimalNumber Negated() const;

  void WritePacked(uint8_t* out) const;
  void ReadPacked(const uint8_t* bytes, int size);
  void WriteSortKey(uint8_t* out) const;
  void WriteDigitForm(int digits, int decimals, uint8_t* out) const;
  void ReadDigitForm(int digits, int decimals, const uint8_t* bytes);

 private:
  Int128 mantissa_ = 0;
  int scale_ = 0;
};

}  // namespace ovhost
