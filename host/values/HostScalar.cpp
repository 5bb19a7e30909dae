/*
 * Converts one value between its raw memory form, picked by the low byte of a type code, and a
 * HostScalar that holds a kind and the matching field. ReadScalar loads the raw form; WriteScalar
 * picks the To... function for the target type, which converts by kind, and then stores the
 * result. Functions that return int give 0 for success or a kValueError code. WriteScalar builds
 * strings, binaries and decimals in the target without releasing what was there, so the target
 * must be raw or already freed, and FreeScalar later releases what was built. Narrow text is
 * converted through the code page the caller passes.
 */
#include "HostScalar.h"

#include <ov/HostValues.h>
#include <ovhost/HostValues.h>
#include <ovhost/HostVm.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <new>

#include "StandInDecimal.h"
#include "hostvalues/AnyTypes.h"
#include "runtime/DynStrConversion.h"
#include "runtime/KSBIN.h"
#include "runtime/STR.h"
#include "runtime/XYString.h"

namespace ovhost {
namespace {

// Lengths in characters without the terminator, so buffers add one. A date-time text is the date
// followed directly by the time, 8 + 9 = 17, and ToDateTime splits a text at that same place.
constexpr int kDateLength = 8;
constexpr int kTimeLength = 9;
constexpr int kDateTimeLength = 17;
// Room for the texts made in a buffer: a currency's (28 characters with its
// terminator) and a date-time's.
constexpr int kFixedTextRoom = 28;
// Strictly greater, because the terminator needs a place too: 17 characters take 18 of the 28.
static_assert(kFixedTextRoom > kDateTimeLength);

// Copying the bytes lets the area have any alignment, which a cast and dereference would not. T
// must be trivially copyable.
template <typename T>
T Load(const void* area) {
  T value;
  std::memcpy(&value, area, sizeof value);
  return value;
}

// The number of bytes written is the size of T, which is deduced from the argument unless named.
// Callers therefore cast to the exact width or write Store<int32_t>, or they would overwrite
// neighbouring memory.
template <typename T>
void Store(void* target, T value) {
  std::memcpy(target, &value, sizeof value);
}

// A null pointer or a length of zero or less gives an empty string without reaching the
// conversion.
CXYString<wchar_t> WidenedText(const char* bytes, int n, int codePage) {
  if (bytes == nullptr || n <= 0) return CXYString<wchar_t>();
  return PCASTR_To_CWString(bytes, n, codePage);
}

// Copies by length rather than up to a NUL.
std::wstring Widen(const char* bytes, int n, int codePage) {
  const CXYString<wchar_t> wide = WidenedText(bytes, n, codePage);
  return std::wstring(wide.pszGet(), static_cast<size_t>(wide.nGetLongueur()));
}

// The bytes of an ANSI text value (a dynamic string, or a text pointer up to
// its NUL; null for a null pointer); false for another type.
bool AnsiTextOf(const void* area, uint16_t code, const char** bytes, int* length) {
  // The pointer handed back is borrowed from the string object, so it is good only while the
  // source value lives unchanged.
  if (code == KSTYPE_DSTRA) {
    const auto* text = static_cast<const CXYString<char>*>(area);
    *bytes = text->pszGet();
    *length = text->nGetLongueur();
    return true;
  }
  // The area holds the pointer itself, not the characters, and the length has to be counted.
  if (code == KSTYPE_PSTRA) {
    *bytes = Load<const char*>(area);
    *length = *bytes != nullptr ? static_cast<int>(std::strlen(*bytes)) : 0;
    return true;
  }
  return false;
}

CXYString<char> Narrow(const std::wstring& text, int codePage) {
  return PCWSTR_To_CAString(text.c_str(), static_cast<int>(text.size()), codePage);
}

// A fixed-width text (date or time) held inline, up to `limit` characters.
template <typename Char>
std::wstring InlineText(const void* area, int limit) {
  const Char* text = static_cast<const Char*>(area);
  std::wstring out;
  // The limit is tested first, so a text that fills its field needs no terminator. Going through
  // the unsigned type stops sign extension where char is signed: byte 0xE9 becomes 0x00E9 and not
  // 0xFFE9.
  for (int i = 0; i < limit && text[i] != 0; ++i) out += static_cast<wchar_t>(static_cast<std::make_unsigned_t<Char>>(text[i]));
  return out;
}

// Removes spaces only; tabs and line ends stay. Once a first non-space is found a last one must
// exist, so the length is sound: in "  ab " first is 2, last is 3, and 2 characters are kept.
std::wstring Trimmed(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos) return std::wstring();
  return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

// Accepts what wcstod does, exponents included, but only if it uses up the whole text: "12x"
// fails. An empty text fails as well. The output may be written even when the answer is false.
bool ReadReal(const std::wstring& text, double* out) {
  const std::wstring trimmed = Trimmed(text);
  if (trimmed.empty()) return false;
  wchar_t* end = nullptr;
  *out = std::wcstod(trimmed.c_str(), &end);
  return end == trimmed.c_str() + trimmed.size();
}

// Other characters become '?' instead of losing their high bits, since a cut could make a digit:
// U+0131 would turn into 0x31, the character '1', and pass a date check.
std::string Ascii(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The valid date-time of a date text and a time text; either may be empty.
bool ReadDateTime(const std::wstring& date, const std::wstring& time, CDateTimeBase* out) {
  // Works on a local copy, so the caller's value is untouched on failure. A part that is empty
  // keeps what InitDate left, and two empty texts succeed.
  CDateTimeBase value{};
  value.InitDate();
  // The date must have exactly 8 characters before it is checked; the length of the time is left
  // to its setter.
  if (!date.empty() && (date.size() != kDateLength || !value.__bSetPartieDateValide(Ascii(date).c_str()))) {
    return false;
  }
  if (!time.empty() && !value.__bSetPartieHeureValide(Ascii(time).c_str())) return false;
  *out = value;
  return true;
}

// Both ends are inclusive. 128 bits are needed for one type to hold INT64_MIN as well as
// UINT64_MAX.
struct IntegerRange {
  Int128 low, high;
};

// Expects a code already masked to its low byte. A false answer is also how WriteInteger learns
// that the code is not an integer type.
bool IntegerRangeOf(uint16_t type, IntegerRange* range) {
  switch (type) {
    case KSTYPE_UI1: *range = {0, UINT8_MAX}; return true;
    case KSTYPE_UI2: *range = {0, UINT16_MAX}; return true;
    case KSTYPE_UI4: *range = {0, UINT32_MAX}; return true;
    case KSTYPE_UI8:
    case KSTYPE_UIX: *range = {0, UINT64_MAX}; return true;
    case KSTYPE_I1: *range = {INT8_MIN, INT8_MAX}; return true;
    case KSTYPE_I2: *range = {INT16_MIN, INT16_MAX}; return true;
    case KSTYPE_I4: *range = {INT32_MIN, INT32_MAX}; return true;
    case KSTYPE_I8:
    case KSTYPE_I8_BIS: *range = {INT64_MIN, INT64_MAX}; return true;
    default: return false;
  }
}

// The range is checked before any narrowing, so a value that does not fit leaves the target alone:
// 300 for a UI1 exceeds 255 and is an overflow.
int WriteInteger(Int128 value, uint16_t type, void* target) {
  IntegerRange range{};
  if (!IntegerRangeOf(type, &range)) return kValueErrorIncompatibleTypes;
  if (value < range.low || value > range.high) return kValueErrorOverflow;
  // After the range check, signed and unsigned types of one width can share a store, because the
  // cast to unsigned keeps the two's complement bits: -1 as an I2 is stored as 0xFFFF, which reads
  // back as -1.
  switch (type) {
    case KSTYPE_UI1:
    case KSTYPE_I1: Store(target, static_cast<uint8_t>(value)); break;
    case KSTYPE_UI2:
    case KSTYPE_I2: Store(target, static_cast<uint16_t>(value)); break;
    case KSTYPE_UI4:
    case KSTYPE_I4: Store(target, static_cast<uint32_t>(value)); break;
    // Only the 64-bit codes get here, since IntegerRangeOf has refused the codes that are not
    // integers.
    default: Store(target, static_cast<uint64_t>(value)); break;
  }
  return 0;
}

// Longer text is cut at the limit. The terminator comes on top, so the target needs room for limit
// + 1 characters: 9 for a date, 10 for a time.
template <typename Char>
void WriteInline(const std::wstring& text, int limit, void* target) {
  Char* out = static_cast<Char*>(target);
  int i = 0;
  for (; i < limit && i < static_cast<int>(text.size()); ++i) out[i] = static_cast<Char>(text[static_cast<size_t>(i)]);
  out[i] = 0;
}

int DateText(const HostScalar& value, std::wstring* out) {
  if (value.kind == ScalarKind::kDate) {
    *out = value.text;
    return 0;
  }
  if (value.kind == ScalarKind::kDateTime) {
    wchar_t text[kDateLength + 1];
    value.dateTime.nVersDate(text, kDateLength);
    *out = text;
    return 0;
  }
  if (value.kind != ScalarKind::kText) return kValueErrorIncompatibleTypes;
  // The text is only checked, then passed on trimmed. A blank text skips the check and becomes an
  // empty date, with success.
  const std::wstring text = Trimmed(value.text);
  CDateTimeBase check{};
  if (!text.empty() && !ReadDateTime(text, std::wstring(), &check)) return kValueErrorNotReadable;
  *out = text;
  return 0;
}

int TimeText(const HostScalar& value, std::wstring* out) {
  CDateTimeBase time{};
  if (value.kind == ScalarKind::kTime) {
    *out = value.text;
    return 0;
  }
  // A text is parsed into a date-time and written out again, unlike in DateText, so both kinds end
  // in the same formatting below. A blank text parses too and gives the time that the freshly
  // initialised value holds.
  if (value.kind == ScalarKind::kDateTime) {
    time = value.dateTime;
  } else if (value.kind != ScalarKind::kText) {
    return kValueErrorIncompatibleTypes;
  } else if (!ReadDateTime(std::wstring(), Trimmed(value.text), &time)) {
    return kValueErrorNotReadable;
  }
  wchar_t text[kTimeLength + 1];
  time.nVersHeure(text, kTimeLength);
  *out = text;
  return 0;
}

}  // namespace

// The switch has no default; the last return covers a number outside the enumeration.
int DecimalStatus(DecimalNumber::Status status) {
  switch (status) {
    case DecimalNumber::kOk: return 0;
    case DecimalNumber::kOverflow: return kValueErrorOverflow;
    case DecimalNumber::kDivisionByZero: return kValueErrorDivisionByZero;
    case DecimalNumber::kNotReadable: return kValueErrorNotReadable;
  }
  return kValueErrorIncompatibleTypes;
}

// Without a record, the locale's code page is used.
int CodePageOf(const STOCAW* record) {
  return record != nullptr ? static_cast<int>(record->m_nCodePage) : LocaleInformation()->nGetCodePage();
}

// Sets the kind and the field that goes with it and resets nothing else, so pass a fresh
// HostScalar. For example, `single` is set for an R4 but not cleared for an R8, and a null binary
// leaves `bytes` as it was. Bits of the type above the low byte are ignored.
int ReadScalar(const void* area, uint16_t type, int codePage, HostScalar* out) {
  HostScalar& v = *out;
  switch (type & 0xFF) {
    case KSTYPE_BOOL:
      v.kind = ScalarKind::kBoolean;
      // The raw boolean takes four bytes, and a nonzero value is normalised to 1.
      v.integer = Load<int32_t>(area) != 0 ? 1 : 0;
      return 0;
    case KSTYPE_UI1: v.kind = ScalarKind::kInteger; v.integer = Load<uint8_t>(area); return 0;
    case KSTYPE_UI2: v.kind = ScalarKind::kInteger; v.integer = Load<uint16_t>(area); return 0;
    case KSTYPE_UI4: v.kind = ScalarKind::kInteger; v.integer = Load<uint32_t>(area); return 0;
    case KSTYPE_UI8:
    case KSTYPE_UIX: v.kind = ScalarKind::kInteger; v.integer = Load<uint64_t>(area); return 0;
    case KSTYPE_I1: v.kind = ScalarKind::kInteger; v.integer = Load<int8_t>(area); return 0;
    case KSTYPE_I2: v.kind = ScalarKind::kInteger; v.integer = Load<int16_t>(area); return 0;
    case KSTYPE_I4: v.kind = ScalarKind::kInteger; v.integer = Load<int32_t>(area); return 0;
    case KSTYPE_I8:
    case KSTYPE_I8_BIS: v.kind = ScalarKind::kInteger; v.integer = Load<int64_t>(area); return 0;
    case KSTYPE_CY: v.kind = ScalarKind::kCurrency; std::memcpy(&v.money, area, sizeof v.money); return 0;
    // Widening to double is exact, but it would later show digits the float never had. The flag
    // makes ToText and ToDecimal go back to float, so 0.1f gives 0.1 and not 0.10000000149011612.
    case KSTYPE_R4: v.kind = ScalarKind::kReal; v.real = Load<float>(area); v.single = true; return 0;
    case KSTYPE_R8: v.kind = ScalarKind::kReal; v.real = Load<double>(area); return 0;
    case KSTYPE_DECIMAL: {
      v.kind = ScalarKind::kDecimal;
      // The area holds a pointer to the decimal object. The cast is unchecked and relies on the
      // object being a StandInDecimal. A null pointer reads as 0.
      const auto* decimal = static_cast<const StandInDecimal*>(Load<IVMDecimal*>(area));
      v.decimal = decimal != nullptr ? decimal->value : DecimalNumber();
      return 0;
    }
    case KSTYPE_DSTRW:
    case KSTYPE_DSTRW_148:
    case KSTYPE_DSTRW_149: {
      const auto* text = static_cast<const CXYString<wchar_t>*>(area);
      v.kind = ScalarKind::kText;
      v.text.assign(text->pszGet(), static_cast<size_t>(text->nGetLongueur()));
      return 0;
    }
    case KSTYPE_DSTRA:
    case KSTYPE_PSTRA: {
      const char* bytes = nullptr;
      int length = 0;
      // The result can be ignored, as both codes of this case are ones AnsiTextOf handles.
      AnsiTextOf(area, type & 0xFF, &bytes, &length);
      v.kind = ScalarKind::kText;
      v.text = Widen(bytes, length, codePage);
      return 0;
    }
    case KSTYPE_PSTRW: {
      const wchar_t* text = Load<const wchar_t*>(area);
      v.kind = ScalarKind::kText;
      v.text = text != nullptr ? text : L"";
      return 0;
    }
    case KSTYPE_CARA: {
      const char c = Load<char>(area);
      v.kind = ScalarKind::kText;
      // A NUL character is given length 0 and so reads as an empty text, not as a text of one NUL.
      v.text = Widen(&c, c != 0 ? 1 : 0, codePage);
      return 0;
    }
    case KSTYPE_CARW: {
      const wchar_t c = Load<wchar_t>(area);
      v.kind = ScalarKind::kText;
      v.text = c != 0 ? std::wstring(1, c) : std::wstring();
      return 0;
    }
    // Dates and times are copied as they stand, blank or invalid ones included. They are validated
    // when ToDateTime converts them, not here.
    case KSTYPE_DATEW: v.kind = ScalarKind::kDate; v.text = InlineText<wchar_t>(area, kDateLength); return 0;
    case KSTYPE_TIMEW: v.kind = ScalarKind::kTime; v.text = InlineText<wchar_t>(area, kTimeLength); return 0;
    case KSTYPE_DATEA: v.kind = ScalarKind::kDate; v.text = InlineText<char>(area, kDateLength); return 0;
    case KSTYPE_TIMEA: v.kind = ScalarKind::kTime; v.text = InlineText<char>(area, kTimeLength); return 0;
    case KSTYPE_DATETIME: v.kind = ScalarKind::kDateTime; std::memcpy(&v.dateTime, area, sizeof v.dateTime); return 0;
    case KSTYPE_DUREE: v.kind = ScalarKind::kDuration; v.integer = Load<int64_t>(area); return 0;
    case KSTYPE_BIN: {
      const auto* bytes = static_cast<const CKSBIN*>(area);
      v.kind = ScalarKind::kBinary;
      if (bytes->pbyGet() != nullptr) v.bytes.assign(bytes->pbyGet(), bytes->pbyGet() + bytes->nGetLongueur());
      return 0;
    }
    case KSTYPE_BUFFER: {
      const auto* data = Load<const uint8_t*>(area);
      // The size follows the pointer directly, so its offset is the platform's pointer size: 4 or
      // 8 bytes. The bytes are copied, and the buffer itself stays with its owner.
      const uint64_t size = Load<uint64_t>(static_cast<const uint8_t*>(area) + sizeof data);
      v.kind = ScalarKind::kBinary;
      if (data != nullptr) v.bytes.assign(data, data + size);
      return 0;
    }
    default: return kValueErrorIncompatibleTypes;
  }
}

namespace {

// A real below 2^100 in magnitude, truncated toward zero, built from its
// two 64-bit halves (the 32-bit targets' 128-bit integer has no conversion
// from a real).
Int128 TruncatedInteger(double real) {
  // The sign is put aside and applied last, which makes this a truncation toward zero: -3.7
  // becomes 3, then -3. Below 2^100 the high half is under 2^36 and fits. Dividing by a power of
  // two is exact, so nothing is lost: 2^64 + 4096 splits into high 1 and low 4096.
  const double magnitude = std::trunc(std::fabs(real));
  const double high = std::floor(magnitude / 0x1p64);
  const UInt128 bits = (UInt128(static_cast<uint64_t>(high)) << 64) |
                       UInt128(static_cast<uint64_t>(magnitude - high * 0x1p64));
  return real < 0 ? -static_cast<Int128>(bits) : static_cast<Int128>(bits);
}

}  // namespace

int ToInteger(const HostScalar& value, Int128* out) {
  switch (value.kind) {
    case ScalarKind::kBoolean:
    case ScalarKind::kInteger:
    case ScalarKind::kDuration: *out = value.integer; return 0;
    // NaN and the infinities count as overflow too. The limit also meets the precondition of
    // TruncatedInteger.
    case ScalarKind::kReal:
      // Beyond 2^100 no integer type holds it anyway.
      if (!std::isfinite(value.real) || std::fabs(value.real) >= 0x1p100) return kValueErrorOverflow;
      *out = TruncatedInteger(value.real);
      return 0;
    case ScalarKind::kCurrency:
    case ScalarKind::kDecimal:
    case ScalarKind::kText: {
      DecimalNumber number;
      int status = ToDecimal(value, &number);
      // The decimal route comes first because it keeps digits a double would lose. Only a text it
      // cannot read, such as "1e3", is tried as a real: 1000.0 goes through this function once
      // more and gives 1000. An overflow is returned as it is, without a second try.
      if (status == kValueErrorNotReadable && value.kind == ScalarKind::kText) {
        HostScalar real;
        real.kind = ScalarKind::kReal;
        if (!ReadReal(value.text, &real.real)) return kValueErrorNotReadable;
        return ToInteger(real, out);
      }
      if (status != 0) return status;
      *out = number.Truncated();
      return 0;
    }
    default: return kValueErrorIncompatibleTypes;
  }
}

// Integers beyond 2^53 may be rounded to the nearest double. A text goes straight to ReadReal, so
// an exponent is accepted here.
int ToReal(const HostScalar& value, double* out) {
  switch (value.kind) {
    case ScalarKind::kBoolean:
    case ScalarKind::kInteger:
    case ScalarKind::kDuration: *out = static_cast<double>(value.integer); return 0;
    case ScalarKind::kReal: *out = value.real; return 0;
    case ScalarKind::kCurrency: *out = dMonetaireVersDouble(&value.money); return 0;
    case ScalarKind::kDecimal: *out = value.decimal.ToDouble(); return 0;
    case ScalarKind::kText: return ReadReal(value.text, out) ? 0 : kValueErrorNotReadable;
    default: return kValueErrorIncompatibleTypes;
  }
}

int ToDecimal(const HostScalar& value, DecimalNumber* out) {
  switch (value.kind) {
    case ScalarKind::kBoolean:
    case ScalarKind::kInteger:
    case ScalarKind::kDuration: return DecimalStatus(DecimalNumber::FromInteger(value.integer, out));
    case ScalarKind::kReal: {
      // Only a finite single takes the text route below; the rest, infinities and NaN included,
      // are left to FromDouble.
      if (!value.single || !std::isfinite(value.real)) return DecimalStatus(DecimalNumber::FromDouble(value.real, out));
      // The fixed format is asked for because FromText takes no exponent. The shortest fixed text
      // of a float has at most 39 digits before the point, and the smallest ones need fewer than
      // 60 characters, so 128 are enough.
      char buffer[128];
      const auto written =
          std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value.real), std::chars_format::fixed);
      return DecimalStatus(DecimalNumber::FromText(std::wstring(buffer, written.ptr), out));
    }
    case ScalarKind::kCurrency: *out = DecimalNumber::FromMoney(value.money); return 0;
    case ScalarKind::kDecimal: *out = value.decimal; return 0;
    // There is no second try as a real, so "1e3" is not readable here or in ToMoney, although
    // ToInteger and ToReal accept it.
    case ScalarKind::kText: return DecimalStatus(DecimalNumber::FromText(value.text, out));
    default: return kValueErrorIncompatibleTypes;
  }
}

