// Literals of host values in the connection's dialect, the SQL forms that
// compare date and time columns, partial times, hexadecimal texts of
// binaries, and the splitting and unquoting of identifiers (column defaults
// are read in GVConnectionDefaults.cpp).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <ov/DecimalForms.h>
#include <ov/GVItemType.h>
#include <ov/IGVItemDescription.h>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "hostvalues/XTime.h"
#include "hostvalues/datetime.h"
#include "hostvalues/monetaire.h"
#include "driver/GVDeclaredType.h"
#include "model/GVItemType.h"
#include "runtime/Int128.h"
#include "runtime/STManipAUB.h"
#include "runtime/TStringConcatAW.h"
#include "runtime/UserErrors.h"
#include "runtime/XYString.h"

namespace {

constexpr int kDialectNationalQuote1 = 1;
constexpr int kDialectNationalQuote2 = 2;

}  // namespace

namespace {

constexpr int kSiteCastTime = 14;
constexpr int kSiteCastDate = 15;
constexpr int kSiteCast = 16;
constexpr int kSiteBadDate = 18;
constexpr int kDialectOdbcAlways = 7;
constexpr int kDialectOdbcUnlessFlag = 8;

bool IsDateOrTimeHostType(int type) {
  return type == KSTYPE_DATEA || type == KSTYPE_TIMEA || type == KSTYPE_DATETIME;
}

// The cast of a value of host type `t` to a column of host type `c` keeps
// the value as it is: the same type, a text of the same width, a date-time
// for any date or time, a binary for anything but a date or time.
bool CastLeavesAsIs(int t, int c) {
  if (c == t || (c == KSTYPE_DSTRA && t == KSTYPE_PSTRA) || (c == KSTYPE_DSTRW && t == KSTYPE_PSTRW)) return true;
  if (IsDateOrTimeHostType(c)) return t == KSTYPE_DATETIME;
  return t == KSTYPE_BIN || t == KSTYPE_BUFFER || t == KSTYPE_MEMOIMG;
}

// The failure of a cast: the host's code, the value's and the target type.
BOOL CastFailed(CGVError* error, CGVConnectionDescription* connection, int code, int from, int to, int site) {
  if (error != nullptr)
    error->SetAnyError(code, from, to, kDebugClassConnection, site, connection, nullptr, nullptr);
  return FALSE;
}

// The literal 'YYYY-MM-DD HH:MM:SS.CCC' of a date-time written from its
// fields, for a date-time whose fields name a day of years 1 to 9999 (the
// 29th of February left aside) and a time of day: the literal its host
// text gives. False for any other value.
bool DateTimeLiteral(const CAny& value, wchar_t* literal, size_t* n) {
  const void* address = nullptr;
  if (value.bIsNull() || value.m_clIntern.nGetDataAdr(&address) >= 100 || address == nullptr) return false;
  CDateTimeBase moment;
  std::memcpy(&moment, address, sizeof moment);
  static constexpr unsigned char kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (moment.m_wAnnee < 1 || moment.m_wAnnee > 9999 || moment.m_byMois < 1 || moment.m_byMois > 12 ||
      moment.m_byJour < 1 || moment.m_byJour > kDays[moment.m_byMois - 1] || moment.m_nMilliJour < 0 ||
      moment.m_nMilliJour >= 86400000)
    return false;
  wchar_t* at = literal;
  auto put = [&](unsigned number, int width) {
    for (int i = width - 1; i >= 0; --i) {
      at[i] = static_cast<wchar_t>(L'0' + number % 10);
      number /= 10;
    }
    at += width;
  };
  const auto ms = static_cast<unsigned>(moment.m_nMilliJour);
  *at++ = L'\'';
  put(moment.m_wAnnee, 4);
  *at++ = L'-';
  put(moment.m_byMois, 2);
  *at++ = L'-';
  put(moment.m_byJour, 2);
  *at++ = L' ';
  put(ms / 3600000, 2);
  *at++ = L':';
  put(ms / 60000 % 60, 2);
  *at++ = L':';
  put(ms / 1000 % 60, 2);
  *at++ = L'.';
  put(ms % 1000, 3);
  *at++ = L'\'';
  *at = 0;
  *n = static_cast<size_t>(at - literal);
  return true;
}

// Room for the literal of a currency amount (at most 27 characters) or of
// a decimal number (at most 38 digits, a point, a leading 0 and a sign).
constexpr size_t kExactNumberLength = 48;

// The literal of a currency amount or a decimal number written from its
// bytes: the host's text of it, the decimal point a point ("1.5", "-0.25";
// a currency without trailing zeros, a decimal with as many decimals as its
// scale). The literal's length, 0 for any other value or a decimal whose
// bytes are not a valid packed form.
long ExactNumberLiteral(const CAny& value, wchar_t (&literal)[kExactNumberLength]) {
  const int t = value.nGetTypeCode();
  if (t == KSTYPE_CY) {
    const void* address = nullptr;
    if (value.m_clIntern.nGetDataAdr(&address) >= 100 || address == nullptr) return 0;
    CMoney amount;
    std::memcpy(&amount, address, sizeof amount);
    wchar_t text[28];
    const wchar_t* digits = pszMonetaireVersChaineC(text, &amount);
    const size_t n = std::wcslen(digits);
    std::wmemcpy(literal, digits, n);
    return static_cast<long>(n);
  }
  if (t != KSTYPE_DECIMAL) return 0;
  uint8_t packed[kDecimalPackedSize];
  if (value.m_clIntern.nFillDataBuffer(packed) >= 100) return 0;
  const int scale = packed[0];
  UInt128 magnitude = 0;
  for (int i = 15; i >= 0; --i) magnitude = (magnitude << 8) | packed[2 + i];
  UInt128 limit = 1;
  for (int i = 0; i < kDecimalMaxDigits; ++i) limit *= 10;
  if (scale > kDecimalMaxDigits || magnitude >= limit || (packed[1] & ~kDecimalPackedNegative) != 0) return 0;
  const bool negative = (packed[1] & kDecimalPackedNegative) != 0 && magnitude != 0;
  // The digits from the right, the point before the scale's last ones, at
  // least one digit before the point.
  wchar_t* end = literal + kExactNumberLength;
  wchar_t* at = end;
  int written = 0;
  do {
    if (written == scale && scale > 0) *--at = L'.';
    *--at = static_cast<wchar_t>(L'0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
    ++written;
  } while (magnitude != 0 || written <= scale);
  if (negative) *--at = L'-';
  const long n = static_cast<long>(end - at);
  std::wmemmove(literal, at, static_cast<size_t>(n));
  return n;
}

// The most digits after the point the server reads of a decimal literal
// (it drops those past them).
constexpr int kLiteralScaleMost = 38;

// The exact decimal expansion of a finite `real`, every digit and no
// exponent ("12345678901234567168" for 1.2345678901234567e19, "-0.375"),
// into `out`, when it has at most `scale` digits after the point (a DECIMAL
// of that scale holds it whole, and the server reads them all); false for
// any other real.
bool RealExpansion(double real, int scale, std::wstring* out) {
  if (!std::isfinite(real) || scale < 0) return false;
  if (real == 0) {
    *out = L"0";
    return true;
  }
  // real = mantissa * 2^-bits, the mantissa an odd integer: the expansion
  // has as many digits after the point as there are bits after it.
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(real), &exponent);
  auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  int bits = 53 - exponent;
  while (bits > 0 && (mantissa & 1u) == 0) {
    mantissa >>= 1;
    --bits;
  }
  const int digits = bits > 0 ? bits : 0;
  if (digits > scale || digits > kLiteralScaleMost) return false;
  // The largest real has 309 digits before the point.
  char text[330 + kLiteralScaleMost];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, real, std::chars_format::fixed, digits);
  if (written.ec != std::errc()) return false;
  out->assign(text, written.ptr);
  return true;
}

