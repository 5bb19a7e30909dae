// What the host's SQL engine reports about one parsed query or condition.
//
// The host parses a query text (or a filter condition) in its own SQL and
// hands the driver an ISQLParserInformation; the driver reads the clause
// positions, the output items, the FROM entries, the GROUP BY and ORDER BY
// entries, the INSERT and UPDATE entries and the expression trees through
// the interfaces below, and rewrites the query into the server's SQL. The
// driver never changes what it reads.
//
// Slot positions are the contract: never reorder a slot, never add a virtual
// destructor where none is declared. Slots that the driver never calls keep
// their place under reserved names.
//
// Ownership, by interface:
// - ISQLParserInformation, IInfoRubrique and IInfoOrderBy carry a 32-bit
//   count right after their table pointer; a holder adds a reference by
//   incrementing it atomically (SQLEngineAddRef below) and releases it with
//   slot 2. The host creates them with one reference for itself.
// - IInfoFrom: slot 0 adds a reference, slot 1 releases one.
// - IExpOpExpression: every expression that a slot hands out (a tree, an
//   operand, an INSERT or UPDATE part, a join condition) carries a reference
//   for the caller, who gives it back with slot 1.
// - The join list (IInfoQuery slot 12) is handed out with a reference;
//   its slot 1 gives it back.
// - IInfoQuery, IInfoGroupe, IInfoInsertion and IInfoAffectation are owned by
//   the object that handed them out and live as long as it does; they are
//   not counted. The driver copies the IInfoGroupe entries it keeps.
// - Item and data source descriptions that slots 21 to 24 hand out carry a
//   host reference that the caller releases (their slot 6).
// - Texts are host-owned wide strings valid while their object lives; a text
//   slot may answer null where the comment says so.
//
// Enumerations take 1 to restart at the first entry and 0 for the next one;
// they answer null after the last entry. The entries an enumeration hands
// out are not referenced for the caller.
//
// Text positions count wide characters of the query text (slot 7) from 0,
// or of the filter text (slot 5) for a parsed condition. A position's end is
// its last character (inclusive); a position of {0, 0} means none.
//
// Slots that answer may throw a C++ exception when the host fails; the
// driver's callers say where they catch it.
#pragma once

#include <atomic>
#include <cstdint>

class CAny;
class CTabValParser;
class IGVItemDescription;
class IGVDataSourceDescription;
class IInfoQuery;
class IInfoRubrique;
class IInfoFrom;
class IInfoOrderBy;
class IInfoGroupe;
class IInfoInsertion;
class IInfoAffectation;
class IInfoJoinList;
class IExpOpExpression;

// A place in the query text: first and last character.
struct STSQLTextPosition {
  uint64_t nStart;
  uint64_t nEnd;
};

// Host database engine type codes (0 to 43; the data source description maps
// each to an item type). The driver names these:
enum eZBTYPES : int {
  ZBTYPE_NONE = 0,
  ZBTYPE_MEMO_TEXT = 15,      // 15, 16, 29, 30 and 40: memos
  ZBTYPE_MEMO_OTHER = 16,
  ZBTYPE_AUTO_ID8 = 24,       // 24 and 38: automatic identifiers
  ZBTYPE_MEMO_TEXT_SIZED = 29,
  ZBTYPE_MEMO_BINARY = 30,
  ZBTYPE_AUTO_ID4 = 38,
  ZBTYPE_MEMO_UNICODE = 40,
  ZBTYPE_AS_DESCRIBED = 41,   // an expression's type is left to the description
};

