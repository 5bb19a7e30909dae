// The fast-sort weights of the UCS-2 characters: one 16-bit weight per value
// from 0 to 0xFFFF, for Unicode keys built with option 0x01 (ZBConvertKey.h).
//
// A weight is the character's upper-case partner for the letters of Basic
// Latin and Latin-1 Supplement (y with diaeresis weighs as its capital,
// U+0178), the character itself for every other value. Keys of weights
// therefore sort as the code points, the case of those letters ignored.
// Weight 0 is 0, so padding stays below every character.
#pragma once

#include <array>
#include <cstdint>

extern const std::array<uint16_t, 65536> tabUCS2FastSort;
