// The MariaDB dialect: capability answers, the connection's slot order, the
// type parser, result column types, field type names, Unicode collations,
// literals of hostile values on the real server in both SQL modes, the
// table lock and statements whose results are read and dropped.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "MySQLFixture.h"
#include "hostvalues/AnyTypes.h"
#include "mariadb/MySQLText.h"
#include "runtime/TStringConcatAW.h"
#include "support/VirtualSlot.h"

namespace {

// Checks the dialect layer of a connection, partly without a server and partly against a real one.
// The type and capability checks call the connection object directly, while the literal checks
// open it, let it turn a value into SQL text, send that text with Value and compare what the
// server read. Opening comes first there because the session's code page and SQL mode decide how a
// literal is written. Value goes past the connection to its client handle, so it also shows
// whether an earlier statement left a result unread.
class MySQLDialectTest : public MySQLFixture {
 protected:
  // The first column of the first row of `sql`, read through the client
  // library; "<error>" when it fails.
  static std::string Value(CMySQLConnection& connection, const std::string& sql) {
    // The handle belongs to the connection, which must be open by now; nothing here closes it.
    MYSQL* handle = connection.pGetHandle();
    // The length is passed along, so the statement may contain NUL bytes and needs no terminator.
    if (g_pfn_mysql_real_query(handle, sql.data(), sql.size()) != 0) return "<error>";
    MYSQL_RES* result = g_pfn_mysql_store_result(handle);
    // No stored result, as after a statement that returns no rows.
    if (result == nullptr) return "<none>";
    std::string out = "<no row>";
    if (MYSQL_ROW row = g_pfn_mysql_fetch_row(result)) {
      // The lengths are needed because a value may hold NUL bytes, at which a plain C string would
      // end. A null field pointer is SQL NULL and comes out as the word NULL, so a caller cannot
      // tell it from that text.
      const unsigned long* lengths = g_pfn_mysql_fetch_lengths(result);
      out = row[0] != nullptr ? std::string(row[0], lengths[0]) : "NULL";
    }
    // Row and lengths point into the result, so they are copied into the string before it is
    // freed.
    g_pfn_mysql_free_result(result);
    return out;
  }
};

using ovtest::Slot;

// The hexadecimal digits of a text's UTF-8 (surrogate pairs joined); empty
// for a text holding a lone surrogate.
std::string Utf8Hex(const std::wstring& text) {
  // Written out by hand so that the expected bytes do not depend on the conversion code under
  // test.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Appends one byte as two digits, high half first: 0xE9 gives "E9".
  auto byte = [&](uint32_t b) {
    out += kDigits[(b >> 4) & 0xF];
    out += kDigits[b & 0xF];
  };
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<uint32_t>(text[i]);
    // The length test stands before the look at the next unit, so a high surrogate at the end of
    // the text is not read past. A pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
    // and the increment inside the expression consumes the second unit. A half without its partner
    // falls through to the next branch.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[++i]) - 0xDC00);
    else if (c >= 0xD800 && c <= 0xDFFF)
      return "";
    // The lead byte tells the length and each following byte carries six bits. U+00E9 becomes C3
    // A9, U+20AC becomes E2 82 AC, U+1F600 becomes F0 9F 98 80.
    if (c < 0x80) {
      byte(c);
    } else if (c < 0x800) {
      byte(0xC0 | (c >> 6));
      byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      byte(0xE0 | (c >> 12));
      byte(0x80 | ((c >> 6) & 0x3F));
      byte(0x80 | (c & 0x3F));
    } else {
      byte(0xF0 | (c >> 18));
      byte(0x80 | ((c >> 12) & 0x3F));
      byte(0x80 | ((c >> 6) & 0x3F));
      byte(0x80 | (c & 0x3F));
    }
  }
  return out;
}

