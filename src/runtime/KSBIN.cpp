/*
 * Implements the byte buffer on the shared, counted blocks of the base class. A change typically
 * checks the size, makes the buffer exclusive with enough room, then writes the bytes and finally
 * the length. Where an argument may be this very buffer, a local copy holds a reference: it keeps
 * the old bytes alive and makes the preparation work on a copy. Some operations instead build the
 * result aside and move it in last, so a failed allocation leaves the old value in place.
 */
#include "runtime/KSBIN.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

CKSBIN::CKSBIN(const void* data, int n) { nAssignInit(data, n); }

int CKSBIN::_nNew(int n, const void* src, int m, unsigned) {
  // A size of 0 allocates nothing and leaves the current buffer as it is; callers that want it
  // empty release it themselves.
  if (n == 0) return STRMEM_OK;
  if (n < 0 || n > STRMEM_MAX_REQUEST) return STRMEM_ERR_SIZE;
  size_t copied = src == nullptr ? 0 : static_cast<size_t>(std::clamp(m, 0, n));
  return s_nReplaceByCopy(ppData(), src, copied, static_cast<size_t>(n), false);
}

void CKSBIN::__FillDynBin(const void* src, int n, int pos) {
  if (src == nullptr || _pby() == nullptr || n < 0 || pos < 0) return;
  // Summed in 64 bits, since two large int values could overflow and pass the test.
  if (!s_bExclusive(_pby()) || static_cast<int64_t>(pos) + n > nGetCapacite()) return;
  std::memmove(_pby() + pos, src, static_cast<size_t>(n));
  _SetLength(static_cast<size_t>(pos) + static_cast<size_t>(n));
}

int CKSBIN::__nPrepareModification(int n, unsigned) {
  if (n < 0) return STRMEM_ERR_SIZE;
  // A buffer held alone that is large enough needs no allocation, so this returns before the limit
  // on requests is tested.
  if (_pby() != nullptr && s_bExclusive(_pby()) && nGetCapacite() >= n) return STRMEM_OK;
  if (n > STRMEM_MAX_REQUEST) return STRMEM_ERR_SIZE;
  return s_nPrepare(ppData(), static_cast<size_t>(n), false);
}

int CKSBIN::nSetSize(int n, unsigned options) {
  if (_pby() == nullptr) {
    if (int result = _nNew(n, nullptr, 0, options)) return result;
  } else if (int result = __nPrepareModification(n, options)) {
    return result;
  }
  // For n = 0 there may be no buffer at all, and so no header to hold a length.
  if (_pby() != nullptr) _SetLength(static_cast<size_t>(n));
  return STRMEM_OK;
}

int CKSBIN::nSetMemorySize(int n, unsigned options) {
  if (_pby() == nullptr) return _nNew(n, nullptr, 0, options);
  return __nPrepareModification(n, options);
}

void CKSBIN::SetUtilSize(int n) {
  if (_pby() == nullptr || n < 0) return;
  if (!s_bExclusive(_pby()) && __nPrepareModification(n, 0) != 0) return;
  // Preparing a shared buffer for 0 bytes leaves none, so the pointer is tested again.
  if (_pby() == nullptr) return;
  _SetLength(static_cast<size_t>(std::min(n, nGetCapacite())));
}

int CKSBIN::nAssignInit(const void* data, int n) {
  // The old buffer goes before data is read, so data must not depend on it. A negative n is then
  // refused by _nNew, with the buffer already empty.
  ReleaseDynStr();
  if (data == nullptr || n == 0) return STRMEM_OK;
  return _nNew(n, data, n, 0);
}

int CKSBIN::Assign(const CKSBIN& other, int n) {
  if (n == 0) {
    ReleaseDynStr();
    return STRMEM_OK;
  }
  int result = _Assign(other, n);
  // The cut can fail after the other's buffer is already shared; releasing it keeps the uncut
  // bytes from passing for the result.
  if (result != STRMEM_OK) ReleaseDynStr();
  return result;
}

int CKSBIN::_Assign(const CKSBIN& other, int n) {
  if (other._pby() == nullptr) return STRMEM_OK;
  *this = other;
  return Tronque(n);
}

