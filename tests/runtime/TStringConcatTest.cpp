// The append buffers: growth by steps, appends, conversions and numbers.
#include <gtest/gtest.h>

#include <string>

#include "runtime/TStringConcat.h"
#include "support/HostLocaleTest.h"

namespace {

using WideConcat = CXYStringConcat<wchar_t>;
using NarrowConcat = CXYStringConcat<char>;

// Reads by the stored length, so text left in the buffer after it does not count.
std::wstring Text(const WideConcat& builder) { return std::wstring(builder.m_pszBuffer, builder.m_nLength); }
std::string Text(const NarrowConcat& builder) { return std::string(builder.m_pszBuffer, builder.m_nLength); }

// A new capacity is the first multiple of the step above the need: 1023 fits in 1024, but 1024
// already asks for 2048.
TEST(TStringConcatTest, GrowsToTheNextStepStrictlyAboveTheNeed) {
  struct {
    size_t appended;
    size_t capacity;
  } const cases[] = {{1, 1024}, {1023, 1024}, {1024, 2048}, {1025, 2048}, {2048, 3072}};
  for (const auto& c : cases) {
    // A new builder for each row, as capacity left from a longer text would hide the growth.
    WideConcat builder(1024);
    const std::wstring text(c.appended, L'x');
    builder.Add(text.c_str(), static_cast<long>(text.size()));
    EXPECT_EQ(builder.m_nCapacity, c.capacity) << c.appended;
    EXPECT_EQ(builder.m_nLength, c.appended);
    EXPECT_EQ(builder.m_pszBuffer[c.appended], 0);
  }
}

TEST(TStringConcatTest, FillingTheCapacityExactlyDoesNotGrow) {
  NarrowConcat builder(8);
  builder.Add("abc", 3);
  ASSERT_EQ(builder.m_nCapacity, 8u);
  char* const buffer = builder.m_pszBuffer;
  // 3 + 5 fills the capacity of 8 and the buffer stays. The strict rounding applies only once
  // growth is needed, and the terminator at index 8 has room beyond the capacity.
  builder.Add("defgh", 5);
  EXPECT_EQ(builder.m_nCapacity, 8u);
  EXPECT_EQ(builder.m_pszBuffer, buffer);
  EXPECT_EQ(Text(builder), "abcdefgh");
  EXPECT_EQ(builder.m_pszBuffer[8], 0);
  builder.Add("i", 1);
  // The ninth character exceeds 8, and the next multiple of the step is 16.
  EXPECT_EQ(builder.m_nCapacity, 16u);
  EXPECT_EQ(Text(builder), "abcdefghi");
}

TEST(TStringConcatTest, EmptyingKeepsTheBufferForReuse) {
  WideConcat builder(16);
  builder.Add(L"first text", 10);
  wchar_t* const buffer = builder.m_pszBuffer;
  // Setting the length is enough to empty the builder. The old characters stay in the buffer, so
  // comparing and searching must rely on the length and not on a terminator.
  builder.m_nLength = 0;
  EXPECT_TRUE(builder.bEstEgal(L""));
  EXPECT_EQ(builder.nPos(L'f', 0), -1) << "length 0 is empty whatever the buffer holds";
  builder.Add(L"next", 4);
  EXPECT_EQ(builder.m_pszBuffer, buffer);
  EXPECT_EQ(Text(builder), L"next");
}

TEST(TStringConcatTest, IgnoredAppends) {
  WideConcat builder(4);
  builder.Add(static_cast<const wchar_t*>(nullptr), 5);
  builder.Add(L"abc", 0);
  builder.Add(L"abc", -1);
  builder.Add(static_cast<const wchar_t*>(nullptr));
  builder.Add(L"");
  // Ignored appends do not even allocate, so an unused builder has a null buffer.
  EXPECT_EQ(builder.m_pszBuffer, nullptr);
  EXPECT_EQ(builder.m_nLength, 0u);
}

TEST(TStringConcatTest, AppendingItsOwnTextAcrossAGrowth) {
  WideConcat builder(4);
  builder.Add(L"abc", 3);
  // The source is the builder's own buffer. With a step of 4, 6 characters and then 12 both need
  // growth, so the text must be copied before the old buffer is given up.
  builder.Add(builder.m_pszBuffer, 3);
  builder.Add(builder.m_pszBuffer, 6);
  EXPECT_EQ(Text(builder), L"abcabcabcabc");
}

TEST(TStringConcatTest, ZeroStepGrowsByTheNeed) {
  // A step of 0 has no multiples to round to, so only the lower bound of the capacity is checked.
  NarrowConcat builder(0);
  builder.Add("abc", 3);
  EXPECT_EQ(Text(builder), "abc");
  EXPECT_GE(builder.m_nCapacity, 3u);
}

TEST(TStringConcatTest, ComparesAndSearches) {
  WideConcat builder(8);
  // A null text equals a builder with no text, even before any buffer exists.
  EXPECT_TRUE(builder.bEstEgal(nullptr));
  EXPECT_FALSE(builder.bEstEgal(L"a"));
  EXPECT_EQ(builder.nPos(L"a", 0), -1);
  builder.Add(L"abcabc");
  EXPECT_TRUE(builder.bEstEgal(L"abcabc"));
  // A shorter prefix and a longer text both differ, so the comparison covers the full length on
  // both sides.
  EXPECT_FALSE(builder.bEstEgal(L"abcab"));
  EXPECT_FALSE(builder.bEstEgal(L"abcabcd"));
  EXPECT_EQ(builder.nPos(L"bc", 0), 1);
  EXPECT_EQ(builder.nPos(L"bc", 2), 4);
  // Only "c" is left from position 5, too short for "bc". A start past the end also gives -1,
  // while a negative one searches from 0.
  EXPECT_EQ(builder.nPos(L"bc", 5), -1);
  EXPECT_EQ(builder.nPos(L"bc", 100), -1);
  EXPECT_EQ(builder.nPos(L"bc", -3), 1);
  EXPECT_EQ(builder.nPos(L"", 0), -1);
  EXPECT_EQ(builder.nPos(L'c', 3), 5);
  EXPECT_EQ(builder.nPos(L'z', 0), -1);
}

class TStringConcatLocaleTest : public HostLocaleTest {};

TEST_F(TStringConcatLocaleTest, UpperCaseThroughTheHostLocale) {
  WideConcat wide(8);
  // Upper-casing before the first append meets a null buffer and must leave the builder usable.
  wide.Majuscule();
  wide.Add(L"select \u00e9");
  wide.Majuscule();
  EXPECT_EQ(Text(wide), L"SELECT \u00c9");
  NarrowConcat narrow(8);
  narrow.Add("from", 4);
  narrow.Majuscule();
  EXPECT_EQ(Text(narrow), "FROM");
}

TEST(TStringConcatTest, ConvertingAppends) {
  NarrowConcat utf8(4);
  // The last argument is the code page of the bytes to produce: "é" gives two bytes in UTF-8 and,
  // below, one in 1252.
  utf8.AddWide(L"\u00e9t\u00e9", 3, 65001);
  EXPECT_EQ(Text(utf8), "\xC3\xA9t\xC3\xA9");
  NarrowConcat ansi(4);
  ansi.AddWide(L"\u00e9", 1, 1252);
  EXPECT_EQ(Text(ansi), "\xE9");

  WideConcat wide(4);
  wide.AddAnsi("\xE9t\xE9", 3, 1252);
  EXPECT_EQ(Text(wide), L"\u00e9t\u00e9");
  // Despite its name, this call adds wide characters when the builder is wide.
  wide.AddAnsiToUTF8("!", 1, 1252);
  EXPECT_EQ(Text(wide), L"\u00e9t\u00e9!");
  // Wide text into a wide builder needs no conversion, so the code page 0 has no effect; the
  // length takes only "xy" of "xyz".
  wide.AddWide(L"xyz", 2, 0);
  EXPECT_EQ(Text(wide), L"\u00e9t\u00e9!xy");

  NarrowConcat bytes(4);
  bytes.AddAnsi("\xE9", 1, 65001);
  EXPECT_EQ(Text(bytes), "\xE9") << "the narrow builder takes bytes as they are";
  // Unlike AddAnsi, this call converts: E9 read as 1252 becomes C3 A9.
  bytes.AddAnsiToUTF8("\xE9", 1, 1252);
  EXPECT_EQ(Text(bytes), "\xE9\xC3\xA9");
}

TEST(TStringConcatTest, ConversionsReserveRoomAndKeepOnlyWhatWasWritten) {
  NarrowConcat builder(1);
  builder.AddWide(L"ab", 2, 1252);
  EXPECT_EQ(builder.m_nLength, 2u);
  // Room for four bytes per character is reserved before converting, 8 for "ab", but the length
  // counts only the 2 bytes written.
  EXPECT_GE(builder.m_nCapacity, 8u);
  builder.AddWide(L"", 0, 1252);
  builder.AddWide(nullptr, 3, 1252);
  EXPECT_EQ(Text(builder), "ab");
}

TEST(TStringConcatTest, UTF8Step) {
  wchar_t wide[8] = {};
  // The result is the number of units written, not of bytes read: three UTF-8 bytes give two
  // characters. The narrow version goes on to code page 1252, so "é" becomes the single byte E9.
  EXPECT_EQ(WideConcat::_nUTF8ToX("\xC3\xA9z", 3, wide, 1252), 2);
  EXPECT_EQ(std::wstring(wide, 2), L"\u00e9z");
  char narrow[8] = {};
  EXPECT_EQ(NarrowConcat::_nUTF8ToX("\xC3\xA9z", 3, narrow, 1252), 2);
  EXPECT_EQ(std::string(narrow, 2), "\xE9z");
  EXPECT_EQ(NarrowConcat::_nUTF8ToX(nullptr, 3, narrow, 1252), 0);
}

TEST(TStringConcatTest, GrowsBeforeAnOwnerWritesIntoTheBuffer) {
  NarrowConcat builder(10);
  builder.Add("ab", 2);
  // A need of 25 with a step of 10 gives 30, and the text already present has to survive the move
  // to the new buffer.
  ASSERT_TRUE(builder._AugmenteTaille(25));
  EXPECT_EQ(builder.m_nCapacity, 30u);
  ASSERT_TRUE(builder._AugmenteTaille(5));
  EXPECT_EQ(builder.m_nCapacity, 30u) << "never shrinks";
  EXPECT_EQ(Text(builder), "ab");
}

TEST(TStringConcatTest, DecimalNumbers) {
  struct {
    long value;
    // The least number of digits for a positive value. Zero and negative values are not padded, so
    // 0 with width 2 stays "0"; a width of 0 or less has no effect, and a longer number is never
    // cut.
    int width;
    const wchar_t* text;
  } const cases[] = {
      {7, 2, L"07"},   {123, 2, L"123"}, {0, 2, L"0"},  {-5, 3, L"-5"}, {42, -1, L"42"},
      {42, 2, L"42"},  {42, 0, L"42"},   {42, -7, L"42"}, {9, 5, L"00009"},
      {-9223372036854775807L - 1, 3, L"-9223372036854775808"},
  };
  // The smallest long has no positive counterpart, so simply negating it to get its digits would
  // overflow. The step of 2 also makes most of the rows grow the buffer.
  for (const auto& c : cases) {
    WideConcat wide(2);
    wide.AddNumber(c.value, c.width);
    EXPECT_EQ(Text(wide), c.text) << c.value << " width " << c.width;
    NarrowConcat narrow(2);
    narrow.AddNumber(c.value, c.width);
    EXPECT_EQ(Text(narrow), std::string(c.text, c.text + std::wcslen(c.text)));
  }
  WideConcat wide(4);
  wide.AddNumber(7, 3);
  // The zeros belong to the number being added: "-1" follows "007" directly and the earlier text
  // is not padded again.
  wide.AddNumber(-1, 1);
  EXPECT_EQ(Text(wide), L"007-1");
}

TEST(TStringConcatTest, PaddingIsNeverLimitedByALocalBuffer) {
  NarrowConcat builder(16);
  builder.AddNumber(1, 300);
  // Must hold before the characters at 298 to 300 are read. The text is 299 zeros followed by '1'.
  ASSERT_EQ(builder.m_nLength, 300u);
  EXPECT_EQ(builder.m_pszBuffer[298], '0');
  EXPECT_EQ(builder.m_pszBuffer[299], '1');
  EXPECT_EQ(builder.m_pszBuffer[300], 0);
}

TEST(TStringConcatTest, HexadecimalAndBinaryNumbers) {
  WideConcat wide(4);
  // The argument type sets the width: 2, 4, 8 and 16 digits here, with leading zeros and capital
  // letters.
  wide.AddNumberHexa(static_cast<unsigned char>(10));
  wide.AddNumberHexa(static_cast<unsigned short>(0xBEEF));
  wide.AddNumberHexa(0xAu);
  wide.AddNumberHexa(1ul);
  EXPECT_EQ(Text(wide), L"0ABEEF0000000A0000000000000001");
  NarrowConcat narrow(4);
  narrow.AddNumberHexa(0xFFFFFFFFFFFFFFFFul);
  narrow.AddNumberHexa(static_cast<unsigned char>(0xff));
  EXPECT_EQ(Text(narrow), "FFFFFFFFFFFFFFFFFF");

  WideConcat binary(4);
  // The second argument chooses the order of the eight digits: 1 writes the highest bit first,
  // 00000101 for 5, and 0 the lowest first, 10100000.
  binary.AddNumberBinary(5, 1);
  binary.AddNumberBinary(5, 0);
  EXPECT_EQ(Text(binary), L"0000010110100000");
}

TEST(TStringConcatTest, PrefixOfZeros) {
  wchar_t text[8] = L"42";
  // Works in place: the digits move right and zeros fill the front. The caller provides the room,
  // here 5 characters and the terminator out of 8.
  WideConcat::_AddPrefix0(text, 5);
  EXPECT_STREQ(text, L"00042");
  WideConcat::_AddPrefix0(text, 3);
  EXPECT_STREQ(text, L"00042") << "never cut";
  // Four characters are just enough for "007" and its terminator.
  char narrow[4] = "7";
  NarrowConcat::_AddPrefix0(narrow, 3);
  EXPECT_STREQ(narrow, "007");
}

}  // namespace
