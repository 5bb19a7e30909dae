// The owned wide text's operations that go through the host locale: the
// comparison form, case and accent maps, trimming, comparisons that ignore
// case and accents, replacement ignoring case, and the ellipsis.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/HostLocaleTest.h"
#include "TstringTestAccess.h"
#include "runtime/Tstring.h"

namespace {

// Runs the string operations that depend on the host locale on a fixture that adds nothing to
// HostLocaleTest. Each test is a table. The map, replacement and ellipsis tables build a fresh
// string per row, run one operation and compare the text, while the comparison table stores
// results that were computed as the table was built. Several rows pass the string's own buffer as
// the source, which the operation must read before overwriting or releasing it.
class TstringLocaleTest : public HostLocaleTest {};

TEST_F(TstringLocaleTest, MapTable) {
  struct {
    const char* name;
    const wchar_t* initial;
    std::function<void(CTString&)> operation;
    const wchar_t* expected;
  } cases[] = {
      {"standard form", L"x", [](CTString& s) { s.SetStandard(L"\u00E9clair d'or"); }, L"ECLAIR D'OR"},
      {"standard form of itself", L"caf\u00E9", [](CTString& s) { s.SetStandard(s.pszGet()); }, L"CAFE"},
      {"standard form of its tail", L"caf\u00E9", [](CTString& s) { s.SetStandard(s.pszGet() + 2); }, L"FE"},
      {"standard form of empty", L"abc", [](CTString& s) { s.SetStandard(L""); }, L""},
      {"standard form of null", L"abc", [](CTString& s) { s.SetStandard(nullptr); }, L""},
      {"upper case", L"ab\u00E9z", [](CTString& s) { s.Majuscule(); }, L"AB\u00C9Z"},
      {"lower case", L"AB\u00C9z", [](CTString& s) { s.Minuscule(); }, L"ab\u00E9z"},
      {"upper case of empty", nullptr, [](CTString& s) { s.Majuscule(); }, L""},
      {"map changes the length", L"a, b.c!", [](CTString& s) { s.MapStringEx(4); }, L"abc"},
      {"map to nothing", L",.!", [](CTString& s) { s.MapStringEx(4); }, L""},
      {"map upper case", L"abc", [](CTString& s) { s.MapStringEx(1); }, L"ABC"},
      {"without accents", L"\u00E9t\u00E9 \u00C0", [](CTString& s) { s.SansAccent(); }, L"ete A"},
      {"right run", L"xxaxx", [](CTString& s) { s.RTrim(L'x'); }, L"xxa"},
      {"left run", L"xxaxx", [](CTString& s) { s.LTrim(L'x'); }, L"axx"},
      {"both runs", L"xxaxx", [](CTString& s) { s.Trim(L'x'); }, L"a"},
      {"white space", L" \ta b\n ", [](CTString& s) { s.Trim(); }, L"a b"},
      {"tab kept by SansEspace", L"a\t ", [](CTString& s) { s.SansEspace(); }, L"a\t"},
      {"tab removed by Trim", L"a\t ", [](CTString& s) { s.Trim(); }, L"a"},
      {"trim without buffer", nullptr, [](CTString& s) { s.Trim(); }, L""},
  };
  for (const auto& c : cases) {
    CTString s(c.initial);
    c.operation(s);
    // The std::wstring constructor needs a real pointer, so this line also relies on pszGet giving
    // readable empty text for the rows without a buffer.
    EXPECT_EQ(std::wstring(s.pszGet()), std::wstring(c.expected)) << c.name;
  }
}

TEST_F(TstringLocaleTest, ComparisonTable) {
  const CTString ecole(L"\u00C9cole");
  const CTString empty;
  struct {
    const char* name;
    // The "!= 0" in the rows turns the methods' answers into bool. The accented capital in the
    // shared string has to match a plain "e" here, while the exact compare in the second row keeps
    // the two apart.
    bool result;
    bool expected;
  } cases[] = {
      {"accent and case ignored", CTString(L"\u00E9").bEstEgalI(L"E") != 0, true},
      {"exact compare keeps them", CTString(L"\u00E9").bEstEgal(L"E") != 0, false},
      {"different letters", ecole.bEstEgalI(L"ecolo") != 0, false},
      {"with a string", ecole.bEstEgalI(CTString(L"ECOLE")) != 0, true},
      {"empty equals empty", empty.bEstEgalI(L"") != 0, true},
      {"empty equals null", empty.bEstEgalI(static_cast<const wchar_t*>(nullptr)) != 0, true},
      {"empty differs", empty.bEstEgalI(L"a") != 0, false},
      {"prefix", ecole.bCommenceParI(L"eco") != 0, true},
      {"not a prefix", ecole.bCommenceParI(L"ecl") != 0, false},
      {"longer prefix", ecole.bCommenceParI(L"ecoles") != 0, false},
      {"empty prefix", ecole.bCommenceParI(L"") != 0, true},
      {"suffix", ecole.bTermineParI(L"OLE") != 0, true},
      {"not a suffix", ecole.bTermineParI(L"ola") != 0, false},
      {"longer suffix", ecole.bTermineParI(L"xecole") != 0, false},
      {"null suffix", ecole.bTermineParI(nullptr) != 0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST_F(TstringLocaleTest, ReplaceIgnoringCaseTable) {
  struct {
    const wchar_t* initial;
    const wchar_t* oldText;
    const wchar_t* newText;
    long from;
    const wchar_t* expected;
  } cases[] = {
      {L"abAB", L"AB", L"x", 0, L"xx"},
      {L"abAB", L"ab", L"x", 1, L"abx"},
      {L"\u00E9t\u00C9", L"\u00C9", L"e", 0, L"ete"},
      {L"aaaa", L"AA", L"b", 0, L"bb"},
      {L"abc", L"ABCD", L"x", 0, L"abc"},
      {L"abc", L"", L"x", 0, L"abc"},
  };
  for (const auto& c : cases) {
    CTString s(c.initial);
    // The search starts at the given index: in "abAB" from 1, "bA" does not match and "AB" at 2
    // does, giving "abx". Matches do not overlap, so "aaaa" holds "AA" twice and becomes "bb".
    s.RemplaceI(c.oldText, c.newText, c.from);
    EXPECT_EQ(std::wstring(s.pszGet()), std::wstring(c.expected)) << c.initial << " / " << c.oldText;
  }
  // Long enough for the heap scratch area.
  CTString s;
  // Padding an empty string gives 700 letters. Each becomes two characters, hence 1400, and the
  // exact count of "Bc" shows that the new text keeps its own case.
  s.Complete(700, L'a');
  s.RemplaceI(L"A", L"Bc");
  EXPECT_EQ(s.nTaille(), 1400);
  EXPECT_EQ(s.nNbOcc(L"Bc"), 700);
}

TEST_F(TstringLocaleTest, EllipsisTable) {
  struct {
    const wchar_t* src;
    unsigned long width;
    eELLIPSISPOSITION position;
    const wchar_t* expected;
  } cases[] = {
      {L"abcdefghij", 7, ELLIPSIS_END, L"abcd..."},
      {L"abcdefghij", 7, ELLIPSIS_MIDDLE, L"ab...ij"},
      {L"abcdefghij", 7, ELLIPSIS_START, L"...ghij"},
      {L"abcdefghij", 3, ELLIPSIS_END, L"..."},
      {L"abcdefghij", 2, ELLIPSIS_END, L""},
      {L"abcdefghij", 7, static_cast<eELLIPSISPOSITION>(3), L""},
      {L"abc", 7, ELLIPSIS_END, L"abc"},
      {L"abc", 3, ELLIPSIS_MIDDLE, L"abc"},
      {L"abc", 0xFFFFFFFFFFFFFFFFul, ELLIPSIS_END, L"abc"},
      {L"", 7, ELLIPSIS_END, L""},
      {nullptr, 7, ELLIPSIS_END, L""},
  };
  for (const auto& c : cases) {
    CTString s(L"previous");
    // The three dots count towards the width. With 7, four characters of the text remain: the
    // first four, the last four, or two from each side. A width of 3 leaves only the dots, 2
    // leaves nothing, and a text that already fits is copied whole.
    s.Ellipse(c.src, c.width, c.position);
    EXPECT_EQ(std::wstring(s.pszGet()), std::wstring(c.expected)) << (c.src ? c.src : L"null") << " " << c.width;
    // A buffer is expected exactly when the result has text, so the empty results must also drop
    // the one that held "previous".
    EXPECT_EQ(HasBuffer(s), c.expected[0] != 0);
  }
  CTString self(L"abcdefghij");
  // The source is the string's own buffer, so the shortened text must be put together before that
  // buffer is replaced.
  self.Ellipse(self.pszGet(), 7, ELLIPSIS_END);
  EXPECT_EQ(std::wstring(self.pszGet()), L"abcd...");
}

}  // namespace
