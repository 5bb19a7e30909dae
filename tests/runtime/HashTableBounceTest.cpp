// The bounce hash table: resize points, chain order, walks, memory
// failures, a randomised model, and the reference-holding templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "RefElements.h"
#include "runtime/ContainerMemory.h"
#include "runtime/HashTableBounce.h"
#include "runtime/HostTextServices.h"

namespace {

void* Key(uintptr_t n) { return reinterpret_cast<void*>(n); }
uintptr_t Number(void* p) { return reinterpret_cast<uintptr_t>(p); }

// The comparison and the hash are functions installed at run time, not overrides. The default pair
// works on the pointer value itself, so integers can be keys.
class IntegerTable : public CHashTableBounce {
 public:
  explicit IntegerTable(unsigned n) : CHashTableBounce(n) {
    SetCmp(_nHTBDefaultCompare);
    SetHashVal(_dwHTBDefaultHashVal);
  }
};

// Puts both dimensions into one comparison. In every expected size the slots are half the buckets,
// rounded down, and the slots limit the number of elements.
struct Size {
  DWORD buckets;
  DWORD slots;
  bool operator==(const Size&) const = default;
};
// Lets a failed comparison print the two numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Size& size) {
  return out << size.buckets << " buckets / " << size.slots << " slots";
}
// Checks the table's structure as well, so each size comparison in the tests is also a coherence
// check.
Size SizeOf(const CHashTableBounce& table) {
  EXPECT_TRUE(table.bVerifieCoherence());
  return {table.dwGetBucketCount(), table.dwGetCapacity()};
}

TEST(HashTableBounceTest, ResizePoints) {
  // Room for 7 elements is requested; 17 buckets with 8 slots is the size that covers it.
  IntegerTable table(7);
  EXPECT_EQ(SizeOf(table), (Size{17, 8}));
  for (uintptr_t i = 1; i <= 8; ++i) ASSERT_EQ(table.bAddElement(Key(i), Key(i)), 1);
  EXPECT_EQ(SizeOf(table), (Size{17, 8}));
  // All 8 slots are taken, so the ninth element moves the table to the next size.
  ASSERT_EQ(table.bAddElement(Key(9), Key(9)), 1);
  EXPECT_EQ(SizeOf(table), (Size{53, 26}));
  // Stops with 4 elements left. The limit is 17 / 4 = 4 in whole numbers, and 4 is not below it.
  for (uintptr_t i = 9; i > 4; --i) {
    ASSERT_EQ(table.bDeleteElement(Key(i), nullptr, nullptr), 1);
    EXPECT_EQ(SizeOf(table), (Size{53, 26})) << table.dwGetNumElement() << " left";
  }
  ASSERT_EQ(table.bDeleteElement(Key(4), nullptr, nullptr), 1);
  EXPECT_EQ(SizeOf(table), (Size{17, 8})) << "3 < 17 / 4";
  // The survivors must still be found after moving to the smaller table.
  for (uintptr_t i = 1; i <= 3; ++i) {
    void* value = nullptr;
    ASSERT_EQ(table.bGetElement(Key(i), &value, nullptr), 1);
    EXPECT_EQ(Number(value), i);
  }
}

TEST(HashTableBounceTest, ShrinkSkipsSeveralSizes) {
  IntegerTable table(7);
  // 200 elements are more than the 194 slots of 389 buckets, so the table ends at 769.
  for (uintptr_t i = 1; i <= 200; ++i) ASSERT_EQ(table.bAddElement(Key(i), Key(i)), 1);
  EXPECT_EQ(SizeOf(table), (Size{769, 384}));
  // The shrink waits for fewer than 389 / 4 elements and goes one size down.
  for (uintptr_t i = 200; i > 97; --i) ASSERT_EQ(table.bDeleteElement(Key(i), nullptr, nullptr), 1);
  EXPECT_EQ(SizeOf(table), (Size{769, 384}));
  // The loop above left 97 elements, and 389 / 4 is 97, so only this removal gets below the limit.
  ASSERT_EQ(table.bDeleteElement(Key(97), nullptr, nullptr), 1);
  EXPECT_EQ(SizeOf(table), (Size{389, 194}));
  // Emptied by a walk, the table goes down several sizes at the next
  // removal: to the smallest whose predecessor's half is not above the count.
  unsigned cursor = 0;
  void* key;
  // The count is tested first, so the loop ends at 20 without another call and the walk remains
  // open.
  while (table.dwGetNumElement() > 20 && table.bParseTable(&cursor, 1, nullptr, &key)) {
  }
  // An open walk blocks shrinking, so it has to be closed before the removal below can resize the
  // table.
  table.StopParsing();
  ASSERT_EQ(table.dwGetNumElement(), 20u);
  EXPECT_EQ(SizeOf(table), (Size{389, 194}));
  // Continues from the cursor without removing, only to learn a key that is still present.
  ASSERT_EQ(table.bParseTable(&cursor, 0, nullptr, &key), 1);
  table.StopParsing();
  ASSERT_EQ(table.bDeleteElement(key, nullptr, nullptr), 1);
  EXPECT_EQ(SizeOf(table), (Size{53, 26})) << "19 left: below 97 / 2 and 53 / 2, not below 17 / 2";
}

