// The stand-in host's SQL engine: what it answers, slot by slot, for real
// query texts (joins, aliases, GROUP BY, ORDER BY DESC, computed columns,
// bind variables, INSERT, UPDATE, DELETE and conditions).
#include "sql/SQLEngineFixture.h"

#include <vector>

#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "support/AsciiText.h"

namespace {

using ovhost::CallSlot;

// Both ends are compared, and nEnd is the last character itself, not one past it: a one-letter
// alias has nStart equal to nEnd, and a leading "Name" covers 0..3.
bool SamePlace(STSQLTextPosition a, STSQLTextPosition b) { return a.nStart == b.nStart && a.nEnd == b.nEnd; }

// Written as a macro so that a failure is reported at the test's own line. On failure the
// arguments are evaluated again for the message, so they must be calls that can be repeated; one
// that moves an enumeration on would print another place. An expected value built with braces
// needs its own parentheses, because the preprocessor splits arguments at the comma between the
// braces.
#define EXPECT_PLACE(actual, expected)                                                             \
  EXPECT_TRUE(SamePlace((actual), (expected)))                                                      \
      << "got " << (actual).nStart << ".." << (actual).nEnd << ", wanted " << (expected).nStart << ".." \
      << (expected).nEnd

// Returns a copy, which stays valid after the expression holding the value is released. A null
// value or another type code gives "<not a text>", so the comparison fails with a readable message
// instead of a crash; a null text pointer counts as empty.
std::wstring TextOfValue(const CAny* value) {
  const wchar_t* text = nullptr;
  if (value == nullptr || value->nGetTypeCode() != KSTYPE_PSTRW) return L"<not a text>";
  const_cast<CAny*>(value)->m_clIntern.nGetPCWSTR(&text);
  return text != nullptr ? text : L"";
}

// Expected places are found by searching the query text itself, so they follow when the text is
// edited. A search string must then still hit the intended occurrence first, which is why several
// are longer than the word they place.
TEST_F(SQLEngineTest, ASelectWithJoinAliasesGroupByAndOrderByDesc) {
  const std::wstring q =
      L"SELECT c.Name AS who, COUNT(*) AS n, SUM(o.Amount) FROM Client c JOIN Orders AS o ON o.ClientId = c.Id "
      L"WHERE (c.City = 'Lyon') GROUP BY c.Name HAVING COUNT(*) > 2 ORDER BY n DESC, who";
  ISQLParserInformation* info = Parse(q);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::wstring(QueryText(info)), q);
  EXPECT_EQ(CallSlot<int>(info, 26), SQLQUERY_SELECT);
  // Slots 9 and 10 give the first and last character of WHERE, 13 and 14 those of HAVING, and 11
  // the start of ORDER BY.
  EXPECT_EQ(CallSlot<uint64_t>(info, 9), At(q, L"WHERE").nStart);
  EXPECT_EQ(CallSlot<uint64_t>(info, 10), At(q, L"'Lyon')").nEnd);   // the closing parenthesis belongs to WHERE
  EXPECT_EQ(CallSlot<uint64_t>(info, 13), At(q, L"HAVING").nStart);
  EXPECT_EQ(CallSlot<uint64_t>(info, 14), At(q, L"> 2").nEnd);
  EXPECT_EQ(CallSlot<uint64_t>(info, 11), At(q, L"ORDER").nStart);
  // One past the last output item: SUM(o.Amount) covers 37..49, so the slot answers 50.
  EXPECT_EQ(CallSlot<uint64_t>(info, 31), At(q, L"SUM(o.Amount)").nEnd + 1);

  IInfoQuery* query = Structure(info);
  ASSERT_NE(query, nullptr);
  // FROM: two tables, the second with AS.
  IInfoFrom* client = From(query, 1);
  // The argument 1 restarts the enumeration and 0 moves it on, so the order of these calls decides
  // which table each pointer holds. Once the second table has been given, the next call answers
  // null.
  IInfoFrom* orders = From(query, 0);
  ASSERT_NE(client, nullptr);
  ASSERT_NE(orders, nullptr);
  EXPECT_EQ(From(query, 0), nullptr);
  EXPECT_EQ(std::wstring(CallSlot<const wchar_t*>(client, 2)), L"Client");
  EXPECT_EQ(std::wstring(CallSlot<const wchar_t*>(client, 3)), L"c");
  EXPECT_PLACE(CallSlot<STSQLTextPosition>(client, 4), At(q, L"Client"));
  // A search for "c" alone would stop at c.Name in the select list, so the alias is reached by
  // skipping the seven characters of "Client " in "Client c".
  size_t clientAlias = q.find(L"Client c") + 7;
  EXPECT_PLACE(CallSlot<STSQLTextPosition>(client, 6), (STSQLTextPosition{clientAlias, clientAlias}));
  EXPECT_EQ(std::wstring(CallSlot<const wchar_t*>(orders, 3)), L"o");
  // "o" alone would be found in "who" first; the following ON pins the search to the alias.
  size_t ordersAlias = At(q, L"o ON").nStart;
  EXPECT_PLACE(CallSlot<STSQLTextPosition>(orders, 6), (STSQLTextPosition{ordersAlias, ordersAlias}));

