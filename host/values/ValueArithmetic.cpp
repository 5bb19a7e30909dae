// The stand-in host's arithmetic operators and their result types
// (HostValues.h of ovhost tells their semantics).
#include <ov/HostOperators.h>
#include <ovhost/HostValues.h>
#include <ovhost/HostVm.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "HostScalar.h"
#include "ValueKinds.h"

namespace ovhost {
namespace {

// Codes that a result widens to when the type asked for cannot hold it.
constexpr uint16_t kTypeI8 = 9;
constexpr uint16_t kTypeUI8 = 5;
constexpr uint16_t kTypeR8 = 12;
constexpr uint16_t kTypeDecimal = 13;

// Writes `value` as the result of type `type`.
int Deliver(const HostScalar& value, uint16_t type, void* result, uint16_t* resultType) {
  // The type is written only on success, so a try that overflowed leaves *resultType untouched for
  // the next one.
  const int status = WriteScalar(value, type, LocaleInformation()->nGetCodePage(), result);
  if (status == 0) *resultType = type;
  return status;
}

// An integer result in `type`, or the next type that holds it: 64-bit
// signed, 64-bit unsigned, decimal.
int DeliverInteger(Int128 value, uint16_t type, void* result, uint16_t* resultType) {
  HostScalar scalar;
  scalar.kind = ScalarKind::kInteger;
  scalar.integer = value;
  // Only an overflow moves on to the next candidate; success or another error ends the search.
  // With type 9 and the value 2^63, the signed form fails, is tried once more as kTypeI8, and the
  // value lands in kTypeUI8. A value below -2^63 passes over both 64-bit forms and becomes a
  // decimal.
  for (uint16_t candidate : {type, kTypeI8, kTypeUI8, kTypeDecimal}) {
    const int status = Deliver(scalar, candidate, result, resultType);
    if (status != kValueErrorOverflow) return status;
  }
  return kValueErrorOverflow;
}

int DeliverReal(double value, uint16_t type, void* result, uint16_t* resultType) {
  // Infinity and NaN both count as overflow, so the callers need no range check of their own:
  // DBL_MAX * 2 ends here.
  if (!std::isfinite(value)) return kValueErrorOverflow;
  HostScalar scalar;
  scalar.kind = ScalarKind::kReal;
  scalar.real = value;
  // A float result that a float does not hold becomes a double.
  if (type != kTypeR8 && std::fabs(value) > FLT_MAX) type = kTypeR8;
  return Deliver(scalar, type, result, resultType);
}

// Sums, differences and products of 128-bit integers, false when the
// result does not fit: worked out on the unsigned form, which wraps, so that
// the compiler's type and the 32-bit targets' two halves give the same.
bool Add(Int128 x, Int128 y, Int128* out) {
  *out = static_cast<Int128>(static_cast<UInt128>(x) + static_cast<UInt128>(y));
  // Operands of different signs cannot overflow; with equal signs the wrapped sum must keep that
  // sign. 2^127 - 1 plus 1 wraps to -2^127, which is negative while x is not, so the answer is
  // false.
  return (x < 0) != (y < 0) || (*out < 0) == (x < 0);
}
bool Subtract(Int128 x, Int128 y, Int128* out) {
  *out = static_cast<Int128>(static_cast<UInt128>(x) - static_cast<UInt128>(y));
  // The mirror of Add: only operands of different signs can overflow, and then the result must
  // have the sign of x. 0 minus -2^127 wraps to -2^127 and is refused.
  return (x < 0) == (y < 0) || (*out < 0) == (x < 0);
}
bool Multiply(Int128 x, Int128 y, Int128* out) {
  // Works on the magnitudes and puts the sign back at the end. Negating after the cast to unsigned
  // also gives the right magnitude, 2^127, for the lowest value, which has no positive signed
  // form.
  const bool negative = (x < 0) != (y < 0);
  const UInt128 a = x < 0 ? -static_cast<UInt128>(x) : static_cast<UInt128>(x);
  const UInt128 b = y < 0 ? -static_cast<UInt128>(y) : static_cast<UInt128>(y);
  *out = 0;
  // Also keeps a zero b away from the division below.
  if (a == 0 || b == 0) return true;
  // Tested before multiplying, because the unsigned product would wrap unnoticed: a * b passes
  // 2^128 - 1 exactly when a is above that limit divided by b, rounded down.
  if (a > ~UInt128(0) / b) return false;
  const UInt128 product = a * b;
  // The negative side reaches one further than the positive one: a magnitude of 2^127 is allowed
  // for a negative product, 2^127 - 1 for a positive one.
  const UInt128 largest = negative ? UInt128(1) << 127 : (UInt128(1) << 127) - 1;
  if (product > largest) return false;
  *out = static_cast<Int128>(negative ? -product : product);
  return true;
}

// Works in 128 bits whatever the operand types were. Leaving those 128 bits is an error here,
// while a value that is merely too large for `type` is widened by DeliverInteger.
int IntegerArithmetic(Arithmetic operation, Int128 x, Int128 y, uint16_t type, void* result, uint16_t* resultType) {
  Int128 value = 0;
  bool overflow = false;
  switch (operation) {
    case Arithmetic::kAdd: overflow = !Add(x, y, &value); break;
    case Arithmetic::kSubtract: overflow = !Subtract(x, y, &value); break;
    case Arithmetic::kMultiply: overflow = !Multiply(x, y, &value); break;
    case Arithmetic::kModulo:
      if (y == 0) return kValueErrorDivisionByZero;
      value = x % y;
      break;
    case Arithmetic::kDivide: return kValueErrorIncompatibleTypes;  // integers divide as reals
  }
  return overflow ? kValueErrorOverflow : DeliverInteger(value, type, result, resultType);
}

// Floats are worked out as doubles too and narrowed only on delivery. The operators do not look at
// their own range, since DeliverReal turns an infinite result into an overflow.
int RealArithmetic(Arithmetic operation, double x, double y, uint16_t type, void* result, uint16_t* resultType) {
  double value = 0;
  switch (operation) {
    case Arithmetic::kAdd: value = x + y; break;
    case Arithmetic::kSubtract: value = x - y; break;
    case Arithmetic::kMultiply: value = x * y; break;
    case Arithmetic::kDivide:
      // Without this test the quotient would be infinite or NaN and be reported as an overflow
      // instead of a division by zero. The comparison catches -0.0 as well.
      if (y == 0) return kValueErrorDivisionByZero;
      value = x / y;
      break;
    case Arithmetic::kModulo:
      if (y == 0) return kValueErrorDivisionByZero;
      // The remainder takes the sign of x: fmod(-7, 3) is -1.
      value = std::fmod(x, y);
      break;
  }
  return DeliverReal(value, type, result, resultType);
}

// Leaves the result in `out` instead of delivering it, so that CurrencyArithmetic can use the
// remainder as an intermediate value. The kind is set even when the operation fails, so the status
// must be looked at first.
int DecimalArithmetic(Arithmetic operation, const DecimalNumber& x, const DecimalNumber& y, HostScalar* out) {
  out->kind = ScalarKind::kDecimal;
  switch (operation) {
    case Arithmetic::kAdd: return DecimalStatus(DecimalNumber::Add(x, y, &out->decimal));
    case Arithmetic::kSubtract: return DecimalStatus(DecimalNumber::Subtract(x, y, &out->decimal));
    case Arithmetic::kMultiply: return DecimalStatus(DecimalNumber::Multiply(x, y, &out->decimal));
    case Arithmetic::kDivide: return DecimalStatus(DecimalNumber::Divide(x, y, &out->decimal));
    case Arithmetic::kModulo: return DecimalStatus(DecimalNumber::Modulo(x, y, &out->decimal));
  }
  return kValueErrorIncompatibleTypes;
}

// Both operands become amounts before the operation, so an integer or a decimal beside a currency
// goes through ToMoney and can fail there.
int CurrencyArithmetic(Arithmetic operation, const HostScalar& a, const HostScalar& b, HostScalar* out) {
  CMoney x{}, y{};
  int status = ToMoney(a, &x);
  if (status == 0) status = ToMoney(b, &y);
  if (status != 0) return status;
  out->kind = ScalarKind::kCurrency;
  // The operations below change their first argument in place, so the result starts as a copy of
  // x. A null return is taken as an overflow.
  out->money = x;
  switch (operation) {
    case Arithmetic::kAdd: return pstAddMonetaire(&out->money, &y) != nullptr ? 0 : kValueErrorOverflow;
    case Arithmetic::kSubtract: return pstSubMonetaire(&out->money, &y) != nullptr ? 0 : kValueErrorOverflow;
    case Arithmetic::kMultiply: return pstMulMonetaire(&out->money, &y) != nullptr ? 0 : kValueErrorOverflow;
    case Arithmetic::kDivide:
      // Asked beforehand, because a null from the division itself would be reported as an
      // overflow.
      if (bMonetaireZero(&y)) return kValueErrorDivisionByZero;
      return pstDivMonetaire(&out->money, &y) != nullptr ? 0 : kValueErrorOverflow;
    case Arithmetic::kModulo: {
      // The remainder of two amounts is an amount again.
      HostScalar remainder;
      // Goes through decimals and back; either the operation or the way back into an amount can
      // give the error.
      status = DecimalArithmetic(operation, DecimalNumber::FromMoney(x), DecimalNumber::FromMoney(y), &remainder);
      return status != 0 ? status : DecimalStatus(remainder.decimal.ToMoney(&out->money));
    }
  }
  return kValueErrorIncompatibleTypes;
}

// Durations, date-times and durations scaled by numbers.
int CalendarArithmetic(Arithmetic operation, const HostScalar& a, const HostScalar& b, HostScalar* out) {
  // Two date-times give the duration between them. The operator is not looked at here: Compute has
  // already had ResultType accept the combination.
  if (a.kind == ScalarKind::kDateTime && b.kind == ScalarKind::kDateTime) {
    CDureeBase duration{};
    if (CDateTimeBase::nCalculeDuree(&a.dateTime, &b.dateTime, &duration) != 0) return kValueErrorNotReadable;
    out->kind = ScalarKind::kDuration;
    out->integer = duration.m_llDuree;
    return 0;
  }
  if (a.kind == ScalarKind::kDateTime || b.kind == ScalarKind::kDateTime) {
    // The date-time may stand on either side, so that a duration plus a date-time works like the
    // reverse. The shift is taken from `integer` as milliseconds.
    const HostScalar& moment = a.kind == ScalarKind::kDateTime ? a : b;
    const HostScalar& shift = a.kind == ScalarKind::kDateTime ? b : a;
    out->kind = ScalarKind::kDateTime;
    out->dateTime = moment.dateTime;
    const int64_t milliseconds = static_cast<int64_t>(shift.integer);
    // INT64_MIN has no positive counterpart in 64 bits, so it is refused before the negation on
    // the next line. Subtracting 1500 otherwise shifts by -1500 milliseconds.
    if (operation == Arithmetic::kSubtract && milliseconds == INT64_MIN) return kValueErrorOverflow;
    return out->dateTime.bDecaleMilli(operation == Arithmetic::kSubtract ? -milliseconds : milliseconds)
               ? 0
               : kValueErrorOverflow;
  }
  // Holds for both remaining cases except the ratio of two durations, which sets kReal further
  // down.
  out->kind = ScalarKind::kDuration;
  const bool durations = a.kind == ScalarKind::kDuration && b.kind == ScalarKind::kDuration;
  if (durations && operation != Arithmetic::kDivide) {
    // Durations are 64-bit, so the sum is checked in that width and not in the 128 bits of
    // `integer`.
    const int64_t x = static_cast<int64_t>(a.integer), y = static_cast<int64_t>(b.integer);
    int64_t value = 0;
    bool overflow = false;
    switch (operation) {
      case Arithmetic::kAdd: overflow = __builtin_add_overflow(x, y, &value); break;
      case Arithmetic::kSubtract: overflow = __builtin_sub_overflow(x, y, &value); break;
      case Arithmetic::kModulo:
        if (y == 0) return kValueErrorDivisionByZero;
        // INT64_MIN % -1 is undefined in C++ because its quotient does not fit; a remainder by -1
        // is 0 in any case.
        value = y == -1 ? 0 : x % y;
        break;
      default: return kValueErrorIncompatibleTypes;
    }
    out->integer = value;
    return overflow ? kValueErrorOverflow : 0;
  }
  // A duration scaled by a number, or the ratio of two durations.
  double x = 0, y = 0;
  // Both sides go through double, so a duration of 90000 times 1.5 gives 135000, and 3600000
  // divided by 1800000 gives the real 2.
  int status = ToReal(a, &x);
  if (status == 0) status = ToReal(b, &y);
  if (status != 0) return status;
  if (operation == Arithmetic::kDivide && y == 0) return kValueErrorDivisionByZero;
  const double value = operation == Arithmetic::kDivide ? x / y : x * y;
  if (durations) {
    out->kind = ScalarKind::kReal;
    out->real = value;
    return 0;
  }
  // Must come before llround, whose result is unspecified outside 64 bits. The bound is 2^63
  // itself, the first double too large for a positive duration.
  if (!std::isfinite(value) || std::fabs(value) >= 0x1p63) return kValueErrorOverflow;
  // Halves round away from zero: 1000 milliseconds divided by 16 is 62.5 and becomes 63.
  out->integer = std::llround(value);
  return 0;
}

// The way of each two-operand operator: ask for the result type, read both operands, compute in
// the arithmetic that fits, deliver. A pair of types without a result type fails before either
// value area is read.
int Compute(Arithmetic operation, const void* a, uint16_t typeA, const void* b, uint16_t typeB, void* result,
            uint16_t* resultType) {
  const uint16_t type = ResultType(operation, typeA, typeB);
  if (type == 0) return kValueErrorIncompatibleTypes;
  const int codePage = LocaleInformation()->nGetCodePage();
  HostScalar x, y;
  int status = ReadScalar(a, typeA, codePage, &x);
  if (status == 0) status = ReadScalar(b, typeB, codePage, &y);
  if (status != 0) return status;
  HostScalar value;
  const auto isCalendar = [](const HostScalar& v) {
    return v.kind == ScalarKind::kDuration || v.kind == ScalarKind::kDateTime;
  };
  // Has to come before the switch on the result type, whose default branch would take a duration's
  // milliseconds for a plain integer.
  if (isCalendar(x) || isCalendar(y)) {
    status = CalendarArithmetic(operation, x, y, &value);
    if (status != 0) return status;
    // The ratio of two durations is a real.
    return value.kind == ScalarKind::kReal ? DeliverReal(value.real, type, result, resultType)
                                           : Deliver(value, type, result, resultType);
  }
  // The result type chooses the arithmetic, not the operand kinds: an integer with a real is
  // worked out in reals, and with a decimal in decimals.
  switch (type) {
    case 11:
    case 12: {
      double p = 0, q = 0;
      status = ToReal(x, &p);
      if (status == 0) status = ToReal(y, &q);
      return status != 0 ? status : RealArithmetic(operation, p, q, type, result, resultType);
    }
    case 10: status = CurrencyArithmetic(operation, x, y, &value); break;
    case 13: {
      DecimalNumber p, q;
      status = ToDecimal(x, &p);
      if (status == 0) status = ToDecimal(y, &q);
      if (status == 0) status = DecimalArithmetic(operation, p, q, &value);
      break;
    }
    // Takes `integer` without a conversion, which is right for integers and for booleans, held
    // there as 0 or 1: true plus true is 2.
    default: return IntegerArithmetic(operation, x.integer, y.integer, type, result, resultType);
  }
  return status != 0 ? status : Deliver(value, type, result, resultType);
}

// Takes the result type from the operand, without asking ResultType.
int Negate(const void* a, uint16_t typeA, void* result, uint16_t* resultType) {
  HostScalar x;
  int status = ReadScalar(a, typeA, LocaleInformation()->nGetCodePage(), &x);
  if (status != 0) return status;
  const uint16_t type = typeA & 0xFF;
  switch (x.kind) {
    case ScalarKind::kInteger: {
      // An unsigned operand asks for a 64-bit signed result, so 5 becomes -5. A signed one keeps
      // its type where it can: -2^63 negates to 2^63, which DeliverInteger moves on to kTypeUI8.
      const bool isSigned = (type >= 6 && type <= 9) || type == 15;
      return DeliverInteger(-x.integer, isSigned ? type : kTypeI8, result, resultType);
    }
    case ScalarKind::kReal: return DeliverReal(-x.real, type, result, resultType);
    case ScalarKind::kCurrency: {
      // The lowest amount is refused before NegMonetaire changes the value in place.
      CMoney lowest{};
      SetMonetaireToMin(&lowest);
      if (nCmpMonetaire(&x.money, &lowest) == 0) return kValueErrorOverflow;
      NegMonetaire(&x.money);
      return Deliver(x, type, result, resultType);
    }
    case ScalarKind::kDecimal: x.decimal = x.decimal.Negated(); return Deliver(x, type, result, resultType);
    case ScalarKind::kDuration:
      // 2^63 milliseconds do not fit a duration, and unlike integers a duration has no wider type
      // to move to.
      if (x.integer == INT64_MIN) return kValueErrorOverflow;
      x.integer = -x.integer;
      return Deliver(x, type, result, resultType);
    // Booleans end here too, although IsNumber counts them as numbers.
    default: return kValueErrorIncompatibleTypes;
  }
}

}  // namespace
}  // namespace ovhost

