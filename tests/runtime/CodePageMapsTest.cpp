// Character sets, code pages, languages and nations; the host's conversion
// record; the process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "runtime/CodePageMaps.h"
#include "runtime/ConversionRecord.h"
#include "runtime/ProcessLocale.h"
#include "support/HostLocaleTest.h"

namespace {

// The two directions are not inverses everywhere: charsets 0 and 255 both give code page 1252,
// which goes back to 0. What has no counterpart also differs: a charset gives code page 0, as 1
// does, while a code page gives charset -1, as 437 does. Code page 0 itself gives 127.
TEST(CodePageMapsTest, CharsetsAndCodePages) {
  struct {
    int charset;
    DWORD codepage;
  } toCodePage[] = {{0, 1252},   {255, 1252}, {128, 932},  {129, 949},    {130, 1361}, {134, 936},
                    {136, 950},  {161, 1253}, {162, 1254}, {163, 1258},   {177, 1255}, {178, 1256},
                    {186, 1257}, {204, 1251}, {222, 874},  {238, 1250},   {65001, 65001}, {127, 0},
                    {1, 0}};
  for (const auto& c : toCodePage) EXPECT_EQ(dwGetCodePageFromCharset(c.charset), c.codepage) << c.charset;

  struct {
    int codepage;
    int charset;
  } toCharset[] = {{0, 127},    {874, 222},  {932, 128},  {936, 134},  {949, 129},     {950, 136},
                   {1250, 238}, {1251, 204}, {1252, 0},   {1253, 161}, {1254, 162},    {1255, 177},
                   {1256, 178}, {1257, 186}, {1258, 163}, {1361, 130}, {65001, 65001}, {437, -1}};
  for (const auto& c : toCharset) EXPECT_EQ(nGetCharsetFromCodePage(c.codepage), c.charset) << c.codepage;
}

// For 134, 136 and 204 the answer carries a sublanguage above the low ten bits, as in 2052 = 4 +
// (2 << 10); the other nonzero answers are a primary language alone. A charset tied to no language
// gives 0, and 129 and 130 share 18.
TEST(CodePageMapsTest, LanguagesOfCharsets) {
  struct {
    int charset;
    WORD language;
  } cases[] = {{128, 17}, {129, 18}, {130, 18}, {134, 2052}, {136, 1028}, {161, 8},  {162, 31},
               {163, 42}, {177, 13}, {178, 1},  {186, 37},   {204, 1049}, {222, 30}, {238, 21},
               {0, 0},    {131, 0},  {239, 0},  {127, 0}};
  for (const auto& c : cases) EXPECT_EQ(wGetLanguageID(c.charset), c.language) << c.charset;
}

// The primary language fills the low ten bits, so it must stay below 1024 or it would run into the
// sublanguage: Language(4, 2) is 4 | 2048 = 2052.
LANGID Language(int primary, int sublanguage) { return static_cast<LANGID>(primary | (sublanguage << 10)); }

// Primary languages 4, 26 and 67 appear with two sublanguages because the primary alone does not
// settle their charset: (26, 2) gives 238 but (26, 3) gives 204.
TEST(CodePageMapsTest, CharsetsOfLanguages) {
  struct {
    LANGID language;
    int charset;
  } cases[] = {
      {Language(1, 1), 178},  {Language(4, 1), 136},  {Language(4, 2), 134},  {Language(8, 1), 161},
      {Language(13, 1), 177}, {Language(17, 1), 128}, {Language(18, 1), 129}, {Language(26, 3), 204},
      {Language(26, 2), 238}, {Language(2, 1), 204},  {Language(25, 1), 204}, {Language(34, 1), 204},
      {Language(35, 1), 204}, {Language(30, 1), 222}, {Language(31, 1), 162}, {Language(37, 1), 186},
      {Language(39, 1), 186}, {Language(42, 1), 163}, {Language(43, 1), 65001}, {Language(55, 1), 65001},
      {Language(67, 2), 204}, {Language(67, 1), 238}, {Language(5, 1), 238},  {Language(47, 1), 238},
      {Language(12, 1), 0},   {Language(9, 1), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nGetCharsetFromLanguage(c.language), c.charset) << c.language;
    // Both lookups must give the same charset, so a change to one has to be made in the other.
    EXPECT_EQ(GetCharSetFromLanguageID(c.language), c.charset) << c.language;
  }
}

// Sublanguages may split a language into several nations or share one: (9, 1) gives 2, while (9,
// 2) and (9, 7) both give 3. A pair without a nation gives 0, not -1.
TEST(CodePageMapsTest, NationsOfLanguages) {
  struct {
    int primary;
    int sublanguage;
    int nation;
  } cases[] = {{9, 6, 30},  {9, 1, 2},   {9, 2, 3},   {9, 3, 4},   {9, 7, 3},   {12, 3, 9},  {12, 1, 5},
               {90, 0, 0},  {4, 1, 22},  {4, 2, 23},  {22, 1, 15}, {22, 2, 14}, {26, 2, 36}, {26, 3, 36},
               {26, 1, 25}, {7, 1, 1},   {89, 0, 49}, {23, 1, 0},  {0, 0, 0},   {70, 1, 48}, {57, 1, 50}};
  for (const auto& c : cases) {
    EXPECT_EQ(nLangueVersNation(c.primary, c.sublanguage), c.nation) << c.primary << "/" << c.sublanguage;
  }
}

// Matching is case-sensitive, so "EN_gb" fails where "en_GB" gives 3, and an encoding suffix does
// not disturb it. An unrecognised name gives -1, but an empty or null one gives 0.
TEST(CodePageMapsTest, NationsOfLocaleNames) {
  struct {
    const char* name;
    int nation;
  } cases[] = {{"en_GB", 3}, {"sh_YU", 25}, {"hr_HR", 25}, {"xx", -1},  {"EN_gb", -1}, {"fr_FR.UTF-8", 5},
               {"hi_IN", 50}, {"e", -1},    {"", 0},       {nullptr, 0}};
  for (const auto& c : cases) EXPECT_EQ(nLocaleVersNation(c.name), c.nation) << (c.name ? c.name : "null");
}

// The host reports code page 1252 for its current code page.
using ConversionRecordTest = HostLocaleTest;

TEST_F(ConversionRecordTest, AnsiToUnicode) {
  // A marker that differs from both code pages the call can store here, 0 and 1252, so an
  // untouched record can be told from a written one.
  constexpr uint32_t kUnchanged = 4711;
  struct {
    unsigned short type;
    BOOL wantDynamic;
    unsigned short result;
    uint32_t codePage;
    bool marks;
  } cases[] = {
      {18, 1, 19, kUnchanged, false},  {18, 0, 18, kUnchanged, false},  {110, 1, 16, kUnchanged, false},
      {110, 0, 110, kUnchanged, false}, {121, 0, 16, 1252, true},        {122, 1, 16, 1252, true},
      {122, 0, 110, 1252, true},       {126, 0, 16, 0, true},           {127, 0, 110, 0, true},
      {130, 0, 16, 1252, true},        {131, 0, 110, 1252, true},       {131, 1, 16, 1252, true},
      {16, 0, 16, kUnchanged, false},  {200, 1, 200, kUnchanged, false},
  };
  for (const auto& c : cases) {
    for (BOOL markFlags : {0, 1}) {
      // Starting with a bit already set shows that the mark is added to the flags rather than
      // replacing them: 0x1 becomes 0x41.
      uint32_t flags = 0x1;
      STOCAW record{kUnchanged};
      EXPECT_EQ(PrepareConversionAnsiUnicode(c.type, &flags, &record, c.wantDynamic, markFlags), c.result) << c.type;
      EXPECT_EQ(record.nCodePage, c.codePage) << c.type;
      EXPECT_EQ(flags, c.marks && markFlags ? 0x41u : 0x1u) << c.type;
    }
  }
}

// The result is 1 exactly in the rows where a code page is stored; otherwise the record keeps its
// 4711.
TEST_F(ConversionRecordTest, UnicodeToAnsi) {
  struct {
    unsigned short type;
    BOOL result;
    uint32_t codePage;
  } cases[] = {{121, 1, 1252}, {122, 1, 1252}, {126, 1, 0},    {127, 1, 0},
               {130, 1, 1252}, {131, 1, 1252}, {18, 0, 4711}, {19, 0, 4711}};
  for (const auto& c : cases) {
    STOCAW record{4711};
    EXPECT_EQ(PrepareConversionUnicodeAnsi(c.type, &record), c.result) << c.type;
    EXPECT_EQ(record.nCodePage, c.codePage) << c.type;
  }
}

// Each case puts the process locale back as it found it.
class ProcessLocaleTest : public ::testing::Test {
 protected:
  // A null locale only queries. The name is copied because later setlocale calls may overwrite the
  // returned text.
  void SetUp() override { m_saved = std::setlocale(LC_ALL, nullptr); }
  void TearDown() override { std::setlocale(LC_ALL, m_saved.c_str()); }

