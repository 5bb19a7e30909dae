// Case and accent maps through the host, and the character classes.
#include <gtest/gtest.h>

#include <string>

#include "support/HostLocaleTest.h"
#include "runtime/STR.h"

namespace {

// Checks case and accent mapping in place, into a caller's buffer, into a created string and for
// single characters, then sort keys and character classes. The mapping tests use the host locale
// fixture, while the class tests are plain and work from fixed ranges. Accented narrow texts are
// written as byte escapes, so their expected results do not depend on the encoding of the source.
// Created strings belong to the caller and go back through the delete function of their character
// type.
class STRMapTest : public HostLocaleTest {};

TEST_F(STRMapTest, CaseInPlace) {
  // The ß has no single upper-case letter in this mapping and stays, which keeps the length
  // unchanged, as mapping in place requires.
  wchar_t wide[] = L"Élève ÿ straße";
  STR_ToUpper(wide);
  EXPECT_STREQ(wide, L"ÉLÈVE Ÿ STRAßE");
  STR_ToLower(wide);
  EXPECT_STREQ(wide, L"élève ÿ straße");
  char narrow[] = "\xC9l\xE8ve";
  STR_ToUpper(narrow);
  EXPECT_STREQ(narrow, "\xC9L\xC8VE");
  STR_ToLower(narrow);
  EXPECT_STREQ(narrow, "\xE9l\xE8ve");
  wchar_t buffer[] = {L'a', L'\0', L'b', L'c'};
  // The count decides, not the terminator: index 2 lies behind the zero and is mapped, index 3
  // lies outside the count and keeps its lower case.
  STR_ToUpperBuff(buffer, 3);
  EXPECT_EQ(std::wstring(buffer, 4), std::wstring(L"A\0Bc", 4)) << "exactly n units";
  STR_ToLowerBuff(buffer, 4);
  EXPECT_EQ(std::wstring(buffer, 4), std::wstring(L"a\0bc", 4));
  char bytes[] = {'a', '\0', 'b'};
  STR_ToUpperBuff(bytes, 3);
  EXPECT_EQ(std::string(bytes, 3), std::string("A\0B", 3));
  STR_ToLowerBuff(bytes, 1);
  EXPECT_EQ(std::string(bytes, 3), std::string("a\0B", 3));
  // There is no result to compare; the test passes if a null text is accepted without a crash.
  STR_ToUpper(static_cast<wchar_t*>(nullptr));
}

TEST_F(STRMapTest, MapStrings) {
  wchar_t wide[16] = {};
  // The -1 asks for the text up to its terminator. The result, 5, leaves the terminator out
  // although it is written.
  EXPECT_EQ(STR_nMapStringEx(STR_MAP_STANDARD, wide, 16, L"Élève", -1), 5);
  EXPECT_STREQ(wide, L"ELEVE");
  // The length query counts the terminator, unlike the mapping call: "a, b" loses its comma and
  // blank, and "ab" plus the terminator is 3. Below, two characters of "abc" give 3 in the same
  // way.
  EXPECT_EQ(STR_nGetMapStringLenEx(STR_MAP_NO_BLANK_PUNCT, L"a, b", -1), 3);
  EXPECT_EQ(STR_nGetMapStringLenEx(STR_MAP_UPPER, "abc", 2), 3);
  char narrow[8] = {};
  EXPECT_EQ(STR_nMapStringEx(STR_MAP_NO_ACCENT, narrow, 8, "\xE0\xE7", -1), 2);
  EXPECT_STREQ(narrow, "ac");

  wchar_t* created = nullptr;
  EXPECT_EQ(STR_nCreateMapString(STR_MAP_LOWER, &created, L"ABC"), 3);
  EXPECT_STREQ(created, L"abc");
  STR_DeleteW(created);
  // A null source reports 0 but still creates an empty string, which the caller has to release
  // like any other.
  EXPECT_EQ(STR_nCreateMapString(STR_MAP_UPPER, &created, nullptr), 0);
  ASSERT_NE(created, nullptr);
  EXPECT_STREQ(created, L"");
  STR_DeleteW(created);
  char* createdNarrow = nullptr;
  // Flags combine in one pass: the blank is dropped and the two letters are raised, so 2
  // characters remain.
  EXPECT_EQ(STR_nCreateMapString(STR_MAP_UPPER | STR_MAP_NO_BLANK_PUNCT, &createdNarrow, "a b"), 2);
  EXPECT_STREQ(createdNarrow, "AB");
  STR_DeleteA(createdNarrow);
  wchar_t* standard = STR_pszCreateStandard(L"Hôtel-Dieu");
  // The accent goes and the letters are raised, but the hyphen stays: this form does not drop
  // punctuation.
  EXPECT_STREQ(standard, L"HOTEL-DIEU");
  STR_DeleteW(standard);

  wchar_t mapped[8] = {};
  EXPECT_EQ(STR_nMapStringEx_Charset(0, STR_MAP_UPPER, mapped, 8, L"ab", -1), 2);
  EXPECT_STREQ(mapped, L"AB");
  char mappedNarrow[8] = {};
  EXPECT_EQ(STR_nMapStringEx_Charset(0, STR_MAP_UPPER, mappedNarrow, 8, "ab", -1), 2);
  EXPECT_STREQ(mappedNarrow, "AB");
}

TEST_F(STRMapTest, SingleCharacters) {
  wchar_t wide = 0;
  EXPECT_EQ(STR_nMapCharEx(STR_MAP_UPPER, &wide, L'é'), 1);
  EXPECT_EQ(wide, L'É');
  // The result is the number of characters produced. With 0 the destination still receives the
  // source character, so a caller must look at the result to know it was dropped.
  EXPECT_EQ(STR_nMapCharEx(STR_MAP_NO_BLANK_PUNCT, &wide, L','), 0);
  EXPECT_EQ(wide, L',') << "a character that maps to nothing stays";
  EXPECT_EQ(STR_nMapCharIgnoreCaseAccent(&wide, L'ç'), 1);
  EXPECT_EQ(wide, L'C');
  char narrow = 0;
  // ÿ is 0xFF and its capital is 0x9F in Windows-1252, so a fixed distance of 0x20 between the
  // cases would give the wrong byte here.
  EXPECT_EQ(STR_nMapCharEx(STR_MAP_UPPER, &narrow, '\xFF'), 1);
  EXPECT_EQ(narrow, '\x9F');
  EXPECT_EQ(STR_nMapCharExANSI(STR_MAP_STANDARD, &narrow, '\xE9'), 1);
  EXPECT_EQ(narrow, 'E');
  EXPECT_EQ(__T_STR_nMapCharEx<char>(STR_MAP_LOWER, &narrow, 'Q'), 1);
  EXPECT_EQ(narrow, 'q');
  EXPECT_TRUE(STR_bWhiteCharOrPunctW(L' '));
  EXPECT_TRUE(STR_bWhiteCharOrPunctW(L'«'));
  // The terminator belongs to this class too, so a loop that skips such characters needs its own
  // test for the end of the text.
  EXPECT_TRUE(STR_bWhiteCharOrPunctW(L'\0'));
  EXPECT_FALSE(STR_bWhiteCharOrPunctW(L'é'));
  EXPECT_TRUE(STR_bWhiteCharOrPunctA(';'));
  EXPECT_FALSE(STR_bWhiteCharOrPunctA('7'));
}

TEST_F(STRMapTest, SortKeys) {
  unsigned char a[32] = {};
  unsigned char b[32] = {};
  int la = STR_MapStringSortEx(a, sizeof a, "\xE9t\xE9", -1, 0);
  int lb = STR_MapStringSortEx(b, sizeof b, "f", -1, 1);
  ASSERT_GT(la, 0);
  ASSERT_GT(lb, 0);
  // As plain bytes 0xE9 is greater than 'f' (0x66), so this order can come only from the keys. Two
  // bytes are enough to tell them apart.
  EXPECT_LT(memcmp(a, b, 2), 0) << "é sorts before f";
  // Overwrites b with the key of the same text made by the charset form; both length and bytes
  // must equal those in a.
  EXPECT_EQ(STR_MapStringSortEx_Charset(0, b, sizeof b, "\xE9t\xE9", -1), la);
  EXPECT_EQ(memcmp(a, b, static_cast<size_t>(la)), 0);
}

TEST(STRClassTest, CharacterClassesTable) {
  EXPECT_TRUE(bEstUnChiffreA('0'));
  EXPECT_FALSE(bEstUnChiffreA('a'));
  EXPECT_TRUE(bEstUnChiffreW(L'9'));
  EXPECT_FALSE(bEstUnChiffreW(L'٣')) << "only ASCII digits";
  EXPECT_EQ(nGetChiffre(L'7'), 7);
  EXPECT_TRUE(bEstUnNombreEntierNaturel(L"0123"));
  // An empty or null text holds no character that is not a digit and so passes; callers that need
  // a number must test for emptiness themselves.
  EXPECT_TRUE(bEstUnNombreEntierNaturel(L""));
  EXPECT_TRUE(bEstUnNombreEntierNaturel(nullptr));
  EXPECT_FALSE(bEstUnNombreEntierNaturel(L"-1"));
  EXPECT_TRUE(bMajusculeA('Q'));
  // The case classes know only the ASCII letters, so an accented capital is not one.
  EXPECT_FALSE(bMajusculeW(L'É'));
  EXPECT_TRUE(bMinusculeW(L'q'));
  EXPECT_FALSE(bMinusculeA('Q'));
  EXPECT_TRUE(bExtendedASCII('\xE9')) << "a byte is its unsigned value";
  EXPECT_FALSE(bExtendedASCII('~'));
  // Where wchar_t is signed this value is -1. It must be compared as unsigned: extended here, and
  // not below the blank in the unprintable test further down.
  EXPECT_TRUE(bExtendedASCII(L'\xFFFFFFFF'));
  EXPECT_TRUE(bUnprintable('\x1F'));
  EXPECT_FALSE(bUnprintable('\xE9'));
  EXPECT_FALSE(bUnprintable(L'\xFFFFFFFF'));
  for (int ch = 0; ch < 256; ++ch) {
    // The ranges are ! to /, : to @ and [ to _. The backquote (96) and the characters { | } ~ (123
    // to 126) are left out. All 256 values are tried, in both character types.
    bool expected = (ch >= 33 && ch <= 47) || (ch >= 58 && ch <= 64) || (ch >= 91 && ch <= 95);
    EXPECT_EQ(bPonctuation(static_cast<char>(ch)), expected) << ch;
    EXPECT_EQ(bPonctuation(static_cast<wchar_t>(ch)), expected) << ch;
  }
  EXPECT_TRUE(STR_bContainSpace(L"a b"));
  EXPECT_FALSE(STR_bContainSpace(L"a\tb"));
  EXPECT_FALSE(STR_bContainSpace(nullptr));
}

TEST(STRClassTest, ReadabilityRtfAndUtf8) {
  EXPECT_TRUE(STR_bNeContientRienDeLisibleW(L"\t  \r\n"));
  // Blank, tab, CR and LF count as nothing to read; a form feed does not belong to them and makes
  // the text readable.
  EXPECT_FALSE(STR_bNeContientRienDeLisibleW(L" \f "));
  EXPECT_TRUE(STR_bNeContientRienDeLisibleW(nullptr));
  EXPECT_TRUE(STR_bNeContientRienDeLisibleA(""));
  EXPECT_FALSE(STR_bNeContientRienDeLisibleA(" x"));
  // The opening must stand at the very start, in either case. After it a 1 or a brace is accepted
  // and a 2 is not; a leading blank or a text cut short fails.
  struct {
    const char* text;
    bool rtf;
  } cases[] = {{"{\\rtf1\\ansi}", true}, {"{\\RTF1", true}, {"{\\rtf{", true}, {"{\\rtf2", false},
               {"{\\rt", false},         {"", false},       {" {\\rtf1", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(bEstDuTexteRTF(c.text), c.rtf) << c.text;
    // Widening character by character is enough because the cases are pure ASCII.
    std::wstring wide(c.text, c.text + strlen(c.text));
    EXPECT_EQ(bEstDuTexteRTF(wide.c_str()), c.rtf) << c.text;
    EXPECT_EQ(bEstDuTexteRTFW(wide.c_str()), c.rtf) << c.text;
  }
  EXPECT_FALSE(bEstDuTexteRTF(static_cast<const char*>(nullptr)));
  // The values sit at the edges of the ranges. A continuation byte such as 0x80 is not told apart
  // and counts 2, the old forms of 5 and 6 bytes are known, and 0xFE and 0xFF count 1.
  struct {
    unsigned char lead;
    int bytes;
  } leads[] = {{0x41, 1}, {0x7F, 1}, {0x80, 2}, {0xC3, 2}, {0xDF, 2}, {0xE2, 3}, {0xEF, 3},
               {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFD, 6}, {0xFE, 1}, {0xFF, 1}};
  for (const auto& c : leads) EXPECT_EQ(STR_nGetNbByteUTF8(c.lead), c.bytes) << int{c.lead};
}

}  // namespace
