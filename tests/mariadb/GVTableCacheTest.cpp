// The table cache on the private server: one statement's result filled into
// it and completed on demand, another item browsing the complete cache in
// its own order without the server, writes reaching both, and the browse
// going back to the server once the cache is freed.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "access/GVRecordCache.h"
#include "access/GVStatement.h"
#include "access/GVTableCache.h"
#include "access/GVTableCacheIndex.h"
#include "hostvalues/Any.h"
#include "mariadb/DataAccessFixture.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"
#include "model/GVRecordValue.h"
#include "model/GVZBRecord.h"

namespace {

const eGV_LOCKTYPE kLock = static_cast<eGV_LOCKTYPE>(1);

// Rows (id, k), read in id order by the filling statement: row n of the
// cache is id n + 1. In k order: 10 (ids 2, 5), 20 (4), 30 (1, 3), 40 (6).
class GVTableCacheTest : public DataAccessFixture {
 protected:
  void SetUp() override {
    DataAccessFixture::SetUp();
    Exec(L"CREATE TABLE scores (id INT PRIMARY KEY, k INT, KEY (k))");
    Exec(L"INSERT INTO scores VALUES (1, 30), (2, 10), (3, 30), (4, 20), (5, 10), (6, 40)");
    access = Opened(L"scores");
    description = descriptions.back();
  }
  void TearDown() override {
    if (filling != nullptr) filling->nRelease();
    DataAccessFixture::TearDown();
  }

  // The access's table cache fed by the browse along id, which has read
  // its first two rows.
  void FillFromId() {
    filling = access->_pclGetNewItemStatement(L"id", GV_PARSE_FIRST, 0);
    ASSERT_NE(filling, nullptr);
    long count = 1;
    ASSERT_TRUE(access->_bOpenStatement(filling, L"id", 1, 0, &count, GV_ST_PREPARE_DIRECT)) << ContextDump();
    ASSERT_TRUE(access->_bCreateNewTableCache(filling)) << ContextDump();
    cache = access->pclGetTableCacheNoRef();
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->bInitDone());
    EXPECT_TRUE(cache->bCacheCompleted());
    EXPECT_TRUE(cache->bSetStatementParse(filling));
    EXPECT_FALSE(cache->bInitDone());
    EXPECT_TRUE(cache->bIsStatementParse(filling));
    EXPECT_TRUE(cache->bIsRecordCache(filling->pclGetRecordCacheNoRef()));
    ASSERT_TRUE(filling->bFetch(GV_PARSE_FIRST, 1, 1)) << ContextDump();
    ASSERT_TRUE(filling->bFetch(GV_PARSE_NEXT, 1, 1)) << ContextDump();
    EXPECT_EQ(Value(0), 2);
    EXPECT_FALSE(cache->bCacheCompleted());
  }

  // Item n of the data access's current record.
  int32_t Value(int item) {
    int32_t value = 0;
    access->pclGetCurrentRecordNoRef()->pclGetGVZBRecord()->GetItemValue(&value, description->pclGetItem(item), 0);
    return value;
  }
  // Sets item n of the current record's current value, as the host does
  // before a write.
  void SetCurrent(int item, int32_t value) {
    access->pclGetCurrentRecordNoRef()->pclGetCurrentRecordValue()->pclGetGVZBRecord()->SetItemValue(
        description->pclGetItem(item), &value, sizeof value, 0);
  }

  // What a successful write of the current record tells: the table cache
  // first, then each statement (those of id and k), with the record as it
  // was read.
  void Notify(eGVQUERYTYPE kind) {
    CGVRecordValue* original = access->pclGetCurrentRecordNoRef()->pclGetOriginalRecordValue();
    const int row = access->_nNotifyTableCache(kind, 0, original);
    for (const wchar_t* item : {L"id", L"k"}) {
      CGVStatement* statement = access->_pclFindStatement(item);
      if (statement == nullptr) continue;
      statement->OnNotifyOperation(kind, row, nullptr, 0, original);
      statement->nRelease();
    }
  }

