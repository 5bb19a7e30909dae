// The calendar date-time: bounds of partial texts, texts in and out, and
// the system time forms.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "hostvalues/XTime.h"
#include "hostvalues/datetime.h"
#include "runtime/Tstring.h"
#include "support/ScopedTimeZone.h"

namespace {

// The value as 'YYYYMMDDHHMMSSCCC' (the empty value's year as 0000).
std::string Text(const CXTime& t) {
  // The buffers hold the digits plus a terminator: 8 + 1 for YYYYMMDD and 9 + 1 for HHMMSSCCC.
  char date[9];
  char time[10];
  t.GetKSDate(date);
  t.GetKSTime(time);
  return std::string(date) + time;
}

// A starting value whose date and time fields all differ from those of the empty value, so a test
// can tell a field that was reset from one that was left alone. Its text is 19991231235958997.
CXTime Sentinel() {
  CXTime t(1999, 12, 31, 23, 59, 58, 0);
  // The constructor takes no milliseconds (its last argument is the daylight-saving flag), so they
  // are set on the member.
  t.m_nMilli = 997;
  return t;
}

// ------------------------------------------------------------ bounds

TEST(XTimeBoundTest, LowerBoundsOfDateTimeTexts) {
  // Missing digits are filled with the lowest ones that still fit: "202" becomes the year 2020,
  // "20241" becomes October, "2024022910305" becomes second 50. A month or day of 00 counts as 01.
  // "20242" is refused because no month lies between 20 and 29, and "2024023" because February
  // 2024 has no day from 30 up. Empty and null texts are accepted and give the empty value.
  struct {
    const wchar_t* text;
    BOOL ok;
    const char* expected;
  } cases[] = {
      {L"2024", 1, "20240101000000000"},
      {L"202", 1, "20200101000000000"},
      {L"1", 1, "10000101000000000"},
      {L"202402", 1, "20240201000000000"},
      {L"20241", 1, "20241001000000000"},
      {L"20240229 1030", 1, "20240229103000000"},
      {L"202402291030", 1, "20240229103000000"},
      {L"2024022910305", 1, "20240229103050000"},
      {L"20240229103059123", 1, "20240229103059123"},
      {L"2024000", 1, "20240101000000000"},
      {L"20240100", 1, "20240101000000000"},
      {L"", 1, "00000101000000000"},
      {nullptr, 1, "00000101000000000"},
      // Texts that begin no instant.
      {L"20241301", 0, "00000101000000000"},
      {L"20242", 0, "00000101000000000"},
      {L"2024023", 0, "00000101000000000"},
      {L"20230229", 0, "00000101000000000"},
      {L"202402293", 0, "00000101000000000"},
      {L"2024022924", 0, "00000101000000000"},
      {L"202402291260", 0, "00000101000000000"},
      {L"2024-02", 0, "00000101000000000"},
      {L"20240229  10", 0, "00000101000000000"},
      {L"202402291030591234", 0, "00000101000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? L"(null)" : c.text);
    // A fresh sentinel per case shows that a refused text resets the value rather than leaving the
    // old date in it.
    CXTime t = Sentinel();
    EXPECT_EQ(t.bSetKSDateTimeMin(c.text, 0), c.ok);
    EXPECT_EQ(Text(t), c.expected);
  }
}

// Unlike the date-time form, this setter keeps the date and the fields that the text does not
// reach. From 23:59:58.997, "1" sets the hour to 10 and leaves 59:58.997, "123" sets 12:30 and
// leaves 58.997, and the empty text still sets the hour to 00. A refused text changes nothing.
TEST(XTimeBoundTest, LowerBoundOfATimeSetsOnlyWhatTheTextReaches) {
  struct {
    const wchar_t* text;
    BOOL ok;
    const char* expected;
  } cases[] = {
      {L"1", 1, "19991231105958997"},         {L"123", 1, "19991231123058997"},
      {L"", 1, "19991231005958997"},          {L"12", 1, "19991231125958997"},
      {L"1230", 1, "19991231123058997"},      {L"12304", 1, "19991231123040997"},
      {L"1230451", 1, "19991231123045100"},   {L"123045123", 1, "19991231123045123"},
      {L"3", 0, "19991231235958997"},         {L"24", 0, "19991231235958997"},
      {L"126", 0, "19991231235958997"},       {L"12:30", 0, "19991231235958997"},
      {L"1230451234", 0, "19991231235958997"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CXTime t = Sentinel();
    EXPECT_EQ(t.bSetKSTimeMin(c.text, 1), c.ok);
    EXPECT_EQ(Text(t), c.expected);
    // The sentinel starts with flag 0 and the call passes 1, so the flag tells whether the setter
    // stored its argument: it does so on success and leaves the old flag on failure.
    EXPECT_EQ(t.m_stTime.tm_isdst, c.ok ? 1 : 0);
  }
}

// The upper bound is exclusive: the first instant after all times that begin with the text.
// "1230451" covers 12:30:45.100 to .199 and gives 12:30:45.200; "1" covers the hours 10 to 19 and
// gives 20:00. A text that reaches the end of the day, such as "2" or "2359...", has no bound
// within the day and returns 0, as do empty and null texts.
TEST(XTimeBoundTest, UpperBoundsOfTimeTexts) {
  struct {
    const wchar_t* text;
    BOOL ok;
    const char* expected;  // the time of day
  } cases[] = {
      {L"09", 1, "100000000"},   {L"19", 1, "200000000"},     {L"2", 0, "000000000"},
      {L"23", 0, "000000000"},   {L"1259", 1, "130000000"},   {L"235959999", 0, "000000000"},
      {L"0", 1, "100000000"},    {L"22", 1, "230000000"},     {L"1", 1, "200000000"},
      {L"123", 1, "124000000"},  {L"1230", 1, "123100000"},   {L"12305", 1, "123100000"},
      {L"1230451", 1, "123045200"}, {L"123045129", 1, "123045130"}, {L"1959", 1, "200000000"},
      {L"", 0, "000000000"},     {nullptr, 0, "000000000"},   {L"1234567890", 0, "000000000"},
      {L"3", 0, "000000000"},    {L"1a", 0, "000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? L"(null)" : c.text);
    CXTime t = Sentinel();
    EXPECT_EQ(t.bSetKSTimeMax(c.text, 1), c.ok);
    // The date becomes that of the empty value on success and on failure alike, whereas
    // bSetKSTimeMin keeps it.
    EXPECT_EQ(Text(t), std::string("00000101") + c.expected) << "reset, then the bound";
    // The flag is stored even when the text is refused, again unlike bSetKSTimeMin.
    EXPECT_EQ(t.m_stTime.tm_isdst, 1);
  }
}

TEST(XTimeBoundTest, UpperBoundsOfDateTimeTexts) {
  // With a date present the bound can carry over: "20240131 2" covers the hours 20 to 23 and gives
  // midnight of February 1, and "20241231" gives the next year. Partial days stop at the month's
  // real end, so "2024022" covers days 20 to 29 and gives March 1, while "2024012" gives January
  // 30. Nothing follows the year 9999, so "9999" is refused and the value is reset.
  struct {
    const wchar_t* text;
    BOOL ok;
    const char* expected;
  } cases[] = {
      {L"20240228", 1, "20240229000000000"},
      {L"20230228", 1, "20230301000000000"},
      {L"20240229", 1, "20240301000000000"},
      {L"202412", 1, "20250101000000000"},
      {L"9999", 0, "00000101000000000"},
      {L"99991231", 0, "00000101000000000"},
      {L"99991231235959999", 0, "00000101000000000"},
      {L"20240115 05", 1, "20240115060000000"},
      {L"2024011505", 1, "20240115060000000"},
      {L"2024013", 1, "20240201000000000"},
      {L"20241231", 1, "20250101000000000"},
      {L"2024", 1, "20250101000000000"},
      {L"202", 1, "20300101000000000"},
      {L"0999", 1, "10000101000000000"},
      {L"20240", 1, "20241001000000000"},
      {L"20241", 1, "20250101000000000"},
      {L"202401", 1, "20240201000000000"},
      {L"202409", 1, "20241001000000000"},
      {L"202411", 1, "20241201000000000"},
      {L"2024020", 1, "20240210000000000"},
      {L"2024022", 1, "20240301000000000"},
      {L"2024012", 1, "20240130000000000"},
      {L"2024043", 1, "20240501000000000"},
      {L"20240430", 1, "20240501000000000"},
      {L"20240419", 1, "20240420000000000"},
      {L"20240131 23", 1, "20240201000000000"},
      {L"20240131 2", 1, "20240201000000000"},
      {L"20240131 19", 1, "20240131200000000"},
      {L"20240131 235959999", 1, "20240201000000000"},
      {L"20240131 10305", 1, "20240131103100000"},
      {L"", 0, "00000101000000000"},
      {nullptr, 0, "00000101000000000"},
      {L"202402301", 0, "00000101000000000"},
      {L"20241301", 0, "00000101000000000"},
      {L"202401011230451234", 0, "00000101000000000"},
      {L"2024 01", 0, "00000101000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? L"(null)" : c.text);
    CXTime t = Sentinel();
    EXPECT_EQ(t.bSetKSDateTimeMax(c.text, 0), c.ok);
    EXPECT_EQ(Text(t), c.expected);
  }
}

TEST(XTimeBoundTest, TheSpaceBeforeTheTimeChangesNoBound) {
  // The last pair has a space with no time after it, which must count as the bare date.
  const wchar_t* pairs[][2] = {{L"20240115 05", L"2024011505"},
                               {L"20240229 1030", L"202402291030"},
                               {L"20241231 235959999", L"20241231235959999"},
                               {L"20240115 ", L"20240115"}};
  for (const auto& pair : pairs) {
    CXTime withSpace;
    CXTime without;
    EXPECT_EQ(withSpace.bSetKSDateTimeMin(pair[0], 0), without.bSetKSDateTimeMin(pair[1], 0));
    EXPECT_EQ(Text(withSpace), Text(without)) << pair[1];
    // The same two objects are used again, which is sound because the upper-bound setter replaces
    // the whole value, whether it accepts the text or not.
    EXPECT_EQ(withSpace.bSetKSDateTimeMax(pair[0], 0), without.bSetKSDateTimeMax(pair[1], 0));
    EXPECT_EQ(Text(withSpace), Text(without)) << pair[1];
  }
}

// The lower bound of a date text is itself; its upper bound is the next day.
TEST(XTimeBoundTest, EveryDayOfAFewYearsBoundsToTheNextDay) {
  // The years cover the leap rules and the upper limit: 1900 is a century without a leap day, 2000
  // has one, 2023 and 2024 are a common and a leap year. 9998 is the last year whose December 31
  // can be followed by another day, since the bound of 99991231 is refused.
  for (int year : {1900, 2000, 2023, 2024, 9998}) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= CXTime::nGetDayInMonth(year, month); ++day) {
        wchar_t text[9];
        CXTime(year, month, day, 0, 0, 0, 0).GetKSDate(text);
        CXTime low;
        CXTime high;
        ASSERT_TRUE(low.bSetKSDateTimeMin(text, 0)) << text;
        ASSERT_TRUE(high.bSetKSDateTimeMax(text, 0)) << text;
        CDateTime lowValue{};
        CDateTime highValue{};
        lowValue.InitDate();
        highValue.InitDate();
        low.GetKSDateTime(&lowValue);
        high.GetKSDateTime(&highValue);
        int days = 0;
        // The later date goes first, so the difference of one day comes out as +1, also across
        // ends of months and years.
        ASSERT_TRUE(CDateTimeBase::bCalculeDiffJour(&highValue, &lowValue, &days)) << text;
        ASSERT_EQ(days, 1) << text;
      }
    }
  }
}

// A partial text is completed as for the lower bound: "2024" and "20240" mean January, "20241"
// means October. The leap test looks at the year alone, so "202413" has no day count (-1) and yet
// is a leap year. The empty text counts as year 0, which the rule of 400 makes a leap year.
TEST(XTimeBoundTest, DaysInMonthOfPartialTexts) {
  struct {
    const wchar_t* text;
    int days;
    BOOL leap;
  } cases[] = {{L"202402", 29, 1}, {L"190002", 28, 0}, {L"200002", 29, 1}, {L"2024", 31, 1},
               {L"20240", 31, 1},  {L"20241", 31, 1},  {L"202404", 30, 1}, {L"202413", -1, 1},
               {L"", 31, 1},       {L"20a4", -1, 0},   {L"2023021", 28, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(CXTime::nGetDayInMonth(c.text), c.days) << c.text;
    EXPECT_EQ(CXTime::bBissextile(c.text), c.leap) << c.text;
  }
  EXPECT_EQ(CXTime::nGetDayInMonth(2024, 0), -1);
  EXPECT_EQ(CXTime::nGetDayInMonth(2024, 13), -1);
  // 1500 divides by 100 but not by 400, so it is a common year here, although the Julian calendar
  // gave it a leap day.
  EXPECT_FALSE(CXTime::bBissextile(1500)) << "Gregorian rule alone";
}

// ------------------------------------------------------------ texts in

TEST(XTimeTextInTest, DatesAndTimes) {
  // These setters want whole fields, unlike the bound setters. A date needs exactly 8 digits. A
  // time needs at least HHMM, and a lone digit of seconds or milliseconds is dropped: "12304"
  // gives 12:30:00 and "1230451" gives .000. Two digits count as hundredths, so "12304512" gives
  // .120, and a tenth digit is ignored.
  struct {
    const wchar_t* text;
    bool isDate;
    BOOL ok;
    const char* expected;
  } cases[] = {
      {L"20240229", true, 1, "20240229000000000"},
      {L"20240000", true, 1, "20240101000000000"},
      {L"2024022", true, 0, "00000101000000000"},
      {L"202402291", true, 0, "00000101000000000"},
      {L"20240230", true, 0, "00000101000000000"},
      {L"2024a229", true, 0, "00000101000000000"},
      {L"1230", false, 1, "00000101123000000"},
      {L"12304", false, 1, "00000101123000000"},
      {L"123045", false, 1, "00000101123045000"},
      {L"1230451", false, 1, "00000101123045000"},
      {L"12304512", false, 1, "00000101123045120"},
      {L"123045123", false, 1, "00000101123045123"},
      {L"1230451239", false, 1, "00000101123045123"},
      {L"123", false, 0, "00000101000000000"},
      {L"2430", false, 0, "00000101000000000"},
      {L"12:3", false, 0, "00000101000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CXTime t = Sentinel();
    EXPECT_EQ(c.isDate ? t.bSetKSDate(c.text) : t.bSetKSTime(c.text), c.ok);
    // A time text also resets the date, so the sentinel's 19991231 must be gone in the time cases
    // too.
    EXPECT_EQ(Text(t), c.expected);
  }
  CXTime t;
  // Null is refused here, while the lower-bound setter accepts it as an empty text.
  EXPECT_FALSE(t.bSetKSDate(nullptr));
  EXPECT_FALSE(t.bSetKSTime(nullptr));
}

TEST(XTimeTextInTest, DateTimes) {
  // One space may separate date and time, but no other character, so the form with 'T' is refused.
  // The time keeps the rule of bSetKSTime on a lone millisecond digit: "202402291030451" ends in
  // .000. A lone digit of seconds, as in "2024022910304", is refused here.
  struct {
    const char* text;
    BOOL ok;
    const char* expected;
  } cases[] = {
      {"20240229 103045", 1, "20240229103045000"},
      {"20240229103045", 1, "20240229103045000"},
      {"20240229 10304512", 1, "20240229103045120"},
      {"2024022910304512", 1, "20240229103045120"},
      {"20240229 103045123", 1, "20240229103045123"},
      {"202402291030451", 1, "20240229103045000"},
      {"2024022910304", 0, "00000101000000000"},
      {"20240229 2500", 0, "00000101000000000"},
      {"20240230 103045", 0, "00000101000000000"},
      {"2024022910304512345", 0, "00000101000000000"},
      {"20240229T103045", 0, "00000101000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CXTime narrow = Sentinel();
    EXPECT_EQ(narrow.bSetKSDateTime(c.text, 1), c.ok);
    EXPECT_EQ(Text(narrow), c.expected);
    // The flag passed in is stored for refused texts as well.
    EXPECT_EQ(narrow.m_stTime.tm_isdst, 1);
    // Copying char by char into wide characters is enough because the texts are plain ASCII. The
    // narrow and the wide overload must agree on result and value.
    const std::wstring wide(c.text, c.text + std::strlen(c.text));
    CXTime w = Sentinel();
    EXPECT_EQ(w.bSetKSDateTime(wide.c_str(), 1), c.ok);
    EXPECT_EQ(Text(w), c.expected);
  }
}

// ------------------------------------------------------------ texts out

TEST(XTimeTextOutTest, FixedForms) {
  // Month, day, hour, minute and second have one digit and the milliseconds two, so a missing zero
  // padding would show in each of them.
  CXTime t(2024, 2, 9, 7, 5, 3, 0);
  t.m_nMilli = 42;
  wchar_t out[40];
  wmemset(out, L'#', 40);
  t.FormatToOdbcTimeStamp(out);
  EXPECT_STREQ(out, L"{ts '2024-02-09 07:05:03.042'}");
  // The time stamp form has 30 characters, so its terminator is at index 30 and index 31 must
  // still hold the filler.
  EXPECT_EQ(out[31], L'#');
  t.FormatToOdbcDate(out);
  EXPECT_STREQ(out, L"{d '2024-02-09'}");
  t.FormatToOdbcTime(out);
  EXPECT_STREQ(out, L"{t '07:05:03.042'}");
  t.FormatToSQLServerTimeStamp(out);
  EXPECT_STREQ(out, L"20240209 07:05:03.042");
  t.GetKSDate(out);
  EXPECT_STREQ(out, L"20240209");
  t.GetKSTime(out);
  EXPECT_STREQ(out, L"070503042");

  CXTime wild;
  // Fields far out of range are forced into their width instead of being printed in full, which
  // would overrun a caller's buffer. Year 100000 + 1900 prints as 9999, month -7 + 1 as 00, day
  // 1234 as 99 and 5000 milliseconds as 999.
  wild.m_stTime.tm_year = 100000;
  wild.m_stTime.tm_mon = -7;
  wild.m_stTime.tm_mday = 1234;
  wild.m_nMilli = 5000;
  wmemset(out, L'#', 40);
  wild.FormatToOdbcTimeStamp(out);
  EXPECT_STREQ(out, L"{ts '9999-00-99 00:00:00.999'}") << "every field keeps its width";
  EXPECT_EQ(out[31], L'#');
}

TEST(XTimeTextOutTest, StringForms) {
  CXTime t(2024, 2, 9, 7, 5, 3, 0);
  t.m_nMilli = 42;
  struct {
    // The parameter type of the member pointer picks the CTString overload of names such as
    // GetKSDate, which also take character buffers.
    void (CXTime::*form)(CTString&) const;
    const wchar_t* expected;
  } cases[] = {
      {&CXTime::GetKSDate, L"20240209"},
      {&CXTime::GetKSTimeHHMMSS, L"070503"},
      {&CXTime::GetKSTimeHHMM, L"0705"},
      {&CXTime::GetKSTimeAAAAMMJJ_HHMMSS, L"20240209 070503"},
      {&CXTime::GetKSTimeHHMMSSCCm, L"070503042"},
      {&CXTime::GetKSTimeAAAAMMJJHHMMSSCCm, L"20240209070503042"},
      {&CXTime::GetKSTimeReadable, L"09/02/2024 07:05:03,042"},
      {&CXTime::GetKSTimeReadableSS, L"09/02/2024 07:05:03"},
      {&CXTime::FormatToOdbcTimeStamp, L"{ts '2024-02-09 07:05:03.042'}"},
      {&CXTime::FormatToOdbcDate, L"{d '2024-02-09'}"},
      {&CXTime::FormatToOdbcTime, L"{t '07:05:03.042'}"},
  };
  for (const auto& c : cases) {
    // The old content shows that a form replaces the text and does not append to it.
    CTString out(L"previous");
    (t.*c.form)(out);
    EXPECT_STREQ(out.pszGet(), c.expected);
  }
  CTString out(L"previous");
  t.Format(L"%d.%m.%Y", out);
  EXPECT_STREQ(out.pszGet(), L"09.02.2024");
  const std::wstring tooLong(300, L'x');
  t.Format(tooLong.c_str(), out);
  EXPECT_STREQ(out.pszGet(), L"") << "a formatting failure gives an empty text";
  // A string that a failed format has just emptied must still take the next form.
  out.Set(L"previous");
  t.Format(tooLong.c_str(), out);
  t.GetKSTimeHHMMSSCCm(out);
  EXPECT_STREQ(out.pszGet(), L"070503042");

  // The round trip of the 'YYYYMMDD HHMMSS' form.
  t.GetKSTimeAAAAMMJJ_HHMMSS(out);
  // This form carries no milliseconds, so the 42 of the original come back as 000.
  CXTime back;
  EXPECT_TRUE(back.bSetKSDateTime(out.pszGet(), 0));
  EXPECT_EQ(Text(back), "20240209070503000");
}

TEST(XTimeTextOutTest, StrftimeFormat) {
  CXTime t(2024, 2, 9, 7, 5, 3, 0);
  wchar_t out[256];
  // The result is the number of characters without the terminator: 8 + 1 + 6 = 15.
  EXPECT_EQ(t.Format(L"%Y%m%d %H%M%S", out), 15);
  EXPECT_STREQ(out, L"20240209 070503");
  // The call passes no buffer size, so a result of 300 characters must be refused with 0 and an
  // empty text, not written past the 256 elements.
  std::wstring tooLong(300, L'x');
  EXPECT_EQ(t.Format(tooLong.c_str(), out), 0);
  EXPECT_STREQ(out, L"");
  CXTime empty;
  // The empty value holds -1 as its weekday, which is no index into the day names. The text is
  // left open; the call just has to return normally.
  EXPECT_GE(empty.Format(L"%a %b %Z", out), 0) << "the empty value's unset names are safe";
}

// ------------------------------------------------------------ system forms

TEST(XTimeSystemTest, EmptyValueAndConstructors) {
  const CXTime empty;
  // tm_year counts from 1900, so -1900 stands for the year 0. Weekday and day of the year hold -1
  // because they are not known.
  EXPECT_EQ(empty.m_stTime.tm_year, -1900);
  EXPECT_EQ(empty.m_stTime.tm_mon, 0);
  EXPECT_EQ(empty.m_stTime.tm_mday, 1);
  EXPECT_EQ(empty.m_stTime.tm_wday, -1);
  EXPECT_EQ(empty.m_stTime.tm_yday, -1);
  EXPECT_EQ(Text(empty), "00000101000000000");

  // Month 0 and day 0 are raised to 1. The last argument goes to tm_isdst.
  const CXTime clipped(2024, 0, 0, 1, 2, 3, 1);
  EXPECT_EQ(Text(clipped), "20240101010203000");
  EXPECT_EQ(clipped.m_stTime.tm_isdst, 1);

  // A packed DOS date and time. 0x5821 holds 44 years after 1980, month 1 and day 1; 0x6000 holds
  // hour 12 in its top five bits.
  const CXTime dos(0x5821, 0x6000, 0);
  EXPECT_EQ(Text(dos), "20240101120000000");
  // DOS seconds count in steps of two, so the five bits 0x1F give 31 * 2 = 62, which is stored
  // without being brought into range.
  const CXTime dosSeconds(0x5821, 0x6000 | 0x1F, 0);
  EXPECT_EQ(dosSeconds.m_stTime.tm_sec, 62);

  // SYSTEMTIME has the weekday before the day: 5 is Friday, 9 the day of the month.
  const SYSTEMTIME st{2024, 2, 5, 9, 7, 5, 3, 42};
  const CXTime fromSystem(st, 0);
  EXPECT_EQ(Text(fromSystem), "20240209070503042");
  EXPECT_EQ(fromSystem.m_stTime.tm_wday, 5);
  SYSTEMTIME back{};
  EXPECT_TRUE(fromSystem.bGetAsSystemTime(back));
  // SYSTEMTIME is eight 16-bit words without padding, so comparing memory compares every field,
  // the weekday included.
  EXPECT_EQ(std::memcmp(&back, &st, sizeof st), 0);

  CXTime t = fromSystem;
  t.SetTo0();
  EXPECT_EQ(Text(t), "00000101000000000");
}

TEST(XTimeSystemTest, CalendarTimes) {
  ScopedTimeZone zone(ScopedTimeZone::kCentralEurope);
  const time_t july = 1719828000;  // 2024-07-01 10:00:00 UTC
  CXTime local(july);
  // Central Europe is two hours ahead of UTC in July, so 10:00 UTC reads as 12:00 local time.
  EXPECT_EQ(Text(local), "20240701120000000");
  EXPECT_EQ(local.nGetTime32_t(), july);
  CXTime utc;
  utc.SetUTCTime(july);
  EXPECT_EQ(Text(utc), "20240701100000000");
  EXPECT_EQ(utc.nGetTime32_t_UTC(), july);
  CXTime january(2024, 1, 15, 12, 0, 0, 0);
  // A conversion through the local zone would take one hour off in January and give 1705316400.
  EXPECT_EQ(january.nGetTime32_t_UTC(), 1705320000) << "fields read as UTC in any season";

  // -1 is what the C time functions return on failure. Assigning it must reset the value, which
  // starts from a valid date so that the reset shows.
  CXTime failed = local;
  failed = static_cast<time_t>(-1);
  EXPECT_EQ(Text(failed), "00000101000000000");

  struct tm out{};
  CXTime::Local2UTC(local.m_stTime, out);
  EXPECT_EQ(out.tm_hour, 10);
  CXTime::UTC2Local(utc.m_stTime, out);
  EXPECT_EQ(out.tm_hour, 12);
}

TEST(XTimeSystemTest, FileTimes) {
  ScopedTimeZone zone(ScopedTimeZone::kCentralEurope);
  FILETIME ft{};
  CXTime::UnixTimeToFileTime(1719828000, &ft);
  EXPECT_EQ(CXTime::FileTimeToUnixTime(ft), 1719828000);
  // File times count from 1601, so a day before 1970 is still a valid one and must come back as a
  // negative Unix time.
  CXTime::UnixTimeToFileTime(-86400, &ft);
  EXPECT_EQ(CXTime::FileTimeToUnixTime(ft), -86400);

  CXTime::UnixTimeToFileTime(1719828000, &ft);
  const CXTime local(ft, 1);
  // The file time is in UTC and the fields are local: 10:00 becomes 12:00, and bGetAsFileTime
  // takes the two hours off again.
  EXPECT_EQ(Text(local), "20240701120000000");
  FILETIME back{};
  EXPECT_TRUE(local.bGetAsFileTime(back));
  EXPECT_EQ(CXTime::FileTimeToUnixTime(back), 1719828000);

  const CXTime tooEarly(1500, 1, 1, 0, 0, 0, 0);
  EXPECT_FALSE(tooEarly.bGetAsFileTime(back)) << "no file time before 1601";

  FILETIME invalid{};
  // With the top bit set the 64-bit count is negative when read as signed, which the system
  // conversion refuses; the constructor then gives the empty value.
  invalid.dwHighDateTime = 0x80000000;
  const CXTime fromInvalid(invalid, 0);
  EXPECT_EQ(Text(fromInvalid), "00000101000000000");

  SYSTEMTIME st{};
  EXPECT_TRUE(CXTime::UnixTimeToSystemTime(0, &st));
  EXPECT_EQ(st.wYear, 1970);
  // January 1, 1970 was a Thursday, and the weekdays count from Sunday as 0.
  EXPECT_EQ(st.wDayOfWeek, 4);
  EXPECT_EQ(CXTime::SystemTimeToUnixTime(st), 0);
  st.wMonth = 13;
  EXPECT_EQ(CXTime::SystemTimeToUnixTime(st), -1);
}

TEST(XTimeSystemTest, HostDateTimes) {
  CDateTime value{};
  value.Set(2024, 2, 29, 23, 59, 58, 7);
  CXTime t;
  t.SetTime(value);
  EXPECT_EQ(Text(t), "20240229235958007");

  CDateTime back{};
  back.InitDate();
  t.GetKSDateTime(&back);
  EXPECT_EQ(CDateTimeBase::nCompare(&back, &value), 0);

  CDateTime timeOnly{};
  timeOnly.InitDate();
  // 3723004 ms = 1 h (3600000) + 2 min (120000) + 3 s (3000) + 4 ms.
  timeOnly.m_nMilliJour = 3723004;
  t.SetTime(timeOnly);
  EXPECT_EQ(Text(t), "00000101010203004") << "no date: January, day 1";
  CDateTime partial{};
  partial.InitDate();
  t.GetKSDateTime(&partial);
  // Month 1 and day 1 fill the two low bytes and the year above them stays 0.
  EXPECT_EQ(partial.dwGetDateWord(), 0x00000101u) << "year 0 refused, month and day kept";
  EXPECT_EQ(partial.m_nMilliJour, 3723004);
}

TEST(XTimeSystemTest, CurrentTimes) {
  // With a zone equal to UTC the local value can also be read by nGetTime32_t_UTC in the loop
  // below.
  ScopedTimeZone zone("UTC0");
  // The bracket reads the same clock as the values, to the microsecond.
  FILETIME clock{};
  GetSystemTimeAsFileTime(&clock);
  const time_t before = CXTime::FileTimeToUnixTime(clock);
  CXTime local;
  local.SetFromLocalTime();
  CXTime utc;
  utc.SetFromUTCTime();
  GetSystemTimeAsFileTime(&clock);
  const time_t after = CXTime::FileTimeToUnixTime(clock);
  // The current time is read after the bracket has closed, so a second may have begun in between.
  EXPECT_LE(CXTime::nGetCurrentTime() - after, 1);
  // The local setter leaves the daylight-saving flag and the day of the year at -1, while the UTC
  // setter fills in the weekday.
  EXPECT_EQ(local.m_stTime.tm_isdst, -1);
  EXPECT_EQ(local.m_stTime.tm_yday, -1);
  EXPECT_GE(utc.m_stTime.tm_wday, 0);
  for (const CXTime* t : {&local, &utc}) {
    const time_t seen = t->nGetTime32_t_UTC();
    EXPECT_GE(seen, before);
    EXPECT_LE(seen, after);
  }
}

TEST(XTimeSystemTest, SettingTheClockGoesThroughTheSystemSetter) {
  int (*saved)(const struct timeval*) = gpfnSetTimeOfDay;
  // Static, because a lambda that is to become a plain function pointer cannot capture a local
  // variable.
  static int calls = 0;
  gpfnSetTimeOfDay = [](const struct timeval*) {
    ++calls;
    return -1;
  };
  const CXTime t(2024, 1, 1, 0, 0, 0, 0);
  EXPECT_FALSE(t.bInitLocalTime());
  SYSTEMTIME st{2024, 1, 1, 1, 0, 0, 0, 0};
  EXPECT_FALSE(CXTime::bSetLocalTime(&st));
  // The checks above use EXPECT, which does not leave the test on failure, so the real setter is
  // put back for the tests that follow.
  gpfnSetTimeOfDay = saved;
  EXPECT_EQ(calls, 2);
}

TEST(XTimeSystemTest, Comparisons) {
  CXTime a(2024, 1, 1, 12, 0, 0, 0);
  CXTime b = a;
  // Milliseconds decide between values whose other fields are equal.
  b.m_nMilli = 1;
  EXPECT_TRUE(b > a);
  EXPECT_FALSE(a > b);
  EXPECT_TRUE(a >= a);
  EXPECT_FALSE(a > a);
  CXTime c(2023, 12, 31, 23, 59, 59, 0);
  // 999 ms must not outweigh the earlier date.
  c.m_nMilli = 999;
  EXPECT_TRUE(a > c);
  EXPECT_LT(CXTime::snCompare(&c.m_stTime, &a.m_stTime), 0);
  // a and b differ in milliseconds alone, which struct tm cannot hold, so they compare as equal
  // here.
  EXPECT_EQ(CXTime::snCompare(&a.m_stTime, &b.m_stTime), 0);
  CXTime far = a;
  // Subtracting these two years would wrap round in 32 bits to -1 and give the wrong sign, so the
  // fields have to be compared, not subtracted.
  far.m_stTime.tm_year = INT32_MAX;
  CXTime near = a;
  near.m_stTime.tm_year = INT32_MIN;
  EXPECT_GT(CXTime::snCompare(&far.m_stTime, &near.m_stTime), 0) << "no overflow";
}

}  // namespace
