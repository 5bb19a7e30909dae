// What the tests of the SQL-function interface share: a started component
// (host values are read), a MariaDB driver, its SQL-function interface
// obtained and called by raw slot as the host does, a database of the test's
// own, and readers of the values and error objects handed back.
#pragma once

#include <ov/IGVDataSourceDescription.h>
#include <ov/IGVItemDescription.h>
#include <ovhost/CallSlot.h>
#include <ovhost/DriverSQLSlots.h>

#include <string>

#include "MySQLFixture.h"
#include "StartedComponent.h"
#include "driver/GVDriverSQL.h"
#include "hostvalues/Any.h"
#include "runtime/XYString.h"
#include "support/Utf8Hex.h"

using namespace ovhost::slots;

class DriverSQLFixture : public MySQLFixture {
 protected:
  void SetUp() override {
    MySQLFixture::SetUp();
    StartComponent();
    database = UniqueName(L"ov_sqlfn_");
    ASSERT_TRUE(Run(L"CREATE DATABASE " + database));
    sql = ovhost::CallSlot<void*>(driver, kDriverGetInterface, 1);
    ASSERT_NE(sql, nullptr);
  }
  void TearDown() override {
    if (sql != nullptr) ovhost::CallSlot<int>(sql, kSqlExternalRelease);
    Run(L"DROP DATABASE IF EXISTS " + database);
    MySQLFixture::TearDown();
    EndComponent();
  }

  // A description of the private server whose default database is the
  // test's.
  ovhost::ConnectionDescription& Host(bool tcp = false) {
    ovhost::ConnectionDescription& host = Describe(tcp);
    host.defaultDatabase = database;
    return host;
  }

  // Opens a connection by handle; 0 when it failed.
  int Open(ovhost::ConnectionDescription& host) {
    int handle = -1;
    EXPECT_EQ(Call<int>(kSqlOpenConnection, &handle, &host), 1) << LastError();
    return handle;
  }

  // Runs `text` on the connection; the statement handle (0 without result
  // columns), or -1 when the run failed.
  int Execute(int connection, const std::wstring& text) {
    int statement = -1;
    if (Call<int>(kSqlExecute, &statement, connection, text.c_str(), static_cast<CTabValParser*>(nullptr), 0u) != 1)
      return -1;
    return statement;
  }

  template <class R, class... Args>
  R Call(int slot, Args... args) {
    return ovhost::CallSlot<R>(sql, slot, args...);
  }

  CGVDriverSQL* Interface() const { return static_cast<CGVDriverSQL*>(static_cast<IGVDriverSQL*>(sql)); }

  // The shared error object's dump and user error code.
  std::string LastError() {
    void* shared = Call<void*>(kSqlGetLastError);
    return AsciiLabel(ovhost::CallSlot<const wchar_t*>(shared, kErrorGetError));
  }
  uint32_t LastErrorId() { return ovhost::CallSlot<uint32_t>(Call<void*>(kSqlGetLastError), kErrorGetErrorId); }

  // The statement's error object, as bGetStmtLastError hands it out.
  IGVError* StatementError(int statement) {
    IGVError* out = nullptr;
    EXPECT_EQ(Call<int>(kSqlGetStmtLastError, &out, 0, statement), 1);
    return out;
  }

  // A value's wide text; "NULL" for a NULL value.
  static std::wstring Text(const CAny& value) {
    if (value.bIsNull()) return L"NULL";
    CAny copy(value);
    CXYString<wchar_t> text;
    if (copy.__nFillString(&text, nullptr) >= 100) return L"<not a text>";
    return std::wstring(text.pszGet(), static_cast<size_t>(text.nGetLongueur()));
  }

  // Every row of a statement, fields joined by '|', rows by ';'.
  std::wstring Rows(int statement) {
    std::wstring rows;
    while (Call<int>(kSqlFetch, 0, statement, 0u) == 1) {
      CAny row;
      EXPECT_EQ(Call<int>(kSqlGetRow, &row, 0, statement, L"|", 0, 0u), 1);
      if (!rows.empty()) rows += L";";
      rows += Text(row);
    }
    return rows;
  }

  std::wstring database;
  void* sql = nullptr;
};
