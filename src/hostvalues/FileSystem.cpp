// Operations on names: existence, status, attributes, deletion, renaming,
// copying, directories, temporary names and disk space. Both builds; the
// system calls are those of FileSystemCalls.h.
#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "hostvalues/DiskFile.h"
#include "hostvalues/FileSystemCalls.h"
#include "hostvalues/PathText.h"
#include "hostvalues/Utf8Path.h"
#include "runtime/Tstring.h"
#include "runtime/XError.h"

namespace {

// Counts characters without the terminator, so buffers meant to hold a full name are declared with
// one more.
constexpr size_t kMaxPath = MAX_PATH;

using pathtext::CopyIfFits;

// The attributes of a name: its status's, plus the hidden bit for a name
// beginning with '.'.
int AttributesOf(const wchar_t* path, const filesys::Status& status) {
  int attributes = status.nAttributes;
  // Only the last component decides: ".git/config" does not get the hidden bit from its directory.
  const wchar_t* name = CDiskFile::pszGetPtrToFileName(path);
  if (name != nullptr && name[0] == L'.') attributes |= filesys::kHidden;
  return attributes;
}

bool HasType(const wchar_t* path, int type) {
  filesys::Status status;
  // Links are followed, so a link to a directory has the directory type. A status that cannot be
  // read gives false, the same answer as another type.
  return filesys::Stat(path, true, &status) == 0 && (status.nAttributes & filesys::kTypeMask) == type;
}

}  // namespace

// ---- Existence and status ----

BOOL CDiskFile::bExist(const wchar_t* path, unsigned& err, CXError* error) {
  // The error object is only reset, never filled: a failure is told by err and by the last-failure
  // code. Since the link is followed, one whose target is gone does not exist here.
  if (error != nullptr) error->RAZ();
  filesys::Status status;
  const int code = path == nullptr ? filesys::kInvalid : filesys::Stat(path, true, &status);
  err = static_cast<unsigned>(code);
  if (code != 0) filesys::SetLastFailure(code);
  return code == 0;
}

BOOL CDiskFile::bExist(const wchar_t* path, CXError* error) {
  unsigned err = 0;
  return bExist(path, err, error);
}

BOOL CDiskFile::bIsADirectory(const wchar_t* path, CXError* error) {
  // As in bExist the error object is just cleared, so FALSE covers a missing name, an unreadable
  // one and a name of another type.
  if (error != nullptr) error->RAZ();
  return HasType(path, filesys::kDirectory);
}

BOOL CDiskFile::bIsAFile(const wchar_t* path, CXError* error) {
  if (error != nullptr) error->RAZ();
  return HasType(path, filesys::kRegular);
}

#ifndef _WIN32
BOOL CDiskFile::bGetFileStatus(const wchar_t* path, struct stat* status, CXError* error) {
  unsigned err = 0;
  if (Unix_stat(path, status, &err) == 0) return _bOnError(TRUE, error, 0, 28128);
  if (err == ENOENT) {
    if (error != nullptr) error->RAZ();
    // A missing name is an expected answer, not a reported error. errno is set again after the
    // reset so that the caller can still read ENOENT from it.
    errno = ENOENT;
    return FALSE;
  }
  return _bReport(FALSE, error, static_cast<int>(err), path, nullptr, 28128, path);
}

#endif  // _WIN32

namespace {

// The ticks of 1970-01-01 00:00 UTC: a modification time before it is a
// negative time on Linux.
constexpr unsigned long long kUnixEpochTicks = 116444736000000000ULL;

// The status of a name that exists; kNotFound-like codes leave the error
// object reset. 0 or the system's code.
int ExistingStatus(const wchar_t* path, filesys::Status* status, CXError* error) {
  // Not-found codes are settled here, with the error object reset and the last failure set. Other
  // codes are only returned, and the caller has to report them.
  const int code = path == nullptr ? filesys::kInvalid : filesys::Stat(path, true, status);
  if (code != 0 && filesys::IsNotFound(code)) {
    if (error != nullptr) error->RAZ();
    filesys::SetLastFailure(code);
  }
  return code;
}

}  // namespace

