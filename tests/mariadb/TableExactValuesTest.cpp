// Values that go through the host's table exactly as they are, by raw
// IGVTable slots and raw record bytes on the real server:
// - an empty binary that the record holds as a value (its item present with
//   a count of 0, or a binary memo given an empty value) is stored as the
//   empty binary by an add and by a modification, and an exact search for
//   the empty binary finds the rows that hold it, never the NULLs;
// - a text column of a character set that holds characters above U+FFFF
//   gets an item with room for each of its characters as a UTF-16 pair:
//   such characters read back whole, a value of as many characters as the
//   column holds is written and one more is refused, a value longer than
//   the host's own narrower item is refused naming the item, and searches
//   and browses along such a key meet every row once both ways.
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

// ---- Characters above U+FFFF ----

CAny Wide(const std::wstring& text) {
  CAny value;
  value.__SetType(KSTYPE_DSTRW, 0);
  if (!text.empty()) value.m_clIntern.SetValue(text.data(), static_cast<intptr_t>(text.size() * sizeof(wchar_t)));
  return value;
}

// ---- Empty texts and members of memos ----

// `memos` (id, a TEXT, an ENUM with an empty member and a SET, each NULL
// allowed): memos 0, 1 and 2 of the host's record.
class EmptyMemoTest : public TableExactValuesTest {
 protected:
  void SetUp() override {
    TableExactValuesTest::SetUp();
    ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                    L".memos (id INT PRIMARY KEY, tx TEXT NULL, en ENUM('a','','b') NULL, st SET('a','b') NULL)"));
    ASSERT_NO_FATAL_FAILURE(OpenAs(L"memos"));
  }
  // The stored value of `column` in row `id`: "NULL", or its bytes in
  // hexadecimal between quotes.
  std::wstring Stored(const std::wstring& column, int id) {
    return Client(L"SELECT IF(" + column + L" IS NULL, 'NULL', CONCAT('''', HEX(" + column + L"), '''')) FROM " +
                  database + L".memos WHERE id = " + std::to_wstring(id));
  }
};

// The empty text (of a TEXT, the empty member of an ENUM, the empty SET)
// the host gives a memo of a column that takes NULL is stored as the
// server's own INSERT of '' stores it, never as NULL: added from a record
// whose memo was NULL, and modified from a row holding NULL or a value.
TEST_F(EmptyMemoTest, AnEmptyValueIsStoredAsTheServerStoresIt) {
  const struct Case {
    const char* what;
    const wchar_t* column;
    unsigned memo;
    const wchar_t* held;  // a value a row holds before its modification
  } cases[] = {
      {"TEXT", L"tx", 0, L"'x'"},
      {"ENUM with an empty member", L"en", 1, L"'b'"},
      {"SET", L"st", 2, L"'a,b'"},
  };
  CAny null;
  null.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring column = c.column;
    // The server's own row of the empty value.
    const int reference = 1000 + static_cast<int>(c.memo);
    ASSERT_TRUE(Run(L"INSERT INTO " + database + L".memos (id, " + column + L") VALUES (" +
                    std::to_wstring(reference) + L", '')"));
    const std::wstring expected = Stored(column, reference);
    ASSERT_NE(expected, L"NULL");
    // An add from a record whose memos are NULL.
    for (unsigned memo = 0; memo < 3; ++memo) ASSERT_NO_FATAL_FAILURE(SetMemo(memo, null));
    Set(L"id", Int(++id));
    ASSERT_NO_FATAL_FAILURE(SetMemo(c.memo, Wide(L"")));
    ASSERT_EQ(Add(), 1) << ErrorDump(table, &context);
    EXPECT_EQ(Stored(column, id), expected) << "added";
    // Rows holding NULL and a value, read, then modified to the empty value.
    for (const wchar_t* held : {L"NULL", c.held}) {
      SCOPED_TRACE(AsciiLabel(held));
      ++id;
      ASSERT_TRUE(Run(L"INSERT INTO " + database + L".memos (id, " + column + L") VALUES (" + std::to_wstring(id) +
                      L", " + held + L")"));
      ASSERT_EQ(Search(table, &context, L"id", Int(id), 0, 1), 1) << ErrorDump(table, &context);
      ASSERT_NO_FATAL_FAILURE(SetMemo(c.memo, Wide(L"")));
      ASSERT_EQ(Modify(), 1) << ErrorDump(table, &context);
      EXPECT_EQ(Stored(column, id), expected) << "modified";
    }
  }
}

