// What the host-facing slots refuse, and that every refusal says why.
// Every slot of IGVDriver, IGVTable and IGVDriverSQL that takes a pointer,
// called by raw slot the way the host calls it, with each of its pointers
// null in turn: the slot returns (never a crash) and answers 0 or null with
// user error 44 on the calling thread's error object (19 for a null host
// context), or the answer the interface gives for that argument by design:
// a null it never reads gets the answer a pointer gets, and where the
// operation fails for a reason of its own before it would read the pointer
// (an unknown item, column or position, no transaction, a connection that
// does not open, the server's refusal), that reason comes first. A refusal
// of a table slot also reaches the host context's error object, the one the
// host reads for the table (the data access's own refusals reach only that
// one); so do the refusals of a record smaller than its items and of a
// search on an item the table lacks.
#include <gtest/gtest.h>
#include <ov/IGVTable.h>
#include <ovhost/CallSlot.h>
#include <ovhost/Context.h>
#include <ovhost/TableSlots.h>

#include <functional>
#include <string>
#include <vector>

#include "DriverSQLFixture.h"
#include "driver/GVError.h"
#include "hostvalues/Any.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVZBRecord.h"
#include "runtime/UserErrors.h"
#include "runtime/XYString.h"
#include "support/DriverSlots.h"

namespace {

using ovhost::CallSlot;
namespace ts = ovhost::slots;
namespace ds = ovtest::driverslot;

// What the case answers: 0 or null (kRefused), or the slot's own answer.
constexpr long long kRefused = 0;
// No error expected: the answer is the slot's own for that argument.
constexpr unsigned kNoError = 0;

// Which error objects a case's error reaches: the thread's and the host
// context's, or (a data access's own) only the context's.
enum Reported { kEverywhere, kContextOnly };

// One row of a refusal table, filled by position, so the field order is part of every table below.
// A row that expects only a server error writes kNoError and then the number, such as 1045. A row
// that checks the message text has to fill the fields before it as well, as in
// kUserErrorColumnAbove, 0, kEverywhere and then the text. Adding a field anywhere but at the end
// shifts the meaning of the longer rows.
struct Case {
  const char* name;
  // Runs the slot when Walk reaches the row, not when the table is built. Lambdas that capture by
  // reference therefore see what earlier rows left in shared locals. The result is widened to long
  // long so that int answers, 64-bit record numbers, handed out pointers (as 0 or 1) and sums of
  // several calls share one comparison.
  std::function<long long()> call;
  // The exact answer, which may be a sum when a row makes several calls: a row that begins a
  // transaction (1) and then has its lock refused (0) expects 1, not kRefused.
  long long expected;
  // The user error code that the error objects must hold. With kNoError and no server number, Walk
  // compares the answer and does not look at the error objects.
  unsigned error;
  // The server's error number the answer carries; 0: none looked at.
  unsigned server = 0;
  // Only decides whether the thread's error object is checked. The context's object is checked
  // whenever Walk gets a reader for it, so kContextOnly is meaningful only in a walk that passes
  // one.
  Reported reported = kEverywhere;
  // A text the error's message holds; null: none looked at.
  const wchar_t* says = nullptr;
};

// Prepares a state in which the calls would normally work: a table opened and read in one context,
// an SQL connection, and a statement with an open result. With all of that valid, a refusal in a
// row comes from the argument that the row spoils. The tests share this state across their rows,
// so a row that changes it (a transaction, a second context) has to undo it itself or be undone
// after the walk.
class HostEntryRefusalTest : public DriverSQLFixture {
 protected:
  // The ASSERT lines stop the setup at the first failure, but the teardown still runs. That is why
  // the members start at null or 0 and the teardown tests each of them before using it.
  void SetUp() override {
    // The lock that the library's start creates: the table's slots run
    // under it, as in the host.
    m_gstDriverCriticalSection.bCreate();
    // Runs after the lock exists, and TearDown mirrors this by destroying the lock only after the
    // base teardown.
    DriverSQLFixture::SetUp();
    // The cases lean on this shape: id is the only key, so it is the item a filter without parse
    // information chooses, while name is an item the table knows but that no test here has
    // browsed.
    ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".items (id INT PRIMARY KEY, name VARCHAR(20), data BLOB)"));
    // One row is enough, and its values matter: reading id and name without a separator must give
    // "1one", and the statement opened below has exactly one row to fetch.
    ASSERT_TRUE(Run(L"INSERT INTO " + database + L".items VALUES (1, 'one', 'bytes')"));
    description = CallSlot<IGVDataSourceDescription*>(Driver(), ds::kGetTableDesc, L"items", &Host());
    ASSERT_NE(description, nullptr) << AsciiLabel(driver->pclGetError()->StringDump().pszGet());
    // Lays out the record before the table is opened. Without this step the record size stays 0
    // and the open is refused with kUserErrorInvalidParameter, which RefusalsNameWhatIsWrong shows
    // with a description left as the driver returned it.
    static_cast<CGVDataSourceDescription*>(description)->UpdateRecordSize();
    table = CallSlot<IGVTable*>(Driver(), ds::kGetTable, &Host(), description);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(Slot<int>(ts::kTableOuvre, In(), static_cast<eGV_ACCESS>(0), L""), 1);
    eGV_LOCKTYPE granted{};
    // Makes the browse along id and leaves a current record in the context. The rows about id need
    // that statement to get past the "no statement" refusal, and the memo extraction row needs a
    // row already read. Browsing name here would break the rows that expect kUserErrorNoStatement.
    ASSERT_EQ(Slot<int>(ts::kTableLitxxx, In(), L"id", GV_PARSE_FIRST, 1, static_cast<eGV_LOCKTYPE>(0), &granted, 0u),
              1);
    ASSERT_EQ(CallSlot<int>(Driver(), ds::kOpenConnection, &Host()), 1);
    // The SQL functions work on a connection number of their own, separate from the driver's
    // connection opened on the line above. TearDown closes each through its own slot.
    connection = Open(Host());
    ASSERT_GT(connection, 0);
    // The result has two columns, numbered from 1. The cases use 3 as a column above the result
    // and 0 as one below it, so adding a column here would change what they test.
    statement = Execute(connection, L"SELECT id, name FROM " + database + L".items");
    ASSERT_GT(statement, 0);
  }
  // Releases in the reverse order of use: the statement before its connection, the table's context
  // before the table, the table before its description. Each step is guarded because a failed
  // setup leaves the later members unset.
  void TearDown() override {
    if (statement > 0) Call<int>(kSqlFreeStmt, connection, statement, 0u);
    if (connection > 0) Call<int>(kSqlCloseConnection, connection);
    if (table != nullptr) {
      Slot<int>(ts::kTableFerme, In());
      CallSlot<int>(Driver(), ds::kCloseContext, In());
      // An answer of 0 means the test held the last reference. A case that took a reference to the
      // table and did not give it back would show up here.
      EXPECT_EQ(Slot<int>(ts::kTableExternalRelease), 0);
    }
    if (description != nullptr) description->nExternalRelease();
    CallSlot<int>(Driver(), ds::kCloseConnection, &Host());
    DriverSQLFixture::TearDown();
    m_gstDriverCriticalSection.Destroy();
  }

  // The cast matters for raw slot calls: a slot number counts within one interface, so the pointer
  // passed must be the IGVDriver part of the object and not just the address of the whole.
  IGVDriver* Driver() { return static_cast<IGVDriver*>(driver); }
  // Gives the context as the interface pointer the slots take. The slot helpers deduce argument
  // types and do not convert them, so passing &context directly would hand over a pointer of the
  // derived type.
  IGVContext* In() { return &context; }
  // Calls a slot of the fixture's table. R is given by the caller and the argument types are
  // deduced from what is written, with no prototype to convert them. Each argument must therefore
  // already have the type the slot expects, which is the reason for 0L beside 0u, the enum casts
  // and Null<T>() in the tables.
  template <class R, class... Args>
  R Slot(int slot, Args... args) {
    return CallSlot<R>(table, slot, args...);
  }

  // Runs the cases; `contextError` reads the error object the host reads
  // for the case's context (null: none to read beyond the thread's).
  void Walk(const Case* cases, size_t count, const std::function<CGVError*()>& contextError) {
    // Rows run in table order on the same fixture, and a failed EXPECT does not stop the walk.
    // Tables rely on this order: the rows that expect a lock to be refused outside a transaction
    // come before the rows that open one.
    for (size_t i = 0; i < count; ++i) {
      const Case& k = cases[i];
      SCOPED_TRACE(k.name);
      // Clears the thread's error object so that a code left by the previous row cannot satisfy
      // this one. This matters because many neighbouring rows expect the same code.
      driver->pclGetError()->Reset();
      const long long answer = k.call();
      EXPECT_EQ(answer, k.expected);
      // Rows that expect no error are done once the answer matches. A row with only a server
      // number goes on, since its kNoError just means that no user code is compared.
      if (k.error == kNoError && k.server == 0) continue;
      std::vector<CGVError*> reached;
      if (k.reported == kEverywhere) reached.push_back(driver->pclGetError());
      // When a reader is given, each row with an error is checked on the context's object too, so
      // a kEverywhere row is compared twice, once per object. The reader is called after the slot,
      // to fetch the error that this call left.
      if (contextError) {
        CGVError* own = contextError();
        // A null object here ends the whole walk, because ASSERT returns from Walk; the remaining
        // rows are then not run.
        ASSERT_NE(own, nullptr);
        reached.push_back(own);
      }
      for (CGVError* error : reached) {
        if (k.error != kNoError) {
          EXPECT_EQ(error->nGetUserErrorCode(), k.error) << AsciiLabel(error->StringDump().pszGet());
        }
        if (k.server != 0) {
          EXPECT_EQ(error->dwGetDataBaseErrorCode(), k.server) << AsciiLabel(error->StringDump().pszGet());
        }
        if (k.says != nullptr) {
          // A null message is turned into an empty text first, since building a std::wstring from
          // a null pointer is undefined. The same guard is used for the check below.
          EXPECT_NE(std::wstring(error->pszGetError() != nullptr ? error->pszGetError() : L"").find(k.says),
                    std::wstring::npos)
              << AsciiLabel(error->StringDump().pszGet());
        }
        // Applies to every row that expects an error, whether or not it names a text: a refusal
        // with the right code but an empty message still fails.
        EXPECT_NE(std::wstring(error->pszGetError() != nullptr ? error->pszGetError() : L""), L"");
      }
    }
  }

  // The context that the table is opened in. Tests that need another one make their own with a
  // different first number (22 and 23 below), so that they leave this one's current record and
  // browse alone.
  ovhost::Context context{21, 1};
  // Holds the reference that piGetTableDesc returned, given back in TearDown after the table's.
  IGVDataSourceDescription* description = nullptr;
  IGVTable* table = nullptr;
  // Numbers handed out by the SQL function slots. Valid ones are above 0, so 0 stands for "not
  // opened" and tells TearDown to skip the release.
  int connection = 0;
  int statement = 0;
};

