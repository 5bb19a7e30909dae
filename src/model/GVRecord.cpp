/*
 * Builds the columns and the current and original rows of one data access, then answers lookups
 * and row copies over them. bInitRecord drives the construction: it makes the row buffers, adds
 * one column per host item, links composite keys to their components, and only then derives the
 * ORDER BY list and what depends on it. Two caches hang on the column list, the fill plan and the
 * columns found by name; both hold plain pointers, so adding a column drops them. The original row
 * may be left to a source that fills it on demand, so code here reads it through the accessors or
 * forgets the source before overwriting it.
 */
#include "model/GVRecord.h"

#include <atomic>
#include <cwchar>
#include <new>
#include <typeinfo>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "driver/LibraryEntry.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVFillStep.h"
#include "model/GVItemDescription.h"
#include "model/GVOwnItem.h"
#include "model/GVRecordId.h"
#include "model/GVRecordValue.h"
#include "model/GVZBRecord.h"
#include "runtime/STR.h"
#include "runtime/TStringConcat.h"
#include "runtime/UserErrors.h"
#include "runtime/XYString.h"
#include "sql/ColumnNullValueExcluded.h"
#include "sql/SQLParserInfo.h"

namespace {

constexpr int kSiteNoItem = 2;

// Whether a row's value of the key `column` can be NULL on the database: a
// composite key's own item carries no NULL rule of its own, so any part
// that can be NULL makes it so. The server keeps a UNIQUE key unique only
// among the rows where no part is NULL: such a key never tells every row
// apart.
bool KeyHoldsNull(const CGVColumn* column) {
  // A composite key without a component list is judged like a simple column, by its own NULL rule.
  CGVRefArray<CGVColumn>* components = column->bIsComposedKey() ? column->pclGetTabComponent() : nullptr;
  if (components == nullptr) return column->bIsNullableOnDataBase() != 0;
  for (int i = 0; i < components->nGetNbElement(); ++i)
    if (components->tGetAt(i)->bIsNullableOnDataBase()) return true;
  return false;
}

// Names are equal as the host's locale compares them, ignoring case and
// accents; a text is equal to itself without asking the locale.
bool SameText(const wchar_t* a, const wchar_t* b) {
  // A null name counts as an empty one, so two nulls are equal and wcscmp gets a valid string on
  // both sides.
  if (a == nullptr) a = L"";
  if (b == nullptr) b = L"";
  if (a == b || wcscmp(a, b) == 0) return true;
  return STR_nCompareW(a, b, STR_IGNORE_CASE_ACCENT) == 0;
}
bool Empty(const wchar_t* text) { return text == nullptr || *text == 0; }

bool IsIdAutoType(int type) { return type == GV_IT_IDAUTO || type == GV_IT_IDAUTO4; }

}  // namespace

// The error collector is counted here and released in the destructor. The data access is held as a
// plain pointer, which is only handed on to the identifier routine.
CGVRecord::CGVRecord(CGVError* error, CGVDataAccess* dataAccess) : m_pclError(error), m_pclDataAccess(dataAccess) {
  if (m_pclError != nullptr) m_pclError->AddRef();
}

// The fill plan and the kept columns refer to columns without counting them, so both go before the
// lists release those columns. The error collector goes last, after everything that may still
// report to it.
CGVRecord::~CGVRecord() {
  _DropFillPlan();
  _DropKeptColumns();
  m_tabColumns.SupprimeTout();
  _KeepColumn(&m_pclIdAuto, nullptr);
  _KeepColumn(&m_pclUnique, nullptr);
  _FreeRecordsBuffer();
  // The connection goes back through the driver while there is one; once the driver is gone, its
  // reference is simply released.
  if (m_pclConnection != nullptr && s_pclDriver != nullptr) {
    s_pclDriver->nReleaseConnection(m_pclConnection);
  } else if (m_pclConnection != nullptr) {
    m_pclConnection->nRelease();
  }
  m_tabComposedUnique.SupprimeTout();
  m_tabMemos.SupprimeTout();
  m_tabServerTexts.SupprimeTout();
  m_tabOrderBy.SupprimeTout();
  if (m_pclError != nullptr) m_pclError->nRelease();
}

