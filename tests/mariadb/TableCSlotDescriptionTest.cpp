// The host's table over a description laid out as a host written in C lays
// it out (CSlotDescription.h): every item description and the description
// are plain structures whose first member points to a table of function
// pointers, with no type information of any compiler behind them. Every
// operation that reaches the host's items (the open, browses, exact and
// generic searches on a one-column and a composite key, a filter, a key
// change, reads and writes of the record) must ask them through their
// slots alone: taking one for an object of the driver's own reads before
// its slot table, which the sanitizers stop on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CSlotDescription.h"
#include "HostRecordFixture.h"

namespace {

namespace ts = ovhost::slots;

class TableCSlotDescriptionTest : public HostRecordFixture {
 protected:
  // `films` (id, title under utf8mb4_unicode_ci, n) with a key on title
  // and a composite key tn (title, n), opened over the C host's layout.
  IGVTable* Films() {
    if (!Run(L"CREATE TABLE " + database +
             L".films (id INT PRIMARY KEY, title VARCHAR(30) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci "
             L"NOT NULL, n INT NULL, KEY title (title), KEY tn (title, n))"))
      return nullptr;
    // Titles whose character after 'a' is past U+FFFF, case and accent
    // variants, and a NULL part of the composite key.
    if (!Run(L"INSERT INTO " + database +
             L".films VALUES (1, 'a\U0001F600', 1), (2, 'ab', 2), (3, 'b', NULL), (4, 'a\U0001F601x', 4), "
             L"(5, 'Ab', 1), (6, '\u00e0c', 2), (7, 'z', 3), (8, 'AB', NULL)"))
      return nullptr;
    return OpenTable(L"films", Host(), L"", cslots::LaidOutDescription);
  }
  static CAny Text(const std::string& utf8) {
    CAny value;
    hostrecord::WideValue(value, hostrecord::FromUtf8(utf8));
    return value;
  }
  // The server's rows for `where`, read without the keys on title (whose
  // range for a LIKE leaves out the titles past U+FFFF after the prefix).
  RowList Server(const std::wstring& where, const std::wstring& order = L"id") {
    return Client(L"SELECT " + Columns() + L" FROM " + database + L".films IGNORE INDEX (title, tn)" +
                  (where.empty() ? L"" : L" WHERE " + where) +
                  L" ORDER BY " + order);
  }
  static RowList Reversed(RowList rows) {
    std::reverse(rows.begin(), rows.end());
    return rows;
  }
};

TEST_F(TableCSlotDescriptionTest, BrowsesAndSearchesThroughTheItemsSlots) {
  IGVTable* table = Films();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(Browse(table, L"title", false), Server(L"", L"title, id"));
  EXPECT_EQ(Browse(table, L"title", true), Reversed(Server(L"", L"title, id")));
  EXPECT_EQ(Browse(table, L"tn", false), Server(L"", L"title, n, id"));
  // Generic searches: every title the server's LIKE gives, those with a
  // character past U+FFFF after the prefix among them.
  for (const char* prefix : {"a", "A", "a\xF0\x9F\x98\x80", "ab", "\xC3\xA0", "z", "q"}) {
    SCOPED_TRACE(prefix);
    const std::wstring like = L"title LIKE '" + hostrecord::FromUtf8(prefix) + L"%'";
    EXPECT_EQ(Sorted(Find(table, L"title", Text(prefix), true)), Server(like));
  }
  EXPECT_EQ(Sorted(Find(table, L"title", Text("ab"), false)), Server(L"title = 'ab'"));
  // The composite key sought by the first part's leading characters: the
  // host's key buffer holds that part's item bytes, cut after the prefix.
  for (const char* prefix : {"a", "ab"}) {
    SCOPED_TRACE(prefix);
    std::vector<uint8_t> buffer(static_cast<size_t>(items[1].size), 0);
    EncodeItem(buffer.data(), items[1], prefix);
    const size_t taken = hostrecord::Utf16(hostrecord::FromUtf8(prefix)).size() * 2;
    CAny key;
    key.SetBIN(reinterpret_cast<const char*>(buffer.data()), static_cast<int>(taken));
    EXPECT_EQ(Sorted(Find(table, L"tn", key, true)),
              Server(L"title LIKE '" + hostrecord::FromUtf8(prefix) + L"%'"));
  }
}

TEST_F(TableCSlotDescriptionTest, FiltersChangesKeyAndWritesThroughTheItemsSlots) {
  IGVTable* table = Films();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(items.size(), 3u);
  const CAny from = Text("a");
  const CAny to = Text("b");
  ASSERT_EQ(Slot<int>(table, ts::kTableFiltreByItem, static_cast<IGVContext*>(&context), L"title", &from, 1, &to, 1,
                      static_cast<ISQLParserInformation*>(nullptr)),
            1)
      << ErrorDump(table, &context);
  EXPECT_EQ(Browse(table, L"title", false), Server(L"title >= 'a' AND title <= 'b'", L"title, id"));
  ASSERT_EQ(Slot<int>(table, ts::kTableDesactiveFiltre, static_cast<IGVContext*>(&context), L"title", 0u), 1);

  // A record found along title, then the key changed to id.
  ASSERT_EQ(Search(table, &context, L"title", Text("z"), 0, 1), 1) << ErrorDump(table, &context);
  ASSERT_EQ(Slot<int>(table, ts::kTableChangeCle, static_cast<IGVContext*>(&context), L"id", 0u), 1)
      << ErrorDump(table, &context);
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Row(table), (std::vector<std::string>{"8", "AB", kNull}));

  // An add, a modification and a delete.
  SetRow(table, {"9", "a\xF0\x9D\x84\x9E", "9"});
  ASSERT_EQ(Slot<int>(table, ts::kTableAjoute, static_cast<IGVContext*>(&context), 0u, static_cast<eGV_LOCKTYPE>(0)),
            1)
      << ErrorDump(table, &context);
  ASSERT_EQ(Search(table, &context, L"title", Text("b"), 0, 1), 1) << ErrorDump(table, &context);
  SetRow(table, {"3", "b\xF0\x9F\x98\x80", "30"});
  ASSERT_EQ(Slot<int>(table, ts::kTableModifie, static_cast<IGVContext*>(&context), 0L, 0u,
                      static_cast<eGV_LOCKTYPE>(0)),
            1)
      << ErrorDump(table, &context);
  ASSERT_EQ(Search(table, &context, L"title", Text("z"), 0, 1), 1) << ErrorDump(table, &context);
  ASSERT_EQ(Slot<int>(table, ts::kTableSupprime, static_cast<IGVContext*>(&context), 0L, static_cast<eGV_LOCKTYPE>(0)),
            1)
      << ErrorDump(table, &context);
  const RowList stored = Server(L"");
  ASSERT_EQ(stored.size(), 8u);
  EXPECT_EQ(stored[2], (std::vector<std::string>{"3", "b\xF0\x9F\x98\x80", "30"}));
  EXPECT_EQ(stored.back(), (std::vector<std::string>{"9", "a\xF0\x9D\x84\x9E", "9"}));
  EXPECT_EQ(Sorted(Find(table, L"title", Text("a"), true)), Server(L"title LIKE 'a%'"));
}

}  // namespace
