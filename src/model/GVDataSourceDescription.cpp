/*
 * Keeps the ordered items of a data source beside the lists of those that are keys or memos, and
 * answers lookups, compatibility checks and cloning from them. A new item goes through _AddItem,
 * which settles a name no other item has, then through _bPlace, which puts it in the item list
 * and, where it applies, in the key and memo lists; each list holds its own reference.
 * UpdateRecordSize has to run after items are added, or offsets and record sizes do not match
 * them. Lookups hand out an external reference the caller must release, except those named NoRef.
 * Reports go to m_pclError.
 */
#include "model/GVDataSourceDescription.h"

#include <climits>
#include <cstdint>
#include <cwchar>
#include <new>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "model/GVKeyIdentity.h"
#include "runtime/STR.h"
#include "runtime/UserErrors.h"
#include "runtime/XErrorModule76.h"

namespace {

// Tells the two reporting places of this class apart in the report, next to kDebugClassDataSource.
constexpr int kSiteIncompatible = 1;
constexpr int kSiteNoSuchItem = 2;

// `text` without its trailing spaces (U+0020 only).
CTString Trimmed(const wchar_t* text) {
  CTString trimmed(text);
  trimmed.SansEspace();
  return trimmed;
}

bool bSameName(const wchar_t* a, const wchar_t* b) { return STR_nCompareW(a, b, 3) == 0; }

// A key that is unique and cannot be NULL (no part of it, for a composite
// key).
bool bUniqueNotNull(IGVItemDescription* item) { return g_bKeyIdentifiesRows(item); }

}  // namespace

CGVDataSourceDescription::CGVDataSourceDescription(CGVConnectionDescription* connection, CGVError* error)
    : m_pclError(error), m_pclConnection(connection) {
  // The slot table here is this class's, whatever class the object is of.
  s_pvOwnSlotTables[0].store(_pvSlotTableOf(this), std::memory_order_relaxed);
  // Both objects may be null; those given are held until the destructor gives them back.
  if (m_pclError != nullptr) m_pclError->AddRef();
  if (m_pclConnection != nullptr) m_pclConnection->AddRef();
}

CGVDataSourceDescription::~CGVDataSourceDescription() {
  if (m_pclConnection != nullptr) {
    // The connection goes back through the driver while there is one; a plain release is left for
    // when the driver is already gone.
    if (s_pclDriver != nullptr) s_pclDriver->nReleaseConnection(m_pclConnection);
    else m_pclConnection->nRelease();
  }
  if (m_pclError != nullptr) m_pclError->nRelease();
  // Matches the external reference taken by _SetBestParseItem, which is apart from the references
  // the three lists hold.
  if (m_piBestParseItem != nullptr) m_piBestParseItem->nExternalRelease();
  m_tabMemos.SupprimeTout();
  m_tabKeys.SupprimeTout();
  m_tabItems.SupprimeTout();
}

int CGVDataSourceDescription::nExternalRelease() {
  int left;
  // The object lives on two counts, external and internal, and each release passes the other count
  // along so that deletion takes both into account. The result is kept in a local because the
  // members are gone after the delete.
  if (g_bDropCount(&m_nExternalRef, m_nRef, &left)) delete this;
  return left;
}

int CGVDataSourceDescription::nRelease() {
  int left;
  if (g_bDropCount(&m_nRef, m_nExternalRef, &left)) delete this;
  return left;
}

void CGVDataSourceDescription::_RegisterOwnClass() {
  // Stores the slot table the object has at the moment of the call. During this class's
  // constructor that is still the table already put in entry 0, so a derived class has to call
  // this once its own constructor runs.
  s_pvOwnSlotTables[1].store(_pvSlotTableOf(this), std::memory_order_relaxed);
}

IGVItemDescription* CGVDataSourceDescription::_piGetCounted(const CGVRefArray<CGVItemDescription>& array, int n) {
  // The caller owns the external reference added here and ends it with nExternalRelease; an index
  // without an item gives null.
  CGVItemDescription* item = array.tGetAt(n);
  if (item != nullptr) item->ExternalAddRef();
  return item;
}

IGVItemDescription* CGVDataSourceDescription::piGVGetItem(const wchar_t* name) {
  return pclGVGetItem(name, GV_LOOKUP_PLAIN);
}

const wchar_t* CGVDataSourceDescription::pszGetDefaultDatabase() {
  return m_pclConnection != nullptr ? m_pclConnection->pszGetDefaultDataBase() : nullptr;
}

// ---- Lookups ----

