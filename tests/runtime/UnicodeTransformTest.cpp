// UTF-8, UTF-16 and UTF-32 transformations of the library's own, and the
// code-page paths that go through them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/GestionMultilangue.h"
#include "runtime/xEmulUnicode.h"
#include "support/HostLocaleTest.h"

namespace {

using U16 = std::vector<unsigned short>;

// One character of every class: ASCII, two, three and four UTF-8 bytes.
const std::wstring kEveryClass = L"a\u00E9\u20AC\u65E5\U0001F600z";
// Fourteen bytes for six characters: 1+2+3+3+4+1. The tests that expect 6 rely on a 32-bit
// wchar_t, where the emoji is one element of kEveryClass.
const std::string kEveryClassUtf8 = "a\xC3\xA9\xE2\x82\xAC\xE6\x97\xA5\xF0\x9F\x98\x80z";

// Each decoded character uses up at least one byte, so bytes.size() elements are enough; the extra
// one keeps the buffer non-empty for empty input. The result is cut by the returned count, not at
// a NUL, so decoded NULs stay in the string.
std::wstring DecodeAll(const std::string& bytes) {
  std::vector<wchar_t> out(bytes.size() + 1);
  const int n = nUTF8ToWide(out.data(), static_cast<int>(out.size()), bytes.data(), static_cast<int>(bytes.size()));
  return std::wstring(out.data(), static_cast<size_t>(n));
}

TEST(Utf8ScanTest, LengthsAndSteps) {
  EXPECT_EQ(UTF8Len("a"), 1);
  EXPECT_EQ(UTF8Len("\xC3\xA9"), 2);
  EXPECT_EQ(UTF8Len("\xF0\x9F\x98\x80"), 4);
  // The literal is split because 'a' is a hex digit and would otherwise be read as part of the
  // \x82 escape. The same split appears wherever a letter from a to f follows an escape.
  EXPECT_EQ(UTF8Len("\xE2\x82" "a"), 2) << "stops at a byte that does not continue";
  EXPECT_EQ(UTF8Len("\x80\x80\x80\x80\x80\x80\x80"), 6) << "stray continuation bytes pass as one";
  EXPECT_EQ(UTF8Len("\xE2"), 1) << "never past the NUL";
  EXPECT_EQ(UTF8ToWideLen(kEveryClassUtf8.c_str()), 6);
  EXPECT_EQ(UTF8ToWideLen(nullptr), 0);
  EXPECT_EQ(StrLenUTF8(kEveryClassUtf8.c_str()), 6u);
  // Sixteen ASCII bytes, then five two-byte characters: 26 bytes, 21 characters. The multi-byte
  // part starts after a full run of 16 plain bytes.
  EXPECT_EQ(StrLenUTF8("0123456789abcdef\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"), 21u);
  EXPECT_EQ(StrNLenUTF8(kEveryClassUtf8.c_str(), 3), 2u);
  EXPECT_EQ(StrNLenUTF8("ab", 100), 2u);
}

TEST(Utf8DecodeTest, GetNextAndFirstCharacter) {
  const char* cursor = kEveryClassUtf8.c_str();
  std::wstring decoded;
  while (*cursor != '\0') decoded += static_cast<wchar_t>(UTF8_GetNext(&cursor));
  EXPECT_EQ(decoded, kEveryClass);

  // The bounded overload updates both the cursor and the remaining count. In the first row the
  // cursor stays put but remaining drops to 0, so a loop must test remaining to end; one that
  // waits for the pointer to move would hang. An overlong pair is consumed whole and gives one
  // '?', while a broken lead byte is consumed alone so that the next byte is read again.
  struct {
    const char* text;
    int remaining;
    unsigned expected;
    int consumed;
    int remainingAfter;
  } bounded[] = {
      {"\xE2\x82\xAC", 2, '?', 0, 0},   // sequence longer than what remains
      {"\xE2\x82\xAC", 3, 0x20AC, 3, 0},
      {"\x80" "a", 2, '?', 1, 1},       // stray continuation byte
      {"\xC0\xA7", 2, '?', 2, 0},       // overlong quote
      {"\xE2" "ab", 3, '?', 1, 2},      // cut: the next byte starts anew
      {"a", 0, '?', 0, 0},
  };
  for (const auto& c : bounded) {
    const char* p = c.text;
    int remaining = c.remaining;
    EXPECT_EQ(UTF8_GetNext(&p, &remaining), c.expected) << c.text;
    EXPECT_EQ(p - c.text, c.consumed) << c.text;
    EXPECT_EQ(remaining, c.remainingAfter) << c.text;
  }

  // Two of four bytes are there. Both are consumed for a single '?', and the cursor rests on the
  // NUL, which is what the unbounded loop above tests to stop.
  const char* cut = "\xF0\x9F";
  EXPECT_EQ(UTF8_GetNext(&cut), static_cast<unsigned>('?'));
  EXPECT_EQ(*cut, '\0') << "stops on the NUL, not past it";
  EXPECT_EQ(UTF8ToUTF32("\xF0\x9F\x98\x80"), 0x1F600u);
  EXPECT_EQ(UTF8ToUTF32("\x80"), static_cast<unsigned>('?'));
  // 0xF8 contributes no bits and 0x88 contributes 8, shifted left by 18: 0x200000. The decoder
  // does not check the Unicode limit here, so callers that need it must check themselves.
  EXPECT_EQ(UTF8ToUTF32("\xF8\x88\x80\x80\x80"), 0x200000u) << "five-byte forms decode";

  // The count goes in as the bytes available and comes out as the length of the character. Failure
  // is 0xFFFFFFFF with length 0, so unlike with UTF8_GetNext a real '?' can be told from an error.
  // \xC0\xA7 would decode to 0x27, the apostrophe, which must be written in one byte.
  struct {
    const char* text;
    int n;
    unsigned expected;
    int length;
  } first[] = {
      {"A", 1, 'A', 1},
      {"\xC3\xA9", 2, 0xE9, 2},
      {"\xE2\x82\xAC", 3, 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 4, 0x1F600, 4},
      {"\xF0\x9F\x98\x80", 3, 0xFFFFFFFF, 0},
      {"\xC3", 1, 0xFFFFFFFF, 0},
      {"\xC0\xA7", 2, 0xFFFFFFFF, 0},     // overlong quote
      {"\xE0\x80\xA7", 3, 0xFFFFFFFF, 0},
      {"\x80\x80", 2, 0xFFFFFFFF, 0},
      {"\xC3" "a", 2, 0xFFFFFFFF, 0},
      {"A", 0, 0xFFFFFFFF, 0},
      {nullptr, 4, 0xFFFFFFFF, 0},
  };
  for (const auto& c : first) {
    int n = c.n;
    EXPECT_EQ(UTF8FirstChar(c.text, &n), c.expected);
    EXPECT_EQ(n, c.length);
  }
}

TEST(Utf8DecodeTest, Validity) {
  // Null text is accepted with count 0 and refused with count 3. A count of -1 runs to the NUL.
  // The five-byte form that UTF8ToUTF32 decodes is refused here, so decoding without a '?' is no
  // proof of validity.
  struct {
    const char* text;
    int n;
    BOOL valid;
  } cases[] = {
      {"\xC3", 1, 0},
      {"\xC3\xA9", -1, 1},
      {nullptr, 0, 1},
      {nullptr, 3, 0},
      {"abc", 0, 1},
      {"abc", -5, 1},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", -1, 1},
      {"\xF0\x9F\x98\x80", 3, 0},
      {"\xC0\xA7", -1, 0},      // overlong quote
      {"\xC1\xBF", -1, 0},
      {"\xE0\x80\xA7", -1, 0},
      {"\xF0\x80\x80\xA7", -1, 0},
      {"\xE2\x82", -1, 0},      // cut by the NUL
      {"\x80", -1, 0},
      {"\xF8\x88\x80\x80\x80", -1, 0},
      {"ab\0\xFF", 4, 1},       // the walk ends at a NUL
  };
  for (const auto& c : cases) EXPECT_EQ(UTF8Valide(c.text, c.n), c.valid) << (c.text ? c.text : "null") << " " << c.n;
}

TEST(Utf8DecodeTest, IntoWideCharacters) {
  wchar_t out[16];
  UTF8ToWide(out, 16, kEveryClassUtf8.c_str());
  EXPECT_EQ(std::wstring(out), kEveryClass);
  // The room includes the terminator: 3 elements hold two characters and the NUL.
  UTF8ToWide(out, 3, kEveryClassUtf8.c_str());
  EXPECT_EQ(std::wstring(out), L"a\u00E9");
  out[0] = L'Z';
  // With room 0 not even a terminator may be written, which the 'Z' placed beforehand shows.
  UTF8ToWide(out, 0, "abc");
  EXPECT_EQ(out[0], L'Z');
  UTF8ToWide(out, 16, "a\xE2\x82");
  EXPECT_EQ(std::wstring(out), L"a?") << "cut by the NUL";
  UTF8ToWide(out, 16, "\xC0\xA7" "b");
  EXPECT_EQ(std::wstring(out), L"?b") << "an overlong quote never becomes a quote";

  EXPECT_EQ(DecodeAll(kEveryClassUtf8), kEveryClass);
  EXPECT_EQ(DecodeAll("ab\xF0\x9F\x98"), L"ab?") << "cut by the count";
  // 0xD, 0x20 and 0 combine to 0xD000 + 0x800 = 0xD800. The decoder hands the surrogate on instead
  // of replacing it with '?'.
  EXPECT_EQ(DecodeAll("\xED\xA0\x80"), std::wstring(1, static_cast<wchar_t>(0xD800))) << "surrogates pass";
  EXPECT_EQ(nUTF8ToWide(out, 16, "ab", -1), 3) << "-1 takes the NUL";
  EXPECT_EQ(out[2], L'\0');
  std::wmemset(out, L'Z', 16);
  // Unlike UTF8ToWide, the counted form fills the whole room with characters and adds no
  // terminator; the caller must go by the returned count.
  EXPECT_EQ(nUTF8ToWide(out, 2, "abc", 3), 2);
  EXPECT_EQ(out[2], L'Z');
  // Room 0 returns 0, not the size needed, so this function cannot be used to measure as
  // WideCharToUTF16 can.
  EXPECT_EQ(nUTF8ToWide(out, 0, "abc", 3), 0);
}

TEST(Utf16Test, FromUtf8WithSurrogatePairs) {
  unsigned short out[16];
  const char* smile = "\xF0\x9F\x98\x80";
  EXPECT_EQ(UTF8ToUTF16Len(smile, 4), 2);
  ASSERT_EQ(UTF8ToUTF16(out, 16, smile, 4), 2);
  // 0x1F600 - 0x10000 = 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200,
  // give 0xDE00.
  EXPECT_EQ(out[0], 0xD83D);
  EXPECT_EQ(out[1], 0xDE00);
  EXPECT_EQ(UTF8ToUTF16(out, 16, "\xEF\xBF\xBF", 3), 1) << "U+FFFF takes one unit";
  EXPECT_EQ(out[0], 0xFFFF);
  out[1] = 0x5A5A;
  // 'a' takes one of the two units and the pair needs two more, so the second unit must keep its
  // 0x5A5A mark.
  EXPECT_EQ(UTF8ToUTF16(out, 2, "a\xF0\x9F\x98\x80", 5), 1) << "a pair that does not fit is not started";
  EXPECT_EQ(out[1], 0x5A5A);
  EXPECT_EQ(UTF8ToUTF16Len("\xF8\x88\x80\x80\x80", 5), 1);
  EXPECT_EQ(UTF8ToUTF16(out, 4, "\xF8\x88\x80\x80\x80", 5), 1) << "beyond U+10FFFF";
  EXPECT_EQ(out[0], '?');
}

// Wide texts of every length up to 12 with one character of another kind
// (a plane-0 top, a pair, one above U+10FFFF, a lone surrogate, a NUL) at
// every place, into every room: what the per-character rule gives (a
// character is written whole or stops the text), and nothing past it.
TEST(Utf16Test, WideTextsGiveThePerCharacterUnitsAtEveryPlace) {
  const wchar_t others[] = {static_cast<wchar_t>(0xFFFF), static_cast<wchar_t>(0x1F600),
                            static_cast<wchar_t>(0x110000), static_cast<wchar_t>(0xD800), 0};
  // The reference rule, kept apart from the library. 0xD7C0 is 0xD800 - 0x40, which folds in the
  // subtraction of 0x10000: for 0x1F600, 0xD7C0 + 0x7D = 0xD83D. Values above 0x10FFFF become
  // 0xFFFF, and lone surrogates pass unchanged.
  const auto unitsOf = [](uint32_t c) -> U16 {
    if (c > 0xFFFF && c <= 0x10FFFF) {
      return {static_cast<unsigned short>(0xD7C0 + (c >> 10)),
              static_cast<unsigned short>(0xDC00 | (c & 0x3FF))};
    }
    return {static_cast<unsigned short>(c <= 0xFFFF ? c : 0xFFFF)};
  };
  for (size_t length = 0; length <= 12; ++length) {
    // When place equals length no position matches, so the text holds ordinary characters alone
    // and serves as the plain case. Those run from 0x61 to at most 0xC1C, distinct and one unit
    // each, so a shifted or repeated unit shows up.
    for (size_t place = 0; place <= length; ++place) {
      for (const wchar_t other : others) {
        std::wstring wide;
        for (size_t k = 0; k < length; ++k)
          wide += k == place ? other : static_cast<wchar_t>(L'a' + k * 0x111);
        U16 all;
        for (const wchar_t c : wide) {
          const U16 units = unitsOf(static_cast<uint32_t>(c));
          all.insert(all.end(), units.begin(), units.end());
        }
        const int n = static_cast<int>(length);
        // A null target with room 0 asks for the size. The count is explicit, so a NUL inside the
        // text is converted like any other character and does not end it.
        ASSERT_EQ(WideCharToUTF16(wide.data(), n, nullptr, 0), static_cast<int>(all.size()));
        // Room 0 belongs to the size query, so writing starts at 1. The last round leaves one unit
        // spare.
        for (size_t room = 1; room <= all.size() + 1; ++room) {
          U16 expected;
          for (const wchar_t c : wide) {
            const U16 units = unitsOf(static_cast<uint32_t>(c));
            // Break, not continue: once a pair does not fit, a later one-unit character must not
            // slip into the gap. With 'a', a pair and a letter in room 2, the answer is 1 although
            // the letter would fit.
            if (expected.size() + units.size() > room) break;
            expected.insert(expected.end(), units.begin(), units.end());
          }
          // Two marked units lie beyond the room. The check below starts at the last unit written,
          // so it also catches a terminator or half a pair left inside the room.
          U16 out(room + 2, 0x5A5A);
          ASSERT_EQ(WideCharToUTF16(wide.data(), n, out.data(), static_cast<int>(room)),
                    static_cast<int>(expected.size()))
              << length << " " << place << " " << room;
          EXPECT_EQ(U16(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected)
              << length << " " << place << " " << room;
          for (size_t k = expected.size(); k < out.size(); ++k)
            ASSERT_EQ(out[k], 0x5A5A) << length << " " << room;
        }
      }
    }
  }
}

TEST(Utf16Test, WideAndUtf16BothWays) {
  struct {
    std::wstring wide;
    U16 units;
  } cases[] = {
      {L"a\u00E9", {'a', 0xE9}},
      {L"\U0001F600", {0xD83D, 0xDE00}},
      {L"\U0010FFFF\uFFFF", {0xDBFF, 0xDFFF, 0xFFFF}},
      {L"x\U00010000y", {'x', 0xD800, 0xDC00, 'y'}},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.wide.size());
    // Each direction is first measured with a null target, then run into a buffer of exactly that
    // size, so the two passes must agree.
    ASSERT_EQ(WideCharToUTF16(c.wide.data(), n, nullptr, 0), static_cast<int>(c.units.size()));
    U16 units(c.units.size());
    ASSERT_EQ(WideCharToUTF16(c.wide.data(), n, units.data(), static_cast<int>(units.size())),
              static_cast<int>(units.size()));
    EXPECT_EQ(units, c.units);
    const int m = static_cast<int>(c.units.size());
    ASSERT_EQ(UTF16ToWideChar(c.units.data(), m, nullptr, 0), n);
    std::wstring back(static_cast<size_t>(n), L'\0');
    ASSERT_EQ(UTF16ToWideChar(c.units.data(), m, back.data(), n), n);
    EXPECT_EQ(back, c.wide);
  }
  // Lone surrogates travel as they are; the filler becomes 0xFFFF.
  const U16 lone = {0xDE00, 'a', 0xD83D};
  wchar_t wide[4];
  // A low surrogate before a high one is no pair, so three units give three characters.
  ASSERT_EQ(UTF16ToWideChar(lone.data(), 3, wide, 4), 3);
  EXPECT_EQ(wide[0], 0xDE00);
  EXPECT_EQ(wide[2], 0xD83D);
  const wchar_t filler[] = {L'a', static_cast<wchar_t>(-1), 0};
  unsigned short units[4];
  ASSERT_EQ(WideCharToUTF16(filler, -1, units, 4), 3);
  EXPECT_EQ(units[1], 0xFFFF);
  // Null text with count -1 measures as 1, the same as an empty string with its NUL.
  EXPECT_EQ(WideCharToUTF16(nullptr, -1, nullptr, 0), 1);
  EXPECT_EQ(WideCharToUTF16(L"", -1, units, 4), 1);
  // A pair that does not fit is not started.
  units[1] = 0x5A5A;
  EXPECT_EQ(WideCharToUTF16(L"a\U0001F600", 2, units, 2), 1);
  EXPECT_EQ(units[1], 0x5A5A);
  const U16 pair = {0xD83D, 0xDE00, 'b', 0};
  EXPECT_EQ(UTF16ToWideChar(pair.data(), -1, nullptr, 0), 3);
  // The room counts target characters, so one wide element takes both units of the pair.
  EXPECT_EQ(UTF16ToWideChar(pair.data(), -1, wide, 1), 1);
  EXPECT_EQ(wide[0], 0x1F600);
  EXPECT_EQ(UTF16ToWideChar(pair.data(), 1, wide, 4), 1) << "a pair cut by the count stays a lone unit";
  EXPECT_EQ(wide[0], 0xD83D);
}

TEST(Utf16Test, WidensInPlace) {
  // The units sit at the start of the area that receives the characters.
  wchar_t area[8] = {};
  // Eight units take 16 bytes and become six characters, 24 bytes. A plain front-to-back loop
  // would fail: the first character written covers units 0 and 1 before 0xD83D is read. 0xD800
  // stands before another high surrogate and stays alone, while 0xDBFF and 0xDFFF join to
  // 0x10FFFF.
  const U16 units = {'a', 0xD83D, 0xDE00, 0xD800, 0xDBFF, 0xDFFF, 0xE9, 0};
  std::memcpy(area, units.data(), units.size() * sizeof(unsigned short));
  auto* p = reinterpret_cast<unsigned short*>(area);
  ASSERT_EQ(UTF16ToWideChar(p, -1, area, 8), 6);
  EXPECT_EQ(std::wstring(area, 6), (std::wstring{L'a', 0x1F600, 0xD800, 0x10FFFF, 0xE9, 0}));
}

TEST(Utf16Test, Utf32CopiesAndUnitHelpers) {
  const uint32_t text[] = {'a', 0x1F600, 0};
  wchar_t wide[4];
  EXPECT_EQ(UTF32ToWideChar(text, -1, nullptr, 0), 3);
  // Truncation leaves no terminator: both elements hold text.
  EXPECT_EQ(UTF32ToWideChar(text, -1, wide, 2), 2);
  EXPECT_EQ(wide[1], 0x1F600);
  uint32_t back[4];
  EXPECT_EQ(WideCharToUTF32(L"xy", -1, back, 4), 3);
  EXPECT_EQ(back[1], static_cast<uint32_t>('y'));

  const U16 hello = {'H', 'e', 'L', 'l', 'O', 0};
  const U16 ell = {'E', 'l', 'L', 0};
  const U16 head = {'h', 'E', 0};
  const U16 empty = {0};
  EXPECT_EQ(XALIGN_utf16len(hello.data()), 5u);
  EXPECT_EQ(utf16nlen(hello.data(), 3), 3u);
  EXPECT_EQ(utf16nlen(hello.data(), 0), 0u);
  EXPECT_EQ(utf16nicmp(hello.data(), head.data(), 2), 0);
  // The first two units match without regard to case; then the NUL of the shorter text sorts
  // before 'L'.
  EXPECT_LT(utf16nicmp(head.data(), hello.data(), 3), 0);
  EXPECT_EQ(utf16niutf16(hello.data(), ell.data(), 5), hello.data() + 1);
  // The match covers units 1 to 3 and so needs four units.
  EXPECT_EQ(utf16niutf16(hello.data(), ell.data(), 3), nullptr) << "the word must lie within n units";
  EXPECT_EQ(utf16niutf16(hello.data(), head.data(), 5), hello.data()) << "a match at the start counts";
  EXPECT_EQ(utf16niutf16(hello.data(), empty.data(), 5), hello.data());
  // The nines show that utf16ncpy stops at the NUL without copying it and, unlike strncpy, does
  // not pad. The caller must terminate the copy.
  unsigned short copy[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  utf16ncpy(copy, hello.data(), 8);
  EXPECT_EQ(copy[4], 'O');
  EXPECT_EQ(copy[5], 9) << "the NUL is not copied";
}

TEST(Utf8EncodeTest, SizesAndBoundedWriting) {
  EXPECT_EQ(UTF8ByteLen(kEveryClass.c_str()), kEveryClassUtf8.size());
  const wchar_t beyond[] = {static_cast<wchar_t>(0x110000), 0};
  // A value above U+10FFFF is measured as one byte because it is written as '?', as UTF32ToUTF8
  // shows below.
  EXPECT_EQ(UTF8ByteLen(beyond), 1u);
  // The limit counts characters, the result bytes: 1 + 2 + 1 for the NUL, which also ends the
  // count before 5 is reached.
  EXPECT_EQ(UTF8ByteLenTotal(L"a\u00E9", 5), 4u) << "the NUL counts when met";
  EXPECT_EQ(UTF8ByteLenTotal(L"a\u00E9", 1), 1u);
  EXPECT_EQ(UTF8ByteLenTotal(L"", 3), 1u);
  EXPECT_EQ(UTF8ByteLenTotal(L"abc", 0), 0u);

  char out[32];
  EXPECT_EQ(UTF32ToUTF8(0x1F600, out), 4);
  EXPECT_STREQ(out, "\xF0\x9F\x98\x80");
  EXPECT_EQ(UTF32ToUTF8(0x110000, out), 1);
  EXPECT_STREQ(out, "?");
  WideToUTF8(out, kEveryClass.c_str());
  EXPECT_EQ(std::string(out), kEveryClassUtf8);
  std::memset(out, 0x5A, sizeof out);
  WideToUTF8(out, 4, L"a\u00E9\u00E9");
  EXPECT_STREQ(out, "a\xC3\xA9") << "a character that would leave no room for the NUL is left out";
  EXPECT_EQ(out[4], 0x5A);
  std::memset(out, 0x5A, sizeof out);
  // The counted form reserves nothing for a NUL: 1 + 3 bytes fill the room exactly. One byte less
  // and the euro sign is dropped whole, leaving 1.
  EXPECT_EQ(nWideToUTF8(out, 4, L"a\u20AC", 2), 4);
  EXPECT_EQ(out[4], 0x5A);
  EXPECT_EQ(nWideToUTF8(out, 3, L"a\u20AC", 2), 1);
  EXPECT_EQ(nWideToUTF8(out, 8, L"ab", -1), 3) << "-1 takes the NUL";
  EXPECT_EQ(nWideToUTF8(out, 8, nullptr, 2), 0);
}

TEST(Utf8EncodeTest, FromUtf16CountsAsItWrites) {
  struct {
    U16 units;
    std::string utf8;
  } cases[] = {
      {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {{0xD83D, 'A'}, "\xED\xA0\xBD" "A"},  // a lone surrogate takes its own 3 bytes
      {{0xDE00}, "\xED\xB8\x80"},
      {{'a', 0xE9, 0x20AC}, "a\xC3\xA9\xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.units.size());
    ASSERT_EQ(UTF16ToUtf8(c.units.data(), n, nullptr, 0), static_cast<int>(c.utf8.size()));
    char out[16];
    ASSERT_EQ(UTF16ToUtf8(c.units.data(), n, out, sizeof out), static_cast<int>(c.utf8.size()));
    EXPECT_EQ(std::string(out, c.utf8.size()), c.utf8);
  }
  const U16 pair = {'a', 0xD83D, 0xDE00, 0};
  char out[8];
  std::memset(out, 0x5A, sizeof out);
  // The pair needs four bytes but three are left after 'a', so nothing of it is written.
  EXPECT_EQ(UTF16ToUtf8(pair.data(), -1, out, 4), 1) << "whole characters only";
  EXPECT_EQ(out[1], 0x5A);
  EXPECT_EQ(UTF16ToUtf8(pair.data(), -1, nullptr, 0), 6);
}

TEST(Utf8EncodeTest, EveryClassRoundTrips) {
  // The count of -1 carries the NUL through each step, so the text is 15 bytes and the decoded
  // side must be compared with a NUL appended. The UTF-16 route must then yield the same bytes.
  const int bytes = WideCharToMultiByte(65001, 0, kEveryClass.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(65001, 0, kEveryClass.c_str(), -1, utf8.data(), bytes, nullptr, nullptr);
  EXPECT_EQ(DecodeAll(utf8), kEveryClass + L'\0');
  unsigned short units[16];
  const int n = WideCharToUTF16(kEveryClass.c_str(), -1, units, 16);
  char fromUnits[32];
  const int m = UTF16ToUtf8(units, n, fromUnits, sizeof fromUnits);
  EXPECT_EQ(std::string(fromUnits, static_cast<size_t>(m)), utf8);
}

TEST(AnsiCopyTest, BytesWidenUnsigned) {
  wchar_t wide[8];
  // No code page is involved: 0x80 becomes U+0080, not the euro sign. Widening through a signed
  // char would give 0xFFFFFF80 instead.
  ANSIToWideChar(wide, 8, "a\x80\xFF");
  EXPECT_EQ(std::wstring(wide), (std::wstring{L'a', 0x80, 0xFF}));
  ANSIToWideChar(wide, 3, "abcdef");
  EXPECT_EQ(std::wstring(wide), L"ab");
  char bytes[8];
  // The low byte alone is kept: U+0141 becomes 0x41, an 'A', and no '?' marks the loss.
  WideCharToANSI(bytes, 8, L"a\u0141\u00FF");
  EXPECT_EQ(std::string(bytes), "a\x41\xFF");
  WideCharToANSI(bytes, 1, L"abc");
  EXPECT_EQ(bytes[0], '\0');
}

TEST(UnalignedWideTest, CopiesAtAnyAddress) {
  alignas(8) unsigned char area[64] = {};
  const wchar_t text[] = L"r\u00E9sum\u00E9";
  // Source and target sit at offsets 1 and 3, each misaligned in its own way. The test itself
  // reads and writes them through memcpy, since using such a pointer directly is undefined.
  std::memcpy(area + 1, text, sizeof text);
  const auto* odd = reinterpret_cast<const wchar_t*>(area + 1);
  EXPECT_EQ(__UNALIGNED__UNICODE__STRLEN__(odd), 6u);
  EXPECT_EQ(__UNALIGNED__UNICODE__STRLEN__(text), 6u);
  alignas(8) unsigned char target[64];
  std::memset(target, 0x5A, sizeof target);
  auto* out = reinterpret_cast<wchar_t*>(target + 3);
  __UNALIGNED__UNICODE__STRNCPY__(out, odd, 8);
  wchar_t check[8];
  std::memcpy(check, target + 3, sizeof check);
  EXPECT_EQ(std::wstring(check), L"r\u00E9sum\u00E9");
  EXPECT_EQ(check[7], L'\0') << "padded with zero characters";
  // Eight characters from offset 3 end at byte 34, so byte 35 must keep its mark.
  EXPECT_EQ(target[3 + 8 * sizeof(wchar_t)], 0x5A);
  __UNALIGNED__UNICODE__STRCPY__(out, odd);
  std::memcpy(check, target + 3, 7 * sizeof(wchar_t));
  EXPECT_EQ(std::wstring(check, 6), L"r\u00E9sum\u00E9");
}

// Code-page text through UTF-8 and UTF-16; the host reports code page 1252.
using CodePageThroughUnicodeTest = HostLocaleTest;

TEST_F(CodePageThroughUnicodeTest, ToUtf8FillsWholeCharactersAndZeroes) {
  char out[8];
  std::memset(out, 0x5A, sizeof out);
  ASSERT_EQ(MultiByteToUTF8(1252, "caf\xE9", 4, out, 8, 0), 5);
  // The expected string is built with an explicit length, since the zeroed rest of the room is
  // part of what is checked.
  EXPECT_EQ(std::string(out, 8), std::string("caf\xC3\xA9\0\0\0", 8));
  std::memset(out, 0x5A, sizeof out);
  // "caf" leaves one byte for a two-byte character. That byte is zeroed, and the one after the
  // room is untouched.
  EXPECT_EQ(MultiByteToUTF8(1252, "caf\xE9", 4, out, 4, 0), 3) << "a character that does not fit ends it";
  EXPECT_EQ(std::string(out, 5), std::string("caf\0\x5A", 5));
  // A trail byte in the ASCII range belongs to its character.
  ASSERT_EQ(MultiByteToUTF8(932, "\x83\x5C" "a", 3, out, 8, 0), 4);
  EXPECT_EQ(std::string(out, 4), "\xE3\x82\xBD" "a");
  // 0x93 opens a two-byte character in code page 932 and nothing follows it, so the strict flag
  // makes the call fail with 0.
  EXPECT_EQ(MultiByteToUTF8(932, "\x93", 1, out, 8, MB_ERR_INVALID_CHARS), 0);
  EXPECT_EQ(MultiByteToUTF8_CurrentCharset("\xE9", 1, out, 8, 0), 2);
  EXPECT_EQ(std::string(out, 2), "\xC3\xA9");
  std::memset(out, 0x5A, sizeof out);
  EXPECT_EQ(MultiByteToUTF8(65001, "abcdef", 3, out, 8, 0), 3) << "the count bounds the copy";
  EXPECT_EQ(std::string(out, 4), std::string("abc\0", 4));
  EXPECT_EQ(MultiByteToUTF8(65001, "abcdef", -1, out, 4, 0), 3);
  EXPECT_STREQ(out, "abc");
}

TEST_F(CodePageThroughUnicodeTest, FromUtf8) {
  char out[8];
  // 7 is neither BOOL value, so the later check for 1 proves that the call wrote the flag.
  BOOL used = 7;
  std::memset(out, 0x5A, sizeof out);
  ASSERT_EQ(UTF8ToMultiByte(1252, "a\xC3\xA9\xE4\xB8\xAD", 6, out, 8, 0, nullptr, &used), 3);
  EXPECT_EQ(std::string(out, 8), std::string("a\xE9?\0\0\0\0\0", 8));
  EXPECT_EQ(used, 1);
  // The overlong pair turns into '?' before the code page is consulted. Code page 1251 has that
  // character, so the caller's "#" is not used.
  ASSERT_EQ(UTF8ToMultiByte(1251, "\xD0\x96\xC0\xA7", 4, out, 8, 0, "#", &used), 2);
  EXPECT_EQ(std::string(out, 2), "\xC6?") << "an undecodable sequence is a '?' character";
  EXPECT_EQ(UTF8ToMultiByte(932, "\xE6\x97\xA5\xE6\x97\xA5", 6, out, 3, 0, nullptr, nullptr), 2);
  EXPECT_EQ(std::string(out, 3), std::string("\x93\xFA\0", 3));
  EXPECT_EQ(UTF8ToMultiByte_CurrentCharset("\xC3\xA9", 2, out, 8, 0), 1);
  EXPECT_EQ(out[0], '\xE9');
  // Code page 65001 copies, and cuts on a whole sequence.
  std::memset(out, 0x5A, sizeof out);
  EXPECT_EQ(UTF8ToMultiByte(65001, "ab", 2, out, 8, 0, nullptr, nullptr), 2);
  EXPECT_EQ(std::string(out, 8), std::string("ab\0\0\0\0\0\0", 8));
  EXPECT_EQ(UTF8ToMultiByte(65001, "abc\xE2\x82\xAC", 6, out, 5, 0, nullptr, nullptr), 3);
  EXPECT_EQ(std::string(out, 5), std::string("abc\0\0", 5));
  // Six ASCII bytes could fill all four places, yet 3 are copied: the last byte is kept for the
  // NUL.
  EXPECT_EQ(UTF8ToMultiByte(65001, "abcdef", 6, out, 4, 0, nullptr, nullptr), 3);
  EXPECT_STREQ(out, "abc");
}

TEST_F(CodePageThroughUnicodeTest, Utf16Paths) {
  unsigned short units[8];
  EXPECT_EQ(MultiByteToUTF16(65001, 0, "a\xF0\x9F\x98\x80", 5, nullptr, 0), 3);
  ASSERT_EQ(MultiByteToUTF16(65001, 0, "a\xF0\x9F\x98\x80", 5, units, 8), 3);
  EXPECT_EQ(U16(units, units + 3), (U16{'a', 0xD83D, 0xDE00}));
  // Here 0x80 does go through code page 1252 and becomes the euro sign, unlike in ANSIToWideChar.
  // The flags come last in this variant but second in MultiByteToUTF16.
  ASSERT_EQ(MultiByteToUTF16_CurrentCharset("\x80", 1, units, 8, 0), 1);
  EXPECT_EQ(units[0], 0x20AC);
  EXPECT_EQ(MultiByteToUTF16(1252, 0, nullptr, 1, units, 8), 0);

  const U16 text = {0x65E5, 0xD83D, 0xDE00, 'z'};
  char out[8];
  BOOL used = 7;
  // The surrogate pair is one character and gives one '?', so the result is 2 + 1 + 1 = 4 bytes.
  ASSERT_EQ(UTF16ToMultiByte(932, 0, text.data(), 4, out, 8, nullptr, &used), 4);
  EXPECT_EQ(std::string(out, 4), "\x93\xFA?z");
  EXPECT_EQ(used, 1);
  // 3 + 4 + 1 bytes fill the room of 8 exactly. No byte is held back for a NUL, in contrast to
  // UTF8ToMultiByte with the same code page.
  ASSERT_EQ(UTF16ToMultiByte(65001, 0, text.data(), 4, out, 8, nullptr, nullptr), 8);
  EXPECT_EQ(std::string(out, 8), "\xE6\x97\xA5\xF0\x9F\x98\x80z");
  EXPECT_EQ(UTF16ToMultiByte(65001, 0, text.data(), 4, nullptr, 0, nullptr, nullptr), 8);
}

}  // namespace
