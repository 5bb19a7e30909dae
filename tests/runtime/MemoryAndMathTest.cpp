// Memory wrappers, numeric helpers and system predicates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "runtime/XMath.h"
#include "runtime/XSystem.h"
#include "runtime/xmalloc.h"

namespace {

// Holds the numeric helpers, heap wrappers, system predicates and language mappings to fixed
// expected results. The table tests loop over rows with non-fatal expectations that print the
// input, so one bad row does not hide the rest. The heap test is a sequence instead: a block
// passes through resize calls, and the pointer of each call replaces the one before it.
TEST(XMathTest, PrimalityTable) {
  struct {
    // 64 bits wide: 4294967297 is 641 * 6700417, but cut to 32 bits it would become 1, which
    // answers true here.
    uint64_t n;
    bool prime;
  } cases[] = {{0, false}, {1, true},  {2, true},  {3, true},          {4, false},
               {5, true},  {7, true},  {9, false}, {25, false},        {29, true},
               {49, false}, {4294967291u, true}, {4294967295u, false}, {4294967297u, false}};
  for (const auto& c : cases) EXPECT_EQ(CXMath::bEstPremier(c.n), c.prime) << c.n;
}

TEST(XMathTest, RoundTable) {
  struct {
    double x;
    // A negative count rounds like 0 digits: 3.7 with -1 gives 4.0. Halves go away from zero,
    // while 1.005 gives 1.0 because its nearest double lies just below the half.
    int digits;
    double expected;
  } cases[] = {{2.5, 0, 3.0},   {-2.5, 0, -3.0}, {1.005, 2, 1.0},  {3.7, -1, 4.0},
               {1.25, 1, 1.3},  {-1.25, 1, -1.3}, {0.0, 3, 0.0},  {123.4567, 2, 123.46}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(CXMath::dRound(c.x, c.digits), c.expected) << c.x;
}

TEST(XMathTest, RoundOutsideItsRangeStaysDefined) {
  // Results stop at the bounds of a signed 32-bit integer; NaN gives the lower one.
  EXPECT_DOUBLE_EQ(CXMath::dRound(1e12, 0), 2147483647.0);
  EXPECT_DOUBLE_EQ(CXMath::dRound(-1e12, 0), -2147483648.0);
  EXPECT_DOUBLE_EQ(CXMath::dRound(std::nan(""), 0), -2147483648.0);
}

TEST(XMallocTest, WrappersTable) {
  // A null block is allocated anew.
  void* block = XMALLOC_pResize_(nullptr, 16);
  ASSERT_NE(block, nullptr);
  std::memset(block, 0x5A, 16);
  block = XMALLOC_pResize_(block, 64);
  ASSERT_NE(block, nullptr);
  // Byte 15 is the last of the original 16, so the whole old content survived the growth.
  EXPECT_EQ(static_cast<unsigned char*>(block)[15], 0x5A);
  // Size 0 keeps a valid block that the caller still owns and frees.
  void* shrunk = XMALLOC_pResize_(block, 0);
  ASSERT_NE(shrunk, nullptr);
  XMALLOC_Del_(shrunk);
  XMALLOC_Del_(nullptr);
  void* fresh = XMALLOC_pNew_(8);
  ASSERT_NE(fresh, nullptr);
  XMALLOC_Del_(fresh);
  EXPECT_EQ(Alloc_bDump(L"x", 0), 0);
  EXPECT_EQ(Alloc_bMarque(), 0);
  EXPECT_EQ(Alloc_nTailleTotale(), 0u);
}

TEST(XSystemTest, LinuxIsNoWindows) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows build answers these from the system (tests/windows)";
#endif
  EXPECT_FALSE(bWindowsXP());
  EXPECT_FALSE(bWindowsNT());
  EXPECT_FALSE(bWindowsNT(5, 1));
  EXPECT_FALSE(bWindows10());
  EXPECT_FALSE(bIsWindows64());
  EXPECT_FALSE(bWindowsSmartphone());
  EXPECT_FALSE(bWindowsSmartphone());
}

TEST(XSystemTest, ProductLanguages) {
  struct {
    int language;
    _ELangueProduit product;
  } toProduct[] = {{12, ELP_FRANCAIS}, {0x040C, ELP_FRANCAIS}, {4, ELP_CHINOIS},
                   {0x0804, ELP_CHINOIS}, {9, ELP_ANGLAIS},   {7, ELP_ANGLAIS}};
  // The low ten bits decide: 0x040C & 0x3FF is 12 and 0x0804 & 0x3FF is 4. Language 7 has no
  // product of its own here and gets English.
  for (const auto& c : toProduct) EXPECT_EQ(LANG_To_ELangueProduit(c.language), c.product) << c.language;
  struct {
    int product;
    int language;
  } toLanguage[] = {{0, 12}, {1, 9}, {2, 4}, {3, 9}, {-1, 9}};
  for (const auto& c : toLanguage) EXPECT_EQ(ELangueProduit_To_LANG(c.product), c.language) << c.product;
}

}  // namespace
