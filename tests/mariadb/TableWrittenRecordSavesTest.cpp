// A modified record and the saves kept for it, by raw IGVTable slots on the
// real server: after a modification, the record read holds the values
// written, and every way back to it (a position saved after the write or
// before it and returned to, from outside the rows or from the last one; a
// key change) gives those values, never the ones the record had before,
// whether or not the modified item belongs to the key browsed.
#include <gtest/gtest.h>
#include <ov/GVWriteParseFlags.h>

#include <string>
#include <vector>

#include "HostRecordFixture.h"

namespace {

namespace ts = ovhost::slots;

class TableWrittenRecordSavesTest : public HostRecordFixture {
 protected:
  void TearDown() override {
    if (table != nullptr) {
      EXPECT_EQ(Close(table, &context), 1);
    }
    HostRecordFixture::TearDown();
  }

  // The table `name` of `columns` (after id) and `keys`, with rows 1 to 12
  // of `row(id)` (the values after id), opened through the host's
  // description.
  void Make(const std::wstring& name, const std::wstring& columns, const std::wstring& keys,
            std::wstring (*row)(int)) {
    ASSERT_TRUE(Run(L"CREATE TABLE " + database + L"." + name + L" (id INT PRIMARY KEY, " + columns + keys + L")"));
    std::wstring insert = L"INSERT INTO " + database + L"." + name + L" VALUES ";
    for (int id = 1; id <= 12; ++id) insert += (id == 1 ? L"(" : L",(") + std::to_wstring(id) + L", " + row(id) + L")";
    ASSERT_TRUE(Run(insert));
    ovhost::ConnectionDescription& host = Describe(false, L"OV Cache Size=4;");
    host.defaultDatabase = database;
    table = OpenTable(name, host);
    ASSERT_NE(table, nullptr);
    m_name = name;
  }
  IGVContext* In() { return static_cast<IGVContext*>(&context); }

  // The record at hand with `values` (item name, text) written over it,
  // then modified.
  int Modify(const std::vector<std::pair<std::wstring, std::string>>& values) {
    void* record = Record(table);
    if (record == nullptr) return 0;
    for (const auto& [name, text] : values) {
      for (const HostItem& item : items) {
        if (item.name == name) SetItem(table, record, item, text);
      }
    }
    if (Slot<int>(table, ts::kTableSetRecord, In(), record) != 1) return 0;
    return Slot<int>(table, ts::kTableModifie, In(), 0L, 0u, static_cast<eGV_LOCKTYPE>(0));
  }
  int SavePosition(const wchar_t* item) {
    int number = -1;
    EXPECT_EQ(Slot<int>(table, ts::kTableSauvePosition, In(), item, &number, 0u), 1) << ErrorDump(table, &context);
    return number;
  }
  int Return(int number) {
    wchar_t along[255] = L"";
    return Slot<int>(table, ts::kTableRetourPosition, In(), number, along, 0, 0u);
  }
  // The record read, and the server's row of the same id.
  std::vector<std::string> AtHand() { return Row(table); }
  std::vector<std::string> Stored(const std::string& id) {
    const RowList rows =
        Client(L"SELECT " + Columns() + L" FROM " + database + L"." + m_name + L" WHERE id = " + hostrecord::FromUtf8(id));
    return rows.empty() ? std::vector<std::string>{} : rows[0];
  }
  // From the position `number` returned to after a read of `end` along
  // `along` (none for -1), then a key change to id: the record written
  // each time, and the next id after it.
  void ExpectTheRecordWritten(const std::vector<std::string>& written, const wchar_t* along, eGV_PARSEDIRECTION end,
                              int number) {
    if (number != -1) {
      ASSERT_EQ(Read(table, &context, along, end), 1);
      ASSERT_EQ(Return(number), 1) << ErrorDump(table, &context);
      EXPECT_EQ(AtHand(), written);
    }
    ASSERT_EQ(Slot<int>(table, ts::kTableChangeCle, In(), L"id", 0u), 1) << ErrorDump(table, &context);
    EXPECT_EQ(AtHand(), written);
    ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1);
    EXPECT_EQ(AtHand()[0], std::to_string(std::stoi(written[0]) + 1));
  }