// To be called before bInitRecord for a query: _InitOrderBy reads the parse information set here,
// and the lookup by item picks its method from isQuery. Answers kept under the former setting are
// forgotten.
void CGVRecord::SetSource(BOOL isQuery, CSQLParserInfo* parserInfo, const wchar_t* logicalName) {
  _ForgetKeptColumns();
  m_bIsQuery = isQuery;
  m_pclParserInfo = parserInfo;
  m_csLogicalName.Set(logicalName);
}

// The new reference is taken before the old one is released, so putting the same column back in
// its slot cannot destroy it. A null column just empties the slot.
void CGVRecord::_KeepColumn(CGVColumn** slot, CGVColumn* column) {
  if (column != nullptr) column->AddRef();
  if (*slot != nullptr) (*slot)->nRelease();
  *slot = column;
}

CGVColumn* CGVRecord::_pclAllocColumn(CGVError* error, IGVItemDescription* item) {
  return s_pclDriver != nullptr ? s_pclDriver->pclAllocColumn(error, item) : nullptr;
}

// ---- Buffers ----

void CGVRecord::_FreeRecordsBuffer() {
  // A pending source would write into the original row released below, and the plan was made for
  // the current row's block, so both are dropped first. The pointers end up null, which lets a
  // failed allocation and the destructor both come through here.
  ForgetOriginalSource();
  _DropFillPlan();
  if (m_pclCurrent != nullptr) m_pclCurrent->nRelease();
  if (m_pclOriginal != nullptr) m_pclOriginal->nRelease();
  CGVZBRecord::g_Release(m_pclRecord);
  m_pclCurrent = m_pclOriginal = nullptr;
  m_pclRecord = nullptr;
}

// Makes the host-layout record, the original row from it, the row's identifier from the original,
// and last the current row as a clone of the original. Any failure frees what was made so far, so
// the record ends with both rows or with neither.
BOOL CGVRecord::_bAllocRecordsBuffer(IGVDataSourceDescription* description) {
  m_pclRecord = new (std::nothrow) CGVZBRecord();
  if (m_pclRecord != nullptr) m_pclRecord->AddRef();
  // The record's own block is all that its initialisation can fail on.
  if (m_pclRecord == nullptr || !m_pclRecord->bInit(description, 1)) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    _FreeRecordsBuffer();
    return FALSE;
  }
  m_pclOriginal = new (std::nothrow) CGVRecordValue(m_pclError);
  if (m_pclOriginal == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    _FreeRecordsBuffer();
    return FALSE;
  }
  m_pclOriginal->AddRef();
  if (!m_pclOriginal->bCopyGVZBRecord(m_pclRecord)) {
    _FreeRecordsBuffer();
    return FALSE;
  }
  CGVRecordId* id = nullptr;
  // The identifier is made only now because either way of making it takes the original row, which
  // must already hold its record.
  if (m_pfnAllocRecordID != nullptr && m_pclDataAccess != nullptr) {
    id = m_pfnAllocRecordID(m_pclDataAccess, m_pclOriginal);
  } else {
    id = new (std::nothrow) CGVRecordId_RecordValues(m_pclOriginal);
    if (id == nullptr) CGVDriver::g_SetErrorNoMemory(m_pclError);
  }
  if (id == nullptr) {
    _FreeRecordsBuffer();
    return FALSE;
  }
  // The identifier arrives without a reference. This one keeps it alive while the original row
  // takes its share, and is given back right after.
  id->AddRef();
  m_pclOriginal->bShareRecordID(id);
  id->dwRelease();
  m_pclCurrent = m_pclOriginal->pclGetClone(CGVRecordValue::COPY_ALL);
  if (m_pclCurrent == nullptr) {
    _FreeRecordsBuffer();
    return FALSE;
  }
  m_pclCurrent->AddRef();
  return TRUE;
}

// ---- Building ----

