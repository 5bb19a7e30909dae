// TEST ONLY: small servers on 127.0.0.1 that speak just enough of the
// MariaDB wire protocol to show what a client does when the server is not
// what it should be, and that record what the client sent them.
//
// - Greeting: greets without offering TLS, reads the client's login reply,
//   then asks the client to switch to another authentication method (by
//   default the clear-text one) and reads its answer.
// - Silent: accepts and never sends a byte.
// - DropAfterLogin: relays to a real server and closes both sides right
//   after the server accepted the login.
// - Relay: relays to a real server until either side ends.
// - SilentAfterLogin: relays to a real server until it accepted the login,
//   then records what the client sends and answers nothing.
// - AskFileAfterLogin: relays to a real server, but answers the first query
//   that names a LOCAL INFILE itself, with a request for the local file
//   `askedFile` whatever the query named, records whatever the client sends back
//   until its empty end packet, and answers OK.
// The first `silentClients` clients are held silent whatever the kind.
//
// Each listens on a free port of 127.0.0.1 only, serves any number of
// clients, and stops when destroyed or, at the latest, when its lifetime
// ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ovtest {

class LoopbackServer {
 public:
  enum class Kind { kGreeting, kSilent, kDropAfterLogin, kRelay, kSilentAfterLogin, kAskFileAfterLogin };

  struct Options {
    Kind kind = Kind::kGreeting;
    // Greeting: the method the auth-switch request names.
    std::string switchMethod = "mysql_clear_password";
    // DropAfterLogin, Relay, SilentAfterLogin, AskFileAfterLogin: the real
    // server.
    unsigned forwardPort = 0;
    // AskFileAfterLogin: the file the request names.
    std::string askedFile;
    // How many of the first clients get silence instead.
    int silentClients = 0;
    // The longest the server lives, in seconds.
    int lifetimeSeconds = 120;
  };

  explicit LoopbackServer(const Options& options);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // The port it listens on; 0 when it could not listen.
  unsigned Port() const { return m_port; }
  // The payloads of the packets the clients sent, in arrival order.
  std::vector<std::string> Packets() const;
  // Every byte the clients sent, packet headers included.
  std::string Received() const;
  // How many clients it accepted.
  int Accepted() const { return m_accepted.load(); }
  // Waits until `count` clients were accepted or the server stopped; true
  // when they were.
  bool WaitForAccepted(int count);

 private:
  void Serve();
  void Handle(int client, int number);
  void Greet(int client);
  void Relay(int client);
  // AskFileAfterLogin: the request for the file after a query whose packet
  // number was `number`; false when the client went away.
  bool AskFile(int client, uint8_t number);
  void Record(const std::string& payload, const std::string& raw);
  bool Stopping() const;

  Options m_options;
  int m_listener = -1;
  unsigned m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_accepted{0};
  long long m_deadline = 0;  // steady clock, milliseconds
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_packets;
  std::string m_received;
  std::thread m_server;
  std::vector<std::thread> m_clients;
};

}  // namespace ovtest
