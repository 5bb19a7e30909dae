// A host written from the record model alone, on a sample database of three
// related tables that the test makes (integers, texts with characters
// beyond ASCII, dates, date-times, currency amounts, a memo, NULLs): it
// names each table with its database ("sample.book"), lays the record out
// by hand (the record's fields at the host's offsets, each item's NULL bit
// by its physical index, its value at the offset its description gives),
// and browses (first to last, last to first), searches (exact and generic)
// and writes (add, modify, delete) through raw IGVTable slots. Every value
// it reads or writes is checked against what the client library itself
// reads from the server.
#include <gtest/gtest.h>
#include <ov/GVItemType.h>
#include <ovhost/LaidOutDescription.h>
#include <ovhost/RecordFields.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TableSlotsFixture.h"
#include "hostvalues/AnyTypes.h"
#include "mariadb/ServerRows.h"
#include "support/Utf8Hex.h"

namespace {

namespace ts = ovhost::slots;
using ovhost::kRecordOffsets;
using ovhost::RecordField;

constexpr const char* kNull = "<NULL>";  // ServerRows's NULL
using RowList = std::vector<std::vector<std::string>>;

// One item as the host sees it in its description.
struct HostItem {
  std::wstring name;
  int type;
  int size;       // one element
  int offset;     // in the value area
  int physical;   // NULL bit
  int memo = -1;  // memo number for bGetBLOB / bSetBLOB
};

// The UTF-16 units of a text, and back (pairs for characters above U+FFFF).
std::u16string Utf16(const std::wstring& text) {
  std::u16string units;
  for (wchar_t w : text) {
    const uint32_t c = static_cast<uint32_t>(w);
    if (c < 0x10000) {
      units += static_cast<char16_t>(c);
    } else {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return units;
}
std::wstring FromUtf16(const std::u16string& units) {
  std::wstring text;
  for (size_t i = 0; i < units.size(); ++i) {
    const uint32_t u = units[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size()) {
      text += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00));
    } else {
      text += static_cast<wchar_t>(u);
    }
  }
  return text;
}
// The wide form of a UTF-8 text (what the server sends).
std::wstring FromUtf8(const std::string& bytes) {
  std::wstring text;
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    uint32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
    for (int k = 1; k < n && i + k < bytes.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    text += static_cast<wchar_t>(c);
    i += static_cast<size_t>(n);
  }
  return text;
}

std::string Digits(int64_t value, int width) {
  std::string text = std::to_string(value);
  return std::string(text.size() < static_cast<size_t>(width) ? width - text.size() : 0, '0') + text;
}

// An amount of millionths with `decimals` places ("-12.50"), and back.
std::string AmountText(int64_t millionths, int decimals) {
  const bool negative = millionths < 0;
  const uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(millionths) : static_cast<uint64_t>(millionths);
  std::string text = (negative ? "-" : "") + std::to_string(magnitude / 1000000);
  if (decimals > 0) text += "." + Digits(static_cast<int64_t>(magnitude % 1000000), 6).substr(0, decimals);
  return text;
}
int64_t AmountOf(const std::string& text) {
  const bool negative = !text.empty() && text[0] == '-';
  const size_t dot = text.find('.');
  int64_t value =
      std::stoll(text.substr(negative ? 1 : 0,
                             dot == std::string::npos ? std::string::npos : dot - (negative ? 1 : 0))) *
      1000000;
  if (dot != std::string::npos) value += std::stoll((text.substr(dot + 1) + "000000").substr(0, 6));
  return negative ? -value : value;
}

// A wide text value, as the host passes texts.
void WideValue(CAny& value, const std::wstring& text) {
  value.__SetType(KSTYPE_DSTRW, 0);
  if (!text.empty()) value.m_clIntern.SetValue(text.c_str(), -1);
}

// A value's bytes in the value area, unaligned.
template <class T>
T Load(const uint8_t* bytes) {
  return RecordField<T>(bytes, 0);
}
template <class T>
void Store(uint8_t* bytes, T value) {
  ovhost::SetRecordField<T>(bytes, 0, value);
}

class SampleDatabaseHostTest : public TableSlotsFixture {
 protected:
  void SetUp() override {
    TableSlotsFixture::SetUp();
    sample = database + L"_sample";
    client = &Connection(Describe(false));
    CGVError local;
    local.AddRef();
    ASSERT_TRUE(client->bOpen(&local)) << AsciiLabel(local.StringDump().pszGet());
  }
  void TearDown() override {
    for (IGVDataSourceDescription* description : descriptions) description->nExternalRelease();
    Run(L"DROP DATABASE IF EXISTS " + sample);
    TableSlotsFixture::TearDown();
  }

