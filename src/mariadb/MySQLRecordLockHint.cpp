/*
 * Checks a hint against a small grammar, reading it once from left to right. The reader holds one
 * pointer into the caller's text; a word or character that does not match consumes nothing but the
 * blanks before it, so the alternatives can be tried in turn.
 */
#include "mariadb/MySQLRecordLockHint.h"
#include "runtime/CrtCompat.h"

#include <cwchar>
#include <cwctype>
#include <string>

namespace {

class HintReader {
 public:
  explicit HintReader(const wchar_t* text) : m_p(text) {}

  void SkipBlanks() {
    while (*m_p == L' ' || *m_p == L'\t' || *m_p == L'\r' || *m_p == L'\n') ++m_p;
  }
  bool AtEnd() {
    SkipBlanks();
    return *m_p == 0;
  }
  bool Take(wchar_t c) {
    SkipBlanks();
    if (*m_p != c) return false;
    ++m_p;
    return true;
  }
  // A keyword, case ignored, ending at a non-letter.
  bool Word(const wchar_t* word) {
    SkipBlanks();
    size_t n = std::wcslen(word);
    // The comparison stops at the end of the text, so the character after the word is read only
    // when the whole word matched.
    if (::wcsncasecmp(m_p, word, n) != 0) return false;
    wchar_t next = m_p[n];
    if (std::iswalnum(static_cast<wint_t>(next)) || next == L'_' || next == L'$') return false;
    m_p += n;
    return true;
  }
  bool Identifier() {
    SkipBlanks();
    if (*m_p == L'`') {
      ++m_p;
      size_t length = 0;
      for (;; ++m_p) {
        if (*m_p == 0) return false;
        if (*m_p == L'`') {
          // A doubled backquote counts as one character of the name: `a``b` has a length of 3.
          if (m_p[1] != L'`') break;
          ++m_p;
        }
        ++length;
      }
      ++m_p;
      return length > 0;
    }
    const wchar_t* start = m_p;
    while (std::iswalnum(static_cast<wint_t>(*m_p)) || *m_p == L'_' || *m_p == L'$') ++m_p;
    return m_p != start;
  }

 private:
  const wchar_t* m_p;
};

bool IndexHint(HintReader& reader) {
  bool use = reader.Word(L"USE");
  if (!use && !reader.Word(L"IGNORE") && !reader.Word(L"FORCE")) return false;
  if (!reader.Word(L"INDEX") && !reader.Word(L"KEY")) return false;
  if (reader.Word(L"FOR")) {
    if (reader.Word(L"ORDER") || reader.Word(L"GROUP")) {
      if (!reader.Word(L"BY")) return false;
    } else if (!reader.Word(L"JOIN")) {
      return false;
    }
  }
  if (!reader.Take(L'(')) return false;
  // When this fails the reader still stands at the first name, which the loop then reads.
  if (use && reader.Take(L')')) return true;
  do {
    if (!reader.Identifier()) return false;
  } while (reader.Take(L','));
  return reader.Take(L')');
}

}  // namespace

BOOL bMySQLRecordLockHintAllowed(const wchar_t* hint) {
  if (hint == nullptr) return TRUE;
  HintReader reader(hint);
  if (reader.AtEnd()) return TRUE;
  do {
    if (!IndexHint(reader)) return FALSE;
  } while (reader.Take(L','));
  // Anything left after the last hint refuses the whole text.
  return reader.AtEnd() ? TRUE : FALSE;
}
