// Data source descriptions completed from the host's parse information of
// a query, over query texts that the stand-in host's SQL engine parses: new
// items copied from the host's items (output names, key flags for one table
// and for joins, captions), computed columns, composite keys left out, the
// table reference of each item (alias, physical name, the table
// description's database name, none), ORDER BY directions and the default
// browse item; then the completion of items that a statement gave (keys
// and memos gained and lost), a factory that makes nothing, and parse
// information without a query structure.
#include <gtest/gtest.h>
#include <ovhost/CallSlot.h>
#include <ovhost/ComputedOutputItem.h>
#include <ovhost/SQLEngine.h>

#include <string>
#include <vector>

#include "model/DataSourceDescriptionFixture.h"
#include "sql/SQLParserInfo.h"
#include "support/AsciiText.h"

namespace {

using ovhost::CallSlot;

// A host item of a catalog table.
struct HostItemSpec {
  const wchar_t* name;
  int type;
  int size;
  int zbType;
  unsigned short keyFlags = 0;
  const wchar_t* caption = L"";
};

class GVDataSourceFromQueryTest : public GVDataSourceDescriptionTest {
 protected:
  void SetUp() override {
    GVDataSourceDescriptionTest::SetUp();
    liveParseObjects_ = ovhost::LiveSQLEngineObjects();
    // A table with a physical name; one known by its description only; one
    // whose description has no database name; one the host knows nothing of.
    AddTable(L"Client", L"crm_client", nullptr,
             {{L"Id", GV_IT_I4, 4, 5, GV_KEY_PRIMARY},
              {L"Name", GV_IT_TEXTE, 51, 2, GV_KEY_UNIQUE | GV_KEY_IGNORECASE, L"Client name"},
              {L"City", GV_IT_TEXTE, 31, 2},
              {L"Notes", GV_IT_MEMOTEXTE, 8, 15},
              {L"NameCity", GV_IT_TEXTE, 82, 2, GV_KEY_COMPOSED | GV_KEY_DUPLICATES}});
    AddTable(L"Orders", L"", L"db_orders",
             {{L"OrderId", GV_IT_I8, 8, 25, GV_KEY_PRIMARY},
              {L"ClientId", GV_IT_I4, 4, 5, GV_KEY_DUPLICATES},
              {L"Amount", GV_IT_DECIMAL, 0, 41}});
    AddTable(L"Loose", L"", L"", {{L"X", GV_IT_I4, 4, 5}});
    AddTable(L"Archive", L"", nullptr, {{L"Code", GV_IT_TEXTE, 11, 2}});
  }
  void TearDown() override {
    for (CGVDataSourceDescription* table : tables_) table->nRelease();
    for (CGVItemDescription* item : hostItems_) {
      EXPECT_EQ(item->nGetExternalRef(), 0)
          << "host item " << AsciiNarrow(item->pszGetName()) << " was given back";
      item->nRelease();
    }
    EXPECT_EQ(ovhost::LiveSQLEngineObjects(), liveParseObjects_) << "a parse object was not given back";
    GVDataSourceDescriptionTest::TearDown();
  }

  // A catalog table; `dbName` null: the host has no description of it.
  void AddTable(const wchar_t* name, const wchar_t* physical, const wchar_t* dbName,
                std::initializer_list<HostItemSpec> specs) {
    ovhost::SQLCatalogTable table{name, physical, nullptr, {}};
    if (dbName != nullptr) {
      CGVDataSourceDescription* source = driver->pclAllocDataSourceDescription(connection, error);
      source->AddRef();
      source->SetLogicalName(name);
      source->SetDBName(dbName);
      tables_.push_back(source);
      table.description = source;
    }
    int n = 0;
    for (const HostItemSpec& spec : specs) {
      auto* item = new CGVItemDescription();
      item->AddRef();
      hostItems_.push_back(item);
      const bool key = spec.keyFlags != 0;
      item->bInit(spec.name, name, spec.name, 1, spec.size, spec.type, n++, key ? 0 : -1, spec.keyFlags,
                  spec.type == GV_IT_DECIMAL ? 10 : 0, spec.type == GV_IT_DECIMAL ? 2 : 0, nullptr, nullptr);
      item->SetCaption(spec.caption);
      table.items.push_back({spec.name, spec.zbType, spec.size, item});
    }
    catalog_.AddTable(table);
  }

