// The in-memory B+-tree against a sorted vector of records: random inserts,
// deletes and moves at small orders (every split, rotation and merge on
// almost every change) and at the default order, with few distinct keys so
// that every bucket class and nested trees come and go. After every
// operation the whole invariant check runs, the contents are compared with
// the model, and the iterator must stand where the model says.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "MemBTreeFixture.h"
#include "runtime/ContainerMemory.h"
#include "runtime/MemBTree.h"
#include "runtime/TObjAlloc.h"

namespace {

using namespace membtree_test;

// Runs random operations on the tree and on a sorted vector, and compares the two after each one.
// A row of the table gives the order, the sizes and the ranges to draw from; the fixture builds
// the tree from it, and the test picks operations by a weighted dice. Changes go through Apply,
// which may first let an allocation fail and check that nothing moved. Moves and searches have
// helpers that work out the expected place, call the tree and then move the model's iterator.
// Verify must run after the model has been updated, because it compares both sides.
struct ModelConfig {
  const char* name;
  // 0 selects the tree's default order.
  int order;
  size_t keySize;
  size_t valueSize;  // 0: keys only
  uint32_t keys;     // keys drawn from [0, keys)
  // May be 0 only for keys-only rows, where no value is drawn.
  uint32_t values;   // values drawn from [0, values)
  int operations;
  bool injectFailures;
};

// GoogleTest finds this overload by argument lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const ModelConfig& c, std::ostream* os) { *os << c.name; }

// Records are pairs compared by key and then by value, so a key's records lie side by side in
// value order. A position is simply an index into the vector.
class Model {
 public:
  explicit Model(bool keysOnly) : m_bKeysOnly(keysOnly) {}

  int Size() const { return static_cast<int>(m_records.size()); }
  const std::vector<Record>& Records() const { return m_records; }
  int LowerBound(const Record& r) const {
    return static_cast<int>(std::lower_bound(m_records.begin(), m_records.end(), r) - m_records.begin());
  }
  bool Contains(const Record& r) const {
    const int i = LowerBound(r);
    return i < Size() && m_records[i] == r;
  }
  // Values are unsigned, so {key, 0} is the smallest possible record of that key, and the lower
  // bound lands on its first record if it has one.
  bool HasKey(uint32_t key) const {
    const int i = LowerBound({key, 0});
    return i < Size() && m_records[i].first == key;
  }
  // First record of the first key at or after `key`; Size() when none.
  int FirstOfKey(uint32_t key) const { return LowerBound({key, 0}); }
  // One past the last record of keys at or below `key`.
  int PastKey(uint32_t key) const {
    // UINT32_MAX is the largest possible value, so the upper bound skips all records of the key.
    return static_cast<int>(std::upper_bound(m_records.begin(), m_records.end(), Record{key, UINT32_MAX}) -
                            m_records.begin());
  }
  std::vector<uint32_t> DistinctKeys() const {
    std::vector<uint32_t> keys;
    for (const Record& r : m_records) {
      if (keys.empty() || keys.back() != r.first) keys.push_back(r.first);
    }
    return keys;
  }
  // Counts the key changes up to the position. With records 1/0, 1/2, 3/0, position 2 has key
  // index 1, and the end position has index 2, the number of distinct keys.
  int KeyIndex(int position) const {
    if (position >= Size()) return static_cast<int>(DistinctKeys().size());
    int index = 0;
    for (int i = 1; i <= position; ++i) index += m_records[i].first != m_records[i - 1].first ? 1 : 0;
    return index;
  }

  // The iterator: -1 unpositioned, Size() the end position.
  int m_nIterator = -1;

  bool Insert(const Record& r) {
    // With keys only, a key may occur once; otherwise the same key may return with another value,
    // and only an equal pair is refused.
    if (m_bKeysOnly ? HasKey(r.first) : Contains(r)) return false;
    const int at = LowerBound(r);
    if (m_records.empty()) {
      m_records.insert(m_records.begin() + at, r);
      // The first record put into an empty tree leaves the iterator at the end position, which is
      // 1, and not on the record.
      m_nIterator = 1;
      return true;
    }
    m_records.insert(m_records.begin() + at, r);
    // An iterator at or behind the new record moves along so that it stays on the same record; one
    // at the end position stays at the end.
    if (m_nIterator >= at) ++m_nIterator;
    return true;
  }

