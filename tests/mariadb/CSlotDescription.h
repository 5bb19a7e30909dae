// A host's description of a table laid out as a host written in C lays its
// objects out: each item and the description itself are plain structures
// whose first member points to a table of function pointers, one a slot in
// the interface's slot order, each taking the object first. Nothing else
// stands before the table or the object (no type information of any
// compiler), and the tables are allocated on their own, so that a driver
// that took such an object for a class of its own reads outside them.
//
// The slots answer by asking the driver's description of the server's
// table (and its items), except those of the host's record layout (as
// ovhost::LaidOutDescription lays it out: each item's offset is the sum of
// the total sizes of the items before it; the record's value area holds
// every item but the composite keys) and of the references: the
// description and its items share one external count, and the last release
// gives the driver's objects back. Every item, key, memo and key component
// the driver's description hands out is answered by one host item.
#pragma once

#include <ov/IGVDataSourceDescription.h>
#include <ov/IGVItemDescription.h>

#include <map>
#include <vector>

namespace cslots {

struct Description;

// An item: the slot table, then the host's fields.
struct Item {
  void* const* slots;
  Description* owner;
  IGVItemDescription* server;  // one external reference
  int offset;                  // in the record's value area; -1: outside it
};

struct Description {
  void* const* slots;
  IGVDataSourceDescription* server;  // one external reference
  int count;                         // the external count, shared with the items
  int diskSize;
  std::map<IGVItemDescription*, Item*>* items;  // by the driver's item
  std::vector<Item*>* keys;
  std::vector<Item*>* memos;
};

template <class F>
void* SlotOf(F function) {
  return reinterpret_cast<void*>(function);
}

// A slot that asks the driver's object the same question.
template <auto Member>
struct Forward;
template <class R, class... A, R (IGVItemDescription::*Member)(A...)>
struct Forward<Member> {
  static R Call(Item* self, A... args) { return (self->server->*Member)(args...); }
};
template <class R, class... A, R (IGVDataSourceDescription::*Member)(A...)>
struct Forward<Member> {
  static R Call(Description* self, A... args) { return (self->server->*Member)(args...); }
};

// The version slots, which both interfaces open with.
template <class Object, int (IGVVersion::*Member)()>
int Version(Object* self) {
  return (self->server->*Member)();
}

inline void Nothing(void*) {}

Item* Take(Description* description, IGVItemDescription* server);

inline void AddRef(Description* self) { ++self->count; }
inline int Release(Description* self) {
  const int left = --self->count;
  if (left != 0) return left;
  for (auto& [server, item] : *self->items) {
    server->nExternalRelease();
    delete[] item->slots;
    delete item;
  }
  delete self->items;
  delete self->keys;
  delete self->memos;
  self->server->nExternalRelease();
  delete[] self->slots;
  delete self;
  return 0;
}

// The host's item for `server` with one reference more; null for null.
inline IGVItemDescription* Lend(Description* self, IGVItemDescription* server) {
  Item* item = Take(self, server);
  if (item == nullptr) return nullptr;
  AddRef(self);
  return reinterpret_cast<IGVItemDescription*>(item);
}
inline IGVItemDescription* Lend(Description* self, const std::vector<Item*>& items, int n) {
  if (n < 0 || static_cast<size_t>(n) >= items.size() || items[static_cast<size_t>(n)] == nullptr) return nullptr;
  AddRef(self);
  return reinterpret_cast<IGVItemDescription*>(items[static_cast<size_t>(n)]);
}

inline void ItemAddRef(Item* self) { AddRef(self->owner); }
inline int ItemRelease(Item* self) { return Release(self->owner); }
inline IGVItemDescription* ItemComponent(Item* self, int n) {
  return Lend(self->owner, self->server->piGetItemComponent(n));
}
inline int ItemOffset(Item* self, int element) {
  return self->offset < 0 ? -1 : self->offset + (element < 0 ? 0 : element) * self->server->nGetItemSize();
}

inline void* const* ItemSlots() {
  using I = IGVItemDescription;
  void** table = new void*[62];
  void* const slots[62] = {
      SlotOf(&Version<Item, &IGVVersion::nGetVersion>), SlotOf(&Version<Item, &IGVVersion::nGetCompatSince>),
      SlotOf(&Version<Item, &IGVVersion::nGetGVVersion>), SlotOf(&Version<Item, &IGVVersion::nGetGVCompatSince>),
      SlotOf(&Nothing),  // 4
      SlotOf(&ItemAddRef), SlotOf(&ItemRelease), SlotOf(&Forward<&I::pszGetName>::Call),
      SlotOf(&Forward<&I::nGetDimension>::Call), SlotOf(&Forward<&I::nGetItemSize>::Call),
      SlotOf(&Forward<&I::nGetLogicalSize>::Call), SlotOf(&Forward<&I::nGetTotalSize>::Call),
      SlotOf(&Forward<&I::eGVGetItemType>::Call), SlotOf(&Forward<&I::nGetPhysicalIndice>::Call),
      SlotOf(&Forward<&I::bIsKey>::Call), SlotOf(&Forward<&I::bMemo>::Call),  // 15
      SlotOf(&Forward<&I::bMemoText>::Call), SlotOf(&Forward<&I::bMemoBinary>::Call),
      SlotOf(&Forward<&I::bNumerical>::Call), SlotOf(&Forward<&I::bLiteral>::Call),
      SlotOf(&Forward<&I::nGetKeyIndice>::Call), SlotOf(&Forward<&I::nGetNumComponents>::Call),
      SlotOf(&Forward<&I::bPrimary>::Call), SlotOf(&Forward<&I::bUnique>::Call),
      SlotOf(&Forward<&I::bDuplicates>::Call), SlotOf(&Forward<&I::bIsComposedKey>::Call),  // 25
      SlotOf(&Forward<&I::bGetAscendant>::Call), SlotOf(&Forward<&I::bGetDescendant>::Call),
      SlotOf(&Forward<&I::bGetIgnoreCase>::Call), SlotOf(&Forward<&I::bGetIgnorePunctuation>::Call),
      SlotOf(&Forward<&I::bGetIgnoreAccent>::Call), SlotOf(&ItemComponent), SlotOf(&ItemOffset),
      SlotOf(&Nothing),  // 33
      SlotOf(&Forward<&I::pclGetDefaultValue>::Call), SlotOf(&Forward<&I::pszGetExtendedInfo>::Call),  // 35
      SlotOf(&Forward<&I::pszGetCaption>::Call), SlotOf(&Forward<&I::pszGetDBType>::Call),
      SlotOf(&Forward<&I::pszGetXBaseIndexPath>::Call), SlotOf(&Forward<&I::pszGetXBaseKeyExpression>::Call),
      SlotOf(&Forward<&I::nGetIntegerPart>::Call), SlotOf(&Forward<&I::nGetDecimalPart>::Call),
      SlotOf(&Forward<&I::pszGetNameInSource>::Call), SlotOf(&Forward<&I::pszGetSourceName>::Call),
      SlotOf(&Forward<&I::nGetKeySize>::Call), SlotOf(&Forward<&I::SetKeySize>::Call),  // 45
      SlotOf(&Forward<&I::nGetComponentKeySize>::Call), SlotOf(&Forward<&I::SetComponentKeySize>::Call),
      SlotOf(&Forward<&I::bUpdatable>::Call), SlotOf(&Forward<&I::SetUpdatable>::Call),
      SlotOf(&Forward<&I::piGetPrimaryLink>::Call), SlotOf(&Forward<&I::piGetForeignLink>::Call),
      SlotOf(&Forward<&I::nGetNumForeignLink>::Call), SlotOf(&Forward<&I::pszGetUnicodeLocale>::Call),
      SlotOf(&Forward<&I::vbConstraintNullAllowed>::Call), SlotOf(&Forward<&I::vpiGetEnumerationVM>::Call),  // 55
      SlotOf(&Forward<&I::vpiGetCombinaisonVM>::Call), SlotOf(&Forward<&I::vbGetDefaultExpression>::Call),
      SlotOf(&Forward<&I::vbIsComputedColumnAll>::Call),
      SlotOf(&Forward<&I::vpszGetComputedColumnExpression>::Call),
      SlotOf(&Forward<&I::vbComputedColumnPersist>::Call),
      SlotOf(&Forward<&I::vbIsComputedColumnExpressionUnicode>::Call),  // 61
  };
  for (int i = 0; i < 62; ++i) table[i] = slots[i];
  return table;
}

// The host's item for an item the driver's description handed out with one
// reference (which the host's item keeps, or which is given back when there
// is one already); null for null.
inline Item* Take(Description* description, IGVItemDescription* server) {
  if (server == nullptr) return nullptr;
  auto found = description->items->find(server);
  if (found != description->items->end()) {
    server->nExternalRelease();
    return found->second;
  }
  Item* item = new Item{ItemSlots(), description, server, -1};
  description->items->emplace(server, item);
  // A key's components are answered by the host's items too.
  for (int n = 1; n <= server->nGetNumComponents(); ++n) Take(description, server->piGetItemComponent(n));
  return item;
}

inline int DiskSize(Description* self) { return self->diskSize; }
inline IGVItemDescription* ItemByName(Description* self, const wchar_t* name) {
  return Lend(self, self->server->piGVGetItem(name));
}
inline IGVItemDescription* ItemByNumber(Description* self, int n) {
  return n < 0 || n >= self->server->nGetNumItems() ? nullptr : Lend(self, self->server->piGVGetItem(n));
}
inline IGVItemDescription* Key(Description* self, int n) { return Lend(self, *self->keys, n); }
inline IGVItemDescription* Memo(Description* self, int n) { return Lend(self, *self->memos, n); }
inline IGVItemDescription* Best(Description* self) { return Lend(self, self->server->piGetBestParseItemDesc()); }

inline void* const* DescriptionSlots() {
  using D = IGVDataSourceDescription;
  void** table = new void*[40];
  void* const slots[30] = {
      SlotOf(&Version<Description, &IGVVersion::nGetVersion>), SlotOf(&Version<Description, &IGVVersion::nGetCompatSince>),
      SlotOf(&Version<Description, &IGVVersion::nGetGVVersion>), SlotOf(&Version<Description, &IGVVersion::nGetGVCompatSince>),
      SlotOf(&Nothing),  // 4
      SlotOf(&AddRef), SlotOf(&Release), SlotOf(&Forward<&D::pszGetLogicalName>::Call),
      SlotOf(&Forward<&D::pszGetPhysicalName>::Call), SlotOf(&Forward<&D::pszGetDefaultDirectory>::Call),
      SlotOf(&DiskSize), SlotOf(&Nothing),  // 11
      SlotOf(&Forward<&D::nGetNumItems>::Call), SlotOf(&Forward<&D::nGetNumKeys>::Call),
      SlotOf(&Forward<&D::nGetNumMemos>::Call), SlotOf(&Forward<&D::nGetNumItemPhysicallyInFic>::Call),  // 15
      SlotOf(&ItemByName), SlotOf(&ItemByNumber), SlotOf(&Key), SlotOf(&Memo),
      SlotOf(&Forward<&D::eGetGVSubDataType>::Call), SlotOf(&Forward<&D::pszGetDBTableName>::Call),
      SlotOf(&Best), SlotOf(&Forward<&D::pszGetExtendedInfo>::Call),
      SlotOf(&Forward<&D::pszGetType>::Call), SlotOf(&Forward<&D::pszGetOwner>::Call),  // 25
      SlotOf(&Forward<&D::pszGetDefaultDatabase>::Call), SlotOf(&Forward<&D::pszGetExtension>::Call),
      SlotOf(&Forward<&D::pszGetCaption>::Call), SlotOf(&Forward<&D::bGetNullSupported>::Call),  // 29
  };
  for (int i = 0; i < 40; ++i) table[i] = i < 30 ? slots[i] : SlotOf(&Nothing);
  return table;
}

// The host's description over `server` (the driver's description of the
// server's table), with one external reference; the server's description
// gets one reference of its own. Null when `server` is null.
inline IGVDataSourceDescription* LaidOutDescription(IGVDataSourceDescription* server) {
  if (server == nullptr) return nullptr;
  server->ExternalAddRef();
  auto* description = new Description{DescriptionSlots(), server, 1, 0, new std::map<IGVItemDescription*, Item*>,
                                      new std::vector<Item*>, new std::vector<Item*>};
  int offset = 0;
  for (int i = 0; i < server->nGetNumItems(); ++i) {
    Item* item = Take(description, server->piGVGetItem(i));
    if (item == nullptr) continue;
    item->offset = offset;
    offset += item->server->nGetTotalSize();
    if (!item->server->bIsComposedKey()) description->diskSize += item->server->nGetTotalSize();
  }
  for (int i = 0; i < server->nGetNumKeys(); ++i) description->keys->push_back(Take(description, server->piGVGetKey(i)));
  for (int i = 0; i < server->nGetNumMemos(); ++i)
    description->memos->push_back(Take(description, server->piGVGetMemo(i)));
  return reinterpret_cast<IGVDataSourceDescription*>(description);
}

}  // namespace cslots
