// TEST ONLY: the replaying client library of the Windows builds
// (libmariadb.dll). It plays back the transcript that the recording client
// library wrote on Linux (Transcript.h), read from "libmariadb.transcript"
// beside this DLL: each call must be the transcript's next one, with the
// same arguments (the same SQL text, byte for byte), and gets the recorded
// answer. Any difference, or a transcript left unfinished when the library
// is unloaded, ends the process with status 3 after saying where.
//
// Its functions are declared by the client library's own header, so the
// driver meets the prototypes, calling convention and field records of the
// real library on each Windows target.
#include <winsock2.h>
#include <windows.h>
#include <mysql.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Transcript.h"

namespace {

// What the driver holds through a MYSQL_RES pointer: the records, row and
// lengths last handed out, valid until the next call on the result.
struct Result {
  // A deque, because field.name points into these strings: push_back on a deque leaves the earlier
  // elements where they are, while a growing vector would move them.
  std::deque<std::string> names;
  std::vector<MYSQL_FIELD> fields;
  // Sized in full before `row` takes pointers into it, and not resized until the next row replaces
  // both.
  std::vector<std::string> values;
  // A null entry stands for an SQL NULL.
  std::vector<char*> row;
  std::vector<unsigned long> lengths;
};

// Walks the transcript with one cursor and translates between tokens and the pointers the driver
// holds. It takes no lock itself; the exported functions call it with g_mutex held.
class Replay {
 public:
  Replay() {
    wchar_t path[MAX_PATH];
    HMODULE self = nullptr;
    // Finds the module that contains the address of kTranscriptName, which is this DLL and not the
    // program that loaded it. The reference count is left alone, so the DLL can still be unloaded.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&kTranscriptName), &self);
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    std::wstring name(path, length);
    // Keeps the path up to and including its last separator: C:\t\libmariadb.dll becomes
    // C:\t\libmariadb.transcript. With no separator, npos + 1 wraps to 0 and the bare file name
    // remains.
    name = name.substr(0, name.find_last_of(L"\\/") + 1) + kTranscriptName;
    std::ifstream file(name.c_str());
    for (std::string line; std::getline(file, line);) lines_.push_back(line);
    // A missing file yields no lines, so it ends here just like an empty one.
    if (lines_.empty()) Fail("no transcript beside the library (libmariadb.transcript)");
  }

  // The answer's tokens of the next call, which must be `name` with these
  // argument tokens.
  std::vector<std::string> Next(const char* name, const std::string& arguments) {
    // The same layout as Recorder::Write produces, up to and including the arrow.
    const std::string call = name + arguments + " ->";
    if (next_ >= lines_.size()) Fail("the driver calls " + call + " after the transcript's end");
    // The cursor moves on before the comparison, so the number in the message below counts calls
    // from 1.
    const std::string& line = lines_[next_++];
    // The recorded line must begin with the call, and after the arrow only a space or the end of
    // the line may follow.
    if (line.compare(0, call.size(), call) != 0 || (line.size() > call.size() && line[call.size()] != ' '))
      Fail("call " + std::to_string(next_) + " differs\n  transcript: " + line + "\n  driver:     " + call);
    // Skips the space after the arrow. A void call has none: "mysql_close M1 ->" is 17 characters
    // long, and min keeps the start at 17 instead of 18, where substr would throw.
    return ovreplay::Split(line.substr(std::min(line.size(), call.size() + 1)));
  }

  // The token of a handle the driver passes; "?" for one it never got.
  std::string Token(const void* pointer) const {
    // Nothing is created for an unknown pointer. The recorder writes no "?" for a handle, so such
    // a call fails the comparison in Next.
    if (pointer == nullptr) return "-";
    auto found = tokens_.find(pointer);
    return found != tokens_.end() ? found->second : "?";
  }
  // The handle of an answer's token, made at its first appearance.
  void* Handle(const std::string& token) {
    if (token == "-") return nullptr;
    auto found = handles_.find(token);
    if (found != handles_.end()) return found->second;
    // A result set needs a Result for the fetch functions to fill. A connection needs only an
    // address of its own; nothing here reads its 16 bytes.
    void* handle = token[0] == 'R' ? static_cast<void*>(new Result) : static_cast<void*>(new char[16]());
    // Both maps change together here and in Forget. A token that comes again, as when
    // mysql_real_connect answers with the token of mysql_init, gives the same pointer.
    handles_[token] = handle;
    tokens_[handle] = token;
    return handle;
  }
  // Ignores null and unknown pointers. The token's first letter selects the delete that matches
  // the allocation in Handle, and the tokens_ entry goes last because `found` is read until then.
  void Forget(void* handle) {
    auto found = tokens_.find(handle);
    if (found == tokens_.end()) return;
    handles_.erase(found->second);
    if (found->second[0] == 'R') delete static_cast<Result*>(handle);
    else delete[] static_cast<char*>(handle);
    tokens_.erase(found);
  }

