// CMySQLDataSourceDescription: the description of a table of a MariaDB or
// MySQL database, read from the server.
//
// The reading sequence is the base class's (bInitDataSourceDescriptionFromDB
// runs the column query, then the index query); this class writes the two
// queries and turns their rows into items and keys:
//   - one item per column, in the table's order, its type from the declared
//     type, NOT NULL, generated (stored or virtual, with the server's
//     generation expression where the server gives it), its default (a
//     value, NULL, or the SQL expression the server computes), what its
//     column holds of a text or binary value; an automatic primary key
//     becomes the automatic identifier;
//   - one key per index: a one-column index makes that column a key (unique,
//     primary or with duplicates), an index of several columns becomes a
//     composite item named after the index, placed after the columns.
//
// Which query, and how the rows write a default, depends on the server
// (MySQLSchemaTexts.h): MariaDB from 10.2.7 and MySQL from 5.7.6 are read
// from INFORMATION_SCHEMA.COLUMNS in the table's order; older servers
// through SHOW [FULL] COLUMNS.
//
// Ownership and concurrency: those of the base class. The connection must
// be a CMySQLConnection (the MariaDB driver's factory makes both).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "mariadb/MySQLSchemaTexts.h"
#include "model/GVDataSourceDescription.h"

class CGVConvertVariant;

// One row of the column query. A null text is SQL NULL.
struct STMySQLColumnRow {
  const wchar_t* m_pszName = nullptr;
  const wchar_t* m_pszType = nullptr;        // the declared type, as the server writes it
  const wchar_t* m_pszCollation = nullptr;   // null for a column without one, or before 4.1
  const wchar_t* m_pszNullable = nullptr;    // "YES" when NULL is allowed
  const wchar_t* m_pszKey = nullptr;         // "PRI", "UNI", "MUL" or empty
  const wchar_t* m_pszDefault = nullptr;     // in the form of the query (MySQLSchemaTexts.h)
  const wchar_t* m_pszExtra = nullptr;       // auto_increment, generated column, ...
  const wchar_t* m_pszGeneration = nullptr;  // the generation expression, where the query has one
  const wchar_t* m_pszSortLength = nullptr;  // the collation's SORTLEN, where the query has it
};

// One row of the index query. A null column name is an index part that is
// an expression (MySQL's functional indexes).
struct STMySQLIndexRow {
  const wchar_t* m_pszNonUnique = nullptr;  // "0" for a unique index
  const wchar_t* m_pszIndexName = nullptr;
  const wchar_t* m_pszColumnName = nullptr;
  const wchar_t* m_pszSubPart = nullptr;    // the characters or bytes of a prefix part, null for a whole column
  const wchar_t* m_pszIndexType = nullptr;  // "BTREE", "HASH", "FULLTEXT", ...; null reads as "BTREE"
  const wchar_t* m_pszCollation = nullptr;  // "A" ascending, "D" descending, null unsorted
};

class CMySQLDataSourceDescription : public CGVDataSourceDescription {
 public:
  CMySQLDataSourceDescription(CGVConnectionDescription* connection, CGVError* error);
  ~CMySQLDataSourceDescription() override;

  // ---- Schema hooks ----
  // The column query for the database table name; false when the name cannot
  // be formatted.
  bool _bGetQueryShowColumns(CXYStringConcat<wchar_t>* sql) override;
  // One item per row of the column query; false when a value cannot be had
  // or read, or an item cannot be added (the items added so far stay). The
  // flag is not used.
  bool _bInitItemFromQueryShowColumns(CGVStatementSQL* statement, int flag) override;
  // "SHOW INDEX FROM " and the formatted name.
  bool _bGetQueryShowIndex(CXYStringConcat<wchar_t>* sql) override;
  // The keys of the rows of the index query (their rows follow each other
  // in column order, one index after the other).
  bool _bInitKeysFromQueryShowIndex(CGVStatementSQL* statement) override;

  // ---- Key types ----
  // 0x8800 for a text starting with "PRI", 0x4800 for "UNI" (case ignored),
  // else 0.
  static unsigned short _nKeyType(const wchar_t* text);
  // From client-library column flags: 0x8800 for 0x2 (primary key), 0x4800
  // for 0x4000 (unique), 0x2800 for 0x8 (part of an index), else 0.
  static unsigned short _nKeyType(unsigned int flags);

  // ---- The queries and rows of each form ----
  // The form of the column rows this connection's server gives.
  eMySQLColumnRows eGetColumnRows() const;
  // The column query of `form`; false when the table name cannot be
  // formatted or written as a literal. The collations' sort lengths are
  // looked up by their full names where the server lists them
  // (`fullCollationNames`; without it, by the connection's server).
  bool bGetColumnQuery(CXYStringConcat<wchar_t>* sql, eMySQLColumnRows form);
  bool bGetColumnQuery(CXYStringConcat<wchar_t>* sql, eMySQLColumnRows form, bool fullCollationNames);
  // One item per row of the statement, whose rows are in `form`.
  bool bInitItemsFromRows(CGVStatementSQL* statement, eMySQLColumnRows form);
  // Adds the item of one column row: physical index `row`; an automatic
  // primary key takes *autoKeys as key index and counts it.
  bool bAddColumnItem(const STMySQLColumnRow& columnRow, eMySQLColumnRows form, int row, int* autoKeys);
  // Builds the keys of the index rows, in their order. An index with an
  // expression part is no key of columns and is skipped whole. Each key
  // (a column or a composite item) notes the first index that holds its
  // rows in its order: a B-tree of whole columns.
  bool bInitKeysFromIndexRows(const std::vector<STMySQLIndexRow>& rows);
  // A column of an index that goes on: the composite item of the index is
  // made when none is pending, then the column is added to it.
  bool _bInitKeyDescription(CGVItemDescription** pending, const wchar_t* indexName, const wchar_t* column,
                            unsigned short keyFlags);
  // Notes on each column the first of its one-column indexes (`rows`,
  // those named in `skipped` aside) that is a B-tree of the whole column,
  // else the first such index of several columns that it leads, and takes
  // its index from a composite item whose index is not such a B-tree: what
  // a browse along the key names is an index that holds the key's order.
  // Notes the index the server keeps the rows by on the description.
  void _NoteKeyIndexes(const std::vector<STMySQLIndexRow>& rows, const std::set<std::wstring>& skipped);
  // The last column of an index: added to the pending composite item, which
  // then joins the description; without one, the column becomes a key.
  bool _bAddKeyDescription(CGVItemDescription** pending, const wchar_t* column, unsigned short keyFlags);

 private:
  // The item's default from the row's default text.
  void _SetColumnDefault(CGVItemDescription* item, const STMySQLColumnRow& columnRow, eMySQLColumnRows form);
  // The item's default value from a value's text (dates and times in the
  // layout of their declared type) or a BIT column's bits; false, the item
  // keeping its NULL default, when the text is no value the item holds.
  bool _bSetDefaultValue(CGVItemDescription* item, const STMySQLDefault& value, const wchar_t* declaration);
  // A value from the driver as a wide text, for reading the rows; null
  // (user error on the collector) when none can be had.
  CGVConvertVariant* _pclAllocTextValue();
  // Column `column` of the statement's current row as text into *text; a
  // NULL leaves *isNull true. False when the value cannot be read.
  static bool _bReadText(CGVStatementSQL* statement, CGVConvertVariant* value, unsigned column,
                         std::wstring* text, bool* isNull);
};
