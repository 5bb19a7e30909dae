// A driver whose connection factory makes recording connections that reach
// no server: opens, closes and statements are logged, and the statements
// succeed while the connection is open. Its descriptions of a table answer
// from a list of known tables instead of the server's schema. The fixture
// makes one as the current driver, with a host description, and checks at
// the end that every connection went away with it.
#pragma once

#include <gtest/gtest.h>
#include <ov/SQLParserInformation.h>
#include <ovhost/ConnectionDescription.h>

#include <string>
#include <vector>

#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "model/GVDataSourceDescription.h"
#include "runtime/UserErrors.h"
#include "support/HostLocaleTest.h"

// What the connections of one test did; outlives them.
struct ConnectionLog {
  bool openSucceeds = true;
  std::vector<std::wstring> sent;
  int made = 0;
  int opens = 0;
  int closes = 0;
  int deleted = 0;
};

class CRecordingConnection : public CGVConnectionDescription {
 public:
  CRecordingConnection(const wchar_t* identification, IGVConnectionDescription* host, ConnectionLog* log)
      : CGVConnectionDescription(identification, host), m_log(log) {
    ++m_log->made;
    // Identifiers quoted as on the server.
    m_clOpenQuote = L"`";
    m_nOpenQuoteLength = 1;
    m_clCloseQuote = L"`";
    m_nCloseQuoteLength = 1;
  }
  ~CRecordingConnection() override {
    if (m_open) bClose(nullptr);
    ++m_log->deleted;
  }
  BOOL bOpen(CGVError* error) override {
    if (m_open) return TRUE;
    ++m_log->opens;
    if (!m_log->openSucceeds) {
      error->AddError(GV_ERRORTYPE_GENERAL, 101, 23, nullptr, kUserErrorNoConnection);
      return FALSE;
    }
    m_open = TRUE;
    return TRUE;
  }
  BOOL bIsOpen() const override { return m_open; }
  BOOL bClose(CGVError*) override {
    if (m_open) ++m_log->closes;
    m_open = FALSE;
    return TRUE;
  }
  // Statements reach no server: they are logged and succeed while open.
  BOOL bExecuteQueryNoResult(CGVError*, const wchar_t* text) override {
    m_log->sent.emplace_back(text);
    return m_open;
  }
  // The query lock logs the query's text "FOR UPDATE".
  BOOL bSQLBloque(CGVError*, ISQLParserInformation* parser) override {
    m_log->sent.push_back(std::wstring(parser != nullptr ? parser->pszGetQueryText() : L"") + L" FOR UPDATE");
    return m_open;
  }
  using CGVConnectionDescription::bSQLBloque;
  void _InitZB2NativeType() override {}

 private:
  ConnectionLog* m_log;
  BOOL m_open = FALSE;
};

// A description that reads a table of the test's list as one integer item
// "Id"; any other table is not found (user error 30), and the table
// "Broken" fails the way a lost server does.
class CListedTableDescription : public CGVDataSourceDescription {
 public:
  CListedTableDescription(CGVConnectionDescription* connection, CGVError* error,
                          const std::vector<std::wstring>* tables)
      : CGVDataSourceDescription(connection, error), m_tables(tables) {}

  bool _bGetQueryShowColumns(CXYStringConcat<wchar_t>*) override { return true; }
  bool _bGetQueryShowIndex(CXYStringConcat<wchar_t>*) override { return true; }
  bool _bExecuteSchemaQuery(const wchar_t*, CGVStatementSQL** statement) override {
    *statement = nullptr;
    const std::wstring name = pszGetDBTableName();
    if (name == L"Broken") {
      pclGetError()->AddError(GV_ERRORTYPE_GENERAL, 101, 23, nullptr, kUserErrorOperationFailed);
      return false;
    }
    if (pclGetItem(0) != nullptr) return true;  // the index query
    for (const std::wstring& table : *m_tables)
      if (table == name) return bAddItem(L"Id", name.c_str(), L"Id", 1, 4, GV_IT_I4, -1, -1, 0, 0, 0);
    return true;
  }

 private:
  const std::vector<std::wstring>* m_tables;
};

class CRecordingDriver : public CGVDriver {
 public:
  explicit CRecordingDriver(ConnectionLog* log) : m_log(log) {}
  CGVConnectionDescription* _pclAllocConnectionDescription(const wchar_t* identification,
                                                           IGVConnectionDescription* host) override {
    return new CRecordingConnection(identification, host, m_log);
  }
  CGVDataSourceDescription* pclAllocDataSourceDescription(CGVConnectionDescription* connection,
                                                          CGVError* error) const override {
    return new CListedTableDescription(connection, error, &tables);
  }

  // The tables the descriptions find.
  std::vector<std::wstring> tables;

 private:
  ConnectionLog* m_log;
};

class RecordingDriverTest : public HostLocaleTest {
 protected:
  void SetUp() override {
    HostLocaleTest::SetUp();
    driver = new CRecordingDriver(&log);
    s_pclDriver = driver;
    driver->ExternalAddRef();
    driver->bInitDriver();
    host.connectionName = L"Stock";
    host.dataSource = L"db.example";
    host.user = L"clerk";
    host.password = L"s3cret-Pass";
  }
  // A test that ends the driver itself sets `driver` to null.
  void TearDown() override {
    if (driver != nullptr) {
      EXPECT_EQ(driver->nExternalRelease(), 0);
    }
    EXPECT_EQ(log.deleted, log.made) << "every connection is deleted with the driver";
    EXPECT_EQ(host.References(), 0);
    HostLocaleTest::TearDown();
  }

  ConnectionLog log;
  CRecordingDriver* driver = nullptr;
  ovhost::ConnectionDescription host;
};
