// For server tests that hold host values: the component is started as the
// host starts it, so that the host's string allocator is set, the library's
// process-wide lock exists (every host call takes it, as in a host), the
// host's conversions and operators are bound, and the component is ended
// after the test.
#pragma once

#include <gtest/gtest.h>
#include <ovhost/HostValues.h>
#include <ovhost/HostVm.h>

#include "driver/LibraryEntry.h"
#include "hostvalues/AnyCalc.h"
#include "hostvalues/DLLExecution.h"

inline void StartComponent() {
  ovhost::ResetVm();
  STStartBlock block{};
  block.formWord = 16;
  block.vmModule = ovhost::VmModuleHandle();
  ASSERT_EQ(Execution(EXECUTION_START, &block), 1);
  ASSERT_EQ(bInitLibrary(nullptr), TRUE);
  ASSERT_NE(ovhost::ValuesModuleHandle(), nullptr);
  ASSERT_EQ(bInitKSCalcFromVM(ovhost::ValuesModuleHandle(), 2, 2), 1);
  ASSERT_EQ(bInitKSConvFromVM(ovhost::ValuesModuleHandle(), 2, 2), 1);
}

inline void EndComponent() {
  while (gpclExecutionDLL76 != nullptr) Execution(EXECUTION_END, nullptr);
}