  // Output items: a plain item with an alias, two aggregates.
  IInfoRubrique* who = Item(query, 1);
  IInfoRubrique* count = Item(query, 0);
  IInfoRubrique* sum = Item(query, 0);
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(Item(query, 0), nullptr);
  // For c.Name AS who, slot 3 gives the qualifier as written (c), slot 4 the output name (who),
  // slot 5 the column (Name) and slot 22 the table behind the qualifier (Client).
  EXPECT_EQ(std::wstring(CallSlot<const wchar_t*>(who, 3)), L"c");
  EXPECT_EQ(std::wstring(CallSlot<const wchar_t*>(who, 4)), L"who");
  EXPECT_EQ(std::wstring(CallSlot<const wchar_t*>(who, 5)), L"Name");
  EXPECT_EQ(CallSlot<int>(who, 10), 0);
  EXPECT_EQ(CallSlot<int>(who, 14), 2);
  EXPECT_PLACE(CallSlot<STSQLTextPosition>(who, 21), At(q, L"c.Name"));
  EXPECT_EQ(std::wstring(CallSlot<const wchar_t*>(who, 22)), L"Client");
  EXPECT_NE(CallSlot<int>(who, 23), 0);
  EXPECT_EQ(std::wstring(CallSlot<const wchar_t*>(count, 4)), L"n");
  EXPECT_EQ(CallSlot<int>(count, 10), 1);
  EXPECT_EQ(CallSlot<int>(count, 23), 0);
  // The third item has no alias and is no plain column, so the engine makes up an output name for
  // it.
  EXPECT_EQ(std::wstring(CallSlot<const wchar_t*>(sum, 4)), L"Expr1003");
  IExpOpExpression* tree = CallSlot<IExpOpExpression*>(sum, 20);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Kind(tree), OPEXP_SUM);
  EXPECT_PLACE(Whole(tree), At(q, L"SUM(o.Amount)"));
  EXPECT_PLACE(Token(tree), At(q, L"SUM"));
  // Slot 37 walks the operands and keeps its position in the caller's variable, which has to start
  // at 0. SUM has one operand, so the second call answers null.
  int cursor = 0;
  IExpOpExpression* amount = CallSlot<IExpOpExpression*>(tree, 37, &cursor);
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(CallSlot<IExpOpExpression*>(tree, 37, &cursor), nullptr);
  EXPECT_EQ(Kind(amount), OPEXP_ITEM);
  EXPECT_EQ(std::wstring(CallSlot<const wchar_t*>(amount, 11)), L"Amount");
  EXPECT_EQ(std::wstring(CallSlot<const wchar_t*>(amount, 25)), L"o");
  EXPECT_EQ(CallSlot<int>(amount, 34), 13);
  // The token of a qualified column includes its qualifier, while slots 11 and 25 give the two
  // parts separately.
  EXPECT_PLACE(Token(amount), At(q, L"o.Amount"));
  // Expressions are handed out with a reference that the test must give back, operands as well as
  // roots. The FROM entries and output items above are read without such a release.
  Release(amount);
  Release(tree);

  // The join condition.
  IInfoJoinList* joins = CallSlot<IInfoJoinList*>(query, 12);
  ASSERT_NE(joins, nullptr);
  EXPECT_EQ(CallSlot<int>(joins, 2), 1);
  IExpOpExpression* on = CallSlot<IExpOpExpression*>(joins, 3, 0);
  ASSERT_NE(on, nullptr);
  EXPECT_EQ(Kind(on), OPEXP_EQUAL);
  // The place spans both sides of the comparison but not the word ON.
  EXPECT_PLACE(Whole(on), At(q, L"o.ClientId = c.Id"));
  Release(on);
  CallSlot<int>(joins, 1);

  // GROUP BY and ORDER BY.
  EXPECT_EQ(CallSlot<int>(query, 4), 1);
  IInfoGroupe* group = CallSlot<IInfoGroupe*>(query, 8, 1);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(std::wstring(group->vpszGetAlias()), L"c");
  EXPECT_EQ(group->bIsAvecTable(), 1);
  EXPECT_EQ(std::wstring(group->pszGetNomTable()), L"Client");
  EXPECT_EQ(std::wstring(group->pszGetNomRubrique()), L"Name");
  // The last argument picks the second c.Name in the text, the one in GROUP BY; the first is in
  // the select list.
  EXPECT_PLACE(group->stGetPosition(), At(q, L"c.Name", 1));
  // Despite its name this answers with the alias c, as vpszGetAlias does; the real table name
  // comes from pszGetNomTable.
  EXPECT_EQ(std::wstring(group->pszGetNomFichier()), L"c");
  EXPECT_EQ(std::wstring(group->pszGetNomRubriqueAlias()), L"Name");
  IInfoOrderBy* first = CallSlot<IInfoOrderBy*>(query, 7, 1);
  IInfoOrderBy* second = CallSlot<IInfoOrderBy*>(query, 7, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(CallSlot<int>(first, 3), SENSTRI_DESCENDING);
  // Slot 4 is the zero-based index of the output item sorted on: n is the second item, hence 1,
  // and who is the first, hence 0.
  EXPECT_EQ(CallSlot<int>(first, 4), 1);
  // The place covers the sort key alone, without DESC.
  size_t sortedOn = At(q, L"n DESC").nStart;
  EXPECT_PLACE(CallSlot<STSQLTextPosition>(first, 5), (STSQLTextPosition{sortedOn, sortedOn}));
  EXPECT_EQ(CallSlot<int>(second, 3), SENSTRI_ASCENDING);
  EXPECT_EQ(CallSlot<int>(second, 4), 0);

  // WHERE and HAVING trees.
  IExpOpExpression* where = CallSlot<IExpOpExpression*>(info, 17);
  ASSERT_NE(where, nullptr);
  EXPECT_EQ(Kind(where), OPEXP_EQUAL);
  // The tree's place leaves out the parentheses around the condition, although slot 10 above
  // counts the closing one as part of the clause.
  EXPECT_PLACE(Whole(where), At(q, L"c.City = 'Lyon'"));
  IExpOpExpression* lyon = CallSlot<IExpOpExpression*>(where, 4);
  ASSERT_NE(lyon, nullptr);
  EXPECT_EQ(Kind(lyon), OPEXP_CONSTANT);
  EXPECT_PLACE(Token(lyon), At(q, L"'Lyon'"));
  // The constant's place includes the quotes; its value does not.
  EXPECT_EQ(TextOfValue(CallSlot<CAny*>(lyon, 12)), L"Lyon");
  Release(lyon);
  Release(where);
  IExpOpExpression* having = CallSlot<IExpOpExpression*>(info, 27);
  ASSERT_NE(having, nullptr);
  EXPECT_EQ(Kind(having), OPEXP_GREATER);
  Release(having);

  // The engine identifier.
  unsigned identifier = 0;
  // The variable starts at 0, which would fail the check below, so the call has to write it.
  EXPECT_NE(CallSlot<int>(info, 20, 76, 34, &identifier), 0);
  EXPECT_GT(identifier, 33u);
  Release(info);
}

