// The Windows-1252 and 7-bit tables both ways, and the code-page
// conversions of single characters and whole texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "runtime/GestionMultilangue.h"
#include "runtime/STR.h"
#include "support/HostLocaleTest.h"

namespace {

// Checks the conversions between bytes and wide characters from the bottom up: first the
// Windows-1252 and 7-bit functions for single characters, then whole texts written into a caller's
// buffer, then the allocating functions that take a code page. The tests based on plain TEST need
// no host, while those of CodePageTest run with the locale host of HostLocaleTest. Many expected
// values rest on five bytes that Windows-1252 leaves unassigned, which convert to a character but
// not back. Texts returned through a pointer belong to the caller, so each test deletes them
// before reusing the pointer.
TEST(STRCp1252Test, BytesToCharactersTable) {
  struct {
    unsigned char byte;
    uint32_t ch;
  } cases[] = {{0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081},
               {0x82, 0x201A}, {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090},
               {0x92, 0x2019}, {0x99, 0x2122}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0},
               {0xE9, 0x00E9}, {0xFF, 0x00FF}};
  for (const auto& c : cases) EXPECT_EQ(static_cast<uint32_t>(STR_FromCP1252(c.byte)), c.ch) << int{c.byte};
}

TEST(STRCp1252Test, EveryByteRoundTripsExceptTheUnassignedOnes) {
  for (int byte = 0; byte < 256; ++byte) {
    wchar_t ch = STR_FromCP1252(static_cast<unsigned char>(byte));
    unsigned char back = 0;
    // These five bytes become the control characters of the same value, such as 0x81 to U+0081,
    // but the way back refuses them. The other 251 bytes must return unchanged.
    bool unassigned = byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
    EXPECT_EQ(STR_bIsCp1252(ch, back), !unassigned) << byte;
    if (!unassigned) {
      EXPECT_EQ(back, byte);
    }
  }
}

// U+0080 and U+009F are refused because bytes 0x80 and 0x9F stand for € and Ÿ. U+03A9 is refused
// although its low byte 0xA9 is an assigned byte, so a conversion that merely dropped the high
// bits would fail here.
TEST(STRCp1252Test, CharactersToBytesTable) {
  struct {
    uint32_t ch;
    bool has;
    unsigned char byte;
  } cases[] = {{0x20AC, true, 0x80}, {0x00E9, true, 0xE9}, {0x0041, true, 0x41}, {0x0178, true, 0x9F},
               {0x0081, false, 0},   {0x0080, false, 0},   {0x009F, false, 0},   {0x0100, false, 0},
               {0x03A9, false, 0},   {0xFFFFFFFF, false, 0}};
  for (const auto& c : cases) {
    unsigned char byte = 0;
    EXPECT_EQ(STR_bIsCp1252(static_cast<wchar_t>(c.ch), byte), c.has) << std::hex << c.ch;
    // The byte is compared only after a success; for a refused character the test expects nothing
    // of it.
    if (c.has) {
      EXPECT_EQ(byte, c.byte) << std::hex << c.ch;
    }
    EXPECT_EQ(STR_bIsCp1252(static_cast<wchar_t>(c.ch)), c.has);
  }
  EXPECT_TRUE(STR_bIsCp1252(L"Déjà € ‰"));
  EXPECT_FALSE(STR_bIsCp1252(L"Ωmega"));
  // A null text has no character that could fail, so it counts as compatible. The cast chooses the
  // text overload.
  EXPECT_TRUE(STR_bIsCp1252(static_cast<const wchar_t*>(nullptr)));
}

// The flag becomes 1 when the default replaces a character and may be null when the caller does
// not need it. The 7-bit functions take a default too, but report no replacement.
TEST(STRCp1252Test, DefaultsAnd7Bits) {
  int used = 0;
  EXPECT_EQ(STR_ToCP1252(L'€', '?', &used), '\x80');
  EXPECT_EQ(used, 0);
  EXPECT_EQ(STR_ToCP1252(L'Ω', '?', &used), '?');
  EXPECT_EQ(used, 1);
  EXPECT_EQ(STR_ToCP1252(L'Ω', '_', nullptr), '_');
  EXPECT_EQ(STR_ToAnsi7(L'a', '?'), 'a');
  EXPECT_EQ(STR_ToAnsi7(L'é', '?'), '?');
  EXPECT_EQ(STR_FromAnsi7('a', L'?'), L'a');
  EXPECT_EQ(STR_FromAnsi7('\xE9', L'?'), L'?');
  EXPECT_TRUE(STR_bIsANSI7(L"plain"));
  EXPECT_FALSE(STR_bIsANSI7(L"é"));
  EXPECT_FALSE(STR_bIsANSI7(L"\xFFFFFFFF")) << "the filler is not below 128";
  // The length stops the check before the é, which would otherwise fail it.
  EXPECT_TRUE(STR_bIsANSI7(L"abé", 2));
  EXPECT_FALSE(STR_bIsANSI7("ab\xE9"));
  EXPECT_TRUE(STR_bIsANSI7("ab\xE9", 2));
  EXPECT_TRUE(STR_bIsANSI7('\x7F'));
  EXPECT_FALSE(STR_bIsANSI7('\x80'));
  EXPECT_FALSE(STR_bIsANSI7(L'\x80'));
}

