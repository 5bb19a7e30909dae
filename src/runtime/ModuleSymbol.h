// The address of a function that a loaded module exports by name: the
// dynamic loader's symbol lookup on Linux, GetProcAddress on Windows. Null
// when the module or the name is missing.
#pragma once

#ifdef _WIN32
#include "runtime/WinTypes.h"
#else
#include <dlfcn.h>
#endif

inline void* pModuleSymbol(void* module, const char* name) {
  if (module == nullptr) return nullptr;
#ifdef _WIN32
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
#else
  return dlsym(module, name);
#endif
}
