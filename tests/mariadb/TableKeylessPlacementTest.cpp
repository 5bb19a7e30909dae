// A table without any unique key (id keyed, not unique), by raw IGVTable
// slots on the real server: a browse placed again on its record (a key
// change, a write, a search's place after an add) goes on from the row the
// server's order puts next, although every column completes the order and
// a write changes some of them.
#include <gtest/gtest.h>
#include <ov/GVWriteParseFlags.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HostRecordFixture.h"

namespace {

namespace ts = ovhost::slots;

// One host operation, and for a move the id it must reach.
struct Op {
  enum Kind {
    kFirst,
    kLast,
    kSearch,
    kGenericFromLast,
    kKeyChange,
    kModify,
    kAdd,
    kReread,
    kNext,
    kPrevious,
    kSave,
    kReturn
  } kind;
  const wchar_t* item = L"";
  std::vector<std::pair<std::wstring, std::string>> values = {};  // written, or the value sought
  int id = 0;  // the id a move reaches (0: out of the rows), a first or last (0: unchecked)
  // A return's record: a, b and pad as the server holds them.
  std::vector<std::string> row = {};
};

class TableKeylessPlacementTest : public HostRecordFixture {
 protected:
  void TearDown() override {
    if (table != nullptr) {
      EXPECT_EQ(Close(table, &context), 1);
    }
    HostRecordFixture::TearDown();
  }

