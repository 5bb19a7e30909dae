// The SELECT of a browse window after the first, on the private server: on
// an indexed integer key and on an indexed text key the window from the row
// last read (its condition on the rows after that row, its ORDER BY, its
// row limit) is read through the key's index, as the server's EXPLAIN
// shows, without a sort of its own. So is every window of an ENUM or a SET
// key (first and later, both ways, and a search's), whichever text item
// the host gives the column, and of INET6, UUID, INET4 and descending keys.
//
// The windows a browse through the host's table slots sends, taken as the
// driver sends them (at the client library's entry): every window of every
// key kind, both ways, and of a search whose matches are dense, reads its
// key's index range (EXPLAIN, and the session's handler counters as the
// window runs), never the table; also on narrow tables of 100,000 rows,
// whose windows of tens of thousands of rows the server's cost model would
// read by a scan and a sort.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DifferentialShape.h"
#include "TableSlotsFixture.h"
#include "driver/ClientLibraryEntries.h"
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

// ---- The windows a browse sends ----

// The SELECTs of the test's tables (`wi`, `wn_...`) sent through the client
// library's entry while a CSentWindows lives.
std::vector<std::string>* g_sentWindows = nullptr;
PFN_mysql_real_query g_pfnRealQuery = nullptr;

int OV_CLIENT_CALL RecordWindow(MYSQL* handle, const char* query, unsigned long length) {
  const std::string sql(query, length);
  if (g_sentWindows != nullptr && sql.rfind("SELECT ", 0) == 0 && sql.find(" FROM `w") != std::string::npos)
    g_sentWindows->push_back(sql);
  return g_pfnRealQuery(handle, query, length);
}

class CSentWindows {
 public:
  explicit CSentWindows(std::vector<std::string>* into) {
    g_sentWindows = into;
    g_pfnRealQuery = g_pfn_mysql_real_query;
    g_pfn_mysql_real_query = &RecordWindow;
  }
  ~CSentWindows() {
    g_pfn_mysql_real_query = g_pfnRealQuery;
    g_sentWindows = nullptr;
  }
  CSentWindows(const CSentWindows&) = delete;
  CSentWindows& operator=(const CSentWindows&) = delete;
};

// A table of 30,000 rows with a key of each kind: the driver's later
// windows ask for thousands of rows (a dense search's later window the
// server would read by the primary key unless it names the key's index).
class SentWindowIndexTest : public TableSlotsFixture {
 protected:
  static constexpr int kRows = 30000;

