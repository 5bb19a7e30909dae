// Text tests run against the stand-in host's locale information, installed
// the way the component protocol installs the host's.
#pragma once

#include <gtest/gtest.h>

#include <ovhost/HostVm.h>

#include "hostvalues/DLLExecution.h"

class HostLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CInformationDLL::ms_piInfoLocale;
    CInformationDLL::ms_piInfoLocale = ovhost::LocaleInformation();
  }
  void TearDown() override { CInformationDLL::ms_piInfoLocale = saved_; }

 private:
  IInfoLocale* saved_ = nullptr;
};
