// The exported line readers over a temporary file and over a pipe, which
// cannot tell its position.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "runtime/STRGetLine.h"
#include "support/ByteStream.h"

namespace {

// Runs the line readers over known bytes and checks the return value, the text and the buffer
// after each call. The bool parameter of the fixture chooses the stream, false for a file and true
// for a pipe, so the parameterized tests run once over each. A buffer and its capacity are carried
// from call to call, the reader allocates or enlarges the block, and the test releases it with
// free. The narrow and wide readers differ from the UTF-16 one in what they count: the latter's
// result is in bytes.
struct SLine {
  int result;
  std::string text;
};

struct SLinesCase {
  const char* name;
  std::string bytes;
  std::vector<SLine> lines;  // then -1
};

const std::string kLong(1000, 'x');

const SLinesCase kByteCases[] = {
    {"LF", "ab\ncd", {{3, "ab\n"}, {2, "cd"}}},
    {"CRLF", "ab\r\ncd\r\n", {{4, "ab\r\n"}, {4, "cd\r\n"}}},
    {"lone CR stays in the line", "a\rb\nc", {{4, "a\rb\n"}, {1, "c"}}},
    {"empty lines", "\n\nz", {{1, "\n"}, {1, "\n"}, {1, "z"}}},
    {"empty stream", "", {}},
    {"long line", kLong + "\n" + kLong, {{1001, kLong + "\n"}, {1000, kLong}}},
};

class LineReaderTest : public ::testing::TestWithParam<bool> {};

TEST_P(LineReaderTest, ByteLines) {
  for (const SLinesCase& test : kByteCases) {
    SCOPED_TRACE(test.name);
    FILE* file = ovtest::OpenByteStream(test.bytes, GetParam());
    ASSERT_NE(file, nullptr);
    char* buffer = nullptr;
    size_t capacity = 0;
    // Buffer and capacity start as null and 0 and are kept across the lines, so a later line
    // reuses or enlarges the block of the earlier one.
    for (const SLine& line : test.lines) {
      ASSERT_EQ(STRG_nGetLine<char>(&buffer, &capacity, file), line.result);
      EXPECT_EQ(std::string(buffer), line.text);
      // Strictly greater, because the terminator needs room too: the line of 1001 characters takes
      // at least 1002 bytes.
      EXPECT_GT(capacity, line.text.size());
    }
    EXPECT_EQ(STRG_nGetLine<char>(&buffer, &capacity, file), -1);
    free(buffer);
    fclose(file);
  }
}

TEST_P(LineReaderTest, WideLinesOfTheStreamText) {
  FILE* file = ovtest::OpenByteStream("ab\r\n" + kLong + "\ncd", GetParam());
  ASSERT_NE(file, nullptr);
  wchar_t* buffer = nullptr;
  size_t capacity = 0;
  EXPECT_EQ(STRG_nGetLine<wchar_t>(&buffer, &capacity, file), 4);
  EXPECT_STREQ(buffer, L"ab\r\n");
  EXPECT_EQ(STRG_nGetLine<wchar_t>(&buffer, &capacity, file), 1001);
  EXPECT_EQ(std::wstring(buffer), std::wstring(kLong.begin(), kLong.end()) + L"\n");
  // The capacity is in bytes, not characters: 1001 characters and the terminator make 1002 units,
  // 4008 bytes where wchar_t has four.
  EXPECT_GE(capacity, 1002 * sizeof(wchar_t));
  EXPECT_EQ(STRG_nGetLine<wchar_t>(&buffer, &capacity, file), 2);
  EXPECT_STREQ(buffer, L"cd");
  EXPECT_EQ(STRG_nGetLine<wchar_t>(&buffer, &capacity, file), -1);
  free(buffer);
  fclose(file);
}

// The bytes hold zeros, so their length is given: 8 for the first line, 2 for "c" and 1 left over
// make 11.
TEST_P(LineReaderTest, Utf16Lines) {
  // "a", U+1F600 as a surrogate pair, LF, then "c" and a byte cut off.
  const std::string bytes("a\0\x3D\xD8\x00\xDE\n\0c\0\x01", 11);
  FILE* file = ovtest::OpenByteStream(bytes, GetParam());
  ASSERT_NE(file, nullptr);
  wchar_t* buffer = nullptr;
  size_t capacity = 0;
  // Four units of two bytes give 8. The surrogates stay two separate wide characters. The extra
  // parentheses keep the comma of the template arguments from splitting the macro's arguments.
  EXPECT_EQ((__STRG_nGetLine<wchar_t, unsigned short>(&buffer, &capacity, file)), 8);
  EXPECT_EQ(std::wstring(buffer), std::wstring(L"a\xD83D\xDE00\n"));
  const int last = __STRG_nGetLine<wchar_t, unsigned short>(&buffer, &capacity, file);
  // The cut unit moves a file's position but is not counted from a pipe.
  EXPECT_EQ(last, GetParam() ? 2 : 3);
  EXPECT_STREQ(buffer, L"c");
  EXPECT_EQ((__STRG_nGetLine<wchar_t, unsigned short>(&buffer, &capacity, file)), -1);
  free(buffer);
  fclose(file);
}

INSTANTIATE_TEST_SUITE_P(Streams, LineReaderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Pipe" : "File"; });

TEST(LineReaderBufferTest, GrowsTheCallersSmallBuffer) {
  FILE* file = ovtest::OpenByteStream("abcdefghij\n", false);
  ASSERT_NE(file, nullptr);
  // Three bytes, less than one wide character where wchar_t has four, so the reader has to enlarge
  // the block before it can store anything.
  size_t capacity = 3;
  auto* buffer = static_cast<wchar_t*>(malloc(capacity));
  EXPECT_EQ(STRG_nGetLine<wchar_t>(&buffer, &capacity, file), 11);
  EXPECT_STREQ(buffer, L"abcdefghij\n");
  // Growth adds 256 bytes to the old capacity: 259 bytes hold the 12 units needed, so one step is
  // enough.
  EXPECT_EQ(capacity, 3u + 256);
  free(buffer);
  fclose(file);
}

TEST(LineReaderCharTest, ReadsOneCharacterOfEachForm) {
  FILE* file = ovtest::OpenByteStream(std::string("A\0\x3D\xD8\xFF", 5), false);
  ASSERT_NE(file, nullptr);
  // Two bytes make a unit, low byte first: 41 00 is 0x41 and 3D D8 is 0xD83D. The single byte FF
  // left over is no unit and gives -1.
  EXPECT_EQ((STRG_nGetChar<wchar_t, unsigned short>(file)), 0x41);
  EXPECT_EQ((STRG_nGetChar<wchar_t, unsigned short>(file)), 0xD83D);
  EXPECT_EQ((STRG_nGetChar<wchar_t, unsigned short>(file)), -1);
  fclose(file);

  file = ovtest::OpenByteStream("\xE9z", false);
  ASSERT_NE(file, nullptr);
  // The byte comes back as its unsigned value, 233, so a high character cannot be mistaken for the
  // -1 of the end.
  EXPECT_EQ((STRG_nGetChar<char, char>(file)), 0xE9);
  EXPECT_EQ((STRG_nGetChar<char, char>(file)), 'z');
  EXPECT_EQ((STRG_nGetChar<char, char>(file)), -1);
  fclose(file);

  file = ovtest::OpenByteStream("q", false);
  ASSERT_NE(file, nullptr);
  // One byte yields a whole wide character, so this form converts the stream's text instead of
  // reading raw units.
  EXPECT_EQ((STRG_nGetChar<wchar_t, wchar_t>(file)), L'q');
  EXPECT_EQ((STRG_nGetChar<wchar_t, wchar_t>(file)), -1);
  fclose(file);
}

}  // namespace
