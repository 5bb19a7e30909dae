// Loading the client library on Windows. The working directory is never
// changed (it belongs to the whole process) and never searched: a bare name
// is loaded first from the driver's own folder by full path, then from the
// application's folder and the system folders; PATH is not searched either.
// Any other place is given by full path in "OV CLIENT LIBRARY".
#include <string>
#include <vector>

#include "driver/ClientModule.h"
#include "runtime/xEmulUnicode.h"

namespace {

constexpr DWORD kWrongArchitecture = 193;  // ERROR_BAD_EXE_FORMAT

std::string ToUTF8(const wchar_t* text) {
  std::string utf8(UTF8ByteLen(text) + 1, '\0');
  WideToUTF8(utf8.data(), text);
  utf8.resize(utf8.size() - 1);
  return utf8;
}

// The system's text for an error code, in UTF-8, without its line break.
std::string SystemText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string utf8 = n != 0 && text != nullptr ? ToUTF8(text) : "system error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ')) utf8.pop_back();
  return utf8;
}

// The folder of this DLL, with its final backslash; empty when unknown.
std::wstring DriverFolder() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&DriverFolder), &self)) {
    return {};
  }
  std::vector<wchar_t> path(MAX_PATH + 1);
  for (;;) {
    const DWORD n = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) break;
    path.resize(path.size() * 2);
  }
  std::wstring folder(path.data());
  const size_t slash = folder.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

}  // namespace

HMODULE ClientModule_hLoad(const wchar_t* file, const wchar_t* directory, unsigned* systemError,
                           std::string* text) {
  HMODULE module = nullptr;
  DWORD code = 0;
  if (directory != nullptr && directory[0] != L'\0') {
    std::wstring path(directory);
    if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
    path += file;
    // The altered search order takes a full path with backslashes only.
    for (wchar_t& c : path) {
      if (c == L'/') c = L'\\';
    }
    module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) code = GetLastError();
  } else {
    const std::wstring folder = DriverFolder();
    if (!folder.empty()) {
      module = LoadLibraryExW((folder + file).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      if (module == nullptr) code = GetLastError();
    }
    // Not found in the driver's folder: the application's and the system's.
    // Another failure there (a library of the wrong architecture) is the
    // one reported.
    if (module == nullptr && (code == 0 || code == ERROR_MOD_NOT_FOUND || code == ERROR_FILE_NOT_FOUND ||
                              code == ERROR_PATH_NOT_FOUND)) {
      module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
      if (module == nullptr) code = GetLastError();
    }
  }
  if (module == nullptr) {
    *systemError = code;
    *text = code == kWrongArchitecture ? ToUTF8(file) : SystemText(code);
  }
  return module;
}

void* ClientModule_pSymbol(HMODULE module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(module, name));
}

void ClientModule_GetFileName(HMODULE module, CTString* out) {
  std::vector<wchar_t> path(MAX_PATH + 1);
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return;
    if (n < path.size()) break;
    path.resize(path.size() * 2);
  }
  out->Set(path.data());
}

namespace {
bool s_bKeepLoaded = false;
}  // namespace

void ClientModule_Free(HMODULE module) {
  if (!s_bKeepLoaded) FreeLibrary(module);
}

void ClientModule_KeepLoaded() { s_bKeepLoaded = true; }
