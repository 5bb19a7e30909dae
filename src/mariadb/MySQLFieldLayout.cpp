#include "mariadb/MySQLFieldLayout.h"

#include <cstring>

namespace {

uint64_t ReadInteger(const unsigned char* record, int offset, int width) {
  if (offset < 0) return 0;
  if (width == 8) {
    uint64_t value = 0;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
  }
  uint32_t value = 0;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

}  // namespace

// record size, name, type, length (offset, width), longest value (offset,
// width), flags, decimals, collation. On Windows `unsigned long` has 32
// bits, and the x86 build's pointers too.
#if defined(_WIN64)
const SMySQLFieldLayout g_stMySQLFieldLayout3 = {48, 0, 24, 28, 4, 32, 4, 36, 40, -1};
const SMySQLFieldLayout g_stMySQLFieldLayout40 = {64, 0, 56, 40, 4, 44, 4, 48, 52, -1};
const SMySQLFieldLayout g_stMySQLFieldLayout41 = {112, 0, 104, 56, 4, 60, 4, 92, 96, 100};
const SMySQLFieldLayout g_stMySQLFieldLayout51 = {120, 0, 104, 56, 4, 60, 4, 92, 96, 100};
#elif defined(_WIN32)
const SMySQLFieldLayout g_stMySQLFieldLayout3 = {32, 0, 12, 16, 4, 20, 4, 24, 28, -1};
const SMySQLFieldLayout g_stMySQLFieldLayout40 = {40, 0, 36, 20, 4, 24, 4, 28, 32, -1};
const SMySQLFieldLayout g_stMySQLFieldLayout41 = {80, 0, 76, 28, 4, 32, 4, 64, 68, 72};
const SMySQLFieldLayout g_stMySQLFieldLayout51 = {84, 0, 76, 28, 4, 32, 4, 64, 68, 72};
#else
const SMySQLFieldLayout g_stMySQLFieldLayout3 = {48, 0, 24, 28, 4, 32, 4, 36, 40, -1};
const SMySQLFieldLayout g_stMySQLFieldLayout40 = {72, 0, 64, 40, 8, 48, 8, 56, 60, -1};
const SMySQLFieldLayout g_stMySQLFieldLayout41 = {120, 0, 112, 56, 8, 64, 8, 100, 104, 108};
const SMySQLFieldLayout g_stMySQLFieldLayout51 = {128, 0, 112, 56, 8, 64, 8, 100, 104, 108};
#endif

SMySQLField SMySQLFieldLayout::Read(const void* fields, unsigned index) const {
  const unsigned char* record = static_cast<const unsigned char*>(fields) + nRecordSize * index;
  SMySQLField field;
  std::memcpy(&field.pszName, record + nName, sizeof field.pszName);
  field.nType = static_cast<unsigned>(ReadInteger(record, nType, 4));
  field.nLength = ReadInteger(record, nLength, nLengthWidth);
  field.nMaxLength = ReadInteger(record, nMaxLength, nMaxLengthWidth);
  field.nFlags = static_cast<unsigned>(ReadInteger(record, nFlags, 4));
  field.nDecimals = static_cast<unsigned>(ReadInteger(record, nDecimals, 4));
  field.nCollation = static_cast<unsigned>(ReadInteger(record, nCollation, 4));
  return field;
}

const SMySQLFieldLayout& g_GetMySQLFieldLayout(int major, int minor) {
  // MariaDB's own client library numbers itself 3.0 to 3.19 and has the
  // layout of 5.1 and later.
  if (major == 3 && minor < 20) return g_stMySQLFieldLayout51;
  if (major <= 3) return g_stMySQLFieldLayout3;
  if (major == 4 && minor == 0) return g_stMySQLFieldLayout40;
  if (major == 4 || (major == 5 && minor == 0)) return g_stMySQLFieldLayout41;
  return g_stMySQLFieldLayout51;
}

int g_nMySQLDecimalIntegerDigits(const SMySQLField& field) {
  long long digits = static_cast<long long>(field.nLength) - field.nDecimals;
  if (field.nDecimals > 0) --digits;
  if ((field.nFlags & kMySQLUnsignedFieldFlag) == 0) --digits;
  return digits < 0 ? 0 : static_cast<int>(digits);
}