// Room for the literal of an integer of 64 bits at most.
constexpr size_t kIntegerLength = 24;

// The decimal digits of `rest` at the end of `digits`: where they start.
wchar_t* UnsignedDigits(uint64_t rest, wchar_t (&digits)[kIntegerLength]) {
  wchar_t* at = digits + kIntegerLength;
  do {
    *--at = static_cast<wchar_t>(L'0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  return at;
}

// The decimal digits of `whole` (its sign first), as the host's text of it
// writes them, at the end of `digits`: where they start.
wchar_t* IntegerDigits(int64_t whole, wchar_t (&digits)[kIntegerLength]) {
  wchar_t* at = UnsignedDigits(whole < 0 ? 0 - static_cast<uint64_t>(whole) : static_cast<uint64_t>(whole), digits);
  if (whole < 0) *--at = L'-';
  return at;
}

// The longest TIME literal of a duration: quotes, sign, the hours of the
// largest 64-bit count of milliseconds, ":mm:ss.fff".
constexpr size_t kDurationLiteralMost = 2 + 1 + 20 + 10;

// The longest duration a TIME column holds, in milliseconds (838:59:59.999).
constexpr int64_t kTimeMost = ((838LL * 60 + 59) * 60 + 59) * 1000 + 999;

// A duration's count of milliseconds.
int64_t DurationMilliseconds(const CAny& value) {
  int64_t milliseconds = 0;
  std::memcpy(&milliseconds, value.m_clIntern.pbyValue(), sizeof milliseconds);
  return milliseconds;
}

// A duration (milliseconds) as '[-]h:mm:ss.fff', the form the server reads
// into a TIME whatever its sign and however many hours; its length.
size_t DurationLiteral(int64_t milliseconds, wchar_t (&out)[kDurationLiteralMost]) {
  const bool negative = milliseconds < 0;
  // The magnitude without overflow at the smallest count.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(milliseconds) : static_cast<uint64_t>(milliseconds);
  const uint64_t hours = magnitude / 3600000;
  const auto rest = static_cast<unsigned>(magnitude % 3600000);
  wchar_t digits[20];
  size_t count = 0;
  uint64_t left = hours;
  do {
    digits[count++] = static_cast<wchar_t>(L'0' + left % 10);
    left /= 10;
  } while (left != 0);
  size_t n = 0;
  out[n++] = L'\'';
  if (negative) out[n++] = L'-';
  while (count != 0) out[n++] = digits[--count];
  const unsigned fields[] = {rest / 60000, rest / 1000 % 60};
  for (const unsigned field : fields) {
    out[n++] = L':';
    out[n++] = static_cast<wchar_t>(L'0' + field / 10);
    out[n++] = static_cast<wchar_t>(L'0' + field % 10);
  }
  const unsigned thousandths = rest % 1000;
  out[n++] = L'.';
  out[n++] = static_cast<wchar_t>(L'0' + thousandths / 100);
  out[n++] = static_cast<wchar_t>(L'0' + thousandths / 10 % 10);
  out[n++] = static_cast<wchar_t>(L'0' + thousandths % 10);
  out[n++] = L'\'';
  return n;
}

bool AllDigits(const wchar_t* text) {
  for (; *text != 0; ++text)
    if (*text < L'0' || *text > L'9') return false;
  return true;
}

}  // namespace

BOOL CGVConnectionDescription::bCastCAnyIntoDBType(CGVError* error, CAny* value, eGV_ITEMTYPE item,
                                                   eGV_ITEMTYPE item2, int exact) {
  const int t = value->nGetTypeCode();
  const int c = ConverteItemToKSType(item != GV_IT_EMPTY ? item : item2);
  if (CastLeavesAsIs(t, c)) return TRUE;
  if (IsDateOrTimeHostType(c)) {
    if (t == KSTYPE_TIMEW || t == KSTYPE_TIMEA) {
      if (c == KSTYPE_DATEA) value->__SetType(KSTYPE_DATEA, 0);
      return TRUE;
    }
    int code = value->__nCastTo(KSTYPE_DSTRA, nullptr, 0);
    if (code >= 100) return CastFailed(error, this, code, t, KSTYPE_DSTRA, kSiteCastDate);
    if (item2 == GV_IT_HEURE) {
      const char* text = nullptr;
      value->__nCastToString(&text, nullptr);
      std::wstring padded;
      for (const char* p = text != nullptr ? text : ""; *p != 0; ++p) padded += static_cast<wchar_t>(static_cast<unsigned char>(*p));
      if (padded.size() < 4) {
        padded.append(4 - padded.size(), L'0');
        value->__nSetString(padded.c_str(), static_cast<int>(padded.size()), nullptr);
      }
      code = value->__nCastTo(KSTYPE_TIMEA, nullptr, 0);
      if (code >= 100) return CastFailed(error, this, code, t, KSTYPE_TIMEA, kSiteCastTime);
      return TRUE;
    }
    code = value->__nCastTo(static_cast<uint16_t>(c), nullptr, 0);
    if (code >= 100) return CastFailed(error, this, code, t, c, kSiteCastDate);
    return TRUE;
  }
  if (!exact) {
    // The column holds the value as it is.
    const bool holds = (t == KSTYPE_I2 && c == KSTYPE_I1) ||
                       (t == KSTYPE_I4 && (c == KSTYPE_I1 || c == KSTYPE_I2 || c == KSTYPE_R4)) ||
                       (t == KSTYPE_R4 && (c == KSTYPE_I1 || c == KSTYPE_I2 || c == KSTYPE_I4 || c == KSTYPE_I8)) ||
                       (t == KSTYPE_R8 && (c == KSTYPE_I1 || c == KSTYPE_I2 || c == KSTYPE_I4 || c == KSTYPE_I8 ||
                                           c == KSTYPE_R4));
    if (holds) return TRUE;
    if (t == KSTYPE_I8) {
      if (c == KSTYPE_I1 || c == KSTYPE_I2 || c == KSTYPE_R4 || c == KSTYPE_R8) return TRUE;
      int64_t wide = 0;
      if (c == KSTYPE_I4 && value->nGetINT_64(&wide) == 0 && (wide < -2147483647LL || wide > 2147483646LL))
        return TRUE;
    }
  }
  const int code = value->__nCastTo(static_cast<uint16_t>(c), nullptr, 0);
  if (code >= 100) return CastFailed(error, this, code, t, c, kSiteCast);
  return TRUE;
}

namespace {

// The declared type of `item`, and whether it is the type `name`.
const wchar_t* DeclaredType(IGVItemDescription* item) { return g_pszDeclaredType(item); }
bool DeclaredAs(const wchar_t* declared, const wchar_t* name) { return g_bDeclaredAs(declared, name); }

// Whether `item` describes a YEAR column.
bool IsYearColumn(IGVItemDescription* item) { return DeclaredAs(DeclaredType(item), L"year"); }

// The literal of a BIT column's value: the unsigned number it holds, in
// decimal digits, into `literal` (its length back). The server compares a
// BIT with a number as numbers, while a hexadecimal literal would be a
// string it reads as 0 there. A binary's bytes are the number's, most
// significant first (the form the column reads as); an integer is its own
// value. 0 for a value of another type (the general path writes it); -1 for
// a number no BIT holds (negative, or wider than 64 bits), its text in
// *refused.
int BitLiteral(const CAny& value, wchar_t (&literal)[kIntegerLength], std::wstring* refused) {
  const int t = value.nGetTypeCode();
  uint64_t number = 0;
  if (t == KSTYPE_BIN || t == KSTYPE_BUFFER || t == KSTYPE_MEMOIMG) {
    std::optional<CAny> binary;
    if (t != KSTYPE_BIN && (binary.emplace(value).__nCastTo(KSTYPE_BIN, nullptr, 0) >= 100)) return 0;
    STManipAUB data{};
    (binary ? *binary : value).nGetManipAUB(&data);
    size_t size = 0;
    const BYTE* bytes = data.pbyGetContenuUtile(&size);
    if (bytes == nullptr) size = 0;
    size_t first = 0;
    while (first < size && bytes[first] == 0) ++first;
    if (size - first > sizeof number) {
      refused->assign(2 * size + 3, L'\0');
      (*refused)[0] = L'0';
      (*refused)[1] = L'x';
      CGVConnectionDescription::s_BinaryToStringHexa(bytes, static_cast<unsigned long>(size), refused->data() + 2);
      refused->resize(2 * size + 2);
      return -1;
    }
    for (size_t i = first; i < size; ++i) number = (number << 8) | bytes[i];
  } else if (t >= KSTYPE_UI1 && t <= KSTYPE_I8) {
    int64_t whole = 0;
    if (t != KSTYPE_UI8 && value.nGetINT_64(&whole) == ANY_OK && whole < 0) {
      wchar_t digits[kIntegerLength];
      const wchar_t* from = IntegerDigits(whole, digits);
      refused->assign(from, static_cast<size_t>(digits + kIntegerLength - from));
      return -1;
    }
    if (value.nGetBitField_64(&number) != ANY_OK) return 0;
  } else {
    return 0;
  }
  const wchar_t* at = UnsignedDigits(number, literal);
  const auto n = static_cast<int>(literal + kIntegerLength - at);
  std::wmemmove(literal, at, static_cast<size_t>(n));
  return n;
}

// The literal of a date or time through the host's text of the value (its
// digits read as the first instant they can name; a month or day 00 reads
// as the first): `literal` gets it ('...', at most 40 characters; for a
// YEAR column the year's four digits alone) and *n its length; NULL is
// written into `out` itself (*n stays 0). 0 for a value that is no date or
// time; 0 with its digits in *refused for a date or time that names no day
// or time of the calendar.
BOOL DateTextLiteral(CGVConnectionDescription* connection, CGVError* error, CTStringConcatAW* out, const CAny* value,
                     bool time, bool year, wchar_t* literal, size_t* length, std::wstring* refused) {
  CAny copy(*value);
  const int t = copy.nGetTypeCode();
  const wchar_t* text = nullptr;
  const int code = copy.__nCastToString(&text, nullptr);
  if (code >= 100) return CastFailed(error, connection, code, t, KSTYPE_DSTRW, kSiteCastDate);
  if (text == nullptr || text[0] == 0) {
    out->AddStrCte(L"NULL", 4);
    return TRUE;
  }
  // The host's date and time texts are digits (a date-time may hold one
  // space); anything else is no date or time and never becomes a literal.
  std::wstring digits;
  for (const wchar_t* p = text; *p != 0; ++p)
    if (*p != L' ') digits += *p;
  if (!AllDigits(digits.c_str())) {
    if (error != nullptr)
      error->AddError(GV_ERRORTYPE_GENERAL, kDebugClassConnection, kSiteBadDate, connection, kUserErrorBadValue);
    return FALSE;
  }
  CXTime instant;
  wchar_t date[16] = L"";
  wchar_t clock[16] = L"";
  const bool zeroDate = digits.compare(0, 8, L"00000000") == 0 && digits.size() >= 8;
  const bool named = time && t != KSTYPE_DATETIME ? instant.bSetKSTimeMin(digits.c_str(), 0)
                                                  : instant.bSetKSDateTimeMin(digits.c_str(), 0);
  // The zero date is the host's empty date, written as the server's.
  if (!named && !zeroDate) {
    *refused = digits;
    return FALSE;
  }
  instant.GetKSDate(date);
  instant.GetKSTime(clock);
  // Each piece is at most as many characters of the host's date or time
  // text as it holds (fewer at its end).
  size_t n = 0;
  auto add = [&](const wchar_t* piece) {
    while (*piece != 0) literal[n++] = *piece++;
  };
  auto digitsOf = [&](const wchar_t* from, size_t most) {
    for (size_t i = 0; i < most && from[i] != 0; ++i) literal[n++] = from[i];
  };
  auto clockOf = [&](const wchar_t* timePart) {  // HHMMSSCCC
    digitsOf(timePart, 2);
    add(L":");
    digitsOf(timePart + 2, 2);
    add(L":");
    digitsOf(timePart + 4, 2);
    add(L".");
    digitsOf(timePart + 6, 3);
  };
  if (year && !time) {
    // A YEAR column takes the year alone, as a number.
    digitsOf(zeroDate ? L"0000" : date, 4);
    literal[n] = 0;
    *length = n;
    return TRUE;
  }
  add(L"'");
  if (time) {
    clockOf(clock);
  } else if (zeroDate) {
    // The zero date (with a time of day for a date-time), as the server
    // writes it.
    add(L"0000-00-00");
    if (t != KSTYPE_DATEW && t != KSTYPE_DATEA) {
      add(L" ");
      clockOf(clock);
    }
  } else {
    digitsOf(date, 4);
    add(L"-");
    digitsOf(date + 4, 2);
    add(L"-");
    digitsOf(date + 6, 2);
    if (t != KSTYPE_DATEW && t != KSTYPE_DATEA) {
      add(L" ");
      clockOf(clock);
    }
  }
  add(L"'");
  literal[n] = 0;
  *length = n;
  return TRUE;
}

}  // namespace

BOOL CGVConnectionDescription::_bDateToString(CGVError* error, CTStringConcatAW* out, const CAny* value,
                                              eGV_ITEMTYPE item, int flag) {
  out->SetStrCte(L"", 0);
  const int t = value->nGetTypeCode();
  const bool time = t == KSTYPE_TIMEW || t == KSTYPE_TIMEA || (t == KSTYPE_DATETIME && item == GV_IT_HEURE);
  const bool year = IsYearColumn(m_piLiteralItem);
  wchar_t literal[64];
  size_t n = 0;
  if (t != KSTYPE_DATETIME || time || year || !DateTimeLiteral(*value, literal, &n)) {
    n = 0;
    std::wstring refused;
    if (!DateTextLiteral(this, error, out, value, time, year, literal, &n, &refused))
      return refused.empty() ? FALSE : _bRefuseLiteral(error, kUserErrorNoCalendarValue, refused.c_str());
    if (n == 0) return TRUE;
    if (year && !time) {
      // A YEAR holds 1901 to 2155 and 0000; the server reads the years 1
      // to 99 as 2001-2069 and 1970-1999, and stores others as 0000 (or
      // refuses them).
      const int number = (literal[0] - L'0') * 1000 + (literal[1] - L'0') * 100 + (literal[2] - L'0') * 10 +
                         (literal[3] - L'0');
      if (number != 0 && (number < 1901 || number > 2155)) return _bRefuseLiteral(error, kUserErrorOutOfRange, literal);
      out->Add(literal, static_cast<long>(n));
      return TRUE;
    }
  }
  const bool odbc = _bOdbcDateForm(flag);
  if (odbc) {
    const wchar_t* open = time ? L"{t " : (t == KSTYPE_DATEW || t == KSTYPE_DATEA) ? L"{d " : L"{ts ";
    out->AddStrCte(open, static_cast<long>(std::wcslen(open)));
  }
  out->Add(literal, static_cast<long>(n));
  if (odbc) out->AddStrCte(L"}", 1);
  return TRUE;
}

BOOL CGVConnectionDescription::bConvertValueToString(CGVError* error, CTStringConcatAW* out, const CAny* value,
                                                     eGV_ITEMTYPE item, eGV_ITEMTYPE item2, int flag, int) {
  return _bValueToString(error, out, value, item, item2, flag, true);
}

BOOL CGVConnectionDescription::_bValueToString(CGVError* error, CTStringConcatAW* out, const CAny* value,
                                               eGV_ITEMTYPE item, eGV_ITEMTYPE item2, int flag,
                                               bool emptyBinaryIsNull) {
  out->SetStrCte(L"", 0);
  if (value->bIsNull()) {
    out->AddStrCte(L"NULL", 4);
    return TRUE;
  }
  // The value is read where it stands; a copy is made only for what changes
  // it (a cast, a text of another form, the host's text of a number).
  if (g_bIsBitColumn(m_piLiteralItem)) {
    wchar_t bits[kIntegerLength];
    std::wstring refused;
    const int n = BitLiteral(*value, bits, &refused);
    if (n < 0) return _bRefuseLiteral(error, kUserErrorOutOfRange, refused.c_str());
    if (n > 0) {
      out->Add(bits, n);
      return TRUE;
    }
  }
  std::optional<CAny> copy;
  const CAny* v = value;
  const auto own = [&]() -> CAny* {
    if (!copy) {
      copy.emplace(*value);
      v = &*copy;
    }
    return &*copy;
  };
  if (item != GV_IT_EMPTY && !CastLeavesAsIs(value->nGetTypeCode(), ConverteItemToKSType(item))) {
    // A value whose cast fails is never written as it was.
    if (!bCastCAnyIntoDBType(error, own(), item, item2, 1)) return FALSE;
  }
  const int t = v->nGetTypeCode();
  if (t == KSTYPE_DUREE) {
    // A TIME column takes the server's TIME text: the duration's own digits
    // (days, hours, minutes, seconds, milliseconds) read as a number are
    // another time. A column declared otherwise (the BIGINT the driver
    // creates for a duration) keeps those digits, as it stores them.
    const wchar_t* declared = DeclaredType(m_piLiteralItem);
    if (declared == nullptr || DeclaredAs(declared, L"time")) {
      int64_t milliseconds = DurationMilliseconds(*v);
      // The open ends of a search's range are the first and last TIME.
      if (milliseconds == std::numeric_limits<int64_t>::min()) milliseconds = -kTimeMost;
      if (milliseconds == std::numeric_limits<int64_t>::max()) milliseconds = kTimeMost;
      wchar_t text[kDurationLiteralMost];
      const size_t n = DurationLiteral(milliseconds, text);
      // The server would store a longer duration as the TIME's limit.
      if (milliseconds < -kTimeMost || milliseconds > kTimeMost) {
        text[n] = 0;
        return _bRefuseLiteral(error, kUserErrorOutOfRange, text);
      }
      out->Add(text, static_cast<long>(n));
      return TRUE;
    }
  }
  switch (t) {
    case KSTYPE_VIDE:
      out->AddStrCte(L"NULL", 4);
      return TRUE;
    case KSTYPE_BOOL: {
      int truth = 0;
      v->nGetINT(&truth);
      return _bBoolToString(error, out, truth);
    }
    case KSTYPE_DATEW:
    case KSTYPE_TIMEW:
    case KSTYPE_DATETIME:
    case KSTYPE_DATEA:
    case KSTYPE_TIMEA:
      return _bDateToString(error, out, v, item, flag);
    case KSTYPE_DSTRW:
    case KSTYPE_CARA:
    case KSTYPE_PSTRA:
    case KSTYPE_DSTRA:
    case KSTYPE_BIN:
    case KSTYPE_BUFFER:
    case KSTYPE_MEMOIMG:
    case KSTYPE_CARW:
    case KSTYPE_PSTRW: {
      // Every text becomes a dynamic string of its width, every binary a
      // binary buffer; their bytes go to the escaping.
      const bool wide = t == KSTYPE_DSTRW || t == KSTYPE_CARW || t == KSTYPE_PSTRW;
      const bool binary = t == KSTYPE_BIN || t == KSTYPE_BUFFER || t == KSTYPE_MEMOIMG;
      const uint16_t target = binary ? KSTYPE_BIN : wide ? KSTYPE_DSTRW : KSTYPE_DSTRA;
      if (t != target) {
        const int code = own()->__nCastTo(target, nullptr, 0);
        if (code >= 100) return CastFailed(error, this, code, t, target, kSiteCast);
      }
      STManipAUB data{};
      v->nGetManipAUB(&data);
      // A parameter's binary without bytes is NULL, a record's the empty
      // binary; an empty text is the empty literal.
      if (data.m_pData == nullptr && binary && emptyBinaryIsNull) {
        out->AddStrCte(L"NULL", 4);
        return TRUE;
      }
      size_t size = 0;
      const BYTE* bytes = data.pbyGetContenuUtile(&size);
      // A BINARY column holds a shorter value padded with zero bytes to its
      // width, and compares the bytes as given: the value is that padded
      // one.
      const size_t width = binary ? g_nFixedBinaryWidth(m_piLiteralItem) : 0;
      if (size < width) {
        std::string padded(width, '\0');
        if (bytes != nullptr && size != 0) std::memcpy(padded.data(), bytes, size);
        return _bEscapeString(error, out, target, reinterpret_cast<const unsigned char*>(padded.data()),
                              static_cast<unsigned long>(width));
      }
      return _bEscapeString(error, out, target, bytes, static_cast<unsigned long>(size));
    }
    default: {
      int64_t whole = 0;
      if (v->nGetINT_64(&whole) == ANY_OK) {
        // An integer of 64 bits at most: its decimal digits.
        wchar_t digits[kIntegerLength];
        const wchar_t* first = IntegerDigits(whole, digits);
        out->Add(first, static_cast<long>(digits + kIntegerLength - first));
        return TRUE;
      }
      wchar_t exact[kExactNumberLength];
      const long n = ExactNumberLiteral(*v, exact);
      if (n > 0) {
        out->Add(exact, n);
        return TRUE;
      }
      // A real compared with or written to a DECIMAL column that holds it
      // whole is its exact expansion, a decimal literal: the server stores
      // those very digits and compares the column with them as decimals,
      // through the column's index or not (the host's text of a real can
      // have an exponent, a real literal, which the server compares as a
      // real without the index and as a decimal of its own digits through
      // it).
      double real = 0;
      std::wstring expansion;
      if ((t == KSTYPE_R4 || t == KSTYPE_R8) && v->nGetREAL(&real) == ANY_OK &&
          RealExpansion(real, g_nDecimalScale(m_piLiteralItem), &expansion)) {
        out->Add(expansion.c_str(), static_cast<long>(expansion.size()));
        return TRUE;
      }
      // A 4-byte real of a column's 4-byte real item (a FLOAT's) is the
      // float's own value, every digit its double needs: its fewest digits
      // (0.1) are another number, which the server's comparison of the
      // column takes as unequal to the float, and which for the largest
      // float (3.4028235e38) is past the column's range.
      if (t == KSTYPE_R4 && m_piLiteralItem != nullptr && m_piLiteralItem->eGVGetItemType() == GV_IT_R4 &&
          v->nGetREAL(&real) == ANY_OK && std::isfinite(real)) {
        char digits[32];
        const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, real);
        if (end.ec == std::errc()) {
          wchar_t wide[sizeof digits];
          const auto n = static_cast<long>(end.ptr - digits);
          std::copy(digits, end.ptr, wide);
          out->Add(wide, n);
          return TRUE;
        }
      }
      CXYString<wchar_t> text;
      const int code = own()->__nFillString(&text, nullptr);
      if (code >= 100) return CastFailed(error, this, code, t, KSTYPE_DSTRW, kSiteCast);
      std::wstring number = text.pszGet() != nullptr ? text.pszGet() : L"";
      if (t >= KSTYPE_CY && t <= KSTYPE_DECIMAL)
        for (wchar_t& c : number)
          if (c == L',') c = L'.';
      out->Add(number.c_str(), static_cast<long>(number.size()));
      return TRUE;
    }
  }
}

