// What a server that is not the one it claims to be receives from an open:
// a loopback server greets without offering TLS, reads the login, then asks
// for an authentication method that would reveal the password.
#include <gtest/gtest.h>

#include <string>

#include "MySQLFixture.h"
#include "support/LoopbackServer.h"

namespace {

const wchar_t kPassword[] = L"S3cr\u00E9t-Pa55";
// The password as the client library could send it: UTF-8 or code page 1252.
const std::string kPasswordUtf8 = "S3cr\xC3\xA9t-Pa55";
const std::string kPasswordLatin1 = "S3cr\xE9t-Pa55";

class MySQLLoginSecretTest : public MySQLFixture {
 protected:
  // Opens a connection to `server` with the option text `options`.
  bool Open(const ovtest::LoopbackServer& server, const std::wstring& options, CGVError* local) {
    ovhost::ConnectionDescription& host = Describe(true);
    host.dataSource = L"127.0.0.1";
    host.user = L"j\u00FCrgen";
    host.password = kPassword;
    host.extendedInfo =
        L"Server Port=" + std::to_wstring(server.Port()) + L";OV Connection Timeout=10;" + options;
    return Connection(host).bOpen(local) != FALSE;
  }
};

struct SecretCase {
  const char* what;
  std::wstring options;
  bool loginSent;  // the server may see the login packet (never the password)
};

TEST_F(MySQLLoginSecretTest, NoModeEverSendsThePasswordToAServerWithoutTls) {
  const std::wstring ca = L"SSL CA=/etc/ssl/certs/ca-certificates.crt;";
  const SecretCase cases[] = {
      {"nothing asked", L"", true},
      {"TLS disabled", L"SSL Mode=DISABLED;", true},
      {"an authority, no mode", ca, true},
      {"required", L"SSL Mode=REQUIRED;", true},
      {"verify the authority", L"SSL Mode=VERIFY_CA;" + ca, false},
      {"verify the identity", L"SSL Mode=VERIFY_IDENTITY;" + ca, false},
  };
  for (const char* method : {"mysql_clear_password", "dialog"}) {
    for (const SecretCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", the server asks for " + method);
      ovtest::LoopbackServer::Options options;
      options.switchMethod = method;
      ovtest::LoopbackServer server(options);
      ASSERT_NE(server.Port(), 0u);
      CGVError local;
      local.AddRef();
      EXPECT_FALSE(Open(server, c.options, &local));
      const std::string received = server.Received();
      EXPECT_EQ(received.find(kPasswordUtf8), std::string::npos) << "the password reached the server";
      EXPECT_EQ(received.find(kPasswordLatin1), std::string::npos) << "the password reached the server";
      if (!c.loginSent) {
        EXPECT_TRUE(server.Packets().empty()) << "nothing of the login may reach a server without TLS";
      }
      const std::wstring dump = local.StringDump().pszGet();
      EXPECT_EQ(dump.find(kPassword), std::wstring::npos) << "the password never shows";
      EXPECT_EQ(local.dwGetErrorId(), 79u) << AsciiLabel(dump.c_str());
      // The refusal is said once: the failure, then why (TLS refused before
      // the login, or a method that would reveal the password), then the
      // client library's own report.
      const std::wstring user = local.pclGetXError()->pszGetUserMessage();
      const std::wstring why =
          c.loginSent ? L"would send the password itself" : L"needs an encrypted connection to a server";
      EXPECT_EQ(Occurrences(dump, L"The connection to the server failed."), 1u) << AsciiLabel(dump.c_str());
      EXPECT_EQ(Occurrences(user, L"The client library reported error"), 1u) << AsciiLabel(user.c_str());
      EXPECT_EQ(user.rfind(L"The connection to the server failed.", 0), 0u) << AsciiLabel(user.c_str());
      const size_t reason = user.find(why);
      EXPECT_NE(reason, std::wstring::npos) << "the user message says why: " << AsciiLabel(user.c_str());
      EXPECT_LT(reason, user.find(L"The client library reported error")) << AsciiLabel(user.c_str());
    }
  }
}

}  // namespace
