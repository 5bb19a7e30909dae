// Tables that the host names with their database ("db.table"), by raw slot
// on the real server: the existence test, the column list of the SQL
// functions, the open with its column and index queries, the count, a
// browse along the primary and along a secondary key, an exact search, an
// add, a modification and a delete, then the drop and the creation again
// from the same description. Each table has a twin of the same name in the
// other database, with other rows, which none of this may read or touch.
// The names hold quoted parts, dots and backquotes inside quoted parts, and
// a backquote in a part written without quotes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TableSlotsFixture.h"
#include "runtime/UserErrors.h"
#include "support/DriverSlots.h"

namespace {

namespace ts = ovhost::slots;
namespace ds = ovtest::driverslot;

// `name` as an SQL identifier, its backquotes doubled.
std::wstring Quoted(const std::wstring& name) {
  std::wstring quoted = L"`";
  for (wchar_t c : name) quoted += c == L'`' ? std::wstring(L"``") : std::wstring(1, c);
  return quoted + L"`";
}

class TableQualifiedNameTest : public TableSlotsFixture {
 protected:
  void SetUp() override {
    TableSlotsFixture::SetUp();
    other = UniqueName(L"ov_other_");
    dotted = other + L".d";
    for (const std::wstring& made : {other, dotted}) ASSERT_TRUE(Run(L"CREATE DATABASE " + Quoted(made)));
    session = DriverSQLFixture::Open(Host());
    ASSERT_GT(session, 0);
  }
  void TearDown() override {
    for (const std::wstring& made : {other, dotted}) Run(L"DROP DATABASE IF EXISTS " + Quoted(made));
    TableSlotsFixture::TearDown();
  }

  // One table: where the server keeps it and how the host names it.
  struct Case {
    std::wstring database;
    std::wstring table;
    std::wstring name;
  };
  std::vector<Case> Cases() const {
    return {
        {other, L"film", other + L".film"},
        {other, L"film", Quoted(other) + L"." + Quoted(L"film")},
        {database, L"film", database + L".film"},
        {other, L"a.b", Quoted(other) + L"." + Quoted(L"a.b")},
        {dotted, L"film", Quoted(dotted) + L".film"},
        {other, L"we`ird", Quoted(other) + L"." + Quoted(L"we`ird")},
        {other, L"we`ird", other + L".we`ird"},
    };
  }
  // The database of the case's twin.
  std::wstring Twin(const Case& c) const { return c.database == database ? other : database; }
  static std::wstring Sql(const std::wstring& database, const std::wstring& table) {
    return Quoted(database) + L"." + Quoted(table);
  }

  // The case's table with three rows named "in<id>", and its twin with
  // five rows named "twin<id>".
  bool MakeTables(const Case& c) {
    for (const std::wstring& made : {Sql(c.database, c.table), Sql(Twin(c), c.table)}) {
      if (!Run(L"DROP TABLE IF EXISTS " + made) ||
          !Run(L"CREATE TABLE " + made + L" (id INT PRIMARY KEY, name VARCHAR(20) NOT NULL, KEY (name))"))
        return false;
    }
    return Run(L"INSERT INTO " + Sql(c.database, c.table) + L" VALUES (1,'in1'),(2,'in2'),(3,'in3')") &&
           Run(L"INSERT INTO " + Sql(Twin(c), c.table) +
               L" VALUES (1,'twin1'),(2,'twin2'),(3,'twin3'),(4,'twin4'),(5,'twin5')");
  }

  // The rows of a table as the server gives them, "id|name" joined by ";".
  std::wstring ServerRowsOf(const std::wstring& database, const std::wstring& table) {
    return Rows(Execute(session, L"SELECT id, name FROM " + Sql(database, table) + L" ORDER BY id"));
  }
  std::wstring TwinRows(const Case& c) { return ServerRowsOf(Twin(c), c.table); }
  static constexpr const wchar_t* kTwinRows = L"1|twin1;2|twin2;3|twin3;4|twin4;5|twin5";

