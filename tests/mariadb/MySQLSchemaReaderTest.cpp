// The MariaDB schema reader on the private server: a table set with
// automatic, composite, unique and duplicate keys, stored and virtual
// generated columns, defaults of every type, the types whose range the
// mapping must keep whole, and names with backquotes, quotes, spaces and
// non-Latin characters, each read back item by item; the same table through
// the older servers' column queries; descriptions built from the result
// columns of a statement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mariadb/MySQLDataSourceDescription.h"
#include "mariadb/MySQLFixture.h"
#include "mariadb/MySQLStatementSQL.h"
#include "mariadb/SchemaFixture.h"
#include "runtime/UserErrors.h"
#include "support/TestServer.h"

namespace {

// The reader with its queries run on a MariaDB statement made here, the way
// the SQL-function interface runs them: the statement comes back only when
// the query gave result columns.
class CServerSchemaDescription : public CMySQLDataSourceDescription {
 public:
  using CMySQLDataSourceDescription::CMySQLDataSourceDescription;

  bool _bExecuteSchemaQuery(const wchar_t* sql, CGVStatementSQL** statement) override {
    *statement = nullptr;
    auto* made = new CMySQLStatementSQL(m_pclConnection, m_pclError);
    made->AddRef();
    int columns = 0;
    if (!made->bExecuteDirect(sql, nullptr, 0) || !made->bGetColumnNbr(&columns, 0)) {
      made->nRelease();
      return false;
    }
    if (columns == 0) {
      made->nRelease();
      return true;
    }
    *statement = made;
    return true;
  }
};

class MySQLSchemaReaderTest : public SchemaFixture {
 protected:
  void SetUp() override {
    SchemaFixture::SetUp();
    // A database whose name must be written as a literal and quoted.
    ASSERT_NO_FATAL_FAILURE(OpenOnNewDatabase(L"ov sch'ema é "));
  }
  void TearDown() override {
    for (CServerSchemaDescription* reader : readers) EXPECT_EQ(reader->nRelease(), 0);
    readers.clear();
    if (connection->bIsOpen()) Exec(L"DROP DATABASE " + Quoted(database));
    SchemaFixture::TearDown();
  }

  static std::wstring Quoted(const std::wstring& name) {
    std::wstring out = L"`";
    for (wchar_t c : name) {
      if (c == L'`') out += L'`';
      out += c;
    }
    return out + L"`";
  }
  void Exec(const std::wstring& sql) {
    ASSERT_TRUE(connection->bExecuteQueryNoResult(error, sql.c_str())) << N(sql) << "\n" << Dump();
  }

  // A reader of `table`, run on this test's statements.
  CServerSchemaDescription* Reader(const std::wstring& table) {
    auto* description = new CServerSchemaDescription(connection, error);
    description->AddRef();
    description->SetLogicalName(table.c_str());
    description->SetDBName(table.c_str());
    readers.push_back(description);
    return description;
  }
  // A statement that ran `sql`, held by the caller.
  CMySQLStatementSQL* Run(const std::wstring& sql) {
    auto* statement = new CMySQLStatementSQL(connection, error);
    statement->AddRef();
    EXPECT_TRUE(statement->bExecuteDirect(sql.c_str(), nullptr, 0)) << N(sql) << "\n" << Dump();
    return statement;
  }

  struct Expected {
    const wchar_t* name;
    eGV_ITEMTYPE type;
    int size;
    int integerDigits, decimalDigits;
    bool nullable;
    unsigned short keyFlags;
    int keyIndice;
    const wchar_t* defaultValue;  // DefaultOf
    const wchar_t* computed;      // the generation expression; null: not generated
    bool stored;
  };

