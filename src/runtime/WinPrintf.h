// Wide printing with the Windows rules of the wide printf family, for the
// Linux build: every wide format of the library is written for them.
//
//   %s, %ls, %ws        a wide string (any flags, width, precision, position)
//   %S, %hs             a narrow string
//   %c, %lc, %wc        a wide character;  %C, %hc a narrow character
//   %I64, %I32, %I      Windows integer sizes (64, 32, pointer)
//
// Every other directive keeps the platform's meaning (%lld, %zu, %ld is 64
// bits, %p, %a ...), and %n is refused. Narrow strings and characters are
// decoded by the formatter itself (UTF-8 when the text is well-formed UTF-8,
// else Windows-1252), so no output depends on the process's LC_CTYPE.
// Positional arguments (%2$s, %*3$d) are accepted when every directive of
// the format is positional.
//
// The bounded forms never write past their buffer. On failure they return
// -1 with errno set: EOVERFLOW (the output does not fit; the buffer then
// holds as much of it as fits, terminated), EINVAL (an invalid format or an
// argument the format cannot take), ENOMEM.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// The platform's own formats leave `%s` narrow; these are the Windows-rule
// counterparts. `size` counts wide characters, the terminator included.
// Returns the characters written without the terminator.
int vsnwprintfWin(wchar_t* buf, size_t size, const wchar_t* format, va_list args);
int snwprintfWin(wchar_t* buf, size_t size, const wchar_t* format, ...);

// The unbounded forms: the caller guarantees room for the whole output (the
// bound used is 10,000,000 characters). Prefer the bounded forms, or size the
// buffer with vscwprintfWin first.
int vswprintfWin(wchar_t* buf, const wchar_t* format, va_list args);
int swprintfWin(wchar_t* buf, const wchar_t* format, ...);

// The number of characters the output of `format` would have, without its
// terminator; -1 with errno when the format cannot be formatted.
int vscwprintfWin(const wchar_t* format, va_list args);

// buf holds n + 1 characters. At most n characters are written and buf[n]
// is always 0 (buf[0] too when the format fails). Returns the length, or -1
// when the output is longer than n characters or formatting fails.
int vsznwprintf(wchar_t* buf, size_t n, const wchar_t* format, va_list args);
int sznwprintf(wchar_t* buf, size_t n, const wchar_t* format, ...);
int vsznwprintfWin(wchar_t* buf, size_t n, const wchar_t* format, va_list args);
int sznwprintfWin(wchar_t* buf, size_t n, const wchar_t* format, ...);

// The narrow twin with the platform's own vsnprintf rules; buf holds n + 1
// bytes, buf[n] is always 0.
int vsznprintf(char* buf, size_t n, const char* format, va_list args);
int sznprintf(char* buf, size_t n, const char* format, ...);

// Formats into a heap block sized for the output. *buf may come in null or
// as a block of the platform's heap, which is then resized; on success *buf
// holds the terminated text (the caller frees it with free) and the length
// is returned. On failure -1 is returned and *buf stays a valid block of the
// caller's (possibly resized) or null.
int vaswprintf(wchar_t** buf, const wchar_t* format, va_list args);

// Where a format's arguments come from, for the message formatters: a list
// that the formatting consumes (a copy of the caller's, never a function's
// va_list parameter itself), or 64-bit slots, one per directive and per `*`
// (a string is a pointer, a double its bit pattern, an integer its low
// bits), or neither: a format that needs an argument then fails (EINVAL).
struct SWinPrintfArgs {
  va_list* pList = nullptr;
  const uint64_t* pSlots = nullptr;
  size_t nSlots = 0;
};

// vsnwprintfWin and vaswprintf with the arguments from `args`.
int WinPrintf_nFormat(wchar_t* buf, size_t size, const wchar_t* format, const SWinPrintfArgs& args);
int WinPrintf_nAllocate(wchar_t** buf, const wchar_t* format, const SWinPrintfArgs& args);