long long CDiskFile::s_oGetSize(const wchar_t* path, CXError* error) {
  filesys::Status status;
  if (const int code = ExistingStatus(path, &status, error); code != 0) {
    if (!filesys::IsNotFound(code)) _bReport(FALSE, error, code, path, nullptr, 28128, path);
    return -1;
  }
  if (error != nullptr) error->RAZ();
  // Something that exists but is not a regular file, such as a directory, also gives -1. The error
  // object is then reset, just as for a missing name, so it tells these two cases apart only from
  // a real failure.
  return (status.nAttributes & filesys::kTypeMask) == filesys::kRegular ? status.oSize : -1;
}

BOOL CDiskFile::bGetLastModificationTime(const wchar_t* path, _stXFILETIME* time, CXError* error) {
  filesys::Status status;
  if (const int code = ExistingStatus(path, &status, error); code != 0) {
    return filesys::IsNotFound(code) ? FALSE : _bReport(FALSE, error, code, path, nullptr, 28128, path);
  }
  // The time arrives as two 32-bit halves of a count of 100-nanosecond ticks. The high half is
  // widened before the shift, because shifting a 32-bit value by 32 is undefined.
  const unsigned long long ticks =
      (static_cast<unsigned long long>(status.stModification.dwHighDateTime) << 32) |
      status.stModification.dwLowDateTime;
  // The epoch itself passes, as only smaller values are refused.
  if (ticks < kUnixEpochTicks) return _bReport(FALSE, error, filesys::kInvalid, path, nullptr, 28128, path);
  if (!bFileTimeToSystemTime(&status.stModification, time)) return _bOnError(FALSE, error, filesys::kInvalid, 28129);
  // The result is kept to whole seconds. The time pointer is written without a test, so it must
  // not be null.
  time->wMilliseconds = 0;
  return _bOnError(TRUE, error, 0, 28129);
}

BOOL CDiskFile::__bGetFileAttributesAndSize(int& attributes, long long* size, FILETIME* modification,
                                            const wchar_t* path, unsigned& err, CXError* error) {
  filesys::Status status;
  const int code = path == nullptr ? filesys::kInvalid : filesys::Stat(path, true, &status);
  // Set on success too, where it becomes 0, so callers may read it whatever the result.
  err = static_cast<unsigned>(code);
  // On failure none of the outputs but err is written, yet the incoming value of attributes goes
  // into the report. The caller must therefore have initialized it.
  if (code != 0) return _bReport(FALSE, error, code, path, nullptr, 28130, attributes, path);
  attributes = AttributesOf(path, status);
  if (size != nullptr) *size = status.oSize;
  if (modification != nullptr) *modification = status.stModification;
  return _bOnError(TRUE, error, 0, 28130);
}

BOOL CDiskFile::bGetFileAttributes(const wchar_t* path, int& attributes, unsigned& err, CXError* error) {
  return __bGetFileAttributesAndSize(attributes, nullptr, nullptr, path, err, error);
}

BOOL CDiskFile::bGetFileAttributes(int* attributes, const wchar_t* path, CXError* error) {
  unsigned err = 0;
  int found = 0;
  // Reads into a local, which lets the caller pass null and keeps its variable untouched on
  // failure.
  const BOOL done = __bGetFileAttributesAndSize(found, nullptr, nullptr, path, err, error);
  if (done && attributes != nullptr) *attributes = found;
  return done;
}

BOOL CDiskFile::bSetFileAttributesUnix(const wchar_t* path, mode_t mode, CXError* error) {
  const int code = filesys::SetMode(path, mode);
  if (code == 0) return _bOnError(TRUE, error, 0, 28130);
  return _bReport(FALSE, error, code, path, nullptr, 28130, static_cast<int>(mode), path);
}

BOOL CDiskFile::bSetFileAttributes(const wchar_t* path, int attributes, CXError* error) {
  // Only the values -1 and -2 select read-only permissions (0444); everything else, 0 included,
  // gives read and write for all (0666). The bits that bGetFileAttributes returns are not
  // translated back, so writing them here does not restore a file's attributes.
  return bSetFileAttributesUnix(path, attributes == -1 || attributes == -2 ? 0444 : 0666, error);
}

