#include "ItemValues.h"

#include <ov/GVItemType.h>
#include <ov/IGVItemDescription.h>
#include <ovhost/HostVm.h>

#include <cerrno>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <vector>

#include "HostCommandLine.h"
#include "TablePrinter.h"
#include "runtime/CodePageMaps.h"
#include "runtime/GestionMultilangue.h"
#include "runtime/STRCodePage.h"
#include "runtime/xEmulUnicode.h"

namespace ovhost::cli {

namespace {

// The host's character set that the driver reads as the Western one.
constexpr int kCharsetOem = 127;

bool SignedInteger(int type) {
  return type == GV_IT_I1 || type == GV_IT_I2 || type == GV_IT_I4 || type == GV_IT_I8 || type == GV_IT_IDAUTO ||
         type == GV_IT_IDAUTO4;
}
bool UnsignedInteger(int type) {
  return type == GV_IT_UI1 || type == GV_IT_UI2 || type == GV_IT_UI4 || type == GV_IT_UI8;
}

// The text in `codePage`; false when a character has no bytes there (none
// is replaced on the way).
bool ToCodePage(const std::wstring& text, int codePage, std::string* bytes) {
  const int n = static_cast<int>(text.size());
  const auto page = static_cast<UINT>(codePage);
  if (!bAnsiCompatible(text.c_str(), n, page)) return false;
  const int count = n > 0 ? WideCharToMultiByte(page, 0, text.c_str(), n, nullptr, 0, nullptr, nullptr) : 0;
  bytes->assign(static_cast<size_t>(count), '\0');
  return count == 0 || WideCharToMultiByte(page, 0, text.c_str(), n, bytes->data(), count, nullptr, nullptr) == count;
}

// The element's bytes without the zeros that pad it.
std::string Unpadded(const std::string& element) {
  size_t end = element.size();
  while (end > 0 && element[end - 1] == '\0') --end;
  return element.substr(0, end);
}

bool Leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `count` decimal digits of text at `at` into *number.
bool Digits(const std::wstring& text, size_t at, size_t count, int* number) {
  if (at + count > text.size()) return false;
  *number = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < L'0' || text[i] > L'9') return false;
    *number = *number * 10 + (text[i] - L'0');
  }
  return true;
}

// A little-endian two's-complement count of 10^-scale as decimal text with
// `shown` decimals (zeros past them dropped, none added past `scale`).
std::wstring ScaledText(std::string bytes, int scale, int shown) {
  const bool negative = !bytes.empty() && (static_cast<unsigned char>(bytes.back()) & 0x80) != 0;
  if (negative) {
    unsigned carry = 1;
    for (char& b : bytes) {
      const unsigned v = (static_cast<unsigned char>(b) ^ 0xFFu) + carry;
      b = static_cast<char>(v & 0xFF);
      carry = v >> 8;
    }
  }
  std::wstring digits;
  for (bool zero = false; !zero;) {
    unsigned remainder = 0;
    zero = true;
    for (size_t i = bytes.size(); i-- > 0;) {
      const unsigned v = remainder << 8 | static_cast<unsigned char>(bytes[i]);
      bytes[i] = static_cast<char>(v / 10);
      remainder = v % 10;
      zero = zero && bytes[i] == 0;
    }
    digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + remainder));
  }
  const auto decimals = static_cast<size_t>(scale > 0 ? scale : 0);
  while (digits.size() <= decimals) digits.insert(digits.begin(), L'0');
  std::wstring integer = digits.substr(0, digits.size() - decimals);
  std::wstring fraction = digits.substr(digits.size() - decimals);
  while (fraction.size() > static_cast<size_t>(shown > 0 ? shown : 0) && fraction.back() == L'0')
    fraction.pop_back();
  const bool isZero = integer.find_first_not_of(L'0') == std::wstring::npos &&
                      fraction.find_first_not_of(L'0') == std::wstring::npos;
  return (negative && !isZero ? L"-" : L"") + integer + (fraction.empty() ? L"" : L"." + fraction);
}