  // Removes [from, to) and moves the iterator as the tree must.
  void Erase(int from, int to) {
    m_records.erase(m_records.begin() + from, m_records.begin() + to);
    // An empty tree has no position. Otherwise, for Erase(2, 5), an iterator at 7 goes to 4 and
    // keeps its record, one at 3 goes to 2, the record that followed the erased ones or the end,
    // and one at 1 stays.
    if (m_records.empty()) {
      m_nIterator = -1;
    } else if (m_nIterator >= to) {
      m_nIterator -= to - from;
    } else if (m_nIterator >= from) {
      m_nIterator = from;
    }
  }

 private:
  bool m_bKeysOnly;
  std::vector<Record> m_records;
};

class MemBTreeModelTest : public ::testing::TestWithParam<ModelConfig> {
 protected:
  void SetUp() override {
    const ModelConfig& c = GetParam();
    ASSERT_EQ(m_tree.bInit(c.keySize, c.valueSize, ByteCompare, ByteCompare, c.order), 1);
  }
  // The failure counter is static and outlives the test, so it is switched off here even when an
  // assertion ended the test early.
  void TearDown() override { CContainerMemory::SetFailAfter(-1); }

  std::string Key(uint32_t k) const { return Bytes(k, GetParam().keySize); }
  std::string Value(uint32_t v) const { return Bytes(v, GetParam().valueSize); }
  bool KeysOnly() const { return GetParam().valueSize == 0; }
  // Contents reports 0 for a record without a value, so keys-only records are stored with 0 to
  // compare equal.
  Record Stored(Record r) const { return KeysOnly() ? Record{r.first, 0} : r; }

  // The whole tree agrees with the model, the iterator included.
  void Verify(const Model& model, const char* after) {
    std::string why;
    // The structure is checked first, because the later comparisons walk the tree and rely on it.
    ASSERT_TRUE(m_tree.bCheck(&why)) << after << ": " << why;
    ASSERT_EQ(m_tree.nGetNumRecord(), model.Size()) << after;
    ASSERT_EQ(m_tree.nGetPosition(), model.m_nIterator) << after;
    ASSERT_EQ(Contents(m_tree), model.Records()) << after;
    // Contents moves the iterator and puts it back; this second check shows that it really
    // returned.
    ASSERT_EQ(m_tree.nGetPosition(), model.m_nIterator) << after;
    if (model.m_nIterator >= 0 && model.m_nIterator < model.Size()) {
      const Record& r = model.Records()[model.m_nIterator];
      ASSERT_NE(m_tree.pReadKey(), nullptr) << after;
      ASSERT_EQ(Number(m_tree.pReadKey(), GetParam().keySize), r.first) << after;
      if (!KeysOnly()) {
        ASSERT_EQ(Number(m_tree.pReadValue(), GetParam().valueSize), r.second) << after;
      }
      // The tree's duplicate count includes the current record itself, so a key with a single
      // value gives 1.
      const int dup = model.PastKey(r.first) - model.FirstOfKey(r.first);
      ASSERT_EQ(m_tree.nNumDuplicates(), dup) << after;
    } else {
      ASSERT_EQ(m_tree.pReadKey(), nullptr) << after;
      ASSERT_EQ(m_tree.pReadValue(), nullptr) << after;
      ASSERT_EQ(m_tree.nNumDuplicates(), 0) << after;
    }
  }

  // Runs a change; with failures injected, first lets memory run out after
  // a few allocations and checks that a failed change left everything as
  // it was. Returns the change's result without failures.
  template <typename Change>
  int Apply(Change change) {
    if (!GetParam().injectFailures) return change();
    // Contents must run before the place is noted and before failures are switched on, since it
    // moves the iterator there and back.
    const std::vector<Record> before = Contents(m_tree);
    const Place place = PlaceOf(m_tree);
    const int objects = m_tree.nGetObjectsInUse();
    // Lets 0, 1 or 2 allocations succeed before one fails, so a change can break off at different
    // stages.
    CContainerMemory::SetFailAfter(static_cast<int>(m_rng() % 3));
    const int result = change();
    CContainerMemory::SetFailAfter(-1);
    // A zero result without the out-of-memory state is an ordinary refusal, such as a duplicate
    // insert, and needs no second try.
    if (result != 0 || !m_tree.bOutOfMemory()) return result;
    ++m_nFailures;
    std::string why;
    EXPECT_TRUE(m_tree.bCheck(&why)) << why;
    EXPECT_EQ(m_tree.nGetObjectsInUse(), objects);
    // The place includes the leaf pointers, so the same nodes must still be in use, not just equal
    // contents. It is compared before Contents runs, which would set the iterator anew and hide a
    // change.
    EXPECT_TRUE(PlaceOf(m_tree) == place) << "a failed change moved the iterator";
    EXPECT_EQ(Contents(m_tree), before);
    EXPECT_TRUE(PlaceOf(m_tree) == place);
    // With memory available again the same change must now give the result the caller compares
    // with the model, so it has to be callable twice.
    return change();
  }

