// The conversion variant: its kinds, the cast matrix of host values with
// its refusals, texts in buffers (UTF-16 with surrogate pairs, terminators
// kept, the UTF-8 path), comparison by value and copies.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hostvalues/AnyTexts.h"
#include "hostvalues/datetime.h"
#include "model/GVCnvVariant.h"
#include "model/GVItemDescription.h"
#include "model/GVRecordMemo.h"
#include "model/ValueFixture.h"
#include "runtime/STR.h"
#include "runtime/UserErrors.h"
#include "runtime/XYString.h"
#include "runtime/xEmulUnicode.h"
#include "support/AsciiText.h"
#include "support/Utf8Hex.h"

namespace {

class ConvertVariantTest : public ValueTest {
 protected:
  // A value of kind 5 (own buffer) of `type` and `size` bytes.
  CGVConvertVariant* Buffer(unsigned short type, unsigned long size) {
    CGVConvertVariant* value = NewValue();
    EXPECT_TRUE(value->bInitTypeVariantBuffer(type, size));
    return value;
  }
  // A value of kind 1 of `type`.
  CGVConvertVariant* Any(unsigned short type) {
    CGVConvertVariant* value = NewValue();
    value->InitTypeVariantAny(type, 0);
    return value;
  }
  CGVConvertVariant* NewValue() {
    auto* value = new CGVConvertVariant(error, nullptr);
    value->AddRef();
    values_.push_back(value);
    return value;
  }
  void TearDown() override {
    for (CGVConvertVariant* value : values_) value->nRelease();
    values_.clear();
    ValueTest::TearDown();
  }
  static std::wstring TextOf(CGVConvertVariant* value) {
    CAny read;
    EXPECT_TRUE(value->bGetValue(&read));
    return AnyCalcTest::TextOf(read);
  }
  // A column's item description of `itemType`, held by the caller.
  static CGVItemDescription* ColumnItem(const wchar_t* name, int itemType) {
    auto* item = new CGVItemDescription();
    item->AddRef();
    item->bInit(name, L"t", name, 1, 4, itemType, 0, -1, 0, 0, 0, nullptr, nullptr);
    return item;
  }
  // A value made again for a column (the descriptions `host` and
  // `database`) is as `fresh`, a new value made for it: kind, host type,
  // NULL, sizes, no buffer, the descriptions, the value read.
  static void ExpectMadeAsNew(CGVConvertVariant* again, CGVConvertVariant* fresh,
                              const IGVItemDescription* host, const IGVItemDescription* database) {
    EXPECT_EQ(again->eGetVarType(), fresh->eGetVarType());
    EXPECT_EQ(again->nGetKSType(), fresh->nGetKSType());
    EXPECT_EQ(again->bIsNull(), fresh->bIsNull());
    EXPECT_EQ(again->nGetBufferSize(), fresh->nGetBufferSize());
    EXPECT_EQ(again->nGetUsedSize(), fresh->nGetUsedSize());
    EXPECT_EQ(again->pbyGetBuffer(), nullptr);
    EXPECT_EQ(again->piGetItemDescAnalyse(), host);
    EXPECT_EQ(again->piGetItemDescDatabase(), database);
    CAny read, made;
    ASSERT_TRUE(again->bGetValue(&read));
    ASSERT_TRUE(fresh->bGetValue(&made));
    EXPECT_EQ(read.m_clIntern.m_wType, made.m_clIntern.m_wType);
    EXPECT_EQ(AnyCalcTest::TextOf(read), AnyCalcTest::TextOf(made));
  }
  static std::vector<uint16_t> Units(const CGVConvertVariant* value) {
    std::vector<uint16_t> units(value->nGetBufferSize() / 2);
    std::memcpy(units.data(), value->pbyGetBuffer(), units.size() * 2);
    return units;
  }