  IGVTable* table = nullptr;
  std::wstring m_name;
};

std::wstring DatedRow(int id) {
  return L"'2020-01-" + std::wstring(id < 10 ? L"0" : L"") + std::to_wstring(id) + L"', " + std::to_wstring(id) + L".25";
}

// Along id, the first record's date modified: the position saved after the
// write, left by a move out of the rows or by a last read, gives the
// written date back; so does a position saved before the write and
// returned to after it.
TEST_F(TableWrittenRecordSavesTest, APositionReturnedToGivesTheValuesWritten) {
  Make(L"dated", L"dt DATE NOT NULL, d DECIMAL(10,2) NOT NULL", L"", DatedRow);
  struct Case {
    const char* what;
    bool savedBefore;  // the position saved before the modification
    bool last;         // left by a last read (else: previous x5, out of the rows)
  } const cases[] = {
      {"saved after, out of the rows", false, false},
      {"saved after, last read", false, true},
      {"saved before, out of the rows", true, false},
      {"saved before, last read", true, true},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
    for (int i = 0; i < round; ++i) ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1);
    const int before = c.savedBefore ? SavePosition(L"id") : -1;
    const std::string date = "2030-01-0" + std::to_string(++round);
    ASSERT_EQ(Modify({{L"dt", date}, {L"d", "7.5"}}), 1) << ErrorDump(table, &context);
    const std::vector<std::string> written = AtHand();
    EXPECT_EQ(written, Stored(written[0])) << "the record read is the row written";
    const int number = c.savedBefore ? before : SavePosition(L"id");
    if (c.last) {
      ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_LAST), 1);
    } else {
      for (int i = 0; i < 5; ++i) ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_PREVIOUS), 1);
    }
    ASSERT_EQ(Return(number), 1) << ErrorDump(table, &context);
    EXPECT_EQ(AtHand(), written);
    ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1);
    EXPECT_EQ(AtHand()[0], std::to_string(round + 1)) << "the browse goes on after the record";
  }
}

std::wstring KeyedRow(int id) {
  return std::to_wstring(id % 2) + L", 'v" + std::to_wstring(id) + L"'";
}

// An exact search along k, a few moves, k (the key browsed) modified, then
// a key change to id: the record is the one written, with its new k, and
// the browse along id goes on after it. The same with a position saved
// along k before the write and returned to after it.
TEST_F(TableWrittenRecordSavesTest, AKeyChangeAfterAModificationOfTheKeyGivesTheValuesWritten) {
  Make(L"keyed", L"k INT NOT NULL, v VARCHAR(20) NOT NULL", L", KEY k (k), KEY v (v)", KeyedRow);
  for (const bool returned : {false, true}) {
    SCOPED_TRACE(returned ? "a position returned to" : "a key change");
    CAny one;
    one.SetI8(1);
    ASSERT_EQ(Search(table, &context, L"k", one, 0, 1), 1) << ErrorDump(table, &context);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(Read(table, &context, L"k", GV_PARSE_NEXT), 1);
    const int number = returned ? SavePosition(L"k") : -1;
    const std::string id = AtHand()[0];
    ASSERT_EQ(Modify({{L"k", returned ? "60" : "50"}}), 1) << ErrorDump(table, &context);
    const std::vector<std::string> written = AtHand();
    EXPECT_EQ(written, Stored(id));
    ExpectTheRecordWritten(written, L"k", GV_PARSE_FIRST, number);
  }
}

