// The fixture of the value tests: the host's values, operators and
// conversions bound as the host binds them (AnyCalcFixture.h), an error
// object the values report to, and readers of what a report holds.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "driver/GVError.h"
#include "hostvalues/AnyCalcFixture.h"
#include "runtime/XError.h"
#include "support/AsciiText.h"

class ValueTest : public AnyCalcTest {
 public:
  // For the host objects the tests make: a wide text value, and a value's
  // text.
  static void WideText(CAny& value, const wchar_t* text) { Text(value, text); }
  static std::wstring WideTextOf(const CAny& value) { return TextOf(value); }

 protected:
  void SetUp() override {
    AnyCalcTest::SetUp();
    error = new CGVError();
    error->AddRef();
  }
  void TearDown() override {
    error->nRelease();
    AnyCalcTest::TearDown();
  }

  // The user error of the report (0 for none) and its message text.
  unsigned UserError() { return error->nGetUserErrorCode(); }
  std::string Report() { return AsciiNarrow(std::wstring(error->StringDump().pszGet())); }
  void ClearErrors() { error->Reset(); }

  CGVError* error = nullptr;
};
