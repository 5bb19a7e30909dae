/*
 * Works on dlopen handles and converts between the driver's wide text and the UTF-8 paths of the
 * loader. The handle that ClientModule_hLoad returns is the one the other functions hand to dlsym,
 * dlinfo and dlclose. One static flag, set by ClientModule_KeepLoaded and not reset here, turns
 * ClientModule_Free into a no-op.
 */
#include <dlfcn.h>
#include <link.h>

#include <cerrno>
#include <vector>

#include "driver/ClientModule.h"
#include "runtime/xEmulUnicode.h"

namespace {

std::string ToUTF8(const wchar_t* text) {
  std::string utf8(UTF8ByteLen(text) + 1, '\0');
  WideToUTF8(utf8.data(), text);
  utf8.resize(utf8.size() - 1);
  return utf8;
}

}  // namespace

HMODULE ClientModule_hLoad(const wchar_t* file, const wchar_t* directory, unsigned* systemError,
                           std::string* text) {
  const bool fromDirectory = directory != nullptr && directory[0] != L'\0';
  CTString path(fromDirectory ? directory : nullptr);
  if (fromDirectory && !path.bTerminePar(L'/')) path.Add(L'/');
  path.Add(file);
  // RTLD_NOW resolves the library's symbols at once, so an unresolved one fails here and not at a
  // later call.
  void* module = dlopen(ToUTF8(path.pszGet()).c_str(), RTLD_NOW);
  if (module == nullptr) {
    *systemError = static_cast<unsigned>(errno);
    // dlerror clears its message when read, so it is called once and its result kept.
    const char* error = dlerror();
    *text = error != nullptr ? error : "";
  }
  return module;
}

void* ClientModule_pSymbol(HMODULE module, const char* name) { return dlsym(module, name); }

void ClientModule_GetFileName(HMODULE module, CTString* out) {
  link_map* map = nullptr;
  if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr) {
    std::vector<wchar_t> wide(static_cast<size_t>(UTF8ToWideLen(map->l_name)) + 1);
    UTF8ToWide(wide.data(), static_cast<int>(wide.size()), map->l_name);
    out->Set(wide.data());
  }
}

namespace {
bool s_bKeepLoaded = false;
}  // namespace

void ClientModule_Free(HMODULE module) {
  if (!s_bKeepLoaded) dlclose(module);
}

void ClientModule_KeepLoaded() { s_bKeepLoaded = true; }
