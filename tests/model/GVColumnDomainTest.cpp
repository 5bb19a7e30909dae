// Which values a column holds by its declared type: the type read from the
// server's text of it, and each limit at and past its ends (the server's
// own answers are the table writes' test; these are the edges the reading
// of a text must get right).
#include <gtest/gtest.h>

#include <string>

#include "model/GVColumnDomain.h"
#include "support/AsciiText.h"

namespace {

using eKind = STColumnDomain::eKind;

// Several rows guard against matching a type by its first letters: "interval" begins like int,
// "tinytext" like tinyint and "time(3)" like timestamp, yet none of the three has a domain. The
// ENUM row hides a closing parenthesis inside a quoted member, which must not end the list.
TEST(GVColumnDomainTest, TheDeclaredTypeGivesTheDomain) {
  const struct Case {
    const wchar_t* declared;
    eKind kind;
    bool isUnsigned;
    unsigned bytes;
    // A scale of -1 marks a row whose precision and scale are not compared. Display widths, such
    // as the 4 of tinyint(4), are therefore not asserted; what counts there is the storage size in
    // bytes.
    int precision, scale;
  } cases[] = {
      {L"tinyint(4)", eKind::kInteger, false, 1, 0, -1},
      {L"tinyint(3) unsigned", eKind::kInteger, true, 1, 0, -1},
      {L"mediumint(8) unsigned zerofill", eKind::kInteger, true, 3, 0, -1},
      {L"int(11)", eKind::kInteger, false, 4, 0, -1},
      {L"BIGINT(20) UNSIGNED", eKind::kInteger, true, 8, 0, -1},
      {L"decimal(65,30)", eKind::kDecimal, false, 0, 65, 30},
      {L"decimal(10,0) unsigned", eKind::kDecimal, true, 0, 10, 0},
      {L"float", eKind::kFloat, false, 0, 0, -1},
      {L"float(7,3)", eKind::kFloat, false, 0, 7, 3},
      {L"double unsigned", eKind::kDouble, true, 0, 0, -1},
      {L"enum('a','b)')", eKind::kEnum, false, 0, 0, -1},
      {L"set('x')", eKind::kSet, false, 0, 0, -1},
      {L"inet6", eKind::kInet6, false, 0, 0, -1},
      {L"timestamp(6)", eKind::kTimestamp, false, 0, 0, -1},
      {L"tinytext", eKind::kNone, false, 0, 0, -1},
      {L"time(3)", eKind::kNone, false, 0, 0, -1},
      {L"interval", eKind::kNone, false, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AsciiLabel(c.declared));
    const STColumnDomain domain = g_stColumnDomainOf(c.declared);
    EXPECT_EQ(domain.m_eKind, c.kind);
    // Without a domain, the other fields carry no promise, so only the kind is compared.
    if (c.kind == eKind::kNone) continue;
    EXPECT_EQ(domain.m_bUnsigned, c.isUnsigned);
    EXPECT_EQ(domain.m_nBytes, c.bytes);
    if (c.scale >= 0) {
      EXPECT_EQ(domain.m_nPrecision, c.precision);
      EXPECT_EQ(domain.m_nScale, c.scale);
    }
  }
  EXPECT_FALSE(g_stColumnDomainOf(nullptr).bLimited());
}

// Zeros at both ends are dropped and the exponent moves the point, so equal numbers written
// differently give the same parts. -0012.50e1 keeps the digits 125; its point stands after two of
// them, and the exponent moves it to after the third, which is -125.
TEST(GVColumnDomainTest, ANumbersTextReadsAsItsDigitsAndPoint) {
  const struct Case {
    const wchar_t* text;
    bool read;
    bool negative;
    const char* digits;
    // Where the point stands, counted from the first digit kept: the value is 0.digits times ten
    // to this power. 0.001 gives the digit 1 and -2, while 1e3 gives the same digit and 4.
    long before;
  } cases[] = {
      {L"-0012.50e1", true, true, "125", 3}, {L"0.001", true, false, "1", -2}, {L"1e3", true, false, "1", 4},
      {L".5", true, false, "5", 0},          {L"5.", true, false, "5", 1},     {L"+0.000", true, false, "", 0},
      {L"", false, false, "", 0},            {L"-", false, false, "", 0},      {L"1e", false, false, "", 0},
      {L"1.2.3", false, false, "", 0},       {L" 1", false, false, "", 0},     {L"0x1F", false, false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AsciiLabel(c.text));
    STDecimalParts parts;
    ASSERT_EQ(g_bReadDecimalParts(c.text, std::wcslen(c.text), &parts), c.read);
    if (!c.read) continue;
    EXPECT_EQ(parts.m_bNegative, c.negative);
    EXPECT_EQ(parts.m_sDigits, c.digits);
    // A zero keeps no digits, so the place of its point means nothing and is left unchecked.
    if (!parts.bZero()) {
      EXPECT_EQ(parts.m_nBeforePoint, c.before);
    }
  }
}

// Numbers are judged by value, not by spelling: 127.000 and 1.27e2 both fit a tinyint, 127.5 does
// not. decimal(5,2) leaves three digits before the point, so 1000 is refused; 999.990 passes
// because its last zero adds nothing, and 999.991 needs a third decimal.
TEST(GVColumnDomainTest, EachLimitAtAndPastItsEnds) {
  const struct Case {
    const wchar_t* declared;
    // For FLOAT and DOUBLE a nonzero number too small to be stored is refused like one too large:
    // 1e-45 is held by a float, 1e-50 is not. A written zero is held whatever its exponent, as
    // 0e-999 shows.
    const wchar_t* text;
    // For ENUM a number is a member's position, so two members allow 1 and 2. For SET it is a mask
    // with one bit a member, so two members allow up to 3, both bits set, and 4 is refused. An
    // empty text is an empty SET, but an ENUM holds it only as a declared member.
    bool held;
  } cases[] = {
      {L"tinyint(4)", L"-128", true},
      {L"tinyint(4)", L"-129", false},
      {L"tinyint(4)", L"127.000", true},
      {L"tinyint(4)", L"127.5", false},
      {L"tinyint(4)", L"1.27e2", true},
      {L"tinyint(4)", L"1e3", false},
      {L"tinyint(3) unsigned", L"-0", true},
      {L"tinyint(3) unsigned", L"-1", false},
      {L"bigint(20)", L"-9223372036854775808", true},
      {L"bigint(20)", L"9223372036854775808", false},
      {L"bigint(20) unsigned", L"18446744073709551615", true},
      {L"bigint(20) unsigned", L"18446744073709551616", false},
      {L"int(11)", L"abc", false},
      {L"decimal(5,2)", L"999.99", true},
      {L"decimal(5,2)", L"-999.990", true},
      {L"decimal(5,2)", L"999.991", false},
      {L"decimal(5,2)", L"1000", false},
      {L"decimal(5,2)", L"0.001e1", true},
      {L"decimal(5,2) unsigned", L"-0.01", false},
      {L"float", L"3.4e38", true},
      {L"float", L"3.5e38", false},
      {L"float", L"1e-45", true},
      {L"float", L"1e-50", false},
      {L"float", L"0e-999", true},
      {L"float unsigned", L"-1", false},
      {L"double", L"1.7976931348623157e308", true},
      {L"double", L"1e309", false},
      {L"double", L"1e-400", false},
      {L"float(5,2)", L"999.99", true},
      {L"float(5,2)", L"1.125", false},
      {L"enum('a','b')", L"b", true},
      {L"enum('a','b')", L"B ", true},
      {L"enum('a','b')", L"c", false},
      {L"enum('a','b')", L"", false},
      {L"enum('','b')", L"", true},
      {L"enum('a','b')", L"2", true},
      {L"enum('a','b')", L"3", false},
      {L"enum('a','b')", L"0", false},
      // A number as the server reads one: blanks and a plus sign before
      // it, leading zeros, an ENUM's trailing spaces; five characters.
      {L"enum('a','b')", L" 2", true},
      {L"enum('a','b')", L"\t\n+02  ", true},
      {L"enum('a','b')", L"    2", true},
      {L"enum('a','b')", L"     2", false},
      {L"enum('a','b')", L"+ 2", false},
      {L"enum('a','b')", L"+", false},
      {L"enum('a','b')", L" ", false},
      {L"enum('a','b')", L"2\t", false},
      {L"enum('a','b')", L" b", false},
      {L"enum('a','b')", L"-1", false},
      {L"set('a','b')", L"", true},
      {L"set('a','b')", L"b,a", true},
      {L"set('a','b')", L"a,c", false},
      {L"set('a','b')", L"3", true},
      {L"set('a','b')", L"4", false},
      {L"set('a','b')", L" +3", true},
      {L"set('a','b')", L"\t000000000000000000000003", true},
      {L"set('a','b')", L"3 ", false},
      {L"set('a','b')", L"99999999999999999999", false},
      {L"set('a','b')", L" a", false},
      {L"inet4", L"255.0.01.1", true},
      {L"inet4", L"256.0.0.1", false},
      {L"inet4", L"1.2.3.4.", false},
      {L"inet6", L"::", true},
      {L"inet6", L"fe80::1:2", true},
      {L"inet6", L"1:2:3:4:5:6:7:8", true},
      {L"inet6", L"1:2:3:4:5:6:7:8:9", false},
      {L"inet6", L"1:2:3:4:5:6:1.2.3.4", true},
      {L"inet6", L"1::1.2.3.4:5", false},
      {L"inet6", L":1::", false},
      {L"inet6", L"1:", false},
      {L"inet6", L"12345::", false},
      {L"uuid", L"123e4567-e89b-12d3-a456-426655440000", true},
      {L"uuid", L"1-23e4567e89b12d3a456426655440000", true},
      {L"uuid", L"-123e4567e89b12d3a456426655440000", false},
      {L"uuid", L"123e4567e89b12d3a45642665544000g", false},
      {L"timestamp", L"0000-00-00 00:00:00.000", true},
      {L"timestamp", L"1970-01-01 00:00:01", true},
      {L"timestamp", L"1969-12-31 11:01:00", false},
      {L"timestamp", L"2038-01-19 17:14:07.000", true},
      {L"timestamp", L"2038-01-19 17:14:07.001", false},
      {L"timestamp(6)", L"1960-01-01", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AsciiLabel(c.declared) + " holding " + AsciiLabel(c.text));
    std::wstring holds;
    // The false argument asks for the shorter TIMESTAMP range, whose last second is 2038-01-19
    // 17:14:07; even one thousandth past it is refused.
    EXPECT_EQ(g_bColumnDomainHolds(g_stColumnDomainOf(c.declared), c.declared, c.text, std::wcslen(c.text), false,
                                   &holds),
              c.held);
    // The description is filled in on refusal only; a value that is held must leave it empty.
    EXPECT_EQ(holds.empty(), c.held) << "what the column holds, for the refusal";
  }
  // MariaDB 11.5's TIMESTAMP runs to 2106.
  std::wstring holds;
  // This date lies between the two range ends, so the flag alone decides. The 19 passed below is
  // the length of this text.
  const wchar_t* later = L"2100-01-01 00:00:00";
  EXPECT_TRUE(g_bColumnDomainHolds(g_stColumnDomainOf(L"timestamp"), L"timestamp", later, 19, true, &holds));
  EXPECT_FALSE(g_bColumnDomainHolds(g_stColumnDomainOf(L"timestamp"), L"timestamp", later, 19, false, &holds));
}

}  // namespace
