// The SELECT of a browse window after the first, on the private server: on
// an indexed integer key and on an indexed text key the window from the row
// last read (its condition on the rows after that row, its ORDER BY, its
// row limit) is read through the key's index, as the server's EXPLAIN
// shows, without a sort of its own. So is every window of an ENUM or a SET
// key (first and later, both ways, and a search's), whichever text item
// the host gives the column, and of INET6, UUID, INET4 and descending keys.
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

// The server's plan of `sql` limited to a window: its access type, its
// key and its Extra column.
struct Plan {
  std::string type, key, extra;
};

// The server's plan of a window's SELECT.
class WindowPlanFixture : public StatementFixture {
 protected:
  Plan Explain(const std::string& sql) {
    SCOPED_TRACE(sql);
    const auto plan = Query("EXPLAIN " + sql + " LIMIT 100");
    EXPECT_EQ(plan.size(), 1u);
    if (plan.size() != 1 || plan[0].size() < 10) return {};
    return {plan[0][3], plan[0][5], plan[0][9]};
  }
};

class MemberWindowIndexTest : public WindowPlanFixture {
 protected:
  void SetUp() override {
    WindowPlanFixture::SetUp();
    Exec("CREATE TABLE M (id INT NOT NULL PRIMARY KEY, e ENUM('z','a','m') NULL, s SET('x','b','m') NULL, "
         "KEY (e), KEY (s))");
    Exec("INSERT INTO M SELECT seq, IF(seq % 11 = 0, NULL, ELT(seq % 3 + 1, 'z', 'a', 'm')), "
         "IF(seq % 13 = 0, NULL, ELT(seq % 8 + 1, '', 'x', 'b', 'x,b', 'm', 'x,m', 'b,m', 'x,b,m')) "
         "FROM seq_1_to_20000");
    Exec("ANALYZE TABLE M");
  }
};

TEST_F(MemberWindowIndexTest, EveryWindowOfAnEnumOrSetKeyReadsItsIndexWithoutASort) {
  const struct {
    const wchar_t* item;
    const wchar_t* declared;
    const wchar_t* value;  // of the row last read, and the value sought
  } keys[] = {{L"e", L"enum('z','a','m')", L"a"},
              {L"e", L"enum('z','a','m')", L"z"},
              {L"e", L"enum('z','a','m')", L"m"},
              {L"s", L"set('x','b','m')", L"x,b"},
              {L"s", L"set('x','b','m')", L""}};
  for (const int type : {GV_IT_MEMOTEXTE, GV_IT_TEXTE}) {
    for (const auto& key : keys) {
      SCOPED_TRACE(Ascii(key.item) + " = '" + Ascii(key.value) + "' as item type " + std::to_string(type));
      const int size = type == GV_IT_TEXTE ? 12 : 8;
      CGVDataSourceDescription* description =
          DescribeTable(L"M", {{L"id", 4, GV_IT_I4, GV_KEY_PRIMARY | GV_KEY_UNIQUE | GV_KEY_ASCENDING, false},
                               {L"e", size, type, GV_KEY_DUPLICATES | GV_KEY_ASCENDING, true},
                               {L"s", size, type, GV_KEY_DUPLICATES | GV_KEY_ASCENDING, true}});
      description->pclGetItem(1)->SetDBType(L"enum('z','a','m')");
      description->pclGetItem(2)->SetDBType(L"set('x','b','m')");
      CGVRecord* record = MakeRecord(description);
      SetInt(record, L"id", 5000);
      SetText(record, L"e", L"a");
      SetText(record, L"s", L"x,b");
      SetText(record, key.item, key.value);
      ASSERT_TRUE(record->bCopyCurrentRecordToOriginalRecord());
      IGVItemDescription* item = description->piGVGetItem(key.item);
      ASSERT_NE(item, nullptr);
      CAny sought;
      sought.__SetType(KSTYPE_DSTRW, 0);
      if (key.value[0] != 0) sought.m_clIntern.SetValue(key.value, -1);
      for (const int ascending : {1, 0}) {
        SCOPED_TRACE(ascending ? "forward" : "backward");
        for (const bool searching : {false, true}) {
          for (const bool later : {false, true}) {
            SCOPED_TRACE(std::string(searching ? "search's " : "") + (later ? "later window" : "first window"));
            CMySQLStatement* statement = MakeStatement(description, record, key.item);
            CGVRecherche* search = statement->pclGetRecherche();
            ASSERT_NE(search, nullptr);
            statement->PrepareInternalSearch();
            if (later) {
              // The rows after (or before) the row last read, as the next
              // window asks for them; a search's also match the value.
              ASSERT_TRUE(search->bRechercheEnreg(record, item, 0, 0, nullptr));
              if (searching) {
                ASSERT_TRUE(search->bAddExpression(record, item, GV_OP_EQ, &sought, 0, GV_OP_AND, 0));
              }
              ASSERT_TRUE(search->bSetContinueParcours(ascending ? 0 : 1));
            } else if (searching) {
              ASSERT_TRUE(search->bSetRecherche(record, item, &sought, ascending ? 0 : 1, 1, 0));
            }
            search->nRelease();
            CGVCommand* condition = NewCommand();
            if (later || searching) {
              ASSERT_TRUE(statement->bGetClauseWHERE(condition)) << Dump();
            }
            CGVCommand* command = NewCommand();
            ASSERT_TRUE(statement->bBuildQuerySELECT(command, 0, key.item, ascending,
                                                     later || searching ? condition : nullptr))
                << Dump();
            const std::string sql = Sql(command);
            SCOPED_TRACE(sql);
            // Before the lowest value of a nullable key there are only the
            // NULLs: for `k IS NULL OR k = lowest AND id < n` the server
            // reads both values by ref_or_null and sorts, for an integer
            // key as for these.
            if (!ascending && later && !searching && key.value[0] == 0) {
              statement->DesactivateRechercheUserAndInternal();
              continue;
            }
            const Plan plan = Explain(sql);
            EXPECT_EQ(plan.key, Ascii(key.item));
            EXPECT_EQ(plan.extra.find("filesort"), std::string::npos) << plan.extra;
            // A window with a condition reads the index from its bound on,
            // not from its start.
            if (later || searching) {
              EXPECT_TRUE(plan.type == "range" || plan.type == "ref") << plan.type;
            }
            statement->DesactivateRechercheUserAndInternal();
          }
        }
      }
      item->nExternalRelease();
    }
  }
}

