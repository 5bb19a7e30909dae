// The data access on the private server: open and close, its statements,
// the factories, the operations it refuses or answers without effect,
// record numbers, the record in the host's layout, record saves, memo
// reads and the row limit's choice of items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "access/GVStatement.h"
#include "hostvalues/AnyCalc.h"
#include "mariadb/DataAccessFixture.h"
#include "mariadb/MySQLDataAccess.h"
#include "mariadb/MySQLDataSourceDescription.h"
#include "mariadb/ServerRows.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVHostTypeGroups.h"
#include "model/GVItemDescription.h"
#include "model/GVRecord.h"
#include "model/GVRecordId.h"
#include "model/GVRecordMemo.h"
#include "model/GVRecordValue.h"
#include "model/GVZBRecord.h"
#include "runtime/UserErrors.h"
#include "runtime/XYString.h"
#include "sql/GVCommand.h"
#include "sql/GVRecherche.h"
#include "support/Utf8Hex.h"

namespace {

const eGV_ACCESS kAccess = static_cast<eGV_ACCESS>(0);
const eGV_LOCKTYPE kLock = static_cast<eGV_LOCKTYPE>(1);

class GVDataAccessTest : public DataAccessFixture {
 protected:
  void SetUp() override {
    DataAccessFixture::SetUp();
    Exec(L"CREATE TABLE town (id INT PRIMARY KEY, name VARCHAR(20), town VARCHAR(20), notes TEXT, KEY (town))");
    Exec(L"INSERT INTO town VALUES (1, 'a', 'Lisboa', 'first'), (2, 'b', 'Porto', NULL)");
  }

  // The user error and the type of the context's error, and whether its
  // report names the raising site.
  void ExpectError(unsigned userError, eGV_ERRORTYPE type, const char* site) {
    CGVError* reported = ContextError();
    EXPECT_EQ(reported->dwGetErrorId(), userError) << ContextDump();
    EXPECT_EQ(reported->eGetErrorType(), type) << ContextDump();
    EXPECT_NE(ContextDump().find(site), std::string::npos) << ContextDump();
  }
};

TEST_F(GVDataAccessTest, OpensAnExistingTableOnceAndClosesIt) {
  CGVDataAccess* access = Access(L"town");
  EXPECT_FALSE(access->bIsOpened());
  ASSERT_TRUE(access->bZOuvre(kAccess, L"ignored password")) << ContextDump();
  EXPECT_TRUE(access->bIsOpened());
  CGVRecord* record = access->pclGetCurrentRecordNoRef();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->nGetColumnCount(), 4);
  EXPECT_STREQ(access->pszGetAliasName(), L"town");
  EXPECT_NE(access->pclGetImportedDataSourceDesc(), nullptr);

  // Open again: answered without the server (the table is gone by now).
  Exec(L"DROP TABLE town");
  EXPECT_TRUE(access->bZOuvre(kAccess, nullptr));

  CGVStatement* statement = access->_pclGetDefaultStatement();
  ASSERT_NE(statement, nullptr);
  statement->nRelease();
  EXPECT_EQ(access->dwGetStatementCount(), 1u);
  EXPECT_TRUE(access->bZFerme());
  EXPECT_FALSE(access->bIsOpened());
  EXPECT_EQ(access->dwGetStatementCount(), 0u);
  EXPECT_EQ(access->pclGetCurrentStatementNoRef(), nullptr);
}

TEST_F(GVDataAccessTest, AMissingTableLeavesTheAccessClosedWithAWarning) {
  CGVDataAccess* access = Access(L"town");
  Exec(L"DROP TABLE town");
  EXPECT_FALSE(access->bZOuvre(kAccess, nullptr));
  EXPECT_FALSE(access->bIsOpened());
  // The reading of the table's description reported first; the access
  // puts its own message in front.
  EXPECT_EQ(ContextError()->dwGetErrorId(), kUserErrorTableNotFound) << ContextDump();
  const std::string dump = ContextDump();
  EXPECT_LT(dump.find("town cannot be found or opened."), dump.find("The table town was not found.")) << dump;
  EXPECT_EQ(ContextError()->eGetErrorLevel(), GV_ERRORLEVEL_WARNING);
}

TEST_F(GVDataAccessTest, ADescriptionThatDiffersFromTheTableIsNotOpened) {
  CGVDataAccess* access = Access(L"town");
  Exec(L"ALTER TABLE town DROP COLUMN name");
  EXPECT_FALSE(access->bZOuvre(kAccess, nullptr));
  EXPECT_FALSE(access->bIsOpened());
  EXPECT_EQ(ContextError()->eGetErrorLevel(), GV_ERRORLEVEL_WARNING);
}

TEST_F(GVDataAccessTest, StatementsAreKeptByItemIgnoringCase) {
  CGVDataAccess* access = Opened(L"town");
  const eGV_PARSEDIRECTION first = static_cast<eGV_PARSEDIRECTION>(0);
  CGVStatement* town = access->_pclGetNewItemStatement(L"Town", first, 0);
  ASSERT_NE(town, nullptr);
  EXPECT_EQ(access->pclGetCurrentStatementNoRef(), town);
  EXPECT_STREQ(town->pszGetItemName(), L"Town");
  EXPECT_STREQ(town->pszGetRequestedItemName(), L"Town");
  CGVStatement* upper = access->_pclGetNewItemStatement(L"TOWN", first, 0);
  EXPECT_EQ(upper, town);
  CGVStatement* name = access->_pclGetNewItemStatement(L"name", first, 0);
  EXPECT_NE(name, town);
  EXPECT_EQ(access->pclGetCurrentStatementNoRef(), name);
  CGVStatement* defaults = access->_pclGetDefaultStatement();
  EXPECT_NE(defaults, town);
  EXPECT_NE(defaults, name);
  EXPECT_EQ(access->dwGetStatementCount(), 3u);

  // A key change moves the statement to its new name.
  EXPECT_TRUE(access->_bChangeStatementKey(L"id", L"town", nullptr));
  CGVStatement* moved = access->_pclFindStatement(L"ID");
  EXPECT_EQ(moved, town);
  EXPECT_EQ(access->_pclFindStatement(L"town"), nullptr);
  EXPECT_STREQ(town->pszGetItemName(), L"id");
  EXPECT_EQ(access->dwGetStatementCount(), 3u);
  for (CGVStatement* statement : {town, upper, name, defaults, moved}) statement->nRelease();

  // Without a current statement, the last one is the best browse item's.
  access->bZFerme();
  CGVStatement* last = access->_pclGetLastStatement();
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(last->pszGetRequestedItemName(), L"id");
  last->nRelease();
}

TEST_F(GVDataAccessTest, TheDriversMakeTheirOwnDataAccesses) {
  CGVDataAccess* access = Access(L"town");
  EXPECT_NE(dynamic_cast<CMySQLDataAccess*>(access), nullptr);
  int needed = -1;
  EXPECT_TRUE(access->bNbEnrNeedParse(&needed, L"town"));
  EXPECT_EQ(needed, 0) << "a table is counted by one COUNT query";

  CGVDataAccess* generic = driver->CGVDriver::pclAllocDataAccess(HostDescription(L"town"), connection, ContextError());
  ASSERT_NE(generic, nullptr);
  generic->AddRef();
  EXPECT_EQ(dynamic_cast<CMySQLDataAccess*>(generic), nullptr);
  EXPECT_TRUE(generic->bNbEnrNeedParse(&needed, L"town"));
  EXPECT_EQ(needed, 1);
  EXPECT_EQ(generic->nRelease(), 0);

  EXPECT_EQ(driver->pclAllocDataAccess(nullptr, nullptr, ContextError()), nullptr);
  EXPECT_EQ(driver->pclAllocDataAccess(nullptr, connection, nullptr), nullptr);
}

TEST_F(GVDataAccessTest, RefusedOperationsReportNotAvailable) {
  CGVDataAccess* access = Opened(L"town");
  eGV_LOCKTYPE granted = kLock;
  CAny key;
  const struct {
    const char* name;
    std::function<BOOL()> call;
    const char* site;
  } cases[] = {
      {"bZBloqueFichier", [&] { return access->bZBloqueFichier(kLock, &granted); }, "=3.5"},
      {"bZBloqueNumEnr", [&] { return access->bZBloqueNumEnr(0, kLock, &granted); }, "=3.7"},
      {"bZRaye", [&] { return access->bZRaye(0, kLock); }, "=3.10"},
      {"bZLibere", [&] { return access->bZLibere(); }, "=3.11"},
      {"bZConstruitValCle", [&] { return access->bZConstruitValCle(&key, L"id", 0, nullptr); }, "=3.13"},
  };
  for (const auto& c : cases) {
    ContextError()->Reset();
    EXPECT_FALSE(c.call()) << c.name;
    ExpectError(kUserErrorNotAvailable, GV_ERRORTYPE_NOTSUPPORTED, c.site);
    EXPECT_EQ(ContextError()->eGetErrorLevel(), GV_ERRORLEVEL_WARNING) << c.name;
  }
}

TEST_F(GVDataAccessTest, LocksAndConstantsSucceedWithoutEffect) {
  CGVDataAccess* access = Opened(L"town");
  eGV_LOCKTYPE granted = kLock;
  EXPECT_TRUE(access->bZDebloqueFichier());
  EXPECT_TRUE(access->bZDebloqueNumEnr(0));
  EXPECT_TRUE(access->bZReindexe(0, nullptr));
  EXPECT_TRUE(access->bLockRecord(nullptr, static_cast<eGV_LOCKTYPE>(3), 0, &granted));
  EXPECT_TRUE(access->bUnlockRecord(nullptr, kLock, 0, nullptr));
  EXPECT_TRUE(access->bLockUnlockRecord(nullptr, kLock, 0, nullptr));
  EXPECT_TRUE(access->bZMode(static_cast<_eGV_ZMODE>(5)));
  EXPECT_EQ(access->eGetZMode(), static_cast<_eGV_ZMODE>(5));
  int version = -1;
  EXPECT_TRUE(access->bZVersion(&version));
  EXPECT_EQ(version, 0);
  EXPECT_EQ(access->llGetRecNum(), 0);
  EXPECT_EQ(access->eEvaluateRecordIdType(), 1);
  EXPECT_FALSE(access->bSupportROWID());
  EXPECT_EQ(ContextError()->eGetErrorType(), GV_ERRORTYPE_NONE) << ContextDump();
}

// A MariaDB data access whose identity kind is chosen by the test, counting
// how often it is asked.
class IdentityKindDataAccess : public CMySQLDataAccess {
 public:
  IdentityKindDataAccess(IGVDataSourceDescription* description, CGVConnectionDescription* connection,
                         CGVError* error, int kind)
      : CMySQLDataAccess(description, connection, error), m_nKind(kind) {}
  int eEvaluateRecordIdType() override {
    ++asked;
    return m_nKind;
  }
  int asked = 0;

 private:
  int m_nKind;
};

TEST_F(GVDataAccessTest, TheRecordsRowsAreIdentifiedAsTheDataAccessAsks) {
  // The driver's own data access, through the host's slot 46.
  CGVDataAccess* access = Opened(L"town");
  using Evaluate = int (*)(CGVDataAccess*);
  EXPECT_EQ(reinterpret_cast<Evaluate>((*reinterpret_cast<void***>(access))[46])(access), 1);

  const struct {
    int kind;
    bool opens;
  } cases[] = {{1, true}, {3, false}, {0, false}, {7, false}};
  eGV_LOCKTYPE granted = kLock;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ContextError()->Reset();
    auto* own = new IdentityKindDataAccess(HostDescription(L"town"), connection, ContextError(), c.kind);
    own->AddRef();
    own->SetContext(context);
    EXPECT_EQ(own->bZOuvre(kAccess, nullptr), c.opens ? TRUE : FALSE) << ContextDump();
    EXPECT_EQ(own->asked, 1);
    if (c.opens) {
      CGVRecord* record = own->pclGetCurrentRecordNoRef();
      ASSERT_NE(record, nullptr);
      for (eGV_PARSEDIRECTION direction : {GV_PARSE_FIRST, GV_PARSE_NEXT, GV_PARSE_PREVIOUS})
        EXPECT_TRUE(own->bZLitxxx(L"id", direction, 1, kLock, &granted, 0)) << ContextDump();
      int32_t read = 0;
      record->pclGetGVZBRecord()->GetItemValue(&read, descriptions.back()->pclGetItem(0), 0);
      EXPECT_EQ(read, 1);
      // The row read is identified by its own bytes and memo values, in the
      // original row and in the current one.
      for (CGVRecordValue* value :
           {record->pclGetOriginalRecordValue(), record->pclGetCurrentRecordValue()}) {
        auto* id = dynamic_cast<CGVRecordId_RecordValues*>(value->pclGetRecordId());
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->pbyGetRecord(), value->pbyGetRecordBytes());
        EXPECT_EQ(id->nGetLength(), value->nGetRecordLength());
        EXPECT_EQ(id->pclGetMemos(), value->pclGetTabMemoValue());
      }
    } else {
      // This driver has no row id value: the record is not made, the
      // refusal says so, the access stays closed.
      EXPECT_EQ(own->pclGetCurrentRecordNoRef(), nullptr);
      EXPECT_NE(ContextDump().find("=3.41"), std::string::npos) << ContextDump();
      EXPECT_FALSE(own->bZLitxxx(L"id", GV_PARSE_FIRST, 1, kLock, &granted, 0));
    }
    EXPECT_EQ(own->nRelease(), 0);
  }
}

TEST_F(GVDataAccessTest, OnlyRecordNumberZeroIsKnown) {
  CGVDataAccess* access = Opened(L"town");
  unsigned state = 99;
  EXPECT_TRUE(access->bGetRecNumState(0, &state));
  EXPECT_EQ(state, 0u);
  access->pclGetCurrentRecordNoRef()->SetDeleted();
  EXPECT_TRUE(access->bGetRecNumState(0, &state));
  EXPECT_EQ(state, 0x80u);
  EXPECT_FALSE(access->bGetRecNumState(5, &state));
  ExpectError(kUserErrorRecordNumber, GV_ERRORTYPE_GENERAL, "=3.14");
  ContextError()->Reset();
  EXPECT_FALSE(access->bZLit(5, kLock, nullptr));
  ExpectError(kUserErrorRecordNumber, GV_ERRORTYPE_GENERAL, "=3.14");
}

