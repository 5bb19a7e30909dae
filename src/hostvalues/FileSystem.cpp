// Operations on names (Linux): existence, status, attributes, deletion,
// renaming, copying, directories, temporary names and disk space.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "hostvalues/DiskFile.h"
#include "hostvalues/PathText.h"
#include "hostvalues/Utf8Path.h"
#include "runtime/Tstring.h"
#include "runtime/XError.h"
#include "runtime/xEmulUnicode.h"

namespace {

constexpr size_t kMaxPath = MAX_PATH;

using pathtext::CopyIfFits;
using pathtext::Unixed;

}  // namespace

// ---- Existence and status ----

BOOL CDiskFile::bExist(const wchar_t* path, unsigned& err, CXError* error) {
  if (error != nullptr) error->RAZ();
  return Unix_access(path, F_OK, &err) == 0;
}

BOOL CDiskFile::bExist(const wchar_t* path, CXError* error) {
  unsigned err = 0;
  return bExist(path, err, error);
}

BOOL CDiskFile::bIsADirectory(const wchar_t* path, CXError* error) {
  if (error != nullptr) error->RAZ();
  struct stat status {};
  return Unix_stat(path, &status, nullptr) == 0 && S_ISDIR(status.st_mode);
}

BOOL CDiskFile::bIsAFile(const wchar_t* path, CXError* error) {
  if (error != nullptr) error->RAZ();
  struct stat status {};
  return Unix_stat(path, &status, nullptr) == 0 && S_ISREG(status.st_mode);
}

BOOL CDiskFile::bGetFileStatus(const wchar_t* path, struct stat* status, CXError* error) {
  unsigned err = 0;
  if (Unix_stat(path, status, &err) == 0) return _bOnError(TRUE, error, 0, 28128);
  if (err == ENOENT) {
    if (error != nullptr) error->RAZ();
    errno = ENOENT;
    return FALSE;
  }
  return _bReport(FALSE, error, static_cast<int>(err), path, nullptr, 28128, path);
}

long long CDiskFile::s_oGetSize(const wchar_t* path, CXError* error) {
  struct stat status {};
  if (!bGetFileStatus(path, &status, error) || !S_ISREG(status.st_mode)) return -1;
  return status.st_size;
}

BOOL CDiskFile::bGetLastModificationTime(const wchar_t* path, _stXFILETIME* time, CXError* error) {
  struct stat status {};
  if (!bGetFileStatus(path, &status, error)) return FALSE;
  if (status.st_mtime < 0) return _bReport(FALSE, error, EINVAL, path, nullptr, 28128, path);
  FILETIME fileTime;
  TimeToFileTime(status.st_mtime, &fileTime);
  if (!bFileTimeToSystemTime(&fileTime, time)) return _bOnError(FALSE, error, EINVAL, 28129);
  time->wMilliseconds = 0;
  return TRUE;
}

BOOL CDiskFile::__bGetFileAttributesAndSize(int& attributes, long long* size, FILETIME* modification,
                                            const wchar_t* path, unsigned& err, CXError* error) {
  struct stat status {};
  if (Unix_stat(path, &status, &err) != 0) {
    return _bReport(FALSE, error, static_cast<int>(err), path, nullptr, 28130, attributes, path);
  }
  attributes = static_cast<int>(status.st_mode & 0xE1FF);
  const wchar_t* name = pszGetPtrToFileName(path);
  if (name != nullptr && name[0] == L'.') attributes |= static_cast<int>(0x80000000u);
  if (size != nullptr) *size = status.st_size;
  if (modification != nullptr) TimeToFileTime(status.st_mtime, modification);
  return _bOnError(TRUE, error, 0, 28130);
}

BOOL CDiskFile::bGetFileAttributes(const wchar_t* path, int& attributes, unsigned& err, CXError* error) {
  return __bGetFileAttributesAndSize(attributes, nullptr, nullptr, path, err, error);
}

