// Windows-1252, the code page of the host's narrow texts on a Western
// installation. The driver and the stand-in host must agree on it byte for
// byte, so both take it from here.
//
// Bytes 0x80 to 0x9F carry the code page's own assignments; the five bytes
// it leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) read as the code point
// of the same value but no character writes back to them. Every other byte is
// the code point of its value, both ways.
#pragma once

#include <cstdint>

namespace ov {

inline constexpr uint16_t kWindows1252From80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

// The character of a byte.
constexpr uint32_t Windows1252ToUnicode(uint8_t byte) {
  return byte >= 0x80 && byte <= 0x9F ? kWindows1252From80[byte - 0x80] : byte;
}

// The byte of a character, when the code page has one.
constexpr bool UnicodeToWindows1252(uint32_t ch, uint8_t& byte) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
    byte = static_cast<uint8_t>(ch);
    return true;
  }
  // 0x80 to 0x9F are either assigned to another character or unassigned.
  if (ch < 0xA0) return false;
  for (int i = 0; i < 32; ++i) {
    if (kWindows1252From80[i] == ch) {
      byte = static_cast<uint8_t>(0x80 + i);
      return true;
    }
  }
  return false;
}

}  // namespace ov
