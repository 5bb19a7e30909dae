#include <gtest/gtest.h>

#include <string>

#include "sql/escapement.h"

namespace {

TEST(EscapementTest, SqlWhiteSpaceIsTabLineFeedReturnAndSpaceOnly) {
  for (wchar_t c : {L'\t', L'\n', L'\r', L' '}) EXPECT_EQ(s_bEspaceSQL(c), 1) << int(c);
  for (wchar_t c : {L'\0', L'\v', L'\f', L'a', L'_', wchar_t(0xA0), wchar_t(0x3000)}) EXPECT_EQ(s_bEspaceSQL(c), 0) << int(c);
}

struct PurgeCase {
  const wchar_t* text;
  const wchar_t* expected;
};

TEST(EscapementTest, PurgeKeepsTheEscapedCharacterAsItStands) {
  const PurgeCase cases[] = {
      {L"", L""},
      {L"plain", L"plain"},
      {L"a\\'b", L"a'b"},
      {L"\\\\", L"\\"},
      {L"\\\\\\'", L"\\'"},
      {L"tail\\", L"tail"},
      {L"\\n", L"n"},
      {L"x\\%y\\_z", L"x%y_z"},
  };
  for (const PurgeCase& c : cases) {
    std::wstring text = c.text;
    PurgeEscapeBackSlash(text.data());
    EXPECT_EQ(std::wstring(text.c_str()), c.expected) << "input " << testing::PrintToString(std::wstring(c.text));
  }
  PurgeEscapeBackSlash(nullptr);
}

}  // namespace
