// Conversions between code pages and wide characters: exact bytes, the
// Windows rules for what cannot be converted, output limits, and agreement of
// the library's own Windows-1252 and UTF-8 paths with the system converter.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "DynStrFixture.h"
#include "runtime/GestionMultilangue.h"
#include "runtime/Utf8Sequence.h"
#include "runtime/WideUtf8.h"
#include "runtime/XYString.h"

namespace {

std::wstring ToWide(UINT codepage, const std::string& bytes, DWORD flags = 0) {
  const int n = MultiByteToWideChar(codepage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  const int written = MultiByteToWideChar(codepage, flags, bytes.data(), static_cast<int>(bytes.size()),
                                          wide.data(), n);
  EXPECT_EQ(written, n) << "counting and converting must agree";
  return wide;
}

std::string FromWide(UINT codepage, const std::wstring& wide, const char* defaultText = nullptr,
                     BOOL* usedDefault = nullptr) {
  const int n = WideCharToMultiByte(codepage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    defaultText, usedDefault);
  std::string bytes(static_cast<size_t>(n), '\0');
  const int written = WideCharToMultiByte(codepage, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                                          n, defaultText, usedDefault);
  EXPECT_EQ(written, n) << "counting and converting must agree";
  return bytes;
}

// The system converter on its own, for comparison; false when it refuses.
bool SystemConvert(const char* from, const char* to, const std::string& in, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string result(in.size() * 8 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = result.data();
  size_t dstLeft = result.size();
  const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1) &&
                  iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  result.resize(result.size() - dstLeft);
  *out = result;
  return ok;
}

std::string Utf32Bytes(const std::wstring& wide) {
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

TEST(CodePageToIConvTest, Names) {
  struct {
    UINT codepage;
    const char* name;
  } cases[] = {{0, "CP1252"},      {1252, "CP1252"},       {1, "CP437"},       {932, "CP932"},
               {1251, "CP1251"},   {65001, "UTF-8"},       {50220, "ISO-2022-JP"}, {54936, "GB18030"},
               {28605, "ISO-8859-15"}, {12345, "CP1252"}, {0xFFFFFFFFu, "CP1252"}};
  for (const auto& c : cases) EXPECT_STREQ(CodePageToIConv(c.codepage), c.name) << c.codepage;
}

TEST(CodePageToIConvTest, EveryNameIsKnownToTheSystem) {
  for (UINT codepage : {1u, 866u, 874u, 932u, 936u, 949u, 950u, 1047u, 1250u, 1251u, 1253u, 1254u, 1255u, 1256u,
                        1257u, 1258u, 1361u, 20127u, 20866u, 20932u, 20936u, 28591u, 28592u, 28593u, 28594u,
                        28595u, 28596u, 28597u, 28598u, 28599u, 28603u, 28605u, 50220u, 51949u, 54936u, 65001u}) {
    iconv_t cd = iconv_open("UTF-32LE", CodePageToIConv(codepage));
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << codepage;
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
}

// Exact characters of each code page the driver meets, both ways.
TEST(CodePageConversionTest, ExactTextsBothWays) {
  struct {
    UINT codepage;
    std::string bytes;
    std::wstring wide;
  } cases[] = {
      {1252, "caf\xE9 \x80 \x9C\xFF", L"caf\u00E9 \u20AC \u0153\u00FF"},
      {1252, std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
      {65001, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", L"caf\u00E9 \u20AC \U0001F600"},
      {932, "\x93\xFA\x96\x7B abc \xB1 \x83\x5C", L"\u65E5\u672C abc \uFF71 \u30BD"},
      {1251, "\xCF\xF0\xE8\xE2\xE5\xF2 ok", L"\u041F\u0440\u0438\u0432\u0435\u0442 ok"},
      {50220, "a\x1B$BF|\x1B(Bb", L"a\u65E5b"},
      {0, "\xE9", L"\u00E9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToWide(c.codepage, c.bytes), c.wide) << c.codepage;
    EXPECT_EQ(FromWide(c.codepage, c.wide), c.bytes) << c.codepage;
  }
}

TEST(CodePageConversionTest, LengthMinusOneCountsTheNul) {
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
  wchar_t wide[4];
  ASSERT_EQ(MultiByteToWideChar(932, 0, "\x93\xFA" "a", -1, wide, 4), 3);
  EXPECT_EQ(std::wstring(wide), L"\u65E5a");
  EXPECT_EQ(WideCharToMultiByte(65001, 0, L"\u00E9", -1, nullptr, 0, nullptr, nullptr), 3);
  EXPECT_EQ(nGetUTF8Len(L"a\u00E9\U0001F600"), 1 + 2 + 4 + 1);
}

TEST(CodePageConversionTest, RefusedArgumentsGiveZero) {
  wchar_t wide[4];
  char bytes[4];
  EXPECT_EQ(MultiByteToWideChar(1252, 0, nullptr, -1, wide, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 0, wide, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -2, wide, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, wide, -1), 0);
  BOOL used = 7;
  EXPECT_EQ(WideCharToMultiByte(1252, 0, nullptr, -1, bytes, 4, nullptr, &used), 0);
  EXPECT_EQ(used, 0);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, L"abc", 0, bytes, 4, nullptr, nullptr), 0);
}

// Characters a code page cannot hold take the default text, counted at its
// length, and the conversion carries on; the last character included.
TEST(CodePageConversionTest, UnconvertibleCharactersTakeTheDefault) {
  struct {
    UINT codepage;
    std::wstring wide;
    const char* defaultText;
    std::string expected;
    BOOL used;
  } cases[] = {
      {1252, L"a\u4E2Db", nullptr, "a?b", 1},
      {1252, L"a\u4E2D", nullptr, "a?", 1},
      {1252, L"a\u4E2D\u4E2Eb", "##", "a####b", 1},
      {1252, L"\u0081", nullptr, "?", 1},
      {1252, L"plain", nullptr, "plain", 0},
      {1251, L"\u00E9\u0416", nullptr, "?\xC6", 1},
      {932, L"\u65E5\u20AC", nullptr, "\x93\xFA?", 1},
      {932, L"x\U0001F600", "*", "x*", 1},
      {65001, L"a\xD800z", nullptr, "a?z", 1},
      {65001, std::wstring(L"a") + static_cast<wchar_t>(0x110000), nullptr, "a?", 1},
      {65001, std::wstring(L"a") + static_cast<wchar_t>(-1), nullptr, "a?", 1},
      {50220, L"\u65E5\u00E9", nullptr, "\x1B$BF|\x1B(B?", 1},
  };
  for (const auto& c : cases) {
    BOOL used = 7;
    EXPECT_EQ(FromWide(c.codepage, c.wide, c.defaultText, &used), c.expected) << c.codepage;
    EXPECT_EQ(used, c.used) << c.codepage;
  }
}

// Input a code page cannot decode becomes U+FFFD and the rest is converted;
// with MB_ERR_INVALID_CHARS the whole conversion fails.
TEST(CodePageConversionTest, InvalidAndCutInput) {
  struct {
    UINT codepage;
    std::string bytes;
    std::wstring replaced;
  } cases[] = {
      {65001, "a\xC3", L"a\uFFFD"},                      // cut by the count
      {65001, "a\xE2\x82z", L"a\uFFFDz"},                // cut by an ASCII byte
      {65001, "\xC0\xA7", L"\uFFFD\uFFFD"},              // overlong quote
      {65001, "\xE0\x80\xA7", L"\uFFFD\uFFFD\uFFFD"},    // overlong quote, 3 bytes
      {65001, "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},    // encoded surrogate
      {65001, "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {65001, "\x80x", L"\uFFFDx"},                      // stray continuation byte
      {65001, "\xFF", L"\uFFFD"},
      {932, "\x93", L"\uFFFD"},                          // lead byte cut by the end
      {932, "\x81 x", L"\uFFFD x"},                      // lead byte without its trail
      {1252, "\x81\x8D\x8F\x90\x9D", L"\u0081\u008D\u008F\u0090\u009D"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToWide(c.codepage, c.bytes), c.replaced) << c.codepage << " " << c.bytes;
    wchar_t out[16];
    EXPECT_EQ(MultiByteToWideChar(c.codepage, MB_ERR_INVALID_CHARS, c.bytes.data(),
                                  static_cast<int>(c.bytes.size()), out, 16),
              0)
        << c.codepage << " " << c.bytes;
    EXPECT_EQ(MultiByteToWideChar(c.codepage, MB_ERR_INVALID_CHARS, c.bytes.data(),
                                  static_cast<int>(c.bytes.size()), nullptr, 0),
              0);
  }
  EXPECT_EQ(ToWide(65001, "\xE2\x82\xAC", MB_ERR_INVALID_CHARS), L"\u20AC");
}

// An output too small gives 0 and nothing is written beyond it.
TEST(CodePageConversionTest, OutputTooSmallKeepsTheCanary) {
  struct {
    UINT codepage;
    std::wstring wide;
    int room;
  } cases[] = {
      {65001, L"\u00E9\u00E9\u00E9", 5}, {1252, L"abcdef", 5},          {932, L"\u65E5\u672C", 3},
      {932, L"ab\u65E5", 3},              {1251, L"\u0416\u0416\u0416", 2}, {65001, L"a\u4E2D", 3},
      {50220, L"\u65E5", 4},
  };
  for (const auto& c : cases) {
    char bytes[32];
    std::memset(bytes, 0x5A, sizeof bytes);
    EXPECT_EQ(WideCharToMultiByte(c.codepage, 0, c.wide.data(), static_cast<int>(c.wide.size()), bytes, c.room,
                                  nullptr, nullptr),
              0)
        << c.codepage;
    for (size_t i = static_cast<size_t>(c.room); i < sizeof bytes; ++i) ASSERT_EQ(bytes[i], 0x5A) << c.codepage;
  }
  // A replacement that does not fit fails the same way.
  char bytes[8];
  std::memset(bytes, 0x5A, sizeof bytes);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, L"a\u4E2D", 2, bytes, 2, "##", nullptr), 0);
  EXPECT_EQ(bytes[2], 0x5A);

  for (UINT codepage : {65001u, 1252u, 932u, 1251u}) {
    const std::string text = FromWide(codepage, L"ab\u0416\u65E5cd");
    wchar_t wide[8];
    std::wmemset(wide, L'Z', 8);
    const std::wstring full = ToWide(codepage, text);
    const int room = static_cast<int>(full.size()) - 1;
    EXPECT_EQ(MultiByteToWideChar(codepage, 0, text.data(), static_cast<int>(text.size()), wide, room), 0);
    for (int i = room; i < 8; ++i) ASSERT_EQ(wide[i], L'Z') << codepage;
  }
}

// A text that ends with a character the code page cannot hold converts into
// a buffer of exactly the counted size, as into a larger one.
TEST(CodePageConversionTest, ReplacementAtTheEndFitsTheCountedRoom) {
  struct {
    UINT codepage;
    std::wstring wide;
  } cases[] = {
      {20932, L"\uFFFD"}, {20932, L"a\uFFFD"}, {932, L"ab\uFFFD"}, {936, L"\u00E9\U0001F600"},
      {950, std::wstring{L'x', static_cast<wchar_t>(0xD800)}},  {1251, L"\u4E2D"},   {50220, L"\u65E5\uFFFD"}, {28591, L"\u20AC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FromWide(c.codepage, c.wide, "?").back(), '?') << c.codepage;
  }
}

TEST(CodePageConversionTest, MultiByteToMultiByte) {
  struct {
    UINT from;
    std::string bytes;
    UINT to;
    std::string expected;
  } cases[] = {
      {1252, "caf\xE9", 65001, "caf\xC3\xA9"},
      {65001, "\xD0\x96\xC3\xA9", 1251, "\xC6?"},
      {932, "\x93\xFA", 65001, "\xE6\x97\xA5"},
      {65001, "a\xFF" "b", 1252, "a?b"},  // U+FFFD has no byte in 1252
      {65001, "a\xFF" "b", 65001, "a\xEF\xBF\xBD" "b"},
  };
  for (const auto& c : cases) {
    char out[32];
    std::memset(out, 0x5A, sizeof out);
    const int n = static_cast<int>(c.bytes.size());
    EXPECT_EQ(MultiByteToMultiByte(c.from, c.bytes.data(), n, c.to, nullptr, 0, 0),
              static_cast<int>(c.expected.size()));
    ASSERT_EQ(MultiByteToMultiByte(c.from, c.bytes.data(), n, c.to, out, sizeof out, 0),
              static_cast<int>(c.expected.size()));
    EXPECT_EQ(std::string(out, c.expected.size()), c.expected);
  }
  EXPECT_EQ(MultiByteToMultiByte(1252, "\xE9", -1, 65001, nullptr, 0, 0), 3);
  char small[2];
  EXPECT_EQ(MultiByteToMultiByte(1252, "\xE9\xE9", 2, 65001, small, 2, 0), 0);
}

// The library's own Windows-1252 path gives what the system converter gives
// for every byte and every character it holds.
TEST(CodePageConversionTest, Cp1252TableAgreesWithTheSystem) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string in(1, static_cast<char>(byte));
    std::string expected;
    if (!SystemConvert("CP1252", "UTF-32LE", in, &expected)) {
      EXPECT_TRUE(byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) << byte;
      continue;
    }
    EXPECT_EQ(Utf32Bytes(ToWide(1252, in, MB_ERR_INVALID_CHARS)), expected) << byte;
  }
  for (wchar_t c = 1; c < 0x3000; ++c) {
    const std::wstring in(1, c);
    std::string expected;
    if (!SystemConvert("UTF-32LE", "CP1252", Utf32Bytes(in), &expected)) expected = "?";
    ASSERT_EQ(FromWide(1252, in), expected) << static_cast<int>(c);
  }
}

// The library's own UTF-8 path accepts and refuses what the system converter
// does, and decodes to the same characters.
TEST(CodePageConversionTest, Utf8DecoderAgreesWithTheSystem) {
  std::vector<std::string> inputs;
  for (int a = 0x80; a < 0x100; ++a) {
    inputs.push_back(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 0x100; ++b) inputs.push_back({static_cast<char>(a), static_cast<char>(b)});
  }
  for (int a = 0xE0; a < 0xF0; ++a) {
    for (int b = 0x80; b < 0xC0; ++b) {
      for (int c = 0x7F; c < 0xC1; ++c) inputs.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
    }
  }
  for (int a = 0xF0; a < 0xF8; ++a) {
    for (int b = 0x7F; b < 0xC1; ++b) {
      inputs.push_back({static_cast<char>(a), static_cast<char>(b), '\x80', '\x80'});
      inputs.push_back({static_cast<char>(a), static_cast<char>(b), '\xBF', '\xBF'});
    }
  }
  for (const std::string& in : inputs) {
    std::string expected;
    const bool accepted = SystemConvert("UTF-8", "UTF-32LE", in, &expected);
    wchar_t out[8];
    const int n = MultiByteToWideChar(65001, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()), out, 8);
    ASSERT_EQ(n != 0, accepted) << std::hex << static_cast<int>(static_cast<unsigned char>(in[0]));
    if (accepted) {
      ASSERT_EQ(Utf32Bytes(std::wstring(out, static_cast<size_t>(n))), expected);
    }
  }
}

TEST(CodePageConversionTest, Utf8EncoderAgreesWithTheSystem) {
  std::vector<uint32_t> codePoints = {0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFE, 0xFFFF,
                                      0x10000, 0x1F600, 0x10FFFF, 0x110000, 0x7FFFFFFF, 0xFFFFFFFF};
  for (uint32_t c = 1; c < 0x11000; c += 7) codePoints.push_back(c);
  for (uint32_t c : codePoints) {
    const std::wstring in(1, static_cast<wchar_t>(c));
    std::string expected;
    if (!SystemConvert("UTF-32LE", "UTF-8", Utf32Bytes(in), &expected)) expected = "?";
    ASSERT_EQ(FromWide(65001, in), expected) << std::hex << c;
  }
}

// Encodings with a state: composition held back to the end of the text, and
// shifts that a conversion stopped midway must not leave behind.
TEST(CodePageConversionTest, StatefulEncodings) {
  EXPECT_EQ(ToWide(1258, "a\xEC"), L"\u00E1") << "composed with the combining acute that follows";
  EXPECT_EQ(ToWide(1258, "a"), L"a");
  EXPECT_EQ(ToWide(1258, "\xEC"), L"\u0301") << "nothing held over from the text before";
  EXPECT_EQ(FromWide(1258, L"\u1EA0"), "A\xF2");
  EXPECT_EQ(ToWide(1258, "A\xF2"), L"\u1EA0");
  wchar_t one[1];
  EXPECT_EQ(MultiByteToWideChar(50220, 0, "\x1B$BF|F|", 7, one, 1), 0);
  EXPECT_EQ(ToWide(50220, "F|"), L"F|") << "the shift of the failed conversion is gone";
  char two[2];
  EXPECT_EQ(WideCharToMultiByte(50220, 0, L"\u65E5\u65E5", 2, two, 2, nullptr, nullptr), 0);
  EXPECT_EQ(FromWide(50220, L"a"), "a");
}

// Each thread keeps its own converters; conversions in parallel stay exact.
TEST(CodePageConversionTest, ThreadsConvertInParallel) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      const UINT codepage = t % 2 == 0 ? 932 : 1251;
      const std::wstring wide = t % 2 == 0 ? L"\u65E5\u672C" : L"\u041F\u0440";
      for (int i = 0; i < 500; ++i) {
        char bytes[8];
        wchar_t back[8];
        const int n = WideCharToMultiByte(codepage, 0, wide.data(), 2, bytes, 8, nullptr, nullptr);
        const int m = MultiByteToWideChar(codepage, 0, bytes, n, back, 8);
        if (std::wstring(back, static_cast<size_t>(m)) != wide) ++failures[static_cast<size_t>(t)];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace

namespace {

// UTF-8 decoded one sequence at a time, the Windows rules applied: the
// reference for the decoder's ASCII runs.
std::wstring DecodeOneByOne(const std::string& bytes, bool* valid) {
  std::wstring wide;
  *valid = true;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    const utf8::Step step = utf8::Decode(p + i, bytes.size() - i, utf8::Rule::Strict);
    if (!step.valid) *valid = false;
    wide.push_back(static_cast<wchar_t>(step.codePoint));
    i += step.length;
  }
  return wide;
}

// The one-pass conversion into a wide string needs the host's allocator.
class Utf8RunsTest : public DynStrTest {};

// An ASCII text of `length` units with `insert` put at `at`.
template <class Text>
Text AsciiWith(size_t length, size_t at, const Text& insert) {
  Text text;
  for (size_t i = 0; i < length; ++i) text.push_back(static_cast<typename Text::value_type>('a' + i % 26));
  return text.insert(at, insert);
}

// ASCII runs of the lengths around a block of 8 broken at every position by
// each of `breaks`, and a run of `longLength` broken at its ends and middle.
template <class Text>
std::vector<Text> RunsBrokenEverywhere(const std::vector<Text>& breaks, size_t longLength) {
  std::vector<Text> texts = {Text(), Text(1, 'a'), Text(longLength, 'x')};
  for (size_t length : {1, 7, 8, 9, 15, 16, 17, 33}) {
    for (size_t at = 0; at <= length; ++at) {
      for (const Text& piece : breaks) texts.push_back(AsciiWith(length, at, piece));
    }
  }
  for (const Text& piece : breaks) {
    for (size_t at : {size_t{0}, size_t{1}, size_t{8}, longLength / 2 - 1, longLength - 1, longLength})
      texts.push_back(AsciiWith(longLength, at, piece));
  }
  return texts;
}

}  // namespace

// ASCII runs of every length broken, at every position, by a two-, three-
// or four-byte character or by invalid or cut sequences: the same
// characters as the sequence-by-sequence decoding, through the converter,
// its refusal of invalid input, its counting, an output one character too
// small, and the one-pass conversion of a wide string.
TEST_F(Utf8RunsTest, AsciiRunsBrokenAtEveryPosition) {
  const std::vector<std::string> breaks = {"\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xFF", "\xC3",
                                          "\xE4\xB8", "\xF0\x9F\x98", "\x80", "\xED\xA0\x80", std::string(1, '\0')};
  const std::vector<std::string> texts = RunsBrokenEverywhere(breaks, 65536);
  for (const std::string& text : texts) {
    SCOPED_TRACE("length " + std::to_string(text.size()));
    bool valid = false;
    const std::wstring expected = DecodeOneByOne(text, &valid);
    const int n = static_cast<int>(text.size());
    EXPECT_EQ(ToWide(65001, text), expected);
    std::vector<wchar_t> out(expected.size() + 1, L'#');
    const int strict = MultiByteToWideChar(65001, MB_ERR_INVALID_CHARS, text.data(), n, out.data(),
                                           static_cast<int>(expected.size()));
    EXPECT_EQ(strict, valid ? static_cast<int>(expected.size()) : 0);
    if (expected.size() > 1) {
      // One character too few (room 0 would only count): nothing, and
      // nothing written past the room.
      std::vector<wchar_t> small(expected.size(), L'#');
      const int room = static_cast<int>(expected.size() - 1);
      EXPECT_EQ(MultiByteToWideChar(65001, 0, text.data(), n, small.data(), room), 0);
      EXPECT_EQ(small.back(), L'#');
    }
    CXYString<wchar_t> converted;
    EXPECT_EQ(converted.nConversion(text.data(), n, 65001), 0);
    EXPECT_EQ(Text(converted), expected);
  }
}

// Wide texts whose ASCII runs of every length are broken, at every position,
// by characters of one to four UTF-8 bytes, by characters no code page holds
// (lone surrogates, values above U+10FFFF), by a NUL or by DEL: the bytes of
// a whole conversion are those of its characters converted one at a time
// (and, for valid UTF-8, the system's), the default is reported exactly when
// one was used, an output one byte too small gives nothing and keeps what
// lies past it, and an output that fills up midway keeps the whole
// characters that fit.
TEST(CodePageConversionTest, WideAsciiRunsBrokenAtEveryPosition) {
  const std::vector<std::wstring> breaks = {L"\u00e9", L"\u20ac", L"\U0001F600", std::wstring(1, wchar_t(0xD800)),
                                            std::wstring(1, static_cast<wchar_t>(0x110000)), L"\u0080",
                                            std::wstring(1, L'\0'), L"\x7f", L"\u00e9\u65e5"};
  const std::vector<std::wstring> texts = RunsBrokenEverywhere(breaks, 4096);
  for (UINT codepage : {65001u, 1252u, 932u}) {
    for (const std::wstring& text : texts) {
      SCOPED_TRACE("code page " + std::to_string(codepage) + ", length " + std::to_string(text.size()));
      // The reference: each character by itself.
      std::vector<std::string> pieces;
      std::string expected;
      bool defaulted = false;
      for (wchar_t c : text) {
        BOOL used = 0;
        pieces.push_back(FromWide(codepage, std::wstring(1, c), "<?>", &used));
        defaulted = defaulted || used != 0;
        expected += pieces.back();
      }
      BOOL used = 0;
      ASSERT_EQ(FromWide(codepage, text, "<?>", &used), expected);
      EXPECT_EQ(used != 0, defaulted);
      std::string system;
      if (codepage == 65001 && !defaulted && !text.empty()) {
        ASSERT_TRUE(SystemConvert("UTF-32LE", "UTF-8", Utf32Bytes(text), &system));
        EXPECT_EQ(system, expected);
      }
      // A room of 0 only counts.
      if (expected.size() < 2) continue;
      const int n = static_cast<int>(text.size());
      std::string small(expected.size(), '#');
      EXPECT_EQ(WideCharToMultiByte(codepage, 0, text.data(), n, small.data(), static_cast<int>(expected.size() - 1),
                                    "<?>", nullptr),
                0);
      EXPECT_EQ(small.back(), '#');
      if (text.size() > 64) continue;
      for (size_t room = 1; room < expected.size(); ++room) {
        size_t fits = 0;
        for (const std::string& piece : pieces) {
          if (fits + piece.size() > room) break;
          fits += piece.size();
        }
        std::string out(expected.size(), '#');
        const int written = WideCharToMultiByteWhileFits(codepage, text.data(), text.size(), out.data(), room,
                                                         "<?>", nullptr);
        ASSERT_EQ(written, static_cast<int>(fits)) << "room " << room;
        EXPECT_EQ(out.substr(0, fits), expected.substr(0, fits));
        EXPECT_EQ(out.substr(room), std::string(expected.size() - room, '#'));
      }
    }
  }
}

// A text of Unicode scalar values is encoded in one pass into the bytes the
// converter writes, whatever ASCII runs lie around a character of each
// length; a text holding any other unit (a lone or paired surrogate, a
// value above U+10FFFF) is handed back for the converter. Nothing is
// written past the bytes of the text, nor past four bytes a character.
TEST(CodePageConversionTest, ScalarTextsEncodedInOnePassAreTheConvertersBytes) {
  const std::vector<std::wstring> breaks = {L"\u00e9",
                                            L"\u07ff",
                                            L"\u0800",
                                            L"\u20ac",
                                            L"\ud7ff",
                                            L"\ue000",
                                            L"\uffff",
                                            L"\U00010000",
                                            L"\U0001F600",
                                            L"\U0010FFFF",
                                            L"\u0080",
                                            L"\x7f",
                                            std::wstring(1, L'\0'),
                                            L"\u00e9\u65e5\U0001F600",
                                            std::wstring(1, static_cast<wchar_t>(0xD800)),
                                            std::wstring(1, static_cast<wchar_t>(0xDFFF)),
                                            {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)},
                                            std::wstring(1, static_cast<wchar_t>(0x110000)),
                                            std::wstring(1, static_cast<wchar_t>(-1))};
  for (const std::wstring& text : RunsBrokenEverywhere(breaks, 600)) {
    SCOPED_TRACE("length " + std::to_string(text.size()));
    bool scalar = true;
    for (wchar_t c : text) scalar = scalar && utf8::IsScalarValue(static_cast<uint32_t>(c));
    const size_t room = text.size() * 4;
    std::string out(room + 8, '#');
    const long n = WideScalarsToUtf8(text.data(), text.size(), out.data());
    EXPECT_EQ(out.substr(room), std::string(8, '#'));
    if (!scalar) {
      EXPECT_EQ(n, -1);
      continue;
    }
    ASSERT_GE(n, 0);
    EXPECT_EQ(out.substr(0, static_cast<size_t>(n)), FromWide(65001, text));
    EXPECT_EQ(out.substr(static_cast<size_t>(n)), std::string(room + 8 - static_cast<size_t>(n), '#'));
  }
}
