// Searching, extracting and number reading of the owned wide text.
#include <cstdint>
#include <cwchar>
#include <cwctype>

#include "runtime/Tstring.h"

namespace {

// Where a search that starts at `from` begins, or -1 when it finds nothing.
long SearchStart(long length, long from) {
  // A start equal to the length passes for a non-empty text, since the terminator is still
  // readable there; an empty text finds nothing from any start.
  if (length == 0 || from > length) return -1;
  return from < 0 ? 0 : from;
}

}  // namespace

long CTString::nPos(const wchar_t* text, long from) const {
  const long start = SearchStart(nTaille(), from);
  if (text == nullptr || start < 0) return -1;
  // An empty pattern matches at once, so the result is then the start itself. The position counts
  // from the beginning of the text, not from the start.
  const wchar_t* found = std::wcsstr(m_pszText + start, text);
  return found == nullptr ? -1 : found - m_pszText;
}

long CTString::nPos(wchar_t ch, long from) const {
  const long length = nTaille();
  const long start = SearchStart(length, from);
  if (ch == 0 || start < 0) return -1;
  for (long i = start; i < length; ++i) {
    if (m_pszText[i] == ch) return i;
  }
  return -1;
}

long CTString::nRPos(const wchar_t* text) const {
  const long length = nTaille();
  const long textLength = text == nullptr ? 0 : static_cast<long>(std::wcslen(text));
  if (textLength == 0) return -1;
  // A pattern longer than the text makes the first index negative, so the loop never runs and
  // nothing is compared.
  for (long i = length - textLength; i >= 0; --i) {
    if (std::wcsncmp(m_pszText + i, text, static_cast<size_t>(textLength)) == 0) return i;
  }
  return -1;
}

long CTString::nRPos(wchar_t ch) const {
  // Searching for the terminator character ends the loop before its first step and gives -1, as in
  // the forward search.
  for (long i = nTaille() - 1; i >= 0 && ch != 0; --i) {
    if (m_pszText[i] == ch) return i;
  }
  return -1;
}

long CTString::nUpPos(const wchar_t* text, long from) const {
  const long length = nTaille();
  const long start = SearchStart(length, from);
  const long textLength = text == nullptr ? 0 : static_cast<long>(std::wcslen(text));
  if (start < 0 || textLength == 0) return -1;
  // The bound keeps i + k inside the text, so the inner loop needs no check of its own.
  for (long i = start; i <= length - textLength; ++i) {
    long k = 0;
    while (k < textLength &&
           std::towupper(static_cast<wint_t>(m_pszText[i + k])) == std::towupper(static_cast<wint_t>(text[k])))
      ++k;
    if (k == textLength) return i;
  }
  return -1;
}

long CTString::nPosParmi(const wchar_t* chars) const {
  if (m_pszText == nullptr || chars == nullptr) return -1;
  const wchar_t* found = std::wcspbrk(m_pszText, chars);
  return found == nullptr ? -1 : found - m_pszText;
}

long CTString::nNbOcc(const wchar_t* text) const {
  const size_t textLength = text == nullptr ? 0 : std::wcslen(text);
  if (m_pszText == nullptr || textLength == 0) return 0;
  long count = 0;
  // Resumes after the whole match, so occurrences never overlap: "aa" counts once in "aaa" and
  // twice in "aaaa".
  for (const wchar_t* found = std::wcsstr(m_pszText, text); found != nullptr;
       found = std::wcsstr(found + textLength, text))
    ++count;
  return count;
}

// ---- Extracting ----

CTString CTString::clMilieu(long pos, long n) const {
  const long length = nTaille();
  if (length == 0 || pos < 0 || pos > length || n < 0) return CTString();
  // The count is clipped to what remains: length 5, position 3 and n 10 take 2 characters.
  // Comparing with the difference avoids a sum that could overflow.
  return CTString(m_pszText + pos, n < length - pos ? n : length - pos);
}

// A position past the end makes the count negative, which the two-argument form turns into an
// empty result.
CTString CTString::clMilieu(long pos) const { return clMilieu(pos, nTaille() - (pos < 0 ? 0 : pos)); }

CTString CTString::clGauche(long n) const { return clMilieu(0, n < 0 ? 0 : n); }

CTString CTString::clDroite(long n) const {
  const long length = nTaille();
  if (n <= 0 || length == 0) return CTString();
  // With length 5, n 2 starts at index 3; n of 5 or more takes the whole text.
  return CTString(m_pszText + (n < length ? length - n : 0));
}

CTString CTString::clExclu(const wchar_t* chars) const {
  if (m_pszText == nullptr) return CTString();
  return CTString(m_pszText, static_cast<long>(chars == nullptr ? std::wcslen(m_pszText)
                                                                 : std::wcscspn(m_pszText, chars)));
}

CTString CTString::clContientUniquement(const wchar_t* chars) const {
  if (m_pszText == nullptr || chars == nullptr) return CTString();
  return CTString(m_pszText, static_cast<long>(std::wcsspn(m_pszText, chars)));
}

// ---- Numbers ----

long CTString::nVal(int base, int pos, int n) const {
  const long length = nTaille();
  if (pos < 0 || pos > length || n < -1) return 0;
  // -1 reads to the end of the text, and a larger n than remains does the same.
  const long end = (n == -1 || n > length - pos) ? length : pos + n;
  // Unsigned arithmetic: the value wraps instead of overflowing.
  uint64_t value = 0;
  for (long i = pos; i < end; ++i) {
    const wchar_t ch = m_pszText[i];
    int digit;
    if (ch >= L'0' && ch <= L'9')
      digit = ch - L'0';
    else if (ch >= L'a' && ch <= L'z')
      digit = ch - L'a' + 10;
    else if (ch >= L'A' && ch <= L'Z')
      digit = ch - L'A' + 10;
    else
      break;
    // The first character that is no digit of the base ends the number: "12a" gives 12 in base 10,
    // and "1F" gives 1 * 16 + 15 = 31 in base 16. A sign or leading space also stops it, leaving
    // 0.
    if (digit >= base) break;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  return static_cast<long>(value);
}
