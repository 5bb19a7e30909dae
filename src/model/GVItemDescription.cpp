/*
 * Describes one item of a record: its names, type, size, key role and default value. An item is
 * filled by bInit or as a clone, and later calls may change its type; those that do so through
 * _ConvertDefaultValue bring the default value along. A composite key holds counted references to
 * its component items. The item itself lives on two counts, internal and external, and goes when
 * both reach 0. A counter shared by the items moves when names are set or an item dies, so that
 * results found by name can be recognised as stale.
 */
#include "model/GVItemDescription.h"

#include <ov/SQLParserInformation.h>

#include <atomic>

#include "driver/GVConnectionDescription.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVKeyShare.h"
#include "model/GVOwnItem.h"

namespace {

// Relaxed access is enough to tell that something changed, but it does not order the name writes
// around it for another thread.
std::atomic<unsigned long long> g_nameChanges{0};

}  // namespace

unsigned long long CGVItemDescription::g_nNameChanges() { return g_nameChanges.load(std::memory_order_relaxed); }

void CGVItemDescription::_NoteNameChange() { g_nameChanges.fetch_add(1, std::memory_order_relaxed); }

std::atomic<const void*> g_pvOwnItemSlotTable{nullptr};

// The slot table here is this class's, whatever class the item is of.
CGVItemDescription::CGVItemDescription() {
  // A derived object gets its own virtual table after this body has ended, so repeated
  // constructions store the same pointer.
  g_pvOwnItemSlotTable.store(g_pvSlotTableOf(this), std::memory_order_relaxed);
}

CGVItemDescription::~CGVItemDescription() {
  // Another item may be made at this address: whatever was found for this
  // one by its names must not hold for it.
  _NoteNameChange();
  while (m_tabComponents.nGetNbElement() > 0) {
    CGVItemDescription* component = m_tabComponents.tGetAt(m_tabComponents.nGetNbElement() - 1);
    // The entry leaves the list before its reference is given up, since the release may delete the
    // component.
    m_tabComponents.SupprimeDernier(1);
    if (component != nullptr) component->nRelease();
  }
}

int CGVItemDescription::nExternalRelease() {
  // The count left is kept in a local because the object may be gone when it is returned. With
  // internal count 0 and external count 1 this call deletes the item; with internal count 1 the
  // item waits for nRelease.
  int left;
  if (g_bDropCount(&m_nExternalRef, m_nRef, &left)) delete this;
  return left;
}

int CGVItemDescription::nRelease() {
  int left;
  if (g_bDropCount(&m_nRef, m_nExternalRef, &left)) delete this;
  return left;
}

int CGVItemDescription::nGetLogicalSize(int element) {
  // An element of -1 asks for the whole array, any other value for one element. A GV_IT_UNICODE
  // item of size 22 and dimension 3 gives (22 - 2) * 3 / 2 = 30 characters for -1 and 10 for a
  // single element. A composite key is excluded from the binary case below, so its full size
  // counts.
  const int count = element == -1 ? m_nDimension : 1;
  if (bLiteral()) return (m_nItemSize - 1) * count;
  if (m_eType == GV_IT_UNICODE) return (m_nItemSize - 2) * count / 2;
  if (m_eType == GV_IT_BINAIRE && !bIsComposedKey()) return (m_nItemSize - 2) * count;
  return m_nItemSize * count;
}

int CGVItemDescription::bGetAscendant(int) {
  // A key with neither order flag counts as ascending. The component argument is ignored, so a
  // descending component does not show here.
  if (!bIsKey()) return 0;
  return (m_wKeyFlags & GV_KEY_DESCENDING) == 0;
}

int CGVItemDescription::bGetDescendant(int component) {
  // The flag of the whole key wins over the per-component bits. Component 1 is bit 0, so a mask of
  // 4 makes component 3 descending; -1 asks about the flag alone.
  if (m_wKeyFlags & GV_KEY_DESCENDING) return 1;
  if (component < 1 || component > 32) return 0;
  return (m_dwDescendingComponents >> (component - 1)) & 1u;
}

