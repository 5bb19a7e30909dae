// Numbers as text and back, and small operations on terminated texts.
//
// The texts made anew come from the process heap (xmalloc.h) and are freed
// by the caller with XMALLOC_Del_; they are null when memory runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#ifdef _WIN32
// The C runtime declares itoa, ltoa and ultoa too (with C linkage): declared
// first, ours below are the same functions, defined by us.
#include <cstdlib>
#endif

#include "runtime/WinTypes.h"

// --- Numbers to text --------------------------------------------------------
// The value in the base (2 to 36) with digits '0' to '9' then 'a' to 'z', and
// a NUL; a negative value of the signed forms gets a '-' (the most negative
// value included). `out` must hold 66 units (64 binary digits, the sign and
// the NUL). A base outside 2 to 36 writes the empty text. Each returns out.
wchar_t* _ui64towKvr(uint64_t value, wchar_t* out, int base);
wchar_t* ui64tow(uint64_t value, wchar_t* out, int base);
wchar_t* ultow(unsigned long value, wchar_t* out, int base);
wchar_t* _i64towKvr(int64_t value, wchar_t* out, int base);
wchar_t* i64tow(int64_t value, wchar_t* out, int base);
wchar_t* ltow(long value, wchar_t* out, int base);
wchar_t* itow(int value, wchar_t* out, int base);
char* _ui64toaKvr(uint64_t value, char* out, int base);
char* ui64toa(uint64_t value, char* out, int base);
char* ultoa(unsigned long value, char* out, int base);
char* _i64toaKvr(int64_t value, char* out, int base);
char* i64toa(int64_t value, char* out, int base);
char* ltoa(long value, char* out, int base);
char* itoa(int value, char* out, int base);

// --- Text to numbers --------------------------------------------------------
// The text (its first 99 characters, in code page 1252) read as a base-10
// 64-bit integer by strtoll, or as a double by strtod: leading blanks and a
// sign accepted, reading stops at the first character that does not fit;
// 0 for a null text.
int64_t _wtoi64Kvr(const wchar_t* wide);
double wtof(const wchar_t* wide);
// The value with at most `digits` significant digits (gcvt rules), as a wide
// text with its NUL in out (at most 26 units); returns out.
wchar_t* _wgcvt(double value, int digits, wchar_t* out);
// Reads hexadecimal digits (either case) from the start of the text; *count
// (when given) receives how many were read.
uint64_t nGetEntierHexa(const wchar_t* text, int* count);
// The value of four hexadecimal characters, not checked (a character above
// '9' counts as its upper-case form minus 55); fewer are read when the text
// ends sooner.
unsigned nGetEntierHexa4(const wchar_t* text);
// Compare two version texts, runs of digits as numbers ("9" before "10");
// leading zeros only break a tie. -1, 0 or 1.
int nCompareVersionModule(const wchar_t* a, const wchar_t* b);
int nCompareVersionModuleA(const char* a, const char* b);

// --- Terminated texts -------------------------------------------------------
// Length before the NUL, at most n.
size_t xwcsnlen(const wchar_t* text, size_t n);
size_t xstrnlen(const char* text, size_t n);
// Set every character before the NUL (at most n of them) to ch; return text.
wchar_t* wcsset(wchar_t* text, wchar_t ch);
wchar_t* wcsnset(wchar_t* text, wchar_t ch, size_t n);
// Change case in place (towupper, toupper, towlower, tolower); return text.
wchar_t* my_struprW(wchar_t* text);
char* my_struprA(char* text);
wchar_t* my_strlwrW(wchar_t* text);
char* my_strlwrA(char* text);
// The first occurrence of the m pattern bytes within the n data bytes; null
// when there is none, when m is 0, when m > n or when n is 0.
void* xmemmem(const void* data, size_t n, const void* pattern, size_t m);

// --- Texts made anew --------------------------------------------------------
// A copy of the wide text: its first n characters when n > 0 (fewer when it
// ends sooner), else the whole text; null for a null text.
wchar_t* pszWSTR2XSTR(const wchar_t* text, int n);
wchar_t* pszXSTR2WSTR(const wchar_t* text, int n);
// Wide text from ANSI text of a code page: n = -1 takes the text with its NUL
// (a null or empty text gives an empty text); otherwise n bytes, the new text
// ending after the characters converted.
wchar_t* pszCSTR2XSTR(const char* text, int n, UINT codepage);
// A zero-filled block of n + 1 bytes (n = -1: the wide length) holding the
// text converted to code page 1252.
char* pszXSTR2CSTR(const wchar_t* wide, int n);
