// Values finer than the items the driver gives their columns, through the
// host's table slots: DATETIME(6), TIMESTAMP(6) and TIME(6) with
// microseconds (read to the millisecond) and DECIMAL(65,0) past a double's
// digits (read as the nearest double). Every row reads; a browse by such a
// key meets every row once both ways over several windows, with several
// rows in one millisecond (one double) and rows equal to the microsecond;
// a modification writes only the items changed and finds the row read, a
// delete deletes it, also in a table without a unique key (the row found by
// every item as read) and by a unique key of such a column.
#include <gtest/gtest.h>
#include <ov/GVWriteParseFlags.h>
#include <ov/IGVTable.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

#include "ServerRows.h"
#include "TableSlotsFixture.h"
#include "hostvalues/AnyTypes.h"
#include "hostvalues/datetime.h"
#include "runtime/UserErrors.h"

namespace {

namespace ts = ovhost::slots;

class TableServerValueTest : public TableSlotsFixture {
 protected:
  void TearDown() override {
    if (opened != nullptr) {
      EXPECT_EQ(Close(opened, &context), 1);
    }
    TableSlotsFixture::TearDown();
  }

  // Makes `name` with `columns`, fills it with the rows of `select` and
  // opens it in place of the table open before.
  IGVTable* Make(const std::wstring& name, const std::wstring& columns, const std::wstring& select) {
    if (opened != nullptr) {
      EXPECT_EQ(Close(opened, &context), 1);
    }
    opened = nullptr;
    const std::wstring table = database + L"." + name;
    if (!Run(L"CREATE TABLE " + table + L" (" + columns + L")") || !Run(L"INSERT INTO " + table + L" " + select))
      return nullptr;
    IGVTable* made = Table(name);
    if (made == nullptr) return nullptr;
    EXPECT_EQ(Open(made, &context), 1) << ErrorDump(made, &context);
    opened = made;
    return made;
  }

  // The rows of `sql` on a session of the test's own, fields joined by '|'.
  std::vector<std::string> Server(const std::wstring& sql) {
    CGVError local;
    local.AddRef();
    CMySQLConnection& connection = Connection(Host());
    std::vector<std::string> rows;
    if (!connection.bOpen(&local)) {
      ADD_FAILURE() << AsciiLabel(local.StringDump().pszGet());
      return rows;
    }
    for (const auto& row : ServerRows(&connection, AsciiNarrow(sql))) {
      std::string joined;
      for (const std::string& field : row) joined += (joined.empty() ? "" : "|") + field;
      rows.push_back(joined);
    }
    connection.bClose(nullptr);
    return rows;
  }

  // The values of `shown` met browsing `item` from first to last (forward)
  // or from last to first.
  std::vector<std::string> Browse(IGVTable* table, const wchar_t* item, bool forward, const wchar_t* shown = L"id") {
    EXPECT_EQ(Read(table, &context, item, forward ? GV_PARSE_FIRST : GV_PARSE_LAST), 1) << ErrorDump(table, &context);
    std::vector<std::string> values;
    for (const std::wstring& value : Walk(table, &context, item, forward ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS, shown, 5000))
      values.push_back(AsciiNarrow(value));
    return values;
  }

  // The text `text` into `item` of the current record, the host's way.
  void SetText(IGVTable* table, const wchar_t* item, const wchar_t* text) {
    CGVZBRecord* record = nullptr;
    ASSERT_EQ(Slot<int>(table, ts::kTableGetRecord, static_cast<IGVContext*>(&context), &record), 1);
    IGVDataSourceDescription* description = Slot<IGVDataSourceDescription*>(table, ts::kTableGetDataSourceDescription);
    IGVItemDescription* described = description->piGVGetItem(item);
    CAny value;
    value.__SetType(KSTYPE_DSTRW, 0);
    value.m_clIntern.SetValue(text, -1);
    EXPECT_TRUE(record->vSetItemValue(described, &value, 0, nullptr));
    described->nExternalRelease();
    description->nExternalRelease();
    ovhost::ReleaseRecord(record);
  }
  int Modify(IGVTable* table) {
    return Slot<int>(table, ts::kTableModifie, static_cast<IGVContext*>(&context), 0L, 0u, static_cast<eGV_LOCKTYPE>(0));
  }
  int Delete(IGVTable* table) {
    return Slot<int>(table, ts::kTableSupprime, static_cast<IGVContext*>(&context), 0L, static_cast<eGV_LOCKTYPE>(0));
  }

