// The fill of a data access's current record from a fetched row: the
// record's fill plan (worked out once per record layout) gives exactly what
// each column's own fill gives, over every kind of item, NULLs, limits and
// texts of every width, from the same prior state; a memo value that held a
// NULL text is filled exactly as a new one; and the plan follows the record
// when its buffers are made again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "access/GVStatement.h"
#include "mariadb/DataAccessFixture.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"
#include "model/GVZBRecord.h"

namespace {

const eGV_ACCESS kAccess = static_cast<eGV_ACCESS>(0);
const eGV_LOCKTYPE kLock = static_cast<eGV_LOCKTYPE>(1);

// What a fill left in the current record: its block and every memo value
// (type word, NULL, bytes).
struct Snapshot {
  std::vector<unsigned char> block;
  std::vector<std::vector<unsigned char>> memos;
  bool operator==(const Snapshot&) const = default;
};

class RecordFillTest : public DataAccessFixture {
 protected:
  void SetUp() override {
    DataAccessFixture::SetUp();
    Exec(
        L"CREATE TABLE fill (id INT PRIMARY KEY, i8 TINYINT, big BIGINT, u BIGINT UNSIGNED, r DOUBLE, f "
        L"FLOAT, "
        L"money DECIMAL(12,2), wide DECIMAL(30,10), v VARCHAR(20), t TEXT, b BLOB, d DATE, dt DATETIME(3), "
        L"tm TIME, y YEAR) CHARACTER SET utf8mb4");
    Exec(
        L"INSERT INTO fill VALUES "
        L"(1, -128, -9223372036854775808, 18446744073709551615, -1.5e308, 3.25, -9999999999.99, "
        L"'-12345678901234567890.0123456789', 'a\u00e9\u4e2d\U0010FFFF', 'first memo', x'00FF10', "
        L"'1000-01-01', "
        L"'9999-12-31 23:59:59.999', '-838:59:59', 1901),"
        L"(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
        L"(3, 127, 9223372036854775807, 0, 0, -0.0, 0.01, '0.0000000001', '', '', '', '2024-02-29', "
        L"'1970-01-01 00:00:00.001', '00:00:00', 2155),"
        L"(4, 0, 1, 1, 2.2250738585072014e-308, 1e-38, 12.5, '1', '12345678901234567890', REPEAT('x', 5000), "
        L"REPEAT(x'AB', 3000), NULL, NULL, NULL, NULL),"
        L"(5, 1, NULL, 42, NULL, 1, NULL, '-1', NULL, '\u00e9t\u00e9', NULL, '2000-01-01', '2000-01-01 "
        L"12:00:00', "
        L"'12:34:56', NULL)");
    access = Opened(L"fill");
    record = access->pclGetCurrentRecordNoRef();
    ASSERT_NE(record, nullptr);
  }

  Snapshot Take() const {
    Snapshot shot;
    CGVZBRecord* current = record->pclGetGVZBRecord();
    const unsigned char* bytes = current->pbyGetNullValuesFlags();
    shot.block.assign(bytes, bytes + current->nGetBlockLength());
    for (int i = 0; i < record->nGetColumnCount(); ++i) {
      CGVColumn* column = record->pclGetColumnNoRef(i);
      if (!column->bIsMemo()) continue;
      CGVConvertVariant* value = column->pclGetGVValue();
      std::vector<unsigned char> memo;
      const uint16_t type = value->pclGetValue()->m_clIntern.m_wType;
      memo.push_back(static_cast<unsigned char>(type));
      memo.push_back(static_cast<unsigned char>(type >> 8));
      memo.push_back(value->bIsNull() ? 1 : 0);
      if (!value->bIsNull()) {
        const auto* data = static_cast<const unsigned char*>(value->pGetData());
        if (data != nullptr) memo.insert(memo.end(), data, data + value->nGetSize());
      }
      shot.memos.push_back(memo);
    }
    return shot;
  }

  // The same prior state before either fill: every column NULL, then, for
  // the second state, the value area written over with a pattern.
  void Prior(int state) {
    for (int i = 0; i < record->nGetColumnCount(); ++i)
      EXPECT_TRUE(record->pclGetColumnNoRef(i)->bSetValueNULL());
    if (state == 0) return;
    CGVZBRecord* current = record->pclGetGVZBRecord();
    std::memset(current->pbyGetNullValuesFlags() + current->nGetFlagFieldSize(), 0x5A,
                current->nGetValuesSize());
  }

  // Every column NULL and each memo value a new one, of no type: its fill
  // sets its type afresh (a NULL one keeps its text's buffer for the next).
  void Fresh() {
    Prior(0);
    for (int i = 0; i < record->nGetColumnCount(); ++i) {
      CGVColumn* column = record->pclGetColumnNoRef(i);
      if (column->bIsMemo()) column->pclGetGVValue()->pclGetValue()->__SetType(KSTYPE_VIDE, 0);
    }
  }

  // Each column's own fill, in record order up to the first composite key.
  void FillColumnByColumn(CGVStatement* statement) {
    for (int i = 0; i < record->nGetColumnCount(); ++i) {
      CGVColumn* column = record->pclGetColumnNoRef(i);
      if (column->bIsComposedKey()) break;
      EXPECT_TRUE(column->bSetValueFromDB(statement, 0)) << i << " " << ContextDump();
    }
  }

