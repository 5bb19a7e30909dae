// The record cache: rows stored, read back and found by identity; inserts
// before, inside and past the rows; moves over deleted rows; replacements
// in place and in new space; removals; identical rows; record saves; the
// blocks of its tables; and what an out-of-memory failure leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "access/GVBufferTable.h"
#include "access/RecordCacheFixture.h"
#include "runtime/ContainerMemory.h"

namespace {

class GVRecordCacheTest : public RecordCacheTest {
 protected:
  // A cache holding the rows, enabled as a statement's.
  void Fill(CGVRecordCache& cache, std::initializer_list<const char*> rows) {
    cache.SetEnabled(1);
    for (const char* row : rows) ASSERT_GE(cache.nAjoute(Row(row)), 0);
  }
  int Find(CGVRecordCache& cache, const char* bytes) { return cache.nGetRecordIndice(Row(bytes)); }
};

TEST_F(GVRecordCacheTest, RowsAreStoredReadBackAndFoundByTheirBytes) {
  CGVRecordCache cache;
  EXPECT_EQ(cache.nGetRecordIdType(), 0);
  EXPECT_EQ(cache.nAjoute(Row("alpha", 7)), 0);
  EXPECT_EQ(cache.nGetRecordIdType(), GV_RECORDID_RECORDVALUES);
  EXPECT_EQ(cache.nAjoute(Row("beta")), 1);
  EXPECT_EQ(cache.nAjoute(Row("gamma", 9, GV_RECORDSTATE_DELETED)), 2);
  ExpectSound(cache);
  int memo = 0;
  EXPECT_EQ(Read(cache, 0, &memo), Padded("alpha"));
  EXPECT_EQ(memo, 7);
  EXPECT_EQ(Read(cache, 1, &memo), Padded("beta"));
  EXPECT_EQ(memo, -1);
  EXPECT_EQ(Read(cache, 3), "");
  EXPECT_EQ(cache.eGetRecordState(2), GV_RECORDSTATE_DELETED);
  EXPECT_EQ(cache.nGetDeletedNbr(), 1);
  EXPECT_TRUE(cache.bMemoInCache(0));
  EXPECT_FALSE(cache.bMemoInCache(1));
  EXPECT_EQ(Find(cache, "beta"), 1);
  EXPECT_EQ(Find(cache, "gamma"), 2);
  EXPECT_EQ(Find(cache, "delta"), -1);
  // A value read from the cache finds its row again.
  CGVRecordValue* read = Empty();
  ASSERT_TRUE(cache.bGetAt(read, 2u));
  EXPECT_EQ(cache.nGetRecordIndice(read), 2);
  // An identity of another kind is never found.
  CGVConvertVariant* rowId = driver_->pclAllocVariant(error, nullptr);
  CGVRecordId_RowId other(rowId);
  EXPECT_EQ(cache.nGetRecordIndice(&other), -1);
  // Comparisons: bytes alone, or with the memo values.
  CGVRecordValue* alphaWithoutMemo = Row("alpha");
  EXPECT_TRUE(cache.bEquals(0, alphaWithoutMemo, 0));
  EXPECT_FALSE(cache.bEquals(0, alphaWithoutMemo, 1));
  EXPECT_TRUE(cache.bEquals(0, Row("alpha", 7), 1));
  EXPECT_FALSE(cache.bEquals(0, 1, 0));
  ASSERT_EQ(cache.nAjoute(Row("alpha", 7)), 3);
  EXPECT_TRUE(cache.bEquals(0, 3, 1));
  // The cached memo values restore a memo set that holds values.
  CGVRecordValue* target = Row("x", 1);
  cache.RestaureMemo(0, target->pclGetTabMemoValue());
  EXPECT_EQ(MemoOf(target), 7);
}

TEST_F(GVRecordCacheTest, RowsWithoutAnIdentityAreReadBackButNeverFound) {
  CGVRecordCache cache;
  CGVRecordValue* bare = Row("bare");
  bare->bShareRecordID(nullptr);
  EXPECT_EQ(cache.nAjoute(bare), 0);
  EXPECT_EQ(cache.nGetRecordIdType(), 0);
  EXPECT_EQ(Read(cache, 0), Padded("bare"));
  EXPECT_EQ(Find(cache, "bare"), -1);
  ExpectSound(cache);
}

TEST_F(GVRecordCacheTest, InsertsMoveLaterRowsTheirMemosAndTheirNumbersInTheHash) {
  CGVRecordCache cache;
  cache.SetEnabled(1);
  ASSERT_EQ(cache.nAjoute(Row("r0")), 0);
  ASSERT_EQ(cache.nAjoute(Row("r1", 11)), 1);
  ASSERT_EQ(cache.nAjoute(Row("r2")), 2);
  // Before the first row, a row without memo values: the memo of r1 stays
  // with r1.
  EXPECT_EQ(cache.Insere(Row("new"), 0), 0);
  ExpectSound(cache);
  EXPECT_EQ(Find(cache, "r1"), 2);
  EXPECT_EQ(Find(cache, "new"), 0);
  int memo = 0;
  EXPECT_EQ(Read(cache, 2, &memo), Padded("r1"));
  EXPECT_EQ(memo, 11);
  // Past the end: placeholders (deleted, no data) up to the row.
  EXPECT_EQ(cache.Insere(Row("far"), 6), 6);
  ExpectSound(cache);
  EXPECT_EQ(cache.nGetRecordNbr(), 7);
  for (int placeholder : {4, 5}) {
    EXPECT_EQ(cache.eGetRecordState(placeholder), GV_RECORDSTATE_DELETED);
    EXPECT_FALSE(cache.bRecordInCache(placeholder));
    EXPECT_TRUE(cache.bMustFetch(placeholder));
  }
  EXPECT_EQ(cache.nGetPosition(3, GV_PARSE_NEXT, 1), 6);
  // A change made elsewhere, put first.
  EXPECT_EQ(cache.nOnNotifyOperation(GV_QUERYTYPE_INSERT, Row("first"), nullptr, 0, 1), 0);
  EXPECT_EQ(cache.nOnNotifyOperation(GV_QUERYTYPE_INSERT, Row("last"), nullptr, 0, 0), 8);
  EXPECT_EQ(Find(cache, "far"), 7);
  ExpectSound(cache);
}

TEST_F(GVRecordCacheTest, MovesCountOnlyRowsNotDeleted) {
  struct Case {
    const char* deleted;  // one flag per row of five
    long from;
    eGV_PARSEDIRECTION direction;
    long n;
    long expected;
  };
  const Case cases[] = {
      {"-----", -1, GV_PARSE_NEXT, 1, 0},      {"-----", 9, GV_PARSE_FIRST, 1, 0},
      {"-----", 0, GV_PARSE_LAST, 1, 4},       {"-----", 0, GV_PARSE_PREVIOUS, 1, -1},
      {"-----", 3, GV_PARSE_NEXT, 4, 7},       {"-----", 2, GV_PARSE_PREVIOUS, 2, 0},
      {"DD---", 0, GV_PARSE_FIRST, 1, 2},      {"DD---", 3, GV_PARSE_PREVIOUS, 1, 2},
      {"DD---", 2, GV_PARSE_PREVIOUS, 1, -1},  {"--D-D", 0, GV_PARSE_LAST, 1, 3},
      {"--D-D", 1, GV_PARSE_NEXT, 2, 5},       {"--D-D", 3, GV_PARSE_NEXT, 0, 3},
      {"--D-D", -1, GV_PARSE_PREVIOUS, 1, -1}, {"--D-D", 0, GV_PARSE_FIRST, 3, 3},
  };
  for (const Case& c : cases) {
    CGVRecordCache cache;
    for (int i = 0; i < 5; ++i) {
      cache.nAjoute(Row(std::string(1, static_cast<char>('a' + i)), -1,
                        c.deleted[i] == 'D' ? GV_RECORDSTATE_DELETED : GV_RECORDSTATE_NONE));
    }
    EXPECT_EQ(cache.nGetPosition(c.from, c.direction, c.n), c.expected)
        << c.deleted << " from " << c.from << " direction " << c.direction << " n " << c.n;
  }
}

TEST_F(GVRecordCacheTest, WhetherARowMustComeFromTheServer) {
  CGVRecordCache cache;
  Fill(cache, {"a"});
  cache.nAjoute(nullptr);
  EXPECT_FALSE(cache.bMustFetch(0));
  EXPECT_TRUE(cache.bMustFetch(1));  // a placeholder
  EXPECT_FALSE(cache.bMustFetch(-1));
  EXPECT_TRUE(cache.bMustFetch(2));
  cache.SetFetchComplete();
  EXPECT_FALSE(cache.bMustFetch(2));
  cache.SupprimeTout();
  EXPECT_TRUE(cache.bMustFetch(0));  // emptying clears the complete fetch
  cache.SetEnabled(0);
  cache.SetFetchComplete();
  EXPECT_TRUE(cache.bMustFetch(0));
  EXPECT_EQ(cache.nGetFlags() & CGVRecordCache::kFetchComplete, 0);
}

TEST_F(GVRecordCacheTest, ReplacementsKeepTheRowAndItsPlaceOrTakeNewSpace) {
  CGVRecordCache cache;
  Fill(cache, {"one", "two", "three"});
  // Same length: in place.
  ASSERT_TRUE(cache.Update(1, Row("TWO", 2)));
  int memo = 0;
  EXPECT_EQ(Read(cache, 1, &memo), Padded("TWO"));
  EXPECT_EQ(memo, 2);
  EXPECT_EQ(Find(cache, "two"), -1);
  EXPECT_EQ(Find(cache, "TWO"), 1);
  // Another length: new space; a value of another layout does not read
  // into this one.
  ASSERT_TRUE(cache.Update(0, Row("a longer one", -1, GV_RECORDSTATE_NONE, 12)));
  ExpectSound(cache);
  EXPECT_EQ(Read(cache, 0), "");
  CGVRecordValue* wide = Row("", -1, GV_RECORDSTATE_NONE, 12);
  ASSERT_TRUE(cache.bGetAt(wide, 0u));
  EXPECT_EQ(BytesOf(wide), "a longer one");
  // A row replaced by nothing becomes a placeholder that no identity finds.
  ASSERT_TRUE(cache.Update(2, nullptr));
  EXPECT_EQ(Find(cache, "three"), -1);
  EXPECT_EQ(cache.eGetRecordState(2), GV_RECORDSTATE_DELETED);
  EXPECT_EQ(cache.nGetDeletedNbr(), 1);
  // A placeholder takes a row again.
  ASSERT_TRUE(cache.Update(2, Row("back")));
  EXPECT_EQ(Find(cache, "back"), 2);
  EXPECT_EQ(cache.nGetDeletedNbr(), 0);
  EXPECT_FALSE(cache.Update(3, Row("none")));
  ExpectSound(cache);
}

// A row replaced over and over keeps the room of the longest element it
// has held: a replacement that fits is made there, whatever its length, and
// only one longer than every earlier one takes new bytes. The rows around it
// stay as they were.
TEST_F(GVRecordCacheTest, ReplacementsReuseTheRoomOfTheLongestElementHeld) {
  constexpr size_t kWord = CGVBufferStore::kLengthWord;
  struct SCase {
    const char* name;
    std::vector<size_t> lengths;  // the middle row's elements, round after round
  };
  const SCase cases[] = {
      {"shorter each time", {40, 30, 20, 10, 1, 0}},
      {"the same length", {17, 17, 17}},
      {"longer each time", {0, 1, 5, 12, 33}},
      {"back and forth", {8, 24, 8, 24, 3, 24}},
      {"up, down, up past the top", {10, 2, 10, 11, 0, 11}},
      {"empty and full", {0, 50, 0, 50}},
  };
  constexpr int kRounds = 40;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CGVBufferStore table;
    table.SetGrowStep(4, 256);
    const std::string before(9, 'b'), after(6, 'a');
    auto append = [&](const std::string& bytes) {
      ASSERT_TRUE(table.bReserve(bytes.size(), 1));
      std::memcpy(table.pbyAppend(bytes.size()), bytes.data(), bytes.size());
    };
    append(before);
    append(std::string(1, 'm'));
    append(after);
    size_t top = 1;  // the longest element the middle row has held
    size_t usedAfterFirstRound = 0;
    for (int round = 0; round < kRounds; ++round) {
      for (size_t i = 0; i < c.lengths.size(); ++i) {
        const size_t n = c.lengths[i];
        SCOPED_TRACE("round " + std::to_string(round) + ", length " + std::to_string(n));
        const size_t usedBefore = table.nGetUsedBytes();
        EXPECT_EQ(table.bReplaceNeedsSpace(1, n), n > top);
        ASSERT_TRUE(table.bReserve(table.bReplaceNeedsSpace(1, n) ? n : CGVBufferStore::kNoData, 0));
        const std::string bytes(n, static_cast<char>('c' + (round + i) % 20));
        unsigned char* at = table.pbyReplace(1, n);
        ASSERT_NE(at, nullptr);
        if (n > 0) std::memcpy(at, bytes.data(), n);
        EXPECT_EQ(table.nGetUsedBytes() - usedBefore, n > top ? n + kWord : 0);
        top = std::max(top, n);
        const std::string expected[] = {before, bytes, after};
        for (int row = 0; row < 3; ++row) {
          size_t length = 0;
          const unsigned char* element = table.pbyGetElement(row, &length);
          ASSERT_NE(element, nullptr) << row;
          EXPECT_EQ(std::string(reinterpret_cast<const char*>(element), length), expected[row]) << row;
        }
        std::string why;
        ASSERT_TRUE(table.bCheck(&why)) << why;
      }
      if (round == 0) usedAfterFirstRound = table.nGetUsedBytes();
    }
    EXPECT_EQ(table.nGetUsedBytes(), usedAfterFirstRound) << "later rounds took no new bytes";
    // Only each new longest element of the first round took room of its own.
    size_t grown = 0, seen = 1;
    for (size_t n : c.lengths) {
      if (n > seen) grown += n + kWord;
      seen = std::max(seen, n);
    }
    EXPECT_EQ(table.nGetUsedBytes(), before.size() + 1 + after.size() + 3 * kWord + grown);
    // A row cleared and given an element again starts a new room.
    table.ClearData(1);
    EXPECT_TRUE(table.bReplaceNeedsSpace(1, 0));
    std::string why;
    EXPECT_TRUE(table.bCheck(&why)) << why;
  }
}

