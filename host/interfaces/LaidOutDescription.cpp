/*
 * Wraps a driver's data source description so that the host sees its own layout: an item of the
 * record gets an offset made by adding up the sizes of the items before it, while names and types
 * are forwarded. Host items are kept in a map keyed by the driver's item pointer, so one driver
 * item has one host item, whether it is reached as an item, a key, a memo or a component.
 * References to the description and to the items lent from it share one count, held by the
 * description. The last release destroys the items first and then lets the driver's description
 * go.
 */
#include <ovhost/LaidOutDescription.h>

#include <ov/IGVDataSourceDescription.h>
#include <ov/IGVItemDescription.h>

#include <map>
#include <memory>
#include <vector>

namespace ovhost {

namespace {

class HostDescription;

// One item of the host's description: the driver's item with the host's
// offset.
class HostItem final : public IGVItemDescription {
 public:
  // Takes over the one reference the caller holds on the driver's item; the destructor gives it
  // back. Copying is deleted because two copies would release the same reference twice.
  HostItem(HostDescription* owner, IGVItemDescription* server) : owner_(owner), server_(server) {}
  ~HostItem() { server_->nExternalRelease(); }
  HostItem(const HostItem&) = delete;
  HostItem& operator=(const HostItem&) = delete;

  void SetOffset(int offset) { offset_ = offset; }

  int nGetVersion() override { return server_->nGetVersion(); }
  int nGetCompatSince() override { return server_->nGetCompatSince(); }
  int nGetGVVersion() override { return server_->nGetGVVersion(); }
  int nGetGVCompatSince() override { return server_->nGetGVCompatSince(); }
  void GVVersion_EmptySlot_3() override {}

  // An item has no count of its own. A reference to it is a reference to the whole description, so
  // an item in use keeps its siblings and its owner alive.
  void ExternalAddRef() override;
  // May destroy the owner and this item with it, so the item must not be touched after the last
  // release.
  int nExternalRelease() override;
  const wchar_t* pszGetName() override { return server_->pszGetName(); }
  int nGetDimension() override { return server_->nGetDimension(); }
  int nGetItemSize() override { return server_->nGetItemSize(); }
  int nGetLogicalSize(int element) override { return server_->nGetLogicalSize(element); }
  int nGetTotalSize() override { return server_->nGetTotalSize(); }
  eGV_ITEMTYPE eGVGetItemType() override { return server_->eGVGetItemType(); }
  int nGetPhysicalIndice() override { return server_->nGetPhysicalIndice(); }
  int bIsKey() override { return server_->bIsKey(); }
  int bMemo() override { return server_->bMemo(); }
  int bMemoText() override { return server_->bMemoText(); }
  int bMemoBinary() override { return server_->bMemoBinary(); }
  int bNumerical() override { return server_->bNumerical(); }
  int bLiteral() override { return server_->bLiteral(); }
  int nGetKeyIndice() override { return server_->nGetKeyIndice(); }
  int nGetNumComponents() override { return server_->nGetNumComponents(); }
  int bPrimary() override { return server_->bPrimary(); }
  int bUnique() override { return server_->bUnique(); }
  int bDuplicates() override { return server_->bDuplicates(); }
  int bIsComposedKey() override { return server_->bIsComposedKey(); }
  int bGetAscendant(int component) override { return server_->bGetAscendant(component); }
  int bGetDescendant(int component) override { return server_->bGetDescendant(component); }
  int bGetIgnoreCase(int component) override { return server_->bGetIgnoreCase(component); }
  int bGetIgnorePunctuation(int component) override { return server_->bGetIgnorePunctuation(component); }
  int bGetIgnoreAccent(int component) override { return server_->bGetIgnoreAccent(component); }
  IGVItemDescription* piGetItemComponent(int n) override;
  int nGetOffset(int element) override {
    // An array element lies at its item's offset plus whole item sizes: offset 8, item size 4 and
    // element 2 give 16. A negative element is taken as element 0 and gives 8. An item outside the
    // record answers -1 whatever the element.
    return offset_ < 0 ? -1 : offset_ + (element < 0 ? 0 : element) * server_->nGetItemSize();
  }
  CAny* pclGetDefaultValue(int element) override { return server_->pclGetDefaultValue(element); }
  const wchar_t* pszGetExtendedInfo() override { return server_->pszGetExtendedInfo(); }
  const wchar_t* pszGetCaption() override { return server_->pszGetCaption(); }
  const wchar_t* pszGetDBType() override { return server_->pszGetDBType(); }
  const wchar_t* pszGetXBaseIndexPath() override { return server_->pszGetXBaseIndexPath(); }
  const wchar_t* pszGetXBaseKeyExpression() override { return server_->pszGetXBaseKeyExpression(); }
  int nGetIntegerPart() override { return server_->nGetIntegerPart(); }
  int nGetDecimalPart() override { return server_->nGetDecimalPart(); }
  const wchar_t* pszGetNameInSource() override { return server_->pszGetNameInSource(); }
  const wchar_t* pszGetSourceName() override { return server_->pszGetSourceName(); }
  int nGetKeySize() override { return server_->nGetKeySize(); }
  void SetKeySize(int size) override { server_->SetKeySize(size); }
  int nGetComponentKeySize(int component) override { return server_->nGetComponentKeySize(component); }
  void SetComponentKeySize(int component, int size) override { server_->SetComponentKeySize(component, size); }
  int bUpdatable() override { return server_->bUpdatable(); }
  void SetUpdatable(int updatable) override { server_->SetUpdatable(updatable); }
  IGVLink* piGetPrimaryLink() override { return server_->piGetPrimaryLink(); }
  IGVLink* piGetForeignLink(int n) override { return server_->piGetForeignLink(n); }
  int nGetNumForeignLink() override { return server_->nGetNumForeignLink(); }
  const wchar_t* pszGetUnicodeLocale() override { return server_->pszGetUnicodeLocale(); }
  int vbConstraintNullAllowed() override { return server_->vbConstraintNullAllowed(); }
  IEnumerationVM* vpiGetEnumerationVM() override { return server_->vpiGetEnumerationVM(); }
  ICombinaisonVM* vpiGetCombinaisonVM() override { return server_->vpiGetCombinaisonVM(); }
  int vbGetDefaultExpression(int element, const wchar_t** expression, int* kind) override {
    return server_->vbGetDefaultExpression(element, expression, kind);
  }
  int vbIsComputedColumnAll() override { return server_->vbIsComputedColumnAll(); }
  const wchar_t* vpszGetComputedColumnExpression() override { return server_->vpszGetComputedColumnExpression(); }
  int vbComputedColumnPersist() override { return server_->vbComputedColumnPersist(); }
  int vbIsComputedColumnExpressionUnicode() override { return server_->vbIsComputedColumnExpressionUnicode(); }

