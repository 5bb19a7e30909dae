// The library's own transformations between UTF-8, UTF-16, UTF-32 and the
// platform's wide characters (UTF-32 on Linux), the code-page paths that go
// through them, and small operations on wide or UTF-16 text at any address.
// Plain functions without state.
//
// UTF-16 units are `unsigned short`: the host's records hold Unicode items as
// UTF-16LE on every platform. Characters above U+FFFF travel as surrogate
// pairs both ways.
//
// Decoding never reads beyond its input: a sequence cut by the NUL or by the
// byte count decodes as '?', and so do overlong forms. Where a function takes
// a length, -1 means the text up to and including its NUL unless said
// otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/Utf8Sequence.h"
#include "runtime/WinTypes.h"

// --- UTF-8 scanning and decoding -----------------------------------------

// Past the sequence at p: over at most the announced number of bytes, stopping
// early at a byte that is not a continuation byte; a continuation byte in
// first position is passed over with up to five continuation bytes after it.
const char* UTF8next(const char* p);
char* UTF8next(char* p);
// The number of bytes UTF8next passes over.
int UTF8Len(const char* p);
// Characters before the NUL, counted with UTF8next; 0 for a null text.
int UTF8ToWideLen(const char* text);
// Characters before the NUL: bytes that are not continuation bytes.
size_t StrLenUTF8(const char* text);
// The same within the first n bytes, or up to the NUL.
size_t StrNLenUTF8(const char* text, size_t n);

// Decodes the sequence at *cursor and advances past it. What cannot be
// decoded gives '?': a stray continuation byte advances by 1, a sequence cut
// by a byte that does not continue it stops before that byte.
unsigned UTF8_GetNext(const char** cursor);
// The same within *remaining bytes, which decreases by what is consumed. A
// sequence announcing more bytes than remain gives '?', sets *remaining to 0
// and leaves the cursor where it is.
unsigned UTF8_GetNext(const char** cursor, int* remaining);
// The code point of the first sequence ('?' when it cannot be decoded; 0 for
// a null text).
unsigned UTF8ToUTF32(const char* text);
// Checked decoding of the first character within *n bytes (1 to 4 bytes,
// well-formed, not overlong): sets *n to its byte count and returns it;
// otherwise (null text, *n <= 0, a missing or wrong byte) 0xFFFFFFFF with *n = 0.
unsigned UTF8FirstChar(const char* text, int* n);
// 1 when the n bytes (-1: up to the NUL) are well-formed sequences of 1 to 4
// bytes without overlong forms; the walk also ends at a NUL. A null text is
// valid only for n = 0; any other n <= 0 except -1 is valid.
BOOL UTF8Valide(const char* text, int n);

// Decodes up to the NUL into at most size - 1 characters and terminates;
// size < 1 writes nothing.
void UTF8ToWide(wchar_t* out, int size, const char* text);
// Decodes n bytes (-1: the text and its NUL) into at most size characters;
// returns the characters written, without a terminator of its own.
int nUTF8ToWide(wchar_t* out, int size, const char* text, int n);
// UTF-16 units that UTF8ToUTF16 needs for n bytes.
int UTF8ToUTF16Len(const char* text, int n);
// Decodes n bytes into at most size units (two for a character above
// U+FFFF; '?' for a value beyond U+10FFFF); stops before a character that
// does not fit; returns the units written, without a terminator.
int UTF8ToUTF16(unsigned short* out, int size, const char* text, int n);

// --- UTF-8 encoding and sizes --------------------------------------------

// Bytes of the text before its NUL (1 to 4 per character; 1 for a value
// beyond U+10FFFF, written as '?').
size_t UTF8ByteLen(const wchar_t* wide);
// The same over at most n characters; a NUL met among them counts 1 and ends
// the count. n < 1 gives 0.
size_t UTF8ByteLenTotal(const wchar_t* wide, int n);
// Writes one character and a NUL; returns the bytes of the character.
int UTF32ToUTF8(unsigned codePoint, char* out);
// Encodes the whole text and a NUL into an area the caller sized with
// UTF8ByteLen + 1; a null text writes nothing.
void WideToUTF8(char* out, const wchar_t* wide);
// The same into size bytes, stopping before a character whose bytes and the
// terminator would not fit; always terminates when size >= 1.
void WideToUTF8(char* out, int size, const wchar_t* wide);
// Encodes n characters (-1: the text and its NUL) while each whole sequence
// fits in size bytes; returns the bytes written, without a terminator.
int nWideToUTF8(char* out, int size, const wchar_t* wide, int n);
// n UTF-16 units (-1: up to and including the NUL) to UTF-8; a surrogate
// pair within the input becomes one character, a lone surrogate its own
// 3-byte value. Without output or with size 0: the bytes needed. Otherwise
// writes whole characters while they fit and returns the bytes written.
int UTF16ToUtf8(const unsigned short* units, int n, char* out, int size);

