/*
 * Keeps one query text in two forms, wide characters and UTF-8 bytes, with index tables that lead
 * from a place in one to the place in the other. Load rebuilds both and runs the scanner over the
 * bytes, storing its tokens with wide positions; the lookups by place and by token number work on
 * that result. The bytes may be overwritten later, but with the same length, or the index tables
 * would no longer fit.
 */
#include "SourceText.h"

#include <pg_query.h>
#include <pg_query/pg_query.pb-c.h>

#include <algorithm>

namespace ovhost::sqlengine {

namespace {

void AppendUtf8(std::string* out, uint32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

bool SourceText::Load(const std::wstring& text, std::string* message) {
  m_wide = text;
  m_utf8.clear();
  m_wideOfByte.clear();
  m_byteOfWide.clear();
  m_tokens.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    // A zero would end the C string that the scanner gets, and surrogates have no UTF-8 form, so
    // these become U+FFFD; the count of wide characters stays the same.
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    m_byteOfWide.push_back(m_utf8.size());
    size_t before = m_utf8.size();
    AppendUtf8(&m_utf8, c);
    m_wideOfByte.insert(m_wideOfByte.end(), m_utf8.size() - before, i);
  }
  // The end entries let a location one past the last character be converted too: for "ab" both
  // tables hold 0, 1, 2.
  m_byteOfWide.push_back(m_utf8.size());
  m_wideOfByte.push_back(text.size());

  PgQueryScanResult scan = pg_query_scan(m_utf8.c_str());
  if (scan.error != nullptr) {
    if (message != nullptr) *message = scan.error->message;
    pg_query_free_scan_result(scan);
    return false;
  }
  PgQuery__ScanResult* result =
      pg_query__scan_result__unpack(nullptr, scan.pbuf.len, reinterpret_cast<const uint8_t*>(scan.pbuf.data));
  if (result != nullptr) {
    for (size_t i = 0; i < result->n_tokens; ++i) {
      const PgQuery__ScanToken* token = result->tokens[i];
      m_tokens.push_back(Token{WideOf(token->start), WideOf(token->end), static_cast<int>(token->token),
                               token->keyword_kind != PG_QUERY__KEYWORD_KIND__NO_KEYWORD});
    }
    pg_query__scan_result__free_unpacked(result, nullptr);
  }
  pg_query_free_scan_result(scan);
  if (result == nullptr) {
    if (message != nullptr) *message = "the scanner's result cannot be read";
    return false;
  }
  return true;
}

size_t SourceText::WideOf(int byteOffset) const {
  if (byteOffset < 0) return 0;
  size_t offset = std::min(static_cast<size_t>(byteOffset), m_wideOfByte.size() - 1);
  return m_wideOfByte[offset];
}

int SourceText::TokenAt(size_t wideStart) const {
  // The binary search needs the tokens in text order; a place inside a token is not a hit.
  auto found = std::lower_bound(m_tokens.begin(), m_tokens.end(), wideStart,
                                [](const Token& token, size_t start) { return token.start < start; });
  if (found == m_tokens.end() || found->start != wideStart) return -1;
  return static_cast<int>(found - m_tokens.begin());
}

std::wstring SourceText::Name(int token) const {
  if (token < 0 || static_cast<size_t>(token) >= m_tokens.size()) return std::wstring();
  const Token& t = m_tokens[static_cast<size_t>(token)];
  std::wstring name = m_wide.substr(t.start, t.end - t.start);
  if (name.size() >= 2 && name.front() == L'"' && name.back() == L'"') {
    std::wstring unquoted;
    // A doubled quote inside a quoted name stands for one quote: "a""b" gives a"b.
    for (size_t i = 1; i + 1 < name.size(); ++i) {
      unquoted.push_back(name[i]);
      if (name[i] == L'"' && i + 2 < name.size() && name[i + 1] == L'"') ++i;
    }
    return unquoted;
  }
  return name;
}

void SourceText::OverwriteUtf8(size_t wideStart, const std::string& bytes) {
  // wideStart may be at most the text's length, the last index of the table.
  size_t byte = m_byteOfWide[wideStart];
  m_utf8.replace(byte, bytes.size(), bytes);
}

}  // namespace ovhost::sqlengine