// A null with a pointer type. A bare nullptr would be deduced as std::nullptr_t by the slot
// helpers, and the slot would not be called with the pointer type it declares. For an out
// parameter that is itself a pointer, P is the pointer type: Null<IGVError*>() is an IGVError**.
template <class P>
constexpr P* Null() {
  return static_cast<P*>(nullptr);
}

// Each row calls the slot through the driver's interface with one argument spoiled, and a few rows
// pass null everywhere to show that the answer does not depend on it. Paired rows fix the order of
// the checks: the same null name gives error 44 on a working connection and server error 1045 on
// one that cannot open.
TEST_F(HostEntryRefusalTest, DriverSlots) {
  IGVDriver* d = Driver();
  ovhost::ConnectionDescription* host = &Host();
  // A connection the server refuses: its open's error comes first.
  ovhost::ConnectionDescription* refused = &Host();
  // Only this description may get the wrong password. The rows using host still need a connection
  // that opens, so the table depends on the two Host() calls above giving separate descriptions.
  refused->password = L"Not-The-Pa55word";
  constexpr unsigned kAccessDenied = 1045;
  constexpr unsigned kNoSuchTable = 1146;
  CAny value;
  int flag = 0;
  CXYString<wchar_t> text;
  // Passed as the out parameter of the query slots. It must still be null after the walk, even
  // though one of those rows answers 1.
  IGVTable* out = nullptr;
  const auto call = [d](int slot, auto... args) { return static_cast<long long>(CallSlot<int>(d, slot, args...)); };
  // Turns a returned object into 1 and null into 0. An object that was not expected is released at
  // once, so a failing row does not also leave a reference behind.
  const auto pointer = [d](auto* answer) {
    if (answer != nullptr) answer->nExternalRelease();
    return static_cast<long long>(answer != nullptr);
  };
  using HostDescription = ovhost::ConnectionDescription;
  // The last two rows belong together. The first begins a transaction, which answers 1, and adds
  // the refused lock's 0, so it expects 1 along with an error. The second expects to find that
  // transaction still open. New rows that need to be outside a transaction must go before them.
  const Case cases[] = {
      {"bOpenConnection", [&] { return call(ds::kOpenConnection, Null<HostDescription>()); }, kRefused,
       kUserErrorInvalidParameter},
      {"bCloseConnection", [&] { return call(ds::kCloseConnection, Null<HostDescription>()); }, kRefused,
       kUserErrorInvalidParameter},
      {"bCopyContext", [&] { return call(ds::kCopyContext, Null<void>(), Null<IGVContext>(), Null<IGVContext>(), 0u); },
       0, kNoError},
      {"bZMode context", [&] { return call(ds::kZMode, Null<IGVContext>(), static_cast<_eGV_ZMODE>(1)); }, kRefused,
       kUserErrorNotOpenInContext},
      {"piGetTable host",
       [&] { return pointer(CallSlot<IGVTable*>(d, ds::kGetTable, Null<HostDescription>(), description)); }, kRefused,
       kUserErrorInvalidParameter},
      {"piGetTable description",
       [&] { return pointer(CallSlot<IGVTable*>(d, ds::kGetTable, host, Null<IGVDataSourceDescription>())); },
       kRefused, kUserErrorInvalidParameter},
      {"bGetTableList list", [&] { return call(ds::kGetTableList, Null<CAny>(), host, 0u); }, kRefused,
       kUserErrorInvalidParameter},
      {"bGetTableList host", [&] { return call(ds::kGetTableList, &value, Null<HostDescription>(), 0u); }, kRefused,
       kUserErrorInvalidParameter},
      {"piGetTableDesc name",
       [&] {
         return pointer(CallSlot<IGVDataSourceDescription*>(d, ds::kGetTableDesc, Null<const wchar_t>(), host));
       },
       kRefused, kUserErrorInvalidParameter},
      {"piGetTableDesc name (the open fails first)",
       [&] {
         // Two things are wrong here, the password and the name. Getting 1045 and not error 44
         // shows that the connection is opened before the name is looked at.
         return pointer(CallSlot<IGVDataSourceDescription*>(d, ds::kGetTableDesc, Null<const wchar_t>(), refused));
       },
       kRefused, kNoError, kAccessDenied},
      {"piGetTableDesc host",
       [&] {
         return pointer(CallSlot<IGVDataSourceDescription*>(d, ds::kGetTableDesc, L"items", Null<HostDescription>()));
       },
       kRefused, kUserErrorInvalidParameter},
      {"bZExecuteRequeteSQL context",
       [&] {
         // The out parameter, name and host are all valid, so the refusal can only come from the
         // null context. Unlike bZMode, this slot reports it as an invalid parameter and not as
         // "not open in context".
         return call(ds::kExecuteQuery, &out, Null<IGVContext>(), L"q", host, Null<ISQLParserInformation>(), 0u);
       },
       kRefused, kUserErrorInvalidParameter},
      {"bZExecuteRequeteSQL host",
       [&] {
         return call(ds::kExecuteQuery, &out, In(), L"q", Null<HostDescription>(), Null<ISQLParserInformation>(), 0u);
       },
       kRefused, kUserErrorInvalidParameter},
      {"bZExecuteRequeteSQL parse information (none)",
       [&] { return call(ds::kExecuteQuery, &out, In(), L"q", host, Null<ISQLParserInformation>(), 0u); }, 1,
       kNoError},
      {"bCloseContext", [&] { return call(ds::kCloseContext, Null<IGVContext>()); }, 0, kNoError},
      {"bTransactionBegin host", [&] { return call(ds::kTransactionBegin, Null<HostDescription>(), L"T"); }, kRefused,
       kUserErrorInvalidParameter},
      {"bTransactionCommit host", [&] { return call(ds::kTransactionCommit, Null<HostDescription>(), L"T"); },
       kRefused, kUserErrorInvalidParameter},
      {"bTransactionRollBack host", [&] { return call(ds::kTransactionRollBack, Null<HostDescription>(), L"T"); },
       kRefused, kUserErrorInvalidParameter},
      {"bSQLBloqueTable host", [&] { return call(ds::kLockTable, Null<HostDescription>(), L"items"); }, kRefused,
       kUserErrorInvalidParameter},
      {"bSQLBloqueTable table (outside a transaction)",
       [&] { return call(ds::kLockTable, host, Null<const wchar_t>()); }, kRefused,
       kUserErrorLockOutsideTransaction},
      {"bSQLBloqueRequete parse information (outside a transaction)",
       [&] { return call(ds::kLockQuery, host, Null<ISQLParserInformation>()); }, kRefused,
       kUserErrorLockOutsideTransaction},
      {"bSQLBloqueRequete host",
       [&] { return call(ds::kLockQuery, Null<HostDescription>(), Null<ISQLParserInformation>()); }, kRefused,
       kUserErrorInvalidParameter},
      {"bSQLFormatColonne value", [&] { return call(ds::kFormatColumn, host, Null<CAny>()); }, kRefused,
       kUserErrorInvalidParameter},
      {"bZConnexionDiagnose value (never read)", [&] { return call(ds::kDiagnose, Null<CAny>(), host, L"", 0u); },
       kRefused, kUserErrorNotAvailable},
      {"bZConnexionDiagnose host", [&] { return call(ds::kDiagnose, &value, Null<HostDescription>(), L"", 0u); },
       kRefused, kUserErrorInvalidParameter},
      {"bGetProviderList", [&] { return call(ds::kGetProviderList, Null<CAny>()); }, 0, kUserErrorNotAvailable},
      {"bTableExists flag", [&] { return call(ds::kTableExists, Null<int>(), L"items", host); }, kRefused,
       kUserErrorInvalidParameter},
      {"bTableExists name", [&] { return call(ds::kTableExists, &flag, Null<const wchar_t>(), host); }, kRefused,
       kUserErrorInvalidParameter},
      {"bTableExists host", [&] { return call(ds::kTableExists, &flag, L"items", Null<HostDescription>()); }, kRefused,
       kUserErrorInvalidParameter},
      {"bTableExists flag (a name that can name no table first)",
       [&] { return call(ds::kTableExists, Null<int>(), L"x.items.c", host); }, kRefused,
       kUserErrorTableNotFound},
      {"bTableExists of a name that can name no table (the flag not written)",
       [&] {
         // 7 is neither of the answers 0 and 1, so any write to the flag shows. A refusal that
         // leaves it alone gives 0 + 0 = 0; one that writes it gives 0 + 100 = 100 and fails the
         // row.
         flag = 7;
         return call(ds::kTableExists, &flag, L".items", host) + (flag == 7 ? 0 : 100);
       },
       kRefused, kUserErrorTableNotFound},
      {"bTableExists flag (the open fails first)",
       [&] { return call(ds::kTableExists, Null<int>(), L"items", refused); }, kRefused, kNoError, kAccessDenied},
      {"bTableExists name (the open fails first)",
       [&] { return call(ds::kTableExists, &flag, Null<const wchar_t>(), refused); }, kRefused, kNoError,
       kAccessDenied},
      {"bGetLinkList list",
       [&] { return call(ds::kGetLinkList, Null<CAny>(), L"items", Null<IGVDataSourceDescription>(), host, 0u); },
       kRefused, kUserErrorInvalidParameter},
      {"bGetLinkList list (the server's refusal first)",
       [&] { return call(ds::kGetLinkList, Null<CAny>(), L"nosuch", Null<IGVDataSourceDescription>(), host, 0u); },
       kRefused, kNoError, kNoSuchTable},
      {"bGetLinkList list (the open fails first)",
       [&] { return call(ds::kGetLinkList, Null<CAny>(), L"items", Null<IGVDataSourceDescription>(), refused, 0u); },
       kRefused, kNoError, kAccessDenied},
      {"bGetLinkList host",
       [&] {
         return call(ds::kGetLinkList, &value, L"items", Null<IGVDataSourceDescription>(), Null<HostDescription>(),
                     0u);
       },
       kRefused, kUserErrorInvalidParameter},
      {"bGetListeSource", [&] { return call(ds::kGetSourceList, Null<CAny>(), 0); }, 1, kNoError},
      {"bSetQueryParameters",
       [&] { return call(ds::kSetQueryParameters, Null<IGVContext>(), Null<HostDescription>(), Null<void>()); }, 1,
       kNoError},
      {"bFiltreAuto",
       [&] {
         // Every pointer is null at once: the operation is not available whatever it is given, so
         // the row expects that error and not a complaint about one of the arguments.
         return call(ds::kFilterAuto, Null<IGVContext>(), Null<HostDescription>(), 0, Null<const wchar_t>(),
                     Null<IGVDataSourceDescription>(), Null<const wchar_t>(), Null<IGVDataSourceDescription>());
       },
       0, kUserErrorNotAvailable},
      {"SetNextLogicalName context", [&] { return call(ds::kSetNextLogicalName, Null<IGVContext>(), L"n"); },
       kRefused, kUserErrorNotOpenInContext},
      {"bZExecuteRequeteSQLEx context",
       [&] {
         return call(ds::kExecuteQueryEx, &out, Null<IGVContext>(), L"q", host, Null<ISQLParserInformation>(), 0u,
                     Null<void>());
       },
       kRefused, kUserErrorInvalidParameter},
      {"bFreeDataSource context", [&] { return call(ds::kFreeDataSource, Null<IGVContext>(), L"q", host); }, 1,
       kNoError},
      {"bFreeDataSource host",
       [&] { return call(ds::kFreeDataSource, In(), L"q", Null<HostDescription>()); }, kRefused,
       kUserErrorInvalidParameter},
      {"bValidConnection", [&] { return call(ds::kValidConnection, Null<HostDescription>()); }, 1, kNoError},
      {"bSupprimeFichier host",
       [&] {
         // The description is null in this row and in the next one. The next row answers 1, so a
         // null description is accepted and the refusal here is about the host.
         return call(ds::kDropTable, In(), Null<HostDescription>(), L"items", Null<IGVDataSourceDescription>());
       },
       kRefused, kUserErrorInvalidParameter},
      {"bSupprimeFichier description",
       [&] { return call(ds::kDropTable, In(), host, L"items", Null<IGVDataSourceDescription>()); }, 1, kNoError},
      {"bGetDatabaseList list", [&] { return call(ds::kGetDatabaseList, Null<CXYString<wchar_t>>(), host, 0u); },
       kRefused, kUserErrorInvalidParameter},
      {"bGetDatabaseList host", [&] { return call(ds::kGetDatabaseList, &text, Null<HostDescription>(), 0u); },
       kRefused, kUserErrorInvalidParameter},
      // The last rows run in a transaction, which the walk's end rolls back.
      {"bSQLBloqueTable table (in a transaction)",
       [&] { return call(ds::kTransactionBegin, host, L"T") + call(ds::kLockTable, host, Null<const wchar_t>()); },
       1, kUserErrorInvalidParameter},
      {"bSQLBloqueRequete parse information (in a transaction)",
       [&] { return call(ds::kLockQuery, host, Null<ISQLParserInformation>()); }, kRefused,
       kUserErrorInvalidParameter},
  };
  // No context reader is passed: these rows are checked against the thread's error object alone.
  Walk(cases, std::size(cases), nullptr);
  // Ends the transaction that the last rows opened. The answer 1 also confirms that there was one
  // to roll back, so the two lock rows did run inside a transaction.
  EXPECT_EQ(call(ds::kTransactionRollBack, host, L"T"), 1);
  EXPECT_EQ(out, nullptr) << "no table handed out";

  // The diagnosis never reads its value: without one the host gets the
  // very report a value gets, the connection's details included.
  CAny report;
  EXPECT_EQ(call(ds::kDiagnose, &report, host, L"items", 0u), 0);
  // Copied into a string before the second call, because both calls report into the same error
  // object and the second would replace the first report.
  const std::string withValue = AsciiLabel(driver->pclGetError()->StringDump().pszGet());
  EXPECT_EQ(call(ds::kDiagnose, Null<CAny>(), host, L"items", 0u), 0);
  CGVError* error = driver->pclGetError();
  EXPECT_EQ(error->eGetErrorType(), GV_ERRORTYPE_NOTSUPPORTED);
  EXPECT_EQ(AsciiLabel(error->StringDump().pszGet()), withValue);
  // Guards against two equal but empty reports: the text has to contain the user name of this
  // connection.
  EXPECT_NE(withValue.find(AsciiLabel(host->user->c_str())), std::string::npos) << withValue;
}

