// How the file-system operations report: the caller's error object (when
// one is given) is reset, and a failure records the system error, the
// operation's numbered message and the names involved. Both builds.
#include <cerrno>
#include <cstdarg>

#include "hostvalues/DiskFile.h"
#include "runtime/ModuleInfo.h"
#include "runtime/XError.h"

BOOL CDiskFile::_bOnError(BOOL result, CXError* error, int systemError, unsigned messageId) {
  return _bReport(result, error, systemError, nullptr, nullptr, messageId);
}

BOOL CDiskFile::_bReport(BOOL result, CXError* error, int systemError, const wchar_t* source,
                         const wchar_t* destination, unsigned messageId, ...) {
  if (error == nullptr) return result;
  error->RAZ();
  if (result) return result;
  error->SetErrorLevel(XEL_ERROR);
  // The system's text is that of the failure's errno.
  errno = systemError;
  error->SetSystemErrorParam(static_cast<unsigned>(systemError));
  error->InitModInfo(&gstMyModuleInfo76, 1);
  va_list args;
  va_start(args, messageId);
  error->AddUserMessageList(&gstMyModuleInfo76, messageId, args);
  va_end(args);
  if (source != nullptr) error->AddInfo(EIT_SRCFILE, source);
  if (destination != nullptr) error->AddInfo(EIT_DSTFILE, destination);
  errno = systemError;
  return result;
}

void CDiskFile::_OnMemoryError(CXError* error) {
  if (error == nullptr) return;
  error->RAZ();
  error->SetErrorLevel(XEL_ERROR);
  error->InitModInfo(&gstMyModuleInfo76, 1);
  error->AddDebugMessageNoFormat(L"##MemoryException##");
}