std::wstring Repeat(const std::wstring& text, int times) {
  std::wstring out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

const std::wstring kEmoji = L"\U0001F600";

// `wide` (id, CHAR(10) and a keyed VARCHAR(20) in utf8mb4, VARCHAR(20) in
// utf16) in the driver's own description.
class WideCharacterTest : public TableExactValuesTest {
 protected:
  void SetUp() override {
    TableExactValuesTest::SetUp();
    ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                    L".wide (id INT PRIMARY KEY, c CHAR(10) CHARACTER SET utf8mb4 NULL, v VARCHAR(20) CHARACTER "
                    L"SET utf8mb4 COLLATE utf8mb4_bin NULL, u VARCHAR(20) CHARACTER SET utf16 NULL, KEY (v))"));
  }
  // Row `id`'s `column` as the client reads it, in UTF-8 hexadecimal.
  std::wstring StoredHex(const wchar_t* column, int id) {
    return Client(L"SELECT HEX(CONVERT(" + std::wstring(column) + L" USING utf8mb4)) FROM " + database +
                  L".wide WHERE id = " + std::to_wstring(id));
  }
};

// A column of a character set that holds characters above U+FFFF gets a
// Unicode item with two UTF-16 units a character; the others one.
TEST_F(WideCharacterTest, ItemsHoldEveryCharacterOfTheirColumnAsAPair) {
  ASSERT_NO_FATAL_FAILURE(OpenAs(L"wide"));
  const struct Case {
    const wchar_t* item;
    int size;
  } cases[] = {{L"c", 42}, {L"v", 82}, {L"u", 82}};
  for (const Case& c : cases) {
    SCOPED_TRACE(AsciiLabel(c.item));
    IGVItemDescription* item = Item(c.item);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->eGVGetItemType(), GV_IT_UNICODE);
    EXPECT_EQ(item->nGetTotalSize(), c.size);
  }
}

// Values of characters above U+FFFF read whole from each column, and are
// written whole when the column holds their characters; one character more
// than the column holds is refused naming the item, nothing sent.
TEST_F(WideCharacterTest, ValuesOfCharactersAboveTheBasicPlaneGoWholeBothWays) {
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".wide VALUES (1, REPEAT(_utf8mb4 X'F09F9880', 10), " +
                  L"REPEAT(_utf8mb4 X'F0A0808B', 20), CONVERT(REPEAT(_utf8mb4 X'F09D849E', 20) USING utf16))"));
  ASSERT_NO_FATAL_FAILURE(OpenAs(L"wide"));
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Value(table, &context, L"c"), Repeat(kEmoji, 10));
  EXPECT_EQ(Value(table, &context, L"v"), Repeat(L"\U0002000B", 20));
  EXPECT_EQ(Value(table, &context, L"u"), Repeat(L"\U0001D11E", 20));

  const struct Case {
    const char* what;
    const wchar_t* item;
    std::wstring text;
    const char* refused;  // the lengths the refusal names; null: written
  } cases[] = {
      {"CHAR(10): 10 characters above U+FFFF", L"c", Repeat(kEmoji, 10), nullptr},
      {"CHAR(10): 11 characters, 6 of them above U+FFFF", L"c", Repeat(kEmoji, 6) + L"abcde",
       "11 characters"},
      {"CHAR(10): 11 characters of the basic plane", L"c", Repeat(L"\u4e2d", 11), "11 characters"},
      {"VARCHAR(20): 20 characters above U+FFFF", L"v", Repeat(kEmoji, 20), nullptr},
      {"VARCHAR(20): 21 characters", L"v", Repeat(kEmoji, 19) + L"ab", "21 characters"},
      {"utf16 VARCHAR(20): 20 characters above U+FFFF", L"u", Repeat(kEmoji, 20), nullptr},
  };
  int id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const wchar_t* name : {L"c", L"v", L"u"}) SetNull(name);
    Set(L"id", Int(++id));
    Set(c.item, Wide(c.text));
    if (c.refused == nullptr) {
      ASSERT_EQ(Add(), 1) << ErrorDump(table, &context);
      EXPECT_EQ(StoredHex(c.item, id), Utf8Hex(c.text));
      continue;
    }
    EXPECT_EQ(Add(), 0);
    EXPECT_EQ(UserError(table, &context), kUserErrorValueTooLong) << ErrorDump(table, &context);
    const std::string error = ErrorDump(table, &context);
    EXPECT_NE(error.find(c.refused), std::string::npos) << error;
    EXPECT_NE(error.find(AsciiNarrow(c.item)), std::string::npos) << error;
    EXPECT_EQ(StoredHex(c.item, id), L"<none>") << "nothing was sent";
  }
}