 private:
  std::string m_saved;
};

TEST_F(ProcessLocaleTest, ChangeLocale) {
  EXPECT_EQ(ChangeLocale(1), 0) << "a character set without a code page";
  EXPECT_NE(ChangeLocale(0), 0) << "a known character set that needs no change";
  EXPECT_NE(ChangeLocale(128), 0);
  // The Windows-style names are not Linux locale names; the answer is the
  // system's, and the locale stays what it was when it refuses.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  // Either answer passes; after a successful change, TearDown restores the locale.
  if (ChangeLocale(204) == 0) {
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), before);
  }
}

TEST_F(ProcessLocaleTest, Utf8ClassificationAndBack) {
  const char* name = SetLocaleUTF8();
  ASSERT_NE(name, nullptr) << "C.utf8 exists on every supported system";
  std::string lower = std::setlocale(LC_CTYPE, nullptr);
  // Systems spell the encoding differently, so case is folded first. The unsigned char cast keeps
  // negative char values out of tolower, where they are undefined.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_TRUE(lower.find("utf8") != std::string::npos || lower.find("utf-8") != std::string::npos) << lower;
  // Unsetting goes to "C", not to the locale in force before SetLocaleUTF8.
  UnsetLocale(LC_CTYPE);
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
}

}  // namespace
