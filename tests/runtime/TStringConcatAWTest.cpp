// The SQL text builder: exact bytes per mode and input, the cache of the
// other form, and the editors.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/TStringConcatAW.h"
#include "runtime/Tstring.h"
#include "support/HostLocaleTest.h"

namespace {

// Constructor modes: -2 makes the wide form the authoritative one, while a code page number makes
// it the bytes in that code page.
constexpr int kWide = -2;
constexpr int k1252 = 1252;
constexpr int kUtf8 = 65001;

// Bytes and Wide read the fields directly, up to the stored length. Unlike pszGetA and pszGetW
// they convert nothing, so they show the authoritative form without filling the cache.
std::string Bytes(const CTStringConcatAW& b) { return std::string(b.m_clAnsi.m_pszBuffer, b.m_clAnsi.m_nLength); }
std::wstring Wide(const CTStringConcatAW& b) { return std::wstring(b.m_clWide.m_pszBuffer, b.m_clWide.m_nLength); }

// The non-authoritative form is dropped.
void ExpectCacheDropped(const CTStringConcatAW& b) {
  // A dropped form is known by its length 0; nothing is asked of its buffer. Call this before any
  // read of the other form, since that read fills the cache again.
  if (b.bWideMode()) {
    EXPECT_EQ(b.m_clAnsi.m_nLength, 0u);
  } else {
    EXPECT_EQ(b.m_clWide.m_nLength, 0u);
  }
}

// One text in the three encodings the builder handles, so that each mode can be checked against
// exact bytes.
struct Input {
  const char* name;
  std::wstring wide;
  std::string utf8;
  std::string cp1252;  // '?' where 1252 has no byte
  bool in1252;
};

// The last two rows have no 1252 byte and become a single '?'. That loss is final in 1252 mode,
// but UTF-8 and wide modes keep the character.
const Input kInputs[] = {
    {"ascii", L"ab", "ab", "ab", true},
    {"e-acute", L"\u00e9", "\xC3\xA9", "\xE9", true},
    {"euro", L"\u20ac", "\xE2\x82\xAC", "\x80", true},
    {"outside-1252", L"\u0101", "\xC4\x81", "?", false},
    {"above-FFFF", L"\U0001F600", "\xF0\x9F\x98\x80", "?", false},
};

// Cases that upper-case need the host's locale.
class TStringConcatAWLocaleTest : public HostLocaleTest {};

// The two insert cases put the input between existing brackets; the other three append it.
enum class Appender { kWide, kBytes1252, kUtf8, kInsertWide, kInsertBytes };

TEST(TStringConcatAWTest, ModeByInputByAppender) {
  const Appender appenders[] = {Appender::kWide, Appender::kBytes1252, Appender::kUtf8, Appender::kInsertWide,
                                Appender::kInsertBytes};
  for (int mode : {kWide, k1252, kUtf8}) {
    for (const Input& input : kInputs) {
      for (Appender appender : appenders) {
        // An input outside 1252 cannot be handed over as 1252 bytes; its cp1252 field holds only
        // the replacement '?'.
        if ((appender == Appender::kBytes1252 || appender == Appender::kInsertBytes) && !input.in1252) continue;
        SCOPED_TRACE(::testing::Message() << "mode " << mode << " input " << input.name << " appender "
                                          << static_cast<int>(appender));
        CTStringConcatAW b(mode, k1252);
        // Text on both sides shows that an input neither overwrites nor loses its neighbours. The
        // appending cases cut the closing bracket with Tronque(1) and add it back after the input.
        b.Add(L"[]", 2);
        switch (appender) {
          case Appender::kWide:
            b.Tronque(1);
            b.Add(input.wide.c_str(), static_cast<long>(input.wide.size()));
            b.Add(L"]", 1);
            break;
          case Appender::kBytes1252:
            b.Tronque(1);
            b.Add(input.cp1252.c_str(), static_cast<long>(input.cp1252.size()), 1252);
            // kDefaultCodePage stands for the second constructor argument, 1252 here.
            b.Add("]", 1, CTStringConcatAW::kDefaultCodePage);
            break;
          case Appender::kUtf8:
            b.Tronque(1);
            b.AddUTF8(input.utf8.c_str(), static_cast<long>(input.utf8.size()));
            b.AddUTF8("]", 1);
            break;
          case Appender::kInsertWide:
            b.Insert(input.wide.c_str(), static_cast<long>(input.wide.size()), 1);
            break;
          case Appender::kInsertBytes:
            // This overload takes no code page, so the bytes are read in the default one.
            b.Insert(input.cp1252.c_str(), static_cast<long>(input.cp1252.size()), 1);
            break;
        }
        // Has to come before the reads below, which build the other form.
        ExpectCacheDropped(b);
        if (mode == kWide) {
          EXPECT_EQ(Wide(b), L"[" + input.wide + L"]");
          EXPECT_EQ(std::string(b.pszGetA()), "[" + input.cp1252 + "]") << "the byte cache is in the default code page";
        } else {
          const std::string& expected = mode == kUtf8 ? input.utf8 : input.cp1252;
          EXPECT_EQ(Bytes(b), "[" + expected + "]");
          // What reading the bytes back can give: in 1252 mode U+0101 was stored as '?' and stays
          // '?', while UTF-8 returns the character itself.
          const std::wstring back = input.in1252 || mode == kUtf8 ? input.wide : L"?";
          EXPECT_EQ(std::wstring(b.pszGetW()), L"[" + back + L"]");
        }
        // Both forms stay terminated at their length.
        EXPECT_EQ(b.m_clAnsi.m_pszBuffer[b.m_clAnsi.m_nLength], 0);
        // By now both forms are filled, whichever mode is running, so both terminators can be
        // checked.
        EXPECT_EQ(b.m_clWide.m_pszBuffer[b.m_clWide.m_nLength], 0);
      }
    }
  }
}

TEST(TStringConcatAWTest, ByteTextFromAnotherCodePage) {
  // 1252 text into a UTF-8 builder, UTF-8 text into a 1252 builder, and
  // byte text in the builder's own code page, untouched.
  CTStringConcatAW utf8(kUtf8, k1252);
  // The byte E9 is "é" in 1252 and must become C3 A9 here; copied as it is, it would be invalid
  // UTF-8.
  utf8.Add("caf\xE9", 4, 1252);
  EXPECT_EQ(Bytes(utf8), "caf\xC3\xA9");
  utf8.Add("\xC3\xA9", 2, kUtf8);
  EXPECT_EQ(Bytes(utf8), "caf\xC3\xA9\xC3\xA9");

  CTStringConcatAW cp1252(k1252, kUtf8);
  // The default code page is UTF-8 in this builder, so the two bytes are one "é" and are stored as
  // the single byte E9.
  cp1252.Add("\xC3\xA9", 2, CTStringConcatAW::kDefaultCodePage);
  EXPECT_EQ(Bytes(cp1252), "\xE9");
  cp1252.Add("\xE9", 1, 1252);
  EXPECT_EQ(Bytes(cp1252), "\xE9\xE9");
}

TEST(TStringConcatAWTest, IgnoredAppends) {
  for (int mode : {kWide, k1252, kUtf8}) {
    CTStringConcatAW b(mode, k1252);
    b.Add(L"abc", -1);
    b.Add(L"abc", 0);
    // A null text is ignored even with a positive length, so the length alone does not cause a
    // read.
    b.Add(static_cast<const wchar_t*>(nullptr), 3);
    b.Add("abc", -1, 1252);
    b.AddUTF8(nullptr, 2);
    b.Insert(L"abc", 0, 0);
    EXPECT_EQ(b.nGetLength(), 0u) << mode;
    // A builder that never received text still returns an empty string from both readers, not
    // null.
    EXPECT_STREQ(b.pszGetW(), L"");
    EXPECT_STREQ(b.pszGetA(), "");
  }
}

TEST(TStringConcatAWTest, NumbersGoToTheAuthoritativeForm) {
  for (int mode : {kWide, k1252}) {
    CTStringConcatAW b(mode, k1252);
    // The pieces are "07", "-12", "0A", "BEEF", "00000001" and "0000000000000001". A negative
    // number gets no zeros, so width 4 leaves "-12". Hexadecimal width follows the argument type,
    // two digits per byte, which is why 1u and 1UL differ.
    b.AddNumber(7, 2);
    b.AddNumber(-12L, 4);
    b.AddNumberHexa(static_cast<unsigned char>(10));
    b.AddNumberHexa(static_cast<unsigned short>(0xBEEF));
    b.AddNumberHexa(1u);
    b.AddNumberHexa(1UL);
    ExpectCacheDropped(b);
    EXPECT_STREQ(b.pszGetW(), L"07-120ABEEF000000010000000000000001") << mode;
    EXPECT_STREQ(b.pszGetA(), "07-120ABEEF000000010000000000000001") << mode;
  }
}

TEST_F(TStringConcatAWLocaleTest, TheCacheFollowsEveryChange) {
  // After pszGetW/pszGetA has filled the cache, each operation drops it and
  // the next read shows the new text.
  struct {
    const char* name;
    // Remplace has two shapes in this table. With a position and a count it replaces one zone, and
    // a count of -1 reaches the end, giving "select *". With a searched text it replaces every
    // occurrence from the start position given last.
    std::function<void(CTStringConcatAW&)> change;
    const wchar_t* expected;
  } const cases[] = {
      {"Add wide", [](CTStringConcatAW& b) { b.Add(L"!", 1); }, L"select a, b!"},
      {"Add bytes", [](CTStringConcatAW& b) { b.Add("!", 1, CTStringConcatAW::kDefaultCodePage); }, L"select a, b!"},
      {"AddUTF8", [](CTStringConcatAW& b) { b.AddUTF8("\xC3\xA9", 2); }, L"select a, b\u00e9"},
      {"AddNumber", [](CTStringConcatAW& b) { b.AddNumber(5, -1); }, L"select a, b5"},
      {"AddNumberHexa", [](CTStringConcatAW& b) { b.AddNumberHexa(static_cast<unsigned char>(255)); },
       L"select a, bFF"},
      {"Add CTString", [](CTStringConcatAW& b) { b.Add(CTString(L"x")); }, L"select a, bx"},
      {"SetStrCte", [](CTStringConcatAW& b) { b.SetStrCte(L"new", 3); }, L"new"},
      {"Insert wide", [](CTStringConcatAW& b) { b.Insert(L"/*c*/", 5, 0); }, L"/*c*/select a, b"},
      {"Insert bytes", [](CTStringConcatAW& b) { b.Insert("X", 1, 6); }, L"selectX a, b"},
      {"Remplace zone wide", [](CTStringConcatAW& b) { b.Remplace(7, 1, L"c", 1); }, L"select c, b"},
      {"Remplace zone bytes", [](CTStringConcatAW& b) { b.Remplace(7, -1, "*", 1); }, L"select *"},
      {"Remplace all wide", [](CTStringConcatAW& b) { b.Remplace(L"a", 1, L"b", 1, 0); }, L"select b, b"},
      {"Remplace all bytes", [](CTStringConcatAW& b) { b.Remplace(", ", 2, ",", 1, 0); }, L"select a,b"},
      {"Tronque", [](CTStringConcatAW& b) { b.Tronque(6); }, L"select"},
      {"Coupe", [](CTStringConcatAW& b) { b.Coupe(6, 3); }, L"select b"},
      {"Majuscule", [](CTStringConcatAW& b) { b.Majuscule(); }, L"SELECT A, B"},
  };
  // The starting text is ASCII, so a position means the same in all three modes and one expected
  // text serves them all.
  for (int mode : {kWide, k1252, kUtf8}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " " << c.name);
      CTStringConcatAW b(mode, k1252);
      b.Add(L"select a, b", 11);
      // These two reads fill the cache. Without them the form would be empty anyway, and a change
      // that forgot to drop it would pass.
      EXPECT_STREQ(b.pszGetW(), L"select a, b");
      EXPECT_STREQ(b.pszGetA(), "select a, b");
      c.change(b);
      ExpectCacheDropped(b);
      EXPECT_STREQ(b.pszGetW(), c.expected);
      EXPECT_EQ(std::wstring(b.pszGetW()).size(), std::wcslen(c.expected));
    }
  }
}