// The same walk for the slots that work on connection and statement numbers. It uses the fixture's
// connection and its two-column statement, and checks at the end that none of the refused calls
// used up the statement's only row.
TEST_F(HostEntryRefusalTest, SQLFunctionSlots) {
  CAny value;
  int number = 0;
  IGVError* error = nullptr;
  const int c = connection;
  const int s = statement;
  const auto call = [this](int slot, auto... args) { return static_cast<long long>(Call<int>(slot, args...)); };
  const auto pointer = [](IGVDataSourceDescription* answer) {
    if (answer != nullptr) answer->nExternalRelease();
    return static_cast<long long>(answer != nullptr);
  };
  // Column numbers are unsigned and must not be narrowed before the range check. 0x80000000 is
  // 2147483648, one more than a 32-bit int holds; read as an int it would be negative and give
  // kUserErrorColumnNegative, whereas the rows expect kUserErrorColumnAbove. Likewise 0xFFFFFFFF
  // has to appear in the message as 4294967295 and not as -1. Sums count the successful calls:
  // begin and rollback give 2, begin and a refused lock give 1.
  const Case cases[] = {
      {"bOpenConnection handle", [&] { return call(kSqlOpenConnection, Null<int>(), &Host()); }, kRefused,
       kUserErrorInvalidParameter},
      {"bOpenConnection description",
       [&] { return call(kSqlOpenConnection, &number, Null<ovhost::ConnectionDescription>()); }, kRefused,
       kUserErrorInvalidParameter},
      {"bGetTableList list", [&] { return call(kSqlGetTableList, Null<CAny>(), c, L"", 0u); }, kRefused,
       kUserErrorInvalidParameter},
      {"bGetColumnList (table) list", [&] { return call(kSqlGetColumnListOfTable, Null<CAny>(), c, L"items", 0u); },
       kRefused, kUserErrorInvalidParameter},
      {"bGetColumnList (table) name",
       [&] { return call(kSqlGetColumnListOfTable, &value, c, Null<const wchar_t>(), 0u); }, kRefused,
       kUserErrorInvalidParameter},
      {"bGetColumnList (statement) list", [&] { return call(kSqlGetColumnListOfStatement, Null<CAny>(), c, s, 0u); },
       kRefused, kUserErrorInvalidParameter},
      {"piGetTableDesc (table) name",
       [&] {
         return pointer(Call<IGVDataSourceDescription*>(kSqlGetTableDescOfTable, c, Null<const wchar_t>(), 0u));
       },
       kRefused, kUserErrorInvalidParameter},
      {"bGetColumnTypeList list", [&] { return call(kSqlGetColumnTypeList, Null<CAny>(), c, 0u); }, kRefused,
       kUserErrorInvalidParameter},
      {"bExecute text",
       [&] { return call(kSqlExecute, &number, c, Null<const wchar_t>(), Null<CTabValParser>(), 0u); }, kRefused,
       kUserErrorInvalidParameter},
      {"bGetStmtLastError out (nothing written)", [&] { return call(kSqlGetStmtLastError, Null<IGVError*>(), c, s); },
       1, kNoError},
      {"bGetColumnNbr count (nothing written)", [&] { return call(kSqlGetColumnNbr, Null<int>(), c, s, 0u); }, 1,
       kNoError},
      {"bGetColumnName value", [&] { return call(kSqlGetColumnName, Null<CAny>(), c, s, 1u, 0u); }, kRefused,
       kUserErrorInvalidParameter},
      {"bGetColumnName value (a column outside the result first)",
       [&] { return call(kSqlGetColumnName, Null<CAny>(), c, s, 3u, 0u); }, kRefused, kUserErrorColumnAbove},
      {"bGetRow value", [&] { return call(kSqlGetRow, Null<CAny>(), c, s, L"|", 0, 0u); }, kRefused,
       kUserErrorInvalidParameter},
      {"bGetRow separator (none: the values side by side)",
       [&] {
         // Uses a statement of its own, since fetching from the shared one would consume the row
         // that the final check of this test still expects to read.
         const int own = Execute(c, L"SELECT id, name FROM " + database + L".items");
         CAny row;
         const long long read = call(kSqlFetch, c, own, 0u) +
                                call(kSqlGetRow, &row, c, own, Null<const wchar_t>(), 0, 0u);
         // Freed within the row because TearDown knows only the fixture's statement. The text of
         // the row is compared after this, from the value that was filled.
         call(kSqlFreeStmt, c, own, 0u);
         // Three successes are counted: the fetch (1), the row read (1) and the text "1one" (1).
         // If both calls succeed but put something between the values, the sum is 2 and the row
         // fails.
         return read + (Text(row) == L"1one" ? 1 : 0);
       },
       3, kNoError},
      {"bGetValue value", [&] { return call(kSqlGetValue, Null<CAny>(), c, s, 1u, 0u); }, kRefused,
       kUserErrorInvalidParameter},
      {"bGetValue value (a column outside the result first)",
       [&] { return call(kSqlGetValue, Null<CAny>(), c, s, 0u, 0u); }, kRefused, kUserErrorColumnNegative},
      {"bGetValue value (a column number past what an int holds: outside the result)",
       [&] { return call(kSqlGetValue, Null<CAny>(), c, s, 0x80000000u, 0u); }, kRefused, kUserErrorColumnAbove},
      {"bGetValue value (the largest column number: outside the result, reported as given)",
       [&] { return call(kSqlGetValue, Null<CAny>(), c, s, 0xFFFFFFFFu, 0u); }, kRefused,
       kUserErrorColumnAbove, 0, kEverywhere, L"Column 4294967295 does not exist"},
      {"bGetColumnName (a column number past what an int holds, reported as given)",
       [&] { return call(kSqlGetColumnName, &value, c, s, 0x80000001u, 0u); }, kRefused,
       kUserErrorColumnAbove, 0, kEverywhere, L"Column 2147483649 does not exist"},
      {"bGetBLOBValue value", [&] { return call(kSqlGetBLOBValue, Null<CAny>(), c, s, 1u, 0u); }, kRefused,
       kUserErrorInvalidParameter},
      {"bGetBLOBValue value (a column outside the result first)",
       [&] { return call(kSqlGetBLOBValue, Null<CAny>(), c, s, 3u, 0u); }, kRefused, kUserErrorColumnAbove},
      {"bGetBLOBValue (a column number past what an int holds, reported as given)",
       [&] { return call(kSqlGetBLOBValue, &value, c, s, 0xFFFFFFFEu, 0u); }, kRefused,
       kUserErrorColumnAbove, 0, kEverywhere, L"Column 4294967294 does not exist"},
      {"bTrsBegin reserved", [&] { return call(kSqlTrsBegin, Null<int>(), c, 0u) + call(kSqlTrsRollBack, c, 0, 0u); },
       2, kNoError},
      {"bSQLBloqueTable name (outside a transaction)",
       [&] { return call(kSqlLockTable, c, Null<const wchar_t>(), 0u); }, kRefused, kUserErrorLockOutsideTransaction},
      {"bSQLBloqueRequete text (outside a transaction)",
       [&] { return call(kSqlLockQuery, c, Null<const wchar_t>(), 0u); }, kRefused, kUserErrorLockOutsideTransaction},
      // The last rows run in a transaction, which the walk's end rolls back.
      {"bSQLBloqueTable name (in a transaction)",
       [&] { return call(kSqlTrsBegin, Null<int>(), c, 0u) + call(kSqlLockTable, c, Null<const wchar_t>(), 0u); }, 1,
       kUserErrorInvalidParameter},
      {"bSQLBloqueRequete text (in a transaction)",
       [&] { return call(kSqlLockQuery, c, Null<const wchar_t>(), 0u); }, kRefused, kUserErrorInvalidParameter},
  };
  Walk(cases, std::size(cases), nullptr);
  EXPECT_EQ(call(kSqlTrsRollBack, c, 0, 0u), 1);
  EXPECT_EQ(error, nullptr);
  // The result has a single row, so this fetch succeeds only if no refused call above moved the
  // statement past it.
  EXPECT_EQ(Call<int>(kSqlFetch, c, s, 0u), 1) << "the statement reads on";
}

