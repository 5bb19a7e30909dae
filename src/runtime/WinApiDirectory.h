// The process's current directory and the runtime's path builder, under
// their Windows names, for the Linux build.
//
// The working directory belongs to the host: the library changes it only
// when a caller asks through SetCurrentDirectory, and nothing of its own
// depends on changing it.
#pragma once

#include "runtime/WinTypes.h"

#ifndef _WIN32
// The largest path the Windows runtime's fixed buffers hold, terminator not
// included.
constexpr int MAX_PATH = 260;

// chdir to the path in UTF-8; 1 on success, 0 with errno set.
BOOL SetCurrentDirectoryW(const wchar_t* path);
// The same for a path in the code page of the host's current character set.
BOOL SetCurrentDirectoryA(const char* path);
#endif

// out = directory, '/' unless it ends with one (nothing when the directory
// is null or empty), then the name, then, when name and extension are both
// non-empty, the extension, after a '.' unless it begins with one. The drive
// is ignored. Any argument but out may be null.
// REQUIRES: out holds MAX_PATH + 1 characters; a longer path is cut to
// MAX_PATH characters and terminated.
void makepath(wchar_t* out, const wchar_t* drive, const wchar_t* directory, const wchar_t* name,
              const wchar_t* extension);
