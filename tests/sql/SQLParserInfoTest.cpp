// The driver's snapshot of the host's parse information, over queries the
// stand-in SQL engine parses: the lists and their enumerations, the best,
// unique and key items, ORDER BY lookups, memos, aliases and physical names.
#include <ov/IGVItemDescription.h>

#include <string>

#include "driver/GVError.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVItemDescription.h"
#include "sql/SQLEngineFixture.h"
#include "sql/SQLParserInfo.h"
#include "support/AsciiText.h"

namespace {

// An item description as an old host hands it out: interface version 8.
class OldItemDescription final : public CGVItemDescription {
 public:
  // Nothing else is overridden, so a nullable flag set on this object is still stored; a reader
  // has to look at the version to know not to use it.
  int nGetVersion() override { return 8; }
};

// Shared ground for the snapshot tests. A test describes its tables with AddTable, parses a query
// against catalog_, wraps the result with Snapshot and releases both itself; the fixture owns the
// error object and the item descriptions.
class SQLParserInfoTest : public SQLEngineTest {
 protected:
  void SetUp() override {
    SQLEngineTest::SetUp();
    // Has to follow the base SetUp, so that tables set up there do not mix with the test's own.
    catalog_ = ovhost::SQLCatalog();   // each test describes its own tables
    error_ = new CGVError();
    error_->AddRef();
  }
  void TearDown() override {
    // Gives back the reference AddTable took on each description. Tests release their snapshots
    // and parse objects before this point.
    for (CGVItemDescription* item : items_) item->nRelease();
    error_->nRelease();
    SQLEngineTest::TearDown();
  }

  // A catalog table whose items have descriptions with the given key flags
  // (and NOT NULL when `notNull`).
  struct ItemSpec {
    const wchar_t* name;
    int type;
    // 0 means no key. In these tests a 0x4000 column is preferred to a 0x2000 one as the best
    // item.
    unsigned short keyFlags;
    bool notNull;
    // Defaults to false, so a spec with four values gets a description of the current version.
    bool old = false;
  };
  void AddTable(const wchar_t* name, std::initializer_list<ItemSpec> specs, const wchar_t* physical = L"") {
    ovhost::SQLCatalogTable table{name, physical, nullptr, {}};
    int index = 0;
    for (const ItemSpec& spec : specs) {
      CGVItemDescription* item = spec.old ? new OldItemDescription() : new CGVItemDescription();
      // The catalog entry receives a plain pointer, so the fixture keeps its own reference until
      // TearDown.
      item->AddRef();
      items_.push_back(item);
      // Sizes are fixed per type: 21 for text, 8 for a text memo and 4 for the rest.
      int size = spec.type == GV_IT_TEXTE ? 21 : spec.type == GV_IT_MEMOTEXTE ? 8 : 4;
      EXPECT_TRUE(item->bInit(spec.name, name, spec.name, 1, size, spec.type, index++, spec.keyFlags ? 0 : -1,
                              spec.keyFlags, 0, 0, nullptr, nullptr));
      // The spec says NOT NULL and the description stores nullable, hence the negation.
      item->SetNullable(!spec.notNull);
      // The catalog has its own type numbers beside the description's. Memos and automatic
      // identifiers get distinct ones; the other types, text included, share 5 here.
      int zbType = spec.type == GV_IT_MEMOTEXTE ? 15 : spec.type == GV_IT_IDAUTO ? 24 : 5;
      table.items.push_back({spec.name, zbType, size, item});
    }
    catalog_.AddTable(table);
  }

  // The snapshot is returned with one reference, which the caller gives back with nRelease. A
  // conditionOnly of 1 makes it leave out GROUP BY, ORDER BY and HAVING.
  CSQLParserInfo* Snapshot(ISQLParserInformation* info, int conditionOnly = 0,
                           IGVQueryParametersValue* values = nullptr) {
    auto* snapshot = new CSQLParserInfo(error_, info, values, conditionOnly);
    snapshot->AddRef();
    return snapshot;
  }

