/*
 * Holds a calendar date with a time of day in milliseconds, and a signed duration in milliseconds,
 * and converts both to and from fixed-width digit texts, binary buffers and SYSTEMTIME. Calendar
 * arithmetic goes through one continuous day number: a date becomes a number, the number is
 * shifted or subtracted, and the result is split back into day, month and year. The part setters
 * check ranges and shorten the day to fit the month, while Set and the plain binary reader store
 * what they are given. Durations are written and parsed as a day count followed by fixed two-digit
 * fields and a fraction.
 */
#include "hostvalues/datetime.h"

#include <climits>
#include <cstring>
#include <cwchar>

#include "hostvalues/FixedDigits.h"
#include "hostvalues/UTCLocal.h"
#include "runtime/KSBIN.h"
#include "runtime/STR.h"
#include "runtime/Tstring.h"
#include "runtime/XYString.h"

namespace {

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kMsPerMinute = 60 * kMsPerSecond;
constexpr int64_t kMsPerHour = 60 * kMsPerMinute;
constexpr int64_t kMsPerDay = 24 * kMsPerHour;

// Day numbers: the offset that makes 1 January 1800 day 1, and the one that
// joins the Julian count of the years before 1583 to the Gregorian count
// without a gap or an overlap.
constexpr int kGregorianOffset = 657071;
// With both offsets, 31 December 1582 is day -79258 and 1 January 1583 is day -79257, so
// differences across the change of calendar stay exact.
constexpr int kJulianOffset = 657083;
constexpr int kFirstGregorianYear = 1583;
constexpr int kDayNumberOf1970 = 62092;
// Year 1 contributes no earlier years or leap days, so its first day is 1 minus the Julian offset,
// -657082. Both bounds must follow if an offset changes.
constexpr int kFirstDayNumber = 1 - kJulianOffset;  // 1 January 1
constexpr int kLastDayNumber = 2994988;             // 31 December 9999

// Dates are laid out as YYYYMMDD and times as HHMMSSmmm, without separators. The field positions
// passed to GetPropDateTime throughout rely on this layout.
constexpr int kDateTextLength = 8;
constexpr int kTimeTextLength = 9;
constexpr int kDateTimeTextLength = kDateTextLength + kTimeTextLength;

// C++ division truncates toward zero; these two round down instead, so the remainder has the sign
// of b. For example FloorDiv(-1, 12) is -1 and FloorMod(-1, 12) is 11, which is what backward
// shifts of months and milliseconds need.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0 && ((a < 0) != (b < 0))) ? 1 : 0); }
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

// Days of the months before `month` in a common year; months outside 1-12
// count none before January and the whole year after December.
int DaysBeforeMonth(int month) {
  static const int kCumulative[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
  if (month < 1) return 0;
  if (month > 12) return 365;
  return kCumulative[month - 1];
}

// Counts the days of the full years before `year`, then the months before `month`, then the day.
// For 1 January 1970, 1 + 365 * 1969 + 492 gives 719178; the century terms -19 + 4 and the offset
// bring it to 62092. Nothing is validated, so impossible dates still yield a number; callers that
// need a real date go through __bDateVersEntier.
int DayNumberUnchecked(int day, int month, int year) {
  const int64_t y = year - 1;
  int64_t n = day + 365 * y + FloorDiv(y, 4) + DaysBeforeMonth(month);
  // The month table is for common years, so the leap day is added only once February has passed.
  if (month > 2 && CDateTimeBase::__nBissextile(year)) ++n;
  if (year >= kFirstGregorianYear) {
    n += -FloorDiv(y, 100) + FloorDiv(y, 400) - kGregorianOffset;
  } else {
    n -= kJulianOffset;
  }
  return static_cast<int>(n);
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
// Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return.
bool IsBlank(int c) { return c == ' ' || (c >= 9 && c <= 13); }

// Reads an optionally signed integer from `len` characters at `pos`, skipping leading blanks and
// stopping at the first non-digit. Null or empty text and an invalid position give 0. If the text
// ends inside the field, a zero `scale` gives 0, while a non-zero one treats the absent digits as
// trailing zeros: a lone "5" in a three-digit millisecond field reads as 500.
template <class CharT>
int GetPropDateTime(const CharT* text, int pos, int len, int scale) {
  if (text == nullptr || text[0] == 0 || pos < 0 || len <= 0) return 0;
  const int64_t fieldEnd = static_cast<int64_t>(pos) + len;
  // The scan starts at the beginning of the text, not at `pos`, so that a terminator lying before
  // the field is noticed and nothing beyond it is read.
  int64_t available = 0;
  while (available < fieldEnd && text[available] != 0) ++available;
  int missing = 0;
  if (available < fieldEnd) {
    if (scale == 0 || pos >= available) return 0;
    missing = static_cast<int>(fieldEnd - available);
  }
  int64_t i = pos;
  while (i < available && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < available && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < available && IsDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at each digit keeps the 64-bit value from overflowing however long the field is.
    if (value > INT_MAX) value = INT_MAX;
  }
  // The bound is tested before each multiplication, so the product still fits 64 bits; the cap
  // that follows brings it back into int range.
  for (int k = 0; k < missing && value != 0 && value <= INT_MAX; ++k) value *= 10;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(negative ? -value : value);
}

// Writes `value` into a field of a text of `total` characters, so `out` needs room for `total` +
// 1. A field that does not fit is not written; everything from `pos` to the end becomes '0'
// instead. A negative `pos` leaves only the terminator to be written, and a negative `total`
// leaves the buffer untouched.
template <class CharT>
void SetPropDateTimeT(CharT* out, int pos, int len, int value, int total) {
  if (total < 0) return;
  if (pos >= 0 && len > 0 && static_cast<int64_t>(pos) + len <= total) {
    WriteFixedDigits(out + pos, value, len);
  } else if (pos >= 0) {
    for (int i = pos; i < total; ++i) out[i] = '0';
  }
  out[total] = 0;
}

// The 17-character text of a value, without NUL.
template <class CharT>
void FillDateTimeText(const CDateTimeBase& v, CharT* out) {
  // The time splits by division: 45296789 gives 12 hours, 34 minutes, 56 seconds and 789
  // milliseconds. Hours are not reduced modulo 24, as the stored value is expected to stay below
  // one day.
  const int64_t t = v.m_nMilliJour;
  out = WriteFixedDigits(out, v.m_wAnnee, 4);
  out = WriteFixedDigits(out, v.m_byMois, 2);
  out = WriteFixedDigits(out, v.m_byJour, 2);
  out = WriteFixedDigits(out, t / kMsPerHour, 2);
  out = WriteFixedDigits(out, t / kMsPerMinute % 60, 2);
  out = WriteFixedDigits(out, t / kMsPerSecond % 60, 2);
  WriteFixedDigits(out, t % 1000, 3);
}

// Builds the full text first and copies a slice, so the date, time and combined forms cannot
// diverge. `n` is clamped to 0 through `limit` and excludes the terminator, hence `out` needs up
// to `limit` + 1 characters.
template <class CharT>
void CopyTextPart(const CDateTimeBase& v, CharT* out, int from, int n, int limit) {
  CharT text[kDateTimeTextLength];
  FillDateTimeText(v, text);
  if (n < 0) n = 0;
  if (n > limit) n = limit;
  for (int i = 0; i < n; ++i) out[i] = text[from + i];
  out[n] = 0;
}

// Adds up the fields without checking their ranges. The milliseconds alone are read with a scale,
// so "1234567" means 12:34:56.700, whereas an incomplete hour, minute or second field counts as 0.
template <class CharT>
int64_t TimeOfDayFromText(const CharT* text) {
  return GetPropDateTime(text, 0, 2, 0) * kMsPerHour + GetPropDateTime(text, 2, 2, 0) * kMsPerMinute +
         GetPropDateTime(text, 4, 2, 0) * kMsPerSecond + GetPropDateTime(text, 6, 3, 1);
}

// Null and empty texts are equal to each other and sort before any other text. Otherwise only the
// common length is compared: "20240131" equals "20240131120000000", which lets a bare date match
// any time on that day.
int CompareTexts(const wchar_t* a, const wchar_t* b) {
  const bool aEmpty = a == nullptr || a[0] == 0;
  const bool bEmpty = b == nullptr || b[0] == 0;
  if (aEmpty || bEmpty) return aEmpty == bEmpty ? 0 : (aEmpty ? -1 : 1);
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
  }
  return 0;
}

// ISO weekday (Monday 1) of a Julian Day Number.
int IsoWeekdayOfJulianDay(int julianDay) { return static_cast<int>(FloorMod(julianDay, 7)) + 1; }

// The Julian Day Number of the Monday that starts ISO week 1 of `year`.
int StartOfIsoWeekOne(int year) {
  // ISO week 1 is the week containing 4 January. In 2024 that day is a Thursday, weekday 4, so
  // stepping back 3 days reaches Monday 1 January.
  const int fourth = CDateTimeBase::s_nVersJourJulien(4, 1, year);
  return fourth - (IsoWeekdayOfJulianDay(fourth) - 1);
}

}  // namespace

const uint8_t CDateTimeBase::ms_pbyNbJoursMois[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const uint8_t CDateTimeBase::ms_pbyNbJoursMoisBissextile[12] = {31, 29, 31, 30, 31, 30,
                                                                31, 31, 30, 31, 30, 31};
const wchar_t* const CDateTimeBase::ms_pcszValeurInitDate = L"";
const wchar_t* const CDateTimeBase::ms_pcszValeurInitTime = L"0000";

// ---------------------------------------------------------------- setting

void CDateTimeBase::InitDate() {
  m_byJour = 0;
  m_byMois = 0;
  m_wAnnee = 0;
  m_nMilliJour = 0;
}

// Uses &= rather than a short-circuit, so every part is attempted; a rejected part keeps its
// former value and the result is FALSE. Year and month go before the day because each setter trims
// the day to the month: setting day 31 while an old February was still in place would cut it
// short.
BOOL CDateTimeBase::InitDate(const SYSTEMTIME* st) {
  BOOL all = bModifieAnnee(st->wYear);
  all &= bModifieMois(st->wMonth);
  all &= bModifieJour(st->wDay);
  all &= bModifieHeure(st->wHour);
  all &= bModifieMinute(st->wMinute);
  all &= bModifieSeconde(st->wSecond);
  all &= bModifieMilli(st->wMilliseconds);
  return all;
}

// Stores the parts unchecked, narrowing them to the field sizes; unlike the bModifie setters it
// neither rejects a value nor trims the day.
void CDateTimeBase::Set(int year, int month, int day, int hour, int minute, int second, int milliseconds) {
  m_wAnnee = static_cast<uint16_t>(year);
  m_byMois = static_cast<uint8_t>(month);
  m_byJour = static_cast<uint8_t>(day);
  m_nMilliJour = static_cast<int32_t>(hour * kMsPerHour + minute * kMsPerMinute + second * kMsPerSecond +
                                      milliseconds);
}

// Shortens the day to the last one of the month, never lengthens it. A zero day or year means the
// date is not fully set, and a month outside 1-12 has length 0, so in those cases the day is left
// alone.
void CDateTimeBase::__nRectifieFinMois() {
  if (m_byJour == 0 || m_wAnnee == 0) return;
  const int length = s_nGetNbJourMois(m_byMois, m_wAnnee);
  if (length != 0 && m_byJour > length) m_byJour = static_cast<uint8_t>(length);
}

// Changing the year can alter the day: 29 February 2024 moved to 2023 becomes 28 February.
BOOL CDateTimeBase::bModifieAnnee(int year) {
  if (year < 1 || year > 9999) return FALSE;
  m_wAnnee = static_cast<uint16_t>(year);
  __nRectifieFinMois();
  return TRUE;
}

BOOL CDateTimeBase::bModifieMois(int month) {
  if (month < 1 || month > 12) return FALSE;
  m_byMois = static_cast<uint8_t>(month);
  __nRectifieFinMois();
  return TRUE;
}

// A day of 31 is accepted for any month and then trimmed, so 31 in April stores 30 and still
// returns TRUE.
BOOL CDateTimeBase::bModifieJour(int day) {
  if (day < 1 || day > 31) return FALSE;
  m_byJour = static_cast<uint8_t>(day);
  __nRectifieFinMois();
  return TRUE;
}

namespace {
// Replaces one part of a time of day, keeping the others.
int32_t ReplaceTimePart(int32_t timeOfDay, int64_t value, int64_t unit, int64_t modulo) {
  // Only the difference between the new and old part is added, which leaves the other parts
  // intact. Setting the minute of 45296789 (12:34:56.789) to 5 adds (5 - 34) * 60000 and gives
  // 43556789, or 12:05:56.789. Hours pass a modulo of 0 because no larger unit sits above them.
  const int64_t t = timeOfDay;
  const int64_t old = modulo > 0 ? t / unit % modulo : t / unit;
  return static_cast<int32_t>(t + (value - old) * unit);
}
}  // namespace

BOOL CDateTimeBase::bModifieHeure(int hour) {
  if (hour < 0 || hour > 23) return FALSE;
  m_nMilliJour = ReplaceTimePart(m_nMilliJour, hour, kMsPerHour, 0);
  return TRUE;
}

BOOL CDateTimeBase::bModifieMinute(int minute) {
  if (minute < 0 || minute > 59) return FALSE;
  m_nMilliJour = ReplaceTimePart(m_nMilliJour, minute, kMsPerMinute, 60);
  return TRUE;
}

BOOL CDateTimeBase::bModifieSeconde(int second) {
  if (second < 0 || second > 59) return FALSE;
  m_nMilliJour = ReplaceTimePart(m_nMilliJour, second, kMsPerSecond, 60);
  return TRUE;
}

BOOL CDateTimeBase::bModifieMilli(int milliseconds) {
  if (milliseconds < 0 || milliseconds > 999) return FALSE;
  m_nMilliJour = ReplaceTimePart(m_nMilliJour, milliseconds, 1, 1000);
  return TRUE;
}

void CDateTimeBase::InitDateCourante() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  InitDate(&now);
}

void CDateTimeBase::InitDateCouranteUTC() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  Set(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
}

// ---------------------------------------------------------------- texts

int CDateTimeBase::nVersDate(char* out, int n) const {
  CopyTextPart(*this, out, 0, n, kDateTextLength);
  return 0;
}
int CDateTimeBase::nVersDate(wchar_t* out, int n) const {
  CopyTextPart(*this, out, 0, n, kDateTextLength);
  return 0;
}
int CDateTimeBase::nVersHeure(char* out, int n) const {
  CopyTextPart(*this, out, kDateTextLength, n, kTimeTextLength);
  return 0;
}
int CDateTimeBase::nVersHeure(wchar_t* out, int n) const {
  CopyTextPart(*this, out, kDateTextLength, n, kTimeTextLength);
  return 0;
}
void CDateTimeBase::VersChaine(char* out, int n) const { CopyTextPart(*this, out, 0, n, kDateTimeTextLength); }
void CDateTimeBase::VersChaine(wchar_t* out, int n) const {
  CopyTextPart(*this, out, 0, n, kDateTimeTextLength);
}

void CDateTimeBase::VersChaine(CTString* out) const {
  wchar_t text[kDateTimeTextLength + 1];
  VersChaine(text, kDateTimeTextLength);
  out->Set(text);
}

CTString CDateTimeBase::VersChaine() const {
  CTString text;
  VersChaine(&text);
  return text;
}

CTString CDateTimeBase::VersChaineFormate() const {
  const int64_t t = m_nMilliJour;
  // Fields are not zero-padded here, unlike the other texts: 2024-1-5 9:3:7,45. The 64-bit
  // quotients are cast because %d expects an int.
  return CTStringFormat(L"%d-%d-%d %d:%d:%d,%d", m_wAnnee, m_byMois, m_byJour, static_cast<int>(t / kMsPerHour),
                        static_cast<int>(t / kMsPerMinute % 60), static_cast<int>(t / kMsPerSecond % 60),
                        static_cast<int>(t % 1000));
}

wchar_t* CDateTimeBase::pszCreeChaine() const {
  wchar_t text[kDateTimeTextLength + 1];
  VersChaine(text, kDateTimeTextLength);
  return STR_pszCreateW(text);
}

namespace {
// At most `limit` bytes of a binary buffer as a NUL-terminated text of
// `limit` + 1 characters.
template <class CharT>
void BinaryText(const CKSBIN* in, int limit, CharT* text) {
  // Bytes are copied one to one with no character-set conversion, which is enough for digits and
  // signs. Characters after the terminator stay uninitialised, so readers must not index past it.
  int length = in->nGetLongueur();
  if (length > limit) length = limit;
  const BYTE* bytes = in->pbyGet();
  for (int i = 0; i < length; ++i) text[i] = static_cast<CharT>(bytes[i]);
  text[length] = 0;
}
}  // namespace

int CDateTimeBase::nVersChaine(CXYString<wchar_t>* out) const {
  wchar_t text[kDateTimeTextLength + 1];
  VersChaine(text, kDateTimeTextLength);
  return out->nAffecteConversion(text, kDateTimeTextLength);
}

int CDateTimeBase::nVersBinaire(CKSBIN* out, unsigned options) const {
  char text[kDateTimeTextLength + 1];
  VersChaine(text, kDateTimeTextLength);
  return out->nAssign(text, kDateTimeTextLength, options);
}

// Lenient reader: a field that cannot be read becomes 0 and no range is checked.
// nDepuisBinaireValide is the strict counterpart.
void CDateTimeBase::DepuisBinaire(const CKSBIN* in, unsigned) {
  char text[kDateTimeTextLength + 1];
  BinaryText(in, kDateTimeTextLength, text);
  m_wAnnee = static_cast<uint16_t>(GetPropDateTime(text, 0, 4, 0));
  m_byMois = static_cast<uint8_t>(GetPropDateTime(text, 4, 2, 0));
  m_byJour = static_cast<uint8_t>(GetPropDateTime(text, 6, 2, 0));
  m_nMilliJour = 0;
  // The length test guards the pointer: with a shorter text, the ninth character would lie beyond
  // the terminator in uninitialised storage.
  if (std::strlen(text) > kDateTextLength) __SetPartieHeure(text + kDateTextLength);
}

int CDateTimeBase::nDepuisBinaireValide(const CKSBIN* in, unsigned) {
  char text[kDateTimeTextLength + 1];
  BinaryText(in, kDateTimeTextLength, text);
  // Parsing goes into a copy, so a bad date (110) or a bad time (111) leaves this object
  // unchanged.
  CDateTimeBase read = *this;
  // The date must be checked first: its success proves that eight digits are present, so the time
  // pointer on the following line starts at or before the terminator.
  if (!read.__bSetPartieDateValide(text)) return 110;
  if (!read.__bSetPartieHeureValide(text + kDateTextLength)) return 111;
  *this = read;
  return 0;
}

void CDateTimeBase::__SetPartieHeure(const char* text) {
  m_nMilliJour = static_cast<int32_t>(TimeOfDayFromText(text));
}
void CDateTimeBase::__SetPartieHeure(const wchar_t* text) {
  m_nMilliJour = static_cast<int32_t>(TimeOfDayFromText(text));
}

BOOL CDateTimeBase::__bSetPartieDateValide(const char* text) {
  if (text == nullptr) return FALSE;
  for (int i = 0; i < kDateTextLength; ++i) {
    if (!IsDigit(text[i])) return FALSE;  // also stops at a NUL: fewer than 8 characters
  }
  const int year = GetPropDateTime(text, 0, 4, 0);
  const int month = GetPropDateTime(text, 4, 2, 0);
  const int day = GetPropDateTime(text, 6, 2, 0);
  // s_nGetNbJourMois applies the leap rule for the given year, so 20230229 is refused and 20240229
  // accepted.
  if (month < 1 || month > 12 || day < 1 || day > s_nGetNbJourMois(month, year)) return FALSE;
  m_wAnnee = static_cast<uint16_t>(year);
  m_byMois = static_cast<uint8_t>(month);
  m_byJour = static_cast<uint8_t>(day);
  return TRUE;
}

// Accepts an absent time as midnight, or 2, 4, 6, 7, 8 or 9 digits: hours, then minutes, then
// seconds, then a fraction. The object changes only when the whole time is valid.
BOOL CDateTimeBase::__bSetPartieHeureValide(const char* text) {
  if (text == nullptr || text[0] == 0) {
    m_nMilliJour = 0;
    return TRUE;
  }
  // Counting may run to ten digits, one more than a time can hold, which is how an overlong run is
  // recognised.
  int run = 0;
  while (run <= kTimeTextLength && text[run] != 0 && IsDigit(text[run])) ++run;
  // A non-digit within the first six characters makes the text no time.
  if (run < 6 && text[run] != 0) return FALSE;
  if (run == 1 || run == 3 || run == 5 || run > kTimeTextLength) return FALSE;
  const int hour = GetPropDateTime(text, 0, 2, 0);
  const int minute = run >= 4 ? GetPropDateTime(text, 2, 2, 0) : 0;
  const int second = run >= 6 ? GetPropDateTime(text, 4, 2, 0) : 0;
  int milliseconds = 0;
  // Absent fraction digits count as zeros on the right, so 7 digits ending in 7 mean 700
  // milliseconds.
  for (int i = 6; i < 9; ++i) milliseconds = milliseconds * 10 + (i < run ? text[i] - '0' : 0);
  if (hour > 23 || minute > 59 || second > 59) return FALSE;
  m_nMilliJour = static_cast<int32_t>(hour * kMsPerHour + minute * kMsPerMinute + second * kMsPerSecond +
                                      milliseconds);
  return TRUE;
}

int CDateTimeBase::nGetPropDateTime(const char* text, int pos, int len, int scale) {
  return GetPropDateTime(text, pos, len, scale);
}
int CDateTimeBase::nGetPropDateTime(const wchar_t* text, int pos, int len, int scale) {
  return GetPropDateTime(text, pos, len, scale);
}
void CDateTimeBase::SetPropDateTime(char* out, int pos, int len, int value, int total) {
  SetPropDateTimeT(out, pos, len, value, total);
}
void CDateTimeBase::SetPropDateTime(wchar_t* out, int pos, int len, int value, int total) {
  SetPropDateTimeT(out, pos, len, value, total);
}

// wDayOfWeek is not written, so it keeps whatever the caller's structure held.
int CDateTimeBase::nVersSysteme(SYSTEMTIME* st) const {
  const int64_t t = m_nMilliJour;
  st->wYear = m_wAnnee;
  st->wMonth = m_byMois;
  st->wDay = m_byJour;
  st->wHour = static_cast<WORD>(t / kMsPerHour);
  st->wMinute = static_cast<WORD>(t / kMsPerMinute % 60);
  st->wSecond = static_cast<WORD>(t / kMsPerSecond % 60);
  st->wMilliseconds = static_cast<WORD>(t % 1000);
  return 0;
}

// Clearing the structure first leaves the time at midnight; nHeureVersSysteme likewise leaves the
// date fields at zero.
int CDateTimeBase::nDateVersSysteme(const wchar_t* text, SYSTEMTIME* st) {
  *st = SYSTEMTIME{};
  st->wYear = static_cast<WORD>(GetPropDateTime(text, 0, 4, 0));
  st->wMonth = static_cast<WORD>(GetPropDateTime(text, 4, 2, 0));
  st->wDay = static_cast<WORD>(GetPropDateTime(text, 6, 2, 0));
  return 0;
}

int CDateTimeBase::nHeureVersSysteme(const wchar_t* text, SYSTEMTIME* st) {
  *st = SYSTEMTIME{};
  st->wHour = static_cast<WORD>(GetPropDateTime(text, 0, 2, 0));
  st->wMinute = static_cast<WORD>(GetPropDateTime(text, 2, 2, 0));
  st->wSecond = static_cast<WORD>(GetPropDateTime(text, 4, 2, 0));
  st->wMilliseconds = static_cast<WORD>(GetPropDateTime(text, 6, 3, 1));
  return 0;
}

// The date decides first and the time only breaks ties. Times are compared as unsigned, so a
// negative one would sort after every valid time.
int CDateTimeBase::nCompare(const CDateTimeBase* a, const CDateTimeBase* b) {
  const int byDate = s_nCompareDateSeule(a, b);
  if (byDate != 0) return byDate;
  const uint32_t ta = static_cast<uint32_t>(a->m_nMilliJour);
  const uint32_t tb = static_cast<uint32_t>(b->m_nMilliJour);
  return ta < tb ? -1 : (ta > tb ? 1 : 0);
}

int CDateTimeBase::s_nCompareDateSeule(const CDateTimeBase* a, const CDateTimeBase* b) {
  const uint32_t da = a->dwGetDateWord();
  const uint32_t db = b->dwGetDateWord();
  return da < db ? -1 : (da > db ? 1 : 0);
}

// Compares over the shorter length, so an 8-character `text` tests the date alone, and an empty or
// null one ranks below this value.
int CDateTimeBase::nCompare(const CDateTimeBase* a, const wchar_t* text) {
  wchar_t own[kDateTimeTextLength + 1];
  a->VersChaine(own, kDateTimeTextLength);
  return nCompareDate(own, text);
}

int CDateTimeBase::nCompareDate(const wchar_t* a, const wchar_t* b) { return CompareTexts(a, b); }
int CDateTimeBase::nCompareHeure(const wchar_t* a, const wchar_t* b) { return CompareTexts(a, b); }

// ---------------------------------------------------------------- calendar

int CDateTimeBase::__nBissextile(int year) {
  if (year % 4 != 0) return 0;
  return (year < kFirstGregorianYear || year % 100 != 0 || year % 400 == 0) ? 1 : 0;
}

// Returns 0 for a month outside 1-12, which __nRectifieFinMois relies on to leave the day
// untouched.
int CDateTimeBase::s_nGetNbJourMois(int month, int year) {
  if (month < 1 || month > 12) return 0;
  return (__nBissextile(year) ? ms_pbyNbJoursMoisBissextile : ms_pbyNbJoursMois)[month - 1];
}

// With `check` set, an invalid date returns FALSE and `number` is not written; without it, any
// values are converted as they stand.
BOOL CDateTimeBase::__bDateVersEntier(int day, int month, int year, int* number, BOOL check) {
  if (check) {
    if (year < 1 || year > 9999 || month < 1 || month > 12) return FALSE;
    if (day < 1 || day > s_nGetNbJourMois(month, year)) return FALSE;
  }
  *number = DayNumberUnchecked(day, month, year);
  return TRUE;
}

BOOL CDateTimeBase::__bEntierVersDate(int number, int* day, int* month, int* year) {
  if (number < kFirstDayNumber || number > kLastDayNumber) return FALSE;
  // The estimate never falls short: every year has at least 365 days.
  int y = (number + kJulianOffset) / 365 + 1;
  // The estimate can overshoot because leap days inflate the count, so the year is capped at the
  // last supported one and then stepped down until its 1 January is not after `number`.
  if (y > 9999) y = 9999;
  while (DayNumberUnchecked(1, 1, y) > number) --y;
  // Day number 1 estimates 657084 / 365 + 1 = 1801, whose 1 January is day 366, so the year steps
  // back to 1800 and `remaining` is 1. Whole months are then subtracted until the rest fits in
  // one.
  int remaining = number - DayNumberUnchecked(1, 1, y) + 1;
  int m = 1;
  while (remaining > s_nGetNbJourMois(m, y)) remaining -= s_nGetNbJourMois(m++, y);
  *day = remaining;
  *month = m;
  *year = y;
  return TRUE;
}

// An invalid date gives 0, which is also the number of 31 December 1799; nVersEntier tells the two
// apart through its result code.
int CDateTimeBase::s_nDateVersEntier(int day, int month, int year) {
  int number = 0;
  return __bDateVersEntier(day, month, year, &number, TRUE) ? number : 0;
}

int CDateTimeBase::nVersEntier(int* number) const {
  return __bDateVersEntier(m_byJour, m_byMois, m_wAnnee, number, TRUE) ? 0 : 110;
}

int CDateTimeBase::nGetJourDeLaSemaine() const {
  const int64_t number = DayNumberUnchecked(m_byJour, m_byMois, m_wAnnee);
  // Adding the offset back gives a count whose remainder by 7 is 0 on Sunday. For 1 January 1970,
  // 62092 + 657071 leaves 4, a Thursday.
  return static_cast<int>(FloorMod(number + kGregorianOffset, 7));
}

int CDateTimeBase::nGetJourDansAnnee() const {
  // 1 March 2024 gives 59 + 1 + 1 = 61.
  return DaysBeforeMonth(m_byMois) + ((m_byMois > 2 && __nBissextile(m_wAnnee)) ? 1 : 0) + m_byJour;
}

int CDateTimeBase::s_nVersJourJulien(int day, int month, int year) {
  // Here the calendar changes in October 1582, not in 1583 as for the day numbers, so the two
  // counts must not be mixed for earlier dates.
  const bool julian = year < 1582 || (year == 1582 && (month < 10 || (month == 10 && day < 5)));
  // The days 5 to 14 October 1582 do not exist in the Gregorian calendar; they all map to the
  // 15th, the day after 4 October.
  if (year == 1582 && month == 10 && day >= 5 && day <= 14) day = 15;
  // The year is shifted to begin in March, which puts the leap day last and lets (153 * m + 2) / 5
  // count the days of the months before it. January and February therefore belong to the previous
  // year: 1 January 2024 uses a = 1, y = 6823, m = 10 and gives 2460311.
  const int a = (14 - month) / 12;
  const int y = year + 4800 - a;
  const int m = month + 12 * a - 3;
  if (julian) return day + (153 * m + 2) / 5 + 365 * y + y / 4 - 32083;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

int CDateTimeBase::nVersJourJulien() const { return s_nVersJourJulien(m_byJour, m_byMois, m_wAnnee); }

void CDateTimeBase::VersISO8601YWD(int& year, int& week, int& weekday) const {
  // Turns Sunday 0 into 7 and keeps Monday to Saturday as 1 to 6.
  weekday = (nGetJourDeLaSemaine() + 6) % 7 + 1;
  const int julianDay = nVersJourJulien();
  year = m_wAnnee;
  int start = StartOfIsoWeekOne(year);
  // The first days of January may still belong to the last week of the previous ISO year, whose
  // week 1 then becomes the origin.
  if (julianDay < start) start = StartOfIsoWeekOne(--year);
  week = (julianDay - start) / 7 + 1;
  // Only the last weeks can reach into the next ISO year. 30 December 2024 first computes as week
  // 53, but week 1 of 2025 starts that very day, so the result is 2025, week 1.
  if (week >= 51) {
    const int next = StartOfIsoWeekOne(year + 1);
    if (julianDay >= next) {
      week = (julianDay - next) / 7 + 1;
      ++year;
    }
  }
}

// ---------------------------------------------------------------- arithmetic

BOOL CDateTimeBase::bDecaleJour(int days) {
  // With an empty date there is nothing to shift, and success is returned so that bDecaleMilli can
  // still move a time on its own, wrapping at midnight.
  if (dwGetDateWord() == 0) return TRUE;
  int number = 0;
  if (!__bDateVersEntier(m_byJour, m_byMois, m_wAnnee, &number, TRUE)) return FALSE;
  // Adding in 64 bits keeps a large `days` from overflowing before the range test.
  const int64_t target = static_cast<int64_t>(number) + days;
  if (target < kFirstDayNumber || target > kLastDayNumber) return FALSE;
  int day = 0;
  int month = 0;
  int year = 0;
  if (!__bEntierVersDate(static_cast<int>(target), &day, &month, &year)) return FALSE;
  m_byJour = static_cast<uint8_t>(day);
  m_byMois = static_cast<uint8_t>(month);
  m_wAnnee = static_cast<uint16_t>(year);
  return TRUE;
}

BOOL CDateTimeBase::bDecaleMilli(int64_t milliseconds) {
  // Reducing the shift to less than a day before adding avoids overflow for any 64-bit amount.
  // Moving 01:00 back two hours gives t = -3600000, hence one day back and 82800000, which is
  // 23:00.
  const int64_t t = static_cast<int64_t>(m_nMilliJour) + milliseconds % kMsPerDay;
  const int64_t days = milliseconds / kMsPerDay + FloorDiv(t, kMsPerDay);
  if (days < INT_MIN || days > INT_MAX) return FALSE;
  // The date moves first, so if it would leave the supported range the time is still unchanged.
  if (!bDecaleJour(static_cast<int>(days))) return FALSE;
  m_nMilliJour = static_cast<int32_t>(FloorMod(t, kMsPerDay));
  return TRUE;
}

BOOL CDateTimeBase::bDecaleMois(int months) {
  if (m_byMois < 1 || m_byMois > 12) return FALSE;
  // Months are counted from 0 for the division: January less one month gives -1, hence one year
  // back and month 12.
  const int64_t total = static_cast<int64_t>(m_byMois) - 1 + months;
  const int64_t years = FloorDiv(total, 12);
  if (years < INT_MIN || years > INT_MAX) return FALSE;
  CDateTimeBase moved = *this;
  moved.m_byMois = static_cast<uint8_t>(FloorMod(total, 12) + 1);
  // Called even for zero years, because it also checks the year and trims the day: 31 January 2024
  // plus one month becomes 29 February. Working on a copy leaves this object unchanged on failure.
  if (!moved.bDecaleAnnee(static_cast<int>(years))) return FALSE;
  *this = moved;
  return TRUE;
}

BOOL CDateTimeBase::bDecaleAnnee(int years) {
  if (m_wAnnee < 1 || m_wAnnee > 9999) return FALSE;
  const int64_t year = static_cast<int64_t>(m_wAnnee) + years;
  if (year < 1 || year > 9999) return FALSE;
  m_wAnnee = static_cast<uint16_t>(year);
  __nRectifieFinMois();
  return TRUE;
}

// Computes a minus b, negative when a is earlier. Either date being invalid returns 110 and leaves
// `duration` unwritten.
int CDateTimeBase::nCalculeDuree(const CDateTimeBase* a, const CDateTimeBase* b, CDureeBase* duration) {
  int na = 0;
  int nb = 0;
  if (a->nVersEntier(&na) != 0 || b->nVersEntier(&nb) != 0) return 110;
  duration->m_llDuree = (static_cast<int64_t>(na) - nb) * kMsPerDay +
                        (static_cast<int64_t>(a->m_nMilliJour) - b->m_nMilliJour);
  return 0;
}

// Counts calendar days only; the times of day are ignored, so 23:59 to 00:01 the next day is a
// full day.
BOOL CDateTimeBase::bCalculeDiffJour(const CDateTimeBase* a, const CDateTimeBase* b, int* days) {
  int na = 0;
  int nb = 0;
  if (a->nVersEntier(&na) != 0 || b->nVersEntier(&nb) != 0) return FALSE;
  *days = na - nb;
  return TRUE;
}

int64_t CDateTimeBase::VersMsDepuis1Janvier1970() const {
  // The date is not validated, and dates before 1970 give negative results. 2 January 1970 at
  // midnight gives (62093 - 62092) * 86400000.
  const int64_t number = DayNumberUnchecked(m_byJour, m_byMois, m_wAnnee);
  return (number - kDayNumberOf1970) * kMsPerDay + m_nMilliJour;
}

__time32_t CDateTimeBase::VersTime32() const {
  // The division truncates toward zero, so -1500 milliseconds becomes -1 second.
  return static_cast<__time32_t>(VersMsDepuis1Janvier1970() / 1000);
}

namespace {
// Builds the converted value in a copy and assigns it only if the conversion succeeds and each
// resulting part is in range, so a failure leaves `value` as it was.
BOOL ConvertThroughSystemTime(CDateTimeBase* value, BOOL (*convert)(const SYSTEMTIME*, SYSTEMTIME*)) {
  SYSTEMTIME in{};
  SYSTEMTIME out{};
  value->nVersSysteme(&in);
  if (!convert(&in, &out)) return FALSE;
  CDateTimeBase converted = *value;
  if (!converted.InitDate(&out)) return FALSE;
  *value = converted;
  return TRUE;
}
}  // namespace

BOOL CDateTimeBase::bLocal2UTC() { return ConvertThroughSystemTime(this, bLocalVersUTC); }
BOOL CDateTimeBase::bUTC2Local() { return ConvertThroughSystemTime(this, bUTCVersLocal); }

// ---------------------------------------------------------------- durations

const wchar_t* const CDureeBase::ms_pcszFormatAffichageMillieme = L"%d%02d%02d%02d%03d";
const wchar_t* const CDureeBase::ms_cpszFormatAffichageCentieme = L"%d%02d%02d%02d%02d";

int CDureeBase::nCompare(const CDureeBase* a, const CDureeBase* b) {
  return a->m_llDuree < b->m_llDuree ? -1 : (a->m_llDuree > b->m_llDuree ? 1 : 0);
}

namespace {

// Writes the duration text into `out` (room for the longest text: a sign,
// 12 digits of days and 9 more); returns its length.
template <class CharT>
int WriteDuration(int64_t duration, bool hundredths, CharT* out) {
  // The magnitude in unsigned arithmetic: the smallest duration has no
  // positive counterpart.
  uint64_t magnitude = duration < 0 ? 0 - static_cast<uint64_t>(duration) : static_cast<uint64_t>(duration);
  // All later divisions work in this unit. In hundredths, 90061999 milliseconds rounds to 9006200,
  // which is 1 day and 3662 seconds and is written as 101010200.
  const uint64_t unit = hundredths ? 10 : 1;
  // Rounding to hundredths may carry into the seconds and beyond.
  if (hundredths) magnitude = magnitude / 10 + (magnitude % 10 >= 5 ? 1 : 0);
  const uint64_t perSecond = 1000 / unit;
  const uint64_t perDay = static_cast<uint64_t>(kMsPerDay) / unit;
  CharT* p = out;
  // The sign follows the original value, so a small negative duration that rounds to zero
  // hundredths still begins with '-'.
  if (duration < 0) *p++ = '-';
  CharT days[20];
  int count = 0;
  uint64_t d = magnitude / perDay;
  // Digits come out lowest first and are copied back in reverse. The loop runs at least once, so
  // zero days still writes a "0", which ParseDuration requires.
  do {
    days[count++] = static_cast<CharT>('0' + d % 10);
    d /= 10;
  } while (d != 0);
  while (count > 0) *p++ = days[--count];
  const uint64_t rest = magnitude % perDay;
  const uint64_t seconds = rest / perSecond;
  p = WriteFixedDigits(p, static_cast<long long>(seconds / 3600), 2);
  p = WriteFixedDigits(p, static_cast<long long>(seconds / 60 % 60), 2);
  p = WriteFixedDigits(p, static_cast<long long>(seconds % 60), 2);
  p = WriteFixedDigits(p, static_cast<long long>(rest % perSecond), hundredths ? 2 : 3);
  return static_cast<int>(p - out);
}

constexpr int kDurationTextRoom = 24;

bool IsHundredthsFormat(const wchar_t* format) {
  // The pointer test spares a comparison for the class's own constant. Any other format, null
  // included, selects milliseconds; the format string is only a selector here and is not used for
  // printing.
  return format == CDureeBase::ms_cpszFormatAffichageCentieme ||
         (format != nullptr && wcscmp(format, CDureeBase::ms_cpszFormatAffichageCentieme) == 0);
}

// Reads an optional sign, one or more day digits, six time digits and the fraction, returning 112
// and leaving `duration` unwritten for anything else. "1010101999" with three fraction digits is 1
// day, 01:01:01.999, or 90061999.
int ParseDuration(const wchar_t* text, int fractionDigits, int64_t* duration) {
  if (text == nullptr) return 112;
  bool negative = false;
  // The full-width plus and minus signs of Unicode are accepted beside the ASCII ones.
  if (*text == L'+' || *text == L'-' || *text == 0xFF0B || *text == 0xFF0D) {
    negative = *text == L'-' || *text == 0xFF0D;
    ++text;
  }
  const int tailLength = 6 + fractionDigits;
  size_t length = 0;
  while (text[length] != 0) {
    if (!IsDigit(text[length])) return 112;
    ++length;
  }
  if (length < static_cast<size_t>(tailLength) + 1) return 112;
  // The tail has a fixed width, so whatever precedes it is the day count, of any length.
  const size_t dayDigits = length - tailLength;
  uint64_t days = 0;
  for (size_t i = 0; i < dayDigits; ++i) {
    // Checked before multiplying, so that ten times the value plus a digit cannot wrap around.
    if (days > (UINT64_MAX - 9) / 10) return 112;
    days = days * 10 + static_cast<uint64_t>(text[i] - L'0');
  }
  const wchar_t* tail = text + dayDigits;
  auto pair = [tail](int at) { return static_cast<uint64_t>((tail[at] - L'0') * 10 + (tail[at + 1] - L'0')); };
  uint64_t fraction = 0;
  for (int i = 6; i < tailLength; ++i) fraction = fraction * 10 + static_cast<uint64_t>(tail[i] - L'0');
  // Hundredths are brought to milliseconds, the unit in which durations are stored.
  if (fractionDigits == 2) fraction *= 10;
  const uint64_t partOfDay = pair(0) * kMsPerHour + pair(2) * kMsPerMinute + pair(4) * kMsPerSecond + fraction;
  // The smallest duration has one more millisecond than the largest.
  const uint64_t limit = static_cast<uint64_t>(INT64_MAX) + (negative ? 1 : 0);
  // The first test keeps the subtraction from wrapping, and dividing the remaining room by the
  // length of a day avoids the overflow that multiplying `days` could cause.
  if (partOfDay > limit || days > (limit - partOfDay) / static_cast<uint64_t>(kMsPerDay)) return 112;
  const uint64_t magnitude = days * static_cast<uint64_t>(kMsPerDay) + partOfDay;
  *duration = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
  return 0;
}

}  // namespace

void CDureeBase::VersChaine(char (&out)[25]) const {
  const int length = WriteDuration(m_llDuree, false, out);
  out[length] = 0;
}

// `n` counts the terminator. A text that does not fit is not truncated: `out` becomes empty and -1
// is returned, while a non-positive `n` leaves `out` untouched.
int CDureeBase::__nVersChaine(wchar_t* out, const wchar_t* format, int n) const {
  if (n <= 0) return -1;
  wchar_t text[kDurationTextRoom + 1];
  const int length = WriteDuration(m_llDuree, IsHundredthsFormat(format), text);
  if (length >= n) {
    out[0] = 0;
    return -1;
  }
  wmemcpy(out, text, length);
  out[length] = 0;
  return length;
}

wchar_t* CDureeBase::pszCreeChaine() const {
  wchar_t text[kDurationTextRoom + 1];
  // The longest text has 22 characters, so this room suffices and the call cannot return -1; the
  // other callers that pass this size rely on the same margin.
  __nVersChaine(text, ms_pcszFormatAffichageMillieme, kDurationTextRoom + 1);
  return STR_pszCreateW(text);
}

int CDureeBase::nVersBinaire(CKSBIN* out, unsigned options) const {
  char text[25];
  VersChaine(text);
  return out->nAssign(text, static_cast<int>(std::strlen(text)), options);
}

int CDureeBase::nVersChaine(CXYString<wchar_t>* out) const {
  wchar_t text[kDurationTextRoom + 1];
  const int length = __nVersChaine(text, ms_pcszFormatAffichageMillieme, kDurationTextRoom + 1);
  return out->nAffecteConversion(text, length);
}

int CDureeBase::nVersChaineCentieme(CXYString<wchar_t>* out) const {
  wchar_t text[kDurationTextRoom + 1];
  const int length = __nVersChaine(text, ms_cpszFormatAffichageCentieme, kDurationTextRoom + 1);
  return out->nAffecteConversion(text, length);
}

int CDureeBase::nDepuisBinaire(const CKSBIN* in, unsigned) {
  wchar_t text[kDurationTextRoom + 1];
  BinaryText(in, kDurationTextRoom, text);
  return nDepuisChaine(text);
}

int CDureeBase::nDepuisChaine(const wchar_t* text) {
  int64_t duration = 0;
  const int result = ParseDuration(text, 3, &duration);
  // The stored duration is replaced only on success, so a malformed text keeps the former value.
  if (result == 0) m_llDuree = duration;
  return result;
}

int CDureeBase::nDepuisChaineCentieme(const wchar_t* text) {
  int64_t duration = 0;
  // With two fraction digits the same digits split differently: "101010200" is 1 day, 01:01:02.00,
  // whereas nDepuisChaine would refuse it as too short.
  const int result = ParseDuration(text, 2, &duration);
  if (result == 0) m_llDuree = duration;
  return result;
}
