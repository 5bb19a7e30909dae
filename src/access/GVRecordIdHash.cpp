/*
 * Maps row identities to row numbers in one flat slot array whose length is a power of two, so a
 * mask replaces the modulo. The array grows in bReserve alone; Add then places a row unchecked, so
 * a caller reserves first. Lookup, removal and placing walk circularly from a hash's home slot
 * until an empty one, which the fill limit guarantees. Row numbers are stored plus one, so zeroed
 * memory is an empty table.
 */
#include "access/GVRecordIdHash.h"

#include <cstring>

#include "runtime/ContainerMemory.h"

CGVRecordIdHash::~CGVRecordIdHash() { DeleteAll(); }

void CGVRecordIdHash::DeleteAll() {
  CContainerMemory::Del(m_pstSlots);
  m_pstSlots = nullptr;
  m_nCapacity = 0;
  m_nCount = 0;
}

// Takes the array as a parameter because bReserve fills the new one before the members point to
// it. With capacity 8, hash 15 starts at slot 7 and wraps to slot 0 if that is taken.
void CGVRecordIdHash::_Place(SSlot* slots, uint32_t capacity, uint32_t entry, uint32_t hash) {
  uint32_t at = hash & (capacity - 1);
  while (slots[at].nEntry != kEmpty) at = (at + 1) & (capacity - 1);
  slots[at] = {entry, hash};
}

int CGVRecordIdHash::bReserve(unsigned n) {
  if (!bReady()) return 0;
  // Summed in 64 bits, so that a large n cannot wrap and pass for a small need.
  const uint64_t need = static_cast<uint64_t>(m_nCount) + n;
  // At most three quarters full.
  if (need * 4 <= static_cast<uint64_t>(m_nCapacity) * 3) return 1;
  // From an empty table, 6 rows fit 8 slots (24 <= 24), while 7 need 16 (28 > 24).
  uint64_t capacity = m_nCapacity != 0 ? m_nCapacity : 8;
  while (need * 4 > capacity * 3) capacity *= 2;
  if (capacity > (uint64_t{1} << 31)) return 0;
  auto* slots = static_cast<SSlot*>(CContainerMemory::pNew(static_cast<size_t>(capacity) * sizeof(SSlot)));
  if (slots == nullptr) return 0;
  std::memset(slots, 0, static_cast<size_t>(capacity) * sizeof(SSlot));
  // The old array stays in place until every row is copied, so the failure returns above leave the
  // table intact.
  for (uint32_t i = 0; i < m_nCapacity; ++i) {
    const SSlot& slot = m_pstSlots[i];
    if (slot.nEntry != kEmpty) _Place(slots, static_cast<uint32_t>(capacity), slot.nEntry, slot.nHash);
  }
  CContainerMemory::Del(m_pstSlots);
  m_pstSlots = slots;
  m_nCapacity = static_cast<uint32_t>(capacity);
  return 1;
}

void CGVRecordIdHash::Add(int row, uint32_t hash) {
  _Place(m_pstSlots, m_nCapacity, static_cast<uint32_t>(row) + 1, hash);
  ++m_nCount;
}

int CGVRecordIdHash::nFind(const void* key, uint32_t hash) const {
  // Also covers a table without an array, where the mask of capacity 0 would be all ones.
  if (m_nCount == 0) return -1;
  for (uint32_t at = _nHome(hash);; at = (at + 1) & (m_nCapacity - 1)) {
    const SSlot& slot = m_pstSlots[at];
    if (slot.nEntry == kEmpty) return -1;
    if (slot.nHash == hash && m_stKeys.pfRowEquals(m_stKeys.owner, static_cast<int>(slot.nEntry - 1), key))
      return static_cast<int>(slot.nEntry - 1);
  }
}

