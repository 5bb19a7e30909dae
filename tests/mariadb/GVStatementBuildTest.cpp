// The statement's SQL texts on the private server: SELECT with its ORDER BY
// completed until rows are unique, descending and DISTINCT, COUNT, INSERT,
// UPDATE and DELETE of the row last read (also without a unique key, where
// a write must change one row only), DELETE of every row, CREATE TABLE with
// its defaults and constraints, DROP TABLE, and the correction of
// over-long text types. Every text is compared exactly and then PREPAREd by
// the server.
#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <string>
#include <vector>

#include "mariadb/StatementFixture.h"
#include "sql/ColumnList.h"
#include "sql/GVRecherche.h"
#include "runtime/TStringConcat.h"
#include "runtime/UserErrors.h"

namespace {

constexpr unsigned short kPrimary = GV_KEY_PRIMARY | GV_KEY_UNIQUE | GV_KEY_ASCENDING;
constexpr unsigned short kUnique = GV_KEY_UNIQUE | GV_KEY_ASCENDING;
constexpr unsigned short kDuplicates = GV_KEY_DUPLICATES | GV_KEY_ASCENDING;

// The order in which one kept statement goes through `count` cases: each
// three times in a row (built anew, kept, from the shape), then all of them
// again backward, so that shapes change and come back with other values.
std::vector<size_t> WarmOrder(size_t count) {
  std::vector<size_t> order;
  for (size_t i = 0; i < count; ++i) order.insert(order.end(), {i, i, i});
  for (size_t i = count; i-- > 0;) order.push_back(i);
  return order;
}

class GVStatementBuildTest : public StatementFixture {
 protected:
  void SetUp() override {
    StatementFixture::SetUp();
    Exec("CREATE TABLE T (id INT NOT NULL PRIMARY KEY, code VARCHAR(10) NULL UNIQUE, name VARCHAR(20) NULL, "
         "qty INT NULL, KEY (name))");
    Exec("CREATE TABLE N (a INT NULL, b VARCHAR(10) NULL)");
  }
  // T: id primary, code unique NULL allowed, name with duplicates, qty.
  CGVDataSourceDescription* DescribeT(unsigned short nameFlags = kDuplicates) {
    return DescribeTable(L"T", {{L"id", 4, GV_IT_I4, kPrimary, false},
                           {L"code", 11, GV_IT_TEXTE, kUnique, true},
                           {L"name", 21, GV_IT_TEXTE, nameFlags, true},
                           {L"qty", 4, GV_IT_I4, 0, true}});
  }
  // N: no key at all.
  CGVDataSourceDescription* DescribeN() {
    return DescribeTable(L"N", {{L"a", 4, GV_IT_I4, 0, true}, {L"b", 11, GV_IT_TEXTE, 0, true}});
  }
  bool Prepares(CGVCommand* command) { return ServerPrepares(connection, WSql(command)); }
  // The record's values as read from the server.
  static void MarkRead(CGVRecord* record) { EXPECT_TRUE(record->bCopyCurrentRecordToOriginalRecord()); }
};

TEST_F(GVStatementBuildTest, SelectOrderByIsCompletedUntilRowsAreUnique) {
  struct Case {
    const wchar_t* item;
    int ascending;
    GV_WRITEPARSEFLAGS flags;
    const char* expected;
    int inverted;
  };
  const Case cases[] = {
      // A unique, not-NULL item orders alone.
      {L"id", 1, 0, "SELECT `id`,`code`,`name`,`qty` FROM `T` ORDER BY 1", 0},
      // A non-unique item: the record's ORDER BY columns follow until one
      // is unique.
      {L"name", 1, 0, "SELECT `id`,`code`,`name`,`qty` FROM `T` ORDER BY 3,1", 0},
      // A unique item whose values may be NULL is completed too.
      {L"code", 1, 0, "SELECT `id`,`code`,`name`,`qty` FROM `T` ORDER BY 2,1", 0},
      // Without completion.
      {L"name", 1, GV_WPF_NO_CACHE_NO_UNIQUE, "SELECT `id`,`code`,`name`,`qty` FROM `T` ORDER BY 3", 0},
      // Descending: DESC after each entry, the order inverted.
      {L"name", 0, 0, "SELECT `id`,`code`,`name`,`qty` FROM `T` ORDER BY 3 DESC,1 DESC", 1},
      // DISTINCT asked with a primary key as best item: none written.
      {L"id", 1, GV_WPF_DISTINCT, "SELECT `id`,`code`,`name`,`qty` FROM `T` ORDER BY 1", 0},
      // No item: no ORDER BY.
      {L"", 1, 0, "SELECT `id`,`code`,`name`,`qty` FROM `T`", 0},
  };
  CGVDataSourceDescription* description = DescribeT();
  CGVRecord* record = MakeRecord(description);
  for (const Case& c : cases) {
    SCOPED_TRACE(Ascii(c.item));
    CMySQLStatement* statement = MakeStatement(description, record, c.item);
    CGVCommand* command = NewCommand();
    ASSERT_TRUE(statement->bBuildQuerySELECT(command, c.flags, c.item, c.ascending, nullptr)) << Dump();
    EXPECT_EQ(Sql(command), c.expected);
    EXPECT_EQ(statement->bInvertFetch(), c.inverted);
    EXPECT_EQ(command->eGetQueryType(), GV_QUERYTYPE_SELECT);
    EXPECT_TRUE(Prepares(command));
  }
}

// A browse along a key whose server index the description knows names that
// index, where the index holds the ORDER BY's order: the key's columns,
// then the primary key's. Without a primary key (or with an order the
// index does not hold) no index is named.
TEST_F(GVStatementBuildTest, SelectNamesTheKeysIndexWhereItHoldsTheOrder) {
  Exec("CREATE TABLE H (id INT NOT NULL PRIMARY KEY, code VARCHAR(10) NULL, name VARCHAR(20) NULL, qty INT NULL, "
       "UNIQUE KEY `c``k` (code), KEY name (name), KEY qn (qty, name))");
  Exec("CREATE TABLE HN (a INT NULL, b VARCHAR(10) NULL, KEY a (a))");
  CGVDataSourceDescription* described = DescribeTable(L"H", {{L"id", 4, GV_IT_I4, kPrimary, false},
                                                             {L"code", 11, GV_IT_TEXTE, kUnique, true},
                                                             {L"name", 21, GV_IT_TEXTE, kDuplicates, true},
                                                             {L"qty", 4, GV_IT_I4, 0, true}});
  described->pclGetItem(0)->SetIndexName(L"PRIMARY");
  described->pclGetItem(1)->SetIndexName(L"c`k");
  described->pclGetItem(2)->SetIndexName(L"name");
  CGVDataSourceDescription* keyless =
      DescribeTable(L"HN", {{L"a", 4, GV_IT_I4, kDuplicates, true}, {L"b", 11, GV_IT_TEXTE, 0, true}});
  keyless->pclGetItem(0)->SetIndexName(L"a");
  const struct {
    CGVDataSourceDescription* description;
    const wchar_t* item;
    int ascending;
    const char* expected;
  } cases[] = {
      {described, L"id", 1, "SELECT `id`,`code`,`name`,`qty` FROM `H` FORCE INDEX (`PRIMARY`) ORDER BY 1"},
      {described, L"name", 1, "SELECT `id`,`code`,`name`,`qty` FROM `H` FORCE INDEX (`name`) ORDER BY 3,1"},
      {described, L"name", 0,
       "SELECT `id`,`code`,`name`,`qty` FROM `H` FORCE INDEX (`name`) ORDER BY 3 DESC,1 DESC"},
      // The index's name quoted, its backquote doubled.
      {described, L"code", 1, "SELECT `id`,`code`,`name`,`qty` FROM `H` FORCE INDEX (`c``k`) ORDER BY 2,1"},
      // No index known for the item.
      {described, L"qty", 1, "SELECT `id`,`code`,`name`,`qty` FROM `H` ORDER BY 4,1"},
      // No primary key: the order completed with every column, which no
      // index holds.
      {keyless, L"a", 1, "SELECT `a`,`b` FROM `HN` ORDER BY 1,2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Ascii(c.item));
    CGVRecord* record = MakeRecord(c.description);
    CMySQLStatement* statement = MakeStatement(c.description, record, c.item);
    CGVCommand* command = NewCommand();
    ASSERT_TRUE(statement->bBuildQuerySELECT(command, 0, c.item, c.ascending, nullptr)) << Dump();
    EXPECT_EQ(Sql(command), c.expected);
    EXPECT_TRUE(Prepares(command));
  }
}

TEST_F(GVStatementBuildTest, SelectWithConditionAndDistinct) {
  // A best item that identifies no row takes DISTINCT.
  Exec("CREATE TABLE D (name VARCHAR(20) NULL, qty INT NULL, KEY (name))");
  CGVDataSourceDescription* description =
      DescribeTable(L"D", {{L"name", 21, GV_IT_TEXTE, kDuplicates, true}, {L"qty", 4, GV_IT_I4, 0, true}});
  CGVRecord* record = MakeRecord(description);
  CMySQLStatement* statement = MakeStatement(description, record, L"name");
  CGVCommand* condition = NewCommand();
  condition->bComplete(L"`qty` > 3");
  CGVCommand* command = NewCommand();
  ASSERT_TRUE(statement->bBuildQuerySELECT(command, GV_WPF_DISTINCT, L"name", 1, condition)) << Dump();
  EXPECT_EQ(Sql(command), "SELECT DISTINCT `name`,`qty` FROM `D` WHERE `qty` > 3 ORDER BY 1,2");
  EXPECT_TRUE(Prepares(command));
}

// A statement puts a SELECT of the shape it built last together again
// from its pieces: every SELECT, whether built anew or from a kept shape,
// is the one a statement that never built before makes, for every browse
// item and direction, with and without completion, DISTINCT and searches
// on each kind of item (numbers, texts with quotes, backslashes and
// backquotes, NULL, generic).
TEST_F(GVStatementBuildTest, ASelectFromAKeptShapeIsTheSelectBuiltAnew) {
  Exec("CREATE TABLE D (name VARCHAR(20) NULL, qty INT NULL, KEY (name))");
  CGVDataSourceDescription* description = DescribeT();
  CGVRecord* record = MakeRecord(description);
  CGVDataSourceDescription* noKey =
      DescribeTable(L"D", {{L"name", 21, GV_IT_TEXTE, kDuplicates, true}, {L"qty", 4, GV_IT_I4, 0, true}});
  CGVRecord* noKeyRecord = MakeRecord(noKey);
  auto number = [](int n) {
    CAny value;
    value.SetI4(n);
    return value;
  };
  auto text = [](const wchar_t* t) {
    CAny value;
    value.__SetType(KSTYPE_DSTRW, 0);
    CXYString<wchar_t> held(t);
    value.m_clIntern.SetValue(&held);
    return value;
  };
  CAny null = text(L"");
  null.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  struct Case {
    bool noKeyTable;
    const wchar_t* item;
    int ascending;
    GV_WRITEPARSEFLAGS flags;
    const wchar_t* searched;  // null: no condition
    CAny value;
    int generic;
  };
  const Case cases[] = {
      {false, L"id", 1, 0, L"id", number(7), 0},
      {false, L"id", 1, 0, L"id", number(-8), 0},
      {false, L"id", 0, 0, L"id", number(2147483647), 0},
      {false, L"name", 1, 0, L"name", text(L"O'Brien \\ `x` \"y\""), 0},
      {false, L"name", 1, 0, L"name", text(L"\\'; DROP TABLE T; -- "), 0},
      {false, L"name", 0, 0, L"name", text(L"ab%_"), 1},
      {false, L"name", 1, 0, L"name", text(L"\U0001F600 \u00e9"), 1},
      {false, L"code", 1, 0, L"code", null, 0},
      {false, L"code", 1, 0, L"code", text(L"c1"), 0},
      {false, L"name", 1, GV_WPF_NO_CACHE_NO_UNIQUE, L"name", text(L"n"), 0},
      {false, L"name", 1, 0, nullptr, CAny(), 0},
      {false, L"name", 0, 0, nullptr, CAny(), 0},
      {false, L"", 1, 0, nullptr, CAny(), 0},
      {false, L"id", 1, GV_WPF_DISTINCT, L"id", number(3), 0},
      {true, L"name", 1, GV_WPF_DISTINCT, L"name", text(L"a'b"), 0},
      {true, L"name", 1, GV_WPF_DISTINCT, nullptr, CAny(), 0},
  };
  struct Built {
    std::wstring sql;
    int inverted;
    int parameters;
    std::vector<const CGVColumn*> defined;
  };
  auto build = [&](CMySQLStatement* statement, const Case& c, Built* out) {
    CGVCommand* condition = NewCommand();
    if (c.searched != nullptr) {
      ASSERT_TRUE(statement->bSetUserSearch(c.searched, &c.value, GV_PARSE_FIRST, c.generic)) << Dump();
      ASSERT_TRUE(statement->bGetClauseWHERE(condition)) << Dump();
    }
    CGVCommand* command = NewCommand();
    ASSERT_TRUE(statement->bBuildQuerySELECT(command, c.flags, c.item, c.ascending, condition)) << Dump();
    out->sql = WSql(command);
    out->inverted = statement->bInvertFetch();
    out->parameters = command->nGetParameterNbr();
    for (int i = 0; i < command->nGetDefineNbr(); ++i) out->defined.push_back(command->pclGetDefineNoRef(i)->pclGetColumnNoRef());
    if (c.searched != nullptr) statement->DesactivateRechercheUserAndInternal();
  };
  auto statementFor = [&](const Case& c) {
    return c.noKeyTable ? MakeStatement(noKey, noKeyRecord, c.item) : MakeStatement(description, record, c.item);
  };
  std::vector<Built> fresh;
  for (const Case& c : cases) {
    Built built;
    ASSERT_NO_FATAL_FAILURE(build(statementFor(c), c, &built));
    fresh.push_back(built);
  }
  // One statement per table goes through the cases three times in a row
  // each (built anew, kept, from the shape), then through all of them
  // again backward: shapes change and come back with other values.
  CMySQLStatement* warm = MakeStatement(description, record, L"");
  CMySQLStatement* warmNoKey = MakeStatement(noKey, noKeyRecord, L"");
  for (size_t n : WarmOrder(std::size(cases))) {
    const Case& c = cases[n];
    SCOPED_TRACE(std::to_string(n) + " " + Ascii(c.item) + " " + Ascii(fresh[n].sql.c_str()));
    CMySQLStatement* statement = c.noKeyTable ? warmNoKey : warm;
    statement->SetItemName(c.item);
    statement->SetRequestedItemName(c.item);
    Built built;
    ASSERT_NO_FATAL_FAILURE(build(statement, c, &built));
    EXPECT_EQ(built.sql, fresh[n].sql);
    EXPECT_EQ(built.inverted, fresh[n].inverted);
    EXPECT_EQ(built.parameters, fresh[n].parameters);
    EXPECT_EQ(built.defined, fresh[n].defined);
  }
}

TEST_F(GVStatementBuildTest, SelectOnAnUnknownItemGivesUserError6) {
  CGVDataSourceDescription* description = DescribeT();
  CMySQLStatement* statement = MakeStatement(description, MakeRecord(description), L"nope");
  CGVCommand* command = NewCommand();
  EXPECT_FALSE(statement->bBuildQuerySELECT(command, 0, L"nope", 1, nullptr));
  EXPECT_EQ(error.nGetUserErrorCode(), kUserErrorUnknownBrowseItem);
}

TEST_F(GVStatementBuildTest, CountDropAndDeleteAll) {
  CGVDataSourceDescription* description = DescribeT();
  CMySQLStatement* statement = MakeStatement(description, MakeRecord(description));
  CGVCommand* count = NewCommand();
  ASSERT_TRUE(statement->_bBuildQueryCOUNT(count, 0, 0)) << Dump();
  EXPECT_EQ(Sql(count), "SELECT COUNT(*) AS OVGVLAYER_NBENR FROM `T`");
  EXPECT_TRUE(Prepares(count));
  CGVCommand* all = NewCommand();
  ASSERT_TRUE(statement->bBuildQuery(GV_QUERYTYPE_DELETEALL, all, 0)) << Dump();
  EXPECT_EQ(Sql(all), "DELETE FROM `T`");
  EXPECT_TRUE(Prepares(all));
  CGVCommand* drop = NewCommand();
  ASSERT_TRUE(statement->bBuildQuery(GV_QUERYTYPE_DROPTABLE, drop, 0)) << Dump();
  EXPECT_EQ(Sql(drop), "DROP TABLE `T`");
  EXPECT_TRUE(Prepares(drop));
}

TEST_F(GVStatementBuildTest, InsertListsEveryUpdatableColumn) {
  CGVDataSourceDescription* description = DescribeT();
  CGVRecord* record = MakeRecord(description);
  CMySQLStatement* statement = MakeStatement(description, record);
  SetInt(record, L"id", 7);
  SetText(record, L"code", L"it's");
  SetText(record, L"name", nullptr);
  SetInt(record, L"qty", 3);
  CGVCommand* command = NewCommand();
  ASSERT_TRUE(statement->bBuildQueryINSERT(command, 0)) << Dump();
  EXPECT_EQ(Sql(command), "INSERT INTO `T` (`id`,`code`,`name`,`qty`) VALUES ( 7 , 'it''s' , NULL , 3 )");
  EXPECT_TRUE(Prepares(command));
}

// A statement puts an INSERT of the columns it wrote last together again
// from its kept pieces: every INSERT, built anew or from the kept shape, is
// the one a statement that never built before makes, whatever the values
// (numbers at their limits, texts with quotes, backslashes and backquotes,
// characters above U+FFFF, dates, NULL) and when the columns written change
// (an automatic identifier written or left to the server).
TEST_F(GVStatementBuildTest, AnInsertFromAKeptShapeIsTheInsertBuiltAnew) {
  Exec("CREATE TABLE E (id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, i INT NULL, t VARCHAR(20) NULL, "
       "r DOUBLE NULL, d DATE NULL, b BIGINT NULL)");
  CGVDataSourceDescription* description =
      DescribeTable(L"E", {{L"id", 8, GV_IT_IDAUTO, kPrimary, false},
                           {L"i", 4, GV_IT_I4, 0, true},
                           {L"t", 21, GV_IT_UNICODE, 0, true},
                           {L"r", 8, GV_IT_R8, 0, true},
                           {L"d", 8, GV_IT_DATE8, 0, true},
                           {L"b", 8, GV_IT_I8, 0, true}});
  struct Case {
    GV_WRITEPARSEFLAGS flags;
    const wchar_t* values[6];  // id, i, t, r, d, b; null: NULL
  } const cases[] = {
      {0, {L"1", L"-2147483648", L"it's", L"2.5", L"20240229", L"-9223372036854775808"}},
      {0, {L"2", L"2147483647", L"back\\slash `q` \"d\"", L"-0.125", L"19991231", L"9223372036854775807"}},
      {0, {L"3", nullptr, nullptr, nullptr, nullptr, nullptr}},
      {0, {L"4", L"0", L"\U0001F600\u00e9\u4e2d", L"1e300", L"20381231", L"0"}},
      {GV_WPF_KEEP_AUTO_ID, {L"42", L"7", L"'; DROP TABLE E; --", L"3", L"20000101", L"1"}},
      {GV_WPF_KEEP_AUTO_ID, {L"43", nullptr, L"", nullptr, L"20000102", nullptr}},
      {0, {L"5", L"8", L"x", L"4", L"20000103", L"2"}},
  };
  const wchar_t* const names[] = {L"id", L"i", L"t", L"r", L"d", L"b"};
  auto build = [&](CMySQLStatement* statement, CGVRecord* record, const Case& c, std::wstring* out, int* parameters) {
    for (int i = 0; i < 6; ++i) ASSERT_NO_FATAL_FAILURE(SetText(record, names[i], c.values[i]));
    CGVCommand* command = NewCommand();
    ASSERT_TRUE(statement->bBuildQueryINSERT(command, c.flags)) << Dump();
    *out = WSql(command);
    *parameters = command->nGetParameterNbr();
  };
  std::vector<std::wstring> fresh;
  std::vector<int> freshParameters;
  for (const Case& c : cases) {
    CGVRecord* record = MakeRecord(description);
    std::wstring text;
    int parameters = 0;
    ASSERT_NO_FATAL_FAILURE(build(MakeStatement(description, record), record, c, &text, &parameters));
    fresh.push_back(text);
    freshParameters.push_back(parameters);
  }
  CGVRecord* record = MakeRecord(description);
  CMySQLStatement* warm = MakeStatement(description, record);
  for (size_t n : WarmOrder(std::size(cases))) {
    SCOPED_TRACE(std::to_string(n) + " " + Ascii(fresh[n].c_str()));
    std::wstring text;
    int parameters = 0;
    ASSERT_NO_FATAL_FAILURE(build(warm, record, cases[n], &text, &parameters));
    EXPECT_EQ(text, fresh[n]);
    // From the kept shape the values may go into the text at once, as
    // literals: then the command holds no parameter.
    if (parameters != 0) {
      EXPECT_EQ(parameters, freshParameters[n]);
    }
  }
}

// Writes from a kept shape put each value into the text at once as its
// literal: every INSERT and UPDATE so written is, character for character,
// the one built anew with parameters (and fails where that one fails), for
// values of every kind a row holds: ANSI and Unicode texts with quotes,
// backslashes, NUL-free control characters and characters above U+FFFF, a
// lone surrogate, memos, decimals and doubles, dates, date-times, times,
// booleans, unsigned 64-bit numbers at their limits, a host text into an
// integer column, and NULL; a value without a literal (a text that is no
// integer) fails both the same way.
TEST_F(GVStatementBuildTest, WritesWithLiteralsAtOnceAreTheWritesBuiltAnew) {
  Exec(
      "CREATE TABLE W (id INT NOT NULL PRIMARY KEY, a VARCHAR(20) NULL, u VARCHAR(20) NULL, m TEXT NULL, "
      "c DECIMAL(12,2) NULL, r DOUBLE NULL, f FLOAT NULL, d DATE NULL, t DATETIME(3) NULL, "
      "b TINYINT NULL, n BIGINT UNSIGNED NULL, h TIME(3) NULL, k INT NULL)");
  // The host's item k is a text, the server's column an integer.
  auto describe = [&](int kType, int kSize) {
    return DescribeTable(L"W", {{L"id", 4, GV_IT_I4, kPrimary, false},
                                {L"a", 21, GV_IT_TEXTE, 0, true},
                                {L"u", 21, GV_IT_UNICODE, 0, true},
                                {L"m", 8, GV_IT_MEMOUNICODE, 0, true},
                                {L"c", 8, GV_IT_R8, 0, true},
                                {L"r", 8, GV_IT_R8, 0, true},
                                {L"f", 4, GV_IT_R4, 0, true},
                                {L"d", 8, GV_IT_DATE8, 0, true},
                                {L"t", 8, GV_IT_DATETIME, 0, true},
                                {L"b", 1, GV_IT_BOOLEEN, 0, true},
                                {L"n", 8, GV_IT_UI8, 0, true},
                                {L"h", 10, GV_IT_HEURE, 0, true},
                                {L"k", kSize, kType, 0, true}});
  };
  CGVDataSourceDescription* description = describe(GV_IT_UNICODE, 21);
  // The server's description knows each column's type, as one read from
  // the server does: every value is cast to it before its literal.
  CGVDataSourceDescription* server = describe(GV_IT_I4, 4);
  const int serverTypes[] = {3, 253, 253, 252, 246, 5, 4, 10, 12, 1, 8, 11, 3};
  ASSERT_EQ(server->nGetNumItems(), static_cast<int>(std::size(serverTypes)));
  for (int i = 0; i < server->nGetNumItems(); ++i) server->pclGetItem(i)->SetDBTypeCode(serverTypes[i]);
  auto makeRecord = [&]() {
    CGVRecord* record = new CGVRecord(&error, nullptr);
    record->AddRef();
    records.push_back(record);
    EXPECT_TRUE(record->bInitRecord(description, server, connection)) << Dump();
    return record;
  };
  const wchar_t* const names[] = {L"id", L"a", L"u", L"m", L"c", L"r", L"f",
                                  L"d",  L"t", L"b", L"n", L"h", L"k"};
  constexpr size_t kColumns = std::size(names);
  struct Case {
    const wchar_t* values[kColumns];  // as texts cast to the items' types; null: NULL
  } const cases[] = {
      {{L"1", L"it's", L"back\\slash `q` \"d\"", L"a memo's text", L"1234567890.12", L"2.5", L"0.5",
        L"20240229", L"20240229235959999", L"1", L"18446744073709551615", L"235959999", L"-2147483648"}},
      {{L"2", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr}},
      {{L"3", L"", L"", L"", L"0", L"-0.125", L"-3.25", L"00010101", L"00010101000000000", L"0", L"0",
        L"0000", L"0"}},
      {{L"4", L"\x01\t\r\n'\x7f", L"\U0001F600\u00e9\u4e2d'", L"\U0001F600\\'\u2028", L"-0.01", L"1e300",
        L"1e-30", L"99991231", L"99991231235959999", L"1", L"9223372036854775808", L"123456", L"2147483647"}},
      {{L"5", L"'; DROP TABLE W; --", L"\xD800", L"\xDFFF x", L"99999.99", L"-1e-300", L"3.4e38", L"20000101",
        L"20000101120000500", L"0", L"1", L"0001", L"12"}},
      {{L"6", L"x", L"y", nullptr, L"7", nullptr, L"8", nullptr, L"20240101000000000", nullptr, L"9", nullptr,
        L"7"}},
      // A text that is no integer: no literal, the write fails.
      {{L"7", L"x", L"y", L"z", L"7", L"8", L"9", L"20240101", L"20240101000000000", L"1", L"9", L"1200",
        L"12ab"}},
  };
  // Writes one case through `statement`: its text, "-" when the build
  // fails, the empty text when its formatting fails.
  auto write = [&](CMySQLStatement* statement, CGVRecord* record, const Case& c, bool update,
                   std::wstring* out) {
    if (update) {
      ASSERT_NO_FATAL_FAILURE(SetText(record, L"id", c.values[0]));
      for (size_t i = 1; i < kColumns; ++i) ASSERT_NO_FATAL_FAILURE(SetText(record, names[i], nullptr));
      MarkRead(record);
    }
    for (size_t i = 0; i < kColumns; ++i) ASSERT_NO_FATAL_FAILURE(SetText(record, names[i], c.values[i]));
    CGVCommand* command = NewCommand();
    const BOOL built =
        update ? statement->bBuildQueryUPDATE(command, 0) : statement->bBuildQueryINSERT(command, 0);
    const wchar_t* text = built ? command->pszGetFormatedSQL(GV_PARAMCONV_ALL) : nullptr;
    *out = !built ? L"-" : text != nullptr ? text : L"";
  };
  for (bool update : {false, true}) {
    SCOPED_TRACE(update ? "UPDATE" : "INSERT");
    std::vector<std::wstring> fresh;
    for (const Case& c : cases) {
      CGVRecord* record = makeRecord();
      std::wstring text;
      ASSERT_NO_FATAL_FAILURE(write(MakeStatement(description, record, L"id"), record, c, update, &text));
      fresh.push_back(text);
    }
    // Every value of the first case reaches the server's text whole; the
    // last case has no text.
    ASSERT_FALSE(fresh[0].empty());
    EXPECT_TRUE(ServerPrepares(connection, fresh[0]));
    EXPECT_TRUE(fresh.back().empty()) << Ascii(fresh.back().c_str());
    CGVRecord* record = makeRecord();
    CMySQLStatement* warm = MakeStatement(description, record, L"id");
    for (size_t n : WarmOrder(std::size(cases))) {
      SCOPED_TRACE(std::to_string(n) + " " + Ascii(fresh[n].c_str()));
      std::wstring text;
      ASSERT_NO_FATAL_FAILURE(write(warm, record, cases[n], update, &text));
      EXPECT_EQ(text, fresh[n]);
    }
  }
}

TEST_F(GVStatementBuildTest, InsertOfAServerIdentifierAloneTakesDefault) {
  Exec("CREATE TABLE A (id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY)");
  CGVDataSourceDescription* description = DescribeTable(L"A", {{L"id", 8, GV_IT_IDAUTO, kPrimary, false}});
  CMySQLStatement* statement = MakeStatement(description, MakeRecord(description));
  CGVCommand* command = NewCommand();
  ASSERT_TRUE(statement->bBuildQueryINSERT(command, 0)) << Dump();
  EXPECT_EQ(Sql(command), "INSERT INTO `A`VALUES ( DEFAULT )");
  EXPECT_TRUE(Prepares(command));
}

// The list of the columns a statement's result defines: every column that
// its bind/define flags define (memos only with the flag 0x2 of its
// command's, a statement without command defines none), the automatic
// identifier only when asked for.
TEST_F(GVStatementBuildTest, TheColumnListOfAStatementsDefinedColumns) {
  Exec("CREATE TABLE B (id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20) NULL, note TEXT NULL)");
  CGVDataSourceDescription* description = DescribeTable(L"B", {{L"id", 8, GV_IT_IDAUTO, kPrimary, false},
                                                                {L"name", 21, GV_IT_TEXTE, 0, true},
                                                                {L"note", 8, GV_IT_MEMOTEXTE, 0, true}});
  CGVRecord* record = MakeRecord(description);
  struct Case {
    int bindDefineFlags;  // of the statement's command; -1: no command
    int withAutoId;
    const char* expected;
  } const cases[] = {
      {3, 1, "`id`,`name`,`note`"},
      {3, 0, "`name`,`note`"},
      {1, 1, "`id`,`name`"},
      {1, 0, "`name`"},
      {-1, 1, "`id`,`name`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bindDefineFlags) + " " + std::to_string(c.withAutoId));
    CMySQLStatement* statement = MakeStatement(description, record);
    if (c.bindDefineFlags >= 0) {
      CGVCommand* command = NewCommand();
      command->SetBindDefineFlags(static_cast<unsigned>(c.bindDefineFlags));
      statement->_SetQuery(command);
    }
    CColumnList list;
    list.BuildColumnList(statement, c.withAutoId);
    EXPECT_EQ(Ascii(list.pszGet()), c.expected);
  }
}

// A command's dump (its text and parameter values) goes first among the
// debug texts of the statement's error object, before those already there.
TEST_F(GVStatementBuildTest, TheQueryDumpGoesFirstAmongTheDebugTexts) {
  CGVDataSourceDescription* description = DescribeT();
  CGVRecord* record = MakeRecord(description);
  CMySQLStatement* statement = MakeStatement(description, record);
  SetInt(record, L"id", 7);
  SetText(record, L"code", L"x");
  CGVCommand* command = NewCommand();
  ASSERT_TRUE(statement->bBuildQueryINSERT(command, 0)) << Dump();
  error.Reset();
  error.AddError(GV_ERRORTYPE_GENERAL, kUserErrorNotAvailable, 4, 99, nullptr);
  error.AddDebugMessageNoFormat(L"earlier text");
  statement->_DumpQuery(command);
  const std::wstring dump = error.StringDump().pszGet();
  const std::wstring query = command->pszGetCommandDump();
  ASSERT_FALSE(query.empty());
  const size_t at = dump.find(query);
  ASSERT_NE(at, std::wstring::npos) << Ascii(dump.c_str());
  EXPECT_LT(at, dump.find(L"earlier text"));
  EXPECT_NE(query.find(L"INSERT INTO `T`"), std::wstring::npos);
  error.Reset();
}

TEST_F(GVStatementBuildTest, UpdateWritesModifiedColumnsWhereTheKeyWasRead) {
  CGVDataSourceDescription* description = DescribeT();
  CGVRecord* record = MakeRecord(description);
  CMySQLStatement* statement = MakeStatement(description, record, L"id");
  SetInt(record, L"id", 7);
  SetText(record, L"code", L"c7");
  SetText(record, L"name", L"n");
  SetInt(record, L"qty", 3);
  MarkRead(record);
  // Nothing modified: an empty command.
  CGVCommand* nothing = NewCommand();
  ASSERT_TRUE(statement->bBuildQueryUPDATE(nothing, 0)) << Dump();
  EXPECT_TRUE(nothing->bIsEmpty());
  // The key modified: the WHERE holds the key as read.
  SetInt(record, L"id", 8);
  SetInt(record, L"qty", 4);
  CGVCommand* command = NewCommand();
  ASSERT_TRUE(statement->bBuildQueryUPDATE(command, 0)) << Dump();
  EXPECT_EQ(Sql(command), "UPDATE `T` SET `id` = 8 , `qty` = 4 WHERE `id`=7");
  EXPECT_TRUE(Prepares(command));
  // The record keeps its modified values.
  CAny id;
  ASSERT_TRUE(record->pclGetColumnNoRef(L"id")->bGetCurrentValue(&id, 0));
  const wchar_t* idText = nullptr;
  ASSERT_EQ(id.__nCastToString(&idText, nullptr), 0);
  EXPECT_STREQ(idText, L"8");
  CGVCommand* remove = NewCommand();
  ASSERT_TRUE(statement->bBuildQueryDELETE(remove, 0)) << Dump();
  EXPECT_EQ(Sql(remove), "DELETE FROM `T` WHERE `id`=7");
  EXPECT_TRUE(Prepares(remove));
}

// A row identified by a unique integer item that is never NULL: its
// condition is written at once, and it is exactly the one the key search
// writes, for every integer type to its limits; other keys (a text with
// quotes and backslashes, a key whose values may be NULL) keep the key
// search's condition, and a key read as NULL identifies no row.
TEST_F(GVStatementBuildTest, TheConditionOfAnIntegerKeyIsTheKeySearchs) {
  struct Case {
    const char* column;  // the key's SQL type
    int type;            // its item type
    int size;
    bool nullable;
    const wchar_t* value;  // as text, cast to the item's type
  } const cases[] = {
      {"TINYINT", GV_IT_I1, 1, false, L"-128"},
      {"TINYINT", GV_IT_I1, 1, false, L"127"},
      {"SMALLINT", GV_IT_I2, 2, false, L"-32768"},
      {"INT", GV_IT_I4, 4, false, L"-2147483648"},
      {"INT", GV_IT_I4, 4, false, L"0"},
      {"BIGINT", GV_IT_I8, 8, false, L"-9223372036854775808"},
      {"BIGINT", GV_IT_I8, 8, false, L"9223372036854775807"},
      {"INT UNSIGNED", GV_IT_UI4, 4, false, L"4294967295"},
      {"SMALLINT UNSIGNED", GV_IT_UI2, 2, false, L"65535"},
      {"TINYINT UNSIGNED", GV_IT_UI1, 1, false, L"255"},
      {"BIGINT", GV_IT_IDAUTO, 8, false, L"42"},
      {"INT", GV_IT_IDAUTO4, 4, false, L"41"},
      {"INT", GV_IT_I4, 4, true, L"5"},
      {"VARCHAR(20)", GV_IT_TEXTE, 21, false, L"it's a \\ `b`"},
      {"VARCHAR(20)", GV_IT_TEXTE, 21, false, L"\\'; --\\"},
      // A key read as NULL is no key to the row.
      {"INT", GV_IT_I4, 4, false, nullptr},
      {"BIGINT", GV_IT_I8, 8, true, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + (c.value != nullptr ? Ascii(c.value) : "NULL"));
    std::string table = "K";
    table += std::to_string(n);
    const std::wstring wtable = L"K" + std::to_wstring(n++);
    Exec("CREATE TABLE " + table + " (k " + c.column + (c.nullable ? " NULL" : " NOT NULL") +
         " UNIQUE, v INT NULL)");
    CGVDataSourceDescription* description =
        DescribeTable(wtable.c_str(), {{L"k", c.size, c.type, kUnique, c.nullable}, {L"v", 4, GV_IT_I4, 0, true}});
    CGVRecord* record = MakeRecord(description);
    CMySQLStatement* statement = MakeStatement(description, record, L"k");
    SetText(record, L"k", c.value);
    SetInt(record, L"v", 1);
    MarkRead(record);
    CGVCommand* remove = NewCommand();
    ASSERT_TRUE(statement->bBuildQueryDELETE(remove, 0)) << Dump();
    // The key search's own condition on the same record.
    CGVRecherche* search = statement->pclAllocRecherche(&error);
    ASSERT_NE(search, nullptr);
    search->AddRef();
    held.push_back(search);
    CGVCommand* condition = NewCommand();
    ASSERT_TRUE(search->bRechercheEnreg(record, record->pclGetColumnNoRef(L"k")->piGetItemNoRef(), 0, 1, nullptr));
    ASSERT_TRUE(search->bGetSQL(condition, nullptr, record)) << Dump();
    // A key read as NULL: every column as read, NULL-safe, one row at most.
    const std::wstring where =
        c.value != nullptr ? WSql(condition) : std::wstring(L"`k` IS NULL AND `v` <=> 1 LIMIT 1");
    EXPECT_EQ(WSql(remove), L"DELETE FROM `" + wtable + L"` WHERE " + where);
    EXPECT_TRUE(Prepares(remove));
    // The statement writes the same conditions again from what it kept.
    for (int round = 2; round <= 4; ++round) {
      SCOPED_TRACE(round);
      SetInt(record, L"v", round);
      CGVCommand* update = NewCommand();
      ASSERT_TRUE(statement->bBuildQueryUPDATE(update, 0)) << Dump();
      EXPECT_EQ(WSql(update),
                L"UPDATE `" + wtable + L"` SET `v` = " + std::to_wstring(round) + L" WHERE " + where);
      CGVCommand* again = NewCommand();
      ASSERT_TRUE(statement->bBuildQueryDELETE(again, 0)) << Dump();
      EXPECT_EQ(WSql(again), WSql(remove));
    }
  }
}

// The same for an UPDATE: the values of the columns it changed last are put
// together from the kept pieces, the condition is the row's as read; when
// the columns changed differ, the UPDATE is built anew.
TEST_F(GVStatementBuildTest, AnUpdateFromAKeptShapeIsTheUpdateBuiltAnew) {
  CGVDataSourceDescription* description = DescribeT();
  struct Case {
    int id;                  // as read
    const wchar_t* code;     // as read
    const wchar_t* newName;  // null: not changed
    const int* newQty;       // null: not changed
  };
  const int four = 4, minimum = INT32_MIN, zero = 0;
  const Case cases[] = {
      {1, L"a", nullptr, &four},
      {2, L"b", nullptr, &minimum},
      {3, nullptr, L"it's \\ `x`", &zero},
      {4, L"d", L"\U0001F600", &four},
      {5, L"e", L"", nullptr},
      {6, nullptr, L"n6", nullptr},
  };
  auto build = [&](CMySQLStatement* statement, CGVRecord* record, const Case& c, std::wstring* out) {
    SetInt(record, L"id", c.id);
    SetText(record, L"code", c.code);
    SetText(record, L"name", L"old");
    SetInt(record, L"qty", 1);
    MarkRead(record);
    if (c.newName != nullptr) SetText(record, L"name", c.newName);
    if (c.newQty != nullptr) SetInt(record, L"qty", *c.newQty);
    CGVCommand* command = NewCommand();
    ASSERT_TRUE(statement->bBuildQueryUPDATE(command, 0)) << Dump();
    *out = WSql(command);
  };
  std::vector<std::wstring> fresh;
  for (const Case& c : cases) {
    CGVRecord* record = MakeRecord(description);
    std::wstring text;
    ASSERT_NO_FATAL_FAILURE(build(MakeStatement(description, record, L"id"), record, c, &text));
    fresh.push_back(text);
  }
  EXPECT_EQ(fresh[0], L"UPDATE `T` SET `qty` = 4 WHERE `id`=1");
  CGVRecord* record = MakeRecord(description);
  CMySQLStatement* warm = MakeStatement(description, record, L"id");
  for (size_t n : WarmOrder(std::size(cases))) {
    SCOPED_TRACE(std::to_string(n) + " " + Ascii(fresh[n].c_str()));
    std::wstring text;
    ASSERT_NO_FATAL_FAILURE(build(warm, record, cases[n], &text));
    EXPECT_EQ(text, fresh[n]);
  }
}

TEST_F(GVStatementBuildTest, WritesWithoutAnyReadGiveUserError7) {
  CGVDataSourceDescription* description = DescribeT();
  CGVRecord* record = MakeRecord(description);
  CMySQLStatement* statement = MakeStatement(description, record);
  SetInt(record, L"qty", 4);
  CGVCommand* command = NewCommand();
  EXPECT_FALSE(statement->bBuildQueryDELETE(command, 0));
  EXPECT_EQ(error.nGetUserErrorCode(), kUserErrorNoCurrentRecord);
}

// Without a unique key, the row read is found by every column it has,
// NULL-safe, and the write changes one row: of two identical rows exactly
// one is updated, then exactly one deleted.
TEST_F(GVStatementBuildTest, WritesWithoutUniqueKeyChangeOneRow) {
  Exec("INSERT INTO N VALUES (1, NULL), (1, NULL), (2, 'x')");
  CGVDataSourceDescription* description = DescribeN();
  CGVRecord* record = MakeRecord(description);
  CMySQLStatement* statement = MakeStatement(description, record);
  SetInt(record, L"a", 1);
  SetText(record, L"b", nullptr);
  MarkRead(record);
  SetText(record, L"b", L"y");
  CGVCommand* update = NewCommand();
  ASSERT_TRUE(statement->bBuildQueryUPDATE(update, 0)) << Dump();
  EXPECT_EQ(Sql(update), "UPDATE `N` SET `b` = 'y' WHERE `a` <=> 1 AND `b` IS NULL LIMIT 1");
  ASSERT_TRUE(connection->bExecuteQueryNoResult(&error, WSql(update).c_str())) << Dump();
  EXPECT_EQ(Query("SELECT a, b FROM N ORDER BY a, b"),
            (std::vector<std::vector<std::string>>{{"1", "<NULL>"}, {"1", "y"}, {"2", "x"}}));
  SetText(record, L"b", nullptr);
  MarkRead(record);
  CGVCommand* remove = NewCommand();
  ASSERT_TRUE(statement->bBuildQueryDELETE(remove, 0)) << Dump();
  EXPECT_EQ(Sql(remove), "DELETE FROM `N` WHERE `a` <=> 1 AND `b` IS NULL LIMIT 1");
  ASSERT_TRUE(connection->bExecuteQueryNoResult(&error, WSql(remove).c_str())) << Dump();
  EXPECT_EQ(Query("SELECT a, b FROM N ORDER BY a, b"),
            (std::vector<std::vector<std::string>>{{"1", "y"}, {"2", "x"}}));
}

// Without a unique key, a memo is compared too, by its value as read
// (the host's new value goes into the SET alone); a memo whose value as
// read the record no longer holds refuses the write before anything is
// sent: the row could not be told from the others.
TEST_F(GVStatementBuildTest, WritesWithoutUniqueKeyCompareMemosAsRead) {
  Exec("CREATE TABLE M (a INT NULL, t TEXT NULL)");
  Exec("INSERT INTO M VALUES (1, 'x'), (1, 'y')");
  CGVDataSourceDescription* description =
      DescribeTable(L"M", {{L"a", 4, GV_IT_I4, 0, true}, {L"t", 8, GV_IT_MEMOUNICODE, 0, true}});
  CGVRecord* record = MakeRecord(description);
  CMySQLStatement* statement = MakeStatement(description, record);
  SetInt(record, L"a", 1);
  SetText(record, L"t", L"y");
  MarkRead(record);
  // The host's new memo, as its memo write gives it.
  CAny written;
  written.__SetType(KSTYPE_DSTRW, 0);
  CXYString<wchar_t> z(L"z");
  written.m_clIntern.SetValue(&z);
  ASSERT_TRUE(record->pclGetColumnNoRef(L"t")->bSetValueToDB(&written, 0));
  CGVCommand* update = NewCommand();
  ASSERT_TRUE(statement->bBuildQueryUPDATE(update, 0)) << Dump();
  EXPECT_EQ(Sql(update), "UPDATE `M` SET `t` = 'z' WHERE `a` <=> 1 AND `t` <=> 'y' LIMIT 1");
  ASSERT_TRUE(connection->bExecuteQueryNoResult(&error, WSql(update).c_str())) << Dump();
  EXPECT_EQ(Query("SELECT a, t FROM M ORDER BY t"),
            (std::vector<std::vector<std::string>>{{"1", "x"}, {"1", "z"}}));
  // The column's own value stays the host's.
  CAny value;
  ASSERT_TRUE(record->pclGetColumnNoRef(L"t")->bGetCurrentValue(&value, 0));
  CXYString<wchar_t> text;
  ASSERT_LT(value.__nFillString(&text, nullptr), 100);
  EXPECT_EQ(Ascii(text.pszGet()), "z");
  MarkRead(record);
  record->pclGetOriginalRecordValue()->_FreeTabMemoValue();
  CGVCommand* remove = NewCommand();
  EXPECT_FALSE(statement->bBuildQueryDELETE(remove, 0));
  EXPECT_EQ(error.nGetUserErrorCode(), kUserErrorRowValueNotHeld) << Dump();
}

TEST_F(GVStatementBuildTest, CreateTableWithDefaultsAndConstraints) {
  CGVDataSourceDescription* description =
      DescribeTable(L"C", {{L"id", 8, GV_IT_IDAUTO, kPrimary, false},
                      {L"code", 11, GV_IT_TEXTE, kUnique, false},
                      {L"qty", 4, GV_IT_I4, 0, true},
                      {L"day", 9, GV_IT_DATE8, 0, true},
                      {L"bad", 9, GV_IT_DATE8, 0, true}});
  CAny seven;
  seven.SetI4(7);
  description->pclGetItem(2)->SetDefaultValue(&seven, 0);
  CAny day;
  day.__SetType(KSTYPE_DSTRW, 0);
  CXYString<wchar_t> dayText(L"20240229");
  day.m_clIntern.SetValue(&dayText);
  description->pclGetItem(3)->SetDefaultValue(&day, 0);
  // 31 February: no DEFAULT.
  CAny bad;
  bad.__SetType(KSTYPE_DSTRW, 0);
  CXYString<wchar_t> badText(L"20230231");
  bad.m_clIntern.SetValue(&badText);
  description->pclGetItem(4)->SetDefaultValue(&bad, 0);
  CMySQLStatement* statement = MakeStatement(description, MakeRecord(description));
  CGVCommand* command = NewCommand();
  ASSERT_TRUE(statement->bBuildQuery(GV_QUERYTYPE_CREATE, command, 0)) << Dump();
  const std::string sql = Sql(command);
  EXPECT_EQ(sql.rfind("CREATE TABLE `C`( `id` ", 0), 0u) << sql;
  EXPECT_NE(sql.find(" NOT NULL AUTO_INCREMENT, PRIMARY KEY (`id`)"), std::string::npos) << sql;
  EXPECT_NE(sql.find("`qty` INTEGER DEFAULT 7,"), std::string::npos) << sql;
  EXPECT_NE(sql.find("`day` DATE DEFAULT '2024-02-29'"), std::string::npos) << sql;
  EXPECT_NE(sql.find("`bad` DATE )"), std::string::npos) << sql;
  EXPECT_NE(sql.find(" ) ENGINE=InnoDB"), std::string::npos) << sql;
  EXPECT_TRUE(Prepares(command));
  ASSERT_TRUE(connection->bExecuteQueryNoResult(&error, WSql(command).c_str())) << Dump();
}

TEST_F(GVStatementBuildTest, CreateCorrectsOverLongTextTypes) {
  CXYStringConcat<wchar_t> out(64);
  const wchar_t* text = L"CREATE TABLE x( a VARCHAR(70000), b VARCHAR(20) )";
  ASSERT_TRUE(CGVStatement::bQueryCREATE_AutoCorrectVarcharMax(&out, text, L"VARCHAR", 65535, L"LONGTEXT"));
  EXPECT_EQ(std::wstring(out.m_pszBuffer, out.m_nLength), L"CREATE TABLE x( a LONGTEXT, b VARCHAR(20) )");
  CXYStringConcat<wchar_t> none(64);
  EXPECT_FALSE(CGVStatement::bQueryCREATE_AutoCorrectVarcharMax(&none, text, L"VARCHAR", 70000, L"LONGTEXT"));
  EXPECT_EQ(none.m_nLength, 0u);
}

}  // namespace
