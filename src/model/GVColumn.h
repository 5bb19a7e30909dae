// One column of a record: the host's item description, the database's own
// (imported) description of the real column, the names formatted for SQL,
// and the value, a conversion variant that for an ordinary column reads and
// writes the item's bytes inside the record's current host-layout record
// (for a memo: its own host value, shared with the current row's memo set).
// Composite keys are columns too: they have no value and answer from their
// component columns.
//
// References held: the item and the imported item (external, host slots 5
// and 6), the error collector and the value (internal), each component
// column (internal). The record that owns the column is not counted.
//
// The unsigned `element` of the value operations is the element of an
// array item (0 for a plain item).
#pragma once

#include <ov/IGVItemDescription.h>

#include <cstdint>
#include <memory>

#include "driver/Interf.h"
#include "model/GVItemDescription.h"
#include "runtime/Tableau.h"
#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"

class CAny;
class CGVConnectionDescription;
class CGVConvertVariant;
class CGVError;
class CGVItemDescription;
class CGVMemberCache;
class CGVRecord;
class CGVStatement;
class CGVVariant;
class CGVZBRecord;
class CSQLParserInfo;
struct SGVFillStep;
template <typename T>
class CXYStringConcat;

class CGVColumn : public CInterf {
 public:
  // Keeps the item (external reference) and the error collector.
  CGVColumn(CGVError* error, IGVItemDescription* item);
  ~CGVColumn() override;

  // ---- Set-up ----
  // Keeps the record, formats the names, takes the imported item and binds
  // the value (not for a composite key).
  virtual BOOL vbInit(CGVRecord* record, CGVItemDescription* imported);
  // Algorithm of binding: a value from the driver, bound to the item's bytes
  // in the current record (a memo: its own host value, shared with the
  // current row).
  virtual BOOL bInitVariant(CGVRecord* record);
  virtual BOOL bSetImportedItemDesc(CGVItemDescription* imported);
  virtual BOOL bUpdateChangedTypeInCurrentRecord() { return bInitVariant(m_pclRecord); }
  virtual BOOL bIsAutoIncrementOnDataBase();
  virtual const wchar_t* pszGetAliasNomTable() { return m_csAliasNomTable.pszGet(); }
  virtual const wchar_t* pszGetFormatedAliasNomTable() { return m_csFormatedAliasNomTable.pszGet(); }
  virtual BOOL bGetCurrentValue(CAny* target, unsigned int element);
  // A memo's current value where it stands, when it is held as a host
  // value with no file to load first: the value bGetCurrentValue(.., 0)
  // copies out. Null for any other column or state (read it with
  // bGetCurrentValue). Valid until the memo's value next changes.
  const CAny* pclGetHeldMemoValue() const;
  // A memo's value holder and attached file exchanged with `*value` and
  // `*file`: a condition on the row as it was read reads the original
  // row's memo through the column, and the same call puts the column's
  // own back. REQUIRES a memo column; nothing writes the memo in between.
  void SwapMemoValue(CGVConvertVariant** value, CTString* file);
  virtual BOOL bGetOriginalValue(CAny* target, unsigned int element);
  virtual BOOL bCurrentValueToString(CXYStringConcat<wchar_t>* text, int withName);
  virtual BOOL bSetValue(const CAny* value, unsigned int element);
  virtual BOOL bValueModified();
  virtual BOOL bValueDefined();
  virtual BOOL bOriginalValueDefined();
  virtual BOOL bSameValue(const CAny* value, unsigned int flags);
  // An integer item (not a memo nor a composite key, with its value
  // holder) that the current and the original record both mark present
  // with the same bytes: bSameValue of its original value would answer 1.
  // 0 says nothing either way.
  BOOL bKeepsIntegerOriginalValue();
  // A date-time item of a date column that holds the empty date-time (8
  // zero bytes) as the row was read: the current and the original record
  // both mark it present with the same bytes. That is the server's zero
  // date (0000-00-00 00:00:00), which the item holds as those bytes, not
  // the host's empty date, which stands for NULL (bNullOrEquivalent) where
  // the host puts it. The check before a write and the marks after it keep
  // it present: a modification that leaves it (or sets the same bytes)
  // sends nothing for it, and an insert writes it as the zero date (the
  // literal of a present empty date-time).
  BOOL bHoldsZeroDateAsRead() const;
  virtual BOOL bCheckAndCorrectZBRecordValues();
  // Not a reading column: 0.
  virtual BOOL bSetValueFromDB(CGVStatement* statement, unsigned int element);
  virtual BOOL bZAttacheMemo(const wchar_t* path);
  virtual BOOL bZExtraitMemo(const wchar_t* path);
  virtual BOOL bGetBLOB(CAny* target) { return bGetCurrentValue(target, 0); }
  // bGetBLOB(target), a memo's text copied straight into a wide text that
  // the target alone holds with the room (inline, GVColumnMemoRead.h).
  inline BOOL bReadMemo(CAny* target);
  virtual BOOL bMustDefine(unsigned int flags);
  virtual BOOL bMustBind(unsigned int flags);
  virtual BOOL bGetCacheValue(CAny* target, unsigned int element) { return bGetCurrentValue(target, element); }
  virtual CGVConvertVariant* pclGetGVValue() { return m_pclValue; }
  virtual CGVConvertVariant* pclGetVariantClone();
  virtual BOOL bRestaureOriginalValue(CGVConvertVariant* original);

