// The Windows time services that the shared sources call, for the Linux
// build: file times, system times, the clock and the 32-bit time runtime.
// The Windows build takes the system's own and compiles none of this.
//
// A file time counts 100-nanosecond ticks since 1601-01-01 UTC; it is held
// as the two 32-bit halves of the Windows record, low half first, so the
// shared sources read it the same way on both platforms. Results follow the
// Windows convention: 1 success, 0 failure, and a failed conversion leaves
// its output untouched.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <ctime>

#include "runtime/CalendarFields.h"
#include "runtime/WinTypes.h"

#ifndef _WIN32
using __time32_t = int32_t;

// Creation (from the status-change time), access and modification times of
// an open descriptor, in whole seconds; each output may be null.
BOOL GetFileTime(int fd, FILETIME* creation, FILETIME* access, FILETIME* write);

// Sets the access and modification times of the file named by `path` (a
// wide path, handed to the system in UTF-8), in whole seconds; the creation
// time is ignored. A null time keeps the file's current one; both null
// succeed at once.
BOOL SetFileTime(const wchar_t* path, const FILETIME* creation, const FILETIME* access,
                 const FILETIME* write);

// Ticks to UTC fields (day of week filled). 0 for a count above the largest
// signed 64-bit value.
BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st);
// UTC fields to ticks; the day of week is ignored. 0 for fields that name no
// instant (month outside 1-12, a day the month lacks, hours above 23, ...)
// or an instant before 1601 or beyond the tick range.
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft);
// UTC ticks to the ticks that read as the local time of the same instant,
// and back (daylight saving decided by the system). The sub-second ticks of
// the input are kept.
BOOL FileTimeToLocalFileTime(const FILETIME* ft, FILETIME* local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* ft);

// Now, to the microsecond / as UTC or local fields to the millisecond.
void GetSystemTimeAsFileTime(FILETIME* ft);
void GetSystemTime(SYSTEMTIME* st);
void GetLocalTime(SYSTEMTIME* st);

// Sets the system clock, in whole seconds, from local fields. Needs the
// privilege; 0 when the fields name no instant or the clock refuses.
BOOL SetLocalTime(const SYSTEMTIME* st);
// The clock setter that SetLocalTime calls: settimeofday unless a test
// replaces it, so that no test ever moves the machine's clock.
extern int (*gpfnSetTimeOfDay)(const struct timeval* tv);

// Milliseconds of the wall clock since 1970, cut to 32 bits.
DWORD GetTickCount();

// time(); a value beyond 32 signed bits becomes 0xFFFFFFFF. Stored through
// `out` when given.
__time32_t _time32(__time32_t* out);
// ctime / localtime of a 32-bit time; both hand back the runtime's shared
// static buffer, so they are meant for one thread at a time.
char* _ctime32(const __time32_t* t);
struct tm* _localtime32(const __time32_t* t);

#endif
