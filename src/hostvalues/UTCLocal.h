// Conversions of calendar fields between UTC and the process's local time
// (its TZ setting), daylight saving decided by the system.
#pragma once

#include "runtime/WinApiTime.h"

// Both answer 0, leaving `out` unspecified, when the fields of `in` name no
// instant (a year or month of 0 included) or the system cannot convert them.
// The milliseconds of `in` are kept; every field of `out` is written, the
// day of week included.
BOOL bUTCVersLocal(const SYSTEMTIME* in, SYSTEMTIME* out);
BOOL bLocalVersUTC(const SYSTEMTIME* in, SYSTEMTIME* out);
