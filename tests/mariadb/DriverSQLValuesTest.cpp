// Every column type of the server read through the SQL-function interface:
// the text that bGetValue gives, the bytes that bGetBLOBValue gives, and
// NULL in every type; binary columns of every kind read as blobs are; and
// hostile texts (NUL, C1 controls, characters above U+FFFF, CJK, Cyrillic,
// quotes, backslashes) written through parameters and literals, with and
// without Unicode support, in both backslash modes, checked with HEX().
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DriverSQLFixture.h"
#include "runtime/STManipAUB.h"
#include <ov/TabValParser.h>

namespace {

// Each test builds its own table in the fixture's database, opens a connection, runs statements
// through the SQL-function interface and compares what comes back with exact expected texts, bytes
// or error numbers. Table names are qualified where the fixture's Run sets up data and bare where
// the tested connection runs SQL, so that connection needs the database as its default. Reads need
// a fetched row first: execute, fetch, get values, free the statement, then close the connection.
// The helpers read one column of the current row, as raw bytes or as text, and a second kind of
// host description gives the same database over a Latin-1 session.
class DriverSQLValuesTest : public DriverSQLFixture {
 protected:
  // The bytes of a value read by bGetBLOBValue.
  std::vector<unsigned char> Bytes(int statement, unsigned column) {
    CAny value;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only return from a function
    // that returns void. A failed read is recorded and the helper goes on; a value that gives no
    // byte buffer comes back as an empty vector.
    EXPECT_EQ(Call<int>(kSqlGetBLOBValue, &value, 0, statement, column, 0u), 1) << LastError();
    STManipAUB bytes{};
    if (value.nGetManipAUB(&bytes) != 0) return {};
    size_t size = 0;
    const BYTE* data = bytes.pbyGetContenuUtile(&size);
    return std::vector<unsigned char>(data, data + size);
  }
  // The test's database over a Latin-1 session.
  ovhost::ConnectionDescription& Latin1Host() {
    // The default database has to be set on this description too, since the tests run unqualified
    // statements such as "SELECT s FROM t" on the connection opened from it.
    ovhost::ConnectionDescription& host = Describe(false, L"OV Unicode Support=0");
    host.defaultDatabase = database;
    return host;
  }
  // The whole text of a value read by bGetValue, NULs included.
  std::wstring Value(int statement, unsigned column) {
    CAny value;
    EXPECT_EQ(Call<int>(kSqlGetValue, &value, 0, statement, column, 0u), 1) << LastError();
    return Text(value);
  }
};

// One wide table holds a column for each case and two rows: k = 1 with every literal, k = 2 with
// nothing but the key. The first fetch checks the texts, the second checks that every type reports
// NULL, and the third must return 0 because the rows are used up.
TEST_F(DriverSQLValuesTest, EveryColumnTypeAsText) {
  struct Case {
    const wchar_t* type;
    const wchar_t* literal;
    const wchar_t* text;  // what bGetValue gives
  };
  // The position of a case is its identity: case i becomes column c<i> in the table, so a case can
  // be added anywhere without other changes. Numeric cases mostly sit at the limit of their type,
  // where a narrower conversion would show. BIT is the odd one: b'00000101' is the single
  // character U+0005, not the digit 5.
  const Case cases[] = {
      {L"BIT(8)", L"b'00000101'", L"\x05"},
      {L"TINYINT", L"-128", L"-128"},
      {L"TINYINT UNSIGNED", L"255", L"255"},
      {L"SMALLINT", L"-32768", L"-32768"},
      {L"MEDIUMINT", L"8388607", L"8388607"},
      {L"INT", L"-2147483648", L"-2147483648"},
      {L"INT UNSIGNED", L"4294967295", L"4294967295"},
      {L"BIGINT", L"-9223372036854775808", L"-9223372036854775808"},
      {L"BIGINT UNSIGNED", L"18446744073709551615", L"18446744073709551615"},
      {L"DECIMAL(12,3)", L"-123456789.125", L"-123456789.125"},
      {L"NUMERIC(5,0)", L"99999", L"99999"},
      {L"FLOAT", L"1.5", L"1.5"},
      {L"DOUBLE", L"-2.25e100", L"-2.25e100"},
      {L"CHAR(4)", L"'ab'", L"ab"},
      {L"VARCHAR(20)", L"'Bj\u00f6rn \u5317\u4eac \U0001F600'", L"Bj\u00f6rn \u5317\u4eac \U0001F600"},
      {L"TEXT", L"'long text'", L"long text"},
      {L"MEDIUMTEXT", L"''", L""},
      {L"ENUM('a','b')", L"'b'", L"b"},
      {L"SET('x','y')", L"'x,y'", L"x,y"},
      {L"YEAR", L"2024", L"2024"},
      {L"DATE", L"'2024-02-29'", L"20240229"},
      {L"TIME", L"'-12:34:56'", L"-12:34:56"},
      {L"DATETIME", L"'2024-02-29 23:59:58'", L"20240229 23:59:58"},
      // Only DATE and DATETIME lose their minus signs in the statement layer.
      {L"TIMESTAMP", L"'2024-02-29 23:59:58'", L"2024-02-29 23:59:58"},
  };
  std::wstring columns, values;
  int n = 0;
  for (const Case& c : cases) {
    // Builds "c0 BIT(8) NULL, c1 TINYINT NULL, ..." and, beside it, "b'00000101', -128, ...". NULL
    // is spelled out because the server can otherwise make a TIMESTAMP column NOT NULL with an
    // automatic value, and the second row would then not read as NULL.
    columns += (n == 0 ? L"c" : L", c") + std::to_wstring(n) + L" " + c.type + L" NULL";
    values += (n == 0 ? L"" : L", ") + std::wstring(c.literal);
    ++n;
  }
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".v (k INT PRIMARY KEY, " + columns + L")"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".v VALUES (1, " + values + L")"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".v (k) VALUES (2)"));
  const int connection = Open(Host());
  const int statement = Execute(connection, L"SELECT * FROM v ORDER BY k");
  ASSERT_GT(statement, 0) << LastError();
  ASSERT_EQ(Call<int>(kSqlFetch, connection, statement, 0u), 1);
  for (int i = 0; i < n; ++i) {
    CAny value;
    // Columns count from 1 and SELECT * puts the key k first, so case 0 is column 2.
    ASSERT_EQ(Call<int>(kSqlGetValue, &value, connection, statement, static_cast<unsigned>(i + 2), 0u), 1)
        << cases[i].type;
    EXPECT_EQ(Text(value), cases[i].text) << cases[i].type;
  }
  ASSERT_EQ(Call<int>(kSqlFetch, connection, statement, 0u), 1);
  for (int i = 0; i < n; ++i) {
    CAny value;
    ASSERT_EQ(Call<int>(kSqlGetValue, &value, connection, statement, static_cast<unsigned>(i + 2), 0u), 1);
    EXPECT_TRUE(value.bIsNull()) << cases[i].type;
  }
  EXPECT_EQ(Call<int>(kSqlFetch, connection, statement, 0u), 0);
  Call<int>(kSqlFreeStmt, connection, statement, 0u);
  Call<int>(kSqlCloseConnection, connection);
}

