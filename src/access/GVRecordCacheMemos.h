// The memo values of the record cache's rows in serialised form: a row's
// memo set becomes one element of the cache's memo table (a CGVBufferStore
// parallel to the rows), and is rebuilt from it when the row is read.
//
// What is kept of a value is what a copy of it keeps (CGVConvertVariant::
// bCopyVariant into a new value, as a memo set copied into the cache would
// hold it): its host type word with the NULL flag, its buffer size, its
// host value, its two item descriptions, its error collector and its
// connection. The last four are the same for every row of a column: they
// are kept once, in a prototype value (a copy of the column's first value,
// whose error collector is the driver's when the value has none), and an
// element names its prototype by number.
//
// Element form (numbers as unsigned LEB128 varints):
//   count, then per slot either 0 (an empty slot) or: prototype + 1, the
//   type word (2 bytes, native order), the buffer size, and the value:
//     type 0 (no value): nothing;
//     16 (wide dynamic text): 0 for the null string; 3, a character count
//       and one byte a character (a text of characters below U+0100 only,
//       the empty text too); else 1, a unit count and the text in UTF-16
//       (native order; characters above U+FFFF as surrogate pairs); else 2,
//       a character count and the platform's wide characters as they are (a
//       text that UTF-16 cannot give back exactly: a surrogate code or a
//       value above U+10FFFF);
//     19 (ANSI dynamic text), 28 (binary): 0 for the null buffer; 1, a byte
//       count and the bytes.
// A value of another kind than an own host value (kind 1), of another
// type, or a text or binary with a flags word is not serialised: the row
// then keeps a copied memo set, as before (nMeasure says so).
//
// Memory: prototypes are counted values (the driver's factory); a rebuilt
// row's set is a set of this object's, overwritten by the next rebuild.
// Concurrency: none; it belongs to its record cache.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/GVCnvVariant.h"
#include "model/GVRecordMemo.h"
#include "runtime/Tableau.h"

class CGVRecordCacheMemos {
 public:
  enum eMEASURE : int { kOutOfMemory = -1, kNotSerialisable = 0, kSerialisable = 1 };
  // The most bytes of an element made as it is measured (the scratch
  // buffer never holds more), so that a long memo takes no second copy.
  static constexpr size_t kMaxScratch = 64 * 1024;
  // A prototype is made for at most this many distinct columns; later
  // ones keep copied sets.
  static constexpr int kMaxPrototypes = 256;

  CGVRecordCacheMemos() = default;
  ~CGVRecordCacheMemos();
  CGVRecordCacheMemos(const CGVRecordCacheMemos&) = delete;
  CGVRecordCacheMemos& operator=(const CGVRecordCacheMemos&) = delete;

  // The serialised size of the set into *size (kSerialisable), or why
  // not: a value that cannot be rebuilt exactly, or no memory for a new
  // prototype or for the element (the prototypes kept so far stay). An
  // element of up to about kMaxScratch bytes is made as it is measured, in
  // one pass over the values, and kept for the next Serialize of that set;
  // a longer one is only measured. Given `room` (roomSize free bytes where
  // the element will be stored), the element is made there instead when
  // it stays within them (its bytes may be written there either way).
  int nMeasure(const CGVRecordMemo* memos, size_t* size, unsigned char* room = nullptr, size_t roomSize = 0);
  // REQUIRES nMeasure answered kSerialisable for this set unchanged since,
  // and that many bytes at `bytes`. The element nMeasure made for the set
  // measured last (then forgotten; already in place when it was made at
  // `bytes`), else the set's element made anew.
  void Serialize(const CGVRecordMemo* memos, unsigned char* bytes) const;
  // The set rebuilt from an element, owned by this object and valid until
  // the next rebuild or RemoveAll; null when memory ran out or the element
  // is not one of this object's.
  CGVRecordMemo* pclRebuild(const unsigned char* bytes, size_t n);
  // Whether an element is well formed and names only known prototypes.
  bool bCheckElement(const unsigned char* bytes, size_t n) const;
  // Releases the prototypes, the rebuilt set and the scratch buffer.
  void RemoveAll();

 private:
  // The prototype of a value's descriptions, error and connection: its
  // number, or -1 (*noMemory set when one could not be made).
  int _nPrototype(CGVConvertVariant* value, bool* noMemory);
  // The prototype of the value's column, -1 when none is kept.
  int _nFindPrototype(CGVConvertVariant* value) const;
  // Whether a kept prototype is the one of the value's column.
  bool _bIsPrototypeOf(int prototype, CGVConvertVariant* value) const;

  // A slot's form (prototype + 1, type word, buffer size, value) written
  // at `out`; its end. REQUIRES room for it.
  static unsigned char* s_pbyPutSlot(unsigned char* out, CGVConvertVariant* value, int prototype);
  // The scratch buffer holding at least `size` bytes (REQUIRES size at most
  // kMaxScratch); false when memory ran out (the buffer as it was).
  bool _bScratch(size_t size) { return size <= m_nScratchSize || _bGrowScratch(size); }
  bool _bGrowScratch(size_t size);

  // The element nMeasure made for the set it answered kSerialisable for
  // last (m_nMeasuredSize bytes at m_pbyMeasured: the scratch buffer or
  // the room it was given), until the next Serialize of that set, which
  // forgets it.
  mutable const CGVRecordMemo* m_pclMeasured = nullptr;
  const unsigned char* m_pbyMeasured = nullptr;
  size_t m_nMeasuredSize = 0;
  // The prototype a slot's value had last (slots below kRememberedSlots;
  // -1: none), tried first: a column's values keep theirs.
  static constexpr int kRememberedSlots = 8;
  int m_anSlotPrototype[kRememberedSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
  unsigned char* m_pbyScratch = nullptr;  // CContainerMemory
  size_t m_nScratchSize = 0;

  CRefArray<CGVConvertVariant> m_tabPrototypes{10};
  // The error collector each prototype's values name (null for none: the
  // prototype then holds the driver's), without a count.
  CTTableauPtr<CGVError> m_tabSourceErrors{10};
  CGVRecordMemo* m_pclRead = nullptr;
};
