// The client library and the private server, as the driver will reach them:
// the library loaded by file name and bound by symbol name, never linked.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "support/TestServer.h"

namespace {

struct Client;  // the client library's connection handle, opaque here

using InitFn = Client* (*)(Client*);
using RealConnectFn = Client* (*)(Client*, const char* host, const char* user, const char* password,
                                  const char* database, unsigned port, const char* socket,
                                  unsigned long flags);
using ServerInfoFn = const char* (*)(Client*);
using ErrorFn = const char* (*)(Client*);
using CloseFn = void (*)(Client*);

// Each test loads the library afresh in SetUp and calls it through the pointers bound there.
// ServerVersion returns failures as text instead of asserting, so the caller's check decides the
// result.
class ClientLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = dlopen("libmariadb.so", RTLD_NOW);
    // A fatal assertion here ends SetUp and keeps the test body from running, but TearDown still
    // runs, hence its null check.
    ASSERT_NE(library_, nullptr) << dlerror();
    init_ = reinterpret_cast<InitFn>(dlsym(library_, "mysql_init"));
    connect_ = reinterpret_cast<RealConnectFn>(dlsym(library_, "mysql_real_connect"));
    serverInfo_ = reinterpret_cast<ServerInfoFn>(dlsym(library_, "mysql_get_server_info"));
    error_ = reinterpret_cast<ErrorFn>(dlsym(library_, "mysql_error"));
    close_ = reinterpret_cast<CloseFn>(dlsym(library_, "mysql_close"));
    // dlsym gives null for a symbol it can't find, so this stops a test before it calls through a
    // null pointer.
    ASSERT_TRUE(init_ && connect_ && serverInfo_ && error_ && close_);
  }
  void TearDown() override {
    if (library_ != nullptr) dlclose(library_);
  }

  // Connects, returns the server's version text, closes.
  std::string ServerVersion(const char* host, unsigned port, const char* socket) {
    const ovtest::TestServer& server = ovtest::TestServer::Get();
    // Given null, mysql_init allocates the handle itself, so every path after this must pass it to
    // mysql_close, even when connecting fails.
    Client* client = init_(nullptr);
    if (client == nullptr) return "mysql_init failed";
    if (connect_(client, host, server.user.c_str(), server.password.c_str(), nullptr, port, socket, 0) ==
        nullptr) {
      // The error text belongs to the handle, so it is copied before the close; the version text
      // below is treated likewise.
      std::string message = std::string("connect failed: ") + error_(client);
      close_(client);
      return message;
    }
    std::string version = serverInfo_(client);
    close_(client);
    return version;
  }

  void* library_ = nullptr;
  InitFn init_ = nullptr;
  RealConnectFn connect_ = nullptr;
  ServerInfoFn serverInfo_ = nullptr;
  ErrorFn error_ = nullptr;
  CloseFn close_ = nullptr;
};

TEST_F(ClientLibraryTest, ConnectsOverTheSocket) {
  const ovtest::TestServer& server = ovtest::TestServer::Get();
  if (server.socket.empty()) GTEST_SKIP() << "the configured server has no socket";
  // For "localhost" the client uses the Unix socket at the given path, so port 0 plays no part.
  EXPECT_NE(ServerVersion("localhost", 0, server.socket.c_str()).find("MariaDB"), std::string::npos);
}

TEST_F(ClientLibraryTest, ConnectsOverTcp) {
  const ovtest::TestServer& server = ovtest::TestServer::Get();
  std::string version = ServerVersion(server.host.c_str(), server.port, nullptr);
  EXPECT_NE(version.find("MariaDB"), std::string::npos) << version;
  // A failure text such as "connect failed: ..." starts with a letter and fails here, even if the
  // message mentions MariaDB. The cast keeps a negative char out of isdigit.
  EXPECT_TRUE(isdigit(static_cast<unsigned char>(version[0]))) << version;
}

TEST_F(ClientLibraryTest, WrongPasswordIsRefused) {
  const ovtest::TestServer& server = ovtest::TestServer::Get();
  Client* client = init_(nullptr);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(connect_(client, server.host.c_str(), server.user.c_str(), "not-the-password", nullptr,
                     server.port, nullptr, 0),
            nullptr);
  // An unreachable server would also make the connect return null; the message shows that the
  // login itself was refused.
  EXPECT_NE(std::string(error_(client)).find("Access denied"), std::string::npos) << error_(client);
  close_(client);
}

}  // namespace
