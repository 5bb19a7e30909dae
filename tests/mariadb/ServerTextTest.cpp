// Server texts into conversion variants: each value is selected from the
// private server and the client library's own text is given to the
// setters, the way a result column receives it. Dates, times and
// date-times of every layout and precision; numbers at their limits.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hostvalues/datetime.h"
#include "mariadb/MySQLTemporalText.h"
#include "model/GVCnvVariant.h"
#include "model/ValueFixture.h"
#include "runtime/UserErrors.h"
#include "support/TestServer.h"

namespace {

struct Client;
struct Result;
using InitFn = Client* (*)(Client*);
using RealConnectFn = Client* (*)(Client*, const char*, const char*, const char*, const char*, unsigned,
                                  const char*, unsigned long);
using QueryFn = int (*)(Client*, const char*, unsigned long);
using StoreFn = Result* (*)(Client*);
using RowFn = char** (*)(Result*);
using LengthsFn = unsigned long* (*)(Result*);
using FieldsFn = unsigned (*)(Result*);
using FreeFn = void (*)(Result*);
using ErrorFn = const char* (*)(Client*);
using CloseFn = void (*)(Client*);

// One column's text as the client library gives it; null for NULL.
struct ServerText {
  bool null = true;
  std::string text;
};

class ServerTextTest : public ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    library_ = dlopen("libmariadb.so", RTLD_NOW);
    ASSERT_NE(library_, nullptr) << dlerror();
    Bind(init_, "mysql_init");
    Bind(connect_, "mysql_real_connect");
    Bind(query_, "mysql_real_query");
    Bind(store_, "mysql_store_result");
    Bind(row_, "mysql_fetch_row");
    Bind(lengths_, "mysql_fetch_lengths");
    Bind(fields_, "mysql_num_fields");
    Bind(free_, "mysql_free_result");
    Bind(error_, "mysql_error");
    Bind(close_, "mysql_close");
    const ovtest::TestServer& server = ovtest::TestServer::Get();
    client_ = init_(nullptr);
    ASSERT_NE(client_, nullptr);
    ASSERT_NE(connect_(client_, nullptr, server.user.c_str(), server.password.c_str(), nullptr, 0,
                       server.socket.c_str(), 0),
              nullptr)
        << error_(client_);
    Run("SET NAMES utf8mb4");
    Run("SET SESSION sql_mode = 'ALLOW_INVALID_DATES'");
  }
  void TearDown() override {
    for (CGVConvertVariant* value : values_) value->nRelease();
    if (client_ != nullptr) close_(client_);
    if (library_ != nullptr) dlclose(library_);
    ValueTest::TearDown();
  }

  template <typename Fn>
  void Bind(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(dlsym(library_, name));
    ASSERT_NE(fn, nullptr) << name;
  }
  void Run(const std::string& sql) {
    ASSERT_EQ(query_(client_, sql.data(), sql.size()), 0) << sql << ": " << error_(client_);
    Result* result = store_(client_);
    if (result != nullptr) free_(result);
  }
  // The first row of `sql`, each column as the client library's text.
  std::vector<ServerText> Row(const std::string& sql) {
    std::vector<ServerText> row;
    EXPECT_EQ(query_(client_, sql.data(), sql.size()), 0) << sql << ": " << error_(client_);
    Result* result = store_(client_);
    if (result == nullptr) return row;
    char** texts = row_(result);
    unsigned long* lengths = lengths_(result);
    for (unsigned i = 0; texts != nullptr && i < fields_(result); ++i) {
      ServerText column;
      column.null = texts[i] == nullptr;
      if (!column.null) column.text.assign(texts[i], lengths[i]);
      row.push_back(column);
    }
    free_(result);
    return row;
  }
  ServerText Value(const std::string& expression) {
    std::vector<ServerText> row = Row("SELECT " + expression);
    return row.empty() ? ServerText() : row[0];
  }

  CGVConvertVariant* Buffer(unsigned short type, unsigned long size) {
    auto* value = new CGVConvertVariant(error, nullptr);
    value->AddRef();
    values_.push_back(value);
    EXPECT_TRUE(value->bInitTypeVariantBuffer(type, size));
    return value;
  }
  CGVConvertVariant* Any(unsigned short type) {
    auto* value = new CGVConvertVariant(error, nullptr);
    value->AddRef();
    values_.push_back(value);
    value->InitTypeVariantAny(type, 0);
    return value;
  }
  // Feeds the server's text to the value as a result column does.
  BOOL Feed(CGVConvertVariant* value, const ServerText& text) {
    return value->bSetValueDB(text.text.data(), text.text.size(), 65001);
  }
  // A text read as a DATE and as a DATETIME column into a date-time of a
  // record's item gives the answer, bytes and size of the general route:
  // the text without its minus signs read by the value's layouts (a
  // fraction finer than milliseconds read to the millisecond). The text is given in
  // memory of its exact size, so a read past its end is caught.
  void ExpectReadAsTheGeneralRoute(const std::string& text) {
    const std::unique_ptr<char[]> exact(new char[text.size() + (text.empty() ? 1 : 0)]);
    std::memcpy(exact.get(), text.data(), text.size());
    for (const bool date : {true, false}) {
      SCOPED_TRACE(::testing::PrintToString(text) + " as a " + (date ? "DATE" : "DATETIME"));
      ClearErrors();
      CGVConvertVariant* column = Buffer(KSTYPE_DATETIME, 8);
      std::memset(column->pbyGetBuffer(), 0x5A, 8);
      const BOOL columnRead = g_bMySQLSetTemporal(column, date ? 10u : 12u, exact.get(), text.size(), 65001);
      CGVConvertVariant* general = Buffer(KSTYPE_DATETIME, 8);
      std::memset(general->pbyGetBuffer(), 0x5A, 8);
      std::string stripped;
      for (const char c : text) {
        if (c != '-') stripped += c;
      }
      const BOOL generalRead = general->bSetValueDB(stripped.data(), stripped.size(), 65001);
      EXPECT_EQ(columnRead, generalRead);
      EXPECT_EQ(Bytes(column), Bytes(general));
      EXPECT_EQ(column->nGetUsedSize(), general->nGetUsedSize());
      // The fill's way into a record's item made ready: the shortcut, then
      // the column's reading where it declines, nothing written by it.
      ClearErrors();
      CGVConvertVariant* straight = Buffer(KSTYPE_DATETIME, 8);
      ASSERT_TRUE(straight->bInitBufferDB());
      std::memset(straight->pbyGetBuffer(), 0x5A, 8);
      const int put = g_nMySQLPutDateTime(straight, exact.get(), text.size());
      if (put < 0) {
        EXPECT_EQ(Bytes(straight), std::string(8, 'Z'));
      }
      const BOOL straightRead =
          put >= 0 ? put : g_bMySQLSetTemporal(straight, date ? 10u : 12u, exact.get(), text.size(), 65001);
      EXPECT_EQ(straightRead, generalRead);
      EXPECT_EQ(Bytes(straight), Bytes(general));
      EXPECT_EQ(straight->nGetUsedSize(), general->nGetUsedSize());
      if (put >= 0) ++shortcutTaken;
    }
  }
  // How many texts the fill's shortcut read itself.
  int shortcutTaken = 0;
  static std::string Bytes(const CGVConvertVariant* value) {
    return std::string(reinterpret_cast<const char*>(value->pbyGetBuffer()), value->nGetBufferSize());
  }
  static std::string TextOf(CGVConvertVariant* value) {
    CAny read;
    value->bGetValue(&read);
    return AsciiNarrow(AnyCalcTest::TextOf(read));
  }

 private:
  void* library_ = nullptr;
  Client* client_ = nullptr;
  InitFn init_ = nullptr;
  RealConnectFn connect_ = nullptr;
  QueryFn query_ = nullptr;
  StoreFn store_ = nullptr;
  RowFn row_ = nullptr;
  LengthsFn lengths_ = nullptr;
  FieldsFn fields_ = nullptr;
  FreeFn free_ = nullptr;
  ErrorFn error_ = nullptr;
  CloseFn close_ = nullptr;
  std::vector<CGVConvertVariant*> values_;
};

