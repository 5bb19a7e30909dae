// Queries the host parsed, rewritten into the server's SQL by the command
// builder: select lists, FROM tables and joins, WHERE and HAVING trees,
// GROUP BY, ORDER BY and its reversal, INSERT and UPDATE lists, empty
// dates, computed columns, the host's clause tables and the filter merged
// into WHERE. Query texts are parsed by the stand-in host's SQL engine; each
// rewritten text is checked exactly (parameters shown as ?) and its
// formatted form (parameters written as literals) is prepared on the server,
// so that a syntax error fails the test.
#include <gtest/gtest.h>
#include <ovhost/CallSlot.h>
#include <ovhost/SQLEngine.h>

#include <string>
#include <vector>

#include "driver/GvDriver.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "mariadb/MySQLFixture.h"
#include "mariadb/ServerPrepare.h"
#include "mariadb/StartedComponent.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVItemDescription.h"
#include "model/GVRecord.h"
#include "runtime/XYString.h"
#include "sql/ColumnNullValueExcluded.h"
#include "sql/GVCommand.h"
#include "sql/GVExpression.h"
#include "sql/GVParameter.h"
#include "sql/SQLParserInfo.h"

namespace {

struct HostItemSpec {
  const wchar_t* name;
  int type;
  int size;
  int zbType;
  unsigned short keyFlags = 0;
};

class GVCommandClausesTest : public MySQLFixture {
 protected:
  void SetUp() override {
    StartComponent();
    MySQLFixture::SetUp();
    liveParseObjects = ovhost::LiveSQLEngineObjects();
    database = UniqueName(L"ov_cls_");
    ASSERT_TRUE(Run(L"CREATE DATABASE " + database));
    ASSERT_TRUE(
        Run(L"CREATE TABLE " + database +
            L".crm_client (Id INT PRIMARY KEY, Name VARCHAR(50), City VARCHAR(30), Born DATE, At TIME)"));
    ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                    L".db_orders (OrderId BIGINT PRIMARY KEY, ClientId INT, Amount DECIMAL(10,2), Day DATE, "
                    L"`utf8x` INT)"));
    ovhost::ConnectionDescription& host = Describe(false);
    host.defaultDatabase = database;
    connection = &Connection(host);
    ASSERT_TRUE(connection->bOpen(&error)) << Dump();
    // A table with a physical name; one known by its description's
    // database name.
    AddTable(L"Client", L"crm_client", L"crm_client",
             {{L"Id", GV_IT_I4, 4, 5, GV_KEY_PRIMARY},
              {L"Name", GV_IT_TEXTE, 51, 2},
              {L"City", GV_IT_TEXTE, 31, 2},
              {L"Born", GV_IT_DATE8, 9, 14}});
    AddTable(L"Orders", L"", L"db_orders",
             {{L"OrderId", GV_IT_I8, 8, 25, GV_KEY_PRIMARY},
              {L"ClientId", GV_IT_I4, 4, 5},
              {L"Amount", GV_IT_I4, 4, 5},
              {L"Day", GV_IT_DATE8, 9, 14},
              {L"utf8x", GV_IT_I4, 4, 5}});
  }
  void TearDown() override {
    for (CGVCommand* command : commands) command->nRelease();
    for (CSQLParserInfo* info : infos) info->nRelease();
    for (CGVDataSourceDescription* table : tables) table->nRelease();
    for (CGVItemDescription* item : hostItems) {
      EXPECT_EQ(item->nGetExternalRef(), 0)
          << "host item " << AsciiLabel(item->pszGetName()) << " was given back";
      item->nRelease();
    }
    EXPECT_EQ(ovhost::LiveSQLEngineObjects(), liveParseObjects) << "a parse object was not given back";
    if (connection != nullptr) connection->bClose(nullptr);
    Run(L"DROP DATABASE IF EXISTS " + database);
    MySQLFixture::TearDown();
    EndComponent();
  }

  void AddTable(const wchar_t* name, const wchar_t* physical, const wchar_t* dbName,
                std::initializer_list<HostItemSpec> specs) {
    ovhost::SQLCatalogTable table{name, physical, nullptr, {}};
    CGVDataSourceDescription* source = driver->pclAllocDataSourceDescription(connection, &error);
    source->AddRef();
    source->SetLogicalName(name);
    source->SetDBName(dbName);
    tables.push_back(source);
    table.description = source;
    int n = 0;
    for (const HostItemSpec& spec : specs) {
      auto* item = new CGVItemDescription();
      item->AddRef();
      hostItems.push_back(item);
      item->bInit(spec.name, name, spec.name, 1, spec.size, spec.type, n++, spec.keyFlags != 0 ? 0 : -1,
                  spec.keyFlags, 0, 0, nullptr, nullptr);
      if (spec.keyFlags & GV_KEY_PRIMARY) item->SetNullable(false);
      table.items.push_back({spec.name, spec.zbType, spec.size, item});
    }
    catalog.AddTable(table);
  }

  // The driver's parse information of a query the engine understands.
  CSQLParserInfo* Parse(const std::wstring& text, bool clauseTable = false) {
    ovhost::SQLParseError parseError;
    ISQLParserInformation* parsed = ovhost::ParseQuery(text, catalog, nullptr, &parseError);
    EXPECT_NE(parsed, nullptr) << AsciiLabel(parseError.message.c_str());
    if (parsed == nullptr) return nullptr;
    if (clauseTable) ovhost::UseValueTableForClauses(parsed);
    auto* info = new CSQLParserInfo(&error, parsed, nullptr, 0);
    info->AddRef();
    ovhost::CallSlot<int>(parsed, 2);  // the snapshot holds its own reference
    infos.push_back(info);
    return info;
  }

  // A condition the engine understands, on the items of Client; the caller
  // gives the host's reference back (slot 2).
  ISQLParserInformation* Condition(const std::wstring& text) {
    ovhost::SQLParseError parseError;
    ISQLParserInformation* condition = ovhost::ParseCondition(text, catalog, L"Client", nullptr, &parseError);
    EXPECT_NE(condition, nullptr) << AsciiLabel(parseError.message.c_str());
    return condition;
  }

  CGVCommand* NewCommand() {
    CGVCommand* command = driver->pclAllocCommand(&error, connection);
    command->AddRef();
    commands.push_back(command);
    return command;
  }

  // A filter command: `City`=<text>.
  CGVCommand* CityFilter(const wchar_t* city) {
    CGVCommand* filter = NewCommand();
    filter->bComplete(L"`City`=");
    CAny value;
    value.__SetType(KSTYPE_DSTRW, 0);
    CXYString<wchar_t> text(city);
    value.m_clIntern.SetValue(&text);
    EXPECT_TRUE(filter->bAddParameter(&value, OPEXP_EQUAL, 0, nullptr, 0, CGVParameter::PARAM_IN));
    return filter;
  }

  // The original text with each parameter shown as ?.
  static std::wstring Shown(CGVCommand* command) {
    const std::wstring original = command->pszGetOriginalSQL();
    std::wstring out;
    size_t from = 0;
    for (int i = 0; i < command->nGetParameterNbr(); ++i) {
      const size_t at = command->pclGetParameterNoRef(static_cast<unsigned>(i))->nGetPosition();
      out += original.substr(from, at - from) + L"?";
      from = at;
    }
    return out + original.substr(from);
  }
  static std::wstring Formatted(CGVCommand* command) {
    const wchar_t* text = command->pszGetFormatedSQL(GV_PARAMCONV_ALL);
    return text != nullptr ? text : L"<not built>";
  }

  // Rewrites a query; the result shown with ? for its parameters.
  std::wstring Rewrite(const std::wstring& text, CGVCommand* filter = nullptr, int bOrderBy = 1, int mode = 0,
                       CGVCommand** out = nullptr) {
    CSQLParserInfo* info = Parse(text);
    if (info == nullptr) return L"<not parsed>";
    CGVCommand* command = NewCommand();
    if (out != nullptr) *out = command;
    if (!command->bFormatCondition(info, filter, bOrderBy, mode)) return L"<failed> " + Shown(command);
    return Shown(command);
  }

  bool Prepares(const std::wstring& text) { return ServerPrepares(connection, text); }

  std::wstring database;
  CMySQLConnection* connection = nullptr;
  ovhost::SQLCatalog catalog;
  std::vector<CGVDataSourceDescription*> tables;
  std::vector<CGVItemDescription*> hostItems;
  std::vector<CSQLParserInfo*> infos;
  std::vector<CGVCommand*> commands;
  long liveParseObjects = 0;
};

