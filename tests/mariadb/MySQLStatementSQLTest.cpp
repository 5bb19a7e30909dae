// The SQL statement layer and the MariaDB SQL statement on the real server:
// parameters spliced in as literals (none, one, two, files, NULL), values
// of every column type at its limits read back, dates and times into typed
// host values, several result sets with an error in a later one, stored
// and streamed results, seeking, column descriptions and their errors, the
// row as text, and a server that went away.
#include <gtest/gtest.h>
#include <ov/TabValParser.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "MySQLFixture.h"
#include "ServerRows.h"
#include "StartedComponent.h"
#include "access/GVStatementSQL.h"
#include "driver/HeldRef.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTexts.h"
#include "hostvalues/AnyTypes.h"
#include "hostvalues/datetime.h"
#include "mariadb/MySQLStatementSQL.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumnSQL.h"
#include "runtime/TStringConcat.h"
#include "runtime/TStringConcatAW.h"
#include "runtime/UserErrors.h"
#include "runtime/XYString.h"

namespace {

// A MariaDB statement that keeps every text it sends.
class CRecordingStatement : public CMySQLStatementSQL {
 public:
  using CMySQLStatementSQL::CMySQLStatementSQL;
  // The text is recorded before it is handed on, so it is kept even when the server refuses it. A
  // null pointer is recorded as a mark of its own, since a std::string cannot be built from one.
  BOOL _bExecuteDirect(const char* text, CTabValParser* parameters, GV_WRITEPARSEFLAGS flags) override {
    sent.emplace_back(text != nullptr ? text : "<null>");
    return CMySQLStatementSQL::_bExecuteDirect(text, parameters, flags);
  }
  using CMySQLStatementSQL::_bExecuteDirect;
  // One entry per call of the override, in the order of sending; an empty list therefore proves
  // that an execution stopped before anything was sent.
  std::vector<std::string> sent;
};

// Asks for NULL first, so that a NULL value cannot show what it held before. A value that has no
// text gives a mark instead of failing, which then shows up in the comparison of the caller.
std::wstring Text(CAny& value) {
  if (value.bIsNull()) return L"<NULL>";
  const wchar_t* text = nullptr;
  // A return code of 100 or more is taken as a failed conversion. The pointer is tested too,
  // because a wide string cannot be built from null.
  if (value.__nCastToString(&text, nullptr) >= 100 || text == nullptr) return L"<not text>";
  return text;
}

// Copies by size and not up to a zero, so that binary values with zero bytes compare whole. The
// address belongs to the value; the returned copy does not depend on it.
std::string Bytes(const CAny& value) {
  const void* address = nullptr;
  size_t size = 0;
  value.pclGetIntern()->nGetDataAdr(&address);
  value.pclGetIntern()->nGetUtilDataSize(&size);
  return std::string(static_cast<const char*>(address), size);
}

// A host value's type word and, for a wide text, its flags and characters.
std::wstring ShownText(const CAny& value) {
  // The type word is shown with its flags, so a value that is NULL differs from one that merely
  // holds an empty text.
  std::wstring text = std::to_wstring(value.m_clIntern.m_wType) + L":";
  // The flags are taken off for the test of the type alone: a NULL wide text still has its string
  // object, and what is left in it is compared too.
  if ((value.m_clIntern.m_wType & static_cast<uint16_t>(~KSTYPE_FLAGS)) == KSTYPE_DSTRW) {
    const CXYString<wchar_t>* held = CAny_KSDSTRW::pString(&value.m_clIntern);
    // The characters are taken by the string's own length, so that a wrong length or characters
    // after a zero show in the comparison.
    text += std::to_wstring(held->dwGetFlags()) + L":" +
            std::wstring(held->pszGet(), static_cast<size_t>(held->nGetLongueur()));
  }
  return text;
}

// Gives each test a database and an open connection of its own, and keeps the statements it makes
// until the end. What is built up in SetUp is taken down in the reverse order.
class MySQLStatementSQLTest : public MySQLFixture {
 protected:
  // The component starts before the base fixture, and TearDown ends it after the base fixture. A
  // failed assertion here keeps the test's body from running, but TearDown still runs, so it has
  // to cope with a half-finished setup.
  void SetUp() override {
    StartComponent();
    MySQLFixture::SetUp();
    // Assigned before the database exists, so that TearDown knows the name even when creating it
    // fails.
    database = UniqueName(L"ov_stmt_");
    ASSERT_TRUE(Run(L"CREATE DATABASE " + database));
    ovhost::ConnectionDescription& host = Describe(false);
    // Makes the new database the default one, so the tests can name their tables without a prefix.
    host.defaultDatabase = database;
    connection = &Connection(host);
    ASSERT_TRUE(connection->bOpen(&error)) << Dump();
    // The name alone; a test that needs the table creates it, and dropping the database removes
    // it.
    table = UniqueName(L"stmt_");
  }
  void TearDown() override {
    // The statements hold a pointer to the connection, so they go before the base fixture takes
    // its things down.
    for (CGVStatementSQL* statement : statements) statement->nRelease();
    statements.clear();
    // The name is empty when SetUp stopped before choosing it; then there is nothing to drop.
    if (!database.empty()) Run(L"DROP DATABASE IF EXISTS " + database);
    MySQLFixture::TearDown();
    EndComponent();
  }

  // Makes a statement on the fixture's connection with the fixture's error object. The reference
  // stays valid until TearDown, so a test can use several statements side by side and must not
  // release them itself.
  template <class T = CMySQLStatementSQL>
  T& Statement() {
    T* statement = new T(connection, &error);
    // This is the reference that TearDown gives back, one per entry of the list.
    statement->AddRef();
    statements.push_back(statement);
    return *statement;
  }

  // A failure ends this helper but not the test that called it: the test is marked as failed and
  // goes on with its next line.
  void Exec(const std::wstring& sql) {
    ASSERT_TRUE(connection->bExecuteQueryNoResult(&error, sql.c_str())) << AsciiLabel(sql.c_str()) << "\n" << Dump();
  }

  // Column `column` of the current row as text, "<NULL>" for NULL.
  std::wstring Cell(CGVStatementSQL& statement, unsigned column) {
    CAny value;
    // Reports a failed read without leaving, as the function has to return a text; the value is
    // then shown as it was created.
    EXPECT_TRUE(statement.bGetValue(&value, column, 0)) << Dump();
    return Text(value);
  }

  // The current row's `column` read as the host's text (the straight path
  // for a text) into a host value holding a text alone, a text shared with
  // another value, a NULL text and no text: each equals the base's read
  // (the general path), and the sharer keeps its text.
  void ExpectStraightTextsMatchTheGeneralPath(CMySQLStatementSQL& statement, unsigned column) {
    CAny general;
    // The qualified name calls the base class's read and bypasses the override, which gives the
    // result to compare against.
    ASSERT_TRUE(statement.CGVStatementSQL::bGetValue(&general, column, 0)) << Dump();
    // The four states of the receiving value: 0 holds a text alone, 1 shares its text with another
    // value, 2 is NULL over a text that is still there, 3 has the type of a text but was given
    // none.
    for (int held = 0; held < 4; ++held) {
      SCOPED_TRACE("held " + std::to_string(held));
      CAny value;
      value.__SetType(KSTYPE_DSTRW, 0);
      if (held < 3) value.pclGetIntern()->SetValueFromUNICODE(L"the previous text");
      CAny sharer;
      // The copy is made before the read, while both values have the same text, so a read that
      // wrote into shared characters would change the sharer too.
      if (held == 1) sharer = value;
      // Sets the flag without removing the text, so the read has to clear the flag for a value
      // that is not NULL.
      if (held == 2) value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
      ASSERT_TRUE(statement.bGetValue(&value, column, 0)) << Dump();
      // Compares the type word, the string's flags and its characters, which is stricter than
      // comparing the texts: a flag left over from the previous state fails here.
      EXPECT_EQ(ShownText(value), ShownText(general));
      if (held == 1) {
        EXPECT_EQ(Text(sharer), L"the previous text");
      }
    }
  }

  // The first row of `sql`, its columns joined by '|'.
  std::wstring Row(const std::wstring& sql) {
    // Every call makes another statement on the same connection. Tests use this after a failure or
    // a streamed result to show that the connection can serve a query again.
    CMySQLStatementSQL& statement = Statement();
    EXPECT_TRUE(statement.bExecuteDirect(sql.c_str(), nullptr, 0)) << AsciiLabel(sql.c_str()) << "\n" << Dump();
    EXPECT_TRUE(statement.bFetch(0));
    std::wstring out;
    // The separator goes in front of each column but the first, so a row of one column has none.
    for (int i = 0; i < statement.nGetColumnCount(); ++i) out += (i > 0 ? L"|" : L"") + Cell(statement, i);
    return out;
  }