// What one server text becomes in the three date and time layouts; a null
// expectation means the text is refused (user error 53, area unchanged).
struct TemporalCase {
  std::string expression;
  const char* date8;     // YYYYMMDD
  const char* dateTime;  // "YYYY-MM-DD ms" of the 8-byte date-time
  const char* time;      // HHMMSSmmm
};

std::string DateTimeText(const unsigned char* bytes) {
  CDateTimeBase value;
  std::memcpy(&value, bytes, 8);
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %d", value.m_wAnnee, value.m_byMois, value.m_byJour,
                value.m_nMilliJour);
  return text;
}

std::vector<TemporalCase> TemporalCases() {
  std::vector<TemporalCase> cases = {
      {"CAST('2024-02-03' AS DATE)", "20240203", "2024-02-03 0", nullptr},
      {"CAST('-12:34:56' AS TIME)", nullptr, nullptr, nullptr},
      {"CAST('838:59:59' AS TIME)", nullptr, nullptr, nullptr},
      {"CAST('24:00:00' AS TIME)", nullptr, nullptr, nullptr},
      {"CAST('00:00:00' AS TIME)", nullptr, "0000-00-00 0", "000000000"},
      {"CAST('23:59:59.999' AS TIME(3))", nullptr, "0000-00-00 86399999", "235959999"},
      {"TIMESTAMP'2024-02-03 01:02:03.5'", "20240203", "2024-02-03 3723500", "010203500"},
  };
  // Every fractional precision of DATETIME and TIME: the server cuts the
  // fraction to p digits; milliseconds keep the first three of them.
  const char* const millis[7] = {"000", "900", "980", "987", "987", "987", "987"};
  for (int p = 0; p <= 6; ++p) {
    static std::string dateTimes[7];
    static std::string times[7];
    static std::string digits[7];
    const int ms = std::atoi(millis[p]);
    dateTimes[p] = "2024-02-03 " + std::to_string(12 * 3600000 + 34 * 60000 + 56 * 1000 + ms);
    times[p] = "0000-00-00 " + std::to_string(12 * 3600000 + 34 * 60000 + 56 * 1000 + ms);
    digits[p] = std::string("123456") + millis[p];
    cases.push_back({"CAST('2024-02-03 12:34:56.987654' AS DATETIME(" + std::to_string(p) + "))", "20240203",
                     dateTimes[p].c_str(), digits[p].c_str()});
    cases.push_back({"CAST('12:34:56.987654' AS TIME(" + std::to_string(p) + "))", nullptr, times[p].c_str(),
                     digits[p].c_str()});
  }
  return cases;
}