TEST(TStringConcatAWTest, ReadersBuildTheCacheOnce) {
  CTStringConcatAW b(k1252, k1252);
  b.Add(L"caf\u00e9", 4);
  EXPECT_EQ(Bytes(b), "caf\xE9");
  const wchar_t* first = b.pszGetW();
  EXPECT_STREQ(first, L"caf\u00e9");
  // The same address means that the second read did not build a new form.
  EXPECT_EQ(b.pszGetW(), first) << "the cache is reused until the next change";
  EXPECT_EQ(b.cGetCharW(3), L'\u00e9');
  // Position 4 is the length and reads as 0, as does a negative position.
  EXPECT_EQ(b.cGetCharW(4), 0);
  EXPECT_EQ(b.cGetCharA(3), '\xE9');
  EXPECT_EQ(b.cGetCharA(-1), 0);

  CTStringConcatAW wide(kWide, kUtf8);
  wide.Add(L"\u00e9 x", 3);
  // The index counts bytes of the converted form: "é x" is C3 A9 20 78 in UTF-8, so positions 0
  // and 1 are both halves of "é".
  EXPECT_EQ(wide.cGetCharA(0), '\xC3') << "the byte reader answers in wide mode too";
  EXPECT_EQ(wide.cGetCharA(1), '\xA9');
  // Here the index counts units of the authoritative form: the space is wide character 1, though
  // it is byte 2 in UTF-8. Position 3 is the end and is not a space.
  EXPECT_TRUE(wide.bIsCharSpace(1));
  EXPECT_FALSE(wide.bIsCharSpace(0));
  EXPECT_FALSE(wide.bIsCharSpace(3));
}

