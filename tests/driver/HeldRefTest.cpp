// A held reference goes back on every way out of its scope (a return, an
// exception), once; a detached one stays with whoever took it; a custom
// release is the one called.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "driver/HeldRef.h"
#include "driver/Interf.h"

namespace {

int gDeleted = 0;

class Probe : public CInterf {
 public:
  ~Probe() override { ++gDeleted; }
};

// A new probe with one internal reference, as a factory hands it out.
Probe* Made() {
  auto* probe = new Probe();
  probe->AddRef();
  return probe;
}

class HeldRefTest : public ::testing::Test {
 protected:
  void SetUp() override { gDeleted = 0; }
};

TEST_F(HeldRefTest, GivesTheReferenceBackOnEveryWayOut) {
  Probe* kept = Made();
  kept->AddRef();  // the test's own, to look at the count afterwards
  const auto early = [&](bool leave) {
    kept->AddRef();  // the caller's reference, which the holder adopts
    CHeldRef<Probe> held(kept);
    if (leave) return 1;
    return 2;
  };
  EXPECT_EQ(early(true), 1);
  EXPECT_EQ(early(false), 2);
  EXPECT_THROW(
      {
        kept->AddRef();
        CHeldRef<Probe> held(kept);
        throw std::runtime_error("fails");
      },
      std::runtime_error);
  EXPECT_EQ(kept->nGetRefCount(), 2) << "each adopted reference went back once";
  kept->nRelease();
  kept->nRelease();
  EXPECT_EQ(gDeleted, 1);
}

TEST_F(HeldRefTest, DetachHandsTheReferenceOnAndResetGivesItBackNow) {
  Probe* handedOut = nullptr;
  {
    CHeldRef<Probe> held(Made());
    handedOut = held.Detach();
    EXPECT_FALSE(held);
  }
  EXPECT_EQ(gDeleted, 0);
  EXPECT_EQ(handedOut->nGetRefCount(), 1);
  CHeldRef<Probe> again(handedOut);
  again.Reset();
  EXPECT_EQ(gDeleted, 1);
  EXPECT_EQ(again.get(), nullptr);
  CHeldRef<Probe> empty(nullptr);
  EXPECT_FALSE(empty) << "an empty holder releases nothing";
}

TEST_F(HeldRefTest, MovingPassesTheOneReference) {
  CHeldRef<Probe> first(Made());
  CHeldRef<Probe> second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_EQ(second->nGetRefCount(), 1);
  second.Reset();
  EXPECT_EQ(gDeleted, 1);
}

// The release is the holder's function object: here one that logs, as the
// driver's registry-aware release of a connection does its own work.
struct LoggedRelease {
  std::vector<Probe*>* log;
  void operator()(Probe* probe) const {
    log->push_back(probe);
    probe->nRelease();
  }
};

TEST_F(HeldRefTest, ACustomReleaseIsTheOneCalled) {
  std::vector<Probe*> log;
  Probe* probe = Made();
  { CHeldRef<Probe, LoggedRelease> held(probe, LoggedRelease{&log}); }
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], probe);
  EXPECT_EQ(gDeleted, 1);
}

// The host count: the release that drops it is nExternalRelease.
struct HostCounted {
  int external = 1;
  int nExternalRelease() { return --external; }
};

TEST_F(HeldRefTest, AHostReferenceGoesBackThroughTheHostCount) {
  HostCounted object;
  { CHeldRef<HostCounted, CHostRelease> held(&object); }
  EXPECT_EQ(object.external, 0);
}

}  // namespace
