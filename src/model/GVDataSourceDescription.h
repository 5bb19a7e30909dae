// CGVDataSourceDescription: the driver's description of one table or
// query: its names, its items in record order, its keys in key order, its
// memo items, the layout of its records in the host's record format and its
// default browse item.
//
// The host reads it through IGVDataSourceDescription (slots 0 to 39); the
// class's own slots follow the two destructors (42 to 51, the last four the
// schema hooks that a back end supplies, then the two statement hooks of
// the statement layer). Descriptions are made through the driver's factory
// and built once, from the database (bInitDataSourceDescriptionFromDB) or
// from the result columns of a statement
// (bInitDataSourceDescriptionFromStatement); afterwards they are read many
// times.
//
// Invariants kept by _AddItem and _AddKey: item names are unique (compared
// ignoring case and accents); an item is in the keys when it is a key and
// in the memos when it is a memo; the builders give physical and key
// indexes equal to the positions in the items and keys.
//
// Ownership: two plain counts, the driver's and the host's; the release
// that leaves both at 0 deletes the description. It holds one reference on
// its error collector and one on its connection (given back through the
// driver), and one external reference on each item in each array.
//
// Concurrency: none inside; callers hold the process-wide lock.
#pragma once

#include <ov/IGVDataSourceDescription.h>

#include <atomic>
#include <cstring>

#include "driver/HeldRef.h"
#include "model/GVItemDescription.h"
#include "runtime/TStringConcat.h"
#include "runtime/Tableau.h"
#include "runtime/Tstring.h"

class CGVConnectionDescription;
class CGVError;
class CGVStatementSQL;
class CSQLParserInfo;
class IInfoRubrique;

// One result column of a statement as a description built from it reads
// the column. Texts may be null (read as empty).
struct STGVResultColumn {
  const wchar_t* m_pszName = nullptr;
  const wchar_t* m_pszTableName = nullptr;     // empty unless the back end fills it
  const wchar_t* m_pszOriginalName = nullptr;  // the column's name in its table
  int m_nSize = 0;                             // element size chosen for the column
  eGV_ITEMTYPE m_eType = GV_IT_EMPTY;
  int m_nIntegerDigits = 0;
  int m_nDecimalDigits = 0;
  unsigned short m_wKey = 0;                   // not 0: the column is a key
  const wchar_t* m_pszNativeType = nullptr;    // the SQL type text
  unsigned m_nNativeType = 0;                  // the client library's field type
};

// The result columns of an executed statement, as the statement layer hands
// them to a description.
class IGVResultColumns {
 public:
  // The number of result columns; 0 without a result.
  virtual int nGetColumnCount() = 0;
  // Column n, from 0; false when it cannot be read.
  virtual bool bGetColumn(int n, STGVResultColumn* column) = 0;

 protected:
  ~IGVResultColumns() = default;
};

// Lookup flags of pclGVGetItem.
enum : int {
  GV_LOOKUP_TRIMSPACES = 0x1,  // trailing spaces of both names are ignored
  GV_LOOKUP_PLAIN = 2,
  GV_LOOKUP_IGNORESPACES = 3,
};

class CGVDataSourceDescription : public IGVDataSourceDescription {
 public:
  // Takes a reference on both; everything else empty.
  CGVDataSourceDescription(CGVConnectionDescription* connection, CGVError* error);
  CGVDataSourceDescription(const CGVDataSourceDescription&) = delete;
  CGVDataSourceDescription& operator=(const CGVDataSourceDescription&) = delete;

  // The description as a class of the driver whose lists are this class's
  // and answered by this class's slots (this class, or one that registered
  // itself with _RegisterOwnClass), null for any other class: the host's
  // own and every class derived further. Such a description's lists may be
  // read in place (pclGetMemo) instead of through its slots. The class is
  // told by the object's slot table, without asking the object anything.
  static CGVDataSourceDescription* g_pclOwn(IGVDataSourceDescription* description) {
    if (description == nullptr) return nullptr;
    const void* table = _pvSlotTableOf(description);
    for (const std::atomic<const void*>& own : s_pvOwnSlotTables) {
      if (table == own.load(std::memory_order_relaxed)) return static_cast<CGVDataSourceDescription*>(description);
    }
    return nullptr;
  }

