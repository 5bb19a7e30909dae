#include <cstddef>

#include "hostvalues/DiskFile.h"
#include "runtime/WinApiDirectory.h"

namespace {

// Copies `length` characters of a path, '\' as '/', cut to MAX_PATH.
template <typename Char>
void CopyPart(Char* out, const Char* text, size_t length) {
  if (out == nullptr) return;
  if (length > static_cast<size_t>(MAX_PATH)) length = MAX_PATH;
  for (size_t i = 0; i < length; ++i) out[i] = text[i] == '\\' ? Char('/') : text[i];
  out[length] = 0;
}

bool bSeparator(wchar_t ch) { return ch == L'/' || ch == L'\\'; }

// The lengths of the directory part and of the name without its extension.
template <typename Char>
void Parts(const Char* path, size_t* directory, size_t* name, size_t* total) {
  size_t length = 0;
  size_t afterSeparator = 0;
  size_t lastDot = static_cast<size_t>(-1);
  for (; path != nullptr && path[length] != 0; ++length) {
    if (bSeparator(static_cast<wchar_t>(path[length]))) {
      afterSeparator = length + 1;
      lastDot = static_cast<size_t>(-1);
    } else if (path[length] == '.') {
      lastDot = length;
    }
  }
  *directory = afterSeparator;
  *name = (lastDot == static_cast<size_t>(-1) ? length : lastDot) - afterSeparator;
  *total = length;
}

}  // namespace

template <typename Char>
void CDiskFile::__SplitPath(const Char* path, Char* directory, Char* name, Char* extension) {
  size_t directoryLength, nameLength, length;
  Parts(path, &directoryLength, &nameLength, &length);
  CopyPart(directory, path, directoryLength);
  CopyPart(name, path + directoryLength, nameLength);
  CopyPart(extension, path + directoryLength + nameLength, length - directoryLength - nameLength);
}

template <typename Char>
void CDiskFile::__SplitPath(const Char* path, Char* directory, Char* file) {
  size_t directoryLength, nameLength, length;
  Parts(path, &directoryLength, &nameLength, &length);
  CopyPart(directory, path, directoryLength);
  CopyPart(file, path + directoryLength, length - directoryLength);
}

template void CDiskFile::__SplitPath<wchar_t>(const wchar_t*, wchar_t*, wchar_t*, wchar_t*);
template void CDiskFile::__SplitPath<wchar_t>(const wchar_t*, wchar_t*, wchar_t*);
