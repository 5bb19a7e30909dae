// Values that go through the host's table exactly as they are, by raw
// IGVTable slots and raw record bytes on the real server: an empty binary
// that the record holds as a value (its item present with a count of 0, or
// a binary memo given an empty value) is stored as the empty binary by an
// add and by a modification, and an exact search for the empty binary
// finds the rows that hold it, never the NULLs.
#include <gtest/gtest.h>
#include <ov/GVItemType.h>
#include <ov/GVWriteParseFlags.h>

#include <string>
#include <vector>

#include "ServerRows.h"
#include "TableSlotsFixture.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "runtime/UserErrors.h"

namespace {

namespace ts = ovhost::slots;

class TableExactValuesTest : public TableSlotsFixture {
 protected:
  void TearDown() override {
    for (CGVZBRecord* record : held) ovhost::ReleaseRecord(record);
    held.clear();
    if (table != nullptr) {
      EXPECT_EQ(Close(table, &context), 1);
    }
    TableSlotsFixture::TearDown();
  }

  // The table `name` opened with the description of `layout` (a table of
  // the same columns that the host declared otherwise), or its own.
  void OpenAs(const std::wstring& name, const std::wstring& layout = L"") {
    auto* description = ovhost::CallSlot<IGVDataSourceDescription*>(
        static_cast<IGVDriver*>(driver), ovtest::driverslot::kGetTableDesc,
        (layout.empty() ? name : layout).c_str(), &Host());
    ASSERT_NE(description, nullptr) << AsciiLabel(driver->pclGetError()->StringDump().pszGet());
    auto* laidOut = static_cast<CGVDataSourceDescription*>(description);
    laidOut->SetLogicalName(name.c_str());
    laidOut->SetDBName(name.c_str());
    laidOut->UpdateRecordSize();
    table = ovhost::CallSlot<IGVTable*>(static_cast<IGVDriver*>(driver), ovtest::driverslot::kGetTable, &Host(),
                                        description);
    described = description;
    description->nExternalRelease();  // the table keeps it
    ASSERT_NE(table, nullptr);
    tables.push_back(table);
    ASSERT_EQ(Open(table, &context), 1) << ErrorDump(table, &context);
  }

  template <class... Args>
  int Call(int slot, Args... args) {
    return Slot<int>(table, slot, static_cast<IGVContext*>(&context), args...);
  }
  CGVZBRecord* Record() {
    CGVZBRecord* record = nullptr;
    EXPECT_EQ(Call(ts::kTableGetRecord, &record), 1) << ErrorDump(table, &context);
    if (record != nullptr) held.push_back(record);
    return record;
  }
  IGVItemDescription* Item(const wchar_t* name) {
    IGVItemDescription* item = described->piGVGetItem(name);
    EXPECT_NE(item, nullptr) << AsciiLabel(name);
    if (item != nullptr) item->nExternalRelease();  // the description keeps it
    return item;
  }
  void Set(const wchar_t* name, const CAny& value) {
    ASSERT_TRUE(Record()->vSetItemValue(Item(name), &value, 0, nullptr)) << AsciiLabel(name);
  }
  void SetNull(const wchar_t* name) { Record()->vSetItemValueDefined(Item(name), false, 0); }
  void SetMemo(unsigned memo, const CAny& value) {
    ASSERT_EQ(Call(ts::kTableSetBLOB, memo, &value), 1) << ErrorDump(table, &context);
  }
  int Add() { return Call(ts::kTableAjoute, 0u, static_cast<eGV_LOCKTYPE>(0)); }
  int Modify() { return Call(ts::kTableModifie, 0L, 0u, static_cast<eGV_LOCKTYPE>(0)); }
  // The first column of `sql`'s rows as the client library reads them, on
  // a session of its own.
  std::vector<std::wstring> ClientColumn(const std::wstring& sql) {
    std::vector<std::wstring> values;
    if (client == nullptr) {
      CGVError local;
      local.AddRef();
      client = &Connection(Describe(false));
      if (!client->bOpen(&local)) {
        ADD_FAILURE() << AsciiLabel(local.StringDump().pszGet());
        client = nullptr;
        return values;
      }
    }
    // Values the tests read in ASCII (numbers, hexadecimal).
    for (const auto& row : ServerRows(client, Utf8Of(sql)))
      values.emplace_back(row.empty() ? std::wstring() : std::wstring(row[0].begin(), row[0].end()));
    return values;
  }
  // Its first value ("<none>" without a row).
  std::wstring Client(const std::wstring& sql) {
    const std::vector<std::wstring> values = ClientColumn(sql);
    return values.empty() ? L"<none>" : values[0];
  }