 private:
  std::vector<CGVConvertVariant*> values_;
};

// An item of a class derived from the driver's, answering its type through
// its slot with another type than its field holds.
class CRetypedItem final : public CGVItemDescription {
 public:
  eGV_ITEMTYPE eGVGetItemType() override { return static_cast<eGV_ITEMTYPE>(GV_IT_MEMOUNICODE); }
};

// The item types a value reports for its descriptions: none (0), the
// driver's own item's type, and a derived class's answer through its slot
// (never its field's), for the host's item, the database's, and the one
// that wins.
TEST_F(ConvertVariantTest, ItemTypesAreTheItemsAnswersForOwnAndDerivedItems) {
  CGVItemDescription* own = ColumnItem(L"own", GV_IT_I4);
  auto* retyped = new CRetypedItem();
  retyped->AddRef();
  retyped->bInit(L"retyped", L"t", L"retyped", 1, 4, GV_IT_I4, 0, -1, 0, 0, 0, nullptr, nullptr);
  const struct {
    IGVItemDescription* host;
    IGVItemDescription* database;
    int hostType, databaseType, type;
  } cases[] = {
      {nullptr, nullptr, GV_IT_EMPTY, GV_IT_EMPTY, GV_IT_EMPTY},
      {own, nullptr, GV_IT_I4, GV_IT_EMPTY, GV_IT_I4},
      {nullptr, own, GV_IT_EMPTY, GV_IT_I4, GV_IT_I4},
      {retyped, own, GV_IT_MEMOUNICODE, GV_IT_I4, GV_IT_MEMOUNICODE},
      {nullptr, retyped, GV_IT_EMPTY, GV_IT_MEMOUNICODE, GV_IT_MEMOUNICODE},
  };
  for (const auto& c : cases) {
    CGVConvertVariant* value = Any(KSTYPE_I4);
    value->SetItemDesc(c.host, c.database);
    EXPECT_EQ(value->eGVGetItemTypeAnalyse(), c.hostType);
    EXPECT_EQ(value->eGVGetItemTypeDatabase(), c.databaseType);
    EXPECT_EQ(value->eGVGetItemType(), c.type);
    value->SetItemDesc(nullptr, nullptr);
  }
  retyped->nRelease();
  own->nRelease();
}

// ---- Cast matrix of host values (set from a host value of another type) ----

struct CastCase {
  unsigned short target;
  ValueMaker source;
  bool accepted;
  const wchar_t* expected;  // the value read back as text when accepted
};

TEST_F(ConvertVariantTest, HostValuesAreCastToTheValueTypeOrRefusedWithUserError53) {
  const CastCase cases[] = {
      {KSTYPE_I4, {KSTYPE_DSTRA, L"123"}, true, L"123"},
      {KSTYPE_I4, {KSTYPE_DSTRW, L"-45"}, true, L"-45"},
      {KSTYPE_I4, {KSTYPE_DSTRA, L"abc"}, false, nullptr},
      {KSTYPE_I8, {KSTYPE_R8, L"12"}, true, L"12"},
      {KSTYPE_UI8, {KSTYPE_DSTRW, L"18446744073709551615"}, true, L"18446744073709551615"},
      {KSTYPE_R8, {KSTYPE_I4, L"5"}, true, L"5"},
      {KSTYPE_CY, {KSTYPE_DSTRW, L"12.5"}, true, L"12.5"},
      {KSTYPE_DSTRW, {KSTYPE_I4, L"77"}, true, L"77"},
      {KSTYPE_DSTRA, {KSTYPE_DSTRW, L"wide"}, true, L"wide"},
      {KSTYPE_DSTRW, {KSTYPE_DSTRA, L"narrow"}, true, L"narrow"},
      {KSTYPE_BOOL, {KSTYPE_I4, L"1"}, true, L"1"},
  };
  for (const CastCase& c : cases) {
    for (int kind = 1; kind <= 5; kind += 4) {
      SCOPED_TRACE(Label(c.source) + " into type " + std::to_string(c.target) + " kind " + std::to_string(kind));
      ClearErrors();
      CGVConvertVariant* value = kind == 1 ? Any(c.target) : Buffer(c.target, 64);
      CAny before;
      Cast(before, KSTYPE_I4, L"7");
      ASSERT_TRUE(value->bSetValue(&before));
      CAny source;
      Make(source, c.source);
      EXPECT_EQ(value->bSetValue(&source), c.accepted ? TRUE : FALSE);
      if (c.accepted) {
        EXPECT_EQ(UserError(), 0u) << Report();
        EXPECT_EQ(AsciiNarrow(TextOf(value)), AsciiNarrow(c.expected));
      } else {
        EXPECT_EQ(UserError(), kUserErrorConversion);
        EXPECT_EQ(error->eGetErrorType(), GV_ERRORTYPE_GENERAL);
        EXPECT_NE(Report().find("IERIREZEZ=12.3"), std::string::npos) << Report();
        // The value keeps what it held.
        EXPECT_EQ(AsciiNarrow(TextOf(value)), "7");
      }
    }
  }
}

TEST_F(ConvertVariantTest, EnumerationAndCombinationValuesTakeTheBytesWithoutCast) {
  CGVConvertVariant* enumeration = Buffer(KSTYPE_OBJET_135, 4);
  CAny number;
  number.SetI4(0x01020304);
  ASSERT_TRUE(enumeration->bSetValue(&number));
  const uint8_t expected[4] = {4, 3, 2, 1};
  EXPECT_EQ(std::memcmp(enumeration->pbyGetBuffer(), expected, 4), 0);

  CGVConvertVariant* combination = Buffer(KSTYPE_OBJET_136, 3);
  CAny bytes;
  bytes.SetBIN("xyz", 3);
  ASSERT_TRUE(combination->bSetValue(&bytes));
  EXPECT_EQ(std::memcmp(combination->pbyGetBuffer(), "xyz", 3), 0);
}

TEST_F(ConvertVariantTest, ADurationTakesATextThroughA64BitCount) {
  CGVConvertVariant* value = Any(KSTYPE_DUREE);
  CAny text;
  Text(text, L"90061001");
  ASSERT_TRUE(value->bSetValue(&text)) << Report();
  CAny read;
  value->bGetValue(&read);
  EXPECT_EQ(read.nGetTypeCode(), KSTYPE_DUREE);
  CAny count(read);
  ASSERT_LT(count.__nCastTo(KSTYPE_I8, nullptr, 1), 100);
  int64_t milliseconds = 0;
  count.nGetINT_64(&milliseconds);
  EXPECT_EQ(milliseconds, 90061001);
}

TEST_F(ConvertVariantTest, ANullOrUntypedSourceMakesTheValueNull) {
  CGVConvertVariant* value = Buffer(KSTYPE_I4, 4);
  CAny number;
  number.SetI4(9);
  ASSERT_TRUE(value->bSetValue(&number));
  CAny none;
  ASSERT_TRUE(value->bSetValue(&none));
  EXPECT_TRUE(value->bIsNull());
}

// ---- Texts in buffers ----

TEST_F(ConvertVariantTest, WideTextInABufferIsUtf16WithSurrogatePairsAndAZeroUnit) {
  // 12 bytes: five units of text and the zero unit.
  CGVConvertVariant* value = Buffer(KSTYPE_DSTRW, 12);
  const std::wstring text = L"a\U0001F600b\U00010348";  // a, pair, b, pair: 6 units
  ASSERT_TRUE(value->bSetValue(text.c_str(), CGVConvertVariant::kToTerminator));
  // The last pair does not fit whole and is left out, never split.
  EXPECT_EQ(Units(value), (std::vector<uint16_t>{0x61, 0xD83D, 0xDE00, 0x62, 0, 0}));
  EXPECT_EQ(value->nGetUsedSize(), 8u);
  EXPECT_EQ(TextOf(value), L"a\U0001F600b");

  CGVConvertVariant* room = Buffer(KSTYPE_DSTRW, 16);
  ASSERT_TRUE(room->bSetValue(text.c_str(), CGVConvertVariant::kToTerminator));
  EXPECT_EQ(TextOf(room), text);
}

TEST_F(ConvertVariantTest, AnsiTextInABufferKeepsItsTerminator) {
  CGVConvertVariant* value = Buffer(KSTYPE_DSTRA, 6);
  ASSERT_TRUE(value->bSetValue("ABCDEFGH", CGVConvertVariant::kToTerminator));
  EXPECT_EQ(std::memcmp(value->pbyGetBuffer(), "ABCDE\0", 6), 0);
  EXPECT_EQ(TextOf(value), L"ABCDE");
}

TEST_F(ConvertVariantTest, Utf8TextGoesIntoTheHostCodePageAndKeepsItsTerminator) {
  // The server's UTF-8 into a 1252 host text: é is one byte there.
  CGVConvertVariant* value = Buffer(KSTYPE_DSTRA, 4);
  ASSERT_TRUE(value->_bSetValue("\xC3\xA9t\xC3\xA9s", 7, 65001));
  const uint8_t expected[4] = {0xE9, 't', 0xE9, 0};
  EXPECT_EQ(std::memcmp(value->pbyGetBuffer(), expected, 4), 0);

  CGVConvertVariant* wide = Buffer(KSTYPE_DSTRW, 8);
  ASSERT_TRUE(wide->_bSetValue("\xF0\x9F\x98\x80", 4, 65001));
  EXPECT_EQ(Units(wide), (std::vector<uint16_t>{0xD83D, 0xDE00, 0, 0}));
}

// The server's UTF-8 goes into a wide buffer as the UTF-16 units the code
// page's converter gives, whichever way the value takes: well-formed texts
// that fit, malformed ones, texts that fill the buffer exactly, a NUL
// inside; a text that overflows it is refused (user error 760106), never
// cut. A text refused leaves the buffer as it was.
TEST_F(ConvertVariantTest, ServerUtf8InAWideBufferHasTheConvertersUnits) {
  const std::vector<std::string> texts = {
      "plain", "name \xC3\xA9t\xC3\xA9 42", "\xE5\x8C\x97\xE4\xBA\xAC", "a\xF0\x9F\x98\x80" "b",
      "\xEF\xBB\xBF" "bom", "\xEF\xBF\xBE\xEF\xBF\xBF", std::string("nul\0inside", 10), "\xF4\x8F\xBF\xBF",
      "bad \x80 byte", "\xC0\x80", "\xED\xA0\x80", "\xF5\x80\x80\x80", "cut \xE2\x82", "\xC3",
      "0123456789", "012345678\xF0\x9F\x98\x80", "abcdefghijklmnop"};
  for (const unsigned long size : {2ul, 4ul, 20ul, 22ul, 64ul}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE("size " + std::to_string(size) + ", text of " + std::to_string(text.size()) + " bytes");
      const unsigned long capacity = size / 2 - 1;
      std::vector<uint16_t> expected(size / 2, 0);
      const int written =
          capacity == 0 ? 0
                        : MultiByteToUTF16(65001, 0, text.data(), static_cast<int>(text.size()),
                                           reinterpret_cast<unsigned short*>(expected.data()), static_cast<int>(capacity));
      CGVConvertVariant* value = Buffer(KSTYPE_DSTRW, size);
      ASSERT_TRUE(value->bSetValue(L"x", CGVConvertVariant::kToTerminator));
      const std::vector<uint16_t> before = Units(value);
      const BOOL set = value->bSetValueDB(text.data(), text.size(), 65001);
      const int needed = MultiByteToUTF16(65001, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
      if (needed > static_cast<int>(capacity)) {
        EXPECT_FALSE(set);
        EXPECT_EQ(UserError(), kUserErrorValueLongerThanItem) << Report();
        EXPECT_EQ(Units(value), before);
        ClearErrors();
        continue;
      }
      if (written <= 0 && capacity > 0) {
        EXPECT_FALSE(set);
        EXPECT_EQ(Units(value), before);
        continue;
      }
      ASSERT_TRUE(set) << Report();
      for (size_t i = static_cast<size_t>(written > 0 ? written : 0); i < expected.size(); ++i) expected[i] = 0;
      EXPECT_EQ(Units(value), expected);
      EXPECT_EQ(value->nGetUsedSize(), static_cast<unsigned long>(written > 0 ? written : 0) * 2);
    }
  }
  // A value of its own (kind 1) takes the characters the converter gives,
  // written into the text it holds; a copy taken before keeps its text.
  CGVConvertVariant* own = Any(KSTYPE_DSTRW);
  for (const std::string& text : texts) {
    SCOPED_TRACE("own value, text of " + std::to_string(text.size()) + " bytes");
    CXYString<wchar_t> expected;
    const int made = expected.nConversion(text.data(), static_cast<int>(text.size()), 65001);
    ASSERT_TRUE(own->bSetValueDB("before", 6, 65001));
    CAny before;
    ASSERT_TRUE(own->bGetValue(&before));
    const BOOL set = own->bSetValueDB(text.data(), text.size(), 65001);
    EXPECT_EQ(AnyCalcTest::TextOf(before), L"before");
    if (made != 0 || expected.bEstVide()) {
      EXPECT_FALSE(set);
      EXPECT_EQ(TextOf(own), L"before");
      continue;
    }
    ASSERT_TRUE(set) << Report();
    EXPECT_FALSE(own->bIsNull());
    CAny read;
    ASSERT_TRUE(own->bGetValue(&read));
    ASSERT_EQ(read.nGetTypeCode(), KSTYPE_DSTRW);
    const CXYString<wchar_t>* held = CAny_KSDSTRW::pString(&read.m_clIntern);
    EXPECT_EQ(std::wstring(held->pszGet(), static_cast<size_t>(held->nGetLongueur())),
              std::wstring(expected.pszGet(), static_cast<size_t>(expected.nGetLongueur())));
    EXPECT_EQ(held->dwGetFlags(), 0u);
  }
  // After a NULL as well.
  own->SetNull();
  ASSERT_TRUE(own->bSetValueDB("after \xC3\xA9", 8, 65001));
  EXPECT_FALSE(own->bIsNull());
  EXPECT_EQ(TextOf(own), L"after \u00e9");
}

// The server's UTF-8 goes into an ANSI buffer of code page 1252 as the bytes
// the converter gives, up to a NUL, whichever way the value takes (a text
// no longer in UTF-8 than the buffer's room, or one that must be measured):
// letters of the code page, characters it lacks ('?'), malformed sequences,
// texts that fill the buffer exactly; a text whose characters overflow it
// is refused (user error 760106), the buffer as it was.
TEST_F(ConvertVariantTest, ServerUtf8InACodePageBufferHasTheConvertersBytes) {
  // The host code page: the process's, 1252 without one.
  ASSERT_TRUE(STR_nGetCurrentCodePage() == 0 || STR_nGetCurrentCodePage() == 1252);
  const std::vector<std::string> texts = {"plain",
                                          "name \xC3\xA9t\xC3\xA9 42",
                                          "\xE2\x82\xAC \xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D \xC5\x92",
                                          "\xC2\x81\xC2\xA0\xC3\xBF",
                                          "\xE5\x8C\x97\xE4\xBA\xAC",
                                          "a\xF0\x9F\x98\x80"
                                          "b",
                                          std::string("nul\0inside", 10),
                                          "bad \x80 byte",
                                          "\xC0\x80",
                                          "\xED\xA0\x80",
                                          "\xF8\x88\x80\x80\x80",
                                          "cut \xE2\x82",
                                          "\xC3",
                                          "01234",
                                          "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
                                          "abcdefghijklmnopqrst"};
  for (const unsigned long size : {1ul, 2ul, 6ul, 11ul, 21ul}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE("size " + std::to_string(size) + ", text of " + std::to_string(text.size()) + " bytes");
      std::vector<char> converted(text.size() + 1, 0);
      UTF8ToMultiByte(1252, text.data(), static_cast<int>(text.size()), converted.data(),
                      static_cast<int>(converted.size()), 0, nullptr, nullptr);
      const size_t length = std::strlen(converted.data());
      CGVConvertVariant* value = Buffer(KSTYPE_DSTRA, size);
      ASSERT_TRUE(value->bSetValue("x", CGVConvertVariant::kToTerminator));
      const std::vector<unsigned char> before(value->pbyGetBuffer(), value->pbyGetBuffer() + size);
      const BOOL set = value->bSetValueDB(text.data(), text.size(), 65001);
      const std::vector<unsigned char> after(value->pbyGetBuffer(), value->pbyGetBuffer() + size);
      if (length > size - 1) {
        EXPECT_FALSE(set);
        EXPECT_EQ(UserError(), kUserErrorValueLongerThanItem) << Report();
        EXPECT_EQ(after, before);
        ClearErrors();
        continue;
      }
      ASSERT_TRUE(set) << Report();
      std::vector<unsigned char> expected(size, 0);
      std::memcpy(expected.data(), converted.data(), length);
      EXPECT_EQ(after, expected);
      EXPECT_EQ(value->nGetUsedSize(), length);
    }
  }
}

