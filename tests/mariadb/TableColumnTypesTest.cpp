// Columns whose values the host's items do not carry as the server writes
// them, through the host's table on the real server by raw slot and raw
// record bytes, on the driver's description and on one the host laid out:
// YEAR in its date item (read as YYYY0000, written and sought as its year),
// dates and date-times that name no day or time of the calendar (refused
// naming the item before anything is sent: adds, modifies, searches and the
// SQL-function interface's parameters), BIT (an integer item holds the
// number its bytes hold, a binary item the bytes with their count, both
// ways) and GEOMETRY (its bytes whole in a binary memo).
#include <gtest/gtest.h>
#include <ov/GVItemType.h>
#include <ov/GVWriteParseFlags.h>
#include <ov/IGVTable.h>
#include <ov/TabValParser.h>
#include <ovhost/LaidOutDescription.h>
#include <ovhost/RecordFields.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TableSlotsFixture.h"
#include "hostvalues/AnyTypes.h"
#include "runtime/UserErrors.h"

namespace {

namespace ts = ovhost::slots;
using ovhost::kRecordOffsets;
using ovhost::RecordField;

// Where an item lies in the host's record.
struct Place {
  int offset = -1;
  int physical = 0;
  int size = 0;
  int type = 0;
};

class TableColumnTypesTest : public TableSlotsFixture {
 protected:
  void SetUp() override {
    TableSlotsFixture::SetUp();
    session = DriverSQLFixture::Open(Host());
    ASSERT_GT(session, 0);
  }
  void TearDown() override {
    CloseTables();
    TableSlotsFixture::TearDown();
  }
  // Closes and releases the tables opened so far (the driver hands out one
  // table object per name while it is held).
  void CloseTables() {
    for (IGVTable* table : open) EXPECT_EQ(Close(table, &context), 1);
    open.clear();
    for (IGVTable* table : tables) EXPECT_EQ(ovhost::CallSlot<int>(table, ts::kTableExternalRelease), 0);
    tables.clear();
    for (IGVDataSourceDescription* description : laidOut) description->nExternalRelease();
    laidOut.clear();
  }

  // The host's table of `name`, on the driver's description or on one the
  // host laid out itself, open in the test's context (the tables opened
  // before closed).
  IGVTable* OpenTable(const std::wstring& name, bool hostLaidOut) {
    CloseTables();
    IGVTable* table = nullptr;
    if (!hostLaidOut) {
      table = Table(name);
    } else {
      auto* server = ovhost::CallSlot<IGVDataSourceDescription*>(
          static_cast<IGVDriver*>(driver), ovtest::driverslot::kGetTableDesc, name.c_str(), &Host());
      EXPECT_NE(server, nullptr) << AsciiLabel(driver->pclGetError()->StringDump().pszGet());
      if (server == nullptr) return nullptr;
      laidOut.push_back(ovhost::LaidOutDescription(server));
      server->nExternalRelease();
      table = ovhost::CallSlot<IGVTable*>(static_cast<IGVDriver*>(driver), ovtest::driverslot::kGetTable, &Host(),
                                          laidOut.back());
      if (table != nullptr) tables.push_back(table);
    }
    EXPECT_NE(table, nullptr);
    if (table == nullptr) return nullptr;
    EXPECT_EQ(Open(table, &context), 1) << ErrorDump(table, &context);
    open.push_back(table);
    return table;
  }

  static Place PlaceOf(IGVTable* table, const wchar_t* name) {
    Place place;
    auto* description = Slot<IGVDataSourceDescription*>(table, ts::kTableGetDataSourceDescription);
    if (description == nullptr) return place;
    IGVItemDescription* item = description->piGVGetItem(name);
    if (item != nullptr) {
      place = {item->nGetOffset(0), item->nGetPhysicalIndice(), item->nGetItemSize(), item->eGVGetItemType()};
      item->nExternalRelease();
    }
    description->nExternalRelease();
    return place;
  }