// A currency is copied directly; the other kinds go through a decimal, whose conversion does the
// rounding and the range check.
int ToMoney(const HostScalar& value, CMoney* out) {
  if (value.kind == ScalarKind::kCurrency) {
    *out = value.money;
    return 0;
  }
  DecimalNumber number;
  const int status = ToDecimal(value, &number);
  return status != 0 ? status : DecimalStatus(number.ToMoney(out));
}

// A text counts as "true" or "false" in whatever case, with spaces around it ignored. Other text
// must be a number: "0.0" is false, "2" is true, while "yes" and an empty text are not readable.
int ToBoolean(const HostScalar& value, bool* out) {
  if (value.kind == ScalarKind::kText) {
    std::wstring text = Trimmed(value.text);
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    if (text == L"true" || text == L"false") {
      *out = text == L"true";
      return 0;
    }
  }
  if (value.kind == ScalarKind::kDuration) {
    *out = value.integer != 0;
    return 0;
  }
  // Kinds that ToReal refuses, such as dates and binaries, have no truth value and return its
  // error.
  double number = 0;
  const int status = ToReal(value, &number);
  if (status != 0) return status;
  *out = number != 0;
  return 0;
}

namespace {

// The text of a currency or a date-time, made in `buffer`; null for any
// other kind.
const wchar_t* FixedText(const HostScalar& value, wchar_t (&buffer)[kFixedTextRoom]) {
  // Use the returned pointer and not `buffer`, because for a currency it is the formatting
  // function that says where the text starts. The buffer must outlive that use.
  if (value.kind == ScalarKind::kCurrency) return pszMonetaireVersChaineC(buffer, &value.money);
  if (value.kind != ScalarKind::kDateTime) return nullptr;
  value.dateTime.VersChaine(buffer, kDateTimeLength);
  return buffer;
}

}  // namespace

