/*
 * Keeps the value of one item of a record and tells whether it is NULL, modified or equal to
 * another value. vbInit comes first: it links the column to its record and, except for a composed
 * key, sets up the variant. A plain item's value lies in the current record's bytes, a memo's in
 * the variant, and a composed key's is built from its components. The record's defined flag and
 * the variant's NULL flag both tell of a missing value and have to agree. Plain items are compared
 * with the original record to find modifications, while memos carry their own mark.
 */
#include "model/GVColumn.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "driver/GVConnectionDescription.h"
#include "driver/GVDeclaredType.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyCalc.h"
#include "hostvalues/AnyDump.h"
#include "hostvalues/AnyTexts.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumnMemoRead.h"
#include "model/GVFillStep.h"
#include "model/GVItemDescription.h"
#include "model/GVItemType.h"
#include "model/GVKeyShare.h"
#include "model/GVMemberNames.h"
#include "model/GVMemberOrder.h"
#include "model/GVOwnItem.h"
#include "model/GVRecord.h"
#include "model/GVRecordValue.h"
#include "model/GVZBRecord.h"
#include "runtime/TStringConcat.h"
#include "runtime/UserErrors.h"
#include "runtime/XYString.h"

namespace {

// Site of a column whose item lies outside the host's record (class 11,
// the record's).
constexpr int kSiteItemOutsideRecord = 3;

bool IsDateType(int type) { return type == GV_IT_DATE6 || type == GV_IT_DATE8 || type == GV_IT_DATETIME; }

// Codes of one group are compared byte by byte in bSameValue even when they differ: 17 against 19
// is a comparison of bytes, 17 against 16 goes through nEgalite.
bool IsAnsiTextType(uint8_t type) {
  return type == 17 || type == 18 || type == 19 || type == 21 || type == 22 || type == 23 || type == 134;
}
bool IsWideTextType(uint8_t type) { return type == 16 || type == 20 || type == 81 || type == 110; }

// The useful bytes of a host value; false when it has none to give.
bool UsefulBytes(const CAny& value, const unsigned char** bytes, size_t* size) {
  const void* address = nullptr;
  size_t n = 0;
  // Return codes of 100 and above are taken as failures, here and in the other calls that test
  // against 100. A null address is no failure: it gives true with a size of 0, so callers test the
  // pointer before reading.
  if (value.m_clIntern.nGetDataAdr(&address) >= 100 || value.m_clIntern.nGetUtilDataSize(&n) >= 100) return false;
  *bytes = static_cast<const unsigned char*>(address);
  *size = address != nullptr ? n : 0;
  return true;
}

// Whether `size` bytes at `a` and `b` differ. The short elements of a row
// (integers, currency, dates: up to 16 bytes) are compared a word at a time
// without a call: the first and the last word of the widest width that
// fits, overlapping where the size is not a multiple of it.
bool BytesDiffer(const uint8_t* a, const uint8_t* b, size_t size) {
  // The argument serves for its type alone, which sets the width of the words. Size 11 takes
  // 8-byte words and compares bytes 0-7 and 3-10; size 6 takes 4-byte words, bytes 0-3 and 2-5;
  // size 3 takes 2-byte words, bytes 0-1 and 1-2.
  const auto differ = [a, b, size](auto word) {
    decltype(word) x, y, u, v;
    // Copied with memcpy because an element may lie at any address, aligned for the word or not.
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    std::memcpy(&u, a + size - sizeof u, sizeof u);
    std::memcpy(&v, b + size - sizeof v, sizeof v);
    return ((x ^ y) | (u ^ v)) != 0;
  };
  // Two 8-byte words cover 16 bytes at most; beyond that the middle would go unread.
  if (size > 16) return std::memcmp(a, b, size) != 0;
  if (size >= 8) return differ(uint64_t{});
  if (size >= 4) return differ(uint32_t{});
  if (size >= 2) return differ(uint16_t{});
  // Reached with size 0 or 1; two empty elements do not differ.
  return size == 1 && *a != *b;
}

// Element 0 of the driver's own item in `record`, placed from the item's
// fields as the record places it (CGVZBRecord::pbyGetItemValueOf), and its
// offset in the value area; null where it does not lie inside the area or
// the record has none. The checks before a write ask for it column after
// column.
const uint8_t* OwnElement(const CGVZBRecord* record, CGVItemDescription* own, int64_t* offset) {
  const uint8_t* values = record->pbyGetValues();
  const int64_t elementSize = own->CGVItemDescription::nGetItemSize();
  *offset = own->nGetOwnOffset(0);
  // The sum is made in 64 bits, so a large offset cannot wrap round and pass. In an area of 20
  // bytes an element of 8 is accepted at offset 12 (it ends at 20) and refused at 13.
  if (values == nullptr || elementSize <= 0 || *offset < 0 ||
      *offset + elementSize > static_cast<int64_t>(record->nGetValuesSize()))
    return nullptr;
  return values + *offset;
}

// What current->bItemBytesDiffer(original, item, own, size) answers: for
// the driver's own item in records of one value area size (where the
// element lies alike in both) without the record's call; anything else
// asks the record.
bool ItemBytesDiffer(const CGVZBRecord* current, const CGVZBRecord* original, IGVItemDescription* item,
                     CGVItemDescription* own, size_t size) {
  const uint8_t* others = original->pbyGetValues();
  // Equal area sizes are what lets the offset checked against `current` serve for `original` as
  // well.
  if (own == nullptr || others == nullptr || original->nGetValuesSize() != current->nGetValuesSize())
    return current->bItemBytesDiffer(original, item, own, size);
  int64_t offset = 0;
  const uint8_t* element = OwnElement(current, own, &offset);
  // An element with no place in the area counts as no difference.
  return element != nullptr && BytesDiffer(element, others + offset, size);
}

}  // namespace

// Takes a reference on the item and on the error object, given back by the destructor.
// m_pclOwnItem gets no reference of its own, so it is usable while m_piItem is held. The record is
// not known until vbInit.
CGVColumn::CGVColumn(CGVError* error, IGVItemDescription* item)
    : m_piItem(item), m_pclOwnItem(g_pclOwnItem(item)), m_pclError(error) {
  if (m_piItem != nullptr) m_piItem->ExternalAddRef();
  if (m_pclError != nullptr) m_pclError->AddRef();
}

// Descriptions are released through nExternalRelease, the driver's own objects through nRelease,
// matching the way each was taken. The record is not released: the column holds a plain pointer to
// it and must not use it once the record is gone.
CGVColumn::~CGVColumn() {
  if (m_piItem != nullptr) m_piItem->nExternalRelease();
  if (m_pclValue != nullptr) m_pclValue->nRelease();
  if (m_pclImported != nullptr) m_pclImported->nExternalRelease();
  if (m_pclError != nullptr) m_pclError->nRelease();
  delete m_pclComponents;
}

// ---- Set-up ----

BOOL CGVColumn::vbInit(CGVRecord* record, CGVItemDescription* imported) {
  // Set before anything else: bFormatName finds the connection through the record and fails
  // without it.
  m_pclRecord = record;
  if (!bFormatName()) return FALSE;
  // The database's description goes in before bInitVariant, which hands it on to the variant.
  if (imported != nullptr && !bSetImportedItemDesc(imported)) return FALSE;
  // A composed key gets no variant, so m_pclValue stays null for it and the methods below test for
  // that.
  if (bIsComposedKey()) return TRUE;
  return bInitVariant(record);
}