// The key is left out of the SELECT, so expected[i] is column i + 1 here.
TEST_F(DriverSQLValuesTest, BinariesAsBytes) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".b (k INT PRIMARY KEY, tb TINYBLOB, b BLOB, mb MEDIUMBLOB, lb LONGBLOB, vb VARBINARY(8))"));
  // 70000 bytes is more than the 65535 a plain BLOB can hold, so the MEDIUMBLOB value also shows
  // that long values are not cut. The empty and the single zero byte values must stay distinct:
  // sizes 0 and 1.
  ASSERT_TRUE(Run(L"INSERT INTO " + database +
                  L".b VALUES (1, x'00FF', x'0001027F80FE', REPEAT(x'AB', 70000), x'', x'00')"));
  const int connection = Open(Host());
  const int statement = Execute(connection, L"SELECT tb, b, mb, lb, vb FROM b");
  ASSERT_GT(statement, 0) << LastError();
  ASSERT_EQ(Call<int>(kSqlFetch, connection, statement, 0u), 1);
  const std::vector<std::vector<unsigned char>> expected = {
      {0x00, 0xFF}, {0x00, 0x01, 0x02, 0x7F, 0x80, 0xFE}, std::vector<unsigned char>(70000, 0xAB), {}, {0x00}};
  for (size_t i = 0; i < expected.size(); ++i) {
    CAny value;
    ASSERT_EQ(Call<int>(kSqlGetBLOBValue, &value, connection, statement, static_cast<unsigned>(i + 1), 0u), 1) << i;
    // The type has to be binary even for the VARBINARY column and for the empty value, not only
    // the bytes right.
    EXPECT_EQ(value.nGetTypeCode(), KSTYPE_BIN) << i;
    STManipAUB bytes{};
    ASSERT_EQ(value.nGetManipAUB(&bytes), 0) << i;
    size_t size = 0;
    const BYTE* data = bytes.pbyGetContenuUtile(&size);
    const std::vector<unsigned char> got(data, data + size);
    EXPECT_EQ(got, expected[i]) << i;
  }
  Call<int>(kSqlFreeStmt, connection, statement, 0u);
  Call<int>(kSqlCloseConnection, connection);
}

