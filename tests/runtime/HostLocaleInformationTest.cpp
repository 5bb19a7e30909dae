// The stand-in host's locale information (HostLocaleInformation): flags,
// count mode, narrow Windows-1252 texts, sort keys, and above all that its
// compare and its map agree, which the driver's name registries rely on.
#include <gtest/gtest.h>

#include <ovhost/HostVm.h>

#include <string>
#include <vector>

namespace {

// Drives one locale object, reached through Locale(), first with small tables of cases and then
// with sweeps over whole character ranges. The four map and compare helpers turn its
// pointer-and-length calls into string calls and pass explicit lengths; tests that need a length
// of -1, a short destination or overlapping buffers call the object directly. Sign reduces compare
// results for the tables. The sweeps tie the two operations together: under one set of flags,
// texts compare equal exactly when their maps are identical.
IInfoLocale* Locale() { return ovhost::LocaleInformation(); }

// Maps in two calls: a null destination of size 0 asks for the length, then a buffer of that
// length is filled. The written count must equal the announced one, so each caller also tests
// count mode.
std::wstring MapW(uint32_t flags, const std::wstring& text) {
  int needed = Locale()->nMapW(0x400, flags, nullptr, 0, text.data(), static_cast<int>(text.size()));
  std::wstring mapped(static_cast<size_t>(needed), L'\0');
  int written = Locale()->nMapW(0x400, flags, mapped.data(), needed, text.data(), static_cast<int>(text.size()));
  EXPECT_EQ(written, needed);
  return mapped;
}

// Same two calls as MapW, but the second count is not checked here; a shorter result would show as
// trailing zero bytes in the returned string. 1036 is 0x40C in decimal.
std::string MapA(uint32_t flags, const std::string& text) {
  int needed = Locale()->nMapA(1036, flags, nullptr, 0, text.data(), static_cast<int>(text.size()));
  std::string mapped(static_cast<size_t>(needed), '\0');
  Locale()->nMapA(1036, flags, mapped.data(), needed, text.data(), static_cast<int>(text.size()));
  return mapped;
}

// The lengths come from size(), so an empty text is passed as length 0 and not as the -1 that
// means zero-terminated.
int CompareW(uint32_t flags, const std::wstring& a, const std::wstring& b) {
  return Locale()->nCompareW(0x400, flags, a.data(), static_cast<int>(a.size()), b.data(),
                             static_cast<int>(b.size()));
}

int CompareA(uint32_t flags, const std::string& a, const std::string& b) {
  return Locale()->nCompareA(1036, flags, a.data(), static_cast<int>(a.size()), b.data(),
                             static_cast<int>(b.size()));
}

// Only exactly 1 counts as greater. Any other non-zero value, 2 included, becomes -1, so a compare
// answering with another positive number fails the tables.
int Sign(int order) { return order == 0 ? 0 : order == 1 ? 1 : -1; }

TEST(HostLocaleInformationTest, ReportsTheWesternInstallation) {
  EXPECT_EQ(Locale()->nGetCodePage(), 1252);
  EXPECT_EQ(Locale()->nGetCharset(), 0);
  EXPECT_EQ(Locale()->nGetLCID(), 0x40C);
  EXPECT_EQ(Locale()->nGetSafeLCID(), 0x40C);
}

// Bit 1 ignores case, 2 accents, 4 spaces and punctuation. Without them accents weigh less than
// letters, so é falls between e and f, and case decides last with capitals first: under flag 2
// "Élève" against "eleve" is settled by the É alone, giving -1. ß is not expanded to ss, hence
// "Straße" differs from "STRASSE" even under 3.
TEST(HostLocaleInformationTest, CompareFlagsTable) {
  struct {
    const wchar_t* a;
    const wchar_t* b;
    uint32_t flags;
    int expected;  // sign
  } cases[] = {
      {L"abc", L"abc", 0, 0},        {L"abc", L"ABC", 0, 1},         {L"abc", L"ABC", 1, 0},
      {L"é", L"e", 0, 1},            {L"é", L"e", 1, 1},             {L"é", L"e", 2, 0},
      {L"Élève", L"eleve", 3, 0},    {L"Élève", L"eleve", 2, -1},     {L"Élève", L"ÉLÈVE", 1, 0},
      {L"a b", L"ab", 0, -1},        {L"a b", L"ab", 4, 0},          {L"a-b.c", L"ABC", 7, 0},
      {L"a", L"B", 0, -1},           {L"e", L"é", 0, -1},            {L"é", L"f", 0, -1},
      {L"A", L"a", 0, -1},           {L"ab", L"abc", 0, -1},         {L"", L"", 3, 0},
      {L"Straße", L"STRASSE", 3, 1}, {L"ŒUVRE", L"œuvre", 1, 0},     {L"Łódź", L"LODZ", 3, 0},
      {L"Ωmega", L"ωMEGA", 1, 0},    {L"\x0416", L"\x0436", 1, 0},   {L"x\xFFFFFFFF", L"x", 3, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareW(c.flags, c.a, c.b)), c.expected) << c.flags;
    // Swapping the operands must flip the sign, and a 0 must stay 0; a sort using this compare
    // depends on that symmetry.
    EXPECT_EQ(Sign(CompareW(c.flags, c.b, c.a)), -c.expected) << c.flags << " reversed";
  }
}

