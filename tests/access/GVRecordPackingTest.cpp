// The packed form of records: every shape of zero runs round-trips within
// the bound, equal records alone have equal forms, zero chunks are dropped,
// and forms that are not a record's of the asked length are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "access/GVRecordPacking.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pack(const Bytes& record) {
  Bytes packed(nGVPackedBound(record.size()) + 8, 0xEE);
  const size_t length = nGVPackRecord(record.data(), record.size(), packed.data());
  EXPECT_LE(length, nGVPackedBound(record.size()));
  // Nothing written past the packed length.
  for (size_t i = length; i < packed.size(); ++i) EXPECT_EQ(packed[i], 0xEE) << i;
  packed.resize(length);
  return packed;
}

bool Unpack(const Bytes& packed, size_t n, Bytes* record) {
  record->assign(n, 0xEE);
  return bGVUnpackRecord(packed.data(), packed.size(), record->data(), n);
}

// A record of n bytes, zeros but for the given (position, byte) pairs.
Bytes Sparse(size_t n, std::initializer_list<std::pair<size_t, uint8_t>> set) {
  Bytes record(n, 0);
  for (auto [at, byte] : set) record[at] = byte;
  return record;
}

TEST(GVRecordPackingTest, RecordsOfEveryShapeRoundTripWithinTheBound) {
  struct Case {
    const char* name;
    Bytes record;
    size_t packedAtMost;  // 0: only the bound
  };
  const Case cases[] = {
      {"empty", {}, 1},
      {"one zero", Bytes(1, 0), 0},
      {"31 zeros (no whole chunk)", Bytes(31, 0), 0},
      {"one zero chunk", Bytes(32, 0), 3},
      {"all zeros (the tail as it is)", Bytes(517, 0), 12},
      {"no zero", Bytes(100, 0x41), 0},
      {"byte, zeros, byte", Sparse(100, {{0, 1}, {99, 2}}), 45},
      {"zeros between chunk boundaries", Sparse(128, {{31, 7}, {96, 9}}), 72},
      {"zero run ending in the tail", Sparse(40, {{3, 1}}), 0},
      {"host row", Sparse(517, {{0, 0xF8}, {1, 0xEA}, {3, 0x6E}, {5, 0x61}, {400, 0x20}, {516, 0xFF}}), 80},
      {"long run (two-byte counts)", Sparse(5000, {{4999, 1}}), 40},
      {"runs of 1, 2, 3, 4 and 1 chunks", Sparse(512, {{0, 1}, {64, 2}, {160, 3}, {288, 4}, {448, 5}}), 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes packed = Pack(c.record);
    if (c.packedAtMost > 0) {
      EXPECT_LE(packed.size(), c.packedAtMost);
    }
    size_t n = 99;
    ASSERT_TRUE(bGVPackedRecordLength(packed.data(), packed.size(), &n));
    EXPECT_EQ(n, c.record.size());
    Bytes back;
    ASSERT_TRUE(Unpack(packed, c.record.size(), &back));
    EXPECT_EQ(back, c.record);
  }
}

// Random records with few distinct bytes and long zero stretches: each
// round-trips, and two records have equal packed forms exactly when they
// are equal (the cache compares and hashes packed forms).
TEST(GVRecordPackingTest, PackedFormsAreEqualExactlyWhenRecordsAre) {
  std::mt19937 rng(20261215);
  std::vector<Bytes> records;
  for (int i = 0; i < 400; ++i) {
    Bytes record(rng() % 3 == 0 ? 48 : 70, 0);
    const int set = static_cast<int>(rng() % 4);
    for (int k = 0; k < set; ++k) record[rng() % record.size()] = static_cast<uint8_t>(1 + rng() % 2);
    records.push_back(record);
  }
  std::vector<Bytes> packed;
  for (const Bytes& record : records) {
    packed.push_back(Pack(record));
    Bytes back;
    ASSERT_TRUE(Unpack(packed.back(), record.size(), &back));
    ASSERT_EQ(back, record);
  }
  for (size_t i = 0; i < records.size(); ++i)
    for (size_t j = 0; j < records.size(); ++j)
      ASSERT_EQ(packed[i] == packed[j], records[i] == records[j]) << i << " " << j;
}

TEST(GVRecordPackingTest, FormsThatAreNotARecordOfTheLengthAreRefused) {
  const Bytes record = Sparse(64, {{0, 1}, {40, 2}});
  const Bytes packed = Pack(record);
  Bytes out;
  ASSERT_TRUE(Unpack(packed, 64, &out));
  struct Case {
    const char* name;
    Bytes form;
    size_t n;
  };
  const Case cases[] = {
      {"another length", packed, 63},
      {"cut short", Bytes(packed.begin(), packed.end() - 1), 64},
      {"a byte left over",
       [&] {
         Bytes longer = packed;
         longer.push_back(0);
         return longer;
       }(),
       64},
      {"no length", {}, 0},
      {"unfinished varint", {0x80}, 0},
      {"empty segment", {4, 0, 0, 4, 0}, 4},
      {"literal past the form", {4, 4, 1, 2}, 4},
      {"literal past the record", {2, 3, 1, 2, 3, 0}, 2},
      {"zeros past the record", {2, 0, 3}, 2},
      {"varint past 64 bits", Bytes(11, 0x80), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Unpack(c.form, c.n, &out));
  }
  // A form of another record length is refused before a byte is written
  // (the cache reads a row into a record of another width so).
  Bytes untouched;
  EXPECT_FALSE(Unpack(packed, 63, &untouched));
  EXPECT_EQ(untouched, Bytes(63, 0xEE));
  // The empty record's form is its length alone.
  EXPECT_TRUE(Unpack(Bytes{0}, 0, &out));
}

}  // namespace
