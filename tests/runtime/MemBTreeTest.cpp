// The in-memory B+-tree: set-up, the documented edge cases of splits,
// searches and moves, the bulk load, the duplicate buckets' class changes,
// an iterator parked while the tree changes around it, and allocation
// failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "MemBTreeFixture.h"
#include "runtime/ContainerMemory.h"
#include "runtime/MemBTree.h"
#include "runtime/MemBucket.h"
#include "runtime/TObjAlloc.h"

namespace {

using namespace membtree_test;

// Records in these tests are fixed-width byte strings, so packed arrays need no lengths: in a
// bulk-load buffer key i starts at byte i * 4, and a record given to _nCompareRec is the 4 key
// bytes followed by the 4 value bytes. Keys-only trees are set up with value size 0 instead of
// kValue.
constexpr size_t kKey = 4;
constexpr size_t kValue = 4;

// Returns a temporary string, so K(n).data() is valid until the end of the full expression: pass
// it straight into a call and do not keep the pointer.
std::string K(uint32_t n) { return Bytes(n, kKey); }
std::string V(uint32_t n) { return Bytes(n, kValue); }

// The result is 1 when the record went in and 0 when the same key and value were already there, so
// loops that build a tree assert on 1.
int Insert(CMemBTree& tree, uint32_t key, uint32_t value) {
  return tree.bInsert(K(key).data(), V(value).data());
}
int Delete(CMemBTree& tree, uint32_t key, uint32_t value) {
  return tree.bDelete(K(key).data(), V(value).data());
}

// Uses EXPECT and not ASSERT, so a broken tree is reported with the reason from bCheck and the
// calling test carries on.
void ExpectSound(const CMemBTree& tree) {
  std::string why;
  EXPECT_TRUE(tree.bCheck(&why)) << why;
}

// The iterator must be on a record. At the end position and on an empty tree pReadKey gives null,
// which would go unchecked into Number; test pReadKey first where the place is uncertain.
uint32_t CurrentKey(const CMemBTree& tree) { return Number(tree.pReadKey(), kKey); }
uint32_t CurrentValue(const CMemBTree& tree) { return Number(tree.pReadValue(), kValue); }

// The class of the one bucket in the tree, -1 when there is none.
int BucketClass(const CMemBTree& tree) {
  // Valid only while a single key has several values. Two buckets of one class trip the check on
  // inUse; buckets in two different classes would pass it, and the higher class would be returned.
  int found = -1;
  for (int c = 0; c < CMemBucket::kClassCount; ++c) {
    const int inUse = tree.pGetBucketPool(c)->nGetObjectsInUse();
    EXPECT_LE(inUse, 1);
    if (inUse == 1) found = c;
  }
  return found;
}

TEST(MemBTreeTest, InitRefusesBadSettingsAndDefaultsTheOrder) {
  // Order 0 selects the default and 3 is the smallest order accepted here; 2, -1 and 70000 are
  // refused. A key size of 0 is refused, and a value size above 0 needs a value compare, while
  // value size 0 goes with a null one.
  struct {
    size_t keySize;
    size_t valueSize;
    CMemBTree::PFNCompare valueCompare;
    int order;
    int expected;
  } cases[] = {
      {4, 4, ByteCompare, 0, 1},     {4, 0, nullptr, 3, 1},     {4, 4, ByteCompare, 2, 0},
      {4, 4, ByteCompare, -1, 0},    {0, 4, ByteCompare, 4, 0}, {4, 4, nullptr, 4, 0},
      {4, 4, ByteCompare, 70000, 0},
  };
  for (const auto& c : cases) {
    CMemBTree tree;
    EXPECT_EQ(tree.bInit(c.keySize, c.valueSize, ByteCompare, c.valueCompare, c.order), c.expected)
        << c.keySize << " " << c.valueSize << " " << c.order;
  }
  CMemBTree tree;
  ASSERT_EQ(tree.bInit(kKey, kValue, ByteCompare, ByteCompare, 0), 1);
  EXPECT_EQ(tree.nGetOrder(), 32);
  EXPECT_EQ(tree.bInit(kKey, kValue, ByteCompare, ByteCompare, 0), 0) << "initialised twice";
  // Lookups on the empty tree find nothing.
  EXPECT_EQ(tree.nGetNumRecord(), 0);
  EXPECT_EQ(tree.pSearch(K(1).data(), 0), nullptr);
  EXPECT_EQ(tree.bFindRecord(K(1).data(), V(1).data()), 0);
  // Starts at a value no move could give here, so the 0 checked below proves that bAdvance writes
  // the count even when it fails.
  int moved = 7;
  EXPECT_EQ(tree.bAdvance(1, &moved, 0), 0);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(tree.bDelete(K(1).data(), nullptr), 0);
  // On an empty tree the position stays -1. That differs from the end position of a filled tree,
  // which equals the record count.
  tree.MoveTo(0);
  EXPECT_EQ(tree.pReadKey(), nullptr);
  EXPECT_EQ(tree.nGetPosition(), -1);
  ExpectSound(tree);
}

TEST(MemBTreeTest, CreateFailsCleanlyWhenMemoryRunsOut) {
  for (int allowed = 0; allowed < 16; ++allowed) {
    // The failure setting is static and so shared by the whole process. It is switched off right
    // after the create, before the checks, so that it cannot reach later work. Success needs 1 + 2
    // + 1 + 1 + 7 = 12 allocations, hence the bound below.
    CContainerMemory::SetFailAfter(allowed);
    CMemBTree* tree = CMemBTree::pclCreate(kKey, kValue, ByteCompare, ByteCompare, 0);
    CContainerMemory::SetFailAfter(-1);
    if (tree == nullptr) continue;
    EXPECT_GE(allowed, 12) << "the tree, its two node pools, scratch, the bucket-pool array and seven pools";
    ExpectSound(*tree);
    CMemBTree::Destroy(tree);
  }
}

TEST(MemBTreeTest, TheThirtyThirdKeySplitsTheOnlyLeaf) {
  // Keys 0, 2, ..., 62 fill the leaf; the new key's position decides the side.
  struct {
    uint32_t key;
    // Keys in the left leaf after the split. The 32 old keys are halved at 16 and the new one
    // joins a side: 31 has 16 keys before it and still goes left, giving 17; 33 has 17 before it
    // and goes right, leaving 16.
    int leftKeys;
  } cases[] = {{31, 17}, {33, 16}, {1, 17}, {63, 16}};
  for (const auto& c : cases) {
    CMemBTree tree;
    ASSERT_EQ(tree.bInit(kKey, kValue, ByteCompare, ByteCompare, 0), 1);
    for (uint32_t k = 0; k < 64; k += 2) ASSERT_EQ(Insert(tree, k, k), 1);
    EXPECT_EQ(tree.pGetLeafPool()->nGetObjectsInUse(), 1);
    ASSERT_EQ(Insert(tree, c.key, 0), 1);
    ExpectSound(tree);
    EXPECT_EQ(tree.pGetLeafPool()->nGetObjectsInUse(), 2);
    // The root is an index node even above a single leaf, as the deletion test checks after one
    // insert. The split therefore adds a leaf and a separator, but no level.
    EXPECT_EQ(tree.pGetIndexPool()->nGetObjectsInUse(), 1);
    tree.GotoFirstRecord();
    const CMemDataNode* first = tree.GetIterator().m_pLeaf;
    int left = 0;
    // Each key has one value here, so record steps count keys. The loop ends after stepping into
    // the next leaf, which leaves the iterator on the right leaf's first record; the separator
    // check below depends on that. In all four cases that key is 32.
    do ++left;
    while (tree.bAdvance(1, nullptr, 0) && tree.GetIterator().m_pLeaf == first);
    EXPECT_EQ(left, c.leftKeys) << c.key;
    // The root's separator is the right leaf's first key: a search for it
    // lands at the right leaf's start.
    const uint32_t rightFirst = CurrentKey(tree);
    tree.pSearch(K(rightFirst).data(), CMemBTree::eSearchExact);
    EXPECT_NE(tree.GetIterator().m_pLeaf, first);
    EXPECT_EQ(tree.GetIterator().m_nKey, 0);
  }
}

TEST(MemBTreeTest, RecordsAreUniqueByKeyAndValue) {
  CMemBTree tree;
  ASSERT_EQ(tree.bInit(kKey, kValue, ByteCompare, ByteCompare, 0), 1);
  EXPECT_EQ(Insert(tree, 5, 1), 1);
  EXPECT_EQ(Insert(tree, 5, 1), 0);
  EXPECT_EQ(tree.nGetNumRecord(), 1);
  EXPECT_EQ(Insert(tree, 5, 2), 1);
  EXPECT_EQ(Insert(tree, 5, 2), 0);
  EXPECT_EQ(tree.nGetNumRecord(), 2);
  EXPECT_EQ(Delete(tree, 5, 9), 0) << "the key exists with other values only";
  EXPECT_EQ(Delete(tree, 6, 1), 0);
  CMemBTree keys;
  ASSERT_EQ(keys.bInit(kKey, 0, ByteCompare, nullptr, 3), 1);
  EXPECT_EQ(keys.bInsert(K(1).data(), nullptr), 1);
  EXPECT_EQ(keys.bInsert(K(1).data(), nullptr), 0);
  // A null result cannot tell a hit from a miss in such a tree. The hit shows in the iterator,
  // which the next check reads.
  EXPECT_EQ(keys.pSearch(K(1).data(), CMemBTree::eSearchExact), nullptr) << "keys-only: no value";
  EXPECT_EQ(CurrentKey(keys), 1u);
  ExpectSound(tree);
  ExpectSound(keys);
}

TEST(MemBTreeTest, SearchFlagsOnPresentAndAbsentKeys) {
  CMemBTree tree;
  ASSERT_EQ(tree.bInit(kKey, kValue, ByteCompare, ByteCompare, 3), 1);
  // Keys 10, 20, ..., 200; key 100 has values 1 to 3.
  for (uint32_t k = 10; k <= 200; k += 10) ASSERT_EQ(Insert(tree, k, k), 1);
  // Key 100 grows to the values 1, 3, 100, loses 100 and gets 2 in the middle. Its first and last
  // value, 1 and 3, then show which end of the bucket a search chose; every other key has its own
  // number as its value.
  ASSERT_EQ(Insert(tree, 100, 1), 1);
  ASSERT_EQ(Insert(tree, 100, 3), 1);
  ASSERT_EQ(Delete(tree, 100, 100), 1);
  ASSERT_EQ(Insert(tree, 100, 2), 1);
  struct {
    uint32_t key;
    // Bit 1 demands the exact key. Bit 2 picks the key's last value instead of its first and, when
    // the key is absent, the nearest key below instead of above: 95 gives 100 with flags 0, 90
    // with flags 2, and nothing with 1 or 3.
    int flags;
    bool found;
    uint32_t key2;
    uint32_t value;
  } cases[] = {
      {100, 0, true, 100, 1},   {100, 1, true, 100, 1},   {100, 2, true, 100, 3}, {100, 3, true, 100, 3},
      {95, 0, true, 100, 1},    {95, 1, false, 0, 0},     {95, 2, true, 90, 90},  {95, 3, false, 0, 0},
      {105, 2, true, 100, 3},   {5, 0, true, 10, 10},     {5, 2, false, 0, 0},    {205, 0, false, 0, 0},
      {205, 2, true, 200, 200}, {200, 1, true, 200, 200}, {10, 3, true, 10, 10},
  };
  for (const auto& c : cases) {
    // Record 7 is key 80, which none of the successful cases lands on, so a search that wrongly
    // moved or failed to move the iterator shows up.
    tree.MoveTo(7);
    const Place before = PlaceOf(tree);
    const void* value = tree.pSearch(K(c.key).data(), c.flags);
    if (!c.found) {
      EXPECT_EQ(value, nullptr) << c.key << " flags " << c.flags;
      EXPECT_TRUE(PlaceOf(tree) == before) << "a failed search leaves the iterator";
      continue;
    }
    ASSERT_NE(value, nullptr) << c.key << " flags " << c.flags;
    EXPECT_EQ(CurrentKey(tree), c.key2);
    EXPECT_EQ(Number(value, kValue), c.value);
    EXPECT_EQ(CurrentValue(tree), c.value);
  }
  // bFindRecord: present, absent value inside the bucket, after its last.
  EXPECT_EQ(tree.bFindRecord(K(100).data(), V(2).data()), 1);
  EXPECT_EQ(CurrentValue(tree), 2u);
  EXPECT_EQ(tree.bFindRecord(K(100).data(), V(0).data()), 0);
  EXPECT_EQ(CurrentValue(tree), 1u);
  EXPECT_EQ(tree.bFindRecord(K(100).data(), V(9).data()), 0);
  EXPECT_EQ(CurrentKey(tree), 110u);
  EXPECT_EQ(tree.bFindRecord(K(300).data(), V(0).data()), 0);
  EXPECT_EQ(tree.pReadKey(), nullptr) << "past the last key: the end position";
  ExpectSound(tree);
}

TEST(MemBTreeTest, PositionsAndMovesAtTheEnds) {
  CMemBTree tree;
  ASSERT_EQ(tree.bInit(kKey, kValue, ByteCompare, ByteCompare, 4), 1);
  for (uint32_t k = 0; k < 50; ++k) ASSERT_EQ(Insert(tree, k, 0), 1);
  // The second value on the last key makes record numbers and key numbers differ at the end: 51
  // records on 50 keys. Below key 49 the record number equals the key.
  ASSERT_EQ(Insert(tree, 49, 1), 1);
  const int total = tree.nGetNumRecord();
  ASSERT_EQ(total, 51);
  tree.MoveTo(total);
  EXPECT_EQ(tree.pReadValue(), nullptr);
  EXPECT_EQ(tree.nGetPosition(), total);
  EXPECT_EQ(tree.nNumDuplicates(), 0);
  EXPECT_EQ(tree.bAdvance(0, nullptr, 0), 0) << "the end is no record";
  EXPECT_EQ(tree.bAdvance(0, nullptr, CMemBTree::eAdvanceToEnd), 1);

  tree.MoveTo(20);
  int moved = 0;
  // Without eAdvancePartial a move that cannot be completed is refused as a whole: moved still
  // reports the 20 steps that were possible, but the iterator stays. With the flag the same 20
  // steps are taken and the call succeeds.
  EXPECT_EQ(tree.bAdvance(-2147483647, &moved, 0), 0);
  EXPECT_EQ(moved, -20);
  EXPECT_EQ(tree.nGetPosition(), 20) << "not committed";
  EXPECT_EQ(tree.bAdvance(-2147483647, &moved, CMemBTree::eAdvancePartial), 1);
  EXPECT_EQ(tree.nGetPosition(), 0);

  // From the last record a single step would end at the end: it fails.
  tree.MoveTo(total - 1);
  EXPECT_EQ(tree.bAdvance(1, &moved, 0), 0);
  EXPECT_EQ(moved, 0);
  // A partial move needs at least one possible step to succeed. From the last record there is
  // none, because the end position counts as a step only with eAdvanceToEnd.
  EXPECT_EQ(tree.bAdvance(1, &moved, CMemBTree::eAdvancePartial), 0);
  EXPECT_EQ(tree.bAdvance(1, &moved, CMemBTree::eAdvanceToEnd), 1);
  EXPECT_EQ(tree.nGetPosition(), total);
  // A longer move stops on the last record, one step short.
  tree.MoveTo(total - 4);
  EXPECT_EQ(tree.bAdvance(10, &moved, CMemBTree::eAdvancePartial), 1);
  EXPECT_EQ(moved, 3);
  EXPECT_EQ(tree.nGetPosition(), total - 1);
  // By keys, the last key's first value.
  tree.MoveTo(40);
  // Key steps, not records: from key 40 to key 49 is 9, and the second value on 49 adds nothing to
  // the count.
  EXPECT_EQ(tree.bAdvance(100, &moved, CMemBTree::eAdvancePartial | CMemBTree::eAdvanceByKey), 1);
  EXPECT_EQ(moved, 9);
  EXPECT_EQ(CurrentKey(tree), 49u);
  EXPECT_EQ(CurrentValue(tree), 0u);
  // Backwards by record onto a key with two values: its last value.
  tree.MoveTo(total);
  EXPECT_EQ(tree.bAdvance(-1, &moved, 0), 1);
  EXPECT_EQ(CurrentValue(tree), 1u);
  EXPECT_EQ(tree.nNumDuplicates(), 2);
  EXPECT_EQ(tree.bAdvance(-1, &moved, CMemBTree::eAdvanceByKey), 1);
  EXPECT_EQ(CurrentKey(tree), 48u);

  // The dump writes every key once, however many values it has, so the buffer needs nGetNumKeys()
  // keys, here 50 * 4 = 200 bytes. The 10 returned below matches the current key's place among
  // them, since the iterator is on record 10, which is key 10.
  std::vector<char> keys(static_cast<size_t>(tree.nGetNumKeys()) * kKey);
  tree.MoveTo(10);
  EXPECT_EQ(tree.__nDumpKeys(keys.data()), 10);
  for (uint32_t k = 0; k < 50; ++k) EXPECT_EQ(Number(keys.data() + k * kKey, kKey), k);
  ExpectSound(tree);
}

TEST(MemBTreeTest, DeletingEverythingEmptiesTheTreeAndItStartsAgain) {
  CMemBTree tree;
  ASSERT_EQ(tree.bInit(kKey, kValue, ByteCompare, ByteCompare, 3), 1);
  // Ten values for each of ten keys; key 3 gets 3, 13, ..., 93. Record 50 is then the first value
  // of key 5, so the loop below also deletes the key under the iterator.
  for (uint32_t k = 0; k < 100; ++k) ASSERT_EQ(Insert(tree, k % 10, k), 1);
  tree.MoveTo(50);
  for (uint32_t k = 0; k < 10; ++k) {
    // A null value deletes the key with all its values in one call.
    ASSERT_EQ(tree.bDelete(K(k).data(), nullptr), 1);
    ExpectSound(tree);
  }
  EXPECT_EQ(tree.nGetNumRecord(), 0);
  // Nodes and buckets must all be back in their pools, not just the record count at zero.
  EXPECT_EQ(tree.nGetObjectsInUse(), 0);
  EXPECT_EQ(tree.GetIterator().m_pLeaf, nullptr) << "cleared with the last record";
  ASSERT_EQ(Insert(tree, 7, 7), 1);
  EXPECT_EQ(tree.nGetPosition(), 1) << "the first insert leaves the iterator at the end";
  EXPECT_EQ(tree.pGetIndexPool()->nGetObjectsInUse(), 1);
  EXPECT_EQ(tree.pGetLeafPool()->nGetObjectsInUse(), 1);
  ExpectSound(tree);
}

TEST(MemBTreeTest, BucketClassesGrowAndShrinkAtTheirThresholds) {
  // The bucket class depends on the number of values alone, so both node orders must meet the same
  // thresholds.
  for (int order : {3, 32}) {
    CMemBTree tree;
    ASSERT_EQ(tree.bInit(kKey, kValue, ByteCompare, ByteCompare, order), 1);
    ASSERT_EQ(Insert(tree, 1, 0), 1);
    // Stays a single value, so it uses no bucket and BucketClass sees key 1's alone. It is also
    // where the iterator must go when key 1 disappears at the end.
    ASSERT_EQ(Insert(tree, 2, 0), 1);
    // The value after which each class appears: 2 values class 0, 3 class 1, ...
    const int grownAt[] = {2, 3, 5, 9, 17, 33, 65};
    // Values inserted in a scrambled order, iterator parked on value 40.
    std::vector<uint32_t> values;
    // 71 is prime, so v * 3 % 71 runs through 1 to 70 once each: 3, 6, ..., 69, 1, 4 and so on.
    // With the value 0 inserted above, key 1 ends with 71 values.
    for (uint32_t v = 1; v <= 70; ++v) values.push_back(v * 3 % 71);
    for (size_t i = 0; i < values.size(); ++i) {
      ASSERT_EQ(Insert(tree, 1, values[i]), 1);
      if (values[i] == 40) tree.bFindRecord(K(1).data(), V(40).data());
      // The value 0 was there before the loop, so after index i there are i + 2 values.
      const int count = static_cast<int>(i) + 2;
      int expected = 0;
      // The last threshold reached wins: 17 values pass 2, 3, 5, 9 and 17, which gives class 4.
      for (int c = 0; c < 7; ++c) expected = count >= grownAt[c] ? c : expected;
      ASSERT_EQ(BucketClass(tree), expected) << count << " values";
      ASSERT_EQ(Insert(tree, 1, values[i]), 0) << "present in the bucket";
      ExpectSound(tree);
      // Value 40 goes in as the 37th of the loop; until then the iterator is not on key 1 and
      // there is nothing to compare. From then on it must stay on 40 while the bucket moves from
      // class to class.
      if (tree.pReadKey() != nullptr && CurrentKey(tree) == 1) {
        EXPECT_EQ(CurrentValue(tree), 40u);
      }
    }
    tree.pSearch(K(1).data(), CMemBTree::eSearchExact);
    EXPECT_EQ(tree.nNumDuplicates(), 71);
    // Down again: the nested tree stays until 55 remain; every class keeps
    // its values from its low count on.
    struct {
      int remaining;
      int sizeClass;
    } shrink[] = {{56, 6}, {55, 5}, {18, 5}, {17, 4}, {9, 4}, {8, 3}, {6, 3}, {5, 2}, {2, 2}, {1, -1}};
    tree.bFindRecord(K(1).data(), V(40).data());
    int remaining = 71;
    uint32_t next = 0;
    for (const auto& s : shrink) {
      while (remaining > s.remaining) {
        // Deletes upwards from 0 but spares the parked value. The values before 40 go first, which
        // shifts its place in the bucket, then those after it.
        if (next == 40) ++next;
        ASSERT_EQ(Delete(tree, 1, next), 1) << next;
        ++next;
        --remaining;
        ExpectSound(tree);
        EXPECT_EQ(CurrentValue(tree), 40u) << "the iterator follows its value";
      }
      EXPECT_EQ(BucketClass(tree), s.sizeClass) << s.remaining << " values";
    }
    EXPECT_EQ(tree.nNumDuplicates(), 1);
    ASSERT_EQ(Delete(tree, 1, 40), 1);
    EXPECT_EQ(CurrentKey(tree), 2u) << "its record gone: the next record";
    ExpectSound(tree);
  }
}

TEST(MemBTreeTest, TwoValuesKeepTheirOrder) {
  CMemBTree tree;
  ASSERT_EQ(tree.bInit(kKey, kValue, ByteCompare, ByteCompare, 0), 1);
  ASSERT_EQ(Insert(tree, 1, 5), 1);
  // The smaller value comes second, just when the lone value turns into a bucket, so the pair has
  // to be put in value order and not in order of arrival.
  ASSERT_EQ(Insert(tree, 1, 3), 1);
  EXPECT_EQ(Contents(tree), (std::vector<Record>{{1, 3}, {1, 5}}));
}

TEST(MemBTreeTest, DeletingAWholeKeyWithABucketRebalances) {
  // Order 3: a leaf emptied by removing a whole key is merged away.
  CMemBTree tree;
  ASSERT_EQ(tree.bInit(kKey, kValue, ByteCompare, ByteCompare, 3), 1);
  for (uint32_t k = 0; k < 30; ++k) {
    // Every fourth key gets 70 values, enough for a nested tree, and the others get 3, so
    // whole-key deletes have to release both kinds of bucket.
    for (uint32_t v = 0; v < (k % 4 == 0 ? 70u : 3u); ++v) ASSERT_EQ(Insert(tree, k, v), 1);
  }
  tree.MoveTo(0);
  std::mt19937 rng(5);
  std::vector<uint32_t> keys(30);
  for (uint32_t k = 0; k < 30; ++k) keys[k] = k;
  std::shuffle(keys.begin(), keys.end(), rng);
  for (uint32_t k : keys) {
    ASSERT_EQ(tree.bDelete(K(k).data(), nullptr), 1);
    ExpectSound(tree);
    // Every step of a full walk reads a real record.
    std::vector<Record> all = Contents(tree);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    // A bucket left behind or a stale separator could still lead the walk to values of the key
    // just deleted.
    for (const Record& r : all) EXPECT_NE(r.first, k);
  }
  EXPECT_EQ(tree.nGetNumRecord(), 0);
}

TEST(MemBTreeTest, BulkLoadMatchesSequentialInserts) {
  for (int order : {3, 4, 5, 0}) {
    for (int n : {1, 2, 7, 33, 100, 1000}) {
      std::mt19937 rng(static_cast<uint32_t>(order * 1000 + n));
      std::vector<std::string> keys;
      std::vector<std::string> values;
      std::vector<Record> records;
      for (int i = 0; i < n; ++i) {
        // Few distinct keys at the larger sizes: buckets of every size.
        const uint32_t key = static_cast<uint32_t>(rng() % (n > 100 ? 20 : n * 2));
        // The running number makes each record unique even when keys repeat, so every sequential
        // insert must return 1 and the bulk load has no duplicate to refuse.
        const uint32_t value = static_cast<uint32_t>(i);
        records.emplace_back(key, value);
        keys.push_back(K(key));
        values.push_back(V(value));
      }
      // bLoadBulk takes keys and values as two parallel packed arrays, in any order; the load has
      // to do the sorting.
      std::string keyBytes;
      std::string valueBytes;
      for (int i = 0; i < n; ++i) {
        keyBytes += keys[i];
        valueBytes += values[i];
      }
      CMemBTree bulk;
      CMemBTree sequential;
      ASSERT_EQ(bulk.bInit(kKey, kValue, ByteCompare, ByteCompare, order), 1);
      ASSERT_EQ(sequential.bInit(kKey, kValue, ByteCompare, ByteCompare, order), 1);
      ASSERT_EQ(bulk.bLoadBulk(keyBytes.data(), valueBytes.data(), n), 1);
      for (int i = 0; i < n; ++i) ASSERT_EQ(sequential.bInsert(keys[i].data(), values[i].data()), 1);
      ExpectSound(bulk);
      EXPECT_EQ(bulk.nGetPosition(), n) << "the bulk load ends at the end position";
      std::sort(records.begin(), records.end());
      EXPECT_EQ(Contents(bulk), records) << "order " << order << " n " << n;
      EXPECT_EQ(Contents(sequential), records);
      EXPECT_EQ(bulk.nGetNumKeys(), sequential.nGetNumKeys());
      // Samples about ten positions on large trees and every one on small trees: n = 1000 steps by
      // 101, n = 7 by 1.
      for (int i = 0; i < n; i += 1 + n / 10) {
        bulk.MoveTo(i);
        EXPECT_EQ(CurrentKey(bulk), records[i].first);
        EXPECT_EQ(CurrentValue(bulk), records[i].second);
      }
      // The loaded tree takes changes like any other.
      for (int i = 0; i < n; i += 2) ASSERT_EQ(bulk.bDelete(keys[i].data(), values[i].data()), 1);
      ExpectSound(bulk);
    }
  }
}

TEST(MemBTreeTest, BulkLoadBuildsNestedTreesForLargeBuckets) {
  CMemBTree tree;
  ASSERT_EQ(tree.bInit(kKey, kValue, ByteCompare, ByteCompare, 4), 1);
  std::string keys;
  std::string values;
  std::vector<Record> records;
  for (uint32_t i = 0; i < 400; ++i) {
    const uint32_t key = i < 300 ? 7 : i;  // 300 values on key 7
    keys += K(key);
    // Values come in falling order, 999 down to 700 on key 7, the reverse of the order the bucket
    // must have.
    values += V(999 - i);
    records.emplace_back(key, 999 - i);
  }
  ASSERT_EQ(tree.bLoadBulk(keys.data(), values.data(), 400), 1);
  ExpectSound(tree);
  EXPECT_EQ(tree.pGetBucketPool(CMemBucket::kNestedClass)->nGetObjectsInUse(), 1);
  std::sort(records.begin(), records.end());
  EXPECT_EQ(Contents(tree), records);
  tree.pSearch(K(7).data(), CMemBTree::eSearchExact);
  EXPECT_EQ(tree.nNumDuplicates(), 300);
  EXPECT_EQ(tree.bAdvance(150, nullptr, 0), 1);
  // Key 7 holds 700 to 999, so 150 steps from its first value reach 850. It is the smallest key,
  // which makes the tree position 150 as well.
  EXPECT_EQ(CurrentValue(tree), 999u - 299u + 150u);
  EXPECT_EQ(tree.nGetPosition(), 150);
}

TEST(MemBTreeTest, RecordCompareOrdersByKeyThenValue) {
  CMemBTree tree;
  ASSERT_EQ(tree.bInit(kKey, kValue, ByteCompare, ByteCompare, 0), 1);
  EXPECT_LT(tree.nCompareKey(K(1).data(), K(2).data()), 0);
  EXPECT_EQ(tree.nCompareKey(K(2).data(), K(2).data()), 0);
  // The key decides first: (2, 1) sorts after (1, 9) although its value is smaller.
  EXPECT_GT(tree._nCompareRec((K(2) + V(1)).data(), (K(1) + V(9)).data()), 0);
  EXPECT_LT(tree._nCompareRec((K(2) + V(1)).data(), (K(2) + V(9)).data()), 0);
  EXPECT_EQ(tree._nCompareRec((K(2) + V(9)).data(), (K(2) + V(9)).data()), 0);
}

TEST(MemBTreeTest, BulkLoadRefusesDuplicatesAndAFilledTree) {
  CMemBTree tree;
  ASSERT_EQ(tree.bInit(kKey, kValue, ByteCompare, ByteCompare, 3), 1);
  const std::string keys = K(1) + K(2) + K(1);
  // The first and third records are both (1, 1). The refusal must leave the tree empty and usable,
  // since the same tree is loaded again below with the third value changed to 2.
  EXPECT_EQ(tree.bLoadBulk(keys.data(), (V(1) + V(1) + V(1)).data(), 3), 0);
  EXPECT_EQ(tree.nGetNumRecord(), 0);
  EXPECT_EQ(tree.nGetObjectsInUse(), 0);
  ASSERT_EQ(tree.bLoadBulk(keys.data(), (V(1) + V(1) + V(2)).data(), 3), 1);
  EXPECT_EQ(tree.bLoadBulk(keys.data(), (V(1) + V(1) + V(2)).data(), 3), 0) << "not empty";
  CMemBTree keysOnly;
  ASSERT_EQ(keysOnly.bInit(kKey, 0, ByteCompare, nullptr, 3), 1);
  EXPECT_EQ(keysOnly.bLoadBulk(keys.data(), nullptr, 3), 0) << "equal keys in a keys-only tree";
  EXPECT_EQ(keysOnly.bLoadBulk((K(3) + K(1) + K(2)).data(), nullptr, 3), 1);
  // Contents reports the value as 0 for a tree without values.
  EXPECT_EQ(Contents(keysOnly), (std::vector<Record>{{1, 0}, {2, 0}, {3, 0}}));
  ExpectSound(tree);
  ExpectSound(keysOnly);
}

TEST(MemBTreeTest, BulkLoadLeavesAnEmptyTreeWhenMemoryRunsOut) {
  std::string keys;
  std::string values;
  for (uint32_t i = 0; i < 600; ++i) {
    keys += K(i % 150);
    values += V(i);
  }
  int failures = 0;
  // Each round allows one more allocation and starts with a new tree, so every allocation in the
  // load gets its turn to fail, until one load runs through. The bound on allowed keeps a load
  // that never succeeds from looping for ever.
  for (int allowed = 0;; ++allowed) {
    CMemBTree tree;
    // Set up before the failure count starts, so the allowance is spent on the load alone.
    ASSERT_EQ(tree.bInit(kKey, kValue, ByteCompare, ByteCompare, 3), 1);
    CContainerMemory::SetFailAfter(allowed);
    const int result = tree.bLoadBulk(keys.data(), values.data(), 600);
    CContainerMemory::SetFailAfter(-1);
    ExpectSound(tree);
    if (result == 1) {
      EXPECT_EQ(tree.nGetNumRecord(), 600);
      break;
    }
    ++failures;
    EXPECT_TRUE(tree.bOutOfMemory());
    EXPECT_EQ(tree.nGetNumRecord(), 0);
    EXPECT_EQ(tree.nGetObjectsInUse(), 0);
    ASSERT_LT(allowed, 1000);
  }
  // One failure per allowance from 0 up: more than 3 means the load really made several
  // allocations that could fail.
  EXPECT_GT(failures, 3);
}

TEST(MemBTreeTest, AParkedIteratorFollowsItsRecordThroughChangesElsewhere) {
  for (int order : {3, 5, 0}) {
    CMemBTree tree;
    ASSERT_EQ(tree.bInit(kKey, kValue, ByteCompare, ByteCompare, order), 1);
    std::mt19937 rng(static_cast<uint32_t>(order + 11));
    std::vector<Record> model;
    const Record parked{50, 1000};
    ASSERT_EQ(Insert(tree, parked.first, parked.second), 1);
    model.push_back(parked);
    for (int step = 0; step < 3000; ++step) {
      // Keys near the parked one, many sharing its key: its bucket changes
      // class and becomes a nested tree under it.
      const Record r{static_cast<uint32_t>(rng() % 101), static_cast<uint32_t>(rng() % 150)};
      if (r == parked) continue;
      // The sorted model gives both answers at once: whether the record exists and where it
      // belongs.
      const auto at = std::lower_bound(model.begin(), model.end(), r);
      const bool present = at != model.end() && *at == r;
      // Step 0 puts the iterator on the parked record, since the first insert leaves it at the
      // end. Between these searches it has to follow the record by itself.
      if (step % 97 == 0) {
        ASSERT_EQ(tree.bFindRecord(K(parked.first).data(), V(parked.second).data()), 1);
      }
      // Phases of 500 steps alternate: about three in four attempts insert in the first, third and
      // fifth, and about one in four in the others, so the tree both grows and shrinks under the
      // iterator.
      const bool insert = (step / 500) % 2 == 0 ? rng() % 4 != 0 : rng() % 4 == 0;
      if (insert && !present) {
        ASSERT_EQ(Insert(tree, r.first, r.second), 1);
        model.insert(at, r);
      } else if (!insert && present) {
        ASSERT_EQ(Delete(tree, r.first, r.second), 1);
        model.erase(at);
      }
      ASSERT_EQ(CurrentKey(tree), parked.first) << step;
      ASSERT_EQ(CurrentValue(tree), parked.second) << step;
      // The position must equal the number of model records sorting before the parked one.
      ASSERT_EQ(tree.nGetPosition(), std::lower_bound(model.begin(), model.end(), parked) - model.begin());
    }
    ExpectSound(tree);
  }
}

TEST(TObjAllocTest, ChunksAreMadeAndReleasedAsObjectsComeAndGo) {
  // Two objects of 24 bytes per chunk. The first chunk is made by the first allocation, not by the
  // constructor.
  CTObjAlloc pool(2, 24);
  EXPECT_EQ(pool.nGetChunkCount(), 0);
  void* a = pool.pAllocate();
  void* b = pool.pAllocate();
  EXPECT_EQ(pool.nGetChunkCount(), 1);
  void* c = pool.pAllocate();
  EXPECT_EQ(pool.nGetChunkCount(), 2) << "the third object needs a second chunk";
  EXPECT_EQ(pool.nGetObjectsInUse(), 3);
  EXPECT_TRUE(pool.bCheck());
  for (void* p : {a, b, c}) EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
  pool.Free(a);
  EXPECT_EQ(pool.nGetChunkCount(), 2);
  // a and b filled the first chunk, so it is now empty while the second still has a slot beside c.
  pool.Free(b);
  EXPECT_EQ(pool.nGetChunkCount(), 1) << "an empty chunk goes when another has free slots";
  pool.Free(c);
  EXPECT_EQ(pool.nGetChunkCount(), 1) << "the last chunk with free slots stays";
  EXPECT_EQ(pool.nGetObjectsInUse(), 0);
  EXPECT_TRUE(pool.bCheck());
  // Alternating allocations and releases reuse the kept chunk.
  for (int i = 0; i < 10; ++i) pool.Free(pool.pAllocate());
  EXPECT_EQ(pool.nGetChunkCount(), 1);
  EXPECT_EQ(CTObjAlloc::mg_nSpaceCostPerObj, static_cast<int>(sizeof(void*)));
  // Each slot, its word and its object, rounded up to 8 bytes (32 on both
  // architectures).
  EXPECT_EQ(pool.nGetChunkBytes(), CTObjAlloc::mg_nSpaceCostPerChunk + 2 * ((24 + sizeof(void*) + 7) / 8 * 8));
}

// Every object is 8-aligned and owns its whole size, whatever the object
// size and the pointer size (4-byte slot words on 32-bit builds).
TEST(TObjAllocTest, ObjectsAreEightAlignedAndApart) {
  for (size_t size : {1u, 4u, 8u, 10u, 12u, 20u, 24u, 28u, 36u, 100u}) {
    SCOPED_TRACE(size);
    CTObjAlloc pool(3, size);
    std::vector<unsigned char*> objects;
    // Seven objects at three per chunk take three chunks, so neighbours within a chunk and objects
    // of different chunks are both covered.
    for (int i = 0; i < 7; ++i) {
      auto* object = static_cast<unsigned char*>(pool.pAllocate());
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % 8, 0u) << i;
      // Each object is filled over its whole size with its own number and read back after all are
      // written; an overlap would leave foreign bytes in one of them.
      std::memset(object, i, size);
      objects.push_back(object);
    }
    for (int i = 0; i < 7; ++i) {
      const auto* object = objects[static_cast<size_t>(i)];
      EXPECT_EQ(std::count(object, object + size, i), static_cast<long>(size)) << i;
    }
    EXPECT_TRUE(pool.bCheck());
    for (unsigned char* object : objects) pool.Free(object);
  }
}