// A caller may raise the count by writing to the object's memory instead of calling a method. The
// test does the same, then drops the host's reference and checks that the objects still answer.
TEST_F(SQLEngineTest, CountedObjectsKeepTheirCountRightAfterTheTable) {
  ISQLParserInformation* info = Parse(L"SELECT Name FROM Client ORDER BY Name");
  ASSERT_NE(info, nullptr);
  // The counter is expected 8 bytes into the object, right after a 64-bit virtual table pointer. A
  // member or base class placed before it would make this add to something else.
  auto countOf = [](void* object) { return reinterpret_cast<std::atomic<int32_t>*>(static_cast<char*>(object) + 8); };
  countOf(info)->fetch_add(1);   // the driver's reference
  IInfoQuery* query = Structure(info);
  IInfoRubrique* item = Item(query, 1);
  IInfoOrderBy* order = CallSlot<IInfoOrderBy*>(query, 7, 1);
  countOf(item)->fetch_add(1);
  countOf(order)->fetch_add(1);
  Release(info);   // the host's own reference
  // What the driver holds still answers.
  EXPECT_EQ(std::wstring(CallSlot<const wchar_t*>(item, 4)), L"Name");
  EXPECT_EQ(CallSlot<int>(order, 4), 0);
  EXPECT_EQ(std::wstring(QueryText(info)), L"SELECT Name FROM Client ORDER BY Name");
  // These calls pair with the two fetch_add calls on the item and the sort entry; the parse object
  // goes last because it was still being read.
  CallSlot<int>(item, 2);
  CallSlot<int>(order, 2);
  Release(info);
}