void CGVItemDescription::SetComponentSensTri(int component, int order) {
  // The bound also keeps the shift below 32, past which it would be undefined.
  if (component < 1 || component > 32) return;
  const uint32_t bit = 1u << (component - 1);
  m_dwDescendingComponents = order != 0 ? (m_dwDescendingComponents | bit) : (m_dwDescendingComponents & ~bit);
}

IGVItemDescription* CGVItemDescription::piGetItemComponent(int n) {
  // Components are numbered from 1 here and from 0 in the table. The caller receives an external
  // reference and gives it back with nExternalRelease, as bIsComponentOf does.
  if (n < 1 || n > m_tabComponents.nGetNbElement()) return nullptr;
  CGVItemDescription* component = m_tabComponents.tGetAt(n - 1);
  if (component != nullptr) component->ExternalAddRef();
  return component;
}

int CGVItemDescription::nGetOffset(int element) {
  return g_nElementOffset(m_nOffset, element, nGetItemSize());
}

int CGVItemDescription::vbGetDefaultExpression(int, const wchar_t** expression, int* kind) {
  // Without an expression the outputs are left untouched. Otherwise the pointer given is the
  // item's own text, valid until the expression is changed.
  if (m_clDefaultExpression.nTaille() == 0) return 0;
  if (expression != nullptr) *expression = m_clDefaultExpression.pszGet();
  if (kind != nullptr) *kind = 0;
  return 1;
}

int CGVItemDescription::vbComputedColumnPersist() {
  // Both tests are needed: SetComputedColumnExpression sets the attribute from its argument even
  // when the expression is empty.
  return m_clComputedExpression.nTaille() > 0 && (m_nAttributes & GV_ITEMATTR_COMPUTEDPERSIST) != 0;
}

// ---- Building ----

bool CGVItemDescription::bInit(const wchar_t* name, const wchar_t* sourceName, const wchar_t* nameInSource,
                               int dimension, int itemSize, int type, int physicalIndice, int keyIndice,
                               unsigned short keyFlags, int integerDigits, int decimalDigits,
                               IEnumerationVM* enumeration, ICombinaisonVM* combinaison) {
  _NoteNameChange();
  m_clName.Set(name);
  m_clSourceName.Set(sourceName);
  m_clNameInSource.Set(nameInSource);
  m_nDimension = dimension;
  m_nPhysicalIndice = physicalIndice;
  m_nKeyIndice = keyIndice;
  m_wKeyFlags = keyFlags;
  // An item without a type becomes a text of size 1, whatever itemSize says.
  if (type == GV_IT_EMPTY) {
    m_eType = GV_IT_TEXTE;
    m_nItemSize = 1;
  } else {
    m_eType = static_cast<eGV_ITEMTYPE>(type);
    m_nItemSize = itemSize;
  }
  _SetEnumeration(enumeration);
  _SetCombinaison(combinaison);
  if (m_eType == GV_IT_DECIMAL) {
    eGV_ITEMTYPE ruled;
    int size;
    // The format decides whether the digits stay a decimal or become a GV_IT_R8 with the size
    // given back. In that second case, as for types not named here, the two parts keep their
    // earlier values.
    s_GetTypeFromFormat(integerDigits, decimalDigits, &ruled, &size);
    if (ruled == GV_IT_R8) {
      m_eType = GV_IT_R8;
      m_nItemSize = size;
    } else {
      m_nIntegerPart = integerDigits;
      m_nDecimalPart = decimalDigits;
    }
  } else if (m_eType == GV_IT_HEURE || m_eType == GV_IT_DATETIME) {
    m_nDecimalPart = decimalDigits;
  }
  // This follows the choice of type, and it overrides the size passed in.
  if (bMemo()) m_nItemSize = 8;
  if (m_eType == GV_IT_IDAUTO || m_eType == GV_IT_IDAUTO4)
    m_nAttributes = GV_ITEMATTR_AUTOINCREMENT | GV_ITEMATTR_NOTNULL;
  // The host type is derived from m_eType, so this waits until the type is settled. The default
  // starts as a NULL of that type rather than an empty value.
  m_clDefaultValue.__SetType(eGetItemKSType(), 0);
  m_clDefaultValue.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  return true;
}

