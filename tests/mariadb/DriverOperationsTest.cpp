// The host's operations of the MariaDB driver that go through its
// SQL-function interface, called by raw IGVDriver slot on the real server:
// the table, database and link lists, the column type list, the table
// existence test and the SQL locks of a table and of a parsed query.
#include <gtest/gtest.h>
#include <ovhost/SQLEngine.h>

#include <string>

#include "DriverSQLFixture.h"
#include "runtime/UserErrors.h"
#include "runtime/XYString.h"
#include "support/DriverSlots.h"

namespace {

using ovhost::CallSlot;

using namespace ovtest::driverslot;

// Each test gets a database of its own holding `parent` and `child`, and calls the driver by slot
// number with the description from Host(). That description names the database as its default, so
// the tests can pass plain table names. Most slots return 1 or 0 for success and hand their answer
// back through an out parameter; the reason for a failure is then read from the driver's error
// object.
class DriverOperationsTest : public DriverSQLFixture {
 protected:
  // The base set-up has to run first, because it fills `database` and creates it on the server.
  // The statements here qualify every created table with that name, so they do not depend on a
  // default database.
  void SetUp() override {
    DriverSQLFixture::SetUp();
    const std::wstring d = database + L".";
    ASSERT_TRUE(Run(L"CREATE TABLE " + d + L"parent (id INT PRIMARY KEY, a INT)"));
    // `parent` must exist before this statement, since the foreign key refers to it. The
    // constraint is named explicitly because the link list test looks for `fk_child`.
    ASSERT_TRUE(Run(L"CREATE TABLE " + d + L"child (id INT PRIMARY KEY, p INT,"
                    L" CONSTRAINT fk_child FOREIGN KEY (p) REFERENCES parent (id) ON DELETE CASCADE)"));
    // Two rows are needed so that a lock on id 2 can be told from a lock on the whole table.
    ASSERT_TRUE(Run(L"INSERT INTO " + d + L"parent VALUES (1, 1), (2, 2)"));
  }

