// The description of one result column of a statement run through the SQL
// statement layer (access/GVStatementSQL.h).
//
// A plain value, allocated as an array with one element per result column
// and destroyed with the result it describes. The back end fills the name,
// display length, size, digits, native type, collation and item type; the
// native type text, key, table name and original name stay empty unless a
// back end knows them.
#pragma once

#include <ov/GVItemType.h>

#include <cstdint>

#include "runtime/Tstring.h"

class CGVColumnSQL {
 public:
  CGVColumnSQL() = default;
  CGVColumnSQL(const CGVColumnSQL&) = delete;
  CGVColumnSQL& operator=(const CGVColumnSQL&) = delete;
  virtual ~CGVColumnSQL() = default;

  CTString m_csName;              // the result column's name, converted from the connection's code page
  int64_t m_llDisplayLength = 0;  // the column's length as the client library reports it
  unsigned m_nSize = 0;           // the item size chosen for the column
  int m_nIntegerDigits = 0;       // digits before the decimal point (decimal columns)
  int m_nDecimalDigits = 0;       // digits after the decimal point
  unsigned m_nNativeType = 0;     // the client library's field type number
  CTString m_csNativeTypeText;    // the column's SQL type text; empty unless filled
  unsigned m_nCollation = 0;      // character set and collation number; 63 marks binary data
  eGV_ITEMTYPE m_eItemType{};     // the item type chosen for the column
  unsigned short m_nKey = 0;      // nonzero for a key column
  CTString m_csTableName;         // the column's table; empty unless filled
  CTString m_csOriginalName;      // the column's name in its table; empty unless filled
};