bool CGVItemDescription::bSetName(const wchar_t* name) {
  _NoteNameChange();
  m_clName.Set(name);
  return true;
}

bool CGVItemDescription::bSetKey(int keyIndice, unsigned short keyFlags) {
  m_nKeyIndice = keyIndice;
  m_wKeyFlags = keyFlags;
  return true;
}

bool CGVItemDescription::bSetKeyIndice(int keyIndice) {
  m_nKeyIndice = keyIndice;
  return true;
}

void CGVItemDescription::_SetEnumeration(IEnumerationVM* enumeration) {
  // Setting the object already held returns early, so its count does not rise again. Otherwise the
  // reference is counted before the pointer is stored, as the caller keeps its own.
  if (enumeration == m_clEnumeration.pGet()) return;
  if (enumeration != nullptr) enumeration->AddRef();
  m_clEnumeration.Set(enumeration);
}

void CGVItemDescription::_SetCombinaison(ICombinaisonVM* combinaison) {
  if (combinaison == m_clCombinaison.pGet()) return;
  if (combinaison != nullptr) combinaison->AddRef();
  m_clCombinaison.Set(combinaison);
}

// ---- Key and attribute setters ----

void CGVItemDescription::_SetKeyFlag(unsigned short flag, bool set) {
  m_wKeyFlags = static_cast<unsigned short>(set ? (m_wKeyFlags | flag) : (m_wKeyFlags & ~flag));
}

void CGVItemDescription::_SetAttribute(int attribute, bool set) {
  m_nAttributes = set ? (m_nAttributes | attribute) : (m_nAttributes & ~attribute);
}

void CGVItemDescription::SetSensTri(int order) {
  // Both flags are written so that exactly one is set afterwards. The other key flags and the
  // per-component order bits stay as they are.
  _SetKeyFlag(GV_KEY_ASCENDING, order == 0);
  _SetKeyFlag(GV_KEY_DESCENDING, order != 0);
}

void CGVItemDescription::SetAutoIncrement() {
  _SetAttribute(GV_ITEMATTR_AUTOINCREMENT, true);
  // Integers of 32 and 64 bits change to the matching identifier type. Others, such as GV_IT_I2,
  // keep their type and carry the attribute alone.
  if (m_eType == GV_IT_I4 || m_eType == GV_IT_UI4) m_eType = GV_IT_IDAUTO4;
  else if (m_eType == GV_IT_I8 || m_eType == GV_IT_UI8) m_eType = GV_IT_IDAUTO;
}

// ---- Default value, default and computed expressions ----

void CGVItemDescription::SetComputedColumnExpression(const wchar_t* expression, bool stored) {
  m_clComputedExpression.Set(expression);
  _SetAttribute(GV_ITEMATTR_NOTUPDATABLE, true);
  _SetAttribute(GV_ITEMATTR_COMPUTEDPERSIST, stored);
}

void CGVItemDescription::SetDefaultExpression(const wchar_t* expression) {
  // A default is either an expression or a value: this setter empties the value, and
  // SetDefaultValue empties the expression.
  m_clDefaultValue.__SetType(KSTYPE_VIDE, 0);
  m_clDefaultExpression.Set(expression);
}

void CGVItemDescription::SetDefaultValue(const CAny* value, int) {
  // The caller may pass the item's own default value, which is then just converted to the item's
  // type.
  if (value != &m_clDefaultValue) m_clDefaultValue = *value;
  m_clDefaultExpression.Vide();
  _ConvertDefaultValue();
}

void CGVItemDescription::_ConvertDefaultValue() {
  const uint16_t hostType = eGetItemKSType();
  // A result of 100 or more counts as a failed cast, and the value is replaced by a fresh one of
  // the item's type. Unlike in bInit, it is not marked NULL.
  if (m_clDefaultValue.__nCastTo(hostType, nullptr, 1) >= 100) m_clDefaultValue.__SetType(hostType, 0);
}