// --- UTF-16, UTF-32 and wide characters ------------------------------------

// n units (-1: up to and including the NUL) to characters, a surrogate pair
// giving one character; writes at most size characters and returns the
// count written; size 0 returns the count needed. `out` may be the memory of
// `units` (widening in place).
int UTF16ToWideChar(const unsigned short* units, int n, wchar_t* out, int size);
// n characters (-1: up to and including the NUL; a null text is the empty
// text) to UTF-16: a character above U+FFFF becomes a surrogate pair, a value
// beyond U+10FFFF (the search filler 0xFFFFFFFF among them) the unit 0xFFFF.
// Writes whole characters while they fit in size units and returns the units
// written; size 0 returns the units needed.
int WideCharToUTF16(const wchar_t* wide, int n, unsigned short* out, int size);
// Copies min(n, size) characters (n -1: up to and including the NUL); size 0
// returns n.
int UTF32ToWideChar(const uint32_t* text, int n, wchar_t* out, int size);
int WideCharToUTF32(const wchar_t* text, int n, uint32_t* out, int size);

size_t XALIGN_utf16len(const unsigned short* units);
// Units before the NUL, at most max; 0 when max < 1.
size_t utf16nlen(const unsigned short* units, int max);
// Copies at most n units, stopping before the NUL (not copied, no padding).
unsigned short* utf16ncpy(unsigned short* out, const unsigned short* units, size_t n);
// Compares at most n units after towlower: the difference of the first
// unequal pair, 0 when equal or when both end together.
int utf16nicmp(const unsigned short* a, const unsigned short* b, size_t n);
// The first place, within the first n units of text, where word starts
// (case-insensitive, towlower); text itself for an empty word; null if none.
const unsigned short* utf16niutf16(const unsigned short* text, const unsigned short* word, size_t n);

// --- Code-page text through Unicode ----------------------------------------

// Text of a code page (n bytes; n < 0: up to the NUL) to UTF-8 in size
// bytes: whole characters while they fit, the rest of out zero-filled;
// returns the bytes written, 0 when the text cannot be converted (with
// MB_ERR_INVALID_CHARS in flags, input that cannot be decoded). Code page
// 65001 copies the bytes (at most size - 1, up to a NUL) and terminates.
int MultiByteToUTF8(UINT codepage, const char* text, int n, char* out, int size, DWORD flags);
// UTF-8 (n bytes; n < 0: up to the NUL) to a code page in size bytes, with
// the rules of WideCharToMultiByte for characters the code page cannot hold;
// whole characters while they fit, the rest zero-filled; returns the bytes
// written. Code page 65001 copies: all n bytes when n < size, otherwise at
// most size - 1 bytes ending on a whole sequence, and a NUL.
int UTF8ToMultiByte(UINT codepage, const char* text, int n, char* out, int size, DWORD flags,
                    const char* defaultText, BOOL* usedDefault);
// The same two with the host's current code page, without a default text.
int MultiByteToUTF8_CurrentCharset(const char* text, int n, char* out, int size, DWORD flags);
int UTF8ToMultiByte_CurrentCharset(const char* text, int n, char* out, int size, DWORD flags);
// Text of a code page to UTF-16 units (MultiByteToWideChar, then
// WideCharToUTF16): the units written, or needed when size is 0; 0 when the
// text cannot be converted.
int MultiByteToUTF16(UINT codepage, DWORD flags, const char* text, int n, unsigned short* out, int size);
int MultiByteToUTF16_CurrentCharset(const char* text, int n, unsigned short* out, int size, DWORD flags);
// UTF-16 units to a code page (UTF16ToWideChar, then WideCharToMultiByte).
int UTF16ToMultiByte(UINT codepage, DWORD flags, const unsigned short* units, int n, char* out, int size,
                     const char* defaultText, BOOL* usedDefault);

// Copy up to the NUL or size - 1 characters and terminate (size < 1: nothing).
// A wide character is cut to its low byte; a byte widens as the unsigned
// value it is (0x80 to 0xFF stay U+0080 to U+00FF).
void WideCharToANSI(char* out, int size, const wchar_t* wide);
void ANSIToWideChar(wchar_t* out, int size, const char* text);

// --- Wide text at any byte address ----------------------------------------

// wcslen, wcsncpy and wcscpy for a text (and a destination) whose address
// may not be aligned to the width of a wide character.
size_t __UNALIGNED__UNICODE__STRLEN__(const wchar_t* p);
wchar_t* __UNALIGNED__UNICODE__STRNCPY__(wchar_t* out, const wchar_t* p, size_t n);
wchar_t* __UNALIGNED__UNICODE__STRCPY__(wchar_t* out, const wchar_t* p);
