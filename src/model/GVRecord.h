// The record buffers of one data access: one column per item of the host's
// description, the current and the original row (record values with their
// host-layout records), and the column lists the SQL builders need: the
// ORDER BY columns that make any order unique, the memo columns and the
// composite unique keys, with the automatic-identifier and first unique
// column.
//
// The current row is what the host reads and writes; every ordinary
// column's value is bound to its item's bytes in the current row's block,
// and every memo column's value is the current row's memo value of its
// slot. Copies into the rows keep the blocks' addresses, so the bindings
// stay valid.
//
// What the record knows of its data access (whether it runs a query, the
// query's parse information, its logical name) is set by the data access
// with SetSource; without it the record describes a table. The identity of
// its original row comes from the data access too, through the routine it
// sets with SetRecordIdSource (the record cannot call a layer above it); a
// record without one identifies its rows by their record values.
//
// References held: the error collector, the connection (internal, given
// back to the driver at destruction), every listed column, both rows.
#pragma once

#include <ov/IGVItemDescription.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/Interf.h"
#include "model/GVOwnItem.h"
#include "model/GVRecordValue.h"
#include "runtime/Tableau.h"
#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"

class CAny;
class CGVColumn;
class CGVConnectionDescription;
class CGVConvertVariant;
class CGVDataAccess;
class CGVDataSourceDescription;
class CGVError;
class CGVItemDescription;
class CGVRecordId;
class CGVRecordValue;
class CGVZBRecord;
class CColumnNullValueExcluded;
class CSQLParserInfo;
struct SGVFillStep;
class IGVDataSourceDescription;
template <typename T>
class CXYStringConcat;

class CGVRecord : public CInterf {
 public:
  CGVRecord(CGVError* error, CGVDataAccess* dataAccess);
  ~CGVRecord() override;

  virtual CGVColumn* pclGetColumnNoRef(const wchar_t* name) const;
  // Builds the columns and both rows from the host's description (the
  // database's description gives each column its imported item).
  virtual BOOL bInitRecord(IGVDataSourceDescription* host, CGVDataSourceDescription* database,
                           CGVConnectionDescription* connection);
  virtual void SetDeleted();
  virtual CGVColumn* _pclAllocColumn(CGVError* error, IGVItemDescription* item);

  // What the data access tells of itself (see the class comment); the parse
  // information is not counted (the data access holds it).
  void SetSource(BOOL isQuery, CSQLParserInfo* parserInfo, const wchar_t* logicalName);
  // The routine that asks the data access for a row's identity: a new
  // identifier without reference, or null (the data access reported why).
  using PFNALLOCRECORDID = CGVRecordId* (*)(CGVDataAccess* dataAccess, const CGVRecordValue* value);
  void SetRecordIdSource(PFNALLOCRECORDID allocate) { m_pfnAllocRecordID = allocate; }