// What a host value shows: its type word, and for a wide text its
// characters and its text's flags word.
struct SShown {
  uint16_t typeWord = 0;
  std::wstring text;
  uint32_t flags = 0;
  bool operator==(const SShown&) const = default;
};

SShown Shown(const CAny& value) {
  SShown shown;
  shown.typeWord = value.m_clIntern.m_wType;
  if ((shown.typeWord & static_cast<uint16_t>(~KSTYPE_FLAGS)) == KSTYPE_DSTRW) {
    const CXYString<wchar_t>* text = CAny_KSDSTRW::pString(&value.m_clIntern);
    shown.text.assign(text->pszGet(), static_cast<size_t>(text->nGetLongueur()));
    shown.flags = text->dwGetFlags();
  } else if ((shown.typeWord & static_cast<uint16_t>(~KSTYPE_FLAGS)) == KSTYPE_DSTRA) {
    // An ANSI text's bytes, each as the character of its value.
    const CXYString<char>* text = CAny_KSDSTRA::pString(&value.m_clIntern);
    for (int i = 0; i < text->nGetLongueur(); ++i) shown.text += static_cast<wchar_t>(static_cast<unsigned char>(text->pszGet()[i]));
    shown.flags = text->dwGetFlags();
  } else if (shown.typeWord == KSTYPE_I4) {
    shown.text = ValueTest::WideTextOf(value);
  }
  return shown;
}

// A server text and whether it is well-formed UTF-8.
struct SServerText {
  std::string bytes;
  bool wellFormed;
  bool null = false;
};

std::vector<SServerText> ServerTexts() {
  std::vector<SServerText> texts = {
      {"", true},
      {"", true, true},
      {"a", true},
      {"name \xC3\xA9t\xC3\xA9 42", true},
      // Two-byte letters that code page 1252 puts among its bytes 0x80 to 0x9F.
      {"\xC5\x92uvre \xC6\x92 \xC5\xA0", true},
      {"\xE5\x8C\x97\xE4\xBA\xAC", true},
      {"a\xF0\x9F\x98\x80" "b", true},
      {"\xEF\xBB\xBF" "bom", true},
      {"\xEF\xBF\xBE\xEF\xBF\xBF", true},
      {std::string("nul\0inside", 10), true},
      {std::string(1, '\0'), true},
      {"\xF4\x8F\xBF\xBF", true},
      {"bad \x80 byte", false},
      {"\xC0\x80", false},
      {"\xED\xA0\x80", false},
      {"\xF5\x80\x80\x80", false},
      {"cut \xE2\x82", false},
      {"\xC3", false},
      {"\xC2\x80", true},
      {"\xDF\xBF", true},
      {"\xC1\xBF", false},
      {"a\xC3" "b", false},
      {"\xC3\xA9\xC3\xA9\xC3", false},
      {"\xC3\xA9\xC3\xC3\xA9", false},
  };
  // ASCII runs of every length around the short-text limit and the
  // eight-byte steps, broken at every position by a two-, three- or
  // four-byte character, a cut sequence or a stray continuation byte.
  const std::pair<const char*, bool> breaks[] = {
      {"\xC3\xA9", true}, {"\xE4\xB8\xAD", true}, {"\xF0\x9F\x98\x80", true}, {"\xE4\xB8", false}, {"\xBF", false}};
  for (size_t length : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 60, 61, 62, 63, 64, 65, 66, 70}) {
    std::string ascii;
    for (size_t i = 0; i < length; ++i) ascii += static_cast<char>('a' + i % 26);
    texts.push_back({ascii, true});
    for (const auto& [piece, wellFormed] : breaks) {
      for (size_t at = 0; at <= length; ++at) texts.push_back({ascii.substr(0, at) + piece + ascii.substr(at), wellFormed});
    }
  }
  // 64 K characters of ASCII runs broken by longer characters, then the
  // same with a bad byte near its start, middle and end.
  std::string runs;
  while (runs.size() < 65536) runs += "a run of plain ASCII words of some length \xC3\xA9 then \xE4\xB8\xAD and \xF0\x9F\x98\x80 ";
  texts.push_back({runs, true});
  for (size_t at : {size_t{3}, runs.size() / 2, runs.size() - 1}) {
    std::string bad = runs;
    bad.insert(bad.begin() + static_cast<std::ptrdiff_t>(at), static_cast<char>(0xFF));
    texts.push_back({bad, false});
  }
  return texts;
}

// The states a caller's host value may be in before a read.
enum class EHeld { kNothing, kInteger, kNoText, kShortText, kLongText, kSharedText, kNullText, kFillerText };
constexpr EHeld kHeldStates[] = {EHeld::kNothing,   EHeld::kInteger,    EHeld::kNoText,   EHeld::kShortText,
                                 EHeld::kLongText,  EHeld::kSharedText, EHeld::kNullText, EHeld::kFillerText};

void Hold(CAny* value, EHeld held, CAny* sharer) {
  *value = CAny();
  switch (held) {
    case EHeld::kNothing:
      break;
    case EHeld::kInteger:
      value->SetI4(5);
      break;
    case EHeld::kNoText:
      value->__SetType(KSTYPE_DSTRW, 0);
      break;
    case EHeld::kShortText:
    case EHeld::kSharedText:
    case EHeld::kNullText:
    case EHeld::kFillerText:
      ValueTest::WideText(*value, L"the previous text");
      if (held == EHeld::kSharedText) *sharer = *value;
      if (held == EHeld::kNullText) value->m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
      if (held == EHeld::kFillerText) CAny_KSDSTRW::pString(&value->m_clIntern)->__SetFlags(STRMEM_FLAG_FILLER);
      break;
    case EHeld::kLongText:
      ValueTest::WideText(*value, std::wstring(300, L'x').c_str());
      break;
  }
}

TEST_F(ConvertVariantTest, ServerTextPutStraightIntoAHostTextMatchesTheGeneralPath) {
  // The general path: the text read into a value of its own, then handed
  // over (what a statement does for a host text); the straight one writes
  // into the caller's value. Both variants keep their state from case to
  // case, so the kept room is exercised in every state it can be in.
  CGVConvertVariant* general = NewValue();
  CGVConvertVariant* straight = NewValue();
  CAny chainGeneral;
  CAny chainStraight;
  int straightTaken = 0;
  for (const SServerText& text : ServerTexts()) {
    const char* bytes = text.null ? nullptr : text.bytes.data();
    const auto n = static_cast<unsigned long>(text.bytes.size());
    SCOPED_TRACE("text of " + std::to_string(n) + " bytes" + (text.null ? " (NULL)" : ""));
    // The converter's reading, the general path's oracle.
    CXYString<wchar_t> converted;
    const int made = n > 0 ? converted.nConversion(bytes, static_cast<int>(n), 65001) : 0;
    for (EHeld held : kHeldStates) {
      SCOPED_TRACE("held state " + std::to_string(static_cast<int>(held)));
      CAny byGeneral;
      CAny byStraight;
      CAny sharerGeneral;
      CAny sharerStraight;
      Hold(&byGeneral, held, &sharerGeneral);
      Hold(&byStraight, held, &sharerStraight);
      general->InitTypeVariantAny(KSTYPE_DSTRW, 0);
      BOOL read = TRUE;
      if (text.null) {
        general->SetNull();
      } else {
        read = general->bSetValueDB(bytes, n, 65001);
      }
      ClearErrors();
      if (read) {
        ASSERT_TRUE(general->bTakeValue(&byGeneral));
      }
      const SShown before = Shown(byStraight);
      const int put = straight->nPutServerText(&byStraight, bytes, n);
      const bool holdsText = held != EHeld::kNothing && held != EHeld::kInteger;
      if (holdsText && (text.null || text.wellFormed)) {
        ASSERT_EQ(put, 1);
        ++straightTaken;
        ASSERT_TRUE(read);
        EXPECT_EQ(Shown(byStraight), Shown(byGeneral));
        if (!text.null && n > 0 && made == 0) {
          EXPECT_EQ(Shown(byStraight).text,
                    std::wstring(converted.pszGet(), static_cast<size_t>(converted.nGetLongueur())));
        }
      } else {
        // The general path decides; the caller's value is as it was.
        EXPECT_EQ(put, -1);
        EXPECT_EQ(Shown(byStraight), before);
      }
      // A text shared with another value is never written through.
      EXPECT_EQ(Shown(sharerStraight), Shown(sharerGeneral));
    }
    // One host value read value after value, as a host program does.
    general->InitTypeVariantAny(KSTYPE_DSTRW, 0);
    const BOOL read = text.null ? (general->SetNull(), TRUE) : general->bSetValueDB(bytes, n, 65001);
    ClearErrors();
    if (!read) continue;
    ASSERT_TRUE(general->bTakeValue(&chainGeneral));
    if (straight->nPutServerText(&chainStraight, bytes, n) < 0) {
      straight->InitTypeVariantAny(KSTYPE_DSTRW, 0);
      if (text.null) {
        straight->SetNull();
      } else {
        ASSERT_TRUE(straight->bSetValueDB(bytes, n, 65001));
      }
      ASSERT_TRUE(straight->bTakeValue(&chainStraight));
    }
    EXPECT_EQ(Shown(chainStraight), Shown(chainGeneral));
  }
  EXPECT_GT(straightTaken, 1000);
}

// All a value shows after a read: its kind, type word, used size, the
// bytes of its buffer and, for a value of its own, the host value.
struct SValueState {
  int kind = 0;
  uint16_t typeWord = 0;
  unsigned long used = 0;
  std::vector<unsigned char> bytes;
  SShown held;
  bool operator==(const SValueState&) const = default;
};

SValueState StateOf(CGVConvertVariant* value) {
  SValueState state;
  state.kind = value->eGetVarType();
  state.typeWord = value->pclGetValue()->m_clIntern.m_wType;
  state.used = value->nGetUsedSize();
  if (value->pbyGetBuffer() != nullptr && value->eGetVarType() != GV_VARTYPE_ANY)
    state.bytes.assign(value->pbyGetBuffer(), value->pbyGetBuffer() + value->nGetBufferSize());
  if (value->eGetVarType() == GV_VARTYPE_ANY) state.held = Shown(*value->pclGetValue());
  return state;
}

