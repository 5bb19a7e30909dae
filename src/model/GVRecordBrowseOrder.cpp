// The order a browse along a key reads (see GVRecord.h): what completes the
// key's own order until every row has one place, in the order of the index
// the browse reads.
//
// A browse's window asks for the rows past its bound in its ORDER BY; the
// server reads them from an index's range, and stops at the window's end,
// only where the ORDER BY is that index's order. A one-column index holds
// its column, then the parts of the index the server keeps the rows by
// (its primary key, else its first unique key of NOT NULL parts); an index
// of several columns holds its further parts before those. Ordered by any
// other column, the server reads and sorts every row past the bound for
// each window: a browse along the first part of a two-column primary key
// then costs the square of the rows.
#include <cwchar>
#include <string>
#include <vector>

#include "driver/HeldRef.h"
#include "model/GVColumn.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVItemDescription.h"
#include "model/GVRecord.h"
#include "runtime/CrtCompat.h"

namespace {

bool SameName(const wchar_t* a, const wchar_t* b) {
  return a != nullptr && b != nullptr && wcscasecmp(a, b) == 0;
}

// The database's item of the index `name`: its composite item, else the
// item of the one column it holds; null for none.
CGVItemDescription* IndexItem(CGVDataSourceDescription* database, const wchar_t* name) {
  if (database == nullptr || name == nullptr || name[0] == 0) return nullptr;
  CGVItemDescription* single = nullptr;
  for (int i = 0; i < database->nGetNumItems(); ++i) {
    CGVItemDescription* item = database->pclGetItem(i);
    if (item == nullptr || !SameName(item->pszGetIndexName(), name)) continue;
    if (item->bIsComposedKey()) return item;
    if (single == nullptr) single = item;
  }
  return single;
}

// The database's primary key item (composite or of one column); null for
// none.
CGVItemDescription* PrimaryItem(CGVDataSourceDescription* database) {
  if (database == nullptr) return nullptr;
  CGVItemDescription* single = nullptr;
  for (int i = 0; i < database->nGetNumItems(); ++i) {
    CGVItemDescription* item = database->pclGetItem(i);
    if (item == nullptr || !item->bPrimary()) continue;
    if (item->bIsComposedKey()) return item;
    if (single == nullptr) single = item;
  }
  return single;
}

// The names of the database's columns of a key item, in its order, each
// with whether the index sorts it descending.
struct SPart {
  std::wstring name;
  bool descending;
};
std::vector<SPart> Parts(CGVItemDescription* key) {
  std::vector<SPart> parts;
  if (key == nullptr) return parts;
  if (!key->bIsComposedKey()) {
    parts.push_back({key->pszGetName(), key->bGetDescendant(-1) != 0});
    return parts;
  }
  for (int n = 1; n <= key->nGetNumComponents(); ++n) {
    const CHeldRef<IGVItemDescription, CHostRelease> component(key->piGetItemComponent(n));
    if (!component) return {};
    const wchar_t* name = component->pszGetName();
    parts.push_back({name != nullptr ? name : L"", key->bGetDescendant(n) != 0});
  }
  return parts;
}

}  // namespace

const CGVRecord::SGVBrowseCompletion& CGVRecord::GetBrowseCompletion(const CGVColumn* key) const {
  for (int i = 0; i < m_tabColumns.nGetNbElement() && static_cast<size_t>(i) < m_vBrowseCompletions.size();
       ++i)
    if (m_tabColumns.tGetAt(i) == key) return m_vBrowseCompletions[static_cast<size_t>(i)];
  return m_stOrderCompletion;
}

void CGVRecord::_InitBrowseCompletions(CGVDataSourceDescription* database) {
  m_vBrowseCompletions.clear();
  m_stOrderCompletion = _MakeBrowseCompletion(nullptr, nullptr);
  // A query's rows are in its own order; only a table's browse reads an
  // index.
  if (m_bIsQuery) database = nullptr;
  m_vBrowseCompletions.reserve(static_cast<size_t>(m_tabColumns.nGetNbElement()));
  for (int i = 0; i < m_tabColumns.nGetNbElement(); ++i)
    m_vBrowseCompletions.push_back(_MakeBrowseCompletion(m_tabColumns.tGetAt(i), database));
}

