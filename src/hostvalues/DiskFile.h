// The disk file and its static services on names and paths.
//
// Paths are wide texts; '\' in a name given to these services reads as '/'.
// The fixed buffers that the services fill hold MAX_PATH + 1 characters (a
// path of at most MAX_PATH characters and its terminator), as on Windows.
#pragma once

#include "runtime/WinTypes.h"

class CXError;

class CDiskFile {
 public:
  // ---- Path texts ----

  // Splits a path: directory = up to and including its last '/' (empty when
  // it has none), name = the rest up to its last '.', extension = from that
  // '.' on (empty when there is none). '\' reads as '/', in the results too.
  // Each result may be null; a null path gives empty results.
  // REQUIRES: each result buffer holds MAX_PATH + 1 characters; a longer
  // part is cut to MAX_PATH characters and terminated.
  template <typename Char>
  static void __SplitPath(const Char* path, Char* directory, Char* name, Char* extension);
  // The same with name and extension together in `file`.
  template <typename Char>
  static void __SplitPath(const Char* path, Char* directory, Char* file);

  // ---- File-system operations ----
  // The error argument may be null; when given, it is reset first and, on
  // failure, receives level XEL_ERROR, the system error (errno) and the
  // operation's message.

  // The current directory into out, which holds MAX_PATH + 1 characters. 0
  // when it cannot be read or is longer than MAX_PATH characters (ERANGE);
  // out is then left untouched.
  static BOOL bGetCurrentDirectory(wchar_t* out, CXError* error);

 private:
  // Reports the outcome of an operation as the error argument describes:
  // `systemError` is the errno of the failure, `messageId` the module message
  // of the operation. Returns `result`.
  static BOOL _bOnError(BOOL result, CXError* error, int systemError, unsigned messageId);
};