BOOL CGVColumn::bFormatName() {
  CGVConnectionDescription* connection = pclGetCnx();
  if (connection == nullptr) return FALSE;
  return connection->bFormatItemName(m_pclError, pszGetName(), &m_csFormatedName) &&
         connection->bFormatItemName(m_pclError, pszGetOriginalName(), &m_csFormatedOriginalName);
}

// The new description is referenced before the old one is released: if both are the same object,
// releasing first could destroy it. Null is accepted and leaves the column without a database
// description.
BOOL CGVColumn::bSetImportedItemDesc(CGVItemDescription* imported) {
  if (imported != nullptr) imported->ExternalAddRef();
  if (m_pclImported != nullptr) m_pclImported->nExternalRelease();
  m_pclImported = imported;
  // The members follow the database's description.
  m_pMemberCache.reset();
  return TRUE;
}

// Built at the first call and kept until bSetImportedItemDesc drops it, so the pointer must not be
// held across a change of description. Null when memory runs out; the next call then tries again.
CGVMemberCache* CGVColumn::pclGetMemberCache() const {
  if (m_pMemberCache == nullptr) m_pMemberCache.reset(new (std::nothrow) CGVMemberCache(CGVMemberOrder::Read(this)));
  return m_pMemberCache.get();
}

BOOL CGVColumn::bInitVariant(CGVRecord* record) {
  if (record == nullptr) return FALSE;
  // A variant from an earlier call is used again, so the method can be called anew to set the
  // column on a record.
  if (m_pclValue == nullptr) {
    if (s_pclDriver == nullptr) return FALSE;
    m_pclValue = s_pclDriver->pclAllocVariant(m_pclError, record->pclGetConnectionNoRef());
    if (m_pclValue == nullptr) return FALSE;
    m_pclValue->AddRef();
  }
  unsigned short hostType = ConverteItemToKSType(eGVGetItemType());
  // A memo's variant holds the value itself, with no fixed size (0). A plain item's variant is
  // given the address of the item's bytes in `record` instead, and stays tied to that value area
  // until the next call.
  if (bIsMemo()) {
    m_pclValue->InitTypeVariantAny(hostType, 0);
  } else {
    unsigned char* address = pGetValuePtr(record);
    if (address == nullptr) {
      // The host's description gives a record smaller than its items need:
      // refused, naming the table and the item that does not fit.
      if (m_pclError != nullptr) {
        m_pclError->AddError(GV_ERRORTYPE_GENERAL, kUserErrorInvalidParameter, kDebugClassRecord,
                             kSiteItemOutsideRecord, record->pclGetConnectionNoRef());
        m_pclError->SetInfoNames(record->pszGetTableName(), pszGetName());
      }
      return FALSE;
    }
    if (!m_pclValue->bInitTypeVariant(GV_VARTYPE_ZBRECORD, address, static_cast<unsigned long>(nGetItemSize()), 0))
      return FALSE;
  }
  m_pclValue->SetItemDesc(m_piItem, m_pclImported);
  // Done last, once the variant has its type and descriptions, because the record is handed the
  // variant itself.
  if (bIsMemo()) return record->bShareCurrentRecordMemoValue(this, m_pclValue);
  return TRUE;
}

// Components must be added in key order: _bGetComposedKeyValue lays them out in the order of this
// array.
void CGVColumn::AddCompositeKey(CGVColumn* component) {
  if (component == nullptr) return;
  if (m_pclComponents == nullptr) {
    m_pclComponents = new (std::nothrow) CGVRefArray<CGVColumn>(30);
    if (m_pclComponents == nullptr) return;
  }
  // The reference is taken before the insertion and given back if the array refuses the component,
  // so the count stays right either way.
  component->AddRef();
  if (!m_pclComponents->Ajoute(&component)) component->nRelease();
}

// Prepares a value apart from the record, typed like the column. A `type` of 0 asks for the
// column's own host type; a memo is given size 0.
BOOL CGVColumn::bInitVariant_NV_Any(CGVError*, CGVConvertVariant* value, unsigned short type) {
  if (value == nullptr) return FALSE;
  if (type == 0) type = ConverteItemToKSType(eGVGetItemType());
  value->InitTypeVariantAny(type, bIsMemo() ? 0 : static_cast<unsigned long>(nGetItemSize()), m_piItem,
                            m_pclImported);
  return TRUE;
}

// Same type, size and descriptions as bInitVariant_NV_Any with type 0, with the value of `source`
// filled in by the same call.
BOOL CGVColumn::bRefillVariant_NV_Any(CGVError*, CGVConvertVariant* value, const CAny& source) {
  if (value == nullptr) return FALSE;
  return value->bRefillAny(ConverteItemToKSType(eGVGetItemType()),
                           bIsMemo() ? 0 : static_cast<unsigned long>(nGetItemSize()), m_piItem,
                           m_pclImported, source);
}

// ---- Names and descriptions ----

IGVItemDescription* CGVColumn::piGetItem() {
  // The caller owns the reference added here and must give it back with nExternalRelease.
  m_piItem->ExternalAddRef();
  return m_piItem;
}

// A missing or empty source name means the item has the same name in the source.
const wchar_t* CGVColumn::pszGetOriginalName() const {
  const wchar_t* inSource = m_piItem->pszGetNameInSource();
  return inSource != nullptr && *inSource != 0 ? inSource : m_piItem->pszGetName();
}

// The first call fixes the name and later calls return it whatever they pass in byName. For a
// query whose formatted alias is A and whose original name is B the result is A.B; for a table it
// is B. The pointer belongs to the column.
const wchar_t* CGVColumn::pszGetFormatedSelectName(int byName) {
  if (m_csSelectName.nTaille() != 0) return m_csSelectName.pszGet();
  if (byName != 0) {
    m_csSelectName.Set(m_csFormatedName.pszGet());
    return m_csSelectName.pszGet();
  }
  CTString start;
  if (bSourceIsQuery()) {
    start.Set(m_csFormatedAliasNomTable.pszGet());
    const wchar_t* source = pszGetSourceName();
    CGVConnectionDescription* connection = pclGetCnx();
    // The query's alias has precedence; the source's own name is formatted when there is no alias.
    // With neither, the column name goes out without a prefix.
    if (start.nTaille() == 0 && source != nullptr && *source != 0 && connection != nullptr) {
      connection->bFormatTableName(m_pclError, source, &start);
    }
  }
  if (start.nTaille() != 0) {
    m_csSelectName.Set(start.pszGet(), L".", m_csFormatedOriginalName.pszGet(), nullptr);
  } else {
    m_csSelectName.Set(m_csFormatedOriginalName.pszGet());
  }
  return m_csSelectName.pszGet();
}

int CGVColumn::eGVGetItemTypeOnDatabase() const {
  return m_pclImported != nullptr ? m_pclImported->eGVGetDBType(pclGetCnx()) : 0;
}

// 0 for a column of a table as well as for a query column without an own item; bMustBind refuses
// the columns where it is not 0.
int CGVColumn::eGetTypeColonne() const {
  if (!bSourceIsQuery()) return 0;
  return m_pclOwnItem != nullptr ? m_pclOwnItem->nGetExpressionKind() : 0;
}

