// Tables whose UNIQUE keys have a part that can be NULL, browsed, searched
// and filtered through the host's table slots in windows of four rows: the
// server lets any number of rows hold NULL in such a key, so the key never
// tells those rows apart. Each group of NULLs, larger than a window, is met
// whole and every row once, both ways, with a primary key, without one, and
// where the key shares a column with a primary key of two columns: the key's
// values come in the server's ORDER BY of the key, the rows are the
// server's, and the matches of a search or a filter are the server's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HostRecordFixture.h"

namespace {

namespace ts = ovhost::slots;

// A table made by `create` (after its name) and filled by `fill` (a SELECT
// of its columns from `seq`), and one of its keys with its server order.
struct NullableUniqueCase {
  const char* label;
  const wchar_t* name;
  const wchar_t* create;
  const wchar_t* fill;
  const wchar_t* key;    // the host's item of the key
  const wchar_t* order;  // the key's parts, for the server's ORDER BY
};

const NullableUniqueCase kCases[] = {
    // Three rows in four hold NULL: the group spans many windows.
    {"one nullable unique column, no primary key", L"nu1", L"(c1 INT NULL UNIQUE, c2 TEXT NULL)",
     L"SELECT IF(seq <= 150, NULL, seq), CONCAT('t', seq % 7) FROM seq_1_to_200", L"c1", L"c1"},
    {"one nullable unique column, primary key", L"nu2",
     L"(id INT NOT NULL PRIMARY KEY, c1 INT NULL UNIQUE, c2 TEXT NULL)",
     L"SELECT seq, IF(seq % 4 = 0, seq, NULL), 't' FROM seq_1_to_200", L"c1", L"c1"},
    // A composite unique key without a primary key: (x, NULL) a hundred
    // times beside (x, u).
    {"composite unique key with a nullable part, no primary key", L"nu3",
     L"(c VARCHAR(4) NOT NULL, u INT NULL, pad VARCHAR(8) NULL, UNIQUE KEY kcu (c, u))",
     L"SELECT IF(seq <= 150, 'x', 'y'), IF(seq % 3 = 0, seq, NULL), CONCAT('p', seq % 5) FROM seq_1_to_250",
     L"kcu", L"c, u"},
    // The unique key's second part is the primary key's first.
    {"unique key sharing a column with a two-column primary key", L"nu4",
     L"(c INT NOT NULL, p INT NOT NULL, a INT NULL, pad VARCHAR(8) NULL, PRIMARY KEY (c, p), UNIQUE KEY kac "
     L"(a, c))",
     L"SELECT seq % 3, seq, IF(seq <= 250, NULL, seq), 'p' FROM seq_1_to_300", L"kac", L"a, c"},
};

class TableNullableUniqueTest : public HostRecordFixture {
 protected:
  void TearDown() override {
    if (table != nullptr) {
      EXPECT_EQ(Close(table, &context), 1);
    }
    HostRecordFixture::TearDown();
  }

  // The case's table, made again and opened with windows of four rows.
  void Make(const NullableUniqueCase& c) {
    if (table != nullptr) {
      EXPECT_EQ(Close(table, &context), 1);
    }
    table = nullptr;
    ASSERT_TRUE(Run(L"DROP TABLE IF EXISTS " + database + L"." + c.name));
    ASSERT_TRUE(Run(L"CREATE TABLE " + database + L"." + c.name + L" " + c.create));
    std::wstring fill = c.fill;
    fill.insert(fill.find(L"seq_1_to_"), database + L".");
    ASSERT_TRUE(Run(L"INSERT INTO " + database + L"." + c.name + L" " + fill));
    ovhost::ConnectionDescription& host = Describe(false, L"OV Cache Size=4;");
    host.defaultDatabase = database;
    table = OpenTable(c.name, host);
    ASSERT_NE(table, nullptr);
  }

