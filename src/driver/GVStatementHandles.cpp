/*
 * Maps statement numbers to entries in hash arrays and hands an entry out with its call lock held.
 * A shard's lock covers the lookup or the change of its array and is given up before any blocking
 * wait for a call lock; beneath it a call lock is only tried. An entry moves from the array to the
 * shard's free list when its last hold goes, and bAdd can then reuse it for another number.
 */
#include "driver/GVStatementHandles.h"

#include <new>

namespace {

// Slots of a shard's first array.
constexpr unsigned kFirstSlots = 8;

}  // namespace

CGVStatementHandles::~CGVStatementHandles() {
  for (SShard& shard : m_aShards) {
    // A shard without an array has nMask 0, so the loop would still run once: the null test keeps
    // it from reading a slot.
    for (unsigned i = 0; i <= shard.nMask && shard.pSlots != nullptr; ++i) delete shard.pSlots[i].pstHandle;
    delete[] shard.pSlots;
    while (SGVStatementHandle* handle = shard.pstFree) {
      shard.pstFree = handle->pstNextFree;
      delete handle;
    }
  }
}

CGVStatementHandles::SSlot* CGVStatementHandles::_pFind(const SShard& shard, int number) {
  if (shard.pSlots == nullptr) return nullptr;
  // Ends even for an absent number, since at least half the slots are free.
  for (unsigned i = _nHome(shard, number);; i = (i + 1) & shard.nMask) {
    SSlot& slot = shard.pSlots[i];
    if (slot.pstHandle == nullptr) return nullptr;
    if (slot.nNumber == number) return &slot;
  }
}

bool CGVStatementHandles::_bRoomForOne(SShard* shard) {
  const unsigned size = shard->pSlots != nullptr ? shard->nMask + 1 : 0;
  // Counts the entry to come: with 8 slots the fourth add gives 8 and fits, the fifth gives 10 and
  // doubles the array to 16.
  if ((shard->nCount + 1) * 2 <= size) return true;
  const unsigned grown = size != 0 ? size * 2 : kFirstSlots;
  // Doubling 2^31 slots wraps to 0; the add then fails with the array as it was.
  if (grown <= size) return false;
  SSlot* slots = new (std::nothrow) SSlot[grown];
  if (slots == nullptr) return false;
  for (unsigned i = 0; i < grown; ++i) slots[i] = SSlot{0, nullptr};
  SSlot* const old = shard->pSlots;
  shard->pSlots = slots;
  shard->nMask = grown - 1;
  for (unsigned i = 0; i < size; ++i) {
    if (old[i].pstHandle == nullptr) continue;
    // The home depends on the mask, so the new one must be set by now: number 144 has home 1 among
    // 8 slots, but 9 among 16.
    unsigned j = _nHome(*shard, old[i].nNumber);
    while (slots[j].pstHandle != nullptr) j = (j + 1) & shard->nMask;
    slots[j] = old[i];
  }
  delete[] old;
  return true;
}

void CGVStatementHandles::_Erase(SShard* shard, SSlot* slot) {
  SSlot* const slots = shard->pSlots;
  const unsigned mask = shard->nMask;
  unsigned hole = static_cast<unsigned>(slot - slots);
  for (unsigned i = (hole + 1) & mask; slots[i].pstHandle != nullptr; i = (i + 1) & mask) {
    // An entry whose home lies cyclically in (hole, i] is still reached
    // from it; any other would be cut off by the hole and moves into it.
    const unsigned home = _nHome(*shard, slots[i].nNumber);
    // The second form serves a run that wraps past the array's end: with 8 slots, hole 6 and i 1,
    // an entry with home 7, 0 or 1 stays, while one with home 6 moves to slot 6 and leaves slot 1
    // as the next hole.
    const bool reached = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
    if (reached) continue;
    slots[hole] = slots[i];
    hole = i;
  }
  slots[hole] = SSlot{0, nullptr};
  --shard->nCount;
}

void CGVStatementHandles::_LetGo(SShard* shard, SGVStatementHandle* handle) {
  std::lock_guard<CGVCallLock> guard(shard->clLock);
  // While a finder still waits, the entry must stay off the free list, or bAdd could give it to
  // another number under that finder.
  if (--handle->nHolders != 0) return;
  handle->pclStatement = nullptr;
  handle->pclCall = nullptr;
  handle->pstNextFree = shard->pstFree;
  shard->pstFree = handle;
}

