// The driver's registries of connections and contexts and the automatic
// closing of connections, driven through a driver whose connection factory
// makes recording connections that reach no server (RecordingDriver.h).
#include <gtest/gtest.h>
#include <ovhost/ConnectionDescription.h>
#include <ovhost/Context.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "driver/RecordingDriver.h"
#include "runtime/UserErrors.h"

namespace {

// Tests work on the driver, the host description and the log that the base fixture supplies. What
// Registered returns is only borrowed, so a test may read through it only while some other
// reference keeps the connection alive.
class GvDriverRegistryTest : public RecordingDriverTest {
 protected:
  // The connection registered for the host description, or null; the
  // lookup reference is given back at once.
  CGVConnectionDescription* Registered(ovhost::ConnectionDescription& description) {
    // A find adds a reference to the connection it returns but makes none when the key is unknown.
    CGVConnectionDescription* connection = driver->_pclFindConnection(&description);
    // Plain nRelease only lowers the count. The driver's nReleaseConnection would also unregister
    // a connection that only the registry still holds, so the lookup itself could change what the
    // test looks at.
    if (connection != nullptr) connection->nRelease();
    return connection;
  }
};

// With no other user, the host's close leaves the registry as the only holder. That is the
// condition for closing, unregistering and deleting the connection within the same call.
TEST_F(GvDriverRegistryTest, OpenRegistersAndHostCloseClosesAtOnce) {
  ASSERT_EQ(driver->bOpenConnection(&host), 1);
  CGVConnectionDescription* connection = Registered(host);
  ASSERT_NE(connection, nullptr);
  EXPECT_TRUE(connection->bIsOpen());
  // The lookup in Registered has already given its own reference back, so it does not show up here
  // as a third.
  EXPECT_EQ(connection->nGetRefCount(), 2) << "the registry's and the host's open reference";
  EXPECT_FALSE(connection->bGetAutoClose());
  EXPECT_EQ(driver->bCloseConnection(&host), 1);
  EXPECT_EQ(log.closes, 1);
  // The pointer taken above is dangling from here on, which is why the rest is checked through the
  // log and the registry's size.
  EXPECT_EQ(log.deleted, 1);
  EXPECT_EQ(driver->dwGetNumConnection(), 0u);
}

// The count runs 2 after the open, 3 with the held reference and 2 after the first close. The
// second close leaves it at 2, and the user's release then brings the real close.
TEST_F(GvDriverRegistryTest, CloseWhileAUserHoldsTheConnectionWaitsForItsRelease) {
  ASSERT_EQ(driver->bOpenConnection(&host), 1);
  // A table's reference, taken and kept the way a table keeps it.
  CGVConnectionDescription* held = driver->_pclFindConnection(&host);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(driver->bCloseConnection(&host), 1);
  EXPECT_EQ(log.closes, 0) << "still in use";
  // A connection that waits for its last user stays registered, so a lookup still finds the same
  // object.
  EXPECT_EQ(Registered(host), held);
  EXPECT_EQ(driver->bCloseConnection(&host), 1) << "a second close of the host";
  EXPECT_EQ(log.closes, 0) << "the second close must not take the user's reference";
  EXPECT_EQ(held->nGetRefCount(), 2);
  // The answer is 0, not 1: when only the registry's reference is left, the driver drops that one
  // too and the connection is deleted. The held pointer must not be used after this.
  EXPECT_EQ(driver->nReleaseConnection(held), 0) << "the user's release leaves the registry alone with it";
  EXPECT_EQ(log.closes, 1);
  EXPECT_EQ(log.deleted, 1);
  EXPECT_EQ(Registered(host), nullptr);
}

// A failed open has to take back the registration it began. A leftover entry would be found by the
// next open, which here must get a new connection instead.
TEST_F(GvDriverRegistryTest, FailedOpenLeavesNoEntryAndAWarningThatSaysWhy) {
  log.openSucceeds = false;
  EXPECT_EQ(driver->bOpenConnection(&host), 0);
  EXPECT_EQ(driver->dwGetNumConnection(), 0u);
  EXPECT_EQ(log.deleted, 1);
  // The error is read before the next host operation, because that operation resets it.
  IGVError* error = driver->piGetLastError();
  EXPECT_EQ(error->dwGetErrorId(), 79u);
  EXPECT_EQ(error->eGetErrorLevel(), GV_ERRORLEVEL_WARNING);
  log.openSucceeds = true;
  EXPECT_EQ(driver->bOpenConnection(&host), 1);
  EXPECT_EQ(log.made, 2) << "the next attempt makes a new connection";
  EXPECT_EQ(driver->piGetLastError()->dwGetErrorId(), 0u) << "a host operation starts with a clean error";
}

// The host owns at most one open reference per connection, however often it opens. If each open
// counted, the single close below would leave the count at 2 and the connection open.
TEST_F(GvDriverRegistryTest, OpenTwiceHoldsOneOpenReference) {
  ASSERT_EQ(driver->bOpenConnection(&host), 1);
  ASSERT_EQ(driver->bOpenConnection(&host), 1);
  EXPECT_EQ(log.opens, 1);
  EXPECT_EQ(Registered(host)->nGetRefCount(), 2);
  EXPECT_EQ(driver->bCloseConnection(&host), 1);
  EXPECT_EQ(log.closes, 1) << "one close ends the host's use";
}

// Closing a connection that was never registered counts as success and does not make one just to
// close it.
TEST_F(GvDriverRegistryTest, CloseOfAnUnknownConnectionChangesNothing) {
  EXPECT_EQ(driver->bCloseConnection(&host), 1);
  EXPECT_EQ(log.made, 0);
  ovhost::ConnectionDescription other = host;
  // A different name gives a different key, so the close of the first description must miss this
  // connection even though the other fields are equal.
  other.connectionName = L"Other";
  ASSERT_EQ(driver->bOpenConnection(&other), 1);
  EXPECT_EQ(driver->bCloseConnection(&host), 1);
  EXPECT_NE(Registered(other), nullptr);
  EXPECT_EQ(driver->bCloseConnection(&other), 1);
  EXPECT_EQ(log.deleted, 1);
}

// _pclGetConnection registers a connection without opening it. The count goes from 2 (registry and
// caller) to 3 with the second lookup, then back to 2. The last release leaves the registry alone,
// so the driver removes the entry and answers 0.
TEST_F(GvDriverRegistryTest, ALookedUpButNeverOpenedConnectionLivesWhileUsed) {
  CGVConnectionDescription* connection = driver->_pclGetConnection(&host);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(connection->nGetRefCount(), 2);
  EXPECT_EQ(driver->_pclGetConnection(&host), connection) << "found, not made again";
  EXPECT_EQ(driver->nReleaseConnection(connection), 2);
  EXPECT_EQ(driver->nReleaseConnection(connection), 0) << "the registry alone: unregistered";
  EXPECT_EQ(log.deleted, 1);
  // Deleting and closing are logged separately, so this shows that the removal of an unopened
  // connection skips the close.
  EXPECT_EQ(log.closes, 0) << "it was never open";
}

// The host's open reference is never given back here, so the driver's own end has to close and
// delete the connections still registered.
TEST_F(GvDriverRegistryTest, DriverEndClosesWhatTheHostLeftOpen) {
  ASSERT_EQ(driver->bOpenConnection(&host), 1);
  EXPECT_EQ(driver->nExternalRelease(), 0);
  // That release took the last host reference and the driver is gone, so the fixture's pointer is
  // cleared before anything can use it again.
  driver = nullptr;
  EXPECT_EQ(log.closes, 1);
  EXPECT_EQ(log.deleted, 1);
  EXPECT_EQ(s_pclDriver, nullptr);
}

// One variation of the host's description: change edits a copy, and shared says whether that copy
// must still lead to the connection opened with the unchanged one.
struct KeyCase {
  const char* what;
  void (*change)(ovhost::ConnectionDescription&);
  bool shared;
};

// Case is ignored in the connection name but counts in the user and the password. Sharing across
// different credentials would let one user work through another's session.
TEST_F(GvDriverRegistryTest, DescriptionsShareAConnectionOnlyWithTheSameUserAndPassword) {
  const KeyCase cases[] = {
      {"same description", [](ovhost::ConnectionDescription&) {}, true},
      {"connection name in other case", [](ovhost::ConnectionDescription& d) { d.connectionName = L"STOCK"; }, true},
      {"data source with accents", [](ovhost::ConnectionDescription& d) { d.dataSource = L"dé.example"; }, false},
      {"user in other case", [](ovhost::ConnectionDescription& d) { d.user = L"Clerk"; }, false},
      {"user with an accent", [](ovhost::ConnectionDescription& d) { d.user = L"clérk"; }, false},
      {"password in other case", [](ovhost::ConnectionDescription& d) { d.password = L"S3CRET-PASS"; }, false},
      {"no password", [](ovhost::ConnectionDescription& d) { d.password.reset(); }, false},
      {"read only", [](ovhost::ConnectionDescription& d) { d.access = GV_ACCESS_READONLY; }, false},
  };
  // This is the only connection in the test. The cases just look it up and never make one, so no
  // case can affect the next.
  ASSERT_EQ(driver->bOpenConnection(&host), 1);
  for (const KeyCase& c : cases) {
    ovhost::ConnectionDescription other = host;
    c.change(other);
    CGVConnectionDescription* found = driver->_pclFindConnection(&other);
    EXPECT_EQ(found != nullptr, c.shared) << c.what;
    // The found reference goes back each time; otherwise every matching case would leave the count
    // one higher.
    if (found != nullptr) found->nRelease();
  }
}

// The identification is built from the description, with the connection name and data source
// readable in it. The two searches that must succeed also prove the text is filled, so the missing
// user and password do not come from an empty result.
TEST_F(GvDriverRegistryTest, IdentificationNeverHoldsTheUserOrPasswordInClear) {
  CTString identification;
  EXPECT_EQ(driver->bBuildCnxIdentification(&identification, &host), 1);
  const std::wstring text = identification.pszGet();
  EXPECT_EQ(text.find(L"s3cret-Pass"), std::wstring::npos);
  EXPECT_EQ(text.find(L"clerk"), std::wstring::npos);
  EXPECT_NE(text.find(L"Connection=Stock;"), std::wstring::npos);
  EXPECT_NE(text.find(L"Data source=db.example;"), std::wstring::npos);
}

// ---- Contexts ----

TEST_F(GvDriverRegistryTest, NextLogicalNameMakesTheContextAndCloseRemovesIt) {
  // The first argument is the context number, which is the registry's key; the second does not
  // take part in the lookup.
  ovhost::Context context(5, 1);
  EXPECT_EQ(driver->pclFindContext(&context), nullptr);
  // Setting a name for an unknown context makes and registers it. The call keeps no reference, so
  // the count of 2 below is the registry's and the lookup's.
  EXPECT_EQ(driver->SetNextLogicalName(&context, L"Alias1"), 1);
  CGVContext* found = driver->pclFindContext(&context);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->pszGetNextLogicalName(), L"Alias1");
  EXPECT_EQ(found->dwGetContextID(), 5u);
  EXPECT_EQ(found->nGetRefCount(), 2);
  // The lookup's reference is returned before the close, so the registry is again the only holder.
  found->nRelease();
  EXPECT_EQ(driver->SetNextLogicalName(&context, L"Alias2"), 1);
  EXPECT_EQ(driver->dwGetNumContext(), 1u) << "one context per host context number";
  // Number 5 with another second argument reaches the same entry, so this close removes the
  // context that was made through the first description.
  ovhost::Context sameContextOtherTable(5, 2);
  EXPECT_EQ(driver->bCloseContext(&sameContextOtherTable), 1);
  EXPECT_EQ(driver->dwGetNumContext(), 0u);
  // An unknown context answers 0, unlike bCloseConnection, which answers 1 for an unknown
  // connection.
  EXPECT_EQ(driver->bCloseContext(&context), 0) << "the driver no longer knows it";
}

