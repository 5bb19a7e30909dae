// The row as read, by raw IGVTable slots on the real server: after the host
// changes the current record (its items in the record it got, a memo through
// bSetBLOB), what a write, a saved position, a key change and the browse's
// next move see is the row as it was read, whichever of two browses of the
// table read it last or whichever search found it; the host's own changes go
// only where it writes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TableSlotsFixture.h"

namespace {

namespace ts = ovhost::slots;

constexpr int kRows = 8;

class TableRowReadTest : public OpenTableFixture {
 protected:
  IGVTable* MakeTable() override {
    std::wstring insert = L"INSERT INTO " + database + L".notes VALUES ";
    for (int id = 1; id <= kRows; ++id) {
      const std::wstring n = std::to_wstring(id);
      insert += (id == 1 ? L"(" : L",(") + n + L"," + std::to_wstring(id % 3) + L",'n" + n + L"'," +
                (id % 4 == 0 ? std::wstring(L"NULL") : L"'note " + n + L"'") + L")";
    }
    if (!Run(L"CREATE TABLE " + database +
             L".notes (id INT PRIMARY KEY, grp INT NOT NULL, name VARCHAR(20) NOT NULL, note TEXT NULL, KEY (grp))") ||
        !Run(insert))
      return nullptr;
    return Table(L"notes");
  }