CGVConnectionDescription* CGVColumn::pclGetCnx() const {
  return m_pclRecord != nullptr ? m_pclRecord->pclGetConnectionNoRef() : nullptr;
}

BOOL CGVColumn::bSourceIsQuery() const { return m_pclRecord != nullptr && m_pclRecord->bSourceIsQuery(); }

CSQLParserInfo* CGVColumn::pclGetSourceQueryNoRef() const {
  return m_pclRecord != nullptr ? m_pclRecord->pclGetSourceQueryNoRef() : nullptr;
}

// Position among the record's memo columns, found by identity, or -1 when the column is not one of
// them or has no record.
int CGVColumn::nGetMemoIndice() const {
  if (m_pclRecord == nullptr) return -1;
  CGVRefArray<CGVColumn>* memos = m_pclRecord->pclGetTabColumnMemo();
  for (int i = 0; i < memos->nGetNbElement(); ++i) {
    if (memos->tGetAt(i) == this) return i;
  }
  return -1;
}

CGVConvertVariant* CGVColumn::pclGetVariantClone() {
  return m_pclValue != nullptr ? m_pclValue->pclGetCloneVariant() : nullptr;
}

// ---- Predicates ----

BOOL CGVColumn::g_bUniqueNotNull(IGVItemDescription* d) {
  if (d == nullptr) return FALSE;
  if (d->bPrimary()) return TRUE;
  if (!d->bUnique()) return FALSE;
  // From version 9 on the description itself says whether NULL is allowed. Below that it is not
  // asked, and among unique items an automatic id alone counts as never NULL: a unique text of
  // version 8 gives FALSE, the same text of version 9 that refuses NULL gives TRUE.
  if (d->nGetVersion() > 8) return d->vbConstraintNullAllowed() ? FALSE : TRUE;
  int type = d->eGVGetItemType();
  return type == GV_IT_IDAUTO || type == GV_IT_IDAUTO4 ? TRUE : FALSE;
}

BOOL CGVColumn::bIsComposedKeyComponent(const CGVColumn* other) const {
  if (other == nullptr || !bIsComposedKey() || m_pclRecord == nullptr) return FALSE;
  int count = m_piItem->nGetNumComponents();
  // Components are numbered from 1, so the last one is `count` itself. piGetItemComponent gives a
  // reference, released as soon as the column is found; the column is borrowed and compared by
  // identity.
  for (int n = 1; n <= count; ++n) {
    IGVItemDescription* component = m_piItem->piGetItemComponent(n);
    if (component == nullptr) continue;
    CGVColumn* column = m_pclRecord->pclGetColumnNoRef(component);
    component->nExternalRelease();
    if (column == other) return TRUE;
  }
  return FALSE;
}

// Answers from the database's description alone: an item that the host calls an automatic id does
// not count unless the imported one is too.
BOOL CGVColumn::bIsAutoIncrementOnDataBase() {
  if (m_pclImported == nullptr) return FALSE;
  int type = m_pclImported->eGVGetItemType();
  return type == GV_IT_IDAUTO || type == GV_IT_IDAUTO4 ? TRUE : FALSE;
}

// Either description is enough: uniqueness known to the host or to the database makes the column
// unique. bUniqueNotNull combines the two in the same way.
BOOL CGVColumn::bUnique() const {
  if (m_piItem->bUnique()) return TRUE;
  return m_pclImported != nullptr && m_pclImported->bUnique() ? TRUE : FALSE;
}

BOOL CGVColumn::bUniqueNotNull() const {
  return g_bUniqueNotNull(m_piItem) || (m_pclImported != nullptr && g_bUniqueNotNull(m_pclImported)) ? TRUE : FALSE;
}

BOOL CGVColumn::bIsMemoDB() const {
  return (m_pclImported != nullptr ? m_pclImported->bMemo() : m_piItem->bMemo()) != 0 ? TRUE : FALSE;
}

// Simple keys only: a composed key gives FALSE whatever the direction of its components.
BOOL CGVColumn::bIndexDescending() const {
  IGVItemDescription* item = piGetDescribedItemNoRef();
  return item != nullptr && item->bIsKey() && !item->bIsComposedKey() && item->bGetDescendant(-1) != 0
             ? TRUE
             : FALSE;
}

// The type reported by the database has precedence, and an empty one counts as missing. The
// fallback on the host's item can be null, so callers must accept that.
const wchar_t* CGVColumn::pszGetDeclaredType() const {
  const wchar_t* declared = m_pclImported != nullptr ? m_pclImported->pszGetDBType() : nullptr;
  if (declared != nullptr && declared[0] != 0) return declared;
  return g_pszDeclaredType(m_piItem);
}

BOOL CGVColumn::bSortsByOwnBytes() const {
  return g_bDeclaredAsOwnBytes(pszGetDeclaredType()) ? TRUE : FALSE;
}

BOOL CGVColumn::bSortsApartFromText() const {
  return bSortsByOwnBytes() || CGVMemberOrder::Of(this).bOrdered() ? TRUE : FALSE;
}

// The database's description replaces the host's item here, it does not add to it: with an
// imported description the own item is not asked.
BOOL CGVColumn::bCollationWeighsApart() const {
  const CGVItemDescription* described = m_pclImported != nullptr ? m_pclImported : m_pclOwnItem;
  return described != nullptr && described->bCollationWeighsApart() ? TRUE : FALSE;
}

BOOL CGVColumn::bPrefixMatchesInRuns() const {
  return bSortsApartFromText() || bCollationWeighsApart() ? TRUE : FALSE;
}

BOOL CGVColumn::bGetIgnoreCase(int component) const {
  IGVItemDescription* item = m_pclImported != nullptr ? static_cast<IGVItemDescription*>(m_pclImported) : m_piItem;
  return item->bGetIgnoreCase(component) != 0 ? TRUE : FALSE;
}

BOOL CGVColumn::bUpdatable() const { return m_pclImported != nullptr && m_pclImported->bUpdatable() ? TRUE : FALSE; }

// Same version limit as g_bUniqueNotNull: up to version 8 an item takes NULL unless it is a
// primary key or an automatic id.
BOOL CGVColumn::bIsNullable() const {
  if (m_piItem->nGetVersion() > 8) return m_piItem->vbConstraintNullAllowed() != 0 ? TRUE : FALSE;
  return m_piItem->bPrimary() || bIsIdAuto() ? FALSE : TRUE;
}

BOOL CGVColumn::bIsNullableOnDataBase() const {
  if (m_pclImported != nullptr) return m_pclImported->bNullable() ? TRUE : FALSE;
  return bIsNullable();
}

// A composed key is left out since its components stand for it, and a memo takes part on request.
// The bits differ between the two methods: flags 0x2 defines a memo, flags 0x1 binds one.
BOOL CGVColumn::bMustDefine(unsigned int flags) {
  return !bIsComposedKey() && (!bIsMemo() || (flags & 0x2) != 0) ? TRUE : FALSE;
}

BOOL CGVColumn::bMustBind(unsigned int flags) {
  if (bSourceIsQuery() && eGetTypeColonne() != 0) return FALSE;
  return !bIsComposedKey() && (!bIsMemo() || (flags & 0x1) != 0) ? TRUE : FALSE;
}

