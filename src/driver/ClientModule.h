// The platform's side of loading the client library: load a module file,
// look up its entries, name the file it came from, free it. Linux bodies in
// ClientModuleUnix.cpp (dlopen), Windows bodies in windows/ClientModule.cpp
// (LoadLibraryExW).
#pragma once

#include <string>

#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"

// Loads `file`: from `directory` when it is given (not empty); otherwise
// from the places the platform allows for a bare name (Linux: the loader's
// search path; Windows: the driver's own folder, then the application's and
// the system's, never the current directory or PATH). Null on failure, with
// the system's error number in *systemError and its text (UTF-8) in *text.
HMODULE ClientModule_hLoad(const wchar_t* file, const wchar_t* directory, unsigned* systemError,
                           std::string* text);
void* ClientModule_pSymbol(HMODULE module, const char* name);
// The path under which the platform holds the module; `out` unchanged when
// it cannot tell.
void ClientModule_GetFileName(HMODULE module, CTString* out);
void ClientModule_Free(HMODULE module);
// From now on ClientModule_Free leaves modules loaded: the DLL's detach runs
// under the system loader's lock, where no library may be freed.
void ClientModule_KeepLoaded();
