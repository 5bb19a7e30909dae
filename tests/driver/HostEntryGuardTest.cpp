// What a host entry answers when its work throws: each kind of exception
// becomes its error on the operation's error object, and the entry answers
// the failure value; nothing leaves the guard.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "driver/GVError.h"
#include "driver/HostEntryGuard.h"
#include "runtime/Tstring.h"
#include "runtime/UserErrors.h"
#include "support/HostLocaleTest.h"

namespace {

class HostEntryGuardTest : public HostLocaleTest {
 protected:
  void SetUp() override {
    HostLocaleTest::SetUp();
    error.AddRef();
  }
  CGVError error;
};

TEST_F(HostEntryGuardTest, EachThrownKindBecomesItsError) {
  struct Case {
    const char* what;
    void (*raise)();
    unsigned userError;
    BOOL internal;
  } const cases[] = {
      {"no memory", [] { throw std::bad_alloc(); }, kUserErrorNoMemory, FALSE},
      {"a text", [] { throw CTString(L"mysql_fetch_row"); }, kUserErrorOperationFailed, FALSE},
      {"anything else", [] { throw std::runtime_error("unexpected"); }, kUserErrorOperationFailed, TRUE},
      {"not even an exception class", [] { throw 42; }, kUserErrorOperationFailed, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    error.Reset();
    error.SetNoDetails(FALSE);
    const int answer = g_HostEntry(&error, 0, [&]() -> int {
      c.raise();
      return 1;
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(error.nGetUserErrorCode(), c.userError);
    EXPECT_EQ(error.bNoDetails(), c.internal);
  }
}

TEST_F(HostEntryGuardTest, AThrownTextIsTheErrorsMessage) {
  const void* answer = g_HostEntry(&error, nullptr, []() -> const void* { throw CTString(L"mysql_stmt_init"); });
  EXPECT_EQ(answer, nullptr);
  const std::wstring dump = error.pszGetError();
  EXPECT_NE(dump.find(L"mysql_stmt_init"), std::wstring::npos);
}

TEST_F(HostEntryGuardTest, WorkThatReturnsIsUntouched) {
  EXPECT_EQ(g_HostEntry(&error, 0, [] { return 7; }), 7);
  EXPECT_EQ(error.nGetUserErrorCode(), 0u);
  // Without an error object the failure value is still the answer.
  EXPECT_EQ(g_HostEntry(static_cast<CGVError*>(nullptr), -1, []() -> int { throw std::bad_alloc(); }), -1);
}

}  // namespace
