// The stand-in host's dynamic-string allocator: buffers with the shared
// 16-byte header, 4 spare bytes after the capacity, a live-block count and
// a switch that makes the next call fail.
#pragma once

#include <ov/HostServices.h>

#include <atomic>

namespace ovhost {

// The error code of an allocation the heap refuses.
constexpr int kStringAllocatorOutOfMemory = 120;

class HostStringAllocator final : public IStrMemAlloc {
 public:
  void Release(void* data) override;
  int nAllocate(void** ppData, size_t size, uint32_t options) override;
  int nResize(void** ppData, size_t size, uint32_t options) override;

  long LiveBlocks() const { return live_.load(); }
  void FailNext(int code) { failNext_.store(code); }

 private:
  // Returns the pending failure code and clears it; 0 when none.
  int TakeFailure() { return failNext_.exchange(0); }

  std::atomic<long> live_{0};
  std::atomic<int> failNext_{0};
};

}  // namespace ovhost
