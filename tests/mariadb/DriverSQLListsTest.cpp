// Lists and links of the SQL-function interface on a schema with foreign
// keys of every rule, a composite key, a CHECK constraint and a view, and
// the system tables of the server; transactions and SQL locks across two
// connections; the connection's own queries through the statement factory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DriverSQLFixture.h"
#include "model/GVDataSourceDescription.h"
#include "runtime/TStringConcatAW.h"

namespace {

// Builds a schema of two tables and a view before each test, asks the driver for its tables,
// columns, databases and links, and compares the text that comes back with what the DDL must give.
// The fixture creates the schema first and then opens the connection that most tests work on, by
// its handle through Call or by the connection object looked up from that handle, which has to be
// released again. Lists are text with CRLF between lines and TAB between fields, so expected
// values are written in that form and sorted where the order does not matter. The last two tests
// use the same schema for locks and commits between two sessions, and for single values read by a
// connection object itself.
std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  // The text is not changed in the loop, so this test only keeps an empty text from giving one
  // empty line; the way out is the break after the last piece. A text that ends in CRLF would give
  // an empty last line.
  while (!text.empty()) {
    const size_t end = text.find(L"\r\n", start);
    lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) break;
    start = end + 2;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

class DriverSQLListsTest : public DriverSQLFixture {
 protected:
  // The order matters: child's foreign keys and the view need parent to exist, and fk_pair needs
  // the unique key pk2 on (a, b) to refer to.
  void SetUp() override {
    DriverSQLFixture::SetUp();
    const std::wstring d = database + L".";
    ASSERT_TRUE(Run(L"CREATE TABLE " + d + L"parent (id INT PRIMARY KEY, a INT, b INT, UNIQUE KEY pk2 (a, b))"));
    ASSERT_TRUE(Run(
        L"CREATE TABLE " + d +
        L"child (id INT PRIMARY KEY, p_cascade INT, p_setnull INT, p_restrict INT, p_noaction INT, p_default INT,"
        L" pa INT, pb INT, KEY kab (pa, pb),"
        L" CONSTRAINT fk_cascade FOREIGN KEY (p_cascade) REFERENCES parent (id) ON DELETE CASCADE ON UPDATE CASCADE,"
        L" CONSTRAINT fk_setnull FOREIGN KEY (p_setnull) REFERENCES parent (id) ON DELETE SET NULL ON UPDATE SET NULL,"
        L" CONSTRAINT fk_restrict FOREIGN KEY (p_restrict) REFERENCES parent (id) ON DELETE RESTRICT"
        L" ON UPDATE RESTRICT,"
        L" CONSTRAINT fk_noaction FOREIGN KEY (p_noaction) REFERENCES parent (id) ON DELETE NO ACTION"
        L" ON UPDATE NO ACTION,"
        L" CONSTRAINT fk_default FOREIGN KEY (p_default) REFERENCES parent (id),"
        L" CONSTRAINT fk_pair FOREIGN KEY (pa, pb) REFERENCES parent (a, b) ON DELETE CASCADE ON UPDATE SET NULL,"
        L" CONSTRAINT chk CHECK (id > 0))"));
    ASSERT_TRUE(Run(L"CREATE VIEW " + d + L"v AS SELECT id FROM " + d + L"parent"));
    connection = Open(Host());
    ASSERT_GT(connection, 0);
  }
  // The handle is closed while the driver still stands, before the base fixture takes its part
  // down.
  void TearDown() override {
    Call<int>(kSqlCloseConnection, connection);
    DriverSQLFixture::TearDown();
  }

  // Checks the call's return value against `expected` and hands back the text of the list, so a
  // test can compare it in one line.
  std::wstring Tables(const wchar_t* filter, unsigned flags, int expected = 1) {
    CAny list;
    EXPECT_EQ(Call<int>(kSqlGetTableList, &list, connection, filter, flags), expected) << LastError();
    return Text(list);
  }

