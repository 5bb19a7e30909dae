// CGVItemDescription: the driver's description of one item (column) of a
// table or query: its names, item type and sizes, its place in the
// host-layout record, its key properties, its default value and expression,
// its computed-column properties and, for a composite key, its components.
//
// The host reads it through IGVItemDescription (slots 0 to 61); the class's
// own virtual operations follow the two destructors (slots 64 to 67). Item
// descriptions are made through the driver's factory, filled by the data
// source description that owns them or by the schema reader, and retyped
// only while their owner builds or completes a description.
//
// Ownership: two plain counts, the driver's (AddRef / nRelease) and the
// host's (slots 5 and 6); the release that leaves both at 0 deletes the
// item. The arrays of a data source description hold external references;
// the components of a composite key hold internal ones. The held enumeration
// and combination objects carry one host reference each.
//
// No operation reports an error: setters and builders answer true, readers
// answer what is stored; a default value that cannot follow a type change
// is reset to an empty value of the new type.
//
// Concurrency: none inside; callers hold the process-wide lock.
#pragma once

#include <ov/HostEnumerations.h>
#include <ov/IGVItemDescription.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "hostvalues/Any.h"
#include "model/GVColumnCapacity.h"
#include "model/GVColumnDomain.h"
#include "model/GVDualCount.h"
#include "model/GVItemType.h"
#include "model/GVPrefixPastBmp.h"
#include "runtime/RefTraits.h"
#include "runtime/Tableau.h"
#include "runtime/Tstring.h"
#include "runtime/XVUnknown.h"

class CGVConnectionDescription;
class CGVDataSourceDescription;
class IInfoRubrique;

// Item attribute bits.
enum : int {
  GV_ITEMATTR_AUTOINCREMENT = 0x1,
  GV_ITEMATTR_NOTNULL = 0x2,
  GV_ITEMATTR_NOTUPDATABLE = 0x4,
  GV_ITEMATTR_SPACEPADDING = 0x8,
  GV_ITEMATTR_VARIABLESCALE = 0x10,
  GV_ITEMATTR_COMPUTEDPERSIST = 0x20,
};

// How a copy is made (a bit set).
enum eCLONEDESC : int {
  GV_CLONEDESC_NONE = 0,
  // Every item without key flags (memos of text aside) becomes a key with
  // duplicates, ascending.
  GV_CLONEDESC_ALLKEYS = 1,
  // Date items become ANSI texts.
  GV_CLONEDESC_DATEASTEXT = 2,
};

class CGVItemDescription : public IGVItemDescription {
 public:
  // Empty: no name, type 0, sizes 0, offset and sub-item index -1, no
  // default value, both counts 0.
  CGVItemDescription();
  CGVItemDescription(const CGVItemDescription&) = delete;
  CGVItemDescription& operator=(const CGVItemDescription&) = delete;

  // ---- IGVVersion ----
  int nGetVersion() override { return 12; }
  int nGetCompatSince() override { return 1; }
  int nGetGVVersion() override { return -1; }
  int nGetGVCompatSince() override { return -1; }
  void GVVersion_EmptySlot_3() override {}

