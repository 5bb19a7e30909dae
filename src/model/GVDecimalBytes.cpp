/*
 * Converts decimals between the driver's decimal object, a byte area of a given size and plain
 * text. The binary form is two's complement with the lowest byte first, so a value is narrowed by
 * dropping its last bytes and widened by repeating its sign. Writing checks that the dropped bytes
 * hold nothing but sign before it touches the area, and reading widens what it finds. Text is
 * first measured for digits and decimals, then turned into one whole number, which goes into the
 * form with its scale beside it.
 */
#include "model/GVDecimalBytes.h"

#include <ov/DecimalForms.h>

#include <cstdint>
#include <cstring>

#include "runtime/Int128.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The most digits whose number always fits 64 bits (10^19 - 1 < 2^64).
constexpr unsigned long kShortDigits = 19;
// The short path below writes eight bytes into the form without a check of its own.
static_assert(kDecimalDigitFormSize >= 8);

// The digits of [integerFrom, integerEnd) then [fractionFrom, fractionEnd)
// as one number.
template <typename T>
T Magnitude(const char* text, unsigned long integerFrom, unsigned long integerEnd, unsigned long fractionFrom,
            unsigned long fractionEnd) {
  // Nothing is checked here: the caller passes ranges of digits alone and a T wide enough. "12"
  // and "5" give 125, the point being left to the scale.
  T magnitude = 0;
  for (unsigned long k = integerFrom; k < integerEnd; ++k) magnitude = magnitude * 10 + (text[k] - '0');
  for (unsigned long k = fractionFrom; k < fractionEnd; ++k) magnitude = magnitude * 10 + (text[k] - '0');
  return magnitude;
}

}  // namespace

bool g_bWriteDecimal(IVMDecimal* decimal, int precision, int scale, unsigned char* area, size_t size) {
  if (decimal == nullptr || area == nullptr) return false;
  // The form read below is the one this call prepares, so it comes first.
  decimal->PrepareFormeOctets(precision, scale);
  const uint8_t* form = decimal->pbyGetFormeOctets();
  const int formSize = decimal->nGetTailleFormeOctets();
  if (form == nullptr || formSize <= 0) return false;
  const size_t kept = static_cast<size_t>(formSize) < size ? static_cast<size_t>(formSize) : size;
  // The bytes left out must be the sign's extension, else the value does
  // not fit.
  const uint8_t fill = kept > 0 && (form[kept - 1] & 0x80) != 0 ? 0xFF : 0x00;
  // With size 1, the form C8 00 00... (200) has fill FF and fails at form[1], while C8 FF FF...
  // (-56) fits. With size 0 the fill is 0, so zero alone fits.
  for (size_t i = kept; i < static_cast<size_t>(formSize); ++i) {
    if (form[i] != fill) return false;
  }
  std::memcpy(area, form, kept);
  std::memset(area + kept, fill, size - kept);
  return true;
}

void g_ReadDecimal(IVMDecimal* decimal, int precision, int scale, const unsigned char* area, size_t size) {
  if (decimal == nullptr) return;
  // A null area or a size of 0 leaves the form at zero, and bytes past the form's size are not
  // read.
  uint8_t form[kDecimalDigitFormSize] = {};
  const size_t kept = size < sizeof form ? size : sizeof form;
  if (area != nullptr && kept > 0) {
    std::memcpy(form, area, kept);
    if ((form[kept - 1] & 0x80) != 0) std::memset(form + kept, 0xFF, sizeof form - kept);
  }
  decimal->SetFormeOctets(precision, scale, form);
}

