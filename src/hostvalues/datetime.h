// The host's compact date-time and duration values.
//
// CDateTimeBase sits between the host's fixed date texts ('YYYYMMDD',
// 'HHMMSSCCC', 'YYYYMMDDHHMMSSCCC'), the system's SYSTEMTIME and the calendar
// arithmetic. The calendar is Julian up to 1582 and Gregorian from 1583 (the
// leap rule changes with the year 1583); day numbers count the days of that
// calendar without a gap, 1 January 1800 being day 1.
//
// Results: operations named b... answer 1 or 0; operations named n... answer
// 0 on success or a code: 108 a text that cannot be stored, 110 an invalid
// date, 111 an invalid time, 112 a duration text too short or not a
// duration. Unless a comment says otherwise a failed operation leaves the
// value as it was.
#pragma once

#include <cstdint>

#include "runtime/WinApiTime.h"

class CTString;
class CKSBIN;
template <class CharT>
class CXYString;
class CDureeBase;

class CDateTimeBase {
 public:
  // Day, month and year read together as one 32-bit word (day in the low
  // byte, year in the high half) whose unsigned order is the calendar order.
  // All zero: no date.
  uint8_t m_byJour;        // 1-31
  uint8_t m_byMois;        // 1-12
  uint16_t m_wAnnee;       // 1-9999
  int32_t m_nMilliJour;    // milliseconds since midnight, 0-86,399,999

  static const uint8_t ms_pbyNbJoursMois[12];
  static const uint8_t ms_pbyNbJoursMoisBissextile[12];
  // The initial texts of the host's date and time values.
  static const wchar_t* const ms_pcszValeurInitDate;
  static const wchar_t* const ms_pcszValeurInitTime;

  // --- Setting and clearing ---
  void InitDate();
  // Applies year, month, day, hours, minutes, seconds and milliseconds in
  // this order through the checked setters; each part that a setter refuses
  // is left as it was. 1 only when every part was accepted.
  BOOL InitDate(const SYSTEMTIME* st);
  // From the text of a date value ('YYYYMMDD'), optionally followed by the
  // text of a time value: fields the text does not fully hold read 0; no
  // range checks. A null or empty text gives date 0 and time 0.
  // (Kept with the host variant value: DateTimeFromString.cpp.)
  void FromString(const wchar_t* text);
  void FromString(const char* text);
  // Stores the fields as given, without checks.
  void Set(int year, int month, int day, int hour, int minute, int second, int milliseconds);
  // Checked setters (year 1-9999, month 1-12, day 1-31, hours 0-23, minutes
  // and seconds 0-59, milliseconds 0-999). A new year, month or day cuts the
  // day to the month's length when day, month and year are all set.
  BOOL bModifieAnnee(int year);
  BOOL bModifieMois(int month);
  BOOL bModifieJour(int day);
  BOOL bModifieHeure(int hour);
  BOOL bModifieMinute(int minute);
  BOOL bModifieSeconde(int second);
  BOOL bModifieMilli(int milliseconds);
  void InitDateCourante();     // local time
  void InitDateCouranteUTC();  // UTC, stored field by field

  // --- Text and system forms ---
  // The first n characters (at most 8, 9, 17) of 'YYYYMMDD', 'HHMMSSCCC' or
  // 'YYYYMMDDHHMMSSCCC', then a NUL: `out` holds min(n, limit) + 1
  // characters. Every field keeps its width whatever the stored value.
  int nVersDate(char* out, int n) const;
  int nVersDate(wchar_t* out, int n) const;
  int nVersHeure(char* out, int n) const;
  int nVersHeure(wchar_t* out, int n) const;
  void VersChaine(char* out, int n) const;
  void VersChaine(wchar_t* out, int n) const;
  // The 17-character text into a string / as a new string.
  void VersChaine(CTString* out) const;
  CTString VersChaine() const;
  // "year-month-day hours:minutes:seconds,milliseconds", without padding.
  CTString VersChaineFormate() const;
  // The 17-character text as a new text that the caller frees with
  // STR_DeleteW; null when memory runs out.
  wchar_t* pszCreeChaine() const;