TEST_F(MySQLDialectTest, ConnectionSlotsSitWhereTheBackEndExpectsThem) {
  using C = CGVConnectionDescription;
  // Callers reach these methods by their position in the virtual table. Declaring a new virtual
  // method between two of them, or removing one, would shift those behind it, and a call would
  // land in another method without a compile error.
  EXPECT_EQ(Slot(&C::bOpen), 3u);
  EXPECT_EQ(Slot(&C::bSupportOrderByMemo), 6u);
  EXPECT_EQ(Slot(&C::bTreat0000DateAsNULL), 10u);
  EXPECT_EQ(Slot(&C::vbNotNullSupported), 17u);
  EXPECT_EQ(Slot(&C::bOpenCreate), 18u);
  EXPECT_EQ(Slot(&C::pszGetNoLockHint), 19u);
  EXPECT_EQ(Slot(&C::bTransactionBeginDirect), 20u);
  EXPECT_EQ(Slot(&C::pclAllocTransaction), 23u);
  // bSQLBloque is overloaded, so the cast picks the form with the error and the table name; a bare
  // member pointer would be ambiguous.
  EXPECT_EQ(Slot(static_cast<BOOL (C::*)(CGVError*, const wchar_t*)>(&C::bSQLBloque)), 24u);
  EXPECT_EQ(Slot(&C::bSQLBloqueRequete), 26u);
  EXPECT_EQ(Slot(&C::bInitError), 28u);
  EXPECT_EQ(Slot(&C::eGetGVErrorType), 29u);
  EXPECT_EQ(Slot(&C::bConvertValueToString), 30u);
  EXPECT_EQ(Slot(&C::bCastCAnyIntoDBType), 31u);
  EXPECT_EQ(Slot(&C::nGetOrderByMaxExpressionNbr), 32u);
  EXPECT_EQ(Slot(&C::bDBTypeToString), 34u);
  EXPECT_EQ(Slot(&C::bExecuteQueryNoResult), 36u);
  EXPECT_EQ(Slot(&C::bExecuteQueryIgnoreResult), 37u);
  EXPECT_EQ(Slot(&C::bGetRequestedValue), 38u);
  EXPECT_EQ(Slot(&C::_bEscapeString), 39u);
  EXPECT_EQ(Slot(&C::_bDateToString), 41u);
  EXPECT_EQ(Slot(&C::_InitZB2NativeType), 43u);
  EXPECT_EQ(Slot(&C::_bDecomposeServerVersion), 44u);
  EXPECT_EQ(Slot(&C::_bAppendWideTextLiteral), 45u);
}

TEST_F(MySQLDialectTest, CapabilityAnswersOfTheMariaDBDialect) {
  // The answers up to the next comment about opening need no server, so they are asked before the
  // connection is opened.
  CMySQLConnection& connection = Connection(Describe(false));
  EXPECT_EQ(connection.eGetDataSource(), GV_DATASOURCE_MARIADB);
  EXPECT_FALSE(connection.bSupportSubQuery());
  EXPECT_TRUE(connection.bSupportLimitOrTop());
  EXPECT_TRUE(connection.bSupportOrderByMemo());
  EXPECT_TRUE(connection.bOrderByIndiceAllowed());
  EXPECT_FALSE(connection.bTransactionEndCloseParse());
  EXPECT_TRUE(connection.bTreatEmptyDateAsNULL());
  EXPECT_FALSE(connection.bTreat0000DateAsNULL());
  EXPECT_FALSE(connection.bSupportItemTime());
  EXPECT_TRUE(connection.bNULLBeforeNotNULL());
  EXPECT_EQ(connection.nGetVarCharMaxLen(), 255);
  EXPECT_EQ(connection.nGetNVarCharMaxLen(), 255);
  // The largest 32-bit signed integer: in practice no limit on the expressions of an ORDER BY.
  EXPECT_EQ(connection.nGetOrderByMaxExpressionNbr(), 2147483647);
  EXPECT_STREQ(connection.pszGetVarCharType(), L"VARCHAR");
  EXPECT_STREQ(connection.pszGetNVarCharType(), L"NVARCHAR");
  // The memo type names come after opening, because the wide one names the session's character
  // set.
  ASSERT_TRUE(connection.bOpen(&error)) << Dump();
  EXPECT_STREQ(connection.pszGetCLOBType(), L"LONGTEXT");
  // utf8mb4 on the test server: ucs2 cannot hold characters above U+FFFF.
  EXPECT_STREQ(connection.pszGetNCLOBType(), L"LONGTEXT CHARACTER SET utf8mb4");
  // Server error numbers are sorted into kinds: a duplicate entry, a lock wait that timed out, and
  // a NULL in a column that forbids it. 1146, a missing table, stands for the numbers without a
  // kind of their own.
  EXPECT_EQ(connection.eGetGVErrorType(1062), GV_ERRORTYPE_DUPLICATE);
  EXPECT_EQ(connection.eGetGVErrorType(1205), GV_ERRORTYPE_LOCK);
  EXPECT_EQ(connection.eGetGVErrorType(1048), GV_ERRORTYPE_VALUEREQUIRED);
  EXPECT_EQ(connection.eGetGVErrorType(1146), GV_ERRORTYPE_GENERAL);
}

