// CXYString<T>: the host's dynamic string, for wide characters (wchar_t) and
// for the bytes of an ANSI or UTF-8 text (char).
//
// The object is one pointer, to the first character of a buffer shared with
// the host (see BaseStrMem.h for the header, the allocator and the sharing
// rules), or null, which every reader takes as the empty text. Lengths below
// are in characters of T; the header keeps them in bytes. The text is always
// followed by a 32-bit zero, whatever T, so the allocator's 4 spare bytes
// after the capacity always hold it.
//
// Copies share the buffer. A change first makes the buffer exclusive, so a
// change to one copy never shows in another. Flags bit 0 (the text ends with
// the search filler, 0xFF or 0xFFFFFFFF) is the host's: appending raw text
// clears it; appending another dynamic string takes the other's bit.
//
// Failure: 108 for a size outside 1..0x7FFFFEFF, else the allocator's code.
// Plain copies, appends and resizes then leave the string as it was; the
// converting assignments, printing and the multiple assignment drop the old
// text first and leave the string empty.
//
// A string object is not thread-safe; a buffer shared between threads is.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "runtime/BaseStrMem.h"
#include "runtime/WinTypes.h"

template <typename T>
class CXYString : public CBaseStrMem {
  static_assert(std::same_as<T, char> || std::same_as<T, wchar_t>);
  static constexpr bool kWide = std::same_as<T, wchar_t>;

 public:
  // The empty text that readers show for a null string.
  static const T* const ChaineVide;
  // The last character of a text that ends with the search filler.
  static constexpr T kFiller = static_cast<T>(kWide ? 0xFFFFFFFFu : 0xFFu);

  CXYString() = default;
  // A copy of a NUL-terminated text; a null or empty text (or a failed
  // allocation) gives the null string.
  explicit CXYString(const T* text);
  CXYString(const CXYString& other) : m_pData(other.m_pData) { s_AddRef(m_pData); }
  CXYString(CXYString&& other) noexcept : m_pData(other.m_pData) { other.m_pData = nullptr; }
  CXYString& operator=(const CXYString& other) {
    s_Share(ppData(), other.m_pData);
    return *this;
  }
  CXYString& operator=(CXYString&& other) noexcept {
    s_Move(ppData(), other.ppData());
    return *this;
  }
  ~CXYString() { ReleaseDynStr(); }

  // ---- Reading ----
  // The text; ChaineVide for the null string, never null.
  const T* pszGet() const { return _psz() != nullptr ? _psz() : ChaineVide; }
  // The data pointer itself (null for the null string), to write into room
  // obtained with nSetLength.
  T* pszGetBuffer() { return _psz(); }
  int nGetLongueur() const { return static_cast<int>(s_nLength(_psz()) / sizeof(T)); }
  int nGetTailleUtile() const { return static_cast<int>(s_nLength(_psz())); }
  int nGetCapacite() const { return static_cast<int>(s_nCapacity(_psz()) / sizeof(T)); }
  bool bEstVide() const { return s_nLength(_psz()) == 0; }
  uint32_t dwGetFlags() const { return s_dwFlags(_psz()); }
  // Flags bit 0 and a last character that is the filler.
  bool bTermineParBourrage() const;
  // Holders sharing the buffer; 0 for the null string.
  int nGetRef() const { return s_nGetRef(_psz()); }
  // 1 when `text` is null or empty or when the string begins with it.
  BOOL bCommencePar(const T* text) const;

