// The SQL-function interface's slots sit where the host calls them, and the
// class's own operations where the MariaDB form overrides them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "driver/GVDriverSQL.h"
#include "mariadb/MySQLDriverSQL.h"
#include "support/VirtualSlot.h"

namespace {

using ovtest::Slot;

TEST(GVDriverSQLSlotsTest, InterfaceSlotsInTheHostsOrder) {
  using I = IGVDriverSQL;
  EXPECT_EQ(Slot(&I::nGetVersion), 0u);
  EXPECT_EQ(Slot(&I::GVVersion_EmptySlot_3), 4u);
  EXPECT_EQ(Slot(&I::ExternalAddRef), 5u);
  EXPECT_EQ(Slot(&I::nExternalRelease), 6u);
  EXPECT_EQ(Slot(&I::piGetLastError), 7u);
  EXPECT_EQ(Slot(&I::piGetInterface), 8u);
  EXPECT_EQ(Slot(&I::pReservedFct1), 9u);
  EXPECT_EQ(Slot(&I::pReservedFct5), 13u);
  EXPECT_EQ(Slot(&I::bLoadNativeDll), 14u);
  EXPECT_EQ(Slot(&I::bFreeNativeDll), 15u);
  EXPECT_EQ(Slot(&I::bOpenConnection), 16u);
  EXPECT_EQ(Slot(&I::bCloseConnection), 17u);
  EXPECT_EQ(Slot(&I::EmptySlot88), 18u);
  EXPECT_EQ(Slot(static_cast<int (I::*)(CAny*, int, const wchar_t*, unsigned)>(&I::bGetTableList)), 19u);
  EXPECT_EQ(Slot(static_cast<int (I::*)(CAny*, int, const wchar_t*, unsigned)>(&I::bGetColumnList)), 20u);
  EXPECT_EQ(Slot(static_cast<int (I::*)(CAny*, int, int, unsigned)>(&I::bGetColumnList)), 21u);
  EXPECT_EQ(Slot(static_cast<IGVDataSourceDescription* (I::*)(int, const wchar_t*, unsigned)>(&I::piGetTableDesc)),
            22u);
  EXPECT_EQ(Slot(static_cast<IGVDataSourceDescription* (I::*)(int, int, unsigned)>(&I::piGetTableDesc)), 23u);
  EXPECT_EQ(Slot(&I::bGetColumnTypeList), 24u);
  EXPECT_EQ(Slot(&I::bExecute), 25u);
  EXPECT_EQ(Slot(&I::bFreeStmt), 26u);
  EXPECT_EQ(Slot(&I::bGetStmtLastError), 27u);
  EXPECT_EQ(Slot(&I::bGetColumnNbr), 28u);
  EXPECT_EQ(Slot(&I::bGetColumnName), 29u);
  EXPECT_EQ(Slot(&I::bFetch), 30u);
  EXPECT_EQ(Slot(&I::bGetRow), 31u);
  EXPECT_EQ(Slot(&I::bGetValue), 32u);
  EXPECT_EQ(Slot(&I::bGetBLOBValue), 33u);
  EXPECT_EQ(Slot(&I::bTrsBegin), 34u);
  EXPECT_EQ(Slot(&I::bTrsCommit), 35u);
  EXPECT_EQ(Slot(&I::bTrsRollBack), 36u);
  EXPECT_EQ(Slot(&I::bSQLBloqueTable), 37u);
  EXPECT_EQ(Slot(&I::bSQLBloqueRequete), 38u);
  EXPECT_EQ(Slot(&I::bSetVMAndRerAdav), 39u);
  EXPECT_EQ(Slot(&I::EmptySlot259), 40u);
  EXPECT_EQ(Slot(&I::EmptySlot260), 41u);
  EXPECT_EQ(Slot(&I::EmptySlot262), 42u);
  EXPECT_EQ(Slot(&I::EmptySlot268), 47u);
  EXPECT_EQ(Slot(&I::EmptySlot274), 52u);
  EXPECT_EQ(Slot(&I::EmptySlot280), 57u);
  EXPECT_EQ(Slot(&I::EmptySlot286), 62u);
  EXPECT_EQ(Slot(&I::EmptySlot292), 67u);
  EXPECT_EQ(Slot(&I::EmptySlot298), 72u);
  EXPECT_EQ(Slot(&I::EmptySlot302), 76u) << "77 slots in all";
}

TEST(GVDriverSQLSlotsTest, TheClassOperationsFollowTheDestructors) {
  using C = CGVDriverSQL;
  EXPECT_EQ(Slot(static_cast<int (C::*)(CAny*, CGVConnectionDescription*, const wchar_t*, unsigned)>(
                &C::bGetTableList)),
            79u);
  EXPECT_EQ(Slot(static_cast<int (C::*)(CAny*, CGVConnectionDescription*, const wchar_t*, unsigned)>(
                &C::bGetColumnList)),
            80u);
  EXPECT_EQ(Slot(&C::bGetLinkList), 81u);
  EXPECT_EQ(Slot(static_cast<int (C::*)(CGVConnectionDescription*, const wchar_t*, unsigned)>(&C::bSQLBloqueRequete)),
            82u);
  EXPECT_EQ(
      Slot(static_cast<int (C::*)(CGVError*, CGVConnectionDescription*, const wchar_t*, unsigned)>(&C::bSQLBloqueTable)),
      83u);
  EXPECT_EQ(Slot(&C::pclAllocStatementSQL), 84u);
  EXPECT_EQ(Slot(&C::_GetTableList_GetFilter), 85u);
  EXPECT_EQ(Slot(&C::_bGetDatabaseList), 86u);
  EXPECT_EQ(Slot(&C::_bGetDatabaseListQuery), 87u);
  EXPECT_EQ(Slot(&C::_bGetDatabaseTableListQuery), 88u);
  EXPECT_EQ(Slot(&C::_bGetTableList), 89u);
}

// The MariaDB type list, row by row.
TEST(GVDriverSQLSlotsTest, MariaDBColumnTypeListHasItsThirtyFiveRows) {
  const std::wstring list = CMySQLDriverSQL::g_pszColumnTypeList();
  const wchar_t* expected[35][2] = {
      {L"bit", L"1"},         {L"tinyint", L"2"},          {L"tinyint unsigned", L"2"},  {L"smallint", L"13"},
      {L"smallint unsigned", L"13"}, {L"mediumint", L"12"}, {L"mediumint unsigned", L"12"}, {L"integer", L"12"},
      {L"integer unsigned", L"12"},  {L"int", L"12"},       {L"int unsigned", L"12"},       {L"bigint", L"3"},
      {L"bigint unsigned", L"3"},    {L"numeric", L"10"},   {L"decimal", L"11"},            {L"real", L"15"},
      {L"float", L"15"},             {L"double", L"16"},    {L"char", L"9"},                {L"varchar", L"20"},
      {L"long varchar", L"7"},       {L"text", L"7"},       {L"mediumtext", L"7"},          {L"tinyblob", L"4"},
      {L"mediumblob", L"4"},         {L"blob", L"4"},       {L"longblob", L"4"},            {L"long varbinary", L"4"},
      {L"enum", L"20"},              {L"set", L"20"},       {L"year", L"13"},               {L"date", L"17"},
      {L"time", L"18"},              {L"datetime", L"19"},  {L"timestamp", L"19"},
  };
  std::wstring built;
  for (const auto& row : expected) {
    if (!built.empty()) built += L"\r\n";
    built += std::wstring(row[0]) + L"\t" + row[1];
  }
  EXPECT_EQ(list, built);
}

}  // namespace