// Kinds of expression nodes (IExpOpExpression slot 2). Values 6 to 170 that
// are not named here are the host's functions and operators; the driver
// classifies them by number only.
enum eOPEXPRESSION : int {
  OPEXP_NONE = -1,
  OPEXP_EQUAL = 9,
  OPEXP_DIFFERENT = 10,
  OPEXP_LESS = 11,
  OPEXP_LESS_EQUAL = 12,
  OPEXP_GREATER = 13,
  OPEXP_GREATER_EQUAL = 14,
  OPEXP_COUNT = 27,      // 27 to 31: aggregates
  OPEXP_SUM = 28,
  OPEXP_AVG = 29,
  OPEXP_MIN = 30,
  OPEXP_MAX = 31,
  OPEXP_LIKE = 32,
  OPEXP_IS_NULL = 33,
  OPEXP_ITEM = 47,
  OPEXP_CONSTANT = 48,
  OPEXP_PARAMETER = 49,  // a constant given by a bind variable
  OPEXP_UNSUPPORTED = 73,
};

// Sort direction of an ORDER BY entry.
enum eSENSTRI : int {
  SENSTRI_ASCENDING = 0,
  SENSTRI_DESCENDING = 1,
};

// Query kinds (ISQLParserInformation slot 26).
enum eSQLQUERYKIND : int {
  SQLQUERY_NONE = 0,
  SQLQUERY_SELECT = 1,
  SQLQUERY_SELECT_OTHER = 2,
  SQLQUERY_UPDATE = 3,
  SQLQUERY_INSERT = 4,
  SQLQUERY_DELETE = 5,
};

// Base of the host objects that the driver references by their count.
// The count is the first field after the table pointer.
class CSQLEngineCounted {
 public:
  std::atomic<int32_t> m_nSQLEngineRefCount{1};

 protected:
  ~CSQLEngineCounted() = default;
};

class ISQLParserInformation : public CSQLEngineCounted {
 public:
  virtual void vReserved0() {}
  virtual void vReserved1() {}
  // 2: gives one reference back; answers the references left.
  virtual int nRelease() = 0;
  virtual void vReserved3() {}
  virtual void vReserved4() {}
  // 5: the text of a parsed filter condition; null for a query.
  virtual const wchar_t* pszGetFilterText() = 0;
  // 6: the values and items found in this object's own text (query or
  // condition), in text order; null when none.
  virtual const CTabValParser* pclGetTabValParser() = 0;
  // 7: the query text; null for a condition.
  virtual const wchar_t* pszGetQueryText() = 0;
  virtual void vReserved8() {}
  // 9, 10: first and last character of the WHERE clause (9 is the keyword);
  // 0 when the query has none.
  virtual uint64_t nGetWhereStart() = 0;
  virtual uint64_t nGetWhereEnd() = 0;
  // 11: the ORDER BY keyword; 0 when none.
  virtual uint64_t nGetOrderByStart() = 0;
  // 12: the query's structure; owned by this object, null for a condition.
  virtual IInfoQuery* piGetQuery() = 0;
  // 13, 14: first and last character of the HAVING clause; 0 when none.
  virtual uint64_t nGetHavingStart() = 0;
  virtual uint64_t nGetHavingEnd() = 0;
  virtual void vReserved15() {}
  virtual void vReserved16() {}
  // 17: the WHERE tree (the condition's tree for a condition), referenced;
  // null when none.
  virtual IExpOpExpression* piGetWhereTree() = 0;
  virtual void vReserved18() {}
  // 19: the values and items the host rewrote for the whole text (clause
  // element 7); null or empty when the host gives none.
  virtual const CTabValParser* pclGetTabValParserClause() = 0;
  // 20: the engine's identification: called with this module's number and
  // level; writes the engine's identifier at the address (left unchanged
  // when the engine does not know the module). Answers non-zero when it
  // wrote one.
  virtual int bGetEngineIdentifier(int nModule, int nLevel, unsigned* pnIdentifier) = 0;
  // 21: the host item description of a plain output item; null for an
  // expression or an unknown item.
  virtual IGVItemDescription* piGetItemDescription(IInfoRubrique* item) = 0;
  // 22: the host item description of a table's item (table name or alias,
  // item name); null when unknown.
  virtual IGVItemDescription* piGetTableItemDescription(const wchar_t* table,
                                                        const wchar_t* item) = 0;
  // 23: the data source description of a FROM entry; null when unknown.
  virtual IGVDataSourceDescription* piGetFromDescription(IInfoFrom* from) = 0;
  // 24: the data source description of a table name; null when unknown.
  virtual IGVDataSourceDescription* piGetTableDescription(const wchar_t* table) = 0;
  virtual void vReserved25() {}
  // 26: eSQLQUERYKIND.
  virtual int eGetQueryKind() = 0;
  // 27: the HAVING tree, referenced; null when none.
  virtual IExpOpExpression* piGetHavingTree() = 0;
  virtual void vReserved28() {}
  virtual void vReserved29() {}
  virtual void vReserved30() {}
  // 31: where more select-list entries go: the character just after the
  // last entry, or 1 when the list is "*".
  virtual uint64_t nGetSelectListEnd() = 0;
  virtual void vReserved32() {}
  // 33: the database table name of a logical table name, written into a
  // buffer of 261 wide characters; an empty text when it has none.
  virtual void vGetDBTableName(const wchar_t* logicalName, wchar_t* buffer) = 0;