// The driver's error object is shared state: closing a context resets it
// only once it holds the lock, never under the feet of the thread that has it.
TEST_F(GvDriverRegistryTest, CloseContextWaitsForTheLockBeforeTouchingTheError) {
  // The critical section is process-wide and may already exist. Remembering this lets the test
  // destroy it at the end only if it was created here.
  const bool existed = m_gstDriverCriticalSection.bExists();
  ASSERT_TRUE(m_gstDriverCriticalSection.bCreate());
  ovhost::Context context(9, 1);
  ASSERT_EQ(driver->SetNextLogicalName(&context, L"Alias"), 1);
  std::atomic<bool> done{false};
  // This thread holds the lock and leaves error 8 on the driver as a marker. A close that reset
  // the error before waiting for the lock would wipe it out.
  m_gstDriverCriticalSection.Lock();
  EXPECT_EQ(driver->bGetProviderList(nullptr), 0);
  std::thread other([&] {
    driver->bCloseContext(&context);
    done = true;
  });
  // The pause gives the other thread time to reach the lock. If that thread starts late the checks
  // still hold, so a slow machine cannot make the test fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(done);
  EXPECT_EQ(driver->piGetLastError()->dwGetErrorId(), 8u) << "reset by a thread that does not hold the lock";
  // The unlock has to come before the join: the other thread is waiting for this lock, and joining
  // it first would block both for good.
  m_gstDriverCriticalSection.Unlock();
  other.join();
  EXPECT_EQ(driver->dwGetNumContext(), 0u);
  if (!existed) m_gstDriverCriticalSection.Destroy();
}