// Record saves of rows whose packed records and memo elements change length
// take a slot freed before, round after round: every save reads back as it
// was kept and is found by its identity, and the saves' memory stops growing
// once every length has been met.
TEST_F(GVRecordCacheTest, RecordSavesOfChangingLengthsKeepTheirMemoryBounded) {
  struct SCase {
    const char* bytes;
    int memo;  // a binary memo (serialised with the row), of changing length
  };
  const SCase cases[] = {
      {"abcdef", 2}, {"a", 6}, {"abc", 10002}, {"abcdef", 102}, {"", 2}, {"ab", 1000002}, {"abcde", 10},
  };
  CGVRecordCachePosition saves;
  saves.SetGrowStep(2, 64);
  const int held = saves.nKeepRecordSave(Row("held", 6));
  ASSERT_GE(held, 0);
  saves.AddRefRecordSave(held);
  constexpr int kRounds = 30;
  size_t heapAfterFirstRound = 0;
  int slot = -1;
  for (int round = 0; round < kRounds; ++round) {
    for (const SCase& c : cases) {
      SCOPED_TRACE("round " + std::to_string(round) + ", " + c.bytes + ", memo " + std::to_string(c.memo));
      // The save before is released: its slot takes the next one.
      if (slot >= 0) {
        ASSERT_EQ(saves.nReleaseRecordSave(slot), 0);
      }
      const int kept = saves.nKeepRecordSave(Row(c.bytes, c.memo));
      ASSERT_GE(kept, 0);
      if (slot >= 0) {
        EXPECT_EQ(kept, slot);
      }
      slot = kept;
      saves.AddRefRecordSave(slot);
      int memo = 0;
      EXPECT_EQ(Read(saves, slot, &memo), Padded(c.bytes));
      EXPECT_EQ(memo, c.memo);
      EXPECT_EQ(saves.nGetRecordIndice(Row(c.bytes, c.memo)), slot);
      EXPECT_EQ(Read(saves, held, &memo), Padded("held"));
      EXPECT_EQ(memo, 6);
      ExpectSound(saves);
    }
    if (round == 0) heapAfterFirstRound = saves.nGetHeapBytes();
  }
  EXPECT_EQ(saves.nGetRecordNbr(), 2);
  EXPECT_EQ(saves.nGetHeapBytes(), heapAfterFirstRound);
}

