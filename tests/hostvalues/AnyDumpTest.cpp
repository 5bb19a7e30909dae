// The readable text of a host value.
#include <string>
#include <vector>

#include "hostvalues/AnyDump.h"
#include "hostvalues/AnyFixture.h"
#include "runtime/Tstring.h"

namespace {

// Formats into a fresh string and hands back the text whatever the status, so a case can check the
// text written on failure as well as the code. `result` may be null when only the text matters.
std::wstring Dump(const CAny* value, const wchar_t* prefix, int detail, int* result = nullptr) {
  CXYString<wchar_t> out;
  const int r = nGetString(&out, value, prefix, detail);
  if (result != nullptr) *result = r;
  return out.pszGet();
}

TEST_F(AnyTest, DumpTable) {
  BindConversion();
  const size_t W = sizeof(wchar_t);
  struct Case {
    const char* name;
    void (*set)(CAny&);
    int detail;
    std::wstring expected;
    int result;
  } cases[] = {
      {"empty", [](CAny&) {}, 1, L"P:<Empty>", 0},
      {"null int", [](CAny& v) { v.SetI4(1); v.m_clIntern.m_wType |= KSTYPE_FLAG_NULL; }, 1,
       L"P:Type=8, Len=4, Value=<NULL>", 0},
      {"int", [](CAny& v) { v.SetI4(10); }, 1, L"P:Type=8, Len=4, Value=10, Value(binary)=0A000000", 0},
      {"int plain", [](CAny& v) { v.SetI4(10); }, 0, L"P:10", 0},
      {"host flag", [](CAny& v) { v.SetI2(-3); v.m_clIntern.m_wType |= KSTYPE_FLAG_HOST; }, 0, L"P:-3", 0},
      {"ansi", [](CAny& v) { v.__SetType(KSTYPE_DSTRA, 0); v.m_clIntern.SetValue("ab", 2); }, 1,
       L"P:Type=19, Len=3, Value=ab, Value(binary)=616200", 0},
      {"binary", [](CAny& v) { v.SetBIN("ab", 2); }, 1, L"P:Type=28, Len=2, Value=<ERROR>", 150},
      {"no text", [](CAny& v) { v.__SetType(KSTYPE_RECTANGLE, 0); }, 0, L"P:<ERROR>", 150},
  };
  for (const Case& c : cases) {
    CAny value;
    c.set(value);
    int result = -1;
    EXPECT_EQ(Dump(&value, L"P:", c.detail, &result), c.expected) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
  }
  // A one-character wide text: the character and the terminator.
  CAny wide;
  wide.__SetType(KSTYPE_DSTRW, 0);
  wide.m_clIntern.SetValue(L"A", -1);
  const std::wstring text = Dump(&wide, L"", 1);
  // Len counts bytes with the terminator: two characters make 8 bytes where wchar_t has 4, and 4
  // bytes where it has 2.
  EXPECT_EQ(text, L"Type=16, Len=" + std::to_wstring(2 * W) + L", Value=A, Value(binary)=" +
                      (W == 4 ? L"4100000000000000" : L"41000000"));
}

TEST_F(AnyTest, DumpCutsLongDataAndHandlesNoValue) {
  BindConversion();
  EXPECT_EQ(Dump(nullptr, L"P:", 1), L"P:<NULL>");
  CAny empty;
  // A null prefix adds nothing, like an empty one.
  EXPECT_EQ(Dump(&empty, nullptr, 0), L"<Empty>");

  // Texts are converted, so a long ANSI text shows its first 500 bytes.
  std::string long_(600, 'x');
  CAny value;
  value.__SetType(KSTYPE_DSTRA, 0);
  value.m_clIntern.SetValue(long_.c_str(), 600);
  const std::wstring text = Dump(&value, L"", 1);
  const std::wstring marker = L", Value(binary)=(first 500 bytes only) ";
  const size_t at = text.find(marker);
  ASSERT_NE(at, std::wstring::npos);
  // Len stays the full 601, 600 characters plus the terminator, although the byte part is cut.
  EXPECT_EQ(text.substr(0, 24), L"Type=19, Len=601, Value=");
  // Two hex digits for each of the 500 bytes, with nothing after them.
  EXPECT_EQ(text.size() - at - marker.size(), 1000u);

  CTString owned;
  EXPECT_EQ(nGetString(&owned, value, L"", 0), 0);
  // Only the byte part is cut; the value's own text keeps all 600 characters.
  EXPECT_EQ(owned.nTaille(), 600);
  CAny* none = nullptr;
  EXPECT_EQ(nGetString(&owned, none, L"Q", 0), 0);
  // The second call replaces the 600 characters left in `owned`.
  EXPECT_STREQ(owned.pszGet(), L"Q<NULL>");
}

// The fixture's SetUp clears the conversion pointers and nothing binds them here, so even an
// integer has no text.
TEST_F(AnyTest, DumpWithoutTheHostShowsAnError) {
  CAny value;
  value.SetI4(1);
  int result = 0;
  EXPECT_EQ(Dump(&value, L"", 0, &result), L"<ERROR>");
  EXPECT_EQ(result, ANY_ERR_NOT_BOUND);
}

}  // namespace