  // ---- Buffer management ----
  // A fresh buffer of n characters replacing the current one; with `src`,
  // its first m characters (at most n) are copied. n = 0 changes nothing.
  int __nNew(int n, const T* src, int m, unsigned options);
  // Makes the buffer exclusive with room for n characters: a buffer held
  // alone is resized only when too small; a shared one is copied keeping at
  // most n characters and the flags word. Nothing changes on failure.
  int __nPrepareModification(int n);
  // Room for n characters: the null string gets a buffer of that capacity,
  // another is prepared as above. The used length does not change. A
  // buffer held alone with the room (a reader's text refilled row after
  // row) is answered here, inline.
  int nSetLength(int n) {
    if (n >= 0 && _bHeldAloneWithRoom(static_cast<size_t>(n))) return STRMEM_OK;
    return _nSetLengthElsewhere(n);
  }
  // The used length after the caller wrote into the room: n > 0 sets it and
  // terminates (at most the capacity; a shared buffer is made exclusive
  // first), 0 drops the buffer, a negative n or the null string is ignored.
  void SetUtilLength(int n) {
    if (n > 0 && _psz() != nullptr && s_bExclusive(_psz())) {
      _SetLength(std::min(static_cast<size_t>(n), s_nCapacity(_psz()) / sizeof(T)));
      return;
    }
    _SetUtilLengthElsewhere(n);
  }
  // Copies n characters at pos and ends the text after them. REQUIRES: the
  // buffer is held alone and has the room; otherwise nothing is written.
  void __FillDynStr(const T* src, int n, int pos) {
    if (src == nullptr || n < 0 || pos < 0 ||
        !_bHeldAloneWithRoom(static_cast<size_t>(pos) + static_cast<size_t>(n)))
      return;
    std::memmove(_psz() + pos, src, static_cast<size_t>(n) * sizeof(T));
    _SetLength(static_cast<size_t>(pos) + static_cast<size_t>(n));
  }
  // Copies `from`'s characters and flags word into the buffer that this
  // string alone holds, when it has the room (a reader's text refilled row
  // after row): true. False, with nothing changed, for a null source, for a
  // null, shared or too small buffer, or one that is `from`'s own.
  bool bCopyIntoHeldRoom(const CXYString& from) {
    T* to = _psz();
    const T* text = from._psz();
    const size_t bytes = s_nLength(text);
    if (to == nullptr || text == nullptr || to == text || !s_bExclusive(to) || s_nCapacity(to) < bytes)
      return false;
    std::memcpy(to, text, bytes);
    s_SetLength(to, bytes, true);
    s_pHeader(to)->flags = s_dwFlags(text);
    return true;
  }
  // Drops the reference; the string is null afterwards.
  void ReleaseDynStr() { s_Drop(&m_pData); }

  // ---- Changes ----
  // Appends n characters (raw text: clears flags bit 0). n <= 0 or no
  // source appends nothing. The source may lie inside this string.
  int nConcat(const T* src, int n);
  int nConcat(const T* src);
  int Add(const T* src) { return nConcat(src); }
  // Appends another dynamic string: shares it when this one is empty,
  // else copies its characters and takes its flags bit 0.
  int nConcat(const CXYString& other);
  // Removes n characters at pos (n clamped to the end); removing the whole
  // text drops the buffer. Out-of-range positions change nothing, and so
  // does a failure to make the buffer exclusive.
  void Supprime(int pos, int n);
  // A copy of n characters (-1: up to the NUL). Null, empty or n <= 0 drop
  // the buffer. A buffer held alone is reused with its flags word.
  int nAffecte(const T* src, int n);
  int nAffecteConversion(const T* src, int n) { return nAffecte(src, n); }
  int Set(const T* text) { return nAffecte(text, -1); }

  // ---- Conversions (XYStringConversion.cpp) ----
  // Each drops the old text first, so after a failure the string is empty.
  // n = -1 means up to the NUL; a null source or n <= 0 gives the null
  // string and 0. Where a conversion produces nothing, the wide and ANSI
  // __nConversion leave an allocated empty text and answer 0; the others
  // leave it too but answer STRMEM_ERR_CONVERSION.

  // ANSI text of a code page, with room for `extra` more characters. Code
  // page 1252 without flags uses the built-in table; UTF-8 without flags is
  // converted in one pass into room for n characters.
  int __nConversion(const char* src, int n, int extra, UINT codePage, DWORD flags) requires kWide;
  int nConversion(const char* src, int n, UINT codePage, DWORD flags = 0) requires kWide {
    return __nConversion(src, n, 0, codePage, flags);
  }
  // Wide text into a code page (unconvertible characters become
  // `defaultText`, "?" when null), with room for `extra` more bytes.
  int __nConversion(const wchar_t* src, int n, int extra, UINT codePage, DWORD flags,
                    const char* defaultText) requires(!kWide);
  int nConversion(const wchar_t* src, int n, UINT codePage, DWORD flags = 0,
                  const char* defaultText = nullptr) requires(!kWide) {
    return __nConversion(src, n, 0, codePage, flags, defaultText);
  }

