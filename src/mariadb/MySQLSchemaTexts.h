// How a MariaDB or MySQL server writes what it knows of a table's columns,
// and what those texts stand for: the form of the column rows a server
// gives, a column's default (no default, NULL, a value, the bits of a BIT
// column or an expression the server computes), and whether the column is
// generated (stored or virtual).
//
// The texts come from the server as they stand; nothing here asks the
// server. Pure functions, no state.
#pragma once

#include <cstdint>
#include <string>

#include "model/GVColumnCapacity.h"
#include "model/GVPrefixPastBmp.h"

// The form of the rows that describe a table's columns, which depends on
// the server: the query that gives them and how each writes a default.
enum class eMySQLColumnRows {
  // Before 4.1 ("SHOW COLUMNS"): no collation; a default as it stands, SQL
  // NULL when there is none.
  kShowColumns,
  // 4.1 and later ("SHOW FULL COLUMNS"): with the collation; defaults as
  // above.
  kShowFullColumns,
  // MySQL 5.7.6 and later (INFORMATION_SCHEMA.COLUMNS): with the
  // generation expression; a default as it stands, an expression default
  // marked DEFAULT_GENERATED in the extra information.
  kInformationSchema,
  // MariaDB 10.2.7 and later (INFORMATION_SCHEMA.COLUMNS): with the
  // generation expression; a literal default between single quotes, NULL
  // for a NULL default, an expression as written, SQL NULL for none.
  kInformationSchemaQuoted,
};

// The form a server of that kind and version gives (version 0.0.0 when the
// connection has not read it: the oldest form).
eMySQLColumnRows MySQLColumnRowsOfServer(bool mariaDB, int major, int minor, int revision);

// Whether the rows of that form carry a collation (position 2) and a
// generation expression (position 7).
bool MySQLColumnRowsHaveCollation(eMySQLColumnRows form);
bool MySQLColumnRowsHaveGeneration(eMySQLColumnRows form);

// Whether a server of that kind and version lists each collation under the
// full name its columns carry (COLLATION_CHARACTER_SET_APPLICABILITY.
// FULL_COLLATION_NAME, MariaDB 10.10.1 and later): there a collation that
// serves several character sets stands in COLLATIONS under a short name
// (`uca1400_ai_ci`), which no column's COLLATION_NAME equals.
bool MySQLCollationsHaveFullNames(bool mariaDB, int major, int minor, int revision);

enum class eMySQLDefaultKind {
  kNull,        // no default, or NULL: the item's default is a NULL
  kValue,       // a value written as text (m_sText): numbers, texts, dates, times
  kBits,        // the value of a BIT column (m_nBits, m_sText its digits)
  kExpression,  // an SQL expression the server computes (m_sText as written)
};

struct STMySQLDefault {
  eMySQLDefaultKind m_eKind = eMySQLDefaultKind::kNull;
  std::wstring m_sText;
  uint64_t m_nBits = 0;
};

// What the default text of a column stands for. `text` is null for SQL
// NULL; `extra` the column's extra information (may be null); `bitColumn`
// and `temporal` say whether the column is declared BIT, or a date, time or
// timestamp (where older servers write CURRENT_TIMESTAMP without marking it).
STMySQLDefault MySQLReadColumnDefault(eMySQLColumnRows form, const wchar_t* text, const wchar_t* extra,
                                      bool bitColumn, bool temporal);

// The value of a bit literal b'0101' (at most 64 digits); false otherwise.
bool MySQLReadBitLiteral(const wchar_t* text, uint64_t* value);

// Whether the decimal number `text` has at most 15 significant digits, so
// that a double holds it exactly; false for a text that is no plain
// decimal number.
bool MySQLDecimalFitsDouble(const wchar_t* text);

enum class eMySQLGenerated {
  kNone,
  kStored,   // "PERSISTENT" (MariaDB), "STORED GENERATED" (MariaDB 10.2 and later, MySQL)
  kVirtual,  // "VIRTUAL" (MariaDB), "VIRTUAL GENERATED" (MariaDB 10.2 and later, MySQL)
};

// Whether a column whose extra information is `extra` is generated, and
// how; case is ignored. MySQL's DEFAULT_GENERATED (an expression default) is
// no generated column.
eMySQLGenerated MySQLGeneratedKind(const wchar_t* extra);

// Whether `text` starts with `prefix`, ASCII case ignored (a null text
// starts with nothing).
bool MySQLStartsWithNoCase(const wchar_t* text, const wchar_t* prefix);

// Whether a declared type (the server's COLUMN_TYPE text) is DECIMAL.
bool MySQLTypeIsDecimal(const wchar_t* declaration);
// Whether a declared type (the server's COLUMN_TYPE text) is BIT, or a
// date, time, date-time, timestamp or year.
bool MySQLTypeIsBit(const wchar_t* declaration);
bool MySQLTypeIsTemporal(const wchar_t* declaration);
// The client field type of a declared date, time, date-time, timestamp or
// year (10, 11, 12, 7, 13), whose values the server writes in that type's
// layout; 0 for any other declaration.
unsigned MySQLTemporalFieldType(const wchar_t* declaration);

// The encoding of a column's character set, from its collation's name as
// the server writes it (null or empty: a column without one, binary).
STColumnCapacity::eEncoding MySQLCharsetEncoding(const wchar_t* collation);

// What a column declared `declaration` (the server's COLUMN_TYPE text) with
// `collation` holds of a value: CHAR(n) and VARCHAR(n) n characters; the
// TEXT family 255, 65,535, 16,777,215 and 4,294,967,295 bytes of its
// character set (TINYTEXT to LONGTEXT); BINARY(n) and VARBINARY(n) n bytes,
// the BLOB family as the TEXT family. No limit for any other declaration.
STColumnCapacity MySQLColumnCapacity(const wchar_t* declaration, const wchar_t* collation);

// How the server's index range for a LIKE prefix on a column of the
// collation `collation` meets the values whose character after the prefix
// is past U+FFFF: the binary collations of utf8mb4, utf16, utf16le and
// utf32 by code point; their `general` and `unicode_520` collations in the
// range; every other collation of those character sets weighs them above
// it; the collations of the other character sets hold no such character.
eGVPrefixPastBmp MySQLCollationPrefixPastBmp(const wchar_t* collation);

// Whether the collation `collation` (a full name) is a tailoring that
// weighs a sequence of characters as one (a contraction: Danish 'aa' as
// 'a' with a ring, Spanish 'ch' and 'll', Czech and Slovak 'ch', Hungarian
// 'cs' and 'dzs', Croatian 'lj' and 'nj', the Vietnamese, Sinhala, Myanmar
// and Thai ones), in its older and its UCA 14.0 forms, and the Czech ones
// of every character set. The server's LIKE
// compares one character with one, so that 'aa' begins with the accented
// 'a'; its index range for that prefix ends before the contraction's
// place in the order ('aa' after 'z') and leaves such rows out.
bool MySQLCollationContracts(const wchar_t* collation);

// The sort length the server lists for a column's collation
// (INFORMATION_SCHEMA.COLLATIONS.SORTLEN: the weight bytes one character
// may take); 0 when not given or not a number.
unsigned MySQLCollationSortLength(const wchar_t* sortLength);
