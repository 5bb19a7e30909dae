// A wide path in UTF-8 for a system call (Linux).
#pragma once

#ifndef _WIN32

#include <memory>

// The path's UTF-8 form: on the stack up to 1024 bytes, else on the heap. A
// character that UTF-8 cannot carry makes the path invalid (EILSEQ) instead
// of a '?' that would name another file.
class CUtf8Path {
 public:
  explicit CUtf8Path(const wchar_t* path);
  CUtf8Path(const CUtf8Path&) = delete;
  CUtf8Path& operator=(const CUtf8Path&) = delete;
  // The UTF-8 text; null when the path could not be converted (errno set:
  // EFAULT for a null path, EILSEQ, ENAMETOOLONG or ENOMEM).
  const char* psz() const { return m_pszText; }

 private:
  char m_szStack[1024];
  std::unique_ptr<char[]> m_heap;
  const char* m_pszText = nullptr;
};

#endif  // _WIN32