TEST_F(SQLEngineTest, StarExpandsToTheCatalogItemsWithoutPlaces) {
  const std::wstring q = L"SELECT * FROM Orders WHERE Day >= '20240101' AND Amount BETWEEN 1 AND 2.5";
  ISQLParserInformation* info = Parse(q);
  ASSERT_NE(info, nullptr);
  // Items that come from the star have the place 0..0, and one past that end is 1.
  EXPECT_EQ(CallSlot<uint64_t>(info, 31), 1u);
  IInfoQuery* query = Structure(info);
  std::vector<std::wstring> names;
  for (IInfoRubrique* item = Item(query, 1); item != nullptr; item = Item(query, 0)) {
    names.push_back(CallSlot<const wchar_t*>(item, 4));
    EXPECT_PLACE(CallSlot<STSQLTextPosition>(item, 21), (STSQLTextPosition{0, 0}));
  }
  EXPECT_EQ(names, (std::vector<std::wstring>{L"OrderId", L"ClientId", L"Amount", L"Day"}));
  IExpOpExpression* where = CallSlot<IExpOpExpression*>(info, 17);
  ASSERT_NE(where, nullptr);
  EXPECT_EQ(Kind(where), 2);   // AND
  // The first AND in the text joins the two conditions; the second belongs to BETWEEN and is
  // covered by that operand's place.
  EXPECT_PLACE(Token(where), At(q, L"AND"));
  int cursor = 0;
  std::vector<int> kinds;
  while (IExpOpExpression* operand = CallSlot<IExpOpExpression*>(where, 37, &cursor)) {
    kinds.push_back(Kind(operand));
    if (kinds.size() == 2) {
      EXPECT_PLACE(Whole(operand), At(q, L"Amount BETWEEN 1 AND 2.5"));
    }
    Release(operand);
  }
  // The operands come in text order: the comparison on Day, then BETWEEN, whose kind is 22.
  EXPECT_EQ(kinds, (std::vector<int>{OPEXP_GREATER_EQUAL, 22}));
  Release(where);
  // The value table lists the three constants in text order.
  const CTabValParser* table = CallSlot<const CTabValParser*>(info, 6);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->nValues, 3u);
  EXPECT_EQ(table->pValues[0].nPosition, At(q, L"'20240101'").nStart);
  // Eight digits and two quotes: lengths, like places, count the quotes.
  EXPECT_EQ(table->pValues[0].nLength, 10u);
  EXPECT_EQ(table->pValues[1].pValue->nGetTypeCode(), KSTYPE_I4);
  EXPECT_EQ(table->pValues[2].pValue->nGetTypeCode(), KSTYPE_R8);
  // Day and Amount, the columns named in WHERE; the four columns the star stands for are not
  // listed. An unqualified column has a null table rather than an empty one.
  ASSERT_EQ(table->nItems, 2u);
  EXPECT_EQ(std::wstring(table->pItems[0].pszItem), L"Day");
  EXPECT_EQ(table->pItems[0].pszTable, nullptr);
  Release(info);
}