CGVRecord::SGVBrowseCompletion CGVRecord::_MakeBrowseCompletion(CGVColumn* key,
                                                                CGVDataSourceDescription* database) const {
  SGVBrowseCompletion made;
  // The record's column of a database's column.
  const auto columnOf = [this](const std::wstring& name) -> CGVColumn* {
    for (int i = 0; i < m_tabColumns.nGetNbElement(); ++i) {
      CGVColumn* column = m_tabColumns.tGetAt(i);
      if (column->bIsComposedKey()) continue;
      CGVItemDescription* imported = column->piGetImportedItemDescNoRef();
      if (SameName(imported != nullptr ? imported->pszGetName() : column->pszGetName(), name.c_str()))
        return column;
    }
    return nullptr;
  };
  // The key's own columns, then the parts listed.
  std::vector<CGVColumn*> listed;
  if (key != nullptr && key->bIsComposedKey()) {
    CGVRefArray<CGVColumn>* components = key->pclGetTabComponent();
    for (int i = 0; components != nullptr && i < components->nGetNbElement(); ++i)
      listed.push_back(components->tGetAt(i));
  } else if (key != nullptr) {
    listed.push_back(key);
  }
  const auto isListed = [&listed](const CGVColumn* column) {
    for (const CGVColumn* one : listed)
      if (one == column) return true;
    return false;
  };
  // The sets of columns that tell every row apart: a NOT NULL unique key's
  // parts (the record's composite keys, and the database's where the host
  // left them out).
  std::vector<std::vector<CGVColumn*>> uniqueSets;
  for (int k = 0; k < m_tabComposedUnique.nGetNbElement(); ++k) {
    CGVColumn* composite = m_tabComposedUnique.tGetAt(k);
    CGVRefArray<CGVColumn>* components = composite->pclGetTabComponent();
    if (!composite->bUniqueNotNull() || components == nullptr) continue;
    std::vector<CGVColumn*> set;
    for (int c = 0; c < components->nGetNbElement(); ++c) set.push_back(components->tGetAt(c));
    uniqueSets.push_back(set);
  }
  for (int i = 0; database != nullptr && i < database->nGetNumItems(); ++i) {
    CGVItemDescription* item = database->pclGetItem(i);
    if (item == nullptr || !item->bIsComposedKey() || !CGVColumn::g_bUniqueNotNull(item)) continue;
    std::vector<CGVColumn*> set;
    for (const SPart& part : Parts(item)) {
      CGVColumn* column = columnOf(part.name);
      if (column == nullptr) {
        set.clear();
        break;
      }
      set.push_back(column);
    }
    if (!set.empty()) uniqueSets.push_back(set);
  }
  const auto unique = [&]() {
    for (const CGVColumn* column : listed)
      if (!column->bIsComposedKey() && column->bUniqueNotNull()) return true;
    if (key != nullptr && key->bIsComposedKey() && key->bUniqueNotNull()) return true;
    for (const std::vector<CGVColumn*>& set : uniqueSets) {
      bool all = true;
      for (const CGVColumn* column : set) all = all && isListed(column);
      if (all) return true;
    }
    return false;
  };
  made.unique = unique();
  const auto add = [&](CGVColumn* column, bool turned) {
    if (made.unique || column == nullptr || isListed(column)) return;
    listed.push_back(column);
    made.parts.push_back({column, turned});
    made.unique = unique();
  };
  // The index the key's column names, and its further parts.
  bool indexOrder = database != nullptr && key != nullptr;
  bool firstTurned = false;
  if (indexOrder && !key->bIsComposedKey()) {
    CGVItemDescription* own = g_pclOwnItem(key->piGetItemNoRef());
    CGVItemDescription* imported = key->piGetImportedItemDescNoRef();
    const wchar_t* name = own != nullptr && own->pszGetIndexName()[0] != 0 ? own->pszGetIndexName()
                          : imported != nullptr                            ? imported->pszGetIndexName()
                                                                           : L"";
    CGVItemDescription* index = IndexItem(database, name);
    firstTurned = key->bIndexDescending() != 0;
    if (index != nullptr && index->bIsComposedKey()) {
      const std::vector<SPart> parts = Parts(index);
      if (parts.empty() || columnOf(parts[0].name) != key) {
        indexOrder = false;
      } else {
        firstTurned = parts[0].descending;
        for (size_t n = 1; n < parts.size() && !made.unique; ++n) {
          CGVColumn* column = columnOf(parts[n].name);
          if (column == nullptr) {
            indexOrder = false;
            break;
          }
          add(column, parts[n].descending != parts[0].descending);
        }
        // The server takes a unique index for unique and orders by it
        // alone: with a nullable part it holds its NULL groups in no order
        // the server owns to (it sorts them).
        if (index->bUnique() && !made.unique) indexOrder = false;
      }
    }
  }
  // The parts of the index the rows are kept by, which every other index
  // holds after its own, each in that index's direction.
  CGVItemDescription* cluster =
      database != nullptr ? IndexItem(database, database->pszGetClusterIndexName()) : nullptr;
  if (cluster == nullptr) cluster = PrimaryItem(database);
  if (cluster == nullptr) indexOrder = false;
  for (const SPart& part : Parts(cluster)) {
    CGVColumn* column = columnOf(part.name);
    if (column == nullptr) {
      indexOrder = false;
      break;
    }
    add(column, part.descending != firstTurned);
  }
  made.indexOrder = indexOrder && made.unique;
  // Then the record's order columns, which tell apart the rows of a table
  // without such a key.
  for (int i = 0; i < m_tabOrderBy.nGetNbElement(); ++i) add(m_tabOrderBy.tGetAt(i), firstTurned);
  return made;
}