int ToText(const HostScalar& value, int codePage, std::wstring* out) {
  switch (value.kind) {
    case ScalarKind::kBoolean: *out = value.integer != 0 ? L"1" : L"0"; return 0;
    case ScalarKind::kInteger: {
      // The decimal serves as the formatter for a 128-bit integer. Values read by ReadScalar have
      // at most 20 digits, far from the 38-digit limit, so the status is not looked at.
      DecimalNumber number;
      DecimalNumber::FromInteger(value.integer, &number);
      *out = number.ToText();
      return 0;
    }
    case ScalarKind::kReal: {
      char buffer[64];
      // Gives the shortest text that reads back as the same number, in float or double precision.
      // It takes an exponent where that is shorter: 1000.0 gives "1000" but 100000.0 gives
      // "1e+05". 64 characters hold either type.
      const auto written = value.single ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value.real))
                                        : std::to_chars(buffer, buffer + sizeof buffer, value.real);
      out->assign(buffer, written.ptr);
      return 0;
    }
    case ScalarKind::kCurrency:
    case ScalarKind::kDateTime: {
      wchar_t buffer[kFixedTextRoom];
      *out = FixedText(value, buffer);
      return 0;
    }
    case ScalarKind::kDecimal: *out = value.decimal.ToText(); return 0;
    case ScalarKind::kText:
    case ScalarKind::kDate:
    case ScalarKind::kTime: *out = value.text; return 0;
    case ScalarKind::kDuration: {
      CDureeBase duration{static_cast<int64_t>(value.integer)};
      wchar_t buffer[32];
      // A negative result is the failure sign and is reported as an overflow. The 32 must stay
      // equal to the size of the buffer.
      if (duration.__nVersChaine(buffer, CDureeBase::ms_pcszFormatAffichageMillieme, 32) < 0) {
        return kValueErrorOverflow;
      }
      *out = buffer;
      return 0;
    }
    // The bytes are taken as narrow text in the given code page.
    case ScalarKind::kBinary:
      *out = Widen(reinterpret_cast<const char*>(value.bytes.data()), static_cast<int>(value.bytes.size()), codePage);
      return 0;
  }
  return kValueErrorIncompatibleTypes;
}