TEST(HashTableBounceTest, TableWithoutStorage) {
  IntegerTable table(0);
  // A request for 0 elements allocates nothing. The lookups, removal and walk that follow must all
  // cope with a table that has no storage.
  EXPECT_EQ(SizeOf(table), (Size{0, 0}));
  unsigned cursor = 0;
  EXPECT_EQ(table.bGetElement(Key(1), nullptr, nullptr), 0);
  EXPECT_EQ(table.pGetElement(Key(1)), nullptr);
  EXPECT_EQ(table.bDeleteElement(Key(1), nullptr, nullptr), 0);
  EXPECT_EQ(table.bParseTable(&cursor, 0, nullptr, nullptr), 0);
  EXPECT_EQ(table.nGetParseDepth(), 0);
  // The first add creates the storage, at 53 buckets and not at the smallest size of 17.
  ASSERT_EQ(table.bAddElement(Key(1), Key(2)), 1);
  EXPECT_EQ(SizeOf(table), (Size{53, 26}));
  IntegerTable huge(0xFFFFFFFFu);
  EXPECT_EQ(SizeOf(huge), (Size{0, 0})) << "more than the largest size holds";
}

TEST(HashTableBounceTest, EqualKeysAndChainOrder) {
  IntegerTable table(7);
  table.bAddElement(Key(5), Key(1));
  table.bAddElement(Key(5), Key(2));
  void* value = nullptr;
  ASSERT_EQ(table.bGetElement(Key(5), &value, nullptr), 1);
  EXPECT_EQ(Number(value), 2u) << "the newest first";
  // Removal takes the newest of the equal keys, the same one that a lookup returns.
  ASSERT_EQ(table.bDeleteElement(Key(5), &value, nullptr), 1);
  EXPECT_EQ(Number(value), 2u);
  ASSERT_EQ(table.bGetElement(Key(5), &value, nullptr), 1);
  EXPECT_EQ(Number(value), 1u);

  // Slots 1 and 2 hold the values 1 and 3 once slot 2 is reused; after a
  // resize the higher slot heads the chain, whatever the order of adding.
  IntegerTable resized(7);
  resized.bAddElement(Key(5), Key(1));
  resized.bAddElement(Key(6), Key(0));
  resized.bDeleteElement(Key(6), nullptr, nullptr);
  resized.bAddElement(Key(5), Key(3));
  // Two elements are present, and seven more make nine, one above the 8 slots, which forces the
  // resize.
  for (uintptr_t i = 100; i < 107; ++i) resized.bAddElement(Key(i), Key(i));
  ASSERT_EQ(resized.dwGetBucketCount(), 53u);
  ASSERT_EQ(resized.bGetElement(Key(5), &value, nullptr), 1);
  EXPECT_EQ(Number(value), 3u);
  resized.bAddElement(Key(5), Key(4));
  ASSERT_EQ(resized.bGetElement(Key(5), &value, nullptr), 1);
  EXPECT_EQ(Number(value), 4u) << "a new element still heads its chain";
}

TEST(HashTableBounceTest, ValueAddressAndInPlaceChanges) {
  IntegerTable table(7);
  table.bAddElement(Key(1), Key(10));
  // The address points at the value inside the table, so writing through it changes what later
  // lookups return.
  void** address = table.pGetElement(Key(1));
  ASSERT_NE(address, nullptr);
  *address = Key(11);
  void* value = nullptr;
  table.bGetElement(Key(1), &value, nullptr);
  EXPECT_EQ(Number(value), 11u);

  unsigned cursor = 0;
  ASSERT_EQ(table.bParseTable(&cursor, 0, nullptr, nullptr), 1);
  void* old = nullptr;
  // After a step of the walk the cursor is the number of the slot just visited, which is what the
  // two setters expect.
  ASSERT_EQ(table.bParseSetElement(cursor, Key(12), &old), 1);
  EXPECT_EQ(Number(old), 11u);
  ASSERT_EQ(table.bParseSetKey(cursor, Key(1), &old), 1);
  // The single element has been visited, so this call ends the walk, and the depth returns to 0
  // without `StopParsing`.
  EXPECT_EQ(table.bParseTable(&cursor, 0, nullptr, nullptr), 0);
  EXPECT_EQ(table.nGetParseDepth(), 0);
  struct {
    unsigned number;
  } refused[] = {{0}, {2}, {9}, {0xFFFFFFFFu}};
  for (const auto& c : refused) {
    EXPECT_EQ(table.bParseSetElement(c.number, Key(1), &old), 0) << c.number;
    EXPECT_EQ(table.bParseSetKey(c.number, Key(1), &old), 0) << c.number;
  }
}

