// Writes through the host's table on the real server, by raw IGVTable slot
// in the host's order: add (the server's identifier read back), modify,
// delete and delete all, the error type of each refused write with the
// item it names, the record deleted and written again, a lock conflict
// between two sessions, hostile texts through add, modify, search and
// filter in both SQL modes, memos given by value or by file and memos at and
// over the session's packet limit, identifiers computed as the largest
// plus one (also colliding between two sessions), creation with the
// indexes of simple and composite keys, drops refused by a lock or a
// privilege, and the server's zero date-time written back as it was read.
#include <gtest/gtest.h>
#include <ov/IGVTable.h>
#include <ovhost/CallSlot.h>
#include <ovhost/Context.h>
#include <ovhost/RecordFields.h>
#include <ovhost/TableSlots.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "DriverSQLFixture.h"
#include "access/GVDataAccess.h"
#include "access/GVTable.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "hostvalues/datetime.h"
#include "mariadb/ServerRows.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVZBRecord.h"
#include "runtime/ContainerMemory.h"
#include "runtime/UserErrors.h"
#include "support/DriverSlots.h"
#include "support/Utf8Hex.h"

namespace {

using ovhost::CallSlot;
namespace ts = ovhost::slots;
namespace ds = ovtest::driverslot;

constexpr int kTableSupprimeFichier = 79;

class TableWriteTest : public DriverSQLFixture {
 protected:
  void SetUp() override {
    m_gstDriverCriticalSection.bCreate();
    DriverSQLFixture::SetUp();
    sqlConnection = Open(Host());
    ASSERT_GT(sqlConnection, 0);
  }
  void TearDown() override {
    // A case that stopped halfway may leave the other session's transaction
    // open: its locks would hold the database's drop.
    if (sqlConnection > 0) Execute(sqlConnection, L"ROLLBACK");
    if (table != nullptr) {
      CallSlot<int>(table, ts::kTableFerme, static_cast<IGVContext*>(&context));
      EXPECT_EQ(CallSlot<int>(table, ts::kTableExternalRelease), 0);
    }
    if (description != nullptr) description->nExternalRelease();
    // The host's references on the records, given back after the close.
    for (CGVZBRecord* record : held) ovhost::ReleaseRecord(record);
    DriverSQLFixture::TearDown();
    m_gstDriverCriticalSection.Destroy();
  }

  // The host's table of `name` (read from the server), opened in the
  // test's context.
  void OpenTable(const std::wstring& name, ovhost::ConnectionDescription* host = nullptr) {
    if (host == nullptr) host = &Host();
    description = CallSlot<IGVDataSourceDescription*>(static_cast<IGVDriver*>(driver), ds::kGetTableDesc,
                                                      name.c_str(), host);
    ASSERT_NE(description, nullptr) << AsciiLabel(driver->pclGetError()->StringDump().pszGet());
    static_cast<CGVDataSourceDescription*>(description)->UpdateRecordSize();
    table = CallSlot<IGVTable*>(static_cast<IGVDriver*>(driver), ds::kGetTable, host, description);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(Slot(ts::kTableOuvre, static_cast<eGV_ACCESS>(0), L""), 1) << ErrorText();
  }

  template <class... Args>
  int Slot(int slot, Args... args) {
    return CallSlot<int>(table, slot, static_cast<IGVContext*>(&context), args...);
  }
  CGVError* ContextError() {
    return static_cast<CGVError*>(CallSlot<IGVError*>(table, ts::kTableGetLastError, static_cast<IGVContext*>(&context)));
  }
  std::string ErrorText() { return AsciiLabel(ContextError()->StringDump().pszGet()); }

  // The current record, with a host reference kept until the test ends.
  CGVZBRecord* Record() {
    CGVZBRecord* record = nullptr;
    EXPECT_EQ(Slot(ts::kTableGetRecord, &record), 1) << ErrorText();
    if (record != nullptr) held.push_back(record);
    return record;
  }
  IGVItemDescription* Item(const wchar_t* name) {
    IGVItemDescription* item = description->piGVGetItem(name);
    EXPECT_NE(item, nullptr) << AsciiLabel(name);
    item->nExternalRelease();  // the description keeps it
    return item;
  }
  void Set(const wchar_t* name, const CAny& value) {
    ASSERT_TRUE(Record()->vSetItemValue(Item(name), &value, 0, nullptr)) << AsciiLabel(name);
  }
  void SetText(const wchar_t* name, const wchar_t* text) {
    CAny value;
    if (text == nullptr) {
      value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
      Record()->vSetItemValueDefined(Item(name), false, 0);
      return;
    }
    value.__SetType(KSTYPE_DSTRW, 0);
    if (text[0] != 0) value.m_clIntern.SetValue(text, -1);
    Set(name, value);
  }
  CAny Get(const wchar_t* name) {
    CAny value;
    EXPECT_TRUE(Record()->vGetItemValue(&value, Item(name), 0, nullptr));
    return value;
  }
  // Every row of `sql` on a session of its own: fields by '|', rows by ';'.
  std::wstring Query(const std::wstring& sql) { return Rows(Execute(sqlConnection, sql)); }
  int Add(unsigned flags = 0) { return Slot(ts::kTableAjoute, flags, static_cast<eGV_LOCKTYPE>(0)); }
  int Modify(unsigned flags = 0) { return Slot(ts::kTableModifie, 0L, flags, static_cast<eGV_LOCKTYPE>(0)); }
  int Delete() { return Slot(ts::kTableSupprime, 0L, static_cast<eGV_LOCKTYPE>(0)); }
  int Read(const wchar_t* item, eGV_PARSEDIRECTION direction) {
    eGV_LOCKTYPE granted;
    return Slot(ts::kTableLitxxx, item, direction, 1, static_cast<eGV_LOCKTYPE>(0), &granted, 0u);
  }
  // The session of the context's data access (the table's connection).
  CGVConnectionDescription* TableSession() {
    const CGVDataAccess* access = CGVTable::g_pclGetMemoDataAccess();
    return access != nullptr ? access->pclGetConnectionNoRef() : nullptr;
  }

  ovhost::Context context{1, 1};
  IGVDataSourceDescription* description = nullptr;
  IGVTable* table = nullptr;
  std::vector<CGVZBRecord*> held;
  int sqlConnection = 0;
};

class PeopleTest : public TableWriteTest {
 protected:
  void SetUp() override {
    TableWriteTest::SetUp();
    ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                    L".people (id BIGINT AUTO_INCREMENT PRIMARY KEY, code VARCHAR(10) UNIQUE, "
                    L"mail VARCHAR(40) UNIQUE, name VARCHAR(40) CHARACTER SET utf8mb4 NOT NULL, note LONGTEXT) "
                    L"ENGINE=InnoDB AUTO_INCREMENT=42"));
    OpenTable(L"people");
  }
  void Fill(const wchar_t* code, const wchar_t* mail, const wchar_t* name) {
    SetText(L"code", code);
    SetText(L"mail", mail);
    SetText(L"name", name);
  }
};

TEST_F(PeopleTest, AddWritesTheRowAndReadsTheServersIdentifierBack) {
  Fill(L"a1", L"a@x", L"Ann");
  ASSERT_EQ(Add(), 1) << ErrorText();
  const CAny id = Get(L"id");
  EXPECT_EQ(id.wGetType() & 0xFF, KSTYPE_I8) << "a 64-bit integer";
  int64_t number = 0;
  EXPECT_EQ(CAny(id).nGetINT_64(&number), 0);
  EXPECT_EQ(number, 42);
  Fill(L"b2", L"b@x", L"Bob");
  ASSERT_EQ(Add(), 1) << ErrorText();
  EXPECT_EQ(Query(L"SELECT id, code, mail, name, IFNULL(note, 'NULL') FROM people ORDER BY id"),
            L"42|a1|a@x|Ann|NULL;43|b2|b@x|Bob|NULL");
}

// Each refused write answers 0 with its error type, and the item it names:
// the first unique item (in column order) whose value the table already
// holds, or the required item without a value.
TEST_F(PeopleTest, RefusedAddsCarryTheirTypeAndItem) {
  Fill(L"a1", L"a@x", L"Ann");
  ASSERT_EQ(Add(), 1) << ErrorText();
  struct Case {
    const wchar_t* code;
    const wchar_t* mail;
    const wchar_t* name;
    eGV_ERRORTYPE type;
    const wchar_t* item;
  };
  const Case cases[] = {
      {L"a1", L"new@x", L"Cy", GV_ERRORTYPE_DUPLICATE, L"code"},
      {L"c3", L"a@x", L"Cy", GV_ERRORTYPE_DUPLICATE, L"mail"},
      {L"a1", L"a@x", L"Cy", GV_ERRORTYPE_DUPLICATE, L"code"},
      {L"c3", L"c@x", nullptr, GV_ERRORTYPE_VALUEREQUIRED, L"name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AsciiLabel(c.item));
    Fill(c.code, c.mail, c.name);
    EXPECT_EQ(Add(), 0);
    CGVError* error = ContextError();
    EXPECT_EQ(error->eGetErrorType(), c.type) << ErrorText();
    EXPECT_STREQ(error->pszGetItemName(), c.item) << ErrorText();
    EXPECT_STREQ(error->pszGetLogicalTableName(), L"people");
  }
  EXPECT_EQ(Query(L"SELECT COUNT(*) FROM people"), L"1");
}

// A NULL in a unique item is no duplicate: the item named is the one whose
// value the table holds.
TEST_F(PeopleTest, NullInAUniqueItemIsNoDuplicate) {
  Fill(nullptr, L"a@x", L"Ann");
  ASSERT_EQ(Add(), 1) << ErrorText();
  Fill(nullptr, L"a@x", L"Bea");
  EXPECT_EQ(Add(), 0);
  EXPECT_EQ(ContextError()->eGetErrorType(), GV_ERRORTYPE_DUPLICATE);
  EXPECT_STREQ(ContextError()->pszGetItemName(), L"mail") << ErrorText();
}

TEST_F(PeopleTest, ModifyAndDeleteTheRecordRead) {
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".people (code, mail, name) VALUES ('a1','a@x','Ann'), "
                  L"('b2','b@x','Bob')"));
  ASSERT_EQ(Read(L"id", GV_PARSE_FIRST), 1) << ErrorText();
  SetText(L"name", L"Anna");
  ASSERT_EQ(Modify(), 1) << ErrorText();
  EXPECT_EQ(Query(L"SELECT name FROM people ORDER BY id"), L"Anna;Bob");
  // A modification to a value another row holds: duplicate, naming it.
  SetText(L"mail", L"b@x");
  EXPECT_EQ(Modify(), 0);
  EXPECT_EQ(ContextError()->eGetErrorType(), GV_ERRORTYPE_DUPLICATE);
  EXPECT_STREQ(ContextError()->pszGetItemName(), L"mail") << ErrorText();
  SetText(L"mail", L"a@x");
  ASSERT_EQ(Delete(), 1) << ErrorText();
  unsigned state = 0;
  EXPECT_EQ(Slot(ts::kTableGetRecNumState, 0L, &state), 1);
  EXPECT_EQ(state, 0x80u);
  EXPECT_EQ(Query(L"SELECT name FROM people ORDER BY id"), L"Bob");
  // Written again after its delete, the record is inserted again.
  ASSERT_EQ(Modify(), 1) << ErrorText();
  EXPECT_EQ(Query(L"SELECT id, name FROM people ORDER BY id"), L"42|Anna;43|Bob");
}

// The server numbers the automatic identifier: a modification leaves it to
// the row read, and the record shows the row's own again, whether the host
// left it alone, changed it or unmarked it.
TEST_F(PeopleTest, AModificationGivesTheRecordTheIdentifierOfTheRowRead) {
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".people (code, mail, name) VALUES ('a1','a@x','Ann')"));
  struct Case {
    const char* label;
    const wchar_t* id;  // set by the host before the modification; null: unmarked
    bool set;
  } const cases[] = {
      {"left alone", nullptr, false},
      {"changed", L"999", true},
      {"unmarked", nullptr, true},
      {"left alone again", nullptr, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(Read(L"id", GV_PARSE_FIRST), 1) << ErrorText();
    if (c.set) SetText(L"id", c.id);
    const std::wstring name = L"Ann" + std::to_wstring(n++);
    SetText(L"name", name.c_str());
    ASSERT_EQ(Modify(), 1) << ErrorText();
    EXPECT_EQ(Text(Get(L"id")), L"42");
    EXPECT_EQ(Query(L"SELECT id, name FROM people"), L"42|" + name);
  }
}

