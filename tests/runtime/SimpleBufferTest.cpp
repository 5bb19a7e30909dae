// The owned byte buffer and the host interface holder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/ContainerMemory.h"
#include "runtime/SimpleBuffer.h"
#include "runtime/XVUnknown.h"

namespace {

// Checks an owned byte buffer through resizing, copying, copying from its own memory and a failed
// allocation, and a holder that releases the interface it keeps. Contents are compared as strings
// built from pointer and size, so zero bytes count too. The failure is set through a static
// function of the allocator and stays in force until it is reset, so the test that uses it must
// switch it off again.
std::string Text(const CSimpleBuffer& buffer) {
  return std::string(static_cast<const char*>(buffer.pGetData()), buffer.nGetSize());
}

TEST(SimpleBufferTest, SetSizeKeepsContentsOnlyAtTheSameSize) {
  CSimpleBuffer buffer("abcdef", 6);
  const void* data = buffer.pGetData();
  ASSERT_EQ(buffer.SetSize(6), 1);
  // An unchanged size keeps the block itself, so pointers into it stay valid. After the change to
  // 3 below, only the size is checked, since the contents are not promised.
  EXPECT_EQ(buffer.pGetData(), data);
  EXPECT_EQ(Text(buffer), "abcdef");
  ASSERT_EQ(buffer.SetSize(3), 1);
  EXPECT_EQ(buffer.nGetSize(), 3u);
  ASSERT_EQ(buffer.SetSize(0), 1);
  EXPECT_EQ(buffer.pGetData(), nullptr);
}

TEST(SimpleBufferTest, ConstructionAndCopies) {
  struct {
    const char* what;
    CSimpleBuffer buffer;
    std::string expected;
  } cases[] = {
      {"empty", CSimpleBuffer(), ""},
      {"sized", CSimpleBuffer(4), std::string(4, '?')},
      {"copied bytes", CSimpleBuffer("xyz", 3), "xyz"},
      {"null source gives zeros", CSimpleBuffer(nullptr, 2), std::string(2, '\0')},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.buffer.nGetSize(), c.expected.size()) << c.what;
    // A '?' in the expected text marks contents that are not defined; only the size is checked for
    // that case.
    if (c.expected.find('?') == std::string::npos) {
      EXPECT_EQ(Text(c.buffer), c.expected) << c.what;
    }
  }
  CSimpleBuffer original("hello", 5);
  CSimpleBuffer copy(original);
  // A copy has memory of its own, so each object can release its block independently.
  EXPECT_NE(copy.pGetData(), original.pGetData());
  EXPECT_EQ(Text(copy), "hello");
  CSimpleBuffer assigned;
  assigned = original;
  EXPECT_EQ(Text(assigned), "hello");
  // Self-assignment must not release the block before it has been read.
  assigned = assigned;
  EXPECT_EQ(Text(assigned), "hello");
}

TEST(SimpleBufferTest, CopyFromInsideItself) {
  // The source pointer lies inside the buffer. From offset 5 only "fgh" is left of the 8 bytes, so
  // 3 are copied and the other 5 become zeros.
  struct {
    size_t offset;
    size_t n;
    std::string expected;
  } cases[] = {
      {2, 6, "cdefgh"},
      {2, 3, "cde"},
      {5, 8, std::string("fgh") + std::string(5, '\0')},  // only what lies inside is read
      {0, 8, "abcdefgh"},
      {6, 4, std::string("gh") + std::string(2, '\0')},
  };
  for (const auto& c : cases) {
    CSimpleBuffer buffer("abcdefgh", 8);
    // A change of size does not keep the contents, so the source bytes must be secured before the
    // old block is given up.
    ASSERT_EQ(buffer.CopyBuffer(static_cast<char*>(buffer.pGetData()) + c.offset, c.n), 1);
    EXPECT_EQ(Text(buffer), c.expected) << c.offset << " " << c.n;
  }
}

TEST(SimpleBufferTest, FailedAllocationLeavesAnEmptyBuffer) {
  CSimpleBuffer buffer("abc", 3);
  // With 0 the very next allocation fails; -1 turns the failure off, so that the copy further down
  // can succeed.
  CContainerMemory::SetFailAfter(0);
  EXPECT_EQ(buffer.SetSize(10), 0);
  CContainerMemory::SetFailAfter(-1);
  // The old contents are gone as well: a failed resize leaves null and size 0, a state from which
  // the buffer can be filled again.
  EXPECT_EQ(buffer.pGetData(), nullptr);
  EXPECT_EQ(buffer.nGetSize(), 0u);
  EXPECT_EQ(buffer.CopyBuffer("de", 2), 1);
  EXPECT_EQ(Text(buffer), "de");
}

// Slot 0 takes a reference, slot 1 gives one back.
class HostObject {
 public:
  // The order of declaration sets the slots. Another virtual function before these two would shift
  // them.
  virtual void AddRef() { ++m_references; }
  virtual void Release() { --m_references; }
  // Starts with the one reference that is handed to the holder.
  int m_references = 1;
};

TEST(XVUnknownTest, ReleasesWhatItHolds) {
  // Declared outside the inner block, so both objects still exist when the holder's destructor
  // releases the second.
  HostObject first, second;
  {
    CXVUnknown<HostObject> holder;
    EXPECT_EQ(holder.pGet(), nullptr);
    holder.Set(&first);
    holder.Set(&first);
    // Set takes over the caller's reference and adds none; the count would be 2 otherwise, or 0 if
    // the second call had released the pointer.
    EXPECT_EQ(first.m_references, 1) << "the same pointer again changes nothing";
    holder.Set(&second);
    // Replacing the pointer gives back the one held before, from 1 to 0.
    EXPECT_EQ(first.m_references, 0);
    EXPECT_EQ(holder.pGet(), &second);
  }
  EXPECT_EQ(second.m_references, 0);
}

}  // namespace
