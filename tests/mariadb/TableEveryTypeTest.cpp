// Every column type the driver maps, through the host's table on the real
// server by raw IGVTable slots and raw record bytes, each value compared
// with what the client library itself reads:
// - a table of rows of typical values, each type's limits, empty values and
//   NULLs, read first to last and last to first along its identifier, then
//   the rows added through the record into a second table and one of them
//   modified, the stored rows read back by the client; one table per type,
//   and one table with a column of every type;
// - keys whose order or comparison is the server's own (ENUM, SET, TIME
//   below zero and past 24 hours, texts in case-insensitive collations,
//   YEAR): every row met once, in the server's `ORDER BY key, id` order both
//   ways (ENUM and SET by their text), and every row the server's `=` or
//   `LIKE` matches found once;
// - date, date-time and time items that hold no value their column can
//   store: refused before anything is sent, naming the item.
#include <gtest/gtest.h>
#include <ov/GVItemType.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "HostRecordFixture.h"

namespace {

namespace ts = ovhost::slots;
using hostrecord::kNull;
using hostrecord::RowList;

// One column type: the column, its declaration, the item the driver's
// description gives it and the values of its rows as SQL literals (the rows
// past the list are NULL).
struct TypeCase {
  const char* label;
  const wchar_t* column;
  const wchar_t* declaration;
  int item;
  std::vector<std::wstring> values;
  // The client's select expression for the column, `$` standing for it.
  const wchar_t* clientValue = L"$";
  // The column as the host's description declares it, when the host reads
  // it as another item than the driver's description gives.
  const wchar_t* hostDeclaration = nullptr;
  // The driver may refuse the column's values with an error naming it
  // instead of reading them.
  bool refusable = false;
};

const std::vector<TypeCase> kTypes = {
    {"TinyInt", L"ti", L"TINYINT", GV_IT_I1, {L"42", L"-128", L"127", L"0", L"NULL"}},
    {"TinyIntUnsigned", L"tiu", L"TINYINT UNSIGNED", GV_IT_UI1, {L"200", L"0", L"255", L"1", L"NULL"}},
    {"SmallInt", L"si", L"SMALLINT", GV_IT_I2, {L"-1234", L"-32768", L"32767", L"0", L"NULL"}},
    {"SmallIntUnsigned", L"siu", L"SMALLINT UNSIGNED", GV_IT_UI2, {L"40000", L"0", L"65535", L"1", L"NULL"}},
    {"MediumInt", L"mi", L"MEDIUMINT", GV_IT_I4, {L"-70000", L"-8388608", L"8388607", L"0", L"NULL"}},
    {"MediumIntUnsigned", L"miu", L"MEDIUMINT UNSIGNED", GV_IT_UI4, {L"9000000", L"0", L"16777215", L"1", L"NULL"}},
    {"Int", L"i", L"INT", GV_IT_I4, {L"123456789", L"-2147483648", L"2147483647", L"0", L"NULL"}},
    {"IntUnsigned", L"iu", L"INT UNSIGNED", GV_IT_UI4, {L"3000000000", L"0", L"4294967295", L"1", L"NULL"}},
    {"BigInt",
     L"bi",
     L"BIGINT",
     GV_IT_I8,
     {L"-1234567890123", L"-9223372036854775808", L"9223372036854775807", L"0", L"NULL"}},
    {"BigIntUnsigned",
     L"biu",
     L"BIGINT UNSIGNED",
     GV_IT_UI8,
     {L"12345678901234567890", L"0", L"18446744073709551615", L"1", L"NULL"}},
    {"Decimal",
     L"de",
     L"DECIMAL(16,6)",
     GV_IT_MONETAIRE,
     {L"12345.678901", L"-9999999999.999999", L"9999999999.999999", L"0", L"NULL", L"0.000001"}},
    {"Float",
     L"fl",
     L"FLOAT",
     GV_IT_R4,
     {L"3.14159", L"-3.40282e38", L"3.40282e38", L"0", L"NULL", L"1.17549e-38"},
     L"$ + 0e0"},
    {"Double",
     L"do",
     L"DOUBLE",
     GV_IT_R8,
     {L"3.141592653589793", L"-1.7976931348623157e308", L"1.7976931348623157e308", L"0", L"NULL",
      L"2.2250738585072014e-308"}},
    {"Date", L"da", L"DATE", GV_IT_DATE8, {L"'2024-02-29'", L"'1000-01-01'", L"'9999-12-31'", L"'1970-01-01'", L"NULL"}},
    {"DateTime3",
     L"dt",
     L"DATETIME(3)",
     GV_IT_DATETIME,
     {L"'2024-02-29 12:34:56.789'", L"'1000-01-01 00:00:00.000'", L"'9999-12-31 23:59:59.999'",
      L"'2000-01-01 00:00:00'", L"NULL"}},
    {"Time3",
     L"tm",
     L"TIME(3)",
     GV_IT_TIMELENGHT,
     {L"'12:34:56.789'", L"'-838:59:59'", L"'838:59:59'", L"'00:00:00'", L"NULL", L"'-00:00:01.500'",
      L"'25:00:00.001'"}},
    {"Timestamp",
     L"ts",
     L"TIMESTAMP NULL DEFAULT NULL",
     GV_IT_DATETIME,
     {L"'2024-02-29 12:34:56'", L"'1970-01-02 00:00:00'", L"'2038-01-18 00:00:00'", L"'2000-01-01 00:00:00'",
      L"NULL"}},
    {"Year", L"yr", L"YEAR", GV_IT_DATE8, {L"2006", L"1901", L"2155", L"2000", L"NULL"}},
    {"CharLatin1",
     L"cl",
     L"CHAR(10) CHARACTER SET latin1",
     GV_IT_TEXTE,
     {L"'Zo\u00eb'", L"''", L"'\u00ff\u00e9\u00ff\u00e9\u00ff\u00e9\u00ff\u00e9\u00ff\u00e9'", L"'a  '", L"NULL"}},
    {"VarCharLatin1",
     L"vl",
     L"VARCHAR(20) CHARACTER SET latin1",
     GV_IT_TEXTE,
     {L"'caf\u00e9'", L"''", L"REPEAT('\u00e9', 20)", L"'a  '", L"NULL"}},
    {"CharUtf8mb4",
     L"cu",
     L"CHAR(10) CHARACTER SET utf8mb4",
     GV_IT_UNICODE,
     {L"'\u4e2d\u6587 \U0001F600'", L"''", L"REPEAT('\U0001F600', 10)", L"'b '", L"NULL"}},
    {"VarCharUtf8mb4",
     L"vu",
     L"VARCHAR(20) CHARACTER SET utf8mb4",
     GV_IT_UNICODE,
     {L"'\U0001D11E clef'", L"''", L"REPEAT('\U0002000B', 20)", L"' '", L"NULL"}},
    {"Binary", L"bn", L"BINARY(4)", GV_IT_BINAIRE, {L"x'00010200'", L"''", L"x'FFFFFFFF'", L"x'00'", L"NULL"}},
    {"VarBinary",
     L"vb",
     L"VARBINARY(8)",
     GV_IT_BINAIRE,
     {L"x'00FF0041'", L"''", L"x'FFFFFFFFFFFFFFFF'", L"x'00'", L"NULL"}},
    {"SmallBlobAsBinary",
     L"sb",
     L"TINYBLOB",
     GV_IT_BINAIRE,
     {L"x'0001FF'", L"''", L"REPEAT(x'A5', 255)", L"x'00'", L"NULL"},
     L"$",
     L"VARBINARY(255)"},
    {"TextLatin1",
     L"tx",
     L"TEXT CHARACTER SET latin1",
     GV_IT_MEMOTEXTE,
     {L"'Zo\u00eb text'", L"''", L"REPEAT('\u00e9', 1000)", L"' '", L"NULL"}},
    {"TextUtf8mb4",
     L"tu",
     L"TEXT CHARACTER SET utf8mb4",
     GV_IT_MEMOUNICODE,
     {L"'\U0001F600 memo'", L"''", L"REPEAT('\u4e2d', 5000)", L"' '", L"NULL"}},
    {"Blob", L"bl", L"BLOB", GV_IT_MEMOBINAIRE, {L"x'00FF00'", L"''", L"REPEAT(x'00FF', 2000)", L"x'00'", L"NULL"}},
    {"Boolean", L"bo", L"BOOLEAN", GV_IT_I1, {L"TRUE", L"FALSE", L"-128", L"127", L"NULL"}},
    {"Bit1", L"b1", L"BIT(1)", GV_IT_I1, {L"b'1'", L"b'0'", L"b'1'", L"b'0'", L"NULL"}, L"$ + 0"},
    {"Bit10",
     L"bw",
     L"BIT(10)",
     GV_IT_BINAIRE,
     {L"b'1011001110'", L"b'0'", L"b'1111111111'", L"b'1000000001'", L"NULL"}},
    {"Enum",
     L"en",
     L"ENUM('z','a','\u00e9t\u00e9') CHARACTER SET utf8mb4",
     GV_IT_MEMOUNICODE,
     {L"'a'", L"'z'", L"'\u00e9t\u00e9'", L"'a'", L"NULL"}},
    {"Set",
     L"st",
     L"SET('x','y','z') CHARACTER SET utf8mb4",
     GV_IT_MEMOUNICODE,
     {L"'x,z'", L"''", L"'x,y,z'", L"'y'", L"NULL"}},
    {"Geometry",
     L"ge",
     L"GEOMETRY",
     GV_IT_MEMOBINAIRE,
     {L"ST_GeomFromText('POINT(1 2)')", L"ST_GeomFromText('LINESTRING(0 0,1 1,2 0)')",
      L"ST_GeomFromText('POLYGON((0 0,1 0,1 1,0 0))', 4326)", L"NULL"},
     L"$",
     nullptr,
     true},
};

// The start of a long value, for failure messages.
std::string Shown(const std::string& value) {
  return value.size() > 120 ? value.substr(0, 120) + "... (" + std::to_string(value.size()) + " characters)" : value;
}

// How a list of rows (identifier first) differs from the expected one: ""
// when it does not.
std::string Difference(const RowList& expected, const RowList& got) {
  if (expected == got) return "";
  std::multiset<std::string> want, have;
  for (const auto& row : expected) want.insert(row.empty() ? "" : row[0]);
  for (const auto& row : got) have.insert(row.empty() ? "" : row[0]);
  size_t missing = 0, repeated = 0;
  for (const std::string& id : std::set<std::string>(want.begin(), want.end()))
    if (have.count(id) < want.count(id)) missing += want.count(id) - have.count(id);
  for (const std::string& id : std::set<std::string>(have.begin(), have.end()))
    if (have.count(id) > want.count(id)) repeated += have.count(id) - want.count(id);
  std::string text = "expected " + std::to_string(expected.size()) + " rows (the client's), got " +
                     std::to_string(got.size()) + ": " + std::to_string(missing) + " missing, " +
                     std::to_string(repeated) + " repeated or not expected";
  for (size_t i = 0; i < std::min(expected.size(), got.size()); ++i) {
    if (expected[i] == got[i]) continue;
    auto join = [](const std::vector<std::string>& row) {
      std::string joined;
      for (const std::string& value : row) joined += (joined.empty() ? "" : "|") + Shown(value);
      return joined;
    };
    text += "; first difference at position " + std::to_string(i + 1) + ": expected " + join(expected[i]) +
            ", got " + join(got[i]);
    break;
  }
  return text;
}

class EveryTypeFixture : public HostRecordFixture {
 protected:
  // The name of the host's item `index` (0: the identifier) for failure
  // messages: the type's label, column and declaration.
  static std::string ItemLabel(const std::vector<TypeCase>& cases, size_t index) {
    if (index == 0 || index > cases.size()) return "id";
    const TypeCase& c = cases[index - 1];
    return std::string(c.label) + " (column `" + AsciiLabel(c.column) + "` " + AsciiLabel(c.declaration) + ")";
  }