BOOL CGVRecord::bInitRecord(IGVDataSourceDescription* host, CGVDataSourceDescription* database,
                            CGVConnectionDescription* connection) {
  // Counted before the former connection is released, so passing the same connection again does
  // not free it.
  if (connection != nullptr) connection->AddRef();
  if (m_pclConnection != nullptr) m_pclConnection->nRelease();
  m_pclConnection = connection;
  // A missing host description counts as one without items and ends in the same error, with null
  // names.
  int count = host != nullptr ? host->nGetNumItems() : 0;
  if (count == 0) {
    if (m_pclError != nullptr) {
      m_pclError->AddError(GV_ERRORTYPE_GENERAL, kUserErrorNoItem, kDebugClassRecord, kSiteNoItem,
                           m_pclConnection);
      m_pclError->SetInfoNames(host != nullptr ? host->pszGetLogicalName() : nullptr, nullptr);
    }
    return FALSE;
  }
  // The rows must exist before the columns, since bAddColumn initialises each column against this
  // record and its value is bound to the current row's block.
  if (!_bAllocRecordsBuffer(host)) return FALSE;
  for (int i = 0; i < count; ++i) {
    // Both held across the column's making, which may throw.
    const CHeldRef<IGVItemDescription, CHostRelease> heldItem(host->piGVGetItem(i));
    IGVItemDescription* const item = heldItem.get();
    if (item == nullptr) return FALSE;
    // A composite key gets no imported item, nor does any column when there is no database
    // description; bAddColumn then receives null.
    const CHeldRef<CGVItemDescription, CHostRelease> heldImported(
        !item->bIsComposedKey() && database != nullptr ? database->pclGVGetItem(item->pszGetName(), 3) : nullptr);
    BOOL added = bAddColumn(item, heldImported.get());
    if (added) {
      // bAddColumn appends, so the last element is the column just made. The first automatic
      // identifier and the first unique item win; later ones leave the slots alone.
      CGVColumn* column = m_tabColumns.tGetAt(m_tabColumns.nGetNbElement() - 1);
      if (m_pclIdAuto == nullptr && IsIdAutoType(item->eGVGetItemType())) _KeepColumn(&m_pclIdAuto, column);
      if (m_pclUnique == nullptr && item->bUnique()) _KeepColumn(&m_pclUnique, column);
    }
    if (!added) return FALSE;
  }
  // Composite keys get their components.
  for (int i = 0; i < m_tabColumns.nGetNbElement(); ++i) {
    // This is a second pass because a component is looked up among the record's columns and may
    // stand after its key. A key that already has a component list is left as it is.
    CGVColumn* column = m_tabColumns.tGetAt(i);
    if (!column->bIsComposedKey() || column->pclGetTabComponent() != nullptr) continue;
    IGVItemDescription* item = column->piGetItemNoRef();
    // Components are numbered from 1, unlike the columns.
    for (int n = 1; n <= item->nGetNumComponents(); ++n) {
      IGVItemDescription* component = item->piGetItemComponent(n);
      if (component == nullptr) continue;
      column->AddCompositeKey(pclGetColumnNoRef(component));
      // Gives back the reference that piGetItemComponent handed out; the key was given the
      // record's own column, not this item.
      component->nExternalRelease();
    }
  }
  // The order matters: the ORDER BY list needs the identifier column and the components of
  // composite keys, and the browse completions are in turn built with the ORDER BY columns.
  _InitOrderBy();
  _InitBrowseCompletions(database);
  _InitServerTextColumns();
  return TRUE;
}

// Appends the column to the main list and, where it applies, to the memos and the composite unique
// keys, then initialises it. On failure the column may already stand in some lists, so the caller
// must give the record up, as bInitRecord does.
BOOL CGVRecord::bAddColumn(IGVItemDescription* item, CGVItemDescription* imported) {
  _DropFillPlan();
  _DropKeptColumns();
  // Back to unknown: the new column's item may be of another class than the driver's own.
  m_nColumnItemsOwn = -1;
  CGVColumn* column = _pclAllocColumn(m_pclError, item);
  if (column == nullptr) return FALSE;
  // Each list the column belongs to holds it, or the record fails: a memo
  // missing from the memos would be neither read nor kept.
  const auto kept = [&](auto* list) {
    // The list's reference is taken ahead of the append. If the append succeeds, Detach leaves it
    // to the list; if not, the holder releases it on the way out.
    column->AddRef();
    CHeldRef<CGVColumn> held(column);
    if (list->Ajoute(&column)) {
      held.Detach();
      return true;
    }
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return false;
  };
  if (!kept(&m_tabColumns)) return FALSE;
  if (column->bIsMemo() && !kept(&m_tabMemos)) return FALSE;
  if (column->bIsComposedKey() && column->bUnique() && !kept(&m_tabComposedUnique)) return FALSE;
  return column->vbInit(this, imported);
}

