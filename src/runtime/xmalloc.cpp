#include "runtime/xmalloc.h"

#include <cstdlib>

void* XMALLOC_pNew_(size_t size) { return std::malloc(size); }

void* XMALLOC_pResize_(void* block, size_t size) {
  if (block == nullptr) return XMALLOC_pNew_(size);
  // realloc(block, 0) may free the block and return null, which every caller
  // reads as "failed, the old block stays valid": keep a 1-byte block instead.
  return std::realloc(block, size == 0 ? 1 : size);
}

void XMALLOC_Del_(void* block) { std::free(block); }

int Alloc_bDump(const wchar_t*, unsigned) { return 0; }
int Alloc_bMarque() { return 0; }
size_t Alloc_nTailleTotale() { return 0; }
