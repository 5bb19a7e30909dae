// The length estimate that sizes printf-style output of a Windows-rule
// format (%s is a text of the format's own width, %S of the other, h and l
// prefixes force narrow and wide; I32, I64 and ll sizes).
//
// The estimate is generous for the common conversions but NOT an upper
// bound: a formatter that writes with it must still stop at its buffer.
#pragma once

#include <cstdarg>

// Walks a copy of `arguments` the way the formatter consumes them (the
// caller's list is left as it was). In characters; every literal character
// counts as the size of the format's character in bytes.
template <typename Char>
int STRG_nCalculeLongueurPrintf(const Char* format, va_list arguments);