TEST(HashTableBounceTest, WalksNeverShrink) {
  IntegerTable table(7);
  for (uintptr_t i = 1; i <= 20; ++i) table.bAddElement(Key(i), Key(i));
  ASSERT_EQ(table.dwGetBucketCount(), 53u);
  unsigned cursor = 0;
  int seen = 0;
  // Every step removes what it returns. The table must stay coherent between steps and may not
  // resize, or the cursor would lose its place.
  while (table.bParseTable(&cursor, 1, nullptr, nullptr)) {
    ++seen;
    ASSERT_TRUE(table.bVerifieCoherence());
  }
  EXPECT_EQ(seen, 20);
  EXPECT_EQ(SizeOf(table), (Size{53, 26})) << "a walk that removes everything leaves the size";
  EXPECT_EQ(table.nGetParseDepth(), 0);

  for (uintptr_t i = 1; i <= 6; ++i) table.bAddElement(Key(i), Key(i));
  cursor = 0;
  ASSERT_EQ(table.bParseTable(&cursor, 0, nullptr, nullptr), 1);
  // Leaves 2 elements, below the limit of 17 / 4, so only the walk left open above prevents the
  // shrink.
  for (uintptr_t i = 1; i <= 4; ++i) ASSERT_EQ(table.bDeleteElement(Key(i), nullptr, nullptr), 1);
  EXPECT_EQ(SizeOf(table), (Size{53, 26})) << "an abandoned walk blocks the shrink";
  // Closing the walk does not resize by itself; the next removal does.
  table.StopParsing();
  ASSERT_EQ(table.bDeleteElement(Key(5), nullptr, nullptr), 1);
  EXPECT_EQ(SizeOf(table), (Size{17, 8}));
}

TEST(HashTableBounceTest, DeleteAll) {
  IntegerTable table(7);
  for (uintptr_t i = 1; i <= 30; ++i) table.bAddElement(Key(i), Key(i));
  // Thirty elements had taken the table to a larger size. An argument of 0 brings it back to the
  // smallest.
  table.DeleteAll(0);
  EXPECT_EQ(SizeOf(table), (Size{17, 8}));
  EXPECT_EQ(table.dwGetNumElement(), 0u);
  // 193 buckets would give 96 slots, too few for 100, so the table starts at 389.
  IntegerTable empty(100);
  empty.DeleteAll(0);
  EXPECT_EQ(SizeOf(empty), (Size{389, 194})) << "an empty table is left as it is";
  table.bAddElement(Key(1), Key(1));
  // The argument is the number of elements to make room for: 40 is above the 26 slots of 53
  // buckets, so 97 with 48 slots is chosen.
  table.DeleteAll(40);
  EXPECT_EQ(SizeOf(table), (Size{97, 48}));
}

