// The groups of host value types (CAny type codes) that the conversion
// variant and the host-layout record tell apart.
//
// Codes 20 to 23 and 134 are never made by this library; the host may give
// them and they behave as their group says.
#pragma once

#include <cstdint>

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
