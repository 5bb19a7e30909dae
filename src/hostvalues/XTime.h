// A date-time held as the platform's broken-down calendar time plus
// milliseconds, with the host's date and time texts, the system's time forms
// and the SQL and ODBC literal forms.
//
// Its particular service is the pair of bounds of a partial digit text: the
// first instant that the text can begin (bSetKSDateTimeMin, bSetKSTimeMin)
// and the first instant after every instant that it can begin
// (bSetKSDateTimeMax, bSetKSTimeMax). A search for values that start with a
// text becomes the range lower <= x < upper.
//
// The empty value: year 0 (years since 1900 = -1900), January, day 1,
// 00:00:00.000, day of week and day of year -1. To reset means to set those
// fields, leaving the daylight-saving flag as it is. Leap years follow the
// Gregorian rule alone.
#pragma once

#include <ctime>

#include "runtime/WinApiTime.h"

class CDateTime;
class CTString;

class CXTime {
 public:
  CXTime();
  CXTime(const CXTime& other) = default;
  CXTime& operator=(const CXTime& other) = default;
  // Month <= 0 gives January and day <= 0 gives 1; milliseconds 0.
  CXTime(int year, int month, int day, int hour, int minute, int second, int dst);
  CXTime(const SYSTEMTIME& st, int dst);
  // MS-DOS date and time words.
  CXTime(unsigned short dosDate, unsigned short dosTime, int dst);
  // The local calendar time of `t`; -1 or a failed conversion gives the
  // empty value.
  explicit CXTime(time_t t);
  // The file time as local time; a failed step gives the empty value.
  CXTime(const FILETIME& ft, int dst);
  virtual ~CXTime();

  CXTime& operator=(time_t t);
  void SetTime(const CXTime& other);
  void SetTime(int year, int month, int day, int hour, int minute, int second, int dst);
  void SetTime(const SYSTEMTIME& st, int dst);
  void SetTime(unsigned short dosDate, unsigned short dosTime, int dst);
  void SetTime(time_t t);
  void SetUTCTime(time_t t);
  void SetTime(const FILETIME& ft, int dst);
  void SetTime(const struct tm& fields);  // milliseconds 0
  void SetTime(CDateTime& value);
  void SetTo0();
  // Now, day of week and milliseconds included; day of year and daylight
  // flag -1.
  void SetFromLocalTime();
  void SetFromUTCTime();

  const struct tm& nGetTimeTm() const { return m_stTime; }
  BOOL bGetAsSystemTime(SYSTEMTIME& st) const;
  static void GetAsSystemTime(SYSTEMTIME& st, const struct tm& fields);
  // Hands the fields to the checked setters of the date-time, which take the
  // parts they accept; callers start from an all-zero value.
  void GetKSDateTime(CDateTime* value) const;
  // The fields as local time, converted to a UTC file time; 0 when either
  // step fails.
  BOOL bGetAsFileTime(FILETIME& ft) const;

  // The fields as local time / as UTC, as a calendar time.
  time_t nGetTime32_t() const;
  static time_t s_nGetTime_t(struct tm& fields);
  time_t nGetTime32_t_UTC() const;
  static time_t s_nGetTime_t_UTC(struct tm& fields);
  static void Local2UTC(const struct tm& local, struct tm& utc);
  static void UTC2Local(const struct tm& utc, struct tm& local);

  static time_t nGetCurrentTime();
  static void nGetCurrentTime(SYSTEMTIME* utc);
  static void GetLocalTime(SYSTEMTIME* local);
  // Set the system clock (whole seconds) to this value / to `local`.
  BOOL bInitLocalTime() const;
  static BOOL bSetLocalTime(SYSTEMTIME* local);

  // The first non-zero difference of year, month, day, hours, minutes and
  // seconds; 0 when all are equal.
  static int snCompare(const struct tm* a, const struct tm* b);
  bool operator>(const CXTime& other) const;
  bool operator>=(const CXTime& other) const;

  static void UnixTimeToFileTime(time_t t, FILETIME* ft);
  static time_t FileTimeToUnixTime(const FILETIME& ft);
  // -1 when the fields name no instant of the file-time range.
  static time_t SystemTimeToUnixTime(const SYSTEMTIME& st);
  static BOOL UnixTimeToSystemTime(time_t t, SYSTEMTIME* st);

