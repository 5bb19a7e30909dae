// Bounded randomized inputs (fixed seeds) for the readers of outside input
// that take no options: the line readers, the profile-file reader and the
// printf length estimate. Buffers handed to the code are heap blocks of
// exactly their size, so that the address sanitizer catches any access
// beyond them; the results are also checked against a plain model.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/STR.h"
#include "runtime/STRGetLine.h"
#include "runtime/WinApiProfile.h"
#include "support/TempFolder.h"
#include "support/ByteStream.h"

namespace {

// Feeds pseudo-random input to the line readers, the profile functions and the printf length
// estimate. Line tests write random bytes to a stream, pass the reader a small or null caller's
// buffer, and go on until it returns a negative number; two of them compare what was read with the
// bytes themselves. The profile test rewrites one file per round, queries it with tiny outputs,
// then writes a value and reads it back. The printf test only asks for a non-negative estimate.
// Each test seeds its own generator, so a failing round can be repeated.
std::string RandomLineBytes(std::mt19937& rng, size_t maximum) {
  static const unsigned char kBytes[] = {'a', 'b', '\n', '\n', '\r', 0x00, 0xFF, 0xFE, 0xD8, 0xDC, 0x80, ' ', '='};
  std::string bytes(rng() % (maximum + 1), '\0');
  for (char& b : bytes) b = static_cast<char>(rng() % 4 == 0 ? rng() % 256 : kBytes[rng() % std::size(kBytes)]);
  return bytes;
}

// A caller's buffer of a random small size (or none), allocated exactly.
template <typename Char>
Char* CallerBuffer(std::mt19937& rng, size_t* capacity) {
  // These are byte counts for either character type, so a wide buffer may get a capacity such as 5
  // or 63 that is no whole number of characters.
  const size_t sizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 63, 64, 65, 255, 256, 257};
  *capacity = sizes[rng() % std::size(sizes)];
  // A null buffer must come with capacity zero, so the two are set together; otherwise the reader
  // would be told of room that does not exist.
  if (*capacity == 0 || rng() % 4 == 0) {
    *capacity = 0;
    return nullptr;
  }
  // The block comes from malloc because the reader takes the pointer by address and may replace
  // it, and the test releases the final one with free.
  return static_cast<Char*>(std::malloc(*capacity));
}

// The model is a search for the next newline from the current offset. For "ab\n\nc" the reader
// must return 3, 1 and 1, at offsets 0, 3 and 4, and then a negative number.
TEST(LineReaderFuzzTest, ByteLinesMatchTheStream) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 3000; ++round) {
    const std::string bytes = RandomLineBytes(rng, 300);
    const bool pipeStream = rng() % 2 == 0;
    FILE* file = ovtest::OpenByteStream(bytes, pipeStream);
    ASSERT_NE(file, nullptr);
    size_t capacity = 0;
    char* buffer = CallerBuffer<char>(rng, &capacity);
    size_t at = 0;
    for (;;) {
      const int n = STRG_nGetLine<char>(&buffer, &capacity, file);
      if (n < 0) break;
      const size_t end = bytes.find('\n', at);
      // The newline belongs to the line, hence end + 1; a last line without one runs to the end of
      // the bytes.
      const size_t length = (end == std::string::npos ? bytes.size() : end + 1) - at;
      ASSERT_EQ(static_cast<size_t>(n), length) << "round " << round;
      // Strictly greater, because the terminator needs one more byte than the line.
      ASSERT_GT(capacity, length);
      // Lines may contain zero bytes, so the comparison goes by length; a string compare would
      // stop at the first zero.
      ASSERT_EQ(0, std::memcmp(buffer, bytes.data() + at, length));
      ASSERT_EQ(buffer[length], '\0');
      at += length;
    }
    // Catches a reader that reports the end while bytes are still left.
    EXPECT_EQ(at, bytes.size());
    // The reader may have changed the pointer, so the current one is freed; it can still be null
    // when the input was empty.
    std::free(buffer);
    fclose(file);
  }
}