  // Rows 1 to 14: reals that print alike (a FLOAT 0.000976562 and 2^-10),
  // NULLs, duplicates of every key but id's values.
  void Make() {
    ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                    L".kl (id INT NOT NULL, a FLOAT NULL, b DOUBLE NULL, pad VARCHAR(8) NULL, KEY kid (id), "
                    L"KEY ka (a), KEY kx (a, b))"));
    ASSERT_TRUE(Run(L"INSERT INTO " + database +
                    L".kl VALUES (1, 0.3, 0.3, 'p1'), (2, 0.000976562, 0.3, 'p2'), (3, NULL, 0.3333333333333333, 'p3'), "
                    L"(4, 0.000976562, 0.1, 'p4'), (5, 0.000976562, 0.3333333333333333, 'p5'), (6, -1.25, 0, 'p6'), "
                    L"(7, 0.000976562, 0, 'p7'), (8, 0.3, NULL, 'p8'), (9, 0.000976562, 0.3, 'p9'), "
                    L"(10, 0, 0, 'p10'), (11, 0.3, 0.1, 'p11'), (12, 0.000976562, 0.3, 'p12'), "
                    L"(13, POW(2, -10), 0.3, 'p13'), (14, POW(2, -10), 0.3, 'p14')"));
    ovhost::ConnectionDescription& host = Describe(false, L"OV Cache Size=4;");
    host.defaultDatabase = database;
    table = OpenTable(L"kl", host);
    ASSERT_NE(table, nullptr);
  }
  IGVContext* In() { return static_cast<IGVContext*>(&context); }

  // The record at hand with `values` written over it (every item for an
  // add), then modified or added.
  int Write(const Op& op) {
    void* record = Record(table);
    if (record == nullptr) return 0;
    for (const HostItem& item : items) {
      for (const auto& [name, text] : op.values) {
        if (item.name == name) SetItem(table, record, item, text);
      }
    }
    if (Slot<int>(table, ts::kTableSetRecord, In(), record) != 1) return 0;
    if (op.kind == Op::kAdd) return Slot<int>(table, ts::kTableAjoute, In(), 0u, static_cast<eGV_LOCKTYPE>(0));
    return Slot<int>(table, ts::kTableModifie, In(), 0L, 0u, static_cast<eGV_LOCKTYPE>(0));
  }

  // Plays `ops` along `along` (the item moves follow).
  void Play(const std::vector<Op>& ops) {
    std::wstring along;
    for (size_t i = 0; i < ops.size(); ++i) {
      const Op& op = ops[i];
      SCOPED_TRACE("operation " + std::to_string(i + 1));
      switch (op.kind) {
        case Op::kFirst:
        case Op::kLast:
          along = op.item;
          ASSERT_EQ(Read(table, &context, op.item, op.kind == Op::kFirst ? GV_PARSE_FIRST : GV_PARSE_LAST), 1)
              << ErrorDump(table, &context);
          if (op.id != 0) {
            EXPECT_EQ(Row(table)[0], std::to_string(op.id));
          }
          break;
        case Op::kSearch: {
          along = op.item;
          CAny value;
          value.SetI4(std::stoi(op.values[0].second));
          ASSERT_EQ(Search(table, &context, op.item, value, 0, 1), 1) << ErrorDump(table, &context);
          break;
        }
        case Op::kGenericFromLast: {
          // Along kx, a generic search of a's value (b any), from the last.
          along = L"kx";
          const HostItem* a = nullptr;
          for (const HostItem& item : items) {
            if (item.name == L"a") a = &item;
          }
          ASSERT_NE(a, nullptr);
          std::vector<uint8_t> bytes(a->size);
          EncodeItem(bytes.data(), *a, op.values[0].second);
          CAny value;
          value.SetBIN(bytes.data(), static_cast<int>(bytes.size()));
          ASSERT_EQ(Search(table, &context, L"kx", value, 1, 0), 1) << ErrorDump(table, &context);
          if (op.id != 0) {
            EXPECT_EQ(Row(table)[0], std::to_string(op.id));
          }
          break;
        }
        case Op::kKeyChange:
          along = op.item;
          ASSERT_EQ(Slot<int>(table, ts::kTableChangeCle, In(), op.item, 0u), 1) << ErrorDump(table, &context);
          break;
        case Op::kModify:
        case Op::kAdd:
          ASSERT_EQ(Write(op), 1) << ErrorDump(table, &context);
          break;
        case Op::kReread: {
          eGV_LOCKTYPE granted{};
          ASSERT_EQ(Slot<int>(table, ts::kTableLit, In(), 0L, static_cast<eGV_LOCKTYPE>(0), &granted), 1)
              << ErrorDump(table, &context);
          break;
        }
        case Op::kSave:
          ASSERT_EQ(Slot<int>(table, ts::kTableSauvePosition, In(), op.item, &position, 0u), 1)
              << ErrorDump(table, &context);
          break;
        case Op::kReturn: {
          wchar_t item[255] = L"";
          ASSERT_EQ(Slot<int>(table, ts::kTableRetourPosition, In(), position, item, 0, 0u), 1)
              << ErrorDump(table, &context);
          along = item;
          const std::vector<std::string> read = Row(table);
          EXPECT_EQ(std::vector<std::string>(read.begin() + 1, read.end()), op.row);
          break;
        }
        case Op::kNext:
        case Op::kPrevious:
          // (id 0: out of the rows.)
          ASSERT_EQ(Read(table, &context, along.c_str(), op.kind == Op::kNext ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS), 1)
              << ErrorDump(table, &context);
          ASSERT_EQ(Outside(table, &context, along.c_str()), op.id == 0 ? 1 : 0);
          if (op.id != 0) {
            EXPECT_EQ(Row(table)[0], std::to_string(op.id));
          }
          break;
      }
    }
  }

  IGVTable* table = nullptr;
  int position = -1;  // the position saved last
};