  // The server's rows that `where` selects, in the key's order (both ways).
  RowList Server(const NullableUniqueCase& c, const std::wstring& where, bool backward) {
    std::wstring order;
    for (std::wstring rest = c.order; !rest.empty();) {
      const size_t comma = rest.find(L',');
      order += (order.empty() ? L"" : L", ") + rest.substr(0, comma) + (backward ? L" DESC" : L"");
      rest = comma == std::wstring::npos ? L"" : rest.substr(comma + 2);
    }
    return Client(L"SELECT " + Columns() + L" FROM " + database + L"." + c.name +
                  (where.empty() ? L"" : L" WHERE ") + where + L" ORDER BY " + order);
  }

  // The key's values of each row, in the rows' order.
  RowList KeyValues(const NullableUniqueCase& c, const RowList& rows) const {
    std::vector<size_t> parts;
    for (std::wstring rest = c.order; !rest.empty();) {
      const size_t comma = rest.find(L',');
      const std::wstring name = rest.substr(0, comma);
      for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].name == name) parts.push_back(i);
      }
      rest = comma == std::wstring::npos ? L"" : rest.substr(comma + 2);
    }
    RowList values;
    for (const auto& row : rows) {
      std::vector<std::string> key;
      for (size_t part : parts) key.push_back(row[part]);
      values.push_back(key);
    }
    return values;
  }

  // Rows met from the record at hand moving by `step`, until out of the
  // rows (or, with `foundOnly`, past the matches), at most `limit`.
  RowList Walk(const wchar_t* item, eGV_PARSEDIRECTION step, bool foundOnly, size_t limit = 2000) {
    RowList rows;
    while (Outside(table, &context, item) == 0 && rows.size() < limit) {
      if (foundOnly) {
        int found = 0;
        EXPECT_EQ(Slot<int>(table, ts::kTableEvalZTrouve, static_cast<IGVContext*>(&context), item, &found,
                            static_cast<int*>(nullptr)),
                  1);
        if (found != 1) break;
      }
      rows.push_back(Row(table));
      EXPECT_EQ(Read(table, &context, item, step), 1) << ErrorDump(table, &context);
    }
    return rows;
  }

  // The rows met, checked against the server's: the key's values in the
  // server's order, and each of the server's rows once.
  void ExpectServerRows(const NullableUniqueCase& c, const RowList& met, const RowList& server) {
    EXPECT_EQ(met.size(), server.size());
    EXPECT_EQ(KeyValues(c, met), KeyValues(c, server));
    EXPECT_EQ(Sorted(met), Sorted(server));
  }

  // The host's value of `text` for the integer item `name` (as ItemText
  // writes it), or (`upto` not -1) the first `upto` bytes of the item's
  // bytes, a composite key's first part.
  CAny HostValue(const std::wstring& name, const std::string& text, int upto = -1) const {
    CAny value;
    for (const hostrecord::HostItem& item : items) {
      if (item.name != name) continue;
      if (text == hostrecord::kNull) {
        value.SetI4(0);
        value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
        return value;
      }
      if (upto < 0) {
        value.SetI4(std::stoi(text));
        return value;
      }
      std::vector<uint8_t> bytes(static_cast<size_t>(item.size));
      EncodeItem(bytes.data(), item, text);
      value.SetBIN(bytes.data(), upto);
    }
    return value;
  }

  IGVTable* table = nullptr;
};

TEST_F(TableNullableUniqueTest, ABrowseMeetsEveryRowOfTheNullGroupsOnceBothWays) {
  for (const NullableUniqueCase& c : kCases) {
    SCOPED_TRACE(c.label);
    ASSERT_NO_FATAL_FAILURE(Make(c));
    for (const bool backward : {false, true}) {
      SCOPED_TRACE(backward ? "backward" : "forward");
      ASSERT_EQ(Read(table, &context, c.key, backward ? GV_PARSE_LAST : GV_PARSE_FIRST), 1)
          << ErrorDump(table, &context);
      ExpectServerRows(c, Walk(c.key, backward ? GV_PARSE_PREVIOUS : GV_PARSE_NEXT, false),
                       Server(c, L"", backward));
    }
  }
}

