// The host's table on the real server, called by raw IGVTable slot in the
// host's order (piGetTable, bZOuvre, the record functions, bZFerme,
// nExternalRelease): each host context (context number, data number) gets a
// data access of its own, the memo of the last one found forgets it when
// it closes, refused arguments leave nothing written, and two threads work
// on two contexts at once.
#include <gtest/gtest.h>
#include <ov/IGVTable.h>
#include <ovhost/CallSlot.h>
#include <ovhost/Context.h>
#include <ovhost/RecordFields.h>
#include <ovhost/TableSlots.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DriverSQLFixture.h"
#include "access/GVDataAccess.h"
#include "access/GVStatement.h"
#include "access/GVTable.h"
#include "driver/GVError.h"
#include "driver/HeldRef.h"
#include "hostvalues/Any.h"
#include "mariadb/ServerRows.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVZBRecord.h"
#include "runtime/UserErrors.h"
#include "support/DriverSlots.h"

namespace {

using ovhost::CallSlot;
namespace ts = ovhost::slots;
namespace ds = ovtest::driverslot;

class DriverTableTest : public DriverSQLFixture {
 protected:
  void SetUp() override {
    // The lock that the library's start creates: the table's slots run
    // under it, as in the host.
    m_gstDriverCriticalSection.bCreate();
    DriverSQLFixture::SetUp();
    ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".orders (id INT PRIMARY KEY, name VARCHAR(20))"));
    ASSERT_TRUE(Run(L"INSERT INTO " + database + L".orders VALUES (1, 'a'), (2, 'b'), (3, 'c')"));
    auto* description =
        CallSlot<IGVDataSourceDescription*>(static_cast<IGVDriver*>(driver), ds::kGetTableDesc, L"orders", &Host());
    ASSERT_NE(description, nullptr) << AsciiLabel(driver->pclGetError()->StringDump().pszGet());
    // The host lays its records out.
    static_cast<CGVDataSourceDescription*>(description)->UpdateRecordSize();
    table = CallSlot<IGVTable*>(static_cast<IGVDriver*>(driver), ds::kGetTable, &Host(), description);
    description->nExternalRelease();
    ASSERT_NE(table, nullptr);
  }
  void TearDown() override {
    if (table != nullptr) {
      EXPECT_EQ(Slot<int>(ts::kTableExternalRelease), 0);
    }
    EXPECT_EQ(driver->dwGetNumTable(), 0u) << "the host's last release took the table out of the registry";
    DriverSQLFixture::TearDown();
    m_gstDriverCriticalSection.Destroy();
  }

  template <class R, class... Args>
  R Slot(int slot, Args... args) {
    return CallSlot<R>(table, slot, args...);
  }
  int Open(ovhost::Context* context) {
    return Slot<int>(ts::kTableOuvre, static_cast<IGVContext*>(context), static_cast<eGV_ACCESS>(0), L"");
  }
  std::string Dump(IGVError* error) { return AsciiLabel(static_cast<CGVError*>(error)->StringDump().pszGet()); }
  CGVError* ContextError(ovhost::Context* context) {
    return static_cast<CGVError*>(Slot<IGVError*>(ts::kTableGetLastError, static_cast<IGVContext*>(context)));
  }

  IGVTable* table = nullptr;
};

TEST_F(DriverTableTest, EachHostContextHasItsOwnDataAccess) {
  ovhost::Context c1d1(1, 1), c1d2(1, 2), c2d1(2, 1);
  for (ovhost::Context* context : {&c1d1, &c1d2, &c2d1}) {
    ASSERT_EQ(Open(context), 1) << Dump(ContextError(context));
    EXPECT_EQ(Slot<int>(ts::kTableIsOpened, static_cast<IGVContext*>(context)), 1);
  }
  auto* own = static_cast<CGVTable*>(table);
  EXPECT_EQ(own->dwGetNumDataAccess(), 3u);
  // Each context's error object is its own, not the driver's.
  EXPECT_NE(ContextError(&c1d1), ContextError(&c2d1));
  EXPECT_NE(ContextError(&c1d1), driver->pclGetError());
  for (ovhost::Context* context : {&c1d1, &c1d2, &c2d1})
    EXPECT_EQ(Slot<int>(ts::kTableFerme, static_cast<IGVContext*>(context)), 1);
  EXPECT_EQ(own->dwGetNumDataAccess(), 0u);
  EXPECT_EQ(driver->dwGetNumContext(), 0u) << "a context leaves with its last data access";
}

// A first open that fails (the table went from the server after the host
// read its description) leaves the context without a data access, and its
// error in the table's error object.
TEST_F(DriverTableTest, FailedFirstOpenLeavesNoDataAccess) {
  ASSERT_TRUE(Run(L"DROP TABLE " + database + L".orders"));
  ovhost::Context context(9, 1);
  EXPECT_EQ(Open(&context), 0);
  EXPECT_NE(driver->pclGetError()->nGetUserErrorCode(), 0u) << Dump(driver->pclGetError());
  EXPECT_EQ(static_cast<CGVTable*>(table)->dwGetNumDataAccess(), 0u);
  EXPECT_EQ(Slot<int>(ts::kTableIsOpened, static_cast<IGVContext*>(&context)), 0);
  EXPECT_EQ(driver->dwGetNumContext(), 0u);
}

