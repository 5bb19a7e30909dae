/*
 * Keeps one text in two builders, m_clWide and m_clAnsi, of which bWideMode() selects the one that
 * holds the real text while the other is a cache. Changes convert their input to the form of the
 * real text, apply it through CXYStringConcat and then empty the cache with _DropCache. The
 * readers pszGetW and pszGetA fill the cache on demand and reuse it until the next change. Narrow
 * text is in m_nCodePage, and when that is UTF-8 the edits by position are moved to character
 * boundaries. Positions count units of the real text, except in cGetCharW and cGetCharA, which
 * index the form they name.
 */
#include "runtime/TStringConcatAW.h"

#include <climits>
#include <cstring>
#include <string_view>

#include "runtime/GestionMultilangue.h"
#include "runtime/STR.h"
#include "runtime/Tstring.h"

namespace {

// The Windows identifier of the UTF-8 code page.
constexpr int kUtf8 = 65001;
// Scratch builders for one conversion grow by the text's own size.
constexpr size_t kScratchStep = 64;

// Continuation bytes have the form 10xxxxxx: 0xA9 passes, whereas the lead byte 0xC3 and ASCII
// bytes do not.
bool IsUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Takes the length of the searched text explicitly, so it does not depend on a terminator. An
// empty text is never found, which also keeps _RemplaceTout from looping on it.
template <typename T>
long Find(const CXYStringConcat<T>& form, const T* text, size_t n, long from) {
  if (form.m_nLength == 0 || text == nullptr || n == 0) return -1;
  const size_t start = from < 0 ? 0 : static_cast<size_t>(from);
  const size_t found = std::basic_string_view<T>(form.m_pszBuffer, form.m_nLength).find(text, start, n);
  return found == std::basic_string_view<T>::npos ? -1 : static_cast<long>(found);
}

}  // namespace

// Empties the text but keeps the buffer for reuse. The terminator is written too, so a pointer to
// the buffer reads as empty text.
template <typename T>
void CTStringConcatAW::_Vide(CXYStringConcat<T>& form) {
  form.m_nLength = 0;
  if (form.m_pszBuffer != nullptr) form.m_pszBuffer[0] = 0;
}

// Must follow a change of the real text: the readers take any cache of non-zero length as current
// and would otherwise return the old text.
void CTStringConcatAW::_DropCache() {
  if (bWideMode()) {
    _Vide(m_clAnsi);
  } else {
    _Vide(m_clWide);
  }
}

// Moves a byte position that falls inside a UTF-8 character back to its first byte, or past its
// last one when end is true. In the bytes 61 C3 A9 62, position 2 becomes 1 or 3. Wide text and
// other code pages keep the position unchanged.
size_t CTStringConcatAW::_nFrontiere(size_t pos, bool end) const {
  if (bWideMode() || m_nCodePage != kUtf8) return pos;
  const size_t length = m_clAnsi.m_nLength;
  if (pos >= length) return length;
  if (end) {
    while (pos < length && IsUtf8Continuation(m_clAnsi.m_pszBuffer[pos])) ++pos;
  } else {
    while (pos > 0 && IsUtf8Continuation(m_clAnsi.m_pszBuffer[pos])) --pos;
  }
  return pos;
}

// Expects out to be empty, since its length afterwards is the sign of success. With search set, a
// text that the code page cannot represent is refused: its substitute characters could match
// unrelated text. Without it, substitutes are accepted.
bool CTStringConcatAW::_bWideVersOctets(const wchar_t* text, long n, CXYStringConcat<char>& out,
                                        bool search) const {
  if (text == nullptr || n <= 0 || n > INT_MAX) return false;
  if (search) {
    BOOL usedDefault = FALSE;
    // A dry run with no output buffer; its return value is ignored and only the flag counts.
    WideCharToMultiByte(static_cast<UINT>(m_nCodePage), 0, text, static_cast<int>(n), nullptr, 0, nullptr,
                        &usedDefault);
    if (usedDefault) return false;
  }
  out.AddWide(text, n, static_cast<unsigned>(m_nCodePage));
  return out.m_nLength > 0;
}

