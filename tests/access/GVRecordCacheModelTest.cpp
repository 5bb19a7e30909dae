// The record cache against a plain model under random changes: appends,
// placeholders, inserts inside and past the rows, replacements, removals,
// states, changes made elsewhere found by identity, emptying; rows with and
// without memo values of every kind (serialised or kept as copied sets). Tiny blocks
// and steps make every growth path run constantly; the checker runs after
// every change, and every row is read back and compared. The rows are short
// records, then wide ones whose bytes lie between runs of zeros, so that
// their packed form holds zero runs (the cache keeps records packed).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "access/RecordCacheFixture.h"

namespace {

struct ModelRow {
  bool data = false;
  std::string bytes;
  int memo = -1;
  eGV_RECORDSTATE state = GV_RECORDSTATE_DELETED;
};

class GVRecordCacheModelTest : public RecordCacheTest {
 protected:
  // Few distinct byte strings, so that identical rows are common: a letter
  // and a second one, next to each other in a short record, 80 bytes apart
  // in a wide one (zeros between them).
  std::string Bytes(char first, char second) const {
    if (width_ == kValueBytes) return std::string{first, second};
    std::string bytes(width_, '\0');
    bytes[0] = first;
    bytes[80] = second;
    return bytes;
  }
  std::string RandomBytes() { return Bytes("abc"[rng_() % 3], "xy"[rng_() % 2]); }
  CGVRecordValue* WidthRow(const std::string& bytes, int memo = -1,
                           eGV_RECORDSTATE state = GV_RECORDSTATE_NONE) {
    return Row(bytes, memo, state, width_);
  }
  std::string WidthPadded(std::string bytes) const {
    bytes.resize(width_, '\0');
    return bytes;
  }
  // Runs the random changes on a fresh cache with records of `width` value
  // bytes.
  void RunRandomChanges(uint32_t width);
  eGV_RECORDSTATE RandomState() { return rng_() % 8 == 0 ? GV_RECORDSTATE_DELETED : GV_RECORDSTATE_NONE; }
  // Memo values of every kind (the number chooses it) and of two lengths.
  int RandomMemo() { return rng_() % 3 == 0 ? static_cast<int>(rng_() % 12) : -1; }

  void Compare(CGVRecordCache& cache, const std::vector<ModelRow>& model, int step) {
    SCOPED_TRACE("step " + std::to_string(step));
    ExpectSound(cache);
    ASSERT_EQ(cache.nGetRecordNbr(), static_cast<int>(model.size()));
    int deleted = 0;
    for (size_t i = 0; i < model.size(); ++i) {
      const int row = static_cast<int>(i);
      deleted += model[i].state == GV_RECORDSTATE_DELETED;
      ASSERT_EQ(cache.eGetRecordState(row), model[i].state) << "row " << row;
      ASSERT_EQ(cache.bRecordInCache(static_cast<unsigned>(row)) != 0, model[i].data) << "row " << row;
      if (!model[i].data) continue;
      int memo = -2;
      ASSERT_EQ(Read(cache, row, &memo), WidthPadded(model[i].bytes)) << "row " << row;
      ASSERT_EQ(memo, model[i].memo) << "row " << row;
    }
    ASSERT_EQ(cache.nGetDeletedNbr(), deleted);
  }
  // The row that a lookup of the bytes must find: one holding them, -1 when
  // none does.
  void ExpectFound(const std::vector<ModelRow>& model, const std::string& bytes, int found) {
    if (found < 0) {
      for (const ModelRow& row : model)
        ASSERT_FALSE(row.data && row.bytes == bytes) << "a row holds " << bytes;
      return;
    }
    ASSERT_LT(found, static_cast<int>(model.size()));
    ASSERT_TRUE(model[static_cast<size_t>(found)].data);
    ASSERT_EQ(model[static_cast<size_t>(found)].bytes, bytes);
  }

