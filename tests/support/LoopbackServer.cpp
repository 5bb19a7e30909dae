/*
 * Runs one thread that accepts loopback connections and one more per client, which plays the
 * server itself or passes packets on to a real one, as the options say. What the greeting and
 * relaying threads read from clients is recorded under one mutex, so a test can take copies while
 * they run. Waits for input are cut into short polls, between which the stop flag and the deadline
 * are looked at. The destructor raises the flag, joins the threads and closes the listener last.
 */
#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace ovtest {
namespace {

constexpr int kTickMilliseconds = 50;

// The steady clock keeps a change of the system's time from shortening or prolonging the lifetime.
long long NowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool SendAll(int socket, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // Without MSG_NOSIGNAL, sending to a client that has gone would raise SIGPIPE and end the test
    // process. A call may also take only part of the bytes, hence the offset.
    const ssize_t n = send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A packet: 3-byte little-endian length, sequence number, payload.
std::string Packet(uint8_t sequence, const std::string& payload) {
  // The length leaves out the 4 header bytes: a payload of 300 bytes (0x12C) starts with 2C 01 00.
  std::string packet;
  packet.push_back(static_cast<char>(payload.size() & 0xFF));
  packet.push_back(static_cast<char>((payload.size() >> 8) & 0xFF));
  packet.push_back(static_cast<char>((payload.size() >> 16) & 0xFF));
  packet.push_back(static_cast<char>(sequence));
  return packet + payload;
}

void AddLittleEndian(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A protocol-10 greeting of a server that offers no TLS and names the
// challenge-response method.
std::string Greeting() {
  // The flags travel in two halves around the character set and status: 0xA20F as 0F A2, then
  // 0x003B as 3B 00.
  constexpr uint32_t kCapabilities = 0x1 | 0x2 | 0x4 | 0x8 | 0x200 | 0x2000 | 0x8000 | 0x10000 | 0x20000 |
                                     0x80000 | 0x100000 | 0x200000;  // no 0x800: no TLS
  std::string payload;
  payload.push_back(10);
  payload += std::string("5.5.5-10.11.0-MariaDB") + '\0';
  AddLittleEndian(&payload, 7, 4);
  // The challenge is 20 bytes in two parts, these 8 and the 12 after the reserved zeros; the 21
  // sent between them counts both and the closing zero.
  payload += "abcdefgh";
  payload.push_back('\0');
  AddLittleEndian(&payload, kCapabilities & 0xFFFF, 2);
  payload.push_back(45);  // utf8mb4
  AddLittleEndian(&payload, 2, 2);
  AddLittleEndian(&payload, kCapabilities >> 16, 2);
  payload.push_back(21);
  payload += std::string(10, '\0');
  payload += std::string("ijklmnopqrst") + '\0';
  payload += std::string("mysql_native_password") + '\0';
  return Packet(0, payload);
}

}  // namespace

// On a failure the port stays 0 and no thread starts. The deadline, listener and port are set
// before the thread exists, so reading them later needs no lock.
LoopbackServer::LoopbackServer(const Options& options) : m_options(options) {
  m_deadline = NowMilliseconds() + 1000LL * options.lifetimeSeconds;
  m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listener < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free one, which getsockname then reads back.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(m_listener, 16) != 0 ||
      getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(m_listener);
    m_listener = -1;
    return;
  }
  m_port = ntohs(address.sin_port);
  m_server = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
  m_stop = true;
  m_changed.notify_all();
  // Serve alone adds to m_clients, so it must have ended before the vector is walked without a
  // lock.
  if (m_server.joinable()) m_server.join();
  for (std::thread& client : m_clients) client.join();
  if (m_listener >= 0) close(m_listener);
}

bool LoopbackServer::Stopping() const { return m_stop.load() || NowMilliseconds() > m_deadline; }

std::vector<std::string> LoopbackServer::Packets() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_packets;
}

std::string LoopbackServer::Received() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_received;
}

bool LoopbackServer::WaitForAccepted(int count) {
  std::unique_lock<std::mutex> guard(m_mutex);
  // Nobody notifies when the deadline passes, so each wait lasts one tick at most.
  while (m_accepted.load() < count && !Stopping())
    m_changed.wait_for(guard, std::chrono::milliseconds(kTickMilliseconds));
  return m_accepted.load() >= count;
}

void LoopbackServer::Record(const std::string& payload, const std::string& raw) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_packets.push_back(payload);
  m_received += raw;
}

void LoopbackServer::Serve() {
  while (!Stopping()) {
    pollfd wait{m_listener, POLLIN, 0};
    if (poll(&wait, 1, kTickMilliseconds) <= 0) continue;
    const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    int number;
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      // Counted under the mutex that WaitForAccepted holds while it checks, so the notification
      // cannot slip in between its check and its wait.
      number = ++m_accepted;
    }
    m_changed.notify_all();
    m_clients.emplace_back([this, client, number] { Handle(client, number); });
  }
}

void LoopbackServer::Handle(int client, int number) {
  // Numbers start at 1: with silentClients 2, clients 1 and 2 get silence and client 3 the chosen
  // kind.
  switch (number <= m_options.silentClients ? Kind::kSilent : m_options.kind) {
    case Kind::kGreeting:
      Greet(client);
      break;
    case Kind::kSilent:
      // Holds the connection open without a word until the end.
      while (!Stopping()) {
        pollfd wait{client, POLLIN, 0};
        if (poll(&wait, 1, kTickMilliseconds) > 0) {
          char sink[512];
          // The bytes are dropped unrecorded; reading them is how the client's close shows.
          if (recv(client, sink, sizeof sink, 0) <= 0) break;
        }
      }
      break;
    case Kind::kDropAfterLogin:
    case Kind::kRelay:
    case Kind::kSilentAfterLogin:
    case Kind::kAskFileAfterLogin:
      Relay(client);
      break;
  }
  close(client);
}

