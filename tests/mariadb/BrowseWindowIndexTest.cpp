// The SELECT of a browse window after the first, on the private server: on
// an indexed integer key and on an indexed text key the window from the row
// last read (its condition on the rows after that row, its ORDER BY, its
// row limit) is read through the key's index, as the server's EXPLAIN
// shows, without a sort of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mariadb/StatementFixture.h"
#include "sql/GVRecherche.h"

namespace {

class BrowseWindowIndexTest : public StatementFixture {
 protected:
  void SetUp() override {
    StatementFixture::SetUp();
    Exec("CREATE TABLE W (id INT NOT NULL PRIMARY KEY, name VARCHAR(20) NULL, qty INT NULL, KEY (name))");
    Exec("INSERT INTO W SELECT seq, CONCAT('n', seq % 97), seq % 13 FROM seq_1_to_2000");
    Exec("ANALYZE TABLE W");
  }
};

TEST_F(BrowseWindowIndexTest, TheWindowAfterTheLastRowReadUsesTheKeysIndex) {
  const struct {
    const wchar_t* item;
    const char* index;
  } keys[] = {{L"id", "PRIMARY"}, {L"name", "name"}};
  for (const auto& key : keys) {
    SCOPED_TRACE(std::string(key.index));
    // id the primary key, name a key with duplicates.
    CGVDataSourceDescription* description =
        DescribeTable(L"W", {{L"id", 4, GV_IT_I4, GV_KEY_PRIMARY | GV_KEY_UNIQUE | GV_KEY_ASCENDING, false},
                             {L"name", 21, GV_IT_TEXTE, GV_KEY_DUPLICATES | GV_KEY_ASCENDING, true},
                             {L"qty", 4, GV_IT_I4, 0, true}});
    CGVRecord* record = MakeRecord(description);
    SetInt(record, L"id", 500);
    SetText(record, L"name", L"n15");
    SetInt(record, L"qty", 6);
    ASSERT_TRUE(record->bCopyCurrentRecordToOriginalRecord());
    CMySQLStatement* statement = MakeStatement(description, record, key.item);
    // The search that places the next window after the row last read.
    CGVRecherche* search = statement->pclGetRecherche();
    ASSERT_NE(search, nullptr);
    IGVItemDescription* item = description->piGVGetItem(key.item);
    ASSERT_NE(item, nullptr);
    statement->PrepareInternalSearch();
    ASSERT_TRUE(search->bRechercheEnreg(record, item, 0, 0, nullptr));
    ASSERT_TRUE(search->bSetContinueParcours(0));
    item->nExternalRelease();
    search->nRelease();
    CGVCommand* condition = NewCommand();
    ASSERT_TRUE(statement->bGetClauseWHERE(condition)) << Dump();
    CGVCommand* command = NewCommand();
    ASSERT_TRUE(statement->bBuildQuerySELECT(command, 0, key.item, 1, condition)) << Dump();
    const std::string sql = Sql(command) + " LIMIT 100";
    SCOPED_TRACE(sql);
    const auto plan = Query("EXPLAIN " + sql);
    ASSERT_EQ(plan.size(), 1u);
    ASSERT_GE(plan[0].size(), 10u);
    EXPECT_EQ(plan[0][5], key.index);  // key
    EXPECT_EQ(plan[0][9].find("filesort"), std::string::npos) << plan[0][9];  // Extra
    statement->DesactivateRechercheUserAndInternal();
  }
}

}  // namespace
