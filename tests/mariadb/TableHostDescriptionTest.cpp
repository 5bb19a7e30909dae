// The host's table over a description the host made itself, as a host does
// with the description of its analysis: any implementation of the
// interface, here the stand-in host's, which lays the driver's description
// of the server's table out in its own record layout. The open, the reads
// and the writes reach that description and its items only through their
// slots (taking it for the driver's own class reads memory it does not
// have: the sanitizers stop on it).
#include <gtest/gtest.h>
#include <ovhost/LaidOutDescription.h>

#include <string>

#include "TableSlotsFixture.h"

namespace {

namespace ts = ovhost::slots;

class TableHostDescriptionTest : public TableSlotsFixture {
 protected:
  void TearDown() override {
    if (table != nullptr) Close(table, &context);
    if (description != nullptr) description->nExternalRelease();
    TableSlotsFixture::TearDown();
  }

  // The host's table of `name` on the host's own description.
  IGVTable* HostTable(const std::wstring& name) {
    auto* server = ovhost::CallSlot<IGVDataSourceDescription*>(
        static_cast<IGVDriver*>(driver), ovtest::driverslot::kGetTableDesc, name.c_str(), &Host());
    EXPECT_NE(server, nullptr) << AsciiLabel(driver->pclGetError()->StringDump().pszGet());
    if (server == nullptr) return nullptr;
    description = ovhost::LaidOutDescription(server);
    server->nExternalRelease();
    auto* made = ovhost::CallSlot<IGVTable*>(static_cast<IGVDriver*>(driver), ovtest::driverslot::kGetTable,
                                             &Host(), description);
    if (made != nullptr) tables.push_back(made);
    return made;
  }

  ovhost::Context context{41, 1};
  IGVDataSourceDescription* description = nullptr;
  IGVTable* table = nullptr;
};

TEST_F(TableHostDescriptionTest, OpensReadsAndWritesThroughTheDescriptionsSlots) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".parts (id INT PRIMARY KEY, name VARCHAR(20), twice INT AS (id * 2) VIRTUAL)"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".parts (id, name) VALUES (1, 'a'), (2, 'b')"));
  table = HostTable(L"parts");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(Open(table, &context), 1) << ErrorDump(table, &context);
  auto* own = Slot<IGVDataSourceDescription*>(table, ts::kTableGetDataSourceDescription);
  EXPECT_EQ(own, description) << "the table keeps the host's description";
  if (own != nullptr) own->nExternalRelease();

  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_LAST), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Value(table, &context, L"id"), L"2");
  EXPECT_EQ(Value(table, &context, L"name"), L"b");
  EXPECT_EQ(Value(table, &context, L"twice"), L"4");
  IGVItemDescription* twice = description->piGVGetItem(L"twice");
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->bUpdatable(), 0) << "a computed column is not written";

  // An add: the computed column is left to the server.
  CGVZBRecord* record = nullptr;
  ASSERT_EQ(Slot<int>(table, ts::kTableGetRecord, static_cast<IGVContext*>(&context), &record), 1);
  IGVItemDescription* id = description->piGVGetItem(L"id");
  IGVItemDescription* name = description->piGVGetItem(L"name");
  CAny value;
  value.SetI4(3);
  EXPECT_TRUE(record->vSetItemValue(id, &value, 0, nullptr));
  value.__SetType(KSTYPE_DSTRW, 0);
  value.m_clIntern.SetValue(L"c", -1);
  EXPECT_TRUE(record->vSetItemValue(name, &value, 0, nullptr));
  ovhost::ReleaseRecord(record);
  EXPECT_EQ(Slot<int>(table, ts::kTableAjoute, static_cast<IGVContext*>(&context), 0u, static_cast<eGV_LOCKTYPE>(0)),
            1)
      << ErrorDump(table, &context);
  for (IGVItemDescription* item : {twice, id, name}) item->nExternalRelease();
  const int session = DriverSQLFixture::Open(Host());
  ASSERT_GT(session, 0);
  EXPECT_EQ(Rows(Execute(session, L"SELECT id, name, twice FROM parts ORDER BY id")), L"1|a|2;2|b|4;3|c|6");
}

}  // namespace
