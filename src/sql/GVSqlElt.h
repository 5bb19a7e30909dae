// One clause element of a query the host parsed: what it is and where it
// lies in the query text. The clause formatter collects them, sorts them by
// start and rewrites each in text order.
#pragma once

#include <cstdint>

struct CGVSqlElt {
  enum eSQLELT : int {
    SQLELT_NONE = 0,
    SQLELT_SELECT = 1,  // the select list
    SQLELT_FROM = 2,    // one FROM table
    SQLELT_WHERE = 3,
    SQLELT_GROUPBY = 4,
    SQLELT_HAVING = 5,
    SQLELT_ORDERBY = 6,
    SQLELT_CLAUSE = 7,         // the host's table of constants and items
    SQLELT_JOIN = 8,           // one JOIN condition
    SQLELT_INSERTUPDATE = 10,  // INSERT values or UPDATE assignments
  };

  eSQLELT eKind = SQLELT_NONE;
  uint64_t nStart = 0;  // first character
  uint64_t nEnd = 0;    // end

  // Orders by start (-1, 0, 1).
  static int pfnCmpELT(const CGVSqlElt& a, const CGVSqlElt& b) {
    return a.nStart < b.nStart ? -1 : a.nStart > b.nStart ? 1 : 0;
  }
};
