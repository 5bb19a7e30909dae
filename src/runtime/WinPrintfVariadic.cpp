// The argument-list forms of the Windows-rule printing functions: each hands
// its arguments to its va_list form, whose body is the platform's (the
// library's own formatter on Linux, the C runtime's on Windows).
#include <cstdarg>

#include "runtime/WinPrintf.h"

int snwprintfWin(wchar_t* buf, size_t size, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = vsnwprintfWin(buf, size, format, args);
  va_end(args);
  return result;
}

int swprintfWin(wchar_t* buf, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = vswprintfWin(buf, format, args);
  va_end(args);
  return result;
}

int sznwprintf(wchar_t* buf, size_t n, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = vsznwprintf(buf, n, format, args);
  va_end(args);
  return result;
}

int sznwprintfWin(wchar_t* buf, size_t n, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = vsznwprintfWin(buf, n, format, args);
  va_end(args);
  return result;
}

int sznprintf(char* buf, size_t n, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = vsznprintf(buf, n, format, args);
  va_end(args);
  return result;
}