// Binary strings, bits and geometries hold bytes, as blobs do: bGetValue
// reads them as it reads a blob of the same bytes, never as UTF-8 text.
TEST_F(DriverSQLValuesTest, BinaryColumnsOfEveryKindReadAsBlobs) {
  // BINARY(5) and BIT(40) are exactly five bytes wide, so the server adds no padding and all four
  // columns hold the same bytes.
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".b (bl BLOB, vb VARBINARY(8), bn BINARY(5), bt BIT(40), g GEOMETRY, gb BLOB)"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database +
                  L".b VALUES (x'00FF80C3A9', x'00FF80C3A9', x'00FF80C3A9', x'00FF80C3A9', POINT(1, 2), NULL)"));
  // Copying the geometry into a BLOB gives a reference value to compare with, without writing the
  // server's internal geometry format into the test.
  ASSERT_TRUE(Run(L"UPDATE " + database + L".b SET gb = g"));
  const int connection = Open(Host());
  const int statement = Execute(connection, L"SELECT bl, vb, bn, bt, g, gb FROM b");
  ASSERT_GT(statement, 0) << LastError();
  ASSERT_EQ(Call<int>(kSqlFetch, connection, statement, 0u), 1);
  const std::vector<unsigned char> bytes = {0x00, 0xFF, 0x80, 0xC3, 0xA9};
  const std::wstring blob = Value(statement, 1);
  EXPECT_EQ(blob.size(), 5u) << "one character a byte";
  // Decoded as UTF-8, 00 FF 80 C3 A9 would be four characters: NUL, two replacements for the
  // invalid FF and 80, and U+00E9 for the pair C3 A9. The explicit length keeps the leading NUL
  // from ending the string.
  EXPECT_NE(blob, std::wstring(L"\0\uFFFD\uFFFD\u00E9", 4));
  for (unsigned column : {2u, 3u, 4u}) {
    SCOPED_TRACE(column);
    EXPECT_EQ(Bytes(statement, column), bytes);
    EXPECT_EQ(Value(statement, column), blob);
  }
  EXPECT_EQ(Bytes(statement, 5), Bytes(statement, 6)) << "a geometry's bytes";
  EXPECT_EQ(Value(statement, 5), Value(statement, 6));
  Call<int>(kSqlFreeStmt, connection, statement, 0u);
  Call<int>(kSqlCloseConnection, connection);
}

