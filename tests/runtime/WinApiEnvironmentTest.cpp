// Environment variables of the test process, set and removed by the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "runtime/WinApiEnvironment.h"
#include "support/GuardedBuffer.h"
#include "support/HostLocaleTest.h"

namespace {

class EnvironmentTest : public HostLocaleTest {
 protected:
  void TearDown() override {
    // The environment belongs to the whole process, so a value left behind would reach later
    // tests.
    unsetenv("OVTEST_ENVIRONMENT");
    HostLocaleTest::TearDown();
  }
};

TEST_F(EnvironmentTest, RoundTripThroughUtf8) {
  // Covers a character of two UTF-8 bytes and one of four, and an equals sign, which is allowed in
  // a value though not in a name.
  const wchar_t* value = L"caf\u00E9 \U0001F600 = x";
  ASSERT_TRUE(SetEnvironmentVariable(L"OVTEST_ENVIRONMENT", value));
  EXPECT_STREQ(getenv("OVTEST_ENVIRONMENT"), "caf\xC3\xA9 \xF0\x9F\x98\x80 = x");
  wchar_t out[32];
  // The count is in wide characters without the terminator, not in bytes of the stored UTF-8.
  EXPECT_EQ(GetEnvironmentVariableW(L"OVTEST_ENVIRONMENT", out, 32), wcslen(value));
  EXPECT_STREQ(out, value);

  ASSERT_TRUE(SetEnvironmentVariable(L"OVTEST_ENVIRONMENT", L"second"));
  EXPECT_EQ(GetEnvironmentVariableW(L"OVTEST_ENVIRONMENT", out, 32), 6u);
  EXPECT_STREQ(out, L"second");

  // A null value removes the variable; reading it afterwards returns 0.
  ASSERT_TRUE(SetEnvironmentVariable(L"OVTEST_ENVIRONMENT", nullptr));
  EXPECT_EQ(getenv("OVTEST_ENVIRONMENT"), nullptr);
  EXPECT_EQ(GetEnvironmentVariableW(L"OVTEST_ENVIRONMENT", out, 32), 0u);
}

TEST_F(EnvironmentTest, ShortBuffersGetACutTextAndTheRoomNeeded) {
  ASSERT_EQ(setenv("OVTEST_ENVIRONMENT", "abcdef", 1), 0);
  struct SCase {
    DWORD count;
    DWORD result;
    const wchar_t* text;  // null: nothing written
  };
  // The result has two meanings. When the text fits it is the length without the terminator, 6 for
  // "abcdef"; otherwise it is the room needed with the terminator, 7. A result not below the count
  // therefore means that the text was cut.
  const SCase cases[] = {
      {7, 6, L"abcdef"}, {6, 7, L"abcde"}, {4, 7, L"abc"}, {1, 7, L""}, {0, 7, nullptr},
  };
  for (const SCase& test : cases) {
    SCOPED_TRACE(test.count);
    SGuardedBuffer buffer;
    EXPECT_EQ(GetEnvironmentVariableW(L"OVTEST_ENVIRONMENT", buffer.data, test.count), test.result);
    if (test.text != nullptr) {
      EXPECT_STREQ(buffer.data, test.text);
    }
    EXPECT_TRUE(buffer.bCanariesFrom(test.count));

    char narrow[16];
    // Filled beforehand so that a write past the given count shows up in the loop below.
    memset(narrow, 'Z', sizeof narrow);
    EXPECT_EQ(GetEnvironmentVariableA("OVTEST_ENVIRONMENT", narrow, test.count), test.result);
    for (size_t i = test.count; i < sizeof narrow; ++i) ASSERT_EQ(narrow[i], 'Z');
  }
}

TEST_F(EnvironmentTest, NarrowFormsUseTheHostCodePage) {
  ASSERT_EQ(setenv("OVTEST_ENVIRONMENT", "caf\xC3\xA9", 1), 0);
  char out[16];
  // The environment holds five bytes of UTF-8; in the host's code page the accented letter is the
  // single byte E9, hence four.
  EXPECT_EQ(GetEnvironmentVariableA("OVTEST_ENVIRONMENT", out, sizeof out), 4u);
  EXPECT_STREQ(out, "caf\xE9");
  EXPECT_EQ(GetEnvironmentVariableA("OVTEST_MISSING_VARIABLE", out, sizeof out), 0u);
}

// The stand-in host's locale with another code page.
class CodePageLocale final : public IInfoLocale {
 public:
  explicit CodePageLocale(int codePage) : m_codePage(codePage) {}
  int nGetCharset() override { return Host()->nGetCharset(); }
  // The one answer that differs from the host's; the other methods forward their arguments
  // unchanged.
  int nGetCodePage() override { return m_codePage; }
  int nGetLCID() override { return Host()->nGetLCID(); }
  int nCompareA(int lcid, uint32_t flags, const char* a, int la, const char* b, int lb) override {
    return Host()->nCompareA(lcid, flags, a, la, b, lb);
  }
  int nCompareW(int lcid, uint32_t flags, const wchar_t* a, int la, const wchar_t* b, int lb) override {
    return Host()->nCompareW(lcid, flags, a, la, b, lb);
  }
  int nCompareCharsetA(uint32_t flags, const char* a, int la, const char* b, int lb) override {
    return Host()->nCompareCharsetA(flags, a, la, b, lb);
  }
  int nCompareCharsetW(uint32_t flags, const wchar_t* a, int la, const wchar_t* b, int lb) override {
    return Host()->nCompareCharsetW(flags, a, la, b, lb);
  }
  int nSortKeyA(int lcid, unsigned char* out, int size, const char* in, int n) override {
    return Host()->nSortKeyA(lcid, out, size, in, n);
  }
  int nMapA(int lcid, uint32_t flags, char* out, int size, const char* in, int n) override {
    return Host()->nMapA(lcid, flags, out, size, in, n);
  }
  int nMapW(int lcid, uint32_t flags, wchar_t* out, int size, const wchar_t* in, int n) override {
    return Host()->nMapW(lcid, flags, out, size, in, n);
  }
  int nMapCurrentA(uint32_t flags, char* out, int size, const char* in, int n) override {
    return Host()->nMapCurrentA(flags, out, size, in, n);
  }
  int nMapCurrentW(uint32_t flags, wchar_t* out, int size, const wchar_t* in, int n) override {
    return Host()->nMapCurrentW(flags, out, size, in, n);
  }
  int nGetSafeLCID() override { return Host()->nGetSafeLCID(); }