TEST_F(MySQLDialectTest, DeclaredTypesBecomeItemTypes) {
  struct Case {
    const wchar_t* declaration;
    const wchar_t* charset;
    int type;
    unsigned size;
  };
  // Text sizes include a terminator. varchar(255) in utf8mb4 is (255 * 2 + 1) * 2 = 1022 bytes, in
  // latin1 255 + 1 = 256. varchar(16383) gives 65534 and stays text; one character more gives
  // 65538 and becomes a memo. Binary items have two bytes more than their data: varbinary(16) is
  // 18, and bit(12) needs two bytes, so 4. A float precision of 30 calls for a double. The word
  // unsigned may stand before or after the type.
  const Case cases[] = {
      {L"int(11) unsigned", L"", GV_IT_UI4, 4},
      {L"UNSIGNED INT", L"", GV_IT_UI4, 4},
      {L"int(11)", L"", GV_IT_I4, 4},
      {L"int8", L"", GV_IT_I8, 8},
      {L"bigint(20) unsigned", L"", GV_IT_UI8, 8},
      {L"mediumint unsigned", L"", GV_IT_UI4, 4},
      {L"smallint(5) unsigned", L"", GV_IT_UI2, 2},
      {L"tinyint(3) unsigned", L"", GV_IT_UI1, 1},
      {L"varchar(255)", L"utf8mb4_general_ci", GV_IT_UNICODE, 1022},
      // Two UTF-16 units a character where the character set holds
      // characters above U+FFFF, one where it does not; a memo past 65,535
      // bytes.
      {L"char(10)", L"utf8mb4_bin", GV_IT_UNICODE, 42},
      {L"varchar(20)", L"utf16_general_ci", GV_IT_UNICODE, 82},
      {L"varchar(20)", L"utf16le_general_ci", GV_IT_UNICODE, 82},
      {L"varchar(20)", L"utf32_general_ci", GV_IT_UNICODE, 82},
      {L"varchar(20)", L"utf8mb3_general_ci", GV_IT_UNICODE, 42},
      {L"varchar(20)", L"utf8_general_ci", GV_IT_UNICODE, 42},
      {L"varchar(20)", L"ucs2_general_ci", GV_IT_UNICODE, 42},
      {L"varchar(16383)", L"utf8mb4_general_ci", GV_IT_UNICODE, 65534},
      {L"varchar(16384)", L"utf8mb4_general_ci", GV_IT_MEMOUNICODE, 8},
      {L"varchar(32766)", L"utf8mb3_general_ci", GV_IT_UNICODE, 65534},
      {L"varchar(32767)", L"utf8mb3_general_ci", GV_IT_MEMOUNICODE, 8},
      {L"text", L"utf32_general_ci", GV_IT_MEMOUNICODE, 8},
      {L"varchar(255)", L"latin1_swedish_ci", GV_IT_TEXTE, 256},
      {L"varchar(40000)", L"utf8mb4_general_ci", GV_IT_MEMOUNICODE, 8},
      {L"char", L"", GV_IT_CHAR, 1},
      {L"char(10)", L"", GV_IT_TEXTE, 11},
      {L"varbinary(16)", L"", GV_IT_BINAIRE, 18},
      {L"binary(70000)", L"", GV_IT_MEMOBINAIRE, 8},
      {L"tinyint(1)", L"", GV_IT_I1, 1},
      {L"bit(1)", L"", GV_IT_I1, 1},
      {L"bit(12)", L"", GV_IT_BINAIRE, 4},
      {L"bit(64)", L"", GV_IT_BINAIRE, 10},
      {L"geometry", L"", GV_IT_MEMOBINAIRE, 8},
      {L"point", L"", GV_IT_MEMOBINAIRE, 8},
      {L"multipolygon", L"", GV_IT_MEMOBINAIRE, 8},
      {L"geometrycollection", L"", GV_IT_MEMOBINAIRE, 8},
      // The server's own types read as their text.
      {L"inet6", L"", GV_IT_MEMOTEXTE, 8},
      {L"inet4", L"", GV_IT_MEMOTEXTE, 8},
      {L"uuid", L"", GV_IT_MEMOTEXTE, 8},
      {L"text", L"utf8mb4_bin", GV_IT_MEMOUNICODE, 8},
      {L"timestamp(6)", L"", GV_IT_DATETIME, 8},
      {L"datetime(3)", L"", GV_IT_DATETIME, 8},
      {L"date", L"", GV_IT_DATE8, 9},
      {L"year(4)", L"", GV_IT_DATE8, 9},
      {L"time(6)", L"", GV_IT_TIMELENGHT, 8},
      {L"float", L"", GV_IT_R4, 4},
      {L"float(10,2)", L"", GV_IT_R4, 4},
      {L"float(30)", L"", GV_IT_R8, 8},
      {L"double unsigned", L"", GV_IT_R8, 8},
      {L"longblob", L"", GV_IT_MEMOBINAIRE, 8},
      {L"enum('a','b')", L"latin1_swedish_ci", GV_IT_MEMOTEXTE, 8},
  };
  // Parsing a declaration needs no server, so the connection stays closed.
  CMySQLConnection& connection = Connection(Describe(false));
  for (const Case& test : cases) {
    SCOPED_TRACE(AsciiLabel(test.declaration));
    // Reset for every case, so that a parser which writes nothing fails instead of passing on the
    // previous answer.
    eGV_ITEMTYPE type = GV_IT_EMPTY;
    unsigned size = 0, integer = 0, decimals = 0;
    EXPECT_TRUE(connection.bSQLTypeNameToGVType(&error, &type, &size, &integer, &decimals, test.declaration,
                                                test.charset));
    EXPECT_EQ(type, test.type);
    EXPECT_EQ(size, test.size);
  }
  // Decimals give their digits to the digit rule.
  eGV_ITEMTYPE type = GV_IT_EMPTY;
  // 99 is a value no case expects, so digits left unwritten would show.
  unsigned size = 0, integer = 99, decimals = 99;
  connection.bSQLTypeNameToGVType(&error, &type, &size, &integer, &decimals, L"decimal(10,2)", L"");
  // The integer digits are the precision less the decimals: 10 - 2 = 8.
  EXPECT_EQ(integer, 8u);
  EXPECT_EQ(decimals, 2u);
  // A declaration without digits must overwrite the 8 and 2 of the call before with 0, not leave
  // them standing.
  connection.bSQLTypeNameToGVType(&error, &type, &size, &integer, &decimals, L"numeric", L"");
  EXPECT_EQ(integer, 0u);
  EXPECT_EQ(decimals, 0u);
}

