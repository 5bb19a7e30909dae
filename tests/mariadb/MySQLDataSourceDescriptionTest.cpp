// The items and keys that the MariaDB schema reader builds from the rows
// of the column and index queries, given as the server writes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mariadb/MySQLDataSourceDescription.h"
#include "mariadb/SchemaFixture.h"
#include "runtime/UserErrors.h"

namespace {

using Form = eMySQLColumnRows;

// Feeds column rows, then index rows, to a schema description and checks the items and keys that
// come out. bAddColumnItem turns a row into an item; bInitKeysFromIndexRows must follow it,
// because index rows name columns that have to exist as items by then. The second step marks
// columns as keys and appends composite keys behind the columns, so item numbers in the checks
// continue from the last column. Most tests follow this path, while the tests of defaults and
// generated columns stop after the first step and KeyTypes calls the key type function alone. The
// description and the error object come from the fixture, so a test that provokes an error resets
// it before the next check.
class MySQLDataSourceDescriptionTest : public SchemaFixture {
 protected:
  // Adds one item per row, numbered from 0.
  void AddColumns(CMySQLDataSourceDescription* description, const std::vector<STMySQLColumnRow>& rows,
                  Form form = Form::kInformationSchemaQuoted) {
    // The counter is shared by the rows of one call, because bAddColumnItem takes it by pointer; a
    // second AddColumns call would start again from 0, and so would the item numbers. The tests
    // therefore add the columns of a description in one call.
    int autoKeys = 0;
    // ASSERT_TRUE leaves this helper but not the test that called it, so after a failure here the
    // later checks of that test still run against a description with too few items.
    for (size_t i = 0; i < rows.size(); ++i)
      ASSERT_TRUE(description->bAddColumnItem(rows[i], form, static_cast<int>(i), &autoKeys)) << Dump();
  }
  // The defaults describe a plain nullable column without key, extra text, default or generation
  // expression. A null default text is the server's SQL NULL, which differs from the text "NULL".
  // The collation has no parameter, so tests that need one set it on the returned row.
  static STMySQLColumnRow Column(const wchar_t* name, const wchar_t* type, const wchar_t* key = L"",
                                 const wchar_t* extra = L"", const wchar_t* nullable = L"YES",
                                 const wchar_t* defaultText = nullptr, const wchar_t* generation = nullptr) {
    // The row keeps the pointers it is given and copies no text, so the strings must outlive it.
    // Literals do; a name built at run time has to stay in place until the row has been read.
    STMySQLColumnRow row;
    row.m_pszName = name;
    row.m_pszType = type;
    row.m_pszNullable = nullable;
    row.m_pszKey = key;
    row.m_pszDefault = defaultText;
    row.m_pszExtra = extra;
    row.m_pszGeneration = generation;
    return row;
  }
  // Lists the names in key order, which can differ from item order: an automatic column or a
  // single-column key may stand before or after a composite one. Comparing the whole vector checks
  // the number of keys as well.
  static std::vector<std::wstring> KeyNames(CMySQLDataSourceDescription* description) {
    std::vector<std::wstring> names;
    for (int i = 0; i < description->nGetNumKeys(); ++i) names.push_back(description->pclGetKey(i)->pszGetName());
    return names;
  }
};

// An auto_increment primary key becomes an automatic identifier item, whose type and size follow
// the declared integer.
TEST_F(MySQLDataSourceDescriptionTest, AutomaticPrimaryKeys) {
  struct Case {
    const wchar_t* type;
    eGV_ITEMTYPE item;
    int size;
  };
  // A signed int fits the 4-byte identifier. An unsigned one reaches 4294967295, above the signed
  // 32-bit maximum of 2147483647, so it takes the 8-byte form. smallint shares the item type of
  // bigint and is told apart by its size of 2.
  const Case cases[] = {
      {L"int(11)", GV_IT_IDAUTO4, 4},
      {L"bigint(20)", GV_IT_IDAUTO, 8},
      {L"smallint(6)", GV_IT_IDAUTO, 2},
      {L"int(10) unsigned", GV_IT_IDAUTO, 8},  // beyond the 32-bit identifier
      {L"bigint(20) unsigned", GV_IT_IDAUTO, 8},
  };
  for (const Case& c : cases) {
    // The checks read item 0 and expect a single key, so each case asks the fixture for a
    // description of its own.
    CMySQLDataSourceDescription* description = Describe(L"t");
    // The second column shows that an ordinary column next to the automatic one does not become a
    // key; the count of 1 further down would reveal it.
    AddColumns(description, {Column(L"id", c.type, L"PRI", L"auto_increment", L"NO"), Column(L"v", L"int(11)")});
    ASSERT_TRUE(description->bInitKeysFromIndexRows({{L"0", L"PRIMARY", L"id"}})) << Dump();
    CGVItemDescription* id = description->pclGetItem(0);
    const std::string label = N(c.type);
    EXPECT_EQ(id->eGVGetItemType(), c.item) << label;
    EXPECT_EQ(id->nGetItemSize(), c.size) << label;
    EXPECT_FALSE(id->bNullable()) << label;
    EXPECT_TRUE(id->bAutoIncrement()) << label;
    EXPECT_EQ(id->wGetKeyFlags(), 0x8800) << label << ": the index row leaves it as it is";
    EXPECT_EQ(id->nGetKeyIndice(), 0) << label;
    ASSERT_EQ(description->nGetNumKeys(), 1) << label;
    // The key is the column's item itself, compared by pointer, and not a copy of it.
    EXPECT_EQ(description->pclGetKey(0), id) << label;
  }
}

// Each key notes the server's index that holds its order: its first
// B-tree of whole columns, else the first such index of several columns
// it leads; a prefix part or another kind of index holds none.
TEST_F(MySQLDataSourceDescriptionTest, KeysNoteTheIndexThatHoldsTheirOrder) {
  CMySQLDataSourceDescription* description = Describe(L"t");
  AddColumns(description, {Column(L"id", L"int(11)", L"PRI", L"", L"NO"), Column(L"a", L"varchar(40)", L"MUL"),
                           Column(L"b", L"varchar(40)", L"MUL"), Column(L"c", L"text", L"MUL"),
                           Column(L"d", L"int(11)", L"MUL")});
  // Fields are non-unique, index, column, sub-part, index type. Traced for a: a3 is a prefix, so
  // a_whole is the first whole-column B-tree and a_again comes too late. b has a FULLTEXT index
  // and is second in ab, so it leads nothing. c has just a prefix of 10. d has a HASH index of its
  // own and is second in ad, but leads the index `b`.
  std::vector<STMySQLIndexRow> rows = {
      {L"0", L"PRIMARY", L"id"},
      {L"1", L"a3", L"a", L"3", L"BTREE"},  // a prefix: no order of a
      {L"1", L"a_whole", L"a", nullptr, L"BTREE"},
      {L"1", L"a_again", L"a", nullptr, L"BTREE"},
      {L"1", L"ft", L"b", nullptr, L"FULLTEXT"},
      {L"1", L"c", L"c", L"10", L"BTREE"},
      {L"1", L"ab", L"a", nullptr, L"BTREE"},
      {L"1", L"ab", L"b", nullptr, L"BTREE"},
      {L"1", L"ad", L"a", L"4", L"BTREE"},
      {L"1", L"ad", L"d", nullptr, L"BTREE"},
      {L"1", L"d", L"d", nullptr, L"HASH"},
      {L"1", L"b", L"d", nullptr, nullptr},  // named like a column; a B-tree when the type is not told
      {L"1", L"b", L"id", nullptr, nullptr},
  };
  ASSERT_TRUE(description->bInitKeysFromIndexRows(rows)) << Dump();
  const struct {
    const wchar_t* item;
    const wchar_t* index;
  } expected[] = {{L"id", L"PRIMARY"},
                  {L"a", L"a_whole"},
                  {L"b", L""},
                  {L"c", L""},
                  // d has no ordered index of its own: it leads `b` (d, id).
                  {L"d", L"b"},
                  {L"ab", L"ab"},
                  {L"ad", L""}};
  // Items are looked up by name, and composites answer to their index name too: ab consists of
  // whole columns and notes itself, while ad contains a prefix of 4 on a and notes nothing.
  for (const auto& e : expected) {
    CGVItemDescription* item = description->pclGVGetItemNoRef(e.item, GV_LOOKUP_PLAIN);
    ASSERT_NE(item, nullptr) << N(e.item);
    EXPECT_EQ(std::wstring(item->pszGetIndexName()), e.index) << N(e.item);
  }
  // The composite named `b` (another name, as a column holds that one)
  // keeps its index's.
  int composites = 0;
  // The composite is found by its parts, two components of which the first is d, since its item
  // name is not the index name. The components are read after the composite test, as a plain
  // column has none to ask for.
  for (int i = 0; i < description->nGetNumItems(); ++i) {
    CGVItemDescription* item = description->pclGetItem(i);
    if (!item->bIsComposedKey()) continue;
    if (item->nGetNumComponents() == 2 && std::wstring(item->pclGetComponent(0)->pszGetName()) == L"d") {
      EXPECT_EQ(std::wstring(item->pszGetIndexName()), L"b");
      ++composites;
    }
  }
  // Proves that the check inside the loop ran exactly once; without it a missing composite would
  // pass unnoticed.
  EXPECT_EQ(composites, 1);
}

// The index the server keeps the rows by (its primary key, else the first
// unique index of NOT NULL whole columns), and a composite key of NOT NULL
// parts, which is never NULL.
TEST_F(MySQLDataSourceDescriptionTest, TheIndexTheRowsAreKeptByAndKeysThatAreNeverNull) {
  // The columns are a, b and u NOT NULL, and n nullable. In the second case un is passed over
  // because of n, and uab wins over u because its rows come first. In the third case up covers 4
  // characters of u, so the later whole-column u is taken. In the last case un and uan contain n
  // and ka allows duplicates, which leaves the empty name.
  const struct {
    const char* label;
    std::vector<STMySQLIndexRow> rows;
    const wchar_t* cluster;
  } cases[] = {
      {"primary key of two",
       {{L"0", L"PRIMARY", L"a"}, {L"0", L"PRIMARY", L"b"}, {L"0", L"u", L"u"}},
       L"PRIMARY"},
      {"no primary key: the first NOT NULL unique one",
       {{L"0", L"un", L"n"}, {L"0", L"uab", L"a"}, {L"0", L"uab", L"b"}, {L"0", L"u", L"u"}},
       L"uab"},
      {"a prefix part holds no order", {{L"0", L"up", L"u", L"4", L"BTREE"}, {L"0", L"u", L"u"}}, L"u"},
      {"only keys with a nullable part or duplicates",
       {{L"0", L"un", L"n"}, {L"0", L"uan", L"a"}, {L"0", L"uan", L"n"}, {L"1", L"ka", L"a"}},
       L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CMySQLDataSourceDescription* description = Describe(L"t");
    AddColumns(description,
               {Column(L"a", L"int(11)", L"", L"", L"NO"), Column(L"b", L"int(11)", L"", L"", L"NO"),
                Column(L"u", L"varchar(20)", L"", L"", L"NO"), Column(L"n", L"int(11)")});
    ASSERT_TRUE(description->bInitKeysFromIndexRows(c.rows)) << Dump();
    EXPECT_EQ(std::wstring(description->pszGetClusterIndexName()), c.cluster);
    for (int i = 0; i < description->nGetNumItems(); ++i) {
      CGVItemDescription* item = description->pclGetItem(i);
      if (!item->bIsComposedKey()) continue;
      // The expected answer is worked out from the parts: a composite key is nullable exactly when
      // one of its parts is. So (a, b) gives false, and (a, n) in the last case gives true.
      bool nullable = false;
      for (int n = 0; n < item->nGetNumComponents(); ++n)
        nullable = nullable || item->pclGetComponent(n)->bNullable();
      EXPECT_EQ(item->bNullable(), nullable) << N(item->pszGetName());
    }
  }
}

TEST_F(MySQLDataSourceDescriptionTest, KeysComeFromTheIndexRows) {
  CMySQLDataSourceDescription* description = Describe(L"t");
  // The key texts are deliberately at odds with the index rows below: town says MUL, lonely says
  // UNI without having an index, and code and year say PRI although neither is a key alone.
  AddColumns(description, {Column(L"code", L"int(11)", L"PRI", L"", L"NO"),
                           Column(L"year", L"int(11)", L"PRI", L"", L"NO"), Column(L"mail", L"varchar(40)", L"UNI"),
                           Column(L"town", L"varchar(40)", L"MUL"), Column(L"lonely", L"varchar(40)", L"UNI")});
  // Before the index rows no column is a key, whatever its key text.
  EXPECT_EQ(description->nGetNumKeys(), 0);
  ASSERT_TRUE(description->bInitKeysFromIndexRows({
      {L"0", L"PRIMARY", L"code"},
      {L"0", L"PRIMARY", L"year"},
      {L"0", L"mail", L"mail"},
      {L"1", L"town", L"town"},
      {L"1", L"code", L"town"},  // named like a column
      {L"1", L"code", L"mail"},
  })) << Dump();
  // Five columns plus the two composites, the primary key and the index on town and mail. The
  // single-column indexes on mail and town mark existing items and add none.
  ASSERT_EQ(description->nGetNumItems(), 7);
  EXPECT_EQ(description->pclGetItem(0)->wGetKeyFlags(), 0) << "a column of a composite key is no key alone";
  EXPECT_EQ(description->pclGetItem(2)->wGetKeyFlags(), 0x4800);
  EXPECT_EQ(description->pclGetItem(3)->wGetKeyFlags(), 0x2800);
  EXPECT_EQ(description->pclGetItem(4)->wGetKeyFlags(), 0) << "UNI without an index row is no key";
  // Keys follow the order in which their indexes first appear in the rows. The last index is
  // called code, a name the first column already holds, so its item gets a number behind the name
  // and becomes code2.
  EXPECT_EQ(KeyNames(description), (std::vector<std::wstring>{L"PRIMARY", L"mail", L"town", L"code2"}));
  for (int i = 0; i < description->nGetNumKeys(); ++i) EXPECT_EQ(description->pclGetKey(i)->nGetKeyIndice(), i);

  struct Composite {
    int item;
    const wchar_t* name;
    unsigned short flags;
    std::vector<int> components;
    int size;
  };
  // Components are item numbers in index order, not column order: code2 is town (3) before mail
  // (2). Sizes add up the parts: two ints give 4 + 4 = 8, two varchar(40) give 40 + 40 = 80. The
  // flags are those of a single-column key of the same kind with 0x1000 added, as 0x3800 against
  // 0x2800 for town.
  const Composite composites[] = {
      {5, L"PRIMARY", 0xD800, {0, 1}, 8},
      {6, L"code2", 0x3800, {3, 2}, 80},
  };
  for (const Composite& c : composites) {
    CGVItemDescription* key = description->pclGetItem(c.item);
    EXPECT_EQ(std::wstring(key->pszGetName()), c.name);
    EXPECT_EQ(key->eGVGetItemType(), GV_IT_BINAIRE) << N(c.name);
    EXPECT_EQ(key->wGetKeyFlags(), c.flags) << N(c.name);
    // A composite takes the next physical number after the columns, so its physical number equals
    // its item number.
    EXPECT_EQ(key->nGetPhysicalIndice(), c.item) << N(c.name);
    // Stops the test on a wrong count, because the loop below asks for components by number up to
    // the expected count.
    ASSERT_EQ(key->nGetNumComponents(), static_cast<int>(c.components.size())) << N(c.name);
    for (size_t i = 0; i < c.components.size(); ++i)
      EXPECT_EQ(key->pclGetComponent(static_cast<int>(i)), description->pclGetItem(c.components[i])) << N(c.name);
    EXPECT_EQ(key->nGetItemSize(), c.size) << N(c.name);
  }
}

TEST_F(MySQLDataSourceDescriptionTest, APrimaryKeyWithoutAutomaticNumbersComesFromItsIndexRow) {
  CMySQLDataSourceDescription* description = Describe(L"t");
  AddColumns(description, {Column(L"v", L"int(11)"), Column(L"code", L"char(6)", L"PRI", L"", L"NO")});
  // The PRI text alone does not make this column a key; the index row in the next step does.
  EXPECT_FALSE(description->pclGetItem(1)->bIsKey());
  ASSERT_TRUE(description->bInitKeysFromIndexRows({{L"0", L"PRIMARY", L"code"}})) << Dump();
  // Compare 0x8800 for an automatic primary key: a primary key that comes from its index row
  // carries 0x4000 as well. The item type stays text, as no automatic numbering is involved.
  EXPECT_EQ(description->pclGetItem(1)->wGetKeyFlags(), 0xC800);
  EXPECT_EQ(description->pclGetItem(1)->nGetKeyIndice(), 0);
  EXPECT_EQ(description->pclGetItem(1)->eGVGetItemType(), GV_IT_TEXTE);
}

TEST_F(MySQLDataSourceDescriptionTest, AnAutomaticColumnInACompositePrimaryKeyIsNotUniqueAlone) {
  // MyISAM and Aria number an automatic column per group of the columns
  // before it: its values repeat.
  CMySQLDataSourceDescription* description = Describe(L"t");
  AddColumns(description, {Column(L"grp", L"int(11)", L"PRI", L"", L"NO"),
                           Column(L"id", L"int(11)", L"PRI", L"auto_increment", L"NO")});
  ASSERT_TRUE(description->bInitKeysFromIndexRows({{L"0", L"PRIMARY", L"grp"}, {L"0", L"PRIMARY", L"id"}}))
      << Dump();
  CGVItemDescription* id = description->pclGetItem(1);
  // The column still gets the automatic identifier type; what it loses is uniqueness. Its flags
  // are 0x2800, the value of an index with duplicates, where an automatic column that is the whole
  // primary key has 0x8800.
  EXPECT_EQ(id->eGVGetItemType(), GV_IT_IDAUTO4);
  EXPECT_EQ(id->wGetKeyFlags(), 0x2800);
  EXPECT_FALSE(id->bUnique());
  // The automatic column is a key of its own although no index row names it alone, and it comes
  // before the composite.
  EXPECT_EQ(KeyNames(description), (std::vector<std::wstring>{L"id", L"PRIMARY"}));
  EXPECT_EQ(description->pclGetItem(2)->wGetKeyFlags(), 0xD800);
}

// The index rows' collation "D": a key of one column sorted descending is
// a descending key; a composite key is ascending as a whole and says which
// of its parts are descending.
TEST_F(MySQLDataSourceDescriptionTest, ADescendingIndexPartIsDescribedAsDescending) {
  CMySQLDataSourceDescription* description = Describe(L"t");
  AddColumns(description, {Column(L"id", L"int(11)", L"PRI", L"auto_increment", L"NO"),
                           Column(L"a", L"int(11)"), Column(L"b", L"int(11)"), Column(L"c", L"int(11)")});
  ASSERT_TRUE(description->bInitKeysFromIndexRows({
      // (non-unique, index, column, sub-part, index type, collation)
      {L"0", L"PRIMARY", L"id", nullptr, nullptr, L"A"},
      {L"1", L"a", L"a", nullptr, nullptr, L"D"},
      {L"1", L"c", L"c", nullptr, nullptr, nullptr},  // no order given: taken as ascending
      {L"0", L"ab", L"b", nullptr, nullptr, L"D"},
      {L"0", L"ab", L"a", nullptr, nullptr, L"A"},
      {L"0", L"ab", L"c", nullptr, nullptr, L"D"},
  })) << Dump();
  // The index on a is sorted descending, so its flags are 0x2400 where the ascending c has 0x2800.
  // That a and c are also parts of ab leaves their own flags unchanged.
  CGVItemDescription* a = description->pclGetItem(1);
  EXPECT_EQ(a->wGetKeyFlags(), 0x2400);
  EXPECT_TRUE(a->bGetDescendant(-1));
  EXPECT_FALSE(a->bGetAscendant(-1));
  EXPECT_EQ(description->pclGetItem(3)->wGetKeyFlags(), 0x2800);
  // Item 4 is the first one after the four columns, hence the composite. Its flags 0x5800 are
  // those of an ascending unique key, 0x4800, with 0x1000 for the composite.
  CGVItemDescription* ab = description->pclGetItem(4);
  ASSERT_EQ(std::wstring(ab->pszGetName()), L"ab");
  EXPECT_EQ(ab->wGetKeyFlags(), 0x5800);
  // The argument -1 asks about the key as a whole, and parts count from 1 in index order: 1 is b
  // (descending), 2 is a (ascending), 3 is c (descending).
  EXPECT_FALSE(ab->bGetDescendant(-1));
  EXPECT_TRUE(ab->bGetDescendant(1));
  EXPECT_FALSE(ab->bGetDescendant(2));
  EXPECT_TRUE(ab->bGetDescendant(3));
}

TEST_F(MySQLDataSourceDescriptionTest, IndexesWithAnExpressionPartAreSkipped) {
  CMySQLDataSourceDescription* description = Describe(L"t");
  AddColumns(description, {Column(L"a", L"int(11)"), Column(L"b", L"int(11)")});
  // A null column name marks an expression part. The first row of fa looks like an ordinary index
  // on a, so the decision has to wait until the index's last row; otherwise a would be marked as a
  // key by an index that does not order it alone.
  ASSERT_TRUE(description->bInitKeysFromIndexRows({
      {L"1", L"fa", L"a"},
      {L"1", L"fa", nullptr},  // (b + 1)
      {L"0", L"fb", nullptr},
      {L"1", L"plain", L"b"},
  })) << Dump();
  EXPECT_EQ(description->nGetNumItems(), 2);
  EXPECT_FALSE(description->pclGetItem(0)->bIsKey());
  EXPECT_EQ(description->pclGetItem(1)->wGetKeyFlags(), 0x2800);
  // Skipping such an index is normal reading, not a failure, so no user error may remain.
  EXPECT_EQ(error->nGetUserErrorCode(), 0u) << Dump();
}

TEST_F(MySQLDataSourceDescriptionTest, AnIndexOnAnUnknownColumn) {
  CMySQLDataSourceDescription* description = Describe(L"t");
  AddColumns(description, {Column(L"a", L"int(11)"), Column(L"b", L"int(11)")});
  // One column: reported, the reading goes on.
  EXPECT_TRUE(description->bInitKeysFromIndexRows({{L"1", L"x", L"zz"}, {L"1", L"y", L"b"}}));
  // The call succeeded and yet left an error behind, so the return value alone does not tell a
  // caller whether an index was dropped.
  EXPECT_EQ(error->nGetUserErrorCode(), kUserErrorNoSuchItem) << Dump();
  EXPECT_TRUE(description->pclGetItem(1)->bIsKey());
  // Several columns: the index fails and is not added.
  error->Reset();
  // The first part, a, is known, so the failure comes at the second part, and the count below
  // shows that no half-built composite stays among the items.
  EXPECT_FALSE(description->bInitKeysFromIndexRows({{L"1", L"c", L"a"}, {L"1", L"c", L"zz"}}));
  EXPECT_EQ(error->nGetUserErrorCode(), kUserErrorNoSuchItem) << Dump();
  EXPECT_EQ(description->nGetNumItems(), 2);
}

TEST_F(MySQLDataSourceDescriptionTest, NullableAndGeneratedColumns) {
  struct Case {
    const wchar_t* extra;
    const wchar_t* generation;
    bool computed, stored, updatable;
  };
  // computed follows from a generation expression being given; updatable turns false for a
  // generated column even without one. DEFAULT_GENERATED contains the word GENERATED but describes
  // an expression default, so that column stays an ordinary updatable one. stored is true here for
  // the one row that has both STORED and an expression.
  const Case cases[] = {
      {L"", nullptr, false, false, true},
      {L"STORED GENERATED", L"`u` + 1", true, true, false},
      {L"VIRTUAL GENERATED", L"`u` * 2", true, false, false},
      {L"PERSISTENT", nullptr, false, false, false},  // older MariaDB: no expression given
      {L"VIRTUAL", nullptr, false, false, false},
      {L"DEFAULT_GENERATED", nullptr, false, false, true},
      {L"on update current_timestamp()", nullptr, false, false, true},
  };
  CMySQLDataSourceDescription* description = Describe(L"t");
  std::vector<STMySQLColumnRow> rows;
  std::vector<std::wstring> names;
  // All names are made before the first row, because the rows hold pointers into these strings.
  // Growing the vector later would move short strings and leave earlier rows pointing at freed
  // memory.
  for (size_t i = 0; i < std::size(cases); ++i) names.push_back(L"c" + std::to_wstring(i));
  for (size_t i = 0; i < std::size(cases); ++i)
    rows.push_back(Column(names[i].c_str(), L"int(11)", L"", cases[i].extra, i % 2 == 0 ? L"YES" : L"NO", nullptr,
                          cases[i].generation));
  AddColumns(description, rows);
  // Even positions were declared nullable and odd ones NOT NULL, so nullability is checked
  // independently of the generated state.
  for (size_t i = 0; i < std::size(cases); ++i) {
    CGVItemDescription* item = description->pclGetItem(static_cast<int>(i));
    const std::string label = N(cases[i].extra);
    EXPECT_EQ(item->bNullable(), i % 2 == 0) << label;
    EXPECT_EQ(item->vbIsComputedColumnAll() != 0, cases[i].computed) << label;
    EXPECT_EQ(item->vbComputedColumnPersist() != 0, cases[i].stored) << label;
    EXPECT_EQ(item->bUpdatable() != 0, cases[i].updatable) << label;
    // The expected expression is null for the other cases, and a wstring must not be built from a
    // null pointer.
    if (cases[i].computed) {
      EXPECT_EQ(std::wstring(item->vpszGetComputedColumnExpression()), cases[i].generation) << label;
    }
    // A null default text gives no default value, generated column or not.
    EXPECT_EQ(DefaultOf(item), L"<NULL>") << label;
  }
}

TEST_F(MySQLDataSourceDescriptionTest, DefaultsOfEveryType) {
  struct Case {
    Form form;
    const wchar_t* type;
    const wchar_t* collation;
    const wchar_t* defaultText;
    const wchar_t* extra;
    const wchar_t* expected;  // DefaultOf
  };
  // Q hands over defaults as SQL text, with strings in quotes, so a quoted NULL is a word and a
  // bare one means no default. F hands over the bare value, so it's needs no unquoting there.
  const Form Q = Form::kInformationSchemaQuoted;
  const Form F = Form::kShowFullColumns;
  // A literal becomes a value of the column's type; anything the server must evaluate stays an
  // expression, shown with "expr:". In quoted text a doubled quote becomes one, and so does a
  // doubled backslash. A call inside quotes is plain text. The twelve bits 1010 0000 1111 are
  // 0xA0F and fill two bytes, 0A 0F, while bit(1) is a number.
  const Case cases[] = {
      {Q, L"int(11)", nullptr, L"-5", L"", L"-5"},
      {Q, L"int(10) unsigned", nullptr, L"4294967295", L"", L"4294967295"},
      {Q, L"bigint(20) unsigned", nullptr, L"18446744073709551615", L"", L"18446744073709551615"},
      {Q, L"double", nullptr, L"1.5e300", L"", L"1.5e+300"},
      {Q, L"tinyint(1)", nullptr, L"1", L"", L"1"},
      {Q, L"varchar(40)", L"utf8mb4_general_ci", L"'it''s a \"test\" \\\\ back'", L"", L"it's a \"test\" \\ back"},
      {Q, L"varchar(40)", L"utf8mb4_general_ci", L"'NULL'", L"", L"NULL"},  // the text
      {Q, L"varchar(40)", L"utf8mb4_general_ci", L"NULL", L"", L"<NULL>"},
      {Q, L"varchar(40)", L"utf8mb4_general_ci", nullptr, L"", L"<NULL>"},
      {Q, L"varchar(40)", L"utf8mb4_general_ci", L"concat('a','b')", L"", L"expr:concat('a','b')"},
      {Q, L"varchar(40)", L"utf8mb4_general_ci", L"'concat(''a'',''b'')'", L"", L"concat('a','b')"},
      {Q, L"varchar(10)", L"utf8mb4_general_ci", L"'語'", L"", L"語"},
      {Q, L"timestamp(3)", nullptr, L"current_timestamp(3)", L"on update current_timestamp(3)",
       L"expr:current_timestamp(3)"},
      {Q, L"date", nullptr, L"(curdate() + interval 1 day)", L"", L"expr:(curdate() + interval 1 day)"},
      {Q, L"bit(12)", nullptr, L"b'101000001111'", L"", L"0x0A0F"},
      {Q, L"bit(1)", nullptr, L"b'1'", L"", L"1"},
      {F, L"varchar(40)", L"utf8mb4_general_ci", L"it's", L"", L"it's"},
      {F, L"timestamp", nullptr, L"current_timestamp()", L"on update current_timestamp()",
       L"expr:current_timestamp()"},
      {F, L"int(11)", nullptr, nullptr, L"", L"<NULL>"},
  };
  CMySQLDataSourceDescription* description = Describe(L"t");
  // One counter serves all the rows here, as they are columns of the same table.
  int autoKeys = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::wstring name = L"c" + std::to_wstring(i);
    STMySQLColumnRow row = Column(name.c_str(), c.type, L"", c.extra, L"YES", c.defaultText);
    // Column takes no collation, so it is set before the row is read.
    row.m_pszCollation = c.collation;
    ASSERT_TRUE(description->bAddColumnItem(row, c.form, static_cast<int>(i), &autoKeys)) << Dump();
    const std::string label = N(c.type) + " " + (c.defaultText != nullptr ? N(c.defaultText) : "<SQL NULL>");
    CGVItemDescription* item = description->pclGetItem(static_cast<int>(i));
    EXPECT_EQ(DefaultOf(item), c.expected) << label;
  }
  EXPECT_EQ(error->nGetUserErrorCode(), 0u) << Dump();
}

TEST_F(MySQLDataSourceDescriptionTest, ADefaultTheHostCannotHoldStaysTheServersLiteral) {
  struct Case {
    Form form;
    const wchar_t* type;
    const wchar_t* defaultText;
    const wchar_t* expected;  // DefaultOf
  };
  const Form Q = Form::kInformationSchemaQuoted;
  const Form F = Form::kShowFullColumns;
  // Milliseconds suffice for .123000 but not for .123456. 12345678901234567890.5 has 21
  // significant digits and the last decimal case has 16, both above 15, while -1234567.5 fits once
  // its trailing zeros are dropped. The unquoted form gets its quotes added when the literal is
  // kept, so the expression is valid SQL in both forms.
  const Case cases[] = {
      // Microseconds: finer than the host's milliseconds.
      {Q, L"datetime(6)", L"'2024-01-01 00:00:00.123456'", L"expr:'2024-01-01 00:00:00.123456'"},
      {Q, L"datetime(6)", L"'2024-01-01 00:00:00.123000'", L"20240101000000123"},
      // A DECIMAL beyond the host's decimals is a double: 15 digits at most.
      {Q, L"decimal(65,30)", L"12345678901234567890.5", L"expr:12345678901234567890.5"},
      {Q, L"decimal(65,30)", L"-1234567.50000000000000000000", L"-1234567.5"},
      {F, L"decimal(65,30)", L"0.0000000000000000001234567890123456", L"expr:0.0000000000000000001234567890123456"},
      {F, L"datetime(6)", L"2024-01-01 00:00:00.123456", L"expr:'2024-01-01 00:00:00.123456'"},
      // No value of the type, and no literal to keep: the NULL default.
      {F, L"int(11)", L"abc", L"<NULL>"},
  };
  CMySQLDataSourceDescription* description = Describe(L"t");
  int autoKeys = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::wstring name = L"c" + std::to_wstring(i);
    STMySQLColumnRow row = Column(name.c_str(), c.type, L"", L"", L"YES", c.defaultText);
    ASSERT_TRUE(description->bAddColumnItem(row, c.form, static_cast<int>(i), &autoKeys)) << Dump();
    EXPECT_EQ(N(DefaultOf(description->pclGetItem(static_cast<int>(i)))), N(c.expected)) << N(c.defaultText);
  }
  EXPECT_EQ(error->nGetUserErrorCode(), 0u) << "a refused default is no error of the description: " << Dump();
}