// A record another session deleted is inserted again by a modification
// that finds no row; one that another session holds locked is not: the
// lock conflict (type 2) is the answer and nothing is inserted.
TEST_F(PeopleTest, ModificationsOfRowsOtherSessionsDeletedOrLocked) {
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".people (code, mail, name) VALUES ('a1','a@x','Ann')"));
  ASSERT_EQ(Read(L"id", GV_PARSE_FIRST), 1) << ErrorText();
  ASSERT_TRUE(Run(L"DELETE FROM " + database + L".people"));
  SetText(L"name", L"Anne");
  EXPECT_EQ(Modify(), 0) << "the UPDATE found no row";
  EXPECT_EQ(ContextError()->eGetErrorType(), GV_ERRORTYPE_NOROWCHANGED) << ErrorText();
  // A delete of it finds no row either. Marked deleted (the host read it
  // again and found it gone, which gives the record the values it was read
  // with), the record goes back in.
  EXPECT_EQ(Delete(), 0);
  EXPECT_EQ(ContextError()->eGetErrorType(), GV_ERRORTYPE_NOROWCHANGED) << ErrorText();
  eGV_LOCKTYPE granted;
  ASSERT_EQ(Slot(ts::kTableLit, 0L, static_cast<eGV_LOCKTYPE>(0), &granted), 1) << ErrorText();
  SetText(L"name", L"Anne");
  ASSERT_EQ(Modify(), 1) << ErrorText();
  EXPECT_EQ(Query(L"SELECT id, name FROM people"), L"42|Anne");

  // Deleted here, then written again while another session holds the row
  // (its uncommitted insert of the same key): the lock wait ends the
  // UPDATE, and the record is not inserted in its place.
  CGVConnectionDescription* session = TableSession();
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->bExecuteQueryNoResult(ContextError(), L"SET SESSION innodb_lock_wait_timeout=1"));
  ASSERT_EQ(Delete(), 1) << ErrorText();
  ASSERT_EQ(Execute(sqlConnection, L"SET SESSION autocommit=0"), 0);
  ASSERT_EQ(Execute(sqlConnection, L"INSERT INTO people (id, code, mail, name) VALUES (42, 'a1', 'a@x', 'Other')"), 0);
  SetText(L"name", L"Annie");
  EXPECT_EQ(Modify(), 0);
  EXPECT_EQ(ContextError()->eGetErrorType(), GV_ERRORTYPE_LOCK) << ErrorText();
  ASSERT_EQ(Execute(sqlConnection, L"ROLLBACK"), 0);
  EXPECT_EQ(Query(L"SELECT COUNT(*) FROM people"), L"0") << "nothing inserted";
}

// A modification finds its row by the key as read and writes the items the
// host changed: a change another session made meanwhile to the same row is
// overwritten without an error where both wrote the same item (the later
// write wins), kept where they did not. A delete or a modification of a row
// another session deleted answers user error 13: the server changed no row.
TEST_F(PeopleTest, TheLaterWriteOfARowWinsAndAWriteOfARowGoneFails) {
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".people (code, mail, name) VALUES ('a1','a@x','Ann')"));
  ASSERT_EQ(Read(L"id", GV_PARSE_FIRST), 1) << ErrorText();
  ASSERT_TRUE(Run(L"UPDATE " + database + L".people SET name = 'Bob', mail = 'b@x'"));
  SetText(L"name", L"Cy");
  ASSERT_EQ(Modify(), 1) << ErrorText();
  EXPECT_EQ(Query(L"SELECT code, mail, name FROM people"), L"a1|b@x|Cy");

  ASSERT_TRUE(Run(L"DELETE FROM " + database + L".people"));
  SetText(L"name", L"Dee");
  EXPECT_EQ(Modify(), 0);
  EXPECT_EQ(ContextError()->nGetUserErrorCode(), kUserErrorRecordNotFound) << ErrorText();
  EXPECT_EQ(Delete(), 0);
  EXPECT_EQ(ContextError()->nGetUserErrorCode(), kUserErrorRecordNotFound) << ErrorText();
  EXPECT_EQ(ContextError()->eGetErrorType(), GV_ERRORTYPE_NOROWCHANGED);
  EXPECT_EQ(Query(L"SELECT COUNT(*) FROM people"), L"0");
}

// Modifications one after the other along a browse, on rows whose memos
// differ (NULL, short, long): each writes its own row only, a memo
// changed goes whole, and browsing back gives every row as written, its
// memo included.
TEST_F(PeopleTest, ModificationsAlongABrowseWriteEachRowAsItWas) {
  const std::wstring longNote(5000, L'x');
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".people (code, mail, name, note) VALUES "
                  L"('a1','a@x','Ann',NULL), ('b2','b@x','Bob','short'), ('c3','c@x','Cy',REPEAT('x',5000)), "
                  L"('d4','d@x','Di',NULL)"));
  // Names, then the memos of the second pass (empty: left as read).
  const std::wstring names[] = {L"Ann1", L"Bob1", L"Cy1", L"Di1"};
  const std::wstring notes[] = {L"now set", L"", L"", L"also set"};
  const std::wstring expected[] = {L"now set", L"short", longNote, L"also set"};
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "names" : "memos");
    int row = 0;
    for (int moved = Read(L"id", GV_PARSE_FIRST); moved == 1 && row < 4; moved = Read(L"id", GV_PARSE_NEXT)) {
      SCOPED_TRACE(row);
      if (pass == 0) {
        SetText(L"name", names[row].c_str());
      } else if (!notes[row].empty()) {
        CAny value;
        ASSERT_LT(value.__nSetString(notes[row].c_str(), static_cast<int>(notes[row].size()), nullptr), 100);
        ASSERT_EQ(Slot(ts::kTableSetBLOB, 0u, &value), 1) << ErrorText();
      }
      ASSERT_EQ(Modify(), 1) << ErrorText();
      ++row;
    }
    EXPECT_EQ(row, 4);
  }
  EXPECT_EQ(Query(L"SELECT name, IFNULL(LENGTH(note), -1) FROM people ORDER BY id"),
            L"Ann1|7;Bob1|5;Cy1|5000;Di1|8");
  int row = 3;
  for (int moved = Read(L"id", GV_PARSE_LAST); moved == 1 && row >= 0; moved = Read(L"id", GV_PARSE_PREVIOUS)) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Text(Get(L"name")), names[row]);
    CAny memo;
    ASSERT_EQ(Slot(ts::kTableGetBLOB, 0u, &memo), 1) << ErrorText();
    EXPECT_EQ(Text(memo), expected[row]);
    --row;
  }
  EXPECT_EQ(row, -1);
}

// Texts that could end their literal, and characters above U+FFFF, go to
// the server whole through an add and a modification, with and without
// backslash escapes in the session's SQL mode.
TEST_F(PeopleTest, HostileTextsGoWholeThroughAddAndModify) {
  const std::wstring texts[] = {
      L"O'Brien", L"back\\slash", L"\\'; DROP TABLE people; -- ", L"quote\"double", L"caf\u00e9 \u4e2d",
      L"smile \U0001F600 end", L"\\", L"'",
  };
  CGVConnectionDescription* session = nullptr;
  for (int mode = 0; mode < 2; ++mode) {
    SCOPED_TRACE(mode == 0 ? "default SQL mode" : "NO_BACKSLASH_ESCAPES");
    if (mode == 1) {
      ASSERT_NE(session, nullptr);
      ASSERT_TRUE(session->bExecuteQueryNoResult(
          ContextError(), L"SET SESSION sql_mode=CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"));
    }
    int n = 0;
    for (const std::wstring& text : texts) {
      const std::wstring code = L"m" + std::to_wstring(mode) + L"_" + std::to_wstring(n++);
      SCOPED_TRACE(AsciiLabel(code.c_str()));
      Fill(code.c_str(), code.c_str(), text.c_str());
      ASSERT_EQ(Add(), 1) << ErrorText();
      if (session == nullptr) session = TableSession();
      EXPECT_EQ(Query(L"SELECT HEX(name) FROM people WHERE code='" + code + L"'"), Utf8Hex(text));
      // Modified to the text reversed: the UPDATE's literal and its WHERE
      // on the row as read both carry it.
      const std::wstring reversed(text.rbegin(), text.rend());
      SetText(L"name", reversed.c_str());
      ASSERT_EQ(Modify(), 1) << ErrorText();
      EXPECT_EQ(Query(L"SELECT HEX(name) FROM people WHERE code='" + code + L"'"), Utf8Hex(reversed));
    }
  }
  EXPECT_EQ(Query(L"SELECT COUNT(*) FROM people"), L"16");
}

// The same texts as search and filter values, in both SQL modes: each
// finds exactly its own row, and none ends its literal.
TEST_F(PeopleTest, HostileTextsSearchAndFilterAsTheyStand) {
  const std::wstring texts[] = {
      L"O'Brien",
      L"back\\slash",
      L"\\'; DROP TABLE people; -- ",
      L"quote\"double",
      L"caf\u00e9 \u4e2d",
      L"smile \U0001F600 end",
      L"\\",
      L"'",
      L"%_",
  };
  int n = 0;
  for (const std::wstring& text : texts) {
    const std::wstring code = L"h" + std::to_wstring(n++);
    Fill(code.c_str(), code.c_str(), text.c_str());
    ASSERT_EQ(Add(), 1) << ErrorText();
  }
  CGVConnectionDescription* session = TableSession();
  ASSERT_NE(session, nullptr);
  for (int mode = 0; mode < 2; ++mode) {
    SCOPED_TRACE(mode == 0 ? "default SQL mode" : "NO_BACKSLASH_ESCAPES");
    if (mode == 1) {
      ASSERT_TRUE(session->bExecuteQueryNoResult(
          ContextError(), L"SET SESSION sql_mode=CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"));
    }
    n = 0;
    for (const std::wstring& text : texts) {
      const std::wstring code = L"h" + std::to_wstring(n++);
      SCOPED_TRACE(AsciiLabel(code.c_str()));
      CAny value;
      value.__SetType(KSTYPE_DSTRW, 0);
      value.m_clIntern.SetValue(text.c_str(), -1);
      eGV_LOCKTYPE granted{};
      ASSERT_EQ(
          Slot(ts::kTableRecherche, L"name", &value, 0, 1, static_cast<eGV_LOCKTYPE>(0), &granted, 1, 0u), 1)
          << ErrorText();
      int outside = -1;
      ASSERT_EQ(Slot(ts::kTableEnDehors, L"name", &outside), 1);
      ASSERT_EQ(outside, 0);
      EXPECT_EQ(Text(Get(L"code")), code);
      ASSERT_EQ(Slot(ts::kTableFiltreByItem, L"name", &value, 1, &value, 1,
                     static_cast<ISQLParserInformation*>(nullptr)),
                1)
          << ErrorText();
      std::vector<std::wstring> codes;
      ASSERT_EQ(Read(L"name", GV_PARSE_FIRST), 1) << ErrorText();
      while (codes.size() < 20) {
        ASSERT_EQ(Slot(ts::kTableEnDehors, L"name", &outside), 1);
        if (outside != 0) break;
        codes.push_back(Text(Get(L"code")));
        ASSERT_EQ(Read(L"name", GV_PARSE_NEXT), 1) << ErrorText();
      }
      EXPECT_EQ(codes, std::vector<std::wstring>{code});
      ASSERT_EQ(Slot(ts::kTableDesactiveFiltre, L"name", 0u), 1);
    }
  }
  EXPECT_EQ(Query(L"SELECT COUNT(*) FROM people"), L"9");
}

TEST_F(PeopleTest, DeleteAllEmptiesTheTable) {
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".people (code, mail, name) VALUES ('a1','a@x','Ann'), "
                  L"('b2','b@x','Bob')"));
  ASSERT_EQ(Slot(ts::kTableSupprimeTout), 1) << ErrorText();
  EXPECT_EQ(Query(L"SELECT COUNT(*) FROM people"), L"0");
}

