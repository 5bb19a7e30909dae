// The escaping family: both widths, every flag, the purges, the LIKE
// pattern of a search value and the reading of quoted literals.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <type_traits>

#include "driver/GVError.h"
#include "runtime/DynStrFixture.h"
#include "runtime/XYString.h"
#include "runtime/xmalloc.h"
#include "sql/escapement.h"
#include "support/AsciiText.h"

namespace {

// The eight flags are set by position and numbered from 1 in the comments below. kLikeParameter
// sets only flag 3, and the empty braces of kNone leave all eight at FALSE.
constexpr STEscapeFlags kAll{TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE};
constexpr STEscapeFlags kLikeParameter{FALSE, FALSE, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE};
constexpr STEscapeFlags kNone{};

// Escape in both widths must agree for ASCII texts.
std::wstring EscapeBoth(const std::wstring& source, const STEscapeFlags& flags, wchar_t prefix, wchar_t escape) {
  // Each source character can gain at most one more, so twice the length plus the terminator is
  // enough. The '#' filling makes sure that the end of the text comes from Escape itself and not
  // from a buffer that was zero beforehand.
  std::wstring wide(2 * source.size() + 1, L'#');
  Escape(source.c_str(), wide.data(), flags, prefix, escape);
  wide.resize(std::wcslen(wide.c_str()));
  std::string narrowSource = AsciiNarrow(source);
  std::string narrow(2 * narrowSource.size() + 1, '#');
  Escape(narrowSource.c_str(), narrow.data(), flags, static_cast<char>(prefix), static_cast<char>(escape));
  narrow.resize(std::strlen(narrow.c_str()));
  EXPECT_EQ(narrow, AsciiNarrow(wide)) << "the two widths differ for " << AsciiNarrow(source);
  // pszEscape gives the same text.
  wchar_t* copy = pszEscape(source.c_str(), flags, prefix, escape);
  EXPECT_NE(copy, nullptr);
  if (copy != nullptr) {
    EXPECT_EQ(std::wstring(copy), wide);
    // pszEscape allocates its result and the caller has to free it with XMALLOC_Del_.
    XMALLOC_Del_(copy);
  }
  return wide;
}

// iswspace cannot stand in for this check: it also accepts the vertical tab and the form feed,
// which are refused here. The NUL is refused too, so a loop that skips white space stops at the
// end of the text.
TEST(EscapementTest, SqlWhiteSpaceIsTabLineFeedReturnAndSpaceOnly) {
  for (wchar_t c : {L'\t', L'\n', L'\r', L' '}) EXPECT_EQ(s_bEspaceSQL(c), 1) << int(c);
  for (wchar_t c : {L'\0', L'\v', L'\f', L'a', L'_', wchar_t(0xA0), wchar_t(0x3000)}) EXPECT_EQ(s_bEspaceSQL(c), 0) << int(c);
}

// With flag 3 alone, 50\%\x becomes 50\%\\x: the backslash before % belongs to an escaped wildcard
// and is left alone, while the one before x stands by itself and is doubled.
TEST(EscapementTest, EscapeFollowsEachFlag) {
  const struct {
    const wchar_t* source;
    STEscapeFlags flags;
    // Written before a quote when flag 1 is set: a quote as prefix gives '' and a backslash gives
    // \'.
    wchar_t prefix;
    wchar_t escape;
    const wchar_t* expected;
  } cases[] = {
      {L"", kAll, L'\'', L'\\', L""},
      {L"a'b\\c%d_e\\%f\\\\g", kAll, L'\'', L'\\', L"a''b\\\\c\\%d\\_e\\\\\\%f\\\\\\\\g"},
      {L"50\\%\\x", kLikeParameter, L'\'', L'\\', L"50\\%\\\\x"},
      {L"tail\\", kLikeParameter, L'\'', L'\\', L"tail\\\\"},
      {L"tail\\", kNone, L'\'', L'\\', L"tail\\"},
      // A backslash that is the escape character follows the escape rules, not flag 2.
      {L"a\\b", STEscapeFlags{FALSE, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE}, L'\'', L'\\', L"a\\b"},
      // With another escape character flag 2 doubles backslashes.
      {L"a\\b!c", STEscapeFlags{FALSE, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE}, L'\'', L'!', L"a\\\\b!c"},
      {L"it's", STEscapeFlags{TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE}, L'\\', L'\\', L"it\\'s"},
      {L"it's", kNone, L'\'', L'\\', L"it's"},
      {L"5%_", STEscapeFlags{FALSE, FALSE, FALSE, TRUE, FALSE, FALSE, FALSE, FALSE}, L'\'', L'!', L"5!%_"},
      {L"5%_", STEscapeFlags{FALSE, FALSE, FALSE, FALSE, TRUE, FALSE, FALSE, FALSE}, L'\'', L'!', L"5%!_"},
      // An escaped % again: [E with 3] E [E with 4] %.
      {L"!%", STEscapeFlags{FALSE, FALSE, FALSE, FALSE, FALSE, TRUE, FALSE, FALSE}, L'\'', L'!', L"!%"},
      {L"!%", STEscapeFlags{FALSE, FALSE, TRUE, TRUE, FALSE, TRUE, FALSE, FALSE}, L'\'', L'!', L"!!!%"},
      {L"!_", STEscapeFlags{FALSE, FALSE, FALSE, FALSE, TRUE, FALSE, TRUE, FALSE}, L'\'', L'!', L"!!_"},
      {L"!%", STEscapeFlags{FALSE, FALSE, FALSE, TRUE, FALSE, FALSE, FALSE, FALSE}, L'\'', L'!', L"!%"},
      // A doubled escape: four only with flags 8 and 3.
      {L"!!", STEscapeFlags{FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, TRUE}, L'\'', L'!', L"!!"},
      {L"!!", STEscapeFlags{FALSE, FALSE, TRUE, FALSE, FALSE, FALSE, FALSE, TRUE}, L'\'', L'!', L"!!!!"},
      // A quote is never taken as the escape character.
      {L"a'b", kLikeParameter, L'\'', L'\'', L"a'b"},
  };
  for (const auto& c : cases) {
    // Each row also runs the narrow version and pszEscape, since EscapeBoth compares them with the
    // wide result.
    EXPECT_EQ(EscapeBoth(c.source, c.flags, c.prefix, c.escape), c.expected) << AsciiNarrow(c.source);
  }
}

TEST(EscapementTest, EscapeNeverWritesMoreThanTwiceTheSource) {
  std::wstring worst;
  // Makes 200 quotes, 200 escaped wildcards and 200 doubled backslashes, 1000 characters in all.
  // With all flags set a quote becomes 2 characters and each pair 4, so the result just reaches
  // the limit of 2000.
  for (int i = 0; i < 600; ++i) worst += (i % 3 == 0) ? L"'" : (i % 3 == 1) ? L"\\%" : L"\\\\";
  wchar_t* escaped = pszEscape(worst.c_str(), kAll, L'\'', L'\\');
  ASSERT_NE(escaped, nullptr);
  EXPECT_LE(std::wcslen(escaped), 2 * worst.size());
  XMALLOC_Del_(escaped);
  EXPECT_EQ(pszEscape(static_cast<const wchar_t*>(nullptr), kAll, L'\'', L'\\'), nullptr);
}

// Runs one purge on both widths of the same text. The purge argument is a generic lambda, because
// it is called first with wchar_t* and then with char*.
template <typename Function>
std::wstring Purged(const wchar_t* text, Function purge) {
  // The purges work in place, so they need a writable copy of the literal.
  std::wstring wide = text;
  purge(wide.data());
  std::string narrow = AsciiNarrow(text);
  purge(narrow.data());
  EXPECT_EQ(std::string(narrow.c_str()), AsciiNarrow(wide.c_str()))
      << "the two widths differ for " << AsciiNarrow(text);
  // The purge shortens the text but not the string object, so the result is rebuilt from the
  // pointer to end at the new terminator.
  return wide.c_str();
}

TEST(EscapementTest, PurgesRemoveTheirPairsOnly) {
  // The cast gives the escape character the same type as the text, whichever width the lambda is
  // called with.
  auto escape = [](auto* text) { PurgeEscape(text, static_cast<std::remove_pointer_t<decltype(text)>>('\\')); };
  EXPECT_EQ(Purged(L"\\%\\_\\\\\\x", escape), L"%_\\\\x");
  auto escapeEscape = [](auto* text) { PurgeEscapeEscape(text, static_cast<std::remove_pointer_t<decltype(text)>>('!')); };
  // Pairs are taken from left to right and what a pair leaves is not paired again: the final !!!
  // is one pair and a single !, which gives !!.
  EXPECT_EQ(Purged(L"a!!b!%!!!", escapeEscape), L"a!b!%!!");
  auto doubleQuote = [](auto* text) { PurgeDoubleQuote(text); };
  EXPECT_EQ(Purged(L"say \"\"hi\"\"", doubleQuote), L"say \"hi\"");
  EXPECT_EQ(Purged(L"\"\"\"", doubleQuote), L"\"\"");
  auto quote = [](auto* text) { PurgeQuote(text, FALSE); };
  auto quoteBackslash = [](auto* text) { PurgeQuote(text, TRUE); };
  EXPECT_EQ(Purged(L"It''s", quote), L"It's");
  // With FALSE only doubled quotes are reduced and \' stays. TRUE also turns \' into a plain
  // quote.
  EXPECT_EQ(Purged(L"It\\'s", quote), L"It\\'s");
  EXPECT_EQ(Purged(L"It\\'s", quoteBackslash), L"It's");
  EXPECT_EQ(Purged(L"'''", quote), L"''");
  EXPECT_EQ(Purged(L"'", quote), L"'");
  PurgeQuote(static_cast<wchar_t*>(nullptr), TRUE);
}

// Only a doubled backslash, \' and '' are reduced, so \n, \% and \_ come through unchanged. Three
// backslashes and a quote give \': the first two become one, and the third goes with the quote.
TEST(EscapementTest, PurgeEscapeBackSlashHalvesBackslashesThenQuotes) {
  const struct {
    const wchar_t* text;
    const wchar_t* expected;
  } cases[] = {
      {L"", L""},
      {L"plain", L"plain"},
      {L"a\\\\\\\\b", L"a\\\\b"},
      {L"\\\\\\", L"\\\\"},
      {L"a\\'b", L"a'b"},
      {L"\\\\", L"\\"},
      {L"\\\\\\'", L"\\'"},
      {L"It''s", L"It's"},
      {L"tail\\", L"tail\\"},
      {L"\\n", L"\\n"},
      {L"x\\%y\\_z", L"x\\%y\\_z"},
  };
  auto purge = [](auto* text) { PurgeEscapeBackSlash(text); };
  for (const auto& c : cases) EXPECT_EQ(Purged(c.text, purge), c.expected) << AsciiNarrow(c.text);
  PurgeEscapeBackSlash(static_cast<wchar_t*>(nullptr));
  PurgeEscapeBackSlash(static_cast<char*>(nullptr));
}

TEST(EscapementTest, ChangeEscapeRewritesEscapedWildcards) {
  // Three texts for each wildcard. The escaped !% comes out as [%] and !_ as <_>, the doubled !!
  // becomes a single !, and !x is left as it is.
  STEscapeReplacements<wchar_t> r{L"%", L"[", L"]", L"_", L"<", L">"};
  wchar_t* changed = pszChangeEscape(L"a!%b!_c!!d!x", r, L'!');
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(std::wstring(changed), L"a[%]b<_>c!d!x");
  XMALLOC_Del_(changed);
  // Long replacements on a long text: the room is computed, not guessed.
  STEscapeReplacements<char> wide{"1234567890", "abcdefghij", "ABCDEFGHIJ", "", "", ""};
  std::string source;
  // Each of the 500 two-character pairs grows to three texts of 10 characters, so 1000 characters
  // become 15000.
  for (int i = 0; i < 500; ++i) source += "!%";
  char* grown = pszChangeEscape(source.c_str(), wide, '!');
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(std::strlen(grown), 500u * 30u);
  XMALLOC_Del_(grown);
}

// A doubled quote, a quote after a backslash and a bare quote all end up as \'. Escaped wildcards
// and doubled escapes are kept, while a single escape character before another letter is doubled.
TEST(EscapementTest, VerrueEscapeWritesEveryQuoteWithABackslash) {
  const struct {
    const wchar_t* source;
    wchar_t escape;
    const wchar_t* expected;
  } cases[] = {
      {L"It's", L'\\', L"It\\'s"},
      {L"It''s", L'\\', L"It\\'s"},
      {L"It\\'s", L'\\', L"It\\'s"},
      {L"a\\%b\\_c\\\\d", L'\\', L"a\\%b\\_c\\\\d"},
      {L"a\\b", L'\\', L"a\\\\b"},
      {L"a!b!%", L'!', L"a!!b!%"},
  };
  for (const auto& c : cases) {
    wchar_t* wide = pszVerrueEscapeMySQL(c.source, c.escape);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::wstring(wide), c.expected) << AsciiNarrow(c.source);
    XMALLOC_Del_(wide);
    std::string narrowSource = AsciiNarrow(c.source);
    char* narrow = pszVerrueEscapeMySQL(narrowSource.c_str(), c.escape);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(std::string(narrow), AsciiNarrow(c.expected));
    XMALLOC_Del_(narrow);
  }
}

