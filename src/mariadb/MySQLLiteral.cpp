/*
 * Appends SQL literals to a string the caller owns; binary data and text each have their own
 * function, and both go through one hexadecimal writer when the quoted form will not do.
 */
#include "mariadb/MySQLLiteral.h"

#include <cstring>

namespace {

void AppendHexa(std::string* out, const unsigned char* data, size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Two digits for each byte, plus the X and two quotes: 4 bytes take 11 characters.
  out->reserve(out->size() + 2 * size + 3);
  out->append("X'");
  for (size_t i = 0; i < size; ++i) {
    out->push_back(kDigits[data[i] >> 4]);
    out->push_back(kDigits[data[i] & 0xF]);
  }
  out->push_back('\'');
}

}  // namespace

void MySQLAppendBinaryLiteral(std::string* out, const unsigned char* data, size_t size) {
  if (size == 0) {
    out->append("''");
    return;
  }
  AppendHexa(out, data, size);
}

void MySQLAppendTextLiteral(std::string* out, const char* text, size_t size, const char* introducer,
                            bool hexadecimal) {
  // An empty text skips this test and comes out as '' without an introducer, even when hexadecimal
  // is asked for.
  if (size != 0 &&
      (hexadecimal || std::memchr(text, '\\', size) != nullptr || std::memchr(text, 0, size) != nullptr)) {
    out->append(introducer);
    out->push_back(' ');
    AppendHexa(out, reinterpret_cast<const unsigned char*>(text), size);
    return;
  }
  out->reserve(out->size() + size + 2);
  out->push_back('\'');
  for (size_t i = 0; i < size; ++i) {
    if (text[i] == '\'') out->push_back('\'');
    out->push_back(text[i]);
  }
  out->push_back('\'');
}