  void SetUp() override {
    TableSlotsFixture::SetUp();
    ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                    L".wi (id INT NOT NULL PRIMARY KEY, ki INT NOT NULL, "
                    L"ke ENUM('alpha','bravo','charlie','delta','echo','foxtrot','golf','hotel','india','juliet',"
                    L"'kilo','lima','mike','november','oscar','papa','quebec','romeo','sierra','tango','zulu') NULL, "
                    L"ks SET('x','b','m','q','r') NOT NULL, "
                    L"kc VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci NOT NULL, "
                    L"kl VARCHAR(40) CHARACTER SET latin1 NULL, kd DATETIME(6) NOT NULL, k6 INET6 NOT NULL, "
                    L"ka INT NOT NULL, kb VARCHAR(20) NOT NULL, v VARCHAR(20) NOT NULL, "
                    L"KEY ki (ki), KEY ke (ke), KEY ks (ks), KEY kc (kc), KEY kl (kl), KEY kd (kd), KEY k6 (k6), "
                    L"KEY kab (ka, kb), KEY v (v))"));
    ASSERT_TRUE(Run(L"INSERT INTO " + database +
                    L".wi SELECT seq, seq % 1500, IF(seq % 101 = 0, NULL, 1 + seq % 21), seq % 32, "
                    L"CONCAT(IF(seq % 2, '\u00c9t', 'et'), seq % 1500), IF(seq % 103 = 0, NULL, "
                    L"CONCAT('\u00e9t\u00e9 ', seq % 1500)), '2020-01-01 00:00:00.000001' + INTERVAL (seq % 1500) SECOND, "
                    L"CONCAT('2001:db8::', HEX(seq % 1500)), seq % 50, CONCAT('b', seq % 97), "
                    L"IF(seq % 5 = 0, 'other', 'match') FROM " + database + L".seq_1_to_" +
                    std::to_wstring(kRows)));
    ASSERT_TRUE(Run(L"ANALYZE TABLE " + database + L".wi"));
    CGVError local;
    local.AddRef();
    server = &Connection(Host());
    ASSERT_TRUE(server->bOpen(&local)) << AsciiLabel(local.StringDump().pszGet());
  }

  // The SELECTs of `wi` that `run` sends.
  static std::vector<std::string> Sent(const std::function<void()>& run) {
    std::vector<std::string> sent;
    CSentWindows recording(&sent);
    run();
    return sent;
  }

  // The server's handler counters of this session.
  struct Counters {
    long long scanned = 0, sorted = 0, entries = 0;
  };
  Counters SessionCounters() {
    Counters counters;
    for (const auto& row : ServerRows(server,
                                      "SHOW SESSION STATUS WHERE Variable_name IN ('Handler_read_rnd_next',"
                                      "'Sort_rows','Handler_read_next','Handler_read_prev')")) {
      const long long value = std::stoll(row[1]);
      if (row[0] == "Handler_read_rnd_next") counters.scanned += value;
      if (row[0] == "Sort_rows") counters.sorted += value;
      if (row[0] == "Handler_read_next" || row[0] == "Handler_read_prev") counters.entries += value;
    }
    return counters;
  }

  // A window as the server plans it and as it runs: it reads `index` from
  // its bound on (a range, or the index from its end for a window without
  // a bound), no table row it does not return, and sorts nothing.
  void ExpectIndexRange(const std::string& sql, const char* index) {
    SCOPED_TRACE(sql);
    const auto plan = ServerRows(server, "EXPLAIN " + sql);
    ASSERT_EQ(plan.size(), 1u);
    ASSERT_GE(plan[0].size(), 10u);
    EXPECT_EQ(plan[0][5], index);                                          // key
    EXPECT_NE(plan[0][3], "ALL");                                          // type
    EXPECT_EQ(plan[0][9].find("filesort"), std::string::npos) << plan[0][9];  // Extra
    const Counters before = SessionCounters();
    const long long rows = static_cast<long long>(ServerRows(server, sql).size());
    const Counters after = SessionCounters();
    EXPECT_EQ(after.scanned - before.scanned, 0);
    EXPECT_EQ(after.sorted - before.sorted, 0);
    // Each row from the next index entry, a few more where the window's
    // bound is several ranges (the members after an ENUM's or a SET's).
    EXPECT_LE(after.entries - before.entries, rows + 64) << rows << " rows";
  }

  // Browses `table` along `item` (or searches 'match' there) one way
  // through its first `windows` windows (0: to its end, counting the rows
  // read into `rows`); each SELECT sent reads `index`.
  void ExpectWindowsReadTheIndex(IGVTable* table, const wchar_t* item, const char* index, bool search,
                                 bool backward, size_t windows, int* rows = nullptr) {
    const std::vector<std::string> sent = Sent([&] {
      ASSERT_EQ(Open(table, &context), 1) << ErrorDump(table, &context);
      int moved = 0;
      if (search) {
        CAny match;
        match.__SetType(KSTYPE_DSTRW, 0);
        match.m_clIntern.SetValue(L"match", -1);
        moved = Search(table, &context, item, match, 0, backward ? 0 : 1);
      } else {
        moved = Read(table, &context, item, backward ? GV_PARSE_LAST : GV_PARSE_FIRST);
      }
      int read = 0;
      for (; moved == 1 && Outside(table, &context, item) == 0 && read < 200000 &&
             (windows == 0 || g_sentWindows == nullptr || g_sentWindows->size() < windows);
           ++read)
        moved = Read(table, &context, item, backward ? GV_PARSE_PREVIOUS : GV_PARSE_NEXT);
      if (rows != nullptr) *rows = read;
      EXPECT_EQ(moved, 1) << ErrorDump(table, &context);
      EXPECT_EQ(Close(table, &context), 1);
    });
    ASSERT_GE(sent.size(), windows);
    for (const std::string& sql : sent) ExpectIndexRange(sql, index);
  }

  CMySQLConnection* server = nullptr;
  ovhost::Context context{7, 1};
};

