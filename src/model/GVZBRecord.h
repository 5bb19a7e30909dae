// CGVZBRecord: one record in the host database engine's own record layout.
//
// One byte block: a NULL-flag field of one bit per physical item (item p
// owns bit 7 - p % 8 of byte p / 8, set when a value is present), then the
// value area, where element e of an item starts at the item's offset plus e
// element sizes (the data source description lays the items out). The host
// exchanges records in this layout, the columns read and write their items
// in it, and the record cache keeps records as their byte blocks.
//
// Encodings of one element of size s, by item type:
//   texts, DATE6, DATE8, HEURE  ANSI text, at most s - 1 bytes, NUL padded
//   BINAIRE                     u16 byte count n (n <= s - 2), the bytes, zeros
//   UNICODE                     UTF-16LE units (characters above U+FFFF as
//                               pairs, never split), at least one zero unit
//   memos                       8-byte slot: all 0xFF when NULL, 0 when set
//   DECIMAL                     the decimal's digit form (GVDecimalBytes.h)
//   ENUMERATION, COMBINAISON    what the item's host object writes
//   DATETIME                    u8 day, u8 month, u16 year, i32 milliseconds
//   others                      the host value's bytes (integers, reals,
//                               currency 10 bytes, duration 8, char 1)
// Every text keeps its terminator. An item whose physical index is outside
// the flag field has no NULL bit: it reads as present, and its NULL only
// zeroes its bytes. Addresses outside the value area are never read or
// written: such an element reads as null and writes do nothing.
//
// Failures: a value that cannot be converted for an item is refused (0)
// and the item left as it was; with an error object given, user error 53
// is recorded (or the host object's own error for an enumeration or a
// combination). Nothing here throws.
//
// Object layout (a host reads these fields directly): after the virtual
// table pointer, in this order at natural alignment, the internal and the
// external count, the block length, the block, the item count, the value
// area, the flag field size and the NULL flags (the block's start, moved
// with the block). 64-bit: offsets 8, 12, 16, 24, 32, 40, 48, 56, size 64;
// 32-bit: 4, 8, 12, 16, 20, 24, 28, 32, size 36. Never reorder them.
//
// Ownership: the block is owned. The internal count belongs to the
// record's owners (records and record values), the external one to the
// host, which takes a reference with the table's bGetRecord; the record is
// deleted when both reach 0 (AddRef, g_Release, and the host's own release
// through its counts and the deleting destructor). The record's own
// operations never touch the counts.
// Concurrency: none; callers hold the process-wide lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/WinTypes.h"

class CAny;
class CGVError;
class CGVItemDescription;
class IGVDataSourceDescription;
class IGVItemDescription;
template <typename T>
class CXYString;

class CGVZBRecord {
 public:
  // Size of the serialised header: block length, item count, flag size.
  static constexpr uint32_t kSerializeHeaderSize = 12;

  CGVZBRecord() = default;
  CGVZBRecord(const CGVZBRecord&) = delete;
  CGVZBRecord& operator=(const CGVZBRecord&) = delete;
  virtual ~CGVZBRecord();

  // ---- Overridable forms of the operations below (this slot order) ----
  virtual CGVZBRecord* vpclGetClone() { return pclGetClone(); }
  virtual void vSetValues(const void* bytes, uint32_t n) { SetValues(bytes, n); }
  virtual uint8_t* vpbyGetItemValue(IGVItemDescription* item, int element) { return pbyGetItemValue(item, element); }
  virtual const uint8_t* vpbyGetItemValue(IGVItemDescription* item, int element) const {
    return pbyGetItemValue(item, element);
  }
  virtual void vSetItemValue(IGVItemDescription* item, const void* bytes, uint32_t n, int element) {
    SetItemValue(item, bytes, n, element);
  }
  virtual BOOL vSetItemValue(IGVItemDescription* item, const CAny* value, int element, CGVError* error) {
    return SetItemValue(item, value, element, error);
  }
  virtual BOOL vGetItemValue(CAny* value, IGVItemDescription* item, int element, CGVError* error) {
    return GetItemValue(value, item, element, error);
  }
  virtual void vGetItemValue(void* destination, IGVItemDescription* item, int element) {
    GetItemValue(destination, item, element);
  }
  virtual void vSetItemValueDefined(IGVItemDescription* item, bool defined, int element) {
    SetItemValueDefined(item, defined, element);
  }
  virtual BOOL vbItemValueDefined(IGVItemDescription* item, int element) { return bItemValueDefined(item, element); }

