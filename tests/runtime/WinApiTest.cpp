// The small runtime operations of the Windows layer.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "runtime/WinApi.h"

namespace {

TEST(MulDivTest, RoundsHalfAwayFromZeroThroughSixtyFourBits) {
  struct SCase {
    int number, numerator, denominator, expected;
  };
  // 7 * 1 / 2 is 3.5 and becomes 4, and -3.5 becomes -4. 65536 * 65536 is 2^32, so the product
  // needs more than 32 bits although the quotient fits. A zero denominator and a quotient out of
  // range both give -1, which a caller cannot tell from a true -1.
  const SCase cases[] = {
      {7, 1, 2, 4},          {-7, 1, 2, -4},        {7, -1, 2, -4},           {-7, -1, -2, -4},
      {5, 1, 3, 2},          {4, 1, 3, 1},          {65536, 65536, 65536, 65536},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},         {INT_MIN, 1, 1, INT_MIN},
      {INT_MIN, -1, 1, -1},  // the quotient does not fit
      {INT_MAX, 2, 1, -1},   {1, 1, 0, -1},         {0, 5, 7, 0},
  };
  for (const SCase& test : cases) {
    EXPECT_EQ(MulDiv(test.number, test.numerator, test.denominator), test.expected)
        << test.number << " * " << test.numerator << " / " << test.denominator;
  }
}

TEST(SystemAnswersTest, HandlesLanguagesAndVersion) {
  // The standard handles are the descriptor numbers themselves, so 0 is a valid handle here and -1
  // marks an unknown request.
  EXPECT_EQ(reinterpret_cast<intptr_t>(GetStdHandle(STD_INPUT_HANDLE)), 0);
  EXPECT_EQ(reinterpret_cast<intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE)), 1);
  EXPECT_EQ(reinterpret_cast<intptr_t>(GetStdHandle(STD_ERROR_HANDLE)), 2);
  EXPECT_EQ(reinterpret_cast<intptr_t>(GetStdHandle(0)), -1);
  EXPECT_EQ(GetSystemDefaultLangID(), 2048);
  EXPECT_EQ(GetUserDefaultLangID(), 2048);

  _OSVERSIONINFO info;
  // The filling makes each field that is later read as zero prove that the call wrote it. The size
  // is set afterwards because the filling would overwrite it.
  memset(&info, 0xAB, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  EXPECT_TRUE(GetVersionEx(&info));
  EXPECT_EQ(info.dwOSVersionInfoSize, sizeof info);
  EXPECT_EQ(info.dwPlatformId, 1000u);
  EXPECT_EQ(info.dwMajorVersion, 0u);
  EXPECT_EQ(info.dwBuildNumber, 0u);
  EXPECT_EQ(info.szCSDVersion[0], 0);
  EXPECT_EQ(info.szCSDVersion[127], 0);
}

TEST(CharAlphaNumericTest, LettersAndDigitsOfWindows1252) {
  // The letters and digits that lie outside the ranges tested below. From 0xC0 upwards only 0xD7
  // and 0xF7, the multiplication and division signs, are excluded.
  const unsigned extras[] = {0x83, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xB2, 0xB3, 0xB9};
  for (unsigned byte = 0; byte < 256; ++byte) {
    bool expected = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                    (byte >= 0xC0 && byte != 0xD7 && byte != 0xF7);
    for (unsigned extra : extras) expected = expected || byte == extra;
    // Where char is signed, bytes from 0x80 become negative, so the function must not use the
    // character directly as an index.
    const char ch = static_cast<char>(byte);
    EXPECT_EQ(LinuxIsCharAlphaNumericA(ch), expected ? 1 : 0) << byte;
    EXPECT_EQ(bEmule_IsCharAlphaNumericA(ch), LinuxIsCharAlphaNumericA(ch));
  }
  // 32 bytes are 256 bits, enough for one bit per byte value.
  EXPECT_EQ(memcmp(pbyIsCharAlphaNumeric, gpbyIsChaAlphaNumeric_Latin1, 32), 0);
}

TEST(StrSetTest, FillsUpToTheTerminator) {
  char text[] = "abcdef";
  EXPECT_EQ(_strnset(text, 'x', 3), text);
  EXPECT_STREQ(text, "xxxdef");
  // The count goes far beyond the text, but filling stops at the terminator, so six characters
  // change.
  EXPECT_EQ(_strnset(text, 'y', 100), text);
  EXPECT_STREQ(text, "yyyyyy");
  EXPECT_EQ(_strset(text, 'z'), text);
  EXPECT_STREQ(text, "zzzzzz");
  char empty[] = "";
  EXPECT_STREQ(_strset(empty, 'q'), "");
}

}  // namespace