TEST_F(SentWindowIndexTest, EveryWindowABrowseSendsReadsItsKeysIndexRange) {
  IGVTable* wi = Table(L"wi");
  ASSERT_NE(wi, nullptr);
  const struct {
    const wchar_t* item;
    const char* index;
    bool search;  // a search of 'match', 4 rows in 5
  } keys[] = {{L"ki", "ki", false},  {L"id", "PRIMARY", false}, {L"ke", "ke", false},   {L"ks", "ks", false},
              {L"kc", "kc", false},  {L"kl", "kl", false},      {L"kd", "kd", false},   {L"k6", "k6", false},
              {L"kab", "kab", false}, {L"v", "v", true}};
  // An INET6 key is ordered by its text until it is ordered by the
  // column's own order (the differential test's flag for that): no index
  // holds that order.
  constexpr bool kInet6ByColumn = (differential::kFixed & (1u << 18)) != 0;
  for (const auto& key : keys) {
    if (std::wstring(key.item) == L"k6" && !kInet6ByColumn) continue;
    for (const bool backward : {false, true}) {
      SCOPED_TRACE(AsciiNarrow(key.item) + (backward ? " backward" : " forward"));
      ExpectWindowsReadTheIndex(wi, key.item, key.index, key.search, backward, 3);
    }
  }
}

// A table of two INT columns and the key's: a later window holds some
// 40,000 rows, which on 100,000 rows the server's cost model reads by a
// table scan and a sort unless the window names the key's index (an ENUM,
// a SET, a case-insensitive or a latin1 text key).
TEST_F(SentWindowIndexTest, TheLongWindowsOfANarrowTableReadTheKeysIndex) {
  const struct {
    const wchar_t* table;
    const wchar_t* column;
    const wchar_t* value;
  } kinds[] = {
      {L"wn_enum",
       L"ENUM('alpha','bravo','charlie','delta','echo','foxtrot','golf','hotel','india','juliet','kilo','lima',"
       L"'mike','november','oscar','papa','quebec','romeo','sierra','tango','zulu') NOT NULL",
       L"1 + seq % 21"},
      {L"wn_set", L"SET('x','b','m','q','r') NOT NULL", L"seq % 32"},
      {L"wn_ci", L"VARCHAR(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci NOT NULL",
       L"CONCAT(IF(seq % 2, '\u00c9t', 'et'), seq % 5000)"},
      {L"wn_latin1", L"VARCHAR(20) CHARACTER SET latin1 NOT NULL", L"CONCAT('\u00e9t\u00e9 ', seq % 5000)"},
  };
  for (const auto& kind : kinds) {
    ASSERT_TRUE(Run(L"CREATE TABLE " + database + L"." + kind.table +
                    L" (id INT NOT NULL PRIMARY KEY, n INT NOT NULL, k " + kind.column + L", KEY k (k)) SELECT seq AS id, "
                    L"seq * 7 AS n, " + kind.value + L" AS k FROM " + database + L".seq_1_to_100000"));
    ASSERT_TRUE(Run(L"ANALYZE TABLE " + database + L"." + kind.table));
    IGVTable* table = Table(kind.table);
    ASSERT_NE(table, nullptr);
    for (const bool backward : {false, true}) {
      SCOPED_TRACE(AsciiNarrow(kind.table) + (backward ? " backward" : " forward"));
      ExpectWindowsReadTheIndex(table, L"k", "k", false, backward, 2);
    }
  }
}

