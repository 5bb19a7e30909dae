// The stand-in host's SQL engine.
//
// It parses a query or a condition written in the host's SQL with a real
// SQL parser (the PostgreSQL grammar of libpg_query: its scanner gives every
// token's place, its tree every expression's) and answers the driver through
// the parse-information interfaces of <ov/SQLParserInformation.h>, the way
// the host's own engine does. What it understands is listed in the README
// (section "The stand-in SQL engine"); anything else is refused with the
// parser's message.
//
// The catalog tells the engine what the host knows of its tables: their
// physical names, their items' engine types and sizes, and the descriptions
// it hands the driver. The engine adds a host reference (slot 5) to each
// description it hands out; the caller releases it (slot 6). The catalog
// does not own the descriptions: the test that fills it keeps them alive
// while parse results live.
#pragma once

#include <ov/SQLParserInformation.h>

#include <map>
#include <string>
#include <vector>

class CAny;

namespace ovhost {

struct SQLCatalogItem {
  std::wstring name;
  int zbType = 0;                                // eZBTYPES of the item
  int size = 0;                                  // size of its values
  IGVItemDescription* description = nullptr;     // handed out by slots 21 and 22
};

struct SQLCatalogTable {
  std::wstring name;                             // the host's (logical) name
  std::wstring physicalName;                     // slot 33's answer; empty when none
  IGVDataSourceDescription* description = nullptr;  // slots 23 and 24
  std::vector<SQLCatalogItem> items;             // in the table's order (for "*")
};

class SQLCatalog {
 public:
  void AddTable(SQLCatalogTable table) { m_tables.push_back(std::move(table)); }
  // The table of a name, compared ignoring ASCII case; null when unknown.
  const SQLCatalogTable* FindTable(const std::wstring& name) const;
  // Gives a function name (compared ignoring ASCII case) an expression kind
  // of the test's choice, over the engine's own table.
  void SetFunctionKind(const std::wstring& name, int kind) { m_functionKinds[Lower(name)] = kind; }
  // The kind given by SetFunctionKind; 0 when none.
  int FunctionKind(const std::wstring& name) const;

  static std::wstring Lower(const std::wstring& text);

 private:
  std::vector<SQLCatalogTable> m_tables;
  std::map<std::wstring, int> m_functionKinds;
};

// A query's bind variables (IGVQueryParametersValue), counted by slots 5
// and 6; made with one reference.
class QueryParameters final : public IGVQueryParametersValue {
 public:
  static QueryParameters* Create();

  // Sets a variable: its value (copied) and direction (1 in, 2 out, 3 both).
  void Set(const std::wstring& name, const CAny& value, int direction = 1);
  void SetPrepared(int prepared) { m_prepared = prepared; }
  int References() const { return m_references; }

  int ExternalAddRef() override;
  int nExternalRelease() override;
  int bPrepared() override { return m_prepared; }
  CAny* pGetValue(const wchar_t* name, int reserved) override;
  int nGetDirection(const wchar_t* name, int reserved1, int reserved2) override;

 private:
  QueryParameters() = default;
  ~QueryParameters();
  struct Variable;
  std::vector<Variable*> m_variables;
  int m_prepared = 0;
  int m_references = 1;
};

// What the parser said when it refused a text.
struct SQLParseError {
  std::wstring message;
  long position = -1;   // wide character where the parser stopped, -1 when unknown
};

// Parses a SELECT, INSERT, UPDATE or DELETE text. The result carries one
// reference for the caller (give it back with slot 2); null on a refused
// text, with the reason in *error when given. `values` (may be null) gives
// the bind variables' current values to the expression nodes.
ISQLParserInformation* ParseQuery(const std::wstring& text, const SQLCatalog& catalog,
                                  QueryParameters* values = nullptr, SQLParseError* error = nullptr);

// Parses a filter condition (the text of a WHERE clause without the
// keyword). Unqualified items belong to `table` when given.
ISQLParserInformation* ParseCondition(const std::wstring& text, const SQLCatalog& catalog,
                                      const std::wstring& table = std::wstring(),
                                      QueryParameters* values = nullptr, SQLParseError* error = nullptr);

// Makes slot 19 (the host's table of values and items rewritten over the
// whole text) answer the same table as slot 6, as the host does for a
// query it hands over unrewritten.
void UseValueTableForClauses(ISQLParserInformation* info);

// The identifier that every parse result's slot 20 writes (76 unless a
// test sets another); 0 makes slot 20 write nothing and answer 0.
void SetSQLEngineIdentifier(unsigned identifier);

// Parse objects and expression nodes of the engine not yet given back, over
// the whole process; tests compare it before and after.
long LiveSQLEngineObjects();

}  // namespace ovhost
