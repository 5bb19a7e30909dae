// The host's table against the server, by generated sequences of a host's
// operations: a table of each key shape (DifferentialShape.h) filled from a
// seed, opened through the driver's description laid out by the host, and
// driven by raw IGVTable slots with a window of a few rows (so that groups
// of equal keys cross window borders all the time) and with the driver's
// own window. Searches and filters along a composite key give the host's
// key buffer: each part's share of the composite item in turn. After each
// step the row the browse stands on, whether it is outside and its found
// state are compared with the model
// (DifferentialModel.h), which the server's own `ORDER BY key, id`, `=` and
// `LIKE` answers feed; after each write the stored table is compared with a
// copy of it that the same change was made to by SQL.
//
// The fixed seeds run in every build, one test per shape. A longer run:
//   OVTEST_DIFF_SEEDS=20 (or a list: 7,19) OVTEST_DIFF_STEPS=2000
//   OVTEST_DIFF_SHAPES=Int,TextCi  OVTEST_DIFF_WAITS=all (or a mask)
//   ctest -R TableEngineDifferentialTest.LongRun --output-on-failure
// prints each seed, and a failing sequence shrunk to the shortest one found.
#include <gtest/gtest.h>
#include <ov/GVWriteParseFlags.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DifferentialColumn.h"
#include "DifferentialGenerator.h"
#include "DifferentialModel.h"
#include "DifferentialShape.h"
#include "DifferentialShrink.h"
#include "DifferentialStep.h"
#include "HostRecordFixture.h"
#include "driver/ClientLibraryEntries.h"
#include "runtime/UserErrors.h"

namespace {

namespace ts = ovhost::slots;
using namespace differential;

// A run's table and browse: the shape, the seed its rows come from, the
// window (the connection's cache size in rows; empty: the driver's own)
// and what counts as fixed.
struct Trial {
  const Shape* shape;
  uint64_t seed;
  std::wstring window;
  uint64_t fixed;
  OpSet ops;
};

// Where a sequence first went wrong.
struct Failure {
  size_t step;
  std::string what;
};

class TableEngineDifferentialTest : public HostRecordFixture {
 protected:
  void TearDown() override {
    CloseOpen();
    HostRecordFixture::TearDown();
  }

  // ---- The server's answers ----

  // The server's error number for `sql` run on the client's connection (0:
  // it ran), its rows read and dropped.
  unsigned Exec(const std::string& sql) {
    MYSQL* handle = client->pGetHandle();
    if (g_pfn_mysql_real_query(handle, sql.data(), sql.size()) != 0) return g_pfn_mysql_errno(handle);
    if (MYSQL_RES* result = g_pfn_mysql_store_result(handle)) g_pfn_mysql_free_result(result);
    return 0;
  }
  std::vector<int> Ids(const std::string& sql) {
    std::vector<int> ids;
    for (const auto& row : ServerRows(client, sql)) ids.push_back(std::stoi(row[0]));
    return ids;
  }
  std::string TableName() const { return Utf8Of(database) + "." + m_name; }
  // Whether the rows that begin with a text stand in several runs of the
  // order of the key part `name`: by its kind (PrefixMatchesInRuns), or as
  // the server lists its collation, one that may give a character more than
  // one weight byte (SORTLEN above 1: expansions, contractions, several
  // levels), whose order puts other rows among those its LIKE matches.
  bool PrefixInRuns(const Column& column, const std::string& name) {
    if (PrefixMatchesInRuns(column.kind)) return true;
    if (column.kind != Kind::kText) return false;
    // (A column names its collation in full; the server lists the UCA
    // 14.0 ones under a short name, which the applicability table joins.)
    const auto rows = ServerRows(client,
                                 "SELECT k.SORTLEN FROM information_schema.COLUMNS c JOIN "
                                 "information_schema.COLLATION_CHARACTER_SET_APPLICABILITY x ON x.FULL_COLLATION_NAME = "
                                 "c.COLLATION_NAME JOIN information_schema.COLLATIONS k ON k.COLLATION_NAME = "
                                 "x.COLLATION_NAME WHERE c.TABLE_SCHEMA = '" +
                                     Utf8Of(database) + "' AND c.TABLE_NAME = '" + m_name + "' AND c.COLUMN_NAME = '" +
                                     name + "'");
    return !rows.empty() && rows[0][0] != hostrecord::kNull && std::stoi(rows[0][0]) > 1;
  }
  std::string Shadow() const { return TableName() + "_s"; }
  // A keyless table of the same columns: a record as read, beside it as
  // written.
  std::string AsRead() const { return TableName() + "_r"; }

  // The key's column (a part, or id).
  const Column& KeyColumn(int key) const {
    static const Column id = {L"INT", Kind::kInt, {}};
    return key == 0 ? id : m_run.shape->parts[0].column;
  }
  std::string KeyColumnName(int key) const { return key == 0 ? "id" : "a"; }
  static int Bits(const Column& column) {
    return column.kind == Kind::kBit ? std::stoi(AsciiNarrow(column.declaration).substr(4)) : 0;
  }

  // The ids in the order of `key` (its terms, then id), within its filter
  // when one is on.
  const std::vector<int>& Ordered(int key) {
    auto cached = m_ordered.find(key);
    if (cached != m_ordered.end()) return cached->second;
    const std::string where = m_model.filterKey == key ? " WHERE " + m_filter : "";
    return m_ordered[key] = Ids("SELECT id FROM " + TableName() + where + " ORDER BY " + OrderOf(key) + "id");
  }
  // Every id in the order of `key`, whatever its filter.
  std::vector<int> Unfiltered(int key) { return Ids("SELECT id FROM " + TableName() + " ORDER BY " + OrderOf(key) + "id"); }
  // The terms of `key`'s order before the identifier.
  std::string OrderOf(int key) const {
    std::string order;
    if (key == 1 || key == 2) {
      for (size_t i = 0; i < (key == 1 ? 1 : m_run.shape->parts.size()); ++i) {
        const Part& part = m_run.shape->parts[i];
        order += OrderTerm(part.column.kind, part.name, Fixed(kNeedsOrderFromDeclaredType)) +
                 (part.Descending() ? " DESC, " : ", ");
      }
    }
    // Peers along the first part go on by the identity's other parts, in
    // the identity key's order.
    if (key == 1) {
      for (size_t i = 1; i < m_run.shape->identityParts; ++i) {
        const Part& part = m_run.shape->parts[i];
        order += OrderTerm(part.column.kind, part.name, Fixed(kNeedsOrderFromDeclaredType)) +
                 (part.Descending() ? " DESC, " : ", ");
      }
    }
    return order;
  }
  // The copies of a record kept aside, by the id they take there: as read
  // before a modification, as a filter handed it to its key's browse.
  static constexpr int kBeforeTheWrite = 0;
  static constexpr int kAsHanded = -1;
  // The record `id` as it is now, kept aside as `as`.
  void KeepAsRead(int id, int as = kBeforeTheWrite) {
    Exec("DELETE FROM " + AsRead() + " WHERE id = " + std::to_string(as) + " OR id > 0");
    Exec("INSERT INTO " + AsRead() + " SELECT * FROM " + TableName() + " WHERE id = " + std::to_string(id));
    Exec("UPDATE " + AsRead() + " SET id = " + std::to_string(as) + " WHERE id > 0");
  }
  // Where the record `id` as written stands along `key` against its copy
  // `as` (KeepAsRead), by the server's ranks: -1 before, 0 alike, 1 after.
  int AgainstAsRead(int key, int id, int as = kBeforeTheWrite) {
    std::string order = OrderOf(key);
    if (order.empty()) return 0;
    order.resize(order.size() - 2);
    Exec("DELETE FROM " + AsRead() + " WHERE id > 0");
    Exec("INSERT INTO " + AsRead() + " SELECT * FROM " + TableName() + " WHERE id = " + std::to_string(id));
    long read = 0;
    long written = 0;
    for (const auto& row : ServerRows(client, "SELECT id, DENSE_RANK() OVER (ORDER BY " + order + ") FROM " +
                                                  AsRead() + " WHERE id IN (" + std::to_string(as) + ", " +
                                                  std::to_string(id) + ")"))
      (row[0] == std::to_string(as) ? read : written) = std::stol(row[1]);
    return written < read ? -1 : written > read ? 1 : 0;
  }
  // The browse that stood on the record `id` when a modification moved it
  // along `key` goes on from where the record stood as read (its copy
  // `as`): between the rows the server puts before and after its old
  // values (`order`: every row in the key's order before the write),
  // meeting the record again when it now stands past them. Held alike by
  // the server, it stays on the record.
  void PlaceAfterModification(int key, int id, const std::vector<int>& order, int as = kBeforeTheWrite) {
    const int side = AgainstAsRead(key, id, as);
    const std::vector<int>& rows = Ordered(key);
    if (side == 0 && m_run.shape->keyless && !Fixed(kNeedsKeylessRecordKeptInPlace)) {
      m_model.Forget();
      return;
    }
    if (side == 0) {
      PlaceAtRecord(key, id);
      return;
    }
    if (m_model.PlaceOpen(key, true)) {
      m_model.Forget();
      return;
    }
    m_model.Uncertain();
    const auto at = std::find(order.begin(), order.end(), id);
    const std::set<int> before(order.begin(), at);
    size_t index = 0;
    for (int row : rows) index += row == id ? (side < 0 ? 1 : 0) : before.count(row);
    m_model.PlaceBetweenHolding(key, rows, index, id);
  }
  // The browse placed again at the record `id` along `key`, by
  // the server's order: on its row, or between the key's rows that
  // `around` (the server's order of every row, `id` among them; by default
  // the table's now) puts before and after it when the key's rows do not
  // hold it (deleted, outside the key's filter).
  void PlaceAtRecord(int key, int id, std::vector<int> around = {}) {
    const std::vector<int>& rows = Ordered(key);
    const bool held = std::find(rows.begin(), rows.end(), id) != rows.end();
    if (m_model.PlaceOpen(key, !held)) {
      m_model.Forget();
      return;
    }
    m_model.Uncertain();
    if (held) {
      m_model.PlaceAt(key, rows, id);
      return;
    }
    if (around.empty()) around = Unfiltered(key);
    const std::set<int> in(rows.begin(), rows.end());
    size_t index = 0;
    for (size_t i = 0; i < around.size() && around[i] != id; ++i) index += in.count(around[i]);
    m_model.PlaceBetween(key, rows, index);
  }
  std::set<int> Matches(const std::string& condition) {
    std::string ignore = m_run.shape->Composite() ? " IGNORE INDEX (ka, kx" : " IGNORE INDEX (ka";
    ignore += m_run.shape->identityParts > 0 && m_run.shape->identity == Identity::kPrimaryOnParts ? ", PRIMARY)" : ")";
    const std::vector<int> ids = Ids("SELECT id FROM " + TableName() + ignore + " WHERE " + condition);
    return std::set<int>(ids.begin(), ids.end());
  }
  // The server's rows by id, each value in the form its item decodes to.
  const std::map<int, std::vector<std::string>>& ServerRowsById() {
    if (m_rows.empty()) {
      // A FLOAT read as its exact float (f+0e0), which its item holds.
      std::wstring columns;
      for (const HostItem& item : items) {
        const Column* column = ColumnNamed(AsciiNarrow(item.name));
        const bool single = column != nullptr && HoldsFloats(*column);
        columns += (columns.empty() ? L"`" : L", `") + item.name + (single ? L"`+0e0" : L"`");
      }
      for (auto& row : Client(L"SELECT " + columns + L" FROM " + database + L"." + hostrecord::FromUtf8(m_name) +
                              L" ORDER BY id"))
        m_rows[std::stoi(row[0])] = row;
    }
    return m_rows;
  }
  // A search's matches (and, without any or when its matches stand in
  // runs, the rows after its value that it does not match), by the
  // server's answers at hand.
  void Renew(differential::Search& search, int key) {
    // Along the filtered key, the rows within the filter.
    const std::string within = m_model.filterKey == key ? " AND " + m_filter : "";
    search.matches = Matches("(" + search.match + ")" + within);
    if (search.byBytes) search.alike = Matches("(" + search.same + ")" + within);
    search.after.clear();
    if (search.matches.empty() || search.runs) {
      for (int id : Matches("(" + search.past + ")" + within))
        if (search.matches.count(id) == 0) search.after.insert(id);
    }
  }
  // After a write: every answer asked again.
  void Invalidate() {
    m_ordered.clear();
    m_rows.clear();
  }

  // ---- The table ----

  void CloseOpen() {
    if (m_table != nullptr) {
      EXPECT_EQ(Close(m_table, &context), 1);
    }
    m_table = nullptr;
  }