  // The links of a table through the class's operation, as the driver's
  // list operation reaches it.
  std::wstring Links(const wchar_t* table, unsigned flags) {
    CGVConnectionDescription* cnx = driver->pclGetConnectionByID(connection);
    EXPECT_NE(cnx, nullptr);
    CAny list;
    EXPECT_EQ(Interface()->bGetLinkList(&list, cnx, table, nullptr, flags), 1) << LastError();
    // The lookup by handle has to be paired with this release, also when the list call failed; the
    // checks above are EXPECTs so that control still gets here.
    driver->nReleaseConnection(cnx);
    // A type of 0 means the call never wrote to the list. That is kept apart from an empty text,
    // which is the answer for a table without links.
    return list.wGetType() == 0 ? L"<unchanged>" : Text(list);
  }

  int connection = 0;
};

TEST_F(DriverSQLListsTest, TablesByKind) {
  const std::wstring tab = L"\t" + database + L"\t\t";
  struct Case {
    unsigned flags;
    std::wstring list;
  };
  // Bit 0x1 asks for base tables and 0x2 for views; 0x20 adds the database, an empty field and the
  // kind to each name. Bit 0x10 changes nothing in these results: 0x13 gives the same list as 0x3.
  // Bit 0x4 alone finds nothing here, as this schema has no system tables.
  const Case cases[] = {
      {0x0, L""},
      {0x1, L"child\r\nparent"},
      {0x2, L"v"},
      {0x3, L"child\r\nparent\r\nv"},
      {0x21, L"child" + tab + L"TABLE\r\nparent" + tab + L"TABLE"},
      {0x22, L"v" + tab + L"VIEW"},
      {0x4, L""},
      {0x13, L"child\r\nparent\r\nv"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tables(L"", c.flags), c.list) << "flags " << c.flags;
  EXPECT_EQ(Tables(L"p%", 0x3), L"parent") << "the filter applies to every kind";
  // The underscore stands for exactly one character, as in LIKE, so of the three names only v
  // fits.
  EXPECT_EQ(Tables(L"_", 0x3), L"v");
  EXPECT_EQ(Tables(L"x' OR '1'='1", 0x3), L"") << "the filter is a pattern, never SQL";
  // The backslash before the quote is the harder case. If only the quote were doubled, the server
  // would read \' as an escaped quote and the second quote as the end of the string, and OR 1=1
  // would then list everything.
  EXPECT_EQ(Tables(L"%\\' OR 1=1 -- ", 0x3), L"");
}

// A table with history and a sequence are base tables to the lists; their
// rows read as any table's.
TEST_F(DriverSQLListsTest, TablesWithHistoryAndSequencesAreTables) {
  // The server's information_schema gives such a table and a sequence table types of their own,
  // not BASE TABLE, so a query for that one type would miss both.
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".hist (a INT) WITH SYSTEM VERSIONING"));
  ASSERT_TRUE(Run(L"CREATE SEQUENCE " + database + L".seq"));
  const std::wstring tab = L"\t" + database + L"\t\t";
  EXPECT_EQ(Tables(L"", 0x11), L"child\r\nhist\r\nparent\r\nseq");
  EXPECT_EQ(Tables(L"%s%", 0x21), L"hist" + tab + L"TABLE\r\nseq" + tab + L"TABLE");
  EXPECT_EQ(Tables(L"%s%", 0x2), L"") << "not views";
  // Reading the sequence like a table returns its single row and does not advance it, so a new
  // sequence still shows its start value 1.
  const int statement = Execute(connection, L"SELECT next_not_cached_value FROM seq");
  EXPECT_EQ(Rows(statement), L"1");
  Call<int>(kSqlFreeStmt, 0, statement, 0u);
}