  // The ids of a browse along `item` from its first record, through the
  // data access as the host's reads go; their k values into *keys when
  // given.
  std::vector<int> Walk(const wchar_t* item, GV_WRITEPARSEFLAGS flags, std::vector<int>* keys = nullptr) {
    std::vector<int> ids;
    eGV_LOCKTYPE granted = kLock;
    BOOL moved = access->bZLitxxx(item, GV_PARSE_FIRST, 1, kLock, &granted, flags);
    for (int guard = 0; moved && guard < 50; ++guard) {
      int out = 1;
      EXPECT_TRUE(access->bZEndehors(item, &out));
      if (out) break;
      ids.push_back(Value(0));
      if (keys != nullptr) keys->push_back(Value(1));
      moved = access->bZLitxxx(item, GV_PARSE_NEXT, 1, kLock, &granted, flags);
    }
    EXPECT_TRUE(moved) << ContextDump();
    return ids;
  }

  CGVDataAccess* access = nullptr;
  CGVDataSourceDescription* description = nullptr;
  CGVStatement* filling = nullptr;
  CGVTableCache* cache = nullptr;
};

TEST_F(GVTableCacheTest, CompletingTheCacheKeepsTheRecordAndLetsTheFillingStatementGo) {
  FillFromId();
  CGVRecordCache* full = cache->pclGetFullCache();
  ASSERT_NE(full, nullptr) << ContextDump();
  EXPECT_EQ(full, filling->pclGetRecordCacheNoRef());
  EXPECT_EQ(full->nGetRecordNbr(), 6);
  EXPECT_TRUE(cache->bCacheCompleted());
  EXPECT_FALSE(cache->bIsStatementParse(filling));
  EXPECT_FALSE(cache->bInitDone());
  EXPECT_TRUE(cache->bIsRecordCache(full));
  EXPECT_EQ(cache->llGetRecordNbr(), 6);
  // The browse along id stands where it stood and goes on from the cache.
  EXPECT_EQ(Value(0), 2);
  EXPECT_EQ(filling->nGetCurrentRecord(), 1);
  int perMille = 0;
  EXPECT_TRUE(filling->bZPositionCourante(&perMille, static_cast<eGV_PRECISION>(0)));
  EXPECT_EQ(perMille, 334);  // row 2 of 6
  EXPECT_EQ(cache->pclGetFullCache(), full);
  eGV_LOCKTYPE granted = kLock;
  ASSERT_TRUE(access->bZLitxxx(L"id", GV_PARSE_NEXT, 1, kLock, &granted, 0)) << ContextDump();
  EXPECT_EQ(Value(0), 3);
}

