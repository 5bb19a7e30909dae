// Formatting into the owned wide text: printf with the Windows rules, the
// message formatters, and outputs longer than the length estimate.
#include <gtest/gtest.h>

#include <string>

#include "TstringTestAccess.h"
#include "runtime/Tstring.h"
#include "runtime/xmalloc.h"

namespace {

TEST(TstringFormatTest, PrintfTable) {
  const std::wstring longText(5000, L'w');
  struct {
    const char* name;
    int result;
    CTString text;
    std::wstring expected;
  } cases[] = {
      {"mixed", 0, CTString(), L"42-ab"},
      {"narrow text", 0, CTString(), L"narrow"},
      {"long wide text", 0, CTString(), longText},
  };
  cases[0].result = cases[0].text.printf(L"%d-%s", 42, L"ab");
  cases[1].result = cases[1].text.printf(L"%S", "narrow");
  cases[2].result = cases[2].text.printf(L"%s", longText.c_str());
  for (auto& c : cases) {
    EXPECT_EQ(c.result, static_cast<int>(c.expected.size())) << c.name;
    EXPECT_EQ(Text(c.text), c.expected) << c.name;
  }
}

TEST(TstringFormatTest, OutputLongerThanTheEstimate) {
  // %E counts nothing in the estimate, yet each prints a dozen characters.
  CTString s(L"previous");
  const int written = s.printf(L"%E%E%E%E%E%E|%a", 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 1.0);
#ifdef _WIN32  // the Windows C runtime: three exponent digits, a full %a mantissa
  const std::wstring expected =
      L"1.500000E+0002.500000E+0003.500000E+0004.500000E+0005.500000E+0006.500000E+000|0x1.0000000000000p+0";
#else
  const std::wstring expected = L"1.500000E+002.500000E+003.500000E+004.500000E+005.500000E+006.500000E+00|0x1p+0";
#endif
  EXPECT_EQ(written, static_cast<int>(expected.size()));
  EXPECT_EQ(Text(s), expected);
  EXPECT_EQ(s.nTaille(), written);
  // A null narrow text prints more than the one character it is counted for.
  s.printf(L"%S%S%S", static_cast<const char*>(nullptr), static_cast<const char*>(nullptr),
           static_cast<const char*>(nullptr));
  EXPECT_EQ(Text(s), L"(null)(null)(null)");
}

TEST(TstringFormatTest, OwnTextAsFormatOrArgument) {
  CTString s(L"ab");
  EXPECT_EQ(s.printf(L"%s-%s-%s", s.pszGet(), s.pszGet(), s.pszGet()), 8);
  EXPECT_EQ(Text(s), L"ab-ab-ab");
  s = L"<%d>";
  EXPECT_EQ(s.printf(s.pszGet(), 12345), 7);
  EXPECT_EQ(Text(s), L"<12345>");
  EXPECT_EQ(s.AddPrintf(L"%s", s.pszGet()), 7);
  EXPECT_EQ(Text(s), L"<12345><12345>");
}

TEST(TstringFormatTest, EmptyResultAndFailure) {
  CTString s(L"previous");
  EXPECT_EQ(s.printf(L""), 0);
  EXPECT_EQ(Text(s), L"");
  EXPECT_TRUE(HasBuffer(s)) << "an empty result keeps a buffer";
#ifndef _WIN32  // the Windows C runtime runs %n: this failure is the Linux formatter's
  int count = 0;
  s = L"previous";
  EXPECT_EQ(s.printf(L"ab%n", &count), -1);
  EXPECT_FALSE(HasBuffer(s)) << "a failure leaves the string empty without buffer";
#endif
}

TEST(TstringFormatTest, AppendingAndConstructors) {
  CTString s(L"n=");
  EXPECT_EQ(s.AddPrintf(L"%d, %s", 7, L"x"), 4);
  EXPECT_EQ(Text(s), L"n=7, x");
  CTString empty;
  EXPECT_EQ(empty.AddPrintf(L"%03d", 5), 3);
  EXPECT_EQ(Text(empty), L"005");
#ifndef _WIN32  // the Windows C runtime runs %n: this failure is the Linux formatter's
  int count = 0;
  EXPECT_EQ(s.AddPrintf(L"%n", &count), -1);
  EXPECT_EQ(Text(s), L"n=7, x") << "a failed append leaves the string as it was";
#endif

  EXPECT_EQ(Text(CTStringFormat(L"%s=%I64d", L"id", static_cast<long long>(1) << 40)), L"id=1099511627776");
  EXPECT_EQ(Text(CTStringFormatMessage(L"Table %s, %d rows", L"T1", 3)), L"Table T1, 3 rows");
}

TEST(TstringFormatTest, MessageFormatters) {
  CTString s(L"previous");
  EXPECT_EQ(s.FormatMessageW(L"Hello %s %d", L"world", 2), 13u);
  EXPECT_EQ(Text(s), L"Hello world 2");
  EXPECT_EQ(s.FormatMessageWin(L"Hello %1!s!, %2!d!%n", L"you", 12), 15u);
  EXPECT_EQ(Text(s), L"Hello you, 12\r\n");
  EXPECT_EQ(s.FormatMessageWin(L"%2 before %1", L"one", L"two"), 14u);
  EXPECT_EQ(Text(s), L"two before one");
  // Longer than the insert engine's block: the string holds the text it
  // was given, and answers its length.
  const std::wstring longText(70000, L'm');
  const DWORD length = s.FormatMessageWin(L"%1", longText.c_str());
  EXPECT_GT(length, 0u);
  EXPECT_EQ(static_cast<long>(length), s.nTaille());
  EXPECT_EQ(longText.compare(0, length, s.pszGet()), 0);

#ifndef _WIN32  // the failures of the Linux build's own insert engine and formatter
  s = L"kept";
  EXPECT_EQ(s.FormatMessageWin(L"bad %1234 insert", L"x"), 0u);
  EXPECT_EQ(Text(s), L"kept");
  int count = 0;
  EXPECT_EQ(s.FormatMessageW(L"%n", &count), 0u);
  EXPECT_EQ(Text(s), L"kept");
#endif
}

TEST(TstringFormatTest, NoMemory) {
  CTString::ms_pfnResize = [](void*, size_t) -> void* { return nullptr; };
  CTString s;
  EXPECT_EQ(s.printf(L"%d", 5), -1);
  EXPECT_FALSE(HasBuffer(s));
  CTString::ms_pfnResize = XMALLOC_pResize_;
}

}  // namespace