  // ---- Layout ----
  // Sizes the record for `description` with every item NULL; init type 1
  // then writes the items' default values. False when the block cannot be
  // allocated (the record is then empty).
  BOOL bInit(IGVDataSourceDescription* description, int initType);
  uint8_t* pbyGetValues() { return m_pbyValues; }
  const uint8_t* pbyGetValues() const { return m_pbyValues; }
  uint8_t* pbyGetNullValuesFlags() { return m_pbyNullValuesFlags; }
  uint32_t nGetFlagFieldSize() const { return m_nFlagFieldSize; }
  uint32_t nGetBlockLength() const { return m_nBlockLength; }
  uint32_t nGetItemCount() const { return m_nItemCount; }
  // Bytes of the value area.
  uint32_t nGetValuesSize() const { return m_nBlockLength - m_nFlagFieldSize; }

  // ---- NULL flags (per item; the element only chooses what is zeroed) ----
  BOOL bItemValueDefined(IGVItemDescription* item, int element) const;
  // The same for a caller that holds the item's physical index already.
  BOOL bItemValueDefinedAt(int index) const {
    if (index < 0 || static_cast<uint32_t>(index) >= m_nItemCount) return TRUE;
    return (m_pbyBlock[static_cast<uint32_t>(index) / 8] & (0x80u >> (index % 8))) != 0;
  }
  // NULL clears the item's bit and zeroes element `element` (the whole item
  // for a negative one); a memo's slot becomes all 0xFF. Not NULL sets the
  // bit; a memo's slot becomes 0; other items keep their bytes.
  void SetItemValueDefined(IGVItemDescription* item, bool defined, int element);
  // The same for a caller that holds the item's physical index already.
  void SetItemValueDefinedAt(IGVItemDescription* item, int index, bool defined, int element);
  // Where SetItemValueDefinedAt writes for an item: its flag bit (none for
  // an index outside the flag field) and the memo slot or element bytes.
  // Valid while the block lives.
  struct SDefinedPlace {
    uint8_t* flags = nullptr;
    uint8_t mask = 0;
    bool memo = false;
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
  };
  void GetDefinedPlace(IGVItemDescription* item, int index, int element, SDefinedPlace* place) const;
  // Inline: every value of every fetched row sets its item's state.
  static void g_SetDefinedAt(const SDefinedPlace& place, bool defined) {
    if (place.flags != nullptr)
      *place.flags = static_cast<uint8_t>(defined ? (*place.flags | place.mask) : (*place.flags & ~place.mask));
    if (place.bytes == nullptr) return;
    // A memo's slot tells whether it holds a value (a slot of the full 8
    // bytes in one store); other items keep their bytes unless NULL.
    if (place.memo && place.size == 8) {
      const uint64_t slot = defined ? 0 : ~uint64_t{0};
      std::memcpy(place.bytes, &slot, sizeof slot);
    } else if (place.memo) {
      std::memset(place.bytes, defined ? 0 : 0xFF, place.size);
    } else if (!defined) {
      std::memset(place.bytes, 0, place.size);
    }
  }
  // Items[i] NULL or not by defined[i], with the given physical indexes.
  void SetTabItemValueDefined(IGVItemDescription** items, int count, const int* physicalIndexes,
                              const bool* defined);

