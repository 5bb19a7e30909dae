// Fields of the owned wide text, and the setters that take a part of a text
// split at a character.
#include <cwchar>

#include "runtime/CrtCompat.h"
#include "runtime/Tstring.h"

namespace {

// Locates field `index` of `text` split at `sep` (sepLength characters; 0:
// the whole text is one field). False when the text has fewer fields.
bool LocateField(const wchar_t* text, size_t index, const wchar_t* sep, size_t sepLength,
                 const wchar_t** start, long* length) {
  // Each pass of the loop skips one separator, so two in a row delimit an empty field. With
  // L"a;;b" and L";", index 1 gives length 0, index 2 gives "b", and index 3 finds no further
  // separator and fails before start or length is written.
  const wchar_t* field = text;
  for (size_t k = 0; k < index; ++k) {
    const wchar_t* next = sepLength == 0 ? nullptr : std::wcsstr(field, sep);
    if (next == nullptr) return false;
    field = next + sepLength;
  }
  // An empty separator must not reach wcsstr, which would match it at once and give the field
  // length 0. The null end makes the field run to the terminator instead, as it does for the last
  // field.
  const wchar_t* end = sepLength == 0 ? nullptr : std::wcsstr(field, sep);
  *start = field;
  *length = end == nullptr ? static_cast<long>(std::wcslen(field)) : end - field;
  return true;
}

size_t SeparatorLength(const wchar_t* sep) { return sep == nullptr ? 0 : std::wcslen(sep); }

}  // namespace

BOOL CTString::bExtraitChainePos(unsigned long i, wchar_t sep, const wchar_t** start,
                                 long* length) const {
  if (m_pszText == nullptr) return FALSE;
  const wchar_t separator[2] = {sep, 0};
  return LocateField(m_pszText, i, separator, sep == 0 ? 0 : 1, start, length);
}

BOOL CTString::bExtraitChainePos(long i, const wchar_t* sep, const wchar_t** start,
                                 long* length) const {
  if (m_pszText == nullptr || i < 0) return FALSE;
  return LocateField(m_pszText, static_cast<size_t>(i), sep, SeparatorLength(sep), start, length);
}

BOOL CTString::bExtraitPosTailleChaine(long i, const wchar_t* sep, int* pos, long* length) const {
  const wchar_t* start = nullptr;
  if (!bExtraitChainePos(i, sep, &start, length)) return FALSE;
  *pos = static_cast<int>(start - m_pszText);
  return TRUE;
}

BOOL CTString::bExtraitChaine(unsigned long i, wchar_t sep, CTString* out) const {
  const wchar_t* start = nullptr;
  long length = 0;
  // The length test sets this overload apart from the next one: an allocated empty text has an
  // empty field 0 there but no field here.
  if (nTaille() == 0 || !bExtraitChainePos(i, sep, &start, &length)) return FALSE;
  // start points into this string's buffer, so when out is this same string the call relies on Set
  // accepting a source inside the buffer it replaces.
  out->Set(start, static_cast<unsigned long>(length));
  return TRUE;
}

BOOL CTString::bExtraitChaine(long i, const wchar_t* sep, CTString* out) const {
  const wchar_t* start = nullptr;
  long length = 0;
  if (!bExtraitChainePos(i, sep, &start, &length)) return FALSE;
  out->Set(start, static_cast<unsigned long>(length));
  return TRUE;
}

BOOL CTString::bExtraitChaineTok(long i, const wchar_t* delimiters, CTString* out) const {
  if (i < 0) {
    out->Vide();
    return TRUE;
  }
  if (m_pszText == nullptr) return FALSE;
  // The tokenizer writes into its text: split a copy.
  CTString copy;
  copy.SetFromBinary(m_pszText, std::wcslen(m_pszText));
  // No buffer here means the copy could not be made, and the tokenizer must not start on a null
  // text.
  if (copy.m_pszText == nullptr) return FALSE;
  const wchar_t* separators = delimiters == nullptr ? L"" : delimiters;
  wchar_t* state = nullptr;
  const wchar_t* token = CrtWcsTok(copy.m_pszText, separators, &state);
  // Only the first call passes the text; later ones pass null and resume from state. For i = 2 the
  // loop makes two more calls, or fewer when the tokens run out.
  for (long k = 0; k < i && token != nullptr; ++k) token = CrtWcsTok(nullptr, separators, &state);
  if (token == nullptr) return FALSE;
  // The token lies in the local copy, so it must be copied out before the return; for the same
  // reason out may be this string.
  out->Set(token);
  return TRUE;
}

