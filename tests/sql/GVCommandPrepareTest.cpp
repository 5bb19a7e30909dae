// The command builder on a MariaDB connection: the exact formatted texts of
// its row windows and parameters, each of which the server must accept
// (PREPARE fails the test on a syntax error), a formatting that fails, the
// merge of commands and the dump.
#include <gtest/gtest.h>

#include <string>

#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "mariadb/MySQLFixture.h"
#include "mariadb/ServerPrepare.h"
#include "mariadb/StartedComponent.h"
#include "model/GVCnvVariant.h"
#include "runtime/XYString.h"
#include "sql/GVCommand.h"
#include "sql/GVParameter.h"

namespace {

// Gives each test a database of its own holding one table t, and an open connection whose default
// database it is, so the statements can name t without a prefix. Commands made through NewCommand
// stay alive until TearDown, which gives them back before the connection they were allocated on is
// closed.
class GVCommandPrepareTest : public MySQLFixture {
 protected:
  void SetUp() override {
    StartComponent();
    MySQLFixture::SetUp();
    database = UniqueName(L"ov_cmd_");
    ASSERT_TRUE(Run(L"CREATE DATABASE " + database));
    // The column named like a keyword lets the server resolve the `LIMIT` case of the row window
    // test; unquoted, the name would not parse as a column.
    ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".t (a INT, b VARCHAR(50), `LIMIT` INT)"));
    ovhost::ConnectionDescription& host = Describe(false);
    // The database has to exist by now, because bOpen connects with it as the default.
    host.defaultDatabase = database;
    connection = &Connection(host);
    ASSERT_TRUE(connection->bOpen(&error)) << Dump();
  }
  void TearDown() override {
    for (CGVCommand* command : commands) command->nRelease();
    // A fatal assertion in SetUp still leads to TearDown, so the connection can be null here when
    // creating the database or the table failed.
    if (connection != nullptr) connection->bClose(nullptr);
    Run(L"DROP DATABASE IF EXISTS " + database);
    MySQLFixture::TearDown();
    EndComponent();
  }

  // The reference taken here is the one TearDown releases, so a test may use the pointer to its
  // end without releasing it. A null text leaves the command empty, to be filled later.
  CGVCommand* NewCommand(const wchar_t* text) {
    CGVCommand* command = driver->pclAllocCommand(&error, connection);
    command->AddRef();
    commands.push_back(command);
    if (text != nullptr) command->bComplete(text);
    return command;
  }

  static std::wstring Formatted(CGVCommand* command) {
    // A null result becomes a readable marker, since a std::wstring must not be constructed from a
    // null pointer. No expected text equals the marker, so a failed build shows up in the
    // comparison.
    const wchar_t* text = command->pszGetFormatedSQL(GV_PARAMCONV_ALL);
    return text != nullptr ? text : L"<not built>";
  }

  bool Prepares(const std::wstring& text) { return ServerPrepares(connection, text); }

  std::wstring database;
  CMySQLConnection* connection = nullptr;
  std::vector<CGVCommand*> commands;
};

struct WindowCase {
  const wchar_t* text;
  int64_t rowLimit;
  // Counts only together with a row count: an offset of 30 with a limit of -1 or 0 adds no clause.
  int64_t startOffset;
  const wchar_t* expected;
  // What llGetRowLimit returns once the text is built: -1 where a TOP was taken out of the text,
  // otherwise the limit that was set.
  int64_t rowLimitAfter;
};

