#include "StringAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ovhost {
namespace {

constexpr size_t kSpareBytes = 4;  // room for the 32-bit terminator
constexpr size_t kLargestCapacity = UINT32_MAX - sizeof(STStrMemHeader) - kSpareBytes;

// The calling thread's count of the allocator it used last.
struct LastCount {
  uint64_t allocator = 0;
  std::atomic<long>* blocks = nullptr;
};
thread_local LastCount t_lastCount;

std::atomic<uint64_t> g_identities{0};

}  // namespace

uint64_t HostStringAllocator::NextIdentity() { return g_identities.fetch_add(1) + 1; }

HostStringAllocator::ThreadCount* HostStringAllocator::Register() {
  std::lock_guard<std::mutex> guard(threadsMutex_);
  threads_.push_back(std::make_unique<ThreadCount>());
  return threads_.back().get();
}

void HostStringAllocator::Count(long change) {
  LastCount& last = t_lastCount;
  if (last.allocator != identity_) last = LastCount{identity_, &Register()->blocks};
  // Only this thread writes its count: a plain load and store suffice.
  last.blocks->store(last.blocks->load(std::memory_order_relaxed) + change, std::memory_order_relaxed);
}

long HostStringAllocator::LiveBlocks() const {
  std::lock_guard<std::mutex> guard(threadsMutex_);
  long live = 0;
  for (const auto& count : threads_) live += count->blocks.load(std::memory_order_relaxed);
  return live;
}

void HostStringAllocator::Release(void* data) {
  if (data == nullptr) return;
  STStrMemHeader* header = StrMemHeaderOf(data);
  header->~STStrMemHeader();
  std::free(header);
  Count(-1);
}

int HostStringAllocator::nAllocate(void** ppData, size_t size, uint32_t) {
  if (int failure = TakeFailure()) return failure;
  if (size > kLargestCapacity) return kStringAllocatorOutOfMemory;
  // Counted first: a thread's first count registers it, which allocates,
  // and the service answers a failure rather than throwing.
  try {
    Count(1);
  } catch (const std::bad_alloc&) {
    return kStringAllocatorOutOfMemory;
  }
  void* block = std::malloc(sizeof(STStrMemHeader) + size + kSpareBytes);
  if (block == nullptr) {
    Count(-1);
    return kStringAllocatorOutOfMemory;
  }
  auto* header = new (block) STStrMemHeader;
  header->flags = 0;
  // Nobody else sees the block yet.
  header->refCount.store(1, std::memory_order_relaxed);
  header->capacity = static_cast<uint32_t>(size);
  header->length = 0;
  char* data = static_cast<char*>(block) + sizeof(STStrMemHeader);
  std::memset(data, 0, kSpareBytes);
  *ppData = data;
  return 0;
}

int HostStringAllocator::nResize(void** ppData, size_t size, uint32_t options) {
  if (*ppData == nullptr) return nAllocate(ppData, size, options);
  if (int failure = TakeFailure()) return failure;
  if (size > kLargestCapacity) return kStringAllocatorOutOfMemory;
  STStrMemHeader* header = StrMemHeaderOf(*ppData);
  if (header->capacity >= size) return 0;
  // The header holds an atomic, so copy it by fields rather than by realloc.
  void* block = std::malloc(sizeof(STStrMemHeader) + size + kSpareBytes);
  if (block == nullptr) return kStringAllocatorOutOfMemory;
  auto* moved = new (block) STStrMemHeader;
  moved->flags = header->flags;
  moved->refCount.store(header->refCount.load());
  moved->capacity = static_cast<uint32_t>(size);
  moved->length = header->length;
  char* data = static_cast<char*>(block) + sizeof(STStrMemHeader);
  std::memcpy(data, *ppData, header->capacity + kSpareBytes);
  std::memset(data + header->capacity + kSpareBytes, 0, size - header->capacity);
  header->~STStrMemHeader();
  std::free(header);
  *ppData = data;
  return 0;
}

}  // namespace ovhost