TEST(HashTableBounceTest, MemoryFailures) {
  IntegerTable table(7);
  for (uintptr_t i = 1; i <= 8; ++i) table.bAddElement(Key(i), Key(i));
  // Growing takes more than one allocation. 0 fails the first and 1 lets it pass and fails the
  // second; either way the old table must remain complete.
  for (int succeeding : {0, 1}) {
    CContainerMemory::SetFailAfter(succeeding);
    EXPECT_EQ(table.bAddElement(Key(9), Key(9)), 0) << succeeding;
    CContainerMemory::SetFailAfter(-1);
    EXPECT_EQ(SizeOf(table), (Size{17, 8}));
    EXPECT_EQ(table.dwGetNumElement(), 8u);
  }
  ASSERT_EQ(table.bAddElement(Key(9), Key(9)), 1);
  for (uintptr_t i = 9; i > 4; --i) table.bDeleteElement(Key(i), nullptr, nullptr);
  CContainerMemory::SetFailAfter(0);
  // The element is already gone when the shrink runs short of memory, so the caller still gets 1.
  EXPECT_EQ(table.bDeleteElement(Key(4), nullptr, nullptr), 1) << "the removal is reported as done";
  CContainerMemory::SetFailAfter(-1);
  EXPECT_EQ(SizeOf(table), (Size{17, 8}));
  for (uintptr_t i = 1; i <= 3; ++i) EXPECT_EQ(table.bGetElement(Key(i), nullptr, nullptr), 1);
  // 31 more elements on top of the 3 left make 34 and force new growth, which shows that the table
  // is still usable.
  for (uintptr_t i = 10; i <= 40; ++i) ASSERT_EQ(table.bAddElement(Key(i), Key(i)), 1);
  EXPECT_TRUE(table.bVerifieCoherence());
  CContainerMemory::SetFailAfter(0);
  // A constructor cannot report failure, so the table simply stays without storage and allocates
  // at the first add.
  IntegerTable unsized(7);
  CContainerMemory::SetFailAfter(-1);
  EXPECT_EQ(SizeOf(unsized), (Size{0, 0}));
  EXPECT_EQ(unsized.bAddElement(Key(1), Key(1)), 1);
}

// Random adds, lookups, removals and removing walks against
// std::unordered_multimap, the checker after every change. Few distinct
// keys so that chains and equal keys are common; the element count swings
// across several sizes.
TEST(HashTableBounceTest, RandomModel) {
  std::mt19937 random(1234567);
  IntegerTable table(7);
  std::unordered_multimap<uintptr_t, uintptr_t> model;
  // Equal keys are common, so the exact pair of key and value is removed. It returns false if the
  // table handed out a pair the model does not know.
  auto removeFromModel = [&](uintptr_t key, uintptr_t value) {
    auto range = model.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == value) {
        model.erase(it);
        return true;
      }
    }
    return false;
  };
  // Each value is used once, so a value identifies one particular element among equal keys.
  uintptr_t nextValue = 1;
  DWORD largest = 0;
  for (int step = 0; step < 6000; ++step) {
    // Phases that fill and then drain, so the table grows and shrinks.
    bool filling = (step / 600) % 2 == 0;
    uintptr_t key = random() % 97;
    unsigned action = random() % 50;
    // Of 50 outcomes, filling gives 32 adds, 17 removals and 1 walk; draining gives 12 adds, 37
    // removals and 1 walk.
    if (action < (filling ? 32u : 12u)) {
      ASSERT_EQ(table.bAddElement(Key(key), Key(nextValue)), 1);
      model.emplace(key, nextValue++);
    } else if (action < 49) {
      void* value = nullptr;
      void* stored = nullptr;
      int removed = table.bDeleteElement(Key(key), &value, &stored);
      ASSERT_EQ(removed, model.count(key) > 0 ? 1 : 0) << step;
      if (removed) {
        EXPECT_EQ(Number(stored), key);
        ASSERT_TRUE(removeFromModel(key, Number(value))) << step;
      }
    } else {
      // A walk that removes about half of what it visits.
      unsigned cursor = 0;
      void* value;
      void* stored;
      size_t visited = 0, before = model.size();
      // The flag is drawn again before each call, and the body needs the one that the call just
      // used, so it changes only in the loop's last part.
      for (int remove = random() % 2; table.bParseTable(&cursor, remove, &value, &stored); remove = random() % 2) {
        ++visited;
        if (remove) {
          ASSERT_TRUE(removeFromModel(Number(stored), Number(value)));
        }
        ASSERT_TRUE(table.bVerifieCoherence());
        ASSERT_EQ(table.dwGetNumElement(), model.size());
      }
      // Removing during the walk must neither skip nor repeat an element, so the number of visits
      // equals the count at the start.
      EXPECT_EQ(visited, before);
      EXPECT_EQ(table.nGetParseDepth(), 0);
    }
    ASSERT_TRUE(table.bVerifieCoherence()) << step;
    ASSERT_EQ(table.dwGetNumElement(), model.size());
    largest = std::max<DWORD>(largest, table.dwGetBucketCount());
    if (step % 50 == 0) {
      for (uintptr_t k = 0; k < 97; ++k) {
        void* value = nullptr;
        int found = table.bGetElement(Key(k), &value, nullptr);
        ASSERT_EQ(found, model.count(k) > 0 ? 1 : 0);
        if (found) {
          // Any of the values stored under the key is accepted, because a resize may change which
          // equal key heads the chain.
          bool known = false;
          auto range = model.equal_range(k);
          for (auto it = range.first; it != range.second; ++it) known |= it->second == Number(value);
          ASSERT_TRUE(known);
        }
      }
    }
  }
  EXPECT_GE(largest, 193u) << "the model went through several sizes";
  // Step 5999 lies in a draining phase, as 5999 / 600 is 9 and odd, so the run ends with a small
  // table.
  EXPECT_LE(table.dwGetBucketCount(), 53u) << "and came down again";
}