  // ---- IGVItemDescription, in slot order ----
  void ExternalAddRef() override { m_nExternalRef++; }
  // At 0 already: answers 0 and changes nothing.
  int nExternalRelease() override;
  const wchar_t* pszGetName() override { return m_clName.pszGet(); }
  int nGetDimension() override { return m_nDimension; }
  int nGetItemSize() override { return m_nItemSize; }
  int nGetLogicalSize(int element) override;
  int nGetTotalSize() override { return m_nDimension * m_nItemSize; }
  eGV_ITEMTYPE eGVGetItemType() override { return m_eType; }
  int nGetPhysicalIndice() override { return m_nPhysicalIndice; }
  int bIsKey() override { return (m_wKeyFlags & GV_KEY_ANYKEY) != 0; }
  int bMemo() override { return g_bIsMemo(m_eType); }
  int bMemoText() override { return g_bIsMemoText(m_eType); }
  int bMemoBinary() override { return g_bIsMemoBinary(m_eType); }
  int bNumerical() override { return g_bIsNumericalType(m_eType); }
  int bLiteral() override { return m_eType == GV_IT_TEXTE; }
  int nGetKeyIndice() override { return m_nKeyIndice; }
  int nGetNumComponents() override { return m_tabComponents.nGetNbElement(); }
  int bPrimary() override { return (m_wKeyFlags & GV_KEY_PRIMARY) != 0; }
  int bUnique() override { return (m_wKeyFlags & (GV_KEY_UNIQUE | GV_KEY_PRIMARY)) != 0; }
  int bDuplicates() override { return (m_wKeyFlags & GV_KEY_DUPLICATES) != 0; }
  int bIsComposedKey() override { return (m_wKeyFlags & GV_KEY_COMPOSED) != 0; }
  // A key is ascending unless it is marked descending; an item that is not
  // a key is neither.
  int bGetAscendant(int component) override;
  // A component n (from 1) of a composite key may be descending on its
  // own; -1 (or any other n) asks for the whole key.
  int bGetDescendant(int component) override;
  int bGetIgnoreCase(int) override { return (m_wKeyFlags & GV_KEY_IGNORECASE) != 0; }
  int bGetIgnorePunctuation(int) override { return (m_wKeyFlags & GV_KEY_IGNOREPUNCTUATION) != 0; }
  int bGetIgnoreAccent(int) override { return (m_wKeyFlags & GV_KEY_IGNOREACCENT) != 0; }
  IGVItemDescription* piGetItemComponent(int n) override;
  // The offset of element 0 plus `element` elements (the element size asked
  // through slot 9); -1 where that passes an int (g_nElementOffset).
  int nGetOffset(int element) override;
  CAny* pclGetDefaultValue(int) override { return &m_clDefaultValue; }
  const wchar_t* pszGetExtendedInfo() override { return m_clExtendedInfo.pszGet(); }
  const wchar_t* pszGetCaption() override { return m_clCaption.pszGet(); }
  const wchar_t* pszGetDBType() override { return m_clDBType.pszGet(); }
  const wchar_t* pszGetXBaseIndexPath() override { return nullptr; }
  const wchar_t* pszGetXBaseKeyExpression() override { return nullptr; }
  int nGetIntegerPart() override { return m_nIntegerPart; }
  int nGetDecimalPart() override { return m_nDecimalPart; }
  const wchar_t* pszGetNameInSource() override { return m_clNameInSource.pszGet(); }
  const wchar_t* pszGetSourceName() override { return m_clSourceName.pszGet(); }
  // Key sizes are not kept.
  int nGetKeySize() override { return 0; }
  void SetKeySize(int) override {}
  int nGetComponentKeySize(int) override { return 0; }
  void SetComponentKeySize(int, int) override {}
  int bUpdatable() override { return (m_nAttributes & GV_ITEMATTR_NOTUPDATABLE) == 0; }
  void SetUpdatable(int updatable) override { _SetAttribute(GV_ITEMATTR_NOTUPDATABLE, !updatable); }
  IGVLink* piGetPrimaryLink() override { return nullptr; }
  IGVLink* piGetForeignLink(int) override { return nullptr; }
  int nGetNumForeignLink() override { return 0; }
  const wchar_t* pszGetUnicodeLocale() override { return nullptr; }
  int vbConstraintNullAllowed() override { return bNullable(); }
  IEnumerationVM* vpiGetEnumerationVM() override { return m_clEnumeration.pGet(); }
  ICombinaisonVM* vpiGetCombinaisonVM() override { return m_clCombinaison.pGet(); }
  int vbGetDefaultExpression(int element, const wchar_t** expression, int* kind) override;
  int vbIsComputedColumnAll() override { return m_clComputedExpression.nTaille() > 0; }
  const wchar_t* vpszGetComputedColumnExpression() override { return m_clComputedExpression.pszGet(); }
  int vbComputedColumnPersist() override;
  int vbIsComputedColumnExpressionUnicode() override { return 0; }