 private:
  // Asks ovhost directly and not through ms_piInfoLocale, which the test points at this very
  // object: forwarding there would make each method call itself without end.
  static IInfoLocale* Host() { return ovhost::LocaleInformation(); }
  int m_codePage;
};

TEST_F(EnvironmentTest, NarrowValueLongerThanItsUtf8FitsItsScratchArea) {
  // In ISO-2022-JP every switch between kanji and ASCII costs an escape of
  // three bytes: "\u65E5a" takes 4 bytes of UTF-8 and 9 of the code page.
  CodePageLocale locale(50220);
  // The shared pointer now refers to a local object, which has to outlive the narrow conversion
  // made below.
  CInformationLocale::ms_piInfoLocale = &locale;
  std::string utf8;
  // The literal is split because a hexadecimal escape takes every hex digit that follows: written
  // together, the 'a' would become part of "\xA5".
  for (int i = 0; i < 300; ++i) utf8 += "\xE6\x97\xA5" "a";
  ASSERT_EQ(setenv("OVTEST_ENVIRONMENT", utf8.c_str(), 1), 0);
  // Each pair costs 3 bytes of escape, 2 for the kanji, 3 to switch back and 1 for the letter.
  // That makes 2700 bytes from 1200 of UTF-8, so a scratch area sized by the UTF-8 length would be
  // too small.
  const size_t expected = 300 * 9;
  std::string out(expected + 16, 'Z');
  EXPECT_EQ(GetEnvironmentVariableA("OVTEST_ENVIRONMENT", out.data(), static_cast<DWORD>(out.size())), expected);
  EXPECT_EQ(strlen(out.c_str()), expected);
  EXPECT_EQ(out.compare(0, 9, "\x1B$BF|\x1B(Ba"), 0);
  // The last group must be as complete as the first, which rules out a conversion that stopped
  // early.
  EXPECT_EQ(out.compare(expected - 9, 9, "\x1B$BF|\x1B(Ba"), 0);
}

TEST_F(EnvironmentTest, RefusesNamesTheSystemCannotHold) {
  // The system stores each variable as "name=value", so a name containing an equals sign could not
  // be told from its value.
  EXPECT_FALSE(SetEnvironmentVariable(L"OVTEST=ENVIRONMENT", L"x"));
  EXPECT_FALSE(SetEnvironmentVariable(L"", L"x"));
  EXPECT_FALSE(SetEnvironmentVariable(nullptr, L"x"));
  wchar_t out[4];
  EXPECT_EQ(GetEnvironmentVariableW(nullptr, out, 4), 0u);
}

}  // namespace
