// Reads SQL text as the server reads it, to find clause keywords.
//
// The scanner splits a text into tokens and skips what can hide a keyword:
// string literals ('...' and "...", each with both escape forms: a doubled
// quote and a backslash before any character), quoted identifiers (`...`
// with `` inside), and comments (-- followed by white space or the end, #,
// and /* ... */). Each token carries its parenthesis depth, so that callers
// look at the top level only. An unterminated literal, identifier or
// comment runs to the end of the text.
#pragma once

#include <cstddef>
#include <vector>

enum eSQLTOKEN : int {
  SQLTOKEN_WORD,        // letters, digits, _, $ and characters above U+007F
  SQLTOKEN_LITERAL,     // a string literal, quotes included
  SQLTOKEN_IDENTIFIER,  // a quoted identifier, quotes included
  SQLTOKEN_SYMBOL,      // one other character
};

struct STSQLToken {
  eSQLTOKEN eKind;
  size_t nStart;   // first character
  size_t nLength;  // characters
  int nDepth;      // open parentheses before it (a "(" or ")" counts outside)
};

// ASCII letters in upper case; every other character as it is.
inline wchar_t SQLAsciiUpper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }

// Whether `c` belongs to a word token: letters, digits, _, $ and characters
// above U+007F.
bool SQLIsWordChar(wchar_t c);

// The index of the first of `tokens` that starts at `at` or after it
// (tokens.size() when none does).
size_t SQLFirstTokenFrom(const std::vector<STSQLToken>& tokens, size_t at);

// The tokens of the first `length` characters of `text`.
void SQLScanTokens(const wchar_t* text, size_t length, std::vector<STSQLToken>* tokens);

// Whether the words of `keyword` (split the same way) match the tokens from
// index `first` on, ignoring ASCII case; *next gets the index after them.
bool SQLTokensMatch(const wchar_t* text, const std::vector<STSQLToken>& tokens, size_t first,
                    const wchar_t* keyword, size_t* next);