  BOOL bFormatName();
  void AddCompositeKey(CGVColumn* component);
  // Prepares another value to hold this column's value in its own host
  // value (type 0: the item's host type).
  BOOL bInitVariant_NV_Any(CGVError* error, CGVConvertVariant* value, unsigned short type);
  // bInitVariant_NV_Any(error, value, 0), then `source` set into the value
  // (CGVConvertVariant::bRefillAny: the first step left out where it would
  // only empty the value).
  BOOL bRefillVariant_NV_Any(CGVError* error, CGVConvertVariant* value, const CAny& source);
  void SetAliasNomTable(const wchar_t* alias, const wchar_t* formatted) {
    m_csAliasNomTable.Set(alias);
    m_csFormatedAliasNomTable.Set(formatted);
  }

  // ---- Names and descriptions ----
  IGVItemDescription* piGetItem();
  IGVItemDescription* piGetItemNoRef() const { return m_piItem; }
  CGVItemDescription* piGetImportedItemDescNoRef() const { return m_pclImported; }
  // The host's item as the driver's own item class, null for any other
  // class (a host's own description): what only that class knows is read
  // here, never by casting the host's item.
  CGVItemDescription* pclGetOwnItemNoRef() const { return m_pclOwnItem; }
  // The database's own description of the column when there is one, else
  // the host's: its name and declared type for a literal of its value.
  IGVItemDescription* piGetDescribedItemNoRef() const {
    return m_pclImported != nullptr ? static_cast<IGVItemDescription*>(m_pclImported) : m_piItem;
  }
  const wchar_t* pszGetName() const { return m_piItem->pszGetName(); }
  const wchar_t* pszGetOriginalName() const;
  const wchar_t* pszGetSourceName() const { return m_piItem->pszGetSourceName(); }
  const wchar_t* pszGetFormatedName() const { return m_csFormatedName.pszGet(); }
  const wchar_t* pszGetFormatedOriginalName() const { return m_csFormatedOriginalName.pszGet(); }
  // The SELECT-list name, built on the first request and kept.
  const wchar_t* pszGetFormatedSelectName(int byName);
  // The item's own answers (inline: asked column after column by every
  // write and read).
  int nGetPhysicalIndice() const {
    return m_pclOwnItem != nullptr ? m_pclOwnItem->CGVItemDescription::nGetPhysicalIndice()
                                   : m_piItem->nGetPhysicalIndice();
  }
  int nGetItemSize() const { return m_piItem->nGetItemSize(); }
  int nGetValueSize() const { return m_piItem->nGetItemSize(); }
  int nGetLogicalSize() const { return m_piItem->nGetLogicalSize(-1); }
  int nGetIntegerPart() const { return m_piItem->nGetIntegerPart(); }
  int nGetDecimalPart() const { return m_piItem->nGetDecimalPart(); }
  eGV_ITEMTYPE eGVGetItemType() const {
    return m_pclOwnItem != nullptr ? m_pclOwnItem->CGVItemDescription::eGVGetItemType()
                                   : m_piItem->eGVGetItemType();
  }
  int eGVGetItemTypeOnDatabase() const;
  unsigned short eGetKSType() const { return ConverteItemToKSType(eGVGetItemType()); }
  int eGetTypeColonne() const;
  CGVConnectionDescription* pclGetCnx() const;
  BOOL bSourceIsQuery() const;
  CSQLParserInfo* pclGetSourceQueryNoRef() const;
  CGVRefArray<CGVColumn>* pclGetTabComponent() const { return m_pclComponents; }
  int nGetMemoIndice() const;
  CGVRecord* pclGetRecordNoRef() const { return m_pclRecord; }
  // The members of an ENUM or SET column and the server's names of the
  // last values asked (model/GVMemberNames.h): made on the first request
  // from the column's descriptions and kept until the database's
  // description changes; null without memory.
  CGVMemberCache* pclGetMemberCache() const;

