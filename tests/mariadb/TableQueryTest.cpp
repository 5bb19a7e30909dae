// Host queries on the real server by raw IGVDriver and IGVTable slots: a
// SELECT parsed by the stand-in SQL engine runs in bZExecuteRequeteSQL, its
// first record is read during the run, the host's first read continues
// that browse, and the query's table describes the result; a query that
// changes rows yields no table; the driver frees the query's data source.
// Searches and filters on a query name its tables as the query does; a
// text sent as written refuses writes and filters (35), and outside the
// session's character set the text itself (77); the next operation waits
// for the whole table cache; a count over a query leaves its browse alone;
// a query only prepared is refused; a query's browse started again keeps
// its flags.
#include <gtest/gtest.h>
#include <ov/GVItemType.h>
#include <ov/GVWriteParseFlags.h>
#include <ov/IGVItemDescription.h>
#include <ovhost/SQLEngine.h>

#include <algorithm>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "ServerRows.h"
#include "TableSlotsFixture.h"
#include "access/GVDataAccess.h"
#include "access/GVStatement.h"
#include "access/GVTableCache.h"
#include "sql/SQLParserInfo.h"
#include "driver/HeldRef.h"
#include "hostvalues/AnyTypes.h"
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
  IGVTable* RunQuery(const std::wstring& text, int* ran, unsigned flags = 0, const wchar_t* name = L"Q1") {
    return RunQueryOn(nullptr, text, ran, flags, name);
  }
  // A query name of its own for each run of a test.
  const wchar_t* NextName() {
    names.push_back(L"Q" + std::to_wstring(names.size() + 1));
    return names.back().c_str();
  }
  // Runs a case's query under a name of its own: its table, or null (the
  // failure reported) when it did not run.
  IGVTable* RunCase(const wchar_t* text, unsigned mode) {
    int ran = 0;
    IGVTable* query = RunQuery(text, &ran, mode, NextName());
    EXPECT_EQ(ran, 1) << DriverDump();
    return ran == 1 ? query : nullptr;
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

  // Runs a parsed query on the connection of `host` (the test's own when
  // null).
  IGVTable* RunQueryOn(ovhost::ConnectionDescription* host, const std::wstring& text, int* ran,
                       unsigned flags, const wchar_t* name = L"Q1") {
    ovhost::SQLParseError parseError;
    ISQLParserInformation* parsed = ovhost::ParseQuery(text, catalog, nullptr, &parseError);
    EXPECT_NE(parsed, nullptr) << AsciiLabel(parseError.message.c_str());
    if (parsed == nullptr) return nullptr;
    IGVTable* result = nullptr;
    *ran = ovhost::CallSlot<int>(static_cast<IGVDriver*>(driver), ds::kExecuteQueryEx, &result,
                                 static_cast<IGVContext*>(&context), name,
                                 static_cast<IGVConnectionDescription*>(host != nullptr ? host : &Host()),
                                 parsed, flags, static_cast<const IGVQueryExecution*>(nullptr));
    parsed->nRelease();
    if (result != nullptr) tables.push_back(result);
    return result;
  }
  static int Search(IGVTable* query, ovhost::Context* in, const wchar_t* item, const CAny& value) {
    eGV_LOCKTYPE granted{};
    return Slot<int>(query, ts::kTableRecherche, static_cast<IGVContext*>(in), item, &value, 0, 1,
                     static_cast<eGV_LOCKTYPE>(0), &granted, 1, 0u);
  }
  static int FilterBetween(IGVTable* query, ovhost::Context* in, const wchar_t* item, const CAny& low,
                           const CAny& high) {
    return Slot<int>(query, ts::kTableFiltreByItem, static_cast<IGVContext*>(in), item, &low, 1, &high, 1,
                     static_cast<ISQLParserInformation*>(nullptr));
  }
  static CAny TextValue(const wchar_t* text) {
    CAny value;
    value.__SetType(KSTYPE_DSTRW, 0);
    value.m_clIntern.SetValue(text, -1);
    return value;
  }

  ovhost::Context context{61, 1};
  // The context of the people table beside a query (each table of a host
  // context has its own data number).
  ovhost::Context tableContext{61, 2};
  IGVTable* people = nullptr;
  std::list<std::wstring> names;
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

// The host's first read takes the row the run read from the run's own
// result: the server sees the query's SELECT once, and the rows come whole
// and in order, also when the result comes in windows (20 rows, and the
// automatic size).
TEST_F(TableQueryTest, TheHostsFirstReadSendsNothingAndTheRowsFollowInOrder) {
  std::vector<std::wstring> all;
  for (const Row& row : rows) all.push_back(std::to_wstring(row.id));
  std::sort(all.begin(), all.end(), [](const std::wstring& a, const std::wstring& b) {
    return std::stoi(a) < std::stoi(b);
  });
  struct Case {
    const wchar_t* option;  // connection option
    const wchar_t* text;
  } const cases[] = {
      {L"", L"SELECT id, name FROM people ORDER BY id"},
      {L"OV Cache Size=20", L"SELECT id, name FROM people ORDER BY id"},
      {L"OV Cache Size=20", L"SELECT id, name FROM people"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AsciiLabel((std::wstring(c.option) + L" " + c.text).c_str()));
    ovhost::ConnectionDescription& host = Describe(false, c.option);
    host.defaultDatabase = database;
    int ran = 0;
    IGVTable* query = RunQueryOn(&host, c.text, &ran, 0, NextName());
    ASSERT_EQ(ran, 1) << DriverDump();
    ASSERT_NE(query, nullptr);
    CHeldRef<CGVDataAccess> access(static_cast<CGVTable*>(query)->_pclFindDataAccess(&context));
    ASSERT_TRUE(access);
    auto* session = static_cast<CMySQLConnection*>(access->pclGetConnectionNoRef());
    auto selects = [&] {
      const auto status = ServerRows(session, "SHOW SESSION STATUS LIKE 'Com_select'");
      return status.size() == 1 ? std::stol(status[0][1]) : -1L;
    };
    const long before = selects();
    ASSERT_EQ(Read(query, &context, nullptr, GV_PARSE_FIRST, GV_WPF_DEFAULT_ITEM), 1) << ErrorDump(query, &context);
    EXPECT_EQ(selects(), before) << "the first read ran the query again";
    std::vector<std::wstring> ids;
    while (Outside(query, &context, nullptr) == 0 && ids.size() < 30) {
      ids.push_back(Value(query, &context, L"id"));
      ASSERT_EQ(Read(query, &context, nullptr, GV_PARSE_NEXT), 1) << ErrorDump(query, &context);
    }
    EXPECT_EQ(ids, all);
    // Back to the first row after the windows: read again from the server.
    ASSERT_EQ(Read(query, &context, nullptr, GV_PARSE_FIRST, GV_WPF_DEFAULT_ITEM), 1) << ErrorDump(query, &context);
    EXPECT_EQ(Value(query, &context, L"id"), all.front());
    EXPECT_EQ(Close(query, &context), 1);
  }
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

// A query that names its tables under aliases is searched and filtered
// under those aliases: the conditions the driver adds name each item's
// table as the query does.
TEST_F(TableQueryTest, SearchesAndFiltersOnAQueryNameItsTablesAsTheQueryDoes) {
  struct Case {
    const wchar_t* text;
    const wchar_t* name;  // searched, then the only value the filter lets through
    const wchar_t* id;
  } const cases[] = {
      {L"SELECT p.id, p.name FROM people p WHERE p.grp = 2 ORDER BY p.id", L"abc10", L"10"},
      {L"SELECT people.id, people.name FROM people WHERE people.grp = 2 ORDER BY people.id", L"abc10", L"10"},
      {L"SELECT a.id, b.name FROM people a JOIN people b ON a.id = b.id WHERE a.grp = 2 ORDER BY a.id",
       L"abc22", L"22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AsciiLabel(c.text));
    int ran = 0;
    IGVTable* query = RunQuery(c.text, &ran, 0, NextName());
    ASSERT_EQ(ran, 1) << DriverDump();
    ASSERT_NE(query, nullptr);
    ASSERT_EQ(Search(query, &context, L"name", TextValue(c.name)), 1) << ErrorDump(query, &context);
    EXPECT_EQ(Outside(query, &context, L"name"), 0);
    EXPECT_EQ(Value(query, &context, L"id"), c.id);
    ASSERT_EQ(FilterBetween(query, &context, L"name", TextValue(c.name), TextValue(c.name)), 1)
        << ErrorDump(query, &context);
    ASSERT_EQ(Read(query, &context, L"name", GV_PARSE_FIRST), 1) << ErrorDump(query, &context);
    EXPECT_EQ(Walk(query, &context, L"name", GV_PARSE_NEXT, L"id"), std::vector<std::wstring>{c.id});
    EXPECT_EQ(Close(query, &context), 1);
  }
}

// The server-side prepare is not offered: a query the host only prepares
// (mode 0x10) fails with its reason, yields no table and leaves no
// statement behind.
TEST_F(TableQueryTest, AQueryOnlyPreparedFailsAndLeavesNothingBehind) {
  int ran = 1;
  IGVTable* query = RunQuery(L"SELECT id, name FROM people WHERE grp = 3", &ran,
                             GV_QUERYMODE_UNCORRECTED | GV_QUERYMODE_PREPARE);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(query, nullptr);
  EXPECT_EQ(driver->pclGetError()->eGetErrorType(), GV_ERRORTYPE_NOTSUPPORTED) << DriverDump();
  EXPECT_EQ(driver->pclGetError()->nGetUserErrorCode(), kUserErrorNotAvailable) << DriverDump();
  // The same query run afterwards is answered as usual.
  query = RunQuery(L"SELECT id, name FROM people WHERE grp = 3", &ran, GV_QUERYMODE_UNCORRECTED);
  ASSERT_EQ(ran, 1) << DriverDump();
  ASSERT_NE(query, nullptr);
  std::vector<std::wstring> ids;
  ASSERT_NO_FATAL_FAILURE(ReadIds(query, &ids));
  EXPECT_EQ(ids.size(), IdsOfGroup(3).size());
  EXPECT_EQ(Close(query, &context), 1);
}

// A browse of a query started again after a failed read keeps the flags
// of that read, and one that goes on through the table cache gets one,
// which the browse started again fills; a table's browse keeps its own
// flags. Either goes on from its record.
TEST_F(TableQueryTest, ABrowseStartedAgainAfterAFailedReadKeepsAQuerysFlags) {
  int ran = 0;
  IGVTable* query = RunQuery(L"SELECT id, name FROM people WHERE grp = 2 ORDER BY id", &ran);
  ASSERT_EQ(ran, 1) << DriverDump();
  ASSERT_NE(query, nullptr);
  ASSERT_EQ(Open(people, &tableContext), 1) << ErrorDump(people, &tableContext);
  struct Case {
    IGVTable* table;
    ovhost::Context* in;
    bool query;
    std::vector<std::wstring> ids;  // the first three along id
  } const cases[] = {{query, &context, true, {L"4", L"10", L"22"}},
                     {people, &tableContext, false, {L"1", L"2", L"3"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query ? "query" : "table");
    ASSERT_EQ(Read(c.table, c.in, L"id", GV_PARSE_FIRST), 1) << ErrorDump(c.table, c.in);
    EXPECT_EQ(Value(c.table, c.in, L"id"), c.ids[0]);
    CHeldRef<CGVDataAccess> access(static_cast<CGVTable*>(c.table)->_pclFindDataAccess(c.in));
    ASSERT_TRUE(access);
    CHeldRef<CGVStatement> statement(access->_pclFindStatement(L"id"));
    ASSERT_TRUE(statement);
    ASSERT_EQ(access->pclGetTableCacheNoRef(), nullptr);
    statement->SetStoredFlags(0);
    statement->SetEndReached(1);
    eGV_LOCKTYPE granted{};
    ASSERT_EQ(access->_bRelanceParcoursSurErreur(statement.get(), L"id", GV_PARSE_NEXT,
                                                 static_cast<eGV_LOCKTYPE>(0), &granted, GV_WPF_CONTINUE),
              1)
        << ErrorDump(c.table, c.in);
    EXPECT_EQ(statement->nGetStoredFlags(), c.query ? GV_WPF_CONTINUE : 0u);
    EXPECT_EQ(access->pclGetTableCacheNoRef() != nullptr, c.query);
    EXPECT_FALSE(statement->bEndReached());
    EXPECT_EQ(Value(c.table, c.in, L"id"), c.ids[1]);
    ASSERT_EQ(Read(c.table, c.in, L"id", GV_PARSE_NEXT), 1) << ErrorDump(c.table, c.in);
    EXPECT_EQ(Value(c.table, c.in, L"id"), c.ids[2]);
  }
  EXPECT_EQ(Close(query, &context), 1);
  EXPECT_EQ(Close(people, &tableContext), 1);
}

// A text sent as written cannot take the driver's WHERE: a write on its
// rows, and a browse under a filter, are refused with user error 35, and
// the row stays as it was.
TEST_F(TableQueryTest, WritesAndFiltersOnATextSentAsWrittenAreRefused) {
  struct Case {
    const char* what;
    std::function<int(IGVTable*)> run;
  } const cases[] = {
      {"add",
       [&](IGVTable* q) {
         return Slot<int>(q, ts::kTableAjoute, static_cast<IGVContext*>(&context), 0u,
                          static_cast<eGV_LOCKTYPE>(0));
       }},
      {"modify",
       [&](IGVTable* q) {
         return Slot<int>(q, ts::kTableModifie, static_cast<IGVContext*>(&context), 0L, 0u,
                          static_cast<eGV_LOCKTYPE>(0));
       }},
      {"delete",
       [&](IGVTable* q) {
         return Slot<int>(q, ts::kTableSupprime, static_cast<IGVContext*>(&context), 0L,
                          static_cast<eGV_LOCKTYPE>(0));
       }},
      {"filtered browse",
       [&](IGVTable* q) {
         CAny low;
         low.SetI4(9);
         if (FilterBetween(q, &context, L"id", low, low) != 1) return -1;
         return Read(q, &context, L"id", GV_PARSE_FIRST);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int ran = 0;
    IGVTable* query =
        RunQuery(L"SELECT id, name FROM people WHERE grp = 3", &ran, GV_QUERYMODE_UNCORRECTED, NextName());
    ASSERT_EQ(ran, 1) << DriverDump();
    ASSERT_NE(query, nullptr);
    ASSERT_EQ(Read(query, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(query, &context);
    EXPECT_EQ(c.run(query), 0);
    EXPECT_EQ(UserError(query, &context), kUserErrorWriteOnQueryAsWritten) << ErrorDump(query, &context);
    EXPECT_EQ(Close(query, &context), 1);
  }
  EXPECT_EQ(Rows(Execute(DriverSQLFixture::Open(Host()), L"SELECT COUNT(*), SUM(id) FROM people")),
            L"24|300");
}

// A query that reads two tables names no one table to write into: an add,
// a modify and a delete of its rows are not supported (user error 8, type
// 7, where the write's text begins) and no row is written.
TEST_F(TableQueryTest, WritesOnAQueryOverTwoTablesAreNotSupported) {
  struct Case {
    const char* what;
    int slot;
  } const cases[] = {
      {"add", ts::kTableAjoute}, {"modify", ts::kTableModifie}, {"delete", ts::kTableSupprime}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IGVTable* query = RunCase(L"SELECT a.id, b.name FROM people a, people b WHERE a.id = b.id AND a.grp = 3",
                              GV_QUERYMODE_MODIFY);
    ASSERT_NE(query, nullptr);
    ASSERT_EQ(Read(query, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(query, &context);
    const auto* ctx = static_cast<IGVContext*>(&context);
    const auto lock = static_cast<eGV_LOCKTYPE>(0);
    const int done = c.slot == ts::kTableAjoute    ? Slot<int>(query, c.slot, ctx, 0u, lock)
                     : c.slot == ts::kTableModifie ? Slot<int>(query, c.slot, ctx, 0L, 0u, lock)
                                                   : Slot<int>(query, c.slot, ctx, 0L, lock);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(UserError(query, &context), kUserErrorNotAvailable) << ErrorDump(query, &context);
    EXPECT_EQ(ContextError(query, &context)->eGetErrorType(), GV_ERRORTYPE_NOTSUPPORTED)
        << ErrorDump(query, &context);
    EXPECT_NE(ErrorDump(query, &context).find("=4.2\r\n"), std::string::npos)
        << "the start of the write's site: " << ErrorDump(query, &context);
    EXPECT_EQ(Close(query, &context), 1);
  }
  EXPECT_EQ(Rows(Execute(DriverSQLFixture::Open(Host()), L"SELECT COUNT(*), SUM(id) FROM people")),
            L"24|300");
}

// On a session whose character set is not UTF-8, a text sent as written
// that holds a character the session cannot carry is refused with user
// error 77 before anything is sent; the same text without it runs.
TEST_F(TableQueryTest, ATextSentAsWrittenOutsideTheSessionsCharacterSetIsRefused) {
  ovhost::ConnectionDescription& latin = Describe(false, L"OV Unicode Support=0");
  latin.defaultDatabase = database;
  struct Case {
    const wchar_t* text;
    unsigned userError;  // 0: runs
  } const cases[] = {
      {L"SELECT id, name FROM people WHERE name <> '\u4e2d'", kUserErrorNotCarried},
      {L"SELECT id, name FROM people WHERE name <> '\u00e9'", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AsciiLabel(c.text));
    int ran = 0;
    IGVTable* query = RunQueryOn(&latin, c.text, &ran, GV_QUERYMODE_UNCORRECTED, NextName());
    if (c.userError == 0) {
      ASSERT_EQ(ran, 1) << DriverDump();
      ASSERT_NE(query, nullptr);
      std::vector<std::wstring> ids;
      ASSERT_NO_FATAL_FAILURE(ReadIds(query, &ids));
      EXPECT_EQ(ids.size(), 24u);
      EXPECT_EQ(Close(query, &context), 1);
    } else {
      EXPECT_EQ(ran, 0);
      EXPECT_EQ(query, nullptr);
      EXPECT_EQ(driver->pclGetError()->nGetUserErrorCode(), c.userError) << DriverDump();
      EXPECT_NE(DriverDump().find("SELECT id, name FROM people"), std::string::npos)
          << "the text is among the debug lines: " << DriverDump();
    }
  }
}

// Operations 1 and 3 need the whole result of a text sent as written at
// hand, and 2 answers whether it is; once the host has read every row, all
// three are answered.
TEST_F(TableQueryTest, TheNextOperationWaitsForTheWholeTableCache) {
  int ran = 0;
  IGVTable* query = RunQuery(L"SELECT id, name FROM people", &ran, GV_QUERYMODE_UNCORRECTED);
  ASSERT_EQ(ran, 1) << DriverDump();
  ASSERT_NE(query, nullptr);
  ASSERT_EQ(Read(query, &context, nullptr, GV_PARSE_FIRST, GV_WPF_DEFAULT_ITEM), 1)
      << ErrorDump(query, &context);
  auto next = [&](int operation) {
    return Slot<int>(query, ts::kTableSetNextOperation, static_cast<IGVContext*>(&context),
                     static_cast<eGV_OPERATION>(operation));
  };
  struct Case {
    int operation;
    int before;  // with part of the rows read
  } const cases[] = {{1, 0}, {2, 0}, {3, 0}, {0, 1}, {4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    EXPECT_EQ(next(c.operation), c.before);
    if (c.operation == 1 || c.operation == 3) {
      EXPECT_NE(ErrorDump(query, &context), "") << "refused with its reason";
    }
  }
  EXPECT_EQ(Walk(query, &context, nullptr, GV_PARSE_NEXT, L"id").size(), 24u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    EXPECT_EQ(next(c.operation), 1) << ErrorDump(query, &context);
  }
  // The browse goes on over the rows at hand.
  std::vector<std::wstring> ids;
  ASSERT_NO_FATAL_FAILURE(ReadIds(query, &ids));
  EXPECT_EQ(ids.size(), 24u);
  EXPECT_EQ(Close(query, &context), 1);
}

// A count over a query counts its rows, also past those read, and leaves
// the host's browse where it was.
TEST_F(TableQueryTest, ACountOverAQueryCountsItsRowsAndKeepsTheBrowse) {
  struct Case {
    const wchar_t* text;
    unsigned mode;
    long count;
  } const cases[] = {
      {L"SELECT id, name FROM people WHERE grp = 3 ORDER BY id", 0, 4},
      {L"SELECT id, name FROM people WHERE grp = 3", GV_QUERYMODE_UNCORRECTED, 4},
      {L"SELECT id, name FROM people ORDER BY id", 0, 24},
      {L"SELECT id, name FROM people", GV_QUERYMODE_UNCORRECTED, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AsciiLabel(c.text));
    IGVTable* query = RunCase(c.text, c.mode);
    ASSERT_NE(query, nullptr);
    ASSERT_EQ(Read(query, &context, nullptr, GV_PARSE_FIRST, GV_WPF_DEFAULT_ITEM), 1)
        << ErrorDump(query, &context);
    const std::wstring first = Value(query, &context, L"id");
    long count = -1;
    ASSERT_EQ(Slot<int>(query, ts::kTableNbEnr, static_cast<IGVContext*>(&context), &count, 0x10u, 0u), 1)
        << ErrorDump(query, &context);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(Value(query, &context, L"id"), first);
    ASSERT_EQ(Read(query, &context, nullptr, GV_PARSE_NEXT), 1) << ErrorDump(query, &context);
    EXPECT_EQ(Outside(query, &context, nullptr), 0);
    EXPECT_NE(Value(query, &context, L"id"), first);
    EXPECT_EQ(Close(query, &context), 1);
  }
}

// Queries and the default item each reads along.
struct DefaultItemCase {
  const wchar_t* text;
  unsigned mode;
  const wchar_t* item;  // the default item
  size_t rows;
};
const DefaultItemCase kDefaultItemCases[] = {
    {L"SELECT id, name FROM people", 0, L"id", 24},
    {L"SELECT name, id FROM people WHERE grp = 3", 0, L"id", 4},
    {L"SELECT grp, name FROM people WHERE grp = 3", 0, nullptr, 4},
    {L"SELECT id, name FROM people ORDER BY name", 0, L"name", 24},
    {L"SELECT id, name AS label FROM people ORDER BY label DESC", 0, L"label", 24},
    {L"SELECT id, name FROM people WHERE grp = 3", GV_QUERYMODE_UNCORRECTED, L"id", 4},
};

// A read without an item goes along the query's default item: the output of
// its first ORDER BY entry, else its description's best browse item. The
// data access reads the latter from its own description without taking a
// reference; it names the same item as the counted read (no reference
// left behind), before and after the rows are read, also for a text sent
// as written, and the browse along it reaches every row.
TEST_F(TableQueryTest, TheDefaultItemIsTheFirstOrderOutputElseTheBestItem) {
  for (const DefaultItemCase& c : kDefaultItemCases) {
    SCOPED_TRACE(AsciiLabel(c.text));
    IGVTable* query = RunCase(c.text, c.mode);
    ASSERT_NE(query, nullptr);
    CHeldRef<CGVDataAccess> access(static_cast<CGVTable*>(query)->_pclFindDataAccess(&context));
    ASSERT_TRUE(access);
    auto generalPath = [&]() -> std::wstring {
      if (CSQLParserInfo* parsed = access->pclGetParserInfoNoRef()) {
        if (IInfoOrderBy* order = parsed->piEnumRubriqueClauseOrder(1)) {
          if (IInfoRubrique* output = parsed->piGetRubriqueOUT(order->nGetOutputIndex())) {
            const wchar_t* name = output->pszGetOutputName();
            if (name != nullptr && *name != 0) return name;
          }
        }
      }
      return access->pszGetBestParseItemName();
    };
    IGVItemDescription* best = access->piGetBestParseItemDesc();
    ASSERT_NE(best, nullptr);
    best->ExternalAddRef();
    const int references = best->nExternalRelease();
    for (int pass = 0; pass < 2; ++pass) {
      const std::wstring expected = generalPath();
      EXPECT_EQ(std::wstring(access->_pszGetDefaultParseItem()), expected) << "pass " << pass;
      if (c.item != nullptr) {
        EXPECT_EQ(expected, c.item) << "pass " << pass;
      }
      best->ExternalAddRef();
      EXPECT_EQ(best->nExternalRelease(), references) << "pass " << pass;
      if (pass == 0) {
        std::vector<std::wstring> ids;
        ASSERT_NO_FATAL_FAILURE(ReadIds(query, &ids));
        EXPECT_EQ(ids.size(), c.rows);
      }
    }
    best->nExternalRelease();
    EXPECT_EQ(Close(query, &context), 1);
  }
}

// The same cases run one after the other under one name, so on one data
// access, and the first again last: each run answers the default item of
// its own text (the one the data access keeps for a query is that of the
// text run, never the one before), and the browse without an item reaches
// all its rows.
TEST_F(TableQueryTest, AQueryRunAgainUnderItsNameTakesItsNewDefaultItem) {
  std::vector<DefaultItemCase> runs(std::begin(kDefaultItemCases), std::end(kDefaultItemCases));
  runs.push_back(runs.front());
  const CGVDataAccess* first = nullptr;
  for (const DefaultItemCase& c : runs) {
    SCOPED_TRACE(AsciiLabel(c.text));
    int ran = 0;
    IGVTable* query = RunQuery(c.text, &ran, c.mode, L"QAGAIN");
    ASSERT_EQ(ran, 1) << DriverDump();
    ASSERT_NE(query, nullptr);
    // Every run gives the name's one table with a host reference more: the
    // fixture gives back the first, the others go here.
    if (std::count(tables.begin(), tables.end(), query) > 1) {
      EXPECT_GT(ovhost::CallSlot<int>(query, ts::kTableExternalRelease), 0);
      tables.pop_back();
    }
    CHeldRef<CGVDataAccess> access(static_cast<CGVTable*>(query)->_pclFindDataAccess(&context));
    ASSERT_TRUE(access);
    if (first == nullptr) first = access.get();
    EXPECT_EQ(access.get(), first);
    std::vector<std::wstring> ids;
    ASSERT_NO_FATAL_FAILURE(ReadIds(query, &ids));
    EXPECT_EQ(ids.size(), c.rows);
    EXPECT_STREQ(access->_pszGetDefaultParseItem(), access->_pszFindDefaultParseItem());
    if (c.item != nullptr) {
      EXPECT_STREQ(access->_pszGetDefaultParseItem(), c.item);
    }
  }
}

// What a data access answers about its source. A query: whether it reads
// more than one table, its kind (both of the host's SELECT kinds are
// SELECT), whether its mode lets it modify the table (bit 0x8), and not
// only prepared once it ran. A table: always modifiable, no kind. Either:
// its first automatic identifier, 32- or 64-bit, with a host reference.
TEST_F(TableQueryTest, ADataAccessAnswersWhatItsSourceIs) {
  struct QueryCase {
    const wchar_t* text;
    unsigned mode;
    BOOL severalTables;
    BOOL modify;
  } const queries[] = {
      {L"SELECT id, name FROM people WHERE grp = 2", 0, FALSE, FALSE},
      {L"SELECT id, name FROM people WHERE grp = 2", GV_QUERYMODE_MODIFY, FALSE, TRUE},
      {L"SELECT id, name FROM people WHERE grp = 2", GV_QUERYMODE_UNCORRECTED | GV_QUERYMODE_MODIFY, FALSE, TRUE},
      {L"SELECT a.id, b.name FROM people a, people b WHERE a.id = b.id AND a.grp = 1", 0, TRUE, FALSE},
  };
  for (const QueryCase& c : queries) {
    SCOPED_TRACE(AsciiLabel(c.text) + " mode " + std::to_string(c.mode));
    IGVTable* query = RunCase(c.text, c.mode);
    ASSERT_NE(query, nullptr);
    CHeldRef<CGVDataAccess> access(static_cast<CGVTable*>(query)->_pclFindDataAccess(&context));
    ASSERT_TRUE(access);
    EXPECT_EQ(access->bSourceIsQueryOnMultipleTables(), c.severalTables);
    EXPECT_EQ(access->eSourceQueryType(), GV_QUERYTYPE_SELECT);
    EXPECT_EQ(access->bRequeteAutoriseModifierFichier(), c.modify);
    EXPECT_FALSE(access->bRequeteAPreparer());
    EXPECT_EQ(access->pclGetIdAutoItem(), nullptr);
    EXPECT_EQ(Close(query, &context), 1);
  }

  struct TableCase {
    const wchar_t* name;
    const wchar_t* columns;
    const wchar_t* idAuto;  // the automatic identifier's name, or null
    int type;
  } const tablesMade[] = {
      {L"plain", L"id INT PRIMARY KEY, v INT", nullptr, 0},
      {L"auto4", L"v INT, n INT AUTO_INCREMENT PRIMARY KEY", L"n", GV_IT_IDAUTO4},
      {L"auto8", L"n BIGINT AUTO_INCREMENT PRIMARY KEY, v INT", L"n", GV_IT_IDAUTO},
  };
  for (const TableCase& c : tablesMade) {
    SCOPED_TRACE(AsciiLabel(c.name));
    ASSERT_TRUE(Run(L"CREATE TABLE " + database + L"." + c.name + L" (" + c.columns + L")"));
    IGVTable* made = Table(c.name);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(Open(made, &tableContext), 1) << ErrorDump(made, &tableContext);
    CHeldRef<CGVDataAccess> access(static_cast<CGVTable*>(made)->_pclFindDataAccess(&tableContext));
    ASSERT_TRUE(access);
    EXPECT_FALSE(access->bSourceIsQueryOnMultipleTables());
    EXPECT_EQ(access->eSourceQueryType(), GV_QUERYTYPE_NONE);
    EXPECT_TRUE(access->bRequeteAutoriseModifierFichier());
    CHeldRef<IGVItemDescription, CHostRelease> item(access->pclGetIdAutoItem());
    if (c.idAuto == nullptr) {
      EXPECT_FALSE(item);
    } else {
      ASSERT_TRUE(item);
      EXPECT_STREQ(item->pszGetName(), c.idAuto);
      EXPECT_EQ(static_cast<int>(item->eGVGetItemType()), c.type);
    }
    item.Reset();
    EXPECT_EQ(Close(made, &tableContext), 1);
  }
}

// A host query asks whether the one its context holds must be closed
// first: not when the text is the same, yes when it differs.
TEST_F(TableQueryTest, AnotherQueryNeedsTheQueryClosedFirst) {
  IGVTable* query = RunCase(L"SELECT id, name FROM people WHERE grp = 2", 0);
  ASSERT_NE(query, nullptr);
  struct Case {
    const wchar_t* text;
    int needClose;
  } const cases[] = {
      {L"SELECT id, name FROM people WHERE grp = 2", 0},
      {L"SELECT id, name FROM people WHERE grp = 3", 1},
  };
  for (const Case& c : cases) {
    ovhost::SQLParseError parseError;
    ISQLParserInformation* parsed = ovhost::ParseQuery(c.text, catalog, nullptr, &parseError);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(static_cast<CGVTable*>(query)->bNeedCloseQuery(&context, parsed), c.needClose) << AsciiLabel(c.text);
    parsed->nRelease();
  }
  EXPECT_EQ(Close(query, &context), 1);
}

}  // namespace
