/*
 * Splits SQL text into words, literals, quoted identifiers and single symbols, so that a keyword
 * is found only where it stands as one. SQLScanTokens makes a single pass and stores positions
 * rather than characters, so SQLTokensMatch must get the very text its tokens came from.
 * SQLTokensMatch runs the keyword through the same scanner and compares the two lists, which makes
 * spacing and comments between words irrelevant.
 */
#include "sql/SQLTextScanner.h"

#include <algorithm>
#include <cwchar>

#include "sql/escapement.h"

namespace {

// The end of the literal or identifier opened at `i` by `quote`.
size_t QuotedEnd(const wchar_t* text, size_t length, size_t i, wchar_t quote, bool backslash) {
  size_t j = i + 1;
  while (j < length) {
    if (backslash && text[j] == L'\\') {
      // May step past `length` when the backslash is the last character; the loop then ends and
      // `length` is returned, not j.
      j += 2;
      continue;
    }
    if (text[j] == quote) {
      // In 'it''s' the quote at index 3 has a twin at 4, so both are passed; the one at 6 closes
      // and 7 is returned.
      if (j + 1 < length && text[j + 1] == quote) {
        j += 2;
        continue;
      }
      return j + 1;
    }
    ++j;
  }
  return length;
}

}  // namespace

bool SQLIsWordChar(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' ||
         c == L'$' || c > 0x7F;
}

size_t SQLFirstTokenFrom(const std::vector<STSQLToken>& tokens, size_t at) {
  // The binary search needs rising nStart, the order in which SQLScanTokens adds tokens.
  const auto found = std::lower_bound(tokens.begin(), tokens.end(), at,
                                      [](const STSQLToken& token, size_t where) { return token.nStart < where; });
  return static_cast<size_t>(found - tokens.begin());
}

void SQLScanTokens(const wchar_t* text, size_t length, std::vector<STSQLToken>* tokens) {
  tokens->clear();
  if (text == nullptr) return;
  int depth = 0;
  size_t i = 0;
  while (i < length) {
    const wchar_t c = text[i];
    if (s_bEspaceSQL(c) || c == L'\f' || c == L'\v') {
      ++i;
    } else if (c == L'#' || (c == L'-' && i + 1 < length && text[i + 1] == L'-' &&
                             (i + 2 >= length || s_bEspaceSQL(text[i + 2]) || text[i + 2] < 0x20))) {
      while (i < length && text[i] != L'\n') ++i;
    } else if (c == L'/' && i + 1 < length && text[i + 1] == L'*') {
      size_t j = i + 2;
      while (j + 1 < length && !(text[j] == L'*' && text[j + 1] == L'/')) ++j;
      i = (j + 1 < length) ? j + 2 : length;
    } else if (c == L'\'' || c == L'"' || c == L'`') {
      const size_t end = QuotedEnd(text, length, i, c, c != L'`');
      tokens->push_back({c == L'`' ? SQLTOKEN_IDENTIFIER : SQLTOKEN_LITERAL, i, end - i, depth});
      i = end;
    } else if (SQLIsWordChar(c)) {
      size_t j = i;
      while (j < length && SQLIsWordChar(text[j])) ++j;
      tokens->push_back({SQLTOKEN_WORD, i, j - i, depth});
      i = j;
    } else {
      // Lowering before the push and raising after it gives both parentheses the outer depth: (a)
      // yields 0, 1, 0. A stray ) leaves the depth at 0.
      if (c == L')' && depth > 0) --depth;
      tokens->push_back({SQLTOKEN_SYMBOL, i, 1, depth});
      if (c == L'(') ++depth;
      ++i;
    }
  }
}

bool SQLTokensMatch(const wchar_t* text, const std::vector<STSQLToken>& tokens, size_t first,
                    const wchar_t* keyword, size_t* next) {
  // Most tokens differ from a keyword in its first letter: they are told
  // apart before the keyword is scanned.
  const wchar_t lead = SQLAsciiUpper(keyword[0]);
  if (lead >= L'A' && lead <= L'Z' &&
      (first >= tokens.size() || SQLAsciiUpper(text[tokens[first].nStart]) != lead))
    return false;
  std::vector<STSQLToken> words;
  SQLScanTokens(keyword, wcslen(keyword), &words);
  if (words.empty() || first + words.size() > tokens.size()) return false;
  for (size_t k = 0; k < words.size(); ++k) {
    const STSQLToken& t = tokens[first + k];
    const STSQLToken& w = words[k];
    // All matched tokens must share the first one's depth, so a keyword with a word inside
    // parentheses cannot match.
    if (t.eKind != w.eKind || t.nLength != w.nLength || t.nDepth != tokens[first].nDepth) return false;
    for (size_t n = 0; n < w.nLength; ++n) {
      if (SQLAsciiUpper(text[t.nStart + n]) != SQLAsciiUpper(keyword[w.nStart + n])) return false;
    }
  }
  if (next != nullptr) *next = first + words.size();
  return true;
}