TEST_F(DriverSQLListsTest, SystemTablesAsTheServerNamesThem) {
  ovhost::ConnectionDescription& host = Describe(false);
  // The list covers the connection's default database, so the system tables are reached by making
  // theirs the default.
  host.defaultDatabase = L"information_schema";
  const int system = Open(host);
  ASSERT_GT(system, 0);
  CAny list;
  ASSERT_EQ(Call<int>(kSqlGetTableList, &list, system, L"", 0x24u), 1) << LastError();
  const std::vector<std::wstring> lines = Lines(Text(list));
  // Looks for one line that must be there, as the full set of system tables differs between
  // servers.
  EXPECT_NE(std::find(lines.begin(), lines.end(), L"TABLES\tinformation_schema\t\tSYSTEM VIEW"), lines.end());
  // The same list object is used again, so the empty text also shows that the earlier lines were
  // replaced.
  ASSERT_EQ(Call<int>(kSqlGetTableList, &list, system, L"", 0x1u), 1);
  EXPECT_EQ(Text(list), L"") << "no base table there";
  Call<int>(kSqlCloseConnection, system);
}

TEST_F(DriverSQLListsTest, ColumnsOfATable) {
  CAny list;
  ASSERT_EQ(Call<int>(kSqlGetColumnListOfTable, &list, connection, L"parent", 0u), 1) << LastError();
  // Columns come in the order of the table's definition, not by name: id stands before a.
  EXPECT_EQ(Text(list), L"id\r\na\r\nb");
  EXPECT_EQ(Call<int>(kSqlGetColumnListOfTable, &list, connection, L"missing", 0u), 0);
  EXPECT_NE(LastError().find("1146"), std::string::npos);
  // The whole text has to be taken as one table name, backtick included. No table has that name,
  // so the answer is 0, as for any missing table.
  EXPECT_EQ(Call<int>(kSqlGetColumnListOfTable, &list, connection, L"parent`; DROP TABLE parent; --", 0u), 0);
  ASSERT_EQ(Call<int>(kSqlGetColumnListOfTable, &list, connection, L"parent", 0u), 1) << "still there";
}

TEST_F(DriverSQLListsTest, DatabasesWithTheirTables) {
  CGVConnectionDescription* cnx = driver->pclGetConnectionByID(connection);
  ASSERT_NE(cnx, nullptr);
  CXYString<wchar_t> list;
  ASSERT_EQ(Interface()->bGetDatabaseList(&list, cnx, 0), 1) << LastError();
  // A TAB on both sides lets the search below match whole names, also the first and the last, and
  // not a longer name that contains this one.
  const std::wstring names = L"\t" + std::wstring(list.pszGet()) + L"\t";
  EXPECT_NE(names.find(L"\t" + database + L"\t"), std::wstring::npos);
  EXPECT_EQ(names.find(L"\r\n"), std::wstring::npos) << "TAB between names";
  // With the kind bits set the form changes: one line for each database, its name followed by its
  // tables and views, with TAB between them and CRLF between lines.
  ASSERT_EQ(Interface()->bGetDatabaseList(&list, cnx, 0x3), 1) << LastError();
  std::vector<std::wstring> lines;
  const std::wstring text = list.pszGet();
  // `end` gets its value at the top of the body, and the step to end + 2 runs only when a CRLF was
  // found, so npos is never added to.
  for (size_t start = 0, end;; start = end + 2) {
    end = text.find(L"\r\n", start);
    lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) break;
  }
  EXPECT_NE(std::find(lines.begin(), lines.end(), database + L"\tchild\tparent\tv"), lines.end()) << "database line";
  driver->nReleaseConnection(cnx);
}

