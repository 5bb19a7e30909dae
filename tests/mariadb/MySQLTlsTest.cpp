// TLS: a second private server that offers TLS with certificates this test
// makes (openssl, in a temporary folder), and the private server of the
// suite, which offers none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "MySQLFixture.h"
#include "PrivateServer.h"

namespace {

// The TLS server; gFolder is its folder, where the certificates are.
std::unique_ptr<PrivateServer> gServer;
std::string gFolder;

int Shell(const std::string& command) { return PrivateServer::Shell(command); }

// The TLS server lives for one test: its start is part of the test, so that
// a server that does not start fails the test.
class MySQLTlsTest : public MySQLFixture {
 protected:
  void TearDown() override {
    MySQLFixture::TearDown();
    gServer.reset();
    gFolder.clear();
  }

  // Makes the certificates and starts the TLS server; false when either
  // failed.
  static bool StartTlsServer(const std::string& names = "IP:127.0.0.1,DNS:localhost") {
    gServer = std::make_unique<PrivateServer>();
    if (!gServer->MakeFolder()) return false;
    gFolder = gServer->Folder();
    return gServer->StartWithTls(names);
  }

  // The TLS server over TCP with the given option text.
  ovhost::ConnectionDescription& DescribeTls(const std::wstring& options) {
    ovhost::ConnectionDescription& host = Describe(true, options);
    host.dataSource = L"127.0.0.1";
    host.user = AsciiWiden(gServer->Env("OVTEST_MARIADB_USER"));
    host.password = AsciiWiden(gServer->Env("OVTEST_MARIADB_PASSWORD"));
    // A generous bound: the TLS handshake of a sanitized build on a loaded
    // machine may take longer than the default 15 seconds, and a case must
    // not fail by the machine's load.
    host.extendedInfo =
        L"Server Port=" + AsciiWiden(gServer->Env("OVTEST_MARIADB_PORT")) + L";OV Connection Timeout=120;" + options;
    return host;
  }
  static std::wstring File(const char* name) { return AsciiWiden(gFolder + "/" + name); }
  static std::wstring File(const wchar_t* name) { return AsciiWiden(gFolder + "/") + name; }
};

// Creating a missing database connects a second time on the same handle:
// that connect keeps the TLS settings of the first.
TEST_F(MySQLTlsTest, CreatingTheDatabaseKeepsTheSessionEncrypted) {
  ASSERT_TRUE(StartTlsServer()) << "the TLS server did not start";
  const std::wstring modes[] = {L"SSL CA=" + File("ca.pem") + L";",
                                L"SSL Mode=VERIFY_CA;SSL CA=" + File("ca.pem") + L";"};
  for (const std::wstring& options : modes) {
    SCOPED_TRACE(AsciiLabel(options.c_str()));
    CGVError local;
    local.AddRef();
    ovhost::ConnectionDescription& host = DescribeTls(options);
    host.defaultDatabase = UniqueName(L"ov_tls_new_");
    CMySQLConnection& connection = Connection(host);
    EXPECT_TRUE(connection.bOpenCreate(&local)) << AsciiLabel(local.StringDump().pszGet());
    EXPECT_NE(connection.pszGetSessionCipher()[0], 0) << "the session of the new database is not encrypted";
    connection.bClose(nullptr);
  }
}

// The suite's own server, which offers no TLS.
class MySQLNoTlsServerTest : public MySQLFixture {};

struct TlsCase {
  const char* what;
  std::wstring options;
  bool opens;
  bool encrypted;
};

TEST_F(MySQLTlsTest, ModesAgainstAServerWithTls) {
  ASSERT_TRUE(StartTlsServer()) << "the TLS server did not start";
  const TlsCase cases[] = {
      {"required, no certificate given", L"SSL Mode=REQUIRED;", true, true},
      {"no mode, an authority given", L"SSL CA=" + File("ca.pem") + L";", true, true},
      {"verify CA with the server's authority", L"SSL Mode=VERIFY_CA;SSL CA=" + File("ca.pem") + L";", true, true},
      {"verify identity with the server's authority", L"SSL Mode=VERIFY_IDENTITY;SSL CA=" + File("ca.pem") + L";",
       true, true},
      {"verify CA with another authority", L"SSL Mode=VERIFY_CA;SSL CA=" + File("other-ca.pem") + L";", false,
       false},
      {"verify identity with another authority",
       L"SSL Mode=VERIFY_IDENTITY;SSL CA=" + File("other-ca.pem") + L";", false, false},
      {"verify CA without an authority", L"SSL Mode=VERIFY_CA;", false, false},
      {"disabled, whatever the texts", L"SSL Mode=DISABLED;SSL CA=" + File("ca.pem") + L";", true, false},
      {"nothing asked", L"", true, false},
  };
  for (const TlsCase& c : cases) {
    SCOPED_TRACE(c.what);
    CGVError local;
    local.AddRef();
    CMySQLConnection& connection = Connection(DescribeTls(c.options));
    EXPECT_EQ(connection.bOpen(&local), c.opens ? TRUE : FALSE) << AsciiLabel(local.StringDump().pszGet());
    EXPECT_EQ(connection.pszGetSessionCipher()[0] != 0, c.encrypted) << AsciiLabel(connection.pszGetSessionCipher());
    if (!c.opens) {
      EXPECT_NE(local.eGetErrorType(), GV_ERRORTYPE_NONE) << "a failed open says why";
      const std::wstring dump = local.StringDump().pszGet();
      EXPECT_EQ(Occurrences(dump, L"The connection to the server failed."), 1u) << "once: " << AsciiLabel(dump.c_str());
      EXPECT_EQ(connection.pGetHandle(), nullptr);
    }
    connection.bClose(nullptr);
  }
}

// A server whose certificate names another host: its authority passes, its
// name does not.
TEST_F(MySQLTlsTest, IdentityOfAServerUnderAnotherName) {
  ASSERT_TRUE(StartTlsServer("DNS:other.invalid")) << "the TLS server did not start";
  CGVError local;
  local.AddRef();
  CMySQLConnection& identity =
      Connection(DescribeTls(L"SSL Mode=VERIFY_IDENTITY;SSL CA=" + File("ca.pem") + L";"));
  EXPECT_FALSE(identity.bOpen(&local));
  const std::wstring user = local.pclGetXError()->pszGetUserMessage();
  EXPECT_NE(user.find(L"SSL Mode VERIFY_IDENTITY needs an encrypted connection"), std::wstring::npos)
      << AsciiLabel(user.c_str());
  CMySQLConnection& required = Connection(DescribeTls(L"SSL Mode=REQUIRED;"));
  EXPECT_TRUE(required.bOpen(&error)) << Dump();
  EXPECT_NE(required.pszGetSessionCipher()[0], 0);
}

// An authority file in a folder whose name is outside ASCII: the path
// reaches the file system in its own encoding, whatever the session's.
TEST_F(MySQLTlsTest, AuthorityFileInAFolderWithAccents) {
  ASSERT_TRUE(StartTlsServer()) << "the TLS server did not start";
  ASSERT_EQ(Shell("mkdir '" + gFolder + "/dossier-\xC3\xA4' && cp '" + gFolder + "/ca.pem' '" + gFolder +
                  "/dossier-\xC3\xA4/'"),
            0);
  for (const wchar_t* unicode : {L"", L"OV Unicode Support=0;"}) {
    SCOPED_TRACE(AsciiLabel(unicode));
    CGVError local;
    local.AddRef();
    CMySQLConnection& connection = Connection(DescribeTls(std::wstring(unicode) + L"SSL Mode=VERIFY_CA;SSL CA=" +
                                                          File(L"dossier-\u00E4/ca.pem") + L";"));
    EXPECT_TRUE(connection.bOpen(&local)) << AsciiLabel(local.StringDump().pszGet());
    EXPECT_NE(connection.pszGetSessionCipher()[0], 0);
  }
}

TEST_F(MySQLNoTlsServerTest, RequiredIsRefused) {
  CMySQLConnection& connection = Connection(Describe(true, L"SSL Mode=REQUIRED;"));
  EXPECT_FALSE(connection.bOpen(&error));
  EXPECT_EQ(error.dwGetErrorId(), 79u) << Dump();
  EXPECT_NE(Dump().find("encrypted"), std::string::npos) << Dump();
  EXPECT_FALSE(connection.bIsOpen());
  EXPECT_EQ(connection.pGetHandle(), nullptr);
}

}  // namespace