  // The item's bytes in the current record, as the host reads them; empty
  // for NULL.
  std::string Bytes(IGVTable* table, const wchar_t* name) {
    const Place place = PlaceOf(table, name);
    void* record = nullptr;
    EXPECT_EQ(Slot<int>(table, ts::kTableGetRecord, static_cast<IGVContext*>(&context), &record), 1);
    if (record == nullptr || place.offset < 0) return "<no record>";
    const uint8_t* flags = RecordField<uint8_t*>(record, kRecordOffsets.nullFlags);
    const bool present = (flags[place.physical / 8] & (0x80 >> (place.physical % 8))) != 0;
    const uint8_t* at = RecordField<uint8_t*>(record, kRecordOffsets.values) + place.offset;
    std::string bytes = present ? std::string(reinterpret_cast<const char*>(at), static_cast<size_t>(place.size)) : "";
    ovhost::ReleaseRecord(record);
    return bytes;
  }
  // Writes the item's bytes into the current record (present), as a host
  // fills its record before a write.
  void SetBytes(IGVTable* table, const wchar_t* name, const std::string& bytes) {
    const Place place = PlaceOf(table, name);
    void* record = nullptr;
    ASSERT_EQ(Slot<int>(table, ts::kTableGetRecord, static_cast<IGVContext*>(&context), &record), 1);
    ASSERT_NE(record, nullptr);
    ASSERT_GE(place.offset, 0);
    ASSERT_LE(bytes.size(), static_cast<size_t>(place.size));
    uint8_t* flags = RecordField<uint8_t*>(record, kRecordOffsets.nullFlags);
    flags[place.physical / 8] = static_cast<uint8_t>(flags[place.physical / 8] | (0x80 >> (place.physical % 8)));
    uint8_t* at = RecordField<uint8_t*>(record, kRecordOffsets.values) + place.offset;
    std::memset(at, 0, static_cast<size_t>(place.size));
    std::memcpy(at, bytes.data(), bytes.size());
    ovhost::ReleaseRecord(record);
  }

  int Add(IGVTable* table) {
    return Slot<int>(table, ts::kTableAjoute, static_cast<IGVContext*>(&context), 0u, static_cast<eGV_LOCKTYPE>(0));
  }
  int Delete(IGVTable* table) {
    return Slot<int>(table, ts::kTableSupprime, static_cast<IGVContext*>(&context), 0L, static_cast<eGV_LOCKTYPE>(0));
  }
  int Modify(IGVTable* table) {
    return Slot<int>(table, ts::kTableModifie, static_cast<IGVContext*>(&context), 0L, 0u,
                     static_cast<eGV_LOCKTYPE>(0));
  }
  // Reads the row whose id is `id` into the current record.
  void ReadId(IGVTable* table, int id) {
    CAny value;
    value.SetI4(id);
    ASSERT_EQ(Search(table, &context, L"id", value, 0, 1, GV_WPF_STOP_AFTER_MATCHES), 1) << ErrorDump(table, &context);
    ASSERT_EQ(Value(table, &context, L"id"), std::to_wstring(id));
  }
  // The ids an exact (or generic) search for `value` along `item` finds,
  // in increasing order.
  std::vector<int> FoundIds(IGVTable* table, const wchar_t* item, const CAny& value, bool generic = false) {
    std::vector<int> ids;
    if (Search(table, &context, item, value, generic ? 1 : 0, 1, GV_WPF_STOP_AFTER_MATCHES) != 1) {
      ADD_FAILURE() << ErrorDump(table, &context);
      return ids;
    }
    // The records met while the search says found.
    while (Outside(table, &context, item) == 0 && ids.size() < 10000) {
      int found = -1;
      EXPECT_EQ(Slot<int>(table, ts::kTableEvalZTrouve, static_cast<IGVContext*>(&context), item, &found,
                          static_cast<int*>(nullptr)),
                1);
      if (found != 1) break;
      ids.push_back(std::stoi(Value(table, &context, L"id")));
      if (Read(table, &context, item, GV_PARSE_NEXT) != 1) {
        ADD_FAILURE() << ErrorDump(table, &context);
        break;
      }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // Every row of `sql` as the SQL-function interface reads it: fields by
  // '|', rows by ';'.
  std::wstring Query(const std::wstring& sql) { return Rows(Execute(session, sql)); }

  // A date item's bytes: eight digits and their terminator.
  static std::string Digits(const char* text) { return std::string(text, 8) + '\0'; }
  // A 32-bit integer item's bytes.
  static std::string Int32(int32_t number) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &number, 4);
    return bytes;
  }

