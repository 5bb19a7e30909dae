// Literals of host values on a MariaDB connection: NULL, booleans, numbers
// with the point (currency and decimal values from their bytes), texts and binaries through the escaping, dates, times and
// date-times (the zero date included), the cast to the column's type, and
// the refusals: a value whose cast fails and a time that is not a time.
#include <gtest/gtest.h>

#include <ovhost/ConnectionDescription.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "driver/GVError.h"
#include "hostvalues/AnyCalcFixture.h"
#include "hostvalues/datetime.h"
#include "mariadb/MySQLConnection.h"
#include "model/GVItemDescription.h"
#include "runtime/TStringConcatAW.h"
#include "support/Utf8Hex.h"

namespace {

class MySQLValueLiteralTest : public AnyCalcTest {
 protected:
  void SetUp() override {
    AnyCalcTest::SetUp();
    host.connectionName = L"Literals";
    connection = new CMySQLConnection(L"literals", &host);
    connection->AddRef();
    error.AddRef();
  }
  void TearDown() override {
    connection->nRelease();
    AnyCalcTest::TearDown();
  }

  // The literal of `value` for a column of `item`, or "<refused>".
  std::string Literal(const CAny& value, eGV_ITEMTYPE item = GV_IT_EMPTY, eGV_ITEMTYPE item2 = GV_IT_EMPTY) {
    CTStringConcatAW out(1252, 1252);
    if (!connection->bConvertValueToString(&error, &out, &value, item, item2, 0, 0)) return "<refused>";
    return out.pszGetA();
  }

