/*
 * Finds, reads, replaces, removes and appends name=value entries in a ';'-separated text.
 * _s_bGetParameterPos is the single parser: the lookups, the value extraction and the replacement
 * work from the positions it returns, and those hold only until the text is next changed. The
 * object methods keep one named option between reading it out of a text with bInitParameterValue
 * and writing it back with bCompleteConnectionString.
 */
#include "runtime/StringParameter.h"

#include <cwchar>

namespace {

constexpr wchar_t kBlank = L' ';
constexpr wchar_t kSeparator = L';';
constexpr wchar_t kAssign = L'=';

}  // namespace

CStringParameter::CStringParameter(const wchar_t* name) : m_pszName(name) {}

CStringParameter::~CStringParameter() = default;

BOOL CStringParameter::_s_bGetParameterPos(long& namePos, long& valueStart, long& valueEnd, CTString* text,
                                           const wchar_t* name) {
  // Set before any early return, so callers see defined outputs even when the lookup fails.
  namePos = 0;
  valueStart = -1;
  valueEnd = -1;
  if (text == nullptr || text->nTaille() == 0 || name == nullptr || name[0] == 0) return FALSE;

  // The upper-case copies map characters one for one, so positions in the
  // copy are positions in the given text.
  CTString upperText(*text);
  upperText.Majuscule();
  CTString upperName(name);
  upperName.Majuscule();
  const wchar_t* raw = text->pszGet();
  const wchar_t* upper = upperText.pszGet();
  const long length = text->nTaille();
  const long nameLength = upperName.nTaille();

  // Only entry starts are tried: the start of the text and the character
  // after each ';', past its blanks. A value cannot hold a ';', so no part of
  // a value is ever taken for a name. The text is measured once and every
  // character is looked at a bounded number of times, so a lookup stays
  // linear in the length of the text however many entries it holds.
  const auto nextSeparator = [raw, length](long from) -> long {
    const wchar_t* found = std::wmemchr(raw + from, kSeparator, static_cast<size_t>(length - from));
    return found == nullptr ? -1 : static_cast<long>(found - raw);
  };
  for (long entry = 0; entry < length;) {
    long candidate = entry;
    while (candidate < length && raw[candidate] == kBlank) ++candidate;
    // For the name "b" in "A=1; B = x y ;C=3", the second entry begins at 4 and the candidate at
    // 5. The '=' is at 7, the value starts at 9 and the separator is at 13, which gives namePos 5,
    // valueStart 9 and valueEnd 12, the trailing blank included.
    if (length - candidate >= nameLength &&
        std::wcsncmp(upper + candidate, upperName.pszGet(), static_cast<size_t>(nameLength)) == 0) {
      long k = candidate + nameLength;
      while (k < length && raw[k] == kBlank) ++k;
      // Requiring '=' after the optional blanks rejects a name that is just the beginning of a
      // longer one: "DB" does not match "DBNAME=x".
      if (k < length && raw[k] == kAssign) {
        ++k;
        while (k < length && raw[k] == kBlank) ++k;
        // k may equal length here, as for "A=": the search then covers zero characters and finds
        // nothing, so valueStart is 2 and valueEnd is 1, the empty value.
        const long separator = nextSeparator(k);
        namePos = candidate;
        valueStart = k;
        valueEnd = (separator < 0 ? length : separator) - 1;
        return TRUE;
      }
    }
    // The search starts at the candidate itself, which is already the ';' when the entry is empty,
    // so ";;" moves on one entry at a time.
    const long separator = nextSeparator(candidate);
    if (separator < 0) break;
    entry = separator + 1;
  }
  return FALSE;
}

BOOL CStringParameter::s_bParameterDefined(CTString* text, const wchar_t* name) {
  long namePos, valueStart, valueEnd;
  return _s_bGetParameterPos(namePos, valueStart, valueEnd, text, name);
}

