/*
 * Allocates, resizes and fills an owned block of bytes through CContainerMemory. The sizing
 * constructor, and copies from outside memory, go through SetSize, which replaces the block
 * whenever the size changes. Copies whose source lies inside the current block take a separate
 * path in CopyBuffer, because SetSize would free the bytes before they were read.
 */
#include "runtime/SimpleBuffer.h"

#include <cstdint>
#include <cstring>

#include "runtime/ContainerMemory.h"

CSimpleBuffer::CSimpleBuffer(size_t n) { SetSize(n); }

CSimpleBuffer::CSimpleBuffer(const void* data, size_t n) { CopyBuffer(data, n); }

CSimpleBuffer::CSimpleBuffer(const CSimpleBuffer& other) : CSimpleBufferBase() {
  CopyBuffer(other.m_pData, other.m_nSize);
}

CSimpleBuffer& CSimpleBuffer::operator=(const CSimpleBuffer& other) {
  CopyBuffer(other.m_pData, other.m_nSize);
  return *this;
}

CSimpleBuffer::~CSimpleBuffer() { CContainerMemory::Del(m_pData); }

int CSimpleBuffer::SetSize(size_t n) {
  if (n == m_nSize) return 1;
  CContainerMemory::Del(m_pData);
  // Cleared before the allocation, so a failed pNew leaves an empty buffer and no dangling pointer
  // for the destructor to free.
  m_pData = nullptr;
  m_nSize = 0;
  if (n == 0) return 1;
  m_pData = CContainerMemory::pNew(n);
  if (m_pData == nullptr) return 0;
  m_nSize = n;
  return 1;
}

int CSimpleBuffer::CopyBuffer(const void* data, size_t n) {
  auto address = reinterpret_cast<uintptr_t>(data);
  auto start = reinterpret_cast<uintptr_t>(m_pData);
  if (m_pData != nullptr && address >= start && address - start < m_nSize) {
    // The bytes come from this buffer: only what lies inside it is read,
    // and the new buffer is filled before the old one goes.
    size_t available = m_nSize - (address - start);
    // With a 10-byte buffer, data at offset 6 and n = 8, available is 4: four bytes are copied and
    // the last four are zeroed.
    size_t copied = n < available ? n : available;
    void* target = m_pData;
    // An unchanged size works in place, where source and target can overlap, hence memmove below.
    // A failed allocation returns with the old contents intact.
    if (n != m_nSize && (target = CContainerMemory::pNew(n)) == nullptr) return 0;
    std::memmove(target, data, copied);
    std::memset(static_cast<char*>(target) + copied, 0, n - copied);
    if (target != m_pData) {
      CContainerMemory::Del(m_pData);
      m_pData = target;
      m_nSize = n;
    }
    return 1;
  }
  if (!SetSize(n)) return 0;
  if (n == 0) return 1;
  if (data == nullptr) {
    std::memset(m_pData, 0, n);
  } else {
    std::memcpy(m_pData, data, n);
  }
  return 1;
}
