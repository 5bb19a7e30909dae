// The record cache's identity hash against a plain model under random
// adds, removals and renumberings, with hashes that collide on purpose (a
// handful of values over a small table, so that runs wrap around its end
// and a removal moves the rows after it back), the checker after every
// change; and a growth refused for lack of memory.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "access/GVRecordIdHash.h"
#include "runtime/ContainerMemory.h"

namespace {

// Rows and their keys: row n holds keys[n] (-1: none).
struct SOwner {
  std::vector<int> keys;
  uint32_t spread = 3;  // distinct hashes

  static uint32_t Hash(const void* owner, int row) {
    const auto* self = static_cast<const SOwner*>(owner);
    return static_cast<uint32_t>(self->keys[static_cast<size_t>(row)]) % self->spread;
  }
  static bool Equals(const void* owner, int row, const void* key) {
    return static_cast<const SOwner*>(owner)->keys[static_cast<size_t>(row)] == *static_cast<const int*>(key);
  }
};

class GVRecordIdHashTest : public ::testing::Test {
 protected:
  void SetUp() override { hash.SetRowKeys({&owner, &SOwner::Hash, &SOwner::Equals}); }
  void TearDown() override { CContainerMemory::SetFailAfter(-1); }

  // Every key found in a row holding it, or not found when none is hashed.
  void ExpectLookups(const std::vector<bool>& hashed) {
    std::string why;
    ASSERT_TRUE(hash.bCheck(&why)) << why;
    unsigned count = 0;
    for (bool in : hashed) count += in;
    ASSERT_EQ(hash.nGetCount(), count);
    for (int key = 0; key < 8; ++key) {
      const int found = hash.nFind(&key, static_cast<uint32_t>(key) % owner.spread);
      bool any = false;
      for (size_t row = 0; row < hashed.size(); ++row) any |= hashed[row] && owner.keys[row] == key;
      if (!any) {
        ASSERT_EQ(found, -1) << "key " << key;
      } else {
        ASSERT_GE(found, 0) << "key " << key;
        ASSERT_TRUE(hashed[static_cast<size_t>(found)]);
        ASSERT_EQ(owner.keys[static_cast<size_t>(found)], key);
      }
    }
  }

  // A new row at the end holding key, hashed.
  void AddRow(int key, std::vector<bool>* hashed) {
    const int row = static_cast<int>(owner.keys.size());
    owner.keys.push_back(key);
    hashed->push_back(true);
    ASSERT_TRUE(hash.bReserveOne());
    hash.Add(row, SOwner::Hash(&owner, row));
  }

  SOwner owner;
  CGVRecordIdHash hash;
  std::mt19937 rng{20261215};
};

TEST_F(GVRecordIdHashTest, RandomChangesKeepEveryRowFindable) {
  std::vector<bool> hashed;  // by row
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int pick = static_cast<int>(rng() % 10);
    const int rows = static_cast<int>(owner.keys.size());
    if (pick < 5 || rows == 0) {  // a new row at the end, hashed
      AddRow(static_cast<int>(rng() % 8), &hashed);
    } else if (pick < 8) {  // a row leaves the hash (its own slot, not an equal row's)
      const int row = static_cast<int>(rng() % rows);
      ASSERT_EQ(hash.bDeleteRow(row), hashed[static_cast<size_t>(row)] ? 1 : 0);
      hashed[static_cast<size_t>(row)] = false;
    } else {  // a row inserted before `at`, not hashed: later rows move up
      const int at = static_cast<int>(rng() % rows);
      hash.Renumber(at, 1);
      owner.keys.insert(owner.keys.begin() + at, -1);
      hashed.insert(hashed.begin() + at, false);
    }
    ExpectLookups(hashed);
    if (HasFatalFailure()) return;
  }
  hash.DeleteAll();
  EXPECT_EQ(hash.nGetCount(), 0u);
  EXPECT_EQ(hash.nGetHeapBytes(), 0u);
}

// A growth refused for lack of memory leaves every row as it was; a
// reservation that needs no growth takes no memory.
TEST_F(GVRecordIdHashTest, ARefusedGrowthLeavesTheTableAsItWas) {
  // Five rows: a table of 8 slots, with room for a sixth.
  std::vector<bool> hashed;
  for (int row = 0; row < 5; ++row) AddRow(row % 4, &hashed);
  const size_t bytes = hash.nGetHeapBytes();
  CContainerMemory::SetFailAfter(0);
  EXPECT_FALSE(hash.bReserve(100));
  EXPECT_TRUE(hash.bReserveOne()) << "room for one more without growing";
  CContainerMemory::SetFailAfter(-1);
  EXPECT_EQ(hash.nGetHeapBytes(), bytes);
  ExpectLookups(hashed);
}

// Each row's hash is kept with it: growing the table and closing the gap
// a removal leaves ask the owner for no row's hash again (a removal asks
// once, for the removed row's home), and every row stays findable.
TEST_F(GVRecordIdHashTest, GrowthAndRemovalsUseTheKeptHashes) {
  static int asked = 0;
  hash.SetRowKeys({&owner,
                   [](const void* self, int row) {
                     ++asked;
                     return SOwner::Hash(self, row);
                   },
                   &SOwner::Equals});
  std::vector<bool> hashed;
  for (int row = 0; row < 100; ++row) AddRow(row % 8, &hashed);
  EXPECT_EQ(asked, 0) << "the table grew from 8 to 256 slots";
  for (int row = 0; row < 100; row += 3) {
    asked = 0;
    ASSERT_TRUE(hash.bDeleteRow(row));
    EXPECT_EQ(asked, 1) << "row " << row;
    hashed[static_cast<size_t>(row)] = false;
  }
  ExpectLookups(hashed);
}

}  // namespace
