// The type a column's description says the table declares it with
// ("bit(10)", "year(4)", "time(3)"), as the server's own schema reads it:
// what tells apart columns that share an item type but not the server's
// rules of comparison or literal (a BIT read into a binary item, a YEAR
// into a date, a TIME into a duration). A host's own description may carry
// no declared type: every answer is then false.
#pragma once

class IGVItemDescription;

// The declared type of the column `item` describes; null when it gives
// none.
const wchar_t* g_pszDeclaredType(IGVItemDescription* item);
// Whether `declared` is the type `name` (lower case), with or without its
// length or precision: "year" is "YEAR(4)", "time" is "time(3)", not
// "timestamp".
bool g_bDeclaredAs(const wchar_t* declared, const wchar_t* name);
// The length between the parentheses that follow the type's name ("10" of
// "varchar(10)", "4" of "binary(4)"); 0 when there is none.
unsigned g_nDeclaredLength(const wchar_t* declared);
// The scale of the DECIMAL (NUMERIC, DEC, FIXED) column `item` describes:
// the digits it keeps after the point ("decimal(65,30)": 30; none given:
// 0); -1 for any other column or a declared type that does not say.
int g_nDecimalScale(IGVItemDescription* item);
// Whether `declared` is a type the server keeps in bytes of its own and
// reads and writes as text (INET4, INET6, UUID): it sorts the column by
// those bytes, not by the text, and compares a text with it as a value of
// the type.
bool g_bDeclaredAsOwnBytes(const wchar_t* declared);
// Whether `item` describes a BIT column.
bool g_bIsBitColumn(IGVItemDescription* item);
// The width of the BINARY column `item` describes (the server pads its
// values with zero bytes to it); 0 for any other column.
unsigned g_nFixedBinaryWidth(IGVItemDescription* item);
