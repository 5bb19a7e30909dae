#include "hostvalues/XStream.h"

#include <cerrno>
#include <cstdio>

#include "runtime/ModuleInfo.h"
#include "runtime/WinPrintf.h"
#include "runtime/XError.h"

namespace {

// Output room of the formatted writes, the terminator included.
constexpr int kFormatRoom = 1024;

}  // namespace

IXStream::IXStream() : m_pclXError(new CXError(&gstMyModuleInfo76)) { m_pclXError->AddRef(); }

IXStream::~IXStream() {
  if (m_pclXError != nullptr) m_pclXError->dwRelease();
  m_pclXError = nullptr;
}

int IXStream::bWriteString(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = bWriteStringList(format, arguments);
  va_end(arguments);
  return result;
}

int IXStream::bWriteString(const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = bWriteStringList(format, arguments);
  va_end(arguments);
  return result;
}

int IXStream::bWriteStringList(const char* format, va_list arguments) {
  char text[kFormatRoom];
  errno = 0;
  int length = vsnprintf(text, sizeof text, format, arguments);
  if (length < 0) {
    _RecordFormatError();
    return 0;
  }
  // Longer output is cut to the room.
  if (length > kFormatRoom - 1) length = kFormatRoom - 1;
  return bWrite(text, static_cast<uint32_t>(length), nullptr);
}

int IXStream::bWriteStringList(const wchar_t* format, va_list arguments) {
  wchar_t text[kFormatRoom];
  errno = 0;
  const int length = vsnwprintfWin(text, kFormatRoom, format, arguments);
  // Output longer than the room is refused, as the formatter refuses it.
  if (length < 0) {
    _RecordFormatError();
    return 0;
  }
  // The characters go out as they are held in memory.
  return bWrite(text, static_cast<uint32_t>(length) * sizeof(wchar_t), nullptr);
}

void IXStream::_RecordFormatError() {
  const int systemError = errno != 0 ? errno : EINVAL;
  m_pclXError->RAZ();
  m_pclXError->SetErrorLevel(XEL_ERROR);
  m_pclXError->InitModInfo(&gstMyModuleInfo76, 1);
  errno = systemError;
  m_pclXError->SetSystemErrorParam(static_cast<unsigned>(systemError));
}
