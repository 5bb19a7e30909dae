// Memo values compared as the sets of a record compare them: two values of
// one text or binary type holding the same bytes are equal at once, and
// every pair answers as the host's equality of the two values answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostvalues/AnyTypes.h"
#include "model/DriverValueFixture.h"
#include "model/GVCnvVariant.h"
#include "model/GVRecordMemo.h"

namespace {

class RecordMemoTest : public DriverValueTest {
 protected:
  void TearDown() override {
    for (CGVConvertVariant* value : values_) value->nRelease();
    for (CGVRecordMemo* memos : sets_) memos->dwRelease();
    DriverValueTest::TearDown();
  }
  // A memo value holding the maker's value as a host value; type 0: a NULL
  // memo.
  CGVConvertVariant* Memo(const ValueMaker& maker) {
    auto* value = new CGVConvertVariant(error, nullptr);
    value->AddRef();
    values_.push_back(value);
    if (maker.type == 0) {
      value->InitTypeVariantAny(KSTYPE_DSTRW, 0);
      value->SetNull();
      return value;
    }
    value->InitTypeVariantAny(maker.type, 0);
    CAny any;
    Make(any, maker);
    EXPECT_TRUE(value->bSetValue(&any)) << Label(maker);
    return value;
  }
  // A set of one memo slot.
  CGVRecordMemo* Set(CGVConvertVariant* value) {
    auto* memos = new CGVRecordMemo();
    memos->AddRef();
    sets_.push_back(memos);
    EXPECT_TRUE(memos->bCopyMemoValue(0, value));
    return memos;
  }

 private:
  std::vector<CGVConvertVariant*> values_;
  std::vector<CGVRecordMemo*> sets_;
};

}  // namespace

TEST_F(RecordMemoTest, MemoValuesCompareAsTheHostsEquality) {
  const std::wstring longText(100000, L'n');
  const std::wstring longOther = longText.substr(0, longText.size() - 1) + L"m";
  struct Case {
    ValueMaker left;
    ValueMaker right;
  };
  const Case cases[] = {
      {{KSTYPE_DSTRW, L"a note of some length"}, {KSTYPE_DSTRW, L"a note of some length"}},
      {{KSTYPE_DSTRW, L"a note"}, {KSTYPE_DSTRW, L"A NOTE"}},
      {{KSTYPE_DSTRW, L"a note"}, {KSTYPE_DSTRW, L"a note "}},
      {{KSTYPE_DSTRW, L"a note"}, {KSTYPE_DSTRW, L"a notf"}},
      {{KSTYPE_DSTRW, L"\u00e9t\u00e9 \U0001F600"}, {KSTYPE_DSTRW, L"\u00e9t\u00e9 \U0001F600"}},
      {{KSTYPE_DSTRW, L"\u00e9t\u00e9"}, {KSTYPE_DSTRW, L"ete"}},
      {{KSTYPE_DSTRW, L""}, {KSTYPE_DSTRW, L""}},
      {{KSTYPE_DSTRW, L""}, {KSTYPE_DSTRW, L" "}},
      {{KSTYPE_DSTRW, longText.c_str()}, {KSTYPE_DSTRW, longText.c_str()}},
      {{KSTYPE_DSTRW, longText.c_str()}, {KSTYPE_DSTRW, longOther.c_str()}},
      {{KSTYPE_DSTRA, L"abc"}, {KSTYPE_DSTRA, L"abc"}},
      {{KSTYPE_DSTRA, L"abc"}, {KSTYPE_DSTRA, L"ABC"}},
      {{KSTYPE_DSTRA, L"abc"}, {KSTYPE_DSTRW, L"abc"}},
      {{KSTYPE_DSTRA, L""}, {KSTYPE_DSTRW, L""}},
      {{KSTYPE_BIN, L"xyz"}, {KSTYPE_BIN, L"xyz"}},
      {{KSTYPE_BIN, L"xyz"}, {KSTYPE_BIN, L"xyw"}},
      {{KSTYPE_BIN, L"xyz"}, {KSTYPE_BIN, L"xy"}},
      {{KSTYPE_BIN, L""}, {KSTYPE_BIN, L""}},
      {{KSTYPE_BIN, L"xyz"}, {KSTYPE_DSTRA, L"xyz"}},
      {{KSTYPE_I4, L"42"}, {KSTYPE_I4, L"42"}},
      {{KSTYPE_I4, L"42"}, {KSTYPE_I4, L"43"}},
      {{KSTYPE_R8, L"1.5"}, {KSTYPE_R8, L"1.5"}},
      {{0, L""}, {0, L""}},
      {{0, L""}, {KSTYPE_DSTRW, L""}},
      {{0, L""}, {KSTYPE_DSTRW, L"a note"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Label(c.left) .substr(0, 40) + " / " + Label(c.right).substr(0, 40));
    CGVConvertVariant* left = Memo(c.left);
    CGVConvertVariant* right = Memo(c.right);
    // The answer before the byte check: NULL only equals NULL, the rest is
    // the host's equality.
    const bool leftNull = c.left.type == 0;
    const bool rightNull = c.right.type == 0;
    const BOOL expected = leftNull || rightNull ? (leftNull && rightNull ? TRUE : FALSE)
                                                : left->bEqualsGVVariant(right);
    EXPECT_EQ(CGVRecordMemo::g_bEqualValues(left, right), expected);
    EXPECT_EQ(CGVRecordMemo::g_bEqualValues(right, left), expected);
    EXPECT_EQ(CGVRecordMemo::g_bEqualsGVRecordMemo(Set(left), Set(right)), expected);
    EXPECT_TRUE(CGVRecordMemo::g_bEqualValues(left, left));
  }
}