  ovhost::ConnectionDescription host;
  CMySQLConnection* connection = nullptr;
  CGVError error;
};

TEST_F(MySQLValueLiteralTest, ValuesBecomeLiterals) {
  struct Case {
    ValueMaker value;
    eGV_ITEMTYPE item;
    eGV_ITEMTYPE item2;
    const char* literal;
  };
  const Case cases[] = {
      {{KSTYPE_BOOL, L"1"}, GV_IT_EMPTY, GV_IT_EMPTY, "1"},
      {{KSTYPE_I4, L"-12"}, GV_IT_EMPTY, GV_IT_EMPTY, "-12"},
      {{KSTYPE_R8, L"3.5"}, GV_IT_EMPTY, GV_IT_EMPTY, "3.5"},
      {{KSTYPE_DSTRW, L"12"}, GV_IT_I4, GV_IT_EMPTY, "12"},
      {{KSTYPE_DSTRW, L"it's"}, GV_IT_EMPTY, GV_IT_EMPTY, "'it''s'"},
      {{KSTYPE_DSTRW, L"a\\b"}, GV_IT_EMPTY, GV_IT_EMPTY, "_latin1 X'615C62'"},
      {{KSTYPE_DSTRA, L"x'y"}, GV_IT_EMPTY, GV_IT_EMPTY, "'x''y'"},
      {{KSTYPE_DSTRW, L""}, GV_IT_EMPTY, GV_IT_EMPTY, "''"},
      {{KSTYPE_DATEW, L"20240131"}, GV_IT_EMPTY, GV_IT_EMPTY, "'2024-01-31'"},
      {{KSTYPE_TIMEW, L"1230"}, GV_IT_EMPTY, GV_IT_EMPTY, "'12:30:00.000'"},
      {{KSTYPE_DSTRW, L"20240131123456789"}, GV_IT_DATETIME, GV_IT_EMPTY, "'2024-01-31 12:34:56.789'"},
      {{KSTYPE_DSTRW, L"20240229"}, GV_IT_DATETIME, GV_IT_EMPTY, "'2024-02-29 00:00:00.000'"},
      {{KSTYPE_DSTRW, L"235959"}, GV_IT_HEURE, GV_IT_EMPTY, "'23:59:59.000'"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(Label(test.value));
    CAny value;
    Make(value, test.value);
    EXPECT_EQ(Literal(value, test.item, test.item2), test.literal);
  }
}

// A duration is the server's TIME text, '[-]h:mm:ss.fff', for a TIME
// column (a duration item) or none: below zero, past a day, at the TIME
// range's ends (its digits read as a number were another time); past them
// it is refused, but for the 64-bit count's ends, which a search's open
// range stands for.
TEST_F(MySQLValueLiteralTest, DurationsAreTimeTexts) {
  const struct {
    int64_t milliseconds;
    const char* literal;
  } cases[] = {
      {0, "'0:00:00.000'"},
      {3723004, "'1:02:03.004'"},
      {-1, "'-0:00:00.001'"},
      {-1520000000, "'-422:13:20.000'"},
      {90000000, "'25:00:00.000'"},
      {3020399000, "'838:59:59.000'"},
      {-3020399000, "'-838:59:59.000'"},
      {3020399999, "'838:59:59.999'"},
      {-3020399999, "'-838:59:59.999'"},
      // The open ends of a search's range are the first and last TIME.
      {INT64_MAX, "'838:59:59.999'"},
      {INT64_MIN, "'-838:59:59.999'"},
      // A TIME holds no more: the server would store its limit instead.
      {3020400000, "<refused>"},
      {-3020400000, "<refused>"},
      {INT64_MAX - 1, "<refused>"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::to_string(test.milliseconds));
    CDureeBase duration{test.milliseconds};
    CAny value;
    value.SetDUREE(&duration);
    EXPECT_EQ(Literal(value), test.literal);
    EXPECT_EQ(Literal(value, GV_IT_TIMELENGHT), test.literal);
  }
}

// A parameter's value that no column can hold is refused naming the
// parameter's number: a duration past what a TIME holds with the range's
// error, a day no calendar holds with its own.
TEST_F(MySQLValueLiteralTest, AParametersRefusalNamesItsNumber) {
  CDureeBase duration{3240000000LL};  // 900 hours
  CAny tooLong;
  tooLong.SetDUREE(&duration);
  CAny noDay;
  noDay.SetDATEW(L"20230231");
  const struct {
    const CAny* value;
    unsigned userError;
    const wchar_t* says;
  } cases[] = {{&tooLong, 64, L"(3, '900:00:00.000')"}, {&noDay, 760105, L"parameter 3 (20230231)"}};
  for (const auto& test : cases) {
    CGVError refused;
    refused.AddRef();
    CTStringConcatAW out(1252, 1252);
    EXPECT_FALSE(connection->bConvertParameterValueToString(&refused, &out, test.value, 3));
    EXPECT_EQ(refused.nGetUserErrorCode(), test.userError);
    const std::wstring dump = refused.StringDump().pszGet() != nullptr ? refused.StringDump().pszGet() : L"";
    EXPECT_NE(dump.find(test.says), std::wstring::npos) << Utf8Of(dump);
  }
}

// Integers are written by their own digits: the literal is the host's text
// of the value, for every integer type up to its limits.
TEST_F(MySQLValueLiteralTest, IntegersAreTheirHostTexts) {
  std::vector<CAny> values;
  auto add = [&](auto set) {
    CAny value;
    set(value);
    values.push_back(value);
  };
  for (int64_t n : std::initializer_list<int64_t>{INT64_MIN, INT64_MIN + 1, -2147483649LL, -2147483648LL, -10, -9, -1, 0,
                                                  1, 9, 10, 99, 100, 2147483647, 4294967295LL, 1000000000000000000LL,
                                                  INT64_MAX})
    add([n](CAny& v) { v.SetI8(n); });
  for (int32_t n : std::initializer_list<int32_t>{INT32_MIN, -1, 0, 7, INT32_MAX}) add([n](CAny& v) { v.SetI4(n); });
  for (int16_t n : std::initializer_list<int16_t>{INT16_MIN, -1, 0, INT16_MAX}) add([n](CAny& v) { v.SetI2(n); });
  for (int8_t n : std::initializer_list<int8_t>{INT8_MIN, -1, 0, INT8_MAX}) add([n](CAny& v) { v.SetI1(n); });
  for (uint32_t n : std::initializer_list<uint32_t>{0u, 255u, 65535u, UINT32_MAX}) add([n](CAny& v) { v.SetUI4(n); });
  for (uint16_t n : {uint16_t{0}, uint16_t{65535}}) add([n](CAny& v) { v.SetUI2(n); });
  for (uint8_t n : {uint8_t{0}, uint8_t{255}}) add([n](CAny& v) { v.SetUI1(n); });
  for (const CAny& value : values) {
    CAny general(value);
    CXYString<wchar_t> text;
    ASSERT_LT(general.__nFillString(&text, nullptr), 100);
    const std::string expected = AsciiNarrow(text.pszGet());
    SCOPED_TRACE(expected);
    EXPECT_EQ(Literal(value), expected);
    // Cast to the item's own type first, as a column's value is.
    EXPECT_EQ(Literal(value, GV_IT_I8), expected);
  }
}

// Currency amounts and decimal numbers are written from their bytes: the
// literal is the host's text of the value with a point, at the limits of
// each type, for values without decimals, with leading and trailing zeros
// in their decimals, and for values cast from another type to the column's.
TEST_F(MySQLValueLiteralTest, ExactNumbersAreTheirHostTexts) {
  const ValueMaker cases[] = {
      {KSTYPE_CY, L"0"},
      {KSTYPE_CY, L"1"},
      {KSTYPE_CY, L"-1"},
      {KSTYPE_CY, L"0.000001"},
      {KSTYPE_CY, L"-0.000001"},
      {KSTYPE_CY, L"0.1"},
      {KSTYPE_CY, L"1.25"},
      {KSTYPE_CY, L"-1.5"},
      {KSTYPE_CY, L"100"},
      {KSTYPE_CY, L"-100"},
      {KSTYPE_CY, L"999999.999999"},
      {KSTYPE_CY, L"1000000"},
      {KSTYPE_CY, L"18446744073709.551615"},
      {KSTYPE_CY, L"18446744073709.551616"},
      {KSTYPE_CY, L"604462909807314587.353087"},
      {KSTYPE_CY, L"-604462909807314587.353087"},
      {KSTYPE_CY, L"-604462909807314587.353088"},
      {KSTYPE_DECIMAL, L"0"},
      {KSTYPE_DECIMAL, L"0.00"},
      {KSTYPE_DECIMAL, L"1"},
      {KSTYPE_DECIMAL, L"-1"},
      {KSTYPE_DECIMAL, L"1.50"},
      {KSTYPE_DECIMAL, L"-0.05"},
      {KSTYPE_DECIMAL, L"0.00000000000000000000000000000000000001"},
      {KSTYPE_DECIMAL, L"-0.00000000000000000000000000000000000001"},
      {KSTYPE_DECIMAL, L"0.99999999999999999999999999999999999999"},
      {KSTYPE_DECIMAL, L"99999999999999999999999999999999999999"},
      {KSTYPE_DECIMAL, L"-99999999999999999999999999999999999999"},
      {KSTYPE_DECIMAL, L"1234567890123456789.0123456789012345678"},
      {KSTYPE_DECIMAL, L"18446744073709551616"},
      {KSTYPE_DECIMAL, L"-18446744073709551615.5"},
  };
  for (const ValueMaker& test : cases) {
    SCOPED_TRACE(Label(test));
    CAny value;
    Make(value, test);
    ASSERT_EQ(value.nGetTypeCode(), test.type);
    // The general path: the host's text of the value, its decimal point a
    // point.
    CAny general(value);
    CXYString<wchar_t> text;
    ASSERT_LT(general.__nFillString(&text, nullptr), 100);
    std::string expected = AsciiNarrow(text.pszGet());
    for (char& c : expected)
      if (c == ',') c = '.';
    EXPECT_EQ(Literal(value), expected);
    EXPECT_EQ(Literal(value, test.type == KSTYPE_CY ? GV_IT_MONETAIRE : GV_IT_DECIMAL), expected);
    // A value of another type cast to the column's first.
    CAny other;
    Text(other, test.text);
    CAny cast(other);
    ASSERT_EQ(cast.__nCastTo(test.type, nullptr, 0), ANY_OK);
    CXYString<wchar_t> castText;
    ASSERT_LT(cast.__nFillString(&castText, nullptr), 100);
    std::string castExpected = AsciiNarrow(castText.pszGet());
    for (char& c : castExpected)
      if (c == ',') c = '.';
    EXPECT_EQ(Literal(other, test.type == KSTYPE_CY ? GV_IT_MONETAIRE : GV_IT_DECIMAL), castExpected);
  }
}

TEST_F(MySQLValueLiteralTest, DateTextsCompleteToTheirFirstInstant) {
  struct Case {
    uint16_t type;
    const wchar_t* text;
    const char* literal;
  };
  const Case cases[] = {
      {KSTYPE_DATEW, L"00000000", "'0000-00-00'"},
      {KSTYPE_DATEW, L"2024", "'2024-01-01'"},
      {KSTYPE_TIMEW, L"1230", "'12:30:00.000'"},
      {KSTYPE_DATEW, L"", "NULL"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(AsciiNarrow(test.text));
    CAny value;
    if (test.type == KSTYPE_DATEW) {
      value.SetDATEW(test.text);
    } else {
      value.SetTIMEW(test.text);
    }
    CTStringConcatAW out(1252, 1252);
    ASSERT_TRUE(connection->_bDateToString(&error, &out, &value, GV_IT_EMPTY, 0));
    EXPECT_STREQ(out.pszGetA(), test.literal);
  }
}

// A date-time is written from its fields: the literal equals the one its
// host text gives through the general date path, for days and times at
// their limits and for fields that name no day or no time (those take the
// general path themselves).
TEST_F(MySQLValueLiteralTest, DateTimesAreTheLiteralsOfTheirHostTexts) {
  struct Case {
    int year, month, day;
    int32_t ms;
  };
  const Case cases[] = {
      {2024, 1, 31, 45296789}, {1, 1, 1, 0},        {9999, 12, 31, 86399999}, {1000, 6, 15, 1},
      {999, 3, 1, 999},        {1582, 10, 10, 0},   {1600, 2, 28, 0},         {1601, 1, 1, 0},
      {1899, 12, 31, 3600000}, {1900, 2, 28, 0},    {1970, 1, 1, 0},          {2038, 1, 19, 11647000},
      {2100, 2, 28, 60000},    {3000, 12, 31, 0},   {3001, 1, 1, 0},          {2021, 4, 30, 86399000},
      {2024, 2, 29, 0},        {2023, 2, 29, 0},    {1900, 2, 29, 0},         {2000, 2, 29, 0},
      {2021, 4, 31, 0},        {2021, 13, 1, 0},    {2021, 0, 1, 0},          {2021, 1, 0, 0},
      {2021, 1, 32, 0},        {0, 1, 1, 0},        {10000, 1, 1, 0},         {2021, 1, 1, -1},
      {2021, 1, 1, 86400000},  {0, 0, 0, 0},        {0, 0, 0, 45296789},      {2021, 1, 1, 2147483647},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.year) + "-" + std::to_string(test.month) + "-" + std::to_string(test.day) +
                 " " + std::to_string(test.ms));
    CDateTime moment;
    moment.Set(test.year, test.month, test.day, 0, 0, 0, 0);
    moment.m_nMilliJour = test.ms;
    CAny value;
    value.SetDATETIME(moment);
    // The general path on the value's own host text.
    CAny copy(value);
    const wchar_t* text = nullptr;
    ASSERT_LT(copy.__nCastToString(&text, nullptr), 100);
    CAny hostText;
    Text(hostText, text != nullptr ? text : L"");
    CTStringConcatAW general(1252, 1252);
    const BOOL generalMade = connection->_bDateToString(&error, &general, &hostText, GV_IT_EMPTY, 0);
    error.Reset();
    for (eGV_ITEMTYPE item : {GV_IT_EMPTY, GV_IT_DATETIME, GV_IT_DATE8}) {
      SCOPED_TRACE(static_cast<int>(item));
      CTStringConcatAW fast(1252, 1252);
      EXPECT_EQ(connection->_bDateToString(&error, &fast, &value, item, 0), generalMade);
      error.Reset();
      EXPECT_STREQ(fast.pszGetA(), general.pszGetA()) << AsciiNarrow(text != nullptr ? text : L"");
      if (generalMade && item != GV_IT_EMPTY) {
        EXPECT_EQ(Literal(value, item), std::string(general.pszGetA()));
      }
    }
  }
}

// The literal written at once for a value the connection writes from the
// value alone (NULL, integers, exact numbers, date-times from their fields)
// is the general path's, for a column of the value's own type, of none, or
// of another type (a cast: the general path); every other value is left to
// the general path.
TEST_F(MySQLValueLiteralTest, LiteralsWrittenAtOnceAreTheGeneralOnes) {
  struct Case {
    ValueMaker value;  // type 0: a date-time from `moment`
    int moment[4];     // year, month, day, milliseconds of the day
    bool null;
    eGV_ITEMTYPE item;
    bool atOnce;  // written at once (else the general path)
  };
  const Case cases[] = {
      {{KSTYPE_I4, L"-12"}, {}, false, GV_IT_EMPTY, true},
      {{KSTYPE_I4, L"2147483647"}, {}, false, GV_IT_I4, true},
      {{KSTYPE_I4, L"-2147483648"}, {}, false, GV_IT_I4, true},
      {{KSTYPE_I4, L"7"}, {}, false, GV_IT_I8, false},
      {{KSTYPE_I8, L"-9223372036854775808"}, {}, false, GV_IT_I8, true},
      {{KSTYPE_I8, L"9223372036854775807"}, {}, false, GV_IT_EMPTY, true},
      {{KSTYPE_I2, L"-32768"}, {}, false, GV_IT_I2, true},
      {{KSTYPE_I1, L"-128"}, {}, false, GV_IT_EMPTY, true},
      {{KSTYPE_UI1, L"255"}, {}, false, GV_IT_UI1, true},
      {{KSTYPE_UI4, L"4294967295"}, {}, false, GV_IT_UI4, true},
      {{KSTYPE_UI8, L"18446744073709551615"}, {}, false, GV_IT_UI8, false},
      {{KSTYPE_UI8, L"42"}, {}, false, GV_IT_UI8, false},
      {{KSTYPE_R8, L"3.5"}, {}, false, GV_IT_EMPTY, false},
      {{KSTYPE_R8, L"3.5"}, {}, false, GV_IT_R8, false},
      {{KSTYPE_R8, L"-1.25"}, {}, false, GV_IT_MONETAIRE, false},
      {{KSTYPE_CY, L"-1.25"}, {}, false, GV_IT_MONETAIRE, true},
      {{KSTYPE_CY, L"0.000001"}, {}, false, GV_IT_EMPTY, true},
      {{KSTYPE_CY, L"604462909807314587.353087"}, {}, false, GV_IT_MONETAIRE, true},
      {{KSTYPE_CY, L"12"}, {}, false, GV_IT_DECIMAL, false},
      {{KSTYPE_DECIMAL, L"-0.05"}, {}, false, GV_IT_DECIMAL, true},
      {{KSTYPE_DECIMAL, L"99999999999999999999999999999999999999"}, {}, false, GV_IT_EMPTY, true},
      {{KSTYPE_DECIMAL, L"1.50"}, {}, false, GV_IT_MONETAIRE, false},
      {{0, nullptr}, {2024, 1, 31, 45296789}, false, GV_IT_DATETIME, true},
      {{0, nullptr}, {9999, 12, 31, 86399999}, false, GV_IT_EMPTY, true},
      {{0, nullptr}, {1, 1, 1, 0}, false, GV_IT_DATETIME, true},
      {{0, nullptr}, {2024, 2, 29, 0}, false, GV_IT_DATETIME, false},
      {{0, nullptr}, {2021, 4, 31, 0}, false, GV_IT_DATETIME, false},
      {{0, nullptr}, {0, 0, 0, 0}, false, GV_IT_DATETIME, false},
      {{0, nullptr}, {2021, 1, 1, 86400000}, false, GV_IT_DATETIME, false},
      {{0, nullptr}, {2024, 1, 31, 45296789}, false, GV_IT_HEURE, false},
      {{0, nullptr}, {2024, 1, 31, 45296789}, false, GV_IT_DATE8, true},
      {{KSTYPE_DATEW, L"20240131"}, {}, false, GV_IT_EMPTY, false},
      {{KSTYPE_TIMEW, L"1230"}, {}, false, GV_IT_EMPTY, false},
      {{KSTYPE_BOOL, L"1"}, {}, false, GV_IT_EMPTY, false},
      {{KSTYPE_DSTRW, L"12"}, {}, false, GV_IT_I4, false},
      {{KSTYPE_DSTRW, L"it's"}, {}, false, GV_IT_EMPTY, false},
      {{KSTYPE_DSTRA, L"1"}, {}, false, GV_IT_EMPTY, false},
      {{KSTYPE_BIN, L"1"}, {}, false, GV_IT_EMPTY, false},
      {{KSTYPE_DSTRW, L"x"}, {}, true, GV_IT_EMPTY, true},
      {{KSTYPE_I4, L"1"}, {}, true, GV_IT_UNICODE, true},
      {{0, nullptr}, {2024, 1, 31, 0}, true, GV_IT_HEURE, true},
  };
  for (const Case& test : cases) {
    CAny value;
    std::string label;
    if (test.value.text != nullptr) {
      Make(value, test.value);
      label = Label(test.value);
    } else {
      CDateTime moment;
      moment.Set(test.moment[0], test.moment[1], test.moment[2], 0, 0, 0, 0);
      moment.m_nMilliJour = test.moment[3];
      value.SetDATETIME(moment);
      label = "date-time " + std::to_string(test.moment[0]) + "-" + std::to_string(test.moment[1]) + "-" +
              std::to_string(test.moment[2]) + " " + std::to_string(test.moment[3]);
    }
    if (test.null) MakeNull(value);
    SCOPED_TRACE(label + (test.null ? " NULL" : "") + " item " + std::to_string(static_cast<int>(test.item)));
    wchar_t plain[CGVConnectionDescription::kPlainLiteralMost];
    const size_t n = connection->nPlainLiteral(&value, test.item, 0, plain);
    EXPECT_EQ(n != 0, test.atOnce);
    if (n != 0) {
      EXPECT_EQ(AsciiNarrow(std::wstring(plain, n).c_str()), Literal(value, test.item));
    }
    error.Reset();
  }
}

// A wide text that needs no cast to its column and that the session (here
// a connection not opened: Latin-1, ASCII at once) carries as it stands is
// appended by itself, the literal the general path writes; any other value
// appends nothing and is left to the general path.
TEST_F(MySQLValueLiteralTest, TextsAppendedAtOnceAreTheGeneralLiterals) {
  struct Case {
    ValueMaker value;
    bool null;
    eGV_ITEMTYPE item;
    bool atOnce;
  };
  const Case cases[] = {
      {{KSTYPE_DSTRW, L"it's"}, false, GV_IT_EMPTY, true},
      {{KSTYPE_DSTRW, L"it's"}, false, GV_IT_UNICODE, true},
      {{KSTYPE_DSTRW, L"a memo's text"}, false, GV_IT_MEMOUNICODE, true},
      {{KSTYPE_DSTRW, L"'; DROP TABLE t; -- ''"}, false, GV_IT_EMPTY, true},
      {{KSTYPE_DSTRW, L"\x01\t\r\n\x7f`\"%_"}, false, GV_IT_EMPTY, true},
      {{KSTYPE_DSTRW, L"it's"}, false, GV_IT_TEXTE, false},
      {{KSTYPE_DSTRW, L"12"}, false, GV_IT_I4, false},
      {{KSTYPE_DSTRW, L"20240131"}, false, GV_IT_DATETIME, false},
      {{KSTYPE_DSTRW, L"ab"}, false, GV_IT_BINAIRE, false},
      {{KSTYPE_DSTRW, L"a\\'b"}, false, GV_IT_EMPTY, false},
      {{KSTYPE_DSTRW, L"\u00e9t\u00e9"}, false, GV_IT_EMPTY, false},
      {{KSTYPE_DSTRW, L"\U0001F600'"}, false, GV_IT_UNICODE, false},
      {{KSTYPE_DSTRW, L""}, false, GV_IT_EMPTY, false},
      {{KSTYPE_DSTRW, L"x"}, true, GV_IT_UNICODE, false},
      {{KSTYPE_DSTRA, L"x'y"}, false, GV_IT_EMPTY, false},
      {{KSTYPE_BIN, L"xy"}, false, GV_IT_EMPTY, false},
      {{KSTYPE_I4, L"7"}, false, GV_IT_EMPTY, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(Label(test.value) + (test.null ? " NULL" : "") + " item " +
                 std::to_string(static_cast<int>(test.item)));
    CAny value;
    Make(value, test.value);
    if (test.null) MakeNull(value);
    std::wstring appended = L"before ";
    EXPECT_EQ(connection->bAppendTextLiteral(&value, test.item, &appended), test.atOnce);
    if (!test.atOnce) {
      EXPECT_EQ(appended, L"before ");
      continue;
    }
    CTStringConcatAW general(CTStringConcatAW::kWideMode, 1252);
    ASSERT_TRUE(connection->bConvertValueToString(&error, &general, &value, test.item, GV_IT_EMPTY, 0, 0));
    EXPECT_EQ(appended, L"before " + std::wstring(general.pszGetW()));
  }
  // A text with a NUL inside is never cut there.
  CAny value;
  value.__SetType(KSTYPE_DSTRW, 0);
  const wchar_t withNul[] = L"ab\0cd";
  value.pclGetIntern()->SetValue(withNul, static_cast<intptr_t>((std::size(withNul) - 1) * sizeof(wchar_t)));
  std::wstring appended;
  EXPECT_FALSE(connection->bAppendTextLiteral(&value, GV_IT_EMPTY, &appended));
  EXPECT_EQ(appended, L"");
}

// A real written to or compared with a DECIMAL column is its exact
// expansion, every digit and no exponent, when the column's scale holds
// every digit after its point (the server stores that very value and
// compares it as a decimal, through the column's index or not); any other
// real, and a real of another column, is the host's text of it.
TEST_F(MySQLValueLiteralTest, RealsOfDecimalColumnsAreTheirExactExpansions) {
  const struct {
    double real;
    bool single;  // a float
    const wchar_t* declared;
    const char* literal;
  } cases[] = {
      {1.2345678901234567e19, false, L"decimal(65,0)", "12345678901234567168"},
      {-9.876543210987655e28, false, L"decimal(65,0)", "-98765432109876546265216450560"},
      {1e65, false, L"DECIMAL(65,0)", "99999999999999999209038626283633850822756121694230455365568299008"},
      {1e20, false, L"decimal", "100000000000000000000"},
      {1e20, false, L"numeric(30)", "100000000000000000000"},
      {1e20, false, L"decimal(30, 4) unsigned", "100000000000000000000"},
      {-0.375, false, L"decimal(10,3)", "-0.375"},
      {0.0, false, L"decimal(65,0)", "0"},
      {-0.0, false, L"decimal(65,0)", "0"},
      {0x1p-38, false, L"decimal(65,38)", "0.00000000000363797880709171295166015625"},
      {3e10, true, L"decimal(20,0)", "30000001024"},
      // More digits after the point than the column keeps (or than the
      // server reads of a literal): the host's text.
      {0.1, false, L"decimal(65,30)", "0.1"},
      {1.5e-7, false, L"decimal(65,0)", "1.5e-07"},
      {-0.375, false, L"decimal(10,2)", "-0.375"},
      {0x1p-39, false, L"decimal(65,39)", "1.8189894035458565e-12"},
      // Another column, or none said.
      {1e20, false, L"double", "1e+20"},
      {1e20, false, L"decimalx(30)", "1e+20"},
      {1e20, false, L"", "1e+20"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.declared << " " << test.real);
    CGVItemDescription* item = new CGVItemDescription();
    item->AddRef();
    ASSERT_TRUE(item->bInit(L"a", L"t", L"a", 1, test.single ? 4 : 8, test.single ? GV_IT_R4 : GV_IT_R8, 0, -1, 0, 0,
                            0, nullptr, nullptr));
    item->SetDBType(test.declared);
    CAny value;
    if (test.single) {
      value.SetR4(static_cast<float>(test.real));
    } else {
      value.SetR8(test.real);
    }
    CTStringConcatAW out(1252, 1252);
    EXPECT_TRUE(connection->bConvertItemValueToString(&error, &out, &value, item, GV_IT_EMPTY,
                                                      test.single ? GV_IT_R4 : GV_IT_R8, 0));
    EXPECT_EQ(std::string(out.pszGetA()), test.literal);
    item->nRelease();
  }
}

TEST_F(MySQLValueLiteralTest, NullAndBinaryValues) {
  CAny value;
  Text(value, L"anything");
  MakeNull(value);
  EXPECT_EQ(Literal(value), "NULL");
  CAny binary;
  Bin(binary, std::string("\0\x01'\\", 4));
  EXPECT_EQ(Literal(binary), "X'0001275C'");
}

TEST_F(MySQLValueLiteralTest, RefusedValuesAreErrorsNeverLiterals) {
  CAny letters;
  Text(letters, L"not a number");
  EXPECT_EQ(Literal(letters, GV_IT_I4), "<refused>") << "a failed cast writes no literal";
  EXPECT_NE(error.eGetErrorType(), GV_ERRORTYPE_NONE);
  error.Reset();
  CAny time;
  Text(time, L"ab:cd");
  EXPECT_EQ(Literal(time, GV_IT_HEURE, GV_IT_HEURE), "<refused>") << "a time text that is no time";
  EXPECT_NE(error.eGetErrorType(), GV_ERRORTYPE_NONE);
}

}  // namespace
