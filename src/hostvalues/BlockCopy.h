// The copy of a byte run from one file to another through a 64 KiB heap
// block, shared by the disk file and the file object.
#pragma once

#include <cstdint>

#include "runtime/WinTypes.h"
#include "runtime/xmalloc.h"

// Bytes moved per pass.
constexpr uint32_t kBlockCopySize = 65536;

// Copies `size` bytes from the source's current offset into the target with
// its exact sequential bWrite; a negative size means up to the end of the
// source, 0 succeeds at once. A copy that meets the end of the source first
// stops there and succeeds; a failed read or write gives 0, and so does a
// failed allocation of the block (without a message).
// Source: bRead(void*, uint32_t, uint32_t*), oGetSize(), oGetOffset().
// Target: bWrite(const void*, uint32_t, uint32_t*).
template <typename Source, typename Target>
int BlockCopy_bCopy(Source& source, Target& target, int64_t size) {
  if (size == 0) return 1;
  if (size < 0) {
    const int64_t end = source.oGetSize();
    if (end < 0) return 0;
    size = end - source.oGetOffset();
    if (size <= 0) return 1;
  }
  BYTE* block = static_cast<BYTE*>(XMALLOC_pNew_(kBlockCopySize));
  if (block == nullptr) return 0;
  int result = 1;
  while (size > 0) {
    // Never more than what remains, so nothing has to be moved back.
    const uint32_t ask = size < kBlockCopySize ? static_cast<uint32_t>(size) : kBlockCopySize;
    uint32_t got = 0;
    if (!source.bRead(block, ask, &got) || (got != 0 && !target.bWrite(block, got, nullptr))) {
      result = 0;
      break;
    }
    size -= got;
    if (got < ask) break;
  }
  XMALLOC_Del_(block);
  return result;
}
