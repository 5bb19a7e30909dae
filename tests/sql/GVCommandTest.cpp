// The command builder without a server: its text scanners over texts that
// hide keywords in literals, identifiers, comments and sub-queries, the
// query kinds, and the bookkeeping of parameter positions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "model/GVCnvVariant.h"
#include "runtime/DynStrFixture.h"
#include "sql/ColumnNullValueExcluded.h"
#include "sql/GVCommand.h"
#include "sql/GVParameter.h"

namespace {

// Runs the command builder with no server, so that text scanning and parameter bookkeeping are
// checked by their results alone. The scanner tests call static functions on fixed texts and need
// no command. The fixture tests share one command, made with null arguments and held by one
// reference from SetUp to TearDown. They write text into it, hang parameters at the current end of
// that text, edit or reset it, and then read back positions, counts and settings. Parameter
// positions are character offsets into the original text, so an edit has to keep both in step.
class GVCommandTest : public DynStrTest {
 protected:
  void SetUp() override {
    DynStrTest::SetUp();
    command = new CGVCommand(nullptr, nullptr);
    command->AddRef();
  }
  void TearDown() override {
    command->nRelease();
    DynStrTest::TearDown();
  }
  // A parameter at the current end of the text.
  CGVParameter* AddParameterHere() {
    // The position is the length of the text so far, which puts the parameter behind the last
    // character written. A command without text gives a null pointer, which std::wstring must not
    // be built from, so that case is taken as 0.
    CGVConvertVariant* value = new CGVConvertVariant(nullptr, nullptr);
    CGVParameter* parameter = new CGVParameter(value, command->pszGetOriginalSQL() == nullptr
                                                          ? 0
                                                          : std::wstring(command->pszGetOriginalSQL()).size(),
                                               0, nullptr);
    // The pointer comes back without a reference for the caller, so tests use it only while the
    // command still lists the parameter.
    EXPECT_TRUE(command->bAddParameter(parameter));
    return parameter;
  }
  CGVCommand* command = nullptr;
};

struct ClauseCase {
  // The expected value is the zero-based offset of the keyword's first character, or -1 when no
  // occurrence counts.
  const wchar_t* text;
  const wchar_t* keyword;
  long expected;
};

TEST(SQLTextScannerTest, ClauseStartsAreFoundOnlyAtTheTopLevel) {
  // In "SELECT a FROM t" the F has offset 9. Quoted or commented words are skipped whole, with a
  // doubled quote and a backslash quote both staying inside the literal, and an unterminated
  // literal runs to the end. The keyword must be a whole word with something in front of it:
  // "fromage" and a text that is just "FROM" do not count, while the end of the text closes a
  // word. The blank in "ORDER BY" stands for white space or a comment.
  const ClauseCase cases[] = {
      {L"SELECT a FROM t", L"FROM", 9},
      {L"SELECT 'FROM' FROM t", L"FROM", 14},
      {L"SELECT 'it''s FROM' FROM t", L"FROM", 20},
      {L"SELECT 'it\\'s FROM' FROM t", L"FROM", 20},
      {L"SELECT \"x FROM\" FROM t", L"FROM", 16},
      {L"SELECT `FROM` FROM t", L"FROM", 14},
      {L"SELECT `a``FROM` FROM t", L"FROM", 17},
      {L"SELECT a /* FROM */ FROM t", L"FROM", 20},
      {L"SELECT a -- FROM\n FROM t", L"FROM", 18},
      {L"SELECT a # FROM\n FROM t", L"FROM", 17},
      {L"SELECT a from t", L"FROM", 9},
      {L"SELECT a\tFROM\nt", L"FROM", 9},
      {L"SELECT fromage FROM t", L"FROM", 15},
      {L"SELECT (SELECT b FROM u) AS c", L"FROM", -1},
      {L"SELECT a FROM t ORDER  BY a", L"ORDER BY", 16},
      {L"SELECT a FROM t ORDER/**/by a", L"ORDER BY", 16},
      {L"SELECT a FROM t WHERE b='ORDER BY' ORDER BY a", L"ORDER BY", 35},
      {L"SELECT a FROM (SELECT a FROM u ORDER BY a) x", L"ORDER BY", -1},
      {L"FROM", L"FROM", -1},
      {L"SELECT a FROM", L"FROM", 9},
      {L"", L"FROM", -1},
      {L"SELECT 'unterminated FROM", L"FROM", -1},
  };
  // A start of -1 searches from the end of the text.
  for (const ClauseCase& c : cases)
    EXPECT_EQ(CGVCommand::s_nGetClauseStart(nullptr, c.text, c.keyword, -1), c.expected) << c.text;
  // The search is backwards from the start given.
  EXPECT_EQ(CGVCommand::s_nGetClauseStart(nullptr, L"SELECT a FROM t UNION SELECT b FROM u", L"FROM", 30), 9);
  // The second FROM begins at 31, so a search from 30 has passed it and reaches the one at 9,
  // while a search from the end stops at 31.
  EXPECT_EQ(CGVCommand::s_nGetClauseStart(nullptr, L"SELECT a FROM t UNION SELECT b FROM u", L"FROM", -1), 31);
  // A null text gives -1, the same as a text without the keyword.
  EXPECT_EQ(CGVCommand::s_nGetClauseStart(nullptr, nullptr, L"FROM", -1), -1);
}

TEST(SQLTextScannerTest, LimitedResultSets) {
  // Both LIMIT and TOP count, in either case, but just for a statement whose first word is exactly
  // SELECT: "SELECTX" and an UPDATE with LIMIT give FALSE. A limit inside a sub-query bounds the
  // inner rows, not the result set, so it does not count.
  struct Case {
    const wchar_t* text;
    BOOL expected;
  } const cases[] = {
      {L"SELECT * FROM t LIMIT 5", TRUE},
      {L"select * from t limit 5", TRUE},
      {L"SELECT TOP 5 * FROM t", TRUE},
      {L"SELECT * FROM t LIMITED", FALSE},
      {L"SELECT * FROM t WHERE b = 'LIMIT 5'", FALSE},
      {L"SELECT * FROM t /* LIMIT 5 */", FALSE},
      {L"SELECT * FROM (SELECT a FROM u LIMIT 1) x", FALSE},
      {L"SELECT `LIMIT` FROM t", FALSE},
      {L"UPDATE t SET a = 1 LIMIT 5", FALSE},
      {L"SELECTX * FROM t LIMIT 5", FALSE},
      {L"", FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(CGVCommand::s_bQueryResultsetLimited(nullptr, c.text), c.expected) << c.text;
}

TEST(SQLTextScannerTest, TextEndings) {
  // Trailing blanks and a semicolon are passed over, and white space inside the ending may be
  // longer than in the pattern. The ending must be whole words, so "LIMIT 00", "LIMIT 10" and
  // "XLIMIT 0" fail, and it needs some text before it, so "LIMIT 0" alone fails too.
  struct Case {
    const wchar_t* text;
    BOOL expected;
  } const cases[] = {
      {L"SELECT * FROM t LIMIT 0", TRUE},     {L"SELECT * FROM t LIMIT 0  ", TRUE},
      {L"SELECT * FROM t limit  0 ;", TRUE},  {L"SELECT * FROM t LIMIT 00", FALSE},
      {L"SELECT * FROM t LIMIT 10", FALSE},   {L"SELECT * FROM t WHERE b='LIMIT 0'", FALSE},
      {L"SELECT * FROM t XLIMIT 0", FALSE},   {L"LIMIT 0", FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(CGVCommand::s_bRequeteTerminePar(c.text, L"LIMIT 0"), c.expected) << c.text;
}

TEST(SQLTextScannerTest, SetStatements) {
  // The text must hold one SET statement and nothing more. A comma with a second assignment or a
  // second statement behind the semicolon gives FALSE, while a closing semicolon with blanks is
  // accepted. An incomplete "SET" or "SET x" still counts.
  struct Case {
    const wchar_t* text;
    BOOL expected;
  } const cases[] = {
      {L"SET x=1", TRUE},        {L"SET x =1", TRUE},     {L"set x = 1", TRUE},  {L"  SET @a=1;", TRUE},
      {L"SET x = 1 ; ", TRUE},   {L"SET", TRUE},          {L"SET x", TRUE},      {L"SETTING x=1", FALSE},
      {L"SET x=1, y=2", FALSE},  {L"SELECT 1", FALSE},    {L"SET x=1; DROP TABLE t", FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(CGVCommand::s_bIsQuerySet(c.text), c.expected) << c.text;
}

TEST(SQLTextScannerTest, WordsAfterWhiteSpace) {
  // Two blanks and a tab come first, so the word is found at offset 3, whatever its case.
  EXPECT_EQ(CGVCommand::s_nGetPosSuiteRequete(L"  \tselect a", L"SELECT"), 3);
  EXPECT_EQ(CGVCommand::s_nGetPosSuiteRequete(L"sel", L"SELECT"), -1);
  // The word may be followed by a parenthesis or by the end of the text, but not by more letters.
  EXPECT_TRUE(CGVCommand::s_bSuiteRequeteCommenceParMot(L" AND(a)", L"AND"));
  EXPECT_TRUE(CGVCommand::s_bSuiteRequeteCommenceParMot(L" AND", L"AND"));
  EXPECT_FALSE(CGVCommand::s_bSuiteRequeteCommenceParMot(L" ANDROID", L"AND"));

  CTString name;
  unsigned long start = 0, end = 0;
  // Both positions are inclusive. For " (abc)" they enclose the name without its parentheses, 2 to
  // 4.
  EXPECT_TRUE(CGVCommand::s_bGetItemNameAndPos(&name, &start, &end, L" (abc)", 0));
  EXPECT_STREQ(name.pszGet(), L"abc");
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 4u);
  // Square brackets are left out of the name but belong to the range: the brackets stand at 1 and
  // 9, and the blank inside does not end the name.
  EXPECT_TRUE(CGVCommand::s_bGetItemNameAndPos(&name, &start, &end, L"=[my name] x", 0));
  EXPECT_STREQ(name.pszGet(), L"my name");
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 9u);
  // A bare word after a blank, with neither a bracket nor an equals sign before it, is not taken
  // as an item name.
  EXPECT_FALSE(CGVCommand::s_bGetItemNameAndPos(&name, &start, &end, L" abc", 0));
}

TEST(SQLTextScannerTest, ConversionMaskOfHostTypes) {
  // Takes one host type number for each conversion kind. The neighbours 12 and 13 must come out
  // apart, as real and currency, and 135 has no conversion.
  EXPECT_EQ(CGVCommand::KSType2eParamType(1), GV_PARAMCONV_BOOLEAN);
  EXPECT_EQ(CGVCommand::KSType2eParamType(8), GV_PARAMCONV_INTEGER);
  EXPECT_EQ(CGVCommand::KSType2eParamType(13), GV_PARAMCONV_CURRENCY);
  EXPECT_EQ(CGVCommand::KSType2eParamType(12), GV_PARAMCONV_REAL);
  EXPECT_EQ(CGVCommand::KSType2eParamType(110), GV_PARAMCONV_TEXT);
  EXPECT_EQ(CGVCommand::KSType2eParamType(129), GV_PARAMCONV_DATE);
  EXPECT_EQ(CGVCommand::KSType2eParamType(29), GV_PARAMCONV_BINARY);
  EXPECT_EQ(CGVCommand::KSType2eParamType(135), GV_PARAMCONV_NONE);
}

// The command's NULL-selection set combined with another with the operator
// given: made empty first when a set is given (so that AND keeps only the
// exclusions and OR adds nothing); a null set empties it under OR and
// leaves it under AND; without either nothing happens.
TEST_F(GVCommandTest, NullSelectionCombinesWithTheOperatorGiven) {
  constexpr int kOr = CColumnNullValueExcluded::kOperatorOr;
  constexpr int kAnd = CColumnNullValueExcluded::kOperatorAnd;
  // These addresses belong to no column object. They serve as distinct keys, so the test works as
  // long as the sets compare column pointers without following them.
  const auto* c1 = reinterpret_cast<const CGVColumn*>(static_cast<uintptr_t>(0x1010));
  const auto* c2 = reinterpret_cast<const CGVColumn*>(static_cast<uintptr_t>(0x1020));
  CColumnNullValueExcluded given;  // c1 excluded, c2 selected
  given.bSetColumnValuesNullSelected(c1, FALSE);
  given.bSetColumnValuesNullSelected(c2, TRUE);
  CColumnNullValueExcluded selectsC1;
  selectsC1.bSetColumnValuesNullSelected(c1, TRUE);
  CColumnNullValueExcluded excludesC2;
  excludesC2.bSetColumnValuesNullSelected(c2, FALSE);
  // A column without an entry reads as selected. In "own OR c2 excluded" c1 keeps its own
  // exclusion because the other set says nothing about it, while c2, selected by default, stays
  // selected under OR. "own OR null" empties the set but keeps the object, so hasSet remains true.
  struct Case {
    const char* what;
    bool ownSet;  // the command's set excludes c1 first
    int op;
    const CColumnNullValueExcluded* set;
    BOOL c1Selected, c2Selected;
    bool hasSet;  // the command has a set afterwards
  } const cases[] = {
      {"none AND null", false, kAnd, nullptr, TRUE, TRUE, false},
      {"none OR null", false, kOr, nullptr, TRUE, TRUE, false},
      {"none AND set", false, kAnd, &given, FALSE, TRUE, true},
      {"none OR set", false, kOr, &given, TRUE, TRUE, true},
      {"own AND null", true, kAnd, nullptr, FALSE, TRUE, true},
      {"own OR null", true, kOr, nullptr, TRUE, TRUE, true},
      {"own OR c1 selected", true, kOr, &selectsC1, TRUE, TRUE, true},
      {"own AND c1 selected", true, kAnd, &selectsC1, FALSE, TRUE, true},
      {"own AND c2 excluded", true, kAnd, &excludesC2, FALSE, FALSE, true},
      {"own OR c2 excluded", true, kOr, &excludesC2, FALSE, TRUE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new command for each case keeps the result of one combination from leaking into the next.
    CGVCommand* fresh = new CGVCommand(nullptr, nullptr);
    fresh->AddRef();
    if (c.ownSet) {
      CColumnNullValueExcluded own;
      own.bSetColumnValuesNullSelected(c1, FALSE);
      // The local set ends with this block, but the command is queried after it, so the command
      // must hold the entries itself.
      ASSERT_TRUE(fresh->bCopyColumnValuesNullSelected(&own));
    }
    // The call reports TRUE even where it has nothing to combine.
    EXPECT_EQ(fresh->bCombineColumnValuesNullSelected(c.op, c.set), TRUE);
    EXPECT_EQ(fresh->bColumnValuesNullSelected(c1), c.c1Selected);
    EXPECT_EQ(fresh->bColumnValuesNullSelected(c2), c.c2Selected);
    EXPECT_EQ(fresh->pclGetNullSelectionNoRef() != nullptr, c.hasSet);
    fresh->nRelease();
  }
  // Made on demand, once.
  EXPECT_TRUE(command->_bInitColumnNullValueExcluded());
  CColumnNullValueExcluded* made = command->pclGetNullSelectionNoRef();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->nGetCount(), 0);
  EXPECT_TRUE(command->_bInitColumnNullValueExcluded());
  // A second call must leave the existing set in place; a replacement would lose its entries and
  // leave earlier pointers dangling.
  EXPECT_EQ(command->pclGetNullSelectionNoRef(), made);
}

TEST_F(GVCommandTest, QueryKindsFromTheHostsTypes) {
  // Each pair holds the host's number and the kind expected from it. Numbers 1 and 2 share kind 1,
  // and both 0 and 8, just outside the range 1 to 7, give 8.
  const int cases[][2] = {{1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 6}, {7, 9}, {0, 8}, {8, 8}};
  for (const auto& c : cases) {
    command->SetQueryType(static_cast<eTYPEREQUETE>(c[0]));
    EXPECT_EQ(command->eGetQueryType(), c[1]) << c[0];
  }
}

TEST_F(GVCommandTest, EditsMoveTheParametersBehindThem) {
  // This text has 24 characters and the next piece 7, hence the positions 24 and 31.
  command->bComplete(L"SELECT * FROM t WHERE a=");
  CGVParameter* first = AddParameterHere();
  command->bComplete(L" AND b=");
  CGVParameter* second = AddParameterHere();
  EXPECT_EQ(first->nGetPosition(), 24u);
  EXPECT_EQ(second->nGetPosition(), 31u);

  // Nine characters go in at offset 7, before both parameters, so both move by nine.
  command->Insert(7, L"DISTINCT ");
  EXPECT_STREQ(command->pszGetOriginalSQL(), L"SELECT DISTINCT * FROM t WHERE a= AND b=");
  EXPECT_EQ(first->nGetPosition(), 33u);
  EXPECT_EQ(second->nGetPosition(), 40u);

  // One character becomes four, so the parameters behind it move by the difference, three, and not
  // by the length of the new text.
  command->Replace(16, 1, L"x, y");
  EXPECT_EQ(first->nGetPosition(), 36u);
  EXPECT_EQ(second->nGetPosition(), 43u);

  // Cutting before the last parameter removes it and keeps the first.
  command->Tronque(40);
  // The parameters stood at 36 and 43, so a cut at 40 drops the second. The cut at 10 then drops
  // the first.
  EXPECT_EQ(command->nGetParameterNbr(), 1);
  EXPECT_EQ(command->pclGetParameterNoRef(0), first);
  command->Tronque(10);
  EXPECT_EQ(command->nGetParameterNbr(), 0);
}

TEST_F(GVCommandTest, ResetKeepsOrReleasesTheParameters) {
  command->bComplete(L"SELECT 1 WHERE 1=");
  AddParameterHere();
  command->SetRowLimit(5);
  command->SetQueryTypeDirect(GV_QUERYTYPE_SELECT);
  // With 1 the text and the row limit are cleared, but the parameters and the query type survive;
  // the call with 0 releases the parameters too. A row limit of -1 means none is set.
  command->ResetCommand(1);
  EXPECT_TRUE(command->bIsEmpty());
  EXPECT_EQ(command->nGetParameterNbr(), 1);
  EXPECT_EQ(command->llGetRowLimit(), -1);
  EXPECT_EQ(command->eGetQueryType(), GV_QUERYTYPE_SELECT);
  command->ResetCommand(0);
  EXPECT_EQ(command->nGetParameterNbr(), 0);

  // Made as new, a used command holds what a new one holds, and the same
  // text written into both reads the same in both forms.
  command->bComplete(L"UPDATE t SET a=");
  AddParameterHere();
  // Each setter moves a field away from what a new command holds, so a field missed by the reset
  // shows up in the loop below.
  command->SetRowLimit(3);
  command->SetStartOffset(7);
  command->SetQueryTypeDirect(GV_QUERYTYPE_UPDATE);
  command->SetUncorrected(1);
  command->SetBindDefineFlags(1);
  command->SetInverted(1);
  // The results are dropped on purpose. If the command keeps either derived form, the reset has to
  // discard it, or the old text would show in the comparisons at the end.
  command->pszGetOriginalSQLA();
  command->pszGetCommandDump();
  const uint64_t used = command->nGetSerial();
  command->ResetAsNew();
  CGVCommand fresh(nullptr, nullptr);
  // Each takes a serial no command had before it.
  EXPECT_GT(command->nGetSerial(), used);
  EXPECT_GT(fresh.nGetSerial(), command->nGetSerial());
  // Lets a null and an empty additional SELECT text count as equal.
  const auto text = [](const wchar_t* t) { return std::wstring(t != nullptr ? t : L""); };
  for (CGVCommand* each : {command, &fresh}) {
    EXPECT_TRUE(each->bIsEmpty());
    EXPECT_EQ(each->nGetParameterNbr(), 0);
    EXPECT_EQ(each->nGetDefineNbr(), 0);
    EXPECT_EQ(each->llGetRowLimit(), -1);
    EXPECT_EQ(each->llGetStartOffset(), -1);
    EXPECT_EQ(each->eGetQueryType(), GV_QUERYTYPE_NONE);
    EXPECT_EQ(each->bIsUncorrected(), 0);
    EXPECT_EQ(each->nGetBindDefineFlags(), 3u);
    EXPECT_EQ(each->bIsInverted(), 0);
    EXPECT_EQ(each->pclGetSQLParserInfoNoRef(), nullptr);
    EXPECT_EQ(each->pclGetNullSelectionNoRef(), nullptr);
    EXPECT_EQ(text(each->pszGetAdditionalSelect()), L"");
    // The accented letters make the narrow form depend on character conversion, so comparing the
    // two commands checks more than plain ASCII.
    each->bComplete(L"INSERT INTO t VALUES ('\u00e9t\u00e9')");
  }
  EXPECT_STREQ(command->pszGetOriginalSQL(), fresh.pszGetOriginalSQL());
  EXPECT_STREQ(command->pszGetOriginalSQLA(), fresh.pszGetOriginalSQLA());
  EXPECT_STREQ(command->pszGetCommandDump(), fresh.pszGetCommandDump());
}

TEST_F(GVCommandTest, VariableMarksFitTheBuffer) {
  // The buffer starts full, so a missing terminator would show. With a size of 1 there is room for
  // the terminator alone, and the mark is left out.
  wchar_t buffer[4] = L"zzz";
  command->_GetMotifVariableDebut(buffer, 4);
  EXPECT_STREQ(buffer, L"{");
  command->_GetMotifVariableFin(buffer, 1);
  EXPECT_STREQ(buffer, L"");
}

}  // namespace
