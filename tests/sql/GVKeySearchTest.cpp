// Key searches on a composite key, filters and positions, against a table
// whose rows are known. The continuation conditions are checked as text and
// by walking the table with them on the server: from every row, forward and
// backward, repeatedly taking the first row of (condition, key order,
// LIMIT 1) must visit every following row exactly once, in key order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/ClientLibraryEntries.h"
#include "driver/GvDriver.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "hostvalues/datetime.h"
#include "hostvalues/monetaire.h"
#include "mariadb/ConditionText.h"
#include "mariadb/MySQLFixture.h"
#include "mariadb/ServerRows.h"
#include "mariadb/StartedComponent.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVItemDescription.h"
#include "model/GVRecord.h"
#include "runtime/XYString.h"
#include "sql/GVCommand.h"
#include "sql/GVExpression.h"
#include "sql/GVFilter.h"
#include "sql/GVFilterSave.h"
#include "sql/GVParameter.h"
#include "sql/GVPosition.h"
#include "sql/GVRecherche.h"
#include "sql/GVUserSearch.h"

namespace {

using Cell = std::optional<std::string>;  // nullopt: NULL

struct Row {
  int id;
  std::optional<int> k1;
  std::optional<std::string> k2;
  std::optional<int> k3;
};

// The known rows: NULLs, zeros and empty texts in every component, a text
// with a quote and LIKE characters.
const Row kRows[] = {
    {1, std::nullopt, std::nullopt, std::nullopt},
    {2, std::nullopt, "a", 1},
    {3, 1, std::nullopt, 5},
    {4, 1, "a", std::nullopt},
    {5, 1, "a", 0},
    {6, 1, "a", 3},
    {7, 1, "b", 1},
    {8, 1, "b", std::nullopt},
    {9, 2, "a", 1},
    {10, 2, "", 1},
    {11, std::nullopt, std::nullopt, 7},
    {12, 3, "c'%_", std::nullopt},
    {13, 0, "", 0},
    {14, -4, "z", -1},
    {15, 0, std::nullopt, 2},
};

// Rows of a table with a second composite unique key on (k1, k2): unique
// where both are set, repeated where one is NULL.
const Row kPairRows[] = {
    {1, 1, std::nullopt, 5},
    {2, 1, std::nullopt, 6},
    {3, 1, "a", 1},
    {4, 1, "b", std::nullopt},
    {5, 2, std::nullopt, std::nullopt},
    {6, 2, std::nullopt, 1},
    {7, std::nullopt, "a", 1},
    {8, std::nullopt, "a", 2},
    {9, std::nullopt, std::nullopt, 1},
};

std::string Literal(const std::optional<std::string>& text) {
  if (!text) return "NULL";
  std::string out = "'";
  for (char c : *text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}
std::string Literal(const std::optional<int>& value) { return value ? std::to_string(*value) : "NULL"; }

std::string Ascii(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += static_cast<char>(c);
  return out;
}

class GVKeySearchTest : public MySQLFixture {
 protected:
  void SetUp() override {
    StartComponent();
    MySQLFixture::SetUp();
    database = UniqueName(L"ov_key_");
    ASSERT_TRUE(Run(L"CREATE DATABASE " + database));
    ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                    L".W (id INT NOT NULL, k1 INT NULL, k2 VARCHAR(10) NULL, k3 INT NULL, d DATE NULL, "
                    L"t VARCHAR(20) NULL, UNIQUE KEY (k1, k2, k3))"));
    ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                    L".W2 (id INT NOT NULL, k1 INT NULL, k2 VARCHAR(10) NULL, k3 INT NULL, d DATE NULL, "
                    L"t VARCHAR(20) NULL, UNIQUE KEY (k1, k2, k3), UNIQUE KEY (k1, k2))"));
    auto insert = [](const std::string& table, const Row* begin, const Row* end) {
      std::string sql = "INSERT INTO " + table + " (id, k1, k2, k3, t) VALUES ";
      for (const Row* row = begin; row != end; ++row) {
        sql += (row == begin ? "(" : ",(") + std::to_string(row->id) + "," + Literal(row->k1) + "," +
               Literal(row->k2) + "," + Literal(row->k3) + ",'t" + std::to_string(row->id % 4) + "')";
      }
      return sql;
    };
    ovhost::ConnectionDescription& host = Describe(false);
    host.defaultDatabase = database;
    connection = &Connection(host);
    ASSERT_TRUE(connection->bOpen(&error)) << Dump();
    ASSERT_TRUE(Query(insert("W", std::begin(kRows), std::end(kRows))).empty());
    ASSERT_TRUE(Query(insert("W2", std::begin(kPairRows), std::end(kPairRows))).empty());
    ASSERT_TRUE(Query("UPDATE W SET d = '2023-05-17' WHERE id < 5").empty());
    ASSERT_TRUE(Query("UPDATE W SET d = '2024-01-01' WHERE id = 5").empty());
  }
  void TearDown() override {
    for (CInterf* object : held) object->nRelease();
    for (CGVRecord* r : records) r->nRelease();
    for (CGVDataSourceDescription* d : descriptions) d->nRelease();
    if (connection != nullptr) connection->bClose(nullptr);
    Run(L"DROP DATABASE IF EXISTS " + database);
    MySQLFixture::TearDown();
    EndComponent();
  }

  // A record of the table with the composite unique key K on (k1, k2, k3),
  // each component ascending or descending.
  // With `pairKey`, a second composite unique key K2 on (k1, k2).
  CGVRecord* MakeRecord(std::array<bool, 3> descending, bool pairKey = false) {
    CGVDataSourceDescription* description = driver->pclAllocDataSourceDescription(connection, &error);
    EXPECT_NE(description, nullptr);
    description->AddRef();
    descriptions.push_back(description);
    EXPECT_TRUE(description->bAddItem(L"id", L"W", L"id", 1, 4, GV_IT_I4, -1, -1, 0, 0, 0));
    EXPECT_TRUE(description->bAddItem(L"k1", L"W", L"k1", 1, 4, GV_IT_I4, -1, -1, 0, 0, 0));
    EXPECT_TRUE(description->bAddItem(L"k2", L"W", L"k2", 1, 11, GV_IT_TEXTE, -1, -1, 0, 0, 0));
    EXPECT_TRUE(description->bAddItem(L"k3", L"W", L"k3", 1, 4, GV_IT_I4, -1, -1, 0, 0, 0));
    EXPECT_TRUE(description->bAddItem(L"d", L"W", L"d", 1, 9, GV_IT_DATE8, -1, -1, 0, 0, 0));
    EXPECT_TRUE(description->bAddItem(L"t", L"W", L"t", 1, 21, GV_IT_TEXTE, -1, -1, GV_KEY_DUPLICATES, 0, 0));
    EXPECT_TRUE(description->bAddItem(L"K", L"W", L"K", 1, 0, GV_IT_BINAIRE, -1, -1,
                                      GV_KEY_COMPOSED | GV_KEY_UNIQUE, 0, 0));
    // A composite key's size grows with its components.
    CGVItemDescription* key = description->pclGetItem(6);
    for (const wchar_t* part : {L"k1", L"k2", L"k3"}) EXPECT_TRUE(description->_bAddItemComponent(key, part));
    EXPECT_EQ(key->nGetItemSize(), 18);
    for (int n = 0; n < 3; ++n) key->SetComponentSensTri(n + 1, descending[n] ? 1 : 0);
    if (pairKey) {
      EXPECT_TRUE(description->bAddItem(L"K2", L"W", L"K2", 1, 0, GV_IT_BINAIRE, -1, -1,
                                        GV_KEY_COMPOSED | GV_KEY_UNIQUE, 0, 0));
      CGVItemDescription* pair = description->pclGetItem(7);
      for (const wchar_t* part : {L"k1", L"k2"}) EXPECT_TRUE(description->_bAddItemComponent(pair, part));
      for (int n = 0; n < 2; ++n) pair->SetComponentSensTri(n + 1, descending[n] ? 1 : 0);
    }
    description->pclGetItem(0)->SetNullable(false);
    description->UpdateRecordSize();
    CGVRecord* record = new CGVRecord(&error, nullptr);
    record->AddRef();
    records.push_back(record);
    EXPECT_TRUE(record->bInitRecord(description, description, connection)) << Dump();
    return record;
  }
  // A record of W on a description `describe` gives its items; both held by
  // the test. Null when the description or the record could not be made.
  CGVRecord* DescribedRecord(const std::function<void(CGVDataSourceDescription*)>& describe) {
    CGVDataSourceDescription* description = driver->pclAllocDataSourceDescription(connection, &error);
    EXPECT_NE(description, nullptr);
    if (description == nullptr) return nullptr;
    description->AddRef();
    descriptions.push_back(description);
    describe(description);
    if (::testing::Test::HasFatalFailure()) return nullptr;
    description->UpdateRecordSize();
    CGVRecord* record = new CGVRecord(&error, nullptr);
    record->AddRef();
    records.push_back(record);
    if (!record->bInitRecord(description, description, connection)) {
      ADD_FAILURE() << Dump();
      return nullptr;
    }
    return record;
  }
  static IGVItemDescription* Item(CGVRecord* record, const wchar_t* name) {
    return record->pclGetColumnNoRef(name)->piGetItemNoRef();
  }

  // The row's values become the record's current values.
  static void Load(CGVRecord* record, const Row& row) {
    auto setInt = [&](const wchar_t* name, const std::optional<int>& value) {
      CGVColumn* column = record->pclGetColumnNoRef(name);
      if (!value) {
        EXPECT_TRUE(column->bSetValueNULL());
        return;
      }
      CAny any;
      any.SetI4(*value);
      EXPECT_TRUE(column->bSetValue(&any, 0));
    };
    setInt(L"id", row.id);
    setInt(L"k1", row.k1);
    setInt(L"k3", row.k3);
    CGVColumn* k2 = record->pclGetColumnNoRef(L"k2");
    if (!row.k2) {
      EXPECT_TRUE(k2->bSetValueNULL());
    } else {
      CAny any = Text(std::wstring(row.k2->begin(), row.k2->end()));
      EXPECT_TRUE(k2->bSetValue(&any, 0));
    }
  }
  static CAny Text(const std::wstring& text) {
    CAny any;
    any.__SetType(KSTYPE_DSTRW, 0);
    CXYString<wchar_t> value(text.c_str());
    any.m_clIntern.SetValue(&value);
    return any;
  }
  static CAny Int(int value) {
    CAny any;
    any.SetI4(value);
    return any;
  }

  // Runs SQL on the test connection; the rows, each column "<NULL>" for a
  // NULL. A refused statement fails the test.
  std::vector<std::vector<std::string>> Query(const std::string& sql) { return ServerRows(connection, sql); }
  std::vector<int> Ids(const std::string& sql) {
    std::vector<int> ids;
    for (const auto& row : Query(sql)) ids.push_back(std::stoi(row[0]));
    return ids;
  }

  CGVCommand* NewCommand() {
    CGVCommand* command = driver->pclAllocCommand(&error, connection);
    command->AddRef();
    held.push_back(command);
    return command;
  }
  template <typename T>
  T* Keep(T* object) {
    object->AddRef();
    held.push_back(object);
    return object;
  }
  // The search's current condition with its values as literals.
  std::string Condition(CGVRecherche* search, CGVRecord* record, CGVFilter* filter = nullptr,
                        std::wstring* marked = nullptr) {
    CGVCommand* command = NewCommand();
    EXPECT_TRUE(search->bGetSQL(command, filter, record)) << Dump();
    if (marked != nullptr) *marked = TextWithMarks(command);
    const wchar_t* formatted = command->pszGetFormatedSQL(GV_PARAMCONV_ALL);
    EXPECT_NE(formatted, nullptr);
    return formatted != nullptr ? Ascii(formatted) : std::string("0=1");
  }
  // The search's current condition as its formatted text (wide, whole), and
  // as written with ? marks.
  std::wstring WideCondition(CGVRecherche* search, CGVRecord* record) {
    CGVCommand* command = NewCommand();
    EXPECT_TRUE(search->bGetSQL(command, nullptr, record)) << Dump();
    const wchar_t* formatted = command->pszGetFormatedSQL(GV_PARAMCONV_ALL);
    return (formatted != nullptr ? std::wstring(formatted) : std::wstring(L"(none)")) + L" | " +
           TextWithMarks(command);
  }
  // Every state of a search: its state, direction, found state and options,
  // then its conditions, read from a clone that goes through them (the
  // search itself stays as it is).
  std::vector<std::wstring> States(CGVRecherche* search, CGVRecord* record) {
    CGVRecherche* probe = search->pclClone();
    probe->AddRef();
    std::vector<std::wstring> out;
    out.push_back(std::to_wstring(probe->eGetState()) + L" " + std::to_wstring(probe->nGetDirection()) +
                  L" " + std::to_wstring(probe->bZTrouve()) + L" " + std::to_wstring(probe->nGetOptions()));
    for (int step = 0; step < 4; ++step) {
      out.push_back(WideCondition(probe, record));
      probe->bSetContinueParcours(step / 2);
    }
    probe->nRelease();
    return out;
  }
  // The ids of the rows of W that the search (with the filter) selects,
  // in id order; `marked` its condition with ? for each parameter.
  std::vector<int> Selected(CGVRecherche* search, CGVRecord* record, CGVFilter* filter,
                            std::wstring* marked) {
    return Ids("SELECT id FROM W WHERE " + Condition(search, record, filter, marked) + " ORDER BY id");
  }
  // The server accepts the condition (with ? placeholders) in a WHERE.
  void Prepares(const std::wstring& condition) {
    std::string sql = "SELECT * FROM W WHERE " + Ascii(condition);
    std::string quoted;
    for (char c : sql) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    Query("PREPARE ov_s FROM '" + quoted + "'");
    Query("DEALLOCATE PREPARE ov_s");
  }

  static std::string OrderBy(std::array<bool, 3> descending, bool backward) {
    std::string out = " ORDER BY ";
    const char* names[] = {"k1", "k2", "k3"};
    for (int i = 0; i < 3; ++i) {
      out += std::string(i ? ", " : "") + names[i] + (descending[i] != backward ? " DESC" : "");
    }
    return out;
  }
  // The known row of the walked table.
  const Row& RowOf(int id) {
    const Row* begin = table == "W" ? std::begin(kRows) : std::begin(kPairRows);
    const Row* end = table == "W" ? std::end(kRows) : std::end(kPairRows);
    for (const Row* row = begin; row != end; ++row)
      if (row->id == id) return *row;
    ADD_FAILURE() << "no row " << id;
    return *begin;
  }

  // Walks from every row of the ordered table, forward and backward, with
  // the search's continuation conditions; each walk must visit the rows
  // after (before) the start exactly once, in key order. `setup` sets the
  // search on the record's current row.
  template <typename Setup>
  void WalkEveryRow(CGVRecord* record, std::array<bool, 3> descending, CGVFilter* filter,
                    const std::string& where, Setup setup) {
    const std::vector<int> order = Ids("SELECT id FROM " + table + where + OrderBy(descending, false));
    ASSERT_FALSE(order.empty());
    for (size_t start = 0; start < order.size(); ++start) {
      for (int direction = 0; direction < 2; ++direction) {
        std::vector<int> visited{order[start]};
        int current = order[start];
        for (size_t step = 0; step <= order.size(); ++step) {
          Load(record, RowOf(current));
          CGVRecherche* search = Keep(new CGVRecherche(&error, connection));
          setup(search);
          if (step == 0) {
            // The match selects the row itself.
            EXPECT_EQ(Ids("SELECT id FROM " + table + " WHERE " + Condition(search, record, filter)),
                      std::vector<int>{current})
                << "match of row " << current;
          }
          if (direction == 1)
            search->bSetContinueParcours(1);  // from the match to the rows before
          else
            search->bSetContinueParcours(0);
          const std::string condition = Condition(search, record, filter);
          const std::vector<int> next = Ids("SELECT id FROM " + table + " WHERE " + condition +
                                            OrderBy(descending, direction == 1) + " LIMIT 1");
          if (next.empty()) break;
          visited.push_back(next[0]);
          current = next[0];
        }
        std::vector<int> expected;
        if (direction == 0) {
          expected.assign(order.begin() + static_cast<long>(start), order.end());
        } else {
          expected.assign(order.rend() - static_cast<long>(start) - 1, order.rend());
        }
        EXPECT_EQ(visited, expected) << (direction ? "backward" : "forward") << " from row " << order[start]
                                     << " with key directions " << descending[0] << descending[1]
                                     << descending[2];
      }
    }
  }

  // A value's data bytes in hexadecimal.
  static std::string Bytes(const CAny& value) {
    const void* address = nullptr;
    size_t size = 0;
    value.m_clIntern.nGetDataAdr(&address);
    value.m_clIntern.nGetUtilDataSize(&size);
    std::string hex;
    for (size_t i = 0; address != nullptr && i < size; ++i) {
      char pair[3];
      std::snprintf(pair, sizeof(pair), "%02x", static_cast<const unsigned char*>(address)[i]);
      hex += pair;
    }
    return hex;
  }
  // The host's key buffer of (k1, k2, k3); `upto` bytes of it.
  static CAny KeyBuffer(int k1, const std::string& k2, int k3, size_t upto = 18) {
    unsigned char bytes[18] = {};
    std::memcpy(bytes, &k1, 4);
    std::memcpy(bytes + 4, k2.data(), std::min<size_t>(k2.size(), 10));
    std::memcpy(bytes + 14, &k3, 4);
    CAny any;
    any.SetBIN(bytes, static_cast<int>(std::min<size_t>(upto, 18)));
    return any;
  }

  std::wstring database;
  std::string table = "W";  // the table the walks read
  CMySQLConnection* connection = nullptr;
  std::vector<CGVDataSourceDescription*> descriptions;
  std::vector<CGVRecord*> records;
  std::vector<CInterf*> held;
};

