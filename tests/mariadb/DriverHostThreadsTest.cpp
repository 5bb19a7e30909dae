// Host threads that use one driver at the same time, the host's way: the
// library started through the stand-in loader, the driver and its error
// objects called by raw vtable slot.
#include <gtest/gtest.h>
#include <ovhost/CallSlot.h>
#include <ovhost/ConnectionDescription.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "support/AsciiText.h"
#include "support/FreshDriverLibraryTest.h"
#include "support/LoopbackServer.h"
#include "support/TestServer.h"

namespace {

using ovhost::CallSlot;

enum : int { kDriverOpenConnection = 8, kDriverCloseConnection = 9, kDriverGetLastError = 11 };
enum : int { kErrorGetError = 5, kErrorGetErrorId = 6 };


class DriverHostThreadsTest : public ovtest::FreshDriverLibraryTest {
 protected:
  static void Describe(ovhost::ConnectionDescription& host, const std::wstring& name,
                       const std::wstring& options) {
    const ovtest::TestServer& server = ovtest::TestServer::Get();
    host.connectionName = name;
    host.user = AsciiWiden(server.user);
    host.password = AsciiWiden(server.password);
    host.dataSource = L"localhost";
    host.extendedInfo = L"Unix Socket=" + AsciiWiden(server.socket) + L";" + options;
  }
  // A server that accepts and never answers, for a minute.
  static std::unique_ptr<ovtest::LoopbackServer> SilentServer() {
    ovtest::LoopbackServer::Options silent;
    silent.kind = ovtest::LoopbackServer::Kind::kSilent;
    silent.lifetimeSeconds = 60;
    return std::make_unique<ovtest::LoopbackServer>(silent);
  }
  // Through the silent `server`, whose open waits up to 50 seconds.
  static void DescribeSilent(ovhost::ConnectionDescription& host, const ovtest::LoopbackServer& server) {
    Describe(host, L"Waiting", L"");
    host.dataSource = L"127.0.0.1";
    host.extendedInfo = L"Server Port=" + std::to_wstring(server.Port()) + L";OV Connection Timeout=50;";
  }
  // Through `loopback`, each network wait of the open bounded to 2 seconds.
  static void DescribeThrough(ovhost::ConnectionDescription& host, const std::wstring& name,
                              const ovtest::LoopbackServer& loopback) {
    Describe(host, name, L"");
    host.dataSource = L"127.0.0.1";
    host.extendedInfo = L"Server Port=" + std::to_wstring(loopback.Port()) + L";OV Connection Timeout=2;";
  }
};

// While one thread's open waits on a server that never answers, another
// thread opens and closes a connection to the real server.
TEST_F(DriverHostThreadsTest, AnOpenWaitingOnTheNetworkHoldsUpNoOtherThread) {
  IGVDriver* driver = loader_->StartDriver();
  ASSERT_NE(driver, nullptr);
  std::atomic<bool> waitingOpenEnded{false};
  int waitingResult = -1;
  auto server = SilentServer();
  ASSERT_NE(server->Port(), 0u);
  ovhost::ConnectionDescription waiting;
  DescribeSilent(waiting, *server);
  std::thread opener([&] {
    waitingResult = CallSlot<int>(driver, kDriverOpenConnection, &waiting);
    waitingOpenEnded = true;
  });
  EXPECT_TRUE(server->WaitForAccepted(1));
  ovhost::ConnectionDescription healthy;
  Describe(healthy, L"Healthy", L"");
  EXPECT_EQ(CallSlot<int>(driver, kDriverOpenConnection, &healthy), 1);
  EXPECT_EQ(CallSlot<int>(driver, kDriverCloseConnection, &healthy), 1);
  EXPECT_FALSE(waitingOpenEnded.load()) << "the healthy open waited for the silent one";
  // The server's end drops the waiting connection: its open fails now.
  server.reset();
  opener.join();
  EXPECT_EQ(waitingResult, 0);
  EXPECT_EQ(loader_->EndDriver(driver), 1);
}

// The host ends the driver and the library while another thread's open
// waits on a server that never answers: the ends wait for that open, which
// takes the lock back, fails when the server goes and returns; then they end.
TEST_F(DriverHostThreadsTest, EndingTheLibraryWaitsForAnOpenOnTheNetwork) {
  IGVDriver* driver = loader_->StartDriver();
  ASSERT_NE(driver, nullptr);
  auto server = SilentServer();
  ASSERT_NE(server->Port(), 0u);
  ovhost::ConnectionDescription waiting;
  DescribeSilent(waiting, *server);
  std::atomic<bool> endsEnded{false};
  int waitingResult = -1;
  std::thread opener([&] {
    waitingResult = CallSlot<int>(driver, kDriverOpenConnection, &waiting);
  });
  EXPECT_TRUE(server->WaitForAccepted(1));
  int endResult = -1;
  std::thread ender([&] {
    endResult = loader_->EndDriver(driver);
    endsEnded = true;
  });
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(endsEnded.load()) << "the ends went on under an open on the network";
  }
  server.reset();
  opener.join();
  ender.join();
  EXPECT_EQ(waitingResult, 0);
  EXPECT_EQ(endResult, 1);
}