 protected:
  ~ISQLParserInformation() = default;
};

// Size of the buffer of ISQLParserInformation slot 33, terminator included.
constexpr unsigned SQLENGINE_TABLE_NAME_SIZE = 261;

// The structure of a parsed query.
class IInfoQuery {
 public:
  // 0: output items, in select-list order.
  virtual IInfoRubrique* piEnumRubrique(int restart) = 0;
  virtual void vReserved1() {}
  virtual void vReserved2() {}
  virtual void vReserved3() {}
  // 4: the number of GROUP BY entries.
  virtual int nGetGroupByCount() = 0;
  virtual void vReserved5() {}
  // 6: FROM entries, in text order.
  virtual IInfoFrom* piEnumFrom(int restart) = 0;
  // 7: ORDER BY entries.
  virtual IInfoOrderBy* piEnumOrderBy(int restart) = 0;
  // 8: GROUP BY entries.
  virtual IInfoGroupe* piEnumGroupe(int restart) = 0;
  virtual void vReserved9() {}
  virtual void vReserved10() {}
  virtual void vReserved11() {}
  // 12: the JOIN ... ON conditions, referenced; null when none.
  virtual IInfoJoinList* piGetJoinList() = 0;
  virtual void vReserved13() {}
  virtual void vReserved14() {}
  virtual void vReserved15() {}
  virtual void vReserved16() {}
  // 17: UPDATE assignments.
  virtual IInfoAffectation* piEnumAffectation(int restart) = 0;
  // 18: INSERT values with their target items.
  virtual IInfoInsertion* piEnumInsertion(int restart) = 0;

 protected:
  ~IInfoQuery() = default;
};

// The JOIN conditions of a query.
class IInfoJoinList {
 public:
  virtual void vReserved0() {}
  // 1: gives the list back.
  virtual int nRelease() = 0;
  // 2: the number of conditions.
  virtual int nGetCount() = 0;
  // 3: condition n (0-based), referenced; its slot 27 is its position.
  virtual IExpOpExpression* piGetJoin(int n) = 0;

 protected:
  ~IInfoJoinList() = default;
};

// One table of the FROM clause.
class IInfoFrom {
 public:
  virtual int nAddRef() = 0;    // 0
  virtual int nRelease() = 0;   // 1
  // 2: the table name as written.
  virtual const wchar_t* pszGetTableName() = 0;
  // 3: the alias; the table name when the entry has none.
  virtual const wchar_t* pszGetAlias() = 0;
  // 4: the table name's place.
  virtual STSQLTextPosition stGetPosition() = 0;
  virtual void vReserved5() {}
  // 6: the alias's place; {0, 0} without an alias.
  virtual STSQLTextPosition stGetAliasPosition() = 0;

 protected:
  ~IInfoFrom() = default;
};

