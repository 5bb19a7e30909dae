// The UTF-8 form of a text, as bytes and in upper-case hexadecimal as the
// server's HEX() writes it: the expected side of tests that compare with
// stored or built bytes, and the hexadecimal literal of a text whatever the
// session's character set. Each wide element is one character (wchar_t of
// 32 bits).
#pragma once

#include <cstdint>
#include <string>

// The UTF-8 form of a text.
inline std::string Utf8Of(const std::wstring& text) {
  std::string bytes;
  for (wchar_t w : text) {
    const uint32_t c = static_cast<uint32_t>(w);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c < 0x800) {
      bytes += static_cast<char>(0xC0 | (c >> 6));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      bytes += static_cast<char>(0xE0 | (c >> 12));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      bytes += static_cast<char>(0xF0 | (c >> 18));
      bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return bytes;
}

// Upper-case hexadecimal of the UTF-8 form of a text, as HEX() writes it.
inline std::wstring Utf8Hex(const std::wstring& text) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring hex;
  for (unsigned char b : Utf8Of(text)) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0xF];
  }
  return hex;
}