// Covers the slots of an opened table with a valid context. Paired rows show which check comes
// first: a null out parameter gives error 44 along id, which has a browse, but
// kUserErrorNoStatement along name, which has none. A row added here must not browse name, or the
// later ones of those pairs change their answer.
TEST_F(HostEntryRefusalTest, TableSlots) {
  IGVContext* c = In();
  CAny value;
  value.SetI4(1);
  long count = 0;
  int number = 0;
  unsigned state = 0;
  eGV_LOCKTYPE granted{};
  const auto call = [this](int slot, auto... args) { return static_cast<long long>(Slot<int>(slot, args...)); };
  const auto lock = static_cast<eGV_LOCKTYPE>(0);
  // The data access's refusals: on the context's error object only. The
  // item "name" is never browsed here: it has no statement.
  const Reported own = kContextOnly;
  // Rows ending in own are refused by the data access and are checked on the context's object
  // only. Rows without it must leave the same code on both objects, the thread's and the
  // context's.
  const Case cases[] = {
      {"bNbEnrNeedParse out", [&] { return call(ts::kTableNbEnrNeedParse, c, Null<int>(), L"id"); }, kRefused,
       kUserErrorInvalidParameter},
      {"bZRecherche value",
       [&] {
         return call(ts::kTableRecherche, c, L"id", Null<const CAny>(), 0, 1, lock, &granted, 1, 0u);
       },
       kRefused, kUserErrorInvalidParameter, 0, own},
      {"bZRecherche value (an unknown item first)",
       [&] {
         // Same null value as in the row above, but with an item the table does not have: the item
         // is looked up before the value is checked, so the unknown item is what gets reported.
         return call(ts::kTableRecherche, c, L"nosuch", Null<const CAny>(), 0, 1, lock, &granted, 1, 0u);
       },
       kRefused, kUserErrorUnknownBrowseItem, 0, own},
      {"bZLit granted", [&] { return call(ts::kTableLit, c, 0L, lock, Null<eGV_LOCKTYPE>()); }, 1, kNoError},
      {"bZEnDehors out", [&] { return call(ts::kTableEnDehors, c, L"id", Null<int>()); }, kRefused,
       kUserErrorInvalidParameter, 0, own},
      {"bZEnDehors out (no statement first)", [&] { return call(ts::kTableEnDehors, c, L"name", Null<int>()); },
       kRefused, kUserErrorNoStatement, 0, own},
      {"bEvalZTrouve found", [&] { return call(ts::kTableEvalZTrouve, c, L"id", Null<int>(), &number); }, kRefused,
       kUserErrorInvalidParameter, 0, own},
      {"bEvalZTrouve found (no statement first)",
       [&] { return call(ts::kTableEvalZTrouve, c, L"name", Null<int>(), &number); }, kRefused,
       kUserErrorNoStatement, 0, own},
      {"bEvalZTrouve other (not asked)", [&] { return call(ts::kTableEvalZTrouve, c, L"id", &number, Null<int>()); },
       1, kNoError},
      {"bGetRecNumState out", [&] { return call(ts::kTableGetRecNumState, c, 0L, Null<unsigned>()); }, kRefused,
       kUserErrorInvalidParameter, 0, own},
      {"bGetRecNumState out (a record number other than 0 first)",
       [&] { return call(ts::kTableGetRecNumState, c, 5L, Null<unsigned>()); }, kRefused, kUserErrorRecordNumber, 0,
       own},
      {"bZFiltre (item) low (open bound)",
       [&] {
         return call(ts::kTableFiltreByItem, c, L"id", Null<const CAny>(), 1, &value, 1, Null<ISQLParserInformation>());
       },
       1, kNoError},
      {"bZFiltre (item) high (open bound)",
       [&] {
         return call(ts::kTableFiltreByItem, c, L"id", &value, 1, Null<const CAny>(), 1, Null<ISQLParserInformation>());
       },
       1, kNoError},
      {"bZFiltre (parsed) information (none: the best browse item)",
       [&] {
         // The buffer starts empty, so finding "id" in it shows that the slot wrote the choice.
         // The row counts 1 for the answer and 1 for the item, hence 2.
         wchar_t chosen[255] = L"";
         return call(ts::kTableFiltreParsed, c, Null<ISQLParserInformation>(), chosen) +
                (std::wstring(chosen) == L"id" ? 1 : 0);
       },
       2, kNoError},
      {"bZFiltre (parsed) item buffer",
       [&] { return call(ts::kTableFiltreParsed, c, Null<ISQLParserInformation>(), Null<wchar_t>()); }, kRefused,
       kUserErrorInvalidParameter, 0, own},
      {"bZDesactiveFiltre", [&] { return call(ts::kTableDesactiveFiltre, c, L"id", 0u); }, 1, kNoError},
      {"bZRetourPosition item (not asked)",
       [&] {
         // Saves a position and goes back to it without asking for the item's name. The expected 2
         // is one success for each call, so a null item buffer is no reason to refuse the return.
         int saved = -1;
         return call(ts::kTableSauvePosition, c, L"id", &saved, 0u) +
                call(ts::kTableRetourPosition, c, saved, Null<wchar_t>(), 0, 0u);
       },
       2, kNoError},
      {"bZSauvePosition out", [&] { return call(ts::kTableSauvePosition, c, L"id", Null<int>(), 0u); }, kRefused,
       kUserErrorInvalidParameter, 0, own},
      {"bZVersion out", [&] { return call(ts::kTableVersion, c, Null<int>()); }, kRefused, kUserErrorInvalidParameter},
      {"bZNbEnr out", [&] { return call(ts::kTableNbEnr, c, Null<long>(), 0u, 0u); }, kRefused,
       kUserErrorInvalidParameter},
      {"bZPositionCourante out",
       [&] { return call(ts::kTablePositionCourante, c, L"id", Null<int>(), static_cast<eGV_PRECISION>(0), 0u); },
       kRefused, kUserErrorInvalidParameter},
      {"bGetBLOB value", [&] { return call(ts::kTableGetBLOB, c, 0u, Null<CAny>()); }, kRefused,
       kUserErrorInvalidParameter},
      {"bSetBLOB value", [&] { return call(ts::kTableSetBLOB, c, 0u, Null<const CAny>()); }, kRefused,
       kUserErrorInvalidParameter},
      {"bGetRecord out", [&] { return call(ts::kTableGetRecord, c, Null<CGVZBRecord*>()); }, kRefused,
       kUserErrorInvalidParameter},
      {"bSetRecord record", [&] { return call(ts::kTableSetRecord, c, Null<CGVZBRecord>()); }, kRefused,
       kUserErrorInvalidParameter},
      {"bZAttacheMemo file (none attached)", [&] { return call(ts::kTableAttacheMemo, c, 0u, Null<const wchar_t>()); },
       1, kNoError},
      {"bExtraitMemo file (a row read)", [&] { return call(ts::kTableExtraitMemo, c, 0u, Null<const wchar_t>()); },
       kRefused, kUserErrorInvalidParameter, 0, own},
      {"bExtraitMemo file (nothing read: nothing written)",
       [&] {
         // The fixture's context already has a current row, which makes a null file an error in
         // the row above. A context of its own, opened but never read, reaches the other outcome:
         // there is nothing to extract, and the slot answers 1 with the same null.
         ovhost::Context fresh(23, 1);
         // Converted to the interface pointer here because the slot helper passes on the type it
         // is given.
         IGVContext* f = &fresh;
         const long long answers = call(ts::kTableOuvre, f, static_cast<eGV_ACCESS>(0), L"") +
                                   call(ts::kTableExtraitMemo, f, 0u, Null<const wchar_t>());
         // TearDown closes only the fixture's context, so this row closes the table in its own
         // context and then the context itself, before the object goes out of scope.
         call(ts::kTableFerme, f);
         CallSlot<int>(Driver(), ds::kCloseContext, f);
         return answers;
       },
       2, kNoError},
      {"bZConstruitValCle key (not offered, whatever the key)",
       [&] { return call(ts::kTableConstruitValCle, c, Null<CAny>(), L"id", 0u, Null<CAny*>()); }, kRefused,
       kUserErrorNotAvailable, 0, own},
      {"bCompareTablePosition out", [&] { return call(ts::kTableCompareTablePosition, c, 1, 1, Null<int>()); },
       kRefused, kUserErrorInvalidParameter, 0, own},
      {"bCompareTablePosition out (an unknown position first)",
       [&] { return call(ts::kTableCompareTablePosition, c, -1, -2, Null<int>()); }, kRefused,
       kUserErrorUnknownPosition, 0, own},
  };
  // Asks the table for the error of context c after each row, the way the host does. This is what
  // allows the kContextOnly rows to be checked at all.
  Walk(cases, std::size(cases), [&] {
    return static_cast<CGVError*>(Slot<IGVError*>(ts::kTableGetLastError, c));
  });
  // The key building without a key is the unsupported operation it is
  // with one: type 7, level 2.
  EXPECT_EQ(call(ts::kTableConstruitValCle, c, Null<CAny>(), L"id", 0u, Null<CAny*>()), kRefused);
  // Walk compares the code and the message only, so the type and level of the unsupported
  // operation are read here, after repeating the call to make it the latest error of the context.
  CGVError* unsupported = static_cast<CGVError*>(Slot<IGVError*>(ts::kTableGetLastError, c));
  EXPECT_EQ(unsupported->eGetErrorType(), GV_ERRORTYPE_NOTSUPPORTED);
  EXPECT_EQ(unsupported->eGetErrorLevel(), GV_ERRORLEVEL_WARNING);
  // Reads the first record along id again in the same context, to show that the refusals, the
  // filters set and removed, and the saved positions did not leave the table unusable.
  EXPECT_EQ(Slot<int>(ts::kTableLitxxx, c, L"id", GV_PARSE_FIRST, 1, lock, &granted, 0u), 1)
      << "the table reads on";
  EXPECT_EQ(count, 0);
  EXPECT_EQ(state, 0u);
}

