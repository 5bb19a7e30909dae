// Memo files: a whole file read into a value, a value written into a file.
//
// The files are reached through the system's descriptors directly (a small
// private helper below); paths are wide texts in UTF-8 on disk, '\' read as
// '/' like the file layer does.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>
#include <string>

#include "driver/GVError.h"
#include "model/GVVariant.h"
#include "runtime/KSBIN.h"
#include "runtime/XErrorModule76.h"
#include "runtime/XYString.h"

namespace {

// Class of the memo-file raising sites in the debug line.
constexpr int kClassValue = 7;
constexpr unsigned kUserErrorOpen = 15;
constexpr unsigned kUserErrorRead = 38;
constexpr unsigned kUserErrorWrite = 39;

// An open descriptor, closed when it goes.
class CMemoFileHandle {
 public:
  CMemoFileHandle() = default;
  CMemoFileHandle(const CMemoFileHandle&) = delete;
  CMemoFileHandle& operator=(const CMemoFileHandle&) = delete;
  ~CMemoFileHandle() {
    if (m_nFd >= 0) close(m_nFd);
  }
  // False with errno set when the file cannot be opened (or locked).
  bool bOpen(const wchar_t* path, bool write) {
    std::wstring name = path != nullptr ? path : L"";
    for (wchar_t& character : name) {
      if (character == L'\\') character = L'/';
    }
    CXYString<char> native;
    native.nAffecteToUTF8(name.c_str(), static_cast<int>(name.size()));
    if (name.empty() || native.nGetLongueur() == 0) {
      errno = ENOENT;
      return false;
    }
    const int flags = write ? (O_RDWR | O_CREAT | O_TRUNC) : O_RDONLY;
    m_nFd = open(native.pszGet(), flags | O_CLOEXEC, 0666);
    if (m_nFd < 0) return false;
    if (write) {
      // A shared lock on the whole file while it is written.
      struct flock lock = {};
      lock.l_type = F_RDLCK;
      lock.l_whence = SEEK_SET;
      if (fcntl(m_nFd, F_SETLK, &lock) != 0) {
        const int saved = errno;
        close(m_nFd);
        m_nFd = -1;
        errno = saved;
        return false;
      }
    }
    return true;
  }
  int nFd() const { return m_nFd; }

 private:
  int m_nFd = -1;
};

// The report of a memo file that failed: user error `userError` with the
// path and the system's text of `systemError`.
void ReportFileError(CGVError* error, unsigned userError, int site, const wchar_t* path, int systemError) {
  if (error == nullptr) return;
  _CXErrorModule76 system;
  errno = systemError;
  system.SetSystemErrorParam(static_cast<unsigned>(systemError));
  _CXErrorModule76 report;
  if (userError == kUserErrorOpen) {
    report.SetUserError(&gstMyModuleInfo76, userError, path != nullptr ? path : L"",
                        system.pszGetSystemErrorMessage());
    report.AddInfo(EIT_NATIVECODE, &userError);
  } else {
    CGVError::g_SetUserError(&report, kClassValue, site, userError);
  }
  errno = systemError;
  report.SetSystemErrorParam(static_cast<unsigned>(systemError));
  error->AddError(GV_ERRORTYPE_GENERAL, &report, nullptr);
}

void ReportNoMemory(CGVError* error) {
  if (error == nullptr) return;
  _CXErrorModule76 report;
  report.SetErrorNoMemory();
  error->AddError(GV_ERRORTYPE_GENERAL, &report, nullptr);
}

}  // namespace

BOOL CGVVariant::gbLoadFile(CAny* value, const wchar_t* path, CGVError* error, int binary) {
  CMemoFileHandle file;
  if (!file.bOpen(path, false)) {
    ReportFileError(error, kUserErrorOpen, 0, path, errno);
    return FALSE;
  }
  struct stat status = {};
  if (fstat(file.nFd(), &status) != 0) {
    ReportFileError(error, kUserErrorRead, 1, path, errno);
    return FALSE;
  }
  // A binary string holds less than 2 GiB.
  if (status.st_size < 0 || status.st_size >= 0x7FFFFF00) {
    ReportNoMemory(error);
    return FALSE;
  }
  const int size = static_cast<int>(status.st_size);
  CKSBIN content;
  if (size > 0 && (content.nSetSize(size, 0) != 0 || content.pbyGetBuffer() == nullptr)) {
    ReportNoMemory(error);
    return FALSE;
  }
  // Blocks straight into the binary string, until the end of the file or
  // the size found above.
  int done = 0;
  while (done < size) {
    const int block = size - done < 16384 ? size - done : 16384;
    const ssize_t got = read(file.nFd(), content.pbyGetBuffer() + done, static_cast<size_t>(block));
    if (got < 0) {
      if (errno == EINTR) continue;
      ReportFileError(error, kUserErrorRead, 1, path, errno);
      return FALSE;
    }
    if (got == 0) break;
    done += static_cast<int>(got);
  }
  if (size > 0) content.SetUtilSize(done);

  if (binary) {
    value->__SetType(KSTYPE_BIN, 0);
    value->m_clIntern.SetValue(&content);
  } else {
    value->__SetType(KSTYPE_DSTRA, 0);
    value->m_clIntern.SetValue(content.pbyGet(), done);
  }
  value->m_clIntern.m_wType &= static_cast<uint16_t>(~KSTYPE_FLAGS);
  return TRUE;
}

BOOL CGVVariant::gbStoreFile(const CAny* value, const wchar_t* path, CGVError* error) {
  CMemoFileHandle file;
  if (!file.bOpen(path, true)) {
    ReportFileError(error, kUserErrorOpen, 0, path, errno);
    return FALSE;
  }
  // The useful data: a text's terminator is not part of the file.
  const void* address = nullptr;
  size_t size = 0;
  if (value->m_clIntern.nGetUtilDataSize(&size) != ANY_OK) return FALSE;
  if (size > 0 && (value->m_clIntern.nGetDataAdr(&address) != ANY_OK || address == nullptr)) return FALSE;
  const auto* bytes = static_cast<const uint8_t*>(address);
  size_t done = 0;
  while (done < size) {
    const size_t block = size - done < (1u << 30) ? size - done : (1u << 30);
    const ssize_t written = write(file.nFd(), bytes + done, block);
    if (written < 0) {
      if (errno == EINTR) continue;
      ReportFileError(error, kUserErrorWrite, 2, path, errno);
      return FALSE;
    }
    if (written == 0) {
      ReportFileError(error, kUserErrorWrite, 2, path, ENOSPC);
      return FALSE;
    }
    done += static_cast<size_t>(written);
  }
  return TRUE;
}