// [-]digits[.digits] as the little-endian two's-complement count of
// 10^-scale in `size` bytes; false when the text is no such number, has
// more than `integerDigits` digits before the point (0: no bound) or more
// than `decimals` after it, or does not fit.
bool ScaledBytes(const std::wstring& text, int integerDigits, int decimals, int scale, size_t size,
                 std::string* bytes) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == L'-';
  if (negative) ++i;
  const size_t integerFrom = i;
  while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') ++i;
  const size_t integerEnd = i;
  size_t fractionFrom = i, fractionEnd = i;
  if (i < text.size() && text[i] == L'.') {
    fractionFrom = ++i;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') ++i;
    fractionEnd = i;
  }
  if (i != text.size() || integerEnd == integerFrom ||
      (fractionFrom != integerEnd && fractionEnd == fractionFrom))
    return false;
  size_t significant = integerFrom;
  while (significant < integerEnd && text[significant] == L'0') ++significant;
  if (integerDigits > 0 && integerEnd - significant > static_cast<size_t>(integerDigits)) return false;
  if (fractionEnd - fractionFrom > static_cast<size_t>(decimals < scale ? decimals : scale)) return false;
  // The magnitude, one byte wider than the element to see an overflow.
  std::vector<unsigned> number(size + 1, 0);
  auto add = [&number](unsigned digit) {
    unsigned carry = digit;
    for (unsigned& b : number) {
      const unsigned v = b * 10 + carry;
      b = v & 0xFF;
      carry = v >> 8;
    }
    return carry == 0;
  };
  for (size_t k = significant; k < integerEnd; ++k)
    if (!add(static_cast<unsigned>(text[k] - L'0'))) return false;
  for (size_t k = fractionFrom; k < fractionEnd; ++k)
    if (!add(static_cast<unsigned>(text[k] - L'0'))) return false;
  for (size_t k = fractionEnd - fractionFrom; k < static_cast<size_t>(scale); ++k)
    if (!add(0)) return false;
  // At most 2^(8 size - 1) - 1, or 2^(8 size - 1) below zero.
  if (size == 0 || number[size] != 0) return false;
  const bool top = (number[size - 1] & 0x80) != 0;
  if (top) {
    bool rest = (number[size - 1] & 0x7F) != 0;
    for (size_t k = 0; k + 1 < size; ++k) rest = rest || number[k] != 0;
    if (!negative || rest) return false;
  }
  if (negative) {
    unsigned carry = 1;
    for (size_t k = 0; k < size; ++k) {
      const unsigned v = (number[k] ^ 0xFFu) + carry;
      number[k] = v & 0xFF;
      carry = v >> 8;
    }
  }
  bytes->clear();
  for (size_t k = 0; k < size; ++k) *bytes += static_cast<char>(number[k]);
  return true;
}

// The milliseconds' digits shown with `decimals` digits: all three when the
// column has none and the value has some, zeros past the third.
std::wstring Fraction(int milliseconds, int decimals) {
  if (decimals <= 0 && milliseconds == 0) return L"";
  wchar_t text[8];
  std::swprintf(text, 8, L".%03d", milliseconds);
  std::wstring fraction = text;
  if (decimals <= 0) return fraction;
  if (decimals < 3) {
    // Digits past the column's decimals are shown when they are not zero.
    while (fraction.size() > static_cast<size_t>(decimals) + 1 && fraction.back() == L'0')
      fraction.pop_back();
  }
  while (fraction.size() < static_cast<size_t>(decimals) + 1) fraction += L'0';
  return fraction;
}

// The most a TIME column holds, 838:59:59.999, in milliseconds.
constexpr int64_t kMostDuration = ((838LL * 60 + 59) * 60 + 59) * 1000 + 999;

std::string TooLong(IGVItemDescription* item, size_t length, size_t holds, const char* unit) {
  return "the value of " + std::string(Narrow(item->pszGetName())) + " is " + std::to_string(length) + " " + unit +
         " long, the item holds " + std::to_string(holds);
}


// `text` with zeros before it up to `width` characters (a ZEROFILL column's
// display width).
std::wstring ZeroFilled(const std::wstring& text, int width) {
  const auto wanted = static_cast<size_t>(width > 0 ? width : 0);
  return text.size() < wanted ? std::wstring(wanted - text.size(), L'0') + text : text;
}