TEST_F(GVDataAccessTest, TheRecordInTheHostsLayout) {
  CGVDataAccess* access = Access(L"town");
  CGVZBRecord* lent = nullptr;
  EXPECT_FALSE(access->bGetRecord(&lent)) << "closed";
  ASSERT_TRUE(access->bZOuvre(kAccess, nullptr));
  ASSERT_TRUE(access->bGetRecord(&lent));
  EXPECT_EQ(lent, access->pclGetCurrentRecordNoRef()->pclGetGVZBRecord());

  // The host's record of the same layout is copied into the current one.
  CGVZBRecord* host = lent->pclGetClone();
  ASSERT_NE(host, nullptr);
  const int32_t id = 42;
  CGVDataSourceDescription* description = descriptions.back();
  host->SetItemValue(description->pclGetItem(0), &id, sizeof id, 0);
  host->SetItemValueDefined(description->pclGetItem(0), true, 0);
  EXPECT_TRUE(access->bSetRecord(host));
  int32_t read = 0;
  lent->GetItemValue(&read, description->pclGetItem(0), 0);
  EXPECT_EQ(read, 42);
  EXPECT_TRUE(access->bSetRecord(lent)) << "its own record";
  delete host;

  // Another layout is refused and the record left as it was.
  Exec(L"CREATE TABLE other (k BIGINT PRIMARY KEY)");
  CGVZBRecord other;
  ASSERT_TRUE(other.bInit(HostDescription(L"other"), 0));
  EXPECT_FALSE(access->bSetRecord(&other));
  ExpectError(kUserErrorInvalidParameter, GV_ERRORTYPE_GENERAL, "=3.29");
  lent->GetItemValue(&read, description->pclGetItem(0), 0);
  EXPECT_EQ(read, 42);
}

TEST_F(GVDataAccessTest, RecordSavesAreCountedCopiesOfTheRecord) {
  CGVDataAccess* access = Opened(L"town");
  CGVRecord* record = access->pclGetCurrentRecordNoRef();
  CGVDataSourceDescription* description = descriptions.back();
  CGVZBRecord* current = record->pclGetGVZBRecord();
  const int32_t seven = 7;
  current->SetItemValue(description->pclGetItem(0), &seven, sizeof seven, 0);
  current->SetItemValueDefined(description->pclGetItem(0), true, 0);
  const int save = access->nKeepCurrentRecordSave();
  ASSERT_GE(save, 0);
  EXPECT_EQ(access->nKeepCurrentRecordSave(), save) << "the same record keeps one save";
  access->AddRefRecordSave(save);
  access->AddRefRecordSave(save);
  EXPECT_FALSE(access->bRecordDeleted(save));

  // The original value takes the save back; the current one follows.
  const int32_t eight = 8;
  current->SetItemValue(description->pclGetItem(0), &eight, sizeof eight, 0);
  ASSERT_TRUE(access->bRestoreOriginalRecordSave(save));
  int32_t read = 0;
  record->pclGetOriginalGVZBRecord()->GetItemValue(&read, description->pclGetItem(0), 0);
  EXPECT_EQ(read, 7);
  ASSERT_TRUE(access->bCopyOriginalRecordToCurrentRecord());
  current->GetItemValue(&read, description->pclGetItem(0), 0);
  EXPECT_EQ(read, 7);

  EXPECT_EQ(access->nReleaseRecordSave(save), 1);
  EXPECT_EQ(access->nReleaseRecordSave(save), 0);
  EXPECT_EQ(access->nReleaseRecordSave(save), 0) << "no count below zero";
  EXPECT_EQ(access->nReleaseRecordSave(12345), 0) << "an unknown save";
  EXPECT_FALSE(access->bRestoreOriginalRecordSave(-1));

  // Marking the record read drops the added-record save; nothing added
  // here, so only the original values follow the current ones.
  EXPECT_TRUE(access->bSetCurrentRecordRead(0));
  EXPECT_EQ(access->nGetAddedRecordSave(), -1);
}

// Each write is built on a command made as new, the last write's when
// nothing else holds it any more: a command someone still holds keeps its
// text, and every write sends its own row, a refused one included.
TEST_F(GVDataAccessTest, AWritesCommandIsTheLastOnesOnlyWhenNobodyElseHoldsIt) {
  CGVDataAccess* access = Opened(L"town");
  CGVRecord* record = access->pclGetCurrentRecordNoRef();
  CGVDataSourceDescription* description = descriptions.back();
  const auto add = [&](int32_t id) {
    CGVZBRecord* current = record->pclGetGVZBRecord();
    current->SetItemValue(description->pclGetItem(0), &id, sizeof id, 0);
    current->SetItemValueDefined(description->pclGetItem(0), true, 0);
    return access->bZAjoute(0, static_cast<eGV_LOCKTYPE>(0));
  };
  CGVStatement* statement = access->_pclGetDefaultStatement();
  ASSERT_NE(statement, nullptr);
  const auto sent = [&]() -> std::wstring {
    CGVCommand* command = statement->pclGetCommandNoRef();
    const wchar_t* text = command != nullptr ? command->pszGetFormatedSQLW(GV_PARAMCONV_ALL) : nullptr;
    return text != nullptr ? text : L"";
  };
  ASSERT_TRUE(add(3)) << ContextDump();
  ASSERT_TRUE(add(4)) << ContextDump();
  const std::wstring fourth = sent();
  ASSERT_NE(fourth.find(L"4"), std::wstring::npos) << N(fourth);
  CGVCommand* held = statement->pclGetCommandNoRef();
  ASSERT_NE(held, nullptr);
  held->AddRef();
  const auto sentFor = [&](int32_t id) {
    std::wstring text = fourth;
    text.replace(text.find(L"4"), 1, std::to_wstring(id));
    return text;
  };
  EXPECT_TRUE(add(5)) << ContextDump();
  EXPECT_NE(statement->pclGetCommandNoRef(), held);
  EXPECT_EQ(std::wstring(held->pszGetFormatedSQLW(GV_PARAMCONV_ALL)), fourth);
  EXPECT_EQ(sent(), sentFor(5));
  held->nRelease();
  for (int32_t id : {6, 7}) {
    ASSERT_TRUE(add(id)) << ContextDump();
    EXPECT_EQ(sent(), sentFor(id));
  }
  EXPECT_FALSE(add(7));
  EXPECT_EQ(ContextError()->eGetErrorType(), GV_ERRORTYPE_DUPLICATE) << ContextDump();
  ASSERT_TRUE(add(8)) << ContextDump();
  EXPECT_EQ(sent(), sentFor(8));
  statement->nRelease();
  const auto rows = ServerRows(connection, "SELECT GROUP_CONCAT(id ORDER BY id) FROM town");
  EXPECT_EQ(rows.at(0).at(0), "1,2,3,4,5,6,7,8");
}

TEST_F(GVDataAccessTest, StateQuestionsForAnItemNeverBrowsed) {
  CGVDataAccess* access = Opened(L"town");
  int out = -1;
  EXPECT_FALSE(access->bZEndehors(L"name", &out));
  ExpectError(kUserErrorNoStatement, GV_ERRORTYPE_GENERAL, "=3.17");
  ContextError()->Reset();
  int proportion = 0;
  EXPECT_FALSE(access->bZPositionCourante(&proportion, L"name", static_cast<eGV_PRECISION>(0)));
  EXPECT_EQ(proportion, -1);
  ExpectError(kUserErrorNoCurrentRecord, GV_ERRORTYPE_GENERAL, "=3.1\r");
  // A proportional move on an item never browsed moves nothing.
  EXPECT_TRUE(access->bZPositionne(L"name", 500, static_cast<eGV_PRECISION>(0), 0));
  // A count without option 0x10 is 0, without a query.
  long count = -1;
  EXPECT_TRUE(access->bZNbEnr(&count, 0, 0));
  EXPECT_EQ(count, 0);
}

// The out-of-range flag of an item's statement: the one the browse asks on
// every row (the statement last found by that very name) answers as the
// table of statements does for any name, through browses on two items, a
// statement's key change, and a close and reopen.
TEST_F(GVDataAccessTest, TheOutOfRangeFlagIsTheNamedStatementsWhicheverWasLastFound) {
  CGVDataAccess* access = Opened(L"town");
  const wchar_t* const asks[] = {L"id", L"id", L"ID", L"town", L"TOWN", L"id", L"name", L"nobody", L"id"};
  const auto expectAsFound = [&](const char* phase) {
    for (const wchar_t* item : asks) {
      SCOPED_TRACE(std::string(phase) + " " + N(item));
      ContextError()->Reset();
      int out = -7;
      const BOOL answered = access->bZEndehors(item, &out);
      // The general path, asked after, so that it leaves the last found
      // name to the next ask as it was.
      CGVStatement* statement = access->_pclFindStatement(item);
      int expected = -7;
      if (statement != nullptr) {
        statement->ZEndehors(&expected);
        statement->nRelease();
      }
      EXPECT_EQ(answered, statement != nullptr ? TRUE : FALSE);
      EXPECT_EQ(out, expected);
      if (statement == nullptr) {
        EXPECT_EQ(ContextError()->dwGetErrorId(), kUserErrorNoStatement) << ContextDump();
      }
    }
  };
  expectAsFound("before any browse");
  eGV_LOCKTYPE granted;
  // Along "id" past the last of its two rows: out of range.
  ASSERT_TRUE(access->bZLitxxx(L"id", GV_PARSE_FIRST, 1, kLock, &granted, 0)) << ContextDump();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(access->bZLitxxx(L"id", GV_PARSE_NEXT, 1, kLock, &granted, 0));
  int out = 0;
  ASSERT_TRUE(access->bZEndehors(L"id", &out));
  ASSERT_EQ(out, 1);
  expectAsFound("id past its end");
  // Along "town" on its first row: in range, while "id" stays out.
  ASSERT_TRUE(access->bZLitxxx(L"town", GV_PARSE_FIRST, 1, kLock, &granted, 0)) << ContextDump();
  ASSERT_TRUE(access->bZEndehors(L"town", &out));
  ASSERT_EQ(out, 0);
  expectAsFound("town first");
  // The statement of "town" moved to "name": "town" has none any more.
  ASSERT_TRUE(access->bZEndehors(L"town", &out));
  ASSERT_TRUE(access->_bChangeStatementKey(L"name", L"town", nullptr));
  expectAsFound("town renamed name");
  // A close lets every statement go; the reopened access has none.
  ASSERT_TRUE(access->bZEndehors(L"name", &out));
  ASSERT_TRUE(access->bZFerme());
  ASSERT_TRUE(access->bZOuvre(kAccess, nullptr)) << ContextDump();
  expectAsFound("reopened");
}

TEST_F(GVDataAccessTest, MemosBeforeAnyRead) {
  CGVDataAccess* access = Opened(L"town");
  const std::filesystem::path file = std::filesystem::temp_directory_path() / UniqueName(L"ovmemo");
  EXPECT_TRUE(access->bExtraitMemo(0, file.wstring().c_str()));
  EXPECT_FALSE(std::filesystem::exists(file));
  // Without a statement the memo is the current record's.
  CAny value;
  EXPECT_TRUE(access->bGetBLOB(0, &value)) << ContextDump();
  EXPECT_FALSE(access->bGetBLOB(3, &value));
  EXPECT_EQ(ContextError()->dwGetErrorId(), kUserErrorInvalidParameter);
}

// A description of a class derived from the driver's: the data access asks
// it through its slots (counted here), as it does the host's own.
class CAskedDescription : public CMySQLDataSourceDescription {
 public:
  using CMySQLDataSourceDescription::CMySQLDataSourceDescription;
  IGVItemDescription* piGVGetMemo(int n) override {
    ++m_nAsked;
    return CMySQLDataSourceDescription::piGVGetMemo(n);
  }
  int m_nAsked = 0;
};

// The memo read from the driver's own description in place answers what
// the read through the description's slots answers: each row's memo along
// one item, then another, its NULL, and the refusal of an unknown memo.
TEST_F(GVDataAccessTest, MemosReadInPlaceAnswerAsTheDescriptionsSlotsDo) {
  auto* asked = new CAskedDescription(connection, error);
  asked->AddRef();
  descriptions.push_back(asked);
  asked->SetLogicalName(L"town");
  asked->SetDBName(L"town");
  ASSERT_TRUE(asked->bInitDataSourceDescriptionFromDB(L"town", 1)) << Dump();
  asked->UpdateRecordSize();
  ASSERT_EQ(CGVDataSourceDescription::g_pclOwn(asked), nullptr);
  CGVDataAccess* slots = driver->pclAllocDataAccess(asked, connection, ContextError());
  ASSERT_NE(slots, nullptr);
  slots->AddRef();
  slots->SetContext(context);
  accesses.push_back(slots);
  ASSERT_TRUE(slots->bZOuvre(kAccess, nullptr)) << ContextDump();
  CGVDataAccess* own = Opened(L"town");
  ASSERT_NE(CGVDataSourceDescription::g_pclOwn(own->piGetDataSourceDescriptionNoRef()), nullptr);

  // What a memo read answers: its result, its value's type and text, and
  // the error it left.
  const auto read = [&](CGVDataAccess* access, unsigned memo) {
    ContextError()->Reset();
    CAny value;
    const BOOL done = access->bGetBLOB(memo, &value);
    const wchar_t* chars = L"";
    if ((value.m_clIntern.m_wType & static_cast<uint16_t>(~KSTYPE_FLAGS)) == KSTYPE_DSTRW)
      value.m_clIntern.nGetPCWSTR(&chars);
    return std::to_string(done) + " " + std::to_string(value.m_clIntern.m_wType) + " " +
           N(chars != nullptr ? chars : L"") + " error=" + std::to_string(ContextError()->dwGetErrorId());
  };
  const struct {
    const wchar_t* item;
    eGV_PARSEDIRECTION direction;
  } moves[] = {{L"id", GV_PARSE_FIRST}, {L"id", GV_PARSE_NEXT},     {L"town", GV_PARSE_LAST},
               {L"town", GV_PARSE_PREVIOUS}, {L"id", GV_PARSE_LAST}, {L"id", GV_PARSE_PREVIOUS}};
  std::vector<std::string> seen;
  for (const auto& move : moves) {
    SCOPED_TRACE(N(move.item) + " " + std::to_string(move.direction));
    eGV_LOCKTYPE granted;
    ASSERT_TRUE(own->bZLitxxx(move.item, move.direction, 1, kLock, &granted, 0)) << ContextDump();
    ASSERT_TRUE(slots->bZLitxxx(move.item, move.direction, 1, kLock, &granted, 0)) << ContextDump();
    for (unsigned memo : {0u, 1u, 3u}) {
      SCOPED_TRACE(memo);
      const int before = asked->m_nAsked;
      const std::string mine = read(own, memo);
      EXPECT_EQ(mine, read(slots, memo));
      // The slots are asked for a memo the description counts.
      if (memo == 0) {
        EXPECT_GT(asked->m_nAsked, before);
      }
      seen.push_back(mine);
    }
  }
  // Both rows' memos were read, the NULL one included, and unknown ones refused.
  const auto any = [&](const std::function<bool(const std::string&)>& test) {
    return std::find_if(seen.begin(), seen.end(), test) != seen.end();
  };
  EXPECT_TRUE(any([](const std::string& s) { return s.rfind("1 ", 0) == 0 && s.find(" first ") != std::string::npos; }));
  EXPECT_TRUE(any([](const std::string& s) { return s.rfind("1 ", 0) == 0 && s.find(" first ") == std::string::npos; }));
  const std::string refused = "error=" + std::to_string(kUserErrorInvalidParameter);
  EXPECT_TRUE(any([&](const std::string& s) { return s.rfind("0 ", 0) == 0 && s.find(refused) != std::string::npos; }));
}

