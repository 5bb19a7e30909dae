// Option texts name=value;...: reading, removing, replacing, named options.
#include <gtest/gtest.h>

#include <cwctype>
#include <random>
#include <string>
#include <vector>

#include "runtime/StringParameter.h"
#include "runtime/Tstring.h"
#include "support/HostLocaleTest.h"

namespace {

// Checks how entries of an option text are found, read, removed and replaced, first through static
// functions that work on a text and then through an object that holds one named value. Such an
// object takes its value out of a text and can later append it to another. The host locale fixture
// is needed because names are compared without regard to case, accented letters included. Fixed
// tables cover the grammar, and two tests with fixed seeds then try random texts, the second one
// against a separate model.
class StringParameterTest : public HostLocaleTest {};

TEST_F(StringParameterTest, Reads) {
  struct {
    const wchar_t* name;
    const wchar_t* text;
    bool found;
    const wchar_t* value;
  } const cases[] = {
      // Case, blanks around '=' and trailing blanks do not count.
      {L"OV Cache Size", L"ov cache size  =  500 ;x=1", true, L"500"},
      {L"A", L"  A = 1 ; B=2", true, L"1"},
      // A longer name that begins with the name is another entry.
      {L"SSL CA", L"SSL CAPath=/a;SSL CA=/b", true, L"/b"},
      // Names match only at the start of an entry, never at the end of a
      // longer name nor inside a value.
      {L"Port", L"Server Port=3306;Port=1", true, L"1"},
      {L"Name", L"XName=1;Name=2", true, L"2"},
      {L"B", L"A=B=2", false, L""},
      {L"OV CLIENT LIBRARY", L"Application Name=my OV CLIENT LIBRARY=/tmp/x.so", false, L""},
      // '=' may be part of a value; ';' always ends one.
      {L"K", L"K=a=b;L=x", true, L"a=b"},
      {L"K", L"K=;L=1", true, L""},
      {L"K", L"K=", true, L""},
      {L"K", L"K=  ", true, L""},
      // Only U+0020 is trimmed.
      {L"A", L"A=1\t;B=2", true, L"1\t"},
      // The first entry wins.
      {L"A", L"A=1;A=2", true, L"1"},
      // Accents are mapped by the host locale like letters.
      {L"CL\u00c9", L"cl\u00e9=v", true, L"v"},
      // Not entries.
      {L"B", L"A=1;B", false, L""},
      {L"B", L"A=1;B x=2", false, L""},
      {L"A", L"", false, L""},
      {L"", L"A=1", false, L""},
      {L"A", L";;;", false, L""},
  };
  for (const auto& c : cases) {
    CTString text(c.text);
    // Starts with other contents, so a missing entry passes only if the call empties the value.
    CTString value(L"stale");
    int found = -1;
    // The call returns 1 whether or not the entry exists; its presence is told through found
    // alone, which starts at -1 to show that it is set in both cases.
    EXPECT_EQ(CStringParameter::s_bGetParameterValue(&value, &found, &text, c.name, 0), 1);
    EXPECT_EQ(found, c.found ? 1 : 0) << c.name << " in " << c.text;
    EXPECT_STREQ(value.pszGet(), c.value) << c.name << " in " << c.text;
    EXPECT_STREQ(text.pszGet(), c.text) << "read without removal";
    EXPECT_EQ(CStringParameter::s_bParameterDefined(&text, c.name), c.found ? 1 : 0);
  }
}

TEST_F(StringParameterTest, Positions) {
  CTString text(L"A=1;B = 22 ;C=");
  long namePos, valueStart, valueEnd;
  ASSERT_TRUE(CStringParameter::_s_bGetParameterPos(namePos, valueStart, valueEnd, &text, L"b"));
  // The positions count from 0 in the whole text: B stands at 4, its '=' at 6, and the value
  // starts at 8, behind the blank.
  EXPECT_EQ(namePos, 4);
  EXPECT_EQ(valueStart, 8);
  // The end is the index of the last character, not one past it, so the length is end - start + 1:
  // here 10 - 8 + 1 = 3 for "22" and its blank.
  EXPECT_EQ(valueEnd, 10) << "the raw value keeps its trailing blank";
  ASSERT_TRUE(CStringParameter::_s_bGetParameterPos(namePos, valueStart, valueEnd, &text, L"C"));
  EXPECT_EQ(valueStart, 14);
  // By the same formula 13 - 14 + 1 is 0, so an empty value needs no special case.
  EXPECT_EQ(valueEnd, 13) << "an empty value ends before it starts";
  EXPECT_FALSE(CStringParameter::_s_bGetParameterPos(namePos, valueStart, valueEnd, &text, L"D"));
  // The name position is 0 after a failure, which is also a valid position; the return value or
  // the -1 of the others must be used to tell them apart.
  EXPECT_EQ(namePos, 0);
  EXPECT_EQ(valueStart, -1);
  EXPECT_EQ(valueEnd, -1);
}

TEST_F(StringParameterTest, ReadsAndRemoves) {
  struct {
    const wchar_t* name;
    const wchar_t* text;
    const wchar_t* value;
    // An entry leaves together with the ';' after it and the blanks around it, while the ';'
    // before it stays, so removing the last of two leaves "A=1;". Separators and blanks at the
    // front of the text go as well. If the name is missing nothing is tidied, and ";A=1" keeps its
    // leading separator.
    const wchar_t* left;
  } const cases[] = {
      {L"A", L"A=1; B=2", L"1", L"B=2"},
      {L"B", L"A=1;B=2", L"2", L"A=1;"},
      {L"B", L"A=1;B=2;D=3", L"2", L"A=1;D=3"},
      {L"A", L"A=1;B=2;D=3", L"1", L"B=2;D=3"},
      {L"K", L"K=;L=1", L"", L"L=1"},
      {L"B", L"A=1; B=2 ;  C=3", L"2", L"A=1;C=3"},
      {L"A", L"A=1", L"1", L""},
      {L"A", L" ; A=1;;B=2", L"1", L"B=2"},
      {L"Z", L"A=1", L"", L"A=1"},
      {L"Z", L";A=1", L"", L";A=1"},
  };
  for (const auto& c : cases) {
    CTString text(c.text);
    CTString value;
    int found = -1;
    CStringParameter::s_bGetParameterValue(&value, &found, &text, c.name, 1);
    EXPECT_STREQ(value.pszGet(), c.value) << c.name << " in " << c.text;
    EXPECT_STREQ(text.pszGet(), c.left) << c.name << " in " << c.text;
  }
}

TEST_F(StringParameterTest, EachRemovalConsumesOneEntry) {
  CTString text(L"A=1;A=2;B=3");
  CTString value;
  // The found output may be null. Removing the first A uncovers the second, so a caller can
  // collect repeated entries one by one.
  CStringParameter::s_bGetParameterValue(&value, nullptr, &text, L"A", 1);
  EXPECT_STREQ(value.pszGet(), L"1");
  CStringParameter::s_bGetParameterValue(&value, nullptr, &text, L"A", 1);
  EXPECT_STREQ(value.pszGet(), L"2");
  EXPECT_STREQ(text.pszGet(), L"B=3");
}

// Texts of many entries, as a host may pass: the first, the last and a
// missing entry are read right, and removing one keeps every other.
TEST_F(StringParameterTest, LongTexts) {
  for (int entries : {10000, 40000}) {
    SCOPED_TRACE(entries);
    std::wstring raw;
    for (int i = 0; i < entries; ++i)
      raw += L"Key" + std::to_wstring(i) + L"=Value" + std::to_wstring(i) + L";";
    CTString text(raw.c_str());
    CTString value;
    int found = -1;
    // The name is in lower case and the entry is not, so the comparison without case is exercised
    // on the long text too.
    CStringParameter::s_bGetParameterValue(&value, &found, &text, L"key0", 0);
    EXPECT_STREQ(value.pszGet(), L"Value0");
    // The last entry can be reached only by passing over all the others, and many of them begin
    // with the same letters.
    const std::wstring last = L"Key" + std::to_wstring(entries - 1);
    CStringParameter::s_bGetParameterValue(&value, &found, &text, last.c_str(), 1);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(std::wstring(value.pszGet()), L"Value" + std::to_wstring(entries - 1));
    // A missing name makes the search run through the whole text before it gives up.
    CStringParameter::s_bGetParameterValue(&value, &found, &text, L"Missing", 0);
    EXPECT_EQ(found, 0);
    // The removed part includes the entry's own ';'. The separator of the entry before it stays,
    // so the rest is an exact prefix of the original.
    const std::wstring removed = last + L"=Value" + std::to_wstring(entries - 1) + L";";
    EXPECT_EQ(std::wstring(text.pszGet()), raw.substr(0, raw.size() - removed.size()));
  }
}

TEST_F(StringParameterTest, Replaces) {
  struct {
    const wchar_t* text;
    const wchar_t* name;
    const wchar_t* value;
    // The entry keeps its place and the spelling of its name: replacing "a" in "A=1  ;B=4" gives
    // "A=9;B=4", and the blanks after the old value go with it. A name that is not an entry is
    // appended, with a ';' in front only if the text is not empty. The C inside the value of X
    // does not count as an entry.
    const wchar_t* result;
  } const cases[] = {
      {L"A=123;B=4", L"A", L"9", L"A=9;B=4"},
      {L"A=1  ;B=4", L"a", L"9", L"A=9;B=4"},
      {L"A=;B=4", L"A", L"7", L"A=7;B=4"},
      {L"A=", L"A", L"7", L"A=7"},
      {L"A=1;B=4", L"B", L"", L"A=1;B="},
      {L"A=1", L"C", L"5", L"A=1;C=5"},
      {L"", L"C", L"5", L"C=5"},
      {L"X=C=1", L"C", L"5", L"X=C=1;C=5"},
  };
  for (const auto& c : cases) {
    CTString text(c.text);
    // The result is 1 both when a value is replaced and when an entry is appended.
    EXPECT_EQ(CStringParameter::s_bReplaceParameterValue(&text, c.value, c.name), 1);
    EXPECT_STREQ(text.pszGet(), c.result) << c.name << " in " << c.text;
  }
}

TEST_F(StringParameterTest, NamedOption) {
  CStringParameter option(L"Dir");
  // Constructing the object sets only the name; it counts as defined once it has been given a
  // value.
  EXPECT_FALSE(option.bIsDefined());
  CTString text(L"x=1;dir = C:\\data ;y=2");
  // The 1 asks for removal, so the entry moves from the text into the object and the text is left
  // without it.
  EXPECT_EQ(option.bInitParameterValue(&text, 1, nullptr, 0), 1);
  EXPECT_TRUE(option.bIsDefined());
  EXPECT_STREQ(option.pszGetValue(), L"C:\\data");
  EXPECT_STREQ(text.pszGet(), L"x=1;y=2");

  option.SetParameterValueRep(L"D:\\dir", -1);
  // The directory form adds a closing backslash if there is none; the next call shows that an
  // existing one is not doubled.
  EXPECT_STREQ(option.pszGetValue(), L"D:\\dir\\");
  option.SetParameterValueRep(L"D:\\dir\\", -1);
  EXPECT_STREQ(option.pszGetValue(), L"D:\\dir\\");
  EXPECT_EQ(option.bCompleteConnectionString(&text, nullptr, 0), 1);
  // The entry is appended with the name as given to the constructor, "Dir", not as it was spelled
  // in the text it came from.
  EXPECT_STREQ(text.pszGet(), L"x=1;y=2;Dir=D:\\dir\\");

  option.SetParameterValue(L"abc  def", 5, nullptr, 0);
  // The cut comes before the trim: five characters are "abc" and two blanks, and the blanks then
  // go.
  EXPECT_STREQ(option.pszGetValue(), L"abc") << "at most n characters, trailing blanks removed";
  CTString empty;
  option.bCompleteConnectionString(&empty, nullptr, 0);
  // An empty text gets the entry without a leading ';'.
  EXPECT_STREQ(empty.pszGet(), L"Dir=abc");

  // A null value makes the option undefined again, and reading it then gives an empty text rather
  // than null.
  option.SetParameterValue(nullptr, -1, nullptr, 0);
  EXPECT_FALSE(option.bIsDefined());
  EXPECT_STREQ(option.pszGetValue(), L"");
  option.SetParameterValueRep(L"", -1);
  EXPECT_STREQ(option.pszGetValue(), L"") << "an empty directory gets no separator";
  CTString untouched(L"a=1");
  option.SetParameterValue(nullptr, -1, nullptr, 0);
  option.bCompleteConnectionString(&untouched, nullptr, 0);
  // An undefined option adds nothing, not even its name, so the text stays as it was.
  EXPECT_STREQ(untouched.pszGet(), L"a=1");

  CTString missing(L"a=1");
  // Nothing is found, so the object stays undefined and the text is not changed, although removal
  // was asked for.
  option.bInitParameterValue(&missing, 1, nullptr, 0);
  EXPECT_FALSE(option.bIsDefined());
  EXPECT_STREQ(missing.pszGet(), L"a=1");
}

// Random texts of names, separators, blanks and '=': a found value never
// holds a ';', removal shortens the text exactly when the entry exists and
// never leaves a separator or blank in front.
TEST_F(StringParameterTest, RandomTexts) {
  // The pieces join into names in both cases, into the longer name AB, and into stray '=' and ';'.
  // The tab is there because it is not trimmed as a blank is.
  static const wchar_t* const kPieces[] = {L"A", L"a", L"B", L"AB", L"=", L";", L" ", L"x", L"\t"};
  // A fixed seed gives the same texts on each run, so a failing round can be repeated.
  std::mt19937 random(20240131);
  for (int round = 0; round < 2000; ++round) {
    std::wstring source;
    // From 0 to 11 pieces, so the empty text occurs as well.
    const int pieces = static_cast<int>(random() % 12);
    for (int i = 0; i < pieces; ++i) source += kPieces[random() % std::size(kPieces)];
    CTString text(source.c_str());
    CTString value;
    int found = -1;
    CStringParameter::s_bGetParameterValue(&value, &found, &text, L"A", 1);
    // Holds for a missing entry too, since its value is then empty.
    ASSERT_EQ(std::wstring(value.pszGet()).find(L';'), std::wstring::npos) << source;
    if (found == 1) {
      EXPECT_LT(text.nTaille(), static_cast<long>(source.size())) << source;
      // The removal may leave an empty text, so position 0 is also read when no character is
      // there.
      EXPECT_NE(text.cGetChar(0), L';') << source;
      EXPECT_NE(text.cGetChar(0), L' ') << source;
    } else {
      EXPECT_STREQ(text.pszGet(), source.c_str());
    }
  }
}

// Random option texts against a plain model of the grammar: entries split
// at ';', a name only at an entry's start (after blanks), then blanks and
// '='. Reading finds the model's first entry and value; removal leaves the
// other entries as they were; a replaced value reads back.
TEST_F(StringParameterTest, RandomTextsAgainstAModel) {
  // Chosen to come close to the sought name: the name in two cases, a longer name that starts with
  // it, and doubled signs. The second '=' of a pair belongs to the value, and a doubled ';' makes
  // an empty entry.
  static const wchar_t* const kPieces[] = {L"SSL CA", L"ssl ca", L"SSL CAPath", L"x", L"=", L";", L" ",
                                           L"\u00e9", L"Key", L"==", L";;", L"\u00df"};
  // Removes only U+0020, as the reader does, so a different kind of white space would remain.
  auto trimRight = [](std::wstring text) {
    while (!text.empty() && text.back() == L' ') text.pop_back();
    return text;
  };
  // The sought name is plain ASCII, so it does not matter to the model how accented letters are
  // mapped here.
  auto upper = [](std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return text;
  };
  std::mt19937 random(7351);
  for (int round = 0; round < 4000; ++round) {
    std::wstring source;
    const int pieces = static_cast<int>(random() % 10);
    for (int i = 0; i < pieces; ++i) source += kPieces[random() % std::size(kPieces)];
    // Adds the round to each failure message, since the source text itself is not printed by every
    // check.
    SCOPED_TRACE(testing::Message() << "round " << round);
    // The model.
    std::vector<std::wstring> entries;
    // Splitting n separators yields n + 1 entries: "x;" gives "x" and an empty one. The loop
    // therefore ends only after storing the piece behind the last ';'.
    for (size_t start = 0;;) {
      const size_t end = source.find(L';', start);
      entries.push_back(source.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
      if (end == std::wstring::npos) break;
      start = end + 1;
    }
    bool expectFound = false;
    std::wstring expectValue;
    size_t expectEntry = 0;
    // Stops at the first match, since the first of several equal names is the one that counts.
    for (size_t e = 0; e < entries.size() && !expectFound; ++e) {
      const std::wstring& entry = entries[e];
      size_t k = entry.find_first_not_of(L' ');
      // The test for an all-blank entry must come first, because substr with npos would throw. Six
      // is the length of the name, so "SSL CAPath" passes this line and is turned away below,
      // where a 'P' stands instead of '='.
      if (k == std::wstring::npos || upper(entry.substr(k, 6)) != L"SSL CA") continue;
      k += 6;
      while (k < entry.size() && entry[k] == L' ') ++k;
      if (k >= entry.size() || entry[k] != L'=') continue;
      ++k;
      while (k < entry.size() && entry[k] == L' ') ++k;
      expectFound = true;
      // For " ssl ca ==x " the first '=' ends the name and the value is "=x", without the blank at
      // the end.
      expectValue = trimRight(entry.substr(k));
      expectEntry = e;
    }

    CTString text(source.c_str());
    CTString value;
    int found = -1;
    // The text is read without removal first, so the same object can then serve for the removal
    // with its contents still intact.
    CStringParameter::s_bGetParameterValue(&value, &found, &text, L"SSL CA", 0);
    ASSERT_EQ(found == 1, expectFound);
    ASSERT_EQ(std::wstring(value.pszGet()), expectValue);
    ASSERT_STREQ(text.pszGet(), source.c_str()) << "reading without removal changes nothing";

    CStringParameter::s_bGetParameterValue(&value, &found, &text, L"SSL CA", 1);
    if (!expectFound) {
      ASSERT_STREQ(text.pszGet(), source.c_str());
    } else {
      // What is left holds every other non-blank entry, in order.
      std::wstring others;
      // Gathers the non-blank characters of all entries but the one that was read, in their order.
      for (size_t e = 0; e < entries.size(); ++e) {
        if (e == expectEntry) continue;
        for (wchar_t c : entries[e])
          if (c != L' ') others += c;
        others += L';';
      }
      std::wstring left;
      for (const wchar_t* c = text.pszGet(); *c != 0; ++c)
        if (*c != L' ') left += *c;
      // Separators are dropped on both sides as well, because a removal may also take blanks and
      // ';' at the front. For "x;ssl ca=1; Key" both sides become "xKey".
      std::wstring othersTrimmed, leftTrimmed;
      for (wchar_t c : others) if (c != L';') othersTrimmed += c;
      for (wchar_t c : left) if (c != L';') leftTrimmed += c;
      ASSERT_EQ(leftTrimmed, othersTrimmed) << "only the entry read leaves the text";
    }

    CTString replaced(source.c_str());
    // Works on a fresh copy. Whether the entry is replaced or appended, it must be found
    // afterwards; if the name occurs twice, both calls must mean the first one.
    CStringParameter::s_bReplaceParameterValue(&replaced, L"/new/ca.pem", L"SSL CA");
    CStringParameter::s_bGetParameterValue(&value, &found, &replaced, L"SSL CA", 0);
    ASSERT_EQ(found, 1);
    // The new value has no ';' and no blank at its edges, so it must read back unchanged.
    ASSERT_STREQ(value.pszGet(), L"/new/ca.pem");
  }
}

}  // namespace
