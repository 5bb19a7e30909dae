// A fixture for the cases that read the host's locale information without
// starting the component: it puts the stand-in host's locale (code page 1252)
// in place and restores what was there.
#pragma once

#include <gtest/gtest.h>

#include <ovhost/HostVm.h>

#include "hostvalues/DLLExecution.h"

class HostLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved = CInformationDLL::ms_piInfoLocale;
    CInformationDLL::ms_piInfoLocale = ovhost::LocaleInformation();
  }
  void TearDown() override { CInformationDLL::ms_piInfoLocale = m_saved; }

 private:
  IInfoLocale* m_saved = nullptr;
};