TEST_F(ServerTextTest, DatesTimesAndDateTimesOfEveryLayoutAndPrecision) {
  for (const TemporalCase& c : TemporalCases()) {
    const ServerText text = Value(c.expression);
    SCOPED_TRACE(c.expression + " -> \"" + text.text + "\"");
    ASSERT_FALSE(text.null);

    ClearErrors();
    CGVConvertVariant* date = Buffer(KSTYPE_DATEA, 9);
    std::memset(date->pbyGetBuffer(), 'x', 9);
    EXPECT_EQ(Feed(date, text), c.date8 != nullptr ? TRUE : FALSE);
    if (c.date8 != nullptr) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(date->pbyGetBuffer()), 9), std::string(c.date8) + '\0');
    } else {
      EXPECT_EQ(UserError(), kUserErrorConversion);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(date->pbyGetBuffer()), 9), std::string(9, 'x'));
    }

    ClearErrors();
    CGVConvertVariant* dateTime = Buffer(KSTYPE_DATETIME, 8);
    std::memset(dateTime->pbyGetBuffer(), 0x5A, 8);
    EXPECT_EQ(Feed(dateTime, text), c.dateTime != nullptr ? TRUE : FALSE);
    if (c.dateTime != nullptr) {
      EXPECT_EQ(DateTimeText(dateTime->pbyGetBuffer()), c.dateTime);
    } else {
      EXPECT_EQ(UserError(), kUserErrorConversion);
      EXPECT_EQ(dateTime->pbyGetBuffer()[7], 0x5A);
    }

    ClearErrors();
    CGVConvertVariant* time = Buffer(KSTYPE_TIMEA, 10);
    EXPECT_EQ(Feed(time, text), c.time != nullptr ? TRUE : FALSE);
    if (c.time != nullptr) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(time->pbyGetBuffer()), 10), std::string(c.time) + '\0');
      // A smaller time keeps the digits it has room for, and its terminator.
      CGVConvertVariant* minutes = Buffer(KSTYPE_TIMEA, 7);
      ASSERT_TRUE(Feed(minutes, text));
      EXPECT_EQ(std::string(reinterpret_cast<char*>(minutes->pbyGetBuffer()), 7),
                std::string(c.time, 6) + '\0');
    } else {
      EXPECT_EQ(UserError(), kUserErrorConversion);
    }

    // A value of its own (kind 1) takes the same result.
    if (c.dateTime != nullptr) {
      CGVConvertVariant* own = Any(KSTYPE_DATETIME);
      ASSERT_TRUE(own->bInitBufferDB());
      ASSERT_TRUE(Feed(own, text));
      CAny read;
      own->bGetValue(&read);
      const void* bytes = nullptr;
      read.m_clIntern.nGetDataAdr(&bytes);
      EXPECT_EQ(DateTimeText(static_cast<const unsigned char*>(bytes)), c.dateTime);
    }
  }
}

// A DATE, DATETIME or TIMESTAMP column read the statement's way into a
// date-time in a buffer (a record's item) gives the bytes, size and answer
// of the general path; a buffer too small for the value is refused alike,
// and a fraction finer than the host's milliseconds is read to the
// millisecond alike.
TEST_F(ServerTextTest, ColumnDateTimesIntoABufferMatchTheGeneralPath) {
  for (const TemporalCase& c : TemporalCases()) {
    const bool date = c.expression.find(" AS DATE)") != std::string::npos;
    const bool dateTime = c.expression.find("DATETIME") != std::string::npos || c.expression.find("TIMESTAMP") == 0;
    if (!date && !dateTime) continue;
    const ServerText text = Value(c.expression);
    SCOPED_TRACE(c.expression + " -> \"" + text.text + "\"");
    ASSERT_FALSE(text.null);
    for (const unsigned long size : {8ul, 12ul, 7ul}) {
      ClearErrors();
      CGVConvertVariant* general = Buffer(KSTYPE_DATETIME, size);
      std::memset(general->pbyGetBuffer(), 0x5A, size);
      const BOOL generalRead = Feed(general, text);
      CGVConvertVariant* column = Buffer(KSTYPE_DATETIME, size);
      std::memset(column->pbyGetBuffer(), 0x5A, size);
      const BOOL columnRead =
          g_bMySQLSetTemporal(column, date ? 10u : 12u, text.text.data(), text.text.size(), 65001);
      EXPECT_EQ(columnRead, generalRead) << size;
      EXPECT_EQ(Bytes(column), Bytes(general)) << size;
      EXPECT_EQ(column->nGetUsedSize(), general->nGetUsedSize()) << size;
      EXPECT_EQ(column->bIsNull(), general->bIsNull()) << size;
    }
  }
}