TEST_F(MySQLDialectTest, ResultColumnsBecomeItemTypes) {
  struct Case {
    int field;
    int length;
    unsigned collation;
    int type;
    unsigned size;
  };
  // Each row gives field type, length, collation, then the expected item. A wide text counts two
  // bytes per unit of length plus a terminator: (765 + 1) * 2 = 1532, against 766 for a
  // single-byte one. At length 40000 the wide form would take 80002 bytes and becomes a memo,
  // while the single-byte form stays text. Length 0 gives no bound and so a memo. For field type
  // 252 the collation alone decides between binary, single-byte and wide memo.
  const Case cases[] = {
      {253, 765, 33, GV_IT_UNICODE, 1532}, {253, 765, 8, GV_IT_TEXTE, 766},
      {252, 65535, 63, GV_IT_MEMOBINAIRE, 8}, {252, 65535, 8, GV_IT_MEMOTEXTE, 8},
      {252, 65535, 45, GV_IT_MEMOUNICODE, 8}, {253, 40000, 8, GV_IT_TEXTE, 40001},
      {253, 40000, 33, GV_IT_MEMOUNICODE, 8}, {253, 0, 8, GV_IT_MEMOTEXTE, 8},
      {253, 0, 224, GV_IT_MEMOUNICODE, 8},    {16, 1, 63, GV_IT_BINAIRE, 3},
      {13, 4, 63, GV_IT_DATETIME, 8},         {11, 10, 63, GV_IT_TIMELENGHT, 8},
      {10, 10, 63, GV_IT_DATE8, 9},           {8, 20, 63, GV_IT_I8, 8},
      {6, 0, 63, GV_IT_EMPTY, 0},             {247, 1, 8, GV_IT_I4, 4},
  };
  CMySQLConnection& connection = Connection(Describe(false));
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.field) + "/" + std::to_string(test.length) + "/" +
                 std::to_string(test.collation));
    eGV_ITEMTYPE type = GV_IT_EMPTY;
    // Starts at a value no case expects, because the row for an empty item expects 0 to be
    // written.
    unsigned size = 99;
    connection.ConvertItemType(&type, &size, test.field, test.length, 0, 0, test.collation);
    EXPECT_EQ(type, test.type);
    EXPECT_EQ(size, test.size);
  }
  // UNSIGNED integer columns keep their upper range in unsigned items.
  const Case unsignedCases[] = {
      {1, 3, 63, GV_IT_UI1, 1}, {2, 5, 63, GV_IT_UI2, 2}, {9, 8, 63, GV_IT_UI4, 4},
      {3, 10, 63, GV_IT_UI4, 4}, {8, 20, 63, GV_IT_UI8, 8},
  };
  for (const Case& test : unsignedCases) {
    SCOPED_TRACE("unsigned " + std::to_string(test.field));
    eGV_ITEMTYPE type = GV_IT_EMPTY;
    unsigned size = 99;
    connection.ConvertItemType(&type, &size, test.field, test.length, 0, 0, test.collation, true);
    EXPECT_EQ(type, test.type);
    EXPECT_EQ(size, test.size);
  }
  // Checks both sides of a boundary between collation numbers, 98 and 99, and then one number of
  // each kind that the table above uses.
  EXPECT_FALSE(CMySQLConnection::bCharsetUnicode(98));
  EXPECT_TRUE(CMySQLConnection::bCharsetUnicode(99));
  EXPECT_TRUE(CMySQLConnection::bCharsetUnicode(33));
  EXPECT_FALSE(CMySQLConnection::bCharsetUnicode(8));
  CTString name;
  EXPECT_TRUE(connection.bDBTypeToString(&name, 246));
  EXPECT_STREQ(name.pszGet(), L"MYSQL_TYPE_NEWDECIMAL");
  EXPECT_TRUE(connection.bDBTypeToString(&name, 13));
  EXPECT_STREQ(name.pszGet(), L"MYSQL_TYPE_YEAR");
  // An unknown type number returns FALSE but still writes a name: the text changes from the YEAR
  // of the call before to NEWDECIMAL. A caller has to look at the return value, as the name alone
  // seems valid.
  EXPECT_FALSE(connection.bDBTypeToString(&name, 200));
  EXPECT_STREQ(name.pszGet(), L"MYSQL_TYPE_NEWDECIMAL");
}