TEST_F(TableKeylessPlacementTest, ABrowsePlacedAgainGoesOnFromTheServersNextRow) {
  const struct {
    const char* label;
    std::vector<Op> ops;
  } cases[] = {
      // A key change to id, then a modification of a column that only
      // completes id's order: the record stays where it was along id.
      {"key change, modification",
       {{Op::kFirst, L"a"},
        {Op::kKeyChange, L"id"},
        {Op::kModify, L"", {{L"a", "0.000976562"}}},
        {Op::kNext, L"", {}, 4},
        {Op::kPrevious, L"", {}, 3},
        {Op::kPrevious, L"", {}, 2}}},
      // A NULL written over the NULL read, and a column that completes the
      // order: the record stays where it was.
      {"NULL written over NULL",
       {{Op::kFirst, L"a", {}, 3},
        {Op::kModify, L"", {{L"a", hostrecord::kNull}, {L"b", "0.5"}}},
        {Op::kNext, L"", {}, 6},
        {Op::kPrevious, L"", {}, 3}}},
      // An exact search along id, two rows past its match, an add: the
      // browse goes on back from the record read before the add, into
      // the rows before the match.
      {"search, add",
       {{Op::kSearch, L"id", {{L"", "6"}}},
        {Op::kNext, L"", {}, 7},
        {Op::kNext, L"", {}, 8},
        {Op::kAdd, L"", {{L"id", "13"}, {L"a", "0.0009765625"}, {L"b", "0.3333333333333333"}, {L"pad", "n"}}},
        {Op::kPrevious, L"", {}, 7},
        {Op::kPrevious, L"", {}, 6},
        {Op::kPrevious, L"", {}, 5},
        {Op::kPrevious, L"", {}, 4}}},
      // Along the composite key, a real written with other bytes than
      // read (the FLOAT 2^-10 reads 0.000976562) that the column holds
      // alike, and a column that completes the order: the record stays
      // where it was, both ways.
      {"modification of a real held alike",
       {{Op::kLast, L"kx"},
        {Op::kPrevious, L"", {}, 11},
        {Op::kPrevious, L"", {}, 8},
        {Op::kPrevious, L"", {}, 14},
        {Op::kModify, L"", {{L"a", "0.0009765625"}, {L"pad", "z"}}},
        {Op::kNext, L"", {}, 8},
        {Op::kPrevious, L"", {}, 14},
        {Op::kPrevious, L"", {}, 13}}},
      // Along id, a modification of a FLOAT to digits it holds less
      // finely, the record read again, another modification: the browse
      // holds the record as read again, and it stays where it was.
      {"modification, re-read, modification",
       {{Op::kFirst, L"id", {}, 1},
        {Op::kModify, L"", {{L"a", "0.30000004"}, {L"b", "0.1"}}},
        {Op::kReread},
        {Op::kModify, L"", {{L"b", "0.3333333333333333"}}},
        {Op::kNext, L"", {}, 2},
        {Op::kPrevious, L"", {}, 1},
        {Op::kPrevious, L"", {}, 0}}},
      // A FLOAT written to digits the server prints less finely, a
      // position saved of the record as written, the record read back (the
      // float the host wrote, which the server prints as 0.3) and
      // modified: the position returns to the record as the server holds
      // it now, last along kx (0.30000004 is past the FLOAT 0.3).
      {"position of a real written, modification of the real read back",
       {{Op::kSearch, L"id", {{L"", "1"}}},
        {Op::kModify, L"", {{L"a", "0.30000004"}, {L"b", "0"}}},
        {Op::kSave, L"kx"},
        {Op::kSearch, L"id", {{L"", "1"}}},
        {Op::kModify, L"", {{L"b", "0.1"}}},
        {Op::kReturn, L"", {}, 0, {"0.30000004", "0.1", "p1"}},
        {Op::kPrevious, L"", {}, 11},
        {Op::kNext, L"", {}, 1},
        {Op::kNext, L"", {}, 0}}},
      // A generic search that matches no row (no FLOAT is 0.2), placed on
      // the row before its value; an add; moves that
      // leave each region's window for the next one's, read from the last
      // row: a key change goes on from the row reached, which was not its
      // own duplicate.
      {"search's regions read again after an add, key change",
       {{Op::kGenericFromLast, L"", {{L"a", "0.2"}}, 14},
        {Op::kPrevious, L"", {}, 13},
        {Op::kAdd, L"", {{L"id", "15"}, {L"a", "0"}, {L"b", hostrecord::kNull}, {L"pad", "n"}}},
        {Op::kNext, L"", {}, 14},
        {Op::kNext, L"", {}, 8},
        {Op::kPrevious, L"", {}, 14},
        {Op::kKeyChange, L"a"},
        {Op::kPrevious, L"", {}, 13},
        {Op::kPrevious, L"", {}, 12}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NO_FATAL_FAILURE(Make());
    Play(c.ops);
    EXPECT_EQ(Close(table, &context), 1);
    table = nullptr;
    ASSERT_TRUE(Run(L"DROP TABLE " + database + L".kl"));
  }
}

// Along an ENUM key, which the host holds as a memo: a modification that
// writes the key's value as read and changes a column that completes the
// order leaves the record where it was, both ways. (The browse went on
// from the record's old place, before it as written, and met it again.)
TEST_F(TableKeylessPlacementTest, AMemoKeyWrittenAsReadLeavesTheRecordWhereItWas) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".kle (id INT NOT NULL, e ENUM('z','a','m') NOT NULL, d INT NULL, pad VARCHAR(8) NULL, "
                  L"KEY kid (id), KEY ke (e))"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".kle SELECT seq, ELT(seq % 3 + 1, 'z', 'a', 'm'), seq % 4, "
                  L"CONCAT('p', seq) FROM " + database + L".seq_1_to_30"));
  ovhost::ConnectionDescription& host = Describe(false, L"OV Cache Size=4;");
  host.defaultDatabase = database;
  table = OpenTable(L"kle", host);
  ASSERT_NE(table, nullptr);
  std::vector<int> order;
  for (const auto& row : Client(L"SELECT id FROM " + database + L".kle ORDER BY e, id")) order.push_back(std::stoi(row[0]));
  ASSERT_EQ(order.size(), 30u);
  // The sixth of the ten 'a' rows, which follow the ten 'z' rows.
  std::vector<Op> ops = {{Op::kFirst, L"e", {}, order[0]}};
  for (size_t i = 1; i <= 15; ++i) ops.push_back({Op::kNext, L"", {}, order[i]});
  ops.push_back({Op::kModify, L"", {{L"e", "a"}, {L"d", "99"}}});
  ops.push_back({Op::kNext, L"", {}, order[16]});
  ops.push_back({Op::kPrevious, L"", {}, order[15]});
  ops.push_back({Op::kPrevious, L"", {}, order[14]});
  Play(ops);
}

