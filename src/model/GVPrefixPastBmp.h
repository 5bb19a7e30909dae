// How the server reads a LIKE prefix through the index of a text column
// with respect to the values whose character right after the prefix lies
// past U+FFFF.
//
// The server reads `c LIKE 'p%'` through c's index as the range from p to p
// followed by its collation's largest character below U+10000 (U+FFFF).
// Where the collation orders some character past U+FFFF after that one,
// the values with such a character right after p lie past the range's end:
// the index leaves them out, while the same LIKE without the index finds
// them. The schema reader tells each text item of a table read from the
// server which case its column's collation is.
#pragma once

#include <cstdint>

enum class eGVPrefixPastBmp : uint8_t {
  // The range holds every value that begins with p: a character set
  // without characters past U+FFFF (latin1, utf8mb3, ucs2), or a collation
  // that weighs them below U+FFFF (the `general` ones map them to U+FFFD)
  // or reads the range up to U+10FFFF (`unicode_520`).
  kInRange,
  // Ordered by code point (the `_bin` collations of utf8mb4, utf16,
  // utf16le and utf32): the values left out lie between p followed by
  // U+FFFF and p with its last character raised by one, and begin with p.
  kByCodePoint,
  // Weighed above U+FFFF by the collation (the Unicode collations and
  // their languages' tailorings, and any collation of such a character
  // set that the driver does not know): the values left out lie between p
  // followed by U+FFFF and p followed by U+10FFFF (the largest weight) as
  // many times as the column holds characters; the range holds others,
  // which the LIKE sorts out.
  kWeighedAbove,
};