// Reads text in m_nDefaultCodePage and leaves the result in wide or in bytes, according to
// bWideMode(). Both builders must arrive empty, and the caller has to pick the matching one.
bool CTStringConcatAW::_bOctetsVersForme(const char* text, long n, CXYStringConcat<wchar_t>& wide,
                                         CXYStringConcat<char>& bytes, bool search) const {
  if (text == nullptr || n <= 0) return false;
  const unsigned source = static_cast<unsigned>(m_nDefaultCodePage);
  if (bWideMode()) {
    wide.AddAnsi(text, n, source);
    return wide.m_nLength > 0;
  }
  if (m_nCodePage == m_nDefaultCodePage) {
    bytes.Add(text, n);
  } else if (m_nCodePage == kUtf8) {
    bytes.AddAnsiToUTF8(text, n, source);
  } else {
    // Between two different code pages other than UTF-8 the way leads through wide characters, so
    // wide is filled here as well although the result is in bytes.
    wide.AddAnsi(text, n, source);
    return _bWideVersOctets(wide.m_pszBuffer, static_cast<long>(wide.m_nLength), bytes, search);
  }
  return bytes.m_nLength > 0;
}

// ---- Reading ----

const wchar_t* CTStringConcatAW::pszGetW() {
  if (m_clWide.m_nLength != 0) return m_clWide.m_pszBuffer;
  if (!bWideMode() && m_clAnsi.m_nLength != 0) {
    m_clWide.AddAnsi(m_clAnsi.m_pszBuffer, static_cast<long>(m_clAnsi.m_nLength),
                     static_cast<unsigned>(m_nCodePage));
    if (m_clWide.m_nLength != 0) return m_clWide.m_pszBuffer;
  }
  return CXYStringConcat<wchar_t>::ChaineVide;
}

// The cache made from wide text is in m_nDefaultCodePage, whereas narrow text is returned as it
// stands, in m_nCodePage.
const char* CTStringConcatAW::pszGetA() {
  if (m_clAnsi.m_nLength != 0) return m_clAnsi.m_pszBuffer;
  if (bWideMode() && m_clWide.m_nLength != 0) {
    m_clAnsi.AddWide(m_clWide.m_pszBuffer, static_cast<long>(m_clWide.m_nLength),
                     static_cast<unsigned>(m_nDefaultCodePage));
    if (m_clAnsi.m_nLength != 0) return m_clAnsi.m_pszBuffer;
  }
  return CXYStringConcat<char>::ChaineVide;
}

// Calls pszGetW only to have m_clWide filled. In narrow mode pos therefore counts wide characters,
// not bytes: in UTF-8 "aéb", the b is at 2 here but at byte 3 for nPos.
wchar_t CTStringConcatAW::cGetCharW(long pos) {
  pszGetW();
  if (pos < 0 || static_cast<size_t>(pos) >= m_clWide.m_nLength) return 0;
  return m_clWide.m_pszBuffer[pos];
}

char CTStringConcatAW::cGetCharA(long pos) {
  pszGetA();
  if (pos < 0 || static_cast<size_t>(pos) >= m_clAnsi.m_nLength) return 0;
  return m_clAnsi.m_pszBuffer[pos];
}

// Looks at the real text directly and so needs no conversion; pos is a byte position in narrow
// mode.
bool CTStringConcatAW::bIsCharSpace(long pos) const {
  if (pos < 0 || static_cast<size_t>(pos) >= nGetLength()) return false;
  return bWideMode() ? m_clWide.m_pszBuffer[pos] == L' ' : m_clAnsi.m_pszBuffer[pos] == ' ';
}

// Narrow text is searched in its own bytes, so from and the result are byte positions. A text that
// the code page cannot represent gives -1.
long CTStringConcatAW::nPos(const wchar_t* text, long from) {
  if (text == nullptr) return -1;
  const long n = static_cast<long>(std::wcslen(text));
  if (bWideMode()) return Find(m_clWide, text, static_cast<size_t>(n), from);
  CXYStringConcat<char> bytes(kScratchStep);
  if (!_bWideVersOctets(text, n, bytes, true)) return -1;
  return Find(m_clAnsi, bytes.m_pszBuffer, bytes.m_nLength, from);
}