// Along a text key whose collation takes other cases, accents and trailing
// spaces for one value: a modification that writes such another text over
// the one read, and changes a column that completes the order, leaves the
// record where it was, both ways. (The browse went on from the record's
// old place, which the columns that complete the order put apart from the
// record as written, and met it again.)
TEST_F(TableKeylessPlacementTest, ATextWrittenAsTheCollationsSameValueLeavesTheRecordWhereItWas) {
  const struct {
    const char* label;
    const char* read;     // the text of the row the browse stands on
    const char* written;  // a text its collation takes for it
    const char* d;        // the column that completes the order, written
    bool forward;         // the first move after the write
  } cases[] = {
      // The record as written sorts before its old place: the previous
      // move met it.
      {"accent, a smaller value after it", "\xC3\x89", "e", "-1", false},
      // The record as written sorts past its old place: the next move met
      // it.
      {"case and trailing space, a greater value after it", "e", "E ", "99", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                    L".klt (id INT NOT NULL, t VARCHAR(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_520_ci "
                    L"NULL, d INT NULL, pad VARCHAR(8) NULL, KEY kid (id), KEY kt (t))"));
    ASSERT_TRUE(Run(L"INSERT INTO " + database + L".klt SELECT seq, ELT(seq % 5 + 1, 'd', 'e', '\u00C9', 'E', 'f'), " +
                    L"seq % 4, CONCAT('p', seq) FROM " + database + L".seq_1_to_30"));
    ovhost::ConnectionDescription& host = Describe(false, L"OV Cache Size=4;");
    host.defaultDatabase = database;
    table = OpenTable(L"klt", host);
    ASSERT_NE(table, nullptr);
    const std::wstring order = L"SELECT id FROM " + database + L".klt ORDER BY t, id";
    std::vector<int> ids;
    for (const auto& row : Client(order)) ids.push_back(std::stoi(row[0]));
    ASSERT_EQ(ids.size(), 30u);
    // The third of the rows holding the text read, among its equals.
    const std::wstring text = hostrecord::FromUtf8(c.read);
    const std::vector<std::vector<std::string>> holding =
        Client(L"SELECT id FROM " + database + L".klt WHERE CONVERT(t USING utf8mb4) COLLATE utf8mb4_nopad_bin = '" +
               text + L"' ORDER BY id");
    ASSERT_GE(holding.size(), 3u);
    const size_t at = static_cast<size_t>(std::find(ids.begin(), ids.end(), std::stoi(holding[2][0])) - ids.begin());
    ASSERT_GT(at, 0u);
    ASSERT_LT(at + 1, ids.size());
    std::vector<Op> ops = {{Op::kFirst, L"t", {}, ids[0]}};
    for (size_t i = 1; i <= at; ++i) ops.push_back({Op::kNext, L"", {}, ids[i]});
    ops.push_back({Op::kModify, L"", {{L"t", c.written}, {L"d", c.d}}});
    const Op::Kind away = c.forward ? Op::kNext : Op::kPrevious;
    const Op::Kind back = c.forward ? Op::kPrevious : Op::kNext;
    const size_t beyond = c.forward ? at + 1 : at - 1;
    ops.push_back({away, L"", {}, ids[beyond]});
    ops.push_back({back, L"", {}, ids[at]});
    ops.push_back({back, L"", {}, ids[c.forward ? at - 1 : at + 1]});
    Play(ops);
    // The server's order has kept the record in its place, and holds the
    // text as written.
    std::vector<int> now;
    for (const auto& row : Client(order)) now.push_back(std::stoi(row[0]));
    EXPECT_EQ(now, ids);
    EXPECT_EQ(Client(L"SELECT t, d FROM " + database + L".klt WHERE id = " + std::to_wstring(ids[at])),
              (std::vector<std::vector<std::string>>{{c.written, c.d}}));
    EXPECT_EQ(Close(table, &context), 1);
    table = nullptr;
    ASSERT_TRUE(Run(L"DROP TABLE " + database + L".klt"));
  }
}

