/*
 * Implements a string over a shared, reference-counted buffer, for narrow and wide characters.
 * Writers first obtain a buffer of their own with __nPrepareModification, then change the
 * characters, then call _SetLength; skipping the first step would alter every string sharing the
 * buffer. An empty string normally has no buffer at all, so _psz() may be null and is tested
 * before use. Sizes are counted in characters here and converted to bytes for the underlying
 * memory functions. Methods that can fail return STRMEM_OK or an error code.
 */
#include "runtime/XYString.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

#include "runtime/WinPrintf.h"

namespace {

size_t TextLength(const char* text) { return std::strlen(text); }
size_t TextLength(const wchar_t* text) { return std::wcslen(text); }

// Lengths above this are out of range anyway; keeps int arithmetic safe.
int ClampedLength(size_t length) {
  return length > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
}

alignas(wchar_t) const wchar_t kEmptyWide[1] = {0};

}  // namespace

template <>
const char* const CXYString<char>::ChaineVide = CBaseStrMem::ChaineVide;
template <>
const wchar_t* const CXYString<wchar_t>::ChaineVide = kEmptyWide;

template <typename T>
CXYString<T>::CXYString(const T* text) {
  // Null and empty texts allocate nothing. A constructor cannot return the result of nAffecte, so
  // a caller that must detect a failed allocation should call nAffecte itself.
  if (text != nullptr && text[0] != 0) nAffecte(text, -1);
}

template <typename T>
bool CXYString<T>::bTermineParBourrage() const {
  int length = nGetLongueur();
  // The flag alone is not enough: the last character must still be the filler.
  return (dwGetFlags() & STRMEM_FLAG_FILLER) != 0 && length >= 1 && _psz()[length - 1] == kFiller;
}

template <typename T>
BOOL CXYString<T>::bCommencePar(const T* text) const {
  if (text == nullptr || text[0] == 0) return TRUE;
  size_t length = TextLength(text);
  // A longer prefix is refused first, because the comparison would otherwise read past the end of
  // the text.
  if (length > static_cast<size_t>(nGetLongueur())) return FALSE;
  return std::memcmp(_psz(), text, length * sizeof(T)) == 0 ? TRUE : FALSE;
}

template <typename T>
int CXYString<T>::__nNew(int n, const T* src, int m, unsigned) {
  if (n == 0) return STRMEM_OK;
  if (n < 0 || n > STRMEM_MAX_REQUEST) return STRMEM_ERR_SIZE;
  // `n` is the size asked for and `m` the part to copy, limited to 0..n: with n = 10 and m = 4,
  // ten characters are reserved and four copied.
  size_t copied = src == nullptr ? 0 : static_cast<size_t>(std::clamp(m, 0, n));
  return s_nReplaceByCopy(ppData(), src, copied * sizeof(T), static_cast<size_t>(n) * sizeof(T), true);
}

template <typename T>
int CXYString<T>::__nPrepareModification(int n) {
  if (n < 0) return STRMEM_ERR_SIZE;
  // A buffer that is held alone and large enough is used as it is, with no copy and its length
  // unchanged.
  if (_psz() != nullptr && s_bExclusive(_psz()) && nGetCapacite() >= n) return STRMEM_OK;
  if (n > STRMEM_MAX_REQUEST) return STRMEM_ERR_SIZE;
  if (int result = s_nPrepare(ppData(), static_cast<size_t>(n) * sizeof(T), true)) return result;
  // A shared text copied short needs its terminator again.
  if (_psz() != nullptr) _SetLength(static_cast<size_t>(nGetLongueur()));
  return STRMEM_OK;
}

template <typename T>
int CXYString<T>::_nSetLengthElsewhere(int n) {
  if (_psz() == nullptr) return __nNew(n, nullptr, 0, 0);
  return __nPrepareModification(n);
}

template <typename T>
void CXYString<T>::_SetUtilLengthElsewhere(int n) {
  if (_psz() == nullptr || n < 0) return;
  if (n == 0) {
    ReleaseDynStr();
    return;
  }
  // The length belongs to the buffer, so a shared one must be copied before it is changed. If that
  // fails, the length stays as it was.
  if (!s_bExclusive(_psz()) && __nPrepareModification(n) != 0) return;
  if (_psz() == nullptr) return;
  // The length cannot exceed the capacity, so a request above it is cut down.
  _SetLength(static_cast<size_t>(std::min(n, nGetCapacite())));
}