  // Parses `text` and completes `target` from it.
  bool Complete(const std::wstring& text, CGVDataSourceDescription* target = nullptr) {
    ovhost::SQLParseError parseError;
    ISQLParserInformation* parsed = ovhost::ParseQuery(text, catalog_, nullptr, &parseError);
    EXPECT_NE(parsed, nullptr) << AsciiNarrow(parseError.message);
    if (parsed == nullptr) return false;
    auto* info = new CSQLParserInfo(error, parsed, nullptr, 0);
    info->AddRef();
    CallSlot<int>(parsed, 2);  // the snapshot holds its own reference
    const bool result = (target != nullptr ? target : description)->bCompleteDescription(info);
    info->nRelease();
    return result;
  }

  std::vector<std::wstring> MemoNames() {
    return Names(&CGVDataSourceDescription::nGetNumMemos, &CGVDataSourceDescription::pclGetMemo);
  }

  ovhost::SQLCatalog catalog_;
  std::vector<CGVDataSourceDescription*> tables_;
  std::vector<CGVItemDescription*> hostItems_;

 private:
  long liveParseObjects_ = 0;
};

TEST_F(GVDataSourceFromQueryTest, AddsItemsFromOneTableWithItsKeysMemosAndOrder) {
  ASSERT_TRUE(Complete(
      L"SELECT c.Id, c.Name AS Who, Notes, City, Id + 1 AS Next, UPPER(City) FROM Client c ORDER BY Who DESC"));
  EXPECT_EQ(ItemNames(), (std::vector<std::wstring>{L"Id", L"Who", L"Notes", L"City", L"Next", L"Expr1006"}));
  EXPECT_EQ(KeyNames(), (std::vector<std::wstring>{L"Id", L"Who"}));
  EXPECT_EQ(MemoNames(), (std::vector<std::wstring>{L"Notes"}));
  for (int i = 0; i < description->nGetNumItems(); ++i) {
    CGVItemDescription* item = description->pclGetItem(i);
    EXPECT_EQ(item->nGetPhysicalIndice(), i);
    const bool computed = i >= 4;
    EXPECT_EQ(item->nGetExpressionKind(), computed ? 1 : 0) << i;
    EXPECT_STREQ(item->pszGetSourceTableRef(), computed ? L"" : L"c") << "the alias the query gives, item " << i;
  }
  CGVItemDescription* id = description->pclGetItem(0);
  EXPECT_EQ(id->wGetKeyFlags(), GV_KEY_PRIMARY | GV_KEY_UNIQUE | GV_KEY_ASCENDING);
  EXPECT_EQ(id->nGetKeyIndice(), 0);
  CGVItemDescription* who = description->pclGetItem(1);
  EXPECT_EQ(who->wGetKeyFlags(), GV_KEY_UNIQUE | GV_KEY_DESCENDING | GV_KEY_IGNORECASE) << "ORDER BY ... DESC";
  EXPECT_EQ(who->nGetKeyIndice(), 1);
  EXPECT_STREQ(who->pszGetCaption(), L"Client name");
  EXPECT_STREQ(who->pszGetSourceName(), L"Client");
  EXPECT_STREQ(who->pszGetNameInSource(), L"Name");
  EXPECT_EQ(who->nGetItemSize(), 51);
  CGVItemDescription* notes = description->pclGetItem(2);
  EXPECT_EQ(notes->eGVGetItemType(), GV_IT_MEMOTEXTE);
  EXPECT_EQ(notes->wGetKeyFlags(), 0);
  EXPECT_EQ(notes->nGetKeyIndice(), -1);
  CGVItemDescription* next = description->pclGetItem(4);
  EXPECT_STREQ(next->pszGetSourceName(), L"");
  EXPECT_EQ(next->nGetKeyIndice(), -1);
  // The default browse item is the first ORDER BY item, through the host's slot.
  IGVItemDescription* best = CallSlot<IGVItemDescription*>(static_cast<IGVDataSourceDescription*>(description), 22);
  EXPECT_EQ(best, who);
  best->nExternalRelease();
  // The record is laid out.
  EXPECT_EQ(who->nGetOffset(0), 4);
  EXPECT_EQ(notes->nGetOffset(0), 55);
  EXPECT_EQ(description->pclGetItem(3)->nGetOffset(0), 63);
  int total = 0;
  for (int i = 0; i < description->nGetNumItems(); ++i) total += description->pclGetItem(i)->nGetTotalSize();
  EXPECT_EQ(description->nGetMemoryRecordSize(), total);
  EXPECT_EQ(description->nGetDiskRecordSize(), total);
}

TEST_F(GVDataSourceFromQueryTest, ComputedItemTakesTheHostsSizeAndType) {
  // The stand-in engine leaves an expression's type to the description
  // (engine type 41); a double answers an ANSI text of 40.
  ovhost::ComputedOutputItem output;
  output.outputName = L"Label";
  output.size = 40;
  output.engineType = 2;
  ASSERT_TRUE(description->_bAjouteItemDescription(&output));
  CGVItemDescription* item = description->pclGetItem(0);
  EXPECT_STREQ(item->pszGetName(), L"Label");
  EXPECT_EQ(item->eGVGetItemType(), GV_IT_TEXTE);
  EXPECT_EQ(item->nGetItemSize(), 40);
  EXPECT_EQ(item->nGetDimension(), 1);
  EXPECT_EQ(item->nGetExpressionKind(), 1);
  EXPECT_EQ(item->nGetPhysicalIndice(), 0);
  EXPECT_EQ(output.m_nSQLEngineRefCount.load(), 1) << "the output item is only read";
}

TEST_F(GVDataSourceFromQueryTest, TableReferenceIsTheAliasOrTheTablesDatabaseName) {
  const struct {
    const wchar_t* query;
    const wchar_t* reference;
  } cases[] = {
      {L"SELECT Id FROM Client", L"crm_client"},          // the physical name
      {L"SELECT Client.Id FROM Client", L"crm_client"},   // qualified by the table's own name
      {L"SELECT k.Id FROM Client AS k", L"k"},            // an alias stays
      {L"SELECT Id FROM Client k", L"k"},                 // an unqualified item takes its table's alias
      {L"SELECT OrderId FROM Orders", L"db_orders"},      // the description's database name
      {L"SELECT X FROM Loose", L""},                      // an empty database name leaves the item as it is
      {L"SELECT Code FROM Archive", L""},                 // so does a table the host has no description of
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AsciiNarrow(c.query));
    CGVDataSourceDescription* target = driver->pclAllocDataSourceDescription(connection, error);
    target->AddRef();
    ASSERT_TRUE(Complete(c.query, target));
    ASSERT_EQ(target->nGetNumItems(), 1);
    EXPECT_STREQ(target->pclGetItem(0)->pszGetSourceTableRef(), c.reference);
    EXPECT_EQ(target->pclGetItem(0)->nGetExpressionKind(), 0);
    target->nRelease();
  }
}

