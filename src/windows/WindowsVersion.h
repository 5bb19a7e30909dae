// The Windows version test behind the text-conversion check, and the drive
// type of a path. Windows builds only.
#pragma once

#include "runtime/WinTypes.h"

// 1 when GetVersionExW fills a version record (size field 276) of the NT
// platform with version 5.1 or later; 0 otherwise.
BOOL bCheckWindowsVersion();
// The system's drive type of the volume of `path` (3: a fixed disk; 0 or 1
// for an unknown or invalid root). No error box is shown; the thread's last
// error is what GetDriveTypeW left.
UINT nGetDriveType(const wchar_t* path);
