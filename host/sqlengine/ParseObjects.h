// The objects through which the stand-in SQL engine answers the driver:
// one class per parse-information interface. They are filled by the tree
// builder and never change afterwards.
#pragma once

#include <ov/SQLParserInformation.h>
#include <ov/TabValParser.h>
#include <ovhost/SQLEngine.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "hostvalues/Any.h"

namespace ovhost::sqlengine {

// Counts every object below that is alive (LiveSQLEngineObjects).
class LiveCount {
 public:
  LiveCount();
  LiveCount(const LiveCount&);
  ~LiveCount();
};

// Gives one reference back and deletes at 0; the counted interfaces' slot 2.
template <typename T>
int ReleaseCounted(T* object) {
  int left = object->m_nSQLEngineRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete object;
  return left;
}

class ExpressionNode final : public IExpOpExpression {
 public:
  explicit ExpressionNode(int kind) : kind(kind) {}

  int kind;
  STSQLTextPosition token{0, 0};
  STSQLTextPosition whole{0, 0};
  std::wstring itemName;          // an item's name; a bind variable's name
  std::wstring table;             // an item's table or alias as written
  bool hasTable = false;
  std::unique_ptr<CAny> value;    // a constant's value
  QueryParameters* parameters = nullptr;  // a bind variable's values (referenced)
  int zbType = 0;
  wchar_t likeEscape = 0;
  bool outerJoin = false;
  std::vector<ExpressionNode*> operands;  // each referenced

  // Takes a new reference and hands the node out.
  ExpressionNode* Share() {
    nAddRef();
    return this;
  }

  int nAddRef() override;
  int nRelease() override;
  int eGetKind() override { return kind; }
  IExpOpExpression* piGetLeft() override;
  IExpOpExpression* piGetRight() override;
  const wchar_t* pszGetItemName() override { return itemName.c_str(); }
  CAny* pGetValue() override;
  STSQLTextPosition stGetTokenPosition() override { return token; }
  const wchar_t* pszGetTableName() override { return hasTable ? table.c_str() : nullptr; }
  STSQLTextPosition stGetPosition() override { return whole; }
  int bOuterJoin() override { return outerJoin ? 1 : 0; }
  int eGetZBType() override { return zbType; }
  wchar_t cGetLikeEscape() override { return likeEscape; }
  IExpOpExpression* piGetNextOperand(int* cursor) override;

 private:
  ~ExpressionNode();
  std::atomic<int> m_references{1};
  LiveCount m_live;
};

class OutputItem final : public IInfoRubrique {
 public:
  std::wstring tableAlias;
  std::wstring outputName;
  std::wstring itemName;
  std::wstring orderByText;
  std::wstring tableName;
  int expressionKind = 0;
  int size = 0;
  int zbType = 0;
  bool hasTable = false;
  STSQLTextPosition position{0, 0};
  ExpressionNode* tree = nullptr;   // referenced; null for a plain item
  const SQLCatalogItem* catalogItem = nullptr;

  int nRelease() override { return ReleaseCounted(this); }
  const wchar_t* pszGetTableAlias() override { return tableAlias.c_str(); }
  const wchar_t* pszGetOutputName() override { return outputName.c_str(); }
  const wchar_t* pszGetItemName() override { return itemName.c_str(); }
  const wchar_t* pszGetOrderByText() override { return orderByText.c_str(); }
  int nGetExpressionKind() override { return expressionKind; }
  int nGetSize() override { return size; }
  int eGetZBType() override { return zbType; }
  IExpOpExpression* piGetTree() override { return tree != nullptr ? tree->Share() : nullptr; }
  STSQLTextPosition stGetPosition() override { return position; }
  const wchar_t* pszGetTableName() override { return tableName.c_str(); }
  int bHasTable() override { return hasTable ? 1 : 0; }

 private:
  template <typename T>
  friend int ReleaseCounted(T*);
  ~OutputItem();
  LiveCount m_live;
};

class FromEntry final : public IInfoFrom {
 public:
  std::wstring tableName;
  std::wstring alias;           // the table name when the entry has none
  STSQLTextPosition position{0, 0};
  STSQLTextPosition aliasPosition{0, 0};
  const SQLCatalogTable* catalogTable = nullptr;

