// What the tests of the MariaDB connection share: the stand-in host's
// locale, a current MariaDB driver (the guard reports through it), an error
// object, and host descriptions of the private server.
#pragma once

#include <gtest/gtest.h>

#include <ovhost/ConnectionDescription.h>

#include <atomic>
#include <memory>
#include <string>
#include <unistd.h>

#include "driver/GVError.h"
#include "driver/LibraryEntry.h"
#include "mariadb/MySQLConnection.h"
#include "mariadb/MySQLDriver.h"
#include "support/AsciiText.h"
#include "support/HostLocaleTest.h"
#include "support/TestServer.h"
#include "ServerRows.h"

// A name no other test or run uses.
inline std::wstring UniqueName(const wchar_t* prefix) {
  static std::atomic<int> counter{0};
  return prefix + std::to_wstring(getpid()) + L"_" + std::to_wstring(++counter);
}

// How many times `part` stands in `text`.
inline size_t Occurrences(const std::wstring& text, const std::wstring& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class MySQLFixture : public HostLocaleTest {
 protected:
  void SetUp() override {
    HostLocaleTest::SetUp();
    m_savedDriver = s_pclDriver;
    driver = new CMySQLDriver();
    driver->ExternalAddRef();
    driver->bInitDriver();
    s_pclDriver = driver;
    error.AddRef();
  }
  void TearDown() override {
    // The driver's connections still hold their host descriptions.
    connections.clear();
    driver->nExternalRelease();
    hosts.clear();
    s_pclDriver = m_savedDriver;
    HostLocaleTest::TearDown();
  }

  // A description of the private server over its socket or over TCP.
  ovhost::ConnectionDescription& Describe(bool tcp, const std::wstring& extra = L"") {
    const ovtest::TestServer& server = ovtest::TestServer::Get();
    auto host = std::make_unique<ovhost::ConnectionDescription>();
    host->connectionName = L"Test";
    host->user = AsciiWiden(server.user);
    host->password = AsciiWiden(server.password);
    if (tcp) {
      host->dataSource = AsciiWiden(server.host);
      host->extendedInfo = L"Server Port=" + std::to_wstring(server.port) + L";" + extra;
    } else {
      host->dataSource = L"localhost";
      host->extendedInfo = L"Unix Socket=" + AsciiWiden(server.socket) + L";" + extra;
    }
    hosts.push_back(std::move(host));
    return *hosts.back();
  }

  // A connection on the description, held by the test.
  CMySQLConnection& Connection(ovhost::ConnectionDescription& host) {
    auto* connection = new CMySQLConnection(L"test", &host);
    connection->AddRef();
    connections.emplace_back(connection);
    return *connection;
  }

  // Runs SQL on a fresh connection as the test user; true when it ran.
  bool Run(const std::wstring& sql) {
    CGVError local;
    local.AddRef();
    CMySQLConnection& connection = Connection(Describe(false));
    const bool ran = connection.bOpen(&local) && connection.bExecuteQueryNoResult(&local, sql.c_str());
    EXPECT_TRUE(ran) << sql << "\n" << local.StringDump().pszGet();
    connection.bClose(nullptr);
    return ran;
  }

  // Holds the server's named lock `name` on a connection of its own until
  // the test ends. A test that changes one of the server's global settings
  // takes the lock named after it first: the test programs run side by side
  // on one server and must not change or restore it under each other.
  void HoldServerLock(const std::string& name) {
    CGVError local;
    local.AddRef();
    CMySQLConnection& holder = Connection(Describe(false));
    ASSERT_TRUE(holder.bOpen(&local)) << local.StringDump().pszGet();
    const auto rows = ServerRows(&holder, "SELECT GET_LOCK('" + name + "', 600)");
    ASSERT_TRUE(rows.size() == 1 && rows[0].size() == 1 && rows[0][0] == "1")
        << "the server's lock " << name << " was not granted";
  }

  std::string Dump() { return AsciiLabel(error.StringDump().pszGet()); }

  struct ConnectionRelease {
    void operator()(CMySQLConnection* connection) const { connection->nRelease(); }
  };

  CMySQLDriver* driver = nullptr;
  CGVError error;
  // Descriptions before connections: a connection releases its description.
  std::vector<std::unique_ptr<ovhost::ConnectionDescription>> hosts;
  std::vector<std::unique_ptr<CMySQLConnection, ConnectionRelease>> connections;

 private:
  CGVDriver* m_savedDriver = nullptr;
};