// Flag 2 strips strokes as well as accents (ŁĐØ gives LDO) but leaves the ligatures and ß whole.
// Under 7 all steps combine: "l'été, déjà" loses the apostrophe, comma and space, then accents and
// case, leaving the 8 letters LETEDEJA.
TEST(HostLocaleInformationTest, MapFlagsTable) {
  struct {
    uint32_t flags;
    const wchar_t* text;
    const wchar_t* expected;
  } cases[] = {
      {0x1, L"straße àéç ÿ \x00B5", L"STRAßE ÀÉÇ Ÿ \x039C"},
      {0x100, L"ÀÉ ΩЖ ABC", L"àé ωж abc"},
      {0x101, L"aB", L"AB"},  // upper case wins
      {0x2, L"Àéïõ ŁĐØ ÆŒß", L"Aeio LDO ÆŒß"},
      {0x3, L"Élève Ĳssel", L"ELEVE ĲSSEL"},
      {0x4, L"a, b;\tc!", L"abc"},
      {0x7, L"l'été, déjà", L"LETEDEJA"},
      {0x0, L"Unchanged", L"Unchanged"},
      {0x3, L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(MapW(c.flags, c.text), c.expected) << c.flags;
}

// A source length of -1 means zero-terminated, and the terminator is not counted: "Hello, world"
// gives 12, or 10 once flag 4 drops the comma and the space.
TEST(HostLocaleInformationTest, CountModeAndTerminatedSources) {
  EXPECT_EQ(Locale()->nMapW(0x400, 0x3, nullptr, 0, L"Hello, world", -1), 12);
  EXPECT_EQ(Locale()->nMapW(0x400, 0x7, nullptr, 0, L"Hello, world", -1), 10);
  EXPECT_EQ(Locale()->nMapA(0x400, 0x1, nullptr, 0, "abc", -1), 3);
  EXPECT_EQ(Locale()->nMapCurrentW(0x1, nullptr, 0, L"", -1), 0);
  EXPECT_EQ(Locale()->nSortKeyA(0x400, nullptr, 0, "", -1), 2) << "three empty levels, two separators";
  EXPECT_EQ(Locale()->nCompareW(0x400, 0x3, L"Abc", -1, L"abC", -1), 0);
  EXPECT_EQ(Locale()->nCompareA(0x400, 0x3, "Abc", -1, "ab", 2), 1);
}

// A destination that is too small gets the part that fits, and the return value is the count
// written, here 3 of 6 characters. The filler after it shows any overrun.
TEST(HostLocaleInformationTest, NeverWritesPastTheDestination) {
  wchar_t buffer[6] = {L'#', L'#', L'#', L'#', L'#', L'#'};
  EXPECT_EQ(Locale()->nMapW(0x400, 0x1, buffer, 3, L"abcdef", -1), 3);
  EXPECT_EQ(std::wstring(buffer, 6), L"ABC###") << "no terminator, nothing past the size";
  unsigned char key[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(Locale()->nSortKeyA(0x400, key, 4, "ab", -1), 4);
  EXPECT_EQ(key[4], 0xEE);
}

TEST(HostLocaleInformationTest, MapsInPlace) {
  wchar_t wide[] = L"a, é";
  // Source and destination are the same buffer. Dropping the comma and space shortens 4 characters
  // to 2, so only the first two are checked afterwards.
  EXPECT_EQ(Locale()->nMapCurrentW(0x7, wide, 4, wide, 4), 2);
  EXPECT_EQ(std::wstring(wide, 2), L"AE");
  char narrow[] = "\xE9t\xE9";
  EXPECT_EQ(Locale()->nMapCurrentA(0x1, narrow, 3, narrow, 3), 3);
  EXPECT_STREQ(narrow, "\xC9T\xC9");
  // A key has several levels drawn from the same three letters, so writing the first level over
  // the text must not spoil what the later ones still read. The key built from a separate literal
  // is the reference.
  char key[64] = "abc";
  int length = Locale()->nSortKeyA(0x400, reinterpret_cast<unsigned char*>(key), sizeof key, key, 3);
  unsigned char expected[64] = {};
  // The lengths must match first, because the comparison below uses one length for both buffers.
  ASSERT_EQ(Locale()->nSortKeyA(0x400, expected, sizeof expected, "abc", 3), length);
  EXPECT_EQ(std::string(key, length), std::string(reinterpret_cast<char*>(expected), length));
}

TEST(HostLocaleInformationTest, NarrowTextsAreWindows1252) {
  struct {
    uint32_t flags;
    std::string text;
    std::string expected;
  } cases[] = {
      {0x1, "\xE9t\xE9 \xFF \x9C", "\xC9T\xC9 \x9F \x8C"},  // é ÿ œ to É Ÿ Œ
      {0x100, "\x8A\xC0", "\x9A\xE0"},                      // Š À to š à
      {0x1, "\xB5\xDF", "\xB5\xDF"},                        // µ ß: partners outside the code page
      {0x3, "\xC7\xE0 \x9E", "CA Z"},                       // Ç à ž
      {0x4, "a\x85 b\x80", "ab"},                           // ellipsis, euro sign
  };
  for (const auto& c : cases) EXPECT_EQ(MapA(c.flags, c.text), c.expected) << c.flags;
  EXPECT_EQ(CompareA(0x3, "\xC9l\xE8ve", "ELEVE"), 0);
  EXPECT_EQ(Sign(CompareA(0, "\xE9", "f")), -1) << "é sorts before f, not after every ASCII letter";
  // As bytes 0x80 would come before 0x81. In Windows-1252 it is the euro sign, U+20AC, which sorts
  // after the control character that 0x81 stands for.
  EXPECT_EQ(Sign(CompareA(0, "\x80", "\x81")), 1) << "bytes compare as their characters";
}

// Every BMP character: the map under flags F compares equal to the
// character under F, mapping twice changes nothing, and case and accents
// commute, so equality under F is equality of the maps.
TEST(HostLocaleInformationTest, CompareAndMapAgreeOverTheBmp) {
  // The counter is wider than 16 bits so that it can pass 0xFFFF and end the loop.
  for (uint32_t code = 1; code <= 0xFFFF; ++code) {
    // Surrogates are halves of a pair, not characters of their own.
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    std::wstring text(1, static_cast<wchar_t>(code));
    // Under 7 a space or punctuation mark maps to nothing, so the compare below must find it equal
    // to an empty text.
    for (uint32_t flags : {0x1u, 0x2u, 0x3u, 0x7u}) {
      std::wstring mapped = MapW(flags, text);
      ASSERT_EQ(CompareW(flags, text, mapped), 0) << std::hex << code << " flags " << flags;
      ASSERT_EQ(MapW(flags, mapped), mapped) << std::hex << code << " flags " << flags;
    }
    ASSERT_EQ(MapW(0x1, MapW(0x2, text)), MapW(0x3, text)) << std::hex << code;
  }
}

// The property itself over every pair of the Latin letters supported.
TEST(HostLocaleInformationTest, Flag3EqualityIsMapEqualityForLatinPairs) {
  std::vector<std::wstring> texts;
  std::vector<std::wstring> maps;
  for (uint32_t code = 0x20; code < 0x180; ++code) {
    // Skips the control characters 0x7F to 0x9F, leaving 319 characters and 101,761 ordered pairs;
    // each map is computed once beforehand.
    if (code >= 0x7F && code < 0xA0) continue;
    texts.emplace_back(1, static_cast<wchar_t>(code));
    maps.push_back(MapW(0x3, texts.back()));
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    for (size_t j = 0; j < texts.size(); ++j) {
      // Compares two truth values, so characters with different maps must also compare unequal,
      // which the sweep over single characters does not test.
      ASSERT_EQ(CompareW(0x3, texts[i], texts[j]) == 0, maps[i] == maps[j])
          << std::hex << static_cast<uint32_t>(texts[i][0]) << " " << static_cast<uint32_t>(texts[j][0]);
    }
  }
}

// Byte 0 takes part too: the length of 1 is passed explicitly, so it is a character here and not a
// terminator.
TEST(HostLocaleInformationTest, Flag3EqualityIsMapEqualityForEveryBytePair) {
  std::vector<std::string> maps;
  for (int byte = 0; byte < 256; ++byte) maps.push_back(MapA(0x3, std::string(1, static_cast<char>(byte))));
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      std::string left(1, static_cast<char>(a));
      std::string right(1, static_cast<char>(b));
      ASSERT_EQ(CompareA(0x3, left, right) == 0, maps[a] == maps[b]) << a << " " << b;
    }
  }
}

TEST(HostLocaleInformationTest, SortKeysOrderAsTheCompare) {
  std::vector<std::string> words = {"", "a", "A", "ab", "\xE0", "\xC0", "b", "abc", "\xE9t\xE9", "ete",
                                    "ETE", "f", "Z", "z", "\x80", "1", "-"};
  auto key = [](const std::string& text) {
    unsigned char buffer[64] = {};
    int length = Locale()->nSortKeyA(0x400, buffer, sizeof buffer, text.data(), static_cast<int>(text.size()));
    return std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(length));
  };
  for (const auto& a : words) {
    for (const auto& b : words) {
      // Keys are ordered as unsigned bytes, and the sign is taken by hand because compare() may
      // return any positive number, which Sign would turn into -1. The key call takes no flags, so
      // its order is matched against a compare with flags 0.
      int keyOrder = key(a).compare(key(b));
      EXPECT_EQ(keyOrder < 0 ? -1 : keyOrder > 0 ? 1 : 0, Sign(CompareA(0, a, b))) << a << " / " << b;
    }
  }
}

}  // namespace
