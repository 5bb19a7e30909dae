// The Windows API functions and types that the shared sources call, in
// their Linux form, and the small runtime operations that have no concept of
// their own. The Windows build takes the system's own and compiles none of
// this. Each concept has its own header, gathered here:
//   WinApiModule       module file name
//   WinApiDirectory    current directory, makepath
//   WinApiEnvironment  environment variables
//   WinApiMemory       global and heap blocks, memory figures
//   WinApiAtoms        the atom table
//   WinApiProfile      profile (INI) files
//   WinApiProcess      processes, threads, the alarm signal
//   WinApiRect         rectangles and points
//   WinApiUuid         UUIDs
//   WinApiTime         file times, system times, the clock
//   EmuleUSER32        the message box, resource strings, debug output
//   STRGetLine         the exported character and line readers
// Results follow the Windows convention: 1 success, 0 failure (errno set
// where the system sets it), unless a function says otherwise.
#pragma once

#include "runtime/EmuleUSER32.h"
#include "runtime/STRGetLine.h"
#include "runtime/WinApiAtoms.h"
#include "runtime/WinApiDirectory.h"
#include "runtime/WinApiEnvironment.h"
#include "runtime/WinApiMemory.h"
#include "runtime/WinApiModule.h"
#include "runtime/WinApiProcess.h"
#include "runtime/WinApiProfile.h"
#include "runtime/WinApiRect.h"
#include "runtime/WinApiTime.h"
#include "runtime/WinApiUuid.h"
#include "runtime/WinTypes.h"

#ifndef _WIN32
// number × numerator / denominator through a 64-bit product, rounded half
// away from zero; -1 when the denominator is 0 or the quotient does not fit
// in 32 bits.
int MulDiv(int number, int numerator, int denominator);

enum : DWORD {
  STD_INPUT_HANDLE = static_cast<DWORD>(-10),
  STD_OUTPUT_HANDLE = static_cast<DWORD>(-11),
  STD_ERROR_HANDLE = static_cast<DWORD>(-12),
};
// The descriptor 0, 1 or 2 of the three standard handles, as a handle; -1
// for any other number.
HANDLE GetStdHandle(DWORD n);

// Neutral language of the system default sublanguage: 2048.
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultLangID();

// The version record of Windows. Linux is no Windows version: the record is
// zeroed but for its size and given the platform 1000, which no Windows
// version has.
struct _OSVERSIONINFO {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  wchar_t szCSDVersion[128];
};
using OSVERSIONINFO = _OSVERSIONINFO;
constexpr DWORD VER_PLATFORM_LINUX = 1000;
// Fills the record as above; 1 when uname succeeds.
BOOL GetVersionEx(_OSVERSIONINFO* info);

// Letters and digits of Windows-1252: the bit of byte b is bit b % 8 of
// entry b / 8. Both names show the same table.
extern const BYTE* const pbyIsCharAlphaNumeric;
extern const BYTE* const gpbyIsChaAlphaNumeric_Latin1;
BOOL LinuxIsCharAlphaNumericA(char ch);
BOOL bEmule_IsCharAlphaNumericA(char ch);

// Every byte before the terminator (at most n of them) becomes ch; both
// return the text.
char* _strset(char* text, int ch);
char* _strnset(char* text, int ch, size_t n);
#endif
