// What the tests of data source descriptions share: a driver whose
// factories make the descriptions, a connection and an error collector
// that must be given back, items to add, and a double of a statement's
// result columns.
#pragma once

#include <gtest/gtest.h>
#include <ovhost/ConnectionDescription.h>

#include <string>
#include <vector>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/AnyCalcFixture.h"
#include "model/GVDataSourceDescription.h"

// Builds a data source description without a server and checks that it lets go of what it was
// lent. The connection double reports a successful open yet never an open state, and refuses
// queries. For each test the fixture makes the driver, the connection and the error collector,
// then has the driver build the description from the last two. Teardown runs the other way, since
// the reference counts mean something only once the description is gone. The result column double
// stands apart from the fixture and serves what a test puts in its vector.
class CTestConnection : public CGVConnectionDescription {
 public:
  explicit CTestConnection(IGVConnectionDescription* host) : CGVConnectionDescription(L"test", host) {}
  BOOL bOpen(CGVError*) override { return TRUE; }
  BOOL bIsOpen() const override { return FALSE; }
  BOOL bClose(CGVError*) override { return TRUE; }
  BOOL bExecuteQueryNoResult(CGVError*, const wchar_t*) override { return FALSE; }
  void _InitZB2NativeType() override {}
};

// An item to add: name, type, size, key flags, physical and key index.
struct ItemSpec {
  const wchar_t* name;
  int type;
  int size;
  // From here on the fields have defaults, so {L"id", type, 4} gives no key flags, both indexes at
  // -1 and a dimension of 1.
  unsigned short keyFlags = 0;
  int physical = -1;
  int key = -1;
  int dimension = 1;
};

class GVDataSourceDescriptionTest : public AnyCalcTest {
 protected:
  void SetUp() override {
    AnyCalcTest::SetUp();
    driver = new CGVDriver();
    s_pclDriver = driver;
    driver->ExternalAddRef();
    driver->bInitDriver();
    host.defaultDatabase = L"shop";
    connection = new CTestConnection(&host);
    connection->AddRef();
    error = new CGVError();
    error->AddRef();
    description = driver->pclAllocDataSourceDescription(connection, error);
    ASSERT_NE(description, nullptr);
    description->AddRef();
  }
  void TearDown() override {
    // Null when the assertion in SetUp failed, as GoogleTest still runs TearDown then.
    if (description != nullptr) {
      // The fixture's reference must be the last, so a test releases any it took itself.
      EXPECT_EQ(description->nRelease(), 0);
    }
    EXPECT_EQ(connection->nGetRefCount(), 1) << "the description gave its connection back";
    // Taking a reference and dropping it reads the count: with the fixture's alone left it goes 1,
    // 2, 1.
    error->AddRef();
    EXPECT_EQ(error->nRelease(), 1) << "the description gave its error collector back";
    connection->nRelease();
    error->nRelease();
    driver->nExternalRelease();
    AnyCalcTest::TearDown();
  }

  // Adds through the driver's factory, as the schema reader does.
  void Add(const ItemSpec& spec) {
    // A failure here leaves only this helper, and the calling test runs on. Size goes before type
    // in the call, the reverse of ItemSpec.
    ASSERT_TRUE(description->bAddItem(spec.name, L"", L"", spec.dimension, spec.size, spec.type, spec.physical,
                                      spec.key, spec.keyFlags, 0, 0));
  }
  // Adds an item made here, so that its indexes stay as given.
  CGVItemDescription* AddOwn(const ItemSpec& spec) {
    // The pointer returned carries no reference for the caller, who must not release it.
    auto* item = new CGVItemDescription();
    item->bInit(spec.name, L"", L"", spec.dimension, spec.size, spec.type, spec.physical, spec.key,
                spec.keyFlags, 0, 0, nullptr, nullptr);
    item->AddRef();
    EXPECT_TRUE(description->_AddItem(item));
    item->nRelease();
    return item;
  }
  std::vector<std::wstring> Names(int (CGVDataSourceDescription::*count)(),
                                  CGVItemDescription* (CGVDataSourceDescription::*get)(int) const) {
    // The names are copied in index order, so the list outlives the items.
    std::vector<std::wstring> names;
    for (int i = 0; i < (description->*count)(); ++i) names.emplace_back((description->*get)(i)->pszGetName());
    return names;
  }
  std::vector<std::wstring> ItemNames() {
    return Names(&CGVDataSourceDescription::nGetNumItems, &CGVDataSourceDescription::pclGetItem);
  }
  std::vector<std::wstring> KeyNames() {
    return Names(&CGVDataSourceDescription::nGetNumKeys, &CGVDataSourceDescription::pclGetKey);
  }
  std::wstring BestName() {
    IGVItemDescription* best = description->piGetBestParseItemDesc();
    if (best == nullptr) return L"<none>";
    // Copied before the release, which may free the item and its name with it.
    std::wstring name = best->pszGetName();
    best->nExternalRelease();
    return name;
  }

  CGVDriver* driver = nullptr;
  ovhost::ConnectionDescription host;
  CTestConnection* connection = nullptr;
  CGVError* error = nullptr;
  CGVDataSourceDescription* description = nullptr;
};

// The result columns of a statement.
class ResultColumns final : public IGVResultColumns {
 public:
  std::vector<STGVResultColumn> columns;
  int unreadable = -1;  // the column that cannot be read
  int nGetColumnCount() override { return static_cast<int>(columns.size()); }
  bool bGetColumn(int n, STGVResultColumn* column) override {
    // An unreadable column still counts: with three columns and unreadable at 1, the count is 3,
    // columns 0 and 2 are read and 1 fails, leaving the output untouched. The default -1 matches
    // no valid index.
    if (n == unreadable || n < 0 || n >= nGetColumnCount()) return false;
    *column = columns[static_cast<size_t>(n)];
    return true;
  }
};

inline STGVResultColumn Column(const wchar_t* name, eGV_ITEMTYPE type, int size, const wchar_t* table = nullptr,
                        const wchar_t* original = nullptr, unsigned short key = 0) {
  STGVResultColumn column;
  column.m_pszName = name;
  column.m_pszTableName = table;
  column.m_pszOriginalName = original;
  column.m_nSize = size;
  column.m_eType = type;
  column.m_wKey = key;
  // Both native type fields are the same whatever `type` is, so a test that depends on them sets
  // them on the result.
  column.m_pszNativeType = L"native";
  column.m_nNativeType = 253;
  return column;
}
