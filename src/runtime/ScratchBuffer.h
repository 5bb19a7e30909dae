// A work area for an intermediate text: on the stack while it takes at most
// 1024 bytes, from the process heap beyond.
#pragma once

#include <cstddef>

#include "runtime/xmalloc.h"

template <class T>
class CScratchBuffer {
 public:
  explicit CScratchBuffer(size_t count)
      : m_pData(count <= kLocalCount ? m_local : static_cast<T*>(XMALLOC_pNew_(count * sizeof(T)))) {}
  ~CScratchBuffer() {
    if (m_pData != m_local) XMALLOC_Del_(m_pData);
  }
  CScratchBuffer(const CScratchBuffer&) = delete;
  CScratchBuffer& operator=(const CScratchBuffer&) = delete;

  // Null when the heap could not provide the area.
  T* pGet() const { return m_pData; }

 private:
  static constexpr size_t kLocalCount = 1024 / sizeof(T);
  T m_local[kLocalCount];
  T* m_pData;
};
