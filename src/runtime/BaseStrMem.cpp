/*
 * Carries out the copy-on-write life of reference-counted buffers. s_nPrepare keeps, resizes or
 * copies a buffer ahead of a write, while s_nReplaceByCopy starts from a fresh one; both get new
 * memory through s_nAllocate. Where a holder changes buffers, it receives the new pointer before
 * its old reference is dropped, and a failed allocation leaves it as it was.
 */
#include "runtime/BaseStrMem.h"

#include <algorithm>
#include <cstring>

#include "runtime/HostTextServices.h"

alignas(4) const char CBaseStrMem::ChaineVide[4] = {0, 0, 0, 0};

void CBaseStrMem::s_ReleaseStrMem(void* data) {
  if (data == nullptr) return;
  // acq_rel: the thread that frees must see every write made by the holders
  // that dropped their reference before it.
  if (s_pHeader(data)->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    CInformationModule::ms_piStrMemAlloc->Release(data);
  }
}

void CBaseStrMem::s_AddRef(void* data) {
  // Relaxed order is enough, since a new reference is taken from one already held and publishes no
  // data.
  if (data != nullptr) s_pHeader(data)->refCount.fetch_add(1, std::memory_order_relaxed);
}

void CBaseStrMem::s_Share(void** ppData, void* other) {
  // The holder already owns its one reference to this buffer, so the count must not change.
  if (*ppData == other) return;
  s_AddRef(other);
  void* old = *ppData;
  *ppData = other;
  s_ReleaseStrMem(old);
}

void CBaseStrMem::s_Move(void** ppData, void** ppOther) {
  // Moving a holder onto itself would null its pointer and then release the buffer.
  if (ppData == ppOther) return;
  void* old = *ppData;
  *ppData = *ppOther;
  *ppOther = nullptr;
  s_ReleaseStrMem(old);
}

int CBaseStrMem::s_nAllocate(void** ppData, size_t bytes) {
  void* fresh = nullptr;
  int result = CInformationModule::ms_piStrMemAlloc->nAllocate(&fresh, bytes, 0);
  if (result == 0) *ppData = fresh;
  return result;
}

int CBaseStrMem::s_nPrepare(void** ppData, size_t bytes, bool keepFlags) {
  void* data = *ppData;
  if (data == nullptr) return bytes == 0 ? STRMEM_OK : s_nAllocate(ppData, bytes);
  // A large enough buffer is kept with its length and flags untouched, even when `bytes` is below
  // the used length.
  if (s_bExclusive(data)) {
    if (s_nCapacity(data) >= bytes) return STRMEM_OK;
    // The allocator may move the buffer; keep ours until it says it worked.
    void* moved = data;
    int result = CInformationModule::ms_piStrMemAlloc->nResize(&moved, bytes, 0);
    if (result == 0) *ppData = moved;
    return result;
  }
  if (bytes == 0) {
    s_Drop(ppData);
    return STRMEM_OK;
  }
  void* copy = nullptr;
  if (int result = s_nAllocate(&copy, bytes)) return result;
  // With 40 bytes used, a request for 16 copies 16, and one for 100 copies 40 and sets the length
  // to 40. No terminator is written here.
  size_t kept = std::min(bytes, s_nLength(data));
  std::memcpy(copy, data, kept);
  STStrMemHeader* header = s_pHeader(copy);
  header->length = static_cast<int32_t>(kept);
  if (keepFlags) header->flags = s_dwFlags(data);
  *ppData = copy;
  s_ReleaseStrMem(data);
  return STRMEM_OK;
}

int CBaseStrMem::s_nReplaceByCopy(void** ppData, const void* source, size_t bytes, size_t room,
                                  bool terminate) {
  void* copy = nullptr;
  if (int result = s_nAllocate(&copy, std::max(bytes, room))) return result;
  if (bytes != 0) std::memcpy(copy, source, bytes);
  s_SetLength(copy, bytes, terminate);
  void* old = *ppData;
  *ppData = copy;
  // `source` may point into the old buffer, so this release has to come after the copy.
  s_ReleaseStrMem(old);
  return STRMEM_OK;
}

bool CBaseStrMem::s_bInside(const void* data, const void* p) {
  if (data == nullptr || p == nullptr) return false;
  auto begin = reinterpret_cast<uintptr_t>(data);
  auto at = reinterpret_cast<uintptr_t>(p);
  // The four extra bytes cover the terminator, which lies past the capacity when the buffer is
  // full.
  return at >= begin && at < begin + s_nCapacity(data) + sizeof(uint32_t);
}