  BOOL bAddColumn(IGVItemDescription* item, CGVItemDescription* imported);
  BOOL bUpdateChangedTypeInCurrentRecord(IGVDataSourceDescription* description);
  int nGetColumnCount() const { return m_tabColumns.nGetNbElement(); }
  CGVColumn* pclGetColumnNoRef(int n) const { return m_tabColumns.tGetAt(n); }
  // The column of an item: a table's by the item's physical index; a
  // query's by the names of the item and of each column's item (see
  // pclFindColumnByNamesNoRef), the answer kept per item as long as it
  // cannot change.
  // A table's column of the driver's own item is found inline (the memo
  // read asks for it on every row), the item's index read from its field.
  CGVColumn* pclGetColumnNoRef(IGVItemDescription* item) const {
    if (!m_bIsQuery) {
      if (CGVItemDescription* own = g_pclOwnItem(item))
        return _pclGetIndexedColumnNoRef(own->CGVItemDescription::nGetPhysicalIndice());
    }
    return _pclGetColumnElsewhereNoRef(item);
  }
  // A query's column of an item found by names alone: the first column of
  // the same name whose names in source and source names are those of the
  // item, or which has the same name where either side lacks one of them;
  // else the last column with the item's name in source and source name.
  CGVColumn* pclFindColumnByNamesNoRef(IGVItemDescription* item) const;
  CGVColumn* pclGetColumnIDAutoNoRef() const { return m_pclIdAuto; }
  CGVColumn* pclGetUniqueKeyNotNullNoRef() const;
  CGVColumn* pclGetColumnOrderNoRef(int n) const;
  int nGetColumnOrderCount() const { return m_tabOrderBy.nGetNbElement(); }
  CGVRefArray<CGVColumn>* pclGetTabColumnMemo() { return &m_tabMemos; }
  const CGVRefArray<CGVColumn>* pclGetTabComposedUnique() const { return &m_tabComposedUnique; }
  // Whether the first n listed columns end with a complete composite unique
  // key that cannot be NULL: NOT NULL on the database, or each component
  // known set (its NULL rows excluded by `excluded`, else a value defined).
  BOOL bComposedKeyUniqueNotNullAdded(const CGVRefArray<CGVColumn>* list, int n,
                                      const CColumnNullValueExcluded* excluded) const;
  // The current and original values' host-layout records (inline: every
  // column's check and read asks).
  CGVZBRecord* pclGetGVZBRecord() const {
    return m_pclCurrent != nullptr ? m_pclCurrent->pclGetGVZBRecord() : nullptr;
  }
  CGVZBRecord* pclGetOriginalGVZBRecord() const {
    if (m_pOriginalSource != nullptr) _MakeOriginal();
    return m_pclOriginal != nullptr ? m_pclOriginal->pclGetGVZBRecord() : nullptr;
  }
  CGVRecordValue* pclGetCurrentRecordValue() const { return m_pclCurrent; }
  // The original row: a row left to its source is made first.
  CGVRecordValue* pclGetOriginalRecordValue() const {
    if (m_pOriginalSource != nullptr) _MakeOriginal();
    return m_pclOriginal;
  }
  BOOL bSetGVZBRecord(const CGVZBRecord* record);
  void OnGVZBRecordChanged();
  BOOL bCopyToCurrentRecord(const CGVRecordValue* value);
  BOOL bCopyOriginalRecordToCurrentRecord();
  // With a `copy` (a copy of the current row made since the current row's
  // memos last changed), the original row shares copy's memo set in place
  // of a second copy of the memos.
  BOOL bCopyCurrentRecordToOriginalRecord(const CGVRecordValue* copy = nullptr);
  // The original row left to a source: a routine that makes it (the block
  // and the memos, in the original row, from where the row came from)
  // before anyone reads it, called once with the source as it was given
  // (the source is forgotten before the call). Until then the original
  // row's block and memo set are stale; its state and identifier are
  // right. Every reader goes through pclGetOriginalRecordValue or
  // pclGetOriginalGVZBRecord, which make it first; a copy of the current
  // row into it forgets the source.
  using PFNMAKEORIGINAL = void (*)(void* source);
  // The current row marked read as bCopyCurrentRecordToOriginalRecord
  // marks it (the original row takes the current row's state), the rest
  // of the original row left to `make` with `source`. Inline: every
  // one-row move of a browse leaves it.
  void LeaveOriginalRecord(PFNMAKEORIGINAL make, void* source) {
    m_bRecordRead = TRUE;
    if (m_pclOriginal != nullptr && m_pclCurrent != nullptr) m_pclOriginal->SetState(m_pclCurrent->eGetState());
    m_pfnMakeOriginal = make;
    m_pOriginalSource = source;
  }
  const void* pGetOriginalSource() const { return m_pOriginalSource; }
  // The source forgotten without its routine being called (its caller
  // makes the row itself, or writes it whole).
  void ForgetOriginalSource() const {
    m_pfnMakeOriginal = nullptr;
    m_pOriginalSource = nullptr;
  }
  BOOL bEquals(const CGVRecordValue* value, int withMemos) const;
  BOOL bShareCurrentRecordMemoValue(CGVColumn* column, CGVConvertVariant* value);
  CGVConnectionDescription* pclGetConnectionNoRef() const { return m_pclConnection; }
  CSQLParserInfo* pclGetSourceQueryNoRef() const { return m_pclParserInfo; }
  BOOL bSourceIsQuery() const { return m_bIsQuery; }
  const wchar_t* pszGetTableName() const { return m_csLogicalName.pszGet(); }
  void CurrentRecordToString(CXYStringConcat<wchar_t>* text) const;
  BOOL bRecordRead() const { return m_bRecordRead; }
  int nGetDuplicateCount() const { return m_nDuplicateCount; }
  void SetDuplicateCount(int count) { m_nDuplicateCount = count; }

  // Builds the ORDER BY columns (see the class comment).
  void _InitOrderBy();

  // ---- The order a browse reads (GVRecordBrowseOrder.cpp) ----
  // One column that completes the order of a browse along a key: `turned`
  // where the index the browse reads holds it the other way from the key's
  // own first column.
  struct SGVOrderPart {
    CGVColumn* column;  // the record's
    bool turned;
  };
  // What completes the order of a browse along a key, so that every row
  // has one place: the further parts of the index the key's column leads,
  // then the parts of the index the server keeps the rows by (the primary
  // key) that are not among them, then the record's order columns; each
  // once, none of the key's own, up to the first set that holds, with the
  // key's own, every part of a NOT NULL unique key (`unique`; a unique key
  // with a nullable part never ends it). `indexOrder`: the parts are in
  // the order of the server's index the key names (its further parts, then
  // the primary key's it lacks), so that index gives the whole order.
  struct SGVBrowseCompletion {
    std::vector<SGVOrderPart> parts;
    bool unique = false;
    bool indexOrder = false;
  };
  // The completion of a browse along `key`, a column of the record (of one
  // part or composite); the record's order columns alone for a column the
  // record does not hold. Made with the columns (bInitRecord): valid while
  // the record lives.
  const SGVBrowseCompletion& GetBrowseCompletion(const CGVColumn* key) const;