TEST(TStringConcatAWTest, Search) {
  struct {
    int mode;
    long wideText;
    long bytesText;
    long wideChar;
    long byteChar;
  } const cases[] = {
      // "x é y €": the position of "é" and "€" in units of each mode.
      {kWide, 2, 2, 6, 6},
      {k1252, 2, 2, 6, 6},
      {kUtf8, 2, 2, 7, 7},
  };
  // Wide and 1252 use one unit per character, which puts "é" at 2 and "€" at 6. In UTF-8 "é" takes
  // two bytes, so "€" moves to 7, while "é" has only ASCII before it and stays at 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    CTStringConcatAW b(c.mode, k1252);
    b.Add(L"x \u00e9 y \u20ac", 7);
    EXPECT_EQ(b.nPos(L"\u00e9", 0), c.wideText);
    // The searched bytes are converted to the builder's mode first; in UTF-8 mode E9 must be
    // looked up as C3 A9.
    EXPECT_EQ(b.nPos("\xE9", 0), c.bytesText) << "byte text in the default code page";
    EXPECT_EQ(b.nPos(L'\u20ac', 0), c.wideChar);
    EXPECT_EQ(b.nPos('\x80', 0), c.byteChar) << "1252 byte of the euro sign";
    EXPECT_EQ(b.nPos(L"x", 1), -1);
    EXPECT_EQ(b.nPos(L"", 0), -1);
    EXPECT_EQ(b.nPos(static_cast<const wchar_t*>(nullptr), 0), -1);
  }
  // A character the code page cannot hold is not found in the '?' that
  // stands for another one.
  CTStringConcatAW b(k1252, k1252);
  b.Add(L"where a = '\u0101'", 13);
  EXPECT_EQ(Bytes(b), "where a = '?'");
  // Converting the searched character would give '?' and a false match at position 11, so a
  // character without a 1252 byte has to count as not found.
  EXPECT_EQ(b.nPos(L"\u0101", 0), -1);
  EXPECT_EQ(b.nPos(L'\u03a9', 0), -1);
  // The same rule for replacing: a false match would change the stored '?' into 'x'.
  b.Remplace(L"\u03a9", 1, L"x", 1, 0);
  EXPECT_EQ(Bytes(b), "where a = '?'");
}

