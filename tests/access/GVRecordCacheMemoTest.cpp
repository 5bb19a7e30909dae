// The record cache's memo values: every kind a row's memo set can hold,
// stored by an append, an insert, a replacement and a record save, reads
// back exactly as a copy of the row's memo set would give it (host type
// word and flags, the text or bytes, a null buffer against an empty one,
// the buffer size, the descriptions, the error collector), into a value
// without memo values and into one holding others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "access/GVRecordCacheMemos.h"
#include "access/RecordCacheFixture.h"
#include "hostvalues/AnyTexts.h"
#include "model/GVItemDescription.h"
#include "runtime/XYString.h"
#include "support/TempFolder.h"

namespace {

class GVRecordCacheMemoTest : public RecordCacheTest {
 protected:
  void TearDown() override {
    // The values holding the descriptions and the collector go first.
    RecordCacheTest::TearDown();
    for (CGVItemDescription* item : items_) item->nRelease();
    if (otherError_ != nullptr) otherError_->nRelease();
  }

  // A memo value of the driver's factory holding `any` as it stands, with
  // the given buffer size, error collector and descriptions.
  CGVConvertVariant* Memo(const CAny& any, unsigned long bufferSize = 0, CGVError* owner = nullptr,
                          IGVItemDescription* host = nullptr, IGVItemDescription* database = nullptr) {
    CGVConvertVariant* memo = driver_->pclAllocVariant(owner != nullptr ? owner : error, nullptr);
    memo->InitTypeVariantAny(any.nGetTypeCode(), bufferSize);
    memo->SetItemDesc(host, database);
    static_cast<CGVVariant*>(memo)->bSetValue(&any);
    return memo;
  }
  CGVItemDescription* Item() {
    auto* item = new CGVItemDescription();
    item->AddRef();
    items_.push_back(item);
    return item;
  }
  CGVError* OtherError() {
    if (otherError_ == nullptr) {
      otherError_ = new CGVError();
      otherError_->AddRef();
    }
    return otherError_;
  }

  // The bytes in hexadecimal; a long run by its length and a hash.
  static std::string Hex(const void* bytes, size_t n) {
    if (n > 256) {
      const std::string_view all(static_cast<const char*>(bytes), n);
      return std::to_string(n) + " bytes hashed " + std::to_string(std::hash<std::string_view>()(all));
    }
    std::string out;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
      std::snprintf(two, sizeof two, "%02x", static_cast<const unsigned char*>(bytes)[i]);
      out += two;
    }
    return out;
  }
  // The host value: its type word and what it holds.
  static std::string Payload(CGVConvertVariant* memo) {
    const CAny& any = *memo->pclGetValue();
    std::string out = "type " + std::to_string(any.wGetType());
    switch (any.nGetTypeCode()) {
      case KSTYPE_DSTRW: {
        auto* text = const_cast<CXYString<wchar_t>*>(CAny_KSDSTRW::pString(&any.m_clIntern));
        if (text->pszGetBuffer() == nullptr) return out + " null text";
        return out + " text " + Hex(text->pszGetBuffer(), static_cast<size_t>(text->nGetTailleUtile())) +
               " flags " + std::to_string(text->dwGetFlags());
      }
      case KSTYPE_DSTRA: {
        auto* text = const_cast<CXYString<char>*>(CAny_KSDSTRA::pString(&any.m_clIntern));
        if (text->pszGetBuffer() == nullptr) return out + " null text";
        return out + " ansi " + Hex(text->pszGetBuffer(), static_cast<size_t>(text->nGetTailleUtile())) +
               " flags " + std::to_string(text->dwGetFlags());
      }
      case KSTYPE_BIN: {
        const CKSBIN* bin = CAny_KSBIN::pBin(&any.m_clIntern);
        if (bin->pbyGet() == nullptr) return out + " null binary";
        return out + " binary " + Hex(bin->pbyGet(), static_cast<size_t>(bin->nGetLongueur()));
      }
      default:
        return out + " checksum " + std::to_string(memo->nChecksum32());
    }
  }
  // Everything a copy of the value keeps.
  static std::string Describe(CGVConvertVariant* memo) {
    if (memo == nullptr) return "empty slot";
    std::string out = "kind " + std::to_string(memo->eGetVarType()) + " size " +
                      std::to_string(memo->nGetBufferSize()) + " used " +
                      std::to_string(memo->nGetUsedSize()) + " error " +
                      std::to_string(reinterpret_cast<uintptr_t>(memo->pclGetError())) + " cnx " +
                      std::to_string(reinterpret_cast<uintptr_t>(memo->pclGetCnx())) + " host " +
                      std::to_string(reinterpret_cast<uintptr_t>(memo->piGetItemDescAnalyse())) + " db " +
                      std::to_string(reinterpret_cast<uintptr_t>(memo->piGetItemDescDatabase())) + " ";
    if (memo->eGetVarType() == GV_VARTYPE_BUFFER)
      out += "buffer " + Hex(memo->pbyGetBuffer(), memo->nGetUsedSize()) + " ";
    return out + Payload(memo);
  }
  static std::string DescribeSet(const CGVRecordValue* value) {
    const CGVRecordMemo* memos = value->pclGetTabMemoValue();
    if (memos == nullptr) return "no set";
    std::string out = std::to_string(memos->nGetCount()) + " slots";
    for (int i = 0; i < memos->nGetCount(); ++i) out += "\n  " + Describe(memos->pclGetValueNoRef(i));
    return out;
  }
  // A value holding memo values already, to read rows into.
  CGVRecordValue* Holding() {
    CGVRecordValue* value = Row("held");
    CAny text;
    Text(text, L"old");
    CAny number;
    number.SetI4(5);
    CAny bytes;
    Bin(bytes, "zz");
    EXPECT_TRUE(value->bShareMemoValue(0, Memo(text)));
    EXPECT_TRUE(value->bShareMemoValue(1, Memo(number)));
    EXPECT_TRUE(value->bShareMemoValue(2, Memo(bytes)));
    return value;
  }