  // ---- The server's own values (GVRecordServerText.cpp) ----
  // The columns whose value on the server can be finer than their item
  // holds, as the database declares them: a DATETIME, TIMESTAMP or TIME
  // with more than three fractional digits read into a date-time, duration
  // or time item (read to the millisecond), a DECIMAL read into a real item
  // (read as the nearest real), a FLOAT or DOUBLE read into a real item (a
  // FLOAT printed to six digits, its whole value from a term of the SELECT:
  // GVServerTextTerms.h; the item then takes that value, which it holds
  // whole, and keeps no text). A row read keeps each such value as the
  // server sent it, when it holds more than the item, in its memo set after
  // the memo columns' slots (the n-th such column's slot is the memo
  // columns' count plus n; NULL or missing when the item holds the value;
  // GVRecordServerText.cpp gives its form). Copies of the
  // row carry them with its memos; a condition that finds the row again
  // writes the server's value (pszGetServerLiteral), so that the row read
  // is the row found.
  int nGetServerTextCount() const { return m_tabServerTexts.nGetNbElement(); }
  CGVColumn* pclGetServerTextColumnNoRef(int n) const { return m_tabServerTexts.tGetAt(n); }
  // The n-th such column's form (GVRecordServerText.cpp), known once when
  // the columns are listed: every row read asks.
  char cGetServerTextForm(int n) const { return m_strServerTextForms[static_cast<size_t>(n)]; }
  // The columns the record's SELECT lists (its composite keys aside), known
  // with them.
  int nGetSelectedColumnCount() const { return m_nSelectedColumns; }
  // The server's text of the n-th such column's value in `target`'s row
  // (`length` bytes, NULL: `text` null), kept when it holds more than the
  // item, with the item's value as `target`'s block holds it; the slot
  // emptied otherwise. 0 (out of memory reported) when it cannot be kept.
  BOOL bKeepServerText(CGVRecordValue* target, int n, const char* text, size_t length);
  // Every kept server text of the current row let go (a row the host wrote
  // whole: an added record).
  void ForgetServerTexts();
  // The kept server texts of the current row that are not of its values
  // let go: a modification wrote the host's value over those columns, and
  // a later write of the value they were kept with would take the server's
  // old one for the row's.
  void ForgetServerTextsWrittenOver();
  // The literal of the server's own value of `column` that the current
  // row keeps, when `value` is the value read from it (the item's value it
  // was kept with); of a FLOAT or DOUBLE column, any other real as the
  // double the column holds of it (a FLOAT's nearest float), every digit;
  // null otherwise. Valid until the current row changes.
  const wchar_t* pszGetServerLiteral(const CGVColumn* column, const CAny& value, std::wstring* room) const;
  // Whether the FLOAT or DOUBLE `column` holds the same value on the
  // server in `read` (a row as read, with the server texts it keeps) and
  // in the current row: the server's value read against the double the
  // column holds of the current row's real. False for any other column, or
  // a NULL on either side.
  bool bSameServerReal(const CGVColumn* column, CGVRecordValue* read) const;
  // Whether `one` and `other` are the same row on the server: their blocks
  // alike but for FLOAT and DOUBLE columns, whose values the server holds
  // alike in both (a real the host wrote, the server's value read back).
  // False when the record keeps no real's server text.
  bool bSameServerRow(CGVRecordValue* one, CGVRecordValue* other) const;

  // The steps that fill the current row from a fetched row: one per column
  // before the first composite key, made on first use and made again once
  // the columns or the current row's block change. Null when they cannot
  // be made (the caller fills column by column).
  const SGVFillStep* pGetFillPlan(int* count);
  // A number no other plan made in the process has had, of the plan
  // pGetFillPlan last answered (0 without one): a fill that prepares its
  // own work from a plan knows by it whether that work still holds.
  uint64_t nGetFillPlanStamp() const { return m_nFillPlanStamp; }
  // Whether the plan pGetFillPlan last answered gives every memo column a
  // step of the driver's own column class (a step that reads the memo's
  // value from the fetched row, CGVSQLColumn::bSetValueFromStep).
  bool bFillPlanReadsEveryMemo() const { return m_bFillPlanReadsEveryMemo; }

