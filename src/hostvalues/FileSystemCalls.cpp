// The POSIX calls on wide paths (Linux): each path is converted to UTF-8.
#ifndef _WIN32

#include <fcntl.h>
#include <pwd.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <cwchar>
#include <memory>
#include <vector>

#include "hostvalues/DiskFile.h"
#include "hostvalues/PathText.h"
#include "hostvalues/Utf8Path.h"
#include "runtime/GestionMultilangue.h"
#include "runtime/xEmulUnicode.h"

CUtf8Path::CUtf8Path(const wchar_t* path) {
  if (path == nullptr) {
    errno = EFAULT;
    return;
  }
  BOOL usedDefault = FALSE;
  int written = WideCharToMultiByte(65001, 0, path, -1, m_szStack, sizeof m_szStack, nullptr, &usedDefault);
  if (written > 0) {
    m_pszText = m_szStack;
  } else {
    const int needed = WideCharToMultiByte(65001, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
      errno = ENAMETOOLONG;
      return;
    }
    m_heap.reset(new (std::nothrow) char[static_cast<size_t>(needed)]);
    if (m_heap == nullptr) {
      errno = ENOMEM;
      return;
    }
    written = WideCharToMultiByte(65001, 0, path, -1, m_heap.get(), needed, nullptr, &usedDefault);
    if (written <= 0) {
      errno = ENAMETOOLONG;
      return;
    }
    m_pszText = m_heap.get();
  }
  if (usedDefault) {
    m_pszText = nullptr;
    errno = EILSEQ;
  }
}

namespace {

// Decodes a UTF-8 text into out (size characters); false when it does not
// fit.
bool DecodeInto(wchar_t* out, size_t size, const char* utf8) {
  const int length = UTF8ToWideLen(utf8);
  if (out == nullptr || size == 0 || length < 0 || static_cast<size_t>(length) >= size) return false;
  UTF8ToWide(out, static_cast<int>(size), utf8);
  return true;
}

}  // namespace

int CDiskFile::Unix_open(const wchar_t* path, int flags) {
  const CUtf8Path name(path);
  return name.psz() == nullptr ? -1 : open(name.psz(), flags | O_LARGEFILE);
}

int CDiskFile::Unix_open(const wchar_t* path, int flags, mode_t mode) {
  const CUtf8Path name(path);
  return name.psz() == nullptr ? -1 : open(name.psz(), flags | O_LARGEFILE, mode);
}

int CDiskFile::Unix_ropen(const wchar_t* path, int flags, mode_t mode) { return Unix_open(path, flags, mode); }

FILE* CDiskFile::Unix_fopen(const wchar_t* path, const char* mode) {
  const CUtf8Path name(path);
  return name.psz() == nullptr ? nullptr : fopen(name.psz(), mode);
}

int CDiskFile::Unix_access(const wchar_t* path, int mode, unsigned* err) {
  const CUtf8Path name(path);
  const int result = name.psz() == nullptr ? -1 : access(name.psz(), mode);
  if (err != nullptr) *err = result == 0 ? 0 : static_cast<unsigned>(errno);
  return result;
}

int CDiskFile::Unix_stat(const wchar_t* path, struct stat* status, unsigned* err) {
  const CUtf8Path name(path);
  const int result = name.psz() == nullptr ? -1 : stat(name.psz(), status);
  if (err != nullptr) *err = result == 0 ? 0 : static_cast<unsigned>(errno);
  return result;
}

int CDiskFile::Unix_lstat(const wchar_t* path, struct stat* status) {
  const CUtf8Path name(path);
  return name.psz() == nullptr ? -1 : lstat(name.psz(), status);
}

int CDiskFile::__Unix_statfs(const wchar_t* path, struct statfs* status) {
  const CUtf8Path name(path);
  return name.psz() == nullptr ? -1 : statfs(name.psz(), status);
}

int CDiskFile::Unix_chdir(const wchar_t* path) {
  const CUtf8Path name(path);
  return name.psz() == nullptr ? -1 : chdir(name.psz());
}

DIR* CDiskFile::__Unix_opendir(const wchar_t* path) {
  const CUtf8Path name(path);
  return name.psz() == nullptr ? nullptr : opendir(name.psz());
}

int CDiskFile::Unix_unlink(const wchar_t* path) {
  const CUtf8Path name(path);
  return name.psz() == nullptr ? -1 : unlink(name.psz());
}

int CDiskFile::__Unix_rmdir(const wchar_t* path) {
  const CUtf8Path name(path);
  return name.psz() == nullptr ? -1 : rmdir(name.psz());
}

int CDiskFile::Unix_chmod(const wchar_t* path, mode_t mode) {
  const CUtf8Path name(path);
  return name.psz() == nullptr ? -1 : chmod(name.psz(), mode);
}

int CDiskFile::__Unix_mkdir(const wchar_t* path, mode_t mode) {
  const CUtf8Path name(path);
  return name.psz() == nullptr ? -1 : mkdir(name.psz(), mode);
}

int CDiskFile::Unix_mkfifo(const wchar_t* path, mode_t mode) {
  const CUtf8Path name(path);
  return name.psz() == nullptr ? -1 : mkfifo(name.psz(), mode);
}

int CDiskFile::__Unix_chown(const wchar_t* path, uid_t uid, gid_t gid) {
  const CUtf8Path name(path);
  return name.psz() == nullptr ? -1 : chown(name.psz(), uid, gid);
}

int CDiskFile::Unix_utime(const wchar_t* path, const struct utimbuf* times) {
  const CUtf8Path name(path);
  return name.psz() == nullptr ? -1 : utime(name.psz(), times);
}

int CDiskFile::__Unix_rename(const wchar_t* oldPath, const wchar_t* newPath) {
  const CUtf8Path from(oldPath);
  if (from.psz() == nullptr) return -1;
  const CUtf8Path to(newPath);
  return to.psz() == nullptr ? -1 : rename(from.psz(), to.psz());
}

BOOL CDiskFile::Unix_getcwd(wchar_t* out, size_t size) {
  // The UTF-8 form never has fewer bytes than the text has characters, so a
  // byte buffer of `size` suffices for any name that fits.
  std::vector<char> utf8(size == 0 ? 1 : size);
  if (getcwd(utf8.data(), utf8.size()) == nullptr) return FALSE;
  if (!DecodeInto(out, size, utf8.data())) {
    errno = ERANGE;
    return FALSE;
  }
  return TRUE;
}

namespace pathtext {

bool PasswordHome(std::wstring* home) {
  const long room = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(room > 0 ? static_cast<size_t>(room) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] == 0) {
    return false;
  }
  std::vector<wchar_t> wide(std::strlen(found->pw_dir) + 1);
  UTF8ToWide(wide.data(), static_cast<int>(wide.size()), found->pw_dir);
  home->assign(wide.data());
  return true;
}

}  // namespace pathtext

BOOL CDiskFile::Unix_gethomedir(wchar_t* out, size_t size) {
  const char* variable = std::getenv("HOME");
  std::wstring home;
  if (variable != nullptr && variable[0] != 0) {
    std::vector<wchar_t> wide(std::strlen(variable) + 1);
    UTF8ToWide(wide.data(), static_cast<int>(wide.size()), variable);
    home.assign(wide.data());
  } else {
    pathtext::PasswordHome(&home);
  }
  if (!home.empty() && out != nullptr && home.size() < size) {
    std::wmemcpy(out, home.c_str(), home.size() + 1);
    return TRUE;
  }
  if (out != nullptr && size >= 2) {
    out[0] = L'.';
    out[1] = 0;
  }
  return FALSE;
}

#endif  // _WIN32
