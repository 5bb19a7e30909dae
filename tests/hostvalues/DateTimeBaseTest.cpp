// The compact date-time value: calendar arithmetic, fixed texts, compares
// and the UTC/local conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "hostvalues/UTCLocal.h"
#include "hostvalues/datetime.h"
#include "runtime/STR.h"
#include "runtime/Tstring.h"
#include "support/ScopedTimeZone.h"

namespace {

// Checks the date-time value against tables of known results, and its day numbers against a walk
// through the whole supported calendar. Date builds a value through Set, which stores its
// arguments unchecked, so the tests also use it for impossible dates such as 30 February. Text
// turns a value into its 17 digits, so one string comparison covers the date and the time
// together. Many tables hold a start value, a captureless lambda that changes a copy of it, the
// expected return value and the expected text; refused changes must leave that text as it was.
// Tests that depend on local time set a zone first.
CDateTimeBase Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
  CDateTimeBase v{};
  v.Set(year, month, day, hour, minute, second, ms);
  return v;
}

std::string Text(const CDateTimeBase& v) {
  // Four digits of year, two each for month, day, hour, minute and second, three of milliseconds,
  // then the NUL: 18 characters. The return type copies the array into a std::string before it
  // goes out of scope.
  char text[18];
  v.VersChaine(text, 17);
  return text;
}

// ------------------------------------------------------------ day numbers

TEST(DayNumberTest, Anchors) {
  // Day 1 is 1 January 1800, so the day before is 0. The 1970 number follows: 170 years of 365
  // days are 62050, plus 41 leap days (1900 has none), plus 1, gives 62092.
  EXPECT_EQ(CDateTimeBase::s_nDateVersEntier(1, 1, 1800), 1);
  EXPECT_EQ(CDateTimeBase::s_nDateVersEntier(31, 12, 1799), 0);
  EXPECT_EQ(CDateTimeBase::s_nDateVersEntier(1, 1, 1970), 62092);
  // Monday is 1, as 1 January 2024 shows, and Thursday is 4.
  EXPECT_EQ(Date(2024, 1, 1).nGetJourDeLaSemaine(), 1);
  EXPECT_EQ(Date(1970, 1, 1).nGetJourDeLaSemaine(), 4);
  EXPECT_EQ(Date(1583, 1, 1).nGetJourDeLaSemaine(), 6);
  EXPECT_EQ(Date(9999, 12, 31).nGetJourDeLaSemaine(), 5);
}

// Every day from 1 January 1 to 31 December 9999: the number of each day is
// one more than the day before, and converts back to the same date.
TEST(DayNumberTest, EveryDayRoundTrips) {
  int expected = 0;
  // The first day has no predecessor to compare with; it only sets the starting number for the
  // rest of the walk.
  bool first = true;
  for (int year = 1; year <= 9999; ++year) {
    for (int month = 1; month <= 12; ++month) {
      const int length = CDateTimeBase::s_nGetNbJourMois(month, year);
      for (int day = 1; day <= length; ++day) {
        int number = 0;
        // ASSERT rather than EXPECT stops at the first bad day; the loop visits more than 3.6
        // million of them, and one wrong step could otherwise fill the log.
        ASSERT_TRUE(CDateTimeBase::__bDateVersEntier(day, month, year, &number, TRUE));
        if (!first) {
          ASSERT_EQ(number, expected) << year << "-" << month << "-" << day;
        }
        first = false;
        expected = number + 1;
        int d = 0;
        int m = 0;
        int y = 0;
        ASSERT_TRUE(CDateTimeBase::__bEntierVersDate(number, &d, &m, &y)) << number;
        // Packs the three parts into one integer so that a single comparison covers them. The year
        // stays below 100000 and the month below 100, so parts cannot overlap: 29 February 2024
        // becomes 290202024, and the largest value still fits an int.
        ASSERT_EQ(d * 10000000 + m * 100000 + y, day * 10000000 + month * 100000 + year) << number;
      }
    }
  }
}

TEST(DayNumberTest, RangeLimits) {
  int d = 0;
  int m = 0;
  int y = 0;
  const int last = CDateTimeBase::s_nDateVersEntier(31, 12, 9999);
  int first = 0;
  // Day numbers before 1800 are zero or negative, so the lower limit is taken from the call that
  // reports success separately from the number.
  ASSERT_TRUE(CDateTimeBase::__bDateVersEntier(1, 1, 1, &first, TRUE));
  EXPECT_FALSE(CDateTimeBase::__bEntierVersDate(last + 1, &d, &m, &y)) << "no year 10000";
  EXPECT_FALSE(CDateTimeBase::__bEntierVersDate(first - 1, &d, &m, &y));
  EXPECT_FALSE(CDateTimeBase::__bEntierVersDate(2994990, &d, &m, &y));

  struct {
    int day, month, year;
  } invalid[] = {{0, 1, 2024}, {32, 1, 2024}, {30, 2, 2024}, {29, 2, 2023}, {1, 0, 2024},
                 {1, 13, 2024}, {1, 1, 0}, {1, 1, 10000}, {29, 2, 1700}};
  for (const auto& c : invalid) {
    // The marker 12345 shows that a refused date leaves the output alone. s_nDateVersEntier has no
    // such channel: it returns 0, which is also the valid number of 31 December 1799, so its
    // result alone cannot tell the two apart.
    int number = 12345;
    EXPECT_FALSE(CDateTimeBase::__bDateVersEntier(c.day, c.month, c.year, &number, TRUE));
    EXPECT_EQ(number, 12345);
    EXPECT_EQ(CDateTimeBase::s_nDateVersEntier(c.day, c.month, c.year), 0);
    // Set accepts the bad parts, and the error appears only when the value is converted, as code
    // 110.
    CDateTimeBase v = Date(c.year, c.month, c.day);
    EXPECT_EQ(v.nVersEntier(&number), 110);
  }
}

