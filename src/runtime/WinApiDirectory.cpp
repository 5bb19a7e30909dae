/*
 * Changes the working directory through chdir, after turning the path into UTF-8, and builds paths
 * in a fixed-size buffer. Both directory calls report a failed conversion as 0 without reaching
 * chdir. The path builder passes each part through a small writer that holds the length so far and
 * keeps the buffer terminated after every append.
 */
#include "runtime/WinApiDirectory.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "runtime/ScratchBuffer.h"
#include "runtime/UTF8Text.h"
#include "runtime/xEmulUnicode.h"

BOOL SetCurrentDirectoryW(const wchar_t* path) {
  if (path == nullptr) return 0;
  const CUTF8Text utf8(path);
  return utf8.psz() != nullptr && chdir(utf8.psz()) == 0;
}

BOOL SetCurrentDirectoryA(const char* path) {
  if (path == nullptr) return 0;
  const size_t length = strlen(path);
  if (length == 0) {
    errno = ENOENT;
    return 0;
  }
  // Keeps 4 * length + 1 within int: the largest length allowed, 536870911, gives 2147483645.
  if (length > (INT32_MAX - 1) / 4) return 0;
  // The conversion fills the rest of the area with zeros: the text ends
  // terminated.
  const int size = static_cast<int>(4 * length + 1);
  CScratchBuffer<char> utf8(static_cast<size_t>(size));
  if (utf8.pGet() == nullptr ||
      MultiByteToUTF8_CurrentCharset(path, static_cast<int>(length), utf8.pGet(), size, 0) == 0)
    return 0;
  return chdir(utf8.pGet()) == 0;
}

namespace {

// Appends to a MAX_PATH + 1 buffer, cutting at its end.
class CPathWriter {
 public:
  // Terminating at once leaves an empty text when no part is appended.
  explicit CPathWriter(wchar_t* out) : m_pOut(out) { m_pOut[0] = 0; }
  void Append(const wchar_t* text) {
    for (; *text != 0 && m_nLength < MAX_PATH; ++text) m_pOut[m_nLength++] = *text;
    m_pOut[m_nLength] = 0;
  }
  void Append(wchar_t ch) {
    const wchar_t text[2] = {ch, 0};
    Append(text);
  }

 private:
  wchar_t* m_pOut;
  int m_nLength = 0;
};

bool bEmpty(const wchar_t* text) { return text == nullptr || *text == 0; }

}  // namespace

void makepath(wchar_t* out, const wchar_t*, const wchar_t* directory, const wchar_t* name,
              const wchar_t* extension) {
  if (out == nullptr) return;
  CPathWriter path(out);
  if (!bEmpty(directory)) {
    path.Append(directory);
    // The emptiness test above guarantees a last character to look at.
    if (directory[wcslen(directory) - 1] != L'/') path.Append(L'/');
  }
  // Without a name the extension is dropped too: "/tmp" and "txt" give "/tmp/", while adding the
  // name "a" gives "/tmp/a.txt".
  if (bEmpty(name)) return;
  path.Append(name);
  if (bEmpty(extension)) return;
  if (*extension != L'.') path.Append(L'.');
  path.Append(extension);
}