  // A text answer, kept for as long as the process runs.
  const char* Keep(const std::string& token) {
    std::string bytes;
    if (!ovreplay::Decode(token, &bytes)) return nullptr;
    texts_.push_back(bytes);
    return texts_.back().c_str();
  }

  // A socket with something to read, so that the driver's wait for an
  // answer returns at once as it did against the server.
  my_socket ReadySocket() {
    // One socket serves every connection and is made when first asked for.
    if (socket_ != INVALID_SOCKET) return socket_;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) Fail("winsock does not start");
    socket_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    // The port stays 0, so the system picks a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    // The order matters: bind gets the port, getsockname reads it back into `address`, and sendto
    // sends one byte to that same address. The datagram is not read here, so the socket stays
    // readable for later waits.
    if (socket_ == INVALID_SOCKET || bind(socket_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        sendto(socket_, "!", 1, 0, reinterpret_cast<sockaddr*>(&address), size) != 1)
      Fail("no loopback socket for the driver's waits");
    return socket_;
  }

  void CheckFinished() {
    if (next_ < lines_.size())
      Fail("unloaded with " + std::to_string(lines_.size() - next_) + " calls of the transcript left, the first: " +
           lines_[next_]);
  }

  // TerminateProcess runs no DLL detach code, so CheckFinished cannot report a second failure on
  // top of the first. It does not flush stdio either, hence the fflush before it.
  [[noreturn]] static void Fail(const std::string& why) {
    std::fprintf(stderr, "replay: %s\n", why.c_str());
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    std::abort();
  }

 private:
  // Serves as the file name and, by its address, as the mark that identifies this DLL in the
  // constructor.
  static constexpr wchar_t kTranscriptName[] = L"libmariadb.transcript";
  std::vector<std::string> lines_;
  // Index of the first line not yet played, so lines_.size() - next_ calls are left.
  size_t next_ = 0;
  std::map<std::string, void*> handles_;
  std::map<const void*, std::string> tokens_;
  std::deque<std::string> texts_;
  SOCKET socket_ = INVALID_SOCKET;
};

std::mutex g_mutex;
// Null until the first call. DllMain relies on this to skip the final check when the library was
// loaded but not used.
Replay* g_replay = nullptr;

// The transcript is read here at the first call and not while the DLL is being loaded. The callers
// hold g_mutex, so only one Replay is made.
Replay& Play() {
  if (g_replay == nullptr) g_replay = new Replay;
  return *g_replay;
}

// These helpers must give the same text as those of the recording library, leading space included.
std::string Number(unsigned long long n) { return " " + std::to_string(n); }
std::string Text(const char* text) { return " " + ovreplay::Text(text); }
std::string Handle(const void* handle) { return " " + Play().Token(handle); }

unsigned long long Unsigned(const std::vector<std::string>& answer, size_t i) {
  if (i >= answer.size()) Replay::Fail("a recorded answer is short");
  return std::strtoull(answer[i].c_str(), nullptr, 10);
}
// Reads the results written with a sign, such as the -1 of mysql_next_result.
long long Signed(const std::vector<std::string>& answer, size_t i) {
  if (i >= answer.size()) Replay::Fail("a recorded answer is short");
  return std::strtoll(answer[i].c_str(), nullptr, 10);
}

// Null gives "-", an unknown pointer "?" and a connection a token with M, so all three are refused
// before the cast.
Result* ResultOf(MYSQL_RES* result) {
  if (Play().Token(result)[0] != 'R') Replay::Fail("the driver passes a result set it never got");
  return reinterpret_cast<Result*>(result);
}

}  // namespace