  std::vector<CGVItemDescription*> items_;
  CGVError* otherError_ = nullptr;
};

// Values as the host makes them.
void WideOf(CAny& any, const std::wstring& text) {
  any.__SetType(KSTYPE_DSTRW, 0);
  CAny_KSDSTRW::pString(&any.m_clIntern)->nAffecte(text.data(), static_cast<int>(text.size()));
}
void AnsiOf(CAny& any, const std::string& text) {
  any.__SetType(KSTYPE_DSTRA, 0);
  CAny_KSDSTRA::pString(&any.m_clIntern)->nAffecte(text.data(), static_cast<int>(text.size()));
}
// A text value whose buffer is allocated and empty.
void EmptyWithBuffer(CAny& any, uint16_t type) {
  any.__SetType(type, 0);
  if (type == KSTYPE_DSTRW) CAny_KSDSTRW::pString(&any.m_clIntern)->__nNew(1, nullptr, 0, 0);
  if (type == KSTYPE_DSTRA) CAny_KSDSTRA::pString(&any.m_clIntern)->__nNew(1, nullptr, 0, 0);
  if (type == KSTYPE_BIN) CAny_KSBIN::pBin(&any.m_clIntern)->_nNew(1, nullptr, 0, 0);
}

TEST_F(GVRecordCacheMemoTest, EveryMemoKindReadsBackAsACopyOfTheRowsSetGivesIt) {
  const wchar_t beyond = static_cast<wchar_t>(sizeof(wchar_t) == 4 ? 0x110000 : 0xFFFF);
  struct Case {
    const char* name;
    std::function<void(CGVRecordValue*)> fill;  // the row's memo set
  };
  auto one = [this](CGVRecordValue* row, const CAny& any) {
    ASSERT_TRUE(row->bShareMemoValue(0, Memo(any)));
  };
  const std::vector<Case> cases = {
      {"40-character text",
       [&](CGVRecordValue* row) {
         CAny a;
         WideOf(a, std::wstring(40, L'm'));
         one(row, a);
       }},
      {"text above U+FFFF with a NUL",
       [&](CGVRecordValue* row) {
         CAny a;
         WideOf(a, L"a\U0001F600b" + std::wstring(1, L'\0') + L"c\U0010FFFF");
         one(row, a);
       }},
      {"text with a lone surrogate code",
       [&](CGVRecordValue* row) {
         CAny a;
         WideOf(a, std::wstring(L"x") + wchar_t(0xD800) + L"y");
         one(row, a);
       }},
      {"text with a code above U+10FFFF",
       [&](CGVRecordValue* row) {
         CAny a;
         WideOf(a, std::wstring(L"x") + beyond);
         one(row, a);
       }},
      {"empty text with a buffer",
       [&](CGVRecordValue* row) {
         CAny a;
         EmptyWithBuffer(a, KSTYPE_DSTRW);
         one(row, a);
       }},
      {"null text",
       [&](CGVRecordValue* row) {
         CAny a;
         a.__SetType(KSTYPE_DSTRW, 0);
         one(row, a);
       }},
      {"NULL holding a text",
       [&](CGVRecordValue* row) {
         CAny a;
         WideOf(a, L"kept");
         MakeNull(a);
         one(row, a);
       }},
      {"text with the host's flag",
       [&](CGVRecordValue* row) {
         CAny a;
         WideOf(a, L"h");
         a.m_clIntern.m_wType |= KSTYPE_FLAG_HOST;
         one(row, a);
       }},
      {"ANSI text with 0x00 and 0xFF",
       [&](CGVRecordValue* row) {
         CAny a;
         AnsiOf(a, std::string("a\0\xff", 3));
         one(row, a);
       }},
      {"empty ANSI text with a buffer",
       [&](CGVRecordValue* row) {
         CAny a;
         EmptyWithBuffer(a, KSTYPE_DSTRA);
         one(row, a);
       }},
      {"binary with zeros",
       [&](CGVRecordValue* row) {
         CAny a;
         Bin(a, std::string("\0\1\xff\0", 4));
         one(row, a);
       }},
      {"empty binary with a buffer",
       [&](CGVRecordValue* row) {
         CAny a;
         EmptyWithBuffer(a, KSTYPE_BIN);
         one(row, a);
       }},
      {"null binary",
       [&](CGVRecordValue* row) {
         CAny a;
         a.__SetType(KSTYPE_BIN, 0);
         one(row, a);
       }},
      {"NULL binary",
       [&](CGVRecordValue* row) {
         CAny a;
         Bin(a, "b");
         MakeNull(a);
         one(row, a);
       }},
      {"no value",
       [&](CGVRecordValue* row) {
         CAny a;
         one(row, a);
       }},
      {"a buffer size",
       [&](CGVRecordValue* row) {
         CAny a;
         WideOf(a, L"sized");
         ASSERT_TRUE(row->bShareMemoValue(0, Memo(a, 1234)));
       }},
      {"an empty slot before a value",
       [&](CGVRecordValue* row) {
         CAny a;
         Bin(a, "second");
         ASSERT_TRUE(row->bShareMemoValue(1, Memo(a)));
       }},
      {"two columns with their own descriptions and error collectors",
       [&](CGVRecordValue* row) {
         CAny a;
         WideOf(a, L"first");
         CAny b;
         AnsiOf(b, "second");
         ASSERT_TRUE(row->bShareMemoValue(0, Memo(a, 0, nullptr, Item(), Item())));
         ASSERT_TRUE(row->bShareMemoValue(1, Memo(b, 0, OtherError(), Item(), nullptr)));
       }},
      {"a value without an error collector",
       [&](CGVRecordValue* row) {
         auto* memo = new CGVConvertVariant(nullptr, nullptr);
         memo->InitTypeVariantAny(KSTYPE_DSTRW, 0);
         CAny a;
         WideOf(a, L"alone");
         static_cast<CGVVariant*>(memo)->bSetValue(&a);
         ASSERT_TRUE(row->bShareMemoValue(0, memo));
       }},
      {"memos attached from a file, binary and text",
       [&](CGVRecordValue* row) {
         CTempFolder folder;
         std::ofstream(folder.File("memo.bin"), std::ios::binary) << std::string("file\0\xff bytes", 12);
         CAny binary;
         ASSERT_TRUE(CGVVariant::gbLoadFile(&binary, folder.WideFile("memo.bin").c_str(), error, 1));
         CAny text;
         ASSERT_TRUE(CGVVariant::gbLoadFile(&text, folder.WideFile("memo.bin").c_str(), error, 0));
         ASSERT_TRUE(row->bShareMemoValue(0, Memo(binary)));
         ASSERT_TRUE(row->bShareMemoValue(1, Memo(text)));
       }},
      {"a large binary (16 MB)",
       [&](CGVRecordValue* row) {
         std::string bytes(16u << 20, '\0');
         for (size_t i = 0; i < bytes.size(); i += 4093) bytes[i] = static_cast<char>(i);
         CAny a;
         Bin(a, bytes);
         one(row, a);
       }},
      {"a large text (4 M characters)",
       [&](CGVRecordValue* row) {
         std::wstring text(4u << 20, L'w');
         text.replace(7, 1, L"\U0001F600");
         CAny a;
         WideOf(a, text);
         one(row, a);
       }},
      // Kinds kept as copied sets.
      {"an integer",
       [&](CGVRecordValue* row) {
         CAny a;
         a.SetI4(-7);
         one(row, a);
       }},
      {"a text with a flags word",
       [&](CGVRecordValue* row) {
         CAny a;
         WideOf(a, L"search");
         CAny_KSDSTRW::pString(&a.m_clIntern)->__SetFlags(1);
         one(row, a);
       }},
      {"a value in a buffer of its own",
       [&](CGVRecordValue* row) {
         CGVConvertVariant* memo = driver_->pclAllocVariant(error, nullptr);
         ASSERT_TRUE(memo->bInitTypeVariantBuffer(KSTYPE_I4, 4));
         ASSERT_TRUE(row->bShareMemoValue(0, memo));
       }},
  };
  enum Way { kAppend, kInsert, kUpdate, kKeep };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGVRecordValue* source = Row("source");
    c.fill(source);
    if (HasFatalFailure()) return;
    // What the row held before: a copy of its memo set, read by a copy.
    CGVRecordMemo held;
    ASSERT_TRUE(held.bCopyRecordMemo(source->pclGetTabMemoValue()));
    CGVRecordValue* expectedFresh = Empty();
    ASSERT_TRUE(expectedFresh->bCopyTabMemoValue(&held));
    CGVRecordValue* expectedHeld = Holding();
    ASSERT_TRUE(expectedHeld->bCopyTabMemoValue(&held));
    const std::string fresh = DescribeSet(expectedFresh);
    const std::string holding = DescribeSet(expectedHeld);
    // The host values are the source's.
    const CGVRecordMemo* memos = source->pclGetTabMemoValue();
    for (int i = 0; i < memos->nGetCount(); ++i) {
      CGVConvertVariant* given = memos->pclGetValueNoRef(i);
      CGVConvertVariant* read = expectedFresh->pclGetTabMemoValue()->pclGetValueNoRef(i);
      ASSERT_EQ(given == nullptr, read == nullptr) << i;
      if (given != nullptr && given->eGetVarType() == GV_VARTYPE_ANY) {
        EXPECT_EQ(Payload(read), Payload(given)) << i;
      }
    }
    for (Way way : {kAppend, kInsert, kUpdate, kKeep}) {
      SCOPED_TRACE("way " + std::to_string(way));
      CGVRecordCache plain;
      CGVRecordCachePosition saves;
      CGVRecordCache& cache = way == kKeep ? saves : plain;
      cache.SetGrowStep(2, 64);
      int row = -1;
      switch (way) {
        case kAppend:
          ASSERT_EQ(cache.nAjoute(Row("before", 5)), 0);
          row = cache.nAjoute(source);
          break;
        case kInsert:
          ASSERT_EQ(cache.nAjoute(Row("after", 6)), 0);
          ASSERT_EQ(cache.nAjoute(Row("later")), 1);
          row = cache.Insere(source, 1);
          break;
        case kUpdate:
          ASSERT_EQ(cache.nAjoute(Row("old", 7)), 0);
          ASSERT_EQ(cache.nAjoute(Row("old", 4)), 1);
          row = cache.Update(1, source) ? 1 : -1;
          break;
        case kKeep:
          ASSERT_GE(saves.nKeepRecordSave(Row("other", 9)), 0);
          row = saves.nKeepRecordSave(source);
          break;
      }
      ASSERT_EQ(row, 1);
      ExpectSound(cache);
      EXPECT_TRUE(cache.bMemoInCache(row));
      CGVRecordValue* read = Empty();
      ASSERT_TRUE(cache.bGetAt(read, static_cast<unsigned>(row)));
      EXPECT_EQ(DescribeSet(read), fresh);
      CGVRecordValue* into = Holding();
      ASSERT_TRUE(cache.bGetAt(into, static_cast<unsigned>(row)));
      EXPECT_EQ(DescribeSet(into), holding);
      // The row beside it keeps its own memo.
      int memo = 0;
      Read(cache, 0, &memo);
      EXPECT_EQ(memo, way == kAppend ? 5 : way == kInsert ? 6 : way == kUpdate ? 7 : 9);
      // The row compares equal to its source with the memo values.
      EXPECT_TRUE(cache.bEquals(row, source, 1));
    }
  }
}

