// Global and heap blocks and the memory figures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "runtime/WinApiMemory.h"

namespace {

// Checks the half-open range from `from` up to but not including `to`, so adjoining ranges can
// share a bound.
bool bAllBytes(const void* data, size_t from, size_t to, unsigned char value) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = from; i < to; ++i)
    if (bytes[i] != value) return false;
  return true;
}

TEST(GlobalBlockTest, ZeroFillAndAttributeChanges) {
  HGLOBAL block = GlobalAlloc(GMEM_ZEROINIT, 64);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(bAllBytes(block, 0, 64, 0));
  // The handle is the data address itself, which is why the test can pass it straight to memset.
  EXPECT_EQ(GlobalLock(block), block);
  EXPECT_TRUE(GlobalUnlock(block));
  memset(block, 0xAB, 64);

  // With GMEM_MODIFY only the attributes change and the size is ignored, so the block must stay
  // where it is.
  EXPECT_EQ(GlobalReAlloc(block, 4096, GMEM_MODIFY), block);
  // A real resize may move the block, so the handle has to be replaced by the result; the first 64
  // bytes must survive.
  block = GlobalReAlloc(block, 128, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(bAllBytes(block, 0, 64, 0xAB));
  block = GlobalReAlloc(block, 256, GMEM_ZEROINIT);
  ASSERT_NE(block, nullptr);
  // GMEM_ZEROINIT clears the whole block here, including the old 0xAB bytes, whereas HeapReAlloc
  // below clears only what it adds.
  EXPECT_TRUE(bAllBytes(block, 0, 256, 0));
  // For GlobalFree null is the sign of success, and freeing null succeeds as well.
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(HeapBlockTest, ResizeZeroFillsOnlyTheAddedBytes) {
  auto* data = static_cast<unsigned char*>(HeapAlloc(nullptr, HEAP_ZERO_MEMORY, 10));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(bAllBytes(data, 0, 10, 0));
  memset(data, 0xCD, 10);
  data = static_cast<unsigned char*>(HeapReAlloc(nullptr, HEAP_ZERO_MEMORY, data, 5000));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(bAllBytes(data, 0, 10, 0xCD));
  EXPECT_TRUE(bAllBytes(data, 10, 5000, 0));
  // Shrinking and growing again: the size in front follows each resize.
  data = static_cast<unsigned char*>(HeapReAlloc(nullptr, 0, data, 4));
  ASSERT_NE(data, nullptr);
  // Bytes 4 to 7 were last filled with 0xCD. They come back as zero only if the shrink recorded 4
  // as the size; with the old 5000 nothing would count as added.
  data = static_cast<unsigned char*>(HeapReAlloc(nullptr, HEAP_ZERO_MEMORY, data, 8));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(bAllBytes(data, 0, 4, 0xCD));
  EXPECT_TRUE(bAllBytes(data, 4, 8, 0));
  EXPECT_TRUE(HeapFree(nullptr, 0, data));
  EXPECT_TRUE(HeapFree(nullptr, 0, nullptr));
}

TEST(HeapBlockTest, DataKeepsTheHeapAlignment) {
  void* data = HeapAlloc(nullptr, 0, 24);
  ASSERT_NE(data, nullptr);
  // The size kept in front of the data must not push the data off its 16-byte boundary, neither
  // now nor after the resize.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
  *static_cast<double*>(data) = 1.5;
  data = HeapReAlloc(nullptr, 0, data, 4000);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
  EXPECT_EQ(*static_cast<double*>(data), 1.5);
  HeapFree(nullptr, 0, data);
}

TEST(HeapBlockTest, FailuresReturnNullOrThrowTheStatus) {
  // One byte more than a 32-bit size can express: 4294967296. Cut to 32 bits it would become 0 and
  // the request would wrongly succeed.
  const SIZE_T tooLarge = static_cast<SIZE_T>(UINT32_MAX) + 1;
  EXPECT_EQ(HeapAlloc(nullptr, 0, tooLarge), nullptr);
  // Unlike the C library's realloc, a null block is a failure here and not a request for a new
  // one.
  EXPECT_EQ(HeapReAlloc(nullptr, 0, nullptr, 8), nullptr);
  try {
    // The exception is a plain DWORD holding the status, so a handler for std::exception would not
    // catch it.
    HeapAlloc(nullptr, HEAP_GENERATE_EXCEPTIONS, tooLarge);
    ADD_FAILURE() << "no exception";
  } catch (DWORD status) {
    EXPECT_EQ(status, 0xC0000017u);
  }
  void* data = HeapAlloc(nullptr, 0, 8);
  ASSERT_NE(data, nullptr);
  EXPECT_THROW(HeapReAlloc(nullptr, HEAP_GENERATE_EXCEPTIONS, data, tooLarge), DWORD);
  // A failed resize leaves the original block allocated, so the caller still has to free it.
  HeapFree(nullptr, 0, data);
}

TEST(ZeroMemoryTest, ClearsExactlyTheBytesGiven) {
  unsigned char bytes[8];
  memset(bytes, 1, sizeof bytes);
  ZeroMemory(bytes + 2, 4);
  const unsigned char expected[8] = {1, 1, 0, 0, 0, 0, 1, 1};
  EXPECT_EQ(memcmp(bytes, expected, sizeof bytes), 0);
}

TEST(MemoryStatusTest, FiguresAreConsistent) {
  tagMEMORYSTATUSEX status;
  // Filled with ones so that a field left unset fails its check: a load of 0xFFFFFFFF would exceed
  // 100.
  memset(&status, 0xFF, sizeof status);
  ASSERT_TRUE(GlobalMemoryStatusEx(&status));
  EXPECT_EQ(status.dwLength, 40u);
  EXPECT_LE(status.dwMemoryLoad, 100u);
  EXPECT_GT(status.ullTotalPhys, 0u);
  EXPECT_LE(status.ullAvailPageFile, status.ullTotalPageFile);

  tagMEMORYSTATUS narrow;
  GlobalMemoryStatus(&narrow);
  EXPECT_EQ(narrow.dwLength, 24u);
  EXPECT_LE(narrow.dwMemoryLoad, 100u);
  // The older structure has 32-bit fields, so a larger figure is held at the maximum: 8 GiB is
  // reported as 4294967295, not as its low 32 bits, which would be 0.
  const auto saturated = [](ULONGLONG value) { return value > UINT32_MAX ? UINT32_MAX : static_cast<DWORD>(value); };
  // The machine's total does not move between two reads.
  EXPECT_EQ(narrow.dwTotalPhys, saturated(status.ullTotalPhys));
}

}  // namespace