TEST_F(DriverSQLValuesTest, HostileTextsGoWholeOrAreRefused) {
  struct Case {
    const char* name;
    std::wstring text;
    bool latin1;  // the server's latin1 holds every character
    bool literal;  // can stand in the SQL text as a quoted literal in both modes
  };
  // The server's latin1 is cp1252 with its five unassigned bytes mapped to the C1 controls of the
  // same number, hence the split between the two C1 cases: 0x80 is the euro sign there, so U+0080
  // has no place. Quotes and backslashes are not literals because the parser would change them:
  // it''s would be stored as it's.
  const Case cases[] = {
      {"NUL", std::wstring(L"a\0b\0", 4), true, false},
      {"C1 of latin1", L"\u0081\u008D\u008F\u0090\u009D", true, true},
      {"C1 outside latin1", L"\u0080\u0085\u009F", false, false},
      {"above U+FFFF", L"\U0001F600 \u5317\u4eac", false, true},
      {"CJK", L"\u5317\u4eac", false, true},
      {"Cyrillic", L"\u041c\u043e\u0441\u043a\u0432\u0430", false, true},
      {"Latin-1", L"Bj\u00f6rn \u20ac", true, true},
      {"quotes", L"it''s \"x\" `y`", true, false},
      {"backslashes", L"a\\'b\\\\ \\0", true, false},
  };
  // The column is utf8mb4 whatever the session uses, so it can store every case; only the way in
  // and out depends on the session.
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".t (k INT PRIMARY KEY, s TEXT CHARACTER SET utf8mb4)"));
  for (const bool unicode : {true, false}) {
    // DEFAULT is a keyword and must stay bare, while the other mode is a quoted SQL string. The
    // trace below tells them apart by the first character, D or a quote.
    for (const wchar_t* mode : {L"DEFAULT", L"'NO_BACKSLASH_ESCAPES'"}) {
      SCOPED_TRACE(std::string(unicode ? "Unicode" : "Latin-1") + (mode[0] == L'D' ? "" : ", no backslash escapes"));
      const int connection = Open(unicode ? Host() : Latin1Host());
      ASSERT_EQ(Execute(connection, std::wstring(L"SET SESSION sql_mode = ") + mode), 0) << LastError();
      // HEX gives plain ASCII, so what is stored can be checked even where the session could not
      // carry the text itself. No case has an empty text, so an empty result here means there is
      // no row.
      auto hexOfRow = [&]() {
        const int statement = Execute(connection, L"SELECT HEX(s) FROM t WHERE k = 1");
        std::wstring hex = Rows(statement);
        Call<int>(kSqlFreeStmt, 0, statement, 0u);
        return hex;
      };
      for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A bound value: always whole.
        ASSERT_EQ(Execute(connection, L"DELETE FROM t"), 0) << LastError();
        CAny value;
        value.__SetType(KSTYPE_DSTRW, 0);
        // The size is given in bytes, not characters, and explicitly, so a NUL inside or at the
        // end of the text is part of the value.
        value.pclGetIntern()->SetValue(test.text.data(), static_cast<intptr_t>(test.text.size() * sizeof(wchar_t)));
        const STTabValParserValue values[] = {{&value, 25, 1, 0}};
        CTabValParser parameters{1, values, 0, nullptr};
        int none = -1;
        ASSERT_EQ(Call<int>(kSqlExecute, &none, connection, L"INSERT INTO t VALUES (1, ?)", &parameters, 0u), 1)
            << LastError();
        EXPECT_EQ(hexOfRow(), Utf8Hex(test.text));
        // Reading back is tried only where the session can represent the text. A Latin-1 session
        // stores the CJK case whole through the parameter, but cannot return it as text.
        if (unicode || test.latin1) {
          const int statement = Execute(connection, L"SELECT s FROM t");
          ASSERT_EQ(Call<int>(kSqlFetch, 0, statement, 0u), 1);
          EXPECT_EQ(Value(statement, 1), test.text) << "read back whole";
          Call<int>(kSqlFreeStmt, 0, statement, 0u);
        }
        // The same text in the SQL itself: sent as it is, or refused.
        if (!test.literal) continue;
        // The bound row must go first: it has the same key 1, and it would also make the HEX check
        // pass without the literal having been stored.
        ASSERT_EQ(Execute(connection, L"DELETE FROM t"), 0) << LastError();
        const int inserted = Execute(connection, L"INSERT INTO t VALUES (1, '" + test.text + L"')");
        if (unicode || test.latin1) {
          EXPECT_EQ(inserted, 0) << LastError();
          EXPECT_EQ(hexOfRow(), Utf8Hex(test.text));
        } else {
          EXPECT_EQ(inserted, -1);
          EXPECT_EQ(LastErrorId(), 77u) << LastError();
          // Positions count from 1. INSERT INTO t VALUES (1, ' takes 26 characters, and in every
          // case refused here the first character of the text is already one the session cannot
          // carry.
          EXPECT_NE(LastError().find("at position 27"), std::string::npos) << LastError();
          EXPECT_EQ(hexOfRow(), L"") << "nothing was sent";
        }
      }
      Call<int>(kSqlCloseConnection, connection);
    }
  }
}

