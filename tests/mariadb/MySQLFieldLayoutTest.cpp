// The field record layouts that the driver reads against the installed
// client library's own public header: the layout the driver picks for the
// library it loads must have every offset and width of the header's
// MYSQL_FIELD. This file alone sees that header (test only); the driver
// never includes it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <mysql.h>

#include <cstddef>
#include <cstring>

#include "mariadb/MySQLFieldLayout.h"

namespace {

// major.minor of the loaded library's version text, read as the driver
// reads it: runs of digits.
void LoadedVersion(int* major, int* minor) {
  void* library = dlopen("libmariadb.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using PFN = const char* (*)();
  auto info = reinterpret_cast<PFN>(dlsym(library, "mysql_get_client_info"));
  ASSERT_NE(info, nullptr);
  int numbers[2] = {0, 0};
  int part = 0;
  for (const char* c = info(); *c != 0 && part < 2; ++c) {
    if (*c >= '0' && *c <= '9') {
      numbers[part] = numbers[part] * 10 + (*c - '0');
    } else {
      ++part;
    }
  }
  *major = numbers[0];
  *minor = numbers[1];
  dlclose(library);
}

TEST(MySQLFieldLayoutTest, LayoutOfTheInstalledLibraryMatchesItsHeader) {
  int major = 0;
  int minor = 0;
  LoadedVersion(&major, &minor);
  const SMySQLFieldLayout& layout = g_GetMySQLFieldLayout(major, minor);
  MYSQL_FIELD sample{};
  EXPECT_EQ(layout.nRecordSize, sizeof(MYSQL_FIELD));
  EXPECT_EQ(layout.nName, static_cast<int>(offsetof(MYSQL_FIELD, name)));
  EXPECT_EQ(layout.nType, static_cast<int>(offsetof(MYSQL_FIELD, type)));
  EXPECT_EQ(sizeof(sample.type), 4u);
  EXPECT_EQ(layout.nLength, static_cast<int>(offsetof(MYSQL_FIELD, length)));
  EXPECT_EQ(layout.nLengthWidth, static_cast<int>(sizeof(sample.length)));
  EXPECT_EQ(layout.nMaxLength, static_cast<int>(offsetof(MYSQL_FIELD, max_length)));
  EXPECT_EQ(layout.nMaxLengthWidth, static_cast<int>(sizeof(sample.max_length)));
  EXPECT_EQ(layout.nFlags, static_cast<int>(offsetof(MYSQL_FIELD, flags)));
  EXPECT_EQ(layout.nDecimals, static_cast<int>(offsetof(MYSQL_FIELD, decimals)));
  EXPECT_EQ(layout.nCollation, static_cast<int>(offsetof(MYSQL_FIELD, charsetnr)));
}

TEST(MySQLFieldLayoutTest, ReadsTheSecondRecordOfAnArrayAsTheHeaderWritesIt) {
  int major = 0;
  int minor = 0;
  LoadedVersion(&major, &minor);
  MYSQL_FIELD fields[2];
  std::memset(fields, 0xA5, sizeof fields);
  char name[] = "price";
  fields[1].name = name;
  fields[1].type = MYSQL_TYPE_NEWDECIMAL;
  fields[1].length = 0x100000001ul;
  fields[1].max_length = 12;
  fields[1].flags = UNSIGNED_FLAG;
  fields[1].decimals = 2;
  fields[1].charsetnr = 63;
  const SMySQLField field = g_GetMySQLFieldLayout(major, minor).Read(fields, 1);
  EXPECT_EQ(field.pszName, name);
  EXPECT_EQ(field.nType, 246u);
  EXPECT_EQ(field.nLength, 0x100000001ull);
  EXPECT_EQ(field.nMaxLength, 12u);
  EXPECT_EQ(field.nFlags, static_cast<unsigned>(UNSIGNED_FLAG));
  EXPECT_EQ(field.nDecimals, 2u);
  EXPECT_EQ(field.nCollation, 63u);
}

// The read with a layout fixed when compiling gives what the read with the
// same layout at run time gives, for every layout, on records of any bytes.
TEST(MySQLFieldLayoutTest, TheFixedLayoutReadMatchesTheRunTimeRead) {
  const auto same = [](const SMySQLFieldLayout& layout, SMySQLField (*fixed)(const void*, unsigned),
                       const char* label) {
    SCOPED_TRACE(label);
    unsigned char records[4 * 128];
    for (unsigned seed = 0; seed < 50; ++seed) {
      for (size_t i = 0; i < sizeof records; ++i)
        records[i] = static_cast<unsigned char>((i * 131 + seed * 29) ^ (i >> 3));
      if (seed == 1) std::memset(records, 0xFF, sizeof records);
      if (seed == 2) std::memset(records, 0, sizeof records);
      for (unsigned index = 0; index < 3; ++index) {
        const SMySQLField expected = layout.Read(records, index);
        const SMySQLField got = fixed(records, index);
        EXPECT_EQ(got.pszName, expected.pszName);
        EXPECT_EQ(got.nType, expected.nType);
        EXPECT_EQ(got.nLength, expected.nLength);
        EXPECT_EQ(got.nMaxLength, expected.nMaxLength);
        EXPECT_EQ(got.nFlags, expected.nFlags);
        EXPECT_EQ(got.nDecimals, expected.nDecimals);
        EXPECT_EQ(got.nCollation, expected.nCollation);
      }
    }
  };
  same(g_stMySQLFieldLayout3, g_ReadMySQLField<g_stMySQLFieldLayout3>, "3");
  same(g_stMySQLFieldLayout40, g_ReadMySQLField<g_stMySQLFieldLayout40>, "4.0");
  same(g_stMySQLFieldLayout41, g_ReadMySQLField<g_stMySQLFieldLayout41>, "4.1");
  same(g_stMySQLFieldLayout51, g_ReadMySQLField<g_stMySQLFieldLayout51>, "5.1");
}

// The older layouts keep the sizes and offsets of their versions' published
// structures.
TEST(MySQLFieldLayoutTest, OlderVersionsPickTheirOwnLayouts) {
  EXPECT_EQ(g_GetMySQLFieldLayout(3, 23).nRecordSize, 48u);
  EXPECT_EQ(g_GetMySQLFieldLayout(4, 0).nRecordSize, 72u);
  EXPECT_EQ(g_GetMySQLFieldLayout(4, 1).nRecordSize, 120u);
  EXPECT_EQ(g_GetMySQLFieldLayout(5, 0).nRecordSize, 120u);
  EXPECT_EQ(g_GetMySQLFieldLayout(5, 1).nRecordSize, 128u);
  EXPECT_EQ(g_GetMySQLFieldLayout(10, 11).nRecordSize, 128u);
  EXPECT_EQ(g_GetMySQLFieldLayout(3, 3).nRecordSize, 128u);  // MariaDB's own library
  EXPECT_EQ(g_GetMySQLFieldLayout(3, 23).nCollation, -1);
}

}  // namespace