TEST(TStringConcatAWTest, Editors) {
  for (int mode : {kWide, k1252, kUtf8}) {
    SCOPED_TRACE(mode);
    CTStringConcatAW b(mode, k1252);
    b.Add(L"aba", 3);
    // The search resumes after the inserted text: both "a" of "aba" double, giving "aabaa".
    // Searching the insertion again would never end, since "aa" contains "a".
    b.Remplace(L"a", 1, L"aa", 2, 0);
    EXPECT_STREQ(b.pszGetW(), L"aabaa") << "the inserted text is not searched again";
    // Starting at 1 skips the pair at 0; the pair at 3 is removed, which leaves "aab".
    b.Remplace(L"aa", 2, L"", 0, 1);
    EXPECT_STREQ(b.pszGetW(), L"aab") << "from position 1";
    // A null replacement of length 0 deletes the match.
    b.Remplace(L"b", 1, nullptr, 0, 0);
    EXPECT_STREQ(b.pszGetW(), L"aa");
    b.Remplace(L"aaa", 3, L"x", 1, 0);
    EXPECT_STREQ(b.pszGetW(), L"aa") << "longer than the text";

    b.SetStrCte(L"abc", 3);
    b.Insert(L"Z", 1, 99);
    EXPECT_STREQ(b.pszGetW(), L"abcZ") << "beyond the end appends";
    // A negative position counts as 0, the counterpart of the position beyond the end above.
    b.Insert(L"Y", 1, -5);
    EXPECT_STREQ(b.pszGetW(), L"YabcZ");

    // A count of -1 replaces everything from position 2, so "YabcZ" keeps "Ya" and gets "end".
    b.Remplace(2, -1, L"end", 3);
    EXPECT_STREQ(b.pszGetW(), L"Yaend");
    EXPECT_EQ(b.nGetLength(), 5u);
    // A count larger than what is left is cut to the end of the text.
    b.Remplace(1, 99, L"", 0);
    EXPECT_STREQ(b.pszGetW(), L"Y");
    // The text has length 1. Position 5 lies past its end and the call does nothing, while
    // position 1, equal to the length, is accepted below and appends.
    b.Remplace(5, 1, L"x", 1);
    EXPECT_STREQ(b.pszGetW(), L"Y") << "a position beyond the end";
    b.Remplace(1, 0, L"z", 1);
    EXPECT_STREQ(b.pszGetW(), L"Yz") << "at the end: appended";

    b.SetStrCte(L"abcdef", 6);
    // Truncating to more than the length neither extends nor pads the text.
    b.Tronque(10);
    EXPECT_STREQ(b.pszGetW(), L"abcdef");
    b.Coupe(1, 2);
    EXPECT_STREQ(b.pszGetW(), L"adef");
    // Only "ef" is left after position 2, so the count 10 removes those two. A start past the end,
    // as in Coupe(3, 1), removes nothing.
    b.Coupe(2, 10);
    EXPECT_STREQ(b.pszGetW(), L"ad");
    b.Coupe(3, 1);
    EXPECT_STREQ(b.pszGetW(), L"ad");
    b.Coupe(0, 0);
    EXPECT_STREQ(b.pszGetW(), L"ad");
    b.Tronque(0);
    EXPECT_EQ(b.nGetLength(), 0u);
    EXPECT_STREQ(b.pszGetA(), "");

    CTStringConcatAW empty(mode, k1252);
    empty.Insert(L"first", 5, 3);
    EXPECT_STREQ(empty.pszGetW(), L"first") << "an empty text becomes the text";
    // Editing calls on a builder that never received text must do nothing, even at position 0.
    CTStringConcatAW none(mode, k1252);
    none.Remplace(0, 1, L"x", 1);
    none.Coupe(0, 1);
    none.Majuscule();
    EXPECT_EQ(none.nGetLength(), 0u);
  }
}

