// The links (foreign keys) of a table, read from the server's CREATE TABLE
// text of the table.
//
// One line per foreign key, nine fields: its name, the referenced table,
// the referenced columns (or the name of the referenced table's composite
// key made of exactly them), "0,N", the table, its columns (or its composite
// key), "0,1", and the codes of the ON UPDATE and ON DELETE rules.
#include <ov/IGVItemDescription.h>

#include <string>

#include "access/GVStatementSQL.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVDriverSQL.h"
#include "driver/GVError.h"
#include "driver/GVForeignKeyParser.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "hostvalues/Any.h"
#include "model/GVDataSourceDescription.h"
#include "runtime/STR.h"
#include "runtime/XYString.h"

namespace {

std::wstring Joined(const std::vector<std::wstring>& names) {
  std::wstring joined;
  for (const std::wstring& name : names) {
    if (!joined.empty()) joined += L',';
    joined += name;
  }
  return joined;
}

// The name of the first composite key of the description made of exactly
// the columns, in their order (names compared ignoring case); else the
// columns joined by ",".
std::wstring KeyOrColumns(IGVDataSourceDescription* description, const std::vector<std::wstring>& columns) {
  const std::wstring joined = Joined(columns);
  if (description == nullptr || columns.size() < 2) return joined;
  const int keys = description->nGetNumKeys();
  for (int k = 0; k < keys; ++k) {
    IGVItemDescription* key = description->piGVGetKey(k);
    if (key == nullptr) continue;
    std::wstring name;
    if (key->bIsComposedKey() && key->nGetNumComponents() == static_cast<int>(columns.size())) {
      std::vector<std::wstring> components;
      for (int c = 1; c <= key->nGetNumComponents(); ++c) {
        IGVItemDescription* component = key->piGetItemComponent(c);
        if (component == nullptr) break;
        const wchar_t* componentName = component->pszGetName();
        components.emplace_back(componentName != nullptr ? componentName : L"");
        component->nExternalRelease();
      }
      if (STR_nCompareW(Joined(components).c_str(), joined.c_str(), 3) == 0 && key->pszGetName() != nullptr)
        name = key->pszGetName();
    }
    key->nExternalRelease();
    if (!name.empty()) return name;
  }
  return joined;
}

// The name by which the driver finds the table a foreign key references:
// its parts quoted, so that a dot or a backquote inside them cannot move the
// cut, and qualified by `database` (the referencing table's) when the
// server's text names no database.
CTString ReferencedTableName(CGVConnectionDescription* connection, CGVError* error, const STGVForeignKey& key,
                             const wchar_t* database) {
  CTString name;
  CTString part;
  const wchar_t* owner = key.m_clReferencedDatabase.empty() ? database : key.m_clReferencedDatabase.c_str();
  if (owner != nullptr && owner[0] != 0) {
    connection->bFormatItemName(error, owner, &part);
    name.Set(part.pszGet(), L".", nullptr, nullptr);
  }
  connection->bFormatItemName(error, key.m_clReferencedName.c_str(), &part);
  name.Add(part.pszGet());
  return name;
}

}  // namespace

