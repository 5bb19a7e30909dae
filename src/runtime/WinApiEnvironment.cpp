/*
 * Reads and changes environment variables, converting between the caller's text form and the UTF-8
 * the process environment holds. Both readers convert the name, look it up, convert the whole
 * value into a scratch area, then cut it into the caller's buffer. Measuring the full value before
 * the cut is what lets them report the room needed when the buffer is too small. The setter
 * converts name and value and hands them to setenv or unsetenv.
 */
#include "runtime/WinApiEnvironment.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "runtime/GestionMultilangue.h"
#include "runtime/STR.h"
#include "runtime/ScratchBuffer.h"
#include "runtime/UTF8Text.h"
#include "runtime/xEmulUnicode.h"

namespace {

// The cutting routine is given an int, so a larger DWORD count must not turn negative.
int ClampedSize(DWORD count) { return count > INT32_MAX ? INT32_MAX : static_cast<int>(count); }

// The Windows result of a value of `length` units for a buffer of `count`,
// after the value has been cut into it.
DWORD ValueResult(size_t length, DWORD count) {
  // Equality does not fit, since the terminator needs a place: a length of 5 returns 5 for a count
  // of 6, but 6 for a count of 5.
  if (length < count) return static_cast<DWORD>(length);
  return static_cast<DWORD>(length + 1);
}

const char* Lookup(const char* utf8Name) { return utf8Name == nullptr ? nullptr : getenv(utf8Name); }

}  // namespace

DWORD GetEnvironmentVariableW(const wchar_t* name, wchar_t* buffer, DWORD count) {
  if (name == nullptr) return 0;
  // The converted name may be destroyed after this statement; the result points into the
  // environment, not into the name.
  const char* value = Lookup(CUTF8Text(name).psz());
  if (value == nullptr) return 0;
  // UTF-8 spends at least one byte on a character, so the byte count, terminator included, is
  // enough room in wide characters.
  const size_t bytes = strlen(value) + 1;
  CScratchBuffer<wchar_t> wide(bytes);
  if (wide.pGet() == nullptr) return 0;
  UTF8ToWide(wide.pGet(), bytes > INT32_MAX ? INT32_MAX : static_cast<int>(bytes), value);
  if (buffer != nullptr) STR_nCut(buffer, ClampedSize(count), wide.pGet());
  // A null buffer counts as size 0 and so yields length + 1. With a buffer, a variable set to an
  // empty text returns 0, just like one that is not set.
  return ValueResult(wcslen(wide.pGet()), buffer != nullptr ? count : 0);
}

DWORD GetEnvironmentVariableA(const char* name, char* buffer, DWORD count) {
  if (name == nullptr) return 0;
  const size_t nameLength = strlen(name);
  if (nameLength == 0 || nameLength > (INT32_MAX - 1) / 4) return 0;
  CScratchBuffer<char> utf8Name(4 * nameLength + 1);
  if (utf8Name.pGet() == nullptr ||
      MultiByteToUTF8_CurrentCharset(name, static_cast<int>(nameLength), utf8Name.pGet(),
                                     static_cast<int>(4 * nameLength + 1), 0) == 0)
    return 0;
  const char* value = Lookup(utf8Name.pGet());
  if (value == nullptr) return 0;
  // The bytes the code page needs, measured on the wide text: a stateful
  // code page (ISO-2022) can need more than twice the bytes of UTF-8.
  const size_t valueLength = strlen(value);
  if (valueLength >= INT32_MAX) return 0;
  int needed = 0;
  if (valueLength > 0) {
    CScratchBuffer<wchar_t> wide(valueLength);
    if (wide.pGet() == nullptr) return 0;
    const int characters =
        nUTF8ToWide(wide.pGet(), static_cast<int>(valueLength), value, static_cast<int>(valueLength));
    // With no output area this call only measures. A text that decodes to nothing needs 0 bytes,
    // leaving room for the terminator alone.
    needed = characters <= 0 ? 0
                             : WideCharToMultiByte(static_cast<UINT>(STR_nGetCurrentCodePage()), 0, wide.pGet(),
                                                   characters, nullptr, 0, nullptr, nullptr);
    // Stopping below INT32_MAX lets the terminator be added without leaving the int range.
    if (needed < 0 || needed >= INT32_MAX) return 0;
  }
  const size_t size = static_cast<size_t>(needed) + 1;
  CScratchBuffer<char> narrow(size);
  if (narrow.pGet() == nullptr) return 0;
  int written = valueLength == 0 ? 0
                                 : UTF8ToMultiByte_CurrentCharset(value, static_cast<int>(valueLength),
                                                                  narrow.pGet(), static_cast<int>(size), 0);
  // A failed or overfull conversion is brought back to the last place in the area, so that the
  // terminator below stays inside it.
  if (written < 0 || static_cast<size_t>(written) >= size) written = static_cast<int>(size) - 1;
  narrow.pGet()[written] = 0;
  if (buffer != nullptr) STR_nCut(buffer, ClampedSize(count), narrow.pGet());
  return ValueResult(static_cast<size_t>(written), buffer != nullptr ? count : 0);
}

BOOL SetEnvironmentVariable(const wchar_t* name, const wchar_t* value) {
  if (name == nullptr || *name == 0) {
    errno = EINVAL;
    return 0;
  }
  const CUTF8Text utf8Name(name);
  if (utf8Name.psz() == nullptr) return 0;
  // Null removes the variable, whereas an empty text sets it to an empty value.
  if (value == nullptr) return unsetenv(utf8Name.psz()) == 0;
  const CUTF8Text utf8Value(value);
  // The 1 makes setenv replace an existing value. setenv copies both texts, so the converted ones
  // may go when the function returns.
  return utf8Value.psz() != nullptr && setenv(utf8Name.psz(), utf8Value.psz(), 1) == 0;
}