namespace {

// Reads exactly `count` bytes unless the peer closes, an error occurs or
// `stopping` says so.
template <class Stopping>
bool ReadExact(int socket, size_t count, std::string* out, Stopping stopping) {
  out->clear();
  while (out->size() < count) {
    if (stopping()) return false;
    pollfd wait{socket, POLLIN, 0};
    if (poll(&wait, 1, kTickMilliseconds) <= 0) continue;
    char buffer[4096];
    // Never asks for more than is missing, so the next packet's bytes stay in the socket. A count
    // of 0 skips the loop and succeeds with an empty result.
    const size_t want = count - out->size() < sizeof buffer ? count - out->size() : sizeof buffer;
    const ssize_t n = recv(socket, buffer, want, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out->append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// One whole packet: its header into *header, its payload into *payload.
template <class Stopping>
bool ReadPacket(int socket, std::string* header, std::string* payload, Stopping stopping) {
  if (!ReadExact(socket, 4, header, stopping)) return false;
  // The casts keep bytes from 0x80 up from turning negative: 2C 01 00 gives 0x2C + 0x100 = 300.
  const size_t length = static_cast<uint8_t>((*header)[0]) | static_cast<uint8_t>((*header)[1]) << 8 |
                        static_cast<uint8_t>((*header)[2]) << 16;
  return ReadExact(socket, length, payload, stopping);
}

}  // namespace

void LoopbackServer::Greet(int client) {
  const auto stopping = [this] { return Stopping(); };
  if (!SendAll(client, Greeting())) return;
  std::string header;
  std::string payload;
  if (!ReadPacket(client, &header, &payload, stopping)) return;
  Record(payload, header + payload);
  // A reply carries the number after the packet it answers; the outer cast wraps 255 to 0.
  const uint8_t next = static_cast<uint8_t>(static_cast<uint8_t>(header[3]) + 1);
  std::string request("\xFE", 1);
  request += m_options.switchMethod + '\0';
  request += std::string("abcdefghijklmnopqrst") + '\0';
  if (!SendAll(client, Packet(next, request))) return;
  // Whatever comes next (the answer to the switch) is recorded too.
  while (ReadPacket(client, &header, &payload, stopping)) Record(payload, header + payload);
}

bool LoopbackServer::AskFile(int client, uint8_t number) {
  const auto stopping = [this] { return Stopping(); };
  // 0xFB marks a request for a local file; the name needs no terminator, as the packet's length
  // ends it.
  std::string request("\xFB", 1);
  request += m_options.askedFile;
  if (!SendAll(client, Packet(static_cast<uint8_t>(number + 1), request))) return false;
  // The file's packets, then an empty one; a client that refuses sends the
  // empty one at once, or nothing.
  std::string header;
  std::string payload;
  do {
    if (!ReadPacket(client, &header, &payload, stopping)) return false;
    Record(payload, header + payload);
  } while (!payload.empty());
  // The length is given because the text starts with a zero byte, where a plain literal would end.
  const std::string ok("\x00\x00\x00\x02\x00\x00\x00", 7);
  return SendAll(client, Packet(static_cast<uint8_t>(static_cast<uint8_t>(header[3]) + 1), ok));
}

void LoopbackServer::Relay(int client) {
  const auto stopping = [this] { return Stopping(); };
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (server < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(m_options.forwardPort));
  if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(server);
    return;
  }
  // The server speaks first; every packet it sends is relayed whole. Once
  // the client has answered the greeting, the server's OK packet ends the
  // login: it is relayed, then (DropAfterLogin) both sides are dropped or
  // (SilentAfterLogin) nothing more is relayed.
  bool clientAnswered = false;
  bool loggedIn = false;
  bool asked = false;
  while (!Stopping()) {
    pollfd waits[2] = {{server, POLLIN, 0}, {client, POLLIN, 0}};
    if (poll(waits, 2, kTickMilliseconds) <= 0) continue;
    // A hang-up or error sets revents too; the read then fails and ends the relay.
    if (waits[0].revents != 0) {
      std::string header;
      std::string payload;
      if (!ReadPacket(server, &header, &payload, stopping)) break;
      // Dropped only after reading it whole, so the next read starts at a header and a server's
      // close is still noticed.
      if (loggedIn && m_options.kind == Kind::kSilentAfterLogin) continue;
      if (!SendAll(client, header + payload)) break;
      // Judged after sending, so the client gets the OK packet before any drop. A leading zero
      // byte counts only once the client has answered.
      loggedIn = loggedIn || (clientAnswered && !payload.empty() && payload[0] == '\0');
      if (loggedIn && m_options.kind == Kind::kDropAfterLogin) break;
    }
    if (waits[1].revents != 0) {
      std::string header;
      std::string payload;
      if (!ReadPacket(client, &header, &payload, stopping)) break;
      Record(payload, header + payload);
      clientAnswered = true;
      if (loggedIn && m_options.kind == Kind::kSilentAfterLogin) continue;
      // 0x03 marks a query. Only the first match per connection is answered here, and it never
      // reaches the real server; later ones are relayed.
      if (loggedIn && m_options.kind == Kind::kAskFileAfterLogin && !asked && !payload.empty() &&
          payload[0] == '\x03' && payload.find("LOCAL INFILE") != std::string::npos) {
        asked = true;
        if (!AskFile(client, static_cast<uint8_t>(header[3]))) break;
        continue;
      }
      if (!SendAll(server, header + payload)) break;
    }
  }
  // Only the server's side is closed here; Handle closes the client's.
  close(server);
}

}  // namespace ovtest