  ovhost::Context context{7, 1};
  IGVTable* table = nullptr;
  IGVDataSourceDescription* described = nullptr;
  std::vector<CGVZBRecord*> held;
  CMySQLConnection* client = nullptr;
};

CAny Binary(const std::string& bytes) {
  CAny value;
  value.SetBIN(bytes.data(), static_cast<int>(bytes.size()));
  return value;
}

CAny Int(int number) {
  CAny value;
  value.SetI4(number);
  return value;
}

// ---- Empty binaries ----

// `bin` (id, VARBINARY(8) keyed, TINYBLOB, BLOB) read through the host's
// own layout `bin_host`: the TINYBLOB in a binary item of 255 bytes, the
// BLOB a memo.
class EmptyBinaryTest : public TableExactValuesTest {
 protected:
  void SetUp() override {
    TableExactValuesTest::SetUp();
    ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                    L".bin (id INT PRIMARY KEY, vb VARBINARY(8) NULL, tb TINYBLOB NULL, bl BLOB NULL, KEY (vb))"));
    ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                    L".bin_host (id INT PRIMARY KEY, vb VARBINARY(8) NULL, tb VARBINARY(255) NULL, bl BLOB NULL, "
                    L"KEY (vb))"));
    ASSERT_NO_FATAL_FAILURE(OpenAs(L"bin", L"bin_host"));
  }
  // The stored value of `column` in row `id` as the client reads it:
  // "NULL", or its bytes in hexadecimal between quotes.
  std::wstring Stored(const wchar_t* column, int id) {
    return Client(L"SELECT IF(" + std::wstring(column) + L" IS NULL, 'NULL', CONCAT('''', HEX(" + column +
                 L"), '''')) FROM " + database + L".bin WHERE id = " + std::to_wstring(id));
  }
};

// A present binary item with a count of 0 and a binary memo given an empty
// value are the empty binary, added and modified; an absent item and a
// NULL memo stay NULL, bytes stay their bytes.
TEST_F(EmptyBinaryTest, AnEmptyBinaryIsStoredEmptyAndANullStaysNull) {
  enum eGiven { kEmpty, kNull, kBytes };
  const struct Case {
    const char* what;
    const wchar_t* column;
    int memo;  // the memo's number, or -1 for an item
    eGiven given;
    const wchar_t* stored;
  } cases[] = {
      {"VARBINARY(8) item, empty", L"vb", -1, kEmpty, L"''"},
      {"VARBINARY(8) item, NULL", L"vb", -1, kNull, L"NULL"},
      {"VARBINARY(8) item, bytes with a NUL", L"vb", -1, kBytes, L"'00FF'"},
      {"TINYBLOB in a VARBINARY(255) item, empty", L"tb", -1, kEmpty, L"''"},
      {"TINYBLOB in a VARBINARY(255) item, NULL", L"tb", -1, kNull, L"NULL"},
      {"BLOB memo, empty", L"bl", 0, kEmpty, L"''"},
      {"BLOB memo, NULL", L"bl", 0, kNull, L"NULL"},
      {"BLOB memo, bytes with a NUL", L"bl", 0, kBytes, L"'00FF'"},
  };
  const auto give = [&](const Case& c, eGiven given) {
    CAny value = Binary(given == kBytes ? std::string("\x00\xFF", 2) : std::string());
    if (given == kNull) value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    if (c.memo >= 0) return SetMemo(static_cast<unsigned>(c.memo), value);
    if (given == kNull) return SetNull(c.column);
    Set(c.column, value);
  };
  const auto clear = [&]() {
    CAny null;
    null.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    SetNull(L"vb");
    SetNull(L"tb");
    SetMemo(0, null);
  };
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An add of the value.
    ASSERT_NO_FATAL_FAILURE(clear());
    Set(L"id", Int(++id));
    ASSERT_NO_FATAL_FAILURE(give(c, c.given));
    ASSERT_EQ(Add(), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Stored(c.column, id), c.stored) << "added";
    // A row of other bytes read, then modified to the value.
    ++id;
    ASSERT_TRUE(Run(L"INSERT INTO " + database + L".bin (id, " + c.column + L") VALUES (" + std::to_wstring(id) +
                    L", x'010203')"));
    ASSERT_EQ(Search(table, &context, L"id", Int(id), 0, 1), 1) << ErrorDump(table, &context);
    ASSERT_NO_FATAL_FAILURE(give(c, c.given));
    ASSERT_EQ(Modify(), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Stored(c.column, id), c.stored) << "modified";
  }
}

// An exact search for the empty binary finds the rows holding it, both
// ways, never the NULLs nor a NUL byte.
TEST_F(EmptyBinaryTest, AnExactSearchForTheEmptyBinaryFindsTheEmptyValues) {
  ASSERT_TRUE(Run(L"INSERT INTO " + database +
                  L".bin (id, vb) VALUES (1, ''), (2, NULL), (3, x'00'), (4, ''), (5, NULL), (6, x'01')"));
  const struct Case {
    const char* what;
    int forward;
    std::vector<std::wstring> ids;
  } cases[] = {
      {"forward", 1, {L"1", L"4"}},
      {"backward", 0, {L"4", L"1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Search(table, &context, L"vb", Binary(""), 0, c.forward, GV_WPF_STOP_AFTER_MATCHES), 1)
        << ErrorDump(table, &context);
    EXPECT_EQ(Walk(table, &context, L"vb", c.forward ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS, L"id"), c.ids);
  }
}

}  // namespace
