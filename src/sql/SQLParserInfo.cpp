/*
 * Keeps a snapshot of one parsed query so that later questions need not walk the host's
 * enumerations again. Set empties the old state through _Clear, copies the FROM, output, GROUP BY
 * and ORDER BY entries into member lists, and picks the unique, key and best items on the way. The
 * lookups then read those lists, while descriptions and physical names are still fetched live from
 * the held parse information, with host exceptions turned into null or empty answers. Each list
 * has one shared cursor, so two enumerations of the same list cannot be nested.
 */
#include "sql/SQLParserInfo.h"

#include <ov/IGVItemDescription.h>

#include <cwchar>
#include <new>

#include <ov/IGVDataSourceDescription.h>

#include "driver/GVError.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"
#include "runtime/STR.h"
#include "sql/GVCommand.h"

namespace {

// Case- and accent-blind equality through the host locale; null equals only
// null or the empty text.
bool SameText(const wchar_t* a, const wchar_t* b) {
  // A null text is swapped for the empty one before the comparison, so an item without a name or
  // alias matches a null or empty argument.
  if (a == nullptr) a = L"";
  if (b == nullptr) b = L"";
  return STR_nCompareW(a, b, 3) == 0;
}

bool Empty(const wchar_t* text) { return text == nullptr || *text == 0; }

// Shared cursor walk. With two entries, restart 1 returns entry 0 and leaves the cursor at 1, the
// next call returns entry 1 and leaves 2, and further calls return null with the cursor still at
// 2. The returned pointer carries no extra reference.
template <typename T>
T* Enumerate(const CTTableau<T*>& array, int* cursor, int restart) {
  if (restart != 0) {
    *cursor = 0;
  } else if (*cursor < 0) {
    return nullptr;
  }
  if (*cursor >= array.nGetNbElement()) return nullptr;
  return array.tGetAt((*cursor)++);
}

}  // namespace

CSQLParserInfo::CSQLParserInfo(CGVError* error, ISQLParserInformation* info, IGVQueryParametersValue* values,
                               int bConditionOnly)
    : m_pclError(error) {
  if (m_pclError != nullptr) m_pclError->AddRef();
  Set(info, values, bConditionOnly);
}

// Setting nothing gives back the lists, the trees, the parse information and the bind values; only
// the record and the error object have to be released separately.
CSQLParserInfo::~CSQLParserInfo() {
  Set(nullptr, nullptr, 0);
  SetRecord(nullptr);
  if (m_pclError != nullptr) m_pclError->nRelease();
}

void CSQLParserInfo::SetRecord(CGVRecord* record) {
  // The new reference is taken before the old one is dropped, so setting the record already held
  // cannot destroy it.
  if (record != nullptr) record->AddRef();
  if (m_pclRecord != nullptr) m_pclRecord->nRelease();
  m_pclRecord = record;
}

CSQLParserInfo* CSQLParserInfo::pclGetQueryParserInfoNoRef() const {
  return m_pclRecord != nullptr ? m_pclRecord->pclGetSourceQueryNoRef() : nullptr;
}

void CSQLParserInfo::_Clear() {
  m_tabFrom.SupprimeTout();
  m_tabRubriques.SupprimeTout();
  m_tabGroupes.SupprimeTout();
  m_tabOrderBy.SupprimeTout();
  // The UPDATE and INSERT lists hold plain pointers on which Set took no reference, so their
  // entries are dropped and not released.
  m_tabUpdate.SupprimeDernier(m_tabUpdate.nGetNbElement());
  m_tabInsert.SupprimeDernier(m_tabInsert.nGetNbElement());
  if (m_piParserInfo != nullptr) {
    m_piParserInfo->nRelease();
    m_piParserInfo = nullptr;
    m_nQueryType = 0;
    m_bAggregate = 0;
    m_bNoTable = 0;
    if (m_piWhereTree != nullptr) m_piWhereTree->nRelease();
    if (m_piHavingTree != nullptr) m_piHavingTree->nRelease();
    m_piWhereTree = nullptr;
    m_piHavingTree = nullptr;
  }
  // The chosen items point into the lists just emptied.
  m_piBestItem = m_piUniqueNotNullItem = m_piUniqueItem = m_piKeyItem = m_piOrderByItem = nullptr;
  // Back to "not asked", because the cached answer belonged to the previous query text.
  m_nResultsetLimited = -1;
}