// An add whose keeping of the added row runs out of memory (the
// containers' storage refused from its n-th allocation on) is answered
// either way, but when it answers 1 the record stands on the row it added:
// the next modification reaches that row, never the row read before.
TEST_F(TableWriteTest, AModificationAfterAnAddShortOfMemoryReachesTheAddedRow) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".pairs (id BIGINT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".pairs (name) VALUES ('Ann')"));
  OpenTable(L"pairs");
  int added = 0;
  for (int point = 0; point < 200; ++point) {
    SCOPED_TRACE(point);
    ASSERT_TRUE(Run(L"DELETE FROM " + database + L".pairs WHERE name <> 'Ann'"));
    ASSERT_EQ(Read(L"id", GV_PARSE_FIRST), 1) << ErrorText();
    SetText(L"name", L"Bob");
    CContainerMemory::SetFailAfter(point);
    const int answer = Add();
    // Refused as well once the add took every allocation it was allowed.
    void* probe = CContainerMemory::pNew(1);
    CContainerMemory::SetFailAfter(-1);
    CContainerMemory::Del(probe);
    if (answer == 1) {
      ++added;
      SetText(L"name", L"Bob2");
      ASSERT_EQ(Modify(), 1) << ErrorText();
      EXPECT_EQ(Query(L"SELECT name FROM pairs ORDER BY id"), L"Ann;Bob2");
    }
    if (probe != nullptr) break;
  }
  EXPECT_GT(added, 1) << "no add succeeded short of memory";
}

// ---- Memos ----

TEST_F(PeopleTest, MemosGoByValueAndByFileAndComeBack) {
  const std::string dir = ::testing::TempDir();
  const std::wstring in = AsciiWiden(dir + "ovmemo_in.txt");
  const std::wstring out = AsciiWiden(dir + "ovmemo_out.txt");
  {
    std::ofstream file(AsciiNarrow(in.c_str()), std::ios::binary);
    file << "from a file";
  }
  struct Case {
    const wchar_t* code;
    std::wstring value;  // by value; empty with `file`
    bool file;
    const wchar_t* expected;
  };
  const std::wstring big(70000, L'm');
  const Case cases[] = {
      {L"v0", L"", false, L""},
      {L"v1", L"memo text", false, L"memo text"},
      {L"v2", L"", true, L"from a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AsciiLabel(c.code));
    Fill(c.code, c.code, L"n");
    if (c.file) {
      ASSERT_EQ(Slot(ts::kTableAttacheMemo, 0u, in.c_str()), 1) << ErrorText();
    } else {
      CAny value;
      value.__SetType(KSTYPE_DSTRW, 0);
      if (!c.value.empty()) value.m_clIntern.SetValue(c.value.c_str(), -1);
      ASSERT_EQ(Slot(ts::kTableSetBLOB, 0u, &value), 1) << ErrorText();
    }
    ASSERT_EQ(Add(), 1) << ErrorText();
    EXPECT_EQ(Query(L"SELECT note FROM people WHERE code='" + std::wstring(c.code) + L"'"), c.expected);
  }
  // A large memo goes whole; read back and extracted to a file.
  Fill(L"big", L"big", L"n");
  CAny value;
  ASSERT_LT(value.__nSetString(big.c_str(), static_cast<int>(big.size()), nullptr), 100);
  ASSERT_EQ(Slot(ts::kTableSetBLOB, 0u, &value), 1) << ErrorText();
  ASSERT_EQ(Add(), 1) << ErrorText();
  EXPECT_EQ(Query(L"SELECT LENGTH(note) FROM people WHERE code='big'"), L"70000");
  ASSERT_EQ(Read(L"id", GV_PARSE_LAST), 1) << ErrorText();
  ASSERT_EQ(Slot(ts::kTableExtraitMemo, 0u, out.c_str()), 1) << ErrorText();
  std::ifstream extracted(AsciiNarrow(out.c_str()), std::ios::binary | std::ios::ate);
  EXPECT_GE(static_cast<long>(extracted.tellg()), 70000L) << "the whole memo reaches the file";
  std::remove(AsciiNarrow(in.c_str()).c_str());
  std::remove(AsciiNarrow(out.c_str()).c_str());
}

// ---- Values against the capacity of their columns ----

// The table `caps` with a column of each kind of capacity, opened with a
// description the host laid out itself, wider than the columns (that of
// `caps_host` under the name `caps`): the host's record holds values its
// columns cannot.
class ColumnCapacityTest : public TableWriteTest {
 protected:
  void SetUp() override {
    TableWriteTest::SetUp();
    ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                    L".caps (id INT PRIMARY KEY, c CHAR(3) CHARACTER SET utf8mb4, v VARCHAR(5) CHARACTER SET "
                    L"latin1, b BINARY(4), vb VARBINARY(6), tt TINYTEXT CHARACTER SET latin1, t TEXT CHARACTER "
                    L"SET utf8mb4, tb TINYBLOB, bl BLOB) ENGINE=InnoDB"));
    ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                    L".caps_host (id INT PRIMARY KEY, c VARCHAR(40) CHARACTER SET utf8mb4, v VARCHAR(40) "
                    L"CHARACTER SET latin1, b VARBINARY(40), vb VARBINARY(40), tt MEDIUMTEXT CHARACTER SET latin1, "
                    L"t MEDIUMTEXT CHARACTER SET utf8mb4, tb MEDIUMBLOB, bl MEDIUMBLOB) ENGINE=InnoDB"));
    description = CallSlot<IGVDataSourceDescription*>(static_cast<IGVDriver*>(driver), ds::kGetTableDesc,
                                                      L"caps_host", &Host());
    ASSERT_NE(description, nullptr) << AsciiLabel(driver->pclGetError()->StringDump().pszGet());
    auto* laidOut = static_cast<CGVDataSourceDescription*>(description);
    laidOut->SetLogicalName(L"caps");
    laidOut->SetDBName(L"caps");
    laidOut->UpdateRecordSize();
    table = CallSlot<IGVTable*>(static_cast<IGVDriver*>(driver), ds::kGetTable, &Host(), description);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(Slot(ts::kTableOuvre, static_cast<eGV_ACCESS>(0), L""), 1) << ErrorText();
  }

  // Every item NULL but the key.
  void Clear() {
    for (const wchar_t* name : {L"c", L"v", L"b", L"vb"}) Record()->vSetItemValueDefined(Item(name), false, 0);
    CAny null;
    null.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    for (unsigned memo = 0; memo < 4; ++memo) ASSERT_EQ(Slot(ts::kTableSetBLOB, memo, &null), 1) << ErrorText();
  }
  // `value` into the item (a memo by its number among the memos).
  void Put(const wchar_t* name, int memo, const CAny& value) {
    if (memo < 0) {
      Set(name, value);
    } else {
      ASSERT_EQ(Slot(ts::kTableSetBLOB, static_cast<unsigned>(memo), &value), 1) << ErrorText();
    }
  }
};

// A value of the capacity cases: a text, or `bytes` bytes when there is no
// text.
struct CapacityValue {
  std::wstring text;
  size_t bytes = 0;
  CAny Value() const {
    CAny value;
    if (!text.empty()) {
      // Set as it stands: characters above U+FFFF included.
      value.__SetType(KSTYPE_DSTRW, 0);
      value.m_clIntern.SetValue(text.data(), static_cast<intptr_t>(text.size() * sizeof(wchar_t)));
    } else {
      const std::string data(bytes, '\x5A');
      value.SetBIN(data.data(), static_cast<int>(data.size()));
    }
    return value;
  }
  // What the server holds of it in `column`, compared with it: "1" when the
  // same.
  std::wstring Compared(const std::wstring& column) const {
    if (!text.empty()) return L"HEX(CONVERT(" + column + L" USING utf8mb4)) = '" + Utf8Hex(text) + L"'";
    return L"HEX(" + column + L") = REPEAT('5A', " + std::to_wstring(bytes) + L")";
  }
};
CapacityValue TextToFit(const std::wstring& text) { return {text, 0}; }
CapacityValue BytesToFit(size_t count) { return {L"", count}; }

// A value is written whole or refused before anything is sent, whatever
// the session's SQL mode: at its column's limit (in characters for CHAR and
// VARCHAR, in bytes of the column's character set for the TEXT family, in
// bytes for the binary ones) it goes, one over it is refused with the item
// and both lengths named, by an add and by a modification.
TEST_F(ColumnCapacityTest, AValueLongerThanItsColumnIsRefusedInEveryMode) {
  const std::wstring emoji = L"\U0001F600";
  std::wstring emojis;
  for (int i = 0; i < 16383; ++i) emojis += emoji;
  const struct Case {
    const char* what;
    const wchar_t* item;
    int memo;
    CapacityValue value;
    const char* measured;  // the lengths the refusal names; null: the value goes
    const char* limit;
  } cases[] = {
      {"CHAR(3) at its limit", L"c", -1, TextToFit(emoji + L"\u20ac" + L"a"), nullptr, nullptr},
      {"CHAR(3) one over", L"c", -1, TextToFit(L"abcd"), "4 characters", "3 characters"},
      {"VARCHAR(5) at its limit", L"v", -1, TextToFit(L"\u00e9\u00e9\u00e9\u00e9\u00e9"), nullptr, nullptr},
      {"VARCHAR(5) one over", L"v", -1, TextToFit(L"abcdef"), "6 characters", "5 characters"},
      {"BINARY(4) at its limit", L"b", -1, BytesToFit(4), nullptr, nullptr},
      {"BINARY(4) one over", L"b", -1, BytesToFit(5), "5 bytes", "4 bytes"},
      {"VARBINARY(6) at its limit", L"vb", -1, BytesToFit(6), nullptr, nullptr},
      {"VARBINARY(6) one over", L"vb", -1, BytesToFit(7), "7 bytes", "6 bytes"},
      {"latin1 TINYTEXT at its limit", L"tt", 0, TextToFit(std::wstring(255, L'\u00e9')), nullptr, nullptr},
      {"latin1 TINYTEXT one over", L"tt", 0, TextToFit(std::wstring(256, L'\u00e9')), "256 bytes", "255 bytes"},
      {"utf8mb4 TEXT at its limit", L"t", 1, TextToFit(std::wstring(65535, L'a')), nullptr, nullptr},
      {"utf8mb4 TEXT one over", L"t", 1, TextToFit(std::wstring(65536, L'a')), "65536 bytes", "65535 bytes"},
      {"utf8mb4 TEXT of three-byte characters at its limit", L"t", 1, TextToFit(std::wstring(21845, L'\u20ac')),
       nullptr, nullptr},
      {"utf8mb4 TEXT of three-byte characters over", L"t", 1, TextToFit(std::wstring(21846, L'\u20ac')), "65538 bytes",
       "65535 bytes"},
      {"utf8mb4 TEXT of four-byte characters at its limit", L"t", 1, TextToFit(emojis + L"abc"), nullptr, nullptr},
      {"utf8mb4 TEXT of four-byte characters over", L"t", 1, TextToFit(emojis + emoji), "65536 bytes", "65535 bytes"},
      {"TINYBLOB at its limit", L"tb", 2, BytesToFit(255), nullptr, nullptr},
      {"TINYBLOB one over", L"tb", 2, BytesToFit(256), "256 bytes", "255 bytes"},
      {"BLOB at its limit", L"bl", 3, BytesToFit(65535), nullptr, nullptr},
      {"BLOB one over", L"bl", 3, BytesToFit(65536), "65536 bytes", "65535 bytes"},
  };
  // The session's own mode: the server cuts in the first, refuses in the
  // second; the driver refuses in both before the server sees the value.
  const wchar_t* modes[] = {L"SET SESSION sql_mode = ''", L"SET SESSION sql_mode = 'STRICT_ALL_TABLES'"};
  int id = 0;
  for (const wchar_t* mode : modes) {
    SCOPED_TRACE(AsciiLabel(mode));
    ASSERT_EQ(Read(L"id", GV_PARSE_FIRST), 1) << ErrorText();
    ASSERT_NE(TableSession(), nullptr);
    ASSERT_TRUE(TableSession()->bExecuteQueryNoResult(ContextError(), mode)) << ErrorText();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      ASSERT_NO_FATAL_FAILURE(Clear());
      CAny key;
      key.SetI4(++id);
      Set(L"id", key);
      ASSERT_NO_FATAL_FAILURE(Put(c.item, c.memo, c.value.Value()));
      const std::wstring where = L" FROM caps WHERE id = " + std::to_wstring(id);
      if (c.measured == nullptr) {
        ASSERT_EQ(Add(), 1) << ErrorText();
        EXPECT_EQ(Query(L"SELECT " + c.value.Compared(c.item) + where), L"1") << "whole";
        continue;
      }
      EXPECT_EQ(Add(), 0);
      EXPECT_EQ(ContextError()->nGetUserErrorCode(), kUserErrorValueTooLong) << ErrorText();
      const std::string text = ErrorText();
      EXPECT_NE(text.find(AsciiNarrow(c.item)), std::string::npos) << text;
      EXPECT_NE(text.find(c.measured), std::string::npos) << text;
      EXPECT_NE(text.find(std::string("at most ") + c.limit), std::string::npos) << text;
      EXPECT_EQ(Query(L"SELECT COUNT(*)" + where), L"0") << "nothing was sent";
    }
    // A modification of a row the table holds: refused the same way, the
    // row as it was.
    ASSERT_NO_FATAL_FAILURE(Clear());
    CAny key;
    key.SetI4(++id);
    Set(L"id", key);
    ASSERT_NO_FATAL_FAILURE(Put(L"t", 1, TextToFit(L"short").Value()));
    ASSERT_EQ(Add(), 1) << ErrorText();
    ASSERT_NO_FATAL_FAILURE(Put(L"t", 1, TextToFit(std::wstring(70000, L'm')).Value()));
    EXPECT_EQ(Modify(), 0);
    EXPECT_EQ(ContextError()->nGetUserErrorCode(), kUserErrorValueTooLong) << ErrorText();
    EXPECT_EQ(Query(L"SELECT t FROM caps WHERE id = " + std::to_wstring(id)), L"short");
  }
}

