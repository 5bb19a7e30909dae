// Storage, assignment, appending, inserting and cutting of the owned wide
// text. Every change of length ends in _bSetBufferSize, so the buffer stays
// exactly as long as its text.
#include "runtime/Tstring.h"

#include <cstdint>
#include <cwchar>

#include "runtime/xmalloc.h"

// Allocation and resizing of the text go through this pointer, while freeing always uses
// XMALLOC_Del_. A replacement must therefore return blocks that XMALLOC_Del_ can free, keep the
// contents as realloc does, and answer null on failure with the old block intact.
void* (*CTString::ms_pfnResize)(void* block, size_t size) = XMALLOC_pResize_;

namespace {

const wchar_t kEmptyText[1] = {0};

size_t LengthOf(const wchar_t* text) { return text == nullptr ? 0 : std::wcslen(text); }

}  // namespace

// ---- Construction and ownership ----

CTString::CTString(const wchar_t* text) { Set(text); }

// A negative n turns into a huge unsigned count, so the text is then taken up to its terminator.
CTString::CTString(const wchar_t* text, long n) { Set(text, static_cast<unsigned long>(n)); }

CTString::CTString(const CTString& other) { Set(other.m_pszText); }

CTString::CTString(const wchar_t* text1, const wchar_t* text2, const wchar_t* text3) {
  Set(text1, text2, text3, nullptr);
}

CTString::~CTString() { XMALLOC_Del_(m_pszText); }

// Empty text has two forms: no buffer, as left here, or a buffer holding only the terminator, as
// Tronque(0) leaves. Methods must accept both.
void CTString::Vide() {
  XMALLOC_Del_(m_pszText);
  m_pszText = nullptr;
}

// Takes ownership: the buffer must be null, or a terminated text that XMALLOC_Del_ can free.
// Handing back the current buffer changes nothing, where freeing first would destroy it.
void CTString::SetBuffer(wchar_t* buffer) {
  if (buffer == m_pszText) return;
  XMALLOC_Del_(m_pszText);
  m_pszText = buffer;
}

void CTString::Transfert(CTString& other) {
  if (&other == this) return;
  XMALLOC_Del_(m_pszText);
  m_pszText = other.m_pszText;
  other.m_pszText = nullptr;
}

// Sets the room only: the caller must write the terminator, since a grown block has unset
// characters at its end and a shrunk one may have lost its own.
bool CTString::_bSetBufferSize(size_t n) {
  // Room for n characters and the terminator, refused before the byte count
  // could wrap.
  if (n >= SIZE_MAX / sizeof(wchar_t) - 1) return false;
  void* block = ms_pfnResize(m_pszText, (n + 1) * sizeof(wchar_t));
  if (block == nullptr) return false;
  m_pszText = static_cast<wchar_t*>(block);
  return true;
}

bool CTString::_bContient(const wchar_t* p) const {
  if (m_pszText == nullptr || p == nullptr) return false;
  const uintptr_t address = reinterpret_cast<uintptr_t>(p);
  const uintptr_t first = reinterpret_cast<uintptr_t>(m_pszText);
  // The terminator's address counts as inside, because it moves with the buffer too.
  return address >= first && address <= first + std::wcslen(m_pszText) * sizeof(wchar_t);
}

// ---- Reading ----

const wchar_t* CTString::pszGet() const { return m_pszText == nullptr ? kEmptyText : m_pszText; }

// Measured anew at each call, in time proportional to the text, and ended by the first zero
// character; loops should keep the result.
long CTString::nTaille() const { return static_cast<long>(LengthOf(m_pszText)); }

wchar_t CTString::cGetChar(long i) const {
  // Position nTaille() is allowed and reads the terminator, 0.
  if (m_pszText == nullptr || i < 0 || i > nTaille()) return 0;
  return m_pszText[i];
}

void CTString::SetChar(long i, wchar_t ch) {
  // The terminator's position is refused here, unlike in cGetChar, so a write cannot leave the
  // text unterminated. Writing 0 inside the text shortens it.
  if (m_pszText == nullptr || i < 0 || i >= nTaille()) return;
  m_pszText[i] = ch;
}

BOOL CTString::bTerminePar(wchar_t ch) const {
  const long length = nTaille();
  return length > 0 && m_pszText[length - 1] == ch;
}

