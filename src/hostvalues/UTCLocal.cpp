/*
 * Converts calendar fields through an absolute time: file times towards local time, mktime and
 * gmtime_r towards UTC.
 */
#include "hostvalues/UTCLocal.h"
#include "runtime/CrtCompat.h"

#include <ctime>

BOOL bUTCVersLocal(const SYSTEMTIME* in, SYSTEMTIME* out) {
  if (in->wYear == 0 || in->wMonth == 0) return FALSE;
  FILETIME utc{};
  FILETIME local{};
  if (!SystemTimeToFileTime(in, &utc)) return FALSE;
  if (!FileTimeToLocalFileTime(&utc, &local)) return FALSE;
  return FileTimeToSystemTime(&local, out);
}

BOOL bLocalVersUTC(const SYSTEMTIME* in, SYSTEMTIME* out) {
  if (in->wYear == 0 || in->wMonth == 0 || !bSystemTimeValide(in)) return FALSE;
  struct tm fields = TmFromSystemTime(in);
  // A negative value makes mktime work out whether daylight saving applies.
  fields.tm_isdst = -1;
  // mktime writes the day of week only when it succeeds.
  fields.tm_wday = -1;
  // The returned -1 cannot signal failure, since it is also the valid second before 1970 began in
  // UTC.
  const time_t seconds = mktime(&fields);
  if (fields.tm_wday == -1) return FALSE;
  struct tm utc{};
  if (gmtime_r(&seconds, &utc) == nullptr) return FALSE;
  SystemTimeFromTm(utc, in->wMilliseconds, out);
  return TRUE;
}
