// The converting assignments of CXYString: code pages, UTF-8, UTF-16,
// UTF-32 and heap copies of the other character type.
#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

#include "runtime/GestionMultilangue.h"
#include "runtime/STRCodePage.h"
#include "runtime/STRCp1252.h"
#include "runtime/XYString.h"
#include "runtime/xEmulUnicode.h"
#include "runtime/xmalloc.h"

namespace {

// Each assignment drops the old buffer, works out how much room the result needs, takes a fresh
// buffer with one more character, lets a converter write into it and ends the text at the count
// the converter reports, clamped to the room. The UTF-16 and UTF-32 forms measure first through
// _nConvertCounted, which hands over to _nConvertInto; the ANSI string's UTF-8 forms either copy
// or go straight to _nConvertInto with a bound taken from the source length. Because the old
// buffer goes first, a source must not lie in a buffer that this string alone holds. The bCreateY
// pair works the other way: it leaves the string as it is and gives the caller a heap block to
// free.
constexpr UINT kCodePageUTF8 = 65001;
constexpr UINT kCodePageWestern = 1252;

// Saturates instead of casting directly: a length above INT_MAX would turn negative and pass for
// an empty text.
int TextLength(const char* text) { return static_cast<int>(std::min<size_t>(std::strlen(text), INT_MAX)); }
int TextLength(const wchar_t* text) { return static_cast<int>(std::min<size_t>(std::wcslen(text), INT_MAX)); }

// Takes 64 bits so that a sum such as extra + n + 1 arrives unwrapped; once it passes, the cast to
// int in the callers loses nothing.
bool RoomInRange(int64_t room) { return room >= 1 && room <= STRMEM_MAX_REQUEST; }

}  // namespace

// ---- Wide strings ----

template <typename T>
int CXYString<T>::__nConversion(const char* src, int n, int extra, UINT codePage,
                                DWORD flags) requires kWide {
  ReleaseDynStr();
  if (src != nullptr && n == -1) n = TextLength(src);
  // Tested after -1 has been replaced by the real length, so any other negative n counts as empty.
  // The string is already null here, which makes a null source a way to clear it.
  if (src == nullptr || n <= 0 || extra < 0) return STRMEM_OK;
  bool table = codePage == kCodePageWestern && flags == 0;
  if (codePage == kCodePageUTF8 && flags == 0) {
    // One pass: each UTF-8 sequence, or each byte that starts none, gives
    // one wide character, so n characters are room enough.
    int64_t room = static_cast<int64_t>(extra) + n + 1;
    if (!RoomInRange(room)) return STRMEM_ERR_SIZE;
    if (int result = __nNew(static_cast<int>(room), nullptr, 0, 0)) return result;
    // The ASCII start widened here; the converter takes the rest, if any.
    T* out = _psz();
    int ascii = 0;
    while (ascii < n && static_cast<unsigned char>(src[ascii]) < 0x80) {
      out[ascii] = static_cast<T>(src[ascii]);
      ++ascii;
    }
    int written = ascii;
    if (ascii < n) {
      // For the bytes 61 C3 A9, n is 3 and the loop stops at ascii = 1; the converter then gets 2
      // bytes and room for 2 characters, writes 1, and the text ends after 2.
      const int rest = MultiByteToWideChar(codePage, 0, src + ascii, n - ascii, out + ascii, n - ascii);
      // A failed conversion of the rest adds nothing, so the ASCII start is kept and the answer is
      // still STRMEM_OK.
      written += std::max(rest, 0);
    }
    _SetLength(static_cast<size_t>(std::clamp(written, 0, n)));
    return STRMEM_OK;
  }
  // The 1252 table gives one character per byte, so n is already the count; any other case asks
  // the converter to measure, with the same flags as the writing call below.
  int count = table ? n : MultiByteToWideChar(codePage, flags, src, n, nullptr, 0);
  int64_t room = static_cast<int64_t>(extra) + count + 1;
  if (!RoomInRange(room)) return STRMEM_ERR_SIZE;
  if (int result = __nNew(static_cast<int>(room), nullptr, 0, 0)) return result;
  // A count of 0 must not reach the converter again: a size of 0 asks it to measure, not to write.
  // The buffer then stays allocated with an empty text.
  int written = count == 0 ? 0
                : table    ? STR_CP1252ToWideChar(src, n, _psz(), count)
                           : MultiByteToWideChar(codePage, flags, src, n, _psz(), count);
  _SetLength(static_cast<size_t>(std::clamp(written, 0, count)));
  return STRMEM_OK;
}

// ---- ANSI strings ----