// Rows whose memo values belong to one column share what the column's
// values have in common, also for values without an error collector (a
// copy of theirs takes the driver's): a thousand rows keep their texts in
// the cache's own table, counted in its heap bytes.
TEST_F(GVRecordCacheMemoTest, ManyRowsOfOneColumnAreAllSerialised) {
  for (bool collector : {true, false}) {
    SCOPED_TRACE(collector ? "with a collector" : "without");
    CGVRecordCache cache;
    const size_t empty = cache.nGetHeapBytes();
    constexpr int kRows = 1000;
    for (int i = 0; i < kRows; ++i) {
      CGVRecordValue* row = Row("r" + std::to_string(i));
      auto* memo = new CGVConvertVariant(collector ? error : nullptr, nullptr);
      memo->InitTypeVariantAny(KSTYPE_DSTRW, 0);
      CAny a;
      WideOf(a, std::wstring(100, L'a' + i % 26));
      static_cast<CGVVariant*>(memo)->bSetValue(&a);
      ASSERT_TRUE(row->bShareMemoValue(0, memo));
      ASSERT_EQ(cache.nAjoute(row), i);
    }
    ExpectSound(cache);
    // 100 bytes a row (one a character), in the cache's table.
    EXPECT_GE(cache.nGetHeapBytes() - empty, size_t{kRows} * 100);
    CGVRecordValue* read = Empty();
    ASSERT_TRUE(cache.bGetAt(read, kRows - 1u));
    CAny text;
    ASSERT_TRUE(read->bGetMemoValue(&text, 0));
    EXPECT_EQ(TextOf(text), std::wstring(100, L'a' + (kRows - 1) % 26));
  }
}