  int nAddRef() override { return m_references.fetch_add(1) + 1; }
  int nRelease() override;
  const wchar_t* pszGetTableName() override { return tableName.c_str(); }
  const wchar_t* pszGetAlias() override { return alias.c_str(); }
  STSQLTextPosition stGetPosition() override { return position; }
  STSQLTextPosition stGetAliasPosition() override { return aliasPosition; }

 private:
  ~FromEntry() = default;
  std::atomic<int> m_references{1};
  LiveCount m_live;
};

class OrderByEntry final : public IInfoOrderBy {
 public:
  int direction = SENSTRI_ASCENDING;
  int outputIndex = -1;
  STSQLTextPosition position{0, 0};

  int nRelease() override { return ReleaseCounted(this); }
  int eGetSensTri() override { return direction; }
  int nGetOutputIndex() override { return outputIndex; }
  STSQLTextPosition stGetPosition() override { return position; }

 private:
  template <typename T>
  friend int ReleaseCounted(T*);
  ~OrderByEntry() = default;
  LiveCount m_live;
};

class GroupEntry final : public IInfoGroupe {
 public:
  std::wstring alias;
  std::wstring tableName;
  std::wstring itemName;
  std::wstring fileName;
  std::wstring itemAlias;
  bool withTable = false;
  STSQLTextPosition position{0, 0};

  const wchar_t* vpszGetAlias() override { return alias.c_str(); }
  int bIsAvecTable() override { return withTable ? 1 : 0; }
  const wchar_t* pszGetNomTable() override { return tableName.c_str(); }
  const wchar_t* pszGetNomRubrique() override { return itemName.c_str(); }
  STSQLTextPosition stGetPosition() override { return position; }
  const wchar_t* pszGetNomFichier() override { return fileName.c_str(); }
  const wchar_t* pszGetNomRubriqueAlias() override { return itemAlias.c_str(); }

 private:
  LiveCount m_live;
};

class Insertion final : public IInfoInsertion {
 public:
  ExpressionNode* value = nullptr;    // referenced; may be null
  ExpressionNode* target = nullptr;   // referenced
  ~Insertion();

  IExpOpExpression* piGetValue() override { return value != nullptr ? value->Share() : nullptr; }
  IExpOpExpression* piGetTarget() override { return target != nullptr ? target->Share() : nullptr; }

 private:
  LiveCount m_live;
};

class Assignment final : public IInfoAffectation {
 public:
  ExpressionNode* target = nullptr;   // referenced
  ExpressionNode* value = nullptr;    // referenced
  ~Assignment();

  IExpOpExpression* piGetTarget() override { return target != nullptr ? target->Share() : nullptr; }
  IExpOpExpression* piGetValue() override { return value != nullptr ? value->Share() : nullptr; }

 private:
  LiveCount m_live;
};

class JoinList final : public IInfoJoinList {
 public:
  std::vector<ExpressionNode*> joins;   // each referenced

  int nRelease() override;
  int nGetCount() override { return static_cast<int>(joins.size()); }
  IExpOpExpression* piGetJoin(int n) override;

  void AddRef() { m_references.fetch_add(1); }

 private:
  ~JoinList();
  std::atomic<int> m_references{1};
  LiveCount m_live;
};

// An enumeration's entries and its cursor.
template <typename T>
class Enumeration {
 public:
  std::vector<T*> entries;
  T* Next(int restart) {
    if (restart != 0) {
      m_cursor = 0;
    } else if (m_cursor < 0) {
      return nullptr;
    }
    if (static_cast<size_t>(m_cursor) >= entries.size()) return nullptr;
    return entries[static_cast<size_t>(m_cursor++)];
  }

 private:
  int m_cursor = -1;
};

class QueryStructure final : public IInfoQuery {
 public:
  Enumeration<OutputItem> items;
  Enumeration<FromEntry> from;
  Enumeration<OrderByEntry> orderBy;
  Enumeration<GroupEntry> groups;
  Enumeration<Assignment> assignments;
  Enumeration<Insertion> insertions;
  JoinList* joins = nullptr;   // referenced; null without JOIN ... ON

  ~QueryStructure();

