// The chained hash table and the additive hashes.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

#include "runtime/ContainerMemory.h"
#include "runtime/hashtable.h"

namespace {

// Integer keys held in the pointers.
class IntegerTable : public CHashBase {
 public:
  using CHashBase::CHashBase;
  // The number is its own hash, cut to 32 bits.
  DWORD dwHashVal(const void* key) const override { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(key)); }
  // Pointers are compared as numbers and never followed, so small integers can serve as keys.
  int bCleEgale(const void* stored, const void* searched) const override { return stored == searched; }
};

// `Key(0)` is a null pointer, and some tests use it as an ordinary key.
void* Key(uintptr_t n) { return reinterpret_cast<void*>(n); }

TEST(HashBaseTest, GrowsAtTheGrowFactor) {
  IntegerTable table(10);
  // Thirty elements in 10 buckets are three per bucket, which the table still accepts. The 31st
  // goes over that and takes it to 23 buckets.
  for (uintptr_t i = 0; i < 30; ++i) ASSERT_EQ(table.AjouteDYN(Key(i), Key(i + 100)), 1);
  EXPECT_EQ(table.nGetNbListe(), 10);
  ASSERT_EQ(table.AjouteDYN(Key(30), Key(130)), 1);
  EXPECT_EQ(table.nGetNbListe(), 23);
  EXPECT_TRUE(table.bVerifieCoherence());
  for (uintptr_t i = 0; i <= 30; ++i) {
    void* value = nullptr;
    ASSERT_EQ(table.bRechercheConst(Key(i), &value, nullptr), 1);
    // Values are offset by 100 from their keys, so a mix-up of the two after the resize would
    // show.
    EXPECT_EQ(value, Key(i + 100));
  }
}

TEST(HashBaseTest, ShrinkTable) {
  struct {
    int buckets;
    int expected;
  } cases[] = {{50, 43}, {100, 53}, {43, 43}, {20, 20}};
  for (const auto& c : cases) {
    IntegerTable table(c.buckets);
    table.Ajoute(Key(1), Key(1));
    table.Ajoute(Key(2), Key(2));
    // One element is left in each case. Even so 43 and 20 buckets stay as they are, while 50 goes
    // down to 43 and 100 to 53.
    ASSERT_EQ(table.bSupprimeDYN(Key(1)), 1);
    EXPECT_EQ(table.nGetNbListe(), c.expected) << c.buckets;
    EXPECT_TRUE(table.bVerifieCoherence());
  }
}

TEST(HashBaseTest, EqualKeysAndRemoval) {
  IntegerTable table(5);
  EXPECT_EQ(table.bRecherche(Key(7), nullptr, nullptr), 0);
  table.Ajoute(Key(7), Key(1));
  table.Ajoute(Key(7), Key(2));
  void* value = nullptr;
  void* stored = nullptr;
  ASSERT_EQ(table.bRecherche(Key(7), &value, &stored), 1);
  EXPECT_EQ(value, Key(2)) << "the newest first";
  EXPECT_EQ(stored, Key(7));
  // One call removes one element, the newest of the equal keys, and uncovers the one below it.
  ASSERT_EQ(table.bSupprime(Key(7)), 1);
  ASSERT_EQ(table.bRecherche(Key(7), &value, nullptr), 1);
  EXPECT_EQ(value, Key(1));
  EXPECT_EQ(table.bSupprime(Key(8)), 0);
  EXPECT_EQ(table.nGetNbElement(), 1);
  IntegerTable empty(0);
  // A table of zero buckets refuses the plain add; only the resizing add gives it buckets first.
  EXPECT_EQ(empty.Ajoute(Key(1), Key(1)), 0);
  EXPECT_EQ(empty.AjouteDYN(Key(1), Key(1)), 1);
  EXPECT_TRUE(empty.bVerifieCoherence());
}