TEST_F(SQLEngineTest, LikeKeepsItsEscapeCharacterAndNullTestsCoverTheirWords) {
  const std::wstring q = L"SELECT Name FROM Client WHERE Name LIKE 'a!%' ESCAPE '!' OR Notes IS NOT NULL";
  ISQLParserInformation* info = Parse(q);
  ASSERT_NE(info, nullptr);
  IExpOpExpression* where = CallSlot<IExpOpExpression*>(info, 17);
  ASSERT_NE(where, nullptr);
  EXPECT_EQ(Kind(where), 4);   // OR
  // Slots 3 and 4 give the left and right operands. A test with one operand, such as IS NOT NULL,
  // has it in slot 3.
  IExpOpExpression* like = CallSlot<IExpOpExpression*>(where, 3);
  IExpOpExpression* notNull = CallSlot<IExpOpExpression*>(where, 4);
  ASSERT_NE(like, nullptr);
  ASSERT_NE(notNull, nullptr);
  EXPECT_EQ(Kind(like), OPEXP_LIKE);
  EXPECT_EQ(CallSlot<wchar_t>(like, 35), L'!');
  EXPECT_PLACE(Whole(like), At(q, L"Name LIKE 'a!%' ESCAPE '!'"));
  IExpOpExpression* pattern = CallSlot<IExpOpExpression*>(like, 4);
  ASSERT_NE(pattern, nullptr);
  // The pattern keeps its escape character: the engine reports '!' through slot 35 and leaves the
  // text as written.
  EXPECT_EQ(TextOfValue(CallSlot<CAny*>(pattern, 12)), L"a!%");
  Release(pattern);
  EXPECT_EQ(Kind(notNull), 34);
  EXPECT_PLACE(Whole(notNull), At(q, L"Notes IS NOT NULL"));
  EXPECT_PLACE(Token(notNull), At(q, L"IS NOT NULL"));
  IExpOpExpression* notes = CallSlot<IExpOpExpression*>(notNull, 3);
  EXPECT_EQ(CallSlot<int>(notes, 34), 15);
  Release(notes);
  Release(like);
  Release(notNull);
  Release(where);
  Release(info);
}

TEST_F(SQLEngineTest, NamedBindVariablesTakeTheirValuesFromTheHost) {
  ovhost::QueryParameters* values = ovhost::QueryParameters::Create();
  CAny city;
  // An integer for a text column shows that the marker's type comes from the supplied value and
  // not from the column.
  city.SetI4(7);
  values->Set(L"pCity", city, 3);
  const std::wstring q = L"SELECT Name FROM Client WHERE City = :pCity AND Id > :pCity";
  ISQLParserInformation* info = Parse(q, values);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(values->References(), 4);   // the test's, the parse object's and each marker's
  IExpOpExpression* where = CallSlot<IExpOpExpression*>(info, 17);
  IExpOpExpression* first = CallSlot<IExpOpExpression*>(where, 3);
  IExpOpExpression* marker = CallSlot<IExpOpExpression*>(first, 4);
  EXPECT_EQ(Kind(marker), OPEXP_PARAMETER);
  // The name comes without the colon, the place with it.
  EXPECT_EQ(std::wstring(CallSlot<const wchar_t*>(marker, 11)), L"pCity");
  EXPECT_PLACE(Token(marker), At(q, L":pCity"));
  CAny* value = CallSlot<CAny*>(marker, 12);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->nGetTypeCode(), KSTYPE_I4);
  // Slot 15 gives back the 3 passed to Set with the value; a name that was not set gives a null
  // value from slot 14.
  EXPECT_EQ(CallSlot<int>(values, 15, L"pCity", 0, 0), 3);
  EXPECT_EQ(CallSlot<CAny*>(values, 14, L"unknown", 0), nullptr);
  Release(marker);
  Release(first);
  Release(where);
  Release(info);
  values->nExternalRelease();
}

