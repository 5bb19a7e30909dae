// The SQL-function interface called by raw slot with handles on the real
// server: open, execute, fetch, read values, free and close in the host's
// order, and every wrong order a host program can produce.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DriverSQLFixture.h"
#include "mariadb/MySQLDriverSQL.h"

namespace {

// Every test starts with a table `t` of three rows and works with two kinds of integer handle, one
// for connections and one for statements. A run that yields columns gives a statement handle above
// 0, which is fetched, read and freed. Failures appear either in the error object shared with the
// driver or in the statement's own, depending on whether the handle leads to a statement.
class DriverSQLHandlesTest : public DriverSQLFixture {
 protected:
  void SetUp() override {
    DriverSQLFixture::SetUp();
    ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".t (id INT PRIMARY KEY, name VARCHAR(20), note TEXT)"));
    // The notes are NULL, a text and an empty text, so that reading them back shows whether NULL
    // and empty are kept apart.
    ASSERT_TRUE(Run(L"INSERT INTO " + database + L".t VALUES (1, 'one', NULL), (2, 'two', 'x'), (3, 'three', '')"));
  }
};

TEST_F(DriverSQLHandlesTest, InTheHostsOrder) {
  ovhost::ConnectionDescription& host = Host();
  const int first = Open(host);
  const int second = Open(host);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_NE(first, second) << "every open makes a connection of its own";
  // Taken with both connections open, so closing them must bring the count down by exactly 2.
  const DWORD connections = driver->dwGetNumConnection();

  const int statement = Execute(first, L"SELECT id, name, note FROM t ORDER BY id");
  ASSERT_GT(statement, 0) << LastError();
  int columns = -1;
  EXPECT_EQ(Call<int>(kSqlGetColumnNbr, &columns, first, statement, 0u), 1);
  EXPECT_EQ(columns, 3);
  {
    CAny name;
    // Columns are numbered from 1, so 2 is `name`.
    EXPECT_EQ(Call<int>(kSqlGetColumnName, &name, first, statement, 2u, 0u), 1);
    EXPECT_EQ(name.nGetTypeCode(), KSTYPE_PSTRW);
    EXPECT_EQ(Text(name), L"name");
    CAny list;
    EXPECT_EQ(Call<int>(kSqlGetColumnListOfStatement, &list, first, statement, 0u), 1);
    EXPECT_EQ(Text(list), L"id\r\nname\r\nnote");
  }
  std::vector<std::wstring> seen;
  // Each fetch moves to the next row and returns 0 when there is none. The value and row calls
  // read the current row and do not move it, so they can be mixed freely between two fetches.
  while (Call<int>(kSqlFetch, first, statement, 0u) == 1) {
    CAny id, name, note, row;
    EXPECT_EQ(Call<int>(kSqlGetValue, &id, first, statement, 1u, 0u), 1) << "column 1 is the first column";
    EXPECT_EQ(Call<int>(kSqlGetValue, &name, first, statement, 2u, 0u), 1);
    EXPECT_EQ(Call<int>(kSqlGetValue, &note, first, statement, 3u, 0u), 1);
    // The 2 limits the row to its first two fields, which is why the first row reads `1;one`
    // without the note. A limit of 0 takes all of them.
    EXPECT_EQ(Call<int>(kSqlGetRow, &row, first, statement, L";", 2, 0u), 1);
    seen.push_back(Text(id) + L"," + Text(name) + L"," + Text(note) + L"," + Text(row));
  }
  // Row 1 shows its NULL note as the word NULL, while the empty note of row 3 leaves nothing
  // between two commas.
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"1,one,NULL,1;one", L"2,two,x,2;two", L"3,three,,3;three"}));
  EXPECT_EQ(Call<int>(kSqlFetch, first, statement, 0u), 0) << "after the last row";
  {
    CAny row;
    // The fetch that returned 0 left no current row, so the read fails. The statement still
    // exists, and the reason is found in its own error object.
    EXPECT_EQ(Call<int>(kSqlGetRow, &row, first, statement, L";", 0, 0u), 0);
    EXPECT_EQ(StatementError(statement)->dwGetErrorId(), 7u) << "no current row";
  }
  EXPECT_EQ(Interface()->dwGetNumStatement(), 1u);
  // The statement is freed before its connection is closed; in the other order the connection
  // would stay until the free.
  EXPECT_EQ(Call<int>(kSqlFreeStmt, first, statement, 0u), 1);
  EXPECT_EQ(Interface()->dwGetNumStatement(), 0u);
  EXPECT_EQ(Call<int>(kSqlCloseConnection, first), 1);
  EXPECT_EQ(Call<int>(kSqlCloseConnection, second), 1);
  EXPECT_EQ(driver->dwGetNumConnection(), connections - 2) << "both closed and gone";
}

