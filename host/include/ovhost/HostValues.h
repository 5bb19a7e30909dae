// Control side of the stand-in host's value library.
//
// The value library is the part of the stand-in virtual machine that the
// driver binds by name after the component starts: the 30 value operators
// (<ov/HostOperators.h>), the conversion "nConversionDepassementExt" with
// its clean-up "FinConversion" (<ov/HostValues.h>) and "pQueryProxy", whose
// service 102 is the value factory that makes decimal numbers
// (<ov/DecimalForms.h>). Values it makes are laid out as the driver's CAny
// value areas; its dynamic strings come from the VM's string allocator.
//
// Semantics, for every type the driver exchanges (integers, reals,
// currency, decimals, texts of both widths, binaries, dates, times,
// date-times, durations, booleans):
// - Numbers compare by value across their types (a real against a real
//   number, the others exactly); a text against a number reads as a number.
// - Texts compare code unit by code unit. The flexible level ("Souple")
//   ignores case and blanks at both ends; the very flexible level
//   ("TresSouple") also ignores accents and every character that is not a
//   letter or a digit. "Almost equal" ignores trailing blanks of texts and
//   a relative difference of 1e-12 between reals.
// - Dates and times compare as the host's date texts: a text equals every
//   text that starts it. Date-times compare by date, then time of day.
// - Arithmetic: integers stay integers of the wider operand type (widened
//   to 64 bits, then to a decimal, when the result does not fit); a real
//   operand gives a real, else a decimal operand a decimal, else currency
//   currency. Integer division gives a real. Durations add to durations
//   and to date-times; two date-times subtract to a duration.
// - Conversions use the code page of the record given, or the VM's current
//   one, and the host's text forms (date 'YYYYMMDD', time 'HHMMSSCCC',
//   date-time 'YYYYMMDDHHMMSSCCC', duration as CDureeBase writes it,
//   booleans "1" and "0", currency and decimals without exponent).
#pragma once

#if defined(OVHOST_BUILDING_VALUES)
#define OVHOST_VALUES_API __attribute__((visibility("default")))
#else
#define OVHOST_VALUES_API
#endif

namespace ovhost {

// The value library's errors (below 100 is success).
enum : int {
  kValueErrorIncompatibleTypes = 130,  // the operation has no meaning for these types
  kValueErrorDivisionByZero = 131,
  kValueErrorOverflow = 132,           // the result does not fit the target type
  kValueErrorNotReadable = 133,        // a text that does not read as the target type
  kValueErrorOutOfMemory = 134,
};

// The value library's handle, as the host passes it to the binding
// functions; null when it cannot be found.
OVHOST_VALUES_API void* ValuesModuleHandle();
// The same library built without its last operator ("nModuloEx").
OVHOST_VALUES_API const char* PartialValuesLibraryPath();

// Calls of "FinConversion" since the process started.
OVHOST_VALUES_API long FinConversionCalls();
// Decimal objects made by the factory and not yet given back.
OVHOST_VALUES_API long LiveDecimals();

}  // namespace ovhost