  // The driver's existence test: -1 when it failed.
  int Exists(const std::wstring& name) {
    int exists = -1;
    if (ovhost::CallSlot<int>(static_cast<IGVDriver*>(driver), ds::kTableExists, &exists, name.c_str(), &Host()) != 1)
      return -1;
    return exists;
  }

  // The current record's `item` set to `value`.
  bool Set(IGVTable* table, const wchar_t* item, const CAny& value) {
    CGVZBRecord* record = nullptr;
    if (Slot<int>(table, ts::kTableGetRecord, static_cast<IGVContext*>(&context), &record) != 1 || record == nullptr)
      return false;
    IGVDataSourceDescription* description = Slot<IGVDataSourceDescription*>(table, ts::kTableGetDataSourceDescription);
    IGVItemDescription* described = description->piGVGetItem(item);
    CAny copy(value);
    const bool set = described != nullptr && record->vSetItemValue(described, &copy, 0, &error);
    ovhost::ReleaseRecord(record);
    if (described != nullptr) described->nExternalRelease();
    description->nExternalRelease();
    return set;
  }
  bool SetRow(IGVTable* table, int id, const std::wstring& name) {
    CAny value;
    value.SetI4(id);
    if (!Set(table, L"id", value)) return false;
    value.__nSetString(name.c_str(), static_cast<int>(name.size()), nullptr);
    return Set(table, L"name", value);
  }
  long Count(IGVTable* table) {
    long count = -1;
    EXPECT_EQ(Slot<int>(table, ts::kTableNbEnr, static_cast<IGVContext*>(&context), &count, 0x10u, 0u), 1)
        << ErrorDump(table, &context);
    return count;
  }
  static CAny Int(int number) {
    CAny value;
    value.SetI4(number);
    return value;
  }

  std::wstring other;
  std::wstring dotted;
  int session = 0;
  ovhost::Context context{53, 1};
};

// The table is found, described, counted, browsed and searched in the
// database its name gives; the twin is never read.
TEST_F(TableQualifiedNameTest, ReadsTheTableOfTheNamedDatabase) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(AsciiLabel(c.name.c_str()));
    ASSERT_TRUE(MakeTables(c));
    EXPECT_EQ(Exists(c.name), 1) << AsciiLabel(driver->pclGetError()->StringDump().pszGet());
    CAny list;
    EXPECT_EQ(Call<int>(kSqlGetColumnListOfTable, &list, session, c.name.c_str(), 0u), 1) << LastError();
    EXPECT_EQ(Text(list), L"id\r\nname");

    IGVTable* table = Table(c.name);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(Open(table, &context), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Count(table), 3);
    ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Walk(table, &context, L"id", GV_PARSE_NEXT, L"name"), (std::vector<std::wstring>{L"in1", L"in2", L"in3"}));
    // The secondary key comes from the index query.
    ASSERT_EQ(Read(table, &context, L"name", GV_PARSE_LAST), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Walk(table, &context, L"name", GV_PARSE_PREVIOUS, L"id"), (std::vector<std::wstring>{L"3", L"2", L"1"}));
    ASSERT_EQ(Search(table, &context, L"id", Int(2), 0, 1), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Outside(table, &context, L"id"), 0);
    EXPECT_EQ(Value(table, &context, L"name"), L"in2");
    ASSERT_EQ(Search(table, &context, L"id", Int(5), 0, 1), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Outside(table, &context, L"id"), 1) << "row 5 is the twin's only";
    EXPECT_EQ(Close(table, &context), 1);
  }
}