  // ---- Predicates ----
  BOOL bIsComposedKey() const {
    return (m_pclOwnItem != nullptr ? m_pclOwnItem->CGVItemDescription::bIsComposedKey()
                                    : m_piItem->bIsComposedKey()) != 0;
  }
  BOOL bIsComposedKeyComponent(const CGVColumn* other) const;
  BOOL bIsIdAuto() const {
    const int type = eGVGetItemType();
    return type == GV_IT_IDAUTO || type == GV_IT_IDAUTO4 ? TRUE : FALSE;
  }
  BOOL bUnique() const;
  BOOL bIsUnique() const { return bUnique(); }
  BOOL bUniqueNotNull() const;
  BOOL bIsMemo() const {
    return (m_pclOwnItem != nullptr ? m_pclOwnItem->CGVItemDescription::bMemo() : m_piItem->bMemo()) != 0;
  }
  BOOL bIsMemoDB() const;
  BOOL bBinaryString() const { return eGVGetItemType() == GV_IT_BINAIRE; }
  BOOL bGetDescendantComponent(unsigned int n) const { return m_piItem->bGetDescendant(static_cast<int>(n)) != 0; }
  // Whether the table's own index of the column alone sorts it descending
  // (the driver's description of the table, else the host's item): the
  // columns that complete a browse's order along it are read the other way
  // from it, as the index holds them (the identifier ascending).
  BOOL bIndexDescending() const;
  // The type the table declares the column with: the one the driver read
  // from the server, whatever the host's item says (a host may describe an
  // ENUM as a fixed-size text), else the item's; null when neither says.
  const wchar_t* pszGetDeclaredType() const;
  // Whether the server sorts the column by bytes of its own type (INET4,
  // INET6, UUID) rather than by its text.
  BOOL bSortsByOwnBytes() const;
  // Whether the server sorts the column by something else than its text:
  // an ENUM or SET by member, a type by its own bytes.
  BOOL bSortsApartFromText() const;
  // Whether the column's collation weighs characters otherwise than one by
  // one (CGVItemDescription::bCollationWeighsApart, from the server).
  BOOL bCollationWeighsApart() const;
  // Whether the rows whose value begins with a text stand in several runs
  // of the column's order: a column sorted apart from its text, or one
  // whose collation weighs characters apart (the rows that begin with 'ss'
  // have the sharp s rows among them, the rows that begin with 'a' under a
  // Danish collation stand both after 'a' and after 'z'). A generic search
  // there reads its matches by their condition, not as one run between
  // bounds.
  BOOL bPrefixMatchesInRuns() const;
  BOOL bGetIgnoreCase(int component) const;
  BOOL bUpdatable() const;
  BOOL bIsNullable() const;
  BOOL bIsNullableOnDataBase() const;

  // UNN of a description: primary, or unique and not NULL (from interface
  // version 9 its NULL constraint, before it an automatic identifier).
  static BOOL g_bUniqueNotNull(IGVItemDescription* description);

