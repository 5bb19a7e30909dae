// A complete record cache of a small table (an integer item "n" and a text
// memo "memo") and the record whose columns the key indexes read: rows are
// written into the record's current row and appended, and writes are
// played the way the data access plays them (the original row read from
// the cache, the current one changed, the cache changed, then the index
// told).
#pragma once

#include <gtest/gtest.h>
#include <ovhost/ConnectionDescription.h>

#include <optional>
#include <string>
#include <vector>

#include "access/GVRecordCache.h"
#include "access/GVTableCacheIndex.h"
#include "access/IndexFixedSizeItem.h"
#include "access/IndexMemo.h"
#include "mariadb/MySQLConnection.h"
#include "model/DriverValueFixture.h"
#include "model/GVColumn.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVRecord.h"
#include "model/GVRecordId.h"
#include "model/GVRecordValue.h"
#include "sql/GVUserSearch.h"

// A memo value: none (NULL) or a text.
using Memo = std::optional<std::string>;

class TableCacheIndexTest : public DriverValueTest {
 protected:
  void SetUp() override {
    DriverValueTest::SetUp();
    connection_ = new CMySQLConnection(L"index", &host_);
    connection_->AddRef();
    description_ = driver_->pclAllocDataSourceDescription(connection_, error);
    description_->AddRef();
    EXPECT_TRUE(description_->bAddItem(L"n", L"T", L"n", 1, 4, GV_IT_I4, -1, 0, 0x2000, 0, 0));
    EXPECT_TRUE(description_->bAddItem(L"memo", L"T", L"memo", 1, 8, GV_IT_MEMOTEXTE, -1, -1, 0, 0, 0));
    description_->UpdateRecordSize();
    record_ = new CGVRecord(error, nullptr);
    record_->AddRef();
    ASSERT_TRUE(record_->bInitRecord(description_, description_, connection_)) << Report();
    CGVRecordValue* current = record_->pclGetCurrentRecordValue();
    current->bShareRecordID(new CGVRecordId_RecordValues(current));
    CGVRecordValue* original = record_->pclGetOriginalRecordValue();
    original->bShareRecordID(new CGVRecordId_RecordValues(original));
    cache_ = new CGVRecordCache();
    cache_->AddRef();
    cache_->SetEnabled(1);
  }
  void TearDown() override {
    cache_->nRelease();
    record_->nRelease();
    description_->nRelease();
    connection_->nRelease();
    DriverValueTest::TearDown();
  }

  // A new, empty cache.
  void ResetCache() {
    cache_->nRelease();
    cache_ = new CGVRecordCache();
    cache_->AddRef();
    cache_->SetEnabled(1);
  }

  CGVColumn* Number() { return record_->pclGetColumnNoRef(L"n"); }
  CGVColumn* MemoColumn() { return record_->pclGetColumnNoRef(L"memo"); }

  // The current row's values.
  void SetCurrent(int n, const Memo& memo) {
    CAny number;
    number.SetI4(n);
    ASSERT_TRUE(Number()->bSetValue(&number, 0));
    if (memo) {
      CAny text;
      Cast(text, KSTYPE_DSTRA, std::wstring(memo->begin(), memo->end()).c_str());
      ASSERT_TRUE(MemoColumn()->bSetValue(&text, 0));
    } else {
      ASSERT_TRUE(MemoColumn()->bSetValueNULL());
    }
  }
  int Append(int n, const Memo& memo = std::nullopt, eGV_RECORDSTATE state = GV_RECORDSTATE_NONE) {
    SetCurrent(n, memo);
    record_->pclGetCurrentRecordValue()->SetState(state);
    const int row = cache_->nAjoute(record_->pclGetCurrentRecordValue());
    record_->pclGetCurrentRecordValue()->SetState(GV_RECORDSTATE_NONE);
    EXPECT_GE(row, 0);
    return row;
  }
  // The row read into the original and the current row, as a read does.
  void ReadRow(int row) {
    ASSERT_TRUE(cache_->bGetAt(record_->pclGetOriginalRecordValue(), static_cast<unsigned>(row)));
    ASSERT_TRUE(record_->bCopyOriginalRecordToCurrentRecord());
  }
  // Writes as the data access plays them.
  void Insert(CGVTableCacheIndex& index, int n, const Memo& memo) {
    const int row = Append(n, memo);
    index.OnNotifyOperation(GV_QUERYTYPE_INSERT, row, 0);
  }
  void Modify(CGVTableCacheIndex& index, int row, int n, const Memo& memo) {
    ReadRow(row);
    SetCurrent(n, memo);
    ASSERT_TRUE(cache_->Update(static_cast<unsigned>(row), record_->pclGetCurrentRecordValue()));
    index.OnNotifyOperation(GV_QUERYTYPE_UPDATE, row, 0);
  }
  void Delete(CGVTableCacheIndex& index, int row) {
    ReadRow(row);
    cache_->SetRecordState(row, GV_RECORDSTATE_DELETED);
    index.OnNotifyOperation(GV_QUERYTYPE_DELETE, row, 0);
  }

  // The rows from the first entry to the last.
  static std::vector<int> Walk(CIndexItem& index) {
    std::vector<int> rows;
    int row = -1;
    EXPECT_TRUE(index.bGetRecordPosition(GV_PARSE_FIRST, 1, &row, nullptr));
    while (row >= 0) {
      rows.push_back(row);
      EXPECT_TRUE(index.bGetRecordPosition(GV_PARSE_NEXT, 1, &row, nullptr));
    }
    return rows;
  }
  static void ExpectSound(CIndexItem& index) {
    std::string why;
    EXPECT_TRUE(index.bCheck(&why)) << why;
  }

  ovhost::ConnectionDescription host_;
  CMySQLConnection* connection_ = nullptr;
  CGVDataSourceDescription* description_ = nullptr;
  CGVRecord* record_ = nullptr;
  CGVRecordCache* cache_ = nullptr;
};

// A key index that sees a user search, as a statement's would.
template <class Index>
class SearchingIndex : public Index {
 public:
  using Index::Index;
  CGVUserSearch search;

 protected:
  const CGVUserSearch* _pclGetUserSearch() const override {
    return search.piGetItemNoRef() != nullptr ? &search : nullptr;
  }
};