// The columns stay but both rows are made anew, so every column has to attach itself to the new
// block. The loop stops at the first column that fails.
BOOL CGVRecord::bUpdateChangedTypeInCurrentRecord(IGVDataSourceDescription* description) {
  _FreeRecordsBuffer();
  if (!_bAllocRecordsBuffer(description)) return FALSE;
  BOOL result = TRUE;
  for (int i = 0; i < m_tabColumns.nGetNbElement() && result; ++i) {
    result = m_tabColumns.tGetAt(i)->bUpdateChangedTypeInCurrentRecord();
  }
  return result;
}

// ---- Lookups ----

CGVColumn* CGVRecord::pclGetColumnNoRef(const wchar_t* name) const {
  // The first column in list order wins when several names compare equal. A null name finds a
  // column whose name is empty.
  for (int i = 0; i < m_tabColumns.nGetNbElement(); ++i) {
    CGVColumn* column = m_tabColumns.tGetAt(i);
    if (SameText(column->pszGetName(), name)) return column;
  }
  return nullptr;
}

CGVColumn* CGVRecord::_pclGetColumnElsewhereNoRef(IGVItemDescription* item) const {
  // The inline lookup leaves to this method the queries, the null items and a table's items of
  // another class.
  if (item == nullptr) return nullptr;
  if (!m_bIsQuery) return _pclGetIndexedColumnNoRef(item->nGetPhysicalIndice());
  // The walk compares names through the host's locale, at a high price
  // each; its answer depends on nothing but those names, the columns and
  // the locale, so it is kept until one of them may have changed.
  const unsigned long long nameChanges = CGVItemDescription::g_nNameChanges();
  const void* locale = STR_piGetInfoLocale();
  if (nameChanges != m_nKeptNameChanges || locale != m_pKeptLocale) {
    _ForgetKeptColumns();
    m_nKeptNameChanges = nameChanges;
    m_pKeptLocale = locale;
  }
  for (int i = 0; i < m_nKeptColumns; ++i) {
    if (m_pKeptColumns[i].piItem == item) return m_pKeptColumns[i].pclColumn;
  }
  // A failed search is not kept, so an item without a column walks the whole list at each call.
  CGVColumn* found = pclFindColumnByNamesNoRef(item);
  // Another class of item may change its names without the count seeing
  // it: its answers are never kept.
  if (found != nullptr && g_pclOwnItem(item) != nullptr && _bColumnItemsOwn()) {
    _KeepFoundColumn(item, found);
  }
  return found;
}

void CGVRecord::_KeepFoundColumn(IGVItemDescription* item, CGVColumn* column) const {
  if (m_pKeptColumns == nullptr) {
    // One column gives room for 4 answers, five columns give room for 10. bAddColumn drops the
    // array, so the room is worked out again from the new count.
    const int room = m_tabColumns.nGetNbElement() < 2 ? 4 : 2 * m_tabColumns.nGetNbElement();
    m_pKeptColumns = new (std::nothrow) SKeptColumn[room];
    if (m_pKeptColumns == nullptr) return;  // found by the walk every time
    m_nKeptColumnRoom = room;
  }
  if (m_nKeptColumns < m_nKeptColumnRoom) m_pKeptColumns[m_nKeptColumns++] = {item, column};
}

// Only the count is reset; the array stays for the next answers, as the number of columns has not
// changed.
void CGVRecord::_ForgetKeptColumns() const { m_nKeptColumns = 0; }

// The room follows the number of columns: it is made again at the next
// answer kept.
void CGVRecord::_DropKeptColumns() const {
  delete[] m_pKeptColumns;
  m_pKeptColumns = nullptr;
  m_nKeptColumnRoom = m_nKeptColumns = 0;
}

bool CGVRecord::_bColumnItemsOwn() const {
  // Worked out once and kept until a column is added. The first item of another class settles it
  // as 0; a record without columns answers 1.
  if (m_nColumnItemsOwn < 0) {
    m_nColumnItemsOwn = 1;
    for (int i = 0; i < m_tabColumns.nGetNbElement(); ++i) {
      IGVItemDescription* mine = m_tabColumns.tGetAt(i)->piGetItemNoRef();
      if (g_pclOwnItem(mine) == nullptr) {
        m_nColumnItemsOwn = 0;
        break;
      }
    }
  }
  return m_nColumnItemsOwn != 0;
}

