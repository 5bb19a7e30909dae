// Which kinds of the stand-in host's values go together: the type codes it
// exchanges, the pairs it compares, and the result types of its arithmetic.
#pragma once

#include <cstdint>

#include "HostScalar.h"

namespace ovhost {

// The kind of the values of a type code (low byte); false for a type the
// host does not exchange.
bool KindOfType(uint16_t type, ScalarKind* kind);

// Whether values of the two kinds compare: texts with everything; numbers
// (booleans included) with numbers; durations with durations and numbers
// other than booleans; date-times with dates and times, and each of these
// with its own kind; binaries with binaries.
bool Comparable(ScalarKind a, ScalarKind b);

enum class Arithmetic { kAdd, kSubtract, kMultiply, kDivide, kModulo };

// The type code of the result of `operation` on values of the two type
// codes, before any widening that the result's size asks for; 0 when the
// operation has no meaning for them.
uint16_t ResultType(Arithmetic operation, uint16_t typeA, uint16_t typeB);

}  // namespace ovhost