  // Works out how many steps are possible, whether the call should succeed and where the iterator
  // ends, and only then moves the tree. Steps are counted in records, or in distinct keys with
  // eAdvanceByKey.
  void CheckAdvance(Model& model, int n, int flags) {
    const int size = model.Size();
    const int p = model.m_nIterator;
    int made = 0;
    int to = p;
    bool expected = false;
    if (size == 0) {
      expected = false;
    } else if (n == 0) {
      // Zero steps succeed on a record; at the end position they succeed only when the end is an
      // allowed target.
      expected = (flags & CMemBTree::eAdvanceToEnd) != 0 ? p >= 0 : (p >= 0 && p < size);
    } else if (p >= 0) {
      const bool byKey = (flags & CMemBTree::eAdvanceByKey) != 0;
      const std::vector<uint32_t> keys = model.DistinctKeys();
      const int64_t count = byKey ? static_cast<int64_t>(keys.size()) : size;
      const int64_t from = byKey ? model.KeyIndex(p) : p;
      // 64 bits are needed because adding INT_MAX to a position would overflow an int.
      int64_t target = from;
      if (n > 0) {
        if (from < count) {
          // With 5 records, from position 3 and n = 7, the target is 4 and one step is made; with
          // eAdvanceToEnd it is 5 and two are made. From the end position, forward moves make
          // none.
          target = std::min<int64_t>(from + n, count);
          if (target == count && (flags & CMemBTree::eAdvanceToEnd) == 0) target = count - 1;
        }
      } else {
        target = std::max<int64_t>(from + n, 0);
      }
      made = static_cast<int>(target - from);
      // A short move counts as success only with eAdvancePartial, and only if at least one step
      // was made.
      expected = made == n || ((flags & CMemBTree::eAdvancePartial) != 0 && made != 0);
      // A move by keys lands on the first record of the target key, in either direction.
      to = byKey ? (target == count ? size : model.FirstOfKey(keys[target])) : static_cast<int>(target);
    }
    // The odd starting number shows whether bAdvance wrote the count, which is also compared when
    // the call fails.
    int moved = 12345;
    const int result = m_tree.bAdvance(n, &moved, flags);
    ASSERT_EQ(result, expected ? 1 : 0) << "bAdvance(" << n << ", flags " << flags << ") from " << p;
    ASSERT_EQ(moved, made) << "bAdvance(" << n << ", flags " << flags << ") from " << p;
    if (expected) model.m_nIterator = to;
  }

  // Without eSearchExact the search goes to the nearest key. With keys 1, 3 and 7, searching for 5
  // finds the first record of 7, or the last record of 3 with eSearchLast. With eSearchExact it
  // finds nothing.
  void CheckSearch(Model& model, uint32_t key, int flags) {
    const bool exact = (flags & CMemBTree::eSearchExact) != 0;
    const bool last = (flags & CMemBTree::eSearchLast) != 0;
    int target = -1;
    if (!exact || model.HasKey(key)) {
      if (last) {
        const int past = model.PastKey(key);
        if (past > 0) target = past - 1;
      } else {
        const int first = model.FirstOfKey(key);
        if (first < model.Size()) target = first;
      }
    }
    const void* value = m_tree.pSearch(Key(key).data(), flags);
    if (target < 0) {
      ASSERT_EQ(value, nullptr) << "pSearch(" << key << ", " << flags << ")";
      // The model's iterator is left alone, so the Verify that follows also checks that a failed
      // search did not move the tree's.
      return;
    }
    model.m_nIterator = target;
    // A keys-only tree has no value to return even on a hit, so here the iterator position in
    // Verify is what tells a hit from a miss.
    if (KeysOnly()) {
      ASSERT_EQ(value, nullptr);
    } else {
      ASSERT_NE(value, nullptr) << "pSearch(" << key << ", " << flags << ")";
      ASSERT_EQ(Number(value, GetParam().valueSize), model.Records()[target].second);
    }
  }

