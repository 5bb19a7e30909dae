// The code-page converters between wide text and the server's code pages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/GVCodePageCnv.h"
#include "runtime/DynStrFixture.h"

namespace {

// Sends wide text out through the IN converter and brings it back through the two OUT converters,
// in UTF-16, UTF-8 and a single-byte page, then checks what each gives for a null source.
class CodePageCnvTest : public DynStrTest {};

TEST_F(CodePageCnvTest, WideTextGoesOutAsUtf16OrInACodePageAndComesBack) {
  const std::wstring text = L"d\u00e9j\u00e0 \U0001F600";
  {
    CGVCodePageCnvIN in(text.c_str(), CGVCodePageCnv::kUTF16);
    ASSERT_TRUE(in.bConvert());
    EXPECT_EQ(in.nGetByteLength(), 14);  // five units and one pair
    CGVCodePageCnvOUTPtr out(in.pszGet(), CGVCodePageCnv::kUTF16, in.nGetByteLength());
    EXPECT_EQ(std::wstring(out.pszGetForZB()), text);
  }
  {
    CGVCodePageCnvIN in(text.c_str(), 65001);
    ASSERT_TRUE(in.bConvert());
    EXPECT_EQ(std::string(in.pszGet()), "d\xC3\xA9j\xC3\xA0 \xF0\x9F\x98\x80");
    CGVCodePageCnvOUT out(in.pszGet(), 65001);
    EXPECT_EQ(std::wstring(out.pszGetForZB()), text);
  }
  {
    // The limit of 3 leaves "déj" of the four characters, one byte each in this page; the 2 on the
    // way back then takes only the bytes of "dé".
    CGVCodePageCnvIN in(L"d\u00e9j\u00e0", 1252, 3);
    ASSERT_TRUE(in.bConvert());
    EXPECT_EQ(std::string(in.pszGet()), "d\xE9j");
    CGVCodePageCnvOUTPtr out(in.pszGet(), 1252, 2);
    EXPECT_EQ(std::wstring(out.pszGetForZB()), L"d\u00e9");
  }
}

TEST_F(CodePageCnvTest, NoSourceGivesAnEmptyTextOrNull) {
  // The two OUT classes differ on a null source: this one gives an empty text, the pointer one
  // null.
  CGVCodePageCnvOUT out(nullptr, 65001);
  EXPECT_STREQ(out.pszGetForZB(), L"");
  CGVCodePageCnvOUTPtr pointer(nullptr, 65001, 4);
  EXPECT_EQ(pointer.pszGetForZB(), nullptr);
  CGVCodePageCnvIN in(nullptr, 65001);
  EXPECT_TRUE(in.bConvert());
  EXPECT_EQ(in.nGetByteLength(), 0);
}

}  // namespace