// The searched text is taken to be in m_nDefaultCodePage and is converted to the form of the real
// text before the comparison.
long CTStringConcatAW::nPos(const char* text, long from) {
  if (text == nullptr) return -1;
  CXYStringConcat<wchar_t> wide(kScratchStep);
  CXYStringConcat<char> bytes(kScratchStep);
  if (!_bOctetsVersForme(text, static_cast<long>(std::strlen(text)), wide, bytes, true)) return -1;
  return bWideMode() ? Find(m_clWide, wide.m_pszBuffer, wide.m_nLength, from)
                     : Find(m_clAnsi, bytes.m_pszBuffer, bytes.m_nLength, from);
}

// Goes through a terminated text of one character, so a search for the character 0 sees an empty
// text and gives -1.
long CTStringConcatAW::nPos(wchar_t ch, long from) {
  const wchar_t text[2] = {ch, 0};
  return nPos(text, from);
}

long CTStringConcatAW::nPos(char ch, long from) {
  const char text[2] = {ch, 0};
  return nPos(text, from);
}

// ---- Appending ----

void CTStringConcatAW::Add(const wchar_t* text, long n, unsigned /*reserved*/) {
  if (text == nullptr || n <= 0) return;
  if (bWideMode()) {
    m_clWide.Add(text, n);
  } else {
    m_clAnsi.AddWide(text, n, static_cast<unsigned>(m_nCodePage));
  }
  _DropCache();
}

// Both forms are emptied first, so a null text or n <= 0 simply leaves the text empty.
void CTStringConcatAW::SetStrCte(const wchar_t* text, long n) {
  _Vide(m_clAnsi);
  _Vide(m_clWide);
  Add(text, n);
}

void CTStringConcatAW::Add(const CTString& text) { Add(text.pszGet(), text.nTaille()); }

// Takes the shortest way to the form of the real text: a plain copy when the code pages agree, one
// conversion to wide or UTF-8, otherwise two conversions through a wide scratch text.
// kDefaultCodePage stands for m_nDefaultCodePage.
void CTStringConcatAW::Add(const char* text, long n, unsigned sourceCodePage) {
  if (text == nullptr || n <= 0) return;
  const unsigned source = sourceCodePage == kDefaultCodePage ? static_cast<unsigned>(m_nDefaultCodePage)
                                                             : sourceCodePage;
  if (bWideMode()) {
    m_clWide.AddAnsi(text, n, source);
  } else if (source == static_cast<unsigned>(m_nCodePage)) {
    m_clAnsi.Add(text, n);
  } else if (m_nCodePage == kUtf8) {
    m_clAnsi.AddAnsiToUTF8(text, n, source);
  } else {
    CXYStringConcat<wchar_t> wide(static_cast<size_t>(n));
    wide.AddAnsi(text, n, source);
    // When the first conversion wrote nothing, the length is 0 and AddWide adds nothing.
    m_clAnsi.AddWide(wide.m_pszBuffer, static_cast<long>(wide.m_nLength), static_cast<unsigned>(m_nCodePage));
  }
  _DropCache();
}

// The last branch writes into the builder's buffer itself, so it does by hand what an append does:
// obtain room, convert, advance the length and terminate. It reserves n bytes instead of four
// times as many.
void CTStringConcatAW::AddUTF8(const char* text, long n) {
  if (text == nullptr || n <= 0) return;
  if (bWideMode()) {
    m_clWide.AddAnsi(text, n, kUtf8);
  } else if (m_nCodePage == kUtf8) {
    m_clAnsi.Add(text, n);
  } else if (static_cast<size_t>(n) <= SIZE_MAX / 2 - m_clAnsi.m_nLength &&
             m_clAnsi._AugmenteTaille(m_clAnsi.m_nLength + static_cast<size_t>(n))) {
    // A character of the code page never takes more bytes than its UTF-8 form.
    const long written = CXYStringConcat<char>::_nUTF8ToX(text, n, m_clAnsi.m_pszBuffer + m_clAnsi.m_nLength,
                                                          m_nCodePage);
    if (written > 0) m_clAnsi.m_nLength += static_cast<size_t>(written);
    // Written even when nothing was converted, because the conversion may have overwritten the old
    // terminator.
    m_clAnsi.m_pszBuffer[m_clAnsi.m_nLength] = 0;
  }
  _DropCache();
}

