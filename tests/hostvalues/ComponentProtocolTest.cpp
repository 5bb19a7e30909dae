// The component protocol, driven the way the host drives it: through the
// Execution entry that the host finds by name in the built library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <ovhost/DriverLoader.h>
#include <ovhost/HostVm.h>

#include <memory>
#include <vector>

#include "support/FreshDriverLibraryTest.h"

namespace {

class ComponentProtocolTest : public ovtest::FreshDriverLibraryTest {};

const std::vector<int> kServicesWithoutShop = {9, 10, 12, 13, 15, 7, 1, 5, 2, 3, 4, 8, 14};
const std::vector<int> kServicesWithShop = {9, 10, 12, 13, 15, 1, 5, 2, 3, 4, 8, 14};

IRerAdav* const kShop = reinterpret_cast<IRerAdav*>(0x5105);

TEST_F(ComponentProtocolTest, StartAsksTheServicesInOrder) {
  EXPECT_EQ(loader_->Start(16, 0, 0, kShop), 1);
  EXPECT_EQ(ovhost::ServicesAsked(), kServicesWithShop);
  EXPECT_EQ(loader_->End(), 1);
}

TEST_F(ComponentProtocolTest, LibraryShopIsAskedForWhenTheBlockGivesNone) {
  struct {
    uint64_t form;
    IRerAdav* shop;
  } cases[] = {{0, kShop}, {15, kShop}, {16, nullptr}};
  for (const auto& c : cases) {
    ovhost::ResetVm();
    EXPECT_EQ(loader_->Start(c.form, 0, 0, c.shop), 1);
    EXPECT_EQ(ovhost::ServicesAsked(), kServicesWithoutShop) << "form word " << c.form;
    EXPECT_EQ(loader_->End(), 1);
  }
}

TEST_F(ComponentProtocolTest, LaterStartsOnlyCount) {
  ASSERT_EQ(loader_->Start(16, 0, 0, kShop), 1);
  ASSERT_EQ(loader_->Start(16, 0, 0, kShop), 1);
  EXPECT_EQ(ovhost::ServicesAsked(), kServicesWithShop) << "the second start asks nothing";
  EXPECT_EQ(loader_->End(), 1);
  EXPECT_EQ(loader_->End(), 1);
}

TEST_F(ComponentProtocolTest, TwoStartsNeedTwoEnds) {
  ASSERT_EQ(loader_->Start(), 1);
  ASSERT_EQ(loader_->Start(), 1);
  // While the component object lives, 5238 reaches it (its dump answers 0).
  EXPECT_EQ(loader_->End(), 1);
  EXPECT_EQ(ovhost::EndNotifications(), 0);
  EXPECT_EQ(loader_->End(), 1);
  EXPECT_EQ(ovhost::EndNotifications(), 0) << "the host's own end is never notified back";
  // A further end finds nothing and still answers 1.
  EXPECT_EQ(loader_->End(), 1);
}

TEST_F(ComponentProtocolTest, ModuleWithoutExecutionFailsTheStart) {
  void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (libm == nullptr) libm = dlopen("libm.so.6", RTLD_NOW);
  ASSERT_NE(libm, nullptr);
  EXPECT_EQ(loader_->Start(16, 0, 0, nullptr, libm), 0);
  EXPECT_TRUE(ovhost::ServicesAsked().empty());
  // The object left by the failed start is destroyed by an end all the same,
  // and a later start with the right module succeeds.
  EXPECT_EQ(loader_->Start(16, 0, 0, kShop), 1);
  EXPECT_EQ(ovhost::ServicesAsked(), kServicesWithShop);
  EXPECT_EQ(loader_->End(), 1);
  dlclose(libm);
}

struct CommandCase {
  const char* name;
  int command;
  bool started;
  bool factory;
  int factoryAnswer;
  int expected;
  size_t factoryCalls;
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

class ExecutionCommandTest : public ComponentProtocolTest,
                             public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ExecutionCommandTest, Answers) {
  const CommandCase& c = GetParam();
  ovhost::SetGlobalFactory(c.factory, c.factoryAnswer);
  if (c.started) {
    ASSERT_EQ(loader_->Start(), 1);
  }
  int marker = 0;
  EXPECT_EQ(loader_->Execution(c.command, &marker), c.expected);
  EXPECT_EQ(ovhost::GlobalFactoryArguments().size(), c.factoryCalls);
  if (c.factoryCalls > 0) {
    EXPECT_EQ(ovhost::GlobalFactoryArguments()[0], &marker);
  }
  if (c.started) {
    EXPECT_EQ(loader_->End(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ExecutionCommandTest,
    ::testing::Values(
        // Type initialisation: the factory's first operation decides.
        CommandCase{"TypeInitNoFactory", 4963, true, false, 0, 1, 0},
        CommandCase{"TypeInitFactoryAnswers0", 4963, true, true, 0, 1, 1},
        CommandCase{"TypeInitFactoryAnswers1", 4963, true, true, 1, 1, 1},
        CommandCase{"TypeInitFactoryAnswers2", 4963, true, true, 2, 1, 1},
        // Memory dump: the component object's dump answers 0.
        CommandCase{"DumpStarted", 5238, true, true, 0, 0, 0},
        CommandCase{"DumpNotStarted", 5238, false, true, 0, 0, 0},
        CommandCase{"ChangeLanguageNotStarted", 4879, false, true, 0, 1, 0},
        CommandCase{"ChangeLanguageStarted", 4879, true, true, 0, 1, 0},
        CommandCase{"DeactivateNotStarted", 5684, false, true, 0, 1, 0},
        CommandCase{"ReactivateNotStarted", 5864, false, true, 0, 1, 0},
        CommandCase{"DeactivateStarted", 5684, true, true, 0, 1, 0},
        CommandCase{"ReactivateStarted", 5864, true, true, 0, 1, 0},
        CommandCase{"Unknown", 1234, true, true, 0, 0, 0},
        CommandCase{"UnknownNotStarted", -1, false, true, 0, 0, 0}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST_F(ComponentProtocolTest, TypeInitWithoutComponentAndFactoryAnswer2Fails) {
  // The factory comes from an earlier start; the component has ended since.
  ovhost::SetGlobalFactory(true, 2);
  ASSERT_EQ(loader_->Start(), 1);
  ASSERT_EQ(loader_->End(), 1);
  EXPECT_EQ(loader_->Execution(4963, nullptr), 2);
}

}  // namespace