struct RewriteCase {
  const wchar_t* query;
  const wchar_t* rewritten;  // parameters shown as ?
  const wchar_t* formatted;  // as the server receives it
};

TEST_F(GVCommandClausesTest, QueriesAreRewrittenWithTheServersNames) {
  const RewriteCase cases[] = {
      // The select list, FROM tables and WHERE items take the database
      // names; constants become parameters.
      {L"SELECT Name, City FROM Client WHERE Id = 5",
       L"SELECT `crm_client`.`Name`, `crm_client`.`City` FROM `crm_client` WHERE `Id` = ?",
       L"SELECT `crm_client`.`Name`, `crm_client`.`City` FROM `crm_client` WHERE `Id` = 5"},
      // A table name qualifier becomes the database table name; a real
      // alias stays.
      {L"SELECT Client.Name FROM Client WHERE Client.City = 'Lyon'",
       L"SELECT `crm_client`.`Name` FROM `crm_client` WHERE `crm_client`.`City` = ?",
       L"SELECT `crm_client`.`Name` FROM `crm_client` WHERE `crm_client`.`City` = 'Lyon'"},
      {L"SELECT c.Name FROM Client c WHERE c.City = 'Lyon'",
       L"SELECT `c`.`Name` FROM `crm_client` `c` WHERE `c`.`City` = ?",
       L"SELECT `c`.`Name` FROM `crm_client` `c` WHERE `c`.`City` = 'Lyon'"},
      // An unqualified item of an aliased table is written with the alias.
      {L"SELECT Name AS Who FROM Client c", L"SELECT `c`.`Name` AS `Who` FROM `crm_client` `c`",
       L"SELECT `c`.`Name` AS `Who` FROM `crm_client` `c`"},
      // "*" becomes the list of the output items.
      {L"SELECT * FROM Orders",
       L"SELECT `db_orders`.`OrderId`,`db_orders`.`ClientId`,`db_orders`.`Amount`,`db_orders`.`Day`,"
       L"`db_orders`.`utf8x` FROM `db_orders`",
       L"SELECT `db_orders`.`OrderId`,`db_orders`.`ClientId`,`db_orders`.`Amount`,`db_orders`.`Day`,"
       L"`db_orders`.`utf8x` FROM `db_orders`"},
      // Operators, functions and parentheses are kept as written.
      {L"SELECT Name FROM Client WHERE (Id > 1 AND Id <= 10) OR UPPER(City) LIKE 'LY%'",
       L"SELECT `crm_client`.`Name` FROM `crm_client` WHERE (`Id` > ? AND `Id` <= ?) OR UPPER(`City`) LIKE ?",
       // A literal is kept apart from the text after it.
       L"SELECT `crm_client`.`Name` FROM `crm_client` WHERE (`Id` > 1 AND `Id` <= 10 ) OR UPPER(`City`) LIKE "
       L"'LY%'"},
      {L"SELECT Name FROM Client WHERE City IN ('Lyon', 'Nice') AND Id BETWEEN 2 AND 4 AND Name IS NOT NULL",
       // An item of the select list is written as the select list writes it.
       L"SELECT `crm_client`.`Name` FROM `crm_client` WHERE `City` IN (?, ?) AND `Id` BETWEEN ? AND ? AND "
       L"`crm_client`.`Name` IS NOT NULL",
       L"SELECT `crm_client`.`Name` FROM `crm_client` WHERE `City` IN ('Lyon' , 'Nice' ) AND `Id` BETWEEN 2 "
       L"AND "
       L"4 AND `crm_client`.`Name` IS NOT NULL"},
      {L"SELECT Name FROM Client WHERE NOT (Id = 1) AND Name LIKE 'A%'",
       L"SELECT `crm_client`.`Name` FROM `crm_client` WHERE NOT (`Id` = ?) AND `crm_client`.`Name` LIKE ?",
       L"SELECT `crm_client`.`Name` FROM `crm_client` WHERE NOT (`Id` = 1 ) AND `crm_client`.`Name` LIKE "
       L"'A%'"},
      // Joins: both tables and the ON condition.
      {L"SELECT c.Name, o.Amount FROM Client c JOIN Orders o ON c.Id = o.ClientId WHERE o.Amount > 100",
       L"SELECT `c`.`Name`, `o`.`Amount` FROM `crm_client` `c` JOIN `db_orders` `o` ON `c`.`Id` = "
       L"`o`.`ClientId` WHERE `o`.`Amount` > ?",
       L"SELECT `c`.`Name`, `o`.`Amount` FROM `crm_client` `c` JOIN `db_orders` `o` ON `c`.`Id` = "
       L"`o`.`ClientId` WHERE `o`.`Amount` > 100"},
      // GROUP BY and HAVING.
      {L"SELECT City, COUNT(*) AS N FROM Client GROUP BY City HAVING COUNT(*) > 1",
       L"SELECT `crm_client`.`City`, COUNT(*) AS `N` FROM `crm_client` GROUP BY `crm_client`.`City` HAVING "
       L"COUNT(*) > ?",
       L"SELECT `crm_client`.`City`, COUNT(*) AS `N` FROM `crm_client` GROUP BY `crm_client`.`City` HAVING "
       L"COUNT(*) > 1"},
      // A computed column in GROUP BY is its expression.
      {L"SELECT City, Id * 2 AS Twice, COUNT(*) FROM Client GROUP BY City, Twice",
       L"SELECT `crm_client`.`City`, `Id` * ? AS `Twice`, COUNT(*) FROM `crm_client` GROUP BY "
       L"`crm_client`.`City`, (`Id` * ?)",
       L"SELECT `crm_client`.`City`, `Id` * 2 AS `Twice`, COUNT(*) FROM `crm_client` GROUP BY "
       L"`crm_client`.`City`, (`Id` * 2 )"},
      // A LIKE pattern with its escape character.
      {L"SELECT Id FROM Client WHERE Name LIKE 'a!%%' ESCAPE '!'",
       L"SELECT `crm_client`.`Id` FROM `crm_client` WHERE `Name` LIKE ? ESCAPE '!'",
       L"SELECT `crm_client`.`Id` FROM `crm_client` WHERE `Name` LIKE 'a!%%' ESCAPE '!'"},
      // ORDER BY: items by name, computed columns by position.
      {L"SELECT Name, Id + 1 AS Next FROM Client ORDER BY Name DESC, Next",
       L"SELECT `crm_client`.`Name`, `Id` + ? AS `Next` FROM `crm_client` ORDER BY `crm_client`.`Name` DESC, "
       L"2",
       L"SELECT `crm_client`.`Name`, `Id` + 1 AS `Next` FROM `crm_client` ORDER BY `crm_client`.`Name` DESC, "
       L"2"},
      // A computed column used in WHERE keeps its own precedence.
      {L"SELECT Id + 1 AS Next FROM Client WHERE Next * 2 > 6",
       L"SELECT `Id` + ? AS `Next` FROM `crm_client` WHERE (`Id` + ?) * ? > ?",
       L"SELECT `Id` + 1 AS `Next` FROM `crm_client` WHERE (`Id` + 1 ) * 2 > 6"},
      // The utf8 introducer of a text constant goes; a name that begins
      // with utf8 stays.
      {L"SELECT OrderId FROM Orders WHERE utf8x = 1 AND Day <> utf8'20240101'",
       L"SELECT `db_orders`.`OrderId` FROM `db_orders` WHERE `utf8x` = ? AND `Day` <> ?",
       L"SELECT `db_orders`.`OrderId` FROM `db_orders` WHERE `utf8x` = 1 AND `Day` <> '2024-01-01'"},
      // Empty dates: = and <= are IS NULL, <> and > IS NOT NULL, < never
      // holds and >= always does.
      {L"SELECT Id FROM Client WHERE Born = ''",
       L"SELECT `crm_client`.`Id` FROM `crm_client` WHERE `Born` IS NULL ",
       L"SELECT `crm_client`.`Id` FROM `crm_client` WHERE `Born` IS NULL "},
      {L"SELECT Id FROM Client WHERE Born <> '' AND Id > 0",
       L"SELECT `crm_client`.`Id` FROM `crm_client` WHERE `Born` IS NOT NULL  AND `crm_client`.`Id` > ?",
       L"SELECT `crm_client`.`Id` FROM `crm_client` WHERE `Born` IS NOT NULL  AND `crm_client`.`Id` > 0"},
      {L"SELECT Id FROM Client WHERE Born < '' OR Id = 1",
       L"SELECT `crm_client`.`Id` FROM `crm_client` WHERE  0=1  OR `crm_client`.`Id` = ?",
       L"SELECT `crm_client`.`Id` FROM `crm_client` WHERE  0=1  OR `crm_client`.`Id` = 1"},
      {L"SELECT Id FROM Client WHERE Born >= NULL", L"SELECT `crm_client`.`Id` FROM `crm_client` WHERE  1=1 ",
       L"SELECT `crm_client`.`Id` FROM `crm_client` WHERE  1=1 "},
      // A date compared with a text is written as the server's date.
      {L"SELECT Id FROM Client WHERE Born = '20240229'",
       L"SELECT `crm_client`.`Id` FROM `crm_client` WHERE `Born` = ?",
       L"SELECT `crm_client`.`Id` FROM `crm_client` WHERE `Born` = '2024-02-29'"},
      // A partial date stands for its first day.
      {L"SELECT Id FROM Client WHERE Born = '202403'",
       L"SELECT `crm_client`.`Id` FROM `crm_client` WHERE `Born` = ?",
       L"SELECT `crm_client`.`Id` FROM `crm_client` WHERE `Born` = '2024-03-01'"},
      // A date used as text is converted by the server.
      {L"SELECT Id FROM Client WHERE Born LIKE '2024%'",
       L"SELECT `crm_client`.`Id` FROM `crm_client` WHERE DATE_FORMAT(`Born`,'%Y%m%d') LIKE ?",
       L"SELECT `crm_client`.`Id` FROM `crm_client` WHERE DATE_FORMAT(`Born`,'%Y%m%d') LIKE '2024%'"},
      // INSERT, UPDATE and DELETE.
      {L"INSERT INTO Client (Id, Name, Born) VALUES (7, 'Ann', '20240301')",
       L"INSERT INTO `crm_client` (Id, Name, Born) VALUES (?, ?, ?)",
       L"INSERT INTO `crm_client` (Id, Name, Born) VALUES (7 , 'Ann' , '2024-03-01' )"},
      {L"UPDATE Client SET Name = 'Bob', City = Name WHERE Id = 7",
       L"UPDATE `crm_client` SET `Name` = ?, `City` = `Name` WHERE `Id` = ?",
       L"UPDATE `crm_client` SET `Name` = 'Bob' , `City` = `Name` WHERE `Id` = 7"},
      {L"DELETE FROM Orders WHERE Amount < 10", L"DELETE FROM `db_orders` WHERE `Amount` < ?",
       L"DELETE FROM `db_orders` WHERE `Amount` < 10"},
      // A value that would end its literal stays inside it (written in
      // hexadecimal).
      {L"SELECT Id FROM Client WHERE Name = 'O''Brien\\'' OR 1=1 -- '",
       L"SELECT `crm_client`.`Id` FROM `crm_client` WHERE `Name` = ?",
       L"SELECT `crm_client`.`Id` FROM `crm_client` WHERE `Name` = _utf8mb4 "
       L"X'4F27427269656E5C27204F5220313D31202D2D20'"},
  };
  for (const RewriteCase& c : cases) {
    SCOPED_TRACE(AsciiLabel(c.query));
    CGVCommand* command = nullptr;
    EXPECT_EQ(Rewrite(c.query, nullptr, 1, 0, &command), c.rewritten) << Dump();
    if (command == nullptr) continue;
    EXPECT_EQ(Formatted(command), c.formatted) << Dump();
    Prepares(Formatted(command));
  }
}

