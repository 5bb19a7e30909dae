// The system calls under the disk file's operations on names.
//
// The operations (FileSystem.cpp, FindFile.cpp, FileTree.cpp) are shared by
// both builds; what they ask of the system goes through these calls, which
// have one body per platform: POSIX with names in UTF-8 on Linux
// (FileSystemCalls.cpp), kernel32 with the names as they are on Windows
// (windows/FileSystemWin.cpp).
//
// Each call answers 0 on success or the system's error code: errno on
// Linux, the system error code on Windows. That code is the one the
// operations record in their error object, and the one left in errno
// (Linux) or as the thread's last error (Windows) by SetLastFailure.
//
// On Windows no name longer than MAX_PATH characters reaches the system:
// it is refused with kNameTooLong, never cut to a shorter one that could
// name another file.
#pragma once

#include <string>

#include "runtime/WinTypes.h"

#ifndef _WIN32
#include <cerrno>
#endif

namespace filesys {

#ifdef _WIN32
constexpr int kNotFound = ERROR_FILE_NOT_FOUND;
constexpr int kNameTooLong = ERROR_FILENAME_EXCED_RANGE;
constexpr int kInvalid = ERROR_INVALID_PARAMETER;
constexpr int kRange = ERROR_INSUFFICIENT_BUFFER;
constexpr int kNoMemory = ERROR_NOT_ENOUGH_MEMORY;
constexpr int kTooDeep = ERROR_CANT_RESOLVE_FILENAME;
constexpr wchar_t kSeparator = L'\\';
#else
constexpr int kNotFound = ENOENT;
constexpr int kNameTooLong = ENAMETOOLONG;
constexpr int kInvalid = EINVAL;
constexpr int kRange = ERANGE;
constexpr int kNoMemory = ENOMEM;
constexpr int kTooDeep = ELOOP;
constexpr wchar_t kSeparator = L'/';
#endif

// The attribute bits the operations hand out (mode & 0xE1FF, plus kHidden).
constexpr int kTypeMask = 0xF000;
constexpr int kRegular = 0x8000;
constexpr int kDirectory = 0x4000;
constexpr int kLink = 0xA000;
constexpr int kHidden = static_cast<int>(0x80000000u);

// What the operations read of one name.
struct Status {
  int nAttributes = 0;     // type and permission bits; kHidden when the system marks it hidden
  long long oSize = 0;     // bytes
  FILETIME stModification{};  // UTC ticks
  unsigned long long llVolume = 0;  // device or volume serial number
  unsigned long long llFile = 0;    // inode or file index on that volume
};

// The codes of a name that does not exist (on Windows: of a missing file
// or of a missing folder on its way).
bool IsNotFound(int code);
// Linux: errno = code; Windows: the thread's last error = code.
void SetLastFailure(int code);
// The system's code of the last failure (errno, or GetLastError).
int nLastFailure();

// The separators the platform reads in a name: '/' on Linux; '/' and '\'
// on Windows.
bool IsSeparator(wchar_t ch);
// The name with the platform's separator: '\' read as '/' on Linux, '/'
// written as '\' on Windows.
std::wstring Native(const wchar_t* path);
// The length of the name's root, which directory creation never makes:
// "/" on Linux; "X:\", "X:" or "\\server\share\" on Windows.
size_t RootLength(const std::wstring& path);

// The status of a name; a symbolic link (a reparse point on Windows) is
// read as itself unless `follow`.
int Stat(const wchar_t* path, bool follow, Status* out);
// Mode 0444 (read only) when none of the write bits 0222 is set, else the
// mode; Windows keeps only the read-only flag.
int SetMode(const wchar_t* path, unsigned mode);
int RemoveFile(const wchar_t* path);
// A read-only file too (Windows clears its read-only flag first).
int RemoveFileEvenReadOnly(const wchar_t* path);
int MakeDir(const wchar_t* path);
int RemoveDir(const wchar_t* path);
// With `replace`, an existing `to` is replaced in one step; without, the
// rename never replaces one and fails with the system's "exists" code.
int Rename(const wchar_t* from, const wchar_t* to, bool replace);
int CurrentDirectory(std::wstring* out);
// With its final separator.
int TempDirectory(std::wstring* out);
// The user's home directory; kNotFound when there is none.
int HomeDirectory(std::wstring* out);
// The volume of the name (a file names its folder's volume).
int DiskSpace(const wchar_t* path, long long* total, long long* available);
// The content of the directory, depth first, without following a link
// (which goes as a link). With `force` it goes on after a failure and
// answers the first; `evenReadOnly` deletes read-only files too.
int PurgeDirectory(const wchar_t* path, bool force, bool evenReadOnly);

// One open directory listing, inside a search.
// REQUIRES: the calls of one listing come from one thread.
int OpenListing(const wchar_t* directory, void** listing);
// The next name ("." and ".." included); 0 with *name empty at the end.
int ReadListing(void* listing, std::wstring* name);
int CloseListing(void* listing);

}  // namespace filesys
