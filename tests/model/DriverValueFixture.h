// The value fixture with a driver object of its own installed as the
// process's driver for the test, as the host's load of the library does:
// the model and SQL objects reach the driver through it.
#pragma once

#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "model/ValueFixture.h"

class DriverValueTest : public ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    saved_ = s_pclDriver;
    driver_ = new CGVDriver();
    driver_->ExternalAddRef();
    driver_->bInitDriver();
    s_pclDriver = driver_;
  }
  void TearDown() override {
    driver_->nExternalRelease();
    s_pclDriver = saved_;
    ValueTest::TearDown();
  }

  CGVDriver* driver_ = nullptr;

 private:
  CGVDriver* saved_ = nullptr;
};