// C linkage keeps the plain names, by which the functions can be looked up in the library.
#define OVHOST_VALUE_EXPORT extern "C" __attribute__((visibility("default")))
// The parameters shared by the two-operand operators; the last two are accepted and not used.
#define OVHOST_ARITHMETIC_ARGS \
  const void *a, uint16_t typeA, const void *b, uint16_t typeB, void *result, uint16_t *resultType, unsigned, void *

using ovhost::Arithmetic;

// This and the four functions after it answer from the types alone, 0 meaning that there is no
// such operation. The operator itself may still report another type in *resultType, when a value
// has to be widened.
OVHOST_VALUE_EXPORT uint16_t wAjouteEx(uint16_t typeA, uint16_t typeB) {
  return ovhost::ResultType(Arithmetic::kAdd, typeA, typeB);
}
OVHOST_VALUE_EXPORT uint16_t wSoustraitEx(uint16_t typeA, uint16_t typeB) {
  return ovhost::ResultType(Arithmetic::kSubtract, typeA, typeB);
}
OVHOST_VALUE_EXPORT uint16_t wMultiplieEx(uint16_t typeA, uint16_t typeB) {
  return ovhost::ResultType(Arithmetic::kMultiply, typeA, typeB);
}
OVHOST_VALUE_EXPORT uint16_t wDiviseEx(uint16_t typeA, uint16_t typeB) {
  return ovhost::ResultType(Arithmetic::kDivide, typeA, typeB);
}
OVHOST_VALUE_EXPORT uint16_t wModuloEx(uint16_t typeA, uint16_t typeB) {
  return ovhost::ResultType(Arithmetic::kModulo, typeA, typeB);
}

