// The table object as the host sees it, called by raw IGVTable slot on a
// driver whose connections reach no server (RecordingDriver.h): what it
// answers by itself, where its errors go (the calling thread's driver error
// object, and the context's), its two counts and the registry, a table
// whose driver has ended, and the check of the host's SQL engine.
#include <gtest/gtest.h>
#include <ov/IGVTable.h>
#include <ovhost/CallSlot.h>
#include <ovhost/Context.h>
#include <ovhost/SQLEngine.h>
#include <ovhost/TableSlots.h>

#include <string>

#include "access/GVTable.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "driver/RecordingDriver.h"
#include "runtime/UserErrors.h"
#include "support/AsciiText.h"
#include "support/DriverSlots.h"
#include "support/VirtualSlot.h"

namespace {

using ovhost::CallSlot;
namespace ts = ovhost::slots;
namespace ds = ovtest::driverslot;

class GVTableTest : public RecordingDriverTest {
 protected:
  void SetUp() override {
    RecordingDriverTest::SetUp();
    driver->tables = {L"Orders", L"Lines"};
    table = Table(L"Orders");
    ASSERT_NE(table, nullptr);
  }
  void TearDown() override {
    if (table != nullptr) {
      EXPECT_EQ(Slot<int>(ts::kTableExternalRelease), 0);
    }
    table = nullptr;
    ovhost::SetSQLEngineIdentifier(76);
    RecordingDriverTest::TearDown();
  }

  // The host's table of the listed table `name`: its description from the
  // driver, then the table, the description given back.
  IGVTable* Table(const wchar_t* name) {
    auto* description = CallSlot<IGVDataSourceDescription*>(driver, ds::kGetTableDesc, name, &host);
    if (description == nullptr) return nullptr;
    auto* got = CallSlot<IGVTable*>(driver, ds::kGetTable, &host, description);
    description->nExternalRelease();
    return got;
  }
  template <class R, class... Args>
  R Slot(int slot, Args... args) {
    return CallSlot<R>(table, slot, args...);
  }
  // The calling thread's error object of the driver, which is the table's
  // own.
  CGVError* DriverError() { return driver->pclGetError(); }
  CGVError* ContextError(ovhost::Context* context) {
    return static_cast<CGVError*>(Slot<IGVError*>(ts::kTableGetLastError, static_cast<IGVContext*>(context)));
  }
  std::wstring Dump(CGVError* error) { return error->StringDump().pszGet(); }
  // Makes the driver know the host context (as another table opened there
  // would), so that piGetLastError(context) answers the context's object.
  void KnowContext(ovhost::Context* context) {
    ASSERT_EQ(CallSlot<int>(driver, ds::kSetNextLogicalName, static_cast<IGVContext*>(context), L""), 1);
  }