  // Makes and opens a new table of the run's shape filled from its seed.
  bool MakeTable(const Trial& run) {
    CloseOpen();
    m_run = run;
    m_model = Model();
    m_refindPending = false;
    m_placeAgain = 0;
    m_written.clear();
    m_started.clear();
    m_filter.clear();
    Invalidate();
    static int made = 0;
    m_name = "t" + std::to_string(++made);
    const Shape& shape = *run.shape;
    auto create = [&](const std::string& name, bool host) {
      const bool idKeyed = !shape.keyless && (shape.identity == Identity::kId || shape.identity == Identity::kIdAutoIncrement);
      std::string sql = "CREATE TABLE " + Utf8Of(database) + "." + name + " (id INT NOT NULL" +
                        (shape.identity == Identity::kIdAutoIncrement ? " AUTO_INCREMENT" : "") +
                        (idKeyed ? " PRIMARY KEY" : "");
      std::string parts;
      for (const Part& part : shape.parts) {
        const wchar_t* declaration =
            host && part.column.hostDeclaration != nullptr ? part.column.hostDeclaration : part.column.declaration;
        sql += std::string(", ") + part.name + " " + Utf8Of(declaration) + (part.nullable ? " NULL" : " NOT NULL");
        parts += std::string(parts.empty() ? "" : ", ") + part.name + part.keyPart;
      }
      for (const Extra& extra : shape.extras)
        sql += std::string(", ") + extra.name + " " + Utf8Of(extra.column.declaration) +
               (extra.generated ? "" : extra.nullable ? " NULL" : " NOT NULL") + extra.suffix;
      sql += ", pad VARCHAR(8) NULL, ";
      const std::string first = std::string("a") + shape.parts[0].keyPart;
      if (!idKeyed) sql += "KEY kid (id), ";
      if (shape.identity == Identity::kPrimaryOnParts && !shape.keyless) {
        sql += "PRIMARY KEY (";
        for (size_t p = 0; p < shape.identityParts; ++p)
          sql += std::string(shape.parts[p].name) + shape.parts[p].keyPart + ", ";
        sql += "id), ";
      }
      if (shape.Composite()) {
        sql += "KEY ka (" + first + "), " + std::string(shape.unique ? "UNIQUE " : "") + "KEY kx (" + parts +
               "))";
      } else {
        sql += std::string(shape.unique ? "UNIQUE " : "") + "KEY ka (" + first + "))";
      }
      return Exec(sql) == 0;
    };
    if (!create(m_name, false)) return false;
    // The rows: each part's values drawn with one value far more often than
    // the others, so that groups of equal keys pass several windows.
    std::mt19937_64 random(run.seed * 7919 + 17);
    auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
    std::vector<size_t> hot;
    for (const Part& part : shape.parts) hot.push_back(below(part.column.values.size()));
    const int rows = run.window.empty() ? shape.rows * 3 : shape.rows;
    const std::string stored = StoredColumns();
    std::string insert = "INSERT IGNORE INTO " + TableName() + " (" + stored + ") VALUES ";
    for (int id = 1; id <= rows; ++id) {
      insert += (id == 1 ? "(" : ",(") + std::to_string(id);
      for (size_t p = 0; p < shape.parts.size(); ++p) {
        const Part& part = shape.parts[p];
        const size_t pick = below(2) == 0 ? hot[p] : below(part.column.values.size());
        const bool null = part.nullable && below(static_cast<size_t>(shape.nullOneIn)) == 0;
        insert += ", " + (null ? std::string("NULL") : SqlLiteral(part.column.kind, part.column.values[pick]));
      }
      for (const Extra& extra : shape.extras) {
        if (extra.generated) continue;
        const bool null = extra.nullable && below(4) == 0;
        const std::string& value = extra.column.values[below(extra.column.values.size())];
        insert += ", " + (null ? std::string("NULL") : SqlLiteral(extra.column.kind, value));
      }
      insert += below(5) == 0 ? ", NULL)" : ", 'p" + std::to_string(id) + "')";
    }
    m_nextId = rows + 1;
    if (Exec(insert) != 0) return false;
    // The record as read is kept in a table of the visible columns, none
    // generated there.
    if (Exec("CREATE TABLE " + Shadow() + " LIKE " + TableName()) != 0 ||
        Exec("INSERT INTO " + Shadow() + " (" + stored + ") SELECT " + stored + " FROM " + TableName()) != 0 ||
        Exec("CREATE TABLE " + AsRead() + " AS SELECT * FROM " + TableName() + " WHERE FALSE") != 0)
      return false;
    // A host's own description of the table, where a column is declared
    // otherwise for the host.
    std::wstring describedBy;
    for (const Part& part : shape.parts) {
      if (part.column.hostDeclaration != nullptr) describedBy = hostrecord::FromUtf8(m_name + "_h");
    }
    if (!describedBy.empty() && !create(m_name + "_h", true)) return false;
    // The rank of each of each part's values in the server's order: the
    // values and those the host holds of them (what a write stores), each
    // with its rank among them, peers alike (r: 2, 4, 6..., so that a bound
    // no value equals ranks between two of them).
    m_ranks.assign(shape.parts.size(), {});
    for (size_t p = 0; p < shape.parts.size(); ++p) {
      const Column& column = shape.parts[p].column;
      // (A part sorted descending ranks its values in its own order.)
      const std::string direction = shape.parts[p].Descending() ? " DESC" : "";
      std::string values;
      for (size_t i = 0; i < column.values.size(); ++i) {
        values += (i == 0 ? "(" : ",(") + std::to_string(i) + ", " + SqlLiteral(column.kind, column.values[i]) + ")";
        const std::string held = HostHeld(column.kind, column.values[i]);
        if (held != column.values[i])
          values += ",(" + std::to_string(column.values.size() + i) + ", " + SqlLiteral(column.kind, held) + ")";
      }
      const std::string term = OrderTerm(column.kind, "v", Fixed(kNeedsOrderFromDeclaredType));
      if (Exec("CREATE TABLE " + RankTable(p) + " (i INT, v " + Utf8Of(column.declaration) + ", r INT)") != 0 ||
          Exec("INSERT INTO " + RankTable(p) + " (i, v) VALUES " + values) != 0)
        return false;
      m_ranks[p].assign(2 * column.values.size(), 0);
      std::string ranks;
      for (const auto& row : ServerRows(client, "SELECT i, DENSE_RANK() OVER (ORDER BY " + term + direction + ") FROM " + RankTable(p))) {
        const size_t rank = 2 * std::stoul(row[1]);
        m_ranks[p][std::stoul(row[0])] = rank;
        ranks += " WHEN " + row[0] + " THEN " + std::to_string(rank);
      }
      if (Exec("UPDATE " + RankTable(p) + " SET r = CASE i" + ranks + " END") != 0) return false;
      // A bound on a FLOAT part is the float the host's double rounds to
      // (the driver sends that float): it ranks by the server's comparison
      // of the part's values with that float, as the value equal to it or
      // between the values before and after it.
      if (!HoldsFloats(column)) continue;
      const std::string after = shape.parts[p].Descending() ? " < " : " > ";
      for (size_t i = 0; i < column.values.size(); ++i) {
        const std::string bound = ComparedLiteral(column, column.values[i]);
        const auto rank = ServerRows(client, "SELECT COALESCE(MAX(IF(v = " + bound + ", r, NULL)), MIN(IF(v" +
                                                 after + bound + ", r, NULL)) - 1, MAX(r) + 1) FROM " +
                                                 RankTable(p));
        if (rank.size() != 1 || rank[0].empty()) return false;
        m_ranks[p][i] = std::stoul(rank[0][0]);
      }
    }
    ovhost::ConnectionDescription& host =
        Describe(false, run.window.empty() ? L"" : L"OV Cache Size=" + run.window + L";");
    host.defaultDatabase = database;
    m_table = OpenTable(hostrecord::FromUtf8(m_name), host, describedBy);
    if (m_table == nullptr) return false;
    // The composite key item's size: its buffer's.
    m_keySize = 0;
    if (shape.Composite()) {
      IGVItemDescription* key = descriptions.back()->piGVGetItem(L"kx");
      if (key == nullptr) return false;
      m_keySize = static_cast<size_t>(key->nGetItemSize());
      key->nExternalRelease();
    }
    return true;
  }

  // The columns a row stores (a generated one's value is the server's),
  // and every column, the invisible ones too.
  std::string StoredColumns() const {
    std::string list = "id";
    for (const Part& part : m_run.shape->parts) list += std::string(", ") + part.name;
    for (const Extra& extra : m_run.shape->extras)
      if (!extra.generated) list += std::string(", ") + extra.name;
    return list + ", pad";
  }
  std::string EveryColumn() const {
    std::string list = "id";
    for (const Part& part : m_run.shape->parts) list += std::string(", ") + part.name;
    for (const Extra& extra : m_run.shape->extras) list += std::string(", ") + extra.name;
    return list + ", pad";
  }

  // The table of a part's values and their numbers (`_v` for the first).
  std::string RankTable(size_t part) const {
    return TableName() + "_v" + (part == 0 ? std::string() : std::to_string(part));
  }

  // ---- Along a composite key ----

  // Each part's share of the composite key item, as the host lays out its
  // key buffer: a fixed item's bytes as its record holds them (a text's
  // without its terminator, a binary's count and bytes), and a memo the
  // bytes of the composite item the fixed parts leave (its text's UTF-16
  // units in them). `wrong` says when the composite item's size leaves a
  // memo no room. The parts' items in `parts`.
  std::vector<size_t> Shares(std::vector<const HostItem*>* parts, std::string* wrong) const {
    const Shape& shape = *m_run.shape;
    std::vector<size_t> shares;
    size_t fixed = 0, memos = 0;
    for (const Part& part : shape.parts) {
      auto item = std::find_if(items.begin(), items.end(),
                               [&](const HostItem& i) { return AsciiNarrow(i.name) == part.name; });
      if (item == items.end()) {
        *wrong = std::string("the host has no item ") + part.name;
        return {};
      }
      parts->push_back(&*item);
      const bool memo =
          item->type == GV_IT_MEMOUNICODE || item->type == GV_IT_MEMOTEXTE || item->type == GV_IT_MEMOBINAIRE;
      // (A value of the server's own type, INET4, INET6 or UUID, takes
      // room for its longest text, in the memo's width.)
      const std::wstring declared = part.column.declaration;
      const size_t longest = declared.rfind(L"INET6", 0) == 0   ? 45
                             : declared.rfind(L"UUID", 0) == 0  ? 36
                             : declared.rfind(L"INET4", 0) == 0 ? 15
                                                                : 0;
      const size_t own = memo && longest > 0 ? longest * (item->type == GV_IT_MEMOUNICODE ? 2 : 1) : 0;
      const size_t share = memo ? own
                                : static_cast<size_t>(item->size) - (item->type == GV_IT_TEXTE     ? 1
                                                                     : item->type == GV_IT_UNICODE ? 2
                                                                                                   : 0);
      memos += memo && own == 0 ? 1 : 0;
      fixed += share;
      shares.push_back(share);
    }
    if (fixed > m_keySize || (memos == 0 && fixed != m_keySize)) {
      *wrong = "the fixed parts' items take " + std::to_string(fixed) + " bytes, the composite item " +
               std::to_string(m_keySize);
      return {};
    }
    for (size_t p = 0; p < shares.size(); ++p)
      if (shares[p] == 0 && memos > 0) shares[p] = (m_keySize - fixed) / memos;
    return shares;
  }

  // The host's key buffer of the composite key for `sought`: each part's
  // share in turn (Shares), up to the last part given, that one cut after
  // a prefix's own bytes. `wrong` says when the shares cannot be told.
  std::string KeyBytes(const Sought& sought, std::string* wrong) const {
    const Shape& shape = *m_run.shape;
    std::vector<const HostItem*> parts;
    const std::vector<size_t> shares = Shares(&parts, wrong);
    std::string bytes;
    if (!wrong->empty()) return bytes;
    for (size_t p = 0; p < shape.parts.size() && p < sought.values.size(); ++p) {
      const HostItem& item = *parts[p];
      const Column& column = shape.parts[p].column;
      const std::string& value = sought.values[p];
      std::vector<uint8_t> at(std::max(shares[p], static_cast<size_t>(item.size)));
      if (item.type == GV_IT_MEMOUNICODE) {
        // A memo's share is its text's UTF-16 units (a text memo's, its
        // bytes), as many as it takes.
        const std::u16string units = hostrecord::Utf16(hostrecord::FromUtf8(value));
        std::memcpy(at.data(), units.data(), std::min(shares[p], units.size() * 2));
      } else if (item.type == GV_IT_MEMOTEXTE) {
        std::memcpy(at.data(), value.data(), std::min(shares[p], value.size()));
      } else if (item.type == GV_IT_MEMOBINAIRE) {
        const std::string raw = hostrecord::BytesOfHex(value);
        std::memcpy(at.data(), raw.data(), std::min(shares[p], raw.size()));
      } else {
        EncodeItem(at.data(), item, RecordText(column.kind, value, Bits(column)));
      }
      size_t taken = shares[p];
      if (sought.prefix && p + 1 == sought.values.size())
        taken = item.type == GV_IT_UNICODE || item.type == GV_IT_MEMOUNICODE
                    ? hostrecord::Utf16(hostrecord::FromUtf8(value)).size() * 2
                : item.type == GV_IT_MEMOBINAIRE ? hostrecord::BytesOfHex(value).size()
                                                 : hostrecord::FromUtf8(value).size();
      bytes.append(reinterpret_cast<const char*>(at.data()), std::min(taken, shares[p]));
    }
    return bytes;
  }
  static CAny Binary(const std::string& bytes) {
    CAny any;
    any.SetBIN(bytes.data(), static_cast<int>(bytes.size()));
    return any;
  }

  // A part's conditions: equal to `value` (NULL: IS NULL), after it in the
  // key's order (an ENUM or SET by member number; anything after a NULL).
  std::string PartEqual(size_t part, const std::string* value) const {
    const Part& key = m_run.shape->parts[part];
    return value == nullptr ? std::string(key.name) + " IS NULL" : EqualCondition(key.column, key.name, *value);
  }
  // A part sorted descending puts after a value the ones below it and the
  // NULLs, and nothing after a NULL (the server sorts NULLs first
  // ascending, last descending). A
  // prefix of a value the server keeps in a type of its own is no value of
  // it: it stands before every one (descending, after every one, before
  // the NULLs).
  std::string PartAfter(size_t part, const std::string* value, bool prefix = false) const {
    const Part& key = m_run.shape->parts[part];
    const std::string name = key.name;
    if (value == nullptr) return key.Descending() ? "FALSE" : name + " IS NOT NULL";
    // (Descending, such a prefix stands before every value too: every row,
    // the NULLs last, is after it.)
    if (prefix && key.column.kind == Kind::kInet) return key.Descending() ? "TRUE" : name + " IS NOT NULL";
    const bool byMember = (key.column.kind == Kind::kEnum || key.column.kind == Kind::kSet) &&
                          Fixed(kNeedsOrderFromDeclaredType);
    // (A value that names no member stands before every one.)
    // (Descending, a value that names no member stands before every one
    // too: every member is after it.)
    const std::string member = "COALESCE((SELECT MAX(v + 0) FROM " + RankTable(part) +
                               " WHERE v = " + ComparedLiteral(key.column, *value) + "), " +
                               (key.Descending() ? "65536)" : "-1)");
    if (byMember)
      return key.Descending() ? "(" + name + " + 0 < " + member + " OR " + name + " IS NULL)" : name + " + 0 > " + member;
    return key.Descending() ? "(" + name + " < " + ComparedLiteral(key.column, *value) + " OR " + name + " IS NULL)"
                            : name + " > " + ComparedLiteral(key.column, *value);
  }
  // A search along the composite key: the server's matches are each given
  // part equal (a generic search's last part, a text, a prefix), each part
  // past an exact search's buffer NULL; the rows after its value are those
  // the key's order puts after it, part by part.
  std::string SearchComposite(const Step& step) {
    const Shape& shape = *m_run.shape;
    const bool generic = step.op == Op::kSearchGeneric;
    const Sought sought = CompositeSought(step, shape, generic);
    std::string wrong;
    const std::string bytes = KeyBytes(sought, &wrong);
    if (!wrong.empty()) return wrong;
    if (Search(m_table, &context, L"kx", Binary(bytes), generic ? 1 : 0, step.forward ? 1 : 0,
               step.stop ? GV_WPF_STOP_AFTER_MATCHES : 0u) != 1)
      return "the search is refused: " + ErrorDump(m_table, &context);
    const size_t given = sought.values.size();
    const size_t parts = generic ? given : shape.parts.size();
    // A BLOB part's bytes given whole fill its share padded with zero
    // bytes: the host seeks the value without them.
    std::vector<std::string> held = sought.values;
    std::vector<const HostItem*> partItems;
    Shares(&partItems, &wrong);
    for (size_t p = 0; p < given && p < partItems.size(); ++p) {
      if (partItems[p]->type != GV_IT_MEMOBINAIRE || (sought.prefix && p + 1 == given)) continue;
      while (held[p].size() > 2 && held[p].compare(held[p].size() - 2, 2, "00") == 0)
        held[p].resize(held[p].size() - 2);
    }
    differential::Search search;
    for (size_t p = 0; p < parts; ++p) {
      const Column& column = shape.parts[p].column;
      const std::string* value = p < given ? &held[p] : nullptr;
      // (A binary part's leading bytes, but for the empty value, sought
      // whole.)
      const bool text =
          SoughtAsText(column.kind) || (column.kind == Kind::kBinary && value != nullptr && *value != "0x");
      const std::string condition = generic && p + 1 == given && text && !value->empty()
                                        ? BeginsCondition(column.kind, shape.parts[p].name, *value)
                                        : PartEqual(p, value);
      search.match += (p == 0 ? "(" : " AND (") + condition + ")";
    }
    for (size_t p = parts; p-- > 0;) {
      const std::string* value = p < given ? &held[p] : nullptr;
      const std::string after = PartAfter(p, value, generic && p + 1 == given);
      search.past = search.past.empty() ? after
                                        : "(" + after + ") OR ((" + PartEqual(p, value) + ") AND (" + search.past + "))";
    }
    // The rows whose key holds the bytes sought: each text part the same
    // characters (a prefix, the leading ones), by a binary collation and,
    // past its trailing spaces, the same length; a part NULL where the
    // value sought is all zero bytes (a zero, an empty text; a part past
    // the buffer's end).
    if (!Fixed(kNeedsCompositeSearchRegions)) {
      search.byBytes = true;
      for (size_t p = 0; p < parts; ++p) {
        const Part& key = shape.parts[p];
        const std::string* value = p < given ? &sought.values[p] : nullptr;
        const Kind kind = key.column.kind;
        const bool text = kind == Kind::kText || kind == Kind::kEnum || kind == Kind::kSet;
        const std::string binary =
            std::wstring(key.column.declaration).find(L"latin1") != std::wstring::npos ? "latin1_bin" : "utf8mb4_bin";
        const std::string name = key.name;
        const std::string zero = kind == Kind::kInt || kind == Kind::kDecimal || kind == Kind::kReal ? "0"
                                 : text                                                             ? "''"
                                 : kind == Kind::kTime                                              ? "'00:00:00'"
                                                                                                    : "";
        std::string condition;
        if (value == nullptr) {
          condition = name + " IS NULL" + (zero.empty() ? "" : " OR " + name + " = " + zero);
        } else if (text && sought.prefix && p + 1 == given) {
          condition = BeginsCondition(kind, name + " COLLATE " + binary, *value);
        } else {
          condition = text ? name + " COLLATE " + binary + " = " + Quoted(*value) + " AND CHAR_LENGTH(" + name +
                                 ") = CHAR_LENGTH(" + Quoted(*value) + ")"
                           : PartEqual(p, value);
          if (StandsForNull(kind, *value) || (kind == Kind::kTime && hostrecord::DurationOf(*value) == 0))
            condition += " OR " + name + " IS NULL";
        }
        search.same += (p == 0 ? "(" : " AND (") + condition + ")";
      }
    }
    search.forward = step.forward;
    search.stop = step.stop;
    search.regions = !(generic && given > 0 && PrefixInRuns(shape.parts[given - 1].column, shape.parts[given - 1].name));
    search.runs = !search.regions;
    Renew(search, step.key);
    m_model.Uncertain();
    m_model.StartSearch(step.key, Ordered(step.key), std::move(search));
    return Check();
  }