  IInfoRubrique* piEnumRubrique(int restart) override { return items.Next(restart); }
  int nGetGroupByCount() override { return static_cast<int>(groups.entries.size()); }
  IInfoFrom* piEnumFrom(int restart) override { return from.Next(restart); }
  IInfoOrderBy* piEnumOrderBy(int restart) override { return orderBy.Next(restart); }
  IInfoGroupe* piEnumGroupe(int restart) override { return groups.Next(restart); }
  IInfoJoinList* piGetJoinList() override;
  IInfoAffectation* piEnumAffectation(int restart) override { return assignments.Next(restart); }
  IInfoInsertion* piEnumInsertion(int restart) override { return insertions.Next(restart); }
};

class ParsedQuery final : public ISQLParserInformation {
 public:
  ParsedQuery();

  std::wstring text;              // the query text; empty for a condition
  std::wstring filterText;        // the condition text; empty for a query
  bool isCondition = false;
  int queryKind = SQLQUERY_NONE;
  uint64_t whereStart = 0, whereEnd = 0, orderByStart = 0, havingStart = 0, havingEnd = 0;
  uint64_t selectListEnd = 0;
  std::unique_ptr<QueryStructure> structure;   // null for a condition
  ExpressionNode* whereTree = nullptr;         // referenced
  ExpressionNode* havingTree = nullptr;        // referenced
  SQLCatalog catalog;                          // a copy: results outlive the caller's
  std::wstring conditionTable;                 // a condition's table of unqualified items
  QueryParameters* parameters = nullptr;       // referenced
  // Where the items marked for an outer join, "name(+)", end (one past
  // their last wide character).
  std::vector<size_t> outerJoinItemEnds;

  // The value table of slot 6: constants and bind markers, items.
  std::vector<std::unique_ptr<CAny>> tableValues;
  std::vector<STTabValParserValue> valueEntries;
  std::vector<std::wstring> itemTexts;         // item and table names of itemEntries
  std::vector<STTabValParserItem> itemEntries;
  CTabValParser valueTable{};
  // The table of slot 19; empty unless a test sets it.
  CTabValParser clauseTable{};
  // Fills valueTable from the entries (after they stop moving).
  void SealValueTable();

  int nRelease() override { return ReleaseCounted(this); }
  const wchar_t* pszGetFilterText() override { return isCondition ? filterText.c_str() : nullptr; }
  const CTabValParser* pclGetTabValParser() override { return &valueTable; }
  const wchar_t* pszGetQueryText() override { return isCondition ? nullptr : text.c_str(); }
  uint64_t nGetWhereStart() override { return whereStart; }
  uint64_t nGetWhereEnd() override { return whereEnd; }
  uint64_t nGetOrderByStart() override { return orderByStart; }
  IInfoQuery* piGetQuery() override { return structure.get(); }
  uint64_t nGetHavingStart() override { return havingStart; }
  uint64_t nGetHavingEnd() override { return havingEnd; }
  IExpOpExpression* piGetWhereTree() override { return whereTree != nullptr ? whereTree->Share() : nullptr; }
  const CTabValParser* pclGetTabValParserClause() override { return clauseTable.nValues != 0 ? &clauseTable : nullptr; }
  int bGetEngineIdentifier(int nModule, int nLevel, unsigned* pnIdentifier) override;
  IGVItemDescription* piGetItemDescription(IInfoRubrique* item) override;
  IGVItemDescription* piGetTableItemDescription(const wchar_t* table, const wchar_t* item) override;
  IGVDataSourceDescription* piGetFromDescription(IInfoFrom* from) override;
  IGVDataSourceDescription* piGetTableDescription(const wchar_t* table) override;
  int eGetQueryKind() override { return queryKind; }
  IExpOpExpression* piGetHavingTree() override { return havingTree != nullptr ? havingTree->Share() : nullptr; }
  uint64_t nGetSelectListEnd() override { return selectListEnd; }
  void vGetDBTableName(const wchar_t* logicalName, wchar_t* buffer) override;

  // The table a name stands for: a FROM alias or table name of this query,
  // else a catalog table, else (empty name) a condition's table; null when
  // none.
  const SQLCatalogTable* ResolveTable(const std::wstring& name) const;

 private:
  template <typename T>
  friend int ReleaseCounted(T*);
  ~ParsedQuery();
  LiveCount m_live;
};

// The engine identifier that slot 20 writes.
constexpr unsigned kStandInEngineIdentifier = 76;

}  // namespace ovhost::sqlengine