TEST_F(GVRecordCacheTest, RemovalsRenumberTheRowsAfterThem) {
  CGVRecordCache cache;
  Fill(cache, {"a", "b", "c", "d"});
  cache.SetRecordState(1, GV_RECORDSTATE_DELETED);
  cache.Supprime(1);
  ExpectSound(cache);
  EXPECT_EQ(cache.nGetDeletedNbr(), 0);
  EXPECT_EQ(Find(cache, "b"), -1);
  EXPECT_EQ(Find(cache, "c"), 1);
  EXPECT_EQ(Find(cache, "d"), 2);
  cache.Supprime(7);
  EXPECT_EQ(cache.nGetRecordNbr(), 3);
  // Emptied, the cache keeps its kind and takes new rows.
  cache.SupprimeTout();
  EXPECT_EQ(cache.nGetRecordNbr(), 0);
  EXPECT_EQ(Find(cache, "a"), -1);
  EXPECT_EQ(cache.nGetRecordIdType(), GV_RECORDID_RECORDVALUES);
  EXPECT_EQ(cache.nAjoute(Row("e")), 0);
  EXPECT_EQ(Find(cache, "e"), 0);
  ExpectSound(cache);
}

TEST_F(GVRecordCacheTest, AChangeReachesExactlyOneOfIdenticalRows) {
  CGVRecordCache cache;
  Fill(cache, {"same", "other", "same"});
  // An update of one copy leaves the other findable.
  const int changed = cache.nOnNotifyOperation(GV_QUERYTYPE_UPDATE, Row("new"), Row("same"), 0, 0);
  ASSERT_TRUE(changed == 0 || changed == 2);
  ExpectSound(cache);
  EXPECT_EQ(Find(cache, "same"), 2 - changed);
  EXPECT_EQ(Read(cache, 2 - changed), Padded("same"));
  // Deletes: the first marks one row, the second another; one more finds
  // no row that is not marked already and changes no count.
  Fill(cache, {"dup", "dup"});
  const int first = cache.nOnNotifyOperation(GV_QUERYTYPE_DELETE, nullptr, Row("dup"), 0, 0);
  ASSERT_GE(first, 3);
  EXPECT_EQ(cache.nGetDeletedNbr(), 1);
  EXPECT_EQ(cache.nOnNotifyOperation(GV_QUERYTYPE_DELETE, nullptr, Row("dup"), 0, 0), first);
  EXPECT_EQ(cache.nGetDeletedNbr(), 1);
  EXPECT_EQ(cache.nOnNotifyOperation(GV_QUERYTYPE_UPDATE, Row("x"), Row("missing"), 0, 0), -1);
  ExpectSound(cache);
}

