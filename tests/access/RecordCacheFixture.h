// Rows for the record cache tests: values whose host-layout record is one
// NULL-flag byte and a few value bytes given as a text, with an identity
// over their own bytes and, when asked, one memo value carrying a number n
// in a kind chosen by n % 4: an integer (a kind the cache keeps as a copied
// memo set), a wide text holding a character above U+FFFF, a binary and an
// ANSI text (kinds the cache serialises).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "access/GVRecordCache.h"
#include "hostvalues/AnyObjects.h"
#include "model/DriverValueFixture.h"
#include "model/GVCnvVariant.h"
#include "model/GVRecordId.h"
#include "model/GVRecordMemo.h"
#include "model/GVRecordValue.h"
#include "model/GVZBRecord.h"
#include "runtime/KSBIN.h"
#include "support/AsciiText.h"

class RecordCacheTest : public DriverValueTest {
 protected:
  static constexpr uint32_t kValueBytes = 6;

  void TearDown() override {
    for (CGVRecordValue* value : values_) value->nRelease();
    DriverValueTest::TearDown();
  }

  // A row: the record's value bytes are `bytes` (cut or padded to
  // kValueBytes), memo < 0 means no memo value.
  CGVRecordValue* Row(const std::string& bytes, int memo = -1, eGV_RECORDSTATE state = GV_RECORDSTATE_NONE,
                      uint32_t valueBytes = kValueBytes) {
    std::vector<uint8_t> form(CGVZBRecord::kSerializeHeaderSize + 1 + valueBytes, 0);
    const uint32_t header[3] = {valueBytes + 1, 1, 1};
    std::memcpy(form.data(), header, sizeof header);
    form[CGVZBRecord::kSerializeHeaderSize] = 0x80;
    std::memcpy(form.data() + CGVZBRecord::kSerializeHeaderSize + 1, bytes.data(),
                std::min<size_t>(bytes.size(), valueBytes));
    CGVZBRecord record;
    EXPECT_NE(record.Deserialize(form.data(), static_cast<uint32_t>(form.size())), nullptr);
    CGVRecordValue* value = Empty();
    EXPECT_TRUE(value->bCopyGVZBRecord(&record));
    EXPECT_TRUE(value->bShareRecordID(new CGVRecordId_RecordValues(value)));
    if (memo >= 0) {
      CGVConvertVariant* variant = driver_->pclAllocVariant(error, nullptr);
      CAny any;
      const std::string digits = std::to_string(memo);
      switch (memo % 4) {
        case 0:
          any.SetI4(memo);
          break;
        case 1:
          Text(any, (L"\U0001F600" + AsciiWiden(digits)).c_str());
          break;
        case 2:
          Bin(any, digits);
          break;
        default:
          Ansi(any, ("a" + digits).c_str());
          break;
      }
      variant->InitTypeVariantAny(any.nGetTypeCode(), 0);
      EXPECT_TRUE(variant->bSetValue(&any));
      EXPECT_TRUE(value->bShareMemoValue(0, variant));
    }
    value->SetState(state);
    return value;
  }
  // A value without record, identity or memo set, to read rows into.
  CGVRecordValue* Empty() {
    auto* value = new CGVRecordValue(error);
    value->AddRef();
    values_.push_back(value);
    return value;
  }
  // The value bytes of a row read back, "" when the value has no record.
  static std::string BytesOf(const CGVRecordValue* value) {
    if (value->pbyGetRecordBytes() == nullptr) return "";
    return std::string(reinterpret_cast<const char*>(value->pbyGetRecordBytes()) + 1,
                       value->nGetRecordLength() - 1);
  }
  static std::string Padded(std::string bytes) {
    bytes.resize(kValueBytes, '\0');
    return bytes;
  }
  // The number of the memo value of a row read back, -1 without one, -3
  // for a value of another kind than its number gives.
  static int MemoOf(CGVRecordValue* value) {
    CGVRecordMemo* memos = value->pclGetTabMemoValue();
    CGVConvertVariant* memo = memos != nullptr ? memos->pclGetValueNoRef(0) : nullptr;
    if (memo == nullptr || memo->bIsNull()) return -1;
    CAny any;
    EXPECT_TRUE(memo->bGetValue(&any));
    std::string digits;
    uint16_t kind = KSTYPE_I4;
    if (any.nGetTypeCode() == KSTYPE_DSTRW) {
      const std::wstring text = TextOf(any);
      if (text.rfind(L"\U0001F600", 0) != 0) return -3;
      digits = AsciiNarrow(text.substr(1));
      kind = KSTYPE_DSTRW;
    } else if (any.nGetTypeCode() == KSTYPE_BIN) {
      const CKSBIN* bin = CAny_KSBIN::pBin(&any.m_clIntern);
      digits.assign(reinterpret_cast<const char*>(bin->pbyGet()), static_cast<size_t>(bin->nGetLongueur()));
      kind = KSTYPE_BIN;
    } else if (any.nGetTypeCode() == KSTYPE_DSTRA) {
      digits = AsciiNarrow(TextOf(any)).substr(1);
      kind = KSTYPE_DSTRA;
    } else {
      digits = AsciiNarrow(TextOf(any));
    }
    const int n = std::stoi(digits);
    const uint16_t kinds[] = {KSTYPE_I4, KSTYPE_DSTRW, KSTYPE_BIN, KSTYPE_DSTRA};
    return kinds[n % 4] == kind ? n : -3;
  }
  // The row read into a fresh value: its bytes and memo, "" when it cannot
  // be read.
  std::string Read(CGVRecordCache& cache, int row, int* memo = nullptr) {
    CGVRecordValue* value = Empty();
    if (!cache.bGetAt(value, static_cast<unsigned int>(row))) return "";
    if (memo != nullptr) *memo = MemoOf(value);
    return BytesOf(value);
  }
  static void ExpectSound(const CGVRecordCache& cache) {
    std::string why;
    EXPECT_TRUE(cache.bCheck(&why)) << why;
  }

  std::vector<CGVRecordValue*> values_;
};
