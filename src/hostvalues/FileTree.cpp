// Actions on whole directory trees (Linux).
//
// The walkers never follow a symbolic link: the searches read entries with
// lstat, so a link is an entry of its own and never a directory to enter.
// The deleters walk by descriptor (openat with O_NOFOLLOW, unlinkat), so a
// link is removed as a link and a directory renamed or replaced by a link
// during the walk is not entered either. Depth is bounded; a deeper tree
// is refused (ELOOP) rather than walked.
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "hostvalues/DiskFile.h"
#include "hostvalues/Utf8Path.h"
#include "runtime/XError.h"

namespace {

constexpr int kDirectoryAttribute = 0x4000;
// Nesting beyond this is refused: deeper than any tree the driver makes,
// and far from the descriptor limit.
constexpr int kMaxDepth = 128;

std::wstring WithEndSlash(const wchar_t* directory) {
  std::wstring text(directory == nullptr ? L"" : directory);
  for (wchar_t& ch : text) {
    if (ch == L'\\') ch = L'/';
  }
  if (!text.empty() && text.back() != L'/') text += L'/';
  return text;
}

BOOL WalkTree(const std::wstring& directory, const wchar_t* pattern, CDiskFile::PFFILETREE callback,
              DWORD_PTR data, int required, int excluded, BOOL recurse, int depth) {
  if (depth > kMaxDepth) {
    errno = ELOOP;
    return FALSE;
  }
  CFindFile search;
  const std::wstring names = directory + (pattern == nullptr ? L"*" : pattern);
  for (BOOL found = search.bFindFirst(names.c_str(), required, excluded, nullptr); found;
       found = search.bFindNext(nullptr)) {
    const std::wstring full = directory + search.stGet().szName;
    if (!callback(full.c_str(), data)) return FALSE;
  }
  if (!recurse) return TRUE;
  const std::wstring all = directory + L"*";
  for (BOOL found = search.bFindFirst(all.c_str(), kDirectoryAttribute, 0, nullptr); found;
       found = search.bFindNext(nullptr)) {
    const std::wstring sub = directory + search.stGet().szName + L"/";
    if (sub.size() > MAX_PATH) {
      errno = ENAMETOOLONG;
      return FALSE;
    }
    if (!WalkTree(sub, pattern, callback, data, required, excluded, recurse, depth + 1)) return FALSE;
  }
  return TRUE;
}

// Deletes everything inside the open directory `fd`, depth first. With
// `force` it goes on after a failure; the result tells whether everything
// went. errno holds the first failure.
bool PurgeAt(int fd, bool force, int depth) {
  if (depth > kMaxDepth) {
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

// Opens a directory without following a link in its last component.
int OpenDirectory(const wchar_t* directory) {
  const CUtf8Path name(directory);
  if (name.psz() == nullptr) return -1;
  return open(name.psz(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The walk, with a failed allocation of its names as a failure (ENOMEM).
BOOL Walk(const wchar_t* directory, const wchar_t* pattern, CDiskFile::PFFILETREE callback, DWORD_PTR data,
          int required, int excluded, BOOL recurse) {
  if (callback == nullptr) return FALSE;
  try {
    return WalkTree(WithEndSlash(directory), pattern, callback, data, required, excluded, recurse, 0);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return FALSE;
  }
}

}  // namespace

BOOL CDiskFile::bDoOnFileTree(const wchar_t* directory, const wchar_t* pattern, PFFILETREE callback, DWORD_PTR data,
                              BOOL withDirectories, BOOL recurse) {
  return Walk(directory, pattern, callback, data, 0, withDirectories ? 0 : kDirectoryAttribute, recurse);
}

BOOL CDiskFile::bDoOnDirectoryTree(const wchar_t* directory, const wchar_t* pattern, PFFILETREE callback,
                                   DWORD_PTR data, BOOL withDirectories, BOOL recurse) {
  return Walk(directory, pattern, callback, data, kDirectoryAttribute, withDirectories ? 0 : kDirectoryAttribute,
              recurse);
}

BOOL CDiskFile::bForceDeleteOnFileTree(const wchar_t* directory, const wchar_t* pattern, BOOL recurse,
                                       CXError* error) {
  if (error != nullptr) error->RAZ();
  const auto remove = [](const wchar_t* name, DWORD_PTR) -> BOOL {
    Unix_unlink(name);
    return TRUE;
  };
  const BOOL done = bDoOnFileTree(directory, pattern, remove, 0, FALSE, recurse);
  if (!done && errno == ENOMEM) _OnMemoryError(error);
  return done;
}

namespace {

bool PurgeDirectory(const wchar_t* directory, bool force) {
  const int fd = OpenDirectory(directory);
  if (fd < 0) return false;
  return PurgeAt(fd, force, 0);
}

}  // namespace

BOOL CDiskFile::_bDeltree(const wchar_t* directory, CXError* error) {
  if (PurgeDirectory(directory, false)) return _bOnError(TRUE, error, 0, 28127);
  return _bReport(FALSE, error, errno, directory, nullptr, 28127, directory);
}

BOOL CDiskFile::bPurgeTree(const wchar_t* directory, CXError* error) { return _bDeltree(directory, error); }

BOOL CDiskFile::bForcePurgeTree(const wchar_t* directory, CXError* error) {
  if (error != nullptr) error->RAZ();
  return PurgeDirectory(directory, true);
}

namespace {

// The tree at `directory` and the directory itself; a link there is
// removed as a link.
bool DeleteTree(const wchar_t* directory, bool force) {
  struct stat status {};
  if (CDiskFile::Unix_lstat(directory, &status) != 0) return false;
  if (!S_ISDIR(status.st_mode)) return CDiskFile::Unix_unlink(directory) == 0;
  const bool purged = PurgeDirectory(directory, force);
  if (!purged && !force) return false;
  const int saved = errno;
  if (CDiskFile::__Unix_rmdir(directory) != 0) return false;
  errno = saved;
  return purged;
}

}  // namespace

BOOL CDiskFile::bDeleteTree(const wchar_t* directory, CXError* error) {
  if (DeleteTree(directory, false)) return _bOnError(TRUE, error, 0, 28127);
  return _bReport(FALSE, error, errno, directory, nullptr, 28127, directory);
}

BOOL CDiskFile::bForceDeleteTree(const wchar_t* directory, CXError* error) {
  if (error != nullptr) error->RAZ();
  return DeleteTree(directory, true);
}

BOOL CDiskFile::bDeleteTreeEvenReadOnly(const wchar_t* directory, CXError* error) {
  bForceDeleteOnFileTree(directory, L"*", TRUE, nullptr);
  return bDeleteTree(directory, error);
}

#endif  // _WIN32