// The memo of the last data access found serves consecutive calls of one
// context, and forgets a data access that closes: the next call with the
// same numbers finds nothing (user error 19), not the closed one.
TEST_F(DriverTableTest, MemoForgetsAClosedDataAccess) {
  ovhost::Context context(3, 1);
  IGVContext* c = &context;
  ASSERT_EQ(Open(&context), 1);
  int version = -1;
  EXPECT_EQ(Slot<int>(ts::kTableVersion, c, &version), 1) << Dump(ContextError(&context));
  ASSERT_NE(CGVTable::g_pclGetMemoDataAccess(), nullptr);
  const int asked = context.ContextNumberCalls();
  EXPECT_EQ(Slot<int>(ts::kTableVersion, c, &version), 1);
  EXPECT_EQ(context.ContextNumberCalls(), asked + 1) << "a memo hit asks the context once";
  EXPECT_EQ(Slot<int>(ts::kTableFerme, c), 1);
  EXPECT_EQ(CGVTable::g_pclGetMemoDataAccess(), nullptr);
  EXPECT_EQ(Slot<int>(ts::kTableVersion, c, &version), 0);
  EXPECT_EQ(driver->pclGetError()->nGetUserErrorCode(), kUserErrorNotOpenInContext);
  EXPECT_NE(Dump(driver->pclGetError()).find("orders"), std::string::npos);
}

// The host's request to free the table cache reaches the data access of
// its context (which has none yet: nothing to free, success); a context
// without a data access of the table gets user error 19.
TEST_F(DriverTableTest, FreeingTheCacheGoesToTheContextsDataAccess) {
  ovhost::Context opened(4, 1);
  ovhost::Context other(5, 1);
  ASSERT_EQ(Open(&opened), 1);
  EXPECT_EQ(Slot<int>(ts::kTableFreeCache, static_cast<IGVContext*>(&opened)), 1)
      << Dump(ContextError(&opened));
  EXPECT_EQ(Slot<int>(ts::kTableFreeCache, static_cast<IGVContext*>(&other)), 0);
  EXPECT_EQ(driver->pclGetError()->nGetUserErrorCode(), kUserErrorNotOpenInContext);
  EXPECT_EQ(Slot<int>(ts::kTableFerme, static_cast<IGVContext*>(&opened)), 1);
}

// Closing the host context (the driver's bCloseContext) closes its data
// accesses, takes them out of the table, and the memo forgets them.
TEST_F(DriverTableTest, ClosingTheContextClosesItsDataAccesses) {
  ovhost::Context context(4, 1);
  IGVContext* c = &context;
  ASSERT_EQ(Open(&context), 1);
  int version = -1;
  EXPECT_EQ(Slot<int>(ts::kTableVersion, c, &version), 1);
  EXPECT_EQ(CallSlot<int>(static_cast<IGVDriver*>(driver), ds::kCloseContext, c), 1);
  EXPECT_EQ(static_cast<CGVTable*>(table)->dwGetNumDataAccess(), 0u);
  EXPECT_EQ(CGVTable::g_pclGetMemoDataAccess(), nullptr);
  EXPECT_EQ(Slot<int>(ts::kTableIsOpened, c), 0);
  EXPECT_EQ(Slot<int>(ts::kTableVersion, c, &version), 0);
  EXPECT_EQ(driver->pclGetError()->nGetUserErrorCode(), kUserErrorNotOpenInContext);
}

// A locking mode goes to the data access of the table in the host context
// it is given for, through the driver (every table) or the table itself.
TEST_F(DriverTableTest, LockingModeReachesTheContextsDataAccessOnly) {
  ovhost::Context mine(7, 1), other(8, 1);
  ASSERT_EQ(Open(&mine), 1);
  ASSERT_EQ(Open(&other), 1);
  auto* own = static_cast<CGVTable*>(table);
  auto mode = [own](ovhost::Context* context) {
    CGVDataAccess* dataAccess = own->_pclFindDataAccess(context);
    const int kept = dataAccess != nullptr ? static_cast<int>(dataAccess->eGetZMode()) : -1;
    if (dataAccess != nullptr) dataAccess->nRelease();
    return kept;
  };
  EXPECT_EQ(CallSlot<int>(static_cast<IGVDriver*>(driver), ds::kZMode, static_cast<IGVContext*>(&mine),
                          static_cast<_eGV_ZMODE>(3)),
            1);
  EXPECT_EQ(mode(&mine), 3);
  EXPECT_EQ(mode(&other), 1);
  EXPECT_EQ(Slot<int>(ts::kTableMode, static_cast<IGVContext*>(&other), static_cast<_eGV_ZMODE>(2)), 1);
  EXPECT_EQ(mode(&mine), 3);
  EXPECT_EQ(mode(&other), 2);
  EXPECT_EQ(Slot<int>(ts::kTableFerme, static_cast<IGVContext*>(&mine)), 1);
  EXPECT_EQ(Slot<int>(ts::kTableFerme, static_cast<IGVContext*>(&other)), 1);
}