  // UTF-8 text. Wide: the code-page arguments are not used. ANSI: converted
  // into the code page (65001: copied).
  int nAffecteUTF8(const char* src, int n, UINT codePage = 65001, DWORD flags = 0,
                   const char* defaultText = nullptr, BOOL* usedDefault = nullptr);
  // UTF-16 units (pairs above U+FFFF). Wide: the code-page arguments are
  // not used. ANSI: converted into the code page.
  int nAffecteUTF16(const unsigned short* src, int n, UINT codePage = 0, DWORD flags = 0,
                    const char* defaultText = nullptr);
  // UTF-32 characters, the same way.
  int nAffecteUTF32(const uint32_t* src, int n, UINT codePage = 0, DWORD flags = 0,
                    const char* defaultText = nullptr);
  // ANSI: wide text as UTF-8; ANSI text of a code page as UTF-8 (65001:
  // copied). Wide: nothing is done and 0 answered.
  int nAffecteToUTF8(const wchar_t* wide, int n);
  int nAffecteToUTF8(const char* ansi, int n, UINT codePage);

  // A new heap copy (XMALLOC_pNew_, freed with XMALLOC_Del_) converted to
  // the other character type, keeping the search filler except for UTF-8.
  // *out is null for an empty string (answer 1) and on failure (answer 0).
  BOOL bCreateY(char** out, UINT codePage) const requires kWide;
  BOOL bCreateY(wchar_t** out, UINT codePage) const requires(!kWide);

  // Sets the flags word of a buffer held alone (the search filler that a
  // conversion carries over); a shared or null buffer is left alone.
  void __SetFlags(uint32_t flags) {
    if (m_pData != nullptr && s_bExclusive(m_pData)) s_pHeader(m_pData)->flags = flags;
  }
  // The buffer when this string alone holds it with room for n characters
  // (a reader's text refilled row after row), else null: the caller writes
  // there, then ends the text with __EndHeldAlone.
  T* pszGetRoomHeldAlone(int n) {
    return n >= 0 && _bHeldAloneWithRoom(static_cast<size_t>(n)) ? _psz() : nullptr;
  }
  // Ends the text after the n characters written into that room (0 keeps
  // the buffer, empty) and sets its flags word. REQUIRES: the string holds
  // the buffer pszGetRoomHeldAlone(m) answered, unchanged since, m >= n.
  void __EndHeldAlone(int n, uint32_t flags) {
    _SetLength(static_cast<size_t>(n));
    s_pHeader(m_pData)->flags = flags;
  }

  // ---- Wide strings only ----
  // This string = the concatenation of `count` wide texts (null counts as
  // empty). The texts may lie inside this string.
  int __nAffecteMultiple(int count, ...) requires kWide;
  int __nAffecteMultipleArgList(int count, va_list args) requires kWide;
  template <typename... Texts>
  int nAffecteMultiple(int count, Texts... texts) requires kWide {
    return __nAffecteMultiple(count, texts...);
  }
  // Formatted assignment with the Windows rules (%s a wide text). The old
  // text is dropped first; an empty output leaves the null string; an
  // output that cannot be formatted answers STRMEM_ERR_CONVERSION.
  int printf(const wchar_t* format, ...) requires kWide;
  int nPrintfArgList(const wchar_t* format, va_list args) requires kWide;
  // Stores the length of each of the `count` texts of `args` into
  // `lengths` (when given) and returns their sum (saturated at INT32_MAX);
  // `args` is not consumed.
  static int __nGetLongueurMultiple(int count, va_list args, int* lengths) requires kWide;

 private:
  void** ppData() { return &m_pData; }
  T* _psz() const { return static_cast<T*>(m_pData); }
  // Ends the text after `n` characters.
  void _SetLength(size_t n) { s_SetLength(_psz(), n * sizeof(T), true); }
  // A buffer that this string alone holds, with room for n characters.
  bool _bHeldAloneWithRoom(size_t n) const {
    return _psz() != nullptr && s_bExclusive(_psz()) && s_nCapacity(_psz()) / sizeof(T) >= n;
  }
  // nSetLength and SetUtilLength for every other case.
  int _nSetLengthElsewhere(int n);
  void _SetUtilLengthElsewhere(int n);
  // Allocates `room` characters, lets `convert(data, room - 1)` write into
  // them and keeps what it wrote; nothing written answers 105.
  template <typename Convert>
  int _nConvertInto(int64_t room, Convert convert);
  // The same, sized first by `convert(nullptr, 0)`, which counts.
  template <typename Convert>
  int _nConvertCounted(Convert convert);

  // The data pointer shared with the host; kept untyped so that the
  // buffer helpers may replace it.
  void* m_pData = nullptr;
};

static_assert(sizeof(CXYString<wchar_t>) == sizeof(void*));
static_assert(sizeof(CXYString<char>) == sizeof(void*));

extern template class CXYString<char>;
extern template class CXYString<wchar_t>;
