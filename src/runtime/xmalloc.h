// Memory wrappers over the process heap. Everything the library allocates
// goes through them, except dynamic strings, which come from the host's
// string allocator. A block from one wrapper may be resized or freed by the
// others.
#pragma once

#include <cstddef>

// malloc(size); null when memory runs out.
void* XMALLOC_pNew_(size_t size);
// realloc(block, size). A null block is allocated anew. A size of 0 hands
// back a block of the smallest size instead of freeing it, so the caller's
// block never dangles. Null on failure, the old block then staying valid.
void* XMALLOC_pResize_(void* block, size_t size);
// free(block); a null block is ignored.
void XMALLOC_Del_(void* block);

// Hooks of the framework's allocation tracker; this library tracks nothing.
int Alloc_bDump(const wchar_t* title, unsigned flags);
int Alloc_bMarque();
size_t Alloc_nTailleTotale();