// The server's text of a FLOAT or DOUBLE: at most 6 significant digits for
// a FLOAT, as the server prints it, unless those read back as another
// float (1.2345678 prints as 1.23457, 16777216 as 16777200): then the
// fewest digits that read back as the same float; the fewest that read
// back as the same double for a DOUBLE; positional from 1e-15 to below
// 1e15 (or while a digit stands after the point), else in exponent form
// (`1e20`, `1.7976931348623157e308`, `5e-324`); a FLOAT(m,d) or DOUBLE(m,d)
// with its d decimals. A DECIMAL that the item holds as a real (one wider
// than 38 digits) prints as the server prints the column: positional, with
// the column's decimals, its digits those of the real (the fewest that read
// back as it) and zeros after them.
std::wstring RealText(double value, bool single, const ColumnForm& column) {
  char buffer[400];
  if (column.fixed) {
    std::snprintf(buffer, sizeof buffer, "%.*f", column.decimals, value);
    return std::wstring(buffer, buffer + std::strlen(buffer));
  }
  const bool decimal = column.digits > 0;
  if (value == 0)
    return decimal && column.decimals > 0 ? L"0." + std::wstring(static_cast<size_t>(column.decimals), L'0') : L"0";
  // The significant digits and the exponent, from d.ddde±x.
  size_t length =
      single ? static_cast<size_t>(std::snprintf(buffer, sizeof buffer, "%.*e", FLT_DIG - 1, value))
             : static_cast<size_t>(
                   std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr -
                   buffer);
  if (single) {
    float printed = 0;
    const std::from_chars_result read = std::from_chars(buffer, buffer + length, printed);
    if (read.ec != std::errc() || static_cast<double>(printed) != value)
      length = static_cast<size_t>(std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value),
                                                 std::chars_format::scientific)
                                       .ptr -
                                   buffer);
  }
  const std::string text(buffer, length);
  const size_t e = text.find('e');
  std::string digits;
  for (size_t i = 0; i < e; ++i)
    if (text[i] >= '0' && text[i] <= '9') digits += text[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int point = std::atoi(text.c_str() + e + 1) + 1;  // digits before the point
  const int count = static_cast<int>(digits.size());
  std::string shown = value < 0 ? "-" : "";
  if (decimal || (point >= -14 && (point <= 15 || count > point))) {
    if (point <= 0)
      shown += "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    else if (point < count)
      shown += digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
    else
      shown += digits + std::string(static_cast<size_t>(point - count), '0');
    if (decimal && column.decimals > 0) {
      const size_t dot = shown.find('.');
      const size_t decimals = dot == std::string::npos ? 0 : shown.size() - dot - 1;
      if (dot == std::string::npos) shown += '.';
      if (decimals < static_cast<size_t>(column.decimals))
        shown += std::string(static_cast<size_t>(column.decimals) - decimals, '0');
    }
  } else {
    shown += digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "") + "e" + std::to_string(point - 1);
  }
  return std::wstring(shown.begin(), shown.end());
}

// A FLOAT or DOUBLE written as the server prints it: [-]digits[.digits]
// with an exponent ([eE][-+]digits) unless the column keeps fixed decimals,
// then with at most its decimals and digits; false for any other text, and
// for a number the type cannot hold (a FLOAT past 3.4e38).
bool RealBytes(const std::wstring& value, bool single, const ColumnForm& column, std::string* bytes) {
  size_t i = value.size() > 0 && value[0] == L'-' ? 1 : 0;
  const size_t from = i;
  while (i < value.size() && value[i] >= L'0' && value[i] <= L'9') ++i;
  size_t integers = i - from, decimals = 0;
  if (i < value.size() && value[i] == L'.') {
    const size_t start = ++i;
    while (i < value.size() && value[i] >= L'0' && value[i] <= L'9') ++i;
    decimals = i - start;
    if (decimals == 0) return false;
  }
  if (integers == 0) return false;
  if (i < value.size() && (value[i] == L'e' || value[i] == L'E') && !column.fixed) {
    ++i;
    if (i < value.size() && (value[i] == L'-' || value[i] == L'+')) ++i;
    const size_t start = i;
    while (i < value.size() && value[i] >= L'0' && value[i] <= L'9') ++i;
    if (i == start) return false;
  }
  if (i != value.size()) return false;
  if (column.fixed) {
    size_t significant = from;
    while (significant < from + integers && value[significant] == L'0') ++significant;
    if (decimals > static_cast<size_t>(column.decimals) ||
        from + integers - significant > static_cast<size_t>(column.digits - column.decimals))
      return false;
  }
  const std::string narrow(value.begin(), value.end());
  double number = 0;
  const std::from_chars_result read = std::from_chars(narrow.data(), narrow.data() + narrow.size(), number);
  if (read.ec != std::errc() || !std::isfinite(number)) return false;
  if (single) {
    // The float nearest to the text itself (through a double, a text
    // halfway between two floats could round twice); past the largest
    // float when it rounds beyond it (3.4028235e38 is the largest).
    float real = 0;
    const std::from_chars_result nearest = std::from_chars(narrow.data(), narrow.data() + narrow.size(), real);
    if (nearest.ec == std::errc::result_out_of_range && std::fabs(number) < 1)
      real = static_cast<float>(number);
    else if (nearest.ec != std::errc() || nearest.ptr != narrow.data() + narrow.size() || !std::isfinite(real))
      return false;
    bytes->assign(reinterpret_cast<const char*>(&real), sizeof real);
  } else {
    bytes->assign(reinterpret_cast<const char*>(&number), sizeof number);
  }
  return true;
}