TEST_F(GVDataSourceFromQueryTest, KeysAreUniqueOnlyWithOneTable) {
  const unsigned short asc = GV_KEY_ASCENDING;
  const struct {
    const wchar_t* query;
    std::vector<unsigned short> flags;
    const wchar_t* best;
  } cases[] = {
      {L"SELECT Id, Name, OrderId FROM Client, Orders",
       {GV_KEY_DUPLICATES | asc, GV_KEY_DUPLICATES | asc | GV_KEY_IGNORECASE, GV_KEY_DUPLICATES | asc},
       L"Id"},
      {L"SELECT c.Name, o.ClientId, c.Id FROM Client c JOIN Orders o ON o.ClientId = c.Id",
       {GV_KEY_DUPLICATES | asc | GV_KEY_IGNORECASE, GV_KEY_DUPLICATES | asc, GV_KEY_DUPLICATES | asc},
       L"Name"},
      {L"SELECT Name, Id FROM Client",
       {GV_KEY_UNIQUE | asc | GV_KEY_IGNORECASE, GV_KEY_PRIMARY | GV_KEY_UNIQUE | asc},
       L"Id"},
      {L"SELECT ClientId, OrderId, Amount FROM Orders",
       {GV_KEY_DUPLICATES | asc, GV_KEY_PRIMARY | GV_KEY_UNIQUE | asc, 0},
       L"OrderId"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AsciiNarrow(c.query));
    CGVDataSourceDescription* target = driver->pclAllocDataSourceDescription(connection, error);
    target->AddRef();
    ASSERT_TRUE(Complete(c.query, target));
    ASSERT_EQ(target->nGetNumItems(), static_cast<int>(c.flags.size()));
    int keys = 0;
    for (size_t i = 0; i < c.flags.size(); ++i) {
      CGVItemDescription* item = target->pclGetItem(static_cast<int>(i));
      EXPECT_EQ(item->wGetKeyFlags(), c.flags[i]) << i;
      EXPECT_EQ(item->nGetKeyIndice(), c.flags[i] != 0 ? keys++ : -1) << i;
    }
    EXPECT_EQ(target->nGetNumKeys(), keys);
    IGVItemDescription* best = target->piGetBestParseItemDesc();
    ASSERT_NE(best, nullptr);
    EXPECT_STREQ(best->pszGetName(), c.best);
    best->nExternalRelease();
    target->nRelease();
  }
}