TEST(TObjAllocTest, RandomUseKeepsTheAccountsAndFailsWithoutAChunk) {
  CTObjAlloc pool(3, 10);
  std::mt19937 rng(3);
  std::vector<void*> live;
  for (int step = 0; step < 2000; ++step) {
    if (live.empty() || rng() % 2 == 0) {
      // Refuses a new chunk on this step. The allocation can still succeed from a free slot, so
      // null is allowed but not required, and a refused one must leave the object count as it was.
      if (step % 50 == 0) CContainerMemory::SetFailAfter(0);
      void* p = pool.pAllocate();
      CContainerMemory::SetFailAfter(-1);
      if (p == nullptr) {
        EXPECT_EQ(pool.nGetObjectsInUse(), static_cast<int>(live.size()));
        continue;
      }
      // Writes all 10 bytes, so an object that reached into the pool's own data would be caught by
      // bCheck below.
      std::memset(p, 0xAB, 10);
      live.push_back(p);
    } else {
      const size_t i = rng() % live.size();
      pool.Free(live[i]);
      live.erase(live.begin() + static_cast<long>(i));
    }
    ASSERT_TRUE(pool.bCheck()) << step;
    ASSERT_EQ(pool.nGetObjectsInUse(), static_cast<int>(live.size()));
    // Three objects fit in a chunk, so the chunks must offer at least as many slots as there are
    // live objects.
    ASSERT_GE(pool.nGetChunkCount() * 3, static_cast<int>(live.size()));
  }
  for (void* p : live) pool.Free(p);
  EXPECT_EQ(pool.nGetChunkCount(), 1);
}

}  // namespace