#ifndef _WIN32
BOOL CDiskFile::bSetFileOwnerUnix(const wchar_t* path, uid_t uid, gid_t gid, CXError* error) {
  if (__Unix_chown(path, uid, gid) == 0) return _bOnError(TRUE, error, 0, 25852);
  return _bReport(FALSE, error, errno, path, nullptr, 25852, static_cast<unsigned>(uid),
                  static_cast<unsigned>(gid), path);
}

BOOL CDiskFile::bSetFileOwnerAttributes(const wchar_t* path, mode_t mode, uid_t uid, gid_t gid, CXError* error) {
  // The owner goes first because on Linux chown can clear the set-user-ID and set-group-ID bits,
  // which the mode set afterwards can put back. If the owner cannot be changed the mode is not
  // touched; if the mode fails, the new owner stays.
  return bSetFileOwnerUnix(path, uid, gid, error) && bSetFileAttributesUnix(path, mode, error);
}
#endif  // _WIN32

// ---- Deleting, renaming, copying ----

BOOL CDiskFile::bDelete(const wchar_t* path, CXError* error) {
  const int code = filesys::RemoveFile(path);
  if (code == 0) return _bOnError(TRUE, error, 0, 28123);
  return _bReport(FALSE, error, code, path, nullptr, 28123, path);
}

BOOL CDiskFile::bForceDelete(const wchar_t* path, CXError* error) {
  if (error != nullptr) error->RAZ();
  // Makes the same removal as bDelete; the difference lies in the reporting. A failure goes to the
  // last-failure code and the error object stays reset.
  const int code = filesys::RemoveFile(path);
  if (code != 0) filesys::SetLastFailure(code);
  return code == 0;
}

BOOL CDiskFile::bRename(const wchar_t* newName, const wchar_t* oldName, CXError* error) {
  // The parameters come with the new name first, while filesys::Rename takes the old one first.
  // The final false, unlike bMove's true, does not ask for an existing destination to be replaced.
  const int code = filesys::Rename(oldName, newName, false);
  if (code == 0) return _bOnError(TRUE, error, 0, 28124);
  return _bReport(FALSE, error, code, oldName, newName, 28124, newName, oldName);
}

namespace {

// Both names stand for one file (a hard link, or the same name): the
// identity of what each names, without following a link.
bool SameFile(const wchar_t* a, const wchar_t* b, bool follow, bool* directory) {
  filesys::Status left;
  filesys::Status right;
  // A name whose status cannot be read, such as a destination that does not exist yet, counts as a
  // different file, and *directory is then left as the caller set it.
  if (filesys::Stat(a, follow, &left) != 0 || filesys::Stat(b, follow, &right) != 0) return false;
  // No identity was read (Windows, a file another process holds).
  if (left.llFile == 0 && left.llVolume == 0) return false;
  if (directory != nullptr) *directory = (right.nAttributes & filesys::kTypeMask) == filesys::kDirectory;
  // Both numbers are compared because a file number is unique only within its volume.
  return left.llVolume == right.llVolume && left.llFile == right.llFile;
}

}  // namespace

BOOL CDiskFile::bMove(const wchar_t* destination, const wchar_t* source, CXError* error) {
  // This test has to come before the identity test: one name given twice also has one identity,
  // and removing the source would then delete the file itself.
  if (bSameFileName(destination, source)) return _bOnError(TRUE, error, 0, 28124);
  // Two names of one file (a hard link): rename would keep both, so the
  // source name goes and the destination holds the file.
  bool directory = false;
  int code = 0;
  // Links are not followed, so a symbolic link pointing at the other name is a file of its own
  // here and goes through the rename. Directories go there too, since RemoveFile is meant for
  // files.
  if (SameFile(destination, source, false, &directory) && !directory) {
    code = filesys::RemoveFile(source);
  } else {
    // The rename replaces the destination in one step.
    code = filesys::Rename(source, destination, true);
  }
  if (code == 0) return _bOnError(TRUE, error, 0, 28124);
  return _bReport(FALSE, error, code, source, destination, 28124, destination, source);
}

