// Message formatting for the Linux build, under the Windows names.
//
// FormatMessageW and FormatMessageA read their template as a printf format
// (the wide one with the Windows rules of WinPrintf.h): the module's message
// templates are written that way. FormatMessageWin reads it with the Windows
// message-insert rules (%1 to %999, %n, %!format! ...), for the owned
// string's Windows-style formatting.
//
// With FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` is really a `wchar_t**`
// (`char**`) that receives a block of the platform's heap, which the caller
// frees with free; it receives null when formatting fails. A result of 0 is
// a failure with errno set: EINVAL (22) an invalid template or arguments,
// EOVERFLOW (75) the output does not fit (a fixed buffer then holds as much
// of it as fits, terminated), WinFormatMessage_kNoMemory memory exhausted.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "runtime/WinTypes.h"

#ifndef FORMAT_MESSAGE_ALLOCATE_BUFFER
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF
#endif

// The errno value of an allocation that failed (the system's status code).
constexpr int WinFormatMessage_kNoMemory = static_cast<int>(0xC0000017u);

#ifndef _WIN32
// printf-style: FROM_SYSTEM takes the text of the current errno as the
// template; ALLOCATE_BUFFER formats into a new block (enlarged to `size`
// characters when the text is shorter), otherwise into `buffer` of `size`
// characters. No other flag is looked at. `args` may be null for a template
// without directives; it is copied, never consumed. Returns the characters
// produced without the terminator, or 0.
DWORD FormatMessageW(DWORD flags, const void* source, DWORD messageId, DWORD languageId, wchar_t* buffer,
                     DWORD size, va_list* args);
// The narrow twin, with the platform's own printf rules and no conversion.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId, char* buffer,
                     DWORD size, va_list* args);
#endif

// The printf-style formatter that the module's message templates are
// written for, on both platforms: FormatMessageW above on Linux; in the
// Windows builds (whose FormatMessageW is kernel32's, with insert rules) the
// C runtime's wide printf family with the same flags and results, and
// FROM_SYSTEM giving the system's text of the error `messageId`.
#ifdef _WIN32
DWORD FormatMessagePrintf(DWORD flags, const void* source, DWORD messageId, DWORD languageId, wchar_t* buffer,
                          DWORD size, va_list* args);
#else
inline DWORD FormatMessagePrintf(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                                 wchar_t* buffer, DWORD size, va_list* args) {
  return FormatMessageW(flags, source, messageId, languageId, buffer, size, args);
}
#endif

// The Windows insert rules. FROM_STRING (template in `source`) or
// FROM_SYSTEM (the text of error `messageId`, or errno when it is 0) must be
// given, FROM_HMODULE is refused. The low byte of the flags is the line
// width (0: line breaks become CR LF; 0xFF: they become spaces, no
// wrapping). With ARGUMENT_ARRAY, `args` is really a table of 64-bit values.
// Returns the characters produced without the terminator, or 0.
DWORD FormatMessageWin(DWORD flags, const void* source, DWORD messageId, DWORD languageId, wchar_t* buffer,
                       DWORD size, va_list* args);

// The insert engine behind FormatMessageWin: formats `text` into `out` of
// `room` characters (the terminator included). maxWidth -1 or 0 wraps
// nothing. Inserts read their arguments in order as 64-bit values from
// *args (consuming it) or, with argumentArray, from the table that `args`
// really is; a null `args` makes every insert fail unless they are ignored.
// Returns 0 with *count = the characters written with the terminator, 22
// for an invalid template, or 75 when the output does not fit (out then
// holds its beginning, terminated).
#ifndef _WIN32
int __FormatMessageWin(const wchar_t* text, int maxWidth, BOOL ignoreInserts, BOOL argumentArray,
                       va_list* args, wchar_t* out, size_t room, size_t* count);
#endif
