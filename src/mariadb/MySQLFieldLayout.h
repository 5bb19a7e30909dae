// The client library's field record (MYSQL_FIELD) read by layout.
//
// The driver never includes the client library's headers: it reads each
// field record at the offsets of the loaded library's version (the process's
// client version). The layouts are those of the library's published field
// structure on each target (64-bit Linux, Windows x64 and x86); a check
// compiled against the installed library's own header, natively and under
// both Windows cross compilers, holds the current layout to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>


// What the driver takes of one field record.
// The field flag of an UNSIGNED numeric column.
inline constexpr unsigned kMySQLUnsignedFieldFlag = 32;

struct SMySQLField {
  const char* pszName = nullptr;  // the column's name (narrow, the connection's code page)
  uint64_t nLength = 0;           // the column's width
  uint64_t nMaxLength = 0;        // the longest value of a stored result
  unsigned nFlags = 0;            // field flags; 0 where the layout has none
  unsigned nDecimals = 0;
  unsigned nCollation = 0;        // 0 where the layout has none
  unsigned nType = 0;             // the client field type number
};

// Offsets in bytes; a width of 4 or 8 for the integers whose size changed
// between versions; -1 for a member the layout lacks.
struct SMySQLFieldLayout {
  size_t nRecordSize;
  int nName;
  int nType;
  int nLength;
  int nLengthWidth;
  int nMaxLength;
  int nMaxLengthWidth;
  int nFlags;
  int nDecimals;
  int nCollation;

  // The record of column `index` in the client's array of field records.
  // Inline: it runs for every column of every result.
  SMySQLField Read(const void* fields, unsigned index) const {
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

 private:
  static uint64_t ReadInteger(const unsigned char* record, int offset, int width) {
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
};

// Version 3 of old (3.20 and later) and below; 4.0; 4.1 to 5.0; 5.1 and
// later, MariaDB's own library (numbered 3.0 to 3.19) included.
// record size, name, type, length (offset, width), longest value (offset,
// width), flags, decimals, collation. On Windows `unsigned long` has 32
// bits, and the x86 build's pointers too.
#if defined(_WIN64)
inline constexpr SMySQLFieldLayout g_stMySQLFieldLayout3 = {48, 0, 24, 28, 4, 32, 4, 36, 40, -1};
inline constexpr SMySQLFieldLayout g_stMySQLFieldLayout40 = {64, 0, 56, 40, 4, 44, 4, 48, 52, -1};
inline constexpr SMySQLFieldLayout g_stMySQLFieldLayout41 = {112, 0, 104, 56, 4, 60, 4, 92, 96, 100};
inline constexpr SMySQLFieldLayout g_stMySQLFieldLayout51 = {120, 0, 104, 56, 4, 60, 4, 92, 96, 100};
#elif defined(_WIN32)
inline constexpr SMySQLFieldLayout g_stMySQLFieldLayout3 = {32, 0, 12, 16, 4, 20, 4, 24, 28, -1};
inline constexpr SMySQLFieldLayout g_stMySQLFieldLayout40 = {40, 0, 36, 20, 4, 24, 4, 28, 32, -1};
inline constexpr SMySQLFieldLayout g_stMySQLFieldLayout41 = {80, 0, 76, 28, 4, 32, 4, 64, 68, 72};
inline constexpr SMySQLFieldLayout g_stMySQLFieldLayout51 = {84, 0, 76, 28, 4, 32, 4, 64, 68, 72};
#else
inline constexpr SMySQLFieldLayout g_stMySQLFieldLayout3 = {48, 0, 24, 28, 4, 32, 4, 36, 40, -1};
inline constexpr SMySQLFieldLayout g_stMySQLFieldLayout40 = {72, 0, 64, 40, 8, 48, 8, 56, 60, -1};
inline constexpr SMySQLFieldLayout g_stMySQLFieldLayout41 = {120, 0, 112, 56, 8, 64, 8, 100, 104, 108};
inline constexpr SMySQLFieldLayout g_stMySQLFieldLayout51 = {128, 0, 112, 56, 8, 64, 8, 100, 104, 108};
#endif

// The layout of a client library of version major.minor.
const SMySQLFieldLayout& g_GetMySQLFieldLayout(int major, int minor);

// SMySQLFieldLayout::Read with a layout known when compiling: its offsets
// and widths become constants, so that reading the libraries in use (5.1 and
// later) costs a load per member. Gives what kLayout.Read gives.
template <const SMySQLFieldLayout& kLayout>
inline SMySQLField g_ReadMySQLField(const void* fields, unsigned index) {
  return kLayout.Read(fields, index);
}

// The digits before the decimal point of a DECIMAL column: its width less
// the decimals, the point (when there are decimals) and the sign (unless
// the column is UNSIGNED).
int g_nMySQLDecimalIntegerDigits(const SMySQLField& field);
