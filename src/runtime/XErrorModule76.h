// The error type that this library builds, passes and throws: a CXError
// bound to this library's module information record (module number 76).
#pragma once

#include "runtime/XError.h"

class _CXErrorModule76 : public CXError {
 public:
  // An empty error (no error) of this library's module.
  _CXErrorModule76() : CXError(&gstMyModuleInfo76) {}
  // Copies go through Copy, which keeps the module number.
  _CXErrorModule76(const _CXErrorModule76&) = delete;
  _CXErrorModule76& operator=(const _CXErrorModule76&) = delete;

  // Appends the debug line that names a raising site of this library:
  // "IERIREZEZ=<class>.<site>", then the module and version lines.
  static void g_AddDebugInfo(CXError* error, int classNumber, int siteNumber);
};