  // The 17-character text into a dynamic string / as 17 bytes of a binary
  // buffer; 0 or the string's code (108, or the allocator's), the string
  // then left as the string operation leaves it.
  int nVersChaine(CXYString<wchar_t>* out) const;
  int nVersBinaire(CKSBIN* out, unsigned options) const;
  // At most 17 bytes of the buffer read as 'YYYYMMDD[HHMMSS[CCC]]' without
  // checks: date from the first 8 characters, the time of day from the rest
  // (midnight when there is none). Stores what it reads.
  void DepuisBinaire(const CKSBIN* in, unsigned options);
  // The same with checks: 0, 110 for a date that is no date, 111 for a time
  // that is no time; nothing stored unless 0.
  int nDepuisBinaireValide(const CKSBIN* in, unsigned options);

  // Time of day from 'HHMMSS[CCC]' (one millisecond digit counts hundreds,
  // two count tens); no range checks. The date is left as it is.
  void __SetPartieHeure(const char* text);
  void __SetPartieHeure(const wchar_t* text);
  // The date from the first 8 characters, which must all be digits and name
  // a day of year 0-9999; 0 and nothing stored otherwise.
  BOOL __bSetPartieDateValide(const char* text);
  // The time of day from a run of 2, 4, 6, 7, 8 or 9 digits (a null or empty
  // text is midnight; a non-digit from the seventh character on ends the
  // run); 0 and nothing stored for any other text or a field out of range.
  BOOL __bSetPartieHeureValide(const char* text);

  // The decimal number in the `len` characters at `pos` (white space and a
  // sign may lead; a non-digit ends it). 0 for a null or empty text and when
  // the field is not wholly in the text, unless `scale` is set and the field
  // starts inside the text: the digits present then count with a factor 10
  // for each missing one.
  static int nGetPropDateTime(const char* text, int pos, int len, int scale);
  static int nGetPropDateTime(const wchar_t* text, int pos, int len, int scale);
  // Writes `value` with leading zeros into the `len` characters at `pos`, or
  // zeros from `pos` up to `total` when the field passes `total`; then a NUL
  // at `total`. `out` holds total + 1 characters.
  static void SetPropDateTime(char* out, int pos, int len, int value, int total);
  static void SetPropDateTime(wchar_t* out, int pos, int len, int value, int total);

  // Every field but the day of week. Returns 0.
  int nVersSysteme(SYSTEMTIME* st) const;
  // 'YYYYMMDD' into the date fields, the rest 0; 'HHMMSSCCC' into the time
  // fields (milliseconds scaled), the rest 0. Both return 0.
  static int nDateVersSysteme(const wchar_t* text, SYSTEMTIME* st);
  static int nHeureVersSysteme(const wchar_t* text, SYSTEMTIME* st);

  // -1, 0 or 1 by the date word, then the time of day, both unsigned.
  static int nCompare(const CDateTimeBase* a, const CDateTimeBase* b);
  static int s_nCompareDateSeule(const CDateTimeBase* a, const CDateTimeBase* b);
  // The value's 17-character text against `text` by nCompareDate.
  static int nCompare(const CDateTimeBase* a, const wchar_t* text);
  // Texts: a text equals every text that it starts or that starts it; an
  // empty (or null) text sorts first.
  static int nCompareDate(const wchar_t* a, const wchar_t* b);
  static int nCompareHeure(const wchar_t* a, const wchar_t* b);