// Texts laid out almost as the server's (a wrong digit or separator at
// every kind of place, bytes whose high bit is set, fractions of every
// length) read as a DATE or DATETIME column into a date-time of a record's
// item: what the column's reading gives is what its general route gives,
// the text without its minus signs read by the value's layouts.
TEST_F(ServerTextTest, DateTimeTextsOutOfLayoutReadAsTheGeneralRouteReadsThem) {
  const std::string texts[] = {
      "2024-02-03 12:34:56", "2024-02-03", "9999-12-31 23:59:59", "0000-00-00 00:00:00", "2024-02-03 24:00:00",
      "2024-02-03 23:60:00", "2024-02-03 23:59:60", "2024-02-03 99:99:99", "2024-13-03", "2024-02-32", "2024-00-00",
      "2024-02-31 12:00:00", "2024-99-99 12:00:00",
      "2024-02-03 12:34:56.5", "2024-02-03 12:34:56.123", "2024-02-03 12:34:56.123000", "2024-02-03 12:34:56.1234",
      "2024-02-03 12:34:56.", "2024-02-03 12:34:56.1234567", "2024-02-03 12:34:56.12a", "2024-02-3 12:34:56",
      "2024/02/03 12:34:56", "2024-02-03T12:34:56", "2024-02-03 12-34-56", "2024-02-03 12:34:5x",
      "2024-02-03 12:34:5/", "2024-02-03 12:34:5:", "2024-02-03 12:34:\xCA" "6", "\xCA" "024-02-03",
      "2024-02-03 1\xFA:34:56", "202a-02-03", "2024-0a-03", "2024-02-0:", "2024-02-03 12:34:5\x80",
      "2024-02-03x12:34:56", "2024-02-03 12:3456", "20240203", "20240203123456", "2024-02-03 12:34"};
  for (const std::string& text : texts) ExpectReadAsTheGeneralRoute(text);
  EXPECT_GT(shortcutTaken, 10);
}

// The server's layouts with each byte in turn replaced by a byte of every
// kind (a digit at the edges, each separator, a letter, NUL, bytes with the
// high bit set), each cut at every length, fractions of every width with a
// last digit 0 and not 0, and the limits of each field: read by the
// column's way, each gives what the general route gives.
TEST_F(ServerTextTest, DateTimeTextsWithEveryByteChangedReadAsTheGeneralRouteReadsThem) {
  const std::string layouts[] = {"2024-02-03 12:34:56", "2024-02-03", "2024-02-03 12:34:56.123456"};
  const char replacements[] = {'0', '9', '/', ':', '-', ' ', '.', 'a', '\0', '\x80', '\xFA', '\xFF'};
  std::vector<std::string> texts;
  for (const std::string& layout : layouts) {
    for (size_t at = 0; at < layout.size(); ++at) {
      for (const char replacement : replacements) {
        std::string text = layout;
        text[at] = replacement;
        texts.push_back(text);
      }
    }
    for (size_t length = 0; length <= layout.size() + 1; ++length)
      texts.push_back(length <= layout.size() ? layout.substr(0, length) : layout + "0");
  }
  for (size_t width = 0; width <= 7; ++width) {
    for (const char last : {'0', '7'}) {
      std::string text = "2024-02-03 12:34:56";
      if (width > 0) text += "." + std::string(width - 1, '4') + last;
      texts.push_back(text);
      texts.push_back(width > 0 ? text.substr(0, 10) + text.substr(19) : text.substr(0, 10));
    }
  }
  for (const char* limit : {"0000-00-00 00:00:00", "0000-00-00", "0001-01-01 00:00:00.000", "9999-12-31 23:59:59.999",
                            "9999-12-31 23:59:59.999000", "9999-12-31 23:59:59.999001", "2024-02-03 23:59:59",
                            "2024-02-03 24:59:59", "2024-02-03 23:60:59", "2024-02-03 23:59:60", "2024-02-03 19:59:59",
                            "2024-02-03 20:00:00", "2024-12-31", "2024-12-32", "2024-19-31", "2024-10-10 10:10:10"})
    texts.push_back(limit);
  for (const std::string& text : texts) ExpectReadAsTheGeneralRoute(text);
  EXPECT_GT(shortcutTaken, 100);
}

