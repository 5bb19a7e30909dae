// The two message formatters of FormatMessage.h in the Windows builds. The
// insert-rule one is kernel32's FormatMessageW; the printf-style one, which
// the module's message templates need, runs the C runtime's wide printf
// family. Allocated results are blocks of the C runtime's heap (the callers
// free them with free), never kernel32's local blocks.
#include <cerrno>
#include <cstdlib>
#include <cwchar>

#include "runtime/FormatMessage.h"
#include "runtime/WinPrintf.h"

namespace {

// Hands `text` (n characters) out as the formatters do: into `buffer` of
// `size` characters, or with ALLOCATE_BUFFER into a new heap block of at
// least `size` characters whose address goes to *(wchar_t**)buffer.
DWORD Deliver(DWORD flags, const wchar_t* text, size_t n, wchar_t* buffer, DWORD size) {
  if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
    auto** out = reinterpret_cast<wchar_t**>(buffer);
    const size_t room = n + 1 > size ? n + 1 : size;
    auto* block = static_cast<wchar_t*>(std::malloc(room * sizeof(wchar_t)));
    *out = block;
    if (block == nullptr) {
      errno = WinFormatMessage_kNoMemory;
      return 0;
    }
    wmemcpy(block, text, n);
    block[n] = L'\0';
    return static_cast<DWORD>(n);
  }
  if (buffer == nullptr || size == 0 || n + 1 > size) {
    if (buffer != nullptr && size != 0) {
      wmemcpy(buffer, text, size - 1);
      buffer[size - 1] = L'\0';
    }
    errno = EOVERFLOW;
    return 0;
  }
  wmemcpy(buffer, text, n);
  buffer[n] = L'\0';
  return static_cast<DWORD>(n);
}

}  // namespace

DWORD FormatMessageWin(DWORD flags, const void* source, DWORD messageId, DWORD languageId, wchar_t* buffer,
                       DWORD size, va_list* args) {
  if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) *reinterpret_cast<wchar_t**>(buffer) = nullptr;
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(flags | FORMAT_MESSAGE_ALLOCATE_BUFFER, source, messageId, languageId,
                                   reinterpret_cast<wchar_t*>(&text), 0, args);
  if (n == 0 || text == nullptr) {
    errno = EINVAL;
    return 0;
  }
  const DWORD result = Deliver(flags, text, n, buffer, size);
  LocalFree(text);
  return result;
}

DWORD FormatMessagePrintf(DWORD flags, const void* source, DWORD messageId, DWORD languageId, wchar_t* buffer,
                          DWORD size, va_list* args) {
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) != 0) {
    return FormatMessageWin(flags | FORMAT_MESSAGE_IGNORE_INSERTS, source, messageId, languageId, buffer, size,
                            nullptr);
  }
  if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) *reinterpret_cast<wchar_t**>(buffer) = nullptr;
  const auto* format = static_cast<const wchar_t*>(source);
  if (format == nullptr) {
    errno = EINVAL;
    return 0;
  }
  if (args == nullptr) {
    // No arguments: only a template without directives can be given.
    if (wcschr(format, L'%') != nullptr) {
      errno = EINVAL;
      return 0;
    }
    return Deliver(flags, format, wcslen(format), buffer, size);
  }
  wchar_t* text = nullptr;
  const int n = vaswprintf(&text, format, *args);
  if (n < 0) {
    std::free(text);
    errno = EINVAL;
    return 0;
  }
  const DWORD result = Deliver(flags, text, static_cast<size_t>(n), buffer, size);
  std::free(text);
  return result;
}
