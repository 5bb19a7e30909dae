// Every column type of the server read through the SQL-function interface:
// the text that bGetValue gives, the bytes that bGetBLOBValue gives, and
// NULL in every type.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DriverSQLFixture.h"
#include "runtime/STManipAUB.h"

namespace {

class DriverSQLValuesTest : public DriverSQLFixture {};

TEST_F(DriverSQLValuesTest, EveryColumnTypeAsText) {
  struct Case {
    const wchar_t* type;
    const wchar_t* literal;
    const wchar_t* text;  // what bGetValue gives
  };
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

TEST_F(DriverSQLValuesTest, BinariesAsBytes) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".b (k INT PRIMARY KEY, tb TINYBLOB, b BLOB, mb MEDIUMBLOB, lb LONGBLOB, vb VARBINARY(8))"));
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

}  // namespace
