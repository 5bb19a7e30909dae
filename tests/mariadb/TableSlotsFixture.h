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
#include <ovhost/TableSlots.h>

#include <string>
#include <vector>

#include "DriverSQLFixture.h"
#include "access/GVTable.h"
#include "driver/GVError.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVZBRecord.h"
#include "support/DriverSlots.h"

class TableSlotsFixture : public DriverSQLFixture {
 protected:
  void SetUp() override {
    // The lock that the library's start creates: the table's slots run
    // under it, as in the host.
    m_gstDriverCriticalSection.bCreate();
    DriverSQLFixture::SetUp();
  }
  void TearDown() override {
    for (IGVTable* table : tables) EXPECT_EQ(ovhost::CallSlot<int>(table, ovhost::slots::kTableExternalRelease), 0);
    tables.clear();
    DriverSQLFixture::TearDown();
    m_gstDriverCriticalSection.Destroy();
  }

  // The host's table of `name` (made by SQL before), laid out by the host.
  IGVTable* Table(const std::wstring& name) {
    auto* description = ovhost::CallSlot<IGVDataSourceDescription*>(
        static_cast<IGVDriver*>(driver), ovtest::driverslot::kGetTableDesc, name.c_str(), &Host());
    EXPECT_NE(description, nullptr) << Narrow(driver->pclGetError()->StringDump().pszGet());
    if (description == nullptr) return nullptr;
    static_cast<CGVDataSourceDescription*>(description)->UpdateRecordSize();
    auto* table = ovhost::CallSlot<IGVTable*>(static_cast<IGVDriver*>(driver), ovtest::driverslot::kGetTable,
                                              &Host(), description);
    description->nExternalRelease();
    EXPECT_NE(table, nullptr);
    if (table != nullptr) tables.push_back(table);
    return table;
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
    return Narrow(ContextError(table, context)->StringDump().pszGet());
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

  std::vector<IGVTable*> tables;
};