  // Points to the connection that SetUp opened; null until then, and not released by this class.
  CMySQLConnection* connection = nullptr;
  std::wstring database;
  std::wstring table;
  // Holds one reference for each statement made by Statement() or added by a test.
  std::vector<CGVStatementSQL*> statements;
};

// ---- The layer ----

TEST_F(MySQLStatementSQLTest, StatementsAreNumberedInOrderOfCreation) {
  CMySQLStatementSQL& first = Statement();
  CMySQLStatementSQL& second = Statement();
  // No other statement may be created between the two, or the difference would be more than 1.
  EXPECT_EQ(second.nGetStmtNumber(), first.nGetStmtNumber() + 1);
  // The shared counter holds the number given out last, not the next one, so it equals the second
  // statement's number.
  EXPECT_EQ(CGVStatementSQL::m_gnStmtGenerator.load(), second.nGetStmtNumber());
  IGVError* last = nullptr;
  EXPECT_TRUE(first.bGetStmtLastError(&last));
  // Compares addresses: the statement reports into the very error object it was created with,
  // which is why the tests can read the fixture's error after a failed call.
  EXPECT_EQ(last, static_cast<IGVError*>(&error));
}

TEST_F(MySQLStatementSQLTest, ParametersReplaceTheirMarkersAsLiterals) {
  CRecordingStatement& statement = Statement<CRecordingStatement>();
  CAny number;
  number.SetI4(-42);
  CAny text;
  text.__SetType(KSTYPE_DSTRW, 0);
  // A quote, a backslash and two letters outside ASCII: the literal has to be escaped and encoded
  // for the server to return the same text.
  text.pclGetIntern()->SetValueFromUNICODE(L"it's \\ \x3b1\x3b2");
  const std::wstring sql = L"SELECT :first AS a, 'x' AS b, :second AS c";
  // Each entry gives the value, the place of its marker in the statement and the marker's length.
  // SELECT and a space take 7 characters, so :first stands at 7 with length 6; the text up to
  // :second is 30 characters long, and that marker has length 7.
  const STTabValParserValue two[] = {{&number, 7, 6, 0}, {&text, 30, 7, 0}};
  struct SCase {
    const char* name;
    // Its first number says how many entries count. The case with none has a colon inside a quoted
    // text, which shows that markers are found through the entries and not by searching the
    // statement.
    CTabValParser parameters;
    std::wstring sql;
    std::vector<std::wstring> expected;
  };
  const SCase cases[] = {
      {"no table entries", {0, nullptr, 0, nullptr}, L"SELECT 1, 'a:b'", {L"1", L"a:b"}},
      {"one", {1, two, 0, nullptr}, L"SELECT :first", {L"-42"}},
      {"two", {2, two, 0, nullptr}, sql, {L"-42", L"x", L"it's \\ \x3b1\x3b2"}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The call takes a pointer to parameters it may change, and the cases are constant, so each
    // run gets a copy.
    CTabValParser parameters = c.parameters;
    ASSERT_TRUE(statement.bExecuteDirect(c.sql.c_str(), &parameters, 0)) << Dump();
    ASSERT_TRUE(statement.bFetch(0));
    ASSERT_EQ(statement.nGetColumnCount(), static_cast<int>(c.expected.size()));
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(Cell(statement, static_cast<unsigned>(i)), c.expected[i]);
  }
  // The text between and after the markers is copied as it stands.
  ASSERT_EQ(statement.sent.size(), 3u);
  EXPECT_EQ(statement.sent[0], "SELECT 1, 'a:b'");
  EXPECT_EQ(statement.sent[1], "SELECT -42");
  // Only the start and the end are compared here, because the escaped form of the text in between
  // is covered by reading the value back above.
  EXPECT_EQ(statement.sent[2].rfind("SELECT -42 AS a, 'x' AS b, ", 0), 0u) << statement.sent[2];
  EXPECT_EQ(statement.sent[2].substr(statement.sent[2].size() - 5), " AS c");
}

TEST_F(MySQLStatementSQLTest, NullParameterAndNullValues) {
  CRecordingStatement& statement = Statement<CRecordingStatement>();
  CAny null;
  // The value underneath is 0, so a statement that overlooked the NULL flag would send 0, and 0 IS
  // NULL would answer 0 instead of the expected 1.
  null.SetI4(0);
  null.pclGetIntern()->m_wType |= KSTYPE_FLAG_NULL;
  // The question mark stands right after the seven characters of SELECT and its space, and is one
  // character long.
  const STTabValParserValue values[] = {{&null, 7, 1, 0}};
  CTabValParser parameters{1, values, 0, nullptr};
  ASSERT_TRUE(statement.bExecuteDirect(L"SELECT ? IS NULL, NULL, ''", &parameters, 0)) << Dump();
  EXPECT_EQ(statement.sent.back(), "SELECT NULL IS NULL, NULL, ''");
  ASSERT_TRUE(statement.bFetch(0));
  EXPECT_EQ(Cell(statement, 0), L"1");
  EXPECT_EQ(Cell(statement, 1), L"<NULL>");
  // An empty text must stay apart from the NULL before it, which is shown as a mark.
  EXPECT_EQ(Cell(statement, 2), L"");
  CAny binary;
  // Reading NULL as binary succeeds: a NULL is told by the value's flag, not by a failed call.
  EXPECT_TRUE(statement.bGetBLOBValue(&binary, 1, 0));
  EXPECT_TRUE(binary.bIsNull());
}

TEST_F(MySQLStatementSQLTest, FileParametersSendTheFileContent) {
  std::string content;
  // Every byte value once, so that zero bytes, line ends and bytes above 127 have to survive the
  // way through the statement's text.
  for (int i = 0; i < 256; ++i) content += static_cast<char>(i);
  // Adds the characters with a meaning inside a literal once more, at the very end, where an
  // unescaped one would swallow the closing quote.
  content += "'\\\"";
  // The process number keeps test runs at the same time from writing to each other's file.
  const std::string path = std::string(testing::TempDir()) + "ovstmt_" + std::to_string(getpid()) + ".bin";
  {
    // The block closes the file at its end, so that the whole content is on disk before the
    // statement reads it.
    std::ofstream file(path, std::ios::binary);
    file << content;
  }
  const std::string words = "caf\xe9 'quoted' \\ end";  // ANSI text (code page 1252)
  const std::string textPath = path + ".txt";
  {
    std::ofstream file(textPath, std::ios::binary);
    file << words;
  }
  // The parameter's value is the file's name; the flag in the entry is what makes the statement
  // send the content instead.
  CAny binaryName;
  binaryName.__SetType(KSTYPE_DSTRW, 0);
  binaryName.pclGetIntern()->SetValueFromUNICODE(AsciiWiden(path).c_str());
  CAny textName;
  textName.__SetType(KSTYPE_DSTRW, 0);
  textName.pclGetIntern()->SetValueFromUNICODE(AsciiWiden(textPath).c_str());
  // In SELECT ?, ? the markers stand at 7 and 10. The second entry adds the text flag, so its
  // bytes are sent as characters and not as binary data.
  const STTabValParserValue values[] = {{&binaryName, 7, 1, TABVALPARSER_FILE},
                                        {&textName, 10, 1, TABVALPARSER_FILE | TABVALPARSER_FILE_TEXT}};
  CTabValParser parameters{2, values, 0, nullptr};
  CMySQLStatementSQL& statement = Statement();
  ASSERT_TRUE(statement.bExecuteDirect(L"SELECT ?, ?", &parameters, 0)) << Dump();
  ASSERT_TRUE(statement.bFetch(0));
  CAny binary;
  ASSERT_TRUE(statement.bGetBLOBValue(&binary, 0, 0)) << Dump();
  // The content sent without the text flag comes back as a binary value, so the comparison below
  // covers each byte.
  EXPECT_EQ(binary.nGetTypeCode(), KSTYPE_BIN);
  EXPECT_EQ(Bytes(binary), content);
  EXPECT_EQ(Cell(statement, 1), L"caf\xe9 'quoted' \\ end");

  // A file that cannot be read: its error, nothing sent.
  CRecordingStatement& recording = Statement<CRecordingStatement>();
  CAny missing;
  missing.__SetType(KSTYPE_DSTRW, 0);
  missing.pclGetIntern()->SetValueFromUNICODE(L"/nonexistent/ovstmt.bin");
  const STTabValParserValue absent[] = {{&missing, 7, 1, TABVALPARSER_FILE}};
  CTabValParser absentParameters{1, absent, 0, nullptr};
  // Clears the error first, so that the number tested below comes from this execution.
  error.Reset();
  EXPECT_FALSE(recording.bExecuteDirect(L"SELECT ?", &absentParameters, 0));
  EXPECT_TRUE(recording.sent.empty());
  EXPECT_EQ(error.dwGetErrorId(), 15u) << Dump();
  std::remove(path.c_str());
  std::remove(textPath.c_str());
}

TEST_F(MySQLStatementSQLTest, ColumnsTheirErrorsAndTheRowAsText) {
  CMySQLStatementSQL& statement = Statement();
  CAny untouched;
  // A value with content shows that asking for the column list before any execution succeeds and
  // leaves the value alone, whereas asking for a row fails.
  untouched.SetI4(7);
  EXPECT_TRUE(statement.bGetColumnList(&untouched, 0));
  EXPECT_EQ(Text(untouched), L"7");
  CXYStringConcat<wchar_t> row(64);
  EXPECT_FALSE(statement.bGetRow(&row, L"|", 0, 0));
  EXPECT_EQ(error.dwGetErrorId(), 7u);

  ASSERT_TRUE(statement.bExecuteDirect(L"SELECT 1 AS `a`, NULL AS `b b`, 'x' AS `\x3b1`, '' AS d, 5 AS e", nullptr, 0))
      << Dump();
  int count = 0;
  EXPECT_TRUE(statement.bGetColumnNbr(&count, 0));
  EXPECT_EQ(count, 5);
  CAny list;
  EXPECT_TRUE(statement.bGetColumnList(&list, 0));
  // The names are joined by a carriage return and a line feed, with none after the last name.
  EXPECT_EQ(Text(list), L"a\r\nb b\r\n\x3b1\r\nd\r\ne");
  CAny name;
  EXPECT_TRUE(statement.bGetColumnName(&name, 2, 0));
  EXPECT_EQ(name.nGetTypeCode(), KSTYPE_PSTRW);
  EXPECT_EQ(Text(name), L"\x3b1");

  error.Reset();
  // Columns count from 0, so 5 is the first one past a result of five. Its error differs from that
  // of a negative index below, and the message names both the index and the count.
  EXPECT_EQ(statement.pclGetGVColumnSQL(5), nullptr);
  EXPECT_EQ(error.dwGetErrorId(), 50u);
  EXPECT_NE(std::wstring(error.pszGetError()).find(L"Column 5 does not exist: the result has 5 columns"),
            std::wstring::npos)
      << Dump();
  error.Reset();
  EXPECT_EQ(statement.pclGetGVColumnSQL(-1), nullptr);
  EXPECT_EQ(error.dwGetErrorId(), 51u);
  // A bad index makes the name lookup fail as well, and the error is cleared afterwards so that it
  // does not reach the checks that follow.
  EXPECT_FALSE(statement.bGetColumnName(&name, 9, 0));
  error.Reset();

  ASSERT_TRUE(statement.bFetch(0));
  // A count of 0 asks for all columns. NULL and the empty text both give nothing between the
  // separators, so 1, NULL, x, empty and 5 become 1||x||5 and cannot be told apart in this form.
  EXPECT_TRUE(statement.bGetRow(&row, L"|", 0, 0));
  EXPECT_EQ(std::wstring(row.m_pszBuffer, row.m_nLength), L"1||x||5");
  // A count of 2 takes the first two columns. The same buffer is used again and holds just the new
  // row, so each call replaces the content and does not append.
  EXPECT_TRUE(statement.bGetRow(&row, L"|", 2, 0));
  EXPECT_EQ(std::wstring(row.m_pszBuffer, row.m_nLength), L"1|");
  CAny rowValue;
  // The variant of the call that fills a host value gives the same joined text, here with a
  // separator of two characters.
  EXPECT_TRUE(statement.bGetRow(&rowValue, L", ", 3, 0));
  EXPECT_EQ(rowValue.nGetTypeCode(), KSTYPE_PSTRW);
  EXPECT_EQ(Text(rowValue), L"1, , x");

  // Called twice in a row, because a statement that is already reset must accept another reset.
  EXPECT_TRUE(statement.bReset());
  EXPECT_TRUE(statement.bReset());
  // After a reset the row count is -1, which differs from the 0 of a statement that ran without
  // giving rows.
  EXPECT_EQ(statement.llGetRowCount(), -1);
  EXPECT_EQ(statement.nGetColumnCount(), 0);
}

TEST_F(MySQLStatementSQLTest, RequestedValueOfAQueryWithoutRowsLeavesTheValue) {
  CMySQLStatementSQL& statement = Statement();
  CAny value;
  // A number to recognise: a query without rows succeeds, so the caller can tell that nothing was
  // found only by the value it put in before.
  value.SetI4(99);
  EXPECT_TRUE(statement.bGetRequestedValue(&value, 0, L"SELECT 1 FROM DUAL WHERE 1 = 0"));
  EXPECT_EQ(Text(value), L"99");
  // The column index counts from 0, so 1 picks the second value.
  EXPECT_TRUE(statement.bGetRequestedValue(&value, 1, L"SELECT 'a', 'second'"));
  EXPECT_EQ(Text(value), L"second");
  // The call closes the result it opened, so the statement is left without rows or columns and the
  // connection is free.
  EXPECT_FALSE(statement.bResultOpen());
  EXPECT_EQ(statement.nGetColumnCount(), 0);
}

TEST_F(MySQLStatementSQLTest, ExecutionErrorCarriesTheServerErrorAndTheStatement) {
  CMySQLStatementSQL& statement = Statement();
  // The misspelt keyword makes the server answer with its syntax error, whose number has to arrive
  // unchanged.
  EXPECT_FALSE(statement.bExecuteDirect(L"SELEC 'marker'", nullptr, 0));
  EXPECT_EQ(error.dwGetDataBaseErrorCode(), 1064u);
  // Taken before the connection is closed and the error cleared, since both checks below read this
  // text.
  const std::string dump = Dump();
  EXPECT_NE(dump.find("SELEC 'marker'"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Data source: "), std::string::npos) << dump;
  // A closed connection: an error, nothing sent.
  connection->bClose(nullptr);
  error.Reset();
  EXPECT_FALSE(statement.bExecuteDirect(L"SELECT 1", nullptr, 0));
  EXPECT_EQ(error.dwGetErrorId(), 79u) << Dump();
}

// ---- Results ----

TEST_F(MySQLStatementSQLTest, StatementWithoutRows) {
  // Row 1 already has the value that the update sets and row 2 does not, so the update matches two
  // rows and changes one.
  Exec(L"CREATE TABLE " + table + L" (id INT PRIMARY KEY, v INT) ENGINE=InnoDB");
  Exec(L"INSERT INTO " + table + L" VALUES (1, 10), (2, 20), (3, 30)");
  CMySQLStatementSQL& statement = Statement();
  ASSERT_TRUE(statement.bExecuteDirect((L"UPDATE " + table + L" SET v = 10 WHERE id <= 2").c_str(), nullptr, 0));
  // A statement that gives no rows has a row count of 0 and no columns; the rows it touched are
  // asked for separately.
  EXPECT_EQ(statement.llGetRowCount(), 0);
  EXPECT_EQ(statement.nGetColumnCount(), 0);
  unsigned long changed = 0;
  EXPECT_TRUE(statement.bGetAffected_rows(&changed));
  EXPECT_EQ(changed, 2u);  // found rows: the unchanged one counts
  // The fetch succeeds although there is no row: the end of the rows is told by bNoCurrentRow, and
  // a failed fetch means an error.
  EXPECT_TRUE(statement.bFetch(0));
  EXPECT_TRUE(statement.bNoCurrentRow());
}

TEST_F(MySQLStatementSQLTest, SeveralResultSets) {
  struct SCase {
    const wchar_t* sql;
    // Whether the whole text ran, judged after the last result was reached and not after the
    // first.
    bool ok;
    unsigned serverError;
    // Null where no first row is to be read, either because there is none or because the case is
    // about its error.
    const wchar_t* firstValue;
  };
  // The cases put the statements without rows first, in between or alone. In the first one SET
  // gives no result set, so the first row must come from the first SELECT. The error stands in the
  // second or third place, where the first result gives no hint of it.
  const SCase cases[] = {
      {L"SET @ovx = 1; SELECT 'first'; SELECT 'second'", true, 0, L"first"},
      {L"DO 1; DO 2", true, 0, nullptr},
      {L"SELECT 'first'; SELECT * FROM no_such_table_ov", false, 1146, nullptr},
      {L"DO 1; SELECT * FROM no_such_table_ov; SELECT 3", false, 1146, nullptr},
      {L"SELECT 'first'; SELECT 2; SELEC 3", false, 1064, nullptr},
  };
  // Runs each text in both modes, as they meet a later error at different moments: a stored
  // execution goes through all the results itself, a streamed one when it is closed.
  for (int store = 1; store >= 0; --store) {
    for (const SCase& c : cases) {
      SCOPED_TRACE(AsciiLabel(c.sql) + (store ? " stored" : " streamed"));
      error.Reset();
      CMySQLStatementSQL& statement = Statement();
      statement.SetStoreMode(store);
      // Kept in a variable because for a streamed result this is not the final answer; the close
      // below is combined with it.
      BOOL ok = statement.bExecuteDirect(c.sql, nullptr, 0);
      if (ok && c.firstValue != nullptr) {
        ASSERT_TRUE(statement.bFetch(0));
        EXPECT_EQ(Cell(statement, 0), c.firstValue);
        // Only a stored result has its rows counted at this point.
        if (store) {
          EXPECT_EQ(statement.llGetRowCount(), 1);
        }
      }
      // A streamed result leaves the later statements to its close.
      if (!store) ok = statement._bCloseParse() && ok;
      // Turned into a truth value before comparing, since a BOOL is an integer and any number but
      // 0 means success.
      EXPECT_EQ(ok != 0, c.ok) << Dump();
      if (!c.ok) {
        EXPECT_EQ(error.dwGetDataBaseErrorCode(), c.serverError) << Dump();
      }
      // Nothing stays unread on the connection.
      EXPECT_EQ(Row(L"SELECT 'next'"), L"next") << Dump();
    }
  }
}

TEST_F(MySQLStatementSQLTest, StoredAndStreamedResultsAndSeeking) {
  Exec(L"CREATE TABLE " + table + L" (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB");
  Exec(L"INSERT INTO " + table + L" VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd'), (5, 'e')");
  // The order has to be fixed by the query, because the tests below look for rows by their place.
  const std::wstring select = L"SELECT id, v FROM " + table + L" ORDER BY id";

  CMySQLStatementSQL& stored = Statement();
  ASSERT_TRUE(stored.bExecuteDirect(select.c_str(), nullptr, 0)) << Dump();
  // No mode was set on this statement, and the full count right after the execution shows that
  // storing is the mode a statement starts with.
  EXPECT_EQ(stored.llGetRowCount(), 5);
  std::wstring seen;
  while (stored.bFetch(0) && !stored.bNoCurrentRow()) seen += Cell(stored, 1);
  EXPECT_EQ(seen, L"abcde");
  // Rows count from 0, and the fetch that ran past the end leaves the number at the last row, 4 of
  // five rows.
  EXPECT_EQ(stored.llGetCurrentRow(), 4);
  // Seeking only sets the place; the row is there after the next fetch. Seeking to 3 and fetching
  // therefore gives the row with id 4.
  ASSERT_TRUE(stored.bDataSeek(0));
  ASSERT_TRUE(stored.bFetch(0));
  EXPECT_EQ(Cell(stored, 1), L"a");
  EXPECT_EQ(stored.llGetCurrentRow(), 0);
  ASSERT_TRUE(stored.bDataSeek(3));
  ASSERT_TRUE(stored.bFetch(0));
  EXPECT_EQ(Cell(stored, 0), L"4");
  EXPECT_EQ(stored.llGetCurrentRow(), 3);
  unsigned char* raw = nullptr;
  unsigned length = 0;
  // This form gives the address and the length of the value as the server sent it, without making
  // a host value.
  ASSERT_TRUE(stored.bGetValue(&raw, &length, 1));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), length), "d");
  // The result has columns 0 and 1, so 2 fails in this form too.
  EXPECT_FALSE(stored.bGetValue(&raw, &length, 2));

  CMySQLStatementSQL& streamed = Statement();
  streamed.SetStoreMode(0);
  ASSERT_TRUE(streamed.bExecuteDirect(select.c_str(), nullptr, 0)) << Dump();
  // The rows of a streamed result are not counted in advance, so this number stands where a stored
  // result would say 5. It must not be used as a count.
  EXPECT_EQ(streamed.llGetRowCount(), 4294967295LL);
  // As long as this is true the connection still has rows of this result to deliver, and another
  // query on it would have to wait for them.
  EXPECT_TRUE(streamed.bStreamedUnread());
  ASSERT_TRUE(streamed.bFetch(0));
  ASSERT_TRUE(streamed.bFetch(0));
  // Two of the five rows are read at this point, which leaves three for the reset to deal with.
  EXPECT_EQ(Cell(streamed, 1), L"b");
  // Closing reads the rest, so the connection is free again.
  EXPECT_TRUE(streamed.bReset());
  EXPECT_FALSE(streamed.bStreamedUnread());
  EXPECT_EQ(Row(L"SELECT COUNT(*) FROM " + table), L"5");

  // The same statement runs again and keeps its streamed mode across the reset.
  ASSERT_TRUE(streamed.bExecuteDirect(select.c_str(), nullptr, 0)) << Dump();
  int rows = 0;
  while (streamed.bFetch(0) && !streamed.bNoCurrentRow()) ++rows;
  EXPECT_EQ(rows, 5);
  // Reading to the end frees the connection as well, without a reset.
  EXPECT_FALSE(streamed.bStreamedUnread());
  EXPECT_TRUE(streamed.bNoCurrentRow());
}

// One statement runs its results one after another: each result's rows are
// the server's own whatever the results before held (longer values, more
// rows, NULLs, empty texts, bytes 0), a row's values stay where they were
// read while later rows are fetched, and the longest values (which size
// the next window of a browse) are the server's.
TEST_F(MySQLStatementSQLTest, StoredResultsOfOneStatementAreEachTheServersOwn) {
  // The order matters, as each result follows one of another size: values of more than 3000 bytes,
  // then short ones with NULLs and zero bytes, a single row, no row at all, and at last more rows
  // than any before. Rows or lengths left from an earlier result would show. The seq tables are
  // the sequences that MariaDB makes up from their names.
  const std::string selects[] = {
      "SELECT seq, REPEAT(CHAR(65 + seq % 26), 3000 + seq), IF(seq % 3 = 0, NULL, '') FROM seq_1_to_400",
      "SELECT seq, IF(seq % 2, NULL, CONCAT('v', seq)), UNHEX('00FF00') FROM seq_1_to_50",
      "SELECT 'only', NULL",
      "SELECT seq, 'none' FROM seq_1_to_5 WHERE seq > 5",
      "SELECT seq * 7, REPEAT('w', seq) FROM seq_1_to_2000",
  };
  CMySQLStatementSQL& statement = Statement();
  for (const std::string& sql : selects) {
    SCOPED_TRACE(sql);
    // The expected rows are fetched before the statement runs, so the two reads of the connection
    // do not overlap.
    const std::vector<std::vector<std::string>> expected = ServerRows(connection, sql);
    // Widening character by character is enough, because these statements are plain ASCII.
    const std::wstring text(sql.begin(), sql.end());
    ASSERT_TRUE(statement.bExecuteDirect(text.c_str(), nullptr, 0)) << Dump();
    ASSERT_EQ(statement.llGetRowCount(), static_cast<int64_t>(expected.size()));
    // A null address means NULL and gets the same mark that the expected rows use; an empty text
    // has an address and length 0.
    const auto bytes = [](const unsigned char* raw, unsigned length) {
      return raw != nullptr ? std::string(reinterpret_cast<const char*>(raw), length) : std::string("<NULL>");
    };
    // Keeps the addresses and not copies, so that comparing them after the last fetch shows
    // whether the first row's bytes moved or were overwritten.
    std::vector<std::pair<const unsigned char*, unsigned>> first;
    uint64_t longest = 0;
    size_t row = 0;
    while (statement.bFetch(0) && !statement.bNoCurrentRow()) {
      // Stops before the index below could run past the expected rows if the statement gave too
      // many.
      ASSERT_LT(row, expected.size());
      for (unsigned c = 0; c < expected[row].size(); ++c) {
        unsigned char* raw = nullptr;
        unsigned length = 0;
        ASSERT_TRUE(statement.bGetValue(&raw, &length, c));
        EXPECT_EQ(bytes(raw, length), expected[row][c]) << "row " << row << " column " << c;
        // Ended by a 0, as the client library's values are.
        if (raw != nullptr) {
          EXPECT_EQ(raw[length], 0) << "row " << row << " column " << c;
        }
        if (row == 0) first.emplace_back(raw, length);
      }
      ++row;
    }
    // The loop ends at the first missing row without noticing, so the number of rows is compared
    // on its own.
    EXPECT_EQ(row, expected.size());
    for (unsigned c = 0; c < first.size(); ++c) {
      EXPECT_EQ(bytes(first[c].first, first[c].second), expected[0][c]) << "the first row's column " << c;
    }
    // Adds up the longest value of each column, with NULL counting 0. The last query gives 5 for
    // 14000 and 2000 for the longest run of letters, 2005 in all, although other rows hold shorter
    // values.
    for (size_t c = 0; !expected.empty() && c < expected[0].size(); ++c) {
      size_t most = 0;
      for (const std::vector<std::string>& values : expected)
        if (values[c] != "<NULL>") most = std::max(most, values[c].size());
      longest += most;
    }
    // The total starts anew with each result: a sum that carried over from the first query's long
    // values would fail for the short ones after it.
    EXPECT_EQ(statement.llGetLongestValuesTotal(), longest);
    // Seeking back finds the first row again.
    if (!expected.empty()) {
      ASSERT_TRUE(statement.bDataSeek(0));
      ASSERT_TRUE(statement.bFetch(0));
      EXPECT_EQ(Cell(statement, 0), std::wstring(expected[0][0].begin(), expected[0][0].end()));
    }
    EXPECT_TRUE(statement.bReset());
  }
}

// A result whose error comes from the server after rows of it did (the
// row that fails is the 3,000th) fails the execution with the server's
// error, never gives the rows before it as the whole result; the
// connection serves the next statement.
TEST_F(MySQLStatementSQLTest, ResultFailingAfterRowsFailsWhole) {
  // The inner query returns two rows where one value is allowed, and the server notices only when
  // it works out row 3,000, after 2,999 good rows.
  const std::wstring sql = L"SELECT IF(seq = 3000, (SELECT 1 UNION SELECT 2), seq) FROM seq_1_to_5000";
  for (int store = 1; store >= 0; --store) {
    SCOPED_TRACE(store ? "stored" : "streamed");
    error.Reset();
    CMySQLStatementSQL& statement = Statement();
    statement.SetStoreMode(store);
    // A stored execution already fails here and the loop below does not start. A streamed one may
    // succeed, so its error has to come from one of the fetches, which the loop writes into the
    // same variable.
    BOOL ok = statement.bExecuteDirect(sql.c_str(), nullptr, 0);
    long rows = 0;
    while (ok && (ok = statement.bFetch(0)) && !statement.bNoCurrentRow()) ++rows;
    // The count of rows read so far is printed with a failure, which shows how far a result got
    // that should not have passed.
    EXPECT_FALSE(ok) << rows << " rows";
    EXPECT_EQ(error.dwGetDataBaseErrorCode(), 1242u) << Dump();
    // The outcome is not checked, since the result has already failed; what matters is that the
    // next query gets its answer.
    statement.bReset();
    EXPECT_EQ(Row(L"SELECT 'next'"), L"next") << Dump();
  }
}

// ---- Values ----

TEST_F(MySQLStatementSQLTest, EveryColumnTypeAtItsLimitsRoundTripsThroughLiterals) {
  struct SCase {
    const wchar_t* column;
    std::vector<std::wstring> values;  // host texts sent as parameters, read back unchanged
  };
  // The exact types are given at both ends of their range as texts, so a detour through a double
  // would show: 18446744073709551615 or the 65 digits of a decimal would lose their last digits.
  // BIT(64) has no values here because its content is bytes and is tested after the loop.
  const SCase cases[] = {
      {L"TINYINT", {L"-128", L"127"}},
      {L"TINYINT UNSIGNED", {L"0", L"255"}},
      {L"SMALLINT", {L"-32768", L"32767"}},
      {L"MEDIUMINT UNSIGNED", {L"16777215"}},
      {L"INT", {L"-2147483648", L"2147483647"}},
      {L"BIGINT", {L"-9223372036854775808", L"9223372036854775807"}},
      {L"BIGINT UNSIGNED", {L"18446744073709551615"}},
      {L"DECIMAL(65,30)",
       {L"-99999999999999999999999999999999999.999999999999999999999999999999",
        L"0.000000000000000000000000000001"}},
      {L"DECIMAL(65,0) UNSIGNED", {L"99999999999999999999999999999999999999999999999999999999999999999"}},
      {L"DOUBLE", {L"1.7976931348623157e308", L"-2.2250738585072014e-308"}},
      {L"DATE", {L"1000-01-01", L"9999-12-31"}},
      {L"DATETIME(6)", {L"1000-01-01 00:00:00.000000", L"9999-12-31 23:59:59.999999"}},
      {L"TIMESTAMP(3)", {L"1970-01-02 00:00:00.001", L"2038-01-18 03:14:07.999"}},
      {L"TIME(6)", {L"-838:59:59.000000", L"838:59:59.000000", L"-00:00:00.000001", L"100:00:00.500000"}},
      {L"YEAR", {L"1901", L"2155"}},
      {L"VARCHAR(20) CHARACTER SET utf8mb4", {L"", L"\x3b1\x3b2\x3b3 \xe9 '\\\"", L"\U0001F600 smile"}},
      {L"TEXT CHARACTER SET latin1", {L"caf\xe9 \\' end"}},
      {L"BIT(64)", {}},
  };
  // A TIMESTAMP is converted with the session's time zone, so the zone is fixed to give the texts
  // the same meaning on every server.
  Exec(L"SET time_zone = '+00:00'");
  for (const SCase& c : cases) {
    SCOPED_TRACE(AsciiLabel(c.column));
    Exec(L"DROP TABLE IF EXISTS " + table);
    // The automatic number records the order of insertion, and the query below sorts by it to pair
    // each value with its text.
    Exec(L"CREATE TABLE " + table + L" (n INT AUTO_INCREMENT PRIMARY KEY, v " + c.column + L") ENGINE=InnoDB");
    CMySQLStatementSQL& insert = Statement();
    for (const std::wstring& text : c.values) {
      CAny value;
      value.__SetType(KSTYPE_DSTRW, 0);
      value.pclGetIntern()->SetValueFromUNICODE(text.c_str());
      // The statement ends in a question mark and a parenthesis, so the marker stands two
      // characters before its end, whatever the length of the table's name.
      const std::wstring sql = L"INSERT INTO " + table + L" (v) VALUES (?)";
      const STTabValParserValue entries[] = {{&value, sql.size() - 2, 1, 0}};
      CTabValParser parameters{1, entries, 0, nullptr};
      ASSERT_TRUE(insert.bExecuteDirect(sql.c_str(), &parameters, 0)) << AsciiLabel(text.c_str()) << Dump();
    }
    CMySQLStatementSQL& select = Statement();
    ASSERT_TRUE(select.bExecuteDirect((L"SELECT v FROM " + table + L" ORDER BY n").c_str(), nullptr, 0));
    // Goes through the texts in the order they were inserted, one row for each.
    for (const std::wstring& text : c.values) {
      ASSERT_TRUE(select.bFetch(0));
      ASSERT_FALSE(select.bNoCurrentRow());
      std::wstring expected = text;
      // The statement hands DATE and DATETIME over without the date's minus
      // signs.
      const std::wstring column = c.column;
      // 1000-01-01 is expected as 10000101, and a DATETIME keeps its blank, colons and fraction.
      // TIMESTAMP is not in this test because its texts come with the minus signs. The loop does
      // not touch TIME, whose minus is a sign.
      if (column == L"DATE" || column.rfind(L"DATETIME", 0) == 0) std::erase(expected, L'-');
      EXPECT_EQ(Cell(select, 0), expected);
    }
  }
  // BIT(64) and BLOB: binary values, every byte.
  Exec(L"DROP TABLE IF EXISTS " + table);
  Exec(L"CREATE TABLE " + table + L" (b BIT(64), l LONGBLOB) ENGINE=InnoDB");
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  CAny bits;
  // The length is given because the bytes contain zeros, at which a text would end. They also
  // contain a quote and a backslash, which have to be escaped.
  bits.SetBIN("\xff\x00\x01\x80\x7f'\\\x00", 8);
  CAny blob;
  blob.SetBIN(all.data(), static_cast<int>(all.size()));
  const std::wstring sql = L"INSERT INTO " + table + L" VALUES (?, ?)";
  // The statement ends in (?, ?), so the markers stand five and two characters before its end.
  const STTabValParserValue entries[] = {{&bits, sql.size() - 5, 1, 0}, {&blob, sql.size() - 2, 1, 0}};
  CTabValParser parameters{2, entries, 0, nullptr};
  CMySQLStatementSQL& insert = Statement();
  ASSERT_TRUE(insert.bExecuteDirect(sql.c_str(), &parameters, 0)) << Dump();
  CMySQLStatementSQL& select = Statement();
  ASSERT_TRUE(select.bExecuteDirect((L"SELECT b, l FROM " + table).c_str(), nullptr, 0)) << Dump();
  ASSERT_TRUE(select.bFetch(0));
  CAny read;
  ASSERT_TRUE(select.bGetBLOBValue(&read, 0, 0)) << Dump();
  // Built with its length for the same reason: without it the comparison would stop at the first
  // zero byte.
  EXPECT_EQ(Bytes(read), std::string("\xff\x00\x01\x80\x7f'\\\x00", 8));
  ASSERT_TRUE(select.bGetBLOBValue(&read, 1, 0)) << Dump();
  EXPECT_EQ(Bytes(read), all);
}

TEST_F(MySQLStatementSQLTest, DatesAndTimesIntoTypedHostValuesAreExact) {
  struct SCase {
    const wchar_t* expression;
    // The type the value is read into. The same column is read into several of them, and which one
    // is asked for decides both the form of the result and whether it is refused.
    unsigned short hostType;
    // False where the host type cannot hold the value: a clock time takes neither a negative time
    // nor a year, while a duration takes times below zero and beyond a day.
    bool ok;
    // date-time: year, month, day, milliseconds of the day; duration:
    // milliseconds in `millis`; date and time texts: `text`.
    int year, month, day;
    // For a date-time, 04:05:06.7 is 4 x 3600 + 5 x 60 + 6 = 14706 seconds and 700 milliseconds,
    // so 14706700. For a duration, 838:59:59 is 3020399 seconds, so 3020399000. Finer digits are
    // cut towards zero: -838:59:59.999999 gives -3020399999 and a single microsecond gives 0.
    long long millis;
    const wchar_t* text;
  };
  const SCase cases[] = {
      {L"CAST('2024-02-29' AS DATE)", KSTYPE_DATETIME, true, 2024, 2, 29, 0, nullptr},
      {L"CAST('9999-12-31 23:59:59' AS DATETIME)", KSTYPE_DATETIME, true, 9999, 12, 31, 86399000, nullptr},
      {L"CAST('2001-02-03 04:05:06.7' AS DATETIME(1))", KSTYPE_DATETIME, true, 2001, 2, 3, 14706700, nullptr},
      {L"CAST('2001-02-03 04:05:06.789' AS DATETIME(3))", KSTYPE_DATETIME, true, 2001, 2, 3, 14706789, nullptr},
      {L"CAST('2001-02-03 04:05:06.789000' AS DATETIME(6))", KSTYPE_DATETIME, true, 2001, 2, 3, 14706789, nullptr},
      // Finer than milliseconds: read to the millisecond, never to the
      // next day.
      {L"CAST('2001-02-03 04:05:06.789001' AS DATETIME(6))", KSTYPE_DATETIME, true, 2001, 2, 3, 14706789, nullptr},
      {L"CAST('9999-12-31 23:59:59.999999' AS DATETIME(6))", KSTYPE_DATETIME, true, 9999, 12, 31, 86399999, nullptr},
      {L"CAST('2001-02-03 04:05:06.7891' AS DATETIME(4))", KSTYPE_DATEA, true, 0, 0, 0, 0, L"20010203"},
      {L"CAST('23:59:59.999999' AS TIME(6))", KSTYPE_TIMEA, true, 0, 0, 0, 0, L"235959999"},
      {L"TIMESTAMP('2010-11-12 13:14:15.16')", KSTYPE_DATETIME, true, 2010, 11, 12, 47655160, nullptr},
      {L"CAST('0000-00-00' AS DATE) + 0 = 0", KSTYPE_DATETIME, false, 0, 0, 0, 0, nullptr},
      {L"y FROM {t}", KSTYPE_DATETIME, true, 2024, 0, 0, 0, nullptr},
      {L"y FROM {t}", KSTYPE_DATEA, true, 0, 0, 0, 0, L"20240000"},
      {L"y FROM {t}", KSTYPE_TIMEA, false, 0, 0, 0, 0, nullptr},
      {L"CAST('2024-01-31' AS DATE)", KSTYPE_DATEA, true, 0, 0, 0, 0, L"20240131"},
      {L"CAST('12:34:56.789' AS TIME(3))", KSTYPE_TIMEA, true, 0, 0, 0, 0, L"123456789"},
      {L"CAST('-12:34:56' AS TIME)", KSTYPE_TIMEA, false, 0, 0, 0, 0, nullptr},
      {L"CAST('-838:59:59' AS TIME)", KSTYPE_DUREE, true, 0, 0, 0, -3020399000LL, nullptr},
      {L"CAST('838:59:59.999' AS TIME(3))", KSTYPE_DUREE, true, 0, 0, 0, 3020399999LL, nullptr},
      {L"CAST('100:00:00.5' AS TIME(1))", KSTYPE_DUREE, true, 0, 0, 0, 360000500LL, nullptr},
      {L"CAST('-00:00:00.25' AS TIME(2))", KSTYPE_DUREE, true, 0, 0, 0, -250, nullptr},
      {L"CAST('00:00:00.000001' AS TIME(6))", KSTYPE_DUREE, true, 0, 0, 0, 0, nullptr},
      {L"CAST('-838:59:59.999999' AS TIME(6))", KSTYPE_DUREE, true, 0, 0, 0, -3020399999LL, nullptr},
      {L"CAST('-24:00:00.000001' AS TIME(6))", KSTYPE_TIMEA, false, 0, 0, 0, 0, nullptr},
  };
  // A YEAR column has no literal of its own to write in a query, so the cases that need one read
  // it from this table. It comes with month and day 0.
  Exec(L"CREATE TABLE " + table + L" (y YEAR)");
  Exec(L"INSERT INTO " + table + L" VALUES (2024)");
  CMySQLStatementSQL& statement = Statement();
  // The variant belongs to the statement, so it is typed again for each case and not released
  // here.
  CGVConvertVariant* variant = statement._pclGetVariant();
  ASSERT_NE(variant, nullptr);
  for (const SCase& c : cases) {
    SCOPED_TRACE(AsciiLabel(c.expression) + " into " + std::to_string(c.hostType));
    std::wstring sql = std::wstring(L"SELECT ") + c.expression;
    // Puts the table's name in place of the mark, as the name is known only when the test runs.
    if (const size_t at = sql.find(L"{t}"); at != std::wstring::npos) sql.replace(at, 3, table);
    ASSERT_TRUE(statement.bExecuteDirect(sql.c_str(), nullptr, 0)) << Dump();
    ASSERT_TRUE(statement.bFetch(0));
    error.Reset();
    // The type has to be set before each read, because it is what tells the read which conversion
    // to make.
    variant->InitTypeVariantAny(c.hostType, 0);
    const BOOL read = statement.bGetValue(variant, 0, 0);
    ASSERT_EQ(read != 0, c.ok) << Dump();
    // A refused value has the error number tested here and leaves nothing to compare.
    if (!c.ok) {
      EXPECT_EQ(error.dwGetErrorId(), 53u) << Dump();
      continue;
    }
    CAny value;
    ASSERT_TRUE(variant->bGetValue(&value));
    ASSERT_EQ(value.nGetTypeCode(), c.hostType);
    const void* address = nullptr;
    value.pclGetIntern()->nGetDataAdr(&address);
    if (c.hostType == KSTYPE_DATETIME) {
      CDateTimeBase dateTime;
      // Copies the bytes into an object of the type instead of pointing at them as one, so the
      // address need not be aligned for it.
      std::memcpy(&dateTime, address, sizeof dateTime);
      EXPECT_EQ(dateTime.m_wAnnee, c.year);
      EXPECT_EQ(dateTime.m_byMois, c.month);
      EXPECT_EQ(dateTime.m_byJour, c.day);
      // The time of day is one number of milliseconds, so a rounding up at 23:59:59.999999 would
      // show as 86400000 or as another day instead of 86399999.
      EXPECT_EQ(dateTime.m_nMilliJour, c.millis);
    } else if (c.hostType == KSTYPE_DUREE) {
      CDureeBase duration;
      std::memcpy(&duration, address, sizeof duration);
      EXPECT_EQ(duration.m_llDuree, c.millis);
    } else {
      EXPECT_EQ(Text(value), c.text);
    }
  }
}

// Date-times read straight into a host date-time (a value of its own) give
// the same bytes and the same refusals as the general path that a buffer
// takes: every precision of DATETIME and TIMESTAMP, DATE, zero dates.
TEST_F(MySQLStatementSQLTest, DateTimesStraightIntoHostValuesMatchTheGeneralPath) {
  // Setting the mode replaces all the session's modes, so the zero dates of the second row can be
  // inserted. The zone makes the TIMESTAMP limits valid on every server.
  Exec(L"SET SESSION sql_mode = 'ALLOW_INVALID_DATES', time_zone = '+00:00'");
  // Per row: the DATE, then each DATETIME(p) and TIMESTAMP(p); fractions
  // finer than milliseconds (from precision 4 on) are read to the
  // millisecond by both.
  const std::wstring rows[][3] = {
      {L"'2024-02-29'", L"'9999-12-31 23:59:59.987654'", L"'2038-01-19 03:14:07.4'"},
      {L"'0000-00-00'", L"'0000-00-00 00:00:00'", L"'0000-00-00 00:00:00'"},
      {L"'1000-01-01'", L"'1000-01-01 00:00:00.123456'", L"'1970-01-01 00:00:01.000123'"},
  };
  std::wstring columns = L"d DATE";
  for (int p = 0; p <= 6; ++p) {
    const std::wstring n = std::to_wstring(p);
    // One DATETIME and one TIMESTAMP for each precision from 0 to 6, which with the DATE makes 15
    // columns after the row's number.
    columns += L", dt" + n + L" DATETIME(" + n + L"), ts" + n + L" TIMESTAMP(" + n + L") NULL";
  }
  Exec(L"CREATE TABLE " + table + L" (n INT PRIMARY KEY, " + columns + L")");
  for (int r = 0; r < 3; ++r) {
    std::wstring values = std::to_wstring(r) + L", " + rows[r][0];
    // The same two texts are inserted at each precision and the server shortens them, so the
    // columns of one row differ only in their digits.
    for (int p = 0; p <= 6; ++p) values += L", " + rows[r][1] + L", " + rows[r][2];
    Exec(L"INSERT INTO " + table + L" VALUES (" + values + L")");
  }
  CMySQLStatementSQL& statement = Statement();
  ASSERT_TRUE(statement.bExecuteDirect((L"SELECT * FROM " + table + L" ORDER BY n").c_str(), nullptr, 0)) << Dump();
  // The statement's own variant holds a host value and takes the straight path; the one created
  // below is given a buffer and takes the general path.
  CGVConvertVariant* own = statement._pclGetVariant();
  CGVConvertVariant* buffer = new CGVConvertVariant(&error, connection);
  // Created here, so this reference is given back after the loop.
  buffer->AddRef();
  int refused = 0;
  for (int r = 0; r < 3; ++r) {
    ASSERT_TRUE(statement.bFetch(0));
    // Starts behind the row's number and ends with the fifteenth date column.
    for (unsigned column = 1; column < 16; ++column) {
      SCOPED_TRACE("row " + std::to_string(r) + ", column " + std::to_string(column));
      own->InitTypeVariantAny(KSTYPE_DATETIME, 0);
      // Set up again for every column, so that no bytes of the column before can make the
      // comparison succeed.
      ASSERT_TRUE(buffer->bInitTypeVariantBuffer(KSTYPE_DATETIME, 8));
      error.Reset();
      const BOOL straight = statement.bGetValue(own, column, 0);
      const BOOL general = statement.bGetValue(buffer, column, 0);
      // Both paths have to agree on refusing a value as well, not only on its bytes.
      ASSERT_EQ(straight, general) << Dump();
      if (!straight) {
        ++refused;
        continue;
      }
      CAny value;
      ASSERT_TRUE(own->bGetValue(&value));
      // Compares the eight bytes of the date-time themselves, which also covers parts that a text
      // of the value would leave out.
      EXPECT_EQ(Bytes(value), std::string(reinterpret_cast<const char*>(buffer->pbyGetBuffer()), 8));
    }
  }
  buffer->nRelease();
  // None of these values may be refused, zero dates included. Without this check both paths could
  // refuse everything and the comparison above would not run.
  EXPECT_EQ(refused, 0);
}

TEST_F(MySQLStatementSQLTest, ValuesStraightIntoAHostTextMatchTheGeneralPath) {
  // A value read as the host's text into a host value that already holds a
  // wide text takes the straight path; the base's read (through the
  // conversion variant) is the general one. Every column type, at its
  // limits, empty and NULL, into host values in each state a caller's may be.
  Exec(L"SET SESSION sql_mode = '', time_zone = '+00:00'");
  // One column for each kind of type, so a type that takes a path of its own is read at least
  // once. The three rows are the upper limits, the lower limits with zeros and empty texts, and
  // NULL in every column but the number.
  Exec(L"CREATE TABLE " + table +
       L" (n INT PRIMARY KEY, ti TINYINT, bi BIGINT, ub BIGINT UNSIGNED, de DECIMAL(65,30), "
       L"du DECIMAL(65,0) UNSIGNED, db DOUBLE, fl FLOAT, d DATE, dt DATETIME(6), ts TIMESTAMP(3) NULL, "
       L"tm TIME(6), y YEAR, vc VARCHAR(100) CHARACTER SET utf8mb4, tx MEDIUMTEXT CHARACTER SET utf8mb4, "
       L"lt TEXT CHARACTER SET latin1, ch CHAR(10), en ENUM('a','\x00e9t\x00e9'), st SET('x','y'), "
       L"vb VARBINARY(20), bl BLOB, bt BIT(64), js JSON)");
  Exec(L"INSERT INTO " + table +
       L" VALUES (1, 127, 9223372036854775807, 18446744073709551615, "
       L"99999999999999999999999999999999999.999999999999999999999999999999, "
       L"99999999999999999999999999999999999999999999999999999999999999999, 1.7976931348623157e308, "
       L"3.40282e38, '9999-12-31', '9999-12-31 23:59:59.999999', '2038-01-19 03:14:07.999', "
       L"'838:59:59.999999', 2155, 'name \x00e9t\x00e9 \x4e2d \U0001F600', "
       L"REPEAT('a run of words \x00e9 \x4e2d \U0001F600 ', 3000), 'caf\x00e9', 'abcdefghij', "
       L"'\x00e9t\x00e9', 'x,y', X'FF0080', X'00FF80C3', b'1111111111111111111111111111111111111111111111111111111111111111', "
       L"'{\"k\": \"\x00e9\"}')");
  Exec(L"INSERT INTO " + table +
       L" VALUES (2, -128, -9223372036854775808, 0, "
       L"-99999999999999999999999999999999999.999999999999999999999999999999, 0, -2.2250738585072014e-308, "
       L"0, '0000-00-00', '0000-00-00 00:00:00', NULL, '-838:59:59.999999', 1901, '', '', '', '', 'a', '', "
       L"'', '', b'0', '[]')");
  // Columns that are not named get NULL, which makes this the row of NULLs.
  Exec(L"INSERT INTO " + table + L" (n) VALUES (3)");
  CMySQLStatementSQL& statement = Statement();
  ASSERT_TRUE(statement.bExecuteDirect((L"SELECT * FROM " + table + L" ORDER BY n").c_str(), nullptr, 0)) << Dump();
  // Goes from column to column and row to row without being set anew, so each read finds whatever
  // the read before left: a number's text, a long text, an empty one or a NULL.
  CAny chain;
  // The same chain for the base class's read, kept apart so that neither path sees a value the
  // other one made.
  CAny chainGeneral;
  for (int row = 1; row <= 3; ++row) {
    ASSERT_TRUE(statement.bFetch(0));
    for (unsigned column = 0; column < static_cast<unsigned>(statement.nGetColumnCount()); ++column) {
      SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(column));
      // Tests the prepared states of a receiving value; the chained read after it adds the states
      // that arise by themselves.
      ExpectStraightTextsMatchTheGeneralPath(statement, column);
      ASSERT_TRUE(statement.bGetValue(&chain, column, 0)) << Dump();
      ASSERT_TRUE(statement.CGVStatementSQL::bGetValue(&chainGeneral, column, 0)) << Dump();
      EXPECT_EQ(ShownText(chain), ShownText(chainGeneral));
    }
  }
}

