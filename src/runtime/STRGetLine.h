// Character and line readers over a C stream, exported for the host, which
// reads its text files through the library's own instances.
//
// Char is the character the caller receives; Unit the unit the stream holds:
// char (bytes, fgetc), wchar_t (the stream's multibyte text in the current
// locale, fgetwc) or unsigned short (UTF-16LE units, two bytes each, widened
// one by one: a surrogate pair arrives as two characters).
//
// Line buffers are blocks of the platform's heap (malloc); the caller owns
// them and frees them with free. Not locked: one thread per stream.
#pragma once

#include <cstddef>
#include <cstdio>

#include "runtime/Export.h"

// The next character, or -1 at the end of the stream or on a read error (a
// UTF-16 unit cut by the end of the stream counts as the end).
template <typename Char, typename Unit>
OV_EXPORT int STRG_nGetChar(FILE* file);
template <>
OV_EXPORT int STRG_nGetChar<char, char>(FILE* file);
template <>
OV_EXPORT int STRG_nGetChar<wchar_t, wchar_t>(FILE* file);
template <>
OV_EXPORT int STRG_nGetChar<wchar_t, unsigned short>(FILE* file);

// Reads one line, its LF included, into *buffer and terminates it. A null
// *buffer is allocated (64 bytes for char, 256 for wchar_t); *capacity
// holds the buffer's size in bytes and follows every growth. A line ends at
// LF only: a CR stays in the text.
// Returns the number of bytes the stream advanced (counted as read when the
// stream cannot tell its position, as a pipe), -1 at the end of the stream
// with nothing read, and -1 with errno ENOMEM when the buffer cannot grow
// (*buffer then still holds the start of the line, terminated, and stays the
// caller's).
template <typename Char, typename Unit>
int __STRG_nGetLine(Char** buffer, size_t* capacity, FILE* file);

// The exported forms: bytes, and the stream's wide characters.
template <typename Char>
OV_EXPORT int STRG_nGetLine(Char** buffer, size_t* capacity, FILE* file);