TEST_F(SQLEngineTest, InsertUpdateAndDeleteGiveTheirEntries) {
  const std::wstring insert = L"INSERT INTO Client (Name, City) VALUES ('Ann', DEFAULT)";
  ISQLParserInformation* info = Parse(insert);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(CallSlot<int>(info, 26), SQLQUERY_INSERT);
  IInfoQuery* query = Structure(info);
  IInfoInsertion* name = CallSlot<IInfoInsertion*>(query, 18, 1);
  IInfoInsertion* cityEntry = CallSlot<IInfoInsertion*>(query, 18, 0);
  ASSERT_NE(cityEntry, nullptr);
  EXPECT_EQ(CallSlot<IInfoInsertion*>(query, 18, 0), nullptr);
  // In an INSERT entry slot 1 is the column and slot 0 the value. The UPDATE entries below have
  // them the other way round.
  IExpOpExpression* target = CallSlot<IExpOpExpression*>(name, 1);
  IExpOpExpression* value = CallSlot<IExpOpExpression*>(name, 0);
  EXPECT_PLACE(Token(target), At(insert, L"Name"));
  EXPECT_PLACE(Whole(value), At(insert, L"'Ann'"));
  Release(target);
  Release(value);
  // DEFAULT has no expression, so a null value here is a valid answer that callers must expect.
  EXPECT_EQ(CallSlot<IExpOpExpression*>(cityEntry, 0), nullptr);
  Release(info);

  const std::wstring update = L"UPDATE Client SET City = 'Nice', Name = upper(Name) WHERE Id = 3";
  info = Parse(update);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(CallSlot<int>(info, 26), SQLQUERY_UPDATE);
  query = Structure(info);
  IInfoAffectation* city = CallSlot<IInfoAffectation*>(query, 17, 1);
  IInfoAffectation* upper = CallSlot<IInfoAffectation*>(query, 17, 0);
  ASSERT_NE(upper, nullptr);
  // Slot 0 is the assigned column and slot 1 the new value, the reverse of an INSERT entry.
  target = CallSlot<IExpOpExpression*>(city, 0);
  EXPECT_PLACE(Token(target), At(update, L"City"));
  Release(target);
  value = CallSlot<IExpOpExpression*>(upper, 1);
  EXPECT_EQ(Kind(value), 42);   // upper
  EXPECT_PLACE(Whole(value), At(update, L"upper(Name)"));
  Release(value);
  EXPECT_EQ(CallSlot<uint64_t>(info, 9), At(update, L"WHERE").nStart);
  // With nothing after WHERE, the clause ends on the last character of the text.
  EXPECT_EQ(CallSlot<uint64_t>(info, 10), update.size() - 1);
  Release(info);

  info = Parse(L"DELETE FROM Orders WHERE Amount < 0");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(CallSlot<int>(info, 26), SQLQUERY_DELETE);
  EXPECT_NE(From(Structure(info), 1), nullptr);
  Release(info);
}

TEST_F(SQLEngineTest, AConditionIsPlacedInItsOwnText) {
  const std::wstring c = L"Name = 'x' AND City <> 'y'";
  ovhost::SQLParseError error;
  ISQLParserInformation* info = ovhost::ParseCondition(c, catalog_, L"Client", nullptr, &error);
  ASSERT_NE(info, nullptr) << AsciiNarrow(error.message);
  // A condition has no query text and no structure; its text comes from slot 5, and the tree from
  // slot 17 as for a query.
  EXPECT_EQ(QueryText(info), nullptr);
  EXPECT_EQ(std::wstring(CallSlot<const wchar_t*>(info, 5)), c);
  EXPECT_EQ(Structure(info), nullptr);
  IExpOpExpression* where = CallSlot<IExpOpExpression*>(info, 17);
  ASSERT_NE(where, nullptr);
  // Places count from the start of the condition, so its 26 characters give 0..25 and the first
  // column 0..3.
  EXPECT_PLACE(Whole(where), (STSQLTextPosition{0, c.size() - 1}));
  IExpOpExpression* name = CallSlot<IExpOpExpression*>(where, 3);
  IExpOpExpression* item = CallSlot<IExpOpExpression*>(name, 3);
  EXPECT_PLACE(Token(item), (STSQLTextPosition{0, 3}));
  EXPECT_EQ(CallSlot<int>(item, 34), 2);
  Release(item);
  Release(name);
  Release(where);
  Release(info);
}

TEST_F(SQLEngineTest, PhysicalNamesAndRefusedTexts) {
  ISQLParserInformation* info = Parse(L"SELECT Name FROM Client");
  ASSERT_NE(info, nullptr);
  // The buffer starts filled so that an answer has to overwrite it. The second call then finds
  // crm_client there and must empty it, because Orders has no physical name.
  wchar_t buffer[SQLENGINE_TABLE_NAME_SIZE] = L"stale";
  CallSlot<void>(info, 33, L"Client", buffer);
  EXPECT_EQ(std::wstring(buffer), L"crm_client");
  CallSlot<void>(info, 33, L"Orders", buffer);
  EXPECT_EQ(std::wstring(buffer), L"");
  Release(info);

  // In turn: a misspelt keyword, two statements, a table definition, a UNION and a subquery in the
  // select list. Each must give null together with a message.
  const wchar_t* refused[] = {L"SELEC Name FROM Client", L"SELECT 1; SELECT 2", L"CREATE TABLE t (a int)",
                              L"SELECT a FROM t UNION SELECT b FROM u", L"SELECT (SELECT 1) FROM Client"};
  for (const wchar_t* text : refused) {
    ovhost::SQLParseError error;
    EXPECT_EQ(ovhost::ParseQuery(text, catalog_, nullptr, &error), nullptr) << AsciiNarrow(text);
    EXPECT_FALSE(error.message.empty()) << AsciiNarrow(text);
  }
}

}  // namespace