// Decides whether a column alone identifies a row. A unique column that admits NULL does not,
// since several rows may hold NULL. Before version 9 the NULL constraint is not asked for and only
// automatic identifiers pass: a unique GV_IT_IDAUTO column at version 8 gives TRUE, a unique
// column of another type FALSE.
BOOL CSQLParserInfo::s_bUniqueNotNull(IGVItemDescription* d) {
  if (d == nullptr) return FALSE;
  if (d->bPrimary()) return TRUE;
  if (!d->bUnique()) return FALSE;
  if (d->nGetVersion() >= 9) return d->vbConstraintNullAllowed() ? FALSE : TRUE;
  eGV_ITEMTYPE type = d->eGVGetItemType();
  return type == GV_IT_IDAUTO4 || type == GV_IT_IDAUTO ? TRUE : FALSE;
}

// Called once per output item, in select order, to keep the strongest key seen. For A (duplicates
// allowed), B (unique, NULL allowed) and C (primary), the key item is first A, then B, which is
// also the unique item, and finally C takes all three roles; later items are ignored. With several
// FROM entries nothing is chosen, as a join can repeat a value that is unique in its own table.
void CSQLParserInfo::_DetectKey(IInfoRubrique* item, int fromCount) {
  if (item->nGetExpressionKind() != 0 || fromCount != 1 || m_piUniqueNotNullItem != nullptr) return;
  IGVItemDescription* description = piGetItemDescription(item);
  if (description == nullptr) return;
  // A composed key spans several columns, so it cannot serve as a single key item.
  if (!description->bIsComposedKey()) {
    if (s_bUniqueNotNull(description)) {
      m_piUniqueNotNullItem = m_piUniqueItem = m_piKeyItem = item;
    } else if (m_piUniqueItem == nullptr && description->bUnique()) {
      m_piUniqueItem = m_piKeyItem = item;
    } else if (m_piKeyItem == nullptr && description->bDuplicates()) {
      m_piKeyItem = item;
    }
  }
  description->nExternalRelease();
}

