#include "driver/GVFunctionLoader.h"

#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "driver/ClientLibraryEntries.h"
#include "driver/ClientModule.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "hostvalues/DiskFile.h"
#include "runtime/UserErrors.h"
#include "runtime/WinApiDirectory.h"
#include "runtime/xEmulUnicode.h"

CGVFunctionLoader* g_pclGVFunctionLoader = nullptr;

// ---- The entry points and their defaults ----

#define OV_WIDEN_TEXT(text) L##text
#define OV_WIDEN(text) OV_WIDEN_TEXT(text)

// The defaults ignore their arguments: they only say which function is
// missing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define OV_CLIENT_DEFINE_ENTRY(name, result, parameters) \
  result OV_CLIENT_CALL DefaultError_##name parameters { throw CTString(OV_WIDEN(#name)); } \
  PFN_##name g_pfn_##name = &DefaultError_##name;
OV_CLIENT_REQUIRED_ENTRIES(OV_CLIENT_DEFINE_ENTRY)
OV_CLIENT_OPTIONAL_ENTRIES(OV_CLIENT_DEFINE_ENTRY)
#undef OV_CLIENT_DEFINE_ENTRY
#pragma GCC diagnostic pop

namespace {

struct STClientEntry {
  const char* name;
  const wchar_t* wideName;
  bool required;
  // Points the entry at `symbol`, or at its default function for null.
  void (*bind)(void* symbol);
};

#define OV_CLIENT_ENTRY(name, required)                                                           \
  {#name, OV_WIDEN(#name), required, [](void* symbol) {                                           \
     g_pfn_##name = symbol != nullptr ? reinterpret_cast<PFN_##name>(symbol) : &DefaultError_##name; \
   }},
#define OV_CLIENT_REQUIRED_ENTRY(name, result, parameters) OV_CLIENT_ENTRY(name, true)
#define OV_CLIENT_OPTIONAL_ENTRY(name, result, parameters) OV_CLIENT_ENTRY(name, false)
const STClientEntry kClientEntries[] = {
    OV_CLIENT_REQUIRED_ENTRIES(OV_CLIENT_REQUIRED_ENTRY) OV_CLIENT_OPTIONAL_ENTRIES(OV_CLIENT_OPTIONAL_ENTRY)};
#undef OV_CLIENT_REQUIRED_ENTRY
#undef OV_CLIENT_OPTIONAL_ENTRY
#undef OV_CLIENT_ENTRY

// What the loader's reports say.
constexpr int kSiteLoad = 1;
constexpr int kSiteBind = 2;
constexpr const wchar_t* kClientLibraryKind = L"MariaDB";
constexpr int kWordSizeBits = static_cast<int>(sizeof(void*) * 8);

}  // namespace

// ---- The loader ----

int CGVFunctionLoader::g_bInitNative(CGVError* error, CTString* libraryFile, const wchar_t* name, int loadOnly) {
  if (g_pclGVFunctionLoader == nullptr && !_g_bInitLoader(error)) return 0;
  return g_pclGVFunctionLoader->_bInitNative(error, libraryFile, name, loadOnly);
}

int CGVFunctionLoader::_g_bInitLoader(CGVError* error) {
  g_pclGVFunctionLoader = new (std::nothrow) CGVFunctionLoader();
  if (g_pclGVFunctionLoader != nullptr) return 1;
  CGVDriver::g_SetErrorNoMemory(error);
  return 0;
}

int CGVFunctionLoader::g_bLoaded() {
  return g_pclGVFunctionLoader != nullptr && g_pclGVFunctionLoader->m_hLibrary != nullptr;
}

HMODULE CGVFunctionLoader::g_hGetNativeLibHandle() { return g_pclGVFunctionLoader->m_hLibrary; }

void CGVFunctionLoader::g_Term() {
  if (g_pclGVFunctionLoader == nullptr) return;
  g_pclGVFunctionLoader->_Term();
  delete g_pclGVFunctionLoader;
  g_pclGVFunctionLoader = nullptr;
}