// ---- Records ----

CGVZBRecord* CGVColumn::_pclCurrentRecord() const {
  return m_pclRecord != nullptr ? m_pclRecord->pclGetGVZBRecord() : nullptr;
}

CGVZBRecord* CGVColumn::_pclOriginalRecord() const {
  return m_pclRecord != nullptr ? m_pclRecord->pclGetOriginalGVZBRecord() : nullptr;
}

unsigned char* CGVColumn::pGetValuePtr(CGVZBRecord* record) const {
  return record != nullptr ? record->pbyGetItemValue(m_piItem, 0) : nullptr;
}

// A null record stands for the column's own record.
unsigned char* CGVColumn::pGetValuePtr(CGVRecord* record) const {
  CGVRecord* owner = record != nullptr ? record : m_pclRecord;
  return owner != nullptr ? pGetValuePtr(owner->pclGetGVZBRecord()) : nullptr;
}

// An item that is not a memo has nothing to share, which counts as success.
BOOL CGVColumn::_bShareCurrentRecordMemoValue(CGVRecord* record) {
  if (!bIsMemo() || record == nullptr) return TRUE;
  return record->bShareCurrentRecordMemoValue(this, m_pclValue);
}

void CGVColumn::_SetItemValueDefinedInZBRecord(int defined, unsigned int element) {
  if (CGVZBRecord* current = _pclCurrentRecord()) {
    current->SetItemValueDefined(m_piItem, defined != 0, static_cast<int>(element));
  }
}

// `current` is the column's value if the caller has it already, which spares reading it again;
// null makes the method read it.
void CGVColumn::SyncItemValueDefined(const CAny* current) {
  CGVZBRecord* record = _pclCurrentRecord();
  if (record == nullptr) return;
  if (!bIsComposedKey() && !bIsMemo()) {
    // An item the record leaves undefined is NULL; setting a plain item
    // defined again changes nothing, so only a date's empty value (NULL's
    // stand-in) is left to find.
    const int index = nGetPhysicalIndice();
    if (!record->bItemValueDefinedAt(index)) {
      record->SetItemValueDefinedAt(m_piItem, index, false, 0);
      return;
    }
    // An attached file is a value in itself, and outside date columns a defined item cannot stand
    // for NULL, so the flag is right as it is.
    if (m_csAttachedFile.nTaille() != 0 || !_bIsDateColumn()) return;
    // The server's zero date as it was read is a value, not NULL's
    // stand-in.
    if (current != nullptr) {
      if (bNullOrEquivalent(current) && !bHoldsZeroDateAsRead()) record->SetItemValueDefined(m_piItem, false, 0);
      return;
    }
  }
  // Reached by composed keys, by memos, and by date columns whose value was not passed in: these
  // need bValueDefined to work out the answer.
  record->SetItemValueDefined(m_piItem, bValueDefined() != 0 || bHoldsZeroDateAsRead() != 0, 0);
}

// ---- Values ----

BOOL CGVColumn::bSetValue(const CAny* value, unsigned int element) {
  if (value == nullptr) return FALSE;
  // A memo set here counts as unmodified and loses its attached file. bSetValueToDB is the path
  // that compares the value and marks the memo modified.
  if (bIsMemo()) {
    m_csAttachedFile.Vide();
    m_bMemoModified = FALSE;
    if (m_pclValue == nullptr || !m_pclValue->bSetValue(value)) return FALSE;
    // The flag follows what the variant holds after the write, not the argument.
    _SetItemValueDefinedInZBRecord(m_pclValue->bIsNull() ? 0 : 1, element);
    return TRUE;
  }
  CGVZBRecord* current = _pclCurrentRecord();
  if (current == nullptr || !current->SetItemValue(m_piItem, value, static_cast<int>(element), m_pclError)) {
    return FALSE;
  }
  // SetItemValue changes the record alone; the variant's NULL flag has to be brought into line
  // afterwards.
  _FollowItemDefined(current, element);
  return TRUE;
}

void CGVColumn::_FollowItemDefined(CGVZBRecord* current, unsigned int /*element: one flag per item*/) {
  if (m_pclValue == nullptr) return;
  if (current->bItemValueDefinedAt(nGetPhysicalIndice())) {
    // Clears the NULL bit and leaves the type and the other flags as they are. The value needs no
    // copy, since the variant was set on the record's bytes.
    m_pclValue->pclGetValue()->m_clIntern.m_wType &= static_cast<uint16_t>(~KSTYPE_FLAG_NULL);
  } else {
    m_pclValue->SetNull();
  }
}

BOOL CGVColumn::bSetIntegerValue(uint64_t value) {
  CGVZBRecord* current = bIsMemo() ? nullptr : _pclCurrentRecord();
  // Short way: the record writes the integer straight into the item. When it declines, or for a
  // memo, the value goes through a CAny and bSetValue.
  if (current != nullptr && current->bSetItemInteger(m_piItem, value, 0)) {
    _FollowItemDefined(current, 0);
    return TRUE;
  }
  CAny any;
  // Values up to 9223372036854775807 go as signed, those from 9223372036854775808 as unsigned,
  // because a signed 8-byte integer would turn them negative.
  if (value > static_cast<uint64_t>(INT64_MAX)) {
    any.SetUI8(value);
  } else {
    any.SetI8(static_cast<int64_t>(value));
  }
  return bSetValue(&any, 0);
}

BOOL CGVColumn::bSetValueNULL() {
  CAny null;
  null.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  return bSetValue(&null, 0);
}

// A plain item's value is written through the variant, without touching the record's defined flag;
// `element` matters for memos alone.
BOOL CGVColumn::bSetValueToDB(const CAny* value, unsigned int element) {
  if (bIsMemo()) return _bSetValueMemoToDB(value, element);
  return m_pclValue != nullptr && m_pclValue->bSetValue(value);
}

BOOL CGVColumn::_bSetValueMemoToDB(const CAny* value, unsigned int element) {
  if (m_pclValue == nullptr || value == nullptr) return FALSE;
  // Only NULL is no value: an empty text, binary or member the host gives
  // is stored as given, whether the column takes NULL or not (a nullable
  // column's '' written as NULL changed the host's value on its way).
  const bool nullEquivalent = value->bIsNull();
  CGVZBRecord* current = _pclCurrentRecord();
  // A value that is not NULL marks the item defined before anything is compared, so the flag is
  // right even when the method returns early because the value is unchanged.
  if (!nullEquivalent && current != nullptr && !current->bItemValueDefined(m_piItem, static_cast<int>(element))) {
    current->SetItemValueDefined(m_piItem, true, static_cast<int>(element));
  }
  // The value given now replaces a file attached earlier.
  m_csAttachedFile.Vide();
  // A memo not read yet has nothing to compare with, so any value written to it counts as a
  // modification.
  if (!bValueIsUnreadYet()) {
    CGVZBRecord* original = _pclOriginalRecord();
    // The row held NULL when it was read and NULL is written: that is the original state again, so
    // an earlier modification is withdrawn.
    if (original != nullptr && !original->bItemValueDefined(m_piItem, static_cast<int>(element)) && nullEquivalent) {
      m_pclValue->SetNull();
      m_bMemoModified = FALSE;
      return TRUE;
    }
    // Once the memo is modified the comparison is skipped: it would be made with the last value
    // written, not with the original, and could not clear the mark.
    if (!m_bMemoModified) {
      if (m_pclValue->bIsNull()) {
        if (nullEquivalent) return TRUE;
        m_bMemoModified = TRUE;
      } else {
        CAny current;
        m_pclValue->bGetValue(&current);
        int different = 1;
        // A comparison that fails counts as a difference: an unneeded write is better than a lost
        // value.
        if (nDifferent(current, *value, &different, 0) >= 100) different = 1;
        m_bMemoModified = different != 0;
        // Equal values return without writing, and the variant keeps what it has.
        if (!m_bMemoModified) return TRUE;
      }
    }
  } else {
    m_bMemoModified = TRUE;
  }
  return m_pclValue->bSetValue(value);
}