 private:
  BOOL _bAllocRecordsBuffer(IGVDataSourceDescription* description);
  void _FreeRecordsBuffer();
  void _AddColumnOrder(CGVColumn* column);
  void _SetOrderByAlone(CGVColumn* column);
  BOOL _bOrderByHas(const CGVColumn* column) const;
  void _KeepColumn(CGVColumn** slot, CGVColumn* column);
  // The place of `column` among the columns whose server texts are kept;
  // -1 when it has none.
  int _nServerTextOf(const CGVColumn* column) const;
  // `column`'s item in `target`'s block set to `real` (a FLOAT's whole
  // value, which its item holds). 0 (reported) when it cannot be written.
  BOOL _bSetItemReal(CGVRecordValue* target, CGVColumn* column, double real);

  CGVError* m_pclError = nullptr;
  CGVDataAccess* m_pclDataAccess = nullptr;
  CGVConnectionDescription* m_pclConnection = nullptr;
  CGVRefArray<CGVColumn> m_tabColumns{30};
  CGVColumn* m_pclIdAuto = nullptr;
  CGVColumn* m_pclUnique = nullptr;
  CGVZBRecord* m_pclRecord = nullptr;
  CGVRecordValue* m_pclOriginal = nullptr;
  CGVRecordValue* m_pclCurrent = nullptr;
  BOOL m_bRecordRead = FALSE;
  int m_nDuplicateCount = 0;
  CGVRefArray<CGVColumn> m_tabOrderBy{10};
  CGVRefArray<CGVColumn> m_tabMemos{30};
  CGVRefArray<CGVColumn> m_tabComposedUnique{30};
  CGVRefArray<CGVColumn> m_tabServerTexts{4};
  std::string m_strServerTextForms;  // one form a server text column
  int m_nSelectedColumns = 0;
  void _InitServerTextColumns();
  // The completion of each column's browse (by the column's place), and
  // the one of a column the record does not hold.
  std::vector<SGVBrowseCompletion> m_vBrowseCompletions;
  SGVBrowseCompletion m_stOrderCompletion;
  void _InitBrowseCompletions(CGVDataSourceDescription* database);
  SGVBrowseCompletion _MakeBrowseCompletion(CGVColumn* key, CGVDataSourceDescription* database) const;
  // Set by the data access.
  BOOL m_bIsQuery = FALSE;
  CSQLParserInfo* m_pclParserInfo = nullptr;
  CTString m_csLogicalName;
  PFNALLOCRECORDID m_pfnAllocRecordID = nullptr;
  // The fill plan and what it was made for.
  SGVFillStep* m_pFillPlan = nullptr;
  int m_nFillSteps = 0;
  uint64_t m_nFillPlanStamp = 0;
  const CGVZBRecord* m_pclFillRecord = nullptr;
  const unsigned char* m_pbyFillBlock = nullptr;
  bool m_bFillPlanReadsEveryMemo = false;
  // The original row left to a source (see LeaveOriginalRecord).
  mutable PFNMAKEORIGINAL m_pfnMakeOriginal = nullptr;
  mutable void* m_pOriginalSource = nullptr;
  [[gnu::noinline]] void _MakeOriginal() const;
  void _DropFillPlan();
  [[gnu::noinline]] const SGVFillStep* _pMakeFillPlan(CGVZBRecord* current, const unsigned char* block, int* count);
  // The columns found by names for items of a query, kept while the
  // columns, every item description's names and the host's locale interface
  // stay as they were when they were found; only for items of the driver's
  // own description class, whose names cannot change unseen, in a record
  // whose columns' items are all of that class. Room for twice as many
  // items as columns; once full, the answers for further items are not
  // kept (a host going round more items than that finds the first ones
  // kept rather than none).
  struct SKeptColumn {
    IGVItemDescription* piItem;
    CGVColumn* pclColumn;
  };
  mutable SKeptColumn* m_pKeptColumns = nullptr;
  mutable int m_nKeptColumnRoom = 0;
  mutable int m_nKeptColumns = 0;
  mutable unsigned long long m_nKeptNameChanges = 0;
  mutable const void* m_pKeptLocale = nullptr;
  mutable signed char m_nColumnItemsOwn = -1;  // unknown until asked
  void _ForgetKeptColumns() const;
  void _DropKeptColumns() const;
  void _KeepFoundColumn(IGVItemDescription* item, CGVColumn* column) const;
  bool _bColumnItemsOwn() const;
  // A table's column at a physical index; null outside the columns.
  CGVColumn* _pclGetIndexedColumnNoRef(int index) const {
    return index >= 0 && index < m_tabColumns.nGetNbElement() ? m_tabColumns.pGetTableau()[index] : nullptr;
  }
  // pclGetColumnNoRef(item) for every case but a table's own item.
  CGVColumn* _pclGetColumnElsewhereNoRef(IGVItemDescription* item) const;
};