// ---- Values against the domain of their columns ----

// The table `doms` with a column of each type whose values the driver
// knows, opened with the driver's own description or with one the host
// laid out itself (that of `doms_host` under the name `doms`), whose items
// hold every value the cases give: integers as BIGINT, reals as DOUBLE,
// the rest as texts.
class ColumnDomainTest : public TableWriteTest {
 protected:
  void SetUp() override {
    TableWriteTest::SetUp();
    const std::wstring columns =
        L"ti TINYINT, tu TINYINT UNSIGNED, si SMALLINT, mi MEDIUMINT, mu MEDIUMINT UNSIGNED, i INT, "
        L"iu INT UNSIGNED, bi BIGINT, bu BIGINT UNSIGNED, d DECIMAL(5,2), du DECIMAL(5,2) UNSIGNED, f FLOAT, "
        L"fm FLOAT(5,2), db DOUBLE, e ENUM('s','m','l'), st SET('r','g','b'), i4 INET4, i6 INET6, u UUID, "
        L"ts TIMESTAMP NULL DEFAULT NULL";
    ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".doms (id INT PRIMARY KEY, " + columns + L") ENGINE=InnoDB"));
    // The server's own answer to each value, on a session of the test's.
    ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".doms_server (id INT PRIMARY KEY, " + columns +
                    L") ENGINE=InnoDB"));
    ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                    L".doms_host (id INT PRIMARY KEY, ti BIGINT, tu BIGINT, si BIGINT, mi BIGINT, mu BIGINT, "
                    L"i BIGINT, iu BIGINT, bi VARCHAR(40), bu VARCHAR(40), d DECIMAL(30,10), du VARCHAR(40), "
                    L"f DOUBLE, fm DOUBLE, db VARCHAR(40), e VARCHAR(40), st VARCHAR(40), i4 VARCHAR(60), "
                    L"i6 VARCHAR(60), u VARCHAR(60), ts DATETIME NULL) ENGINE=InnoDB"));
  }
  void OpenWithHostsDescription() {
    description = CallSlot<IGVDataSourceDescription*>(static_cast<IGVDriver*>(driver), ds::kGetTableDesc,
                                                      L"doms_host", &Host());
    ASSERT_NE(description, nullptr) << AsciiLabel(driver->pclGetError()->StringDump().pszGet());
    auto* laidOut = static_cast<CGVDataSourceDescription*>(description);
    laidOut->SetLogicalName(L"doms");
    laidOut->SetDBName(L"doms");
    laidOut->UpdateRecordSize();
    table = CallSlot<IGVTable*>(static_cast<IGVDriver*>(driver), ds::kGetTable, &Host(), description);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(Slot(ts::kTableOuvre, static_cast<eGV_ACCESS>(0), L""), 1) << ErrorText();
  }

  struct Case {
    const char* what;
    const wchar_t* item;
    enum Kind { kWhole, kReal, kText, kDay } kind;
    int64_t whole;
    double real;
    const wchar_t* text;     // a text's; for a day, YYYY-MM-DD
    const wchar_t* literal;  // the value as SQL
    bool refused;
    const wchar_t* stored = nullptr;  // the server holds it as given (else: item <=> literal)
  };
  CAny ValueOf(const Case& c) {
    CAny value;
    switch (c.kind) {
      case Case::kWhole: value.SetI8(c.whole); break;
      case Case::kReal: value.SetR8(c.real); break;
      case Case::kText:
        value.__SetType(KSTYPE_DSTRW, 0);
        value.m_clIntern.SetValue(c.text, -1);
        break;
      case Case::kDay: {
        CDateTime day{};
        day.m_wAnnee = static_cast<uint16_t>(std::wcstol(c.text, nullptr, 10));
        day.m_byMois = static_cast<uint8_t>(std::wcstol(c.text + 5, nullptr, 10));
        day.m_byJour = static_cast<uint8_t>(std::wcstol(c.text + 8, nullptr, 10));
        value.SetDATETIME(day);
        break;
      }
    }
    return value;
  }
  // Whether the server, under a lenient mode, stores the value as another
  // or warns: what the driver must refuse.
  bool ServerConverts(const Case& c, int id) {
    const std::wstring row = std::to_wstring(id);
    EXPECT_EQ(Execute(sqlConnection, L"INSERT INTO doms_server (id, " + std::wstring(c.item) + L") VALUES (" + row +
                                         L", " + c.literal + L")"),
              0);
    const std::wstring warnings = Query(L"SELECT @@warning_count");
    const std::wstring stored = c.stored != nullptr ? c.stored : std::wstring(c.item) + L" <=> " + c.literal;
    const std::wstring same = Query(L"SELECT COUNT(*) FROM doms_server WHERE id = " + row + L" AND " + stored);
    return warnings != L"0" || same != L"1";
  }
  // Adds each value in turn under sql_mode='': a refused one with user
  // error 760107 naming the item and nothing stored, another stored.
  void AddEach(const std::vector<Case>& cases, const std::function<void(const Case&, const CAny&)>& put) {
    ASSERT_EQ(Read(L"id", GV_PARSE_FIRST), 1) << ErrorText();
    ASSERT_NE(TableSession(), nullptr);
    ASSERT_TRUE(TableSession()->bExecuteQueryNoResult(ContextError(), L"SET SESSION sql_mode = ''")) << ErrorText();
    ASSERT_EQ(Execute(sqlConnection, L"SET SESSION sql_mode = ''"), 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ": " + AsciiLabel(c.item) + " = " + AsciiLabel(c.literal));
      ++id;
      EXPECT_EQ(ServerConverts(c, id), c.refused) << "the server's own answer";
      CAny key;
      key.SetI4(id);
      Set(L"id", key);
      ASSERT_NO_FATAL_FAILURE(put(c, ValueOf(c)));
      const std::wstring where = L" FROM doms WHERE id = " + std::to_wstring(id);
      if (!c.refused) {
        EXPECT_EQ(Add(), 1) << ErrorText();
        EXPECT_EQ(Query(L"SELECT COUNT(*)" + where), L"1");
      } else {
        EXPECT_EQ(Add(), 0);
        EXPECT_EQ(ContextError()->nGetUserErrorCode(), kUserErrorValueOutOfDomain) << ErrorText();
        const std::string text = ErrorText();
        EXPECT_NE(text.find("The value of " + AsciiNarrow(c.item) + " ("), std::string::npos) << text;
        EXPECT_EQ(Query(L"SELECT COUNT(*)" + where), L"0") << "nothing was sent";
      }
      // The item NULL again for the next case.
      CAny null;
      null.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
      put(c, null);
    }
  }
  int id = 0;
};

// Under a lenient SQL mode, each value of the list was converted
// by the server and the add answered success: each is refused now, through
// the driver's own description, and the value beside it goes.
TEST_F(ColumnDomainTest, TheDriversOwnItemsRefuseWhatTheirColumnsCannotHold) {
  OpenTable(L"doms");
  using C = Case;
  const std::vector<Case> cases = {
      {"MEDIUMINT over", L"mi", C::kWhole, 8388608, 0, nullptr, L"8388608", true},
      {"MEDIUMINT at its end", L"mi", C::kWhole, 8388607, 0, nullptr, L"8388607", false},
      {"MEDIUMINT UNSIGNED over", L"mu", C::kWhole, 16777216, 0, nullptr, L"16777216", true},
      {"MEDIUMINT UNSIGNED at its end", L"mu", C::kWhole, 16777215, 0, nullptr, L"16777215", false},
      {"ENUM no member", L"e", C::kText, 0, 0, L"zz", L"'zz'", true},
      {"ENUM a member", L"e", C::kText, 0, 0, L"m", L"'m'", false},
      {"SET with no member", L"st", C::kText, 0, 0, L"r,zz", L"'r,zz'", true},
      {"SET of members", L"st", C::kText, 0, 0, L"r,b", L"'r,b'", false},
      {"INET6 no address", L"i6", C::kText, 0, 0, L"notanip", L"'notanip'", true},
      {"INET6 an address", L"i6", C::kText, 0, 0, L"::1", L"'::1'", false},
      {"INET4 no address", L"i4", C::kText, 0, 0, L"1.2.3.256", L"'1.2.3.256'", true},
      {"UUID too short", L"u", C::kText, 0, 0, L"123e4567-e89b-12d3-a456-42665544000", L"'123e4567-e89b-12d3-a456-42665544000'", true},
      {"TIMESTAMP before 1970", L"ts", C::kDay, 0, 0, L"1960-01-01", L"'1960-01-01'", true},
      {"TIMESTAMP of its range", L"ts", C::kDay, 0, 0, L"2000-01-01", L"'2000-01-01'", false},
      {"DECIMAL(5,2) too fine", L"d", C::kText, 0, 0, L"1.234", L"1.234", true},
      {"DECIMAL(5,2) too large", L"d", C::kText, 0, 0, L"1000", L"1000", true},
      {"DECIMAL(5,2) at its ends", L"d", C::kText, 0, 0, L"-999.99", L"-999.99", false},
  };
  // The memos in the table's order: e, st, i4, i6, u.
  const std::map<std::wstring, unsigned> memos = {{L"e", 0}, {L"st", 1}, {L"i4", 2}, {L"i6", 3}, {L"u", 4}};
  AddEach(cases, [&](const Case& c, const CAny& value) {
    const auto memo = memos.find(c.item);
    if (memo != memos.end()) {
      ASSERT_EQ(Slot(ts::kTableSetBLOB, memo->second, &value), 1) << ErrorText();
    } else if (value.bIsNull() || value.nGetTypeCode() == KSTYPE_VIDE) {
      Record()->vSetItemValueDefined(Item(c.item), false, 0);
    } else {
      Set(c.item, value);
    }
  });
}