// A search without a value, or a position saved without a number to write,
// on a known item is refused before the browse changes: no browse along the
// item is made (the table keeps the one it had), so a later question about
// that item finds none.
TEST_F(HostEntryRefusalTest, ARefusalForANullMakesNoBrowse) {
  IGVContext* c = In();
  eGV_LOCKTYPE granted{};
  // A reduced form of Case: both rows expect the same answer and code, and the interest is in what
  // the table says afterwards.
  const struct {
    const char* name;
    std::function<int()> call;
  } cases[] = {
      {"bZRecherche without a value",
       [&] {
         // The item must exist and must not have been browsed. An unknown item would be refused
         // earlier for that reason, and an item already browsed, such as id, would have a
         // statement whatever this call did.
         return Slot<int>(ts::kTableRecherche, c, L"name", Null<const CAny>(), 0, 1,
                          static_cast<eGV_LOCKTYPE>(0), &granted, 1, 0u);
       }},
      {"bZSauvePosition without a number",
       [&] { return Slot<int>(ts::kTableSauvePosition, c, L"name", Null<int>(), 0u); }},
  };
  const auto contextError = [&] { return static_cast<CGVError*>(Slot<IGVError*>(ts::kTableGetLastError, c)); };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    int outside = 0;
    EXPECT_EQ(k.call(), 0);
    EXPECT_EQ(contextError()->nGetUserErrorCode(), kUserErrorInvalidParameter);
    // Asks with a valid out pointer, so a refusal here cannot be about the argument. Error
    // kUserErrorNoStatement then means that the refused call left no statement for name. If the
    // call had made the browse before checking its pointer, this would answer 1.
    EXPECT_EQ(Slot<int>(ts::kTableEnDehors, c, L"name", &outside), 0);
    EXPECT_EQ(contextError()->nGetUserErrorCode(), kUserErrorNoStatement) << "no browse along name was made";
    // The other half of the check: the browse that SetUp made along id has not been dropped by the
    // refused call.
    EXPECT_EQ(Slot<int>(ts::kTableEnDehors, c, L"id", &outside), 1) << "the browse along id is still there";
  }
}