  // ---- Raw bytes ----
  // The address of the element (element 0 for a negative one); null when
  // the item does not lie inside the value area.
  uint8_t* pbyGetItemValue(IGVItemDescription* item, int element);
  const uint8_t* pbyGetItemValue(IGVItemDescription* item, int element) const;
  // The same for a caller that holds the item as the driver's own class
  // already: `own` is g_pclOwnItem(item). `size`, when not null, receives
  // the element's size (the whole item's for a negative element).
  const uint8_t* pbyGetItemValueOf(IGVItemDescription* item, CGVItemDescription* own, int element,
                                   uint32_t* size = nullptr) const;
  // Whether `size` bytes from element 0 of an item differ between this
  // record and `other`: what comparing pbyGetItemValueOf(item, own, 0) of
  // both gives; false when either address is null. Records of one value
  // area size place the element alike, so it is found once.
  bool bItemBytesDiffer(const CGVZBRecord* other, IGVItemDescription* item, CGVItemDescription* own,
                        size_t size) const;
  // Copies the element's bytes (the whole item's for a negative element).
  void GetItemValue(void* destination, IGVItemDescription* item, int element) const;
  // Writes `n` bytes by the item's encoding (the flag is not touched).
  // Wide text is given as the platform's wide characters, `n` in bytes.
  void _SetItemValue(IGVItemDescription* item, const void* bytes, uint32_t n, int element);
  // The same, then the item is marked not NULL.
  void SetItemValue(IGVItemDescription* item, const void* bytes, uint32_t n, int element);

  // ---- Host values ----
  // Writes a host value converted to the item's host type; a NULL value or
  // one without type marks the item NULL.
  BOOL SetItemValue(IGVItemDescription* item, const CAny* value, int element, CGVError* error = nullptr);
  // An integer into an item whose host type is an integer one (I1 to I8,
  // UI1 to UI8) and holds it: what SetItemValue does with the value as an I8
  // (a UI8 above the signed range), without the host's cast. False, nothing
  // written, for any other item, a value outside the type or an element
  // outside the value area: SetItemValue answers those.
  bool bSetItemInteger(IGVItemDescription* item, uint64_t value, int element);
  // Reads the element into a host value (the NULL flag is not looked at).
  BOOL GetItemValue(CAny* value, IGVItemDescription* item, int element, CGVError* error = nullptr) const;

  // ---- Whole record ----
  // Copies min(n, value area) bytes into the value area and marks every
  // item present.
  void SetValues(const void* bytes, uint32_t n);
  // Copies another record of the same block length over this one; false
  // (nothing copied) for another layout. Inline: every row read is copied.
  BOOL Copy(const CGVZBRecord* other) {
    bool unused = false;
    return CopyComparing(other, false, &unused);
  }
  // bEquals(other) when `compare` (false otherwise) into *equal, then
  // Copy(other): both answers, the layout looked at once. Inline: every
  // one-row move compares the row with the row before and keeps it.
  BOOL CopyComparing(const CGVZBRecord* other, bool compare, bool* equal) {
    *equal = false;
    if (other == nullptr || other->m_nBlockLength != m_nBlockLength || other->m_nFlagFieldSize != m_nFlagFieldSize) {
      return FALSE;
    }
    if (other == this) {
      *equal = compare;
      return TRUE;
    }
    if (compare && other->m_nItemCount == m_nItemCount) *equal = _bSameItems(other);
    if (m_nBlockLength > 0) std::memcpy(m_pbyBlock, other->m_pbyBlock, m_nBlockLength);
    return TRUE;
  }
  // A new record with a copy of the block; null when it cannot be made.
  CGVZBRecord* pclGetClone() const;
  // Same lengths, same values, same flags of the items (unused flag bits
  // are not compared).
  BOOL bEquals(const CGVZBRecord* other) const {
    if (other == nullptr) return FALSE;
    if (other == this) return TRUE;
    if (other->m_nBlockLength != m_nBlockLength || other->m_nFlagFieldSize != m_nFlagFieldSize ||
        other->m_nItemCount != m_nItemCount) {
      return FALSE;
    }
    return _bSameItems(other) ? TRUE : FALSE;
  }

  // ---- Serialised form: block length, item count, flag size, block ----
  uint32_t nGetSerializeSize() const { return m_nBlockLength + kSerializeHeaderSize; }
  uint32_t nGetSerializeValuesOffset() const { return m_nFlagFieldSize + kSerializeHeaderSize; }
  // False (nothing written) when `n` is below nGetSerializeSize().
  BOOL Serialize(void* destination, uint32_t n) const;
  // Rebuilds the record from a serialised form of `n` bytes; the value area,
  // or null (record unchanged) when the form is not a valid one or the
  // block cannot be allocated.
  uint8_t* Deserialize(const void* bytes, uint32_t n);

