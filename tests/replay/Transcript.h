// The transcript of a client-library session, written by the recording
// client library on Linux and read back by the replaying one on Windows.
//
// One line per call, in the order the driver made them:
//   name argument ... -> answer ...
// Tokens are separated by one blank: a decimal number; a handle (M<n> for a
// connection, R<n> for a result set, numbered in the order they appeared);
// "-" for a null pointer; "x" followed by the bytes of a text or value in
// hexadecimal (so a text with NULs or blanks stays one token). A list is
// its count followed by its elements; a field record is its seven members
// (name, type, length, longest value, flags, decimals, character set).
// A password is never written: only whether one was given.
#pragma once

#include <mysql.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ovreplay {

// The bytes as one token; "-" for none.
inline std::string Bytes(const char* data, size_t length) {
  if (data == nullptr) return "-";
  static const char kDigits[] = "0123456789abcdef";
  std::string token = "x";
  token.reserve(1 + 2 * length);
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    token += kDigits[byte >> 4];
    token += kDigits[byte & 0xF];
  }
  return token;
}

inline std::string Text(const char* text) {
  return Bytes(text, text == nullptr ? 0 : std::char_traits<char>::length(text));
}

// A line's tokens.
inline std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> tokens;
  size_t start = 0;
  while (start < line.size()) {
    size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    tokens.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return tokens;
}

// The bytes of an "x..." token; false for "-" or a malformed token.
inline bool Decode(const std::string& token, std::string* bytes) {
  bytes->clear();
  if (token.empty() || token[0] != 'x' || token.size() % 2 == 0) return false;
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (size_t i = 1; i < token.size(); i += 2)
    bytes->push_back(static_cast<char>(digit(token[i]) * 16 + digit(token[i + 1])));
  return true;
}

// An option's value as the option reads it (with its leading blank); "?"
// for an option the scenario does not give.
inline std::string OptionValue(mysql_option option, const void* value) {
  if (value == nullptr) return " -";
  switch (option) {
    case MYSQL_SET_CHARSET_NAME:
    case MARIADB_OPT_RESTRICTED_AUTH:
      return " " + Text(static_cast<const char*>(value));
    case MYSQL_OPT_CONNECT_TIMEOUT:
    case MYSQL_OPT_LOCAL_INFILE:
    case MYSQL_OPT_READ_TIMEOUT:
    case MYSQL_OPT_WRITE_TIMEOUT:
      return " " + std::to_string(*static_cast<const unsigned*>(value));
    case MYSQL_OPT_SSL_VERIFY_SERVER_CERT:
    case MYSQL_OPT_SSL_ENFORCE:
      return " " + std::to_string(*static_cast<const unsigned char*>(value));
    default:
      return " ?";
  }
}

}  // namespace ovreplay
