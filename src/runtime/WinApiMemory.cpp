/*
 * Serves global blocks, heap blocks and memory figures on top of the process heap and the kernel's
 * own reports. Global blocks go straight to the allocator, while heap blocks get a prefix that
 * records their size, which resizing reads back to find the added bytes. The figures are gathered
 * from /proc/meminfo or sysinfo, turned into a load percentage and kept for the current second.
 * The 32-bit query is derived from the 64-bit one and therefore shares its cache.
 */
#include "runtime/WinApiMemory.h"

#include <sys/sysinfo.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "runtime/xmalloc.h"

HGLOBAL GlobalAlloc(UINT flags, SIZE_T size) {
  void* block = XMALLOC_pNew_(size);
  if (block != nullptr && (flags & GMEM_ZEROINIT)) memset(block, 0, size);
  return block;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T size, UINT flags) {
  // An attribute change returns before size is looked at, so the block keeps its length.
  if (flags & GMEM_MODIFY) return block;
  void* resized = XMALLOC_pResize_(block, size);
  if (resized != nullptr && (flags & GMEM_ZEROINIT)) memset(resized, 0, size);
  return resized;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  XMALLOC_Del_(block);
  return nullptr;
}

void* GlobalLock(HGLOBAL block) { return block; }

BOOL GlobalUnlock(HGLOBAL) { return 1; }

namespace {

// The header in front of the data: the requested size in its first 32 bits,
// padded so that the data keeps the heap's 16-byte alignment.
constexpr size_t kHeader = 16;
// The header stores 32 bits, so a larger size would be recorded wrongly. With a 64-bit size_t the
// limit also keeps size + kHeader from wrapping.
constexpr SIZE_T kLargest = UINT32_MAX;

uint32_t StoredSize(const unsigned char* block) {
  uint32_t size;
  memcpy(&size, block, sizeof size);
  return size;
}

// Records the size and steps over the header: a request for 100 bytes occupies 116, and the caller
// gets the address 16 bytes in.
void* Data(unsigned char* block, SIZE_T size) {
  const uint32_t stored = static_cast<uint32_t>(size);
  memcpy(block, &stored, sizeof stored);
  return block + kHeader;
}

void* Failed(DWORD flags) {
  // Throws a DWORD by value, so a handler has to catch that type.
  if (flags & HEAP_GENERATE_EXCEPTIONS) throw STATUS_NO_MEMORY;
  return nullptr;
}

}  // namespace

void* HeapAlloc(HANDLE, DWORD flags, SIZE_T size) {
  if (size > kLargest) return Failed(flags);
  auto* block = static_cast<unsigned char*>(XMALLOC_pNew_(size + kHeader));
  if (block == nullptr) return Failed(flags);
  if (flags & HEAP_ZERO_MEMORY) memset(block + kHeader, 0, size);
  return Data(block, size);
}

void* HeapReAlloc(HANDLE, DWORD flags, void* data, SIZE_T size) {
  // A null address is a failure here; unlike realloc, it does not allocate a new block.
  if (data == nullptr || size > kLargest) return Failed(flags);
  auto* old = static_cast<unsigned char*>(data) - kHeader;
  // The old size must be read before the resize, which may move or release the old block.
  const uint32_t oldSize = StoredSize(old);
  auto* block = static_cast<unsigned char*>(XMALLOC_pResize_(old, size + kHeader));
  if (block == nullptr) return Failed(flags);
  // Growing from 100 to 150 bytes clears the 50 bytes from data offset 100. Shrinking clears
  // nothing, and the test keeps the unsigned difference from wrapping.
  if ((flags & HEAP_ZERO_MEMORY) && size > oldSize) memset(block + kHeader + oldSize, 0, size - oldSize);
  return Data(block, size);
}

BOOL HeapFree(HANDLE, DWORD, void* data) {
  // The allocator knows the block by its header address, so the 16 bytes are taken off again.
  if (data != nullptr) XMALLOC_Del_(static_cast<unsigned char*>(data) - kHeader);
  return 1;
}

void ZeroMemory(void* p, size_t n) {
  // With a count of 0, p is not touched and may be null.
  if (n > 0) memset(p, 0, n);
}