TEST_F(MySQLDataSourceDescriptionTest, KeyTypes) {
  // The text form ignores case and leaves MUL at 0, since a column with that text becomes a key
  // through its index rows.
  EXPECT_EQ(CMySQLDataSourceDescription::_nKeyType(L"PRI"), 0x8800);
  EXPECT_EQ(CMySQLDataSourceDescription::_nKeyType(L"pri"), 0x8800);
  EXPECT_EQ(CMySQLDataSourceDescription::_nKeyType(L"UNI"), 0x4800);
  EXPECT_EQ(CMySQLDataSourceDescription::_nKeyType(L"MUL"), 0);
  EXPECT_EQ(CMySQLDataSourceDescription::_nKeyType(L""), 0);
  EXPECT_EQ(CMySQLDataSourceDescription::_nKeyType(static_cast<const wchar_t*>(nullptr)), 0);
  // The numeric form tests its bits in order of strength. 0x2 wins over the others, so 0x400A
  // gives 0x8800; without it 0x4000 decides, so 0x4008 gives 0x4800; 0x8 alone gives 0x2800. The
  // bit 0x1 makes no key.
  EXPECT_EQ(CMySQLDataSourceDescription::_nKeyType(0x2u | 0x4000u | 0x8u), 0x8800);
  EXPECT_EQ(CMySQLDataSourceDescription::_nKeyType(0x4000u | 0x8u), 0x4800);
  EXPECT_EQ(CMySQLDataSourceDescription::_nKeyType(0x8u), 0x2800);
  EXPECT_EQ(CMySQLDataSourceDescription::_nKeyType(0x1u), 0);
}

}  // namespace