// The host gives the table back without closing it in its context: the
// table goes, and the context's later close of its data access no longer
// reaches it.
TEST_F(DriverTableTest, TableReleasedWhileOpenInAContext) {
  ovhost::Context context(6, 1);
  ASSERT_EQ(Open(&context), 1);
  EXPECT_EQ(Slot<int>(ts::kTableExternalRelease), 0);
  table = nullptr;
  EXPECT_EQ(driver->dwGetNumTable(), 0u);
  EXPECT_EQ(CallSlot<int>(static_cast<IGVDriver*>(driver), ds::kCloseContext, static_cast<IGVContext*>(&context)), 1);
  EXPECT_EQ(driver->dwGetNumContext(), 0u);
}

// A null out pointer or a direction outside 0-3 is refused with user error
// 44 before the data access sees it: 0, nothing written, no move.
TEST_F(DriverTableTest, RefusedArgumentsWriteNothing) {
  ovhost::Context context(5, 1);
  IGVContext* c = &context;
  ASSERT_EQ(Open(&context), 1);
  eGV_LOCKTYPE granted = static_cast<eGV_LOCKTYPE>(9);
  struct Case {
    const char* what;
    int result;
  } const cases[] = {
      {"bZEnDehors", Slot<int>(ts::kTableEnDehors, c, L"id", static_cast<int*>(nullptr))},
      {"bGetRecord", Slot<int>(ts::kTableGetRecord, c, static_cast<CGVZBRecord**>(nullptr))},
      {"bZNbEnr", Slot<int>(ts::kTableNbEnr, c, static_cast<long*>(nullptr), 0u, 0u)},
      {"bZVersion", Slot<int>(ts::kTableVersion, c, static_cast<int*>(nullptr))},
      {"bGetBLOB", Slot<int>(ts::kTableGetBLOB, c, 0u, static_cast<CAny*>(nullptr))},
      {"bZLitxxx direction 4",
       Slot<int>(ts::kTableLitxxx, c, L"id", static_cast<eGV_PARSEDIRECTION>(4), 1, static_cast<eGV_LOCKTYPE>(0),
                 &granted, 0u)},
      {"bSkipRecord direction -1",
       Slot<int>(ts::kTableSkipRecord, c, L"id", static_cast<eGV_PARSEDIRECTION>(-1), 1L, 1,
                 static_cast<eGV_LOCKTYPE>(0), &granted, 0u)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(k.result, 0);
  }
  EXPECT_EQ(granted, static_cast<eGV_LOCKTYPE>(9)) << "nothing written";
  // The last refusal is in both error objects.
  EXPECT_EQ(driver->pclGetError()->nGetUserErrorCode(), kUserErrorInvalidParameter);
  EXPECT_EQ(ContextError(&context)->nGetUserErrorCode(), kUserErrorInvalidParameter);
  EXPECT_EQ(Slot<int>(ts::kTableFerme, c), 1);
}

// The table's operations over the data accesses of every context: closing
// them all keeps them in the table; closing those of one context number
// and logical name takes each out of its own entry of the driver context
// (whatever data number the host context given names) and out of the
// table, and the emptied context out of the registry; the other context's
// stays. Finding one by context number; the automatic filter answers 1.
TEST_F(DriverTableTest, OperationsOverTheDataAccessesOfEveryContext) {
  ovhost::Context c1d1(1, 1), c1d2(1, 2), c2d1(2, 1);
  auto* own = static_cast<CGVTable*>(table);
  for (ovhost::Context* context : {&c1d1, &c1d2, &c2d1}) ASSERT_EQ(Open(context), 1) << Dump(ContextError(context));
  {
    CHeldRef<CGVDataAccess> second(own->pclFindDataAccessByContext(2));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->dwGetContextID(), 2u);
    EXPECT_EQ(own->pclFindDataAccessByContext(3), nullptr);
  }
  EXPECT_EQ(own->bFiltreAuto(&c1d1, 1, L"*", L"", nullptr), 1);
  EXPECT_EQ(own->bFiltreAuto(&c1d1, 1, L"Orders", L"", nullptr), 1);
  EXPECT_EQ(own->bFiltreAuto(&c1d1, 1, L"orders"), 1);

  EXPECT_EQ(own->bCloseAllDataAccess(), 1);
  EXPECT_EQ(own->dwGetNumDataAccess(), 3u);
  for (ovhost::Context* context : {&c1d1, &c1d2, &c2d1})
    EXPECT_EQ(Slot<int>(ts::kTableIsOpened, static_cast<IGVContext*>(context)), 0);

  EXPECT_EQ(own->bCloseAllDataAccess(&c1d2, L"lines"), 1);
  EXPECT_EQ(own->dwGetNumDataAccess(), 3u);
  EXPECT_EQ(own->bCloseAllDataAccess(&c1d2, L"ORDERS"), 1);
  EXPECT_EQ(own->dwGetNumDataAccess(), 1u);
  EXPECT_EQ(driver->dwGetNumContext(), 1u) << "context 1 held no data access any more";
  {
    // The memo names none of the data accesses taken out.
    CHeldRef<CGVDataAccess> left(own->pclFindDataAccessByContext(2));
    const CGVDataAccess* memo = CGVTable::g_pclGetMemoDataAccess();
    EXPECT_TRUE(memo == nullptr || memo == left.get());
  }
  int version = -1;
  EXPECT_EQ(Slot<int>(ts::kTableVersion, static_cast<IGVContext*>(&c1d1), &version), 0);
  EXPECT_EQ(driver->pclGetError()->nGetUserErrorCode(), kUserErrorNotOpenInContext);
  EXPECT_EQ(Open(&c2d1), 1);
  EXPECT_EQ(Slot<int>(ts::kTableFerme, static_cast<IGVContext*>(&c2d1)), 1);
  EXPECT_EQ(driver->dwGetNumContext(), 0u);
}

