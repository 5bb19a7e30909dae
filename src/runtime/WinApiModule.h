// The module file name service of the Windows API for the Linux build. A
// shared library has no name of its own here: every module handle, null
// included, answers with the path of the running executable.
#pragma once

#include "runtime/WinTypes.h"

#ifndef _WIN32
// The executable's path (decoded from UTF-8) in buffer, which holds `size`
// characters. Returns the characters written without the terminator; when
// the path does not fit it is cut to size - 1 characters, terminated, and the
// result is `size` (errno ERANGE), as Windows does. 0 with an empty text
// (size > 0) when the path cannot be read.
DWORD GetModuleFileNameW(HMODULE module, wchar_t* buffer, DWORD size);
// The same in UTF-8 bytes; a cut never splits a character.
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size);
#endif