// The item or parameter number of the literal being written, for as long
// as it is written (whatever leaves it).
struct CGVConnectionDescription::SLiteralOf {
  SLiteralOf(CGVConnectionDescription* connection, IGVItemDescription* item, unsigned parameter)
      : connection(connection), outerItem(connection->m_piLiteralItem), outerParameter(connection->m_nLiteralParameter) {
    connection->m_piLiteralItem = item;
    connection->m_nLiteralParameter = parameter;
  }
  // A literal written inside another gives the outer one its names back.
  ~SLiteralOf() {
    connection->m_piLiteralItem = outerItem;
    connection->m_nLiteralParameter = outerParameter;
  }
  SLiteralOf(const SLiteralOf&) = delete;
  SLiteralOf& operator=(const SLiteralOf&) = delete;
  CGVConnectionDescription* connection;
  IGVItemDescription* outerItem;
  unsigned outerParameter;
};

BOOL CGVConnectionDescription::bConvertItemValueToString(CGVError* error, CTStringConcatAW* out, const CAny* value,
                                                         IGVItemDescription* item, eGV_ITEMTYPE itemType,
                                                         eGV_ITEMTYPE itemType2, int flag) {
  const SLiteralOf of(this, item, 0);
  // A column's value is a record's (written, or sought along the column):
  // its binary without bytes is the empty binary, not NULL.
  return _bValueToString(error, out, value, itemType, itemType2, flag, false);
}