// Keys the server sorts by the bytes of their own type (INET6, UUID,
// INET4), a key its index sorts descending and a composite one with a
// descending part, described as the driver reads the table: every window,
// first and later, both ways, reads the key's index in its own order,
// without a sort, a later one as a range from its bound.
class OwnOrderWindowIndexTest : public WindowPlanFixture {
 protected:
  void SetUp() override {
    WindowPlanFixture::SetUp();
    Exec(
        "CREATE TABLE O (id INT NOT NULL PRIMARY KEY, i6 INET6 NULL, u UUID NULL, i4 INET4 NULL, d INT NOT "
        "NULL, "
        "c INT NOT NULL, KEY (i6), KEY (u), KEY (i4), KEY (d DESC), KEY kdc (d DESC, c))");
    Exec(
        "INSERT INTO O SELECT seq, IF(seq % 11 = 0, NULL, ELT(seq % 3 + 1, '::1', '1::', '1:2::')), "
        "IF(seq % 13 = 0, NULL, ELT(seq % 3 + 1, '10000000-0000-1000-8000-000000000001', "
        "'20000000-0000-1000-8000-000000000000', '00000000-0000-0000-0000-000000000001')), "
        "ELT(seq % 3 + 1, '9.0.0.1', '10.0.0.0', '1.2.3.4'), seq % 17, seq % 5 FROM seq_1_to_20000");
    Exec("ANALYZE TABLE O");
  }
};

TEST_F(OwnOrderWindowIndexTest, EveryWindowReadsTheKeysIndexInItsOrder) {
  CGVDataSourceDescription* description = driver->pclAllocDataSourceDescription(connection, &error);
  ASSERT_NE(description, nullptr);
  description->AddRef();
  descriptions.push_back(description);
  ASSERT_TRUE(description->bInitDataSourceDescriptionFromDB(L"O", 0)) << Dump();
  description->UpdateRecordSize();
  IGVItemDescription* d = description->piGVGetItem(L"d");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->bGetDescendant(-1)) << "the index sorts d descending";
  d->nExternalRelease();
  CGVRecord* record = MakeRecord(description);
  SetInt(record, L"id", 5000);
  SetText(record, L"i6", L"1::");
  SetText(record, L"u", L"20000000-0000-1000-8000-000000000000");
  SetText(record, L"i4", L"10.0.0.0");
  SetInt(record, L"d", 7);
  SetInt(record, L"c", 3);
  ASSERT_TRUE(record->bCopyCurrentRecordToOriginalRecord());
  const struct {
    const wchar_t* item;
    const char* index;
  } keys[] = {{L"i6", "i6"}, {L"u", "u"}, {L"i4", "i4"}, {L"d", "d"}, {L"kdc", "kdc"}};
  for (const auto& key : keys) {
    SCOPED_TRACE(Ascii(key.item));
    IGVItemDescription* item = description->piGVGetItem(key.item);
    ASSERT_NE(item, nullptr);
    for (const int ascending : {1, 0}) {
      for (const bool later : {false, true}) {
        SCOPED_TRACE(std::string(ascending ? "forward, " : "backward, ") +
                     (later ? "later window" : "first window"));
        CMySQLStatement* statement = MakeStatement(description, record, key.item);
        CGVRecherche* search = statement->pclGetRecherche();
        ASSERT_NE(search, nullptr);
        statement->PrepareInternalSearch();
        if (later) {
          ASSERT_TRUE(search->bRechercheEnreg(record, item, 0, 0, nullptr));
          ASSERT_TRUE(search->bSetContinueParcours(ascending ? 0 : 1));
        }
        search->nRelease();
        CGVCommand* condition = NewCommand();
        if (later) {
          ASSERT_TRUE(statement->bGetClauseWHERE(condition)) << Dump();
        }
        CGVCommand* command = NewCommand();
        ASSERT_TRUE(
            statement->bBuildQuerySELECT(command, 0, key.item, ascending, later ? condition : nullptr))
            << Dump();
        const std::string sql = Sql(command);
        SCOPED_TRACE(sql);
        const Plan plan = Explain(sql);
        EXPECT_EQ(plan.key, key.index);
        EXPECT_EQ(plan.extra.find("filesort"), std::string::npos) << plan.extra;
        if (later) {
          EXPECT_EQ(plan.type, "range");
        }
        statement->DesactivateRechercheUserAndInternal();
      }
    }
    item->nExternalRelease();
  }
}

}  // namespace
