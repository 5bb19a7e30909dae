/*
 * Turns file times, calendar fields and clock readings into one another. The conversions meet at
 * Unix seconds: a tick count is split into seconds and a sub-second rest, the C library maps
 * seconds to fields or back, and the rest is carried past that step and put in at the end. They
 * write their output as the last step, once the checks have passed. The file functions apply the
 * same arithmetic to the times of a file, and the only state kept here is the pointer to the clock
 * setter.
 */
#include "runtime/WinApiTime.h"

#include <sys/stat.h>
#include <utime.h>

#include <climits>

#include "runtime/GestionMultilangue.h"
#include "runtime/xmalloc.h"

namespace {

constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;
constexpr uint64_t kTicksPerMillisecond = 10000ULL;
constexpr uint64_t kLargestTicks = static_cast<uint64_t>(INT64_MAX);

uint64_t GetTicks(const FILETIME* ft) {
  return (static_cast<uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
}

void SetTicks(FILETIME* ft, uint64_t ticks) {
  ft->dwLowDateTime = static_cast<DWORD>(ticks);
  ft->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

// Unix seconds plus sub-second ticks as a tick count; false when the instant
// lies before 1601 or beyond the signed 64-bit tick range.
bool SecondsToTicks(int64_t seconds, uint64_t subTicks, uint64_t* ticks) {
  // Keeps the sum below from going negative before it becomes unsigned: -11644473600 gives 0
  // ticks, one second less is refused.
  if (seconds < -kSecondsFrom1601To1970) return false;
  // The addition is signed, so its overflow has to be ruled out beforehand.
  if (seconds > INT64_MAX - kSecondsFrom1601To1970) return false;
  const uint64_t since1601 = static_cast<uint64_t>(seconds + kSecondsFrom1601To1970);
  // Tested by division because the product itself could overflow; the sub-second ticks come off
  // the limit first to leave room for them.
  if (since1601 > (kLargestTicks - subTicks) / FILETIME_TICKS_PER_SECOND) return false;
  *ticks = since1601 * FILETIME_TICKS_PER_SECOND + subTicks;
  return true;
}

// Unix seconds of any file time, rounded towards the past; the ticks are
// read as signed, as TimeToFileTime wraps them.
time_t FileTimeToSeconds(const FILETIME* ft) {
  // The unsigned difference wraps for times before 1970 and, read as signed, comes out negative.
  const int64_t relative = static_cast<int64_t>(GetTicks(ft) - FILETIME_UNIX_EPOCH);
  const int64_t perSecond = static_cast<int64_t>(FILETIME_TICKS_PER_SECOND);
  // Division truncates towards zero, so a negative remainder takes one more second off: one tick
  // before 1970 gives 0 - 1 = -1, not 0.
  return static_cast<time_t>(relative / perSecond - (relative % perSecond < 0 ? 1 : 0));
}

// Splits a tick count of the valid range into Unix seconds and the ticks of
// the second; false above the signed 64-bit range.
bool TicksToSeconds(uint64_t ticks, time_t* seconds, uint64_t* subTicks) {
  // The split is made on the count since 1601, before the epoch is shifted, so the rest stays
  // within 0 to 9999999 even when the Unix seconds are negative.
  if (ticks > kLargestTicks) return false;
  *seconds = static_cast<time_t>(static_cast<int64_t>(ticks / FILETIME_TICKS_PER_SECOND) -
                                 kSecondsFrom1601To1970);
  *subTicks = ticks % FILETIME_TICKS_PER_SECOND;
  return true;
}

// mktime of local fields with daylight saving left to the system. The day
// of week doubles as the failure mark: mktime sets it only when it succeeds.
bool LocalFieldsToSeconds(struct tm* fields, time_t* seconds) {
  fields->tm_isdst = -1;
  // The return value cannot serve as the mark, since -1 is also the valid second just before 1970
  // UTC.
  fields->tm_wday = -1;
  *seconds = mktime(fields);
  return fields->tm_wday != -1;
}

// Fits settimeofday to the one-argument pointer; the null zone leaves the system's time zone
// setting alone.
int SetTimeOfDay(const struct timeval* tv) { return settimeofday(tv, nullptr); }

}  // namespace

int (*gpfnSetTimeOfDay)(const struct timeval* tv) = SetTimeOfDay;

BOOL GetFileTime(int fd, FILETIME* creation, FILETIME* access, FILETIME* write) {
  struct stat status{};
  // Checked before the first output is written, so a bad descriptor changes none of the three.
  if (fstat(fd, &status) != 0) return FALSE;
  TimeToFileTime(status.st_ctime, creation);
  TimeToFileTime(status.st_atime, access);
  TimeToFileTime(status.st_mtime, write);
  return TRUE;
}

BOOL SetFileTime(const wchar_t* path, const FILETIME*, const FILETIME* access, const FILETIME* write) {
  // Comes before the path check, so a null path still succeeds when there is nothing to set.
  if (access == nullptr && write == nullptr) return TRUE;
  if (path == nullptr) return FALSE;
  // The UTF-8 name: on the stack up to 1024 bytes, else on the heap.
  char onStack[1024];
  // A measuring call: the length -1 makes the size include the terminator.
  const int size = WideCharToMultiByte(65001, 0, path, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return FALSE;
  char* name = size <= static_cast<int>(sizeof onStack) ? onStack : static_cast<char*>(XMALLOC_pNew_(size));
  if (name == nullptr) return FALSE;
  BOOL result = FALSE;
  if (WideCharToMultiByte(65001, 0, path, -1, name, size, nullptr, nullptr) == size) {
    struct utimbuf times{};
    struct stat status{};
    // utime sets both times at once, so a missing one must be read from the file and written back;
    // with both given, lstat is skipped.
    if ((access != nullptr && write != nullptr) || lstat(name, &status) == 0) {
      times.actime = access != nullptr ? FileTimeToSeconds(access) : status.st_atime;
      times.modtime = write != nullptr ? FileTimeToSeconds(write) : status.st_mtime;
      result = utime(name, &times) == 0 ? TRUE : FALSE;
    }
  }
  // Every path after the allocation passes here, a failed conversion included.
  if (name != onStack) XMALLOC_Del_(name);
  return result;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st) {
  time_t seconds = 0;
  uint64_t subTicks = 0;
  if (!TicksToSeconds(GetTicks(ft), &seconds, &subTicks)) return FALSE;
  struct tm fields{};
  if (gmtime_r(&seconds, &fields) == nullptr) return FALSE;
  // Ticks below a millisecond are cut, not rounded: 9999999 ticks give 999.
  SystemTimeFromTm(fields, static_cast<int>(subTicks / kTicksPerMillisecond), st);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
  // Has to precede timegm, which would carry a 30 February over into March instead of refusing it.
  if (!bSystemTimeValide(st)) return FALSE;
  struct tm fields = TmFromSystemTime(st);
  const time_t seconds = timegm(&fields);
  uint64_t ticks = 0;
  if (!SecondsToTicks(seconds, st->wMilliseconds * kTicksPerMillisecond, &ticks)) return FALSE;
  SetTicks(ft, ticks);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* ft, FILETIME* local) {
  time_t seconds = 0;
  uint64_t subTicks = 0;
  if (!TicksToSeconds(GetTicks(ft), &seconds, &subTicks)) return FALSE;
  struct tm fields{};
  if (localtime_r(&seconds, &fields) == nullptr) return FALSE;
  uint64_t ticks = 0;
  // Reading the local fields as if they were UTC puts the zone's offset into the count: at two
  // hours ahead, 10:00 UTC comes out as the ticks of 12:00.
  if (!SecondsToTicks(timegm(&fields), subTicks, &ticks)) return FALSE;
  SetTicks(local, ticks);
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* ft) {
  time_t seconds = 0;
  uint64_t subTicks = 0;
  if (!TicksToSeconds(GetTicks(local), &seconds, &subTicks)) return FALSE;
  struct tm fields{};
  // No zone is applied here: gmtime_r only recovers the wall-clock fields that the count spells,
  // and mktime then takes them as local. In the hour repeated when daylight saving ends, the
  // system picks one of two instants.
  if (gmtime_r(&seconds, &fields) == nullptr) return FALSE;
  time_t utc = 0;
  if (!LocalFieldsToSeconds(&fields, &utc)) return FALSE;
  uint64_t ticks = 0;
  if (!SecondsToTicks(utc, subTicks, &ticks)) return FALSE;
  SetTicks(ft, ticks);
  return TRUE;
}

void GetSystemTimeAsFileTime(FILETIME* ft) {
  struct timeval now{};
  gettimeofday(&now, nullptr);
  SetTicks(ft, static_cast<uint64_t>(now.tv_sec) * FILETIME_TICKS_PER_SECOND +
                   static_cast<uint64_t>(now.tv_usec) * 10 + FILETIME_UNIX_EPOCH);
}

void GetSystemTime(SYSTEMTIME* st) {
  struct timeval now{};
  // One reading supplies both the seconds and the milliseconds, so they cannot straddle a second
  // boundary.
  gettimeofday(&now, nullptr);
  struct tm fields{};
  gmtime_r(&now.tv_sec, &fields);
  SystemTimeFromTm(fields, static_cast<int>(now.tv_usec / 1000), st);
}

void GetLocalTime(SYSTEMTIME* st) {
  struct timeval now{};
  gettimeofday(&now, nullptr);
  struct tm fields{};
  localtime_r(&now.tv_sec, &fields);
  SystemTimeFromTm(fields, static_cast<int>(now.tv_usec / 1000), st);
}

BOOL SetLocalTime(const SYSTEMTIME* st) {
  if (!bSystemTimeValide(st)) return FALSE;
  struct tm fields = TmFromSystemTime(st);
  time_t seconds = 0;
  if (!LocalFieldsToSeconds(&fields, &seconds)) return FALSE;
  struct timeval clock{};
  // The microseconds stay zero, so the milliseconds of the input are dropped.
  clock.tv_sec = seconds;
  return gpfnSetTimeOfDay(&clock) == 0 ? TRUE : FALSE;
}

DWORD GetTickCount() {
  struct timeval now{};
  gettimeofday(&now, nullptr);
  // Computed in 64 bits and then cut, so it wraps about every 49.7 days; setting the clock moves
  // it too.
  return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000 +
                            static_cast<uint64_t>(now.tv_usec) / 1000);
}

__time32_t _time32(__time32_t* out) {
  const time_t now = time(nullptr);
  // 2147483647 is the last second that passes; a -1 from a failed time() gives the same mark.
  const __time32_t result = now > INT32_MAX ? static_cast<__time32_t>(-1) : static_cast<__time32_t>(now);
  if (out != nullptr) *out = result;
  return result;
}

char* _ctime32(const __time32_t* t) {
  if (t == nullptr) return nullptr;
  // ctime reads a full time_t through its pointer, so the 32-bit value is widened into a local
  // first.
  const time_t seconds = *t;
  return ctime(&seconds);
}

struct tm* _localtime32(const __time32_t* t) {
  if (t == nullptr) return nullptr;
  const time_t seconds = *t;
  return localtime(&seconds);
}