// Order matters here: the FROM entries are counted before the output items because _DetectKey
// needs the count, and the output items are stored before the ORDER BY entries because these refer
// to them by index. With bConditionOnly, the GROUP BY, ORDER BY and HAVING parts stay empty.
void CSQLParserInfo::Set(ISQLParserInformation* info, IGVQueryParametersValue* values, int bConditionOnly) {
  _Clear();
  if (info != nullptr) {
    SQLEngineAddRef(info);
    m_piParserInfo = info;
    IInfoQuery* query = info->piGetQuery();
    if (query != nullptr) {
      for (IInfoFrom* entry = query->piEnumFrom(1); entry != nullptr; entry = query->piEnumFrom(0)) {
        CRefArray<IInfoFrom>::_AddRef(entry);
        if (!m_tabFrom.Ajoute(&entry)) CRefArray<IInfoFrom>::_Release(entry);
      }
      int fromCount = m_tabFrom.nGetNbElement();
      for (IInfoRubrique* item = query->piEnumRubrique(1); item != nullptr; item = query->piEnumRubrique(0)) {
        CRefArray<IInfoRubrique>::_AddRef(item);
        // The reference taken just above belongs to the list once the item is stored; when the
        // list cannot grow it is given back and the item takes no part in the detection below.
        if (!m_tabRubriques.Ajoute(&item)) {
          CRefArray<IInfoRubrique>::_Release(item);
          continue;
        }
        if (!m_bAggregate && item->nGetExpressionKind() != 0) {
          // Only expressions have their tree fetched, and once one aggregate is found no more
          // trees are. The tree arrives with a reference that is released here.
          if (IExpOpExpression* tree = item->piGetTree()) {
            if (s_bIsGroupmentColumn(tree->eGetKind())) m_bAggregate = 1;
            tree->nRelease();
          }
        }
        if (item->bHasTable() == 0) m_bNoTable = 1;
        _DetectKey(item, fromCount);
      }
      if (!bConditionOnly) {
        if (query->nGetGroupByCount() > 0) {
          for (IInfoGroupe* entry = query->piEnumGroupe(1); entry != nullptr; entry = query->piEnumGroupe(0)) {
            // Made with the one reference the array holds.
            auto* copy = new (std::nothrow) CInfoGroupe(entry);
            if (copy != nullptr && !m_tabGroupes.Ajoute(&copy)) copy->nRelease();
          }
        }
        bool first = true;
        for (IInfoOrderBy* entry = query->piEnumOrderBy(1); entry != nullptr; entry = query->piEnumOrderBy(0)) {
          CRefArray<IInfoOrderBy>::_AddRef(entry);
          if (!m_tabOrderBy.Ajoute(&entry)) {
            CRefArray<IInfoOrderBy>::_Release(entry);
            continue;
          }
          // Only the leading ORDER BY entry counts: its output item becomes the best item, ahead
          // of any key. An index outside the output list yields null, which leaves the choice to
          // the fallback below.
          if (first) {
            first = false;
            m_piOrderByItem = m_piBestItem = piGetRubriqueOUT(entry->nGetOutputIndex());
          }
        }
      }
      // Fallback without a usable ORDER BY item: unique not NULL, then unique, then key, then the
      // first output item. For a query with no ORDER BY whose second column is primary, that
      // second column is the best item.
      if (m_piBestItem == nullptr && m_tabRubriques.nGetNbElement() > 0) {
        m_piBestItem = m_piUniqueNotNullItem != nullptr ? m_piUniqueNotNullItem
                       : m_piUniqueItem != nullptr      ? m_piUniqueItem
                       : m_piKeyItem != nullptr         ? m_piKeyItem
                                                        : piGetRubriqueOUT(0);
      }
      int kind = info->eGetQueryKind();
      if (kind == SQLQUERY_UPDATE) {
        for (IInfoAffectation* e = query->piEnumAffectation(1); e != nullptr; e = query->piEnumAffectation(0)) {
          m_tabUpdate.Ajoute(&e);
        }
      } else if (kind == SQLQUERY_INSERT) {
        for (IInfoInsertion* e = query->piEnumInsertion(1); e != nullptr; e = query->piEnumInsertion(0)) {
          m_tabInsert.Ajoute(&e);
        }
      }
    }
    m_nQueryType = info->eGetQueryKind();
    // Both trees are kept with the reference they come with, which _Clear releases.
    m_piWhereTree = info->piGetWhereTree();
    if (!bConditionOnly) m_piHavingTree = info->piGetHavingTree();
  }
  // Done even when the information is null, so values passed without parse information are still
  // kept.
  if (m_piBindValues != nullptr) m_piBindValues->nExternalRelease();
  m_piBindValues = values;
  if (m_piBindValues != nullptr) m_piBindValues->ExternalAddRef();
}

// ---- Enumerations and lookups ----

IInfoFrom* CSQLParserInfo::piEnumFichierFrom(int restart) { return Enumerate(m_tabFrom, &m_nFromCursor, restart); }
IInfoRubrique* CSQLParserInfo::piEnumRubriqueOUT(int restart) {
  return Enumerate(m_tabRubriques, &m_nRubriqueCursor, restart);
}
IInfoGroupe* CSQLParserInfo::piEnumRubriqueClauseGroupe(int restart) {
  return Enumerate(m_tabGroupes, &m_nGroupeCursor, restart);
}
IInfoOrderBy* CSQLParserInfo::piEnumRubriqueClauseOrder(int restart) {
  return Enumerate(m_tabOrderBy, &m_nOrderByCursor, restart);
}
IInfoAffectation* CSQLParserInfo::piEnumRubriqueUpdate(int restart) {
  return Enumerate(m_tabUpdate, &m_nUpdateCursor, restart);
}
IInfoInsertion* CSQLParserInfo::piEnumRubriqueInsert(int restart) {
  return Enumerate(m_tabInsert, &m_nInsertCursor, restart);
}

// The bounds test also covers the output indexes reported by ORDER BY entries, so callers test the
// result for null instead of checking the index.
IInfoRubrique* CSQLParserInfo::piGetRubriqueOUT(int n) const {
  if (n < 0 || n >= m_tabRubriques.nGetNbElement()) return nullptr;
  return m_tabRubriques.tGetAt(n);
}