// A write told to the table's other data accesses reaches them and not the
// writer: the row deleted is marked so on the statement of the data access
// that stands on it.
TEST_F(DriverTableTest, AWriteIsToldToTheOtherDataAccessesOnly) {
  ovhost::Context reader(1, 1), writer(2, 1);
  auto* own = static_cast<CGVTable*>(table);
  eGV_LOCKTYPE granted{};
  for (ovhost::Context* context : {&reader, &writer}) {
    ASSERT_EQ(Open(context), 1);
    ASSERT_EQ(Slot<int>(ts::kTableLitxxx, static_cast<IGVContext*>(context), L"id", GV_PARSE_FIRST, 1,
                        static_cast<eGV_LOCKTYPE>(0), &granted, 0u),
              1);
  }
  CHeldRef<CGVDataAccess> read(own->_pclFindDataAccess(&reader));
  CHeldRef<CGVDataAccess> wrote(own->_pclFindDataAccess(&writer));
  ASSERT_TRUE(read && wrote);
  CGVStatement* readStatement = read->pclGetCurrentStatementNoRef();
  CGVStatement* writeStatement = wrote->pclGetCurrentStatementNoRef();
  ASSERT_TRUE(readStatement != nullptr && writeStatement != nullptr);
  own->NotifyDataAccessOperation(wrote.get(), GV_QUERYTYPE_DELETE, writeStatement, 0);
  EXPECT_TRUE(readStatement->bCurrentRowDeleted());
  EXPECT_FALSE(writeStatement->bCurrentRowDeleted());
  for (ovhost::Context* context : {&reader, &writer})
    EXPECT_EQ(Slot<int>(ts::kTableFerme, static_cast<IGVContext*>(context)), 1);
}

// An error given to the table for a host context goes to the context's
// error object and to the table's own; a context the driver does not know
// has no error object of its own.
TEST_F(DriverTableTest, AnErrorGoesToTheContextAndToTheTable) {
  ovhost::Context opened(3, 1), unknown(4, 1);
  auto* own = static_cast<CGVTable*>(table);
  ASSERT_EQ(Open(&opened), 1);
  CGVError given;
  given.AddError(GV_ERRORTYPE_NOTSUPPORTED, kUserErrorNotAvailable, 6, 99, nullptr);
  driver->pclGetError()->Reset();
  own->_SetLastGVError(&opened, &given);
  EXPECT_EQ(ContextError(&opened)->nGetUserErrorCode(), kUserErrorNotAvailable);
  EXPECT_EQ(driver->pclGetError()->nGetUserErrorCode(), kUserErrorNotAvailable);
  driver->pclGetError()->Reset();
  own->_SetLastGVError(&unknown, &given);
  EXPECT_EQ(driver->pclGetError()->nGetUserErrorCode(), kUserErrorNotAvailable);
  EXPECT_EQ(ContextError(&unknown), driver->pclGetError());
  EXPECT_EQ(Slot<int>(ts::kTableFerme, static_cast<IGVContext*>(&opened)), 1);
}

// Whether a query must be closed before another runs: a context without a
// data access gets one made and needs nothing closed; one with a data
// access that holds no query (or another) does.
TEST_F(DriverTableTest, NeedCloseQueryMakesTheDataAccessFirst) {
  ovhost::Context context(5, 1);
  auto* own = static_cast<CGVTable*>(table);
  EXPECT_EQ(own->bNeedCloseQuery(&context, nullptr), 0);
  EXPECT_EQ(own->dwGetNumDataAccess(), 1u);
  EXPECT_EQ(own->bNeedCloseQuery(&context, nullptr), 1);
  EXPECT_EQ(own->dwGetNumDataAccess(), 1u);
  EXPECT_EQ(Slot<int>(ts::kTableFerme, static_cast<IGVContext*>(&context)), 1);
}