TEST_F(MySQLStatementSQLTest, TextsAfterAnEarlierStatementOfTheConnectionMatchTheGeneralPath) {
  // A statement that ends leaves its room for texts to the connection's
  // next statement, with its column descriptions. Whatever the first
  // statement's reads left there (nothing, the buffer of a value that turned
  // NULL or empty, the buffer a long text took the place of, a buffer the
  // reader still shares, one too large to leave), the next statement reads
  // every text as the general path does, into host values in each state a
  // caller's may be, and no copy the reader kept is written through.
  Exec(L"CREATE TABLE " + table + L" (n INT PRIMARY KEY, t MEDIUMTEXT CHARACTER SET utf8mb4)");
  // Row 1 is a short text, 2 a long one, 3 NULL, 4 empty, 5 a much longer one and 6 a single
  // letter. The cases below name these numbers.
  Exec(L"INSERT INTO " + table +
       L" VALUES (1, 'short \x00e9t\x00e9'), (2, REPEAT('long \x4e2d \U0001F600 ', 40)), (3, NULL), (4, ''), "
       L"(5, REPEAT('longer \x00e9 ', 500)), (6, 'x')");
  // Each case describes what the first statement reads before it ends, and with that the state of
  // the buffer the next statement may take over.
  struct SCase {
    const char* name;
    std::vector<int> rows;  // the first statement's rows, read in this order into one value
    bool keepLast;          // the reader keeps a copy of the value before the last read
  };
  const SCase cases[] = {
      {"no text read", {}, false},
      {"a short text", {1}, false},
      {"a short text, then NULL", {1, 3}, false},
      {"a short text, then empty", {1, 4}, false},
      {"a short text kept, then NULL", {1, 3}, true},
      {"a long text", {2}, false},
      {"a long text, then a longer one", {2, 5}, false},
      {"a long text kept, then a longer one", {2, 5}, true},
      {"a longer text, then NULL", {5, 3}, false},
      {"a long text, then a short one kept, then NULL", {2, 1, 3}, true},
  };
  const std::wstring select = L"SELECT t FROM " + table + L" WHERE n = ";
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each copy is stored with the text it showed when it was made, so that a later change can be
    // seen after the next statement has read everything.
    std::vector<std::pair<CAny, std::wstring>> copies;
    {
      // Not made by the fixture's helper, which would keep it until TearDown: it has to end with
      // this block, before the next statement is created.
      CMySQLStatementSQL* first = new CMySQLStatementSQL(connection, &error);
      first->AddRef();
      const CHeldRef<CMySQLStatementSQL> held(first);
      CAny value;
      // Typed as a wide text from the start, so that already the first read takes the straight
      // path.
      value.__SetType(KSTYPE_DSTRW, 0);
      // Run once even when the case reads no text, so that the statement has had a result and
      // column descriptions when it ends.
      ASSERT_TRUE(first->bExecuteDirect((select + L"1").c_str(), nullptr, 0)) << Dump();
      for (size_t i = 0; i < c.rows.size(); ++i) {
        ASSERT_TRUE(first->bExecuteDirect((select + std::to_wstring(c.rows[i])).c_str(), nullptr, 0)) << Dump();
        ASSERT_TRUE(first->bFetch(0));
        // The copy is made just before the last read and holds the text of the read before. At
        // that moment both share it, so the last read may not reuse the characters.
        if (c.keepLast && i + 1 == c.rows.size()) copies.emplace_back(value, ShownText(value));
        ASSERT_TRUE(first->bGetValue(&value, 0, 0)) << Dump();
      }
      // The last value outlives the first statement through this copy, while the value itself ends
      // with the block.
      copies.emplace_back(value, ShownText(value));
    }
    // The next statement: every kind of text in turn, into values in each
    // state and into one value carried along.
    CMySQLStatementSQL* next = new CMySQLStatementSQL(connection, &error);
    next->AddRef();
    const CHeldRef<CMySQLStatementSQL> held(next);
    CAny chain;
    // The order makes each kind of text follow another: short to long, then NULL, empty, longer, a
    // single letter, and the longer and the short one again, when room of every size has been
    // used.
    for (int row : {1, 2, 3, 4, 5, 6, 5, 1}) {
      SCOPED_TRACE("row " + std::to_string(row));
      ASSERT_TRUE(next->bExecuteDirect((select + std::to_wstring(row)).c_str(), nullptr, 0)) << Dump();
      ASSERT_TRUE(next->bFetch(0));
      ExpectStraightTextsMatchTheGeneralPath(*next, 0);
      // A fresh value for each row, so the result compared against cannot carry anything from
      // earlier reads.
      CAny general;
      ASSERT_TRUE(next->CGVStatementSQL::bGetValue(&general, 0, 0)) << Dump();
      ASSERT_TRUE(next->bGetValue(&chain, 0, 0)) << Dump();
      EXPECT_EQ(ShownText(chain), ShownText(general));
    }
    // Checked after all the reads, because a write into a shared buffer could come with any of
    // them.
    for (const auto& [copy, was] : copies) EXPECT_EQ(ShownText(copy), was);
  }
}