  // The host's changes to the current record: items in the record it got,
  // the memo through the table.
  void SetItem(const wchar_t* item, const std::wstring& text) {
    CGVZBRecord* record = nullptr;
    ASSERT_EQ(Slot<int>(table, ts::kTableGetRecord, static_cast<IGVContext*>(&context), &record), 1);
    IGVDataSourceDescription* description =
        Slot<IGVDataSourceDescription*>(table, ts::kTableGetDataSourceDescription);
    IGVItemDescription* described = description->piGVGetItem(item);
    CAny value;
    value.__nSetString(text.c_str(), static_cast<int>(text.size()), nullptr);
    EXPECT_TRUE(record->vSetItemValue(described, &value, 0, &error));
    ovhost::ReleaseRecord(record);
    described->nExternalRelease();
    description->nExternalRelease();
  }
  void SetNote(const std::wstring& text) {
    CAny value;
    value.__nSetString(text.c_str(), static_cast<int>(text.size()), nullptr);
    ASSERT_EQ(Slot<int>(table, ts::kTableSetBLOB, static_cast<IGVContext*>(&context), 0u,
                        static_cast<const CAny*>(&value)),
              1)
        << ErrorDump(table, &context);
  }
  std::wstring Note() {
    CAny value;
    if (Slot<int>(table, ts::kTableGetBLOB, static_cast<IGVContext*>(&context), 0u, &value) != 1) return L"<none>";
    return Text(value);
  }
  // The current record as "id|name|note".
  std::wstring Current() {
    return Value(table, &context, L"id") + L"|" + Value(table, &context, L"name") + L"|" + Note();
  }
  // The host changes every kind of part of the current record.
  void ChangeAll(const std::wstring& mark) {
    SetItem(L"name", mark);
    SetNote(L"changed " + mark);
  }
  int Modify() {
    return Slot<int>(table, ts::kTableModifie, static_cast<IGVContext*>(&context), 0L, 0u,
                     static_cast<eGV_LOCKTYPE>(0));
  }
  int SavePosition(const wchar_t* item) {
    int number = -1;
    EXPECT_EQ(Slot<int>(table, ts::kTableSauvePosition, static_cast<IGVContext*>(&context), item, &number, 0u), 1)
        << ErrorDump(table, &context);
    return number;
  }
  int ReturnTo(int number) {
    wchar_t buffer[255] = L"";
    return Slot<int>(table, ts::kTableRetourPosition, static_cast<IGVContext*>(&context), number, buffer, 0, 0u);
  }
  std::wstring ServerRows() {
    return Rows(Execute(DriverSQLFixture::Open(Host()),
                        L"SELECT id, name, COALESCE(note, 'NULL') FROM " + database + L".notes ORDER BY id"));
  }
  static std::wstring Row(int id, const std::wstring& name, const std::wstring& note) {
    return std::to_wstring(id) + L"|" + name + L"|" + note;
  }
  static std::wstring AsRead(int id) {
    const std::wstring n = std::to_wstring(id);
    return Row(id, L"n" + n, id % 4 == 0 ? L"NULL" : L"note " + n);
  }
};

// Along id, with a browse along grp moving the shared record in between:
// a row changed by the host and left unwritten is met again as read; a
// position saved after the host's change brings back the row as read; a
// row changed then modified goes to its own row on the server; each move
// along id goes on from the row that browse read last.
TEST_F(TableRowReadTest, TheRowAsReadIsWhatTheBrowseWritesAndPositionsSee) {
  std::wstring expected;
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
  ASSERT_EQ(Read(table, &context, L"grp", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
  for (int id = 1; id <= kRows; ++id) {
    SCOPED_TRACE(id);
    ASSERT_EQ(Read(table, &context, L"id", id == 1 ? GV_PARSE_FIRST : GV_PARSE_NEXT), 1)
        << ErrorDump(table, &context);
    ASSERT_EQ(Current(), AsRead(id)) << "the browse along id goes on from the row it read";
    const std::wstring mark = L"h" + std::to_wstring(id);
    ChangeAll(mark);
    EXPECT_EQ(Current(), Row(id, mark, L"changed " + mark)) << "the host reads its own changes";
    switch (id % 3) {
      case 0: {
        // Saved after the change, left for the other browse: the position
        // brings back the row as read.
        const int position = SavePosition(L"id");
        ASSERT_EQ(Read(table, &context, L"grp", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
        ASSERT_EQ(ReturnTo(position), 1) << ErrorDump(table, &context);
        EXPECT_EQ(Current(), AsRead(id));
        expected += (expected.empty() ? L"" : L";") + AsRead(id);
        break;
      }
      case 1:
        // Written: its own row takes the host's values.
        ASSERT_EQ(Modify(), 1) << ErrorDump(table, &context);
        EXPECT_EQ(Current(), Row(id, mark, L"changed " + mark));
        expected += (expected.empty() ? L"" : L";") + Row(id, mark, L"changed " + mark);
        break;
      default:
        // Left unwritten while the other browse reads a row: the next move
        // along id starts from the row as read.
        ASSERT_EQ(Read(table, &context, L"grp", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
        expected += (expected.empty() ? L"" : L";") + AsRead(id);
        break;
    }
  }
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1);
  EXPECT_EQ(Outside(table, &context, L"id"), 1);
  EXPECT_EQ(ServerRows(), expected);

  // Walked back: every row as the server holds it, the unwritten ones as
  // read.
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_LAST), 1) << ErrorDump(table, &context);
  std::wstring walked;
  while (Outside(table, &context, L"id") == 0 && walked.size() < 10000) {
    walked = Current() + (walked.empty() ? L"" : L";") + walked;
    ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_PREVIOUS), 1) << ErrorDump(table, &context);
  }
  EXPECT_EQ(walked, expected);
}

// The key changed after the host's change, and a record changed by the host
// then modified after the other browse moved: the record written is the one
// the host reads as current, kept as the browse along id read it.
TEST_F(TableRowReadTest, AKeyChangeAndAWriteAfterTheOtherBrowseMovedKeepTheRowRead) {
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1);
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1);
  ASSERT_EQ(Current(), AsRead(3));
  ChangeAll(L"k3");
  ASSERT_EQ(Slot<int>(table, ts::kTableChangeCle, static_cast<IGVContext*>(&context), L"grp", 0u), 1)
      << ErrorDump(table, &context);
  // Along grp from the row read (grp 0: ids 3 and 6), the next is 6.
  ASSERT_EQ(Read(table, &context, L"grp", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Current(), AsRead(6));

  // Row 6 changed by the host, its memo twice in place, then written.
  ChangeAll(L"w6");
  SetNote(L"changed again w6");
  ASSERT_EQ(Modify(), 1) << ErrorDump(table, &context);
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Current(), AsRead(4)) << "the browse along id goes on from its own row";
  std::wstring expected;
  for (int id = 1; id <= kRows; ++id)
    expected += (id == 1 ? L"" : L";") + (id == 6 ? Row(6, L"w6", L"changed again w6") : AsRead(id));
  EXPECT_EQ(ServerRows(), expected);
}

