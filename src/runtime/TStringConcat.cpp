/*
 * Implements a growable text buffer of char or wchar_t units, filled by appends that copy, convert
 * between code pages or format numbers. An append makes room through _bReserve, writes its units
 * behind the current text, then calls _Commit to advance m_nLength and set the terminator. That
 * order matters because the buffer can be null before the room is granted and can move while it
 * grows. Conversions write straight into the reserved room, while hexadecimal and binary numbers
 * are formed in a local array and handed to Add. _bRemplaceZone edits in the middle of the text
 * under the same growth rule.
 */
#include "runtime/TStringConcat.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>

#include "runtime/GestionMultilangue.h"
#include "runtime/STR.h"
#include "runtime/WinPrintf.h"
#include "runtime/wltype.h"
#include "runtime/xEmulUnicode.h"
#include "runtime/xmalloc.h"

namespace {

// Converting appends reserve this many units per source unit: the widest
// character takes four UTF-8 bytes.
constexpr size_t kUnitsPerConvertedUnit = 4;

// The room a converting append reserves for n source units, or 0 when the
// conversion functions (int counts) cannot take that many.
size_t ConversionRoom(long n) {
  // The bound keeps the product within the int that the conversion calls take as output size: 3
  // source units give 12, while 600,000,000 give 0.
  if (n <= 0 || static_cast<unsigned long>(n) > INT_MAX / kUnitsPerConvertedUnit) return 0;
  return static_cast<size_t>(n) * kUnitsPerConvertedUnit;
}

// The hexadecimal digits of a value into a local buffer, by the formatter of
// the builder's character width.
template <typename T>
int FormatHexa(T (&out)[20], unsigned long long value, int digits) {
  // Twenty units hold the longest result, 16 digits and a terminator. The digit count is a
  // minimum: 0x1F with 4 digits gives 001F, and a longer value is not cut.
  if constexpr (std::is_same_v<T, wchar_t>) {
    return snwprintfWin(out, 20, L"%0*llX", digits, value);
  } else {
    return std::snprintf(out, sizeof out, "%0*llX", digits, value);
  }
}

}  // namespace

template <typename T>
const T CXYStringConcat<T>::ChaineVide[1] = {};

template <typename T>
CXYStringConcat<T>::~CXYStringConcat() {
  XMALLOC_Del_(m_pszBuffer);
}

// Rounds up to the next multiple of the step, strictly above the request: with step 64, needed 130
// gives 3 steps and a capacity of 192, and needed 128 gives 192 as well. A step of 0 counts as 1,
// which avoids a division by zero.
template <typename T>
bool CXYStringConcat<T>::_bGrowTo(size_t needed) {
  const size_t step = m_nStep == 0 ? 1 : m_nStep;
  const size_t steps = needed / step + 1;
  // Tested by division because the products below could wrap around and yield a block that is too
  // small.
  if (steps > (SIZE_MAX / sizeof(T) - 1) / step) return false;
  const size_t capacity = step * steps;
  const size_t bytes = (capacity + 1) * sizeof(T);
  void* block = m_pszBuffer == nullptr ? XMALLOC_pNew_(bytes) : XMALLOC_pResize_(m_pszBuffer, bytes);
  // The members are assigned only after this test, so a refusal leaves pointer and capacity as
  // they were.
  if (block == nullptr) return false;
  m_pszBuffer = static_cast<T*>(block);
  m_nCapacity = capacity;
  return true;
}

template <typename T>
bool CXYStringConcat<T>::_bReserve(size_t n) {
  if (n > SIZE_MAX - m_nLength) return false;
  const size_t needed = m_nLength + n;
  // The null test makes even a request for 0 units allocate, so success always means there is a
  // buffer to write into.
  if (needed <= m_nCapacity && m_pszBuffer != nullptr) return true;
  return _bGrowTo(needed);
}

// The caller must have reserved at least n units; the terminator then falls at worst on the extra
// unit beyond m_nCapacity.
template <typename T>
void CXYStringConcat<T>::_Commit(size_t n) {
  m_nLength += n;
  m_pszBuffer[m_nLength] = 0;
}

// Here needed is the whole length wanted, not the additional units that _bReserve takes.
template <typename T>
bool CXYStringConcat<T>::_AugmenteTaille(size_t needed)
  requires(!kWide)
{
  if (needed <= m_nCapacity && m_pszBuffer != nullptr) return true;
  return _bGrowTo(needed);
}