template <typename T>
int CXYString<T>::__nConversion(const wchar_t* src, int n, int extra, UINT codePage, DWORD flags,
                                const char* defaultText) requires(!kWide) {
  ReleaseDynStr();
  if (src != nullptr && n == -1) n = TextLength(src);
  if (src == nullptr || n <= 0 || extra < 0) return STRMEM_OK;
  // Both calls must get the same flags and default text, or the measured count would not fit what
  // is written. A euro sign into UTF-8 counts 3, so with extra = 0 the buffer has room for 4.
  int count = WideCharToMultiByte(codePage, flags, src, n, nullptr, 0, defaultText, nullptr);
  int64_t room = static_cast<int64_t>(extra) + count + 1;
  if (!RoomInRange(room)) return STRMEM_ERR_SIZE;
  if (int result = __nNew(static_cast<int>(room), nullptr, 0, 0)) return result;
  int written =
      count == 0 ? 0 : WideCharToMultiByte(codePage, flags, src, n, _psz(), count, defaultText, nullptr);
  _SetLength(static_cast<size_t>(std::clamp(written, 0, count)));
  return STRMEM_OK;
}

// Allocates `room` units for a conversion that then writes at most
// room - 1 of them through `convert`; the text is what it wrote, and
// nothing written answers STRMEM_ERR_CONVERSION with the empty buffer kept.
template <typename T>
template <typename Convert>
int CXYString<T>::_nConvertInto(int64_t room, Convert convert) {
  if (!RoomInRange(room)) return STRMEM_ERR_SIZE;
  if (int result = __nNew(static_cast<int>(room), nullptr, 0, 0)) return result;
  int written = convert(_psz(), static_cast<int>(room - 1));
  _SetLength(static_cast<size_t>(std::clamp(written, 0, static_cast<int>(room - 1))));
  // Tests the converter's own answer, not the clamped length, so a negative answer is an error
  // too.
  return written > 0 ? STRMEM_OK : STRMEM_ERR_CONVERSION;
}

// On an ANSI string the converter may write at most n bytes, one per source byte. usedDefault is
// handed on only in that branch; for a wide string, an empty source or code page 65001 it is left
// untouched.
template <typename T>
int CXYString<T>::nAffecteUTF8(const char* src, int n, UINT codePage, DWORD flags, const char* defaultText,
                               BOOL* usedDefault) {
  if constexpr (kWide) {
    return __nConversion(src, n, 0, kCodePageUTF8, 0);
  } else {
    ReleaseDynStr();
    if (src != nullptr && n == -1) n = TextLength(src);
    if (src == nullptr || n < 1) return STRMEM_OK;
    if (codePage == kCodePageUTF8) return nAffecte(src, n);
    return _nConvertInto(static_cast<int64_t>(n) + 1, [&](char* out, int room) {
      return UTF8ToMultiByte(codePage, src, n, out, room, flags, defaultText, usedDefault);
    });
  }
}

// Runs the same callable twice, so it must give the same result for the same source. A count of 5
// allocates 6 and offers 5 to the second call. A count of 0 or less allocates 1, and the wrapper
// answers 0 without calling the converter, whose size of 0 would mean measuring again; the caller
// then gets STRMEM_ERR_CONVERSION.
template <typename T>
template <typename Convert>
int CXYString<T>::_nConvertCounted(Convert convert) {
  int count = convert(nullptr, 0);
  return _nConvertInto(static_cast<int64_t>(std::max(count, 0)) + 1,
                       [&](T* out, int room) { return room == 0 ? 0 : convert(out, room); });
}

template <typename T>
int CXYString<T>::nAffecteUTF16(const unsigned short* src, int n, UINT codePage, DWORD flags,
                                const char* defaultText) {
  ReleaseDynStr();
  if (src == nullptr || n < 1) return STRMEM_OK;
  if constexpr (kWide) {
    (void)codePage, (void)flags, (void)defaultText;
    // Measured because n counts units, not characters: the pair D83D DE00 is two units but one
    // wide character.
    return _nConvertCounted([&](wchar_t* out, int room) { return UTF16ToWideChar(src, n, out, room); });
  } else {
    return _nConvertCounted([&](char* out, int room) {
      return UTF16ToMultiByte(codePage, flags, src, n, out, room, defaultText, nullptr);
    });
  }
}

template <typename T>
int CXYString<T>::nAffecteUTF32(const uint32_t* src, int n, UINT codePage, DWORD flags,
                                const char* defaultText) {
  ReleaseDynStr();
  if (src == nullptr || n < 1) return STRMEM_OK;
  if constexpr (kWide) {
    (void)codePage, (void)flags, (void)defaultText;
    return _nConvertCounted([&](wchar_t* out, int room) { return UTF32ToWideChar(src, n, out, room); });
  } else {
    // The platform's wide characters are UTF-32.
    const auto* wide = reinterpret_cast<const wchar_t*>(src);
    return _nConvertCounted([&](char* out, int room) {
      return WideCharToMultiByte(codePage, flags, wide, n, out, room, defaultText, nullptr);
    });
  }
}

