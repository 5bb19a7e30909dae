// The internal objects' two counts and their deletion rule, directly and as
// the reference-holding containers apply it.
#include <gtest/gtest.h>

#include "driver/Interf.h"
#include "runtime/Tableau.h"

namespace {

// Counts destructor runs, because a deleted probe can no longer be asked anything.
int gDeleted = 0;

class Probe : public CInterf {
 public:
  ~Probe() override { ++gDeleted; }
  // Sets the host's count directly, so the tests can combine both counts without going through a
  // host release.
  void SetExternal(int count) { m_nExternalRefCount = count; }
};

class InterfTest : public ::testing::Test {
 protected:
  void SetUp() override { gDeleted = 0; }
};

// A new object starts with no references. Releasing it then neither goes below zero nor deletes
// it, so the test has to delete the probe itself.
TEST_F(InterfTest, ReleaseAtZeroChangesNothing) {
  auto* probe = new Probe();
  EXPECT_EQ(probe->nRelease(), 0);
  EXPECT_EQ(gDeleted, 0);
  EXPECT_EQ(probe->nGetRefCount(), 0);
  delete probe;
}

TEST_F(InterfTest, LastReleaseDeletes) {
  auto* probe = new Probe();
  probe->AddRef();
  probe->AddRef();
  EXPECT_EQ(probe->nRelease(), 1);
  EXPECT_EQ(gDeleted, 0);
  EXPECT_EQ(probe->nRelease(), 0);
  EXPECT_EQ(gDeleted, 1);
}

// Deletion needs both counts at 0. With the host's count at 1, the internal release reaches 0 and
// the object stays.
TEST_F(InterfTest, ExternalCountKeepsTheObject) {
  auto* probe = new Probe();
  probe->SetExternal(1);
  probe->AddRef();
  EXPECT_EQ(probe->nRelease(), 0);
  EXPECT_EQ(gDeleted, 0);
  EXPECT_EQ(probe->nGetExternalRefCount(), 1);
  // Once the host's count is gone, the next internal release deletes it.
  probe->SetExternal(0);
  // Clearing the host's count by hand deletes nothing, and a release at 0 has no effect. A new
  // reference is needed so that its release can run the deletion rule again.
  probe->AddRef();
  EXPECT_EQ(probe->nRelease(), 0);
  EXPECT_EQ(gDeleted, 1);
}

TEST_F(InterfTest, ReservedSlotAnswersZero) {
  Probe probe;
  EXPECT_EQ(probe._NotToBeCalled(), 0);
}

TEST_F(InterfTest, ReferenceArrayHoldsInternalReferences) {
  auto* probe = new Probe();
  {
    CRefArray<Probe> array(1);
    // The caller takes the reference for the array. Ajoute adds none of its own, so the count is 1
    // afterwards, and the array's destructor gives that one back.
    CRefArray<Probe>::_AddRef(probe);
    array.Ajoute(&probe);
    EXPECT_EQ(probe->nGetRefCount(), 1);
  }
  EXPECT_EQ(gDeleted, 1) << "the array gave back the only reference";
}

}  // namespace