// One output item of the select list (counted, see above).
class IInfoRubrique : public CSQLEngineCounted {
 public:
  virtual void vReserved0() {}
  virtual void vReserved1() {}
  virtual int nRelease() = 0;   // 2
  // 3: the table or alias the item is qualified with as written, or the
  // item's table name when it is not qualified; empty for an expression.
  virtual const wchar_t* pszGetTableAlias() = 0;
  // 4: the output name (the AS name, else the item name, else a name the
  // engine makes for an expression).
  virtual const wchar_t* pszGetOutputName() = 0;
  // 5: the item name in its table; empty for an expression.
  virtual const wchar_t* pszGetItemName() = 0;
  virtual void vReserved6() {}
  virtual void vReserved7() {}
  virtual void vReserved8() {}
  // 9: the item as an ORDER BY would write it (its text as written).
  virtual const wchar_t* pszGetOrderByText() = 0;
  // 10: 0 for a plain item, 1 for an expression.
  virtual int nGetExpressionKind() = 0;
  virtual void vReserved11() {}
  virtual void vReserved12() {}
  // 13: the size of the item's values.
  virtual int nGetSize() = 0;
  // 14: eZBTYPES.
  virtual int eGetZBType() = 0;
  virtual void vReserved15() {}
  virtual void vReserved16() {}
  virtual void vReserved17() {}
  virtual void vReserved18() {}
  virtual void vReserved19() {}
  // 20: the expression's tree, referenced; null for a plain item.
  virtual IExpOpExpression* piGetTree() = 0;
  // 21: the item's place in the select list (its AS name excluded).
  virtual STSQLTextPosition stGetPosition() = 0;
  // 22: the name of the table the item belongs to; empty for an expression.
  virtual const wchar_t* pszGetTableName() = 0;
  // 23: 0 when the item belongs to no table.
  virtual int bHasTable() = 0;

 protected:
  ~IInfoRubrique() = default;
};

// One ORDER BY entry (counted, see above).
class IInfoOrderBy : public CSQLEngineCounted {
 public:
  virtual void vReserved0() {}
  virtual void vReserved1() {}
  virtual int nRelease() = 0;   // 2
  // 3: eSENSTRI.
  virtual int eGetSensTri() = 0;
  // 4: the 0-based index of the output item sorted on; -1 when the entry
  // sorts on something that is not in the select list.
  virtual int nGetOutputIndex() = 0;
  // 5: the entry's place (its direction word excluded).
  virtual STSQLTextPosition stGetPosition() = 0;

 protected:
  ~IInfoOrderBy() = default;
};

// One GROUP BY entry. The driver implements it too, for its own copies.
class IInfoGroupe {
 public:
  // 0: the table qualifier as written; empty when none.
  virtual const wchar_t* vpszGetAlias() = 0;
  // 1: non-zero when the entry is qualified by a table.
  virtual int bIsAvecTable() = 0;
  // 2: the name of the table the qualifier stands for; empty when none.
  virtual const wchar_t* pszGetNomTable() = 0;
  // 3: the item name; empty when the entry names an output item by its
  // output name only.
  virtual const wchar_t* pszGetNomRubrique() = 0;
  // 4: the entry's place.
  virtual STSQLTextPosition stGetPosition() = 0;
  // 5: the qualifier used to find the output item (as slot 0).
  virtual const wchar_t* pszGetNomFichier() = 0;
  // 6: the name as written in the entry.
  virtual const wchar_t* pszGetNomRubriqueAlias() = 0;
  // 7, 8
  virtual ~IInfoGroupe() = default;
};

// One value of an INSERT and the item it goes to.
class IInfoInsertion {
 public:
  // 0: the value, referenced; null when the entry has none.
  virtual IExpOpExpression* piGetValue() = 0;
  // 1: the target item (kind 47), referenced.
  virtual IExpOpExpression* piGetTarget() = 0;

 protected:
  ~IInfoInsertion() = default;
};

// One assignment of an UPDATE.
class IInfoAffectation {
 public:
  // 0: the target item (kind 47), referenced.
  virtual IExpOpExpression* piGetTarget() = 0;
  // 1: the value, referenced.
  virtual IExpOpExpression* piGetValue() = 0;