  // ---- Counts ----
  // One more reference of an owner, or of the host.
  void AddRef() { ++m_nRefCount; }
  void ExternalAddRef() { ++m_nExternalRefCount; }
  // Gives back one reference of an owner (internal) or of the host
  // (external); the record is deleted when both counts are then 0. A count
  // already at 0 is left as it is (nothing deleted). Null does nothing.
  static void g_Release(CGVZBRecord* record);
  static void g_ExternalRelease(CGVZBRecord* record);

  // The owners' and the host's counts.
  int m_nRefCount = 0;
  int m_nExternalRefCount = 0;

 private:
  // bEquals' comparison of the flags and the values, for another record of
  // the same lengths and item count.
  bool _bSameItems(const CGVZBRecord* other) const {
    for (uint32_t i = 0; i < m_nFlagFieldSize; ++i) {
      // Bits past the last item are not flags of any item.
      const uint32_t left = m_nItemCount - i * 8;
      const uint32_t used = left < 8 ? left : 8;
      const uint8_t mask = static_cast<uint8_t>(0xFF00u >> used);
      if (((m_pbyBlock[i] ^ other->m_pbyBlock[i]) & mask) != 0) return false;
    }
    return nGetValuesSize() == 0 || std::memcmp(m_pbyValues, other->m_pbyValues, nGetValuesSize()) == 0;
  }
  // The element's bytes and size; null when outside the value area.
  uint8_t* _pbyElement(IGVItemDescription* item, int element, uint32_t* size) const;
  // The same for an item of the driver's own class given as `own` (null:
  // the item is asked through its slots). Values present.
  uint8_t* _pbyElementOf(IGVItemDescription* item, CGVItemDescription* own, int element,
                         uint32_t* size) const;
  void _SetDefaultValue(IGVItemDescription* item);
  // Writes a value already of the item's host type; `own` is the item as
  // the driver's own class (null for another), `itemType` its type.
  BOOL _SetItemValueTyped(IGVItemDescription* item, CGVItemDescription* own, int itemType, const CAny* value,
                          int element, CGVError* error);
  // Writes `n` bytes by the encoding of type `type` into the element found
  // at `target` (`size` bytes; null: nothing written), then marks the item
  // not NULL: what SetItemValue(item, bytes, n, element) does, the item's
  // answers already in hand.
  void _SetItemValueAt(IGVItemDescription* item, CGVItemDescription* own, int type, uint8_t* target, uint32_t size,
                       const void* bytes, uint32_t n, int element);
  void _Free();
  // Takes `block` (replacing the block held) with its sizes; the value area
  // and the NULL flags follow it.
  void _AdoptBlock(uint8_t* block, uint32_t blockLength, uint32_t itemCount, uint32_t flagSize);

  uint32_t m_nBlockLength = 0;
  uint8_t* m_pbyBlock = nullptr;
  uint32_t m_nItemCount = 0;
  uint8_t* m_pbyValues = nullptr;
  uint32_t m_nFlagFieldSize = 0;
  uint8_t* m_pbyNullValuesFlags = nullptr;
};

// Converts a host value for an item: an ANSI time text (18, 19) wanted as a
// date and time (26) for a GV_IT_HEURE item becomes the date and time of
// that time of day (answer 0); otherwise the host's cast answers.
int nCastTo(CAny* value, unsigned short hostType, IGVItemDescription* item);

// Empties a wide text, keeping its buffer when the text holds it alone so
// that the next text written there needs no allocation; a fresh text's
// flags.
void g_EmptyWideText(CXYString<wchar_t>* text);
// The same for an ANSI text.
void g_EmptyAnsiText(CXYString<char>* text);

// How the record cache stores its elements, by element type.
template <class T>
struct CTSimpleTableHooks;

// A record is stored as its block; it is rebuilt into a record that already
// has the layout.
template <>
struct CTSimpleTableHooks<CGVZBRecord> {
  static uint32_t nGetElementSize(const CGVZBRecord& record) { return record.nGetBlockLength(); }
  static void Serialize(const CGVZBRecord& record, void* element);
  static void Rebuild(CGVZBRecord& record, const void* element);
  // Rebuild of an element of `length` bytes: refused (0) unless it has the
  // record's block length.
  static BOOL bRebuild(CGVZBRecord& record, const void* element, size_t length) {
    if (length != record.nGetBlockLength()) return FALSE;
    Rebuild(record, element);
    return TRUE;
  }
};