  // The current record's `item` as the host reads it (NULL: an empty
  // value).
  CAny ItemValue(IGVTable* table, const wchar_t* item) {
    CAny value;
    CGVZBRecord* record = nullptr;
    if (Slot<int>(table, ts::kTableGetRecord, static_cast<IGVContext*>(&context), &record) != 1 ||
        record == nullptr)
      return value;
    IGVDataSourceDescription* description =
        Slot<IGVDataSourceDescription*>(table, ts::kTableGetDataSourceDescription);
    IGVItemDescription* described = description->piGVGetItem(item);
    EXPECT_TRUE(record->vGetItemValue(&value, described, 0, nullptr));
    described->nExternalRelease();
    description->nExternalRelease();
    ovhost::ReleaseRecord(record);
    return value;
  }
  // The 4-byte real the current record's `item` holds, in the fewest
  // digits that read back as its double ("NULL" for NULL).
  std::string ItemReal(IGVTable* table, const wchar_t* item) {
    const CAny value = ItemValue(table, item);
    double real = 0;
    if (value.bIsNull()) return "NULL";
    EXPECT_EQ(value.nGetTypeCode(), KSTYPE_R4);
    EXPECT_EQ(value.nGetREAL(&real), 0);
    return Shortest(real);
  }
  // A double in the fewest digits that read back as it, to compare with
  // the server's text of it read as a double.
  static std::string Shortest(double real) {
    char digits[40];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, real).ptr);
  }
  // The server's double of each row's FLOAT, by id: "id|value".
  std::vector<std::string> Floats(const std::wstring& table) {
    std::vector<std::string> rows;
    for (const std::string& row :
         Server(L"SELECT id, f + 0e0 FROM " + database + L"." + table + L" ORDER BY id")) {
      const size_t bar = row.find('|');
      const std::string value = row.substr(bar + 1);
      rows.push_back(row.substr(0, bar + 1) +
                     (value == "NULL" ? value : Shortest(std::strtod(value.c_str(), nullptr))));
    }
    return rows;
  }
  // The record of `id` made current by an exact search along id.
  void ReadId(IGVTable* table, int id) {
    CAny sought;
    sought.SetI4(id);
    ASSERT_EQ(Search(table, &context, L"id", sought, 0, 1), 1) << ErrorDump(table, &context);
    ASSERT_EQ(Outside(table, &context, L"id"), 0) << id;
  }

  ovhost::Context context{37, 1};
  IGVTable* opened = nullptr;
};

// FLOATs that the server prints to six digits as another float, at the
// type's limits and between: the rows of `kFloats`.
constexpr const wchar_t* kFloats =
    L"VALUES (1, 1.2345678), (2, 16777217), (3, 16777200), (4, 3.4028234663852886e38), "
    L"(5, -3.4028234663852886e38), (6, -0.4091796875), (7, 0.1), (8, 1.401298464324817e-45), (9, 1e20), "
    L"(10, NULL)";

std::vector<std::string> Reversed(const std::vector<std::string>& values) {
  return std::vector<std::string>(values.rbegin(), values.rend());
}

