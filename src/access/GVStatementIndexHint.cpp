// CGVStatement: which of the server's indexes a browse's window names.
//
// A window asks for the rows after (or before) the row last read, in the
// browse's order, and for as many of them as fill its bytes: thousands of
// rows on a table of a million. For such a window the server's cost model
// often takes the table scan and a sort of every row over the index range
// (a window of a key that is ENUM, SET, a text of a case-insensitive
// collation, and a search's window where the matches are dense): the
// window then costs the whole table. Named, the index is read from the
// window's bound on, in order, and the read stops at the window's end.
//
// The index is named only where it gives the very order the ORDER BY
// writes: the key's columns, then the columns that make the rows unique in
// the order the index holds them (GVRecord.h, GetBrowseCompletion): a
// secondary index of the server holds its columns followed by the primary
// key's.
#include <cwchar>
#include <string>
#include <vector>

#include "access/GVDataAccess.h"
#include "access/GVStatement.h"
#include "driver/HeldRef.h"
#include "model/GVColumn.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVOwnItem.h"
#include "model/GVRecord.h"
#include "runtime/CrtCompat.h"

namespace {

bool SameName(const std::wstring& a, const std::wstring& b) { return wcscasecmp(a.c_str(), b.c_str()) == 0; }

bool Listed(const std::vector<std::wstring>& names, const std::wstring& name) {
  for (const std::wstring& listed : names)
    if (SameName(listed, name)) return true;
  return false;
}

// The server's name of the column of `item`: its database item's where the
// record has one, else the item's own.
std::wstring ServerName(const CGVRecord* record, IGVItemDescription* item) {
  const CGVColumn* column = record != nullptr ? record->pclGetColumnNoRef(item) : nullptr;
  const wchar_t* name = column != nullptr ? column->piGetDescribedItemNoRef()->pszGetName() : item->pszGetName();
  return name != nullptr ? name : L"";
}

// The server's column names of a key: its components', or its own.
std::vector<std::wstring> KeyColumns(const CGVRecord* record, IGVItemDescription* key) {
  std::vector<std::wstring> names;
  if (!key->bIsComposedKey()) {
    names.push_back(ServerName(record, key));
    return names;
  }
  for (int n = 1; n <= key->nGetNumComponents(); ++n) {
    const CHeldRef<IGVItemDescription, CHostRelease> component(key->piGetItemComponent(n));
    if (component) names.push_back(ServerName(record, component.get()));
  }
  return names;
}

// The index the schema reader noted on the composite key of `database`
// whose columns are `columns`, in their order; empty for none.
std::wstring CompositeIndex(CGVDataSourceDescription* database, const std::vector<std::wstring>& columns) {
  for (int i = 0; i < database->nGetNumItems(); ++i) {
    CGVItemDescription* item = database->pclGetItem(i);
    if (item == nullptr || !item->bIsComposedKey() || item->pszGetIndexName()[0] == 0) continue;
    const std::vector<std::wstring> own = KeyColumns(nullptr, item);
    bool same = own.size() == columns.size();
    for (size_t n = 0; same && n < own.size(); ++n) same = SameName(own[n], columns[n]);
    if (same) return item->pszGetIndexName();
  }
  return {};
}

}  // namespace

bool CGVStatement::_bGetBrowseIndex(const wchar_t* itemName, CTString* index) const {
  index->Vide();
  if (itemName == nullptr || itemName[0] == 0 || m_pclCurrentRecord == nullptr || m_piDescription == nullptr)
    return false;
  IGVItemDescription* item = _pclGetItem(itemName);
  if (item == nullptr) return false;
  CGVDataSourceDescription* database = m_pclDataAccess != nullptr ? m_pclDataAccess->pclGetImportedDataSourceDesc()
                                                                   : nullptr;
  // A key ordered by its text (an expression of the column) is in no
  // index's order.
  CGVColumn* browse = m_pclCurrentRecord->pclGetColumnNoRef(item);
  if (browse == nullptr) return false;
  if (CGVRefArray<CGVColumn>* components = browse->bIsComposedKey() ? browse->pclGetTabComponent() : nullptr) {
    for (int n = 0; n < components->nGetNbElement(); ++n)
      if (_bOrdersAsText(components->tGetAt(n))) return false;
  } else if (_bOrdersAsText(browse)) {
    return false;
  }
  const std::vector<std::wstring> columns = KeyColumns(m_pclCurrentRecord, item);
  // The index: the one noted on the driver's own item or on the column's
  // item of the database's description.
  std::wstring name;
  if (const CGVItemDescription* own = g_pclOwnItem(item); own != nullptr) name = own->pszGetIndexName();
  if (name.empty() && item->bIsComposedKey()) {
    if (database != nullptr) name = CompositeIndex(database, columns);
  } else if (name.empty()) {
    if (const CGVItemDescription* imported = browse->piGetImportedItemDescNoRef()) name = imported->pszGetIndexName();
  }
  if (name.empty()) return false;
  // The ORDER BY completes the key's order with the index's further parts,
  // then the primary key's it lacks: the index's own order, unless the
  // table has no such key or the host's record leaves a part out.
  if (!m_pclCurrentRecord->GetBrowseCompletion(browse).indexOrder) return false;
  index->Set(name.c_str());
  return true;
}

std::vector<std::wstring> CGVStatement::_vGetLossyIndexes() const {
  std::vector<std::wstring> indexes;
  if (m_pclCurrentRecord == nullptr) return indexes;
  for (int n = 0; n < m_pclCurrentRecord->nGetColumnCount(); ++n) {
    const CGVColumn* column = m_pclCurrentRecord->pclGetColumnNoRef(n);
    if (column == nullptr) continue;
    const CGVItemDescription* described = column->piGetImportedItemDescNoRef();
    if (described == nullptr) described = column->pclGetOwnItemNoRef();
    if (described == nullptr) continue;
    for (const std::wstring& index : described->vGetLossyIndexes())
      if (!Listed(indexes, index)) indexes.push_back(index);
  }
  return indexes;
}