const std::array<bool, 3> kDirections[] = {{false, false, false}, {false, true, false}, {true, false, true}};

TEST_F(GVKeySearchTest, RecordSearchesPageThroughEveryRowInKeyOrder) {
  for (const auto& descending : kDirections) {
    CGVRecord* record = MakeRecord(descending);
    WalkEveryRow(record, descending, nullptr, "", [&](CGVRecherche* search) {
      ASSERT_TRUE(search->bRechercheEnreg(record, Item(record, L"K"), 0, 0, nullptr));
      ASSERT_EQ(search->eGetState(), CGVRecherche::STATE_ACTIVE);
    });
  }
}

TEST_F(GVKeySearchTest, FilteredRecordSearchesPageThroughTheFilteredRows) {
  for (const auto& descending : kDirections) {
    CGVRecord* record = MakeRecord(descending);
    CGVFilter* filter = Keep(new CGVFilter(&error, connection));
    CAny one = Int(1), two = Int(2);
    ASSERT_TRUE(filter->bSetFilter(record, Item(record, L"k1"), &one, 1, &two, 1, nullptr, 0));
    filter->ActivateFilter(1);
    WalkEveryRow(record, descending, filter, " WHERE k1 BETWEEN 1 AND 2", [&](CGVRecherche* search) {
      ASSERT_TRUE(search->bRechercheEnreg(record, Item(record, L"K"), 0, 0, nullptr));
    });
  }
}

