// Environment variables of the test process, set and removed by the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "runtime/WinApiEnvironment.h"
#include "support/GuardedBuffer.h"
#include "support/HostLocaleTest.h"

namespace {

class EnvironmentTest : public HostLocaleTest {
 protected:
  void TearDown() override {
    unsetenv("OVTEST_ENVIRONMENT");
    HostLocaleTest::TearDown();
  }
};

TEST_F(EnvironmentTest, RoundTripThroughUtf8) {
  const wchar_t* value = L"caf\u00E9 \U0001F600 = x";
  ASSERT_TRUE(SetEnvironmentVariable(L"OVTEST_ENVIRONMENT", value));
  EXPECT_STREQ(getenv("OVTEST_ENVIRONMENT"), "caf\xC3\xA9 \xF0\x9F\x98\x80 = x");
  wchar_t out[32];
  EXPECT_EQ(GetEnvironmentVariableW(L"OVTEST_ENVIRONMENT", out, 32), wcslen(value));
  EXPECT_STREQ(out, value);

  ASSERT_TRUE(SetEnvironmentVariable(L"OVTEST_ENVIRONMENT", L"second"));
  EXPECT_EQ(GetEnvironmentVariableW(L"OVTEST_ENVIRONMENT", out, 32), 6u);
  EXPECT_STREQ(out, L"second");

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
    memset(narrow, 'Z', sizeof narrow);
    EXPECT_EQ(GetEnvironmentVariableA("OVTEST_ENVIRONMENT", narrow, test.count), test.result);
    for (size_t i = test.count; i < sizeof narrow; ++i) ASSERT_EQ(narrow[i], 'Z');
  }
}

TEST_F(EnvironmentTest, NarrowFormsUseTheHostCodePage) {
  ASSERT_EQ(setenv("OVTEST_ENVIRONMENT", "caf\xC3\xA9", 1), 0);
  char out[16];
  EXPECT_EQ(GetEnvironmentVariableA("OVTEST_ENVIRONMENT", out, sizeof out), 4u);
  EXPECT_STREQ(out, "caf\xE9");
  EXPECT_EQ(GetEnvironmentVariableA("OVTEST_MISSING_VARIABLE", out, sizeof out), 0u);
}

TEST_F(EnvironmentTest, RefusesNamesTheSystemCannotHold) {
  EXPECT_FALSE(SetEnvironmentVariable(L"OVTEST=ENVIRONMENT", L"x"));
  EXPECT_FALSE(SetEnvironmentVariable(L"", L"x"));
  EXPECT_FALSE(SetEnvironmentVariable(nullptr, L"x"));
  wchar_t out[4];
  EXPECT_EQ(GetEnvironmentVariableW(nullptr, out, 4), 0u);
}

}  // namespace