template <typename T>
int CXYString<T>::nConcat(const T* src, int n) {
  if (n <= 0 || src == nullptr) return STRMEM_OK;
  if (_psz() == nullptr) return __nNew(n, src, n, 0);
  int length = nGetLongueur();
  // Added in 64 bits, so two large lengths cannot overflow before the limit is tested.
  int64_t total = static_cast<int64_t>(length) + n;
  if (total > STRMEM_MAX_REQUEST) return STRMEM_ERR_SIZE;
  // Text taken from this very buffer: keep that buffer alive and unchanged
  // (the extra reference makes the preparation copy it) until it is read.
  CXYString pin;
  if (s_bInside(_psz(), src)) pin = *this;
  if (int result = __nPrepareModification(static_cast<int>(total))) return result;
  // The old end of the text is about to become its middle, so a filler there no longer counts as
  // trailing.
  s_pHeader(_psz())->flags &= ~STRMEM_FLAG_FILLER;
  // `length` was taken before the preparation, so the new text lands right behind the old one.
  // Appending the "bc" of "abc" to itself reads from the pinned buffer and gives "abcbc".
  std::memcpy(_psz() + length, src, static_cast<size_t>(n) * sizeof(T));
  _SetLength(static_cast<size_t>(total));
  return STRMEM_OK;
}

template <typename T>
int CXYString<T>::nConcat(const T* src) {
  if (src == nullptr) return STRMEM_OK;
  return nConcat(src, ClampedLength(TextLength(src)));
}

template <typename T>
int CXYString<T>::nConcat(const CXYString& other) {
  int added = other.nGetLongueur();
  if (added == 0) return STRMEM_OK;
  if (bEstVide()) {
    // An empty string takes over the other by assignment instead of appending; the address test
    // leaves self-assignment out.
    if (&other != this) *this = other;
    return STRMEM_OK;
  }
  int length = nGetLongueur();
  int64_t total = static_cast<int64_t>(length) + added;
  if (total > STRMEM_MAX_REQUEST) return STRMEM_ERR_SIZE;
  // Holding the other's buffer keeps it intact even when it is this one.
  CXYString source(other);
  if (int result = __nPrepareModification(static_cast<int>(total))) return result;
  std::memcpy(_psz() + length, source._psz(), static_cast<size_t>(added) * sizeof(T));
  _SetLength(static_cast<size_t>(total));
  STStrMemHeader* header = s_pHeader(_psz());
  // The filler state follows the text that is now at the end, so it is taken from the appended
  // string and not from the old one.
  header->flags = (header->flags & ~STRMEM_FLAG_FILLER) | (source.dwGetFlags() & STRMEM_FLAG_FILLER);
  return STRMEM_OK;
}

template <typename T>
void CXYString<T>::Supprime(int pos, int n) {
  int length = nGetLongueur();
  if (_psz() == nullptr || pos < 0 || pos >= length || n <= 0) return;
  if (pos == 0 && n >= length) {
    // Removing everything drops the buffer instead of keeping one of length zero.
    ReleaseDynStr();
    return;
  }
  if (__nPrepareModification(length) != 0) return;
  // Limited to what follows `pos`: length 5, pos 3 and n 10 remove 2 characters. Limiting before
  // any addition also avoids overflow with a huge `n`.
  n = std::min(n, length - pos);
  // The two ranges can overlap, which memmove allows and memcpy does not.
  std::memmove(_psz() + pos, _psz() + pos + n, static_cast<size_t>(length - pos - n) * sizeof(T));
  _SetLength(static_cast<size_t>(length - n));
}

template <typename T>
int CXYString<T>::nAffecte(const T* src, int n) {
  // -1 means "measure the text". Any other negative length is treated like 0 and empties the
  // string.
  if (src != nullptr && n == -1) n = ClampedLength(TextLength(src));
  if (src == nullptr || n <= 0) {
    ReleaseDynStr();
    return STRMEM_OK;
  }
  if (n > STRMEM_MAX_REQUEST) return STRMEM_ERR_SIZE;
  size_t bytes = static_cast<size_t>(n) * sizeof(T);
  // The present buffer is reused only if held alone. A source inside it is acceptable when the
  // capacity suffices, since memmove copes with overlap; if the buffer had to grow, the source
  // could move or vanish, so a new buffer is filled instead.
  bool reuse = _psz() != nullptr && s_bExclusive(_psz()) && (nGetCapacite() >= n || !s_bInside(_psz(), src));
  if (!reuse) return s_nReplaceByCopy(ppData(), src, bytes, bytes, true);
  if (int result = __nPrepareModification(n)) return result;
  std::memmove(_psz(), src, bytes);
  _SetLength(static_cast<size_t>(n));
  return STRMEM_OK;
}