BOOL CGVConnectionDescription::bConvertParameterValueToString(CGVError* error, CTStringConcatAW* out,
                                                              const CAny* value, unsigned number,
                                                              eGV_ITEMTYPE itemType, eGV_ITEMTYPE itemType2) {
  const SLiteralOf of(this, nullptr, number);
  return bConvertValueToString(error, out, value, itemType, itemType2, 0, 0);
}

BOOL CGVConnectionDescription::_bRefuseLiteral(CGVError* error, unsigned userError, const wchar_t* digits) {
  if (error == nullptr) return FALSE;
  if (m_nLiteralParameter != 0) {
    if (userError == kUserErrorNoCalendarValue) {
      error->AddError(GV_ERRORTYPE_GENERAL, kDebugClassConnection, kSiteBadDate, this, kUserErrorNoCalendarParameter,
                      m_nLiteralParameter, digits);
    } else {
      // The parameter's number stands where an item's name would.
      const std::wstring number = std::to_wstring(m_nLiteralParameter);
      error->AddError(GV_ERRORTYPE_GENERAL, kDebugClassConnection, kSiteBadDate, this, userError, number.c_str(),
                      digits);
    }
    return FALSE;
  }
  const wchar_t* name = m_piLiteralItem != nullptr ? m_piLiteralItem->pszGetName() : nullptr;
  error->AddError(GV_ERRORTYPE_GENERAL, kDebugClassConnection, kSiteBadDate, this, userError,
                  name != nullptr ? name : L"", digits);
  if (m_piLiteralItem != nullptr) error->SetInfoNames(m_piLiteralItem->pszGetSourceName(), name);
  return FALSE;
}

