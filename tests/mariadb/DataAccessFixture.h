// What the data access tests share: the MariaDB driver, a connection to a
// database of the private server made for the test, a driver context (its
// error object is the data accesses' one), tables made by SQL, host
// descriptions read from the server, and data accesses from the driver's
// factory opened on them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/GVDataAccess.h"
#include "driver/GVContext.h"
#include "mariadb/MySQLFixture.h"
#include "mariadb/SchemaFixture.h"
#include "support/TestServer.h"

class DataAccessFixture : public SchemaFixture {
 protected:
  void SetUp() override {
    SchemaFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenOnNewDatabase(L"ovda"));
    context = driver->pclAllocContext();
    context->AddRef();
    ASSERT_NE(context->pclGetError(), nullptr);
  }
  void TearDown() override {
    for (CGVDataAccess* access : accesses) EXPECT_EQ(access->nRelease(), 0);
    accesses.clear();
    context->nRelease();
    if (connection->bIsOpen()) Exec(L"DROP DATABASE `" + database + L"`");
    SchemaFixture::TearDown();
  }

  void Exec(const std::wstring& sql) {
    ASSERT_TRUE(connection->bExecuteQueryNoResult(error, sql.c_str())) << N(sql) << "\n" << Dump();
  }

  // The server's description of `table`, as the host would hand it over.
  CGVDataSourceDescription* HostDescription(const std::wstring& table) {
    CMySQLDataSourceDescription* description = Describe(table);
    EXPECT_TRUE(description->bInitDataSourceDescriptionFromDB(table.c_str(), 1)) << Dump();
    // The host lays its records out.
    description->UpdateRecordSize();
    return description;
  }

  // A data access of `table` from the driver's factory, held by the test,
  // reporting into the context's error object.
  CGVDataAccess* Access(const std::wstring& table) {
    CGVDataAccess* access = driver->pclAllocDataAccess(HostDescription(table), connection, ContextError());
    EXPECT_NE(access, nullptr);
    access->AddRef();
    access->SetContext(context);
    accesses.push_back(access);
    return access;
  }
  CGVDataAccess* Opened(const std::wstring& table) {
    CGVDataAccess* access = Access(table);
    EXPECT_TRUE(access->bZOuvre(static_cast<eGV_ACCESS>(0), nullptr)) << ContextDump();
    return access;
  }

  CGVError* ContextError() { return context->pclGetError(); }
  std::string ContextDump() { return N(ContextError()->StringDump().pszGet()); }

  CGVContext* context = nullptr;
  std::vector<CGVDataAccess*> accesses;
};