  // The sample database: authors, their books (the memo `summary`) and the
  // books' sales, with NULLs in every nullable column somewhere.
  void MakeSample() {
    ASSERT_TRUE(Run(L"DROP DATABASE IF EXISTS " + sample));
    ASSERT_TRUE(Run(L"CREATE DATABASE " + sample + L" CHARACTER SET utf8mb4"));
    ASSERT_TRUE(Run(L"CREATE TABLE " + sample +
                    L".author (id INT PRIMARY KEY, name VARCHAR(40) NOT NULL, born DATE NULL, KEY (name))"));
    ASSERT_TRUE(
        Run(L"CREATE TABLE " + sample +
            L".book (id INT PRIMARY KEY, author_id INT NOT NULL, title VARCHAR(60) NULL, price DECIMAL(8,2) "
            L"NULL, pages SMALLINT NULL, published DATETIME NULL, summary TEXT NULL, KEY (author_id), "
            L"KEY (title))"));
    ASSERT_TRUE(
        Run(L"CREATE TABLE " + sample +
            L".sale (id BIGINT PRIMARY KEY, book_id INT NOT NULL, sold DATE NOT NULL, quantity TINYINT NULL, "
            L"amount DECIMAL(10,2) NULL, KEY (book_id))"));
    ASSERT_TRUE(
        Run(L"INSERT INTO " + sample +
            L".author VALUES (1, 'Émile Zola', '1840-04-02'), (2, 'Фёдор Достоевский', '1821-11-11'), "
            L"(3, '紫式部', NULL), (4, 'Zoë O''Brien 🙂', '1975-12-31')"));
    ASSERT_TRUE(
        Run(L"INSERT INTO " + sample +
            L".book VALUES (1, 1, 'Germinal', 12.50, 592, '1885-03-01 10:00:00', 'La mine à Montsou'), "
            L"(2, 1, 'L''Assommoir', 9.99, NULL, '1877-01-24 00:00:00', NULL), "
            L"(3, 2, 'Преступление и наказание', 15.00, 671, NULL, 'Раскольников…'), "
            L"(4, 2, 'Идиот', NULL, 656, '1869-01-01 12:30:45', ''), "
            L"(5, 3, '源氏物語', 30.25, 1216, '1008-11-01 00:00:00', '光源氏 𠀋'), "
            L"(6, 4, NULL, -0.50, 0, NULL, NULL), "
            L"(7, 1, 'Nana', 0.00, 400, '1880-01-01 00:00:00', 'Courtisane'), "
            L"(8, 4, 'Émaux et camées', 123456.78, 12, '2024-02-29 23:59:59', 'Zoë ✓')"));
    ASSERT_TRUE(Run(L"INSERT INTO " + sample +
                    L".sale VALUES (1, 1, '2024-01-02', 3, 37.50), (2, 1, '2024-01-03', NULL, NULL), "
                    L"(3, 3, '2023-12-31', 1, 15.00), (4, 5, '2024-02-29', 2, 60.50), "
                    L"(5, 8, '1999-12-31', -1, -123456.78), (6, 6, '2000-01-01', 127, 0.01)"));
  }

  // The rows of `sql` (the host's items, in item order) as the client
  // library reads them; a currency amount with the six decimals of the
  // host's currency item, which keeps no scale of the column's.
  RowList Client(const std::wstring& sql) {
    RowList rows = ServerRows(client, Utf8Of(sql));
    for (auto& row : rows) {
      for (size_t i = 0; i < row.size() && i < items.size(); ++i)
        if (items[i].type == GV_IT_MONETAIRE && row[i] != kNull) row[i] = AmountText(AmountOf(row[i]), 6);
    }
    return rows;
  }