  void Check(CGVDataSourceDescription* description, const std::vector<Expected>& expected, bool defaults = true,
             bool computedExpressions = true) {
    ASSERT_GE(description->nGetNumItems(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      const Expected& e = expected[i];
      CGVItemDescription* item = description->pclGetItem(static_cast<int>(i));
      const std::string label = N(e.name);
      EXPECT_EQ(std::wstring(item->pszGetName()), e.name);
      EXPECT_EQ(std::wstring(item->pszGetNameInSource()), e.name) << label;
      EXPECT_EQ(item->nGetPhysicalIndice(), static_cast<int>(i)) << label;
      EXPECT_EQ(item->eGVGetItemType(), e.type) << label;
      EXPECT_EQ(item->nGetItemSize(), e.size) << label;
      EXPECT_EQ(item->nGetIntegerPart(), e.integerDigits) << label;
      EXPECT_EQ(item->nGetDecimalPart(), e.decimalDigits) << label;
      EXPECT_EQ(item->bNullable(), e.nullable) << label;
      EXPECT_EQ(item->wGetKeyFlags(), e.keyFlags) << label;
      EXPECT_EQ(item->nGetKeyIndice(), e.keyIndice) << label;
      if (defaults) {
        EXPECT_EQ(N(DefaultOf(item)), N(e.defaultValue)) << label;
      }
      EXPECT_EQ(item->bUpdatable() == 0, e.computed != nullptr) << label;
      if (computedExpressions && e.computed != nullptr) {
        EXPECT_EQ(N(item->vpszGetComputedColumnExpression()), N(e.computed)) << label;
        EXPECT_EQ(item->vbComputedColumnPersist() != 0, e.stored) << label;
      }
      if (e.computed != nullptr) {
        EXPECT_EQ((item->nGetAttributes() & 0x20) != 0, e.stored) << label;
      }
    }
  }

  static std::vector<std::wstring> ComponentNames(CGVItemDescription* key) {
    std::vector<std::wstring> names;
    for (int i = 0; i < key->nGetNumComponents(); ++i) names.push_back(key->pclGetComponent(i)->pszGetName());
    return names;
  }

  // The connection reads `text` as the item's default: into the value
  // `expected` (ValueOf) when `read`, else refused with a conversion error.
  void ExpectDefault(CGVItemDescription* item, const wchar_t* text, bool read, const wchar_t* expected) {
    const std::string label = N(item->pszGetName()) + " " + N(text != nullptr ? text : L"<SQL NULL>");
    error->Reset();
    CAny value;
    EXPECT_EQ(connection->bConvertStringToDefaultValue(&value, text, item, error) != 0, read) << label << "\n"
                                                                                              << Dump();
    EXPECT_EQ(value.nGetTypeCode(), item->eGetItemKSType()) << label;
    if (read) {
      EXPECT_EQ(N(ValueOf(&value)), N(expected)) << label;
    } else {
      EXPECT_EQ(error->nGetUserErrorCode(), 53u) << label << "\n" << Dump();
    }
  }

  std::vector<CServerSchemaDescription*> readers;
};

// The table of most cases: every kind of key, generated columns, defaults of
// every type, and the types whose whole range the mapping keeps.
const wchar_t* const kTableSQL =
    L"CREATE TABLE `every thing` ("
    L" id INT AUTO_INCREMENT PRIMARY KEY,"
    L" u INT UNSIGNED NOT NULL DEFAULT 4294967295,"
    L" big BIGINT UNSIGNED DEFAULT 18446744073709551615,"
    L" b BIT(12) DEFAULT b'101000001111',"
    L" b1 BIT(1) DEFAULT b'1',"
    L" t TIME(6) DEFAULT '-838:59:59.000000',"
    L" f FLOAT(40) DEFAULT 1.5e300,"
    L" f2 FLOAT DEFAULT 1.25,"
    L" d DECIMAL(65,30) DEFAULT 12345678901234567890123456789012345.123456789012345678901234567890,"
    L" d0 DECIMAL(65,0) UNSIGNED,"
    L" d2 DECIMAL(12,4) DEFAULT -12345678.1234,"
    L" s VARCHAR(40) DEFAULT 'it''s a \"test\" \\\\ back',"
    L" s2 VARCHAR(40) DEFAULT 'NULL',"
    L" s3 VARCHAR(40) DEFAULT NULL,"
    L" s4 VARCHAR(40) DEFAULT (concat('a','b')),"
    L" s5 VARCHAR(40) DEFAULT 'concat(''a'',''b'')',"
    L" code CHAR(6) NOT NULL,"
    L" ts TIMESTAMP(3) NOT NULL DEFAULT CURRENT_TIMESTAMP(3) ON UPDATE CURRENT_TIMESTAMP(3),"
    L" dt DATETIME DEFAULT '2024-02-29 12:34:56',"
    L" dt6 DATETIME(6) DEFAULT '2024-02-29 12:34:56.123456',"
    L" dd DATE DEFAULT (curdate() + interval 1 day),"
    L" g1 INT AS (u + 1) STORED,"
    L" g2 INT AS (u * 2) VIRTUAL,"
    L" g3 VARCHAR(50) GENERATED ALWAYS AS (concat(s, 'x')) PERSISTENT,"
    L" y YEAR DEFAULT 2024,"
    L" bl BLOB,"
    L" tx TEXT DEFAULT 'x',"
    L" `we``ird na me` INT DEFAULT 7,"
    L" `Größe` INT DEFAULT -5,"
    L" `日本` VARCHAR(10) DEFAULT '語',"
    L" UNIQUE KEY uk (code),"
    L" KEY dup (u),"
    L" UNIQUE KEY `two cols` (code, y),"
    L" KEY d0 (d0, `日本`)"
    L") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";

const wchar_t* const kTable = L"every thing";

TEST_F(MySQLSchemaReaderTest, ATableReadItemByItem) {
  Exec(kTableSQL);
  CServerSchemaDescription* description = Reader(kTable);
  ASSERT_TRUE(description->bInitDataSourceDescriptionFromDB(kTable, 0)) << Dump();
  EXPECT_EQ(error->nGetUserErrorCode(), 0u) << Dump();
  const std::vector<Expected> expected = {
      {L"id", GV_IT_IDAUTO4, 4, 0, 0, false, 0x8800, 0, L"<NULL>", nullptr, false},
      {L"u", GV_IT_UI4, 4, 0, 0, false, 0x2800, 3, L"4294967295", nullptr, false},
      {L"big", GV_IT_UI8, 8, 0, 0, true, 0, -1, L"18446744073709551615", nullptr, false},
      {L"b", GV_IT_BINAIRE, 4, 0, 0, true, 0, -1, L"0x0A0F", nullptr, false},
      {L"b1", GV_IT_I1, 1, 0, 0, true, 0, -1, L"1", nullptr, false},
      {L"t", GV_IT_TIMELENGHT, 8, 0, 0, true, 0, -1, L"-34225959000", nullptr, false},  // -34 days 22:59:59
      {L"f", GV_IT_R8, 8, 0, 0, true, 0, -1, L"1.5e+300", nullptr, false},
      {L"f2", GV_IT_R4, 4, 0, 0, true, 0, -1, L"1.25", nullptr, false},
      {L"d", GV_IT_R8, 8, 0, 0, true, 0, -1,
       L"expr:12345678901234567890123456789012345.123456789012345678901234567890", nullptr, false},
      {L"d0", GV_IT_R8, 8, 0, 0, true, 0, -1, L"<NULL>", nullptr, false},
      {L"d2", GV_IT_MONETAIRE, 10, 0, 0, true, 0, -1, L"-12345678.1234", nullptr, false},
      {L"s", GV_IT_UNICODE, 162, 0, 0, true, 0, -1, L"it's a \"test\" \\ back", nullptr, false},
      {L"s2", GV_IT_UNICODE, 162, 0, 0, true, 0, -1, L"NULL", nullptr, false},
      {L"s3", GV_IT_UNICODE, 162, 0, 0, true, 0, -1, L"<NULL>", nullptr, false},
      {L"s4", GV_IT_UNICODE, 162, 0, 0, true, 0, -1, L"expr:concat('a','b')", nullptr, false},
      {L"s5", GV_IT_UNICODE, 162, 0, 0, true, 0, -1, L"concat('a','b')", nullptr, false},
      {L"code", GV_IT_UNICODE, 26, 0, 0, false, 0x4800, 1, L"<NULL>", nullptr, false},
      {L"ts", GV_IT_DATETIME, 8, 0, 0, false, 0, -1, L"expr:current_timestamp(3)", nullptr, false},
      {L"dt", GV_IT_DATETIME, 8, 0, 0, true, 0, -1, L"20240229123456000", nullptr, false},
      {L"dt6", GV_IT_DATETIME, 8, 0, 0, true, 0, -1, L"expr:'2024-02-29 12:34:56.123456'", nullptr, false},
      {L"dd", GV_IT_DATE8, 9, 0, 0, true, 0, -1, L"expr:(curdate() + interval 1 day)", nullptr, false},
      {L"g1", GV_IT_I4, 4, 0, 0, true, 0, -1, L"<NULL>", L"`u` + 1", true},
      {L"g2", GV_IT_I4, 4, 0, 0, true, 0, -1, L"<NULL>", L"`u` * 2", false},
      {L"g3", GV_IT_UNICODE, 202, 0, 0, true, 0, -1, L"<NULL>", L"concat(`s`,'x')", true},
      {L"y", GV_IT_DATE8, 9, 0, 0, true, 0, -1, L"20240000", nullptr, false},
      {L"bl", GV_IT_MEMOBINAIRE, 8, 0, 0, true, 0, -1, L"<NULL>", nullptr, false},
      {L"tx", GV_IT_MEMOUNICODE, 8, 0, 0, true, 0, -1, L"x", nullptr, false},
      {L"we`ird na me", GV_IT_I4, 4, 0, 0, true, 0, -1, L"7", nullptr, false},
      {L"Größe", GV_IT_I4, 4, 0, 0, true, 0, -1, L"-5", nullptr, false},
      {L"日本", GV_IT_UNICODE, 42, 0, 0, true, 0, -1, L"語", nullptr, false},
  };
  Check(description, expected);
  // The indexes of several columns follow the columns.
  ASSERT_EQ(description->nGetNumItems(), static_cast<int>(expected.size()) + 2);
  CGVItemDescription* two = description->pclGetItem(static_cast<int>(expected.size()));
  EXPECT_EQ(N(two->pszGetName()), "two cols");
  EXPECT_EQ(two->eGVGetItemType(), GV_IT_BINAIRE);
  EXPECT_EQ(two->wGetKeyFlags(), 0x5800);
  EXPECT_EQ(ComponentNames(two), (std::vector<std::wstring>{L"code", L"y"}));
  CGVItemDescription* renamed = description->pclGetItem(static_cast<int>(expected.size()) + 1);
  EXPECT_EQ(N(renamed->pszGetName()), "d02") << "named like a column";
  EXPECT_EQ(renamed->wGetKeyFlags(), 0x3800);
  EXPECT_EQ(ComponentNames(renamed), (std::vector<std::wstring>{L"d0", L"日本"}));
  // Keys in the order of the index rows, the automatic key first.
  std::vector<std::wstring> keys;
  for (int i = 0; i < description->nGetNumKeys(); ++i) {
    keys.push_back(description->pclGetKey(i)->pszGetName());
    EXPECT_EQ(description->pclGetKey(i)->nGetKeyIndice(), i);
  }
  EXPECT_EQ(keys, (std::vector<std::wstring>{L"id", L"code", L"two cols", L"u", L"d02"}));
  IGVItemDescription* best = description->piGetBestParseItemDesc();
  EXPECT_EQ(N(best->pszGetName()), "id");
  best->nExternalRelease();
  EXPECT_EQ(description->nGetNumMemos(), 2);
}

TEST_F(MySQLSchemaReaderTest, NamesThatMustBeQuotedAndWrittenAsLiterals) {
  const std::wstring table = L"we`ird tâble 日本 'q' \\ end";
  Exec(L"CREATE TABLE " + Quoted(table) +
       L" (`k``ey` INT NOT NULL, `na me` VARCHAR(5), `日本語` INT, PRIMARY KEY (`k``ey`, `na me`),"
       L" KEY `ïndex ``1` (`日本語`)) DEFAULT CHARSET=utf8mb4");
  CServerSchemaDescription* description = Reader(table);
  ASSERT_TRUE(description->bInitDataSourceDescriptionFromDB(table.c_str(), 0)) << Dump();
  ASSERT_EQ(description->nGetNumItems(), 4);
  EXPECT_EQ(N(description->pclGetItem(0)->pszGetName()), "k`ey");
  EXPECT_EQ(N(description->pclGetItem(0)->pszGetSourceName()), N(table));
  EXPECT_EQ(N(description->pclGetItem(1)->pszGetName()), "na me");
  EXPECT_EQ(N(description->pclGetItem(2)->pszGetName()), "日本語");
  EXPECT_EQ(description->pclGetItem(2)->wGetKeyFlags(), 0x2800);
  CGVItemDescription* primary = description->pclGetItem(3);
  EXPECT_EQ(N(primary->pszGetName()), "PRIMARY");
  EXPECT_EQ(primary->wGetKeyFlags(), 0xD800);
  EXPECT_EQ(ComponentNames(primary), (std::vector<std::wstring>{L"k`ey", L"na me"}));
}

TEST_F(MySQLSchemaReaderTest, TheOlderServersColumnQueriesGiveTheSameItems) {
  Exec(kTableSQL);
  CServerSchemaDescription* current = Reader(kTable);
  ASSERT_TRUE(current->bInitDataSourceDescriptionFromDB(kTable, 0)) << Dump();
  // SHOW COLUMNS without FULL has the rows of a server before 4.1: no
  // collation, the later texts one position lower.
  const eMySQLColumnRows forms[] = {eMySQLColumnRows::kShowFullColumns, eMySQLColumnRows::kShowColumns};
  for (eMySQLColumnRows form : forms) {
    CServerSchemaDescription* older = Reader(kTable);
    CXYStringConcat<wchar_t> sql(1024);
    ASSERT_TRUE(older->bGetColumnQuery(&sql, form));
    CMySQLStatementSQL* statement = Run(sql.m_pszBuffer);
    ASSERT_TRUE(older->bInitItemsFromRows(statement, form)) << Dump();
    statement->nRelease();
    ASSERT_EQ(older->nGetNumItems(), current->nGetNumItems() - 2) << "no index read";
    for (int i = 0; i < older->nGetNumItems(); ++i) {
      CGVItemDescription* was = older->pclGetItem(i);
      CGVItemDescription* is = current->pclGetItem(i);
      const std::string label = N(is->pszGetName()) + " form " + std::to_string(static_cast<int>(form));
      EXPECT_EQ(std::wstring(was->pszGetName()), is->pszGetName()) << label;
      // Without a collation the texts are ANSI.
      if (form == eMySQLColumnRows::kShowFullColumns) {
        EXPECT_EQ(was->eGVGetItemType(), is->eGVGetItemType()) << label;
        EXPECT_EQ(was->nGetItemSize(), is->nGetItemSize()) << label;
      }
      EXPECT_EQ(was->bNullable(), is->bNullable()) << label;
      EXPECT_EQ(was->bUpdatable(), is->bUpdatable()) << label;
      EXPECT_EQ(was->bAutoIncrement(), is->bAutoIncrement()) << label;
      // SHOW COLUMNS writes defaults unquoted: a text default that reads
      // like an expression, or like NULL, cannot be told apart there.
      const std::wstring name = is->pszGetName();
      // Without a collation a text is ANSI and cannot hold 語.
      const bool ansiLoss = form == eMySQLColumnRows::kShowColumns && name == L"日本";
      if (name != L"s2" && name != L"s4" && name != L"tx" && name != L"dd" && !ansiLoss) {
        EXPECT_EQ(N(DefaultOf(was)), N(DefaultOf(is))) << label;
      }
    }
  }
}

// The defaults of the table as its information schema writes them, read
// back through the connection into values of the items' host types: SQL
// NULL and the text 'NULL' apart, quoted texts unquoted as the reader
// unquotes them, and what a type cannot hold refused with an error.
TEST_F(MySQLSchemaReaderTest, DefaultTextsReadIntoValuesOfTheItems) {
  Exec(kTableSQL);
  CServerSchemaDescription* description = Reader(kTable);
  ASSERT_TRUE(description->bInitDataSourceDescriptionFromDB(kTable, 0)) << Dump();
  struct Case {
    const wchar_t* name;
    bool read;
    const wchar_t* value;  // ValueOf, when read
  };
  const Case cases[] = {
      {L"id", true, L"<NULL>"},
      {L"u", true, L"4294967295"},
      {L"big", true, L"18446744073709551615"},
      {L"b", false, nullptr},  // b'101000001111': a bit literal is no byte string
      {L"b1", false, nullptr},  // b'1'
      {L"t", false, nullptr},  // the server's form of a duration is no database text of one
      {L"f", true, L"1.5e+300"},
      {L"f2", true, L"1.25"},
      {L"d", false, nullptr},  // more digits than a double holds
      {L"d0", true, L"<NULL>"},
      {L"d2", true, L"-12345678.1234"},
      {L"s", true, L"it's a \"test\" \\ back"},
      {L"s2", true, L"NULL"},
      {L"s3", true, L"<NULL>"},
      {L"s4", true, L"concat('a','b')"},  // unquoted: read as it stands
      {L"s5", true, L"concat('a','b')"},
      {L"code", true, L"<NULL>"},
      {L"ts", false, nullptr},  // current_timestamp(3)
      {L"dt", true, L"20240229123456000"},
      {L"dt6", false, nullptr},  // microseconds would be cut
      {L"dd", false, nullptr},  // an expression
      {L"g1", true, L"<NULL>"},
      {L"g2", true, L"<NULL>"},
      {L"g3", true, L"<NULL>"},
      {L"y", true, L"20240000"},
      {L"bl", true, L"<NULL>"},
      {L"tx", true, L"x"},
      {L"we`ird na me", true, L"7"},
      {L"Größe", true, L"-5"},
      {L"日本", true, L"語"},
  };
  CMySQLStatementSQL* statement =
      Run(L"SELECT COLUMN_NAME, COLUMN_DEFAULT FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
          L"AND TABLE_NAME = 'every thing' ORDER BY ORDINAL_POSITION");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string label = N(c.name);
    ASSERT_TRUE(statement->bFetch(0)) << label;
    ASSERT_FALSE(statement->bNoCurrentRow()) << label;
    CAny column;
    CAny text;
    ASSERT_TRUE(statement->bGetValue(&column, 0, 0) && statement->bGetValue(&text, 1, 0)) << label;
    EXPECT_EQ(N(ValueOf(&column)), label);
    CXYString<wchar_t> wide;
    if (!text.bIsNull()) text.__nFillString(&wide, nullptr);
    const wchar_t* defaultText = text.bIsNull() ? nullptr : wide.pszGet() != nullptr ? wide.pszGet() : L"";
    ExpectDefault(description->pclGetItem(static_cast<int>(i)), defaultText, c.read, c.value);
  }
  statement->nRelease();
}

// Default texts of other forms into the same items.
TEST_F(MySQLSchemaReaderTest, DefaultTextsOfEveryForm) {
  Exec(kTableSQL);
  CServerSchemaDescription* description = Reader(kTable);
  ASSERT_TRUE(description->bInitDataSourceDescriptionFromDB(kTable, 0)) << Dump();
  struct Case {
    const wchar_t* item;
    const wchar_t* text;
    bool read;
    const wchar_t* value;  // ValueOf, when read
  };
  const Case cases[] = {
      {L"s", L"null", true, L"<NULL>"},
      {L"s", L"NuLl", true, L"<NULL>"},
      {L"s", L"", true, L""},
      {L"s", L"'a\\'b''c\\n'", true, L"a'b'c\n"},
      {L"s", L"'unclosed", false, nullptr},
      {L"s", L"'a'b'", false, nullptr},
      {L"f2", L"1.1", true, L"1.1"},
      {L"f2", L"1.234567891", false, nullptr},  // more than a float keeps
      {L"f", L"0.30000000000000004", true, L"0.30000000000000004"},
      {L"f", L"0.300000000000000001", false, nullptr},
      {L"f", L"0", true, L"0"},
      {L"bl", L"'ab'", true, L"0x6162"},
      {L"bl", L"''", true, L"0x"},
      {L"bl", L"'\u0100'", false, nullptr},  // no byte
      {L"bl", L"0x6162", false, nullptr},
      {L"dt", L"'2024-02-29 12:34:56.123000'", true, L"20240229123456123"},
      {L"dt", L"'2024-02-29 12:34:56.1234'", false, nullptr},
      {L"u", L"4294967296", false, nullptr},
      {L"u", L"-1", false, nullptr},
  };
  for (const Case& c : cases) {
    const std::string label = N(c.item) + " " + N(c.text);
    CGVItemDescription* item = nullptr;
    for (int i = 0; i < description->nGetNumItems() && item == nullptr; ++i)
      if (std::wstring(description->pclGetItem(i)->pszGetName()) == c.item) item = description->pclGetItem(i);
    ASSERT_NE(item, nullptr) << label;
    ExpectDefault(item, c.text, c.read, c.value);
  }
}

TEST_F(MySQLSchemaReaderTest, AnAutomaticColumnNumberedPerGroupIsNoKeyAlone) {
  // Aria numbers the automatic column per value of the columns before it in
  // the primary key: its values repeat.
  Exec(L"CREATE TABLE grouped (grp INT NOT NULL, id INT NOT NULL AUTO_INCREMENT, PRIMARY KEY (grp, id)) "
       L"ENGINE=Aria");
  Exec(L"INSERT INTO grouped (grp) VALUES (1), (1), (2)");
  CServerSchemaDescription* description = Reader(L"grouped");
  ASSERT_TRUE(description->bInitDataSourceDescriptionFromDB(L"grouped", 0)) << Dump();
  ASSERT_EQ(description->nGetNumItems(), 3);
  CGVItemDescription* id = description->pclGetItem(1);
  EXPECT_EQ(id->eGVGetItemType(), GV_IT_IDAUTO4);
  EXPECT_TRUE(id->bAutoIncrement());
  EXPECT_FALSE(id->bUnique());
  EXPECT_EQ(id->wGetKeyFlags(), 0x2800);
  CGVItemDescription* primary = description->pclGetItem(2);
  EXPECT_EQ(primary->wGetKeyFlags(), 0xD800);
  EXPECT_EQ(ComponentNames(primary), (std::vector<std::wstring>{L"grp", L"id"}));
  IGVItemDescription* best = description->piGetBestParseItemDesc();
  EXPECT_EQ(N(best->pszGetName()), "PRIMARY");
  best->nExternalRelease();
}

// A name with its database reads the table of that database in every
// server's column query, beside a twin of the same name in the
// connection's database; the full reading takes the keys from there too.
// A name of three parts reads nothing.
TEST_F(MySQLSchemaReaderTest, QualifiedNamesAreReadInTheirDatabase) {
  const std::wstring other = UniqueName(L"ov oth'er.d ");
  Exec(L"CREATE DATABASE " + Quoted(other));
  Exec(L"CREATE TABLE " + Quoted(other) + L".`t.x` (a INT PRIMARY KEY, b INT, KEY (b))");
  Exec(L"CREATE TABLE `t.x` (z INT)");
  const std::wstring name = Quoted(other) + L".`t.x`";
  const eMySQLColumnRows forms[] = {eMySQLColumnRows::kInformationSchemaQuoted, eMySQLColumnRows::kShowFullColumns,
                                    eMySQLColumnRows::kShowColumns};
  for (eMySQLColumnRows form : forms) {
    SCOPED_TRACE(static_cast<int>(form));
    CServerSchemaDescription* reader = Reader(name);
    CXYStringConcat<wchar_t> sql(1024);
    ASSERT_TRUE(reader->bGetColumnQuery(&sql, form)) << Dump();
    CMySQLStatementSQL* statement = Run(sql.m_pszBuffer);
    ASSERT_TRUE(reader->bInitItemsFromRows(statement, form)) << Dump();
    statement->nRelease();
    ASSERT_EQ(reader->nGetNumItems(), 2);
    EXPECT_EQ(N(reader->pclGetItem(0)->pszGetName()), "a");
    EXPECT_EQ(N(reader->pclGetItem(1)->pszGetName()), "b");
    EXPECT_EQ(N(reader->pclGetItem(1)->pszGetSourceName()), N(name));

    CServerSchemaDescription* refused = Reader(name + L".c");
    CXYStringConcat<wchar_t> none(1024);
    error->Reset();
    EXPECT_FALSE(refused->bGetColumnQuery(&none, form));
    EXPECT_EQ(error->nGetUserErrorCode(), kUserErrorTableNotFound) << Dump();
  }
  CServerSchemaDescription* description = Reader(name);
  ASSERT_TRUE(description->bInitDataSourceDescriptionFromDB(name.c_str(), 0)) << Dump();
  ASSERT_EQ(description->nGetNumItems(), 2);
  EXPECT_EQ(description->pclGetItem(0)->wGetKeyFlags(), 0xC800);
  EXPECT_EQ(description->pclGetItem(1)->wGetKeyFlags(), 0x2800);
  Exec(L"DROP DATABASE " + Quoted(other));
}

// Each column's collation read with the weight bytes the server lists for
// it, by the full name the column carries: the UCA 14.0 collations stand
// in COLLATIONS under a short name shared by several character sets, and
// the lookup by the column's name alone found none for them (they weighed
// as if one character took one weight). A prefix of such a column in an
// index is noted as an index the server must not read for it.
TEST_F(MySQLSchemaReaderTest, EveryCollationsSortLengthByItsFullName) {
  Exec(L"CREATE TABLE coll (u VARCHAR(9) CHARACTER SET utf8mb4 COLLATE utf8mb4_uca1400_ai_ci, "
       L"w VARCHAR(9) CHARACTER SET utf16 COLLATE utf16_uca1400_swedish_as_cs, "
       L"d VARCHAR(9) CHARACTER SET utf8mb4 COLLATE utf8mb4_danish_ci, "
       L"g VARCHAR(9) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci, "
       L"l VARCHAR(9) CHARACTER SET latin1 COLLATE latin1_german2_ci, n INT, "
       L"KEY pu (u(1)), KEY pg (g(1)), KEY pdl (n, d(2), l(1)))");
  const struct {
    const wchar_t* name;
    bool apart;        // read by full name
    bool apartByName;  // looked up by the column's collation name alone
    bool contracts;
    std::vector<std::wstring> lossy;
  } columns[] = {
      {L"u", true, false, false, {L"pu"}},   {L"w", true, false, false, {}},
      {L"d", true, true, true, {L"pdl"}},    {L"g", false, false, false, {}},
      {L"l", true, true, false, {L"pdl"}},   {L"n", false, false, false, {}},
  };
  CServerSchemaDescription* description = Reader(L"coll");
  ASSERT_TRUE(description->bInitDataSourceDescriptionFromDB(L"coll", 0)) << Dump();
  for (const auto& c : columns) {
    SCOPED_TRACE(N(c.name));
    CGVItemDescription* item = nullptr;
    for (int i = 0; i < description->nGetNumItems(); ++i)
      if (std::wstring(description->pclGetItem(i)->pszGetName()) == c.name) item = description->pclGetItem(i);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->bCollationWeighsApart(), c.apart);
    EXPECT_EQ(item->bCollationContracts(), c.contracts);
    EXPECT_EQ(item->vGetLossyIndexes(), c.lossy);
  }
  // The query of a server that lists no full names looks each collation up
  // by the column's name.
  for (const bool fullNames : {true, false}) {
    SCOPED_TRACE(fullNames ? "by full name" : "by the column's name");
    CServerSchemaDescription* reader = Reader(L"coll");
    CXYStringConcat<wchar_t> sql(1024);
    ASSERT_TRUE(reader->bGetColumnQuery(&sql, eMySQLColumnRows::kInformationSchemaQuoted, fullNames));
    CMySQLStatementSQL* statement = Run(sql.m_pszBuffer);
    ASSERT_TRUE(reader->bInitItemsFromRows(statement, eMySQLColumnRows::kInformationSchemaQuoted)) << Dump();
    statement->nRelease();
    ASSERT_EQ(reader->nGetNumItems(), 6);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(reader->pclGetItem(i)->bCollationWeighsApart(),
                fullNames ? columns[i].apart : columns[i].apartByName)
          << N(columns[i].name);
  }
}