 private:
  // Not counted: the owner holds this item, and a counted reference back would keep the owner from
  // ever reaching zero.
  HostDescription* owner_;
  IGVItemDescription* server_;  // one external reference
  int offset_ = -1;
};

class HostDescription final : public IGVDataSourceDescription {
 public:
  explicit HostDescription(IGVDataSourceDescription* server) : server_(server) {
    server_->ExternalAddRef();
    // The items in record order, laid out; then the keys and memos, which
    // are items already (a key the item list lacks gets an item of its
    // own, outside the record).
    int offset = 0;
    for (int i = 0; i < server_->nGetNumItems(); ++i) {
      HostItem* item = Take(server_->piGVGetItem(i));
      if (item == nullptr) continue;
      // Take may have met this item earlier, as a component of a composed key listed before it;
      // the offset is then set on that same object.
      item->SetOffset(offset);
      offset += item->nGetTotalSize();
      // A composed key gets an offset and moves the running offset on, but is left out of the disk
      // record size. With items of 4 and 10 bytes followed by a composed key of 14, the offsets
      // are 0, 4 and 14 and the disk size is 14.
      if (!item->bIsComposedKey()) diskSize_ += item->nGetTotalSize();
    }
    // Null entries are stored too, so that an index here stays the driver's index.
    for (int i = 0; i < server_->nGetNumKeys(); ++i) keys_.push_back(Take(server_->piGVGetKey(i)));
    for (int i = 0; i < server_->nGetNumMemos(); ++i) memos_.push_back(Take(server_->piGVGetMemo(i)));
  }
  ~HostDescription() {
    // The items must go before the driver's description, since each gives back a reference on one
    // of its items. Left to the member destructors, they would go after the release below.
    items_.clear();
    server_->nExternalRelease();
  }
  HostDescription(const HostDescription&) = delete;
  HostDescription& operator=(const HostDescription&) = delete;