TEST_F(DriverSQLListsTest, LinksWithEveryRule) {
  EXPECT_EQ(Links(L"child", 0), L"") << "only with details";
  // Links are listed from the side that holds the foreign key: parent is referred to six times but
  // has no link of its own.
  EXPECT_EQ(Links(L"parent", 0x20), L"");
  EXPECT_EQ(Links(L"v", 0x20), L"<unchanged>") << "a view has no CREATE TABLE text";
  // The composite keys are named when the driver can describe the tables.
  CGVConnectionDescription* cnx = driver->pclGetConnectionByID(connection);
  // The description can be null. Then the expected lines carry the column lists, such as pa,pb, in
  // place of the key names; a description that was returned is released once.
  CGVDataSourceDescription* described = driver->_pclGetTableDesc(L"child", cnx);
  const std::wstring own = described != nullptr ? L"kab" : L"pa,pb";
  const std::wstring referenced = described != nullptr ? L"pk2" : L"a,b";
  if (described != nullptr) described->nRelease();
  driver->nReleaseConnection(cnx);
  // The last two fields are the update rule and then the delete rule: 2020 for NO ACTION, 2021 for
  // RESTRICT, 2022 for CASCADE, 2023 for SET NULL. Only fk_pair shows their order, as its rules
  // differ: ON UPDATE SET NULL gives 2023 first, ON DELETE CASCADE gives 2022 second. fk_default
  // names no rule and reads as RESTRICT. The CHECK constraint must not show up as a link.
  const std::vector<std::wstring> expected = Lines(
      L"fk_cascade\tparent\tid\t0,N\tchild\tp_cascade\t0,1\t2022\t2022\r\n"
      L"fk_setnull\tparent\tid\t0,N\tchild\tp_setnull\t0,1\t2023\t2023\r\n"
      L"fk_restrict\tparent\tid\t0,N\tchild\tp_restrict\t0,1\t2021\t2021\r\n"
      L"fk_noaction\tparent\tid\t0,N\tchild\tp_noaction\t0,1\t2020\t2020\r\n"
      L"fk_default\tparent\tid\t0,N\tchild\tp_default\t0,1\t2021\t2021\r\n"
      L"fk_pair\tparent\t" +
      referenced + L"\t0,N\tchild\t" + own + L"\t0,1\t2023\t2022");
  EXPECT_EQ(Lines(Links(L"child", 0x20)), expected);
  CGVConnectionDescription* unknownCnx = driver->pclGetConnectionByID(connection);
  CAny list;
  // A missing table makes the call fail, unlike the view above, for which it succeeds and leaves
  // the list alone.
  EXPECT_EQ(Interface()->bGetLinkList(&list, unknownCnx, L"missing", nullptr, 0x20), 0);
  driver->nReleaseConnection(unknownCnx);
}

// The links of a table named with its database: a referenced table that
// the server names without a database is in the table's own database, one
// it names with its database is in that one; the composite key named is
// that table's, never its twin's in the connection's database.
TEST_F(DriverSQLListsTest, LinksOfTablesOfAnotherDatabase) {
  const std::wstring other = UniqueName(L"ov_links_");
  const std::wstring o = L"`" + other + L"`.";
  const std::wstring d = database + L".";
  ASSERT_TRUE(Run(L"CREATE DATABASE " + other));
  // Both databases get a table of the same name and columns that differ only in the name of the
  // unique key, so the key in a link tells which of the two was described. The dot inside the name
  // also shows whether a quoted name is wrongly split at it.
  for (const auto& [where, key] : {std::pair{o, L"okey"}, std::pair{d, L"twinkey"}}) {
    ASSERT_TRUE(Run(L"CREATE TABLE " + where + L"`a.p` (id INT PRIMARY KEY, a INT, b INT, UNIQUE KEY " + key +
                    L" (a, b))"));
  }
  ASSERT_TRUE(Run(L"CREATE TABLE " + o +
                  L"c (x INT, y INT, KEY kc (x, y), CONSTRAINT fk_o FOREIGN KEY (x, y) REFERENCES `a.p` (a, b))"));
  ASSERT_TRUE(Run(L"CREATE TABLE " + d + L"c2 (x INT, y INT, KEY kc2 (x, y), CONSTRAINT fk_far FOREIGN KEY (x, y) "
                  L"REFERENCES " + o + L"`a.p` (a, b))"));
  // The table is given back as it was asked for, backticks included, while the referenced name
  // comes without them. It has the database in front only for c2, whose foreign key crosses
  // databases. Both lines must say okey; twinkey would mean that the connection's own database was
  // searched.
  const struct {
    std::wstring table;
    std::wstring line;
  } cases[] = {
      {o + L"c", L"fk_o\ta.p\tokey\t0,N\t" + o + L"c\tkc\t0,1\t2021\t2021"},
      {L"c2", L"fk_far\t" + other + L".a.p\tokey\t0,N\tc2\tkc2\t0,1\t2021\t2021"},
  };
  for (const auto& c : cases) EXPECT_EQ(Links(c.table.c_str(), 0x20), c.line);
  // c2 goes first, because its foreign key refers to a table in the other database and the server
  // would refuse to drop that one while the reference stands.
  ASSERT_TRUE(Run(L"DROP TABLE " + d + L"c2"));
  ASSERT_TRUE(Run(L"DROP DATABASE " + other));
}

