// Memo files: a whole file read into a value, a value written into a file.
//
// The files are reached through the disk file; '\' in a path reads as '/'.
#include <cerrno>
#include <climits>
#include <new>

#include "driver/GVError.h"
#include "hostvalues/DiskFile.h"
#include "model/GVVariant.h"
#include "runtime/KSBIN.h"
#include "runtime/UserErrors.h"
#include "runtime/XErrorModule76.h"
#include "runtime/XYString.h"

namespace {

// Opens `path` with the disk file: for reading (no share lock), or for
// writing, emptied, under a shared lock on the whole file. False with errno
// set when it cannot be opened (or locked).
bool OpenMemoFile(CDiskFile* file, const wchar_t* path, bool write) {
  if (path == nullptr || path[0] == L'\0') {
    errno = ENOENT;
    return false;
  }
  if (!write) return file->bOpen(path, eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr) != 0;
  if (!file->bOpen(path, eACCESS_READWRITE, eSHARE_DENYWRITE, eCREATE_OPENALWAYS, eFLAG_NONE, nullptr)) {
    // Another holder's lock: the system's own number for it.
    if (errno == static_cast<int>(CDiskFile::kLockConflict)) errno = EAGAIN;
    return false;
  }
  // Emptied once the lock is held (a device such as /dev/full has no size
  // to cut).
  const int64_t size = file->oGetSize();
  return size == 0 || (size > 0 && file->bSetSize(0, eGROW_SET) != 0);
}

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
    CGVError::g_SetUserError(&report, kDebugClassValue, site, userError);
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
  CDiskFile file;
  if (!OpenMemoFile(&file, path, false)) {
    ReportFileError(error, kUserErrorOpen, 0, path, errno);
    return FALSE;
  }
  const int64_t fileSize = file.oGetSize();
  if (fileSize < 0) {
    ReportFileError(error, kUserErrorRead, 1, path, errno);
    return FALSE;
  }
  // A binary string holds less than 2 GiB.
  if (fileSize >= 0x7FFFFF00) {
    ReportNoMemory(error);
    return FALSE;
  }
  const int size = static_cast<int>(fileSize);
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
    uint32_t got = 0;
    if (!file.bRead(content.pbyGetBuffer() + done, static_cast<uint32_t>(block), &got)) {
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
  CDiskFile file;
  if (!OpenMemoFile(&file, path, true)) {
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
    uint32_t written = 0;
    if (!file.bWrite(bytes + done, static_cast<uint32_t>(block), &written)) {
      ReportFileError(error, kUserErrorWrite, 2, path, errno);
      return FALSE;
    }
    done += static_cast<size_t>(written);
  }
  return TRUE;
}
