// The Windows bodies of the system calls under the disk file's operations
// on names (hostvalues/FileSystemCalls.h), over kernel32, and the system's
// unique temporary names.
//
// Names keep their separators ('/' and '\' both read as separators, '\'
// written); none longer than MAX_PATH characters reaches the system: it is
// refused with ERROR_FILENAME_EXCED_RANGE rather than cut. A reparse point
// (a symbolic link or a junction) is read as itself unless the caller
// follows it, and the tree deleters remove it as a link without entering
// it. Attributes are given the shape the shared operations hand out: the
// type (0x4000 directory, 0x8000 file, 0xA000 link) with permission bits
// 0444 for a read-only file and 0666 (0777 for a directory or link)
// otherwise, and 0x80000000 for a hidden file. Every call answers the
// system's error code.
#include <cwchar>
#include <new>
#include <string>

#include "hostvalues/DiskFile.h"
#include "hostvalues/FileSystemCalls.h"

namespace filesys {

namespace {

// Nesting beyond this is refused by the tree deleters.
constexpr int kMaxDepth = 128;

bool TooLong(const wchar_t* path) { return path != nullptr && wcslen(path) > static_cast<size_t>(MAX_PATH); }

// The code of a failed call, never 0.
int Failure() {
  const DWORD code = GetLastError();
  return code == 0 ? ERROR_GEN_FAILURE : static_cast<int>(code);
}

// The permission and type bits of a file's system attributes.
int ModeOf(DWORD attributes, bool asLink) {
  int mode = 0;
  if (asLink) {
    mode = kLink | 0777;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    mode = kDirectory | 0777;
  } else {
    mode = kRegular | ((attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666);
  }
  if ((attributes & FILE_ATTRIBUTE_HIDDEN) != 0) mode |= kHidden;
  return mode;
}

long long SizeOf(DWORD high, DWORD low) {
  return static_cast<long long>((static_cast<unsigned long long>(high) << 32) | low);
}

// The children of a directory: "directory\" with its separator.
std::wstring WithSeparator(const wchar_t* directory) {
  std::wstring text(directory);
  if (!text.empty() && !IsSeparator(text.back())) text += L'\\';
  return text;
}

}  // namespace

bool IsNotFound(int code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }
void SetLastFailure(int code) { SetLastError(static_cast<DWORD>(code)); }
int nLastFailure() { return static_cast<int>(GetLastError()); }

bool IsSeparator(wchar_t ch) { return ch == L'/' || ch == L'\\'; }

std::wstring Native(const wchar_t* path) {
  std::wstring copy(path == nullptr ? L"" : path);
  for (wchar_t& ch : copy) {
    if (ch == L'/') ch = L'\\';
  }
  return copy;
}

size_t RootLength(const std::wstring& path) {
  if (path.size() >= 2 && path[1] == L':') return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // \\server\share\: the server's and the share's names with their
    // separators.
    size_t at = path.find_first_of(L"\\/", 2);
    if (at != std::wstring::npos) at = path.find_first_of(L"\\/", at + 1);
    return at == std::wstring::npos ? path.size() : at + 1;
  }
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

int Stat(const wchar_t* path, bool follow, Status* out) {
  if (path == nullptr || path[0] == 0) return ERROR_INVALID_NAME;
  if (TooLong(path)) return kNameTooLong;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return Failure();
  const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  out->nAttributes = ModeOf(data.dwFileAttributes, link && !follow);
  out->oSize = SizeOf(data.nFileSizeHigh, data.nFileSizeLow);
  out->stModification = data.ftLastWriteTime;
  out->llVolume = 0;
  out->llFile = 0;
  // The identity (and, through a link that is followed, what it names)
  // from the file itself; a file that cannot be opened keeps what its
  // name gave, without identity.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE file = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (link && follow) return Failure();  // a link to nothing
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION information;
  const BOOL read = GetFileInformationByHandle(file, &information);
  const int code = read ? 0 : Failure();
  CloseHandle(file);
  if (!read) return code;
  if (link && follow) {
    out->nAttributes = ModeOf(information.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT), false);
    out->oSize = SizeOf(information.nFileSizeHigh, information.nFileSizeLow);
    out->stModification = information.ftLastWriteTime;
  }
  out->llVolume = information.dwVolumeSerialNumber;
  out->llFile = SizeOf(information.nFileIndexHigh, information.nFileIndexLow);
  return 0;
}

int SetMode(const wchar_t* path, unsigned mode) {
  if (TooLong(path)) return kNameTooLong;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failure();
  DWORD wanted = (mode & 0222) == 0 ? attributes | FILE_ATTRIBUTE_READONLY
                                    : attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
  return wanted == attributes || SetFileAttributesW(path, wanted) ? 0 : Failure();
}

int RemoveFile(const wchar_t* path) {
  if (TooLong(path)) return kNameTooLong;
  return DeleteFileW(path) ? 0 : Failure();
}

int RemoveFileEvenReadOnly(const wchar_t* path) {
  if (TooLong(path)) return kNameTooLong;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    SetFileAttributesW(path, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
  return DeleteFileW(path) ? 0 : Failure();
}

int MakeDir(const wchar_t* path) {
  if (TooLong(path)) return kNameTooLong;
  return CreateDirectoryW(path, nullptr) ? 0 : Failure();
}

int RemoveDir(const wchar_t* path) {
  if (TooLong(path)) return kNameTooLong;
  return RemoveDirectoryW(path) ? 0 : Failure();
}

int Rename(const wchar_t* from, const wchar_t* to, bool replace) {
  if (TooLong(from) || TooLong(to)) return kNameTooLong;
  return MoveFileExW(from, to, replace ? MOVEFILE_REPLACE_EXISTING : 0) ? 0 : Failure();
}

int CurrentDirectory(std::wstring* out) {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return Failure();
  std::wstring text(needed, L'\0');
  const DWORD length = GetCurrentDirectoryW(needed, text.data());
  if (length == 0 || length >= needed) return length == 0 ? Failure() : kRange;
  text.resize(length);
  *out = text;
  return 0;
}

int TempDirectory(std::wstring* out) {
  wchar_t directory[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, directory);
  if (length == 0) return Failure();
  if (length > MAX_PATH + 1) return kNameTooLong;
  out->assign(directory, length);
  return 0;
}

int HomeDirectory(std::wstring* out) {
  wchar_t home[MAX_PATH + 1];
  const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", home, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return kNotFound;
  out->assign(home, length);
  return 0;
}

int DiskSpace(const wchar_t* path, long long* total, long long* available) {
  if (TooLong(path)) return kNameTooLong;
  // The folder of a file: the system asks for a folder of the volume.
  std::wstring folder(path);
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failure();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    const size_t last = folder.find_last_of(L"\\/");
    folder = last == std::wstring::npos ? L"." : folder.substr(0, last + 1);
  }
  ULARGE_INTEGER toCaller;
  ULARGE_INTEGER size;
  if (!GetDiskFreeSpaceExW(folder.c_str(), &toCaller, &size, nullptr)) return Failure();
  *total = static_cast<long long>(size.QuadPart);
  *available = static_cast<long long>(toCaller.QuadPart);
  return 0;
}

namespace {

// One open directory listing: the system's search with the entry that its
// opening already found.
struct CListing {
  HANDLE hFind = INVALID_HANDLE_VALUE;  // INVALID_HANDLE_VALUE: nothing to list
  WIN32_FIND_DATAW stData{};
  bool bPending = false;  // stData holds an entry not yet handed out
};

// Deletes everything inside `directory` (with its separator), depth first.
// 0 or the first failure's code; with `force` it goes on after a failure.
int Purge(const std::wstring& directory, bool force, bool evenReadOnly, int depth) {
  if (depth > kMaxDepth) return kTooDeep;
  const std::wstring pattern = directory + L"*";
  if (pattern.size() > static_cast<size_t>(MAX_PATH)) return kNameTooLong;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : Failure();
  int first = 0;
  do {
    if (CDiskFile::bIsAVirtualDirectory(data.cFileName)) continue;
    const std::wstring name = directory + data.cFileName;
    const DWORD attributes = data.dwFileAttributes;
    int code = 0;
    if (name.size() > static_cast<size_t>(MAX_PATH)) {
      code = kNameTooLong;
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // A directory's link (a reparse point) goes without being entered.
      if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) code = Purge(name + L'\\', force, evenReadOnly, depth + 1);
      if (code == 0) code = RemoveDir(name.c_str());
    } else {
      code = evenReadOnly ? RemoveFileEvenReadOnly(name.c_str()) : RemoveFile(name.c_str());
    }
    if (code != 0 && first == 0) first = code;
    if (code != 0 && !force) break;
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return first;
}

}  // namespace

int PurgeDirectory(const wchar_t* path, bool force, bool evenReadOnly) {
  if (path == nullptr || path[0] == 0) return ERROR_INVALID_NAME;
  if (TooLong(path)) return kNameTooLong;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failure();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ERROR_DIRECTORY;
  // A link to a directory is never purged through: what it names is not
  // this tree's.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return kTooDeep;
  try {
    return Purge(WithSeparator(path), force, evenReadOnly, 0);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
}

int OpenListing(const wchar_t* directory, void** listing) {
  *listing = nullptr;
  if (directory == nullptr) return ERROR_INVALID_NAME;
  const std::wstring pattern = WithSeparator(directory) + L"*";
  if (pattern.size() > static_cast<size_t>(MAX_PATH)) return kNameTooLong;
  auto* open = new (std::nothrow) CListing;
  if (open == nullptr) return kNoMemory;
  open->hFind = FindFirstFileW(pattern.c_str(), &open->stData);
  if (open->hFind == INVALID_HANDLE_VALUE) {
    const int code = Failure();
    // A folder without any entry (a drive's root can be one).
    if (code != ERROR_FILE_NOT_FOUND) {
      delete open;
      return code;
    }
  } else {
    open->bPending = true;
  }
  *listing = open;
  return 0;
}

int ReadListing(void* listing, std::wstring* name) {
  name->clear();
  auto* open = static_cast<CListing*>(listing);
  if (open->bPending) {
    open->bPending = false;
    name->assign(open->stData.cFileName);
    return 0;
  }
  if (open->hFind == INVALID_HANDLE_VALUE) return 0;
  if (!FindNextFileW(open->hFind, &open->stData)) return GetLastError() == ERROR_NO_MORE_FILES ? 0 : Failure();
  name->assign(open->stData.cFileName);
  return 0;
}

int CloseListing(void* listing) {
  auto* open = static_cast<CListing*>(listing);
  const BOOL closed = open->hFind == INVALID_HANDLE_VALUE || FindClose(open->hFind);
  const int code = closed ? 0 : Failure();
  delete open;
  return code;
}

}  // namespace filesys

// ---- Temporary names ----

BOOL CDiskFile::bGetTempName(wchar_t* out, const wchar_t* directory, const wchar_t* prefix, CXError* error) {
  const wchar_t* folder = directory == nullptr ? L"." : directory;
  const wchar_t* start = prefix == nullptr ? L"" : prefix;
  if (out == nullptr || wcslen(folder) > MAX_PATH - 14) {
    return _bReport(FALSE, error, ERROR_FILENAME_EXCED_RANGE, folder, nullptr, 28134, folder, start);
  }
  // GetTempFileNameW creates the file, as the Linux build does.
  if (GetTempFileNameW(folder, start, 0, out) == 0) {
    return _bReport(FALSE, error, static_cast<int>(GetLastError()), folder, nullptr, 28134, folder, start);
  }
  return _bOnError(TRUE, error, 0, 28134);
}