// Two threads, each with its own host context, open, ask, move, read and
// close the same table many times at once: every call answers as if alone.
TEST_F(DriverTableTest, TwoThreadsOnTwoContexts) {
  auto work = [this](uint64_t number, int* failures) {
    ovhost::Context context(100 + number, 1);
    IGVContext* c = &context;
    for (int round = 0; round < 50; ++round) {
      int version = -1;
      if (Open(&context) != 1) ++*failures;
      if (Slot<int>(ts::kTableVersion, c, &version) != 1) ++*failures;
      // A move (which waits on the server without the lock) and the reads
      // after it, while the other thread does the same.
      eGV_LOCKTYPE granted{};
      if (Slot<int>(ts::kTableLitxxx, c, L"id", round % 2 == 0 ? GV_PARSE_FIRST : GV_PARSE_LAST, 1,
                    static_cast<eGV_LOCKTYPE>(0), &granted, 0u) != 1)
        ++*failures;
      int outside = 1;
      CGVZBRecord* record = nullptr;
      if (Slot<int>(ts::kTableEnDehors, c, L"id", &outside) != 1 || outside != 0) ++*failures;
      if (Slot<int>(ts::kTableGetRecord, c, &record) != 1 || record == nullptr) ++*failures;
      if (Slot<int>(ts::kTableFerme, c) != 1) ++*failures;
      // The host's reference outlives the close.
      ovhost::ReleaseRecord(record);
    }
  };
  int failures[2] = {0, 0};
  std::thread first(work, 1, &failures[0]);
  std::thread second(work, 2, &failures[1]);
  first.join();
  second.join();
  EXPECT_EQ(failures[0], 0);
  EXPECT_EQ(failures[1], 0);
  EXPECT_EQ(static_cast<CGVTable*>(table)->dwGetNumDataAccess(), 0u);
}

// A table browsed the way the host does it, by raw slot on the private
// server: piGetTable, bZOuvre, then for each move bZLitxxx (or
// bSkipRecord), bZEnDehors, bGetRecord and the record's items read, a memo
// through bGetBLOB, the counts; bZFerme and the last nExternalRelease.
class DriverTableBrowseTest : public DriverSQLFixture {
 protected:
  static constexpr int kRows = 130;

