/*
 * Holds a calendar time as C tm fields plus a separate millisecond count, and converts it to and
 * from system structures, DOS words, time_t values and digit texts. Nothing in the value says
 * whether its fields are local or UTC; the caller has to know which conversion fits. Texts coming
 * in are first reduced to an array of digits, then range-checked field by field, and stored last.
 * A partial text can stand for a range: its lower bound fills the missing digits, and its upper
 * bound raises a digit and then takes the lower-bound path. Texts going out are built from a fixed
 * pattern or by wcsftime.
 */
#include "hostvalues/XTime.h"
#include "runtime/CrtCompat.h"

#include <climits>
#include <cwchar>

#include "hostvalues/FixedDigits.h"
#include "hostvalues/UTCLocal.h"
#include "hostvalues/datetime.h"
#include "runtime/Tstring.h"

namespace {

// Format tells wcsftime that the output has this many characters, so a buffer passed to it must be
// at least this large.
constexpr int kFormatRoom = 256;
// Digits of a date-time text without its space: date 8, time 9.
constexpr int kDateDigits = 8;
constexpr int kTimeDigits = 9;
constexpr int kDateTimeDigits = kDateDigits + kTimeDigits;

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Writes the fields through a pattern: %Y year (4), %M month (2), %D day
// (2), %h hours, %m minutes, %s seconds (2 each), %c milliseconds (3); any
// other character stands for itself. Ends the text with a NUL.
template <class CharT>
void WritePattern(const CXTime& value, const char* pattern, CharT* out) {
  const struct tm& t = value.m_stTime;
  for (; *pattern != 0; ++pattern) {
    if (*pattern != '%') {
      *out++ = static_cast<CharT>(*pattern);
      continue;
    }
    switch (*++pattern) {
      // tm_year counts from 1900 and tm_mon from 0. The sums are made in long long so that an
      // extreme int field cannot overflow.
      case 'Y': out = WriteFixedDigits(out, static_cast<long long>(t.tm_year) + 1900, 4); break;
      case 'M': out = WriteFixedDigits(out, static_cast<long long>(t.tm_mon) + 1, 2); break;
      case 'D': out = WriteFixedDigits(out, t.tm_mday, 2); break;
      case 'h': out = WriteFixedDigits(out, t.tm_hour, 2); break;
      case 'm': out = WriteFixedDigits(out, t.tm_min, 2); break;
      case 's': out = WriteFixedDigits(out, t.tm_sec, 2); break;
      case 'c': out = WriteFixedDigits(out, value.m_nMilli, 3); break;
      default:  // not a field: the '%' stands for itself
        // Stepping back lets the loop visit the character after the '%' as ordinary text: "%x"
        // comes out as "%x". It also keeps a '%' at the very end of the pattern from carrying the
        // loop past the terminator.
        --pattern;
        *out++ = '%';
        break;
    }
  }
  *out = 0;
}

constexpr const char* kOdbcTimeStamp = "{ts '%Y-%M-%D %h:%m:%s.%c'}";
constexpr const char* kOdbcDate = "{d '%Y-%M-%D'}";
constexpr const char* kOdbcTime = "{t '%h:%m:%s.%c'}";

// The digits of a text, at most `limit` of them; a space at `spaceAt` (when
// not -1) is dropped and a null text has none. Any other character, or more
// than `limit` digits, gives -1.
template <class CharT>
int CollectDigits(const CharT* text, int limit, int spaceAt, char* digits) {
  if (text == nullptr) return 0;
  int count = 0;
  for (int i = 0; text[i] != 0; ++i) {
    // The space is optional and is matched by its index in the text, not by the digits counted:
    // "20240302 1341" and "202403021341" both give the same 12 digits.
    if (i == spaceAt && text[i] == ' ') continue;
    // The limit is tested before the store, so the caller's array needs exactly `limit` elements.
    // The digits are not NUL-terminated.
    if (!IsDigit(text[i]) || count == limit) return -1;
    digits[count++] = static_cast<char>(text[i]);
  }
  return count;
}

// The number in `width` digits at `pos`; digits beyond `count` read as 0.
int Field(const char* digits, int count, int pos, int width) {
  int value = 0;
  // A field cut in the middle is filled on the right: with the digits "134", the two at position 2
  // read as 40, the lowest minute that starts with 4.
  for (int i = pos; i < pos + width; ++i) value = value * 10 + (i < count ? digits[i] - '0' : 0);
  return value;
}

// The time of day that a partial time text reaches: what the lower bound
// sets. `reached` counts the fields set (hours, minutes, seconds, ms).
struct TimeBound {
  int hour = 0, minute = 0, second = 0, milli = 0;
  int reached = 1;
};

bool ReadTimeBound(const char* digits, int count, TimeBound* bound) {
  bound->hour = Field(digits, count, 0, 2);
  // One digit is enough to reach a field, so "134" reaches the minutes and gives 2. Callers use
  // this to leave the later fields alone.
  bound->reached = 1 + (count >= 3) + (count >= 5) + (count >= 7);
  bound->minute = Field(digits, count, 2, 2);
  bound->second = Field(digits, count, 4, 2);
  bound->milli = Field(digits, count, 6, 3);
  // Milliseconds need no check, since three digits cannot exceed 999. Filling with zeros never
  // makes a valid start invalid.
  return bound->hour <= 23 && bound->minute <= 59 && bound->second <= 59;
}

struct DateBound {
  int year = 0, month = 1, day = 1;
};

bool ReadDateBound(const char* digits, int count, DateBound* bound) {
  bound->year = Field(digits, count, 0, 4);
  // A month or day of 0, whether written or filled in, becomes 1: "20240" starts in January and
  // "2024030" on 1 March. The month must be settled before the day, because the length of the
  // month depends on it.
  bound->month = count >= 5 ? Field(digits, count, 4, 2) : 1;
  if (bound->month < 1) bound->month = 1;
  if (bound->month > 12) return false;
  bound->day = count >= 7 ? Field(digits, count, 6, 2) : 1;
  if (bound->day < 1) bound->day = 1;
  // The day is checked against the real calendar: "20240229" passes, "20230229" does not, and
  // "2024023" fails because it can only begin 30 February or later.
  return bound->day <= CXTime::nGetDayInMonth(bound->year, bound->month);
}

// Raises a partial date-time text (its digits from position `base` of the
// full text) to the first text after every text that it begins: the last
// digit that can grow grows by one and the digits after it are dropped.
// False when no digit can grow.
bool IncrementBound(char* digits, int* count, int base) {
  // Works like a carry from right to left. "202412" has no higher month, so the year grows and the
  // text becomes "2025"; the time "1359" with base 8 becomes "14". The digits must already have
  // passed the range checks, since the limits below assume a valid date and time.
  for (int p = *count - 1; p >= 0; --p) {
    // Limits are chosen by the place in a full date-time text. A time-only text is passed with
    // base 8, so its first digit is treated as hour tens and the day cases are never reached.
    const int position = p + base;
    const char before = p > 0 ? digits[p - 1] : '0';
    int highest = 9;
    switch (position) {
      case 4: highest = 1; break;                      // month tens
      // The units limit depends on the tens digit before it: months 01 to 09 allow 9, months 10 to
      // 12 allow 2. The hour units follow the same idea with 23.
      case 5: highest = before == '0' ? 9 : 2; break;  // month units
      case 6:    // day tens
      case 7: {  // day units
        const int month = Field(digits, *count, 4, 2);
        // Month 00 counts as January here, matching the way the date reader treats it.
        const int length = CXTime::nGetDayInMonth(Field(digits, *count, 0, 4), month < 1 ? 1 : month);
        if (position == 6) {
          highest = length / 10;
        } else {
          const int tens = before - '0';
          // Below the last tens digit of the month the units run to 9; in it they stop at the
          // month's length. With 31 days and tens 3 the limit is 1, with 30 days it is 0, and in
          // February 2024 with tens 2 it is 9.
          highest = tens < length / 10 ? 9 : length - tens * 10;
        }
        break;
      }
      case 8: highest = 2; break;                      // hour tens
      case 9: highest = before == '2' ? 3 : 9; break;  // hour units
      case 10:
      case 12: highest = 5; break;  // minute and second tens
      default: break;
    }
    if (digits[p] - '0' < highest) {
      // Dropping the later digits makes them read as their lowest values, which gives the smallest
      // text after the whole range.
      ++digits[p];
      *count = p + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- construction

CXTime::CXTime() : m_stTime{}, m_nMilli(0) { _Reset(); }

CXTime::CXTime(int year, int month, int day, int hour, int minute, int second, int dst) : CXTime() {
  SetTime(year, month, day, hour, minute, second, dst);
}

CXTime::CXTime(const SYSTEMTIME& st, int dst) : CXTime() { SetTime(st, dst); }

CXTime::CXTime(unsigned short dosDate, unsigned short dosTime, int dst) : CXTime() {
  SetTime(dosDate, dosTime, dst);
}

// Delegating first gives tm_isdst a defined 0, which the reset made for a time that cannot be
// converted would not set.
CXTime::CXTime(time_t t) : CXTime() { SetTime(t); }

CXTime::CXTime(const FILETIME& ft, int dst) : CXTime() { SetTime(ft, dst); }

CXTime::~CXTime() = default;

CXTime& CXTime::operator=(time_t t) {
  SetTime(t);
  return *this;
}

// The empty value is 1 January of year 0 at midnight, with weekday and day of year marked -1 as
// not computed. tm_isdst is left as it was; setters that store it before resetting depend on this.
void CXTime::_Reset() {
  m_stTime.tm_year = -1900;
  m_stTime.tm_mon = 0;
  m_stTime.tm_mday = 1;
  m_stTime.tm_hour = 0;
  m_stTime.tm_min = 0;
  m_stTime.tm_sec = 0;
  m_stTime.tm_wday = -1;
  m_stTime.tm_yday = -1;
  m_nMilli = 0;
}

void CXTime::SetTo0() { _Reset(); }

void CXTime::SetTime(const CXTime& other) { *this = other; }

// Month and day of 0 or less become 1, but nothing is checked against an upper limit. Milliseconds
// are cleared, so a caller that has some must store them afterwards.
void CXTime::SetTime(int year, int month, int day, int hour, int minute, int second, int dst) {
  m_stTime.tm_year = year - 1900;
  m_stTime.tm_mon = month <= 0 ? 0 : month - 1;
  m_stTime.tm_mday = day <= 0 ? 1 : day;
  m_stTime.tm_hour = hour;
  m_stTime.tm_min = minute;
  m_stTime.tm_sec = second;
  m_stTime.tm_wday = -1;
  m_stTime.tm_yday = -1;
  m_stTime.tm_isdst = dst;
  m_nMilli = 0;
}

void CXTime::SetTime(const SYSTEMTIME& st, int dst) {
  m_stTime = TmFromSystemTime(&st);
  m_stTime.tm_wday = st.wDayOfWeek;
  m_stTime.tm_yday = -1;
  m_stTime.tm_isdst = dst;
  m_nMilli = st.wMilliseconds;
}

void CXTime::SetTime(unsigned short dosDate, unsigned short dosTime, int dst) {
  // DOS time packs seconds in steps of two in 5 bits, minutes in 6 and hours in 5: 0x6D2F gives
  // 13:41:30.
  m_stTime.tm_sec = (dosTime & 0x1F) * 2;
  m_stTime.tm_min = (dosTime >> 5) & 0x3F;
  m_stTime.tm_hour = (dosTime >> 11) & 0x1F;
  m_stTime.tm_mday = dosDate & 0x1F;
  m_stTime.tm_mon = ((dosDate >> 5) & 0xF) - 1;
  // The DOS year counts from 1980 in the top 7 bits, hence 80 for a tm_year based on 1900: 0x5862
  // gives 44 + 80 = 124, month 3 and day 2, which is 2 March 2024.
  m_stTime.tm_year = dosDate / 512 + 80;
  m_stTime.tm_wday = -1;
  m_stTime.tm_yday = -1;
  m_stTime.tm_isdst = dst;
  m_nMilli = 0;
}

void CXTime::SetTime(time_t t) {
  // -1 is what mktime returns on failure, so it is taken as no time and not as the second before
  // the epoch.
  if (t == -1 || localtime_r(&t, &m_stTime) == nullptr) {
    _Reset();
    return;
  }
  m_nMilli = 0;
}

void CXTime::SetUTCTime(time_t t) {
  if (t == -1 || gmtime_r(&t, &m_stTime) == nullptr) {
    _Reset();
    return;
  }
  m_nMilli = 0;
}

void CXTime::SetTime(const FILETIME& ft, int dst) {
  FILETIME local{};
  SYSTEMTIME st{};
  // A FILETIME is in UTC; it is shifted to local time before it is split, so the stored fields are
  // local.
  if (!FileTimeToLocalFileTime(&ft, &local) || !FileTimeToSystemTime(&local, &st)) {
    _Reset();
    return;
  }
  SetTime(st, dst);
}

void CXTime::SetTime(const struct tm& fields) {
  m_stTime = fields;
  m_nMilli = 0;
}

void CXTime::SetTime(CDateTime& value) {
  _Reset();
  // Milliseconds since midnight: 45296789 splits into 12:34:56 and 789 ms. The hour is not reduced
  // modulo 24. tm_isdst keeps its earlier value.
  const int64_t t = value.m_nMilliJour;
  m_stTime.tm_year = value.m_wAnnee - 1900;
  m_stTime.tm_mon = value.m_byMois == 0 ? 0 : value.m_byMois - 1;
  m_stTime.tm_mday = value.m_byJour == 0 ? 1 : value.m_byJour;
  m_stTime.tm_hour = static_cast<int>(t / 3600000);
  m_stTime.tm_min = static_cast<int>(t / 60000 % 60);
  m_stTime.tm_sec = static_cast<int>(t / 1000 % 60);
  m_nMilli = static_cast<int>(t % 1000);
}

void CXTime::SetFromLocalTime() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  // A dst of -1 leaves it to mktime to decide whether daylight saving time applies.
  SetTime(now, -1);
}

void CXTime::SetFromUTCTime() {
  SYSTEMTIME now{};
  ::GetSystemTime(&now);
  SetTime(now, -1);
}

// ---------------------------------------------------------------- reading

BOOL CXTime::bGetAsSystemTime(SYSTEMTIME& st) const {
  SystemTimeFromTm(m_stTime, m_nMilli, &st);
  return TRUE;
}

void CXTime::GetAsSystemTime(SYSTEMTIME& st, const struct tm& fields) { SystemTimeFromTm(fields, 0, &st); }

void CXTime::GetKSDateTime(CDateTime* value) const {
  SYSTEMTIME st{};
  bGetAsSystemTime(st);
  value->InitDate(&st);
}

BOOL CXTime::bGetAsFileTime(FILETIME& ft) const {
  SYSTEMTIME local{};
  SYSTEMTIME utc{};
  bGetAsSystemTime(local);
  // The fields are taken as local time here, so a value filled from UTC would be shifted by the
  // zone offset.
  if (!bLocalVersUTC(&local, &utc)) return FALSE;
  return SystemTimeToFileTime(&utc, &ft);
}

time_t CXTime::nGetTime32_t() const {
  // mktime normalizes the structure it is given, so a copy is passed to keep this const object
  // unchanged. The static forms work on the caller's own structure, which does change.
  struct tm fields = m_stTime;
  return s_nGetTime_t(fields);
}

time_t CXTime::s_nGetTime_t(struct tm& fields) { return mktime(&fields); }

time_t CXTime::nGetTime32_t_UTC() const {
  struct tm fields = m_stTime;
  return s_nGetTime_t_UTC(fields);
}

time_t CXTime::s_nGetTime_t_UTC(struct tm& fields) { return timegm(&fields); }

void CXTime::Local2UTC(const struct tm& local, struct tm& utc) {
  struct tm fields = local;
  const time_t t = mktime(&fields);
  gmtime_r(&t, &utc);
}

void CXTime::UTC2Local(const struct tm& utc, struct tm& local) {
  struct tm fields = utc;
  const time_t t = timegm(&fields);
  localtime_r(&t, &local);
}

time_t CXTime::nGetCurrentTime() { return time(nullptr); }
void CXTime::nGetCurrentTime(SYSTEMTIME* utc) { ::GetSystemTime(utc); }
void CXTime::GetLocalTime(SYSTEMTIME* local) { ::GetLocalTime(local); }

// Passes the fields to the system's SetLocalTime, which sets the clock of the machine; this object
// itself is not altered.
BOOL CXTime::bInitLocalTime() const {
  SYSTEMTIME st{};
  bGetAsSystemTime(st);
  return ::SetLocalTime(&st);
}

BOOL CXTime::bSetLocalTime(SYSTEMTIME* local) { return ::SetLocalTime(local); }

// Compares from year down to second and returns the difference of the first pair that differs.
// Weekday, day of year and daylight saving flag play no part, and fields are not normalized first,
// so 24:00 on one day is not equal to 00:00 on the next.
int CXTime::snCompare(const struct tm* a, const struct tm* b) {
  const int pairs[6][2] = {{a->tm_year, b->tm_year}, {a->tm_mon, b->tm_mon}, {a->tm_mday, b->tm_mday},
                           {a->tm_hour, b->tm_hour}, {a->tm_min, b->tm_min}, {a->tm_sec, b->tm_sec}};
  for (const auto& pair : pairs) {
    // The subtraction is done in 64 bits and clamped to int, so the sign stays right even for
    // extreme fields.
    const int64_t difference = static_cast<int64_t>(pair[0]) - pair[1];
    if (difference != 0) return difference > INT_MAX ? INT_MAX : (difference < INT_MIN ? INT_MIN : static_cast<int>(difference));
  }
  return 0;
}

bool CXTime::operator>(const CXTime& other) const {
  const int byFields = snCompare(&m_stTime, &other.m_stTime);
  // Milliseconds lie outside tm and decide only when all the compared fields are equal.
  return byFields != 0 ? byFields > 0 : m_nMilli > other.m_nMilli;
}

bool CXTime::operator>=(const CXTime& other) const {
  const int byFields = snCompare(&m_stTime, &other.m_stTime);
  return byFields != 0 ? byFields > 0 : m_nMilli >= other.m_nMilli;
}

void CXTime::UnixTimeToFileTime(time_t t, FILETIME* ft) { TimeToFileTime(t, ft); }

time_t CXTime::FileTimeToUnixTime(const FILETIME& ft) {
  const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // The unsigned difference is read as signed, so times before 1970 come out negative. Division
  // drops the fraction toward zero: half a second before the epoch gives 0, not -1.
  return static_cast<time_t>(static_cast<int64_t>(ticks - FILETIME_UNIX_EPOCH) /
                             static_cast<int64_t>(FILETIME_TICKS_PER_SECOND));
}

time_t CXTime::SystemTimeToUnixTime(const SYSTEMTIME& st) {
  FILETIME ft{};
  // A failure gives -1, which SetTime(time_t) turns into the empty value.
  if (!SystemTimeToFileTime(&st, &ft)) return -1;
  return FileTimeToUnixTime(ft);
}

BOOL CXTime::UnixTimeToSystemTime(time_t t, SYSTEMTIME* st) {
  FILETIME ft{};
  TimeToFileTime(t, &ft);
  return FileTimeToSystemTime(&ft, st);
}

// ---------------------------------------------------------------- texts out

int CXTime::Format(const wchar_t* format, wchar_t* out) const {
  const size_t length = wcsftime(out, kFormatRoom, format, &m_stTime);
  // wcsftime returns 0 both for an empty result and for one that does not fit, and in the latter
  // case the buffer contents are unspecified, so the text is ended here.
  if (length == 0) out[0] = 0;
  return static_cast<int>(length);
}

// Writes 8 digits and a NUL, so `out` needs 9 characters; the time forms below write 9 digits and
// need 10.
void CXTime::GetKSDate(wchar_t* out) const { WritePattern(*this, "%Y%M%D", out); }
void CXTime::GetKSDate(char* out) const { WritePattern(*this, "%Y%M%D", out); }
void CXTime::GetKSTime(wchar_t* out) const { WritePattern(*this, "%h%m%s%c", out); }
void CXTime::GetKSTime(char* out) const { WritePattern(*this, "%h%m%s%c", out); }
void CXTime::FormatToOdbcTimeStamp(wchar_t* out) const { WritePattern(*this, kOdbcTimeStamp, out); }
void CXTime::FormatToOdbcDate(wchar_t* out) const { WritePattern(*this, kOdbcDate, out); }
void CXTime::FormatToOdbcTime(wchar_t* out) const { WritePattern(*this, kOdbcTime, out); }
void CXTime::FormatToSQLServerTimeStamp(wchar_t* out) const { WritePattern(*this, "%Y%M%D %h:%m:%s.%c", out); }

namespace {
// A strftime form into a string, the milliseconds appended when asked.
void FormatFields(const CXTime& value, const wchar_t* format, bool withMilliseconds, CTString& out) {
  // Format yields at most 255 characters; three millisecond digits bring that to 258, and the
  // terminator takes the last element.
  wchar_t text[kFormatRoom + 3];
  int length = value.Format(format, text);
  if (length == 0) {
    out.Vide();
    return;
  }
  if (withMilliseconds) {
    WriteFixedDigits(text + length, value.m_nMilli, 3);
    length += 3;
  }
  // The millisecond digits overwrite the terminator left by wcsftime, so it is written again after
  // them.
  text[length] = 0;
  out.Set(text);
}

// A fixed-pattern form into a string; the longest pattern is the ODBC
// timestamp.
void PatternFields(const CXTime& value, const char* pattern, CTString& out) {
  // The ODBC timestamp takes 30 characters, such as {ts '2024-03-02 13:41:30.250'}, and 31 with
  // the terminator.
  wchar_t text[32];
  WritePattern(value, pattern, text);
  out.Set(text);
}

}  // namespace

void CXTime::GetKSDate(CTString& out) const { FormatFields(*this, L"%Y%m%d", false, out); }
void CXTime::GetKSTimeHHMMSS(CTString& out) const { FormatFields(*this, L"%H%M%S", false, out); }
void CXTime::GetKSTimeHHMM(CTString& out) const { FormatFields(*this, L"%H%M", false, out); }
void CXTime::GetKSTimeAAAAMMJJ_HHMMSS(CTString& out) const { FormatFields(*this, L"%Y%m%d %H%M%S", false, out); }
void CXTime::GetKSTimeHHMMSSCCm(CTString& out) const { FormatFields(*this, L"%H%M%S", true, out); }
void CXTime::GetKSTimeAAAAMMJJHHMMSSCCm(CTString& out) const {
  FormatFields(*this, L"%Y%m%d%H%M%S", true, out);
}
void CXTime::Format(const wchar_t* format, CTString& out) const { FormatFields(*this, format, false, out); }
void CXTime::GetKSTimeReadable(CTString& out) const { PatternFields(*this, "%D/%M/%Y %h:%m:%s,%c", out); }
void CXTime::GetKSTimeReadableSS(CTString& out) const { PatternFields(*this, "%D/%M/%Y %h:%m:%s", out); }
void CXTime::FormatToOdbcTimeStamp(CTString& out) const { PatternFields(*this, kOdbcTimeStamp, out); }
void CXTime::FormatToOdbcDate(CTString& out) const { PatternFields(*this, kOdbcDate, out); }
void CXTime::FormatToOdbcTime(CTString& out) const { PatternFields(*this, kOdbcTime, out); }

// ---------------------------------------------------------------- texts in

BOOL CXTime::bSetKSDate(const wchar_t* text) {
  // Resetting first means that a refused text leaves the empty value, not the previous date. The
  // time of day is cleared as well.
  _Reset();
  char digits[kDateDigits];
  if (CollectDigits(text, kDateDigits, -1, digits) != kDateDigits) return FALSE;
  DateBound date;
  if (!ReadDateBound(digits, kDateDigits, &date)) return FALSE;
  m_stTime.tm_year = date.year - 1900;
  m_stTime.tm_mon = date.month - 1;
  m_stTime.tm_mday = date.day;
  return TRUE;
}

// Clears the date too, unlike bSetKSTimeMin. From 4 digits on, an odd digit out is ignored:
// "13413" gives 13:41:00 and "1341305" gives 13:41:30 with no milliseconds, while "13413025" gives
// 250 ms.
BOOL CXTime::bSetKSTime(const wchar_t* text) {
  _Reset();
  if (text == nullptr) return FALSE;
  // Characters after the ninth are not read.
  char digits[kTimeDigits];
  int count = 0;
  while (count < kTimeDigits && text[count] != 0) {
    if (!IsDigit(text[count])) return FALSE;
    digits[count] = static_cast<char>(text[count]);
    ++count;
  }
  if (count < 4) return FALSE;
  TimeBound time;
  // Seconds from 6 digits; milliseconds from 8 (tens) or 9 digits only.
  const int used = count >= 6 ? (count == 7 ? 6 : count) : 4;
  if (!ReadTimeBound(digits, used, &time)) return FALSE;
  m_stTime.tm_hour = time.hour;
  m_stTime.tm_min = time.minute;
  m_stTime.tm_sec = time.second;
  m_nMilli = time.milli;
  return TRUE;
}

namespace {
template <class CharT>
BOOL SetKSDateTime(CXTime* value, const CharT* text, int dst) {
  // The flag is stored before the reset, which does not touch it, so it stays in place even when
  // the text is then refused.
  value->m_stTime.tm_isdst = dst;
  value->SetTo0();
  char digits[kDateTimeDigits];
  const int count = CollectDigits(text, kDateTimeDigits, kDateDigits, digits);
  // Seconds are required; after them 0, 2 (tens) or 3 millisecond digits.
  if (count < kDateDigits + 6) return FALSE;
  DateBound date;
  TimeBound time;
  // A single millisecond digit is dropped, so 7 time digits are read as 6.
  const int timeCount = count - kDateDigits == 7 ? 6 : count - kDateDigits;
  if (!ReadDateBound(digits, kDateDigits, &date) || !ReadTimeBound(digits + kDateDigits, timeCount, &time)) {
    return FALSE;
  }
  value->SetTime(date.year, date.month, date.day, time.hour, time.minute, time.second, dst);
  // Must follow SetTime, which clears the milliseconds.
  value->m_nMilli = time.milli;
  return TRUE;
}
}  // namespace

BOOL CXTime::bSetKSDateTime(const char* text, int dst) { return SetKSDateTime(this, text, dst); }
BOOL CXTime::bSetKSDateTime(const wchar_t* text, int dst) { return SetKSDateTime(this, text, dst); }

// Overwrites just the fields that the text reaches and keeps the date: "134" sets hour 13 and
// minute 40 and leaves seconds and milliseconds alone. A null or empty text sets the hour to 0. A
// refused text changes nothing.
BOOL CXTime::bSetKSTimeMin(const wchar_t* text, int dst) {
  char digits[kTimeDigits];
  const int count = CollectDigits(text, kTimeDigits, -1, digits);
  TimeBound time;
  if (count < 0 || !ReadTimeBound(digits, count, &time)) return FALSE;
  m_stTime.tm_isdst = dst;
  m_stTime.tm_hour = time.hour;
  if (time.reached >= 2) m_stTime.tm_min = time.minute;
  if (time.reached >= 3) m_stTime.tm_sec = time.second;
  if (time.reached >= 4) m_nMilli = time.milli;
  return TRUE;
}

namespace {
// The lower bound of a date-time from its digits (no space). A text longer
// than its date reaches the time, even when only its space follows the date.
BOOL SetDateTimeMinFromDigits(CXTime* value, const char* digits, int count, bool reachesTime, int dst) {
  value->SetTo0();
  // An empty text begins every date-time, so its lower bound is the empty value itself and the
  // call succeeds.
  if (count == 0) return TRUE;
  DateBound date;
  TimeBound time;
  if (!ReadDateBound(digits, count, &date)) return FALSE;
  const int timeCount = count > kDateDigits ? count - kDateDigits : 0;
  // The time is checked before any field is stored, which is why the result of bSetKSTimeMin below
  // can be ignored.
  if (timeCount > 0 && !ReadTimeBound(digits + kDateDigits, timeCount, &time)) return FALSE;
  value->m_stTime.tm_year = date.year - 1900;
  value->m_stTime.tm_mon = date.month - 1;
  value->m_stTime.tm_mday = date.day;
  // When the text stops at the date, dst is not stored and tm_isdst keeps its earlier value. With
  // a trailing space and no time digits, the empty time text still stores dst and hour 0.
  if (reachesTime) {
    wchar_t timeText[kTimeDigits + 1];
    for (int i = 0; i < timeCount; ++i) timeText[i] = digits[kDateDigits + i];
    timeText[timeCount] = 0;
    value->bSetKSTimeMin(timeText, dst);
  }
  return TRUE;
}
}  // namespace

BOOL CXTime::bSetKSDateTimeMin(const wchar_t* text, int dst) {
  _Reset();
  char digits[kDateTimeDigits];
  const int count = CollectDigits(text, kDateTimeDigits, kDateDigits, digits);
  if (count < 0) return FALSE;
  // With exactly 8 digits collected, the character at index 8 can only be the terminator or the
  // permitted space. A positive count also proves that the text is not null.
  const bool reachesTime = count > kDateDigits || (count == kDateDigits && text[kDateDigits] != 0);
  if (SetDateTimeMinFromDigits(this, digits, count, reachesTime, dst)) return TRUE;
  _Reset();
  return FALSE;
}

// The bound is exclusive: it is the first time after all those the text begins, so "1359" gives
// 14:00:00.000. "23" has no later time within the day and is refused. The date is cleared, and the
// fields not reached are 0 because of the reset.
BOOL CXTime::bSetKSTimeMax(const wchar_t* text, int dst) {
  m_stTime.tm_isdst = dst;
  _Reset();
  char digits[kTimeDigits];
  int count = CollectDigits(text, kTimeDigits, -1, digits);
  TimeBound time;
  if (count <= 0 || !ReadTimeBound(digits, count, &time)) return FALSE;
  if (!IncrementBound(digits, &count, kDateDigits)) return FALSE;
  wchar_t bound[kTimeDigits + 1];
  for (int i = 0; i < count; ++i) bound[i] = digits[i];
  bound[count] = 0;
  return bSetKSTimeMin(bound, dst);
}

BOOL CXTime::bSetKSDateTimeMax(const wchar_t* text, int dst) {
  _Reset();
  if (text == nullptr || text[0] == 0) return FALSE;
  // At most 18 characters are read: the 17 digits and the space.
  wchar_t taken[kDateTimeDigits + 2];
  int length = 0;
  while (length < kDateTimeDigits + 1 && text[length] != 0) {
    taken[length] = text[length];
    ++length;
  }
  taken[length] = 0;
  char digits[kDateTimeDigits];
  int count = CollectDigits(taken, kDateTimeDigits, kDateDigits, digits);
  DateBound date;
  TimeBound time;
  // Digits are validated before they are raised, since IncrementBound relies on a valid month and
  // day to find its limits.
  if (count <= 0 || !ReadDateBound(digits, count, &date)) return FALSE;
  if (count > kDateDigits && !ReadTimeBound(digits + kDateDigits, count - kDateDigits, &time)) return FALSE;
  // The growth may carry from the time into the date: "20240302 23" becomes "20240303", and the
  // count then falls to 8, so no time is applied. "9999" cannot grow and is refused.
  if (!IncrementBound(digits, &count, 0)) return FALSE;
  if (SetDateTimeMinFromDigits(this, digits, count, count > kDateDigits, dst)) return TRUE;
  _Reset();
  return FALSE;
}

int CXTime::nGetDayInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // -1 stands for a month outside 1 to 12; the check also keeps the table index in range.
  if (month < 1 || month > 12) return -1;
  return month == 2 && bBissextile(year) ? 29 : kDays[month - 1];
}

namespace {
// The first six characters of a partial date text as digits, missing ones
// as '0'; false for a non-digit among them.
bool DatePrefix(const wchar_t* text, char* digits) {
  int i = 0;
  for (; i < 6 && text != nullptr && text[i] != 0; ++i) {
    if (!IsDigit(text[i])) return false;
    digits[i] = static_cast<char>(text[i]);
  }
  for (; i < 6; ++i) digits[i] = '0';
  return true;
}
}  // namespace

// Needs only the start of a date: "202402" gives 29, and "2024" gives 31 because a missing month
// counts as January. Characters after the sixth are not looked at, and a non-digit before that
// gives -1.
int CXTime::nGetDayInMonth(const wchar_t* text) {
  char digits[6];
  if (!DatePrefix(text, digits)) return -1;
  const int month = Field(digits, 6, 4, 2);
  return nGetDayInMonth(Field(digits, 6, 0, 4), month == 0 ? 1 : month);
}

BOOL CXTime::bBissextile(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A short year is filled with zeros, so "202" is judged as 2020. A null or empty text reads as
// year 0, which the rule counts as a leap year.
BOOL CXTime::bBissextile(const wchar_t* text) {
  char digits[6];
  return DatePrefix(text, digits) && bBissextile(Field(digits, 6, 0, 4));
}