bool CGVStatementHandles::bAdd(int number, CGVStatementSQL* statement, CGVCallLock* call) {
  SShard& shard = m_aShards[_nShard(number)];
  std::lock_guard<CGVCallLock> guard(shard.clLock);
  // Tested before an entry is taken, so a failure here leaves the free list untouched.
  if (_pFind(shard, number) != nullptr || !_bRoomForOne(&shard)) return false;
  SGVStatementHandle* handle = shard.pstFree;
  if (handle != nullptr) {
    shard.pstFree = handle->pstNextFree;
  } else {
    handle = new (std::nothrow) SGVStatementHandle;
    if (handle == nullptr) return false;
  }
  handle->pclCall = call;
  handle->pclStatement = statement;
  handle->nHolders = 1;
  handle->pstNextFree = nullptr;
  unsigned i = _nHome(shard, number);
  while (shard.pSlots[i].pstHandle != nullptr) i = (i + 1) & shard.nMask;
  shard.pSlots[i] = SSlot{number, handle};
  ++shard.nCount;
  return true;
}

void CGVStatementHandles::Find(int number, CLocked* locked) const {
  SShard& shard = m_aShards[_nShard(number)];
  SGVStatementHandle* handle;
  {
    std::lock_guard<CGVCallLock> guard(shard.clLock);
    const SSlot* slot = _pFind(shard, number);
    if (slot == nullptr) return;
    handle = slot->pstHandle;
    // Needs no hold on success: Remove must get this same lock before its own hold can end.
    if (handle->pclCall->try_lock()) {
      locked->m_pstHandle = handle;
      return;
    }
    ++handle->nHolders;
  }
  handle->pclCall->lock();
  locked->m_pstHandle = handle;
  // Makes Unlock give the hold back through _LetGo.
  locked->m_pstHeldIn = &shard;
}

void CGVStatementHandles::Remove(int number, CLocked* locked) {
  SShard& shard = m_aShards[_nShard(number)];
  SGVStatementHandle* handle;
  {
    std::lock_guard<CGVCallLock> guard(shard.clLock);
    SSlot* slot = _pFind(shard, number);
    if (slot == nullptr) return;
    // The table's hold passes to the remover.
    handle = slot->pstHandle;
    // From here the number can be added again with another entry while a call on this one still
    // runs.
    _Erase(&shard, slot);
  }
  handle->pclCall->lock();
  locked->m_pstHandle = handle;
  locked->m_pstHeldIn = &shard;
}

// Locks one shard after another, so the sum need not match any single moment while other threads
// add or remove.
unsigned CGVStatementHandles::dwGetCount() const {
  unsigned count = 0;
  for (const SShard& shard : m_aShards) {
    std::lock_guard<CGVCallLock> guard(shard.clLock);
    count += shard.nCount;
  }
  return count;
}

bool CGVStatementHandles::bCheck() const {
  for (unsigned s = 0; s < kShards; ++s) {
    const SShard& shard = m_aShards[s];
    std::lock_guard<CGVCallLock> guard(shard.clLock);
    if (shard.pSlots == nullptr) {
      if (shard.nCount != 0) return false;
      continue;
    }
    const unsigned size = shard.nMask + 1;
    // Masked probing needs a power of two: 16 & 15 is 0, but 12 & 11 is 8.
    if ((size & shard.nMask) != 0 || shard.nCount * 2 > size) return false;
    unsigned count = 0;
    for (unsigned i = 0; i < size; ++i) {
      const SSlot& slot = shard.pSlots[i];
      if (slot.pstHandle == nullptr) continue;
      ++count;
      if (_nShard(slot.nNumber) != s || slot.pstHandle->nHolders < 1) return false;
      // No hole between the home slot and this one, and the number once.
      for (unsigned j = _nHome(shard, slot.nNumber); j != i; j = (j + 1) & shard.nMask) {
        if (shard.pSlots[j].pstHandle == nullptr || shard.pSlots[j].nNumber == slot.nNumber) return false;
      }
    }
    if (count != shard.nCount) return false;
  }
  return true;
}
