// Base of the foundation's reference-counted objects: errors, shareable
// arrays, streams, memo values and caches.
//
// A new object starts with a count of 0. Whoever keeps the object takes a
// reference with AddRef and gives it back with dwRelease; the release that
// brings the count to 0 deletes the object. An object that lives on the stack
// or inside another object is never counted and dies with its scope.
//
// Concurrency: only the count is atomic, so references may be taken and given
// back from any thread; everything else of a derived object has one user at a
// time.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/WinTypes.h"

class COVUnknown {
 public:
  COVUnknown() = default;
  // A copy is a new object: it starts uncounted, whatever the source's count.
  COVUnknown(const COVUnknown&) : m_nRefCount(0) {}
  // Assignment copies a derived object's contents, never its holders.
  COVUnknown& operator=(const COVUnknown&) { return *this; }
  virtual ~COVUnknown() = default;

  // Gives back one reference; the last one deletes the object. Returns the
  // count left, so 0 means the object is gone.
  virtual DWORD dwRelease();

  // Takes one reference. Not a virtual operation: every holder does exactly
  // this, whatever the class.
  void AddRef() { m_nRefCount.fetch_add(1, std::memory_order_relaxed); }

  int32_t nGetRefCount() const { return m_nRefCount.load(std::memory_order_relaxed); }

 private:
  std::atomic<int32_t> m_nRefCount{0};
};