// Nullable keys whose NULLs fill several windows: every window of a browse
// through the whole table, both ways, among the NULLs and across from the
// NULLs to the lowest value, reads the key's index range (for `c IS NULL
// AND id < n` alone the server takes the key for a constant and sorts the
// window, even with the index named).
TEST_F(SentWindowIndexTest, TheWindowsAmongANullableKeysNullsReadTheKeysIndex) {
  const struct {
    const wchar_t* table;
    const wchar_t* column;  // c, nullable (but for the last)
    const wchar_t* value;   // of the rows where c is not NULL
    const wchar_t* key;     // the index k
    const wchar_t* item;    // the browse item
    uint64_t waits;         // the fault the case waits for (the differential test's flags)
    const wchar_t* none = L"NULL";  // c of the other rows
  } kinds[] = {
      {L"wu_int", L"INT NULL", L"seq % 300", L"k (c)", L"c", 0},
      {L"wu_ci", L"VARCHAR(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci NULL",
       L"CONCAT(IF(seq % 2, '\u00c9t', 'et'), seq % 300)", L"k (c)", L"c", 0},
      {L"wu_dt", L"DATETIME(6) NULL", L"'2020-01-01 00:00:00.000001' + INTERVAL (seq % 300) SECOND", L"k (c)",
       L"c", 0},
      {L"wu_i6", L"INET6 NULL", L"CONCAT('2001:db8::', HEX(seq % 300))", L"k (c)", L"c", 0},
      {L"wu_cn", L"INT NULL", L"seq % 300", L"k (c, n)", L"k", 0},
      {L"wu_enum", L"ENUM('alpha','bravo','charlie','delta','echo') NULL", L"1 + seq % 5", L"k (c)", L"c",
       differential::kNeedsMemberKeyNullWindows},
      {L"wu_set", L"SET('x','b','m','q','r') NULL", L"seq % 32", L"k (c)", L"c",
       differential::kNeedsMemberKeyNullWindows},
      {L"wu_en", L"ENUM('alpha','bravo','charlie','delta','echo') NULL", L"seq % 5 - 1", L"k (c, n)", L"k",
       differential::kNeedsMemberKeyNullWindows},
      {L"wu_ed", L"ENUM('alpha','bravo','charlie','delta','echo') NULL", L"seq % 5 - 1", L"k (c DESC)", L"c",
       differential::kNeedsMemberKeyNullWindows},
      // Not nullable: the empty set, its lowest member, where the others
      // hold NULL (the rows before it are the NULLs it cannot hold).
      {L"wu_sn", L"SET('x','b','m','q','r') NOT NULL", L"seq % 32", L"k (c)", L"c", 0, L"''"},
  };
  for (const auto& kind : kinds) {
    if ((differential::kFixed & kind.waits) != kind.waits) continue;
    // Two rows in five NULL (or `none`), the others a few hundred values.
    ASSERT_TRUE(Run(L"CREATE TABLE " + database + L"." + kind.table +
                    L" (id INT NOT NULL PRIMARY KEY, n INT NOT NULL, c " + kind.column + L", KEY " + kind.key +
                    L") SELECT seq AS id, seq * 7 AS n, IF(seq % 5 < 2, " + kind.none + L", " + kind.value +
                    L") AS c FROM " + database + L".seq_1_to_20000"));
    ASSERT_TRUE(Run(L"ANALYZE TABLE " + database + L"." + kind.table));
    // Windows of 1,500 rows: the 8,000 NULLs fill several.
    IGVTable* table = Table(kind.table, L"OV Cache Size=1500;");
    ASSERT_NE(table, nullptr);
    for (const bool backward : {false, true}) {
      SCOPED_TRACE(AsciiNarrow(kind.table) + (backward ? " backward" : " forward"));
      int rows = 0;
      ExpectWindowsReadTheIndex(table, kind.item, "k", false, backward, 0, &rows);
      EXPECT_EQ(rows, 20000);
    }
  }
}

