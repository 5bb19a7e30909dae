// Data source descriptions: the host-facing slots called by raw position
// (versions, placeholders, the overload order of piGVGetItem, lookups by
// index out of range), naming and placing of items and keys, the record
// layout, the default browse item, compatibility, the builder from a
// statement's result columns and the builder from the database, both over a
// small statement double, and cloning.
#include <gtest/gtest.h>
#include <ovhost/CallSlot.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/DataSourceDescriptionFixture.h"

namespace {

using ovhost::CallSlot;

// The three items are chosen so that the counts differ: three items, two keys and one memo. A slot
// that answered for the wrong list would give a wrong number or name.
TEST_F(GVDataSourceDescriptionTest, HostReadsTheSlotsByPosition) {
  description->SetLogicalName(L"orders");
  description->SetDBName(L"db_orders");
  Add({L"Id", GV_IT_I4, 4, GV_KEY_PRIMARY});
  Add({L"Note", GV_IT_MEMOTEXTE, 8});
  Add({L"Name", GV_IT_TEXTE, 21, GV_KEY_DUPLICATES});
  description->UpdateRecordSize();
  // The cast to the interface must come before the pointer loses its type: the slot numbers count
  // from the interface's table, and a void pointer can no longer be adjusted to the right base.
  void* host = static_cast<IGVDataSourceDescription*>(description);

  EXPECT_EQ(CallSlot<int>(host, 0), 6);
  EXPECT_EQ(CallSlot<int>(host, 1), 1);
  EXPECT_EQ(CallSlot<int>(host, 2), -1);
  EXPECT_EQ(CallSlot<int>(host, 3), -1);
  CallSlot<void>(host, 4);
  CallSlot<void>(host, 5);
  EXPECT_EQ(description->nGetExternalRef(), 1);
  EXPECT_EQ(CallSlot<int>(host, 6), 0);
  EXPECT_EQ(CallSlot<int>(host, 6), 0) << "a release at 0 changes nothing";
  // Outside references are counted apart from inside ones, so bringing the outside count to 0
  // leaves the inside reference in place.
  EXPECT_EQ(description->nGetRef(), 1);
  EXPECT_STREQ(CallSlot<const wchar_t*>(host, 7), L"orders");
  EXPECT_STREQ(CallSlot<const wchar_t*>(host, 8), L"orders");
  EXPECT_STREQ(CallSlot<const wchar_t*>(host, 9), L"");
  // 4 bytes for the integer, 8 for the memo and 21 for the text. No composite key is present, so
  // the disk and memory sizes agree.
  EXPECT_EQ(CallSlot<int>(host, 10), 33);
  CallSlot<void>(host, 11);
  EXPECT_EQ(CallSlot<int>(host, 12), 3);
  EXPECT_EQ(CallSlot<int>(host, 13), 2);
  EXPECT_EQ(CallSlot<int>(host, 14), 1);
  EXPECT_EQ(CallSlot<int>(host, 15), 3);
  // Slot 16 looks up by name, slot 17 by index: the overloads in this order.
  auto* byName = CallSlot<IGVItemDescription*>(host, 16, L"NAME");
  ASSERT_NE(byName, nullptr);
  EXPECT_STREQ(byName->pszGetName(), L"Name");
  EXPECT_EQ(description->pclGetItem(2)->nGetExternalRef(), 3) << "items, keys and the caller";
  // The lookups through these slots hand the item out with an outside reference for the caller,
  // which has to be given back once the item has been read.
  byName->nExternalRelease();
  EXPECT_EQ(CallSlot<IGVItemDescription*>(host, 16, L"missing"), nullptr);
  auto* byIndex = CallSlot<IGVItemDescription*>(host, 17, 1);
  ASSERT_NE(byIndex, nullptr);
  EXPECT_STREQ(byIndex->pszGetName(), L"Note");
  byIndex->nExternalRelease();
  // The index counts within the list of keys: key 1 is item 2, as the memo between the two keys is
  // not one. The memo slot below likewise finds item 1 at index 0.
  auto* key = CallSlot<IGVItemDescription*>(host, 18, 1);
  ASSERT_NE(key, nullptr);
  EXPECT_STREQ(key->pszGetName(), L"Name");
  key->nExternalRelease();
  auto* memo = CallSlot<IGVItemDescription*>(host, 19, 0);
  ASSERT_NE(memo, nullptr);
  EXPECT_STREQ(memo->pszGetName(), L"Note");
  memo->nExternalRelease();
  // Each list is tried just below 0 and at its own count, the first index past its end: 3 for
  // items, 2 for keys and 1 for memos. The answer is null, with no error reported.
  for (int outside : {-1, 3, 1000}) EXPECT_EQ(CallSlot<void*>(host, 17, outside), nullptr) << outside;
  for (int outside : {-1, 2}) EXPECT_EQ(CallSlot<void*>(host, 18, outside), nullptr) << outside;
  for (int outside : {-1, 1}) EXPECT_EQ(CallSlot<void*>(host, 19, outside), nullptr) << outside;
  EXPECT_EQ(CallSlot<int>(host, 20), 1);
  EXPECT_STREQ(CallSlot<const wchar_t*>(host, 21), L"db_orders");
  // The primary key wins as the default browse item over the key with duplicates.
  auto* best = CallSlot<IGVItemDescription*>(host, 22);
  ASSERT_NE(best, nullptr);
  EXPECT_STREQ(best->pszGetName(), L"Id");
  best->nExternalRelease();
  for (int slot : {23, 24, 25}) EXPECT_STREQ(CallSlot<const wchar_t*>(host, slot), L"") << slot;
  EXPECT_STREQ(CallSlot<const wchar_t*>(host, 26), L"shop");
  EXPECT_EQ(CallSlot<const wchar_t*>(host, 27), nullptr);
  EXPECT_EQ(CallSlot<const wchar_t*>(host, 28), nullptr);
  EXPECT_EQ(CallSlot<int>(host, 29), 1);
  // These slots have nothing to return; they need only come back without reporting an error, which
  // the last check of this test covers. The loop stops at 39 because the next two are the
  // destructors, and calling one would destroy the object still in use.
  for (int slot = 30; slot <= 39; ++slot) CallSlot<void>(host, slot);
  // The class's own slots after the two destructors.
  EXPECT_EQ(CallSlot<int>(host, 42), 33);
  auto* found = CallSlot<CGVItemDescription*>(host, 43, L"name  ", 3);
  ASSERT_NE(found, nullptr);
  found->nExternalRelease();
  CTString made;
  CallSlot<void>(host, 45, &made, L"Code", 12);
  EXPECT_STREQ(made.pszGet(), L"Code12");
  EXPECT_EQ(error->dwGetErrorId(), 0u) << "nothing above reported an error";
}

TEST_F(GVDataSourceDescriptionTest, NamesNamelessAndTakenItems) {
  // A nameless item is called Expr followed by 1000 plus the sub-item count. That count is still 0
  // before the record is laid out, so the second one also starts from Expr1000, finds it taken and
  // gets a 2 added.
  Add({L"", GV_IT_I4, 4});
  Add({nullptr, GV_IT_I4, 4});
  Add({L"CODE", GV_IT_I4, 4});
  // Taken names are compared without regard to case. Code meets CODE and becomes Code2; code then
  // finds both code and code2 taken and becomes code3. The item that really asks for Code2 comes
  // too late and ends as Code22.
  Add({L"Code", GV_IT_I4, 4});
  Add({L"code", GV_IT_I4, 4});
  Add({L"Code2", GV_IT_I4, 4});
  EXPECT_EQ(ItemNames(), (std::vector<std::wstring>{L"Expr1000", L"Expr10002", L"CODE", L"Code2", L"code3",
                                                     L"Code22"}));
  // Laying out counts six sub-items, one for each item so far, so the next nameless item starts
  // from 1006.
  description->UpdateRecordSize();
  Add({L"", GV_IT_I4, 4});
  EXPECT_EQ(ItemNames().back(), L"Expr1006") << "named from the sub-item count once laid out";
}

TEST_F(GVDataSourceDescriptionTest, PlacesItemsAndKeysByTheirIndexes) {
  Add({L"A", GV_IT_I4, 4});
  Add({L"B", GV_IT_I4, 4});
  // The last value is the physical index wanted: 0 puts the item in front, and the items behind it
  // must be renumbered, which the loop below checks.
  AddOwn({L"First", GV_IT_I4, 4, 0, 0});
  EXPECT_EQ(ItemNames(), (std::vector<std::wstring>{L"First", L"A", L"B"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(description->pclGetItem(i)->nGetPhysicalIndice(), i);

  // The two -1 values ask for no particular place in the item list or the key list, so these go to
  // the end of both. K0 also goes last among the items but takes key index 0, pushing K1 and K2
  // back by one.
  AddOwn({L"K1", GV_IT_I4, 4, GV_KEY_UNIQUE, -1, -1});
  AddOwn({L"K2", GV_IT_I4, 4, GV_KEY_UNIQUE, -1, -1});
  AddOwn({L"K0", GV_IT_I4, 4, GV_KEY_DUPLICATES, -1, 0});
  EXPECT_EQ(KeyNames(), (std::vector<std::wstring>{L"K0", L"K1", L"K2"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(description->pclGetKey(i)->nGetKeyIndice(), i);

  // Making an item a key lists it; a primary item is left as it is.
  ASSERT_TRUE(description->_bSetKeyType(L"a", GV_KEY_DUPLICATES));
  EXPECT_EQ(KeyNames().back(), L"A");
  EXPECT_EQ(description->pclGetItem(1)->nGetKeyIndice(), 3);
  // The same item as above, now by its index. The new flags replace the old ones, and the item
  // keeps its single entry in the key list.
  ASSERT_TRUE(description->_bSetKeyType(1, GV_KEY_UNIQUE));
  EXPECT_EQ(description->pclGetItem(1)->wGetKeyFlags(), GV_KEY_UNIQUE);
  EXPECT_EQ(description->nGetNumKeys(), 4) << "listed once";
  EXPECT_FALSE(description->_bSetKeyType(99, GV_KEY_UNIQUE));
  // The error raised by the failed lookup below carries this name as its table name, so it has to
  // be set first.
  description->SetDBName(L"db_t");
  EXPECT_FALSE(description->_bSetKeyType(L"nothing", GV_KEY_UNIQUE));
  EXPECT_EQ(error->dwGetErrorId(), 26u);
  EXPECT_STREQ(error->pszGetLogicalTableName(), L"db_t");
  EXPECT_STREQ(error->pszGetItemName(), L"nothing");
}

// In the first row the composite key starts at 15, behind the 4 and 11 bytes of the plain items,
// and its 15 bytes count in memory only: 15 on disk, 30 in memory. In the second, the array of
// three 2-byte numbers takes 6 bytes and sub-items 0 to 2, and the memo takes 8 bytes whatever
// size was given: 6 + 22 + 8 = 36.
TEST_F(GVDataSourceDescriptionTest, LaysTheRecordOut) {
  const struct {
    std::vector<ItemSpec> items;
    std::vector<int> offsets, subItems;
    int disk, memory, subItemCount;
  } rows[] = {
      {{{L"a", GV_IT_I4, 4}, {L"b", GV_IT_TEXTE, 11}, {L"k", GV_IT_BINAIRE, 15, GV_KEY_COMPOSED | GV_KEY_UNIQUE}},
       {0, 4, 15}, {0, 1, 2}, 15, 30, 3},
      {{{L"a", GV_IT_I2, 2, 0, -1, -1, 3}, {L"b", GV_IT_UNICODE, 22}, {L"m", GV_IT_MEMOBINAIRE, 99}},
       {0, 6, 28}, {0, 3, 4}, 36, 36, 5},
      {{}, {}, {}, 0, 0, 0},
  };
  for (const auto& row : rows) {
    // Each row starts from a fresh description, as items of an earlier row would shift the
    // offsets. The reference taken by AddRef is the one the next release gives back.
    description->nRelease();
    description = driver->pclAllocDataSourceDescription(connection, error);
    description->AddRef();
    for (const ItemSpec& spec : row.items) Add(spec);
    description->UpdateRecordSize();
    for (size_t i = 0; i < row.items.size(); ++i) {
      EXPECT_EQ(description->pclGetItem(static_cast<int>(i))->nGetOffset(0), row.offsets[i]) << i;
      EXPECT_EQ(description->pclGetItem(static_cast<int>(i))->nGetSubItemRecordIndice(0), row.subItems[i]) << i;
    }
    EXPECT_EQ(description->nGetDiskRecordSize(), row.disk);
    EXPECT_EQ(description->nGetMemoryRecordSize(), row.memory);
    EXPECT_EQ(description->nGetNumSubItems(), row.subItemCount);
  }
}

// The order of preference is a primary key, a unique key that cannot be null, another unique key,
// then whatever key there is; among equals the first listed wins. The rows put the better key last
// where rank must beat position.
TEST_F(GVDataSourceDescriptionTest, ChoosesTheDefaultBrowseItem) {
  struct Key {
    const wchar_t* name;
    unsigned short flags;
    bool notNull;
  };
  const struct {
    std::vector<Key> keys;
    const wchar_t* want;
  } rows[] = {
      {{{L"u", GV_KEY_UNIQUE, false}, {L"un", GV_KEY_UNIQUE, true}, {L"p", GV_KEY_PRIMARY, true}}, L"p"},
      {{{L"u", GV_KEY_UNIQUE, false}, {L"un", GV_KEY_UNIQUE, true}}, L"un"},
      {{{L"d", GV_KEY_DUPLICATES, false}, {L"u", GV_KEY_UNIQUE, false}}, L"u"},
      {{{L"d1", GV_KEY_DUPLICATES, false}, {L"d2", GV_KEY_DUPLICATES, false}}, L"d1"},
      {{{L"un", GV_KEY_UNIQUE, true}, {L"un2", GV_KEY_UNIQUE, true}}, L"un"},
  };
  for (const auto& row : rows) {
    description->nRelease();
    description = driver->pclAllocDataSourceDescription(connection, error);
    description->AddRef();
    // This item comes first in the record but is no key, so it must not be chosen while a key
    // exists.
    Add({L"plain", GV_IT_I4, 4});
    for (const Key& key : row.keys) {
      CGVItemDescription* item = AddOwn({key.name, GV_IT_I4, 4, key.flags});
      // The flag is set after the item was added, so the choice has to be worked out when it is
      // asked for, not while items are being added.
      item->SetNullable(!key.notNull);
    }
    EXPECT_EQ(BestName(), row.want);
    EXPECT_EQ(BestName(), row.want) << "kept once computed";
  }
  description->nRelease();
  description = driver->pclAllocDataSourceDescription(connection, error);
  description->AddRef();
  // An answer of no item is not kept: once items are added below, the same question finds one.
  EXPECT_EQ(BestName(), L"<none>");
  Add({L"memo", GV_IT_MEMOTEXTE, 8});
  Add({L"second", GV_IT_I4, 4});
  EXPECT_EQ(BestName(), L"second") << "without keys, the first item that is not a memo";
  // An explicit choice overrides the one already computed, and may even be a memo, which the
  // automatic choice passes over.
  description->_SetBestParseItem(L"memo");
  EXPECT_EQ(BestName(), L"memo");
}

TEST_F(GVDataSourceDescriptionTest, LooksItemsUpIgnoringCaseAccentsAndTrailingSpaces) {
  Add({L"Name", GV_IT_TEXTE, 21});
  Add({L"Prénom", GV_IT_TEXTE, 21});
  // The lookup by this method takes no reference, so there is nothing to release, unlike the key
  // lookup at the end of this test.
  EXPECT_NE(description->pclGVGetItemNoRef(L"NAME", GV_LOOKUP_PLAIN), nullptr);
  EXPECT_NE(description->pclGVGetItemNoRef(L"prenom", GV_LOOKUP_PLAIN), nullptr);
  EXPECT_EQ(description->pclGVGetItemNoRef(L"Name  ", GV_LOOKUP_PLAIN), nullptr);
  EXPECT_NE(description->pclGVGetItemNoRef(L"Name  ", GV_LOOKUP_IGNORESPACES), nullptr);
  // Ignoring spaces must not turn into matching a prefix: only spaces may make up the difference
  // in length.
  EXPECT_EQ(description->pclGVGetItemNoRef(L"Nam", GV_LOOKUP_IGNORESPACES), nullptr);
  EXPECT_EQ(description->pclGVGetItemNoRef(nullptr, GV_LOOKUP_PLAIN), nullptr);
  description->_bSetKeyType(L"Name", GV_KEY_UNIQUE);
  // The key lookup ignores case and trailing spaces without being given a flag, and it searches
  // the keys only, so an item that exists but is no key is not found.
  IGVItemDescription* key = description->piGVGetKey(L"name ");
  ASSERT_NE(key, nullptr);
  key->nExternalRelease();
  EXPECT_EQ(description->piGVGetKey(L"Prénom"), nullptr) << "not a key";
}

TEST_F(GVDataSourceDescriptionTest, CompatibilityNamesTheFirstMissingItem) {
  description->SetLogicalName(L"mine");
  Add({L"a", GV_IT_I4, 4});
  Add({L"b", GV_IT_I4, 4});
  CGVDataSourceDescription* other = driver->pclAllocDataSourceDescription(connection, error);
  other->AddRef();
  // The check runs one way: the items of the other description are looked for in this one. "A "
  // matches a despite its case and trailing space, and b, which the other lacks, raises no
  // objection.
  other->bAddItem(L"A ", L"", L"", 1, 4, GV_IT_I4, -1, -1, 0, 0, 0);
  other->bAddItem(L"both", L"", L"", 1, 8, GV_IT_BINAIRE, -1, -1, GV_KEY_COMPOSED | GV_KEY_UNIQUE, 0, 0);
  EXPECT_TRUE(description->bAreDescriptionCompatible(other)) << "a composite key needs no counterpart";
  EXPECT_EQ(error->dwGetErrorId(), 0u);
  other->bAddItem(L"c", L"", L"", 1, 4, GV_IT_I4, -1, -1, 0, 0, 0);
  other->bAddItem(L"d", L"", L"", 1, 4, GV_IT_I4, -1, -1, 0, 0, 0);
  EXPECT_FALSE(description->bAreDescriptionCompatible(other));
  EXPECT_EQ(error->dwGetErrorId(), 20u);
  EXPECT_STREQ(error->pszGetLogicalTableName(), L"mine");
  const std::wstring text = error->pszGetError();
  EXPECT_NE(text.find(L"c"), std::wstring::npos);
  // Item 2 is c, the one that failed. Only its own list still holds an outside reference, so the
  // failing path released it too.
  EXPECT_EQ(other->pclGetItem(2)->nGetExternalRef(), 1) << "the checked items were given back";
  other->nRelease();
}

// ---- The builder from a statement, over a double of its result columns ----

TEST_F(GVDataSourceDescriptionTest, BuildsOneItemPerResultColumn) {
  ResultColumns statement;
  statement.columns = {
      Column(L"id", GV_IT_I8, 8, L"orders", L"order_id", GV_KEY_PRIMARY),
      Column(L"total", GV_IT_DECIMAL, 9, nullptr, nullptr),
      Column(L"", GV_IT_TEXTE, 31),
      Column(L"code", GV_IT_TEXTE, 11, L"t", nullptr, GV_KEY_UNIQUE),
      Column(L"text", GV_IT_MEMOTEXTE, 70000),
  };
  // The digit counts travel apart from the storage size: 18 digits before the point and 2 after
  // it, in 9 bytes.
  statement.columns[1].m_nIntegerDigits = 18;
  statement.columns[1].m_nDecimalDigits = 2;
  ASSERT_TRUE(description->bInitDataSourceDescriptionFromStatement(&statement));
  // Nothing named the description beforehand, so the builder uses the statement's address, written
  // in decimal, for both the logical and the table name.
  const std::wstring address = std::to_wstring(reinterpret_cast<uintptr_t>(&statement));
  EXPECT_EQ(std::wstring(description->pszGetLogicalName()), address) << "named after the statement";
  EXPECT_EQ(std::wstring(description->pszGetDBTableName()), address);
  EXPECT_EQ(ItemNames(), (std::vector<std::wstring>{L"id", L"total", L"Expr1000", L"code", L"text"}));
  CGVItemDescription* id = description->pclGetItem(0);
  EXPECT_STREQ(id->pszGetSourceName(), L"orders");
  EXPECT_STREQ(id->pszGetNameInSource(), L"order_id");
  // Key indexes count key columns only: id gets 0, total gets -1 as it is no key, and code gets 1
  // although it is the fourth column.
  EXPECT_EQ(id->nGetKeyIndice(), 0);
  EXPECT_STREQ(id->pszGetDBType(), L"native");
  EXPECT_EQ(id->nGetDBTypeCode(), 253);
  CGVItemDescription* total = description->pclGetItem(1);
  EXPECT_EQ(std::wstring(total->pszGetSourceName()), address) << "no table: the description's name";
  EXPECT_STREQ(total->pszGetNameInSource(), L"total");
  EXPECT_EQ(total->nGetIntegerPart(), 18);
  EXPECT_EQ(total->nGetKeyIndice(), -1);
  EXPECT_EQ(description->pclGetItem(3)->nGetKeyIndice(), 1) << "the second key column";
  EXPECT_EQ(KeyNames(), (std::vector<std::wstring>{L"id", L"code"}));
  EXPECT_EQ(description->nGetNumMemos(), 1);
  // The memo column reports 70000 bytes, but its item takes only 8 in the record.
  EXPECT_EQ(description->pclGetItem(4)->nGetItemSize(), 8);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(description->pclGetItem(i)->nGetPhysicalIndice(), i);
  EXPECT_EQ(description->nGetMemoryRecordSize(), 8 + 9 + 31 + 11 + 8);
  // The three columns before it take 8 + 9 + 31 = 48 bytes. The builder has laid the record out
  // itself, since the test does not call UpdateRecordSize.
  EXPECT_EQ(description->pclGetItem(3)->nGetOffset(0), 48);
}

TEST_F(GVDataSourceDescriptionTest, StatementBuilderKeepsAGivenNameAndStopsAtAnUnreadableColumn) {
  description->SetLogicalName(L"q");
  ResultColumns statement;
  statement.columns = {Column(L"a", GV_IT_I4, 4), Column(L"b", GV_IT_I4, 4), Column(L"c", GV_IT_I4, 4)};
  // Reading fails at column 1, counted from 0, so a is already added and c is never reached.
  statement.unreadable = 1;
  EXPECT_FALSE(description->bInitDataSourceDescriptionFromStatement(&statement));
  EXPECT_STREQ(description->pszGetLogicalName(), L"q");
  EXPECT_EQ(ItemNames(), (std::vector<std::wstring>{L"a"})) << "the items already added stay";
  // A statement without columns is a success with no items, whereas the builder from the database
  // treats finding no item as an error.
  ResultColumns empty;
  CGVDataSourceDescription* other = driver->pclAllocDataSourceDescription(connection, error);
  other->AddRef();
  EXPECT_TRUE(other->bInitDataSourceDescriptionFromStatement(&empty));
  EXPECT_EQ(other->nGetNumItems(), 0);
  other->nRelease();
}

// ---- The builder from the database, over a schema reader double ----

// The rows a schema query answers: for columns (name, type, size), for
// indexes (key name, item name, flags).
struct SchemaRow {
  const wchar_t* a;
  // For a composite key this holds several item names, each ended by a NUL, with an empty name
  // closing the list.
  const wchar_t* b;
  int n;
};
// Passed through the builder as if it were a CGVStatementSQL. That works only because the
// overrides below cast it back before touching it; real statement code must never receive one.
struct FakeStatement {
  std::vector<SchemaRow> rows;
  int* live;
};

// Replaces the steps the builder calls for reading the schema: making the query text, running it,
// reading its rows and releasing the statement. The public fields set the rows to answer and the
// step that fails.
class CSchemaDescription : public CGVDataSourceDescription {
 public:
  using CGVDataSourceDescription::CGVDataSourceDescription;

  bool columnsQuery = true;
  bool indexQuery = true;
  bool runFails = false;
  std::vector<SchemaRow> columns;
  std::vector<SchemaRow> indexes;
  bool indexGivesNoStatement = false;
  std::vector<std::wstring> queries;
  // Goes up for each statement handed out and down for each one released; the fixture expects 0 at
  // the end, on failing paths too.
  int liveStatements = 0;

  bool _bGetQueryShowColumns(CXYStringConcat<wchar_t>* sql) override {
    sql->Add(L"SHOW COLUMNS");
    return columnsQuery;
  }
  bool _bGetQueryShowIndex(CXYStringConcat<wchar_t>* sql) override {
    sql->Add(L"SHOW INDEX");
    return indexQuery;
  }
  bool _bExecuteSchemaQuery(const wchar_t* sql, CGVStatementSQL** statement) override {
    // Recorded before any failure is decided, so the list also shows queries that did not succeed.
    queries.emplace_back(sql);
    *statement = nullptr;
    if (runFails) return false;
    // The text alone tells the two queries apart, so it must stay the same as the one
    // _bGetQueryShowIndex adds.
    const bool index = std::wstring(sql) == L"SHOW INDEX";
    if (index && indexGivesNoStatement) return true;
    auto* fake = new FakeStatement{index ? indexes : columns, &liveStatements};
    ++liveStatements;
    *statement = reinterpret_cast<CGVStatementSQL*>(fake);
    return true;
  }
  void _ReleaseSchemaStatement(CGVStatementSQL* statement) override {
    auto* fake = reinterpret_cast<FakeStatement*>(statement);
    // The counter is reached through the statement, so it has to be lowered before the delete.
    --*fake->live;
    delete fake;
  }
  bool _bInitItemFromQueryShowColumns(CGVStatementSQL* statement, int) override {
    for (const SchemaRow& row : reinterpret_cast<FakeStatement*>(statement)->rows)
      if (!bAddItem(row.a, pszGetDBTableName(), row.a, 1, row.n, row.b[0] == L'T' ? GV_IT_TEXTE : GV_IT_I4, -1, -1,
                    0, 0, 0))
        return false;
    return true;
  }
  bool _bInitKeysFromQueryShowIndex(CGVStatementSQL* statement) override {
    for (const SchemaRow& row : reinterpret_cast<FakeStatement*>(statement)->rows) {
      // A composite key has no column of its own, so an item is added for it first and its parts
      // are attached afterwards. A simple key only sets flags on an item the column query has
      // already added, which is why columns are read before indexes.
      if (row.n & GV_KEY_COMPOSED) {
        if (!bAddItem(row.a, L"", L"", 1, 0, GV_IT_BINAIRE, -1, -1, static_cast<unsigned short>(row.n), 0, 0))
          return false;
        CGVItemDescription* key = pclGVGetItemNoRef(row.a, GV_LOOKUP_PLAIN);
        // Steps from name to name over each NUL. In "name\0city\0" the step after city lands on
        // the terminator the compiler adds to the literal, and the loop ends.
        for (const wchar_t* part = row.b; *part != 0; part += wcslen(part) + 1)
          if (!_bAddItemComponent(key, part)) return false;
      } else if (!_bSetKeyType(row.b, static_cast<unsigned short>(row.n))) {
        return false;
      }
    }
    return true;
  }
};

class GVDataSourceFromDBTest : public GVDataSourceDescriptionTest {
 protected:
  void SetUp() override {
    GVDataSourceDescriptionTest::SetUp();
    schema = new CSchemaDescription(connection, error);
    schema->AddRef();
  }
  void TearDown() override {
    // The counter lives in the description, so it is read before the release that may destroy it.
    // The base goes last because the description was built with the base's connection and error
    // object.
    EXPECT_EQ(schema->liveStatements, 0) << "every statement was given back";
    schema->nRelease();
    GVDataSourceDescriptionTest::TearDown();
  }
  CSchemaDescription* schema = nullptr;
};

TEST_F(GVDataSourceFromDBTest, ReadsItemsThenKeys) {
  schema->columns = {{L"id", L"I", 4}, {L"name", L"T", 21}, {L"city", L"T", 11}};
  schema->indexes = {{L"PRIMARY", L"id", GV_KEY_PRIMARY},
                     {L"name_city", L"name\0city\0", GV_KEY_COMPOSED | GV_KEY_UNIQUE}};
  ASSERT_TRUE(schema->bInitDataSourceDescriptionFromDB(L"customers", 0));
  EXPECT_EQ(schema->queries, (std::vector<std::wstring>{L"SHOW COLUMNS", L"SHOW INDEX"}));
  EXPECT_STREQ(schema->pszGetLogicalName(), L"customers");
  EXPECT_STREQ(schema->pszGetDBTableName(), L"customers");
  EXPECT_EQ(schema->nGetNumItems(), 4);
  EXPECT_EQ(schema->nGetNumKeys(), 2);
  CGVItemDescription* composite = schema->pclGetKey(1);
  EXPECT_STREQ(composite->pszGetName(), L"name_city");
  EXPECT_EQ(composite->nGetNumComponents(), 2);
  // Each text counts one byte less than its item size: 20 for name and 10 for city.
  EXPECT_EQ(composite->nGetItemSize(), 30);
  schema->UpdateRecordSize();
  // 4 + 21 + 11 bytes for the columns; the composite key's 30 come on top in memory only.
  EXPECT_EQ(schema->nGetDiskRecordSize(), 36);
  EXPECT_EQ(schema->nGetMemoryRecordSize(), 66);
}

TEST_F(GVDataSourceFromDBTest, IndexQueryWithoutStatementIsSuccess) {
  schema->columns = {{L"id", L"I", 4}};
  // The index query then reports success but hands back a null statement, which the builder must
  // take as a table without keys and neither read nor release.
  schema->indexGivesNoStatement = true;
  EXPECT_TRUE(schema->bInitDataSourceDescriptionFromDB(L"t", 0));
  EXPECT_EQ(schema->nGetNumKeys(), 0);
}

TEST_F(GVDataSourceFromDBTest, NoItemReadIsUserError30) {
  // The column query itself succeeds with no rows; finding no item is what makes this an error,
  // and the name asked for goes into it.
  EXPECT_FALSE(schema->bInitDataSourceDescriptionFromDB(L"ghost", 0));
  EXPECT_EQ(error->dwGetErrorId(), 30u);
  EXPECT_STREQ(error->pszGetLogicalTableName(), L"ghost");
  EXPECT_EQ(schema->queries.size(), 1u) << "the indexes are not read";
}

TEST_F(GVDataSourceFromDBTest, FailuresStopTheBuilder) {
  // The one description serves three runs. The first two stop before any row is read, so no item
  // is left over when the third starts.
  schema->columns = {{L"id", L"I", 4}};
  schema->runFails = true;
  EXPECT_FALSE(schema->bInitDataSourceDescriptionFromDB(L"t", 0));
  EXPECT_EQ(error->dwGetErrorId(), 0u) << "the statement layer reports its own failure";
  schema->runFails = false;
  schema->columnsQuery = false;
  EXPECT_FALSE(schema->bInitDataSourceDescriptionFromDB(L"t", 0));
  schema->columnsQuery = true;
  // The index names an item the columns do not have, so _bSetKeyType fails and its error 26 comes
  // out of the builder unchanged.
  schema->indexes = {{L"k", L"missing", GV_KEY_UNIQUE}};
  EXPECT_FALSE(schema->bInitDataSourceDescriptionFromDB(L"t", 0));
  EXPECT_EQ(error->dwGetErrorId(), 26u);
}

TEST_F(GVDataSourceDescriptionTest, WithoutAStatementLayerTheBaseReadsNothing) {
  EXPECT_FALSE(description->bInitDataSourceDescriptionFromDB(L"t", 0)) << "the base has no column query";
  EXPECT_EQ(error->dwGetErrorId(), 0u);
  CXYStringConcat<wchar_t> sql(1024);
  EXPECT_FALSE(description->_bGetQueryShowColumns(&sql));
  EXPECT_FALSE(description->_bGetQueryShowIndex(&sql));
  // Starts as a non-null address, never used as a statement, so that the null found afterwards
  // proves the call wrote it.
  CGVStatementSQL* statement = reinterpret_cast<CGVStatementSQL*>(&sql);
  EXPECT_FALSE(description->_bExecuteSchemaQuery(L"SELECT 1", &statement));
  EXPECT_EQ(statement, nullptr);
  EXPECT_EQ(error->dwGetErrorId(), 8u);
}

// ---- Cloning ----

TEST_F(GVDataSourceDescriptionTest, CloneCopiesItemsKeysAndTheBrowseItem) {
  description->SetLogicalName(L"orders");
  description->SetDBName(L"db_orders");
  Add({L"id", GV_IT_I4, 4, GV_KEY_UNIQUE});
  Add({L"day", GV_IT_DATE8, 9});
  Add({L"note", GV_IT_MEMOTEXTE, 8});
  Add({L"k", GV_IT_BINAIRE, 0, GV_KEY_COMPOSED | GV_KEY_UNIQUE});
  // The two calls attach a component by name and by index; 1 is the day item.
  ASSERT_TRUE(description->_bAddItemComponent(description->pclGetItem(3), L"id"));
  ASSERT_TRUE(description->_bAddItemComponent(description->pclGetItem(3), 1));
  description->pclGetItem(1)->SetCaption(L"Day");
  description->UpdateRecordSize();
  description->_SetBestParseItem(L"day");

  CGVDataSourceDescription* clone = description->pclGetCloneDataSourceDescription(
      GV_CLONEDESC_ALLKEYS | GV_CLONEDESC_DATEASTEXT);
  ASSERT_NE(clone, nullptr);
  clone->AddRef();
  EXPECT_STREQ(clone->pszGetLogicalName(), L"orders");
  EXPECT_STREQ(clone->pszGetDBTableName(), L"db_orders");
  EXPECT_EQ(clone->nGetNumItems(), 4);
  // The date becomes a text in the clone but keeps its 9 bytes, so neither the sizes nor the
  // offsets move.
  EXPECT_EQ(clone->nGetMemoryRecordSize(), description->nGetMemoryRecordSize());
  EXPECT_EQ(clone->nGetDiskRecordSize(), description->nGetDiskRecordSize());
  CGVItemDescription* day = clone->pclGetItem(1);
  EXPECT_NE(day, description->pclGetItem(1));
  EXPECT_EQ(day->eGVGetItemType(), GV_IT_TEXTE) << "dates as texts";
  EXPECT_EQ(day->pclGetDefaultValue(0)->wGetType(), KSTYPE_PSTRA);
  EXPECT_STREQ(day->pszGetCaption(), L"Day");
  EXPECT_EQ(day->wGetKeyFlags(), GV_KEY_DUPLICATES | GV_KEY_ASCENDING) << "every plain item a key";
  EXPECT_EQ(day->nGetOffset(0), 4);
  EXPECT_EQ(clone->pclGetItem(2)->wGetKeyFlags(), 0) << "a text memo stays no key";
  // The keys are id, day and the composite k; day was made one by the all-keys flag.
  EXPECT_EQ(clone->nGetNumKeys(), 3);
  CGVItemDescription* key = clone->pclGetItem(3);
  ASSERT_EQ(key->nGetNumComponents(), 2);
  // Compared by address: a component still pointing at the source's item would tie the clone to
  // another description's lifetime.
  EXPECT_EQ(key->pclGetComponent(0), clone->pclGetItem(0)) << "components are the clone's own items";
  EXPECT_EQ(key->pclGetComponent(1), clone->pclGetItem(1));
  // The choice set on the source carries over as the clone's own day item, and this getter adds an
  // outside reference to release.
  IGVItemDescription* best = clone->piGetBestParseItemDesc();
  EXPECT_EQ(best, day);
  best->nExternalRelease();
  clone->nRelease();
  EXPECT_EQ(description->pclGetItem(0)->nGetRef(), 1) << "the clone's key gave its component back";
}

}  // namespace
