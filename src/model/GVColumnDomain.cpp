#include "model/GVColumnDomain.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <system_error>

#include "model/GVMemberOrder.h"

namespace {

using eKind = STColumnDomain::eKind;

// Whether `declared` (lower case) begins with the type `name`, followed by
// its parentheses, a blank or nothing.
bool DeclaredAs(const std::wstring& declared, const wchar_t* name) {
  size_t i = 0;
  for (; name[i] != 0; ++i)
    if (i >= declared.size() || declared[i] != name[i]) return false;
  return i == declared.size() || declared[i] == L'(' || declared[i] == L' ';
}

// The numbers between the type's parentheses: "(m,d)" or "(m)"; -1 where
// none stands.
void Numbers(const std::wstring& declared, int* first, int* second) {
  *first = -1;
  *second = -1;
  const size_t open = declared.find(L'(');
  if (open == std::wstring::npos) return;
  int* into = first;
  int value = -1;
  for (size_t i = open + 1; i < declared.size() && declared[i] != L')'; ++i) {
    const wchar_t c = declared[i];
    if (c >= L'0' && c <= L'9') {
      value = (value < 0 ? 0 : value) * 10 + (c - L'0');
      if (value > 100000) return;
    } else if (c == L',' && into == first) {
      *first = value;
      into = second;
      value = -1;
    }
  }
  *into = value;
}

// The range of each integer type, as digits: signed least (without its
// sign), signed most, unsigned most.
struct IntegerRange {
  unsigned bytes;
  const char* least;
  const char* most;
  const char* unsignedMost;
};
constexpr IntegerRange kIntegerRanges[] = {
    {1, "128", "127", "255"},
    {2, "32768", "32767", "65535"},
    {3, "8388608", "8388607", "16777215"},
    {4, "2147483648", "2147483647", "4294967295"},
    {8, "9223372036854775808", "9223372036854775807", "18446744073709551615"},
};

const IntegerRange& RangeOf(unsigned bytes) {
  for (const IntegerRange& range : kIntegerRanges)
    if (range.bytes == bytes) return range;
  return kIntegerRanges[4];
}

// Whether the whole number `parts` is at most `bound` (digits) in size.
bool WholeAtMost(const STDecimalParts& parts, const char* bound) {
  const long boundDigits = static_cast<long>(std::char_traits<char>::length(bound));
  if (parts.bZero()) return true;
  if (parts.m_nBeforePoint != boundDigits) return parts.m_nBeforePoint < boundDigits;
  // As many digits as the bound: the significant ones, then zeros.
  std::string whole = parts.m_sDigits;
  whole.resize(static_cast<size_t>(boundDigits), '0');
  return whole <= bound;
}

std::wstring Widened(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

bool Integer(const STColumnDomain& domain, const STDecimalParts& parts, std::wstring* holds) {
  const IntegerRange& range = RangeOf(domain.m_nBytes);
  bool held = parts.nFractionDigits() == 0;
  if (held && domain.m_bUnsigned) {
    held = (!parts.m_bNegative || parts.bZero()) && WholeAtMost(parts, range.unsignedMost);
  } else if (held) {
    held = WholeAtMost(parts, parts.m_bNegative ? range.least : range.most);
  }
  if (!held) {
    *holds = domain.m_bUnsigned ? L"whole numbers from 0 to " + Widened(range.unsignedMost)
                                : L"whole numbers from -" + Widened(range.least) + L" to " + Widened(range.most);
  }
  return held;
}

// DECIMAL(p,s), and FLOAT(m,d) or DOUBLE(m,d) whose values the server
// rounds to d digits and bounds by m-d digits before the point.
bool Fixed(const STColumnDomain& domain, const STDecimalParts& parts, std::wstring* holds) {
  const long before = domain.m_nPrecision - domain.m_nScale;
  const bool held = parts.nIntegerDigits() <= before && parts.nFractionDigits() <= domain.m_nScale &&
                    !(domain.m_bUnsigned && parts.m_bNegative && !parts.bZero());
  if (!held) {
    *holds = L"at most " + std::to_wstring(before) + L" digits before the point and " +
             std::to_wstring(domain.m_nScale) + L" after it" + (domain.m_bUnsigned ? L", not negative" : L"");
  }
  return held;
}

bool Real(const STColumnDomain& domain, const wchar_t* text, size_t length, const STDecimalParts& parts,
          std::wstring* holds) {
  if (domain.m_nScale >= 0) return Fixed(domain, parts, holds);
  const bool single = domain.m_eKind == eKind::kFloat;
  *holds = single ? L"finite numbers up to 3.40282e38 in size, none so small that it becomes 0"
                  : L"finite numbers up to 1.79769e308 in size, none so small that it becomes 0";
  if (domain.m_bUnsigned) *holds += L", not negative";
  if (domain.m_bUnsigned && parts.m_bNegative && !parts.bZero()) return false;
  if (parts.bZero()) return true;
  // The text is ASCII here (a number's parts were read from it).
  std::string narrow(length, '\0');
  for (size_t i = 0; i < length; ++i) narrow[i] = static_cast<char>(text[i]);
  const char* first = narrow.data();
  if (*first == '+') ++first;
  double value = 0;
  const std::from_chars_result read = std::from_chars(first, narrow.data() + narrow.size(), value);
  // Out of a double's range: too large, or so small that it is 0.
  if (read.ec != std::errc() || !std::isfinite(value) || value == 0) return false;
  if (!single) return true;
  return std::fabs(value) <= static_cast<double>(FLT_MAX) && static_cast<float>(value) != 0.0f;
}

bool HexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

// Four numbers of 0 to 255, each of one to three digits, between dots.
bool Inet4(const wchar_t* text, size_t length) {
  size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= length || text[at] != L'.') return false;
      ++at;
    }
    unsigned value = 0;
    size_t digits = 0;
    while (at < length && text[at] >= L'0' && text[at] <= L'9' && digits < 4) {
      value = value * 10 + static_cast<unsigned>(text[at] - L'0');
      ++at;
      ++digits;
    }
    if (digits == 0 || digits > 3 || value > 255) return false;
  }
  return at == length;
}