BOOL CDiskFile::bGetFileAttributes(int* attributes, const wchar_t* path, CXError* error) {
  unsigned err = 0;
  int found = 0;
  const BOOL done = __bGetFileAttributesAndSize(found, nullptr, nullptr, path, err, error);
  if (done && attributes != nullptr) *attributes = found;
  return done;
}

BOOL CDiskFile::bSetFileAttributesUnix(const wchar_t* path, mode_t mode, CXError* error) {
  if (Unix_chmod(path, mode) == 0) return _bOnError(TRUE, error, 0, 28130);
  return _bReport(FALSE, error, errno, path, nullptr, 28130, static_cast<int>(mode), path);
}

BOOL CDiskFile::bSetFileAttributes(const wchar_t* path, int attributes, CXError* error) {
  return bSetFileAttributesUnix(path, attributes == -1 || attributes == -2 ? 0444 : 0666, error);
}

BOOL CDiskFile::bSetFileOwnerUnix(const wchar_t* path, uid_t uid, gid_t gid, CXError* error) {
  if (__Unix_chown(path, uid, gid) == 0) return _bOnError(TRUE, error, 0, 25852);
  return _bReport(FALSE, error, errno, path, nullptr, 25852, static_cast<unsigned>(uid),
                  static_cast<unsigned>(gid), path);
}

BOOL CDiskFile::bSetFileOwnerAttributes(const wchar_t* path, mode_t mode, uid_t uid, gid_t gid, CXError* error) {
  return bSetFileOwnerUnix(path, uid, gid, error) && bSetFileAttributesUnix(path, mode, error);
}

// ---- Deleting, renaming, copying ----

BOOL CDiskFile::bDelete(const wchar_t* path, CXError* error) {
  if (Unix_unlink(path) == 0) return _bOnError(TRUE, error, 0, 28123);
  return _bReport(FALSE, error, errno, path, nullptr, 28123, path);
}

BOOL CDiskFile::bForceDelete(const wchar_t* path, CXError* error) {
  if (error != nullptr) error->RAZ();
  return Unix_unlink(path) == 0;
}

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

BOOL CDiskFile::bRename(const wchar_t* newName, const wchar_t* oldName, CXError* error) {
  const CUtf8Path from(oldName);
  const CUtf8Path to(newName);
  const int result = from.psz() == nullptr || to.psz() == nullptr ? -1 : RenameNoReplace(from.psz(), to.psz());
  if (result == 0) return _bOnError(TRUE, error, 0, 28124);
  return _bReport(FALSE, error, errno, oldName, newName, 28124, newName, oldName);
}

BOOL CDiskFile::bMove(const wchar_t* destination, const wchar_t* source, CXError* error) {
  if (bSameFileName(destination, source)) return _bOnError(TRUE, error, 0, 28124);
  // Two names of one file (a hard link): rename would keep both, so the
  // source name goes and the destination holds the file.
  struct stat to {};
  struct stat from {};
  if (Unix_lstat(destination, &to) == 0 && Unix_lstat(source, &from) == 0 && to.st_dev == from.st_dev &&
      to.st_ino == from.st_ino && !S_ISDIR(from.st_mode)) {
    if (Unix_unlink(source) == 0) return _bOnError(TRUE, error, 0, 28124);
  } else if (__Unix_rename(source, destination) == 0) {
    // rename replaces the destination in one step.
    return _bOnError(TRUE, error, 0, 28124);
  }
  return _bReport(FALSE, error, errno, source, destination, 28124, destination, source);
}

