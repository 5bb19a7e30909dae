// Calendar file times: FILETIME ticks (UTC) to local calendar time and back.
#include "hostvalues/DiskFile.h"
#include "hostvalues/UTCLocal.h"
#include "runtime/WinApiTime.h"

// Converts ticks to UTC calendar time, then to local time. The output is assigned only after both
// steps succeed, so a failure leaves it unchanged.
int CDiskFile::bFileTimeToSystemTime(const FILETIME* time, _stXFILETIME* out) {
  SYSTEMTIME utc;
  SYSTEMTIME local;
  if (time == nullptr || out == nullptr || !FileTimeToSystemTime(time, &utc) ||
      !bUTCVersLocal(&utc, &local)) {
    return 0;
  }
  *out = {local.wYear,   local.wMonth,  local.wDay,         local.wHour,
          local.wMinute, local.wSecond, local.wMilliseconds};
  return 1;
}

int CDiskFile::bSystemTimeToFileTime(const _stXFILETIME* time, FILETIME* out) {
  if (time == nullptr || out == nullptr) return 0;
  // Cleared first, because the day of the week is not filled from the input.
  SYSTEMTIME local = {};
  local.wYear = time->wYear;
  local.wMonth = time->wMonth;
  local.wDay = time->wDay;
  local.wHour = time->wHour;
  local.wMinute = time->wMinute;
  local.wSecond = time->wSecond;
  local.wMilliseconds = time->wMilliseconds;
  SYSTEMTIME utc;
  // The UTC value is read only when the first conversion has filled it.
  return bLocalVersUTC(&local, &utc) && SystemTimeToFileTime(&utc, out);
}

// Both times are converted before the file is touched, so a bad modification time does not leave
// the access time already changed. The creation time is ignored, and a null time is passed on as
// null.
int CDiskFile::bSetTime(const _stXFILETIME* /*creation*/, const _stXFILETIME* access,
                        const _stXFILETIME* modification) {
  FILETIME accessTicks;
  FILETIME modificationTicks;
  if (access != nullptr && !bSystemTimeToFileTime(access, &accessTicks)) return 0;
  if (modification != nullptr && !bSystemTimeToFileTime(modification, &modificationTicks)) return 0;
  return bSetTime(nullptr, access != nullptr ? &accessTicks : nullptr,
                  modification != nullptr ? &modificationTicks : nullptr);
}
