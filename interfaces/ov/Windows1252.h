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

// Whether a byte carries a character of its own (five bytes do not).
constexpr bool IsWindows1252Assigned(uint8_t byte) {
  return byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D;
}

// The byte of a character, when the code page has one. A switch rather than a
// search of the table: this sits on the path of every converted text.
constexpr bool UnicodeToWindows1252(uint32_t ch, uint8_t& byte) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
    byte = static_cast<uint8_t>(ch);
    return true;
  }
  int found = -1;
  switch (ch) {
    case 0x20AC: found = 0x80; break;
    case 0x201A: found = 0x82; break;
    case 0x0192: found = 0x83; break;
    case 0x201E: found = 0x84; break;
    case 0x2026: found = 0x85; break;
    case 0x2020: found = 0x86; break;
    case 0x2021: found = 0x87; break;
    case 0x02C6: found = 0x88; break;
    case 0x2030: found = 0x89; break;
    case 0x0160: found = 0x8A; break;
    case 0x2039: found = 0x8B; break;
    case 0x0152: found = 0x8C; break;
    case 0x017D: found = 0x8E; break;
    case 0x2018: found = 0x91; break;
    case 0x2019: found = 0x92; break;
    case 0x201C: found = 0x93; break;
    case 0x201D: found = 0x94; break;
    case 0x2022: found = 0x95; break;
    case 0x2013: found = 0x96; break;
    case 0x2014: found = 0x97; break;
    case 0x02DC: found = 0x98; break;
    case 0x2122: found = 0x99; break;
    case 0x0161: found = 0x9A; break;
    case 0x203A: found = 0x9B; break;
    case 0x0153: found = 0x9C; break;
    case 0x017E: found = 0x9E; break;
    case 0x0178: found = 0x9F; break;
    default: return false;
  }
  byte = static_cast<uint8_t>(found);
  return true;
}

}  // namespace ov