TEST_F(GVRecordCacheTest, RecordSavesAreCountedSlotsReusedOnceFree) {
  CGVRecordCachePosition saves;
  saves.SetGrowStep(50, 0);
  EXPECT_EQ(saves.nAjoute(Row("refused")), -1);
  const int a = saves.nKeepRecordSave(Row("a"));
  EXPECT_EQ(saves.nKeepRecordSave(Row("a")), a);
  saves.AddRefRecordSave(a);
  saves.AddRefRecordSave(a);
  const int b = saves.nKeepRecordSave(Row("b"));
  saves.AddRefRecordSave(b);
  EXPECT_NE(a, b);
  EXPECT_EQ(saves.nReleaseRecordSave(a), 1);
  EXPECT_EQ(saves.nReleaseRecordSave(a), 0);
  EXPECT_EQ(saves.nReleaseRecordSave(a), 0);  // never below 0
  ExpectSound(saves);
  EXPECT_EQ(saves.nGetRecordIndice(Row("a")), -1);
  EXPECT_EQ(saves._nGetFirstFreePos(), a);
  // The free slot takes the next new record.
  EXPECT_EQ(saves.nKeepRecordSave(Row("c", 3)), a);
  saves.AddRefRecordSave(a);
  int memo = 0;
  EXPECT_EQ(Read(saves, a, &memo), Padded("c"));
  EXPECT_EQ(memo, 3);
  EXPECT_EQ(saves.nKeepRecordSave(Row("d")), 2);
  saves.Supprime(0);
  EXPECT_EQ(saves.nGetRecordNbr(), 3);
  ExpectSound(saves);

  // Slots released before any identity was met enter the hash with the
  // first one (every row is hashed then): their reuse takes them out again.
  CGVRecordCachePosition early;
  for (const char* bytes : {"p", "q"}) {
    CGVRecordValue* anonymous = Empty();
    ASSERT_TRUE(anonymous->bCopyGVZBRecord(Row(bytes)->pclGetGVZBRecord()));
    const int slot = early.nKeepRecordSave(anonymous);
    ASSERT_GE(slot, 0);
    early.AddRefRecordSave(slot);
  }
  EXPECT_EQ(early.nReleaseRecordSave(0), 0);
  EXPECT_EQ(early.nReleaseRecordSave(1), 0);
  for (const char* bytes : {"r", "s", "t"}) {
    SCOPED_TRACE(bytes);
    const int slot = early.nKeepRecordSave(Row(bytes));
    ASSERT_GE(slot, 0);
    early.AddRefRecordSave(slot);
    EXPECT_EQ(early.nGetRecordIndice(Row(bytes)), slot);
    ExpectSound(early);
  }
  EXPECT_EQ(early.nGetRecordNbr(), 3);
  EXPECT_EQ(early.nGetRecordIndice(Row("p")), -1);
  EXPECT_EQ(early.nGetRecordIndice(Row("q")), -1);
}