// A connection that reports a 4.1 server, so that the lists take their
// SHOW forms (which today's servers still answer).
class COldServerConnection : public CMySQLConnection {
 public:
  using CMySQLConnection::CMySQLConnection;
  void PretendVersion41() {
    m_nServerMajor = 4;
    m_nServerMinor = 1;
  }
};

TEST_F(DriverSQLListsTest, ShowFormsForServersWithoutInformationSchema) {
  ovhost::ConnectionDescription& host = Host();
  auto* old = new COldServerConnection(L"old", &host);
  old->AddRef();
  connections.emplace_back(old);
  ASSERT_TRUE(old->bOpen(&error)) << Dump();
  // Done after the open, so the session itself is a normal one and only the choice of query that
  // follows sees version 4.1.
  old->PretendVersion41();
  CGVDriverSQL* sqlInterface = Interface();
  CAny list;
  ASSERT_EQ(sqlInterface->bGetTableList(&list, old, L"p%", 0x21), 1) << LastError();
  EXPECT_EQ(Text(list), L"parent\t" + database + L"\t\tTABLE");
  ASSERT_EQ(sqlInterface->bGetTableList(&list, old, L"", 0x11), 1);
  // This differs from the same request in TablesByKind: SHOW TABLES as used here does not tell
  // kinds apart, so v comes along under 0x1, while a request for views alone gives nothing.
  EXPECT_EQ(Text(list), L"child\r\nparent\r\nv") << "SHOW TABLES lists views too";
  ASSERT_EQ(sqlInterface->bGetTableList(&list, old, L"", 0x2), 1);
  EXPECT_EQ(Text(list), L"") << "no kind but base tables in this form";
  ASSERT_EQ(sqlInterface->bGetTableList(&list, old, L"x' OR '1'='1", 0x1), 1);
  EXPECT_EQ(Text(list), L"");
  CTStringConcatAW text(-2, old->nGetConnectionCodePage());
  ASSERT_EQ(sqlInterface->_bGetDatabaseListQuery(&text, old, 0), 1);
  EXPECT_STREQ(text.pszGetW(), L"SHOW DATABASES");
  // The same buffer is passed again, and the exact comparison below shows that the new query
  // replaces the old one. The backtick in the name is doubled, so sh`op stays one quoted
  // identifier.
  ASSERT_EQ(sqlInterface->_bGetDatabaseTableListQuery(&text, L"sh`op", old, 0), 1);
  EXPECT_STREQ(text.pszGetW(), L"SHOW TABLES FROM `sh``op`");
  CXYString<wchar_t> databases;
  ASSERT_EQ(sqlInterface->bGetDatabaseList(&databases, old, 0), 1) << LastError();
  const std::wstring all = L"\t" + std::wstring(databases.pszGet()) + L"\t";
  EXPECT_NE(all.find(L"\t" + database + L"\t"), std::wstring::npos);
  old->bClose(nullptr);
}

