// The POSIX calls on wide paths (Linux): each path is converted to UTF-8.
// Here too the Linux bodies of the system calls under the operations on
// names (FileSystemCalls.h); the Windows bodies are the Windows layer's.
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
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
#include "hostvalues/FileSystemCalls.h"
#include "hostvalues/PathText.h"
#include "hostvalues/Utf8Path.h"
#include "runtime/CalendarFields.h"
#include "runtime/GestionMultilangue.h"
#include "runtime/Tstring.h"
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

// ---- The system calls under the operations on names ----

namespace filesys {

namespace {

// errno of a call that answered -1, or 0.
int Answer(int result) { return result == 0 ? 0 : (errno != 0 ? errno : EIO); }

}  // namespace

bool IsNotFound(int code) { return code == ENOENT; }
void SetLastFailure(int code) { errno = code; }
int nLastFailure() { return errno; }

bool IsSeparator(wchar_t ch) { return ch == L'/'; }
std::wstring Native(const wchar_t* path) { return pathtext::Unixed(path); }
size_t RootLength(const std::wstring& path) { return !path.empty() && path[0] == L'/' ? 1 : 0; }

int Stat(const wchar_t* path, bool follow, Status* out) {
  struct stat status {};
  const int result = follow ? CDiskFile::Unix_stat(path, &status, nullptr) : CDiskFile::Unix_lstat(path, &status);
  if (result != 0) return Answer(result);
  out->nAttributes = static_cast<int>(status.st_mode & 0xE1FF);
  out->oSize = status.st_size;
  TimeToFileTime(status.st_mtime, &out->stModification);
  out->llVolume = status.st_dev;
  out->llFile = status.st_ino;
  return 0;
}

int SetMode(const wchar_t* path, unsigned mode) {
  return Answer(CDiskFile::Unix_chmod(path, static_cast<mode_t>(mode)));
}

int RemoveFile(const wchar_t* path) { return Answer(CDiskFile::Unix_unlink(path)); }
int RemoveFileEvenReadOnly(const wchar_t* path) { return RemoveFile(path); }
int MakeDir(const wchar_t* path) { return Answer(CDiskFile::__Unix_mkdir(path, 0777)); }
int RemoveDir(const wchar_t* path) { return Answer(CDiskFile::__Unix_rmdir(path)); }

namespace {

// rename that never replaces an existing target: the kernel checks and
// renames in one step; a file system without that support falls back to a
// hard link and an unlink, which cannot replace either.
int RenameNoReplace(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat status {};
  if (lstat(from, &status) != 0) return -1;
  if (S_ISDIR(status.st_mode)) {
    // Directories cannot be linked: check, then rename (the best left).
    if (access(to, F_OK) == 0) {
      errno = EEXIST;
      return -1;
    }
    return rename(from, to);
  }
  if (link(from, to) != 0) return -1;
  return unlink(from);
}

}  // namespace

int Rename(const wchar_t* from, const wchar_t* to, bool replace) {
  if (replace) return Answer(CDiskFile::__Unix_rename(from, to));
  const CUtf8Path source(from);
  if (source.psz() == nullptr) return Answer(-1);
  const CUtf8Path target(to);
  if (target.psz() == nullptr) return Answer(-1);
  return Answer(RenameNoReplace(source.psz(), target.psz()));
}

int CurrentDirectory(std::wstring* out) {
  wchar_t directory[PATH_MAX];
  if (!CDiskFile::Unix_getcwd(directory, PATH_MAX)) return Answer(-1);
  out->assign(directory);
  return 0;
}

int TempDirectory(std::wstring* out) {
  const char* variable = std::getenv("TMPDIR");
  CTString directory;
  directory.SetANSIEx(variable != nullptr && variable[0] != 0 ? variable : "/tmp", -1, 65001);
  CDiskFile::DirectoryWithEndSlash(directory);
  out->assign(directory.pszGet() == nullptr ? L"" : directory.pszGet());
  return 0;
}

int HomeDirectory(std::wstring* out) {
  wchar_t home[PATH_MAX];
  if (!CDiskFile::Unix_gethomedir(home, PATH_MAX)) return kNotFound;
  out->assign(home);
  return 0;
}

int DiskSpace(const wchar_t* path, long long* total, long long* available) {
  struct statfs status {};
  if (CDiskFile::__Unix_statfs(path, &status) != 0) return Answer(-1);
  *total = static_cast<long long>(status.f_bsize) * static_cast<long long>(status.f_blocks);
  *available = static_cast<long long>(status.f_bsize) * static_cast<long long>(status.f_bavail);
  return 0;
}

namespace {

// Nesting beyond this is refused: deeper than any tree the driver makes,
// and far from the descriptor limit.
constexpr int kMaxDepth = 128;

// Deletes everything inside the open directory `fd`, depth first, by
// descriptor (openat with O_NOFOLLOW, unlinkat): a link is removed as a
// link, and a directory renamed or replaced by a link during the walk is
// not entered. With `force` it goes on after a failure; the result tells
// whether everything went. errno holds the first failure.
bool PurgeAt(int fd, bool force, int depth) {
  if (depth > kMaxDepth) {
    close(fd);
    errno = ELOOP;
    return false;
  }
  DIR* stream = fdopendir(fd);
  if (stream == nullptr) {
    close(fd);
    return false;
  }
  bool complete = true;
  int firstError = 0;
  const auto failed = [&]() {
    if (firstError == 0) firstError = errno;
    complete = false;
    return !force;
  };
  // Entries are removed while the stream reads on; each readdir may or may
  // not show a removed entry again, and a removed one is simply gone.
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(stream);
    if (entry == nullptr) {
      if (errno != 0) failed();
      break;
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat status {};
    if (fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      if (failed()) break;
      continue;
    }
    if (S_ISDIR(status.st_mode)) {
      const int child = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0 || !PurgeAt(child, force, depth + 1)) {
        if (failed()) break;
        continue;
      }
      if (unlinkat(fd, name, AT_REMOVEDIR) != 0 && failed()) break;
    } else if (unlinkat(fd, name, 0) != 0 && errno != ENOENT && failed()) {
      break;
    }
  }
  closedir(stream);
  errno = firstError;
  return complete;
}

}  // namespace

int PurgeDirectory(const wchar_t* path, bool force, bool /*evenReadOnly*/) {
  // The directory itself is opened without following a link in its last
  // component.
  const CUtf8Path name(path);
  if (name.psz() == nullptr) return Answer(-1);
  const int fd = open(name.psz(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Answer(-1);
  return PurgeAt(fd, force, 0) ? 0 : Answer(-1);
}

int OpenListing(const wchar_t* directory, void** listing) {
  DIR* stream = CDiskFile::__Unix_opendir(directory);
  *listing = stream;
  return stream == nullptr ? Answer(-1) : 0;
}

int ReadListing(void* listing, std::wstring* name) {
  name->clear();
  errno = 0;
  const dirent* entry = readdir(static_cast<DIR*>(listing));
  if (entry == nullptr) return errno;
  wchar_t wide[NAME_MAX + 1];
  UTF8ToWide(wide, NAME_MAX + 1, entry->d_name);
  name->assign(wide);
  return 0;
}

int CloseListing(void* listing) { return Answer(closedir(static_cast<DIR*>(listing))); }

}  // namespace filesys

#endif  // _WIN32
