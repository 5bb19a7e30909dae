// Text conversions between code pages and the platform's wide characters.
//
// The Windows build takes MultiByteToWideChar and WideCharToMultiByte from the
// system; on Linux the library supplies them with the same names, arguments
// and Windows rules over the system converter (iconv), with Windows-1252 and
// UTF-8 done by the library itself. Code pages are the Windows numbers: 0 the
// process default (Windows-1252 on Linux), 1 the OEM code page, 1252 Western,
// 65001 UTF-8; a number outside the table is taken as 1252.
//
// Results are counts of units (wide characters or bytes), 0 on failure; no
// error object is set. A null output or a size of 0 asks for the count only.
// An output that is too small gives 0 and nothing is ever written beyond the
// size given. The wide side is UTF-32 on Linux.
//
// Threads: any thread may convert; each keeps its own converters open.
#pragma once

#include <cstddef>

#include "runtime/WinTypes.h"

#ifndef _WIN32
// Flag of MultiByteToWideChar: input that cannot be decoded fails the whole
// conversion instead of becoming U+FFFD.
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;

// `length` -1: the text up to and including its NUL. Input that the code page
// cannot decode becomes U+FFFD and the rest is converted, unless `flags`
// holds MB_ERR_INVALID_CHARS, which makes it fail. In code page 1252 the five
// unassigned bytes widen to the code point of the same value (they fail with
// MB_ERR_INVALID_CHARS).
int MultiByteToWideChar(UINT codepage, DWORD flags, const char* text, int length, wchar_t* out,
                        int outSize);

// `length` -1: up to and including the NUL. A character that the code page
// cannot hold is replaced by `defaultText` (null: "?"), written without a
// terminator of its own, and sets *usedDefault (when given) to 1; it is set
// to 0 first. The flags are not looked at.
int WideCharToMultiByte(UINT codepage, DWORD flags, const wchar_t* text, int length, char* out,
                        int outSize, const char* defaultText, BOOL* usedDefault);
#endif

// Bytes of one code page to another, with the rules of both functions above
// (undecodable input becomes U+FFFD, or '?' where the target cannot hold it).
// `length` -1: strlen + 1. The flags are not looked at.
int MultiByteToMultiByte(UINT fromCodepage, const char* text, int length, UINT toCodepage, char* out,
                         int outSize, DWORD flags);

// Like WideCharToMultiByte with an output, except that an output that fills
// up ends the conversion instead of failing it: the result is the number of
// bytes of the whole characters that fit.
int WideCharToMultiByteWhileFits(UINT codepage, const wchar_t* text, size_t length, char* out,
                                 size_t outSize, const char* defaultText, BOOL* usedDefault);

#ifndef _WIN32
// The system converter's name of a code page (a constant); "CP1252" for any
// code page outside the table, 0 included.
const char* CodePageToIConv(UINT codepage);
#endif

// UTF-8 bytes of a NUL-terminated wide text, its NUL included.
int nGetUTF8Len(const wchar_t* wide);