TEST_F(GVRecordCacheMemoTest, MemoValuesFollowTheirRowsThroughChangesOfForm) {
  CGVRecordCache cache;
  cache.SetGrowStep(2, 64);
  // Rows without memo values first: the memo table starts with the first
  // row that has some.
  ASSERT_EQ(cache.nAjoute(Row("a")), 0);
  ASSERT_EQ(cache.nAjoute(Row("b")), 1);
  ASSERT_EQ(cache.nAjoute(Row("c", 1)), 2);  // a wide text: serialised
  ASSERT_EQ(cache.nAjoute(Row("d", 4)), 3);  // an integer: a copied set
  ExpectSound(cache);
  // Replacements switch a row between the two forms and leave a row
  // without memo values as it was.
  ASSERT_TRUE(cache.Update(2, Row("C", 8)));
  ASSERT_TRUE(cache.Update(3, Row("D", 5)));
  ASSERT_TRUE(cache.Update(1, Row("B")));
  ExpectSound(cache);
  const int expected[] = {-1, -1, 8, 5};
  for (int row = 0; row < 4; ++row) {
    int memo = 0;
    Read(cache, row, &memo);
    EXPECT_EQ(memo, expected[row]) << row;
  }
  EXPECT_FALSE(cache.bMemoInCache(1));
  // Inserts and removals move the memo values with their rows.
  ASSERT_EQ(cache.Insere(Row("first", 3), 0), 0);
  cache.Supprime(2);
  ExpectSound(cache);
  const int moved[] = {3, -1, 8, 5};
  for (int row = 0; row < 4; ++row) {
    int memo = 0;
    Read(cache, row, &memo);
    EXPECT_EQ(memo, moved[row]) << row;
  }
  // A row's memo set on demand: a copy of its values, or an empty set
  // that the row keeps.
  for (int row : {2, 3}) {
    CGVRecordMemo* copy = cache._pclGetRecordMemo(row);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->nGetCount(), 1);
    copy->dwRelease();
  }
  CGVRecordMemo* made = cache._pclGetRecordMemo(1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->nGetCount(), 0);
  made->dwRelease();
  EXPECT_TRUE(cache.bMemoInCache(1));
  ExpectSound(cache);
  // Emptied, the cache takes memo values again.
  cache.SupprimeTout();
  ASSERT_EQ(cache.nAjoute(Row("again", 9)), 0);
  int memo = 0;
  EXPECT_EQ(Read(cache, 0, &memo), Padded("again"));
  EXPECT_EQ(memo, 9);
  ExpectSound(cache);
}