bool CGVConnectionDescription::_bOdbcDateForm(int flag) const {
  return m_eDataSource == kDialectOdbcAlways || (m_eDataSource == kDialectOdbcUnlessFlag && flag == 0);
}

size_t CGVConnectionDescription::nPlainLiteral(const CAny* value, eGV_ITEMTYPE item, int flag,
                                              wchar_t (&out)[kPlainLiteralMost]) const {
  static_assert(kPlainLiteralMost >= kExactNumberLength && kPlainLiteralMost >= kIntegerLength &&
                kPlainLiteralMost >= 26);
  // The same steps as bConvertValueToString, for the values no slot writes
  // (or, for a date-time, that _bDateToString writes from its fields).
  const int t = value->nGetTypeCode();
  const bool null = value->bIsNull();
  if (!null && item != GV_IT_EMPTY && !CastLeavesAsIs(t, ConverteItemToKSType(item))) return 0;
  if (null || t == KSTYPE_VIDE) {
    std::wmemcpy(out, L"NULL", 4);
    return 4;
  }
  if (t == KSTYPE_DATETIME) {
    size_t n = 0;
    if (item == GV_IT_HEURE || _bOdbcDateForm(flag) || !DateTimeLiteral(*value, out, &n)) return 0;
    return n;
  }
  // The numbers (from KSTYPE_UI1 to KSTYPE_DECIMAL) are written by the
  // general path's last step; every other type is left to it.
  if (t < KSTYPE_UI1 || t > KSTYPE_DECIMAL) return 0;
  int64_t whole = 0;
  if (value->nGetINT_64(&whole) == ANY_OK) {
    wchar_t digits[kIntegerLength];
    const wchar_t* first = IntegerDigits(whole, digits);
    const auto n = static_cast<size_t>(digits + kIntegerLength - first);
    std::wmemcpy(out, first, n);
    return n;
  }
  wchar_t exact[kExactNumberLength];
  const long n = ExactNumberLiteral(*value, exact);
  if (n <= 0) return 0;
  std::wmemcpy(out, exact, static_cast<size_t>(n));
  return static_cast<size_t>(n);
}