namespace {

// Amounts in bytes. They start at 0 because the reader adds to them line by line.
struct SMemoryFigures {
  ULONGLONG total = 0;
  ULONGLONG available = 0;
  ULONGLONG swapTotal = 0;
  ULONGLONG swapFree = 0;
};

// The figures of /proc/meminfo; false without the file.
bool bReadMeminfo(SMemoryFigures* figures) {
  FILE* file = fopen("/proc/meminfo", "r");
  if (file == nullptr) return false;
  char line[256];
  while (fgets(line, sizeof line, file) != nullptr) {
    char name[64];
    unsigned long long value = 0;
    unsigned long long used = 0, free = 0, shared = 0, buffers = 0, cached = 0;
    // The summary lines of old kernels, in bytes.
    if (sscanf(line, "Mem: %llu %llu %llu %llu %llu %llu", &value, &used, &free, &shared, &buffers, &cached) == 6) {
      figures->total += value;
      figures->available += free + buffers + cached;
      continue;
    }
    if (sscanf(line, "Swap: %llu %llu %llu", &value, &used, &free) == 3) {
      figures->swapTotal += value;
      figures->swapFree += free;
      continue;
    }
    // Lines that are not a name followed by a number are skipped; the width 63 leaves room in name
    // for the terminator.
    if (sscanf(line, "%63s %llu", name, &value) != 2) continue;
    // The named lines count in units of 1024 bytes: 2048 becomes 2097152.
    const ULONGLONG bytes = value * 1024;
    if (strcmp(name, "MemTotal:") == 0) {
      figures->total += bytes;
    } else if (strcmp(name, "MemFree:") == 0 || strcmp(name, "Buffers:") == 0 || strcmp(name, "Cached:") == 0) {
      // Buffers and page cache count as available along with free memory, since the kernel can
      // reclaim them.
      figures->available += bytes;
    } else if (strcmp(name, "SwapTotal:") == 0) {
      figures->swapTotal += bytes;
    } else if (strcmp(name, "SwapFree:") == 0) {
      figures->swapFree += bytes;
    }
  }
  fclose(file);
  return true;
}

void ReadFigures(tagMEMORYSTATUSEX* status) {
  SMemoryFigures figures;
  if (!bReadMeminfo(&figures)) {
    struct sysinfo info;
    if (sysinfo(&info) != 0) {
      constexpr ULONGLONG kFallback = 0x1000000;
      *status = {sizeof(tagMEMORYSTATUSEX), 0, kFallback, kFallback, kFallback, kFallback};
      return;
    }
    // sysinfo counts in blocks of mem_unit bytes; the 64-bit factor makes the products 64-bit as
    // well. It gives no page cache figure, so less is reported as available than by the route
    // above.
    const ULONGLONG unit = info.mem_unit;
    figures.total = info.totalram * unit;
    figures.available = (info.freeram + info.bufferram) * unit;
    figures.swapTotal = info.totalswap * unit;
    figures.swapFree = info.freeswap * unit;
  }
  DWORD load = 0;
  const ULONGLONG all = figures.total + figures.swapTotal;
  const ULONGLONG free = figures.swapFree + figures.available;
  // At least 100 bytes in all keeps all / 100 from being 0, and all > free keeps the subtraction
  // from wrapping.
  if (figures.total != 0 && all >= 100 && all > free) {
    // With 2000 in all and 1500 free, 500 / 20 gives 25. The divisor is rounded down, so the
    // result can pass 100: 199 in all and none free gives 199 / 1, hence the cap.
    const ULONGLONG percent = (all - free) / (all / 100);
    load = percent > 100 ? 100 : static_cast<DWORD>(percent);
  }
  *status = {sizeof(tagMEMORYSTATUSEX), load, figures.total, figures.available, figures.swapTotal,
             figures.swapFree};
}

// Process-wide: the last figures and the second they were read in.
tagMEMORYSTATUSEX gstLastMemoryStatus;
// Starts at a value that no normal clock reading equals, so the first query reads the figures.
time_t gLastMemoryStatusTime = -1;

DWORD Saturated(ULONGLONG value) { return value > UINT32_MAX ? UINT32_MAX : static_cast<DWORD>(value); }

}  // namespace

BOOL GlobalMemoryStatusEx(tagMEMORYSTATUSEX* status) {
  const time_t now = time(nullptr);
  // Testing for a different second, not a later one, also refreshes the figures after the clock is
  // set back.
  if (now != gLastMemoryStatusTime) {
    ReadFigures(&gstLastMemoryStatus);
    gLastMemoryStatusTime = now;
  }
  *status = gstLastMemoryStatus;
  return 1;
}

void GlobalMemoryStatus(tagMEMORYSTATUS* status) {
  // The caller's dwLength is not consulted; the whole record is overwritten. A total of 6 GiB is
  // stored as 0xFFFFFFFF rather than wrapping to 2 GiB.
  tagMEMORYSTATUSEX figures;
  GlobalMemoryStatusEx(&figures);
  *status = {sizeof(tagMEMORYSTATUS),        figures.dwMemoryLoad,        Saturated(figures.ullTotalPhys),
             Saturated(figures.ullAvailPhys), Saturated(figures.ullTotalPageFile), Saturated(figures.ullAvailPageFile)};
}