IInfoRubrique* CSQLParserInfo::piEnumRubriqueOUT(const wchar_t* name) {
  for (int i = 0; i < m_tabRubriques.nGetNbElement(); ++i) {
    IInfoRubrique* item = m_tabRubriques.tGetAt(i);
    if (SameText(item->pszGetOutputName(), name)) return item;
  }
  return nullptr;
}

IInfoGroupe* CSQLParserInfo::piGetRubriqueClauseGroupe(const wchar_t* columnName) {
  for (int i = 0; i < m_tabGroupes.nGetNbElement(); ++i) {
    CInfoGroupe* entry = m_tabGroupes.tGetAt(i);
    if (SameText(entry->pszGetNomRubriqueAlias(), columnName)) return entry;
  }
  return nullptr;
}

IInfoOrderBy* CSQLParserInfo::piGetRubriqueClauseOrder(const wchar_t* columnName, const wchar_t* originalName,
                                                       const wchar_t* tableAlias) {
  for (int i = 0; i < m_tabOrderBy.nGetNbElement(); ++i) {
    IInfoOrderBy* entry = m_tabOrderBy.tGetAt(i);
    IInfoRubrique* item = piGetRubriqueOUT(entry->nGetOutputIndex());
    // An entry whose index names no stored output item cannot be compared and is passed over.
    if (item == nullptr) continue;
    if (SameText(item->pszGetOutputName(), columnName)) return entry;
    // The item name is compared first, so the host is asked for the physical table name only when
    // that already matches.
    if (SameText(item->pszGetItemName(), originalName) && SameText(pszGetPhysicalName(item).pszGet(), tableAlias)) {
      return entry;
    }
  }
  return nullptr;
}

// ---- Host answers ----

const wchar_t* CSQLParserInfo::pszGetRequete() const {
  return m_piParserInfo != nullptr ? m_piParserInfo->pszGetQueryText() : nullptr;
}

BOOL CSQLParserInfo::bQueryResultsetLimited(CGVConnectionDescription* connection) {
  // The text is examined once, so the connection given on later calls has no effect until Set
  // resets the answer.
  if (m_nResultsetLimited < 0)
    m_nResultsetLimited = CGVCommand::s_bQueryResultsetLimited(connection, pszGetRequete()) ? 1 : 0;
  return m_nResultsetLimited;
}

CTString CSQLParserInfo::csGetFichierFrom_DBTableName(int n) const {
  CTString name;
  IInfoFrom* entry = n >= 0 ? m_tabFrom.tGetAt(n) : nullptr;
  if (entry == nullptr || m_piParserInfo == nullptr) return name;
  try {
    if (IGVDataSourceDescription* description = m_piParserInfo->piGetFromDescription(entry)) {
      name.Set(description->pszGetDBTableName());
      description->nExternalRelease();
    }
  } catch (...) {
    name.Vide();
  }
  return name;
}

// Adds a reference for the caller, who must release it; the object keeps its own.
IGVQueryParametersValue* CSQLParserInfo::piGetUserBindVariable() const {
  if (m_piBindValues != nullptr) m_piBindValues->ExternalAddRef();
  return m_piBindValues;
}

int CSQLParserInfo::bZPrepareRequeteCalled() const {
  return m_piBindValues != nullptr ? m_piBindValues->bPrepared() : 0;
}

IGVDataSourceDescription* CSQLParserInfo::piGetGVDataSourceDescription(const wchar_t* name) const {
  if (m_piParserInfo == nullptr) return nullptr;
  try {
    return m_piParserInfo->piGetTableDescription(name);
  } catch (...) {
    return nullptr;
  }
}

IGVItemDescription* CSQLParserInfo::piGetItemDescription(IInfoRubrique* item) const {
  // An expression has no column description, so the host is asked only for plain items. The
  // callers below rely on null for "no description" and release what they get otherwise.
  if (item == nullptr || m_piParserInfo == nullptr || item->nGetExpressionKind() != 0) return nullptr;
  try {
    return m_piParserInfo->piGetItemDescription(item);
  } catch (...) {
    return nullptr;
  }
}