// A value the driver lets through that the server still stores as another
// with a warning (a TIMESTAMP at the very start of its range in the
// session's UTC, which the driver leaves to the server within 14 hours of
// an end): the write is done, and answers 0 with the warning-level user
// error 73; the record stands on the row written, so the next
// modification reaches it, and reads the values the server stored, as the
// row read anew gives them.
TEST_F(ColumnDomainTest, AWriteTheServerWarnsOfAnswersWithItsWarning) {
  // The record's ts against the row's, read anew.
  const auto expectStored = [&](const char* what) {
    const std::wstring written = Text(Get(L"ts"));
    ASSERT_EQ(Read(L"id", GV_PARSE_FIRST), 1) << ErrorText();
    EXPECT_EQ(written, Text(Get(L"ts"))) << what << ": the record reads what the server stored";
  };
  OpenTable(L"doms");
  ASSERT_EQ(Read(L"id", GV_PARSE_FIRST), 1) << ErrorText();
  ASSERT_NE(TableSession(), nullptr);
  ASSERT_TRUE(TableSession()->bExecuteQueryNoResult(ContextError(), L"SET SESSION sql_mode = '', time_zone = '+00:00'"))
      << ErrorText();
  const Case start{"TIMESTAMP at the epoch", L"ts", Case::kDay, 0, 0, L"1970-01-01", L"'1970-01-01'", false};
  CAny key;
  key.SetI4(1);
  Set(L"id", key);
  Set(L"ts", ValueOf(start));
  EXPECT_EQ(Add(), 0);
  EXPECT_EQ(ContextError()->nGetUserErrorCode(), kUserErrorCompletedWithWarnings) << ErrorText();
  EXPECT_NE(ErrorText().find("1 warning"), std::string::npos) << ErrorText();
  EXPECT_EQ(Query(L"SELECT id, ts FROM doms"), L"1|0000-00-00 00:00:00") << "written, as the server holds it";
  expectStored("add");
  CAny number;
  number.SetI4(5);
  Set(L"mi", number);
  EXPECT_EQ(Modify(), 1) << ErrorText();
  EXPECT_EQ(Query(L"SELECT id, mi FROM doms"), L"1|5");
  // The end of the range in a zone ten hours behind UTC.
  ASSERT_TRUE(TableSession()->bExecuteQueryNoResult(ContextError(), L"SET SESSION time_zone = '-10:00'"))
      << ErrorText();
  const Case end{"TIMESTAMP at its end", L"ts", Case::kDay, 0, 0, L"2038-01-19", L"'2038-01-19'", false};
  Set(L"ts", ValueOf(end));
  EXPECT_EQ(Modify(), 0);
  EXPECT_EQ(ContextError()->nGetUserErrorCode(), kUserErrorCompletedWithWarnings) << ErrorText();
  EXPECT_EQ(Query(L"SELECT id, mi, ts FROM doms"), L"1|5|0000-00-00 00:00:00");
  expectStored("modification");
}

// Every limit the driver knows, at and past its ends, in items that hold
// more than their columns (the host's own description): integer ranges of
// every width, signed and unsigned; DECIMAL digits and scale; FLOAT and
// DOUBLE ranges, FLOAT(m,d) as a DECIMAL; ENUM and SET members and
// numbers; INET4, INET6 and UUID texts; the TIMESTAMP range. The server's
// own answer under the same mode says which it converts.
TEST_F(ColumnDomainTest, EveryLimitHoldsWhateverTheItemHolds) {
  ASSERT_NO_FATAL_FAILURE(OpenWithHostsDescription());
  using C = Case;
  const auto whole = [](const char* what, const wchar_t* item, int64_t n, bool refused) {
    return Case{what, item, C::kWhole, n, 0, nullptr, nullptr, refused};
  };
  std::vector<std::wstring> literals;  // kept for the cases' pointers
  std::vector<Case> cases = {
      whole("TINYINT low", L"ti", -128, false),  whole("TINYINT under", L"ti", -129, true),
      whole("TINYINT high", L"ti", 127, false),  whole("TINYINT over", L"ti", 128, true),
      whole("TINYINT UNSIGNED", L"tu", 255, false), whole("TINYINT UNSIGNED over", L"tu", 256, true),
      whole("TINYINT UNSIGNED negative", L"tu", -1, true), whole("SMALLINT low", L"si", -32768, false),
      whole("SMALLINT under", L"si", -32769, true), whole("SMALLINT over", L"si", 32768, true),
      whole("MEDIUMINT under", L"mi", -8388609, true), whole("MEDIUMINT low", L"mi", -8388608, false),
      whole("MEDIUMINT UNSIGNED", L"mu", 16777215, false), whole("MEDIUMINT UNSIGNED over", L"mu", 16777216, true),
      whole("INT low", L"i", -2147483648LL, false), whole("INT under", L"i", -2147483649LL, true),
      whole("INT over", L"i", 2147483648LL, true), whole("INT UNSIGNED", L"iu", 4294967295LL, false),
      whole("INT UNSIGNED over", L"iu", 4294967296LL, true), whole("INT UNSIGNED negative", L"iu", -5, true),
  };
  literals.reserve(cases.size());
  for (Case& c : cases) c.literal = literals.emplace_back(std::to_wstring(c.whole)).c_str();
  const std::vector<Case> more = {
      {"BIGINT high", L"bi", C::kText, 0, 0, L"9223372036854775807", L"'9223372036854775807'", false},
      {"BIGINT over", L"bi", C::kText, 0, 0, L"9223372036854775808", L"'9223372036854775808'", true},
      {"BIGINT under", L"bi", C::kText, 0, 0, L"-9223372036854775809", L"'-9223372036854775809'", true},
      {"BIGINT no number", L"bi", C::kText, 0, 0, L"12abc", L"'12abc'", true},
      {"BIGINT a fraction", L"bi", C::kText, 0, 0, L"1.5", L"'1.5'", true},
      {"BIGINT UNSIGNED high", L"bu", C::kText, 0, 0, L"18446744073709551615", L"'18446744073709551615'", false},
      {"BIGINT UNSIGNED over", L"bu", C::kText, 0, 0, L"18446744073709551616", L"'18446744073709551616'", true},
      {"BIGINT UNSIGNED negative", L"bu", C::kText, 0, 0, L"-1", L"'-1'", true},
      {"DECIMAL(5,2) of a host decimal, too fine", L"d", C::kText, 0, 0, L"1.234", L"1.234", true},
      {"DECIMAL(5,2) of a host decimal, trailing zeros", L"d", C::kText, 0, 0, L"1.2300", L"1.23", false},
      {"DECIMAL(5,2) of a host decimal, too large", L"d", C::kText, 0, 0, L"-1000", L"-1000", true},
      {"DECIMAL(5,2) UNSIGNED negative", L"du", C::kText, 0, 0, L"-0.01", L"-0.01", true},
      {"DECIMAL(5,2) UNSIGNED", L"du", C::kText, 0, 0, L"999.99", L"999.99", false},
      {"FLOAT past its range", L"f", C::kReal, 0, 1e39, nullptr, L"1e39", true},
      {"FLOAT so small it is 0", L"f", C::kReal, 0, 1e-50, nullptr, L"1e-50", true},
      {"FLOAT of its range", L"f", C::kReal, 0, 3e38, nullptr, L"3e38", false, L"f = CAST(3e38 AS FLOAT)"},
      {"FLOAT(5,2) too fine", L"fm", C::kReal, 0, 1.125, nullptr, L"1.125", true},
      {"FLOAT(5,2) too large", L"fm", C::kReal, 0, 1000, nullptr, L"1000", true},
      {"FLOAT(5,2)", L"fm", C::kReal, 0, -999.5, nullptr, L"-999.5", false},
      {"DOUBLE past its range", L"db", C::kText, 0, 0, L"1e309", L"'1e309'", true},
      {"DOUBLE of its range", L"db", C::kText, 0, 0, L"1e308", L"'1e308'", false},
      {"ENUM case aside", L"e", C::kText, 0, 0, L"M", L"'M'", false},
      {"ENUM by number", L"e", C::kText, 0, 0, L"3", L"'3'", false, L"e + 0 = 3"},
      {"ENUM number past its members", L"e", C::kText, 0, 0, L"4", L"'4'", true},
      {"ENUM empty", L"e", C::kText, 0, 0, L"", L"''", true},
      {"ENUM by number after a blank", L"e", C::kText, 0, 0, L" 2", L"' 2'", false, L"e + 0 = 2"},
      {"ENUM by number after blanks, a sign and zeros", L"e", C::kText, 0, 0, L"\t+02  ", L"'\t+02  '", false,
       L"e + 0 = 2"},
      {"ENUM number of six characters", L"e", C::kText, 0, 0, L" 00002", L"' 00002'", true},
      {"ENUM number after its sign's blank", L"e", C::kText, 0, 0, L"+ 2", L"'+ 2'", true},
      {"ENUM member after a blank", L"e", C::kText, 0, 0, L" m", L"' m'", true},
      {"SET by number", L"st", C::kText, 0, 0, L"5", L"'5'", false, L"st + 0 = 5"},
      {"SET number past its bits", L"st", C::kText, 0, 0, L"8", L"'8'", true},
      {"SET by number after a blank and a sign", L"st", C::kText, 0, 0, L" +5", L"' +5'", false, L"st + 0 = 5"},
      {"SET by a number of many zeros", L"st", C::kText, 0, 0, L"000000000000000000005",
       L"'000000000000000000005'", false, L"st + 0 = 5"},
      {"SET number before a blank", L"st", C::kText, 0, 0, L"5 ", L"'5 '", true},
      {"SET empty", L"st", C::kText, 0, 0, L"", L"''", false},
      {"SET with an empty member", L"st", C::kText, 0, 0, L"r,", L"'r,'", true},
      {"INET4", L"i4", C::kText, 0, 0, L"001.2.3.255", L"'001.2.3.255'", false},
      {"INET4 of three parts", L"i4", C::kText, 0, 0, L"1.2.3", L"'1.2.3'", true},
      {"INET6 mapped INET4", L"i6", C::kText, 0, 0, L"::ffff:1.2.3.4", L"'::ffff:1.2.3.4'", false},
      {"INET6 of two gaps", L"i6", C::kText, 0, 0, L"1::2::3", L"'1::2::3'", true},
      {"INET6 an INET4", L"i6", C::kText, 0, 0, L"1.2.3.4", L"'1.2.3.4'", true},
      {"INET6 with a blank", L"i6", C::kText, 0, 0, L"::1 ", L"'::1 '", true},
      {"UUID without hyphens", L"u", C::kText, 0, 0, L"123e4567e89b12d3a456426655440000",
       L"'123e4567e89b12d3a456426655440000'", false},
      {"UUID between braces", L"u", C::kText, 0, 0, L"{123e4567-e89b-12d3-a456-426655440000}",
       L"'{123e4567-e89b-12d3-a456-426655440000}'", true},
      {"TIMESTAMP after 2038", L"ts", C::kDay, 0, 0, L"2040-01-01", L"'2040-01-01'", true},
      {"TIMESTAMP in 2037", L"ts", C::kDay, 0, 0, L"2037-12-31", L"'2037-12-31'", false},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  AddEach(cases, [&](const Case& c, const CAny& value) {
    if (value.bIsNull() || value.nGetTypeCode() == KSTYPE_VIDE) {
      Record()->vSetItemValueDefined(Item(c.item), false, 0);
      return;
    }
    Set(c.item, value);
  });
}

// A memo as large as the session's packet limit allows goes whole and
// comes back whole; a larger one, also one of fewer characters than the
// limit but more bytes, is refused with the limit named, nothing is
// written, and the session goes on.
TEST_F(TableWriteTest, MemosUpToThePacketLimitGoWholeAndLargerOnesAreRefused) {
  ASSERT_NO_FATAL_FAILURE(HoldServerLock("ov_tests_max_allowed_packet"));
  const std::wstring saved = Query(L"SELECT @@GLOBAL.max_allowed_packet");
  ASSERT_FALSE(saved.empty());
  ASSERT_TRUE(Run(L"SET GLOBAL max_allowed_packet = 1048576"));
  // The server's own limit comes back however the test ends.
  struct Finally {
    std::function<void()> run;
    ~Finally() { run(); }
  } restore{[this, saved] { Run(L"SET GLOBAL max_allowed_packet = " + saved); }};
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".memos (id INT PRIMARY KEY, note LONGTEXT) ENGINE=InnoDB"));
  // A session opened now takes the limit.
  ovhost::ConnectionDescription& limited = Describe(false);
  limited.defaultDatabase = database;
  limited.connectionName = L"Limited";
  ASSERT_NO_FATAL_FAILURE(OpenTable(L"memos", &limited));
  struct Case {
    int id;
    size_t count;
    wchar_t fill;
    bool goes;
  } const cases[] = {
      {1, 1048576 - 4096, L'm', true},
      {2, 1048576 + 1, L'm', false},
      {3, 600000, L'\u00e9', false},
      {4, 524288 - 4096, L'\u00e9', true},
      {5, 0, L'm', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CAny id;
    id.SetI4(c.id);
    Set(L"id", id);
    const std::wstring memo(c.count, c.fill);
    CAny value;
    ASSERT_LT(value.__nSetString(memo.c_str(), static_cast<int>(memo.size()), nullptr), 100);
    ASSERT_EQ(Slot(ts::kTableSetBLOB, 0u, &value), 1) << ErrorText();
    const int added = Add();
    EXPECT_EQ(added, c.goes ? 1 : 0);
    const std::wstring row =
        Query(L"SELECT CONCAT(CHAR_LENGTH(note), ':', LENGTH(note)) FROM memos WHERE id = " +
              std::to_wstring(c.id));
    if (c.goes) {
      ASSERT_EQ(added, 1) << ErrorText();
      const size_t bytes = c.fill < 0x80 ? c.count : 2 * c.count;
      EXPECT_EQ(row, std::to_wstring(c.count) + L":" + std::to_wstring(bytes)) << "whole";
    } else {
      EXPECT_EQ(row, L"") << "nothing written";
      EXPECT_NE(ErrorText().find("packet limit"), std::string::npos) << ErrorText().substr(0, 2000);
    }
  }
  // Read back through the table, the memos are whole.
  for (const Case& c : cases) {
    if (!c.goes) continue;
    SCOPED_TRACE(c.id);
    ASSERT_EQ(Read(L"id", c.id == 1 ? GV_PARSE_FIRST : GV_PARSE_NEXT), 1) << ErrorText();
    CAny value;
    ASSERT_EQ(Slot(ts::kTableGetBLOB, 0u, &value), 1) << ErrorText();
    const std::wstring text = Text(value) == L"NULL" ? L"" : Text(value);
    EXPECT_EQ(text, std::wstring(c.count, c.fill));
  }
}