TEST_F(DriverSQLHandlesTest, StatementsWithoutResultAndFailures) {
  const int connection = Open(Host());
  // Starts at -1 so that the 0 expected after the UPDATE must have been written by the call.
  int statement = -1;
  EXPECT_EQ(Call<int>(kSqlExecute, &statement, connection, L"UPDATE t SET name = 'uno' WHERE id = 1",
                      static_cast<CTabValParser*>(nullptr), 0u),
            1);
  EXPECT_EQ(statement, 0) << "no result columns, no statement";
  EXPECT_EQ(Interface()->dwGetNumStatement(), 0u);

  // A result that nobody could read or free is not kept.
  EXPECT_EQ(Call<int>(kSqlExecute, static_cast<int*>(nullptr), connection, L"SELECT id FROM t",
                      static_cast<CTabValParser*>(nullptr), 0u),
            1);
  EXPECT_EQ(Interface()->dwGetNumStatement(), 0u);

  EXPECT_EQ(Call<int>(kSqlExecute, &statement, connection, L"SELECT nothing FROM nowhere",
                      static_cast<CTabValParser*>(nullptr), 0u),
            0);
  // A failed run hands out no handle, so there is nothing to free afterwards.
  EXPECT_EQ(statement, 0);
  // 1146 is the server's code for an unknown table.
  EXPECT_NE(LastError().find("1146"), std::string::npos) << LastError();
  void* driverError = ovhost::CallSlot<void*>(driver, kDriverGetLastError);
  EXPECT_EQ(driverError, Call<void*>(kSqlGetLastError)) << "the driver and the interface share their error";
  EXPECT_EQ(Interface()->dwGetNumStatement(), 0u);
  Call<int>(kSqlCloseConnection, connection);
}

// Goes from handles that never existed, through columns outside a result, to handles already
// closed or freed. An unknown connection is reported as 14 and an unknown statement as 57, both in
// the shared error object.
TEST_F(DriverSQLHandlesTest, WrongHandlesAndOrdersGiveClearErrors) {
  const int connection = Open(Host());
  const int unknown = connection + 1000;
  // An arbitrary value that no call here would produce, used to see whether the out parameter is
  // touched.
  int statement = 12345;
  CAny value;

  // Connections that never were.
  EXPECT_EQ(Call<int>(kSqlExecute, &statement, unknown, L"SELECT 1", static_cast<CTabValParser*>(nullptr), 0u), 0);
  EXPECT_EQ(statement, 12345) << "not written";
  EXPECT_EQ(LastErrorId(), 14u) << LastError();
  EXPECT_EQ(Call<int>(kSqlGetTableList, &value, unknown, L"", 1u), 0);
  EXPECT_EQ(LastErrorId(), 14u);
  EXPECT_EQ(Call<int>(kSqlTrsBegin, static_cast<int*>(nullptr), unknown, 0u), 0);
  EXPECT_EQ(Call<int>(kSqlLockTable, unknown, L"t", 0u), 0);
  EXPECT_EQ(Call<void*>(kSqlGetTableDescOfTable, unknown, L"t", 0u), nullptr);
  // Closing an unknown connection counts as done, so a host may close twice without an error.
  EXPECT_EQ(Call<int>(kSqlCloseConnection, unknown), 1);

  // Statement 0 and statements that never were.
  int count = -1;
  // 0 is the handle a run without result columns gives, so asking for its column count succeeds
  // and answers 0.
  EXPECT_EQ(Call<int>(kSqlGetColumnNbr, &count, connection, 0, 0u), 1);
  EXPECT_EQ(count, 0);
  for (int handle : {0, 99999}) {
    EXPECT_EQ(Call<int>(kSqlFetch, connection, handle, 0u), 0) << handle;
    // Both fetches return 0, and only the error id separates them: handle 0 reads as a result
    // without rows and no error, while 99999 is an unknown statement.
    EXPECT_EQ(LastErrorId(), handle == 0 ? 0u : 57u) << LastError();
    EXPECT_EQ(Call<int>(kSqlGetValue, &value, connection, handle, 1u, 0u), 0) << handle;
    EXPECT_EQ(Call<int>(kSqlGetRow, &value, connection, handle, L"|", 0, 0u), 0) << handle;
    EXPECT_EQ(Call<int>(kSqlGetColumnName, &value, connection, handle, 1u, 0u), 0) << handle;
    EXPECT_EQ(Call<void*>(kSqlGetTableDescOfStatement, connection, handle, 0u), nullptr) << handle;
    IGVError* error = nullptr;
    // With no statement there is no error object to hand out, so the call fails and the pointer
    // stays null.
    EXPECT_EQ(Call<int>(kSqlGetStmtLastError, &error, connection, handle), 0) << handle;
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(Call<int>(kSqlFreeStmt, connection, handle, 0u), 1) << handle;
  }

  // Columns outside the result.
  statement = Execute(connection, L"SELECT id FROM t ORDER BY id");
  ASSERT_GT(statement, 0);
  // A valid column is not enough: the first fetch must come before any value is read.
  EXPECT_EQ(Call<int>(kSqlGetValue, &value, connection, statement, 1u, 0u), 0) << "no row fetched yet";
  ASSERT_EQ(Call<int>(kSqlFetch, connection, statement, 0u), 1);
  // The result has the single column `id`, so 2 lies past its end, and 0 lies before its start
  // because numbering begins at 1.
  EXPECT_EQ(Call<int>(kSqlGetValue, &value, connection, statement, 2u, 0u), 0);
  EXPECT_EQ(StatementError(statement)->dwGetErrorId(), 50u);
  EXPECT_EQ(Call<int>(kSqlGetValue, &value, connection, statement, 0u, 0u), 0);
  EXPECT_EQ(Call<int>(kSqlGetColumnName, &value, connection, statement, 5u, 0u), 0);

  // A statement outlives the close of its connection and closes it when
  // it is freed.
  IGVError* error = StatementError(statement);
  const DWORD connections = driver->dwGetNumConnection();
  // The close succeeds at once, but the connection is still counted while a statement uses it. The
  // count falls by one only when that statement is freed.
  EXPECT_EQ(Call<int>(kSqlCloseConnection, connection), 1);
  EXPECT_EQ(driver->dwGetNumConnection(), connections) << "the open statement keeps it";
  // Reads the second of the three rows, the first having been fetched before the close.
  EXPECT_EQ(Call<int>(kSqlFetch, connection, statement, 0u), 1) << "its result is still there";
  EXPECT_EQ(Call<int>(kSqlFreeStmt, connection, statement, 0u), 1);
  EXPECT_EQ(driver->dwGetNumConnection(), connections - 1) << "closed with its last statement";
  // The error object outlives its statement, so a host may keep the pointer across the free.
  EXPECT_EQ(error->dwGetErrorId(), 0u) << "the error handed out is still readable";
  EXPECT_EQ(Call<int>(kSqlFreeStmt, connection, statement, 0u), 1) << "freed twice";
  EXPECT_EQ(Call<int>(kSqlFetch, connection, statement, 0u), 0) << "a freed statement";
  EXPECT_EQ(LastErrorId(), 57u);
  // The handle is refused for new statements from the close on.
  EXPECT_EQ(Execute(connection, L"SELECT 1"), -1) << "a closed connection";
  EXPECT_EQ(LastErrorId(), 14u);
}

