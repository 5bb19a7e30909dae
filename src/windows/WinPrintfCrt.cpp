// The Windows-rule printing functions of WinPrintf.h in the Windows builds:
// the C runtime's own wide printf family (msvcrt's _vsnwprintf and
// _vscwprintf) already reads formats with those rules (%s wide, %S and %hs
// narrow, %I64d). The mingw C99 replacements, whose %s is narrow in wide
// formats, are never used (__USE_MINGW_ANSI_STDIO=0).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "runtime/WinPrintf.h"

namespace {

// _vsnwprintf writes no terminator when the output fills the buffer and
// answers -1 when it does not fit; both become the bounded forms' rules.
int Bounded(wchar_t* buf, size_t size, const wchar_t* format, va_list args) {
  if (buf == nullptr || size == 0 || format == nullptr) {
    errno = EINVAL;
    return -1;
  }
  va_list copy;
  va_copy(copy, args);
  const int n = _vsnwprintf(buf, size, format, copy);
  va_end(copy);
  if (n < 0 || static_cast<size_t>(n) >= size) {
    buf[size - 1] = L'\0';
    errno = EOVERFLOW;
    return -1;
  }
  return n;
}

}  // namespace

int vsnwprintfWin(wchar_t* buf, size_t size, const wchar_t* format, va_list args) {
  return Bounded(buf, size, format, args);
}

int vswprintfWin(wchar_t* buf, const wchar_t* format, va_list args) {
  return Bounded(buf, 10000000, format, args);
}

int vscwprintfWin(const wchar_t* format, va_list args) {
  if (format == nullptr) {
    errno = EINVAL;
    return -1;
  }
  va_list copy;
  va_copy(copy, args);
  const int n = _vscwprintf(format, copy);
  va_end(copy);
  return n;
}

int vsznwprintfWin(wchar_t* buf, size_t n, const wchar_t* format, va_list args) {
  if (buf == nullptr || n == SIZE_MAX) {
    errno = EINVAL;
    return -1;
  }
  buf[0] = L'\0';
  return Bounded(buf, n + 1, format, args);
}

// The platform's own rules are the Windows rules here.
int vsznwprintf(wchar_t* buf, size_t n, const wchar_t* format, va_list args) {
  return vsznwprintfWin(buf, n, format, args);
}

int vsznprintf(char* buf, size_t n, const char* format, va_list args) {
  // n + 1 must not wrap to an empty buffer.
  if (buf == nullptr || format == nullptr || n == SIZE_MAX) {
    errno = EINVAL;
    return -1;
  }
  va_list copy;
  va_copy(copy, args);
  const int written = _vsnprintf(buf, n + 1, format, copy);
  va_end(copy);
  buf[n] = '\0';
  return written < 0 || static_cast<size_t>(written) > n ? -1 : written;
}

int vaswprintf(wchar_t** buf, const wchar_t* format, va_list args) {
  const int length = vscwprintfWin(format, args);
  if (length < 0) return -1;
  void* block = std::realloc(*buf, (static_cast<size_t>(length) + 1) * sizeof(wchar_t));
  if (block == nullptr) {
    errno = ENOMEM;
    return -1;
  }
  *buf = static_cast<wchar_t*>(block);
  return Bounded(*buf, static_cast<size_t>(length) + 1, format, args);
}