// A record whose memo alone changed keeps its bytes, its identity: kept
// apart from its save as written, the record as read gets a slot of its
// own (new, or a free one), which no look-up, keep or write of the record
// reaches, until it is released. Apart from another record's save, or
// from none, the keep is the plain one.
TEST_F(GVRecordCacheTest, ASaveKeptApartFromTheSameIdentityIsNeverFound) {
  CGVRecordCachePosition saves;
  saves.SetGrowStep(50, 0);
  const int written = saves.nKeepRecordSave(Row("r", 2));
  saves.AddRefRecordSave(written);
  const int other = saves.nKeepRecordSave(Row("o"));
  saves.AddRefRecordSave(other);
  EXPECT_EQ(saves.nKeepRecordSaveApart(Row("r", 2), -1), written);
  EXPECT_EQ(saves.nKeepRecordSaveApart(Row("r", 2), other), written);
  int memo = 0;
  for (const bool reused : {false, true}) {
    SCOPED_TRACE(reused ? "a free slot" : "a new slot");
    const int read = saves.nKeepRecordSaveApart(Row("r", 1), written);
    ASSERT_GE(read, 0);
    EXPECT_NE(read, written);
    EXPECT_EQ(read, 2) << "a new slot, then the same one freed";
    saves.AddRefRecordSave(read);
    ExpectSound(saves);
    EXPECT_EQ(saves.nGetRecordIndice(Row("r")), written);
    EXPECT_EQ(saves.nKeepRecordSave(Row("r", 3)), written);
    EXPECT_EQ(saves.nOnNotifyOperation(GV_QUERYTYPE_UPDATE, Row("r", 5), Row("r"), 0, 0), written);
    EXPECT_EQ(Read(saves, read, &memo), Padded("r"));
    EXPECT_EQ(memo, 1);
    EXPECT_EQ(Read(saves, written, &memo), Padded("r"));
    EXPECT_EQ(memo, 5);
    EXPECT_EQ(saves.nReleaseRecordSave(read), 0);
    ExpectSound(saves);
    EXPECT_EQ(saves.nGetRecordIndice(Row("r")), written);
  }
}