  // The host's item for an item the server's description handed out with
  // one reference (which the host's item keeps, or which is given back
  // when there is one already); null for null.
  HostItem* Take(IGVItemDescription* server) {
    if (server == nullptr) return nullptr;
    auto found = items_.find(server);
    if (found != items_.end()) {
      // The host's item already holds a reference from the first time, so the new one is surplus.
      server->nExternalRelease();
      return found->second.get();
    }
    // The map owns the item through a pointer, so its address stays the same as the map grows;
    // keys_ and memos_ rely on that.
    HostItem* item = items_.emplace(server, std::make_unique<HostItem>(this, server)).first->second.get();
    // A key's components are answered by the host's items too.
    for (int n = 1; n <= item->nGetNumComponents(); ++n) Take(server->piGetItemComponent(n));
    return item;
  }
  // The host's item for `server` with one reference more; null for null.
  IGVItemDescription* Lend(IGVItemDescription* server) {
    HostItem* item = Take(server);
    // The reference the driver handed out stays with Take; the caller gets one on the description
    // instead.
    if (item != nullptr) ExternalAddRef();
    return item;
  }
  IGVItemDescription* Lend(const std::vector<HostItem*>& items, int n) {
    if (n < 0 || static_cast<size_t>(n) >= items.size() || items[static_cast<size_t>(n)] == nullptr) return nullptr;
    ExternalAddRef();
    return items[static_cast<size_t>(n)];
  }

  int nGetVersion() override { return server_->nGetVersion(); }
  int nGetCompatSince() override { return server_->nGetCompatSince(); }
  int nGetGVVersion() override { return server_->nGetGVVersion(); }
  int nGetGVCompatSince() override { return server_->nGetGVCompatSince(); }
  void GVVersion_EmptySlot_3() override {}

  void ExternalAddRef() override { ++count_; }
  int nExternalRelease() override {
    const int left = --count_;
    if (left == 0) delete this;
    return left;
  }
  const wchar_t* pszGetLogicalName() override { return server_->pszGetLogicalName(); }
  const wchar_t* pszGetPhysicalName() override { return server_->pszGetPhysicalName(); }
  const wchar_t* pszGetDefaultDirectory() override { return server_->pszGetDefaultDirectory(); }
  int nGetDiskRecordSize() override { return diskSize_; }
  int nGetNumItems() override { return server_->nGetNumItems(); }
  int nGetNumKeys() override { return server_->nGetNumKeys(); }
  int nGetNumMemos() override { return server_->nGetNumMemos(); }
  int nGetNumItemPhysicallyInFic() override { return server_->nGetNumItemPhysicallyInFic(); }
  IGVItemDescription* piGVGetItem(const wchar_t* name) override { return Lend(server_->piGVGetItem(name)); }
  IGVItemDescription* piGVGetItem(int n) override {
    return n < 0 || n >= server_->nGetNumItems() ? nullptr : Lend(server_->piGVGetItem(n));
  }
  IGVItemDescription* piGVGetKey(int n) override { return Lend(keys_, n); }
  IGVItemDescription* piGVGetMemo(int n) override { return Lend(memos_, n); }
  int eGetGVSubDataType() override { return server_->eGetGVSubDataType(); }
  const wchar_t* pszGetDBTableName() override { return server_->pszGetDBTableName(); }
  IGVItemDescription* piGetBestParseItemDesc() override { return Lend(server_->piGetBestParseItemDesc()); }
  const wchar_t* pszGetExtendedInfo() override { return server_->pszGetExtendedInfo(); }
  const wchar_t* pszGetType() override { return server_->pszGetType(); }
  const wchar_t* pszGetOwner() override { return server_->pszGetOwner(); }
  const wchar_t* pszGetDefaultDatabase() override { return server_->pszGetDefaultDatabase(); }
  const wchar_t* pszGetExtension() override { return server_->pszGetExtension(); }
  const wchar_t* pszGetCaption() override { return server_->pszGetCaption(); }
  int bGetNullSupported() override { return server_->bGetNullSupported(); }

 private:
  IGVDataSourceDescription* server_;
  std::map<IGVItemDescription*, std::unique_ptr<HostItem>> items_;
  std::vector<HostItem*> keys_, memos_;
  int diskSize_ = 0;
  // Starts at 1, the reference of whoever created the description.
  int count_ = 1;
};

void HostItem::ExternalAddRef() { owner_->ExternalAddRef(); }
int HostItem::nExternalRelease() { return owner_->nExternalRelease(); }
// The components were taken together with the item, so a component already known is found again
// and only the owner's count goes up.
IGVItemDescription* HostItem::piGetItemComponent(int n) { return owner_->Lend(server_->piGetItemComponent(n)); }

}  // namespace

// The caller receives one reference and ends it with nExternalRelease; it still owns its own
// reference on "server".
IGVDataSourceDescription* LaidOutDescription(IGVDataSourceDescription* server) {
  return server != nullptr ? new HostDescription(server) : nullptr;
}

}  // namespace ovhost