int CGVDriverSQL::bGetLinkList(CAny* list, CGVConnectionDescription* connection, const wchar_t* table,
                               IGVDataSourceDescription* description, unsigned int flags) {
  if (connection->eGetDataSource() != GV_DATASOURCE_MARIADB) return 1;
  CGVError* error = pclGetError();
  const wchar_t* dbName = description != nullptr ? description->pszGetDBTableName() : nullptr;
  const wchar_t* source = dbName != nullptr && dbName[0] != 0 ? dbName : table;
  CTString formatted;
  if (!connection->bFormatTableName(error, source, &formatted)) return 0;
  const CTString query(L"SHOW CREATE TABLE ", formatted.pszGet(), nullptr);
  CGVStatementSQL* statement = nullptr;
  if (!bExecute(error, &statement, connection, query.pszGet(), nullptr, 0)) return 0;
  if (statement == nullptr) return 1;
  CHeldStatement held(statement, {this});
  int result = statement->bFetch(0);
  std::wstring createText;
  bool isTable = false;
  if (result && !statement->bNoCurrentRow()) {
    const wchar_t* column = statement->_pszGetColumnName(1);
    CAny value;
    if (column != nullptr && STR_nCompareW(column, L"Create Table", 3) == 0 && statement->bGetValue(&value, 1, 0) &&
        !value.bIsNull()) {
      CXYString<wchar_t> text;
      if (value.__nFillString(&text, nullptr) < 100) {
        createText = text.pszGet();
        isTable = true;
      }
    }
  }
  held.Reset();
  if (!result) return 0;
  if (!isTable) return 1;
  if (!_bGiven(list)) return 0;

  const std::vector<STGVForeignKey> keys = g_ParseForeignKeys(createText.c_str());
  // The descriptions only give composite key names; a list without them
  // still names every column.
  CGVDataSourceDescription* own = nullptr;
  if (description == nullptr && !keys.empty()) own = m_pclDriver->_pclGetTableDesc(source, connection);
  IGVDataSourceDescription* tableDescription = description != nullptr ? description : own;
  // The server leaves out the database of a referenced table in the
  // table's own database, which need not be the connection's.
  CTString database;
  CTString unused;
  connection->bSplitTableName(source, &database, &unused);
  std::wstring text;
  if (flags & GV_LIST_DETAILS) {
    for (const STGVForeignKey& key : keys) {
      CGVDataSourceDescription* referenced = nullptr;
      if (key.m_clReferencedColumns.size() > 1)
        referenced = m_pclDriver->_pclGetTableDesc(
            ReferencedTableName(connection, error, key, database.pszGet()).pszGet(), connection);
      if (!text.empty()) text += L"\r\n";
      text += key.m_clName + L'\t' + key.m_clReferencedTable + L'\t' +
              KeyOrColumns(referenced, key.m_clReferencedColumns) + L"\t0,N\t" + (table != nullptr ? table : L"") +
              L'\t' + KeyOrColumns(tableDescription, key.m_clColumns) + L"\t0,1\t" +
              g_pszForeignKeyRuleCode(key.m_eOnUpdate) + L'\t' + g_pszForeignKeyRuleCode(key.m_eOnDelete);
      if (referenced != nullptr) referenced->nRelease();
    }
  }
  if (own != nullptr) own->nRelease();
  g_SetText(list, KSTYPE_DSTRW, text.c_str(), text.size());
  return 1;
}

int CGVDriverSQL::s_bConcatConstraint(CXYStringConcat<wchar_t>* out, unsigned int flags, const wchar_t* schema1,
                                      const wchar_t* table1, const wchar_t* columns1, const wchar_t* schema2,
                                      const wchar_t* table2, const wchar_t* columns2, eSQLForeignKeysRules rule1,
                                      eSQLForeignKeysRules rule2) {
  auto qualified = [](const wchar_t* schema, const wchar_t* table) {
    std::wstring name;
    if (schema != nullptr && schema[0] != 0) name.append(schema).push_back(L'.');
    if (table != nullptr) name.append(table);
    return name;
  };
  const std::wstring first = qualified(schema1, table1);
  const std::wstring second = qualified(schema2, table2);
  std::wstring line = out->m_nLength > 0 ? L"\r\n" : L"";
  line += first + L'_' + second + L'\t' + first + L'\t' + (columns1 != nullptr ? columns1 : L"") + L"\t0,N\t" +
          second + L'\t' + (columns2 != nullptr ? columns2 : L"") + L"\t0,1";
  if (flags & GV_LIST_DETAILS) {
    line += L'\t';
    line += g_pszForeignKeyRuleCode(rule1);
    line += L'\t';
    line += g_pszForeignKeyRuleCode(rule2);
  }
  out->Add(line.c_str(), static_cast<long>(line.size()));
  return 1;
}