BOOL CDiskFile::bCopy(const wchar_t* destination, const wchar_t* source, CXError* error) {
  const std::wstring to = Unixed(destination);
  const std::wstring from = Unixed(source);
  const auto fail = [&](int code) {
    return _bReport(FALSE, error, code, from.c_str(), to.c_str(), 28125, to.c_str(), from.c_str());
  };
  if (to == from) return fail(EINVAL);
  struct stat toStatus {};
  struct stat fromStatus {};
  if (Unix_stat(to.c_str(), &toStatus, nullptr) == 0 && Unix_stat(from.c_str(), &fromStatus, nullptr) == 0 &&
      toStatus.st_dev == fromStatus.st_dev && toStatus.st_ino == fromStatus.st_ino) {
    return fail(EINVAL);
  }
  // The failure's errno, kept by the disk file.
  const auto failed = [&]() { return fail(errno != 0 ? errno : EIO); };
  CDiskFile in;
  if (!in.bOpen(from.c_str(), eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr)) return failed();
  CDiskFile out;
  if (!out.bOpen(to.c_str(), eACCESS_WRITE, eSHARE_ALL, eCREATE_ALWAYS, eFLAG_NONE, nullptr)) return failed();
  errno = 0;
  if (!in.bExtract(&out, -1) || !out.bFlush()) return failed();
  return _bOnError(TRUE, error, 0, 28125);
}

BOOL CDiskFile::bConcat(const wchar_t* destination, const wchar_t* source) {
  CDiskFile target;
  if (!target.bOpen(destination, eACCESS_WRITE, eSHARE_ALL, eCREATE_OPENALWAYS, eFLAG_NONE, nullptr)) return FALSE;
  const int64_t start = target.oGetSizeFast();
  if (start < 0) return FALSE;
  // The source is opened existing only: a missing one is never created.
  if (target.bExtractFromFile(source, 0, -1) && target.bFlush()) return TRUE;
  const int saved = errno;
  target.bSetSize(start, eGROW_SET);
  errno = saved;
  return FALSE;
}

BOOL CDiskFile::bExtract(const wchar_t* destination, const wchar_t* source, long long offset, long long size) {
  if (offset < 0) {
    errno = EINVAL;
    return FALSE;
  }
  CDiskFile file;
  if (!file.bOpen(source, eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr)) return FALSE;
  return file.bExtract(destination, offset, size);
}

// ---- Directories ----

BOOL CDiskFile::bCreateDirectory(const wchar_t* path, CXError* error) {
  if (path == nullptr || path[0] == 0) {
    if (error != nullptr) error->RAZ();
    return FALSE;
  }
  std::wstring name = Unixed(path);
  while (name.size() > 1 && name.back() == L'/') name.pop_back();
  if (name.size() > kMaxPath) return _bReport(FALSE, error, ENAMETOOLONG, path, nullptr, 28126, path);
  for (size_t at = name.find(L'/', 1); at != std::wstring::npos; at = name.find(L'/', at + 1)) {
    const std::wstring prefix = name.substr(0, at);
    if (Unix_access(prefix.c_str(), F_OK, nullptr) == 0) continue;
    if (__Unix_mkdir(prefix.c_str(), 0777) != 0 && !(errno == EEXIST && bIsADirectory(prefix.c_str(), nullptr))) {
      return _bReport(FALSE, error, errno, prefix.c_str(), nullptr, 28126, prefix.c_str());
    }
  }
  if (__Unix_mkdir(name.c_str(), 0777) == 0) return _bOnError(TRUE, error, 0, 28126);
  const int code = errno;
  if (code == EEXIST && bIsADirectory(name.c_str(), nullptr)) return _bOnError(TRUE, error, 0, 28126);
  return _bReport(FALSE, error, code, name.c_str(), nullptr, 28126, name.c_str());
}

BOOL CDiskFile::bDeleteDirectory(const wchar_t* path, CXError* error) {
  if (__Unix_rmdir(path) == 0) return _bOnError(TRUE, error, 0, 28127);
  return _bReport(FALSE, error, errno, path, nullptr, 28127, path);
}

BOOL CDiskFile::bGetCurrentDirectory(wchar_t* out, CXError* error) {
  wchar_t directory[PATH_MAX];
  if (!Unix_getcwd(directory, PATH_MAX)) return _bOnError(FALSE, error, errno, 28307);
  if (!CopyIfFits(out, directory)) return _bOnError(FALSE, error, ERANGE, 28307);
  return _bOnError(TRUE, error, 0, 28307);
}