  // The rank of part `part`'s `value` as the host holds it (a bound is the
  // host's value) among the part's values in the server's order (peers
  // alike; odd between two of them).
  size_t Rank(size_t part, const std::string& value) const {
    const Column& column = m_run.shape->parts[part].column;
    const size_t index = static_cast<size_t>(std::find(column.values.begin(), column.values.end(), value) -
                                             column.values.begin());
    return m_ranks[part][HostHeld(column.kind, value) != value ? column.values.size() + index : index];
  }
  // The server's rows whose key lies between `low` and `high` (values of
  // its first parts) in the server's order of the key, by rank: each part
  // of the row ranked among the part's values (its peer's rank), the ranks
  // compared in key order. A NULL part stands where the driver's filter
  // puts it, by its design: past the upper bound (the upper bound leaves
  // NULLs out), and at a lower bound's value that can stand for a NULL in
  // a host's record (a zero, an empty text), which takes them in at it
  // (the parts after it then decide, as the filter's = on the part takes
  // the NULLs with the zero). Bounds are equal
  // as the host holds them: a DATETIME(6) part to the millisecond.
  // `upper` parts of the upper bound bound the rows (all of them, or one
  // less where its last is the high filler).
  std::string RankedBetween(const std::vector<std::string>& low, const std::vector<std::string>& high,
                            size_t upper) const {
    bool equal = low.size() == high.size();
    for (size_t p = 0; equal && p < low.size(); ++p) {
      const Kind kind = m_run.shape->parts[p].column.kind;
      equal = HostHeld(kind, low[p]) == HostHeld(kind, high[p]);
    }
    auto rankOf = [&](size_t part, const std::string& null) {
      return "COALESCE((SELECT MAX(r) FROM " + RankTable(part) + " WHERE v = " + m_run.shape->parts[part].name +
             "), " + null + ")";
    };
    auto nulls = [&](size_t part) { return StandsForNull(m_run.shape->parts[part].column.kind, low[part]); };
    const std::string past = "1000000";
    std::string row, lowest, rowUpper, highest;
    for (size_t p = 0; p < low.size(); ++p) {
      const std::string rank = std::to_string(Rank(p, low[p]));
      row += (p == 0 ? "" : ", ") + rankOf(p, !nulls(p) ? "0" : rank);
      lowest += (p == 0 ? "" : ", ") + rank;
    }
    if (equal) return "((" + row + ") = (" + lowest + "))";
    for (size_t p = 0; p < upper; ++p) {
      rowUpper += (p == 0 ? "" : ", ") + rankOf(p, past);
      highest += (p == 0 ? "" : ", ") + std::to_string(Rank(p, high[p]));
    }
    const std::string above = "(" + row + ") >= (" + lowest + ")";
    return upper == 0 ? "(" + above + ")" : "(" + above + " AND (" + rowUpper + ") <= (" + highest + "))";
  }

  // A filter along the composite key: between two values of every part,
  // the lower one first in the key's order; the server's rows are those
  // whose key lies between them (RankedBetween). An upper bound whose last
  // part, a text, begins with the byte 255 is the high filler there: that
  // part bounds nothing.
  std::string FilterComposite(const Step& step) {
    const Shape& shape = *m_run.shape;
    std::vector<std::string> low = CompositeBound(step, shape, false);
    std::vector<std::string> high = CompositeBound(step, shape, true);
    for (size_t p = 0; p < shape.parts.size(); ++p) {
      if (Rank(p, low[p]) == Rank(p, high[p])) continue;
      if (Rank(p, low[p]) > Rank(p, high[p])) std::swap(low, high);
      break;
    }
    std::string wrong;
    const std::string lowBytes = KeyBytes({low, false}, &wrong);
    const std::string highBytes = KeyBytes({high, false}, &wrong);
    if (!wrong.empty()) return wrong;
    const CAny from = Binary(lowBytes);
    const CAny to = Binary(highBytes);
    if (Slot<int>(m_table, ts::kTableFiltreByItem, Context(), L"kx", &from, 1, &to, 1,
                  static_cast<ISQLParserInformation*>(nullptr)) != 1)
      return "the filter is refused: " + ErrorDump(m_table, &context);
    const size_t parts = shape.parts.size();
    // The last part's share of the upper bound.
    std::vector<const HostItem*> partItems;
    const size_t lastSlice = Shares(&partItems, &wrong).back();
    const HostItem& lastItem = *partItems.back();
    const bool maximum = low != high && (lastItem.type == GV_IT_TEXTE || lastItem.type == GV_IT_UNICODE) &&
                         static_cast<unsigned char>(highBytes[highBytes.size() - lastSlice]) == 255;
    m_filter = RankedBetween(low, high, maximum ? parts - 1 : parts);
    FilterSwitched(step.key);
    return "";
  }

  // A filter switched on (or off, -1): the browse along the key filtered
  // (before or after) stands at the record at hand, placed again along its
  // key by the server's order; a browse along another key reads the same
  // rows as before and stays where it is, its search read as it was. A
  // filter switched on along another key than the one browsed hands the
  // record at hand to its key's browse. The positions saved before are no
  // longer taken.
  void FilterSwitched(int key) {
    const bool inside = m_model.Inside();
    const int id = inside ? m_model.Current() : 0;
    const bool along = m_model.Key() == m_model.filterKey || m_model.Key() == key;
    if (key >= 0 && key == m_model.handed.key) {
      // Switched again along the browse handed the record: placed again
      // on its record, which the model leaves open once a modification has
      // moved it from there.
      m_model.handed.open = m_model.handed.written;
    } else if (key >= 0) {
      m_model.handed = {};
      if (key != m_model.Key() && m_model.RecordAtHand() >= 0) {
        m_model.handed = {key, m_model.RecordAtHand(), Unfiltered(key)};
        KeepAsRead(m_model.handed.id, kAsHanded);
      }
    }
    m_ordered.erase(m_model.filterKey);
    m_ordered.erase(key);
    m_model.filterKey = key;
    m_model.saved.clear();
    for (auto& search : m_model.Searches()) Renew(search.second, search.first);
    if (!along && m_model.Known()) return;
    if (inside) {
      PlaceAtRecord(m_model.Key(), id);
    } else {
      m_model.Forget();
    }
  }

  // ---- The steps ----

  IGVContext* Context() { return static_cast<IGVContext*>(&context); }
  std::wstring Item(int key) const { return KeyItems(*m_run.shape)[static_cast<size_t>(key)]; }
  bool Fixed(uint64_t waits) const { return (m_run.fixed & waits) == waits; }

  // The column of a part or beside the key named `name`; none for id and
  // the pad.
  const Column* ColumnNamed(const std::string& name) const {
    for (const Part& part : m_run.shape->parts)
      if (name == part.name) return &part.column;
    for (const Extra& extra : m_run.shape->extras)
      if (name == extra.name) return &extra.column;
    return nullptr;
  }

  bool Generated(const std::string& name) const {
    for (const Extra& extra : m_run.shape->extras)
      if (name == extra.name) return extra.generated;
    return false;
  }

  // The record at hand against the server's row `id`. Empty when they
  // agree.
  // Right after a write (`written`), a generated column holds what the
  // host's record held: the server's value comes with the next read.
  std::string RecordIs(int id, bool written = false) {
    const std::vector<std::string>& expected = ServerRowsById().at(id);
    const std::vector<std::string> got = Row(m_table);
    for (size_t i = 0; i < items.size() && i < got.size(); ++i) {
      // A BINARY(n) column holds a shorter value the host wrote padded
      // with zero bytes: the record keeps what the host wrote. (A
      // VARBINARY, a BLOB and a BIT hold what was written, no more.)
      const std::string& want = expected[i];
      const Column* column = ColumnNamed(AsciiNarrow(items[i].name));
      if (written && Generated(AsciiNarrow(items[i].name))) continue;
      // A row the driver wrote is read again from its window as written,
      // its generated columns as they were before the write
      // (kNeedsGeneratedValuesReadAgain).
      if (!Fixed(kNeedsGeneratedValuesReadAgain) && m_written.count(id) != 0 && Generated(AsciiNarrow(items[i].name)))
        continue;
      const bool padded = column != nullptr && column->kind == Kind::kBinary &&
                          std::wstring(column->declaration).rfind(L"BINARY(", 0) == 0 &&
                          got[i].rfind("0x", 0) == 0 && want.size() > got[i].size() &&
                          want.compare(0, got[i].size(), got[i]) == 0 &&
                          want.find_first_not_of('0', got[i].size()) == std::string::npos;
      // An INET6 or UUID value the host wrote in capitals is the server's in
      // its own (small) letters.
      const bool inet = column != nullptr && column->kind == Kind::kInet;
      auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
      };
      if (inet && lower(got[i]) == want) continue;
      if (!padded && !SameValue(items[i].type, expected[i], got[i])) {
        std::string row;
        for (const std::string& value : got) row += (row.empty() ? "" : ", ") + value;
        std::string want;
        for (const std::string& value : expected) want += (want.empty() ? "" : ", ") + value;
        return "the row read is (" + row + "), the server's next row is (" + want + ")";
      }
    }
    return "";
  }

  // The current row against the model's: outside or not, the row's values,
  // the found state (unless `found` is false). Empty when they agree.
  std::string Check(bool checkFound = true) {
    const std::wstring item = Item(m_model.Key());
    const int outside = Outside(m_table, &context, item.c_str());
    if (!m_model.Inside()) {
      if (outside == 1) return "";
      return "the browse stands on id " + Row(m_table)[0] + " where it is outside the rows";
    }
    const std::vector<std::string>& expected = ServerRowsById().at(m_model.Current());
    if (outside != 0) return "the browse is outside the rows where it stands on id " + expected[0];
    const std::string read = RecordIs(m_model.Current());
    if (!read.empty() || !checkFound) return read;
    int found = -1;
    if (Slot<int>(m_table, ts::kTableEvalZTrouve, Context(), item.c_str(), &found, static_cast<int*>(nullptr)) != 1)
      return "the found state is refused: " + ErrorDump(m_table, &context);
    const Found rule = m_model.FoundRule();
    std::string values;
    for (const std::string& value : expected) values += (values.empty() ? "" : ", ") + value;
    if (rule == Found::kMust && found != 1) return "(" + values + ") is not found, the server matches it";
    if (rule == Found::kMustNot && found != 0) return "(" + values + ") is found, the server does not match it";
    return "";
  }

