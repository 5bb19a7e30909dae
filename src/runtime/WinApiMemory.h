// The Windows memory services for the Linux build: global blocks, heap
// blocks and the memory figures of the machine.
//
// Global blocks are plain blocks of the process heap (runtime/xmalloc.h),
// without a header: a handle is the block's address. Heap blocks carry their
// requested size in a header in front of the data, so that a resize can
// zero-fill exactly the added bytes; the caller sees the data address, and
// only HeapReAlloc and HeapFree may take it back. The heap handle is not
// looked at: every heap is the process heap.
//
// The memory figures are cached for a second in process-wide state without
// a lock: meant for one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/WinTypes.h"

#ifndef _WIN32
using HGLOBAL = void*;
using SIZE_T = size_t;

enum : UINT {
  GMEM_ZEROINIT = 0x40,  // GlobalAlloc, GlobalReAlloc: zero-fill the block
  GMEM_MODIFY = 0x80,    // GlobalReAlloc: change attributes only (none are kept)
};
enum : DWORD {
  HEAP_GENERATE_EXCEPTIONS = 0x4,  // a failure throws STATUS_NO_MEMORY
  HEAP_ZERO_MEMORY = 0x8,          // zero-fill the (added) data
};
// The value thrown, as a DWORD, by a heap function that fails under
// HEAP_GENERATE_EXCEPTIONS.
constexpr DWORD STATUS_NO_MEMORY = 0xC0000017;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T size);
// GMEM_MODIFY hands the block back unchanged. Otherwise the block is resized
// (null on failure, the old block then still valid) and, with GMEM_ZEROINIT,
// the whole resized block is zero-filled: a global block does not record its
// size, so the old content cannot be told from the new room.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T size, UINT flags);
// Frees the block (null is ignored); returns null.
HGLOBAL GlobalFree(HGLOBAL block);
void* GlobalLock(HGLOBAL block);      // the block itself
BOOL GlobalUnlock(HGLOBAL block);     // 1

// size bytes of data; null on failure (or STATUS_NO_MEMORY thrown, see the
// flags). A size beyond 32 bits fails.
void* HeapAlloc(HANDLE heap, DWORD flags, SIZE_T size);
// Resizes the block that holds data; with HEAP_ZERO_MEMORY the bytes beyond
// the old size are zero-filled. Failure (a null data address included) as
// HeapAlloc, the old block then still valid.
void* HeapReAlloc(HANDLE heap, DWORD flags, void* data, SIZE_T size);
// Frees the block that holds data (null is ignored); returns 1.
BOOL HeapFree(HANDLE heap, DWORD flags, void* data);

void ZeroMemory(void* p, size_t n);

// The machine's memory figures in bytes; the load is the part of physical
// memory and swap in use, in percent.
struct tagMEMORYSTATUSEX {
  DWORD dwLength;  // 40
  DWORD dwMemoryLoad;
  ULONGLONG ullTotalPhys;
  ULONGLONG ullAvailPhys;
  ULONGLONG ullTotalPageFile;  // swap
  ULONGLONG ullAvailPageFile;
};
using MEMORYSTATUSEX = tagMEMORYSTATUSEX;
// The same in 32 bits: a figure above 4 GiB reads as 0xFFFFFFFF.
struct tagMEMORYSTATUS {
  DWORD dwLength;  // 24
  DWORD dwMemoryLoad;
  DWORD dwTotalPhys;
  DWORD dwAvailPhys;
  DWORD dwTotalPageFile;
  DWORD dwAvailPageFile;
};
using MEMORYSTATUS = tagMEMORYSTATUS;

// From /proc/meminfo, else sysinfo, else 16 MiB everywhere and a load of 0;
// read again at most once a second. Returns 1.
BOOL GlobalMemoryStatusEx(tagMEMORYSTATUSEX* status);
void GlobalMemoryStatus(tagMEMORYSTATUS* status);
#endif