using EscapementStringTest = DynStrTest;

TEST_F(EscapementStringTest, LikeSearchValuesMatchLiterally) {
  CXYString<wchar_t> wide;
  // An escape of 0 gives backslashes here, and the result equals the row of the escape table with
  // all flags set: quotes are doubled, and wildcards and backslashes lose their special meaning.
  EXPECT_EQ(bEscapeLIKEParamAsZBParam(&wide, L"a'b\\c%d_e\\%f\\\\g", 0, nullptr), 1);
  EXPECT_EQ(std::wstring(wide.pszGet()), L"a''b\\\\c\\%d\\_e\\\\\\%f\\\\\\\\g");
  // The string still holds the previous result, so an empty value has to release that buffer and
  // not merely leave the text untouched.
  EXPECT_EQ(bEscapeLIKEParamAsZBParam(&wide, L"", 0, nullptr), 1);
  EXPECT_TRUE(wide.bEstVide());
  EXPECT_EQ(wide.pszGetBuffer(), nullptr);
  CXYString<char> narrow;
  // With '!' as escape character the % becomes !% and the ! itself is doubled.
  EXPECT_EQ(bEscapeLIKEParamAsZBParam(&narrow, "100%!", '!', nullptr), 1);
  EXPECT_EQ(std::string(narrow.pszGet()), "100!%!!");
}

