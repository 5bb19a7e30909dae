// The description of one item (column) of a table or query, as the host
// reads it.
//
// The host holds an item description through its external count (slots 5
// and 6); every operation that hands out another item description adds one
// external reference that the caller gives back with nExternalRelease.
// Texts stay valid while the description lives and is not changed. Slot
// order is the contract: never reorder, never add a virtual destructor.
#pragma once

#include <ov/GVItemType.h>
#include <ov/IGVVersion.h>

class CAny;
class IEnumerationVM;
class ICombinaisonVM;
class IGVLink;

// Key flags of an item (16 bits).
enum : unsigned short {
  GV_KEY_PRIMARY = 0x8000,
  GV_KEY_UNIQUE = 0x4000,
  GV_KEY_DUPLICATES = 0x2000,
  GV_KEY_COMPOSED = 0x1000,
  GV_KEY_ASCENDING = 0x800,
  GV_KEY_DESCENDING = 0x400,
  GV_KEY_IGNORECASE = 0x80,
  GV_KEY_IGNOREPUNCTUATION = 0x40,
  GV_KEY_IGNOREACCENT = 0x20,
  GV_KEY_ANYKEY = GV_KEY_PRIMARY | GV_KEY_UNIQUE | GV_KEY_DUPLICATES | GV_KEY_COMPOSED,
};

class IGVItemDescription : public IGVVersion {
 public:
  virtual void ExternalAddRef() = 0;                        // 5
  virtual int nExternalRelease() = 0;                       // 6
  virtual const wchar_t* pszGetName() = 0;                  // 7
  virtual int nGetDimension() = 0;                          // 8
  // Bytes of one element in the host-layout record.
  virtual int nGetItemSize() = 0;                           // 9
  // Characters of a text, bytes of a binary, else the element size; for
  // one element, or for all of them with -1.
  virtual int nGetLogicalSize(int element) = 0;             // 10
  virtual int nGetTotalSize() = 0;                          // 11
  virtual eGV_ITEMTYPE eGVGetItemType() = 0;                // 12
  // The item's place in the record, and its NULL bit.
  virtual int nGetPhysicalIndice() = 0;                     // 13
  virtual int bIsKey() = 0;                                 // 14
  virtual int bMemo() = 0;                                  // 15
  virtual int bMemoText() = 0;                              // 16
  virtual int bMemoBinary() = 0;                            // 17
  virtual int bNumerical() = 0;                             // 18
  virtual int bLiteral() = 0;                               // 19
  virtual int nGetKeyIndice() = 0;                          // 20
  virtual int nGetNumComponents() = 0;                      // 21
  virtual int bPrimary() = 0;                               // 22
  virtual int bUnique() = 0;                                // 23
  virtual int bDuplicates() = 0;                            // 24
  virtual int bIsComposedKey() = 0;                         // 25
  // The sort and comparison readers take a component number (-1: the
  // whole key) that this implementation does not look at.
  virtual int bGetAscendant(int component) = 0;             // 26
  virtual int bGetDescendant(int component) = 0;            // 27
  virtual int bGetIgnoreCase(int component) = 0;            // 28
  virtual int bGetIgnorePunctuation(int component) = 0;     // 29
  virtual int bGetIgnoreAccent(int component) = 0;          // 30
  // Component n of a composite key, counted from 1, with one external
  // reference; null outside 1 to nGetNumComponents().
  virtual IGVItemDescription* piGetItemComponent(int n) = 0;  // 31
  // Offset of element n in the record's value area.
  virtual int nGetOffset(int element) = 0;                  // 32
  virtual void EmptySlot137() {}                            // 33
  virtual CAny* pclGetDefaultValue(int element) = 0;        // 34
  virtual const wchar_t* pszGetExtendedInfo() = 0;          // 35
  virtual const wchar_t* pszGetCaption() = 0;               // 36
  // The SQL type text of the column.
  virtual const wchar_t* pszGetDBType() = 0;                // 37
  virtual const wchar_t* pszGetXBaseIndexPath() = 0;        // 38
  virtual const wchar_t* pszGetXBaseKeyExpression() = 0;    // 39
  virtual int nGetIntegerPart() = 0;                        // 40
  virtual int nGetDecimalPart() = 0;                        // 41
  virtual const wchar_t* pszGetNameInSource() = 0;          // 42
  virtual const wchar_t* pszGetSourceName() = 0;            // 43
  virtual int nGetKeySize() = 0;                            // 44
  virtual void SetKeySize(int size) = 0;                    // 45
  virtual int nGetComponentKeySize(int component) = 0;      // 46
  virtual void SetComponentKeySize(int component, int size) = 0;  // 47
  virtual int bUpdatable() = 0;                             // 48
  virtual void SetUpdatable(int updatable) = 0;             // 49
  virtual IGVLink* piGetPrimaryLink() = 0;                  // 50
  virtual IGVLink* piGetForeignLink(int n) = 0;             // 51
  virtual int nGetNumForeignLink() = 0;                     // 52
  virtual const wchar_t* pszGetUnicodeLocale() = 0;         // 53
  virtual int vbConstraintNullAllowed() = 0;                // 54
  // The host objects the item holds; no reference is added.
  virtual IEnumerationVM* vpiGetEnumerationVM() = 0;        // 55
  virtual ICombinaisonVM* vpiGetCombinaisonVM() = 0;        // 56
  // 0 when the item has no default expression; else 1 with the expression
  // (valid while the item lives) and its kind.
  virtual int vbGetDefaultExpression(int element, const wchar_t** expression, int* kind) = 0;  // 57
  virtual int vbIsComputedColumnAll() = 0;                  // 58
  virtual const wchar_t* vpszGetComputedColumnExpression() = 0;  // 59
  virtual int vbComputedColumnPersist() = 0;                // 60
  virtual int vbIsComputedColumnExpressionUnicode() = 0;    // 61

 protected:
  ~IGVItemDescription() = default;
};