  ovhost::Context context{43, 1};
  int session = 0;
  std::vector<IGVTable*> open;
  std::vector<IGVDataSourceDescription*> laidOut;
};

// ---- YEAR ----

// A YEAR column reads into its date item as the year with month and day
// 00, its limits and the zero year included; NULL stays NULL.
TEST_F(TableColumnTypesTest, AYearReadsAsItsYearInItsDateItem) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".years (id INT PRIMARY KEY, y YEAR NULL)"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".years VALUES (1, 1901), (2, 2155), (3, 0), (4, 2006), (5, NULL)"));
  const struct {
    int id;
    std::string bytes;
  } cases[] = {{1, Digits("19010000")}, {2, Digits("21550000")}, {3, Digits("00000000")},
               {4, Digits("20060000")}, {5, ""}};
  for (const bool hostLaidOut : {false, true}) {
    SCOPED_TRACE(hostLaidOut ? "host's description" : "driver's description");
    IGVTable* table = OpenTable(L"years", hostLaidOut);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(PlaceOf(table, L"y").type, GV_IT_DATE8);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.id);
      ReadId(table, c.id);
      EXPECT_EQ(Bytes(table, L"y"), c.bytes);
    }
  }
}

// A YEAR written from its date item is stored as that year, by a strict
// server too, whatever month and day the item holds; a year the server
// would read as another is refused.
TEST_F(TableColumnTypesTest, AYearIsWrittenAsItsYear) {
  EXPECT_NE(Query(L"SELECT @@SESSION.sql_mode").find(L"STRICT_TRANS_TABLES"), std::wstring::npos)
      << "the server refuses what it cannot store";
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".years (id INT PRIMARY KEY, y YEAR NULL)"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".years VALUES (1, 2000)"));
  for (const bool hostLaidOut : {false, true}) {
    SCOPED_TRACE(hostLaidOut ? "host's description" : "driver's description");
    ASSERT_TRUE(Run(L"DELETE FROM " + database + L".years WHERE id > 1"));
    IGVTable* table = OpenTable(L"years", hostLaidOut);
    ASSERT_NE(table, nullptr);
    const struct {
      int id;
      const char* digits;
      const wchar_t* stored;
    } adds[] = {{10, "20070000", L"2007"}, {11, "20080315", L"2008"}, {12, "00000000", L"0"}, {13, "21551231", L"2155"}};
    for (const auto& c : adds) {
      SCOPED_TRACE(c.digits);
      SetBytes(table, L"id", Int32(c.id));
      SetBytes(table, L"y", Digits(c.digits));
      ASSERT_EQ(Add(table), 1) << ErrorDump(table, &context);
      EXPECT_EQ(Query(L"SELECT y + 0 FROM years WHERE id = " + std::to_wstring(c.id)), c.stored);
    }
    ReadId(table, 1);
    SetBytes(table, L"y", Digits("19990000"));
    ASSERT_EQ(Modify(table), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Query(L"SELECT y + 0 FROM years WHERE id = 1"), L"1999");
    // The years a YEAR does not hold (the server would store 1 to 99 as
    // 2001-2069 and 1970-1999, and others as 0000 or refuse them) are
    // refused naming the item.
    for (const char* digits : {"00700000", "00010101", "00990000", "18000101", "19000000", "21560000", "99991231"}) {
      SCOPED_TRACE(digits);
      SetBytes(table, L"y", Digits(digits));
      EXPECT_EQ(Modify(table), 0);
      EXPECT_EQ(UserError(table, &context), kUserErrorOutOfRange) << ErrorDump(table, &context);
      EXPECT_NE(ErrorDump(table, &context).find("(y, " + std::string(digits, 4)), std::string::npos)
          << ErrorDump(table, &context);
      EXPECT_EQ(Query(L"SELECT y + 0 FROM years WHERE id = 1"), L"1999");
    }
  }
}

// An exact search on a YEAR key finds every row of the year, over more
// rows than one window of the browse holds: the year is sought as itself.
TEST_F(TableColumnTypesTest, AnExactSearchOnAYearKeyFindsEveryRowOfTheYear) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".years (id INT PRIMARY KEY, y YEAR NULL, KEY (y))"));
  std::wstring insert = L"INSERT INTO " + database + L".years VALUES ";
  for (int id = 1; id <= 260; ++id) {
    const int year = id <= 40 ? 2005 : id <= 220 ? 2006 : 2007;
    insert += (id == 1 ? L"(" : L",(") + std::to_wstring(id) + L"," + std::to_wstring(year) + L")";
  }
  ASSERT_TRUE(Run(insert));
  const struct {
    const char* sought;
    int first;
    int last;
  } cases[] = {{"20050000", 1, 40}, {"20060000", 41, 220}, {"20070000", 221, 260}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sought);
    IGVTable* table = OpenTable(L"years", false);
    ASSERT_NE(table, nullptr);
    std::vector<int> expected;
    for (int id = c.first; id <= c.last; ++id) expected.push_back(id);
    CAny value;
    value.SetDATEA(c.sought);
    EXPECT_EQ(FoundIds(table, L"y", value), expected);
  }
}

