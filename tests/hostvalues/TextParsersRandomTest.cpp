// Bounded randomized checks of the parsers of outside texts: dates, times,
// durations, currency amounts and the text setters of host values. Every text
// lies in a heap block of exactly its size, so that a read past its end shows
// under the address sanitizer. Fixed seeds; no clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AnyFixture.h"
#include "hostvalues/XTime.h"
#include "hostvalues/datetime.h"
#include "hostvalues/monetaire.h"
#include "runtime/KSBIN.h"
#include "support/AsciiText.h"

namespace {

constexpr int kRounds = 3000;

class TextParsersRandomTest : public DynStrTest {};

// A text of exactly length + 1 characters on the heap.
template <typename Char>
std::unique_ptr<Char[]> Exact(const std::basic_string<Char>& text) {
  // The terminator sits in the last element, so a parser that steps over it leaves the block at
  // once. A std::wstring could hide this behind spare capacity.
  std::unique_ptr<Char[]> block(new Char[text.size() + 1]);
  for (size_t i = 0; i < text.size(); ++i) block[i] = text[i];
  block[text.size()] = 0;
  return block;
}

// Random text over characters that the parsers look at, and a few others.
std::wstring Garbage(std::mt19937& random, size_t maxLength) {
  // The digits 0, 1, 2 and 9 occur four times each, which makes them likelier to be drawn and
  // gives more texts that get some way into a parser.
  static const wchar_t kAlphabet[] = L"0123456789000111222999 +-.,:/\t\x00A0\xFF0B\xFF0DaZ\x263A\x10FFFF";
  const size_t length = std::uniform_int_distribution<size_t>(0, maxLength)(random);
  std::wstring text;
  for (size_t i = 0; i < length; ++i) {
    // The distribution includes its upper bound and std::size counts the terminator, so size - 2
    // is the index of the last real character. The text therefore never holds a zero character of
    // its own.
    text += kAlphabet[std::uniform_int_distribution<size_t>(0, std::size(kAlphabet) - 2)(random)];
  }
  return text;
}

std::wstring Digits(std::mt19937& random, size_t length) {
  std::wstring text;
  for (size_t i = 0; i < length; ++i) text += static_cast<wchar_t>(L'0' + random() % 10);
  return text;
}

CDateTimeBase RandomDateTime(std::mt19937& random) {
  CDateTimeBase value{};
  const int year = std::uniform_int_distribution<int>(1, 9999)(random);
  const int month = std::uniform_int_distribution<int>(1, 12)(random);
  // Drawn last because its upper limit depends on the month and year already chosen; the result is
  // a day that exists in that month.
  const int day = std::uniform_int_distribution<int>(1, CDateTimeBase::s_nGetNbJourMois(month, year))(random);
  value.Set(year, month, day, 0, 0, 0, 0);
  // The time of day is one count of milliseconds, from 0 up to 24 * 3600 * 1000 - 1 = 86399999. It
  // is set directly, after Set has filled in the date with a zero time.
  value.m_nMilliJour = std::uniform_int_distribution<int32_t>(0, 86399999)(random);
  return value;
}

TEST_F(TextParsersRandomTest, CurrencyPrintParseRoundTrip) {
  std::mt19937 random(101);
  for (int round = 0; round < kRounds; ++round) {
    CMoney amount{};
    for (WORD& word : amount.m_awWords) word = static_cast<WORD>(random());
    // Small amounts too, where the decimals show.
    if (round % 2 == 0) {
      // Extends the sign of word 1 through words 2 to 4, which leaves a number that fits in 32
      // bits. With word 1 at 0x8001 the upper words become 0xFFFF and the amount is negative; with
      // 0x7FFF they become 0.
      for (int i = 2; i < 5; ++i) amount.m_awWords[i] = (amount.m_awWords[1] & 0x8000) ? 0xFFFF : 0;
    }
    std::unique_ptr<wchar_t[]> text(new wchar_t[27]);
    pszMonetaireVersChaineC(text.get(), &amount);
    CMoney parsed{};
    // A null result means the text was refused. The assertion stops the test there, since
    // comparing an amount that was not parsed would tell nothing.
    ASSERT_NE(pstChaineVersMonetaire(&parsed, text.get()), nullptr) << text.get();
    EXPECT_EQ(nCmpMonetaire(&parsed, &amount), 0) << text.get();

    // Five words of 16 bits make 80 bits, at most 20 hexadecimal digits, and one more character
    // for the terminator.
    std::unique_ptr<wchar_t[]> hex(new wchar_t[21]);
    pszMonetaireVersChaineHexa(hex.get(), &amount);
    CMoney fromHex{};
    pstChaineHexaVersMonetaire(&fromHex, hex.get());
    EXPECT_EQ(nCmpMonetaire(&fromHex, &amount), 0) << hex.get();
    // 80 bits need at most 27 octal digits, plus the terminator. The octal text is not read back;
    // the call only has to stay inside this block.
    std::unique_ptr<wchar_t[]> octal(new wchar_t[28]);
    pszMonetaireVersChaineOctale(octal.get(), &amount);
  }
}

TEST_F(TextParsersRandomTest, CurrencyGarbageIsBounded) {
  std::mt19937 random(102);
  for (int round = 0; round < kRounds; ++round) {
    const std::wstring text = Garbage(random, 40);
    auto block = Exact(text);
    CMoney amount{};
    // Garbage may be accepted or refused, but an accepted amount must also print within the 27
    // characters that the round trip test allows.
    if (pstChaineVersMonetaire(&amount, block.get()) != nullptr) {
      std::unique_ptr<wchar_t[]> printed(new wchar_t[27]);
      pszMonetaireVersChaineC(printed.get(), &amount);
    }
    pstChaineHexaVersMonetaire(&amount, block.get());
  }
}

TEST_F(TextParsersRandomTest, DurationPrintParseRoundTrip) {
  // The 64-bit generator is needed to reach the whole int64_t range; std::mt19937 gives only 32
  // bits a call.
  std::mt19937_64 random(103);
  for (int round = 0; round < kRounds; ++round) {
    CDureeBase duration{};
    duration.m_llDuree = static_cast<int64_t>(random());
    // Brings a third of the durations down to a magnitude of at most 2^43 while keeping the sign,
    // so that shorter texts are covered too.
    if (round % 3 == 0) duration.m_llDuree >>= 20;
    // The two extremes are set after the shift because round 0 is also divisible by 3 and would
    // otherwise have its value shifted away.
    if (round == 0) duration.m_llDuree = INT64_MIN;
    if (round == 1) duration.m_llDuree = INT64_MAX;
    std::unique_ptr<wchar_t[]> text(new wchar_t[25]);
    const int length = duration.__nVersChaine(text.get(), CDureeBase::ms_pcszFormatAffichageMillieme, 25);
    ASSERT_GT(length, 0);
    CDureeBase parsed{};
    ASSERT_EQ(parsed.nDepuisChaine(text.get()), 0) << text.get();
    EXPECT_EQ(parsed.m_llDuree, duration.m_llDuree) << text.get();

    char narrow[25];
    // This overload is given no capacity, so the array must hold the longest text, the same 25
    // characters as the wide one.
    duration.VersChaine(narrow);
    EXPECT_EQ(AsciiNarrow(text.get()), narrow);

    // Hundredths: the text reads back as the duration rounded half up.
    const int hundredthsLength =
        duration.__nVersChaine(text.get(), CDureeBase::ms_cpszFormatAffichageCentieme, 25);
    ASSERT_GT(hundredthsLength, 0);
    // Near the ends of the range the expected value cannot be computed: negating INT64_MIN
    // overflows, and so may rounding up close to INT64_MAX.
    if (duration.m_llDuree > INT64_MIN + 10 && duration.m_llDuree < INT64_MAX - 10) {
      const int64_t magnitude = duration.m_llDuree < 0 ? -duration.m_llDuree : duration.m_llDuree;
      // Rounds the magnitude and puts the sign back afterwards, so halves move away from zero:
      // 12345 gives 1234 tens, remainder 5, hence 12350, and -12345 gives -12350.
      const int64_t rounded = (magnitude / 10 + (magnitude % 10 >= 5 ? 1 : 0)) * 10;
      ASSERT_EQ(parsed.nDepuisChaineCentieme(text.get()), 0) << text.get();
      EXPECT_EQ(parsed.m_llDuree, duration.m_llDuree < 0 ? -rounded : rounded) << text.get();
    }
  }
}

TEST_F(TextParsersRandomTest, DurationGarbageIsBounded) {
  std::mt19937 random(104);
  for (int round = 0; round < kRounds; ++round) {
    // Odd rounds mix in signs, blanks and separators. Even rounds use digits alone, up to 29 of
    // them, to get past checks that stop at the first other character.
    const std::wstring text = round % 2 ? Garbage(random, 30) : Digits(random, random() % 30);
    auto block = Exact(text);
    CDureeBase duration{};
    duration.nDepuisChaine(block.get());
    duration.nDepuisChaineCentieme(block.get());
    const std::string bytes = AsciiNarrow(text);
    CKSBIN bin;
    // An empty text leaves the binary value as constructed, so the reader below also meets one
    // that was never assigned.
    if (!bytes.empty()) bin.nAssign(bytes.data(), static_cast<int>(bytes.size()), 0);
    duration.nDepuisBinaire(&bin, 0);
  }
}

TEST_F(TextParsersRandomTest, DateTimeTextRoundTrip) {
  std::mt19937 random(105);
  for (int round = 0; round < kRounds; ++round) {
    const CDateTimeBase value = RandomDateTime(random);
    // The full text has 17 characters, 8 for the date and 9 for the time down to milliseconds, and
    // then the terminator.
    std::unique_ptr<wchar_t[]> text(new wchar_t[18]);
    value.VersChaine(text.get(), 17);
    CDateTimeBase parsed{};
    parsed.FromString(text.get());
    EXPECT_EQ(CDateTimeBase::nCompare(&parsed, &value), 0) << text.get();

    CKSBIN bin;
    ASSERT_EQ(value.nVersBinaire(&bin, 0), 0);
    CDateTimeBase checked{};
    ASSERT_EQ(checked.nDepuisBinaireValide(&bin, 0), 0) << text.get();
    EXPECT_EQ(CDateTimeBase::nCompare(&checked, &value), 0) << text.get();

    // The parts of the text, each in a block of its size.
    for (int n = 0; n <= 17; ++n) {
      // For n = 0 the block holds the terminator alone. The length check proves that the text is
      // cut at exactly n characters and still terminated.
      std::unique_ptr<char[]> part(new char[n + 1]);
      value.VersChaine(part.get(), n);
      EXPECT_EQ(std::strlen(part.get()), static_cast<size_t>(n));
    }
    std::unique_ptr<wchar_t[]> date(new wchar_t[9]);
    value.nVersDate(date.get(), 8);
    std::unique_ptr<wchar_t[]> time(new wchar_t[10]);
    value.nVersHeure(time.get(), 9);
  }
}

TEST_F(TextParsersRandomTest, DayArithmeticRoundTrip) {
  std::mt19937 random(106);
  for (int round = 0; round < kRounds; ++round) {
    CDateTimeBase value = RandomDateTime(random);
    const CDateTimeBase start = value;
    const int days = std::uniform_int_distribution<int>(-400000, 400000)(random);
    // A shift of up to 400000 days, nearly 1100 years, can lead out of the range of dates. Such a
    // shift is reported as false and the round is skipped.
    if (!value.bDecaleJour(days)) continue;
    int difference = 0;
    // The difference is the first date minus the second, so a shift of -5 days must come back as
    // -5, not as 5.
    ASSERT_TRUE(CDateTimeBase::bCalculeDiffJour(&value, &start, &difference));
    EXPECT_EQ(difference, days);
    ASSERT_TRUE(value.bDecaleJour(-days));
    EXPECT_EQ(CDateTimeBase::nCompare(&value, &start), 0);
    // Consecutive day numbers have consecutive weekdays.
    CDateTimeBase next = start;
    if (next.bDecaleJour(1)) {
      // Weekday numbers run from 0 to 6, and the remainder takes the day after 6 back to 0.
      EXPECT_EQ(next.nGetJourDeLaSemaine(), (start.nGetJourDeLaSemaine() + 1) % 7);
    }
  }
}

TEST_F(TextParsersRandomTest, DateTimeGarbageIsBounded) {
  std::mt19937 random(107);
  for (int round = 0; round < kRounds; ++round) {
    const std::wstring wide = round % 2 ? Garbage(random, 24) : Digits(random, random() % 24);
    const std::string narrow = AsciiNarrow(wide);
    auto wideBlock = Exact(wide);
    auto narrowBlock = Exact(narrow);
    CDateTimeBase value{};
    // One value goes through all the setters in turn, so a later one also starts from whatever an
    // earlier garbage text left behind.
    value.FromString(wideBlock.get());
    value.FromString(narrowBlock.get());
    value.__SetPartieHeure(wideBlock.get());
    value.__SetPartieHeure(narrowBlock.get());
    value.__bSetPartieDateValide(narrowBlock.get());
    // Nothing is asked of a refused text, but an accepted one must give a time within a single
    // day.
    if (value.__bSetPartieHeureValide(narrowBlock.get())) {
      EXPECT_GE(value.m_nMilliJour, 0);
      EXPECT_LT(value.m_nMilliJour, 86400000);
    }
    // Positions run -1, 2, 5 up to 17, so they include one before the text and, for short texts,
    // several beyond its terminator.
    for (int pos = -1; pos < 20; pos += 3) {
      CDateTimeBase::nGetPropDateTime(wideBlock.get(), pos, 3, round % 3);
      CDateTimeBase::nGetPropDateTime(narrowBlock.get(), pos, 2, 1);
    }
    SYSTEMTIME st{};
    CDateTimeBase::nDateVersSysteme(wideBlock.get(), &st);
    CDateTimeBase::nHeureVersSysteme(wideBlock.get(), &st);
    CKSBIN bin;
    if (!narrow.empty()) bin.nAssign(narrow.data(), static_cast<int>(narrow.size()), 0);
    value.DepuisBinaire(&bin, 0);
    // Whatever the validating reader accepts must be a date that can be converted to a day number
    // without an error.
    if (value.nDepuisBinaireValide(&bin, 0) == 0) {
      int number = 0;
      EXPECT_EQ(value.nVersEntier(&number), 0);
    }
    CDateTimeBase::nCompare(&value, wideBlock.get());
  }
}

TEST_F(TextParsersRandomTest, CalendarTextsRoundTrip) {
  std::mt19937 random(108);
  for (int round = 0; round < kRounds; ++round) {
    const CDateTimeBase value = RandomDateTime(random);
    CXTime time;
    time.SetTime(value.m_wAnnee, value.m_byMois, value.m_byJour, 0, 0, 0, 0);
    std::unique_ptr<wchar_t[]> date(new wchar_t[9]);
    time.GetKSDate(date.get());
    CXTime parsed;
    ASSERT_TRUE(parsed.bSetKSDate(date.get())) << date.get();
    // The two classes may disagree on whether a year is a leap year. The fields are compared only
    // where they agree, as a 29 February might otherwise read back as another day.
    if (CXTime::bBissextile(value.m_wAnnee) == (CDateTimeBase::__nBissextile(value.m_wAnnee) != 0)) {
      // The tm structure counts years from 1900 and months from 0: May 2024 is stored as 124 and
      // 4.
      EXPECT_EQ(parsed.m_stTime.tm_year + 1900, value.m_wAnnee);
      EXPECT_EQ(parsed.m_stTime.tm_mon + 1, value.m_byMois);
      EXPECT_EQ(parsed.m_stTime.tm_mday, value.m_byJour);
    }
    CXTime withTime;
    const int32_t t = value.m_nMilliJour;
    // Splits the milliseconds of the day into clock fields: 45296789 gives hour 12, minute 754 %
    // 60 = 34, second 45296 % 60 = 56 and 789 milliseconds. The date is arbitrary.
    withTime.SetTime(2000, 1, 1, t / 3600000, t / 60000 % 60, t / 1000 % 60, 0);
    withTime.m_nMilli = t % 1000;
    std::unique_ptr<wchar_t[]> text(new wchar_t[10]);
    withTime.GetKSTime(text.get());
    ASSERT_TRUE(parsed.bSetKSTime(text.get())) << text.get();
    EXPECT_EQ(((parsed.m_stTime.tm_hour * 60 + parsed.m_stTime.tm_min) * 60 + parsed.m_stTime.tm_sec) * 1000 +
                  parsed.m_nMilli,
              t)
        << text.get();
  }
}

// The bounds of a prefix of a full date-time text enclose that date-time.
TEST_F(TextParsersRandomTest, PartialTextBoundsEncloseTheirCompletions) {
  std::mt19937 random(109);
  for (int round = 0; round < kRounds; ++round) {
    CDateTimeBase value = RandomDateTime(random);
    if (value.m_wAnnee < 1600) continue;  // the calendar value's own leap rule
    wchar_t full[18];
    value.VersChaine(full, 17);
    const CXTime exact = [&] {
      CXTime x;
      x.SetTime(static_cast<CDateTime&>(value));
      return x;
    }();
    const size_t length = std::uniform_int_distribution<size_t>(1, 17)(random);
    std::wstring prefix(full, length);
    // Odd rounds put a blank between date and time, so "2024013112" becomes "20240131 12"; both
    // forms must be understood.
    if (length > 8 && round % 2) prefix.insert(8, 1, L' ');
    auto block = Exact(prefix);
    CXTime low;
    ASSERT_TRUE(low.bSetKSDateTimeMin(block.get(), 0)) << block.get();
    EXPECT_TRUE(exact >= low) << block.get();
    CXTime high;
    // The upper bound is exclusive, hence the strict comparison. It may also be refused, and then
    // there is nothing to compare.
    if (high.bSetKSDateTimeMax(block.get(), 0)) {
      EXPECT_TRUE(high > exact) << block.get();
    }
    // With 9 characters or fewer there is at most one digit of the hour, too little for the
    // separate time check below.
    if (length <= 9) continue;
    // Taken from the full text and not from the prefix, where an inserted blank would shift the
    // time by one character.
    std::wstring timePrefix(full + 8, length - 8);
    auto timeBlock = Exact(timePrefix);
    CXTime timeOnly;
    timeOnly.SetTime(static_cast<CDateTime&>(value));
    // Starting from a copy gives both sides the same date, so the comparison below depends on the
    // time alone.
    CXTime timeLow = timeOnly;
    ASSERT_TRUE(timeLow.bSetKSTimeMin(timeBlock.get(), 0)) << timeBlock.get();
    EXPECT_TRUE(timeOnly >= timeLow) << timeBlock.get();
    CXTime timeHigh;
    if (timeHigh.bSetKSTimeMax(timeBlock.get(), 0)) {
      // The milliseconds are kept aside because SetTime, called to add the date, is passed 0 as
      // its last argument; they are put back afterwards. Without the date the comparison would be
      // between different days.
      const int milli = timeHigh.m_nMilli;
      timeHigh.SetTime(value.m_wAnnee, value.m_byMois, value.m_byJour, timeHigh.m_stTime.tm_hour,
                       timeHigh.m_stTime.tm_min, timeHigh.m_stTime.tm_sec, 0);
      timeHigh.m_nMilli = milli;
      EXPECT_TRUE(timeHigh > timeOnly) << timeBlock.get();
    }
  }
}

TEST_F(TextParsersRandomTest, CalendarGarbageIsBounded) {
  std::mt19937 random(110);
  for (int round = 0; round < kRounds; ++round) {
    const std::wstring wide = round % 2 ? Garbage(random, 22) : Digits(random, random() % 22);
    auto block = Exact(wide);
    auto narrow = Exact(AsciiNarrow(wide));
    CXTime time;
    time.bSetKSDate(block.get());
    time.bSetKSTime(block.get());
    time.bSetKSDateTime(block.get(), 0);
    time.bSetKSDateTime(narrow.get(), 0);
    time.bSetKSTimeMin(block.get(), 0);
    time.bSetKSDateTimeMin(block.get(), 0);
    time.bSetKSTimeMax(block.get(), 0);
    time.bSetKSDateTimeMax(block.get(), 0);
    CXTime::nGetDayInMonth(block.get());
    CXTime::bBissextile(block.get());
    std::unique_ptr<wchar_t[]> odbc(new wchar_t[31]);
    time.FormatToOdbcTimeStamp(odbc.get());
  }
}

class AnyTextSettersRandomTest : public AnyTest {};

TEST_F(AnyTextSettersRandomTest, TextSettersStayInTheValue) {
  std::mt19937 random(111);
  for (int round = 0; round < kRounds; ++round) {
    const std::wstring wide = Garbage(random, 30);
    const std::string narrow = AsciiNarrow(wide);
    auto wideBlock = Exact(wide);
    auto narrowBlock = Exact(narrow);
    CAny value;
    value.SetDATE(wideBlock.get());
    // A date holds at most 8 characters and a time at most 9, however long the text handed in was.
    EXPECT_LE(std::wcslen(WideText(value).c_str()), 8u);
    value.SetTIME(wideBlock.get());
    EXPECT_LE(std::wcslen(WideText(value).c_str()), 9u);
    value.SetDATEA(narrowBlock.get());
    EXPECT_LE(AnsiText(value).size(), 8u);
    value.SetTIMEA(narrowBlock.get());
    EXPECT_LE(AnsiText(value).size(), 9u);
    // Writes into the value as the previous call left it, a narrow time, so the limit of 9
    // characters still applies.
    value.pclGetIntern()->SetValueFromUNICODE(wideBlock.get());
    EXPECT_LE(AnsiText(value).size(), 9u);

    static const uint16_t kTypes[] = {KSTYPE_DATEW, KSTYPE_TIMEW, KSTYPE_DATEA, KSTYPE_TIMEA, KSTYPE_PSTRA,
                                      KSTYPE_PSTRW, KSTYPE_DSTRW, KSTYPE_DSTRA, KSTYPE_CARA,  KSTYPE_CARW,
                                      KSTYPE_BIN};
    for (uint16_t type : kTypes) {
      CAny text;
      text.__SetType(type, 0);
      CAny_Intern* intern = text.pclGetIntern();
      intern->SetValueFromANSI(narrowBlock.get());
      intern->SetValueFromANSI(narrowBlock.get(), static_cast<intptr_t>(narrow.size()));
      intern->SetValueFromUNICODE(wideBlock.get());
      intern->SetValueFromANSI_CP(1252, narrowBlock.get());
      intern->SetValueFromUNICODE_CP(1252, wideBlock.get());
      size_t size = 0;
      intern->nGetDataSize(&size);
      // The extra byte keeps the vector from being empty when the value reports a size of 0.
      std::vector<BYTE> out(size + 1);
      if (type != KSTYPE_DSTRW && type != KSTYPE_DSTRA && type != KSTYPE_BIN) intern->nFillDataBuffer(out.data());
      CAny copy(text);
    }
    CAny dynamic;
    dynamic.__SetType(KSTYPE_DSTRW, 0);
    // The length is in bytes, not characters, so it is multiplied by the size of wchar_t.
    dynamic.SetValueByte(wideBlock.get(), static_cast<intptr_t>(wide.size() * sizeof(wchar_t)));
    EXPECT_EQ(WideText(dynamic), wide);
    // A length of -1 means up to the terminator. The result is the same because Garbage never puts
    // a zero character inside a text.
    dynamic.SetValueByte(wideBlock.get(), -1);
    EXPECT_EQ(WideText(dynamic), wide);
  }
}

}  // namespace