// A clause is added only to a statement that begins with SELECT, after optional blanks or a
// comment, and has no LIMIT of its own at the outer level. The word inside a string, backquotes, a
// comment or a subquery does not count as one. UPDATE, INSERT, DELETE and a bracketed SELECT keep
// their text.
TEST_F(GVCommandPrepareTest, RowWindowsBecomeLimitClauses) {
  // A TOP in the text wins over the limit that was set: TOP 10 with limit 100 and offset 20 gives
  // LIMIT 20, 10, offset first and count second. Cutting out TOP 10 leaves the blanks on both
  // sides of it, hence the two spaces after SELECT. TOP 0 is removed without adding a clause. The
  // values above four billion check that neither number is cut to 32 bits.
  const WindowCase cases[] = {
      {L"SELECT * FROM t", -1, -1, L"SELECT * FROM t", -1},
      {L"SELECT TOP 10 * FROM t", 100, -1, L"SELECT  * FROM t LIMIT 10", -1},
      {L"SELECT TOP 10 * FROM t", 100, 20, L"SELECT  * FROM t LIMIT 20, 10", -1},
      {L"select top 3 a FROM t", -1, -1, L"select  a FROM t LIMIT 3", -1},
      {L"SELECT TOP 0 * FROM t", -1, -1, L"SELECT  * FROM t", -1},
      {L"SELECT * FROM t", 50, 0, L"SELECT * FROM t LIMIT 50", 50},
      {L"SELECT * FROM t", 50, 30, L"SELECT * FROM t LIMIT 30, 50", 50},
      {L"SELECT * FROM t", 0, 30, L"SELECT * FROM t", 0},
      {L"SELECT * FROM t", -1, 30, L"SELECT * FROM t", -1},
      {L"SELECT * FROM t", 5000000000LL, 6000000000LL, L"SELECT * FROM t LIMIT 6000000000, 5000000000",
       5000000000LL},
      {L"SELECT * FROM t LIMIT 0", 5, -1, L"SELECT * FROM t LIMIT 0", 5},
      {L"SELECT * FROM t LIMIT 0  ", 5, -1, L"SELECT * FROM t LIMIT 0  ", 5},
      {L"SELECT * FROM t LIMIT 3", 5, -1, L"SELECT * FROM t LIMIT 3", 5},
      {L"SELECT * FROM t limit 2, 3", 5, 1, L"SELECT * FROM t limit 2, 3", 5},
      {L"SELECT * FROM t WHERE b = 'LIMIT 2'", 5, -1, L"SELECT * FROM t WHERE b = 'LIMIT 2' LIMIT 5", 5},
      {L"SELECT `LIMIT` FROM t", 5, -1, L"SELECT `LIMIT` FROM t LIMIT 5", 5},
      {L"SELECT a FROM t /* LIMIT 1 */", 5, -1, L"SELECT a FROM t /* LIMIT 1 */ LIMIT 5", 5},
      {L"SELECT * FROM (SELECT a FROM t LIMIT 1) AS x", 5, -1,
       L"SELECT * FROM (SELECT a FROM t LIMIT 1) AS x LIMIT 5", 5},
      {L"UPDATE t SET a = 1", 5, -1, L"UPDATE t SET a = 1", 5},
      {L"  SELECT a FROM t", 4, -1, L"  SELECT a FROM t LIMIT 4", 4},
      {L"/* first */ SELECT a FROM t", 4, -1, L"/* first */ SELECT a FROM t LIMIT 4", 4},
      {L"SELECT a FROM t WHERE b = 'top'", 4, -1, L"SELECT a FROM t WHERE b = 'top' LIMIT 4", 4},
      {L"INSERT INTO t (b) VALUES ('SELECT')", 4, -1, L"INSERT INTO t (b) VALUES ('SELECT')", 4},
      {L"DELETE FROM t WHERE b = 'TOP 3'", 4, 2, L"DELETE FROM t WHERE b = 'TOP 3'", 4},
      {L"(SELECT a FROM t)", 4, -1, L"(SELECT a FROM t)", 4},
      {L"selecT a FROM t", 4, -1, L"selecT a FROM t LIMIT 4", 4},
      {L"\tSELECT TOP 2 a FROM t", -1, -1, L"\tSELECT  a FROM t LIMIT 2", -1},
  };
  for (const WindowCase& c : cases) {
    CGVCommand* command = NewCommand(c.text);
    command->SetRowLimit(c.rowLimit);
    command->SetStartOffset(c.startOffset);
    const std::wstring formatted = Formatted(command);
    EXPECT_EQ(formatted, c.expected) << AsciiLabel(c.text);
    // Read only after formatting, because the -1 of the TOP cases describes the state once the
    // text is built.
    EXPECT_EQ(command->llGetRowLimit(), c.rowLimitAfter) << AsciiLabel(c.text);
    Prepares(formatted);
  }
}