void CTStringConcatAW::AddNumber(int value, int width) { AddNumber(static_cast<long>(value), width); }

void CTStringConcatAW::AddNumber(long value, int width) {
  if (bWideMode()) {
    m_clWide.AddNumber(value, width);
  } else {
    m_clAnsi.AddNumber(value, width);
  }
  _DropCache();
}

// A template so that the argument keeps its type, which decides the number of digits: 5 as
// unsigned char gives "05", but as unsigned int "00000005".
template <typename V>
void CTStringConcatAW::_AddHexa(V value) {
  if (bWideMode()) {
    m_clWide.AddNumberHexa(value);
  } else {
    m_clAnsi.AddNumberHexa(value);
  }
  _DropCache();
}

void CTStringConcatAW::AddNumberHexa(unsigned char value) { _AddHexa(value); }
void CTStringConcatAW::AddNumberHexa(unsigned short value) { _AddHexa(value); }
void CTStringConcatAW::AddNumberHexa(unsigned int value) { _AddHexa(value); }
void CTStringConcatAW::AddNumberHexa(unsigned long value) { _AddHexa(value); }

// ---- Editing ----

template <typename T>
void CTStringConcatAW::_Insert(CXYStringConcat<T>& form, const T* text, size_t n, long pos) {
  // A negative position inserts at the start and one beyond the end appends. In UTF-8 a position
  // inside a character moves back to its first byte, so that the character is not split.
  size_t at = pos < 0 ? 0 : static_cast<size_t>(pos);
  if (at > form.m_nLength) at = form.m_nLength;
  if constexpr (!std::is_same_v<T, wchar_t>) at = _nFrontiere(at, false);
  form._bRemplaceZone(at, 0, text, n);
  _DropCache();
}

// In narrow mode the text is converted before the insertion, so a failed conversion leaves the
// real text and the cache alone.
void CTStringConcatAW::Insert(const wchar_t* text, long n, long pos) {
  if (text == nullptr || n <= 0) return;
  if (bWideMode()) {
    _Insert(m_clWide, text, static_cast<size_t>(n), pos);
    return;
  }
  CXYStringConcat<char> bytes(static_cast<size_t>(n));
  if (_bWideVersOctets(text, n, bytes, false)) _Insert(m_clAnsi, bytes.m_pszBuffer, bytes.m_nLength, pos);
}

// The scratch builders start empty, as _bOctetsVersForme requires; it also rejects a null text and
// n <= 0.
void CTStringConcatAW::Insert(const char* text, long n, long pos) {
  CXYStringConcat<wchar_t> wide(kScratchStep);
  CXYStringConcat<char> bytes(kScratchStep);
  if (!_bOctetsVersForme(text, n, wide, bytes, false)) return;
  if (bWideMode()) {
    _Insert(m_clWide, wide.m_pszBuffer, wide.m_nLength, pos);
  } else {
    _Insert(m_clAnsi, bytes.m_pszBuffer, bytes.m_nLength, pos);
  }
}

// A negative n, or one past the end, reaches to the end of the text. A pos equal to the length
// appends, but an empty text is left alone. In UTF-8 the zone widens outwards to whole characters:
// in the bytes 61 C3 A9 62, pos 2 with n 1 removes both C3 and A9.
template <typename T>
void CTStringConcatAW::_RemplaceZone(CXYStringConcat<T>& form, long pos, long n, const T* text, size_t textLen) {
  const size_t length = form.m_nLength;
  if (length == 0 || pos < 0 || static_cast<size_t>(pos) > length) return;
  size_t start = static_cast<size_t>(pos);
  // Compares n with what is left after start, so that start + n is only computed when it stays
  // inside the text.
  size_t end = n < 0 || static_cast<size_t>(n) >= length - start ? length : start + static_cast<size_t>(n);
  if constexpr (!std::is_same_v<T, wchar_t>) {
    start = _nFrontiere(start, false);
    end = _nFrontiere(end, true);
  }
  form._bRemplaceZone(start, end - start, text, textLen);
  _DropCache();
}