TEST_F(GVCommandClausesTest, AFilterCommandIsMergedIntoWhere) {
  struct Case {
    const wchar_t* query;
    const wchar_t* rewritten;
  } const cases[] = {
      // No WHERE: the filter goes before GROUP BY, HAVING or ORDER BY, else
      // at the end.
      {L"SELECT Name FROM Client", L"SELECT `crm_client`.`Name` FROM `crm_client` WHERE `City`=?"},
      {L"SELECT Name FROM Client ORDER BY Name",
       L"SELECT `crm_client`.`Name` FROM `crm_client` WHERE `City`=? ORDER BY `crm_client`.`Name`"},
      {L"SELECT City, COUNT(*) FROM Client GROUP BY City",
       L"SELECT `crm_client`.`City`, COUNT(*) FROM `crm_client` WHERE `City`=? GROUP BY `crm_client`.`City`"},
      // A WHERE: both conditions in parentheses.
      {L"SELECT Name FROM Client WHERE Id = 1 OR Id = 2 ORDER BY Name",
       L"SELECT `crm_client`.`Name` FROM `crm_client` WHERE (`Id` = ? OR `Id` = ?) AND (`City`=?) ORDER BY "
       L"`crm_client`.`Name`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AsciiLabel(c.query));
    CGVCommand* filter = CityFilter(L"Ly'on");
    CGVCommand* command = nullptr;
    EXPECT_EQ(Rewrite(c.query, filter, 1, 0, &command), c.rewritten) << Dump();
    Prepares(Formatted(command));
    // The filter keeps its own text and parameter for the next query.
    EXPECT_EQ(Shown(filter), L"`City`=?");
    EXPECT_EQ(Formatted(filter), L"`City`='Ly''on'");
  }
  // An empty filter changes nothing.
  EXPECT_EQ(Rewrite(L"SELECT Name FROM Client", NewCommand()),
            L"SELECT `crm_client`.`Name` FROM `crm_client`");
}

TEST_F(GVCommandClausesTest, OrderByIsDroppedKeptOrReversed) {
  // Dropped with everything after it.
  EXPECT_EQ(Rewrite(L"SELECT Name FROM Client WHERE Id > 2 ORDER BY Name LIMIT 5", nullptr, 0),
            L"SELECT `crm_client`.`Name` FROM `crm_client` WHERE `Id` > ? ");
  struct Case {
    const wchar_t* query;
    int bKeep;
    const wchar_t* orderBy;
  } const cases[] = {
      {L"SELECT Name, City FROM Client ORDER BY Name DESC, City", 1,
       L"ORDER BY `crm_client`.`Name` DESC, `crm_client`.`City`"},
      {L"SELECT Name, City FROM Client ORDER BY Name DESC, City", 0,
       L"ORDER BY `crm_client`.`Name` ASC, `crm_client`.`City` DESC"},
      {L"SELECT Name, City FROM Client ORDER BY Name ASC, City DESC", 0,
       L"ORDER BY `crm_client`.`Name` DESC, `crm_client`.`City` ASC"},
      {L"SELECT Name, City FROM Client ORDER BY City, Name", 0,
       L"ORDER BY `crm_client`.`City` DESC, `crm_client`.`Name` DESC"},
      {L"SELECT Name, Id * 2 AS Twice FROM Client ORDER BY Twice DESC", 0, L"ORDER BY 2 ASC"},
      // A comment before the direction hides neither the direction nor the next entry.
      {L"SELECT Name, City FROM Client ORDER BY Name /* newest */ DESC, City", 1,
       L"ORDER BY `crm_client`.`Name` /* newest */ DESC, `crm_client`.`City`"},
      {L"SELECT Name, City FROM Client ORDER BY Name /* newest */ DESC, City", 0,
       L"ORDER BY `crm_client`.`Name` ASC, `crm_client`.`City` DESC"},
      {L"SELECT Name, City FROM Client ORDER BY Name -- newest\n DESC, City", 0,
       L"ORDER BY `crm_client`.`Name` ASC, `crm_client`.`City` DESC"},
      // A unique item that cannot be NULL ends the order.
      {L"SELECT Id, Name FROM Client ORDER BY Id, Name", 1, L"ORDER BY `crm_client`.`Id`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AsciiLabel(c.query));
    CGVCommand* command = nullptr;
    const std::wstring dropped = Rewrite(c.query, nullptr, 0, 0, &command);
    EXPECT_TRUE(command->bFormatORDERBY(0, c.bKeep)) << Dump();
    const std::wstring whole = Shown(command);
    ASSERT_GE(whole.size(), dropped.size());
    EXPECT_EQ(whole.substr(dropped.size()), c.orderBy);
    Prepares(Formatted(command));
  }
  // What follows the ORDER BY comes back after it, the last direction not
  // twice.
  for (const wchar_t* query : {L"SELECT Name FROM Client ORDER BY Name DESC LIMIT 3",
                               L"SELECT Name FROM Client ORDER BY Name /* newest */ DESC LIMIT 3"}) {
    SCOPED_TRACE(AsciiLabel(query));
    CGVCommand* command = nullptr;
    Rewrite(query, nullptr, 0, 0, &command);
    EXPECT_TRUE(command->bFormatORDERBY(0, 0));
    EXPECT_TRUE(command->bFormatEndOfQuery());
    EXPECT_EQ(Shown(command),
              L"SELECT `crm_client`.`Name` FROM `crm_client` ORDER BY `crm_client`.`Name` ASC LIMIT 3");
    Prepares(Formatted(command));
  }
}

TEST_F(GVCommandClausesTest, BindVariablesBecomeNamedParametersRefreshedFromTheHost) {
  ovhost::QueryParameters* values = ovhost::QueryParameters::Create();
  CAny three;
  three.SetI4(3);
  values->Set(L"id", three);
  ovhost::SQLParseError parseError;
  ISQLParserInformation* parsed =
      ovhost::ParseQuery(L"SELECT Name FROM Client WHERE Id = :id OR Id > :id", catalog, values, &parseError);
  ASSERT_NE(parsed, nullptr) << AsciiLabel(parseError.message.c_str());
  auto* info = new CSQLParserInfo(&error, parsed, values, 0);
  info->AddRef();
  infos.push_back(info);
  ovhost::CallSlot<int>(parsed, 2);
  CGVCommand* command = NewCommand();
  ASSERT_TRUE(command->bFormatCondition(info, nullptr, 1, 0)) << Dump();
  EXPECT_EQ(Shown(command), L"SELECT `crm_client`.`Name` FROM `crm_client` WHERE `Id` = ? OR `Id` > ?");
  EXPECT_STREQ(command->pclGetParameterNoRef(0)->pszGetName(), L"id");
  EXPECT_EQ(Formatted(command), L"SELECT `crm_client`.`Name` FROM `crm_client` WHERE `Id` = 3 OR `Id` > 3");
  CAny nine;
  nine.SetI4(9);
  values->Set(L"id", nine);
  command->ResetFormatedSQL();
  EXPECT_EQ(Formatted(command), L"SELECT `crm_client`.`Name` FROM `crm_client` WHERE `Id` = 9 OR `Id` > 9");
  Prepares(Formatted(command));
  values->nExternalRelease();
}

TEST_F(GVCommandClausesTest, AdditionalSelectColumnsFollowTheSelectList) {
  struct Case {
    const wchar_t* query;
    const wchar_t* rewritten;
  } const cases[] = {
      {L"SELECT Name FROM Client", L"SELECT `crm_client`.`Name`,`crm_client`.`Id` FROM `crm_client`"},
      {L"SELECT * FROM Client",
       L"SELECT `crm_client`.`Id`,`crm_client`.`Name`,`crm_client`.`City`,`crm_client`.`Born`,"
       L"`crm_client`.`Id` FROM `crm_client`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AsciiLabel(c.query));
    CSQLParserInfo* info = Parse(c.query);
    ASSERT_NE(info, nullptr);
    CGVCommand* command = NewCommand();
    CAny any;
    any.SetI4(0);
    CGVConvertVariant* value = driver->pclGetNewVariant_NV_Any(&error, connection, nullptr, &any);
    ASSERT_NE(value, nullptr);
    value->AddRef();
    EXPECT_TRUE(command->bAddSelectAdditionalColumnInQueryFormat(L"`crm_client`.`Id`", value));
    value->nRelease();
    ASSERT_TRUE(command->bFormatCondition(info, nullptr, 1, 0)) << Dump();
    EXPECT_EQ(Shown(command), c.rewritten);
    Prepares(Formatted(command));
  }
}

TEST_F(GVCommandClausesTest, TheFormattingHooksKeepTheirSlots) {
  CGVCommand* command = NewCommand();
  using ovhost::CallSlot;
  EXPECT_EQ(CallSlot<int>(command, 3), 1);  // bNeedToReplaceStar
  // eGetFormatExpressionColonne: (clause, item type, operator, expression).
  struct Case {
    int kind, itemType, op, expected;
  } const cases[] = {
      {3, GV_IT_HEURE, OPEXP_EQUAL, 2},  // no time items on this server
      {1, GV_IT_HEURE, OPEXP_EQUAL, 2},  // compared anywhere
      {1, GV_IT_HEURE, OPEXP_ITEM, 0},  {3, GV_IT_HEURE, OPEXP_IS_NULL, 0},
      {3, GV_IT_DATE8, OPEXP_EQUAL, 0},  // a date compares as a date
      {3, GV_IT_DATE8, OPEXP_LIKE, 2},   // but is matched as text
      {1, GV_IT_DATETIME, 46, 2},        // or passed to a text function
      {3, GV_IT_I4, OPEXP_LIKE, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CallSlot<int>(command, 13, c.kind, c.itemType, c.op, static_cast<IExpOpExpression*>(nullptr)),
              c.expected)
        << c.kind << " " << c.itemType << " " << c.op;
  EXPECT_EQ(CallSlot<int>(command, 23, static_cast<IExpOpExpression*>(nullptr),
                          static_cast<unsigned long*>(nullptr)),
            1);
  EXPECT_EQ(CallSlot<int>(command, 24, static_cast<IExpOpExpression*>(nullptr), 0), 0);
  wchar_t mark[4] = {};
  CallSlot<void>(command, 30, mark, 4u);
  EXPECT_STREQ(mark, L"{");
  EXPECT_EQ(CallSlot<int>(command, 34, 3), 1);  // constants become parameters
}

TEST_F(GVCommandClausesTest, AConditionTreeComparesATimeAsTheHostsText) {
  CGVDataSourceDescription* description = driver->pclAllocDataSourceDescription(connection, &error);
  description->AddRef();
  ASSERT_TRUE(description->bAddItem(L"At", L"crm_client", L"At", 1, 7, GV_IT_HEURE, -1, -1, 0, 0, 0));
  description->UpdateRecordSize();
  auto* record = new CGVRecord(&error, nullptr);
  record->AddRef();
  ASSERT_TRUE(record->bInitRecord(description, description, connection)) << Dump();
  CAny any;
  any.__SetType(KSTYPE_DSTRW, 0);
  CXYString<wchar_t> text(L"123000");
  any.m_clIntern.SetValue(&text);
  CGVColumn* column = record->pclGetColumnNoRef(L"At");
  ASSERT_NE(column, nullptr);
  CGVConvertVariant* value = driver->pclGetNewVariant_NV_Any(&error, connection, column, &any);
  ASSERT_NE(value, nullptr);
  CGVExpression root(&error);
  root.AddRef();
  CGVExpression* leaf = root.pclAllocExpression(GV_OP_GE, column, value, 0);
  leaf->AddRef();
  CGVCommand* command = NewCommand();
  command->bComplete(L"SELECT Id FROM crm_client WHERE ");
  int folded = 0;
  EXPECT_TRUE(leaf->bGetSQL(command, GV_OP_NONE, nullptr, &folded, record)) << Dump();
  EXPECT_EQ(Shown(command), L"SELECT Id FROM crm_client WHERE TIME_FORMAT(`At`,'%H%i%S')>=?");
  EXPECT_EQ(Formatted(command), L"SELECT Id FROM crm_client WHERE TIME_FORMAT(`At`,'%H%i%S')>='123000'");
  Prepares(Formatted(command));
  leaf->nRelease();
  record->nRelease();
  description->nRelease();
}

TEST_F(GVCommandClausesTest, WhatTheServerCannotTakeIsRefusedWithAnError) {
  struct Case {
    const wchar_t* query;
    unsigned userError;
  } const cases[] = {
      // A function this server does not have.
      {L"SELECT Name FROM Client WHERE SOUNDEX(Name) = 'A'", 48},
      // The outer-join mark: the join must be written LEFT JOIN ... ON.
      {L"SELECT c.Name FROM Client c, Orders o WHERE c.Id = o.ClientId(+)", 48},
      // A computed column that refers to itself.
      {L"SELECT Next + 1 AS Next FROM Client", 32},
  };
  catalog.SetFunctionKind(L"soundex", 73);
  for (const Case& c : cases) {
    SCOPED_TRACE(AsciiLabel(c.query));
    CGVError local;
    local.AddRef();
    CSQLParserInfo* info = Parse(c.query);
    ASSERT_NE(info, nullptr);
    CGVCommand* command = driver->pclAllocCommand(&local, connection);
    command->AddRef();
    EXPECT_FALSE(command->bFormatCondition(info, nullptr, 1, 0));
    EXPECT_EQ(local.nGetUserErrorCode(), c.userError) << AsciiLabel(local.StringDump().pszGet());
    command->nRelease();
  }
}

TEST_F(GVCommandClausesTest, ComputedColumnsAreWrittenWithTheirParametersOrLiterals) {
  CSQLParserInfo* info = Parse(L"SELECT Name, Id * 3 + 1 AS Code FROM Client WHERE Code > 10");
  ASSERT_NE(info, nullptr);
  CTString text;
  ASSERT_TRUE(CGVCommand::s_bFormatExpressionColonneCalculee(&text, info, L"Code", 3, &error, connection))
      << Dump();
  EXPECT_STREQ(text.pszGet(), L"`Id` * 3 + 1");
  CGVCommand* command = NewCommand();
  command->bComplete(L"SELECT Name FROM crm_client WHERE ");
  ASSERT_TRUE(command->bFormatExpressionColonneCalculee(info, L"Code", 3));
  EXPECT_EQ(Shown(command), L"SELECT Name FROM crm_client WHERE `Id` * ? + ?");
  EXPECT_EQ(Formatted(command), L"SELECT Name FROM crm_client WHERE `Id` * 3 + 1");
  Prepares(Formatted(command));
}

TEST_F(GVCommandClausesTest, TheHostsClauseTablesBecomeParametersAndWhereItems) {
  // bComplete over a parsed condition: its constants and items.
  ISQLParserInformation* condition = Condition(L"Name = 'x''y' AND City <> 'Lyon'");
  ASSERT_NE(condition, nullptr);
  CGVCommand* command = NewCommand();
  command->bComplete(L"SELECT Id FROM crm_client WHERE ");
  EXPECT_TRUE(command->bComplete(condition));
  ovhost::CallSlot<int>(condition, 2);
  EXPECT_EQ(Shown(command),
            L"SELECT Id FROM crm_client WHERE `crm_client`.`Name` = ? AND `crm_client`.`City` <> ?");
  EXPECT_EQ(
      Formatted(command),
      L"SELECT Id FROM crm_client WHERE `crm_client`.`Name` = 'x''y' AND `crm_client`.`City` <> 'Lyon'");
  Prepares(Formatted(command));

  // A query sent as the host wrote it: only its clause table's values and
  // items.
  CSQLParserInfo* info =
      Parse(L"SELECT Name FROM crm_client WHERE Id = 3 OR Name = 'it''s' ORDER BY Name", true);
  ASSERT_NE(info, nullptr);
  CGVCommand* kept = NewCommand();
  EXPECT_TRUE(kept->bFormatCondition(info, nullptr, 0, 0x4)) << Dump();
  EXPECT_EQ(Shown(kept), L"SELECT `Name` FROM crm_client WHERE `Id` = ? OR `Name` = ? ORDER BY Name");
  EXPECT_EQ(Formatted(kept),
            L"SELECT `Name` FROM crm_client WHERE `Id` = 3 OR `Name` = 'it''s' ORDER BY Name");
  Prepares(Formatted(kept));
}

TEST_F(GVCommandClausesTest, AConditionTreeWritesAConditionTheHostParsed) {
  ISQLParserInformation* condition = Condition(L"City = 'Nice' AND Born >= '2020'");
  ASSERT_NE(condition, nullptr);
  CGVExpression root(&error);
  root.AddRef();
  CGVExpression* parsed = root.pclAllocExpression(condition, 0);
  ovhost::CallSlot<int>(condition, 2);
  ASSERT_NE(parsed, nullptr);
  parsed->AddRef();
  CGVCommand* command = NewCommand();
  command->bComplete(L"SELECT Id FROM crm_client WHERE ");
  int folded = 0;
  EXPECT_TRUE(parsed->bGetSQL(command, GV_OP_NONE, nullptr, &folded, nullptr)) << Dump();
  EXPECT_EQ(folded, 0);
  // Unqualified items stay unqualified: the condition may filter a query
  // whose table has an alias.
  EXPECT_EQ(Shown(command), L"SELECT Id FROM crm_client WHERE `City` = ? AND `Born` >= ?");
  Prepares(Formatted(command));
  // Under an operator of the driver's own tree.
  CGVCommand* second = NewCommand();
  CGVExpression* both = root.pclAllocExpression(GV_OP_OR, parsed, parsed->pclClone(), 0);
  both->AddRef();
  second->bComplete(L"SELECT Id FROM crm_client WHERE ");
  EXPECT_TRUE(both->bGetSQL(second, GV_OP_NONE, nullptr, &folded, nullptr)) << Dump();
  EXPECT_EQ(Shown(second),
            L"SELECT Id FROM crm_client WHERE (`City` = ? AND `Born` >= ?) OR (`City` = ? AND `Born` >= ?)");
  Prepares(Formatted(second));
  // A host's OR under the tree's AND keeps its parentheses.
  ISQLParserInformation* either = Condition(L"City = 'Nice' OR City = 'Pau'");
  ASSERT_NE(either, nullptr);
  CGVExpression* parsedOr = root.pclAllocExpression(either, 0);
  ovhost::CallSlot<int>(either, 2);
  CGVExpression* all = root.pclAllocExpression(GV_OP_AND, parsed, parsedOr, 0);
  all->AddRef();
  CGVCommand* third = NewCommand();
  third->bComplete(L"SELECT Id FROM crm_client WHERE ");
  EXPECT_TRUE(all->bGetSQL(third, GV_OP_NONE, nullptr, &folded, nullptr)) << Dump();
  EXPECT_EQ(Shown(third),
            L"SELECT Id FROM crm_client WHERE (`City` = ? AND `Born` >= ?) AND (`City` = ? OR `City` = ?)");
  Prepares(Formatted(third));
  all->nRelease();
  both->nRelease();
  parsed->nRelease();
}

// A SELECT whose one integer literal is written again for a new value of
// its parameter is the text a command built anew for that value writes:
// integers of every width at their limits, and values of other types
// (written by the general conversion) in between.
// A command whose one parameter changed value writes its new integer
// literal in place of the old one; when the text around it is ASCII, it
// also gives that text as bytes without writing the wide one. Either is the
// text of a command built anew with the value; a value that cannot be
// written so (not a signed integer, or after a literal that was not an
// integer's) gives no bytes, and the wide text is built anew.
TEST_F(GVCommandClausesTest, AnIntegerLiteralWrittenAgainIsTheOneOfACommandBuiltAnew) {
  struct TextCase {
    const wchar_t* head;  // before the parameter
    const wchar_t* tail;  // after it
    int64_t rowLimit;
    bool ascii;
  };
  const TextCase texts[] = {
      {L"SELECT `Id` FROM `crm_client` WHERE `Id`=", L"", -1, true},
      {L"SELECT `Id` FROM `crm_client` WHERE `Id`=", L" ORDER BY 1", 100, true},
      {L"SELECT `Id` AS `\u00e9` FROM `crm_client` WHERE `Id`=", L"", 100, false},
      {L"SELECT `Id` FROM `crm_client` WHERE `Id`=", L" AND `Name`<>'\U0001D11E'", -1, false},
  };
  auto value = [](auto set) {
    CAny any;
    set(any);
    return any;
  };
  CAny wide;
  wide.__SetType(KSTYPE_DSTRW, 0);
  CXYString<wchar_t> seven(L"7");
  wide.m_clIntern.SetValue(&seven);
  // In turn; bytes: the value is a signed integer and the literal before
  // it was an integer's.
  const struct {
    CAny value;
    bool bytes;
  } values[] = {
      {value([](CAny& a) { a.SetI8(INT64_MIN); }), true},
      {value([](CAny& a) { a.SetI8(INT64_MAX); }), true},
      {value([](CAny& a) { a.SetI4(INT32_MIN); }), true},
      {value([](CAny& a) { a.SetI4(0); }), true},
      {value([](CAny& a) { a.SetI2(INT16_MIN); }), true},
      {value([](CAny& a) { a.SetI8(-1); }), true},
      {value([](CAny& a) { a.SetUI4(4000000000u); }), false},
      {value([](CAny& a) { a.SetI4(12); }), true},
      {value([](CAny& a) { a.SetR8(2.5); }), false},
      {value([](CAny& a) { a.SetI4(-3); }), false},
      {wide, false},
      {value([](CAny& a) { a.SetI4(INT32_MAX); }), false},
      {value([](CAny& a) { a.SetI1(-128); }), true},
  };
  for (const TextCase& t : texts) {
    SCOPED_TRACE(AsciiLabel(t.head) + AsciiLabel(t.tail));
    auto built = [&](const CAny& any) {
      CGVCommand* command = NewCommand();
      command->bComplete(t.head);
      EXPECT_TRUE(command->bAddParameter(&any, OPEXP_EQUAL, 0, nullptr, 0, CGVParameter::PARAM_IN));
      command->bComplete(t.tail);
      command->SetRowLimit(t.rowLimit);
      return command;
    };
    CGVCommand* again = built(value([](CAny& a) { a.SetI4(1); }));
    ASSERT_EQ(Formatted(again), Formatted(built(value([](CAny& a) { a.SetI4(1); }))));
    for (const auto& v : values) {
      // The holder takes the new value's type, as a holder made for it.
      CGVConvertVariant* holder = again->pclGetParameterNoRef(0)->pclGetValueNoRef();
      holder->InitTypeVariantAny(KSTYPE_VIDE, 0);
      ASSERT_TRUE(holder->bSetValue(&v.value));
      again->ParameterValuesChanged();
      const std::wstring expected = Formatted(built(v.value));
      SCOPED_TRACE(AsciiLabel(expected.c_str()));
      const char* bytes = again->pszGetRewrittenSQLAscii();
      ASSERT_EQ(bytes != nullptr, t.ascii && v.bytes);
      if (bytes != nullptr) {
        const std::string first = bytes;
        EXPECT_EQ(std::wstring(first.begin(), first.end()), expected);
        // Asked again, the same text.
        EXPECT_STREQ(again->pszGetRewrittenSQLAscii(), first.c_str());
      }
      // The wide text, written on request after the bytes or instead of
      // them.
      const std::wstring written = Formatted(again);
      EXPECT_EQ(written, expected);
      // (The server is handed ASCII texts alone.)
      if (t.ascii) {
        EXPECT_TRUE(Prepares(written));
      }
      // Nothing changed since the wide text: no bytes.
      EXPECT_EQ(again->pszGetRewrittenSQLAscii(), nullptr);
    }
    // Written wide on the first change, the bytes of the next one are
    // still the text of a command built anew.
    CGVCommand* wideFirst = built(value([](CAny& a) { a.SetI4(1); }));
    ASSERT_FALSE(Formatted(wideFirst).empty());
    for (const int next : {42, -7}) {
      const CAny any = value([next](CAny& a) { a.SetI4(next); });
      CGVConvertVariant* holder = wideFirst->pclGetParameterNoRef(0)->pclGetValueNoRef();
      holder->InitTypeVariantAny(KSTYPE_VIDE, 0);
      ASSERT_TRUE(holder->bSetValue(&any));
      wideFirst->ParameterValuesChanged();
      const std::wstring expected = Formatted(built(any));
      if (next == 42) {
        EXPECT_EQ(Formatted(wideFirst), expected);
        continue;
      }
      const char* bytes = wideFirst->pszGetRewrittenSQLAscii();
      ASSERT_EQ(bytes != nullptr, t.ascii);
      if (bytes != nullptr) {
        const std::string text = bytes;
        EXPECT_EQ(std::wstring(text.begin(), text.end()), expected);
      }
      EXPECT_EQ(Formatted(wideFirst), expected);
    }
  }
}

// A SELECT whose one LIKE parameter changed value writes its new literal
// (with the ESCAPE clause it may take) in place of the old one; the text is
// the one of a command built anew for the value: patterns with quotes,
// backslashes, backquotes, characters above U+FFFF, the word TOP or LIMIT
// inside (the SELECT then has its LIMIT clause placed by the scanner), an
// ESCAPE clause of the text's own, with and without a row limit.
TEST_F(GVCommandClausesTest, ALikeLiteralWrittenAgainIsTheOneOfACommandBuiltAnew) {
  struct TextCase {
    const wchar_t* head;  // before the parameter
    const wchar_t* tail;  // after it
    int64_t rowLimit;
  };
  const TextCase texts[] = {
      {L"SELECT `Id` FROM `crm_client` WHERE `Name` LIKE ", L" ORDER BY 2,1", 100},
      {L"SELECT `Id` FROM `crm_client` WHERE `Name` LIKE ", L"", -1},
      {L"SELECT `Id` AS `\u00e9` FROM `crm_client` WHERE `Name` LIKE ", L" ORDER BY 1", 20},
      {L"SELECT `Id` FROM `crm_client` WHERE `Name` LIKE ", L" ESCAPE '!' ORDER BY 1", 100},
  };
  auto pattern = [](const std::wstring& text) {
    CAny any;
    any.__SetType(KSTYPE_DSTRW, 0);
    CXYString<wchar_t> value(text.c_str());
    any.m_clIntern.SetValue(&value);
    return any;
  };
  const std::wstring patterns[] = {
      L"ab%",  L"it''s%",     L"a\\%%",          L"stop%", L"b%",         L"LiMiT me%", L"c%",
      L"\\'%", L"back`tick%", L"\U0001F600%",    L"%",     L"x\\_y\\%z%", L"Top%",      L"plain%",
      L"a!b%", L"a\\\\b%",    L"\u00e9t\u00e9%", L"d%",
  };
  for (const TextCase& t : texts) {
    SCOPED_TRACE(AsciiLabel(t.head) + AsciiLabel(t.tail));
    auto built = [&](const CAny& any) {
      CGVCommand* command = NewCommand();
      command->bComplete(t.head);
      EXPECT_TRUE(command->bAddParameter(&any, OPEXP_EQUAL, CGVParameter::KIND_LIKE, nullptr, 0,
                                         CGVParameter::PARAM_IN));
      command->bComplete(t.tail);
      command->SetRowLimit(t.rowLimit);
      return command;
    };
    CGVCommand* again = built(pattern(L"a%"));
    ASSERT_EQ(Formatted(again), Formatted(built(pattern(L"a%"))));
    for (const std::wstring& next : patterns) {
      const CAny any = pattern(next);
      CGVConvertVariant* holder = again->pclGetParameterNoRef(0)->pclGetValueNoRef();
      holder->InitTypeVariantAny(KSTYPE_DSTRW, 0);
      ASSERT_TRUE(holder->bSetValue(&any));
      again->ParameterValuesChanged();
      const std::wstring expected = Formatted(built(any));
      SCOPED_TRACE(AsciiLabel(expected.c_str()));
      EXPECT_EQ(again->pszGetRewrittenSQLAscii(), nullptr) << "no bytes for a LIKE literal";
      const std::wstring written = Formatted(again);
      EXPECT_EQ(written, expected);
      EXPECT_EQ(Formatted(again), expected) << "asked again";
    }
  }
}

}  // namespace
