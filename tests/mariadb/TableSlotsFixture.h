// What the tests of the host's table on the real server share: the MariaDB
// driver and the process-wide lock, a table made by SQL in the test's
// database, the host's table object from piGetTable, raw IGVTable slots
// called with a host context, and the current record read the host's way
// (bGetRecord, then the item's value from the record).
#pragma once

#include <gtest/gtest.h>
#include <ov/IGVTable.h>
#include <ovhost/CallSlot.h>
#include <ovhost/Context.h>
#include <ovhost/RecordFields.h>
#include <ovhost/SQLEngine.h>
#include <ovhost/TableSlots.h>

#include <optional>
#include <string>
#include <vector>

#include "DriverSQLFixture.h"
#include "ServerRows.h"
#include "access/GVTable.h"
#include "driver/GVError.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVZBRecord.h"
#include "support/DriverSlots.h"

struct Row {
  int id;
  std::optional<int> grp;
  std::string name;
};

// 24 rows: grp 0..5 with duplicates and NULLs, names with the prefixes
// "ab", "abc" and "b".
inline std::vector<Row> MakeRows() {
  std::vector<Row> rows;
  for (int id = 1; id <= 24; ++id) {
    const std::optional<int> grp = id % 8 == 0 ? std::nullopt : std::optional<int>((id * 5) % 6);
    const char* prefix = id % 3 == 0 ? "ab" : id % 3 == 1 ? "abc" : "b";
    rows.push_back({id, grp, prefix + std::to_string(id)});
  }
  return rows;
}

class TableSlotsFixture : public DriverSQLFixture {
 protected:
  void SetUp() override {
    // The lock that the library's start creates: the table's slots run
    // under it, as in the host.
    m_gstDriverCriticalSection.bCreate();
    DriverSQLFixture::SetUp();
  }
  void TearDown() override {
    for (IGVItemDescription* item : catalogItems) item->nExternalRelease();
    if (catalogDescription != nullptr) catalogDescription->nExternalRelease();
    for (IGVTable* table : tables) EXPECT_EQ(ovhost::CallSlot<int>(table, ovhost::slots::kTableExternalRelease), 0);
    tables.clear();
    DriverSQLFixture::TearDown();
    m_gstDriverCriticalSection.Destroy();
  }

  // The host's table of `name` (made by SQL before), laid out by the host;
  // `options` adds to the connection's extended information.
  IGVTable* Table(const std::wstring& name, const std::wstring& options = L"") {
    ovhost::ConnectionDescription& host = Host();
    host.extendedInfo = host.extendedInfo.value_or(L"") + options;
    auto* description = ovhost::CallSlot<IGVDataSourceDescription*>(
        static_cast<IGVDriver*>(driver), ovtest::driverslot::kGetTableDesc, name.c_str(), &host);
    EXPECT_NE(description, nullptr) << AsciiLabel(driver->pclGetError()->StringDump().pszGet());
    if (description == nullptr) return nullptr;
    static_cast<CGVDataSourceDescription*>(description)->UpdateRecordSize();
    auto* table = ovhost::CallSlot<IGVTable*>(static_cast<IGVDriver*>(driver), ovtest::driverslot::kGetTable,
                                              &host, description);
    description->nExternalRelease();
    EXPECT_NE(table, nullptr);
    if (table != nullptr) tables.push_back(table);
    return table;
  }

  // The first column of each row the server gives for `sql`, as integers.
  std::vector<int> ServerIds(const std::wstring& sql) {
    CGVError local;
    local.AddRef();
    CMySQLConnection& connection = Connection(Host());
    std::vector<int> ids;
    if (!connection.bOpen(&local)) {
      ADD_FAILURE() << AsciiLabel(local.StringDump().pszGet());
      return ids;
    }
    for (const auto& row : ServerRows(&connection, AsciiNarrow(sql))) ids.push_back(std::stoi(row[0]));
    connection.bClose(nullptr);
    return ids;
  }

  template <class R, class... Args>
  static R Slot(IGVTable* table, int slot, Args... args) {
    return ovhost::CallSlot<R>(table, slot, args...);
  }
  static int Open(IGVTable* table, ovhost::Context* context) {
    return Slot<int>(table, ovhost::slots::kTableOuvre, static_cast<IGVContext*>(context), static_cast<eGV_ACCESS>(0),
                     L"");
  }
  static int Close(IGVTable* table, ovhost::Context* context) {
    return Slot<int>(table, ovhost::slots::kTableFerme, static_cast<IGVContext*>(context));
  }
  static CGVError* ContextError(IGVTable* table, ovhost::Context* context) {
    return static_cast<CGVError*>(
        Slot<IGVError*>(table, ovhost::slots::kTableGetLastError, static_cast<IGVContext*>(context)));
  }
  static std::string ErrorDump(IGVTable* table, ovhost::Context* context) {
    return AsciiLabel(ContextError(table, context)->StringDump().pszGet());
  }
  static unsigned UserError(IGVTable* table, ovhost::Context* context) {
    return ContextError(table, context)->nGetUserErrorCode();
  }