  // ---- IGVVersion ----
  int nGetVersion() override { return 6; }
  int nGetCompatSince() override { return 1; }
  int nGetGVVersion() override { return -1; }
  int nGetGVCompatSince() override { return -1; }
  void GVVersion_EmptySlot_3() override {}

  // ---- IGVDataSourceDescription, in slot order ----
  void ExternalAddRef() override { m_nExternalRef++; }
  // At 0 already: answers 0 and changes nothing.
  int nExternalRelease() override;
  const wchar_t* pszGetLogicalName() override { return m_clName.pszGet(); }
  const wchar_t* pszGetPhysicalName() override { return m_clName.pszGet(); }
  const wchar_t* pszGetDefaultDirectory() override { return L""; }
  int nGetDiskRecordSize() override { return m_nDiskRecordSize; }
  int nGetNumItems() override { return m_tabItems.nGetNbElement(); }
  int nGetNumKeys() override { return m_tabKeys.nGetNbElement(); }
  int nGetNumMemos() override { return m_tabMemos.nGetNbElement(); }
  int nGetNumItemPhysicallyInFic() override { return nGetNumItems(); }
  IGVItemDescription* piGVGetItem(const wchar_t* name) override;
  IGVItemDescription* piGVGetItem(int n) override { return _piGetCounted(m_tabItems, n); }
  IGVItemDescription* piGVGetKey(int n) override { return _piGetCounted(m_tabKeys, n); }
  IGVItemDescription* piGVGetMemo(int n) override { return _piGetCounted(m_tabMemos, n); }
  int eGetGVSubDataType() override { return 1; }
  const wchar_t* pszGetDBTableName() override { return m_clDBName.pszGet(); }
  IGVItemDescription* piGetBestParseItemDesc() override;
  // The same item without a reference taken (the description keeps one).
  IGVItemDescription* piGetBestParseItemNoRef();
  const wchar_t* pszGetExtendedInfo() override { return L""; }
  const wchar_t* pszGetType() override { return L""; }
  const wchar_t* pszGetOwner() override { return L""; }
  const wchar_t* pszGetDefaultDatabase() override;
  const wchar_t* pszGetExtension() override { return nullptr; }
  const wchar_t* pszGetCaption() override { return nullptr; }
  int bGetNullSupported() override { return 1; }

  // Slots 40 and 41. Gives the connection back through the driver, releases
  // the error collector and the default browse item, then the memos, keys
  // and items, each array from its last element.
  virtual ~CGVDataSourceDescription();

  // ---- The class's own slots ----
  virtual int nGetMemoryRecordSize() { return m_nMemoryRecordSize; }
  // The first item whose name equals `name` under the host locale ignoring
  // case and accents (with GV_LOOKUP_TRIMSPACES trailing spaces of both
  // names ignored), with one external reference; null when none.
  virtual CGVItemDescription* pclGVGetItem(const wchar_t* name, int flags);
  // Every plain item of `other` has an item of the same name here (trailing
  // spaces ignored); the first missing one is user error 20 and false.
  virtual bool bAreDescriptionCompatible(IGVDataSourceDescription* other);
  // `name` followed by n in decimal.
  virtual void MakeNewName(CTString* result, const wchar_t* name, int n);
  // A copy through the driver's factory, on the same connection and error
  // collector, without a reference (the caller takes its own); null when it
  // cannot be made.
  virtual CGVDataSourceDescription* pclGetCloneDataSourceDescription(int flags);
  // Reads the items, then the keys, from the database.
  virtual bool _bGetDataSourceInfo(int flag);
  // The schema hooks: the column and index queries, and the items and keys
  // built from their rows. The base class has none and answers false.
  virtual bool _bGetQueryShowColumns(CXYStringConcat<wchar_t>* sql);
  virtual bool _bInitItemFromQueryShowColumns(CGVStatementSQL* statement, int flag);
  virtual bool _bGetQueryShowIndex(CXYStringConcat<wchar_t>* sql);
  virtual bool _bInitKeysFromQueryShowIndex(CGVStatementSQL* statement);
  // The statement layer's side of reading from the database: runs `sql` on
  // this description's connection and error collector and hands back its
  // statement with one reference when the query yields result columns
  // (null otherwise); and gives such a statement back (its reference
  // released). The query runs through the driver's SQL-function interface;
  // without one, running answers false with user error 8.
  virtual bool _bExecuteSchemaQuery(const wchar_t* sql, CGVStatementSQL** statement);
  virtual void _ReleaseSchemaStatement(CGVStatementSQL* statement);