int CKSBIN::Tronque(int n) {
  int length = nGetLongueur();
  if (n < 0 || n > length) return STRMEM_OK;
  // Cutting to the present length still has work to do when the filler flag is set: with length 5
  // and n = 5 the bytes stay and the flag is cleared below.
  if (n == length && (dwGetFlags() & STRMEM_FLAG_FILLER) == 0) return STRMEM_OK;
  if (!s_bExclusive(_pby())) {
    if (n == 0) {
      ReleaseDynStr();
      return STRMEM_OK;
    }
    return s_nReplaceByCopy(ppData(), _pby(), static_cast<size_t>(n), 0, false);
  }
  s_pHeader(_pby())->flags &= ~STRMEM_FLAG_FILLER;
  _SetLength(static_cast<size_t>(n));
  return STRMEM_OK;
}

void CKSBIN::Take(CKSBIN& other) {
  if (&other == this) return;
  *this = std::move(other);
}

int CKSBIN::nAssign(const void* data, int n, unsigned options) {
  if (n < 0 || n > STRMEM_MAX_REQUEST) return STRMEM_ERR_SIZE;
  if (n == 0 || data == nullptr) {
    ReleaseDynStr();
    return STRMEM_OK;
  }
  size_t bytes = static_cast<size_t>(n);
  // Growing may move the block, so data lying inside it must not be read afterwards; that case
  // takes the copying path. When the room suffices the block stays put, and memmove copes with the
  // overlap.
  bool reuse = _pby() != nullptr && s_bExclusive(_pby()) && (nGetCapacite() >= n || !s_bInside(_pby(), data));
  if (!reuse) return s_nReplaceByCopy(ppData(), data, bytes, bytes, false);
  if (int result = __nPrepareModification(n, options)) return result;
  std::memmove(_pby(), data, bytes);
  _SetLength(bytes);
  return STRMEM_OK;
}

// The local copy keeps the source bytes when src is this buffer. The total is computed in 64 bits:
// 100000 bytes repeated 100000 times is 10000000000, which an int cannot hold but the limit test
// refuses.
int CKSBIN::nRepete(const CKSBIN& src, int count) {
  CKSBIN source(src);
  int64_t total = count <= 0 ? 0 : static_cast<int64_t>(source.nGetLongueur()) * count;
  if (total == 0) {
    ReleaseDynStr();
    return STRMEM_OK;
  }
  if (total > STRMEM_MAX_REQUEST) return STRMEM_ERR_SIZE;
  CKSBIN result;
  if (int code = result._nNew(static_cast<int>(total), nullptr, 0, 0)) return code;
  size_t length = static_cast<size_t>(source.nGetLongueur());
  for (int i = 0; i < count; ++i) std::memcpy(result._pby() + i * length, source._pby(), length);
  result._SetLength(static_cast<size_t>(total));
  *this = std::move(result);
  return STRMEM_OK;
}

int CKSBIN::_nConcat2(const void* first, size_t firstSize, const void* second, size_t secondSize) {
  size_t length = s_nLength(_pby());
  size_t total = length + firstSize + secondSize;
  // Tested before anything is touched, so a sum that is too large leaves the buffer unchanged.
  if (total > static_cast<size_t>(STRMEM_MAX_REQUEST)) return STRMEM_ERR_SIZE;
  // An empty shared buffer is not worth copying, nor are its flags.
  if (length == 0 && !s_bExclusive(_pby())) ReleaseDynStr();
  // Bytes taken from this very buffer: keep it alive and unchanged (the
  // extra reference makes the preparation copy it) until they are read.
  CKSBIN pin;
  if (s_bInside(_pby(), first) || s_bInside(_pby(), second)) pin = *this;
  if (int result = s_nPrepare(ppData(), total, true)) return result;
  // A range of size 0 may come with a null pointer, which memcpy must not be given.
  if (firstSize != 0) std::memcpy(_pby() + length, first, firstSize);
  if (secondSize != 0) std::memcpy(_pby() + length + firstSize, second, secondSize);
  _SetLength(total);
  return STRMEM_OK;
}