 protected:
  ~IInfoAffectation() = default;
};

// One node of an expression tree.
class IExpOpExpression {
 public:
  virtual int nAddRef() = 0;    // 0
  virtual int nRelease() = 0;   // 1
  // 2: eOPEXPRESSION.
  virtual int eGetKind() = 0;
  // 3, 4: the first and second operands, referenced; null when absent.
  virtual IExpOpExpression* piGetLeft() = 0;
  virtual IExpOpExpression* piGetRight() = 0;
  virtual void vReserved5() {}
  virtual void vReserved6() {}
  virtual void vReserved7() {}
  virtual void vReserved8() {}
  virtual void vReserved9() {}
  virtual void vReserved10() {}
  // 11: an item's name as written (without its table).
  virtual const wchar_t* pszGetItemName() = 0;
  // 12: a constant's value; null when it cannot be read.
  virtual CAny* pGetValue() = 0;
  virtual void vReserved13() {}
  virtual void vReserved14() {}
  virtual void vReserved15() {}
  virtual void vReserved16() {}
  virtual void vReserved17() {}
  virtual void vReserved18() {}
  virtual void vReserved19() {}
  virtual void vReserved20() {}
  virtual void vReserved21() {}
  virtual void vReserved22() {}
  virtual void vReserved23() {}
  // 24: the node's own token: an item's whole reference (table included),
  // a constant's text, an operator's or function's name.
  virtual STSQLTextPosition stGetTokenPosition() = 0;
  // 25: an item's table or alias as written; null when not qualified.
  virtual const wchar_t* pszGetTableName() = 0;
  virtual void vReserved26() {}
  // 27: the whole expression, operands included.
  virtual STSQLTextPosition stGetPosition() = 0;
  // 28: non-zero for an item marked for an outer join.
  virtual int bOuterJoin() = 0;
  virtual void vReserved29() {}
  virtual void vReserved30() {}
  virtual void vReserved31() {}
  virtual void vReserved32() {}
  virtual void vReserved33() {}
  // 34: an item's eZBTYPES; 0 when unknown.
  virtual int eGetZBType() = 0;
  // 35: the escape character of a LIKE; 0 when none was given.
  virtual wchar_t cGetLikeEscape() = 0;
  virtual void vReserved36() {}
  // 37: the operands in order, referenced: the cursor starts at 0 and is
  // moved on by each call; null after the last.
  virtual IExpOpExpression* piGetNextOperand(int* cursor) = 0;

 protected:
  ~IExpOpExpression() = default;
};

// A query's bind variables.
class IGVQueryParametersValue {
 public:
  virtual void vReserved0() {}
  virtual void vReserved1() {}
  virtual void vReserved2() {}
  virtual void vReserved3() {}
  virtual void vReserved4() {}
  virtual int ExternalAddRef() = 0;     // 5
  virtual int nExternalRelease() = 0;   // 6
  virtual void vReserved7() {}
  // 8: non-zero when the host prepared the query.
  virtual int bPrepared() = 0;
  virtual void vReserved9() {}
  virtual void vReserved10() {}
  virtual void vReserved11() {}
  virtual void vReserved12() {}
  virtual void vReserved13() {}
  // 14: the value of a bind variable (name, 0); null when the name is not
  // known. A value of host type 0 holds nothing.
  virtual CAny* pGetValue(const wchar_t* name, int reserved) = 0;
  // 15: the direction of a bind variable (name, 0, 0): 1 in, 2 out, 3 in
  // and out; 0 when the name is not known.
  virtual int nGetDirection(const wchar_t* name, int reserved1, int reserved2) = 0;

 protected:
  ~IGVQueryParametersValue() = default;
};

// Adds one reference to a counted host parse object.
template <typename T>
inline void SQLEngineAddRef(T* object) {
  if (object != nullptr) object->m_nSQLEngineRefCount.fetch_add(1, std::memory_order_relaxed);
}
