// The directions of a move in a browse; the data access uses 4 internally
// for an absolute move among records with the same key value.
#pragma once

enum eGV_PARSEDIRECTION : int {
  GV_PARSE_FIRST = 0,
  GV_PARSE_LAST = 1,
  GV_PARSE_NEXT = 2,
  GV_PARSE_PREVIOUS = 3,
  GV_PARSE_ABSOLUTE = 4,
};