// ---- Types ----

eGV_ITEMTYPE CGVItemDescription::eGVGetDBType(CGVConnectionDescription* connection) const {
  // Code 0 means that no native type code is known, as after bChangeType from an interface; the
  // item's own type is then not reported as the database's.
  if (m_nDBTypeCode == 0) return GV_IT_EMPTY;
  if (connection != nullptr && connection->bDBTypeUnkwnownByDB(m_nDBTypeCode)) return GV_IT_EMPTY;
  return m_eType;
}

bool CGVItemDescription::bChangeTypeMemo(int type) {
  m_eType = static_cast<eGV_ITEMTYPE>(type);
  _ConvertDefaultValue();
  return true;
}

bool CGVItemDescription::bChangeType(IGVItemDescription* other, int keepAuto) {
  m_nDimension = other->nGetDimension();
  m_nItemSize = other->nGetItemSize();
  m_eType = other->eGVGetItemType();
  m_clDBType.Set(other->pszGetDBType());
  // The old code belonged to the old type. The overload for items of this class puts the other
  // item's code in afterwards.
  m_nDBTypeCode = 0;
  if (!keepAuto && (m_eType == GV_IT_IDAUTO || m_eType == GV_IT_IDAUTO4)) {
    // Unless asked to keep it, an identifier type turns into the plain integer it stands on,
    // GV_IT_I8 or GV_IT_I4. The attributes are not touched here.
    m_eType = m_eType == GV_IT_IDAUTO ? GV_IT_I8 : GV_IT_I4;
    m_nIntegerPart = m_nDecimalPart = 0;
  } else if (m_eType == GV_IT_HEURE || m_eType == GV_IT_DATETIME) {
    m_nDecimalPart = other->nGetDecimalPart();
  } else if (m_eType == GV_IT_DECIMAL) {
    m_nIntegerPart = other->nGetIntegerPart();
    m_nDecimalPart = other->nGetDecimalPart();
  } else {
    m_nIntegerPart = m_nDecimalPart = 0;
  }
  _ConvertDefaultValue();
  return true;
}

bool CGVItemDescription::bChangeType(CGVItemDescription* other, int keepAuto) {
  // The cast selects the interface overload; without it this method would call itself without end.
  bChangeType(static_cast<IGVItemDescription*>(other), keepAuto);
  m_nDBTypeCode = other->m_nDBTypeCode;
  return true;
}

bool CGVItemDescription::bCompleteDescription(IGVItemDescription* other, int unique, int keyIndice) {
  // The same argument also decides whether an auto-increment type is kept: with unique at 0 it
  // becomes a plain integer.
  bool result = bChangeType(other, unique);
  m_clExtendedInfo.Set(other->pszGetExtendedInfo());
  m_clCaption.Set(other->pszGetCaption());
  // When the other item is no key, this item's own key flags and index stay. The questions with -1
  // concern the key as a whole, so the order of single components is not carried over.
  if (other->bIsKey()) {
    unsigned short flags = 0;
    if (other->bGetAscendant(-1)) flags |= GV_KEY_ASCENDING;
    if (other->bGetDescendant(-1)) flags |= GV_KEY_DESCENDING;
    if (other->bGetIgnoreCase(-1)) flags |= GV_KEY_IGNORECASE;
    if (other->bGetIgnorePunctuation(-1)) flags |= GV_KEY_IGNOREPUNCTUATION;
    if (other->bGetIgnoreAccent(-1)) flags |= GV_KEY_IGNOREACCENT;
    // A unique key is taken over as one with duplicates when the caller passes unique as 0.
    flags |= (unique && other->bUnique()) ? GV_KEY_UNIQUE : GV_KEY_DUPLICATES;
    if (other->bPrimary()) flags |= GV_KEY_PRIMARY;
    m_wKeyFlags = flags;
    m_nKeyIndice = keyIndice;
  }
  _NoteNameChange();
  m_clNameInSource.Set(other->pszGetNameInSource());
  m_clSourceName.Set(other->pszGetSourceName());
  return result;
}

