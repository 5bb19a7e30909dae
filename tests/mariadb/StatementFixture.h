// What the statement tests share: a database of their own on the private
// server, host descriptions of its tables built item by item, records on
// them, and MariaDB statements working on those records without a data
// access, the way a data access hands them its description and record.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/ClientLibraryEntries.h"
#include "driver/GvDriver.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "mariadb/MySQLFixture.h"
#include "mariadb/ServerRows.h"
#include "mariadb/MySQLStatement.h"
#include "mariadb/ServerPrepare.h"
#include "mariadb/StartedComponent.h"
#include "model/GVColumn.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVItemDescription.h"
#include "model/GVRecord.h"
#include "runtime/XYString.h"
#include "sql/GVCommand.h"

// One item of a hand-made description: name, size, type, key flags, NULL
// allowed.
struct ItemSpec {
  const wchar_t* name;
  int size;
  int type;
  unsigned short keyFlags;
  bool nullable;
};

class StatementFixture : public MySQLFixture {
 protected:
  void SetUp() override {
    StartComponent();
    MySQLFixture::SetUp();
    database = UniqueName(L"ov_stmt_");
    ASSERT_TRUE(Run(L"CREATE DATABASE " + database));
    ovhost::ConnectionDescription& host = Describe(false);
    host.defaultDatabase = database;
    connection = &Connection(host);
    ASSERT_TRUE(connection->bOpen(&error)) << Dump();
  }
  void TearDown() override {
    for (CInterf* object : held) object->nRelease();
    held.clear();
    for (CGVRecord* r : records) r->nRelease();
    for (CGVDataSourceDescription* d : descriptions) d->nRelease();
    if (connection != nullptr) connection->bClose(nullptr);
    Run(L"DROP DATABASE IF EXISTS " + database);
    MySQLFixture::TearDown();
    EndComponent();
  }

  // A description of `table` with the items in order; a key item is
  // ascending unless its flags say descending.
  CGVDataSourceDescription* DescribeTable(const wchar_t* table, const std::vector<ItemSpec>& items) {
    CGVDataSourceDescription* description = driver->pclAllocDataSourceDescription(connection, &error);
    EXPECT_NE(description, nullptr);
    description->AddRef();
    descriptions.push_back(description);
    description->SetLogicalName(table);
    description->SetDBName(table);
    for (const ItemSpec& item : items) {
      EXPECT_TRUE(description->bAddItem(item.name, table, item.name, 1, item.size, item.type, -1, -1,
                                        item.keyFlags, 0, 0));
      description->pclGetItem(description->nGetNumItems() - 1)->SetNullable(item.nullable);
    }
    description->UpdateRecordSize();
    return description;
  }
  CGVRecord* MakeRecord(CGVDataSourceDescription* description) {
    CGVRecord* record = new CGVRecord(&error, nullptr);
    record->AddRef();
    records.push_back(record);
    EXPECT_TRUE(record->bInitRecord(description, description, connection)) << Dump();
    return record;
  }
  // A MariaDB statement on the record and its description, browsing `item`.
  CMySQLStatement* MakeStatement(CGVDataSourceDescription* description, CGVRecord* record,
                                 const wchar_t* item = L"") {
    auto* statement = new CMySQLStatement(nullptr, &error);
    statement->AddRef();
    held.push_back(statement);
    statement->SetDataSource(description);
    statement->SetCurrentRecord(record);
    statement->SetItemName(item);
    statement->SetRequestedItemName(item);
    return statement;
  }
  CGVCommand* NewCommand() {
    CGVCommand* command = driver->pclAllocCommand(&error, connection);
    command->AddRef();
    held.push_back(command);
    return command;
  }

  static std::string Ascii(const wchar_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text);
    return out;
  }
  // The command's text as it goes to the server.
  static std::string Sql(CGVCommand* command) { return Ascii(command->pszGetFormatedSQL(GV_PARAMCONV_ALL)); }
  static std::wstring WSql(CGVCommand* command) { return command->pszGetFormatedSQL(GV_PARAMCONV_ALL); }

  // Sets a column's value (nullptr: NULL).
  static void SetInt(CGVRecord* record, const wchar_t* name, const int* value) {
    CGVColumn* column = record->pclGetColumnNoRef(name);
    ASSERT_NE(column, nullptr);
    if (value == nullptr) {
      EXPECT_TRUE(column->bSetValueNULL());
      return;
    }
    CAny any;
    any.SetI4(*value);
    EXPECT_TRUE(column->bSetValue(&any, 0));
  }
  static void SetInt(CGVRecord* record, const wchar_t* name, int value) { SetInt(record, name, &value); }
  static void SetText(CGVRecord* record, const wchar_t* name, const wchar_t* value) {
    CGVColumn* column = record->pclGetColumnNoRef(name);
    ASSERT_NE(column, nullptr);
    if (value == nullptr) {
      EXPECT_TRUE(column->bSetValueNULL());
      return;
    }
    CAny any;
    any.__SetType(KSTYPE_DSTRW, 0);
    CXYString<wchar_t> text(value);
    any.m_clIntern.SetValue(&text);
    EXPECT_TRUE(column->bSetValue(&any, 0));
  }

  // Runs SQL on the test connection; the rows, "<NULL>" for a NULL.
  std::vector<std::vector<std::string>> Query(const std::string& sql) { return ServerRows(connection, sql); }
  void Exec(const std::string& sql) { Query(sql); }

  std::wstring database;
  CMySQLConnection* connection = nullptr;
  std::vector<CInterf*> held;
  std::vector<CGVRecord*> records;
  std::vector<CGVDataSourceDescription*> descriptions;
};