BOOL CGVColumn::bSetValueFromDB(CGVStatement*, unsigned int) { return FALSE; }

// Gathers what filling this column needs, so that it is asked once and not for each row. The step
// is reset first, so fields not set here keep their defaults: ksType is given for memos alone, and
// `flagged` stays false without a current record. The flag's place is that of the current record,
// so the step must be made again if that record changes.
void CGVSQLColumn::MakeFillStep(unsigned int element, SGVFillStep* step) const {
  *step = SGVFillStep();
  step->column = const_cast<CGVSQLColumn*>(this);
  step->own = true;
  step->memo = bIsMemo() != 0;
  if (step->memo) step->ksType = eGetKSType();
  step->index = m_piItem->nGetPhysicalIndice();
  if (CGVZBRecord* current = _pclCurrentRecord()) {
    step->flagged = true;
    current->GetDefinedPlace(m_piItem, step->index, static_cast<int>(element), &step->place);
  }
}

namespace {

// Copies characters and flags into room that `to` obtains for itself, instead of sharing the
// buffer of `from`. False when both already use the same buffer, since resizing one would disturb
// the text being copied, and when no room is obtained; the caller then needs another way to copy.
template <typename Char>
bool CopyTextIntoFreshRoom(CXYString<Char>* to, const CXYString<Char>& from) {
  if (from.pszGet() == to->pszGet()) return false;
  const int n = from.nGetLongueur();
  if (to->nSetLength(n) != STRMEM_OK || to->pszGetBuffer() == nullptr) return false;
  to->__FillDynStr(from.pszGet(), n, 0);
  to->__SetFlags(from.dwGetFlags());
  return true;
}

}  // namespace

bool g_bCopyTextIntoFreshRoom(CXYString<wchar_t>* to, const CXYString<wchar_t>& from) {
  return CopyTextIntoFreshRoom(to, from);
}
bool g_bCopyTextIntoFreshRoom(CXYString<char>* to, const CXYString<char>& from) {
  return CopyTextIntoFreshRoom(to, from);
}

bool g_bCopyAnsiTextIntoHeldText(CAny* target, const CAny& source) {
  return g_bCopyHeldTextOfKind<CAny_KSDSTRA>(target, source);
}

BOOL CGVColumn::bGetCurrentValue(CAny* target, unsigned int element) {
  if (target == nullptr) return FALSE;
  // Without a current record, or with an item the record leaves undefined, the answer is a NULL of
  // the column's type and TRUE: FALSE is kept for values that could not be read.
  if (!bIsMemo()) {
    if (bIsComposedKey()) return _bGetComposedKeyValue(target);
    CGVZBRecord* current = _pclCurrentRecord();
    if (current != nullptr && current->bItemValueDefinedAt(nGetPhysicalIndice())) {
      return current->GetItemValue(target, m_piItem, static_cast<int>(element), m_pclError);
    }
    target->__SetType(eGetKSType(), 0);
    target->m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    return TRUE;
  }
  if (m_pclValue == nullptr) return FALSE;
  // A file attached to a NULL value is loaded first (the value's NULL flag
  // asked first: most values read are not NULL).
  if (m_pclValue->bIsNull() && m_csAttachedFile.nTaille() != 0) {
    if (!m_pclValue->bLoadFile(m_csAttachedFile.pszGet(), m_pclError, 1)) return FALSE;
  }
  // Tries first to reuse the text buffer `target` already holds; bGetValue does the general copy
  // when that is not possible.
  if (m_pclValue->eGetVarType() == GV_VARTYPE_ANY && g_bCopyTextIntoHeldText(target, *m_pclValue->pclGetValue()))
    return TRUE;
  return m_pclValue->bGetValue(target);
}

// Lends the memo's value without a copy, valid until the variant is written, swapped or released.
// Null for an unread memo and for an attached file not loaded yet: bGetCurrentValue handles those.
const CAny* CGVColumn::pclGetHeldMemoValue() const {
  if (!bIsMemo() || m_pclValue == nullptr || m_pclValue->eGetVarType() != GV_VARTYPE_ANY) return nullptr;
  if (m_csAttachedFile.nTaille() != 0 && m_pclValue->bIsNull()) return nullptr;
  return m_pclValue->pclGetValue();
}

// The pointers change hands together with their references, so no count moves, and the caller ends
// up owning the column's former variant. m_bMemoModified stays with the column.
void CGVColumn::SwapMemoValue(CGVConvertVariant** value, CTString* file) {
  std::swap(m_pclValue, *value);
  // A file is attached to a memo the host is writing, seldom: the texts
  // are copied only then.
  if (m_csAttachedFile.nTaille() == 0 && file->nTaille() == 0) return;
  // The column's file name is saved first because the next assignment overwrites it.
  const CTString own(m_csAttachedFile);
  m_csAttachedFile = *file;
  *file = own;
}

// Reads the record as it was before modifications; a missing original record gives a typed NULL,
// as an undefined item does.
BOOL CGVColumn::bGetOriginalValue(CAny* target, unsigned int element) {
  if (target == nullptr) return FALSE;
  CGVZBRecord* original = _pclOriginalRecord();
  if (original != nullptr && original->bItemValueDefined(m_piItem, static_cast<int>(element))) {
    return original->GetItemValue(target, m_piItem, static_cast<int>(element), m_pclError);
  }
  target->__SetType(eGetKSType(), 0);
  target->m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  return TRUE;
}

BOOL CGVColumn::bValueIsUnreadYet() const {
  return m_pclValue != nullptr && m_pclValue->eGetVarType() == GV_VARTYPE_UNREAD;
}

BOOL CGVColumn::bOriginalValueDefined() {
  CGVZBRecord* original = _pclOriginalRecord();
  return original != nullptr && original->bItemValueDefined(m_piItem, 0) ? TRUE : FALSE;
}

BOOL CGVColumn::bValueDefined() {
  // One component with a value is enough for the key to have one; a key without components has
  // none.
  if (bIsComposedKey()) {
    for (int i = 0; m_pclComponents != nullptr && i < m_pclComponents->nGetNbElement(); ++i) {
      if (m_pclComponents->tGetAt(i)->bValueDefined()) return TRUE;
    }
    return FALSE;
  }
  if (bIsMemo()) {
    if (m_csAttachedFile.nTaille() != 0) return TRUE;
    return m_pclValue != nullptr && !m_pclValue->bIsNull() ? TRUE : FALSE;
  }
  return bNullOrEquivalent() ? FALSE : TRUE;
}

