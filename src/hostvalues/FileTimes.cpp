// Calendar file times: compare, convert to and from FILETIME (UTC) as
// local time, and the packed MS-DOS form.
#include "hostvalues/DiskFile.h"
#include "hostvalues/UTCLocal.h"

namespace {

// The calendar fields are the hub: no function goes straight from ticks to the packed form, so
// that route chains two calls. The packed value has no zone of its own and carries whichever time
// the fields held. The functions share no state.
constexpr int kDosFirstYear = 1980;
constexpr int kDosLastYear = 1980 + 127;

}  // namespace

// The sign runs opposite to strcmp: positive when b is later, so years 2020 and 2023 give 3. The
// size is only the gap in the first differing field, listed from year down.
int CDiskFile::nCompareSystemTime(const _stXFILETIME* a, const _stXFILETIME* b) {
  const unsigned short left[] = {a->wYear, a->wMonth, a->wDay, a->wHour, a->wMinute, a->wSecond, a->wMilliseconds};
  const unsigned short right[] = {b->wYear, b->wMonth,  b->wDay,         b->wHour,
                                  b->wMinute, b->wSecond, b->wMilliseconds};
  for (size_t i = 0; i < sizeof left / sizeof left[0]; ++i) {
    if (left[i] != right[i]) return static_cast<int>(right[i]) - static_cast<int>(left[i]);
  }
  return 0;
}

BOOL CDiskFile::bFileTimeToSystemTime(const FILETIME* fileTime, _stXFILETIME* time) {
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  // Nulls are tested before any conversion, and *time is written only after both steps succeed.
  if (fileTime == nullptr || time == nullptr || !FileTimeToSystemTime(fileTime, &utc) ||
      !bUTCVersLocal(&utc, &local)) {
    return FALSE;
  }
  *time = {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond, local.wMilliseconds};
  return TRUE;
}

BOOL CDiskFile::bSystemTimeToFileTime(const _stXFILETIME* time, FILETIME* fileTime) {
  if (time == nullptr || fileTime == nullptr) return FALSE;
  SYSTEMTIME local{};
  local.wYear = time->wYear;
  local.wMonth = time->wMonth;
  local.wDay = time->wDay;
  local.wHour = time->wHour;
  local.wMinute = time->wMinute;
  local.wSecond = time->wSecond;
  local.wMilliseconds = time->wMilliseconds;
  SYSTEMTIME utc{};
  return bLocalVersUTC(&local, &utc) && SystemTimeToFileTime(&utc, fileTime);
}

// Seconds are halved to fit five bits and milliseconds dropped: 2024-03-15 13:45:31 packs to
// 0x586F6DAF and reads back with second 30.
BOOL CDiskFile::bSystemTimeToDosFileTime(const _stXFILETIME* time, unsigned* dos) {
  // Outside 1980-2107 the year does not fit its seven bits.
  if (time == nullptr || dos == nullptr || time->wYear < kDosFirstYear || time->wYear > kDosLastYear) return FALSE;
  *dos = (static_cast<unsigned>(time->wYear - kDosFirstYear) << 25) | ((time->wMonth & 0xFu) << 21) |
         ((time->wDay & 0x1Fu) << 16) | ((time->wHour & 0x1Fu) << 11) | ((time->wMinute & 0x3Fu) << 5) |
         ((time->wSecond / 2u) & 0x1Fu);
  return TRUE;
}

// Fields are not validated: 0 yields 1980 with month 0 and day 0, still TRUE.
BOOL CDiskFile::bDosFileTimeToSystemTime(unsigned dos, _stXFILETIME* time) {
  if (time == nullptr) return FALSE;
  time->wYear = static_cast<unsigned short>(kDosFirstYear + (dos >> 25));
  time->wMonth = static_cast<unsigned short>((dos >> 21) & 0xF);
  time->wDay = static_cast<unsigned short>((dos >> 16) & 0x1F);
  time->wHour = static_cast<unsigned short>((dos >> 11) & 0x1F);
  time->wMinute = static_cast<unsigned short>((dos >> 5) & 0x3F);
  time->wSecond = static_cast<unsigned short>((dos & 0x1F) * 2);
  time->wMilliseconds = 0;
  return TRUE;
}
