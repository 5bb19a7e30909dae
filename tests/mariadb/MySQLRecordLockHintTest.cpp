// The record-lock hint of a connection: only index hints MariaDB takes
// after a table name are written; anything else refuses the open.
#include <gtest/gtest.h>

#include "mariadb/MySQLFixture.h"
#include "mariadb/MySQLRecordLockHint.h"

namespace {

TEST(MySQLRecordLockHintTest, OnlyIndexHintsAreTaken) {
  for (const wchar_t* hint : {L"", L"  ", L"USE INDEX (i)", L"use key ()", L"FORCE INDEX (`a``b`, c_2)",
                              L"IGNORE INDEX FOR ORDER BY (x), USE KEY FOR JOIN (y)", L"force index for group by(k)"}) {
    EXPECT_TRUE(bMySQLRecordLockHintAllowed(hint)) << testing::PrintToString(std::wstring(hint));
  }
  for (const wchar_t* hint :
       {L"WITH (NOLOCK)", L"NOLOCK", L"USE INDEX (i); DROP TABLE t", L"USE INDEX (i) -- ", L"FORCE INDEX ()",
        L"USE INDEX (`i)", L"USE INDEX i", L"USE INDEX (i) WHERE 1=1", L"FOR UPDATE", L"USE INDEX (i),",
        L"USE INDEX (i) /* x */"}) {
    EXPECT_FALSE(bMySQLRecordLockHintAllowed(hint)) << testing::PrintToString(std::wstring(hint));
  }
}

using MySQLRecordLockHintOpenTest = MySQLFixture;

TEST_F(MySQLRecordLockHintOpenTest, AHintTheServerWouldNotTakeRefusesTheOpen) {
  CMySQLConnection& refused = Connection(Describe(false, L"OV RECORD LOCK=WITH (NOLOCK);"));
  EXPECT_FALSE(refused.bOpen(&error));
  EXPECT_NE(Dump().find("OV RECORD LOCK"), std::string::npos) << Dump();
  CGVError fine;
  fine.AddRef();
  CMySQLConnection& taken = Connection(Describe(false, L"OV RECORD LOCK=USE INDEX (PRIMARY);"));
  EXPECT_TRUE(taken.bOpen(&fine));
  EXPECT_EQ(std::wstring(taken.pszGetNoLockHint()), L"USE INDEX (PRIMARY)");
  // The server takes no FORCE INDEX beside a USE INDEX: a connection with a
  // hint of its own names no browse's index.
  CTString hint;
  EXPECT_FALSE(taken.bAddIndexHint(L"k", &hint));
  EXPECT_EQ(hint.nTaille(), 0);
  taken.bClose(nullptr);
  CMySQLConnection& plain = Connection(Describe(false));
  ASSERT_TRUE(plain.bOpen(&fine));
  EXPECT_TRUE(plain.bAddIndexHint(L"a`b", &hint));
  EXPECT_EQ(std::wstring(hint.pszGet()), L" FORCE INDEX (`a``b`)");
  plain.bClose(nullptr);
}

}  // namespace