TEST_F(ConvertVariantTest, AServerTextBeyondTheKeptRoomsLimitIsReadWholeIntoRoomForItsCharacters) {
  // More than a million characters, beyond what a value keeps aside as
  // room: the text is measured, then written into room for exactly its
  // characters, nothing past it (an end of ASCII then longer characters
  // once was written eight characters at a time).
  const std::string tails[] = {"ab\xC3\xA9\xE2\x82\xAC\xE2\x82\xAC", "\xF0\x9F\x98\x80xyz", "plain ascii end",
                               "abcdefg\xE4\xB8\xAD"};
  for (const std::string& head : {std::string("\xC3\xA9"), std::string("a run of ascii \xC3\xA9 ")}) {
    std::string body;
    while (body.size() < (size_t{1} << 21) + 64) body += head;
    for (const std::string& tail : tails) {
      const std::string text = body + tail;
      SCOPED_TRACE("tail of " + std::to_string(tail.size()) + " bytes");
      CXYString<wchar_t> converted;
      ASSERT_EQ(converted.nConversion(text.data(), static_cast<int>(text.size()), 65001), 0);
      CGVConvertVariant* value = Any(KSTYPE_DSTRW);
      ASSERT_TRUE(value->bSetValueDB(text.data(), static_cast<unsigned long>(text.size()), 65001));
      EXPECT_TRUE(TextOf(value) == std::wstring(converted.pszGet(), static_cast<size_t>(converted.nGetLongueur())));
    }
  }
}

TEST_F(ConvertVariantTest, ServerUtf8PutStraightMatchesTheServerTextReading) {
  // A pair of values for each target, one read by bSetValueDB, the other by
  // nPutUtf8Text (bSetValueDB where it answers -1), text after text: the
  // same answer, error and state every time, the kept room included.
  struct STarget {
    const char* label;
    // 1: a value of its own; 2: one not read yet; 3, 4: bytes lent (a
    // record's item, a caller's); 5: an own buffer
    int kind;
    unsigned short type;
    unsigned long size;
    bool straight;  // whether nPutUtf8Text may set it
  };
  const STarget targets[] = {
      {"own wide text", 1, KSTYPE_DSTRW, 0, true},
      // An ANSI text in the host code page (1252), its room reused.
      {"own ANSI text", 1, KSTYPE_DSTRA, 0, true},
      {"own wide Pascal text", 1, KSTYPE_PSTRW, 0, false},
      {"own integer", 1, KSTYPE_I4, 0, false},
      {"own wide text not read yet", 2, KSTYPE_DSTRW, 0, true},
      {"wide buffer of 2 bytes (room for none)", 5, KSTYPE_DSTRW, 2, false},
      {"wide buffer of 4 bytes", 5, KSTYPE_DSTRW, 4, true},
      {"wide buffer of 22 bytes", 5, KSTYPE_DSTRW, 22, true},
      {"wide buffer of 130 bytes", 5, KSTYPE_DSTRW, 130, true},
      {"wide Pascal buffer", 5, KSTYPE_PSTRW, 22, true},
      {"record's wide item", 3, KSTYPE_DSTRW, 22, true},
      {"caller's wide bytes", 4, KSTYPE_DSTRW, 22, true},
      // An ANSI text in the host code page (1252) whose bytes fit.
      {"record's ANSI item", 3, KSTYPE_DSTRA, 22, true},
      {"wide character buffer", 5, KSTYPE_CARW, 4, true},
      {"ANSI buffer", 5, KSTYPE_DSTRA, 22, true},
      {"ANSI character buffer", 5, KSTYPE_CARA, 4, false},
      {"integer buffer", 5, KSTYPE_I4, 4, false},
      {"date-time buffer", 5, KSTYPE_DATETIME, 8, false},
  };
  for (const STarget& target : targets) {
    SCOPED_TRACE(target.label);
    std::vector<unsigned char> lent[2] = {std::vector<unsigned char>(target.size, 0x5A),
                                          std::vector<unsigned char>(target.size, 0x5A)};
    const auto lend = [&](CGVConvertVariant* value, int which) {
      EXPECT_TRUE(value->bInitTypeVariant(static_cast<eGVVARTYPE>(target.kind), lent[which].data(), target.size,
                                          target.type));
      // A record's item is made ready for the server's texts as a column's is.
      if (target.kind == 3) {
        EXPECT_TRUE(value->bInitBufferDB());
      }
    };
    const auto make = [&](int which) {
      if (target.kind == 1) return Any(target.type);
      if (target.kind == 5) return Buffer(target.type, target.size);
      CGVConvertVariant* value = NewValue();
      lend(value, which);
      return value;
    };
    CGVConvertVariant* general = make(0);
    CGVConvertVariant* straight = make(1);
    int taken = 0;
    int step = 0;
    for (const SServerText& text : ServerTexts()) {
      const char* bytes = text.null ? nullptr : text.bytes.data();
      const auto n = static_cast<unsigned long>(text.bytes.size());
      SCOPED_TRACE("text of " + std::to_string(n) + " bytes" + (text.null ? " (NULL)" : ""));
      // Bytes lent again once an empty text has taken them back.
      if (target.kind == 4 && general->pbyGetBuffer() == nullptr) {
        lend(general, 0);
        lend(straight, 1);
      }
      // Now and then a NULL between two texts, as rows bring them.
      if (++step % 7 == 0) {
        general->SetNull();
        straight->SetNull();
      }
      ClearErrors();
      const BOOL read = general->bSetValueDB(bytes, n, 65001);
      const unsigned generalError = UserError();
      ClearErrors();
      const SValueState before = StateOf(straight);
      const int put = straight->nPutUtf8Text(bytes, n);
      if (put < 0) {
        EXPECT_EQ(StateOf(straight), before);
        EXPECT_EQ(UserError(), 0u);
        EXPECT_EQ(straight->bSetValueDB(bytes, n, 65001), read);
      } else {
        ASSERT_TRUE(target.straight);
        EXPECT_EQ(put, 1);
        EXPECT_TRUE(read);
        ++taken;
      }
      EXPECT_EQ(UserError(), generalError);
      EXPECT_EQ(StateOf(straight), StateOf(general));
    }
    // A target it may set takes the well-formed texts that fit (an ANSI
    // one, the texts whose bytes fit).
    if (target.straight) {
      EXPECT_GT(taken, 0);
    } else {
      EXPECT_EQ(taken, 0);
    }
  }
}

TEST_F(ConvertVariantTest, AsciiServerTextsOfEveryLengthGiveTheConvertersText) {
  // A host text written in place (an ASCII text into the buffer the value
  // holds alone, widened there) against the code page's converter: ASCII of
  // every length up to past the short-text limit (every byte value below
  // 0x80, NUL included), then each with a byte of another kind at every
  // position (a stray continuation byte, the first and last two-byte
  // characters, an overlong one, a first byte without its continuation,
  // a four-byte character, 0xFF); into a caller's text whose room is one short, exact, one
  // more, shared with another value, or none, each text given in memory of
  // its exact size. A text that is not well formed is left to the general
  // path, the caller's value as it was; a shared text is never written
  // through. One value of its
  // own also reads them all, one after the other, as a browse reads a memo.
  CGVConvertVariant* straight = NewValue();
  CGVConvertVariant* own = NewValue();
  own->InitTypeVariantAny(KSTYPE_DSTRW, 0);
  const std::pair<std::string, bool> others[] = {
      {"", true},          {"\x80", false},     {"\xC3\xA9", true}, {"\xFF", false}, {"\xF0\x9F\x98\x80", true},
      {"\xC2\x80", true}, {"\xDF\xBF", true}, {"\xC1\xBF", false}, {"\xC3", false}};
  for (size_t length = 1; length <= 70; ++length) {
    std::string ascii;
    for (size_t i = 0; i < length; ++i) ascii += static_cast<char>((i * 37 + length) % 128);
    for (const auto& [other, wellFormed] : others) {
      for (size_t at = 0; at <= (other.empty() ? 0 : length); ++at) {
        std::string text = ascii;
        text.insert(at, other);
        const size_t n = text.size();
        SCOPED_TRACE(std::to_string(length) + " ASCII bytes, " + std::to_string(other.size()) +
                     " other at " + std::to_string(at));
        const std::unique_ptr<char[]> exact(new char[n]);
        std::memcpy(exact.get(), text.data(), n);
        // The converter's reading, the oracle.
        CXYString<wchar_t> converted;
        const bool converts = converted.nConversion(exact.get(), static_cast<int>(n), 65001) == 0 &&
                              converted.nGetLongueur() > 0;
        const std::wstring expected =
            converts ? std::wstring(converted.pszGet(), static_cast<size_t>(converted.nGetLongueur())) : L"";
        for (const size_t held : {n - 1, n, n + 1, size_t{0}}) {
          for (const bool shared : {false, true}) {
            SCOPED_TRACE("caller's text of " + std::to_string(held) + (shared ? ", shared" : ""));
            CAny target;
            CAny sharer;
            target.__SetType(KSTYPE_DSTRW, 0);
            if (held > 0) ValueTest::WideText(target, std::wstring(held, L'p').c_str());
            if (shared) sharer = target;
            const SShown before = Shown(target);
            const int put = straight->nPutServerText(&target, exact.get(), static_cast<unsigned long>(n));
            if (wellFormed) {
              ASSERT_TRUE(converts);
              ASSERT_EQ(put, 1);
              EXPECT_EQ(Shown(target).text, expected);
              EXPECT_EQ(Shown(target).flags, 0u);
            } else {
              // The general path decides; the caller's value is as it was.
              EXPECT_EQ(put, -1);
              EXPECT_EQ(Shown(target), before);
            }
            if (shared) {
              EXPECT_EQ(Shown(sharer), before);
            }
          }
        }
        CAny previous;
        ASSERT_TRUE(own->bGetValue(&previous));
        const SShown ownBefore = Shown(previous);
        const BOOL read = own->bSetValueDB(exact.get(), static_cast<unsigned long>(n), 65001);
        ClearErrors();
        CAny now;
        ASSERT_TRUE(own->bGetValue(&now));
        if (converts) {
          ASSERT_TRUE(read);
          EXPECT_EQ(Shown(now).text, expected);
        } else {
          EXPECT_FALSE(read);
          EXPECT_EQ(Shown(now), ownBefore);
        }
        // The value read earlier keeps its text.
        EXPECT_EQ(Shown(previous), ownBefore);
      }
    }
  }
}

