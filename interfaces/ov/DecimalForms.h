// The byte forms of the host's decimal numbers (IVMDecimal, HostValues.h).
//
// A decimal number holds at most 38 significant digits and at most 38 of
// them after the point: an unscaled integer m with |m| < 10^38 and a scale
// s (0-38), the value being m / 10^s. Every form below is read and written
// by the decimal object itself; the library only moves the bytes, so they
// are fixed here once for both sides.
#pragma once

#include <cstdint>

// Digits a decimal number holds at most, in all and after the point.
constexpr int kDecimalMaxDigits = 38;

// The packed form (slots 6 and 7 of the decimal object), 18 bytes:
//   byte 0       the scale s (0-38)
//   byte 1       0 for a value >= 0, kDecimalPackedNegative for a value < 0
//   bytes 2-17   |m| as an unsigned 128-bit integer, least significant byte
//                first
// Zero is stored positive. A shorter form reads as if zero bytes followed;
// a form whose scale or magnitude is out of range sets the value 0.
constexpr int kDecimalPackedSize = 18;
constexpr uint8_t kDecimalPackedNegative = 0x80;

// The sortable key (slot 8), 32 bytes: the value times 10^38 (an integer
// below 10^76 in magnitude) as a 256-bit two's-complement number, most
// significant byte first, with its top bit inverted. Keys of two values
// compare with memcmp in the order of the values; equal values with
// different scales (1.5 and 1.50) have equal keys.
constexpr int kDecimalSortKeySize = 32;

// The digit form of (total digits p, decimals d) (prepared by slot 25, read
// through slots 1 and 2, read back by slot 3), 16 bytes: the value rounded
// half away from zero to d decimals, as the signed 128-bit integer
// value x 10^d, least significant byte first. A value with more than p - d
// digits before the point is cut to the largest number of p digits of that
// sign. p is cut to 1-38 and d to 0-p.
constexpr int kDecimalDigitFormSize = 16;
// In a host-layout record a decimal item of p total digits holds the first
// bytes of this form, as many as its element size (enough for every value of
// p digits); it is read back widened by its sign to the 16 bytes.
