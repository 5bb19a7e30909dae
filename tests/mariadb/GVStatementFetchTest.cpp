// The statement's running side on the private server, driven directly: a
// browse on an item with duplicates and NULLs, with and without the record
// cache, ascending and descending, first to the end and last to the start,
// each checked against the server's own ORDER BY; moves of several rows;
// rows deleted through this program skipped; re-reading a row another
// session changed or deleted; counts and single values; the rows of saved
// positions forgotten when the statement closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/GVRecordCache.h"
#include "access/GVStatementSQL.h"
#include "mariadb/StatementFixture.h"
#include "runtime/UserErrors.h"
#include "sql/GVPosition.h"

namespace {

constexpr unsigned short kPrimary = GV_KEY_PRIMARY | GV_KEY_UNIQUE | GV_KEY_ASCENDING;
constexpr unsigned short kDuplicates = GV_KEY_DUPLICATES | GV_KEY_ASCENDING;

class GVStatementFetchTest : public StatementFixture {
 protected:
  void SetUp() override {
    StatementFixture::SetUp();
    Exec("CREATE TABLE W (id INT NOT NULL PRIMARY KEY, k INT NULL, t VARCHAR(20) NULL, KEY (k))");
    // Duplicates and NULLs of k, in an insertion order unlike either order.
    std::string sql = "INSERT INTO W VALUES ";
    for (int id = 1; id <= 23; ++id) {
      const int pick = (id * 7) % 23;
      const std::string k = pick % 5 == 0 ? "NULL" : std::to_string(pick % 4);
      sql += (id == 1 ? "(" : ",(") + std::to_string(pick + 100) + "," + k + ",'t" + std::to_string(id) + "')";
    }
    Exec(sql);
    description = DescribeTable(L"W", {{L"id", 4, GV_IT_I4, kPrimary, false},
                                       {L"k", 4, GV_IT_I4, kDuplicates, true},
                                       {L"t", 21, GV_IT_TEXTE, 0, true}});
    record = MakeRecord(description);
  }

  // The value of a column of the current record as text, "<NULL>" for NULL.
  std::string Value(const wchar_t* name) {
    CAny value;
    EXPECT_TRUE(record->pclGetColumnNoRef(name)->bGetCurrentValue(&value, 0));
    if (value.bIsNull()) return "<NULL>";
    const wchar_t* text = nullptr;
    EXPECT_EQ(value.__nCastToString(&text, nullptr), 0);
    return Ascii(text);
  }
  std::vector<std::string> ServerIds(const std::string& order) {
    std::vector<std::string> ids;
    for (const auto& row : Query("SELECT id FROM W ORDER BY " + order)) ids.push_back(row[0]);
    return ids;
  }
  // A statement browsing `item` with its SELECT run.
  CMySQLStatement* Browse(const wchar_t* item, int ascending, bool cache, int64_t limit = -1) {
    CMySQLStatement* statement = MakeStatement(description, record, item);
    CGVCommand* command = NewCommand();
    EXPECT_TRUE(statement->bBuildQuerySELECT(command, 0, item, ascending, nullptr)) << Dump();
    command->SetRowLimit(limit);
    if (cache) statement->EnableCache(1);
    EXPECT_TRUE(statement->bExecute(0, GV_ST_PREPARE_DIRECT)) << Dump();
    return statement;
  }
  // The ids met moving from `start` on in `direction` until out of range.
  std::vector<std::string> Walk(CGVStatement* statement, eGV_PARSEDIRECTION start, eGV_PARSEDIRECTION direction) {
    std::vector<std::string> ids;
    EXPECT_TRUE(statement->bFetch(start, 1, 1)) << Dump();
    int outOfRange = 0;
    statement->ZEndehors(&outOfRange);
    while (!outOfRange && ids.size() < 100) {
      ids.push_back(Value(L"id"));
      EXPECT_TRUE(statement->bFetch(direction, 1, 1)) << Dump();
      statement->ZEndehors(&outOfRange);
    }
    return ids;
  }
  static std::vector<std::string> Reversed(std::vector<std::string> ids) { return {ids.rbegin(), ids.rend()}; }