// Eight groups of one to four hexadecimal digits between colons, a run of
// them given as "::" once, the last two as an INET4 text.
bool Inet6(const wchar_t* text, size_t length) {
  int groups = 0;
  bool gap = false;
  size_t at = 0;
  if (length >= 2 && text[0] == L':' && text[1] == L':') {
    gap = true;
    at = 2;
  } else if (length >= 1 && text[0] == L':') {
    return false;
  }
  while (at < length) {
    size_t end = at;
    while (end < length && HexDigit(text[end]) && end - at < 5) ++end;
    if (end < length && text[end] == L'.') {
      // The last 32 bits as an INET4 text.
      if (!Inet4(text + at, length - at)) return false;
      groups += 2;
      at = length;
      break;
    }
    if (end == at || end - at > 4) return false;
    ++groups;
    at = end;
    if (at == length) break;
    if (text[at] != L':') return false;
    ++at;
    if (at < length && text[at] == L':') {
      if (gap) return false;
      gap = true;
      ++at;
    } else if (at == length) {
      return false;  // a single colon at the end
    }
  }
  return gap ? groups <= 7 : groups == 8;
}

// 32 hexadecimal digits, with hyphens between them anywhere.
bool Uuid(const wchar_t* text, size_t length) {
  if (length == 0 || !HexDigit(text[0]) || !HexDigit(text[length - 1])) return false;
  size_t digits = 0;
  for (size_t i = 0; i < length; ++i) {
    if (HexDigit(text[i])) {
      ++digits;
    } else if (text[i] != L'-') {
      return false;
    }
  }
  return digits == 32;
}