  // The host's table of `name` ("db.table" or a table of the connection's
  // database) over the host's own description, opened in the context.
  IGVTable* OpenTable(const std::wstring& name, ovhost::ConnectionDescription& host) {
    auto* server = ovhost::CallSlot<IGVDataSourceDescription*>(
        static_cast<IGVDriver*>(driver), ovtest::driverslot::kGetTableDesc, name.c_str(), &host);
    EXPECT_NE(server, nullptr) << AsciiLabel(name) << ": "
                               << AsciiLabel(driver->pclGetError()->StringDump().pszGet());
    if (server == nullptr) return nullptr;
    IGVDataSourceDescription* description = ovhost::LaidOutDescription(server);
    server->nExternalRelease();
    descriptions.push_back(description);
    auto* table = ovhost::CallSlot<IGVTable*>(static_cast<IGVDriver*>(driver), ovtest::driverslot::kGetTable,
                                              &host, description);
    EXPECT_NE(table, nullptr) << AsciiLabel(name);
    if (table == nullptr) return nullptr;
    // A table asked for again is the same object: one host reference kept.
    if (std::find(tables.begin(), tables.end(), table) == tables.end()) {
      tables.push_back(table);
    } else {
      EXPECT_GT(Slot<int>(table, ts::kTableExternalRelease), 0);
    }
    EXPECT_EQ(Open(table, &context), 1) << AsciiLabel(name) << ": " << ErrorDump(table, &context);
    // The host's items: every item but the composite keys, in item order.
    items.clear();
    int memos = 0;
    for (int i = 0; i < description->nGetNumItems(); ++i) {
      IGVItemDescription* item = description->piGVGetItem(i);
      if (item == nullptr) continue;
      if (!item->bIsComposedKey()) {
        HostItem seen{item->pszGetName(), item->eGVGetItemType(), item->nGetItemSize(), item->nGetOffset(0),
                      item->nGetPhysicalIndice()};
        if (item->bMemo()) seen.memo = memos++;
        items.push_back(seen);
      }
      item->nExternalRelease();
    }
    return table;
  }

  // The current record, with the host's reference (given back by the
  // caller).
  void* Record(IGVTable* table) {
    void* record = nullptr;
    EXPECT_EQ(Slot<int>(table, ts::kTableGetRecord, static_cast<IGVContext*>(&context), &record), 1)
        << ErrorDump(table, &context);
    return record;
  }
  static uint8_t* Values(const void* record) { return RecordField<uint8_t*>(record, kRecordOffsets.values); }
  static uint8_t* Flags(const void* record) {
    return RecordField<uint8_t*>(record, kRecordOffsets.nullFlags);
  }
  static bool Present(const void* record, const HostItem& item) {
    const int p = item.physical < 0 ? 0 : item.physical;
    return (Flags(record)[p / 8] & (0x80 >> (p % 8))) != 0;
  }
  static void SetPresent(void* record, const HostItem& item, bool present) {
    const int p = item.physical < 0 ? 0 : item.physical;
    uint8_t& byte = Flags(record)[p / 8];
    byte = static_cast<uint8_t>(present ? byte | (0x80 >> (p % 8)) : byte & ~(0x80 >> (p % 8)));
  }