namespace {

// Root kinds of an expression tree whose values are ANSI texts.
constexpr int kOpAnsiTextFirst = 95;
constexpr int kOpAnsiTextLast = 96;

}  // namespace

bool CGVItemDescription::bCompleteDescriptionCalcul(IInfoRubrique* info) {
  _NoteNameChange();
  // A computed item has no source table, so its own name stands as its name in the source.
  m_clNameInSource.Set(m_clName.pszGet());
  m_clSourceName.Vide();
  m_nExpressionKind = info->nGetExpressionKind();
  const int code = info->eGetZBType();
  if (code == ZBTYPE_AS_DESCRIBED || code == ZBTYPE_NONE) return true;
  if (IExpOpExpression* tree = info->piGetTree()) {
    const int kind = tree->eGetKind();
    // piGetTree hands over a reference, so the kind is read first and the tree released at once.
    tree->nRelease();
    if (kind >= kOpAnsiTextFirst && kind <= kOpAnsiTextLast) {
      if (m_eType == GV_IT_UNICODE || m_eType == GV_IT_MEMOUNICODE) {
        if (m_eType == GV_IT_UNICODE) {
          m_eType = GV_IT_TEXTE;
          // The size is in bytes and a wide character takes two: 22 becomes 11. The return below
          // comes before the engine's type code is applied.
          m_nItemSize /= 2;
        } else {
          m_eType = GV_IT_MEMOTEXTE;
        }
        m_clDefaultValue.__SetType(KSTYPE_PSTRW, 0);
      }
      return true;
    }
  }
  switch (code) {
    case ZBTYPE_MEMO_TEXT_SIZED:
      // An item already described as a sized text keeps its type and length; it would otherwise
      // become a memo of size 8. The binary and wide cases below work alike.
      if (m_eType == GV_IT_TEXTE) return true;
      m_nItemSize = 8;
      break;
    case ZBTYPE_MEMO_BINARY:
      if (m_eType == GV_IT_BINAIRE) return true;
      m_nItemSize = 8;
      break;
    case ZBTYPE_MEMO_UNICODE:
      if (m_eType == GV_IT_UNICODE) return true;
      m_nItemSize = 8;
      break;
    default:
      m_nItemSize = info->nGetSize();
      break;
  }
  const eGV_ITEMTYPE type = g_eGetGVItemTypeFromEngineCode(code);
  // Digits of a former decimal mean nothing to another type and are cleared.
  if (m_eType == GV_IT_DECIMAL && type != GV_IT_DECIMAL) m_nIntegerPart = m_nDecimalPart = 0;
  m_eType = type;
  _ConvertDefaultValue();
  return true;
}

