// The host's decimal objects as the library holds them, made by the
// stand-in host's factory: their byte forms, sign and sortable keys.
#include <gtest/gtest.h>

#include <ov/DecimalForms.h>
#include <ovhost/HostValues.h>

#include <array>
#include <cstring>
#include <vector>

#include "hostvalues/AnyCalcFixture.h"
#include "hostvalues/Decimal.h"
#include "support/AsciiText.h"

namespace {

using SortKey = std::array<uint8_t, kDecimalSortKeySize>;

// Texts go in and out through the host's own CAny conversion, so the expected strings below are
// the host's reading and writing of a decimal, not a parser of the tests.
class DecimalTest : public AnyCalcTest {
 protected:
  // A decimal object of the factory holding the host's reading of `text`.
  static void Read(IVMDecimal* decimal, const wchar_t* text) {
    CAny value;
    Cast(value, KSTYPE_DECIMAL, text);
    // `value` ends with this method while the callers go on using `decimal`, so the assigned
    // number must not depend on the CAny.
    decimal->Affecte(value.m_clIntern.tGet<IVMDecimal*>());
  }
  static SortKey KeyOf(const wchar_t* text) {
    CDecimal decimal;
    Read(decimal.piGet(), text);
    SortKey key{};
    decimal.piGet()->GetCleTriable(key.data());
    return key;
  }
  static std::wstring TextOf(IVMDecimal* decimal) {
    CAny value;
    value.__SetType(KSTYPE_DECIMAL, 0);
    value.m_clIntern.SetValue(decimal);
    // The class name is needed: this overload hides the inherited TextOf, and an unqualified call
    // would not find the one taking a CAny.
    return AnyCalcTest::TextOf(value);
  }
};

TEST_F(DecimalTest, WithoutAFactoryThereIsNoObject) {
  gpiVMFactory = nullptr;
  CDecimal decimal;
  // The holder must accept a missing factory and hand out null, and releasing null on the next
  // line must simply return.
  EXPECT_EQ(decimal.piGet(), nullptr);
  CDecimal::s_Libere(nullptr);
}

TEST_F(DecimalTest, AnObjectIsGivenBackWithItsHolder) {
  // The count is compared with a baseline, so objects already alive do not matter. The inner block
  // ends the holder's life before the last check.
  const long live = ovhost::LiveDecimals();
  {
    CDecimal decimal;
    ASSERT_NE(decimal.piGet(), nullptr);
    EXPECT_EQ(ovhost::LiveDecimals(), live + 1);
    EXPECT_EQ(TextOf(decimal.piGet()), L"0");
  }
  EXPECT_EQ(ovhost::LiveDecimals(), live);
}

TEST_F(DecimalTest, SortKeysFollowTheValues) {
  const wchar_t* ascending[] = {
      L"-99999999999999999999999999999999999999", L"-100", L"-1.5", L"-1", L"-0.00000000000000000000000000000000000001",
      L"0", L"0.00000000000000000000000000000000000001", L"0.000001", L"1", L"1.5", L"2",
      L"99999999999999999999999999999999999999"};
  for (size_t i = 1; i < std::size(ascending); ++i) {
    const SortKey lower = KeyOf(ascending[i - 1]), higher = KeyOf(ascending[i]);
    // memcmp compares unsigned bytes from the first one on, so the key must put negatives below
    // positives and larger negative magnitudes lower: -100 before -1.5.
    EXPECT_LT(std::memcmp(lower.data(), higher.data(), lower.size()), 0)
        << AsciiNarrow(ascending[i - 1]) << " before " << AsciiNarrow(ascending[i]);
  }
  EXPECT_EQ(KeyOf(L"1.5"), KeyOf(L"1.50000")) << "the scale does not change the key";
  // Zero has one key; a minus sign read with it must not show.
  EXPECT_EQ(KeyOf(L"-0"), KeyOf(L"0"));
}

TEST_F(DecimalTest, PackedFormRoundTrips) {
  CDecimal source, copy;
  Read(source.piGet(), L"-1.5");
  // -1.5 is the integer 15 with scale 1: byte 0 holds the scale, byte 1 the sign, and the integer
  // starts at byte 2 with its lowest byte.
  uint8_t packed[kDecimalPackedSize];
  source.piGet()->GetFormePackee(packed);
  EXPECT_EQ(packed[0], 1) << "the scale";
  EXPECT_EQ(packed[1], kDecimalPackedNegative);
  EXPECT_EQ(packed[2], 15);
  for (int i = 3; i < kDecimalPackedSize; ++i) EXPECT_EQ(packed[i], 0) << i;
  copy.piGet()->SetOctets(packed, kDecimalPackedSize);
  EXPECT_EQ(TextOf(copy.piGet()), L"-1.5");
  EXPECT_EQ(copy.piGet()->nTestSigne(), 1);
  // A short form reads as if zeros followed; a broken one as 0.
  copy.piGet()->SetOctets(packed, 3);
  EXPECT_EQ(TextOf(copy.piGet()), L"-1.5");
  // A scale one above the maximum makes the form broken. The object held -1.5 until now, so
  // reading 0 proves that the old value is replaced.
  packed[0] = kDecimalMaxDigits + 1;
  copy.piGet()->SetOctets(packed, kDecimalPackedSize);
  EXPECT_EQ(TextOf(copy.piGet()), L"0");
  EXPECT_EQ(copy.piGet()->nTestSigne(), 0);
}

TEST_F(DecimalTest, DigitFormRoundsAndCutsToItsDigits) {
  // Halves round away from zero: -123.455 gives -12346. A value too large for its digits becomes
  // the largest that fits: 1234.5 in 3 digits with 1 decimal gives 999, read as 99.9. With 0
  // digits no such limit applies, as 0.5 gives 1.
  const struct {
    const wchar_t* value;
    int digits, decimals;
    int64_t unscaled;        // the form's integer
    const wchar_t* readBack;  // the value set from the form
  } cases[] = {
      {L"123.456", 5, 2, 12346, L"123.46"},
      {L"-123.455", 6, 2, -12346, L"-123.46"},
      {L"1234.5", 3, 1, 999, L"99.9"},
      {L"-1234.5", 3, 1, -999, L"-99.9"},
      {L"0.5", 0, 0, 1, L"1"},
      {L"7", 4, 2, 700, L"7.00"},
  };
  for (const auto& c : cases) {
    CDecimal source, target;
    Read(source.piGet(), c.value);
    // This call builds the bytes that the size and pointer getters then describe, so it has to
    // come first.
    source.piGet()->PrepareFormeOctets(c.digits, c.decimals);
    ASSERT_EQ(source.piGet()->nGetTailleFormeOctets(), kDecimalDigitFormSize);
    int64_t unscaled;
    std::memcpy(&unscaled, source.piGet()->pbyGetFormeOctets(), sizeof unscaled);
    EXPECT_EQ(unscaled, c.unscaled) << AsciiNarrow(c.value);
    // The target gets the same digits and decimals as the source, since they place the point:
    // 12346 with 2 decimals reads as 123.46.
    target.piGet()->SetFormeOctets(c.digits, c.decimals, source.piGet()->pbyGetFormeOctets());
    EXPECT_EQ(TextOf(target.piGet()), c.readBack) << AsciiNarrow(c.value);
  }
}

}  // namespace