  // --- Texts out into a string. The first six go through the platform's
  // wide strftime (%Y%m%d, %H%M%S, %H%M, %Y%m%d %H%M%S, then %H%M%S and
  // %Y%m%d%H%M%S followed by the three millisecond digits); a formatting
  // failure gives an empty text.
  void GetKSDate(CTString& out) const;
  void GetKSTimeHHMMSS(CTString& out) const;
  void GetKSTimeHHMM(CTString& out) const;
  void GetKSTimeAAAAMMJJ_HHMMSS(CTString& out) const;
  void GetKSTimeHHMMSSCCm(CTString& out) const;
  void GetKSTimeAAAAMMJJHHMMSSCCm(CTString& out) const;
  void Format(const wchar_t* format, CTString& out) const;
  // DD/MM/YYYY HH:MM:SS,CCC and the same without milliseconds.
  void GetKSTimeReadable(CTString& out) const;
  void GetKSTimeReadableSS(CTString& out) const;
  void FormatToOdbcTimeStamp(CTString& out) const;
  void FormatToOdbcDate(CTString& out) const;
  void FormatToOdbcTime(CTString& out) const;

  // --- Texts out. The buffer forms write fixed-width fields (a value too
  // wide for its field is cut to the field) and need room for the whole
  // text and its NUL: 9 characters for a date, 10 for a time, 22 for the SQL
  // Server form, 17, 19 and 31 for the ODBC date, time and timestamp.
  // Any strftime format into `out` of 256 characters; an empty text when
  // the result does not fit. Returns the length.
  int Format(const wchar_t* format, wchar_t* out) const;
  void GetKSDate(wchar_t* out) const;  // YYYYMMDD
  void GetKSDate(char* out) const;
  void GetKSTime(wchar_t* out) const;  // HHMMSSCCC
  void GetKSTime(char* out) const;
  void FormatToOdbcTimeStamp(wchar_t* out) const;
  void FormatToOdbcDate(wchar_t* out) const;
  void FormatToOdbcTime(wchar_t* out) const;
  void FormatToSQLServerTimeStamp(wchar_t* out) const;

  // --- Texts in. Each resets first and answers 0 for a text it refuses,
  // which leaves the reset value: a text that holds anything but digits
  // (and one space after the date of a date-time), or a field out of range.
  // Exactly 8 digits; month 00 gives January and day 00 gives 1.
  BOOL bSetKSDate(const wchar_t* text);
  // At least 4 digits: hours, minutes, from 6 the seconds; 8 give the
  // milliseconds from two digits (tens), 9 or more from three.
  BOOL bSetKSTime(const wchar_t* text);
  // YYYYMMDD[ ]HHMMSS then 2 (tens) or 3 millisecond digits, or none.
  BOOL bSetKSDateTime(const char* text, int dst);
  BOOL bSetKSDateTime(const wchar_t* text, int dst);

  // The bounds of a partial text, digit pairs cut in half completed with 0.
  // The lower bound of a time text sets only the fields that the text
  // reaches and the daylight flag; that of a date-time text resets first
  // (an empty text is the empty value) and sets the daylight flag only when
  // the text reaches the time. An upper bound is 0, with the value reset,
  // when no later instant exists (for example the texts 9999, 2 or 23).
  BOOL bSetKSDateTimeMin(const wchar_t* text, int dst);
  BOOL bSetKSTimeMin(const wchar_t* text, int dst);
  BOOL bSetKSDateTimeMax(const wchar_t* text, int dst);
  BOOL bSetKSTimeMax(const wchar_t* text, int dst);

  // Days of month 1-12 of a year; -1 for any other month.
  static int nGetDayInMonth(int year, int month);
  // From a partial date text (missing digits 0, month 0 taken as 1); -1
  // when the text holds a non-digit there.
  static int nGetDayInMonth(const wchar_t* text);
  static BOOL bBissextile(int year);
  static BOOL bBissextile(const wchar_t* text);

  struct tm m_stTime;
  int m_nMilli;  // 0-999

 private:
  void _Reset();
};
