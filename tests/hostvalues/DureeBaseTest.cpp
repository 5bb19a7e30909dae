// Duration values and their texts.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cwchar>
#include <string>

#include "hostvalues/datetime.h"
#include "runtime/STR.h"
#include "support/AsciiText.h"

namespace {

// Checks how a signed count of milliseconds is written as a string of digits, read back and
// compared. Duration sets m_llDuree directly, so a test picks the exact count and passes it to the
// writers, the readers or nCompare. The table-driven reads start from 42, which tells a value that
// was stored from one left alone by a refused text.
CDureeBase Duration(int64_t ms) {
  CDureeBase d{};
  d.m_llDuree = ms;
  return d;
}

// The digits are days (one or more), then hours, minutes and seconds in two each and milliseconds
// in three: 90061001 is 86400000 + 3600000 + 60000 + 1000 + 1, hence 1 01 01 01 001. INT64_MIN has
// no positive int64_t counterpart, so its magnitude can't come from plain negation.
TEST(DurationTextTest, MillisecondTexts) {
  struct {
    int64_t ms;
    const char* text;
  } cases[] = {
      {-90061001, "-1010101001"},
      {0, "0000000000"},
      {999, "0000000999"},
      {86399999, "0235959999"},
      {86400000, "1000000000"},
      {-1, "-0000000001"},
      {INT64_MAX, "106751991167071255807"},
      {INT64_MIN, "-106751991167071255808"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const CDureeBase d = Duration(c.ms);
    char narrow[25];
    d.VersChaine(narrow);
    EXPECT_STREQ(narrow, c.text);
    wchar_t wide[25];
    EXPECT_EQ(d.__nVersChaine(wide, CDureeBase::ms_pcszFormatAffichageMillieme, 25),
              static_cast<int>(std::char_traits<char>::length(c.text)));
    EXPECT_EQ(wide, AsciiWiden(c.text));
    // This text is allocated for the caller, who must release it with STR_DeleteW.
    wchar_t* heap = d.pszCreeChaine();
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap, AsciiWiden(c.text));
    STR_DeleteW(heap);

    CDureeBase back = Duration(42);
    EXPECT_EQ(back.nDepuisChaine(AsciiWiden(c.text).c_str()), 0);
    EXPECT_EQ(back.m_llDuree, c.ms);
  }
}

// Rounding works on the magnitude, so -5 ms becomes -0.01 s. The carry must reach the days:
// 86399995 ms rounds to 8640000 hundredths, exactly one day.
TEST(DurationTextTest, HundredthsRoundHalfUpWithCarry) {
  struct {
    int64_t ms;
    const char* text;
  } cases[] = {
      {-90061001, "-101010100"},
      {994, "000000099"},
      {995, "000000100"},  // 0.995 s is one second
      {59995, "000010000"},
      {86399995, "100000000"},
      {-5, "-000000001"},
  };
  for (const auto& c : cases) {
    wchar_t text[25];
    EXPECT_GT(Duration(c.ms).__nVersChaine(text, CDureeBase::ms_cpszFormatAffichageCentieme, 25), 0);
    EXPECT_EQ(text, AsciiWiden(c.text)) << c.ms;
  }
  CDureeBase d = Duration(0);
  EXPECT_EQ(d.nDepuisChaineCentieme(L"-101010100"), 0);
  EXPECT_EQ(d.m_llDuree, -90061000);
}

// -90061001 takes 11 characters and a terminator, too many for 8, so the result is -1 and an empty
// string. A size of 0 has no room even for the terminator.
TEST(DurationTextTest, TextThatDoesNotFitIsNotWritten) {
  wchar_t text[8];
  wmemset(text, L'#', 8);
  EXPECT_EQ(Duration(-90061001).__nVersChaine(text, CDureeBase::ms_pcszFormatAffichageMillieme, 8), -1);
  EXPECT_EQ(text[0], 0);
  EXPECT_EQ(text[1], L'#');
  EXPECT_EQ(Duration(1).__nVersChaine(text, CDureeBase::ms_pcszFormatAffichageMillieme, 0), -1);
  wchar_t exact[11];
  EXPECT_EQ(Duration(1).__nVersChaine(exact, CDureeBase::ms_pcszFormatAffichageMillieme, 11), 10);
  EXPECT_STREQ(exact, L"0000000001");
}

// Fields are not range-checked: 34 hours or 78 seconds simply add up. At least 10 digits are
// needed, or 9 for hundredths. The limit depends on the sign, as 106751991167071255808 is one
// above INT64_MAX but with a minus is INT64_MIN.
TEST(DurationTextTest, ReadingTable) {
  struct {
    const wchar_t* text;
    bool hundredths;
    int result;
    int64_t value;  // after the call; 42 when refused
  } cases[] = {
      {L"1010101001", false, 0, 90061001},
      {L"+1010101001", false, 0, 90061001},
      {L"\xFF0B" L"1010101001", false, 0, 90061001},
      {L"\xFF0D" L"1010101001", false, 0, -90061001},
      {L"0000000000", false, 0, 0},
      {L"12345678901", false, 0, 12LL * 86400000 + 34 * 3600000 + 56 * 60000 + 78 * 1000 + 901},
      {L"123456789", false, 112, 42},
      {L"-123456789", false, 112, 42},
      {L"", false, 112, 42},
      {L"-", false, 112, 42},
      {nullptr, false, 112, 42},
      {L"10101010 1", false, 112, 42},
      {L"1a10101001", false, 112, 42},
      {L"--1010101001", false, 112, 42},
      {L"106751991167071255808", false, 112, 42},
      {L"99999999999999999999999999000000000", false, 112, 42},
      {L"101010100", true, 0, 90061000},
      {L"10101010", true, 112, 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? L"(null)" : c.text);
    CDureeBase d = Duration(42);
    EXPECT_EQ(c.hundredths ? d.nDepuisChaineCentieme(c.text) : d.nDepuisChaine(c.text), c.result);
    EXPECT_EQ(d.m_llDuree, c.value);
  }
}

TEST(DurationTest, Compare) {
  const CDureeBase a = Duration(-5);
  const CDureeBase b = Duration(7);
  const CDureeBase low = Duration(INT64_MIN);
  const CDureeBase high = Duration(INT64_MAX);
  EXPECT_EQ(CDureeBase::nCompare(&a, &b), -1);
  EXPECT_EQ(CDureeBase::nCompare(&b, &a), 1);
  EXPECT_EQ(CDureeBase::nCompare(&a, &a), 0);
  // INT64_MIN minus INT64_MAX would wrap round to 1, the wrong sign for a comparison by
  // subtraction.
  EXPECT_EQ(CDureeBase::nCompare(&low, &high), -1) << "no overflow at the extremes";
  EXPECT_EQ(CDureeBase::nCompare(&high, &low), 1);
}

}  // namespace