  // After a write: the stored table against the copy the same change went
  // to.
  std::string CompareStored() {
    const auto stored = ServerRows(client, "SELECT " + EveryColumn() + " FROM " + TableName() + " ORDER BY id");
    const auto wanted = ServerRows(client, "SELECT " + EveryColumn() + " FROM " + Shadow() + " ORDER BY id");
    if (stored == wanted) return "";
    size_t i = 0;
    while (i < stored.size() && i < wanted.size() && stored[i] == wanted[i]) ++i;
    auto show = [](const std::vector<std::vector<std::string>>& rows, size_t at) {
      if (at >= rows.size()) return std::string("nothing");
      std::string text;
      for (const std::string& value : rows[at]) {
        const bool printable =
            std::all_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x20; });
        text += (text.empty() ? "" : ", ") + (printable ? value : hostrecord::HexOf(value.data(), value.size()));
      }
      return "(" + text + ")";
    };
    return "the stored table differs at row " + std::to_string(i) + ": " + show(stored, i) + " where the server's own write gives " +
           show(wanted, i);
  }

  // Whether `step` applies where the browse stands: a step that does not
  // is passed over, on both sides.
  bool Applies(const Step& step) const {
    const Shape& shape = *m_run.shape;
    const bool searching = m_model.Searching() && !Fixed(kNeedsSearchStateAcrossMoves);
    const int keys = static_cast<int>(KeyItems(shape).size());
    if (step.key >= keys) return false;
    // After another connection's write, a browse along a key is placed
    // again first, by a read of the server's rows along that key: a return
    // reads its record again, but a move from it goes on in the rows the
    // browse read before the write.
    const OpSet placing = OpBit(Op::kFirst) | OpBit(Op::kLast) | OpBit(Op::kSearchExact) |
                          OpBit(Op::kSearchGeneric) | OpBit(Op::kOtherWrite) | OpBit(Op::kEmptyTable);
    const auto readBefore = [this](int key) { return key >= 0 && key < 32 && (m_placeAgain >> key & 1u) != 0; };
    if ((readBefore(step.key) || readBefore(m_model.Key())) && (placing & OpBit(step.op)) == 0) return false;
    switch (step.op) {
      case Op::kFirst:
      case Op::kLast:
        return !(searching && m_model.Known() && step.key != m_model.Key());
      case Op::kNext:
      case Op::kPrevious:
        return (m_model.Inside() || m_model.Between() || m_model.End() != 0) &&
               (Fixed(kNeedsFoundTurningBack) || m_model.SearchDirection() == 0 ||
                m_model.SearchDirection() == (step.op == Op::kNext ? 1 : -1)) &&
               (Fixed(kNeedsNullsBeforeASearch) || step.op == Op::kNext || m_model.SearchDirection() == 0 ||
                m_model.Key() == 0 || !shape.parts[0].nullable || !m_model.AtOrBeforeFirstMatch());
      case Op::kSearchExact:
        return !SearchWaits(step) && (Fixed(kNeedsWideDecimalValues) || step.key == 0 || KeyColumn(1).kind != Kind::kWideDecimal) &&
               (step.key != 2 || CompositeSearchApplies(step)) &&
               (Fixed(kNeedsZeroBounds) || !ZeroBound(step.key, step.value)) && !(searching && step.key != m_model.Key()) &&
               (step.key == 0 || !KeyColumn(step.key).values.empty()) && !BackBeforeTheNulls(step);
      case Op::kSearchGeneric:
        return !SearchWaits(step) && ((step.key == 1 && !KeyColumn(1).prefixes.empty()) || (step.key == 2 && CompositeSearchApplies(step))) &&
               !(searching && step.key != m_model.Key()) &&
               (Fixed(kNeedsSetPrefixRuns) || KeyColumn(1).kind != Kind::kSet) && !BackBeforeTheNulls(step);
      case Op::kFilter:
        return m_model.filterKey < 0 && !searching && (Fixed(kNeedsMemberOrderFilters) || !ByMember(step.key)) &&
               (step.key != 2 || (FitsTheKeyBuffer(CompositeBound(step, shape, false)) &&
                                  FitsTheKeyBuffer(CompositeBound(step, shape, true)))) &&
               (Fixed(kNeedsRealBoundsRankedAsGiven) || !ByFloat(step.key)) &&
               (Fixed(kNeedsWideDecimalValues) || step.key == 0 || KeyColumn(1).kind != Kind::kWideDecimal) &&
               (Fixed(kNeedsDateTimeFilterBounds) || step.key == 0 || KeyColumn(1).kind != Kind::kDateTime) &&
               (Fixed(kNeedsZeroBounds) || (!ZeroBound(step.key, step.value) && !ZeroBound(step.key, step.high))) &&
               (Fixed(kNeedsEmptySetBound) || (!EmptySetBound(step.key, step.value) && !EmptySetBound(step.key, step.high)));
      case Op::kFilterOff:
        return m_model.filterKey >= 0;
      case Op::kChangeKey:
        // One to the key browsed applies where it changes nothing: back to
        // it while a filter's browse is the host's, it would place it
        // again, and is passed over so that the seeds kept go as they went.
        return m_model.RecordAtHand() >= 0 && (step.key != m_model.Key() || m_model.handed.key < 0) && !searching &&
               (Fixed(kNeedsKeyChangeUnderFilter) || m_model.filterKey < 0);
      case Op::kSavePosition:
        return m_model.RecordAtHand() >= 0 && !searching;
      case Op::kReturnPosition:
        return m_model.saved.count(step.slot) != 0 && !searching;
      case Op::kReread:
        return m_model.Inside() && !searching && !m_refindPending;
      case Op::kAdd:
      case Op::kModify:
        if (!Fixed(kNeedsEmptySetWritten)) {
          for (size_t p = 0; p < shape.parts.size(); ++p) {
            if (shape.parts[p].column.kind == Kind::kSet && PartValue(step, p).empty()) return false;
          }
        }
        if (!Fixed(kNeedsWideDecimalValues)) {
          for (size_t p = 0; p < shape.parts.size(); ++p) {
            const std::string value = PartValue(step, p);
            if (shape.parts[p].column.kind == Kind::kWideDecimal && value != "keep" && value != hostrecord::kNull &&
                std::fabs(std::strtod(value.c_str(), nullptr)) >= 9007199254740992.0)
              return false;
          }
        }
        return (m_model.Inside() || (step.op == Op::kAdd && AddsFromOutside(step))) && !searching;
      case Op::kDelete:
        return m_model.Inside() && !searching;
      case Op::kProportion:
        // (Before a browse along the key has started there is none to move;
        // a search's browse, in force or ended, counts and moves among its
        // own rows, which the model leaves open: from a first or last read.)
        return m_started.count(step.key) != 0 && !m_model.SearchAlong(step.key) &&
               (Fixed(kNeedsProportionFromOutside) || (m_model.Inside() && m_model.Key() == step.key)) &&
               !(searching && m_model.Known() && step.key != m_model.Key());
      case Op::kOtherWrite:
      case Op::kEmptyTable:
        return true;
      default:
        return false;
    }
  }

  // Whether an add applies with the browse outside the rows (past an end,
  // or on a key without rows): no record at hand, so none of the table's
  // values the model takes from it (a generated column's).
  bool AddsFromOutside(const Step&) const {
    if (m_model.End() == 0) return false;
    for (size_t p = 0; p < Writables(); ++p) {
      const Extra* extra = ExtraAt(p);
      if (extra != nullptr && extra->generated) return false;
    }
    return true;
  }

  // A move from outside the rows along the browse's key. Past an end the
  // browse keeps the row it last stood on: a move back reads the row next
  // to it in the key's order as it is now (the row before the last one
  // read, after a move past the last), a move on stays outside. Without
  // rows at the last read it stays outside while the key has none; the rows
  // added since, or a row stood on that the key no longer holds, leave it
  // open.
  void MoveFromOutside(int end, int direction) {
    const int key = m_model.Key();
    const std::vector<int>& rows = Ordered(key);
    const int last = m_model.LastStoodOn();
    const auto at = std::find(rows.begin(), rows.end(), last);
    if (end == 2 ? !rows.empty() : end != direction && at == rows.end()) {
      m_model.Forget();
    } else if (end == 2 || end == direction) {
      m_model.Place(key, rows, rows.size());
      m_model.SetEnd(end);
    } else {
      const auto index = static_cast<size_t>(at - rows.begin());
      if ((direction < 0 && index == 0) || (direction > 0 && index + 1 >= rows.size())) {
        // (Past the other end at once: the row stood on stays.)
        m_model.Place(key, rows, rows.size());
        m_model.SetEnd(direction);
        return;
      }
      m_model.Place(key, rows, direction > 0 ? index + 1 : index - 1);
    }
  }

  // Whether a search waits for a fix: any in a table without a unique key
  // (kNeedsKeylessSearchesPlacedAgain), a generic one for NULL along a key
  // whose matches stand in runs (kNeedsNullSoughtInRuns), and a generic one
  // along the composite key whose last part given is an INET6 or a UUID
  // (kNeedsSearchesPlacedAgainInRuns) or a binary
  // (kNeedsBinaryLastPartSearches).
  bool SearchWaits(const Step& step) const {
    const Shape& shape = *m_run.shape;
    if (shape.keyless) return !Fixed(kNeedsKeylessSearchesPlacedAgain);
    if (step.op != Op::kSearchGeneric) return false;
    if (NullSought(step, shape))
      return !Fixed(kNeedsNullSoughtInRuns) && PrefixMatchesInRuns(shape.parts[0].column.kind);
    if (step.key != 2) return false;
    const Sought sought = CompositeSought(step, shape, true);
    const Kind last = shape.parts[sought.values.size() - 1].column.kind;
    return (last == Kind::kInet && !Fixed(kNeedsSearchesPlacedAgainInRuns)) ||
           (last == Kind::kBinary && !Fixed(kNeedsBinaryLastPartSearches));
  }
  // Whether `key` has a FLOAT part.
  bool ByFloat(int key) const {
    const size_t parts = key == 0 ? 0 : key == 1 ? 1 : m_run.shape->parts.size();
    for (size_t p = 0; p < parts; ++p)
      if (HoldsFloats(m_run.shape->parts[p].column)) return true;
    return false;
  }
  // Whether `key` has an ENUM or SET part.
  bool ByMember(int key) const {
    const size_t parts = key == 0 ? 0 : key == 1 ? 1 : m_run.shape->parts.size();
    for (size_t p = 0; p < parts; ++p) {
      const Kind kind = m_run.shape->parts[p].column.kind;
      if (kind == Kind::kEnum || kind == Kind::kSet) return true;
    }
    return false;
  }

  // Whether a search along the composite key applies while the driver
  // waits for a fix: one that stops after its matches (for the regions),
  // an exact one with NULL parts.
  bool CompositeSearchApplies(const Step& step) const {
    const Shape& shape = *m_run.shape;
    const bool generic = step.op == Op::kSearchGeneric;
    const Sought sought = CompositeSought(step, shape, generic);
    if (!FitsTheKeyBuffer(sought.values)) return false;
    if (!Fixed(kNeedsCompositeSearchRegions) && step.stop) return false;
    if (!Fixed(kNeedsNullPartsOrdered) && !generic && sought.values.size() < shape.parts.size()) return false;
    return true;
  }

  // Whether the host's key buffer holds each of the values of the first
  // parts whole: a memo part (an ENUM or SET described as one) takes its
  // share of the composite item (Shares), a memo's 8 bytes, four UTF-16
  // units; a longer text is cut there, and the host cannot seek or bound
  // by it.
  bool FitsTheKeyBuffer(const std::vector<std::string>& values) const {
    std::vector<const HostItem*> parts;
    std::string wrong;
    const std::vector<size_t> shares = Shares(&parts, &wrong);
    if (!wrong.empty()) return true;  // the search says so itself
    for (size_t p = 0; p < values.size() && p < parts.size(); ++p) {
      const HostItem& item = *parts[p];
      if ((item.type == GV_IT_MEMOUNICODE && hostrecord::Utf16(hostrecord::FromUtf8(values[p])).size() * 2 > shares[p]) ||
          (item.type == GV_IT_MEMOTEXTE && values[p].size() > shares[p]) ||
          (item.type == GV_IT_MEMOBINAIRE && hostrecord::BytesOfHex(values[p]).size() > shares[p]))
        return false;
    }
    return true;
  }

  // Whether the value of index `index` along `key` is a zero or an empty
  // value (what a host without NULLs could take for one), along the
  // identifier too.
  bool ZeroBound(int key, int index) const {
    if (key == 0) return index == 0;
    const Column& column = KeyColumn(key);
    const std::string& value = column.values[static_cast<size_t>(index) % column.values.size()];
    switch (column.kind) {
      case Kind::kInt:
      case Kind::kDecimal:
      case Kind::kReal:
      case Kind::kWideDecimal:
      case Kind::kBit:
        return std::strtod(value.c_str(), nullptr) == 0;
      case Kind::kText:
      case Kind::kSet:
        return value.empty();
      case Kind::kBinary:
        return value == "0x";
      default:
        return false;
    }
  }

  // Whether a host's `value` of a column of `kind` can stand for a NULL in
  // its record: a zero or an empty text.
  static bool StandsForNull(Kind kind, const std::string& value) {
    switch (kind) {
      case Kind::kInt:
      case Kind::kDecimal:
      case Kind::kReal:
      case Kind::kWideDecimal:
        return std::strtod(value.c_str(), nullptr) == 0;
      case Kind::kText:
      case Kind::kEnum:
      case Kind::kSet:
        return value.empty();
      default:
        return false;
    }
  }

  // Whether a search from the last along a nullable key finds no row, so
  // that it stands on the last row before its value, a NULL one (which
  // kNeedsNullsBeforeASearch waits for).
  bool BackBeforeTheNulls(const Step& step) const {
    if (Fixed(kNeedsNullsBeforeASearch) || step.forward || step.key != 1 || !m_run.shape->parts[0].nullable)
      return false;
    const Column& column = KeyColumn(1);
    const bool generic = step.op == Op::kSearchGeneric;
    const std::string value = KeyValue(1, step.value, generic, step.high);
    const std::string condition =
        generic ? BeginsCondition(column.kind, "a", value) : EqualCondition(column, "a", value);
    return ServerRows(client, "SELECT id FROM " + TableName() + " IGNORE INDEX (ka) WHERE " + condition + " LIMIT 1")
        .empty();
  }

  // Whether the value of index `index` along `key` is the empty value of a
  // SET key.
  bool EmptySetBound(int key, int index) const {
    if (key == 0 || KeyColumn(key).kind != Kind::kSet) return false;
    return KeyValue(key, index, false).empty();
  }

  // The value a search or filter step gives along its key (an exact
  // search's: `pick` its step's high value, which may pick a variant).
  std::string KeyValue(int key, int index, bool prefix, int pick = -1) const {
    if (key == 0) return std::to_string(index);
    const Column& column = KeyColumn(key);
    if (!prefix && pick >= 0) return column.Sought(static_cast<size_t>(index), static_cast<size_t>(pick));
    const std::vector<std::string>& from = prefix ? column.prefixes : column.values;
    return from[static_cast<size_t>(index) % from.size()];
  }

  // The columns a write gives values to: the key's parts, then the columns
  // beside them, in a step's row order.
  size_t Writables() const { return m_run.shape->parts.size() + m_run.shape->extras.size(); }
  const Extra* ExtraAt(size_t i) const {
    const Shape& shape = *m_run.shape;
    return i < shape.parts.size() ? nullptr : &shape.extras[i - shape.parts.size()];
  }
  const Column& WriteColumn(size_t i) const {
    return i < m_run.shape->parts.size() ? m_run.shape->parts[i].column : ExtraAt(i)->column;
  }
  const char* WriteName(size_t i) const {
    return i < m_run.shape->parts.size() ? m_run.shape->parts[i].name : ExtraAt(i)->name;
  }
  bool WriteNullable(size_t i) const {
    return i < m_run.shape->parts.size() ? m_run.shape->parts[i].nullable : ExtraAt(i)->nullable;
  }
  bool AutomaticId() const { return m_run.shape->identity == Identity::kIdAutoIncrement; }
  bool HasItem(const char* name) const {
    return std::any_of(items.begin(), items.end(), [&](const HostItem& item) { return AsciiNarrow(item.name) == name; });
  }

  // A part's value in a write step: "keep" for a part the step leaves.
  std::string PartValue(const Step& step, size_t part) const {
    const Column& column = WriteColumn(part);
    int index = step.row[part];
    // A generated column is given no value (NULL on an add) until its
    // refusal is checked; a column the host does not see is left as it is.
    const Extra* extra = ExtraAt(part);
    if (extra != nullptr && ((extra->generated && !Fixed(kNeedsGeneratedColumnWrites)) || !HasItem(extra->name)))
      return step.op == Op::kModify ? "keep" : hostrecord::kNull;
    // (An add leaves a generated column's item as the record holds it where
    // the step draws no value for it.)
    if (index == -2 && (step.op == Op::kModify || (extra != nullptr && extra->generated))) return "keep";
    if (index == -2) index = 0;
    return index < 0 ? std::string(hostrecord::kNull) : column.values[static_cast<size_t>(index) % column.values.size()];
  }

  // Whether the host's `value` for part `part` is what the record already
  // reads of the row's value, finer than its item (a DATETIME(6) read to
  // the millisecond, a wide decimal read as a real, a FLOAT's exact float):
  // a modification leaves that item, and the row keeps its own value.
  bool ReadsAsIs(size_t part, const std::string& value, int current) {
    const Column& column = WriteColumn(part);
    const Kind kind = column.kind;
    const bool single = kind == Kind::kReal && std::wstring(column.declaration) == L"FLOAT";
    if ((kind != Kind::kDateTime && kind != Kind::kWideDecimal && !single) || value == hostrecord::kNull) return false;
    const auto rows = ServerRows(client, std::string("SELECT ") + WriteName(part) + (single ? "+0e0" : "") +
                                             " FROM " + TableName() + " WHERE id = " + std::to_string(current));
    if (rows.empty() || rows[0].empty() || rows[0][0] == hostrecord::kNull) return false;
    if (single)
      return std::strtof(rows[0][0].c_str(), nullptr) == std::strtof(value.c_str(), nullptr);
    if (kind == Kind::kWideDecimal)
      return std::strtod(rows[0][0].c_str(), nullptr) == std::strtod(value.c_str(), nullptr);
    if (rows[0][0].size() <= 23) return false;
    return rows[0][0].substr(0, 23) == HostHeld(kind, value);
  }

  std::string Write(const Step& step) {
    const Shape& shape = *m_run.shape;
    // (-1: an add with the browse outside the rows.)
    const int current = m_model.Inside() ? m_model.Current() : -1;
    const std::string pad = step.row.back() % 5 == 0 ? std::string(hostrecord::kNull) : "w" + std::to_string(step.row.back());
    std::string sql;
    // A value given to a generated column other than the one the record
    // holds as read is refused before anything is sent (the first such
    // column in the record's order named): nothing is stored.
    std::string computed;
    if (step.op != Op::kDelete && current >= 0 && Fixed(kNeedsGeneratedColumnWrites)) {
      // (What the record holds, which a write leaves as it was read.)
      const std::vector<std::string> read = Row(m_table);
      for (size_t i = 0; i < items.size() && i < read.size() && computed.empty(); ++i) {
        const std::string name = AsciiNarrow(items[i].name);
        for (size_t p = shape.parts.size(); p < Writables(); ++p) {
          if (name != WriteName(p) || !ExtraAt(p)->generated) continue;
          const std::string value = PartValue(step, p);
          if (value != "keep" && value != read[i]) computed = name;
        }
      }
    }
    // The shadow first: the server's answer says whether the write must
    // succeed (a duplicate of a unique key must not).
    if (!computed.empty()) {
      // (Nothing for the server: the driver refuses the write itself.)
    } else if (step.op == Op::kDelete) {
      sql = "DELETE FROM " + Shadow() + " WHERE id = " + std::to_string(current);
    } else if (step.op == Op::kAdd) {
      // (An automatic id is the server's: the host's item is not sent.)
      sql = "INSERT INTO " + Shadow() + " (id";
      std::string values = AutomaticId() ? "NULL" : std::to_string(m_nextId);
      for (size_t p = 0; p < Writables(); ++p) {
        const std::string value = PartValue(step, p);
        // (A generated column takes the server's value.)
        if (ExtraAt(p) != nullptr && ExtraAt(p)->generated) continue;
        sql += std::string(", ") + WriteName(p);
        values +=
            ", " + SqlLiteral(WriteColumn(p).kind, value == "keep" ? std::string(hostrecord::kNull)
                                                                   : HostHeld(WriteColumn(p).kind, value));
      }
      sql += ", pad) VALUES (" + values + ", " + (pad == hostrecord::kNull ? "NULL" : Quoted(pad)) + ")";
    } else {
      sql = "UPDATE " + Shadow() + " SET pad = " + (pad == hostrecord::kNull ? "NULL" : Quoted(pad));
      for (size_t p = 0; p < Writables(); ++p) {
        const std::string value = PartValue(step, p);
        if (ExtraAt(p) != nullptr && ExtraAt(p)->generated) continue;
        if (value != "keep" && !ReadsAsIs(p, value, current))
          sql += std::string(", ") + WriteName(p) + " = " +
                 SqlLiteral(WriteColumn(p).kind, HostHeld(WriteColumn(p).kind, value));
      }
      sql += " WHERE id = " + std::to_string(current);
    }
    const unsigned refused = computed.empty() ? Exec(sql) : 0;
    if (step.op == Op::kAdd && AutomaticId() && refused == 0 && computed.empty())
      m_nextId = std::stoi(ServerRows(client, "SELECT LAST_INSERT_ID()").at(0).at(0));
    // The host's record: every item for an add, the changed ones for a
    // modification.
    if (step.op != Op::kDelete) {
      void* record = Record(m_table);
      if (record == nullptr) return "no current record: " + ErrorDump(m_table, &context);
      for (const HostItem& item : items) {
        const std::string name = AsciiNarrow(item.name);
        std::string text;
        if (name == "id") {
          if (step.op != Op::kAdd || AutomaticId()) continue;
          text = std::to_string(m_nextId);
        } else if (name == "pad") {
          text = pad;
        } else {
          size_t p = 0;
          while (p < Writables() && name != WriteName(p)) ++p;
          if (p == Writables()) continue;
          const std::string value = PartValue(step, p);
          if (value == "keep") continue;
          // A generated column's item is left as it is until its refusal is
          // checked: any value the host sets there is refused.
          if (ExtraAt(p) != nullptr && ExtraAt(p)->generated && !Fixed(kNeedsGeneratedColumnWrites)) continue;
          const Column& column = WriteColumn(p);
          text = RecordText(column.kind, value == "keep" ? std::string(hostrecord::kNull) : value, Bits(column));
        }
        SetItem(m_table, record, item, text);
      }
      if (Slot<int>(m_table, ts::kTableSetRecord, Context(), record) != 1)
        return "the record is refused: " + ErrorDump(m_table, &context);
    }
    if (!computed.empty()) {
      const int done = step.op == Op::kAdd
                           ? Slot<int>(m_table, ts::kTableAjoute, Context(), 0u, static_cast<eGV_LOCKTYPE>(0))
                           : Slot<int>(m_table, ts::kTableModifie, Context(), 0L, 0u, static_cast<eGV_LOCKTYPE>(0));
      // The record keeps what the host set: the next step that places the
      // browse again reads a record.
      m_model.Forget();
      const wchar_t* item = ContextError(m_table, &context)->pszGetItemName();
      const std::string named = item != nullptr ? AsciiLabel(item) : "";
      if (done != 0 || UserError(m_table, &context) != kUserErrorValueForGenerated || named != computed)
        return std::string("the write of a value to the generated column ") + computed + " answered " +
               std::to_string(done) + " where it is refused: " + ErrorDump(m_table, &context);
      Invalidate();
      return CompareStored();
    }
    // A modification may move the record along the browse's key: the
    // key's order and the record as they were (PlaceAfterModification).
    std::vector<int> order;
    if (step.op == Op::kModify && Fixed(kNeedsMovedRecordSaves)) {
      order = Unfiltered(m_model.Key());
      KeepAsRead(current);
    }
    int done = 0;
    if (step.op == Op::kAdd) {
      done = Slot<int>(m_table, ts::kTableAjoute, Context(), 0u, static_cast<eGV_LOCKTYPE>(0));
      ++m_nextId;
    } else if (step.op == Op::kModify) {
      done = Slot<int>(m_table, ts::kTableModifie, Context(), 0L, 0u, static_cast<eGV_LOCKTYPE>(0));
    } else {
      done = Slot<int>(m_table, ts::kTableSupprime, Context(), 0L, static_cast<eGV_LOCKTYPE>(0));
    }
    if (current < 0) {
      // From outside: the record added is the record at hand; where the
      // browse goes on from is left open (the next step that places it
      // again takes it up).
      Invalidate();
      m_model.Forget();
      if (done != (refused == 0 ? 1 : 0)) {
        m_model.Forget();
        return std::string("the add from outside answered ") + std::to_string(done) + " where the server " +
               (refused == 0 ? "takes it" : "refuses it (" + std::to_string(refused) + ")") + ": " +
               ErrorDump(m_table, &context);
      }
      if (refused != 0) {
        m_model.Forget();
        return CompareStored();
      }
      m_written.insert(m_nextId - 1);
      const std::string stored = CompareStored();
      if (!stored.empty()) return stored;
      const std::string read = RecordIs(m_nextId - 1, true);
      return read.empty() ? "" : "after the add from outside, " + read;
    }
    const std::vector<int> before = m_model.Rows();
    // The record's key values as the server held them before the write.
    std::vector<std::string> was = ServerRowsById().at(current);
    was.pop_back();
    Invalidate();
    std::vector<std::string> now = ServerRowsById().count(current) != 0 ? ServerRowsById().at(current) : was;
    if (now.size() > was.size()) now.pop_back();
    // A modification that changed a key value of the record: without
    // kNeedsMovedRecordSaves a save kept of the record may give the values
    // it was read with, nothing the model knows. (The driver tells a
    // change by the host's bytes, not the server's rule: a key part
    // written at all may count as one.)
    bool written = false;
    for (size_t p = 0; p < shape.parts.size(); ++p) written = written || PartValue(step, p) != "keep";
    const bool moved = step.op == Op::kModify && (now != was || written) && !Fixed(kNeedsMovedRecordSaves);
    for (auto& search : m_model.Searches()) Renew(search.second, search.first);
    // The positions saved stay, each with its search's matches after the
    // write; a deleted record's are no longer taken.
    for (auto saved = m_model.saved.begin(); saved != m_model.saved.end();) {
      if (refused == 0 && (step.op == Op::kDelete || moved) && saved->second.id == current) {
        saved = m_model.saved.erase(saved);
        continue;
      }
      if (saved->second.search) Renew(*saved->second.search, saved->second.key);
      ++saved;
    }
    if (done != (refused == 0 ? 1 : 0)) {
      m_model.Forget();
      return std::string("the write answered ") + std::to_string(done) + " where the server " +
             (refused == 0 ? "takes it" : "refuses it (" + std::to_string(refused) + ")") + ": " +
             ErrorDump(m_table, &context);
    }
    if (refused == 0 && step.op != Op::kDelete) m_written.insert(step.op == Op::kAdd ? m_nextId - 1 : current);
    // (The browse placed again at its record reads from there.)
    m_started.erase(m_model.Key());
    // A browse a filter handed the record to stays where the record stood
    // as handed.
    if (step.op == Op::kModify && refused == 0 && m_model.handed.id == current) m_model.handed.written = true;
    const std::string stored = CompareStored();
    if (!stored.empty() || refused != 0 || moved) {
      m_model.Forget();
      return stored;
    }
    // The record written is the record at hand, read as written. The
    // browse goes on from the record it stood on: modified, at its place
    // as written; deleted, from where it stood; after an add, from the
    // record read before it.
    if (step.op == Op::kDelete) {
      PlaceAtRecord(m_model.Key(), current, before);
      return "";
    }
    const std::string read = RecordIs(step.op == Op::kAdd ? m_nextId - 1 : current, true);
    if (!read.empty()) return std::string(step.op == Op::kAdd ? "after the add, " : "after the modification, ") + read;
    if (order.empty())
      PlaceAtRecord(m_model.Key(), current);
    else
      PlaceAfterModification(m_model.Key(), current, order);
    if (step.op == Op::kAdd) m_model.Away();
    return "";
  }

  // A move of several rows at once: the row the same moves one by one
  // reach, or outside when one of them leaves the rows.
  std::string Skip(const Step& step, const std::wstring& along) {
    const int direction = step.op == Op::kNext ? 1 : -1;
    for (int i = 0; i < step.count; ++i) {
      if (m_model.TurnsBack(direction)) {
        const int id = m_model.Current();
        m_model.Uncertain();
        m_model.PlaceAt(m_model.Key(), Ordered(m_model.Key()), id);
      }
      if (!m_model.Move(direction)) {
        // (Where a run of moves at once past an end leaves the browse for
        // the next move is left open.)
        m_model.SetEnd(0);
        break;
      }
    }
    eGV_LOCKTYPE granted{};
    if (Slot<int>(m_table, ts::kTableSkipRecord, Context(), along.c_str(),
                  step.op == Op::kNext ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS, static_cast<long>(step.count), 1,
                  static_cast<eGV_LOCKTYPE>(0), &granted, 0u) != 1)
      return "the move is refused: " + ErrorDump(m_table, &context);
    return Check();
  }

  // Runs one step on the table and on the model; what went wrong, or empty.
  std::string Play(const Step& step) {
    // A key change is pending until the next move: saving a position,
    // switching a filter and a modification are none.
    if (step.op != Op::kChangeKey && step.op != Op::kSavePosition && step.op != Op::kFilter &&
        step.op != Op::kFilterOff && step.op != Op::kModify)
      m_refindPending = false;
    // A move, a search or a return makes the browse along its key the
    // host's browse again.
    if (step.op != Op::kOtherWrite && step.op != Op::kEmptyTable) m_placeAgain &= ~(1u << step.key);
    const Model::Handed handed = m_model.handed;
    const OpSet placing = kBrowseOps | OpBit(Op::kSearchExact) | OpBit(Op::kSearchGeneric) | OpBit(Op::kChangeKey) |
                          OpBit(Op::kReturnPosition) | OpBit(Op::kProportion);
    if ((placing & OpBit(step.op)) != 0) m_model.handed = {};
    const std::wstring item = Item(step.key);
    eGV_LOCKTYPE granted{};
    switch (step.op) {
      case Op::kFirst:
      case Op::kLast: {
        if (Read(m_table, &context, item.c_str(), step.op == Op::kFirst ? GV_PARSE_FIRST : GV_PARSE_LAST) != 1)
          return "the read is refused: " + ErrorDump(m_table, &context);
        m_started.insert(step.key);
        m_model.EndSearch(step.key);
        m_model.Uncertain();
        const std::vector<int>& rows = Ordered(step.key);
        m_model.Place(step.key, rows, step.op == Op::kFirst || rows.empty() ? 0 : rows.size() - 1);
        if (rows.empty()) m_model.SetEnd(2);
        return Check();
      }
      case Op::kNext:
      case Op::kPrevious: {
        const std::wstring along = Item(m_model.Key());
        if (step.count > 1 && step.stop && m_model.End() == 0 &&
            (Fixed(kNeedsSkipInSearch) || !m_model.SearchAlong(m_model.Key())))
          return Skip(step, along);
        // Each move of the run applies where the one before left the browse.
        for (int i = 0; i < step.count && (i == 0 || Applies(step)); ++i) {
          if (m_model.TurnsBack(step.op == Op::kNext ? 1 : -1)) {
            const int id = m_model.Current();
            m_model.Uncertain();
            m_model.PlaceAt(m_model.Key(), Ordered(m_model.Key()), id);
          }
          const int end = m_model.End();
          if (Read(m_table, &context, along.c_str(), step.op == Op::kNext ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS) != 1)
            return "move " + std::to_string(i + 1) + " is refused: " + ErrorDump(m_table, &context);
          if (end != 0)
            MoveFromOutside(end, step.op == Op::kNext ? 1 : -1);
          else
            m_model.Move(step.op == Op::kNext ? 1 : -1);
          if (!m_model.Known()) return "";
          const std::string wrong = Check();
          if (!wrong.empty()) return "move " + std::to_string(i + 1) + ": " + wrong;
        }
        return "";
      }
      case Op::kSearchExact:
      case Op::kSearchGeneric: {
        m_started.erase(step.key);
        if (step.key == 2) return SearchComposite(step);
        const bool generic = step.op == Op::kSearchGeneric;
        const Column& column = KeyColumn(step.key);
        const std::string value = KeyValue(step.key, step.value, generic, step.high);
        // A NULL sought: the host's value of the key's type, marked NULL.
        const bool null = NullSought(step, *m_run.shape);
        CAny sought = SearchValue(column.kind, value, Bits(column));
        if (null) sought.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
        if (Search(m_table, &context, item.c_str(), sought, generic ? 1 : 0, step.forward ? 1 : 0,
                   step.stop ? GV_WPF_STOP_AFTER_MATCHES : 0u) != 1)
          return "the search is refused: " + ErrorDump(m_table, &context);
        const std::string name = KeyColumnName(step.key);
        differential::Search search;
        search.match = null      ? PartEqual(0, nullptr)
                       : generic ? BeginsCondition(column.kind, name, value)
                                 : EqualCondition(column, name, value);
        // The rows after the value in the key's order (PartAfter: an ENUM
        // or SET by member number, a part sorted descending the other way).
        search.past = null            ? PartAfter(0, nullptr)
                      : step.key == 1 ? PartAfter(0, &value, generic)
                                      : name + " > " + ComparedLiteral(column, value);
        search.forward = step.forward;
        search.stop = step.stop;
        // (The NULLs stand together, first.)
        search.regions = null || !(generic && PrefixInRuns(column, name));
        search.runs = !search.regions;
        Renew(search, step.key);
        m_model.Uncertain();
        m_model.StartSearch(step.key, Ordered(step.key), std::move(search));
        return Check();
      }
      case Op::kFilter: {
        m_started.erase(step.key);
        if (step.key == 2) return FilterComposite(step);
        const Column& column = KeyColumn(step.key);
        // The lower bound first, by the server's order of the values.
        int first = step.value, second = step.high;
        if (step.key != 0 && Rank(0, KeyValue(1, first, false)) > Rank(0, KeyValue(1, second, false)))
          std::swap(first, second);
        const std::string low = KeyValue(step.key, first, false);
        const std::string high = KeyValue(step.key, second, false);
        const CAny from = SearchValue(column.kind, low, Bits(column));
        const CAny to = SearchValue(column.kind, high, Bits(column));
        if (Slot<int>(m_table, ts::kTableFiltreByItem, Context(), item.c_str(), &from, 1, &to, 1,
                      static_cast<ISQLParserInformation*>(nullptr)) != 1)
          return "the filter is refused: " + ErrorDump(m_table, &context);
        // The identifier's rows between two numbers; a key's by rank.
        m_filter = step.key == 0 ? "(id >= " + low + " AND id <= " + high + ")" : RankedBetween({low}, {high}, 1);
        FilterSwitched(step.key);
        return "";
      }
      case Op::kFilterOff: {
        const std::wstring filtered = Item(m_model.filterKey);
        m_started.erase(m_model.filterKey);
        if (Slot<int>(m_table, ts::kTableDesactiveFiltre, Context(), filtered.c_str(), 0u) != 1)
          return "the filter's end is refused: " + ErrorDump(m_table, &context);
        FilterSwitched(-1);
        return "";
      }
      case Op::kChangeKey: {
        if (Slot<int>(m_table, ts::kTableChangeCle, Context(), item.c_str(), 0u) != 1)
          return "the key change is refused: " + ErrorDump(m_table, &context);
        m_started.erase(step.key);
        // A key change to the host's browse leaves it where it is: to the
        // key browsed, nothing changes; to the browse a filter handed the
        // record to, that browse goes on from the record, or from where
        // the record stood as handed when a modification has moved it
        // since. Any other key finds the record at hand again at the next
        // move.
        if (step.key == m_model.Key() && handed.key < 0) return "";
        m_refindPending = true;
        m_model.Uncertain();
        if (handed.key == step.key && handed.open)
          m_model.Forget();
        else if (handed.key == step.key && handed.id == m_model.RecordAtHand() && handed.written)
          PlaceAfterModification(step.key, handed.id, handed.order, kAsHanded);
        else
          PlaceAtRecord(step.key, m_model.RecordAtHand());
        return "";
      }
      case Op::kSavePosition: {
        const std::wstring along = Item(m_model.Key());
        int number = -1;
        if (Slot<int>(m_table, ts::kTableSauvePosition, Context(), along.c_str(), &number, 0u) != 1)
          return "the position's save is refused: " + ErrorDump(m_table, &context);
        const auto old = m_model.saved.find(step.slot);
        if (old != m_model.saved.end()) Slot<int>(m_table, ts::kTableLiberePosition, Context(), old->second.number);
        m_model.saved[step.slot] = {number, m_model.Key(), m_model.RecordAtHand(), m_model.SearchAlong(m_model.Key())};
        return "";
      }
      case Op::kReturnPosition: {
        const Saved saved = m_model.saved.at(step.slot);
        m_started.erase(saved.key);
        wchar_t along[255] = L"";
        if (Slot<int>(m_table, ts::kTableRetourPosition, Context(), saved.number, along, 1, 0u) != 1)
          return "the return is refused: " + ErrorDump(m_table, &context);
        if (Item(saved.key) != along) return "the return names the key " + AsciiNarrow(along);
        m_model.Uncertain();
        m_model.RestoreSearch(saved.key, saved.search);
        PlaceAtRecord(saved.key, saved.id);
        if (!m_model.Inside()) return "";
        return Check(Fixed(kNeedsSearchStateAcrossMoves));
      }
      case Op::kReread: {
        if (Slot<int>(m_table, ts::kTableLit, Context(), 0L, static_cast<eGV_LOCKTYPE>(0), &granted) != 1)
          return "the re-read is refused: " + ErrorDump(m_table, &context);
        return Check(Fixed(kNeedsSearchStateAcrossMoves));
      }
      case Op::kProportion: {
        // The row at the rank the per mille gives of the key's rows (at
        // least the first), as a first read there; the current per mille
        // is that rank's, rounded up.
        const unsigned perMille = static_cast<unsigned>(PerMille(step));
        if (Slot<int>(m_table, ts::kTablePositionne, Context(), item.c_str(), perMille,
                      static_cast<eGV_PRECISION>(0), 0u) != 1)
          return "the proportional position is refused: " + ErrorDump(m_table, &context);
        m_model.Uncertain();
        const std::vector<int>& rows = Ordered(step.key);
        const size_t moves = std::max<size_t>(1, perMille * rows.size() / 1000);
        m_model.Place(step.key, rows, moves - 1);
        const std::string wrong = Check();
        if (!wrong.empty() || !m_model.Inside()) return wrong;
        int current = -5;
        if (Slot<int>(m_table, ts::kTablePositionCourante, Context(), item.c_str(), &current,
                      static_cast<eGV_PRECISION>(0), 0u) != 1)
          return "the current proportion is refused: " + ErrorDump(m_table, &context);
        const int wanted = static_cast<int>((moves * 1000 + rows.size() - 1) / rows.size());
        if (current != wanted)
          return "the current proportion is " + std::to_string(current) + " per mille where the row is " +
                 std::to_string(moves) + " of " + std::to_string(rows.size()) + " (" + std::to_string(wanted) + ")";
        return "";
      }
      case Op::kOtherWrite:
      case Op::kEmptyTable:
        return OtherWrite(step);
      default:
        return Write(step);
    }
  }

  // Another connection writes the table (and its shadow) between the
  // driver's steps: adds a row, modifies or deletes one of the rows, or
  // deletes every row. The browse is placed again by the next step.
  std::string OtherWrite(const Step& step) {
    const Shape& shape = *m_run.shape;
    std::string sql;
    int touched = -1;
    auto valueOf = [&](size_t p, int index) {
      const Column& column = WriteColumn(p);
      if (index == -1) return std::string("NULL");
      return SqlLiteral(column.kind, column.values[static_cast<size_t>(std::max(index, 0)) % column.values.size()]);
    };
    const std::string pad = "'o" + std::to_string(step.row.back()) + "'";
    const std::vector<int> ids = Ids("SELECT id FROM " + TableName() + " ORDER BY id");
    if (step.op == Op::kEmptyTable) {
      sql = "DELETE FROM {}";
    } else if (step.slot == 0) {
      std::string columns = "id";
      std::string values = std::to_string(m_nextId);
      for (size_t p = 0; p < Writables(); ++p) {
        if (ExtraAt(p) != nullptr && ExtraAt(p)->generated) continue;
        columns += std::string(", ") + WriteName(p);
        values += ", " + valueOf(p, step.row[p]);
      }
      sql = "INSERT INTO {} (" + columns + ", pad) VALUES (" + values + ", " + pad + ")";
    } else if (ids.empty()) {
      return "";
    } else {
      touched = ids[static_cast<size_t>(step.value) % ids.size()];
      if (step.slot == 2) {
        sql = "DELETE FROM {} WHERE id = " + std::to_string(touched);
      } else {
        sql = "UPDATE {} SET pad = " + pad;
        for (size_t p = 0; p < Writables(); ++p) {
          if ((ExtraAt(p) != nullptr && ExtraAt(p)->generated) || step.row[p] == -2) continue;
          sql += std::string(", ") + WriteName(p) + " = " + valueOf(p, step.row[p]);
        }
        sql += " WHERE id = " + std::to_string(touched);
      }
    }
    auto on = [&](const std::string& table) {
      std::string text = sql;
      text.replace(text.find("{}"), 2, table);
      return Exec(text);
    };
    // (What the server refuses, a duplicate of a unique key, is not done.)
    if (on(Shadow()) != 0) return "";
    if (const unsigned refused = on(TableName()); refused != 0)
      return "the other connection's write is refused (" + std::to_string(refused) + ") where the copy took it";
    if (step.op == Op::kOtherWrite && step.slot == 0) ++m_nextId;
    Invalidate();
    m_placeAgain = ~0u;
    // (A browse's rows read whole before the write count as they were: a
    // proportional position waits for a first or last read.)
    m_started.clear();
    m_model.Forget();
    m_model.handed = {};
    // A position saved of a row written or deleted meanwhile is no longer
    // returned to; the searches' matches are the server's now.
    for (auto saved = m_model.saved.begin(); saved != m_model.saved.end();) {
      if (step.op == Op::kEmptyTable || saved->second.id == touched) {
        saved = m_model.saved.erase(saved);
        continue;
      }
      if (saved->second.search) Renew(*saved->second.search, saved->second.key);
      ++saved;
    }
    for (auto& search : m_model.Searches()) Renew(search.second, search.first);
    (void)shape;
    return CompareStored();
  }

  // Runs `steps` on a new table of the run; the first step that went
  // wrong.
  std::optional<Failure> Play(const Trial& run, const std::vector<Step>& steps) {
    if (!MakeTable(run)) return Failure{0, "the table cannot be made"};
    for (size_t i = 0; i < steps.size(); ++i) {
      if ((run.ops & OpBit(steps[i].op)) == 0 || !Applies(steps[i])) continue;
      const std::string wrong = Play(steps[i]);
      if (!wrong.empty()) return Failure{i, wrong};
    }
    return std::nullopt;
  }

  // The steps of a sequence that apply, as a reader follows them.
  std::string Listing(const Trial& run, const std::vector<Step>& steps, size_t upto) {
    std::ostringstream out;
    for (size_t i = 0; i < steps.size() && i <= upto; ++i) out << "  " << (i + 1) << ". " << differential::Describe(steps[i], *run.shape) << "\n";
    return out.str();
  }

  // Runs a generated sequence; on a failure, shrinks it and reports the
  // shortest failing sequence found.
  void Verify(const Trial& run, int count, int shrinkBudget) {
    const std::vector<Step> steps = Generate(*run.shape, run.ops, run.seed, count);
    const std::string label = std::string(run.shape->label) + ", seed " + std::to_string(run.seed) + ", window " +
                              (run.window.empty() ? "the driver's" : AsciiNarrow(run.window) + " rows");
    const std::optional<Failure> failure = Play(run, steps);
    if (!failure) return;
    std::vector<Step> shortest(steps.begin(), steps.begin() + static_cast<long>(failure->step + 1));
    shortest = Shrink<Step>(
        shortest,
        [&](const std::vector<Step>& candidate) {
          const std::optional<Failure> again = Play(run, candidate);
          return again.has_value() && again->what.find("cannot be made") == std::string::npos;
        },
        shrinkBudget);
    // The shortest sequence's own failure, and its steps that apply.
    const std::optional<Failure> last = Play(run, shortest);
    std::vector<Step> applying;
    if (last) {
      MakeTable(run);
      for (size_t i = 0; i <= last->step && i < shortest.size(); ++i) {
        if ((run.ops & OpBit(shortest[i].op)) == 0 || !Applies(shortest[i])) continue;
        applying.push_back(shortest[i]);
        if (!Play(shortest[i]).empty()) break;
      }
    }
    ADD_FAILURE() << label << ": step " << (failure->step + 1) << " (" << differential::Describe(steps[failure->step], *run.shape)
                  << "): " << failure->what << "\nshortest failing sequence found:\n"
                  << Listing(run, applying, applying.size()) << "which ends: "
                  << (last ? last->what : std::string("(no longer fails)"));
  }

  Trial m_run{};
  Model m_model;
  IGVTable* m_table = nullptr;
  std::string m_name;
  std::string m_filter;  // the filter's condition on the server
  bool m_refindPending = false;  // a key changed, no move since
  unsigned m_placeAgain = 0;  // by key: another connection wrote, no placing step along it since
  std::set<int> m_written;       // the rows the driver added or modified
  std::set<int> m_started;       // the keys whose browse a first or last read started (no search since)
  int m_nextId = 1;
  // By part, by index in its column's values (past them, the values the
  // host holds of them): the value's rank in the server's order of them
  // (from 1, peers alike).
  std::vector<std::vector<size_t>> m_ranks;
  size_t m_keySize = 0;  // the composite key item's size
  std::map<int, std::vector<int>> m_ordered;
  std::map<int, std::vector<std::string>> m_rows;
};