BOOL CGVColumn::bValueModified() {
  if (bIsComposedKey()) {
    for (int i = 0; m_pclComponents != nullptr && i < m_pclComponents->nGetNbElement(); ++i) {
      if (m_pclComponents->tGetAt(i)->bValueModified()) return TRUE;
    }
    return FALSE;
  }
  // A memo's content is not in the record's bytes, so comparing the records would not show a
  // change.
  if (bIsMemo()) return m_bMemoModified;
  const CGVZBRecord* current = _pclCurrentRecord();
  const CGVZBRecord* original = _pclOriginalRecord();
  if (current == nullptr || original == nullptr) return FALSE;
  const int index = nGetPhysicalIndice();
  // The flags are compared before the bytes: NULL and the number 0 can lie in the record as the
  // same zero bytes.
  if (current->bItemValueDefinedAt(index) != original->bItemValueDefinedAt(index)) return TRUE;
  const int size =
      m_pclOwnItem != nullptr ? m_pclOwnItem->CGVItemDescription::nGetTotalSize() : m_piItem->nGetTotalSize();
  if (size <= 0) return FALSE;
  return ItemBytesDiffer(current, original, m_piItem, m_pclOwnItem, static_cast<size_t>(size)) ? TRUE : FALSE;
}

// The modified mark is cleared first, whatever follows; a null `original` means the value was
// NULL.
BOOL CGVColumn::bRestaureOriginalValue(CGVConvertVariant* original) {
  SetNotModified();
  if (m_pclValue == nullptr) return TRUE;
  if (original != nullptr) {
    m_pclValue->bCopyVariant(original);
  } else {
    m_pclValue->SetNull();
  }
  return TRUE;
}

BOOL CGVColumn::bSameValue(const CAny* value, unsigned int flags) {
  if (value == nullptr) return FALSE;
  // A column without a variant holds nothing, so it equals NULL alone. Composed keys never have a
  // variant and are read from their components instead.
  if (!bIsComposedKey() && m_pclValue == nullptr) return value->bIsNull();
  CAny current;
  if (!bGetCurrentValue(&current, 0)) return FALSE;
  uint8_t a = current.nGetTypeCode();
  uint8_t b = value->nGetTypeCode();
  bool sameGroup = a == b || (IsAnsiTextType(a) && IsAnsiTextType(b)) || (IsWideTextType(a) && IsWideTextType(b));
  // Values of one group are compared by their bytes. Decimals are left to nEgalite below, as are
  // values of different groups.
  if (sameGroup && a != KSTYPE_DECIMAL) {
    const unsigned char* mine = nullptr;
    const unsigned char* theirs = nullptr;
    size_t mineSize = 0, theirsSize = 0;
    if (!UsefulBytes(current, &mine, &mineSize) || !UsefulBytes(*value, &theirs, &theirsSize)) return FALSE;
    // Bit 0x1000 changes the question to whether the column's value begins with `value`, so the
    // rules that ignore zero bytes are skipped with it.
    if (a == KSTYPE_BIN && (flags & 0x1000) == 0 && g_bIsBitColumn(piGetDescribedItemNoRef())) {
      // A BIT holds a number: its bytes and the value's are the same
      // number whatever zero bytes lead them, as the server compares them.
      const auto significant = [](const unsigned char** bytes, size_t* size) {
        while (*size > 0 && **bytes == 0) {
          ++*bytes;
          --*size;
        }
      };
      // Held 00 05 against 05 leaves 05 on both sides: the same number. 00 against 00 00 leaves
      // nothing on either side, which is equal too.
      significant(&mine, &mineSize);
      significant(&theirs, &theirsSize);
      return mineSize == theirsSize && (mineSize == 0 || std::memcmp(mine, theirs, mineSize) == 0) ? TRUE : FALSE;
    }
    // A BINARY column holds a shorter value padded with zero bytes: the
    // value read whole (padded) and the same value written shorter are one
    // value, whichever of the two is the longer.
    if (theirsSize > mineSize && a == KSTYPE_BIN && (flags & 0x1000) == 0 &&
        g_pszDeclaredType(piGetDescribedItemNoRef()) != nullptr &&
        g_nFixedBinaryWidth(piGetDescribedItemNoRef()) != 0) {
      // After the swap `mine` is the longer one, as the code below expects: held 41 42 against 41
      // 42 00 00 compares the first two bytes, then finds zeros in the rest.
      std::swap(mine, theirs);
      std::swap(mineSize, theirsSize);
    }
    if (theirsSize > mineSize) return FALSE;
    if (theirsSize > 0 && std::memcmp(mine, theirs, theirsSize) != 0) return FALSE;
    // All of `theirs` was found at the start of `mine`, which is all that the 0x1000 question
    // asks.
    if ((flags & 0x1000) != 0) return TRUE;
    // A binary column of the server's is the same value only with the same
    // bytes; a BINARY one holds a shorter value padded with zero bytes (the
    // trailing zeros below).
    if (a == KSTYPE_BIN && theirsSize != mineSize && g_pszDeclaredType(piGetDescribedItemNoRef()) != nullptr &&
        g_nFixedBinaryWidth(piGetDescribedItemNoRef()) == 0)
      return FALSE;
    // What `mine` has beyond `theirs` must be zero bytes: 41 00 00 equals 41, while 41 00 42 does
    // not.
    for (size_t i = theirsSize; i < mineSize; ++i) {
      if (mine[i] != 0) return FALSE;
    }
    return TRUE;
  }
  // Values of different kinds are compared by value, after conversion; a comparison that fails
  // means not the same.
  int equal = 0;
  if (nEgalite(current, *value, &equal, 0) >= 100) return FALSE;
  return equal != 0 ? TRUE : FALSE;
}

BOOL CGVColumn::bKeepsIntegerOriginalValue() {
  if (bIsComposedKey() || bIsMemo() || m_pclValue == nullptr) return FALSE;
  // Integers alone qualify, since one number has one byte pattern there.
  switch (eGVGetItemType()) {
    case GV_IT_I1:
    case GV_IT_I2:
    case GV_IT_I4:
    case GV_IT_I8:
    case GV_IT_UI1:
    case GV_IT_UI2:
    case GV_IT_UI4:
    case GV_IT_UI8:
    case GV_IT_IDAUTO:
    case GV_IT_IDAUTO4:
      break;
    default:
      return FALSE;
  }
  const CGVZBRecord* current = _pclCurrentRecord();
  const CGVZBRecord* original = _pclOriginalRecord();
  if (current == nullptr || original == nullptr) return FALSE;
  const int index = nGetPhysicalIndice();
  // Not the plain opposite of bValueModified: when both records hold NULL nothing is modified, yet
  // this answers FALSE because there is no integer to keep.
  if (!current->bItemValueDefinedAt(index) || !original->bItemValueDefinedAt(index)) return FALSE;
  // Equal bytes read as equal integers of the item's type, which compare
  // byte for byte.
  const int size =
      m_pclOwnItem != nullptr ? m_pclOwnItem->CGVItemDescription::nGetTotalSize() : m_piItem->nGetTotalSize();
  if (size <= 0) return FALSE;
  return ItemBytesDiffer(current, original, m_piItem, m_pclOwnItem, static_cast<size_t>(size)) ? FALSE : TRUE;
}