TEST_F(ConvertVariantTest, ServerTextInARecordsWideItemHasTheConvertersUnits) {
  // The straight decoding into a wide item (on the stack up to 512 bytes,
  // measured first beyond) against the code page's converter, the general
  // path: every text of the table above, into items whose room is one unit
  // short of the text (refused, the item as it was), exactly its units, one
  // more, and far more; the item's bytes before the read are a pattern, so
  // that every byte the read leaves is compared.
  int compared = 0;
  for (const SServerText& text : ServerTexts()) {
    if (text.null || text.bytes.empty()) continue;
    const int n = static_cast<int>(text.bytes.size());
    const int units = MultiByteToUTF16(65001, 0, text.bytes.data(), n, nullptr, 0);
    for (const int room : {units - 1, units, units + 1, units + 600}) {
      if (room < 0) continue;
      SCOPED_TRACE("text of " + std::to_string(n) + " bytes, room for " + std::to_string(room) + " units");
      const unsigned long size = static_cast<unsigned long>(room + 1) * 2;
      std::vector<uint16_t> expected(size / 2, 0);
      const int written = room == 0 ? 0
                                     : MultiByteToUTF16(65001, 0, text.bytes.data(), n,
                                                        reinterpret_cast<unsigned short*>(expected.data()), room);
      CGVConvertVariant* value = Buffer(KSTYPE_DSTRW, size);
      std::memset(value->pbyGetBuffer(), 0xA5, size);
      const std::vector<uint16_t> before = Units(value);
      const BOOL set = value->bSetValueDB(text.bytes.data(), static_cast<unsigned long>(n), 65001);
      ClearErrors();
      if (room < units || (written <= 0 && room > 0)) {
        EXPECT_FALSE(set);
        EXPECT_EQ(Units(value), before);
        continue;
      }
      ASSERT_TRUE(set);
      for (size_t i = static_cast<size_t>(written > 0 ? written : 0); i < expected.size(); ++i) expected[i] = 0;
      EXPECT_EQ(Units(value), expected);
      EXPECT_EQ(value->nGetUsedSize(), static_cast<unsigned long>(written > 0 ? written : 0) * 2);
      ++compared;
    }
  }
  EXPECT_GT(compared, 3000);
}

