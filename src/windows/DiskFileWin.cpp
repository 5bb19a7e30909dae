// The disk file's body on Windows: a Win32 file handle with the system's
// share modes and byte-range locks. Names keep their separators and are
// made absolute by GetFullPathNameW; no error box is shown around the calls
// and the thread's last error is put back after them. Failures record the
// system's error code (GetLastError) with the same messages as on Linux.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <vector>

#include "hostvalues/DiskFile.h"
#include "runtime/ModuleInfo.h"
#include "runtime/STR.h"
#include "runtime/XError.h"
#include "windows/WindowsVersion.h"

namespace {

// No critical-error box and no open-file error box for the scope; the
// previous mode returns at its end.
class CQuietErrors {
 public:
  // SetErrorMode answers the mode it replaces, so one call sets the new mode and saves the old.
  // The mode belongs to the whole process, so it is held only for the life of this object.
  CQuietErrors() : m_nPrevious(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}
  ~CQuietErrors() {
    // bOpen sets ERROR_ALREADY_EXISTS just before it returns, and this destructor runs after that:
    // without the save, SetErrorMode could change the code the caller is about to read.
    const DWORD last = GetLastError();
    SetErrorMode(m_nPrevious);
    SetLastError(last);
  }
  // A copy would restore the mode a second time, at the wrong moment.
  CQuietErrors(const CQuietErrors&) = delete;
  CQuietErrors& operator=(const CQuietErrors&) = delete;

 private:
  UINT m_nPrevious;
};

// The share value goes to CreateFileW unchanged, so the enumerators must keep the values of the
// FILE_SHARE_ bits.
DWORD ShareFlags(eSHARE share) { return static_cast<DWORD>(share); }

// The lock calls take the start of their range from an OVERLAPPED, in two 32-bit halves: offset
// 0x100000002 gives Offset 2 and OffsetHigh 1. The other fields stay zero, so no event is
// attached.
OVERLAPPED RangeStart(int64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
  where.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return where;
}

// LockFileEx may give either code when it is told not to wait and the range is already held.
bool IsLockConflict(DWORD code) { return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING; }

}  // namespace

// The system code is an argument because the calls made here could change the thread's last error.
// A messageId of 0 records the code and the file name but no user message.
void CDiskFile::_RecordError(int systemError, unsigned messageId, unsigned first, unsigned second) {
  m_pclXError->SetErrorLevel(XEL_ERROR);
  m_pclXError->InitModInfo(&gstMyModuleInfo76, 1);
  m_pclXError->SetSystemErrorParam(static_cast<unsigned>(systemError));
  m_pclXError->AddDebugMessagePrintf(L"##(IXStream)-Handle=<%p>##", static_cast<void*>(m_nDescriptor));
  const wchar_t* name = _pszDisplayName();
  if (messageId != 0) m_pclXError->AddUserMessageFirst(&gstMyModuleInfo76, messageId, name, first, second);
  m_pclXError->AddInfo(EIT_SRCFILE, name);
}

