// Dates, times and years of a result column into a conversion variant.
//
// The server sends DATE as YYYY-MM-DD, DATETIME and TIMESTAMP as
// YYYY-MM-DD hh:mm:ss with 0 to 6 fractional digits, TIME as [-]h:mm:ss
// with 0 to 6 fractional digits and hours from -838 to 838, and YEAR as
// four digits. The column's type says which layout the text has, so no
// layout is ever guessed from the text's length:
// - a text host value receives the text (DATE and DATETIME without their
//   minus signs: YYYYMMDD, YYYYMMDD hh:mm:ss[.f]);
// - a date, time or date-time host value receives the fields exactly; a
//   YEAR is the date of that year with month and day 0;
// - a duration host value receives a TIME exactly, negative and 100 hours
//   and more included;
// - a fraction finer than the host value holds is read to the millisecond
//   (the digits after the third dropped: the host's types hold no more,
//   and the row's own text serves every condition that finds it again);
//   anything outside what the host value holds is refused (user error 53,
//   the value unchanged).
#pragma once

#include "runtime/WinTypes.h"

class CGVConvertVariant;

// Whether a date or time text has fractional digits past the
// milliseconds other than 0: a value the host reads to the millisecond
// (a column default keeps such a value as its literal).
bool g_bMySQLFinerThanMillisecond(const char* text, unsigned long n);

// `nativeType` is the client field type: 7 TIMESTAMP, 10 DATE, 11 TIME,
// 12 DATETIME, 13 YEAR, 14 NEWDATE. `text` holds `n` bytes in `codePage`.
BOOL g_bMySQLSetTemporal(CGVConvertVariant* value, unsigned nativeType, const char* text, unsigned long n,
                         unsigned codePage);

// The server's DATE, DATETIME or TIMESTAMP text straight into a record's
// date-time item: what g_bMySQLSetTemporal writes where the value is a
// buffer of exactly a date-time's 8 bytes, of host type date-time, ready
// for server texts, with a host item of the date-time type or none, and the
// text is of the server's own layout. 1 when set; -1, nothing written, where
// g_bMySQLSetTemporal must decide (any other value or text). Every fetched
// row's date-times are read so.
int g_nMySQLPutDateTime(CGVConvertVariant* value, const char* text, unsigned long n);
