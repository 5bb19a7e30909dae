// The disk file's body on POSIX systems: a descriptor with 64-bit offsets,
// share modes and byte ranges as advisory record locks.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "hostvalues/DiskFile.h"
#include "hostvalues/PathText.h"
#include "runtime/ModuleInfo.h"
#include "runtime/STR.h"
#include "runtime/UTF8Text.h"
#include "runtime/WinApiTime.h"
#include "runtime/XError.h"
#include "runtime/xEmulUnicode.h"

namespace {

// The enum values are cast straight into open, fcntl and lseek arguments. These checks stop the
// build on a system whose constants differ.
static_assert(eACCESS_READ == O_RDONLY && eACCESS_WRITE == O_WRONLY && eACCESS_READWRITE == O_RDWR);
static_assert(eCREATE_OPENALWAYS == O_CREAT && eCREATE_ALWAYS == (O_CREAT | O_TRUNC));
static_assert(eSHARE_DENYWRITE == F_RDLCK && eSHARE_EXCLUSIVE == F_WRLCK && eSHARE_ALL == F_UNLCK);
static_assert(eFLAG_DIRECTORY == O_DIRECTORY);
static_assert(eSEEK_BEGIN == SEEK_SET && eSEEK_CURRENT == SEEK_CUR && eSEEK_END == SEEK_END);

const int kLockConflictErrno = static_cast<int>(CDiskFile::kLockConflict);

// The home directory of the current user: HOME, else the password entry.
bool HomeDirectory(std::wstring& out) {
  const char* home = getenv("HOME");
  if (home == nullptr || *home == 0) return pathtext::PasswordHome(&out);
  // UTF-8 never yields more wide characters than it has bytes, so the byte count plus a terminator
  // is enough. The later assignment from c_str() drops the unused zeros.
  std::wstring wide(strlen(home) + 1, L'\0');
  UTF8ToWide(wide.data(), static_cast<int>(wide.size()), home);
  out.assign(wide.c_str());
  return true;
}

// The absolute form of a name ('\' already read as '/'): "~" stands for the
// home directory, a relative name is taken from the current directory, then
// every "/./" becomes "/" and every "/../" removes itself and the component
// before it (in that order, so that "x/./../y" names the y beside x, as the
// system reads it). 0 with errno when the home or current directory cannot
// be read.
int AbsoluteName(const wchar_t* name, CTString& out) {
  std::wstring path;
  if (name[0] == L'~') {
    if (!HomeDirectory(path)) {
      errno = ENOENT;
      return 0;
    }
    path += name + 1;
  } else if (name[0] == L'/') {
    path = name;
  } else {
    // With a null buffer getcwd allocates the text itself, whatever its length, and the caller
    // must free it.
    char* directory = getcwd(nullptr, 0);
    if (directory == nullptr) return 0;
    std::wstring wide(strlen(directory) + 1, L'\0');
    UTF8ToWide(wide.data(), static_cast<int>(wide.size()), directory);
    free(directory);
    path = wide.c_str();
    path += L'/';
    path += name;
  }
  pathtext::ResolveDots(path);
  out.Set(path.c_str());
  return 1;
}

// stat follows symbolic links, so a link to a directory counts; a name that cannot be examined
// does not.
bool IsDirectory(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

// Adds to the error object without clearing it, so callers reset it first. Errno is set to the
// given error while the texts are built and restored at the end. Message 0 records the system
// error without a user message.
void CDiskFile::_RecordError(int systemError, unsigned messageId, unsigned first, unsigned second) {
  const int saved = errno;
  m_pclXError->SetErrorLevel(XEL_ERROR);
  m_pclXError->InitModInfo(&gstMyModuleInfo76, 1);
  // The system's text is that of this error number.
  errno = systemError;
  m_pclXError->SetSystemErrorParam(static_cast<unsigned>(systemError));
  m_pclXError->AddDebugMessagePrintf(L"##(IXStream)-Handle=<%p>##",
                                     reinterpret_cast<void*>(static_cast<intptr_t>(m_nDescriptor)));
  const wchar_t* name = _pszDisplayName();
  if (messageId != 0) m_pclXError->AddUserMessageFirst(&gstMyModuleInfo76, messageId, name, first, second);
  m_pclXError->AddInfo(EIT_SRCFILE, name);
  errno = saved;
}

// Resolves the name, opens the descriptor, takes the share lock and only then empties the file if
// asked. On failure the object holds no descriptor. A null or empty name reopens the stored path.
int CDiskFile::bOpen(const wchar_t* name, eACCESS access, eSHARE share, eCREATE creation, eFLAG flag,
                     int* created) {
  m_pclXError->RAZ();
  if (created != nullptr) *created = 0;
  // A descriptor still held goes first: no leaked descriptor, no stale lock.
  if (m_nDescriptor != -1) {
    ::close(m_nDescriptor);
    m_nDescriptor = -1;
    m_oOffset = 0;
    m_nAccess = -1;
  }
  // Lines still buffered belong to the file held before, so the line buffer is marked empty.
  m_pszLineCursor = m_pszLineEnd = m_pszLineBuffer;
  unsigned message = creation == eCREATE_OPENALWAYS ? 28002
                     : creation == eCREATE_ALWAYS   ? 28140
                     : creation == eCREATE_EXISTING ? 28139
                                                    : 0;
  // The stored path may itself be passed as the name; it is already absolute and must not be
  // rebuilt from its own buffer.
  if (name != nullptr && name[0] != 0 && name != m_clPath.pszGet()) {
    CTString copy(name);
    for (long i = 0; i < copy.nTaille(); ++i) {
      if (copy.cGetChar(i) == L'\\') copy.SetChar(i, L'/');
    }
    CTString absolute;
    if (!AbsoluteName(copy.pszGet(), absolute)) {
      // The name as asked is stored before the error is recorded, replacing the path of an earlier
      // file.
      m_clPath.Transfert(copy);
      _RecordError(errno, message);
      return 0;
    }
    m_clPath.Transfert(absolute);
  }
  const CUTF8Text path(m_clPath.pszGet());
  if (path.psz() == nullptr) {
    _RecordError(ENOMEM, message);
    return 0;
  }
  if (access != eACCESS_DEFAULT && access != eACCESS_READ && access != eACCESS_WRITE &&
      access != eACCESS_READWRITE) {
    _RecordError(EINVAL, message);
    return 0;
  }
  // Default access means read only. O_NONBLOCK keeps the open from waiting on a special file such
  // as a FIFO without a writer.
  int flags = (access == eACCESS_DEFAULT ? O_RDONLY : static_cast<int>(access)) | O_NONBLOCK;
  // The directory flag takes effect only if the name really is a directory; otherwise the open
  // goes on as for a file.
  const bool directory = flag == eFLAG_DIRECTORY && IsDirectory(path.psz());
  bool existed = false;
  int descriptor = -1;
  if (directory) {
    flags = O_DIRECTORY;
    m_nAccess = flags;
    descriptor = ::open(path.psz(), flags | O_CLOEXEC);
  } else if (creation == eCREATE_OPENALWAYS) {
    // The flags are kept because bLock later reads the access mode from them.
    m_nAccess = flags;
    // A first try without O_CREAT tells an existing file from a new one, which a plain O_CREAT
    // would hide.
    descriptor = ::open(path.psz(), flags | O_CLOEXEC, 0666);
    existed = descriptor != -1;
    if (descriptor == -1 && errno == ENOENT) {
      m_nAccess = flags | O_CREAT;
      // Exclusive creation, so that the created flag is true even when
      // another process creates the file at the same moment.
      descriptor = ::open(path.psz(), flags | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (descriptor != -1) {
        if (created != nullptr) *created = 1;
      } else if (errno == EEXIST) {
        // Another process created the file between the two tries, so it is opened as an existing
        // one.
        descriptor = ::open(path.psz(), flags | O_CLOEXEC, 0666);
        existed = descriptor != -1;
      }
    }
  } else {
    // The stored flags keep the O_TRUNC bit although the open below masks it out.
    m_nAccess = flags | static_cast<int>(creation);
    // Emptying waits for the share lock: a file that another process holds
    // is never emptied under it.
    descriptor = ::open(path.psz(), (flags | static_cast<int>(creation) | O_CLOEXEC) & ~O_TRUNC, 0666);
  }
  if (descriptor == -1) {
    m_nAccess = -1;
    _RecordError(errno, message);
    return 0;
  }
  // Stored before locking, so that an error recorded below shows the real handle.
  m_nDescriptor = descriptor;
  if (!directory) {
    // Zero start and length cover the whole file, however far it grows. Such locks belong to the
    // process: closing any of its descriptors for this file releases them.
    struct flock lock = {};
    lock.l_type = static_cast<short>(share);
    lock.l_whence = SEEK_SET;
    int failure = 0;
    if (fcntl(descriptor, F_SETLK, &lock) != 0) {
      // Whatever the reason fcntl refuses, the caller sees a lock conflict, and the file keeps its
      // contents since ftruncate is not reached.
      failure = kLockConflictErrno;
    } else if ((static_cast<int>(creation) & O_TRUNC) != 0 && ftruncate(descriptor, 0) != 0) {
      failure = errno;
    }
    if (failure != 0) {
      _RecordError(failure, message);
      ::close(descriptor);
      m_nDescriptor = -1;
      m_nAccess = -1;
      // Set again because close may have changed it, and the caller may read it.
      errno = failure;
      return 0;
    }
  }
  // Reported as created even when the file existed and was emptied.
  if (creation == eCREATE_ALWAYS && created != nullptr) *created = 1;
  m_oOffset = 0;
  // The caller tells an existing file by errno.
  if (existed) errno = EEXIST;
  return 1;
}

// May be called again without effect. The path is kept, so bOpen without a name can reopen the
// file.
void CDiskFile::Close() {
  if (m_nDescriptor == -1) return;
  // The descriptor is gone whatever close answers (only a descriptor that
  // was not open reports EBADF): closing it again could close another.
  ::close(m_nDescriptor);
  m_nDescriptor = -1;
  m_oOffset = 0;
  m_nAccess = -1;
  m_pszLineCursor = m_pszLineEnd = m_pszLineBuffer;
  if (m_pszNameForError != nullptr) STR_Delete(m_pszNameForError);
  m_pszNameForError = nullptr;
}

// A non-null count accepts a short read, 0 at the end of the file included. A null count demands
// the full size: with 60 bytes left, a request for 100 reads 60, then 0, and fails.
int CDiskFile::bRead(void* buffer, uint32_t size, uint32_t* read) {
  m_pclXError->RAZ();
  if (read != nullptr) *read = 0;
  const bool exact = read == nullptr;
  uint32_t total = 0;
  int failure = 0;
  while (total < size) {
    const ssize_t got = ::read(m_nDescriptor, static_cast<char*>(buffer) + total, size - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    total += static_cast<uint32_t>(got);
    // With a count one read answers; an exact read goes on to the end.
    if (!exact || got == 0) break;
  }
  // Bytes read before a failure have moved the system's position, so the stored offset follows
  // them too.
  m_oOffset += total;
  if (read != nullptr) *read = total;
  if (failure == 0 && (!exact || total == size)) return 1;
  // An exact read cut short by the end of the file comes here with system error 0.
  _RecordError(failure, 28003);
  m_pclXError->AddDebugMessagePrintf(L"##(IXStream)-bExact=<%d>##", exact ? 1 : 0);
  m_pclXError->AddDebugMessagePrintf(L"##(IXStream)-A lire=<%u>, lu=<%u>##", size, total);
  return 0;
}

// Goes on after partial writes until all is written or an error comes. On failure the count and
// the offset still include the bytes already written.
int CDiskFile::bWrite(const void* data, uint32_t size, uint32_t* written) {
  m_pclXError->RAZ();
  if (written != nullptr) *written = 0;
  if (size == 0) return 1;
  uint32_t total = 0;
  int failure = 0;
  while (total < size) {
    const ssize_t put = ::write(m_nDescriptor, static_cast<const char*>(data) + total, size - total);
    if (put < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    // A write that makes no progress would loop for ever, so it is treated as a full disk.
    if (put == 0) {
      failure = ENOSPC;
      break;
    }
    total += static_cast<uint32_t>(put);
  }
  m_oOffset += total;
  if (written != nullptr) *written = total;
  if (failure == 0) return 1;
  _RecordError(failure, 28008);
  m_pclXError->AddDebugMessagePrintf(L"##(IXStream)-Access=<%x>##", m_nAccess);
  return 0;
}

int CDiskFile::bSeek(int64_t offset, eSEEK origin) {
  m_pclXError->RAZ();
  const off_t reached = lseek(m_nDescriptor, static_cast<off_t>(offset), static_cast<int>(origin));
  if (reached < 0) {
    _RecordError(errno, 28005);
    return 0;
  }
  // The system answers with the position from the start whatever the origin; a failed seek leaves
  // the stored offset as it was.
  m_oOffset = reached;
  return 1;
}

// Seeks to the new end and cuts or extends the file there, so the position is left at that end.
// Adding 20 to a file of 100 bytes seeks to 120 and sets that size. An unknown mode returns 0 with
// no error recorded.
int CDiskFile::bSetSize(int64_t size, eGROW grow) {
  m_pclXError->RAZ();
  if (grow != eGROW_SET && grow != eGROW_ADD) return 0;
  if (!bSeek(size, grow == eGROW_SET ? eSEEK_BEGIN : eSEEK_END)) return 0;
  if (ftruncate(m_nDescriptor, static_cast<off_t>(m_oOffset)) != 0) {
    _RecordError(errno, 28004);
    return 0;
  }
  return 1;
}

// Returns only after the system reports the data written to the device.
int CDiskFile::bFlush() {
  m_pclXError->RAZ();
  if (fsync(m_nDescriptor) != 0) {
    _RecordError(errno, 28001);
    return 0;
  }
  return 1;
}

// A length of 0 reaches to the end of the file, however it grows. Only the waiting command is
// retried after a signal, and on failure errno is left for the caller.
int CDiskFile::_nSetLock(int command, short type, int64_t offset, int64_t length) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  int result;
  while ((result = fcntl(m_nDescriptor, command, &lock)) != 0 && errno == EINTR && command == F_SETLKW) {
  }
  return result == 0;
}

int CDiskFile::bLock(int64_t offset, int64_t length) {
  // A write lock needs a descriptor open for writing, so a file opened read only gets a shared
  // lock instead.
  const short type = (m_nAccess & O_ACCMODE) != O_RDONLY ? F_WRLCK : F_RDLCK;
  if (_nSetLock(F_SETLK, type, offset, length)) return 1;
  // Systems answer EAGAIN or EACCES for a range held by another process; both become one conflict
  // value, and other errors pass unchanged.
  if (errno == EAGAIN || errno == EACCES || errno == EDEADLK) errno = kLockConflictErrno;
  return 0;
}

// Asks for a shared lock whatever the access mode, so the descriptor must be open for reading.
int CDiskFile::bLockShare(int64_t offset, int64_t length) {
  if (_nSetLock(F_SETLK, F_RDLCK, offset, length)) return 1;
  if (errno == EAGAIN || errno == EACCES || errno == EDEADLK) errno = kLockConflictErrno;
  return 0;
}

int CDiskFile::bUnlock(int64_t offset, int64_t length) {
  if (_nSetLock(F_SETLK, F_UNLCK, offset, length)) return 1;
  errno = kLockConflictErrno;
  return 0;
}

int CDiskFile::bLockFile(int64_t offset, int64_t length) {
  m_pclXError->RAZ();
  if (bLock(offset, length)) return 1;
  // The casts shorten only the numbers shown in the message; the lock itself used the 64-bit
  // values.
  _RecordError(errno, 28145, static_cast<unsigned>(offset), static_cast<unsigned>(length));
  return 0;
}

int CDiskFile::bUnlockFile(int64_t offset, int64_t length) {
  m_pclXError->RAZ();
  if (bUnlock(offset, length)) return 1;
  _RecordError(errno, 28146, static_cast<unsigned>(offset), static_cast<unsigned>(length));
  return 0;
}

// Uses bytes 0 and 1 of the file. Releasing always answers 1, whatever the system said.
int CDiskFile::bLockFileEx(int lock, int exclusive) {
  if (lock == 0) {
    _nSetLock(F_SETLK, F_UNLCK, 0, 2);
    return 1;
  }
  // The one lock that waits for its holder.
  if (_nSetLock(F_SETLKW, exclusive != 0 ? F_WRLCK : F_RDLCK, 0, 2)) return 1;
  // Saved before the error object is reset, which might change errno.
  const int failure = errno;
  m_pclXError->RAZ();
  _RecordError(failure, 28145, 0, 1);
  return 0;
}

int CDiskFile::bGetVFSFileName(wchar_t* /*out*/) { return 0; }

// Answers 0 without touching its arguments or recording an error, like the calls around it.
int CDiskFile::bOpenW(const wchar_t* /*name*/, eACCESS, eSHARE, eCREATE, eFLAG, int* /*created*/) {
  return 0;
}
int CDiskFile::bExtractW(const wchar_t* /*target*/, int64_t /*offset*/, int64_t /*size*/) { return 0; }
int CDiskFile::bExtractFromFileW(const wchar_t* /*source*/, int64_t /*offset*/, int64_t /*size*/) {
  return 0;
}
int CDiskFile::vbSetNameForErrorW(const wchar_t* /*name*/) { return 0; }

// Null outputs are skipped. A failed conversion stops the loop, so outputs earlier in the order
// may already be filled.
int CDiskFile::bGetTime(_stXFILETIME* creation, _stXFILETIME* access, _stXFILETIME* modification) {
  FILETIME ticks[3];
  if (!GetFileTime(m_nDescriptor, &ticks[0], &ticks[1], &ticks[2])) return 0;
  _stXFILETIME* outputs[3] = {creation, access, modification};
  for (int i = 0; i < 3; ++i) {
    if (outputs[i] != nullptr && !bFileTimeToSystemTime(&ticks[i], outputs[i])) return 0;
  }
  return 1;
}

// Works through the stored path, not the descriptor, so it changes whichever file bears that name
// now.
int CDiskFile::bSetTime(const FILETIME* creation, const FILETIME* access, const FILETIME* modification) {
  return SetFileTime(m_clPath.pszGet(), creation, access, modification);
}

// Removes the name only: a descriptor still open keeps the contents usable until it is closed.
// Errors are not recorded here.
int CDiskFile::_bDeleteOwnFile() {
  const CUTF8Text path(m_clPath.pszGet());
  return path.psz() != nullptr && unlink(path.psz()) == 0;
}

#endif  // _WIN32
