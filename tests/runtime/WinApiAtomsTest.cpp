// The atom table: shared identifiers, counts and name copies.
#include <gtest/gtest.h>

#include "runtime/WinApiAtoms.h"
#include "support/GuardedBuffer.h"

namespace {

TEST(AtomTest, CaseInsensitiveTextsShareOneCountedAtom) {
  const ATOM id = AddAtom(L"OvTestAtomShared");
  ASSERT_NE(id, 0);
  // Adding the same text in other letter case returns the same atom and raises its count to two,
  // so it takes two deletions to remove it.
  EXPECT_EQ(AddAtom(L"OVTESTATOMSHARED"), id);
  EXPECT_EQ(FindAtom(L"ovtestatomshared"), id);

  // DeleteAtom returns 0 on success and the atom itself on failure, which is what the last call of
  // this test gets.
  EXPECT_EQ(DeleteAtom(id), 0);
  EXPECT_EQ(FindAtom(L"OvTestAtomShared"), id);
  EXPECT_EQ(DeleteAtom(id), 0);
  EXPECT_EQ(FindAtom(L"OvTestAtomShared"), 0);
  EXPECT_EQ(DeleteAtom(id), id);  // gone
}

TEST(AtomTest, NewTextsGetNewIdentifiers) {
  const ATOM first = AddAtom(L"OvTestAtomFirst");
  const ATOM second = AddAtom(L"OvTestAtomSecond");
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  EXPECT_NE(first, second);
  // Removing the first keeps the second reachable.
  EXPECT_EQ(DeleteAtom(first), 0);
  // A lookup must not stop at the gap that the deleted atom leaves.
  EXPECT_EQ(FindAtom(L"OvTestAtomSecond"), second);
  EXPECT_EQ(DeleteAtom(second), 0);
  EXPECT_EQ(AddAtom(nullptr), 0);
  EXPECT_EQ(FindAtom(nullptr), 0);
  EXPECT_EQ(FindAtom(L"OvTestAtomNever"), 0);
}

TEST(AtomTest, NameCopiesAreCutAndTerminated) {
  const ATOM id = AddAtom(L"Hello");
  ASSERT_NE(id, 0);
  struct SCase {
    int size;
    UINT result;
    const wchar_t* text;
  };
  // The size includes the terminator and the result does not: size 6 holds all of "Hello" and
  // returns 5, while size 5 keeps "Hell" and returns 4.
  const SCase cases[] = {{32, 5, L"Hello"}, {6, 5, L"Hello"}, {5, 4, L"Hell"}, {3, 2, L"He"}, {1, 0, L""}};
  for (const SCase& test : cases) {
    SCOPED_TRACE(test.size);
    SGuardedBuffer buffer;
    EXPECT_EQ(GetAtomName(id, buffer.data, test.size), test.result);
    EXPECT_STREQ(buffer.data, test.text);
    EXPECT_TRUE(buffer.bCanariesFrom(static_cast<size_t>(test.size)));
  }
  SGuardedBuffer untouched;
  // With no room at all, not even a terminator may be written.
  EXPECT_EQ(GetAtomName(id, untouched.data, 0), 0u);
  EXPECT_TRUE(untouched.bCanariesFrom(0));
  EXPECT_EQ(DeleteAtom(id), 0);
  SGuardedBuffer unknown;
  EXPECT_EQ(GetAtomName(id, unknown.data, 8), 0u);
}

}  // namespace
