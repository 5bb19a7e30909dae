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

// Resolves "/./" and then "/../" (with the component before it) in an
// absolute path, in that order: "x/./../y" names the y beside x, as the
// system reads it. A "/../" at the root stays at the root.
inline void ResolveDots(std::wstring& path) {
  for (size_t at; (at = path.find(L"/./")) != std::wstring::npos;) path.erase(at, 2);
  for (size_t at; (at = path.find(L"/../")) != std::wstring::npos;) {
    const size_t previous = at == 0 ? 0 : path.rfind(L'/', at - 1);
    const size_t from = previous == std::wstring::npos ? 0 : previous;
    path.erase(from, at + 3 - from);
  }
}

}  // namespace pathtext