// Past the first window of rows (each following window is a SELECT that
// starts after the row read last): with the host changing every row after
// its read and writing some, the rows around each window's end among them,
// every row is met once, as read, and each write goes to its own row.
TEST_F(TableRowReadTest, AcrossWindowsEachRowIsMetAsReadAndWrittenToItsOwnRow) {
  constexpr int kMany = 260;
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".notes SELECT seq, seq % 3, CONCAT('n', seq), IF(seq % 4 = 0, NULL, " +
                  L"CONCAT('note ', seq)) FROM " + database + L".seq_" + std::to_wstring(kRows + 1) + L"_to_" + std::to_wstring(kMany)));
  auto written = [](int id) { return id % 50 == 0 || id % 50 == 1 || id % 99 == 0; };
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
  int met = 0;
  for (int id = 1; Outside(table, &context, L"id") == 0 && id <= kMany + 1; ++id) {
    SCOPED_TRACE(id);
    ++met;
    ASSERT_EQ(Current(), AsRead(id));
    const std::wstring mark = L"w" + std::to_wstring(id);
    ChangeAll(mark);
    if (written(id)) {
      ASSERT_EQ(Modify(), 1) << ErrorDump(table, &context);
    }
    if (id % 37 == 0) {
      ASSERT_EQ(Read(table, &context, L"grp", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
    }
    ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
  }
  EXPECT_EQ(met, kMany);
  std::wstring expected;
  for (int id = 1; id <= kMany; ++id) {
    const std::wstring mark = L"w" + std::to_wstring(id);
    expected += (id == 1 ? L"" : L";") + (written(id) ? Row(id, mark, L"changed " + mark) : AsRead(id));
  }
  EXPECT_EQ(ServerRows(), expected);
}

// Exact searches along id one after another, each a new query of the
// browse (whose copy of the row read is filled again for each), and
// re-reads of the row found (a new query too): every row found is met as
// read, its note NULL, longer than the one before or shorter; the host's
// change then a write goes to the row found, a change left unwritten goes
// nowhere and a re-read brings back the row the server holds; a value no row
// has finds nothing; the browse goes on from the row found last, and back.
TEST_F(TableRowReadTest, EachSearchMeetsItsRowAsReadAndWritesGoToIt) {
  const std::wstring longer(300, L'l');
  ASSERT_TRUE(Run(L"UPDATE " + database + L".notes SET note = '" + longer + L"' WHERE id = 5"));
  std::vector<std::wstring> server;  // the rows the server holds, by id - 1
  for (int id = 1; id <= kRows; ++id) server.push_back(id == 5 ? Row(5, L"n5", longer) : AsRead(id));
  const struct {
    int id;
    bool write;
    bool reread;
  } steps[] = {{3, false, true}, {4, true, true},  {5, false, false}, {1, true, false},
               {kRows + 10, false, false}, {5, true, false}, {2, false, true}, {7, false, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.id);
    CAny value;
    value.SetI4(step.id);
    ASSERT_EQ(Search(table, &context, L"id", value, 0, 1), 1) << ErrorDump(table, &context);
    if (step.id > kRows) {
      EXPECT_EQ(Outside(table, &context, L"id"), 1);
      continue;
    }
    ASSERT_EQ(Outside(table, &context, L"id"), 0);
    EXPECT_EQ(Current(), server[step.id - 1]);
    const std::wstring mark = L"s" + std::to_wstring(step.id);
    ChangeAll(mark);
    if (step.write) {
      ASSERT_EQ(Modify(), 1) << ErrorDump(table, &context);
      server[step.id - 1] = Row(step.id, mark, L"changed " + mark);
    }
    if (step.reread) {
      eGV_LOCKTYPE granted{};
      ASSERT_EQ(Slot<int>(table, ts::kTableLit, static_cast<IGVContext*>(&context), 0L, static_cast<eGV_LOCKTYPE>(0),
                          &granted),
                1)
          << ErrorDump(table, &context);
      EXPECT_EQ(Current(), server[step.id - 1]) << "the re-read row is the server's";
    }
  }
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Current(), server[7]);
  std::wstring expected;
  for (const std::wstring& row : server) expected += (expected.empty() ? L"" : L";") + row;
  EXPECT_EQ(ServerRows(), expected);
  std::wstring walked;
  while (Outside(table, &context, L"id") == 0 && walked.size() < 10000) {
    walked = Current() + (walked.empty() ? L"" : L";") + walked;
    ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_PREVIOUS), 1) << ErrorDump(table, &context);
  }
  EXPECT_EQ(walked, expected) << "walked back from the row after the last found";
}

// A move that does not read (the host's read flag 0) fills the current
// record but leaves the record's original row the row read before: a write
// then goes to that row.
TEST_F(TableRowReadTest, AMoveWithoutReadLeavesTheRowReadBeforeTheOriginal) {
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
  ASSERT_EQ(Current(), AsRead(2));
  eGV_LOCKTYPE granted{};
  ASSERT_EQ(Slot<int>(table, ts::kTableLitxxx, static_cast<IGVContext*>(&context), L"id", GV_PARSE_NEXT, 0,
                      static_cast<eGV_LOCKTYPE>(0), &granted, 0u),
            1)
      << ErrorDump(table, &context);
  EXPECT_EQ(Current(), AsRead(3));
  SetItem(L"id", L"102");
  ChangeAll(L"r0");
  ASSERT_EQ(Modify(), 1) << ErrorDump(table, &context);
  std::wstring expected;
  for (int id = 1; id <= kRows; ++id) {
    if (id != 2) expected += (expected.empty() ? L"" : L";") + AsRead(id);
  }
  EXPECT_EQ(ServerRows(), expected + L";" + Row(102, L"r0", L"changed r0")) << "row 2 took the current values";
}

}  // namespace