TEST_F(GvDriverRegistryTest, ContextsOfDifferentNumbersAreApart) {
  // 0x100000005 is 4294967301, and its low 32 bits are 5. A key cut to 32 bits would give both
  // contexts the same entry.
  ovhost::Context first(0x100000005ull, 1);
  ovhost::Context second(5, 1);
  int created = 0;
  // pclGetContext finds or makes the context, reports through created which of the two happened,
  // and hands the caller a reference either way.
  CGVContext* a = driver->pclGetContext(&first, &created);
  EXPECT_EQ(created, 1);
  CGVContext* b = driver->pclGetContext(&second, &created);
  EXPECT_EQ(created, 1);
  EXPECT_NE(a, b);
  EXPECT_EQ(driver->pclGetContext(&first, &created), a);
  EXPECT_EQ(created, 0);
  // The first context was fetched twice, so its count is 3 with the registry's. This release gives
  // back one lookup and also the registry's reference, which leaves 1; the answer 0 therefore does
  // not mean that the object is deleted.
  EXPECT_EQ(driver->nReleaseContext(&first, a), 0) << "no data access: it leaves the registry";
  EXPECT_EQ(driver->pclFindContext(&first), nullptr);
  EXPECT_EQ(driver->dwGetNumContext(), 1u);
  EXPECT_EQ(a->nGetRefCount(), 1) << "the first lookup's reference is still the caller's";
  // The context is no longer registered, but the remaining lookup reference can still be released
  // through the same call.
  EXPECT_EQ(driver->nReleaseContext(&first, a), 0);
  EXPECT_EQ(driver->nReleaseContext(&second, b), 0);
  EXPECT_EQ(driver->dwGetNumContext(), 0u);
}