TEST(CalendarTest, LeapYearsAndMonthLengths) {
  struct {
    int year;
    // Used as an exact 1 or 0, since it is added to 28 for the length of February. Years 100 and
    // 1500 are leap under the Julian rule of one in four; 1700, 1800 and 1900 are not under the
    // Gregorian rule, while 2000 is because 400 divides it.
    int leap;
  } cases[] = {{4, 1},    {100, 1},  {1500, 1}, {1580, 1}, {1582, 0}, {1583, 0}, {1584, 1},
               {1600, 1}, {1700, 0}, {1800, 0}, {1900, 0}, {2000, 1}, {2023, 0}, {2024, 1}, {2100, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(CDateTimeBase::__nBissextile(c.year), c.leap) << c.year;
    EXPECT_EQ(CDateTimeBase::s_nGetNbJourMois(2, c.year), 28 + c.leap) << c.year;
  }
  EXPECT_EQ(CDateTimeBase::s_nGetNbJourMois(4, 2024), 30);
  EXPECT_EQ(CDateTimeBase::s_nGetNbJourMois(12, 2024), 31);
  // A month outside 1 to 12 has length 0, so a loop over its days runs zero times.
  EXPECT_EQ(CDateTimeBase::s_nGetNbJourMois(0, 2024), 0);
  EXPECT_EQ(CDateTimeBase::s_nGetNbJourMois(13, 2024), 0);
  EXPECT_EQ(Date(2024, 12, 31).nGetJourDansAnnee(), 366);
  // 31 days of January, 28 of February and 1 of March make 60.
  EXPECT_EQ(Date(2023, 3, 1).nGetJourDansAnnee(), 60);
  EXPECT_EQ(Date(2024, 1, 1).nGetJourDansAnnee(), 1);
}

TEST(CalendarTest, JulianDayNumbers) {
  // 4 October 1582 is followed directly by 15 October, so their numbers are consecutive. A date
  // inside the skipped days, such as 10 October, is not refused: it gets the number of 15 October.
  // Earlier dates count as Julian, hence 1721424 for 1 January of year 1.
  struct {
    int year, month, day;
    int jdn;
  } cases[] = {{2000, 1, 1, 2451545}, {1582, 10, 15, 2299161}, {1582, 10, 4, 2299160},
               {1582, 10, 10, 2299161}, {1970, 1, 1, 2440588}, {1, 1, 1, 1721424}};
  for (const auto& c : cases) EXPECT_EQ(Date(c.year, c.month, c.day).nVersJourJulien(), c.jdn) << c.year;
}

TEST(CalendarTest, IsoWeeks) {
  // A week belongs to the year that holds its Thursday, so the ISO year can differ from the
  // calendar year either way. Monday 29 December 2008 has its Thursday on 1 January 2009 and is
  // week 1 of 2009; Sunday 3 January 2010 has its Thursday on 31 December 2009 and is week 53 of
  // 2009. Sunday counts as 7.
  struct {
    int year, month, day;
    int isoYear, week, weekday;
  } cases[] = {
      {2021, 1, 1, 2020, 53, 5}, {2024, 1, 1, 2024, 1, 1},   {2024, 12, 30, 2025, 1, 1},
      {2008, 12, 28, 2008, 52, 7}, {2008, 12, 29, 2009, 1, 1}, {2010, 1, 3, 2009, 53, 7},
      {2026, 12, 31, 2026, 53, 4}, {2027, 1, 1, 2026, 53, 5}, {2005, 1, 2, 2004, 53, 7},
      {2024, 6, 15, 2024, 24, 6},
  };
  for (const auto& c : cases) {
    int year = 0;
    int week = 0;
    int weekday = 0;
    Date(c.year, c.month, c.day).VersISO8601YWD(year, week, weekday);
    EXPECT_EQ(year, c.isoYear) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(week, c.week) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(weekday, c.weekday) << c.year << "-" << c.month << "-" << c.day;
  }
}

// ------------------------------------------------------------ setters

TEST(DateSettersTest, MonthEndClipping) {
  // Two cases must stay apart. A day from 1 to 31 that is too long for the month is cut to the
  // month's end and reported as success: 31 in February 2023 becomes 28. A part outside its own
  // range, such as day 40 or month 13, is refused and the value stays. With month 0 there is no
  // length to cut to, so day 31 is kept.
  struct {
    const char* name;
    CDateTimeBase start;
    BOOL (*change)(CDateTimeBase&);
    BOOL result;
    const char* expected;
  } cases[] = {
      {"day 31 in February 2023", Date(2023, 2, 10), [](CDateTimeBase& v) { return v.bModifieJour(31); }, 1,
       "20230228000000000"},
      {"February on 31 January 2024", Date(2024, 1, 31), [](CDateTimeBase& v) { return v.bModifieMois(2); }, 1,
       "20240229000000000"},
      {"2023 on 29 February 2024", Date(2024, 2, 29), [](CDateTimeBase& v) { return v.bModifieAnnee(2023); }, 1,
       "20230228000000000"},
      {"day 40", Date(2024, 2, 10), [](CDateTimeBase& v) { return v.bModifieJour(40); }, 0, "20240210000000000"},
      {"day 0", Date(2024, 2, 10), [](CDateTimeBase& v) { return v.bModifieJour(0); }, 0, "20240210000000000"},
      {"month 13", Date(2024, 2, 10), [](CDateTimeBase& v) { return v.bModifieMois(13); }, 0, "20240210000000000"},
      {"year 10000", Date(2024, 2, 10), [](CDateTimeBase& v) { return v.bModifieAnnee(10000); }, 0,
       "20240210000000000"},
      {"day without month", Date(2024, 0, 0), [](CDateTimeBase& v) { return v.bModifieJour(31); }, 1,
       "20240031000000000"},
      {"hour 24", Date(2024, 1, 1, 5, 6, 7, 8), [](CDateTimeBase& v) { return v.bModifieHeure(24); }, 0,
       "20240101050607008"},
      {"hour 23", Date(2024, 1, 1, 5, 6, 7, 8), [](CDateTimeBase& v) { return v.bModifieHeure(23); }, 1,
       "20240101230607008"},
      {"minute 59", Date(2024, 1, 1, 5, 6, 7, 8), [](CDateTimeBase& v) { return v.bModifieMinute(59); }, 1,
       "20240101055907008"},
      {"minute 60", Date(2024, 1, 1, 5, 6, 7, 8), [](CDateTimeBase& v) { return v.bModifieMinute(60); }, 0,
       "20240101050607008"},
      {"second 0", Date(2024, 1, 1, 5, 6, 7, 8), [](CDateTimeBase& v) { return v.bModifieSeconde(0); }, 1,
       "20240101050600008"},
      {"milliseconds 999", Date(2024, 1, 1, 5, 6, 7, 8), [](CDateTimeBase& v) { return v.bModifieMilli(999); },
       1, "20240101050607999"},
      {"milliseconds -1", Date(2024, 1, 1, 5, 6, 7, 8), [](CDateTimeBase& v) { return v.bModifieMilli(-1); }, 0,
       "20240101050607008"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The change works on a copy, so the table entry keeps its start value.
    CDateTimeBase v = c.start;
    EXPECT_EQ(c.change(v), c.result);
    EXPECT_EQ(Text(v), c.expected);
  }
}

TEST(DateSettersTest, InitDateFromSystemTimeReportsRefusedParts) {
  CDateTimeBase v{};
  v.InitDate();
  // The third member of SYSTEMTIME is the day of the week, so the day of the month comes fourth.
  SYSTEMTIME st{2024, 2, 0, 29, 13, 14, 15, 16};
  EXPECT_TRUE(v.InitDate(&st));
  EXPECT_EQ(Text(v), "20240229131415016");

  // A FALSE result does not mean an unchanged value here: year 0 is refused, yet month, day and
  // time are still stored. A caller that needs all or nothing must keep its own copy.
  v.InitDate();
  SYSTEMTIME bad{0, 2, 0, 31, 13, 14, 15, 16};  // no year, so the day is not cut
  EXPECT_FALSE(v.InitDate(&bad));
  EXPECT_EQ(Text(v), "00000231131415016") << "the accepted parts are applied";
}

TEST(DateSettersTest, CurrentDates) {
  // In this zone local time equals UTC, so both values can be checked against GetSystemTime.
  ScopedTimeZone zone("UTC0");
  SYSTEMTIME before{};
  GetSystemTime(&before);
  CDateTimeBase local{};
  local.InitDate();
  local.InitDateCourante();
  CDateTimeBase utc{};
  utc.InitDateCouranteUTC();
  SYSTEMTIME after{};
  GetSystemTime(&after);
  for (const CDateTimeBase* v : {&local, &utc}) {
    // Midnight may pass between the two clock readings, so the date of either one is accepted. The
    // time of day is not compared.
    const bool dateOfBefore = v->m_wAnnee == before.wYear && v->m_byMois == before.wMonth && v->m_byJour == before.wDay;
    const bool dateOfAfter = v->m_wAnnee == after.wYear && v->m_byMois == after.wMonth && v->m_byJour == after.wDay;
    EXPECT_TRUE(dateOfBefore || dateOfAfter);
  }
}

// ------------------------------------------------------------ arithmetic

TEST(DateArithmeticTest, ShiftTable) {
  // Year and month shifts cut the day to the new month's end: 31 March 2024 less 13 months is 28
  // February 2023. Results outside years 1 to 9999 are refused with the value unchanged. Shifting
  // the empty date by days succeeds and does nothing, whereas an impossible date such as 30
  // February 2023 fails. Milliseconds carry into the date, but without a date only the time wraps:
  // 23:00 plus two hours is 01:00. INT64_MAX milliseconds are about 107 billion days, more than a
  // 32-bit day count can hold.
  struct {
    const char* name;
    CDateTimeBase start;
    BOOL (*shift)(CDateTimeBase&);
    BOOL result;
    const char* expected;
  } cases[] = {
      {"next year from 29 February", Date(2024, 2, 29), [](CDateTimeBase& v) { return v.bDecaleAnnee(1); }, 1,
       "20250228000000000"},
      {"year beyond 9999", Date(9999, 1, 1), [](CDateTimeBase& v) { return v.bDecaleAnnee(1); }, 0,
       "99990101000000000"},
      {"year before 1", Date(5, 1, 1), [](CDateTimeBase& v) { return v.bDecaleAnnee(-5); }, 0, "00050101000000000"},
      {"month after 31 January", Date(2024, 1, 31), [](CDateTimeBase& v) { return v.bDecaleMois(1); }, 1,
       "20240229000000000"},
      {"13 months back", Date(2024, 3, 31), [](CDateTimeBase& v) { return v.bDecaleMois(-13); }, 1,
       "20230228000000000"},
      {"months into the next year", Date(2024, 11, 30), [](CDateTimeBase& v) { return v.bDecaleMois(3); }, 1,
       "20250228000000000"},
      {"months beyond 9999", Date(2024, 1, 1), [](CDateTimeBase& v) { return v.bDecaleMois(120000); }, 0,
       "20240101000000000"},
      {"months without a month", Date(2024, 0, 1), [](CDateTimeBase& v) { return v.bDecaleMois(1); }, 0,
       "20240001000000000"},
      {"a day over the year end", Date(2023, 12, 31), [](CDateTimeBase& v) { return v.bDecaleJour(1); }, 1,
       "20240101000000000"},
      {"days back over a leap day", Date(2024, 3, 1), [](CDateTimeBase& v) { return v.bDecaleJour(-2); }, 1,
       "20240228000000000"},
      {"a day over the Julian year end", Date(1500, 12, 31), [](CDateTimeBase& v) { return v.bDecaleJour(1); },
       1, "15010101000000000"},
      {"a day into 1583", Date(1582, 12, 31), [](CDateTimeBase& v) { return v.bDecaleJour(1); }, 1,
       "15830101000000000"},
      {"a day beyond 9999", Date(9999, 12, 31), [](CDateTimeBase& v) { return v.bDecaleJour(1); }, 0,
       "99991231000000000"},
      {"days from an invalid date", Date(2023, 2, 30), [](CDateTimeBase& v) { return v.bDecaleJour(1); }, 0,
       "20230230000000000"},
      {"the empty date is left alone", Date(0, 0, 0), [](CDateTimeBase& v) { return v.bDecaleJour(5); }, 1,
       "00000000000000000"},
      {"a millisecond over midnight", Date(2024, 12, 31, 23, 59, 59, 999),
       [](CDateTimeBase& v) { return v.bDecaleMilli(1); }, 1, "20250101000000000"},
      {"a millisecond back over midnight", Date(2024, 3, 1), [](CDateTimeBase& v) { return v.bDecaleMilli(-1); },
       1, "20240229235959999"},
      {"days and milliseconds", Date(2024, 1, 1, 12), [](CDateTimeBase& v) { return v.bDecaleMilli(3 * 86400000LL + 43200001); },
       1, "20240105000000001"},
      {"many days back", Date(2024, 1, 1, 12), [](CDateTimeBase& v) { return v.bDecaleMilli(-366 * 86400000LL); },
       1, "20221231120000000"},
      {"a time over midnight without a date", Date(0, 0, 0, 23), [](CDateTimeBase& v) { return v.bDecaleMilli(7200000); },
       1, "00000000010000000"},
      {"milliseconds beyond 9999", Date(9999, 12, 31, 23), [](CDateTimeBase& v) { return v.bDecaleMilli(3600000); },
       0, "99991231230000000"},
      {"milliseconds beyond every day", Date(2024, 1, 1), [](CDateTimeBase& v) { return v.bDecaleMilli(INT64_MAX); },
       0, "20240101000000000"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDateTimeBase v = c.start;
    EXPECT_EQ(c.shift(v), c.result);
    EXPECT_EQ(Text(v), c.expected);
  }
}

TEST(DateArithmeticTest, DurationsAndDayDifferences) {
  const CDateTimeBase a = Date(2024, 3, 1);
  const CDateTimeBase b = Date(2024, 2, 28, 12);
  CDureeBase duration{};
  // A nonzero start value shows that the duration is written and not added to.
  duration.m_llDuree = 77;
  EXPECT_EQ(CDateTimeBase::nCalculeDuree(&a, &b, &duration), 0);
  // First value minus second: the whole of 29 February and half of the 28th, 1.5 times 86400000.
  // Swapping the arguments changes the sign.
  EXPECT_EQ(duration.m_llDuree, 129600000);
  EXPECT_EQ(CDateTimeBase::nCalculeDuree(&b, &a, &duration), 0);
  EXPECT_EQ(duration.m_llDuree, -129600000);

  int days = 0;
  EXPECT_TRUE(CDateTimeBase::bCalculeDiffJour(&a, &b, &days));
  // The day difference ignores the time, so the same pair that is 1.5 days apart counts as 2.
  EXPECT_EQ(days, 2);

  const CDateTimeBase invalid = Date(2023, 2, 29);
  // Both outputs get markers again, because an impossible date must leave them untouched.
  duration.m_llDuree = 77;
  days = 5;
  EXPECT_EQ(CDateTimeBase::nCalculeDuree(&a, &invalid, &duration), 110);
  EXPECT_EQ(duration.m_llDuree, 77);
  EXPECT_FALSE(CDateTimeBase::bCalculeDiffJour(&invalid, &a, &days));
  EXPECT_EQ(days, 5);
}

TEST(DateArithmeticTest, MillisecondsSince1970) {
  EXPECT_EQ(Date(1970, 1, 1, 0, 0, 0, 1).VersMsDepuis1Janvier1970(), 1);
  EXPECT_EQ(Date(2024, 1, 1).VersMsDepuis1Janvier1970(), 1704067200000LL);
  // Times before 1970 are negative, here one second before the start.
  EXPECT_EQ(Date(1969, 12, 31, 23, 59, 59).VersMsDepuis1Janvier1970(), -1000);
  // The 32-bit form counts seconds and drops the 999 ms instead of rounding up.
  EXPECT_EQ(Date(2024, 1, 1, 0, 0, 1, 999).VersTime32(), 1704067201);
}

// ------------------------------------------------------------ texts

TEST(DateTextTest, PrefixesOfTheFixedTexts) {
  const CDateTimeBase v = Date(2024, 2, 9, 7, 5, 3, 42);
  struct {
    int which;  // 0 date, 1 time, 2 date-time
    // The number of characters wanted, without the NUL. Larger values are capped at the full text
    // of 8, 9 or 17 digits, and zero or less gives an empty text, so the buffer needs one
    // character more than the text written.
    int n;
    const char* expected;
  } cases[] = {{0, 6, "202402"},   {0, 8, "20240209"},  {0, 20, "20240209"}, {0, 0, ""},
               {0, -4, ""},        {1, 4, "0705"},      {1, 9, "070503042"}, {1, 12, "070503042"},
               {2, 17, "20240209070503042"}, {2, 10, "2024020907"}, {2, 99, "20240209070503042"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.which) + "/" + std::to_string(c.n));
    char narrow[24];
    wchar_t wide[24];
    // The fill character makes a write past the NUL visible; the longest text ends at index 17,
    // leaving room to look behind it.
    std::memset(narrow, '#', sizeof narrow);
    wmemset(wide, L'#', 24);
    const size_t length = std::strlen(c.expected);
    if (c.which == 0) {
      EXPECT_EQ(v.nVersDate(narrow, c.n), 0);
      EXPECT_EQ(v.nVersDate(wide, c.n), 0);
    } else if (c.which == 1) {
      EXPECT_EQ(v.nVersHeure(narrow, c.n), 0);
      EXPECT_EQ(v.nVersHeure(wide, c.n), 0);
    } else {
      v.VersChaine(narrow, c.n);
      v.VersChaine(wide, c.n);
    }
    EXPECT_STREQ(narrow, c.expected);
    EXPECT_EQ(narrow[length + 1], '#') << "nothing written after the NUL";
    for (size_t i = 0; i < length; ++i) EXPECT_EQ(wide[i], static_cast<wchar_t>(c.expected[i]));
    EXPECT_EQ(wide[length], 0);
    EXPECT_EQ(wide[length + 1], L'#');
  }
}

TEST(DateTextTest, UncheckedFieldsKeepTheirWidth) {
  CDateTimeBase v{};
  // None of these fits its field. Each is written as all nines, and a negative time as zeros, so
  // the text keeps its 17 characters whatever the members hold.
  v.m_wAnnee = 65535;
  v.m_byMois = 200;
  v.m_byJour = 255;
  v.m_nMilliJour = -5;
  EXPECT_EQ(Text(v), "99999999000000000");
  // INT32_MAX ms is 596 hours, 31 minutes, 23 seconds and 647 ms. The hours become 99 and the rest
  // follows as 31, 23 and 647.
  v.m_nMilliJour = INT32_MAX;
  EXPECT_EQ(Text(v).substr(8), "993123647") << "hours cut to two digits, the rest as stored";
}

TEST(DateTextTest, Strings) {
  const CDateTimeBase v = Date(2024, 2, 9, 7, 5, 3, 42);
  // The earlier content must be replaced, not extended.
  CTString text(L"previous");
  v.VersChaine(&text);
  EXPECT_STREQ(text.pszGet(), L"20240209070503042");
  EXPECT_STREQ(v.VersChaine().pszGet(), L"20240209070503042");
  // This form does not pad its numbers, so its length varies and the 42 after the comma means 42
  // ms, not 420.
  EXPECT_STREQ(v.VersChaineFormate().pszGet(), L"2024-2-9 7:5:3,42");
}

TEST(DateTextTest, HeapText) {
  wchar_t* text = Date(2024, 2, 9, 7, 5, 3, 42).pszCreeChaine();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, L"20240209070503042");
  // The caller owns the text from pszCreeChaine and must release it with STR_DeleteW.
  STR_DeleteW(text);
}

TEST(DateTextTest, TimePartWithoutChecks) {
  // Missing digits count as zeros on the right, so "1230451" ends in 100 ms, not 1 ms. An empty
  // text sets midnight instead of keeping the old time.
  struct {
    const char* text;
    const char* expected;
  } cases[] = {{"1230", "123000000"},     {"1230451", "123045100"}, {"12304512", "123045120"},
               {"123045123", "123045123"}, {"", "000000000"},       {"12", "120000000"}};
  for (const auto& c : cases) {
    CDateTimeBase v = Date(2024, 1, 2, 3, 4, 5, 6);
    v.__SetPartieHeure(c.text);
    char time[10];
    v.nVersHeure(time, 9);
    EXPECT_STREQ(time, c.expected) << c.text;
    EXPECT_EQ(v.m_byJour, 2) << "the date stays";

    std::wstring wide(c.text, c.text + std::strlen(c.text));
    // This value starts at midnight and the narrow one at 03:04:05.006, so equal results also show
    // that no part of the old time survives.
    CDateTimeBase w = Date(2024, 1, 2);
    w.__SetPartieHeure(wide.c_str());
    EXPECT_EQ(w.m_nMilliJour, v.m_nMilliJour) << c.text;
  }
}

TEST(DateTextTest, CheckedDatePart) {
  // Exactly the first eight characters matter, and they must be digits; later ones are ignored.
  // Month and day are checked against the calendar, with 29 February valid in 1500 but not in
  // 1700. Year 0 passes here, although the day number conversion refuses it.
  struct {
    const char* text;
    BOOL ok;
    const char* expected;  // date after the call
  } cases[] = {
      {"20240229", 1, "20240229"}, {"20230229", 0, "19990101"}, {"20241301", 0, "19990101"},
      {"20240100", 0, "19990101"}, {"2024010", 0, "19990101"},  {"2024a101", 0, "19990101"},
      {"00000101", 1, "00000101"}, {"15000229", 1, "15000229"}, {"17000229", 0, "19990101"},
      {"202401011230", 1, "20240101"},
  };
  for (const auto& c : cases) {
    CDateTimeBase v = Date(1999, 1, 1);
    EXPECT_EQ(v.__bSetPartieDateValide(c.text), c.ok) << c.text;
    char date[9];
    v.nVersDate(date, 8);
    EXPECT_STREQ(date, c.expected) << c.text;
  }
  CDateTimeBase v = Date(1999, 1, 1);
  EXPECT_FALSE(v.__bSetPartieDateValide(nullptr));
}

TEST(DateTextTest, CheckedTimePart) {
  // Hours, minutes and seconds must come as whole pairs, so one, three or five digits fail. After
  // the seconds up to three digits of milliseconds follow, and reading stops at a non-digit:
  // "1230451x9" gives 100 ms. A tenth digit is refused. On failure the time stays 01:02:03.004.
  struct {
    const char* text;
    BOOL ok;
    const char* expected;  // time after the call
  } cases[] = {
      {"", 1, "000000000"},           {"12", 1, "120000000"},        {"1230", 1, "123000000"},
      {"123045", 1, "123045000"},     {"1230451", 1, "123045100"},   {"12304512", 1, "123045120"},
      {"123045123", 1, "123045123"},  {"123045x", 1, "123045000"},   {"1230451x9", 1, "123045100"},
      {"1", 0, "010203004"},          {"123", 0, "010203004"},       {"12304", 0, "010203004"},
      {"12a045", 0, "010203004"},     {"a2", 0, "010203004"},        {"2400", 0, "010203004"},
      {"1260", 0, "010203004"},       {"123060", 0, "010203004"},    {"1230451234", 0, "010203004"},
  };
  for (const auto& c : cases) {
    CDateTimeBase v = Date(2024, 1, 1, 1, 2, 3, 4);
    EXPECT_EQ(v.__bSetPartieHeureValide(c.text), c.ok) << c.text;
    char time[10];
    v.nVersHeure(time, 9);
    EXPECT_STREQ(time, c.expected) << c.text;
  }
  CDateTimeBase v = Date(2024, 1, 1, 1);
  // A null time counts as an empty one and sets midnight, while a null date is refused.
  EXPECT_TRUE(v.__bSetPartieHeureValide(nullptr));
  EXPECT_EQ(v.m_nMilliJour, 0);
}

TEST(DateTextTest, FieldsOfPartialTexts) {
  struct {
    const char* text;
    // With scale 1, digits missing at the end of the text count as zeros: positions 2 to 4 of
    // "2024" give 24, then 240. With scale 0 such a field gives 0. A non-digit ends the number, as
    // in "20x4", and values too large stop at INT32_MAX, even when a huge length asks for endless
    // scaling.
    int pos, len, scale;
    int expected;
  } cases[] = {
      {"2024", 2, 3, 1, 240}, {"2024", 2, 3, 0, 0},   {"2024", 0, 4, 0, 2024}, {"2024", 4, 2, 1, 0},
      {"", 0, 2, 1, 0},       {"20x4", 0, 4, 0, 20},  {" 7", 0, 2, 0, 7},      {"-5", 0, 2, 0, -5},
      {"1230451", 6, 3, 1, 100}, {"12304512", 6, 3, 1, 120}, {"99999999999", 0, 11, 0, INT32_MAX},
      {"2024", -1, 2, 0, 0},    {"0", 0, INT32_MAX, 1, 0}, {"7", 0, INT32_MAX, 1, INT32_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CDateTimeBase::nGetPropDateTime(c.text, c.pos, c.len, c.scale), c.expected)
        << c.text << " " << c.pos << " " << c.len;
    std::wstring wide(c.text, c.text + std::strlen(c.text));
    EXPECT_EQ(CDateTimeBase::nGetPropDateTime(wide.c_str(), c.pos, c.len, c.scale), c.expected) << c.text;
  }
  // The cast picks the narrow overload; a bare nullptr would fit both.
  EXPECT_EQ(CDateTimeBase::nGetPropDateTime(static_cast<const char*>(nullptr), 0, 2, 1), 0);
}

TEST(DateTextTest, WritingFields) {
  char text[12];
  std::memcpy(text, "XXXXXXXXXXX", 12);
  // The arguments are position, width, value and total length. The value is padded on the left,
  // and the NUL goes at the total length, here index 8.
  CDateTimeBase::SetPropDateTime(text, 4, 2, 7, 8);
  EXPECT_STREQ(text, "XXXX07XX");
  std::memcpy(text, "XXXXXXXXXXX", 12);
  // This field would run to index 9, but writing stops at the total length, so the character there
  // stays.
  CDateTimeBase::SetPropDateTime(text, 6, 4, 123, 8);
  EXPECT_STREQ(text, "XXXXXX00");
  EXPECT_EQ(text[9], 'X');
  wchar_t wide[6];
  wmemset(wide, L'X', 6);
  CDateTimeBase::SetPropDateTime(wide, 0, 4, 123456, 4);
  EXPECT_STREQ(wide, L"9999") << "a value wider than its field";
}

TEST(DateTextTest, SystemTimeForms) {
  SYSTEMTIME st{};
  // 9 February 2024 is a Friday, number 5 in SYSTEMTIME, so a 6 that survives proves the member
  // was not set.
  st.wDayOfWeek = 6;
  EXPECT_EQ(Date(2024, 2, 9, 7, 5, 3, 42).nVersSysteme(&st), 0);
  EXPECT_EQ(st.wYear, 2024);
  EXPECT_EQ(st.wMonth, 2);
  EXPECT_EQ(st.wDay, 9);
  EXPECT_EQ(st.wHour, 7);
  EXPECT_EQ(st.wMinute, 5);
  EXPECT_EQ(st.wSecond, 3);
  EXPECT_EQ(st.wMilliseconds, 42);
  EXPECT_EQ(st.wDayOfWeek, 6) << "the day of week is not written";

  EXPECT_EQ(CDateTimeBase::nDateVersSysteme(L"20240209", &st), 0);
  EXPECT_EQ(st.wYear, 2024);
  EXPECT_EQ(st.wDay, 9);
  EXPECT_EQ(st.wHour, 0);
  // Reading a time clears the date that the call before had stored, just as reading the date
  // cleared the hour. The two calls cannot be combined on one structure to get a full date-time.
  EXPECT_EQ(CDateTimeBase::nHeureVersSysteme(L"1230451", &st), 0);
  EXPECT_EQ(st.wYear, 0);
  EXPECT_EQ(st.wHour, 12);
  EXPECT_EQ(st.wSecond, 45);
  EXPECT_EQ(st.wMilliseconds, 100);
}

// ------------------------------------------------------------ compares

TEST(DateCompareTest, Values) {
  // The results are exactly -1, 0 or 1, so swapping the arguments must negate them. The empty date
  // sorts before 1 January of year 1. The date-only compare ignores the time: 01:00 and midnight
  // of one day are equal.
  struct {
    CDateTimeBase a, b;
    int value, dateOnly;
  } cases[] = {
      {Date(2024, 1, 2), Date(2024, 1, 2), 0, 0},
      {Date(2024, 1, 2, 1), Date(2024, 1, 2), 1, 0},
      {Date(2024, 1, 2), Date(2024, 2, 1), -1, -1},
      {Date(2023, 12, 31, 23), Date(2024, 1, 1), -1, -1},
      {Date(0, 0, 0), Date(1, 1, 1), -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CDateTimeBase::nCompare(&c.a, &c.b), c.value) << Text(c.a) << " " << Text(c.b);
    EXPECT_EQ(CDateTimeBase::nCompare(&c.b, &c.a), -c.value);
    EXPECT_EQ(CDateTimeBase::s_nCompareDateSeule(&c.a, &c.b), c.dateOnly);
  }
}

TEST(DateCompareTest, Texts) {
  // Only the length both texts share is compared, so "202401" equals any day of that month. An
  // empty text is still less than a filled one, and null equals empty. Since "2024011" matches
  // both "20240115" and "20240116", this is no ordering to sort by.
  struct {
    const wchar_t* a;
    const wchar_t* b;
    int expected;
  } cases[] = {{L"202401", L"20240115", 0}, {L"", L"2024", -1},      {L"2024", L"", 1},
               {nullptr, L"", 0},           {L"2023", L"2024", -1},  {L"20240115", L"2024011", 0},
               {L"1230", L"1231", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(CDateTimeBase::nCompareDate(c.a, c.b), c.expected);
    EXPECT_EQ(CDateTimeBase::nCompareHeure(c.a, c.b), c.expected);
  }
  const CDateTimeBase v = Date(2024, 1, 15, 12);
  EXPECT_EQ(CDateTimeBase::nCompare(&v, L"202401"), 0);
  // The text has ten digits, so the value is compared as far as the hour: 2024011512 is below
  // 2024011513.
  EXPECT_EQ(CDateTimeBase::nCompare(&v, L"2024011513"), -1);
  EXPECT_EQ(CDateTimeBase::nCompare(&v, L""), 1);
}

// ------------------------------------------------------------ UTC and local

TEST(UTCLocalTest, ConversionsInAZoneWithDaylightSaving) {
  // The zone is two hours ahead of UTC in July and one in January. The second case starts at 00:30
  // on New Year's Day, so the conversion must carry back through day, month and year.
  ScopedTimeZone zone(ScopedTimeZone::kCentralEurope);
  struct {
    SYSTEMTIME local;
    SYSTEMTIME utc;
  } cases[] = {
      {{2024, 7, 0, 1, 12, 0, 0, 250}, {2024, 7, 1, 1, 10, 0, 0, 250}},
      {{2024, 1, 0, 1, 0, 30, 0, 0}, {2023, 12, 0, 31, 23, 30, 0, 0}},
  };
  for (const auto& c : cases) {
    SYSTEMTIME out{};
    ASSERT_TRUE(bLocalVersUTC(&c.local, &out));
    EXPECT_EQ(out.wYear, c.utc.wYear);
    EXPECT_EQ(out.wMonth, c.utc.wMonth);
    EXPECT_EQ(out.wDay, c.utc.wDay);
    EXPECT_EQ(out.wHour, c.utc.wHour);
    EXPECT_EQ(out.wMilliseconds, c.utc.wMilliseconds);
    SYSTEMTIME back{};
    ASSERT_TRUE(bUTCVersLocal(&out, &back));
    EXPECT_EQ(back.wDay, c.local.wDay);
    EXPECT_EQ(back.wHour, c.local.wHour);
    EXPECT_EQ(back.wMinute, c.local.wMinute);
  }
  SYSTEMTIME out{};
  EXPECT_EQ(out.wDayOfWeek, 0);
  const SYSTEMTIME july{2024, 7, 0, 1, 12, 0, 0, 0};
  ASSERT_TRUE(bLocalVersUTC(&july, &out));
  // The input says 0, but 1 July 2024 is a Monday, so the weekday is worked out from the date and
  // not copied.
  EXPECT_EQ(out.wDayOfWeek, 1) << "every field is written";

  // Year 0, month 0 and 30 February: both directions refuse a date that is not in the calendar.
  const SYSTEMTIME invalid[] = {{0, 1, 0, 1, 0, 0, 0, 0}, {2024, 0, 0, 1, 0, 0, 0, 0}, {2024, 2, 0, 30, 0, 0, 0, 0}};
  for (const auto& st : invalid) {
    EXPECT_FALSE(bLocalVersUTC(&st, &out));
    EXPECT_FALSE(bUTCVersLocal(&st, &out));
  }
}

TEST(UTCLocalTest, ValueConversions) {
  ScopedTimeZone zone(ScopedTimeZone::kCentralEurope);
  CDateTimeBase v = Date(2024, 7, 1, 0, 30, 0, 5);
  EXPECT_TRUE(v.bLocal2UTC());
  // 00:30 less two hours falls on the last day of June; the 5 ms are carried through unchanged.
  EXPECT_EQ(Text(v), "20240630223000005");
  EXPECT_TRUE(v.bUTC2Local());
  EXPECT_EQ(Text(v), "20240701003000005");

  CDateTimeBase empty{};
  empty.InitDate();
  // A time without a date cannot be converted, because the offset depends on the day.
  empty.m_nMilliJour = 3600000;
  EXPECT_FALSE(empty.bLocal2UTC());
  EXPECT_FALSE(empty.bUTC2Local());
  EXPECT_EQ(empty.m_nMilliJour, 3600000) << "unchanged on failure";
}

}  // namespace

namespace {

TEST(UTCLocalTest, ConversionsAroundDaylightSavingChanges) {
  ScopedTimeZone zone(ScopedTimeZone::kCentralEurope);
  // UTC to local across the spring and the autumn change of 2024.
  struct {
    SYSTEMTIME utc;
    // The day is listed too, since a conversion near midnight can change it. In spring local time
    // jumps from 01:59 to 03:00 at 01:00 UTC. In autumn 00:30 and 01:30 UTC both give 02:30, so
    // the local time alone no longer tells which one it came from.
    WORD day, hour, minute;
  } toLocal[] = {
      {{2024, 3, 0, 31, 0, 59, 0, 0}, 31, 1, 59},
      {{2024, 3, 0, 31, 1, 0, 0, 0}, 31, 3, 0},
      {{2024, 10, 0, 27, 0, 30, 0, 0}, 27, 2, 30},
      {{2024, 10, 0, 27, 1, 30, 0, 0}, 27, 2, 30},
      {{2024, 10, 0, 27, 2, 0, 0, 0}, 27, 3, 0},
  };
  for (const auto& c : toLocal) {
    SYSTEMTIME out{};
    ASSERT_TRUE(bUTCVersLocal(&c.utc, &out));
    EXPECT_EQ(out.wDay, c.day);
    EXPECT_EQ(out.wHour, c.hour) << c.utc.wMonth << " " << c.utc.wHour << ":" << c.utc.wMinute;
    EXPECT_EQ(out.wMinute, c.minute);
  }
  // Local to UTC on both sides of the changes.
  struct {
    SYSTEMTIME local;
    // The offset changes between the rows of each pair: 01:59 on 27 October is still two hours
    // ahead and falls on the 26th at 23:59 UTC, while 03:00 is one hour ahead and gives 02:00.
    // Local times from 02:00 to 02:59 are left out, as they do not exist in spring and occur twice
    // in autumn.
    WORD day, hour, minute;
  } toUtc[] = {
      {{2024, 3, 0, 31, 1, 59, 0, 0}, 31, 0, 59},
      {{2024, 3, 0, 31, 3, 0, 0, 0}, 31, 1, 0},
      {{2024, 10, 0, 27, 1, 59, 0, 0}, 26, 23, 59},
      {{2024, 10, 0, 27, 3, 0, 0, 0}, 27, 2, 0},
  };
  for (const auto& c : toUtc) {
    SYSTEMTIME out{};
    ASSERT_TRUE(bLocalVersUTC(&c.local, &out));
    EXPECT_EQ(out.wDay, c.day);
    EXPECT_EQ(out.wHour, c.hour) << c.local.wMonth << " " << c.local.wHour << ":" << c.local.wMinute;
    EXPECT_EQ(out.wMinute, c.minute);
  }
}

}  // namespace
