// The record cache's identity hash: from a serialised identity stored in the
// cache's identity table (the key is its address there) to the row number
// (the value, as a pointer-sized integer).
//
// Identical rows have equal keys and all stay in the table; a lookup finds
// the newest. Removals go by the stored key's address, so that the change
// of one of several identical rows removes that row's element and no other.
// Removals never shrink the table: an add that follows a removal always
// finds the slot it freed.
//
// Concurrency: none; the hash belongs to its record cache.
#pragma once

#include <string>

#include "runtime/HashTableBounce.h"

class CGVRecordIdHash : public CHashTableBounce {
 public:
  CGVRecordIdHash() : CHashTableBounce(7) {}

  // Whether the compare and hash operations are set (the identity kind is
  // known).
  bool bReady() const { return m_pfCompare != nullptr && m_pfHashVal != nullptr; }
  // A free slot for the next add; 0 when the table could not grow (nothing
  // changed).
  int bReserveOne();
  // Free slots for n more adds: an empty table is sized for them at once,
  // another grows as often as needed. 0 when memory ran out (the elements
  // are as they were).
  int bReserve(unsigned n);
  // REQUIRES bReserveOne() since the last add.
  void Add(const void* storedKey, int row);
  // The row of the newest element whose key equals `key`; -1 when none.
  int nFind(const void* key) const;
  // Removes the element stored under exactly this address; 0 when none.
  int bDeleteStoredKey(const void* storedKey);
  // Adds delta to every row at or above `from`.
  void Renumber(int from, int delta);
  // Every element, in slot order: f(stored key, row).
  template <class F>
  void ForEach(F f) const {
    for (DWORD i = 0; i < m_dwNbAlloue; ++i) {
      if (m_pElements[i].dwPrecedent != kSlotLibre) {
        f(m_pElements[i].pKey, static_cast<int>(reinterpret_cast<intptr_t>(m_pElements[i].pValue)));
      }
    }
  }
};
