/*
 * Looks up tables, function kinds and query parameters by name, comparing in lower case so that
 * ASCII case does not matter. A parameter set is reference counted and deletes itself, with its
 * variables, at the last release.
 */
#include <ovhost/SQLEngine.h>

#include <cwctype>

#include "hostvalues/Any.h"

namespace ovhost {

// Only A to Z change, whatever the locale: "ÉTAT" becomes "État".
std::wstring SQLCatalog::Lower(const std::wstring& text) {
  std::wstring lower(text);
  for (wchar_t& c : lower) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return lower;
}

const SQLCatalogTable* SQLCatalog::FindTable(const std::wstring& name) const {
  std::wstring wanted = Lower(name);
  // The first match wins; the table returned still belongs to the catalog.
  for (const SQLCatalogTable& table : m_tables) {
    if (Lower(table.name) == wanted) return &table;
  }
  return nullptr;
}

int SQLCatalog::FunctionKind(const std::wstring& name) const {
  // Keys must already be in lower case to be found; an unknown name answers 0.
  auto found = m_functionKinds.find(Lower(name));
  return found == m_functionKinds.end() ? 0 : found->second;
}

struct QueryParameters::Variable {
  std::wstring name;
  CAny value;
  int direction;
};

QueryParameters* QueryParameters::Create() { return new QueryParameters(); }

QueryParameters::~QueryParameters() {
  for (Variable* variable : m_variables) delete variable;
}

void QueryParameters::Set(const std::wstring& name, const CAny& value, int direction) {
  for (Variable* variable : m_variables) {
    if (SQLCatalog::Lower(variable->name) == SQLCatalog::Lower(name)) {
      // A known variable is updated in place, so a pointer from pGetValue stays good and shows the
      // new value.
      variable->value = value;
      variable->direction = direction;
      return;
    }
  }
  m_variables.push_back(new Variable{name, value, direction});
}

int QueryParameters::ExternalAddRef() { return ++m_references; }

int QueryParameters::nExternalRelease() {
  int left = --m_references;
  if (left == 0) delete this;
  return left;
}

CAny* QueryParameters::pGetValue(const wchar_t* name, int) {
  if (name == nullptr) return nullptr;
  for (Variable* variable : m_variables) {
    if (SQLCatalog::Lower(variable->name) == SQLCatalog::Lower(name)) return &variable->value;
  }
  return nullptr;
}

int QueryParameters::nGetDirection(const wchar_t* name, int, int) {
  if (name == nullptr) return 0;
  for (Variable* variable : m_variables) {
    if (SQLCatalog::Lower(variable->name) == SQLCatalog::Lower(name)) return variable->direction;
  }
  return 0;
}

}  // namespace ovhost
