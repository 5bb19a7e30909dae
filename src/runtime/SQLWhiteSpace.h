// The white space of SQL text as the server reads it between words: tab,
// line feed, carriage return and space: 1 for them, else 0. The command
// builder and the connection's type texts both split SQL text with it.
#pragma once

#include "runtime/WinTypes.h"

inline BOOL s_bEspaceSQL(wchar_t c) {
  return c == L'\t' || c == L'\n' || c == L'\r' || c == L' ' ? TRUE : FALSE;
}