  // Each row of the table by its key, the record filled by the browse
  // (through the plan), then `row(statement, number)` while the row is
  // still the statement's current one: the number of rows (the browse ends
  // at the first move that fails).
  template <typename Row>
  int Browse(Row row) {
    eGV_LOCKTYPE granted = kLock;
    int rows = 0;
    for (eGV_PARSEDIRECTION direction = GV_PARSE_FIRST;; direction = GV_PARSE_NEXT) {
      int out = 1;
      if (!access->bZLitxxx(L"id", direction, 1, kLock, &granted, 0) || !access->bZEndehors(L"id", &out)) {
        ADD_FAILURE() << ContextDump();
        break;
      }
      if (out) break;
      ++rows;
      SCOPED_TRACE(rows);
      CGVStatement* statement = access->_pclFindStatement(L"id");
      if (statement == nullptr) {
        ADD_FAILURE() << "no statement";
        break;
      }
      row(statement, rows);
      statement->nRelease();
    }
    return rows;
  }

  CGVDataAccess* access = nullptr;
  CGVRecord* record = nullptr;
};

TEST_F(RecordFillTest, ThePlanFillsExactlyAsEachColumnDoes) {
  const int rows = Browse([&](CGVStatement* statement, int row) {
    // The browse filled the record through the plan.
    const Snapshot browsed = Take();
    Fresh();
    ASSERT_TRUE(statement->_bUpdateGVRecordFromDB()) << ContextDump();
    const Snapshot fresh = Take();
    EXPECT_TRUE(browsed == fresh);
    for (int state = 0; state < 2; ++state) {
      SCOPED_TRACE(state);
      Prior(state);
      FillColumnByColumn(statement);
      const Snapshot general = Take();
      Prior(state);
      ASSERT_TRUE(statement->_bUpdateGVRecordFromDB()) << ContextDump();
      EXPECT_TRUE(Take() == general);
      EXPECT_TRUE(browsed == general);
      EXPECT_TRUE(fresh == general);
    }
    if (row == 3) {
      // New buffers: the plan is made again for the new block (a plan kept
      // for the old one would write into freed memory).
      ASSERT_TRUE(record->bUpdateChangedTypeInCurrentRecord(descriptions.back())) << ContextDump();
      Prior(0);
      FillColumnByColumn(statement);
      const Snapshot general = Take();
      Prior(0);
      ASSERT_TRUE(statement->_bUpdateGVRecordFromDB()) << ContextDump();
      EXPECT_TRUE(Take() == general);
    }
  });
  EXPECT_EQ(rows, 5);
}

// A row that cannot be read whole: a column changed on the server after the
// record was described holds a text its integer item cannot take. The fill
// of the whole row stops at that value as the plan's fill step by step
// does: the same answer and the same record (the values before it filled,
// the ones after it as they were), wherever the value lies in the row.
TEST_F(RecordFillTest, AValueThatCannotBeReadEndsTheWholeRowFillAsTheStepsDo) {
  for (const wchar_t* changed : {L"a", L"b", L"c"}) {
    SCOPED_TRACE(AsciiNarrow(changed));
    const std::wstring table = std::wstring(L"unread_") + changed;
    Exec(L"CREATE TABLE " + table + L" (id INT PRIMARY KEY, a INT, b INT, c INT, m TEXT)");
    Exec(L"INSERT INTO " + table + L" VALUES (1, 10, 20, 30, 'memo')");
    access = Opened(table);
    record = access->pclGetCurrentRecordNoRef();
    ASSERT_NE(record, nullptr);
    Exec(L"ALTER TABLE " + table + L" MODIFY " + changed + L" VARCHAR(10)");
    Exec(L"UPDATE " + table + L" SET " + changed + L" = 'x'");
    eGV_LOCKTYPE granted = kLock;
    EXPECT_FALSE(access->bZLitxxx(L"id", GV_PARSE_FIRST, 1, kLock, &granted, 0));
    CGVStatement* statement = access->_pclFindStatement(L"id");
    ASSERT_NE(statement, nullptr);
    for (int state = 0; state < 2; ++state) {
      SCOPED_TRACE(state);
      Prior(state);
      EXPECT_FALSE(statement->CGVStatement::_bUpdateGVRecordFromDB());
      const Snapshot steps = Take();
      Prior(state);
      EXPECT_FALSE(statement->_bUpdateGVRecordFromDB());
      EXPECT_TRUE(Take() == steps);
    }
    statement->nRelease();
  }
}

// How the fill reads each column is worked out for the result it reads: a
// column whose type changed on the server after the record was described
// (an integer become a date) is read by the type of
// the result that holds it, as each column's own fill reads it, the plan
// being the same.
TEST_F(RecordFillTest, AColumnWhoseTypeChangedIsReadByTheResultsType) {
  Exec(L"CREATE TABLE changed (id INT PRIMARY KEY, c INT, t TIME, m TEXT)");
  Exec(L"INSERT INTO changed VALUES (1, 20240203, '01:02:03', 'memo'), (2, 19991231, '12:00:00', NULL)");
  access = Opened(L"changed");
  record = access->pclGetCurrentRecordNoRef();
  ASSERT_NE(record, nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) {
      Exec(L"ALTER TABLE changed MODIFY c DATE");
    }
    const int rows = Browse([&](CGVStatement* statement, int) {
      const Snapshot browsed = Take();
      Prior(1);
      FillColumnByColumn(statement);
      const Snapshot general = Take();
      Prior(1);
      ASSERT_TRUE(statement->_bUpdateGVRecordFromDB()) << ContextDump();
      EXPECT_TRUE(Take() == general);
      EXPECT_TRUE(browsed == general);
    });
    EXPECT_EQ(rows, 2);
  }
}

}  // namespace