BOOL CTString::bExtraitEtRemplaceChaine(long i, const wchar_t* sep, const wchar_t* text) {
  const wchar_t* start = nullptr;
  long length = 0;
  if (!bExtraitChainePos(i, sep, &start, &length)) return FALSE;
  // Kept as an offset because the edit below may reallocate the buffer and leave start dangling.
  const long pos = start - m_pszText;
  // An empty last field starts at the terminator, where Remplace does nothing: in L"a;" field 1
  // has pos 2, equal to the length, so the text is appended.
  if (pos == nTaille())
    Add(text);
  else
    Remplace(pos, length, text);
  return TRUE;
}

// ---- Prefix and suffix setters ----

namespace {

enum class Split { kFirst, kLast };
enum class Part { kBefore, kAfter };
enum class Missing { kTakeAll, kEmpty };

const wchar_t* SetPart(CTString& target, const wchar_t* src, wchar_t ch, Split split, Part part,
                       Missing missing) {
  const wchar_t* found = nullptr;
  // The zero character is excluded because wcschr and wcsrchr would find the terminator, and found
  // + 1 would then point past the end of src.
  if (src != nullptr && ch != 0) found = split == Split::kFirst ? std::wcschr(src, ch) : std::wcsrchr(src, ch);
  if (found == nullptr) {
    if (missing == Missing::kEmpty) {
      target.Vide();
      return src;
    }
    target.Set(src);
    return nullptr;
  }
  if (part == Part::kAfter)
    target.Set(found + 1);
  else
    target.Set(src, static_cast<unsigned long>(found - src));
  // Not null even when ch ends src: the result then points at the terminator.
  return found + 1;
}

}  // namespace

const wchar_t* CTString::pszSetFinPremier(const wchar_t* src, wchar_t ch) {
  return SetPart(*this, src, ch, Split::kFirst, Part::kAfter, Missing::kTakeAll);
}

const wchar_t* CTString::pszSetFinPremierExistant(const wchar_t* src, wchar_t ch) {
  return SetPart(*this, src, ch, Split::kFirst, Part::kAfter, Missing::kEmpty);
}

const wchar_t* CTString::pszSetFinDernier(const wchar_t* src, wchar_t ch) {
  return SetPart(*this, src, ch, Split::kLast, Part::kAfter, Missing::kTakeAll);
}

const wchar_t* CTString::pszSetFinDernierExistant(const wchar_t* src, wchar_t ch) {
  return SetPart(*this, src, ch, Split::kLast, Part::kAfter, Missing::kEmpty);
}

// Passing the result back as src walks the fields: L"a;b" gives "a" and returns "b", then gives
// "b" and returns null, which ends the walk.
const wchar_t* CTString::pszSetDebutPremier(const wchar_t* src, wchar_t ch) {
  return SetPart(*this, src, ch, Split::kFirst, Part::kBefore, Missing::kTakeAll);
}

const wchar_t* CTString::pszSetDebutPremierExistant(const wchar_t* src, wchar_t ch) {
  return SetPart(*this, src, ch, Split::kFirst, Part::kBefore, Missing::kEmpty);
}

const wchar_t* CTString::pszSetDebutDernier(const wchar_t* src, wchar_t ch) {
  return SetPart(*this, src, ch, Split::kLast, Part::kBefore, Missing::kTakeAll);
}

// With '/', L"d/e/f" gives "d/e" and returns "f", while L"f" empties the string and returns "f"
// whole.
const wchar_t* CTString::pszSetDebutDernierExistant(const wchar_t* src, wchar_t ch) {
  return SetPart(*this, src, ch, Split::kLast, Part::kBefore, Missing::kEmpty);
}
