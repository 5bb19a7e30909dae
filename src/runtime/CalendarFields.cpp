/*
 * Converts between broken-down time and system-time fields, and turns Unix seconds into file-time
 * ticks, with no time zone applied; the conversions check no ranges, which is left to
 * bSystemTimeValide.
 */
#include "runtime/CalendarFields.h"

void SystemTimeFromTm(const struct tm& fields, int milliseconds, SYSTEMTIME* st) {
  st->wYear = static_cast<WORD>(fields.tm_year + 1900);
  st->wMonth = static_cast<WORD>(fields.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(fields.tm_wday);
  st->wDay = static_cast<WORD>(fields.tm_mday);
  st->wHour = static_cast<WORD>(fields.tm_hour);
  st->wMinute = static_cast<WORD>(fields.tm_min);
  st->wSecond = static_cast<WORD>(fields.tm_sec);
  st->wMilliseconds = static_cast<WORD>(milliseconds);
}

struct tm TmFromSystemTime(const SYSTEMTIME* st) {
  // The zeroed tm_isdst tells mktime that daylight time is not in effect.
  struct tm fields{};
  fields.tm_year = st->wYear - 1900;
  fields.tm_mon = st->wMonth - 1;
  fields.tm_mday = st->wDay;
  fields.tm_hour = st->wHour;
  fields.tm_min = st->wMinute;
  fields.tm_sec = st->wSecond;
  return fields;
}

BOOL bSystemTimeValide(const SYSTEMTIME* st) {
  static const WORD kDaysOfMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked first because it indexes the table of days below.
  if (st->wMonth < 1 || st->wMonth > 12) return FALSE;
  const unsigned year = st->wYear;
  // By this rule 2000 and 2024 are leap years and 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const unsigned days = kDaysOfMonth[st->wMonth - 1] + ((st->wMonth == 2 && leap) ? 1 : 0);
  if (st->wDay < 1 || st->wDay > days) return FALSE;
  return st->wHour <= 23 && st->wMinute <= 59 && st->wSecond <= 59 && st->wMilliseconds <= 999;
}

void TimeToFileTime(time_t seconds, FILETIME* ft) {
  if (ft == nullptr) return;
  // Unsigned arithmetic: an instant before 1601 wraps, as the Windows
  // record would, instead of overflowing.
  const uint64_t ticks = static_cast<uint64_t>(seconds) * FILETIME_TICKS_PER_SECOND + FILETIME_UNIX_EPOCH;
  // For -1 second the ticks are 116444735990000000, one second below the epoch constant; the two
  // halves then take 32 bits each.
  ft->dwLowDateTime = static_cast<DWORD>(ticks);
  ft->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}