// The fill's date-time shortcut takes only a record's date-time item of 8
// bytes made ready for server texts; into any other value it declines and
// leaves it as it was, and the column's reading that follows gives what
// that reading alone gives.
TEST_F(ServerTextTest, TheFillsDateTimeShortcutTakesOnlyAReadyDateTimeItem) {
  struct STarget {
    const char* label;
    unsigned short type;
    unsigned long size;  // 0: a value of its own
    bool ready;          // the database side made ready
    bool taken;
  };
  const STarget targets[] = {
      {"ready date-time item", KSTYPE_DATETIME, 8, true, true},
      {"larger date-time buffer", KSTYPE_DATETIME, 12, true, false},
      {"smaller date-time buffer", KSTYPE_DATETIME, 7, true, false},
      {"own date-time", KSTYPE_DATETIME, 0, false, false},
      {"wide date buffer", KSTYPE_DATEW, 18, true, false},
      {"wide text buffer", KSTYPE_DSTRW, 64, true, false},
      {"integer buffer", KSTYPE_I8, 8, true, false},
  };
  for (const STarget& target : targets) {
    for (const char* text : {"2024-02-03 12:34:56", "2024-02-03", "2024-02-03 12:34:56.250",
                             "0000-00-00 00:00:00", "2024-02-03 12:34:56.1234"}) {
      SCOPED_TRACE(std::string(target.label) + ", \"" + text + "\"");
      const auto make = [&] {
        CGVConvertVariant* value = target.size == 0 ? Any(target.type) : Buffer(target.type, target.size);
        if (target.ready) {
          EXPECT_TRUE(value->bInitBufferDB());
        }
        if (target.size != 0) std::memset(value->pbyGetBuffer(), 0x5A, target.size);
        return value;
      };
      const unsigned long n = std::strlen(text);
      const unsigned nativeType = n == 10 ? 10u : 12u;
      ClearErrors();
      CGVConvertVariant* general = make();
      const BOOL generalRead = g_bMySQLSetTemporal(general, nativeType, text, n, 65001);
      const unsigned generalError = UserError();
      ClearErrors();
      CGVConvertVariant* straight = make();
      const int put = g_nMySQLPutDateTime(straight, text, n);
      // A fraction finer than milliseconds too: it is read to the
      // millisecond.
      EXPECT_EQ(put >= 0, target.taken);
      if (put < 0 && target.size != 0) {
        EXPECT_EQ(Bytes(straight), std::string(target.size, 'Z'));
      }
      const BOOL straightRead = put >= 0 ? put : g_bMySQLSetTemporal(straight, nativeType, text, n, 65001);
      EXPECT_EQ(straightRead, generalRead);
      EXPECT_EQ(UserError(), generalError);
      EXPECT_EQ(straight->nGetUsedSize(), general->nGetUsedSize());
      EXPECT_EQ(straight->bIsNull(), general->bIsNull());
      if (target.size != 0) {
        EXPECT_EQ(Bytes(straight), Bytes(general));
      } else {
        EXPECT_EQ(TextOf(straight), TextOf(general));
      }
    }
  }
}

TEST_F(ServerTextTest, ZeroInvalidAndYearDatesAreKeptAsTheServerSendsThem) {
  // A temporary table: it lives only in this test's session.
  Run("CREATE DATABASE IF NOT EXISTS ov_server_text");
  Run("USE ov_server_text");
  Run("CREATE TEMPORARY TABLE dates (y YEAR, d DATE, dt DATETIME)");
  Run("INSERT INTO dates VALUES (2024, '0000-00-00', '0000-00-00 00:00:00'), (1999, '2024-02-31', "
      "'2024-02-31 10:00:00')");
  const std::vector<ServerText> zero = Row("SELECT y, d, dt FROM dates WHERE y = 2024");
  const std::vector<ServerText> invalid = Row("SELECT y, d, dt FROM dates WHERE y = 1999");
  ASSERT_EQ(zero.size(), 3u);
  ASSERT_EQ(invalid.size(), 3u);

  CGVConvertVariant* year = Buffer(KSTYPE_DATEA, 9);
  ASSERT_TRUE(Feed(year, zero[0])) << zero[0].text;
  EXPECT_STREQ(reinterpret_cast<char*>(year->pbyGetBuffer()), "20240000");

  CGVConvertVariant* zeroDate = Buffer(KSTYPE_DATEA, 9);
  ASSERT_TRUE(Feed(zeroDate, zero[1])) << zero[1].text;
  EXPECT_STREQ(reinterpret_cast<char*>(zeroDate->pbyGetBuffer()), "00000000");
  CGVConvertVariant* zeroDateTime = Buffer(KSTYPE_DATETIME, 8);
  ASSERT_TRUE(Feed(zeroDateTime, zero[2])) << zero[2].text;
  EXPECT_EQ(DateTimeText(zeroDateTime->pbyGetBuffer()), "0000-00-00 0");

  CGVConvertVariant* invalidDate = Buffer(KSTYPE_DATETIME, 8);
  ASSERT_TRUE(Feed(invalidDate, invalid[1])) << invalid[1].text;
  EXPECT_EQ(DateTimeText(invalidDate->pbyGetBuffer()), "2024-02-31 0");
  CGVConvertVariant* invalidDateTime = Buffer(KSTYPE_DATETIME, 8);
  ASSERT_TRUE(Feed(invalidDateTime, invalid[2]));
  EXPECT_EQ(DateTimeText(invalidDateTime->pbyGetBuffer()), "2024-02-31 36000000");
}

