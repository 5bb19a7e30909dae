// Lookup of messages in a packed table by number: the record index, whole
// number comparison and tables whose records do not hold together.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/DataCompressor.h"
#include "runtime/ResANSI.h"
#include "messagepacker/MessageTable.h"

namespace {

// Builds packed tables in memory and looks records up by number through CResAnsi76, both in sound
// tables and in tables damaged byte by byte. A lookup takes a request that carries the number and,
// on success, fills in the data, encoding and usage, which the decompressor then turns into text.
// The damaged cases rely on the layout: a 7-byte marker record first, then the messages in
// ascending order, and an end word of 2 bytes.
std::vector<uint8_t> BuildTable(const std::vector<CMessageSource::STMessage>& messages) {
  std::vector<uint8_t> table;
  std::string error;
  EXPECT_EQ(CMessageTable::s_bBuild(messages, &table, &error), 1) << error;
  return table;
}

// Messages given out of order: the table sorts them.
const std::vector<CMessageSource::STMessage> kMessages = {
    {65535, 1, "last", 1}, {3, 2, "three", 2}, {500, 3, "five hundred", 3}, {258, 0, "after the marker", 4}};

std::wstring Text(const STRessourceModule& found) {
  wchar_t out[64];
  int capacity = 64;
  // Capacity goes in by pointer, and a return value of 0 means success.
  EXPECT_EQ(CDataCompressor::s_nDeCompress(out, &capacity, found), 0);
  return out;
}

// Null data and usage -1 are starting values that no successful lookup leaves, so a test can tell
// whether the request was written.
STRessourceModule Request(uint32_t id) { return STRessourceModule{id, 0, nullptr, 0, 0, -1}; }

TEST(ResAnsiTest, FindsEveryRecordByNumber) {
  std::vector<uint8_t> table = BuildTable(kMessages);
  CResAnsi76 index(table.data(), table.size());
  EXPECT_EQ(index.nGetCount(), 5u) << "the marker and four messages";
  struct {
    uint32_t id;
    int usage;
    const wchar_t* text;
  } cases[] = {{3, 2, L"three"}, {258, 0, L"after the marker"}, {500, 3, L"five hundred"}, {65535, 1, L"last"}};
  for (const auto& c : cases) {
    STRessourceModule request = Request(c.id);
    ASSERT_EQ(index.bFind(request), 1) << c.id;
    EXPECT_EQ(request.usage, c.usage) << c.id;
    EXPECT_EQ(request.encoding, 1u) << c.id;
    EXPECT_EQ(Text(request), c.text) << c.id;
  }
}

TEST(ResAnsiTest, AbsentNumbersLeaveTheRequestAlone) {
  std::vector<uint8_t> table = BuildTable(kMessages);
  CResAnsi76 index(table.data(), table.size());
  // 257 is the marker record, never searched; 65536 + 500 must not meet 500.
  for (uint32_t id : {0u, 2u, 4u, 257u, 499u, 65534u, 65536u + 500u, 65536u + 3u, 0xFFFFFFFFu}) {
    STRessourceModule request = Request(id);
    EXPECT_EQ(index.bFind(request), 0) << id;
    EXPECT_EQ(request.data, nullptr) << id;
    EXPECT_EQ(request.usage, -1) << id;
  }
}

TEST(ResAnsiTest, Utf16FlagGivesEncoding2) {
  std::vector<uint8_t> table = BuildTable({{10, 0, "x", 1}});
  // Byte 4 of a record holds the flags. They are changed before the index is created, so that it
  // sees the altered record.
  table[7 + 4] |= 0x40;  // flags of the record after the 7-byte marker
  CResAnsi76 index(table.data(), table.size());
  STRessourceModule request = Request(10);
  ASSERT_EQ(index.bFind(request), 1);
  EXPECT_EQ(request.encoding, 2u);
}

TEST(ResAnsiTest, RecordsThatDoNotHoldTogetherEndTheIndex) {
  const std::vector<uint8_t> good = BuildTable({{10, 0, "ten", 1}, {20, 0, "twenty", 2}});
  // A record starts with its length as a 16-bit word, low byte first. Adding the length of record
  // 10 to the 7 bytes of the marker gives the start of record 20.
  const size_t second = 7 + (good[7] | (good[8] << 8));  // offset of record 20
  struct {
    const char* name;
    size_t offset;
    uint16_t length;
    uint32_t keptCount;
  } cases[] = {
      {"length past the table", second, 0x7FFF, 2},
      {"length below the header", second, 3, 2},
      {"length below header and packed bytes", second, 8, 2},
      {"marker record broken", 0, 2, 0},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> table = good;
    // Only the length word is overwritten. Breaking record 20 keeps the marker and record 10, a
    // count of 2; breaking the marker keeps nothing, because no later record can be reached
    // without its length.
    table[c.offset] = static_cast<uint8_t>(c.length & 0xFF);
    table[c.offset + 1] = static_cast<uint8_t>(c.length >> 8);
    CResAnsi76 index(table.data(), table.size());
    EXPECT_EQ(index.nGetCount(), c.keptCount) << c.name;
    // Record 20 is lost in all four cases: its own length is bad, or the walk ends before it.
    STRessourceModule request = Request(20);
    EXPECT_EQ(index.bFind(request), 0) << c.name;
  }
  // A table without its end word ends where its bytes end.
  CResAnsi76 unterminated(good.data(), good.size() - 2);
  STRessourceModule request = Request(20);
  EXPECT_EQ(unterminated.bFind(request), 1);
  CResAnsi76 empty(good.data(), 0);
  // With size 0 there is not even a marker, and the lookup fails although the pointer is valid.
  EXPECT_EQ(empty.bFind(request), 0);
}

TEST(ResAnsiTest, FirstLookupsFromSeveralThreadsShareOneIndex) {
  std::vector<uint8_t> table = BuildTable(kMessages);
  // No lookup is made before the threads start; one here would take the first use of the index
  // away from them.
  CResAnsi76 index(table.data(), table.size());
  std::atomic<int> found{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      // bFind writes into the request, so the threads must not share one.
      STRessourceModule request = Request(500);
      found += index.bFind(request);
    });
  }
  // Opens the gate that the threads spin on, so their lookups start close together and not one
  // after another as they are created.
  go = true;
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(found.load(), 8);
  // Still five records: the simultaneous first lookups did not add them twice.
  EXPECT_EQ(index.nGetCount(), 5u);
}

}  // namespace