// A context straight from pclAllocContext has no reference yet: one AddRef followed by one
// nRelease already answers 0. Its number stays UINT64_MAX as long as it is not registered.
TEST_F(GvDriverRegistryTest, NewContextStartsUnregistered) {
  CGVContext* context = driver->pclAllocContext();
  context->AddRef();
  EXPECT_EQ(context->dwGetContextID(), UINT64_MAX);
  EXPECT_EQ(static_cast<int>(context->eGetDefaultMode()), 1);
  EXPECT_STREQ(context->pszGetNextLogicalName(), L"");
  EXPECT_NE(context->pclGetError(), nullptr);
  // No table of that name was set up in this context, yet the call succeeds and still changes the
  // default mode.
  EXPECT_EQ(context->bZMode(L"nothing", static_cast<_eGV_ZMODE>(3)), 1);
  EXPECT_EQ(static_cast<int>(context->eGetDefaultMode()), 3) << "the mode becomes the default in every case";
  EXPECT_EQ(context->nRelease(), 0);
}

// ---- Reports, keys and labels ----

TEST_F(GvDriverRegistryTest, UnavailableOperationsAddUserError8WithoutClearingEarlierErrors) {
  EXPECT_EQ(driver->bGetProviderList(nullptr), 0);
  // Every report goes to this same object, so the pointer is taken once and shows the later
  // reports as well.
  IGVError* error = driver->piGetLastError();
  EXPECT_EQ(error->dwGetErrorId(), 8u);
  EXPECT_EQ(error->eGetErrorType(), GV_ERRORTYPE_NOTSUPPORTED);
  // The second failure adds its report to the first instead of replacing it, so the dump below
  // must contain both texts.
  EXPECT_EQ(driver->bFiltreAuto(nullptr, &host, 0, L"Orders", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(error->dwGetErrorId(), 8u);
  const std::wstring dump = error->pszGetError();
  EXPECT_NE(dump.find(L"IERIREZEZ=5.6"), std::wstring::npos) << "the first report stays";
  EXPECT_NE(dump.find(L"IERIREZEZ=5.7"), std::wstring::npos);
  // These calls accept null arguments and answer 1, while bCopyContext answers 0.
  EXPECT_EQ(driver->bSetQueryParameters(nullptr, &host, nullptr), 1);
  EXPECT_EQ(driver->bValidConnection(&host), 1);
  EXPECT_EQ(driver->bSetVMAndRerAdav(nullptr, nullptr), 1);
  EXPECT_EQ(driver->bSetZB(nullptr), 1);
  EXPECT_EQ(driver->bCopyContext(nullptr, nullptr, nullptr, 0), 0);
}

// The connection is only looked up. When it is missing, the error carries the connection name from
// the host's description, so the message tells which one was meant.
TEST_F(GvDriverRegistryTest, DiagnoseOfAnUnknownConnectionNamesIt) {
  EXPECT_EQ(driver->bZConnexionDiagnose(nullptr, &host, L"x", 0), 0);
  IGVError* error = driver->piGetLastError();
  EXPECT_EQ(error->dwGetErrorId(), 14u);
  EXPECT_NE(std::wstring(error->pszGetError()).find(L"Stock"), std::wstring::npos);
  EXPECT_EQ(log.made, 0) << "a diagnosis never makes a connection";
}

// One string serves for all the keys, since each build replaces the earlier text. A query key
// starts with the context number, so equal query names in two contexts stay apart; the context's
// second number, 9, does not appear.
TEST_F(GvDriverRegistryTest, TableAndQueryKeys) {
  CTString key;
  EXPECT_EQ(driver->bBuildTableIdentification(&key, L"T", L"I"), 1);
  EXPECT_STREQ(key.pszGet(), L"Table=T;I");
  ovhost::Context context(5, 9);
  EXPECT_EQ(driver->bBuildQueryIdentification(&key, L"Q", L"I", &context), 1);
  EXPECT_STREQ(key.pszGet(), L"CTX=5;Table=Q;I");
  ovhost::Context wide(0x100000005ull, 9);
  driver->bBuildQueryIdentification(&key, L"Q", L"I", &wide);
  EXPECT_STREQ(key.pszGet(), L"CTX=4294967301;Table=Q;I") << "the whole context number";
  // The number in a generated name is the index plus 1000: 0 gives Expr1000 and 25 gives Expr1025.
  CGVDriver::g_GenerateItemName(&key, 0);
  EXPECT_STREQ(key.pszGet(), L"Expr1000");
  CGVDriver::g_GenerateItemName(&key, 25);
  EXPECT_STREQ(key.pszGet(), L"Expr1025");
}

// Before InitQueryDumpRessources runs, a label reads as an empty string, not as null.
TEST_F(GvDriverRegistryTest, DumpLabelsAreLoadedOnceAndEndWithASpace) {
  EXPECT_STREQ(driver->pszGetDumpLabel(GV_DUMPLABEL_QUERYTEXT), L"");
  driver->InitQueryDumpRessources();
  for (int i = 0; i < GV_DUMPLABEL_COUNT; ++i) {
    const std::wstring label = driver->pszGetDumpLabel(static_cast<eGVDUMPLABEL>(i));
    // Two characters are the least a loaded label can have: one of text and the closing space that
    // separates it from what follows.
    ASSERT_GE(label.size(), 2u) << i;
    EXPECT_EQ(label.back(), L' ') << i;
  }
  const wchar_t* first = driver->pszGetDumpLabel(GV_DUMPLABEL_QUERYTEXT);
  driver->InitQueryDumpRessources();
  // The pointers are compared, not the texts, so loading an equal text into new storage would also
  // be noticed.
  EXPECT_EQ(driver->pszGetDumpLabel(GV_DUMPLABEL_QUERYTEXT), first) << "not loaded again";
  CTString dump;
  // The last argument limits the length of the dump. Minus one converted to unsigned long is the
  // largest value, so nothing is cut.
  driver->bGetQueryDump(&dump, L"SELECT 1", nullptr, static_cast<unsigned long>(-1));
  EXPECT_EQ(std::wstring(dump.pszGet()), std::wstring(first) + L"SELECT 1\r\n");
  // The limit counts the whole dump with its label, so 4 leaves exactly four characters.
  driver->bGetQueryDump(&dump, L"SELECT 1", nullptr, 4);
  EXPECT_EQ(dump.nTaille(), 4);
  // A limit of 0 gives an empty dump; it does not mean unlimited.
  driver->bGetQueryDump(&dump, L"SELECT 1", nullptr, 0);
  EXPECT_EQ(dump.nTaille(), 0);
}

// Each new driver takes over s_pclDriver. When the current one is deleted the pointer becomes null
// and does not fall back to the older driver, although that one still works.
TEST_F(GvDriverRegistryTest, LaterDriverBecomesTheCurrentOne) {
  IGVDriver* second = piQueryInterface(0);
  EXPECT_EQ(s_pclDriver, second);
  EXPECT_NE(static_cast<IGVDriver*>(driver), second);
  EXPECT_EQ(static_cast<CGVDriver*>(second)->llGetRowLimit(), 100) << "the MariaDB driver's row limit";
  EXPECT_EQ(driver->llGetRowLimit(), -1);
  EXPECT_EQ(second->nExternalRelease(), 0);
  EXPECT_EQ(s_pclDriver, nullptr) << "the deleted driver is no longer current";
  EXPECT_NE(driver->piGetLastError(), nullptr) << "the first driver lives on";
}

}  // namespace

namespace {

// An open transaction keeps the connection in use, so the host's close gives up the open reference
// and the real close happens within the commit or roll back.
TEST_F(GvDriverRegistryTest, AHostCloseWaitsForTheEndOfAnOpenTransaction) {
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "roll back");
    // The log adds up over both rounds, so each round compares with the number of closes at its
    // own start.
    const int closes = log.closes;
    ASSERT_EQ(driver->bOpenConnection(&host), 1);
    ASSERT_EQ(driver->bTransactionBegin(&host, L"T"), 1);
    EXPECT_EQ(driver->bCloseConnection(&host), 1);
    EXPECT_EQ(log.closes, closes) << "no close while the transaction is open";
    ASSERT_NE(Registered(host), nullptr);
    // The commit gives the name in another case than the begin, and the roll back gives none; both
    // still end the transaction.
    EXPECT_EQ(commit ? driver->bTransactionCommit(&host, L"t") : driver->bTransactionRollBack(&host, nullptr), 1);
    EXPECT_EQ(log.closes, closes + 1) << "the end of the transaction lets the close happen";
    EXPECT_EQ(Registered(host), nullptr);
  }
  // Two rounds on separate connections give four statements in order. A second roll back sent by
  // the delayed close would show up here.
  const std::vector<std::wstring> expected = {L"BEGIN", L"COMMIT", L"BEGIN", L"ROLLBACK"};
  EXPECT_EQ(log.sent, expected);
}

TEST_F(GvDriverRegistryTest, TransactionsOnAnUnknownConnectionAreErrors) {
  EXPECT_EQ(driver->bTransactionCommit(&host, L"T"), 0);
  EXPECT_EQ(static_cast<CGVError*>(driver->piGetLastError())->nGetUserErrorCode(),
            kUserErrorUnknownConnection);
  EXPECT_EQ(driver->bTransactionRollBack(&host, L"T"), 0);
  EXPECT_EQ(static_cast<CGVError*>(driver->piGetLastError())->nGetUserErrorCode(),
            kUserErrorUnknownConnection);
  EXPECT_EQ(log.made, 0) << "a commit or roll back never makes a connection";
}

// A begin opens the connection itself when the host has not done so. If that fails, the new entry
// is removed again and BEGIN is not sent.
TEST_F(GvDriverRegistryTest, ABeginThatCannotOpenLeavesNoConnection) {
  log.openSucceeds = false;
  EXPECT_EQ(driver->bTransactionBegin(&host, L"T"), 0);
  EXPECT_EQ(driver->dwGetNumConnection(), 0u);
  EXPECT_TRUE(log.sent.empty());
}

}  // namespace