// A number of every numeric type at its limits, signed and unsigned.
struct NumberCase {
  std::string expression;
  unsigned short type;
  const char* expected;  // the value's text; null: refused
};

TEST_F(ServerTextTest, NumbersAtTheirLimitsSignedAndUnsigned) {
  const NumberCase cases[] = {
      {"CAST(18446744073709551615 AS UNSIGNED)", KSTYPE_UI8, "18446744073709551615"},
      {"CAST(9223372036854775808 AS UNSIGNED)", KSTYPE_UI8, "9223372036854775808"},
      {"CAST(-9223372036854775808 AS SIGNED)", KSTYPE_I8, "-9223372036854775808"},
      {"CAST(9223372036854775807 AS SIGNED)", KSTYPE_I8, "9223372036854775807"},
      {"CAST(18446744073709551615 AS UNSIGNED)", KSTYPE_I8, nullptr},
      {"CAST(4294967295 AS UNSIGNED)", KSTYPE_UI4, "4294967295"},
      {"CAST(-2147483648 AS SIGNED)", KSTYPE_I4, "-2147483648"},
      {"CAST(2147483647 AS SIGNED)", KSTYPE_I4, "2147483647"},
      {"CAST(4294967295 AS UNSIGNED)", KSTYPE_I4, nullptr},
      {"65535", KSTYPE_UI2, "65535"},
      {"-32768", KSTYPE_I2, "-32768"},
      {"255", KSTYPE_UI1, "255"},
      {"-128", KSTYPE_I1, "-128"},
      {"256", KSTYPE_UI1, nullptr},
      {"CAST(-1.5 AS DOUBLE)", KSTYPE_R8, "-1.5"},
      {"CAST(0.25 AS FLOAT)", KSTYPE_R4, "0.25"},
      {"CAST(-1234.567891 AS DECIMAL(10,6))", KSTYPE_CY, "-1234.567891"},
      {"CAST('12345678901234567890.123456789012345678' AS DECIMAL(38,18))", KSTYPE_DECIMAL,
       "12345678901234567890.123456789012345678"},
  };
  for (const NumberCase& c : cases) {
    const ServerText text = Value(c.expression);
    SCOPED_TRACE(c.expression + " -> \"" + text.text + "\" into type " + std::to_string(c.type));
    ASSERT_FALSE(text.null);
    ClearErrors();
    CGVConvertVariant* own = Any(c.type);
    ASSERT_TRUE(own->bInitBufferDB());
    EXPECT_EQ(Feed(own, text), c.expected != nullptr ? TRUE : FALSE) << Report();
    if (c.expected != nullptr) {
      EXPECT_EQ(TextOf(own), c.expected);
    } else {
      EXPECT_EQ(UserError(), kUserErrorConversion);
    }
    if (c.type == KSTYPE_DECIMAL) continue;
    ClearErrors();
    CGVConvertVariant* buffer = Buffer(c.type, 16);
    EXPECT_EQ(Feed(buffer, text), c.expected != nullptr ? TRUE : FALSE) << Report();
    if (c.expected != nullptr) {
      EXPECT_EQ(TextOf(buffer), c.expected);
    }
  }
}

TEST_F(ServerTextTest, TextsInTheHostCodePageAndInUtf16) {
  const ServerText text = Value("_utf8mb4'h\xC3\xA9llo \xF0\x9F\x98\x80'");
  CGVConvertVariant* wide = Buffer(KSTYPE_DSTRW, 20);
  ASSERT_TRUE(Feed(wide, text));
  CAny read;
  wide->bGetValue(&read);
  EXPECT_EQ(AnyCalcTest::TextOf(read), L"h\u00e9llo \U0001F600");
  CGVConvertVariant* ansi = Buffer(KSTYPE_DSTRA, 4);
  ASSERT_TRUE(Feed(ansi, Value("_utf8mb4'h\xC3\xA9l'"))) << Report();
  const uint8_t expected[4] = {'h', 0xE9, 'l', 0};
  EXPECT_EQ(std::memcmp(ansi->pbyGetBuffer(), expected, 4), 0);
  // A text longer than the buffer is refused, the buffer as it was.
  ClearErrors();
  EXPECT_FALSE(Feed(ansi, text));
  EXPECT_EQ(UserError(), kUserErrorValueLongerThanItem) << Report();
  EXPECT_EQ(std::memcmp(ansi->pbyGetBuffer(), expected, 4), 0);
}