CTString CSQLParserInfo::pszGetPhysicalName(const wchar_t* name, ISQLParserInformation* info) {
  CTString physical;
  if (Empty(name) || info == nullptr) return physical;
  // Zeroed beforehand, so a host that writes nothing gives an empty name.
  wchar_t buffer[SQLENGINE_TABLE_NAME_SIZE] = {};
  try {
    info->vGetDBTableName(name, buffer);
  } catch (...) {
    return physical;
  }
  // The host promises the terminator within the buffer; one past it is cut.
  buffer[SQLENGINE_TABLE_NAME_SIZE - 1] = 0;
  physical.Set(buffer);
  return physical;
}

CTString CSQLParserInfo::pszGetPhysicalName(IInfoRubrique* item) const {
  const wchar_t* table = item != nullptr ? item->pszGetTableName() : nullptr;
  if (Empty(table)) return CTString(table);
  CTString physical = pszGetPhysicalName(table);
  // A table for which the host gives no database name keeps its logical one.
  if (physical.nTaille() == 0) physical.Set(table);
  return physical;
}

// Walks the host's own enumeration and not the snapshot, so it restarts any walk of the output
// items in progress on the same query. The item found is returned without an added reference.
IInfoRubrique* CSQLParserInfo::g_piGetInfoRubriqueFromAlias(ISQLParserInformation* info, const wchar_t* alias,
                                                            const wchar_t* name) {
  if (info == nullptr) return nullptr;
  try {
    IInfoQuery* query = info->piGetQuery();
    if (query == nullptr) return nullptr;
    for (IInfoRubrique* item = query->piEnumRubrique(1); item != nullptr; item = query->piEnumRubrique(0)) {
      if (!Empty(alias)) {
        if (item->nGetExpressionKind() != 0) continue;
        if (SameText(item->pszGetTableAlias(), alias) && SameText(item->pszGetOutputName(), name)) return item;
      } else if (SameText(item->pszGetOutputName(), name)) {
        return item;
      }
    }
  } catch (...) {
  }
  return nullptr;
}

// Tells a true alias from a table name. With FROM CLIENT under the alias C, "C" returns 1; when
// the alias is CLIENT too, "CLIENT" returns 0 and *out receives that entry's description. On a
// result of 1, *out is left untouched, so callers must not read it then. The walk uses the shared
// FROM cursor and disturbs an enumeration under way.
int CSQLParserInfo::bIsTableAlias(const wchar_t* name, IGVDataSourceDescription** out) {
  for (IInfoFrom* entry = piEnumFichierFrom(1); entry != nullptr; entry = piEnumFichierFrom(0)) {
    if (!SameText(entry->pszGetAlias(), name)) continue;
    if (!SameText(entry->pszGetAlias(), entry->pszGetTableName())) return 1;
    if (out != nullptr) {
      try {
        *out = m_piParserInfo->piGetFromDescription(entry);
      } catch (...) {
        *out = nullptr;
      }
    }
    return 0;
  }
  // No alias matched, so the name is tried as a table name; the description, when there is one,
  // carries a reference for the caller.
  if (out != nullptr) *out = piGetGVDataSourceDescription(name);
  return 0;
}

// ---- Keys and memos ----

BOOL CSQLParserInfo::bRubriqueUnique(IInfoRubrique* item) const {
  // No unique item was found when the snapshot was taken, which includes every query with more
  // than one FROM entry, so a column unique in its own table is not reported as unique in a join.
  if (m_piUniqueItem == nullptr) return FALSE;
  if (item == m_piUniqueItem) return TRUE;
  if (item == nullptr || item->nGetExpressionKind() != 0) return FALSE;
  IGVItemDescription* description = piGetItemDescription(item);
  if (description == nullptr) return FALSE;
  BOOL unique = description->bUnique() ? TRUE : FALSE;
  description->nExternalRelease();
  return unique;
}

BOOL CSQLParserInfo::bRubriqueUniqueNotNull(IInfoRubrique* item) const {
  if (m_piUniqueNotNullItem == nullptr) return FALSE;
  // The chosen item is recognised by its pointer, which saves a request to the host; other plain
  // items are judged by their own description.
  if (item == m_piUniqueNotNullItem) return TRUE;
  if (item == nullptr || item->nGetExpressionKind() != 0) return FALSE;
  IGVItemDescription* description = piGetItemDescription(item);
  if (description == nullptr) return FALSE;
  BOOL unique = s_bUniqueNotNull(description);
  description->nExternalRelease();
  return unique;
}