// Writes, the drop and the creation reach the table of the named database;
// the twin keeps its rows and stays.
TEST_F(TableQualifiedNameTest, WritesDropsAndCreatesTheTableOfTheNamedDatabase) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(AsciiLabel(c.name.c_str()));
    ASSERT_TRUE(MakeTables(c));
    IGVTable* table = Table(c.name);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(Open(table, &context), 1) << ErrorDump(table, &context);

    ASSERT_TRUE(SetRow(table, 4, L"in4"));
    ASSERT_EQ(Slot<int>(table, ts::kTableAjoute, static_cast<IGVContext*>(&context), 0u, static_cast<eGV_LOCKTYPE>(0)),
              1)
        << ErrorDump(table, &context);
    ASSERT_EQ(Search(table, &context, L"id", Int(2), 0, 1), 1) << ErrorDump(table, &context);
    ASSERT_TRUE(SetRow(table, 2, L"in2m"));
    ASSERT_EQ(Slot<int>(table, ts::kTableModifie, static_cast<IGVContext*>(&context), 0L, 0u,
                        static_cast<eGV_LOCKTYPE>(0)),
              1)
        << ErrorDump(table, &context);
    ASSERT_EQ(Search(table, &context, L"id", Int(1), 0, 1), 1) << ErrorDump(table, &context);
    ASSERT_EQ(Slot<int>(table, ts::kTableSupprime, static_cast<IGVContext*>(&context), 0L, static_cast<eGV_LOCKTYPE>(0)),
              1)
        << ErrorDump(table, &context);
    EXPECT_EQ(ServerRowsOf(c.database, c.table), L"2|in2m;3|in3;4|in4");
    EXPECT_EQ(TwinRows(c), kTwinRows);
    EXPECT_EQ(Count(table), 3);
    ASSERT_EQ(Close(table, &context), 1);

    // The host's drop, by the table's description.
    IGVDataSourceDescription* description = Slot<IGVDataSourceDescription*>(table, ts::kTableGetDataSourceDescription);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(ovhost::CallSlot<int>(static_cast<IGVDriver*>(driver), ds::kDropTable, static_cast<IGVContext*>(&context),
                                    static_cast<IGVConnectionDescription*>(&Host()), c.name.c_str(), description),
              1)
        << AsciiLabel(driver->pclGetError()->StringDump().pszGet());
    description->nExternalRelease();
    EXPECT_EQ(Exists(c.name), 0);
    EXPECT_EQ(TwinRows(c), kTwinRows);

    // Made again from the same description, with the index of its key.
    ASSERT_EQ(Slot<int>(table, ts::kTableCreation, static_cast<IGVContext*>(&context), L""), 1)
        << ErrorDump(table, &context);
    EXPECT_EQ(Exists(c.name), 1);
    EXPECT_EQ(ServerRowsOf(c.database, c.table), L"");
    EXPECT_EQ(Rows(Execute(session, L"SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = '" +
                                        c.database + L"' AND table_name = '" + c.table +
                                        L"' AND column_name = 'name'")),
              L"1");
    ASSERT_TRUE(SetRow(table, 7, L"new"));
    ASSERT_EQ(Slot<int>(table, ts::kTableAjoute, static_cast<IGVContext*>(&context), 0u, static_cast<eGV_LOCKTYPE>(0)),
              1)
        << ErrorDump(table, &context);
    EXPECT_EQ(ServerRowsOf(c.database, c.table), L"7|new");
    EXPECT_EQ(TwinRows(c), kTwinRows);
    EXPECT_EQ(Close(table, &context), 1);
  }
}

// A name that can name no table: the open fails with the table's name and
// nothing is read from the connection's database.
TEST_F(TableQualifiedNameTest, NamesOfNoTableAreRefused) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + Sql(database, L"film") + L" (id INT PRIMARY KEY)"));
  for (const std::wstring& name : {other + L".film.x", L"." + std::wstring(L"film"), other + L".", L"`" + other + L"`.``",
                                   other + L".missing"}) {
    SCOPED_TRACE(AsciiLabel(name.c_str()));
    auto* description = ovhost::CallSlot<IGVDataSourceDescription*>(
        static_cast<IGVDriver*>(driver), ds::kGetTableDesc, name.c_str(), &Host());
    EXPECT_EQ(description, nullptr);
    if (description != nullptr) description->nExternalRelease();
    EXPECT_EQ(driver->pclGetError()->nGetUserErrorCode(), kUserErrorTableNotFound)
        << AsciiLabel(driver->pclGetError()->StringDump().pszGet());
  }
}

}  // namespace