// ---- Dates and times that name no day or time ----

// A date or date-time item holding no day or time of the calendar is
// refused naming the item before anything is sent: an add, a modify, an
// exact search and a filter's bound.
TEST_F(TableColumnTypesTest, ADateNoCalendarHoldsIsRefusedNamingItsItem) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".days (id INT PRIMARY KEY, d DATE NULL, dt DATETIME(3) NULL, KEY (d))"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".days VALUES (1, '2024-01-31', '2024-01-31 12:00:00.000')"));
  // A date-time item: day, month, year (16 bits), then milliseconds of the
  // day (32 bits).
  const auto moment = [](int year, int month, int day, int32_t ms) {
    std::string bytes(8, '\0');
    bytes[0] = static_cast<char>(day);
    bytes[1] = static_cast<char>(month);
    const auto y = static_cast<uint16_t>(year);
    std::memcpy(&bytes[2], &y, 2);
    std::memcpy(&bytes[4], &ms, 4);
    return bytes;
  };
  const struct {
    const char* what;
    const wchar_t* item;
    std::string bytes;
  } cases[] = {
      {"31 February", L"d", Digits("20240231")},
      {"month 13", L"d", Digits("20241301")},
      {"29 February of a common year", L"d", Digits("20230229")},
      {"a date-time of 31 February", L"dt", moment(2024, 2, 31, 0)},
      {"a date-time of month 13", L"dt", moment(2024, 13, 1, 0)},
      {"a date-time at 24:00", L"dt", moment(2024, 1, 1, 86400000)},
  };
  const std::wstring before = Query(L"SELECT id, d, dt FROM days ORDER BY id");
  for (const bool hostLaidOut : {false, true}) {
    SCOPED_TRACE(hostLaidOut ? "host's description" : "driver's description");
    IGVTable* table = OpenTable(L"days", hostLaidOut);
    ASSERT_NE(table, nullptr);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      const std::string item = AsciiLabel(c.item);
      ReadId(table, 1);
      SetBytes(table, c.item, c.bytes);
      EXPECT_EQ(Modify(table), 0);
      EXPECT_EQ(UserError(table, &context), kUserErrorNoCalendarValue) << ErrorDump(table, &context);
      EXPECT_NE(ErrorDump(table, &context).find("The value of " + item + " ("), std::string::npos)
          << ErrorDump(table, &context);
      ReadId(table, 1);
      SetBytes(table, L"id", Int32(2));
      SetBytes(table, c.item, c.bytes);
      EXPECT_EQ(Add(table), 0);
      EXPECT_EQ(UserError(table, &context), kUserErrorNoCalendarValue) << ErrorDump(table, &context);
      EXPECT_EQ(Query(L"SELECT id, d, dt FROM days ORDER BY id"), before) << "nothing was sent";
    }
    // A search for such a day, and a filter from it: refused when the
    // browse would send it.
    CAny value;
    value.SetDATEA("20240231");
    EXPECT_EQ(Search(table, &context, L"d", value, 0, 1, GV_WPF_STOP_AFTER_MATCHES), 0);
    EXPECT_EQ(UserError(table, &context), kUserErrorNoCalendarValue) << ErrorDump(table, &context);
    const int filtered = Slot<int>(table, ts::kTableFiltreByItem, static_cast<IGVContext*>(&context), L"d", &value, 1,
                                   static_cast<const CAny*>(nullptr), 0, static_cast<ISQLParserInformation*>(nullptr));
    EXPECT_EQ(filtered == 1 ? Read(table, &context, L"d", GV_PARSE_FIRST) : 0, 0);
    EXPECT_EQ(UserError(table, &context), kUserErrorNoCalendarValue) << ErrorDump(table, &context);
  }
}