// The double nearest to a real's text that RealBytes took; NaN for any
// other text.
double TextDouble(const std::wstring& value) {
  const std::string narrow(value.begin(), value.end());
  double number = 0;
  const std::from_chars_result read = std::from_chars(narrow.data(), narrow.data() + narrow.size(), number);
  return read.ec == std::errc() && read.ptr == narrow.data() + narrow.size()
             ? number
             : std::numeric_limits<double>::quiet_NaN();
}

// A decimal number's text ([-]digits[.digits][e[-+]digits]) written one
// way: its sign, its significant digits and the power of ten of the last
// of them ("-1234e-2" for -12.340), "0" for zero; empty for any other text.
std::string NumberForm(const std::string& text) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative || (!text.empty() && text[0] == '+')) ++i;
  std::string digits;
  long exponent = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digits += text[i];
      if (point) --exponent;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits.empty()) return "";
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    char* end = nullptr;
    const long power = std::strtol(text.c_str() + i + 1, &end, 10);
    if (end != text.c_str() + text.size()) return "";
    exponent += power;
  } else if (i != text.size()) {
    return "";
  }
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  digits.erase(0, first);
  while (digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  return (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
}

// The most digits after the point that the driver writes of a real's exact
// expansion into a DECIMAL column (which it does when the column's scale
// holds them all).
constexpr int kExpansionDigitsMost = 38;

// The text that the column is written of the real `number` of a FLOAT
// (`single`) or DOUBLE item: the fewest digits that read back as the same
// real, or, in a DECIMAL column whose scale holds them all, the real's exact
// expansion ("0.375").
std::string WrittenReal(double number, bool single, const ColumnForm& column) {
  char buffer[400];
  if (!single && column.digits > 0 && std::isfinite(number) && number != 0) {
    int exponent = 0;
    auto mantissa = static_cast<uint64_t>(std::ldexp(std::frexp(std::fabs(number), &exponent), 53));
    int bits = 53 - exponent;
    while (bits > 0 && (mantissa & 1u) == 0) {
      mantissa >>= 1;
      --bits;
    }
    const int digits = bits > 0 ? bits : 0;
    if (digits <= column.decimals && digits <= kExpansionDigitsMost) {
      const auto written = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, digits);
      if (written.ec == std::errc()) return std::string(buffer, written.ptr);
    }
  }
  const auto written = single ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(number))
                              : std::to_chars(buffer, buffer + sizeof buffer, number);
  return std::string(buffer, written.ptr);
}

// A BIT(n)'s integer as the server gives it: 0x and its bytes, most
// significant first, as many as n bits take.
std::wstring BitText(uint64_t value, int bits) {
  std::string bytes;
  for (int shift = (bits + 7) / 8 * 8 - 8; shift >= 0; shift -= 8)
    bytes += static_cast<char>(value >> shift & 0xFF);
  return Hexadecimal(bytes);
}

// 0x and at most as many bytes as n bits take, most significant first, as a
// BIT(n)'s integer; false for any other text, or a number past n bits.
bool BitNumber(const std::wstring& value, int bits, uint64_t* number) {
  std::string bytes;
  if (!HexadecimalBytes(value, &bytes) || bytes.empty() || bytes.size() > static_cast<size_t>((bits + 7) / 8))
    return false;
  *number = 0;
  for (char b : bytes) *number = *number << 8 | static_cast<unsigned char>(b);
  return bits >= 64 || *number >> bits == 0;
}

}  // namespace

std::wstring FromCodePage(const std::string& bytes, int codePage) {
  const int n = static_cast<int>(bytes.size());
  const auto page = static_cast<UINT>(codePage);
  const int count = n > 0 ? MultiByteToWideChar(page, 0, bytes.data(), n, nullptr, 0) : 0;
  std::wstring text(static_cast<size_t>(count), L'\0');
  if (count > 0) MultiByteToWideChar(page, 0, bytes.data(), n, text.data(), count);
  return text;
}

