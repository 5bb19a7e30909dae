// The date-time and duration values in the host's dynamic strings and
// binary buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostvalues/datetime.h"
#include "runtime/DynStrFixture.h"

namespace {

using DateDynStrTest = DynStrTest;

// Writes date-time and duration values into dynamic strings and binary buffers, reads the buffers
// back and compares the results. Binary builds the hand-written inputs and takes their length from
// strlen, so the closing NUL is not part of the buffer. Date buffers go through two readers:
// DepuisBinaire stores what it can, while nDepuisBinaireValide returns a code and keeps the old
// value on failure.
CKSBIN Binary(const char* bytes) { return CKSBIN(bytes, static_cast<int>(std::strlen(bytes))); }

TEST_F(DateDynStrTest, DateTimeTexts) {
  CDateTimeBase v{};
  v.Set(2024, 2, 29, 23, 59, 58, 7);
  CXYString<wchar_t> text;
  EXPECT_EQ(v.nVersChaine(&text), 0);
  EXPECT_EQ(Text(text), L"20240229235958007");
  CKSBIN binary;
  EXPECT_EQ(v.nVersBinaire(&binary, 0), 0);
  EXPECT_EQ(Bytes(binary), "20240229235958007");

  // InitDate runs before each read, so the second comparison cannot pass on what the first reader
  // left behind.
  CDateTimeBase back{};
  back.InitDate();
  back.DepuisBinaire(&binary, 0);
  EXPECT_EQ(CDateTimeBase::nCompare(&back, &v), 0);
  back.InitDate();
  EXPECT_EQ(back.nDepuisBinaireValide(&binary, 0), 0);
  EXPECT_EQ(CDateTimeBase::nCompare(&back, &v), 0);
}

TEST_F(DateDynStrTest, ReadingBinaryBuffers) {
  struct {
    const char* bytes;
    int checkedResult;
    // Without checks, missing digits become zeros and half a field is dropped: "20240229123" gives
    // 12:00, not 12:30.
    const char* unchecked;  // the value after DepuisBinaire
    const char* checked;    // the value after nDepuisBinaireValide
  } cases[] = {
      {"20240229", 0, "20240229000000000", "20240229000000000"},
      {"202402291230", 0, "20240229123000000", "20240229123000000"},
      {"2024022912304512", 0, "20240229123045120", "20240229123045120"},
      {"2024022912304512399999", 0, "20240229123045123", "20240229123045123"},
      {"20240230", 110, "20240230000000000", "19990101010101001"},
      {"2024", 110, "20240000000000000", "19990101010101001"},
      {"", 110, "00000000000000000", "19990101010101001"},
      {"20240229123", 111, "20240229120000000", "19990101010101001"},
      {"202402292500", 111, "20240229250000000", "19990101010101001"},
      {"20240229ab", 111, "20240229000000000", "19990101010101001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const CKSBIN binary = Binary(c.bytes);
    CDateTimeBase v{};
    // No field of the start value is zero, so a kept field differs from a cleared one.
    v.Set(1999, 1, 1, 1, 1, 1, 1);
    v.DepuisBinaire(&binary, 0);
    char text[18];
    v.VersChaine(text, 17);
    EXPECT_STREQ(text, c.unchecked);
    v.Set(1999, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(v.nDepuisBinaireValide(&binary, 0), c.checkedResult);
    v.VersChaine(text, 17);
    EXPECT_STREQ(text, c.checked);
  }
}

TEST_F(DateDynStrTest, DurationTexts) {
  CDureeBase d{};
  // 86400000 + 3600000 + 60000 + 1000 + 1 ms, negated: one day, hour, minute, second and
  // millisecond. Days are not padded; hundredths drop the last digit.
  d.m_llDuree = -90061001;
  CXYString<wchar_t> text;
  EXPECT_EQ(d.nVersChaine(&text), 0);
  EXPECT_EQ(Text(text), L"-1010101001");
  EXPECT_EQ(d.nVersChaineCentieme(&text), 0);
  EXPECT_EQ(Text(text), L"-101010100");
  CKSBIN binary;
  EXPECT_EQ(d.nVersBinaire(&binary, 0), 0);
  EXPECT_EQ(Bytes(binary), "-1010101001");

  CDureeBase back{};
  back.m_llDuree = 0;
  EXPECT_EQ(back.nDepuisBinaire(&binary, 0), 0);
  EXPECT_EQ(back.m_llDuree, -90061001);

  const CKSBIN tooShort = Binary("123456789");
  EXPECT_EQ(back.nDepuisBinaire(&tooShort, 0), 112);
  EXPECT_EQ(back.m_llDuree, -90061001);
  const CKSBIN empty;
  EXPECT_EQ(back.nDepuisBinaire(&empty, 0), 112);
  // Only the first 24 bytes are read.
  const CKSBIN tooLong = Binary("0000000000000000000000001");
  // Reading the final 1 would give a nonzero duration.
  EXPECT_EQ(back.nDepuisBinaire(&tooLong, 0), 0);
  EXPECT_EQ(back.m_llDuree, 0);
}

}  // namespace
