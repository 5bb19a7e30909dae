// Hostile values inside SQL literals on the real server: every value reads
// back unchanged, and a LIKE pattern made from a search value matches that
// value literally, under the default SQL mode and NO_BACKSLASH_ESCAPES, on
// UTF-8 and on code page 1252 connections.
//
// Literals are written in the form this library uses whatever the session's
// SQL mode: a text between single quotes with every quote doubled; a text
// that holds a backslash (which one mode reads as an escape and the other
// as itself) in hexadecimal with its character set named; binary data in
// hexadecimal. No quote or backslash of a value is then ever read by the
// server as the end of the literal.
#include <ov/Windows1252.h>
#include <ovhost/HostVm.h>

#include <string>
#include <vector>

#include "driver/ClientLibraryEntries.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "hostvalues/DLLExecution.h"
#include "mariadb/MySQLFixture.h"
#include "mariadb/MySQLLiteral.h"
#include "runtime/Utf8Sequence.h"
#include "runtime/XYString.h"
#include "sql/LikeFormatting.h"
#include "sql/escapement.h"

namespace {

// The literals as the connection writes them (see the file comment).
std::string TextLiteral(const std::string& bytes, const char* introducer) {
  std::string out;
  MySQLAppendTextLiteral(&out, bytes.data(), bytes.size(), introducer);
  return out;
}

std::string BinaryLiteral(const std::string& bytes) {
  std::string out;
  MySQLAppendBinaryLiteral(&out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return out;
}

// A wide text in the connection's code page; false when it cannot be.
bool Encode(const std::wstring& text, int codePage, std::string* out) {
  out->clear();
  for (wchar_t w : text) {
    uint32_t c = static_cast<uint32_t>(w);
    if (codePage == 1252) {
      uint8_t byte = 0;
      if (!ov::UnicodeToWindows1252(c, byte)) return false;
      out->push_back(static_cast<char>(byte));
    } else {
      char sequence[4];
      out->append(sequence, utf8::Encode(c, sequence));
    }
  }
  return true;
}

const wchar_t* const kHostileValues[] = {
    L"",
    L"'",
    L"''",
    L"\\",
    L"\\'",
    L"\\\\'",
    L"abc\\",
    L"' OR '1'='1",
    L"'; DROP TABLE t; -- ",
    L"\\'; SELECT 1; -- ",
    L"%",
    L"_",
    L"a%b_c",
    L"a\\%b",
    L"100%\\_",
    L"\"`\"",
    L"caf\u00E9 \u20AC",
    L"\U0001F600 \U00010348",
    L"line\nbreak\ttab\rreturn",
};

class EscapingRoundTripTest : public MySQLFixture {
 protected:
  void SetUp() override {
    // The component is started so that the host's string allocator is set.
    ovhost::ResetVm();
    STStartBlock block{};
    block.formWord = 16;
    block.vmModule = ovhost::VmModuleHandle();
    ASSERT_EQ(Execution(EXECUTION_START, &block), 1);
    MySQLFixture::SetUp();
  }
  void TearDown() override {
    MySQLFixture::TearDown();
    while (gpclExecutionDLL76 != nullptr) Execution(EXECUTION_END, nullptr);
  }

  // An open connection: UTF-8, or code page 1252 without Unicode support.
  CMySQLConnection* Open(bool utf8) {
    CMySQLConnection& connection = Connection(Describe(false, utf8 ? L"" : L"OV Unicode Support=0;"));
    EXPECT_TRUE(connection.bOpen(&error)) << Dump();
    EXPECT_EQ(connection.nGetConnectionCodePage(), utf8 ? 65001 : 1252);
    return &connection;
  }

  // Runs one SELECT and gives the first row's columns; a NULL column reads
  // as "<NULL>".
  static std::vector<std::string> Select(CMySQLConnection* connection, const std::string& sql) {
    std::vector<std::string> row;
    MYSQL* handle = connection->pGetHandle();
    if (g_pfn_mysql_real_query(handle, sql.data(), sql.size()) != 0) {
      ADD_FAILURE() << "the server refused: " << sql << "\n" << g_pfn_mysql_error(handle);
      return row;
    }
    MYSQL_RES* result = g_pfn_mysql_store_result(handle);
    if (result == nullptr) {
      ADD_FAILURE() << "no result: " << sql;
      return row;
    }
    MYSQL_ROW values = g_pfn_mysql_fetch_row(result);
    unsigned long* lengths = g_pfn_mysql_fetch_lengths(result);
    for (unsigned i = 0; values != nullptr && i < g_pfn_mysql_num_fields(result); ++i) {
      row.push_back(values[i] != nullptr ? std::string(values[i], lengths[i]) : std::string("<NULL>"));
    }
    g_pfn_mysql_free_result(result);
    return row;
  }

  // A LIKE parameter's value as the command writes it into its literal,
  // and the ESCAPE clause after it.
  std::string Prepared(const std::wstring& pattern, int codePage, std::string* clause = nullptr) {
    CAny value;
    value.__SetType(KSTYPE_DSTRW, 0);
    CXYString<wchar_t> text(pattern.c_str());
    value.m_clIntern.SetValue(&text);
    BOOL wide = FALSE;
    EXPECT_EQ(bPrepareLikeValue(&value, 0, static_cast<UINT>(codePage), &error, &wide), 1);
    const wchar_t* prepared = nullptr;
    value.__nCastToString(&prepared, nullptr);
    std::string bytes;
    EXPECT_TRUE(Encode(prepared != nullptr ? prepared : L"", codePage, &bytes));
    if (clause != nullptr) {
      CTString text;
      GetLikeEscapeClause(&text, prepared, 0, L"");
      EXPECT_TRUE(Encode(text.pszGet(), codePage, clause));
    }
    return bytes;
  }

  static void SetMode(CMySQLConnection* connection, bool noBackslashEscapes) {
    std::string sql =
        noBackslashEscapes ? "SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'" : "SET SESSION sql_mode = ''";
    MYSQL* handle = connection->pGetHandle();
    ASSERT_EQ(g_pfn_mysql_real_query(handle, sql.data(), sql.size()), 0) << g_pfn_mysql_error(handle);
  }
};

TEST_F(EscapingRoundTripTest, HostileValuesReadBackUnchangedAndMatchThemselvesOnly) {
  for (bool utf8 : {true, false}) {
    CMySQLConnection* connection = Open(utf8);
    ASSERT_NE(connection->pGetHandle(), nullptr);
    if (!utf8) {
      // A connection without Unicode support leaves the session in the client
      // library's default character set (utf8mb4) while it sends code page
      // 1252: the open sequence's business, not the literals'. The session
      // is put in the character set of the bytes sent.
      std::string names = "SET NAMES latin1";
      ASSERT_EQ(g_pfn_mysql_real_query(connection->pGetHandle(), names.data(), names.size()), 0);
    }
    const int codePage = utf8 ? 65001 : 1252;
    const char* introducer = utf8 ? "_utf8mb4" : "_latin1";
    for (bool noBackslashEscapes : {false, true}) {
      SetMode(connection, noBackslashEscapes);
      for (const wchar_t* value : kHostileValues) {
        std::string bytes;
        if (!Encode(value, codePage, &bytes)) continue;  // not a text of code page 1252
        std::string label = std::string(utf8 ? "utf8 " : "1252 ") +
                            (noBackslashEscapes ? "NO_BACKSLASH_ESCAPES " : "default ") + "value " + bytes;
        // The value itself.
        std::vector<std::string> row = Select(connection, "SELECT " + TextLiteral(bytes, introducer));
        ASSERT_EQ(row.size(), 1u) << label;
        EXPECT_EQ(row[0], bytes) << label;

        // A LIKE pattern that matches the value literally, then with a
        // wildcard after it, and never another text: the search form of the
        // value, made ready for its literal as every LIKE parameter is.
        CXYString<wchar_t> search;
        ASSERT_EQ(bEscapeLIKEParamAsZBParam(&search, value, 0, nullptr), 1);
        std::string escape;
        std::string patternBytes = Prepared(search.pszGet(), codePage, &escape);
        std::string prefixEscape;
        std::string prefixBytes = Prepared(std::wstring(search.pszGet()) + L"%", codePage, &prefixEscape);
        std::string sql =
            "SELECT " + TextLiteral(bytes, introducer) + " LIKE " + TextLiteral(patternBytes, introducer) +
            escape + ", " + TextLiteral(bytes + "tail", introducer) + " LIKE " +
            TextLiteral(prefixBytes, introducer) + prefixEscape + ", " +
            TextLiteral("X" + bytes, introducer) + " LIKE " + TextLiteral(patternBytes, introducer) + escape +
            ", " + TextLiteral(bytes + "Y", introducer) + " LIKE " + TextLiteral(patternBytes, introducer) +
            escape;
        row = Select(connection, sql);
        ASSERT_EQ(row.size(), 4u) << label;
        EXPECT_EQ(row[0], "1") << label << " pattern " << patternBytes;
        EXPECT_EQ(row[1], "1") << label << " pattern " << patternBytes;
        EXPECT_EQ(row[2], "0") << label << " pattern " << patternBytes;
        EXPECT_EQ(row[3], "0") << label << " pattern " << patternBytes;
      }
      // Binary data with NUL bytes, quotes and backslashes.
      const std::string binary("\0'\\\x00\"\xff\x5c\x27", 8);
      std::vector<std::string> row = Select(connection, "SELECT " + BinaryLiteral(binary));
      ASSERT_EQ(row.size(), 1u);
      EXPECT_EQ(row[0], binary);
    }
  }
}

TEST_F(EscapingRoundTripTest, AHostPatternWithItsOwnEscapeCharacter) {
  CMySQLConnection* connection = Open(true);
  for (bool noBackslashEscapes : {false, true}) {
    SetMode(connection, noBackslashEscapes);
    const struct {
      const wchar_t* pattern;
      wchar_t escape;
      const char* subject;
      const char* matches;
    } cases[] = {
        {L"50\\%", 0, "50%", "1"},   {L"50\\%", 0, "500", "0"},    {L"a!_c", L'!', "a_c", "1"},
        {L"a!_c", L'!', "abc", "0"}, {L"a\\b%", 0, "a\\bcd", "1"}, {L"It''s%", 0, "It's fine", "1"},
    };
    for (const auto& c : cases) {
      CAny value;
      value.__SetType(KSTYPE_DSTRW, 0);
      CXYString<wchar_t> text(c.pattern);
      value.m_clIntern.SetValue(&text);
      BOOL wide = FALSE;
      ASSERT_EQ(bPrepareLikeValue(&value, c.escape, 65001, &error, &wide), 1);
      const wchar_t* prepared = nullptr;
      value.__nCastToString(&prepared, nullptr);
      std::string patternBytes;
      ASSERT_TRUE(Encode(prepared, 65001, &patternBytes));
      CTString clause;
      GetLikeEscapeClause(&clause, prepared, c.escape, L"");
      std::string clauseBytes;
      ASSERT_TRUE(Encode(clause.pszGet(), 65001, &clauseBytes));
      std::string sql = "SELECT " + TextLiteral(c.subject, "_utf8mb4") + " LIKE " +
                        TextLiteral(patternBytes, "_utf8mb4") + clauseBytes;
      std::vector<std::string> row = Select(connection, sql);
      ASSERT_EQ(row.size(), 1u) << sql;
      EXPECT_EQ(row[0], c.matches) << sql << (noBackslashEscapes ? " (NO_BACKSLASH_ESCAPES)" : "");
    }
  }
}

}  // namespace