// ---- Assignment ----

void CTString::_SetPieces(const wchar_t* const* pieces, const size_t* lengths, int count) {
  // Joins the pieces into this string, each taken by its given length and not by a terminator.
  // Pieces of length 0 are skipped unread, so they may be null. On failure the old text stays.
  size_t total = 0;
  bool aliased = false;
  for (int i = 0; i < count; ++i) {
    if (lengths[i] == 0) continue;
    if (lengths[i] > SIZE_MAX / 2 - total) return;  // no heap could hold it
    total += lengths[i];
    aliased = aliased || _bContient(pieces[i]);
  }
  if (aliased) {
    // Build apart: reallocating this buffer would move the pieces away.
    CTString built;
    // Goes one level deep at most: built has no buffer yet, so no piece can lie inside it.
    built._SetPieces(pieces, lengths, count);
    if (built.m_pszText != nullptr) Transfert(built);
    return;
  }
  // A text of the same length is overwritten in place, since the buffer holds at least its present
  // text and terminator.
  if ((m_pszText == nullptr || std::wcslen(m_pszText) != total) && !_bSetBufferSize(total)) return;
  size_t at = 0;
  for (int i = 0; i < count; ++i) {
    if (lengths[i] == 0) continue;
    std::wmemcpy(m_pszText + at, pieces[i], lengths[i]);
    at += lengths[i];
  }
  m_pszText[total] = 0;
}

void CTString::Set(const wchar_t* text) {
  if (text == nullptr || text[0] == 0) {
    Vide();
    return;
  }
  // Only the very start of the own text stops here; a pointer further inside is handled by
  // _SetPieces, which builds apart.
  if (text == m_pszText) return;
  const size_t length = std::wcslen(text);
  _SetPieces(&text, &length, 1);
}

CTString& CTString::operator=(const wchar_t* text) {
  Set(text);
  return *this;
}

CTString& CTString::operator=(wchar_t* text) {
  Set(text);
  return *this;
}

CTString& CTString::operator=(const CTString& other) {
  if (&other != this) Set(other.m_pszText);
  return *this;
}

void CTString::Set(wchar_t ch) {
  if (ch == 0) {
    Vide();
    return;
  }
  const wchar_t* piece = &ch;
  const size_t length = 1;
  _SetPieces(&piece, &length, 1);
}

CTString& CTString::operator=(wchar_t ch) {
  Set(ch);
  return *this;
}

void CTString::Set(const wchar_t* text, unsigned long n) {
  if (text == nullptr) {
    Vide();
    return;
  }
  // Reads at most n characters, so the source needs no terminator within them. A count of 0 leaves
  // a buffer with only the terminator, where Set of an empty text would free it.
  const size_t length = ::wcsnlen(text, n);
  _SetPieces(&text, &length, 1);
}

void CTString::SetFromBinary(const wchar_t* source, unsigned long n) {
  if (source == nullptr) {
    Vide();
    return;
  }
  // Zeros are copied like other characters, so all n must be readable. Taking 5 characters of
  // "ab", a zero and "cd" copies them all, yet nTaille() then answers 2.
  const size_t length = n;
  _SetPieces(&source, &length, 1);
}

void CTString::Set(const wchar_t* text1, const wchar_t* text2, const wchar_t* text3,
                   const wchar_t* text4) {
  const wchar_t* const pieces[] = {text1, text2, text3, text4};
  const size_t lengths[] = {LengthOf(text1), LengthOf(text2), LengthOf(text3), LengthOf(text4)};
  if (lengths[0] + lengths[1] + lengths[2] + lengths[3] == 0) {
    Vide();
    return;
  }
  _SetPieces(pieces, lengths, 4);
}

// ---- Appending, inserting and cutting ----