// A description whose record is smaller than its items need (the host did
// not lay it out) is refused at the open, and a search on an item the
// description lacks is refused: both with a user error naming the table and
// the item, on both error objects.
TEST_F(HostEntryRefusalTest, RefusalsNameWhatIsWrong) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".small (id INT PRIMARY KEY, name VARCHAR(20))"));
  IGVDataSourceDescription* unlaid = CallSlot<IGVDataSourceDescription*>(Driver(), ds::kGetTableDesc, L"small", &Host());
  ASSERT_NE(unlaid, nullptr);
  // States the starting point of the test: nobody has called UpdateRecordSize on this description,
  // unlike the one in SetUp, so its record has room for no item.
  ASSERT_EQ(unlaid->nGetDiskRecordSize(), 0);
  IGVTable* small = CallSlot<IGVTable*>(Driver(), ds::kGetTable, &Host(), unlaid);
  // The test gives up its own reference before the table is used. The open below still reads the
  // description's items and table name through the table.
  unlaid->nExternalRelease();
  ASSERT_NE(small, nullptr);
  // A separate context, so the failed open of the small table does not disturb the context in
  // which the fixture's table is open.
  ovhost::Context other(22, 1);
  IGVContext* c = In();
  CAny value;
  value.SetI4(1);
  eGV_LOCKTYPE granted{};
  const auto lock = static_cast<eGV_LOCKTYPE>(0);
  // The two rows report to different places and are not walked together: the first goes through
  // Walk against the thread's object, the second is called by hand and read from the context's.
  const Case cases[] = {
      {"bZOuvre of a record smaller than its items",
       [&] {
         // The context is cast to the interface type for the raw call, which does no conversion of
         // its own.
         return static_cast<long long>(
             CallSlot<int>(small, ts::kTableOuvre, static_cast<IGVContext*>(&other), static_cast<eGV_ACCESS>(0), L""));
       },
       kRefused, kUserErrorInvalidParameter},
      {"bZRecherche on an item the table lacks",
       [&] {
         return static_cast<long long>(
             Slot<int>(ts::kTableRecherche, c, L"nosuch", &value, 0, 1, lock, &granted, 1, 0u));
       },
       kRefused, kUserErrorUnknownBrowseItem},
  };
  // The failed first open copies its error into the table's, the thread's
  // (the context has no data access left to read it from).
  Walk(cases, 1, nullptr);
  CGVError* error = driver->pclGetError();
  EXPECT_EQ(std::wstring(error->pszGetLogicalTableName()), L"small");
  // With a record size of 0 even the first item is too big, so the refusal names id and never gets
  // as far as name.
  EXPECT_EQ(std::wstring(error->pszGetItemName()), L"id") << "the first item that does not fit";
  // A data access's refusal is in the context's error object, the one the
  // host reads for the table.
  const Case& search = cases[1];
  // Runs on the fixture's table and context, which are open, so that the unknown item is the only
  // thing wrong.
  EXPECT_EQ(search.call(), kRefused);
  error = static_cast<CGVError*>(Slot<IGVError*>(ts::kTableGetLastError, c));
  EXPECT_EQ(error->nGetUserErrorCode(), search.error) << AsciiLabel(error->StringDump().pszGet());
  EXPECT_NE(AsciiLabel(error->pszGetError()).find("nosuch"), std::string::npos) << AsciiLabel(error->pszGetError());
  // The table was not opened successfully in any context, so there is nothing to close first. An
  // answer of 0 shows that the failed open kept no reference to it.
  EXPECT_EQ(CallSlot<int>(small, ts::kTableExternalRelease), 0);
}

