// TEST ONLY: the recording client library. The driver loads it by the file
// name in "OV CLIENT LIBRARY"; it forwards every call to the system's client
// library (Debian's libmariadb) and writes the call and its answer to the
// transcript named by OV_REPLAY_TRANSCRIPT (Transcript.h), which the Windows
// replaying library plays back to the Windows builds of the driver.
//
// It offers the entry points a current client library has that the
// scenario's calls reach; its functions are declared by the library's own
// header, so their prototypes are the library's.
#include <dlfcn.h>
#include <mysql.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "Transcript.h"

namespace {

// Held for the whole of a forwarded call, the real function included, so lines are written in the
// order the calls ran and the Recorder needs no lock of its own. It is not recursive: code that
// runs inside a forwarding macro must not call an exported function of this library.
std::mutex g_mutex;

class Recorder {
 public:
  // Without both the system library and a writable transcript the process stops here, at the first
  // forwarded call.
  Recorder() {
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a scenario.
    // RTLD_LOCAL keeps the system library's functions out of the global lookup, where they bear
    // the same names as the ones exported below.
    library_ = dlopen("libmariadb.so.3", RTLD_NOW | RTLD_LOCAL);
    const char* path = std::getenv("OV_REPLAY_TRANSCRIPT");
    // The tests run left to right, so the file is opened only once the library is loaded and the
    // path is known. Mode "w" empties a transcript left by an earlier run.
    if (library_ == nullptr || path == nullptr || (file_ = std::fopen(path, "w")) == nullptr) {
      std::fprintf(stderr, "recording client: %s\n",
                   library_ == nullptr ? dlerror() : "OV_REPLAY_TRANSCRIPT names no writable file");
      std::abort();
    }
  }

  // The system library's function of that name.
  template <class F>
  F Real(const char* name) {
    // Looking the name up through library_ finds the system's function, not the exported one of
    // the same name in this library.
    void* symbol = dlsym(library_, name);
    if (symbol == nullptr) {
      std::fprintf(stderr, "recording client: the system library lacks %s\n", name);
      std::abort();
    }
    // The cast is unchecked, so F must be the exact pointer type of the named function, calling
    // convention included.
    return reinterpret_cast<F>(symbol);
  }

  // The handle's token; a new one is numbered after those of its kind.
  std::string Handle(const void* pointer, char kind) {
    // The replay turns "-" back into a null pointer.
    if (pointer == nullptr) return "-";
    auto found = handles_.find(pointer);
    // An address known under another kind does not count as found: it gets a new token below,
    // which replaces the old entry.
    if (found != handles_.end() && found->second[0] == kind) return found->second;
    // The count is raised first, so connections become M1, M2 and result sets R1, R2. Counts do
    // not go down when a handle is forgotten, so a token names one handle for the whole
    // transcript.
    const std::string token = kind + std::to_string(++counts_[kind]);
    handles_[pointer] = token;
    return token;
  }
  // The system library may hand out a freed address again. Without this step the new handle would
  // get the token of the old one, which the replay has already destroyed.
  void Forget(const void* pointer) { handles_.erase(pointer); }

  // Arguments and answer bring their own leading spaces. mysql_init(nullptr) has the arguments "
  // -" and the answer " M1", which gives the line "mysql_init - -> M1"; a void call ends at "->".
  void Write(const char* name, const std::string& arguments, const std::string& answer) {
    std::fprintf(file_, "%s%s ->%s\n", name, arguments.c_str(), answer.c_str());
    // Flushed line by line, so the calls made so far can be read even if the process dies in the
    // next one.
    std::fflush(file_);
  }

 private:
  void* library_ = nullptr;
  std::FILE* file_ = nullptr;
  std::map<const void*, std::string> handles_;
  std::map<char, unsigned> counts_;
};

// Built by the first forwarded call, not when the library is loaded, and used with g_mutex held.
Recorder& Record() {
  static Recorder* recorder = new Recorder;  // lives as long as the process
  return *recorder;
}

// The leading space lets the tokens of a call be joined with a plain +. The replaying library has
// to build its tokens in the same way, since the lines are compared as text.
std::string Number(unsigned long long n) { return " " + std::to_string(n); }
// For the int results, which can be negative: -1 passed through Number would be written as
// 18446744073709551615.
std::string SignedNumber(long long n) { return " " + std::to_string(n); }
std::string Connection(const MYSQL* mysql) { return " " + Record().Handle(mysql, 'M'); }
std::string Result(const MYSQL_RES* result) { return " " + Record().Handle(result, 'R'); }
std::string Text(const char* text) { return " " + ovreplay::Text(text); }

}  // namespace