TEST_F(MySQLDialectTest, HostileTextsAndBinariesReadBackUnchangedInEverySQLMode) {
  // The texts put quotes and backslashes at the ends and next to each other, where a wrongly
  // escaped character would swallow the closing quote or end the literal early.
  const std::vector<std::wstring> texts = {
      L"", L"plain", L"it's", L"\\", L"\\'", L"'\\", L"a\\'; DROP TABLE x; -- ", L"\\\\''\\",
      L"\u00e9t\u00e9 \u20ac", L"\U0001F600 \\' \U0001F600", L"\"double\" `back`", L"line\nbreak\r\x1a",
  };
  // By default a backslash in a literal starts an escape and must be doubled; under
  // NO_BACKSLASH_ESCAPES it is an ordinary character, and doubling it would change the value. The
  // same texts must read back equal in both, so the escaping has to follow the mode the session is
  // in.
  for (const wchar_t* mode : {L"SET SESSION sql_mode = DEFAULT", L"SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'"}) {
    SCOPED_TRACE(AsciiLabel(mode));
    CMySQLConnection& connection = Connection(Describe(false));
    ASSERT_TRUE(connection.bOpen(&error)) << Dump();
    ASSERT_TRUE(connection.bExecuteQueryNoResult(&error, mode)) << Dump();
    for (const std::wstring& text : texts) {
      SCOPED_TRACE(AsciiLabel(text.c_str()));
      CTStringConcatAW literal(connection.nGetConnectionCodePage(), connection.nGetHostCodePage());
      // The size is in bytes, not characters, hence the factor of the character width.
      ASSERT_TRUE(connection._bEscapeString(&error, &literal, KSTYPE_DSTRW,
                                            reinterpret_cast<const unsigned char*>(text.c_str()),
                                            text.size() * sizeof(wchar_t)));
      const std::string read = Value(connection, std::string("SELECT ") + literal.pszGetA());
      EXPECT_EQ(read, std::string(CMySQLText(text.c_str(), 65001).pszGet())) << literal.pszGetA();
    }
    // The array begins with a NUL, so its length is taken from sizeof, less one for the literal's
    // own terminator. A string built from the pointer alone would be empty.
    static constexpr char kBytes[] = "\0\x01'\\\"\xff\x80' OR 1=1";
    const std::string bytes(kBytes, sizeof kBytes - 1);
    CTStringConcatAW literal(connection.nGetConnectionCodePage(), connection.nGetHostCodePage());
    ASSERT_TRUE(connection._bEscapeString(&error, &literal, 28, reinterpret_cast<const unsigned char*>(bytes.data()),
                                          bytes.size()));
    // Read back as hexadecimal digits, because the bytes FF and 80 are not valid UTF-8 text on
    // their own.
    EXPECT_EQ(Value(connection, std::string("SELECT HEX(") + literal.pszGetA() + ")"), "0001275C22FF8027204F5220313D31");
    // A text holding a NUL goes whole, in hexadecimal; an empty value is the
    // empty literal.
    const wchar_t withNul[] = L"ab\0cd";
    // The builder still holds the literal from before, and the new one replaces it. The size
    // leaves out the terminator but includes the NUL in the middle: five characters.
    ASSERT_TRUE(connection._bEscapeString(&error, &literal, KSTYPE_DSTRW,
                                          reinterpret_cast<const unsigned char*>(withNul),
                                          sizeof withNul - sizeof(wchar_t)));
    // A bare hexadecimal literal is a binary string to the server; the character set in front
    // makes it text.
    EXPECT_STREQ(literal.pszGetA(), "_utf8mb4 X'6162006364'");
    EXPECT_EQ(Value(connection, std::string("SELECT HEX(") + literal.pszGetA() + ")"), "6162006364");
    // A null pointer is accepted together with size 0.
    ASSERT_TRUE(connection._bEscapeString(&error, &literal, KSTYPE_DSTRW, nullptr, 0));
    EXPECT_STREQ(literal.pszGetA(), "''");
  }
}

