// The owned wide text from code-page text, numbers and temporary file names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "DynStrFixture.h"
#include "TstringTestAccess.h"
#include "runtime/Tstring.h"
#include "runtime/xEmulUnicode.h"

namespace {

// Checks the text that reaches the owned wide string from code-page bytes, integers, the dynamic
// string type and generated temporary file names. Strings mostly start as "previous", so text left
// over from before a call would show in the comparison. Utf8 works the other way: it turns a
// generated name back into bytes, so that access and unlink can reach the file on disk.
std::string Utf8(const CTString& s) {
  // One byte more than UTF8ByteLen reports is reserved and dropped again at the end, so the size
  // of the returned std::string leaves out the terminator.
  std::string bytes(UTF8ByteLen(s.pszGet()) + 1, '\0');
  WideToUTF8(bytes.data(), s.pszGet());
  bytes.resize(bytes.size() - 1);
  return bytes;
}

class TstringDynamicStringTest : public DynStrTest {};

TEST_F(TstringDynamicStringTest, SetAndAddTable) {
  const CXYString<wchar_t> dynamic(L"dyn");
  const CXYString<wchar_t> empty;
  CTString s(L"previous");
  s.Set(dynamic);
  EXPECT_EQ(std::wstring(s.pszGet()), L"dyn");
  s.Add(&dynamic);
  s.Add(dynamic);
  EXPECT_EQ(std::wstring(s.pszGet()), L"dyndyndyn");
  s.Add(empty);
  s.Add(static_cast<const CXYString<wchar_t>*>(nullptr));
  EXPECT_EQ(std::wstring(s.pszGet()), L"dyndyndyn");
  // Setting an empty dynamic string drops the buffer, while adding one above left "dyndyndyn"
  // alone.
  s.Set(&empty);
  EXPECT_FALSE(HasBuffer(s));
  s.Set(&dynamic);
  EXPECT_EQ(std::wstring(s.pszGet()), L"dyn");
  s.Set(static_cast<const CXYString<wchar_t>*>(nullptr));
  EXPECT_FALSE(HasBuffer(s));
  s.Add(empty);
  EXPECT_FALSE(HasBuffer(s));
}

TEST(TstringConversionTest, CodePageTable) {
  struct {
    const char* name;
    const char* text;
    int n;
    unsigned codePage;
    std::wstring expected;
  } cases[] = {
      {"Windows-1252", "caf\xE9 \x80", -1, 1252, L"caf\u00E9 \u20AC"},
      {"UTF-8", "caf\xC3\xA9", -1, 65001, L"caf\u00E9"},
      {"beyond U+FFFF", "\xF0\x9F\x98\x80!", -1, 65001, L"\U0001F600!"},
      {"high bytes widen unsigned", "\xFF\x80", -1, 28591, L"\u00FF\u0080"},
      {"first n bytes", "abcdef", 3, 1252, L"abc"},
      {"n beyond the text", "ab", 10, 1252, L"ab"},
      {"n = 0", "abc", 0, 1252, L""},
      {"n below -1", "abc", -2, 1252, L""},
      {"null", nullptr, -1, 1252, L""},
      {"empty", "", -1, 65001, L""},
  };
  for (const auto& c : cases) {
    CTString s(L"previous");
    // The count is in bytes: -1 takes the whole text, 3 takes "abc" from "abcdef", and 0 or -2
    // gives an empty string.
    s.SetANSIEx(c.text, c.n, c.codePage);
    EXPECT_EQ(Text(s), c.expected) << c.name;
  }
  // A sequence cut by n never gives more characters than n.
  CTString cut;
  // Two bytes cover the 'a' and only the first byte of the two-byte sequence, so just the leading
  // character and an upper bound on the length are checked.
  cut.SetANSIEx("a\xC3\xA9", 2, 65001);
  EXPECT_LE(cut.nTaille(), 2);
  EXPECT_EQ(cut.cGetChar(0), L'a');
  EXPECT_EQ(Text(CTString("\x80 1252")), L"\u20AC 1252");
  EXPECT_EQ(Text(CTString(static_cast<const char*>(nullptr))), L"");
}

TEST(TstringConversionTest, NumberTable) {
  CTString s(L"previous");
  s.SetI4(INT_MIN);
  EXPECT_EQ(Text(s), L"-2147483648");
  s.SetI8(LONG_MIN);
  EXPECT_EQ(Text(s), L"-9223372036854775808");
  s.SetI8(LONG_MAX);
  EXPECT_EQ(Text(s), L"9223372036854775807");
  s.SetI4(0);
  EXPECT_EQ(Text(s), L"0");
  s.AddI4(-42);
  s.AddI8(7);
  EXPECT_EQ(Text(s), L"0-427");
}

TEST(TstringConversionTest, TemporaryFileNames) {
  for (const wchar_t* prefix : {L"ovtst", L"\u00E9t\u00E9", static_cast<const wchar_t*>(nullptr)}) {
    CTString name;
    name.FichierTemporaire(prefix);
    ASSERT_GT(name.nTaille(), 6);
    if (prefix != nullptr) {
      EXPECT_GE(name.nPos(prefix), 0);
    }
    // The name converts back to the bytes of the file that was created.
    const std::string bytes = Utf8(name);
    EXPECT_EQ(access(bytes.c_str(), F_OK), 0) << bytes;
    CTString other;
    other.FichierTemporaire(prefix);
    EXPECT_FALSE(other == name) << "every call gives a fresh name";
    // The first file is removed only after the second call, so that call has to find a name while
    // the first one is still taken.
    unlink(bytes.c_str());
    unlink(Utf8(other).c_str());
  }
}

}  // namespace
