// A modification or a delete lands on the row the host read, by raw
// IGVTable slots on the real server, checked against the server's whole
// table after each write (the row read is the row changed, every other row
// untouched): tables without a unique key whose rows differ only in a memo
// (TEXT, BLOB, ENUM, SET, INET6, UUID, JSON, a long TEXT) or in a text's
// case or trailing spaces, a table of memos only, and key parts of those
// types changed by the write; a change to another row's unique value gets
// the server's duplicate error and stores nothing.
#include <gtest/gtest.h>
#include <ov/IGVError.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "HostRecordFixture.h"

namespace {

namespace ts = ovhost::slots;
using Values = std::vector<std::pair<std::wstring, std::string>>;

// A table, the row the host reaches along `along` and what it writes over
// it (nothing: a delete).
struct Case {
  const char* label;
  std::wstring columns;           // the table's definition
  std::wstring rows;              // INSERT ... VALUES
  const wchar_t* along;           // the item browsed to reach the row
  std::vector<std::string> read;  // the row, every item as the server writes it
  Values written;
};

class TableWriteRowIdentityTest : public HostRecordFixture {
 protected:
  void TearDown() override {
    if (table != nullptr) {
      EXPECT_EQ(Close(table, &context), 1);
    }
    HostRecordFixture::TearDown();
  }
  IGVContext* In() { return static_cast<IGVContext*>(&context); }

