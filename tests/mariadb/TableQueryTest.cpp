// Host queries on the real server by raw IGVDriver and IGVTable slots: a
// SELECT parsed by the stand-in SQL engine runs in bZExecuteRequeteSQL, its
// first record is read during the run, the host's first read continues
// that browse, and the query's table describes the result; a query that
// changes rows yields no table; the driver frees the query's data source.
#include <gtest/gtest.h>
#include <ov/GVWriteParseFlags.h>
#include <ovhost/SQLEngine.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TableSlotsFixture.h"
#include "access/GVDataAccess.h"
#include "runtime/UserErrors.h"

namespace {

namespace ts = ovhost::slots;
namespace ds = ovtest::driverslot;

class TableQueryTest : public TableSlotsFixture {
 protected:
  void SetUp() override {
    TableSlotsFixture::SetUp();
    people = People();
    ASSERT_NE(people, nullptr);
    CatalogPeople(people);
  }

  // Runs a parsed query as the host does; the query's table (one host
  // reference, released by the fixture) or null.
  IGVTable* RunQuery(const std::wstring& text, int* ran, unsigned flags = 0) {
    ovhost::SQLParseError parseError;
    ISQLParserInformation* parsed = ovhost::ParseQuery(text, catalog, nullptr, &parseError);
    EXPECT_NE(parsed, nullptr) << AsciiLabel(parseError.message.c_str());
    if (parsed == nullptr) return nullptr;
    IGVTable* result = nullptr;
    *ran = ovhost::CallSlot<int>(static_cast<IGVDriver*>(driver), ds::kExecuteQueryEx, &result,
                                 static_cast<IGVContext*>(&context), L"Q1",
                                 static_cast<IGVConnectionDescription*>(&Host()), parsed, flags,
                                 static_cast<const IGVQueryExecution*>(nullptr));
    parsed->nRelease();
    if (result != nullptr) tables.push_back(result);
    return result;
  }
  std::string DriverDump() { return AsciiLabel(driver->pclGetError()->StringDump().pszGet()); }

  // The ids of the query's rows, read the host's way from its first read
  // along the default item (at most 30).
  void ReadIds(IGVTable* query, std::vector<std::wstring>* ids) {
    ASSERT_EQ(Read(query, &context, nullptr, GV_PARSE_FIRST, GV_WPF_DEFAULT_ITEM), 1)
        << ErrorDump(query, &context);
    while (Outside(query, &context, nullptr) == 0 && ids->size() < 30) {
      ids->push_back(Value(query, &context, L"id"));
      ASSERT_EQ(Read(query, &context, nullptr, GV_PARSE_NEXT), 1) << ErrorDump(query, &context);
    }
  }
  // The ids of the table's rows in group `group`, in id order.
  std::vector<std::wstring> IdsOfGroup(int group) const {
    std::vector<std::wstring> ids;
    for (const Row& row : rows)
      if (row.grp && *row.grp == group) ids.push_back(std::to_wstring(row.id));
    return ids;
  }

  ovhost::Context context{61, 1};
  IGVTable* people = nullptr;
};

// The query's first record is read during the run; the host's first read
// along the default item continues that browse; the table describes the
// query's result; the rows are those of the server.
TEST_F(TableQueryTest, ASelectIsReadDuringItsRunAndTheFirstReadContinuesIt) {
  int ran = 0;
  IGVTable* query = RunQuery(L"SELECT id, name FROM people WHERE grp = 2 ORDER BY id", &ran);
  ASSERT_EQ(ran, 1) << DriverDump();
  ASSERT_NE(query, nullptr);
  IGVDataSourceDescription* result = Slot<IGVDataSourceDescription*>(query, ts::kTableGetDataSourceDescription);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->nGetNumItems(), 2);
  result->nExternalRelease();
  auto* own = static_cast<CGVTable*>(query);
  CGVDataAccess* access = own->_pclFindDataAccess(&context);
  ASSERT_NE(access, nullptr);
  EXPECT_TRUE(access->bIsQuery());
  EXPECT_EQ(access->eGetQueryMode() & GV_QUERYMODE_JOIN, 0u);
  access->nRelease();
  std::vector<std::wstring> ids;
  ASSERT_NO_FATAL_FAILURE(ReadIds(query, &ids));
  std::vector<std::wstring> expected = IdsOfGroup(2);
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(Close(query, &context), 1);
}