  CGVError* error_ = nullptr;
  std::vector<CGVItemDescription*> items_;
};

std::wstring OutputName(IInfoRubrique* item) { return item != nullptr ? item->pszGetOutputName() : L"<none>"; }

// Code and Mail are keys too and stand before Id, so a search that took the first match would
// fail. Id wins as the one that is both unique and NOT NULL, and it then answers for the unique
// and the key item as well.
TEST_F(SQLParserInfoTest, OneTableFindsItsUniqueNotNullKeyAsBestItem) {
  AddTable(L"Person", {{L"Code", GV_IT_I4, 0x2000, false},
                       {L"Mail", GV_IT_TEXTE, 0x4000, false},
                       {L"Id", GV_IT_I4, 0x8000, true},
                       {L"Bio", GV_IT_MEMOTEXTE, 0, false}});
  ISQLParserInformation* info = Parse(L"SELECT Code, Mail, Id, Bio, Code + 1 AS Next FROM Person WHERE Id > 2");
  ASSERT_NE(info, nullptr);
  CSQLParserInfo* p = Snapshot(info);
  Release(info);   // the snapshot holds its own reference
  EXPECT_EQ(p->nGetQueryType(), SQLQUERY_SELECT);
  EXPECT_EQ(p->nGetFichierFromNbr(), 1);
  EXPECT_EQ(p->nGetRubriqueOUTNbr(), 5);
  EXPECT_EQ(OutputName(p->piGetKeyItemNoRef()), L"Id");
  EXPECT_EQ(OutputName(p->piGetUniqueItemNoRef()), L"Id");
  EXPECT_EQ(OutputName(p->piGetUniqueNotNullItemNoRef()), L"Id");
  EXPECT_EQ(std::wstring(p->pszGetBestParseItem()), L"Id");
  EXPECT_EQ(p->pszGetOrderByItem(), nullptr);
  // Indexes are zero-based: 2 is Id, 1 is Mail, which is unique but nullable, and 4 is Code + 1.
  EXPECT_TRUE(p->bRubriqueUniqueNotNull(p->piGetRubriqueOUT(2)));
  EXPECT_FALSE(p->bRubriqueUniqueNotNull(p->piGetRubriqueOUT(1)));
  EXPECT_TRUE(p->bRubriqueUnique(p->piGetRubriqueOUT(1)));
  EXPECT_FALSE(p->bRubriqueUnique(p->piGetRubriqueOUT(4)));   // an expression
  EXPECT_NE(p->piGetWhereTreeNoRef(), nullptr);
  EXPECT_TRUE(p->bZOperationAllowed() == FALSE);              // the expression belongs to no table
  // Five items give the indexes 0 to 4; an index beyond either end answers null.
  EXPECT_EQ(p->piGetRubriqueOUT(5), nullptr);
  EXPECT_EQ(p->piGetRubriqueOUT(-1), nullptr);
  // Memos: a plain item answers with the column's flag, an expression from its tree.
  EXPECT_TRUE(p->bRubriqueSourceIsMemo(L"Bio", TRUE));
  EXPECT_FALSE(p->bRubriqueSourceIsMemo(L"Next", TRUE));
  EXPECT_FALSE(p->bRubriqueSourceIsMemo(L"Unknown", TRUE));
  p->nRelease();
}

// Each query drops the previous winner: U is unique, D is a plain key, and A is left as the first
// item. The last query shows that an ORDER BY item comes before a unique one.
TEST_F(SQLParserInfoTest, WithoutUniqueNotNullTheUniqueThenTheKeyThenTheFirstItem) {
  AddTable(L"T", {{L"A", GV_IT_I4, 0, false}, {L"D", GV_IT_I4, 0x2000, false}, {L"U", GV_IT_I4, 0x4000, false}});
  const struct {
    const wchar_t* query;
    const wchar_t* best;
  } cases[] = {
      {L"SELECT A, D, U FROM T", L"U"},
      {L"SELECT A, D FROM T", L"D"},
      {L"SELECT A FROM T", L"A"},
      {L"SELECT A, U FROM T ORDER BY A DESC", L"A"},
  };
  for (const auto& c : cases) {
    ISQLParserInformation* info = Parse(c.query);
    ASSERT_NE(info, nullptr);
    CSQLParserInfo* p = Snapshot(info);
    EXPECT_EQ(std::wstring(p->pszGetBestParseItem()), c.best) << AsciiNarrow(c.query);
    p->nRelease();
    Release(info);
  }
}

// Both tables have a unique NOT NULL key, yet with two FROM entries neither is used, and the best
// item comes from ORDER BY.
TEST_F(SQLParserInfoTest, TwoTablesFindNoKeyAndBrowseByTheOrderByItem) {
  AddTable(L"Client", {{L"Id", GV_IT_I4, 0x8000, true}, {L"Name", GV_IT_TEXTE, 0, false}});
  AddTable(L"Orders", {{L"OrderId", GV_IT_I4, 0x8000, true}, {L"ClientId", GV_IT_I4, 0x2000, false}});
  ISQLParserInformation* info =
      Parse(L"SELECT c.Id, c.Name, o.OrderId FROM Client c JOIN Orders o ON o.ClientId = c.Id ORDER BY c.Name DESC");
  ASSERT_NE(info, nullptr);
  CSQLParserInfo* p = Snapshot(info);
  EXPECT_EQ(p->nGetFichierFromNbr(), 2);
  EXPECT_EQ(p->piGetUniqueItemNoRef(), nullptr);
  EXPECT_EQ(p->piGetKeyItemNoRef(), nullptr);
  EXPECT_EQ(std::wstring(p->pszGetOrderByItem()), L"Name");
  EXPECT_EQ(std::wstring(p->pszGetBestParseItem()), L"Name");
  // ORDER BY lookups by output name, or by original name and table.
  EXPECT_NE(p->piGetRubriqueClauseOrder(L"Name", L"", L""), nullptr);
  // No output item is called Other, so the match is made on the original column and table. Case is
  // ignored, and the table is given by its real name, not its alias.
  EXPECT_NE(p->piGetRubriqueClauseOrder(L"Other", L"name", L"CLIENT"), nullptr);
  // The column matches but belongs to Client, so the table has to match too.
  EXPECT_EQ(p->piGetRubriqueClauseOrder(L"Other", L"Name", L"Orders"), nullptr);
  EXPECT_EQ(p->piEnumRubriqueClauseOrder(1)->eGetSensTri(), SENSTRI_DESCENDING);
  // Aliases.
  IGVDataSourceDescription* description = reinterpret_cast<IGVDataSourceDescription*>(1);
  EXPECT_EQ(p->bIsTableAlias(L"c", &description), 1);
  EXPECT_EQ(description, reinterpret_cast<IGVDataSourceDescription*>(1));
  EXPECT_EQ(p->bIsTableAlias(L"Client", &description), 0);
  EXPECT_EQ(description, nullptr);   // the catalog gives no description
  EXPECT_EQ(OutputName(p->piGetInfoRubriqueFromAlias(L"o", L"orderid")), L"OrderId");
  // OrderId is in the output but comes from o, so asking for it under c finds nothing. An empty
  // alias, as in the next check, searches without regard to the table.
  EXPECT_EQ(p->piGetInfoRubriqueFromAlias(L"c", L"OrderId"), nullptr);
  EXPECT_EQ(OutputName(p->piGetInfoRubriqueFromAlias(L"", L"NAME")), L"Name");
  EXPECT_FALSE(p->bQueryContainIdAuto());   // two tables
  p->nRelease();
  Release(info);
}

// The query has two output items, so position 5 points at none of them. The snapshot then has no
// ORDER BY item, and the key K is chosen over the first item A.
TEST_F(SQLParserInfoTest, AnOrderByOutsideTheSelectListLeavesTheChoiceToTheKeys) {
  AddTable(L"T", {{L"A", GV_IT_I4, 0, false}, {L"K", GV_IT_I4, 0x2000, false}});
  ISQLParserInformation* info = Parse(L"SELECT A, K FROM T ORDER BY 5");
  ASSERT_NE(info, nullptr);
  CSQLParserInfo* p = Snapshot(info);
  EXPECT_EQ(p->pszGetOrderByItem(), nullptr);
  EXPECT_EQ(std::wstring(p->pszGetBestParseItem()), L"K");
  p->nRelease();
  Release(info);
}

TEST_F(SQLParserInfoTest, EnumerationsStartOnlyWhenRestarted) {
  AddTable(L"T", {{L"A", GV_IT_I4, 0, false}, {L"B", GV_IT_I4, 0, false}});
  ISQLParserInformation* info = Parse(L"SELECT A, B, COUNT(*) FROM T GROUP BY A, B HAVING COUNT(*) > 1 ORDER BY A");
  ASSERT_NE(info, nullptr);
  CSQLParserInfo* p = Snapshot(info);
  // Before a first call with 1, a call with 0 answers null instead of starting at the first entry.
  EXPECT_EQ(p->piEnumRubriqueOUT(0), nullptr);
  EXPECT_EQ(p->piEnumFichierFrom(0), nullptr);
  EXPECT_EQ(p->piEnumRubriqueClauseGroupe(0), nullptr);
  EXPECT_EQ(OutputName(p->piEnumRubriqueOUT(1)), L"A");
  EXPECT_EQ(OutputName(p->piEnumRubriqueOUT(0)), L"B");
  EXPECT_NE(p->piEnumRubriqueOUT(0), nullptr);
  // Asked twice on purpose: past the end the enumeration stays at null and does not wrap round to
  // A.
  EXPECT_EQ(p->piEnumRubriqueOUT(0), nullptr);
  EXPECT_EQ(p->piEnumRubriqueOUT(0), nullptr);
  IInfoGroupe* group = p->piEnumRubriqueClauseGroupe(1);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(std::wstring(group->pszGetNomRubriqueAlias()), L"A");
  EXPECT_NE(p->piEnumRubriqueClauseGroupe(0), nullptr);
  EXPECT_EQ(p->piEnumRubriqueClauseGroupe(0), nullptr);
  EXPECT_NE(p->piGetRubriqueClauseGroupe(L"b"), nullptr);
  EXPECT_NE(p->piGetHavingTreeNoRef(), nullptr);
  EXPECT_FALSE(p->bZOperationAllowed());
  // The GROUP BY copies outlive the host's objects.
  p->AddRef();
  Release(info);
  EXPECT_EQ(std::wstring(p->piEnumRubriqueClauseGroupe(1)->pszGetNomTable()), L"T");
  p->nRelease();
  p->nRelease();
}

TEST_F(SQLParserInfoTest, AConditionKeepsNoGroupOrderNorHaving) {
  AddTable(L"T", {{L"A", GV_IT_I4, 0, false}});
  ISQLParserInformation* info = Parse(L"SELECT A, COUNT(*) FROM T GROUP BY A HAVING COUNT(*) > 1 ORDER BY A");
  ASSERT_NE(info, nullptr);
  // The text has all three clauses, so the null answers come from the flag and not from the query.
  CSQLParserInfo* p = Snapshot(info, 1);
  EXPECT_EQ(p->piEnumRubriqueClauseGroupe(1), nullptr);
  EXPECT_EQ(p->piEnumRubriqueClauseOrder(1), nullptr);
  EXPECT_EQ(p->piGetHavingTreeNoRef(), nullptr);
  p->nRelease();
  Release(info);

  ovhost::SQLParseError error;
  info = ovhost::ParseCondition(L"A = 1", catalog_, L"T", nullptr, &error);
  ASSERT_NE(info, nullptr);
  p = Snapshot(info, 1);
  // A parsed condition has no FROM entries and no query text, but its tree is still available.
  EXPECT_EQ(p->nGetFichierFromNbr(), 0);
  EXPECT_EQ(p->pszGetRequete(), nullptr);
  EXPECT_NE(p->piGetWhereTreeNoRef(), nullptr);
  p->nRelease();
  Release(info);
}

// U is described as NOT NULL and Auto is not, yet Auto is found: for version 8 the flag does not
// count and the automatic identifier type does. Auto is also the unique item although U comes
// first, as the unique NOT NULL item takes that place too.
TEST_F(SQLParserInfoTest, AVersion8DescriptionIsNotNullOnlyForAutomaticIdentifiers) {
  AddTable(L"Old", {{L"U", GV_IT_I4, 0x4000, true, true}, {L"Auto", GV_IT_IDAUTO, 0x4000, false, true}});
  ISQLParserInformation* info = Parse(L"SELECT U, Auto FROM Old");
  ASSERT_NE(info, nullptr);
  CSQLParserInfo* p = Snapshot(info);
  EXPECT_EQ(OutputName(p->piGetUniqueNotNullItemNoRef()), L"Auto");
  EXPECT_EQ(OutputName(p->piGetUniqueItemNoRef()), L"Auto");
  EXPECT_TRUE(p->bQueryContainIdAuto());
  p->nRelease();
  Release(info);
}

TEST_F(SQLParserInfoTest, PhysicalNamesAreCopiesTheCallerOwns) {
  AddTable(L"Client", {{L"Id", GV_IT_I4, 0x8000, true}}, L"crm_client");
  AddTable(L"Plain", {{L"Id", GV_IT_I4, 0x8000, true}});
  ISQLParserInformation* info = Parse(L"SELECT Id FROM Client");
  ASSERT_NE(info, nullptr);
  CSQLParserInfo* p = Snapshot(info);
  // Both answers are kept while a second one is fetched; a buffer shared between calls would turn
  // the first into the empty name of Plain.
  CTString first = p->pszGetPhysicalName(L"Client");
  CTString second = p->pszGetPhysicalName(L"Plain");
  EXPECT_EQ(std::wstring(first.pszGet()), L"crm_client") << "a later call never changes an earlier answer";
  EXPECT_EQ(second.nTaille(), 0);
  // The cast picks the overload taking a name; a bare nullptr would fit the one taking an output
  // item as well. A null name gives an empty text.
  EXPECT_EQ(p->pszGetPhysicalName(static_cast<const wchar_t*>(nullptr)).nTaille(), 0);
  EXPECT_EQ(std::wstring(p->pszGetPhysicalName(p->piGetRubriqueOUT(0)).pszGet()), L"crm_client");
  p->nRelease();
  Release(info);
}

TEST_F(SQLParserInfoTest, DatabaseTableNamesOfTheFromEntries) {
  auto* client = new CGVDataSourceDescription(nullptr, error_);
  // The test's own reference. The last line expects its release to bring the count to 0, so
  // whoever else took a reference must have returned it by then.
  client->AddRef();
  client->SetDBName(L"crm_client");
  catalog_.AddTable({L"Client", L"", client, {{L"Id", 24, 8, nullptr}}});
  catalog_.AddTable({L"Orders", L"", nullptr, {{L"ClientId", 24, 8, nullptr}}});
  ISQLParserInformation* info = Parse(L"SELECT c.Id FROM Orders o JOIN Client c ON c.Id = o.ClientId");
  ASSERT_NE(info, nullptr);
  CSQLParserInfo* p = Snapshot(info);
  ASSERT_EQ(p->nGetFichierFromNbr(), 2);
  // Entries follow the text: Orders is 0 and Client is 1. A missing description and an index out
  // of range both give an empty name.
  EXPECT_EQ(std::wstring(p->csGetFichierFrom_DBTableName(1).pszGet()), L"crm_client");
  EXPECT_EQ(p->csGetFichierFrom_DBTableName(0).nTaille(), 0) << "the host has no description of Orders";
  EXPECT_EQ(p->csGetFichierFrom_DBTableName(2).nTaille(), 0) << "no such entry";
  EXPECT_EQ(p->csGetFichierFrom_DBTableName(-1).nTaille(), 0);
  EXPECT_EQ(client->nGetExternalRef(), 0) << "every description the host handed out was given back";
  p->nRelease();
  Release(info);
  EXPECT_EQ(client->nRelease(), 0);
}

TEST_F(SQLParserInfoTest, AResultSetLimitIsWorkedOutOncePerQuery) {
  AddTable(L"T", {{L"A", GV_IT_I4, 0, false}});
  ISQLParserInformation* limited = Parse(L"SELECT A FROM T ORDER BY A LIMIT 5");
  // LIMIT appears here as a quoted alias and a 5 ends the text, so a plain search for the word
  // would give the wrong answer.
  ISQLParserInformation* inner = Parse(L"SELECT A AS \"LIMIT\" FROM T WHERE A > 5");
  ASSERT_NE(limited, nullptr);
  ASSERT_NE(inner, nullptr);
  CSQLParserInfo* p = Snapshot(limited);
  EXPECT_TRUE(p->bQueryResultsetLimited(nullptr));
  // The second call must repeat the first answer, now that the result has been worked out.
  EXPECT_TRUE(p->bQueryResultsetLimited(nullptr));
  // Set puts another query into the same snapshot, and the remembered answer must not survive it.
  // The test keeps its own references to both parse objects and releases them at the end.
  p->Set(inner, nullptr, 0);
  EXPECT_FALSE(p->bQueryResultsetLimited(nullptr)) << "a new query is looked at again; a quoted LIMIT is a name";
  p->Set(nullptr, nullptr, 0);
  EXPECT_FALSE(p->bQueryResultsetLimited(nullptr)) << "no query";
  p->nRelease();
  Release(limited);
  Release(inner);
}

TEST_F(SQLParserInfoTest, BindValuesAreHeldAndHandedOutWithAReference) {
  AddTable(L"T", {{L"A", GV_IT_I4, 0, false}});
  ovhost::QueryParameters* values = ovhost::QueryParameters::Create();
  values->SetPrepared(1);
  ISQLParserInformation* info = Parse(L"SELECT A FROM T WHERE A = :p", values);
  ASSERT_NE(info, nullptr);
  // Read after parsing, because the parse object and the marker hold references of their own. The
  // snapshot then adds one, and piGetUserBindVariable adds another that the caller must give back.
  int before = values->References();
  CSQLParserInfo* p = Snapshot(info, 0, values);
  EXPECT_EQ(values->References(), before + 1);
  EXPECT_EQ(p->bZPrepareRequeteCalled(), 1);
  IGVQueryParametersValue* handed = p->piGetUserBindVariable();
  EXPECT_EQ(handed, values);
  EXPECT_EQ(values->References(), before + 2);
  handed->nExternalRelease();
  p->nRelease();
  EXPECT_EQ(values->References(), before);
  Release(info);
  values->nExternalRelease();
}

// The numbers are expression kinds, mostly taken at the edges of a range: 27 and 31 are aggregates
// and 32 is not; 6 to 8 are functions while 5 and 9 are not. Kind 34, which the engine gives to IS
// NOT NULL, counts as a function, as does 42, its kind for upper.
TEST_F(SQLParserInfoTest, FunctionAndAggregateKinds) {
  EXPECT_TRUE(CSQLParserInfo::s_bIsGroupmentColumn(27));
  EXPECT_TRUE(CSQLParserInfo::s_bIsGroupmentColumn(31));
  EXPECT_FALSE(CSQLParserInfo::s_bIsGroupmentColumn(32));
  for (int kind : {6, 7, 8, 27, 34, 42, 150, 170}) EXPECT_TRUE(CSQLParserInfo::s_bIsFunction(kind)) << kind;
  for (int kind : {5, 9, 26, 32, 33, 40, 47, 49, 58, 67, 73, 96, 104, 109, 135, 149, 152, 163, 169, 171}) {
    EXPECT_FALSE(CSQLParserInfo::s_bIsFunction(kind)) << kind;
  }
}

}  // namespace