// Take columns x and y, both read from a of table t. An item named x with that source returns x at
// once; an item z with that source matches both but for the name, so y, the last candidate, is
// returned. If the item lacks its source name, only the names count and z finds nothing.
CGVColumn* CGVRecord::pclFindColumnByNamesNoRef(IGVItemDescription* item) const {
  if (item == nullptr) return nullptr;
  CGVColumn* candidate = nullptr;
  for (int i = 0; i < m_tabColumns.nGetNbElement(); ++i) {
    CGVColumn* column = m_tabColumns.tGetAt(i);
    IGVItemDescription* mine = column->piGetItemNoRef();
    const wchar_t* texts[4] = {mine->pszGetNameInSource(), item->pszGetNameInSource(), mine->pszGetSourceName(),
                               item->pszGetSourceName()};
    bool complete = !Empty(texts[0]) && !Empty(texts[1]) && !Empty(texts[2]) && !Empty(texts[3]);
    bool sameName = SameText(mine->pszGetName(), item->pszGetName());
    if (!complete) {
      if (sameName) return column;
      continue;
    }
    if (!SameText(texts[0], texts[1]) || !SameText(texts[2], texts[3])) continue;
    if (sameName) return column;
    candidate = column;
  }
  return candidate;
}

// Tries the first unique column, then the leading ORDER BY column, then every column in turn. Each
// must have a defined value, so the answer can change with the current row.
CGVColumn* CGVRecord::pclGetUniqueKeyNotNullNoRef() const {
  if (m_pclUnique != nullptr && m_pclUnique->bValueDefined()) return m_pclUnique;
  CGVColumn* first = pclGetColumnOrderNoRef(0);
  if (first != nullptr && first->bIsUnique() && first->bValueDefined()) return first;
  for (int i = 0; i < m_tabColumns.nGetNbElement(); ++i) {
    CGVColumn* column = m_tabColumns.tGetAt(i);
    if (column->bIsUnique() && column->bValueDefined()) return column;
  }
  return nullptr;
}

CGVColumn* CGVRecord::pclGetColumnOrderNoRef(int n) const {
  // A place outside the list gives null, which lets pclGetUniqueKeyNotNullNoRef ask for place 0 of
  // an empty list.
  if (n < 0 || n >= m_tabOrderBy.nGetNbElement()) return nullptr;
  return m_tabOrderBy.tGetAt(n);
}

// ---- ORDER BY columns ----

BOOL CGVRecord::_bOrderByHas(const CGVColumn* column) const {
  for (int i = 0; i < m_tabOrderBy.nGetNbElement(); ++i) {
    if (m_tabOrderBy.tGetAt(i) == column) return TRUE;
  }
  return FALSE;
}

// Adds a simple column once, or a composite key as its components. The list never receives the
// composite key itself.
void CGVRecord::_AddColumnOrder(CGVColumn* column) {
  if (column == nullptr) return;
  // MariaDB connections take any number of ORDER BY expressions.
  auto add = [&](CGVColumn* one) {
    if (one == nullptr || _bOrderByHas(one)) return;
    one->AddRef();
    // When the list cannot grow, the reference is given back and the order goes without this
    // column.
    if (!m_tabOrderBy.Ajoute(&one)) one->nRelease();
  };
  if (!column->bIsComposedKey()) {
    add(column);
    return;
  }
  CGVRefArray<CGVColumn>* components = column->pclGetTabComponent();
  if (components == nullptr) return;
  // One component already in the order is enough to leave the whole key out: with a listed, key
  // (a, b) adds nothing here, and b comes in only if a later step adds it by itself.
  for (int i = 0; i < m_tabOrderBy.nGetNbElement(); ++i) {
    if (column->bIsComposedKeyComponent(m_tabOrderBy.tGetAt(i))) return;
  }
  for (int i = 0; i < components->nGetNbElement(); ++i) add(components->tGetAt(i));
}

void CGVRecord::_SetOrderByAlone(CGVColumn* column) {
  m_tabOrderBy.SupprimeTout();
  _AddColumnOrder(column);
}