  void SetUp() override {
    m_gstDriverCriticalSection.bCreate();
    DriverSQLFixture::SetUp();
    ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                    L".people (id INT PRIMARY KEY, grp INT NULL, name VARCHAR(20), notes TEXT, KEY (grp))"));
    std::wstring insert = L"INSERT INTO " + database + L".people VALUES ";
    for (int i = 1; i <= kRows; ++i) {
      insert += (i > 1 ? L"," : L"") + std::wstring(L"(") + std::to_wstring(i) + L"," +
                (i % 11 == 0 ? std::wstring(L"NULL") : std::to_wstring(i % 4)) + L",'n" + std::to_wstring(i) +
                L"','memo of " + std::to_wstring(i) + L"')";
    }
    ASSERT_TRUE(Run(insert));
    // Windows of 20 rows: a browse crosses several of them.
    ovhost::ConnectionDescription& host = Host();
    host.extendedInfo = host.extendedInfo.value_or(L"") + L"OV Cache Size=20;";
    OpenPeople();
  }
  void TearDown() override {
    ClosePeople();
    DriverSQLFixture::TearDown();
    m_gstDriverCriticalSection.Destroy();
  }
  // The table described and opened, as the host opens it (again after a
  // change of its columns).
  void OpenPeople() {
    ovhost::ConnectionDescription& host = Host();
    auto* description =
        CallSlot<IGVDataSourceDescription*>(static_cast<IGVDriver*>(driver), ds::kGetTableDesc, L"people", &host);
    ASSERT_NE(description, nullptr) << AsciiLabel(driver->pclGetError()->StringDump().pszGet());
    static_cast<CGVDataSourceDescription*>(description)->UpdateRecordSize();
    for (int i = 0; i < 4; ++i) items.push_back(description->piGVGetItem(i));
    table = CallSlot<IGVTable*>(static_cast<IGVDriver*>(driver), ds::kGetTable, &host, description);
    description->nExternalRelease();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(CallSlot<int>(table, ts::kTableOuvre, Ctx(), static_cast<eGV_ACCESS>(0), L""), 1)
        << AsciiLabel(driver->pclGetError()->StringDump().pszGet());
  }
  void ClosePeople() {
    if (table != nullptr) {
      EXPECT_EQ(CallSlot<int>(table, ts::kTableFerme, Ctx()), 1);
      EXPECT_EQ(CallSlot<int>(table, ts::kTableExternalRelease), 0);
      table = nullptr;
    }
    for (IGVItemDescription* item : items) item->nExternalRelease();
    items.clear();
  }
  IGVContext* Ctx() { return &context; }

  // The ids in the server's order along grp.
  std::vector<int> ServerOrder(const char* order = "grp, id") {
    CMySQLConnection& reader = Connection(Host());
    EXPECT_TRUE(reader.bOpen(&error)) << Dump();
    std::vector<int> ids;
    for (const auto& row : ServerRows(&reader, "SELECT id FROM people ORDER BY " + std::string(order)))
      ids.push_back(std::stoi(row[0]));
    return ids;
  }

  // After a move, what the host reads: out of the file (0) or the record's
  // id, checking its other items against the row's known values; -1 when a
  // slot failed.
  int Reached() {
    int outside = 1;
    if (CallSlot<int>(table, ts::kTableEnDehors, Ctx(), L"grp", &outside) != 1) return -1;
    if (outside) return 0;
    CGVZBRecord* record = nullptr;
    if (CallSlot<int>(table, ts::kTableGetRecord, Ctx(), &record) != 1 || record == nullptr) return -1;
    int32_t id = 0;
    record->vGetItemValue(&id, items[0], 0);
    CAny grp, name;
    CGVError* error = static_cast<CGVError*>(CallSlot<IGVError*>(table, ts::kTableGetLastError, Ctx()));
    EXPECT_TRUE(record->vGetItemValue(&grp, items[1], 0, error));
    EXPECT_TRUE(record->vGetItemValue(&name, items[2], 0, error));
    EXPECT_EQ(!record->vbItemValueDefined(items[1], 0), id % 11 == 0) << id;
    EXPECT_EQ(Text(name), L"n" + std::to_wstring(id));
    ovhost::ReleaseRecord(record);
    return id;
  }
  int Move(eGV_PARSEDIRECTION direction, const wchar_t* item = L"grp") {
    eGV_LOCKTYPE granted{};
    if (CallSlot<int>(table, ts::kTableLitxxx, Ctx(), item, direction, 1, static_cast<eGV_LOCKTYPE>(0), &granted,
                      0u) != 1)
      return -1;
    return Reached();
  }
  int Skip(eGV_PARSEDIRECTION direction, long count) {
    eGV_LOCKTYPE granted{};
    if (CallSlot<int>(table, ts::kTableSkipRecord, Ctx(), L"grp", direction, count, 1,
                      static_cast<eGV_LOCKTYPE>(0), &granted, 0u) != 1)
      return -1;
    return Reached();
  }
  std::string TableError() {
    return AsciiLabel(static_cast<CGVError*>(CallSlot<IGVError*>(table, ts::kTableGetLastError, Ctx()))
                      ->StringDump()
                      .pszGet());
  }

  // A move along the key in `context`: the record's id, 0 out of the
  // file, -1 when the slot failed.
  int MoveIn(ovhost::Context* context, eGV_PARSEDIRECTION direction) {
    eGV_LOCKTYPE granted{};
    IGVContext* c = context;
    if (CallSlot<int>(table, ts::kTableLitxxx, c, L"id", direction, 1, static_cast<eGV_LOCKTYPE>(0), &granted, 0u) !=
        1)
      return -1;
    return ReadIn(context, nullptr);
  }
  // What the host reads in `context` without moving: the current record's
  // id (and its memo into *memo), 0 out of the file, -1 without a current
  // record, -19 when the context has no data access of the table (user
  // error 19).
  int ReadIn(ovhost::Context* context, std::wstring* memo) {
    IGVContext* c = context;
    int outside = 1;
    if (CallSlot<int>(table, ts::kTableEnDehors, c, L"id", &outside) != 1)
      return driver->pclGetError()->nGetUserErrorCode() == kUserErrorNotOpenInContext ? -19 : -1;
    if (outside) return 0;
    CGVZBRecord* record = nullptr;
    if (CallSlot<int>(table, ts::kTableGetRecord, c, &record) != 1 || record == nullptr) return -1;
    int32_t id = 0;
    record->vGetItemValue(&id, items[0], 0);
    ovhost::ReleaseRecord(record);
    if (memo != nullptr) {
      CAny value;
      EXPECT_EQ(CallSlot<int>(table, ts::kTableGetBLOB, c, 0u, &value), 1) << TableError();
      *memo = Text(value);
    }
    return id;
  }

  ovhost::Context context{7, 1};
  IGVTable* table = nullptr;
  std::vector<IGVItemDescription*> items;
};