// ---- Temporary names ----

BOOL CDiskFile::bGetTempDirectory(wchar_t* out, CXError* error) {
  const char* variable = std::getenv("TMPDIR");
  CTString directory;
  directory.SetANSIEx(variable != nullptr && variable[0] != 0 ? variable : "/tmp", -1, 65001);
  DirectoryWithEndSlash(directory);
  if (!CopyIfFits(out, directory.pszGet())) return _bOnError(FALSE, error, ENAMETOOLONG, 28133);
  return _bOnError(TRUE, error, 0, 28133);
}

BOOL CDiskFile::bGetTempName(wchar_t* out, const wchar_t* directory, const wchar_t* prefix, CXError* error) {
  const wchar_t* folder = directory == nullptr ? L"" : directory;
  const wchar_t* start = prefix == nullptr ? L"" : prefix;
  std::wstring name = Unixed(folder);
  if (!name.empty() && name.back() != L'/') name += L'/';
  name += start;
  name += L"XXXXXX";
  const auto fail = [&](int code) { return _bReport(FALSE, error, code, folder, nullptr, 28134, folder, start); };
  if (out == nullptr || name.size() > kMaxPath) return fail(ENAMETOOLONG);
  const CUtf8Path converted(name.c_str());
  if (converted.psz() == nullptr) return fail(errno);
  std::string utf8(converted.psz());
  const int fd = mkostemp(utf8.data(), O_CLOEXEC);
  if (fd < 0) return fail(errno);
  close(fd);
  // mkostemp replaced the six X by ASCII characters: the name is the
  // template with them.
  for (size_t i = 0; i < 6; ++i) name[name.size() - 6 + i] = static_cast<unsigned char>(utf8[utf8.size() - 6 + i]);
  std::wmemcpy(out, name.c_str(), name.size() + 1);
  return _bOnError(TRUE, error, 0, 28134);
}

BOOL CDiskFile::bGetTempName(wchar_t* out, const wchar_t* prefix, CXError* error) {
  wchar_t directory[kMaxPath + 1];
  if (!bGetTempDirectory(directory, error)) return FALSE;
  if (!bIsADirectory(directory, nullptr) && !bCreateDirectory(directory, error)) return FALSE;
  return bGetTempName(out, directory, prefix, error);
}

void CDiskFile::GetHomeDir(CTString* out) {
  if (out == nullptr) return;
  wchar_t home[PATH_MAX];
  Unix_gethomedir(home, PATH_MAX);
  out->Set(home);
}

// ---- Disk space and full names ----

BOOL CDiskFile::bGetDiskSpace(const wchar_t* path, long long* total, long long* free, CXError* error) {
  struct statfs status {};
  const wchar_t* name = path == nullptr ? L"." : path;
  if (__Unix_statfs(name, &status) != 0) return _bReport(FALSE, error, errno, name, nullptr, 28138, name);
  if (total != nullptr) *total = static_cast<long long>(status.f_bsize) * static_cast<long long>(status.f_blocks);
  if (free != nullptr) *free = static_cast<long long>(status.f_bsize) * static_cast<long long>(status.f_bavail);
  return _bOnError(TRUE, error, 0, 28138);
}

BOOL CDiskFile::bGetDiskFreeSpace(const wchar_t* path, long long* free, CXError* error) {
  return bGetDiskSpace(path, nullptr, free, error);
}

BOOL CDiskFile::bGetFullPath(wchar_t* out, DWORD size, const wchar_t* path, unsigned* needed, CXError* error) {
  const DWORD result = GetFullPathName(path, size, out, nullptr);
  const bool fits = result != 0 && result < size;
  if (needed != nullptr) *needed = fits ? result + 1 : result;
  if (result == 0) return _bReport(FALSE, error, errno == 0 ? ENOENT : errno, path, nullptr, 28131, path);
  if (error != nullptr) error->RAZ();
  return fits;
}

#endif  // _WIN32