void CGVRecord::_InitOrderBy() {
  m_tabOrderBy.SupprimeTout();
  if (m_bIsQuery && m_pclParserInfo != nullptr) {
    // The argument 1 starts the enumeration of the query's ORDER BY entries and 0 continues it. An
    // entry whose output index is outside the columns is passed over.
    for (IInfoOrderBy* entry = m_pclParserInfo->piEnumRubriqueClauseOrder(1); entry != nullptr;
         entry = m_pclParserInfo->piEnumRubriqueClauseOrder(0)) {
      int index = entry->nGetOutputIndex();
      if (index < 0 || index >= m_tabColumns.nGetNbElement()) continue;
      CGVColumn* column = m_tabColumns.tGetAt(index);
      _AddColumnOrder(column);
      if (column == m_pclIdAuto) break;
    }
  }
  // With an automatic identifier the list ends as that column alone, whatever the clause above
  // gave.
  if (m_pclIdAuto != nullptr) {
    _SetOrderByAlone(m_pclIdAuto);
    return;
  }
  const int count = m_tabColumns.nGetNbElement();
  // Unique keys: simple ones first, then composite ones; a unique key that
  // cannot be NULL on the database makes any order unique by itself.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < count; ++i) {
      CGVColumn* column = m_tabColumns.tGetAt(i);
      if ((column->bIsComposedKey() ? 1 : 0) != pass || !column->piGetItemNoRef()->bUnique()) continue;
      if (!KeyHoldsNull(column)) {
        _SetOrderByAlone(column);
        return;
      }
      _AddColumnOrder(column);
    }
  }
  // No key settled the order, so the keys that allow duplicates follow, simple ones before
  // composite ones.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < count; ++i) {
      CGVColumn* column = m_tabColumns.tGetAt(i);
      if ((column->bIsComposedKey() ? 1 : 0) != pass) continue;
      if (!column->piGetItemNoRef()->bUnique() && column->piGetItemNoRef()->bDuplicates()) _AddColumnOrder(column);
    }
  }
  // Last come the columns that are no key at all. Memos are left out.
  for (int i = 0; i < count; ++i) {
    CGVColumn* column = m_tabColumns.tGetAt(i);
    IGVItemDescription* item = column->piGetItemNoRef();
    if (!item->bUnique() && !item->bDuplicates() && !column->bIsMemo()) _AddColumnOrder(column);
  }
}

BOOL CGVRecord::bComposedKeyUniqueNotNullAdded(const CGVRefArray<CGVColumn>* list, int n,
                                               const CColumnNullValueExcluded* excluded) const {
  if (list == nullptr || n <= 1 || m_tabComposedUnique.nGetNbElement() == 0 || n > list->nGetNbElement()) {
    return FALSE;
  }
  // The key must contain the n-th column, so it is reported at the step that completes it. With a,
  // b, c listed and a key (a, b) that cannot be NULL, n = 2 answers TRUE and n = 3 FALSE, because
  // c is not part of the key.
  CGVColumn* last = list->tGetAt(n - 1);
  for (int k = 0; k < m_tabComposedUnique.nGetNbElement(); ++k) {
    CGVColumn* key = m_tabComposedUnique.tGetAt(k);
    CGVRefArray<CGVColumn>* components = key->pclGetTabComponent();
    if (components == nullptr || components->nGetNbElement() > n) continue;
    bool hasLast = false;
    bool allListed = true;
    for (int c = 0; c < components->nGetNbElement(); ++c) {
      CGVColumn* component = components->tGetAt(c);
      if (component == last) hasLast = true;
      bool listed = false;
      for (int i = 0; i < n && !listed; ++i) listed = list->tGetAt(i) == component;
      allListed = allListed && listed;
    }
    if (!hasLast || !allListed) continue;
    // The server keeps a composite key unique only among the rows where
    // none of its components is NULL: every component must be known set.
    bool notNull = true;
    for (int c = 0; notNull && c < components->nGetNbElement(); ++c) {
      CGVColumn* component = components->tGetAt(c);
      // When `excluded` is given it alone decides; the values of the current row are not looked
      // at.
      notNull = excluded != nullptr ? !excluded->bColumnValuesNullSelected(component) : component->bValueDefined() != 0;
    }
    if (!KeyHoldsNull(key) || notNull) return TRUE;
  }
  return FALSE;
}