  IGVTable* table = nullptr;
};

TEST_F(GVTableTest, VersionsReservedSlotsAndVirtualMovesAnswerAlone) {
  EXPECT_EQ(Slot<int>(0), 11);
  EXPECT_EQ(Slot<int>(1), 8);
  EXPECT_EQ(Slot<unsigned>(2), 0xFFFFFFFFu);
  EXPECT_EQ(Slot<unsigned>(3), 0xFFFFFFFFu);
  Slot<void>(4);
  for (int slot = ts::kTableFirstReservedSlot; slot <= ts::kTableLastReservedSlot; ++slot) Slot<void>(slot);
  ovhost::Context context(1, 1);
  long moved = 7;
  EXPECT_EQ(Slot<int>(ts::kTableVirtualMoveSupported), 0);
  EXPECT_EQ(Slot<int>(ts::kTableVirtualMove, static_cast<IGVContext*>(&context), L"Id", &moved, 0u, 1), 0);
  EXPECT_EQ(moved, 7);
  // The table's own slots follow the interface's, the destructor's two
  // entries between them.
  EXPECT_EQ(ovtest::Slot(&CGVTable::bSupprimeFichier), 79u);
  EXPECT_EQ(ovtest::Slot(&CGVTable::bExecuteQuery), 82u);
}

// Operations this driver does not offer, and those whose body comes with
// the data access's next operations: 0 with user error 8 (operation not
// supported) on the table's error object, copied into the context's.
TEST_F(GVTableTest, RefusedOperationsReportUserError8InBothErrorObjects) {
  ovhost::Context context(4, 2);
  KnowContext(&context);
  IGVContext* c = &context;
  struct Case {
    const char* what;
    int site;
    int (*call)(IGVTable*, IGVContext*);
  } const cases[] = {
      {"FreeMemory", 6,
       [](IGVTable* t, IGVContext* c) {
         int held = 5;
         void* memory = &held;
         CallSlot<void>(t, ts::kTableFreeMemory, c, &memory);
         return memory == &held && held == 5 ? 0 : -1;  // untouched
       }},
      {"bZInterditModif", 3, [](IGVTable* t, IGVContext* c) { return CallSlot<int>(t, ts::kTableInterditModif, c); }},
      {"bZFinInterditModif", 4,
       [](IGVTable* t, IGVContext* c) { return CallSlot<int>(t, ts::kTableFinInterditModif, c); }},
      {"bCalculateKeyValue", 5,
       [](IGVTable* t, IGVContext* c) {
         void* key = nullptr;
         unsigned size = 0;
         return CallSlot<int>(t, ts::kTableCalculateKeyValue, c, L"Id", &key, static_cast<const void*>(nullptr),
                              &size, static_cast<unsigned short>(8), 0);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(k.call(table, c), 0);
    EXPECT_EQ(DriverError()->nGetUserErrorCode(), kUserErrorNotAvailable);
    EXPECT_EQ(DriverError()->eGetErrorType(), GV_ERRORTYPE_NOTSUPPORTED);
    const std::wstring site = L"IERIREZEZ=6." + std::to_wstring(k.site);
    EXPECT_NE(Dump(DriverError()).find(site), std::wstring::npos) << AsciiNarrow(Dump(DriverError()));
    CGVError* contextError = ContextError(&context);
    ASSERT_NE(contextError, DriverError());
    EXPECT_EQ(contextError->nGetUserErrorCode(), kUserErrorNotAvailable);
    EXPECT_NE(Dump(contextError).find(site), std::wstring::npos);
    DriverError()->Reset();
    contextError->Reset();
  }
}

// A context in which the table was never opened: the record functions fail
// with user error 19 naming the table, in the driver's error object only;
// closing succeeds, and bIsOpened says no, both without an error.
TEST_F(GVTableTest, ContextWithoutDataAccess) {
  ovhost::Context context(5, 3);
  KnowContext(&context);
  IGVContext* c = &context;
  eGV_LOCKTYPE granted{};
  // Each call in turn, reading the errors after each.
  auto check = [&](const char* what, long long result, long long expected, int site) {
    SCOPED_TRACE(what);
    EXPECT_EQ(result, expected);
    if (site == 0) {
      EXPECT_EQ(DriverError()->nGetUserErrorCode(), 0u) << AsciiNarrow(Dump(DriverError()));
    } else {
      EXPECT_EQ(DriverError()->nGetUserErrorCode(), kUserErrorNotOpenInContext);
      const std::wstring dump = Dump(DriverError());
      EXPECT_NE(dump.find(L"Orders"), std::wstring::npos) << AsciiNarrow(dump);
      EXPECT_NE(dump.find(L"IERIREZEZ=6." + std::to_wstring(site)), std::wstring::npos) << AsciiNarrow(dump);
    }
    EXPECT_EQ(ContextError(&context)->nGetUserErrorCode(), 0u) << "the context's error object is untouched";
    DriverError()->Reset();
  };
  check("bZLit", Slot<int>(ts::kTableLit, c, 0L, static_cast<eGV_LOCKTYPE>(0), &granted), 0, 7);
  check("bZLitxxx",
        Slot<int>(ts::kTableLitxxx, c, L"Id", GV_PARSE_FIRST, 1, static_cast<eGV_LOCKTYPE>(0), &granted, 0u), 0, 7);
  check("bZEnDehors", Slot<int>(ts::kTableEnDehors, c, L"Id", static_cast<int*>(nullptr)), 0, 7);
  check("bGetRecord", Slot<int>(ts::kTableGetRecord, c, static_cast<CGVZBRecord**>(nullptr)), 0, 7);
  check("llGetRecNum", Slot<long long>(ts::kTableGetRecNum, c), 0, 8);
  check("bZFerme", Slot<int>(ts::kTableFerme, c), 1, 0);
  check("bIsOpened", Slot<int>(ts::kTableIsOpened, c), 0, 0);
  // A null context is refused the same way.
  check("bZLit without context",
        Slot<int>(ts::kTableLit, static_cast<IGVContext*>(nullptr), 0L, static_cast<eGV_LOCKTYPE>(0), &granted), 0, 7);
  check("bZFerme without context", Slot<int>(ts::kTableFerme, static_cast<IGVContext*>(nullptr)), 0, 7);
  // piGetLastError without a context, or for one the driver never saw,
  // gives the table's own error object.
  ovhost::Context unknown(99, 1);
  EXPECT_EQ(Slot<IGVError*>(ts::kTableGetLastError, static_cast<IGVContext*>(nullptr)), DriverError());
  EXPECT_EQ(Slot<IGVError*>(ts::kTableGetLastError, static_cast<IGVContext*>(&unknown)), DriverError());
}

// An open whose connection cannot open fails with the connection's error in
// the table's error object and the context's, and makes no data access.
TEST_F(GVTableTest, OpenWhoseConnectionFails) {
  ovhost::Context context(9, 1);
  KnowContext(&context);
  // Reading the description opened the connection: closed again, it
  // cannot open any more.
  static_cast<CGVTable*>(table)->pclGetConnectionNoRef()->bClose(nullptr);
  log.openSucceeds = false;
  EXPECT_EQ(Slot<int>(ts::kTableOuvre, static_cast<IGVContext*>(&context), static_cast<eGV_ACCESS>(0), L""), 0);
  EXPECT_EQ(DriverError()->nGetUserErrorCode(), kUserErrorNoConnection);
  EXPECT_EQ(ContextError(&context)->nGetUserErrorCode(), kUserErrorNoConnection);
  EXPECT_EQ(static_cast<CGVTable*>(table)->dwGetNumDataAccess(), 0u);
  EXPECT_EQ(Slot<int>(ts::kTableIsOpened, static_cast<IGVContext*>(&context)), 0);
}

TEST_F(GVTableTest, RegistryAndHostCounts) {
  auto* own = static_cast<CGVTable*>(table);
  EXPECT_EQ(driver->dwGetNumTable(), 1u);
  EXPECT_STREQ(own->pszGetIdentification(),
               (L"Table=Orders;" + std::wstring(own->pclGetConnectionNoRef()->pszGetIdentification())).c_str());
  EXPECT_EQ(own->nGetRefCount(), 1) << "the registry's";
  EXPECT_EQ(own->nGetExternalRefCount(), 1);
  // The same description gives the same table, with one more host
  // reference; another table is another object.
  EXPECT_EQ(Table(L"Orders"), table);
  EXPECT_EQ(own->nGetExternalRefCount(), 2);
  IGVTable* lines = Table(L"Lines");
  ASSERT_NE(lines, nullptr);
  EXPECT_NE(lines, table);
  EXPECT_EQ(driver->dwGetNumTable(), 2u);
  Slot<void>(ts::kTableExternalAddRef);
  EXPECT_EQ(Slot<int>(ts::kTableExternalRelease), 2);
  EXPECT_EQ(Slot<int>(ts::kTableExternalRelease), 1);
  // The host's last release takes a table that only the registry holds out
  // of it, which deletes it (the sanitizer sees any use after).
  EXPECT_EQ(CallSlot<int>(lines, ts::kTableExternalRelease), 0);
  EXPECT_EQ(driver->dwGetNumTable(), 1u);
  // While the driver holds a second reference, the host's last release
  // answers the count left and deletes nothing; a release past zero is
  // refused and changes nothing.
  own->AddRef();
  EXPECT_EQ(Slot<int>(ts::kTableExternalRelease), 0);
  EXPECT_EQ(own->nGetExternalRefCount(), 0);
  EXPECT_EQ(own->nGetRefCount(), 2);
  EXPECT_EQ(Slot<int>(ts::kTableExternalRelease), 0);
  EXPECT_EQ(own->nGetExternalRefCount(), 0);
  EXPECT_EQ(own->nGetRefCount(), 2);
  // The driver's release of its own reference leaves the registry's.
  EXPECT_EQ(driver->nReleaseTable(own), 0) << "only the registry's was left: it leaves the registry";
  EXPECT_EQ(driver->dwGetNumTable(), 0u);
  table = nullptr;
}

TEST_F(GVTableTest, DescriptionIsHandedOutWithAHostReference) {
  IGVDataSourceDescription* description = Slot<IGVDataSourceDescription*>(ts::kTableGetDataSourceDescription);
  ASSERT_NE(description, nullptr);
  EXPECT_STREQ(description->pszGetDBTableName(), L"Orders");
  EXPECT_GT(description->nExternalRelease(), 0) << "the table keeps its own reference";
}

// The host ends the driver while it still holds a table: the table gives
// back the driver's objects at once, answers 0 from then on, and its last
// host release deletes it.
TEST_F(GVTableTest, TableWhoseDriverEnded) {
  ovhost::Context context(6, 1);
  KnowContext(&context);
  IGVContext* c = &context;
  EXPECT_EQ(driver->nExternalRelease(), 0);
  driver = nullptr;
  eGV_LOCKTYPE granted{};
  EXPECT_EQ(Slot<int>(ts::kTableLit, c, 0L, static_cast<eGV_LOCKTYPE>(0), &granted), 0);
  EXPECT_EQ(Slot<int>(ts::kTableOuvre, c, static_cast<eGV_ACCESS>(0), L""), 0);
  EXPECT_EQ(Slot<int>(ts::kTableFerme, c), 0);
  EXPECT_EQ(Slot<int>(ts::kTableMode, c, static_cast<_eGV_ZMODE>(2)), 0);
  EXPECT_EQ(Slot<int>(ts::kTableInterditModif, c), 0);
  EXPECT_EQ(Slot<IGVError*>(ts::kTableGetLastError, c), nullptr);
  Slot<void>(ts::kTableExternalAddRef);
  EXPECT_EQ(Slot<int>(ts::kTableExternalRelease), 1);
  EXPECT_EQ(Slot<int>(ts::kTableExternalRelease), 0);
  table = nullptr;
}

// A filter or a query first asks the host's SQL engine, once per driver,
// whether it is recent enough: no answer, or identifier 33, refuses with
// user error 16 naming the two modules; 34 passes, and is never asked again.
TEST_F(GVTableTest, SQLEngineCheckOncePerDriver) {
  ovhost::Context context(7, 1);
  IGVContext* c = &context;
  const uint32_t savedIdentifier = s_nID_OVSQL;
  ovhost::SQLCatalog catalog;
  ISQLParserInformation* parse = ovhost::ParseCondition(L"1 = 1", catalog);
  ASSERT_NE(parse, nullptr);
  const struct {
    unsigned identifier;
    const wchar_t* first;
    const wchar_t* second;
  } refused[] = {{0, L"ov220maria64.so", L"ov220sql64.so"}, {33, L"ov220sql64.so", L"ov220maria64.so"}};
  for (const auto& k : refused) {
    SCOPED_TRACE(k.identifier);
    ovhost::SetSQLEngineIdentifier(k.identifier);
    DriverError()->Reset();
    EXPECT_EQ(Slot<int>(ts::kTableFiltreParsed, c, parse, static_cast<wchar_t*>(nullptr)), 0);
    EXPECT_EQ(DriverError()->nGetUserErrorCode(), kUserErrorIncompatibleModules);
    const std::wstring dump = Dump(DriverError());
    const size_t first = dump.find(k.first);
    ASSERT_NE(first, std::wstring::npos) << AsciiNarrow(dump);
    EXPECT_NE(dump.find(k.second, first + 1), std::wstring::npos) << AsciiNarrow(dump);
    EXPECT_EQ(driver->bSQLEngineChecked(), 0);
  }
  ovhost::SetSQLEngineIdentifier(34);
  EXPECT_EQ(Slot<int>(ts::kTableFiltreParsed, c, parse, static_cast<wchar_t*>(nullptr)), 0);
  EXPECT_NE(DriverError()->nGetUserErrorCode(), kUserErrorIncompatibleModules);
  EXPECT_EQ(driver->bSQLEngineChecked(), 1);
  // Checked: a host that would refuse is no longer asked.
  ovhost::SetSQLEngineIdentifier(0);
  EXPECT_EQ(Slot<int>(ts::kTableFiltreParsed, c, parse, static_cast<wchar_t*>(nullptr)), 0);
  EXPECT_NE(DriverError()->nGetUserErrorCode(), kUserErrorIncompatibleModules);
  parse->nRelease();
  s_nID_OVSQL = savedIdentifier;
}

TEST_F(GVTableTest, DriverModeGoesToEveryRegisteredTable) {
  ovhost::Context context(8, 1);
  EXPECT_EQ(CallSlot<int>(driver, ds::kZMode, static_cast<IGVContext*>(&context), static_cast<_eGV_ZMODE>(2)), 1);
  // The driver's context of the host context keeps it as its default mode.
  CGVContext* driverContext = driver->pclFindContext(&context);
  ASSERT_NE(driverContext, nullptr);
  EXPECT_EQ(driverContext->eGetDefaultMode(), static_cast<_eGV_ZMODE>(2));
  driverContext->nRelease();
  EXPECT_EQ(CallSlot<int>(driver, ds::kCloseContext, static_cast<IGVContext*>(&context)), 1);
  EXPECT_EQ(CallSlot<int>(driver, ds::kCloseContext, static_cast<IGVContext*>(&context)), 0)
      << "the context left with its last data access";
}

}  // namespace