template <typename T>
int CXYString<T>::nAffecteToUTF8(const wchar_t* wide, int n) {
  if constexpr (kWide) {
    (void)wide, (void)n;
    return STRMEM_OK;
  } else {
    return __nConversion(wide, n, 0, kCodePageUTF8, 0, nullptr);
  }
}

template <typename T>
int CXYString<T>::nAffecteToUTF8(const char* ansi, int n, UINT codePage) {
  if constexpr (kWide) {
    (void)ansi, (void)n, (void)codePage;
    return STRMEM_OK;
  } else {
    ReleaseDynStr();
    if (ansi != nullptr && n == -1) n = TextLength(ansi);
    if (ansi == nullptr || n < 1) return STRMEM_OK;
    if (codePage == kCodePageUTF8) return nAffecte(ansi, n);
    // No counting pass: a byte of a code page takes at most 4 UTF-8 bytes.
    return _nConvertInto(4 * static_cast<int64_t>(n) + 1, [&](char* out, int room) {
      return MultiByteToUTF8(codePage, ansi, n, out, room, 0);
    });
  }
}

template <typename T>
BOOL CXYString<T>::bCreateY(char** out, UINT codePage) const requires kWide {
  *out = nullptr;
  int length = nGetLongueur();
  if (length == 0) return TRUE;
  if (!bTermineParBourrage() || codePage == kCodePageUTF8) {
    int size = 0;
    return STR_WCharToChar_AnyCodepage(_psz(), length, out, &size, codePage) ? TRUE : FALSE;
  }
  // The filler has no character in the code page: convert the text before
  // it, then end with its byte.
  int count =
      length == 1 ? 0 : WideCharToMultiByte(codePage, 0, _psz(), length - 1, nullptr, 0, nullptr, nullptr);
  // With a length above 1 there was text to convert, so a count of 0 is a failure; with a length
  // of 1 the text is the filler alone and 0 is right.
  if (count == 0 && length > 1) return FALSE;
  // The two extra bytes hold the filler and the NUL. For "ab" and the filler, count is 2 and the 4
  // bytes end up as 61 62 FF 00.
  auto* block = static_cast<char*>(XMALLOC_pNew_(static_cast<size_t>(count) + 2));
  if (block == nullptr) return FALSE;
  int written = 0;
  if (count != 0) {
    written = WideCharToMultiByte(codePage, 0, _psz(), length - 1, block, count + 1, nullptr, nullptr);
    if (written <= 0) {
      XMALLOC_Del_(block);
      return FALSE;
    }
  }
  block[written] = static_cast<char>(0xFF);
  block[written + 1] = 0;
  *out = block;
  return TRUE;
}

template <typename T>
BOOL CXYString<T>::bCreateY(wchar_t** out, UINT codePage) const requires(!kWide) {
  *out = nullptr;
  int length = nGetLongueur();
  if (length == 0) return TRUE;
  int count = 0;
  if (!STR_CharToWChar_AnyCodepage(_psz(), length, codePage, out, &count, 0)) return FALSE;
  // The converter treated the byte 0xFF as an ordinary character, which in code page 1252 is
  // U+00FF; that last character is replaced by the wide filler so the mark survives.
  if (bTermineParBourrage() && codePage != kCodePageUTF8 && count > 0) {
    (*out)[count - 1] = CXYString<wchar_t>::kFiller;
  }
  return TRUE;
}

// The members defined here, for both character types (the class itself is
// instantiated beside the buffer management).
template int CXYString<wchar_t>::__nConversion(const char*, int, int, UINT, DWORD);
template int CXYString<char>::__nConversion(const wchar_t*, int, int, UINT, DWORD, const char*);
template BOOL CXYString<wchar_t>::bCreateY(char**, UINT) const;
template BOOL CXYString<char>::bCreateY(wchar_t**, UINT) const;
// These five have no requires clause, so both types get them; the constrained members above are
// named for their one type. The header's extern template stops callers from instantiating members
// themselves, so a converting member added here needs a line of its own to link.
#define OV_INSTANTIATE_BOTH(T)                                                                    \
  template int CXYString<T>::nAffecteUTF8(const char*, int, UINT, DWORD, const char*, BOOL*);     \
  template int CXYString<T>::nAffecteUTF16(const unsigned short*, int, UINT, DWORD, const char*); \
  template int CXYString<T>::nAffecteUTF32(const uint32_t*, int, UINT, DWORD, const char*);       \
  template int CXYString<T>::nAffecteToUTF8(const wchar_t*, int);                                 \
  template int CXYString<T>::nAffecteToUTF8(const char*, int, UINT);
OV_INSTANTIATE_BOTH(char)
OV_INSTANTIATE_BOTH(wchar_t)
#undef OV_INSTANTIATE_BOTH
