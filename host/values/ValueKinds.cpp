/*
 * Sorts type codes into scalar kinds and derives from the kinds which pairs compare and which type
 * code an arithmetic result takes. ResultType looks up both kinds, sends pairs of arithmetic
 * numbers to NumberResultType and the rest to DurationResultType. Type codes are read by their low
 * byte, so higher bits do not change an answer. There is no state: results depend on the arguments
 * alone, and 0 stands for an operation without meaning.
 */
#include "ValueKinds.h"

namespace ovhost {
namespace {

// Integer type codes: their width in bytes and whether they are signed.
struct IntegerShape {
  int width;
  bool isSigned;
};

// On false, *shape stays as it was; NumberResultType relies on this to keep its eight-byte signed
// default.
bool ShapeOf(uint16_t type, IntegerShape* shape) {
  switch (type & 0xFF) {
    case 2: *shape = {1, false}; return true;
    case 3: *shape = {2, false}; return true;
    case 4: *shape = {4, false}; return true;
    case 5:
    // Code 14 shares the shape of 5, as 15 does that of 9. IntegerType turns the shape back into 5
    // or 9, so adding two values of type 14 gives type 5.
    case 14: *shape = {8, false}; return true;
    case 6: *shape = {1, true}; return true;
    case 7: *shape = {2, true}; return true;
    case 8: *shape = {4, true}; return true;
    case 9:
    case 15: *shape = {8, true}; return true;
    default: return false;
  }
}

// Reverses ShapeOf for codes 2 to 9; a width other than 1, 2 or 4 counts as eight bytes.
uint16_t IntegerType(IntegerShape shape) {
  switch (shape.width) {
    case 1: return shape.isSigned ? 6 : 2;
    case 2: return shape.isSigned ? 7 : 3;
    case 4: return shape.isSigned ? 8 : 4;
    default: return shape.isSigned ? 9 : 5;
  }
}

// Booleans are left out: Comparable admits them itself, while ResultType passes a pair with a
// boolean on to DurationResultType, which answers 0.
bool IsArithmeticNumber(ScalarKind kind) {
  return kind == ScalarKind::kInteger || kind == ScalarKind::kReal || kind == ScalarKind::kCurrency ||
         kind == ScalarKind::kDecimal;
}

bool IsCalendar(ScalarKind kind) {
  return kind == ScalarKind::kDate || kind == ScalarKind::kTime || kind == ScalarKind::kDateTime;
}

// The order of the tests is the ranking: real, decimal, currency, then integers. A decimal (13)
// with a real (12) therefore gives 12, not 13.
uint16_t NumberResultType(Arithmetic operation, uint16_t typeA, uint16_t typeB, ScalarKind a, ScalarKind b) {
  if (a == ScalarKind::kReal || b == ScalarKind::kReal) {
    // Two operands of type 11 keep it; 11 with an integer of type 4 already gives 12.
    return (typeA & 0xFF) == 11 && (typeB & 0xFF) == 11 ? 11 : 12;
  }
  if (a == ScalarKind::kDecimal || b == ScalarKind::kDecimal) return 13;
  if (a == ScalarKind::kCurrency || b == ScalarKind::kCurrency) return 10;
  // Tested after decimal and currency, which keep their type when divided: 10 by 4 gives 10, but 8
  // by 4 gives 12.
  if (operation == Arithmetic::kDivide) return 12;
  // Both are integers here; a type that is not one counts as the widest.
  IntegerShape x{8, true}, y{8, true};
  ShapeOf(typeA, &x);
  ShapeOf(typeB, &y);
  // The width is not raised to make room for a sign: type 4 (four bytes, unsigned) with type 6
  // (one byte, signed) gives type 8, four bytes signed.
  return IntegerType({x.width > y.width ? x.width : y.width, x.isSigned || y.isSigned});
}

// Operand order counts here, except for sums and products. Kinds kDate and kTime give 0 under each
// operation; of the calendar kinds, kDateTime alone takes part.
uint16_t DurationResultType(Arithmetic operation, ScalarKind a, ScalarKind b) {
  const bool durations = a == ScalarKind::kDuration && b == ScalarKind::kDuration;
  switch (operation) {
    case Arithmetic::kAdd:
      if (durations) return 27;
      if ((a == ScalarKind::kDateTime && b == ScalarKind::kDuration) ||
          (a == ScalarKind::kDuration && b == ScalarKind::kDateTime)) {
        return 26;
      }
      return 0;
    case Arithmetic::kSubtract:
      if (durations || (a == ScalarKind::kDateTime && b == ScalarKind::kDateTime)) return 27;
      // A date-time less a duration is a date-time; the reverse has no meaning and gives 0.
      return a == ScalarKind::kDateTime && b == ScalarKind::kDuration ? 26 : 0;
    case Arithmetic::kMultiply:
      return (a == ScalarKind::kDuration && IsArithmeticNumber(b)) ||
                     (IsArithmeticNumber(a) && b == ScalarKind::kDuration)
                 ? 27
                 : 0;
    case Arithmetic::kDivide:
      // The ratio of two durations is a plain number, so the result is a real and not a duration.
      if (durations) return 12;
      return a == ScalarKind::kDuration && IsArithmeticNumber(b) ? 27 : 0;
    case Arithmetic::kModulo: return durations ? 27 : 0;
  }
  return 0;
}

}  // namespace

// On false, *kind is not written, so a caller has to test the result before reading it.
bool KindOfType(uint16_t type, ScalarKind* kind) {
  switch (type & 0xFF) {
    case 1: *kind = ScalarKind::kBoolean; return true;
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 14: case 15:
      *kind = ScalarKind::kInteger;
      return true;
    case 10: *kind = ScalarKind::kCurrency; return true;
    case 11: case 12: *kind = ScalarKind::kReal; return true;
    case 13: *kind = ScalarKind::kDecimal; return true;
    case 16: case 17: case 18: case 19: case 81: case 110: case 148: case 149:
      *kind = ScalarKind::kText;
      return true;
    case 24: case 128: *kind = ScalarKind::kDate; return true;
    case 25: case 129: *kind = ScalarKind::kTime; return true;
    case 26: *kind = ScalarKind::kDateTime; return true;
    case 27: *kind = ScalarKind::kDuration; return true;
    case 28: case 29: *kind = ScalarKind::kBinary; return true;
    default: return false;
  }
}

bool Comparable(ScalarKind a, ScalarKind b) {
  const bool numberA = a == ScalarKind::kBoolean || IsArithmeticNumber(a);
  const bool numberB = b == ScalarKind::kBoolean || IsArithmeticNumber(b);
  // Has to come before the tests below, which would refuse text paired with a binary or a calendar
  // kind.
  if (a == ScalarKind::kText || b == ScalarKind::kText) return true;
  if (numberA && numberB) return true;
  if (a == ScalarKind::kDuration || b == ScalarKind::kDuration) {
    return (a == ScalarKind::kDuration || IsArithmeticNumber(a)) && (b == ScalarKind::kDuration || IsArithmeticNumber(b));
  }
  if (IsCalendar(a) && IsCalendar(b)) {
    // A day and a time of day have nothing to compare.
    return !((a == ScalarKind::kDate && b == ScalarKind::kTime) || (a == ScalarKind::kTime && b == ScalarKind::kDate));
  }
  return a == ScalarKind::kBinary && b == ScalarKind::kBinary;
}

uint16_t ResultType(Arithmetic operation, uint16_t typeA, uint16_t typeB) {
  ScalarKind a, b;
  // Both kinds are uninitialised until KindOfType succeeds, so an unknown code on either side must
  // return here.
  if (!KindOfType(typeA, &a) || !KindOfType(typeB, &b)) return 0;
  if (IsArithmeticNumber(a) && IsArithmeticNumber(b)) return NumberResultType(operation, typeA, typeB, a, b);
  return DurationResultType(operation, a, b);
}

}  // namespace ovhost