  // Slots 62 and 63. Releases the components, the host objects and the
  // default value.
  virtual ~CGVItemDescription();

  // ---- The class's own slots ----
  virtual int nGetSubItemRecordIndice(int element) { return m_nSubItemRecordIndice + element; }
  virtual void SetIntegerPart(int digits) { m_nIntegerPart = digits; }
  virtual void SetDecimalPart(int digits) { m_nDecimalPart = digits; }
  // A copy made through the driver's factory for `target`, the description
  // that will own it: its key index is the target's number of keys, its
  // components the target's items of the same names (eCLONEDESC flags). Null
  // when the factory makes none.
  virtual CGVItemDescription* pclGetCloneItemDescription(CGVDataSourceDescription* target, int flags);

  // ---- Counts ----
  void AddRef() { m_nRef++; }
  // At 0 already: answers 0 and changes nothing.
  int nRelease();
  int nGetRef() const { return m_nRef; }
  int nGetExternalRef() const { return m_nExternalRef; }

  // ---- Building ----
  // Names, sizes, type, indexes, key flags, digits and host objects (the
  // held ones replaced when they differ: the old released, the new given a
  // reference). Type 0 becomes an ANSI text of element size 1; a decimal
  // follows the digit rule and becomes an 8-byte real when the rule says
  // so; a memo gets element size 8; automatic identifiers are NOT NULL and
  // automatic. The default value becomes a NULL of the item's host type.
  // Always true.
  bool bInit(const wchar_t* name, const wchar_t* sourceName, const wchar_t* nameInSource, int dimension,
             int itemSize, int type, int physicalIndice, int keyIndice, unsigned short keyFlags,
             int integerDigits, int decimalDigits, IEnumerationVM* enumeration, ICombinaisonVM* combinaison);
  bool bSetName(const wchar_t* name);
  bool bSetKey(int keyIndice, unsigned short keyFlags);
  bool bSetKeyIndice(int keyIndice);
  void SetExtendedInfo(const wchar_t* text) { m_clExtendedInfo.Set(text); }
  void SetCaption(const wchar_t* text) { m_clCaption.Set(text); }
  void SetDBType(const wchar_t* text) { m_clDBType.Set(text); }
  void SetDBTypeCode(int code) { m_nDBTypeCode = code; }
  int nGetDBTypeCode() const { return m_nDBTypeCode; }
  // What the item's column holds of a text or binary value (none unless the
  // schema reader gave it).
  void SetCapacity(const STColumnCapacity& capacity) { m_stCapacity = capacity; }
  const STColumnCapacity& stGetCapacity() const { return m_stCapacity; }
  // Whether the server's index range for a LIKE prefix on the column
  // leaves out the values whose next character is past U+FFFF, and where
  // they lie (the schema reader tells, from the column's collation).
  void SetPrefixPastBmp(eGVPrefixPastBmp past) { m_ePrefixPastBmp = past; }
  eGVPrefixPastBmp eGetPrefixPastBmp() const { return m_ePrefixPastBmp; }
  // The weight bytes the column's collation may give one character, as the
  // server lists it (0 unknown: the schema reader did not ask). Above one,
  // the collation weighs some character as several (an expansion: a German
  // sharp s as 'ss'), some sequence as one (a contraction: Danish 'aa'), or
  // on more than one level (the `_w2` ones): the server's order then puts
  // rows between those that begin with a prefix by its LIKE, which compares
  // one character with one.
  void SetCollationSortLength(unsigned length) { m_nCollationSortLength = length; }
  bool bCollationWeighsApart() const { return m_nCollationSortLength > 1; }
  // Whether the column's collation weighs some sequence of characters as
  // one (Danish 'aa'): the server's index range for a LIKE prefix then
  // leaves out rows its LIKE matches (the schema reader tells, from the
  // collation's name).
  void SetCollationContracts(bool contracts) { m_bCollationContracts = contracts; }
  bool bCollationContracts() const { return m_bCollationContracts; }
  // Which values the item's column holds by its declared type (none known
  // unless the schema reader gave it), and that declared type.
  void SetDomain(const STColumnDomain& domain) { m_stDomain = domain; }
  const STColumnDomain& stGetDomain() const { return m_stDomain; }
  const wchar_t* pszGetDeclaredType() const { return m_clDBType.pszGet(); }
  // The column's collation as the server names it (empty when the schema
  // reader gave none): the rule by which the server compares a value with
  // an ENUM's or a SET's members.
  void SetCollation(const wchar_t* text) { m_clCollation.Set(text); }
  const wchar_t* pszGetCollation() const { return m_clCollation.pszGet(); }
  // The server's index that holds the item's rows in the item's own order
  // (its whole columns, by a B-tree), which a browse along the item names
  // so that the server reads that index and never the table; empty when the
  // schema reader found none (or did not read the item).
  void SetIndexName(const wchar_t* name) { m_clIndexName.Set(name); }
  const wchar_t* pszGetIndexName() const { return m_clIndexName.pszGet(); }
  // The server's indexes that hold a prefix of the item's column in a
  // collation that weighs characters apart: the server's range or lookup
  // there compares the cut value, where 'ss' no longer equals the sharp s
  // cut to one character, and loses rows. A window names them as indexes
  // the server must not read.
  void AddLossyIndex(const wchar_t* name) {
    const std::wstring index = name != nullptr ? name : L"";
    for (const std::wstring& known : m_vLossyIndexes)
      if (known == index) return;
    m_vLossyIndexes.push_back(index);
  }
  const std::vector<std::wstring>& vGetLossyIndexes() const { return m_vLossyIndexes; }
  void SetSourceName(const wchar_t* text) {
    _NoteNameChange();
    m_clSourceName.Set(text);
  }
  void SetNameInSource(const wchar_t* text) {
    _NoteNameChange();
    m_clNameInSource.Set(text);
  }
  void SetSourceTableRef(const wchar_t* text) { m_clSourceTableRef.Set(text); }
  const wchar_t* pszGetSourceTableRef() const { return m_clSourceTableRef.pszGet(); }
  void SetExpressionKind(int kind) { m_nExpressionKind = kind; }
  int nGetExpressionKind() const { return m_nExpressionKind; }
  void SetPhysicalIndice(int indice) { m_nPhysicalIndice = indice; }
  void SetItemSize(int size) { m_nItemSize = size; }
  // The record layout that the owning description computes.
  void SetOffset(int offset) { m_nOffset = offset; }
  // What slot 32 answers for an item of exactly this class (slot 9 then
  // answers the element size).
  int nGetOwnOffset(int element) const { return g_nElementOffset(m_nOffset, element, m_nItemSize); }
  // The same sum in 64 bits, before it is held to an int: whoever places
  // the element with it gives no place past what an int holds.
  int64_t llGetOwnElementAt(int element) const { return g_llElementAt(m_nOffset, element, m_nItemSize); }
  // offset + element x size, or -1 where that passes what an int holds:
  // an element so far off lies in no record, and a negative offset places
  // nothing.
  static int g_nElementOffset(int offset, int element, int size) {
    const int64_t at = g_llElementAt(offset, element, size);
    return at < INT_MIN || at > INT_MAX ? -1 : static_cast<int>(at);
  }
  static int64_t g_llElementAt(int offset, int element, int size) {
    return static_cast<int64_t>(offset) + static_cast<int64_t>(element) * size;
  }
  void SetSubItemRecordIndice(int indice) { m_nSubItemRecordIndice = indice; }
  unsigned short wGetKeyFlags() const { return m_wKeyFlags; }
  int nGetAttributes() const { return m_nAttributes; }