  // `got` item by item against the client's `expected`, each difference
  // named by its type, column and row.
  static void ExpectRows(const std::vector<TypeCase>& cases, const RowList& expected, const RowList& got,
                         const std::string& what) {
    if (got.size() != expected.size()) {
      ADD_FAILURE() << what << ": " << Difference(expected, got);
    }
    for (size_t r = 0; r < std::min(expected.size(), got.size()); ++r) {
      for (size_t i = 0; i < expected[r].size(); ++i) {
        const std::string value = i < got[r].size() ? got[r][i] : "<no item>";
        if (value == expected[r][i]) continue;
        ADD_FAILURE() << ItemLabel(cases, i) << ", row id " << expected[r][0] << ", " << what
                      << ":\n  expected (the client's): " << Shown(expected[r][i]) << "\n  got:                     "
                      << Shown(value);
      }
    }
  }

  // The table `name` of `cases`' columns, and the host's twin `name_host`
  // when a column is declared otherwise by the host: true when one is made.
  bool MakeTable(const std::wstring& name, const std::vector<TypeCase>& cases, bool withRows) {
    std::wstring columns, hostColumns, twin;
    size_t rows = 0;
    for (const TypeCase& c : cases) {
      columns += L", `" + std::wstring(c.column) + L"` " + c.declaration;
      hostColumns += L", `" + std::wstring(c.column) + L"` " +
                     (c.hostDeclaration != nullptr ? c.hostDeclaration : c.declaration);
      rows = std::max(rows, c.values.size());
    }
    const std::wstring table = database + L"." + name;
    EXPECT_TRUE(Run(L"CREATE TABLE " + table + L" (id INT PRIMARY KEY" + columns + L")"));
    const bool twinned = columns != hostColumns;
    if (twinned) {
      EXPECT_TRUE(Run(L"CREATE TABLE " + table + L"_host (id INT PRIMARY KEY" + hostColumns + L")"));
    }
    if (!withRows) return twinned;
    std::wstring insert = L"INSERT INTO " + table + L" VALUES ";
    for (size_t r = 0; r < rows; ++r) {
      insert += (r == 0 ? L"(" : L", (") + std::to_wstring(r + 1);
      for (const TypeCase& c : cases) insert += L", " + (r < c.values.size() ? c.values[r] : std::wstring(L"NULL"));
      insert += L")";
    }
    EXPECT_TRUE(Run(insert));
    return twinned;
  }

