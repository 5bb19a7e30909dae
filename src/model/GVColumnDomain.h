// Which values a column holds by its declared type (the server's own text
// of it, "mediumint(8) unsigned", "decimal(35,0)", "enum('s','m')"),
// beside the length that GVColumnCapacity measures.
//
// A server under a lenient SQL mode stores a value its column cannot hold
// as another one and answers success (MEDIUMINT 8388608 as 8388607, an
// ENUM text that names no member as '', an INET6 that is no address as
// NULL, a TIMESTAMP before 1970 as the zero date); the statement that
// writes a row refuses such a value before anything is sent. The limits
// known are those below; any other column holds whatever the server takes.
//
// - integers (TINYINT to BIGINT, signed or unsigned): a whole number in
//   the type's range;
// - DECIMAL(p,s): at most p-s digits before the point and s after it
//   (trailing zeros aside), and no sign for an unsigned one;
// - FLOAT and DOUBLE: a finite number of the type's range that the type
//   does not turn into 0; FLOAT(m,d) and DOUBLE(m,d) as DECIMAL(m,d);
// - ENUM: one of its members (as CGVMemberOrder names them) or a member's
//   number; SET: a list of its members, or a number of its bits;
// - INET4, INET6 and UUID: the texts the server reads as such;
// - TIMESTAMP: a date-time of its range in every time zone a session may
//   have (a value within 14 hours of an end is left to the server), and
//   the zero date.
//
// The value is given as a text: a number's decimal digits (an exponent
// allowed), a text as it stands, a date-time as 'YYYY-MM-DD HH:MM:SS'.
// Pure functions, no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct STColumnDomain {
  enum class eKind : uint8_t {
    kNone,       // no limit known here
    kInteger,    // m_nBytes 1, 2, 3, 4 or 8
    kDecimal,    // m_nPrecision, m_nScale
    kFloat,      // single precision; with a scale, as kDecimal
    kDouble,     // double precision; with a scale, as kDecimal
    kEnum,
    kSet,
    kInet4,
    kInet6,
    kUuid,
    kTimestamp,
  };
  eKind m_eKind = eKind::kNone;
  bool m_bUnsigned = false;
  unsigned m_nBytes = 0;
  int m_nPrecision = 0;
  int m_nScale = -1;  // -1: none declared (a real without (m,d))

  bool bLimited() const { return m_eKind != eKind::kNone; }
  // Whether the value is checked as a number (else as a text).
  bool bNumeric() const {
    return m_eKind == eKind::kInteger || m_eKind == eKind::kDecimal || m_eKind == eKind::kFloat ||
           m_eKind == eKind::kDouble;
  }
};

// The domain of a column declared `declared` (null: none).
STColumnDomain g_stColumnDomainOf(const wchar_t* declared);

// Whether a column of `domain`, declared `declared`, holds the value whose
// text is `text` (`length` characters). `wideTimestamp` says that the
// server's TIMESTAMP runs to 2106 (MariaDB 11.5 and later) rather than
// 2038. When it does not, *holds receives what the column holds, for the
// refusal's message ("-8388608 to 8388607", "one of its members").
bool g_bColumnDomainHolds(const STColumnDomain& domain, const wchar_t* declared, const wchar_t* text, size_t length,
                          bool wideTimestamp, std::wstring* holds);

// The parts of a decimal number's text ("-0012.50e1"): its sign, its
// significant digits and how many of them stand before the point (that
// count may be negative or exceed the digits: "0.001" is "1" with -2,
// "1e3" is "1" with 4). False for a text that is no number of the form
// [+-]digits[.digits][e[+-]digits] (digits on at least one side of the
// point).
struct STDecimalParts {
  bool m_bNegative = false;
  std::string m_sDigits;  // no leading or trailing zeros; empty for zero
  long m_nBeforePoint = 0;

  bool bZero() const { return m_sDigits.empty(); }
  // Digits before and after the point of the number written out.
  long nIntegerDigits() const { return m_nBeforePoint > 0 ? m_nBeforePoint : 0; }
  long nFractionDigits() const {
    const long n = static_cast<long>(m_sDigits.size()) - m_nBeforePoint;
    return n > 0 ? n : 0;
  }
};
bool g_bReadDecimalParts(const wchar_t* text, size_t length, STDecimalParts* parts);