  // ---- Counts ----
  void AddRef() { m_nRef++; }
  // At 0 already: answers 0 and changes nothing.
  int nRelease();
  int nGetRef() const { return m_nRef; }
  int nGetExternalRef() const { return m_nExternalRef; }

  // ---- Names and parts ----
  void SetLogicalName(const wchar_t* name) { m_clName.Set(name); }
  void SetDBName(const wchar_t* name) { m_clDBName.Set(name); }
  CGVConnectionDescription* pclGetConnection() const { return m_pclConnection; }
  CGVError* pclGetError() const { return m_pclError; }
  int nGetNumSubItems() const { return m_nSubItems; }
  // Element n of an array, without a reference; null outside.
  CGVItemDescription* pclGetItem(int n) const { return m_tabItems.tGetAt(n); }
  CGVItemDescription* pclGetKey(int n) const { return m_tabKeys.tGetAt(n); }
  CGVItemDescription* pclGetMemo(int n) const { return m_tabMemos.tGetAt(n); }
  // The server's index that holds the table's rows (its primary key, else
  // the first unique key of NOT NULL parts, which the server then keeps
  // the rows by): every other index holds its parts after its own. Empty
  // when the schema reader found none (or did not read the table).
  void SetClusterIndexName(const wchar_t* name) { m_clClusterIndex.Set(name); }
  const wchar_t* pszGetClusterIndexName() const { return m_clClusterIndex.pszGet(); }

  // ---- Lookups ----
  CGVItemDescription* pclGVGetItemNoRef(const wchar_t* name, int flags) const;
  // pclGVGetItem(name, 2); when there is none, user error 26 and null.
  CGVItemDescription* pclGVGetCorrespondingItem(const wchar_t* name);
  // The key of that name (trailing spaces ignored), with one external
  // reference; null when none.
  IGVItemDescription* piGVGetKey(const wchar_t* name);

  // ---- Building ----
  // Name and database table name become `name`; then the items and keys
  // are read from the database.
  bool bInitDataSourceDescriptionFromDB(const wchar_t* name, int flag);
  // One item per result column of `statement` (named after the statement's
  // address when the description has no name yet); then the record is laid
  // out. False when a column cannot be read or an item cannot be made.
  bool bInitDataSourceDescriptionFromStatement(IGVResultColumns* statement);
  // The same from the result columns of an executed SQL statement (its
  // column count and column descriptions); named after the statement's
  // address when the description has no name yet.
  bool bInitDataSourceDescriptionFromStatement(CGVStatementSQL* statement);
  // Completes the description from the host's parse information of a
  // query: item i from output item i (from the host's item description, or
  // from the host's answer for a computed column), then an item for each
  // further output item (composite keys aside); ORDER BY directions are set
  // and the first ORDER BY item becomes the default browse item; last the
  // record is laid out. The unique flag of the host's keys holds only with
  // at most one table in FROM. True without a query structure; false when
  // an item cannot be completed or made (the items already added stay).
  bool bCompleteDescription(CSQLParserInfo* info);
  // A new item copied from the host's item description of a plain output
  // item, named after the output item, with key flags rebuilt for this
  // query (`unique`: at most one table in FROM). Out of memory: false.
  bool _bAjouteItemDescription(IGVItemDescription* hostItem, CSQLParserInfo* info, IInfoRubrique* output,
                               bool unique);
  // A new computed item from the host's answer for an output item.
  bool _bAjouteItemDescription(IInfoRubrique* output);
  // Offsets, sub-item indexes and the record sizes, in item order.
  void UpdateRecordSize();
  // Makes an item through the driver's factory (out of memory: false) and
  // adds it; physical index -1 becomes the current number of items.
  bool bAddItem(const wchar_t* name, const wchar_t* sourceName, const wchar_t* nameInSource, int dimension,
                int itemSize, int type, int physicalIndice, int keyIndice, unsigned short keyFlags,
                int integerDigits, int decimalDigits);
  // Names the item when it has no name or its name is taken, places it
  // (physical index 0 first, -1 last) and lists it as a key and a memo when
  // it is one. False when memory ran out (the item is then in no array).
  bool _AddItem(CGVItemDescription* item);
  // Places the key (key index 0 first, -1 last).
  bool _AddKey(CGVItemDescription* item);
  bool _bSetKeyType(CGVItemDescription* item, unsigned short keyFlags);
  bool _bSetKeyType(const wchar_t* name, unsigned short keyFlags);
  bool _bSetKeyType(int n, unsigned short keyFlags);
  bool _bAddItemComponent(CGVItemDescription* key, const wchar_t* name);
  bool _bAddItemComponent(CGVItemDescription* key, int n);
  // Keeps `item` as the default browse item (one external reference).
  void _SetBestParseItem(IGVItemDescription* item);
  void _SetBestParseItem(const wchar_t* name);
  bool _bImportItems(int flag);
  bool _bImportIndex();