// Whether a browse SELECT may carry a row limit: never along a real, always
// along a unique item, and along another item when the best browse item is
// unique and comes before every real.
TEST_F(GVDataAccessTest, RowLimitsFollowTheItems) {
  Exec(L"CREATE TABLE early (id INT PRIMARY KEY, r DOUBLE, d INT, KEY (r), KEY (d))");
  Exec(L"CREATE TABLE late (r FLOAT, id INT NOT NULL, d INT, UNIQUE KEY (id), KEY (d))");
  const struct {
    const wchar_t* table;
    const wchar_t* item;
    BOOL limited;
  } cases[] = {
      {L"early", L"id", TRUE}, {L"early", L"r", FALSE}, {L"early", L"d", TRUE}, {L"early", nullptr, TRUE},
      {L"late", L"id", TRUE},  {L"late", L"r", FALSE},  {L"late", L"d", FALSE}, {L"late", L"nosuch", FALSE},
  };
  for (const auto& c : cases) {
    CGVDataAccess* access = Opened(c.table);
    EXPECT_EQ(access->_bEnableRecordLimit(c.item), c.limited)
        << N(c.table) << " " << (c.item != nullptr ? N(c.item) : "(none)");
  }
}

// A key search's SELECT carries a row limit exactly when a lookup of its
// browse item of its own says so (the search hands the item it found on):
// along the searched item or another, on two tables in turn, an unknown
// item refused, and after the description's items swap names between two
// searches.
TEST_F(GVDataAccessTest, KeySearchesLimitTheirRowsAsTheirBrowseItemSays) {
  Exec(L"CREATE TABLE early (id INT PRIMARY KEY, r DOUBLE, d INT, KEY (r), KEY (d))");
  Exec(L"CREATE TABLE late (r FLOAT, id INT NOT NULL, d INT, UNIQUE KEY (id), KEY (d))");
  Exec(L"INSERT INTO early VALUES (1, 1, 1), (2, 2, 1)");
  Exec(L"INSERT INTO late VALUES (1, 1, 1), (2, 2, 1)");
  CGVDataAccess* early = Opened(L"early");
  CGVDataAccess* late = Opened(L"late");
  CAny one;
  one.SetI4(1);
  // Along `browse` for `searched`: whether the search ran and its SELECT's
  // row limit is set.
  auto search = [&](CGVDataAccess* access, const wchar_t* browse, const wchar_t* searched, bool* limited) {
    eGV_LOCKTYPE granted = kLock;
    const BOOL ran =
        access->bZRecherche(browse, searched, &one, 0, 1, kLock, &granted, 1, GV_WPF_STOP_AFTER_MATCHES);
    CGVStatement* statement = access->_pclFindStatement(browse);
    *limited = false;
    if (statement != nullptr) {
      const CGVCommand* command = statement->pclGetCommandNoRef();
      *limited = command != nullptr && command->llGetRowLimit() > 0;
      statement->nRelease();
    }
    return ran != 0;
  };
  const struct {
    bool late;
    const wchar_t* browse;
    const wchar_t* searched;
    bool ran;
    bool limited;
  } cases[] = {
      {false, L"id", L"id", true, true}, {false, L"d", L"d", true, true},
      {false, L"r", L"r", true, false},  {true, L"id", L"id", true, true},
      {true, L"d", L"d", true, false},   {false, L"d", L"d", true, true},
      {true, L"d", L"id", true, false},  {false, L"r", L"id", true, false},
      {true, L"id", L"d", true, true},   {false, L"id", L"d", true, true},
      {true, L"r", L"r", true, false},   {true, L"id", L"nosuch", false, true},
      {true, L"id", L"id", true, true},  {false, L"d", L"id", true, true},
  };
  for (const auto& c : cases) {
    CGVDataAccess* access = c.late ? late : early;
    const std::string label =
        std::string(c.late ? "late " : "early ") + N(c.browse) + " for " + N(c.searched);
    bool limited = false;
    EXPECT_EQ(search(access, c.browse, c.searched, &limited), c.ran) << label << ContextDump();
    ContextError()->Reset();
    if (!c.ran) continue;
    EXPECT_EQ(limited, c.limited) << label;
    EXPECT_EQ(limited, access->_bEnableRecordLimit(c.browse) != 0) << label;
  }
  // The items named "id" and "d" of late swap names: each search looks up
  // the names again and limits along "id" no more, along "d" now.
  auto* described = static_cast<CGVDataSourceDescription*>(late->piGetDataSourceDescriptionNoRef());
  CGVItemDescription* id = described->pclGVGetItemNoRef(L"id", GV_LOOKUP_PLAIN);
  CGVItemDescription* d = described->pclGVGetItemNoRef(L"d", GV_LOOKUP_PLAIN);
  ASSERT_NE(id, nullptr);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(id->bSetName(L"swapped"));
  ASSERT_TRUE(d->bSetName(L"id"));
  ASSERT_TRUE(id->bSetName(L"d"));
  for (const wchar_t* browse : {L"id", L"d"}) {
    bool limited = false;
    search(late, browse, browse, &limited);
    ContextError()->Reset();
    EXPECT_EQ(limited, std::wstring(browse) == L"d") << N(browse);
    EXPECT_EQ(limited, late->_bEnableRecordLimit(browse) != 0) << N(browse);
  }
}

}  // namespace

namespace {

// The browse SELECT's row limit and start offset: "OV Cache Size" as given
// (0 and -1: none), else automatic: the driver's 100 until a window told the
// longest row, then 1 MiB over that length, at least 20; a move of at least
// the limit starts the SELECT a few rows before its target.
TEST_F(GVDataAccessTest, BrowseSelectsCarryTheirRowLimitAndStartOffset) {
  const struct {
    const wchar_t* option;  // "OV Cache Size" entry, or null for automatic
    uint64_t longestRow;
    long startRow;
    int64_t limit;
    int64_t offset;
    long startRowAfter;
  } cases[] = {
      {nullptr, 0, 1, 100, -1, 1},         {nullptr, 10000, 1, 104, -1, 1},
      {nullptr, 52429, 1, 20, -1, 1},      {nullptr, 70000, 1, 20, -1, 1},
      {nullptr, 0, 250, 100, 240, 10},     {nullptr, 0, 99, 100, -1, 99},
      {nullptr, 0, 100, 100, 90, 10},      {L"20", 0, 30, 20, 23, 7},
      {L"20", 0, 19, 20, -1, 19},          {L"0", 0, 250, -1, -1, 250},
      {L"-1", 0, 250, -1, -1, 250},        {L"5000", 10000, 1, 5000, -1, 1},
  };
  const std::wstring socket = host.extendedInfo.value_or(L"");
  for (const auto& c : cases) {
    const std::string label = (c.option != nullptr ? N(c.option) : "auto") + " longest " +
                              std::to_string(c.longestRow) + " start " + std::to_string(c.startRow);
    host.extendedInfo = socket + (c.option != nullptr ? L"OV Cache Size=" + std::wstring(c.option) + L";" : L"");
    RemakeConnection();
    ASSERT_TRUE(connection->bOpen(error)) << Dump();
    CGVDataAccess* access = Opened(L"town");
    access->UpdateLargestRowLength(c.longestRow);
    CGVStatement* statement = access->_pclGetNewItemStatement(L"name", static_cast<eGV_PARSEDIRECTION>(0), 0);
    ASSERT_NE(statement, nullptr);
    statement->SetDataSource(access->piGetDataSourceDescriptionNoRef());
    statement->SetCurrentRecord(access->pclGetCurrentRecordNoRef());
    CGVCommand* command = access->pclAllocCommand(ContextError());
    ASSERT_NE(command, nullptr);
    command->AddRef();
    long startRow = c.startRow;
    ASSERT_TRUE(access->bBuildSelect(command, statement, L"name", 1, 0, &startRow)) << label << ContextDump();
    EXPECT_EQ(command->llGetRowLimit() > 0 ? command->llGetRowLimit() : -1, c.limit) << label;
    EXPECT_EQ(command->llGetStartOffset(), c.offset) << label;
    EXPECT_EQ(startRow, c.startRowAfter) << label;
    const std::string text = N(command->pszGetFormatedSQL(static_cast<ePARAMTYPECONV>(-1)));
    EXPECT_EQ(text.find("LIMIT") != std::string::npos, c.limit > 0) << label << ": " << text;
    command->nRelease();
    statement->nRelease();
  }
}

}  // namespace

namespace {

// A browse of table `many` (75 rows; `grp` holds duplicates and NULLs) in
// windows of the cache size given, the item possibly described as sorted
// descending.
class GVDataAccessBrowseTest : public GVDataAccessTest {
 protected:
  void SetUp() override {
    GVDataAccessTest::SetUp();
    Exec(L"CREATE TABLE many (id INT PRIMARY KEY, grp INT, label VARCHAR(10), KEY (grp))");
    FillMany();
  }

  // `many`'s 75 rows: grp i % 5, NULL for every 7th.
  void FillMany() {
    std::wstring insert = L"INSERT INTO many VALUES ";
    for (int i = 1; i <= 75; ++i) {
      insert += (i > 1 ? L"," : L"") + std::wstring(L"(") + std::to_wstring(i) + L"," +
                (i % 7 == 0 ? std::wstring(L"NULL") : std::to_wstring(i % 5)) + L",'r" + std::to_wstring(i) + L"')";
    }
    Exec(insert);
  }

  // `notes`: 40 rows whose two memos are NULL, empty, short or long
  // (CreateNotes makes the table, FillNotes its rows).
  void CreateNotes() {
    Exec(L"CREATE TABLE notes (id INT PRIMARY KEY, grp INT, note TEXT NULL, other MEDIUMTEXT, KEY (grp))");
  }
  void FillNotes() {
    std::wstring insert = L"INSERT INTO notes VALUES ";
    for (int i = 1; i <= 40; ++i) {
      const std::wstring number = std::to_wstring(i);
      const std::wstring note = i % 4 == 0 ? L"NULL" : i % 4 == 1 ? L"''" : L"'n\u00e9 " + number + L"'";
      insert += (i > 1 ? L"," : L"") + std::wstring(L"(") + number + L"," + std::to_wstring(i / 3) + L"," +
                note + L",REPEAT('o" + std::to_wstring(i % 3) + L"', " + std::to_wstring(i * 7) + L"))";
    }
    Exec(insert);
  }

  // Opens `many` on a connection whose option text asks for `cacheSize`
  // rows a window (none: automatic), with `options` after it.
  void OpenMany(const wchar_t* cacheSize, bool descending = false, const wchar_t* options = L"",
                const wchar_t* table = L"many") {
    host.extendedInfo = L"Unix Socket=" + AsciiWiden(ovtest::TestServer::Get().socket) + L";" +
                        (cacheSize != nullptr ? L"OV Cache Size=" + std::wstring(cacheSize) + L";" : L"") +
                        options;
    RemakeConnection();
    ASSERT_TRUE(connection->bOpen(error)) << Dump();
    access = Access(table);
    description = descriptions.back();
    if (descending) description->pclGetItem(1)->SetSensTri(1);
    ASSERT_TRUE(access->bZOuvre(kAccess, nullptr)) << ContextDump();
  }

  // The server's order of the ids along grp.
  std::vector<int> ServerOrder(bool descending) {
    std::vector<int> ids;
    for (const auto& row : ServerRows(connection, std::string("SELECT id FROM many ORDER BY grp") +
                                                      (descending ? " DESC, id DESC" : ", id")))
      ids.push_back(std::stoi(row[0]));
    return ids;
  }

  // One move along grp: the id of the record reached, 0 out of the file,
  // -1 on failure.
  int Move(eGV_PARSEDIRECTION direction, const wchar_t* item = L"grp") {
    eGV_LOCKTYPE granted = kLock;
    if (!access->bZLitxxx(item, direction, 1, kLock, &granted, 0)) return -1;
    return Reached(item);
  }
  int Skip(eGV_PARSEDIRECTION direction, long count, const wchar_t* item = L"grp") {
    eGV_LOCKTYPE granted = kLock;
    if (!access->bSkipRecord(item, direction, count, 1, kLock, &granted, 0)) return -1;
    return Reached(item);
  }
  int Reached(const wchar_t* item) {
    int out = 1;
    if (!access->bZEndehors(item, &out)) return -1;
    return out ? 0 : CurrentId();
  }
  // The current record's integer item n (0: id, 1: grp).
  int ItemValue(int n) {
    int32_t value = 0;
    access->pclGetCurrentRecordNoRef()->pclGetGVZBRecord()->GetItemValue(&value, description->pclGetItem(n), 0);
    return value;
  }
  int CurrentId() { return ItemValue(0); }
  long Count(unsigned option) {
    long count = -5;
    EXPECT_TRUE(access->bZNbEnr(&count, option, 0)) << ContextDump();
    return count;
  }
  // From one end to the other: the ids met.
  std::vector<int> Walk(eGV_PARSEDIRECTION start, eGV_PARSEDIRECTION step) {
    std::vector<int> ids;
    for (int id = Move(start); id > 0 && ids.size() < 200; id = Move(step)) ids.push_back(id);
    return ids;
  }