BOOL CGVColumn::bHoldsZeroDateAsRead() const {
  if (bIsComposedKey() || bIsMemo() || eGVGetItemType() != GV_IT_DATETIME || !_bIsDateColumn()) return FALSE;
  const CGVZBRecord* current = _pclCurrentRecord();
  const CGVZBRecord* original = _pclOriginalRecord();
  if (current == nullptr || original == nullptr) return FALSE;
  const int index = nGetPhysicalIndice();
  if (!current->bItemValueDefinedAt(index) || !original->bItemValueDefinedAt(index)) return FALSE;
  uint32_t held = 0;
  const uint8_t* bytes = current->pbyGetItemValueOf(m_piItem, m_pclOwnItem, 0, &held);
  // The item must hold 8 zero bytes now, and the comparison below requires the same bytes in the
  // original. Zeros read from the server give TRUE; zeros written over a real date give FALSE, and
  // then stand for NULL.
  if (bytes == nullptr || held < 8 || std::any_of(bytes, bytes + 8, [](uint8_t b) { return b != 0; })) return FALSE;
  const int size =
      m_pclOwnItem != nullptr ? m_pclOwnItem->CGVItemDescription::nGetTotalSize() : m_piItem->nGetTotalSize();
  if (size <= 0) return FALSE;
  return ItemBytesDiffer(current, original, m_piItem, m_pclOwnItem, static_cast<size_t>(size)) ? FALSE : TRUE;
}

BOOL CGVColumn::_bIsDateColumn() const {
  const int it = eGVGetItemType();
  if (IsDateType(it)) return TRUE;
  // The type on the database is the imported item's own type, or none when
  // the connection does not know it: the connection is asked only when
  // that type would make a date column.
  if (m_pclImported == nullptr) return FALSE;
  const int imported = m_pclImported->CGVItemDescription::eGVGetItemType();
  const auto dateOnDatabase = [it](int dt) {
    // A GV_IT_HEURE item over a date-time column is not treated as a date, so its empty value is
    // not turned into NULL.
    return dt == GV_IT_DATE6 || dt == GV_IT_DATE8 || (dt == GV_IT_DATETIME && it != GV_IT_HEURE);
  };
  return dateOnDatabase(imported) && dateOnDatabase(eGVGetItemTypeOnDatabase());
}

BOOL CGVColumn::bNullOrEquivalent(const CAny* value) const {
  if (value == nullptr || value->bIsNull()) return TRUE;
  if (!_bIsDateColumn()) return FALSE;
  // A date-time is judged by its first 8 bytes: all zero is the empty date, and one byte that is
  // not zero makes it a value.
  if (value->nGetTypeCode() == KSTYPE_DATETIME) {
    const unsigned char* bytes = nullptr;
    size_t size = 0;
    if (!UsefulBytes(*value, &bytes, &size) || bytes == nullptr) return FALSE;
    for (size_t i = 0; i < size && i < 8; ++i) {
      if (bytes[i] != 0) return FALSE;
    }
    return TRUE;
  }
  // Works on a copy because the cast changes the value in place; the caller's stays as it was.
  CAny text(*value);
  text.m_clIntern.m_wType &= static_cast<uint16_t>(~KSTYPE_FLAGS);
  if (text.__nCastTo(KSTYPE_PSTRW, nullptr, 0) >= 100) return FALSE;
  const wchar_t* chars = nullptr;
  text.m_clIntern.nGetPCWSTR(&chars);
  if (chars != nullptr && *chars != 0) return FALSE;
  // An empty text normally stands for NULL in a date column. Where the database refuses NULL and
  // either side has one of the listed types, it stays a value: a GV_IT_TEXTE item over a
  // GV_IT_DATE8 column gives TRUE for '' if the column takes NULL, FALSE if not.
  if (!bIsNullableOnDataBase()) {
    int it = eGVGetItemType();
    int dt = eGVGetItemTypeOnDatabase();
    for (int kind : {GV_IT_TEXTE, GV_IT_HEURE, GV_IT_MEMOTEXTE, GV_IT_CHAR, GV_IT_UNICODE, GV_IT_MEMOUNICODE}) {
      if (it == kind || dt == kind) return FALSE;
    }
  }
  return TRUE;
}

BOOL CGVColumn::bNullOrEquivalent(CGVVariant* value) const {
  if (value == nullptr) return TRUE;
  const CAny* any = nullptr;
  // A variant that gives no value to look at counts as NULL.
  if (!value->bGetValue(&any) || any == nullptr) return TRUE;
  return bNullOrEquivalent(any);
}

BOOL CGVColumn::bNullOrEquivalent() { return _bNullOrEquivalent(!bIsMemo() && !bIsComposedKey()); }

// `plain` must be true only for an item that is neither a memo nor a composed key: it skips the
// reading that those need. bCheckAndCorrectZBRecordValues passes true because it has dealt with
// both before.
BOOL CGVColumn::_bNullOrEquivalent(bool plain) {
  CGVZBRecord* current = _pclCurrentRecord();
  if (current != nullptr && !current->bItemValueDefinedAt(nGetPhysicalIndice())) return TRUE;
  if (m_csAttachedFile.nTaille() != 0) return FALSE;
  // A plain item the record defines holds a value (never NULL): only a
  // date's empty value stands for NULL, so only a date is read.
  if (current != nullptr && plain) {
    if (!_bIsDateColumn()) return FALSE;
    // A date-time item's value is its element's first 8 bytes: the empty
    // date-time is 8 zero bytes, tested where they lie.
    if (eGVGetItemType() == GV_IT_DATETIME) {
      uint32_t size = 0;
      const uint8_t* bytes = current->pbyGetItemValueOf(m_piItem, m_pclOwnItem, 0, &size);
      // Without 8 bytes in place the value is read through bGetCurrentValue below and judged
      // there.
      if (bytes != nullptr && size >= 8) {
        for (int i = 0; i < 8; ++i)
          if (bytes[i] != 0) return FALSE;
        return TRUE;
      }
    }
  }
  CAny value;
  // A value that cannot be read is not reported as NULL, so an error does not erase it.
  if (!bGetCurrentValue(&value, 0)) return FALSE;
  return bNullOrEquivalent(&value);
}

BOOL CGVColumn::bCheckAndCorrectZBRecordValues() {
  // A composed key has no bytes of its own to correct; its components are columns themselves.
  if (bIsComposedKey()) return TRUE;
  if (bIsMemo()) {
    CGVZBRecord* current = _pclCurrentRecord();
    const int index = nGetPhysicalIndice();
    if (current != nullptr && current->bItemValueDefinedAt(index)) {
      // Marked and its slot (up to 8 bytes) zero already, as a memo with a
      // value has it: marking it again would change nothing.
      int64_t offset = 0;
      const uint8_t* slot = m_pclOwnItem != nullptr ? OwnElement(current, m_pclOwnItem, &offset) : nullptr;
      const auto size = slot != nullptr ? static_cast<size_t>(m_pclOwnItem->CGVItemDescription::nGetItemSize()) : 0;
      if (slot == nullptr || std::any_of(slot, slot + std::min<size_t>(size, 8), [](uint8_t b) { return b != 0; }))
        current->SetItemValueDefinedAt(m_piItem, index, true, 0);
      return TRUE;
    }
    CAny null;
    null.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    // An undefined memo is set to NULL through the writing path, so that the modified mark is
    // worked out against the original.
    return _bSetValueMemoToDB(&null, 0);
  }
  // Holds no value (bValueDefined of a plain item): NULL. The server's zero
  // date as the row was read holds one: a modification that leaves it
  // sends nothing for it.
  if (_bNullOrEquivalent(true) && !bHoldsZeroDateAsRead()) return bSetValueNULL();
  // The item holds a value, so a NULL flag left on the variant from earlier is removed; otherwise
  // the variant would still say NULL for it.
  if (m_pclValue != nullptr && m_pclValue->eGetVarType() == GV_VARTYPE_ZBRECORD) {
    m_pclValue->pclGetValue()->m_clIntern.m_wType &= static_cast<uint16_t>(~KSTYPE_FLAG_NULL);
  }
  return TRUE;
}