TEST_F(DriverSQLListsTest, TransactionsAndLocksAcrossTwoConnections) {
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".parent VALUES (1, 1, 1), (2, 2, 2), (3, 3, 3)"));
  const int other = Open(Host());
  // One second in place of the server's much longer default, so that each statement meant to be
  // blocked fails soon with error 1205.
  ASSERT_EQ(Execute(other, L"SET SESSION innodb_lock_wait_timeout = 1"), 0) << LastError();
  auto count = [this](int on) {
    const int statement = Execute(on, L"SELECT COUNT(*) FROM parent");
    const std::wstring rows = Rows(statement);
    Call<int>(kSqlFreeStmt, on, statement, 0u);
    return rows;
  };

  // Outside a transaction a lock would hold nothing.
  EXPECT_EQ(Call<int>(kSqlLockTable, connection, L"parent", 0u), 0);
  // A lock refused for want of a transaction has its own error number; a commit without one gives
  // 9, at the end of this test.
  EXPECT_EQ(LastErrorId(), 29u) << LastError();
  EXPECT_EQ(Call<int>(kSqlLockQuery, connection, L"SELECT id FROM parent", 0u), 0);
  EXPECT_EQ(LastErrorId(), 29u);

  // A table lock blocks the other connection until the commit.
  ASSERT_EQ(Call<int>(kSqlTrsBegin, static_cast<int*>(nullptr), connection, 0u), 1) << LastError();
  ASSERT_EQ(Call<int>(kSqlLockTable, connection, L"parent", 0u), 1) << LastError();
  // Execute gives -1 for a failed statement and 0 for one that succeeds without a result set, so
  // the same UPDATE can be checked as blocked here and as done after the commit.
  EXPECT_EQ(Execute(other, L"UPDATE parent SET a = 10 WHERE id = 2"), -1);
  EXPECT_NE(LastError().find("1205"), std::string::npos) << LastError();
  ASSERT_EQ(Call<int>(kSqlTrsCommit, connection, 0, 0u), 1) << LastError();
  EXPECT_EQ(Execute(other, L"UPDATE parent SET a = 10 WHERE id = 2"), 0) << LastError();

  // A query lock holds the rows of the query only.
  ASSERT_EQ(Call<int>(kSqlTrsBegin, static_cast<int*>(nullptr), connection, 0u), 1);
  ASSERT_EQ(Call<int>(kSqlLockQuery, connection, L"SELECT id FROM parent WHERE id = 3", 0u), 1) << LastError();
  EXPECT_EQ(Execute(other, L"UPDATE parent SET a = 30 WHERE id = 3"), -1);
  EXPECT_NE(LastError().find("1205"), std::string::npos);
  // Row 1 can still be changed while row 3 is locked, which a lock on the whole table would
  // prevent.
  EXPECT_EQ(Execute(other, L"UPDATE parent SET a = 11 WHERE id = 1"), 0) << LastError();
  ASSERT_EQ(Call<int>(kSqlTrsRollBack, connection, 0, 0u), 1);
  EXPECT_EQ(Execute(other, L"UPDATE parent SET a = 30 WHERE id = 3"), 0) << "released by the roll back";

  // What a transaction wrote shows to the other connection after its
  // commit only, and never after its roll back.
  ASSERT_EQ(Call<int>(kSqlTrsBegin, static_cast<int*>(nullptr), connection, 0u), 1);
  ASSERT_EQ(Execute(connection, L"INSERT INTO parent VALUES (4, 4, 4)"), 0);
  // A plain SELECT neither waits for the uncommitted row nor sees it, so the answer is the three
  // rows from the start.
  EXPECT_EQ(count(other), L"3");
  ASSERT_EQ(Call<int>(kSqlTrsRollBack, connection, 0, 0u), 1);
  EXPECT_EQ(count(connection), L"3");
  ASSERT_EQ(Call<int>(kSqlTrsBegin, static_cast<int*>(nullptr), connection, 0u), 1);
  // The same key as in the insert that was rolled back: had that row stayed, this would fail as a
  // duplicate.
  ASSERT_EQ(Execute(connection, L"INSERT INTO parent VALUES (4, 4, 4)"), 0);
  ASSERT_EQ(Call<int>(kSqlTrsCommit, connection, 0, 0u), 1);
  EXPECT_EQ(count(other), L"4");
  EXPECT_EQ(Call<int>(kSqlTrsCommit, connection, 0, 0u), 0) << "no transaction left";
  EXPECT_EQ(LastErrorId(), 9u);
  Call<int>(kSqlCloseConnection, other);
}