bool CGVConnectionDescription::bAppendTextLiteral(const CAny* value, eGV_ITEMTYPE item, std::wstring* out) {
  // The same steps as bConvertValueToString up to the escaping of a wide
  // text's bytes.
  const int t = value->nGetTypeCode();
  if (t != KSTYPE_DSTRW || value->bIsNull() ||
      (item != GV_IT_EMPTY && !CastLeavesAsIs(t, ConverteItemToKSType(item))))
    return false;
  STManipAUB data{};
  value->nGetManipAUB(&data);
  size_t size = 0;
  const BYTE* bytes = data.pbyGetContenuUtile(&size);
  if (bytes == nullptr || size == 0) return false;
  return _bAppendWideTextLiteral(reinterpret_cast<const wchar_t*>(bytes), size / sizeof(wchar_t), out);
}

bool CGVConnectionDescription::_bAppendWideTextLiteral(const wchar_t*, size_t, std::wstring*) { return false; }

BOOL CGVConnectionDescription::_bBoolToString(CGVError*, CTStringConcatAW* out, int value) {
  out->SetStrCte(value ? L"1" : L"0", 1);
  return TRUE;
}

BOOL CGVConnectionDescription::_bEscapeString(CGVError*, CTStringConcatAW* out, unsigned short hostType,
                                              const unsigned char* data, unsigned long size) {
  out->SetStrCte(L"", 0);
  if (size == 0 || data == nullptr) {
    out->AddStrCte(L"''", 2);
    return TRUE;
  }
  std::wstring text;
  if (hostType == KSTYPE_DSTRW || hostType == 20 || hostType == 81 || hostType == KSTYPE_PSTRW) {
    const auto* wide = reinterpret_cast<const wchar_t*>(data);
    size_t n = size / sizeof(wchar_t);
    while (n > 0 && wide[n - 1] == 0) --n;
    text.assign(wide, n);
    const bool national = m_eDataSource == kDialectNationalQuote1 || m_eDataSource == kDialectNationalQuote2;
    out->AddStrCte(national ? L"N'" : L"'", national ? 2 : 1);
  } else {
    const char* bytes = reinterpret_cast<const char*>(data);
    CTString wide;
    wide.SetANSIEx(bytes, static_cast<int>(strnlen(bytes, size)), static_cast<unsigned>(m_nHostCodePage));
    text = wide.pszGet();
    out->AddStrCte(L"'", 1);
  }
  std::wstring doubled;
  for (wchar_t c : text) {
    if (c == L'\'') doubled += L'\'';
    doubled += c;
  }
  doubled += L'\'';
  out->Add(doubled.c_str(), static_cast<long>(doubled.size()));
  return TRUE;
}