// Rows that cannot be told apart (no unique key): a modification or a
// delete of the record read reaches one of them only, and the browse goes
// on to the next of them.
TEST_F(TableWriteTest, AWriteReachesOneOfIdenticalRows) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".twins (grp INT, v VARCHAR(10), KEY (grp)) ENGINE=InnoDB"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".twins VALUES (1,'a'),(1,'a'),(1,'a'),(2,'b')"));
  OpenTable(L"twins");
  ASSERT_EQ(Read(L"grp", GV_PARSE_FIRST), 1) << ErrorText();
  SetText(L"v", L"changed");
  ASSERT_EQ(Modify(), 1) << ErrorText();
  EXPECT_EQ(Query(L"SELECT grp, v, COUNT(*) FROM twins GROUP BY grp, v ORDER BY grp, v"),
            L"1|a|2;1|changed|1;2|b|1");
  ASSERT_EQ(Read(L"grp", GV_PARSE_NEXT), 1) << ErrorText();
  EXPECT_EQ(Text(Get(L"v")), L"a");
  ASSERT_EQ(Delete(), 1) << ErrorText();
  EXPECT_EQ(Query(L"SELECT grp, v, COUNT(*) FROM twins GROUP BY grp, v ORDER BY grp, v"),
            L"1|a|1;1|changed|1;2|b|1");
}

// The record's defined marks after each add and modification, the first
// built anew and the next from the kept shape: an item the host left
// unmarked (its bytes not cleared) and a date-time's empty value go as
// NULL and leave the record saying NULL
// (the item's bytes cleared); a value set keeps its mark. A memo given
// NULL and then marked by the host goes as NULL, its mark cleared.
TEST_F(TableWriteTest, TheRecordsMarksAfterAWriteSayWhatWasWritten) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".marks (id BIGINT AUTO_INCREMENT PRIMARY KEY, n INT NULL, t VARCHAR(20) NULL, "
                  L"w DATETIME NULL, note LONGTEXT NULL) ENGINE=InnoDB"));
  OpenTable(L"marks");
  CDateTime moment{};
  moment.m_wAnnee = 2024;
  moment.m_byMois = 2;
  moment.m_byJour = 29;
  moment.m_nMilliJour = 3723000;
  enum Date { kDateEmpty, kDateSet };
  struct Case {
    const char* label;
    bool modify;
    Date date;
    const wchar_t* row;  // the row on the server afterwards: n, t, w, note
  } const cases[] = {
      {"add, built anew", false, kDateEmpty, L"NULL|add 0|NULL|NULL"},
      {"add, from the shape", false, kDateSet, L"NULL|add 1|2024-02-29 01:02:03|NULL"},
      {"add, from the shape again", false, kDateEmpty, L"NULL|add 2|NULL|NULL"},
      {"modify, built anew", true, kDateEmpty, L"NULL|modify 3|NULL|NULL"},
      {"modify, from the shape", true, kDateSet, L"NULL|modify 4|2024-02-29 01:02:03|NULL"},
      {"modify, from the shape again", true, kDateEmpty, L"NULL|modify 5|NULL|NULL"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.modify) {
      ASSERT_EQ(Read(L"id", GV_PARSE_LAST), 1) << ErrorText();
    }
    CGVZBRecord* record = Record();
    // n: unmarked, its bytes left as a host may leave them.
    record->vSetItemValueDefined(Item(L"n"), false, 0);
    uint8_t* bytes = record->vpbyGetItemValue(Item(L"n"), 0);
    ASSERT_NE(bytes, nullptr);
    std::memset(bytes, 0x5A, 4);
    const std::wstring text = (c.modify ? L"modify " : L"add ") + std::to_wstring(n++);
    SetText(L"t", text.c_str());
    if (c.date == kDateSet) {
      CAny value;
      value.SetDATETIME(moment);
      Set(L"w", value);
    } else {
      record->vSetItemValueDefined(Item(L"w"), true, 0);
      uint8_t* date = record->vpbyGetItemValue(Item(L"w"), 0);
      ASSERT_NE(date, nullptr);
      std::memset(date, 0, 8);
    }
    // The memo given NULL, then marked present by the host.
    CAny null;
    null.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    ASSERT_EQ(Slot(ts::kTableSetBLOB, 0u, &null), 1) << ErrorText();
    record->vSetItemValueDefined(Item(L"note"), true, 0);
    ASSERT_EQ(c.modify ? Modify() : Add(), 1) << ErrorText();
    EXPECT_FALSE(record->vbItemValueDefined(Item(L"n"), 0));
    EXPECT_EQ(std::memcmp(bytes, "\0\0\0\0", 4), 0) << "an unmarked item's bytes are cleared";
    EXPECT_TRUE(record->vbItemValueDefined(Item(L"t"), 0));
    EXPECT_EQ(record->vbItemValueDefined(Item(L"w"), 0) != 0, c.date == kDateSet);
    EXPECT_FALSE(record->vbItemValueDefined(Item(L"note"), 0)) << "the memo's value is NULL";
    EXPECT_EQ(Query(L"SELECT IFNULL(n,'NULL'), t, IFNULL(w,'NULL'), IFNULL(note,'NULL') FROM marks "
                    L"ORDER BY id DESC LIMIT 1"),
              c.row);
  }
  EXPECT_EQ(Query(L"SELECT COUNT(*) FROM marks"), L"3");
}

// The server's zero date read into the record (a date-time item holds it
// as the empty date-time, 8 zero bytes, a DATE's text as eight zeros) goes
// back as it was read: a modification that leaves it, or sets it to the
// same value, sends nothing for it (a NOT NULL column's would be refused as
// NULL), one that changes it writes the new value, and a record added from
// the row or inserted again after its delete writes it as the zero date. A
// NULL the host gives is NULL. The record keeps saying what the row holds.
// A record the host fills whole before anything was read: its empty
// date-times are the host's NULL, not the server's zero date read.
TEST_F(TableWriteTest, AnEmptyDateTimeOfARecordFilledWholeIsNull) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".zf (id INT PRIMARY KEY, d DATETIME NULL, ts TIMESTAMP NULL DEFAULT NULL, n INT) ENGINE=InnoDB"));
  OpenTable(L"zf");
  CGVZBRecord* record = Record();
  std::vector<uint8_t> blank(record->nGetBlockLength(), 0);
  record->vSetValues(blank.data(), static_cast<uint32_t>(blank.size()));
  SetText(L"id", L"1");
  SetText(L"n", L"5");
  ASSERT_EQ(Add(), 1) << ErrorText();
  EXPECT_EQ(Query(L"SELECT CONCAT(IFNULL(d,'NULL'), '|', IFNULL(ts,'NULL')) FROM zf WHERE id = 1"), L"NULL|NULL");
}

TEST_F(TableWriteTest, TheServersZeroDateGoesBackAsItWasRead) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".zd (id INT PRIMARY KEY, d DATETIME NULL, ts TIMESTAMP NULL DEFAULT NULL, dd DATE NULL, "
                  L"nn DATETIME NOT NULL, n INT) ENGINE=InnoDB"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database +
                  L".zd SELECT seq, '0000-00-00 00:00:00', '0000-00-00 00:00:00', '0000-00-00', "
                  L"'0000-00-00 00:00:00', 0 FROM " + database + L".seq_1_to_8"));
  OpenTable(L"zd");
  const auto moment = [](int year, int month, int day, int32_t milliseconds) {
    CDateTime value{};
    value.m_wAnnee = static_cast<uint16_t>(year);
    value.m_byMois = static_cast<uint8_t>(month);
    value.m_byJour = static_cast<uint8_t>(day);
    value.m_nMilliJour = milliseconds;
    CAny any;
    any.SetDATETIME(value);
    return any;
  };
  // A DATE's item holds its eight digits (the zero date's eight zeros).
  const auto SetDate = [this](const wchar_t* item, const char* digits) {
    uint8_t* bytes = Record()->vpbyGetItemValue(Item(item), 0);
    ASSERT_NE(bytes, nullptr);
    std::memcpy(bytes, digits, 8);
    Record()->vSetItemValueDefined(Item(item), true, 0);
  };
  enum Write { kOtherItem, kTwice, kSameValue, kSameBytes, kChanged, kTimeOfDay, kNull, kAddedAsRead, kInsertedAgain };
  struct Case {
    const char* label;
    Write write;
    int row;             // the row on the server afterwards
    const wchar_t* was;  // its d, ts, dd, nn, n
    bool dPresent;       // the record's mark of d afterwards
  } const cases[] = {
      {"another item changed", kOtherItem, 1, L"0000-00-00 00:00:00|0000-00-00 00:00:00|0000-00-00|0000-00-00 00:00:00|5",
       true},
      {"another item changed twice", kTwice, 2, L"0000-00-00 00:00:00|0000-00-00 00:00:00|0000-00-00|0000-00-00 00:00:00|6",
       true},
      {"set to the same value", kSameValue, 3,
       L"0000-00-00 00:00:00|0000-00-00 00:00:00|0000-00-00|0000-00-00 00:00:00|5", true},
      {"its bytes written again", kSameBytes, 4,
       L"0000-00-00 00:00:00|0000-00-00 00:00:00|0000-00-00|0000-00-00 00:00:00|5", true},
      {"changed", kChanged, 5, L"2024-02-29 01:02:03|2024-02-29 01:02:03|2024-02-29|2024-02-29 01:02:03|5", true},
      {"a time of day on the zero date", kTimeOfDay, 6,
       L"0000-00-00 00:00:00|0000-00-00 00:00:00|0000-00-00|0000-00-00 10:00:00|5", true},
      {"made NULL by the host", kNull, 7, L"NULL|NULL|NULL|0000-00-00 00:00:00|5", false},
      {"added as read", kAddedAsRead, 100,
       L"0000-00-00 00:00:00|0000-00-00 00:00:00|0000-00-00|0000-00-00 00:00:00|5", true},
      {"deleted and written again", kInsertedAgain, 8,
       L"0000-00-00 00:00:00|0000-00-00 00:00:00|0000-00-00|0000-00-00 00:00:00|5", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const int id = c.write == kAddedAsRead ? 1 : c.row;
    ASSERT_EQ(Read(L"id", GV_PARSE_FIRST), 1) << ErrorText();
    for (int k = 1; k < id; ++k) ASSERT_EQ(Read(L"id", GV_PARSE_NEXT), 1) << ErrorText();
    ASSERT_EQ(Text(Get(L"id")), std::to_wstring(id));
    CGVZBRecord* record = Record();
    ASSERT_TRUE(record->vbItemValueDefined(Item(L"d"), 0)) << "the zero date-time is read as a value";
    EXPECT_EQ(Text(Get(L"dd")), L"00000000");
    SetText(L"n", L"5");
    // Every date-time item set to `value`, the date item to `date`.
    auto setAll = [&](const CAny& value, const char* date) {
      for (const wchar_t* item : {L"d", L"ts", L"nn"}) Set(item, value);
      SetDate(L"dd", date);
    };
    int result = 0;
    switch (c.write) {
      case kOtherItem:
        result = Modify();
        break;
      case kTwice:
        ASSERT_EQ(Modify(), 1) << ErrorText();
        SetText(L"n", L"6");
        result = Modify();
        break;
      case kSameValue:
        setAll(moment(0, 0, 0, 0), "00000000");
        result = Modify();
        break;
      case kSameBytes:
        for (const wchar_t* item : {L"d", L"ts", L"nn"}) {
          uint8_t* bytes = record->vpbyGetItemValue(Item(item), 0);
          ASSERT_NE(bytes, nullptr);
          std::memset(bytes, 0, 8);
          record->vSetItemValueDefined(Item(item), true, 0);
        }
        result = Modify();
        break;
      case kChanged:
        setAll(moment(2024, 2, 29, 3723000), "20240229");
        result = Modify();
        break;
      case kTimeOfDay:
        Set(L"nn", moment(0, 0, 0, 36000000));
        result = Modify();
        break;
      case kNull:
        for (const wchar_t* item : {L"d", L"ts", L"dd"}) SetText(item, nullptr);
        result = Modify();
        break;
      case kAddedAsRead:
        SetText(L"id", L"100");
        result = Add();
        break;
      case kInsertedAgain:
        ASSERT_EQ(Delete(), 1) << ErrorText();
        EXPECT_EQ(Query(L"SELECT COUNT(*) FROM zd WHERE id = 8"), L"0");
        result = Modify();
        break;
    }
    ASSERT_EQ(result, 1) << ErrorText();
    EXPECT_EQ(Query(L"SELECT IFNULL(d,'NULL'), IFNULL(ts,'NULL'), IFNULL(dd,'NULL'), CAST(nn AS CHAR), n FROM zd WHERE id = " +
                    std::to_wstring(c.row)),
              c.was);
    EXPECT_EQ(record->vbItemValueDefined(Item(L"d"), 0) != 0, c.dPresent);
    EXPECT_TRUE(record->vbItemValueDefined(Item(L"nn"), 0));
  }
  // Read again, every row's zero dates are what the server holds.
  ASSERT_EQ(Read(L"id", GV_PARSE_FIRST), 1) << ErrorText();
  EXPECT_TRUE(Record()->vbItemValueDefined(Item(L"d"), 0));
  EXPECT_EQ(Query(L"SELECT COUNT(*) FROM zd WHERE d IS NULL OR ts IS NULL OR dd IS NULL"), L"1");
}