TEST_F(GVRecordCacheTest, BlocksAreSizedForTheirElementsAndDoubleOnceAtTheSixth) {
  CGVBufferTable<CGVZBRecord> table;
  EXPECT_EQ(table.nGetBlockSize(), 2097152);
  EXPECT_EQ(table.nGetRowsStep(), 500);
  // Elements of 7 bytes take 11 with their length word: blocks of 64 bytes
  // hold 5 of them.
  table.SetGrowStep(1000, 64);
  CGVRecordValue* value = Row("abcdef");
  const CGVZBRecord* record = value->pclGetGVZBRecord();
  for (int i = 0; i < 28; ++i) {
    ASSERT_TRUE(table.bReserve(CTSimpleTable<CGVZBRecord>::nSizeOf(record), 1));
    ASSERT_NE(table.pbyAppendElement(record), nullptr);
  }
  ASSERT_EQ(table.nGetBlockCount(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(table.pGetBlock(i)->nSize, 64u) << i;
  EXPECT_EQ(table.pGetBlock(5)->nSize, 128u);
  EXPECT_EQ(table.nGetRowsStep(), 2000);
  // The sixth block holds 11: three so far, nine more.
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(table.bReserve(CTSimpleTable<CGVZBRecord>::nSizeOf(record), 1));
    table.pbyAppendElement(record);
  }
  ASSERT_EQ(table.nGetBlockCount(), 7);
  EXPECT_EQ(table.pGetBlock(6)->nSize, 128u);
  // A small step sizes a block for that many elements; an element larger
  // than the block size gets a block of its own size.
  CGVBufferTable<CGVZBRecord> small;
  small.SetGrowStep(2, 0);
  ASSERT_TRUE(small.bReserve(7, 1));
  small.pbyAppendElement(record);
  EXPECT_EQ(small.pGetBlock(0)->nSize, 22u);
  CGVBufferTable<CGVZBRecord> tight;
  tight.SetGrowStep(0, 8);
  ASSERT_TRUE(tight.bReserve(7, 1));
  tight.pbyAppendElement(record);
  EXPECT_EQ(tight.pGetBlock(0)->nSize, 11u);
  std::string why;
  EXPECT_TRUE(table.bCheck(&why)) << why;
  EXPECT_EQ(table.nGetCount(), 37);
}

// The free room of the current block: where the next element appended or
// inserted lies. An element built there first is placed where it lies (its
// bytes not copied), and reads back; without room there is none.
TEST_F(GVRecordCacheTest, AnElementBuiltInTheFreeRoomIsPlacedWhereItLies) {
  constexpr size_t kWord = CGVBufferStore::kLengthWord;
  CGVBufferStore table;
  table.SetGrowStep(1000, 64);
  size_t room = 99;
  EXPECT_EQ(table.pbyFreeRoom(&room), nullptr) << "no block yet";
  EXPECT_EQ(room, 0u);
  struct SCase {
    const char* name;
    size_t length;  // bytes of the element, all `fill`
    char fill;
    bool insert;  // at row 0, else appended
  };
  // Elements of 7 bytes in a 64-byte block, then one that fills it to its
  // end.
  const SCase cases[] = {
      {"first after the block is made", 7, 'a', false},
      {"appended after one", 7, 'b', false},
      {"inserted first", 7, 'c', true},
      {"appended among others", 7, 'd', false},
      {"inserted among others", 7, 'e', true},
      {"the last, to the block's end", 64 - 5 * (7 + kWord) - kWord, 'f', false},
  };
  ASSERT_TRUE(table.bReserve(7, 1));  // makes the first block
  std::vector<std::string> rows;
  size_t used = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes(c.length, c.fill);
    unsigned char* at = table.pbyFreeRoom(&room);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(room, 64 - used - kWord);
    std::memcpy(at, bytes.data(), bytes.size());
    ASSERT_TRUE(table.bReserve(bytes.size(), 1));
    EXPECT_EQ(table.nGetBlockCount(), 1) << "no new block for an element that fits";
    unsigned char* placed = c.insert ? table.pbyInsert(bytes.size(), 0) : table.pbyAppend(bytes.size());
    EXPECT_EQ(placed, at);
    used += bytes.size() + kWord;
    rows.insert(c.insert ? rows.begin() : rows.end(), bytes);
    for (size_t row = 0; row < rows.size(); ++row) {
      size_t length = 0;
      const unsigned char* element = table.pbyGetElement(static_cast<int>(row), &length);
      ASSERT_NE(element, nullptr);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(element), length), rows[row]) << row;
    }
  }
  EXPECT_EQ(used, 64u);
  EXPECT_EQ(table.pbyFreeRoom(&room), nullptr) << "the block is full";
  EXPECT_EQ(room, 0u);
  std::string why;
  EXPECT_TRUE(table.bCheck(&why)) << why;
}