namespace {

// The item types whose values are integers or kin and compare by digits.
bool bIntegerKin(int type) {
  // Currency and durations belong here too, so bTypeMatch compares them by digits and decimals
  // rather than by name of type.
  switch (type) {
    case GV_IT_IDAUTO: case GV_IT_I2: case GV_IT_I1: case GV_IT_I4: case GV_IT_UI2: case GV_IT_UI1:
    case GV_IT_MONETAIRE: case GV_IT_I8: case GV_IT_UI8: case GV_IT_UI4: case GV_IT_TIMELENGHT:
    case GV_IT_IDAUTO4:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool CGVItemDescription::bTypeMatch(IGVItemDescription* other, bool ansi, bool loose) {
  // The question is whether this item can take the other's values, so the answer depends on the
  // direction. Types and sizes are copied to locals because the ANSI mapping rewrites them and the
  // items must stay unchanged.
  int type = m_eType;
  int size = m_nItemSize;
  int otherType = other->eGVGetItemType();
  int otherSize = other->nGetItemSize();
  if (ansi) {
    s_Type2Ansi(&type, &size);
    s_Type2Ansi(&otherType, &otherSize);
  }
  if (type == otherType) {
    // This relies on the numeric order of the type codes: equal types above GV_IT_DECIMAL match
    // without regard to size.
    if (type > GV_IT_DECIMAL) return true;
    switch (type) {
      case GV_IT_TEXTE: case GV_IT_HEURE: case GV_IT_BINAIRE: case GV_IT_UNICODE:
        return size >= otherSize;
      case GV_IT_DATETIME:
        return loose || m_nDecimalPart >= other->nGetDecimalPart();
      case GV_IT_DECIMAL:
        // Both parts must be large enough: 10 integer digits and 2 decimals take 8 and 2, but not
        // 8 and 3, although the total would fit.
        return m_nDecimalPart >= other->nGetDecimalPart() && m_nIntegerPart >= other->nGetIntegerPart();
      default:
        return true;
    }
  }
  if (bIntegerKin(type)) {
    int digits, decimals, otherDigits, otherDecimals;
    if (!s_bGetDecimalInfo(ConverteItemToKSType(type), &digits, &decimals)) return false;
    if (!s_bGetDecimalInfo(ConverteItemToKSType(otherType), &otherDigits, &otherDecimals)) return false;
    return digits >= otherDigits && decimals >= otherDecimals;
  }
  // Widening goes one way: GV_IT_R8 takes GV_IT_R4, but GV_IT_R4 falls to the default and takes no
  // other type. The loose flag lets date and time items take a GV_IT_DATETIME, which loses a part
  // of it.
  switch (type) {
    case GV_IT_R8:
      return otherType == GV_IT_R4;
    case GV_IT_DATE8:
      return otherType == GV_IT_DATE6 || (loose && otherType == GV_IT_DATETIME);
    case GV_IT_DATE6:
    case GV_IT_HEURE:
      return loose && otherType == GV_IT_DATETIME;
    case GV_IT_MEMOTEXTE:
      return otherType == GV_IT_IMAGE || otherType == GV_IT_TEXTE;
    case GV_IT_MEMOBINAIRE4:
    case GV_IT_MEMOBINAIRE:
      return otherType == GV_IT_BINAIRE;
    case GV_IT_DATETIME:
      return otherType == GV_IT_DATE6 || otherType == GV_IT_HEURE || otherType == GV_IT_DATE8;
    case GV_IT_UNICODE:
      return otherType == GV_IT_TEXTE && 2 * size >= otherSize;
    case GV_IT_MEMOUNICODE:
      return otherType == GV_IT_TEXTE || otherType == GV_IT_MEMOTEXTE || otherType == GV_IT_IMAGE ||
             otherType == GV_IT_UNICODE;
    case GV_IT_DECIMAL: {
      int otherDigits, otherDecimals;
      if (!s_bGetDecimalInfo(ConverteItemToKSType(otherType), &otherDigits, &otherDecimals)) return false;
      // Against another type the total counts: 10 integer digits and 2 decimals take up to 12
      // digits, with at most 2 decimals.
      return m_nIntegerPart + m_nDecimalPart >= otherDigits && m_nDecimalPart >= otherDecimals;
    }
    default:
      return false;
  }
}

// ---- Composite keys ----

bool CGVItemDescription::bAddComponent(CGVItemDescription* item) {
  if (!m_tabComponents.Ajoute(&item)) return false;
  // The reference is counted after the table has taken the item, so a failed insertion leaves
  // nothing to undo. The destructor gives it back.
  item->AddRef();
  // The size grows with each component, so bInit, which sets the size, has to run before the first
  // one is added.
  if (bIsComposedKey()) m_nItemSize += g_nKeyShare(item);
  return true;
}

bool CGVItemDescription::bIsComponentOf(IGVItemDescription* key, IGVItemDescription* item) {
  const int count = key->nGetNumComponents();
  for (int n = 1; n <= count; ++n) {
    IGVItemDescription* component = key->piGetItemComponent(n);
    if (component == nullptr) continue;
    // The reference can go before the comparison because the pointer is compared and not followed.
    // Items match by identity, not by name.
    component->nExternalRelease();
    if (component == item) return true;
  }
  return false;
}

// ---- Cloning ----

CGVItemDescription* CGVItemDescription::pclGetCloneItemDescription(CGVDataSourceDescription* target, int flags) {
  // The driver allocates the copy, so it can be of the driver's own item class. No reference is
  // counted on it here.
  CGVItemDescription* copy = s_pclDriver != nullptr ? s_pclDriver->pclAllocItemDescription() : nullptr;
  if (copy == nullptr) return nullptr;
  _NoteNameChange();
  copy->m_clName.Set(m_clName.pszGet());
  copy->m_clExtendedInfo.Set(m_clExtendedInfo.pszGet());
  copy->m_clCaption.Set(m_clCaption.pszGet());
  copy->m_clDBType.Set(m_clDBType.pszGet());
  copy->m_nDBTypeCode = m_nDBTypeCode;
  copy->m_stCapacity = m_stCapacity;
  copy->m_ePrefixPastBmp = m_ePrefixPastBmp;
  copy->m_nCollationSortLength = m_nCollationSortLength;
  copy->m_bCollationContracts = m_bCollationContracts;
  copy->m_stDomain = m_stDomain;
  copy->m_clCollation.Set(m_clCollation.pszGet());
  copy->m_clIndexName.Set(m_clIndexName.pszGet());
  copy->m_vLossyIndexes = m_vLossyIndexes;
  copy->m_nDimension = m_nDimension;
  copy->m_nItemSize = m_nItemSize;
  // The copy takes the next free key position in the target, so the result depends on the order of
  // cloning.
  copy->m_nKeyIndice = target->nGetNumKeys();
  copy->m_wKeyFlags = m_wKeyFlags;
  copy->m_dwDescendingComponents = m_dwDescendingComponents;
  copy->_SetEnumeration(m_clEnumeration.pGet());
  copy->_SetCombinaison(m_clCombinaison.pGet());
  // With this flag, items without key flags become ascending keys with duplicates, except the two
  // memo text types.
  if ((flags & GV_CLONEDESC_ALLKEYS) && m_wKeyFlags == 0 && m_eType != GV_IT_MEMOUNICODE &&
      m_eType != GV_IT_MEMOTEXTE)
    copy->m_wKeyFlags = GV_KEY_DUPLICATES | GV_KEY_ASCENDING;
  copy->m_eType = m_eType;
  copy->m_nPhysicalIndice = m_nPhysicalIndice;
  copy->m_nOffset = m_nOffset;
  copy->m_nSubItemRecordIndice = m_nSubItemRecordIndice;
  copy->m_clDefaultValue = m_clDefaultValue;
  copy->m_nIntegerPart = m_nIntegerPart;
  copy->m_nDecimalPart = m_nDecimalPart;
  copy->m_clSourceName.Set(m_clSourceName.pszGet());
  copy->m_clNameInSource.Set(m_clNameInSource.pszGet());
  copy->m_clSourceTableRef.Set(m_clSourceTableRef.pszGet());
  copy->m_nExpressionKind = m_nExpressionKind;
  copy->m_nAttributes = m_nAttributes;
  // This has to follow the copying of the type and the default value, which would otherwise
  // overwrite it. The item size copied earlier stays.
  if ((flags & GV_CLONEDESC_DATEASTEXT) && (m_eType == GV_IT_DATE8 || m_eType == GV_IT_DATETIME)) {
    copy->m_eType = GV_IT_TEXTE;
    copy->m_clDefaultValue.__SetType(KSTYPE_PSTRA, 0);
  }
  for (int i = 0; i < m_tabComponents.nGetNbElement(); ++i) {
    // Components are looked up by name in the target, so they must be there before the key is
    // cloned; one not found is left out.
    CGVItemDescription* same = target->pclGVGetCorrespondingItem(m_tabComponents.tGetAt(i)->pszGetName());
    if (same == nullptr) continue;
    // The table is filled directly because bAddComponent would add key shares to a size that
    // already includes them. The table holds an internal reference, and the external one from the
    // lookup is given back either way.
    if (copy->m_tabComponents.Ajoute(&same)) same->AddRef();
    same->nExternalRelease();
  }
  return copy;
}