// A second thread opens the same connection while the first one's open
// waits on a server that never answers. The first open fails; the second,
// which then reaches the real server, leaves an open connection that the
// host's next open of it finds again.
TEST_F(DriverHostThreadsTest, AnOpenThatFailsMeanwhileLeavesTheOtherThreadsOpenListed) {
  IGVDriver* driver = loader_->StartDriver();
  ASSERT_NE(driver, nullptr);
  ovtest::LoopbackServer::Options relay;
  relay.kind = ovtest::LoopbackServer::Kind::kRelay;
  relay.forwardPort = ovtest::TestServer::Get().port;
  relay.silentClients = 1;
  relay.lifetimeSeconds = 60;
  ovtest::LoopbackServer server(relay);
  ASSERT_NE(server.Port(), 0u);
  ovhost::ConnectionDescription shared;
  DescribeThrough(shared, L"Shared", server);
  int firstResult = -1;
  std::thread first([&] { firstResult = CallSlot<int>(driver, kDriverOpenConnection, &shared); });
  EXPECT_TRUE(server.WaitForAccepted(1));
  const int secondResult = CallSlot<int>(driver, kDriverOpenConnection, &shared);
  first.join();
  EXPECT_EQ(firstResult, 0) << "the silent server answered";
  ASSERT_EQ(secondResult, 1);
  const int accepted = server.Accepted();
  EXPECT_EQ(CallSlot<int>(driver, kDriverOpenConnection, &shared), 1);
  EXPECT_EQ(server.Accepted(), accepted) << "the open connection was lost to the host";
  EXPECT_EQ(CallSlot<int>(driver, kDriverCloseConnection, &shared), 1);
  EXPECT_EQ(loader_->EndDriver(driver), 1);
}

// A second thread opens the same connection while the first one's open,
// logged in already, waits for the answer to its first statement: the
// second open waits for the first and reports what its own attempt gives.
TEST_F(DriverHostThreadsTest, AnOpenHalfwayIsNoOpenConnectionForAnotherThread) {
  IGVDriver* driver = loader_->StartDriver();
  ASSERT_NE(driver, nullptr);
  ovtest::LoopbackServer::Options proxy;
  proxy.kind = ovtest::LoopbackServer::Kind::kSilentAfterLogin;
  proxy.forwardPort = ovtest::TestServer::Get().port;
  proxy.lifetimeSeconds = 60;
  ovtest::LoopbackServer server(proxy);
  ASSERT_NE(server.Port(), 0u);
  ovhost::ConnectionDescription shared;
  DescribeThrough(shared, L"Halfway", server);
  int firstResult = -1;
  std::atomic<bool> firstEnded{false};
  std::thread first([&] {
    firstResult = CallSlot<int>(driver, kDriverOpenConnection, &shared);
    firstEnded = true;
  });
  // The first open is past its login once its first statement arrives.
  const auto statementSent = [&] {
    for (const std::string& packet : server.Packets())
      if (packet.rfind("\x03SET NAMES", 0) == 0) return true;
    return false;
  };
  while (!statementSent() && !firstEnded.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (firstEnded.load()) {
    first.join();
    FAIL() << "the first open ended before its first statement";
  }
  const int secondResult = CallSlot<int>(driver, kDriverOpenConnection, &shared);
  first.join();
  EXPECT_EQ(firstResult, 0) << "the statement was answered";
  EXPECT_EQ(secondResult, 0) << "an open still running was taken for an open connection";
  EXPECT_EQ(loader_->EndDriver(driver), 1);
}

// Each thread reads the error of its own last call, whatever the other
// threads do meanwhile.
TEST_F(DriverHostThreadsTest, EachThreadReadsTheErrorOfItsOwnLastCall) {
  IGVDriver* driver = loader_->StartDriver();
  ASSERT_NE(driver, nullptr);
  constexpr int kRounds = 150;
  // One thread's opens fail at the server (wrong password), the other's at
  // an option: 79 and 64.
  auto run = [&](const std::wstring& name, const std::wstring& options, const std::wstring& password,
                 uint32_t expected, int* mismatches) {
    for (int i = 0; i < kRounds; ++i) {
      ovhost::ConnectionDescription host;
      Describe(host, name, options);
      host.password = password;
      if (CallSlot<int>(driver, kDriverOpenConnection, &host) != 0) {
        ++*mismatches;
        continue;
      }
      void* error = CallSlot<void*>(driver, kDriverGetLastError);
      const wchar_t* dump = CallSlot<const wchar_t*>(error, kErrorGetError);
      if (CallSlot<uint32_t>(error, kErrorGetErrorId) != expected || dump == nullptr || dump[0] == 0)
        ++*mismatches;
    }
  };
  int serverMismatches = 0;
  int optionMismatches = 0;
  std::thread first(run, L"First", L"", L"Not-The-Pa55word", 79u, &serverMismatches);
  std::thread second(run, L"Second", L"OV Unicode Support=7;", AsciiWiden(ovtest::TestServer::Get().password), 64u,
                     &optionMismatches);
  first.join();
  second.join();
  EXPECT_EQ(serverMismatches, 0);
  EXPECT_EQ(optionMismatches, 0);
  EXPECT_EQ(loader_->EndDriver(driver), 1);
}

}  // namespace
