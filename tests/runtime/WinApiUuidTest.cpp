// Time-based UUIDs: version and variant bits, order and uniqueness.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <set>
#include <string>

#include "runtime/WinApiUuid.h"

namespace {

struct SFields {
  uint64_t timestamp;  // ticks of 100 ns since 1582-10-15
  unsigned clockSequence;
  std::string node;
};

SFields Read(const _GUID& guid) {
  unsigned char b[16];
  memcpy(b, &guid, sizeof b);
  SFields fields;
  fields.timestamp = (static_cast<uint64_t>(b[6] & 0x0F) << 56) | (static_cast<uint64_t>(b[7]) << 48) |
                     (static_cast<uint64_t>(b[4]) << 40) | (static_cast<uint64_t>(b[5]) << 32) |
                     (static_cast<uint64_t>(b[0]) << 24) | (static_cast<uint64_t>(b[1]) << 16) |
                     (static_cast<uint64_t>(b[2]) << 8) | b[3];
  fields.clockSequence = ((b[8] & 0x3F) << 8) | b[9];
  fields.node.assign(reinterpret_cast<const char*>(b + 10), 6);
  return fields;
}

TEST(UuidTest, VersionOneWithTheRfcVariant) {
  _GUID guid0;
  const RPC_STATUS first = UuidCreate(&guid0);
  EXPECT_TRUE(first == RPC_S_UUID_LOCAL_ONLY || first == 0);
  for (int i = 0; i < 50; ++i) {
    _GUID guid;
    EXPECT_EQ(UuidCreate(&guid), 0);
    unsigned char b[16];
    memcpy(b, &guid, sizeof b);
    EXPECT_EQ(b[6] >> 4, 1);          // version 1
    EXPECT_EQ(b[8] & 0xC0, 0x80);     // variant 10
    EXPECT_EQ(b[10] & 0x80, 0x80);    // the random node's mark
  }
}

TEST(UuidTest, ConsecutiveUuidsDifferAndMoveForward) {
  _GUID previous;
  UuidCreate(&previous);
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    _GUID guid;
    UuidCreate(&guid);
    EXPECT_FALSE(IsEqualGUID(guid, previous));
    const SFields before = Read(previous), now = Read(guid);
    EXPECT_EQ(now.node, before.node);
    // Time moves forward; a clock set back changes the clock sequence instead.
    EXPECT_TRUE(now.timestamp > before.timestamp || now.clockSequence != before.clockSequence);
    EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<const char*>(&guid), sizeof guid)).second);
    previous = guid;
  }
  // The timestamp is the wall clock. time() reads the kernel's coarse clock,
  // which lags the microsecond clock by up to a scheduler tick: just after a
  // second begins, the UUID may already be in it while time() is not.
  const uint64_t seconds = Read(previous).timestamp / 10000000 - 12219292800ULL;
  const uint64_t now = static_cast<uint64_t>(time(nullptr));
  EXPECT_LE(seconds, now + 1);
  EXPECT_GE(seconds + 60, now);
}

TEST(UuidTest, EqualityComparesAllSixteenBytes) {
  _GUID a{}, b{};
  EXPECT_TRUE(IsEqualGUID(a, b));
  b.Data4[7] = 1;
  EXPECT_FALSE(IsEqualGUID(a, b));
}

}  // namespace