BOOL CGVConnectionDescription::bConvertExpressionToString(CGVError*, CTStringConcatAW* out,
                                                          const wchar_t* expression, IGVItemDescription* item,
                                                          IGVItemDescription*) {
  out->SetStrCte(L"", 0);
  const wchar_t* column = expression != nullptr ? expression : L"";
  const long length = static_cast<long>(std::wcslen(column));
  auto add = [&](const wchar_t* text) { out->AddStrCte(text, static_cast<long>(std::wcslen(text))); };
  const int type = item != nullptr ? item->eGVGetItemType() : 0;
  const int size = item != nullptr ? item->nGetItemSize() : 0;
  if (type == GV_IT_DATE8) {
    add(L"DATE_FORMAT(");
    out->Add(column, length);
    add(L",'%Y%m%d')");
    return TRUE;
  }
  if (type == GV_IT_DATETIME) {
    add(L"SUBSTR(DATE_FORMAT(");
    out->Add(column, length);
    add(L",'%Y%m%d%H%i%S%f'), 1, 17)");
    return TRUE;
  }
  if (type == GV_IT_HEURE && size >= 5 && size <= 10) {
    // A time item of size n holds n - 1 digits: HHMM, then seconds, then
    // milliseconds.
    const bool whole = size == 5 || size == 7;
    if (!whole) add(L"SUBSTR(");
    add(L"TIME_FORMAT(");
    out->Add(column, length);
    add(size == 5 ? L",'%H%i')" : size <= 7 ? L",'%H%i%S')" : L",'%H%i%S%f')");
    if (!whole) {
      add(L", 1, ");
      out->AddNumber(static_cast<long>(size - 1), 0);
      add(L")");
    }
    return TRUE;
  }
  out->Add(column, length);
  return FALSE;
}

// ---- Partial times ----

namespace {

constexpr int kSitePartialTime = 12;
constexpr size_t kPartialTimeDigits = 9;

}  // namespace

BOOL CGVConnectionDescription::s_bTimeToStringIncomplete(CGVError* error, CTStringConcatAW* out, const wchar_t* text,
                                                         const wchar_t* separator) {
  out->SetStrCte(L"", 0);
  if (text == nullptr) return TRUE;
  const size_t length = std::wcslen(text);
  if (length > kPartialTimeDigits || !AllDigits(text)) {
    if (error != nullptr)
      error->AddError(GV_ERRORTYPE_GENERAL, kUserErrorBadValue, kDebugClassConnection, kSitePartialTime, nullptr);
    return FALSE;
  }
  // Hours, minutes and seconds take two digits each, the fraction the rest.
  for (size_t start = 0, piece = 0; start < length; ++piece) {
    const size_t n = piece < 3 ? std::min<size_t>(2, length - start) : length - start;
    if (piece == 1 || piece == 2) out->AddStrCte(L":", 1);
    if (piece == 3 && separator != nullptr) out->AddStrCte(separator, static_cast<long>(std::wcslen(separator)));
    out->Add(text + start, static_cast<long>(n));
    start += n;
  }
  return TRUE;
}

