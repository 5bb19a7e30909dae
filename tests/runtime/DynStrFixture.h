// A fixture for the dynamic-string tests: the component is started so that
// the host's string allocator is set, and every test must give back every
// buffer it took.
#pragma once

#include <gtest/gtest.h>
#include <ovhost/HostVm.h>

#include <cstring>
#include <string>

#include "hostvalues/DLLExecution.h"
#include "runtime/wldstr.h"

class DynStrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ovhost::ResetVm();
    STStartBlock block{};
    block.formWord = 16;
    block.vmModule = ovhost::VmModuleHandle();
    ASSERT_EQ(Execution(EXECUTION_START, &block), 1);
    ASSERT_NE(CInformationModule::ms_piStrMemAlloc, nullptr);
    liveAtStart_ = ovhost::LiveStringBlocks();
  }
  // Every string of a test lives in the test body, so all are gone here.
  void TearDown() override {
    EXPECT_EQ(ovhost::LiveStringBlocks(), liveAtStart_) << "a string buffer leaked";
    while (gpclExecutionDLL76 != nullptr) Execution(EXECUTION_END, nullptr);
  }

  long LiveBlocks() const { return ovhost::LiveStringBlocks() - liveAtStart_; }

  template <typename T>
  static std::basic_string<T> Text(const CXYString<T>& s) {
    return std::basic_string<T>(s.pszGet(), static_cast<size_t>(s.nGetLongueur()));
  }
  static std::string Bytes(const CKSBIN& b) {
    return b.pbyGet() == nullptr ? std::string()
                                 : std::string(reinterpret_cast<const char*>(b.pbyGet()),
                                               static_cast<size_t>(b.nGetLongueur()));
  }
  // Sets the flags word of a buffer the way the host does.
  static void SetFlags(const void* data, uint32_t flags) {
    StrMemHeaderOf(const_cast<void*>(data))->flags = flags;
  }
  // The 32-bit word right after the last used byte.
  template <typename T>
  static uint32_t WordAfterText(const CXYString<T>& s) {
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const char*>(s.pszGet()) + s.nGetTailleUtile(), sizeof word);
    return word;
  }

 private:
  long liveAtStart_ = 0;
};