// 350 rows, seven in each millisecond (or double), three distinct values
// among those seven: browsed by the key, both ways, every row once in the
// server's order (key, then id); by id, every row.
TEST_F(TableServerValueTest, KeysFinerThanTheirItemsBrowseEveryRowOnceBothWays) {
  const struct {
    const wchar_t* name;
    const wchar_t* definition;
    const wchar_t* value;
  } keys[] = {
      {L"dt", L"DATETIME(6) NOT NULL",
       L"TIMESTAMP'2024-05-01 10:00:00' + INTERVAL (seq DIV 7 * 1000 + seq % 3 * 100) MICROSECOND"},
      {L"ts", L"TIMESTAMP(6) NOT NULL DEFAULT CURRENT_TIMESTAMP(6)",
       L"TIMESTAMP'2024-05-01 10:00:00' + INTERVAL (seq DIV 7 * 1000 + seq % 3 * 100) MICROSECOND"},
      {L"tm", L"TIME(6) NOT NULL", L"SEC_TO_TIME((CAST(seq DIV 7 * 1000 + seq % 3 * 100 AS SIGNED) - 20000) * 0.000001)"},
      {L"de", L"DECIMAL(65,0) NOT NULL",
       L"CAST(CONCAT('1', REPEAT('0', 40), LPAD(seq DIV 7 * 1000 + seq % 3, 8, '0')) AS DECIMAL(65,0))"},
  };
  std::vector<std::string> byId;
  for (int id = 1; id <= 350; ++id) byId.push_back(std::to_string(id));
  for (const auto& key : keys) {
    SCOPED_TRACE(AsciiNarrow(key.name));
    IGVTable* table = Make(key.name, L"id INT NOT NULL PRIMARY KEY, k " + std::wstring(key.definition) + L", KEY (k)",
                           L"SELECT seq, " + std::wstring(key.value) + L" FROM " + database + L".seq_1_to_350");
    ASSERT_NE(table, nullptr);
    const std::vector<std::string> ordered =
        Server(L"SELECT id FROM " + database + L"." + key.name + L" ORDER BY k, id");
    ASSERT_EQ(ordered.size(), 350u);
    EXPECT_EQ(Browse(table, L"k", true), ordered);
    EXPECT_EQ(Browse(table, L"k", false), Reversed(ordered));
    EXPECT_EQ(Browse(table, L"id", true), byId);
    EXPECT_EQ(Browse(table, L"id", false), Reversed(byId));
  }
}

// Composite keys with a FLOAT, DOUBLE or finer part, first or later: the
// server prints a FLOAT to six digits (2^-10 as 0.000976562, which is
// another float; 0.3 and the next float both as 0.3), so only its own value
// bounds the next window. 300 rows, several windows: browsed by the key
// both ways, every row once in the server's order (key, then id), and the
// browse ends.
TEST_F(TableServerValueTest, CompositeKeysWithARealOrFinerPartBrowseEveryRowOnceBothWays) {
  const struct {
    const wchar_t* name;
    const wchar_t* columns;  // beside id
    const wchar_t* key;      // its parts
    const wchar_t* values;   // of the columns, for row `seq`
  } tables[] = {
      {L"fc", L"f FLOAT NOT NULL, b INT NOT NULL", L"f, b", L"IF(seq <= 150, POW(2, -10), 0.3), seq % 3"},
      {L"fa", L"f FLOAT NOT NULL, b INT NOT NULL", L"f, b",
       L"ELT(seq % 4 + 1, POW(2, -10), 0.000976562, 0.3, 0.30000004), seq % 2"},
      {L"nf", L"n INT NOT NULL, f FLOAT NULL", L"n, f",
       L"seq % 2, ELT(seq % 5 + 1, POW(2, -10), 0.000976562, 0.3, 0.30000004, NULL)"},
      {L"dn", L"d DOUBLE NOT NULL, n INT NOT NULL", L"d, n",
       L"ELT(seq % 3 + 1, 0.1e0 + 0.2e0, 0.3e0, 1e0 / 3e0), seq % 2"},
      {L"nt", L"n INT NOT NULL, at DATETIME(6) NOT NULL", L"n, at",
       L"seq % 2, TIMESTAMP'2024-05-01 10:00:00' + INTERVAL (seq % 7 * 100) MICROSECOND"},
      {L"ne", L"n INT NOT NULL, de DECIMAL(65,0) NOT NULL", L"n, de",
       L"seq % 2, CAST(CONCAT('1', REPEAT('0', 40), seq % 7) AS DECIMAL(65,0))"},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(AsciiNarrow(t.name));
    IGVTable* table = Make(t.name,
                           L"id INT NOT NULL PRIMARY KEY, " + std::wstring(t.columns) + L", KEY kx (" + t.key + L")",
                           L"SELECT seq, " + std::wstring(t.values) + L" FROM " + database + L".seq_1_to_300");
    ASSERT_NE(table, nullptr);
    const std::vector<std::string> ordered =
        Server(L"SELECT id FROM " + database + L"." + t.name + L" ORDER BY " + t.key + L", id");
    ASSERT_EQ(ordered.size(), 300u);
    EXPECT_EQ(Browse(table, L"kx", true), ordered);
    EXPECT_EQ(Browse(table, L"kx", false), Reversed(ordered));
  }
}

