// A value of the stand-in host read out of a value area, in a form that the
// operators and conversions work on; and the way back into the raw
// representation of a type code, laid out as the driver's CAny holds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DecimalNumber.h"
#include "hostvalues/datetime.h"
#include "hostvalues/monetaire.h"

struct STOCAW;

namespace ovhost {

enum class ScalarKind {
  kBoolean,
  kInteger,
  kReal,
  kCurrency,
  kDecimal,
  kText,
  kBinary,
  kDate,      // text 'YYYYMMDD' (may be shorter)
  kTime,      // text 'HHMMSSCCC' (may be shorter)
  kDateTime,
  kDuration,  // milliseconds
};

struct HostScalar {
  ScalarKind kind = ScalarKind::kInteger;
  Int128 integer = 0;  // boolean (0 or 1), integer, duration
  double real = 0;
  bool single = false;  // a real read from a float: its shortest text is the float's
  CMoney money{};
  DecimalNumber decimal;
  std::wstring text;  // text, date, time
  std::vector<uint8_t> bytes;
  CDateTimeBase dateTime{};

  bool IsNumber() const {
    return kind == ScalarKind::kBoolean || kind == ScalarKind::kInteger || kind == ScalarKind::kReal ||
           kind == ScalarKind::kCurrency || kind == ScalarKind::kDecimal;
  }
};

// The value error of a decimal operation's status (0 for kOk).
int DecimalStatus(DecimalNumber::Status status);

// The code page of a conversion record, or the VM's current one.
int CodePageOf(const STOCAW* record);

// Reads the raw representation of `type` (low byte) at `area`. 0, or
// kValueErrorIncompatibleTypes for a type the host does not exchange.
int ReadScalar(const void* area, uint16_t type, int codePage, HostScalar* out);

// `value` converted to a kind: 0 or a value error (HostValues.h).
int ToInteger(const HostScalar& value, Int128* out);
int ToReal(const HostScalar& value, double* out);
int ToDecimal(const HostScalar& value, DecimalNumber* out);
int ToMoney(const HostScalar& value, CMoney* out);
int ToBoolean(const HostScalar& value, bool* out);
int ToText(const HostScalar& value, int codePage, std::wstring* out);
int ToBinary(const HostScalar& value, int codePage, std::vector<uint8_t>* out);
int ToDuration(const HostScalar& value, int64_t* out);
int ToDateTime(const HostScalar& value, CDateTimeBase* out);

// Writes `value` converted to `type` as its raw representation at `target`
// (a whole value area). The receiver owns what it points to and frees it
// with FreeScalar. 0 or a value error; nothing is left behind on an error.
int WriteScalar(const HostScalar& value, uint16_t type, int codePage, void* target);
// The direct way from an ANSI text (a dynamic string or a text pointer) to a
// wide dynamic string type: writes at `target` what ReadScalar and then
// WriteScalar write, with one conversion and no intermediate copy, and
// answers true (such a conversion always succeeds); false, with nothing
// written, for any other pair of types.
bool WriteWidenedAnsiText(const void* source, uint16_t sourceType, int codePage, uint16_t targetType,
                          void* target);
// Frees what WriteScalar left at `target` for `type`.
void FreeScalar(void* target, uint16_t type);

}  // namespace ovhost