  // An item's value in the current record as the server writes it (UTF-8,
  // "<NULL>" for NULL), decoded from the record's bytes by the item's type.
  std::string ItemText(IGVTable* table, const void* record, const HostItem& item) {
    if (!Present(record, item)) return kNull;
    const uint8_t* at = Values(record) + item.offset;
    switch (item.type) {
      case GV_IT_I1:
        return std::to_string(Load<int8_t>(at));
      case GV_IT_I2:
        return std::to_string(Load<int16_t>(at));
      case GV_IT_I4:
      case GV_IT_IDAUTO4:
        return std::to_string(Load<int32_t>(at));
      case GV_IT_I8:
      case GV_IT_IDAUTO:
        return std::to_string(Load<int64_t>(at));
      case GV_IT_UNICODE: {
        std::u16string units;
        for (int i = 0; i + 1 < item.size && Load<char16_t>(at + i) != 0; i += 2)
          units += Load<char16_t>(at + i);
        return Utf8Of(FromUtf16(units));
      }
      case GV_IT_DATE8: {
        const std::string digits(reinterpret_cast<const char*>(at), 8);
        return digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2);
      }
      case GV_IT_DATETIME: {
        const int ms = Load<int32_t>(at + 4);
        return Digits(Load<uint16_t>(at + 2), 4) + "-" + Digits(at[1], 2) + "-" + Digits(at[0], 2) + " " +
               Digits(ms / 3600000, 2) + ":" + Digits(ms / 60000 % 60, 2) + ":" + Digits(ms / 1000 % 60, 2);
      }
      case GV_IT_MONETAIRE: {
        // 80-bit two's complement of millionths; the samples fit 64 bits.
        EXPECT_EQ(Load<int16_t>(at + 8), Load<int64_t>(at) < 0 ? -1 : 0) << "an amount beyond 64 bits";
        return AmountText(Load<int64_t>(at), 6);
      }
      case GV_IT_MEMOUNICODE:
      case GV_IT_MEMOTEXTE: {
        EXPECT_EQ(Load<uint64_t>(at), 0u) << "the slot of a memo with a value";
        CAny value;
        EXPECT_EQ(Slot<int>(table, ts::kTableGetBLOB, static_cast<IGVContext*>(&context),
                            static_cast<unsigned>(item.memo), &value),
                  1)
            << ErrorDump(table, &context);
        return value.bIsNull() ? kNull : Utf8Of(Text(value));
      }
      default:
        ADD_FAILURE() << "item type " << item.type << " not in the samples";
        return "?";
    }
  }
  // The current row, every item as the server writes it.
  std::vector<std::string> Row(IGVTable* table) {
    void* record = Record(table);
    std::vector<std::string> row;
    if (record == nullptr) return row;
    for (const HostItem& item : items) row.push_back(ItemText(table, record, item));
    ovhost::ReleaseRecord(record);
    return row;
  }

  // Writes a value given as the server writes it into the record ("<NULL>":
  // NULL) by the item's type, as a host fills its record before a write.
  void SetItem(IGVTable* table, void* record, const HostItem& item, const std::string& text) {
    uint8_t* at = Values(record) + item.offset;
    const bool memo = item.type == GV_IT_MEMOUNICODE || item.type == GV_IT_MEMOTEXTE;
    SetPresent(record, item, text != kNull);
    if (memo) {
      Store<uint64_t>(at, text == kNull ? ~uint64_t{0} : 0);
      CAny value;
      if (text == kNull) {
        value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
      } else {
        WideValue(value, FromUtf8(text));
      }
      EXPECT_EQ(Slot<int>(table, ts::kTableSetBLOB, static_cast<IGVContext*>(&context),
                          static_cast<unsigned>(item.memo), static_cast<const CAny*>(&value)),
                1)
          << ErrorDump(table, &context);
      return;
    }
    std::memset(at, 0, static_cast<size_t>(item.size));
    if (text == kNull) return;
    switch (item.type) {
      case GV_IT_I1:
        Store<int8_t>(at, static_cast<int8_t>(std::stoi(text)));
        break;
      case GV_IT_I2:
        Store<int16_t>(at, static_cast<int16_t>(std::stoi(text)));
        break;
      case GV_IT_I4:
        Store<int32_t>(at, std::stoi(text));
        break;
      case GV_IT_I8:
        Store<int64_t>(at, std::stoll(text));
        break;
      case GV_IT_UNICODE: {
        const std::u16string units = Utf16(FromUtf8(text));
        ASSERT_LE(units.size() * 2 + 2, static_cast<size_t>(item.size));
        std::memcpy(at, units.data(), units.size() * 2);
        break;
      }
      case GV_IT_DATE8: {
        std::string digits = text;
        digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
        std::memcpy(at, digits.data(), 8);
        break;
      }
      case GV_IT_DATETIME: {
        at[0] = static_cast<uint8_t>(std::stoi(text.substr(8, 2)));
        at[1] = static_cast<uint8_t>(std::stoi(text.substr(5, 2)));
        Store<uint16_t>(at + 2, static_cast<uint16_t>(std::stoi(text.substr(0, 4))));
        Store<int32_t>(at + 4, ((std::stoi(text.substr(11, 2)) * 60 + std::stoi(text.substr(14, 2))) * 60 +
                                std::stoi(text.substr(17, 2))) *
                                   1000);
        break;
      }
      case GV_IT_MONETAIRE: {
        const int64_t amount = AmountOf(text);
        Store<int64_t>(at, amount);
        Store<int16_t>(at + 8, amount < 0 ? -1 : 0);
        break;
      }
      default:
        ADD_FAILURE() << "item type " << item.type << " not in the samples";
    }
  }
  // The host's record filled with `row` and handed back to the table.
  void SetRow(IGVTable* table, const std::vector<std::string>& row) {
    void* record = Record(table);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(row.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) SetItem(table, record, items[i], row[i]);
    // The record taken back, the host's reference with it.
    EXPECT_EQ(Slot<int>(table, ts::kTableSetRecord, static_cast<IGVContext*>(&context), record), 1)
        << ErrorDump(table, &context);
  }

