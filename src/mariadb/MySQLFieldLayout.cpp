/*
 * Picks the field structure layout matching a client library's version, and works out a decimal
 * column's integer digits from its display length.
 */
#include "mariadb/MySQLFieldLayout.h"

#include <cstring>

const SMySQLFieldLayout& g_GetMySQLFieldLayout(int major, int minor) {
  // MariaDB's own client library numbers itself 3.0 to 3.19 and has the
  // layout of 5.1 and later.
  if (major == 3 && minor < 20) return g_stMySQLFieldLayout51;
  // Only 3.20 and later, or majors below 3, get here.
  if (major <= 3) return g_stMySQLFieldLayout3;
  if (major == 4 && minor == 0) return g_stMySQLFieldLayout40;
  if (major == 4 || (major == 5 && minor == 0)) return g_stMySQLFieldLayout41;
  return g_stMySQLFieldLayout51;
}

// Takes the decimals, their point and the sign off the length: signed, length 12 with 2 decimals
// gives 8.
int g_nMySQLDecimalIntegerDigits(const SMySQLField& field) {
  long long digits = static_cast<long long>(field.nLength) - field.nDecimals;
  if (field.nDecimals > 0) --digits;
  if ((field.nFlags & kMySQLUnsignedFieldFlag) == 0) --digits;
  return digits < 0 ? 0 : static_cast<int>(digits);
}