TEST_F(GVDataSourceFromQueryTest, CompositeKeysAreLeftOutAndDecimalsFollowTheDigitRule) {
  ASSERT_TRUE(Complete(L"SELECT Id, NameCity, Amount FROM Client JOIN Orders ON ClientId = Id"));
  EXPECT_EQ(ItemNames(), (std::vector<std::wstring>{L"Id", L"Amount"}));
  CGVItemDescription* amount = description->pclGetItem(1);
  EXPECT_EQ(amount->nGetPhysicalIndice(), 1);
  EXPECT_EQ(amount->eGVGetItemType(), GV_IT_DECIMAL);
  EXPECT_EQ(amount->nGetIntegerPart(), 10);
  EXPECT_EQ(amount->nGetDecimalPart(), 2);
  EXPECT_STREQ(amount->pszGetSourceTableRef(), L"db_orders");
}

TEST_F(GVDataSourceFromQueryTest, OrderByDirectionsAndTheFirstItemToBrowse) {
  ASSERT_TRUE(Complete(L"SELECT Id, City FROM Client ORDER BY City, Id DESC"));
  EXPECT_EQ(description->pclGetItem(1)->wGetKeyFlags(), GV_KEY_ASCENDING) << "a direction, not a key";
  EXPECT_FALSE(description->pclGetItem(1)->bIsKey());
  EXPECT_EQ(description->pclGetItem(0)->wGetKeyFlags(), GV_KEY_PRIMARY | GV_KEY_UNIQUE | GV_KEY_DESCENDING);
  EXPECT_EQ(BestName(), L"City");

  // An ORDER BY on something that is not in the select list sets nothing.
  CGVDataSourceDescription* target = driver->pclAllocDataSourceDescription(connection, error);
  target->AddRef();
  ASSERT_TRUE(Complete(L"SELECT City, Id FROM Client ORDER BY Name DESC", target));
  EXPECT_EQ(target->pclGetItem(0)->wGetKeyFlags(), 0);
  IGVItemDescription* best = target->piGetBestParseItemDesc();
  EXPECT_STREQ(best->pszGetName(), L"Id") << "the default browse item is the primary key";
  best->nExternalRelease();
  target->nRelease();
}