int CKSBIN::nConcat(const void* data, int n) {
  if (n < 0) return STRMEM_ERR_SIZE;
  if (n == 0 || data == nullptr) return STRMEM_OK;
  return _nConcat2(data, static_cast<size_t>(n), nullptr, 0);
}

int CKSBIN::nConcatInit(CKSBIN& a, const CKSBIN& b, unsigned options) {
  // Built aside so that a or b may be this very buffer.
  CKSBIN tail(b);
  CKSBIN result;
  if (a.bEstVide()) {
    result = tail;
  } else if ((options & 0x1) != 0) {
    // Decided before the buffer moves. One held alone is taken over and handed back to a if the
    // append fails; a shared one stays with a, and the append works on a copy.
    bool takenAlone = s_bExclusive(a._pby());
    if (takenAlone) {
      result.Take(a);
    } else {
      result = a;
    }
    if (int code = result.nConcat(tail._pby(), tail.nGetLongueur())) {
      if (takenAlone) a.Take(result);
      return code;
    }
  } else if (tail.bEstVide()) {
    result = a;
  } else {
    size_t first = s_nLength(a._pby());
    size_t second = s_nLength(tail._pby());
    if (first + second > static_cast<size_t>(STRMEM_MAX_REQUEST)) return STRMEM_ERR_SIZE;
    if (int code = result._nNew(static_cast<int>(first + second), a._pby(), static_cast<int>(first), 0)) {
      return code;
    }
    // The tail's bytes now end the result, so its filler bit comes along; no other flag of either
    // operand is carried over.
    s_pHeader(result._pby())->flags = tail.dwGetFlags() & STRMEM_FLAG_FILLER;
    std::memcpy(result._pby() + first, tail._pby(), second);
    result._SetLength(first + second);
  }
  *this = std::move(result);
  return STRMEM_OK;
}

int CKSBIN::nConcatSeparateur(const CKSBIN* separator, const CKSBIN* other, int flag) {
  if (other != nullptr && other->bEstVide()) return STRMEM_OK;
  // Held so that both stay intact whatever this change does to this buffer.
  CKSBIN sep = separator != nullptr ? *separator : CKSBIN();
  CKSBIN added = other != nullptr ? *other : CKSBIN();
  // The separator is never doubled. With ";" as separator, "a" and "b" give "a;b", and so do "a;"
  // with "b" and "a" with ";b". Separator and addition go to _nConcat2 together, so a failure
  // cannot leave the separator without its text.
  bool withSeparator = !sep.bEstVide() && !(bEstVide() && flag != 0) && !bTerminePar(*this, sep) &&
                       !(other != nullptr && bCommencePar(added, sep));
  size_t sepSize = withSeparator ? s_nLength(sep._pby()) : 0;
  size_t addedSize = s_nLength(added._pby());
  if (sepSize + addedSize == 0) return STRMEM_OK;
  return _nConcat2(sep._pby(), sepSize, added._pby(), addedSize);
}

int CKSBIN::Remplace(int pos, int n, const CKSBIN& other) {
  int length = nGetLongueur();
  if (_pby() == nullptr || pos < 0 || pos >= length) return STRMEM_OK;
  // A negative n becomes 0, which makes the call a pure insertion at pos.
  n = std::clamp(n, 0, length - pos);
  CKSBIN inserted(other);
  int insertedSize = inserted.nGetLongueur();
  int64_t total = static_cast<int64_t>(length) - n + insertedSize;
  if (total > STRMEM_MAX_REQUEST) return STRMEM_ERR_SIZE;
  // Room for the longer of the old and the new text, so that a shared copy
  // keeps the tail that moves.
  size_t room = static_cast<size_t>(std::max<int64_t>(length, total));
  if (int result = s_nPrepare(ppData(), room, true)) return result;
  // The tail moves first, or a longer insertion would overwrite it. Replacing 3 bytes at 2 of
  // "abcdef" by "XY" gives a total of 5: "f" moves from 5 to 4, then "XY" lands at 2, giving
  // "abXYf".
  std::memmove(_pby() + pos + insertedSize, _pby() + pos + n, static_cast<size_t>(length - pos - n));
  if (insertedSize != 0) {
    std::memcpy(_pby() + pos, inserted._pby(), static_cast<size_t>(insertedSize));
  }
  _SetLength(static_cast<size_t>(total));
  return STRMEM_OK;
}