// Some letters change case without losing their form: 0xE6 becomes 0xC6 and 0xF0 becomes 0xD0. The
// table cannot be replaced by subtracting 0x20, since that would turn the division sign 0xF7 into
// the multiplication sign 0xD7 and 0xFF into 0xDF, where the table keeps 0xF7 and gives Y.
TEST(STRCp1252Test, NoAccentUpperTable) {
  struct {
    unsigned char byte;
    unsigned char expected;
  } cases[] = {{'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'1', '1'},   {0xC0, 'A'},  {0xC5, 'A'},
               {0xC6, 0xC6}, {0xE6, 0xC6}, {0xC7, 'C'},  {0xE7, 'C'},  {0xC8, 'E'},  {0xEB, 'E'},
               {0xCC, 'I'},  {0xEF, 'I'},  {0xD0, 0xD0}, {0xF0, 0xD0}, {0xD1, 'N'},  {0xF1, 'N'},
               {0xD2, 'O'},  {0xF6, 'O'},  {0xD7, 0xD7}, {0xF7, 0xF7}, {0xD8, 'O'},  {0xF8, 'O'},
               {0xD9, 'U'},  {0xFC, 'U'},  {0xDD, 'Y'},  {0xFD, 'Y'},  {0xFF, 'Y'},  {0x9F, 'Y'},
               {0xDE, 0xDE}, {0xFE, 0xDE}, {0xDF, 0xDF}, {0x8A, 'S'},  {0x9A, 'S'},  {0x8E, 'Z'},
               {0x9E, 'Z'},  {0x8C, 0x8C}, {0x9C, 0x8C}, {0x80, 0x80}, {0xB5, 0xB5}};
  for (const auto& c : cases) EXPECT_EQ(pToNoAccentUpper_Latin1[c.byte], c.expected) << int{c.byte};
}

// Texts read eight bytes at a time where all eight are below 0x80: every
// length up to 20 with one byte at or above 0x80 at every place (and none),
// and a room that stops the text at every place, give what the table gives
// byte by byte, and nothing is written past the room.
TEST(STRCp1252Test, TextsGiveTheTablesCharacterAtEveryPlace) {
  const unsigned char others[] = {0x80, 0x9F, 0xE9, 0xFF, 0x81};
  // Twenty covers two full blocks of eight and a rest of four, as well as texts shorter than one
  // block.
  for (size_t length = 0; length <= 20; ++length) {
    // When place equals length, no byte is replaced and the text is plain ASCII throughout.
    for (size_t place = 0; place <= length; ++place) {
      for (const unsigned char other : others) {
        std::string text;
        // The filler stays between 0x20 and 0x7E, so it is always below 0x80. A step of 7 modulo
        // 95 gives a different value at each place, so characters copied to the wrong position
        // show.
        for (size_t k = 0; k < length; ++k)
          text += static_cast<char>(k == place ? other : 0x20 + (k * 7) % 0x5F);
        for (size_t room = 0; room <= length + 1; ++room) {
          std::wstring wide(length + 2, L'#');
          const int written = STR_CP1252ToWideChar(text.data(), static_cast<int>(length), wide.data(),
                                                   static_cast<int>(room));
          // A room of 0 asks for the size needed and so returns the full length; any other room
          // returns what was written.
          const size_t expected = room == 0 ? length : std::min(room, length);
          ASSERT_EQ(written, static_cast<int>(expected)) << length << " " << place << " " << room;
          if (room == 0) continue;
          for (size_t k = 0; k < expected; ++k)
            ASSERT_EQ(wide[k], STR_FromCP1252(static_cast<unsigned char>(text[k])))
                << length << " " << place << " " << k;
          // Since the length is given, no terminator is added, and the unit right after the text
          // must still hold the filler.
          for (size_t k = expected; k < wide.size(); ++k) ASSERT_EQ(wide[k], L'#') << length << " " << room;
        }
      }
    }
  }
}

TEST(STRCp1252Test, WholeTexts) {
  const char source[] = "a\x80\xE9\x81";
  wchar_t wide[8] = {};
  EXPECT_EQ(STR_CP1252ToWideChar(source, -1, nullptr, 0), 5) << "the terminator counts";
  // A room of 0 only asks for the size, even with a real buffer. With the length given, the
  // terminator is not counted, so the result is 4 and not 5.
  EXPECT_EQ(STR_CP1252ToWideChar(source, 4, wide, 0), 4);
  EXPECT_EQ(STR_CP1252ToWideChar(source, -1, wide, 8), 5);
  EXPECT_STREQ(wide, L"a€é\x0081");
  wchar_t small[3] = {L'#', L'#', L'#'};
  // The text is cut at the room without a terminator: both units hold characters.
  EXPECT_EQ(STR_CP1252ToWideChar(source, -1, small, 2), 2);
  EXPECT_EQ(small[2], L'#');

  int used = 0;
  char narrow[8] = {};
  EXPECT_EQ(STR_WideCharToCP1252(L"aΩé", -1, narrow, 8, nullptr, &used), 4);
  EXPECT_STREQ(narrow, "a?\xE9");
  EXPECT_EQ(used, 1);
  // One byte for a, three for the replacement and one for é make 5.
  EXPECT_EQ(STR_WideCharToCP1252(L"aΩé", 3, nullptr, 0, "<?>", &used), 5) << "replacements count";
  char cut[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(STR_WideCharToCP1252(L"aΩ", 2, cut, 3, "<?>", nullptr), 3);
  EXPECT_EQ(std::string(cut, 4), "a<?#") << "a replacement that does not fit is cut";
}

class CodePageTest : public HostLocaleTest {};

TEST_F(CodePageTest, SingleCharactersThroughCodePage1252) {
  EXPECT_EQ(STR_WCharToAChar(L'€', 0, 1252), '\x80');
  EXPECT_EQ(STR_WCharToAChar(L'Ω', 0, 1252), '?');
  EXPECT_EQ(STR_CharToWChar('\x80', 0, 1252), L'€');
  EXPECT_EQ(STR_CharToWChar('\xE9', 0, 1252), L'é') << "a byte is never sign-extended";
  EXPECT_EQ(STR_CharToWChar_CurrentCharset('\x9C', 0), L'œ');
}

// The functions differ in the order of their arguments, with the result pointer first in some and
// later in others. The length handed back leaves out the terminator, so L"café €" gives 6.
TEST_F(CodePageTest, WholeTextsThroughCodePage1252) {
  char* narrow = nullptr;
  int length = -1;
  ASSERT_TRUE(__STR_WCharToChar(L"café €", -1, &narrow, &length, 1252));
  EXPECT_STREQ(narrow, "caf\xE9 \x80");
  EXPECT_EQ(length, 6);
  STR_DeleteA(narrow);
  ASSERT_TRUE(STR_WCharToChar_AnyCodepage(L"abcdef", 3, &narrow, &length, 1252));
  EXPECT_STREQ(narrow, "abc");
  STR_DeleteA(narrow);
  ASSERT_TRUE(STR_WCharToChar_CurrentCharset(&narrow, L"\x0152", -1));
  EXPECT_STREQ(narrow, "\x8C");
  STR_DeleteA(narrow);

  wchar_t* wide = nullptr;
  ASSERT_TRUE(__STR_CharToWChar("caf\xE9", -1, 1252, &wide, &length, 0));
  EXPECT_STREQ(wide, L"café");
  EXPECT_EQ(length, 4);
  STR_DeleteW(wide);
  ASSERT_TRUE(STR_CharToWChar(&wide, "\x80\x81"));
  EXPECT_STREQ(wide, L"€\x0081");
  STR_DeleteW(wide);
  ASSERT_TRUE(STR_CharToWChar_AnyCodepage("ab", 1, 1252, &wide, &length, 0));
  EXPECT_STREQ(wide, L"a");
  STR_DeleteW(wide);
  ASSERT_TRUE(STR_CharToWChar_CurrentCharset(&wide, "x\xFF", 0, -1));
  EXPECT_STREQ(wide, L"xÿ");
  STR_DeleteW(wide);
  // A value that no allocation returns, so the null found afterwards must have been written by the
  // call. A null text succeeds here, unlike in __STR_WCharToChar.
  wide = reinterpret_cast<wchar_t*>(0x1);
  EXPECT_TRUE(STR_CharToWChar_CurrentCharset(&wide, nullptr, 0, -1));
  EXPECT_EQ(wide, nullptr);

  ASSERT_TRUE(STR_CharToChar_AnyCodepage("a\xE9", -1, 1252, &narrow, &length, 1252));
  EXPECT_STREQ(narrow, "a\xE9");
  EXPECT_EQ(length, 2);
  STR_DeleteA(narrow);
}

TEST_F(CodePageTest, NothingToConvertIsAFailureWithANullResult) {
  char* narrow = reinterpret_cast<char*>(0x1);
  // Starts at a value other than 0 to show that a failure also resets the length.
  int length = 7;
  EXPECT_FALSE(__STR_WCharToChar(L"", -1, &narrow, &length, 1252));
  EXPECT_EQ(narrow, nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_FALSE(__STR_WCharToChar(nullptr, -1, &narrow, &length, 1252));
  wchar_t* wide = reinterpret_cast<wchar_t*>(0x1);
  // The count of 0 leaves nothing to convert although the text itself is not empty.
  EXPECT_FALSE(__STR_CharToWChar("abc", 0, 1252, &wide, &length, 0));
  EXPECT_EQ(wide, nullptr);
  // Invalid UTF-8 under the strict flag converts to nothing.
  EXPECT_FALSE(__STR_CharToWChar("\xFF\xFE", -1, 65001, &wide, &length, STR_CONVERSION_STRICT));
  EXPECT_EQ(wide, nullptr);
}

// Despite the name, the range is that of Windows-1252: € and Ÿ pass although they lie above
// U+00FF, and U+0081 fails although it lies below. A question mark in the text passes, so it must
// not be mistaken for a replaced character.
TEST_F(CodePageTest, Latin1Compatibility) {
  struct {
    const wchar_t* text;
    bool compatible;
  } cases[] = {{L"Élève", true}, {L"€‰Ÿ", true},     {L"", true},      {nullptr, true},
               {L"Ωmega", false}, {L"a\x0081", false}, {L"?", true},     {L"a\xFFFFFFFF", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(bLatin1(c.text), c.compatible);
    EXPECT_EQ(bAnsiCompatible(c.text, 1252), c.compatible);
  }
}

// Other code pages go through the code-page layer.
TEST_F(CodePageTest, OtherCodePagesGoThroughTheCodePageLayer) {
  wchar_t* wide = nullptr;
  int length = 0;
  // In UTF-8 the é takes two bytes, so five bytes become four characters.
  ASSERT_TRUE(STR_CharToWChar_AnyCodepage("caf\xC3\xA9", -1, 65001, &wide, &length, 0));
  EXPECT_STREQ(wide, L"café");
  EXPECT_EQ(length, 4);
  STR_DeleteW(wide);
  char* narrow = nullptr;
  ASSERT_TRUE(__STR_WCharToChar(L"Ωé", -1, &narrow, &length, 65001));
  EXPECT_STREQ(narrow, "\xCE\xA9\xC3\xA9");
  STR_DeleteA(narrow);
  ASSERT_TRUE(STR_CharToChar_AnyCodepage("\xE9t\xE9", -1, 1252, &narrow, &length, 65001));
  EXPECT_STREQ(narrow, "\xC3\xA9t\xC3\xA9");
  STR_DeleteA(narrow);
  // A single char can hold only the first of the two bytes C3 A9, so the result is not a whole
  // UTF-8 character.
  EXPECT_EQ(STR_WCharToAChar(L'é', 0, 65001), '\xC3');
  EXPECT_EQ(STR_CharToWChar('a', 0, 65001), L'a');
  EXPECT_TRUE(bAnsiCompatible(L"Ωmega", 65001));
  // Code page 1253 is the Greek one and holds Ω, which 1252 does not.
  EXPECT_TRUE(bAnsiCompatible(L"Ωmega", 1253));
}

// UTF-8 holds every Unicode character, those above U+FFFF included, and no
// surrogate alone (nor, where wide characters are 32 bits, a value above
// U+10FFFF); the length form reads only its characters.
TEST_F(CodePageTest, UTF8HoldsEveryCharacterButASurrogateAlone) {
  // Written as numbers because a universal character name cannot denote a surrogate. With a length
  // of 1 only the a is read and the text passes; with -1 the surrogate is reached and it fails.
  const wchar_t lone[] = {L'a', 0xDC00, 0};
  struct {
    const wchar_t* text;
    int length;
    UINT codePage;
    bool compatible;
  } const cases[] = {
      {L"a\U0001F600b", -1, 65001, true}, {L"\U0010FFFF", -1, 65001, true},
      {lone, -1, 65001, false},           {lone, 1, 65001, true},
      {L"a\U0001F600b", -1, 1252, false}, {L"\u00E9\u03A9", 1, 1252, true},
      {L"\u00E9\u03A9", 2, 1252, false},  {L"\u00E9\u03A9", 0, 1252, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " characters in " + std::to_string(c.codePage));
    EXPECT_EQ(bAnsiCompatible(c.text, c.length, c.codePage), c.compatible);
  }
  // 0x110000 is one above the last Unicode character and fits only in a 32-bit wchar_t, so the
  // check runs only there.
  if constexpr (sizeof(wchar_t) == 4) {
    const wchar_t beyond[] = {0x110000, 0};
    EXPECT_FALSE(bAnsiCompatible(beyond, 65001));
  }
}

}  // namespace
