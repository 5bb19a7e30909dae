// Where a row read by a record gives the server's own value of a column
// that the record keeps (CGVRecord's server texts, GVRecordServerText.cpp):
// most from the column's own result column; a single-precision FLOAT, which
// the server prints to six digits, from a term of its own that a table's
// SELECT adds after the record's columns (the column as a double, which
// the server prints whole); an ENUM with an empty member, whose '' reads
// alike for that member and for the error value, its member's number from
// such a term.
#pragma once

#include <string>

class CGVColumn;
class CGVRecord;

// Where a row gives the n-th server-text column's value: its own result
// column (-1); the term a table's SELECT adds for it after its columns
// (its number among those terms, from 0); none (-2: a query's FLOAT, whose
// SELECT is the host's).
int g_nServerTextTerm(const CGVRecord* record, int n);
// How many such terms a table's SELECT of `record` adds.
int g_nServerTextTermCount(const CGVRecord* record);
// The result columns of a SELECT of `record` before those terms: every
// column but the composite keys.
int g_nSelectedColumnCount(const CGVRecord* record);
// The term (SQL text) of the n-th server-text column, whose select name is
// `name`.
std::wstring g_ServerTextTerm(const CGVRecord* record, int n, const wchar_t* name);
// Whether the current row of `record` holds the error value (number 0) in
// `column`, an ENUM with an empty member, as its SELECT's term read it:
// false for any other row (its '' is the empty member), column or record,
// and for a row read without the term.
bool g_bHoldsEnumErrorValue(const CGVRecord* record, const CGVColumn* column);