  // Runs `script`: steps named by a letter, each repeated by the count
  // that follows it ("n25"), separated by spaces.
  static void ForEachStep(const char* script, const std::function<void(char)>& step) {
    for (const char* at = script; *at != 0;) {
      const char kind = *at++;
      int times = 1;
      if (std::isdigit(static_cast<unsigned char>(*at)))
        times = static_cast<int>(std::strtol(at, nullptr, 10));
      while (*at != 0 && *at != ' ') ++at;
      while (*at == ' ') ++at;
      for (int i = 0; i < times; ++i) step(kind);
    }
  }
  // The steps of a walk along `item` that the walks share, appended to
  // *answer: F first, L last, n next, p previous (by bZLitxxx when
  // `plain`, else by bSkipRecord), R re-read (bZLit 0), C count, S save
  // the position (into *saved), B back to it, D delete the current row.
  // False for any other step.
  bool WalkStep(char kind, const wchar_t* item, bool plain, int* saved, std::string* answer) {
    eGV_LOCKTYPE granted = kLock;
    const eGV_PARSEDIRECTION direction = kind == 'n' ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS;
    long count = -5;
    switch (kind) {
      case 'F':
      case 'L':
        *answer += std::to_string(
            access->bZLitxxx(item, kind == 'F' ? GV_PARSE_FIRST : GV_PARSE_LAST, 1, kLock, &granted, 0));
        return true;
      case 'n':
      case 'p':
        *answer += std::to_string(plain ? access->bZLitxxx(item, direction, 1, kLock, &granted, 0)
                                        : access->bSkipRecord(item, direction, 1, 1, kLock, &granted, 0));
        return true;
      case 'R':
        *answer += std::to_string(access->bZLit(0, kLock, &granted));
        return true;
      case 'C':
        *answer += std::to_string(access->bZNbEnr(&count, 0x10, 0)) + " " + std::to_string(count);
        return true;
      case 'S':
        *answer += std::to_string(access->bZSauvePosition(saved, item, GV_POSITION_NONE));
        return true;
      case 'B':
        *answer += std::to_string(access->bZRetourPosition(*saved, nullptr, 0, GV_POSITION_NONE));
        return true;
      case 'D':
        *answer += std::to_string(access->bZSupprime(0, kLock));
        return true;
      default:
        return false;
    }
  }
  // A walk's end: its accesses released and a new session (the session
  // may be gone; the fixture drops its database on a new one).
  void EndWalk() {
    for (CGVDataAccess* held : accesses) EXPECT_EQ(held->nRelease(), 0);
    accesses.clear();
    RemakeConnection();
    ASSERT_TRUE(connection->bOpen(error)) << Dump();
  }
  // Two walks (one-row moves, the long way) left the same answers.
  static void ExpectSameWalks(const std::vector<std::string>& plain,
                              const std::vector<std::string>& longWay) {
    ASSERT_EQ(plain.size(), longWay.size());
    for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(plain[i], longWay[i]) << "step " << i;
  }
  // The steps whose answer holds `part`.
  static long CountSteps(const std::vector<std::string>& steps, const char* part) {
    return static_cast<long>(std::count_if(steps.begin(), steps.end(), [&](const std::string& step) {
      return step.find(part) != std::string::npos;
    }));
  }

  // What the host can see after a move along `item`: the out-of-range and
  // found states, the error, the record's state and duplicate count, its
  // current and original rows (host layout: NULL flags and bytes).
  std::string Seen(const wchar_t* item) {
    int out = -5;
    int found = -5;
    int inRange = -5;
    unsigned state = 99;
    const BOOL ends = access->bZEndehors(item, &out);
    const BOOL evaluated = access->bEvalZTrouve(item, &found, &inRange);
    const BOOL stated = access->bGetRecNumState(0, &state);
    std::string text = "ends=" + std::to_string(ends) + " out=" + std::to_string(out) +
                       " found=" + std::to_string(evaluated) + " " + std::to_string(found) + " " +
                       std::to_string(inRange) + " error=" + std::to_string(ContextError()->dwGetErrorId()) +
                       " state=" + std::to_string(stated) + " " + std::to_string(state);
    CGVRecord* record = access->pclGetCurrentRecordNoRef();
    text += " duplicates=" + std::to_string(record->nGetDuplicateCount());
    for (CGVRecordValue* value : {record->pclGetCurrentRecordValue(), record->pclGetOriginalRecordValue()}) {
      text += " |";
      CGVZBRecord* bytes = value != nullptr ? value->pclGetGVZBRecord() : nullptr;
      if (bytes == nullptr) continue;
      const uint8_t* block = bytes->pbyGetNullValuesFlags();
      char hex[3];
      for (uint32_t i = 0; i < bytes->nGetBlockLength(); ++i) {
        std::snprintf(hex, sizeof hex, "%02x", block[i]);
        text += hex;
      }
      // Its memos: each one's type, NULL mark and text.
      CGVRecordMemo* memos = value->pclGetTabMemoValue();
      for (int i = 0; memos != nullptr && i < memos->nGetCount(); ++i) {
        CGVConvertVariant* memo = memos->pclGetValueNoRef(i);
        text += " memo" + std::to_string(i) + "=";
        if (memo == nullptr) continue;
        CAny read;
        memo->bGetValue(&read);
        const wchar_t* chars = L"";
        if ((read.m_clIntern.m_wType & static_cast<uint16_t>(~KSTYPE_FLAGS)) == KSTYPE_DSTRW)
          read.m_clIntern.nGetPCWSTR(&chars);
        text += std::to_string(memo->nGetKSType()) + (memo->bIsNull() ? "N" : "") + ":" +
                N(chars != nullptr ? chars : L"");
      }
    }
    return text;
  }

  // The value holders a search on `item` left: its command's one
  // parameter's and its current leaf's.
  static std::vector<CGVConvertVariant*> HoldersOf(CGVDataAccess* on, const wchar_t* item) {
    std::vector<CGVConvertVariant*> holders;
    CGVStatement* statement = on->_pclFindStatement(item);
    CGVCommand* command = statement->pclGetCommandNoRef();
    if (command != nullptr && command->nGetParameterNbr() == 1)
      holders.push_back(command->pclGetParameterNoRef(0)->pclGetValueNoRef());
    CGVRecherche* current = statement->pclGetRecherche();
    if (current != nullptr && current->pclGetCurrentNoRef() != nullptr)
      holders.push_back(current->pclGetCurrentNoRef()->pclGetValueNoRef());
    if (current != nullptr) current->nRelease();
    statement->nRelease();
    return holders;
  }
  // A value holder left by a search equals the one a search built anew left:
  // kind, type, value, sharing, descriptions and connection.
  static void ExpectSameHolder(CGVConvertVariant* mine, CGVConvertVariant* theirs) {
    ASSERT_EQ(mine == nullptr, theirs == nullptr);
    if (mine == nullptr) return;
    EXPECT_EQ(mine->eGetVarType(), theirs->eGetVarType());
    EXPECT_EQ(mine->nGetKSType(), theirs->nGetKSType());
    EXPECT_EQ(mine->bIsNull(), theirs->bIsNull());
    EXPECT_EQ(mine->eGVGetItemTypeValue(), theirs->eGVGetItemTypeValue());
    EXPECT_EQ(mine->nGetRefCount(), theirs->nGetRefCount());
    EXPECT_EQ(mine->piGetItemDescAnalyse() == nullptr, theirs->piGetItemDescAnalyse() == nullptr);
    EXPECT_EQ(mine->pclGetCnx(), theirs->pclGetCnx());
    if (!theirs->bIsNull()) {
      EXPECT_TRUE(mine->bEqualsGVVariant(theirs));
    }
  }

  CGVDataAccess* access = nullptr;
  CGVDataSourceDescription* description = nullptr;
};

// First then next to the end, and last then previous to the start, each
// visit every row once in the server's order, whatever the window: the
// driver's automatic size, 20 rows (windows that end inside a group of
// duplicates and inside the NULLs), none (0 and -1); a key sorted
// descending is read in its own order.
TEST_F(GVDataAccessBrowseTest, BrowsesVisitEveryRowOnceInKeyOrder) {
  const struct {
    const wchar_t* cacheSize;
    bool descending;
  } cases[] = {{nullptr, false}, {L"20", false}, {L"0", false}, {L"-1", false}, {L"7", false},
               {nullptr, true},  {L"20", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE((c.cacheSize != nullptr ? N(c.cacheSize) : "auto") + (c.descending ? " descending" : ""));
    OpenMany(c.cacheSize, c.descending);
    const std::vector<int> expected = ServerOrder(c.descending);
    ASSERT_EQ(expected.size(), 75u);
    EXPECT_EQ(Walk(GV_PARSE_FIRST, GV_PARSE_NEXT), expected) << ContextDump();
    std::vector<int> backward = Walk(GV_PARSE_LAST, GV_PARSE_PREVIOUS);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, expected) << ContextDump();
  }
}

// Next and previous alternate across the window edges: each step lands on
// the neighbour in the server's order.
TEST_F(GVDataAccessBrowseTest, NextAndPreviousAlternateAcrossWindowEdges) {
  for (bool descending : {false, true}) {
    SCOPED_TRACE(descending ? "descending" : "ascending");
    OpenMany(L"20", descending);
    const std::vector<int> order = ServerOrder(descending);
    // Forward: two steps on, one back, from the first row to the end.
    size_t at = 0;
    ASSERT_EQ(Move(GV_PARSE_FIRST), order[0]);
    while (at + 2 < order.size()) {
      ASSERT_EQ(Move(GV_PARSE_NEXT), order[at + 1]) << at << ContextDump();
      ASSERT_EQ(Move(GV_PARSE_NEXT), order[at + 2]) << at << ContextDump();
      ASSERT_EQ(Move(GV_PARSE_PREVIOUS), order[at + 1]) << at << ContextDump();
      ++at;
    }
    // Backward from the last row the same way.
    at = order.size() - 1;
    ASSERT_EQ(Move(GV_PARSE_LAST), order[at]);
    while (at >= 2) {
      ASSERT_EQ(Move(GV_PARSE_PREVIOUS), order[at - 1]) << at << ContextDump();
      ASSERT_EQ(Move(GV_PARSE_PREVIOUS), order[at - 2]) << at << ContextDump();
      ASSERT_EQ(Move(GV_PARSE_NEXT), order[at - 1]) << at << ContextDump();
      --at;
    }
  }
}

// Skips count from the end they start at, or from the current record, and
// a skip past the row limit starts its SELECT a few rows before its target
// (automatic windows: 100 rows); the moves after it cross the edges of that
// window both ways.
TEST_F(GVDataAccessBrowseTest, SkipsLandOnTheRowCounted) {
  std::wstring insert = L"INSERT INTO many VALUES ";
  for (int i = 76; i <= 300; ++i)
    insert += (i > 76 ? L"," : L"") + std::wstring(L"(") + std::to_wstring(i) + L"," + std::to_wstring(i % 5) + L",'')";
  Exec(insert);
  OpenMany(nullptr);
  const std::vector<int> order = ServerOrder(false);
  ASSERT_EQ(order.size(), 300u);
  const struct {
    eGV_PARSEDIRECTION start;
    long count;
    size_t index;  // of the row reached in the server's order
  } skips[] = {{GV_PARSE_FIRST, 1, 0},
               {GV_PARSE_FIRST, 250, 249},
               {GV_PARSE_LAST, 1, 299},
               {GV_PARSE_LAST, 120, 180},
               {GV_PARSE_FIRST, 100, 99}};
  for (const auto& k : skips) {
    SCOPED_TRACE(std::to_string(k.start) + " " + std::to_string(k.count));
    ASSERT_EQ(Skip(k.start, k.count), order[k.index]) << ContextDump();
  }
  // From the 250th row: 20 rows back over the start of its window, then on
  // to the end.
  ASSERT_EQ(Skip(GV_PARSE_FIRST, 250), order[249]);
  for (size_t i = 248; i >= 229; --i) ASSERT_EQ(Move(GV_PARSE_PREVIOUS), order[i]) << i << ContextDump();
  ASSERT_EQ(Skip(GV_PARSE_NEXT, 30), order[259]) << ContextDump();
  for (size_t i = 260; i < order.size(); ++i) ASSERT_EQ(Move(GV_PARSE_NEXT), order[i]) << i << ContextDump();
  EXPECT_EQ(Move(GV_PARSE_NEXT), 0);
  // Past either end: out of the file.
  EXPECT_EQ(Skip(GV_PARSE_FIRST, 301), 0);
  EXPECT_EQ(Skip(GV_PARSE_LAST, 400), 0);
}

// Re-reading the current record (bZLit 0) after the row changed outside
// this data access shows the new values; after it was deleted the record
// keeps the values it was read with and is marked deleted (0x80).
TEST_F(GVDataAccessBrowseTest, ReReadingShowsAChangedRowAndMarksADeletedOne) {
  OpenMany(L"20");
  const std::vector<int> order = ServerOrder(false);
  ASSERT_EQ(Move(GV_PARSE_FIRST), order[0]);
  for (size_t i = 1; i <= 24; ++i) ASSERT_EQ(Move(GV_PARSE_NEXT), order[i]);
  const int id = order[24];
  eGV_LOCKTYPE granted = kLock;
  unsigned state = 9;

  Exec(L"UPDATE many SET grp = 99 WHERE id = " + std::to_wstring(id));
  ASSERT_TRUE(access->bZLit(0, kLock, &granted)) << ContextDump();
  EXPECT_EQ(CurrentId(), id);
  EXPECT_EQ(ItemValue(1), 99);
  ASSERT_TRUE(access->bGetRecNumState(0, &state));
  EXPECT_EQ(state, 0u);

  Exec(L"DELETE FROM many WHERE id = " + std::to_wstring(id));
  ASSERT_TRUE(access->bZLit(0, kLock, &granted)) << ContextDump();
  EXPECT_EQ(CurrentId(), id);
  EXPECT_EQ(ItemValue(1), 99) << "the values last read";
  ASSERT_TRUE(access->bGetRecNumState(0, &state));
  EXPECT_EQ(state, 0x80u);
}

// The browse key changes while the record stands on the 3rd of several
// duplicates: the new browse goes on from that record, and so does the
// browse along the first key when it is taken back.
TEST_F(GVDataAccessBrowseTest, AKeyChangeKeepsThePositionOnADuplicate) {
  OpenMany(L"20");
  const std::vector<int> byGrp = ServerOrder(false);
  // grp 1: ids 1, 6, 11, 16, ... The 3rd is 11.
  size_t at = std::find(byGrp.begin(), byGrp.end(), 1) - byGrp.begin();
  ASSERT_EQ(Move(GV_PARSE_FIRST), byGrp[0]);
  for (size_t i = 1; i <= at + 2; ++i) ASSERT_EQ(Move(GV_PARSE_NEXT), byGrp[i]);
  ASSERT_EQ(CurrentId(), 11);
  ASSERT_TRUE(access->bZChangeCle(L"id", 0)) << ContextDump();
  EXPECT_EQ(Move(GV_PARSE_NEXT, L"id"), 12) << ContextDump();
  EXPECT_EQ(Move(GV_PARSE_PREVIOUS, L"id"), 11) << ContextDump();
  EXPECT_EQ(Move(GV_PARSE_PREVIOUS, L"id"), 10) << ContextDump();
  EXPECT_EQ(Move(GV_PARSE_NEXT, L"id"), 11) << ContextDump();
  ASSERT_TRUE(access->bZChangeCle(L"grp", 0)) << ContextDump();
  EXPECT_EQ(Move(GV_PARSE_NEXT, L"grp"), 16) << ContextDump();
  EXPECT_EQ(Move(GV_PARSE_PREVIOUS, L"grp"), 11) << ContextDump();
  EXPECT_EQ(Move(GV_PARSE_PREVIOUS, L"grp"), 6) << ContextDump();
}

// Rows that cannot be told apart (no unique key): standing on the 3rd of
// five identical rows, a key change and back leave as many rows before and
// after the record as there were.
TEST_F(GVDataAccessBrowseTest, AKeyChangeAmongIdenticalRowsKeepsTheirCount) {
  Exec(L"CREATE TABLE twins (grp INT, v INT, KEY (grp), KEY (v))");
  Exec(L"INSERT INTO twins VALUES (1,1),(1,1),(1,1),(1,1),(1,1),(1,2),(2,1),(2,1)");
  access = Opened(L"twins");
  description = descriptions.back();
  // Along grp: (1,1) x5, (1,2), (2,1) x2; the 3rd (1,1).
  for (eGV_PARSEDIRECTION direction : {GV_PARSE_FIRST, GV_PARSE_NEXT, GV_PARSE_NEXT})
    ASSERT_EQ(Move(direction), 1) << ContextDump();
  ASSERT_TRUE(access->bZChangeCle(L"v", 0)) << ContextDump();
  // Along v: (1,1) x5, (2,1) x2, (1,2): two (1,1) before it and after it.
  auto walk = [&](eGV_PARSEDIRECTION step, const wchar_t* item) {
    std::vector<std::pair<int, int>> rows;
    for (int moved = Move(step, item); moved > 0 && rows.size() < 10; moved = Move(step, item))
      rows.emplace_back(ItemValue(0), ItemValue(1));
    return rows;
  };
  const std::vector<std::pair<int, int>> after = {{1, 1}, {1, 1}, {2, 1}, {2, 1}, {1, 2}};
  EXPECT_EQ(walk(GV_PARSE_NEXT, L"v"), after) << ContextDump();
  ASSERT_EQ(Move(GV_PARSE_FIRST, L"grp"), 1);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Move(GV_PARSE_NEXT, L"grp"), 1);
  ASSERT_TRUE(access->bZChangeCle(L"v", 0)) << ContextDump();
  const std::vector<std::pair<int, int>> before = {{1, 1}, {1, 1}};
  EXPECT_EQ(walk(GV_PARSE_PREVIOUS, L"v"), before) << ContextDump();
}

