// Numbers as text and back, and the small text operations beside them.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "runtime/wltype.h"
#include "support/HostLocaleTest.h"
#include "runtime/xmalloc.h"

namespace {

// Checks conversions between numbers and text, version comparison, and the small functions that
// measure, fill, search and copy text. Wide and narrow variants run over the same rows where both
// exist, so they must agree. Tests of functions that return new heap texts wrap the pointer in
// HeapText, which frees it at the end of its scope. Version comparison runs in a fixture of its
// own because it depends on the host locale.
TEST(NumberTextTest, UnsignedAndSignedInEveryBase) {
  struct {
    int64_t value;
    int base;
    const wchar_t* asSigned;
    const wchar_t* asUnsigned;
  } cases[] = {
      {0, 10, L"0", L"0"},
      {-255, 16, L"-ff", L"ffffffffffffff01"},
      {255, 2, L"11111111", L"11111111"},
      {35, 36, L"z", L"z"},
      {INT64_MAX, 10, L"9223372036854775807", L"9223372036854775807"},
      {INT64_MIN, 10, L"-9223372036854775808", L"9223372036854775808"},
      {INT64_MIN, 2, L"-1000000000000000000000000000000000000000000000000000000000000000",
       L"1000000000000000000000000000000000000000000000000000000000000000"},
      {-1, 10, L"-1", L"18446744073709551615"},
      {-1, 2, L"-1", L"1111111111111111111111111111111111111111111111111111111111111111"},
      {100, 1, L"", L""},  // bases outside 2 to 36 write the empty text
      {100, 37, L"", L""},
      {100, 0, L"", L""},
      {100, -16, L"", L""},
  };
  for (const auto& c : cases) {
    // 66 is the longest result: a minus sign, 64 binary digits and the terminator, reached by
    // INT64_MIN in base 2.
    wchar_t wide[66];
    char bytes[66];
    EXPECT_STREQ(_i64towKvr(c.value, wide, c.base), c.asSigned) << c.value << " base " << c.base;
    // The unsigned variants show the two's complement bits: -255 in base 16 is ffffffffffffff01,
    // while the signed ones write a minus sign and the magnitude, -ff.
    EXPECT_STREQ(_ui64towKvr(static_cast<uint64_t>(c.value), wide, c.base), c.asUnsigned);
    EXPECT_STREQ(i64tow(c.value, wide, c.base), c.asSigned);
    EXPECT_STREQ(ltow(c.value, wide, c.base), c.asSigned);
    EXPECT_STREQ(ui64tow(static_cast<uint64_t>(c.value), wide, c.base), c.asUnsigned);
    // The row values survive this cast only where unsigned long has 64 bits.
    EXPECT_STREQ(ultow(static_cast<unsigned long>(c.value), wide, c.base), c.asUnsigned);
    // Digits, letters and the sign are ASCII, so narrowing character by character loses nothing.
    const std::string narrowSigned(c.asSigned, c.asSigned + std::wcslen(c.asSigned));
    const std::string narrowUnsigned(c.asUnsigned, c.asUnsigned + std::wcslen(c.asUnsigned));
    EXPECT_EQ(std::string(_i64toaKvr(c.value, bytes, c.base)), narrowSigned);
    EXPECT_EQ(std::string(i64toa(c.value, bytes, c.base)), narrowSigned);
    EXPECT_EQ(std::string(ltoa(c.value, bytes, c.base)), narrowSigned);
    EXPECT_EQ(std::string(_ui64toaKvr(static_cast<uint64_t>(c.value), bytes, c.base)), narrowUnsigned);
    EXPECT_EQ(std::string(ui64toa(static_cast<uint64_t>(c.value), bytes, c.base)), narrowUnsigned);
    EXPECT_EQ(std::string(ultoa(static_cast<unsigned long>(c.value), bytes, c.base)), narrowUnsigned);
  }
  wchar_t wide[16];
  char bytes[16];
  EXPECT_STREQ(itow(INT_MIN, wide, 10), L"-2147483648");
  // 42 is 5 * 8 + 2, hence -52.
  EXPECT_STREQ(itoa(-42, bytes, 8), "-52");
}

TEST(NumberTextTest, TextToNumbers) {
  struct {
    const wchar_t* text;
    int64_t value;
  } integers[] = {{L"  -123abc", -123}, {L"+42", 42}, {L"9223372036854775807", INT64_MAX},
                  {L"99999999999999999999", INT64_MAX}, {L"-9223372036854775808", INT64_MIN},
                  {L"x1", 0}, {L"", 0}, {nullptr, 0}, {L"1\u4E2D2", 1}};
  // Leading blanks are skipped, a sign is taken, and reading stops at the first other character: "
  // -123abc" gives -123. A value too large stops at INT64_MAX, and null or text without digits
  // gives 0.
  for (const auto& c : integers) EXPECT_EQ(_wtoi64Kvr(c.text), c.value);
  // Only the first 99 characters are read.
  std::wstring longText(99, L'0');
  // The 7 is character 100, just behind the limit, so only zeros are read.
  longText += L"7";
  EXPECT_EQ(_wtoi64Kvr(longText.c_str()), 0);
  EXPECT_DOUBLE_EQ(wtof(L" 2.5e3x"), 2500.0);
  EXPECT_DOUBLE_EQ(wtof(L"-0.125"), -0.125);
  EXPECT_DOUBLE_EQ(wtof(nullptr), 0.0);
}

TEST(NumberTextTest, RealsAsText) {
  struct {
    double value;
    int digits;
    const wchar_t* text;
  } cases[] = {{3.14159, 3, L"3.14"}, {1234567.0, 3, L"1.23e+06"}, {0.5, 10, L"0.5"}, {-2.0, 5, L"-2"},
               {1.0 / 3.0, 1000, L"0.333333333333333315"}};
  for (const auto& c : cases) {
    wchar_t out[32];
    // The count means significant digits: 3.14159 with 3 gives 3.14. A count of 1000 is limited to
    // 18, as the row for one third shows.
    EXPECT_STREQ(_wgcvt(c.value, c.digits, out), c.text) << c.value;
  }
  // The longest text there is still fits its documented bound.
  wchar_t out[26];
  // Sign, first digit, point, 17 more digits and "e-300" make 1 + 1 + 1 + 17 + 5 = 25 characters;
  // the terminator fills the buffer of 26.
  EXPECT_LE(std::wcslen(_wgcvt(-1.2345678901234567e-300, 1000, out)), 25u);
}

TEST(NumberTextTest, HexadecimalDigits) {
  int count = -1;
  EXPECT_EQ(nGetEntierHexa(L"1fZ", &count), 31u);
  // The count tells how many digits were read before the first other character, so a result of 0
  // with count 0 means that there was no number.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(nGetEntierHexa(L"DeadBeef", &count), 0xDEADBEEFu);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(nGetEntierHexa(L"g", &count), 0u);
  EXPECT_EQ(count, 0);
  // U+FF11 is the fullwidth digit one. The count pointer may be null.
  EXPECT_EQ(nGetEntierHexa(L"\uFF11", nullptr), 0u) << "only ASCII digits";
  EXPECT_EQ(nGetEntierHexa4(L"00e9rest"), 0xE9u);
  EXPECT_EQ(nGetEntierHexa4(L"FFFF"), 0xFFFFu);
  EXPECT_EQ(nGetEntierHexa4(L"1A"), 0x1Au) << "never past the end of the text";
}

// Versions compare through the text library, which asks the host locale.
class VersionOrderTest : public HostLocaleTest {};

TEST_F(VersionOrderTest, NaturalOrderOfVersionTexts) {
  struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {{"22.0.2.0", "22.0.10.0", -1}, {"22.0.10.0", "22.0.2.0", 1}, {"1.2", "1.2", 0},
               {"1.02", "1.2", -1},           {"1.2", "1.02", 1},          {"1.02.3", "1.2.4", -1},
               {"1.2a", "1.2", 1},            {"", "1", -1},               {"1", "", 1},
               {nullptr, nullptr, 0},         {"a10", "a9", 1},            {"9", "a", -1}};
  for (const auto& c : cases) {
    // Runs of digits compare as numbers, so 2 comes before 10. When the values are equal, the
    // leading zero decides: 1.02 sorts before 1.2.
    EXPECT_EQ(nCompareVersionModuleA(c.a, c.b), c.order) << (c.a ? c.a : "null") << " " << (c.b ? c.b : "null");
    const std::wstring a = c.a ? std::wstring(c.a, c.a + std::strlen(c.a)) : L"";
    const std::wstring b = c.b ? std::wstring(c.b, c.b + std::strlen(c.b)) : L"";
    // Null is passed on as null and not as the empty text made above, because both are separate
    // inputs.
    EXPECT_EQ(nCompareVersionModule(c.a ? a.c_str() : nullptr, c.b ? b.c_str() : nullptr), c.order);
  }
}

TEST(TextOperationsTest, LengthsFillsCaseAndSearch) {
  EXPECT_EQ(xwcsnlen(L"abcdef", 3), 3u);
  EXPECT_EQ(xwcsnlen(L"ab", 10), 2u);
  EXPECT_EQ(xwcsnlen(L"ab", 0), 0u);
  EXPECT_EQ(xstrnlen("abcdef", 4), 4u);
  EXPECT_EQ(xstrnlen("ab", 0), 0u);

  wchar_t text[] = L"abcd";
  EXPECT_STREQ(wcsnset(text, L'x', 2), L"xxcd");
  // The count of 10 exceeds the text, and filling stops at the terminator.
  EXPECT_STREQ(wcsnset(text, L'y', 10), L"yyyy");
  EXPECT_STREQ(wcsset(text, L'z'), L"zzzz");

  wchar_t wide[] = L"MiXeD 1";
  char bytes[] = "MiXeD 1";
  EXPECT_STREQ(my_struprW(wide), L"MIXED 1");
  EXPECT_STREQ(my_strlwrW(wide), L"mixed 1");
  EXPECT_STREQ(my_struprA(bytes), "MIXED 1");
  EXPECT_STREQ(my_strlwrA(bytes), "mixed 1");

  const char data[] = "abcabd\0xy";
  // The size is 9, without the literal's own terminator. The null at index 6 is ordinary data, so
  // searches go past it and may include it.
  EXPECT_EQ(xmemmem(data, 9, "abd", 3), data + 3);
  EXPECT_EQ(xmemmem(data, 9, "\0x", 2), data + 6);
  EXPECT_EQ(xmemmem(data, 9, "y", 1), data + 8);
  EXPECT_EQ(xmemmem(data, 9, "abe", 3), nullptr);
  // An empty pattern finds nothing, where strstr would return the start.
  EXPECT_EQ(xmemmem(data, 9, "a", 0), nullptr);
  EXPECT_EQ(xmemmem(data, 2, "abc", 3), nullptr);
  EXPECT_EQ(xmemmem(data, 0, "a", 1), nullptr);
  // "abd" starts at index 3 and needs 6 bytes, but only 5 are given.
  EXPECT_EQ(xmemmem(data, 5, "abd", 3), nullptr) << "a match must lie within the data";
}

struct HeapText {
  void* p;
  // Runs also when an ASSERT leaves the test early. A copy of this struct would free the same
  // block twice, so it is only built in place.
  ~HeapText() { XMALLOC_Del_(p); }
};

TEST(TextOperationsTest, NewTexts) {
  HeapText copy{pszWSTR2XSTR(L"abcdef", 3)};
  EXPECT_STREQ(static_cast<wchar_t*>(copy.p), L"abc");
  // Here 0 means the whole text, whereas pszCSTR2XSTR below gives an empty text for 0 and takes -1
  // for the whole.
  HeapText whole{pszXSTR2WSTR(L"abcdef", 0)};
  EXPECT_STREQ(static_cast<wchar_t*>(whole.p), L"abcdef");
  HeapText shortText{pszWSTR2XSTR(L"ab", 10)};
  EXPECT_STREQ(static_cast<wchar_t*>(shortText.p), L"ab");
  // Null in gives null out here; pszCSTR2XSTR and pszXSTR2CSTR return an empty text instead, which
  // must be freed as well.
  EXPECT_EQ(pszWSTR2XSTR(nullptr, 3), nullptr);

  struct {
    const char* text;
    int n;
    UINT codepage;
    const wchar_t* expected;
  } fromAnsi[] = {{"caf\xE9", -1, 1252, L"caf\u00E9"}, {"caf\xE9", 2, 1252, L"ca"},
                  {"\xCF\xF0", 2, 1251, L"\u041F\u0440"}, {"", -1, 1252, L""},
                  {nullptr, -1, 1252, L""},             {"abc", 0, 1252, L""},
                  {"\xC3\xA9", 2, 65001, L"\u00E9"}};
  for (const auto& c : fromAnsi) {
    // The length counts bytes, not characters: in code page 65001 the two bytes C3 A9 become the
    // single character U+00E9.
    HeapText wide{pszCSTR2XSTR(c.text, c.n, c.codepage)};
    ASSERT_NE(wide.p, nullptr);
    EXPECT_STREQ(static_cast<wchar_t*>(wide.p), c.expected);
  }

  HeapText ansi{pszXSTR2CSTR(L"caf\u00E9\u4E2D", -1)};
  // A character that the code page lacks, here U+4E2D, is replaced by a question mark.
  EXPECT_EQ(std::string(static_cast<char*>(ansi.p)), "caf\xE9?");
  HeapText cut{pszXSTR2CSTR(L"caf\u00E9", 2)};
  // Comparing 3 bytes includes the terminator after the cut.
  EXPECT_EQ(std::memcmp(cut.p, "ca\0", 3), 0);
  HeapText none{pszXSTR2CSTR(nullptr, -1)};
  EXPECT_EQ(static_cast<char*>(none.p)[0], '\0');
}

}  // namespace
