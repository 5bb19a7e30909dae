// A host written from the record model alone, as the tests that check the
// host's table against the client library use it: the host's description
// of a table (the driver's, laid out by the host), the record's fields at
// the host's offsets (each item's NULL bit by its physical index, its value
// at the offset its description gives), every item decoded from and encoded
// into those bytes by its item type in the form the server writes the
// value, and the same rows as the client library itself reads them.
#pragma once

#include <gtest/gtest.h>
#include <ov/GVItemType.h>
#include <ovhost/LaidOutDescription.h>
#include <ovhost/RecordFields.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TableSlotsFixture.h"
#include "hostvalues/AnyTypes.h"
#include "mariadb/ServerRows.h"
#include "support/Utf8Hex.h"

namespace hostrecord {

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
inline std::u16string Utf16(const std::wstring& text) {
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
inline std::wstring FromUtf16(const std::u16string& units) {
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
inline std::wstring FromUtf8(const std::string& bytes) {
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

inline std::string Digits(int64_t value, int width) {
  std::string text = std::to_string(value);
  return std::string(text.size() < static_cast<size_t>(width) ? width - text.size() : 0, '0') + text;
}

// An amount of millionths with `decimals` places ("-12.50"), and back.
inline std::string AmountText(int64_t millionths, int decimals) {
  const bool negative = millionths < 0;
  const uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(millionths) : static_cast<uint64_t>(millionths);
  std::string text = (negative ? "-" : "") + std::to_string(magnitude / 1000000);
  if (decimals > 0) text += "." + Digits(static_cast<int64_t>(magnitude % 1000000), 6).substr(0, decimals);
  return text;
}
inline int64_t AmountOf(const std::string& text) {
  const bool negative = !text.empty() && text[0] == '-';
  const size_t dot = text.find('.');
  int64_t value =
      std::stoll(text.substr(negative ? 1 : 0,
                             dot == std::string::npos ? std::string::npos : dot - (negative ? 1 : 0))) *
      1000000;
  if (dot != std::string::npos) value += std::stoll((text.substr(dot + 1) + "000000").substr(0, 6));
  return negative ? -value : value;
}

// Bytes as "0x" and upper-case hexadecimal, and back.
inline std::string HexOf(const void* data, size_t size) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex = "0x";
  for (size_t i = 0; i < size; ++i) {
    const unsigned char b = static_cast<const unsigned char*>(data)[i];
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}
inline std::string BytesOfHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 2; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// Reals as the shortest text that reads back as the same value.
inline std::string RealText(double value, bool single) {
  char text[40];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (single ? std::strtof(text, nullptr) == static_cast<float>(value) : std::strtod(text, nullptr) == value)
      break;
  }
  return text;
}

// A duration of milliseconds as the server writes a TIME: "[-]HH:MM:SS",
// then ".mmm" when there are milliseconds.
inline std::string DurationText(int64_t milliseconds) {
  const bool negative = milliseconds < 0;
  const int64_t m = negative ? -milliseconds : milliseconds;
  std::string text = (negative ? "-" : "") + Digits(m / 3600000, 2) + ":" + Digits(m / 60000 % 60, 2) + ":" +
                     Digits(m / 1000 % 60, 2);
  if (m % 1000 != 0) text += "." + Digits(m % 1000, 3);
  return text;
}
inline int64_t DurationOf(const std::string& text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string t = negative ? text.substr(1) : text;
  const size_t first = t.find(':');
  const int64_t hours = std::stoll(t.substr(0, first));
  const int64_t minutes = std::stoll(t.substr(first + 1, 2));
  const int64_t seconds = std::stoll(t.substr(first + 4, 2));
  const int64_t millis = t.size() > first + 7 ? std::stoll((t.substr(first + 7) + "000").substr(0, 3)) : 0;
  const int64_t total = ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
  return negative ? -total : total;
}

// The value the client library reads in the form the host's item of `type`
// decodes to: currency with the six decimals of the host's currency item
// (which keeps no scale of the column's), reals as their shortest exact
// text, date-times and times without a zero fraction, a year as a date of
// month and day 0, binaries in hexadecimal.
inline std::string ClientForm(int type, const std::string& text) {
  if (text == kNull) return text;
  switch (type) {
    case GV_IT_MONETAIRE:
      return AmountText(AmountOf(text), 6);
    case GV_IT_R4:
    case GV_IT_R8:
      return RealText(std::strtod(text.c_str(), nullptr), type == GV_IT_R4);
    case GV_IT_DATETIME:
      return text.size() > 4 && text.compare(text.size() - 4, 4, ".000") == 0 ? text.substr(0, text.size() - 4)
                                                                            : text;
    case GV_IT_TIMELENGHT:
      return DurationText(DurationOf(text));
    case GV_IT_DATE8:
      return text.size() == 4 ? text + "-00-00" : text;
    case GV_IT_BINAIRE:
    case GV_IT_MEMOBINAIRE:
      return HexOf(text.data(), text.size());
    default:
      return text;
  }
}

// A wide text value, as the host passes texts.
inline void WideValue(CAny& value, const std::wstring& text) {
  value.__SetType(KSTYPE_DSTRW, 0);
  if (!text.empty()) value.m_clIntern.SetValue(text.c_str(), -1);
}

// A value's bytes in the value area, unaligned.
template <class T>
T Load(const uint8_t* bytes) {
  return ovhost::RecordField<T>(bytes, 0);
}
template <class T>
void Store(uint8_t* bytes, T value) {
  ovhost::SetRecordField<T>(bytes, 0, value);
}

}  // namespace hostrecord

class HostRecordFixture : public TableSlotsFixture {
 protected:
  using HostItem = hostrecord::HostItem;
  using RowList = hostrecord::RowList;
  static constexpr const char* kNull = hostrecord::kNull;

  void SetUp() override {
    TableSlotsFixture::SetUp();
    client = &Connection(Describe(false));
    CGVError local;
    local.AddRef();
    ASSERT_TRUE(client->bOpen(&local)) << AsciiLabel(local.StringDump().pszGet());
  }
  void TearDown() override {
    for (IGVDataSourceDescription* description : descriptions) description->nExternalRelease();
    TableSlotsFixture::TearDown();
  }

  // The rows of `sql` (the host's items, in item order) as the client
  // library reads them, each value in the form its item decodes to.
  RowList Client(const std::wstring& sql) {
    RowList rows = ServerRows(client, Utf8Of(sql));
    for (auto& row : rows) {
      for (size_t i = 0; i < row.size() && i < items.size(); ++i) row[i] = hostrecord::ClientForm(items[i].type, row[i]);
    }
    return rows;
  }

  // The host's table of `name` ("db.table" or a table of the connection's
  // database) over the host's own description, opened in the context. With
  // `describedBy`, the host's description is that of the table
  // `describedBy` under the name `name`: its items may be of other types
  // than the server's description of `name` gives. `layOut` makes the
  // host's description over the driver's.
  IGVTable* OpenTable(const std::wstring& name, ovhost::ConnectionDescription& host,
                      const std::wstring& describedBy = L"",
                      IGVDataSourceDescription* (*layOut)(IGVDataSourceDescription*) = ovhost::LaidOutDescription) {
    const std::wstring described = describedBy.empty() ? name : describedBy;
    auto* server = ovhost::CallSlot<IGVDataSourceDescription*>(
        static_cast<IGVDriver*>(driver), ovtest::driverslot::kGetTableDesc, described.c_str(), &host);
    EXPECT_NE(server, nullptr) << AsciiLabel(described) << ": "
                               << AsciiLabel(driver->pclGetError()->StringDump().pszGet());
    if (server == nullptr) return nullptr;
    if (!describedBy.empty()) {
      static_cast<CGVDataSourceDescription*>(server)->SetLogicalName(name.c_str());
      static_cast<CGVDataSourceDescription*>(server)->SetDBName(name.c_str());
    }
    IGVDataSourceDescription* description = layOut(server);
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
      EXPECT_GT(Slot<int>(table, ovhost::slots::kTableExternalRelease), 0);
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
    EXPECT_EQ(Slot<int>(table, ovhost::slots::kTableGetRecord, static_cast<IGVContext*>(&context), &record), 1)
        << ErrorDump(table, &context);
    return record;
  }
  static uint8_t* Values(const void* record) {
    return ovhost::RecordField<uint8_t*>(record, ovhost::kRecordOffsets.values);
  }
  static uint8_t* Flags(const void* record) {
    return ovhost::RecordField<uint8_t*>(record, ovhost::kRecordOffsets.nullFlags);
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
  // "<NULL>" for NULL, binaries in hexadecimal, the forms of ClientForm),
  // decoded from the record's bytes by the item's type.
  std::string ItemText(IGVTable* table, const void* record, const HostItem& item) {
    using namespace hostrecord;
    if (!Present(record, item)) return kNull;
    const uint8_t* at = Values(record) + item.offset;
    switch (item.type) {
      case GV_IT_I1:
        return std::to_string(Load<int8_t>(at));
      case GV_IT_UI1:
        return std::to_string(Load<uint8_t>(at));
      case GV_IT_I2:
        return std::to_string(Load<int16_t>(at));
      case GV_IT_UI2:
        return std::to_string(Load<uint16_t>(at));
      case GV_IT_I4:
      case GV_IT_IDAUTO4:
        return std::to_string(Load<int32_t>(at));
      case GV_IT_UI4:
        return std::to_string(Load<uint32_t>(at));
      case GV_IT_I8:
      case GV_IT_IDAUTO:
        return std::to_string(Load<int64_t>(at));
      case GV_IT_UI8:
        return std::to_string(Load<uint64_t>(at));
      case GV_IT_R4:
        return RealText(Load<float>(at), true);
      case GV_IT_R8:
        return RealText(Load<double>(at), false);
      case GV_IT_TEXTE: {
        // The host's ANSI code page: Latin-1 for the characters the tests
        // give.
        std::wstring text;
        for (int i = 0; i < item.size && at[i] != 0; ++i) text += static_cast<wchar_t>(at[i]);
        return Utf8Of(text);
      }
      case GV_IT_UNICODE: {
        std::u16string units;
        for (int i = 0; i + 1 < item.size && Load<char16_t>(at + i) != 0; i += 2)
          units += Load<char16_t>(at + i);
        return Utf8Of(FromUtf16(units));
      }
      case GV_IT_BINAIRE: {
        const uint16_t count = Load<uint16_t>(at);
        EXPECT_LE(count + 2, item.size) << "a binary's count past its item";
        return HexOf(at + 2, std::min<size_t>(count, static_cast<size_t>(item.size > 2 ? item.size - 2 : 0)));
      }
      case GV_IT_DATE8: {
        const std::string digits(reinterpret_cast<const char*>(at), 8);
        return digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2);
      }
      case GV_IT_DATETIME: {
        const int ms = Load<int32_t>(at + 4);
        std::string text = Digits(Load<uint16_t>(at + 2), 4) + "-" + Digits(at[1], 2) + "-" + Digits(at[0], 2) +
                           " " + Digits(ms / 3600000, 2) + ":" + Digits(ms / 60000 % 60, 2) + ":" +
                           Digits(ms / 1000 % 60, 2);
        if (ms % 1000 != 0) text += "." + Digits(ms % 1000, 3);
        return text;
      }
      case GV_IT_TIMELENGHT:
        return DurationText(Load<int64_t>(at));
      case GV_IT_MONETAIRE: {
        // 80-bit two's complement of millionths; the values tested fit 64
        // bits.
        EXPECT_EQ(Load<int16_t>(at + 8), Load<int64_t>(at) < 0 ? -1 : 0) << "an amount beyond 64 bits";
        return AmountText(Load<int64_t>(at), 6);
      }
      case GV_IT_MEMOUNICODE:
      case GV_IT_MEMOTEXTE:
      case GV_IT_MEMOBINAIRE: {
        EXPECT_EQ(Load<uint64_t>(at), 0u) << "the slot of a memo with a value";
        CAny value;
        EXPECT_EQ(Slot<int>(table, ovhost::slots::kTableGetBLOB, static_cast<IGVContext*>(&context),
                            static_cast<unsigned>(item.memo), &value),
                  1)
            << ErrorDump(table, &context);
        if (value.bIsNull()) return kNull;
        if (item.type != GV_IT_MEMOBINAIRE) return Utf8Of(Text(value));
        const void* address = nullptr;
        size_t size = 0;
        value.m_clIntern.nGetDataAdr(&address);
        value.m_clIntern.nGetUtilDataSize(&size);
        return HexOf(address, size);
      }
      default:
        ADD_FAILURE() << "item type " << item.type << " not decoded by the host";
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

  // Writes a value given as ItemText writes it into the record ("<NULL>":
  // NULL) by the item's type, as a host fills its record before a write.
  void SetItem(IGVTable* table, void* record, const HostItem& item, const std::string& text) {
    using namespace hostrecord;
    uint8_t* at = Values(record) + item.offset;
    const bool memo = item.type == GV_IT_MEMOUNICODE || item.type == GV_IT_MEMOTEXTE || item.type == GV_IT_MEMOBINAIRE;
    SetPresent(record, item, text != kNull);
    if (memo) {
      Store<uint64_t>(at, text == kNull ? ~uint64_t{0} : 0);
      CAny value;
      if (text == kNull) {
        value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
      } else if (item.type == GV_IT_MEMOBINAIRE) {
        const std::string bytes = BytesOfHex(text);
        value.SetBIN(bytes.data(), static_cast<int>(bytes.size()));
      } else {
        WideValue(value, FromUtf8(text));
      }
      EXPECT_EQ(Slot<int>(table, ovhost::slots::kTableSetBLOB, static_cast<IGVContext*>(&context),
                          static_cast<unsigned>(item.memo), static_cast<const CAny*>(&value)),
                1)
          << ErrorDump(table, &context);
      return;
    }
    EncodeItem(at, item, text);
  }
  // An item's bytes for a value given as ItemText writes it (zeros for
  // "<NULL>"), as the host lays the item out in its record and in a
  // composite key's buffer.
  static void EncodeItem(uint8_t* at, const HostItem& item, const std::string& text) {
    using namespace hostrecord;
    std::memset(at, 0, static_cast<size_t>(item.size));
    if (text == kNull) return;
    switch (item.type) {
      case GV_IT_I1:
        Store<int8_t>(at, static_cast<int8_t>(std::stoi(text)));
        break;
      case GV_IT_UI1:
        Store<uint8_t>(at, static_cast<uint8_t>(std::stoul(text)));
        break;
      case GV_IT_I2:
        Store<int16_t>(at, static_cast<int16_t>(std::stoi(text)));
        break;
      case GV_IT_UI2:
        Store<uint16_t>(at, static_cast<uint16_t>(std::stoul(text)));
        break;
      case GV_IT_I4:
        Store<int32_t>(at, std::stoi(text));
        break;
      case GV_IT_UI4:
        Store<uint32_t>(at, static_cast<uint32_t>(std::stoul(text)));
        break;
      case GV_IT_I8:
        Store<int64_t>(at, std::stoll(text));
        break;
      case GV_IT_UI8:
        Store<uint64_t>(at, std::stoull(text));
        break;
      case GV_IT_R4:
        Store<float>(at, std::strtof(text.c_str(), nullptr));
        break;
      case GV_IT_R8:
        Store<double>(at, std::strtod(text.c_str(), nullptr));
        break;
      case GV_IT_TEXTE: {
        const std::wstring wide = FromUtf8(text);
        ASSERT_LT(wide.size(), static_cast<size_t>(item.size));
        for (size_t i = 0; i < wide.size(); ++i) at[i] = static_cast<uint8_t>(wide[i]);
        break;
      }
      case GV_IT_UNICODE: {
        const std::u16string units = Utf16(FromUtf8(text));
        ASSERT_LE(units.size() * 2 + 2, static_cast<size_t>(item.size));
        std::memcpy(at, units.data(), units.size() * 2);
        break;
      }
      case GV_IT_BINAIRE: {
        const std::string bytes = BytesOfHex(text);
        ASSERT_LE(bytes.size() + 2, static_cast<size_t>(item.size));
        Store<uint16_t>(at, static_cast<uint16_t>(bytes.size()));
        std::memcpy(at + 2, bytes.data(), bytes.size());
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
        const int millis = text.size() > 20 ? std::stoi((text.substr(20) + "000").substr(0, 3)) : 0;
        Store<int32_t>(at + 4, ((std::stoi(text.substr(11, 2)) * 60 + std::stoi(text.substr(14, 2))) * 60 +
                                std::stoi(text.substr(17, 2))) *
                                       1000 +
                                   millis);
        break;
      }
      case GV_IT_TIMELENGHT:
        Store<int64_t>(at, DurationOf(text));
        break;
      case GV_IT_MONETAIRE: {
        const int64_t amount = AmountOf(text);
        Store<int64_t>(at, amount);
        Store<int16_t>(at + 8, amount < 0 ? -1 : 0);
        break;
      }
      default:
        ADD_FAILURE() << "item type " << item.type << " not encoded by the host";
    }
  }
  // The host's record filled with `row` and handed back to the table.
  void SetRow(IGVTable* table, const std::vector<std::string>& row) {
    void* record = Record(table);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(row.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) SetItem(table, record, items[i], row[i]);
    // The record taken back, the host's reference with it.
    EXPECT_EQ(Slot<int>(table, ovhost::slots::kTableSetRecord, static_cast<IGVContext*>(&context), record), 1)
        << ErrorDump(table, &context);
  }

  // Every row met from the first (or last) along `item` to the end, at
  // most `limit`.
  RowList Browse(IGVTable* table, const wchar_t* item, bool backward, size_t limit = 100) {
    RowList rows;
    EXPECT_EQ(Read(table, &context, item, backward ? GV_PARSE_LAST : GV_PARSE_FIRST), 1)
        << ErrorDump(table, &context);
    while (Outside(table, &context, item) == 0 && rows.size() < limit) {
      rows.push_back(Row(table));
      EXPECT_EQ(Read(table, &context, item, backward ? GV_PARSE_PREVIOUS : GV_PARSE_NEXT), 1)
          << ErrorDump(table, &context);
    }
    return rows;
  }
  // Every row the search for `value` along `item` finds, from its first, at
  // most `limit`.
  RowList Find(IGVTable* table, const wchar_t* item, const CAny& value, bool generic, size_t limit = 100) {
    RowList rows;
    EXPECT_EQ(Search(table, &context, item, value, generic ? 1 : 0, 1), 1) << ErrorDump(table, &context);
    int found = 0;
    while (Outside(table, &context, item) == 0 && rows.size() < limit) {
      EXPECT_EQ(Slot<int>(table, ovhost::slots::kTableEvalZTrouve, static_cast<IGVContext*>(&context), item, &found,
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

  CMySQLConnection* client = nullptr;
  ovhost::Context context{91, 1};
  std::vector<HostItem> items;
  std::vector<IGVDataSourceDescription*> descriptions;
};