TEST_F(MySQLStatementSQLTest, ColumnsHandedOverIntoTheirOwnHostValuesMatchTheGeneralPath) {
  // One variant per column, typed once, handing each value over into the
  // reader's host value of that column (bHandOver: the variant keeps the
  // reader's previous value as room); the general path types the variant
  // for every value and hands it over by bTakeValue into a fresh host
  // value. Rows of limits, NULLs, empty and long texts in turn, then long
  // texts in a row, so that the room is every kind of earlier value; a copy
  // the reader keeps of a value is never written through.
  Exec(L"SET SESSION sql_mode = '', time_zone = '+00:00'");
  // The columns come in the order of the host types listed further down; the two lists have to be
  // changed together.
  Exec(L"CREATE TABLE " + table +
       L" (n INT PRIMARY KEY, i INT, bi BIGINT, de DECIMAL(38,10), m DECIMAL(12,2), db DOUBLE, "
       L"dt DATETIME(3), vc VARCHAR(100) CHARACTER SET utf8mb4, tx MEDIUMTEXT CHARACTER SET utf8mb4, bl BLOB)");
  const std::wstring limits =
      L"2147483647, 9223372036854775807, 9999999999999999999999999999.9999999999, "
      L"9999999999.99, 1.7976931348623157e308, '9999-12-31 23:59:59.999', 'name \x00e9t\x00e9 \U0001F600', "
      L"REPEAT('a run of words \x00e9 \x4e2d \U0001F600 ', 3000), X'00FF80'";
  const std::wstring minimums =
      L"-2147483648, -9223372036854775808, -0.0000000001, -9999999999.99, "
      L"-2.2250738585072014e-308, '1000-01-01 00:00:00.001', '', '', ''";
  // The rows are inserted out of order and read by number: limits, NULL, minimums, limits, NULL,
  // minimums, ordinary values, NULL. Each kind thus follows a different one.
  Exec(L"INSERT INTO " + table + L" VALUES (1, " + limits + L"), (3, " + minimums + L"), (4, " + limits +
       L"), (6, " + minimums + L"), (7, 0, 0, 0, 0, 0, '2024-02-29 12:00:00', 'x', 'short', 'b')");
  Exec(L"INSERT INTO " + table + L" (n) VALUES (2), (5), (8)");
  // Long texts in a row, the middle one longer: the room the reader hands
  // back and the room kept take turns and grow.
  std::wstring longer = limits;
  // Raises the number of repetitions in the long text; the replaced digits occur once in this list
  // of values.
  longer.replace(longer.find(L"3000"), 4, L"3500");
  Exec(L"INSERT INTO " + table + L" VALUES (9, " + limits + L"), (10, " + longer + L"), (11, " + limits +
       L")");
  constexpr int kRows = 11;
  // One type for each column of the table, by position. DECIMAL is asked for twice because the two
  // columns differ in digits.
  const unsigned short types[] = {KSTYPE_I4,      KSTYPE_I4,    KSTYPE_I8,    KSTYPE_DECIMAL, KSTYPE_DECIMAL,
                                  KSTYPE_R8,      KSTYPE_DATETIME, KSTYPE_DSTRW, KSTYPE_DSTRW, KSTYPE_BIN};
  const unsigned columns = static_cast<unsigned>(std::size(types));
  // The type word, then what the value holds, NULL or not (its text and
  // bytes read with the NULL flag taken off a copy): a NULL must not show
  // an earlier value's content either.
  const auto shown = [](const CAny& value) {
    // Works on a copy, as the next step changes the type word and must not touch the value under
    // test.
    CAny copy(value);
    copy.m_clIntern.m_wType &= static_cast<uint16_t>(~KSTYPE_FLAG_NULL);
    std::wstring text = std::to_wstring(value.m_clIntern.m_wType) + L":" + Text(copy);
    if ((value.m_clIntern.m_wType & static_cast<uint16_t>(~KSTYPE_FLAGS)) == KSTYPE_DSTRW) {
      const CXYString<wchar_t>* held = CAny_KSDSTRW::pString(&value.m_clIntern);
      text += L":" + std::to_wstring(held->dwGetFlags()) + L":" +
              std::wstring(held->pszGet(), static_cast<size_t>(held->nGetLongueur()));
    }
    const void* address = nullptr;
    size_t size = 0;
    // A value without an address or a size adds nothing here; the type word and the text are
    // compared all the same.
    if (copy.pclGetIntern()->nGetDataAdr(&address) == 0 && address != nullptr &&
        copy.pclGetIntern()->nGetUtilDataSize(&size) == 0)
      text += L":" + std::to_wstring(std::hash<std::string>()(std::string(static_cast<const char*>(address), size)));
    return text;
  };
  CMySQLStatementSQL& statement = Statement();
  ASSERT_TRUE(statement.bExecuteDirect((L"SELECT * FROM " + table + L" ORDER BY n").c_str(), nullptr, 0)) << Dump();
  std::vector<CGVConvertVariant*> variants;
  for (unsigned short type : types) {
    variants.push_back(new CGVConvertVariant(&error, connection));
    variants.back()->AddRef();
    // The type is set this once and not again for later rows, so a variant that lost its type by
    // handing over a value would fail at the second row.
    variants.back()->InitTypeVariantAny(type, 0);
  }
  // These values live through all the rows. What a value holds from the row before is what the
  // variant gets back as room at the next handover.
  std::vector<CAny> values(columns);
  CGVConvertVariant* general = statement._pclGetVariant();
  for (int row = 1; row <= kRows; ++row) {
    ASSERT_TRUE(statement.bFetch(0));
    for (unsigned column = 0; column < columns; ++column) {
      SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(column));
      CAny kept;
      std::wstring keptShown;
      // On every second row the reader keeps a copy of the value from the row before. The odd rows
      // between leave the value unshared, so both situations come up.
      if (row % 2 == 0) {
        kept = values[column];
        keptShown = shown(kept);
      }
      CAny byGeneral;
      // The comparison path types its variant for each value and takes the result into a value
      // made for this column, so nothing is reused there.
      general->InitTypeVariantAny(types[column], 0);
      ASSERT_TRUE(statement.bGetValue(general, column, 0)) << Dump();
      ASSERT_TRUE(general->bTakeValue(&byGeneral));
      ASSERT_TRUE(statement.bGetValue(variants[column], column, 0)) << Dump();
      // Reading and handing over are two steps: the read fills the variant, and only this call
      // brings the value to the reader and takes the old one.
      ASSERT_TRUE(variants[column]->bHandOver(&values[column]));
      EXPECT_EQ(shown(values[column]), shown(byGeneral));
      // The type must remain after the handover, although the variant now has the reader's earlier
      // value in it.
      EXPECT_EQ(variants[column]->nGetKSType(), types[column]);
      if (row % 2 == 0) {
        // The copy has to show what it showed before the handover, which fails if its characters
        // were used as room for the new value.
        EXPECT_EQ(shown(kept), keptShown);
      }
    }
  }
  for (CGVConvertVariant* variant : variants) variant->nRelease();
}