// The rows an application framework writes (a DATETIME(6) defaulting to
// the current time): each read, its time to the millisecond; browsed by
// id and by the time both ways; a modification of another item writes
// that item alone, the microseconds kept.
TEST_F(TableServerValueTest, MicrosecondsFromADefaultReadToTheMillisecondAndStay) {
  IGVTable* table = Make(L"ev",
                         L"id INT PRIMARY KEY, what VARCHAR(20), at DATETIME(6) NOT NULL DEFAULT CURRENT_TIMESTAMP(6), "
                         L"KEY (at)",
                         L"(id, what, at) VALUES (1, 'open', '2024-05-01 10:00:00.123456'), "
                         L"(2, 'read', '2024-05-01 10:00:00.123457'), (3, 'close', '2024-05-01 10:00:00.123401')");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Value(table, &context, L"at"), L"20240501100000123");
  const std::vector<std::string> ids = {"1", "2", "3"};
  EXPECT_EQ(Browse(table, L"id", true), ids);
  EXPECT_EQ(Browse(table, L"id", false), Reversed(ids));
  EXPECT_EQ(Browse(table, L"at", true), (std::vector<std::string>{"3", "1", "2"}));
  EXPECT_EQ(Browse(table, L"at", false), (std::vector<std::string>{"2", "1", "3"}));
  ASSERT_EQ(Read(table, &context, L"at", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
  SetText(table, L"what", L"shut");
  ASSERT_EQ(Modify(table), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Server(L"SELECT id, what, at FROM " + database + L".ev ORDER BY id"),
            (std::vector<std::string>{"1|open|2024-05-01 10:00:00.123456", "2|read|2024-05-01 10:00:00.123457",
                                      "3|shut|2024-05-01 10:00:00.123401"}));
}

// Rows that differ only past what their items hold: a modification finds
// the row read (by every item as read, without a unique key; by a unique
// key of such a column) and writes the item changed alone; a delete then
// deletes that row.
TEST_F(TableServerValueTest, WritesFindTheRowReadByItsOwnValues) {
  const struct {
    const wchar_t* name;
    const wchar_t* columns;
    const wchar_t* rows;
    const wchar_t* item;  // the browse item
  } tables[] = {
      {L"nk", L"n INT NOT NULL, at DATETIME(6) NOT NULL, de DECIMAL(65,0) NOT NULL, v VARCHAR(5) NOT NULL, KEY (n)",
       L"VALUES (1, '2024-05-01 10:00:00.000100', 100000000000000000000000000000000000000001, 'a'), "
       L"(1, '2024-05-01 10:00:00.000200', 100000000000000000000000000000000000000001, 'a'), "
       L"(1, '2024-05-01 10:00:00.000100', 100000000000000000000000000000000000000002, 'a')",
       L"n"},
      {L"uk", L"n INT NOT NULL, at DATETIME(6) NOT NULL PRIMARY KEY, de DECIMAL(65,0) NOT NULL, v VARCHAR(5) NOT NULL",
       L"VALUES (1, '2024-05-01 10:00:00.000300', 1, 'a'), (1, '2024-05-01 10:00:00.000100', 1, 'a'), "
       L"(1, '2024-05-01 10:00:00.000200', 1, 'a')",
       L"at"},
      {L"ud", L"n INT NOT NULL, at DATETIME NOT NULL, de DECIMAL(65,0) NOT NULL PRIMARY KEY, v VARCHAR(5) NOT NULL",
       L"VALUES (1, '2024-05-01', 100000000000000000000000000000000000000002, 'a'), "
       L"(1, '2024-05-01', 100000000000000000000000000000000000000001, 'a'), "
       L"(1, '2024-05-01', 100000000000000000000000000000000000000003, 'a')",
       L"de"},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(AsciiNarrow(t.name));
    IGVTable* table = Make(t.name, t.columns, t.rows);
    ASSERT_NE(table, nullptr);
    const std::wstring from = L" FROM " + database + L"." + t.name;
    const std::vector<std::string> before = Server(L"SELECT at, de" + from + L" ORDER BY at, de");
    // The second row along the item: its window's bound and its row.
    ASSERT_EQ(Read(table, &context, t.item, GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
    ASSERT_EQ(Read(table, &context, t.item, GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
    SetText(table, L"v", L"b");
    ASSERT_EQ(Modify(table), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Server(L"SELECT COUNT(*)" + from + L" WHERE v = 'b'"), std::vector<std::string>{"1"});
    EXPECT_EQ(Server(L"SELECT at, de" + from + L" ORDER BY at, de"), before);
    const std::vector<std::string> modified = Server(L"SELECT at, de" + from + L" WHERE v = 'b'");
    ASSERT_EQ(Delete(table), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Server(L"SELECT COUNT(*)" + from), std::vector<std::string>{"2"});
    EXPECT_EQ(Server(L"SELECT at, de" + from + L" WHERE v = 'b'"), std::vector<std::string>{});
    // The rows left are the others.
    std::vector<std::string> left = before;
    ASSERT_EQ(modified.size(), 1u);
    left.erase(std::find(left.begin(), left.end(), modified[0]));
    EXPECT_EQ(Server(L"SELECT at, de" + from + L" ORDER BY at, de"), left);
  }
}

// Rows that differ only in a FLOAT or DOUBLE past what the server prints of
// it (2^-10 and 0.000976562, 0.3 and the next float), or whose FLOAT prints
// as a shorter decimal than its value (0.1): a modification finds the row
// read, by every item as read without a unique key, by a unique key of a
// real column, by every item where the unique key is NULL in the row; a
// delete then deletes that row. Modified again after the host wrote its
// real, and deleted after that, the row is the one the host's value made.
TEST_F(TableServerValueTest, WritesFindTheRowReadByItsOwnRealValues) {
  const struct {
    const wchar_t* name;
    const wchar_t* columns;
    const wchar_t* rows;
    const wchar_t* item;   // the browse item
    const wchar_t* shown;  // the columns compared
  } tables[] = {
      {L"np", L"f FLOAT, v VARCHAR(5)", L"VALUES (0.1, 'a')", L"", L"f, v"},
      {L"fk", L"n INT NOT NULL, f FLOAT NOT NULL, d DOUBLE NOT NULL, v VARCHAR(5) NOT NULL, KEY (n)",
       L"VALUES (1, POW(2, -10), 0.1e0, 'a'), (1, 0.000976562, 0.1e0, 'a'), (1, 0.3, 0.1e0 + 0.2e0, 'a'), "
       L"(1, 0.30000004, 0.3e0, 'a')",
       L"n", L"n, f, d, v"},
      {L"fu", L"n INT NOT NULL, f FLOAT NOT NULL PRIMARY KEY, v VARCHAR(5) NOT NULL",
       L"VALUES (1, 0.30000004, 'a'), (1, POW(2, -10), 'a'), (1, 0.3, 'a'), (1, 0.000976562, 'a')", L"f", L"f, v"},
      {L"fd", L"n INT NOT NULL, f FLOAT(7,4) NOT NULL, d DOUBLE(10,2) NOT NULL, v VARCHAR(5) NOT NULL",
       L"VALUES (1, 0.3, 0.1, 'a'), (1, 0.7, 5.55, 'a')", L"", L"f, d, v"},
      {L"nu", L"u INT NULL, f FLOAT NOT NULL, v VARCHAR(5) NOT NULL, UNIQUE KEY (u)",
       L"VALUES (NULL, 0.3, 'a'), (NULL, 0.1, 'a'), (5, 0.1, 'a')", L"u", L"u, f, v"},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(AsciiNarrow(t.name));
    IGVTable* table = Make(t.name, t.columns, t.rows);
    ASSERT_NE(table, nullptr);
    const std::wstring from = L" FROM " + database + L"." + t.name;
    const std::wstring all = L"SELECT " + std::wstring(t.shown) + L", f + 0e0" + from + L" ORDER BY 1, 2, 3";
    const std::vector<std::string> before = Server(all);
    const wchar_t* item = t.item[0] != 0 ? t.item : nullptr;
    const bool several = before.size() > 1;
    ASSERT_EQ(Read(table, &context, item, GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
    if (several) {
      ASSERT_EQ(Read(table, &context, item, GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
    }
    SetText(table, L"v", L"b");
    ASSERT_EQ(Modify(table), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Server(L"SELECT COUNT(*)" + from + L" WHERE v = 'b'"), std::vector<std::string>{"1"});
    const std::vector<std::string> modified = Server(L"SELECT " + std::wstring(t.shown) + L", f + 0e0" + from +
                                                     L" WHERE v = 'b'");
    ASSERT_EQ(modified.size(), 1u);
    // The host's own real written, then another item: the row is found
    // by the value the server made of the host's.
    SetText(table, L"f", L"0.7");
    ASSERT_EQ(Modify(table), 1) << ErrorDump(table, &context);
    SetText(table, L"v", L"c");
    ASSERT_EQ(Modify(table), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Server(L"SELECT COUNT(*)" + from + L" WHERE v = 'c' AND f = CAST(0.7 AS FLOAT)"),
              std::vector<std::string>{"1"});
    ASSERT_EQ(Delete(table), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Server(L"SELECT COUNT(*)" + from + L" WHERE v <> 'a'"), std::vector<std::string>{"0"});
    // The rows left are the others, as they were.
    std::vector<std::string> left = before;
    std::string read = modified[0];
    const size_t v = read.rfind("|b|");
    ASSERT_NE(v, std::string::npos);
    read.replace(v, 3, "|a|");
    const auto at = std::find(left.begin(), left.end(), read);
    ASSERT_NE(at, left.end()) << read;
    left.erase(at);
    EXPECT_EQ(Server(all), left);
  }
}

// A delete or a modification that the server applies to no row (another
// session deleted it) fails with user error 13; the record stays.
TEST_F(TableServerValueTest, AWriteThatReachesNoRowFails) {
  IGVTable* table = Make(L"gone", L"id INT PRIMARY KEY, f FLOAT NOT NULL, v VARCHAR(5)", L"VALUES (1, 0.5, 'a')");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
  ASSERT_TRUE(Run(L"DELETE FROM " + database + L".gone"));
  EXPECT_EQ(Delete(table), 0);
  EXPECT_EQ(ContextError(table, &context)->nGetUserErrorCode(), kUserErrorRecordNotFound) << ErrorDump(table, &context);
  EXPECT_EQ(ContextError(table, &context)->eGetErrorType(), GV_ERRORTYPE_NOROWCHANGED);
  SetText(table, L"v", L"b");
  EXPECT_EQ(Modify(table), 0);
  EXPECT_EQ(ContextError(table, &context)->nGetUserErrorCode(), kUserErrorRecordNotFound) << ErrorDump(table, &context);
}

// A search for the millisecond the row at hand holds more finely: the
// host's value is sought (the rows holding .123000), not the row's own
// (.123456), from the first match and from the last, whichever row the
// browse stands on.
TEST_F(TableServerValueTest, ASearchSeeksTheHostsValueNotTheRowAtHands) {
  IGVTable* table = Make(L"sv", L"id INT PRIMARY KEY, at DATETIME(6) NOT NULL, KEY (at)",
                         L"VALUES (1, '2024-05-01 10:00:00.123456'), (2, '2024-05-01 10:00:00.123999'), "
                         L"(3, '2024-05-01 10:00:00.123000'), (4, '2024-05-01 10:00:00.123000'), "
                         L"(5, '2024-05-01 10:00:00.124000')");
  ASSERT_NE(table, nullptr);
  CDateTime moment{};
  moment.m_wAnnee = 2024;
  moment.m_byMois = 5;
  moment.m_byJour = 1;
  moment.m_nMilliJour = 10 * 3600 * 1000 + 123;
  CAny sought;
  sought.SetDATETIME(&moment);
  // The browse stands on row 1 (.123456) or row 2 (.123999).
  for (const int standing : {1, 2}) {
    for (const int forward : {1, 0}) {
      SCOPED_TRACE("on id " + std::to_string(standing) + (forward ? ", forward" : ", back"));
      ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
      if (standing == 2) {
        ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
      }
      ASSERT_EQ(Search(table, &context, L"at", sought, 0, forward, GV_WPF_STOP_AFTER_MATCHES), 1)
          << ErrorDump(table, &context);
      std::vector<std::string> met;
      for (const std::wstring& id :
           Walk(table, &context, L"at", forward ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS, L"id", 10))
        met.push_back(AsciiNarrow(id));
      EXPECT_EQ(met, forward ? (std::vector<std::string>{"3", "4"}) : (std::vector<std::string>{"4", "3"}));
    }
  }
}

// A filter's bounds and a search's value are the host's own: read while
// the row at hand holds .123456, a bound of .123 is .123 on the server (the
// rows of .123000), not that row's value, which its item reads as .123.
TEST_F(TableServerValueTest, TheHostsOwnValuesAreNotTheRowsAtHand) {
  IGVTable* table = Make(L"fv", L"id INT PRIMARY KEY, at DATETIME(6) NOT NULL, KEY (at)",
                         L"VALUES (1, '2024-05-01 10:00:00.123456'), (2, '2024-05-01 10:00:00.123000'), "
                         L"(3, '2024-05-01 10:00:00.122000'), (4, '2024-05-01 10:00:00.124000')");
  ASSERT_NE(table, nullptr);
  auto at = [](int milliseconds) {
    CDateTime moment;
    moment.Set(2024, 5, 1, 10, 0, 0, milliseconds);
    CAny value;
    value.SetDATETIME(moment);
    return value;
  };
  const struct {
    int from;
    int to;
    std::vector<std::string> ids;
  } filters[] = {{123, 123, {"2"}}, {122, 123, {"3", "2"}}, {123, 124, {"2", "1", "4"}}};
  for (const auto& f : filters) {
    SCOPED_TRACE(f.from);
    ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
    const CAny from = at(f.from), to = at(f.to);
    ASSERT_EQ(Slot<int>(table, ts::kTableFiltreByItem, static_cast<IGVContext*>(&context), L"at", &from, 1, &to, 1,
                        static_cast<ISQLParserInformation*>(nullptr)),
              1)
        << ErrorDump(table, &context);
    EXPECT_EQ(Browse(table, L"at", true), f.ids);
    ASSERT_EQ(Slot<int>(table, ts::kTableDesactiveFiltre, static_cast<IGVContext*>(&context), L"at", 0u), 1);
  }
}

// A FLOAT's item holds the row's float (a 4-byte real holds every FLOAT),
// not the float of the six digits the server prints: every row read, first
// to last and back, is the server's double of its column.
TEST_F(TableServerValueTest, AFloatItemHoldsTheRowsOwnFloat) {
  IGVTable* table = Make(L"fr", L"id INT PRIMARY KEY, f FLOAT NULL, KEY (f)", kFloats);
  ASSERT_NE(table, nullptr);
  const std::vector<std::string> server = Floats(L"fr");
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "first to last" : "last to first");
    std::vector<std::string> read;
    ASSERT_EQ(Read(table, &context, L"id", forward ? GV_PARSE_FIRST : GV_PARSE_LAST), 1)
        << ErrorDump(table, &context);
    while (Outside(table, &context, L"id") == 0 && read.size() < 20) {
      read.push_back(AsciiNarrow(Value(table, &context, L"id")) + "|" + ItemReal(table, L"f"));
      ASSERT_EQ(Read(table, &context, L"id", forward ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS), 1)
          << ErrorDump(table, &context);
    }
    EXPECT_EQ(read, forward ? server : Reversed(server));
  }
}

// The text the row shows, set into its FLOAT item, writes the float that
// text reads as (six digits are another float than the row's: the row
// changes), and the row's own float goes back, the largest too (the
// server's text of it as a double: the host's text of a float reads
// through a double, which 3.4028235e38 is past); a text that reads as the
// row's float leaves it. Each time the row written is the
// row read, every other row as it was, and the item reads the server's
// value.
TEST_F(TableServerValueTest, AFloatItemSetToAShownTextWritesThatText) {
  IGVTable* table = Make(L"fw", L"id INT PRIMARY KEY, f FLOAT NULL, KEY (f)", kFloats);
  ASSERT_NE(table, nullptr);
  const struct {
    int id;
    const wchar_t* text;
  } writes[] = {
      {1, L"1.23457"},
      {2, L"16777200"},
      {3, L"16777217"},
      {4, L"0"},
      {4, L"3.4028234663852886e38"},
      {5, L"0"},
      {5, L"-3.4028234663852886e38"},
      {6, L"-0.4091797"},
      {7, L"0.1"},
      {8, L"1.4e-45"},
      {9, L"1e20"},
      {10, L"0.3"},
      {1, L"1.2345678"},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(std::to_string(w.id) + " = " + AsciiNarrow(w.text));
    std::vector<std::string> expected = Floats(L"fw");
    const std::vector<std::string> cast =
        Server(L"SELECT CAST(" + std::wstring(w.text) + L" AS FLOAT) + 0e0");
    ASSERT_EQ(cast.size(), 1u);
    expected[static_cast<size_t>(w.id - 1)] =
        std::to_string(w.id) + "|" + Shortest(std::strtod(cast[0].c_str(), nullptr));
    ReadId(table, w.id);
    SetText(table, L"f", w.text);
    ASSERT_EQ(Modify(table), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Floats(L"fw"), expected);
    ReadId(table, w.id);
    EXPECT_EQ(std::to_string(w.id) + "|" + ItemReal(table, L"f"), expected[static_cast<size_t>(w.id - 1)]);
  }
}

// A search along a FLOAT for the float a row's item holds finds the rows
// that hold it, as the server's = of the column with that row's finds
// them: exact from the first match and from the last, stopping after the
// matches.
TEST_F(TableServerValueTest, ASearchForAFloatItemsValueFindsItsRows) {
  IGVTable* table = Make(L"fs", L"id INT PRIMARY KEY, f FLOAT NULL, KEY (f)",
                         std::wstring(kFloats) + L", (11, 1.2345678), (12, 0.1), (13, 0.10000001)");
  ASSERT_NE(table, nullptr);
  for (int id = 1; id <= 13; ++id) {
    if (id == 10) continue;
    SCOPED_TRACE(id);
    ReadId(table, id);
    const CAny sought = ItemValue(table, L"f");
    const std::wstring same = L" FROM " + database + L".fs WHERE f = (SELECT f FROM " + database +
                              L".fs WHERE id = " + std::to_wstring(id) + L") ORDER BY f, id";
    const std::vector<std::string> rows = Server(L"SELECT id" + same);
    ASSERT_FALSE(rows.empty());
    for (const int forward : {1, 0}) {
      ASSERT_EQ(Search(table, &context, L"f", sought, 0, forward, GV_WPF_STOP_AFTER_MATCHES), 1)
          << ErrorDump(table, &context);
      std::vector<std::string> met;
      for (const std::wstring& found :
           Walk(table, &context, L"f", forward ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS, L"id", 20))
        met.push_back(AsciiNarrow(found));
      EXPECT_EQ(met, forward ? rows : Reversed(rows));
    }
  }
}

}  // namespace