  // The rows of `sql` (the identifier, then `cases`' columns) as the
  // client library reads them, each value in the form of the item its case
  // expects.
  RowList ClientRows(const std::vector<TypeCase>& cases, const std::wstring& sql) {
    RowList rows = ServerRows(client, Utf8Of(sql));
    for (auto& row : rows) {
      for (size_t i = 1; i < row.size() && i <= cases.size(); ++i)
        row[i] = hostrecord::ClientForm(cases[i - 1].item, row[i]);
    }
    return rows;
  }

  // The whole run on a table of `cases`' columns: the item types of the
  // driver's description, the rows read both ways, added into a second
  // table and one modified.
  void RoundTrip(const std::vector<TypeCase>& cases) {
    const bool twinned = MakeTable(L"src", cases, true);
    MakeTable(L"dst", cases, false);
    ovhost::ConnectionDescription& host = Host();
    IGVTable* table = OpenTable(L"src", host, twinned ? L"src_host" : L"");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(items.size(), cases.size() + 1);
    for (size_t i = 1; i < items.size(); ++i) {
      EXPECT_EQ(AsciiLabel(items[i].name), AsciiLabel(cases[i - 1].column));
      EXPECT_EQ(items[i].type, cases[i - 1].item)
          << ItemLabel(cases, i) << ": the item type of the host's description";
    }
    std::wstring select = L"SELECT id";
    for (const TypeCase& c : cases) {
      std::wstring value = c.clientValue;
      const std::wstring quoted = L"`" + std::wstring(c.column) + L"`";
      value.replace(value.find(L'$'), 1, quoted);
      select += L", " + value;
    }
    const std::wstring from = L" FROM " + database + L".";
    const RowList expected = ClientRows(cases, select + from + L"src ORDER BY id");
    ASSERT_FALSE(expected.empty());

    if (cases.size() == 1 && cases[0].refusable &&
        Read(table, &context, L"id", GV_PARSE_FIRST) != 1) {
      // Refused: the error names the column.
      const std::string error = ErrorDump(table, &context);
      EXPECT_NE(error.find(AsciiLabel(cases[0].column)), std::string::npos)
          << ItemLabel(cases, 1) << ": the refusal names the column\n" << error;
      return;
    }
    ExpectRows(cases, expected, Browse(table, L"id", false), "read first to last");
    RowList backward(expected.rbegin(), expected.rend());
    ExpectRows(cases, backward, Browse(table, L"id", true), "read last to first");
    EXPECT_EQ(Close(table, &context), 1);

    // The client's rows written through the record: each added, then the
    // first modified to the values of the third.
    IGVTable* copy = OpenTable(L"dst", host, twinned ? L"dst_host" : L"");
    ASSERT_NE(copy, nullptr);
    for (const auto& row : expected) {
      SCOPED_TRACE("add of row id " + row[0]);
      ASSERT_NO_FATAL_FAILURE(SetRow(copy, row));
      EXPECT_EQ(Slot<int>(copy, ts::kTableAjoute, static_cast<IGVContext*>(&context), 0u,
                          static_cast<eGV_LOCKTYPE>(0)),
                1)
          << ErrorDump(copy, &context);
    }
    RowList stored = expected;
    if (expected.size() >= 3) {
      CAny one;
      one.SetI4(1);
      ASSERT_EQ(Search(copy, &context, L"id", one, 0, 1), 1) << ErrorDump(copy, &context);
      stored[0] = expected[2];
      stored[0][0] = "1";
      ASSERT_NO_FATAL_FAILURE(SetRow(copy, stored[0]));
      EXPECT_EQ(Slot<int>(copy, ts::kTableModifie, static_cast<IGVContext*>(&context), 0L, 0u,
                          static_cast<eGV_LOCKTYPE>(0)),
                1)
          << "modification of row id 1: " << ErrorDump(copy, &context);
    }
    ExpectRows(cases, stored, ClientRows(cases, select + from + L"dst ORDER BY id"),
               "stored after the adds and the modification of row id 1");
    EXPECT_EQ(Close(copy, &context), 1);
  }
};

void PrintTo(const TypeCase& c, std::ostream* out) { *out << c.label; }

class TableEveryTypeTest : public EveryTypeFixture, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(TableEveryTypeTest, ReadsBothWaysAndWritesEveryValueAsTheClientReadsIt) {
  SCOPED_TRACE(ItemLabel({GetParam()}, 1));
  RoundTrip({GetParam()});
}

INSTANTIATE_TEST_SUITE_P(Types, TableEveryTypeTest, ::testing::ValuesIn(kTypes),
                         [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.label); });