int CGVRecordIdHash::bDeleteRow(int row) {
  if (m_nCount == 0 || !bReady()) return 0;
  const uint32_t mask = m_nCapacity - 1;
  const uint32_t wanted = static_cast<uint32_t>(row) + 1;
  // The owner must still give the hash the row was added under, or the walk starts from another
  // home and can miss the slot.
  uint32_t hole = _nHome(m_stKeys.pfRowHash(m_stKeys.owner, row));
  while (m_pstSlots[hole].nEntry != wanted) {
    if (m_pstSlots[hole].nEntry == kEmpty) return 0;
    hole = (hole + 1) & mask;
  }
  // The rows after the hole in its run move back into it when their home
  // does not lie between the hole and them.
  for (uint32_t at = (hole + 1) & mask; m_pstSlots[at].nEntry != kEmpty; at = (at + 1) & mask) {
    const uint32_t home = _nHome(m_pstSlots[at].nHash);
    // Both distances are circular. With capacity 8, hole 6 and at 0, a row of home 7 stays (1 <
    // 2), while one of home 6 moves into slot 6 and slot 0 becomes the hole.
    const bool stays = ((at - home) & mask) < ((at - hole) & mask);
    if (stays) continue;
    m_pstSlots[hole] = m_pstSlots[at];
    hole = at;
  }
  m_pstSlots[hole].nEntry = kEmpty;
  --m_nCount;
  return 1;
}

// Slots stay where they are, since a position depends on the hash and not on the row number. When
// row 3 goes, its slot must be deleted before Renumber(4, -1), or two slots would name row 3.
void CGVRecordIdHash::Renumber(int from, int delta) {
  for (uint32_t i = 0; i < m_nCapacity; ++i) {
    const uint32_t entry = m_pstSlots[i].nEntry;
    if (entry != kEmpty && static_cast<int>(entry - 1) >= from)
      m_pstSlots[i].nEntry = static_cast<uint32_t>(static_cast<int>(entry) + delta);
  }
}

bool CGVRecordIdHash::bCheck(std::string* why) const {
  auto fail = [why](const std::string& what) {
    if (why != nullptr) *why = what;
    return false;
  };
  if (m_nCapacity != 0 && ((m_nCapacity & (m_nCapacity - 1)) != 0 || m_pstSlots == nullptr))
    return fail("capacity not a power of two");
  if (static_cast<uint64_t>(m_nCount) * 4 > static_cast<uint64_t>(m_nCapacity) * 3)
    return fail("table too full");
  unsigned counted = 0;
  for (uint32_t i = 0; i < m_nCapacity; ++i) {
    if (m_pstSlots[i].nEntry == kEmpty) continue;
    ++counted;
    const int row = static_cast<int>(m_pstSlots[i].nEntry - 1);
    if (m_pstSlots[i].nHash != m_stKeys.pfRowHash(m_stKeys.owner, row))
      return fail("row " + std::to_string(row) + " kept under another hash than its own");
    for (uint32_t at = _nHome(m_pstSlots[i].nHash); at != i; at = (at + 1) & (m_nCapacity - 1)) {
      if (m_pstSlots[at].nEntry == kEmpty)
        return fail("row " + std::to_string(row) + " past an empty slot of its run");
    }
  }
  if (counted != m_nCount) return fail("count wrong");
  return true;
}

uint32_t CGVRecordIdHash::g_nHashBytes(const unsigned char* bytes, size_t length) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  // Seeding with the length separates inputs that differ only in trailing zero bytes, whose tails
  // are alike.
  uint64_t hash = length * kMultiplier;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  // The last 1 to 7 bytes as the low bytes of a word (a copy of a variable
  // length would be a call for each hash).
  uint64_t tail = 0;
  // For 11 bytes this takes bytes 10, 9 and 8 in turn, leaving byte 8 lowest.
  for (size_t k = length; k > i; --k) tail = (tail << 8) | bytes[k - 1];
  hash = (hash ^ tail) * kMultiplier;
  hash ^= hash >> 32;
  hash *= 0xD6E8FEB86659FD93u;
  hash ^= hash >> 32;
  return static_cast<uint32_t>(hash);
}
