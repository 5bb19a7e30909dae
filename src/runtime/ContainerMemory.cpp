/*
 * Passes container allocations on to the heap wrappers, behind a shared atomic countdown that can
 * make them fail on purpose.
 */
#include "runtime/ContainerMemory.h"

#include "runtime/xmalloc.h"

std::atomic<int> CContainerMemory::ms_nFailAfter{-1};

bool CContainerMemory::_bRefuse() {
  int left = ms_nFailAfter.load(std::memory_order_relaxed);
  // Starting from 2, two requests pass and later ones are refused. A failed exchange reloads
  // `left`, so two threads cannot use up the same step.
  while (left > 0) {
    if (ms_nFailAfter.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return false;
  }
  return left == 0;
}

void* CContainerMemory::pNew(size_t size) { return _bRefuse() ? nullptr : XMALLOC_pNew_(size); }

void* CContainerMemory::pResize(void* block, size_t size) {
  return _bRefuse() ? nullptr : XMALLOC_pResize_(block, size);
}

void CContainerMemory::Del(void* block) { XMALLOC_Del_(block); }

bool CContainerMemory::bMultiplie(size_t count, size_t elementSize, size_t* bytes) {
  return !__builtin_mul_overflow(count, elementSize, bytes);
}

void CContainerMemory::SetFailAfter(int succeeding) { ms_nFailAfter.store(succeeding, std::memory_order_relaxed); }