  // --- Calendar ---
  static int __nBissextile(int year);
  // Days of a month of a year; 0 for a month outside 1-12.
  static int s_nGetNbJourMois(int month, int year);
  // The day number of a date; with `check`, 0 for a day, month or year out
  // of range (nothing written).
  static BOOL __bDateVersEntier(int day, int month, int year, int* number, BOOL check);
  // The date of a day number; 0 outside 1 January 1 to 31 December 9999.
  static BOOL __bEntierVersDate(int number, int* day, int* month, int* year);
  // The checked day number; 0 when the date is invalid (0 is also the day
  // number of 31 December 1799).
  static int s_nDateVersEntier(int day, int month, int year);
  int nVersEntier(int* number) const;  // 0 or 110
  int nGetJourDeLaSemaine() const;     // 0 Sunday .. 6 Saturday
  int nGetJourDansAnnee() const;       // from 1
  // Julian Day Number: Gregorian from 15 October 1582, Julian before; the
  // days 5 to 14 October 1582 count as 15 October.
  int nVersJourJulien() const;
  static int s_nVersJourJulien(int day, int month, int year);
  // ISO-8601 week-year, week and weekday (Monday 1 .. Sunday 7).
  void VersISO8601YWD(int& year, int& week, int& weekday) const;
  // Cuts the day to the month's length when day, month and year are set.
  void __nRectifieFinMois();

  // --- Arithmetic ---
  // The empty date is left alone and counts as done.
  BOOL bDecaleJour(int days);
  // Whole days and the carry of the time of day go to bDecaleJour.
  BOOL bDecaleMilli(int64_t milliseconds);
  BOOL bDecaleMois(int months);
  BOOL bDecaleAnnee(int years);
  // a - b; 110 when either date is invalid.
  static int nCalculeDuree(const CDateTimeBase* a, const CDateTimeBase* b, CDureeBase* duration);
  static BOOL bCalculeDiffJour(const CDateTimeBase* a, const CDateTimeBase* b, int* days);
  // Milliseconds / seconds since 1970-01-01, without date checks.
  int64_t VersMsDepuis1Janvier1970() const;
  __time32_t VersTime32() const;

  // Local time to UTC and back; 0 (value unchanged) when the conversion fails.
  BOOL bLocal2UTC();
  BOOL bUTC2Local();

  uint32_t dwGetDateWord() const {
    return (static_cast<uint32_t>(m_wAnnee) << 16) | (static_cast<uint32_t>(m_byMois) << 8) | m_byJour;
  }
};
static_assert(sizeof(CDateTimeBase) == 8, "the host exchanges the 8-byte form");

// The host's date-time: a CDateTimeBase and nothing more.
class CDateTime : public CDateTimeBase {};

// A duration in milliseconds.
class CDureeBase {
 public:
  int64_t m_llDuree;

  // Days, hours, minutes, seconds and milliseconds (or hundredths).
  static const wchar_t* const ms_pcszFormatAffichageMillieme;
  static const wchar_t* const ms_cpszFormatAffichageCentieme;

  static int nCompare(const CDureeBase* a, const CDureeBase* b);
  // '-' for a negative duration, the days, then hours, minutes, seconds as
  // two digits and milliseconds as three, all of the absolute value.
  void VersChaine(char (&out)[25]) const;
  // The same text in wide characters into `out` of `n` characters (NUL
  // included); with the hundredths format the duration is first rounded
  // half up to hundredths. Returns the length, or -1 (empty text) when the
  // text and its NUL do not fit.
  int __nVersChaine(wchar_t* out, const wchar_t* format, int n) const;
  // The millisecond text as a new text that the caller frees with
  // STR_DeleteW; null when memory runs out.
  wchar_t* pszCreeChaine() const;

  // The millisecond text as the bytes of a binary buffer, into a dynamic
  // string, or with hundredths into a dynamic string; 0 or the string's
  // code.
  int nVersBinaire(CKSBIN* out, unsigned options) const;
  int nVersChaine(CXYString<wchar_t>* out) const;
  int nVersChaineCentieme(CXYString<wchar_t>* out) const;
  // nDepuisChaine of at most 24 bytes of the buffer.
  int nDepuisBinaire(const CKSBIN* in, unsigned options);

  // From an optional sign ('+', '-', U+FF0B, U+FF0D) and digits whose last
  // three are milliseconds (two hundredths) and the pairs before them
  // seconds, minutes and hours, the rest days: at least 10 (9) digits. 112
  // for a shorter text, a non-digit or a duration beyond 64 bits.
  int nDepuisChaine(const wchar_t* text);
  int nDepuisChaineCentieme(const wchar_t* text);
};
static_assert(sizeof(CDureeBase) == 8, "the host exchanges the 8-byte form");