// ---- The fill plan ----

void CGVRecord::_DropFillPlan() {
  delete[] m_pFillPlan;
  m_pFillPlan = nullptr;
  m_nFillSteps = 0;
  // Real stamps start at 1, so 0 matches no plan a caller may remember.
  m_nFillPlanStamp = 0;
  m_pclFillRecord = nullptr;
  m_pbyFillBlock = nullptr;
  m_bFillPlanReadsEveryMemo = false;
}

const SGVFillStep* CGVRecord::pGetFillPlan(int* count) {
  // The plan holds only for the block it was made for, so both the record and its block address
  // are compared. `count` is written only when a plan is returned.
  CGVZBRecord* current = pclGetGVZBRecord();
  const unsigned char* block = current != nullptr ? current->pbyGetNullValuesFlags() : nullptr;
  if (m_pFillPlan != nullptr && current == m_pclFillRecord && block == m_pbyFillBlock) {
    *count = m_nFillSteps;
    return m_pFillPlan;
  }
  return _pMakeFillPlan(current, block, count);
}

// Out of pGetFillPlan's line, which every row's fill runs.
const SGVFillStep* CGVRecord::_pMakeFillPlan(CGVZBRecord* current, const unsigned char* block, int* count) {
  _DropFillPlan();
  // Counts the columns ahead of the first composite key: a, b, key (a, b) gives 2 steps. Anything
  // after that key gets no step, even an ordinary column.
  int n = 0;
  while (n < m_tabColumns.nGetNbElement() && !m_tabColumns.tGetAt(n)->bIsComposedKey()) ++n;
  // At least one step is allocated, so a record with no ordinary column still gets a plan, with
  // count 0, and null keeps meaning failure.
  auto* plan = new (std::nothrow) SGVFillStep[n > 0 ? n : 1];
  if (plan == nullptr) return nullptr;
  int memosRead = 0;
  for (int i = 0; i < n; ++i) {
    CGVColumn* column = m_tabColumns.tGetAt(i);
    // Only the driver's own column class is filled by its step; a column of
    // another class keeps its own way.
    if (typeid(*column) == typeid(CGVSQLColumn)) {
      static_cast<const CGVSQLColumn*>(column)->MakeFillStep(0, &plan[i]);
      if (plan[i].memo) ++memosRead;
    } else {
      plan[i].column = column;
    }
  }
  // False as soon as one memo stands after the first composite key or belongs to another column
  // class, as such a memo is not counted.
  m_bFillPlanReadsEveryMemo = memosRead == m_tabMemos.nGetNbElement();
  m_pFillPlan = plan;
  m_nFillSteps = n;
  // Plans are made under the process-wide lock; the count is atomic all
  // the same, as it is shared by every record.
  static std::atomic<uint64_t> made{0};
  // fetch_add answers the former count, hence the 1 added.
  m_nFillPlanStamp = made.fetch_add(1, std::memory_order_relaxed) + 1;
  m_pclFillRecord = current;
  m_pbyFillBlock = block;
  *count = n;
  return plan;
}

// ---- Rows ----

BOOL CGVRecord::bSetGVZBRecord(const CGVZBRecord* record) {
  // The copy changes the block under the columns' values, so their NULL marks are brought in line
  // right after it.
  if (m_pclCurrent == nullptr || !m_pclCurrent->bCopyGVZBRecord(record)) return FALSE;
  OnGVZBRecordChanged();
  return TRUE;
}

void CGVRecord::OnGVZBRecordChanged() {
  for (int i = 0; i < m_tabColumns.nGetNbElement(); ++i) {
    CGVColumn* column = m_tabColumns.tGetAt(i);
    CGVConvertVariant* value = column->pclGetGVValue();
    // Memo and composite columns, and columns without a value, are left as they are.
    if (column->bIsMemo() || column->bIsComposedKey() || value == nullptr) continue;
    if (column->bValueDefined()) {
      // Only the NULL bit is cleared; the rest of the type word stays, as the value goes on
      // reading the bytes it is bound to.
      value->pclGetValue()->m_clIntern.m_wType &= static_cast<uint16_t>(~KSTYPE_FLAG_NULL);
    } else {
      value->SetNull();
    }
  }
}

