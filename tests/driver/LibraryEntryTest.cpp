// The module's exports called in-process, where the test can read the
// process-wide state they set up. Every case starts from the load-time state.
#include <gtest/gtest.h>

#include <climits>

#include "driver/GVFunctionLoader.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"

namespace {

// The exports change process-wide variables, so the state is put back before and after each test
// and no case depends on the order in which they run.
class LibraryEntryTest : public ::testing::Test {
 protected:
  void SetUp() override { BackToLoadTime(); }
  void TearDown() override { BackToLoadTime(); }

  static void BackToLoadTime() {
    // TermLibrary leaves the counter and the identifiers as they are, so they are cleared by hand.
    // With a counter still above 0, the next bInitLibrary would start nothing.
    TermLibrary();
    gnNbInitialisation = 0;
    s_hDllHandle = nullptr;
    s_nID_OVZB = 0;
    s_nID_OVSQL = 0;
  }

  // Only the address matters: it serves as a module handle that is not null and differs from any
  // other object's.
  int marker_ = 0;
  void* module_ = &marker_;
};

// One call of bDLLCompatible with its answer and the state it must leave behind. An identifier is
// stored even when it is refused.
struct CompatibleCase {
  const char* name;
  int kind;
  unsigned int identifier;
  BOOL expected;
  int level;          // what *level holds afterwards (it starts at -5)
  uint32_t engineId;  // s_nID_OVZB afterwards
  uint32_t sqlId;     // s_nID_OVSQL afterwards
};

// GoogleTest finds this by its name and prints the case's name on a failure instead of the raw
// bytes of the struct.
void PrintTo(const CompatibleCase& c, std::ostream* out) { *out << c.name; }

class DLLCompatibleTest : public LibraryEntryTest, public ::testing::WithParamInterface<CompatibleCase> {};

TEST_P(DLLCompatibleTest, Answers) {
  const CompatibleCase& c = GetParam();
  ASSERT_EQ(bInitLibrary(module_), TRUE);
  // No expected answer writes -5, so finding it afterwards proves that the level was not touched.
  int level = -5;
  EXPECT_EQ(bDLLCompatible(c.kind, c.identifier, &level), c.expected);
  EXPECT_EQ(level, c.level);
  EXPECT_EQ(s_nID_OVZB, c.engineId);
  EXPECT_EQ(s_nID_OVSQL, c.sqlId);
}

// The limit is 34: 33 is refused and 34 accepted. UINT_MAX has to be compared as unsigned, since
// as a signed number it would be -1 and fall below the limit. Kinds other than 7 and 28 are
// refused without writing anything.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DLLCompatibleTest,
    ::testing::Values(CompatibleCase{"engine_33_refused", 7, 33, FALSE, 34, 33, 0},
                      CompatibleCase{"engine_34_accepted", 7, 34, TRUE, 34, 34, 0},
                      CompatibleCase{"engine_0_refused", 7, 0, FALSE, 34, 0, 0},
                      CompatibleCase{"sql_40_accepted", 28, 40, TRUE, 34, 0, 40},
                      CompatibleCase{"sql_largest_unsigned_accepted", 28, UINT_MAX, TRUE, 34, 0, UINT_MAX},
                      CompatibleCase{"other_kind_untouched", 5, 100, FALSE, -5, 0, 0},
                      CompatibleCase{"negative_kind_untouched", -7, 100, FALSE, -5, 0, 0}),
    [](const ::testing::TestParamInfo<CompatibleCase>& info) { return std::string(info.param.name); });

// A null level is just not written; the answer and the stored identifier stay the same. The call
// also works before bInitLibrary.
TEST_F(LibraryEntryTest, LevelIsOptional) {
  EXPECT_EQ(bDLLCompatible(7, 40, nullptr), TRUE);
  EXPECT_EQ(s_nID_OVZB, 40u);
}

// Only the initialisation that finds the counter at 0 clears the identifiers, so a compatibility
// answer given before it is lost and one given after it is kept.
TEST_F(LibraryEntryTest, FirstInitialisationClearsEarlierIdentifiers) {
  int level = 0;
  EXPECT_EQ(bDLLCompatible(28, 40, &level), TRUE);
  EXPECT_EQ(s_nID_OVSQL, 40u);
  ASSERT_EQ(bInitLibrary(module_), TRUE);
  EXPECT_EQ(s_nID_OVSQL, 0u);
  // A later initialisation only counts and keeps them.
  EXPECT_EQ(bDLLCompatible(28, 40, &level), TRUE);
  ASSERT_EQ(bInitLibrary(module_), TRUE);
  EXPECT_EQ(s_nID_OVSQL, 40u);
}