// Keeps the path and does not read the file. The variant must be NULL at this point:
// bGetCurrentValue loads the file only while it is, and would otherwise go on returning the old
// content.
BOOL CGVColumn::bZAttacheMemo(const wchar_t* path) {
  m_csAttachedFile.Set(path);
  if (m_pclValue != nullptr) m_pclValue->SetNull();
  m_bMemoModified = TRUE;
  return TRUE;
}

BOOL CGVColumn::bZExtraitMemo(const wchar_t* path) {
  if (m_pclValue == nullptr) return FALSE;
  // A NULL memo goes through gbStoreFile with a NULL value, the variant itself being used only
  // when it has content.
  if (!m_pclValue->bIsNull()) return m_pclValue->bStoreFile(path, m_pclError);
  CAny null;
  null.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  return CGVVariant::gbStoreFile(&null, path, m_pclError);
}

BOOL CGVColumn::_bGetComposedKeyValue(CAny* target) {
  int size = m_piItem->nGetItemSize();
  // Zero-filled to the full size of the key: the method below writes only the bytes a component
  // has and counts on the rest being zero.
  std::vector<unsigned char> bytes(size > 0 ? static_cast<size_t>(size) : 0, 0);
  BOOL ok = _bGetComposedKeyValue(bytes.data(), static_cast<unsigned long>(bytes.size()));
  target->SetBIN(bytes.data(), static_cast<int>(bytes.size()));
  return ok;
}

// Each component occupies a fixed share of the buffer, filled from its start. `bytes` must hold
// `size` zeroed bytes on entry.
BOOL CGVColumn::_bGetComposedKeyValue(unsigned char* bytes, unsigned long size) {
  if (m_pclComponents == nullptr) return TRUE;
  unsigned long offset = 0;
  for (int i = 0; i < m_pclComponents->nGetNbElement(); ++i) {
    CGVColumn* component = m_pclComponents->tGetAt(i);
    CAny value;
    if (!component->bGetCurrentValue(&value, 0)) return FALSE;
    int type = component->eGVGetItemType();
    // The component's share of the key's buffer.
    long room = std::max(0, g_nKeyShare(component->piGetItemNoRef()));
    // Cuts the share to what is left: with size 10, offset 8 and a share of 4 the room is 2. The
    // inner minimum keeps the unsigned subtraction from going below zero once the buffer is full.
    room = std::min<long>(room, static_cast<long>(size - std::min(size, offset)));
    std::vector<unsigned char> piece;
    if (type == GV_IT_UNICODE || type == GV_IT_MEMOUNICODE) {
      const wchar_t* text = nullptr;
      if (!value.bIsNull() && value.__nCastToString(&text, nullptr) < 100 && text != nullptr) {
        for (; *text != 0; ++text) {
          uint32_t c = static_cast<uint32_t>(*text);
          auto unit = [&](uint16_t u) {
            piece.push_back(static_cast<unsigned char>(u & 0xFF));
            piece.push_back(static_cast<unsigned char>(u >> 8));
          };
          // Characters beyond 16 bits are written as a surrogate pair, low byte first: 1F600 less
          // 10000 is F600, which gives D83D and DE00, so the bytes 3D D8 00 DE. Values above
          // 10FFFF become FFFD.
          if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            unit(static_cast<uint16_t>(0xD800 + (c >> 10)));
            unit(static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
          } else {
            unit(static_cast<uint16_t>(c > 0xFFFF ? 0xFFFD : c));
          }
        }
      }
    } else if (!value.bIsNull()) {
      const unsigned char* data = nullptr;
      size_t n = 0;
      if (UsefulBytes(value, &data, &n) && data != nullptr) piece.assign(data, data + n);
      if (type == GV_IT_BINAIRE) {
        // A binary's 16-bit count first, as the host's record holds it.
        const auto count = static_cast<uint16_t>(std::min<size_t>(piece.size(), room > 2 ? room - 2 : 0));
        piece.resize(count);
        piece.insert(piece.begin(), {static_cast<unsigned char>(count & 0xFF), static_cast<unsigned char>(count >> 8)});
      }
    }
    size_t copied = std::min(piece.size(), static_cast<size_t>(room));
    if (copied > 0) std::memcpy(bytes + offset, piece.data(), copied);
    // Moves on by the whole share, not by the bytes copied, so the next component starts at the
    // same place even after a short or NULL value.
    offset += static_cast<unsigned long>(room);
  }
  return TRUE;
}

// With a name the text reads like <NAME> = <5>, and NULL, errors and binary dumps are spelled out.
// Without one it is the bare value, left empty for NULL, for a failed read and for a value with no
// text form. What `text` held before is dropped.
BOOL CGVColumn::bCurrentValueToString(CXYStringConcat<wchar_t>* text, int withName) {
  text->m_nLength = 0;
  if (withName) {
    text->Add(L"<");
    text->Add(pszGetName());
    text->Add(L"> = <");
  }
  // Asked before the value is read, so an unread memo is shown as such.
  if (bValueIsUnreadYet()) {
    text->Add(L"UNREAD YET");
    if (withName) text->Add(L">");
    return TRUE;
  }
  CAny value;
  BOOL read = bGetCurrentValue(&value, 0);
  if (!read) {
    if (withName) text->Add(L"ERROR RETRIEVING VALUE>");
    return FALSE;
  }
  if (value.bIsNull()) {
    if (withName) text->Add(L"NULL");
  } else if (withName && value.nGetTypeCode() == KSTYPE_BIN) {
    CXYString<wchar_t> dump;
    nGetString(&dump, value, nullptr, 1);
    text->Add(dump.pszGet());
  } else {
    // The cast is made on a copy, so that `value` keeps the type and size reported when the
    // conversion fails. Here a result of 0 alone counts as converted.
    CAny wide(value);
    if (wide.__nCastTo(KSTYPE_PSTRW, nullptr, 0) == 0) {
      const wchar_t* chars = nullptr;
      wide.m_clIntern.nGetPCWSTR(&chars);
      if (chars != nullptr) text->Add(chars);
    } else if (withName) {
      size_t size = 0;
      value.m_clIntern.nGetDataSize(&size);
      wchar_t buffer[96];
      std::swprintf(buffer, 96, L"IMPOSSIBLE TEXT CONVERSION (KS Type=%d, Data Size=%zu)",
                    static_cast<int>(value.nGetTypeCode()), size);
      text->Add(buffer);
    }
  }
  if (withName) text->Add(L">");
  return read;
}