TEST_F(DriverSQLHandlesTest, DescriptionOfAResult) {
  const int connection = Open(Host());
  const int statement = Execute(connection, L"SELECT id, name FROM t");
  ASSERT_GT(statement, 0);
  auto* description = Call<IGVDataSourceDescription*>(kSqlGetTableDescOfStatement, connection, statement, 0u);
  ASSERT_NE(description, nullptr) << LastError();
  EXPECT_EQ(description->nGetNumItems(), 2);
  // Items of a description are numbered from 0, unlike the columns of a statement, so 1 is `name`.
  IGVItemDescription* item = description->piGVGetItem(1);
  ASSERT_NE(item, nullptr);
  EXPECT_STREQ(item->pszGetName(), L"name");
  // The item comes with a reference of its own, which is given back before the description's.
  item->nExternalRelease();
  // 0 references left: the caller held the only one.
  EXPECT_EQ(description->nExternalRelease(), 0);
  Call<int>(kSqlFreeStmt, connection, statement, 0u);
  Call<int>(kSqlCloseConnection, connection);
}

TEST_F(DriverSQLHandlesTest, ConstantAnswersAndTheTypeList) {
  EXPECT_EQ(Call<void*>(kSqlGetInterface, 1), nullptr);
  CAny list;
  // The type list needs no connection, so the handle passed is 0.
  EXPECT_EQ(Call<int>(kSqlGetColumnTypeList, &list, 0, 0u), 1);
  const std::wstring text = Text(list);
  size_t rows = 1;
  for (size_t at = text.find(L"\r\n"); at != std::wstring::npos; at = text.find(L"\r\n", at + 2)) ++rows;
  EXPECT_EQ(rows, 35u);
  // Seven characters cover the first line with its break, and the last twelve are exactly
  // `timestamp`, a tab and `19`. The text therefore ends without a line break, and 34 breaks make
  // the 35 rows.
  EXPECT_EQ(text.substr(0, 7), L"bit\t1\r\n");
  EXPECT_EQ(text.substr(text.size() - 12), L"timestamp\t19");
  EXPECT_EQ(text, CMySQLDriverSQL::g_pszColumnTypeList());
  // piGetInterface(1) twice: the same object, one more host reference.
  void* again = ovhost::CallSlot<void*>(driver, kDriverGetInterface, 1);
  EXPECT_EQ(again, sql);
  // Gives back the second reference only. The 1 that remains belongs to `sql`, which the fixture's
  // tear-down releases.
  EXPECT_EQ(ovhost::CallSlot<int>(again, kSqlExternalRelease), 1);
  EXPECT_EQ(ovhost::CallSlot<void*>(driver, kDriverGetInterface, 0), nullptr);
}

}  // namespace