TEST_F(MySQLStatementSQLTest, NumbersIntoTypedHostValuesAreExactOrRefused) {
  Exec(L"CREATE TABLE " + table +
       L" (i INT, b BIGINT, u BIGINT UNSIGNED, d DOUBLE, f FLOAT, t TINYINT)");
  Exec(L"INSERT INTO " + table +
       L" VALUES (-2147483648, -9223372036854775808, 18446744073709551615, 1.7976931348623157e308, -1.5, -128)");
  // Each case reads one column of the same row into one host type, so a column can be read more
  // than once while the row stays current.
  struct SCase {
    unsigned column;
    unsigned short hostType;
    bool ok;
    const wchar_t* text;  // the host value's text
  };
  // The refused cases lie just outside the host type: the lowest 64-bit number does not fit into
  // 32 bits, and 18446744073709551615 is past the largest signed 64-bit number. Cutting off bits
  // would turn them into 0 and -1.
  const SCase cases[] = {
      {0, KSTYPE_I4, true, L"-2147483648"},
      {1, KSTYPE_I8, true, L"-9223372036854775808"},
      {1, KSTYPE_I4, false, nullptr},  // beyond the host type: refused, never cut
      {2, KSTYPE_I8, false, nullptr},
      {3, KSTYPE_R8, true, L"1.7976931348623157e+308"},
      {4, KSTYPE_R8, true, L"-1.5"},
      {5, KSTYPE_I4, true, L"-128"},
  };
  CMySQLStatementSQL& statement = Statement();
  ASSERT_TRUE(statement.bExecuteDirect((L"SELECT * FROM " + table).c_str(), nullptr, 0)) << Dump();
  ASSERT_TRUE(statement.bFetch(0));
  CGVConvertVariant* variant = statement._pclGetVariant();
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + " into " + std::to_string(c.hostType));
    error.Reset();
    variant->InitTypeVariantAny(c.hostType, 0);
    const BOOL read = statement.bGetValue(variant, c.column, 0);
    ASSERT_EQ(read != 0, c.ok) << Dump();
    // A buffer of the host type (a record's item) takes the same bytes, or
    // refuses alike.
    CGVConvertVariant* buffer = new CGVConvertVariant(&error, connection);
    // A variant for each case, released as soon as its bytes have been copied.
    buffer->AddRef();
    // The buffer has the exact size of the host type: four bytes for the 32-bit integer, eight for
    // the other two types.
    const unsigned long size = c.hostType == KSTYPE_I4 ? 4 : 8;
    ASSERT_TRUE(buffer->bInitTypeVariantBuffer(c.hostType, size));
    const BOOL intoBuffer = statement.bGetValue(buffer, c.column, 0);
    // Copied before the release, since the bytes belong to the variant.
    const std::string bufferBytes(reinterpret_cast<const char*>(buffer->pbyGetBuffer()), size);
    const unsigned long used = buffer->nGetUsedSize();
    buffer->nRelease();
    ASSERT_EQ(intoBuffer, read);
    // Comes after the comparison of the two outcomes, so a refusal is tested for the buffer as
    // well.
    if (!c.ok) continue;
    CAny value;
    ASSERT_TRUE(variant->bGetValue(&value));
    EXPECT_EQ(value.nGetTypeCode(), c.hostType);
    EXPECT_EQ(Bytes(value), bufferBytes);
    // The number of bytes used must be the whole item, which a caller that copies by this number
    // relies on.
    EXPECT_EQ(used, size);
    // Reals are compared as numbers, because one number can be written in several ways. Reading
    // the expected text gives the same double when no digit was lost.
    if (c.hostType == KSTYPE_R8) {
      double number = 0;
      EXPECT_EQ(value.nGetREAL(&number), 0);
      EXPECT_EQ(number, std::wcstod(c.text, nullptr));
    } else {
      EXPECT_EQ(Text(value), c.text);
    }
  }
}