// Keys that lead a longer index, and a table whose only key is a NOT NULL
// UNIQUE one, on 100,000 rows: a window orders by the index the browse reads
// (its further parts, then the clustered key's parts it lacks, up to the
// first NOT NULL unique set of them), so that the server reads that index's
// range; ordered by any other column it sorts every row past the bound for
// each window. Every row is read once, both ways.
TEST_F(SentWindowIndexTest, TheWindowsAlongAKeyThatLeadsALongerIndexReadThatIndex) {
  const struct {
    const wchar_t* table;
    const wchar_t* columns;  // with their keys
    const wchar_t* values;   // over seq
    const wchar_t* item;     // the browse item
    const char* index;       // the index its windows read
  } kinds[] = {
      // A primary key of two columns, 8 rows a group of its first.
      {L"wk_pk2",
       L"a INT NOT NULL, b INT NOT NULL, n INT NOT NULL, c VARCHAR(20) NOT NULL, PRIMARY KEY (a, b)",
       L"seq DIV 8 AS a, seq % 8 AS b, seq * 7 AS n, CONCAT('c', seq % 977) AS c", L"a", "PRIMARY"},
      // Its second part sorted descending.
      {L"wk_pk2d", L"a INT NOT NULL, b INT NOT NULL, n INT NOT NULL, PRIMARY KEY (a, b DESC)",
       L"seq DIV 8 AS a, seq % 8 AS b, seq * 7 AS n", L"a", "PRIMARY"},
      // A column that leads a UNIQUE key of two, beside a primary key.
      {L"wk_ua",
       L"id INT NOT NULL PRIMARY KEY, n INT NOT NULL, a INT NOT NULL, b INT NOT NULL, UNIQUE KEY ab (a, b)",
       L"seq AS id, seq * 7 AS n, seq DIV 8 AS a, (seq * 5) % 8 AS b", L"a", "ab"},
      // A column that leads a key of duplicates of two.
      {L"wk_ka",
       L"id INT NOT NULL PRIMARY KEY, n INT NOT NULL, a INT NOT NULL, b INT NOT NULL, KEY kab (a, b)",
       L"seq AS id, seq * 7 AS n, seq DIV 20 AS a, seq % 3 AS b", L"a", "kab"},
      // No primary key: a NOT NULL UNIQUE key is the table's, and a key of
      // duplicates holds it after its column.
      {L"wk_u", L"u INT NOT NULL, n INT NOT NULL, k INT NOT NULL, UNIQUE KEY u (u), KEY k (k)",
       L"100000 - seq AS u, seq * 7 AS n, seq % 5000 AS k", L"u", "u"},
      {L"wk_u", nullptr, nullptr, L"k", "k"},
  };
  IGVTable* table = nullptr;
  for (const auto& kind : kinds) {
    // (A case without columns browses the table of the case before.)
    if (kind.columns != nullptr) {
      ASSERT_TRUE(Run(L"CREATE TABLE " + database + L"." + kind.table + L" (" + kind.columns + L") SELECT " +
                      kind.values + L" FROM " + database + L".seq_1_to_100000"));
      ASSERT_TRUE(Run(L"ANALYZE TABLE " + database + L"." + kind.table));
      table = Table(kind.table);
    }
    ASSERT_NE(table, nullptr);
    for (const bool backward : {false, true}) {
      SCOPED_TRACE(AsciiNarrow(kind.table) + " along " + AsciiNarrow(kind.item) +
                   (backward ? " backward" : " forward"));
      int rows = 0;
      ExpectWindowsReadTheIndex(table, kind.item, kind.index, false, backward, 0, &rows);
      EXPECT_EQ(rows, 100000);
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