// A value longer than the item of the host's own description is refused
// by the read that meets it, naming the item; the rows whose values fit
// read as they are.
TEST_F(WideCharacterTest, AValueLongerThanTheHostsItemIsRefusedByTheRead) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".narrow (id INT PRIMARY KEY, emo VARCHAR(10) CHARACTER SET utf8mb4 NULL, lat VARCHAR(10) "
                  L"CHARACTER SET latin1 NULL, bin8 VARBINARY(8) NULL)"));
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".narrow_host (id INT PRIMARY KEY, emo VARCHAR(10) CHARACTER SET utf8mb3 NULL, lat VARCHAR(4) "
                  L"CHARACTER SET latin1 NULL, bin8 VARBINARY(2) NULL)"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database +
                  L".narrow VALUES (1, REPEAT(_utf8mb4 X'F09F9880', 5), 'abcd', x'0102'), (2, NULL, NULL, NULL), "
                  L"(3, REPEAT(_utf8mb4 X'F09F9880', 6), NULL, NULL), (4, NULL, 'abcde', NULL), "
                  L"(5, NULL, NULL, x'010203')"));
  ASSERT_NO_FATAL_FAILURE(OpenAs(L"narrow", L"narrow_host"));
  const struct Case {
    int id;
    const wchar_t* item;  // the item refused; null: the row reads
  } cases[] = {{1, nullptr}, {2, nullptr}, {3, L"emo"}, {4, L"lat"}, {5, L"bin8"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.id));
    const int found = Search(table, &context, L"id", Int(c.id), 0, 1);
    if (c.item == nullptr) {
      ASSERT_EQ(found, 1) << ErrorDump(table, &context);
      EXPECT_EQ(Value(table, &context, L"id"), std::to_wstring(c.id));
      continue;
    }
    EXPECT_EQ(found, 0);
    const std::string error = ErrorDump(table, &context);
    EXPECT_NE(error.find(AsciiNarrow(c.item)), std::string::npos) << error;
  }
  ASSERT_EQ(Search(table, &context, L"id", Int(1), 0, 1), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Value(table, &context, L"emo"), Repeat(kEmoji, 5));
  EXPECT_EQ(Value(table, &context, L"lat"), L"abcd");
}

// A browse along a utf8mb4 key of characters above U+FFFF meets every row
// once in the server's order both ways, and an exact search for the
// longest value finds every row holding it both ways.
TEST_F(WideCharacterTest, BrowsesAndSearchesAlongAKeyOfCharactersAboveTheBasicPlane) {
  const std::wstring pieces[] = {kEmoji, L"a" + kEmoji, L"\u4e2d", L"\U0002000B"};
  std::wstring insert = L"INSERT INTO " + database + L".wide (id, v) VALUES ";
  const int rows = 260;
  for (int id = 1; id <= rows; ++id) {
    const std::wstring& piece = pieces[id % 4];
    std::wstring value;
    for (int n = 0; value.size() + piece.size() <= 20 && n < id % 23 + 1; ++n) value += piece;
    insert += (id == 1 ? L"(" : L", (") + std::to_wstring(id) + L", _utf8mb4 X'" + Utf8Hex(value) + L"')";
  }
  ASSERT_TRUE(Run(insert));
  ASSERT_NO_FATAL_FAILURE(OpenAs(L"wide"));
  const std::wstring from = L" FROM " + database + L".wide";
  const std::vector<std::wstring> ordered = ClientColumn(L"SELECT id" + from + L" ORDER BY v, id");
  ASSERT_EQ(ordered.size(), static_cast<size_t>(rows));
  const std::vector<std::wstring> reversed(ordered.rbegin(), ordered.rend());
  ASSERT_EQ(Read(table, &context, L"v", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Walk(table, &context, L"v", GV_PARSE_NEXT, L"id", 1000), ordered) << "first to last";
  ASSERT_EQ(Read(table, &context, L"v", GV_PARSE_LAST), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Walk(table, &context, L"v", GV_PARSE_PREVIOUS, L"id", 1000), reversed) << "last to first";

  const std::wstring longest = Repeat(kEmoji, 20);
  const std::vector<std::wstring> matching =
      ClientColumn(L"SELECT id" + from + L" WHERE v = _utf8mb4 X'" + Utf8Hex(longest) + L"' ORDER BY id");
  ASSERT_GT(matching.size(), 1u);
  const struct Case {
    const char* what;
    int forward;
  } cases[] = {{"forward", 1}, {"backward", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Search(table, &context, L"v", Wide(longest), 0, c.forward, GV_WPF_STOP_AFTER_MATCHES), 1)
        << ErrorDump(table, &context);
    const std::vector<std::wstring> met =
        Walk(table, &context, L"v", c.forward ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS, L"id");
    EXPECT_EQ(met, c.forward ? matching : std::vector<std::wstring>(matching.rbegin(), matching.rend()));
  }
}

}  // namespace
