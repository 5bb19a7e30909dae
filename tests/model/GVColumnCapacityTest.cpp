// Whether a value fits in what its column holds: characters counted as
// code points, bytes in each encoding of a column's character set, binary
// values by their bytes; the limits of the largest columns, which no test
// value reaches, by the check itself.
#include "model/GVColumnCapacity.h"

#include <gtest/gtest.h>

#include <string>

#include "ValueFixture.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"

namespace {

using eUnit = STColumnCapacity::eUnit;
using eEncoding = STColumnCapacity::eEncoding;

class GVColumnCapacityTest : public ValueTest {};

CAny Wide(const std::wstring& text) {
  CAny value;
  value.__SetType(KSTYPE_DSTRW, 0);
  value.m_clIntern.SetValue(text.data(), static_cast<intptr_t>(text.size() * sizeof(wchar_t)));
  return value;
}

TEST_F(GVColumnCapacityTest, ValuesAreMeasuredInTheirColumnsUnit) {
  // 1, 2, 3, 4, 1 and 1 UTF-8 bytes.
  const std::wstring mixed = L"a\u00e9\u20ac\U0001F600" + std::wstring(L"\0b", 2);
  const std::string bytes(10, '\0');
  CAny binary;
  binary.SetBIN(bytes.data(), static_cast<int>(bytes.size()));
  CAny narrow;
  narrow.__SetType(19, 0);
  narrow.m_clIntern.SetValueFromANSI("caf\xe9", 4);
  CAny null = Wide(L"abcdef");
  null.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  const struct Case {
    const char* what;
    CAny value;
    eUnit unit;
    eEncoding encoding;
    uint64_t length;  // in the unit
  } cases[] = {
      {"characters, NULs counted", Wide(mixed), eUnit::kCharacters, eEncoding::kUtf8, 6},
      {"UTF-8 bytes", Wide(mixed), eUnit::kBytes, eEncoding::kUtf8, 12},
      {"UTF-16 bytes", Wide(mixed), eUnit::kBytes, eEncoding::kUtf16, 14},
      {"UCS-2 bytes", Wide(mixed), eUnit::kBytes, eEncoding::kUcs2, 12},
      {"UTF-32 bytes", Wide(mixed), eUnit::kBytes, eEncoding::kUtf32, 24},
      {"one byte a character", Wide(mixed), eUnit::kBytes, eEncoding::kOneByte, 6},
      {"a binary column counts a text's UTF-8 bytes", Wide(mixed), eUnit::kBytes, eEncoding::kBinary, 12},
      {"an 8-bit text's characters", narrow, eUnit::kBytes, eEncoding::kUtf8, 5},
      {"binary bytes", binary, eUnit::kBytes, eEncoding::kBinary, 10},
      {"binary bytes into a text column", binary, eUnit::kBytes, eEncoding::kUtf8, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // At its length the value fits (and is not measured when its stored
    // size shows it); one less and it is refused with its length.
    uint64_t length = 7;
    EXPECT_TRUE(g_bValueFitsColumn(c.value, STColumnCapacity{c.unit, c.encoding, c.length}, &length));
    EXPECT_FALSE(g_bValueFitsColumn(c.value, STColumnCapacity{c.unit, c.encoding, c.length - 1}, &length));
    EXPECT_EQ(length, c.length);
  }
  uint64_t length = 7;
  EXPECT_TRUE(g_bValueFitsColumn(null, STColumnCapacity{eUnit::kCharacters, eEncoding::kUtf8, 1}, &length));
  EXPECT_TRUE(g_bValueFitsColumn(Wide(mixed), STColumnCapacity{}, &length)) << "no limit";
}

// The largest columns hold 4,294,967,295 bytes: the check at that edge.
TEST_F(GVColumnCapacityTest, TheLargestLimitsAtTheirEdge) {
  for (const eEncoding encoding : {eEncoding::kUtf8, eEncoding::kBinary}) {
    const STColumnCapacity capacity{eUnit::kBytes, encoding, 4294967295u};
    EXPECT_TRUE(capacity.bHolds(4294967295u));
    EXPECT_FALSE(capacity.bHolds(4294967296u));
  }
  EXPECT_TRUE(STColumnCapacity{}.bHolds(UINT64_MAX));
}

}  // namespace