// With a shorter composite unique key (k1, k2), the continuation stops at
// k2 only where (k1, k2) cannot repeat: where neither is NULL.
TEST_F(GVKeySearchTest, AShorterUniqueKeyEndsTheContinuationOnlyWithoutNulls) {
  table = "W2";
  for (const auto& descending : kDirections) {
    CGVRecord* record = MakeRecord(descending, true);
    WalkEveryRow(record, descending, nullptr, "", [&](CGVRecherche* search) {
      ASSERT_TRUE(search->bRechercheEnreg(record, Item(record, L"K"), 0, 0, nullptr));
    });
  }
  CGVRecord* record = MakeRecord({false, false, false}, true);
  Load(record, RowOf(3));  // (1, 'a', 1): (k1, k2) is unique
  CGVRecherche* search = Keep(new CGVRecherche(&error, connection));
  ASSERT_TRUE(search->bRechercheEnreg(record, Item(record, L"K"), 0, 0, nullptr));
  search->bSetContinueParcours(0);
  std::wstring text;
  Condition(search, record, nullptr, &text);
  EXPECT_EQ(text, L"`k1`>? OR `k1`=? AND `k2`>?");
  Prepares(text);
}

TEST_F(GVKeySearchTest, CompositeContinuationTreesAsText) {
  struct Case {
    std::array<bool, 3> descending;
    const wchar_t* match;
    const wchar_t* after;
    const wchar_t* before;
  } const cases[] = {
      {{false, false, false},
       L"`k1`=? AND (`k2`=? AND `k3`=?)",
       L"`k1`>? OR `k1`=? AND (`k2`>? OR `k2`=? AND `k3`>?)",
       L"(`k1`<? OR `k1` IS NULL) OR `k1`=? AND ((`k2`<? OR `k2` IS NULL) OR `k2`=? AND (`k3`<? OR `k3` IS "
       L"NULL))"},
      {{false, true, false},
       L"`k1`=? AND (`k2`=? AND `k3`=?)",
       L"`k1`>? OR `k1`=? AND ((`k2`<? OR `k2` IS NULL) OR `k2`=? AND `k3`>?)",
       L"(`k1`<? OR `k1` IS NULL) OR `k1`=? AND (`k2`>? OR `k2`=? AND (`k3`<? OR `k3` IS NULL))"},
  };
  for (const Case& c : cases) {
    CGVRecord* record = MakeRecord(c.descending);
    Load(record, RowOf(7));  // (1, 'b', 1)
    CGVRecherche* search = Keep(new CGVRecherche(&error, connection));
    const CAny key = KeyBuffer(1, "b", 1);
    ASSERT_TRUE(search->bSetRecherche(record, Item(record, L"K"), &key, 0, 1, 0));
    std::wstring text;
    Condition(search, record, nullptr, &text);
    EXPECT_EQ(text, c.match);
    Prepares(text);
    search->bSetContinueParcours(0);
    Condition(search, record, nullptr, &text);
    EXPECT_EQ(text, c.after);
    Prepares(text);
    search->bSetContinueParcours(1);
    search->bSetContinueParcours(1);
    Condition(search, record, nullptr, &text);
    EXPECT_EQ(text, c.before);
    Prepares(text);
  }

  // A NULL component: equal is IS NULL, after it every value, before it
  // no row, written (`k2`<NULL) beside its NULLs' rows so that the server
  // reads them in the index's order rather than taking the component for
  // a constant and sorting.
  CGVRecord* record = MakeRecord({false, false, false});
  Load(record, RowOf(3));  // (1, NULL, 5)
  CGVRecherche* search = Keep(new CGVRecherche(&error, connection));
  ASSERT_TRUE(search->bRechercheEnreg(record, Item(record, L"K"), 0, 0, nullptr));
  std::wstring text;
  Condition(search, record, nullptr, &text);
  EXPECT_EQ(text, L"`k1`=? AND (`k2` IS NULL AND `k3`=?)");
  search->bSetContinueParcours(0);
  Condition(search, record, nullptr, &text);
  EXPECT_EQ(text, L"`k1`>? OR `k1`=? AND (`k2` IS NOT NULL OR `k2` IS NULL AND `k3`>?)");
  Prepares(text);
  search->bSetContinueParcours(1);
  search->bSetContinueParcours(1);
  Condition(search, record, nullptr, &text);
  EXPECT_EQ(text,
            L"(`k1`<? OR `k1` IS NULL) OR `k1`=? AND (`k2`<NULL OR `k2` IS NULL AND (`k3`<? OR `k3` IS NULL))");
  Prepares(text);
}