// Other kinds give the bytes of their text, not of their memory form: the integer 12 becomes the
// two characters "12" in the code page.
int ToBinary(const HostScalar& value, int codePage, std::vector<uint8_t>* out) {
  if (value.kind == ScalarKind::kBinary) {
    *out = value.bytes;
    return 0;
  }
  std::wstring text;
  const int status = ToText(value, codePage, &text);
  if (status != 0) return status;
  const CXYString<char> bytes = Narrow(text, codePage);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.pszGet());
  out->assign(data, data + bytes.nGetLongueur());
  return 0;
}

int ToDuration(const HostScalar& value, int64_t* out) {
  if (value.kind == ScalarKind::kText) {
    CDureeBase duration{};
    if (duration.nDepuisChaine(Trimmed(value.text).c_str()) != 0) return kValueErrorNotReadable;
    *out = duration.m_llDuree;
    return 0;
  }
  // Reals are rounded, half away from zero, while decimals, currencies and integers further down
  // go through ToInteger, which truncates: 2.5 gives 3 as a real but 2 as a decimal. The bound
  // keeps llround within its result type and also refuses exactly -2^63.
  if (value.kind == ScalarKind::kReal) {
    if (!std::isfinite(value.real) || std::fabs(value.real) >= 0x1p63) return kValueErrorOverflow;
    *out = std::llround(value.real);
    return 0;
  }
  // Booleans are refused explicitly, whatever IsNumber answers for them.
  if (value.kind == ScalarKind::kBoolean || !(value.IsNumber() || value.kind == ScalarKind::kDuration)) {
    return kValueErrorIncompatibleTypes;
  }
  Int128 milliseconds = 0;
  const int status = ToInteger(value, &milliseconds);
  if (status != 0) return status;
  // ToInteger works in 128 bits, so large unsigned values and decimals have to be checked before
  // the cast.
  if (milliseconds < INT64_MIN || milliseconds > INT64_MAX) return kValueErrorOverflow;
  *out = static_cast<int64_t>(milliseconds);
  return 0;
}

