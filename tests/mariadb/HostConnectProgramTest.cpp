// The command-line host ovhost-connect run against a server over its socket,
// over TCP and over TLS (a second private server with certificates of its
// own): it prints every connection detail that the driver's diagnosis
// reports, the server version as the server gives it and the TLS cipher as
// the session has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "MySQLFixture.h"
#include "PrivateServer.h"
#include "support/ProgramRun.h"

namespace {

const std::string kProgram = std::string(OV_TEST_BINARY_DIR) + "/../host/ovhost-connect";
const char kNotReported[] = "(not reported by the driver)";

// Where a program connects: a socket, or a host and port.
struct Target {
  std::string socket, host, port, user, password;
  std::string options;  // the option text, without the connection's entries
};

ovtest::ProgramRun RunProgram(const Target& target) {
  std::string command = "LC_ALL=C.UTF-8 OVHOST_PASSWORD='" + target.password + "' '" + kProgram + "' --user '" +
                        target.user + "'";
  if (!target.socket.empty()) command += " --socket '" + target.socket + "'";
  else command += " --host '" + target.host + "' --port " + target.port;
  if (!target.options.empty()) command += " --options '" + target.options + "'";
  return ovtest::RunProgram(command + " 2>&1");
}

// The rest of the output line that starts with `label`, blanks after the
// label skipped; "<no line>" when no line starts with it.
std::string Line(const std::string& output, const std::string& label) {
  size_t at = 0;
  while (at < output.size()) {
    const size_t end = std::min(output.find('\n', at), output.size());
    if (output.compare(at, label.size(), label) == 0) {
      size_t start = at + label.size();
      while (start < end && output[start] == ' ') ++start;
      return output.substr(start, end - start);
    }
    at = end + 1;
  }
  return "<no line>";
}

class HostConnectProgramTest : public MySQLFixture {
 protected:
  // A session of the test on the target with the same options, to ask the
  // server what the program's session saw.
  CMySQLConnection& Session(const Target& target) {
    auto host = std::make_unique<ovhost::ConnectionDescription>();
    host->connectionName = L"Test";
    host->user = AsciiWiden(target.user);
    host->password = AsciiWiden(target.password);
    host->dataSource = target.socket.empty() ? AsciiWiden(target.host) : L"localhost";
    host->extendedInfo = (target.socket.empty() ? L"Server Port=" + AsciiWiden(target.port)
                                                : L"Unix Socket=" + AsciiWiden(target.socket)) +
                         L";" + AsciiWiden(target.options);
    hosts.push_back(std::move(host));
    return Connection(*hosts.back());
  }

  // Runs the program on the target and checks each detail it prints against
  // what the server and the client library say; returns the output.
  std::string Check(const Target& target) {
    const ovtest::ProgramRun outcome = RunProgram(target);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    const std::string& out = outcome.output;
    EXPECT_EQ(out.rfind("connected\n", 0), 0u) << out;
    EXPECT_EQ(out.find(kNotReported), std::string::npos) << out;

    CGVError local;
    local.AddRef();
    CMySQLConnection& session = Session(target);
    if (!session.bOpen(&local)) {
      ADD_FAILURE() << AsciiLabel(local.StringDump().pszGet());
      return out;
    }
    const auto version = ServerRows(&session, "SELECT VERSION()");
    const auto cipher = ServerRows(&session, "SHOW SESSION STATUS LIKE 'Ssl_cipher'");
    if (version.size() != 1 || cipher.size() != 1 || cipher[0].size() != 2) {
      ADD_FAILURE() << "the server gave no version or cipher";
      return out;
    }
    const std::string& serverVersion = version[0][0];
    const std::string& sessionCipher = cipher[0][1];

    EXPECT_EQ(Line(out, "server version:"), serverVersion) << out;
    EXPECT_EQ(Line(out, "server kind:"),
              serverVersion.find("MariaDB") != std::string::npos ? "MariaDB" : "MySQL")
        << out;
    EXPECT_EQ(Line(out, "client library:"), g_pfn_mysql_get_client_info()) << out;
    for (const char* label : {"connection code page:", "Unicode support:"}) {
      const std::string value = Line(out, label);
      EXPECT_TRUE(!value.empty() && value != "<no line>" && value != kNotReported) << label << "\n" << out;
    }
    EXPECT_EQ(Line(out, "TLS cipher:"), sessionCipher.empty() ? "none (not encrypted)" : sessionCipher)
        << out;
    session.bClose(nullptr);
    return out;
  }
};

TEST_F(HostConnectProgramTest, PrintsEveryDetailOverTheSocketAndOverTcp) {
  const ovtest::TestServer& server = ovtest::TestServer::Get();
  const struct {
    const char* what;
    Target target;
  } cases[] = {
      {"over the socket", {server.socket, "", "", server.user, server.password, ""}},
      {"over TCP", {"", server.host, std::to_string(server.port), server.user, server.password, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Check(c.target);
  }
}

// The TLS server is the test's own: its start is part of the test.
TEST_F(HostConnectProgramTest, PrintsTheSessionsCipherOverTls) {
  PrivateServer tls;
  ASSERT_TRUE(tls.StartWithTls()) << "the TLS server did not start";
  // A generous bound: the TLS handshake of a sanitized build on a loaded
  // machine may take longer than the default.
  const std::string out =
      Check({"", "127.0.0.1", tls.Env("OVTEST_MARIADB_PORT"), tls.Env("OVTEST_MARIADB_USER"),
             tls.Env("OVTEST_MARIADB_PASSWORD"), "SSL Mode=REQUIRED;OV Connection Timeout=120"});
  EXPECT_EQ(Line(out, "TLS cipher:").find("none"), std::string::npos) << out;
}

}  // namespace