TEST_F(GVDataSourceFromQueryTest, CompletesTheItemsAStatementGave) {
  // What the server said of "SELECT Id, Name AS Who, Notes, City, UPPER(City)
  // AS Summary ...": a primary key, texts, and long texts as memos.
  ResultColumns statement;
  statement.columns = {
      Column(L"Id", GV_IT_I4, 4, L"crm_client", L"Id", GV_KEY_PRIMARY),
      Column(L"Who", GV_IT_TEXTE, 51, L"crm_client", L"Name"),
      Column(L"Notes", GV_IT_TEXTE, 256, L"crm_client", L"Notes"),
      Column(L"City", GV_IT_MEMOTEXTE, 8, L"crm_client", L"City"),
      Column(L"Summary", GV_IT_MEMOTEXTE, 8),
  };
  description->SetLogicalName(L"query");
  ASSERT_TRUE(description->bInitDataSourceDescriptionFromStatement(&statement));
  ASSERT_EQ(KeyNames(), (std::vector<std::wstring>{L"Id"}));
  ASSERT_EQ(MemoNames(), (std::vector<std::wstring>{L"City", L"Summary"}));

  ASSERT_TRUE(Complete(L"SELECT Id, Name AS Who, Notes, City, UPPER(City) AS Summary, Id + 1 AS Next FROM Client"));
  EXPECT_EQ(ItemNames(), (std::vector<std::wstring>{L"Id", L"Who", L"Notes", L"City", L"Summary", L"Next"}));
  // Who became a key and is listed after Id, which keeps its place.
  EXPECT_EQ(KeyNames(), (std::vector<std::wstring>{L"Id", L"Who"}));
  EXPECT_EQ(description->pclGetItem(0)->nGetKeyIndice(), 0);
  EXPECT_EQ(description->pclGetItem(0)->wGetKeyFlags(), GV_KEY_PRIMARY | GV_KEY_UNIQUE | GV_KEY_ASCENDING);
  EXPECT_EQ(description->pclGetItem(1)->nGetKeyIndice(), 1);
  EXPECT_EQ(description->pclGetItem(1)->wGetKeyFlags(), GV_KEY_UNIQUE | GV_KEY_ASCENDING | GV_KEY_IGNORECASE);
  EXPECT_STREQ(description->pclGetItem(1)->pszGetCaption(), L"Client name");
  // Notes became a memo, City stopped being one.
  EXPECT_EQ(MemoNames(), (std::vector<std::wstring>{L"Summary", L"Notes"}));
  EXPECT_EQ(description->pclGetItem(2)->eGVGetItemType(), GV_IT_MEMOTEXTE);
  EXPECT_EQ(description->pclGetItem(3)->eGVGetItemType(), GV_IT_TEXTE);
  EXPECT_EQ(description->pclGetItem(3)->nGetItemSize(), 31);
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(description->pclGetItem(i)->pszGetSourceTableRef(), L"crm_client") << i;
    EXPECT_EQ(description->pclGetItem(i)->nGetExpressionKind(), 0) << i;
  }
  // The computed columns: one completed, one added.
  CGVItemDescription* summary = description->pclGetItem(4);
  EXPECT_EQ(summary->nGetExpressionKind(), 1);
  EXPECT_STREQ(summary->pszGetNameInSource(), L"Summary");
  EXPECT_STREQ(summary->pszGetSourceName(), L"");
  EXPECT_STREQ(summary->pszGetSourceTableRef(), L"");
  EXPECT_EQ(description->pclGetItem(5)->nGetPhysicalIndice(), 5);
  EXPECT_EQ(description->pclGetItem(5)->nGetExpressionKind(), 1);
  EXPECT_EQ(BestName(), L"Id");
  EXPECT_EQ(description->pclGetItem(3)->nGetOffset(0), 4 + 51 + 8);
}

TEST_F(GVDataSourceFromQueryTest, AnItemTheFactoryCannotMakeStopsTheCompletion) {
  ResultColumns statement;
  statement.columns = {Column(L"Id", GV_IT_I4, 4)};
  ASSERT_TRUE(description->bInitDataSourceDescriptionFromStatement(&statement));
  s_pclDriver = nullptr;  // no factory
  const bool completed = Complete(L"SELECT Id, City, Name FROM Client");
  s_pclDriver = driver;
  EXPECT_FALSE(completed);
  EXPECT_EQ(ItemNames(), (std::vector<std::wstring>{L"Id"})) << "the completed item stays";
  EXPECT_EQ(description->pclGetItem(0)->wGetKeyFlags(), GV_KEY_PRIMARY | GV_KEY_UNIQUE | GV_KEY_ASCENDING);
  EXPECT_EQ(error->eGetErrorLevel(), GV_ERRORLEVEL_ERROR) << "out of memory";
  EXPECT_EQ(description->nGetMemoryRecordSize(), 4) << "the record is laid out all the same";
}

TEST_F(GVDataSourceFromQueryTest, WithoutAQueryStructureNothingChanges) {
  Add({L"a", GV_IT_I4, 4});
  ISQLParserInformation* parsed = ovhost::ParseCondition(L"Id > 2", catalog_, L"Client");
  ASSERT_NE(parsed, nullptr);
  auto* info = new CSQLParserInfo(error, parsed, nullptr, 1);
  info->AddRef();
  CallSlot<int>(parsed, 2);
  EXPECT_TRUE(description->bCompleteDescription(info));
  info->nRelease();
  EXPECT_TRUE(description->bCompleteDescription(nullptr));
  EXPECT_EQ(ItemNames(), (std::vector<std::wstring>{L"a"}));
  EXPECT_EQ(description->nGetMemoryRecordSize(), 0) << "not laid out";
}

}  // namespace