// DECIMAL texts of every precision and scale read straight into a host
// decimal: the same number as the host's text cast gives (the general path)
// whenever a host decimal holds it (38 significant digits and 38 decimals,
// zeros at the end of the decimals dropped where needed); refused (user
// error 53, value unchanged) when it would have to be rounded.
TEST_F(ServerTextTest, DecimalsStraightIntoHostDecimalsMatchTheCastOrAreRefused) {
  std::vector<std::string> expressions;
  for (const int precision : {1, 2, 9, 10, 18, 19, 20, 37, 38, 39, 50, 65}) {
    for (const int scale : {0, 1, precision / 2, precision < 30 ? precision : 30}) {
      if (scale > precision || scale > 30) continue;
      const std::string type = "DECIMAL(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
      std::string largest = std::string(static_cast<size_t>(precision - scale), '9');
      if (largest.empty()) largest = "0";
      if (scale > 0) largest += "." + std::string(static_cast<size_t>(scale), '9');
      const std::string smallest = scale > 0 ? "0." + std::string(static_cast<size_t>(scale - 1), '0') + "1" : "1";
      for (const std::string& number : {largest, "-" + largest, smallest, "-" + smallest, std::string("0")})
        expressions.push_back("CAST('" + number + "' AS " + type + ")");
      if (precision - scale >= 1) expressions.push_back("CAST('-1.5' AS " + type + ")");
    }
  }
  // Zeros at the end of the decimals that a host decimal does not need.
  expressions.push_back("CAST('12345678901234567890.5' AS DECIMAL(65,30))");
  expressions.push_back("CAST('-0.000000000000000000000000000001' AS DECIMAL(65,30))");
  for (const std::string& expression : expressions) {
    const ServerText text = Value(expression);
    SCOPED_TRACE(expression + " -> \"" + text.text + "\"");
    ASSERT_FALSE(text.null);
    size_t significant = 0;
    bool leading = true;
    for (char c : text.text) {
      if (c < '0' || c > '9') continue;
      if (c != '0') leading = false;
      if (!leading) ++significant;
    }
    const size_t point = text.text.find('.');
    const std::string decimals = point == std::string::npos ? "" : text.text.substr(point + 1);
    size_t trailingZeros = 0;
    while (trailingZeros < decimals.size() && decimals[decimals.size() - 1 - trailingZeros] == '0') ++trailingZeros;
    const bool fits = significant <= 38 + trailingZeros;

    ClearErrors();
    CGVConvertVariant* cast = Any(KSTYPE_DECIMAL);
    const BOOL castRead = Feed(cast, text);
    ClearErrors();
    CGVConvertVariant* direct = Any(KSTYPE_DECIMAL);
    ASSERT_TRUE(direct->bInitBufferDB());
    const int read = direct->nSetDecimalText(text.text.data(), text.text.size());
    if (!fits) {
      EXPECT_EQ(read, 0);
      EXPECT_EQ(UserError(), 53u) << Report();
      EXPECT_EQ(TextOf(direct), "0");
      continue;
    }
    ASSERT_EQ(read, 1) << Report();
    ASSERT_TRUE(castRead) << Report();
    EXPECT_EQ(TextOf(direct), TextOf(cast));
  }
  // Anything but [-]digits[.digits] is left to the general path.
  CGVConvertVariant* direct = Any(KSTYPE_DECIMAL);
  for (const char* other : {"", "-", ".", "+1", " 1", "1e5", "1.2.3", "1-"})
    EXPECT_EQ(direct->nSetDecimalText(other, std::strlen(other)), -1) << other;
  EXPECT_EQ(Any(KSTYPE_R8)->nSetDecimalText("1.5", 3), -1);
}