TEST_F(GVKeySearchTest, KeyBuffersSplitIntoComponents) {
  CGVRecord* record = MakeRecord({false, false, false});
  struct Case {
    CAny value;
    int exact;
    const wchar_t* match;
    std::vector<int> rows;
    const wchar_t* last;  // the last component the buffer gives (none: null)
  } const cases[] = {
      {KeyBuffer(1, "a", 3), 1, L"`k1`=? AND (`k2`=? AND `k3`=?)", {6}, L"k3"},
      // A generic search that stops inside k2 is a prefix of k2.
      {KeyBuffer(1, "a", 0, 5), 0, L"`k1`=? AND `k2` LIKE ?", {4, 5, 6}, L"k2"},
      {KeyBuffer(1, "", 0, 4), 0, L"`k1`=?", {3, 4, 5, 6, 7, 8}, L"k1"},
      // An exact search that stops inside k2: k3 is NULL.
      {KeyBuffer(1, "a", 0, 5), 1, L"`k1`=? AND (`k2`=? AND `k3` IS NULL)", {4}, L"k2"},
      // The LIKE characters of a prefix are escaped.
      {KeyBuffer(3, "c'%", 0, 7), 0, L"`k1`=? AND `k2` LIKE ?", {12}, L"k2"},
      // A buffer that stops inside k1 gives no component.
      {KeyBuffer(1, "", 0, 2), 0, nullptr, {}, nullptr},
  };
  CGVColumn* key = record->pclGetColumnNoRef(L"K");
  for (const Case& c : cases) {
    CGVColumn* last = CGVRecherche::pclGetPrefixColumn(key, c.value);
    EXPECT_EQ(last != nullptr ? std::wstring(last->pszGetName()) : L"(none)", c.last != nullptr ? c.last : L"(none)");
    if (c.match == nullptr) continue;
    CGVRecherche* search = Keep(new CGVRecherche(&error, connection));
    ASSERT_TRUE(search->bSetRecherche(record, Item(record, L"K"), &c.value, 0, c.exact, 0));
    std::wstring text;
    const std::string condition = Condition(search, record, nullptr, &text);
    EXPECT_EQ(text, c.match);
    std::vector<int> rows = Ids("SELECT id FROM W WHERE " + condition + " ORDER BY id");
    EXPECT_EQ(rows, c.rows) << condition;
  }
  // A column of its own is its prefix's column, whatever the value.
  CGVColumn* k1 = record->pclGetColumnNoRef(L"k1");
  EXPECT_EQ(CGVRecherche::pclGetPrefixColumn(k1, KeyBuffer(1, "a", 3)), k1);
}

// The record's own composite value is the host's key buffer: searching for
// it finds the row again.
TEST_F(GVKeySearchTest, TheRecordsCompositeValueFindsItsRow) {
  CGVRecord* record = MakeRecord({false, true, false});
  CGVColumn* key = record->pclGetColumnNoRef(L"K");
  for (const Row& row : kRows) {
    if (!row.k1 || !row.k2 || !row.k3) continue;
    Load(record, row);
    CAny value;
    ASSERT_TRUE(key->bGetCurrentValue(&value, 0));
    EXPECT_EQ(Bytes(value), Bytes(KeyBuffer(*row.k1, *row.k2, *row.k3))) << "row " << row.id;
    CGVRecherche* search = Keep(new CGVRecherche(&error, connection));
    ASSERT_TRUE(search->bSetRecherche(record, Item(record, L"K"), &value, 0, 1, 0));
    EXPECT_EQ(Ids("SELECT id FROM W WHERE " + Condition(search, record)), std::vector<int>{row.id});
  }
}

