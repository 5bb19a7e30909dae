// Texts of one width converted into a dynamic string of the other, for the
// values that hold dynamic strings.
#pragma once

#include <cstdint>

#include "runtime/WinTypes.h"

template <typename T>
class CXYString;

// `out` becomes the `length` bytes of `text` (-1: up to the terminator) of
// the code page, widened. The old text is dropped first, so a failure
// leaves `out` empty. A null or empty source empties `out`. 0, 108 beyond
// the dynamic-string limit, or the allocator's code.
int nAnsiToWideString(CXYString<wchar_t>* out, const char* text, intptr_t length, UINT codePage);
// The same from `length` wide characters into bytes of the code page.
int nWideToAnsiString(CXYString<char>* out, const wchar_t* text, intptr_t length, UINT codePage);