// Every type as a column of one table.
class TableOfEveryTypeTest : public EveryTypeFixture {};

TEST_F(TableOfEveryTypeTest, ReadsBothWaysAndWritesEveryValueAsTheClientReadsIt) { RoundTrip(kTypes); }

// ---- Keys ----

// A search along the key: the host's value (a text, or a date for a date
// item) and the server's condition for the rows it must find.
struct KeySearch {
  const wchar_t* value;
  bool generic;
  const wchar_t* where;
  bool date = false;
};

// A key column of `rows` rows whose values are the SQL expression `value`
// of `seq` (1 to `rows`).
struct KeyCase {
  const char* label;
  const wchar_t* declaration;
  const wchar_t* value;
  int rows;
  bool browse;
  std::vector<KeySearch> searches;
  // The server's order of the key as the table browses it (ENUM and SET
  // keys by their members' numbers, as the server sorts the column).
  const wchar_t* order = L"v";
};

const std::vector<KeyCase> kKeys = {
    {"Enum",
     L"ENUM('z','a','m') CHARACTER SET utf8mb4",
     L"ELT(seq % 3 + 1, 'z', 'a', 'm')",
     300,
     true,
     {{L"a", false, L"v = 'a'"}}},
    {"Set",
     L"SET('x','y','z') CHARACTER SET utf8mb4",
     L"ELT(seq % 5 + 1, 'z', 'x,y', 'y', 'x', 'x,z')",
     300,
     true,
     {}},
    {"TimeBelowZeroAndPast24Hours", L"TIME", L"SEC_TO_TIME((CAST(seq AS SIGNED) % 97 - 48) * 40000 + CAST(seq AS SIGNED) % 7)", 300, true, {}},
    {"TextCaseInsensitiveUtf8mb4",
     L"VARCHAR(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci",
     L"ELT(seq % 5 + 1, '\u00e0bc', 'abc ', 'ABC', 'abc', 'abd')",
     600,
     true,
     {{L"abc", false, L"v = 'abc'"}, {L"ab", true, L"v LIKE 'ab%'"}}},
    {"TextCaseInsensitiveLatin1",
     L"VARCHAR(10) CHARACTER SET latin1 COLLATE latin1_swedish_ci",
     L"ELT(seq % 4 + 1, 'e', 'E', '\u00e9', 'f')",
     500,
     false,
     {{L"e", false, L"v = 'e'"}, {L"e", true, L"v LIKE 'e%'"}}},
    {"Year", L"YEAR", L"2005 + seq % 2", 400, false, {{L"20060101", false, L"v = 2006", true}}},
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.label; }