int HostCodePage() {
  const int charset = ovhost::LocaleInformation()->nGetCharset();
  return static_cast<int>(dwGetCodePageFromCharset(charset == kCharsetOem ? 0 : charset));
}

bool ReadIsoDateTime(const std::wstring& text, bool withTime, DateTimeFields* fields) {
  DateTimeFields f;
  if (text.size() < 10 || text[4] != L'-' || text[7] != L'-' || !Digits(text, 0, 4, &f.year) ||
      !Digits(text, 5, 2, &f.month) || !Digits(text, 8, 2, &f.day))
    return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The server's zero date, 0000-00-00, is taken as it is shown.
  const bool zero = f.year == 0 && f.month == 0 && f.day == 0;
  if (!zero && (f.year < 1 || f.month < 1 || f.month > 12 || f.day < 1 ||
                f.day > kDays[f.month - 1] + (f.month == 2 && Leap(f.year) ? 1 : 0)))
    return false;
  if (text.size() > 10) {
    int hours = 0, minutes = 0, seconds = 0;
    if (!withTime || text.size() < 19 || text[10] != L' ' || text[13] != L':' || text[16] != L':' ||
        !Digits(text, 11, 2, &hours) || !Digits(text, 14, 2, &minutes) || !Digits(text, 17, 2, &seconds) ||
        hours > 23 || minutes > 59 || seconds > 59)
      return false;
    int milliseconds = 0;
    if (text.size() > 19) {
      const size_t decimals = text.size() - 20;
      int fraction = 0;
      if (text[19] != L'.' || decimals < 1 || decimals > 3 || !Digits(text, 20, decimals, &fraction)) return false;
      milliseconds = fraction * (decimals == 1 ? 100 : decimals == 2 ? 10 : 1);
    }
    f.milliseconds = ((hours * 60 + minutes) * 60 + seconds) * 1000 + milliseconds;
  }
  *fields = f;
  return true;
}

