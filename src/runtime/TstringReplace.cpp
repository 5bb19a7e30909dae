// Replacement of every occurrence of a text in the owned wide text: one
// counting pass, then one building pass into a scratch area of the exact
// new length.
#include <cstdint>
#include <cwchar>

#include "runtime/STR.h"
#include "runtime/Tstring.h"

namespace {

// Results up to this many characters are built on the stack.
constexpr size_t kStackScratch = 1024;

const wchar_t* FindExact(const wchar_t* text, const wchar_t* pattern) {
  return std::wcsstr(text, pattern);
}

// Both characters of every pair have the same upper-case form through the
// host locale.
const wchar_t* FindIgnoreCase(const wchar_t* text, const wchar_t* pattern) {
  return STR_pszUpStrstr(text, pattern);
}

}  // namespace

void CTString::Remplace(const wchar_t* oldText, const wchar_t* newText, long from) {
  __Remplace(oldText, newText, false, from);
}

void CTString::__Remplace(const wchar_t* oldText, const wchar_t* newText, bool ignoreCase, long from) {
  const size_t length = m_pszText == nullptr ? 0 : std::wcslen(m_pszText);
  const size_t oldLength = oldText == nullptr ? 0 : std::wcslen(oldText);
  const size_t newLength = newText == nullptr ? 0 : std::wcslen(newText);
  const size_t start = from < 0 ? 0 : static_cast<size_t>(from);
  if (oldLength == 0 || length == 0 || start > length) return;
  // Counting and building use the same finder, so the scratch area always
  // fits what is built.
  const wchar_t* (*find)(const wchar_t*, const wchar_t*) = ignoreCase ? FindIgnoreCase : FindExact;

  size_t count = 0;
  for (const wchar_t* at = find(m_pszText + start, oldText); at != nullptr;
       at = find(at + oldLength, oldText))
    ++count;
  if (count == 0) return;
  // Each occurrence of oldText lies in the text, so the shrinking case
  // cannot wrap; the growing one is refused before it could.
  size_t total = length;
  if (newLength >= oldLength) {
    const size_t growth = newLength - oldLength;
    if (growth != 0 && count > (SIZE_MAX / 2 - length) / growth) return;
    total += count * growth;
  } else {
    total -= count * (oldLength - newLength);
  }

  wchar_t stackScratch[kStackScratch + 1];
  CTString heapScratch;
  wchar_t* scratch = stackScratch;
  if (total > kStackScratch) {
    if (!heapScratch._bSetBufferSize(total)) return;
    scratch = heapScratch.m_pszText;
  }
  std::wmemcpy(scratch, m_pszText, start);
  wchar_t* out = scratch + start;
  const wchar_t* rest = m_pszText + start;
  for (const wchar_t* at = find(rest, oldText); at != nullptr; at = find(rest, oldText)) {
    std::wmemcpy(out, rest, static_cast<size_t>(at - rest));
    out += at - rest;
    std::wmemcpy(out, newText, newLength);
    out += newLength;
    rest = at + oldLength;
  }
  std::wcscpy(out, rest);

  if (scratch == heapScratch.m_pszText) {
    Transfert(heapScratch);
  } else {
    const wchar_t* built = scratch;
    _SetPieces(&built, &total, 1);
  }
}
