// The host's operations of the driver that need no table: called by raw slot
// the way the host calls them, on a driver whose connections reach no server
// (RecordingDriver.h). What each answers, whether it starts from a clean
// error object, and which connections it leaves behind; and the query dump
// with its parameter lines.
#include <gtest/gtest.h>
#include <ov/TabValParser.h>
#include <ovhost/CallSlot.h>
#include <ovhost/ConnectionDescription.h>
#include <ovhost/Context.h>
#include <ovhost/SQLEngine.h>

#include <string>

#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "driver/RecordingDriver.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyCalcFixture.h"
#include "hostvalues/AnyTypes.h"
#include "runtime/UserErrors.h"
#include "support/DriverSlots.h"

namespace {

using ovhost::CallSlot;

using namespace ovtest::driverslot;

// Starts every test with one known table, Orders, on the recording driver, so that any other name
// counts as missing.
class GvDriverOperationsTest : public RecordingDriverTest {
 protected:
  void SetUp() override {
    RecordingDriverTest::SetUp();
    driver->tables = {L"Orders"};
  }

  // Asks the driver again through its slot on every use instead of keeping the pointer, so what is
  // read is the state after the latest operation.
  CGVError* Error() { return static_cast<CGVError*>(CallSlot<IGVError*>(driver, kGetLastError)); }
  unsigned UserError() { return Error()->nGetUserErrorCode(); }
  std::wstring Dump() { return Error()->pszGetError(); }
  // An error left by an earlier call, to see whether an operation resets.
  void LeaveAnError() {
    // The provider list is refused with a "not available" error, whose dump carries the mark that
    // Kept looks for. A test calls this first, then the operation under test, then Kept.
    EXPECT_EQ(CallSlot<int>(driver, kGetProviderList, nullptr), 0);
    ASSERT_EQ(UserError(), kUserErrorNotAvailable);
  }
  // True while the dump still holds the mark of the error from LeaveAnError. An operation that
  // starts from a fresh error object loses it, even if it then reports the same user error code.
  bool Kept() { return Dump().find(L"IERIREZEZ=5.6") != std::wstring::npos; }
};

// ---- Answers without a table or an SQL-function interface ----

TEST_F(GvDriverOperationsTest, ModeWithoutRegisteredTablesIsOneAndKeepsEarlierErrors) {
  LeaveAnError();
  ovhost::Context context(3, 1);
  // The mode passed is 2 and the answer is still 1.
  EXPECT_EQ(CallSlot<int>(driver, kZMode, &context, static_cast<_eGV_ZMODE>(2)), 1);
  EXPECT_TRUE(Kept());
}

TEST_F(GvDriverOperationsTest, SourceListAndColumnFormatsAreEmptyTextsNeverNull) {
  // The two slots take the value at different places, first for the source list and last for the
  // column formats. The lambdas hide this so that one loop can check both.
  struct Case {
    const char* what;
    int (*call)(CGVDriver*, CAny*);
  } const cases[] = {
      {"source list", [](CGVDriver* d, CAny* v) { return CallSlot<int>(d, kGetSourceList, v, 0); }},
      {"column formats", [](CGVDriver* d, CAny* v) { return CallSlot<int>(d, kFormatColumn, nullptr, v); }},
  };
  for (const Case& c : cases) {
    LeaveAnError();
    CAny value;
    value.SetI4(42);
    // The value starts as an integer 42 with the NULL flag set, so both the type and the flag have
    // to change. The exact comparison with KSTYPE_PSTRW below fails if the flag is still there.
    value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    EXPECT_EQ(c.call(driver, &value), 1) << c.what;
    EXPECT_EQ(value.wGetType(), KSTYPE_PSTRW) << c.what << ": a wide text without the NULL flag";
    const wchar_t* text = nullptr;
    ASSERT_EQ(value.m_clIntern.nGetPCWSTR(&text), ANY_OK) << c.what;
    EXPECT_STREQ(text, L"") << c.what;
    EXPECT_TRUE(Kept()) << c.what << " does not reset";
    // A text already there is emptied too.
    value.__SetType(KSTYPE_PSTRW, 0);
    value.m_clIntern.SetValue(L"left over");
    EXPECT_EQ(c.call(driver, &value), 1) << c.what;
    ASSERT_EQ(value.m_clIntern.nGetPCWSTR(&text), ANY_OK) << c.what;
    EXPECT_STREQ(text, L"") << c.what;
  }
  EXPECT_EQ(CallSlot<int>(driver, kGetSourceList, nullptr, 0), 1) << "no value to write";
  EXPECT_EQ(log.made, 0) << "neither needs a connection";
}

TEST_F(GvDriverOperationsTest, NoSQLFunctionInterfaceWithoutItsBackEnd) {
  LeaveAnError();
  for (int number : {0, 1, 2}) EXPECT_EQ(CallSlot<IGVVersion*>(driver, kGetInterface, number), nullptr) << number;
  // LeaveAnError left a "not available" code, so a 0 here shows that the earlier error was
  // cleared.
  EXPECT_EQ(UserError(), 0u) << "a fresh error object, and no error";
}

// The lists go through the SQL-function interface, which the generic driver
// does not make: not available, and the connection is not left behind.
TEST_F(GvDriverOperationsTest, ListsWithoutSQLFunctionInterfaceAreNotAvailable) {
  // The field resets says whether the operation drops the earlier error before it reports its own.
  // Tables and databases do; links adds to what was there.
  struct Case {
    const char* what;
    int (*call)(CGVDriver*, ovhost::ConnectionDescription*);
    bool resets;
  } const cases[] = {
      {"tables",
       [](CGVDriver* d, ovhost::ConnectionDescription* h) {
         CAny list;
         return CallSlot<int>(d, kGetTableList, &list, h, 1u);
       },
       true},
      {"databases",
       [](CGVDriver* d, ovhost::ConnectionDescription* h) {
         return CallSlot<int>(d, kGetDatabaseList, static_cast<void*>(nullptr), h, 0u);
       },
       true},
      {"links",
       [](CGVDriver* d, ovhost::ConnectionDescription* h) {
         CAny list;
         return CallSlot<int>(d, kGetLinkList, &list, L"Orders", nullptr, h, 0u);
       },
       false},
  };
  for (const Case& c : cases) {
    LeaveAnError();
    EXPECT_EQ(c.call(driver, &host), 0) << c.what;
    // This is the same code that LeaveAnError leaves, so it proves little alone. For tables and
    // databases the mark is gone as well, which means the code was set anew by this call.
    EXPECT_EQ(UserError(), kUserErrorNotAvailable) << c.what;
    EXPECT_EQ(Kept(), !c.resets) << c.what;
    EXPECT_EQ(driver->dwGetNumConnection(), 0u) << c.what;
  }
}

// ---- Table descriptions and existence ----

TEST_F(GvDriverOperationsTest, TableDescriptionComesWithOneHostReference) {
  // The caller owns one external reference on the description, and through it the connection stays
  // open. The release must answer 0 and bring the count of closes from 0 to 1; the pointer must
  // not be used after that.
  auto* description = CallSlot<IGVDataSourceDescription*>(driver, kGetTableDesc, L"Orders", &host);
  ASSERT_NE(description, nullptr);
  EXPECT_STREQ(description->pszGetDBTableName(), L"Orders");
  EXPECT_EQ(log.opens, 1);
  EXPECT_EQ(log.closes, 0) << "the description holds the connection";
  EXPECT_EQ(description->nExternalRelease(), 0);
  EXPECT_EQ(log.closes, 1) << "the description's release lets the connection close";
  EXPECT_EQ(driver->dwGetNumConnection(), 0u);

  EXPECT_EQ(CallSlot<IGVDataSourceDescription*>(driver, kGetTableDesc, L"Missing", &host), nullptr);
  EXPECT_EQ(UserError(), kUserErrorTableNotFound);
  // From here on opens fail, so the same Orders that was found above now gives null, with the
  // connection error instead of the table error.
  log.openSucceeds = false;
  EXPECT_EQ(CallSlot<IGVDataSourceDescription*>(driver, kGetTableDesc, L"Orders", &host), nullptr);
  EXPECT_EQ(UserError(), kUserErrorNoConnection) << "the open's error";
  EXPECT_EQ(driver->dwGetNumConnection(), 0u);
}

TEST_F(GvDriverOperationsTest, TableExistsAnswersWhenItCanTell) {
  // The result says whether the question could be answered, and exists holds the answer. Missing
  // gives 1 and writes 0. Broken opens but gives 0, with 0 written as well. When the open fails
  // the result is also 0, but exists keeps its initial -1.
  struct Case {
    const wchar_t* table;
    bool opens;
    int result;
    int exists;  // -1: not written
  } const cases[] = {
      {L"Orders", true, 1, 1},
      {L"Missing", true, 1, 0},
      {L"Broken", true, 0, 0},
      {L"Orders", false, 0, -1},
  };
  for (const Case& c : cases) {
    // Copies the wide name character by character into a narrow string for the messages, which
    // works because the names here are plain ASCII.
    const std::string what = std::string(c.table, c.table + wcslen(c.table)) + (c.opens ? "" : ", no open");
    LeaveAnError();
    log.openSucceeds = c.opens;
    int exists = -1;
    EXPECT_EQ(CallSlot<int>(driver, kTableExists, &exists, c.table, &host), c.result) << what;
    EXPECT_EQ(exists, c.exists) << what;
    EXPECT_FALSE(Kept()) << what << ": a fresh error object";
    EXPECT_EQ(driver->dwGetNumConnection(), 0u) << what;
  }
}

// ---- Dropping a table and freeing a query ----

TEST_F(GvDriverOperationsTest, DropTableAnswersItsRealResult) {
  ovhost::Context context(3, 1);
  // Even with no description the connection is opened, as the count of opens shows. That is why a
  // failing open turns the answer from 1 to 0 further down.
  EXPECT_EQ(CallSlot<int>(driver, kDropTable, &context, &host, L"Orders", nullptr), 1)
      << "no description: nothing to drop";
  EXPECT_EQ(log.opens, 1);
  EXPECT_EQ(driver->dwGetNumConnection(), 0u);
  log.openSucceeds = false;
  EXPECT_EQ(CallSlot<int>(driver, kDropTable, &context, &host, L"Orders", nullptr), 0) << "the open failed";
  EXPECT_EQ(UserError(), kUserErrorNoConnection);
}

TEST_F(GvDriverOperationsTest, FreeingAQueryThatWasNeverRunIsDone) {
  LeaveAnError();
  ovhost::Context context(3, 1);
  EXPECT_EQ(CallSlot<int>(driver, kFreeDataSource, &context, L"Q1", &host), 1);
  EXPECT_TRUE(Kept());
  EXPECT_EQ(log.opens, 0) << "nothing is opened";
  EXPECT_EQ(CallSlot<int>(driver, kFreeDataSource, nullptr, L"Q1", &host), 1);
}

// A host query that fails writes no table and keeps none; a query needs its
// host context; a table needs the description that names it.
TEST_F(GvDriverOperationsTest, AFailedHostQueryWritesNoTableAndATableNeedsADescription) {
  ovhost::Context context(3, 1);
  // A marker address that is never dereferenced. Starting from null would not show whether a
  // failed query left the out table alone or wrote null to it.
  IGVTable* table = reinterpret_cast<IGVTable*>(1);
  EXPECT_EQ(CallSlot<int>(driver, kExecuteQuery, &table, &context, L"Q1", &host, nullptr, 0u), 0);
  // The stand-in driver cannot make the query's objects: the failure is
  // reported, and nothing is handed out.
  EXPECT_GT(Error()->StringDump().nTaille(), 0);
  EXPECT_EQ(table, reinterpret_cast<IGVTable*>(1)) << "the out table is not written";
  EXPECT_EQ(CallSlot<int>(driver, kExecuteQueryEx, &table, &context, L"Q1", &host, nullptr, 0u, nullptr), 0);
  EXPECT_EQ(table, reinterpret_cast<IGVTable*>(1));
  EXPECT_EQ(driver->dwGetNumTable(), 0u) << "the failed query's table is not kept";
  EXPECT_EQ(CallSlot<int>(driver, kExecuteQueryEx, &table, static_cast<IGVContext*>(nullptr), L"Q1", &host, nullptr,
                          0u, nullptr),
            0);
  EXPECT_EQ(UserError(), kUserErrorInvalidParameter) << "a query needs its host context";
  // With no description the call gives null and reports an invalid parameter, and no table is left
  // registered in the driver.
  EXPECT_EQ(CallSlot<IGVTable*>(driver, kGetTable, &host, nullptr), nullptr);
  EXPECT_EQ(UserError(), kUserErrorInvalidParameter);
  EXPECT_EQ(driver->dwGetNumTable(), 0u);
}

// ---- SQL locks ----

TEST_F(GvDriverOperationsTest, LocksNeedARegisteredConnectionAndAnOpenTransaction) {
  ovhost::SQLCatalog catalog;
  // The parser gets its tables and columns from this catalog, so Orders and its column Id are
  // entered before the query is parsed.
  catalog.AddTable({L"Orders", L"", nullptr, {{L"Id", 24, 8, nullptr}}});
  ovhost::SQLParseError parseError;
  ISQLParserInformation* query = ovhost::ParseQuery(L"SELECT Id FROM Orders WHERE Id = 1", catalog, nullptr, &parseError);
  ASSERT_NE(query, nullptr);
  // The site is the mark expected in the dump for a refusal, and sent is the exact text expected
  // once the lock is allowed. The table name holds a backtick to show the quoting: Ord`ers is sent
  // with the backtick doubled, inside a pair of backticks.
  struct Case {
    const char* what;
    int (*call)(CGVDriver*, ovhost::ConnectionDescription*, ISQLParserInformation*);
    const wchar_t* site;
    const wchar_t* sent;
  } const cases[] = {
      {"table",
       [](CGVDriver* d, ovhost::ConnectionDescription* h, ISQLParserInformation*) {
         return CallSlot<int>(d, kLockTable, h, L"Ord`ers");
       },
       L"IERIREZEZ=5.1", L"LOCK TABLE `Ord``ers`"},
      {"query",
       [](CGVDriver* d, ovhost::ConnectionDescription* h, ISQLParserInformation* q) {
         return CallSlot<int>(d, kLockQuery, h, q);
       },
       L"IERIREZEZ=5.2", L"SELECT Id FROM Orders WHERE Id = 1 FOR UPDATE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both cases share one log. Emptying it here lets the checks below count from zero, and made
    // is compared with its value at the start of the case for the same reason.
    log.sent.clear();
    const int made = log.made;
    // Unknown connection: named, nothing made, earlier errors kept.
    LeaveAnError();
    EXPECT_EQ(c.call(driver, &host, query), 0);
    EXPECT_EQ(UserError(), kUserErrorUnknownConnection);
    EXPECT_NE(Dump().find(L"Stock"), std::wstring::npos);
    EXPECT_NE(Dump().find(c.site), std::wstring::npos);
    EXPECT_TRUE(Kept());
    EXPECT_EQ(log.made, made);

    // Open but outside a transaction: refused, nothing sent.
    ASSERT_EQ(CallSlot<int>(driver, kOpenConnection, &host), 1);
    EXPECT_EQ(c.call(driver, &host, query), 0);
    EXPECT_EQ(UserError(), kUserErrorLockOutsideTransaction);
    EXPECT_NE(Dump().find(c.site), std::wstring::npos);
    EXPECT_TRUE(log.sent.empty());

    // Inside a transaction: locked.
    ASSERT_EQ(CallSlot<int>(driver, kTransactionBegin, &host, L"T"), 1);
    EXPECT_EQ(c.call(driver, &host, query), 1);
    // Beginning the transaction and taking the lock leave two texts in the log, and the lock's is
    // the last, at index 1.
    ASSERT_EQ(log.sent.size(), 2u);
    EXPECT_EQ(log.sent[1], c.sent);
    // The commit and the close put the driver back to knowing no connection, which the next case
    // relies on for its first refusal.
    ASSERT_EQ(CallSlot<int>(driver, kTransactionCommit, &host, L"T"), 1);
    EXPECT_EQ(CallSlot<int>(driver, kCloseConnection, &host), 1);
    EXPECT_EQ(driver->dwGetNumConnection(), 0u) << "the lock keeps no reference";
  }
  CallSlot<int>(query, 2);
}

// ---- The query dump ----

class QueryDumpTest : public AnyCalcTest {
 protected:
  // The driver is counted, so the test takes an external reference here and TearDown gives it back
  // instead of deleting the object. The dump resources are set up before any test asks for a
  // label.
  void SetUp() override {
    AnyCalcTest::SetUp();
    driver = new CGVDriver();
    driver->ExternalAddRef();
    driver->bInitDriver();
    driver->InitQueryDumpRessources();
  }
  // Undoes SetUp in reverse order: the driver goes first, while what the base fixture set up is
  // still there.
  void TearDown() override {
    driver->nExternalRelease();
    AnyCalcTest::TearDown();
  }
  std::wstring Label(eGVDUMPLABEL label) const { return driver->pszGetDumpLabel(label); }
  // Builds the line expected for one parameter, with its index, its type as a decimal number and
  // its text. For index 0 and the text 42 the line starts with the parameter label and " 0 :", and
  // ends with "<42>" and a line break.
  std::wstring Line(int index, int type, const std::wstring& text) const {
    return Label(GV_DUMPLABEL_PARAM) + L" " + std::to_wstring(index) + L" :\t" + Label(GV_DUMPLABEL_HOSTTYPE) +
           L" = <" + std::to_wstring(type) + L">\t" + Label(GV_DUMPLABEL_VALUE) + L" = <" + text + L">\r\n";
  }

  CGVDriver* driver = nullptr;
};

TEST_F(QueryDumpTest, EveryParameterFollowsTheQueryUntilTheMaximum) {
  CAny number, text, null;
  Cast(number, KSTYPE_I4, L"42");
  Text(text, L"O'Brien");
  null.SetI4(7);
  MakeNull(null);
  // The lines of the dump are numbered 0, 1, 2 by place in this array; the 7, 9 and 11 in the
  // entries do not set the index.
  const STTabValParserValue values[] = {{&number, 7, 1, 0}, {&text, 9, 1, 0}, {&null, 11, 1, 0}};
  CTabValParser table{3, values, 0, nullptr};
  // The null parameter is listed with its plain type, without the NULL flag, and with the "not
  // convertible" label in place of a value. Its integer 7 must not show.
  const std::wstring full = Label(GV_DUMPLABEL_QUERYTEXT) + L"SELECT ?, ?, ?\r\n" + Label(GV_DUMPLABEL_PARAMCOUNT) +
                            L"=3\r\n" + Line(0, KSTYPE_I4, L"42") + Line(1, KSTYPE_DSTRW, L"O'Brien") +
                            Line(2, KSTYPE_I4, Label(GV_DUMPLABEL_VALUENOTCONVERTIBLE));
  CTString dump;
  // The cast of -1 gives the largest unsigned long, so this call is in effect without a limit.
  EXPECT_EQ(driver->bGetQueryDump(&dump, L"SELECT ?, ?, ?", &table, static_cast<unsigned long>(-1)), 1);
  EXPECT_EQ(std::wstring(dump.pszGet()), full);
  EXPECT_EQ(number.wGetType(), KSTYPE_I4) << "the host's values are not converted";
  EXPECT_EQ(text.wGetType(), KSTYPE_DSTRW);
  EXPECT_EQ(null.wGetType(), KSTYPE_I4 | KSTYPE_FLAG_NULL);

  // Offset where the line of parameter 1 starts, which is also the length of everything before it.
  // The maxima below are built around it: one less cuts the line break of parameter 0 in half, and
  // three more stops inside the next line.
  const size_t firstLines = full.find(Label(GV_DUMPLABEL_PARAM) + L" 1");
  for (size_t maximum : {size_t{1}, size_t{12}, firstLines - 1, firstLines + 3, full.size(), full.size() + 5}) {
    EXPECT_EQ(driver->bGetQueryDump(&dump, L"SELECT ?, ?, ?", &table, maximum), 1);
    // The expected text is a plain prefix, cut even in the middle of a line. For a maximum five
    // past the end, substr gives the whole text. The same dump object serves every round, so each
    // call has to replace the earlier text, not add to it.
    EXPECT_EQ(std::wstring(dump.pszGet() != nullptr ? dump.pszGet() : L""), full.substr(0, maximum)) << maximum;
  }

  // With no parameters and a null array the count line is still written, as "=0", and no parameter
  // line follows.
  CTabValParser none{0, nullptr, 0, nullptr};
  driver->bGetQueryDump(&dump, L"DELETE FROM t", &none, static_cast<unsigned long>(-1));
  EXPECT_EQ(std::wstring(dump.pszGet()),
            Label(GV_DUMPLABEL_QUERYTEXT) + L"DELETE FROM t\r\n" + Label(GV_DUMPLABEL_PARAMCOUNT) + L"=0\r\n");
}

}  // namespace