// DECIMAL texts into the host's currency (a count of millionths) counted
// straight from the digits: the same amount, byte for byte, as the host's
// text cast gives, in an own value and in a buffer, across the scales a
// currency item stands for and integer parts up to twelve digits; longer
// numbers and other texts are left to the cast.
TEST_F(ServerTextTest, DecimalsStraightIntoCurrencyMatchTheCast) {
  std::vector<std::string> numbers = {"0", "1", "-1", "0.5", "-0.000001", "7.25", "-1234.5"};
  for (int integerDigits = 1; integerDigits <= 12; ++integerDigits) {
    for (int scale = 0; scale <= 6; ++scale) {
      std::string largest(static_cast<size_t>(integerDigits), '9');
      if (scale > 0) largest += "." + std::string(static_cast<size_t>(scale), '9');
      numbers.push_back(largest);
      numbers.push_back("-" + largest);
    }
  }
  for (const std::string& number : numbers) {
    for (const int scale : {0, 2, 6}) {
      const std::string expression = "CAST('" + number + "' AS DECIMAL(18," + std::to_string(scale) + "))";
      const ServerText text = Value(expression);
      SCOPED_TRACE(expression + " -> \"" + text.text + "\"");
      ASSERT_FALSE(text.null);
      const size_t from = text.text.find_first_not_of("-0");
      const size_t point = text.text.find('.');
      const size_t integerDigits =
          from == std::string::npos || from == point ? 0 : (point == std::string::npos ? text.text.size() : point) - from;
      if (integerDigits > 12) {
        EXPECT_EQ(Buffer(KSTYPE_CY, 10)->nSetDecimalText(text.text.data(), text.text.size()), -1);
        continue;
      }
      ClearErrors();
      CGVConvertVariant* cast = Buffer(KSTYPE_CY, 10);
      ASSERT_TRUE(Feed(cast, text)) << Report();
      CGVConvertVariant* direct = Buffer(KSTYPE_CY, 10);
      ASSERT_EQ(direct->nSetDecimalText(text.text.data(), text.text.size()), 1) << Report();
      EXPECT_EQ(std::memcmp(direct->pbyGetBuffer(), cast->pbyGetBuffer(), 10), 0);
      EXPECT_FALSE(direct->bIsNull());
      CGVConvertVariant* castAny = Any(KSTYPE_CY);
      ASSERT_TRUE(Feed(castAny, text)) << Report();
      CGVConvertVariant* directAny = Any(KSTYPE_CY);
      ASSERT_EQ(directAny->nSetDecimalText(text.text.data(), text.text.size()), 1) << Report();
      EXPECT_EQ(TextOf(directAny), TextOf(castAny));
      CAny castRead, directRead;
      castAny->bGetValue(&castRead);
      directAny->bGetValue(&directRead);
      EXPECT_EQ(directRead.nGetTypeCode(), KSTYPE_CY);
      const void* castBytes = nullptr;
      const void* directBytes = nullptr;
      castRead.m_clIntern.nGetDataAdr(&castBytes);
      directRead.m_clIntern.nGetDataAdr(&directBytes);
      ASSERT_NE(castBytes, nullptr);
      ASSERT_NE(directBytes, nullptr);
      EXPECT_EQ(std::memcmp(directBytes, castBytes, 10), 0);
    }
  }
  // Thirteen integer digits, a seventh decimal, anything but
  // [-]digits[.digits]: the cast decides.
  CGVConvertVariant* direct = Buffer(KSTYPE_CY, 10);
  for (const char* other : {"1234567890123", "-1234567890123.5", "0.1234567", "", "-", ".5", "1.", "+1", "1e5",
                            "1.2.3", " 1"})
    EXPECT_EQ(direct->nSetDecimalText(other, std::strlen(other)), -1) << other;
  EXPECT_EQ(Buffer(KSTYPE_CY, 8)->nSetDecimalText("1.5", 3), -1);
}

// Currency texts at every edge of the straight count (signs, leading
// zeros, twelve and thirteen integer digits, each number of decimals up to
// seven, a point without digits, bytes of every kind where a digit or the
// point would be), each given in memory of its exact size: what the count
// takes is the amount the cast gives, byte for byte; what it leaves (-1)
// leaves the value as it was, for the cast to decide.
TEST_F(ServerTextTest, CurrencyTextsAtEveryEdgeCountAsTheCastReadsThem) {
  const struct {
    std::string text;
    bool counted;
  } cases[] = {
      {"0", true}, {"-0", true}, {"000", true}, {"0.0", true}, {"-000.000000", true}, {"1", true}, {"-1", true},
      {"9", true}, {"10", true}, {"0.000001", true}, {"-0.000001", true}, {"0.5", true}, {"-0.5", true},
      {"7.25", true}, {"12345678.12", true}, {"999999999999", true}, {"-999999999999", true},
      {"999999999999.999999", true}, {"-999999999999.999999", true}, {"100000000000.000001", true},
      {"000000000000000999999999999.5", true}, {"123456789012.5", true}, {"1.2", true}, {"1.23", true},
      {"1.234", true}, {"1.2345", true}, {"1.23456", true}, {"1.234567", true}, {"1.2345670", false},
      {"1.2345678", false}, {"999999999999.9999999", false}, {"1234567890123", false}, {"-1234567890123.5", false},
      {"0001234567890123", false}, {"12.", false}, {".5", false}, {"-.5", false}, {"-", false}, {"", false},
      {"+1", false}, {"1e5", false}, {"1.2.3", false}, {" 1", false}, {"1 ", false}, {"1.5 ", false},
      {"1,5", false}, {std::string("1\0", 2), false}, {std::string("1.5\0", 4), false}, {"\x80", false},
      {"1.\xFA", false}, {"12:5", false}, {"1/5", false}, {"--1", false}, {"1-", false}, {"-0-", false},
      {"123456789012:", false}, {"1.23456/", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    const std::unique_ptr<char[]> exact(new char[c.text.size() + (c.text.empty() ? 1 : 0)]);
    std::memcpy(exact.get(), c.text.data(), c.text.size());
    ClearErrors();
    CGVConvertVariant* direct = Buffer(KSTYPE_CY, 10);
    std::memset(direct->pbyGetBuffer(), 0x5A, 10);
    const int counted = direct->nSetDecimalText(exact.get(), c.text.size());
    if (!c.counted) {
      EXPECT_EQ(counted, -1);
      EXPECT_EQ(Bytes(direct), std::string(10, 'Z'));
      continue;
    }
    ASSERT_EQ(counted, 1) << Report();
    CGVConvertVariant* cast = Buffer(KSTYPE_CY, 10);
    ASSERT_TRUE(cast->bSetValueDB(c.text.data(), c.text.size(), 65001)) << Report();
    EXPECT_EQ(Bytes(direct), Bytes(cast));
    EXPECT_EQ(direct->nGetUsedSize(), cast->nGetUsedSize());
  }
}

}  // namespace