  CMemBTree m_tree;
  std::mt19937 m_rng{20240611};
  int m_nFailures = 0;
  bool m_bClassSeen[7] = {};
};

TEST_P(MemBTreeModelTest, RandomOperationsAgreeWithTheModel) {
  const ModelConfig& c = GetParam();
  Model model(KeysOnly());
  // The seed comes from the row, so a row repeats the same operations on each run.
  m_rng.seed(static_cast<uint32_t>(c.order * 7919 + c.keySize * 31 + c.valueSize));
  const auto randomKey = [&] {
    return static_cast<uint32_t>(m_rng() % c.keys) * 2 + 1;
  };  // odd: gaps between
  const auto randomValue = [&] { return c.values == 0 ? 0u : static_cast<uint32_t>(m_rng() % c.values); };
  // Falls back to a random record when the model is empty, which also avoids a remainder by zero.
  const auto existing = [&]() -> Record {
    if (model.Size() == 0) return {randomKey(), randomValue()};
    return model.Records()[m_rng() % model.Size()];
  };
  // Phases of growth and shrinkage, so that buckets cross every class both
  // ways and the tree empties now and then.
  int insertWeight = 20;
  for (int op = 0; op < c.operations; ++op) {
    // Operation 0 switches the weight to 90, and it changes every 900 operations. At 90 the dice
    // inserts below 54 and deletes single records from 54 to 59; at 20 it inserts below 12 and
    // deletes from 12 to 59.
    if (op % 900 == 0) insertWeight = insertWeight > 50 ? 20 : 90;
    int dice = static_cast<int>(m_rng() % 100);
    // Whole keys go rarely where keys are few and hold many values.
    if (dice >= 60 && dice < 65 && c.values > 64 && m_rng() % 10 != 0) dice = 0;
    std::string label;
    if (dice < insertWeight * 6 / 10) {
      const Record r = Stored({randomKey(), randomValue()});
      label = "insert " + std::to_string(r.first) + "/" + std::to_string(r.second);
      const int result = Apply(
          [&] { return m_tree.bInsert(Key(r.first).data(), KeysOnly() ? nullptr : Value(r.second).data()); });
      // Model::Insert changes the model inside the assertion, so it must run once, after the tree
      // has had its turn.
      ASSERT_EQ(result, model.Insert(r) ? 1 : 0) << label;
    } else if (dice < 60) {
      // Three out of four deletes aim at a stored record; purely random ones would often miss.
      const Record r = m_rng() % 4 == 0 ? Stored({randomKey(), randomValue()}) : existing();
      label = "delete " + std::to_string(r.first) + "/" + std::to_string(r.second);
      const int result = Apply(
          [&] { return m_tree.bDelete(Key(r.first).data(), KeysOnly() ? nullptr : Value(r.second).data()); });
      const bool present = KeysOnly() ? model.HasKey(r.first) : model.Contains(r);
      ASSERT_EQ(result, present ? 1 : 0) << label;
      if (present) {
        const int at = model.LowerBound(r);
        model.Erase(at, at + 1);
      }
    } else if (dice < 65) {
      const uint32_t key = m_rng() % 3 == 0 ? randomKey() : existing().first;
      label = "delete key " + std::to_string(key);
      // In a tree with values, a null value removes the key with all its records, not just one.
      const int result = Apply([&] { return m_tree.bDelete(Key(key).data(), nullptr); });
      ASSERT_EQ(result, model.HasKey(key) ? 1 : 0) << label;
      if (model.HasKey(key)) model.Erase(model.FirstOfKey(key), model.PastKey(key));
    } else if (dice < 69) {
      label = "delete current";
      const int p = model.m_nIterator;
      const int result = Apply([&] { return m_tree.bDeleteCurrentRecord(); });
      const bool onRecord = p >= 0 && p < model.Size();
      ASSERT_EQ(result, onRecord ? 1 : 0) << label;
      if (onRecord) model.Erase(p, p + 1);
    } else if (dice < 76) {
      // Draws from -1 to Size() + 1, so both limits are overstepped. The tree must clamp to the
      // range 0 to Size(), and an empty tree stays without a position.
      const int n = static_cast<int>(m_rng() % (model.Size() + 3)) - 1;
      label = "MoveTo " + std::to_string(n);
      m_tree.MoveTo(n);
      if (model.Size() > 0) model.m_nIterator = std::clamp(n, 0, model.Size());
    } else if (dice < 86) {
      // The largest steps would overflow if the tree added them to a position in plain int
      // arithmetic.
      static const int steps[] = {0, 1, -1, 2, -2, 3, -5, 7, 40, -40, 1000, -1000, INT_MAX, -INT_MAX};
      const int n = steps[m_rng() % (sizeof(steps) / sizeof(steps[0]))];
      const int flags = static_cast<int>(m_rng() % 8);
      label = "bAdvance " + std::to_string(n) + " flags " + std::to_string(flags);
      ASSERT_NO_FATAL_FAILURE(CheckAdvance(model, n, flags)) << label;
    } else if (dice < 94) {
      // Present keys, absent keys between them, below the first, above the last.
      uint32_t key = m_rng() % 2 == 0 ? existing().first : static_cast<uint32_t>(m_rng() % (2 * c.keys + 3));
      const int flags = static_cast<int>(m_rng() % 4);
      label = "pSearch " + std::to_string(key) + " flags " + std::to_string(flags);
      ASSERT_NO_FATAL_FAILURE(CheckSearch(model, key, flags)) << label;
    } else {
      const Record r = m_rng() % 2 == 0 ? existing() : Stored({randomKey(), randomValue()});
      label = "bFindRecord " + std::to_string(r.first) + "/" + std::to_string(r.second);
      const int result =
          m_tree.bFindRecord(Key(r.first).data(), KeysOnly() ? nullptr : Value(r.second).data());
      const bool present = KeysOnly() ? model.HasKey(r.first) : model.Contains(r);
      ASSERT_EQ(result, present ? 1 : 0) << label;
      // Unlike a failed pSearch, a failed bFindRecord still moves the iterator, to the place where
      // the record would be inserted, which can be the end.
      if (model.Size() > 0) model.m_nIterator = KeysOnly() ? model.FirstOfKey(r.first) : model.LowerBound(r);
    }
    // A fatal assertion inside a helper only leaves that helper; this wrapper makes the test stop
    // at the first operation that disagrees.
    ASSERT_NO_FATAL_FAILURE(Verify(model, label.c_str())) << "operation " << op;
    for (int sizeClass = 0; !KeysOnly() && sizeClass < 7; ++sizeClass) {
      // Buckets come and go, so a class is remembered once its pool has had an object in use after
      // some operation.
      m_bClassSeen[sizeClass] =
          m_bClassSeen[sizeClass] || m_tree.pGetBucketPool(sizeClass)->nGetObjectsInUse() > 0;
    }
  }
  if (c.injectFailures) {
    EXPECT_GT(m_nFailures, 0) << "no allocation failure was ever injected";
  }
  // Rows with few values per key need not reach the larger classes, so only rows with more than 64
  // values must show all seven.
  if (c.values > 64) {
    for (int sizeClass = 0; sizeClass < 7; ++sizeClass) {
      EXPECT_TRUE(m_bClassSeen[sizeClass]) << "no bucket of class " << sizeClass << " appeared";
    }
  }
}

// Small orders split and merge nodes after few changes, while large value ranges on few keys fill
// the buckets. A row with value size 0 also has 0 values.
const ModelConfig kConfigs[] = {
    // Many keys, a few values each: structure changes everywhere.
    {"Order3", 3, 4, 4, 400, 3, 3000, false},
    {"Order4", 4, 5, 4, 400, 3, 3000, false},
    {"Order5OddSizes", 5, 7, 12, 300, 4, 3000, false},
    {"Order3KeysOnly", 3, 3, 0, 500, 0, 3000, false},
    // Few keys, many values: buckets of every class and nested trees.
    {"Order3Buckets", 3, 5, 4, 3, 160, 4000, false},
    {"Order4Buckets", 4, 4, 4, 4, 140, 4000, false},
    {"Order5Buckets", 5, 9, 6, 2, 200, 4000, false},
    // The default order.
    {"Order32", 0, 16, 4, 800, 2, 3000, false},
    {"Order32Buckets", 0, 6, 4, 5, 120, 4000, false},
    // Above 32 keys a leaf's bucket bits take several words.
    {"Order40Buckets", 40, 4, 8, 4, 120, 3000, false},
    // Allocation failures injected before every change.
    {"Order3Failures", 3, 300, 4, 200, 3, 1500, true},
    {"Order4BucketFailures", 4, 40, 4, 3, 150, 2500, true},
    {"Order32Failures", 0, 64, 4, 600, 2, 1500, true},
};

// The row's name becomes part of the test name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Configurations, MemBTreeModelTest, ::testing::ValuesIn(kConfigs),
                         [](const ::testing::TestParamInfo<ModelConfig>& info) { return info.param.name; });

}  // namespace