bool CTString::_bRemplaceZone(size_t pos, size_t removed, const wchar_t* source, size_t n) {
  // The source may be part of this very text, which the resize or the move of the tail would
  // disturb; a private copy is used instead, and the second call finds it outside.
  if (n > 0 && _bContient(source)) {
    CTString copy;
    copy.SetFromBinary(source, n);
    return copy.m_pszText != nullptr && _bRemplaceZone(pos, removed, copy.m_pszText, n);
  }
  const size_t length = LengthOf(m_pszText);
  // Callers must ensure pos + removed <= length, or this unsigned difference wraps. Replacing 2
  // characters at 1 of "abcdef" by "XYZ" gives tail 3 and newLength 7: "def" moves from 3 to 4,
  // and the result is "aXYZdef".
  const size_t tail = length - pos - removed;
  if (n > SIZE_MAX / 2 - length) return false;
  const size_t newLength = length - removed + n;
  // A string without a buffer also takes this branch, even for no characters, so that the
  // terminator has a place to go.
  if (newLength > length || m_pszText == nullptr) {
    if (!_bSetBufferSize(newLength)) return false;
    std::wmemmove(m_pszText + pos + n, m_pszText + pos + removed, tail);
  } else {
    // Shrinking: move the tail down before the buffer loses its end. A
    // refused shrink keeps the larger buffer, which still holds the text.
    std::wmemmove(m_pszText + pos + n, m_pszText + pos + removed, tail);
    m_pszText[newLength] = 0;
    _bSetBufferSize(newLength);
  }
  if (n > 0) std::wmemcpy(m_pszText + pos, source, n);
  // Needed after growth, because the tail was moved without its terminator.
  m_pszText[newLength] = 0;
  return true;
}

void CTString::Add(const wchar_t* text) {
  if (text == nullptr || text[0] == 0) return;
  if (nTaille() == 0) {
    Set(text);
    return;
  }
  // Appending the string to itself works: "ab" becomes "abab", as _bRemplaceZone copies the source
  // first.
  _bRemplaceZone(LengthOf(m_pszText), 0, text, std::wcslen(text));
}

void CTString::Add(const wchar_t* source, int n) {
  if (source == nullptr || n <= 0) return;
  // Accepts counts that include the terminator: "ab" given with n = 3 appends 2 characters. Just
  // one final zero is dropped.
  if (source[n - 1] == 0 && --n == 0) return;
  if (nTaille() == 0) {
    SetFromBinary(source, static_cast<unsigned long>(n));
    return;
  }
  _bRemplaceZone(LengthOf(m_pszText), 0, source, static_cast<size_t>(n));
}

void CTString::Add(wchar_t ch) {
  if (nTaille() == 0) {
    Set(ch);
    return;
  }
  _bRemplaceZone(LengthOf(m_pszText), 0, &ch, 1);
}

void CTString::Add(const wchar_t* text1, const wchar_t* text2, const wchar_t* text3) {
  if (LengthOf(text1) + LengthOf(text2) + LengthOf(text3) == 0) return;
  if (nTaille() == 0) {
    Set(text1, text2, text3, nullptr);
    return;
  }
  // The present text goes in as the first piece, so _SetPieces sees the overlap and builds the
  // result apart. All three texts are added or, if memory is refused, none.
  const wchar_t* const pieces[] = {m_pszText, text1, text2, text3};
  const size_t lengths[] = {LengthOf(m_pszText), LengthOf(text1), LengthOf(text2), LengthOf(text3)};
  _SetPieces(pieces, lengths, 4);
}

void CTString::Insert(wchar_t ch) {
  if (nTaille() == 0) {
    Set(ch);
    return;
  }
  _bRemplaceZone(0, 0, &ch, 1);
}

void CTString::Insert(const wchar_t* source, int n, int pos) {
  if (source == nullptr || source[0] == 0 || n < -1) return;
  // -1 means the whole source; any other count stops early at a terminator.
  const size_t count = n == -1 ? std::wcslen(source) : ::wcsnlen(source, static_cast<size_t>(n));
  if (nTaille() == 0) {
    Set(source, static_cast<unsigned long>(count));
    return;
  }
  const size_t length = LengthOf(m_pszText);
  const size_t at = pos < 0 ? 0 : static_cast<size_t>(pos);
  // A negative position inserts in front, and one past the end appends: position 9 in "abc" counts
  // as 3.
  _bRemplaceZone(at < length ? at : length, 0, source, count);
}

CTString CTString::operator+(const wchar_t* text) const {
  CTString result(*this);
  result.Add(text);
  return result;
}

