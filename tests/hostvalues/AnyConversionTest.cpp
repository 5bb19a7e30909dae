// Casts of CAny values through the stand-in host's conversion: every pair
// of the types the driver exchanges, the code page of the record, and one
// clean-up call for every conversion that succeeded.
#include <gtest/gtest.h>

#include <ov/HostValues.h>
#include <ovhost/HostValues.h>

#include "hostvalues/AnyCalcFixture.h"
#include "support/AsciiText.h"

namespace {

constexpr int kNotReadable = ovhost::kValueErrorNotReadable;
constexpr int kOverflow = ovhost::kValueErrorOverflow;
constexpr int kIncompatible = ovhost::kValueErrorIncompatibleTypes;

TEST_F(AnyCalcTest, CastsBetweenTypesCleanUpOnceEach) {
  const struct {
    ValueMaker source;
    uint16_t target;
    int status;
    const wchar_t* text;  // of the value after the cast (the source's on failure)
  } cases[] = {
      {{KSTYPE_I4, L"42"}, KSTYPE_DSTRW, 0, L"42"},
      {{KSTYPE_DSTRW, L" 1e3 "}, KSTYPE_I4, 0, L"1000"},
      {{KSTYPE_DSTRW, L"abc"}, KSTYPE_I4, kNotReadable, L"abc"},
      {{KSTYPE_I4, L"300"}, KSTYPE_UI1, kOverflow, L"300"},
      {{KSTYPE_I4, L"-1"}, KSTYPE_UI4, kOverflow, L"-1"},
      {{KSTYPE_I8, L"-9223372036854775808"}, KSTYPE_DECIMAL, 0, L"-9223372036854775808"},
      {{KSTYPE_R8, L"2.5"}, KSTYPE_I2, 0, L"2"},
      {{KSTYPE_R8, L"-1.5e19"}, KSTYPE_I8, kOverflow, L"-1.5e+19"},
      {{KSTYPE_R8, L"3e19"}, KSTYPE_UI8, kOverflow, L"3e+19"},
      {{KSTYPE_R8, L"1.8e19"}, KSTYPE_UI8, 0, L"18000000000000000000"},
      {{KSTYPE_R8, L"1e300"}, KSTYPE_R4, kOverflow, L"1e+300"},
      {{KSTYPE_R8, L"1e300"}, KSTYPE_CY, kOverflow, L"1e+300"},
      {{KSTYPE_DSTRW, L"12.345"}, KSTYPE_DECIMAL, 0, L"12.345"},
      {{KSTYPE_DECIMAL, L"12.3456789"}, KSTYPE_CY, 0, L"12.345679"},
      {{KSTYPE_CY, L"-0.5"}, KSTYPE_R8, 0, L"-0.5"},
      {{KSTYPE_R4, L"0.1"}, KSTYPE_DECIMAL, 0, L"0.1"},
      {{KSTYPE_BOOL, L"1"}, KSTYPE_DSTRW, 0, L"1"},
      {{KSTYPE_DSTRW, L"false"}, KSTYPE_BOOL, 0, L"0"},
      {{KSTYPE_DSTRW, L"x"}, KSTYPE_CARW, 0, L"x"},
      {{KSTYPE_DSTRW, L"xyz"}, KSTYPE_CARA, 0, L"x"},
      {{KSTYPE_DSTRW, L"wide"}, KSTYPE_PSTRA, 0, L"wide"},
      {{KSTYPE_PSTRW, L"pointer"}, KSTYPE_DSTRA, 0, L"pointer"},
      {{KSTYPE_DATEW, L"20240305"}, KSTYPE_DATETIME, 0, L"20240305000000000"},
      {{KSTYPE_DATETIME, L"20240305120000000"}, KSTYPE_DATEA, 0, L"20240305"},
      {{KSTYPE_DATETIME, L"20240305120000000"}, KSTYPE_TIMEW, 0, L"120000000"},
      {{KSTYPE_TIMEA, L"0930"}, KSTYPE_DATETIME, 0, L"00000000093000000"},
      {{KSTYPE_DSTRW, L"2024x305"}, KSTYPE_DATEW, kNotReadable, L"2024x305"},
      {{KSTYPE_DSTRW, L"1261"}, KSTYPE_TIMEW, kNotReadable, L"1261"},
      {{KSTYPE_DSTRW, L"-0000001000"}, KSTYPE_DUREE, 0, L"-0000001000"},
      {{KSTYPE_DUREE, L"0000001000"}, KSTYPE_I8, 0, L"1000"},
      {{KSTYPE_I4, L"1500"}, KSTYPE_DUREE, 0, L"0000001500"},
      {{KSTYPE_DATEW, L"20240305"}, KSTYPE_DUREE, kIncompatible, L"20240305"},
      {{KSTYPE_BIN, L"ab"}, KSTYPE_DSTRW, 0, L"ab"},
      {{KSTYPE_DECIMAL, L"1.5"}, KSTYPE_BIN, 0, L"1.5"},
      {{KSTYPE_BIN, L"12"}, KSTYPE_I4, kIncompatible, L"12"},
  };
  for (const auto& c : cases) {
    CAny value;
    Make(value, c.source);
    const std::string label = Label(c.source) + " to " + std::to_string(c.target);
    const long before = ovhost::FinConversionCalls();
    EXPECT_EQ(value.__nCastTo(c.target, nullptr, 1), c.status) << label;
    EXPECT_EQ(ovhost::FinConversionCalls() - before, c.status == 0 ? 1 : 0) << label;
    EXPECT_EQ(value.nGetTypeCode(), c.status == 0 ? c.target : c.source.type) << label;
    EXPECT_EQ(AsciiNarrow(TextOf(value)), AsciiNarrow(c.text)) << label;
  }
}

std::string AnsiBytes(const CAny& value) {
  const auto* text = value.m_clIntern.pObject<CXYString<char>>();
  return std::string(text->pszGet(), static_cast<size_t>(text->nGetLongueur()));
}

TEST_F(AnyCalcTest, TextCastsUseTheRecordsCodePage) {
  const STOCAW western{1252}, utf8{65001};
  CAny value;
  Text(value, L"\u00E9t\u00E9");
  ASSERT_EQ(value.__nCastTo(KSTYPE_DSTRA, &western, 1), 0);
  EXPECT_EQ(AnsiBytes(value), "\xE9t\xE9");
  ASSERT_EQ(value.__nCastTo(KSTYPE_DSTRW, &western, 1), 0);
  EXPECT_EQ(TextOf(value), L"\u00E9t\u00E9");
  ASSERT_EQ(value.__nCastTo(KSTYPE_DSTRA, &utf8, 1), 0);
  EXPECT_EQ(AnsiBytes(value), "\xC3\xA9t\xC3\xA9");
  ASSERT_EQ(value.__nCastTo(KSTYPE_DSTRW, &utf8, 1), 0);
  EXPECT_EQ(TextOf(value), L"\u00E9t\u00E9");
  // Beyond U+FFFF in UTF-8 and back.
  Text(value, L"\U0001F600");
  ASSERT_EQ(value.__nCastTo(KSTYPE_BIN, &utf8, 1), 0);
  ASSERT_EQ(value.__nCastTo(KSTYPE_DSTRW, &utf8, 1), 0);
  EXPECT_EQ(TextOf(value), L"\U0001F600");
}

TEST_F(AnyCalcTest, ANullValueKeepsItsFlagThroughTheCast) {
  CAny value;
  Text(value, L"7");
  MakeNull(value);
  EXPECT_EQ(value.__nCastTo(KSTYPE_DECIMAL, nullptr, 1), 0);
  EXPECT_EQ(value.wGetType(), KSTYPE_DECIMAL | KSTYPE_FLAG_NULL);
  EXPECT_EQ(TextOf(value), L"7");
}

}  // namespace