TEST_F(MySQLStatementSQLTest, FixedSizeValuesStraightIntoARecordsItemMatchTheGeneralPath) {
  // A record's item of exactly the host type's size whose database side is
  // ready takes the bytes straight; the general path is the same item's
  // first read (side not ready yet), a buffer two bytes larger and a value
  // of its own. Integers, reals, dates and amounts at their limits, zero,
  // NULL, and values the host type refuses.
  Exec(L"SET SESSION sql_mode = 'ALLOW_INVALID_DATES', time_zone = '+00:00'");
  // The columns are grouped by how they are read: 0 to 8 whole numbers, 9 and 10 reals, 11 to 15
  // dates, 16 to 19 amounts. A new column has to go into its group and moves the ranges below.
  Exec(L"CREATE TABLE " + table +
       L" (n INT PRIMARY KEY, ti TINYINT, si SMALLINT, mi MEDIUMINT, i INT, iu INT UNSIGNED, bi BIGINT, "
       L"bu BIGINT UNSIGNED, y YEAR, db DOUBLE, fl FLOAT, d DATE, dt DATETIME, dt3 DATETIME(3), dt6 DATETIME(6), "
       L"ts TIMESTAMP NULL, m2 DECIMAL(12,2), m6 DECIMAL(18,6), m7 DECIMAL(20,7), m13 DECIMAL(15,2))");
  Exec(L"INSERT INTO " + table +
       L" VALUES (1, 127, 32767, 8388607, 2147483647, 4294967295, 9223372036854775807, 18446744073709551615, "
       L"2155, 1.7976931348623157e308, 3.40282e38, '9999-12-31', '9999-12-31 23:59:59', '9999-12-31 23:59:59.999', "
       L"'9999-12-31 23:59:59.123000', '2038-01-19 03:14:07', 9999999999.99, 999999999999.999999, "
       L"9999999999999.9999999, 9999999999999.99)");
  Exec(L"INSERT INTO " + table +
       L" VALUES (2, -128, -32768, -8388608, -2147483648, 0, -9223372036854775808, 0, 1901, "
       L"-2.2250738585072014e-308, -1.5, '0000-00-00', '0000-00-00 00:00:00', '1000-01-01 00:00:00.001', "
       L"'1000-01-01 00:00:00.123456', '1970-01-01 00:00:01', -9999999999.99, -0.000001, -0.0000001, "
       L"-9999999999999.99)");
  Exec(L"INSERT INTO " + table + L" VALUES (3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '2024-02-29', '2024-02-29 12:00:00', "
                                 L"'2024-02-29 12:00:00.5', '2024-02-29 12:00:00.5', '2024-02-29 12:00:00', 0, 0, 0, 0)");
  Exec(L"INSERT INTO " + table + L" (n) VALUES (4)");
  // A host type, the size of its item in a record and the range of columns read with it, both ends
  // included.
  struct SRead {
    unsigned short hostType;
    unsigned long size;
    unsigned first;  // the result columns read as this host type
    unsigned last;
  };
  // The whole numbers are read twice, once into 32 and once into 64 bits, so the same value is
  // refused by one and taken by the other. The five ranges make 29 reads for each row.
  const SRead reads[] = {
      {KSTYPE_I4, 4, 0, 8},         {KSTYPE_I8, 8, 0, 8},   {KSTYPE_R8, 8, 9, 10},
      {KSTYPE_DATETIME, 8, 11, 15}, {KSTYPE_CY, 10, 16, 19},
  };
  CMySQLStatementSQL& statement = Statement();
  ASSERT_TRUE(statement.bExecuteDirect((L"SELECT * FROM " + table + L" ORDER BY n").c_str(), nullptr, 0)) << Dump();
  // Each variant comes with one reference, given back together after the loop.
  const auto newValue = [this]() {
    auto* value = new CGVConvertVariant(&error, connection);
    value->AddRef();
    return value;
  };
  // Four receivers for the same value: an item ready for the straight path, the same item on its
  // first read, a buffer that is too large for the straight path, and a host value.
  CGVConvertVariant* record = newValue();
  CGVConvertVariant* fresh = newValue();
  CGVConvertVariant* wider = newValue();
  CGVConvertVariant* own = newValue();
  int straight = 0;
  int refused = 0;
  for (int row = 1; row <= 4; ++row) {
    ASSERT_TRUE(statement.bFetch(0));
    for (const SRead& read : reads) {
      for (unsigned column = read.first; column <= read.last; ++column) {
        SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(column) + " as host type " +
                     std::to_string(read.hostType));
        // Longer than the largest item, which has 10 bytes, so the bytes behind the item can be
        // watched for writes past its end.
        unsigned char recordBytes[16];
        unsigned char freshBytes[16];
        // The same pattern fills both items before every read, so a byte that was not written is
        // recognised and the two can be compared over their full length.
        std::memset(recordBytes, 0xA5, sizeof recordBytes);
        std::memset(freshBytes, 0xA5, sizeof freshBytes);
        ASSERT_TRUE(record->bInitTypeVariant(GV_VARTYPE_ZBRECORD, recordBytes, read.size, read.hostType));
        // Makes the database side ready before the read; this call is the only difference between
        // this item and the next one.
        ASSERT_TRUE(record->bInitBufferDB());
        // Set up anew for every column, so that each read is again the first one of this item.
        ASSERT_TRUE(fresh->bInitTypeVariant(GV_VARTYPE_ZBRECORD, freshBytes, read.size, read.hostType));
        ASSERT_TRUE(wider->bInitTypeVariantBuffer(read.hostType, read.size + 2));
        own->InitTypeVariantAny(read.hostType, 0);
        error.Reset();
        // The host value's outcome comes first and is what the other three have to repeat, success
        // or refusal.
        const BOOL general = statement.bGetValue(own, column, 0);
        ASSERT_EQ(statement.bGetValue(fresh, column, 0), general) << Dump();
        ASSERT_EQ(statement.bGetValue(wider, column, 0), general) << Dump();
        ASSERT_EQ(statement.bGetValue(record, column, 0), general) << Dump();
        // Takes all 16 bytes and not just the item's, so what lies behind the item is compared
        // too.
        const std::string recordRead(reinterpret_cast<const char*>(recordBytes), sizeof recordBytes);
        if (!general) {
          // Refused: the item is as it was.
          EXPECT_EQ(recordRead, std::string(sizeof recordBytes, '\xA5'));
          ++refused;
          continue;
        }
        ++straight;
        EXPECT_EQ(recordRead, std::string(reinterpret_cast<const char*>(freshBytes), sizeof freshBytes));
        // The wider buffer has two more bytes than the item, so only the common part is compared.
        EXPECT_EQ(recordRead.substr(0, read.size),
                  std::string(reinterpret_cast<const char*>(wider->pbyGetBuffer()), read.size));
        EXPECT_EQ(record->nGetUsedSize(), fresh->nGetUsedSize());
        // A NULL is told by the flag and not by the bytes, so the flag and the type word are
        // compared beside them.
        EXPECT_EQ(record->bIsNull(), fresh->bIsNull());
        EXPECT_EQ(record->pclGetValue()->m_clIntern.m_wType, fresh->pclGetValue()->m_clIntern.m_wType);
        CAny value;
        ASSERT_TRUE(own->bGetValue(&value));
        // Row 4 was inserted with its number alone, so every column but the first is NULL there.
        const bool null = row == 4 && column > 0;
        EXPECT_EQ(value.bIsNull(), null);
        if (!null) {
          EXPECT_EQ(Bytes(value), recordRead.substr(0, read.size));
        }
      }
    }
  }
  for (CGVConvertVariant* value : {record, fresh, wider, own}) value->nRelease();
  // Refused: INT UNSIGNED, BIGINT and BIGINT UNSIGNED beyond 32 bits, BIGINT
  // UNSIGNED beyond 63 and the amounts beyond a currency's digits.
  EXPECT_GT(refused, 4);
  // Out of 116 reads in four rows. The two lower limits make sure that both the accepted and the
  // refused branch really ran.
  EXPECT_GT(straight, 60);
}