  // The argument types are deduced from the call and passed on to the slot as they are. Callers
  // therefore write `0u` or cast a null pointer to the type the slot takes.
  template <class R, class... Args>
  R Driver(int slot, Args... args) {
    return CallSlot<R>(static_cast<IGVDriver*>(driver), slot, args...);
  }
  CGVError* DriverError() { return driver->pclGetError(); }
  std::string DriverDump() { return AsciiLabel(DriverError()->StringDump().pszGet()); }
};

TEST_F(DriverOperationsTest, ListsOfTheHostsConnection) {
  ovhost::ConnectionDescription& host = Host();
  CAny tables;
  ASSERT_EQ(Driver<int>(kGetTableList, &tables, &host, 0x1u), 1) << DriverDump();
  const std::wstring tableText = Text(tables);
  EXPECT_NE(tableText.find(L"parent"), std::wstring::npos) << AsciiLabel(tableText.c_str());
  EXPECT_NE(tableText.find(L"child"), std::wstring::npos);

  CXYString<wchar_t> databases;
  ASSERT_EQ(Driver<int>(kGetDatabaseList, &databases, &host, 0u), 1) << DriverDump();
  EXPECT_NE(std::wstring(databases.pszGet()).find(database), std::wstring::npos);

  CAny links;
  // Asks for the links of `child`, the side that holds the foreign key.
  ASSERT_EQ(Driver<int>(kGetLinkList, &links, L"child", static_cast<IGVDataSourceDescription*>(nullptr), &host, 0x20u),
            1)
      << DriverDump();
  // A reverse search from position 0 can match only at the start, so this is a prefix test: the
  // first link is `fk_child`, pointing at `id` of `parent`. Whatever follows those fields is left
  // open.
  EXPECT_EQ(Text(links).rfind(L"fk_child\tparent\tid\t", 0), 0u) << AsciiLabel(Text(links).c_str());

  CAny types;
  ASSERT_EQ(Driver<int>(kFormatColumn, &host, &types), 1);
  const std::wstring typeText = Text(types);
  // The count starts at 1 because the line breaks stand between the types: 34 breaks make 35
  // lines.
  size_t lines = 1;
  for (size_t at = typeText.find(L"\r\n"); at != std::wstring::npos; at = typeText.find(L"\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 35u);
  EXPECT_EQ(driver->dwGetNumConnection(), 0u) << "every list gives its connection back";
}

// The return value says whether the question could be answered and `exists` carries the answer, so
// a missing table gives 1 with `exists` at 0.
TEST_F(DriverOperationsTest, TableExistsAsTheServerAnswers) {
  ovhost::ConnectionDescription& host = Host();
  // The last two names contain a backtick, which would end a quoted identifier if it were pasted
  // into the SQL as it stands. Both must be treated as the name of a table that is not there.
  const struct {
    const wchar_t* table;
    int result;
    int exists;
  } cases[] = {
      {L"parent", 1, 1},
      {L"missing", 1, 0},
      {L"we`ird", 1, 0},
      {L"parent` WHERE 1 = 1; DROP TABLE parent; --", 1, 0},
  };
  for (const auto& c : cases) {
    const std::string what = AsciiLabel(c.table);
    // -1 is neither answer, so a call that leaves the variable unwritten shows up.
    int exists = -1;
    EXPECT_EQ(Driver<int>(kTableExists, &exists, c.table, &host), c.result) << what << DriverDump();
    EXPECT_EQ(exists, c.exists) << what;
    if (c.exists == 0) {
      // 1146 is the server's code for a table that does not exist. It stays readable in the error
      // object although the call itself returned 1.
      EXPECT_EQ(DriverError()->dwGetDataBaseErrorCode(), 1146u) << what << ": the server's answer stays";
    }
  }
  int exists = -1;
  EXPECT_EQ(Driver<int>(kTableExists, &exists, L"parent", &host), 1) << "the hostile name dropped nothing";
  EXPECT_EQ(exists, 1);

  ovhost::ConnectionDescription& wrong = Host();
  wrong.password = L"Not-The-Pa55word";
  exists = -1;
  EXPECT_EQ(Driver<int>(kTableExists, &exists, L"parent", &wrong), 0);
  EXPECT_EQ(exists, -1) << "not written when the connection cannot open";
  EXPECT_EQ(driver->dwGetNumConnection(), 0u);
}

// The server's description of a table comes from the back end's schema
// reader; without one the description reports that it cannot be read.
TEST_F(DriverOperationsTest, TableDescriptionOrWhyThereIsNone) {
  ovhost::ConnectionDescription& host = Host();
  IGVDataSourceDescription* description = Driver<IGVDataSourceDescription*>(kGetTableDesc, L"parent", &host);
  if (description != nullptr) {
    EXPECT_EQ(description->nGetNumItems(), 2);
    // The caller owns one reference to the description, and the release returns how many are left.
    EXPECT_EQ(description->nExternalRelease(), 0) << "one host reference";
  } else {
    EXPECT_EQ(DriverError()->nGetUserErrorCode(), kUserErrorNotAvailable) << DriverDump();
  }
  // Holds with or without a schema reader, so only some error code is required and not a
  // particular one.
  EXPECT_EQ(Driver<IGVDataSourceDescription*>(kGetTableDesc, L"missing", &host), nullptr);
  EXPECT_NE(DriverError()->nGetUserErrorCode(), 0u);
  EXPECT_EQ(driver->dwGetNumConnection(), 0u) << "the connection is given back";
}

// A lock taken through the driver holds its rows against another connection
// until the transaction ends; outside a transaction it is refused.
TEST_F(DriverOperationsTest, LocksHoldTheirRowsUntilTheTransactionEnds) {
  ovhost::ConnectionDescription& host = Host();
  // The parser takes its tables from this catalog, so `parent` is described by hand.
  ovhost::SQLCatalog catalog;
  catalog.AddTable({L"parent", L"", nullptr, {{L"id", 24, 8, nullptr}, {L"a", 24, 8, nullptr}}});
  ovhost::SQLParseError parseError;
  ISQLParserInformation* query =
      ovhost::ParseQuery(L"SELECT id FROM parent WHERE id = 2", catalog, nullptr, &parseError);
  ASSERT_NE(query, nullptr);
  // The rival connection is opened by handle through the SQL-function interface, separate from the
  // one the driver opens for `host`.
  const int other = Open(Host());
  ASSERT_GT(other, 0);
  // A blocked update gives up after one second, which keeps the expected failures below short.
  ASSERT_EQ(Execute(other, L"SET SESSION innodb_lock_wait_timeout = 1"), 0) << LastError();

  // Unknown connection, then no transaction.
  EXPECT_EQ(Driver<int>(kLockTable, &host, L"parent"), 0);
  // Unlike the lists, a lock does not open a connection for the host: `host` has not been opened
  // yet, so both lock calls fail.
  EXPECT_EQ(DriverError()->nGetUserErrorCode(), kUserErrorUnknownConnection);
  // The dump tells the two entry points apart: 103.1 for the table lock, 103.2 for the query lock.
  EXPECT_NE(DriverDump().find("IERIREZEZ=103.1"), std::string::npos) << DriverDump();
  EXPECT_EQ(Driver<int>(kLockQuery, &host, query), 0);
  EXPECT_NE(DriverDump().find("IERIREZEZ=103.2"), std::string::npos) << DriverDump();
  ASSERT_EQ(Driver<int>(kOpenConnection, &host), 1) << DriverDump();
  EXPECT_EQ(Driver<int>(kLockTable, &host, L"parent"), 0);
  EXPECT_EQ(DriverError()->nGetUserErrorCode(), kUserErrorLockOutsideTransaction) << DriverDump();
  EXPECT_EQ(Execute(other, L"UPDATE parent SET a = 10 WHERE id = 1"), 0) << "nothing is held";

  // A table lock.
  ASSERT_EQ(Driver<int>(kTransactionBegin, &host, L"T"), 1) << DriverDump();
  ASSERT_EQ(Driver<int>(kLockTable, &host, L"parent"), 1) << DriverDump();
  // Execute returns -1 for a failed run, and 1205 is the server's lock wait timeout. It shows the
  // update was blocked by the lock and not refused for another reason.
  EXPECT_EQ(Execute(other, L"UPDATE parent SET a = 11 WHERE id = 1"), -1);
  EXPECT_NE(LastError().find("1205"), std::string::npos) << LastError();
  ASSERT_EQ(Driver<int>(kTransactionCommit, &host, L"T"), 1) << DriverDump();
  // The same update passes once the commit has released the rows.
  EXPECT_EQ(Execute(other, L"UPDATE parent SET a = 11 WHERE id = 1"), 0) << LastError();

  // A query lock: the query's rows only.
  ASSERT_EQ(Driver<int>(kTransactionBegin, &host, L"T"), 1);
  ASSERT_EQ(Driver<int>(kLockQuery, &host, query), 1) << DriverDump();
  EXPECT_EQ(Execute(other, L"UPDATE parent SET a = 20 WHERE id = 2"), -1);
  // Row 1 stays free because the query selects id 2 alone; under the table lock this update would
  // have timed out.
  EXPECT_EQ(Execute(other, L"UPDATE parent SET a = 12 WHERE id = 1"), 0) << LastError();
  // Sent inside an open transaction, so the missing query is the only ground for refusal. The
  // transaction survives it, as the commit below shows.
  EXPECT_EQ(Driver<int>(kLockQuery, &host, static_cast<ISQLParserInformation*>(nullptr)), 0);
  EXPECT_EQ(DriverError()->nGetUserErrorCode(), kUserErrorInvalidParameter) << "no query to lock";
  ASSERT_EQ(Driver<int>(kTransactionCommit, &host, L"T"), 1);
  EXPECT_EQ(Execute(other, L"UPDATE parent SET a = 20 WHERE id = 2"), 0) << LastError();

  EXPECT_EQ(Driver<int>(kCloseConnection, &host), 1);
  Call<int>(kSqlCloseConnection, other);
  CallSlot<int>(query, 2);
}

}  // namespace