TEST_F(GVTableCacheTest, AnotherItemBrowsesTheCompleteCacheInItsOrder) {
  FillFromId();
  EXPECT_EQ(Walk(L"k", GV_WPF_TABLE_CACHE), (std::vector<int>{2, 5, 4, 1, 3, 6}));
  CGVStatement* byK = access->_pclFindStatement(L"k");
  ASSERT_NE(byK, nullptr);
  EXPECT_NE(byK->pclGetTableCacheIndexNoRef(), nullptr);
  EXPECT_EQ(byK->pclGetStatementSQLNoRef(), nullptr);  // no result of its own on the server
  EXPECT_EQ(byK->pclGetRecordCacheNoRef(), cache->pclGetFullCacheNoRef());
  // The count of the complete cache's records, without a query.
  long count = 0;
  EXPECT_TRUE(access->bGetNbEnr(&count, 0x10, 0, byK, static_cast<eGV_PARSEDIRECTION>(-1)));
  EXPECT_EQ(count, 6);
  // Proportional positions count in the index: entry 3 of 6 is 500.
  ASSERT_TRUE(byK->bFetch(GV_PARSE_FIRST, 1, 1));
  ASSERT_TRUE(byK->bFetch(GV_PARSE_NEXT, 1, 2));
  int perMille = 0;
  EXPECT_TRUE(byK->bZPositionCourante(&perMille, static_cast<eGV_PRECISION>(0)));
  EXPECT_EQ(perMille, 500);
  // The host's search of a value: a first move starts from the first of
  // its records, a last move from the last.
  CAny thirty;
  thirty.SetI4(30);
  ASSERT_TRUE(byK->bSetUserSearch(L"k", &thirty, GV_PARSE_FIRST, 0)) << ContextDump();
  ASSERT_TRUE(byK->bFetch(GV_PARSE_FIRST, 1, 1)) << ContextDump();
  EXPECT_EQ(Value(0), 1);
  ASSERT_TRUE(byK->bFetch(GV_PARSE_LAST, 1, 1)) << ContextDump();
  EXPECT_EQ(Value(0), 3);
  byK->nRelease();
  EXPECT_EQ(Walk(L"id", GV_WPF_TABLE_CACHE), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

// A result read in windows of 20 rows: completing the cache reads the
// windows after the first, and the other item sees every row once.
TEST_F(GVTableCacheTest, CompletionReadsEveryWindow) {
  Exec(L"CREATE TABLE many (id INT PRIMARY KEY, k INT, KEY (k))");
  std::wstring insert = L"INSERT INTO many VALUES ";
  for (int i = 1; i <= 45; ++i)
    insert += (i > 1 ? L"," : L"") + std::wstring(L"(") + std::to_wstring(i) + L"," + std::to_wstring(i % 4) + L")";
  Exec(insert);
  host.extendedInfo = host.extendedInfo.value_or(L"") + L"OV Cache Size=20;";
  RemakeConnection();
  ASSERT_TRUE(connection->bOpen(error)) << Dump();
  access = Opened(L"many");
  description = descriptions.back();
  FillFromId();
  CGVRecordCache* full = cache->pclGetFullCache();
  ASSERT_NE(full, nullptr) << ContextDump();
  EXPECT_EQ(full->nGetRecordNbr(), 45);
  EXPECT_EQ(Value(0), 2);
  std::vector<int> expected;
  for (int k = 0; k < 4; ++k)
    for (int i = 1; i <= 45; ++i)
      if (i % 4 == k) expected.push_back(i);
  EXPECT_EQ(Walk(L"k", GV_WPF_TABLE_CACHE), expected);
  std::vector<int> ids;
  for (int i = 1; i <= 45; ++i) ids.push_back(i);
  EXPECT_EQ(Walk(L"id", GV_WPF_TABLE_CACHE), ids);
}

TEST_F(GVTableCacheTest, WritesReachTheCompleteCacheAndTheIndexes) {
  FillFromId();
  ASSERT_EQ(Walk(L"k", GV_WPF_TABLE_CACHE).size(), 6u);
  CGVStatement* byK = access->_pclFindStatement(L"k");
  ASSERT_NE(byK, nullptr);
  eGV_LOCKTYPE granted = kLock;

  // An update that leaves k as it was moves nothing.
  ASSERT_TRUE(access->bZLitxxx(L"k", GV_PARSE_FIRST, 1, kLock, &granted, GV_WPF_TABLE_CACHE));
  ASSERT_EQ(Value(0), 2);
  Notify(GV_QUERYTYPE_UPDATE);
  EXPECT_EQ(Walk(L"k", GV_WPF_TABLE_CACHE), (std::vector<int>{2, 5, 4, 1, 3, 6}));

  // Id 4 (k 20) gets k 35: it moves after the 30s; the browse standing on
  // it goes on from the record after its old key.
  ASSERT_TRUE(access->bZLitxxx(L"k", GV_PARSE_FIRST, 1, kLock, &granted, GV_WPF_TABLE_CACHE));
  ASSERT_TRUE(access->bZLitxxx(L"k", GV_PARSE_NEXT, 1, kLock, &granted, GV_WPF_TABLE_CACHE));
  ASSERT_TRUE(access->bZLitxxx(L"k", GV_PARSE_NEXT, 1, kLock, &granted, GV_WPF_TABLE_CACHE));
  ASSERT_EQ(Value(0), 4);
  SetCurrent(1, 35);
  Notify(GV_QUERYTYPE_UPDATE);
  EXPECT_EQ(byK->eParseNeedUpdate(), GV_PARSENEEDUPDATE_REFIND);
  ASSERT_TRUE(access->bZLitxxx(L"k", GV_PARSE_NEXT, 1, kLock, &granted, GV_WPF_TABLE_CACHE)) << ContextDump();
  EXPECT_EQ(Value(0), 1);
  EXPECT_EQ(Walk(L"k", GV_WPF_TABLE_CACHE), (std::vector<int>{2, 5, 1, 3, 4, 6}));

  // A new record (7, 15) is appended to the complete cache and indexed.
  SetCurrent(0, 7);
  SetCurrent(1, 15);
  Notify(GV_QUERYTYPE_INSERT);
  EXPECT_EQ(cache->llGetRecordNbr(), 7);
  EXPECT_EQ(Walk(L"k", GV_WPF_TABLE_CACHE), (std::vector<int>{2, 5, 7, 1, 3, 4, 6}));
  EXPECT_EQ(Walk(L"id", GV_WPF_TABLE_CACHE), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));

  // Id 5, as read, is deleted: marked in the complete cache, gone from
  // both browses.
  ASSERT_TRUE(access->bZLitxxx(L"k", GV_PARSE_FIRST, 1, kLock, &granted, GV_WPF_TABLE_CACHE));
  ASSERT_TRUE(access->bZLitxxx(L"k", GV_PARSE_NEXT, 1, kLock, &granted, GV_WPF_TABLE_CACHE));
  ASSERT_EQ(Value(0), 5);
  Notify(GV_QUERYTYPE_DELETE);
  // The browse that stood on it goes on with the record after it, or
  // back with the one before it.
  ASSERT_TRUE(access->bZLitxxx(L"k", GV_PARSE_NEXT, 1, kLock, &granted, GV_WPF_TABLE_CACHE)) << ContextDump();
  EXPECT_EQ(Value(0), 7);
  CGVTableCacheIndex* index = byK->pclGetTableCacheIndexNoRef();
  ASSERT_NE(index, nullptr);
  index->OnNotifyOperation(GV_QUERYTYPE_DELETE, 6, 0);  // id 7, the current entry
  EXPECT_EQ(index->nGetCurrentRecordId(), -1);
  int row = -1;
  ASSERT_TRUE(index->bGetRecordPosition(GV_PARSE_PREVIOUS, 1, &row, nullptr));
  EXPECT_EQ(row, 1);  // id 2
  index->OnNotifyOperation(GV_QUERYTYPE_INSERT, 6, 0);
  ASSERT_TRUE(index->bGetRecordPosition(GV_PARSE_NEXT, 1, &row, nullptr));
  EXPECT_EQ(row, 6);
  EXPECT_EQ(cache->llGetRecordNbr(), 7);
  EXPECT_EQ(cache->llGetRecordNbrActive(), 6);
  EXPECT_EQ(Walk(L"k", GV_WPF_TABLE_CACHE), (std::vector<int>{2, 7, 1, 3, 4, 6}));
  EXPECT_EQ(Walk(L"id", GV_WPF_TABLE_CACHE), (std::vector<int>{1, 2, 3, 4, 6, 7}));
  byK->nRelease();
}

// Random updates, inserts and deletes, each told to the data access as a
// write does, against a model of the browse along k: (k, row of the
// complete cache) -> id. Rows stay below 256, so equal keys follow their
// row numbers.
TEST_F(GVTableCacheTest, BrowsesFollowRandomWritesLikeAModel) {
  Exec(L"CREATE TABLE model (id INT PRIMARY KEY, k INT, KEY (k))");
  std::mt19937 random(20261214);
  std::map<std::pair<int, int>, int> model;
  std::wstring insert = L"INSERT INTO model VALUES ";
  for (int id = 1; id <= 30; ++id) {
    const int k = static_cast<int>(random() % 10);
    insert += (id > 1 ? L"," : L"") + std::wstring(L"(") + std::to_wstring(id) + L"," + std::to_wstring(k) + L")";
    model[{k, id - 1}] = id;
  }
  Exec(insert);
  access = Opened(L"model");
  description = descriptions.back();
  FillFromId();
  auto order = [&](std::vector<int>* keys) {
    std::vector<int> ids;
    for (const auto& entry : model) {
      ids.push_back(entry.second);
      keys->push_back(entry.first.first);
    }
    return ids;
  };
  std::vector<int> keys;
  std::vector<int> modelKeys;
  ASSERT_EQ(Walk(L"k", GV_WPF_TABLE_CACHE, &keys), order(&modelKeys));
  ASSERT_EQ(keys, modelKeys);
  int nextId = 31;
  int rows = 30;
  for (int step = 0; step < 60; ++step) {
    const int kind = static_cast<int>(random() % 3);
    const std::string label = "step " + std::to_string(step) + " kind " + std::to_string(kind);
    if (kind == 2 || model.empty()) {
      const int k = static_cast<int>(random() % 10);
      SetCurrent(0, nextId);
      SetCurrent(1, k);
      Notify(GV_QUERYTYPE_INSERT);
      model[{k, rows++}] = nextId++;
    } else {
      // The browse along k stands on a random entry, as the host before a
      // write.
      const int n = static_cast<int>(random() % model.size());
      eGV_LOCKTYPE granted = kLock;
      ASSERT_TRUE(access->bZLitxxx(L"k", GV_PARSE_FIRST, 1, kLock, &granted, GV_WPF_TABLE_CACHE)) << label;
      if (n > 0) {
        ASSERT_TRUE(access->bSkipRecord(L"k", GV_PARSE_NEXT, n, 1, kLock, &granted, GV_WPF_TABLE_CACHE))
            << label;
      }
      auto entry = std::next(model.begin(), n);
      ASSERT_EQ(Value(0), entry->second) << label;
      if (kind == 0) {
        const int k = static_cast<int>(random() % 10);
        SetCurrent(1, k);
        Notify(GV_QUERYTYPE_UPDATE);
        const int row = entry->first.second;
        const int id = entry->second;
        model.erase(entry);
        model[{k, row}] = id;
      } else {
        Notify(GV_QUERYTYPE_DELETE);
        model.erase(entry);
      }
    }
    keys.clear();
    modelKeys.clear();
    ASSERT_EQ(Walk(L"k", GV_WPF_TABLE_CACHE, &keys), order(&modelKeys)) << label;
    ASSERT_EQ(keys, modelKeys) << label;
    ASSERT_EQ(cache->llGetRecordNbrActive(), static_cast<int64_t>(model.size())) << label;
  }
}

TEST_F(GVTableCacheTest, FreeingTheCacheSendsTheBrowseBackToTheServer) {
  FillFromId();
  eGV_LOCKTYPE granted = kLock;
  ASSERT_TRUE(access->bZLitxxx(L"k", GV_PARSE_FIRST, 1, kLock, &granted, GV_WPF_TABLE_CACHE))
      << ContextDump();
  ASSERT_EQ(Value(0), 2);
  CGVStatement* byK = access->_pclFindStatement(L"k");
  ASSERT_NE(byK, nullptr);
  EXPECT_TRUE(access->bFreeCache());
  EXPECT_EQ(access->pclGetTableCacheNoRef(), nullptr);
  EXPECT_EQ(byK->pclGetTableCacheIndexNoRef(), nullptr);
  EXPECT_EQ(byK->pclGetRecordCacheNoRef(), nullptr);
  EXPECT_EQ(byK->eParseNeedUpdate(), GV_PARSENEEDUPDATE_REFIND);
  byK->nRelease();
  // The browse finds its record on the server and goes on from it.
  ASSERT_TRUE(access->bZLitxxx(L"k", GV_PARSE_NEXT, 1, kLock, &granted, 0)) << ContextDump();
  EXPECT_EQ(Value(0), 5);
  EXPECT_TRUE(access->bFreeCache());
}

TEST_F(GVTableCacheTest, ClosingTheFillingStatementFreesTheCache) {
  FillFromId();
  filling->Close();
  EXPECT_EQ(access->pclGetTableCacheNoRef(), nullptr);
  // A new table cache replaces an old one.
  ASSERT_TRUE(access->_bCreateNewTableCache(filling));
  access->pclGetTableCacheNoRef()->bSetStatementParse(filling);
  ASSERT_TRUE(access->_bCreateNewTableCache(filling));
  ASSERT_NE(access->pclGetTableCacheNoRef(), nullptr);
  EXPECT_TRUE(access->pclGetTableCacheNoRef()->bInitDone());
}

}  // namespace