TEST_F(MySQLStatementSQLTest, ADecimalIsReadAsTheNearestRealThatHoldsItsRange) {
  Exec(L"CREATE TABLE " + table + L" (n INT PRIMARY KEY, d DECIMAL(65,30))");
  // Rows 1, 3 and 5 are numbers that a double holds exactly, row 2 is the smallest step of the
  // column, and row 6 has 35 nines, for which the nearest double is that of -1e35.
  Exec(L"INSERT INTO " + table +
       L" VALUES (1, 1.5), (2, 0.000000000000000000000000000001), (3, 123456789012345.5),"
       L" (4, 1000000000000000000000), (5, 1234567.5), (6, -99999999999999999999999999999999999)");
  struct SCase {
    int row;
    unsigned short hostType;
    bool ok;
    double expected;
  };
  const SCase cases[] = {
      {1, KSTYPE_R8, true, 1.5},   {2, KSTYPE_R8, true, 1e-30},    {3, KSTYPE_R8, true, 123456789012345.5},
      {4, KSTYPE_R8, true, 1e21},  {5, KSTYPE_R8, true, 1234567.5}, {5, KSTYPE_R4, true, 1234567.5},
      {1, KSTYPE_R4, true, 1.5},   {6, KSTYPE_R8, true, -1e35},     {6, KSTYPE_R4, true, -1e35f},
  };
  CMySQLStatementSQL& statement = Statement();
  ASSERT_TRUE(statement.bExecuteDirect((L"SELECT d FROM " + table + L" ORDER BY n").c_str(), nullptr, 0)) << Dump();
  CGVConvertVariant* variant = statement._pclGetVariant();
  for (int row = 1; row <= 6; ++row) {
    ASSERT_TRUE(statement.bFetch(0));
    for (const SCase& c : cases) {
      // The result is read forward once, and the cases of the current row are picked out of the
      // list, so one row can be read into both real types.
      if (c.row != row) continue;
      SCOPED_TRACE(std::to_string(c.row) + " into " + std::to_string(c.hostType));
      error.Reset();
      variant->InitTypeVariantAny(c.hostType, 0);
      const BOOL read = statement.bGetValue(variant, 0, 0);
      ASSERT_EQ(read != 0, c.ok) << Dump();
      if (!c.ok) {
        EXPECT_EQ(error.nGetUserErrorCode(), kUserErrorConversion) << Dump();
        continue;
      }
      CAny value;
      ASSERT_TRUE(variant->bGetValue(&value));
      double number = 0;
      EXPECT_EQ(value.nGetREAL(&number), 0);
      // A float has fewer digits than a double, so its result is compared at a float's precision:
      // -1e35 as a double would differ from the value the float can hold.
      if (c.hostType == KSTYPE_R4) {
        EXPECT_FLOAT_EQ(static_cast<float>(number), static_cast<float>(c.expected));
      } else {
        EXPECT_DOUBLE_EQ(number, c.expected);
      }
    }
  }
  // The exact text stays readable whatever its digits.
  ASSERT_TRUE(statement.bExecuteDirect((L"SELECT d FROM " + table + L" WHERE n = 3").c_str(), nullptr, 0));
  ASSERT_TRUE(statement.bFetch(0));
  // The column has 30 decimals, and reading as text gives them all, trailing zeros included.
  EXPECT_EQ(Cell(statement, 0), L"123456789012345.500000000000000000000000000000");
  // Past a float's range: refused by a float, read by a double.
  ASSERT_TRUE(statement.bExecuteDirect(L"SELECT CAST(1e39 AS DECIMAL(65,0))", nullptr, 0)) << Dump();
  ASSERT_TRUE(statement.bFetch(0));
  error.Reset();
  // 1e39 is past the largest float, about 3.4e38, so it has to be refused and not turned into an
  // infinity.
  variant->InitTypeVariantAny(KSTYPE_R4, 0);
  EXPECT_FALSE(statement.bGetValue(variant, 0, 0));
  EXPECT_EQ(error.nGetUserErrorCode(), kUserErrorConversion) << Dump();
  // The refused read leaves the row current, so the same value can be read again with another type
  // without a new fetch.
  variant->InitTypeVariantAny(KSTYPE_R8, 0);
  ASSERT_TRUE(statement.bGetValue(variant, 0, 0)) << Dump();
  CAny value;
  ASSERT_TRUE(variant->bGetValue(&value));
  double number = 0;
  EXPECT_EQ(value.nGetREAL(&number), 0);
  EXPECT_DOUBLE_EQ(number, 1e39);
}

TEST_F(MySQLStatementSQLTest, ColumnDescriptionsFollowTheServer) {
  Exec(L"CREATE TABLE " + table +
       L" (d0 DECIMAL(10,0), d2 DECIMAL(10,2) UNSIGNED, d65 DECIMAL(65,30), u DECIMAL(12,0) UNSIGNED,"
       L" t TIME(3), y YEAR, b BLOB, c TEXT CHARACTER SET utf8mb4) ENGINE=InnoDB");
  // The lengths of these values as the server writes them are added up at the end: 1, 2.00, 3 with
  // 30 decimals, 4, 01:02:03.000, 2000, ab and xyz make 1 + 4 + 32 + 1 + 12 + 4 + 2 + 3 = 59.
  Exec(L"INSERT INTO " + table + L" VALUES (1, 2, 3, 4, '01:02:03', 2000, 'ab', 'xyz')");
  CMySQLStatementSQL& statement = Statement();
  ASSERT_TRUE(statement.bExecuteDirect((L"SELECT * FROM " + table).c_str(), nullptr, 0)) << Dump();
  struct SExpected {
    // The declared digits less the decimals: DECIMAL(10,2) has 8 and DECIMAL(65,30) has 35. An
    // unsigned column gives the same kind of number, so the missing sign must not shift it.
    int integerDigits;
    int decimals;
    unsigned nativeType;
    eGV_ITEMTYPE itemType;
  };
  // A -1 as item type stands for not compared. The BLOB and the TEXT column have the same native
  // type, and it is the item type that must tell them apart.
  const SExpected expected[] = {
      {10, 0, 246, static_cast<eGV_ITEMTYPE>(-1)},  {8, 2, 246, static_cast<eGV_ITEMTYPE>(-1)},
      {35, 30, 246, static_cast<eGV_ITEMTYPE>(-1)}, {12, 0, 246, static_cast<eGV_ITEMTYPE>(-1)},
      {0, 3, 11, GV_IT_TIMELENGHT},                 {0, 0, 13, GV_IT_DATETIME},
      {0, 0, 252, GV_IT_MEMOBINAIRE},               {0, 0, 252, GV_IT_MEMOUNICODE},
  };
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const CGVColumnSQL* column = statement.pclGetGVColumnSQL(i);
    ASSERT_NE(column, nullptr) << Dump();
    EXPECT_EQ(column->m_nNativeType, expected[i].nativeType);
    EXPECT_EQ(column->m_nDecimalDigits, expected[i].decimals);
    // Decimals are checked by their digits and the other columns by their item type, each by what
    // the expectations give for it.
    if (expected[i].nativeType == 246) {
      EXPECT_EQ(column->m_nIntegerDigits, expected[i].integerDigits);
    } else {
      EXPECT_EQ(column->m_eItemType, expected[i].itemType);
    }
  }
  // 63 is the server's number for the binary character set, which marks column 6 as bytes and not
  // as text.
  EXPECT_EQ(statement.pclGetGVColumnSQL(6)->m_nCollation, 63u);
  // The longest values of a stored result add up.
  EXPECT_EQ(statement.llGetLongestValuesTotal(), 1u + 4u + 32u + 1u + 12u + 4u + 2u + 3u);
}