// Every allocation an add, an insert or a replacement makes is refused in
// turn: each refusal leaves the rows as they were and reports the lack of
// memory; the first attempt that gets all its memory succeeds.
TEST_F(GVRecordCacheTest, AChangeThatRunsOutOfMemoryLeavesEveryRowAsItWas) {
  enum Kind { kAppend, kInsert, kUpdate, kKeep };
  // The new row's memo: none, an integer (a copied set), a wide text, a
  // binary (serialised).
  for (int memo : {-1, 40, 41, 42})
    for (Kind kind : {kAppend, kInsert, kUpdate, kKeep}) {
      SCOPED_TRACE("memo " + std::to_string(memo));
      CGVRecordCache plain;
      CGVRecordCachePosition saves;
      CGVRecordCache& cache = kind == kKeep ? saves : plain;
      cache.SetGrowStep(2, 40);
      std::vector<std::string> before;
      std::vector<int> memosBefore;
      for (int i = 0; i < 3; ++i) {
        CGVRecordValue* row = Row("row" + std::to_string(i), i);
        ASSERT_GE(kind == kKeep ? saves.nKeepRecordSave(row) : cache.nAjoute(row), 0);
      }
      for (int i = 0; i < 3; ++i) {
        int read = 0;
        before.push_back(Read(cache, i, &read));
        memosBefore.push_back(read);
      }
      bool done = false;
      for (int allowed = 0; allowed < 40 && !done; ++allowed) {
        CGVRecordValue* value = Row("fresh", memo);
        ClearErrors();
        CContainerMemory::SetFailAfter(allowed);
        int result;
        switch (kind) {
          case kAppend:
            result = cache.nAjoute(value);
            break;
          case kInsert:
            result = cache.Insere(value, 0);
            break;
          case kUpdate:
            result = cache.Update(1, value) ? 1 : -1;
            break;
          default:
            result = saves.nKeepRecordSave(value);
            break;
        }
        CContainerMemory::SetFailAfter(-1);
        ExpectSound(cache);
        if (result >= 0) {
          done = true;
          EXPECT_EQ(cache.nGetRecordIndice(Row("fresh")), result);
          int read = 0;
          EXPECT_EQ(Read(cache, result, &read), Padded("fresh"));
          // A replacement without memo values keeps the row's.
          EXPECT_EQ(read, kind == kUpdate && memo < 0 ? memosBefore[1] : memo);
          continue;
        }
        EXPECT_NE(std::wstring(error->pszGetError()), L"") << "kind " << kind << " allowed " << allowed;
        EXPECT_EQ(cache.nGetRecordNbr(), 3);
        for (int i = 0; i < 3; ++i) {
          int read = 0;
          EXPECT_EQ(Read(cache, i, &read), before[static_cast<size_t>(i)]) << kind << " " << i;
          EXPECT_EQ(read, memosBefore[static_cast<size_t>(i)]) << kind << " " << i;
        }
        EXPECT_EQ(cache.nGetRecordIndice(Row("fresh")), -1);
        EXPECT_EQ(cache.nGetRecordIndice(Row("row1")), 1);
      }
      EXPECT_TRUE(done) << "kind " << kind;
    }
}