BOOL CDiskFile::bCopy(const wchar_t* destination, const wchar_t* source, CXError* error) {
  const std::wstring to = filesys::Native(destination);
  const std::wstring from = filesys::Native(source);
  const auto fail = [&](int code) {
    return _bReport(FALSE, error, code, from.c_str(), to.c_str(), 28125, to.c_str(), from.c_str());
  };
  // Links are followed this time. Opening the destination with eCREATE_ALWAYS empties it, so if it
  // led to the source, the data would be gone before the first read.
  if (to == from || SameFile(to.c_str(), from.c_str(), true, nullptr)) return fail(filesys::kInvalid);
  // The failure's code, kept by the disk file's error.
  const auto failed = [&](CDiskFile& file) {
    const DWORD code = file.pclGetXError() != nullptr ? file.pclGetXError()->dwGetSystemErrorCode() : 0;
    // A failure without a system code is reported as kInvalid, so that it never carries the code 0
    // that stands for success.
    return fail(code != 0 ? static_cast<int>(code) : filesys::kInvalid);
  };
  CDiskFile in;
  if (!in.bOpen(from.c_str(), eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr)) return failed(in);
  CDiskFile out;
  if (!out.bOpen(to.c_str(), eACCESS_WRITE, eSHARE_ALL, eCREATE_ALWAYS, eFLAG_NONE, nullptr)) return failed(out);
  // The copy can fail on either side. A nonzero code on the reading file blames the source;
  // otherwise the writing file's error is reported.
  if (!in.bExtract(&out, -1)) return failed(in.pclGetXError()->dwGetSystemErrorCode() != 0 ? in : out);
  // Flushing before the success return lets a write error that shows up late still fail the copy.
  if (!out.bFlush()) return failed(out);
  return _bOnError(TRUE, error, 0, 28125);
}

BOOL CDiskFile::bConcat(const wchar_t* destination, const wchar_t* source) {
  CDiskFile target;
  if (!target.bOpen(destination, eACCESS_WRITE, eSHARE_ALL, eCREATE_OPENALWAYS, eFLAG_NONE, nullptr)) return FALSE;
  // The size before anything is added, kept as the point to return to if the append fails.
  const int64_t start = target.oGetSizeFast();
  if (start < 0) return FALSE;
  // The source is opened existing only: a missing one is never created.
  if (target.bExtractFromFile(source, 0, -1) && target.bFlush()) return TRUE;
  // Cutting the file back may itself change the last failure, so the original code is saved and
  // restored around it. If 40 of the source's bytes had been added to a 100-byte destination,
  // bSetSize brings it back to 100.
  const int saved = filesys::nLastFailure();
  target.bSetSize(start, eGROW_SET);
  filesys::SetLastFailure(saved);
  return FALSE;
}

BOOL CDiskFile::bExtract(const wchar_t* destination, const wchar_t* source, long long offset, long long size) {
  // Refused before the source is opened, with the last-failure code as the only explanation, since
  // this form has no error object.
  if (offset < 0) {
    filesys::SetLastFailure(filesys::kInvalid);
    return FALSE;
  }
  CDiskFile file;
  if (!file.bOpen(source, eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr)) return FALSE;
  return file.bExtract(destination, offset, size);
}

// ---- Directories ----