TEST_F(DriverSQLListsTest, TheConnectionsOwnQueriesGoThroughTheStatementFactory) {
  CMySQLConnection& cnx = Connection(Host());
  ASSERT_TRUE(cnx.bOpen(&error)) << Dump();
  // The qualified name calls the base class's own body, even where CMySQLConnection overrides the
  // method.
  EXPECT_TRUE(cnx.CGVConnectionDescription::bExecuteQueryNoResult(&error, L"INSERT INTO parent VALUES (7, 7, 8)"))
      << Dump();
  EXPECT_FALSE(cnx.CGVConnectionDescription::bExecuteQueryNoResult(&error, L"INSERT INTO nowhere VALUES (1)"));
  EXPECT_NE(Dump().find("1146"), std::string::npos);
  // Clears the expected failure, so that a later Dump does not show it again.
  error.Reset();
  CAny value;
  // Columns count from 0, so 2 is b. The row is (7, 7, 8) so that a wrong column shows: id and a
  // would both give 7.
  EXPECT_TRUE(cnx.bGetRequestedValue(&error, &value, 2, L"SELECT id, a, b FROM parent WHERE id = 7")) << Dump();
  EXPECT_EQ(Text(value), L"8");
  // True means that the query ran, not that a value was found. A caller that must tell the two
  // apart has to preset the value, as it is left untouched without a row.
  EXPECT_TRUE(cnx.bGetRequestedValue(&error, &value, 0, L"SELECT id FROM parent WHERE id = 99"));
  EXPECT_EQ(Text(value), L"8") << "no row: the value stays";
  CTString text(L"kept");
  EXPECT_TRUE(cnx.bGetRequestedValueString(&error, &text, 1, L"SELECT id, a FROM parent WHERE id = 7"));
  EXPECT_STREQ(text.pszGet(), L"7");
  // A failed query returns false and leaves the text as well, so neither outcome clears an earlier
  // value.
  EXPECT_FALSE(cnx.bGetRequestedValueString(&error, &text, 0, L"SELECT * FROM nowhere"));
  EXPECT_STREQ(text.pszGet(), L"7");
  EXPECT_TRUE(cnx.bGetRequestedValueString(&error, &text, 0, L"SELECT NULL"));
  EXPECT_STREQ(text.pszGet(), L"7") << "a NULL gives no text";
  CAny number;
  number.SetI4(42);
  CXYString<wchar_t> copy;
  EXPECT_TRUE(CGVConnectionDescription::bCopyString(&error, &copy, &number));
  EXPECT_STREQ(copy.pszGet(), L"42");
  CAny nothing;
  nothing.SetI4(1);
  // The flag is added to the type while the number 1 stays stored beneath it. A copy that looked
  // at the number alone would turn the text into 1.
  nothing.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  EXPECT_TRUE(CGVConnectionDescription::bCopyString(&error, &copy, &nothing));
  EXPECT_STREQ(copy.pszGet(), L"42") << "NULL leaves the text";
  cnx.bClose(nullptr);
}

}  // namespace
