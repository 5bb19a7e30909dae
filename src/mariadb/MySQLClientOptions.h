// The values of the client library's public interface that the open passes:
// the option numbers of mysql_options and the client flags of
// mysql_real_connect. They are the library's own numbers, written here
// because the driver never includes its header; the compile-time check of
// the client declarations compares each with that header.
#pragma once

namespace mysqlclient {

// Option numbers of mysql_options.
constexpr int kOptionConnectTimeout = 0;     // unsigned int, seconds
constexpr int kOptionCharsetName = 7;        // text
constexpr int kOptionLocalInfile = 8;        // unsigned int: 0 off, else on
constexpr int kOptionReadTimeout = 11;       // unsigned int, seconds
constexpr int kOptionWriteTimeout = 12;      // unsigned int, seconds
constexpr int kOptionVerifyServerCert = 21;  // one-byte boolean
constexpr int kOptionEnforceTls = 38;        // one-byte boolean
constexpr int kOptionRestrictedAuth = 7026;  // text: the methods the library may use

// Client flags of mysql_real_connect.
constexpr unsigned long kFlagFoundRows = 0x2;
constexpr unsigned long kFlagLocalFiles = 0x80;
constexpr unsigned long kFlagMultiStatements = 0x10000;
// Keeps the handle's options (TLS, character set, time-outs) after a failed
// connect, which the create path follows with a second one.
constexpr unsigned long kFlagRememberOptions = 0x80000000UL;

}  // namespace mysqlclient