TEST_F(GVCommandPrepareTest, AnUncorrectedCommandKeepsItsText) {
  CGVCommand* command = NewCommand(L"SELECT TOP 2 * FROM t");
  // Switches off both rewrites: TOP 2 stays in the text and the limit of 7 adds no clause. The
  // result is not prepared, as MariaDB has no TOP.
  command->SetUncorrected(1);
  command->SetRowLimit(7);
  EXPECT_EQ(Formatted(command), L"SELECT TOP 2 * FROM t");
  // Text added later reaches the formatted text too.
  command->bComplete(L" WHERE a = 1");
  EXPECT_STREQ(command->pclGetFormatedSQL(GV_PARAMCONV_ALL)->pszGetW(), L"SELECT TOP 2 * FROM t WHERE a = 1");
}

TEST_F(GVCommandPrepareTest, AFailedFormattingStaysNotBuilt) {
  CGVCommand* command = NewCommand(L"SELECT * FROM t WHERE b LIKE ");
  CAny value;
  value.__SetType(KSTYPE_DSTRW, 0);
  CXYString<wchar_t> pattern(L"a%");
  value.m_clIntern.SetValue(&pattern);
  // A quote is refused as the escape character of a LIKE pattern.
  ASSERT_TRUE(command->bAddParameter(&value, static_cast<eOPEXPRESSION>(32), CGVParameter::KIND_LIKE, nullptr,
                                     L'\'', CGVParameter::PARAM_IN));
  // Text after the refused parameter and a row limit give the builder more to append, so a build
  // that carried on past the failure would return something other than null.
  command->bComplete(L" AND a = 1");
  command->SetRowLimit(3);
  EXPECT_EQ(command->pclGetFormatedSQL(GV_PARAMCONV_ALL), nullptr);
  EXPECT_EQ(command->pszGetFormatedSQLA(GV_PARAMCONV_ALL), nullptr);
  // Asked again, it is built again (and fails again): never a partial text.
  EXPECT_EQ(command->pszGetFormatedSQLW(GV_PARAMCONV_ALL), nullptr);
  EXPECT_FALSE(Dump().empty());
}

TEST_F(GVCommandPrepareTest, TheDumpListsTheTextAndTheParameters) {
  CGVCommand* command = NewCommand(L"SELECT * FROM t WHERE a = ");
  CAny value;
  value.SetI4(42);
  ASSERT_TRUE(
      command->bAddParameter(&value, static_cast<eOPEXPRESSION>(9), 0, nullptr, 0, CGVParameter::PARAM_IN));
  // Copied into a string so that it can be compared with the result of a later call.
  const std::wstring dump = command->pszGetCommandDump();
  EXPECT_NE(dump.find(L"SELECT * FROM t WHERE a = \r\n"), std::wstring::npos) << AsciiLabel(dump.c_str());
  EXPECT_NE(dump.find(L"=1\r\n"), std::wstring::npos) << AsciiLabel(dump.c_str());
  EXPECT_NE(dump.find(L" 0 :\t"), std::wstring::npos) << AsciiLabel(dump.c_str());
  EXPECT_NE(dump.find(L" = <42>\r\n"), std::wstring::npos) << AsciiLabel(dump.c_str());
  // Built once.
  command->bComplete(L"1");
  // Unlike the formatted text, the dump does not pick up text added after the first call.
  EXPECT_EQ(std::wstring(command->pszGetCommandDump()), dump);
}

