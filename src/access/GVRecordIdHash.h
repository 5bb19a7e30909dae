// The record cache's identity hash: from a row's identity to its row
// number. A slot holds a row number and the hash of that row's identity
// (open addressing with linear probing, at most three quarters full); the
// identity itself and its comparison with a key come from the record
// cache that owns the hash (SRowKeys), which derives them from the row's
// stored bytes. The kept hash spares hashing the rows' bytes again when
// the table grows or a removal moves slots back, and a lookup compares a
// row's identity only when the hashes agree. No slot is ever marked as
// removed: a removal moves the following slots of its run back, so that
// every lookup ends at the first empty slot.
//
// Identical rows have equal keys and all stay in the table; a lookup finds
// one of them. Removals go by row number, so that the change of one of
// several identical rows removes that row's slot and no other. Removals
// never shrink the table: an add that follows a removal always finds room.
//
// Concurrency: none; the hash belongs to its record cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CGVRecordIdHash {
 public:
  // What the hash asks its owner about rows and keys.
  struct SRowKeys {
    const void* owner = nullptr;
    // The hash of row's identity (the row has one).
    uint32_t (*pfRowHash)(const void* owner, int row) = nullptr;
    // Whether row's identity equals the key.
    bool (*pfRowEquals)(const void* owner, int row, const void* key) = nullptr;
  };

  CGVRecordIdHash() = default;
  ~CGVRecordIdHash();
  CGVRecordIdHash(const CGVRecordIdHash&) = delete;
  CGVRecordIdHash& operator=(const CGVRecordIdHash&) = delete;

  void SetRowKeys(const SRowKeys& keys) { m_stKeys = keys; }
  // Whether the owner's operations are set (the identity kind is known).
  bool bReady() const { return m_stKeys.pfRowHash != nullptr && m_stKeys.pfRowEquals != nullptr; }
  // Room for one more add; 0 when the table could not grow (nothing
  // changed).
  int bReserveOne() { return bReserve(1); }
  // Room for n more adds, the table grown once to its new size. 0 when
  // memory ran out (the table as it was).
  int bReserve(unsigned n);
  // REQUIRES room (bReserve) since the last add; hash is the owner's
  // pfRowHash of the row (kept with it): the row under its hash.
  void Add(int row, uint32_t hash);
  // A row whose identity equals the key of this hash; -1 when none.
  int nFind(const void* key, uint32_t hash) const;
  // Removes the row's slot (found by the row's own hash, asked of the
  // owner once); 0 when the row is not in the table.
  int bDeleteRow(int row);
  // Adds delta to every row at or above `from`.
  void Renumber(int from, int delta);
  // Empties the table and frees it.
  void DeleteAll();

  unsigned nGetCount() const { return m_nCount; }
  size_t nGetHeapBytes() const { return static_cast<size_t>(m_nCapacity) * sizeof(SSlot); }
  // Every row, in slot order: f(row).
  template <class F>
  void ForEach(F f) const {
    for (uint32_t i = 0; i < m_nCapacity; ++i)
      if (m_pstSlots[i].nEntry != kEmpty) f(static_cast<int>(m_pstSlots[i].nEntry - 1));
  }
  // Whether the count matches the slots, every kept hash is the owner's
  // hash of its row, and every row is reachable from its hash's home slot
  // without crossing an empty slot. On failure *why says what broke.
  bool bCheck(std::string* why) const;

  // A hash of bytes for the owners' identities (64-bit words mixed, then
  // folded to 32 bits).
  static uint32_t g_nHashBytes(const unsigned char* bytes, size_t length);

 private:
  static constexpr uint32_t kEmpty = 0;
  struct SSlot {
    uint32_t nEntry;  // row + 1; kEmpty for a free slot
    uint32_t nHash;   // the row's hash (meaningless in a free slot)
  };

  uint32_t _nHome(uint32_t hash) const { return hash & (m_nCapacity - 1); }
  // Puts the row into a table known to have room.
  static void _Place(SSlot* slots, uint32_t capacity, uint32_t entry, uint32_t hash);

  SRowKeys m_stKeys;
  SSlot* m_pstSlots = nullptr;
  uint32_t m_nCapacity = 0;  // 0 or a power of two
  unsigned m_nCount = 0;
};