TEST_F(LibraryEntryTest, LaterInitialisationsOnlyCount) {
  int other = 0;
  ASSERT_EQ(bInitLibrary(module_), TRUE);
  EXPECT_EQ(s_hDllHandle, module_);
  EXPECT_TRUE(m_gstDriverCriticalSection.bExists());
  // A different handle is passed to show that only the counter moves, from 1 to 2.
  ASSERT_EQ(bInitLibrary(&other), TRUE);
  EXPECT_EQ(gnNbInitialisation, 2);
  EXPECT_EQ(s_hDllHandle, module_) << "the first handle stays";
}

// The counter goes to 2 and stays there through both ends. The third bInitLibrary therefore counts
// as a later one and does not create the critical section again.
TEST_F(LibraryEntryTest, TermLibraryEndsOnceAndNeverCountsDown) {
  ASSERT_EQ(bInitLibrary(module_), TRUE);
  ASSERT_EQ(bInitLibrary(module_), TRUE);
  EXPECT_EQ(TermLibrary(), TRUE);
  EXPECT_FALSE(m_gstDriverCriticalSection.bExists());
  EXPECT_EQ(gnNbInitialisation, 2);
  EXPECT_EQ(TermLibrary(), TRUE) << "the second finds nothing left to end";
  EXPECT_FALSE(m_gstDriverCriticalSection.bExists());
  // The counter is above 0: nothing is started again in this load.
  ASSERT_EQ(bInitLibrary(module_), TRUE);
  EXPECT_FALSE(m_gstDriverCriticalSection.bExists());
}

TEST_F(LibraryEntryTest, TermLibraryUnbindsTheClientLibrary) {
  ASSERT_EQ(bInitLibrary(module_), TRUE);
  // The loader is set up here so that TermLibrary has something to remove; the checks below would
  // also pass if it had never existed.
  ASSERT_EQ(CGVFunctionLoader::_g_bInitLoader(nullptr), 1);
  EXPECT_EQ(TermLibrary(), TRUE);
  EXPECT_EQ(g_pclGVFunctionLoader, nullptr);
  EXPECT_EQ(CGVFunctionLoader::g_bLoaded(), 0);
}

// Both drivers live side by side and the newer one is current. A driver's end clears s_pclDriver
// only if it is the current one itself, so the order of release decides when the pointer becomes
// null.
TEST_F(LibraryEntryTest, EveryQueryMakesANewCurrentDriver) {
  ASSERT_EQ(bInitLibrary(module_), TRUE);
  struct {
    const char* name;
    bool secondGoesFirst;
  } orders[] = {{"newest released first", true}, {"oldest released first", false}};
  for (const auto& order : orders) {
    SCOPED_TRACE(order.name);
    IGVDriver* first = piQueryInterface(0);
    EXPECT_EQ(s_pclDriver, first);
    IGVDriver* second = piQueryInterface(12345);  // the argument has no effect
    ASSERT_NE(first, second);
    EXPECT_EQ(s_pclDriver, second);
    EXPECT_EQ(first->nGetVersion(), 18);
    EXPECT_EQ(second->nGetVersion(), 18);
    ASSERT_NE(first->piGetLastError(), nullptr);
    EXPECT_NE(first->piGetLastError(), second->piGetLastError()) << "each driver has its own error object";
    if (order.secondGoesFirst) {
      EXPECT_EQ(second->nExternalRelease(), 0) << "one host reference";
      EXPECT_EQ(s_pclDriver, nullptr);
      EXPECT_EQ(first->nExternalRelease(), 0);
      // The older driver's end finds the pointer already null and leaves it so.
      EXPECT_EQ(s_pclDriver, nullptr);
    } else {
      EXPECT_EQ(first->nExternalRelease(), 0);
      EXPECT_EQ(s_pclDriver, second) << "another driver's end leaves it";
      EXPECT_EQ(second->nExternalRelease(), 0);
      EXPECT_EQ(s_pclDriver, nullptr);
    }
  }
}

// Ending the library does not release the driver: that reference belongs to the host. The
// identifier also stays as it was set.
TEST_F(LibraryEntryTest, TermLibraryLeavesTheCurrentDriver) {
  ASSERT_EQ(bInitLibrary(module_), TRUE);
  IGVDriver* driver = piQueryInterface(0);
  s_nID_OVZB = 50;
  EXPECT_EQ(TermLibrary(), TRUE);
  EXPECT_EQ(s_pclDriver, driver);
  EXPECT_EQ(s_nID_OVZB, 50u);
  // The fixture does not release drivers, so without this the object would leak and s_pclDriver
  // would still point to it in the next test.
  driver->nExternalRelease();
}

}  // namespace