// The browse item written in a way the driver does not tell kept (a
// trailing space the collation ignores, a part of a composite key) or
// that moves the record: a position saved before or after the write and
// returned to (from the last record), and a key change, give the values
// written.
TEST_F(TableWrittenRecordSavesTest, AModificationOfTheBrowsedItemGivesTheValuesWrittenToEverySave) {
  Make(L"alike", L"k INT NOT NULL, v VARCHAR(20) NOT NULL", L", KEY v (v), KEY kv (k, v)", KeyedRow);
  struct Case {
    const wchar_t* along;
    const wchar_t* item;  // the item written: v gets a trailing space, k becomes 7
  } const cases[] = {{L"v", L"v"}, {L"kv", L"v"}, {L"kv", L"k"}};
  enum class Save { kBefore, kAfter, kKeyChange };
  for (const Case& c : cases) {
    for (const Save save : {Save::kBefore, Save::kAfter, Save::kKeyChange}) {
      SCOPED_TRACE(Utf8Of(c.along) + " written " + Utf8Of(c.item) + ", " +
                   (save == Save::kBefore ? "saved before" : save == Save::kAfter ? "saved after" : "key change"));
      ASSERT_EQ(Read(table, &context, c.along, GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
      for (int i = 0; i < 5; ++i) ASSERT_EQ(Read(table, &context, c.along, GV_PARSE_NEXT), 1);
      const std::vector<std::string> read = AtHand();
      const std::string id = read[0];
      int number = save == Save::kBefore ? SavePosition(c.along) : -1;
      const bool space = std::wstring(c.item) == L"v";
      ASSERT_EQ(Modify({{c.item, space ? read[2] + " " : "7"}}), 1) << ErrorDump(table, &context);
      const std::vector<std::string> written = AtHand();
      EXPECT_EQ(written, Stored(id));
      if (save == Save::kAfter) number = SavePosition(c.along);
      ExpectTheRecordWritten(written, c.along, GV_PARSE_LAST, number);
    }
  }
}

std::wstring MemberRow(int id) {
  static const wchar_t* const members[] = {L"'m', 'b,m', 'm'", L"'a', 'b', 'a'", L"'z', 'x', 'z'"};
  return members[id % 3];
}

// A write that changes only items the record keeps apart from its row's
// bytes (an ENUM, a SET, a text) leaves the record's identity as it was:
// the record as read (where the browse goes on from) and the record as
// written (what a position or a key change stands for) still get a save
// each. Along each such key, the record moved before its value's rows: a
// position saved during an exact search (stopping after its matches or
// not), or after a key change that placed the browse on the record, and
// returned to at once or after a read, gives the values written, and so
// does a key change; left alone, the browse goes on from the record's old
// place.
TEST_F(TableWrittenRecordSavesTest, AWriteOfItemsKeptApartFromTheRowGivesTheValuesWrittenToEverySave) {
  Make(L"members", L"e ENUM('z','a','m') NOT NULL, s SET('x','b','m') NOT NULL, t TEXT NOT NULL",
       L", KEY e (e), KEY s (s), KEY t (t(8))", MemberRow);
  struct Along {
    const wchar_t* item;
    const char* sought;  // the value of rows 1, 4, 7 and 10
    const char* moved;   // a value before it in the key's order
  } const alongs[] = {{L"e", "a", "z"}, {L"s", "b", "x"}, {L"t", "a", ""}};
  enum class Placed { kSearchStopping, kSearch, kKeyChange };
  enum class Then { kReturnAtOnce, kReturnAfterARead, kNext };
  for (const Along& along : alongs) {
    for (const Placed placed : {Placed::kSearchStopping, Placed::kSearch, Placed::kKeyChange}) {
      for (const Then then : {Then::kReturnAtOnce, Then::kReturnAfterARead, Then::kNext}) {
        SCOPED_TRACE(Utf8Of(along.item) + ", " +
                     (placed == Placed::kSearchStopping ? "a search stopping after its matches"
                      : placed == Placed::kSearch       ? "a search"
                                                        : "a key change") +
                     (then == Then::kReturnAtOnce       ? ", returned to at once"
                      : then == Then::kReturnAfterARead ? ", returned to after a read"
                                                        : ", then next"));
        ASSERT_TRUE(Run(L"UPDATE " + database + L".members SET e = 'a', s = 'b', t = 'a' WHERE id % 3 = 1"));
        // The record: the second of the value's rows (id 4).
        if (placed == Placed::kKeyChange) {
          ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
          for (int i = 0; i < 3; ++i) ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1);
          ASSERT_EQ(Slot<int>(table, ts::kTableChangeCle, In(), along.item, 0u), 1) << ErrorDump(table, &context);
        } else {
          CAny sought;
          hostrecord::WideValue(sought, hostrecord::FromUtf8(along.sought));
          ASSERT_EQ(Search(table, &context, along.item, sought, 0, 1,
                           placed == Placed::kSearchStopping ? GV_WPF_STOP_AFTER_MATCHES : 0u),
                    1)
              << ErrorDump(table, &context);
          ASSERT_EQ(Read(table, &context, along.item, GV_PARSE_NEXT), 1);
        }
        ASSERT_EQ(AtHand()[0], "4");
        const int number = then == Then::kNext ? -1 : SavePosition(along.item);
        ASSERT_EQ(Modify({{std::wstring(along.item), along.moved}}), 1) << ErrorDump(table, &context);
        const std::vector<std::string> written = AtHand();
        EXPECT_EQ(written, Stored("4"));
        if (then == Then::kNext) {
          ASSERT_EQ(Read(table, &context, along.item, GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
          EXPECT_EQ(AtHand()[0], "7") << "the browse goes on from the record's old place";
          continue;
        }
        if (then == Then::kReturnAfterARead) {
          ASSERT_EQ(Read(table, &context, along.item, GV_PARSE_LAST), 1);
        }
        ASSERT_EQ(Return(number), 1) << ErrorDump(table, &context);
        EXPECT_EQ(AtHand(), written);
        ExpectTheRecordWritten(written, along.item, GV_PARSE_LAST, -1);
      }
    }
  }
}

std::wstring SpreadRow(int id) {
  static const wchar_t* const members[] = {L"'z'", L"'a'", L"'m'"};
  return std::to_wstring(id * 10) + L", " + members[id % 3] + L", '::" + std::to_wstring(id) + L"'";
}

// A position saved on the first record along a key, the record then
// written to a value among the other rows, and the browse moved out of its
// rows from the record's old place: the return gives the record as the
// server holds it, and the browse goes on from its new place along the key
// (an integer, a key ordered by member number, one ordered by its own
// bytes).
TEST_F(TableWrittenRecordSavesTest, AReturnAfterAWriteThatMovedTheRecordGoesOnFromItsNewPlace) {
  Make(L"spread", L"a INT NOT NULL, e ENUM('z','a','m') NOT NULL, n INET6 NOT NULL",
       L", KEY a (a), KEY e (e), KEY n (n)", SpreadRow);
  struct Case {
    const wchar_t* item;
    const char* moved;
  } const cases[] = {{L"a", "55"}, {L"e", "a"}, {L"n", "::6"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8Of(c.item));
    ASSERT_TRUE(Run(L"UPDATE " + database + L".spread SET a = 10, e = 'z', n = '::1' WHERE id = 1"));
    ASSERT_EQ(Read(table, &context, c.item, GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
    const std::string id = AtHand()[0];
    const int number = SavePosition(c.item);
    ASSERT_EQ(Modify({{c.item, c.moved}}), 1) << ErrorDump(table, &context);
    const std::vector<std::string> written = AtHand();
    EXPECT_EQ(written, Stored(id));
    ASSERT_EQ(Read(table, &context, c.item, GV_PARSE_PREVIOUS), 1) << ErrorDump(table, &context);
    ASSERT_EQ(Return(number), 1) << ErrorDump(table, &context);
    EXPECT_EQ(AtHand(), Stored(id));
    const RowList order = Client(L"SELECT id FROM " + database + L".spread ORDER BY " + c.item + L", id");
    size_t at = 0;
    while (at < order.size() && order[at][0] != id) ++at;
    ASSERT_LT(at + 1, order.size());
    ASSERT_EQ(Read(table, &context, c.item, GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
    EXPECT_EQ(AtHand()[0], order[at + 1][0]) << "the row after the record where it now stands";
    ASSERT_EQ(Read(table, &context, c.item, GV_PARSE_PREVIOUS), 1) << ErrorDump(table, &context);
    EXPECT_EQ(AtHand()[0], id);
  }
}

std::wstring StampedRow(int id) {
  static const wchar_t* const stamps[] = {L"'2024-05-01 10:00:00.123456'", L"'2024-05-01 10:00:00.123000'",
                                          L"'2024-05-01 10:00:00.000000'", L"'2024-05-01 10:00:00.123999'",
                                          L"'1999-12-31 23:59:59.999999'"};
  return stamps[id % 5];
}

// A DATETIME(6) read finer than its item holds (row 3: .123999, read as
// .123), modified along id, then a key change to its key and a move: the
// browse goes on from where the server now puts the row. Written back to
// the millisecond read, the row keeps its own value; written away and back
// to it, the row holds the host's value, and the value read first no
// longer stands for it.
TEST_F(TableWrittenRecordSavesTest, AKeyChangeAfterModificationsGoesOnFromTheRowAsStored) {
  Make(L"stamped", L"a DATETIME(6) NOT NULL", L", KEY ka (a)", StampedRow);
  const std::wstring stamped = database + L".stamped";
  struct Case {
    const char* what;
    std::vector<std::string> written;
  } const cases[] = {
      {"its millisecond written back", {"2024-05-01 10:00:00.123000"}},
      {"another value", {"2024-05-01 10:00:00.000000"}},
      {"written away and back to its millisecond",
       {"1999-12-31 23:59:59.999999", "2024-05-01 10:00:00.123000"}},
  };
  for (const Case& c : cases) {
    for (const eGV_PARSEDIRECTION direction : {GV_PARSE_PREVIOUS, GV_PARSE_NEXT}) {
      SCOPED_TRACE(std::string(c.what) + (direction == GV_PARSE_NEXT ? ", next" : ", previous"));
      ASSERT_TRUE(Run(L"UPDATE " + stamped + L" SET a = " + StampedRow(3) + L" WHERE id = 3"));
      ASSERT_EQ(Read(table, &context, L"a", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
      ASSERT_EQ(Slot<int>(table, ts::kTableChangeCle, In(), L"id", 0u), 1) << ErrorDump(table, &context);
      ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
      for (int i = 0; i < 2; ++i) ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1);
      ASSERT_EQ(AtHand()[0], "3");
      for (const std::string& value : c.written)
        ASSERT_EQ(Modify({{L"a", value}}), 1) << ErrorDump(table, &context);
      ASSERT_EQ(Slot<int>(table, ts::kTableChangeCle, In(), L"a", 0u), 1) << ErrorDump(table, &context);
      ASSERT_EQ(Read(table, &context, L"a", direction), 1) << ErrorDump(table, &context);
      const bool next = direction == GV_PARSE_NEXT;
      const RowList expected =
          Client(L"SELECT id FROM " + stamped + L" WHERE (a, id) " + (next ? L">" : L"<") +
                 L" (SELECT a, id FROM " + stamped + L" WHERE id = 3) ORDER BY a " + (next ? L"" : L"DESC") +
                 L", id " + (next ? L"" : L"DESC") + L" LIMIT 1");
      ASSERT_EQ(expected.size(), 1u);
      EXPECT_EQ(AtHand()[0], expected[0][0]);
    }
  }
}

}  // namespace