// The stream holds 16-bit units, and the reader widens each into one wchar_t. The walk through the
// units runs beside the reader and stops after a newline unit or at the last whole unit.
TEST(LineReaderFuzzTest, Utf16LinesMatchTheStream) {
  std::mt19937 rng(1616);
  for (int round = 0; round < 3000; ++round) {
    const std::string bytes = RandomLineBytes(rng, 300);
    const bool pipeStream = rng() % 2 == 0;
    FILE* file = ovtest::OpenByteStream(bytes, pipeStream);
    ASSERT_NE(file, nullptr);
    size_t capacity = 0;
    wchar_t* buffer = CallerBuffer<wchar_t>(rng, &capacity);
    const size_t units = bytes.size() / 2;
    size_t at = 0;
    for (;;) {
      const int n = __STRG_nGetLine<wchar_t, unsigned short>(&buffer, &capacity, file);
      if (n < 0) break;
      size_t count = 0;
      while (at + count < units) {
        // Units are little-endian: the bytes 0A 00 make a newline, while 0A 0A make 0x0A0A, which
        // ends no line.
        const unsigned unit = static_cast<unsigned char>(bytes[2 * (at + count)]) |
                              static_cast<unsigned char>(bytes[2 * (at + count) + 1]) << 8;
        ASSERT_EQ(static_cast<unsigned>(buffer[count]), unit) << "round " << round;
        ++count;
        if (unit == '\n') break;
      }
      // A lone byte left over must not come back as a line of its own; the reader has to report
      // the end instead.
      ASSERT_GT(count, 0u);
      ASSERT_GE(capacity, (count + 1) * sizeof(wchar_t));
      ASSERT_EQ(buffer[count], L'\0');
      at += count;
      // The result counts bytes, not characters. Five bytes without a newline unit give count 2: a
      // stream that is not a pipe must return 5, including the cut byte, and a pipe must return 4.
      // After a final newline the odd byte is not part of that line.
      const bool cutUnit = at == units && bytes.size() % 2 == 1 && buffer[count - 1] != L'\n';
      ASSERT_EQ(static_cast<size_t>(n), 2 * count + (cutUnit && !pipeStream ? 1 : 0)) << "round " << round;
    }
    EXPECT_EQ(at, units);
    std::free(buffer);
    fclose(file);
  }
}

// The decoding of wide characters is not modelled here; only a positive result and enough room for
// the text are checked.
TEST(LineReaderFuzzTest, WideLinesStayInTheirBuffer) {
  std::mt19937 rng(3232);
  for (int round = 0; round < 2000; ++round) {
    const std::string bytes = RandomLineBytes(rng, 300);
    FILE* file = ovtest::OpenByteStream(bytes, rng() % 2 == 0);
    ASSERT_NE(file, nullptr);
    size_t capacity = 0;
    wchar_t* buffer = CallerBuffer<wchar_t>(rng, &capacity);
    // At most 300 bytes are written, so 400 calls suffice when each line uses at least one byte,
    // and the limit keeps the loop finite if a reader stops advancing.
    for (int lines = 0; lines < 400; ++lines) {
      const int n = STRG_nGetLine<wchar_t>(&buffer, &capacity, file);
      if (n < 0) break;
      ASSERT_GT(n, 0);
      // A zero character inside the line makes wcslen stop early, so this is a lower bound on the
      // capacity needed.
      ASSERT_GE(capacity, (std::wcslen(buffer) + 1) * sizeof(wchar_t));
    }
    std::free(buffer);
    fclose(file);
  }
}

// ---- Profile files ----

std::string RandomProfile(std::mt19937& rng) {
  static const char* const kPieces[] = {"[", "]", "[s]", "[S]", "[ s ]", "[t]", "k", "K", "key", "=", " = ",
                                        "\t", " ", ":", "v", "value", "\r\n", "\n", "\n", "\r", ";",
                                        "\xE9", "\x80", "\xFF", "[\xE9]", "k\xE9y"};
  std::string text;
  if (rng() % 4 == 0) {
    // A UTF-16 file: its mark, then units from the same pieces widened, a
    // surrogate now and then, and perhaps a byte cut off.
    text = "\xFF\xFE";
    const size_t pieces = rng() % 24;
    for (size_t i = 0; i < pieces; ++i) {
      if (rng() % 10 == 0) {
        // A pair, a lone high and a lone low surrogate.
        const std::string surrogates[] = {std::string("\x3D\xD8\x00\xDE", 4), std::string("\x3D\xD8", 2),
                                          std::string("\x00\xDE", 2)};
        // The surrogate strings are built with explicit lengths because one of their bytes is
        // zero. In little-endian order 3D D8 is 0xD83D and 00 DE is 0xDE00, which together form
        // U+1F600.
        text += surrogates[rng() % 3];
        continue;
      }
      for (const char* p = kPieces[rng() % std::size(kPieces)]; *p != 0; ++p) {
        // Each byte is followed by a zero high byte, so \xE9 becomes the unit 0x00E9.
        text += *p;
        text += '\0';
      }
    }
    if (rng() % 5 == 0) text += 'x';
    return text;
  }
  const size_t pieces = rng() % 24;
  for (size_t i = 0; i < pieces; ++i) text += kPieces[rng() % std::size(kPieces)];
  return text;
}

