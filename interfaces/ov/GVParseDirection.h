// The directions of a move in a browse, as the host passes them to a
// table's reads.
#pragma once

enum eGV_PARSEDIRECTION : int {
  GV_PARSE_FIRST = 0,
  GV_PARSE_LAST = 1,
  GV_PARSE_NEXT = 2,
  GV_PARSE_PREVIOUS = 3,
};