// Counts: 0 without option 0x10; a COUNT of the table otherwise; from the
// result itself while the browse's window holds it whole (a row added
// since is not in it); a count in the middle of a browse leaves the browse
// where it was.
TEST_F(GVDataAccessBrowseTest, CountsDuringABrowse) {
  for (const wchar_t* cacheSize : {L"20", L"-1"}) {
    SCOPED_TRACE(N(cacheSize));
    Exec(L"DELETE FROM many WHERE id > 75");
    OpenMany(cacheSize);
    const std::vector<int> order = ServerOrder(false);
    EXPECT_EQ(Count(0), 0);
    EXPECT_EQ(Count(0x10), 75);
    ASSERT_EQ(Move(GV_PARSE_FIRST), order[0]);
    for (size_t i = 1; i <= 5; ++i) ASSERT_EQ(Move(GV_PARSE_NEXT), order[i]);
    Exec(L"INSERT INTO many VALUES (500, 3, 'x')");
    const bool whole = std::wstring(cacheSize) == L"-1";
    EXPECT_EQ(Count(0x10), whole ? 75 : 76);
    EXPECT_EQ(Move(GV_PARSE_NEXT), order[6]) << ContextDump();
    EXPECT_EQ(Move(GV_PARSE_PREVIOUS), order[5]) << ContextDump();
  }
}

// Proportional positions: a per-mille of the rows from the start, and the
// current per-mille (rounded up), inside and past the first window.
TEST_F(GVDataAccessBrowseTest, ProportionalPositions) {
  OpenMany(L"20");
  const std::vector<int> order = ServerOrder(false);
  ASSERT_EQ(Move(GV_PARSE_FIRST), order[0]);
  const struct {
    unsigned perMille;
    size_t index;
  } cases[] = {{0, 0}, {1, 0}, {500, 36}, {1000, 74}, {200, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.perMille);
    ASSERT_TRUE(access->bZPositionne(L"grp", c.perMille, static_cast<eGV_PRECISION>(0), 0)) << ContextDump();
    EXPECT_EQ(CurrentId(), order[c.index]);
    int current = -5;
    ASSERT_TRUE(access->bZPositionCourante(&current, L"grp", static_cast<eGV_PRECISION>(0))) << ContextDump();
    EXPECT_EQ(current, static_cast<int>(((c.index + 1) * 1000 + 74) / 75));
  }
  int none = 0;
  EXPECT_FALSE(access->bZPositionCourante(&none, L"id", static_cast<eGV_PRECISION>(0)));
  EXPECT_EQ(none, -1);
  EXPECT_EQ(ContextError()->dwGetErrorId(), kUserErrorNoCurrentRecord);
}

// A proportional position, and a skip counted from either end, place the
// browse wherever it stood before (on a row, past either end, back from
// there): the row reached is counted from the key's own end, and the moves
// after it go on along the key from that row, across the edges of the
// window it opened (7 rows).
TEST_F(GVDataAccessBrowseTest, MovesAfterAPlacementFromAnEndGoOnFromItsRow) {
  const struct {
    const char* before;  // F first, L last, n next, p previous
    char from;           // '%' a proportional position, F or L a skip from that end
    unsigned amount;     // per mille, or rows
    size_t index;        // of the row reached in the server's order
  } cases[] = {{"L n p", '%', 987, 73}, {"L n", '%', 987, 73}, {"L n", '%', 500, 36},  {"L n p", '%', 1000, 74},
               {"F p", '%', 800, 59},   {"F p", '%', 1, 0},    {"F p3", '%', 40, 2},   {"F n9 p9 p", '%', 120, 8},
               {"L", '%', 987, 73},     {"F n5", '%', 40, 2},  {"L n p", 'F', 74, 73}, {"F p", 'L', 60, 15},
               {"F p", 'F', 3, 2},      {"L n", 'L', 2, 73}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " then " + c.from + std::to_string(c.amount));
    OpenMany(L"7");
    const std::vector<int> order = ServerOrder(false);
    ASSERT_EQ(order.size(), 75u);
    int saved = 0;
    std::string answer;
    ForEachStep(c.before, [&](char kind) { WalkStep(kind, L"grp", true, &saved, &answer); });
    auto place = [&] {
      if (c.from != '%') return Skip(c.from == 'F' ? GV_PARSE_FIRST : GV_PARSE_LAST, static_cast<long>(c.amount));
      if (!access->bZPositionne(L"grp", c.amount, static_cast<eGV_PRECISION>(0), 0)) return -1;
      return Reached(L"grp");
    };
    EXPECT_EQ(place(), order[c.index]) << ContextDump();
    std::vector<int> after;
    for (int id = Move(GV_PARSE_NEXT); id > 0 && after.size() < order.size(); id = Move(GV_PARSE_NEXT))
      after.push_back(id);
    EXPECT_EQ(after, std::vector<int>(order.begin() + static_cast<long>(c.index) + 1, order.end()));
    EXPECT_EQ(place(), order[c.index]) << ContextDump();
    std::vector<int> before;
    for (int id = Move(GV_PARSE_PREVIOUS); id > 0 && before.size() < order.size(); id = Move(GV_PARSE_PREVIOUS))
      before.insert(before.begin(), id);
    EXPECT_EQ(before, std::vector<int>(order.begin(), order.begin() + static_cast<long>(c.index)));
  }
}

// After the end of a transaction the browse runs its SELECT again and goes
// on from the record it stood on.
TEST_F(GVDataAccessBrowseTest, TheEndOfATransactionRereadsFromTheRecord) {
  OpenMany(L"20");
  const std::vector<int> order = ServerOrder(false);
  ASSERT_EQ(Move(GV_PARSE_FIRST), order[0]);
  for (size_t i = 1; i <= 24; ++i) ASSERT_EQ(Move(GV_PARSE_NEXT), order[i]);
  // A row that would come next, added meanwhile, is seen after the re-read.
  Exec(L"INSERT INTO many VALUES (501, " + std::to_wstring(ItemValue(1)) + L", 'x')");
  access->SetTransactionTermined();
  std::vector<int> rest;
  for (int id = Move(GV_PARSE_NEXT); id > 0; id = Move(GV_PARSE_NEXT)) rest.push_back(id);
  const std::vector<int> now = ServerOrder(false);
  const std::vector<int> expected(now.begin() + 25, now.end());
  EXPECT_EQ(rest, expected) << ContextDump();
  access->SetTransactionTermined();
  EXPECT_EQ(Move(GV_PARSE_PREVIOUS), now[now.size() - 2]) << ContextDump();
}

// The session killed in the middle of a browse: the rows of the window at
// hand are still read; the next window reports the lost session clearly,
// nothing crashes, and the record keeps the last row read.
TEST_F(GVDataAccessBrowseTest, ASessionKilledInTheMiddleOfABrowse) {
  OpenMany(L"20");
  const std::vector<int> order = ServerOrder(false);
  const std::string session = ServerRows(connection, "SELECT CONNECTION_ID()").at(0).at(0);
  ASSERT_EQ(Move(GV_PARSE_FIRST), order[0]);
  for (size_t i = 1; i <= 5; ++i) ASSERT_EQ(Move(GV_PARSE_NEXT), order[i]);
  {
    CMySQLConnection* killer = new CMySQLConnection(L"killer", &host);
    killer->AddRef();
    ASSERT_TRUE(killer->bOpen(error)) << Dump();
    ServerRows(killer, "KILL " + session);
    killer->nRelease();
  }
  size_t i = 6;
  for (; i < 20; ++i) ASSERT_EQ(Move(GV_PARSE_NEXT), order[i]) << i;
  EXPECT_EQ(Move(GV_PARSE_NEXT), -1);
  const std::string dump = ContextDump();
  EXPECT_EQ(ContextError()->dwGetErrorId(), kUserErrorNoConnection) << dump;
  EXPECT_NE(dump.find("Server has gone away"), std::string::npos) << dump;
  EXPECT_EQ(CurrentId(), order[19]) << "the record keeps the last row read";
  // The fixture drops its database on a session of its own.
  for (CGVDataAccess* held : accesses) EXPECT_EQ(held->nRelease(), 0);
  accesses.clear();
  RemakeConnection();
  ASSERT_TRUE(connection->bOpen(error)) << Dump();
}