  // The table made and opened, the browse standing on the case's row.
  void Reach(const Case& c, const std::wstring& name) {
    ASSERT_TRUE(Run(L"CREATE TABLE " + database + L"." + name + L" (" + c.columns + L")"));
    ASSERT_TRUE(Run(L"INSERT INTO " + database + L"." + name + L" VALUES " + c.rows));
    ovhost::ConnectionDescription& host = Describe(false);
    host.defaultDatabase = database;
    table = OpenTable(name, host);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(Read(table, &context, c.along, GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
    while (Outside(table, &context, c.along) == 0) {
      if (Row(table) == c.read) return;
      ASSERT_EQ(Read(table, &context, c.along, GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
    }
    FAIL() << "the row to write is not met along " << AsciiLabel(c.along);
  }
  // The case's values written over the record at hand, then modified (a
  // delete without values).
  int Write(const Case& c) {
    if (c.written.empty())
      return Slot<int>(table, ts::kTableSupprime, In(), 0L, static_cast<eGV_LOCKTYPE>(0));
    void* record = Record(table);
    if (record == nullptr) return 0;
    for (const HostItem& item : items) {
      for (const auto& [name, text] : c.written) {
        if (item.name == name) SetItem(table, record, item, text);
      }
    }
    if (Slot<int>(table, ts::kTableSetRecord, In(), record) != 1) return 0;
    return Slot<int>(table, ts::kTableModifie, In(), 0L, 0u, static_cast<eGV_LOCKTYPE>(0));
  }
  RowList Whole(const std::wstring& name) {
    return Sorted(Client(L"SELECT " + Columns() + L" FROM " + database + L"." + name));
  }
  void Drop(const std::wstring& name) {
    EXPECT_EQ(Close(table, &context), 1);
    table = nullptr;
    ASSERT_TRUE(Run(L"DROP TABLE " + database + L"." + name));
  }

  // Each case written: the server's table afterwards is the table before
  // with the row read (one of its copies) deleted, or holding the values
  // written.
  void ExpectRowReadWritten(const std::vector<Case>& cases) {
    for (size_t n = 0; n < cases.size(); ++n) {
      const Case& c = cases[n];
      SCOPED_TRACE(c.label);
      const std::wstring name = L"ri" + std::to_wstring(n);
      ASSERT_NO_FATAL_FAILURE(Reach(c, name));
      RowList expected = Whole(name);
      const auto read = std::find(expected.begin(), expected.end(), c.read);
      ASSERT_NE(read, expected.end()) << "the row read is not the server's";
      std::vector<std::string> written = *read;
      expected.erase(read);
      if (!c.written.empty()) {
        for (size_t i = 0; i < items.size(); ++i) {
          for (const auto& [item, text] : c.written) {
            if (items[i].name == item) written[i] = text;
          }
        }
        expected.push_back(written);
      }
      EXPECT_EQ(Write(c), 1) << ErrorDump(table, &context);
      EXPECT_EQ(Whole(name), Sorted(expected));
      ASSERT_NO_FATAL_FAILURE(Drop(name));
    }
  }

  IGVTable* table = nullptr;
};

const std::string kLong(70000, 'x');

// Rows equal but for a memo, the row read inserted after the one a looser
// condition finds first: each is deleted, and modified in a column that is
// no memo and in its memo.
TEST_F(TableWriteRowIdentityTest, AKeylessRowIsFoundByEveryColumnMemosToo) {
  struct Shape {
    const char* label;
    std::wstring memo;                  // the column m's type
    std::wstring first, read;           // m's values of the two rows, as SQL
    std::string readText, writtenText;  // m of the row read, and a new m, as the server writes them
  };
  const Shape shapes[] = {
      {"TEXT", L"TEXT NULL", L"'x'", L"'y'", "y", "z"},
      {"TEXT NULL read", L"TEXT NULL", L"'x'", L"NULL", hostrecord::kNull, "z"},
      {"BLOB", L"BLOB NULL", L"X'00'", L"X'0000'", "0x0000", "0x01"},
      {"ENUM", L"ENUM('p','q','r') NULL", L"'p'", L"'q'", "q", "r"},
      {"SET", L"SET('p','q','r') NULL", L"'p'", L"'p,q'", "p,q", "r"},
      {"INET6", L"INET6 NULL", L"'::1'", L"'::2'", "::2", "::3"},
      {"UUID", L"UUID NULL", L"'00000000-0000-0000-0000-000000000001'",
       L"'00000000-0000-0000-0000-000000000002'", "00000000-0000-0000-0000-000000000002",
       "00000000-0000-0000-0000-000000000003"},
      {"JSON", L"JSON NULL", L"'{\"a\":1}'", L"'{\"a\":2}'", "{\"a\":2}", "{\"a\":3}"},
      {"long TEXT, apart in its last character", L"MEDIUMTEXT NULL", L"REPEAT('x', 70000)",
       L"CONCAT(REPEAT('x', 69999), 'y')", kLong.substr(1) + "y", kLong},
      // The server's = on the column takes 'x' for 'X' and 'x ': the row is
      // found by its text, code point for code point.
      {"TEXT apart in case", L"TEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci NULL", L"'x'", L"'X'",
       "X", "Y"},
      {"TEXT apart in a trailing space", L"TEXT CHARACTER SET latin1 NULL", L"'x'", L"'x '", "x ", "y"},
  };
  std::vector<Case> cases;
  for (const Shape& s : shapes) {
    const std::wstring columns = L"a INT NULL, m " + s.memo + L", KEY ka (a)";
    const std::wstring rows = L"(1, " + s.first + L"), (1, " + s.read + L"), (2, " + s.first + L")";
    const std::vector<std::string> read = {"1", s.readText};
    cases.push_back({s.label, columns, rows, L"a", read, {}});
    cases.push_back({s.label, columns, rows, L"a", read, {{L"a", "3"}}});
    cases.push_back({s.label, columns, rows, L"a", read, {{L"m", s.writtenText}}});
  }
  // A text column that is no memo, apart in case.
  cases.push_back({"VARCHAR apart in case",
                   L"a INT NULL, v VARCHAR(8) COLLATE utf8mb4_general_ci NULL, KEY ka (a)",
                   L"(1, 'x'), (1, 'X')",
                   L"a",
                   {"1", "X"},
                   {{L"v", "y"}}});
  // Memos only: every column is compared (it was WHERE 1=1 LIMIT 1).
  const std::wstring memos = L"e ENUM('p','q') NULL, t TEXT NULL, b BLOB NULL, KEY ke (e)";
  const std::wstring memoRows = L"('p', 'x', X'01'), ('p', 'x', X'02'), ('p', 'y', X'01')";
  cases.push_back({"memos only", memos, memoRows, L"e", {"p", "y", "0x01"}, {}});
  cases.push_back({"memos only", memos, memoRows, L"e", {"p", "x", "0x02"}, {{L"t", "z"}}});
  cases.push_back({"memos only", memos, memoRows, L"e", {"p", "x", "0x02"}, {{L"e", "q"}, {L"b", "0x03"}}});
  ExpectRowReadWritten(cases);
}

// A modification that changes a key part of a memo's type finds the row by
// the part as it was read: the new value named another row (or none).
TEST_F(TableWriteRowIdentityTest, AChangedMemoKeyPartFindsTheRowByItsValueAsRead) {
  const std::vector<Case> cases = {
      {"ENUM part",
       L"a INT NOT NULL, e ENUM('p','q','r') NOT NULL, PRIMARY KEY (a, e)",
       L"(1, 'p'), (1, 'q'), (2, 'p')",
       L"a",
       {"1", "p"},
       {{L"a", "2"}, {L"e", "q"}}},
      {"ENUM part, to a value no row holds",
       L"a INT NOT NULL, e ENUM('p','q','r') NOT NULL, PRIMARY KEY (a, e)",
       L"(1, 'p'), (1, 'q')",
       L"a",
       {"1", "p"},
       {{L"e", "r"}}},
      {"INET6 part",
       L"a INT NOT NULL, i INET6 NOT NULL, PRIMARY KEY (a, i)",
       L"(1, '::1'), (1, '::2')",
       L"a",
       {"1", "::1"},
       {{L"a", "2"}, {L"i", "::2"}}},
      {"UUID part",
       L"a INT NOT NULL, u UUID NOT NULL, PRIMARY KEY (a, u)",
       L"(1, '00000000-0000-0000-0000-000000000001'), (1, '00000000-0000-0000-0000-000000000002')",
       L"a",
       {"1", "00000000-0000-0000-0000-000000000001"},
       {{L"a", "2"}, {L"u", "00000000-0000-0000-0000-000000000002"}}},
      {"BLOB prefix part",
       L"a INT NOT NULL, b BLOB NOT NULL, UNIQUE KEY kab (a, b(4))",
       L"(1, X'01'), (1, X'02')",
       L"a",
       {"1", "0x01"},
       {{L"a", "2"}, {L"b", "0x02"}}},
      {"ENUM key",
       L"e ENUM('p','q','r') NOT NULL PRIMARY KEY, v INT NULL",
       L"('p', 1), ('q', 2)",
       L"e",
       {"p", "1"},
       {{L"e", "r"}, {L"v", "3"}}},
  };
  ExpectRowReadWritten(cases);
}

// A change of a unique key of a memo's type to another row's value: the
// server's duplicate error, and the table as it was (the row holding the
// value was found, left as it was, and the write answered "modified").
TEST_F(TableWriteRowIdentityTest, AChangeToAnotherRowsUniqueValueIsADuplicate) {
  const std::vector<Case> cases = {
      {"ENUM key",
       L"e ENUM('p','q','r') NOT NULL PRIMARY KEY, v INT NULL",
       L"('p', 1), ('q', 2)",
       L"e",
       {"p", "1"},
       {{L"e", "q"}}},
      {"INET6 key",
       L"i INET6 NOT NULL PRIMARY KEY, v INT NULL",
       L"('::1', 1), ('::2', 2)",
       L"i",
       {"::1", "1"},
       {{L"i", "::2"}}},
      {"UUID key",
       L"u UUID NOT NULL PRIMARY KEY, v INT NULL",
       L"('00000000-0000-0000-0000-000000000001', 1), ('00000000-0000-0000-0000-000000000002', 2)",
       L"u",
       {"00000000-0000-0000-0000-000000000001", "1"},
       {{L"u", "00000000-0000-0000-0000-000000000002"}}},
      {"BLOB prefix key",
       L"b BLOB NOT NULL, v INT NULL, UNIQUE KEY kb (b(4))",
       L"(X'01', 1), (X'02', 2)",
       L"b",
       {"0x01", "1"},
       {{L"b", "0x02"}}},
      {"ENUM part",
       L"a INT NOT NULL, e ENUM('p','q','r') NOT NULL, PRIMARY KEY (a, e)",
       L"(1, 'p'), (1, 'q')",
       L"a",
       {"1", "p"},
       {{L"e", "q"}}},
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(c.label);
    const std::wstring name = L"rd" + std::to_wstring(n);
    ASSERT_NO_FATAL_FAILURE(Reach(c, name));
    const RowList before = Whole(name);
    EXPECT_EQ(Write(c), 0);
    EXPECT_EQ(ContextError(table, &context)->eGetErrorType(), GV_ERRORTYPE_DUPLICATE)
        << ErrorDump(table, &context);
    EXPECT_EQ(Whole(name), before);
    ASSERT_NO_FATAL_FAILURE(Drop(name));
  }
}

}  // namespace