class TableEveryKeyTest : public HostRecordFixture, public ::testing::WithParamInterface<KeyCase> {
 protected:
  static std::string Label() {
    return std::string(GetParam().label) + " key (" + AsciiLabel(GetParam().declaration) + ")";
  }
};

TEST_P(TableEveryKeyTest, MeetsEveryRowOnceInTheServersOrderAndFindsWhatTheServerMatches) {
  const KeyCase& c = GetParam();
  const std::wstring table = database + L".keyed";
  ASSERT_TRUE(Run(L"CREATE TABLE " + table + L" (id INT PRIMARY KEY, v " + c.declaration + L", KEY (v))"));
  ASSERT_TRUE(Run(L"INSERT INTO " + table + L" SELECT seq, " + c.value + L" FROM " + database + L".seq_1_to_" +
                  std::to_wstring(c.rows)));
  IGVTable* keyed = OpenTable(L"keyed", Host());
  ASSERT_NE(keyed, nullptr);
  const size_t limit = static_cast<size_t>(c.rows) * 2;
  if (c.browse) {
    const RowList forward = Client(L"SELECT id, v FROM " + table + L" ORDER BY " + c.order + L", id");
    std::string difference = Difference(forward, Browse(keyed, L"v", false, limit));
    EXPECT_EQ(difference, "") << Label() << " browsed first to last";
    const RowList backward(forward.rbegin(), forward.rend());
    difference = Difference(backward, Browse(keyed, L"v", true, limit));
    EXPECT_EQ(difference, "") << Label() << " browsed last to first";
  }
  for (const KeySearch& search : c.searches) {
    CAny value;
    if (search.date) {
      value.SetDATE(search.value);
    } else {
      hostrecord::WideValue(value, search.value);
    }
    const RowList expected = Client(L"SELECT id, v FROM " + table + L" WHERE " + search.where + L" ORDER BY id");
    ASSERT_FALSE(expected.empty());
    RowList found = Find(keyed, L"v", value, search.generic, limit);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return std::stoi(a[0]) < std::stoi(b[0]); });
    const std::string difference = Difference(expected, found);
    EXPECT_EQ(difference, "") << Label() << (search.generic ? " generic" : " exact") << " search for "
                              << Utf8Of(search.value) << ": the rows of WHERE " << AsciiLabel(search.where);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, TableEveryKeyTest, ::testing::ValuesIn(kKeys),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.label); });