// A move of one row next or previous along the rows at hand takes a
// shorter way than other moves; bSkipRecord of one row, the same move
// while no filter changes (bZLitxxx alone re-places a browse whose filter
// changed), always takes the long one. Both walk `many` from fresh opens
// through the same scripts: across window edges both ways (inside runs of
// duplicates and of NULLs, ascending and descending), past either end and
// back, with re-reads, counts, proportional positions, saved positions,
// rows deleted through the data access and a session lost in the middle
// of a window; and along a table of identical rows (counted as
// duplicates). After every step both leave the same answer, out-of-range
// and found states, error, record state, duplicate count, and current and
// original records (bytes and NULL flags).
TEST_F(GVDataAccessBrowseTest, OneRowMovesLeaveWhatTheLongWayLeaves) {
  Exec(L"CREATE TABLE twins (grp INT, v INT, KEY (grp))");
  // Memos, NULL and not, empty and long, on rows read again and on
  // identical rows.
  CreateNotes();
  auto fill = [&](const std::wstring& table) {
    Exec(L"DELETE FROM " + table);
    if (table == L"many") return FillMany();
    if (table == L"notes") return FillNotes();
    Exec(
        L"INSERT INTO twins VALUES "
        L"(1,1),(1,1),(1,1),(1,1),(1,1),(NULL,NULL),(NULL,NULL),(NULL,NULL),(NULL,2),"
        L"(NULL,2),(2,1),(2,1),(2,1),(2,1),(1,2),(3,3),(3,3),(3,3)");
  };
  // Steps: the fixture's (WalkStep), P proportional position, K kill the
  // session.
  const struct {
    const wchar_t* table;
    const wchar_t* cacheSize;  // rows a window (null: automatic)
    bool descending;
    const wchar_t* item;
    const char* script;
  } cases[] = {
      {L"many", L"20", false, L"grp", "F n25 p8 n60 p3 L p30 n5 p3 R n2 C n1 P n4 F p1 n1"},
      {L"many", L"7", true, L"grp", "F n15 p9 n3 p1 n1 S n20 B n3 p2 L p20 n1 p1"},
      {L"many", L"20", false, L"id", "F n19 n1 p1 n1 n1 p2 n21 p1 n40 p1 L n1 p21 n1"},
      {L"many", nullptr, false, L"grp", "F n40 p5 n40 p1 L p80 n2"},
      {L"many", L"20", false, L"grp", "F n5 D n3 p2 D p1 n20 D n1 p2 L p4 D n2 p3 C n1"},
      {L"many", L"20", true, L"id", "F n5 K n14 p3 n3 n1 p1 n1"},
      {L"many", L"7", false, L"id", "L p5 K p1 n2 p20 n1"},
      {L"twins", L"7", false, L"grp", "F n6 p3 n20 p1 L p8 n2 R n1 D n2 p2 n1"},
      {L"twins", L"7", true, L"grp", "L p10 n3 p1 F n4 p1 n20"},
      {L"notes", L"6", false, L"grp", "F n14 p5 n3 R n2 S n9 B n1 p2 D n3 L p7 C n1"},
      {L"notes", L"6", true, L"id", "F n13 p2 n1 K n4 p1 n30 L p3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.table) + " " + (c.cacheSize != nullptr ? N(c.cacheSize) : "auto") +
                 (c.descending ? " descending " : " ") + N(c.item) + ": " + c.script);
    std::vector<std::string> seen[2];
    for (const bool plain : {true, false}) {
      OpenMany(c.cacheSize, c.descending, L"", c.table);
      fill(c.table);
      std::vector<std::string>& steps = seen[plain ? 0 : 1];
      int saved = 0;
      ForEachStep(c.script, [&](char kind) {
        ContextError()->Reset();
        std::string answer(1, kind);
        int position = -5;
        if (WalkStep(kind, c.item, plain, &saved, &answer)) {
          // A step both walks share.
        } else if (kind == 'P') {
          answer +=
              std::to_string(access->bZPositionCourante(&position, c.item, static_cast<eGV_PRECISION>(0))) +
              " " + std::to_string(position);
        } else if (kind == 'K') {
          const std::string session = ServerRows(connection, "SELECT CONNECTION_ID()").at(0).at(0);
          CMySQLConnection* killer = new CMySQLConnection(L"killer", &host);
          killer->AddRef();
          ASSERT_TRUE(killer->bOpen(error)) << Dump();
          ServerRows(killer, "KILL " + session);
          killer->nRelease();
        } else {
          FAIL() << "unknown step " << kind;
        }
        steps.push_back(answer + " " + Seen(c.item));
      });
      ASSERT_NO_FATAL_FAILURE(EndWalk());
    }
    ExpectSameWalks(seen[0], seen[1]);
    // The walks did move: rows were reached (and identical ones counted).
    auto count = [&](const char* part) { return CountSteps(seen[0], part); };
    EXPECT_GT(count(" out=0 "), 5);
    if (std::wstring(c.table) == L"twins") {
      EXPECT_GT(count(" duplicates=2 "), 0);
    }
    // The memos were read as texts, and as NULLs, into both records.
    if (std::wstring(c.table) == L"notes") {
      EXPECT_GT(count(" memo1=16:o"), 5);
      EXPECT_GT(count(" memo0=16N:"), 0);
    }
  }
}

namespace {

// Every text the driver sends while set (the client library's entry
// swapped for a recording one).
std::vector<std::string>* g_pSentTexts = nullptr;
decltype(g_pfn_mysql_real_query) g_pfnRealQuery = nullptr;
int RecordingRealQuery(MYSQL* handle, const char* text, unsigned long length) {
  if (g_pSentTexts != nullptr) g_pSentTexts->emplace_back(text, length);
  return g_pfnRealQuery(handle, text, length);
}
// Records into `texts` for its lifetime.
struct SRecordedTexts {
  explicit SRecordedTexts(std::vector<std::string>* texts) {
    g_pfnRealQuery = g_pfn_mysql_real_query;
    g_pfn_mysql_real_query = &RecordingRealQuery;
    g_pSentTexts = texts;
  }
  ~SRecordedTexts() {
    g_pSentTexts = nullptr;
    g_pfn_mysql_real_query = g_pfnRealQuery;
  }
  SRecordedTexts(const SRecordedTexts&) = delete;
  SRecordedTexts& operator=(const SRecordedTexts&) = delete;
};

// A wide text value.
CAny WideText(const std::wstring& value) {
  CAny any;
  any.__SetType(KSTYPE_DSTRW, 0);
  CXYString<wchar_t> whole;
  whole.nAffecte(value.data(), static_cast<int>(value.size()));
  any.m_clIntern.SetValue(&whole);
  return any;
}

// A NULL memo shows no text: what its buffer kept from an earlier value
// is nobody's.
std::string WithoutTextsBehindNulls(std::string seen) {
  for (size_t at = seen.find("N:"); at != std::string::npos; at = seen.find("N:", at + 2)) {
    size_t end = seen.find(" memo", at);
    const size_t bar = seen.find(" |", at);
    if (end == std::string::npos || (bar != std::string::npos && bar < end)) end = bar;
    if (end == std::string::npos) end = seen.find(" error=", at);
    if (end == std::string::npos) end = seen.size();
    seen.erase(at + 2, end - at - 2);
  }
  return seen;
}

}  // namespace

// A one-row move leaves the originals' memos to the SQL result and makes
// them when something asks (a write, a re-read, a position, a count that
// re-runs the SELECT, the next window). Each walk runs twice, once by
// one-row moves (bZLitxxx) and once the long way (bSkipRecord, which
// copies the originals whole at every move), with the host writing into
// the current record's bytes and memo between the moves: every write
// sends the same text and leaves the same table, and every step leaves
// the same record, originals and duplicate count. The moves themselves
// are compared without reading the originals (which would make them at
// once).
TEST_F(GVDataAccessBrowseTest, OriginalsMadeOnDemandAfterOneRowMovesAreTheRowsAsRead) {
  CreateNotes();
  // No primary key: a write finds its row by every value read. Runs of
  // identical rows, of rows whose memo alone differs, and of NULLs.
  Exec(L"CREATE TABLE dupes (grp INT, v INT, note TEXT NULL, KEY (grp))");
  // A unique item that is NULL in runs of identical rows: rows that its
  // bytes tell apart, and rows alike there that are compared whole.
  Exec(L"CREATE TABLE nullkeys (u INT NULL UNIQUE, grp INT, note TEXT NULL, KEY (grp))");
  auto fill = [&](const std::wstring& table) {
    Exec(L"DELETE FROM " + table);
    if (table == L"many") return FillMany();
    if (table == L"dupes") {
      return Exec(
          L"INSERT INTO dupes VALUES (1,1,'a'),(1,1,'a'),(1,1,'b'),(1,1,NULL),(1,1,'b'),(NULL,NULL,'x'),"
          L"(NULL,NULL,'x'),(NULL,2,NULL),(2,1,''),(2,1,'c'),(2,1,'c'),(3,3,'d'),(3,3,'d'),(3,3,'d')");
    }
    if (table == L"nullkeys") {
      return Exec(
          L"INSERT INTO nullkeys VALUES (NULL,1,'a'),(NULL,1,'a'),(NULL,1,'b'),(5,1,'a'),(NULL,1,'a'),"
          L"(NULL,1,'a'),(6,2,NULL),(NULL,2,NULL),(NULL,2,NULL),(7,2,'c'),(NULL,2,'c'),(8,3,'d')");
    }
    FillNotes();
  };
  const auto text = &WideText;
  // Row 9's grp made too large for the record's item once the table is
  // open; and the table as it was before it is opened again.
  const std::vector<std::wstring> badRow = {L"ALTER TABLE notes MODIFY grp BIGINT",
                                            L"UPDATE notes SET grp = 99999999999 WHERE id = 9"};
  const std::vector<std::wstring> goodAgain = {L"DELETE FROM notes", L"ALTER TABLE notes MODIFY grp INT"};
  // Steps: the fixture's (WalkStep), s two rows on (the long way in both
  // walks), h the host writes the current record (grp's bytes, and the
  // first memo when there is one), M modify, f filter grp on 1 to 3, O
  // the originals as they stand.
  const struct {
    const wchar_t* table;
    const wchar_t* cacheSize;  // rows a window
    bool descending;
    const wchar_t* item;
    const char* script;
    // Run after the table is filled, before the script; and before the
    // table is opened (the walk opens it twice).
    std::vector<std::wstring> setup;
    std::vector<std::wstring> reset;
  } cases[] = {
      {L"notes",
       L"6",
       false,
       L"grp",
       "F n2 h M n1 p1 n3 h M n2 h D n1 O p2 h R O n3 S n4 h B O h n1 M",
       {},
       {}},
      // The last row of a window, then the next window; backward over the
      // window's first row.
      {L"notes", L"6", false, L"id", "F n5 h n1 M p2 h p1 M O n9 h D p1 O L p4 h M p3 O", {}, {}},
      {L"notes", L"6", true, L"grp", "F n4 h M n3 h C n1 M p2 S h n2 B M n1 D O", {}, {}},
      // A move that fails on a value the record cannot hold, after rows
      // whose originals wait: they stay the row before's.
      {L"notes", L"20", false, L"id", "F n7 h n1 O n1 O p3 h M", badRow, goodAgain},
      // The same failure on a move of two rows (the long way in both walks).
      {L"notes", L"20", false, L"id", "F n6 h s1 O n1 h M", badRow, goodAgain},
      {L"dupes", L"5", false, L"grp", "F n1 h M n2 h M n1 D n3 h M p2 O n2 h M L p3 h D F n3 O", {}, {}},
      {L"dupes", L"4", true, L"grp", "L p2 h M p1 h D n1 O p4 h M n2 R O", {}, {}},
      {L"many", L"7", false, L"grp", "f F n3 h M n2 h D n4 O p1 h M n8 h M O", {}, {}},
      {L"nullkeys", L"4", false, L"grp", "F n1 O n1 h M n2 S n1 p2 h M B O n3 h M p4 O n5 h D p1 O", {}, {}},
      {L"nullkeys", L"5", true, L"grp", "L p2 h M p1 O n2 S p3 h D B n1 h M p6 O", {}, {}},
      {L"many", L"20", false, L"id", "F n3 h M n1 p2 h D n30 h M O", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.table) + " " + N(c.cacheSize) + (c.descending ? " descending " : " ") + N(c.item) +
                 ": " + c.script);
    std::vector<std::string> seen[2];
    for (const bool plain : {true, false}) {
      for (const std::wstring& sql : c.reset) Exec(sql);
      OpenMany(c.cacheSize, c.descending, L"", c.table);
      fill(c.table);
      for (const std::wstring& sql : c.setup) Exec(sql);
      CGVRecord* record = access->pclGetCurrentRecordNoRef();
      std::vector<std::string>& steps = seen[plain ? 0 : 1];
      int saved = 0;
      int written = 0;
      std::vector<std::string> texts;
      std::optional<SRecordedTexts> recording(std::in_place, &texts);
      auto table = [&]() {
        g_pSentTexts = nullptr;
        std::string rows;
        for (const auto& row : ServerRows(connection, "SELECT * FROM " + N(c.table) + " ORDER BY 1, 2, 3")) {
          rows += "(";
          for (const auto& value : row) rows += value + ",";
          rows += ")";
        }
        g_pSentTexts = &texts;
        return rows;
      };
      auto seenNow = [&]() { return WithoutTextsBehindNulls(Seen(c.item)); };
      // After a move: the duplicate count and the current record, the
      // originals left as they are.
      auto moved = [&]() {
        std::string text = " duplicates=" + std::to_string(record->nGetDuplicateCount()) + " |";
        CGVZBRecord* bytes = record->pclGetGVZBRecord();
        char hex[3];
        for (uint32_t i = 0; i < bytes->nGetBlockLength(); ++i) {
          std::snprintf(hex, sizeof hex, "%02x", bytes->pbyGetNullValuesFlags()[i]);
          text += hex;
        }
        return text;
      };
      ForEachStep(c.script, [&](char kind) {
        ContextError()->Reset();
        eGV_LOCKTYPE granted = kLock;
        std::string answer(1, kind);
        if (WalkStep(kind, c.item, plain, &saved, &answer)) {
          // The moves leave the originals as they are; the other steps
          // show them.
          if (std::strchr("FLnp", kind) != nullptr) {
            answer += moved();
          } else if (kind != 'C' && kind != 'S') {
            answer += (kind == 'D' ? " " + table() : "") + " " + seenNow();
          }
        } else if (kind == 's') {
          answer +=
              std::to_string(access->bSkipRecord(c.item, GV_PARSE_NEXT, 2, 1, kLock, &granted, 0)) + moved();
        } else if (kind == 'h') {
          // Through the record's bytes, as the host writes them.
          const int32_t value = 90 + ++written;
          CGVZBRecord* bytes = record->pclGetGVZBRecord();
          IGVItemDescription* grp = description->pclGetItem(c.table == std::wstring(L"dupes") ? 0 : 1);
          bytes->SetItemValue(grp, &value, sizeof value, 0);
          bytes->SetItemValueDefined(grp, true, 0);
          if (record->pclGetTabColumnMemo()->nGetNbElement() > 0) {
            const CAny memo = text(L"host " + std::to_wstring(written));
            record->pclGetTabColumnMemo()->tGetAt(0)->bSetValue(&memo, 0);
          }
        } else if (kind == 'M') {
          answer += std::to_string(access->bZModifie(0, 0, kLock)) + " " + table() + " " + seenNow();
        } else if (kind == 'f') {
          CAny low, high;
          low.SetI4(1);
          high.SetI4(3);
          answer += std::to_string(access->bZFiltre(c.item, &low, 1, &high, 1, nullptr));
        } else if (kind == 'O') {
          answer += " " + seenNow();
        } else {
          FAIL() << "unknown step " << kind;
        }
        answer += " error=" + std::to_string(ContextError()->dwGetErrorId());
        // What the step sent.
        for (const std::string& sent : texts) answer += " sent: " + sent;
        texts.clear();
        steps.push_back(answer);
      });
      recording.reset();
      ASSERT_NO_FATAL_FAILURE(EndWalk());
    }
    ExpectSameWalks(seen[0], seen[1]);
    // The writes reached rows, and the host's values went out.
    auto count = [&](const char* part) { return CountSteps(seen[0], part); };
    EXPECT_GT(count(" sent: UPDATE"), 0);
    if (!c.setup.empty()) {
      EXPECT_GT(count("n0 ") + count("s0 "), 0) << "a move failed";
    }
  }
}