// ---- Fixed seeds, one test per shape ----

class TableEngineDifferentialShapeTest : public TableEngineDifferentialTest,
                                         public ::testing::WithParamInterface<Shape> {};

// The operations the fixed seeds draw.
constexpr OpSet kFixedOps = kEveryOp;

TEST_P(TableEngineDifferentialShapeTest, EveryStepAgreesWithTheServer) {
  const Shape& shape = GetParam();
  if ((kFixed & shape.waits) != shape.waits)
    GTEST_SKIP() << shape.label << " waits for a fix (flags " << shape.waits << ")";
  for (const uint64_t seed : {1u, 2u, 3u}) {
    for (const std::wstring window : {L"7", L""}) {
      Verify({&shape, seed, window, kFixed, kFixedOps}, 150, 150);
      if (HasFailure()) return;
    }
  }
}

// Seeds the long run found failing, kept once their fault was fixed: the
// shape, the seed and the steps that reach the fault.
TEST_F(TableEngineDifferentialTest, SeedsTheLongRunFound) {
  struct Found {
    const char* shape;
    uint64_t seed;
    int steps;
  };
  const Found found[] = {
      // A first read along a composite unique key with a nullable part,
      // after a read along another key: the window's ORDER BY lacked the
      // identifier when the record at hand held the part set.
      {"IntIntUniqueNullable", 299554, 20},
      {"IntIntUniqueNullable", 970506, 720},
      // A search on a DATETIME(6) key for the value the row at hand holds
      // to the millisecond: the row's finer value was sent in its place.
      {"DateTime6", 7, 12},
      // A browse back from the first row along an ENUM key the host
      // describes as a fixed text item: bounded by text, not by member.
      {"EnumDescribedAsText", 8, 5},
      // A generic search on a utf8mb4_bin key: the server's index range
      // for the LIKE left out the values past U+FFFF after the prefix.
      {"TextBinPastTheBmp", 7, 119},
      {"TextBinPastTheBmp", 8, 201},
      // A BINARY(4) key sought by a shorter value; a SET key sought by a
      // value no row holds (the rows after it are by member); a DATETIME(6)
      // set to the value read (no change: the row keeps its finer value).
      {"Binary", 9, 1},
      {"Set", 7, 132},
      {"DateTime6", 9, 199},
      // A filter from 0 to 0 on a nullable key takes the NULL rows (the
      // zero can stand for one), which the model left out; on a DECIMAL
      // key zero was the smallest amount, and the bound was left open.
      {"IntNullable", 10079, 370},
      {"Decimal", 10079, 260},
      {"Double", 7, 820},
      // Back from the first match of a search for zero: the rows before it
      // (`a < 0`) left the NULLs out.
      {"IntNullable", 11, 350},
      // A filter on a DATETIME key: each bound was taken for the type's
      // smallest value, and left open.
      {"DateTime", 2, 250},
      {"DateTime", 3, 160},
      // An empty SET added from a row whose SET is NULL: the driver keeps
      // the NULL (an empty memo of a nullable column is no value), which
      // the model wrote as the empty set.
      {"Set", 2, 255},
      // A search for .123999 on a DATETIME(6) key while the row at hand
      // held .123456 (read as .123): the row's own value stood for the
      // host's; a modification to the value the row reads as leaves it.
      {"DateTime6", 3, 100},
      {"DateTime6", 2, 390},
      // A search that stops after its matches, placed again on a record
      // past them: the browse ended there.
      {"TextCi", 1, 272},
      {"IntNullable", 1, 272},
      // A position saved right after a key change carried no search: the
      // return ended it.
      {"IntIntUniqueNullable", 2, 162},
      // The matches entered from the rows after them (or before them) were
      // bounded by the identifier alone: rows were lost.
      {"Float", 12, 324},
      {"TextLatin1", 13, 893},
      // The record returned to, and the moves from it, were found by the
      // driver's own comparison, not by the server's condition.
      {"Year", 13, 762},
      {"Year", 22, 953},
      {"TextLatin1", 34, 226},
      // A position returned to under another search than the rows at hand
      // were read by kept those rows (and the other search's stop); a
      // browse placed again by a search not read by regions went out of
      // the file moving back over its record.
      {"Enum", 61, 158},
      // A generic search on a SET key, whose matches stand in several runs
      // of the member order: a NULL row and a case variant took the wrong
      // found state once placed again; a prefix that names no member
      // bounded the rows past it as a text; a later window of the rows
      // past the value was bounded by the key alone (the matches between
      // them came back); a move turning back read the sets on.
      {"Set", 2, 230},
      {"Set", 3, 915},
      {"Set", 5, 95},
      {"Set", 1, 30},
      {"Set", 4, 420},
      {"Enum", 2, 870},
      // A key change after a record added, found and modified: the save
      // kept for the record at the change was the one kept at its add (the
      // same record), which held its key before the modification.
      {"Enum", 791953, 380},
      // A composite key sought with its last parts NULL (a buffer that
      // ends after its first part): a NULL date part's comparison was IS
      // NULL whatever its operator, which left the rows of the same first
      // part and a date set out of the rows after the value.
      {"IntDateInt", 3, 280},
      // A real sought in, bounding or written to a DECIMAL(65,0) key: the
      // host's text of it, a real literal where it took an exponent, was
      // compared as a real or a decimal as the server's plan fell, and
      // stored as the server's shortest digits of it.
      {"Decimal65", 1, 240},
      {"Decimal65", 2, 70},
      {"Decimal65", 3, 90},
      // A search on a composite key, past its first window, was found by
      // the key's bytes: a match the collation makes equal (case, trailing
      // spaces) or a generic search's longer text was not found, a NULL
      // part was taken for 0; a search that stopped after its matches let
      // the browse go on past them.
      {"EnumTimeText", 3, 120},
      {"IntText", 4, 220},
      {"IntText", 1, 235},
      {"IntIntUniqueNullable", 531479, 125},
      {"IntText", 687015, 925},
      // A generic search on a composite key whose last part given is an
      // ENUM (its matches in several runs of the member order), placed
      // again, read by regions: a move back from its first match ended
      // the browse.
      {"EnumTimeText", 578153, 105},
      // A generic search for 'ab' on a utf8mb4_unicode_ci key: the
      // server's index range for the LIKE left out 'ab' followed by a
      // character past U+FFFF, which that collation weighs above U+FFFF.
      {"TextUnicodeCiPastTheBmp", 1, 25},
      // A move of several rows at once while a search is in force: the
      // count carried from one region of the search (or one window) to the
      // next was lost or counted twice, and the browse stopped on another
      // row than the same moves one by one.
      {"IntTextUnique", 3, 40},
      {"TextBinPastTheBmp", 381647, 810},
      {"Set", 381647, 500},
      // A key change after a filter along another item than the one
      // browsed: the filter's browse, made the one the key change leaves,
      // gave the record its own browse last stood on, not the record at
      // hand.
      {"IntTextUnique", 821275, 500},
      // A generic search on a composite key whose part sought is an ENUM,
      // turned back and forth: the row read again was found by the key's
      // bytes ('\xC3\xA9' is not the 'E' sought), not by the member the
      // value names under the column's collation.
      {"EnumAccentInt", 895735, 645},
      // A filter switched off along another key while such a search stops
      // after its matches: the browse along the composite stays where it
      // is, its search read as it was (the model placed it again).
      {"EnumAccentInt", 676960, 525},
      // The same on a composite of an INT and a SET: its matches stand in
      // several runs of the key's order ('\xC3\xA9' and '\xC3\xA9,m' with
      // 'x,\xC3\xA9' between them) and were read as one; a NULL part read
      // again was found by an empty value, a row by an empty last text as
      // a prefix.
      {"IntSetAccent", 330714, 75},
      {"IntSetAccent", 607923, 170},
      {"IntSetAccent", 315770, 80},
      // A modification of the key browsed (or of a part the server holds
      // equal while its bytes differ, a padded BINARY; of a composite key's
      // part; of a SET), then a move, a position saved and returned to or
      // a key change: the saves gave the record as it was read.
      {"Binary", 571676, 390},
      {"IntTextUnique", 571676, 95},
      {"Set", 840744, 380},
      // The same while another browse waited to find its own record again:
      // that browse's look for a save of the record modified kept the
      // record as written in the save the moved browse's old place held,
      // and the moved browse went on from the record's new place.
      {"EnumAccentUnicodeCi", 2, 580},
      // A position saved during a search, then a modification moving the
      // record along an ENUM key, and the return: the record as read and
      // as written had one save (an ENUM is a memo, outside the bytes the
      // record is known by), and the place took it back to the values read.
      {"Enum", 840744, 445},
      // A filter bounded by the largest double (from 0, or from the
      // smallest): the bound was left open, so the lower bound of 0 (or
      // no filter at all) took the NULL rows in.
      {"DoubleExtremes", 5, 210},
      {"DoubleExtremes", 1, 710},
      // A generic search for NULL from the last, next, previous: the NULL
      // rows, which stand together before every value, were read as runs
      // of the key's order and read not found where the server matches
      // them.
      {"Set", 986281, 650},
      {"Inet4", 986281, 650},
      // A generic search along a composite key whose last part given is a
      // binary, from the last, then next: the rows past its matches were
      // bounded past the leading bytes as a value (b > X'41'), and the
      // match X'41000001' was read again.
      {"IntBinaryUnique", 986281, 400},
      {"IntBinaryUnique", 847971, 90},
      // The same whose last part given is an INET6 or a UUID, sought by a
      // text (a whole value's, or its leading characters): the rows past
      // its matches were bounded by the text as a value of the type
      // (b > '01234567-...'), where the type's order holds the rows that
      // do not begin with it on both sides of that value.
      {"Inet6Int", 1, 70},
      {"IntUuidText", 1, 480},
      {"IntUuidText", 2, 520},
      // A filter along another item than the one browsed, a modification
      // moving the record along the filter's item, a key change to that
      // item, next: the filter's browse, handed the record, is the one
      // browsed, and goes on from where the record stood as handed (the
      // model placed it at the record as written).
      {"BitInt", 8086, 750},
      {"IntDescText", 8086, 750},
      // A DECIMAL key browsed under a filter, its last row modified to
      // NULL, next: the zero read and the NULL written were taken for the
      // same value, and the browse went on from the NULL's place (the
      // filter's first row). Along the composite key, a filter whose bounds
      // the host holds alike (DATETIME(6) parts equal to the millisecond)
      // is one equality, which takes the NULL rows at a zero part in.
      {"DecimalDateTime6", 8675309, 270},
      // A search, a key change, a modification that takes the record out
      // of the search's matches, a re-read: the key change is still to
      // find its record (a write moves no browse).
      {"TextBin", 2718281, 241},
      // A table without a unique key: a modification along the identifier,
      // a re-read, another, next (the browse must take the record as read
      // again, or its place is the record before the second write); positions
      // returned to under a composite exact search, the last one a row of
      // the result at hand, then rows on at once past the region of that
      // result (out of the rows where the server has more).
      {"FloatDoubleAlikeKeyless", 424243, 700},
      {"FloatDoubleAlikeKeyless", 212019, 1626},
      // The same table searched: a window of a search's regions read from
      // the last row reached a row that was then taken for its own
      // duplicate, and a key change from it went out of the rows (a generic
      // search, moves across its regions after an add); a position saved of
      // a FLOAT as written, which the server holds less finely, and a
      // modification of the record read back: the write did not reach the
      // save, whose bytes differ.
      {"FloatDoubleAlikeKeyless", 42, 941},
      {"FloatDoubleAlikeKeyless", 33, 760},
      {"FloatDoubleAlikeKeyless", 31415, 2755},
      {"FloatDoubleAlikeKeyless", 38, 365},
      // A filter set along the identifier right after a key change, with
      // no move between (the key change's browse still to find its record):
      // the filter's browse went on from where it last stood, not from the
      // record at hand.
      {"EnumTimeText", 38583, 215},
      // A return to a position saved without a search, then to one saved
      // under a search that stops after its matches: the search went on
      // stopping (a stop the return without a search left behind).
      {"IntNullable", 542226, 2000},
      {"Set", 691088, 5000},
      // A DATETIME(6) written away from the value read and back to its
      // millisecond: the record kept the server's finer value of before and
      // a key change went on from that place.
      {"DateTime6", 389297, 2000},
      // A return to a position saved before the row was written since: the
      // record as saved, not as the server holds it.
      {"Inet6", 233217, 1100},
      // A write of an ENUM item alone, a move out of the rows and a return:
      // the browse's own copy of the record, kept by identity, went over
      // the save the write had refreshed, and the browse went on from the
      // old value.
      {"EnumAccentGeneralCi", 15781, 2000},
  };
  for (const Found& f : found) {
    for (const Shape& shape : Shapes()) {
      if (std::string(shape.label) != f.shape) continue;
      for (const std::wstring window : {L"7", L""}) {
        Verify({&shape, f.seed, window, kFixed, kEveryOp}, f.steps, 150);
        if (HasFailure()) return;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, TableEngineDifferentialShapeTest, ::testing::ValuesIn(Shapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.label); });

// ---- The long run ----

std::vector<uint64_t> SeedsFromEnvironment() {
  const char* given = std::getenv("OVTEST_DIFF_SEEDS");
  std::vector<uint64_t> seeds;
  if (given == nullptr || *given == 0) return seeds;
  const std::string text = given;
  if (text.find(',') == std::string::npos) {
    std::mt19937_64 random(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int i = 0; i < std::stoi(text); ++i) seeds.push_back(random() % 1000000);
  } else {
    std::stringstream list(text);
    for (std::string seed; std::getline(list, seed, ',');) seeds.push_back(std::stoull(seed));
  }
  return seeds;
}

// What counts as fixed: OVTEST_DIFF_WAITS ("all", or a mask of the
// flags), kFixed without it.
uint64_t FixedFromEnvironment() {
  const char* waits = std::getenv("OVTEST_DIFF_WAITS");
  return waits == nullptr ? kFixed : std::string(waits) == "all" ? ~uint64_t{0} : std::stoull(waits, nullptr, 0);
}

TEST_F(TableEngineDifferentialTest, LongRun) {
  const std::vector<uint64_t> seeds = SeedsFromEnvironment();
  if (seeds.empty()) GTEST_SKIP() << "OVTEST_DIFF_SEEDS is not set";
  const char* steps = std::getenv("OVTEST_DIFF_STEPS");
  const int count = steps != nullptr ? std::stoi(steps) : 1000;
  const char* shapes = std::getenv("OVTEST_DIFF_SHAPES");
  const std::string only = shapes != nullptr ? "," + std::string(shapes) + "," : "";
  const uint64_t fixed = FixedFromEnvironment();
  for (const uint64_t seed : seeds) {
    for (const Shape& shape : Shapes()) {
      if (!only.empty() && only.find("," + std::string(shape.label) + ",") == std::string::npos) continue;
      if ((fixed & shape.waits) != shape.waits) continue;
      for (const std::wstring window : {L"7", L""}) {
        std::printf("seed %llu, %s, window %s\n", static_cast<unsigned long long>(seed), shape.label,
                    window.empty() ? "the driver's" : "7 rows");
        std::fflush(stdout);
        Verify({&shape, seed, window, fixed, kEveryOp}, count, 400);
      }
    }
  }
}

// ---- Generated tables ----

// Tables drawn from their seeds (DifferentialGenerator.h), each driven as
// a named shape is, at both windows. What the driver still waits for is
// left out of them (the generator's stand-ins).
TEST_F(TableEngineDifferentialTest, GeneratedTablesAgreeWithTheServer) {
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    const std::unique_ptr<GeneratedTable> table = GenerateTable(seed, kFixed);
    SCOPED_TRACE(table->label + ": " + DescribeTable(table->shape));
    for (const std::wstring window : {L"7", L""}) {
      Verify({&table->shape, seed, window, kFixed, kGeneratedOps}, 150, 150);
      if (HasFailure()) return;
    }
  }
}

// Generated tables the long run found failing, kept once their fault was
// fixed: the table's seed (its steps' seed too), the steps that reach the
// fault, and the operations drawn then.
TEST_F(TableEngineDifferentialTest, GeneratedSeedsTheLongRunFound) {
  struct Found {
    uint64_t table;
    int steps;
    OpSet ops;
  };
  const Found found[] = {
      // A DATETIME(6) key read to the millisecond (.123 of .123456), a
      // DATETIME(2) or TIMESTAMP(2) one whose server's text has fewer
      // digits than the host's (.50 read as .500, .12 as .120): the same
      // value at the millisecond the item holds.
      {663982, 6, kEveryOp},
      {330835, 2, kEveryOp},
      {856149, 4, kEveryOp},
      // An empty TEXT written over a NULL of a nullable column: '' beside
      // a row holding '' of a UNIQUE key; a row another connection added
      // with a NULL memo.
      {978081, 9, kGeneratedOps},
      {23, 175, kGeneratedOps},
      // A search on a key part sorted descending whose prefix matches stand
      // in runs (an INET4 part given a leading text, one column or last of
      // a composite): the prefix stands before every value in the key's
      // order, every other row after its matches, the NULLs last (the
      // search met the NULLs alone, or nothing).
      {604043, 153, kGeneratedOps},
      {151001, 94, kGeneratedOps},
      {804838, 1000, kEveryOp},
      {848983, 100, kEveryOp},
      // A composite key's INET4, INET6 or UUID part in a share of its own
      // (its longest text), a BLOB part sought without its share's zero
      // padding: the search stood on the parts before it alone, or met no
      // row.
      {368690, 1000, kEveryOp},
      {272906, 79, kEveryOp},
      {949049, 60, kEveryOp},
      {586015, 50, kEveryOp},
      // Generic searches and moves on text and number keys: a prefix that
      // ends with a space (PAD SPACE: the rows equal to it that do not
      // begin with it lie before it), a memo key written as read leaving
      // the record in place in a table without a unique key.
      {47508, 100, kEveryOp},
      {430154, 150, kEveryOp},
      {376137, 600, kEveryOp},
      // In a table without a unique key a text written as one its
      // collation takes for the value read ('É' as 'e') leaves the record
      // where it was: a move back met the record itself.
      {376137, 130, kGeneratedOps},
      // A proportional position (and a skip from an end) after the browse
      // was placed again from a record (past an end, back from there):
      // counted from that record, not the key's end, and the move after it
      // went out of the rows.
      {535678, 25, kGeneratedOps},
      {22942, 70, kGeneratedOps},
      // A BINARY(4) key part written as X'41' over the 0x41000000 read (the
      // same value the column stores) in a table without a unique key: the
      // record was taken for moved, and a move back met it again.
      {917074, 1486, kGeneratedOps},
      {519667, 530, kEveryOp},
      {205438, 60, kEveryOp},
      {893219, 450, kEveryOp},
      // After a write the record holds the values the server computed for
      // its generated columns (a re-read, a move back and a return gave
      // them as before the write); an empty value of a nullable memo is
      // stored '' (it was stored NULL).
      {186333, 400, kEveryOp},
      {583841, 271, kEveryOp},
      {369464, 466, kEveryOp},
      {703993, 458, kEveryOp},
      {8381, 322, kEveryOp},
      {816440, 224, kEveryOp},
      {954953, 120, kEveryOp},
      {385671, 80, kEveryOp},
  };
  for (const Found& f : found) {
    const std::unique_ptr<GeneratedTable> table = GenerateTable(f.table, kFixed);
    SCOPED_TRACE(table->label + ": " + DescribeTable(table->shape));
    for (const std::wstring window : {L"7", L""}) {
      Verify({&table->shape, f.table, window, kFixed, f.ops}, f.steps, 150);
      if (HasFailure()) return;
    }
  }
}

// The long form:
//   OVTEST_DIFF_GENERATED=50 (that many random tables) or 4,17 (those
//   tables' seeds)
//   OVTEST_DIFF_STEPS=2000 (steps a table and window, 1000 without it)
//   OVTEST_DIFF_SEEDS=3 or 7,19 (the steps' seeds; the table's own without it)
//   OVTEST_DIFF_WAITS as for the long run (all: every draw the generator has)
//   OVTEST_DIFF_OPS=0x7fff (a mask of the operations drawn: 0x7fff those
//   the named shapes draw; every one without it)
//   ctest -R TableEngineDifferentialTest.GeneratedLongRun --output-on-failure
// prints each table as declared, and a failing sequence shrunk.
TEST_F(TableEngineDifferentialTest, GeneratedLongRun) {
  const char* given = std::getenv("OVTEST_DIFF_GENERATED");
  if (given == nullptr || *given == 0) GTEST_SKIP() << "OVTEST_DIFF_GENERATED is not set";
  std::vector<uint64_t> tables;
  const std::string text = given;
  if (text.find(',') == std::string::npos) {
    std::mt19937_64 random(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int i = 0; i < std::stoi(text); ++i) tables.push_back(random() % 1000000);
  } else {
    std::stringstream list(text);
    for (std::string seed; std::getline(list, seed, ',');) tables.push_back(std::stoull(seed));
  }
  const char* steps = std::getenv("OVTEST_DIFF_STEPS");
  const int count = steps != nullptr ? std::stoi(steps) : 1000;
  const std::vector<uint64_t> seeds = SeedsFromEnvironment();
  const uint64_t fixed = FixedFromEnvironment();
  const char* drawn = std::getenv("OVTEST_DIFF_OPS");
  const OpSet ops = drawn != nullptr ? static_cast<OpSet>(std::stoul(drawn, nullptr, 0)) : kGeneratedOps;
  for (const uint64_t tableSeed : tables) {
    const std::unique_ptr<GeneratedTable> table = GenerateTable(tableSeed, fixed);
    SCOPED_TRACE(table->label + ": " + DescribeTable(table->shape));
    for (const uint64_t seed : seeds.empty() ? std::vector<uint64_t>{tableSeed} : seeds) {
      for (const std::wstring window : {L"7", L""}) {
        std::printf("table %llu (%s), seed %llu, window %s\n", static_cast<unsigned long long>(tableSeed),
                    DescribeTable(table->shape).c_str(), static_cast<unsigned long long>(seed),
                    window.empty() ? "the driver's" : "7 rows");
        std::fflush(stdout);
        Verify({&table->shape, seed, window, fixed, ops}, count, 400);
      }
    }
  }
}

// ---- The windows of generated tables ----

// The SELECTs of one table sent through the client library's entry while
// a SentWindows lives.
std::vector<std::string>* g_sentWindows = nullptr;
std::string g_windowTable;
PFN_mysql_real_query g_pfnRealQuery = nullptr;

int OV_CLIENT_CALL RecordWindow(MYSQL* handle, const char* query, unsigned long length) {
  const std::string sql(query, length);
  if (g_sentWindows != nullptr && sql.rfind("SELECT ", 0) == 0 && sql.find(g_windowTable) != std::string::npos)
    g_sentWindows->push_back(sql);
  return g_pfnRealQuery(handle, query, length);
}

class SentWindows {
 public:
  SentWindows(std::vector<std::string>* into, const std::string& table) {
    g_sentWindows = into;
    g_windowTable = "`" + table + "`";
    g_pfnRealQuery = g_pfn_mysql_real_query;
    g_pfn_mysql_real_query = &RecordWindow;
  }
  ~SentWindows() {
    g_pfn_mysql_real_query = g_pfnRealQuery;
    g_sentWindows = nullptr;
  }
  SentWindows(const SentWindows&) = delete;
  SentWindows& operator=(const SentWindows&) = delete;
};

// Each generated table at 2,000 rows, where a window that scans the table
// or sorts it shows in the server's counters: the windows of a browse
// along each of its keys, both ways, read the key's index range (EXPLAIN:
// no table scan, no sort; run: no row read by a scan, none sorted). A key
// with a prefix part holds no order of its values: the server sorts its
// windows, and they are left out.
TEST_F(TableEngineDifferentialTest, GeneratedWindowsReadTheirIndex) {
  std::vector<uint64_t> seeds;
  for (uint64_t seed = 1; seed <= 40; ++seed) seeds.push_back(seed);
  // Kept by a UNIQUE NOT NULL key of a DESC part (no primary key): along
  // another key the ties went on by that part ascending, and the server
  // sorted the table for each window.
  seeds.push_back(67);
  for (const uint64_t seed : seeds) {
    const std::unique_ptr<GeneratedTable> table = GenerateTable(seed, kFixed);
    table->shape.rows = 2000;
    SCOPED_TRACE(table->label + ": " + DescribeTable(table->shape));
    ASSERT_TRUE(MakeTable({&table->shape, seed, L"7", kFixed, kEveryOp}));
    ASSERT_EQ(Exec("ANALYZE TABLE " + TableName()), 0u);
    // (The windows name the table alone, in the connection's database.)
    ASSERT_EQ(Exec("USE " + Utf8Of(database)), 0u);
    const std::vector<std::wstring> keys = KeyItems(table->shape);
    for (size_t key = 0; key < keys.size(); ++key) {
      bool prefixed = false;
      for (size_t p = 0; key > 0 && p < (key == 1 ? 1 : table->shape.parts.size()); ++p)
        prefixed = prefixed || std::string(table->shape.parts[p].keyPart).find('(') != std::string::npos;
      if (prefixed) continue;
      // A UNIQUE key with a part that can be NULL, beside a primary key:
      // its peers (NULL groups) go in primary key order, and the server
      // will not read a unique index in that order, so it sorts.
      bool nullableUnique = false;
      for (const Part& part : table->shape.parts) nullableUnique = nullableUnique || part.nullable;
      nullableUnique = nullableUnique && table->shape.unique && table->shape.identity != Identity::kUniqueKey;
      if (nullableUnique && key > 0) continue;
      // Without a NOT NULL unique key of whole columns the server keeps the
      // rows by a number of its own, which no ORDER BY can name: the
      // windows' ties go on by the identity's columns, which it sorts.
      bool identityPrefixed = false;
      for (size_t p = 0; p < table->shape.identityParts && table->shape.identity == Identity::kUniqueKey; ++p)
        identityPrefixed = identityPrefixed || std::string(table->shape.parts[p].keyPart).find('(') != std::string::npos;
      if (table->shape.keyless || identityPrefixed) continue;
      for (const bool backward : {false, true}) {
        SCOPED_TRACE(AsciiNarrow(keys[key]) + (backward ? ", backward" : ", forward"));
        std::vector<std::string> sent;
        {
          SentWindows recording(&sent, m_name);
          int moved = Read(m_table, &context, keys[key].c_str(), backward ? GV_PARSE_LAST : GV_PARSE_FIRST);
          for (int i = 0; i < 40 && moved == 1 && Outside(m_table, &context, keys[key].c_str()) == 0; ++i)
            moved = Read(m_table, &context, keys[key].c_str(), backward ? GV_PARSE_PREVIOUS : GV_PARSE_NEXT);
          EXPECT_EQ(moved, 1) << ErrorDump(m_table, &context);
        }
        EXPECT_FALSE(sent.empty());
        for (const std::string& sql : sent) {
          SCOPED_TRACE(sql);
          const auto plan = ServerRows(client, "EXPLAIN " + sql);
          ASSERT_FALSE(plan.empty());
          ASSERT_GE(plan[0].size(), 10u);
          EXPECT_NE(plan[0][3], "ALL");
          EXPECT_EQ(plan[0][9].find("filesort"), std::string::npos) << plan[0][9];
          // The rows read by a scan and the rows sorted, this session's.
          auto counters = [&] {
            std::pair<long long, long long> counted{0, 0};
            for (const auto& row : ServerRows(client, "SHOW SESSION STATUS WHERE Variable_name IN "
                                                      "('Handler_read_rnd_next', 'Sort_rows')"))
              (row[0] == "Sort_rows" ? counted.second : counted.first) = std::stoll(row[1]);
            return counted;
          };
          const auto before = counters();
          ServerRows(client, sql);
          const auto after = counters();
          EXPECT_EQ(after.first - before.first, 0) << "rows read by a scan";
          EXPECT_EQ(after.second - before.second, 0) << "rows sorted";
        }
        if (HasFailure()) return;
      }
    }
    CloseOpen();
  }
}

// ---- Every collation the server lists ----

// A text key of each utf8mb4, utf8mb3 and latin1 collation the server
// lists (CollationTextColumn: case, accent and order variants, values past
// U+FFFF in utf8mb4), a short sequence each in every build. The long form:
//   OVTEST_DIFF_COLLATION_STEPS=2000 (steps a collation, 40 without it)
//   OVTEST_DIFF_SEEDS=3 or 7,19 (seed 1 without it)
//   OVTEST_DIFF_COLLATIONS=utf8mb4_czech_ci,latin1_bin (every one without it)
//   OVTEST_DIFF_WAITS as for the long run
//   ctest -R TableEngineDifferentialTest.EveryCollation --output-on-failure
TEST_F(TableEngineDifferentialTest, EveryCollationAgreesWithTheServer) {
  const char* steps = std::getenv("OVTEST_DIFF_COLLATION_STEPS");
  const int count = steps != nullptr ? std::stoi(steps) : 40;
  std::vector<uint64_t> seeds = SeedsFromEnvironment();
  if (seeds.empty()) seeds.push_back(1);
  const char* named = std::getenv("OVTEST_DIFF_COLLATIONS");
  const std::string only = named != nullptr ? "," + std::string(named) + "," : "";
  const uint64_t fixed = FixedFromEnvironment();
  // By their full names: the server lists some (the UCA 14.0 ones) under a
  // short name shared by several character sets.
  const auto collations =
      ServerRows(client,
                 "SELECT FULL_COLLATION_NAME, CHARACTER_SET_NAME FROM "
                 "information_schema.COLLATION_CHARACTER_SET_APPLICABILITY WHERE CHARACTER_SET_NAME IN ('utf8mb4', "
                 "'utf8mb3', 'latin1') ORDER BY 1");
  ASSERT_GT(collations.size(), 40u);
  int walked = 0;
  for (const auto& row : collations) {
    const std::string& collation = row[0];
    if (!only.empty() && only.find("," + collation + ",") == std::string::npos) continue;
    std::wstring declaration;
    const Column column =
        CollationTextColumn(row[1], collation, (fixed & kNeedsExpansionsAndContractions) != 0, &declaration);
    // A utf8mb4 key holds values past U+FFFF: a generic search meets them
    // where the collation weighs them above the prefix's index range.
    const uint64_t waits = (row[1] == "utf8mb4" ? uint64_t{kNeedsWeighedPrefixPastTheBmp} : 0u) |
                           (collation.find("_w2") != std::string::npos ? uint64_t{kNeedsExpansionsAndContractions} : 0u) |
                           (collation.find("uca1400") != std::string::npos ? uint64_t{kNeedsSortLengthByFullName} : 0u);
    const Shape shape{collation.c_str(), {{"a", column, true}}, false, waits, 40};
    if ((fixed & shape.waits) != shape.waits) continue;
    ++walked;
    for (const uint64_t seed : seeds) {
      if (steps != nullptr) {
        std::printf("seed %llu, %s\n", static_cast<unsigned long long>(seed), collation.c_str());
        std::fflush(stdout);
      }
      Verify({&shape, seed, L"7", fixed, kEveryOp}, count, 100);
      if (HasFailure() && steps == nullptr) return;
    }
  }
  EXPECT_GT(walked, 0);
}

}  // namespace
