// The path value's Windows body: the running program's name, which the
// system gives as the module file name of the null module.
#include "hostvalues/FSPath.h"

namespace {

// The room (terminator included) past which no module name reaches: the
// system's longest name is 32767 characters.
constexpr DWORD kLongestRoom = 65536;

}  // namespace

BOOL CFSPath::bGetModule() {
  Clear();
  // A name of up to 260 characters is read into the inline buffer.
  DWORD length = GetModuleFileNameW(nullptr, m_szInline, kInline + 1);
  if (length != 0 && length <= static_cast<DWORD>(kInline)) {
    m_szInline[length] = 0;
    return TRUE;
  }
  m_szInline[0] = 0;
  // A longer name is cut to the room given, and the answer is the room
  // itself: the room doubles until the name and its terminator fit, so
  // that a long name is never taken cut.
  for (DWORD room = 2 * (kInline + 1); length != 0 && room <= kLongestRoom; room *= 2) {
    wchar_t* out = __PrepareModification(static_cast<int>(room));
    if (out == nullptr) break;
    length = GetModuleFileNameW(nullptr, out, room);
    if (length != 0 && length < room) {
      __SetSize(static_cast<int>(length));
      return TRUE;
    }
  }
  Clear();
  return FALSE;
}