// Shifts the tail once, then copies src into the gap. In "abcdef", replacing 3 units at 2 by "X"
// moves the single tail unit from 5 to 3 and gives "abXf", length 4.
template <typename T>
bool CXYStringConcat<T>::_bRemplaceZone(size_t pos, size_t removed, const T* src, size_t n) {
  if (src == nullptr) n = 0;
  // A source inside the buffer is copied aside: the buffer moves and shifts.
  T* aside = nullptr;
  // std::less orders pointers into unrelated blocks consistently, which the built-in comparison
  // does not promise.
  const std::less<const T*> before;
  if (n > 0 && m_pszBuffer != nullptr && !before(src, m_pszBuffer) && before(src, m_pszBuffer + m_nCapacity + 1)) {
    aside = static_cast<T*>(XMALLOC_pNew_(n * sizeof(T)));
    if (aside == nullptr) return false;
    std::memcpy(aside, src, n * sizeof(T));
    src = aside;
  }
  // Only the net gain needs room, and it is obtained before anything shifts, so a refusal leaves
  // the text intact.
  if (n > removed && !_bReserve(n - removed)) {
    XMALLOC_Del_(aside);
    return false;
  }
  // The buffer can still be null here only when nothing was ever allocated and there is nothing to
  // insert.
  if (m_pszBuffer != nullptr) {
    const size_t tail = m_nLength - pos - removed;
    std::memmove(m_pszBuffer + pos + n, m_pszBuffer + pos + removed, tail * sizeof(T));
    if (n > 0) std::memcpy(m_pszBuffer + pos, src, n * sizeof(T));
    m_nLength = m_nLength - removed + n;
    m_pszBuffer[m_nLength] = 0;
  }
  XMALLOC_Del_(aside);
  return true;
}

// Length 0 is settled first because the buffer may then be null or still hold old units.
template <typename T>
bool CXYStringConcat<T>::bEstEgal(const T* text) const {
  const size_t textLength = text == nullptr ? 0 : std::char_traits<T>::length(text);
  if (m_nLength == 0) return textLength == 0;
  return textLength == m_nLength && std::char_traits<T>::compare(m_pszBuffer, text, m_nLength) == 0;
}

template <typename T>
void CXYStringConcat<T>::Majuscule() {
  if (m_nLength == 0) return;
  STR_ToUpper(m_pszBuffer);
}

// The search is bounded by m_nLength, and a start beyond the end finds nothing. The result counts
// units, so bytes in a narrow builder.
template <typename T>
long CXYStringConcat<T>::nPos(const T* text, long from) const {
  if (m_nLength == 0 || text == nullptr || text[0] == 0) return -1;
  const size_t start = from < 0 ? 0 : static_cast<size_t>(from);
  const size_t found = std::basic_string_view<T>(m_pszBuffer, m_nLength).find(text, start);
  return found == std::basic_string_view<T>::npos ? -1 : static_cast<long>(found);
}

template <typename T>
long CXYStringConcat<T>::nPos(T ch, long from) const {
  if (m_nLength == 0) return -1;
  const size_t start = from < 0 ? 0 : static_cast<size_t>(from);
  const size_t found = std::basic_string_view<T>(m_pszBuffer, m_nLength).find(ch, start);
  return found == std::basic_string_view<T>::npos ? -1 : static_cast<long>(found);
}

template <typename T>
void CXYStringConcat<T>::Add(const T* src, long n) {
  if (src == nullptr || n <= 0) return;
  const size_t count = static_cast<size_t>(n);
  // A source inside the buffer moves with it when the buffer grows.
  const std::less_equal<const T*> notAfter;
  // The offset is taken before _bReserve, because afterwards the old address may belong to a freed
  // block.
  const bool inside =
      m_pszBuffer != nullptr && notAfter(m_pszBuffer, src) && notAfter(src, m_pszBuffer + m_nCapacity);
  const size_t offset = inside ? static_cast<size_t>(src - m_pszBuffer) : 0;
  if (!_bReserve(count)) return;
  if (inside) src = m_pszBuffer + offset;
  std::memmove(m_pszBuffer + m_nLength, src, count * sizeof(T));
  _Commit(count);
}

template <typename T>
void CXYStringConcat<T>::Add(const wchar_t* text)
  requires kWide
{
  if (text == nullptr) return;
  Add(text, static_cast<long>(std::wcslen(text)));
}

// The narrow builder converts directly behind its text and commits only the bytes written: 3
// characters reserve 12 bytes, but may use only 3.
template <typename T>
void CXYStringConcat<T>::AddWide(const wchar_t* src, long n, unsigned codePage) {
  if constexpr (kWide) {
    (void)codePage;
    Add(src, n);
  } else {
    const size_t room = ConversionRoom(n);
    if (src == nullptr || room == 0 || !_bReserve(room)) return;
    const int written = WideCharToMultiByte(codePage, 0, src, static_cast<int>(n), m_pszBuffer + m_nLength,
                                            static_cast<int>(room), nullptr, nullptr);
    if (written > 0) _Commit(static_cast<size_t>(written));
  }
}

template <typename T>
void CXYStringConcat<T>::AddAnsi(const char* src, long n, unsigned codePage) {
  if constexpr (kWide) {
    const size_t room = ConversionRoom(n);
    if (src == nullptr || room == 0 || !_bReserve(room)) return;
    const int written = MultiByteToWideChar(codePage, 0, src, static_cast<int>(n), m_pszBuffer + m_nLength,
                                            static_cast<int>(room));
    if (written > 0) _Commit(static_cast<size_t>(written));
  } else {
    (void)codePage;
    Add(src, n);
  }
}

