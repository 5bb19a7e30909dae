// Element-for-element copies between byte and wide texts, for tests only:
// expected texts, paths and the labels of failure messages.
//
// AsciiNarrow cuts each wide element to its low byte; AsciiWiden converts each
// byte as the compiler converts char to wchar_t (a byte above 0x7F
// sign-extends where char is signed). Both are exact for ASCII, which is what
// the tests give them; they are not the driver's code-page conversions and
// never stand in for them as the expected side of a conversion test.
// wchar_t may be 32 bits (Linux) or 16 bits (mingw-w64); neither changes the
// result for ASCII.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline std::string AsciiNarrow(std::wstring_view text) { return std::string(text.begin(), text.end()); }

inline std::wstring AsciiWiden(std::string_view text) { return std::wstring(text.begin(), text.end()); }

// The label of a failure message: ASCII kept, every other element written as
// '?', so a label never carries half a character.
inline std::string AsciiLabel(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) out += static_cast<uint32_t>(c) < 128 ? static_cast<char>(c) : '?';
  return out;
}
