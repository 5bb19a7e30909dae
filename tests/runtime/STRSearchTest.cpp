// Lengths, searches, trimming and the ellipsis.
#include <gtest/gtest.h>

#include <string>

#include "support/HostLocaleTest.h"
#include "runtime/STR.h"

namespace {

// Position of a search result in its text, -1 for null.
template <typename Char>
long At(const Char* text, const Char* found) {
  return found == nullptr ? -1 : static_cast<long>(found - text);
}

TEST(STRSearchTest, Lengths) {
  EXPECT_EQ(STR_nLenW(L"abcdef", 3), 3);
  // The bound is only a maximum: the terminator at index 2 ends the count before 10.
  EXPECT_EQ(STR_nLen(L"ab", 10), 2);
  EXPECT_EQ(STR_nLenA("abc", 0), 0);
  // A negative bound counts as zero and is not turned into a huge unsigned one.
  EXPECT_EQ(STR_nLenA("abc", -5), 0);
  EXPECT_EQ(STR_nLenW(nullptr, 5), 0);
  wchar_t unterminated[2] = {L'a', L'b'};
  EXPECT_EQ(STR_nLenW(unterminated, 2), 2) << "never reads past max";
  EXPECT_EQ(STRG_nGetLongueur<wchar_t>(nullptr), 0);
  EXPECT_EQ(STRG_nGetLongueur("abc"), 3);
}

TEST(STRSearchTest, BackwardSearchTable) {
  const wchar_t* text = L"a.b.c";
  // The search runs backward from pos, which is itself included. A pos past the end starts at the
  // terminator, so looking for the zero character from 100 finds index 5; a negative pos finds
  // nothing.
  struct {
    int pos;
    wchar_t ch;
    long expected;
  } chars[] = {{4, L'.', 3}, {2, L'.', 1}, {0, L'.', -1}, {100, L'.', 3}, {100, L'\0', 5}, {-1, L'a', -1}};
  for (const auto& c : chars) EXPECT_EQ(At(text, wcsrchr(text, c.pos, c.ch)), c.expected) << c.pos;
  const char* narrow = "a.b.c";
  // These calls with three arguments are overloads beside the C library's functions of the same
  // name; the middle argument is the starting position.
  EXPECT_EQ(At(narrow, strrchr(narrow, 2, '.')), 1);
  EXPECT_EQ(At(narrow, strrchr(narrow, 2, 'c')), -1);

  const wchar_t* words = L"abcabcab";
  // Here pos is the last index at which a match may start, not where it must end: "cab" is found
  // at 5 although it runs to 7. From 0, "bc" is not found because it starts at 1.
  struct {
    int pos;
    const wchar_t* pattern;
    long expected;
  } patterns[] = {{7, L"abc", 3}, {2, L"abc", 0}, {100, L"ab", 6}, {5, L"cab", 5},
                  {1, L"bc", 1},  {0, L"bc", -1}, {7, L"zz", -1},  {7, L"abcabcabX", -1}};
  for (const auto& c : patterns) EXPECT_EQ(At(words, STRRSTRW(words, c.pos, c.pattern)), c.expected) << c.pattern;
  EXPECT_EQ(At(words, STRRSTR(words, 100, L"ca")), 5);
  EXPECT_EQ(At("xyxy", STRRSTRA("xyxy", 1, "xy")), 0);
  // A null text gives null, the same answer as a pattern that does not occur.
  EXPECT_EQ(STRRSTRW(nullptr, 3, L"a"), nullptr);
}

TEST(STRSearchTest, LastOfASet) {
  const wchar_t* path = L"/a/b\\c.d";
  // The last character that belongs to the set wins, whichever it is: the backslash at 4 lies
  // behind the slashes at 0 and 2.
  EXPECT_EQ(At(path, STRRPBRK(path, L"/\\")), 4);
  EXPECT_EQ(STRRPBRK(path, L""), nullptr);
  EXPECT_EQ(STRRPBRK(path, L"xyz"), nullptr);
}

TEST(STRSearchTest, BoundedForwardSearchTable) {
  const wchar_t* text = L"hello world";
  // The whole match must lie within the first n characters: "world" covers 6 to 10, so 11 finds it
  // and 10 does not. An empty pattern matches at the start even for n = 0, and the text's
  // terminator ends the search when n is larger.
  struct {
    const wchar_t* pattern;
    int n;
    long expected;
  } cases[] = {{L"world", 11, 6}, {L"world", 10, -1}, {L"hello", 5, 0},  {L"o", 5, 4},
               {L"o", 4, -1},     {L"", 0, 0},        {L"world", 100, 6}, {L"worlds", 100, -1}};
  for (const auto& c : cases) EXPECT_EQ(At(text, STR_pszStrnstr(text, c.pattern, c.n)), c.expected) << c.n;
  // A null pattern is treated like an empty one and returns the text itself.
  EXPECT_EQ(STR_pszStrnstr(text, nullptr, 3), text);
  const char* narrow = "Hello World";
  EXPECT_EQ(At(narrow, STR_strnstrA(narrow, "World", 11)), 6);
  EXPECT_EQ(At(narrow, STR_strnstrA(narrow, "World", 10)), -1);
  EXPECT_EQ(At(narrow, STR_strnstrA(narrow, "world", 11)), -1);
  // This variant ignores case; the one above compares the bytes exactly, so "world" is not found
  // there.
  EXPECT_EQ(At(narrow, STR_strnistrA(narrow, "wORLD", 11)), 6);
  EXPECT_EQ(At(narrow, STR_strnistrA(narrow, "", 0)), 0);
  char unterminated[3] = {'a', 'b', 'c'};
  EXPECT_EQ(At(static_cast<const char*>(unterminated), STR_strnstrA(unterminated, "bc", 3)), 1);
  // The 'c' at index 2 matches the first character of the pattern, but the second would be at
  // index 3, outside the array.
  EXPECT_EQ(STR_strnstrA(unterminated, "cd", 3), nullptr) << "never reads past n";
}

TEST(STRSearchTest, CaseInsensitiveSearches) {
  const wchar_t* text = L"Select * FROM Table";
  EXPECT_EQ(At(text, STR_StrIStr(text, L"from")), 9);
  EXPECT_EQ(At(text, STR_StrIStr(text, L"")), 0);
  EXPECT_EQ(STR_StrIStr(text, L"where"), nullptr);
  // The text ends in the middle of a candidate match, which must be given up at the terminator.
  EXPECT_EQ(STR_StrIStr(L"ab", L"abc"), nullptr);
}

// Needs the host fixture because the upper-case forms come from the host locale, accented letters
// included.
class UpperSearchTest : public HostLocaleTest {};

TEST_F(UpperSearchTest, ComparesUpperCaseFormsThroughTheHost) {
  const wchar_t* text = L"Le café été";
  // The patterns are passed in upper case already and the text in lower case, so a match shows
  // that the text is mapped before it is compared.
  EXPECT_EQ(At(text, STR_pszUpStrstr(text, L"CAFÉ")), 3);
  EXPECT_EQ(At(text, STR_pszUpStrstr(text, L"ÉTÉ")), 8);
  EXPECT_EQ(STR_pszUpStrstr(text, L"CAFE"), nullptr) << "accents still count";
  EXPECT_EQ(STR_pszUpStrstr(L"ab", L"abc"), nullptr);
}

TEST(STRSearchTest, StartWith) {
  // This form takes both lengths; the one without lengths relies on the terminators.
  EXPECT_TRUE(STRG_bStartWith(L"SELECT x", 8, L"SELECT", 6));
  EXPECT_FALSE(STRG_bStartWith(L"SEL", 3, L"SELECT", 6));
  EXPECT_FALSE(STRG_bStartWith(L"select", 6, L"SELECT", 6)) << "binary";
  EXPECT_TRUE(STRG_bStartWith(L"SHOW TABLES", L"SHOW"));
  // The blank belongs to the prefix, so a text that goes on directly after "CALL" would not match
  // it.
  EXPECT_TRUE(STRG_bStartWith(L"CALL proc", L"CALL "));
  EXPECT_FALSE(STRG_bStartWith(L"CAL", L"CALL"));
  EXPECT_FALSE(STRG_bStartWith(static_cast<const wchar_t*>(nullptr), L"CALL"));
  EXPECT_TRUE(STRG_bStartWith(L"INSERT INTO t", L"INSERT INTO"));
}

TEST(STRSearchTest, TrimTable) {
  // The trims work in place and have different parameters. Lambdas without captures convert to one
  // function pointer type, so a single table can hold them all.
  struct {
    const wchar_t* text;
    void (*trim)(wchar_t*);
    const wchar_t* expected;
  } cases[] = {
      {L"xxabxx", [](wchar_t* t) { STR_SuppressRightCar(t, L'x'); }, L"xxab"},
      {L"xxabxx", [](wchar_t* t) { STR_SuppressLeftCar(t, L'x'); }, L"abxx"},
      {L"xxabxx", [](wchar_t* t) { STR_SuppressSideCar(t, L'x'); }, L"ab"},
      {L"xxxx", [](wchar_t* t) { STR_SuppressSideCar(t, L'x'); }, L""},
      {L"\t a b \n", [](wchar_t* t) { STR_SuppressRightSpaces(t); }, L"\t a b"},
      {L"\t a b \n", [](wchar_t* t) { STR_SuppressLeftSpaces(t); }, L"a b \n"},
      {L"\t a b \n", [](wchar_t* t) { STR_SuppressSideSpaces(t); }, L"a b"},
      {L" a\tb\nc ", [](wchar_t* t) { STR_SuppressAllSpacesW(t); }, L"abc"},
      {L"", [](wchar_t* t) { STR_SuppressSideSpaces(t); }, L""},
  };
  for (const auto& c : cases) {
    // Copies the literal into writable memory, since the trim edits its argument.
    std::wstring text = c.text;
    c.trim(text.data());
    // Compared through c_str(), because the trim moves the terminator while the string object
    // keeps its old size.
    EXPECT_STREQ(text.c_str(), c.expected) << c.text;
  }
  char narrow[] = "  ..ab..  ";
  // The steps build on each other in the same array: blanks go first, which brings the dots to the
  // edges for the next two calls.
  STR_SuppressSideSpaces(narrow);
  EXPECT_STREQ(narrow, "..ab..");
  STR_SuppressRightCar(narrow, '.');
  EXPECT_STREQ(narrow, "..ab");
  STR_SuppressLeftCar(narrow, '.');
  EXPECT_STREQ(narrow, "ab");
  char spaced[] = " a b\xA0";
  STR_SuppressAllSpacesA(spaced);
  // In Latin-1 this byte is the no-break space, yet it stays; a blank inside the text is removed
  // as well as one at its edge.
  EXPECT_STREQ(spaced, "ab\xA0") << "a byte above 0x7F is no space";
  char sided[] = "-ab-";
  STR_SuppressSideCar(sided, '-');
  EXPECT_STREQ(sided, "ab");
  char left[] = "  a";
  STR_SuppressLeftSpaces(left);
  EXPECT_STREQ(left, "a");
  char right[] = "a  ";
  STR_SuppressRightSpaces(right);
  EXPECT_STREQ(right, "a");
  // Null texts must be accepted; returning at all is the whole check.
  STR_SuppressSideSpaces(static_cast<wchar_t*>(nullptr));
  STR_SuppressAllSpacesA(nullptr);
}

TEST(STRSearchTest, EllipsisTable) {
  // The width includes the three dots, so width - 3 characters of the source remain. In the middle
  // position an odd one goes to the right: width 8 keeps 5, 2 before the dots and 3 after. A
  // source that fits is copied whole. A width below 3 or an unknown position writes nothing.
  struct {
    const wchar_t* source;
    size_t width;
    eELLIPSISPOSITION position;
    const wchar_t* expected;  // null: nothing written
  } cases[] = {
      {L"abcdefghij", 7, ELLIPSIS_END, L"abcd..."},
      {L"abcdefghij", 7, ELLIPSIS_MIDDLE, L"ab...ij"},
      {L"abcdefghij", 7, ELLIPSIS_START, L"...ghij"},
      {L"abcdefghij", 8, ELLIPSIS_MIDDLE, L"ab...hij"},
      {L"abcdefghij", 3, ELLIPSIS_MIDDLE, L"..."},
      {L"abcdefghij", 10, ELLIPSIS_END, L"abcdefghij"},
      {L"abc", 7, ELLIPSIS_START, L"abc"},
      {L"abcdefghij", 2, ELLIPSIS_END, nullptr},
      {L"abcdefghij", 7, static_cast<eELLIPSISPOSITION>(3), nullptr},
  };
  for (const auto& c : cases) {
    // Filled with width + 1 marks, the room for a text and its terminator, so a call that should
    // write nothing can be recognized by untouched marks.
    std::wstring destination(c.width + 1, L'#');
    destination.push_back(L'\0');
    STR_Ellipsis(destination.data(), c.source, c.width, c.position);
    if (c.expected == nullptr) {
      EXPECT_EQ(destination.substr(0, c.width + 1), std::wstring(c.width + 1, L'#'));
    } else {
      EXPECT_STREQ(destination.c_str(), c.expected) << c.width << " " << c.position;
    }
  }
}

}  // namespace