// A text that names no member, read as the server reads it as a number:
// blanks (space, tab, line breaks) before it, a plus sign, then only
// decimal digits, leading zeros aside; an ENUM's text, its trailing spaces
// dropped, of five characters at most. False for any other text, or a
// number past 64 bits.
bool MemberNumber(const wchar_t* text, size_t length, bool isEnum, uint64_t* number) {
  if (isEnum) {
    while (length != 0 && text[length - 1] == L' ') --length;
    if (length > 5) return false;
  }
  size_t at = 0;
  while (at < length && (text[at] == L' ' || (text[at] >= L'\t' && text[at] <= L'\r'))) ++at;
  if (at < length && text[at] == L'+') ++at;
  if (at == length) return false;
  *number = 0;
  for (; at < length; ++at) {
    if (text[at] < L'0' || text[at] > L'9') return false;
    const auto digit = static_cast<uint64_t>(text[at] - L'0');
    if (*number > (UINT64_MAX - digit) / 10) return false;
    *number = *number * 10 + digit;
  }
  return true;
}

bool Members(const STColumnDomain& domain, const wchar_t* declared, const wchar_t* text, size_t length,
             std::wstring* holds) {
  const CGVMemberOrder order(declared);
  const bool isEnum = domain.m_eKind == eKind::kEnum;
  *holds = isEnum ? L"one of its members or a member's number" : L"a list of its members or a number of their bits";
  uint64_t number = 0;
  // An ENUM's 0 is the empty value of a text that names no member.
  if (order.bNumberOf(text, length, &number)) return !isEnum || number != 0;
  if (!MemberNumber(text, length, isEnum, &number)) return false;
  return isEnum ? number >= 1 && number <= order.nGetCount() : number <= order.nGetHighest();
}

bool Timestamp(const wchar_t* text, size_t length, bool wide, std::wstring* holds) {
  // The server's range in UTC, 1970-01-01 00:00:01 to 2038-01-19 03:14:07
  // (2106-02-07 06:28:15), read in a session's time zone: refused only
  // before the earliest and after the latest local time any zone from
  // -12:59 to +14:00 gives it.
  const wchar_t* least = L"1969-12-31 11:01:01";
  const wchar_t* most = wide ? L"2106-02-07 20:28:15" : L"2038-01-19 17:14:07";
  *holds = wide ? L"1970-01-01 00:00:01 to 2106-02-07 06:28:15 UTC, or the zero date"
                : L"1970-01-01 00:00:01 to 2038-01-19 03:14:07 UTC, or the zero date";
  std::wstring moment(text, length < 19 ? length : 19);
  if (moment.size() == 10) moment += L" 00:00:00";
  if (moment.size() != 19) return true;  // no date-time text: the server's to judge
  if (moment.compare(0, 10, L"0000-00-00") == 0) return true;
  // A fraction past the last second is past it.
  const bool fraction = length > 20 && text[19] == L'.' && std::wstring(text + 20, length - 20).find_first_not_of(L'0') !=
                                                                std::wstring::npos;
  return moment >= least && (moment < most || (moment == most && !fraction));
}

}  // namespace