  // ---- Values ----
  BOOL bSetValueNULL();
  // What bSetValue(element 0) does with an integer given as an I8 (a UI8
  // above the signed range); an integer item takes it without the host's
  // cast.
  BOOL bSetIntegerValue(uint64_t value);
  BOOL bSetValueToDB(const CAny* value, unsigned int element);
  BOOL bValueIsUnreadYet() const;
  // No attached file, the memo not modified. Inline: every fill of a memo
  // value runs it, with no file attached almost always.
  void SetNotModified() {
    if (m_csAttachedFile.bHasBuffer()) m_csAttachedFile.Vide();
    m_bMemoModified = FALSE;
  }
  void _SetItemValueDefinedInZBRecord(int defined, unsigned int element);
  // What _SetItemValueDefinedInZBRecord(bValueDefined(), 0) does, without
  // reading a value where the record's flag already answers. `current`,
  // when not null, is the column's value just read by bGetCurrentValue(.., 0):
  // a date's is then not read again.
  void SyncItemValueDefined(const CAny* current);
  BOOL bNullOrEquivalent(const CAny* value) const;
  BOOL bNullOrEquivalent(CGVVariant* value) const;
  BOOL bNullOrEquivalent();
  unsigned char* pGetValuePtr(CGVZBRecord* record) const;
  unsigned char* pGetValuePtr(CGVRecord* record) const;
  BOOL _bShareCurrentRecordMemoValue(CGVRecord* record);
  BOOL _bGetComposedKeyValue(CAny* target);
  BOOL _bGetComposedKeyValue(unsigned char* bytes, unsigned long size);
  BOOL bMemoModified() const { return m_bMemoModified; }
  const wchar_t* pszGetAttachedFile() const { return m_csAttachedFile.pszGet(); }

 protected:
  CGVZBRecord* _pclCurrentRecord() const;
  CGVZBRecord* _pclOriginalRecord() const;
  // The memo rule of a value to be written.
  BOOL _bSetValueMemoToDB(const CAny* value, unsigned int element);
  BOOL _bIsDateColumn() const;
  // bNullOrEquivalent, told whether the item is plain (neither a memo nor a
  // composite key).
  BOOL _bNullOrEquivalent(bool plain);
  // After a value is written into the current record: the column's value
  // holder follows the element's NULL flag.
  void _FollowItemDefined(CGVZBRecord* current, unsigned int element);

  IGVItemDescription* m_piItem = nullptr;
  // m_piItem as the driver's own item class (g_pclOwnItem), null for any
  // other; an object's class never changes, so it is found once. The
  // item's answers above (type, index, memo, composed key) are read from
  // its fields then, else asked through its slots: the same answers.
  CGVItemDescription* m_pclOwnItem = nullptr;
  CGVItemDescription* m_pclImported = nullptr;
  CGVError* m_pclError = nullptr;
  CTString m_csFormatedName;
  CGVRecord* m_pclRecord = nullptr;
  CGVRefArray<CGVColumn>* m_pclComponents = nullptr;
  CTString m_csAliasNomTable;
  CTString m_csFormatedAliasNomTable;
  CTString m_csFormatedOriginalName;
  CTString m_csSelectName;
  CGVConvertVariant* m_pclValue = nullptr;
  BOOL m_bMemoModified = FALSE;
  CTString m_csAttachedFile;
  mutable std::unique_ptr<CGVMemberCache> m_pMemberCache;
};

// The column that the driver's factory makes; a statement fills its value
// from a result column.
class CGVSQLColumn : public CGVColumn {
 public:
  using CGVColumn::CGVColumn;

  // Result column n of the statement's row (n: the item's physical index)
  // into the value; a server NULL clears the item's bit in the current
  // record (access/GVSQLColumnRead.cpp).
  BOOL bSetValueFromDB(CGVStatement* statement, unsigned int element) override;
  // The same through a step made for this column and element (a record's
  // fill plan keeps them).
  void MakeFillStep(unsigned int element, SGVFillStep* step) const;
  BOOL bSetValueFromStep(CGVStatement* statement, const SGVFillStep& step);
};
