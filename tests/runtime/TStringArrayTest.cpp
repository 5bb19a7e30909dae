// The array of owned strings: ownership, fields, joins, searches and sorts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/TStringArray.h"
#include "support/HostLocaleTest.h"

namespace {

// Copies the texts out by value, so that a test compares contents and not addresses. Every slot is
// dereferenced without a check, so the array must hold no null slot.
std::vector<std::wstring> Texts(const CTStringArray& array) {
  std::vector<std::wstring> texts;
  for (int i = 0; i < array.nGetNbElement(); ++i) texts.emplace_back(array[i]->pszGet());
  return texts;
}

// Every slot holds its own string: no pointer twice.
void ExpectDistinctStrings(const CTStringArray& array) {
  for (int i = 0; i < array.nGetNbElement(); ++i) {
    // ASSERT returns from this helper only; the calling test goes on after it.
    ASSERT_NE(array[i], nullptr);
    // Starting at i + 1 compares each pair once and never a slot with itself.
    for (int j = i + 1; j < array.nGetNbElement(); ++j) EXPECT_NE(array[i], array[j]) << i << ", " << j;
  }
}

using Fields = std::vector<std::wstring>;

TEST(TStringArrayTest, SplitAndJoinRoundTrip) {
  struct {
    const wchar_t* text;
    const wchar_t* sep;
    Fields fields;
  } const cases[] = {
      {L"a,,b", L",", {L"a", L"", L"b"}},
      {L"a", L",", {L"a"}},
      {L",", L",", {L"", L""}},
      {L"a,b,", L",", {L"a", L"b", L""}},
      {L"one--two---three", L"--", {L"one", L"two", L"-three"}},
      {L"a,b", nullptr, {L"a,b"}},
      {L"a,b", L"", {L"a,b"}},
      {L"", L",", {}},
  };
  // In "one--two---three" the separator is matched from the left: the first two of the three
  // dashes end "two", and the third starts "-three". A null or empty separator never matches, so
  // the whole text is one field.
  for (const auto& c : cases) {
    CTStringArray array;
    array.Decoupe(c.text, c.sep);
    EXPECT_EQ(Texts(array), c.fields) << c.text;
    ExpectDistinctStrings(array);
    // The empty text gives no field, and joining an empty array does not write its output, so
    // there is nothing to compare.
    if (c.fields.empty()) continue;
    CTString joined;
    ASSERT_TRUE(array.bFusion(&joined, c.sep));
    EXPECT_STREQ(joined.pszGet(), c.text);
  }
}

TEST(TStringArrayTest, SplitAnOwnedString) {
  CTStringArray array;
  // The leftover string shows that a split empties the array even when it then adds no field.
  array.Ajoute(L"left over");
  array.Decoupe(CTString(), L",");
  EXPECT_EQ(array.nGetNbElement(), 0) << "a string without buffer has no field";

  // The explicit length 0 gives an empty text that does have a buffer, unlike CTString() above;
  // Decoupe tells the two apart and returns one field instead of none.
  CTString allocatedEmpty(L"", 0L);
  array.Decoupe(allocatedEmpty, L",");
  EXPECT_EQ(Texts(array), Fields{L""}) << "an allocated empty text has one empty field";

  array.Decoupe(CTString(L"x;y"), L";");
  EXPECT_EQ(Texts(array), (Fields{L"x", L"y"}));

  // Splitting one of the array's own strings: it is copied before the
  // array is emptied.
  array.SetAt(L"p|q|r", 0);
  array.Decoupe(*array[0], L"|");
  EXPECT_EQ(Texts(array), (Fields{L"p", L"q", L"r"}));
}

TEST(TStringArrayTest, Join) {
  CTStringArray array;
  // Starts with a text, so that "not written" can be told from "set to empty".
  CTString out(L"untouched");
  EXPECT_TRUE(array.bFusion(&out, L"-"));
  EXPECT_STREQ(out.pszGet(), L"untouched") << "an empty array leaves out unchanged";

  array.Ajoute(L"a");
  array.Ajoute(L"b");
  ASSERT_TRUE(array.bFusion(&out, L"-"));
  EXPECT_STREQ(out.pszGet(), L"a-b");
  // A null separator joins the strings with nothing between them. The length is checked too, since
  // a size still counting the old separator would not show in the text comparison.
  ASSERT_TRUE(array.bFusion(&out, nullptr));
  EXPECT_STREQ(out.pszGet(), L"ab");
  EXPECT_EQ(out.nTaille(), 2);

  // Joined into one of its own strings.
  ASSERT_TRUE(array.bFusion(array[1], L"+"));
  // The target is also an input: "b" has to be read before slot 1 is overwritten with "a+b". The
  // number of strings does not change.
  EXPECT_EQ(Texts(array), (Fields{L"a", L"a+b"}));
}

TEST(TStringArrayTest, Sorts) {
  struct {
    // A pointer to the member function lets one loop run both directions on the same input.
    void (CTStringArray::*sort)();
    Fields expected;
  } const cases[] = {
      {&CTStringArray::TrieCroisssant, {L"", L"A", L"B", L"a", L"b", L"d"}},
      {&CTStringArray::TrieDecroisssant, {L"d", L"b", L"a", L"B", L"A", L""}},
  };
  // These sorts compare character codes: the empty text comes first, then 'A' and 'B' (0x41,
  // 0x42), then 'a' (0x61) and the other small letters.
  for (const auto& c : cases) {
    CTStringArray array;
    for (const wchar_t* text : {L"b", L"A", L"d", L"", L"a", L"B"}) array.Ajoute(text);
    (array.*c.sort)();
    EXPECT_EQ(Texts(array), c.expected);
  }

  CTStringArray array;
  for (const wchar_t* text : {L"delta", L"Charlie", L"alpha", L"Bravo"}) array.Ajoute(text);
  // Ignoring case puts "alpha" before "Bravo"; a sort by character code would give Bravo, Charlie,
  // alpha, delta.
  array.TrieCroisssantI();
  EXPECT_EQ(Texts(array), (Fields{L"alpha", L"Bravo", L"Charlie", L"delta"}));
}

// The fields of a separated text are sorted and joined again with the same separator. Fields are
// not trimmed: " Alpha" keeps its leading space, and the space sorts it before "beta".
TEST(TStringArrayTest, SortIgnoringCaseThroughText) {
  struct {
    const wchar_t* text;
    const wchar_t* sep;
    const wchar_t* expected;
  } const cases[] = {
      {L"b,A,d", L",", L"A,b,d"},
      {L"zeta; Alpha;beta", L";", L" Alpha;beta;zeta"},
      {L"single", L",", L"single"},
  };
  for (const auto& c : cases) {
    CTString out;
    EXPECT_TRUE(CTStringArray::g_bTrieCroissantI(&out, c.text, c.sep));
    EXPECT_STREQ(out.pszGet(), c.expected);
  }
}

class TStringArraySearchTest : public HostLocaleTest {};

// The inexact search ignores accents as well as case: "e" from position 2 stops at "É" in slot 3,
// while the exact search goes on to slot 4. A null text is searched as the empty text and finds
// slot 2. A negative start counts as 0, and a start at or past the end finds nothing.
TEST_F(TStringArraySearchTest, SearchExactAndIgnoringCase) {
  CTStringArray array;
  for (const wchar_t* text : {L"x", L"e", L"", L"É", L"e"}) array.Ajoute(text);
  struct {
    const wchar_t* text;
    int exact;
    int start;
    int expected;
  } const cases[] = {
      {L"E", 0, 0, 1}, {L"E", 1, 0, -1}, {L"e", 1, 0, 1},  {L"e", 1, 2, 4},  {L"e", 0, 2, 3},
      {nullptr, 1, 0, 2}, {L"", 0, 0, 2}, {L"x", 1, 5, -1}, {L"x", 1, 99, -1}, {L"x", 1, -3, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(array.nRecherche(c.text, c.exact, c.start), c.expected)
        << (c.text ? c.text : L"(null)") << " exact " << c.exact << " from " << c.start;
  }
}

TEST(TStringArrayTest, AddInsertReplaceRemove) {
  CTStringArray array;
  CTString source(L"copied");
  EXPECT_TRUE(array.Ajoute(&source));
  // The array keeps its own copy, so the caller still owns source and can insert it again below.
  EXPECT_NE(array[0], &source);
  // A null text is stored as an empty string, not as a null slot.
  EXPECT_TRUE(array.Ajoute(static_cast<const wchar_t*>(nullptr)));
  // The length is an upper limit: 3 cuts "abcdef" to "abc", while 10 stops at the end of "ab".
  EXPECT_TRUE(array.vAjoute(L"abcdef", 3));
  EXPECT_TRUE(array.vAjoute(L"ab", 10));
  EXPECT_TRUE(array.Insere(L"first", 0));
  // The array holds five strings here, so position 5 is just past the last one and the insertion
  // appends.
  EXPECT_TRUE(array.Insere(&source, 5));
  EXPECT_EQ(Texts(array), (Fields{L"first", L"copied", L"", L"abc", L"ab", L"copied"}));

  EXPECT_TRUE(array.SetAt(L"second", 1));
  EXPECT_TRUE(array.Supprime(2));
  EXPECT_EQ(Texts(array), (Fields{L"first", L"second", L"abc", L"ab", L"copied"}));

  // A string set from its own text, and positions outside the array.
  EXPECT_TRUE(array.SetAt(array[0]->pszGet(), 0));
  // With five strings, SetAt accepts 0 to 4, whereas Insere would also accept 5; hence 6 is the
  // first position it refuses.
  EXPECT_FALSE(array.SetAt(L"no", 5));
  EXPECT_FALSE(array.Insere(L"no", 6));
  EXPECT_FALSE(array.Insere(L"no", -1));
  EXPECT_FALSE(array.Supprime(-1));
  EXPECT_EQ(array[5], nullptr);
  // Removes the last two strings. Asking for four of the remaining three fails and removes none,
  // as the next check of the contents shows.
  EXPECT_TRUE(array.SupprimeDernier(2));
  EXPECT_FALSE(array.SupprimeDernier(4));
  EXPECT_EQ(Texts(array), (Fields{L"first", L"second", L"abc"}));
  ExpectDistinctStrings(array);

  // Adding the array to itself appends copies of the three strings held at the call, so 3 become 6
  // and no pointer is shared between the halves.
  array.Ajoute(array);
  EXPECT_EQ(Texts(array), (Fields{L"first", L"second", L"abc", L"first", L"second", L"abc"}));
  ExpectDistinctStrings(array);

  array.SupprimeTout();
  EXPECT_EQ(array.nGetNbElement(), 0);
  EXPECT_GT(array.nGetNbAlloue(), 0) << "the storage stays for reuse";
}

TEST(TStringArrayTest, FillsMakeSeparateCopies) {
  CTStringArray array;
  array.Ajoute(L"kept");
  // The overload is chosen by the argument type: a wide text appends n strings, while a CTString
  // pointer, used below, replaces the contents.
  EXPECT_TRUE(array.Initialise(L"x", 3));
  EXPECT_EQ(Texts(array), (Fields{L"kept", L"x", L"x", L"x"})) << "Initialise(text, n) appends";
  ExpectDistinctStrings(array);

  // The pointer fill of the base class replaces the contents, each slot with
  // its own copy, even from a string the array held.
  CTString* const model = array[0];
  EXPECT_TRUE(array.Initialise(model, 2));
  EXPECT_EQ(Texts(array), (Fields{L"kept", L"kept"}));
  ExpectDistinctStrings(array);
  // Through the base type the elements are plain pointers, yet the fill must still copy: storing
  // &outside three times would put the address of a local variable in every slot.
  CTTableau<CTString*>& base = array;
  CTString outside(L"y");
  CTString* const pointer = &outside;
  EXPECT_TRUE(base.Initialise(pointer, 3));
  EXPECT_EQ(Texts(array), (Fields{L"y", L"y", L"y"}));
  ExpectDistinctStrings(array);
}

TEST(TStringArrayTest, TakeOverAndFormat) {
  CTStringArray array;
  CTString source(L"moved text");
  // Read before the transfer, because source is left empty afterwards.
  const wchar_t* const buffer = source.pszGet();
  EXPECT_TRUE(array.AjouteRecupere(&source));
  EXPECT_EQ(source.nTaille(), 0);
  EXPECT_EQ(array[0]->pszGet(), buffer) << "the buffer is taken over, not copied";

  // Both formatting calls append one string and return its length in characters: 4 for "42-x" and
  // 3 for "n=7".
  EXPECT_EQ(array.AjoutePrintf(L"%d-%s", 42, L"x"), 4);
  EXPECT_EQ(array.AjouteFormatMessageWin(L"%s=%d", L"n", 7), 3u);
  EXPECT_EQ(Texts(array), (Fields{L"moved text", L"42-x", L"n=7"}));
}

}  // namespace