// A key search asked again with another integer on the same key runs the
// SELECT it ran last with the new value in place. Whichever way it ran,
// each search sends the text a data access that never searched sends,
// finds the same record, leaves an equal search and goes on past the
// matches alike: values at the limits, absent ones, other integer types,
// row windows that change. A text or NULL value, a clone of the search
// held elsewhere (it keeps its value) and a browse past the matches make
// the next search build its SELECT anew. The same on a key with duplicates
// and NULLs.
TEST_F(GVDataAccessBrowseTest, AKeySearchAskedAgainIsTheSearchBuiltAnew) {
  // In a UTF-8 session and in a Latin-1 one (Unicode off): the texts go
  // out as their bytes alike. On the unique key, then on `grp` (duplicates
  // and NULLs).
  struct Run {
    const wchar_t* mode;
    const wchar_t* item;
  };
  for (const Run run : {Run{L"", L"id"}, Run{L"OV Unicode Support=0;", L"id"}, Run{L"", L"grp"},
                        Run{L"OV Unicode Support=0;", L"grp"}}) {
    const wchar_t* mode = run.mode;
    const wchar_t* item = run.item;
    const bool unique = std::wcscmp(item, L"id") == 0;
    SCOPED_TRACE(AsciiLabel(mode) + AsciiLabel(item));
    OpenMany(nullptr, false, mode);
    ASSERT_EQ(connection->nGetConnectionCodePage(), mode[0] == 0 ? 65001 : 1252);
    auto integer = [](int n) {
      CAny value;
      value.SetI4(n);
      return value;
    };
    CAny wide, small, large, negative, text, null;
    wide.SetI8(5);
    small.SetUI1(255);
    large.SetUI4(4000000000u);
    negative.SetI2(-7);
    text.__SetType(KSTYPE_DSTRW, 0);
    CXYString<wchar_t> twelve(L"12");
    text.m_clIntern.SetValue(&twelve);
    null = integer(6);
    null.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    struct Case {
      const char* label;
      CAny value;
      GV_WRITEPARSEFLAGS flags;
      uint64_t longestRow;  // told to the data access before the search (0: nothing)
      bool holdClone;       // a clone of the search held through the search
      bool walk;            // the browse goes on past the matches both ways after it
      bool again;           // the SELECT last run is run again
      bool againOnGroup;    // the same on grp (where the value may be absent)
    };
    // Most searches stop after their matches: one that finds nothing then
    // leaves its own SELECT, not a continuation's (on grp, which holds 0 to
    // 4 and NULL, 41, 43, 45 and 14 find nothing and go on).
    const GV_WRITEPARSEFLAGS stop = GV_WPF_STOP_AFTER_MATCHES;
    const Case cases[] = {
        {"1", integer(1), stop, 0, false, false, false, false},
        {"75", integer(75), stop, 0, false, false, false, false},
        {"38", integer(38), stop, 0, false, false, true, true},
        {"0 absent", integer(0), stop, 0, false, false, true, true},
        {"INT_MIN", integer(INT32_MIN), stop, 0, false, false, true, true},
        {"INT_MAX", integer(INT32_MAX), stop, 0, false, false, true, true},
        {"-1", integer(-1), stop, 0, false, false, true, true},
        {"I8 5", wide, stop, 0, false, false, true, true},
        {"UI1 255", small, stop, 0, false, false, true, true},
        {"UI4 4000000000", large, stop, 0, false, false, false, false},
        {"I2 -7", negative, stop, 0, false, false, false, false},
        {"20, window of 34 rows", integer(20), stop, 30000, false, false, true, true},
        {"21", integer(21), stop, 0, false, false, true, true},
        {"22, window of 20 rows", integer(22), stop, 52429, false, false, true, true},
        {"40, going on past the matches", integer(40), 0, 0, false, false, false, false},
        {"41, walked", integer(41), 0, 0, false, true, true, false},
        {"42 after a walk", integer(42), 0, 0, false, false, false, false},
        {"43", integer(43), 0, 0, false, false, true, false},
        {"44, clone held", integer(44), 0, 0, true, false, false, false},
        {"45", integer(45), 0, 0, false, false, true, false},
        {"text 12", text, 0, 0, false, false, false, false},
        {"13 after a text", integer(13), 0, 0, false, false, false, false},
        {"14", integer(14), 0, 0, false, false, true, false},
        {"3, walked", integer(3), 0, 0, false, true, true, false},
        {"4 after a walk", integer(4), 0, 0, false, false, false, false},
        {"2", integer(2), 0, 0, false, false, true, true},
        {"NULL", null, stop, 0, false, false, false, false},
        {"15 after NULL", integer(15), stop, 0, false, false, false, false},
        {"16", integer(16), stop, 0, false, false, true, true},
        {"0 absent", integer(0), stop, 0, false, false, true, true},
        {"75", integer(75), stop, 0, false, false, true, true},
    };
    struct Outcome {
      std::wstring sql;
      int64_t limit = 0;
      int64_t offset = 0;
      int parameters = 0;
      int out = -1;
      int found = -1;
      int id = -1;
      std::vector<int> walked;
      const CGVCommand* ran = nullptr;  // the statement's command after the search
      uint64_t ranSerial = 0;           // and its serial (a new command may take an old one's address)
    };
    // The id of the record of `on` (same layout as the fixture's).
    auto idOf = [&](CGVDataAccess* on) {
      int32_t value = 0;
      on->pclGetCurrentRecordNoRef()->pclGetGVZBRecord()->GetItemValue(&value, description->pclGetItem(0), 0);
      return static_cast<int>(value);
    };
    // One search on `on` and what it leaves; the walk goes next, next, then
    // previous three times.
    auto search = [&](CGVDataAccess* on, const Case& c, Outcome* outcome) {
      eGV_LOCKTYPE granted = kLock;
      if (c.value.nGetTypeCode() == large.nGetTypeCode()) {
        // No INT holds it: the search is refused, never run without its
        // condition (which found the first row).
        EXPECT_FALSE(on->bZRecherche(item, &c.value, 0, 1, kLock, &granted, 1, c.flags));
        EXPECT_EQ(ContextError()->dwGetErrorId(), kUserErrorConversion) << ContextDump();
        EXPECT_NE(ContextDump().find("4000000000"), std::string::npos) << ContextDump();
        return;
      }
      ASSERT_TRUE(on->bZRecherche(item, &c.value, 0, 1, kLock, &granted, 1, c.flags)) << ContextDump();
      CGVStatement* statement = on->_pclFindStatement(item);
      ASSERT_NE(statement, nullptr);
      CGVCommand* command = statement->pclGetCommandNoRef();
      ASSERT_NE(command, nullptr);
      const wchar_t* sql = command->pszGetFormatedSQLW(GV_PARAMCONV_ALL);
      outcome->sql = sql != nullptr ? sql : L"(none)";
      outcome->limit = command->llGetRowLimit();
      outcome->offset = command->llGetStartOffset();
      outcome->parameters = command->nGetParameterNbr();
      outcome->ran = command;
      outcome->ranSerial = command->nGetSerial();
      statement->nRelease();
      EXPECT_TRUE(on->bZEndehors(item, &outcome->out));
      EXPECT_TRUE(on->bEvalZTrouve(item, &outcome->found, nullptr));
      outcome->id = outcome->out ? 0 : idOf(on);
      if (!c.walk) return;
      for (eGV_PARSEDIRECTION step :
           {GV_PARSE_NEXT, GV_PARSE_NEXT, GV_PARSE_PREVIOUS, GV_PARSE_PREVIOUS, GV_PARSE_PREVIOUS}) {
        if (!on->bZLitxxx(item, step, 1, kLock, &granted, c.flags)) {
          outcome->walked.push_back(-1);
          continue;
        }
        int out = 1;
        on->bZEndehors(item, &out);
        outcome->walked.push_back(out ? 0 : idOf(on));
      }
    };
    auto searchOf = [item](CGVDataAccess* on) {
      CGVStatement* statement = on->_pclFindStatement(item);
      CGVRecherche* found = statement != nullptr ? statement->pclGetRecherche() : nullptr;
      if (statement != nullptr) statement->nRelease();
      return found;
    };
    CGVDataAccess* warm = access;
    uint64_t previous = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      if (c.longestRow != 0) warm->UpdateLargestRowLength(c.longestRow);
      CGVRecherche* clone = nullptr;
      CAny cloneValue;
      if (c.holdClone) {
        CGVRecherche* held = searchOf(warm);
        ASSERT_NE(held, nullptr);
        clone = held->pclClone();
        held->nRelease();
        ASSERT_NE(clone, nullptr);
        clone->AddRef();
        ASSERT_EQ(clone->nGetNbParameter(), 1);
        ASSERT_TRUE(clone->pclGetParameterNoRef(0)->pclGetValueNoRef()->bGetValue(&cloneValue));
      }
      Outcome again;
      ASSERT_NO_FATAL_FAILURE(search(warm, c, &again));
      EXPECT_EQ(again.ranSerial == previous, unique ? c.again : c.againOnGroup) << "the SELECT last run runs again";
      CGVStatement* statement = warm->_pclFindStatement(item);
      previous = statement->pclGetCommandNoRef() != nullptr ? statement->pclGetCommandNoRef()->nGetSerial() : 0;
      statement->nRelease();
      // A data access that never searched, with the same row window.
      CGVDataAccess* cold = Access(L"many");
      ASSERT_TRUE(cold->bZOuvre(kAccess, nullptr)) << ContextDump();
      cold->UpdateLargestRowLength(warm->llGetLargestRowLength());
      Outcome anew;
      ASSERT_NO_FATAL_FAILURE(search(cold, c, &anew));
      EXPECT_EQ(N(again.sql.c_str()), N(anew.sql.c_str()));
      EXPECT_EQ(again.limit, anew.limit);
      EXPECT_EQ(again.offset, anew.offset);
      EXPECT_EQ(again.parameters, anew.parameters);
      EXPECT_EQ(again.out, anew.out);
      EXPECT_EQ(again.found, anew.found);
      EXPECT_EQ(again.id, anew.id);
      EXPECT_EQ(again.walked, anew.walked);
      // (Two searches for NULL never compare equal.)
      if (!c.value.bIsNull() && !c.walk) {
        CGVRecherche* mine = searchOf(warm);
        CGVRecherche* theirs = searchOf(cold);
        ASSERT_NE(mine, nullptr);
        ASSERT_NE(theirs, nullptr);
        EXPECT_EQ(mine->eGetState(), theirs->eGetState());
        if (mine->eGetState() != CGVRecherche::STATE_INACTIVE) {
          EXPECT_TRUE(mine->bEqualsSearch(theirs));
        }
        mine->nRelease();
        theirs->nRelease();
      }
      // The value holders left: the command's parameter's and the search's
      // current leaf's (the same kind, type, value and sharing either way).
      // (A refused search runs nothing: the warm side keeps its last command.)
      const bool ran = again.ran != nullptr && anew.ran != nullptr;
      const std::vector<CGVConvertVariant*> mineHeld =
          ran ? HoldersOf(warm, item) : std::vector<CGVConvertVariant*>{};
      const std::vector<CGVConvertVariant*> theirsHeld =
          ran ? HoldersOf(cold, item) : std::vector<CGVConvertVariant*>{};
      ASSERT_EQ(mineHeld.size(), theirsHeld.size());
      for (size_t i = 0; i < mineHeld.size(); ++i) {
        SCOPED_TRACE(i == 0 && again.parameters == 1 ? "the parameter's value" : "the leaf's value");
        ExpectSameHolder(mineHeld[i], theirsHeld[i]);
      }
      if (clone != nullptr) {
        CAny kept;
        ASSERT_TRUE(clone->pclGetParameterNoRef(0)->pclGetValueNoRef()->bGetValue(&kept));
        int same = 0;
        EXPECT_TRUE(nEgalite(kept, cloneValue, &same, 0) < 100 && same) << "the clone keeps its value";
        clone->nRelease();
      }
      accesses.pop_back();
      EXPECT_EQ(cold->nRelease(), 0);
    }
  }
}

