// Code-page conversion of single characters and whole texts. Code page 1252
// goes through the library's own table (runtime/STRCp1252.h); every other
// code page through MultiByteToWideChar / WideCharToMultiByte.
//
// The allocating conversions allocate with XMALLOC_pNew_ a terminated
// result that the caller frees with STR_DeleteA / STR_DeleteW. They return
// true with the count of units (terminator not counted), or false with a
// null result and a count of 0 when the conversion gives nothing or fails.
// A source length of -1 means up to the terminator.
#pragma once

#include "runtime/WinTypes.h"

// Conversion flag of MultiByteToWideChar: an invalid byte sequence is a
// failure (with 1, "precomposed", the flags 9 of the library's own calls).
enum : DWORD { STR_CONVERSION_PRECOMPOSED = 1, STR_CONVERSION_STRICT = 8 };

// One character to one byte of the code page (its first byte when the code
// page needs several); 0 when it does not convert.
char STR_WCharToAChar(wchar_t ch, DWORD flags, UINT codePage);
// One byte to one character; 0 when it does not convert.
wchar_t STR_CharToWChar(char byte, DWORD flags, UINT codePage);
wchar_t STR_CharToWChar_CurrentCharset(char byte, DWORD flags);

bool __STR_WCharToChar(const wchar_t* source, int sourceLength, char** out, int* outLength, UINT codePage);
bool STR_WCharToChar_AnyCodepage(const wchar_t* source, int sourceLength, char** out, int* outLength,
                                 UINT codePage);
bool STR_WCharToChar_CurrentCharset(char** out, const wchar_t* source, int sourceLength);
bool __STR_CharToWChar(const char* source, int sourceLength, UINT codePage, wchar_t** out, int* outLength,
                       DWORD flags);
// Adds STR_CONVERSION_PRECOMPOSED for every code page but 65001.
bool STR_CharToWChar_AnyCodepage(const char* source, int sourceLength, UINT codePage, wchar_t** out,
                                 int* outLength, DWORD flags);
// A null source gives a null result and true.
bool STR_CharToWChar_CurrentCharset(wchar_t** out, const char* source, DWORD flags, int sourceLength);
// From code page 1252 with flags 9.
bool STR_CharToWChar(wchar_t** out, const char* source);
// Equal code pages: a copy; otherwise through a temporary wide text.
bool STR_CharToChar_AnyCodepage(const char* source, int sourceLength, UINT fromCodePage, char** out,
                                int* outLength, UINT toCodePage);

// The wide text converts into the code page and back without loss; a null
// or empty text does. Into UTF-8 every character goes but a surrogate alone
// (or, where wide characters are 32 bits, any surrogate or a value above
// U+10FFFF): where they are UTF-16 a surrogate pair is one character.
bool bAnsiCompatible(const wchar_t* text, UINT codePage);
// The same for `length` characters of the text (-1: up to its terminator).
bool bAnsiCompatible(const wchar_t* text, int length, UINT codePage);
bool bLatin1(const wchar_t* text);  // bAnsiCompatible(text, 1252)