CGVItemDescription* CGVDataSourceDescription::pclGVGetItemNoRef(const wchar_t* name, int flags) const {
  // The item comes back uncounted, so the pointer is good only while something else, such as the
  // item list, holds it. The first match in list order wins.
  const int count = m_tabItems.nGetNbElement();
  if ((flags & GV_LOOKUP_TRIMSPACES) == 0) {
    // A plain lookup (every search and filter asks one) makes no text.
    for (int i = 0; i < count; ++i) {
      CGVItemDescription* item = m_tabItems.tGetAt(i);
      if (item == nullptr) continue;
      // wcscmp needs two non-null texts, so a null on either side goes straight to bSameName.
      const wchar_t* own = item->pszGetName();
      // Identical names are the same without the locale's comparison.
      if ((own != nullptr && name != nullptr && std::wcscmp(own, name) == 0) || bSameName(own, name)) return item;
    }
    return nullptr;
  }
  // Both sides lose their trailing spaces, so "NAME  " finds "NAME"; a leading space still counts.
  // The wanted name is trimmed once, ahead of the loop.
  const CTString wanted = Trimmed(name);
  for (int i = 0; i < count; ++i) {
    CGVItemDescription* item = m_tabItems.tGetAt(i);
    if (item != nullptr && bSameName(Trimmed(item->pszGetName()).pszGet(), wanted.pszGet())) return item;
  }
  return nullptr;
}

CGVItemDescription* CGVDataSourceDescription::pclGVGetItem(const wchar_t* name, int flags) {
  CGVItemDescription* item = pclGVGetItemNoRef(name, flags);
  if (item != nullptr) item->ExternalAddRef();
  return item;
}

CGVItemDescription* CGVDataSourceDescription::pclGVGetCorrespondingItem(const wchar_t* name) {
  CGVItemDescription* item = pclGVGetItem(name, GV_LOOKUP_PLAIN);
  // Unlike pclGVGetItem, a miss is reported here, so callers only have to return their failure.
  if (item == nullptr) _AddError(kSiteNoSuchItem, kUserErrorNoSuchItem, m_clDBName.pszGet(), name);
  return item;
}

IGVItemDescription* CGVDataSourceDescription::piGVGetKey(const wchar_t* name) {
  // Key names are compared without trailing spaces on either side, with no flag to ask for it. The
  // key found carries an external reference for the caller.
  const CTString wanted = Trimmed(name);
  for (int i = 0; i < m_tabKeys.nGetNbElement(); ++i) {
    CGVItemDescription* key = m_tabKeys.tGetAt(i);
    if (key != nullptr && bSameName(Trimmed(key->pszGetName()).pszGet(), wanted.pszGet())) {
      key->ExternalAddRef();
      return key;
    }
  }
  return nullptr;
}

void CGVDataSourceDescription::MakeNewName(CTString* result, const wchar_t* name, int n) {
  // "NAME" with 2 gives "NAME2"; a null name gives the number alone.
  result->printf(L"%s%d", name != nullptr ? name : L"", n);
}

// ---- Errors ----

void CGVDataSourceDescription::_AddError(int site, unsigned userError, const wchar_t* first,
                                         const wchar_t* second) {
  // Without an error object the failure shows only in the caller's return value.
  if (m_pclError == nullptr) return;
  _CXErrorModule76 report;
  CGVError::g_SetUserError(&report, kDebugClassDataSource, site, userError, first != nullptr ? first : L"",
                           second != nullptr ? second : L"");
  CGVError::g_SetInfoNames(&report, first, second);
  m_pclError->AddError(GV_ERRORTYPE_GENERAL, &report, nullptr);
}

bool CGVDataSourceDescription::bAreDescriptionCompatible(IGVDataSourceDescription* other) {
  // The test runs one way: what `other` has must be found here by name, while further items here
  // do not matter. Types and sizes are not compared, composed keys of `other` are passed over, and
  // the first missing item ends the search.
  const int count = other->nGetNumItems();
  for (int i = 0; i < count; ++i) {
    // Held across the report, which may throw.
    const CHeldRef<IGVItemDescription, CHostRelease> item(other->piGVGetItem(i));
    if (!item) continue;
    const bool needed = !item->bIsComposedKey();
    const bool found = !needed || pclGVGetItemNoRef(item->pszGetName(), GV_LOOKUP_IGNORESPACES) != nullptr;
    if (!found) {
      // The report names this description only, not the item, in its
      // information; the message names both.
      if (m_pclError != nullptr) {
        _CXErrorModule76 report;
        CGVError::g_SetUserError(&report, kDebugClassDataSource, kSiteIncompatible, kUserErrorIncompatible,
                                 m_clName.pszGet(), item->pszGetName());
        CGVError::g_SetInfoNames(&report, m_clName.pszGet(), nullptr);
        m_pclError->AddError(GV_ERRORTYPE_GENERAL, &report, nullptr);
      }
      return false;
    }
  }
  return true;
}