// A wide text the session carries as it stands is quoted at once; its
// literal is the one made from its bytes, in a UTF-8 and a Latin-1 session,
// in the command's wide builder and in a byte builder, and appended to a
// text by itself where it goes without a builder (nothing appended where
// not), for hostile texts and for every character of the basic plane; the
// texts read back whole in both SQL modes.
TEST_F(MySQLDialectTest, QuotedWideTextsAreTheLiteralsOfTheirBytes) {
  // Texts with a NUL are given their length, since the constructor would otherwise stop at the
  // NUL.
  std::vector<std::wstring> texts = {
      L"", L"plain", L"it's", L"'", L"''", L"\\", L"a\\'b", std::wstring(L"ab\0cd", 5), std::wstring(L"\0", 1),
      L"\u00e9t\u00e9 \u20ac", L"\U0001F600", L"x\U0001F600'", L"\"double\" `back`", L"line\nbreak\r\x1a",
      L"\x7f", L"\x80\x9f", L"\xa0\xff", L"\ufffd\ufffe\uffff", L"' OR 1=1 -- ", L"\x3000\u4e2d\u6587'",
  };
  // A lone half of a surrogate pair, at the start and after a plain character. The cast is used
  // because a literal cannot spell such a code.
  texts.push_back(std::wstring(1, static_cast<wchar_t>(0xD800)));
  texts.push_back(std::wstring(L"a") + static_cast<wchar_t>(0xDFFF));
  // Compared only: each kind of character at each place of a run of plain
  // ones, around the scan's steps of four and the length of the literal
  // put together on the stack (240 with its doubled quotes).
  std::vector<std::wstring> placed;
  // Space and ~ are the ends of the printable ASCII range, and \x1f and \x7f lie just outside it.
  // 0x110000 is one above the last Unicode code point and needs a wchar_t of 32 bits.
  const wchar_t odd[] = {L'\'', L'\\', L'\0', L'\x1f', L'\x7f', L'\x80', L'\xe9', static_cast<wchar_t>(0xD800),
                         static_cast<wchar_t>(0x110000), L'~', L' '};
  for (size_t length : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 17, 239, 240, 241, 250}) {
    // Short texts try every place. Longer ones move on by 37, so length 240 is tried at 0, 37, 74
    // and so on up to 222.
    for (size_t at = 0; at < length; at = length < 20 || at + 5 >= length ? at + 1 : at + 37) {
      for (wchar_t c : odd) {
        std::wstring text(length, L'a');
        text[at] = c;
        placed.push_back(text);
      }
    }
  }
  // The length counts the quotes once, and the literal needs them twice: length 236 with 4 quotes
  // comes to 240, so the pairs fall on both sides of that limit.
  for (size_t length = 234; length <= 244; ++length)
    for (size_t quotes = 0; quotes <= 6; ++quotes)
      placed.push_back(std::wstring(length - quotes, L'b') + std::wstring(quotes, L'\''));
  for (bool unicode : {true, false}) {
    SCOPED_TRACE(unicode ? "UTF-8 session" : "Latin-1 session");
    CMySQLConnection& connection = Connection(Describe(false, unicode ? L"" : L"OV Unicode Support=0;"));
    ASSERT_TRUE(connection.bOpen(&error)) << Dump();
    ASSERT_EQ(connection.nGetConnectionCodePage(), unicode ? 65001 : 1252);
    // Counts texts that took the direct way. If that way refused everything, all comparisons would
    // still hold, so the count is checked after the loops against a minimum for each session.
    int appendedAtOnce = 0;
    // Builds the literal by both ways and returns whether they agree, instead of failing itself,
    // so that callers choose how many differences to report.
    auto compare = [&](const std::wstring& text, unsigned short type, int builderPage) {
      const auto* data = reinterpret_cast<const unsigned char*>(text.data());
      const unsigned long size = static_cast<unsigned long>(text.size() * sizeof(wchar_t));
      CTStringConcatAW quoted(builderPage, connection.nGetConnectionCodePage());
      CTStringConcatAW bytes(builderPage, connection.nGetConnectionCodePage());
      // Old content in the builder must be replaced, not extended; the other builder starts empty
      // and shows the expected result.
      quoted.SetStrCte(L"left over", 9);
      EXPECT_TRUE(connection._bEscapeString(&error, &quoted, type, data, size));
      EXPECT_TRUE(connection.bEscapeStringFromBytes(&bytes, type, data, size));
      if (builderPage == CTStringConcatAW::kWideMode) {
        // The direct way appends, so the text in front has to survive. On success the literal
        // follows it; on refusal the string must be exactly as it was, with no partial literal
        // left behind.
        std::wstring appended = L"before ";
        if (type == KSTYPE_DSTRW && connection._bAppendWideTextLiteral(text.data(), text.size(), &appended)) {
          ++appendedAtOnce;
          if (appended != L"before " + std::wstring(bytes.pszGetW())) return false;
        } else if (appended != L"before ") {
          return false;
        }
        return std::wstring(quoted.pszGetW()) == bytes.pszGetW();
      }
      // A builder in the session's code page holds bytes, so the narrow texts are compared.
      return std::string(quoted.pszGetA()) == bytes.pszGetA();
    };
    // The builder's page decides whether the literal is put together as wide characters or as
    // bytes, and both have to agree with the plain conversion.
    for (int builderPage : {static_cast<int>(CTStringConcatAW::kWideMode), connection.nGetConnectionCodePage()}) {
      for (const std::wstring& text : texts) {
        SCOPED_TRACE(AsciiLabel(text.c_str()));
        EXPECT_TRUE(compare(text, KSTYPE_DSTRW, builderPage));
        EXPECT_TRUE(compare(text, KSTYPE_PSTRW, builderPage));
      }
      for (const std::wstring& text : placed) {
        if (!compare(text, KSTYPE_DSTRW, builderPage)) ADD_FAILURE() << AsciiLabel(text.c_str());
      }
      int differing = 0;
      // Starts at 1, as NUL has its own texts above, and includes the lone surrogates. The counter
      // is wider than 16 bits, so it can pass 0xFFFF and end the loop. The quote behind the
      // character shows whether scanning goes on correctly after it.
      for (uint32_t c = 1; c <= 0xFFFF; ++c) {
        const std::wstring text = std::wstring(L"a") + static_cast<wchar_t>(c) + L"'";
        // Counts every difference but prints the first five, so a fault in a whole range does not
        // flood the output.
        if (!compare(text, KSTYPE_DSTRW, builderPage) && ++differing <= 5) ADD_FAILURE() << "character " << c;
      }
      EXPECT_EQ(differing, 0);
    }
    // The texts of nearly every character the session carries as itself
    // went at once: the comparisons above did meet that way.
    EXPECT_GT(appendedAtOnce, unicode ? 0xD000 : 0x60);
    for (const wchar_t* mode : {L"SET SESSION sql_mode = DEFAULT", L"SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'"}) {
      SCOPED_TRACE(AsciiLabel(mode));
      ASSERT_TRUE(connection.bExecuteQueryNoResult(&error, mode)) << Dump();
      for (const std::wstring& text : texts) {
        const std::string utf8 = Utf8Hex(text);
        // Utf8Hex returns nothing for a lone surrogate and for an empty text alike; the empty text
        // is a real case and must still be sent.
        if (utf8.empty() && !text.empty()) continue;  // a lone surrogate is no character to store
        SCOPED_TRACE(AsciiLabel(text.c_str()));
        CTStringConcatAW literal(CTStringConcatAW::kWideMode, connection.nGetConnectionCodePage());
        ASSERT_TRUE(connection._bEscapeString(&error, &literal, KSTYPE_DSTRW,
                                              reinterpret_cast<const unsigned char*>(text.data()),
                                              text.size() * sizeof(wchar_t)));
        // The conversion brings the literal to one character set before its digits are taken, so
        // the Latin-1 session can be held to the same expected bytes as the UTF-8 one.
        EXPECT_EQ(Value(connection, std::string("SELECT HEX(CONVERT(") + literal.pszGetA() + " USING utf8mb4))"), utf8)
            << literal.pszGetA();
      }
    }
  }
}