BOOL CSQLParserInfo::bRubriqueSourceIsMemo(const wchar_t* columnName, BOOL columnIsMemo) {
  IInfoRubrique* item = piEnumRubriqueOUT(columnName);
  if (item == nullptr) return FALSE;
  if (item->nGetExpressionKind() == 0) return columnIsMemo;
  IExpOpExpression* tree = item->piGetTree();
  if (tree == nullptr) return FALSE;
  BOOL memo = _bRubriqueSourceIsMemo(tree);
  tree->nRelease();
  return memo;
}

// Depth-first search that stops at the first memo item. For a function over a constant and an item
// of type 16, the constant gives FALSE, the item TRUE, and so does the whole tree.
BOOL CSQLParserInfo::_bRubriqueSourceIsMemo(IExpOpExpression* tree) {
  if (tree == nullptr) return FALSE;
  int kind = tree->eGetKind();
  if (kind == OPEXP_ITEM) {
    int type = tree->eGetZBType();
    return type == 15 || type == 16 || type == 29 || type == 30 || type == 40 ? TRUE : FALSE;
  }
  if (kind == OPEXP_CONSTANT || kind == OPEXP_PARAMETER) return FALSE;
  int cursor = 0;
  while (IExpOpExpression* operand = tree->piGetNextOperand(&cursor)) {
    BOOL memo = _bRubriqueSourceIsMemo(operand);
    // Each operand comes with a reference, released before the result is tested so that the early
    // return does not leak it.
    operand->nRelease();
    if (memo) return TRUE;
  }
  return FALSE;
}

// Combines flags gathered by Set with a search of the query text. Without parse information the
// flags are 0, the lists empty and the text null, so the answer is TRUE.
BOOL CSQLParserInfo::bZOperationAllowed() const {
  if (m_bAggregate || m_tabGroupes.nGetNbElement() > 0 || m_bNoTable) return FALSE;
  const wchar_t* text = pszGetRequete();
  if (text != nullptr && (std::wcsstr(text, L" DISTINCT ") != nullptr || std::wcsstr(text, L" distinct ") != nullptr)) {
    return FALSE;
  }
  return TRUE;
}

BOOL CSQLParserInfo::bQueryContainIdAuto(ISQLParserInformation* info) {
  if (info == nullptr) return FALSE;
  IInfoQuery* query = info->piGetQuery();
  if (query == nullptr) return FALSE;
  // A second FROM entry ends the test at once. Like the loop below, this moves the host's own
  // cursors and not those of the snapshot.
  if (query->piEnumFrom(1) != nullptr && query->piEnumFrom(0) != nullptr) return FALSE;
  for (IInfoRubrique* item = query->piEnumRubrique(1); item != nullptr; item = query->piEnumRubrique(0)) {
    int type = item->eGetZBType();
    if (type == ZBTYPE_AUTO_ID4 || type == ZBTYPE_AUTO_ID8) return TRUE;
  }
  return FALSE;
}

const wchar_t* CSQLParserInfo::pszGetBestParseItem() const {
  return m_piBestItem != nullptr ? m_piBestItem->pszGetOutputName() : nullptr;
}

const wchar_t* CSQLParserInfo::pszGetOrderByItem() const {
  return m_piOrderByItem != nullptr ? m_piOrderByItem->pszGetOutputName() : nullptr;
}

BOOL CSQLParserInfo::s_bIsGroupmentColumn(int kind) { return kind >= 27 && kind <= 31 ? TRUE : FALSE; }

BOOL CSQLParserInfo::s_bIsFunction(int kind) {
  if (kind < 6 || kind > 170) return FALSE;
  // Inclusive ranges cut out of 6 to 170. Kind 32 falls in {32, 33} and gives FALSE; kind 42 falls
  // in none and gives TRUE. The aggregate kinds 27 to 31 lie between the first two ranges, so they
  // count as functions too.
  const struct {
    int first, last;
  } kNotFunctions[] = {{9, 26},    {32, 33},   {40, 41},   {47, 49},   {58, 58},   {67, 67},   {73, 73},
                       {96, 96},   {104, 107}, {109, 135}, {149, 149}, {152, 154}, {163, 169}};
  for (const auto& range : kNotFunctions) {
    if (kind >= range.first && kind <= range.last) return FALSE;
  }
  return TRUE;
}