// A range on a composite key: a bound that stops inside a component
// compares the components it has; a maximum component opens the range on
// it.
TEST_F(GVKeySearchTest, CompositeBounds) {
  CGVRecord* record = MakeRecord({false, false, false});
  CAny lower = KeyBuffer(1, "a", 0, 5);
  unsigned char top[5] = {1, 0, 0, 0, 0xFF};
  CAny upper;
  upper.SetBIN(top, 5);
  CGVFilter* filter = Keep(new CGVFilter(&error, connection));
  ASSERT_TRUE(filter->bSetFilter(record, Item(record, L"K"), &lower, 1, &upper, 1, nullptr, 0));
  filter->ActivateFilter(1);
  std::wstring text;
  EXPECT_EQ(Selected(Keep(new CGVRecherche(&error, connection)), record, filter, &text),
            (std::vector<int>{4, 5, 6, 7, 8}));
  EXPECT_EQ(text, L"(`k1`>? OR `k1`=? AND `k2`>=?) AND `k1`<=?");

  // A last component ending with the high filler is a prefix: up to every
  // k2 that begins with "a".
  unsigned char prefix[6] = {1, 0, 0, 0, 'a', 0xFF};
  CAny filled;
  filled.SetBIN(prefix, 6);
  CGVFilter* upTo = Keep(new CGVFilter(&error, connection));
  ASSERT_TRUE(upTo->bSetFilter(record, Item(record, L"K"), nullptr, 0, &filled, 1, nullptr, 0));
  upTo->ActivateFilter(1);
  EXPECT_EQ(Selected(Keep(new CGVRecherche(&error, connection)), record, upTo, &text),
            (std::vector<int>{4, 5, 6, 13, 14, 15}));
  EXPECT_EQ(text, L"`k1`<? OR `k1`=? AND (`k2`<? OR `k2` LIKE ?)");
}

