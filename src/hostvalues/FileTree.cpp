// Actions on whole directory trees.
//
// The walkers never follow a symbolic link (a reparse point on Windows):
// the searches read entries as themselves, so a link is an entry of its own
// and never a directory to enter. The deleters go through the system's
// purge (FileSystemCalls.h), which removes a link as a link. Depth is
// bounded, and a name longer than MAX_PATH characters is refused rather
// than cut to another name.
#include <new>
#include <string>

#include "hostvalues/DiskFile.h"
#include "hostvalues/FileSystemCalls.h"
#include "runtime/XError.h"

namespace {

// Nesting beyond this is refused: deeper than any tree the driver makes.
constexpr int kMaxDepth = 128;

std::wstring WithEndSeparator(const wchar_t* directory) {
  std::wstring text = filesys::Native(directory);
  if (!text.empty() && !filesys::IsSeparator(text.back())) text += filesys::kSeparator;
  return text;
}

// The walk's failures leave their code as the last failure.
BOOL Fail(int code) {
  filesys::SetLastFailure(code);
  return FALSE;
}

BOOL WalkTree(const std::wstring& directory, const wchar_t* pattern, CDiskFile::PFFILETREE callback,
              DWORD_PTR data, int required, int excluded, BOOL recurse, int depth) {
  if (depth > kMaxDepth) return Fail(filesys::kTooDeep);
  CFindFile search;
  const std::wstring names = directory + (pattern == nullptr ? L"*" : pattern);
  if (names.size() > MAX_PATH) return Fail(filesys::kNameTooLong);
  for (BOOL found = search.bFindFirst(names.c_str(), required, excluded, nullptr); found;
       found = search.bFindNext(nullptr)) {
    const std::wstring full = directory + search.stGet().szName;
    if (!callback(full.c_str(), data)) return FALSE;
  }
  if (!recurse) return TRUE;
  const std::wstring all = directory + L"*";
  for (BOOL found = search.bFindFirst(all.c_str(), filesys::kDirectory, 0, nullptr); found;
       found = search.bFindNext(nullptr)) {
    // A link to a directory is not entered (its type is the link's).
    if ((search.stGet().nAttributes & filesys::kTypeMask) != filesys::kDirectory) continue;
    const std::wstring sub = directory + search.stGet().szName + filesys::kSeparator;
    if (sub.size() > MAX_PATH) return Fail(filesys::kNameTooLong);
    if (!WalkTree(sub, pattern, callback, data, required, excluded, recurse, depth + 1)) return FALSE;
  }
  return TRUE;
}

// The walk, with a failed allocation of its names as a failure.
BOOL Walk(const wchar_t* directory, const wchar_t* pattern, CDiskFile::PFFILETREE callback, DWORD_PTR data,
          int required, int excluded, BOOL recurse) {
  if (callback == nullptr) return FALSE;
  try {
    return WalkTree(WithEndSeparator(directory), pattern, callback, data, required, excluded, recurse, 0);
  } catch (const std::bad_alloc&) {
    return Fail(filesys::kNoMemory);
  }
}

}  // namespace

BOOL CDiskFile::bDoOnFileTree(const wchar_t* directory, const wchar_t* pattern, PFFILETREE callback, DWORD_PTR data,
                              BOOL withDirectories, BOOL recurse) {
  return Walk(directory, pattern, callback, data, 0, withDirectories ? 0 : filesys::kDirectory, recurse);
}

BOOL CDiskFile::bDoOnDirectoryTree(const wchar_t* directory, const wchar_t* pattern, PFFILETREE callback,
                                   DWORD_PTR data, BOOL withDirectories, BOOL recurse) {
  return Walk(directory, pattern, callback, data, filesys::kDirectory, withDirectories ? 0 : filesys::kDirectory,
              recurse);
}

namespace {

// Deletes every matching file of the tree, failures not reported; 0 when
// the walk itself failed.
BOOL DeleteMatchingFiles(const wchar_t* directory, const wchar_t* pattern, BOOL recurse, bool evenReadOnly) {
  const auto remove = [](const wchar_t* name, DWORD_PTR) -> BOOL {
    filesys::RemoveFile(name);
    return TRUE;
  };
  const auto removeEvenReadOnly = [](const wchar_t* name, DWORD_PTR) -> BOOL {
    filesys::RemoveFileEvenReadOnly(name);
    return TRUE;
  };
  return CDiskFile::bDoOnFileTree(directory, pattern, evenReadOnly ? +removeEvenReadOnly : +remove, 0, FALSE,
                                  recurse);
}

}  // namespace

BOOL CDiskFile::bForceDeleteOnFileTree(const wchar_t* directory, const wchar_t* pattern, BOOL recurse,
                                       CXError* error) {
  if (error != nullptr) error->RAZ();
  const BOOL done = DeleteMatchingFiles(directory, pattern, recurse, false);
  if (!done && filesys::nLastFailure() == filesys::kNoMemory) _OnMemoryError(error);
  return done;
}

BOOL CDiskFile::_bDeltree(const wchar_t* directory, CXError* error) {
  const int code = filesys::PurgeDirectory(directory, false, false);
  if (code == 0) return _bOnError(TRUE, error, 0, 28127);
  return _bReport(FALSE, error, code, directory, nullptr, 28127, directory);
}

BOOL CDiskFile::bPurgeTree(const wchar_t* directory, CXError* error) { return _bDeltree(directory, error); }

BOOL CDiskFile::bForcePurgeTree(const wchar_t* directory, CXError* error) {
  if (error != nullptr) error->RAZ();
  const int code = filesys::PurgeDirectory(directory, true, false);
  if (code != 0) filesys::SetLastFailure(code);
  return code == 0;
}

namespace {

// The tree at `directory` and the directory itself; a link there is
// removed as a link. 0 or the first failure's code.
int DeleteTree(const wchar_t* directory, bool force) {
  filesys::Status status;
  if (const int code = filesys::Stat(directory, false, &status); code != 0) return code;
  if ((status.nAttributes & filesys::kTypeMask) != filesys::kDirectory) {
    // A file or a link; a link to a directory is a directory entry on
    // Windows, removed as one.
    const int code = filesys::RemoveFile(directory);
    if (code == 0 || (status.nAttributes & filesys::kTypeMask) != filesys::kLink) return code;
    return filesys::RemoveDir(directory) == 0 ? 0 : code;
  }
  const int purged = filesys::PurgeDirectory(directory, force, false);
  if (purged != 0 && !force) return purged;
  if (const int code = filesys::RemoveDir(directory); code != 0) return code;
  return purged;
}

}  // namespace

BOOL CDiskFile::bDeleteTree(const wchar_t* directory, CXError* error) {
  const int code = DeleteTree(directory, false);
  if (code == 0) return _bOnError(TRUE, error, 0, 28127);
  return _bReport(FALSE, error, code, directory, nullptr, 28127, directory);
}

BOOL CDiskFile::bForceDeleteTree(const wchar_t* directory, CXError* error) {
  if (error != nullptr) error->RAZ();
  const int code = DeleteTree(directory, true);
  if (code != 0) filesys::SetLastFailure(code);
  return code == 0;
}

BOOL CDiskFile::bDeleteTreeEvenReadOnly(const wchar_t* directory, CXError* error) {
  DeleteMatchingFiles(directory, L"*", TRUE, true);
  return bDeleteTree(directory, error);
}