void CGVFunctionLoader::_Term() {
  // The library's end function frees what the library set up for the whole
  // process; it runs while the library is still mapped. A default throws.
  if (m_hLibrary != nullptr && g_pfn_mysql_server_end != &DefaultError_mysql_server_end) {
    try {
      g_pfn_mysql_server_end();
    } catch (...) {
    }
  }
  for (const STClientEntry& entry : kClientEntries) entry.bind(nullptr);
  if (m_hLibrary == nullptr) return;
  ClientModule_Free(m_hLibrary);
  m_hLibrary = nullptr;
  m_csDirectory.Vide();
}

void CGVFunctionLoader::_GetLibraryName(CTString* name, int loadOnly) {
  if (!loadOnly) name->Set(_vpszGetLibraryName());
}

int CGVFunctionLoader::_bInitNative(CGVError* error, CTString* libraryFile, const wchar_t* name, int loadOnly) {
  // A new load replaces the binding; the old library is not kept open
  // unreferenced.
  if (m_hLibrary != nullptr) _Term();

  CTString libraryName(name);
  if (libraryName.nTaille() == 0) _GetLibraryName(&libraryName, loadOnly);

  unsigned systemError = 0;
  if (!_bLoadLibraryNative(&systemError, libraryName.pszGet())) {
    if (error != nullptr) {
      _CXErrorModule76 report;
      CGVError::g_SetUserError(&report, kDebugClassLoader, kSiteLoad, kUserErrorCannotLoad,
                               kClientLibraryKind, libraryName.pszGet(), kWordSizeBits);
      report.SetSystemErrorMessageA(m_sLoadError.c_str());
      error->AddError(GV_ERRORTYPE_GENERAL, &report, nullptr);
    }
    return 0;
  }

  if (libraryFile != nullptr) ClientModule_GetFileName(m_hLibrary, libraryFile);
  if (loadOnly) return 1;

  for (const STClientEntry& entry : kClientEntries) {
    void* symbol = ClientModule_pSymbol(m_hLibrary, entry.name);
    if (symbol == nullptr && entry.required) {
      // Nothing of a library that cannot serve stays loaded or bound: the
      // next open loads again, possibly another library.
      _Term();
      if (libraryFile != nullptr) libraryFile->Vide();
      if (error != nullptr) {
        _CXErrorModule76 report;
        CGVError::g_SetUserError(&report, kDebugClassLoader, kSiteBind, kUserErrorMissingFunction,
                                 entry.wideName);
        error->AddError(GV_ERRORTYPE_GENERAL, &report, nullptr);
      }
      return 0;
    }
    entry.bind(symbol);
  }
  return 1;
}

int CGVFunctionLoader::_bLoadLibraryNative(unsigned* systemError, const wchar_t* name) {
  // A bare name is left to the platform loader's search path; a name with a
  // directory is loaded from there, without touching the working directory
  // that the host's other threads share.
  // The split keeps at most MAX_PATH characters of each part: a longer name
  // is refused rather than cut into the name of another file.
  if (std::wcslen(name) > MAX_PATH) {
    *systemError = ENAMETOOLONG;
    m_sLoadError = "the client library's file name is longer than " + std::to_string(MAX_PATH) + " characters";
    return 0;
  }
  wchar_t directory[MAX_PATH + 1];
  wchar_t file[MAX_PATH + 1];
  CDiskFile::__SplitPath<wchar_t>(name, directory, file);
  return _bLoadLibraryNative(systemError, file, directory);
}

int CGVFunctionLoader::_bLoadLibraryNative(unsigned* systemError, const wchar_t* file, const wchar_t* directory) {
  const bool fromDirectory = directory != nullptr && directory[0] != L'\0';
  m_hLibrary = ClientModule_hLoad(file, directory, systemError, &m_sLoadError);
  if (m_hLibrary == nullptr) return 0;
  m_sLoadError.clear();
  if (fromDirectory) m_csDirectory.Set(directory);
  return 1;
}