BOOL CGVRecord::bCopyToCurrentRecord(const CGVRecordValue* value) {
  return m_pclCurrent != nullptr && m_pclCurrent->bCopyRecordValue(value, CGVRecordValue::COPY_ALL);
}

BOOL CGVRecord::bCopyOriginalRecordToCurrentRecord() {
  // Read through the accessor, so an original row left to its source is made before it is copied.
  return bCopyToCurrentRecord(pclGetOriginalRecordValue());
}

BOOL CGVRecord::bCopyCurrentRecordToOriginalRecord(const CGVRecordValue* copy) {
  // Set before anything can fail: the row counts as read even when the copy does not succeed. The
  // source is forgotten because the row is about to be overwritten, and a later call of the
  // routine would replace what was just copied.
  m_bRecordRead = TRUE;
  ForgetOriginalSource();
  if (m_pclOriginal == nullptr) return FALSE;
  return copy != nullptr ? m_pclOriginal->bCopyRecordValueSharingMemos(m_pclCurrent, copy)
                         : m_pclOriginal->bCopyRecordValue(m_pclCurrent, CGVRecordValue::COPY_ALL);
}

void CGVRecord::_MakeOriginal() const {
  // Both are saved first because ForgetOriginalSource clears the fields. With the source null, an
  // accessor called from the routine returns the row instead of entering here again.
  PFNMAKEORIGINAL make = m_pfnMakeOriginal;
  void* source = m_pOriginalSource;
  // Forgotten first: the routine reads the original row through the
  // accessors too. A routine that cannot make it leaves the row as it is
  // (its error on its own object).
  ForgetOriginalSource();
  if (make != nullptr) make(source);
}

BOOL CGVRecord::bEquals(const CGVRecordValue* value, int withMemos) const {
  return m_pclCurrent != nullptr && m_pclCurrent->bEquals(value, withMemos);
}

BOOL CGVRecord::bShareCurrentRecordMemoValue(CGVColumn* column, CGVConvertVariant* value) {
  // A memo's place in m_tabMemos is also its slot in the row's memo set, so both must keep the
  // same order.
  for (int i = 0; i < m_tabMemos.nGetNbElement(); ++i) {
    if (m_tabMemos.tGetAt(i) == column) {
      if (m_pclCurrent == nullptr) return FALSE;
      // Only the growth of the value's memo list can fail.
      if (m_pclCurrent->bShareMemoValue(i, value)) return TRUE;
      CGVDriver::g_SetErrorNoMemory(m_pclError);
      return FALSE;
    }
  }
  // A column that is not a memo has nothing to share, which counts as success.
  return TRUE;
}

void CGVRecord::SetDeleted() {
  if (m_pclCurrent != nullptr) m_pclCurrent->SetState(GV_RECORDSTATE_DELETED);
}

void CGVRecord::CurrentRecordToString(CXYStringConcat<wchar_t>* text) const {
  // The caller's text is restarted, not appended to.
  text->m_nLength = 0;
  CGVRecordId* id = m_pclCurrent != nullptr ? m_pclCurrent->pclGetRecordId() : nullptr;
  if (id != nullptr) {
    CXYString<wchar_t> idText;
    id->RecordIdToString(&idText, L"<Record ID> : ", 0);
    text->Add(idText.pszGet());
  } else {
    text->Add(L"<Record ID> : NULL");
  }
  text->Add(L"\n<NullValuesFlags (0=NULL)> :");
  CGVZBRecord* record = pclGetGVZBRecord();
  if (record != nullptr) {
    // Each flag byte is written in binary after a space. Without a current record the heading
    // stands alone.
    for (uint32_t i = 0; i < record->nGetFlagFieldSize(); ++i) {
      text->Add(L" ");
      text->AddNumberBinary(record->pbyGetNullValuesFlags()[i], 1);
    }
  }
  for (int i = 0; i < m_tabColumns.nGetNbElement(); ++i) {
    CGVColumn* column = m_tabColumns.tGetAt(i);
    // The listing ends at the first composite key, as the fill plan does.
    if (column->bIsComposedKey()) break;
    CXYStringConcat<wchar_t> line(256);
    column->bCurrentValueToString(&line, 1);
    text->Add(L"\n");
    if (line.m_nLength != 0) text->Add(line.m_pszBuffer);
  }
}