using SharedTable = CRefHashTable<int, reftest::Shared*>;

TEST(RefHashTableTest, ReferencesReturnToZero) {
  reftest::Reset();
  {
    CGVRefHashTable<unsigned long, reftest::Shared*> table;
    for (uintptr_t i = 1; i <= 12; ++i) {
      auto* object = new reftest::Shared(static_cast<int>(i));
      // `bAddElement` takes no reference of its own. The caller takes one on the table's behalf,
      // and the table gives it back when it is destroyed or emptied.
      table._AddRef(object);
      ASSERT_EQ(table.bAddElement(Key(i), object), 1);
    }
    void* value = nullptr;
    ASSERT_EQ(table.bGetElement(Key(3), &value, nullptr), 1);
    auto* mine = static_cast<reftest::Shared*>(value);
    // A second reference, held by the test, so that the object can outlive its removal from the
    // table.
    table._AddRef(mine);
    ASSERT_EQ(table.bDeleteElement(Key(3), &value, nullptr), 1);
    // `bDeleteElement` hands the table's reference over together with the value, and the caller
    // has to release it.
    table._Release(static_cast<reftest::Shared*>(value));
    EXPECT_EQ(reftest::gLive, 12) << "the caller's reference keeps it";
    // This was the last reference, so the object goes and 11 remain for the table's destructor.
    mine->dwRelease();
    EXPECT_EQ(reftest::gLive, 11);
  }
  EXPECT_EQ(reftest::gLive, 0);
}

TEST(RefHashTableTest, DeleteAllReleasesWhatItHolds) {
  reftest::Reset();
  CRefHashTable<int, reftest::Internal*> table;
  for (uintptr_t i = 1; i <= 10; ++i) {
    auto* object = new reftest::Internal(static_cast<int>(i));
    table._AddRef(object);
    table.bAddElement(Key(i), object);
  }
  // A null value is allowed, and emptying the table has to pass over it when releasing.
  table.bAddElement(Key(99), nullptr);
  table.DeleteAll(0);
  EXPECT_EQ(reftest::gLive, 0);
  EXPECT_EQ(SizeOf(table), (Size{17, 8}));
  EXPECT_EQ(table.dwGetNumElement(), 0u);
}

// Folds case and the accents of a few Latin letters, as a host locale does
// under flags 3.
class FoldingLocale final : public IInfoLocale {
 public:
  // Accents are folded before case, so U+00E9 becomes "e" and then "E". In the other order the
  // accented capital would need its own handling.
  static wchar_t Fold(wchar_t c, uint32_t flags) {
    if (flags & 0x2) {
      if (c >= 0xE0 && c <= 0xE5) c = L'a';
      if (c >= 0xC0 && c <= 0xC5) c = L'A';
      if (c >= 0xE8 && c <= 0xEB) c = L'e';
      if (c >= 0xC8 && c <= 0xCB) c = L'E';
      if (c == 0xE7) c = L'c';
      if (c == 0xC7) c = L'C';
    }
    if (flags & 0x1) c = static_cast<wchar_t>(std::towupper(c));
    return c;
  }
  static std::wstring Folded(uint32_t flags, const wchar_t* text, int length) {
    // A negative length means that the text is terminated and is to be taken whole.
    std::wstring folded = length < 0 ? std::wstring(text) : std::wstring(text, length);
    for (wchar_t& c : folded) c = Fold(c, flags);
    return folded;
  }
  int nCompareW(int, uint32_t flags, const wchar_t* a, int la, const wchar_t* b, int lb) override {
    // Counts the comparisons, so a test can tell whether a lookup went through the locale.
    ++m_nCompares;
    int order = Folded(flags, a, la).compare(Folded(flags, b, lb));
    return order == 0 ? 0 : order > 0 ? 1 : -1;
  }
  int nMapW(int, uint32_t flags, wchar_t* target, int size, const wchar_t* source, int length) override {
    std::wstring folded = Folded(flags, source, length);
    // Writes at most `size` characters and adds no terminator; the caller goes by the returned
    // number.
    int written = static_cast<int>(folded.size()) < size ? static_cast<int>(folded.size()) : size;
    folded.copy(target, written);
    return written;
  }
  // From here on the functions only return constants; the comparison and the mapping above are
  // what the tables' text handling uses in these tests.
  int nGetCharset() override { return 0; }
  int nGetCodePage() override { return 1252; }
  int nGetLCID() override { return 1036; }
  int nCompareA(int, uint32_t, const char*, int, const char*, int) override { return 0; }
  int nCompareCharsetA(uint32_t, const char*, int, const char*, int) override { return 0; }
  int nCompareCharsetW(uint32_t, const wchar_t*, int, const wchar_t*, int) override { return 0; }
  int nSortKeyA(int, unsigned char*, int, const char*, int) override { return 0; }
  int nMapA(int, uint32_t, char*, int, const char*, int) override { return 0; }
  int nMapCurrentA(uint32_t, char*, int, const char*, int) override { return 0; }
  int nMapCurrentW(uint32_t, wchar_t*, int, const wchar_t*, int) override { return 0; }
  int nGetSafeLCID() override { return 1036; }
  int m_nCompares = 0;
};

class RefStringHashTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The locale is a pointer shared by the whole process, so the earlier one is kept and put
    // back, or later tests would use a destroyed object.
    m_previous = CInformationLocale::ms_piInfoLocale;
    CInformationLocale::ms_piInfoLocale = &m_locale;
    reftest::Reset();
  }
  void TearDown() override {
    CInformationLocale::ms_piInfoLocale = m_previous;
    // Tables declared in a test body are destroyed before this runs, so an object still alive here
    // means a reference was not returned.
    EXPECT_EQ(reftest::gLive, 0) << "every reference came back";
  }
  static reftest::Shared* NewObject(int id) { return new reftest::Shared(id); }

  FoldingLocale m_locale;
  IInfoLocale* m_previous = nullptr;
};

TEST_F(RefStringHashTableTest, LogicalCompareAndHash) {
  struct {
    const wchar_t* a;
    const wchar_t* b;
    bool equal;
  } cases[] = {
      {L"Table", L"TABLE", true},        {L"table", L"Table", true},   {L"d\x00E9j\x00E0", L"DEJA", true},
      {L"Fran\x00E7ois", L"francois", true}, {L"table", L"tables", false}, {L"", nullptr, true},
      {L"abc", L"abd", false},
  };
  for (const auto& c : cases) {
    // Only equality is compared, not the sign of the order. A null text counts as the empty one.
    EXPECT_EQ(CHashTableBounce::nStringLogiqueCompare(c.a, c.b) == 0, c.equal);
    if (c.equal) {
      // Keys that compare equal have to hash alike, otherwise a lookup would search the wrong
      // chain and miss the element.
      EXPECT_EQ(CHashTableBounce::dwStringLogiqueHashVal(c.a), CHashTableBounce::dwStringLogiqueHashVal(c.b));
    }
  }
  // The hash is taken over the folded text: 5381 * 33 + 65 = 177638 for "A", then 177638 * 33 + 66
  // = 5862120 for "AB".
  DWORD expected = 5381;
  for (wchar_t c : std::wstring(L"AB")) expected = expected * 33 + static_cast<DWORD>(c);
  EXPECT_EQ(CHashTableBounce::dwStringLogiqueHashVal(L"ab"), expected);
  // Texts longer than one piece of the stack buffer hash as a whole.
  std::wstring longText(1000, L'\x00E9'), longUpper(1000, L'E');
  longText[700] = L'x';
  longUpper[700] = L'X';
  EXPECT_EQ(CHashTableBounce::dwStringLogiqueHashVal(longText.c_str()),
            CHashTableBounce::dwStringLogiqueHashVal(longUpper.c_str()));
  // Only the last of 1000 characters differs now, so a hash that stopped after the first piece
  // would miss it.
  longUpper[999] = L'F';
  EXPECT_NE(CHashTableBounce::dwStringLogiqueHashVal(longText.c_str()),
            CHashTableBounce::dwStringLogiqueHashVal(longUpper.c_str()));
}