SDecimalDigits::eRead g_eReadDecimalText(const char* text, unsigned long n, SDecimalDigits* out) {
  if (text == nullptr || n == 0) return SDecimalDigits::kNotDecimalText;
  unsigned long i = 0;
  // A leading '+' or a space is not skipped, so such a text fails the check further down, as do
  // "-" and "."; ".5" and "5." pass.
  const bool negative = text[0] == '-';
  if (negative) ++i;
  const unsigned long integerFrom = i;
  while (i < n && IsDigit(text[i])) ++i;
  const unsigned long integerEnd = i;
  unsigned long fractionFrom = i;
  unsigned long fractionEnd = i;
  if (i < n && text[i] == '.') {
    fractionFrom = ++i;
    while (i < n && IsDigit(text[i])) ++i;
    fractionEnd = i;
  }
  // One digit at least, and nothing else.
  if (i != n || (integerEnd == integerFrom && fractionEnd == fractionFrom)) return SDecimalDigits::kNotDecimalText;

  unsigned long significantFrom = integerFrom;
  while (significantFrom < integerEnd && text[significantFrom] == '0') ++significantFrom;
  unsigned long fractionSignificantFrom = fractionFrom;
  if (significantFrom == integerEnd) {
    // No integer digit other than 0: the decimals' leading zeros count for
    // nothing either.
    while (fractionSignificantFrom < fractionEnd && text[fractionSignificantFrom] == '0') ++fractionSignificantFrom;
  }
  // Zeros are counted back to the point and no further, as those of the integer part carry value.
  unsigned long trailingZeros = 0;
  while (fractionEnd - trailingZeros > fractionFrom && text[fractionEnd - trailingZeros - 1] == '0') ++trailingZeros;

  const long integerDigits = static_cast<long>(integerEnd - significantFrom);
  long scale = static_cast<long>(fractionEnd - fractionFrom);
  // "0.00120" gives no integer digits, scale 5, 3 significant digits (120) and 1 trailing zero.
  long significant = integerDigits + static_cast<long>(fractionEnd - fractionSignificantFrom);
  // The fewest zeros at the end that must go for the number to fit.
  long dropped = 0;
  // With 38 integer digits, ".00" makes 40 significant digits and both zeros go; ".01" would also
  // need 2 dropped but has no trailing zero, so it is refused.
  if (significant - dropped > kDecimalMaxDigits) dropped = significant - kDecimalMaxDigits;
  if (scale - dropped > kDecimalMaxDigits) dropped = scale - kDecimalMaxDigits;
  if (dropped > static_cast<long>(trailingZeros) || integerDigits > kDecimalMaxDigits)
    return SDecimalDigits::kTooManyDigits;
  scale -= dropped;
  significant -= dropped;
  // A zero with 40 decimals has no significant digit but drops 2, which would leave -2.
  if (significant < 0) significant = 0;

  const unsigned long fractionKept = fractionFrom + static_cast<unsigned long>(scale);
  if ((integerEnd - significantFrom) + (fractionKept - fractionFrom) <= kShortDigits) {
    // The usual number: its magnitude in 64 bits, the form's bytes above
    // them the sign's extension.
    const auto magnitude = Magnitude<uint64_t>(text, significantFrom, integerEnd, fractionFrom, fractionKept);
    // Unsigned subtraction wraps to the two's complement: "-1.5" has magnitude 15 and gives the
    // bytes F1 FF FF...
    const uint64_t bits = negative ? 0 - magnitude : magnitude;
    // The sign lies in the bytes above the eight, so 19 digits past 2^63 stay positive. "-0" must
    // not get the FF fill.
    std::memset(out->form, negative && magnitude != 0 ? 0xFF : 0x00, sizeof out->form);
    for (int b = 0; b < 8; ++b) out->form[b] = static_cast<uint8_t>(bits >> (8 * b));
  } else {
    const auto magnitude = Magnitude<UInt128>(text, significantFrom, integerEnd, fractionFrom, fractionKept);
    // At most 38 digits come here, and 10^38 - 1 is below 2^127, so neither the cast nor the
    // negation overflows.
    const Int128 value = negative ? -static_cast<Int128>(magnitude) : static_cast<Int128>(magnitude);
    const UInt128 bits = static_cast<UInt128>(value);
    for (int b = 0; b < kDecimalDigitFormSize; ++b) out->form[b] = static_cast<uint8_t>(bits >> (8 * b));
  }
  out->scale = static_cast<int>(scale);
  int precision = static_cast<int>(significant);
  // "0.05" has 1 significant digit but scale 2, so its precision is 2; "0" ends with precision 1.
  if (precision < out->scale) precision = out->scale;
  out->precision = precision < 1 ? 1 : precision;
  return SDecimalDigits::kRead;
}
