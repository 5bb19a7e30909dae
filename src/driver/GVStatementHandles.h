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
// Finding: under the shard's lock the entry is found and its call lock tried;
// taken at once (the common case), the entry needs no further reference,
// since a removal waits for that lock before the entry goes. When the lock is
// busy the finder keeps the entry by its shared pointer and waits for the
// lock after leaving the shard.
//
// Removing a handle takes it out of its shard first; the remover then takes
// the entry's call lock (waiting for a call that runs on it) and empties the
// entry, so a thread that found the entry before the removal and waits for
// its call lock afterwards finds no statement there.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "driver/GVCallLock.h"

class CGVStatementSQL;

struct SGVStatementHandle {
  CGVCallLock* pclCall = nullptr;  // the call lock; never changes
  // The statement, with the table's one reference; null once the handle is
  // removed. Read and written under the call lock.
  CGVStatementSQL* pclStatement = nullptr;
};

class CGVStatementHandles {
 public:
  using Entry = std::shared_ptr<SGVStatementHandle>;

  // An entry found with its call lock held, released at the end of scope.
  class CLocked {
   public:
    CLocked() = default;
    CLocked(const CLocked&) = delete;
    CLocked& operator=(const CLocked&) = delete;
    ~CLocked() { Unlock(); }
    // The statement; null when no entry was found or it was removed.
    CGVStatementSQL* pclStatement() const { return m_pstHandle != nullptr ? m_pstHandle->pclStatement : nullptr; }
    // Lets the call lock go before the end of scope.
    void Unlock() {
      if (m_pstHandle != nullptr) m_pstHandle->pclCall->unlock();
      m_pstHandle = nullptr;
    }
    // Empties the entry and returns what it held.
    CGVStatementSQL* pclTake() { return m_pstHandle != nullptr ? std::exchange(m_pstHandle->pclStatement, nullptr) : nullptr; }

   private:
    friend class CGVStatementHandles;
    Entry m_clKept;  // only when the lock had to be waited for
    SGVStatementHandle* m_pstHandle = nullptr;
  };

  CGVStatementHandles() = default;
  CGVStatementHandles(const CGVStatementHandles&) = delete;
  CGVStatementHandles& operator=(const CGVStatementHandles&) = delete;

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
      std::unordered_map<int, Entry> entries;
      {
        std::lock_guard<CGVCallLock> guard(shard.clLock);
        entries.swap(shard.clEntries);
      }
      for (auto& [number, entry] : entries) release(*entry);
    }
  }
  unsigned dwGetCount() const;

 private:
  static constexpr unsigned kShards = 16;
  struct alignas(64) SShard {
    mutable CGVCallLock clLock;
    std::unordered_map<int, Entry> clEntries;
  };
  SShard& _rclShard(int number) const { return m_aShards[static_cast<unsigned>(number) % kShards]; }

  mutable SShard m_aShards[kShards];
};