TEST_F(MySQLDialectTest, TheTableLockQuotesTheTableNameAndStatementsLeaveNoResultUnread) {
  const std::wstring database = UniqueName(L"ov_lock_");
  ASSERT_TRUE(Run(L"CREATE DATABASE " + database));
  // Inside backquotes a doubled backquote is one character, so the table is named we`ird t.
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".`we``ird t` (n INT) ENGINE=InnoDB"));
  ovhost::ConnectionDescription& host = Describe(false);
  // The lock is given a bare table name, so the database has to be the connection's default before
  // it opens.
  host.defaultDatabase = database;
  CMySQLConnection& connection = Connection(host);
  // The row locks of InnoDB last until the transaction ends, so the lock is taken inside one.
  ASSERT_TRUE(connection.bTransactionBegin(&error, L"T")) << Dump();
  EXPECT_TRUE(connection.bSQLBloque(&error, L"we`ird t")) << Dump();
  EXPECT_FALSE(connection.bSQLBloque(&error, L"x FOR UPDATE; DROP DATABASE mysql; --"))
      << "the name stays one identifier";
  // Clears the expected failure of the injected name, so that later messages show their own error.
  error.Reset();
  // This form takes a whole statement, so the caller has already quoted the name, unlike the bare
  // name passed to bSQLBloque.
  EXPECT_TRUE(connection.bSQLBloqueRequete(&error, L"SELECT n FROM `we``ird t`")) << Dump();
  // Ends the transaction and its hold on the table, which could otherwise make dropping the
  // database wait.
  EXPECT_TRUE(connection.bTransactionCommit(&error, nullptr)) << Dump();

  // Rows are read and dropped: the next statement runs.
  EXPECT_TRUE(connection.bExecuteQueryNoResult(&error, L"SELECT 1; SELECT 2")) << Dump();
  EXPECT_TRUE(connection.bExecuteQueryIgnoreResult(&error, L"SELECT 3")) << Dump();
  // An error of a later statement is the text's error.
  EXPECT_FALSE(connection.bExecuteQueryNoResult(&error, L"DO 1; SELECT * FROM no_such_table; DO 2"));
  // The first statement succeeds and the second fails, so the results must be followed to the one
  // that carries the error. 1146 is the missing table.
  EXPECT_EQ(error.dwGetDataBaseErrorCode(), 1146u) << Dump();
  error.Reset();
  // Sent on the same handle without the connection's help; a pending result would turn the answer
  // into "<error>".
  EXPECT_EQ(Value(connection, "SELECT 42"), "42") << "nothing was left unread on the handle";
  EXPECT_TRUE(Run(L"DROP DATABASE " + database));
}

}  // namespace
