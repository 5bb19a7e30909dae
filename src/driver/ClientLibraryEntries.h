// The client library's entry points as the driver reaches them.
//
// The driver never includes the client library's headers nor links the
// library: it declares the few types and the functions it uses here, in
// its own words, and calls them only through the process-wide pointers
// below, which CGVFunctionLoader binds by name after loading the library.
//
// Every pointer starts out at its default function (DefaultError_<name>),
// which throws a CTString holding the function's name; so does a pointer
// whose function the library lacks and a pointer after the library is
// unbound. The back end's guard around every client call turns that text
// into a user error instead of a crash. Compare a pointer with its default
// function to tell whether the library offers it.
//
// Concurrency: the pointers are written under the process-wide lock (the
// first open of a connection) and by TermLibrary, which the host calls last.
#pragma once

// The client library's objects, only ever handled through pointers.
struct MYSQL;        // one connection
struct MYSQL_RES;    // one result set
struct MYSQL_FIELD;  // the description of one result column
using MYSQL_ROW = char**;

// As the client library's own header declares them: its functions are
// __stdcall on Windows (which x64 ignores), its socket is the platform's
// socket handle (pointer-sized on Windows x64), and `unsigned long` has 32
// bits on Windows.
#ifdef _WIN32
#define OV_CLIENT_CALL __stdcall
#if defined(_WIN64)
using ClientSocket = unsigned long long;
#else
using ClientSocket = unsigned int;
#endif
#else
#define OV_CLIENT_CALL
using ClientSocket = int;
#endif
// What no socket is: INVALID_SOCKET on Windows, -1 on Linux.
constexpr ClientSocket kNoClientSocket = static_cast<ClientSocket>(-1);

// X(name, result type, parameter list), in the order the loader binds them.
// The first 20 are required: a library without one of them is refused.
#define OV_CLIENT_REQUIRED_ENTRIES(X)                                                                   \
  X(mysql_get_client_info, const char*, ())                                                             \
  X(mysql_get_server_info, char*, (MYSQL*))                                                             \
  X(mysql_init, MYSQL*, (MYSQL*))                                                                       \
  X(mysql_real_connect, MYSQL*,                                                                         \
    (MYSQL*, const char* host, const char* user, const char* password, const char* database,            \
     unsigned int port, const char* unixSocket, unsigned long clientFlags))                             \
  X(mysql_close, void, (MYSQL*))                                                                        \
  X(mysql_escape_string, unsigned long, (char* to, const char* from, unsigned long length))             \
  X(mysql_real_query, int, (MYSQL*, const char* query, unsigned long length))                           \
  X(mysql_store_result, MYSQL_RES*, (MYSQL*))                                                           \
  X(mysql_use_result, MYSQL_RES*, (MYSQL*))                                                             \
  X(mysql_free_result, void, (MYSQL_RES*))                                                              \
  X(mysql_fetch_fields, MYSQL_FIELD*, (MYSQL_RES*))                                                     \
  X(mysql_num_fields, unsigned int, (MYSQL_RES*))                                                       \
  X(mysql_fetch_lengths, unsigned long*, (MYSQL_RES*))                                                  \
  X(mysql_data_seek, void, (MYSQL_RES*, unsigned long long offset))                                     \
  X(mysql_fetch_row, MYSQL_ROW, (MYSQL_RES*))                                                           \
  X(mysql_num_rows, unsigned long long, (MYSQL_RES*))                                                   \
  X(mysql_insert_id, unsigned long long, (MYSQL*))                                                      \
  X(mysql_errno, unsigned int, (MYSQL*))                                                                \
  X(mysql_error, const char*, (MYSQL*))                                                                 \
  X(mysql_affected_rows, unsigned long long, (MYSQL*))

// The others are optional: a library without one of them is accepted and the
// pointer keeps its default function. mysql_set_character_set is bound but
// never called. The last five serve the open and the unloading where the
// library has them: the library's own end (mysql_server_end, whose other
// name is mysql_library_end), the session's cipher as the library itself
// knows it, and a statement sent and read apart so that the wait for its
// answer can be bounded. mysql_warning_count tells a write that the server
// stored a value with a warning; mysql_thread_id the session's number on the
// server, which another session names to stop its statement.
#define OV_CLIENT_OPTIONAL_ENTRIES(X)                                                                    \
  X(mysql_next_result, int, (MYSQL*))                                                                    \
  X(mysql_set_character_set, int, (MYSQL*, const char* characterSet))                                    \
  X(mysql_ssl_set, int,                                                                                  \
    (MYSQL*, const char* key, const char* certificate, const char* authority, const char* authorityPath, \
     const char* cipher))                                                                                \
  X(mysql_options, int, (MYSQL*, int option, const void* value))                                         \
  X(mysql_server_end, void, ())                                                                          \
  X(mysql_get_ssl_cipher, const char*, (MYSQL*))                                                         \
  X(mysql_send_query, int, (MYSQL*, const char* query, unsigned long length))                            \
  X(mysql_read_query_result, char, (MYSQL*))                                                             \
  X(mysql_get_socket, ClientSocket, (MYSQL*))                                                            \
  X(mysql_warning_count, unsigned int, (MYSQL*))                                                         \
  X(mysql_thread_id, unsigned long, (MYSQL*))

#define OV_CLIENT_DECLARE_ENTRY(name, result, parameters) \
  using PFN_##name = result(OV_CLIENT_CALL*) parameters; \
  [[noreturn]] result OV_CLIENT_CALL DefaultError_##name parameters; \
  extern PFN_##name g_pfn_##name;
OV_CLIENT_REQUIRED_ENTRIES(OV_CLIENT_DECLARE_ENTRY)
OV_CLIENT_OPTIONAL_ENTRIES(OV_CLIENT_DECLARE_ENTRY)
#undef OV_CLIENT_DECLARE_ENTRY