// ---- Adding items and keys ----

bool CGVDataSourceDescription::_bPlace(CGVRefArray<CGVItemDescription>* array, CGVItemDescription* item,
                                       int indice, void (*setIndice)(CGVItemDescription*, int)) {
  // The array's reference is taken before the pointer is stored, and both failure paths below give
  // it back.
  CGVRefArray<CGVItemDescription>::_AddRef(item);
  bool added = false;
  try {
    // Index 0 on a filled list means the head. With A, B, C at 0, 1, 2, placing D at 0 gives D, A,
    // B, C, and the loop renumbers A, B, C to 1, 2, 3; D has its 0 already. On an empty list index
    // 0 is a plain append.
    if (indice == 0 && array->nGetNbElement() > 0) {
      added = array->Insere(&item, 0) != 0;
      if (added && setIndice != nullptr)
        for (int i = 1; i < array->nGetNbElement(); ++i) setIndice(array->tGetAt(i), i);
    } else {
      // An index of -1 becomes the position the item is about to take: with three items listed,
      // the count before the append is 3. Other nonzero indexes stay as given and the item still
      // goes to the end.
      if (indice == -1 && setIndice != nullptr) setIndice(item, array->nGetNbElement());
      added = array->Ajoute(&item) != 0;
    }
  } catch (...) {
    // The array's reference, unless the array holds the item already.
    if (!added) CGVRefArray<CGVItemDescription>::_Release(item);
    throw;
  }
  // A refusal without an exception is treated as a lack of memory.
  if (!added) {
    CGVRefArray<CGVItemDescription>::_Release(item);
    CGVDriver::g_SetErrorNoMemory(m_pclError);
  }
  return added;
}

namespace {

void SetPhysical(CGVItemDescription* item, int indice) { item->SetPhysicalIndice(indice); }
void SetKey(CGVItemDescription* item, int indice) { item->bSetKeyIndice(indice); }

}  // namespace

bool CGVDataSourceDescription::_AddItem(CGVItemDescription* item) {
  if (item->pszGetName()[0] == 0) {
    CTString generated;
    // m_nSubItems does not move as items are added here, so two unnamed items may be given the
    // same generated name; the duplicate test below then separates them.
    CGVDriver::g_GenerateItemName(&generated, m_nSubItems);
    item->bSetName(generated.pszGet());
  }
  if (pclGVGetItemNoRef(item->pszGetName(), GV_LOOKUP_PLAIN) != nullptr) {
    // The candidates are built from a copy of the first name, so a taken "NAME" tries "NAME2",
    // then "NAME3", not "NAME23". The INT_MAX test ends the loop before the counter can overflow.
    const CTString base(item->pszGetName());
    CTString candidate;
    for (int i = 2;; ++i) {
      MakeNewName(&candidate, base.pszGet(), i);
      if (pclGVGetItemNoRef(candidate.pszGet(), GV_LOOKUP_PLAIN) == nullptr || i == INT_MAX) break;
    }
    item->bSetName(candidate.pszGet());
  }
  // The item list comes first, and a later failure on the key or memo list returns false without
  // taking the item out of it again.
  if (!_bPlace(&m_tabItems, item, item->nGetPhysicalIndice(), SetPhysical)) return false;
  if (item->bIsKey() && !_AddKey(item)) return false;
  // A memo is appended whatever its indexes.
  if (item->bMemo() && !_bPlace(&m_tabMemos, item, -1, nullptr)) return false;
  return true;
}

bool CGVDataSourceDescription::_AddKey(CGVItemDescription* item) {
  return _bPlace(&m_tabKeys, item, item->nGetKeyIndice(), SetKey);
}

CHeldRef<CGVItemDescription> CGVDataSourceDescription::_clAllocItem() {
  CGVItemDescription* item = s_pclDriver != nullptr ? s_pclDriver->pclAllocItemDescription() : nullptr;
  if (item == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return CHeldRef<CGVItemDescription>();
  }
  // CHeldRef takes over a reference rather than adding one, hence the AddRef ahead of it. A
  // missing driver ends up on the same path as a failed allocation, and callers test for the empty
  // handle.
  item->AddRef();
  return CHeldRef<CGVItemDescription>(item);
}

bool CGVDataSourceDescription::_bAddNewItem(CGVItemDescription* item) {
  item->AddRef();  // held while it is placed
  const CHeldRef<CGVItemDescription> held(item);
  return _AddItem(item);
}