TEST_F(MySQLSchemaReaderTest, AMissingTableIsTheServersError) {
  CServerSchemaDescription* description = Reader(L"no such table");
  EXPECT_FALSE(description->bInitDataSourceDescriptionFromDB(L"no such table", 0));
  EXPECT_EQ(description->nGetNumItems(), 0);
  EXPECT_EQ(error->nGetUserErrorCode(), kUserErrorTableNotFound)
      << "the information schema has no row for it: " << Dump();
}

TEST_F(MySQLSchemaReaderTest, FromTheResultColumnsOfAStatement) {
  Exec(kTableSQL);
  CMySQLStatementSQL* statement =
      Run(L"SELECT id, b, t, f, d, d0, d2, s, code, dt, y, bl, `Größe` AS size, u, big FROM `every thing`");
  CGVDataSourceDescription* description = Describe(L"");
  ASSERT_TRUE(description->bInitDataSourceDescriptionFromStatement(statement)) << Dump();
  const std::wstring address = std::to_wstring(reinterpret_cast<uintptr_t>(static_cast<CGVStatementSQL*>(statement)));
  EXPECT_EQ(std::wstring(description->pszGetLogicalName()), address) << "named after the statement";
  EXPECT_EQ(std::wstring(description->pszGetDBTableName()), address);
  struct Column {
    const wchar_t* name;
    eGV_ITEMTYPE type;
    int integerDigits, decimalDigits;
  };
  const Column expected[] = {
      {L"id", GV_IT_I4, 0, 0},        {L"b", GV_IT_BINAIRE, 0, 0},    {L"t", GV_IT_TIMELENGHT, 0, 0},   {L"f", GV_IT_R8, 0, 0},
      {L"d", GV_IT_R8, 0, 0},         {L"d0", GV_IT_R8, 0, 0},          {L"d2", GV_IT_MONETAIRE, 0, 0},
      {L"s", GV_IT_UNICODE, 0, 0},    {L"code", GV_IT_UNICODE, 0, 0},   {L"dt", GV_IT_DATETIME, 0, 0},
      {L"y", GV_IT_DATETIME, 0, 0},      {L"bl", GV_IT_MEMOBINAIRE, 0, 0}, {L"size", GV_IT_I4, 0, 0},
      {L"u", GV_IT_UI4, 0, 0},        {L"big", GV_IT_UI8, 0, 0},
  };
  ASSERT_EQ(description->nGetNumItems(), static_cast<int>(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    CGVItemDescription* item = description->pclGetItem(static_cast<int>(i));
    const std::string label = N(expected[i].name);
    EXPECT_EQ(std::wstring(item->pszGetName()), expected[i].name);
    EXPECT_EQ(item->eGVGetItemType(), expected[i].type) << label;
    EXPECT_EQ(item->nGetIntegerPart(), expected[i].integerDigits) << label;
    EXPECT_EQ(item->nGetDecimalPart(), expected[i].decimalDigits) << label;
    EXPECT_EQ(item->nGetPhysicalIndice(), static_cast<int>(i)) << label;
  }
  statement->nRelease();
}

}  // namespace