template <typename T>
int CXYString<T>::__nGetLongueurMultiple(int count, va_list args, int* lengths) requires kWide {
  va_list walk;
  // Walking a copy leaves `args` at the first text for the caller's later passes.
  va_copy(walk, args);
  int64_t sum = 0;
  for (int i = 0; i < count; ++i) {
    const wchar_t* text = va_arg(walk, const wchar_t*);
    int length = text == nullptr ? 0 : ClampedLength(TextLength(text));
    if (lengths != nullptr) lengths[i] = length;
    // The sum stops at INT32_MAX instead of wrapping, so an enormous total cannot come back as a
    // small or negative length.
    sum = std::min<int64_t>(sum + length, INT32_MAX);
  }
  va_end(walk);
  return static_cast<int>(sum);
}

template <typename T>
int CXYString<T>::__nAffecteMultipleArgList(int count, va_list args) requires kWide {
  // Up to this many lengths are kept; beyond, each text is measured again
  // when it is copied rather than allocating a table.
  constexpr int kKeptLengths = 16;
  int kept[kKeptLengths];
  int* lengths = count <= kKeptLengths ? kept : nullptr;
  int sum = count <= 0 ? 0 : __nGetLongueurMultiple(count, args, lengths);
  // The old text is dropped in both cases, so after a size error the string is empty and not
  // unchanged.
  if (sum == 0 || sum > STRMEM_MAX_REQUEST) {
    ReleaseDynStr();
    return sum == 0 ? STRMEM_OK : STRMEM_ERR_SIZE;
  }
  // A text that lies in this buffer must survive until it is copied: the
  // result then goes to a fresh buffer and the old one is dropped after.
  bool inside = false;
  va_list walk;
  va_copy(walk, args);
  for (int i = 0; i < count; ++i) {
    if (s_bInside(_psz(), va_arg(walk, const wchar_t*))) inside = true;
  }
  va_end(walk);
  CXYString pin;
  if (inside) pin = std::move(*this);
  // All the room is reserved once, so the copies below need no further size check.
  if (int result = nSetLength(sum)) {
    ReleaseDynStr();
    return result;
  }
  size_t at = 0;
  for (int i = 0; i < count; ++i) {
    // Read for every text, even those of length zero, so that the list stays in step with `i`.
    const wchar_t* text = va_arg(args, const wchar_t*);
    size_t length = lengths != nullptr ? static_cast<size_t>(lengths[i])
                    : text == nullptr  ? 0
                                       : TextLength(text);
    if (length == 0) continue;
    std::memcpy(_psz() + at, text, length * sizeof(T));
    at += length;
  }
  _SetLength(at);
  return STRMEM_OK;
}

template <typename T>
int CXYString<T>::__nAffecteMultiple(int count, ...) requires kWide {
  va_list args;
  va_start(args, count);
  int result = __nAffecteMultipleArgList(count, args);
  va_end(args);
  return result;
}

template <typename T>
int CXYString<T>::nPrintfArgList(const wchar_t* format, va_list args) requires kWide {
  // The old text is released before formatting, so the arguments must not point into it unless
  // something else keeps that buffer alive.
  ReleaseDynStr();
  if (format == nullptr) return STRMEM_OK;
  // The formatter measures its own output: a length estimated from the
  // format alone is no bound on what it writes.
  va_list measured;
  va_copy(measured, args);
  // The list is needed twice, first to measure and then to write; the first pass uses a copy
  // because reading a list consumes it.
  int length = vscwprintfWin(format, measured);
  va_end(measured);
  if (length < 0) return STRMEM_ERR_CONVERSION;
  if (length == 0) return STRMEM_OK;
  // The extra character is room for the formatter's terminator. Formatting 42 with "%d" measures
  // 2, reserves 3 and then sets the length back to the 2 characters written.
  if (int result = nSetLength(length + 1)) return result;
  int written = vsnwprintfWin(_psz(), static_cast<size_t>(length) + 1, format, args);
  if (written < 0) {
    ReleaseDynStr();
    return STRMEM_ERR_CONVERSION;
  }
  SetUtilLength(written);
  return STRMEM_OK;
}

template <typename T>
int CXYString<T>::printf(const wchar_t* format, ...) requires kWide {
  va_list args;
  va_start(args, format);
  int result = nPrintfArgList(format, args);
  va_end(args);
  return result;
}

// The member definitions are in this source file, so other files can link only against the
// character types instantiated here. Members marked `requires kWide` are left out of the narrow
// version.
template class CXYString<char>;
template class CXYString<wchar_t>;