// A statement run again with the same text keeps its column descriptions
// while the result has the same shape, and describes anew every column
// whose name, type, width, digits or flags changed.
TEST_F(MySQLStatementSQLTest, ColumnDescriptionsFollowATableThatChanged) {
  Exec(L"CREATE TABLE " + table + L" (a INT, b VARCHAR(10))");
  const std::wstring select = L"SELECT * FROM " + table;
  // The steps build on each other: every change applies to the table as the step before left it,
  // so their order cannot be changed.
  struct SStep {
    const wchar_t* change;  // run before the statement; null: nothing
    std::vector<std::wstring> names;
    std::vector<unsigned> nativeTypes;
    int decimals;  // of the first column
    std::wstring row;
  };
  // The second step changes nothing and is the one where the descriptions may be kept. The steps
  // after it rename, retype, change digits, add and drop a column. The date is stored as a text at
  // first and loses its minus signs once the column is a DATE.
  const SStep steps[] = {
      {nullptr, {L"a", L"b"}, {3, 253}, 0, L"1|2024-01-02"},
      {nullptr, {L"a", L"b"}, {3, 253}, 0, L"1|2024-01-02"},
      {L"CHANGE a c DECIMAL(10,2), MODIFY b DATE", {L"c", L"b"}, {246, 10}, 2, L"1.00|20240102"},
      {L"MODIFY c DECIMAL(12,4)", {L"c", L"b"}, {246, 10}, 4, L"1.0000|20240102"},
      {L"ADD COLUMN z INT DEFAULT 7", {L"c", L"b", L"z"}, {246, 10, 3}, 4, L"1.0000|20240102|7"},
      {L"DROP COLUMN b", {L"c", L"z"}, {246, 3}, 4, L"1.0000|7"},
  };
  // One statement run again, or a statement per step that ends before the
  // next one starts: the connection hands its descriptions on.
  for (const bool fresh : {false, true}) {
    SCOPED_TRACE(fresh ? "a new statement per step" : "one statement run again");
    // Both rounds have to start from the same table, which the round before has altered.
    Exec(L"DROP TABLE IF EXISTS " + table);
    Exec(L"CREATE TABLE " + table + L" (a INT, b VARCHAR(10))");
    Exec(L"INSERT INTO " + table + L" VALUES (1, '2024-01-02')");
    // In the first round one statement runs all the steps and belongs to the fixture; in the
    // second round this stays null.
    CMySQLStatementSQL* kept = fresh ? nullptr : &Statement();
    // Remembers the address of the first description from the step before. It is only compared and
    // not read through, as the statement that gave it may have ended.
    const CGVColumnSQL* first = nullptr;
    for (const SStep& step : steps) {
      SCOPED_TRACE(step.change != nullptr ? AsciiLabel(step.change) : std::string("as before"));
      if (step.change != nullptr) Exec(L"ALTER TABLE " + table + L" " + step.change);
      CMySQLStatementSQL* made = fresh ? new CMySQLStatementSQL(connection, &error) : nullptr;
      if (made != nullptr) made->AddRef();
      // Ends the statement of this step at the end of the loop's body, before the next step alters
      // the table. In the first round there is none to hold.
      const CHeldRef<CMySQLStatementSQL> held(made);
      CMySQLStatementSQL& statement = fresh ? *made : *kept;
      ASSERT_TRUE(statement.bExecuteDirect(select.c_str(), nullptr, 0)) << Dump();
      ASSERT_EQ(statement.nGetColumnCount(), static_cast<int>(step.names.size()));
      for (size_t i = 0; i < step.names.size(); ++i) {
        const CGVColumnSQL* column = statement.pclGetGVColumnSQL(static_cast<int>(i));
        ASSERT_NE(column, nullptr) << Dump();
        // Compares every column and not just the changed one, because an added or dropped column
        // moves the ones behind it.
        EXPECT_EQ(std::wstring(column->m_csName.pszGet()), step.names[i]);
        EXPECT_EQ(column->m_nNativeType, step.nativeTypes[i]);
      }
      // Left out in the first step, where there is no earlier description to compare with.
      if (step.change == nullptr && first != nullptr) {
        // The same shape: the descriptions built before.
        EXPECT_EQ(statement.pclGetGVColumnSQL(0), first);
      }
      first = statement.pclGetGVColumnSQL(0);
      EXPECT_EQ(first->m_nDecimalDigits, step.decimals);
      ASSERT_TRUE(statement.bFetch(0));
      std::wstring row;
      // Reads the values too, since a description kept by mistake would make the read treat the
      // bytes as the old type.
      for (int i = 0; i < statement.nGetColumnCount(); ++i) row += (i > 0 ? L"|" : L"") + Cell(statement, i);
      EXPECT_EQ(row, step.row);
    }
  }
}

// ---- A server that went away ----

TEST_F(MySQLStatementSQLTest, SessionKilledFromAnotherConnection) {
  CMySQLStatementSQL& statement = Statement();
  CAny id;
  // The number has to come from the statement's own connection, as it names the session to be
  // killed.
  ASSERT_TRUE(statement.bGetRequestedValue(&id, 0, L"SELECT CONNECTION_ID()")) << Dump();
  // Sent through the fixture's own channel, so the statement's connection learns of the end only
  // at its next query.
  ASSERT_TRUE(Run(L"KILL " + Text(id)));
  error.Reset();
  EXPECT_FALSE(statement.bExecuteDirect(L"SELECT 'after the kill'", nullptr, 0));
  const unsigned number = error.dwGetDataBaseErrorCode();
  // The client may find the connection gone when it sends or lose it while waiting for the answer,
  // which gives one number or the other; the test accepts both.
  EXPECT_TRUE(number == 2006 || number == 2013) << Dump();
  // A short statement: the server error alone, no packet-limit diagnosis;
  // the connection was opened again to ask.
  EXPECT_EQ(Dump().find("packet limit"), std::string::npos) << Dump();
  if (number == 2006) {
    EXPECT_TRUE(connection->bIsOpen());
  }
  // Makes sure of an open connection in either case before the last check, which shows that a new
  // session serves statements as usual.
  ASSERT_TRUE(connection->bOpen(&error));
  EXPECT_EQ(Row(L"SELECT 'back'"), L"back");
}

}  // namespace

namespace {

// A statement larger than the server's packet limit: the server drops the
// session (2006) and the statement's error says why in front. The limit
// counts bytes: a statement of fewer characters than the limit but more
// bytes is diagnosed too.
// A UTF-8 session's statement text reaches the server as the general
// conversion encodes it, whether it is all ASCII (sent byte for byte) or
// not, short or longer than the sender's own buffer; the server answers
// the literal unchanged.
TEST_F(MySQLStatementSQLTest, StatementTextsReachAUtf8SessionWhole) {
  // The cases hold for a UTF-8 session only, so the test stops here if the connection has another
  // code page.
  ASSERT_EQ(connection->nGetConnectionCodePage(), 65001);
  struct Case {
    const char* label;
    std::wstring literal;
  };
  // The statement adds nine characters to the literal, the word SELECT with its blank and two
  // quotes. The literals of 500, 502 and 503 letters thus make statements of 509, 511 and 512
  // characters. The other texts put a character of two, three or four bytes first, in the middle
  // or last, so that the switch away from plain ASCII comes at different places.
  const Case cases[] = {
      {"empty", L""},
      {"short ASCII", L"plain text, 7 bits: ~!@#$%^&*()_+{}|:<>?"},
      {"ASCII just under the buffer", std::wstring(500, L'a')},
      {"ASCII filling the buffer", std::wstring(502, L'b')},
      {"ASCII just over the buffer", std::wstring(503, L'c')},
      {"long ASCII", std::wstring(5000, L'd')},
      {"a DEL", L"before\x7f" L"after"},
      {"two bytes first", L"\u00e9t\u00e9"},
      {"three bytes in the middle", L"price: 5 \u20ac, paid"},
      {"four bytes last", L"smile \U0001F600"},
      {"one non-ASCII character after a long ASCII run", std::wstring(600, L'e') + L"\u00fc"},
      {"four-byte characters just under the stack buffer", L"\U0001F600" + std::wstring(500, L'f') + L"\U0001F600"},
      {"four-byte characters just over the stack buffer", L"\U0001F600" + std::wstring(501, L'g') + L"\U0001F600"},
      {"only four-byte characters, over the stack buffer", []() {
         // Six hundred characters of four bytes each make 2400 bytes, so a buffer sized by the
         // number of characters would be too small.
         std::wstring text;
         for (int i = 0; i < 600; ++i) text += L"\U0001F600";
         return text;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::wstring sql = L"SELECT '" + c.literal + L"'";
    // Encodes the same text by the general conversion, which gives the bytes the statement is
    // expected to send.
    CTStringConcatAW general(65001, 65001);
    general.Add(sql.c_str(), static_cast<long>(sql.size()));
    // A statement for each case, so its record holds just the one text.
    CRecordingStatement& statement = Statement<CRecordingStatement>();
    ASSERT_TRUE(statement.bExecuteDirect(sql.c_str(), nullptr, 0)) << Dump();
    ASSERT_EQ(statement.sent.size(), 1u);
    // Checks the bytes that were sent, while the literal read back below also covers what the
    // server made of them.
    EXPECT_EQ(statement.sent[0], std::string(general.pszGetA()));
    ASSERT_TRUE(statement.bFetch(0)) << Dump();
    // Compared as a plain truth value, so a failure prints the case's label and not the long
    // texts.
    EXPECT_TRUE(Cell(statement, 0) == c.literal);
  }
}

TEST_F(MySQLStatementSQLTest, StatementLargerThanThePacketLimit) {
  // The limit is a global setting of the server and would disturb other tests that run at the same
  // time, so the test holds a lock while it is changed. The wrapper is needed because a fatal
  // failure inside a helper would not end this test by itself.
  ASSERT_NO_FATAL_FAILURE(HoldServerLock("ov_tests_max_allowed_packet"));
  struct Case {
    wchar_t fill;
    size_t count;
    const char* said;  // the explanation's end
  };
  // Both statements have 2000009 bytes: 8 in front, the literal and the closing quote. In the
  // second one the letter takes two bytes, so its 1000009 characters are below the limit of
  // 1048576 while its bytes are above it.
  const Case cases[] = {
      {L'a', 2000000, "packet limit of 1048576 bytes (2000009 bytes, beginning \"SELECT 'aaaaaaaaaaaa\")"},
      {L'\u00e9', 1000000, "packet limit of 1048576 bytes (2000009 bytes, beginning \"SELECT '"},
  };
  CMySQLStatementSQL& ask = Statement();
  CAny saved;
  // Read before the change, since this is the value to be put back.
  ASSERT_TRUE(ask.bGetRequestedValue(&saved, 0, L"SELECT @@GLOBAL.max_allowed_packet")) << Dump();
  ASSERT_TRUE(Run(L"SET GLOBAL max_allowed_packet = 1048576"));
  // The server's own limit comes back however the test ends.
  struct Finally {
    std::function<void()> run;
    // Runs when the test is left in any way, an assertion's early return included, so it must be
    // set up right after the change.
    ~Finally() { run(); }
  } restore{[this, limit = Text(saved)] { Run(L"SET GLOBAL max_allowed_packet = " + limit); }};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.count);
    // A session takes the server's limit when it opens.
    ovhost::ConnectionDescription& host = Describe(false);
    host.defaultDatabase = database;
    // Each case opens a connection of its own, after the limit was changed; the fixture's
    // connection was opened before and still has the old one.
    CMySQLConnection& limited = Connection(host);
    ASSERT_TRUE(limited.bOpen(&error)) << Dump();
    // The fixture's helper would use the fixture's connection, so the statement is made here and
    // added to the list for TearDown to release.
    CMySQLStatementSQL* statement = new CMySQLStatementSQL(&limited, &error);
    statement->AddRef();
    statements.push_back(statement);
    const std::wstring large = L"SELECT '" + std::wstring(test.count, test.fill) + L"'";
    error.Reset();
    const BOOL ran = statement->bExecuteDirect(large.c_str(), nullptr, 0);
    // The text of the error is taken right after the execution, before anything else can add to
    // it.
    const std::string dump = Dump();
    EXPECT_FALSE(ran);
    const unsigned number = error.dwGetDataBaseErrorCode();
    // With another error the explanation is not to be expected, so the case is reported as failed
    // and its further checks are skipped.
    if (number != 2006) {
      ADD_FAILURE() << "the server reported " << number << " instead of 2006";
      continue;
    }
    EXPECT_NE(dump.find(std::string("the statement is longer than the server's ") + test.said), std::string::npos)
        << dump.substr(0, 2000);
    // The error has a number of its own for this explanation, while the server's number stays
    // readable beside it.
    EXPECT_EQ(error.dwGetErrorId(), 760101u);
    // Asking the limit opened the session again.
    EXPECT_TRUE(limited.bIsOpen());
  }
}

}  // namespace