// Forwards the call `name(arguments)` and records it: `recordArguments` and
// `recordAnswer` build the transcript's tokens (`answer` holds the result).
#define OV_FORWARD(type, name, parameters, arguments, recordArguments, recordAnswer) \
  std::lock_guard<std::mutex> guard(g_mutex);                                        \
  Recorder& recorder = Record();                                                     \
  static const auto real = recorder.Real<type(STDCALL*) parameters>(#name);          \
  const std::string recordedArguments = recordArguments;                             \
  auto answer = real arguments;                                                      \
  recorder.Write(#name, recordedArguments, recordAnswer);                            \
  return answer

// The argument tokens are built before the real call, because that call may free the handle they
// name. The lock and `recorder` stay in scope after the macro, so a function can still call Forget
// under the same lock; OV_FORWARD ends in a return and leaves no room for that.
#define OV_FORWARD_VOID(name, parameters, arguments, recordArguments)       \
  std::lock_guard<std::mutex> guard(g_mutex);                               \
  Recorder& recorder = Record();                                            \
  static const auto real = recorder.Real<void(STDCALL*) parameters>(#name); \
  const std::string recordedArguments = recordArguments;                    \
  real arguments;                                                           \
  recorder.Write(#name, recordedArguments, "")

extern "C" {

__attribute__((visibility("default"))) const char* STDCALL mysql_get_client_info() {
  OV_FORWARD(const char*, mysql_get_client_info, (), (), "", Text(answer));
}
__attribute__((visibility("default"))) char* STDCALL mysql_get_server_info(MYSQL* mysql) {
  OV_FORWARD(char*, mysql_get_server_info, (MYSQL*), (mysql), Connection(mysql), Text(answer));
}
// A null argument is recorded as "-", and the new connection gets its token from the answer.
__attribute__((visibility("default"))) MYSQL* STDCALL mysql_init(MYSQL* mysql) {
  OV_FORWARD(MYSQL*, mysql_init, (MYSQL*), (mysql), Connection(mysql), Connection(answer));
}
// Of the password only 0 or 1 is written: 0 for null or empty, 1 for anything else. On success the
// library returns the handle it was given, so the answer repeats that token; a failure gives "-".
__attribute__((visibility("default"))) MYSQL* STDCALL mysql_real_connect(MYSQL* mysql, const char* host,
                                                                         const char* user, const char* password,
                                                                         const char* database, unsigned int port,
                                                                         const char* unixSocket,
                                                                         unsigned long flags) {
  OV_FORWARD(MYSQL*, mysql_real_connect,
             (MYSQL*, const char*, const char*, const char*, const char*, unsigned int, const char*, unsigned long),
             (mysql, host, user, password, database, port, unixSocket, flags),
             Connection(mysql) + Text(host) + Text(user) + Number(password != nullptr && *password != 0) +
                 Text(database) + Number(port) + Text(unixSocket) + Number(flags),
             Connection(answer));
}
__attribute__((visibility("default"))) void STDCALL mysql_close(MYSQL* mysql) {
  OV_FORWARD_VOID(mysql_close, (MYSQL*), (mysql), Connection(mysql));
  // Comes after the macro, whose line still needs the token.
  recorder.Forget(mysql);
}
// Source and result are recorded by length, as both may hold zero bytes. The answer has two
// tokens, the length and the escaped bytes: a'b goes in as 3 bytes and comes out as 4, with a
// backslash before the quote. `to` is read only after the real call has filled it.
__attribute__((visibility("default"))) unsigned long STDCALL mysql_escape_string(char* to, const char* from,
                                                                                 unsigned long length) {
  OV_FORWARD(unsigned long, mysql_escape_string, (char*, const char*, unsigned long), (to, from, length),
             " " + ovreplay::Bytes(from, length), Number(answer) + " " + ovreplay::Bytes(to, answer));
}
__attribute__((visibility("default"))) int STDCALL mysql_real_query(MYSQL* mysql, const char* query,
                                                                    unsigned long length) {
  OV_FORWARD(int, mysql_real_query, (MYSQL*, const char*, unsigned long), (mysql, query, length),
             Connection(mysql) + " " + ovreplay::Bytes(query, length), SignedNumber(answer));
}
__attribute__((visibility("default"))) int STDCALL mysql_send_query(MYSQL* mysql, const char* query,
                                                                    unsigned long length) {
  OV_FORWARD(int, mysql_send_query, (MYSQL*, const char*, unsigned long), (mysql, query, length),
             Connection(mysql) + " " + ovreplay::Bytes(query, length), SignedNumber(answer));
}
__attribute__((visibility("default"))) my_bool STDCALL mysql_read_query_result(MYSQL* mysql) {
  OV_FORWARD(my_bool, mysql_read_query_result, (MYSQL*), (mysql), Connection(mysql), Number(answer));
}
__attribute__((visibility("default"))) my_socket STDCALL mysql_get_socket(MYSQL* mysql) {
  // Only whether there is a socket: the replay makes one of its own.
  OV_FORWARD(my_socket, mysql_get_socket, (MYSQL*), (mysql), Connection(mysql), Number(answer >= 0));
}
// A null answer can mean a statement without a result set as well as an error. The caller tells
// them apart through other calls, which are recorded in their turn.
__attribute__((visibility("default"))) MYSQL_RES* STDCALL mysql_store_result(MYSQL* mysql) {
  OV_FORWARD(MYSQL_RES*, mysql_store_result, (MYSQL*), (mysql), Connection(mysql), Result(answer));
}
__attribute__((visibility("default"))) MYSQL_RES* STDCALL mysql_use_result(MYSQL* mysql) {
  OV_FORWARD(MYSQL_RES*, mysql_use_result, (MYSQL*), (mysql), Connection(mysql), Result(answer));
}
__attribute__((visibility("default"))) void STDCALL mysql_free_result(MYSQL_RES* result) {
  OV_FORWARD_VOID(mysql_free_result, (MYSQL_RES*), (result), Result(result));
  recorder.Forget(result);
}
__attribute__((visibility("default"))) unsigned int STDCALL mysql_num_fields(MYSQL_RES* result) {
  OV_FORWARD(unsigned int, mysql_num_fields, (MYSQL_RES*), (result), Result(result), Number(answer));
}
// The answer is built by a lambda called on the spot, after the real call, with `answer` in reach.
// As the lambda is a macro argument, its body must have no comma outside parentheses; braces do
// not protect one.
__attribute__((visibility("default"))) MYSQL_FIELD* STDCALL mysql_fetch_fields(MYSQL_RES* result) {
  OV_FORWARD(MYSQL_FIELD*, mysql_fetch_fields, (MYSQL_RES*), (result), Result(result), [&] {
    if (answer == nullptr) return std::string(" -");
    // Asks the system library directly. The exported mysql_num_fields would lock g_mutex a second
    // time and also write a line for a call the driver did not make.
    const unsigned count = Record().Real<unsigned(STDCALL*)(MYSQL_RES*)>("mysql_num_fields")(result);
    std::string tokens = Number(count);
    for (unsigned i = 0; i < count; ++i) {
      const MYSQL_FIELD& field = answer[i];
      // Seven tokens a column, in the order in which the replay reads them, so two columns give 1
      // + 7 * 2 = 15 tokens. A token added or moved here needs the same change there.
      tokens += Text(field.name) + Number(field.type) + Number(field.length) + Number(field.max_length) +
                Number(field.flags) + Number(field.decimals) + Number(field.charsetnr);
    }
    return tokens;
  }());
}
__attribute__((visibility("default"))) unsigned long* STDCALL mysql_fetch_lengths(MYSQL_RES* result) {
  OV_FORWARD(unsigned long*, mysql_fetch_lengths, (MYSQL_RES*), (result), Result(result), [&] {
    if (answer == nullptr) return std::string(" -");
    // The array carries no length of its own; it has one entry for each column of the result.
    const unsigned count = Record().Real<unsigned(STDCALL*)(MYSQL_RES*)>("mysql_num_fields")(result);
    std::string tokens = Number(count);
    for (unsigned i = 0; i < count; ++i) tokens += Number(answer[i]);
    return tokens;
  }());
}
__attribute__((visibility("default"))) MYSQL_ROW STDCALL mysql_fetch_row(MYSQL_RES* result) {
  OV_FORWARD(MYSQL_ROW, mysql_fetch_row, (MYSQL_RES*), (result), Result(result), [&] {
    if (answer == nullptr) return std::string(" -");
    const unsigned count = Record().Real<unsigned(STDCALL*)(MYSQL_RES*)>("mysql_num_fields")(result);
    // Must follow the fetch, since the lengths belong to the row just read. They are needed
    // because a value may hold zero bytes, so its end cannot be found by a terminator.
    const unsigned long* lengths = Record().Real<unsigned long*(STDCALL*)(MYSQL_RES*)>("mysql_fetch_lengths")(result);
    std::string tokens = Number(count);
    for (unsigned i = 0; i < count; ++i) tokens += " " + ovreplay::Bytes(answer[i], lengths[i]);
    return tokens;
  }());
}
__attribute__((visibility("default"))) void STDCALL mysql_data_seek(MYSQL_RES* result, unsigned long long offset) {
  OV_FORWARD_VOID(mysql_data_seek, (MYSQL_RES*, unsigned long long), (result, offset), Result(result) + Number(offset));
}
__attribute__((visibility("default"))) my_ulonglong STDCALL mysql_num_rows(MYSQL_RES* result) {
  OV_FORWARD(my_ulonglong, mysql_num_rows, (MYSQL_RES*), (result), Result(result), Number(answer));
}
__attribute__((visibility("default"))) my_ulonglong STDCALL mysql_insert_id(MYSQL* mysql) {
  OV_FORWARD(my_ulonglong, mysql_insert_id, (MYSQL*), (mysql), Connection(mysql), Number(answer));
}
// The library reports an error as (my_ulonglong)-1, which is written as 18446744073709551615 and
// read back unchanged.
__attribute__((visibility("default"))) my_ulonglong STDCALL mysql_affected_rows(MYSQL* mysql) {
  OV_FORWARD(my_ulonglong, mysql_affected_rows, (MYSQL*), (mysql), Connection(mysql), Number(answer));
}
__attribute__((visibility("default"))) unsigned int STDCALL mysql_errno(MYSQL* mysql) {
  OV_FORWARD(unsigned int, mysql_errno, (MYSQL*), (mysql), Connection(mysql), Number(answer));
}
__attribute__((visibility("default"))) const char* STDCALL mysql_error(MYSQL* mysql) {
  OV_FORWARD(const char*, mysql_error, (MYSQL*), (mysql), Connection(mysql), Text(answer));
}
// Signed, because -1 (no more results) must stay distinct from 0 (another result) and from a
// positive error.
__attribute__((visibility("default"))) int STDCALL mysql_next_result(MYSQL* mysql) {
  OV_FORWARD(int, mysql_next_result, (MYSQL*), (mysql), Connection(mysql), SignedNumber(answer));
}
// What `value` points to depends on the option, so OptionValue gets both. The replay uses the same
// function, which keeps the two texts comparable.
__attribute__((visibility("default"))) int STDCALL mysql_options(MYSQL* mysql, enum mysql_option option,
                                                                 const void* value) {
  OV_FORWARD(int, mysql_options, (MYSQL*, enum mysql_option, const void*), (mysql, option, value),
             Connection(mysql) + Number(option) + ovreplay::OptionValue(option, value), SignedNumber(answer));
}
__attribute__((visibility("default"))) const char* STDCALL mysql_get_ssl_cipher(MYSQL* mysql) {
  OV_FORWARD(const char*, mysql_get_ssl_cipher, (MYSQL*), (mysql), Connection(mysql), Text(answer));
}
__attribute__((visibility("default"))) void STDCALL mysql_server_end() {
  OV_FORWARD_VOID(mysql_server_end, (), (), "");
}

}  // extern "C"