TEST_F(ConvertVariantTest, ShortServerTextsInARecordsWideItemHaveTheConvertersUnits) {
  // Short texts (read from a zeroed copy, each run of ASCII widened whole)
  // against the code page's converter, the general path: ASCII of every
  // length up to past the short reading's limit, then each with a sequence
  // of another kind at every position (the first and last two-byte
  // characters, two of them in a row, a stray continuation byte, an
  // overlong form, a first byte without its continuation or followed by
  // ASCII, three- and four-byte characters, 0xFF), each text given in memory
  // of its exact size, into items whose room is one unit short, exact and
  // far more; the item's bytes before the read are a pattern. A text the
  // converter refuses, or one unit longer than the room, leaves the item as
  // it was.
  const std::string others[] = {"",     "\xC2\x80", "\xDF\xBF",     "\xC3\xA9\xC3\xA9", "\x80", "\xC1\xBF",
                                "\xC3", "\xC3\x61", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFF"};
  int compared = 0;
  for (size_t length = 0; length <= 34; ++length) {
    std::string ascii;
    for (size_t i = 0; i < length; ++i) ascii += static_cast<char>(1 + (i * 37 + length) % 127);
    for (const std::string& other : others) {
      for (size_t at = 0; at <= (other.empty() ? 0 : length); ++at) {
        std::string text = ascii;
        text.insert(at, other);
        const int n = static_cast<int>(text.size());
        if (n == 0) continue;
        const std::unique_ptr<char[]> exact(new char[static_cast<size_t>(n)]);
        std::memcpy(exact.get(), text.data(), static_cast<size_t>(n));
        const int units = MultiByteToUTF16(65001, 0, exact.get(), n, nullptr, 0);
        for (const int room : {units - 1, units, units + 40}) {
          if (room <= 0) continue;
          SCOPED_TRACE(std::to_string(length) + " ASCII bytes, " + std::to_string(other.size()) +
                       " other at " + std::to_string(at) + ", room for " + std::to_string(room) + " units");
          const unsigned long size = static_cast<unsigned long>(room + 1) * 2;
          std::vector<uint16_t> expected(size / 2, 0);
          const int written = MultiByteToUTF16(65001, 0, exact.get(), n,
                                               reinterpret_cast<unsigned short*>(expected.data()), room);
          CGVConvertVariant* value = Buffer(KSTYPE_DSTRW, size);
          std::memset(value->pbyGetBuffer(), 0xA5, size);
          const std::vector<uint16_t> before = Units(value);
          const BOOL set = value->bSetValueDB(exact.get(), static_cast<unsigned long>(n), 65001);
          ClearErrors();
          if (room < units || written <= 0) {
            EXPECT_FALSE(set);
            EXPECT_EQ(Units(value), before);
            continue;
          }
          ASSERT_TRUE(set);
          for (size_t i = static_cast<size_t>(written); i < expected.size(); ++i) expected[i] = 0;
          EXPECT_EQ(Units(value), expected);
          EXPECT_EQ(value->nGetUsedSize(), static_cast<unsigned long>(written) * 2);
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 10000);
}

TEST_F(ConvertVariantTest, IntegerTextsReadAsFromCharsReadsThem) {
  // The short reading against std::from_chars, the general one, at the
  // limits of both readings and on texts that are not integers.
  const std::string texts[] = {
      "0", "-0", "7", "-7", "00042", "-00042", "123456789012345678", "-123456789012345678",
      "999999999999999999", "1000000000000000000", "9223372036854775807", "-9223372036854775808",
      "9223372036854775808", "-9223372036854775809", "18446744073709551615", "99999999999999999999",
      "0000000000000000000000001", "-0000000000000000000000001", "2147483647", "-2147483648", "",
      "-", "--1", "+1", " 1", "1 ", "1.5", "1e3", "12a", "a12", "0x10", std::string("1\0", 2),
      "\xEF\xBC\x91", "-\x80", "/", ":", "-/", "123456789012345678:", "12345678901234567a"};
  for (const std::string& text : texts) {
    SCOPED_TRACE("\"" + text + "\"");
    long long general = 11;
    const std::from_chars_result end = std::from_chars(text.data(), text.data() + text.size(), general);
    const bool generalRead = end.ec == std::errc() && end.ptr == text.data() + text.size();
    long long read = 11;
    const bool shortRead = g_bReadIntegerText(text.data(), static_cast<unsigned long>(text.size()), &read);
    ASSERT_EQ(shortRead, generalRead);
    if (generalRead) {
      EXPECT_EQ(read, general);
    }
  }
}

TEST_F(ConvertVariantTest, ServerDatesAndTimesInAWideBufferAreUtf16) {
  CGVConvertVariant* date = Buffer(KSTYPE_DATEW, 18);
  ASSERT_TRUE(date->bSetValueDB("2024-03-15", 10, 65001));
  EXPECT_EQ(TextOf(date), L"20240315");
  CGVConvertVariant* time = Buffer(KSTYPE_TIMEW, 20);
  ASSERT_TRUE(time->bSetValueDB("10:11:12.345", 12, 65001));
  EXPECT_EQ(TextOf(time), L"101112345");
  // No room for the digits and the zero unit: refused, the buffer kept.
  CGVConvertVariant* small = Buffer(KSTYPE_DATEW, 16);
  EXPECT_FALSE(small->bSetValueDB("2024-03-15", 10, 65001));
  EXPECT_EQ(TextOf(small), L"");
}

TEST_F(ConvertVariantTest, AnEmptyServerTextIsAnEmptyValueNotNull) {
  CGVConvertVariant* value = Buffer(KSTYPE_DSTRA, 5);
  ASSERT_TRUE(value->bSetValue("abcd", CGVConvertVariant::kToTerminator));
  ASSERT_TRUE(value->bSetValueDB("", 0, 65001));
  EXPECT_FALSE(value->bIsNull());
  EXPECT_EQ(std::memcmp(value->pbyGetBuffer(), "\0\0\0\0\0", 5), 0);
}

TEST_F(ConvertVariantTest, BooleansFromServerTextLookAtTheFirstCharacterOnly) {
  const struct {
    const char* text;
    bool expected;
  } cases[] = {{"0", false}, {"F", false}, {"f", false}, {"false", false}, {"", false},
               {"1", true},  {"T", true},  {"true", true}, {"no", true},   {"2", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CGVConvertVariant* value = Buffer(KSTYPE_BOOL, 1);
    value->pbyGetBuffer()[0] = 7;
    ASSERT_TRUE(value->bSetValueDB(c.text, std::strlen(c.text), 65001));
    EXPECT_EQ(value->pbyGetBuffer()[0], c.expected ? 1 : 0);
  }
}

// Server text into a buffer of a record's item: what the item holds goes in
// whole (a binary with its count); one byte or UTF-16 unit more is refused
// with user error 760106 naming the item, the buffer as it was.
TEST_F(ConvertVariantTest, ServerTextsGoWholeIntoTheirBufferOrAreRefused) {
  const struct {
    int itemType;
    int size;
    const char* text;
    const char* refused;  // the lengths the refusal names; null: stored
  } cases[] = {
      {GV_IT_BINAIRE, 10, "01234567", nullptr},
      {GV_IT_BINAIRE, 10, "012345678", "9 bytes"},
      {GV_IT_TEXTE, 6, "abcde", nullptr},
      {GV_IT_TEXTE, 6, "abcdef", "6 bytes"},
      {GV_IT_UNICODE, 8, "a\xF0\x9F\x98\x80", nullptr},
      {GV_IT_UNICODE, 8, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "4 UTF-16 units"},
      {GV_IT_UNICODE, 8, "abcd", "4 UTF-16 units"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " into item type " + std::to_string(c.itemType));
    auto* item = new CGVItemDescription();
    item->AddRef();
    item->bInit(L"narrow", L"t", L"narrow", 1, c.size, c.itemType, 0, -1, 0, 0, 0, nullptr, nullptr);
    std::vector<unsigned char> record(static_cast<size_t>(c.size), 0x77);
    CGVConvertVariant* value = NewValue();
    ASSERT_TRUE(value->bInitTypeVariant(GV_VARTYPE_ZBRECORD, record.data(), static_cast<unsigned long>(c.size), 0));
    value->SetItemDesc(item, nullptr);
    const BOOL set = value->bSetValueDB(c.text, std::strlen(c.text), 65001);
    if (c.refused == nullptr) {
      EXPECT_TRUE(set) << Report();
      EXPECT_EQ(value->nGetUsedSize(), c.itemType == GV_IT_BINAIRE ? 10u : c.itemType == GV_IT_TEXTE ? 5u : 6u);
    } else {
      EXPECT_FALSE(set);
      EXPECT_EQ(UserError(), kUserErrorValueLongerThanItem) << Report();
      EXPECT_NE(Report().find("narrow"), std::string::npos) << Report();
      EXPECT_NE(Report().find(c.refused), std::string::npos) << Report();
      EXPECT_EQ(record, std::vector<unsigned char>(static_cast<size_t>(c.size), 0x77));
      ClearErrors();
    }
    value->ResetVariant();
    item->nRelease();
  }
}

// The same through the wide path (server text already widened): a
// Unicode item holds UTF-16 units, two for a character above U+FFFF, and
// takes the value whole or refuses it.
TEST_F(ConvertVariantTest, WideServerTextsGoWholeIntoAUnicodeItemOrAreRefused) {
  const struct {
    const wchar_t* text;
    unsigned used;        // bytes stored
    const char* refused;  // the lengths the refusal names; null: stored
  } cases[] = {
      {L"abc", 6, nullptr},
      {L"a\U0001F600", 6, nullptr},
      {L"\U0001F600\U0001F600", 0, "4 UTF-16 units"},
      {L"ab\U0001F600", 0, "4 UTF-16 units"},
      {L"abcd", 0, "4 UTF-16 units"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8Of(c.text));
    auto* item = new CGVItemDescription();
    item->AddRef();
    item->bInit(L"narrow", L"t", L"narrow", 1, 8, GV_IT_UNICODE, 0, -1, 0, 0, 0, nullptr, nullptr);
    std::vector<unsigned char> record(8, 0x77);
    CGVConvertVariant* value = NewValue();
    ASSERT_TRUE(value->bInitTypeVariant(GV_VARTYPE_ZBRECORD, record.data(), 8, 0));
    value->SetItemDesc(item, nullptr);
    const BOOL set = value->bSetValueDB(c.text, static_cast<unsigned long>(std::wcslen(c.text)));
    if (c.refused == nullptr) {
      EXPECT_TRUE(set) << Report();
      EXPECT_EQ(value->nGetUsedSize(), c.used);
    } else {
      EXPECT_FALSE(set);
      EXPECT_EQ(UserError(), kUserErrorValueLongerThanItem) << Report();
      EXPECT_NE(Report().find(c.refused), std::string::npos) << Report();
      EXPECT_EQ(record, std::vector<unsigned char>(8, 0x77));
      ClearErrors();
    }
    value->ResetVariant();
    item->nRelease();
  }
}

// The server's bytes of a binary column, given as raw bytes (the way the
// client library's blob columns come), into a binary item's area of a
// record: the count first, the bytes, zeros; what does not fit is cut to
// the area; read back, the value is the bytes stored.
TEST_F(ConvertVariantTest, RawBytesInABinaryItemsAreaKeepTheirCount) {
  const struct {
    const char* bytes;
    unsigned long n;
    uint16_t count;
  } cases[] = {{"\x00\xFF\x80", 3, 3}, {"", 0, 0}, {"0123456789", 10, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    CGVItemDescription* item = ColumnItem(L"vb", GV_IT_BINAIRE);
    std::vector<unsigned char> record(12, 0x77);
    CGVConvertVariant* value = NewValue();
    ASSERT_TRUE(value->bInitTypeVariant(GV_VARTYPE_ZBRECORD, record.data() + 1, 10, 0));
    value->SetItemDesc(item, nullptr);
    ASSERT_TRUE(value->bSetValue(reinterpret_cast<const unsigned char*>(c.bytes), c.n));
    std::string expected(2, '\0');
    std::memcpy(expected.data(), &c.count, 2);
    expected.append(c.bytes, c.count);
    expected.resize(10, '\0');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record.data() + 1), 10), expected);
    EXPECT_EQ(record.front(), 0x77);
    EXPECT_EQ(record.back(), 0x77);
    CAny read;
    ASSERT_TRUE(value->bGetValue(&read));
    size_t size = 0;
    const void* address = nullptr;
    read.m_clIntern.nGetUtilDataSize(&size);
    read.m_clIntern.nGetDataAdr(&address);
    ASSERT_EQ(size, c.count);
    if (c.count > 0) {
      EXPECT_EQ(std::memcmp(address, c.bytes, c.count), 0);
    }
    value->ResetVariant();
    item->nRelease();
  }
}

// A binary item's area without room for its count (under 2 bytes) takes no
// bytes: raw bytes are refused as the server's text of them is (user error
// 53), and the area is left as it was.
TEST_F(ConvertVariantTest, ABinaryItemTooSmallForItsCountRefusesBytesAsTheServerTextDoes) {
  for (const bool serverText : {false, true}) {
    SCOPED_TRACE(serverText ? "server text" : "raw bytes");
    CGVItemDescription* item = ColumnItem(L"vb", GV_IT_BINAIRE);
    std::vector<unsigned char> record(3, 0x77);
    CGVConvertVariant* value = NewValue();
    ASSERT_TRUE(value->bInitTypeVariant(GV_VARTYPE_ZBRECORD, record.data() + 1, 1, 0));
    value->SetItemDesc(item, nullptr);
    error->Reset();
    const BOOL set = serverText ? value->bSetValueDB("ab", 2, 0)
                                : value->bSetValue(reinterpret_cast<const unsigned char*>("ab"), 2);
    EXPECT_FALSE(set);
    EXPECT_EQ(UserError(), kUserErrorConversion);
    EXPECT_EQ(record, std::vector<unsigned char>(3, 0x77));
    value->ResetVariant();
    item->nRelease();
  }
}

// The bytes of a BIT column (most significant first) into a value of each
// host type: a number type takes the unsigned number they hold, or refuses
// it (user error 53, the value as it was) when it cannot hold it exactly;
// a binary takes the bytes with their count.
TEST_F(ConvertVariantTest, BitsAreTheUnsignedNumberTheirBytesHoldOrAreRefused) {
  struct Case {
    unsigned short type;
    unsigned long size;
    std::string bits;
    bool taken;
    std::string stored;  // the buffer's bytes when taken
  };
  const auto le = [](uint64_t number, size_t size) {
    std::string bytes(size, '\0');
    std::memcpy(bytes.data(), &number, size);
    return bytes;
  };
  double twoPow53 = 9007199254740992.0;
  std::string r8(8, '\0');
  std::memcpy(r8.data(), &twoPow53, 8);
  const std::string ff8(8, '\xFF');
  const Case cases[] = {
      {KSTYPE_BOOL, 1, std::string("\x01", 1), true, le(1, 1)},
      {KSTYPE_BOOL, 1, std::string("\x00", 1), true, le(0, 1)},
      {KSTYPE_BOOL, 1, std::string("\x02", 1), false, ""},
      {KSTYPE_I1, 1, std::string("\x7F", 1), true, le(127, 1)},
      {KSTYPE_I1, 1, std::string("\x80", 1), false, ""},
      {KSTYPE_I1, 1, std::string("\x00\x01", 2), true, le(1, 1)},
      {KSTYPE_UI1, 1, std::string("\xFF", 1), true, le(255, 1)},
      {KSTYPE_UI1, 1, std::string("\x01\x00", 2), false, ""},
      {KSTYPE_I2, 2, std::string("\x01\x02", 2), true, le(258, 2)},
      {KSTYPE_I2, 2, std::string("\x80\x00", 2), false, ""},
      {KSTYPE_UI2, 2, std::string("\xFF\xFF", 2), true, le(65535, 2)},
      {KSTYPE_I4, 4, std::string("\x00\x00\x00\x00\x7F\xFF\xFF\xFF", 8), true, le(0x7FFFFFFF, 4)},
      {KSTYPE_I4, 4, std::string("\x80\x00\x00\x00", 4), false, ""},
      {KSTYPE_UI4, 4, std::string("\xFF\xFF\xFF\xFF", 4), true, le(0xFFFFFFFF, 4)},
      {KSTYPE_UI4, 4, std::string("\x01\x00\x00\x00\x00", 5), false, ""},
      {KSTYPE_I8, 8, std::string("\x7F") + std::string(7, '\xFF'), true, le(0x7FFFFFFFFFFFFFFF, 8)},
      {KSTYPE_I8, 8, std::string("\x80") + std::string(7, '\0'), false, ""},
      {KSTYPE_UI8, 8, ff8, true, ff8},
      {KSTYPE_R8, 8, std::string("\x20\x00\x00\x00\x00\x00\x00", 7), true, r8},
      {KSTYPE_R8, 8, std::string("\x20\x00\x00\x00\x00\x00\x01", 7), false, ""},
      {KSTYPE_BIN, 6, std::string("\x01\x02", 2), true, std::string("\x02\x00\x01\x02\x00\x00", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " from " + std::to_string(c.bits.size()) + " bytes");
    CGVConvertVariant* value = Buffer(c.type, c.size);
    std::memset(value->pbyGetBuffer(), 0x5A, c.size);
    error->Reset();
    EXPECT_EQ(value->bSetBitsDB(c.bits.data(), static_cast<unsigned long>(c.bits.size())), c.taken ? TRUE : FALSE);
    const std::string held(reinterpret_cast<const char*>(value->pbyGetBuffer()), c.size);
    if (c.taken) {
      EXPECT_EQ(held, c.stored);
    } else {
      EXPECT_EQ(UserError(), kUserErrorConversion);
      EXPECT_EQ(held, std::string(c.size, '\x5A')) << "the value as it was";
    }
  }
}

TEST_F(ConvertVariantTest, ANumberTextTheHostCannotReadIsRefusedAndTheBufferKept) {
  CGVConvertVariant* value = Buffer(KSTYPE_I4, 4);
  ASSERT_TRUE(value->bSetValueDB("42", 2, 65001));
  ASSERT_FALSE(value->bSetValueDB("4x2", 3, 65001));
  EXPECT_EQ(UserError(), kUserErrorConversion);
  int32_t held = 0;
  std::memcpy(&held, value->pbyGetBuffer(), 4);
  EXPECT_EQ(held, 42);
}

// ---- Comparison and copies ----

TEST_F(ConvertVariantTest, ValuesCompareByValueNotByTheirLittleEndianBytes) {
  CGVConvertVariant* minusOne = Buffer(KSTYPE_I4, 4);
  CGVConvertVariant* one = Buffer(KSTYPE_I4, 4);
  ASSERT_TRUE(minusOne->bSetValueDB("-1", 2, 65001));
  ASSERT_TRUE(one->bSetValueDB("1", 1, 65001));
  EXPECT_EQ(minusOne->nCmp(one), -1);
  EXPECT_EQ(one->nCmp(minusOne), 1);
  CGVConvertVariant* big = Buffer(KSTYPE_I4, 4);
  CGVConvertVariant* small = Buffer(KSTYPE_I4, 4);
  ASSERT_TRUE(big->bSetValueDB("256", 3, 65001));
  ASSERT_TRUE(small->bSetValueDB("255", 3, 65001));
  EXPECT_EQ(big->nCmp(small), 1);
  EXPECT_FALSE(big->bEqualsGVVariant(small));

  CGVConvertVariant* abc = Buffer(KSTYPE_DSTRW, 16);
  CGVConvertVariant* abd = Buffer(KSTYPE_DSTRW, 16);
  abc->bSetValue(L"abc", CGVConvertVariant::kToTerminator);
  abd->bSetValue(L"abd", CGVConvertVariant::kToTerminator);
  EXPECT_EQ(abc->nCmp(abd), -1);

  CGVConvertVariant* nullA = Buffer(KSTYPE_I4, 4);
  CGVConvertVariant* nullB = Any(KSTYPE_I4);
  nullA->SetNull();
  nullB->SetNull();
  EXPECT_TRUE(nullA->bEqualsGVVariant(nullB));
}

TEST_F(ConvertVariantTest, ACopyOfABufferValueHasItsOwnBufferAndTheSameBytes) {
  CGVConvertVariant* source = Buffer(KSTYPE_DSTRW, 10);
  source->bSetValue(L"hé", CGVConvertVariant::kToTerminator);
  CGVConvertVariant* copy = NewValue();
  ASSERT_TRUE(copy->bCopyVariant(source));
  EXPECT_EQ(copy->eGetVarType(), GV_VARTYPE_BUFFER);
  EXPECT_NE(copy->pbyGetBuffer(), source->pbyGetBuffer());
  EXPECT_EQ(TextOf(copy), L"hé");

  CGVConvertVariant* any = Any(KSTYPE_I8);
  CAny number;
  number.SetI8(-5);
  any->bSetValue(&number);
  CGVConvertVariant* anyCopy = NewValue();
  ASSERT_TRUE(anyCopy->bCopyVariant(any));
  EXPECT_EQ(AsciiNarrow(TextOf(anyCopy)), "-5");
}

// A value copied again into the copy it made before (the way a row's memos
// are copied for every row) ends as a first copy does: value, NULL, the
// unread state, descriptions, sizes and the text's flags word. The
// descriptions either change from one copy to the next or stay those the
// copy holds (a column's memo row after row, written in place).
TEST_F(ConvertVariantTest, ACopyIntoAFormerCopyEndsAsAFirstCopy) {
  auto* item = new CGVItemDescription();
  item->AddRef();
  item->bInit(L"note", L"t", L"note", 1, 0, GV_IT_MEMOUNICODE, 0, -1, 0, 0, 0, nullptr, nullptr);
  // Texts shorter and longer than the room the copy holds from before, a
  // NULL and an empty text between them; before some copies the copy's
  // text is shared with a host value, which must keep it; some texts end
  // with the host's search filler (flags bit 0).
  struct SStep {
    const wchar_t* text;  // null: NULL
    bool shared;
    bool filler;
  };
  const std::wstring longer(300, L'y');
  const SStep steps[] = {
      {L"a note \U0001F600", false, false}, {nullptr, false, false},        {L"", false, false},
      {L"last", false, true},                {longer.c_str(), false, false}, {L"short again", false, false},
      {L"shared", true, false},              {L"after it", false, true},     {L"after", false, false},
      {longer.c_str(), true, false},         {L"x", false, false},
  };
  for (const bool sameItems : {false, true}) {
    SCOPED_TRACE(sameItems ? "same descriptions" : "descriptions changing");
    CGVConvertVariant* again = Any(KSTYPE_DSTRW);
    for (int step = 0; step < static_cast<int>(std::size(steps)); ++step) {
      SCOPED_TRACE(step);
      CGVConvertVariant* source = Any(KSTYPE_DSTRW);
      source->SetItemDesc(sameItems || step % 2 == 0 ? item : nullptr, item);
      if (steps[step].text == nullptr)
        source->SetNull();
      else
        source->bSetValue(steps[step].text, CGVConvertVariant::kToTerminator);
      CXYString<wchar_t>* sourceText = CAny_KSDSTRW::pString(&source->pclGetValue()->m_clIntern);
      if (steps[step].filler) sourceText->__SetFlags(STRMEM_FLAG_FILLER);
      CAny holder;
      std::wstring held;
      if (steps[step].shared) {
        ASSERT_TRUE(again->bGetValue(&holder));
        held = AnyCalcTest::TextOf(holder);
      }
      CGVConvertVariant* fresh = NewValue();
      ASSERT_TRUE(fresh->bCopyVariant(source));
      ASSERT_TRUE(again->bCopyVariant(source));
      if (steps[step].shared) {
        EXPECT_EQ(AnyCalcTest::TextOf(holder), held);
      }
      for (CGVConvertVariant* copy : {fresh, again}) {
        EXPECT_EQ(copy->eGetVarType(), source->eGetVarType());
        EXPECT_EQ(copy->nGetKSType(), source->nGetKSType());
        EXPECT_EQ(copy->bIsNull(), source->bIsNull());
        EXPECT_EQ(copy->piGetItemDescAnalyse(), source->piGetItemDescAnalyse());
        EXPECT_EQ(copy->piGetItemDescDatabase(), source->piGetItemDescDatabase());
        EXPECT_EQ(copy->nGetBufferSize(), source->nGetBufferSize());
        EXPECT_EQ(copy->pclGetValue()->m_clIntern.m_wType, source->pclGetValue()->m_clIntern.m_wType);
        EXPECT_EQ(CAny_KSDSTRW::pString(&copy->pclGetValue()->m_clIntern)->dwGetFlags(), sourceText->dwGetFlags());
        EXPECT_EQ(TextOf(copy), TextOf(source));
        EXPECT_TRUE(CGVRecordMemo::g_bEqualValues(copy, source));
      }
      // The source may change afterwards: the copy keeps its own value.
      source->bSetValue(L"changed", CGVConvertVariant::kToTerminator);
      EXPECT_NE(TextOf(again), L"changed");
    }
  }
  item->nRelease();
}

// A value made again for a column (its type, size and two descriptions in
// one call) ends as the two steps leave it, whatever it held before: kind,
// host type, an emptied value, sizes, the descriptions and their counts.
TEST_F(ConvertVariantTest, AValueMadeAgainForAColumnEndsAsTheTwoStepsLeaveIt) {
  CGVItemDescription* number = ColumnItem(L"n", GV_IT_I4);
  CGVItemDescription* text = ColumnItem(L"s", GV_IT_UNICODE);
  CGVItemDescription* none = nullptr;
  enum class Before { Unset, AnyWithValue, OwnBuffer };
  const struct {
    Before before;
    CGVItemDescription *heldHost, *heldDatabase;  // descriptions held before
    unsigned short type;
    unsigned long size;
    CGVItemDescription *host, *database;  // the column's
  } cases[] = {
      {Before::AnyWithValue, number, number, KSTYPE_I4, 4, number, number},  // the same column again
      {Before::AnyWithValue, number, none, KSTYPE_I4, 4, number, none},
      {Before::AnyWithValue, none, number, KSTYPE_I8, 8, none, number},
      {Before::AnyWithValue, none, none, KSTYPE_I4, 4, none, none},
      {Before::AnyWithValue, number, number, KSTYPE_I8, 8, number, number},  // a type the item changes
      {Before::AnyWithValue, number, number, KSTYPE_I4, 4, text, number},    // another host item
      {Before::AnyWithValue, text, text, KSTYPE_DSTRW, 0, number, text},
      {Before::AnyWithValue, number, text, KSTYPE_I4, 4, number, number},
      {Before::Unset, none, none, KSTYPE_I4, 4, number, number},
      {Before::OwnBuffer, number, number, KSTYPE_I4, 4, number, number},
      {Before::OwnBuffer, none, none, KSTYPE_DSTRW, 0, text, none},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(index++);
    CGVConvertVariant* again = NewValue();
    if (c.before == Before::OwnBuffer) {
      ASSERT_TRUE(again->bInitTypeVariantBuffer(KSTYPE_I4, 4));
    } else if (c.before == Before::AnyWithValue) {
      again->InitTypeVariantAny(KSTYPE_I4, 4);
    }
    again->SetItemDesc(c.heldHost, c.heldDatabase);
    if (c.before != Before::Unset) {
      CAny held;
      held.SetI4(77);
      ASSERT_TRUE(again->bSetValue(&held));
    }
    const int numberCount = number->nGetExternalRef(), textCount = text->nGetExternalRef();
    again->InitTypeVariantAny(c.type, c.size, c.host, c.database);
    CGVConvertVariant* fresh = NewValue();
    fresh->InitTypeVariantAny(c.type, c.size);
    fresh->SetItemDesc(c.host, c.database);
    ExpectMadeAsNew(again, fresh, c.host, c.database);
    // One count on each description it holds, as the fresh value takes.
    auto counted = [](const CGVItemDescription* item, const CGVItemDescription* host,
                      const CGVItemDescription* database) {
      return (host == item ? 1 : 0) + (database == item ? 1 : 0);
    };
    EXPECT_EQ(number->nGetExternalRef() - numberCount,
              counted(number, c.host, c.database) - counted(number, c.heldHost, c.heldDatabase) +
                  counted(number, c.host, c.database));
    EXPECT_EQ(text->nGetExternalRef() - textCount,
              counted(text, c.host, c.database) - counted(text, c.heldHost, c.heldDatabase) +
                  counted(text, c.host, c.database));
    again->ResetVariant();
    fresh->ResetVariant();
  }
  number->nRelease();
  text->nRelease();
}

// A value refilled for a column (made again for it, then given a value)
// ends as the two steps leave a new value, whatever it held before: one
// the same refill left (where the emptying step is left out), holding
// NULL, with its database side made, its own buffer, other descriptions,
// sizes or host type; and whatever the value (another type, NULL, none).
TEST_F(ConvertVariantTest, AValueRefilledForAColumnEndsAsTheTwoStepsLeave) {
  CGVItemDescription* number = ColumnItem(L"n", GV_IT_I4);
  CGVItemDescription* text = ColumnItem(L"s", GV_IT_UNICODE);
  CGVItemDescription* none = nullptr;
  auto value = [](auto set) {
    CAny any;
    set(any);
    return any;
  };
  const CAny four = value([](CAny& a) { a.SetI4(4); });
  const CAny wide = value([](CAny& a) { a.SetI8(-9); });
  const CAny null = value([](CAny& a) {
    a.SetI4(6);
    a.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  });
  CAny empty;
  empty.__SetType(KSTYPE_VIDE, 0);
  enum class Before { Refilled, RefilledNull, DatabaseSide, OwnBuffer, Unset };
  const struct {
    Before before;
    CGVItemDescription *heldHost, *heldDatabase;  // descriptions held before
    unsigned long heldSize;
    unsigned short type;  // the column's
    unsigned long size;
    CGVItemDescription *host, *database;
    const CAny* value;
  } cases[] = {
      {Before::Refilled, number, number, 4, KSTYPE_I4, 4, number, number, &four},  // the search's case
      {Before::Refilled, none, none, 4, KSTYPE_I4, 4, none, none, &four},
      {Before::Refilled, number, none, 4, KSTYPE_I4, 4, number, none, &four},
      {Before::RefilledNull, number, number, 4, KSTYPE_I4, 4, number, number, &four},
      {Before::Refilled, number, number, 4, KSTYPE_I4, 4, number, number, &wide},
      {Before::Refilled, number, number, 4, KSTYPE_I4, 4, number, number, &null},
      {Before::Refilled, number, number, 4, KSTYPE_I4, 4, number, number, &empty},
      {Before::DatabaseSide, number, number, 4, KSTYPE_I4, 4, number, number, &four},
      {Before::OwnBuffer, number, number, 4, KSTYPE_I4, 4, number, number, &four},
      {Before::Unset, none, none, 0, KSTYPE_I4, 4, number, number, &four},
      {Before::Refilled, text, number, 4, KSTYPE_I4, 4, number, number, &four},
      {Before::Refilled, number, text, 4, KSTYPE_I4, 4, number, number, &four},
      {Before::Refilled, number, number, 8, KSTYPE_I4, 4, number, number, &four},
      {Before::Refilled, none, none, 4, KSTYPE_I8, 4, none, none, &four},
      {Before::Refilled, text, text, 4, KSTYPE_I4, 4, text, text, &four},  // the host item says text
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(index++);
    CGVConvertVariant* again = NewValue();
    switch (c.before) {
      case Before::Refilled:
      case Before::RefilledNull:
      case Before::DatabaseSide: {
        const CAny held = value([](CAny& a) { a.SetI4(77); });
        ASSERT_TRUE(again->bRefillAny(KSTYPE_I4, c.heldSize, c.heldHost, c.heldDatabase, held));
        if (c.before == Before::RefilledNull) again->SetNull();
        if (c.before == Before::DatabaseSide) {
          ASSERT_TRUE(again->bInitBufferDB());
        }
        break;
      }
      case Before::OwnBuffer:
        ASSERT_TRUE(again->bInitTypeVariantBuffer(KSTYPE_I4, c.heldSize));
        again->SetItemDesc(c.heldHost, c.heldDatabase);
        break;
      case Before::Unset:
        break;
    }
    const BOOL refilled = again->bRefillAny(c.type, c.size, c.host, c.database, *c.value);
    CGVConvertVariant* fresh = NewValue();
    fresh->InitTypeVariantAny(c.type, c.size);
    fresh->SetItemDesc(c.host, c.database);
    EXPECT_EQ(refilled, fresh->bSetValue(c.value));
    ExpectMadeAsNew(again, fresh, c.host, c.database);
    // The database side both make from there.
    ASSERT_TRUE(again->bInitBufferDB());
    ASSERT_TRUE(fresh->bInitBufferDB());
    EXPECT_EQ(again->nGetBufferSize(), fresh->nGetBufferSize());
    EXPECT_EQ(again->pbyGetBuffer() == nullptr, fresh->pbyGetBuffer() == nullptr);
    again->ResetVariant();
    fresh->ResetVariant();
  }
  number->nRelease();
  text->nRelease();
}

TEST_F(ConvertVariantTest, ChangingTheHostTypeKeepsTheValue) {
  CGVConvertVariant* value = Any(KSTYPE_I4);
  CAny number;
  number.SetI4(31);
  value->bSetValue(&number);
  ASSERT_TRUE(value->vbChangeKSType(KSTYPE_DSTRW, 0));
  EXPECT_EQ(value->nGetKSType(), KSTYPE_DSTRW);
  EXPECT_EQ(TextOf(value), L"31");
}

TEST_F(ConvertVariantTest, AColumnOfARecordTakesTheLayoutOfItsHostItem) {
  // Kind 3 on bytes of a record: the host item chooses type and layout.
  const struct {
    int itemType;
    int size;
    const char* text;
    const char* stored;  // the bytes of the item
  } cases[] = {
      {GV_IT_HEURE, 7, "12:34", "123400"},
      {GV_IT_HEURE, 5, "12:34:56", "1234"},
      {GV_IT_HEURE, 10, "12:34", "123400000"},
      {GV_IT_HEURE, 10, "12:34:56.78", "123456780"},
      {GV_IT_DATE8, 9, "20240203", "20240203"},
      {GV_IT_DATE8, 9, "2024-02-03 12:34:56", "20240203"},
      {GV_IT_TEXTE, 6, "abcde", "abcde"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " into item type " + std::to_string(c.itemType));
    auto* item = new CGVItemDescription();
    item->AddRef();
    item->bInit(L"c", L"t", L"c", 1, c.size, c.itemType, 0, -1, 0, 0, 0, nullptr, nullptr);
    std::vector<unsigned char> record(static_cast<size_t>(c.size) + 2, 0x77);
    CGVConvertVariant* value = NewValue();
    ASSERT_TRUE(value->bInitTypeVariant(GV_VARTYPE_ZBRECORD, record.data() + 1, static_cast<unsigned long>(c.size),
                                        0));
    value->SetItemDesc(item, nullptr);
    EXPECT_EQ(value->nGetKSType(), ConverteItemToKSType(c.itemType));
    ASSERT_TRUE(value->bSetValueDB(c.text, std::strlen(c.text), 65001)) << Report();
    std::string expected(c.stored);
    expected.resize(static_cast<size_t>(c.size), '\0');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record.data() + 1), static_cast<size_t>(c.size)), expected);
    EXPECT_EQ(record.front(), 0x77);
    EXPECT_EQ(record.back(), 0x77);
    value->ResetVariant();
    item->nRelease();
  }
}

// Kind 3 on an item narrower than what a value of its host type holds (a
// 16-bit auto-increment identifier, a host's item of a size of its own),
// the last bytes of its record: read as its bytes then zeros, never past.
TEST_F(ConvertVariantTest, AColumnNarrowerThanItsTypeIsReadAsItsBytesThenZeros) {
  const struct {
    int itemType;
    int size;
    size_t held;  // the host value's bytes; 0 for a date or time text
  } cases[] = {
      {GV_IT_IDAUTO, 2, 8},    {GV_IT_I2, 1, 2},          {GV_IT_UI4, 3, 4},   {GV_IT_R4, 2, 4},
      {GV_IT_UI8, 7, 8},       {GV_IT_R8, 4, 8},          {GV_IT_TIMELENGHT, 6, 8}, {GV_IT_MONETAIRE, 8, 10},
      {GV_IT_BOOLEEN, 1, 4},   {GV_IT_CHAR, 0, 1},        {GV_IT_DATE8, 7, 0}, {GV_IT_HEURE, 8, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("item type " + std::to_string(c.itemType) + " of " + std::to_string(c.size));
    auto* item = new CGVItemDescription();
    item->AddRef();
    item->bInit(L"c", L"t", L"c", 1, c.size, c.itemType, 0, -1, 0, 0, 0, nullptr, nullptr);
    // Digits without a terminator, the record's last bytes.
    std::vector<unsigned char> record(static_cast<size_t>(c.size) + 1, 0x77);
    std::string element;
    for (int i = 0; i < c.size; ++i) element += static_cast<char>('1' + i);
    std::memcpy(record.data() + 1, element.data(), element.size());
    CGVConvertVariant* value = NewValue();
    ASSERT_TRUE(value->bInitTypeVariant(GV_VARTYPE_ZBRECORD, record.data() + 1, static_cast<unsigned long>(c.size),
                                        0));
    value->SetItemDesc(item, nullptr);
    value->pclGetValue()->m_clIntern.m_wType &= static_cast<uint16_t>(~KSTYPE_FLAG_NULL);
    CAny read;
    ASSERT_TRUE(value->bGetValue(&read));
    ASSERT_EQ(read.nGetTypeCode(), ConverteItemToKSType(c.itemType));
    if (c.held == 0) {
      EXPECT_EQ(AsciiNarrow(AnyCalcTest::TextOf(read)), element);
    } else {
      const void* address = nullptr;
      read.m_clIntern.nGetDataAdr(&address);
      ASSERT_NE(address, nullptr);
      std::string expected = element;
      expected.resize(c.held, '\0');
      EXPECT_EQ(std::string(static_cast<const char*>(address), c.held), expected);
    }
    value->ResetVariant();
    item->nRelease();
  }
}

}  // namespace