  // ---- Key and attribute setters ----
  // 0: ascending; anything else: descending.
  void SetSensTri(int order);
  // The sort direction of component n (1 to 32) of a composite key.
  void SetComponentSensTri(int component, int order);
  void SetIgnoreCase(bool ignore) { _SetKeyFlag(GV_KEY_IGNORECASE, ignore); }
  bool bNullable() const { return (m_nAttributes & GV_ITEMATTR_NOTNULL) == 0; }
  void SetNullable(bool nullable) { _SetAttribute(GV_ITEMATTR_NOTNULL, !nullable); }
  void SetNotUpdatable() { SetUpdatable(0); }
  bool bAutoIncrement() const { return (m_nAttributes & GV_ITEMATTR_AUTOINCREMENT) != 0; }
  // Marks the item automatic; 32-bit integers become GV_IT_IDAUTO4, 64-bit
  // ones GV_IT_IDAUTO.
  void SetAutoIncrement();
  bool bSpacePadding() const { return (m_nAttributes & GV_ITEMATTR_SPACEPADDING) != 0; }
  void SetSpacePadding(bool padded) { _SetAttribute(GV_ITEMATTR_SPACEPADDING, padded); }
  bool bGetVariableScale() const { return (m_nAttributes & GV_ITEMATTR_VARIABLESCALE) != 0; }
  void SetVariableScale(bool variable) { _SetAttribute(GV_ITEMATTR_VARIABLESCALE, variable); }