// First to the end and last back to the start, across windows of 20 rows
// that end inside groups of duplicates and inside the NULLs: every row
// once, in the server's order; the memo of each 10th row read through
// bGetBLOB.
TEST_F(DriverTableBrowseTest, EveryRowOnceInKeyOrderBothWays) {
  const std::vector<int> order = ServerOrder();
  ASSERT_EQ(order.size(), static_cast<size_t>(kRows));
  std::vector<int> forward;
  for (int id = Move(GV_PARSE_FIRST); id > 0 && forward.size() <= order.size(); id = Move(GV_PARSE_NEXT)) {
    forward.push_back(id);
    if (forward.size() % 10 == 0) {
      CAny memo;
      ASSERT_EQ(CallSlot<int>(table, ts::kTableGetBLOB, Ctx(), 0u, &memo), 1) << TableError();
      EXPECT_EQ(Text(memo), L"memo of " + std::to_wstring(id));
    }
  }
  EXPECT_EQ(forward, order) << TableError();
  std::vector<int> backward;
  for (int id = Move(GV_PARSE_LAST); id > 0 && backward.size() <= order.size(); id = Move(GV_PARSE_PREVIOUS))
    backward.push_back(id);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, order) << TableError();
}

// The memo read through bGetBLOB row after row into one host value, as a
// host program reads it, both ways along the key: each row's own text
// (ASCII, accented, above U+FFFF, empty, NULL, longer than the short texts
// and than a window's room), and the value the host was given for the row
// before, kept aside by the host, still that row's text. The memo in the
// server's character set (a wide text for the host), then in latin1 (a
// text of the host's code page, with the letters it puts among its bytes
// 0x80 to 0x9F in place of the character above U+FFFF).
TEST_F(DriverTableBrowseTest, AMemoReadRowAfterRowIntoOneValueIsEachRowsTextAndLeavesEarlierOnesAlone) {
  for (const bool latin1 : {false, true}) {
    SCOPED_TRACE(latin1 ? "latin1 memo" : "memo in the server's character set");
    const std::wstring kinds[] = {L"",
                                  L"plain ascii memo",
                                  L"\u00e9t\u00e9 accented",
                                  latin1 ? L"euro \u20ac \u0152uvre" : L"smile \U0001F600 above",
                                  std::wstring(100, L'x') + L" longer than a short text",
                                  std::wstring(3000, L'y') + L" \u00e9 long"};
    // Rows by their id: every 7th NULL, the others one of the texts above
    // followed by the id (the empty one alone).
    const auto expected = [&](int id) -> std::optional<std::wstring> {
      if (id % 7 == 0) return std::nullopt;
      const std::wstring& kind = kinds[static_cast<size_t>(id % 6)];
      return kind.empty() ? kind : kind + L" " + std::to_wstring(id);
    };
    for (int id = 1; id <= kRows; ++id) {
      const std::optional<std::wstring> text = expected(id);
      std::wstring literal = L"NULL";
      if (text) {
        literal = L"'";
        for (wchar_t c : *text) literal += c == L'\'' ? std::wstring(L"''") : std::wstring(1, c);
        literal += L"'";
      }
      ASSERT_TRUE(Run(L"UPDATE " + database + L".people SET notes = " + literal + L" WHERE id = " + std::to_wstring(id)));
    }
    if (latin1) {
      ClosePeople();
      ASSERT_TRUE(Run(L"ALTER TABLE " + database + L".people MODIFY notes TEXT CHARACTER SET latin1"));
      OpenPeople();
    }
    const auto shown = [](const CAny& value) -> std::optional<std::wstring> {
      if ((value.m_clIntern.m_wType & KSTYPE_FLAG_NULL) != 0) return std::nullopt;
      return Text(value);
    };
    for (const bool backward : {false, true}) {
      SCOPED_TRACE(backward ? "backward" : "forward");
      CAny memo;
      CAny kept;
      std::optional<std::wstring> keptText;
      int rows = 0;
      for (int id = MoveIn(&context, backward ? GV_PARSE_LAST : GV_PARSE_FIRST); id > 0 && rows <= kRows;
           id = MoveIn(&context, backward ? GV_PARSE_PREVIOUS : GV_PARSE_NEXT)) {
        ++rows;
        ASSERT_EQ(CallSlot<int>(table, ts::kTableGetBLOB, Ctx(), 0u, &memo), 1) << TableError();
        EXPECT_EQ(memo.m_clIntern.m_wType & static_cast<uint16_t>(~KSTYPE_FLAGS), latin1 ? KSTYPE_DSTRA : KSTYPE_DSTRW)
            << id;
        EXPECT_EQ(shown(memo), expected(id)) << id;
        if (rows > 1) {
          EXPECT_EQ(shown(kept), keptText) << id;
        }
        kept = memo;
        keptText = expected(id);
      }
      EXPECT_EQ(rows, kRows);
    }
  }
}