// " join " in any case after the first character marks the query, whose
// browse then has no row limit.
TEST_F(TableQueryTest, AJoinInAnyCaseMarksTheQuery) {
  int ran = 0;
  IGVTable* query =
      RunQuery(L"SELECT a.id, b.name FROM people a join people b ON a.id = b.id WHERE a.grp = 1", &ran);
  ASSERT_EQ(ran, 1) << DriverDump();
  ASSERT_NE(query, nullptr);
  CGVDataAccess* access = static_cast<CGVTable*>(query)->_pclFindDataAccess(&context);
  ASSERT_NE(access, nullptr);
  EXPECT_NE(access->eGetQueryMode() & GV_QUERYMODE_JOIN, 0u);
  access->nRelease();
  EXPECT_EQ(Close(query, &context), 1);
}

// A query that changes rows runs and yields no table; the driver frees a
// query's data source by its name.
TEST_F(TableQueryTest, AnUpdateYieldsNoTableAndTheDataSourceIsFreed) {
  int ran = 0;
  IGVTable* query = RunQuery(L"UPDATE people SET name = 'changed' WHERE id = 3", &ran);
  EXPECT_EQ(ran, 1) << DriverDump();
  EXPECT_EQ(query, nullptr);
  ASSERT_EQ(Open(people, &context), 1);
  ASSERT_EQ(Read(people, &context, L"id", GV_PARSE_FIRST), 1);
  ASSERT_EQ(Read(people, &context, L"id", GV_PARSE_NEXT), 1);
  ASSERT_EQ(Read(people, &context, L"id", GV_PARSE_NEXT), 1);
  EXPECT_EQ(Value(people, &context, L"name"), L"changed");
  EXPECT_EQ(Close(people, &context), 1);
  EXPECT_EQ(ovhost::CallSlot<int>(static_cast<IGVDriver*>(driver), ds::kFreeDataSource,
                                  static_cast<IGVContext*>(&context), L"Q1",
                                  static_cast<IGVConnectionDescription*>(&Host())),
            1)
      << DriverDump();
}

// A text sent as written (mode 0x4) is read whole into the table cache:
// the host's first read along the default item gives its rows (in the
// server's order: the text has no ORDER BY), and a search on it runs among
// the cached rows.
TEST_F(TableQueryTest, ATextSentAsWrittenIsBrowsedAndSearchedThroughTheTableCache) {
  int ran = 0;
  IGVTable* query = RunQuery(L"SELECT id, name FROM people WHERE grp = 3", &ran, GV_QUERYMODE_UNCORRECTED);
  ASSERT_EQ(ran, 1) << DriverDump();
  ASSERT_NE(query, nullptr);
  std::vector<std::wstring> ids;
  ASSERT_NO_FATAL_FAILURE(ReadIds(query, &ids));
  std::vector<std::wstring> expected = IdsOfGroup(3);
  std::sort(ids.begin(), ids.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
  CAny nine;
  nine.SetI4(9);
  eGV_LOCKTYPE granted{};
  ASSERT_EQ(Slot<int>(query, ts::kTableRecherche, static_cast<IGVContext*>(&context), L"id", &nine, 0, 1,
                      static_cast<eGV_LOCKTYPE>(0), &granted, 1, 0u),
            1)
      << ErrorDump(query, &context);
  EXPECT_EQ(Outside(query, &context, L"id"), 0);
  EXPECT_EQ(Value(query, &context, L"id"), L"9");
  EXPECT_EQ(Close(query, &context), 1);
}

}  // namespace