  CGVDataSourceDescription* description = nullptr;
  CGVRecord* record = nullptr;
};

TEST_F(GVStatementFetchTest, BrowsesVisitEveryRowOnceInKeyOrder) {
  struct Case {
    const char* name;
    const wchar_t* item;
    int ascending;
    bool cache;
    const char* order;
  };
  const Case cases[] = {
      {"item, no cache", L"k", 1, false, "k, id"},
      {"item, cache", L"k", 1, true, "k, id"},
      // The SQL result read in reverse (ORDER BY ... DESC, the order
      // inverted): the moves still follow the browse order.
      {"item, result reversed, no cache", L"k", 0, false, "k, id"},
      {"item, result reversed, cache", L"k", 0, true, "k, id"},
      {"key, cache", L"id", 1, true, "id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> expected = ServerIds(c.order);
    CMySQLStatement* forward = Browse(c.item, c.ascending, c.cache);
    EXPECT_EQ(Walk(forward, GV_PARSE_FIRST, GV_PARSE_NEXT), expected);
    CMySQLStatement* backward = Browse(c.item, c.ascending, c.cache);
    EXPECT_EQ(Walk(backward, GV_PARSE_LAST, GV_PARSE_PREVIOUS), Reversed(expected));
    // Back and forth on the same result, the cache answering the moves
    // back.
    EXPECT_EQ(Walk(forward, GV_PARSE_LAST, GV_PARSE_PREVIOUS), Reversed(expected));
  }
}

// Closing a statement (a run of a fetched one closes it first) forgets the
// rows of the positions saved on it, however many (none included); a
// position no longer saved keeps its row.
TEST_F(GVStatementFetchTest, ClosingForgetsTheRowsOfSavedPositions) {
  for (int saved : {0, 1, 3}) {
    SCOPED_TRACE(saved);
    CMySQLStatement* statement = Browse(L"id", 1, false);
    std::vector<CGVPosition*> positions;
    for (int n = 0; n < saved; ++n) {
      auto* position = new CGVPosition();
      position->AddRef();
      position->bSetParameters(n + 1, -1, nullptr, 0);
      ASSERT_TRUE(statement->bAddSavedPosition(n, position));
      positions.push_back(position);
    }
    statement->Close();
    for (CGVPosition* position : positions) EXPECT_EQ(position->nGetRow(), -1);
    EXPECT_TRUE(statement->bExecute(0, GV_ST_PREPARE_DIRECT)) << Dump();
    EXPECT_TRUE(statement->bFetch(GV_PARSE_FIRST, 1, 1)) << Dump();
    for (int n = 0; n < saved; ++n) positions[n]->bSetParameters(n + 1, -1, nullptr, 0);
    if (saved > 0) {
      EXPECT_TRUE(statement->bRemoveSavedPosition(0));
    }
    EXPECT_TRUE(statement->bExecute(0, GV_ST_PREPARE_DIRECT)) << Dump();
    for (int n = 0; n < saved; ++n) EXPECT_EQ(positions[n]->nGetRow(), n == 0 ? 1 : -1) << n;
    for (CGVPosition* position : positions) position->nRelease();
  }
}

TEST_F(GVStatementFetchTest, MovesOfSeveralRowsAndAfterTheEnds) {
  const std::vector<std::string> expected = ServerIds("k, id");
  for (bool cache : {false, true}) {
    SCOPED_TRACE(cache ? "cache" : "no cache");
    CMySQLStatement* statement = Browse(L"k", 1, cache);
    ASSERT_TRUE(statement->bFetch(GV_PARSE_FIRST, 1, 3));
    EXPECT_EQ(Value(L"id"), expected[2]);
    ASSERT_TRUE(statement->bFetch(GV_PARSE_NEXT, 1, 5));
    EXPECT_EQ(Value(L"id"), expected[7]);
    ASSERT_TRUE(statement->bFetch(GV_PARSE_PREVIOUS, 1, 2));
    EXPECT_EQ(Value(L"id"), expected[5]);
    ASSERT_TRUE(statement->bFetch(GV_PARSE_LAST, 1, 2));
    EXPECT_EQ(Value(L"id"), expected[expected.size() - 2]);
    // Past the end: out of range, the record keeps the last row read.
    ASSERT_TRUE(statement->bFetch(GV_PARSE_NEXT, 1, 5));
    int outOfRange = 0;
    statement->ZEndehors(&outOfRange);
    EXPECT_EQ(outOfRange, 1);
  }
}

TEST_F(GVStatementFetchTest, AResultWithoutRowsIsOutOfRangeInEveryDirection) {
  Exec("DELETE FROM W");
  for (bool cache : {false, true}) {
    CMySQLStatement* statement = Browse(L"k", 1, cache);
    for (eGV_PARSEDIRECTION direction : {GV_PARSE_FIRST, GV_PARSE_LAST, GV_PARSE_NEXT, GV_PARSE_PREVIOUS}) {
      ASSERT_TRUE(statement->bFetch(direction, 1, 1)) << Dump();
      int outOfRange = 0;
      statement->ZEndehors(&outOfRange);
      EXPECT_EQ(outOfRange, 1) << direction;
    }
  }
}

TEST_F(GVStatementFetchTest, RowsDeletedThroughThisProgramAreSkipped) {
  const std::vector<std::string> expected = ServerIds("k, id");
  CMySQLStatement* statement = Browse(L"k", 1, false);
  ASSERT_TRUE(statement->bFetch(GV_PARSE_FIRST, 1, 1));
  // Rows 2 and 4 of the result marked deleted.
  ASSERT_TRUE(statement->bSaveDeletedRecord(2));
  ASSERT_TRUE(statement->bSaveDeletedRecord(4));
  EXPECT_EQ(statement->nGetDeletedRows(), 2);
  // A move of 3 from row 0 counts rows 1, 3 and 5.
  ASSERT_TRUE(statement->bFetch(GV_PARSE_NEXT, 1, 3));
  EXPECT_EQ(Value(L"id"), expected[5]);
  std::vector<std::string> left = expected;
  left.erase(left.begin() + 4);
  left.erase(left.begin() + 2);
  EXPECT_EQ(Walk(statement, GV_PARSE_FIRST, GV_PARSE_NEXT), left);
  EXPECT_EQ(Walk(statement, GV_PARSE_LAST, GV_PARSE_PREVIOUS), Reversed(left));
  long count = 0;
  ASSERT_TRUE(statement->bGetNbEnrCurrentParse(&count, 0, 0));
  EXPECT_EQ(count, static_cast<long>(left.size()));
}

TEST_F(GVStatementFetchTest, ReReadShowsAnotherSessionsChangeOrDeletion) {
  CMySQLStatement* statement = Browse(L"id", 1, true);
  ASSERT_TRUE(statement->bFetch(GV_PARSE_FIRST, 1, 2));
  const std::string id = Value(L"id");
  Run(L"UPDATE " + database + L".W SET t = 'changed', k = NULL WHERE id = " + AsciiWiden(id));
  ASSERT_TRUE(statement->bMove(0, 1)) << Dump();
  int outOfRange = 1;
  statement->ZEndehors(&outOfRange);
  EXPECT_EQ(outOfRange, 0);
  EXPECT_EQ(Value(L"id"), id);
  EXPECT_EQ(Value(L"t"), "changed");
  EXPECT_EQ(Value(L"k"), "<NULL>");
  Run(L"DELETE FROM " + database + L".W WHERE id = " + AsciiWiden(id));
  ASSERT_TRUE(statement->bMove(0, 1)) << Dump();
  statement->ZEndehors(&outOfRange);
  EXPECT_EQ(outOfRange, 1);
}

TEST_F(GVStatementFetchTest, CountsAndSingleValues) {
  CMySQLStatement* statement = MakeStatement(description, record, L"k");
  long count = 0;
  ASSERT_TRUE(statement->bGetNbEnr(&count, 0, 0)) << Dump();
  EXPECT_EQ(count, 23);
  // A browse started on a whole result counts without the server.
  CMySQLStatement* browse = Browse(L"k", 1, false);
  ASSERT_TRUE(browse->bFetch(GV_PARSE_FIRST, 1, 1));
  ASSERT_TRUE(browse->bGetNbEnrCurrentParse(&count, 0, 0));
  EXPECT_EQ(count, 23);
  // A result cut at its row limit does not.
  CMySQLStatement* cut = Browse(L"k", 1, false, 23);
  ASSERT_TRUE(cut->bFetch(GV_PARSE_FIRST, 1, 1));
  EXPECT_EQ(cut->llGetLimitReached(), 23);
  EXPECT_FALSE(cut->bGetNbEnrCurrentParse(&count, 0, 0));
  // One value of a query.
  CGVCommand* command = NewCommand();
  command->bComplete(L"SELECT MAX(id) FROM W");
  statement->_SetQuery(command);
  CAny value;
  ASSERT_TRUE(statement->bGetRequestedValue(&value)) << Dump();
  const wchar_t* text = nullptr;
  ASSERT_EQ(value.__nCastToString(&text, nullptr), 0);
  EXPECT_EQ(Ascii(text), Query("SELECT MAX(id) FROM W")[0][0]);
}

TEST_F(GVStatementFetchTest, AnUpdateThatChangesNoRowGivesUserError13) {
  CMySQLStatement* statement = Browse(L"id", 1, false);
  ASSERT_TRUE(statement->bFetch(GV_PARSE_FIRST, 1, 1));
  const std::string id = Value(L"id");
  Run(L"DELETE FROM " + database + L".W WHERE id = " + AsciiWiden(id));
  SetText(record, L"t", L"new");
  CGVCommand* update = NewCommand();
  ASSERT_TRUE(statement->bBuildQueryUPDATE(update, 0)) << Dump();
  EXPECT_FALSE(statement->bExecute(0, GV_ST_PREPARE_DIRECT));
  EXPECT_EQ(error.nGetUserErrorCode(), kUserErrorRecordNotFound);
  EXPECT_EQ(error.eGetErrorType(), GV_ERRORTYPE_NOROWCHANGED);
}

}  // namespace
