// Turns the parser's tree of one statement into the engine's parse objects,
// placing every part in the wide text through the scanner's tokens.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "ParseObjects.h"
#include "SourceText.h"

struct PgQuery__Node;
struct PgQuery__RangeVar;
struct PgQuery__ResTarget;
struct PgQuery__SelectStmt;

namespace ovhost::sqlengine {

class TreeBuilder {
 public:
  // `offset`: wide characters of the text that come before what the driver
  // sees (the wrapper of a condition); every position is moved back by it.
  TreeBuilder(const SourceText& source, ParsedQuery* query, size_t offset,
              std::map<int, std::wstring> bindNames)
      : m_source(source), m_query(query), m_offset(offset), m_bindNames(std::move(bindNames)) {}

  bool BuildStatement(const PgQuery__Node* statement);
  bool BuildCondition(const PgQuery__Node* where);
  const std::string& Message() const { return m_message; }

 private:
  // A run of tokens, both ends included; first < 0 when unknown.
  struct Range {
    int first = -1;
    int last = -1;
    bool Known() const { return first >= 0; }
  };

  bool Fail(const std::string& message);

  // ---- Places ----
  int TokenOf(int byteLocation) const;
  int NameRun(int token) const;
  static Range Union(Range a, Range b);
  Range Balanced(Range range) const;
  Range Extent(const PgQuery__Node* node) const;
  STSQLTextPosition Position(Range range) const;
  std::wstring TextOf(Range range) const;
  // The clause keyword `kind` at statement level and the last character of
  // its clause; -1 when the statement has none.
  int ClauseKeyword(int kind) const;
  uint64_t ClauseEnd(int keyword) const;
  // The name written after an extent (an alias, with or without AS), or -1.
  int AliasAfter(int lastToken) const;

  // ---- Expressions ----
  ExpressionNode* Build(const PgQuery__Node* node);
  ExpressionNode* BuildItem(const PgQuery__Node* node);
  void SetItemType(ExpressionNode* item) const;
  const SQLCatalogItem* FindItem(const std::wstring& table, const std::wstring& item,
                                 const FromEntry** owner) const;
  void AddValueEntry(const CAny& value, Range range);
  void AddItemEntry(const std::wstring& item, const std::wstring& table, bool hasTable, Range range);

  // ---- Statements ----
  bool BuildSelect(const PgQuery__SelectStmt* select);
  bool AddFrom(const PgQuery__Node* node);
  FromEntry* AddRelation(const PgQuery__RangeVar* relation);
  bool AddOutputItem(const PgQuery__ResTarget* target, int index);
  void ExpandStar(const std::wstring& qualifier);
  bool AddGroupEntry(const PgQuery__Node* node);
  bool AddOrderByEntry(const PgQuery__Node* node);
  bool BuildWhere(const PgQuery__Node* where);
  void SealTables();

  const SourceText& m_source;
  ParsedQuery* m_query;
  size_t m_offset;
  std::map<int, std::wstring> m_bindNames;
  std::string m_message;
};

}  // namespace ovhost::sqlengine