// Every slot that finds the data access of its host context, with a null
// context: 0 and user error 19 on the thread's error object, the closing
// slots and the filter's and position's releases included (for a context
// the table was never opened in, those answer 1).
TEST_F(HostEntryRefusalTest, TableSlotsWithoutContext) {
  // A typed null, so the deduced argument is an IGVContext* as in a real call.
  IGVContext* none = nullptr;
  CAny value;
  value.SetI4(1);
  long count = 0;
  int number = 0;
  unsigned state = 0;
  wchar_t item[255] = L"";
  // Serves two rows: bGetRecord gets its address as the place to write, and bSetRecord gets its
  // value, a null record. The check after the walk confirms that the refused bGetRecord wrote
  // nothing.
  CGVZBRecord* record = nullptr;
  eGV_LOCKTYPE granted{};
  const auto lock = static_cast<eGV_LOCKTYPE>(0);
  const auto call = [this](int slot, auto... args) { return static_cast<long long>(Slot<int>(slot, args...)); };
  const unsigned e19 = kUserErrorNotOpenInContext;
  // Most rows give valid values for everything except the context. Where another argument is null
  // too, as in the parsed bZFiltre and bSetRecord, error 19 shows that the context is checked
  // before it; TableSlots expects error 44 for the same nulls with a valid context. bIsOpened is a
  // question and not an operation, so it answers 0 without an error.
  const Case cases[] = {
      {"bIsOpened", [&] { return call(ts::kTableIsOpened, none); }, 0, kNoError},
      {"bNbEnrNeedParse", [&] { return call(ts::kTableNbEnrNeedParse, none, &number, L"id"); }, kRefused, e19},
      {"bZReindexe", [&] { return call(ts::kTableReindexe, none, 0u, Null<void>()); }, kRefused, e19},
      {"bZCreationSiInexistant",
       [&] { return call(ts::kTableCreationSiInexistant, none, static_cast<eGV_ACCESS>(0), L""); }, kRefused, e19},
      {"bZCreation", [&] { return call(ts::kTableCreation, none, L""); }, kRefused, e19},
      {"bZOuvre", [&] { return call(ts::kTableOuvre, none, static_cast<eGV_ACCESS>(0), L""); }, kRefused, e19},
      {"bZMode", [&] { return call(ts::kTableMode, none, static_cast<_eGV_ZMODE>(1)); }, kRefused, e19},
      {"bZFerme", [&] { return call(ts::kTableFerme, none); }, kRefused, e19},
      {"bZAjoute", [&] { return call(ts::kTableAjoute, none, 0u, lock); }, kRefused, e19},
      {"bZEcrit", [&] { return call(ts::kTableEcrit, none, 0L, 0u, lock); }, kRefused, e19},
      {"bZRaye", [&] { return call(ts::kTableRaye, none, 0L, lock); }, kRefused, e19},
      {"bZSupprime", [&] { return call(ts::kTableSupprime, none, 0L, lock); }, kRefused, e19},
      {"bZModifie", [&] { return call(ts::kTableModifie, none, 0L, 0u, lock); }, kRefused, e19},
      {"bZRecherche", [&] { return call(ts::kTableRecherche, none, L"id", &value, 0, 1, lock, &granted, 1, 0u); },
       kRefused, e19},
      {"bZLibere", [&] { return call(ts::kTableLibere, none); }, kRefused, e19},
      {"bZLit", [&] { return call(ts::kTableLit, none, 0L, lock, &granted); }, kRefused, e19},
      {"bZLitxxx", [&] { return call(ts::kTableLitxxx, none, L"id", GV_PARSE_FIRST, 1, lock, &granted, 0u); },
       kRefused, e19},
      {"bSkipRecord",
       [&] { return call(ts::kTableSkipRecord, none, L"id", GV_PARSE_NEXT, 1L, 1, lock, &granted, 0u); }, kRefused,
       e19},
      {"bZBloqueFichier", [&] { return call(ts::kTableBloqueFichier, none, lock, &granted); }, kRefused, e19},
      {"bZDebloqueFichier", [&] { return call(ts::kTableDebloqueFichier, none); }, kRefused, e19},
      {"bZBloqueNumEnr", [&] { return call(ts::kTableBloqueNumEnr, none, 0L, lock, &granted); }, kRefused, e19},
      {"bZDebloqueNumEnr", [&] { return call(ts::kTableDebloqueNumEnr, none, 0L); }, kRefused, e19},
      {"bZEnDehors", [&] { return call(ts::kTableEnDehors, none, L"id", &number); }, kRefused, e19},
      {"bEvalZTrouve", [&] { return call(ts::kTableEvalZTrouve, none, L"id", &number, &number); }, kRefused, e19},
      {"bSetNextOperation", [&] { return call(ts::kTableSetNextOperation, none, static_cast<eGV_OPERATION>(0)); },
       kRefused, e19},
      {"llGetRecNum",
       [&] { return static_cast<long long>(Slot<long long>(ts::kTableGetRecNum, none)); }, kRefused, e19},
      {"bGetRecNumState", [&] { return call(ts::kTableGetRecNumState, none, 0L, &state); }, kRefused, e19},
      {"bZFiltre (parsed)",
       [&] { return call(ts::kTableFiltreParsed, none, Null<ISQLParserInformation>(), Null<wchar_t>()); }, kRefused,
       e19},
      {"bZFiltre (item)",
       [&] { return call(ts::kTableFiltreByItem, none, L"id", &value, 1, &value, 1, Null<ISQLParserInformation>()); },
       kRefused, e19},
      {"bZActiveFiltre", [&] { return call(ts::kTableActiveFiltre, none, L"id", 0u); }, kRefused, e19},
      {"bZDesactiveFiltre", [&] { return call(ts::kTableDesactiveFiltre, none, L"id", 0u); }, kRefused, e19},
      {"bZRetourPosition", [&] { return call(ts::kTableRetourPosition, none, 1, item, 0, 0u); }, kRefused, e19},
      {"bZLiberePosition", [&] { return call(ts::kTableLiberePosition, none, 1); }, kRefused, e19},
      {"bZSauvePosition", [&] { return call(ts::kTableSauvePosition, none, L"id", &number, 0u); }, kRefused, e19},
      {"bZVersion", [&] { return call(ts::kTableVersion, none, &number); }, kRefused, e19},
      {"bZNbEnr", [&] { return call(ts::kTableNbEnr, none, &count, 0u, 0u); }, kRefused, e19},
      {"bZPositionCourante",
       [&] { return call(ts::kTablePositionCourante, none, L"id", &number, static_cast<eGV_PRECISION>(0), 0u); },
       kRefused, e19},
      {"bZPositionne",
       [&] { return call(ts::kTablePositionne, none, L"id", 0u, static_cast<eGV_PRECISION>(0), 0u); }, kRefused,
       e19},
      {"bGetBLOB", [&] { return call(ts::kTableGetBLOB, none, 0u, &value); }, kRefused, e19},
      {"bSetBLOB", [&] { return call(ts::kTableSetBLOB, none, 0u, &value); }, kRefused, e19},
      {"bGetRecord", [&] { return call(ts::kTableGetRecord, none, &record); }, kRefused, e19},
      {"bSetRecord", [&] { return call(ts::kTableSetRecord, none, record); }, kRefused, e19},
      {"bZAttacheMemo", [&] { return call(ts::kTableAttacheMemo, none, 0u, L"f"); }, kRefused, e19},
      {"bExtraitMemo", [&] { return call(ts::kTableExtraitMemo, none, 0u, L"f"); }, kRefused, e19},
      {"bZAnnuleRecherche", [&] { return call(ts::kTableAnnuleRecherche, none, L"id"); }, kRefused, e19},
      {"bZChangeCle", [&] { return call(ts::kTableChangeCle, none, L"id", 0u); }, kRefused, e19},
      {"bZConstruitValCle", [&] { return call(ts::kTableConstruitValCle, none, &value, L"id", 0u, Null<CAny*>()); },
       kRefused, e19},
      {"bFreeCache", [&] { return call(ts::kTableFreeCache, none); }, kRefused, e19},
      {"bCompareTablePosition", [&] { return call(ts::kTableCompareTablePosition, none, 1, 2, &number); }, kRefused,
       e19},
      {"bSupprimeTout", [&] { return call(ts::kTableSupprimeTout, none); }, kRefused, e19},
  };
  // Without a context there is no context error object to ask for, so no reader is passed and the
  // thread's object is the one checked.
  Walk(cases, std::size(cases), nullptr);
  EXPECT_EQ(record, nullptr);
}

}  // namespace
