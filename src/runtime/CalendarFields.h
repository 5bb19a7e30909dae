// The calendar helpers beside the Windows time records that both builds
// use: the tick constants of a file time, Unix seconds as a file time, the
// check of system-time fields, and system-time fields to and from a
// broken-down time. On Linux the records are the system layer's
// (WinApiTime.h), on Windows the system's own.
#pragma once

#include <cstdint>
#include <ctime>

#include "runtime/WinTypes.h"

#ifndef _WIN32
typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME {
  WORD wYear;
  WORD wMonth;      // 1-12
  WORD wDayOfWeek;  // 0 = Sunday
  WORD wDay;        // 1-31
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;
#endif

// Ticks between 1601-01-01 and 1970-01-01.
constexpr uint64_t FILETIME_UNIX_EPOCH = 116444736000000000ULL;
constexpr uint64_t FILETIME_TICKS_PER_SECOND = 10000000ULL;

// Unix seconds to ticks; a null `ft` is ignored.
void TimeToFileTime(time_t seconds, FILETIME* ft);

// Whether the fields name an instant: month 1-12, a day the month has,
// hours 0-23, minutes and seconds 0-59, milliseconds 0-999. The day of week
// is not looked at.
BOOL bSystemTimeValide(const SYSTEMTIME* st);

// The fields of a broken-down time as system-time fields and back (years
// since 1900 and months from 0 on the one side, the calendar numbers on the
// other). The first writes every field, the day of week included; the second
// leaves the day of week, day of year and daylight flag 0.
void SystemTimeFromTm(const struct tm& fields, int milliseconds, SYSTEMTIME* st);
struct tm TmFromSystemTime(const SYSTEMTIME* st);