TEST_F(GVKeySearchTest, BoundsAndExtremes) {
  struct Case {
    CAny value;
    int expected;
  };
  CAny minimum = Int(0), maximum = Int(0);
  CGVRecherche::s_SetAnyToMin(&minimum);
  CGVRecherche::s_SetAnyToMax(&maximum);
  int value = 0;
  ASSERT_EQ(minimum.nGetINT(&value), 0);
  EXPECT_EQ(value, INT32_MIN);
  ASSERT_EQ(maximum.nGetINT(&value), 0);
  EXPECT_EQ(value, INT32_MAX);
  CAny flag;
  flag.SetBOOL(1);
  CAny date;
  date.SetDATEA("30001231");
  CAny null = Int(5);
  null.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  // A currency is signed: its zero is no extreme, its smallest is below it.
  auto amount = [](const wchar_t* text) {
    CMoney money{};
    pstChaineVersMonetaire(&money, text);
    CAny any;
    any.SetCY(money);
    return any;
  };
  CAny smallest = amount(L"1");
  CGVRecherche::s_SetAnyToMin(&smallest);
  // A date-time is an extreme only at its type's ends, whatever it held.
  CAny moment, earliest, latest;
  CDateTime when;
  when.Set(2024, 5, 1, 10, 0, 1, 0);
  moment.SetDATETIME(when);
  earliest = moment;
  CGVRecherche::s_SetAnyToMin(&earliest);
  latest = moment;
  CGVRecherche::s_SetAnyToMax(&latest);
  const Case cases[] = {{minimum, 1},   {maximum, 2},         {Int(7), 0},   {flag, 2},
                        {date, 2},      {null, 0},            {Text(L"x"), 0}, {amount(L"0"), 0},
                        {smallest, 1},  {amount(L"-1.5"), 0}, {moment, 0},   {earliest, 1},
                        {latest, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(CGVRecherche::eCheckValue(&c.value), c.expected) << c.value.nGetTypeCode();

  // A bound at its type's extreme leaves that side open.
  CGVRecord* record = MakeRecord({false, false, false});
  CGVFilter* filter = Keep(new CGVFilter(&error, connection));
  ASSERT_TRUE(filter->bSetFilter(record, Item(record, L"k3"), &minimum, 1, &maximum, 1, nullptr, 0));
  EXPECT_EQ(filter->pclGetCurrentNoRef(), nullptr);
  ASSERT_TRUE(filter->bSetFilter(record, Item(record, L"k3"), &minimum, 1, &null, 1, nullptr, 0));
}

TEST_F(GVKeySearchTest, FiltersWriteTheirRanges) {
  CGVRecord* record = MakeRecord({false, false, false});
  CAny one = Int(1), three = Int(3);
  struct Case {
    const wchar_t* item;
    const CAny* min;
    int minIncluded;
    const CAny* max;
    int maxIncluded;
    const wchar_t* text;  // null: no tree
    std::vector<int> rows;
  };
  CAny empty = Text(L"");
  CAny b = Text(L"b");
  const Case cases[] = {
      {L"k1", &one, 1, &one, 1, L"`k1`=?", {3, 4, 5, 6, 7, 8}},
      {L"k1", &one, 0, &three, 1, L"`k1`>? AND `k1`<=?", {9, 10, 12}},
      {L"k1", &one, 1, nullptr, 0, L"`k1`>=?", {3, 4, 5, 6, 7, 8, 9, 10, 12}},
      {L"k1", nullptr, 0, &one, 0, L"`k1`<?", {13, 14, 15}},
      {L"k2", &empty, 1, nullptr, 0, nullptr, {}},
      {L"k2", &empty, 1, &b, 0, L"`k2`<?", {2, 4, 5, 6, 9, 10, 13}},
  };
  for (const Case& c : cases) {
    CGVFilter* filter = Keep(new CGVFilter(&error, connection));
    ASSERT_TRUE(filter->bSetFilter(record, Item(record, c.item), c.min, c.minIncluded, c.max, c.maxIncluded,
                                   nullptr, 0));
    if (c.text == nullptr) {
      EXPECT_EQ(filter->pclGetCurrentNoRef(), nullptr);
      continue;
    }
    filter->ActivateFilter(1);
    std::wstring text;
    EXPECT_EQ(Selected(Keep(new CGVRecherche(&error, connection)), record, filter, &text), c.rows);
    EXPECT_EQ(text, c.text);
  }

  // A descending item: the values are exchanged, the flags keep their
  // places.
  CGVDataSourceDescription* description = descriptions.back();
  description->pclGetItem(1)->SetSensTri(1);
  CGVFilter* filter = Keep(new CGVFilter(&error, connection));
  ASSERT_TRUE(filter->bSetFilter(record, Item(record, L"k1"), &three, 0, &one, 1, nullptr, 0));
  filter->ActivateFilter(1);
  std::wstring text;
  EXPECT_EQ(Selected(Keep(new CGVRecherche(&error, connection)), record, filter, &text),
            (std::vector<int>{9, 10, 12}));
  EXPECT_EQ(text, L"`k1`>? AND `k1`<=?");

  // Deactivated, the filter restricts nothing; activated again, it
  // restricts as it was set.
  filter->ActivateFilter(0);
  Condition(Keep(new CGVRecherche(&error, connection)), record, filter, &text);
  EXPECT_EQ(text, L"");
  filter->ActivateFilter(1);
  Condition(Keep(new CGVRecherche(&error, connection)), record, filter, &text);
  EXPECT_EQ(text, L"`k1`>? AND `k1`<=?");
}

TEST_F(GVKeySearchTest, FiltersCombineWithSearches) {
  CGVRecord* record = MakeRecord({false, false, false});
  CGVFilter* filter = Keep(new CGVFilter(&error, connection));
  CAny one = Int(1);
  ASSERT_TRUE(filter->bSetFilter(record, Item(record, L"k1"), &one, 1, &one, 1, nullptr, 0));
  filter->ActivateFilter(1);
  CGVRecherche* search = Keep(new CGVRecherche(&error, connection));
  CAny a = Text(L"a");
  ASSERT_TRUE(search->bSetRecherche(record, Item(record, L"k2"), &a, 0, 0, 0));
  std::wstring text;
  std::string condition = Condition(search, record, filter, &text);
  EXPECT_EQ(text, L"`k1`=? AND `k2` LIKE ?");
  EXPECT_EQ(Ids("SELECT id FROM W WHERE " + condition + " ORDER BY id"), (std::vector<int>{4, 5, 6}));
  search->bSetContinueParcours(0);
  condition = Condition(search, record, filter, &text);
  EXPECT_EQ(text, L"`k1`=? AND ( NOT (`k2` LIKE ?) AND `k2`>?)");
  EXPECT_EQ(Ids("SELECT id FROM W WHERE " + condition + " ORDER BY id"), (std::vector<int>{7, 8}));
  // The filter's NULL selection reaches the command.
  CGVCommand* command = NewCommand();
  ASSERT_TRUE(search->bGetSQL(command, filter, record));
  EXPECT_FALSE(command->bColumnValuesNullSelected(record->pclGetColumnNoRef(L"k1")));

  // A filter with no tree leaves the search alone; an inactive filter too.
  CGVFilter* open = Keep(new CGVFilter(&error, connection));
  open->ActivateFilter(1);
  Condition(search, record, open, &text);
  EXPECT_EQ(text, L" NOT (`k2` LIKE ?) AND `k2`>?");
}

TEST_F(GVKeySearchTest, GenericDatesAreRanges) {
  CGVRecord* record = MakeRecord({false, false, false});
  struct Case {
    const wchar_t* value;
    int exact;
    const wchar_t* text;
    std::vector<int> rows;
  } const cases[] = {
      {L"2023", 0, L"`d`>=? AND `d`<?", {1, 2, 3, 4}},
      {L"202401", 0, L"`d`>=? AND `d`<?", {5}},
      {L"20230517", 0, L"`d`=?", {1, 2, 3, 4}},
      {L"20230517", 1, L"`d`=?", {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    CGVRecherche* search = Keep(new CGVRecherche(&error, connection));
    CAny value = Text(c.value);
    ASSERT_TRUE(search->bSetRecherche(record, Item(record, L"d"), &value, 0, c.exact, 0));
    std::wstring text;
    const std::string condition = Condition(search, record, nullptr, &text);
    EXPECT_EQ(text, c.text) << Ascii(c.value);
    EXPECT_EQ(Ids("SELECT id FROM W WHERE " + condition + " ORDER BY id"), c.rows) << condition;
  }
  CAny lower, upper;
  CAny year = Text(L"2023");
  ASSERT_TRUE(CGVExpression::s_bGetBorneRechercheDateGenerique(GV_IT_DATE8, &year, &lower, &upper));
  CAny copy(lower);
  const wchar_t* text = nullptr;
  copy.__nCastToString(&text, nullptr);
  EXPECT_STREQ(text, L"20230101");
  copy = upper;
  copy.__nCastToString(&text, nullptr);
  EXPECT_STREQ(text, L"20240101");
  CAny empty = Text(L"");
  EXPECT_FALSE(CGVExpression::s_bGetBorneRechercheDateMin(GV_IT_DATE8, &empty, &lower));
}

TEST_F(GVKeySearchTest, AddedExpressionsAndEquality) {
  CGVRecord* record = MakeRecord({false, false, false});
  CGVRecherche* search = Keep(new CGVRecherche(&error, connection));
  CAny one = Int(1), a = Text(L"a");
  ASSERT_TRUE(search->bAddExpression(record, Item(record, L"k1"), GV_OP_EQ, &one, 0, GV_OP_AND, 0));
  ASSERT_TRUE(search->bAddExpression(record, Item(record, L"k2"), GV_OP_EQ, &a, 1, GV_OP_AND, 0));
  EXPECT_EQ(search->eGetState(), CGVRecherche::STATE_ACTIVE);
  std::wstring text;
  const std::string condition = Condition(search, record, nullptr, &text);
  EXPECT_EQ(text, L"`k1`=? AND `k2` LIKE ?");
  EXPECT_EQ(Ids("SELECT id FROM W WHERE " + condition + " ORDER BY id"), (std::vector<int>{4, 5, 6}));
  // A comparison that holds for every row adds nothing.
  CAny empty = Text(L"");
  EXPECT_TRUE(search->bAddExpression(record, Item(record, L"k2"), GV_OP_GE, &empty, 0, GV_OP_AND, 0));
  Condition(search, record, nullptr, &text);
  EXPECT_EQ(text, L"`k1`=? AND `k2` LIKE ?");

  // Equal searches: same settings, value and parameters.
  CGVRecherche* same = Keep(new CGVRecherche(&error, connection));
  CGVRecherche* other = Keep(new CGVRecherche(&error, connection));
  ASSERT_TRUE(same->bSetRecherche(record, Item(record, L"k2"), &a, 0, 1, 0));
  ASSERT_TRUE(other->bSetRecherche(record, Item(record, L"k2"), &a, 0, 1, 0));
  EXPECT_TRUE(same->bEqualsSearch(other));
  EXPECT_TRUE(CGVRecherche::g_bEqualsSearch(same, other));
  CAny b = Text(L"b");
  ASSERT_TRUE(other->bSetRecherche(record, Item(record, L"k2"), &b, 0, 1, 0));
  EXPECT_FALSE(same->bEqualsSearch(other));
  other->Desactivate();
  EXPECT_TRUE(CGVRecherche::g_bEqualsSearch(nullptr, other));
  EXPECT_FALSE(CGVRecherche::g_bEqualsSearch(same, nullptr));

  // Without continuation trees, continuing leaves no condition.
  CGVRecherche* single = Keep(new CGVRecherche(&error, connection));
  Load(record, RowOf(6));
  ASSERT_TRUE(single->bRechercheEnreg(record, Item(record, L"K"), 0, 1, nullptr));
  EXPECT_NE(single->pclGetCurrentNoRef(), nullptr);
  single->bSetContinueParcours(0);
  EXPECT_EQ(single->pclGetCurrentNoRef(), nullptr);

  // The clone shares the trees and writes the same text.
  CGVRecherche* clone = search->pclClone();
  ASSERT_NE(clone, nullptr);
  Keep(clone);
  std::wstring cloned;
  Condition(clone, record, nullptr, &cloned);
  EXPECT_EQ(cloned, text);
}

// An exact search set again on an integer key (unique, nullable or with
// duplicates) takes the new value into the trees it has: every state of it
// (its text and values, the conditions of the rows after and before, the
// found state, equality) is the one of a search built anew for the value,
// for values at the limits and of other integer types, with writes and
// continuations in between. A clone sharing the trees keeps its value. A
// text or NULL value is built anew as before, and writes what a search
// built anew writes (the column's name too, until the search is set on
// another item).
TEST_F(GVKeySearchTest, ASearchSetAgainOnAnIntegerKeyIsTheSearchBuiltAnew) {
  struct Key {
    const char* label;
    unsigned short flags;
    bool nullable;
  };
  const Key keys[] = {{"unique", GV_KEY_UNIQUE, false},
                      {"nullable unique", GV_KEY_UNIQUE, true},
                      {"duplicates", GV_KEY_DUPLICATES, false}};
  std::vector<CAny> values;
  for (int n : {1, INT32_MIN, -1, 0, 7, INT32_MAX, 3}) values.push_back(Int(n));
  CAny wide, small, unsignedValue, text, null;
  wide.SetI8(5);
  small.SetUI1(255);
  unsignedValue.SetUI4(4000000000u);
  text = Text(L"12");
  null = Int(6);
  null.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  for (const CAny& value : {wide, small, Int(2), unsignedValue, Int(9), text, Int(4), null, Int(8)})
    values.push_back(value);

  for (const Key& key : keys) {
    SCOPED_TRACE(key.label);
    CGVRecord* record = DescribedRecord([&](CGVDataSourceDescription* description) {
      ASSERT_TRUE(description->bAddItem(L"id", L"W", L"id", 1, 4, GV_IT_I4, -1, -1, key.flags, 0, 0));
      ASSERT_TRUE(description->bAddItem(L"k1", L"W", L"k1", 1, 4, GV_IT_I4, -1, -1, 0, 0, 0));
      description->pclGetItem(0)->SetNullable(key.nullable);
    });
    ASSERT_NE(record, nullptr);
    IGVItemDescription* item = Item(record, L"id");

    // Every state of a search, as text with its values.
    auto states = [&](CGVRecherche* search) { return States(search, record); };
    CGVRecherche* warm = Keep(new CGVRecherche(&error, connection));
    CGVRecherche* clone = nullptr;
    std::vector<std::wstring> cloneStates;
    int kept = 0;
    for (size_t i = 0; i < values.size(); ++i) {
      SCOPED_TRACE(i);
      const CGVExpression* before = warm->pclGetCurrentNoRef();
      // No INT holds 4 000 000 000: that search is refused, never taken
      // for a search without a condition.
      const BOOL holds = values[i].nGetTypeCode() != unsignedValue.nGetTypeCode();
      ASSERT_EQ(warm->bSetRecherche(record, item, &values[i], static_cast<int>(i % 2), 1, 0), holds);
      if (before != nullptr && warm->pclGetCurrentNoRef() == before) ++kept;
      CGVRecherche* cold = Keep(new CGVRecherche(&error, connection));
      ASSERT_EQ(cold->bSetRecherche(record, item, &values[i], static_cast<int>(i % 2), 1, 0), holds);
      EXPECT_EQ(states(warm), states(cold));
      EXPECT_EQ(Condition(warm, record), Condition(cold, record));
      // (Two searches for NULL never compare equal: the values' comparison
      // holds NULL equal to nothing.)
      if (!values[i].bIsNull() && holds) {
        EXPECT_TRUE(warm->bEqualsSearch(cold));
      }
      // Between two searches the browse may have gone on past the match.
      if (i % 3 == 1) warm->bSetContinueParcours(0);
      if (i == 4) {
        clone = Keep(warm->pclClone());
        cloneStates = states(clone);
      }
    }
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(states(clone), cloneStates) << "the clone keeps its own value";
    // Set on another item, the search writes that item's name.
    CGVRecherche* other = Keep(new CGVRecherche(&error, connection));
    const CAny three = Int(3);
    ASSERT_TRUE(warm->bSetRecherche(record, Item(record, L"k1"), &three, 1, 1, 0));
    ASSERT_TRUE(other->bSetRecherche(record, Item(record, L"k1"), &three, 1, 1, 0));
    EXPECT_EQ(states(warm), states(other));
    EXPECT_NE(Condition(warm, record).find("`k1`"), std::string::npos) << Condition(warm, record);
    EXPECT_GT(kept, 0) << "the search's trees take the new values";
  }
}

// A search for the beginning of a text set again on the same text key
// takes the new text into the trees it has: every state of it (its text
// and values, the conditions of the rows after and before, the found
// state, equality) is the one of a search built anew, for texts with the
// characters LIKE and SQL literals treat apart, characters above U+FFFF,
// 8-bit and long texts, on a key with duplicates, a unique nullable one, a
// descending one and a Unicode one. Between them: an empty text, a NULL, a
// whole value (ending with a character 0), an integer and an exact search
// (built anew as before), continuations, and a clone sharing the trees
// (it keeps its value).
TEST_F(GVKeySearchTest, ASearchSetAgainForAPrefixIsTheSearchBuiltAnew) {
  struct Key {
    const char* label;
    unsigned short flags;
    int type;
    int size;
    bool descending;
  };
  const Key keys[] = {{"duplicates", GV_KEY_DUPLICATES, GV_IT_TEXTE, 21, false},
                      {"nullable unique", GV_KEY_UNIQUE, GV_IT_TEXTE, 21, false},
                      {"descending", GV_KEY_DUPLICATES, GV_IT_TEXTE, 21, true},
                      {"unicode", GV_KEY_DUPLICATES, GV_IT_UNICODE, 42, false}};
  auto sized = [](const wchar_t* text, int length) {
    CAny any;
    any.__nSetString(text, length, nullptr);
    return any;
  };
  CAny narrow, null;
  narrow.__SetType(KSTYPE_DSTRA, 0);
  narrow.m_clIntern.SetValueFromANSI("t1 'x", 5);
  null = Text(L"t");
  null.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  const std::wstring longText(300, L'w');
  struct Value {
    CAny value;
    int exact;
  };
  const Value values[] = {
      {Text(L"t"), 0},
      {Text(L"t1"), 0},
      {Text(L"a%b_c"), 0},
      {Text(L"back\\slash\\"), 0},
      {Text(L"it's \"so\" `q`"), 0},
      {Text(L"\\'"), 0},
      {Text(L"\U0001F600 smile"), 0},
      {narrow, 0},
      {Text(longText), 0},
      {Text(L""), 0},
      {Text(L"t2"), 0},
      {sized(L"t3\0", 3), 0},
      {Text(L"t3"), 0},
      {null, 0},
      {Text(L"%"), 0},
      {Int(12), 0},
      {Text(L"_"), 0},
      {Text(L"t0"), 1},
      {Text(L"t0"), 0},
      {Text(L"t\u00e9"), 0},
  };

  for (const Key& key : keys) {
    SCOPED_TRACE(key.label);
    CGVRecord* record = DescribedRecord([&](CGVDataSourceDescription* description) {
      ASSERT_TRUE(description->bAddItem(L"id", L"W", L"id", 1, 4, GV_IT_I4, -1, -1, GV_KEY_UNIQUE, 0, 0));
      ASSERT_TRUE(description->bAddItem(L"t", L"W", L"t", 1, key.size, key.type, -1, -1, key.flags, 0, 0));
      description->pclGetItem(0)->SetNullable(false);
      description->pclGetItem(1)->SetNullable(true);
      if (key.descending) description->pclGetItem(1)->SetSensTri(1);
    });
    ASSERT_NE(record, nullptr);
    IGVItemDescription* item = Item(record, L"t");

    auto states = [&](CGVRecherche* search) { return States(search, record); };
    CGVRecherche* warm = Keep(new CGVRecherche(&error, connection));
    CGVRecherche* clone = nullptr;
    std::vector<std::wstring> cloneStates;
    int kept = 0;
    for (size_t i = 0; i < std::size(values); ++i) {
      SCOPED_TRACE(i);
      const CGVExpression* before = warm->pclGetCurrentNoRef();
      const BOOL set =
          warm->bSetRecherche(record, item, &values[i].value, static_cast<int>(i % 2), values[i].exact, 0);
      if (before != nullptr && warm->pclGetCurrentNoRef() == before) ++kept;
      CGVRecherche* cold = Keep(new CGVRecherche(&error, connection));
      ASSERT_EQ(
          cold->bSetRecherche(record, item, &values[i].value, static_cast<int>(i % 2), values[i].exact, 0),
          set);
      EXPECT_EQ(states(warm), states(cold));
      if (!values[i].value.bIsNull() && set) {
        EXPECT_TRUE(warm->bEqualsSearch(cold));
      }
      // Between two searches the browse may have gone on past the match,
      // and written its condition there (through a clone that shares the
      // trees and is gone by the next search: the search's own parameters
      // stay those of its last write).
      if (i % 3 == 1) {
        warm->bSetContinueParcours(i % 2 == 0 ? 0 : 1);
        CGVRecherche* writer = warm->pclClone();
        writer->AddRef();
        WideCondition(writer, record);
        writer->nRelease();
      }
      if (i == 4) {
        clone = Keep(warm->pclClone());
        cloneStates = states(clone);
      }
    }
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(states(clone), cloneStates) << "the clone keeps its own value";
    EXPECT_GT(kept, 5) << "the search's trees take the new texts";
  }
}

// ---- Positions ----

// Counts the references of the record-save slots, as the data access does.
class CountedSaves : public IGVRecordSaves {
 public:
  void AddRefRecordSave(int slot) override { ++counts[slot]; }
  int nReleaseRecordSave(int slot) override { return --counts[slot]; }
  int counts[8] = {};
};

TEST_F(GVKeySearchTest, PositionsKeepTheirRecordSavesSearchAndFilter) {
  CGVRecord* record = MakeRecord({false, false, false});
  Load(record, RowOf(6));  // (1, 'a', 3)
  CountedSaves saves;
  CGVFilter* filter = Keep(new CGVFilter(&error, connection));
  CAny one = Int(1);
  ASSERT_TRUE(filter->bSetFilter(record, Item(record, L"k1"), &one, 1, &one, 1, nullptr, 0));
  filter->ActivateFilter(1);
  CGVUserSearch search;
  CAny prefix = Text(L"a");
  search.SetUserSearch(Item(record, L"k2"), &prefix, CGVUserSearch::OPT_GENERIC);
  {
    CGVPosition* position = Keep(new CGVPosition());
    CGVRecherche* statement = Keep(new CGVRecherche(&error, connection));  // any counted object stands for it
    position->SetStatement(statement, &saves);
    ASSERT_TRUE(position->bSetParameters(4, 2, &search, 7));
    position->SetRecordSaveID_VerrueZAjouteZLit(&saves, 3);
    ASSERT_TRUE(position->bKeepFilter(filter));
    position->SetItem(L"K");
    EXPECT_EQ(saves.counts[2], 1);
    EXPECT_EQ(saves.counts[3], 1);
    EXPECT_EQ(position->nGetRow(), 4);
    EXPECT_EQ(position->nGetFlag(), 7);
    EXPECT_STREQ(position->pszGetItem(), L"K");
    CInterf* kept = position->pclGetStatement();
    EXPECT_EQ(kept, statement);
    kept->nRelease();

    // Restoring: the search says whether the record is a found one, the
    // filter save whether the filter changed.
    EXPECT_TRUE(position->GetUserSearch().bGetZTrouve(record));
    Load(record, RowOf(7));
    EXPECT_FALSE(position->GetUserSearch().bGetZTrouve(record));
    EXPECT_TRUE(position->GetFilterSave().bFilterEquals(filter));
    filter->ActivateFilter(0);
    EXPECT_FALSE(position->GetFilterSave().bFilterEquals(filter));
    EXPECT_FALSE(position->GetFilterSave().bFilterEquals(nullptr));
    filter->ActivateFilter(1);

    // A second save releases the first slot.
    ASSERT_TRUE(position->bSetParameters(5, 4, nullptr, 0));
    EXPECT_EQ(saves.counts[2], 0);
    EXPECT_EQ(saves.counts[4], 1);
    EXPECT_TRUE(position->GetUserSearch().bGetZTrouve(record)) << "no search: every record is found";
    position->InvalidateRowID();
    EXPECT_EQ(position->nGetRow(), -1);
    held.erase(std::find(held.begin(), held.end(), position));
    position->nRelease();
  }
  EXPECT_EQ(saves.counts[3], 0);
  EXPECT_EQ(saves.counts[4], 0);

  // A position without record saves releases nothing.
  CGVPosition* empty = new CGVPosition();
  empty->AddRef();
  empty->nRelease();
  for (int count : saves.counts) EXPECT_EQ(count, 0);

  // Filter saves: inactive on both sides is equal; a copy takes the state.
  CGVFilterSave none(nullptr);
  EXPECT_TRUE(none.bFilterEquals(nullptr));
  EXPECT_FALSE(none.bFilterEquals(filter));
  CGVFilterSave copy;
  copy.Copy(CGVFilterSave(filter));
  EXPECT_TRUE(copy.bFilterEquals(filter));
  CGVFilter* other = Keep(new CGVFilter(&error, connection));
  CAny two = Int(2);
  ASSERT_TRUE(other->bSetFilter(record, Item(record, L"k1"), &two, 1, &two, 1, nullptr, 0));
  other->ActivateFilter(1);
  EXPECT_FALSE(copy.bFilterEquals(other));

  // User searches: a copy of a search without item cancels.
  CGVUserSearch copied;
  copied.Copy(search);
  EXPECT_EQ(copied.piGetItemNoRef(), Item(record, L"k2"));
  copied.Copy(CGVUserSearch());
  EXPECT_EQ(copied.piGetItemNoRef(), nullptr);
  search.CancelUserSearch();
}

}  // namespace
