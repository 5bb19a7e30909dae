#include "driver/GVStatementHandles.h"

#include <new>

bool CGVStatementHandles::bAdd(int number, CGVStatementSQL* statement, CGVCallLock* call) {
  SShard& shard = _rclShard(number);
  try {
    Entry entry = std::make_shared<SGVStatementHandle>();
    entry->pclCall = call;
    entry->pclStatement = statement;
    std::lock_guard<CGVCallLock> guard(shard.clLock);
    return shard.clEntries.emplace(number, std::move(entry)).second;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void CGVStatementHandles::Find(int number, CLocked* locked) const {
  SShard& shard = _rclShard(number);
  {
    std::lock_guard<CGVCallLock> guard(shard.clLock);
    const auto found = shard.clEntries.find(number);
    if (found == shard.clEntries.end()) return;
    SGVStatementHandle* handle = found->second.get();
    if (handle->pclCall->try_lock()) {
      locked->m_pstHandle = handle;
      return;
    }
    locked->m_clKept = found->second;
  }
  locked->m_clKept->pclCall->lock();
  locked->m_pstHandle = locked->m_clKept.get();
}

void CGVStatementHandles::Remove(int number, CLocked* locked) {
  SShard& shard = _rclShard(number);
  {
    std::lock_guard<CGVCallLock> guard(shard.clLock);
    const auto found = shard.clEntries.find(number);
    if (found == shard.clEntries.end()) return;
    locked->m_clKept = std::move(found->second);
    shard.clEntries.erase(found);
  }
  locked->m_clKept->pclCall->lock();
  locked->m_pstHandle = locked->m_clKept.get();
}

unsigned CGVStatementHandles::dwGetCount() const {
  unsigned count = 0;
  for (const SShard& shard : m_aShards) {
    std::lock_guard<CGVCallLock> guard(shard.clLock);
    count += static_cast<unsigned>(shard.clEntries.size());
  }
  return count;
}