// A parameter of SQL text run by the SQL-function interface holding a day
// no calendar has is refused naming the parameter; the host's empty date
// is the server's zero date.
TEST_F(TableColumnTypesTest, AParameterNoCalendarHoldsIsRefusedNamingIt) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".days (id INT PRIMARY KEY, d DATE NULL)"));
  const struct {
    const char* digits;
    bool taken;
    const wchar_t* stored;
  } cases[] = {{"20240229", true, L"2024-02-29"}, {"20240230", false, L""}, {"20241301", false, L""},
               {"00000000", true, L"0000-00-00"}};
  int id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digits);
    ++id;
    CAny value;
    value.SetDATEA(c.digits);
    const std::wstring text = L"INSERT INTO days VALUES (" + std::to_wstring(id) + L", ?)";
    const STTabValParserValue values[] = {{&value, text.find(L'?'), 1, 0}};
    CTabValParser parameters{1, values, 0, nullptr};
    int none = -1;
    EXPECT_EQ(Call<int>(kSqlExecute, &none, session, text.c_str(), &parameters, 0u), c.taken ? 1 : 0) << LastError();
    if (!c.taken) {
      EXPECT_EQ(LastErrorId(), kUserErrorNoCalendarParameter) << LastError();
      EXPECT_NE(LastError().find("parameter 1 ("), std::string::npos) << LastError();
    }
    EXPECT_EQ(Query(L"SELECT CAST(d AS CHAR) FROM days WHERE id = " + std::to_wstring(id)), c.stored);
  }
}

// ---- BIT ----

// BIT(1) is an integer item holding the number of its bit, wider BITs a
// binary item holding their bytes (most significant first) with their
// count; both are written back as they read.
TEST_F(TableColumnTypesTest, BitsReadAsTheirNumberOrTheirBytesAndAreWrittenBack) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".bits (id INT PRIMARY KEY, b1 BIT(1) NULL, b12 BIT(12) NULL, b64 BIT(64) NULL)"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database +
                  L".bits VALUES (1, 1, b'101000001111', 18446744073709551615), (2, 0, 0, 1), (3, NULL, NULL, NULL)"));
  const struct {
    int id;
    std::string b1;
    std::string b12;
    std::string b64;
  } cases[] = {
      {1, std::string("\x01", 1), std::string("\x02\x00\x0A\x0F", 4), std::string("\x08\x00", 2) + std::string(8, '\xFF')},
      {2, std::string("\x00", 1), std::string("\x02\x00\x00\x00", 4),
       std::string("\x08\x00", 2) + std::string(7, '\0') + "\x01"},
      {3, "", "", ""},
  };
  for (const bool hostLaidOut : {false, true}) {
    SCOPED_TRACE(hostLaidOut ? "host's description" : "driver's description");
    ASSERT_TRUE(Run(L"DELETE FROM " + database + L".bits WHERE id > 3"));
    IGVTable* table = OpenTable(L"bits", hostLaidOut);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(PlaceOf(table, L"b1").type, GV_IT_I1);
    EXPECT_EQ(PlaceOf(table, L"b12").type, GV_IT_BINAIRE);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.id);
      ReadId(table, c.id);
      EXPECT_EQ(Bytes(table, L"b1"), c.b1);
      EXPECT_EQ(Bytes(table, L"b12"), c.b12);
      EXPECT_EQ(Bytes(table, L"b64"), c.b64);
    }
    // A browse of the whole table reads every row, the same bytes.
    std::vector<std::string> browsed;
    ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
    while (Outside(table, &context, L"id") == 0) {
      browsed.push_back(Bytes(table, L"b1") + "|" + Bytes(table, L"b12") + "|" + Bytes(table, L"b64"));
      ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
    }
    ASSERT_EQ(browsed.size(), std::size(cases));
    for (size_t i = 0; i < browsed.size(); ++i)
      EXPECT_EQ(browsed[i], cases[i].b1 + "|" + cases[i].b12 + "|" + cases[i].b64);
    // Written back: a row added from the first one's bytes, then changed.
    ReadId(table, 1);
    SetBytes(table, L"id", Int32(4));
    ASSERT_EQ(Add(table), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Query(L"SELECT b1 + 0, b12 + 0, b64 + 0 FROM bits WHERE id = 4"), L"1|2575|18446744073709551615");
    SetBytes(table, L"b1", std::string("\x00", 1));
    SetBytes(table, L"b12", std::string("\x02\x00\x01\x02", 4));
    ASSERT_EQ(Modify(table), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Query(L"SELECT b1 + 0, b12 + 0, b64 + 0 FROM bits WHERE id = 4"), L"0|258|18446744073709551615");
  }
}

