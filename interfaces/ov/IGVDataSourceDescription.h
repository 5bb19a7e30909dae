// The description of a table or query, as the host reads it: names, the
// items in record order, the keys in key order, the memo items, the record
// size and the default browse item.
//
// The host holds a description through its external count (slots 5 and 6).
// Every operation that hands out an item description adds one external
// reference that the caller gives back with the item's nExternalRelease.
// Texts stay valid while the description lives. Slot order is the contract:
// never reorder (the two piGVGetItem overloads stay in this order), never
// add a virtual destructor.
#pragma once

#include <ov/IGVVersion.h>

class IGVItemDescription;

class IGVDataSourceDescription : public IGVVersion {
 public:
  virtual void ExternalAddRef() = 0;                          // 5
  virtual int nExternalRelease() = 0;                         // 6
  virtual const wchar_t* pszGetLogicalName() = 0;             // 7
  virtual const wchar_t* pszGetPhysicalName() = 0;            // 8
  virtual const wchar_t* pszGetDefaultDirectory() = 0;        // 9
  // Bytes of a record's value area (composite keys excluded).
  virtual int nGetDiskRecordSize() = 0;                       // 10
  virtual void EmptySlot44() {}                               // 11
  virtual int nGetNumItems() = 0;                             // 12
  virtual int nGetNumKeys() = 0;                              // 13
  virtual int nGetNumMemos() = 0;                             // 14
  virtual int nGetNumItemPhysicallyInFic() = 0;               // 15
  // The item of that name (ignoring case and accents); null when none.
  virtual IGVItemDescription* piGVGetItem(const wchar_t* name) = 0;  // 16
  // Item, key or memo n, from 0; null outside the array.
  virtual IGVItemDescription* piGVGetItem(int n) = 0;         // 17
  virtual IGVItemDescription* piGVGetKey(int n) = 0;          // 18
  virtual IGVItemDescription* piGVGetMemo(int n) = 0;         // 19
  virtual int eGetGVSubDataType() = 0;                        // 20
  virtual const wchar_t* pszGetDBTableName() = 0;             // 21
  // The item the host browses by default; null without items.
  virtual IGVItemDescription* piGetBestParseItemDesc() = 0;   // 22
  virtual const wchar_t* pszGetExtendedInfo() = 0;            // 23
  virtual const wchar_t* pszGetType() = 0;                    // 24
  virtual const wchar_t* pszGetOwner() = 0;                   // 25
  virtual const wchar_t* pszGetDefaultDatabase() = 0;         // 26
  virtual const wchar_t* pszGetExtension() = 0;               // 27
  virtual const wchar_t* pszGetCaption() = 0;                 // 28
  virtual int bGetNullSupported() = 0;                        // 29
  // Reserved; do nothing.
  virtual void EmptySlot136() {}                              // 30
  virtual void EmptySlot137() {}
  virtual void EmptySlot138() {}
  virtual void EmptySlot139() {}
  virtual void EmptySlot140() {}
  virtual void EmptySlot141() {}
  virtual void EmptySlot142() {}
  virtual void EmptySlot143() {}
  virtual void EmptySlot144() {}
  virtual void EmptySlot145() {}                              // 39

 protected:
  ~IGVDataSourceDescription() = default;
};