TEST(ProfileFuzzTest, ReadsAndWritesStayInTheirBuffers) {
  CTempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const std::string path = folder.File("fuzz.ini");
  const std::wstring widePath = folder.WideFile("fuzz.ini");
  std::mt19937 rng(1105);
  const wchar_t* const kNames[] = {nullptr, L"s", L"S", L"t", L"k", L"K", L"key", L"", L"\u00e9", L"k\u00e9y"};
  const char* const kNarrowNames[] = {nullptr, "s", "t", "k", "key", "", "\xE9"};
  for (int round = 0; round < 1500; ++round) {
    const std::string content = RandomProfile(rng);
    {
      // Mode "wb" empties the file first, which also drops what the previous round wrote into it.
      FILE* file = fopen(path.c_str(), "wb");
      ASSERT_NE(file, nullptr);
      fwrite(content.data(), 1, content.size(), file);
      fclose(file);
    }
    for (int query = 0; query < 4; ++query) {
      const wchar_t* section = kNames[rng() % std::size(kNames)];
      const wchar_t* key = kNames[rng() % std::size(kNames)];
      // Sizes run from 1 to 12. With size 1 only the terminator fits, so the returned length must
      // be 0.
      const DWORD size = static_cast<DWORD>(rng() % 12 + 1);
      std::unique_ptr<wchar_t[]> out(new wchar_t[size]);
      const DWORD n = GetPrivateProfileStringW(section, key, L"dflt", out.get(), size, widePath.c_str());
      ASSERT_LT(n, size) << "round " << round;
      ASSERT_EQ(std::wcslen(out.get()), n) << "round " << round;

      const char* narrowSection = kNarrowNames[rng() % std::size(kNarrowNames)];
      const char* narrowKey = kNarrowNames[rng() % std::size(kNarrowNames)];
      std::unique_ptr<char[]> narrow(new char[size]);
      const DWORD m = GetPrivateProfileStringA(narrowSection, narrowKey, "d", narrow.get(), size, path.c_str());
      ASSERT_LT(m, size) << "round " << round;
      ASSERT_EQ(std::strlen(narrow.get()), m) << "round " << round;
    }
    // The number is not checked; the call is there to run the parser over the same content.
    GetPrivateProfileInt(kNames[rng() % std::size(kNames)], kNames[rng() % std::size(kNames)], -7,
                         widePath.c_str());
    // A write, then the value written reads back.
    const wchar_t* const kSections[] = {L"s", L"t", L"S", L"new"};
    const wchar_t* const kKeys[] = {L"k", L"key", L"other"};
    const wchar_t* section = kSections[rng() % std::size(kSections)];
    const wchar_t* key = kKeys[rng() % std::size(kKeys)];
    // A null value deletes the key, and a null key with it deletes the section. Nothing can be
    // read back then, so the round ends.
    if (rng() % 6 == 0) {
      WritePrivateProfileStringW(section, rng() % 2 == 0 ? nullptr : key, nullptr, widePath.c_str());
      continue;
    }
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, L"w1", widePath.c_str())) << "round " << round;
    wchar_t value[8];
    GetPrivateProfileStringW(section, key, L"<none>", value, 8, widePath.c_str());
    EXPECT_STREQ(value, L"w1") << "round " << round << " " << testing::PrintToString(content);
  }
}

// ---- The printf length estimate ----

// A text readable as a wide text and as a narrow one.
const wchar_t kArgumentText[] = L"ab\u00e9\u20ac\U0001F600z";

// A va_list can only be started inside a variadic function, so this wrapper turns plain arguments
// into the list that the estimate takes.
int Estimate(const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int estimate = STRG_nCalculeLongueurPrintf<wchar_t>(format, arguments);
  va_end(arguments);
  return estimate;
}

int EstimateA(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int estimate = STRG_nCalculeLongueurPrintf<char>(format, arguments);
  va_end(arguments);
  return estimate;
}

TEST(PrintfLengthFuzzTest, AnyFormatIsWalkedSafely) {
  static const char* const kPieces[] = {"%", "%", "%", "1", "9", "0", "*", ".", ".*", "-", "+", " ", "#",
                                        "h", "l", "ll", "L", "F", "N", "I", "I6", "I64", "I32", "I3", "d",
                                        "i", "u", "x", "X", "o", "p", "e", "E", "f", "g", "G", "a", "A",
                                        "s", "S", "c", "C", "n", "y", "%%", "\xE9", "z"};
  std::mt19937 rng(107);
  // One pointer type serves for the pointer slots, so a string conversion finds readable text in
  // whichever of them it lands on.
  const void* t = kArgumentText;
  for (int round = 0; round < 5000; ++round) {
    std::string narrow;
    const size_t pieces = rng() % 12;
    // A format has at most 11 pieces, which bounds the arguments it can ask for.
    for (size_t i = 0; i < pieces; ++i) narrow += kPieces[rng() % std::size(kPieces)];
    // Exact blocks, so that a read past the terminator shows.
    std::unique_ptr<char[]> formatA(new char[narrow.size() + 1]);
    std::memcpy(formatA.get(), narrow.c_str(), narrow.size() + 1);
    std::unique_ptr<wchar_t[]> formatW(new wchar_t[narrow.size() + 1]);
    // The loop includes the terminator, and the cast keeps \xE9 at 0xE9 where char is signed;
    // without it the wide character would be a different one.
    for (size_t i = 0; i <= narrow.size(); ++i) formatW[i] = static_cast<unsigned char>(narrow[i]);
    // More pointer slots than any of these formats takes, then the
    // floating-point slots.
    const int w = Estimate(formatW.get(), t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t,
                           t, t, t, t, t, t, t, t, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0);
    const int a = EstimateA(formatA.get(), t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t,
                            t, t, t, t, t, t, t, t, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0);
    // The estimate is not compared with real output; failing to return or reading outside a block
    // is what these rounds look for.
    ASSERT_GE(w, 0) << narrow;
    ASSERT_GE(a, 0) << narrow;
  }
}

}  // namespace