// Converts in one call, without a wide copy in between; the result is committed as in AddWide.
template <typename T>
void CXYStringConcat<T>::AddAnsiToUTF8(const char* src, long n, unsigned codePage) {
  if constexpr (kWide) {
    AddAnsi(src, n, codePage);
  } else {
    const size_t room = ConversionRoom(n);
    if (src == nullptr || room == 0 || !_bReserve(room)) return;
    const int written = MultiByteToUTF8(codePage, src, static_cast<int>(n), m_pszBuffer + m_nLength,
                                        static_cast<int>(room), 0);
    if (written > 0) _Commit(static_cast<size_t>(written));
  }
}

// Room for n units is enough for wide output, since a UTF-8 sequence never yields more UTF-16
// units than it has bytes: 4 bytes give 2. No terminator is written, so the caller has to set it.
template <typename T>
long CXYStringConcat<T>::_nUTF8ToX(const char* src, long n, T* dst, int codePage) {
  if (src == nullptr || dst == nullptr || n <= 0 || n > INT_MAX) return 0;
  const int count = static_cast<int>(n);
  if constexpr (kWide) {
    (void)codePage;
    return MultiByteToWideChar(65001, 0, src, count, dst, count);
  } else {
    return UTF8ToMultiByte(static_cast<UINT>(codePage), src, count, dst, count, 0, nullptr, nullptr);
  }
}

// The move includes the terminator and overlaps itself, hence memmove: "42" with width 5 shifts by
// 3 and becomes "00042".
template <typename T>
void CXYStringConcat<T>::_AddPrefix0(T* text, int width) {
  if (text == nullptr || width <= 0) return;
  const size_t length = std::char_traits<T>::length(text);
  const size_t target = static_cast<size_t>(width);
  if (length >= target) return;
  const size_t pad = target - length;
  std::memmove(text + pad, text, (length + 1) * sizeof(T));
  for (size_t i = 0; i < pad; ++i) text[i] = static_cast<T>('0');
}

// Zero and negative values are never padded: with width 5, 42 gives "00042", -7 gives "-7" and 0
// gives "0".
template <typename T>
void CXYStringConcat<T>::_AddDecimal(long value, int width) {
  T digits[66];
  if constexpr (kWide) {
    ltow(value, digits, 10);
  } else {
    ltoa(value, digits, 10);
  }
  const size_t length = std::char_traits<T>::length(digits);
  if (width == -1 || value <= 0 || width <= 0 || static_cast<size_t>(width) <= length) {
    Add(digits, static_cast<long>(length));
    return;
  }
  // Padded in place at the end of the text, so that any width fits.
  const size_t target = static_cast<size_t>(width);
  // Reserves the padded length, not the digit count, because _AddPrefix0 shifts the digits to the
  // right within this room.
  if (!_bReserve(target)) return;
  T* end = m_pszBuffer + m_nLength;
  std::memcpy(end, digits, (length + 1) * sizeof(T));
  _AddPrefix0(end, width);
  _Commit(target);
}

template <typename T>
void CXYStringConcat<T>::AddNumber(int value, int width) {
  _AddDecimal(value, width);
}

template <typename T>
void CXYStringConcat<T>::AddNumber(long value, int width) {
  _AddDecimal(value, width);
}

template <typename T>
void CXYStringConcat<T>::_AddHexa(unsigned long long value, int digits) {
  T text[20];
  const int written = FormatHexa(text, value, digits);
  if (written > 0) Add(text, written);
}

template <typename T>
void CXYStringConcat<T>::AddNumberHexa(unsigned char value) {
  _AddHexa(value, 2);
}

template <typename T>
void CXYStringConcat<T>::AddNumberHexa(unsigned short value) {
  _AddHexa(value, 4);
}

template <typename T>
void CXYStringConcat<T>::AddNumberHexa(unsigned int value) {
  _AddHexa(value, 8);
}

// Gives 16 digits even where unsigned long has 32 bits; the upper ones are then zeros.
template <typename T>
void CXYStringConcat<T>::AddNumberHexa(unsigned long value) {
  _AddHexa(value, 16);
}

// The value 6 gives "00000110" with the most significant bit first and "01100000" otherwise. The
// array has no terminator, so its length is passed explicitly.
template <typename T>
void CXYStringConcat<T>::AddNumberBinary(unsigned char value, int msbFirst) {
  T text[8];
  for (int i = 0; i < 8; ++i) {
    const int bit = msbFirst != 0 ? 7 - i : i;
    text[i] = static_cast<T>((value >> bit) & 1 ? '1' : '0');
  }
  Add(text, 8);
}

// The header declares these two instantiations extern, so the member code is generated here for
// the users of both widths.
template class CXYStringConcat<char>;
template class CXYStringConcat<wchar_t>;