// Skips, a count in the middle of a browse, and a browse along another key
// taking over from the record.
TEST_F(DriverTableBrowseTest, SkipsCountsAndAKeyChangeInTheMiddle) {
  const std::vector<int> order = ServerOrder();
  ASSERT_EQ(Skip(GV_PARSE_FIRST, 45), order[44]) << TableError();
  ASSERT_EQ(Move(GV_PARSE_NEXT), order[45]);
  long count = -1;
  ASSERT_EQ(CallSlot<int>(table, ts::kTableNbEnr, Ctx(), &count, 0x10u, 0u), 1) << TableError();
  EXPECT_EQ(count, kRows);
  ASSERT_EQ(CallSlot<int>(table, ts::kTableNbEnr, Ctx(), &count, 0u, 0u), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Move(GV_PARSE_NEXT), order[46]) << TableError();
  EXPECT_EQ(Skip(GV_PARSE_PREVIOUS, 30), order[16]) << TableError();
  const int id = order[16];
  ASSERT_EQ(CallSlot<int>(table, ts::kTableChangeCle, Ctx(), L"id", 0u), 1) << TableError();
  EXPECT_EQ(Move(GV_PARSE_NEXT, L"id"), id + 1) << TableError();
  EXPECT_EQ(Move(GV_PARSE_PREVIOUS, L"id"), id) << TableError();
  EXPECT_EQ(Move(GV_PARSE_PREVIOUS, L"id"), id - 1) << TableError();
}

// The data access a call finds for its host context (through the memo of
// the last one found or the driver's context) is never one that the context
// no longer has: after each change below, the host's reads without a move
// (bGetRecord, the id, bGetBLOB's memo) in the context that read row 3 and
// in another that read row 5 answer that context's own row, nothing (no
// row read yet in a data access opened again: 0, no error), or user error
// 19 (no data access any more). The memo names the first context's data
// access before each change.
TEST_F(DriverTableBrowseTest, EachReadFindsItsContextsDataAccessWhateverChangedBefore) {
  constexpr int kNoRow = -1;
  constexpr int kNoDataAccess = -19;
  const std::vector<int> order = ServerOrder("id");
  struct Case {
    const char* what;
    int first;  // what the first context reads afterwards
    int other;  // and the other
    std::function<void(ovhost::Context&, ovhost::Context&)> change;
  };
  auto close = [this](ovhost::Context& c) {
    EXPECT_EQ(CallSlot<int>(table, ts::kTableFerme, static_cast<IGVContext*>(&c)), 1);
  };
  auto open = [this](ovhost::Context& c) {
    EXPECT_EQ(CallSlot<int>(table, ts::kTableOuvre, static_cast<IGVContext*>(&c), static_cast<eGV_ACCESS>(0), L""), 1)
        << TableError();
  };
  const Case cases[] = {
      {"nothing", 3, 5, [](ovhost::Context&, ovhost::Context&) {}},
      {"the other context asked last", 3, 5,
       [this](ovhost::Context&, ovhost::Context& other) { EXPECT_EQ(ReadIn(&other, nullptr), 5); }},
      {"the same context number with another data number", 3, 5,
       [&](ovhost::Context& first, ovhost::Context&) {
         ovhost::Context sibling(first.dwGetCtxID(), 2);
         open(sibling);
         EXPECT_EQ(MoveIn(&sibling, GV_PARSE_LAST), order.back());
         close(sibling);
       }},
      {"the first context's data access closed", kNoDataAccess, 5,
       [&](ovhost::Context& first, ovhost::Context&) { close(first); }},
      {"closed and opened again", kNoRow, 5,
       [&](ovhost::Context& first, ovhost::Context&) {
         close(first);
         open(first);
       }},
      {"the other closed", 3, kNoDataAccess, [&](ovhost::Context&, ovhost::Context& other) { close(other); }},
      {"the first host context closed through the driver", kNoDataAccess, 5,
       [this](ovhost::Context& first, ovhost::Context&) {
         EXPECT_EQ(CallSlot<int>(static_cast<IGVDriver*>(driver), ds::kCloseContext, static_cast<IGVContext*>(&first)),
                   1);
       }},
  };
  uint64_t number = 30;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ovhost::Context first(number++, 1), other(number++, 1);
    open(first);
    open(other);
    EXPECT_EQ(MoveIn(&other, GV_PARSE_FIRST), order[0]);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(MoveIn(&other, GV_PARSE_NEXT), order[i]);
    EXPECT_EQ(MoveIn(&first, GV_PARSE_FIRST), order[0]);
    for (int i = 1; i < 3; ++i) EXPECT_EQ(MoveIn(&first, GV_PARSE_NEXT), order[i]);
    k.change(first, other);
    for (auto [context, expected] : {std::pair{&first, k.first}, std::pair{&other, k.other}}) {
      std::wstring memo;
      driver->pclGetError()->Reset();
      EXPECT_EQ(ReadIn(context, &memo), expected) << TableError();
      if (expected > 0) {
        EXPECT_EQ(memo, L"memo of " + std::to_wstring(expected));
      }
      EXPECT_EQ(driver->pclGetError()->nGetUserErrorCode(),
                expected == kNoDataAccess ? kUserErrorNotOpenInContext : 0u)
          << TableError();
    }
    close(first);
    close(other);
  }
  EXPECT_EQ(static_cast<CGVTable*>(table)->dwGetNumDataAccess(), 1u) << "the fixture's own context's only";
}

}  // namespace