  // The host's read: first, last, next or previous along `item`.
  static int Read(IGVTable* table, ovhost::Context* context, const wchar_t* item, eGV_PARSEDIRECTION direction,
                  unsigned flags = 0) {
    eGV_LOCKTYPE granted{};
    return Slot<int>(table, ovhost::slots::kTableLitxxx, static_cast<IGVContext*>(context), item, direction, 1,
                     static_cast<eGV_LOCKTYPE>(0), &granted, flags);
  }
  // The host's key search along `item` for `value`: exact (generic 0) or
  // generic, from the first match (forward 1) or the last.
  static int Search(IGVTable* table, ovhost::Context* context, const wchar_t* item, const CAny& value, int generic,
                    int forward, unsigned flags = 0) {
    eGV_LOCKTYPE granted{};
    return Slot<int>(table, ovhost::slots::kTableRecherche, static_cast<IGVContext*>(context), item, &value, generic,
                     1, static_cast<eGV_LOCKTYPE>(0), &granted, forward, flags);
  }
  static int Outside(IGVTable* table, ovhost::Context* context, const wchar_t* item) {
    int outside = -1;
    EXPECT_EQ(Slot<int>(table, ovhost::slots::kTableEnDehors, static_cast<IGVContext*>(context), item, &outside), 1);
    return outside;
  }

  // The value of `item` in the current record as text, "NULL" for NULL,
  // read through the host's record.
  std::wstring Value(IGVTable* table, ovhost::Context* context, const wchar_t* item) {
    CGVZBRecord* record = nullptr;
    if (Slot<int>(table, ovhost::slots::kTableGetRecord, static_cast<IGVContext*>(context), &record) != 1 ||
        record == nullptr)
      return L"<no record>";
    IGVDataSourceDescription* description = Slot<IGVDataSourceDescription*>(table, ovhost::slots::kTableGetDataSourceDescription);
    IGVItemDescription* described = description != nullptr ? description->piGVGetItem(item) : nullptr;
    std::wstring text = L"<no item>";
    if (described != nullptr) {
      CAny value;
      text = record->vGetItemValue(&value, described, 0, &error) ? Text(value) : L"<unreadable>";
      described->nExternalRelease();
    }
    if (description != nullptr) description->nExternalRelease();
    ovhost::ReleaseRecord(record);
    return text;
  }

  // The values of `item` met by moving in `direction` until out of the
  // file (at most `limit`), starting with the current record.
  std::vector<std::wstring> Walk(IGVTable* table, ovhost::Context* context, const wchar_t* item,
                                 eGV_PARSEDIRECTION direction, const wchar_t* shown, size_t limit = 200) {
    std::vector<std::wstring> values;
    while (Outside(table, context, item) == 0 && values.size() < limit) {
      values.push_back(Value(table, context, shown));
      EXPECT_EQ(Read(table, context, item, direction), 1) << ErrorDump(table, context);
    }
    return values;
  }

  // The table `people` of MakeRows's rows, its keys id (unique), grp,
  // name and the composite gn (grp, name).
  IGVTable* People() {
    if (!Run(L"CREATE TABLE " + database +
             L".people (id INT PRIMARY KEY, grp INT NULL, name VARCHAR(20) NOT NULL, KEY (grp), KEY (name), "
             L"KEY gn (grp, name))"))
      return nullptr;
    std::wstring insert = L"INSERT INTO " + database + L".people VALUES ";
    for (const Row& row : rows) {
      insert += (row.id == 1 ? L"(" : L",(") + std::to_wstring(row.id) + L"," +
                (row.grp ? std::to_wstring(*row.grp) : L"NULL") + L",'" + std::wstring(row.name.begin(), row.name.end()) +
                L"')";
    }
    if (!Run(insert)) return nullptr;
    return Table(L"people");
  }

  // The host's SQL catalog learns `people` (items id, grp, name) with the
  // description of the host's table.
  void CatalogPeople(IGVTable* people) {
    catalogDescription = Slot<IGVDataSourceDescription*>(people, ovhost::slots::kTableGetDataSourceDescription);
    ASSERT_NE(catalogDescription, nullptr);
    ovhost::SQLCatalogTable table{L"people", L"people", catalogDescription, {}};
    const struct {
      const wchar_t* name;
      int zbType;
      int size;
    } items[] = {{L"id", 5, 4}, {L"grp", 5, 4}, {L"name", 2, 21}};
    for (const auto& item : items) {
      IGVItemDescription* described = catalogDescription->piGVGetItem(item.name);
      ASSERT_NE(described, nullptr);
      catalogItems.push_back(described);
      table.items.push_back({item.name, item.zbType, item.size, described});
    }
    catalog.AddTable(table);
  }

  std::vector<Row> rows = MakeRows();
  std::vector<IGVTable*> tables;
  ovhost::SQLCatalog catalog;
  IGVDataSourceDescription* catalogDescription = nullptr;
  std::vector<IGVItemDescription*> catalogItems;
};

// A table the test makes (MakeTable) open in one host context for the
// whole test.
class OpenTableFixture : public TableSlotsFixture {
 protected:
  virtual IGVTable* MakeTable() = 0;
  void SetUp() override {
    TableSlotsFixture::SetUp();
    table = MakeTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(Open(table, &context), 1) << ErrorDump(table, &context);
  }
  void TearDown() override {
    if (table != nullptr) {
      EXPECT_EQ(Close(table, &context), 1);
    }
    TableSlotsFixture::TearDown();
  }

  ovhost::Context context{31, 1};
  IGVTable* table = nullptr;
};

// The table `people` open in one host context for the whole test.
class PeopleTableFixture : public OpenTableFixture {
 protected:
  IGVTable* MakeTable() override { return People(); }
};
