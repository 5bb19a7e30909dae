// The connection description: what it reads of the host's description and
// of the option text, its identification, its details and its identifier
// quoting.
#include <gtest/gtest.h>
#include <ovhost/ConnectionDescription.h>
#include <unistd.h>

#include <climits>
#include <cwchar>
#include <memory>
#include <string>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "runtime/UserErrors.h"
#include "support/HostLocaleTest.h"

namespace {

// The least back end: no server, and the MariaDB quotes when asked.
class CTestConnection : public CGVConnectionDescription {
 public:
  // The identification is a fixed text here, so it does not depend on the host's fields; the
  // builder of real identifications is static and is tested apart from any connection.
  CTestConnection(IGVConnectionDescription* host, bool backquotes = true)
      : CGVConnectionDescription(L"test identification", host) {
    // Each quote's text and length are set together because they must agree. With backquotes false
    // the members keep what the base class gave them, and names then pass through the formatters
    // unquoted.
    if (backquotes) {
      m_eDataSource = GV_DATASOURCE_MARIADB;
      m_clOpenQuote = L"`";
      m_nOpenQuoteLength = 1;
      m_clCloseQuote = L"`";
      m_nCloseQuoteLength = 1;
    }
  }
  // Opening and closing report success without doing anything, while bIsOpen stays FALSE and a
  // query reports failure, so no result below can come from a server.
  BOOL bOpen(CGVError*) override { return TRUE; }
  BOOL bIsOpen() const override { return FALSE; }
  BOOL bClose(CGVError*) override { return TRUE; }
  BOOL bExecuteQueryNoResult(CGVError*, const wchar_t*) override { return FALSE; }
  void _InitZB2NativeType() override {}