// A wide BIT is sought, bounded and written as the number its bytes hold
// (the server reads a string compared with a BIT as 0): an exact search
// finds the rows of the number, whether the value is given in the column's
// bytes or without its leading zero bytes; a modify and a delete touch the
// row asked for and store the number given.
TEST_F(TableColumnTypesTest, AWideBitIsSoughtAndWrittenAsItsNumber) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".bt (id INT PRIMARY KEY, b BIT(10) NOT NULL, n INT NOT NULL DEFAULT 0)"));
  for (const bool hostLaidOut : {false, true}) {
    SCOPED_TRACE(hostLaidOut ? "host's description" : "driver's description");
    ASSERT_TRUE(Run(L"DELETE FROM " + database + L".bt"));
    ASSERT_TRUE(Run(L"INSERT INTO " + database + L".bt (id, b) VALUES (1, 0), (2, 1023), (3, 513), (4, 1)"));
    IGVTable* table = OpenTable(L"bt", hostLaidOut);
    ASSERT_NE(table, nullptr);
    const struct {
      std::string bytes;
      std::vector<int> ids;
    } searches[] = {{std::string("\x03\xFF", 2), {2}},
                    {std::string("\x00\x00", 2), {1}},
                    {std::string("\x00\x01", 2), {4}},
                    {std::string("\x01", 1), {4}},
                    {std::string("\x02\x01", 2), {3}},
                    {std::string("\x00\x02\x01", 3), {3}},
                    {std::string("\x01\x00", 2), {}}};
    for (const auto& c : searches) {
      SCOPED_TRACE(testing::PrintToString(c.bytes));
      CAny value;
      value.SetBIN(c.bytes.data(), static_cast<int>(c.bytes.size()));
      EXPECT_EQ(FoundIds(table, L"b", value), c.ids);
    }
    // Written: the row read changes alone, to the number given.
    ReadId(table, 3);
    SetBytes(table, L"b", std::string("\x02\x00\x01\x02", 4));
    SetBytes(table, L"n", Int32(7));
    ASSERT_EQ(Modify(table), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Query(L"SELECT id, b + 0, n FROM bt ORDER BY id"), L"1|0|0;2|1023|0;3|258|7;4|1|0");
    ReadId(table, 2);
    ASSERT_EQ(Delete(table), 1) << ErrorDump(table, &context);
    SetBytes(table, L"id", Int32(5));
    SetBytes(table, L"b", std::string("\x02\x00\x03\xFE", 4));
    ASSERT_EQ(Add(table), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Query(L"SELECT id, b + 0, n FROM bt ORDER BY id"), L"1|0|0;3|258|7;4|1|0;5|1022|0");
  }
}