bool CGVDataSourceDescription::bAddItem(const wchar_t* name, const wchar_t* sourceName,
                                        const wchar_t* nameInSource, int dimension, int itemSize, int type,
                                        int physicalIndice, int keyIndice, unsigned short keyFlags,
                                        int integerDigits, int decimalDigits) {
  const CHeldRef<CGVItemDescription> item = _clAllocItem();
  if (!item) return false;
  // Resolved before bInit so that the item is born with its real position: 4 when four items are
  // listed. It can become 0 only on an empty list, so _bPlace never takes it for an insertion at
  // the head.
  if (physicalIndice == -1) physicalIndice = m_tabItems.nGetNbElement();
  item->bInit(name, sourceName, nameInSource, dimension, itemSize, type, physicalIndice, keyIndice, keyFlags,
              integerDigits, decimalDigits, nullptr, nullptr);
  return _bAddNewItem(item.get());
}

namespace {

// Whether `item` is listed in `array`.
bool bListed(const CGVRefArray<CGVItemDescription>& array, const CGVItemDescription* item) {
  for (int i = 0; i < array.nGetNbElement(); ++i)
    if (array.tGetAt(i) == item) return true;
  return false;
}

}  // namespace

bool CGVDataSourceDescription::_bSetKeyType(CGVItemDescription* item, unsigned short keyFlags) {
  // A primary key keeps its type whatever flags are asked for, and this counts as success.
  if (item->bPrimary()) return true;
  // An item not listed among the keys yet is added as the next one, so that
  // every key stays listed.
  if (item->nGetKeyIndice() < 0 || !bListed(m_tabKeys, item)) {
    // The count is the next free position: with two keys listed the item gets index 2, which
    // _AddKey then reads back from the item to append it.
    item->bSetKey(m_tabKeys.nGetNbElement(), keyFlags);
    return _AddKey(item);
  }
  // Already listed, so the key keeps its place and only its flags change.
  item->bSetKey(item->nGetKeyIndice(), keyFlags);
  return true;
}

bool CGVDataSourceDescription::_bSetKeyType(const wchar_t* name, unsigned short keyFlags) {
  // An unknown name is reported by the lookup; the version taking an index returns false without a
  // report. The external reference is needed only for the length of the call.
  CGVItemDescription* item = pclGVGetCorrespondingItem(name);
  if (item == nullptr) return false;
  const bool result = _bSetKeyType(item, keyFlags);
  item->nExternalRelease();
  return result;
}

bool CGVDataSourceDescription::_bSetKeyType(int n, unsigned short keyFlags) {
  CGVItemDescription* item = m_tabItems.tGetAt(n);
  if (item == nullptr) return false;
  return _bSetKeyType(item, keyFlags);
}

bool CGVDataSourceDescription::_bAddItemComponent(CGVItemDescription* key, const wchar_t* name) {
  // Components are looked up among this description's items, so they must have been added before
  // the key is composed.
  CGVItemDescription* item = pclGVGetCorrespondingItem(name);
  if (item == nullptr) return false;
  const bool result = key->bAddComponent(item);
  item->nExternalRelease();
  return result;
}

bool CGVDataSourceDescription::_bAddItemComponent(CGVItemDescription* key, int n) {
  CGVItemDescription* item = m_tabItems.tGetAt(n);
  if (item == nullptr) return false;
  return key->bAddComponent(item);
}

// ---- Layout and default browse item ----

void CGVDataSourceDescription::UpdateRecordSize() {
  // Everything is recomputed from zero, so calling this again is harmless. Total sizes 4 and 10
  // followed by a composed key of 14 give offsets 0, 4 and 14, a memory size of 28 and a disk size
  // of 14, as composed keys take no room on disk.
  m_nDiskRecordSize = m_nMemoryRecordSize = m_nSubItems = 0;
  int offset = 0;
  for (int i = 0; i < m_tabItems.nGetNbElement(); ++i) {
    CGVItemDescription* item = m_tabItems.tGetAt(i);
    const int total = item->nGetTotalSize();
    item->SetOffset(offset);
    offset += total;
    // The running sum is the item's first sub-item number: dimensions 1, 3, 1 give 0, 1, 4 and a
    // final count of 5.
    item->SetSubItemRecordIndice(m_nSubItems);
    m_nSubItems += item->nGetDimension();
    m_nMemoryRecordSize += total;
    if (!item->bIsComposedKey()) m_nDiskRecordSize += total;
  }
}

