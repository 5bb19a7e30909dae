// A decimal number in a host-layout record or a conversion buffer: the
// first bytes of the decimal object's digit form of the item's precision and
// scale (<ov/DecimalForms.h>), as many as the item's element size; and a
// decimal number's text read into that digit form.
#pragma once

#include <ov/DecimalForms.h>
#include <ov/HostValues.h>

#include <cstddef>
#include <cstdint>

// Writes `decimal` at (precision, scale) into the `size` bytes at `area`.
// False, with the area unchanged, when the object gives no form or the
// value does not fit in `size` bytes.
bool g_bWriteDecimal(IVMDecimal* decimal, int precision, int scale, unsigned char* area, size_t size);
// Sets `decimal` from the `size` bytes at `area`, read at (precision,
// scale); the form is widened by its sign to the object's 16 bytes.
void g_ReadDecimal(IVMDecimal* decimal, int precision, int scale, const unsigned char* area, size_t size);

// A decimal number read from its text into the digit form of its own
// precision and scale: the form the decimal object sets itself from.
struct SDecimalDigits {
  enum eRead { kRead, kNotDecimalText, kTooManyDigits };
  int precision = 1;  // significant digits kept, at least the scale and 1
  int scale = 0;      // decimals kept
  uint8_t form[kDecimalDigitFormSize] = {};
};
// Reads [-]digits[.digits] (a digit at least, nothing around it) exactly:
// every digit is kept, except zeros at the end of the decimals where a host
// decimal (38 significant digits, 38 decimals) needs them gone. kRead with
// `out` set; kNotDecimalText for any other text; kTooManyDigits for a number
// that a host decimal cannot hold without rounding.
SDecimalDigits::eRead g_eReadDecimalText(const char* text, unsigned long n, SDecimalDigits* out);
