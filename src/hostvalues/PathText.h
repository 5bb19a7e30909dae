// Small helpers shared by the path and file-system services of the disk
// file.
#pragma once

#include <cwchar>
#include <string>

#include "runtime/WinApiDirectory.h"

namespace pathtext {

// A copy of the path with '\' read as '/'; null is the empty text.
inline std::wstring Unixed(const wchar_t* path) {
  std::wstring copy(path == nullptr ? L"" : path);
  for (wchar_t& ch : copy) {
    if (ch == L'\\') ch = L'/';
  }
  return copy;
}

// Copies text into out (MAX_PATH + 1 characters) when it fits; a longer
// text is refused, never cut into another name.
inline bool CopyIfFits(wchar_t* out, const std::wstring& text) {
  if (out == nullptr || text.size() > static_cast<size_t>(MAX_PATH)) return false;
  std::wmemcpy(out, text.c_str(), text.size() + 1);
  return true;
}

// The current user's home directory from the password database (Linux).
bool PasswordHome(std::wstring* home);

}  // namespace pathtext