  // ---- Default value, default and computed expressions ----
  // A computed column is never updatable; `stored` marks it persisted. A
  // null text gives an empty expression.
  void SetComputedColumnExpression(const wchar_t* expression, bool stored);
  // The default value becomes empty (no type) and the expression is kept.
  void SetDefaultExpression(const wchar_t* expression);
  const wchar_t* pszGetDefaultExpression() const { return m_clDefaultExpression.pszGet(); }
  // A copy of `value` (none when it is the item's own default), converted
  // to the item's host type; the default expression is emptied.
  void SetDefaultValue(const CAny* value, int element);

  // ---- Types ----
  int nGetPrecision() const { return m_nIntegerPart + m_nDecimalPart; }
  int nGetScale() const { return m_nDecimalPart; }
  uint16_t eGetItemKSType() const { return ConverteItemToKSType(m_eType); }
  // 0 when the database type code is 0 or unknown to the connection; else
  // the item type.
  eGV_ITEMTYPE eGVGetDBType(CGVConnectionDescription* connection) const;
  // A new type; the default value follows it. Always true.
  bool bChangeTypeMemo(int type);
  // Takes the other's dimension, element size, type and database type text,
  // and forgets the database type code. With `keepAuto` 0 automatic
  // identifiers become plain integers without digits; otherwise times and
  // date-times take the other's fraction digits, decimals both digit counts
  // and other types none. The default value follows. Always true.
  bool bChangeType(IGVItemDescription* other, int keepAuto);
  // The same, and the other's database type code too.
  bool bChangeType(CGVItemDescription* other, int keepAuto);
  // bChangeType, then the other's extended info, caption, key flags (asked
  // for the whole key) and `keyIndice` when it is a key, name in source and
  // source name. A unique other makes a unique key only with `unique` set.
  bool bCompleteDescription(IGVItemDescription* other, int unique, int keyIndice);
  // Completes a computed output item of a query from the host's answer for
  // it: names, expression kind, and the type and size that its engine type
  // (and, for a text function, its expression tree) gives. Always true.
  bool bCompleteDescriptionCalcul(IInfoRubrique* info);
  // Whether values of `other` may be stored in this item; `ansi` compares
  // Unicode texts as ANSI ones, `loose` lets dates and times meet
  // date-times.
  bool bTypeMatch(IGVItemDescription* other, bool ansi, bool loose);

