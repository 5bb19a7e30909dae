// The driver's declarations of the client library against the library's own
// public header, at compile time, on every target the driver is built for:
// each entry point's result, parameters and calling convention, the socket
// type, the row type, the unsigned flag, the option numbers of
// mysql_options and the client flags of mysql_real_connect, and the current
// field record layout (its size and every offset and width the driver
// reads). A difference stops the build. This file alone sees that header; the driver never includes it.
#include <mysql.h>

#include <cstddef>
#include <type_traits>

#include "mariadb/MySQLClientOptions.h"
#include "mariadb/MySQLFieldLayout.h"

namespace driver {
#include "driver/ClientLibraryEntries.h"
}  // namespace driver

namespace {

// The driver passes the header's enumerations (mysql_options' option) as
// int, which is how C passes an enumeration of int's size.
template <class T>
struct Plain {
  using type = T;
};
template <class T>
  requires(std::is_enum_v<T> && sizeof(T) == sizeof(int))
struct Plain<T> {
  using type = int;
};

// Defined only for the client library's calling convention: a pointer of
// another convention leaves it incomplete and stops the build.
template <class F>
struct Signature;
template <class R, class... A>
struct Signature<R(OV_CLIENT_CALL*)(A...)> {
  using type = R(OV_CLIENT_CALL*)(typename Plain<A>::type...);
};

// The driver's list once more, its types now naming the header's MYSQL,
// MYSQL_RES and MYSQL_FIELD.
using ClientSocket = driver::ClientSocket;
#define OV_CHECK_ENTRY(name, result, parameters)                                                 \
  static_assert(std::is_same_v<Signature<decltype(&::name)>::type,                             \
                               Signature<result(OV_CLIENT_CALL*) parameters>::type>,            \
                "the driver's declaration of " #name " differs from the client library's header");
OV_CLIENT_REQUIRED_ENTRIES(OV_CHECK_ENTRY)
OV_CLIENT_OPTIONAL_ENTRIES(OV_CHECK_ENTRY)
#undef OV_CHECK_ENTRY

static_assert(std::is_same_v<driver::ClientSocket, my_socket>);
static_assert(std::is_same_v<driver::MYSQL_ROW, MYSQL_ROW>);
static_assert(kMySQLUnsignedFieldFlag == UNSIGNED_FLAG);

// Every option number the open passes to mysql_options, and every client
// flag it passes to mysql_real_connect.
static_assert(mysqlclient::kOptionConnectTimeout == MYSQL_OPT_CONNECT_TIMEOUT);
static_assert(mysqlclient::kOptionCharsetName == MYSQL_SET_CHARSET_NAME);
static_assert(mysqlclient::kOptionLocalInfile == MYSQL_OPT_LOCAL_INFILE);
static_assert(mysqlclient::kOptionReadTimeout == MYSQL_OPT_READ_TIMEOUT);
static_assert(mysqlclient::kOptionWriteTimeout == MYSQL_OPT_WRITE_TIMEOUT);
static_assert(mysqlclient::kOptionVerifyServerCert == MYSQL_OPT_SSL_VERIFY_SERVER_CERT);
static_assert(mysqlclient::kOptionEnforceTls == MYSQL_OPT_SSL_ENFORCE);
static_assert(mysqlclient::kOptionRestrictedAuth == MARIADB_OPT_RESTRICTED_AUTH);
static_assert(mysqlclient::kFlagFoundRows == CLIENT_FOUND_ROWS);
static_assert(mysqlclient::kFlagLocalFiles == CLIENT_LOCAL_FILES);
static_assert(mysqlclient::kFlagMultiStatements == CLIENT_MULTI_STATEMENTS);
static_assert(mysqlclient::kFlagRememberOptions == CLIENT_REMEMBER_OPTIONS);

// The layout of the libraries numbered 5.1 and later (MariaDB's own 3.x
// among them), which is the installed header's.
constexpr const SMySQLFieldLayout& kLayout = g_stMySQLFieldLayout51;
static_assert(kLayout.nRecordSize == sizeof(MYSQL_FIELD));
static_assert(kLayout.nName == offsetof(MYSQL_FIELD, name));
static_assert(kLayout.nType == offsetof(MYSQL_FIELD, type) && sizeof(MYSQL_FIELD::type) == 4);
static_assert(kLayout.nLength == offsetof(MYSQL_FIELD, length));
static_assert(kLayout.nLengthWidth == sizeof(MYSQL_FIELD::length));
static_assert(kLayout.nMaxLength == offsetof(MYSQL_FIELD, max_length));
static_assert(kLayout.nMaxLengthWidth == sizeof(MYSQL_FIELD::max_length));
static_assert(kLayout.nFlags == offsetof(MYSQL_FIELD, flags) && sizeof(MYSQL_FIELD::flags) == 4);
static_assert(kLayout.nDecimals == offsetof(MYSQL_FIELD, decimals) && sizeof(MYSQL_FIELD::decimals) == 4);
static_assert(kLayout.nCollation == offsetof(MYSQL_FIELD, charsetnr) && sizeof(MYSQL_FIELD::charsetnr) == 4);

}  // namespace
