// An owned byte buffer of exact size, used as scratch space.
//
// Resizing does not keep the contents. When memory runs out the buffer is
// empty (null data, size 0) and SetSize answers 0.
#pragma once

#include <cstddef>

class CSimpleConstBufferBase {
 public:
  const void* pGetData() const { return m_pData; }
  size_t nGetSize() const { return m_nSize; }

 protected:
  void* m_pData = nullptr;  // null when the size is 0
  size_t m_nSize = 0;       // bytes
};

class CSimpleBufferBase : public CSimpleConstBufferBase {
 public:
  using CSimpleConstBufferBase::pGetData;
  void* pGetData() { return m_pData; }
};

class CSimpleBuffer : public CSimpleBufferBase {
 public:
  CSimpleBuffer() = default;
  explicit CSimpleBuffer(size_t n);
  // A copy of n bytes from data (zeros when data is null).
  CSimpleBuffer(const void* data, size_t n);
  CSimpleBuffer(const CSimpleBuffer& other);
  CSimpleBuffer& operator=(const CSimpleBuffer& other);
  virtual ~CSimpleBuffer();

  // A buffer of n bytes; the same size keeps buffer and contents, another
  // size loses the contents. 0 when memory ran out (the buffer is then
  // empty).
  virtual int SetSize(size_t n);
  // SetSize(n), then n bytes from data, which may lie in this very buffer.
  int CopyBuffer(const void* data, size_t n);
};