// An append into a reserved slot leaves the array as the general append
// does (count, capacity, every element), with a reservation, without one
// (the general append then grows the array), and from an array that has no
// buffer yet.
TEST(GVRowArrayTest, AnAppendIntoAReservedSlotIsTheGeneralAppend) {
  struct Case {
    const char* name;
    int before;   // elements already there
    int reserve;  // rows reserved first (0: none)
  } const cases[] = {
      {"empty, no buffer, no reservation", 0, 0}, {"empty, one reserved", 0, 1},
      {"full step, no reservation", 4, 0},       {"full step, one reserved", 4, 1},
      {"inside a step", 2, 0},                   {"many reserved", 3, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGVRowArray<uint64_t> quick(4);
    CGVRowArray<uint64_t> general(4);
    for (int i = 0; i < c.before; ++i) {
      const uint64_t value = 0x1000u + static_cast<uint64_t>(i);
      ASSERT_TRUE(quick.Ajoute(&value));
      ASSERT_TRUE(general.Ajoute(&value));
    }
    if (c.reserve > 0) {
      ASSERT_TRUE(bGVReserveRows(&quick, c.reserve));
      ASSERT_TRUE(bGVReserveRows(&general, c.reserve));
    }
    for (int i = 0; i < 6; ++i) {
      const uint64_t value = 0xABCDEF0000000000u + static_cast<uint64_t>(i);
      ASSERT_EQ(quick.AppendReserved(value), general.Ajoute(&value)) << i;
      ASSERT_EQ(quick.nGetNbElement(), general.nGetNbElement()) << i;
      ASSERT_EQ(quick.nGetNbAlloue(), general.nGetNbAlloue()) << i;
      EXPECT_TRUE(quick.bVerifieCoherence());
    }
    for (int i = 0; i < general.nGetNbElement(); ++i) EXPECT_EQ(quick.tGetAt(i), general.tGetAt(i)) << i;
  }
}

}  // namespace