// An indexed wide BIT browses every row once in both directions, in the
// number order the server gives, and a search finds every row of its
// number over more rows than one window holds.
TEST_F(TableColumnTypesTest, AWideBitKeyBrowsesEveryRowOnceAndFindsItsRows) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".bk (id INT PRIMARY KEY, b BIT(10) NOT NULL, KEY (b))"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".bk SELECT seq, (seq * 7) % 143 FROM " + database + L".seq_1_to_1000"));
  const std::wstring order = Query(L"SELECT id FROM bk ORDER BY b, id");
  std::vector<int> hundred;
  for (int id = 1; id <= 1000; ++id)
    if (id * 7 % 143 == 100) hundred.push_back(id);
  for (const bool hostLaidOut : {false, true}) {
    SCOPED_TRACE(hostLaidOut ? "host's description" : "driver's description");
    IGVTable* table = OpenTable(L"bk", hostLaidOut);
    ASSERT_NE(table, nullptr);
    for (const bool backward : {false, true}) {
      SCOPED_TRACE(backward ? "last to first" : "first to last");
      ASSERT_EQ(Read(table, &context, L"b", backward ? GV_PARSE_LAST : GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
      std::vector<std::wstring> ids = Walk(table, &context, L"b", backward ? GV_PARSE_PREVIOUS : GV_PARSE_NEXT, L"id", 2000);
      if (backward) std::reverse(ids.begin(), ids.end());
      std::wstring joined;
      for (const std::wstring& id : ids) joined += (joined.empty() ? L"" : L";") + id;
      EXPECT_EQ(joined, order);
    }
    for (const std::string& bytes : {std::string("\x00\x64", 2), std::string("\x64", 1)}) {
      CAny value;
      value.SetBIN(bytes.data(), static_cast<int>(bytes.size()));
      EXPECT_EQ(FoundIds(table, L"b", value), hundred);
    }
  }
}

// ---- BINARY and VARBINARY ----

// An exact search on a binary key finds the rows of the same bytes (a
// BINARY's value padded with zero bytes to its width, as the server stores
// it); a generic one the rows whose bytes begin with the value. Every row
// is found once, over more rows than one window holds.
TEST_F(TableColumnTypesTest, BinaryKeysFindTheSameBytesOrTheirStart) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".bins (id INT PRIMARY KEY, vb VARBINARY(8) NULL, bn BINARY(4) NULL, KEY (vb), KEY (bn))"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database +
                  L".bins SELECT seq, v, v FROM (SELECT seq, CASE WHEN seq <= 150 THEN x'41' WHEN seq <= 200 THEN "
                  L"x'4100' WHEN seq <= 210 THEN x'00' WHEN seq <= 215 THEN '' WHEN seq = 216 THEN x'7F' WHEN seq = 217 "
                  L"THEN x'7F01' WHEN seq = 218 THEN x'7E' WHEN seq = 219 THEN x'80' WHEN seq = 220 THEN x'FF' WHEN seq "
                  L"= 221 THEN x'FFFF' WHEN seq = 222 THEN NULL ELSE CONCAT(x'7F', CHAR(seq)) END AS v FROM " +
                  database + L".seq_1_to_360) AS rows_made"));
  const struct {
    const wchar_t* item;
    std::string bytes;
    bool generic;
    const wchar_t* condition;  // the rows the server finds
  } cases[] = {
      {L"vb", "A", false, L"vb = x'41'"},
      {L"vb", std::string("A\0", 2), false, L"vb = x'4100'"},
      {L"vb", std::string("\0", 1), false, L"vb = x'00'"},
      {L"vb", "", false, L"vb = ''"},
      {L"vb", "\x7F", true, L"LEFT(vb, 1) = x'7F'"},
      {L"vb", "A", true, L"LEFT(vb, 1) = x'41'"},
      {L"vb", "\xFF", true, L"LEFT(vb, 1) = x'FF'"},
      {L"vb", "\x7F\x01", true, L"LEFT(vb, 2) = x'7F01'"},
      {L"bn", "A", false, L"bn = x'41000000'"},
      {L"bn", std::string("A\0", 2), false, L"bn = x'41000000'"},
      {L"bn", "", false, L"bn = x'00000000'"},
      {L"bn", "\x7F", true, L"LEFT(bn, 1) = x'7F'"},
      {L"bn", "\xFF\xFF", true, L"LEFT(bn, 2) = x'FFFF'"},
  };
  for (const bool hostLaidOut : {false, true}) {
    SCOPED_TRACE(hostLaidOut ? "host's description" : "driver's description");
    IGVTable* table = OpenTable(L"bins", hostLaidOut);
    ASSERT_NE(table, nullptr);
    for (const auto& c : cases) {
      SCOPED_TRACE(AsciiLabel(c.condition) + (c.generic ? " (generic)" : " (exact)"));
      std::vector<int> expected;
      const std::wstring ids = Query(L"SELECT id FROM bins WHERE " + std::wstring(c.condition) + L" ORDER BY id");
      for (size_t at = 0; at < ids.size();) {
        const size_t end = std::min(ids.find(L';', at), ids.size());
        expected.push_back(std::stoi(ids.substr(at, end - at)));
        at = end + 1;
      }
      CAny value;
      value.SetBIN(c.bytes.data(), static_cast<int>(c.bytes.size()));
      EXPECT_EQ(FoundIds(table, c.item, value, c.generic), expected);
    }
  }
}

// ---- The server's own types ----