int ToDateTime(const HostScalar& value, CDateTimeBase* out) {
  switch (value.kind) {
    case ScalarKind::kDateTime: *out = value.dateTime; return 0;
    case ScalarKind::kDate:
      return ReadDateTime(value.text, std::wstring(), out) ? 0 : kValueErrorNotReadable;
    case ScalarKind::kTime:
      return ReadDateTime(std::wstring(), value.text, out) ? 0 : kValueErrorNotReadable;
    // The first 8 characters are the date and the rest is the time: "202401311230" splits into
    // "20240131" and "1230". A shorter text fails the length check in ReadDateTime, except a blank
    // one, which gives the initial date-time.
    case ScalarKind::kText: {
      const std::wstring text = Trimmed(value.text);
      const std::wstring date = text.substr(0, kDateLength);
      const std::wstring time = text.size() > kDateLength ? text.substr(kDateLength) : std::wstring();
      return ReadDateTime(date, time, out) ? 0 : kValueErrorNotReadable;
    }
    default: return kValueErrorIncompatibleTypes;
  }
}

// The target is written only when the result is 0, so after an error there is nothing in it to
// free. On success, string, binary and decimal results belong to the target's owner, who releases
// them with FreeScalar and the same type.
int WriteScalar(const HostScalar& value, uint16_t type, int codePage, void* target) {
  switch (type & 0xFF) {
    case KSTYPE_BOOL: {
      bool answer = false;
      const int status = ToBoolean(value, &answer);
      if (status == 0) Store<int32_t>(target, answer ? 1 : 0);
      return status;
    }
    case KSTYPE_UI1: case KSTYPE_UI2: case KSTYPE_UI4: case KSTYPE_UI8: case KSTYPE_UIX:
    case KSTYPE_I1: case KSTYPE_I2: case KSTYPE_I4: case KSTYPE_I8: case KSTYPE_I8_BIS: {
      if (value.kind == ScalarKind::kDate || value.kind == ScalarKind::kTime) return kValueErrorIncompatibleTypes;
      Int128 number = 0;
      const int status = ToInteger(value, &number);
      return status != 0 ? status : WriteInteger(number, type & 0xFF, target);
    }
    case KSTYPE_CY: {
      CMoney money{};
      const int status = ToMoney(value, &money);
      if (status == 0) std::memcpy(target, &money, sizeof money);
      return status;
    }
    case KSTYPE_R4:
    case KSTYPE_R8: {
      double number = 0;
      const int status = ToReal(value, &number);
      if (status != 0) return status;
      if ((type & 0xFF) == KSTYPE_R8) {
        Store(target, number);
      } else {
        // A finite number too large for a float, such as 1e39, is an overflow, since converting it
        // is undefined. Infinities and NaN are passed on as they are.
        if (std::isfinite(number) && std::fabs(number) > FLT_MAX) return kValueErrorOverflow;
        Store(target, static_cast<float>(number));
      }
      return 0;
    }
    case KSTYPE_DECIMAL: {
      DecimalNumber number;
      const int status = ToDecimal(value, &number);
      // The target receives a pointer to a new decimal object from the factory, and FreeScalar
      // returns it there.
      if (status == 0) Store<IVMDecimal*>(target, ValueFactory().Make(number));
      return status;
    }
    case KSTYPE_DSTRW:
    case KSTYPE_DSTRW_148:
    case KSTYPE_DSTRW_149: {
      // The string is first built in a local, so a failed allocation leaves the target untouched.
      // Placement new then moves it into raw memory; a string already there would not be
      // destroyed.
      const auto place = [target](const wchar_t* text, size_t length) -> int {
        CXYString<wchar_t> string;
        if (string.nAffecte(text, static_cast<int>(length)) != 0) return kValueErrorOutOfMemory;
        new (target) CXYString<wchar_t>(std::move(string));
        return 0;
      };
      // A text made in a buffer of its own goes from there.
      wchar_t buffer[kFixedTextRoom];
      // Currencies and date-times skip the intermediate std::wstring. For other kinds FixedText
      // returns null and ToText does the work.
      if (const wchar_t* fixed = FixedText(value, buffer)) return place(fixed, std::wcslen(fixed));
      std::wstring text;
      const int status = ToText(value, codePage, &text);
      return status != 0 ? status : place(text.data(), text.size());
    }
    case KSTYPE_DSTRA: {
      std::wstring text;
      const int status = ToText(value, codePage, &text);
      if (status == 0) new (target) CXYString<char>(Narrow(text, codePage));
      return status;
    }
    case KSTYPE_PSTRA:
    case KSTYPE_PSTRW: {
      std::wstring text;
      const int status = ToText(value, codePage, &text);
      if (status != 0) return status;
      // The text is passed as a NUL-terminated string, so it ends at its first NUL. Each width has
      // its own creation function, and FreeScalar calls the matching delete.
      void* created = (type & 0xFF) == KSTYPE_PSTRW ? static_cast<void*>(STR_pszCreateW(text.c_str()))
                                              : static_cast<void*>(STR_pszCreateA(Narrow(text, codePage).pszGet()));
      if (created == nullptr) return kValueErrorOutOfMemory;
      Store(target, created);
      return 0;
    }
    case KSTYPE_CARA:
    case KSTYPE_CARW: {
      std::wstring text;
      const int status = ToText(value, codePage, &text);
      if (status != 0) return status;
      if ((type & 0xFF) == KSTYPE_CARW) {
        // Two characters are stored, the value and a NUL, so the target needs room for both. An
        // empty text stores two NULs.
        const wchar_t pair[2] = {text.empty() ? L'\0' : text[0], 0};
        std::memcpy(target, pair, sizeof pair);
      } else {
        const CXYString<char> bytes = Narrow(text.substr(0, 1), codePage);
        // One narrow character is one byte. If the first character converts to another length, as
        // "é" does with two bytes in UTF-8, a '?' is stored instead of half a sequence.
        const char pair[2] = {bytes.nGetLongueur() == 1 ? bytes.pszGet()[0] : (text.empty() ? '\0' : '?'), 0};
        std::memcpy(target, pair, sizeof pair);
      }
      return 0;
    }
    case KSTYPE_DATEW:
    case KSTYPE_DATEA:
    case KSTYPE_TIMEW:
    case KSTYPE_TIMEA: {
      const uint16_t code = type & 0xFF;
      const bool date = code == KSTYPE_DATEW || code == KSTYPE_DATEA;
      std::wstring text;
      const int status = date ? DateText(value, &text) : TimeText(value, &text);
      if (status != 0) return status;
      const int limit = date ? kDateLength : kTimeLength;
      // Both widths share the texts made above and differ only in the element size written.
      if (code == KSTYPE_DATEW || code == KSTYPE_TIMEW) {
        WriteInline<wchar_t>(text, limit, target);
      } else {
        WriteInline<char>(text, limit, target);
      }
      return 0;
    }
    case KSTYPE_DATETIME: {
      CDateTimeBase dateTime{};
      const int status = ToDateTime(value, &dateTime);
      if (status == 0) std::memcpy(target, &dateTime, sizeof dateTime);
      return status;
    }
    case KSTYPE_DUREE: {
      int64_t milliseconds = 0;
      const int status = ToDuration(value, &milliseconds);
      if (status == 0) Store(target, milliseconds);
      return status;
    }
    case KSTYPE_BIN: {
      std::vector<uint8_t> bytes;
      const int status = ToBinary(value, codePage, &bytes);
      if (status != 0) return status;
      CKSBIN buffer(bytes.data(), static_cast<int>(bytes.size()));
      // The constructor returns no status, so a length that differs from the one asked for is the
      // sign of a failed allocation. Empty input is exempt.
      if (!bytes.empty() && buffer.nGetLongueur() != static_cast<int>(bytes.size())) return kValueErrorOutOfMemory;
      new (target) CKSBIN(std::move(buffer));
      return 0;
    }
    // KSTYPE_BUFFER ends here as well: it can be read but not written.
    default: return kValueErrorIncompatibleTypes;
  }
}

