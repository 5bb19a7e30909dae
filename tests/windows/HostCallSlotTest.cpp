// The stand-in host calls the driver's objects by slot (CallSlot) the way
// the host does; on x86 a member function takes its object in ECX and pops
// its own arguments (thiscall), so a call made as a plain function would
// hand it a wrong object and leave the stack off by the arguments' size.
#include <gtest/gtest.h>
#include <ovhost/CallSlot.h>

#include <cstdint>

namespace {

class Probe {
 public:
  virtual int Plus(int a) { return base_ + a; }
  virtual int64_t Mixed(int a, int64_t b, const wchar_t* c, double d) {
    return base_ + a + b + (c != nullptr ? c[0] : 0) + static_cast<int64_t>(d);
  }
  virtual ~Probe() = default;

 private:
  int base_ = 40;
};

TEST(HostCallSlotTest, SlotsGetTheirObjectAndArgumentsAndLeaveTheStackAsItWas) {
  Probe probe;
  int64_t sum = 0;
  // Many calls in a row: a stack left off by each one would drift away.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(ovhost::CallSlot<int>(&probe, 0, 2), 42);
    sum += ovhost::CallSlot<int64_t>(&probe, 1, 1, int64_t{1} << 40, L"A", 2.5);
  }
  EXPECT_EQ(sum, 1000 * (40 + 1 + (int64_t{1} << 40) + 65 + 2));
}

}  // namespace
