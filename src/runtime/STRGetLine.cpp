#include "runtime/STRGetLine.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwchar>

namespace {

// Room a buffer keeps before each character: the character and the
// terminator.
template <typename Char>
constexpr size_t kSpare = 2 * sizeof(Char);
// First size and growth step in bytes.
template <typename Char>
constexpr size_t kStep = sizeof(Char) == 1 ? 64 : 256;

// Bytes that a character takes in its stream, for streams without a position.
template <typename Unit>
size_t BytesOf(int ch) {
  if constexpr (sizeof(Unit) != sizeof(wchar_t)) {
    (void)ch;
    return sizeof(Unit);
  } else {
    char bytes[MB_LEN_MAX];
    mbstate_t state{};
    const size_t n = wcrtomb(bytes, static_cast<wchar_t>(ch), &state);
    return n == static_cast<size_t>(-1) ? 1 : n;
  }
}

// Grows *buffer by one step; false, the buffer unchanged, when it cannot.
template <typename Char>
bool Grow(Char** buffer, size_t* capacity) {
  if (*capacity > static_cast<size_t>(INT_MAX) - kStep<Char>) return false;
  const size_t size = *capacity + kStep<Char>;
  void* grown = std::realloc(*buffer, size);
  if (grown == nullptr) return false;
  *buffer = static_cast<Char*>(grown);
  *capacity = size;
  return true;
}

}  // namespace

template <>
OV_EXPORT int STRG_nGetChar<char, char>(FILE* file) {
  return std::fgetc(file);
}

template <>
OV_EXPORT int STRG_nGetChar<wchar_t, wchar_t>(FILE* file) {
  const wint_t ch = std::fgetwc(file);
  return ch == WEOF ? -1 : static_cast<int>(ch);
}

template <>
OV_EXPORT int STRG_nGetChar<wchar_t, unsigned short>(FILE* file) {
  unsigned char bytes[2];
  if (std::fread(bytes, 1, 2, file) != 2) return -1;
  return bytes[0] | (bytes[1] << 8);
}

template <typename Char, typename Unit>
int __STRG_nGetLine(Char** buffer, size_t* capacity, FILE* file) {
  if (*buffer == nullptr) {
    *buffer = static_cast<Char*>(std::malloc(kStep<Char>));
    if (*buffer == nullptr) {
      errno = ENOMEM;
      return -1;
    }
    *capacity = kStep<Char>;
  }
  const long start = std::ftell(file);
  size_t counted = 0;
  size_t stored = 0;
  bool outOfMemory = false;
  for (;;) {
    if (*capacity < kSpare<Char> || *capacity - kSpare<Char> < stored * sizeof(Char)) {
      if (!Grow(buffer, capacity)) {
        outOfMemory = true;
        break;
      }
      continue;
    }
    const int ch = STRG_nGetChar<Char, Unit>(file);
    if (ch == -1) break;
    counted += BytesOf<Unit>(ch);
    (*buffer)[stored++] = static_cast<Char>(ch);
    if (ch == '\n') break;
  }
  // The terminator fits: growth keeps room for it, and a buffer that could
  // not grow ends on the last character that had room beside it.
  if (*capacity >= sizeof(Char)) (*buffer)[stored] = 0;
  if (outOfMemory) {
    errno = ENOMEM;
    return -1;
  }
  if (stored == 0) return -1;
  const long end = start < 0 ? -1 : std::ftell(file);
  const size_t advanced = end >= start && start >= 0 ? static_cast<size_t>(end - start) : counted;
  return advanced > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(advanced);
}

template int __STRG_nGetLine<char, char>(char**, size_t*, FILE*);
template int __STRG_nGetLine<wchar_t, wchar_t>(wchar_t**, size_t*, FILE*);
template int __STRG_nGetLine<wchar_t, unsigned short>(wchar_t**, size_t*, FILE*);

template <typename Char>
int STRG_nGetLine(Char** buffer, size_t* capacity, FILE* file) {
  return __STRG_nGetLine<Char, Char>(buffer, capacity, file);
}

template int STRG_nGetLine<char>(char**, size_t*, FILE*);
template int STRG_nGetLine<wchar_t>(wchar_t**, size_t*, FILE*);
