// Conversions that make a new dynamic string from a text of another form.
// Each result starts null and stays empty when the conversion fails. A code
// page of -1 is the host's current code page (its locale information).
// Lengths of -1 mean up to the NUL.
//
// The search filler (flags bit 0 and a last character 0xFF or 0xFFFFFFFF)
// of a dynamic string source survives into a code page other than UTF-8,
// where it becomes the byte 0xFF with the flags word 1; UTF-8 has no such
// byte, so there it is converted like any other character.
#pragma once

#include "runtime/XYString.h"

CXYString<wchar_t> PCASTR_To_CWString(const char* text, int n, int codePage);
CXYString<wchar_t> UTF8_To_CWString(const char* text);
CXYString<wchar_t> UTF8_To_CWString(const char* text, int n);
CXYString<char> PCWSTR_To_CAString(const wchar_t* text, int n, int codePage);
CXYString<char> PCWSTR_To_UTF8(const wchar_t* text);
CXYString<char> PCWSTR_N_To_UTF8(const wchar_t* text, int n);
CXYString<char> CWString_To_UTF8(const CXYString<wchar_t>& text);
CXYString<char> UTF8_To_CAString(const char* text, int codePage);
CXYString<char> UTF8_To_CAString(const char* text, int n, int codePage);
CXYString<char> PCASTR_To_UTF8(const char* text, int codePage);
CXYString<char> PCASTR_N_To_UTF8(const char* text, int n, int codePage);
CXYString<char> CAString_To_UTF8(const CXYString<char>& text, int codePage);

// `out` = the wide dynamic string in the code page, keeping its filler as
// described above. The shared step of the conversions through wide text.
int DynStr_nWideToCodePage(const CXYString<wchar_t>& wide, UINT codePage, CXYString<char>* out);