std::wstring ItemText(IGVItemDescription* item, const std::string& element, int codePage,
                      const ColumnForm& column) {
  const int type = item->eGVGetItemType();
  if ((SignedInteger(type) || UnsignedInteger(type)) && !element.empty() && element.size() <= 8) {
    uint64_t value = 0;
    std::memcpy(&value, element.data(), element.size());
    const unsigned bits = static_cast<unsigned>(element.size() * 8);
    if (column.bits > 0) return BitText(value, column.bits);
    if (SignedInteger(type) && bits < 64 && (value >> (bits - 1)) != 0) value |= ~uint64_t{0} << bits;
    return ZeroFilled(SignedInteger(type) ? std::to_wstring(static_cast<int64_t>(value)) : std::to_wstring(value),
                      column.width);
  }
  switch (type) {
    case GV_IT_R4:
    case GV_IT_R8: {
      const bool single = type == GV_IT_R4;
      if (element.size() != (single ? sizeof(float) : sizeof(double))) break;
      float real = 0;
      double number = 0;
      if (single) std::memcpy(&real, element.data(), sizeof real);
      else std::memcpy(&number, element.data(), sizeof number);
      return ZeroFilled(RealText(single ? real : number, single, column), column.width);
    }
    case GV_IT_UNICODE: {
      // UTF-16LE units, then zero units to the end.
      std::string bytes = Unpadded(element);
      if (bytes.size() % 2 != 0) bytes += '\0';
      std::vector<unsigned short> units(bytes.size() / 2);
      for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<unsigned short>(static_cast<unsigned char>(bytes[2 * i]) |
                                               static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
      const int n = static_cast<int>(units.size());
      std::wstring text(static_cast<size_t>(n > 0 ? UTF16ToWideChar(units.data(), n, nullptr, 0) : 0), L'\0');
      if (!text.empty()) UTF16ToWideChar(units.data(), n, text.data(), static_cast<int>(text.size()));
      return Escaped(text);
    }
    case GV_IT_TEXTE:
      return Escaped(FromCodePage(Unpadded(element), codePage));
    case GV_IT_DATE8: {
      // The host's date text YYYYMMDD; a YEAR's YYYY0000.
      const std::wstring text = FromCodePage(Unpadded(element), codePage);
      if (column.year && text.size() == 8 && text.compare(4, 4, L"0000") == 0) return text.substr(0, 4);
      return IsoDate(text);
    }
    case GV_IT_MONETAIRE:
      // Millionths, shown with the column's decimals.
      if (element.size() != 10) break;
      return ZeroFilled(ScaledText(element, 6, column.digits > 0 ? column.decimals : item->nGetDecimalPart()),
                        column.width);
    case GV_IT_DECIMAL:
      return ZeroFilled(ScaledText(element, item->nGetDecimalPart(),
                                   column.digits > 0 ? column.decimals : item->nGetDecimalPart()),
                        column.width);
    case GV_IT_TIMELENGHT: {
      // Milliseconds, of either sign.
      if (element.size() != 8) break;
      int64_t milliseconds = 0;
      std::memcpy(&milliseconds, element.data(), 8);
      const uint64_t magnitude =
          milliseconds < 0 ? 0 - static_cast<uint64_t>(milliseconds) : static_cast<uint64_t>(milliseconds);
      const uint64_t seconds = magnitude / 1000;
      wchar_t text[48];
      std::swprintf(text, 48, L"%ls%02llu:%02u:%02u", milliseconds < 0 ? L"-" : L"",
                    static_cast<unsigned long long>(seconds / 3600), static_cast<unsigned>(seconds / 60 % 60),
                    static_cast<unsigned>(seconds % 60));
      return text + Fraction(static_cast<int>(magnitude % 1000), column.decimals);
    }
    case GV_IT_DATETIME: {
      if (element.size() < 8) break;
      const auto day = static_cast<unsigned char>(element[0]);
      const auto month = static_cast<unsigned char>(element[1]);
      uint16_t year = 0;
      int32_t milliseconds = 0;
      std::memcpy(&year, element.data() + 2, 2);
      std::memcpy(&milliseconds, element.data() + 4, 4);
      if (milliseconds < 0 || milliseconds >= 86400000) break;
      const int seconds = milliseconds / 1000;
      wchar_t text[40];
      std::swprintf(text, 40, L"%04u-%02u-%02u %02d:%02d:%02d", static_cast<unsigned>(year),
                    static_cast<unsigned>(month), static_cast<unsigned>(day), seconds / 3600, seconds / 60 % 60,
                    seconds % 60);
      // The column's decimals (the element holds three at most).
      return text + Fraction(milliseconds % 1000, column.decimals);
    }
    case GV_IT_BINAIRE: {
      // A 16-bit count, then the bytes.
      if (element.size() < 2) break;
      uint16_t count = 0;
      std::memcpy(&count, element.data(), 2);
      if (count > element.size() - 2) break;
      return Hexadecimal(element.substr(2, count));
    }
    default:
      break;
  }
  return Hexadecimal(element);
}

bool HexadecimalBytes(const std::wstring& value, std::string* bytes) {
  const auto digit = [](wchar_t c) {
    return c >= L'0' && c <= L'9'   ? c - L'0'
           : c >= L'a' && c <= L'f' ? c - L'a' + 10
           : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                    : -1;
  };
  if (value.size() < 2 || value[0] != L'0' || (value[1] != L'x' && value[1] != L'X') || value.size() % 2 != 0)
    return false;
  bytes->clear();
  for (size_t i = 2; i < value.size(); i += 2) {
    const int high = digit(value[i]), low = digit(value[i + 1]);
    if (high < 0 || low < 0) return false;
    *bytes += static_cast<char>(high << 4 | low);
  }
  return true;
}

bool ItemBytes(IGVItemDescription* item, const std::wstring& value, int codePage, const ColumnForm& column,
               std::string* bytes, std::string* reason) {
  const int type = item->eGVGetItemType();
  const size_t size = item->nGetItemSize() > 0 ? static_cast<size_t>(item->nGetItemSize()) : 0;
  const std::string noValue = Narrow(value) + " is no value of " + Narrow(item->pszGetName());
  bytes->clear();
  if ((SignedInteger(type) || UnsignedInteger(type)) && column.bits > 0) {
    // A BIT(n) as it is shown: 0x and its bytes.
    uint64_t number = 0;
    if (size == 0 || size > 8 || !BitNumber(value, column.bits, &number)) {
      *reason = noValue + " (a BIT(" + std::to_string(column.bits) + ") is written 0x and its bytes, as shown)";
      return false;
    }
    bytes->assign(reinterpret_cast<const char*>(&number), size);
    return true;
  }
  if (SignedInteger(type) || UnsignedInteger(type)) {
    // A digit first (or the sign of a signed item): the number readers
    // would also take blanks and a sign that an unsigned item turns around.
    const bool starts = !value.empty() && ((value[0] >= L'0' && value[0] <= L'9') ||
                                           (SignedInteger(type) && value[0] == L'-'));
    if (size == 0 || size > 8 || !starts) {
      *reason = noValue;
      return false;
    }
    wchar_t* end = nullptr;
    errno = 0;
    const unsigned bits = static_cast<unsigned>(size * 8);
    uint64_t stored = 0;
    bool fits = false;
    if (SignedInteger(type)) {
      const long long number = std::wcstoll(value.c_str(), &end, 10);
      const long long most = bits >= 64 ? std::numeric_limits<long long>::max() : (1LL << (bits - 1)) - 1;
      fits = number >= -most - 1 && number <= most;
      stored = static_cast<uint64_t>(number);
    } else {
      const unsigned long long number = std::wcstoull(value.c_str(), &end, 10);
      fits = bits >= 64 || number <= (1ULL << bits) - 1;
      stored = number;
    }
    if (errno != 0 || end != value.c_str() + value.size() || !fits) {
      *reason = noValue;
      return false;
    }
    bytes->assign(reinterpret_cast<const char*>(&stored), size);
    return true;
  }
  switch (type) {
    case GV_IT_R4:
    case GV_IT_R8:
      if (!RealBytes(value, type == GV_IT_R4, column, bytes)) {
        *reason = noValue;
        return false;
      }
      {
        // The real stands for another number than the text (more digits
        // than it keeps, or so small that it is 0): the row would hold that
        // other number. A FLOAT's text is its float's when it is the
        // float's value (every digit, or the double that is it), the
        // fewest digits that read back as it, or its printed form (six
        // digits can be more than those: 1.4013e-45).
        double number = 0;
        if (type == GV_IT_R4) {
          float single = 0;
          std::memcpy(&single, bytes->data(), sizeof single);
          number = single;
        } else {
          std::memcpy(&number, bytes->data(), sizeof number);
        }
        const std::string written = WrittenReal(number, type == GV_IT_R4, column);
        if (NumberForm(written) != NumberForm(Narrow(value)) &&
            !(type == GV_IT_R4 && !column.fixed &&
              (TextDouble(value) == number ||
               NumberForm(Narrow(RealText(number, true, column))) == NumberForm(Narrow(value))))) {
          *reason = noValue + " (its item holds a " + (type == GV_IT_R4 ? "FLOAT" : "DOUBLE") +
                    ", which would write " + written + ")";
          bytes->clear();
          return false;
        }
      }
      return true;
    case GV_IT_UNICODE: {
      // The platform's wide characters; the record writes them as UTF-16,
      // at most (size - 2) / 2 units.
      const auto units = static_cast<size_t>(
          value.empty() ? 0 : WideCharToUTF16(value.c_str(), static_cast<int>(value.size()), nullptr, 0));
      const size_t holds = size >= 2 ? (size - 2) / 2 : 0;
      if (units > holds) {
        *reason = TooLong(item, units, holds, "UTF-16 units");
        return false;
      }
      bytes->assign(reinterpret_cast<const char*>(value.c_str()), value.size() * sizeof(wchar_t));
      return true;
    }
    case GV_IT_TEXTE: {
      // Bytes of the code page, at most size - 1 (a NUL ends the element).
      if (!ToCodePage(value, codePage, bytes)) {
        *reason = noValue + " (a character that code page " + std::to_string(codePage) + " does not hold)";
        return false;
      }
      const size_t holds = size >= 1 ? size - 1 : 0;
      if (bytes->size() > holds) {
        *reason = TooLong(item, bytes->size(), holds, "bytes");
        return false;
      }
      return true;
    }
    case GV_IT_MONETAIRE:
    case GV_IT_DECIMAL: {
      // Currency counts millionths; a decimal item its column's decimals.
      // The column's digits bound the value, else the item's.
      const bool currency = type == GV_IT_MONETAIRE;
      const int decimals = column.digits > 0 ? column.decimals : item->nGetDecimalPart();
      const int integers = column.digits > 0 ? column.digits - column.decimals : item->nGetIntegerPart();
      if (!ScaledBytes(value, integers, currency && decimals <= 0 ? 6 : decimals,
                       currency ? 6 : item->nGetDecimalPart(), currency ? 10 : size, bytes)) {
        *reason = noValue + " (at most " + std::to_string(integers) + " digits before the point and " +
                  std::to_string(decimals) + " after it)";
        return false;
      }
      return true;
    }
    case GV_IT_TIMELENGHT: {
      // [-]H:MM:SS[.fff]: the server's TIME, whose hours run to 838.
      size_t i = value.size() > 0 && value[0] == L'-' ? 1 : 0;
      const size_t hoursFrom = i;
      int64_t hours = 0;
      while (i < value.size() && value[i] >= L'0' && value[i] <= L'9' && i - hoursFrom < 3)
        hours = hours * 10 + (value[i++] - L'0');
      int minutes = 0, seconds = 0, fraction = 0;
      const size_t decimals = value.size() > i + 6 ? value.size() - i - 7 : 0;
      const bool read = i > hoursFrom && value.size() >= i + 6 && value[i] == L':' && value[i + 3] == L':' &&
                        Digits(value, i + 1, 2, &minutes) && Digits(value, i + 4, 2, &seconds) &&
                        minutes < 60 && seconds < 60 &&
                        (value.size() == i + 6 || (value[i + 6] == L'.' && decimals >= 1 && decimals <= 3 &&
                                                   static_cast<int>(decimals) <= column.decimals &&
                                                   Digits(value, i + 7, decimals, &fraction)));
      int64_t milliseconds =
          ((hours * 60 + minutes) * 60 + seconds) * 1000 + fraction * (decimals == 1   ? 100
                                                                       : decimals == 2 ? 10
                                                                                       : 1);
      if (!read || size != 8 || milliseconds > kMostDuration) {
        *reason = noValue + " (a time is [-]H:MM:SS, at most 838:59:59, with at most " +
                  std::to_string(column.decimals < 3 ? column.decimals : 3) + " decimals)";
        return false;
      }
      if (hoursFrom == 1) milliseconds = -milliseconds;
      bytes->assign(reinterpret_cast<const char*>(&milliseconds), 8);
      return true;
    }
    case GV_IT_DATE8: {
      // Eight digits and the NUL that ends the element; a YEAR's date item
      // holds YYYY0000, and the server's YEAR runs from 1901 to 2155 (and 0).
      DateTimeFields fields;
      int year = 0;
      if (column.year) {
        if (size < 9 || value.size() != 4 || !Digits(value, 0, 4, &year) ||
            (year != 0 && (year < 1901 || year > 2155))) {
          *reason = noValue + " (a year is 1901 to 2155, or 0000)";
          return false;
        }
        *bytes = Narrow(value) + "0000";
        return true;
      }
      if (size < 9 || !ReadIsoDateTime(value, false, &fields)) {
        *reason = noValue;
        return false;
      }
      char text[16];
      std::snprintf(text, sizeof text, "%04d%02d%02d", fields.year, fields.month, fields.day);
      *bytes = text;
      return true;
    }
    case GV_IT_DATETIME: {
      DateTimeFields fields;
      const size_t decimals = value.size() > 20 ? value.size() - 20 : 0;
      if (size < 8 || !ReadIsoDateTime(value, true, &fields) ||
          static_cast<int>(decimals) > column.decimals) {
        *reason = noValue;
        return false;
      }
      if (fields.year == 0 && fields.milliseconds == 0) {
        // All its bytes zero: the driver writes that date-time as NULL.
        *reason = noValue + " (the driver writes the zero date-time as NULL)";
        return false;
      }
      char element[8];
      element[0] = static_cast<char>(fields.day);
      element[1] = static_cast<char>(fields.month);
      const auto year = static_cast<uint16_t>(fields.year);
      std::memcpy(element + 2, &year, 2);
      std::memcpy(element + 4, &fields.milliseconds, 4);
      bytes->assign(element, 8);
      return true;
    }
    case GV_IT_BINAIRE:
    case GV_IT_MEMOBINAIRE: {
      // 0x and two hexadecimal digits a byte; the record writes the count.
      // A binary memo's bytes go whole.
      uint64_t number = 0;
      if (column.bits > 0 && !BitNumber(value, column.bits, &number)) {
        *reason = noValue + " (a BIT(" + std::to_string(column.bits) + ") is written 0x and its bytes, as shown)";
        return false;
      }
      if (!HexadecimalBytes(value, bytes)) {
        *reason = noValue + " (binary values are written 0x and two hexadecimal digits a byte)";
        return false;
      }
      if (type == GV_IT_MEMOBINAIRE) return true;
      const size_t holds = size >= 2 ? size - 2 : 0;
      if (bytes->size() > holds) {
        *reason = TooLong(item, bytes->size(), holds, "bytes");
        return false;
      }
      // The record's write takes no bytes as an empty value.
      return true;
    }
    default:
      break;
  }
  *reason = noValue;
  return false;
}

}  // namespace ovhost::cli