TEST(EscapementTest, QuotedLiterals) {
  struct Case {
    const wchar_t* text;
    // False for a missing opening or closing quote, a single quote inside the text, characters
    // after the closing quote, a backslash at the end, and empty or null input.
    bool literal;
    const wchar_t* value;
  };
  const Case cases[] = {
      {L"''", true, L""},
      {L"'a'", true, L"a"},
      {L"''''", true, L"'"},
      {L"'l1\\nl2\tx\\\\y\\rz\x1A\\0e'", true, L"l1\nl2\tx\\y\rz\x1A"},  // value checked to the NUL below
      {L"'a\\\\''b'", true, L"a\\'b"},
      {L"'\\Z\\b\\t\\q'", true, L"\x1A\b\tq"},
      {L"'a", false, L""},
      {L"'a'b'", false, L""},
      {L"'a'x", false, L""},
      {L"a'", false, L""},
      {L"'a\\", false, L""},
      {L"", false, L""},
      {nullptr, false, L""},
  };
  for (const Case& c : cases) {
    std::wstring value;
    // A std::wstring must not be built from a null pointer, so the null row gets a label of its
    // own.
    const std::string label = c.text != nullptr ? AsciiNarrow(std::wstring(c.text)) : "<null>";
    EXPECT_EQ(bUnquoteSQLLiteral(c.text, &value), c.literal) << label;
    // The value is compared only for accepted literals; what a refused one leaves in it is not
    // laid down here.
    if (c.literal) {
      EXPECT_EQ(std::wstring(value.c_str()), c.value) << label;
    }
  }
  std::wstring value;
  ASSERT_TRUE(bUnquoteSQLLiteral(L"'a\\0b'", &value));
  // The length of 3 is given because the text has a NUL in the middle: building the expected
  // string from the pointer alone would stop after the 'a'.
  EXPECT_EQ(value, std::wstring(L"a\0b", 3));
}

}  // namespace