// A wide text's element holds the text one byte a character when every
// character is below U+0100; else in UTF-16 (a character above U+FFFF as
// its pair), or, with a 32-bit wchar_t, its characters as they are when
// UTF-16 cannot give it back (a surrogate code, a value above U+10FFFF):
// byte for byte the form the element's definition gives, for texts of
// every length around the widths the measure and the copies read at once,
// with each limit character at every place; also when the set measured
// last was another one, and when a set is serialised a second time after
// one measure. Each element rebuilds the text it was made from.
TEST_F(GVRecordCacheMemoTest, AWideTextsElementIsItsBytesItsUtf16OrItsCharactersAsTheyAre) {
  auto varint = [](std::vector<uint8_t>* out, uint64_t n) {
    while (n >= 0x80) {
      out->push_back(static_cast<uint8_t>(n | 0x80));
      n >>= 7;
    }
    out->push_back(static_cast<uint8_t>(n));
  };
  // The element of a set whose one slot holds the text (prototype 0,
  // buffer size 0); an empty text without buffer is the null text.
  auto expected = [&](const std::wstring& text, uint16_t type, bool nullText) {
    std::vector<uint8_t> out;
    varint(&out, 1);
    varint(&out, 1);
    // The type word in native order.
    out.resize(out.size() + 2);
    std::memcpy(&out[out.size() - 2], &type, 2);
    varint(&out, 0);
    if (nullText) {
      varint(&out, 0);
      return out;
    }
    bool latin1 = true;
    for (wchar_t ch : text) latin1 = latin1 && static_cast<uint32_t>(ch) < 0x100;
    if (latin1) {
      varint(&out, 3);
      varint(&out, text.size());
      for (wchar_t ch : text) out.push_back(static_cast<uint8_t>(ch));
      return out;
    }
    bool asIs = false;
    std::vector<uint16_t> units;
    for (wchar_t ch : text) {
      const auto c = static_cast<uint32_t>(ch);
      // A 16-bit wide text is its own UTF-16, whatever it holds.
      if (sizeof(wchar_t) == 4 && ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)) asIs = true;
      if (c > 0xFFFF && c <= 0x10FFFF) {
        units.push_back(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
        units.push_back(static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      } else {
        units.push_back(static_cast<uint16_t>(c));
      }
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(asIs ? static_cast<const void*>(text.data())
                                                              : static_cast<const void*>(units.data()));
    const size_t length = asIs ? text.size() * sizeof(wchar_t) : units.size() * 2;
    varint(&out, asIs ? 2 : 1);
    varint(&out, asIs ? text.size() : units.size());
    out.insert(out.end(), bytes, bytes + length);
    return out;
  };
  auto set = [&](const std::wstring& text) {
    auto* memos = new CGVRecordMemo();
    memos->AddRef();
    CAny any;
    WideOf(any, text);
    EXPECT_TRUE(memos->bShareMemoValue(0, Memo(any)));
    return memos;
  };

  std::vector<std::wstring> texts;
  for (size_t n = 0; n <= 40; ++n) {
    std::wstring text;
    for (size_t i = 0; i < n; ++i) text += static_cast<wchar_t>(L'a' + i % 26);
    texts.push_back(text);
  }
  std::vector<uint32_t> limits = {0x7F,   0x80,   0xFF,   0x100,  0x7FFF, 0x8000, 0xD7FF,
                                  0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF};
  if (sizeof(wchar_t) == 4) {
    for (uint32_t c : {0x10000u, 0x1F600u, 0x10FFFFu, 0x110000u, 0x7FFFFFFFu, 0xFFFFFFFFu})
      limits.push_back(c);
  }
  for (size_t n : {1, 3, 4, 5, 8, 9, 15, 16, 17, 32, 33}) {
    for (uint32_t limit : limits) {
      for (size_t at = 0; at < n; ++at) {
        std::wstring text(n, L'x');
        text[at] = static_cast<wchar_t>(limit);
        texts.push_back(text);
      }
    }
  }
  // Long texts, so that the element made as measured outgrows its room:
  // one byte a character, then wider forms after one (the room asked
  // again), the widest character last.
  texts.push_back(std::wstring(3000, L'\u00e9'));
  texts.push_back(std::wstring(3000, L'q') + L'\u0100');
  texts.push_back(std::wstring(2999, L'\u4e2d') +
                  static_cast<wchar_t>(sizeof(wchar_t) == 4 ? 0x1F600 : 0xD83D));
  // Texts whose element is only measured, then written by Serialize.
  texts.push_back(std::wstring(20000, L'x'));
  texts.push_back(std::wstring(20000, L'\u4e2d'));
  // Two kinds together: a character that takes a pair beside one above
  // U+8000, and a lone surrogate after a pair.
  if (sizeof(wchar_t) == 4) {
    const uint32_t smiley = 0x1F600;
    texts.push_back(std::wstring(L"\u4e2d") + static_cast<wchar_t>(smiley) + L"tail");
    texts.push_back(std::wstring(1, static_cast<wchar_t>(smiley)) + static_cast<wchar_t>(0xDC00));
  }

  CGVRecordCacheMemos memos;
  CGVRecordMemo* other = set(L"another text, measured last");
  size_t otherSize = 0;
  for (size_t k = 0; k < texts.size(); ++k) {
    const std::wstring& text = texts[k];
    SCOPED_TRACE("text " + std::to_string(k) + ": " + Hex(text.data(), text.size() * sizeof(wchar_t)));
    CGVRecordMemo* memo = set(text);
    const CAny& any = *memo->pclGetValueNoRef(0)->pclGetValue();
    auto* buffer = const_cast<CXYString<wchar_t>*>(CAny_KSDSTRW::pString(&any.m_clIntern));
    const std::vector<uint8_t> want = expected(text, any.wGetType(), buffer->pszGetBuffer() == nullptr);
    size_t size = 0;
    ASSERT_EQ(memos.nMeasure(memo, &size), CGVRecordCacheMemos::kSerialisable);
    ASSERT_EQ(size, want.size());
    if (k % 2 == 1) {
      ASSERT_EQ(memos.nMeasure(other, &otherSize), CGVRecordCacheMemos::kSerialisable);
    }
    std::vector<uint8_t> got(size, 0xEE);
    memos.Serialize(memo, got.data());
    EXPECT_EQ(Hex(got.data(), got.size()), Hex(want.data(), want.size()));
    std::vector<uint8_t> again(size, 0xEE);
    memos.Serialize(memo, again.data());
    EXPECT_EQ(Hex(again.data(), again.size()), Hex(want.data(), want.size()));
    EXPECT_TRUE(memos.bCheckElement(got.data(), got.size()));
    if (CGVRecordMemo* rebuilt = memos.pclRebuild(got.data(), got.size())) {
      EXPECT_EQ(TextOf(*rebuilt->pclGetValueNoRef(0)->pclGetValue()), text);
    } else {
      ADD_FAILURE() << "not rebuilt";
    }
    memo->dwRelease();
  }
  other->dwRelease();

  // A set of several slots, an empty one among them, whose element is
  // made as measured until a long text, and only measured from there.
  const std::wstring parts[] = {L"short \u00e9", std::wstring(20000, L'\u4e2d'), L"after"};
  auto* several = new CGVRecordMemo();
  several->AddRef();
  std::vector<uint8_t> want;
  varint(&want, 4);
  for (int slot = 0; slot < 4; ++slot) {
    if (slot == 1) {
      ASSERT_TRUE(several->bShareMemoValue(1, nullptr));
      want.push_back(0);
      continue;
    }
    const std::wstring& text = parts[slot == 0 ? 0 : slot - 1];
    CAny any;
    WideOf(any, text);
    ASSERT_TRUE(several->bShareMemoValue(slot, Memo(any)));
    const std::vector<uint8_t> one =
        expected(text, several->pclGetValueNoRef(slot)->pclGetValue()->wGetType(), false);
    want.insert(want.end(), one.begin() + 1, one.end());
  }
  size_t size = 0;
  ASSERT_EQ(memos.nMeasure(several, &size), CGVRecordCacheMemos::kSerialisable);
  ASSERT_EQ(size, want.size());
  std::vector<uint8_t> got(size, 0xEE);
  memos.Serialize(several, got.data());
  EXPECT_EQ(Hex(got.data(), got.size()), Hex(want.data(), want.size()));
  CGVRecordMemo* rebuilt = memos.pclRebuild(got.data(), got.size());
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(TextOf(*rebuilt->pclGetValueNoRef(2)->pclGetValue()), parts[1]);
  EXPECT_EQ(TextOf(*rebuilt->pclGetValueNoRef(3)->pclGetValue()), parts[2]);
  several->dwRelease();
}

// Given the room where the element will be stored, nMeasure makes it there
// when it fits within the room (Serialize then finds it in place, or copies
// it elsewhere), else in its scratch buffer or only measured; every case
// gives the same element.
TEST_F(GVRecordCacheMemoTest, AnElementIsMadeInTheRoomGivenWhenItFits) {
  CAny any;
  WideOf(any, L"a note of some length \u00e9t\u00e9");
  auto* memo = new CGVRecordMemo();
  memo->AddRef();
  ASSERT_TRUE(memo->bShareMemoValue(0, Memo(any)));
  CGVRecordCacheMemos memos;
  size_t size = 0;
  ASSERT_EQ(memos.nMeasure(memo, &size), CGVRecordCacheMemos::kSerialisable);
  std::vector<uint8_t> want(size);
  memos.Serialize(memo, want.data());
  struct SCase {
    const char* name;
    size_t room;
    bool inPlace;  // made in the room
  };
  const SCase cases[] = {
      {"no room", 0, false},
      {"room below a count's most bytes", 5, false},
      {"room for the element, not for its most bytes", want.size(), false},
      {"room enough", 4096, true},
  };
  for (const SCase& c : cases) {
    for (bool elsewhere : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (elsewhere ? ", serialised elsewhere" : ", serialised in the room"));
      std::vector<uint8_t> room(std::max<size_t>(c.room, want.size()), 0xEE);
      size_t measured = 0;
      ASSERT_EQ(memos.nMeasure(memo, &measured, c.room > 0 ? room.data() : nullptr, c.room),
                CGVRecordCacheMemos::kSerialisable);
      ASSERT_EQ(measured, want.size());
      if (c.inPlace) {
        EXPECT_EQ(Hex(room.data(), measured), Hex(want.data(), want.size()));
      }
      std::vector<uint8_t> other(measured, 0xEE);
      uint8_t* to = elsewhere ? other.data() : room.data();
      memos.Serialize(memo, to);
      EXPECT_EQ(Hex(to, measured), Hex(want.data(), want.size()));
    }
  }
  memo->dwRelease();
}

// The prototype a slot's value had last is tried first, never kept for a
// value of another column: values of two columns in turn in one slot each
// name their own prototype, and read back with their own descriptions.
TEST_F(GVRecordCacheMemoTest, ASlotWhoseColumnChangesNamesEachColumnsPrototype) {
  CGVItemDescription* columns[] = {Item(), Item()};
  CGVRecordCacheMemos memos;
  std::vector<uint8_t> firstElement[2];
  for (int row = 0; row < 6; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const int column = row % 3 == 2 ? 0 : row % 2;  // 0, 1, 0, 1, 0, 0
    CAny any;
    WideOf(any, L"text " + std::to_wstring(row));
    auto* memo = new CGVRecordMemo();
    memo->AddRef();
    ASSERT_TRUE(memo->bShareMemoValue(0, Memo(any, 0, nullptr, columns[column], nullptr)));
    size_t size = 0;
    ASSERT_EQ(memos.nMeasure(memo, &size), CGVRecordCacheMemos::kSerialisable);
    std::vector<uint8_t> element(size);
    memos.Serialize(memo, element.data());
    // The element: the slot count, then the slot's prototype + 1.
    ASSERT_GE(element.size(), 2u);
    EXPECT_EQ(element[1], column + 1);
    CGVRecordMemo* rebuilt = memos.pclRebuild(element.data(), element.size());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->pclGetValueNoRef(0)->piGetItemDescAnalyse(), columns[column]);
    EXPECT_EQ(TextOf(*rebuilt->pclGetValueNoRef(0)->pclGetValue()), L"text " + std::to_wstring(row));
    memo->dwRelease();
  }
  // Emptied, the prototypes go: the next values make them anew.
  memos.RemoveAll();
  CAny any;
  WideOf(any, L"again");
  auto* memo = new CGVRecordMemo();
  memo->AddRef();
  ASSERT_TRUE(memo->bShareMemoValue(0, Memo(any, 0, nullptr, columns[1], nullptr)));
  size_t size = 0;
  ASSERT_EQ(memos.nMeasure(memo, &size), CGVRecordCacheMemos::kSerialisable);
  std::vector<uint8_t> element(size);
  memos.Serialize(memo, element.data());
  EXPECT_EQ(element[1], 1);
  EXPECT_TRUE(memos.bCheckElement(element.data(), element.size()));
  memo->dwRelease();
}

}  // namespace