// A statement whose text the session cannot carry is never run with its
// characters changed: the row named "??" stays.
TEST_F(DriverSQLValuesTest, ALatin1SessionRefusesATextItCannotCarry) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".city (name VARCHAR(20) CHARACTER SET utf8mb4)"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".city VALUES ('?\?'), ('x')"));
  const int connection = Open(Latin1Host());
  EXPECT_EQ(Execute(connection, L"DELETE FROM city WHERE name = '\u5317\u4eac'"), -1);
  EXPECT_EQ(LastErrorId(), 77u) << LastError();
  // The text before the first CJK character, up to and including the quote, is 31 characters long,
  // so the error names position 32.
  EXPECT_NE(LastError().find("U+5317 at position 32"), std::string::npos) << LastError();
  const int statement = Execute(connection, L"SELECT name FROM city ORDER BY name");
  EXPECT_EQ(Rows(statement), L"?\?;x");
  Call<int>(kSqlFreeStmt, 0, statement, 0u);
  Call<int>(kSqlCloseConnection, connection);
}

// bGetRow hands out a C string: a value holding a NUL refuses the row, with
// the column named, and leaves the value empty (never the part read before
// the refusal); bGetValue reads the value whole.
TEST_F(DriverSQLValuesTest, ARowHoldingANulIsRefused) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".n (k INT PRIMARY KEY, a VARCHAR(8), b VARBINARY(8))"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database +
                  L".n VALUES (1, 'x', x'41'), (2, CONCAT('a', CHAR(0), 'b'), x'41'), (3, 'x', x'410042'), "
                  L"(4, 'y', x'42')"));
  // The entries follow the order of k. Since k is not selected, a is column 1 and b is column 2;
  // column 0 marks a row that is accepted, whose value field is not used.
  const struct {
    const wchar_t* row;  // null: refused
    unsigned column;     // the column holding the NUL
    std::wstring value;  // its value, read whole
  } rows[] = {
      {L"x|A", 0, L""},
      {nullptr, 1, std::wstring(L"a\0b", 3)},
      {nullptr, 2, std::wstring(L"A\0B", 3)},
      {L"y|B", 0, L""},
  };
  const int connection = Open(Host());
  const int statement = Execute(connection, L"SELECT a, b FROM n ORDER BY k");
  // Declared outside the loop on purpose: when the second row is refused, it still holds "x|A"
  // from the first, so the check for an empty text also proves that an old result is cleared.
  CAny row;
  for (const auto& expected : rows) {
    SCOPED_TRACE(expected.column);
    ASSERT_EQ(Call<int>(kSqlFetch, 0, statement, 0u), 1);
    if (expected.row != nullptr) {
      EXPECT_EQ(Call<int>(kSqlGetRow, &row, 0, statement, L"|", 0, 0u), 1);
      EXPECT_EQ(Text(row), expected.row);
      continue;
    }
    EXPECT_EQ(Call<int>(kSqlGetRow, &row, 0, statement, L"|", 0, 0u), 0);
    EXPECT_EQ(LastErrorId(), 43u) << LastError();
    EXPECT_NE(LastError().find("Column " + std::to_string(expected.column) + " holds a NUL"), std::string::npos)
        << LastError();
    // In the third row column 1 was readable, so a partial result would show up here as text
    // beginning with x.
    EXPECT_EQ(Text(row), L"") << "the value read before the refusal is not handed out";
    // The refusal does not use up the row: it is still the current one, and its column can be read
    // without another fetch.
    EXPECT_EQ(Value(statement, expected.column), expected.value);
  }
  Call<int>(kSqlFreeStmt, 0, statement, 0u);
  Call<int>(kSqlCloseConnection, connection);
}

}  // namespace
