// The host's table of the values and item references found in a query text.
//
// The host's SQL engine fills one such table for a query or a condition
// text, and the driver reads it without changing it: the values (a query's
// bind values or constants, each with the place of its marker in the text)
// replace their markers when the text is sent, and the item references tell
// where the text names an item. The table and every text and value it points
// to belong to the host and stay valid while the object that handed the
// table out lives.
//
// Positions and lengths count wide characters of the text the table was made
// for, from 0.
#pragma once

#include <cstdint>

class CAny;

// Option bits of a value.
enum : uint32_t {
  // The value is a file name; the file's content is the parameter.
  TABVALPARSER_FILE = 0x1,
  // With TABVALPARSER_FILE: the content is ANSI text, not binary.
  TABVALPARSER_FILE_TEXT = 0x10,
};

// One value and the marker it replaces.
struct STTabValParserValue {
  CAny* pValue;         // the value; never null
  uint64_t nPosition;   // first character of the marker
  uint64_t nLength;     // length of the marker
  uint32_t nOptions;    // TABVALPARSER_ bits
};

// One item named in the text.
struct STTabValParserItem {
  uint64_t nPosition;        // first character of the reference
  uint64_t nLength;          // length of the whole reference, table included
  const wchar_t* pszItem;    // the item name as written
  const wchar_t* pszTable;   // the table or alias as written; null when none
};

// Both lists are in text order.
class CTabValParser {
 public:
  uint32_t nValues;
  const STTabValParserValue* pValues;
  uint32_t nItems;
  const STTabValParserItem* pItems;
};
