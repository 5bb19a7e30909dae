// A query text as the parser sees it (UTF-8 bytes) and as the driver sees
// it (wide characters), with the scanner's tokens placed in wide characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ovhost::sqlengine {

struct Token {
  size_t start;   // first wide character
  size_t end;     // one past the last wide character
  int kind;       // the scanner's token number
  bool keyword;   // a keyword of any kind (a name may still be one)
};

class SourceText {
 public:
  // Converts the text and scans it; false (with the scanner's message) when
  // the scanner refuses it.
  bool Load(const std::wstring& text, std::string* message);

  const std::wstring& Wide() const { return m_wide; }
  const std::string& Utf8() const { return m_utf8; }
  // The wide character of a byte offset (the parser's locations).
  size_t WideOf(int byteOffset) const;
  const std::vector<Token>& Tokens() const { return m_tokens; }
  // The token that starts at a wide character; -1 when none.
  int TokenAt(size_t wideStart) const;
  // The text of a token, without the double quotes of a quoted name.
  std::wstring Name(int token) const;
  // Replaces the tokens with others of the same places (bind markers).
  std::vector<Token>& MutableTokens() { return m_tokens; }
  // Replaces the bytes of the UTF-8 text from a wide character on; the
  // replacement keeps every byte offset (same length).
  void OverwriteUtf8(size_t wideStart, const std::string& bytes);

 private:
  std::wstring m_wide;
  std::string m_utf8;
  std::vector<size_t> m_wideOfByte;   // one entry per byte, plus the end
  std::vector<size_t> m_byteOfWide;   // one entry per wide character, plus the end
  std::vector<Token> m_tokens;
};

}  // namespace ovhost::sqlengine
