// The groups of host value types (CAny type codes) that the conversion
// variant and the host-layout record tell apart.
//
// Codes 20 to 23 and 134 are never made by this library; the host may give
// them and they behave as their group says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// One ANSI character, ANSI texts, dates and times as ANSI text.
inline bool g_bIsAnsiTextType(unsigned type) {
  return type == 17 || type == 18 || type == 19 || (type >= 21 && type <= 23) || type == 128 || type == 129 ||
         type == 134;
}
// Wide texts, one wide character, dates and times as wide text.
inline bool g_bIsWideTextType(unsigned type) {
  return type == 16 || type == 20 || type == 24 || type == 25 || type == 81 || type == 110;
}
// The types a text setter writes: texts of both widths, dates and times as
// text.
inline bool g_bIsTextTargetType(unsigned type) {
  return (type >= 16 && type <= 25) || type == 81 || type == 110 || type == 128 || type == 129 || type == 134;
}
// Values of a fixed size held inside the value itself: numbers, one
// character, dates and times, durations.
inline bool g_bIsFixedSizeHostType(unsigned type) {
  return (type >= 1 && type <= 14) || type == 17 || (type >= 24 && type <= 27) || type == 81 || type == 128 ||
         type == 129;
}
// Sources that a duration takes through a 64-bit count.
inline bool g_bIsDurationFromIntegerSource(unsigned type) {
  return type == 10 || type == 13 || (type >= 16 && type <= 23) || type == 81 || type == 110 || type == 134;
}
// Texts that a time item re-reads as its digits.
inline bool g_bIsTimeTextSource(unsigned type) {
  return (type >= 16 && type <= 23) || type == 81 || type == 110 || type == 134;
}
// Numbers the host's text cast reads: integers of every width, currency,
// reals and the machine-word integer (not the 8-bit unsigned, the decimal
// or the duration, which go through a host value).
inline bool g_bIsCastNumberType(unsigned type) { return (type >= 3 && type <= 12) || type == 14; }
// The numbers: the boolean, the integers, currency, the reals, the
// decimal and the unsigned integer of machine-word size.
inline bool g_bIsNumberHostType(unsigned type) { return type >= 1 && type <= 14; }

// The most bytes a value of host type `type` takes from what it is set
// from, whatever length it is told: a number's, currency's, date-time's or
// duration's size, a date or time text's characters, one character; 0 for
// the types whose setters keep to the length they are given.
constexpr unsigned g_nHostTypeReadSize(unsigned type) {
  switch (type) {
    case 2: case 6: case 17: return 1;
    case 3: case 7: return 2;
    case 1: case 4: case 8: case 11: return 4;
    case 5: case 9: case 12: case 14: case 26: case 27: case 128: return 8;
    case 129: return 9;
    case 10: return 10;
    default: return 0;
  }
}
inline constexpr unsigned kHostTypeReadMost = 10;

// The `n` bytes at `element` as a value that takes `takes` bytes (its
// g_nHostTypeReadSize) may take them: the element itself when it holds
// that many, else its bytes copied into `room` with zeros after them (an
// element narrower than its type: a 16-bit auto-increment identifier, a
// host's item description).
inline const uint8_t* g_pbyReadableAs(unsigned takes, const uint8_t* element, size_t n,
                                      uint8_t (&room)[kHostTypeReadMost]) {
  if (n >= takes) return element;
  std::memset(room, 0, sizeof room);
  if (element != nullptr && n > 0) std::memcpy(room, element, n);
  return room;
}
