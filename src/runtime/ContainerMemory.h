// Storage of the containers: growable arrays, hash tables, lists and simple
// buffers. It comes from the heap wrappers; this one door also lets a test
// make an allocation fail, to show what a container keeps when memory runs
// out.
#pragma once

#include <atomic>
#include <cstddef>

class CContainerMemory {
 public:
  // As XMALLOC_pNew_ / XMALLOC_pResize_ / XMALLOC_Del_: null on failure, the
  // old block then staying valid.
  static void* pNew(size_t size);
  static void* pResize(void* block, size_t size);
  static void Del(void* block);

  // count * elementSize into *bytes; false when the product does not fit.
  static bool bMultiplie(size_t count, size_t elementSize, size_t* bytes);

  // Test seam: after `succeeding` more allocations, every allocation fails
  // until the seam is set back to -1 (the default: never fail).
  static void SetFailAfter(int succeeding);

 private:
  static bool _bRefuse();
  static std::atomic<int> ms_nFailAfter;
};
