// A fresh copy of the built driver library for every test, loaded through
// the stand-in host's loader, so each test starts from the library's
// load-time state; the tear-down proves it really went away.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <ovhost/DriverLoader.h>
#include <ovhost/HostVm.h>

#include <memory>

namespace ovtest {

class FreshDriverLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ovhost::ResetVm();
    loader_ = std::make_unique<ovhost::DriverLoader>(OV_DRIVER_LIBRARY_PATH);
    ASSERT_TRUE(loader_->IsLoaded()) << loader_->LoadError();
  }
  void TearDown() override {
    loader_.reset();
    EXPECT_EQ(dlopen(OV_DRIVER_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the library stayed loaded, so the next test would see this one's state";
  }

  std::unique_ptr<ovhost::DriverLoader> loader_;
};

}  // namespace ovtest