// A key holding the zero date-time: the row read first along it (the zero
// date sorts first) is the one a modification and a delete reach.
TEST_F(TableWriteTest, ARowKeyedByTheZeroDateIsTheOneWritten) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".zk (d DATETIME NOT NULL PRIMARY KEY, v INT) ENGINE=InnoDB"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".zk VALUES ('0000-00-00 00:00:00', 1), ('2024-01-01 00:00:00', 2)"));
  OpenTable(L"zk");
  ASSERT_EQ(Read(L"d", GV_PARSE_FIRST), 1) << ErrorText();
  ASSERT_EQ(Text(Get(L"v")), L"1");
  SetText(L"v", L"7");
  ASSERT_EQ(Modify(), 1) << ErrorText();
  EXPECT_EQ(Query(L"SELECT CAST(d AS CHAR), v FROM zk ORDER BY d"), L"0000-00-00 00:00:00|7;2024-01-01 00:00:00|2");
  ASSERT_EQ(Read(L"d", GV_PARSE_FIRST), 1) << ErrorText();
  ASSERT_EQ(Delete(), 1) << ErrorText();
  EXPECT_EQ(Query(L"SELECT CAST(d AS CHAR), v FROM zk ORDER BY d"), L"2024-01-01 00:00:00|2");
}

// ---- Automatic identifiers the driver computes ----

// Columns the server computes (VIRTUAL, STORED, a TEXT among them) and an
// INVISIBLE one. A value the host sets in a computed column is refused on
// an add and on a modification, naming the item, in either SQL mode (the
// server drops it under a lenient one with a mere warning), and nothing is
// stored; the record read and written with the computed values as read
// (or set to the very value read) writes, and the server computes them
// again. The invisible column is written and read like any other.
TEST_F(TableWriteTest, AValueForAComputedColumnIsRefusedAndTheValueReadWrites) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".gen (id INT PRIMARY KEY, a INT, v INT AS (a * 2) VIRTUAL, "
                  L"s VARCHAR(20) AS (CONCAT('x', a)) PERSISTENT, m TEXT AS (REPEAT('m', a)) VIRTUAL, "
                  L"h INT INVISIBLE DEFAULT 7) ENGINE=InnoDB"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".gen (id, a) VALUES (1, 1), (2, 2)"));
  OpenTable(L"gen");
  const std::wstring all = L"SELECT id, a, v, s, m, h FROM gen ORDER BY id";
  const auto number = [](int n) {
    CAny value;
    value.SetI4(n);
    return value;
  };
  const auto text = [](const wchar_t* t) {
    CAny value;
    value.__SetType(KSTYPE_DSTRW, 0);
    value.m_clIntern.SetValue(t, -1);
    return value;
  };
  struct Case {
    const char* what;
    const wchar_t* item;
    bool memo;
    bool null;  // the value given: NULL (else `value`)
    CAny value;
  };
  const Case cases[] = {
      {"VIRTUAL", L"v", false, false, number(99)},
      {"VIRTUAL made NULL", L"v", false, true, CAny()},
      {"STORED", L"s", false, false, text(L"zz")},
      {"VIRTUAL TEXT", L"m", true, false, text(L"q")},
  };
  const wchar_t* modes[] = {L"SET SESSION sql_mode = ''", L"SET SESSION sql_mode = 'STRICT_ALL_TABLES'"};
  for (const wchar_t* mode : modes) {
    SCOPED_TRACE(AsciiLabel(mode));
    ASSERT_EQ(Read(L"id", GV_PARSE_FIRST), 1) << ErrorText();
    ASSERT_NE(TableSession(), nullptr);
    ASSERT_TRUE(TableSession()->bExecuteQueryNoResult(ContextError(), mode)) << ErrorText();
    const std::wstring before = Query(all);
    for (const bool add : {false, true}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (add ? " on an add" : " on a modification"));
        ASSERT_EQ(Read(L"id", GV_PARSE_FIRST), 1) << ErrorText();
        if (add) Set(L"id", number(3));
        Set(L"a", number(5));
        if (c.memo) {
          ASSERT_EQ(Slot(ts::kTableSetBLOB, 0u, &c.value), 1) << ErrorText();
        } else if (c.null) {
          SetText(c.item, nullptr);
        } else {
          Set(c.item, c.value);
        }
        EXPECT_EQ(add ? Add() : Modify(), 0);
        EXPECT_EQ(ContextError()->nGetUserErrorCode(), kUserErrorValueForGenerated) << ErrorText();
        EXPECT_STREQ(ContextError()->pszGetItemName(), c.item) << ErrorText();
        EXPECT_EQ(Query(all), before) << "nothing stored";
      }
    }
  }
  // Written back as read: a modification, another right after it (the
  // computed values still those first read), one with a computed value set
  // to the very value read, and an add from the record read.
  ASSERT_EQ(Read(L"id", GV_PARSE_FIRST), 1) << ErrorText();
  EXPECT_EQ(Text(Get(L"v")), L"2");
  EXPECT_EQ(Text(Get(L"h")), L"7") << "the invisible column is read";
  Set(L"a", number(5));
  ASSERT_EQ(Modify(), 1) << ErrorText();
  Set(L"a", number(6));
  ASSERT_EQ(Modify(), 1) << ErrorText();
  ASSERT_EQ(Read(L"id", GV_PARSE_LAST), 1) << ErrorText();
  Set(L"v", number(4));
  Set(L"a", number(8));
  ASSERT_EQ(Modify(), 1) << ErrorText();
  ASSERT_EQ(Read(L"id", GV_PARSE_FIRST), 1) << ErrorText();
  Set(L"id", number(3));
  Set(L"a", number(3));
  Set(L"h", number(9));
  ASSERT_EQ(Add(), 1) << ErrorText();
  Set(L"h", number(10));
  ASSERT_EQ(Modify(), 1) << ErrorText();
  EXPECT_EQ(Query(all), L"1|6|12|x6|mmmmmm|7;2|8|16|x8|mmmmmmmm|7;3|3|6|x3|mmm|10");
}

// After an add or a modification the record holds the values the server
// computed for the row (VIRTUAL and STORED, a TEXT among them), not those
// it held before the write: the record itself, a re-read, and a browse
// back onto the row; with a primary key and without any unique key (where
// a write finds its row by every column as read).
TEST_F(TableWriteTest, AWriteGivesTheRecordTheValuesTheServerComputed) {
  const struct {
    const wchar_t* name;
    const wchar_t* key;
  } tables[] = {{L"genkey", L" PRIMARY KEY"}, {L"genkeyless", L""}};
  const auto number = [](int n) {
    CAny value;
    value.SetI4(n);
    return value;
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(AsciiLabel(t.name));
    const std::wstring name = t.name;
    ASSERT_TRUE(Run(L"CREATE TABLE " + database + L"." + name + L" (id INT" + t.key +
                    L", a INT, v INT AS (a * 2) VIRTUAL, s VARCHAR(20) AS (CONCAT('x', a)) PERSISTENT, "
                    L"m TEXT AS (REPEAT('m', a)) VIRTUAL) ENGINE=InnoDB"));
    ASSERT_TRUE(Run(L"INSERT INTO " + database + L"." + name + L" (id, a) VALUES (1, 1), (2, 2)"));
    OpenTable(name);
    // The record's computed values, and the server's of row `id`.
    const auto holds = [&] {
      CAny memo;
      EXPECT_EQ(Slot(ts::kTableGetBLOB, 0u, &memo), 1) << ErrorText();
      return Text(Get(L"id")) + L"|" + Text(Get(L"v")) + L"|" + Text(Get(L"s")) + L"|" + Text(memo);
    };
    const auto stored = [&](int id) {
      return Query(L"SELECT id, v, s, m FROM " + name + L" WHERE id = " + std::to_wstring(id));
    };
    ASSERT_EQ(Read(L"id", GV_PARSE_FIRST), 1) << ErrorText();
    Set(L"a", number(5));
    ASSERT_EQ(Modify(), 1) << ErrorText();
    EXPECT_EQ(holds(), stored(1)) << "after the modification";
    eGV_LOCKTYPE granted;
    ASSERT_EQ(Slot(ts::kTableLit, 0L, static_cast<eGV_LOCKTYPE>(0), &granted), 1) << ErrorText();
    EXPECT_EQ(holds(), stored(1)) << "read again";
    ASSERT_EQ(Read(L"id", GV_PARSE_NEXT), 1) << ErrorText();
    ASSERT_EQ(Read(L"id", GV_PARSE_PREVIOUS), 1) << ErrorText();
    EXPECT_EQ(holds(), stored(1)) << "browsed back onto";
    // A second modification from the values read back.
    Set(L"a", number(3));
    ASSERT_EQ(Modify(), 1) << ErrorText();
    EXPECT_EQ(holds(), stored(1)) << "after the second modification";
    Set(L"id", number(3));
    Set(L"a", number(4));
    ASSERT_EQ(Add(), 1) << ErrorText();
    EXPECT_EQ(holds(), stored(3)) << "after the add";
    Set(L"a", number(6));
    ASSERT_EQ(Modify(), 1) << ErrorText();
    EXPECT_EQ(holds(), stored(3)) << "the added record modified";
    EXPECT_EQ(Query(L"SELECT COUNT(*) FROM " + name), L"3");
    // The next table is opened afresh.
    CallSlot<int>(table, ts::kTableFerme, static_cast<IGVContext*>(&context));
    EXPECT_EQ(CallSlot<int>(table, ts::kTableExternalRelease), 0);
    table = nullptr;
    description->nExternalRelease();
    description = nullptr;
    for (CGVZBRecord* record : held) ovhost::ReleaseRecord(record);
    held.clear();
  }
}

