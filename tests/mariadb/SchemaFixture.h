// What the tests of the MariaDB schema reader share: the host's values and
// conversions, a current MariaDB driver, a connection (opened on the private
// server by the tests that need it), an error object, descriptions made by
// the driver's factory, and readers of an item's default.
#pragma once

#include <gtest/gtest.h>
#include <ovhost/ConnectionDescription.h>

#include <string>
#include <vector>

#include "driver/GVError.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/AnyCalcFixture.h"
#include "mariadb/MySQLConnection.h"
#include "mariadb/MySQLDataSourceDescription.h"
#include "mariadb/MySQLDriver.h"
#include "mariadb/MySQLFixture.h"
#include "model/GVItemDescription.h"
#include "support/TestServer.h"

class SchemaFixture : public AnyCalcTest {
 protected:
  void SetUp() override {
    AnyCalcTest::SetUp();
    m_savedDriver = s_pclDriver;
    driver = new CMySQLDriver();
    driver->ExternalAddRef();
    driver->bInitDriver();
    s_pclDriver = driver;
    host.connectionName = L"Schema";
    connection = new CMySQLConnection(L"schema", &host);
    connection->AddRef();
    error = new CGVError();
    error->AddRef();
  }
  void TearDown() override {
    for (CMySQLDataSourceDescription* description : descriptions) EXPECT_EQ(description->nRelease(), 0);
    descriptions.clear();
    if (connection->bIsOpen()) connection->bClose(nullptr);
    connection->nRelease();
    error->nRelease();
    driver->nExternalRelease();
    s_pclDriver = m_savedDriver;
    AnyCalcTest::TearDown();
  }

  // A new connection on the host description as it now stands (the
  // connection reads the option text when it is made).
  void RemakeConnection() {
    connection->nRelease();
    connection = new CMySQLConnection(L"schema", &host);
    connection->AddRef();
  }

  // Opens the connection on the private server in a new database named
  // after `prefix`, which the open makes.
  void OpenOnNewDatabase(const wchar_t* prefix) {
    const ovtest::TestServer& server = ovtest::TestServer::Get();
    host.dataSource = L"localhost";
    host.user = AsciiWiden(server.user);
    host.password = AsciiWiden(server.password);
    host.extendedInfo = L"Unix Socket=" + AsciiWiden(server.socket) + L";";
    database = UniqueName(prefix);
    host.defaultDatabase = database;
    RemakeConnection();
    ASSERT_TRUE(connection->bOpenCreate(error)) << Dump();
  }

  // A description of table `name` from the driver's factory, held by the
  // test.
  CMySQLDataSourceDescription* Describe(const std::wstring& name) {
    CGVDataSourceDescription* made = driver->pclAllocDataSourceDescription(connection, error);
    auto* description = dynamic_cast<CMySQLDataSourceDescription*>(made);
    EXPECT_NE(description, nullptr) << "the MariaDB driver makes MariaDB descriptions";
    if (description == nullptr) return nullptr;
    description->AddRef();
    description->SetLogicalName(name.c_str());
    description->SetDBName(name.c_str());
    descriptions.push_back(description);
    return description;
  }

  // The item's default: "<NULL>", "expr:<expression>" or the value's text
  // (binary values in hexadecimal).
  static std::wstring DefaultOf(CGVItemDescription* item) {
    const wchar_t* expression = nullptr;
    int kind = -1;
    if (item->vbGetDefaultExpression(0, &expression, &kind)) return L"expr:" + std::wstring(expression);
    return ValueOf(item->pclGetDefaultValue(0));
  }
  // A value as DefaultOf writes it: "<NULL>" or the value's text (binary
  // values in hexadecimal).
  static std::wstring ValueOf(CAny* value) {
    if (value == nullptr || value->bIsNull()) return L"<NULL>";
    if (value->nGetTypeCode() == KSTYPE_BIN) {
      const void* address = nullptr;
      size_t size = 0;
      value->m_clIntern.nGetDataAdr(&address);
      value->m_clIntern.nGetUtilDataSize(&size);
      std::wstring hex = L"0x";
      const wchar_t* digits = L"0123456789ABCDEF";
      for (size_t i = 0; i < size; ++i) {
        const unsigned char byte = static_cast<const unsigned char*>(address)[i];
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
      }
      return hex;
    }
    return TextOf(*value);
  }

  static std::string N(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return out;
  }
  std::string Dump() { return N(error->StringDump().pszGet()); }

  CMySQLDriver* driver = nullptr;
  ovhost::ConnectionDescription host;
  // The database OpenOnNewDatabase made.
  std::wstring database;
  CMySQLConnection* connection = nullptr;
  CGVError* error = nullptr;
  std::vector<CMySQLDataSourceDescription*> descriptions;

 private:
  CGVDriver* m_savedDriver = nullptr;
};
