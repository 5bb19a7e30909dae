// The stand-in host's dynamic-string allocator: buffers with the shared
// 16-byte header, 4 spare bytes after the capacity, a live-block count and
// a switch that makes the next call fail.
//
// A host's own allocator costs little per string, so this one takes no
// lock and no locked instruction on its common path: the blocks come from
// malloc (its per-thread caches), each thread counts its own allocations
// and releases in a counter that only it writes (a block released on
// another thread counts there), and the count is their sum. The failure
// switch is read before it is taken.
#pragma once

#include <ov/HostServices.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ovhost {

// The error code of an allocation the heap refuses.
constexpr int kStringAllocatorOutOfMemory = 120;

class HostStringAllocator final : public IStrMemAlloc {
 public:
  void Release(void* data) override;
  int nAllocate(void** ppData, size_t size, uint32_t options) override;
  int nResize(void** ppData, size_t size, uint32_t options) override;

  // Blocks allocated and not yet released, by every thread.
  long LiveBlocks() const;
  void FailNext(int code) { failNext_.store(code); }

 private:
  // One thread's allocations less its releases; written by that thread only.
  struct ThreadCount {
    std::atomic<long> blocks{0};
  };

  // Returns the pending failure code and clears it; 0 when none.
  int TakeFailure() { return failNext_.load(std::memory_order_relaxed) == 0 ? 0 : failNext_.exchange(0); }
  // Adds `change` to the calling thread's count.
  void Count(long change);
  ThreadCount* Register();

  // Tells this allocator's thread counts from those of one made where an
  // earlier one was.
  const uint64_t identity_ = NextIdentity();
  static uint64_t NextIdentity();
  mutable std::mutex threadsMutex_;
  std::vector<std::unique_ptr<ThreadCount>> threads_;  // one per thread that used it, kept to the end
  std::atomic<int> failNext_{0};
};

}  // namespace ovhost