bool g_bReadDecimalParts(const wchar_t* text, size_t length, STDecimalParts* parts) {
  *parts = STDecimalParts();
  size_t at = 0;
  if (at < length && (text[at] == L'+' || text[at] == L'-')) parts->m_bNegative = text[at++] == L'-';
  std::string digits;
  long before = 0;
  size_t mantissa = 0;
  bool point = false;
  for (; at < length; ++at) {
    const wchar_t c = text[at];
    if (c >= L'0' && c <= L'9') {
      digits += static_cast<char>(c);
      if (!point) ++before;
      ++mantissa;
    } else if (c == L'.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (mantissa == 0) return false;
  if (at < length && (text[at] == L'e' || text[at] == L'E')) {
    ++at;
    bool negative = false;
    if (at < length && (text[at] == L'+' || text[at] == L'-')) negative = text[at++] == L'-';
    const size_t first = at;
    long exponent = 0;
    for (; at < length && text[at] >= L'0' && text[at] <= L'9'; ++at)
      if (exponent < 1000000) exponent = exponent * 10 + (text[at] - L'0');
    if (at == first) return false;
    before += negative ? -exponent : exponent;
  }
  if (at != length) return false;
  size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead;
  size_t end = digits.size();
  while (end > lead && digits[end - 1] == '0') --end;
  if (lead == end) return true;  // zero
  parts->m_sDigits = digits.substr(lead, end - lead);
  parts->m_nBeforePoint = before - static_cast<long>(lead);
  return true;
}

STColumnDomain g_stColumnDomainOf(const wchar_t* declared) {
  STColumnDomain domain;
  if (declared == nullptr) return domain;
  std::wstring lower;
  for (const wchar_t* c = declared; *c != 0 && *c != L'('; ++c)
    lower += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(*c)));
  if (const wchar_t* open = std::wcschr(declared, L'(')) lower += open;
  // The words after the parentheses (or the whole for a type without).
  const size_t words = lower.rfind(L')');
  std::wstring rest = lower.substr(words == std::wstring::npos ? 0 : words);
  for (wchar_t& c : rest) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  domain.m_bUnsigned = rest.find(L" unsigned") != std::wstring::npos || rest.find(L" zerofill") != std::wstring::npos;
  struct Named {
    const wchar_t* name;
    eKind kind;
    unsigned bytes;
  };
  static const Named kNames[] = {
      {L"tinyint", eKind::kInteger, 1}, {L"smallint", eKind::kInteger, 2}, {L"mediumint", eKind::kInteger, 3},
      {L"int", eKind::kInteger, 4},     {L"integer", eKind::kInteger, 4},  {L"bigint", eKind::kInteger, 8},
      {L"decimal", eKind::kDecimal, 0}, {L"numeric", eKind::kDecimal, 0},  {L"float", eKind::kFloat, 0},
      {L"double", eKind::kDouble, 0},   {L"real", eKind::kDouble, 0},      {L"enum", eKind::kEnum, 0},
      {L"set", eKind::kSet, 0},         {L"inet4", eKind::kInet4, 0},      {L"inet6", eKind::kInet6, 0},
      {L"uuid", eKind::kUuid, 0},       {L"timestamp", eKind::kTimestamp, 0},
  };
  for (const Named& named : kNames) {
    if (!DeclaredAs(lower, named.name)) continue;
    domain.m_eKind = named.kind;
    domain.m_nBytes = named.bytes;
    break;
  }
  int first = -1;
  int second = -1;
  switch (domain.m_eKind) {
    case eKind::kDecimal:
      Numbers(lower, &first, &second);
      domain.m_nPrecision = first >= 0 ? first : 10;
      domain.m_nScale = second >= 0 ? second : 0;
      if (domain.m_nScale > domain.m_nPrecision) domain = STColumnDomain();
      break;
    case eKind::kFloat:
    case eKind::kDouble:
      // FLOAT(p) alone is a precision, no scale.
      Numbers(lower, &first, &second);
      if (first >= 0 && second >= 0 && second <= first) {
        domain.m_nPrecision = first;
        domain.m_nScale = second;
      }
      break;
    default:
      break;
  }
  return domain;
}

bool g_bColumnDomainHolds(const STColumnDomain& domain, const wchar_t* declared, const wchar_t* text, size_t length,
                          bool wideTimestamp, std::wstring* holds) {
  holds->clear();
  if (text == nullptr) return true;
  const bool held = [&] {
    if (domain.bNumeric()) {
      STDecimalParts parts;
      if (!g_bReadDecimalParts(text, length, &parts)) {
        *holds = L"numbers";
        return false;
      }
      switch (domain.m_eKind) {
        case eKind::kInteger: return Integer(domain, parts, holds);
        case eKind::kDecimal: return Fixed(domain, parts, holds);
        default: return Real(domain, text, length, parts, holds);
      }
    }
    switch (domain.m_eKind) {
      case eKind::kEnum:
      case eKind::kSet: return Members(domain, declared, text, length, holds);
      case eKind::kInet4: *holds = L"IPv4 addresses (1.2.3.4)"; return Inet4(text, length);
      case eKind::kInet6: *holds = L"IPv6 addresses (::1, ::ffff:1.2.3.4)"; return Inet6(text, length);
      case eKind::kUuid: *holds = L"UUIDs of 32 hexadecimal digits"; return Uuid(text, length);
      case eKind::kTimestamp: return Timestamp(text, length, wideTimestamp, holds);
      default: return true;
    }
  }();
  if (held) holds->clear();
  return held;
}