TEST_F(TableWriteTest, NewIdentifierIsTheLargestPlusOne) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database +
                  L".ids (id BIGINT AUTO_INCREMENT PRIMARY KEY, v INT) ENGINE=InnoDB AUTO_INCREMENT=1000"));
  OpenTable(L"ids");
  CAny v;
  v.SetI4(1);
  Set(L"v", v);
  ASSERT_EQ(Add(GV_WPF_NEW_AUTO_ID), 1) << ErrorText();
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".ids VALUES (41, 2)"));
  ASSERT_EQ(Add(GV_WPF_NEW_AUTO_ID), 1) << ErrorText();
  int64_t id = 0;
  EXPECT_EQ(Get(L"id").nGetINT_64(&id), 0);
  EXPECT_EQ(id, 42);
  EXPECT_EQ(Query(L"SELECT id FROM ids ORDER BY id"), L"1;41;42") << "an empty table starts at 1";
}

// Two sessions compute the same identifier: the other session's row,
// not yet committed, is invisible to the largest-plus-one read, so both
// write the same value in the unique column; the second writer is told of
// the duplicate (type 3) and its row is not written under another value.
TEST_F(TableWriteTest, TwoSessionsCollidingOnTheLargestPlusOneGetADuplicate) {
  ASSERT_TRUE(
      Run(L"CREATE TABLE " + database + L".ids (id BIGINT AUTO_INCREMENT PRIMARY KEY, v INT) ENGINE=InnoDB"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".ids VALUES (1, 1)"));
  OpenTable(L"ids");
  ASSERT_EQ(Read(L"id", GV_PARSE_FIRST), 1) << ErrorText();
  CGVConnectionDescription* session = TableSession();
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->bExecuteQueryNoResult(ContextError(), L"SET SESSION innodb_lock_wait_timeout=20"));
  ovhost::ConnectionDescription& otherHost = Describe(false);
  otherHost.defaultDatabase = database;
  CMySQLConnection& other = Connection(otherHost);
  ASSERT_TRUE(other.bOpen(&error)) << Dump();
  ServerRows(&other, "START TRANSACTION");
  ServerRows(&other, "INSERT INTO ids VALUES (2, 9)");
  // The other session commits once this session's INSERT waits for its row.
  std::thread committer([&other] {
    for (int i = 0; i < 400; ++i) {
      const auto waiting = ServerRows(
          &other, "SELECT COUNT(*) FROM information_schema.innodb_trx WHERE trx_state = 'LOCK WAIT'");
      if (!waiting.empty() && waiting[0][0] != "0") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ServerRows(&other, "COMMIT");
  });
  CAny v;
  v.SetI4(5);
  Set(L"v", v);
  const int added = Add(GV_WPF_NEW_AUTO_ID);
  committer.join();
  EXPECT_EQ(added, 0);
  EXPECT_EQ(ContextError()->eGetErrorType(), GV_ERRORTYPE_DUPLICATE) << ErrorText();
  EXPECT_STREQ(ContextError()->pszGetItemName(), L"id") << ErrorText();
  EXPECT_EQ(Query(L"SELECT id, v FROM ids ORDER BY id"), L"1|1;2|9");
  // Tried again, the identifier follows the committed row.
  ASSERT_EQ(Add(GV_WPF_NEW_AUTO_ID), 1) << ErrorText();
  EXPECT_EQ(Query(L"SELECT id, v FROM ids ORDER BY id"), L"1|1;2|9;3|5");
}

// ---- Creation and drop ----

class TableCreationTest : public TableWriteTest {
 protected:
  // The host's description of `definition`, then the table dropped: the
  // host creates it again from the description.
  void DescribeThenDrop(const std::wstring& definition) {
    ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".made " + definition));
    OpenTable(L"made");
    ASSERT_EQ(Slot(ts::kTableFerme), 1);
    ASSERT_TRUE(Run(L"DROP TABLE " + database + L".made"));
  }
  std::wstring Indexes() {
    return Query(L"SELECT CONCAT(IF(index_name LIKE 'OVIDX%', 'OVIDX', index_name), ':', non_unique, ':', "
                 L"column_name) FROM information_schema.statistics WHERE table_schema='" +
                 database + L"' AND table_name='made' ORDER BY index_name, seq_in_index");
  }
};

TEST_F(TableCreationTest, CreationMakesTheTableAndTheIndexesOfItsKeys) {
  DescribeThenDrop(L"(id BIGINT AUTO_INCREMENT PRIMARY KEY, grp INT, code VARCHAR(10) UNIQUE, INDEX (grp))");
  ASSERT_EQ(Slot(ts::kTableCreation, L""), 1) << ErrorText();
  // The unique item is made by its constraint, the item with duplicates by
  // a generated index.
  EXPECT_EQ(Indexes(), L"code:0:code;OVIDX:1:grp;PRIMARY:0:id");
  // Created with its drop first: the rows go.
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".made (grp, code) VALUES (1, 'x')"));
  ASSERT_EQ(Slot(ts::kTableCreation, L""), 1) << ErrorText();
  EXPECT_EQ(Query(L"SELECT COUNT(*) FROM made"), L"0");
}

// A table made from the description the driver read has the widths of the
// columns it was read from, whatever their character set: a copy of a copy
// is the same table.
TEST_F(TableCreationTest, CreationKeepsTheWidthsOfTheColumnsRead) {
  DescribeThenDrop(L"(id INT PRIMARY KEY, u VARCHAR(10) CHARACTER SET utf8mb4, m VARCHAR(7) CHARACTER SET utf8mb3, "
                   L"c CHAR(3) CHARACTER SET utf8mb4, l VARCHAR(12) CHARACTER SET latin1, b VARBINARY(6))");
  ASSERT_EQ(Slot(ts::kTableCreation, L""), 1) << ErrorText();
  EXPECT_EQ(Query(L"SELECT GROUP_CONCAT(column_name, ':', character_maximum_length ORDER BY ordinal_position) FROM "
                  L"information_schema.columns WHERE table_schema='" + database +
                  L"' AND table_name='made' AND column_name <> 'id'"),
            L"u:10,m:7,c:3,l:12,b:6");
}

// Created only when missing: an existing table is opened with its rows.
TEST_F(TableCreationTest, CreationIfMissingOpensAnExistingTable) {
  DescribeThenDrop(L"(id INT PRIMARY KEY, v VARCHAR(20))");
  ASSERT_EQ(Slot(ts::kTableCreationSiInexistant, static_cast<eGV_ACCESS>(0), L""), 1) << ErrorText();
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".made VALUES (1, 'kept')"));
  ASSERT_EQ(Slot(ts::kTableFerme), 1);
  ASSERT_EQ(Slot(ts::kTableCreationSiInexistant, static_cast<eGV_ACCESS>(0), L""), 1) << ErrorText();
  EXPECT_EQ(Query(L"SELECT v FROM made"), L"kept");
  ASSERT_EQ(Read(L"id", GV_PARSE_FIRST), 1) << ErrorText();
}

// A row too long for the server is made again with its long texts as
// LONGTEXT; the error of the first attempt is gone.
TEST_F(TableCreationTest, OverLongRowIsCorrected) {
  DescribeThenDrop(L"(id INT PRIMARY KEY, a VARCHAR(30000), b VARCHAR(30000), c VARCHAR(200)) CHARACTER SET latin1");
  ASSERT_TRUE(Run(L"ALTER DATABASE " + database + L" CHARACTER SET utf8mb4"));
  ASSERT_EQ(Slot(ts::kTableCreation, L""), 1) << ErrorText();
  EXPECT_EQ(ContextError()->eGetErrorType(), GV_ERRORTYPE_NONE) << ErrorText();
  EXPECT_EQ(Query(L"SELECT GROUP_CONCAT(column_name, ':', data_type ORDER BY ordinal_position) FROM "
                  L"information_schema.columns WHERE table_schema='" + database + L"' AND table_name='made'"),
            L"id:int,a:longtext,b:longtext,c:varchar");
}

// A drop succeeds when the table is gone afterwards, also when it was not
// there; a drop the server refuses (a lock another session holds) fails
// with the server's error.
TEST_F(TableCreationTest, DropSucceedsWhenTheTableIsGone) {
  DescribeThenDrop(L"(id INT PRIMARY KEY)");
  ASSERT_EQ(Slot(ts::kTableCreation, L""), 1) << ErrorText();
  ASSERT_EQ(Slot(kTableSupprimeFichier), 1) << ErrorText();
  EXPECT_EQ(Query(L"SELECT COUNT(*) FROM information_schema.tables WHERE table_schema='" + database +
                  L"' AND table_name='made'"),
            L"0");
  ASSERT_EQ(Slot(kTableSupprimeFichier), 1) << "a missing table counts as dropped: " << ErrorText();
  // Another session's open transaction holds the table: the DROP waits
  // for its metadata lock and fails.
  ASSERT_EQ(Slot(ts::kTableCreation, L""), 1) << ErrorText();
  int version = 0;
  ASSERT_EQ(Slot(ts::kTableVersion, &version), 1);
  CGVConnectionDescription* session = TableSession();
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->bExecuteQueryNoResult(ContextError(), L"SET SESSION lock_wait_timeout=1"));
  ASSERT_EQ(Execute(sqlConnection, L"SET SESSION autocommit=0"), 0);
  ASSERT_NE(Execute(sqlConnection, L"SELECT * FROM made"), -1);
  EXPECT_EQ(Slot(kTableSupprimeFichier), 0);
  EXPECT_NE(driver->pclGetError()->dwGetDataBaseErrorCode(), 0u) << AsciiLabel(driver->pclGetError()->StringDump().pszGet());
  ASSERT_EQ(Execute(sqlConnection, L"ROLLBACK"), 0);
  EXPECT_EQ(Query(L"SELECT COUNT(*) FROM information_schema.tables WHERE table_schema='" + database +
                  L"' AND table_name='made'"),
            L"1");
}

// The indexes of composite keys are made under their keys' names over their
// items in the key's order, unique when the key is.
TEST_F(TableCreationTest, CompositeKeysGetTheirIndexes) {
  struct Case {
    const wchar_t* definition;
    const wchar_t* indexes;
  } const cases[] = {
      {L"(id INT PRIMARY KEY, a INT, b VARCHAR(10), INDEX ab (a, b))", L"ab:1:a;ab:1:b;PRIMARY:0:id"},
      {L"(id INT PRIMARY KEY, a INT, b VARCHAR(10), UNIQUE KEY ba (b, a))", L"ba:0:b;ba:0:a;PRIMARY:0:id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AsciiLabel(c.definition));
    ASSERT_NO_FATAL_FAILURE(DescribeThenDrop(c.definition));
    ASSERT_EQ(Slot(ts::kTableCreation, L""), 1) << ErrorText();
    EXPECT_EQ(Indexes(), c.indexes);
    ASSERT_EQ(Slot(ts::kTableFerme), 1);
    EXPECT_EQ(CallSlot<int>(table, ts::kTableExternalRelease), 0);
    table = nullptr;
    description->nExternalRelease();
    description = nullptr;
    ASSERT_TRUE(Run(L"DROP TABLE " + database + L".made"));
  }
}

// A drop the server refuses for want of the DROP privilege fails with the
// server's error, and the table stays.
TEST_F(TableCreationTest, DropRefusedByAPrivilegeFails) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".made (id INT PRIMARY KEY)"));
  const std::wstring user = UniqueName(L"ov_nodrop_");
  ASSERT_TRUE(Run(L"CREATE USER '" + user + L"'@'localhost' IDENTIFIED BY 'Pw-nodrop-1'"));
  struct Finally {
    std::function<void()> run;
    ~Finally() { run(); }
  } dropUser{[this, user] { Run(L"DROP USER IF EXISTS '" + user + L"'@'localhost'"); }};
  ASSERT_TRUE(Run(L"GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, INDEX ON " + database + L".* TO '" + user +
                  L"'@'localhost'"));
  ovhost::ConnectionDescription& restricted = Describe(false);
  restricted.defaultDatabase = database;
  restricted.connectionName = L"Restricted";
  restricted.user = user;
  restricted.password = L"Pw-nodrop-1";
  ASSERT_NO_FATAL_FAILURE(OpenTable(L"made", &restricted));
  EXPECT_EQ(Slot(kTableSupprimeFichier), 0);
  EXPECT_EQ(driver->pclGetError()->dwGetDataBaseErrorCode(), 1142u)
      << AsciiLabel(driver->pclGetError()->StringDump().pszGet());
  EXPECT_EQ(Query(L"SELECT COUNT(*) FROM information_schema.tables WHERE table_schema='" + database +
                  L"' AND table_name='made'"),
            L"1");
}

}  // namespace