// Along a key of a BIT(64) at its largest (a descending part) and a
// BINARY(4): a modification that writes the BINARY's value shorter than the
// server holds it (X'41' for 0x41000000, one value), and changes a column
// that completes the order, leaves the record where it was. (The write was
// taken for a move: the browse went on from the record's old place, which
// the column written puts apart from the record as written, and the
// previous move met the record itself.)
TEST_F(TableKeylessPlacementTest, ABinaryWrittenWithoutItsPaddingLeavesTheRecordWhereItWas) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".klb (id INT NOT NULL, a BIT(64) NOT NULL, b BINARY(4) NULL, pad VARCHAR(8) NULL, "
                  L"KEY kid (id), KEY kx (a DESC, b))"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".klb VALUES (1, 18446744073709551615, X'41', 'p1'), " +
                  L"(2, 18446744073709551615, X'41', 'p2'), (3, 18446744073709551615, X'41', 'p3'), " +
                  L"(4, 18446744073709551615, X'42', 'p4'), (5, 1, X'41', 'p5')"));
  ovhost::ConnectionDescription& host = Describe(false, L"OV Cache Size=4;");
  host.defaultDatabase = database;
  table = OpenTable(L"klb", host);
  ASSERT_NE(table, nullptr);
  const std::wstring order = L"SELECT id FROM " + database + L".klb ORDER BY a DESC, b, id";
  std::vector<int> ids;
  for (const auto& row : Client(order)) ids.push_back(std::stoi(row[0]));
  ASSERT_EQ(ids.size(), 5u);
  // The second row along the key; a NULL pad sorts the record as written
  // before the record as read.
  Play({{Op::kFirst, L"kx", {}, ids[0]},
        {Op::kNext, L"", {}, ids[1]},
        {Op::kModify, L"", {{L"b", "0x41"}, {L"pad", "<NULL>"}}},
        {Op::kPrevious, L"", {}, ids[0]},
        {Op::kNext, L"", {}, ids[1]},
        {Op::kNext, L"", {}, ids[2]}});
  // The server holds the value padded, the record in its place.
  const std::wstring written = L"SELECT id FROM " + database + L".klb WHERE b = X'41000000' AND pad IS NULL";
  EXPECT_EQ(Client(written), (std::vector<std::vector<std::string>>{{std::to_string(ids[1])}}));
  std::vector<int> now;
  for (const auto& row : Client(order)) now.push_back(std::stoi(row[0]));
  EXPECT_EQ(now, ids);
  // The table's only row: the previous move leaves the rows.
  ASSERT_TRUE(Run(L"DELETE FROM " + database + L".klb WHERE id <> 5"));
  Play({{Op::kLast, L"kx", {}, 5},
        {Op::kModify, L"", {{L"b", "0x41"}, {L"pad", "<NULL>"}}},
        {Op::kPrevious, L"", {}, 0}});
  EXPECT_EQ(Client(written), (std::vector<std::vector<std::string>>{{"5"}}));
}

}  // namespace
