// The process-wide binding of the client library.
//
// The driver loads the client library by file name when the first
// connection of the process opens, binds its entry points (the pointers of
// driver/ClientLibraryEntries.h) and keeps it until TermLibrary. There is at
// most one loader, g_pclGVFunctionLoader. A failed load keeps the loader
// without a library, so the next open tries again: a library that lacks a
// required entry point is unloaded again and every entry point is back at
// its default. Unloading first lets the library end its own process-wide
// state (its optional end function), then closes it.
//
// Concurrency: the loader and the pointers are written under the process-wide
// lock (a connection opens under it) and by TermLibrary, which comes last.
#pragma once

#include <string>

#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"

class CGVError;

class CGVFunctionLoader {
 public:
  CGVFunctionLoader() = default;
  CGVFunctionLoader(const CGVFunctionLoader&) = delete;
  CGVFunctionLoader& operator=(const CGVFunctionLoader&) = delete;
  // Does not unload the library: g_Term does.
  virtual ~CGVFunctionLoader() = default;
  // Unbinds: ends the library's own state (its end function, when bound),
  // returns every entry point to its default function and closes the
  // library, when one is held.
  virtual void _Term();
  // The default file name of the client library.
#ifdef _WIN32
  virtual const wchar_t* _vpszGetLibraryName() { return L"libmariadb.dll"; }
#else
  virtual const wchar_t* _vpszGetLibraryName() { return L"libmariadb.so"; }
#endif

  // Makes the loader when there is none, then loads and binds (_bInitNative).
  static int g_bInitNative(CGVError* error, CTString* libraryFile, const wchar_t* name, int loadOnly);
  // A new loader without a library becomes the process's loader. Returns 1.
  static int _g_bInitLoader(CGVError* error);
  // 1 when a loader exists and holds a library.
  static int g_bLoaded();
  // The library's handle; the loader must exist.
  static HMODULE g_hGetNativeLibHandle();
  // Unbinds and deletes the loader, when there is one.
  static void g_Term();

  // Loads `name` (the default library when null or empty) and, unless
  // `loadOnly`, binds the entry points. On success writes the loaded file's
  // path into `libraryFile` and returns 1. Otherwise returns 0 with user
  // error 27 (the library cannot be loaded; the system message is the
  // platform loader's text) or 37 (a required entry point is missing, named;
  // the library is unloaded again) reported into `error` when one is given.
  int _bInitNative(CGVError* error, CTString* libraryFile, const wchar_t* name, int loadOnly);
  // Loads `name`: a name with a directory from that directory, a bare name
  // through the platform loader's own search path. Whether a library is
  // held afterwards; `systemError` receives errno on failure.
  int _bLoadLibraryNative(unsigned* systemError, const wchar_t* name);
  // One attempt: `file` from `directory`, or by its bare name when the
  // directory is null or empty. The working directory is never changed.
  int _bLoadLibraryNative(unsigned* systemError, const wchar_t* file, const wchar_t* directory);
  // The default library name unless `loadOnly`, else `name` left as it is.
  void _GetLibraryName(CTString* name, int loadOnly);

  // The directory the library was loaded from, with its final '/'; empty
  // for a bare name.
  const wchar_t* pszGetDirectory() const { return m_csDirectory.pszGet(); }

 private:
  HMODULE m_hLibrary = nullptr;
  CTString m_csDirectory;
  // The platform loader's text for the last failed attempt (UTF-8).
  std::string m_sLoadError;
};

extern CGVFunctionLoader* g_pclGVFunctionLoader;