int CKSBIN::nMilieu(CKSBIN* dest, int pos, int n) const {
  if (dest == nullptr) return STRMEM_OK;
  int length = nGetLongueur();
  if (pos < 0 || pos > length || n == 0) {
    dest->ReleaseDynStr();
    return STRMEM_OK;
  }
  // With length 5 and pos 3, both n = -1 and n = 10 give 2 bytes. At pos = length the result is 0,
  // and nAssign then drops dest's buffer.
  n = n < 0 ? length - pos : std::min(n, length - pos);
  return dest->nAssign(_pby() + pos, n, 0);
}

CKSBIN CKSBIN::clMilieu(int pos, int n) const {
  CKSBIN part;
  // The code cannot be returned here, so a failure looks like an empty part.
  if (nMilieu(&part, pos, n) != STRMEM_OK) part.ReleaseDynStr();
  return part;
}

int CKSBIN::nPos(const void* data, int n, int from) const {
  int length = nGetLongueur();
  // Written as length - n because from + n could overflow. Excluding n <= 0 also matters below: an
  // empty pattern would match at once.
  if (data == nullptr || from < 0 || n <= 0 || length == 0 || from > length - n) return -1;
  const BYTE* begin = _pby() + from;
  const BYTE* end = _pby() + length;
  const BYTE* pattern = static_cast<const BYTE*>(data);
  const BYTE* found = std::search(begin, end, pattern, pattern + n);
  // The position counts from the start of the buffer, not from `from`: "bc" in "abcabc" searched
  // from 2 is found at 4.
  return found == end ? -1 : static_cast<int>(found - _pby());
}

int CKSBIN::nCompare(const CKSBIN& a, const CKSBIN& b) {
  int lengthA = a.nGetLongueur();
  int lengthB = b.nGetLongueur();
  int common = std::min(lengthA, lengthB);
  // memcmp compares as unsigned char.
  int result = common == 0 ? 0 : std::memcmp(a._pby(), b._pby(), static_cast<size_t>(common));
  if (result != 0) return Sign(result);
  // Both lengths are at least 0, so the difference cannot overflow.
  return Sign(lengthA - lengthB);
}

int CKSBIN::nCompare(const CKSBIN& a, const CKSBIN& b, int n) {
  // When either buffer is shorter than n, the whole values are compared: for n = 3, "abcd" equals
  // "abcx", but "ab" is below "abcd".
  if (n >= 0 && a.nGetLongueur() >= n && b.nGetLongueur() >= n) {
    return n == 0 ? 0 : Sign(std::memcmp(a._pby(), b._pby(), static_cast<size_t>(n)));
  }
  return nCompare(a, b);
}

BOOL CKSBIN::bCommencePar(const CKSBIN& a, const CKSBIN& b) {
  int size = b.nGetLongueur();
  if (size == 0) return TRUE;
  return a.nGetLongueur() >= size && std::memcmp(a._pby(), b._pby(), static_cast<size_t>(size)) == 0;
}

BOOL CKSBIN::bTerminePar(const CKSBIN& a, const CKSBIN& b) {
  int size = b.nGetLongueur();
  if (size == 0) return TRUE;
  int length = a.nGetLongueur();
  // The length test comes first, so the offset length - size is never negative when memcmp runs.
  return length >= size && std::memcmp(a._pby() + (length - size), b._pby(), static_cast<size_t>(size)) == 0;
}

BOOL CKSBIN::bContient(const CKSBIN& a, const CKSBIN& b) {
  // Needed because nPos answers -1 for an empty pattern.
  if (b.bEstVide()) return TRUE;
  return a.nPos(b._pby(), b.nGetLongueur(), 0) >= 0;
}