  // Every row met from the first (or last) along `item` to the end.
  RowList Browse(IGVTable* table, const wchar_t* item, bool backward) {
    RowList rows;
    EXPECT_EQ(Read(table, &context, item, backward ? GV_PARSE_LAST : GV_PARSE_FIRST), 1)
        << ErrorDump(table, &context);
    while (Outside(table, &context, item) == 0 && rows.size() < 100) {
      rows.push_back(Row(table));
      EXPECT_EQ(Read(table, &context, item, backward ? GV_PARSE_PREVIOUS : GV_PARSE_NEXT), 1)
          << ErrorDump(table, &context);
    }
    return rows;
  }
  // Every row the search for `value` along `item` finds, from its first.
  RowList Find(IGVTable* table, const wchar_t* item, const CAny& value, bool generic) {
    RowList rows;
    EXPECT_EQ(Search(table, &context, item, value, generic ? 1 : 0, 1), 1) << ErrorDump(table, &context);
    int found = 0;
    while (Outside(table, &context, item) == 0 && rows.size() < 100) {
      EXPECT_EQ(Slot<int>(table, ts::kTableEvalZTrouve, static_cast<IGVContext*>(&context), item, &found,
                          static_cast<int*>(nullptr)),
                1);
      if (found != 1) break;
      rows.push_back(Row(table));
      EXPECT_EQ(Read(table, &context, item, GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
    }
    return rows;
  }
  static RowList Sorted(RowList rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // The SELECT list of the host's items, in item order.
  std::wstring Columns() const {
    std::wstring list;
    for (const HostItem& item : items) list += (list.empty() ? L"`" : L", `") + item.name + L"`";
    return list;
  }

  std::wstring sample;
  CMySQLConnection* client = nullptr;
  ovhost::Context context{91, 1};
  std::vector<HostItem> items;
  std::vector<IGVDataSourceDescription*> descriptions;
};

// The whole run twice: with the tables named in the connection's database,
// and named with their database from a connection to another one.
TEST_F(SampleDatabaseHostTest, BrowsesSearchesAndWritesEveryValueAsTheClientReadsIt) {
  const struct {
    const char* label;
    bool qualified;
  } namings[] = {{"tables of the connection's database", false}, {"tables named with their database", true}};
  for (const auto& naming : namings) {
    SCOPED_TRACE(naming.label);
    ASSERT_NO_FATAL_FAILURE(MakeSample());
    ovhost::ConnectionDescription& host = Describe(false);
    host.defaultDatabase = naming.qualified ? database : sample;
    const auto name = [&](const wchar_t* table) {
      return naming.qualified ? sample + L"." + table : std::wstring(table);
    };
    const auto from = [&](const wchar_t* table) { return sample + L"." + table; };

    // Browsing: every table both ways along its primary key, and along
    // keys with duplicates, NULLs and texts beyond ASCII.
    const struct {
      const wchar_t* table;
      const wchar_t* item;
      const wchar_t* order;
    } browses[] = {{L"author", L"id", L"id"},
                   {L"book", L"id", L"id"},
                   {L"sale", L"id", L"id"},
                   {L"author", L"name", L"name, id"},
                   {L"book", L"author_id", L"author_id, id"},
                   {L"book", L"title", L"title, id"},
                   {L"sale", L"book_id", L"book_id, id"}};
    for (const auto& browse : browses) {
      SCOPED_TRACE(AsciiLabel(browse.table) + " along " + AsciiLabel(browse.item));
      IGVTable* table = OpenTable(name(browse.table), host);
      ASSERT_NE(table, nullptr);
      const std::wstring select = L"SELECT " + Columns() + L" FROM " + from(browse.table) + L" ORDER BY ";
      const RowList forward = Client(select + browse.order);
      ASSERT_FALSE(forward.empty());
      EXPECT_EQ(Browse(table, browse.item, false), forward);
      RowList backward = Client(select + browse.order);
      std::reverse(backward.begin(), backward.end());
      EXPECT_EQ(Browse(table, browse.item, true), backward);
      EXPECT_EQ(Close(table, &context), 1);
    }

    // Searching: exact on a key with duplicates and on the primary key,
    // generic on texts beyond ASCII.
    IGVTable* book = OpenTable(name(L"book"), host);
    ASSERT_NE(book, nullptr);
    const std::wstring books = L"SELECT " + Columns() + L" FROM " + from(L"book") + L" WHERE ";
    const struct {
      const wchar_t* item;
      bool generic;
      bool number;
      const wchar_t* value;
      std::wstring where;
    } searches[] = {
        {L"author_id", false, true, L"1", L"author_id = 1"},
        {L"author_id", false, true, L"4", L"author_id = 4"},
        {L"author_id", false, true, L"9", L"author_id = 9"},
        {L"id", false, true, L"5", L"id = 5"},
        {L"title", false, false, L"Идиот", L"title = 'Идиот'"},
        {L"title", true, false, L"Пре", L"LEFT(title, 3) = 'Пре'"},
        {L"title", true, false, L"Éma", L"LEFT(title, 3) = 'Éma'"},
        {L"title", true, false, L"源氏", L"LEFT(title, 2) = '源氏'"},
    };
    for (const auto& search : searches) {
      SCOPED_TRACE(AsciiLabel(search.item) + (search.generic ? " starting with " : " = ") +
                   Utf8Of(search.value));
      CAny value;
      if (search.number) {
        value.SetI4(std::stoi(search.value));
      } else {
        WideValue(value, search.value);
      }
      EXPECT_EQ(Sorted(Find(book, search.item, value, search.generic)), Sorted(Client(books + search.where)));
    }

    // Writing: an add, a modification and a delete, each by the host's
    // bytes; the table as the client reads it afterwards.
    const std::vector<std::string> added = {"9",
                                            "3",
                                            Utf8Of(L"Ça déjà vu 🙂"),
                                            "19.990000",
                                            "123",
                                            "2023-07-14 08:30:00",
                                            Utf8Of(L"Résumé ✓")};
    const std::vector<std::string> modified = {
        "4", "2", Utf8Of(L"Идиот (переиздание)"), "-7.050000", kNull, "1999-12-31 23:59:58", kNull};
    ASSERT_EQ(items.size(), added.size()) << "id, author_id, title, price, pages, published, summary";
    ASSERT_EQ(Read(book, &context, L"id", GV_PARSE_LAST), 1) << ErrorDump(book, &context);
    SetRow(book, added);
    EXPECT_EQ(Slot<int>(book, ts::kTableAjoute, static_cast<IGVContext*>(&context), 0u,
                        static_cast<eGV_LOCKTYPE>(0)),
              1)
        << ErrorDump(book, &context);
    EXPECT_EQ(Client(books + L"id = 9"), RowList{added});

    CAny four;
    four.SetI4(4);
    ASSERT_EQ(Find(book, L"id", four, false).size(), 1u);
    ASSERT_EQ(Search(book, &context, L"id", four, 0, 1), 1) << ErrorDump(book, &context);
    SetRow(book, modified);
    EXPECT_EQ(Slot<int>(book, ts::kTableModifie, static_cast<IGVContext*>(&context), 0L, 0u,
                        static_cast<eGV_LOCKTYPE>(0)),
              1)
        << ErrorDump(book, &context);
    EXPECT_EQ(Client(books + L"id = 4"), RowList{modified});

    CAny two;
    two.SetI4(2);
    ASSERT_EQ(Search(book, &context, L"id", two, 0, 1), 1) << ErrorDump(book, &context);
    EXPECT_EQ(Slot<int>(book, ts::kTableSupprime, static_cast<IGVContext*>(&context), 0L,
                        static_cast<eGV_LOCKTYPE>(0)),
              1)
        << ErrorDump(book, &context);
    EXPECT_TRUE(Client(books + L"id = 2").empty());

    // The whole table, both ways, after the writes.
    const RowList after = Client(L"SELECT " + Columns() + L" FROM " + from(L"book") + L" ORDER BY id");
    EXPECT_EQ(after.size(), 8u);
    EXPECT_EQ(Browse(book, L"id", false), after);
    EXPECT_EQ(Close(book, &context), 1);
  }
}

}  // namespace