// INET6, INET4 and UUID are text memos holding the server's text of their
// values, which is written back and sought as it reads; a spatial type is a
// binary memo of its bytes.
TEST_F(TableColumnTypesTest, TheServersOwnTypesReadWriteAndSeekTheirText) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".own (id INT PRIMARY KEY, a INET6 NULL, b INET4 NULL, u UUID NULL, g POINT NULL, KEY (a))"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database +
                  L".own VALUES (1, '::1', '10.0.0.1', '123e4567-e89b-12d3-a456-426614174000', POINT(1, 2)), "
                  L"(2, 'fe80::2', '192.168.1.2', '00000000-0000-0000-0000-000000000001', NULL), "
                  L"(3, NULL, NULL, NULL, NULL)"));
  const auto memo = [&](IGVTable* table, unsigned index) {
    CAny value;
    EXPECT_EQ(Slot<int>(table, ts::kTableGetBLOB, static_cast<IGVContext*>(&context), index, &value), 1)
        << ErrorDump(table, &context);
    return value.bIsNull() ? std::wstring(L"NULL") : Text(value);
  };
  for (const bool hostLaidOut : {false, true}) {
    SCOPED_TRACE(hostLaidOut ? "host's description" : "driver's description");
    ASSERT_TRUE(Run(L"UPDATE " + database + L".own SET a = '::1', b = '10.0.0.1' WHERE id = 1"));
    IGVTable* table = OpenTable(L"own", hostLaidOut);
    ASSERT_NE(table, nullptr);
    for (const wchar_t* name : {L"a", L"b", L"u"}) {
      const int type = PlaceOf(table, name).type;
      EXPECT_TRUE(type == GV_IT_MEMOTEXTE || type == GV_IT_MEMOUNICODE) << AsciiLabel(name) << ": " << type;
    }
    EXPECT_EQ(PlaceOf(table, L"g").type, GV_IT_MEMOBINAIRE);
    ReadId(table, 1);
    EXPECT_EQ(memo(table, 0), L"::1");
    EXPECT_EQ(memo(table, 1), L"10.0.0.1");
    EXPECT_EQ(memo(table, 2), L"123e4567-e89b-12d3-a456-426614174000");
    ReadId(table, 3);
    EXPECT_EQ(memo(table, 0), L"NULL");
    // Written back: the texts given, and the texts read unchanged.
    ReadId(table, 1);
    CAny address;
    address.__SetType(KSTYPE_DSTRW, 0);
    address.m_clIntern.SetValue(L"2001:db8::5", -1);
    ASSERT_EQ(Slot<int>(table, ts::kTableSetBLOB, static_cast<IGVContext*>(&context), 0u,
                        static_cast<const CAny*>(&address)),
              1)
        << ErrorDump(table, &context);
    SetBytes(table, L"id", Int32(1));
    ASSERT_EQ(Modify(table), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Query(L"SELECT id, a, b, u, ST_AsText(g) FROM own WHERE id = 1"),
              L"1|2001:db8::5|10.0.0.1|123e4567-e89b-12d3-a456-426614174000|POINT(1 2)");
    // Sought by its text.
    CAny sought;
    sought.__SetType(KSTYPE_DSTRW, 0);
    sought.m_clIntern.SetValue(L"fe80::2", -1);
    EXPECT_EQ(FoundIds(table, L"a", sought), std::vector<int>{2});
  }
}

// ---- GEOMETRY ----

// A GEOMETRY column is a binary memo that reads the column's bytes whole,
// as the server's own HEX() shows them.
TEST_F(TableColumnTypesTest, AGeometryReadsItsBytesWhole) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".shapes (id INT PRIMARY KEY, g GEOMETRY NULL)"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database +
                  L".shapes VALUES (1, ST_GeomFromText('POINT(1 2)', 4326)), (2, ST_GeomFromText('LINESTRING(0 0, 1 "
                  L"1)')), (3, NULL)"));
  const std::wstring hex = Query(L"SELECT IFNULL(HEX(g), 'NULL') FROM shapes ORDER BY id");
  for (const bool hostLaidOut : {false, true}) {
    SCOPED_TRACE(hostLaidOut ? "host's description" : "driver's description");
    IGVTable* table = OpenTable(L"shapes", hostLaidOut);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(PlaceOf(table, L"g").type, GV_IT_MEMOBINAIRE);
    std::wstring read;
    ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
    while (Outside(table, &context, L"id") == 0) {
      CAny value;
      ASSERT_EQ(Slot<int>(table, ts::kTableGetBLOB, static_cast<IGVContext*>(&context), 0u, &value), 1)
          << ErrorDump(table, &context);
      if (!read.empty()) read += L";";
      if (value.bIsNull()) {
        read += L"NULL";
      } else {
        size_t size = 0;
        const void* address = nullptr;
        value.m_clIntern.nGetUtilDataSize(&size);
        value.m_clIntern.nGetDataAdr(&address);
        static const wchar_t kHex[] = L"0123456789ABCDEF";
        for (size_t i = 0; i < size; ++i) {
          const auto byte = static_cast<const uint8_t*>(address)[i];
          read += kHex[byte >> 4];
          read += kHex[byte & 0xF];
        }
      }
      ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
    }
    EXPECT_EQ(read, hex);
  }
}

}  // namespace