void CGVConnectionDescription::s_DateStandardise(CTString* text) {
  std::wstring kept;
  for (const wchar_t* p = text->pszGet(); *p != 0; ++p)
    if (std::wcschr(L":- /.", *p) == nullptr) kept += *p;
  text->Set(kept.c_str());
}

// ---- Hexadecimal ----

namespace {

// The value of a hexadecimal digit of either case; -1 for anything else.
int HexDigitValue(unsigned c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

template <typename T>
void BinaryToHexa(const unsigned char* data, unsigned long n, T* out) {
  static const char kDigits[] = "0123456789ABCDEF";
  if (data == nullptr) n = 0;
  for (unsigned long i = 0; i < n; ++i) {
    out[2 * i] = static_cast<T>(kDigits[data[i] >> 4]);
    out[2 * i + 1] = static_cast<T>(kDigits[data[i] & 0xF]);
  }
  out[2 * n] = 0;
}

template <typename T>
void HexaToBinary(const T* text, unsigned char* out, unsigned long size) {
  if (size > 0) std::memset(out, 0, size);
  if (text == nullptr) return;
  using Unsigned = std::make_unsigned_t<T>;
  for (unsigned long i = 0; i < size; ++i) {
    // The second digit is read only after the first one, so the text's
    // terminator is never passed.
    const int high = HexDigitValue(static_cast<Unsigned>(text[2 * i]));
    if (high < 0) return;
    const int low = HexDigitValue(static_cast<Unsigned>(text[2 * i + 1]));
    if (low < 0) return;
    out[i] = static_cast<unsigned char>((high << 4) | low);
  }
}

}  // namespace

void CGVConnectionDescription::s_BinaryToStringHexa(const unsigned char* data, unsigned long n, wchar_t* out) {
  BinaryToHexa(data, n, out);
}

void CGVConnectionDescription::s_BinaryToStringHexa(const unsigned char* data, unsigned long n, char* out) {
  BinaryToHexa(data, n, out);
}

BOOL CGVConnectionDescription::s_bBinaryToStringHexa(CGVError* error, const unsigned char* data, unsigned long n,
                                                     CTStringConcatAW* out) {
  if (data == nullptr) n = 0;
  // Two digits per byte and a terminator must fit in memory at all, and the
  // digits' count in a long (32 bits on Windows).
  constexpr std::size_t kMostBytes = std::min<std::size_t>((SIZE_MAX / sizeof(wchar_t) - 1) / 2, LONG_MAX / 2);
  std::unique_ptr<wchar_t[]> digits(n <= kMostBytes ? new (std::nothrow) wchar_t[2 * std::size_t{n} + 1] : nullptr);
  if (digits == nullptr) {
    CGVDriver::g_SetErrorNoMemory(error);
    return FALSE;
  }
  s_BinaryToStringHexa(data, n, digits.get());
  out->Add(digits.get(), static_cast<long>(2 * n));
  return TRUE;
}

void CGVConnectionDescription::s_StringHexaToBinary(const wchar_t* text, unsigned char* out, unsigned long size) {
  HexaToBinary(text, out, size);
}

void CGVConnectionDescription::s_StringHexaToBinary(const char* text, unsigned char* out, unsigned long size) {
  HexaToBinary(text, out, size);
}

// ---- Identifiers ----

std::vector<size_t> CGVConnectionDescription::_SplitDots(const wchar_t* name, size_t most) const {
  std::vector<size_t> dots;
  for (const wchar_t* p = name; *p != 0 && dots.size() < most;) {
    const size_t quoted = _nQuotedLength(p);
    if (quoted > 0) {
      p += quoted;
      continue;
    }
    if (*p == L'.') dots.push_back(static_cast<size_t>(p - name));
    ++p;
  }
  return dots;
}

void CGVConnectionDescription::UnFormatItemName(const wchar_t* name, CTString* out) const {
  if (name == nullptr) name = L"";
  const size_t length = _nQuotedLength(name);
  if (length == 0 || name[length] != 0) {
    out->Set(name);
    return;
  }
  const wchar_t* close = m_clCloseQuote.pszGet();
  const size_t closeLength = m_clCloseQuote.nTaille();
  const size_t end = length - closeLength;
  std::wstring inner;
  for (size_t i = m_clOpenQuote.nTaille(); i < end;) {
    // A closing quote inside stands doubled.
    if (std::wcsncmp(name + i, close, closeLength) == 0) {
      inner.append(close, closeLength);
      i += 2 * closeLength;
    } else {
      inner.push_back(name[i++]);
    }
  }
  out->Set(inner.c_str());
}

BOOL CGVConnectionDescription::bExtractOwner(const wchar_t* owner, const wchar_t* name, CTString* outOwner,
                                             CTString* outName) const {
  if (name == nullptr) name = L"";
  if (owner != nullptr && owner[0] != 0) {
    outOwner->Set(owner);
    outName->Set(name);
    return TRUE;
  }
  const std::vector<size_t> dots = _SplitDots(name, 1);
  if (dots.empty()) {
    outOwner->Vide();
    outName->Set(name);
    return TRUE;
  }
  outOwner->Set(name, static_cast<unsigned long>(dots[0]));
  outName->Set(name + dots[0] + 1);
  return TRUE;
}

void CGVConnectionDescription::DecomposeTableName(CTString* a, CTString* b, CTString* c, const wchar_t* name) const {
  if (name == nullptr) name = L"";
  const std::vector<size_t> dots = _SplitDots(name, 2);
  const std::wstring_view whole(name);
  auto put = [](CTString* out, std::wstring_view part) {
    const size_t first = part.find_first_not_of(L" \t");
    if (first == std::wstring_view::npos) {
      out->Vide();
      return;
    }
    out->Set(part.data() + first, static_cast<unsigned long>(part.find_last_not_of(L" \t") - first + 1));
  };
  put(a, L"");
  put(b, L"");
  size_t start = 0;
  if (dots.size() == 2) {
    put(a, whole.substr(0, dots[0]));
    start = dots[0] + 1;
  }
  if (!dots.empty()) put(b, whole.substr(start, dots.back() - start));
  put(c, whole.substr(dots.empty() ? 0 : dots.back() + 1));
}