  std::mt19937 rng_{20261214};
  uint32_t width_ = kValueBytes;
};

TEST_F(GVRecordCacheModelTest, RandomChangesKeepTheCacheEqualToTheModel) {
  for (uint32_t width : {kValueBytes, 100u}) {
    SCOPED_TRACE("value bytes " + std::to_string(width));
    RunRandomChanges(width);
    if (HasFatalFailure()) return;
  }
}

void GVRecordCacheModelTest::RunRandomChanges(uint32_t width) {
  width_ = width;
  CGVRecordCache cache;
  cache.SetEnabled(1);
  cache.SetGrowStep(3, 48);
  std::vector<ModelRow> model;
  for (int step = 0; step < 3000; ++step) {
    const int count = static_cast<int>(model.size());
    const int pick = static_cast<int>(rng_() % 100);
    const int row = count > 0 ? static_cast<int>(rng_() % count) : 0;
    ModelRow made{true, RandomBytes(), RandomMemo(), RandomState()};
    if (pick < 30) {  // append a row
      ASSERT_EQ(cache.nAjoute(WidthRow(made.bytes, made.memo, made.state)), count);
      model.push_back(made);
    } else if (pick < 33) {  // append a placeholder
      ASSERT_EQ(cache.nAjoute(nullptr), count);
      model.push_back(ModelRow());
    } else if (pick < 45) {  // insert inside or past the rows
      const int at = static_cast<int>(rng_() % (count + 3));
      ASSERT_EQ(cache.Insere(WidthRow(made.bytes, made.memo, made.state), static_cast<unsigned>(at)), at);
      if (at >= count) {
        model.resize(static_cast<size_t>(at));
        model.push_back(made);
      } else {
        model.insert(model.begin() + at, made);
      }
    } else if (pick < 60 && count > 0) {  // replace a row
      if (rng_() % 10 == 0) {
        ASSERT_TRUE(cache.Update(static_cast<unsigned>(row), nullptr));
        model[static_cast<size_t>(row)].data = false;
        model[static_cast<size_t>(row)].state = GV_RECORDSTATE_DELETED;
      } else {
        ASSERT_TRUE(cache.Update(static_cast<unsigned>(row), WidthRow(made.bytes, made.memo, made.state)));
        ModelRow& target = model[static_cast<size_t>(row)];
        // A value without memo values leaves the row's memo set as it was.
        if (made.memo < 0) made.memo = target.memo;
        target = made;
      }
    } else if (pick < 70 && count > 0) {  // remove a row
      cache.Supprime(static_cast<unsigned>(row));
      model.erase(model.begin() + row);
    } else if (pick < 78 && count > 0) {  // change a state
      const eGV_RECORDSTATE state = RandomState();
      cache.SetRecordState(row, state);
      model[static_cast<size_t>(row)].state = state;
    } else if (pick < 99) {  // a change made elsewhere, found by identity
      const std::string old = RandomBytes();
      const bool update = rng_() % 2 == 0;
      const int found =
          cache.nOnNotifyOperation(update ? GV_QUERYTYPE_UPDATE : GV_QUERYTYPE_DELETE,
                                   WidthRow(made.bytes, made.memo, made.state), WidthRow(old), 0, 0);
      ExpectFound(model, old, found);
      if (found >= 0) {
        ModelRow& target = model[static_cast<size_t>(found)];
        if (update) {
          if (made.memo < 0) made.memo = target.memo;
          target = made;
        } else {
          target.state = GV_RECORDSTATE_DELETED;
        }
      }
    } else {  // empty the cache
      cache.SupprimeTout();
      model.clear();
    }
    Compare(cache, model, step);
    if (HasFatalFailure()) return;
    // Lookups of every byte string agree with the model.
    for (char first : {'a', 'b', 'c'})
      for (char second : {'x', 'y'}) {
        const std::string bytes = Bytes(first, second);
        ExpectFound(model, bytes, cache.nGetRecordIndice(WidthRow(bytes)));
      }
    if (HasFatalFailure()) return;
  }
}

TEST_F(GVRecordCacheModelTest, RecordSavesFollowTheirCounts) {
  CGVRecordCachePosition saves;
  saves.SetGrowStep(2, 40);
  struct Slot {
    std::string bytes;
    int count = 0;
    bool findable = true;
  };
  std::vector<Slot> model;
  for (int step = 0; step < 2000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int pick = static_cast<int>(rng_() % 3);
    if (pick == 0 || model.empty()) {
      const std::string bytes = RandomBytes() + RandomBytes();
      const int slot = saves.nKeepRecordSave(Row(bytes));
      ASSERT_GE(slot, 0);
      if (slot == static_cast<int>(model.size())) model.push_back(Slot());
      Slot& kept = model[static_cast<size_t>(slot)];
      // The slot holds the record already (findable), or was free.
      ASSERT_TRUE((kept.findable && kept.bytes == bytes) || kept.count == 0);
      if (kept.bytes != bytes) kept.count = 0;
      kept.bytes = bytes;
      kept.findable = true;
      saves.AddRefRecordSave(slot);
      ++kept.count;
    } else {
      const int slot = static_cast<int>(rng_() % model.size());
      Slot& released = model[static_cast<size_t>(slot)];
      const int expected = released.count > 0 ? released.count - 1 : 0;
      ASSERT_EQ(saves.nReleaseRecordSave(slot), expected);
      if (released.count > 0 && --released.count == 0) released.findable = false;
    }
    std::string why;
    ASSERT_TRUE(saves.bCheck(&why)) << why;
    ASSERT_EQ(saves.nGetRecordNbr(), static_cast<int>(model.size()));
    for (size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(saves.nGetRecordSaveRefCount(static_cast<int>(i)), model[i].count) << i;
      ASSERT_EQ(Read(saves, static_cast<int>(i)), Padded(model[i].bytes)) << i;
      if (model[i].count > 0) {
        const int found = saves.nGetRecordIndice(Row(model[i].bytes));
        ASSERT_GE(found, 0);
        ASSERT_EQ(model[static_cast<size_t>(found)].bytes, model[i].bytes);
      }
    }
  }
}

}  // namespace