TEST(TStringConcatAWTest, EditingFromTheBuildersOwnText) {
  CTStringConcatAW b(kWide, k1252);
  b.Add(L"abc", 3);
  // The argument points into the buffer being edited, so its text must be kept before the tail
  // "bc" moves: "a" + "abc" + "bc" gives "aabcbc".
  b.Insert(b.pszGetW(), 3, 1);
  EXPECT_STREQ(b.pszGetW(), L"aabcbc");
  // The same overlap on an append: the first two characters, "aa", are added at the end.
  b.Add(b.pszGetW(), 2);
  EXPECT_STREQ(b.pszGetW(), L"aabcbcaa");
}

// UTF-8 positions are bytes; no edit splits a character.
TEST(TStringConcatAWTest, Utf8PositionsNeverSplitACharacter) {
  // "é€x": é at bytes 0-1, € at 2-4, x at 5.
  const std::wstring text = L"\u00e9\u20acx";
  struct {
    const char* name;
    // A position inside a character moves back to its start: Tronque(4) falls in "€" and cuts at
    // 2. A removed zone also grows to the character's end: Coupe(3, 1) takes bytes 2 to 4, and
    // replacing 0 to 3 removes both "é" and "€".
    std::function<void(CTStringConcatAW&)> edit;
    std::string expected;
  } const cases[] = {
      {"Tronque at a boundary", [](CTStringConcatAW& b) { b.Tronque(5); }, "\xC3\xA9\xE2\x82\xAC"},
      {"Tronque between the char and byte lengths", [](CTStringConcatAW& b) { b.Tronque(4); }, "\xC3\xA9"},
      {"Tronque inside the first character", [](CTStringConcatAW& b) { b.Tronque(1); }, ""},
      {"Coupe a whole character", [](CTStringConcatAW& b) { b.Coupe(2, 3); }, "\xC3\xA9x"},
      {"Coupe from inside a character", [](CTStringConcatAW& b) { b.Coupe(3, 1); }, "\xC3\xA9x"},
      {"Insert inside a character", [](CTStringConcatAW& b) { b.Insert(L"-", 1, 1); }, "-\xC3\xA9\xE2\x82\xACx"},
      {"Insert at byte 5", [](CTStringConcatAW& b) { b.Insert(L"-", 1, 5); }, "\xC3\xA9\xE2\x82\xAC-x"},
      {"Remplace ending inside a character", [](CTStringConcatAW& b) { b.Remplace(0, 3, L"E", 1); }, "Ex"},
      {"Remplace all", [](CTStringConcatAW& b) { b.Remplace(L"\u20ac", 1, L"EUR", 3, 0); }, "\xC3\xA9""EURx"},
  };
  for (const auto& c : cases) {
    CTStringConcatAW b(kUtf8, k1252);
    // The length passed is 3 wide characters, which become 6 bytes. A limit of 4 lies between the
    // two, so comparing it with the character count would wrongly leave the text whole.
    b.Add(text.c_str(), static_cast<long>(text.size()));
    c.edit(b);
    EXPECT_EQ(Bytes(b), c.expected) << c.name;
  }
}

TEST_F(TStringConcatAWLocaleTest, UpperCaseKeepsCharactersWhole) {
  struct {
    int mode;
    // "š" is 9A in 1252 and its capital 8A; in UTF-8 the capital is C5 A0. Working byte by byte
    // would not do for UTF-8, where each accented letter takes two bytes.
    std::string expected;
  } const cases[] = {
      {k1252, "\xC9L\xC8VE \x8A"},
      {kUtf8, "\xC3\x89L\xC3\x88VE \xC5\xA0"},
  };
  for (const auto& c : cases) {
    CTStringConcatAW b(c.mode, k1252);
    b.Add(L"\u00e9l\u00e8ve \u0161", 7);
    b.Majuscule();
    EXPECT_EQ(Bytes(b), c.expected) << c.mode;
  }
  CTStringConcatAW wide(kWide, k1252);
  wide.Add(L"\u00e9l\u00e8ve \u0161", 7);
  wide.Majuscule();
  EXPECT_STREQ(wide.pszGetW(), L"\u00c9L\u00c8VE \u0160");
}

}  // namespace