  // The item type of a host database engine type code.
  static eGV_ITEMTYPE g_eGetGVItemType(int code) { return g_eGetGVItemTypeFromEngineCode(code); }

 protected:
  static IGVItemDescription* _piGetCounted(const CGVRefArray<CGVItemDescription>& array, int n);
  // Called by the constructor of a class of the driver derived from this
  // one that keeps this class's lists and their slots as they are: its
  // objects are then read in place as well (g_pclOwn).
  void _RegisterOwnClass();
  // The first word of the object: the address of its class's slot table.
  static const void* _pvSlotTableOf(const IGVDataSourceDescription* description) {
    const void* table = nullptr;
    std::memcpy(&table, static_cast<const void*>(description), sizeof table);
    return table;
  }
  // User error `userError` at this class's site with the two names as
  // arguments and information names, on the error collector.
  void _AddError(int site, unsigned userError, const wchar_t* first, const wchar_t* second);
  // Puts `item` in `array` with one external reference: in front when
  // `indice` is 0 and the array is not empty (the elements behind it then
  // numbered by position through `setIndice`), else at the end, numbered
  // with its position first when `indice` is -1. Out of memory: false.
  bool _bPlace(CGVRefArray<CGVItemDescription>* array, CGVItemDescription* item, int indice,
               void (*setIndice)(CGVItemDescription*, int));
  // Runs one schema query: the query hook, the statement layer, the build
  // hook. A query that yields no statement counts as `noStatement`.
  bool _bRunSchemaQuery(bool columns, int flag);
  // Names the description (and its database table name) after `address`
  // in decimal when it has no name yet.
  void _SetNameFromAddress(const void* address);
  // Adds a new item, held while it is placed.
  bool _bAddNewItem(CGVItemDescription* item);
  // A new item from the driver's factory, held for the caller while it is
  // built and placed (given back on every path, a throw included); empty,
  // with out of memory on the error collector, when none is made.
  CHeldRef<CGVItemDescription> _clAllocItem();
  // Completes item `item` from output item `output` and its host item (null
  // for an expression), keeping the keys and memos listed.
  bool _bCompleteItem(CGVItemDescription* item, IGVItemDescription* hostItem, CSQLParserInfo* info,
                      IInfoRubrique* output, bool unique);
  // The expression kind of the output item and, for a plain item, the
  // table reference the query gives it: the alias, or for a table named
  // without one its database name (none known: the item is left as it is).
  void _SetSourceTableRef(CGVItemDescription* item, CSQLParserInfo* info, IInfoRubrique* output);
  // Takes `item` out of `array` (nothing when it is not there).
  static void _Unlist(CGVRefArray<CGVItemDescription>* array, CGVItemDescription* item);

  CGVError* m_pclError;
  int m_nRef = 0;
  int m_nExternalRef = 0;
  CGVConnectionDescription* m_pclConnection;
  CTString m_clName;
  CTString m_clDBName;
  CTString m_clClusterIndex;
  int m_nDiskRecordSize = 0;
  int m_nMemoryRecordSize = 0;
  int m_nSubItems = 0;
  CGVRefArray<CGVItemDescription> m_tabItems{20};
  CGVRefArray<CGVItemDescription> m_tabKeys{10};
  CGVRefArray<CGVItemDescription> m_tabMemos{10};

  // The slot tables of the driver's own classes (g_pclOwn): this class's
  // and the one registered class's. Each is stored while an object of its
  // class is made, before the object can reach a caller; always the same
  // address for a class, hence relaxed.
  static inline std::atomic<const void*> s_pvOwnSlotTables[2]{};
  IGVItemDescription* m_piBestParseItem = nullptr;  // one external reference
};