void CGVDataSourceDescription::_SetBestParseItem(IGVItemDescription* item) {
  // The new item is counted before the old one is released, so setting the same item again cannot
  // drop its last reference. Null clears the choice, and the next piGetBestParseItemNoRef makes a
  // new one.
  if (item != nullptr) item->ExternalAddRef();
  if (m_piBestParseItem != nullptr) m_piBestParseItem->nExternalRelease();
  m_piBestParseItem = item;
}

void CGVDataSourceDescription::_SetBestParseItem(const wchar_t* name) {
  // A name that matches no item clears the choice.
  _SetBestParseItem(pclGVGetItemNoRef(name, GV_LOOKUP_PLAIN));
}

IGVItemDescription* CGVDataSourceDescription::piGetBestParseItemDesc() {
  IGVItemDescription* best = piGetBestParseItemNoRef();
  if (best != nullptr) best->ExternalAddRef();
  return best;
}

IGVItemDescription* CGVDataSourceDescription::piGetBestParseItemNoRef() {
  // The choice is made on first request and then kept, even if keys are added later, until
  // _SetBestParseItem changes it.
  if (m_piBestParseItem == nullptr) {
    IGVItemDescription* best = nullptr;
    if (m_tabKeys.nGetNbElement() > 0) {
      IGVItemDescription* candidate = nullptr;
      for (int i = 0; i < m_tabKeys.nGetNbElement() && best == nullptr; ++i) {
        CGVItemDescription* key = m_tabKeys.tGetAt(i);
        // A primary key wins wherever it stands and ends the loop. Otherwise the first unique key
        // is the candidate, replaced only by one that also excludes NULL when the candidate does
        // not: a plain key, a unique nullable one and a unique NOT NULL one give the third.
        if (key->bPrimary()) {
          best = key;
        } else if (candidate == nullptr) {
          if (key->bUnique()) candidate = key;
        } else if (bUniqueNotNull(key) && !bUniqueNotNull(candidate)) {
          candidate = key;
        }
      }
      // With no unique key at all, the first key serves.
      if (best == nullptr) best = candidate != nullptr ? candidate : m_tabKeys.tGetAt(0);
    } else if (m_tabItems.nGetNbElement() > 0) {
      // Without keys the first item that is not a memo is taken; item 0 remains when all are
      // memos.
      best = m_tabItems.tGetAt(0);
      for (int i = 0; i < m_tabItems.nGetNbElement(); ++i) {
        if (!m_tabItems.tGetAt(i)->bMemo()) {
          best = m_tabItems.tGetAt(i);
          break;
        }
      }
    }
    if (best == nullptr) return nullptr;
    _SetBestParseItem(best);
  }
  return m_piBestParseItem;
}

// ---- Cloning ----

CGVDataSourceDescription* CGVDataSourceDescription::pclGetCloneDataSourceDescription(int flags) {
  // The clone shares this description's connection and error object; its items are copies of its
  // own.
  CGVDataSourceDescription* clone =
      s_pclDriver != nullptr ? s_pclDriver->pclAllocDataSourceDescription(m_pclConnection, m_pclError) : nullptr;
  if (clone == nullptr) return nullptr;
  clone->m_clName.Set(m_clName.pszGet());
  clone->m_clDBName.Set(m_clDBName.pszGet());
  clone->m_nDiskRecordSize = m_nDiskRecordSize;
  clone->m_nMemoryRecordSize = m_nMemoryRecordSize;
  clone->m_nSubItems = m_nSubItems;
  for (int i = 0; i < m_tabItems.nGetNbElement(); ++i) {
    CGVItemDescription* copy = m_tabItems.tGetAt(i)->pclGetCloneItemDescription(clone, flags);
    // Going through _AddItem rebuilds the clone's key and memo lists from the copied items. An
    // item whose copy comes back null is left out.
    if (copy != nullptr) clone->_bAddNewItem(copy);
  }
  if (m_tabItems.nGetNbElement() > 0) {
    // Asking for the item may make the choice on this description too. It is carried over by name
    // because the clone must point to its own copy; if that copy is absent, the miss is reported
    // and the clone chooses for itself when asked.
    IGVItemDescription* best = piGetBestParseItemDesc();
    if (best != nullptr) {
      CGVItemDescription* same = clone->pclGVGetCorrespondingItem(best->pszGetName());
      if (same != nullptr) {
        clone->_SetBestParseItem(same);
        same->nExternalRelease();
      }
      best->nExternalRelease();
    }
  }
  // Replaces the sizes copied above with those of the items the clone really received, and sets
  // their offsets.
  clone->UpdateRecordSize();
  return clone;
}