// A null or empty name, or the pointer to the path already held, opens the held path again. The
// object is left closed on each failure, and the error is recorded before 0 is returned.
int CDiskFile::bOpen(const wchar_t* name, eACCESS access, eSHARE share, eCREATE creation, eFLAG flag,
                     int* created) {
  m_pclXError->RAZ();
  if (created != nullptr) *created = 0;
  // The previous file is closed before the new name is examined, so a refused name does not leave
  // the old file open.
  if (m_nDescriptor != INVALID_HANDLE_VALUE) {
    CloseHandle(m_nDescriptor);
    m_nDescriptor = INVALID_HANDLE_VALUE;
    m_oOffset = 0;
    m_nAccess = -1;
  }
  // The line buffer is marked empty, or a line read could hand out text from the previous file.
  m_pszLineCursor = m_pszLineEnd = m_pszLineBuffer;
  const unsigned message = creation == eCREATE_OPENALWAYS ? 28002
                           : creation == eCREATE_ALWAYS   ? 28140
                           : creation == eCREATE_EXISTING ? 28139
                                                          : 0;
  const CQuietErrors quiet;
  if (name != nullptr && name[0] != 0 && name != m_clPath.pszGet()) {
    // The first call counts the terminator, the second does not: for "C:\a.txt" needed is 9, the
    // buffer has 10 units and length is 8. A length above needed means the full name grew between
    // the two calls and did not fit.
    const DWORD needed = GetFullPathNameW(name, 0, nullptr, nullptr);
    std::vector<wchar_t> full(needed + 1);
    const DWORD length = needed == 0 ? 0 : GetFullPathNameW(name, needed + 1, full.data(), nullptr);
    if (length == 0 || length > needed) {
      // The code is read before Set, which could change it. The name is then stored as it was
      // given, since no absolute form exists.
      const DWORD code = GetLastError();
      m_clPath.Set(name);
      _RecordError(static_cast<int>(code), message);
      return 0;
    }
    m_clPath.Set(full.data());
  }
  // The system's names stop at MAX_PATH characters: a longer one is
  // refused, whatever the system would make of it.
  if (m_clPath.pszGet() != nullptr && wcslen(m_clPath.pszGet()) > static_cast<size_t>(MAX_PATH)) {
    _RecordError(ERROR_FILENAME_EXCED_RANGE, message);
    return 0;
  }
  if (access != eACCESS_DEFAULT && access != eACCESS_READ && access != eACCESS_WRITE &&
      access != eACCESS_READWRITE) {
    _RecordError(ERROR_INVALID_PARAMETER, message);
    return 0;
  }
  const DWORD rights = static_cast<DWORD>(access == eACCESS_DEFAULT ? eACCESS_READ : access);
  // CreateFileW gives a handle on a directory only with FILE_FLAG_BACKUP_SEMANTICS.
  const DWORD attributes =
      flag == eFLAG_DIRECTORY ? FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL;
  HANDLE file = INVALID_HANDLE_VALUE;
  bool existed = false;
  if (creation == eCREATE_OPENALWAYS) {
    // An open of an existing file, then a creation: the created flag is
    // this call's own even when another process creates the file at once.
    file = CreateFileW(m_clPath.pszGet(), rights, ShareFlags(share), nullptr, OPEN_EXISTING, attributes, nullptr);
    existed = file != INVALID_HANDLE_VALUE;
    // Only a missing file leads to a creation. A missing folder, a refused access or a sharing
    // conflict goes on to the common failure below, with the last error still in place.
    if (!existed && GetLastError() == ERROR_FILE_NOT_FOUND) {
      file = CreateFileW(m_clPath.pszGet(), rights, ShareFlags(share), nullptr, CREATE_NEW, attributes, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        if (created != nullptr) *created = 1;
      } else if (GetLastError() == ERROR_FILE_EXISTS) {
        // Another process created the file between the two calls. Its file is opened as an
        // existing one, and created stays 0.
        file = CreateFileW(m_clPath.pszGet(), rights, ShareFlags(share), nullptr, OPEN_EXISTING, attributes,
                           nullptr);
        existed = file != INVALID_HANDLE_VALUE;
      }
    }
  } else {
    file = CreateFileW(m_clPath.pszGet(), rights, ShareFlags(share), nullptr, static_cast<DWORD>(creation),
                       attributes, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A sharing conflict is recorded under the same code that the lock methods put in errno.
    _RecordError(static_cast<int>(code == ERROR_SHARING_VIOLATION ? kLockConflict : code), message);
    return 0;
  }
  m_nDescriptor = file;
  // bLock reads these rights later to choose between an exclusive and a shared lock.
  m_nAccess = static_cast<int>(rights);
  m_oOffset = 0;
  if (creation == eCREATE_ALWAYS && created != nullptr) *created = 1;
  // The caller tells an existing file by the last error.
  if (existed) SetLastError(ERROR_ALREADY_EXISTS);
  return 1;
}

// The path is kept, so bOpen with a null name can open the file again, and bSetTime and
// _bDeleteOwnFile still find it by name.
void CDiskFile::Close() {
  if (m_nDescriptor == INVALID_HANDLE_VALUE) return;
  CloseHandle(m_nDescriptor);
  m_nDescriptor = INVALID_HANDLE_VALUE;
  m_oOffset = 0;
  m_nAccess = -1;
  m_pszLineCursor = m_pszLineEnd = m_pszLineBuffer;
  if (m_pszNameForError != nullptr) STR_Delete(m_pszNameForError);
  m_pszNameForError = nullptr;
}

// A null read asks for exactly size bytes; otherwise one ReadFile is made and a short count is a
// success. With 60 bytes left and 100 asked, the first form returns 0 and the second returns 1
// with *read at 60. At the end of the file the second form returns 1 with 0.
int CDiskFile::bRead(void* buffer, uint32_t size, uint32_t* read) {
  m_pclXError->RAZ();
  if (read != nullptr) *read = 0;
  const bool exact = read == nullptr;
  uint32_t total = 0;
  DWORD failure = 0;
  while (total < size) {
    DWORD got = 0;
    if (!ReadFile(m_nDescriptor, static_cast<char*>(buffer) + total, size - total, &got, nullptr)) {
      failure = GetLastError();
      break;
    }
    total += got;
    if (!exact || got == 0) break;
  }
  // Bytes that arrived before a failure have moved the system's file pointer, so they are counted
  // here too.
  m_oOffset += total;
  if (read != nullptr) *read = total;
  if (failure == 0 && (!exact || total == size)) return 1;
  // An exact read that merely met the end of the file comes here with failure at 0; the debug line
  // with the asked and read sizes tells the two cases apart.
  _RecordError(static_cast<int>(failure), 28003);
  m_pclXError->AddDebugMessagePrintf(L"##(IXStream)-bExact=<%d>##", exact ? 1 : 0);
  m_pclXError->AddDebugMessagePrintf(L"##(IXStream)-A lire=<%u>, lu=<%u>##", size, total);
  return 0;
}

int CDiskFile::bWrite(const void* data, uint32_t size, uint32_t* written) {
  m_pclXError->RAZ();
  if (written != nullptr) *written = 0;
  if (size == 0) return 1;
  uint32_t total = 0;
  DWORD failure = 0;
  while (total < size) {
    DWORD put = 0;
    if (!WriteFile(m_nDescriptor, static_cast<const char*>(data) + total, size - total, &put, nullptr)) {
      failure = GetLastError();
      break;
    }
    // A write that succeeds with no byte written would repeat this loop for ever, so it is turned
    // into a disk-full failure.
    if (put == 0) {
      failure = ERROR_DISK_FULL;
      break;
    }
    total += put;
  }
  m_oOffset += total;
  if (written != nullptr) *written = total;
  if (failure == 0) return 1;
  _RecordError(static_cast<int>(failure), 28008);
  m_pclXError->AddDebugMessagePrintf(L"##(IXStream)-Access=<%x>##", m_nAccess);
  return 0;
}

int CDiskFile::bSeek(int64_t offset, eSEEK origin) {
  m_pclXError->RAZ();
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER reached;
  if (!SetFilePointerEx(m_nDescriptor, distance, &reached, static_cast<DWORD>(origin))) {
    _RecordError(static_cast<int>(GetLastError()), 28005);
    return 0;
  }
  // The position is the one the system reached, whatever the origin was; after a failure m_oOffset
  // keeps its former value.
  m_oOffset = reached.QuadPart;
  return 1;
}

// SetEndOfFile cuts or extends the file at the file pointer, so the seek must come first, and the
// position ends at the new end. On a 1000-byte file, eGROW_ADD with 24 gives 1024 bytes and
// eGROW_SET with 24 gives 24.
int CDiskFile::bSetSize(int64_t size, eGROW grow) {
  m_pclXError->RAZ();
  if (grow != eGROW_SET && grow != eGROW_ADD) return 0;
  if (!bSeek(size, grow == eGROW_SET ? eSEEK_BEGIN : eSEEK_END)) return 0;
  if (!SetEndOfFile(m_nDescriptor)) {
    _RecordError(static_cast<int>(GetLastError()), 28004);
    return 0;
  }
  return 1;
}

int CDiskFile::bFlush() {
  m_pclXError->RAZ();
  if (!FlushFileBuffers(m_nDescriptor)) {
    _RecordError(static_cast<int>(GetLastError()), 28001);
    return 0;
  }
  return 1;
}

// Returns 1 or 0 and leaves the reason in the thread's last error, which the callers read. An
// unlock must name the same range as the lock did. With wait, LockFileEx blocks until the range is
// granted, because bOpen opens its handles without overlapped mode.
int CDiskFile::_nSetLock(bool lock, bool exclusive, bool wait, int64_t offset, int64_t length) {
  OVERLAPPED where = RangeStart(offset);
  const auto bytes = static_cast<uint64_t>(length);
  const auto low = static_cast<DWORD>(bytes);
  const auto high = static_cast<DWORD>(bytes >> 32);
  if (!lock) return UnlockFileEx(m_nDescriptor, 0, low, high, &where) ? 1 : 0;
  DWORD flags = exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  if (!wait) flags |= LOCKFILE_FAIL_IMMEDIATELY;
  return LockFileEx(m_nDescriptor, flags, 0, low, high, &where) ? 1 : 0;
}

int CDiskFile::bLock(int64_t offset, int64_t length) {
  // The lock is exclusive only if the file was opened with GENERIC_WRITE; a file opened for
  // reading gets a shared one.
  const bool writing = (static_cast<DWORD>(m_nAccess) & GENERIC_WRITE) != 0;
  if (_nSetLock(true, writing, false, offset, length)) return 1;
  if (IsLockConflict(GetLastError())) errno = static_cast<int>(kLockConflict);
  return 0;
}

int CDiskFile::bLockShare(int64_t offset, int64_t length) {
  if (_nSetLock(true, false, false, offset, length)) return 1;
  if (IsLockConflict(GetLastError())) errno = static_cast<int>(kLockConflict);
  return 0;
}

int CDiskFile::bUnlock(int64_t offset, int64_t length) {
  if (_nSetLock(false, false, false, offset, length)) return 1;
  // Unlike the lock methods, this one sets errno for each failure, without looking at the system's
  // code.
  errno = static_cast<int>(kLockConflict);
  return 0;
}

int CDiskFile::bLockFile(int64_t offset, int64_t length) {
  m_pclXError->RAZ();
  if (bLock(offset, length)) return 1;
  // The code recorded is the thread's last error, not the errno value that bLock may have set.
  _RecordError(static_cast<int>(GetLastError()), 28145, static_cast<unsigned>(offset),
               static_cast<unsigned>(length));
  return 0;
}

int CDiskFile::bUnlockFile(int64_t offset, int64_t length) {
  m_pclXError->RAZ();
  if (bUnlock(offset, length)) return 1;
  _RecordError(static_cast<int>(GetLastError()), 28146, static_cast<unsigned>(offset),
               static_cast<unsigned>(length));
  return 0;
}

// The whole file is stood for by the two bytes at offset 0. The lock waits for its turn, and the
// unlock answers 1 whatever the system said.
int CDiskFile::bLockFileEx(int lock, int exclusive) {
  if (lock == 0) {
    _nSetLock(false, false, false, 0, 2);
    return 1;
  }
  if (_nSetLock(true, exclusive != 0, true, 0, 2)) return 1;
  // Read before RAZ, which could change it.
  const DWORD failure = GetLastError();
  m_pclXError->RAZ();
  _RecordError(static_cast<int>(failure), 28145, 0, 1);
  return 0;
}

int CDiskFile::bOpenW(const wchar_t* name, eACCESS access, eSHARE share, eCREATE creation, eFLAG flag,
                      int* created) {
  return bOpen(name, access, share, creation, flag, created);
}
int CDiskFile::bExtractW(const wchar_t* target, int64_t offset, int64_t size) {
  return bExtract(target, offset, size);
}
int CDiskFile::bExtractFromFileW(const wchar_t* source, int64_t offset, int64_t size) {
  return bExtractFromFile(source, offset, size);
}
int CDiskFile::vbSetNameForErrorW(const wchar_t* name) { return vbSetNameForError(name); }

int CDiskFile::bGetTime(_stXFILETIME* creation, _stXFILETIME* access, _stXFILETIME* modification) {
  FILETIME ticks[3];
  if (!GetFileTime(m_nDescriptor, &ticks[0], &ticks[1], &ticks[2])) return 0;
  _stXFILETIME* outputs[3] = {creation, access, modification};
  for (int i = 0; i < 3; ++i) {
    // A null output is skipped. If a conversion fails, the outputs before it are already filled.
    if (outputs[i] != nullptr && !bFileTimeToSystemTime(&ticks[i], outputs[i])) return 0;
  }
  return 1;
}

int CDiskFile::bSetTime(const FILETIME* creation, const FILETIME* access, const FILETIME* modification) {
  const CQuietErrors quiet;
  // The file is opened again by name, since the main handle may lack the right to write
  // attributes; this also serves a closed file or a directory. A null time is left unchanged by
  // SetFileTime.
  HANDLE file = CreateFileW(m_clPath.pszGet(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const BOOL set = SetFileTime(file, creation, access, modification);
  CloseHandle(file);
  return set;
}

int CDiskFile::_bDeleteOwnFile() { return DeleteFileW(m_clPath.pszGet()) ? 1 : 0; }

// ---- The drive-letter name of the open file ----

int CDiskFile::bGetVFSFileName(wchar_t* out) {
  // The system gives the open file's name without its drive, so the letter is found by comparing
  // the file's volume serial number with that of each fixed drive. The out buffer must hold 261
  // units.
  const wchar_t* path = m_clPath.pszGet();
  if (out == nullptr || path == nullptr || bUNCName(path)) return 0;
  using QueryInformationFile = LONG(NTAPI*)(HANDLE, void*, void*, ULONG, int);
  HMODULE ntdll = LoadLibraryW(L"NTDLL.dll");  // not freed
  if (ntdll == nullptr) return 0;
  auto query = reinterpret_cast<QueryInformationFile>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationFile")));
  if (query == nullptr) return 0;
  // The status block: a status (or pointer) and a pointer-sized count.
  uintptr_t status[2] = {};
  // The name information: its length in bytes, then its UTF-16 units.
  alignas(4) BYTE buffer[526] = {};
  // 524 bytes are room for the 4-byte length and 520 bytes of name, or 260 units. A negative
  // status is a failure.
  if (query(m_nDescriptor, status, buffer, 524, 9) < 0) return 0;
  ULONG nameBytes = 0;
  std::memcpy(&nameBytes, buffer, sizeof nameBytes);
  // The limit keeps the copy and its terminator inside name: 520 bytes end at index 260, its last
  // one.
  if (nameBytes > 520) nameBytes = 520;
  wchar_t name[261] = {};
  std::memcpy(name, buffer + sizeof(ULONG), nameBytes);
  name[nameBytes / sizeof(wchar_t)] = L'\0';
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(m_nDescriptor, &information)) return 0;
  wchar_t roots[520] = {};
  GetLogicalDriveStringsW(519, roots);
  // The list is a run of terminated strings closed by an empty one: from "C:\" the step is 3 + 1
  // units.
  for (const wchar_t* root = roots; *root != L'\0'; root += wcslen(root) + 1) {
    const wchar_t letter = root[0];
    if (letter == L'A' || letter == L'B' || letter == L'a' || letter == L'b') continue;
    const wchar_t drive[4] = {letter, L':', L'\\', L'\0'};
    if (nGetDriveType(drive) != DRIVE_FIXED) continue;
    DWORD serial = 0;
    if (!GetVolumeInformationW(drive, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) serial = 0;
    if (serial != information.dwVolumeSerialNumber) continue;
    out[0] = letter;
    out[1] = L':';
    // The name begins with its own backslash, so it follows the colon directly. Two units and 258
    // more fill indexes 0 to 259, and the terminator goes to 260.
    wcsncpy(out + 2, name, 258);
    out[260] = L'\0';
    return 1;
  }
  return 0;
}
