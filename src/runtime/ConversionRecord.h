// The host's code-page record of value conversions, and the preparation of a
// conversion whose host type names its code page.
#pragma once

#include <cstdint>

#include "runtime/WinTypes.h"

// Handed by the host to its value conversions; the code page of the ANSI
// side comes first. A null record means the host's current code page.
struct STOCAW {
  uint32_t nCodePage;
};

// Prepares the conversion of a host value of an ANSI text type towards wide
// text: returns the host type code to convert to and, for the types that
// carry a code page (121/122: 1252, 126/127: 0, 130/131: the host's current
// code page), writes that code page into `record` (when given) and, with a
// nonzero `markFlags`, sets 0x40 in *flags. Pointer types 18 and 110 become
// dynamic strings (19, 16) when `wantDynamic`; other types come back as they
// are.
unsigned short PrepareConversionAnsiUnicode(unsigned short type, uint32_t* flags, STOCAW* record,
                                            BOOL wantDynamic, BOOL markFlags);

// For the same six code-page types: writes the code page into `record` (when
// given) and returns 1; 0 for any other type.
BOOL PrepareConversionUnicodeAnsi(unsigned short type, STOCAW* record);
