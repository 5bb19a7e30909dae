// The file-system operations of the Windows builds that the driver reaches:
// temporary names, from the system's temporary folder.
#include <cwchar>

#include "hostvalues/DiskFile.h"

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

BOOL CDiskFile::bGetTempName(wchar_t* out, const wchar_t* prefix, CXError* error) {
  wchar_t directory[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, directory);
  if (n == 0 || n > MAX_PATH) return _bOnError(FALSE, error, static_cast<int>(GetLastError()), 28134);
  return bGetTempName(out, directory, prefix, error);
}