void CTString::Complete(long n, wchar_t ch) {
  // Brings the text to exactly n characters: "abc" with n = 5 and '.' becomes "abc..", with n = 2
  // it becomes "ab".
  if (n < 0) return;
  const size_t length = LengthOf(m_pszText);
  const size_t wanted = static_cast<size_t>(n);
  if (wanted <= length) {
    if (m_pszText == nullptr) {
      // n = 0 on a string without buffer: an empty text either way.
      return;
    }
    _bRemplaceZone(wanted, length - wanted, nullptr, 0);
    return;
  }
  if (!_bSetBufferSize(wanted)) return;
  std::wmemset(m_pszText + length, ch, wanted - length);
  m_pszText[wanted] = 0;
}

void CTString::Tronque(long n) {
  // Only the terminator moves; the buffer keeps its size until a later resize, so this cut cannot
  // fail.
  if (m_pszText != nullptr && n >= 0 && n <= nTaille()) m_pszText[n] = 0;
}

void CTString::TronqueDebut(long n) {
  const long length = nTaille();
  if (length == 0 || n <= 0) return;
  _bRemplaceZone(0, static_cast<size_t>(n < length ? n : length), nullptr, 0);
}

void CTString::Coupe(long pos, long n) {
  const long length = nTaille();
  if (pos < 0 || pos >= length || n <= 0) return;
  // The count is capped by what remains, without forming pos + n, which could overflow. Cutting 9
  // characters at 4 of "abcdef" removes 2.
  _bRemplaceZone(static_cast<size_t>(pos), static_cast<size_t>(n < length - pos ? n : length - pos),
                 nullptr, 0);
}

void CTString::SansEspace() {
  long length = nTaille();
  while (length > 0 && m_pszText[length - 1] == L' ') --length;
  Tronque(length);
}

void CTString::Remplace(long pos, long n, const wchar_t* text) {
  const long length = nTaille();
  // The end position is refused, so this cannot append. With n = 0 the text is inserted before
  // pos, and with a null text the zone is simply removed.
  if (length == 0 || pos < 0 || pos >= length || n < 0) return;
  _bRemplaceZone(static_cast<size_t>(pos), static_cast<size_t>(n < length - pos ? n : length - pos),
                 text, LengthOf(text));
}

// ---- Character maps that need no locale ----

void CTString::Insecable() { Remplace(L' ', L'\u00A0', 0); }

void CTString::Renverse() {
  const long length = nTaille();
  // Swaps inward from both ends: 5 characters take 2 swaps and the middle one stays. Without text
  // j starts at -1 and the possibly null buffer is not touched.
  for (long i = 0, j = length - 1; i < j; ++i, --j) {
    const wchar_t ch = m_pszText[i];
    m_pszText[i] = m_pszText[j];
    m_pszText[j] = ch;
  }
}

void CTString::Remplace(wchar_t oldChar, wchar_t newChar, long from) {
  const long length = nTaille();
  for (long i = from < 0 ? 0 : from; i < length; ++i) {
    if (m_pszText[i] == oldChar) m_pszText[i] = newChar;
  }
}

// ---- Exact comparisons ----

BOOL CTString::bEstEgal(const wchar_t* text) const {
  // A null argument and a string without buffer both count as empty text, so they compare equal.
  return std::wcscmp(pszGet(), text == nullptr ? kEmptyText : text) == 0;
}

bool CTString::operator==(const CTString& other) const { return bEstEgal(other.pszGet()); }

BOOL CTString::bCommencePar(const wchar_t* text) const {
  const size_t prefix = LengthOf(text);
  // No length check is needed: wcsncmp stops at the terminator, so a text shorter than the prefix
  // already differs there. An empty or null prefix always matches.
  return prefix == 0 || std::wcsncmp(pszGet(), text, prefix) == 0;
}

BOOL CTString::bTerminePar(const wchar_t* text) const {
  const size_t suffix = LengthOf(text);
  const size_t length = LengthOf(m_pszText);
  // The length test must come first: it keeps the start from falling before the text and excludes
  // a null buffer, whose length is 0. For "ef" in "abcdef" the comparison starts at 4 and runs to
  // both terminators.
  return suffix == 0 || (suffix <= length && std::wcscmp(m_pszText + length - suffix, text) == 0);
}
