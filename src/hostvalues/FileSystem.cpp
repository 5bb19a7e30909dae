#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cwchar>

#include "hostvalues/DiskFile.h"
#include "runtime/WinApiDirectory.h"
#include "runtime/XError.h"
#include "runtime/xEmulUnicode.h"

BOOL CDiskFile::_bOnError(BOOL result, CXError* error, int systemError, unsigned messageId) {
  if (error == nullptr) return result;
  error->RAZ();
  if (result) return result;
  error->SetErrorLevel(XEL_ERROR);
  // The system's text is that of the current errno.
  errno = systemError;
  error->SetSystemErrorParam(static_cast<unsigned>(systemError));
  error->InitModInfo(&gstMyModuleInfo76, 1);
  error->AddUserMessage(&gstMyModuleInfo76, messageId);
  return result;
}

BOOL CDiskFile::bGetCurrentDirectory(wchar_t* out, CXError* error) {
  char utf8[PATH_MAX];
  if (getcwd(utf8, sizeof utf8) == nullptr) return _bOnError(0, error, errno, 28307);
  // Decoding never makes more characters than there are bytes.
  wchar_t wide[PATH_MAX];
  UTF8ToWide(wide, PATH_MAX, utf8);
  if (wcslen(wide) > static_cast<size_t>(MAX_PATH)) return _bOnError(0, error, ERANGE, 28307);
  wcscpy(out, wide);
  return _bOnError(1, error, 0, 28307);
}