// A search for the beginning of a text asked again on the same item with
// the same options runs the SELECT it ran last with the new text's LIKE
// pattern in place. Whichever way it ran, each search sends the text a data
// access that never searched sends (the LIKE literal and its ESCAPE clause
// byte for byte), finds the same record, leaves the same states, errors
// and value holders, and goes on past the matches alike; the row found is
// the server's first row beginning with the text. Texts with the
// characters LIKE and SQL literals treat apart, characters above U+FFFF,
// empty, long and 8-bit texts, NULs; in a UTF-8 session and a Latin-1
// one, with and without NO_BACKSLASH_ESCAPES. An exact search, another
// item, other flags or direction, a walk past the matches, a filter and
// writes come between them.
TEST_F(GVDataAccessBrowseTest, APrefixSearchAskedAgainIsTheSearchBuiltAnew) {
  const wchar_t* const item = L"word";
  struct Run {
    const wchar_t* mode;
    bool noBackslashEscapes;
  };
  for (const Run run : {Run{L"", false}, Run{L"", true}, Run{L"OV Unicode Support=0;", false},
                        Run{L"OV Unicode Support=0;", true}}) {
    SCOPED_TRACE(AsciiLabel(run.mode) + (run.noBackslashEscapes ? " NO_BACKSLASH_ESCAPES" : ""));
    // The rows, made again for each run (writes change them): hexadecimal
    // literals carry them whole over either session.
    Exec(L"DROP TABLE IF EXISTS words");
    Exec(
        L"CREATE TABLE words (id INT PRIMARY KEY, word VARCHAR(40) NULL, tag VARCHAR(20) NULL, KEY (word), "
        L"KEY (tag)) CHARACTER SET utf8mb4");
    const std::wstring words[] = {
        L"alpha",      L"alp%ha",    L"al_pha",           L"a\\b",          L"it's",
        L"say \"hi\"", L"back`tick", L"\U0001F600 smile", L"\u00e9t\u00e9", L"zeta",
        L"",           L"alpha",     L"Alphabet",         L"a%b_c\\d",      std::wstring(40, L'w'),
        L"back\\",     L"\\'",       L"al\u00e9"};
    // A text as a literal of the column's character set, in hexadecimal.
    auto hex = [](const std::wstring& text) {
      const std::wstring digits = Utf8Hex(text);
      return "CONVERT(X'" + std::string(digits.begin(), digits.end()) + "' USING utf8mb4)";
    };
    std::string insert = "INSERT INTO words VALUES (19, NULL, 'y')";
    for (size_t i = 0; i < std::size(words); ++i)
      insert += ",(" + std::to_string(i + 1) + "," + hex(words[i]) + ",'" + (i % 2 ? "x" : "y") + "')";
    ServerRows(connection, insert);
    OpenMany(nullptr, false, run.mode, L"words");
    if (run.noBackslashEscapes) Exec(L"SET SESSION sql_mode=CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");

    const auto text = &WideText;
    // The host's text setter makes an 8-bit text of it.
    auto hostText = [](const std::wstring& value) {
      CAny any;
      any.__nSetString(value.data(), static_cast<int>(value.size()), nullptr);
      return any;
    };
    CAny narrow, null, number;
    narrow.__SetType(KSTYPE_DSTRA, 0);
    narrow.m_clIntern.SetValueFromANSI("it'", 3);
    null = text(L"al");
    null.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    number.SetI4(12);
    const GV_WRITEPARSEFLAGS stop = GV_WPF_STOP_AFTER_MATCHES;
    // What comes before a search: nothing, a filter on `word` (on both
    // sides), the filter switched off, a row added by SQL, the record found
    // last deleted through the data access.
    enum Before { kNothing, kFilter, kFilterOff, kInsert, kDelete };
    struct Case {
      const char* label;
      CAny value;
      int generic;  // 0: exact
      int forward;
      GV_WRITEPARSEFLAGS flags;
      const wchar_t* on;  // the item searched
      Before before;
      bool walk;  // the browse goes on past the matches both ways after it
      int again;  // the SELECT last run is run again: 1 yes, 0 no, -1 either
    };
    const Case cases[] = {
        {"alp", text(L"alp"), 1, 1, stop, item, kNothing, false, 0},
        {"alpha (the SELECT's shape is kept from here on)", text(L"alpha"), 1, 1, stop, item, kNothing, false,
         -1},
        {"alp%", text(L"alp%"), 1, 1, stop, item, kNothing, false, 1},
        {"al_", text(L"al_"), 1, 1, stop, item, kNothing, false, 1},
        {"a\\", text(L"a\\"), 1, 1, stop, item, kNothing, false, 1},
        {"a%b_c\\", text(L"a%b_c\\"), 1, 1, stop, item, kNothing, false, 1},
        {"back\\", text(L"back\\"), 1, 1, stop, item, kNothing, false, 1},
        {"\\'", text(L"\\'"), 1, 1, stop, item, kNothing, false, 1},
        {"it's", text(L"it's"), 1, 1, stop, item, kNothing, false, 1},
        {"say \"", text(L"say \""), 1, 1, stop, item, kNothing, false, 1},
        {"back`", text(L"back`"), 1, 1, stop, item, kNothing, false, 1},
        {"U+1F600", text(L"\U0001F600"), 1, 1, stop, item, kNothing, false, -1},
        {"e acute", text(L"\u00e9t"), 1, 1, stop, item, kNothing, false, -1},
        {"8-bit it'", narrow, 1, 1, stop, item, kNothing, false, -1},
        {"set by the host: al", hostText(L"al"), 1, 1, stop, item, kNothing, false, -1},
        {"set by the host: alp", hostText(L"alp"), 1, 1, stop, item, kNothing, false, 1},
        {"absent", text(L"zz"), 1, 1, stop, item, kNothing, false, 1},
        {"longer than the column", text(std::wstring(45, L'w')), 1, 1, stop, item, kNothing, false, -1},
        {"40 w", text(std::wstring(40, L'w')), 1, 1, stop, item, kNothing, false, -1},
        {"empty", text(L""), 1, 1, stop, item, kNothing, false, -1},
        {"a after empty", text(L"a"), 1, 1, stop, item, kNothing, false, -1},
        {"NUL inside", text(std::wstring(L"al\0p", 4)), 1, 1, stop, item, kNothing, false, -1},
        {"al after a NUL", text(L"al"), 1, 1, stop, item, kNothing, false, -1},
        {"ending with NUL", text(std::wstring(L"alpha\0", 6)), 1, 1, stop, item, kNothing, false, -1},
        {"NULL", null, 1, 1, stop, item, kNothing, false, -1},
        {"a after NULL", text(L"a"), 1, 1, stop, item, kNothing, false, -1},
        {"integer", number, 1, 1, stop, item, kNothing, false, -1},
        {"al after an integer", text(L"al"), 1, 1, stop, item, kNothing, false, -1},
        {"al again", text(L"al"), 1, 1, stop, item, kNothing, false, 1},
        {"exact alpha", text(L"alpha"), 0, 1, stop, item, kNothing, false, 0},
        {"alp after exact", text(L"alp"), 1, 1, stop, item, kNothing, false, 0},
        {"al, going on past the matches", text(L"al"), 1, 1, 0, item, kNothing, false, 0},
        {"alp, walked", text(L"alp"), 1, 1, 0, item, kNothing, true, 1},
        {"a after a walk", text(L"a"), 1, 1, 0, item, kNothing, false, -1},
        {"b", text(L"b"), 1, 1, 0, item, kNothing, false, -1},
        {"absent, going on", text(L"bz"), 1, 1, 0, item, kNothing, true, -1},
        {"backward al", text(L"al"), 1, 0, stop, item, kNothing, false, 0},
        {"backward a", text(L"a"), 1, 0, stop, item, kNothing, true, -1},
        {"backward back", text(L"back"), 1, 0, stop, item, kNothing, false, -1},
        {"forward al", text(L"al"), 1, 1, stop, item, kNothing, false, -1},
        {"tag x", text(L"x"), 1, 1, stop, L"tag", kNothing, false, -1},
        {"al after another item", text(L"al"), 1, 1, stop, item, kNothing, false, -1},
        {"alp after an added row", text(L"alp"), 1, 1, stop, item, kInsert, false, 1},
        {"alph", text(L"alph"), 1, 1, stop, item, kNothing, false, 1},
        {"alp after a delete", text(L"alp"), 1, 1, stop, item, kDelete, false, -1},
        {"al filtered", text(L"al"), 1, 1, stop, item, kFilter, false, 0},
        {"alp filtered", text(L"alp"), 1, 1, stop, item, kNothing, false, 0},
        {"alp, filter off", text(L"alp"), 1, 1, stop, item, kFilterOff, false, -1},
        {"al, filter off", text(L"al"), 1, 1, stop, item, kNothing, false, -1},
        {"back`t", text(L"back`t"), 1, 1, stop, item, kNothing, false, -1},
    };
    struct Outcome {
      BOOL searched = FALSE;
      std::wstring sql;
      int64_t limit = 0;
      int64_t offset = 0;
      int parameters = 0;
      std::string seen;
      std::string error;
      std::vector<std::string> walked;
      uint64_t ranSerial = 0;
    };
    bool filtered = false;
    CAny low = text(L"a"), high = text(L"alpha");
    // One search on `on` and what it leaves.
    auto search = [&](CGVDataAccess* on, const Case& c, Outcome* outcome) {
      CGVDataAccess* const kept = access;
      access = on;
      ContextError()->Reset();
      eGV_LOCKTYPE granted = kLock;
      outcome->searched = on->bZRecherche(c.on, &c.value, c.generic, 1, kLock, &granted, c.forward, c.flags);
      outcome->error = std::to_string(ContextError()->dwGetErrorId()) + " " + ContextDump();
      CGVStatement* statement = on->_pclFindStatement(c.on);
      CGVCommand* command = statement != nullptr ? statement->pclGetCommandNoRef() : nullptr;
      if (command != nullptr && outcome->searched) {
        const wchar_t* sql = command->pszGetFormatedSQLW(GV_PARAMCONV_ALL);
        outcome->sql = sql != nullptr ? sql : L"(none)";
        outcome->limit = command->llGetRowLimit();
        outcome->offset = command->llGetStartOffset();
        outcome->parameters = command->nGetParameterNbr();
        outcome->ranSerial = command->nGetSerial();
      }
      if (statement != nullptr) statement->nRelease();
      // (Out of the file, the record holds what it was last read with: not
      // compared.)
      auto seen = [&] {
        const std::string all = Seen(c.on);
        return all.find(" out=1 ") != std::string::npos ? all.substr(0, all.find(" |")) : all;
      };
      outcome->seen = seen();
      for (eGV_PARSEDIRECTION step :
           {GV_PARSE_NEXT, GV_PARSE_NEXT, GV_PARSE_PREVIOUS, GV_PARSE_PREVIOUS, GV_PARSE_PREVIOUS}) {
        if (!c.walk) break;
        outcome->walked.push_back(std::to_string(on->bZLitxxx(c.on, step, 1, kLock, &granted, c.flags)) +
                                  " " + seen());
      }
      access = kept;
    };
    CGVDataAccess* warm = access;
    uint64_t previous = 0;
    int again = 0;
    int checked = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      switch (c.before) {
        case kFilter:
          ASSERT_TRUE(warm->bZFiltre(item, &low, 1, &high, 1, nullptr)) << ContextDump();
          filtered = true;
          break;
        case kFilterOff:
          ASSERT_TRUE(warm->bZDesactiveFiltre(item));
          filtered = false;
          break;
        case kInsert:
          Exec(L"INSERT INTO words VALUES (40, 'alpine', 'x')");
          break;
        case kDelete:
          ASSERT_TRUE(warm->bZSupprime(0, kLock)) << ContextDump();
          break;
        case kNothing:
          break;
      }
      Outcome warmed;
      ASSERT_NO_FATAL_FAILURE(search(warm, c, &warmed));
      const bool ranAgain = warmed.searched && warmed.ranSerial == previous;
      if (c.again >= 0) {
        EXPECT_EQ(ranAgain, c.again == 1) << "the SELECT last run runs again";
      }
      if (ranAgain) ++again;
      CGVStatement* statement = warm->_pclFindStatement(item);
      if (statement != nullptr) {
        previous =
            statement->pclGetCommandNoRef() != nullptr ? statement->pclGetCommandNoRef()->nGetSerial() : 0;
        statement->nRelease();
      }
      if (c.on != item) previous = 0;
      // A data access that never searched, with the same row window and
      // filter.
      CGVDataAccess* cold = Access(L"words");
      ASSERT_TRUE(cold->bZOuvre(kAccess, nullptr)) << ContextDump();
      cold->UpdateLargestRowLength(warm->llGetLargestRowLength());
      if (filtered) {
        ASSERT_TRUE(cold->bZFiltre(item, &low, 1, &high, 1, nullptr)) << ContextDump();
      }
      Outcome anew;
      ASSERT_NO_FATAL_FAILURE(search(cold, c, &anew));
      EXPECT_EQ(warmed.searched, anew.searched);
      EXPECT_EQ(warmed.sql, anew.sql) << AsciiLabel(warmed.sql) << "\n" << AsciiLabel(anew.sql);
      EXPECT_EQ(warmed.limit, anew.limit);
      EXPECT_EQ(warmed.offset, anew.offset);
      EXPECT_EQ(warmed.parameters, anew.parameters);
      EXPECT_EQ(warmed.seen, anew.seen);
      EXPECT_EQ(warmed.error, anew.error);
      EXPECT_EQ(warmed.walked, anew.walked);
      // The search's state, and the value holders left: the command's
      // parameter's and the current leaf's.
      auto searchOf = [&](CGVDataAccess* on) {
        CGVStatement* held = on->_pclFindStatement(c.on);
        CGVRecherche* found = held != nullptr ? held->pclGetRecherche() : nullptr;
        if (held != nullptr) held->nRelease();
        return found;
      };
      CGVRecherche* mine = searchOf(warm);
      CGVRecherche* theirs = searchOf(cold);
      ASSERT_EQ(mine == nullptr, theirs == nullptr);
      if (mine != nullptr) {
        EXPECT_EQ(mine->eGetState(), theirs->eGetState());
        if (!c.value.bIsNull() && !c.walk && mine->eGetState() != CGVRecherche::STATE_INACTIVE) {
          EXPECT_TRUE(mine->bEqualsSearch(theirs));
        }
        if (warmed.searched && anew.searched) {
          const std::vector<CGVConvertVariant*> minesHeld = HoldersOf(warm, c.on);
          const std::vector<CGVConvertVariant*> theirsHeld = HoldersOf(cold, c.on);
          ASSERT_EQ(minesHeld.size(), theirsHeld.size());
          for (size_t i = 0; i < minesHeld.size(); ++i) {
            SCOPED_TRACE(i == 0 && warmed.parameters == 1 ? "the parameter's value" : "the leaf's value");
            ExpectSameHolder(minesHeld[i], theirsHeld[i]);
          }
        }
        mine->nRelease();
        theirs->nRelease();
      }
      // The row found is the server's first row beginning with the text
      // (LEFT and = instead of LIKE: no pattern to escape), among the
      // filter's rows.
      // (Not for texts holding a NUL: they are no prefixes.)
      if (warmed.searched && c.flags == stop && c.generic == 1 && c.on == item && c.forward == 1 &&
          !filtered && g_bIsWideTextType(c.value.nGetTypeCode()) && !c.value.bIsNull() &&
          std::string(c.label).find("NUL") == std::string::npos) {
        const wchar_t* value = nullptr;
        CAny copy(c.value);
        ASSERT_LT(copy.__nCastToString(&value, nullptr), 100);
        const std::string v = hex(value);
        const auto rows = ServerRows(connection, "SELECT id FROM words WHERE LEFT(word, CHAR_LENGTH(" + v +
                                                     ")) = " + v + " ORDER BY word, id LIMIT 1");
        CGVDataAccess* const kept = access;
        access = warm;
        const int reached = Reached(item);
        access = kept;
        EXPECT_EQ(reached, rows.empty() ? 0 : std::stoi(rows[0][0])) << v;
        ++checked;
      }
      accesses.pop_back();
      EXPECT_EQ(cold->nRelease(), 0);
    }
    EXPECT_GE(again, 15) << "searches ran their SELECT again";
    EXPECT_GE(checked, 20) << "rows found checked against the server";
  }
}

}  // namespace