BOOL CDiskFile::bCreateDirectory(const wchar_t* path, CXError* error) {
  // An empty name fails without a report: the error object is reset and the last-failure code is
  // not set here.
  if (path == nullptr || path[0] == 0) {
    if (error != nullptr) error->RAZ();
    return FALSE;
  }
  std::wstring name = filesys::Native(path);
  // The root is measured first so that stripping trailing separators stops at it; "/" stays "/"
  // instead of becoming empty.
  const size_t root = filesys::RootLength(name);
  while (name.size() > std::max<size_t>(root, 1) && filesys::IsSeparator(name.back())) name.pop_back();
  if (name.size() > kMaxPath) return _bReport(FALSE, error, filesys::kNameTooLong, path, nullptr, 28126, path);
  // An existing directory, or one made now (by this call or another).
  const auto make = [](const std::wstring& directory) {
    const int code = filesys::MakeDir(directory.c_str());
    // Finding the directory there after a failed MakeDir counts as success, which covers another
    // process creating it in the meantime. If a plain file has the name, the code of MakeDir is
    // returned.
    return code == 0 || bIsADirectory(directory.c_str(), nullptr) ? 0 : code;
  };
  // Creates the missing parents from the top down: for "/a/b/c" the prefixes are "/a" and "/a/b",
  // and the full name is made after the loop. Starting at 1 or later means a prefix is never
  // empty. Parents already made stay in place if a later step fails.
  for (size_t at = std::max<size_t>(root, 1); at < name.size(); ++at) {
    if (!filesys::IsSeparator(name[at])) continue;
    const std::wstring prefix = name.substr(0, at);
    // Whatever exists there is left to the next step to find.
    if (filesys::Status status; filesys::Stat(prefix.c_str(), true, &status) == 0) continue;
    if (const int code = make(prefix); code != 0) {
      return _bReport(FALSE, error, code, prefix.c_str(), nullptr, 28126, prefix.c_str());
    }
  }
  // The full name goes through make even when it exists, so that an existing file there ends in an
  // error and not in success.
  if (const int code = make(name); code != 0) {
    return _bReport(FALSE, error, code, name.c_str(), nullptr, 28126, name.c_str());
  }
  return _bOnError(TRUE, error, 0, 28126);
}

BOOL CDiskFile::bDeleteDirectory(const wchar_t* path, CXError* error) {
  const int code = filesys::RemoveDir(path);
  if (code == 0) return _bOnError(TRUE, error, 0, 28127);
  return _bReport(FALSE, error, code, path, nullptr, 28127, path);
}

BOOL CDiskFile::bGetCurrentDirectory(wchar_t* out, CXError* error) {
  std::wstring directory;
  if (const int code = filesys::CurrentDirectory(&directory); code != 0) return _bOnError(FALSE, error, code, 28307);
  // A directory that does not fit is an error, not a shortened name. The code here is kRange,
  // whereas bGetTempDirectory reports the same case as kNameTooLong.
  if (!CopyIfFits(out, directory)) return _bOnError(FALSE, error, filesys::kRange, 28307);
  return _bOnError(TRUE, error, 0, 28307);
}

// ---- Temporary names ----

BOOL CDiskFile::bGetTempDirectory(wchar_t* out, CXError* error) {
  std::wstring directory;
  if (const int code = filesys::TempDirectory(&directory); code != 0) return _bOnError(FALSE, error, code, 28133);
  if (!CopyIfFits(out, directory)) return _bOnError(FALSE, error, filesys::kNameTooLong, 28133);
  return _bOnError(TRUE, error, 0, 28133);
}