// The lock is taken before the arguments are evaluated, because Handle looks into the shared maps.
// Both the lock and `answer` last to the end of the function, so its result is built under the
// lock too.
#define OV_REPLAY(name, arguments)                \
  std::lock_guard<std::mutex> guard(g_mutex);    \
  const std::vector<std::string> answer = Play().Next(#name, arguments)

extern "C" {

const char* STDCALL mysql_get_client_info() {
  OV_REPLAY(mysql_get_client_info, "");
  return Play().Keep(answer.at(0));
}
char* STDCALL mysql_get_server_info(MYSQL* mysql) {
  OV_REPLAY(mysql_get_server_info, Handle(mysql));
  return const_cast<char*>(Play().Keep(answer.at(0)));
}
MYSQL* STDCALL mysql_init(MYSQL* mysql) {
  OV_REPLAY(mysql_init, Handle(mysql));
  return static_cast<MYSQL*>(Play().Handle(answer.at(0)));
}
// The password counts only as present or not, as in the recording, so the replay may run with a
// different one.
MYSQL* STDCALL mysql_real_connect(MYSQL* mysql, const char* host, const char* user, const char* password,
                                  const char* database, unsigned int port, const char* unixSocket,
                                  unsigned long flags) {
  OV_REPLAY(mysql_real_connect, Handle(mysql) + Text(host) + Text(user) +
                                    Number(password != nullptr && *password != 0) + Text(database) + Number(port) +
                                    Text(unixSocket) + Number(flags));
  return static_cast<MYSQL*>(Play().Handle(answer.at(0)));
}
void STDCALL mysql_close(MYSQL* mysql) {
  OV_REPLAY(mysql_close, Handle(mysql));
  // Follows the comparison, which needs the token that this call removes.
  Play().Forget(mysql);
}
// Token 0 is the length and token 1 the escaped bytes. The terminating zero is added here, so `to`
// needs room for one byte more than that length.
unsigned long STDCALL mysql_escape_string(char* to, const char* from, unsigned long length) {
  OV_REPLAY(mysql_escape_string, " " + ovreplay::Bytes(from, length));
  std::string bytes;
  ovreplay::Decode(answer.at(1), &bytes);
  std::copy(bytes.begin(), bytes.end(), to);
  to[bytes.size()] = 0;
  return static_cast<unsigned long>(Unsigned(answer, 0));
}
int STDCALL mysql_real_query(MYSQL* mysql, const char* query, unsigned long length) {
  OV_REPLAY(mysql_real_query, Handle(mysql) + " " + ovreplay::Bytes(query, length));
  return static_cast<int>(Signed(answer, 0));
}
int STDCALL mysql_send_query(MYSQL* mysql, const char* query, unsigned long length) {
  OV_REPLAY(mysql_send_query, Handle(mysql) + " " + ovreplay::Bytes(query, length));
  return static_cast<int>(Signed(answer, 0));
}
my_bool STDCALL mysql_read_query_result(MYSQL* mysql) {
  OV_REPLAY(mysql_read_query_result, Handle(mysql));
  return static_cast<my_bool>(Unsigned(answer, 0));
}
my_socket STDCALL mysql_get_socket(MYSQL* mysql) {
  OV_REPLAY(mysql_get_socket, Handle(mysql));
  // The recording holds only whether there was a socket. Where there was one, the driver gets the
  // shared loopback socket.
  return Unsigned(answer, 0) != 0 ? Play().ReadySocket() : INVALID_SOCKET;
}
// The new Result starts empty; the fetch functions fill it from their own lines.
MYSQL_RES* STDCALL mysql_store_result(MYSQL* mysql) {
  OV_REPLAY(mysql_store_result, Handle(mysql));
  return static_cast<MYSQL_RES*>(Play().Handle(answer.at(0)));
}
MYSQL_RES* STDCALL mysql_use_result(MYSQL* mysql) {
  OV_REPLAY(mysql_use_result, Handle(mysql));
  return static_cast<MYSQL_RES*>(Play().Handle(answer.at(0)));
}
void STDCALL mysql_free_result(MYSQL_RES* result) {
  OV_REPLAY(mysql_free_result, Handle(result));
  Play().Forget(result);
}
unsigned int STDCALL mysql_num_fields(MYSQL_RES* result) {
  OV_REPLAY(mysql_num_fields, Handle(result));
  return static_cast<unsigned>(Unsigned(answer, 0));
}
MYSQL_FIELD* STDCALL mysql_fetch_fields(MYSQL_RES* result) {
  OV_REPLAY(mysql_fetch_fields, Handle(result));
  if (answer.at(0) == "-") return nullptr;
  Result& set = *ResultOf(result);
  const size_t count = Unsigned(answer, 0);
  set.names.clear();
  // Members of MYSQL_FIELD that are not set below remain zero.
  set.fields.assign(count, MYSQL_FIELD{});
  for (size_t i = 0; i < count; ++i) {
    // Token 0 is the column count and each column takes seven: column 0 starts at token 1 and
    // column 1 at token 8, with its charsetnr at token 14.
    const size_t at = 1 + 7 * i;
    std::string name;
    ovreplay::Decode(answer.at(at), &name);
    set.names.push_back(name);
    MYSQL_FIELD& field = set.fields[i];
    field.name = set.names.back().data();
    // Not in the transcript; taken from the decoded name.
    field.name_length = static_cast<unsigned>(name.size());
    field.type = static_cast<enum_field_types>(Unsigned(answer, at + 1));
    field.length = static_cast<unsigned long>(Unsigned(answer, at + 2));
    field.max_length = static_cast<unsigned long>(Unsigned(answer, at + 3));
    field.flags = static_cast<unsigned>(Unsigned(answer, at + 4));
    field.decimals = static_cast<unsigned>(Unsigned(answer, at + 5));
    field.charsetnr = static_cast<unsigned>(Unsigned(answer, at + 6));
  }
  return set.fields.data();
}
unsigned long* STDCALL mysql_fetch_lengths(MYSQL_RES* result) {
  OV_REPLAY(mysql_fetch_lengths, Handle(result));
  if (answer.at(0) == "-") return nullptr;
  Result& set = *ResultOf(result);
  set.lengths.assign(Unsigned(answer, 0), 0);
  for (size_t i = 0; i < set.lengths.size(); ++i) set.lengths[i] = static_cast<unsigned long>(Unsigned(answer, 1 + i));
  return set.lengths.data();
}
MYSQL_ROW STDCALL mysql_fetch_row(MYSQL_RES* result) {
  OV_REPLAY(mysql_fetch_row, Handle(result));
  if (answer.at(0) == "-") return nullptr;
  Result& set = *ResultOf(result);
  const size_t count = Unsigned(answer, 0);
  // Both arrays get their full size before a pointer is taken. This ends the life of the previous
  // row, as the next fetch does in the real library.
  set.values.assign(count, std::string());
  set.row.assign(count, nullptr);
  // Where Decode returns false the entry keeps the null from assign, which the driver sees as SQL
  // NULL.
  for (size_t i = 0; i < count; ++i)
    if (ovreplay::Decode(answer.at(1 + i), &set.values[i])) set.row[i] = set.values[i].data();
  return set.row.data();
}
// Only checks the call. No row position is kept, since the rows after a seek come from the
// transcript's next lines.
void STDCALL mysql_data_seek(MYSQL_RES* result, unsigned long long offset) {
  OV_REPLAY(mysql_data_seek, Handle(result) + Number(offset));
}
my_ulonglong STDCALL mysql_num_rows(MYSQL_RES* result) {
  OV_REPLAY(mysql_num_rows, Handle(result));
  return Unsigned(answer, 0);
}
my_ulonglong STDCALL mysql_insert_id(MYSQL* mysql) {
  OV_REPLAY(mysql_insert_id, Handle(mysql));
  return Unsigned(answer, 0);
}
my_ulonglong STDCALL mysql_affected_rows(MYSQL* mysql) {
  OV_REPLAY(mysql_affected_rows, Handle(mysql));
  return Unsigned(answer, 0);
}
unsigned int STDCALL mysql_errno(MYSQL* mysql) {
  OV_REPLAY(mysql_errno, Handle(mysql));
  return static_cast<unsigned>(Unsigned(answer, 0));
}
const char* STDCALL mysql_error(MYSQL* mysql) {
  OV_REPLAY(mysql_error, Handle(mysql));
  return Play().Keep(answer.at(0));
}
int STDCALL mysql_next_result(MYSQL* mysql) {
  OV_REPLAY(mysql_next_result, Handle(mysql));
  return static_cast<int>(Signed(answer, 0));
}
// The value is compared through OptionValue, so an option set to something else than in the
// recording stops the replay.
int STDCALL mysql_options(MYSQL* mysql, enum mysql_option option, const void* value) {
  OV_REPLAY(mysql_options, Handle(mysql) + Number(option) + ovreplay::OptionValue(option, value));
  return static_cast<int>(Signed(answer, 0));
}
const char* STDCALL mysql_get_ssl_cipher(MYSQL* mysql) {
  OV_REPLAY(mysql_get_ssl_cipher, Handle(mysql));
  return Play().Keep(answer.at(0));
}
void STDCALL mysql_server_end() { OV_REPLAY(mysql_server_end, ""); }

// Detach comes both when the driver frees the library and at a normal process exit, so calls that
// the driver left out are noticed in either case.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH && g_replay != nullptr) g_replay->CheckFinished();
  return TRUE;
}

}  // extern "C"