// An empty or null text deletes the zone, while a negative textLen does nothing.
void CTStringConcatAW::Remplace(long pos, long n, const wchar_t* text, long textLen) {
  if (textLen < 0) return;
  if (text == nullptr) textLen = 0;
  if (bWideMode()) {
    _RemplaceZone(m_clWide, pos, n, text, static_cast<size_t>(textLen));
    return;
  }
  CXYStringConcat<char> bytes(kScratchStep);
  // Stops here when a non-empty text cannot be converted; going on with empty bytes would delete
  // the zone without replacing it.
  if (textLen > 0 && !_bWideVersOctets(text, textLen, bytes, false)) return;
  _RemplaceZone(m_clAnsi, pos, n, bytes.m_pszBuffer, bytes.m_nLength);
}

void CTStringConcatAW::Remplace(long pos, long n, const char* text, long textLen) {
  if (textLen < 0) return;
  if (text == nullptr) textLen = 0;
  CXYStringConcat<wchar_t> wide(kScratchStep);
  CXYStringConcat<char> bytes(kScratchStep);
  if (textLen > 0 && !_bOctetsVersForme(text, textLen, wide, bytes, false)) return;
  if (bWideMode()) {
    _RemplaceZone(m_clWide, pos, n, wide.m_pszBuffer, wide.m_nLength);
  } else {
    _RemplaceZone(m_clAnsi, pos, n, bytes.m_pszBuffer, bytes.m_nLength);
  }
}

template <typename T>
void CTStringConcatAW::_RemplaceTout(CXYStringConcat<T>& form, const T* oldText, size_t oldLen, const T* newText,
                                     size_t newLen, long from) {
  if (oldLen == 0 || form.m_nLength == 0 || oldLen > form.m_nLength) return;
  long found = Find(form, oldText, oldLen, from);
  if (found < 0) return;
  // One pass into a new text: the same result as editing occurrence after
  // occurrence, without moving the tail once per occurrence.
  CXYStringConcat<T> result(form.m_nLength + 1);
  size_t copied = 0;
  size_t expected = form.m_nLength;
  while (found >= 0) {
    // Appends report no failure, so the length that the result should reach is tracked apart: in
    // "a-b-c" it goes from 5 to 6 to 7.
    expected = expected - oldLen + newLen;
    const size_t at = static_cast<size_t>(found);
    result.Add(form.m_pszBuffer + copied, static_cast<long>(at - copied));
    result.Add(newText, static_cast<long>(newLen));
    copied = at + oldLen;
    // Starting at copied also keeps occurrences from overlapping: "aa" is found once in "aaa".
    found = Find(form, oldText, oldLen, static_cast<long>(copied));
  }
  result.Add(form.m_pszBuffer + copied, static_cast<long>(form.m_nLength - copied));
  if (result.m_nLength != expected) return;  // the heap refused: no half-made text
  // One replacement of the whole text, which leaves the old text in place if the buffer cannot
  // grow.
  form._bRemplaceZone(0, form.m_nLength, result.m_pszBuffer, result.m_nLength);
  _DropCache();
}

// A null new text or a negative length deletes the occurrences. The old text is converted as a
// search text, because one that the code page cannot represent cannot occur here; the new text may
// contain substitutes.
void CTStringConcatAW::Remplace(const wchar_t* oldText, long oldLen, const wchar_t* newText, long newLen,
                                long from) {
  if (oldText == nullptr || oldLen <= 0) return;
  if (newText == nullptr || newLen < 0) newLen = 0;
  if (bWideMode()) {
    _RemplaceTout(m_clWide, oldText, static_cast<size_t>(oldLen), newText, static_cast<size_t>(newLen), from);
    return;
  }
  CXYStringConcat<char> oldBytes(kScratchStep);
  CXYStringConcat<char> newBytes(kScratchStep);
  if (!_bWideVersOctets(oldText, oldLen, oldBytes, true)) return;
  // A failed conversion of a non-empty new text must stop here, or the occurrences would be
  // deleted.
  if (newLen > 0 && !_bWideVersOctets(newText, newLen, newBytes, false)) return;
  _RemplaceTout(m_clAnsi, oldBytes.m_pszBuffer, oldBytes.m_nLength, newBytes.m_pszBuffer, newBytes.m_nLength,
                from);
}