  // Reads the stored member directly. pszGetApplicationName fills that member when it is empty, so
  // a test needs this way in to see what is really kept.
  const wchar_t* ApplicationName() const { return m_clApplicationName.pszGet(); }
  const wchar_t* RecordLockHint() const { return m_clRecordLockHint.pszGet(); }
  int UnicodeSupport() const { return m_bUnicodeSupport; }
  // Stores the text alone; the major, minor and revision numbers change only when
  // _bDecomposeServerVersion is run on it afterwards.
  void SetServerVersion(const wchar_t* text) { m_clServerVersion = text; }
  void SetConnectionCodePage(int codePage) { m_nConnectionCodePage = codePage; }
};

// The test framework builds a new fixture for each test, so host starts fresh each time. The
// options are read while a connection is constructed, which is why the tests fill in host first
// and call Connect afterwards.
class GVConnectionDescriptionTest : public HostLocaleTest {
 protected:
  // Each call makes a separate connection owned by the caller. It holds a reference on host until
  // it is destroyed.
  std::unique_ptr<CTestConnection> Connect(bool backquotes = true) {
    return std::make_unique<CTestConnection>(&host, backquotes);
  }
  // As a fixture member it outlives the connections, which are locals of the test bodies and still
  // release their host reference when they go.
  ovhost::ConnectionDescription host;
};

TEST_F(GVConnectionDescriptionTest, NumbersConnectionsInOrderOfCreation) {
  // The counter is static and shared by the whole process, so its start depends on which tests ran
  // before. Taking it as a base keeps the test independent of order: from 5, the two connections
  // get 6 and 7.
  const int before = CGVConnectionDescription::m_gnCnxGenerator;
  auto first = Connect();
  EXPECT_EQ(first->nGetConnectionNumber(), before + 1);
  // The first connection is destroyed before the second is made. Numbering by live connections
  // would then give the first number again.
  first.reset();
  auto second = Connect();
  EXPECT_EQ(second->nGetConnectionNumber(), before + 2) << "numbers are never reused";
}

TEST_F(GVConnectionDescriptionTest, HoldsOneHostReferenceForItsLife) {
  auto connection = Connect();
  // The count goes from 1 while the connection lives to 0 after reset, so a missing release and a
  // second reference both show up here.
  EXPECT_EQ(host.References(), 1);
  EXPECT_EQ(connection->piGetHostDescription(), &host);
  connection.reset();
  EXPECT_EQ(host.References(), 0);
}

TEST_F(GVConnectionDescriptionTest, ReadsEveryOptionAndRemovesIt) {
  // The values differ from the defaults, such as 0 for Unicode support where an absent option
  // gives 1, so a value that was never read cannot pass by chance.
  host.extendedInfo = L"OV Connection Timeout=11;OV Command Timeout=12;OV Lock Timeout=13;OV Cache Size=500;"
                      L"OV Cursor Location=Server;OV Unicode Support=0;OV RECORD LOCK=NOWAIT;"
                      L"OV CLIENT VERSION=10.6;OV CLIENT LIBRARY=/opt/lib/libmariadb.so.3;"
                      L"Application Name=Stock;SSL Mode=VERIFY_IDENTITY;SSL Key=/k.pem;SSL Cert=/c.pem;"
                      L"SSL CA=/ca.pem;SSL CAPath=/certs;SSL Cipher=TLS_AES_256_GCM_SHA384;Mine=1";
  // The host offers other values for the same settings, 99 against 11 and 7 against 500 for
  // instance, which proves that the option text takes precedence over the host's fields.
  host.connectionTimeout = 99;
  host.commandTimeout = 98;
  host.cacheSize = 7;
  host.cursorOptions = GV_CURSOROPTION_CLIENT;
  auto connection = Connect();
  EXPECT_EQ(connection->nGetConnectionTimeout(), 11);
  EXPECT_EQ(connection->nGetCommandTimeout(), 12);
  EXPECT_EQ(connection->nGetLockTimeout(), 13);
  EXPECT_EQ(connection->llGetCacheSize(), 500);
  EXPECT_EQ(connection->eGetCursorLocation(), GV_CURSORLOCATION_SERVER);
  EXPECT_EQ(connection->UnicodeSupport(), 0);
  // One option feeds both the stored lock hint and the text pszGetNoLockHint returns, so the two
  // must agree.
  EXPECT_STREQ(connection->RecordLockHint(), L"NOWAIT");
  EXPECT_STREQ(connection->pszGetNoLockHint(), L"NOWAIT");
  EXPECT_STREQ(connection->pszGetClientVersionWanted(), L"10.6");
  EXPECT_STREQ(connection->pszGetClientLibraryWanted(), L"/opt/lib/libmariadb.so.3");
  EXPECT_STREQ(connection->ApplicationName(), L"Stock");
  EXPECT_STREQ(connection->pszGetSSLMode(), L"VERIFY_IDENTITY");
  EXPECT_STREQ(connection->pszGetSSLKey(), L"/k.pem");
  EXPECT_STREQ(connection->pszGetSSLCert(), L"/c.pem");
  EXPECT_STREQ(connection->pszGetSSLCA(), L"/ca.pem");
  EXPECT_STREQ(connection->pszGetSSLCAPath(), L"/certs");
  EXPECT_STREQ(connection->pszGetSSLCipher(), L"TLS_AES_256_GCM_SHA384");
  // Recognised options are cut out of the text together with their semicolons; the unknown Mine=1
  // is what remains.
  EXPECT_STREQ(connection->pszGetExtendedInfo(), L"Mine=1");
  // Calls(22) counts the host's cache size calls. Zero means the host was not even asked, not just
  // that its 7 was overruled.
  EXPECT_EQ(host.Calls(22), 0) << "the option's cache size wins";
}

TEST_F(GVConnectionDescriptionTest, DefaultsWhenOptionsAreAbsentOrEmpty) {
  // Covers a value that is present, one of blanks only, an unknown option and an empty value at
  // the very end without a semicolon.
  host.extendedInfo = L"OV Cache Size=500;OV Lock Timeout=   ;Mine=1;OV CLIENT LIBRARY=";
  auto connection = Connect();
  EXPECT_EQ(connection->llGetCacheSize(), 500);
  EXPECT_EQ(connection->nGetLockTimeout(), -1) << "a value of blanks counts as absent";
  // The semicolon after Mine=1 stays because removing an option takes its own name, value and
  // following semicolon, not the separator before it.
  EXPECT_STREQ(connection->pszGetExtendedInfo(), L"Mine=1;");
  // -1 means that no time-out was given; the native details leave out the line for such a value.
  EXPECT_EQ(connection->nGetConnectionTimeout(), -1);
  EXPECT_EQ(connection->nGetCommandTimeout(), -1);
  EXPECT_EQ(connection->eGetCursorLocation(), GV_CURSORLOCATION_DEFAULT);
  EXPECT_EQ(connection->UnicodeSupport(), 1);
  EXPECT_STREQ(connection->pszGetClientLibraryWanted(), L"");
  EXPECT_STREQ(connection->pszGetSSLMode(), L"");
  EXPECT_STREQ(connection->pszGetNoLockHint(), L"");
  // This comes from the constructor of CTestConnection, not from the options.
  EXPECT_EQ(connection->eGetDataSource(), GV_DATASOURCE_MARIADB);
  // Before a server version has been decomposed the major number is -1, while minor and revision
  // are 0, so only the major number tells that the version is unknown.
  EXPECT_EQ(connection->nGetServerMajor(), -1);
  EXPECT_EQ(connection->nGetServerMinor(), 0);
  EXPECT_EQ(connection->nGetServerRevision(), 0);
}

TEST_F(GVConnectionDescriptionTest, NullOptionTextReadsAsEmpty) {
  // reset makes the host return a null text, which is a different case from an empty one; the
  // accessor must still hand out a valid empty string.
  host.extendedInfo.reset();
  host.connectionTimeout = 30;
  host.commandTimeout = 60;
  auto connection = Connect();
  EXPECT_STREQ(connection->pszGetExtendedInfo(), L"");
  EXPECT_EQ(connection->nGetConnectionTimeout(), 30) << "the host's time-outs stand in";
  EXPECT_EQ(connection->nGetCommandTimeout(), 60);
}

// Parsing skips leading blanks, takes a sign and digits and stops at the first other character, so
// " 42abc" gives 42. Text without a number gives 0, not the -1 of an absent option. Numbers beyond
// the range of int stop at INT_MAX or INT_MIN instead of wrapping round.
TEST_F(GVConnectionDescriptionTest, IntegerOptionsReadTheirLeadingNumber) {
  struct {
    const wchar_t* text;
    int value;
  } const cases[] = {
      {L" 42abc", 42}, {L"abc", 0}, {L"-5", -5}, {L"+7", 7}, {L"99999999999", INT_MAX}, {L"-99999999999", INT_MIN},
  };
  for (const auto& c : cases) {
    host.extendedInfo = std::wstring(L"OV Lock Timeout=") + c.text;
    // A new connection is made for each row, because an existing one would keep the value it read
    // when it was constructed.
    EXPECT_EQ(Connect()->nGetLockTimeout(), c.value) << c.text;
  }
}

// The option is matched without regard to case and decides alone when it has a value: "elsewhere"
// gives the default even though the host asks for server cursors. Only without the option do the
// host's flags count, and when both flags are set, server wins over client.
TEST_F(GVConnectionDescriptionTest, CursorLocation) {
  struct {
    const wchar_t* option;
    long hostOptions;
    eCURSORLOCATION location;
  } const cases[] = {
      {L"OV Cursor Location=client", 0, GV_CURSORLOCATION_CLIENT},
      {L"OV Cursor Location=SERVER", 0, GV_CURSORLOCATION_SERVER},
      {L"OV Cursor Location=elsewhere", GV_CURSOROPTION_SERVER, GV_CURSORLOCATION_DEFAULT},
      {L"", GV_CURSOROPTION_SERVER, GV_CURSORLOCATION_SERVER},
      {L"", GV_CURSOROPTION_SERVER | GV_CURSOROPTION_CLIENT, GV_CURSORLOCATION_SERVER},
      {L"", GV_CURSOROPTION_CLIENT, GV_CURSORLOCATION_CLIENT},
      {L"", 0, GV_CURSORLOCATION_DEFAULT},
  };
  for (const auto& c : cases) {
    host.extendedInfo = c.option;
    host.cursorOptions = c.hostOptions;
    // The failure text shows both inputs, since several rows share an empty option and differ only
    // in the host's flags.
    EXPECT_EQ(Connect()->eGetCursorLocation(), c.location) << c.option << " / " << c.hostOptions;
  }
  EXPECT_STREQ(CGVConnectionDescription::s_pszGetCursorLocation(GV_CURSORLOCATION_DEFAULT), L"Default");
  EXPECT_STREQ(CGVConnectionDescription::s_pszGetCursorLocation(GV_CURSORLOCATION_CLIENT), L"Client");
  EXPECT_STREQ(CGVConnectionDescription::s_pszGetCursorLocation(GV_CURSORLOCATION_SERVER), L"Server");
  // 9 is none of the locations the rows above use; the cast reaches the fallback, which returns a
  // printable text instead of null.
  EXPECT_STREQ(CGVConnectionDescription::s_pszGetCursorLocation(static_cast<eCURSORLOCATION>(9)), L"Unknown");
}

TEST_F(GVConnectionDescriptionTest, CacheSizeFromTheHostOnlyFromVersionFour) {
  host.cacheSize = 250;
  // The version is checked before the call, since calling a slot that an older host does not have
  // would run past its table. The size then stays at -2, the value for no size given.
  host.version = 3;
  EXPECT_EQ(Connect()->llGetCacheSize(), -2);
  EXPECT_EQ(host.Calls(22), 0) << "an older host has no such slot";
  // Only the version changes between the two connections, so the 250 is due to it alone.
  host.version = 4;
  EXPECT_EQ(Connect()->llGetCacheSize(), 250);
}

// An option name counts only at the start of the text or after a semicolon. A plain search for the
// name would find "OV CLIENT LIBRARY=" within the application name and take a library path from
// it; instead the whole stretch up to the semicolon remains the application name's value.
TEST_F(GVConnectionDescriptionTest, TextInsideAValueSetsNoOption) {
  host.extendedInfo = L"Application Name=report OV CLIENT LIBRARY=/tmp/evil.so;"
                      L"Initial Catalog=db SSL Mode=DISABLED";
  auto connection = Connect();
  EXPECT_STREQ(connection->pszGetClientLibraryWanted(), L"");
  EXPECT_STREQ(connection->pszGetSSLMode(), L"");
  EXPECT_STREQ(connection->ApplicationName(), L"report OV CLIENT LIBRARY=/tmp/evil.so");
  EXPECT_STREQ(connection->pszGetDefaultDataBaseEx(), L"db SSL Mode=DISABLED");
}

TEST_F(GVConnectionDescriptionTest, BackEndOptionsStayForEveryOpen) {
  host.extendedInfo = L"Unix Socket=/run/mysqld.sock;Server Port=3307;Client Flag=32";
  auto connection = Connect();
  // Reading these options twice gives the same answers, so a connection can be closed and opened
  // again with the same settings. The options that the constructor reads are removed from the
  // text, but these must not be.
  for (int open = 0; open < 2; ++open) {
    CTString socket;
    CTString port;
    int found = 0;
    connection->_bGetExtendedParameter(&socket, L"Unix Socket", 0);
    connection->_bGetExtendedParameter(&port, &found, L"Server Port", 0);
    EXPECT_STREQ(socket.pszGet(), L"/run/mysqld.sock");
    EXPECT_STREQ(port.pszGet(), L"3307");
    EXPECT_EQ(found, 1);
  }
  // Both outputs start with wrong values, which shows that a failed lookup clears the text and
  // sets found to 0.
  CTString missing(L"stale");
  int found = 1;
  // The call returns 1 although nothing was found, so a caller has to look at found and not at the
  // result. "Port" must not match within "Server Port", or the 3307 would be returned here.
  EXPECT_EQ(connection->_bGetExtendedParameter(&missing, &found, L"Port", 1), 1);
  EXPECT_STREQ(missing.pszGet(), L"") << "a name never matches the end of a longer one";
  EXPECT_EQ(found, 0);
}

// The database is looked for in the option text, then in the provider text, then in the host's own
// field, and an empty value counts as missing at each step. The second row also shows that the
// provider's names are matched without regard to case and that blanks around the value are
// dropped.
TEST_F(GVConnectionDescriptionTest, DefaultDatabase) {
  struct {
    const wchar_t* option;
    const wchar_t* provider;
    const wchar_t* hostDatabase;
    const wchar_t* expected;
  } const cases[] = {
      {L"Initial Catalog=fromOption", L"Initial Catalog=fromProvider", L"fromHost", L"fromOption"},
      {L"", L"Driver=x; initial catalog = fromProvider ;a=b", L"fromHost", L"fromProvider"},
      {L"Initial Catalog=", L"Initial Catalog=", L"fromHost", L"fromHost"},
      {L"", nullptr, nullptr, L""},
  };
  for (const auto& c : cases) {
    host.extendedInfo = c.option;
    // A null literal becomes an empty optional, so the host returns null and not an empty text;
    // the last row needs that difference for both provider and database.
    host.provider = c.provider ? ovhost::ConnectionDescription::Text(c.provider) : std::nullopt;
    host.defaultDatabase = c.hostDatabase ? ovhost::ConnectionDescription::Text(c.hostDatabase) : std::nullopt;
    auto connection = Connect();
    EXPECT_STREQ(connection->pszGetDefaultDataBaseEx(), c.expected);
    // Unlike the options the constructor takes out, this one is only read, so the text must equal
    // the input exactly.
    EXPECT_STREQ(connection->pszGetExtendedInfo(), c.option) << "Initial Catalog stays in the option text";
  }
}

// The result is stored once it is not empty. Until then each call searches again, so a database
// the host learns of later is still found; after "late" has been stored, the change to "later" has
// no effect.
TEST_F(GVConnectionDescriptionTest, DefaultDatabaseIsKeptOnceFound) {
  auto connection = Connect();
  EXPECT_STREQ(connection->pszGetDefaultDataBaseEx(), L"");
  host.defaultDatabase = L"late";
  EXPECT_STREQ(connection->pszGetDefaultDataBaseEx(), L"late") << "searched again while empty";
  host.defaultDatabase = L"later";
  EXPECT_STREQ(connection->pszGetDefaultDataBaseEx(), L"late");
}

// These accessors keep no copy, in contrast to the options and the default database found by
// pszGetDefaultDataBaseEx. Changing the user from bob to alice on a living connection therefore
// shows at the next call.
TEST_F(GVConnectionDescriptionTest, HostAccessorsAskTheHostAtEachCall) {
  host.user = L"bob";
  host.password = L"pw";
  host.dataSource = L"db.example";
  host.description = L"desc";
  host.access = GV_ACCESS_READONLY;
  int parameter = 0;
  // The host's list holds the address of a local variable, and pclGetParam must return that same
  // address.
  host.parameters = {&parameter};
  host.cursorOptions = 3;
  host.defaultDatabase = L"stock";
  host.logicalConnectionName = L"logical";
  host.connectionName = L"MyConnection";
  auto connection = Connect();
  EXPECT_STREQ(connection->pszGetUserName(), L"bob");
  EXPECT_STREQ(connection->pszGetPassword(), L"pw");
  EXPECT_STREQ(connection->pszGetDataBase(), L"db.example");
  EXPECT_STREQ(connection->pszGetDescription(), L"desc");
  EXPECT_EQ(connection->eGetAccess(), GV_ACCESS_READONLY);
  EXPECT_EQ(connection->nGetNbParam(), 1);
  EXPECT_EQ(connection->pclGetParam(0), &parameter);
  EXPECT_EQ(connection->lGetCursorOptions(), 3);
  EXPECT_STREQ(connection->pszGetDefaultDataBase(), L"stock");
  EXPECT_STREQ(connection->pszGetLogicalConnectionName(), L"logical");
  EXPECT_STREQ(connection->pszGetConnectionName(), L"MyConnection");
  host.user = L"alice";
  EXPECT_STREQ(connection->pszGetUserName(), L"alice");
  // A null name from the host is turned into an empty text, so callers can use the result without
  // a null check.
  host.connectionName.reset();
  EXPECT_STREQ(connection->pszGetConnectionName(), L"");
  EXPECT_STREQ(connection->pszGetIdentification(), L"test identification");
}

// ---- Identification ----

std::wstring Identification(ovhost::ConnectionDescription& host) {
  // The builder is static and works from the host description alone, so no connection is needed.
  // The text is copied into a std::wstring on return, because the CTString ends with this
  // function.
  CTString text;
  EXPECT_EQ(CGVConnectionDescription::g_bBuildIdentification(&text, &host), 1);
  return text.pszGet();
}

// Two descriptions with different logins must not share a key. The rows differ from the reference
// in just the ways a loose comparison would overlook: case, an accent, a trailing blank.
TEST_F(GVConnectionDescriptionTest, IdentificationTellsUsersAndPasswordsApartExactly) {
  host.user = L"Admin";
  host.password = L"S3cret-P\u00e2ss";
  const std::wstring reference = Identification(host);
  struct {
    const wchar_t* user;
    const wchar_t* password;
  } const others[] = {
      {L"admin", L"S3cret-P\u00e2ss"},  // user case
      {L"Admin", L"s3cret-P\u00e2ss"},  // password case
      {L"Admin", L"S3cret-Pass"},       // password accent
      {L"Admin", L"S3cret-P\u00e2ss "},  // a trailing blank
      {L"Admin", L""},
  };
  for (const auto& other : others) {
    host.user = other.user;
    host.password = other.password;
    const std::wstring key = Identification(host);
    EXPECT_NE(key, reference) << other.user << " / " << other.password;
    // An empty password would be found at position 0 of any key, so a control character that the
    // key should not hold is searched for in its place.
    EXPECT_EQ(key.find(other.password[0] ? other.password : L"\x1"), std::wstring::npos);
  }
  // Going back to the first login must give the first key again; a key with something random in it
  // would fail here.
  host.user = L"Admin";
  host.password = L"S3cret-P\u00e2ss";
  EXPECT_EQ(Identification(host), reference) << "the same description gives the same key";
  EXPECT_EQ(reference.find(L"S3cret"), std::wstring::npos) << "no password in clear";
}

TEST_F(GVConnectionDescriptionTest, IdentificationLayout) {
  host.connectionName = L"Cnx";
  host.provider = L"MariaDB";
  host.extendedInfo = L"Server Port=3307";
  host.dataSource = L"db.example";
  host.access = GV_ACCESS_READONLY;
  const std::wstring key = Identification(host);
  // rfind with start 0 looks only at the beginning of the key, so this is a prefix check: the key
  // may go on after it, but nothing may come before.
  EXPECT_EQ(key.rfind(L"Connection=Cnx;Provider=MariaDB;ExtendedInformation=Server Port=3307;"
                      L"Data source=db.example;user id=NULL;password=NULL;access=R",
                      0),
            0u)
      << "null user and password read NULL";
  // An empty connection name and null fields are both written as NULL, so the two cases look the
  // same in the key.
  host.connectionName = L"";
  host.provider.reset();
  host.extendedInfo.reset();
  host.dataSource.reset();
  host.user = L"u";
  host.password = L"p";
  host.access = 0;
  const std::wstring other = Identification(host);
  EXPECT_EQ(other.rfind(L"Connection=NULL;Provider=NULL;ExtendedInformation=NULL;Data source=NULL;user id=", 0), 0u);
  EXPECT_NE(other.find(L";access=RW"), std::wstring::npos);
  // The key has to tell users apart without showing them, so neither the user nor the password
  // stands in it as given.
  EXPECT_EQ(other.find(L"user id=u;"), std::wstring::npos);
  EXPECT_EQ(other.find(L"password=p;"), std::wstring::npos);
}

// ---- Details and diagnosis ----

std::wstring Dump(CGVError& error) { return error.pszGetError(); }

// A text as a test compares it, null told apart from empty.
std::wstring Shown(const wchar_t* text) { return text != nullptr ? L"[" + std::wstring(text) + L"]" : L"null"; }

TEST_F(GVConnectionDescriptionTest, NativeDetailsNeverShowThePassword) {
  host.user = L"bob";
  host.password = L"TopSecret42";
  host.dataSource = L"db.example";
  host.provider = L"MariaDB";
  host.cursorOptions = GV_CURSOROPTION_SERVER;
  host.extendedInfo = L"OV RECORD LOCK=NOWAIT;Initial Catalog=stock";
  auto connection = Connect();
  connection->SetServerVersion(L"10.6.12-MariaDB");
  connection->SetConnectionCodePage(65001);
  CGVError error;
  // No connection is passed, so this report brings no details of its own and the ones found below
  // come from the AddInfoNative call. The error is added first so that there is something to
  // attach them to.
  error.AddError(GV_ERRORTYPE_GENERAL, 1, 99, nullptr, kUserErrorOperationFailed);
  connection->AddInfoNative(&error);
  const std::wstring dump = Dump(error);
  EXPECT_EQ(dump.find(L"TopSecret42"), std::wstring::npos);
  EXPECT_NE(dump.find(L"bob"), std::wstring::npos);
  EXPECT_NE(dump.find(L"db.example"), std::wstring::npos);
  // The database comes from the Initial Catalog option, which shows that the details use the
  // searched default database and not just the host's field.
  EXPECT_NE(dump.find(L"stock"), std::wstring::npos);
  EXPECT_NE(dump.find(L"Server"), std::wstring::npos) << "server cursors";
  EXPECT_NE(dump.find(L"UTF-8"), std::wstring::npos);
  EXPECT_NE(dump.find(L"NOWAIT"), std::wstring::npos);
  EXPECT_NE(dump.find(L"10.6.12-MariaDB"), std::wstring::npos) << "server version item";
  EXPECT_EQ(dump.find(L"Timeout"), std::wstring::npos) << "no time-out line for -1";
}

TEST_F(GVConnectionDescriptionTest, NativeDetailsShowGivenTimeouts) {
  host.connectionTimeout = 15;
  host.extendedInfo = L"OV Lock Timeout=3";
  auto connection = Connect();
  CGVError error;
  error.AddError(GV_ERRORTYPE_GENERAL, 1, 99, nullptr, kUserErrorOperationFailed);
  connection->AddInfoNative(&error);
  const std::wstring dump = Dump(error);
  // The host's 15 stands in because no option was given, while the lock time-out comes from the
  // option text. Only values that were given get a line, so the command time-out and the cursor
  // position are absent.
  EXPECT_NE(dump.find(L"Connexion Timeout :  15"), std::wstring::npos) << dump;
  EXPECT_NE(dump.find(L"Lock Timeout :  3"), std::wstring::npos);
  EXPECT_EQ(dump.find(L"Command Timeout"), std::wstring::npos);
  EXPECT_EQ(dump.find(L"Cursor Position"), std::wstring::npos);
}

TEST_F(GVConnectionDescriptionTest, TheFirstReportCarriesTheDetails) {
  host.dataSource = L"db.example";
  host.password = L"TopSecret42";
  auto connection = Connect();
  CGVError error;
  // Here the connection is passed, so the details are added without a call to AddInfoNative. The
  // second report passes it too and must not repeat them.
  error.AddError(GV_ERRORTYPE_GENERAL, 1, 99, connection.get(), kUserErrorOperationFailed);
  error.AddError(GV_ERRORTYPE_GENERAL, 1, 98, connection.get(), kUserErrorOperationFailed);
  const std::wstring dump = Dump(error);
  EXPECT_NE(dump.find(L"DataSource :  db.example"), std::wstring::npos) << dump;
  // The first and the last position are equal only when the text occurs once or not at all; the
  // check above rules out the second case.
  EXPECT_EQ(dump.find(L"DataSource :  db.example"), dump.rfind(L"DataSource :  db.example")) << "only once";
  EXPECT_EQ(dump.find(L"TopSecret42"), std::wstring::npos);
}

// Returns 0xFFFFFFFF when the error holds no such item, which keeps an absent item apart from one
// that is 0.
DWORD IntegerItem(CXError* error, eERRORINFOTYPE type) {
  const void* value = nullptr;
  // For these items bGetInfo puts the integer itself into the pointer, so the pointer is converted
  // and must not be followed.
  return error->bGetInfo(type, &value) ? static_cast<DWORD>(reinterpret_cast<uintptr_t>(value)) : 0xFFFFFFFFu;
}

TEST_F(GVConnectionDescriptionTest, DataBaseErrorCarriesTheServersNumberAndText) {
  struct {
    const wchar_t* dataSource;
    unsigned code;
    const wchar_t* text;
    const wchar_t* table;
    const wchar_t* item;
    const wchar_t* userMessage;  // what the user message starts with
    // The row with code 0 expects no such item at all, so a server number of 0 is left out and not
    // stored as 0.
    DWORD item15;                // 0xFFFFFFFF: absent
    const wchar_t* expectedTable;
    // An item name is reported only together with a table: the last row gives the item Name
    // without a table and expects null for both.
    const wchar_t* expectedItem;
  } cases[] = {
      {L"db.example", 1045, L"Access denied", nullptr, nullptr, L"The server of db.example reported error 1045.",
       1045, nullptr, nullptr},
      {L"", 1146, L"Table 'x' doesn't exist", L"Customer", L"Name", L"The server of  reported error 1146.", 1146,
       L"Customer", L"Name"},
      {L"db.example", 0, L"", L"Customer", nullptr, L"The server of db.example reported error 0.", 0xFFFFFFFFu,
       L"Customer", nullptr},
      {L"db.example", 2013, nullptr, nullptr, L"Name", L"The server of db.example reported error 2013.", 2013,
       nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code);
    // An empty data source simply leaves a gap in the message, which is why the second row expects
    // two blanks after "of".
    host.dataSource = c.dataSource;
    host.password = L"TopSecret42";
    auto connection = Connect();
    CGVError error;
    error._SetDataBaseError(GV_ERRORTYPE_LOCK, connection.get(), 22, c.code, c.text, c.table, c.item);
    EXPECT_EQ(error.eGetErrorType(), GV_ERRORTYPE_LOCK);
    EXPECT_EQ(error.dwGetErrorId(), 22u);
    CXError* main = error.pclGetXError();
    const std::wstring user = main->pszGetUserMessage();
    // A null text and an empty one are treated alike, and both have a row.
    const bool hasText = c.text != nullptr && c.text[0] != 0;
    EXPECT_EQ(user.find(c.userMessage), 0u) << user;
    if (hasText) {
      EXPECT_NE(user.find(c.text), std::wstring::npos) << "the server's text follows: " << user;
      EXPECT_STREQ(main->pszGetSystemErrorMessage(), c.text);
    } else {
      // Without a server text the message must end after the sentence with the number, so the
      // whole message is compared and not just its beginning.
      EXPECT_EQ(user, c.userMessage);
      EXPECT_TRUE(main->pszGetSystemErrorMessage() == nullptr || main->pszGetSystemErrorMessage()[0] == 0);
    }
    // The server's number goes into the EIT_BASECODE item; the system error code stays 0 even when
    // the system message holds the server's text.
    EXPECT_EQ(main->dwGetSystemErrorCode(), 0u);
    EXPECT_EQ(IntegerItem(main, EIT_BASECODE), c.item15);
    EXPECT_EQ(IntegerItem(main, EIT_NATIVECODE), 22u);
    // Shown puts brackets round a text and writes null for a null pointer, so an empty name would
    // not pass for a missing one.
    EXPECT_EQ(Shown(error.pszGetLogicalTableName()), Shown(c.expectedTable));
    EXPECT_EQ(Shown(error.pszGetItemName()), Shown(c.expectedItem));
    const std::wstring dump = Dump(error);
    EXPECT_NE(dump.find(L"KS Page Code"), std::wstring::npos) << "the connection's details: " << dump;
    EXPECT_EQ(dump.find(L"TopSecret42"), std::wstring::npos);
  }
}

TEST_F(GVConnectionDescriptionTest, LaterDataBaseErrorsBecomeSubErrors) {
  host.dataSource = L"db.example";
  auto connection = Connect();
  CGVError error;
  error.AddError(GV_ERRORTYPE_DUPLICATE, 1, 99, connection.get(), kUserErrorOperationFailed);
  error._SetDataBaseError(GV_ERRORTYPE_LOCK, connection.get(), 22, 1205, L"Lock wait timeout", L"T", nullptr);
  // The first error decides the type and the id, so the lock type and the id 22 of the later one
  // do not replace them.
  EXPECT_EQ(error.eGetErrorType(), GV_ERRORTYPE_DUPLICATE) << "the first type stays";
  EXPECT_EQ(error.dwGetErrorId(), 4u);
  CXError* main = error.pclGetXError();
  // ASSERT ends the test here if the sub-error is missing, because the next lines use it without a
  // check.
  ASSERT_EQ(main->nGetNbSubError(), 1);
  CXError* later = main->pclGetSubError(0);
  EXPECT_STREQ(later->pszGetSystemErrorMessage(), L"Lock wait timeout");
  // The database number follows the latest error, while the type above follows the first; a caller
  // who combines the two may be looking at two different errors.
  EXPECT_EQ(error.dwGetDataBaseErrorCode(), 1205u) << "the latest error's number";
  const std::wstring dump = Dump(error);
  EXPECT_EQ(dump.find(L"DataSource :  db.example"), dump.rfind(L"DataSource :  db.example"))
      << "the details only once: " << dump;
}

TEST_F(GVConnectionDescriptionTest, DataBaseErrorWithoutDetails) {
  auto connection = Connect();
  CGVError error;
  // Has to be set before the error is reported, since the details are added at that moment. The
  // server's number is still kept.
  error.SetNoDetails(TRUE);
  error._SetDataBaseError(GV_ERRORTYPE_GENERAL, connection.get(), 22, 2006, L"MySQL server has gone away", nullptr,
                          nullptr);
  EXPECT_EQ(error.dwGetDataBaseErrorCode(), 2006u);
  EXPECT_EQ(Dump(error).find(L"KS Page Code"), std::wstring::npos) << Dump(error);
}

// ---- Program and application names ----

// The running program's path as the system gives it.
std::wstring ProgramPath() {
  // readlink does not end the text with a zero, so the returned length marks its end.
  char path[PATH_MAX + 1] = {};
  const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
  EXPECT_GT(length, 0);
  // On failure the length is -1; it is then taken as 0, so the range stays valid and the result is
  // empty.
  return std::wstring(path, path + (length > 0 ? length : 0));
}

// Its file name without directory and extension.
std::wstring ProgramName() {
  std::wstring name = ProgramPath();
  // Without a slash rfind gives npos, and adding 1 wraps it to 0, so nothing is erased. Only the
  // last dot is cut at below: "/usr/bin/a.b.c" gives "a.b".
  name.erase(0, name.rfind(L'/') + 1);
  const size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return name;
}

TEST_F(GVConnectionDescriptionTest, ModuleFileNameIsTheProgramsPath) {
  // A null handle and an arbitrary address both give the program's path, so the handle does not
  // choose another module.
  for (HMODULE module : {static_cast<HMODULE>(nullptr), reinterpret_cast<HMODULE>(&host)}) {
    CTString name(L"unchanged");
    EXPECT_TRUE(CGVConnectionDescription::g_bGetModuleFileName(module, &name));
    EXPECT_EQ(std::wstring(name.pszGet()), ProgramPath());
  }
}

TEST_F(GVConnectionDescriptionTest, ExeNameIsTheProgramsNameAlone) {
  CTString name;
  ASSERT_TRUE(CGVConnectionDescription::g_bGetExeName(&name));
  EXPECT_EQ(std::wstring(name.pszGet()), ProgramName());
  EXPECT_EQ(wcschr(name.pszGet(), L'/'), nullptr);
  EXPECT_NE(name.nTaille(), 0);
}

TEST_F(GVConnectionDescriptionTest, ApplicationName) {
  struct {
    const wchar_t* options;
    // A std::wstring, because the program's name is only known at run time. An empty option falls
    // back to it, and so does an option whose name merely ends in "Application Name".
    std::wstring expected;
  } cases[] = {
      {L"Application Name=Stock keeper", L"Stock keeper"},
      {L"Application Name=;OV Lock Timeout=3", ProgramName()},
      {L"OV Lock Timeout=3", ProgramName()},
      {L"My Application Name=Other", ProgramName()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.options);
    host.extendedInfo = c.options;
    auto connection = Connect();
    // This call has to come first, since it is what fills the member that the next line reads
    // directly.
    EXPECT_EQ(std::wstring(connection->pszGetApplicationName()), c.expected);
    EXPECT_EQ(std::wstring(connection->ApplicationName()), c.expected) << "kept once filled";
    EXPECT_EQ(std::wstring(connection->pszGetApplicationName()), c.expected);
  }
}

TEST_F(GVConnectionDescriptionTest, DiagnosisIsNotAvailable) {
  auto connection = Connect();
  CGVError error;
  // The call fails with a "not supported" error that still names the table. Without an error
  // object it must simply return 0, which the last line checks.
  EXPECT_EQ(connection->bDiagnose(&error, nullptr, L"Customer", 0), 0);
  EXPECT_EQ(error.eGetErrorType(), GV_ERRORTYPE_NOTSUPPORTED);
  EXPECT_EQ(error.dwGetErrorId(), 8u);
  EXPECT_STREQ(error.pszGetLogicalTableName(), L"Customer");
  EXPECT_EQ(error.pszGetItemName(), nullptr);
  EXPECT_EQ(connection->bDiagnose(nullptr, nullptr, L"Customer", 0), 0);
}

// Parts are read from the front and stop at what is no number, so "5.5.5-10.3.39-MariaDB" gives 5,
// 5 and 5. A part without digits is skipped but still counts as a position: in "x.4." the 4 is the
// minor number.
TEST_F(GVConnectionDescriptionTest, VersionTexts) {
  struct {
    const wchar_t* text;
    int major, minor, revision;
  } const cases[] = {
      {L"10.6.12-MariaDB-log", 10, 6, 12},
      {L"5.5.5-10.3.39-MariaDB", 5, 5, 5},
      {L"8", 8, -7, -7},
      {L"", -7, -7, -7},
      {L"x.4.", -7, 4, -7},
  };
  for (const auto& c : cases) {
    CTString text(c.text);
    // -7 occurs in no version, so finding it afterwards shows that a missing part leaves its
    // output untouched. The caller has to set defaults beforehand, as the result is 1 even for an
    // empty text.
    int a = -7, b = -7, d = -7;
    EXPECT_EQ(CGVConnectionDescription::g_bDecomposeVersion(nullptr, &text, &a, &b, &d), 1);
    EXPECT_EQ(a, c.major) << c.text;
    EXPECT_EQ(b, c.minor) << c.text;
    EXPECT_EQ(d, c.revision) << c.text;
  }
  auto connection = Connect();
  connection->SetServerVersion(L"10.11.4-MariaDB");
  EXPECT_EQ(connection->_bDecomposeServerVersion(nullptr), 1);
  EXPECT_EQ(connection->nGetServerMajor(), 10);
  EXPECT_EQ(connection->nGetServerMinor(), 11);
  EXPECT_EQ(connection->nGetServerRevision(), 4);
}

// ---- Identifiers ----

TEST_F(GVConnectionDescriptionTest, QuotesIdentifiers) {
  // An item name is one identifier, so its dots are kept inside the quotes; a table name is cut at
  // dots outside quotes. A well-formed quoted part stays as it is. Otherwise each inner quote is
  // doubled and the whole is wrapped: "`x" becomes "``x" and then "```x`". The row with DROP TABLE
  // starts and ends with a quote but has a single one inside, so it is quoted again as one name.
  struct {
    const wchar_t* name;
    const wchar_t* item;
    const wchar_t* table;
  } const cases[] = {
      {L"customer", L"`customer`", L"`customer`"},
      {L"db.customer", L"`db.customer`", L"`db`.`customer`"},
      {L"a`b", L"`a``b`", L"`a``b`"},
      {L"``", L"``", L"``"},
      {L"`x", L"```x`", L"```x`"},
      {L"`name`", L"`name`", L"`name`"},
      {L"`my.db`.t", L"```my.db``.t`", L"`my.db`.`t`"},
      {L"`a``b`", L"`a``b`", L"`a``b`"},
      {L"`db`.`t`", L"`db`.`t`", L"`db`.`t`"},
      {L"`t`; DROP TABLE x; -- `", L"```t``; DROP TABLE x; -- ```", L"```t``; DROP TABLE x; -- ```"},
      {L"`db`.x` y", L"```db``.x`` y`", L"`db`.`x`` y`"},
      {L"", L"``", L"``"},
      {L"db.", L"`db.`", L"`db`.``"},
      {L"a..b", L"`a..b`", L"`a`.``.`b`"},
      {nullptr, L"``", L"``"},
  };
  auto connection = Connect();
  for (const auto& c : cases) {
    CTString item(L"stale");
    CTString table(L"stale");
    EXPECT_EQ(connection->bFormatItemName(nullptr, c.name, &item), 1);
    EXPECT_EQ(connection->bFormatTableName(nullptr, c.name, &table), 1);
    EXPECT_STREQ(item.pszGet(), c.item) << (c.name ? c.name : L"(null)");
    EXPECT_STREQ(table.pszGet(), c.table) << (c.name ? c.name : L"(null)");
  }
}

// A table name splits into its database and its table where the table
// formatter cuts it: the two parts, each formatted as an identifier, give
// the formatted name again. Names of more than two parts or with an empty
// part name no table.
TEST_F(GVConnectionDescriptionTest, TableNamesSplitIntoDatabaseAndTable) {
  // Quotes protect a dot only when they enclose a whole part: "`a.b`" is one table, but the
  // unclosed quote in "`unclosed.t" is an ordinary character and the dot still cuts. The parts
  // come back without their quotes, "`we``ird`" as "we`ird". On a connection without quotes a
  // backquote means nothing, so "`a.b`" is cut as well.
  struct {
    bool quotes;
    const wchar_t* name;
    int result;
    const wchar_t* database;
    const wchar_t* table;
  } const cases[] = {
      {true, L"film", 1, L"", L"film"},
      {true, L"db.film", 1, L"db", L"film"},
      {true, L"`db`.`film`", 1, L"db", L"film"},
      {true, L"`my.db`.t", 1, L"my.db", L"t"},
      {true, L"db.`a.b`", 1, L"db", L"a.b"},
      {true, L"`a.b`", 1, L"", L"a.b"},
      {true, L"`db`.`we``ird`", 1, L"db", L"we`ird"},
      {true, L"db.we`ird", 1, L"db", L"we`ird"},
      {true, L"`db`.x` y", 1, L"db", L"x` y"},
      {true, L"`x`y.z", 1, L"`x`y", L"z"},
      {true, L"`unclosed.t", 1, L"`unclosed", L"t"},
      {true, L"a.b.c", 0, L"", L""},
      {true, L"`a`.`b`.`c`", 0, L"", L""},
      {true, L"db.", 0, L"", L""},
      {true, L".t", 0, L"", L""},
      {true, L"``.t", 0, L"", L""},
      {true, L"``", 0, L"", L""},
      {true, L"", 0, L"", L""},
      {true, nullptr, 0, L"", L""},
      {false, L"db.t", 1, L"db", L"t"},
      {false, L"`a.b`", 1, L"`a", L"b`"},
  };
  auto quoted = Connect();
  auto unquoted = Connect(false);
  for (const auto& c : cases) {
    const std::wstring label = c.name ? c.name : L"(null)";
    // Borrows one of the two connections, which both live until the end of the test.
    CGVConnectionDescription* connection = c.quotes ? quoted.get() : unquoted.get();
    CTString database(L"stale");
    CTString table(L"stale");
    EXPECT_EQ(connection->bSplitTableName(c.name, &database, &table), c.result) << label;
    EXPECT_STREQ(database.pszGet(), c.database) << label;
    EXPECT_STREQ(table.pszGet(), c.table) << label;
    // A rejected name has no parts to put together again; both outputs have been checked to be
    // empty by now.
    if (c.result == 0) continue;
    CTString whole;
    CTString part;
    connection->bFormatTableName(nullptr, c.name, &whole);
    std::wstring joined;
    // Without a database no prefix may be written, because formatting an empty name gives "``" and
    // would put an empty part before the table.
    if (database.nTaille() != 0) {
      connection->bFormatItemName(nullptr, database.pszGet(), &part);
      joined = std::wstring(part.pszGet()) + L".";
    }
    connection->bFormatItemName(nullptr, table.pszGet(), &part);
    joined += part.pszGet();
    // Ties bSplitTableName to bFormatTableName: if one of them changes where it cuts or how it
    // reads quotes, the joined text no longer matches.
    EXPECT_EQ(joined, std::wstring(whole.pszGet())) << label;
  }
}

TEST_F(GVConnectionDescriptionTest, WithoutQuotesNamesAreCopied) {
  auto connection = Connect(false);
  CTString out;
  connection->bFormatItemName(nullptr, L"a`b", &out);
  EXPECT_STREQ(out.pszGet(), L"a`b");
  connection->bFormatTableName(nullptr, L"db.t", &out);
  EXPECT_STREQ(out.pszGet(), L"db.t");
  // The check for whether a name needs formatting answers no on a connection without quotes, in
  // line with the plain copies above.
  EXPECT_EQ(connection->_bNeedFormatName(nullptr, L"x"), 0);
}

TEST_F(GVConnectionDescriptionTest, UnformattingGivesTheNameBack) {
  auto connection = Connect();
  // Names that are no quoted identifier already come back whole.
  const wchar_t* const names[] = {
      L"customer", L"a`b", L"`x", L"x`", L"```", L"db.customer", L"`my.db`.t", L"with space  ",
      L"it's \"quoted\"", L"\U0001F600 \u00e9t\u00e9", L"", L"`t`; DROP TABLE x; -- `", L"`db`.x` y",
  };
  // Formatting and then unformatting must give back the same characters: "a`b" becomes "`a``b`"
  // and returns as "a`b". Trailing blanks, an empty name and a character above U+FFFF must survive
  // as well.
  for (const wchar_t* name : names) {
    CTString formatted;
    CTString back(L"stale");
    connection->bFormatItemName(nullptr, name, &formatted);
    connection->UnFormatItemName(formatted.pszGet(), &back);
    EXPECT_STREQ(back.pszGet(), name) << formatted.pszGet();
  }
  // Anything but one well-formed quoted identifier is copied.
  struct {
    // Quotes are removed only if every inner one is doubled. "`a`b`" has a single quote inside and
    // is therefore copied, just like the two-part "`db`.`t`".
    const wchar_t* name;
    const wchar_t* unformatted;
  } const cases[] = {
      {L"`a``b`", L"a`b"}, {L"``", L""},       {L"`db`.`t`", L"`db`.`t`"}, {L"`a", L"`a"},
      {L"`a`b`", L"`a`b`"}, {L"plain", L"plain"}, {nullptr, L""},
  };
  for (const auto& c : cases) {
    CTString out;
    connection->UnFormatItemName(c.name, &out);
    EXPECT_STREQ(out.pszGet(), c.unformatted) << (c.name ? c.name : L"(null)");
  }
  auto unquoted = Connect(false);
  CTString out;
  unquoted->UnFormatItemName(L"`a`", &out);
  EXPECT_STREQ(out.pszGet(), L"`a`") << "a connection without quotes removes none";
}

TEST_F(GVConnectionDescriptionTest, NamesSplitAtDotsOutsideQuotes) {
  auto connection = Connect();
  struct {
    // An owner that is given wins, and the name is then not cut at all. With a null or empty owner
    // the name is cut at the first dot outside quotes, so "a.b.c" gives "a" and "b.c". The parts
    // keep their quotes here, unlike those of bSplitTableName, and a doubled quote does not end a
    // quoted part.
    const wchar_t* owner;
    const wchar_t* name;
    const wchar_t* outOwner;
    const wchar_t* outName;
  } const owners[] = {
      {nullptr, L"db.customer", L"db", L"customer"},
      {L"", L"`my.db`.`t.x`", L"`my.db`", L"`t.x`"},
      {L"own", L"db.customer", L"own", L"db.customer"},
      {nullptr, L"customer", L"", L"customer"},
      {nullptr, L"`a.b`", L"", L"`a.b`"},
      {nullptr, L"a.b.c", L"a", L"b.c"},
      {nullptr, L"`a``.b`.c", L"`a``.b`", L"c"},
      {nullptr, L"`unclosed.t", L"`unclosed", L"t"},
      {nullptr, nullptr, L"", L""},
  };
  for (const auto& c : owners) {
    CTString owner(L"stale");
    CTString name(L"stale");
    EXPECT_EQ(connection->bExtractOwner(c.owner, c.name, &owner, &name), 1);
    EXPECT_STREQ(owner.pszGet(), c.outOwner) << (c.name ? c.name : L"(null)");
    EXPECT_STREQ(name.pszGet(), c.outName) << (c.name ? c.name : L"(null)");
  }
  // The parts fill the outputs from the right: a single part is the table, two are the middle
  // output and the table. What follows the second dot stays together, so "a.b.c.d" ends in "c.d".
  // Blanks are trimmed round each part but kept inside quotes.
  struct {
    const wchar_t* name;
    const wchar_t* a;
    const wchar_t* b;
    const wchar_t* c;
  } const parts[] = {
      {L"t", L"", L"", L"t"},
      {L" db . t ", L"", L"db", L"t"},
      {L"srv.db.t", L"srv", L"db", L"t"},
      {L"a.b.c.d", L"a", L"b", L"c.d"},
      {L"`x.y`.`z`", L"", L"`x.y`", L"`z`"},
      {L"\t`a . b`\t", L"", L"", L"`a . b`"},
      {L"a..b", L"a", L"", L"b"},
      {L" . ", L"", L"", L""},
      {L"", L"", L"", L""},
      {nullptr, L"", L"", L""},
  };
  for (const auto& c : parts) {
    CTString a(L"stale");
    CTString b(L"stale");
    CTString last(L"stale");
    // The three outputs come before the name, in the order in which the parts stand in the text.
    connection->DecomposeTableName(&a, &b, &last, c.name);
    const std::wstring label = c.name ? c.name : L"(null)";
    EXPECT_STREQ(a.pszGet(), c.a) << label;
    EXPECT_STREQ(b.pszGet(), c.b) << label;
    EXPECT_STREQ(last.pszGet(), c.c) << label;
  }
}

// ---- Client library ----

TEST_F(GVConnectionDescriptionTest, TheWantedClientLibraryMustBeTheBoundOne) {
  // The bound library's path is static and shared with other tests, so it is saved here and put
  // back at the end. The loop uses EXPECT checks only, so a failed one does not skip that last
  // step.
  const CTString saved(CGVConnectionDescription::m_csClientLibrary);
  CGVConnectionDescription::m_csClientLibrary = L"/usr/lib/x86_64-linux-gnu/libmariadb.so.3";
  // The wanted library may be given as the full bound path or as its bare file name, in either
  // case without regard to letter case. Once there is a directory, even "./", the whole path has
  // to match, and a shorter name such as "libmariadb.so" is not taken for the versioned one.
  struct {
    const wchar_t* wanted;
    bool accepted;
  } const cases[] = {
      {L"", true},
      {L"/usr/lib/x86_64-linux-gnu/libmariadb.so.3", true},
      {L"/USR/LIB/x86_64-linux-gnu/LIBMARIADB.so.3", true},
      {L"libmariadb.so.3", true},
      {L"LibMariaDB.SO.3", true},
      {L"/opt/lib/libmariadb.so.3", false},
      {L"./libmariadb.so.3", false},
      {L"libmariadb.so", false},
      {L"/usr/lib/x86_64-linux-gnu/libother.so", false},
  };
  for (const auto& c : cases) {
    host.extendedInfo = std::wstring(L"OV CLIENT LIBRARY=") + c.wanted + L";";
    auto connection = Connect();
    CGVError error;
    EXPECT_EQ(connection->_bCheckClientLibraryWanted(&error), c.accepted ? 1 : 0) << c.wanted;
    if (c.accepted) {
      // An accepted library must leave the error object unused, so that a later open does not find
      // an old error in it.
      EXPECT_EQ(error.dwGetErrorId(), 0u) << c.wanted;
      continue;
    }
    EXPECT_EQ(error.dwGetErrorId(), 74u) << c.wanted;
    EXPECT_EQ(error.eGetErrorType(), GV_ERRORTYPE_GENERAL);
    const std::wstring dump = error.StringDump().pszGet();
    EXPECT_NE(dump.find(L"IERIREZEZ=1.17"), std::wstring::npos) << c.wanted;
    // The report names both the wanted library and the bound one, so a user can see which of the
    // two to change.
    EXPECT_NE(dump.find(c.wanted), std::wstring::npos) << c.wanted;
    EXPECT_NE(dump.find(L"/usr/lib/x86_64-linux-gnu/libmariadb.so.3"), std::wstring::npos) << c.wanted;
  }
  CGVConnectionDescription::m_csClientLibrary = saved;
}

}  // namespace