// ---- Values no column can store ----

// A value in the record, as ItemText writes it, that its column cannot
// hold as it stands.
struct InvalidCase {
  const char* label;
  const wchar_t* declaration;
  const char* value;
};

const std::vector<InvalidCase> kInvalid = {
    {"DateOf31February", L"DATE", "2023-02-31"},
    {"DateOfMonth13", L"DATE", "2023-13-01"},
    {"DateTimeOf31February", L"DATETIME", "2023-02-31 10:00:00"},
    {"DateTimeOfMonth13", L"DATETIME(3)", "2023-13-01 10:00:00"},
    {"DateTimePastTheDay", L"DATETIME", "2023-01-01 24:00:00"},
    {"TimePastTheServersRange", L"TIME", "839:00:00"},
};

void PrintTo(const InvalidCase& c, std::ostream* out) { *out << c.label; }

class TableInvalidValueTest : public HostRecordFixture, public ::testing::WithParamInterface<InvalidCase> {};

// An add and a modification are refused before anything is sent, the error
// naming the item; the table is as it was.
TEST_P(TableInvalidValueTest, IsRefusedNamingTheItem) {
  const InvalidCase& c = GetParam();
  SCOPED_TRACE(std::string(c.label) + " (" + AsciiLabel(c.declaration) + " given " + c.value + ")");
  const std::wstring table = database + L".dates";
  ASSERT_TRUE(Run(L"CREATE TABLE " + table + L" (id INT PRIMARY KEY, due_value " + c.declaration + L")"));
  IGVTable* dates = OpenTable(L"dates", Host());
  ASSERT_NE(dates, nullptr);
  const std::wstring rows = L"SELECT id, due_value FROM " + table + L" ORDER BY id";
  ASSERT_NO_FATAL_FAILURE(SetRow(dates, {"1", c.value}));
  EXPECT_EQ(Slot<int>(dates, ts::kTableAjoute, static_cast<IGVContext*>(&context), 0u, static_cast<eGV_LOCKTYPE>(0)),
            0)
      << "the add was not refused";
  std::string error = ErrorDump(dates, &context);
  EXPECT_NE(error.find("due_value"), std::string::npos) << "the add's refusal names the item:\n" << error;
  EXPECT_EQ(Client(rows), RowList{}) << "the add sent its row";

  ASSERT_TRUE(Run(L"INSERT INTO " + table + L" VALUES (2, NULL)"));
  ASSERT_EQ(Read(dates, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(dates, &context);
  ASSERT_NO_FATAL_FAILURE(SetRow(dates, {"2", c.value}));
  EXPECT_EQ(Slot<int>(dates, ts::kTableModifie, static_cast<IGVContext*>(&context), 0L, 0u,
                      static_cast<eGV_LOCKTYPE>(0)),
            0)
      << "the modification was not refused";
  error = ErrorDump(dates, &context);
  EXPECT_NE(error.find("due_value"), std::string::npos) << "the modification's refusal names the item:\n" << error;
  EXPECT_EQ(Client(rows), (RowList{{"2", kNull}})) << "the modification changed the row";
}

INSTANTIATE_TEST_SUITE_P(Values, TableInvalidValueTest, ::testing::ValuesIn(kInvalid),
                         [](const ::testing::TestParamInfo<InvalidCase>& info) { return std::string(info.param.label); });

}  // namespace
