/*
 * Answers questions about the running Windows from the version record and the drive type of a
 * path. ReadVersion fills the record afresh on each call, so nothing is cached; AtLeast and
 * bCheckWindowsVersion read it, and a refused read or another platform than NT counts as no. Most
 * named predicates are thresholds over AtLeast, so a later system also satisfies the earlier ones.
 */
#include "windows/WindowsVersion.h"

#include <cwchar>

#include "runtime/XSystem.h"

namespace {

// The system's version record; false when GetVersionExW refuses it.
bool ReadVersion(OSVERSIONINFOW* info) {
  *info = OSVERSIONINFOW{};
  info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);  // 276
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  return GetVersionExW(info) == TRUE;
#pragma GCC diagnostic pop
}

bool AtLeast(DWORD major, DWORD minor) {
  OSVERSIONINFOW info;
  if (!ReadVersion(&info) || info.dwPlatformId != VER_PLATFORM_WIN32_NT) return false;
  return info.dwMajorVersion > major || (info.dwMajorVersion == major && info.dwMinorVersion >= minor);
}

}  // namespace

static_assert(sizeof(OSVERSIONINFOW) == 276);

BOOL bCheckWindowsVersion() {
  OSVERSIONINFOW info;
  if (!ReadVersion(&info) || info.dwPlatformId != VER_PLATFORM_WIN32_NT) return FALSE;
  // The minor number counts only beside major 5: 5.0 fails, 5.1 passes, and 6.0 passes by the
  // second test.
  return (info.dwMajorVersion >= 5 && info.dwMinorVersion >= 1) || info.dwMajorVersion >= 6 ? TRUE : FALSE;
}

UINT nGetDriveType(const wchar_t* path) {
  wchar_t root[261] = {};
  if (path != nullptr) wcsncpy(root, path, 260);
  size_t n = wcslen(root);
  while (n > 0 && (root[n - 1] == L' ' || root[n - 1] == L'\t')) root[--n] = L'\0';
  // "C: " is trimmed to "C:" and becomes "C:\"; a null path becomes "\". The bound keeps root[260]
  // for the terminator.
  if ((n == 0 || root[n - 1] != L'\\') && n < 260) {
    root[n++] = L'\\';
    root[n] = L'\0';
  }
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  const UINT type = GetDriveTypeW(root);
  const DWORD lastError = GetLastError();
  SetErrorMode(previous);
  // Restoring the error mode comes between, so GetDriveTypeW's error is put back last for the
  // caller.
  SetLastError(lastError);
  return type;
}

// The operating-system predicates of the Windows builds.
bool bWindowsXP() { return bCheckWindowsVersion() != FALSE; }
bool bWindowsNT() { return AtLeast(0, 0); }
bool bWindowsNT(DWORD major, DWORD minor) { return AtLeast(major, minor); }
bool bWindows2000() { return AtLeast(5, 0); }
bool bWindows2003() { return AtLeast(5, 2); }
bool bWindowsVista() { return AtLeast(6, 0); }
bool bWindowsSeven() { return AtLeast(6, 1); }
bool bWindows8() { return AtLeast(6, 2); }
bool bWindows10() { return AtLeast(10, 0); }
bool bWindowsSmartphone_SansCache() { return false; }
bool bWindowsCE2002() { return false; }
bool bIsWindows64() {
#ifdef _WIN64
  return true;
#else
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
#endif
}