// When there is no new text, newWide and newBytes stay empty and the occurrences are deleted.
void CTStringConcatAW::Remplace(const char* oldText, long oldLen, const char* newText, long newLen, long from) {
  CXYStringConcat<wchar_t> oldWide(kScratchStep);
  CXYStringConcat<char> oldBytes(kScratchStep);
  if (!_bOctetsVersForme(oldText, oldLen, oldWide, oldBytes, true)) return;
  CXYStringConcat<wchar_t> newWide(kScratchStep);
  CXYStringConcat<char> newBytes(kScratchStep);
  if (newText != nullptr && newLen > 0 && !_bOctetsVersForme(newText, newLen, newWide, newBytes, false)) return;
  if (bWideMode()) {
    _RemplaceTout(m_clWide, oldWide.m_pszBuffer, oldWide.m_nLength, newWide.m_pszBuffer, newWide.m_nLength, from);
  } else {
    _RemplaceTout(m_clAnsi, oldBytes.m_pszBuffer, oldBytes.m_nLength, newBytes.m_pszBuffer, newBytes.m_nLength,
                  from);
  }
}

// Keeps the first pos units; a position at or beyond the end changes nothing, and 0 or less
// empties both forms. In UTF-8 a cut inside a character moves back, so the bytes 61 C3 A9 62 cut
// at 2 keep only 61.
void CTStringConcatAW::Tronque(long pos) {
  const size_t length = nGetLength();
  if (pos > 0 && static_cast<size_t>(pos) >= length) return;
  if (pos <= 0) {
    if (length == 0) return;
    _Vide(m_clAnsi);
    _Vide(m_clWide);
    return;
  }
  if (bWideMode()) {
    m_clWide.m_nLength = static_cast<size_t>(pos);
    m_clWide.m_pszBuffer[pos] = 0;
  } else {
    m_clAnsi.m_nLength = _nFrontiere(static_cast<size_t>(pos), false);
    m_clAnsi.m_pszBuffer[m_clAnsi.m_nLength] = 0;
  }
  _DropCache();
}

// A negative pos becomes 0 without shortening n: pos -2 with n 3 removes the first three units.
// Unlike in Remplace, a negative n removes nothing.
void CTStringConcatAW::Coupe(long pos, long n) {
  const size_t length = nGetLength();
  if (n <= 0 || length == 0 || (pos > 0 && static_cast<size_t>(pos) > length)) return;
  if (bWideMode()) {
    // The cast gives the null pointer a type, without which the template argument could not be
    // deduced.
    _RemplaceZone(m_clWide, pos < 0 ? 0 : pos, n, static_cast<const wchar_t*>(nullptr), 0);
  } else {
    _RemplaceZone(m_clAnsi, pos < 0 ? 0 : pos, n, static_cast<const char*>(nullptr), 0);
  }
}

// The narrow text is replaced only after both conversions have produced something, so a failure
// leaves it unchanged.
void CTStringConcatAW::Majuscule() {
  if (nGetLength() == 0) return;
  if (bWideMode()) {
    STR_ToUpperBuff(m_clWide.m_pszBuffer, static_cast<int>(m_clWide.m_nLength));
    _DropCache();
    return;
  }
  // Through the wide form: mapping bytes one by one would break multi-byte
  // characters.
  CXYStringConcat<wchar_t> wide(m_clAnsi.m_nLength);
  wide.AddAnsi(m_clAnsi.m_pszBuffer, static_cast<long>(m_clAnsi.m_nLength), static_cast<unsigned>(m_nCodePage));
  if (wide.m_nLength == 0) return;
  STR_ToUpperBuff(wide.m_pszBuffer, static_cast<int>(wide.m_nLength));
  CXYStringConcat<char> bytes(m_clAnsi.m_nLength);
  bytes.AddWide(wide.m_pszBuffer, static_cast<long>(wide.m_nLength), static_cast<unsigned>(m_nCodePage));
  if (bytes.m_nLength == 0) return;
  // Replaces the zone instead of copying over it, because the upper-case text may take a different
  // number of bytes.
  m_clAnsi._bRemplaceZone(0, m_clAnsi.m_nLength, bytes.m_pszBuffer, bytes.m_nLength);
  _DropCache();
}