TEST_F(GVCommandPrepareTest, MergingCopiesOrSharesTheOtherParameters) {
  CGVCommand* other = NewCommand(L"a=");
  CGVCommand* command = NewCommand(nullptr);
  CGVConvertVariant* value = new CGVConvertVariant(&error, connection);
  value->InitTypeVariantAny(8, 4);
  // The position is a character offset into the command's text: 2 is the end of "a=", where the
  // value is to be inserted.
  CGVParameter* parameter = new CGVParameter(value, 2, 0, nullptr);
  other->bAddParameter(parameter);

  command->bComplete(L"SELECT * FROM t WHERE ");
  // The copy must come before the share, because sharing moves the original parameter. Here the
  // original stays at 2, while the copy is shifted by the 22 characters already in the command, to
  // 24.
  ASSERT_TRUE(command->bAdd(other, GV_ADDMODE_COPY));
  EXPECT_STREQ(command->pszGetOriginalSQL(), L"SELECT * FROM t WHERE a=");
  EXPECT_EQ(parameter->nGetPosition(), 2u);
  ASSERT_EQ(command->nGetParameterNbr(), 1);
  EXPECT_NE(command->pclGetParameterNoRef(0), parameter);
  EXPECT_EQ(command->pclGetParameterNoRef(0)->nGetPosition(), 24u);
  EXPECT_EQ(command->pclGetParameterNoRef(0)->nGetRefCount(), 1);

  command->bComplete(L" AND ");
  // Sharing puts the same object into both commands and moves it in place: 24 characters plus 5
  // for " AND " plus its own 2 make 31. From here on its position fits the merged text, not the
  // short text of the other command.
  ASSERT_TRUE(command->bAdd(other, GV_ADDMODE_SHARE));
  EXPECT_EQ(command->pclGetParameterNoRef(1), parameter);
  EXPECT_EQ(parameter->nGetPosition(), 31u);
  CAny one;
  one.SetI4(1);
  // Set on the original only, yet the 1 appears in both places below: the copy has its own
  // position but follows the same value.
  parameter->bSetValue(&one);
  EXPECT_EQ(Formatted(command), L"SELECT * FROM t WHERE a=1 AND a=1");
  Prepares(Formatted(command));
}

// A blank is put between a literal and a word that follows it, as "5AND" would otherwise run
// together, and none is added when nothing follows. Quotes inside a string are doubled. ESCAPE is
// written only when the pattern contains the escape character: 'a!%' gets it, 'a%' does not.
TEST_F(GVCommandPrepareTest, ParametersBecomeLiteralsSeparatedFromTheTextAfterThem) {
  auto wide = [](const wchar_t* text) {
    CAny value;
    value.__SetType(KSTYPE_DSTRW, 0);
    CXYString<wchar_t> string(text);
    value.m_clIntern.SetValue(&string);
    return value;
  };
  CAny five;
  five.SetI4(5);
  struct Case {
    const wchar_t* before;
    CAny value;
    unsigned kind;
    wchar_t escape;
    const wchar_t* after;
    int64_t rowLimit;
    const wchar_t* expected;
  } const cases[] = {
      {L"SELECT * FROM t WHERE a=", five, 0, 0, L"AND b='x'", -1, L"SELECT * FROM t WHERE a=5 AND b='x'"},
      {L"SELECT * FROM t WHERE a=", five, 0, 0, L"", 3, L"SELECT * FROM t WHERE a=5 LIMIT 3"},
      {L"SELECT * FROM t WHERE b=", wide(L"it's"), 0, 0, L"", -1, L"SELECT * FROM t WHERE b='it''s'"},
      {L"SELECT * FROM t WHERE b LIKE ", wide(L"a!%"), CGVParameter::KIND_LIKE, L'!', L"", -1,
       L"SELECT * FROM t WHERE b LIKE 'a!%' ESCAPE '!'"},
      {L"SELECT * FROM t WHERE b LIKE ", wide(L"a%"), CGVParameter::KIND_LIKE, L'!', L"", -1,
       L"SELECT * FROM t WHERE b LIKE 'a%'"},
  };
  for (const Case& c : cases) {
    CGVCommand* command = NewCommand(c.before);
    // Has to stand between the two bComplete calls, since the parameter takes its place at the end
    // of the text gathered so far.
    ASSERT_TRUE(command->bAddParameter(&c.value, static_cast<eOPEXPRESSION>(9), c.kind, nullptr, c.escape,
                                       CGVParameter::PARAM_IN));
    command->bComplete(c.after);
    command->SetRowLimit(c.rowLimit);
    const std::wstring formatted = Formatted(command);
    EXPECT_EQ(formatted, c.expected) << Dump();
    Prepares(formatted);
    // The 8-bit form is the same text.
    const char* bytes = command->pszGetFormatedSQLA(GV_PARAMCONV_ALL);
    // Ends the test on null, because the std::string below cannot be built from a null pointer.
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes), AsciiNarrow(c.expected));
  }
}

}  // namespace
