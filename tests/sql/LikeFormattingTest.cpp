// LIKE pattern values made ready for their literal, the escape character
// the host may give, and the ESCAPE clause.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "driver/GVError.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "runtime/DynStrFixture.h"
#include "runtime/XYString.h"
#include "sql/LikeFormatting.h"

namespace {

// Checks how a LIKE pattern is turned into the text of an SQL literal and when an ESCAPE clause
// must follow it. The helpers put wide text into a CAny and read text back; bPrepareLikeValue
// rewrites that same CAny in place and reports through its last argument whether the result is
// wide. bLikeEscapeAllowed judges the escape character alone, and GetLikeEscapeClause works from
// the pattern, the escape and the query text that follows.
class LikeFormattingTest : public DynStrTest {
 protected:
  static void Wide(CAny& value, const wchar_t* text) {
    value.__SetType(KSTYPE_DSTRW, 0);
    CXYString<wchar_t> string(text);
    value.m_clIntern.SetValue(&string);
  }
  // The pointer starts as null, so a cast that yields no text shows as "<null>" and can't be
  // mistaken for an empty string.
  static std::wstring WideText(CAny& value) {
    const wchar_t* text = nullptr;
    value.__nCastToString(&text, nullptr);
    return text != nullptr ? text : L"<null>";
  }
  static std::string AnsiText(CAny& value) {
    const char* text = nullptr;
    value.__nCastToString(&text, nullptr);
    return text != nullptr ? text : "<null>";
  }
};

TEST_F(LikeFormattingTest, APatternKeepsItsWildcardsAndDoublesOtherEscapes) {
  // An escape of 0 means the backslash. In 50\%\x the first backslash stays single because it
  // escapes a wildcard, while the one before x is doubled; a lone one at the end is doubled too. A
  // quote written as '' or \' comes out as one plain quote. With ! as escape, !% stays and the !
  // before c doubles.
  const struct {
    const wchar_t* pattern;
    wchar_t escape;
    const wchar_t* expected;
  } cases[] = {
      {L"50\\%\\x", 0, L"50\\%\\\\x"},
      {L"It''s%", 0, L"It's%"},
      {L"It\\'s_", 0, L"It's_"},
      {L"a!%b!c", L'!', L"a!%b!!c"},
      {L"tail\\", 0, L"tail\\\\"},
      {L"\U0001F600%", 0, L"\U0001F600%"},
  };
  for (const auto& c : cases) {
    CAny value;
    Wide(value, c.pattern);
    BOOL wide = FALSE;
    EXPECT_EQ(bPrepareLikeValue(&value, c.escape, 65001, nullptr, &wide), 1);
    EXPECT_TRUE(wide);
    EXPECT_EQ(value.nGetTypeCode(), KSTYPE_DSTRW);
    EXPECT_EQ(WideText(value), c.expected);
  }
  // An ANSI text takes the 8-bit form.
  CAny ansi;
  ansi.__SetType(KSTYPE_PSTRA, 0);
  ansi.m_clIntern.SetValue("x\\y%");
  // Starts as the opposite of the expected result, so the check fails if the call never writes it.
  BOOL wide = TRUE;
  EXPECT_EQ(bPrepareLikeValue(&ansi, 0, 1252, nullptr, &wide), 1);
  EXPECT_FALSE(wide);
  EXPECT_EQ(ansi.nGetTypeCode(), KSTYPE_PSTRA);
  EXPECT_EQ(AnsiText(ansi), "x\\\\y%");
  // An empty text stays as it is.
  CAny empty;
  Wide(empty, L"");
  EXPECT_EQ(bPrepareLikeValue(&empty, 0, 65001, nullptr, &wide), 1);
  EXPECT_EQ(WideText(empty), L"");
}

TEST_F(LikeFormattingTest, AnEscapeThatCouldEndTheLiteralIsRefused) {
  // The quote, both ends of the surrogate range, and the first number past the last Unicode code
  // point. That last one keeps its value only where wchar_t has 32 bits.
  for (wchar_t escape : {L'\'', wchar_t(0xD800), wchar_t(0xDFFF), wchar_t(0x110000)}) {
    EXPECT_FALSE(bLikeEscapeAllowed(escape, 65001)) << int(escape);
  }
  EXPECT_FALSE(bLikeEscapeAllowed(L'\x0100', 1252)) << "not a byte of code page 1252";
  EXPECT_TRUE(bLikeEscapeAllowed(L'\x20AC', 1252)) << "the euro sign is one byte of code page 1252";
  for (wchar_t escape : {L'\0', L'\\', L'!', L'#', L'"', L'\x00E9'}) EXPECT_TRUE(bLikeEscapeAllowed(escape, 1252));

  CGVError error;
  error.AddRef();
  CAny value;
  Wide(value, L"a'%");
  BOOL wide = FALSE;
  // A refused escape gives 0 and a general error, before anything in the value has been rewritten.
  EXPECT_EQ(bPrepareLikeValue(&value, L'\'', 65001, &error, &wide), 0);
  EXPECT_EQ(error.eGetErrorType(), GV_ERRORTYPE_GENERAL);
  EXPECT_EQ(WideText(value), L"a'%") << "the value is left as it was";
}

TEST_F(LikeFormattingTest, TheEscapeClauseOnlyForAnotherEscapeThatThePatternUses) {
  CTString clause;
  GetLikeEscapeClause(&clause, L"a\\%", L'\\', L"");
  EXPECT_EQ(std::wstring(clause.pszGet()), L" ESCAPE X'5C'") << "the backslash in a form every SQL mode reads";
  // The same string still holds the clause from the call before, so a length of 0 also shows that
  // the call empties it.
  GetLikeEscapeClause(&clause, L"a%", 0, L"");
  EXPECT_EQ(clause.nTaille(), 0) << "no backslash in the pattern";
  GetLikeEscapeClause(&clause, L"a!%", L'!', L" AND b = 1");
  EXPECT_EQ(std::wstring(clause.pszGet()), L" ESCAPE '!'");
  GetLikeEscapeClause(&clause, L"a%", L'!', L"");
  EXPECT_EQ(clause.nTaille(), 0) << "no ! in the pattern";
  // The last argument is the query text after the pattern. A clause there is found despite leading
  // blanks and lower case, whereas " AND b = 1" above didn't count as one.
  GetLikeEscapeClause(&clause, L"a!%", L'!', L"  escape '!'");
  EXPECT_EQ(clause.nTaille(), 0) << "the query has its own clause";
}

// A pattern holding NULs is prepared whole: each part between them as a
// pattern of its own, the NULs kept; the ESCAPE clause looks at the whole
// pattern, also after a NUL.
TEST_F(LikeFormattingTest, APatternHoldingANulIsPreparedWhole) {
  // Lengths are given by hand because a string built from the bare literal would stop at its first
  // NUL. The second pattern grows from 5 to 6 characters by a doubled backslash; the third shrinks
  // from 8 to 7 as '' becomes one quote, and its \% after the NUL stays.
  const struct {
    std::wstring pattern;
    std::wstring expected;
  } cases[] = {
      {std::wstring(L"a\0b%", 4), std::wstring(L"a\0b%", 4)},
      {std::wstring(L"\0x\\y\0", 5), std::wstring(L"\0x\\\\y\0", 6)},
      {std::wstring(L"It''s\0\\%", 8), std::wstring(L"It's\0\\%", 7)},
      {std::wstring(L"\0", 1), std::wstring(L"\0", 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.size());
    CAny value;
    value.__SetType(KSTYPE_DSTRW, 0);
    // The size is in bytes, not characters, and carries the text past its NULs.
    value.m_clIntern.SetValue(c.pattern.data(), static_cast<intptr_t>(c.pattern.size() * sizeof(wchar_t)));
    BOOL wide = FALSE;
    ASSERT_EQ(bPrepareLikeValue(&value, 0, 65001, nullptr, &wide), 1);
    CXYString<wchar_t> prepared;
    ASSERT_LT(value.__nFillString(&prepared, nullptr), 100);
    // Compared by counted length, since reading up to a NUL would hide whatever follows it.
    EXPECT_EQ(std::wstring(prepared.pszGet(), static_cast<size_t>(prepared.nGetLongueur())), c.expected);
  }
  // An 8-bit text holding a NUL becomes a counted text.
  CAny ansi;
  ansi.__SetType(KSTYPE_DSTRA, 0);
  // Four bytes go in: x, NUL, y and a backslash. The closing backslash is doubled, so five come
  // out.
  ansi.m_clIntern.SetValue("x\0y\\", 4);
  BOOL wide = TRUE;
  ASSERT_EQ(bPrepareLikeValue(&ansi, 0, 1252, nullptr, &wide), 1);
  EXPECT_EQ(ansi.nGetTypeCode(), KSTYPE_DSTRA);
  CXYString<char> bytes;
  ASSERT_LT(ansi.__nFillString(&bytes, nullptr), 100);
  EXPECT_EQ(std::string(bytes.pszGet(), static_cast<size_t>(bytes.nGetLongueur())), std::string("x\0y\\\\", 5));

  CTString clause;
  // The view's length of 4 takes in the \% behind the NUL; without it only "a" would be seen and
  // no clause would be due.
  GetLikeEscapeClause(&clause, std::wstring_view(L"a\0\\%", 4), 0, L"");
  EXPECT_EQ(std::wstring(clause.pszGet()), L" ESCAPE X'5C'") << "the escape after the NUL";
}

}  // namespace
