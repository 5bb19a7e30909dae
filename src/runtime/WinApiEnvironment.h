// The process environment under the Windows names, for the Linux build.
// Names and values are held in UTF-8 by the system; the wide forms decode
// them, the narrow forms use the code page of the host's current character
// set. Like getenv and setenv, not safe against a concurrent change of the
// environment by another thread.
#pragma once

#include "runtime/WinTypes.h"

#ifndef _WIN32
// The value of `name` in buffer, which holds `count` characters. Returns the
// value's length when it fits (length < count); otherwise the value is cut
// to count - 1 characters and terminated (nothing is written for count 0)
// and the result is length + 1, the room it needs. 0 when the variable is
// not set.
DWORD GetEnvironmentVariableW(const wchar_t* name, wchar_t* buffer, DWORD count);
// The same in bytes of the host's current code page.
DWORD GetEnvironmentVariableA(const char* name, char* buffer, DWORD count);
// Sets (replacing) or, with a null value, removes the variable; 1 on
// success, 0 with errno set (a null or empty name, a name holding '=').
BOOL SetEnvironmentVariable(const wchar_t* name, const wchar_t* value);
#endif