BOOL CStringParameter::s_bGetParameterValue(CTString* value, int* found, CTString* text, const wchar_t* name,
                                            int remove) {
  value->Vide();
  long namePos, valueStart, valueEnd;
  const BOOL present = _s_bGetParameterPos(namePos, valueStart, valueEnd, text, name);
  if (found != nullptr) *found = present ? 1 : 0;
  // An absent entry still counts as success; the caller learns of it through found and the emptied
  // value.
  if (!present) return TRUE;

  value->Set(text->pszGet() + valueStart, static_cast<unsigned long>(valueEnd - valueStart + 1));
  value->SansEspace();
  if (remove == 0) return TRUE;

  const wchar_t* raw = text->pszGet();
  const long length = text->nTaille();
  // The cut takes the blanks before the name and the separators after the value, but keeps the ';'
  // in front, which then separates the neighbours. Removing B from "A=1; B=2;;C=3" cuts positions
  // 4 to 9 and leaves "A=1;C=3".
  long start = namePos;
  while (start > 0 && raw[start - 1] == kBlank) --start;
  long end = valueEnd + 1;
  while (end < length && (raw[end] == kSeparator || raw[end] == kBlank)) ++end;
  text->Coupe(start, end - start);

  // Read again because the text was just changed. In " ; A=1;B=2", removing A leaves " ;B=2", and
  // the loop drops the two leading characters. It stops at the terminator, which is neither ';'
  // nor a blank.
  raw = text->pszGet();
  long lead = 0;
  while (raw[lead] == kSeparator || raw[lead] == kBlank) ++lead;
  text->TronqueDebut(lead);
  return TRUE;
}

BOOL CStringParameter::s_bReplaceParameterValue(CTString* text, const wchar_t* value, const wchar_t* name) {
  long namePos, valueStart, valueEnd;
  if (!_s_bGetParameterPos(namePos, valueStart, valueEnd, text, name)) {
    _AppendEntry(text, name, value);
    return TRUE;
  }
  const long rawLength = valueEnd - valueStart + 1;
  // The raw range includes trailing blanks, so they are replaced with the value. An empty range
  // has nothing to replace, and the new value is inserted right after the '=' and its blanks.
  if (rawLength > 0) {
    text->Remplace(valueStart, rawLength, value);
  } else if (value != nullptr && value[0] != 0) {
    text->Insert(value, -1, static_cast<int>(valueStart));
  }
  return TRUE;
}

void CStringParameter::_AppendEntry(CTString* text, const wchar_t* name, const wchar_t* value) {
  if (text->nTaille() > 0) text->Add(kSeparator);
  text->Add(name);
  text->Add(kAssign);
  text->Add(value);
}

BOOL CStringParameter::bInitParameterValue(CTString* text, int remove, const unsigned char*, int) {
  // The lookup writes straight into the members, so an option missing from the text ends up empty
  // and undefined, whatever it held before.
  return s_bGetParameterValue(&m_clValue, &m_bDefined, text, m_pszName, remove);
}

void CStringParameter::SetParameterValue(const wchar_t* value, long n, const unsigned char*, int) {
  if (value == nullptr) {
    m_clValue.Vide();
    m_bDefined = 0;
    return;
  }
  if (n < 0) {
    m_clValue.Set(value);
  } else {
    m_clValue.Set(value, static_cast<unsigned long>(n));
  }
  m_clValue.SansEspace();
  m_bDefined = 1;
}

void CStringParameter::SetParameterValueRep(const wchar_t* value, long n) {
  SetParameterValue(value, n, nullptr, 0);
  // An empty value stays empty: adding the backslash would turn "no directory" into the root.
  if (m_clValue.nTaille() > 0 && !m_clValue.bTerminePar(L'\\')) m_clValue.Add(L'\\');
}

BOOL CStringParameter::bCompleteConnectionString(CTString* text, const unsigned char*, int) {
  // Appends without looking for an entry of the same name. Since the first match wins on reading,
  // an earlier entry left in the text would hide this one; reading with remove set takes out the
  // first such entry beforehand.
  if (m_bDefined == 1) _AppendEntry(text, m_pszName, m_clValue.pszGet());
  return TRUE;
}
