// What the server's texts about a table's columns stand for: the form of
// the rows each server gives, defaults as each form writes them, bit
// literals, generated columns, declared types. The texts are those
// MariaDB and MySQL servers print.
#include "mariadb/MySQLSchemaTexts.h"

#include <gtest/gtest.h>

#include <string>

#include "support/AsciiText.h"

namespace {

// The versions stand on both sides of each change of form: MariaDB between 10.2.6 and 10.2.7,
// MySQL between 4.0.30 and 4.1.0 and again between 5.7.5 and 5.7.6. The three numbers must be
// compared in order of weight: 11.0.0 has a smaller minor and revision than 10.2.7 and still gives
// the later form.
TEST(MySQLSchemaTextsTest, EachServerGivesItsForm) {
  struct Case {
    // Part of the key, since the two servers change form at different versions: a threshold of one
    // must not be applied to the other.
    bool mariaDB;
    int major, minor, revision;
    eMySQLColumnRows form;
  };
  const Case cases[] = {
      {true, 10, 11, 19, eMySQLColumnRows::kInformationSchemaQuoted},
      {true, 10, 2, 7, eMySQLColumnRows::kInformationSchemaQuoted},
      {true, 11, 0, 0, eMySQLColumnRows::kInformationSchemaQuoted},
      {true, 10, 2, 6, eMySQLColumnRows::kShowFullColumns},  // defaults still unquoted
      {true, 10, 1, 48, eMySQLColumnRows::kShowFullColumns},
      {true, 5, 5, 68, eMySQLColumnRows::kShowFullColumns},
      {false, 8, 0, 36, eMySQLColumnRows::kInformationSchema},
      {false, 5, 7, 6, eMySQLColumnRows::kInformationSchema},
      {false, 5, 7, 5, eMySQLColumnRows::kShowFullColumns},
      {false, 4, 1, 0, eMySQLColumnRows::kShowFullColumns},
      {false, 4, 0, 30, eMySQLColumnRows::kShowColumns},
      {false, 0, 0, 0, eMySQLColumnRows::kShowColumns},  // version not read yet
  };
  for (const Case& c : cases) {
    // The server and version go into the failure message, which is what tells the cases of this
    // loop apart.
    EXPECT_EQ(MySQLColumnRowsOfServer(c.mariaDB, c.major, c.minor, c.revision), c.form)
        << (c.mariaDB ? "MariaDB " : "MySQL ") << c.major << "." << c.minor << "." << c.revision;
  }
  // What the rows of a form carry limits what can be read from them: the plain SHOW COLUMNS form
  // has no collation, SHOW FULL COLUMNS has one but no generation, and both information schema
  // forms have the generation.
  EXPECT_FALSE(MySQLColumnRowsHaveCollation(eMySQLColumnRows::kShowColumns));
  EXPECT_TRUE(MySQLColumnRowsHaveCollation(eMySQLColumnRows::kShowFullColumns));
  EXPECT_FALSE(MySQLColumnRowsHaveGeneration(eMySQLColumnRows::kShowFullColumns));
  EXPECT_TRUE(MySQLColumnRowsHaveGeneration(eMySQLColumnRows::kInformationSchema));
  EXPECT_TRUE(MySQLColumnRowsHaveGeneration(eMySQLColumnRows::kInformationSchemaQuoted));
}

// The same text means different things by form, so each group of cases fixes its own reading. NULL
// is the absence of a default in the quoted form and a four-letter text in the plain information
// schema form; 'x' loses its quotes in the quoted form and keeps them in the SHOW form.
TEST(MySQLSchemaTextsTest, DefaultsAsEachFormWritesThem) {
  using K = eMySQLDefaultKind;
  // One-letter names keep the table of cases readable; they stand for the three forms that the
  // groups below go through.
  const auto Q = eMySQLColumnRows::kInformationSchemaQuoted;
  const auto I = eMySQLColumnRows::kInformationSchema;
  const auto F = eMySQLColumnRows::kShowFullColumns;
  struct Case {
    eMySQLColumnRows form;
    const wchar_t* text;  // null: SQL NULL
    // The row's extra text, which can settle the kind: (rand() * 10) is read as an expression
    // where this says DEFAULT_GENERATED.
    const wchar_t* extra;
    // The column's type class, passed in because the text alone is ambiguous: CURRENT_TIMESTAMP is
    // an expression for a temporal column and a plain value for a text column, and b'101' is a bit
    // value for a bit column alone.
    bool bit, temporal;
    K kind;
    // The text expected after unquoting. For a bit default it is the literal as the server wrote
    // it, with the number in the next field; for a NULL default it is not compared.
    const wchar_t* value;
    // The number a bit default stands for, first digit highest: b'101000001111' splits into 1010
    // 0000 1111 and gives 0xA0F. It is 0 and not compared for the other kinds.
    uint64_t bits;
  };
  const Case cases[] = {
      // MariaDB 10.2.7 and later: literals quoted, NULL written, expressions as they stand.
      {Q, nullptr, L"", false, false, K::kNull, L"", 0},
      {Q, L"NULL", L"", false, false, K::kNull, L"", 0},
      {Q, L"'NULL'", L"", false, false, K::kValue, L"NULL", 0},
      {Q, L"4294967295", L"", false, false, K::kValue, L"4294967295", 0},
      {Q, L"-5", L"", false, false, K::kValue, L"-5", 0},
      {Q, L"-0.00001", L"", false, false, K::kValue, L"-0.00001", 0},
      {Q, L"1.5e300", L"", false, false, K::kValue, L"1.5e300", 0},
      {Q, L"12345678901234567890123456789012345.123456789012345678901234567890", L"", false, false, K::kValue,
       L"12345678901234567890123456789012345.123456789012345678901234567890", 0},
      {Q, L"'it''s a \"test\" \\\\ back'", L"", false, false, K::kValue, L"it's a \"test\" \\ back", 0},
      {Q, L"'concat(''a'',''b'')'", L"", false, false, K::kValue, L"concat('a','b')", 0},
      {Q, L"concat('a','b')", L"", false, false, K::kExpression, L"concat('a','b')", 0},
      {Q, L"''", L"", false, false, K::kValue, L"", 0},
      {Q, L"'-838:59:59.000000'", L"", false, true, K::kValue, L"-838:59:59.000000", 0},
      {Q, L"current_timestamp(3)", L"on update current_timestamp(3)", false, true, K::kExpression,
       L"current_timestamp(3)", 0},
      {Q, L"(curdate() + interval 1 day)", L"", false, true, K::kExpression, L"(curdate() + interval 1 day)", 0},
      {Q, L"(1 + 2)", L"", false, false, K::kExpression, L"(1 + 2)", 0},
      {Q, L"b'101000001111'", L"", true, false, K::kBits, L"b'101000001111'", 0xA0F},
      {Q, L"b'1'", L"", true, false, K::kBits, L"b'1'", 1},
      {Q, L"'日本語'", L"", false, false, K::kValue, L"日本語", 0},
      // MySQL 5.7.6 and later: as they stand; MySQL 8 marks expression defaults.
      {I, nullptr, L"", false, false, K::kNull, L"", 0},
      {I, L"NULL", L"", false, false, K::kValue, L"NULL", 0},
      {I, L"it's", L"", false, false, K::kValue, L"it's", 0},
      {I, L"CURRENT_TIMESTAMP", L"DEFAULT_GENERATED on update CURRENT_TIMESTAMP", false, true, K::kExpression,
       L"CURRENT_TIMESTAMP", 0},
      {I, L"CURRENT_TIMESTAMP", L"", false, true, K::kExpression, L"CURRENT_TIMESTAMP", 0},  // 5.7
      {I, L"CURRENT_TIMESTAMP", L"", false, false, K::kValue, L"CURRENT_TIMESTAMP", 0},     // a text column
      {I, L"(rand() * 10)", L"DEFAULT_GENERATED", false, false, K::kExpression, L"(rand() * 10)", 0},
      {I, L"b'101'", L"", true, false, K::kBits, L"b'101'", 5},
      {I, L"b'101'", L"", false, false, K::kValue, L"b'101'", 0},  // a text that looks like bits
      // SHOW [FULL] COLUMNS: as they stand.
      {F, nullptr, L"", false, false, K::kNull, L"", 0},
      {F, L"'x'", L"", false, false, K::kValue, L"'x'", 0},
      {F, L"0000-00-00 00:00:00", L"", false, true, K::kValue, L"0000-00-00 00:00:00", 0},
      {F, L"current_timestamp()", L"on update current_timestamp()", false, true, K::kExpression,
       L"current_timestamp()", 0},
  };
  for (const Case& c : cases) {
    // The type flags come from the case, not from a declaration, so this test does not depend on
    // how declarations are classified.
    const STMySQLDefault read = MySQLReadColumnDefault(c.form, c.text, c.extra, c.bit, c.temporal);
    const std::string label = c.text != nullptr ? AsciiLabel(c.text) : "<SQL NULL>";
    EXPECT_EQ(read.m_eKind, c.kind) << label << " (form " << static_cast<int>(c.form) << ")";
    // With no default there is no text to rely on, so the text is left unchecked for that kind.
    if (c.kind != K::kNull) {
      EXPECT_EQ(read.m_sText, c.value) << label;
    }
    // The number has a meaning for bit defaults alone; other kinds leave it out of the comparison.
    if (c.kind == K::kBits) {
      EXPECT_EQ(read.m_nBits, c.bits) << label;
    }
  }
}

// The limit is on the value, not on the count of digits: 70 digits that are zeros but for the last
// give 1, 64 ones fill the 64-bit result, and 65 ones are refused. The closing quote must end the
// text, and a digit other than 0 or 1 refuses the whole literal.
TEST(MySQLSchemaTextsTest, BitLiterals) {
  struct Case {
    const wchar_t* text;
    bool literal;
    uint64_t value;
  };
  const Case cases[] = {
      {L"b'0'", true, 0},
      {L"b'1'", true, 1},
      {L"B'101'", true, 5},
      {L"b''", true, 0},
      {L"b'0000000000000000000000000000000000000000000000000000000000000000000001'", true, 1},  // 70 digits
      {L"b'1111111111111111111111111111111111111111111111111111111111111111'", true, UINT64_MAX},
      {L"b'11111111111111111111111111111111111111111111111111111111111111111'", false, 0},  // 65 bits
      {L"b'102'", false, 0},
      {L"b'1", false, 0},
      {L"b'1'x", false, 0},
      {L"x'01'", false, 0},
      {L"'1'", false, 0},
      {nullptr, false, 0},
  };
  for (const Case& c : cases) {
    // Starts at a number no case expects, so that b'0' and b'' show whether the reader really
    // wrote 0 or left the variable alone.
    uint64_t value = 7;
    const std::string label = c.text != nullptr ? AsciiLabel(c.text) : "<null>";
    EXPECT_EQ(MySQLReadBitLiteral(c.text, &value), c.literal) << label;
    // After a refusal the variable is not looked at: a caller has to go by the returned flag.
    if (c.literal) {
      EXPECT_EQ(value, c.value) << label;
    }
  }
}

// The border is 15 significant digits, the number a double gives back unchanged. 123456789012345
// fits and one digit more does not. Zeros in front of the first digit and zeros that end the
// fraction do not count, so -1234567.50000000000000000000 has 8 digits, while
// 100000000000000000000 counts all its 21.
TEST(MySQLSchemaTextsTest, DecimalsThatADoubleHoldsExactly) {
  struct Case {
    const wchar_t* text;
    bool fits;
  };
  const Case cases[] = {
      {L"0", true},
      {L"-12345678.1234", true},
      {L"123456789012345", true},
      {L"1234567890123456", false},
      {L"0.000000000000000000123456789012345", true},
      {L"0.0000000000000000001234567890123456", false},
      {L"-1234567.50000000000000000000", true},
      {L"12345678901234567890123456789012345.123456789012345678901234567890", false},
      {L"100000000000000000000", false},  // the integer part's zeros count
      {L"1.5e300", false},                // no plain decimal
      {L"", false},
      {L"-", false},
      {nullptr, false},
  };
  // A text that is no plain decimal, empty, a lone minus or null answers false, so a caller can
  // ask without testing the text first.
  for (const Case& c : cases)
    EXPECT_EQ(MySQLDecimalFitsDouble(c.text), c.fits) << (c.text != nullptr ? AsciiLabel(c.text) : "<null>");
}

// Older MariaDB servers say PERSISTENT or VIRTUAL alone, later servers add GENERATED. Letter case
// and surrounding spaces do not matter, and other words may follow. DEFAULT_GENERATED contains the
// word GENERATED but describes a default, so looking for that word anywhere in the text would take
// an ordinary column for a generated one.
TEST(MySQLSchemaTextsTest, GeneratedColumnsInEveryForm) {
  struct Case {
    const wchar_t* extra;
    eMySQLGenerated kind;
  };
  const Case cases[] = {
      {L"STORED GENERATED", eMySQLGenerated::kStored},       // MariaDB 10.2 and later, MySQL
      {L"VIRTUAL GENERATED", eMySQLGenerated::kVirtual},     // MariaDB 10.2 and later, MySQL
      {L"PERSISTENT", eMySQLGenerated::kStored},             // MariaDB before 10.2
      {L"VIRTUAL", eMySQLGenerated::kVirtual},               // MariaDB before 10.2
      {L"  stored generated ", eMySQLGenerated::kStored},
      {L"virtual generated", eMySQLGenerated::kVirtual},
      {L"VIRTUAL GENERATED INVISIBLE", eMySQLGenerated::kVirtual},
      {L"DEFAULT_GENERATED", eMySQLGenerated::kNone},        // MySQL 8: an expression default
      {L"DEFAULT_GENERATED on update CURRENT_TIMESTAMP", eMySQLGenerated::kNone},
      {L"on update current_timestamp()", eMySQLGenerated::kNone},
      {L"auto_increment", eMySQLGenerated::kNone},
      {L"INVISIBLE", eMySQLGenerated::kNone},
      {L"", eMySQLGenerated::kNone},
      {nullptr, eMySQLGenerated::kNone},
  };
  // An empty and a null text both mean a column that is not generated.
  for (const Case& c : cases)
    EXPECT_EQ(MySQLGeneratedKind(c.extra), c.kind) << (c.extra != nullptr ? AsciiLabel(c.extra) : "<null>");
}

// The type's name has to match as a whole, up to the parenthesis or the end: dates gives 0
// although it starts with date, and timestamp must not be taken for time, which has another
// number. The digits in parentheses do not change the result, and letter case is ignored.
TEST(MySQLSchemaTextsTest, TemporalFieldTypes) {
  struct Case {
    const wchar_t* declaration;
    // The expected type number, with 0 for a declaration that is not temporal, null included.
    unsigned type;
  };
  const Case cases[] = {
      {L"date", 10},      {L"datetime", 12}, {L"datetime(6)", 12}, {L"timestamp(3)", 7}, {L"timestamp", 7},
      {L"time(6)", 11},   {L"TIME", 11},     {L"year(4)", 13},     {L"year", 13},        {L"tinytext", 0},
      {L"dates", 0},      {L"int(11)", 0},   {nullptr, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MySQLTemporalFieldType(c.declaration), c.type) << (c.declaration != nullptr ? AsciiLabel(c.declaration) : "<null>");
}

// Both names of the type count, in any case of letters and with words such as unsigned after the
// digits. Digits in parentheses are no sign of a decimal by themselves: float(40) has them and is
// refused.
TEST(MySQLSchemaTextsTest, DecimalDeclarations) {
  EXPECT_TRUE(MySQLTypeIsDecimal(L"decimal(65,30)"));
  EXPECT_TRUE(MySQLTypeIsDecimal(L"DECIMAL(65,0) unsigned"));
  EXPECT_TRUE(MySQLTypeIsDecimal(L"numeric(10,2)"));
  EXPECT_FALSE(MySQLTypeIsDecimal(L"double"));
  EXPECT_FALSE(MySQLTypeIsDecimal(L"float(40)"));
  EXPECT_FALSE(MySQLTypeIsDecimal(nullptr));
}

// The two questions are asked of the same declaration, since no type may answer yes to both.
// bigint and binary begin like bit without being one, tinytext begins like a time type to a
// careless search, and year counts as temporal. An empty or null declaration is neither.
TEST(MySQLSchemaTextsTest, DeclaredTypes) {
  struct Case {
    const wchar_t* declaration;
    bool bit, temporal;
  };
  const Case cases[] = {
      {L"bit(1)", true, false},      {L"BIT(64)", true, false},     {L"bit", true, false},
      {L"bigint(20)", false, false}, {L"binary(3)", false, false},  {L"time(6)", false, true},
      {L"timestamp(3)", false, true}, {L"datetime", false, true},   {L"date", false, true},
      {L"tinytext", false, false},   {L"year(4)", false, true},     {L"", false, false},
      {nullptr, false, false},
  };
  for (const Case& c : cases) {
    const std::string label = c.declaration != nullptr ? AsciiLabel(c.declaration) : "<null>";
    EXPECT_EQ(MySQLTypeIsBit(c.declaration), c.bit) << label;
    EXPECT_EQ(MySQLTypeIsTemporal(c.declaration), c.temporal) << label;
  }
}

// What each declared type holds of a value, in the unit and encoding of its
// character set (given by its collation), as the server writes the type.
TEST(MySQLSchemaTextsTest, ColumnCapacities) {
  using eUnit = STColumnCapacity::eUnit;
  using eEncoding = STColumnCapacity::eEncoding;
  // The limit in bytes that the longtext and longblob rows share; it needs an unsigned or wider
  // type, being past a signed 32-bit number.
  constexpr uint64_t kLong = 4294967295u;
  struct Case {
    const wchar_t* declaration;
    // Null where the column has no character set. The varbinary row shows that a collation named
    // binary leads to the same encoding as null.
    const wchar_t* collation;
    // Tells what the limit counts: char and varchar count characters, binary, varbinary, text and
    // blob types count bytes. So text with a UTF-8 collation holds 65535 bytes, however few
    // characters that makes.
    eUnit unit;
    // Follows the collation's character set, not the declared type. A set without an entry of its
    // own, such as gbk, gives kOther.
    eEncoding encoding;
    // A type declared without a length holds one: char gives 1 character and binary 1 byte. It is
    // 0 where the unit is kNone.
    uint64_t limit;
  };
  const Case cases[] = {
      {L"char(3)", L"utf8mb4_general_ci", eUnit::kCharacters, eEncoding::kUtf8, 3},
      {L"char", L"latin1_swedish_ci", eUnit::kCharacters, eEncoding::kOneByte, 1},
      {L"varchar(65532)", L"utf8mb3_general_ci", eUnit::kCharacters, eEncoding::kUtf8, 65532},
      {L"VARCHAR(20)", L"ucs2_general_ci", eUnit::kCharacters, eEncoding::kUcs2, 20},
      {L"binary(4)", nullptr, eUnit::kBytes, eEncoding::kBinary, 4},
      {L"binary", nullptr, eUnit::kBytes, eEncoding::kBinary, 1},
      {L"varbinary(6)", L"binary", eUnit::kBytes, eEncoding::kBinary, 6},
      {L"tinytext", L"latin1_swedish_ci", eUnit::kBytes, eEncoding::kOneByte, 255},
      {L"text", L"utf8mb4_unicode_520_ci", eUnit::kBytes, eEncoding::kUtf8, 65535},
      {L"mediumtext", L"utf16_general_ci", eUnit::kBytes, eEncoding::kUtf16, 16777215},
      {L"longtext", L"utf32_bin", eUnit::kBytes, eEncoding::kUtf32, kLong},
      {L"longtext", L"utf16le_general_ci", eUnit::kBytes, eEncoding::kUtf16, kLong},
      {L"longtext", L"gbk_chinese_ci", eUnit::kBytes, eEncoding::kOther, kLong},
      {L"tinyblob", nullptr, eUnit::kBytes, eEncoding::kBinary, 255},
      {L"blob", nullptr, eUnit::kBytes, eEncoding::kBinary, 65535},
      {L"mediumblob", nullptr, eUnit::kBytes, eEncoding::kBinary, 16777215},
      {L"longblob", nullptr, eUnit::kBytes, eEncoding::kBinary, kLong},
      {L"int(11)", nullptr, eUnit::kNone, eEncoding::kBinary, 0},
      {L"bit(8)", nullptr, eUnit::kNone, eEncoding::kBinary, 0},
      {L"enum('a','b')", L"utf8mb4_general_ci", eUnit::kNone, eEncoding::kBinary, 0},
      {L"datetime", nullptr, eUnit::kNone, eEncoding::kBinary, 0},
      {L"character varying(5)", nullptr, eUnit::kNone, eEncoding::kBinary, 0},
      {L"varchar(x)", nullptr, eUnit::kNone, eEncoding::kBinary, 0},
      {L"varchar(99999999999999999999)", nullptr, eUnit::kNone, eEncoding::kBinary, 0},
      {nullptr, nullptr, eUnit::kNone, eEncoding::kBinary, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declaration != nullptr ? AsciiLabel(c.declaration) : "<null>");
    // A declaration whose length cannot be used, such as varchar(x) or a length of twenty digits,
    // gets no capacity at all instead of a clipped one.
    const STColumnCapacity capacity = MySQLColumnCapacity(c.declaration, c.collation);
    EXPECT_EQ(capacity.m_eUnit, c.unit);
    // Compared for kNone too: a type without capacity answers kBinary and 0 whatever its
    // collation, as the enum row with a utf8mb4 collation shows.
    EXPECT_EQ(capacity.m_eEncoding, c.encoding);
    EXPECT_EQ(capacity.m_nLimit, c.limit);
  }
}

// Where the server's index range for a LIKE prefix leaves the values whose
// next character is past U+FFFF, by collation.
TEST(MySQLSchemaTextsTest, PrefixPastTheBmp) {
  using enum eGVPrefixPastBmp;
  // The character set decides first. utf8mb3 and ucs2 hold no character past U+FFFF, so even their
  // _bin collations stay in range; the _bin collations of utf8mb4, utf16, utf16le and utf32 go by
  // code point. Among the others of those sets, general and unicode_520 stay in range, while most
  // tailorings and uca1400 weigh such characters above it.
  const struct {
    const wchar_t* collation;
    eGVPrefixPastBmp past;
  } cases[] = {
      {L"utf8mb4_bin", kByCodePoint},          {L"utf8mb4_nopad_bin", kByCodePoint},
      {L"UTF16_BIN", kByCodePoint},            {L"utf16le_bin", kByCodePoint},
      {L"utf32_bin", kByCodePoint},            {L"utf8mb4_general_ci", kInRange},
      {L"utf8mb4_general_nopad_ci", kInRange}, {L"utf8mb4_unicode_520_ci", kInRange},
      {L"utf8mb4_unicode_520_nopad_ci", kInRange}, {L"utf16le_general_ci", kInRange},
      {L"utf8mb4_unicode_ci", kWeighedAbove},  {L"utf8mb4_unicode_nopad_ci", kWeighedAbove},
      {L"utf8mb4_german2_ci", kWeighedAbove},  {L"utf8mb4_myanmar_ci", kWeighedAbove},
      {L"utf8mb4_thai_520_w2", kWeighedAbove}, {L"utf16_swedish_ci", kWeighedAbove},
      {L"utf32_unicode_ci", kWeighedAbove},    {L"utf8mb4_uca1400_ai_ci", kWeighedAbove},
      {L"utf8mb3_bin", kInRange},              {L"utf8mb3_unicode_ci", kInRange},
      {L"utf8_unicode_ci", kInRange},          {L"ucs2_bin", kInRange},
      {L"latin1_bin", kInRange},               {L"binary", kInRange},
      {L"_bin", kInRange},                     {L"utf8mb4", kInRange},
      {L"", kInRange},                         {nullptr, kInRange},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.collation != nullptr ? AsciiLabel(c.collation) : "<null>");
    // Letter case is ignored, as UTF16_BIN shows. A name that lacks its set or its ending, such as
    // _bin or utf8mb4, is not matched in part and gives kInRange, as empty and null do.
    EXPECT_EQ(MySQLCollationPrefixPastBmp(c.collation), c.past);
  }
}

// The sort length the column query reads with each column's collation:
// the server's number, 0 where it gives none or no number.
TEST(MySQLSchemaTextsTest, CollationSortLength) {
  // The text has to be digits from its first character to its last: a sign, a leading space or a
  // trailing letter gives 0, not the digits that could be read. A number too large for the result
  // gives 0 as well, not a cut one.
  const struct {
    const wchar_t* text;
    unsigned length;
  } cases[] = {{L"1", 1}, {L"2", 2}, {L"8", 8}, {L"0", 0}, {L"", 0}, {nullptr, 0},
               {L"-1", 0}, {L"8x", 0}, {L" 8", 0}, {L"99999999999999999999", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? AsciiLabel(c.text) : "<null>");
    EXPECT_EQ(MySQLCollationSortLength(c.text), c.length);
  }
}

// Which servers list a collation by the full name its columns carry.
TEST(MySQLSchemaTextsTest, CollationsListedByTheirFullNames) {
  // The change comes at MariaDB 10.10.1, with 10.10.0 just before it. 11.4.0 must count as later
  // although its minor number is smaller than 10, and a MySQL version answers no even at 8.0.36.
  const struct {
    bool mariaDB;
    int major, minor, revision;
    bool full;
  } cases[] = {
      {true, 10, 11, 19, true}, {true, 10, 10, 1, true}, {true, 11, 4, 0, true},  {true, 10, 10, 0, false},
      {true, 10, 9, 8, false},  {true, 10, 2, 7, false}, {false, 8, 0, 36, false}, {false, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MySQLCollationsHaveFullNames(c.mariaDB, c.major, c.minor, c.revision), c.full)
        << (c.mariaDB ? "MariaDB " : "MySQL ") << c.major << "." << c.minor << "." << c.revision;
  }
}

// The tailorings that weigh a sequence of characters as one, by name, in
// their older and their UCA 14.0 forms (a one-byte set's Danish weighs one
// character at a time); no other collation.
TEST(MySQLSchemaTextsTest, CollationsThatContract) {
  // Neither the language nor the set is enough alone: danish contracts under utf8mb4 and not under
  // latin1, yet czech does so under latin2 too. Near names differ as well, spanish2 contracting
  // where spanish does not.
  const struct {
    const wchar_t* collation;
    bool contracts;
  } cases[] = {
      {L"utf8mb4_danish_ci", true},           {L"utf8mb4_uca1400_danish_ai_ci", true},
      {L"utf8mb4_spanish2_ci", true},         {L"utf16_spanish2_ci", true},
      {L"utf8mb4_czech_ci", true},            {L"UTF8MB4_SLOVAK_CI", true},
      {L"utf8mb4_hungarian_ci", true},        {L"utf8mb4_croatian_mysql561_ci", true},
      {L"utf8mb4_vietnamese_ci", true},       {L"utf8mb4_sinhala_ci", true},
      {L"utf8mb4_myanmar_ci", true},          {L"utf8mb4_thai_520_w2", true},
      {L"utf8mb3_uca1400_czech_as_cs", true}, {L"utf8mb4_spanish_ci", false},
      {L"utf8mb4_uca1400_ai_ci", false},      {L"utf8mb4_unicode_ci", false},
      {L"utf8mb4_german2_ci", false},         {L"latin1_danish_ci", false},
      {L"latin2_czech_cs", true},             {L"utf8mb4_general_ci", false},
      {L"", false},                           {nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.collation != nullptr ? AsciiLabel(c.collation) : "<null>");
    // The comparison ignores letter case, as the upper-case Slovak row shows, and an empty or null
    // name contracts nothing.
    EXPECT_EQ(MySQLCollationContracts(c.collation), c.contracts);
  }
}

}  // namespace