// A direct route from narrow to wide text that builds no HostScalar. False means that the pair of
// types is not covered and the target is untouched, so the value still has to be converted by
// ReadScalar and WriteScalar.
bool WriteWidenedAnsiText(const void* source, uint16_t sourceType, int codePage, uint16_t targetType,
                          void* target) {
  const uint16_t to = targetType & 0xFF;
  if (to != KSTYPE_DSTRW && to != KSTYPE_DSTRW_148 && to != KSTYPE_DSTRW_149) return false;
  const char* bytes = nullptr;
  int length = 0;
  if (!AnsiTextOf(source, sourceType & 0xFF, &bytes, &length)) return false;
  CXYString<wchar_t> wide = WidenedText(bytes, length, codePage);
  // An empty result is the null string, as WriteScalar's copy of an empty text is.
  if (wide.bEstVide()) wide.ReleaseDynStr();
  // As in WriteScalar, the target must be raw memory, and the new string is later released by
  // FreeScalar.
  new (target) CXYString<wchar_t>(std::move(wide));
  return true;
}

// The type must be the one the value was written with, as it selects the matching release. The
// target's memory is not cleared, so a second call would release the same value again. Types that
// own nothing, such as numbers and inline dates, fall through to the default.
void FreeScalar(void* target, uint16_t type) {
  switch (type & 0xFF) {
    case KSTYPE_DECIMAL: ValueFactory().LibereDecimal(Load<IVMDecimal*>(target)); break;
    case KSTYPE_DSTRW:
    case KSTYPE_DSTRW_148:
    case KSTYPE_DSTRW_149: static_cast<CXYString<wchar_t>*>(target)->~CXYString(); break;
    case KSTYPE_DSTRA: static_cast<CXYString<char>*>(target)->~CXYString(); break;
    case KSTYPE_BIN: static_cast<CKSBIN*>(target)->~CKSBIN(); break;
    case KSTYPE_PSTRA: STR_DeleteA(Load<char*>(target)); break;
    case KSTYPE_PSTRW: STR_DeleteW(Load<wchar_t*>(target)); break;
    default: break;
  }
}

}  // namespace ovhost
