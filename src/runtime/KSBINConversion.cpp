// The converting assignments of CKSBIN: text of a code page stored as wide
// characters, wide characters stored as bytes of a code page.
#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

#include "runtime/GestionMultilangue.h"
#include "runtime/KSBIN.h"
#include "runtime/XYString.h"

namespace {

// Named because nAffecteToANSI treats this target differently: the filler byte is not used for it,
// and the text goes through the plain conversion.
constexpr UINT kCodePageUTF8 = 65001;

}  // namespace

// Converts in two passes: the first call has no output buffer and just measures, the second fills
// a block of the measured size. ReleaseDynStr runs before the arguments are checked, so text must
// not point into this buffer, and null or empty input ends as STRMEM_OK with nothing assigned.
int CKSBIN::nAffecteToUNICODE(const char* text, int n, UINT codePage, DWORD flags) {
  ReleaseDynStr();
  // A count of -1 means terminated text. The length is capped at INT_MAX before the cast, since a
  // larger one could turn negative.
  if (text != nullptr && n == -1) n = static_cast<int>(std::min<size_t>(std::strlen(text), INT_MAX));
  if (text == nullptr || n <= 0) return STRMEM_OK;
  int count = MultiByteToWideChar(codePage, flags, text, n, nullptr, 0);
  if (count <= 0) return STRMEM_ERR_CONVERSION;
  // Dividing the limit, rather than multiplying count, keeps the byte size passed to _nNew below
  // from overflowing int.
  if (count > STRMEM_MAX_REQUEST / static_cast<int>(sizeof(wchar_t))) return STRMEM_ERR_SIZE;
  if (int result = _nNew(count * static_cast<int>(sizeof(wchar_t)), nullptr, 0, 0)) return result;
  int written = MultiByteToWideChar(codePage, flags, text, n, reinterpret_cast<wchar_t*>(_pby()), count);
  if (written <= 0) return STRMEM_ERR_CONVERSION;
  _SetLength(static_cast<size_t>(std::min(written, count)) * sizeof(wchar_t));
  return STRMEM_OK;
}

int CKSBIN::nAffecteToANSI(const wchar_t* wide, int n, UINT codePage, DWORD flags, const char* defaultText,
                           BOOL* usedDefault, int extra) {
  ReleaseDynStr();
  if (wide != nullptr && n == -1) n = static_cast<int>(std::min<size_t>(std::wcslen(wide), INT_MAX));
  if (wide == nullptr || n <= 0 || extra < 0) return STRMEM_OK;
  // The measuring pass gets null for usedDefault, so the caller's flag is written by the real
  // conversion alone.
  int count = WideCharToMultiByte(codePage, flags, wide, n, nullptr, 0, defaultText, nullptr);
  if (count <= 0) return STRMEM_ERR_CONVERSION;
  // Summed in 64 bits because extra and count may each be near INT_MAX. The extra bytes are
  // reserved but left out of the length set below.
  int64_t room = static_cast<int64_t>(extra) + count;
  if (room > STRMEM_MAX_REQUEST) return STRMEM_ERR_SIZE;
  if (int result = _nNew(static_cast<int>(room), nullptr, 0, 0)) return result;
  int written = WideCharToMultiByte(codePage, flags, wide, n, reinterpret_cast<char*>(_pby()), count,
                                    defaultText, usedDefault);
  if (written <= 0) return STRMEM_ERR_CONVERSION;
  _SetLength(static_cast<size_t>(std::min(written, count)));
  return STRMEM_OK;
}

int CKSBIN::nAffecteToANSI(const CKSBIN& source, UINT codePage, DWORD flags, const char* defaultText,
                           BOOL* usedDefault) {
  CKSBIN held(source);  // the source may be this very buffer
  int length = held.nGetLongueur() / static_cast<int>(sizeof(wchar_t));
  const auto* wide = reinterpret_cast<const wchar_t*>(held._pby());
  bool filler = (held.dwGetFlags() & STRMEM_FLAG_FILLER) != 0 && length >= 1 &&
                wide[length - 1] == CXYString<wchar_t>::kFiller && codePage != kCodePageUTF8;
  if (!filler) return nAffecteToANSI(wide, length, codePage, flags, defaultText, usedDefault, 0);
  // The byte 0xFF stands for the filler, which no code page can convert.
  const BYTE fillerByte = 0xFF;
  // With the filler alone there is no text to convert, so usedDefault is not written on this path.
  if (length == 1) {
    ReleaseDynStr();
    if (int result = nAssign(&fillerByte, 1, 0)) return result;
  } else {
    // The filler is held back and one byte is reserved for it: 4 wide characters convert as 3, and
    // the concatenation then has room for 0xFF.
    if (int result = nAffecteToANSI(wide, length - 1, codePage, flags, defaultText, usedDefault, 1)) {
      return result;
    }
    if (int result = nConcat(&fillerByte, 1)) return result;
  }
  s_pHeader(_pby())->flags = STRMEM_FLAG_FILLER;
  return STRMEM_OK;
}

// Goes through wide text because the system calls convert only between a code page and wide
// characters. This buffer is touched after text has been read in full.
int CKSBIN::nAffecteANSIToANSI(const char* text, int n, UINT fromCodePage, UINT toCodePage) {
  CXYString<wchar_t> wide;
  if (int result = wide.__nConversion(text, n, 0, fromCodePage, 0)) {
    ReleaseDynStr();
    return result;
  }
  return nAffecteToANSI(wide.pszGet(), wide.nGetLongueur(), toCodePage, 0, nullptr, nullptr, 0);
}