TEST_F(RefStringHashTableTest, FindsIgnoringCaseAndAccentsWithTheLastFoundCache) {
  CRefStringHashTable<reftest::Shared*> table;
  wchar_t key[] = L"Cl\x00E9ment";
  ASSERT_EQ(table.AddKeyCopy(key, NewObject(1)), 1);
  key[0] = L'X';  // the table holds its own copy
  ASSERT_EQ(table.AddKeyCopy(L"Other", NewObject(2)), 1);
  reftest::Shared* found = table.pclFindRef(L"CLEMENT");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->m_id, 1);
  // New objects start without a reference. `AddKeyCopy` took one for the table, and the lookup
  // took one for the caller.
  EXPECT_EQ(found->nGetRefCount(), 2);
  ASSERT_NE(table.pszGetLastFoundKey(), nullptr);
  EXPECT_EQ(std::wstring(table.pszGetLastFoundKey()), L"Cl\x00E9ment");
  int compares = m_locale.m_nCompares;
  reftest::Shared* again = table.pclFindRef(L"cl\x00E9MENT");
  EXPECT_EQ(again, found);
  // The one comparison is against the name last found; a search through the chain would need more
  // than the cached answer does.
  EXPECT_EQ(m_locale.m_nCompares, compares + 1) << "answered from the last found, without searching";
  EXPECT_EQ(found->nGetRefCount(), 3);
  EXPECT_EQ(table.pclFindRef(L"missing"), nullptr);
  // Each successful lookup gave the test a reference of its own, so both have to be returned
  // although they name the same object.
  found->dwRelease();
  again->dwRelease();
}

TEST_F(RefStringHashTableTest, TheLastFoundNameSpelledAlikeSkipsTheLocale) {
  CRefStringHashTable<reftest::Shared*> table;
  ASSERT_EQ(table.AddKeyCopy(L"Name", NewObject(1)), 1);
  ASSERT_EQ(table.AddKeyCopy(L"", NewObject(2)), 1);
  // Makes "Name" the last found through another spelling. The reference is returned at once,
  // because only the remembered key matters here.
  table.pclFindRef(L"NAME")->dwRelease();
  const int compares = m_locale.m_nCompares;
  // Spelled exactly as the stored key, which can be decided character by character, without the
  // locale.
  reftest::Shared* same = table.pclFindRef(L"Name");
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->m_id, 1);
  same->dwRelease();
  EXPECT_EQ(m_locale.m_nCompares, compares) << "the stored spelling again needs no locale";
  // The peek answers the stored spelling only, and takes no reference.
  EXPECT_EQ(table.pclPeekLastFound(L"Name"), same);
  // The reference from the lookup was already released, so the 1 is the table's own and the peek
  // added nothing.
  EXPECT_EQ(same->nGetRefCount(), 1);
  for (const wchar_t* other : {L"NAME", L"Nam", L"Names", L"", static_cast<const wchar_t*>(nullptr)})
    EXPECT_EQ(table.pclPeekLastFound(other), nullptr) << (other != nullptr ? other : L"(null)");
  // Spellings that share a start with the name last found are other names.
  for (const wchar_t* other : {L"Nam", L"Names", L"Nbme"}) EXPECT_EQ(table.pclFindRef(other), nullptr) << other;
  // A null name is the empty one, found by either path.
  for (int i = 0; i < 2; ++i) {
    reftest::Shared* empty = table.pclFindRef(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_id, 2);
    empty->dwRelease();
  }
  EXPECT_EQ(std::wstring(table.pszGetLastFoundKey()), L"");
  // The empty name last found: a null name peeks at it too.
  for (const wchar_t* empty : {L"", static_cast<const wchar_t*>(nullptr)})
    EXPECT_NE(table.pclPeekLastFound(empty), nullptr);
}

