#include "runtime/WinApiModule.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "runtime/STR.h"
#include "runtime/ScratchBuffer.h"
#include "runtime/xEmulUnicode.h"
#include "runtime/xmalloc.h"

namespace {

// The target of /proc/self/exe as a terminated UTF-8 text from the process
// heap (XMALLOC_Del_), or null.
char* ReadExecutablePath() {
  size_t size = 256;
  for (;;) {
    char* path = static_cast<char*>(XMALLOC_pNew_(size));
    if (path == nullptr) return nullptr;
    const ssize_t n = readlink("/proc/self/exe", path, size);
    if (n < 0) {
      XMALLOC_Del_(path);
      return nullptr;
    }
    if (static_cast<size_t>(n) < size) {
      path[n] = 0;
      return path;
    }
    XMALLOC_Del_(path);
    if (size >= 1u << 20) return nullptr;
    size *= 2;
  }
}

// The result of a copy of `length` units into `size`: the Windows rule.
DWORD CutResult(size_t length, DWORD size) {
  if (length < size) return static_cast<DWORD>(length);
  errno = ERANGE;
  return size;
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE, wchar_t* buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  buffer[0] = 0;
  char* path = ReadExecutablePath();
  if (path == nullptr) return 0;
  // Decoding never makes more characters than there are bytes.
  CScratchBuffer<wchar_t> wide(strlen(path) + 1);
  if (wide.pGet() == nullptr) {
    XMALLOC_Del_(path);
    return 0;
  }
  UTF8ToWide(wide.pGet(), static_cast<int>(strlen(path) + 1), path);
  XMALLOC_Del_(path);
  STR_nCut(buffer, size > INT32_MAX ? INT32_MAX : static_cast<int>(size), wide.pGet());
  return CutResult(wcslen(wide.pGet()), size);
}

DWORD GetModuleFileNameA(HMODULE, char* buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  buffer[0] = 0;
  char* path = ReadExecutablePath();
  if (path == nullptr) return 0;
  const size_t length = strlen(path);
  // A cut ends after the last whole UTF-8 sequence that leaves room for the
  // terminator.
  if (length < size) {
    memcpy(buffer, path, length + 1);
  } else {
    size_t copied = 0;
    while (copied < length) {
      const size_t next = static_cast<size_t>(UTF8next(path + copied) - path);
      if (next >= size) break;
      copied = next;
    }
    memcpy(buffer, path, copied);
    buffer[copied] = 0;
  }
  XMALLOC_Del_(path);
  return CutResult(length, size);
}