#ifndef _WIN32
// The Linux form; the Windows build asks the system for a unique name.
BOOL CDiskFile::bGetTempName(wchar_t* out, const wchar_t* directory, const wchar_t* prefix, CXError* error) {
  // A null or empty directory adds no separator, so the name is relative and the file is made in
  // the current directory.
  const wchar_t* folder = directory == nullptr ? L"" : directory;
  const wchar_t* start = prefix == nullptr ? L"" : prefix;
  std::wstring name = pathtext::Unixed(folder);
  if (!name.empty() && name.back() != L'/') name += L'/';
  name += start;
  // mkostemp requires the template to end in exactly these six characters, so nothing may be added
  // after them.
  name += L"XXXXXX";
  const auto fail = [&](int code) { return _bReport(FALSE, error, code, folder, nullptr, 28134, folder, start); };
  // No size comes with out, so the caller must provide kMaxPath + 1 characters; longer names are
  // refused before any file is created.
  if (out == nullptr || name.size() > kMaxPath) return fail(ENAMETOOLONG);
  const CUtf8Path converted(name.c_str());
  if (converted.psz() == nullptr) return fail(errno);
  // mkostemp writes into its argument, hence a modifiable copy. With non-ASCII characters the
  // UTF-8 text is longer than the wide one, which is why the six characters are later located from
  // the end of each.
  std::string utf8(converted.psz());
  // Creates the file and opens it in one step, so two callers cannot get the same name. O_CLOEXEC
  // keeps the descriptor from passing to a program started by another thread before the close.
  const int fd = mkostemp(utf8.data(), O_CLOEXEC);
  if (fd < 0) return fail(errno);
  // Only the descriptor is given up. The empty file stays on disk and holds the name, and removing
  // it is left to the caller.
  close(fd);
  // mkostemp replaced the six X by ASCII characters: the name is the
  // template with them.
  for (size_t i = 0; i < 6; ++i) name[name.size() - 6 + i] = static_cast<unsigned char>(utf8[utf8.size() - 6 + i]);
  // For "/tmp/" and the prefix "ab" the name has 13 characters, of which positions 7 to 12 were
  // replaced; the extra one copied is the terminator.
  std::wmemcpy(out, name.c_str(), name.size() + 1);
  return _bOnError(TRUE, error, 0, 28134);
}
#endif  // _WIN32

BOOL CDiskFile::bGetTempName(wchar_t* out, const wchar_t* prefix, CXError* error) {
  wchar_t directory[kMaxPath + 1];
  if (!bGetTempDirectory(directory, error)) return FALSE;
  // The configured temporary directory may not exist yet, so it is created with its parents. The
  // check passes no error object, because a missing directory is not a failure at this point.
  if (!bIsADirectory(directory, nullptr) && !bCreateDirectory(directory, error)) return FALSE;
  return bGetTempName(out, directory, prefix, error);
}

void CDiskFile::GetHomeDir(CTString* out) {
  if (out == nullptr) return;
  std::wstring home;
  // There is no failure result: when the home directory cannot be found the caller gets ".", the
  // current directory.
  out->Set(filesys::HomeDirectory(&home) == 0 ? home.c_str() : L".");
}

// ---- Disk space and full names ----

BOOL CDiskFile::bGetDiskSpace(const wchar_t* path, long long* total, long long* free, CXError* error) {
  // A null path asks about the disk of the current directory.
  const wchar_t* name = path == nullptr ? L"." : path;
  long long size = 0;
  long long available = 0;
  if (const int code = filesys::DiskSpace(name, &size, &available); code != 0) {
    return _bReport(FALSE, error, code, name, nullptr, 28138, name);
  }
  // Either output may be null, which is how bGetDiskFreeSpace skips the total. Both are written
  // only after the query has succeeded.
  if (total != nullptr) *total = size;
  if (free != nullptr) *free = available;
  return _bOnError(TRUE, error, 0, 28138);
}

BOOL CDiskFile::bGetDiskFreeSpace(const wchar_t* path, long long* free, CXError* error) {
  return bGetDiskSpace(path, nullptr, free, error);
}

BOOL CDiskFile::bGetFullPath(wchar_t* out, DWORD size, const wchar_t* path, unsigned* needed, CXError* error) {
  const DWORD result = GetFullPathName(path, size, out, nullptr);
  // Read straight after the call, before another operation can replace the code.
  const int failure = result == 0 ? filesys::nLastFailure() : 0;
  const bool fits = result != 0 && result < size;
  // On success the result is the length without the terminator, otherwise the size required with
  // it; adding 1 makes needed a buffer size in both cases. A 10-character path gives 11 with a
  // buffer of 20 (10 + 1) and 11 with a buffer of 5.
  if (needed != nullptr) *needed = fits ? result + 1 : result;
  if (result == 0) return _bReport(FALSE, error, failure == 0 ? filesys::kNotFound : failure, path, nullptr, 28131, path);
  if (error != nullptr) error->RAZ();
  // A buffer that is too small returns FALSE with the error object reset, so the caller recognises
  // this case by needed being nonzero and can retry with that size.
  return fits;
}