TEST(HashBaseTest, DrainBucketByBucket) {
  IntegerTable table(7);
  for (uintptr_t i = 1; i <= 20; ++i) table.Ajoute(Key(i), Key(i * 10));
  // The table advances this position, and it has to be passed unchanged from call to call. It ends
  // at 7, the number of buckets.
  int bucket = 0;
  std::map<uintptr_t, uintptr_t> seen;
  for (;;) {
    void* value = nullptr;
    void* key = nullptr;
    table.SupprimeCourant(&bucket, &value, &key);
    // A null value is the sign that the table is empty, so this loop works only because every
    // stored value is non-null.
    if (value == nullptr) break;
    seen[reinterpret_cast<uintptr_t>(key)] = reinterpret_cast<uintptr_t>(value);
    ASSERT_TRUE(table.bVerifieCoherence());
  }
  EXPECT_EQ(seen.size(), 20u);
  EXPECT_EQ(table.nGetNbElement(), 0);
  EXPECT_EQ(bucket, 7);
}

TEST(HashBaseTest, RandomModelWithResizes) {
  // The fixed seed makes a failing step repeatable.
  std::mt19937 random(7321);
  IntegerTable table(3);
  table.SetNiveau(2, 1);
  std::multimap<uintptr_t, uintptr_t> model;
  for (int step = 0; step < 3000; ++step) {
    uintptr_t key = random() % 200;
    // Two steps in three add, so the table grows over the run while removals keep happening.
    if (random() % 3 != 0) {
      // Values rise with the steps, so among equal keys the largest value is the newest; the model
      // relies on this below.
      ASSERT_EQ(table.AjouteDYN(Key(key), Key(step + 1)), 1);
      model.emplace(key, step + 1);
    } else {
      int removed = table.bSupprimeDYN(Key(key));
      auto found = model.find(key);
      ASSERT_EQ(removed, found != model.end() ? 1 : 0);
      if (found != model.end()) {
        // The newest of the equal keys goes: the largest step number.
        auto range = model.equal_range(key);
        auto newest = range.first;
        for (auto it = range.first; it != range.second; ++it) {
          if (it->second > newest->second) newest = it;
        }
        model.erase(newest);
      }
    }
    ASSERT_TRUE(table.bVerifieCoherence()) << step;
    ASSERT_EQ(table.nGetNbElement(), static_cast<int>(model.size()));
  }
}

TEST(HashBaseTest, FailedResizeKeepsTheElements) {
  IntegerTable table(3);
  for (uintptr_t i = 0; i < 9; ++i) table.Ajoute(Key(i), Key(i));
  // 0 makes the very next allocation fail, and -1 turns failures off. The setting is shared by all
  // containers and must be put back before anything else allocates.
  CContainerMemory::SetFailAfter(0);
  EXPECT_EQ(table.RedimensionneTable(20), 0);
  CContainerMemory::SetFailAfter(-1);
  EXPECT_EQ(table.nGetNbListe(), 3);
  EXPECT_EQ(table.nGetNbElement(), 9);
  EXPECT_TRUE(table.bVerifieCoherence());
}

TEST(AdditiveHashTest, Table) {
  // `plain` is the sum of the character codes, `upper` the sum after folding to capitals. In "a1"
  // only the letter changes, from 97 to 65, and the digit stays 49.
  struct {
    const char* narrow;
    const wchar_t* wide;
    DWORD plain;
    DWORD upper;
  } cases[] = {
      {nullptr, nullptr, 0, 0},
      {"", L"", 0, 0},
      {"abc", L"abc", 97 + 98 + 99, 65 + 66 + 67},
      {"ABC", L"ABC", 65 + 66 + 67, 65 + 66 + 67},
      {"a1", L"a1", 97 + 49, 65 + 49},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dwHashValT(c.wide), c.plain);
    EXPECT_EQ(dwHashValTA(c.narrow), c.plain);
    EXPECT_EQ(dwHashValTi(c.wide), c.upper);
    EXPECT_EQ(dwHashValTiA(c.narrow), c.upper);
  }
  // 0xE9 is 233, which as a signed byte is 233 - 256 = -23. The wide character on the next line
  // adds its full 233.
  EXPECT_EQ(dwHashValTA("\xE9"), static_cast<DWORD>(-23)) << "bytes count as signed";
  EXPECT_EQ(dwHashValT(L"\x00E9"), 0xE9u);
}

}  // namespace