// Has one operand, so it spells out its parameters; the status is the return value, as for the
// other operators.
OVHOST_VALUE_EXPORT int nNegationEx(const void* a, uint16_t typeA, void* result, uint16_t* resultType, unsigned,
                                    void*) {
  return ovhost::Negate(a, typeA, result, resultType);
}
OVHOST_VALUE_EXPORT int nAdditionEx(OVHOST_ARITHMETIC_ARGS) {
  return ovhost::Compute(Arithmetic::kAdd, a, typeA, b, typeB, result, resultType);
}
OVHOST_VALUE_EXPORT int nSoustractionEx(OVHOST_ARITHMETIC_ARGS) {
  return ovhost::Compute(Arithmetic::kSubtract, a, typeA, b, typeB, result, resultType);
}
OVHOST_VALUE_EXPORT int nMultiplicationEx(OVHOST_ARITHMETIC_ARGS) {
  return ovhost::Compute(Arithmetic::kMultiply, a, typeA, b, typeB, result, resultType);
}
OVHOST_VALUE_EXPORT int nDivisionEx(OVHOST_ARITHMETIC_ARGS) {
  return ovhost::Compute(Arithmetic::kDivide, a, typeA, b, typeB, result, resultType);
}
#if !defined(OVHOST_VALUES_WITHOUT_MODULO)
// Can be left out of the build by OVHOST_VALUES_WITHOUT_MODULO, while wModuloEx stays and still
// answers with a type.
OVHOST_VALUE_EXPORT int nModuloEx(OVHOST_ARITHMETIC_ARGS) {
  return ovhost::Compute(Arithmetic::kModulo, a, typeA, b, typeB, result, resultType);
}
#endif
