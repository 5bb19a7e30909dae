// The statement handles of the SQL-function interface: handle number to
// statement, each with the lock its calls run under.
//
// A call on a statement handle finds its entry here without the
// process-wide lock: the table is cut into shards, each under a short lock of
// its own, so threads working on different handles seldom meet. Every call
// on a statement runs under its call lock, which is the write lock of the
// error object the statement reports into (CGVError::rclGetWriteLock): the
// calls on one statement run one at a time, whichever threads make them, and
// so do the writes into that error object made without the process-wide
// lock.
//
// A shard keeps its handles in an open-addressed array (linear probing, a
// handle's home slot taken from its number, holes closed by moving later
// entries back), so that adding, finding and removing a handle allocate
// nothing in steady state: the entries themselves are kept on the shard's
// free list once no one holds them, and are freed with the table.
//
// Finding: under the shard's lock the entry is found and its call lock tried;
// taken at once (the common case), the entry needs no further hold, since a
// removal waits for that lock before the entry goes. When the lock is busy
// the finder holds the entry (its holders count, under the shard's lock) and
// waits for the lock after leaving the shard.
//
// Removing a handle takes it out of its shard first; the remover then takes
// the entry's call lock (waiting for a call that runs on it) and empties the
// entry, so a thread that found the entry before the removal and waits for
// its call lock afterwards finds no statement there. An entry goes back to
// the free list when its last holder (the table, then the remover, or a
// waiting finder) lets it go.
#pragma once

#include <mutex>
#include <utility>

#include "driver/GVCallLock.h"

class CGVStatementSQL;

struct SGVStatementHandle {
  CGVCallLock* pclCall = nullptr;  // the call lock; set when the entry is added, then unchanged while held
  // The statement, with the table's one reference; null once the handle is
  // removed. Read and written under the call lock.
  CGVStatementSQL* pclStatement = nullptr;
  // Holders: the table while the number is in it (then its remover), and
  // each finder that waits for the call lock. Under the shard's lock.
  int nHolders = 0;
  SGVStatementHandle* pstNextFree = nullptr;  // on the shard's free list; under the shard's lock
};

class CGVStatementHandles {
  struct SShard;

 public:
  // An entry found with its call lock held, released at the end of scope.
  class CLocked {
   public:
    CLocked() = default;
    CLocked(const CLocked&) = delete;
    CLocked& operator=(const CLocked&) = delete;
    ~CLocked() { Unlock(); }
    // The statement; null when no entry was found or it was removed.
    CGVStatementSQL* pclStatement() const { return m_pstHandle != nullptr ? m_pstHandle->pclStatement : nullptr; }
    // Lets the call lock go before the end of scope, and the entry with it.
    void Unlock() {
      if (m_pstHandle == nullptr) return;
      m_pstHandle->pclCall->unlock();
      if (m_pstHeldIn != nullptr) CGVStatementHandles::_LetGo(m_pstHeldIn, m_pstHandle);
      m_pstHandle = nullptr;
      m_pstHeldIn = nullptr;
    }
    // Empties the entry and returns what it held.
    CGVStatementSQL* pclTake() { return m_pstHandle != nullptr ? std::exchange(m_pstHandle->pclStatement, nullptr) : nullptr; }

   private:
    friend class CGVStatementHandles;
    SGVStatementHandle* m_pstHandle = nullptr;
    // The entry's shard when this object is one of its holders (a wait for
    // the call lock, or a removal); null when it found the lock free.
    SShard* m_pstHeldIn = nullptr;
  };

  CGVStatementHandles() = default;
  CGVStatementHandles(const CGVStatementHandles&) = delete;
  CGVStatementHandles& operator=(const CGVStatementHandles&) = delete;
  // Frees the arrays and the entries. REQUIRES: no call runs on any entry
  // (RemoveAll has given every statement back).
  ~CGVStatementHandles();

  // Adds the statement under `number`, its calls under `call`; false when
  // memory ran out or the number is taken (the table then holds nothing new).
  bool bAdd(int number, CGVStatementSQL* statement, CGVCallLock* call);
  // Finds the entry of `number` and takes its call lock into `locked` (left
  // empty when there is no such entry).
  void Find(int number, CLocked* locked) const;
  // Takes the entry of `number` out of the table and then its call lock into
  // `locked` (left empty when there is no such entry).
  void Remove(int number, CLocked* locked);
  // Takes every entry out of the table and gives each to `release`.
  // REQUIRES: no call runs on any.
  template <class Release>
  void RemoveAll(Release release) {
    for (SShard& shard : m_aShards) {
      SSlot* slots;
      unsigned size;
      {
        std::lock_guard<CGVCallLock> guard(shard.clLock);
        slots = std::exchange(shard.pSlots, nullptr);
        size = slots != nullptr ? shard.nMask + 1 : 0;
        shard.nMask = 0;
        shard.nCount = 0;
      }
      for (unsigned i = 0; i < size; ++i) {
        if (slots[i].pstHandle == nullptr) continue;
        release(*slots[i].pstHandle);
        delete slots[i].pstHandle;
      }
      delete[] slots;
    }
  }
  unsigned dwGetCount() const;
  // Checks every shard: each entry in the shard its number names, reachable
  // from its home slot without a hole, held by the table, no number twice,
  // the count right. For tests; true when all holds.
  bool bCheck() const;

 private:
  static constexpr unsigned kShards = 16;
  struct SSlot {
    int nNumber;
    SGVStatementHandle* pstHandle;  // null: a free slot
  };
  struct alignas(64) SShard {
    mutable CGVCallLock clLock;
    // 2^k slots (null before the first add), at most half of them used.
    SSlot* pSlots = nullptr;
    unsigned nMask = 0;
    unsigned nCount = 0;
    SGVStatementHandle* pstFree = nullptr;
  };

  static unsigned _nShard(int number) { return static_cast<unsigned>(number) % kShards; }
  static unsigned _nHome(const SShard& shard, int number) { return (static_cast<unsigned>(number) / kShards) & shard.nMask; }
  // The slot of `number`, or null. REQUIRES: the shard's lock.
  static SSlot* _pFind(const SShard& shard, int number);
  // Room for one more number; false when memory ran out. REQUIRES: the
  // shard's lock.
  static bool _bRoomForOne(SShard* shard);
  // Empties `slot` and moves back the entries after it that its hole would
  // cut off from their home slot. REQUIRES: the shard's lock.
  static void _Erase(SShard* shard, SSlot* slot);
  // One holder of `handle` lets it go (its call lock already given back).
  static void _LetGo(SShard* shard, SGVStatementHandle* handle);

  mutable SShard m_aShards[kShards];
};