// Searches exact and generic on the keys: from the first match forward and
// from the last backward, the server's matches, the NULL groups whole.
TEST_F(TableNullableUniqueTest, ASearchFindsEveryMatchOfTheNullGroupsOnceBothWays) {
  const struct {
    size_t table;  // in kCases
    const char* label;
    std::wstring item;  // the item whose value is sought ("" : the key's first part, generic)
    std::string value;
    std::wstring where;  // the server's matches
  } searches[] = {
      {0, "NULL, no primary key", L"c1", kNull, L"c1 IS NULL"},
      {0, "a value, no primary key", L"c1", "160", L"c1 = 160"},
      {1, "NULL, primary key", L"c1", kNull, L"c1 IS NULL"},
      {2, "first part of the composite key, no primary key", L"c", "x", L"c = 'x'"},
      {3, "first part of the key beside a two-column primary key", L"a", "260", L"a = 260"},
  };
  for (const auto& s : searches) {
    const NullableUniqueCase& c = kCases[s.table];
    SCOPED_TRACE(s.label);
    ASSERT_NO_FATAL_FAILURE(Make(c));
    const bool composite = std::wstring(c.key) != s.item;
    int upto = -1;
    if (composite) {
      // A text part's characters, without the rest of its item.
      for (const HostItem& item : items) {
        if (item.name != s.item) continue;
        upto = item.size;
        if (item.type == GV_IT_TEXTE || item.type == GV_IT_UNICODE)
          upto = static_cast<int>(s.value.size()) * (item.type == GV_IT_UNICODE ? 2 : 1);
      }
    }
    const CAny value = HostValue(s.item, s.value, upto);
    for (const bool backward : {false, true}) {
      SCOPED_TRACE(backward ? "backward" : "forward");
      ASSERT_EQ(Search(table, &context, c.key, value, composite ? 1 : 0, backward ? 0 : 1), 1)
          << ErrorDump(table, &context);
      ExpectServerRows(c, Walk(c.key, backward ? GV_PARSE_PREVIOUS : GV_PARSE_NEXT, true),
                       Server(c, s.where, backward));
    }
  }
}

// A filter on the key's first part, browsed along the key both ways: the
// rows the server's condition selects, the NULL groups whole.
TEST_F(TableNullableUniqueTest, AFilterKeepsTheNullGroupsWhole) {
  const struct {
    size_t table;
    const wchar_t* item;  // filtered
    std::string low, high;
    std::wstring where;
  } filters[] = {
      {2, L"c", "x", "x", L"c = 'x'"},
  };
  for (const auto& f : filters) {
    const NullableUniqueCase& c = kCases[f.table];
    SCOPED_TRACE(c.label);
    ASSERT_NO_FATAL_FAILURE(Make(c));
    // Bounds of the key's first part: a text's characters alone.
    int upto = -1;
    for (const HostItem& item : items) {
      if (item.name == f.item && (item.type == GV_IT_TEXTE || item.type == GV_IT_UNICODE))
        upto = static_cast<int>(f.low.size()) * (item.type == GV_IT_UNICODE ? 2 : 1);
    }
    const CAny low = HostValue(f.item, f.low, upto);
    const CAny high = HostValue(f.item, f.high, upto);
    ASSERT_EQ(Slot<int>(table, ts::kTableFiltreByItem, static_cast<IGVContext*>(&context), c.key, &low, 1,
                        &high, 1, static_cast<ISQLParserInformation*>(nullptr)),
              1)
        << ErrorDump(table, &context);
    for (const bool backward : {false, true}) {
      SCOPED_TRACE(backward ? "backward" : "forward");
      ASSERT_EQ(Read(table, &context, c.key, backward ? GV_PARSE_LAST : GV_PARSE_FIRST), 1)
          << ErrorDump(table, &context);
      ExpectServerRows(c, Walk(c.key, backward ? GV_PARSE_PREVIOUS : GV_PARSE_NEXT, false),
                       Server(c, f.where, backward));
    }
  }
}

}  // namespace