  // ---- Composite keys ----
  // Appends `item` with an internal reference; a composite key grows by
  // its logical size (doubled for a Unicode text). Always true.
  bool bAddComponent(CGVItemDescription* item);
  CGVItemDescription* pclGetComponent(int index) const { return m_tabComponents.tGetAt(index); }
  // Whether `item` is one of the key's components.
  static bool bIsComponentOf(IGVItemDescription* key, IGVItemDescription* item);

  // ---- Type rules (GVItemType.h) ----
  static bool g_bIsMemo(int type) { return g_bIsMemoType(type); }
  static bool g_bIsMemoText(int type) { return g_bIsMemoTextType(type); }
  static bool g_bIsMemoBinary(int type) { return g_bIsMemoBinaryType(type); }
  static void s_GetTypeFromFormat(int integerDigits, int decimalDigits, eGV_ITEMTYPE* type, int* size) {
    g_GetTypeFromFormat(integerDigits, decimalDigits, type, size);
  }
  static bool s_bGetDecimalInfo(int hostType, int* digits, int* decimals) {
    return g_bGetDecimalInfo(hostType, digits, decimals);
  }
  static void s_Type2Ansi(int* type, int* size) { g_Type2Ansi(type, size); }

  // Changes of names, over every item description of the process: each
  // write of a name (item name, source name, name in source) and each item
  // destroyed counts one. An answer found by comparing items' names holds
  // while the count stays where it was.
  static unsigned long long g_nNameChanges();

 protected:
  static void _NoteNameChange();
  void _SetKeyFlag(unsigned short flag, bool set);
  void _SetAttribute(int attribute, bool set);
  // The default value to the item's host type; reset to an empty value of
  // that type when the conversion fails.
  void _ConvertDefaultValue();
  void _SetEnumeration(IEnumerationVM* enumeration);
  void _SetCombinaison(ICombinaisonVM* combinaison);
  void _CopyFrom(CGVItemDescription* source);

  CTString m_clName;
  CTString m_clExtendedInfo;
  CTString m_clCaption;
  CTString m_clDBType;
  int m_nDBTypeCode = 0;
  int m_nDimension = 0;
  int m_nItemSize = 0;
  int m_nKeyIndice = 0;
  eGV_ITEMTYPE m_eType = GV_IT_EMPTY;
  int m_nPhysicalIndice = 0;
  unsigned short m_wKeyFlags = 0;
  uint32_t m_dwDescendingComponents = 0;  // bit n-1: component n descending
  int m_nRef = 0;
  int m_nExternalRef = 0;
  int m_nOffset = -1;
  int m_nSubItemRecordIndice = -1;
  CAny m_clDefaultValue;
  CTString m_clDefaultExpression;
  int m_nIntegerPart = 0;
  int m_nDecimalPart = 0;
  CTString m_clSourceName;
  CTString m_clNameInSource;
  CTString m_clSourceTableRef;
  CXVUnknown<IEnumerationVM> m_clEnumeration;
  CXVUnknown<ICombinaisonVM> m_clCombinaison;
  CTString m_clComputedExpression;
  int m_nExpressionKind = 0;
  int m_nAttributes = 0;
  STColumnCapacity m_stCapacity;
  eGVPrefixPastBmp m_ePrefixPastBmp = eGVPrefixPastBmp::kInRange;
  unsigned m_nCollationSortLength = 0;
  bool m_bCollationContracts = false;
  STColumnDomain m_stDomain;
  CTString m_clCollation;
  CTString m_clIndexName;
  std::vector<std::wstring> m_vLossyIndexes;
  CTTableauPtr<CGVItemDescription> m_tabComponents{1};  // one internal reference each
};

// The arrays of descriptions hold the host's count.
template <>
struct CRefTraits<CGVItemDescription> {
  static void AddRef(CGVItemDescription* item) { item->ExternalAddRef(); }
  static void Release(CGVItemDescription* item) { item->nExternalRelease(); }
};