TEST_F(RefStringHashTableTest, NoRemovalLeavesAStaleLastFound) {
  // Each row is one way in which the remembered key can go away or be replaced. A pointer kept
  // beyond that would refer to freed memory.
  struct {
    const char* path;
    void (*remove)(CRefStringHashTable<reftest::Shared*>*);
  } cases[] = {
      {"bRemoveRef", [](auto* table) { EXPECT_EQ(table->bRemoveRef(L"KEY"), 1); }},
      {"bDeleteElement", [](auto* table) {
         // This removal hands back both the key copy and the table's reference, so the caller
         // frees the one and releases the other.
         void* value;
         void* key;
         ASSERT_EQ(table->bDeleteElement(L"key", &value, &key), 1);
         CContainerMemory::Del(key);
         table->_Release(static_cast<reftest::Shared*>(value));
       }},
      {"removing walk", [](auto* table) {
         unsigned cursor = 0;
         void* value;
         void* key;
         // The removing walk hands over ownership in the same way, for each element it returns.
         while (table->bParseTable(&cursor, 1, &value, &key)) {
           CContainerMemory::Del(key);
           table->_Release(static_cast<reftest::Shared*>(value));
         }
       }},
      {"DeleteAll", [](auto* table) { table->DeleteAll(0); }},
      {"bParseSetKey", [](auto* table) {
         unsigned cursor = 0;
         void* key;
         // The slot of "Key" is not known in advance, so the walk looks for it and leaves its
         // number in the cursor.
         while (table->bParseTable(&cursor, 0, nullptr, &key)) {
           if (std::wstring(static_cast<wchar_t*>(key)) == L"Key") break;
         }
         // The `break` left the walk open; the cursor stays usable as a slot number after closing
         // it.
         table->StopParsing();
         // The table takes over this key, so it comes from the container allocator, with room for
         // three letters and the terminator.
         auto* replacement = static_cast<wchar_t*>(CContainerMemory::pNew(4 * sizeof(wchar_t)));
         std::wcscpy(replacement, L"KEY");
         void* old;
         ASSERT_EQ(table->bParseSetKey(cursor, replacement, &old), 1);
         // The replaced key now belongs to the caller.
         CContainerMemory::Del(old);
       }},
  };
  for (const auto& c : cases) {
    CRefStringHashTable<reftest::Shared*> table;
    table.AddKeyCopy(L"Key", NewObject(1));
    table.AddKeyCopy(L"Other", NewObject(2));
    table.pclFindRef(L"key")->dwRelease();
    ASSERT_NE(table.pszGetLastFoundKey(), nullptr);
    c.remove(&table);
    EXPECT_EQ(table.pszGetLastFoundKey(), nullptr) << c.path;
    EXPECT_EQ(table.pclPeekLastFound(L"Key"), nullptr) << c.path;
    EXPECT_TRUE(table.bVerifieCoherence());
    reftest::Shared* found = table.pclFindRef(L"key");
    // After `bParseSetKey` the object is still in the table under its new spelling, so this lookup
    // can succeed and its reference must go back.
    if (found != nullptr) found->dwRelease();
  }
}

TEST_F(RefStringHashTableTest, RemovalKeepsAnotherLastFound) {
  CRefStringHashTable<reftest::Shared*> table;
  for (int i = 0; i < 20; ++i) table.AddKeyCopy((L"name" + std::to_wstring(i)).c_str(), NewObject(i));
  // The last found is "name7", the one element that the loop leaves in place.
  table.pclFindRef(L"NAME7")->dwRelease();
  for (int i = 0; i < 20; ++i) {
    if (i != 7) {
      ASSERT_EQ(table.bRemoveRef((L"Name" + std::to_wstring(i)).c_str()), 1);
    }
  }
  // 20 elements had brought the table to 53 buckets, so the last found had to survive a resize as
  // well as 19 removals.
  EXPECT_EQ(SizeOf(table), (Size{17, 8})) << "shrunk on the way";
  EXPECT_EQ(std::wstring(table.pszGetLastFoundKey()), L"name7");
  reftest::Shared* found = table.pclFindRef(L"name7");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->m_id, 7);
  found->dwRelease();
  EXPECT_EQ(table.bRemoveRef(L"name0"), 0);
}

TEST_F(RefStringHashTableTest, FailedKeyCopyTakesNoReference) {
  CRefStringHashTable<reftest::Shared*> table;
  // Eight elements fill the smallest table, so the ninth needs memory both for its key copy and
  // for growing.
  for (int i = 0; i < 8; ++i) table.AddKeyCopy((L"k" + std::to_wstring(i)).c_str(), NewObject(i));
  auto* object = NewObject(8);
  // The test's own reference keeps the object alive through the failures and gives the count a
  // known value of 1.
  object->AddRef();
  for (int succeeding : {0, 1}) {
    CContainerMemory::SetFailAfter(succeeding);
    EXPECT_EQ(table.AddKeyCopy(L"k8", object), 0) << succeeding;
    CContainerMemory::SetFailAfter(-1);
    // Neither failure may leave a reference behind, or the object would never be freed.
    EXPECT_EQ(object->nGetRefCount(), 1);
    EXPECT_EQ(table.dwGetNumElement(), 8u);
  }
  object->dwRelease();
}

TEST_F(RefStringHashTableTest, DestructionReleasesEverything) {
  {
    CRefStringHashTable<reftest::Shared*> table;
    for (int i = 0; i < 30; ++i) ASSERT_EQ(table.AddKeyCopy((L"t" + std::to_wstring(i)).c_str(), NewObject(i)), 1);
    // Leaves a last found behind, so the destructor also runs with a remembered name.
    table.pclFindRef(L"T3")->dwRelease();
    // The lookup's reference is already back, so the 30 objects live only through the table until
    // the block ends.
    EXPECT_EQ(reftest::gLive, 30);
  }
  EXPECT_EQ(reftest::gLive, 0);
}

}  // namespace
