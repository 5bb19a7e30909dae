// Records and their columns: every item type bound into the current row and
// read back through the host record (NULL included), names for SQL, the
// ORDER BY columns over the key configurations, copies between the rows,
// modification and NULL-equivalence, and the text dump.
#include <gtest/gtest.h>
#include <ovhost/ConnectionDescription.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "hostvalues/AnyTexts.h"
#include "mariadb/MySQLConnection.h"
#include "model/DriverValueFixture.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVColumnMemoRead.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVItemDescription.h"
#include "model/GVOwnItem.h"
#include "model/GVRecord.h"
#include "model/GVRecordMemo.h"
#include "model/GVRecordValue.h"
#include "model/GVZBRecord.h"
#include "runtime/TStringConcat.h"
#include "support/AsciiText.h"
#include "runtime/UserErrors.h"
#include "sql/ColumnNullValueExcluded.h"
#include "sql/GVUserSearch.h"
#include "support/AsciiText.h"
#include "support/TempFolder.h"

namespace {

struct ItemSpec {
  const wchar_t* name;
  int type;
  int size;
  unsigned short keyFlags = 0;
  bool notNull = false;
};

class RecordTest : public DriverValueTest {
 protected:
  void SetUp() override {
    DriverValueTest::SetUp();
    connection_ = new CMySQLConnection(L"record", &host_);
    connection_->AddRef();
  }
  void TearDown() override {
    for (CGVRecord* record : records_) record->nRelease();
    for (CGVDataSourceDescription* description : descriptions_) description->nRelease();
    connection_->nRelease();
    DriverValueTest::TearDown();
  }

  CGVDataSourceDescription* Describe(std::initializer_list<ItemSpec> items) {
    CGVDataSourceDescription* description = driver_->pclAllocDataSourceDescription(connection_, error);
    EXPECT_NE(description, nullptr);
    description->AddRef();
    descriptions_.push_back(description);
    int key = 0;
    for (const ItemSpec& spec : items) {
      EXPECT_TRUE(description->bAddItem(spec.name, L"T", spec.name, 1, spec.size, spec.type, -1,
                                        spec.keyFlags != 0 ? key++ : -1, spec.keyFlags, 0, 0));
      CGVItemDescription* added = description->pclGetItem(description->nGetNumItems() - 1);
      if (spec.notNull) added->SetNullable(false);
    }
    description->UpdateRecordSize();
    return description;
  }
  CGVRecord* Build(CGVDataSourceDescription* description, CGVDataSourceDescription* database = nullptr) {
    auto* record = new CGVRecord(error, nullptr);
    record->AddRef();
    records_.push_back(record);
    EXPECT_TRUE(record->bInitRecord(description, database != nullptr ? database : description, connection_))
        << Report();
    return record;
  }
  static std::vector<std::wstring> OrderNames(CGVRecord* record) {
    std::vector<std::wstring> names;
    for (int i = 0; i < record->nGetColumnOrderCount(); ++i) names.push_back(record->pclGetColumnOrderNoRef(i)->pszGetName());
    return names;
  }

  ovhost::ConnectionDescription host_;
  CMySQLConnection* connection_ = nullptr;
  std::vector<CGVRecord*> records_;
  std::vector<CGVDataSourceDescription*> descriptions_;
};

TEST_F(RecordTest, EveryItemTypeIsBoundIntoTheCurrentRowAndReadBack) {
  const struct {
    ItemSpec item;
    uint16_t hostType;
    const wchar_t* text;
  } cases[] = {
      {{L"i4", GV_IT_I4, 4}, KSTYPE_I4, L"-123456"},
      {{L"i8", GV_IT_I8, 8}, KSTYPE_I8, L"9000000000"},
      {{L"i2", GV_IT_I2, 2}, KSTYPE_I2, L"-32768"},
      {{L"u8", GV_IT_UI8, 8}, KSTYPE_UI8, L"18000000000000000000"},
      {{L"r8", GV_IT_R8, 8}, KSTYPE_R8, L"2.5"},
      {{L"text", GV_IT_TEXTE, 11}, KSTYPE_DSTRA, L"hello"},
      {{L"wide", GV_IT_UNICODE, 22}, KSTYPE_DSTRW, L"caf\u00E9 \U0001F600"},
      {{L"date", GV_IT_DATE8, 9}, KSTYPE_DATEA, L"20240229"},
      {{L"stamp", GV_IT_DATETIME, 8}, KSTYPE_DATETIME, L"20240229123456789"},
      {{L"flag", GV_IT_BOOLEEN, 1}, KSTYPE_BOOL, L"1"},
      {{L"memo", GV_IT_MEMOTEXTE, 8}, KSTYPE_DSTRA, L"a long text"},
  };
  CGVDataSourceDescription* description = Describe({});
  for (const auto& c : cases) {
    ASSERT_TRUE(description->bAddItem(c.item.name, L"T", c.item.name, 1, c.item.size, c.item.type, -1, -1, 0, 0, 0));
  }
  description->UpdateRecordSize();
  CGVRecord* record = Build(description);
  ASSERT_EQ(record->nGetColumnCount(), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    CGVColumn* column = record->pclGetColumnNoRef(static_cast<int>(i));
    std::string label = AsciiNarrow(cases[i].item.name);
    CAny value;
    Cast(value, cases[i].hostType, cases[i].text);
    ASSERT_TRUE(column->bSetValue(&value, 0)) << label << Report();
    CAny back;
    ASSERT_TRUE(column->bGetCurrentValue(&back, 0)) << label;
    EXPECT_FALSE(back.bIsNull()) << label;
    EXPECT_EQ(TextOf(back), cases[i].text) << label;
    EXPECT_TRUE(column->bValueDefined()) << label;
    // A memo set by the host is not "modified": only writes mark it.
    EXPECT_EQ(column->bValueModified(), column->bIsMemo() ? FALSE : TRUE) << label;
    // NULL: the item is marked NULL in the current row and reads as a NULL
    // of the item's host type.
    ASSERT_TRUE(column->bSetValueNULL()) << label;
    CAny null;
    ASSERT_TRUE(column->bGetCurrentValue(&null, 0)) << label;
    EXPECT_TRUE(null.bIsNull()) << label;
    EXPECT_FALSE(column->bValueDefined()) << label;
    if (!column->bIsMemo()) {
      EXPECT_FALSE(record->pclGetGVZBRecord()->bItemValueDefined(column->piGetItemNoRef(), 0)) << label;
      EXPECT_TRUE(column->pclGetGVValue()->bIsNull()) << label;
    }
  }
  // The memo's value is the current row's memo value of its slot.
  CGVColumn* memo = record->pclGetColumnNoRef(L"MEMO");
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->nGetMemoIndice(), 0);
  EXPECT_EQ(record->pclGetCurrentRecordValue()->pclGetTabMemoValue()->pclGetValueNoRef(0), memo->pclGetGVValue());
}

TEST_F(RecordTest, NamesAreQuotedForSqlAndTheSelectNameIsKept) {
  CGVDataSourceDescription* description = Describe({{L"we`ird", GV_IT_I4, 4}, {L"plain", GV_IT_I4, 4}});
  CGVRecord* record = Build(description);
  CGVColumn* weird = record->pclGetColumnNoRef(0);
  EXPECT_EQ(std::wstring(weird->pszGetFormatedName()), L"`we``ird`");
  EXPECT_EQ(std::wstring(weird->pszGetFormatedSelectName(0)), L"`we``ird`");
  // A query column: the alias table and the original name, built once.
  record->SetSource(TRUE, nullptr, L"q");
  CGVColumn* plain = record->pclGetColumnNoRef(1);
  plain->SetAliasNomTable(L"c", L"`c`");
  EXPECT_EQ(std::wstring(plain->pszGetFormatedSelectName(0)), L"`c`.`plain`");
  plain->SetAliasNomTable(L"d", L"`d`");
  EXPECT_EQ(std::wstring(plain->pszGetFormatedSelectName(0)), L"`c`.`plain`");
}

TEST_F(RecordTest, OrderByColumnsFollowTheKeys) {
  // An automatic identifier alone, whatever the other keys.
  CGVRecord* record = Build(Describe({{L"a", GV_IT_I4, 4, 0x4000, true},
                                      {L"id", GV_IT_IDAUTO, 8, 0x8000 | 0x4000, true},
                                      {L"b", GV_IT_I4, 4}}));
  EXPECT_EQ(OrderNames(record), (std::vector<std::wstring>{L"id"}));
  EXPECT_EQ(record->pclGetColumnIDAutoNoRef(), record->pclGetColumnNoRef(1));

  // A not-nullable unique key ends the list alone.
  record = Build(Describe({{L"n", GV_IT_I4, 4, 0x4000},
                           {L"u", GV_IT_I4, 4, 0x4000, true},
                           {L"d", GV_IT_I4, 4, 0x2000},
                           {L"x", GV_IT_I4, 4}}));
  EXPECT_EQ(OrderNames(record), (std::vector<std::wstring>{L"u"}));

  // Only nullable unique keys: them, then duplicates, then every non-key
  // non-memo column.
  record = Build(Describe({{L"x", GV_IT_I4, 4},
                           {L"m", GV_IT_MEMOTEXTE, 8},
                           {L"d", GV_IT_I4, 4, 0x2000},
                           {L"n", GV_IT_I4, 4, 0x4000},
                           {L"y", GV_IT_TEXTE, 11}}));
  EXPECT_EQ(OrderNames(record), (std::vector<std::wstring>{L"n", L"d", L"x", L"y"}));
}

TEST_F(RecordTest, RowsCopyBetweenCurrentAndOriginalAndModificationsShow) {
  CGVRecord* record = Build(Describe({{L"k", GV_IT_I4, 4, 0x4000, true}, {L"t", GV_IT_TEXTE, 11}}));
  CGVColumn* key = record->pclGetColumnNoRef(0);
  CGVColumn* text = record->pclGetColumnNoRef(1);
  CAny seven;
  seven.SetI4(7);
  ASSERT_TRUE(key->bSetValue(&seven, 0));
  EXPECT_FALSE(record->bRecordRead());
  ASSERT_TRUE(record->bCopyCurrentRecordToOriginalRecord());
  EXPECT_TRUE(record->bRecordRead());
  EXPECT_FALSE(key->bValueModified());
  EXPECT_TRUE(key->bOriginalValueDefined());
  CAny eight;
  eight.SetI4(8);
  ASSERT_TRUE(key->bSetValue(&eight, 0));
  EXPECT_TRUE(key->bValueModified());
  CAny original;
  ASSERT_TRUE(key->bGetOriginalValue(&original, 0));
  EXPECT_EQ(TextOf(original), L"7");
  EXPECT_FALSE(text->bOriginalValueDefined());
  // Restoring the original row through the copy keeps the column bound.
  ASSERT_TRUE(record->bCopyOriginalRecordToCurrentRecord());
  CAny back;
  ASSERT_TRUE(key->bGetCurrentValue(&back, 0));
  EXPECT_EQ(TextOf(back), L"7");
  EXPECT_EQ(record->pclGetUniqueKeyNotNullNoRef(), key);
  // The same value: a shorter text equals only when the rest is zero.
  CAny ab;
  Ansi(ab, "ab");
  ASSERT_TRUE(text->bSetValue(&ab, 0));
  CAny a;
  Ansi(a, "a");
  EXPECT_FALSE(text->bSameValue(&a, 0));
  EXPECT_TRUE(text->bSameValue(&a, 0x1000));
  EXPECT_TRUE(text->bSameValue(&ab, 0));
  record->SetDeleted();
  EXPECT_EQ(record->pclGetCurrentRecordValue()->eGetState(), GV_RECORDSTATE_DELETED);
}

// An original row left to a source is made by its routine, once, before
// either accessor answers (the block's reader as the whole row's); the
// row is marked read and takes the current row's state at once; a copy of
// the current row into the original forgets the source.
TEST_F(RecordTest, AnOriginalLeftToItsSourceIsMadeOnceBeforeAnyoneReadsIt) {
  CGVRecord* record = Build(Describe({{L"k", GV_IT_I4, 4, 0x4000, true}}));
  CGVColumn* key = record->pclGetColumnNoRef(0);
  struct SSource {
    CGVRecord* record;
    IGVItemDescription* item;
    int made;
  } source{record, key->piGetItemNoRef(), 0};
  // The routine writes 5 into the original row (as a statement writes the
  // row it read), reading it through the accessors itself.
  const CGVRecord::PFNMAKEORIGINAL make = [](void* argument) {
    auto* made = static_cast<SSource*>(argument);
    ++made->made;
    const int32_t five = 5;
    made->record->pclGetOriginalGVZBRecord()->SetItemValue(made->item, &five, sizeof five, 0);
    made->record->pclGetOriginalGVZBRecord()->SetItemValueDefined(made->item, true, 0);
  };
  CAny seven;
  seven.SetI4(7);
  ASSERT_TRUE(key->bSetValue(&seven, 0));
  record->pclGetCurrentRecordValue()->SetState(GV_RECORDSTATE_DELETED);
  for (const int reader : {0, 1, 2}) {
    SCOPED_TRACE(reader);
    source.made = 0;
    record->LeaveOriginalRecord(make, &source);
    EXPECT_TRUE(record->bRecordRead());
    EXPECT_EQ(record->pGetOriginalSource(), &source);
    EXPECT_EQ(source.made, 0);
    CAny original;
    if (reader == 0) {
      ASSERT_TRUE(key->bGetOriginalValue(&original, 0));
    } else if (reader == 1) {
      ASSERT_TRUE(record->pclGetOriginalRecordValue()->bGetItemValue(&original, key->piGetItemNoRef()));
    } else {
      // Back into the current row.
      ASSERT_TRUE(record->bCopyOriginalRecordToCurrentRecord());
      ASSERT_TRUE(key->bGetCurrentValue(&original, 0));
    }
    EXPECT_EQ(TextOf(original), L"5");
    EXPECT_EQ(record->pclGetOriginalRecordValue()->eGetState(), GV_RECORDSTATE_DELETED);
    EXPECT_EQ(source.made, 1);
    EXPECT_EQ(record->pGetOriginalSource(), nullptr);
    ASSERT_TRUE(key->bSetValue(&seven, 0));
  }
  // Written whole: the source is never asked.
  source.made = 0;
  record->LeaveOriginalRecord(make, &source);
  ASSERT_TRUE(record->bCopyCurrentRecordToOriginalRecord());
  CAny original;
  ASSERT_TRUE(key->bGetOriginalValue(&original, 0));
  EXPECT_EQ(TextOf(original), L"7");
  EXPECT_EQ(source.made, 0);
}

// An integer item that kept its original bytes and marks is told at once;
// whenever that answer is 1, comparing the original value read gives the
// same, and anything else (another type, a changed value, an item unmarked
// in either record) answers 0.
TEST_F(RecordTest, AnIntegerItemThatKeptItsOriginalValueIsToldAtOnce) {
  CGVRecord* record =
      Build(Describe({{L"i1", GV_IT_I1, 1}, {L"i2", GV_IT_I2, 2}, {L"i4", GV_IT_I4, 4}, {L"i8", GV_IT_I8, 8},
                      {L"u1", GV_IT_UI1, 1}, {L"u2", GV_IT_UI2, 2}, {L"u4", GV_IT_UI4, 4}, {L"u8", GV_IT_UI8, 8},
                      {L"id", GV_IT_IDAUTO, 8}, {L"id4", GV_IT_IDAUTO4, 4}, {L"r", GV_IT_R8, 8},
                      {L"t", GV_IT_TEXTE, 11}}));
  enum Change { kKept, kFirstByte, kLastByte, kUnmarkedNow, kUnmarkedBefore, kUnmarkedBoth };
  struct Case {
    const char* label;
    Change change;
  } const cases[] = {{"kept", kKept},
                     {"first byte changed", kFirstByte},
                     {"last byte changed", kLastByte},
                     {"unmarked now", kUnmarkedNow},
                     {"unmarked before", kUnmarkedBefore},
                     {"unmarked in both", kUnmarkedBoth}};
  CGVZBRecord* current = record->pclGetGVZBRecord();
  for (const Case& c : cases) {
    for (int i = 0; i < record->nGetColumnCount(); ++i) {
      CGVColumn* column = record->pclGetColumnNoRef(i);
      SCOPED_TRACE(std::string(c.label) + " " + AsciiLabel(column->pszGetName()));
      const bool integer = i < 10;
      CAny value;
      if (integer) {
        value.SetI4(0x41 + i);
      } else if (column->eGVGetItemType() == GV_IT_R8) {
        value.SetR8(2.5);
      } else {
        Ansi(value, "ab");
      }
      ASSERT_TRUE(column->bSetValue(&value, 0));
      if (c.change == kUnmarkedBefore || c.change == kUnmarkedBoth) {
        ASSERT_TRUE(column->bSetValueNULL());
      }
      ASSERT_TRUE(record->bCopyCurrentRecordToOriginalRecord());
      IGVItemDescription* item = column->piGetItemNoRef();
      uint8_t* bytes = current->pbyGetItemValue(item, 0);
      ASSERT_NE(bytes, nullptr);
      const int size = item->nGetTotalSize();
      switch (c.change) {
        case kFirstByte: bytes[0] ^= 1; break;
        case kLastByte: bytes[size - 1] ^= 0x80; break;
        case kUnmarkedNow:
        case kUnmarkedBoth: ASSERT_TRUE(column->bSetValueNULL()); break;
        case kUnmarkedBefore: ASSERT_TRUE(column->bSetValue(&value, 0)); break;
        case kKept: break;
      }
      const bool told = column->bKeepsIntegerOriginalValue() != 0;
      EXPECT_EQ(told, integer && c.change == kKept);
      CAny original;
      ASSERT_TRUE(column->bGetOriginalValue(&original, 0));
      if (told) {
        EXPECT_TRUE(column->bSameValue(&original, 0));
      }
    }
  }
}

// A date text compared with a column's equal date is the same whatever its
// value held before: an integer, a longer date. A search keeps its value in
// one host value from search to search, and its found state compares so.
TEST_F(RecordTest, ADateIsTheSameWhateverItsValueHeldBefore) {
  CGVRecord* record = Build(Describe({{L"d", GV_IT_DATE8, 9}, {L"n", GV_IT_I8, 8}}));
  CGVColumn* date = record->pclGetColumnNoRef(0);
  CGVColumn* number = record->pclGetColumnNoRef(1);
  CAny minusOne;
  minusOne.SetI8(-1);
  ASSERT_TRUE(number->bSetValue(&minusOne, 0));
  for (const char* text : {"2024", "202401", "20240131"}) {
    SCOPED_TRACE(text);
    CAny stored;
    stored.SetDATEA(text);
    ASSERT_TRUE(date->bSetValue(&stored, 0));
    EXPECT_TRUE(date->bSameValue(&stored, 0));
    CAny afterInteger;
    afterInteger.SetI8(-1);
    afterInteger = stored;
    EXPECT_TRUE(date->bSameValue(&afterInteger, 0));
    CAny afterLonger;
    afterLonger.SetDATEA("19991231");
    afterLonger = stored;
    EXPECT_TRUE(date->bSameValue(&afterLonger, 0));
    // A search on the integer, then on the date.
    CGVUserSearch search;
    search.SetUserSearch(number->piGetItemNoRef(), &minusOne, 0);
    EXPECT_TRUE(search.bGetZTrouve(record));
    search.SetUserSearch(date->piGetItemNoRef(), &stored, 0);
    EXPECT_TRUE(search.bGetZTrouve(record));
  }
}

TEST_F(RecordTest, DateColumnsTreatEmptyAndZeroAsNull) {
  CGVRecord* record =
      Build(Describe({{L"d", GV_IT_DATETIME, 8}, {L"n", GV_IT_I4, 4}, {L"s", GV_IT_DATE8, 9, 0, true}}));
  CGVColumn* date = record->pclGetColumnNoRef(0);
  CGVColumn* number = record->pclGetColumnNoRef(1);
  CAny empty;
  Text(empty, L"");
  EXPECT_TRUE(date->bNullOrEquivalent(&empty));
  EXPECT_FALSE(number->bNullOrEquivalent(&empty));
  CAny zero;
  zero.__SetType(KSTYPE_DATETIME, 0);   // the initial date-time: all bytes zero
  EXPECT_TRUE(date->bNullOrEquivalent(&zero));
  CAny day;
  Cast(day, KSTYPE_DATETIME, L"20240101000000000");
  EXPECT_FALSE(date->bNullOrEquivalent(&day));
}

TEST_F(RecordTest, TheDumpShowsTheFlagBytesAndEveryColumn) {
  CGVDataSourceDescription* description = Describe({});
  for (int i = 0; i < 10; ++i) {
    std::wstring name = L"c" + std::to_wstring(i);
    ASSERT_TRUE(description->bAddItem(name.c_str(), L"T", name.c_str(), 1, 4, GV_IT_I4, -1, -1, 0, 0, 0));
  }
  description->UpdateRecordSize();
  CGVRecord* record = Build(description);
  CAny five;
  five.SetI4(5);
  ASSERT_TRUE(record->pclGetColumnNoRef(0)->bSetValue(&five, 0));
  CXYStringConcat<wchar_t> text(256);
  record->CurrentRecordToString(&text);
  std::wstring dump(text.m_pszBuffer, text.m_nLength);
  EXPECT_NE(dump.find(L"<Record ID> : record values ("), std::wstring::npos) << AsciiNarrow(dump);
  EXPECT_NE(dump.find(L"<NullValuesFlags (0=NULL)> : 10000000 00000000"), std::wstring::npos)
      << AsciiNarrow(dump);
  EXPECT_NE(dump.find(L"<c0> = <5>"), std::wstring::npos) << AsciiNarrow(dump);
  EXPECT_NE(dump.find(L"<c9> = <NULL>"), std::wstring::npos) << AsciiNarrow(dump);
}

TEST_F(RecordTest, AnEmptyDescriptionIsRefused) {
  CGVDataSourceDescription* description = Describe({});
  auto* record = new CGVRecord(error, nullptr);
  record->AddRef();
  EXPECT_FALSE(record->bInitRecord(description, nullptr, connection_));
  EXPECT_EQ(UserError(), kUserErrorNoItem);
  record->nRelease();
}

TEST_F(RecordTest, NullSelectionFindsAColumnByItsOriginalNameIgnoringCase) {
  CGVRecord* record = Build(Describe({{L"Amount", GV_IT_I4, 4}}));
  CColumnNullValueExcluded set;
  set.bSetColumnValuesNullSelected(record->pclGetColumnNoRef(0), FALSE);
  EXPECT_FALSE(set.bColumnValuesNullSelected(L"AMOUNT"));
  EXPECT_TRUE(set.bColumnValuesNullSelected(L"other"));
}

// ---- The value checks over an item answered through its slots ----

// An item of a class derived from the driver's own: a column asks it through
// its slots, where it reads an item of exactly the driver's class from its
// fields. Both ways must come to the same answers and the same writes.
class CSlotAnsweredItem : public CGVItemDescription {};

struct CheckedItem {
  ItemSpec item;
  int typeOnDatabase;    // the imported item's type
  const wchar_t* value;  // set as a wide text (binary types: its bytes)
  const wchar_t* other;  // another value, for a memo's write
};

// Each item alone in a record of its own class and in a twin record of slot-
// answered items, through one state after another: NULL, a value, the value
// kept as the original, one byte changed and restored, NULL again, zero bytes
// marked present, then the corrections before a write. At every state both
// columns answer alike, both records hold the same bytes and flags, and the
// modification is what the record's general reads give.
TEST_F(RecordTest, ValueChecksAnswerAlikeForAnItemAskedThroughItsSlots) {
  const CheckedItem cases[] = {
      {{L"i4", GV_IT_I4, 4}, GV_IT_I4, L"-123456", nullptr},
      {{L"i8", GV_IT_I8, 8}, GV_IT_I8, L"9000000000", nullptr},
      {{L"u1", GV_IT_UI1, 1}, GV_IT_UI1, L"200", nullptr},
      {{L"i2", GV_IT_I2, 2}, GV_IT_I2, L"-1234", nullptr},
      {{L"r8", GV_IT_R8, 8}, GV_IT_R8, L"2.5", nullptr},
      {{L"money", GV_IT_MONETAIRE, 10}, GV_IT_MONETAIRE, L"12.5", nullptr},
      {{L"dec", GV_IT_DECIMAL, 16}, GV_IT_DECIMAL, L"123.45", nullptr},
      {{L"text", GV_IT_TEXTE, 11}, GV_IT_TEXTE, L"hello", nullptr},
      // Elements of each width the comparison of bytes takes apart.
      {{L"t3", GV_IT_TEXTE, 3}, GV_IT_TEXTE, L"ab", nullptr},
      {{L"t5", GV_IT_TEXTE, 5}, GV_IT_TEXTE, L"abcd", nullptr},
      {{L"t16", GV_IT_TEXTE, 16}, GV_IT_TEXTE, L"0123456789abcde", nullptr},
      {{L"t17", GV_IT_TEXTE, 17}, GV_IT_TEXTE, L"0123456789abcdef", nullptr},
      {{L"wide", GV_IT_UNICODE, 22}, GV_IT_UNICODE, L"caf\u00E9 \U0001F600", nullptr},
      {{L"bin", GV_IT_BINAIRE, 10}, GV_IT_BINAIRE, L"ab\u0001", nullptr},
      {{L"flag", GV_IT_BOOLEEN, 1}, GV_IT_BOOLEEN, L"1", nullptr},
      {{L"date8", GV_IT_DATE8, 9}, GV_IT_DATE8, L"20240229", nullptr},
      {{L"stamp", GV_IT_DATETIME, 8}, GV_IT_DATETIME, L"20240229123456789", nullptr},
      {{L"strict", GV_IT_DATETIME, 8, 0, true}, GV_IT_DATETIME, L"20240229123456789", nullptr},
      {{L"time", GV_IT_HEURE, 10}, GV_IT_HEURE, L"123456", nullptr},
      // Dates only on the database, and a time the database keeps as a
      // date-time (not a date).
      {{L"textdate", GV_IT_TEXTE, 20}, GV_IT_DATETIME, L"2024-02-29", nullptr},
      {{L"numdate", GV_IT_I4, 4}, GV_IT_DATE8, L"20240229", nullptr},
      {{L"timestamp", GV_IT_HEURE, 10}, GV_IT_DATETIME, L"123456", nullptr},
      {{L"memo", GV_IT_MEMOTEXTE, 8}, GV_IT_MEMOTEXTE, L"a long text", L"another text"},
      {{L"memowide", GV_IT_MEMOUNICODE, 8}, GV_IT_MEMOUNICODE, L"caf\u00E9", L"the\u00E9"},
      {{L"memobin", GV_IT_MEMOBINAIRE, 8}, GV_IT_MEMOBINAIRE, L"\u0001\u0002", L"\u0003"},
  };
  for (const CheckedItem& c : cases) {
    const std::string label = AsciiNarrow(c.item.name);
    const auto describe = [&](bool slots, int type) {
      CGVDataSourceDescription* description = Describe({});
      CGVItemDescription* item = slots ? new CSlotAnsweredItem() : new CGVItemDescription();
      item->AddRef();
      item->bInit(c.item.name, L"T", c.item.name, 1, c.item.size, type, 0, -1, 0, 0, 0, nullptr, nullptr);
      if (c.item.notNull) item->SetNullable(false);
      EXPECT_TRUE(description->_AddItem(item)) << label;
      item->nRelease();
      description->UpdateRecordSize();
      return description;
    };
    CGVRecord* records[2] = {Build(describe(false, c.item.type), describe(false, c.typeOnDatabase)),
                             Build(describe(true, c.item.type), describe(false, c.typeOnDatabase))};
    CGVColumn* columns[2] = {records[0]->pclGetColumnNoRef(0), records[1]->pclGetColumnNoRef(0)};
    ASSERT_NE(g_pclOwnItem(columns[0]->piGetItemNoRef()), nullptr) << label;
    ASSERT_EQ(g_pclOwnItem(columns[1]->piGetItemNoRef()), nullptr) << label;
    const bool memo = columns[0]->bIsMemo() != 0;
    const bool binary = c.item.type == GV_IT_BINAIRE || c.item.type == GV_IT_MEMOBINAIRE;
    const auto valueOf = [&](const wchar_t* text) {
      CAny value;
      if (binary) {
        Bin(value, AsciiNarrow(text));
      } else {
        Text(value, text);
      }
      return value;
    };
    const auto bytesOf = [](CGVRecord* record) {
      const CGVZBRecord* zb = record->pclGetGVZBRecord();
      const uint8_t* block = const_cast<CGVZBRecord*>(zb)->pbyGetNullValuesFlags();
      return std::vector<uint8_t>(block, block + zb->nGetBlockLength());
    };
    // The modification as the record's general reads give it.
    const auto generalModified = [](CGVRecord* record, CGVColumn* column) -> bool {
      IGVItemDescription* item = column->piGetItemNoRef();
      const CGVZBRecord* current = record->pclGetGVZBRecord();
      const CGVZBRecord* original = record->pclGetOriginalGVZBRecord();
      if (current->bItemValueDefined(item, 0) != original->bItemValueDefined(item, 0)) return true;
      const uint8_t* a = current->pbyGetItemValue(item, 0);
      const uint8_t* b = original->pbyGetItemValue(item, 0);
      return a != nullptr && b != nullptr &&
             std::memcmp(a, b, static_cast<size_t>(item->nGetTotalSize())) != 0;
    };
    const auto same = [&](const char* state) {
      const std::string where = label + ", " + state;
      BOOL answers[2][4] = {};
      for (int k = 0; k < 2; ++k) {
        answers[k][0] = columns[k]->bValueModified();
        answers[k][1] = columns[k]->bValueDefined();
        answers[k][2] = columns[k]->bNullOrEquivalent();
        answers[k][3] = columns[k]->bOriginalValueDefined();
        if (!memo) {
          EXPECT_EQ(answers[k][0] != 0, generalModified(records[k], columns[k])) << where << ", record " << k;
        }
      }
      for (int a = 0; a < 4; ++a) EXPECT_EQ(answers[0][a], answers[1][a]) << where << ", answer " << a;
      EXPECT_EQ(bytesOf(records[0]), bytesOf(records[1])) << where;
      CAny read[2];
      for (int k = 0; k < 2; ++k) ASSERT_TRUE(columns[k]->bGetCurrentValue(&read[k], 0)) << where;
      EXPECT_EQ(read[0].bIsNull(), read[1].bIsNull()) << where;
      if (!read[0].bIsNull() && !read[1].bIsNull()) {
        EXPECT_EQ(TextOf(read[0]), TextOf(read[1])) << where;
      }
    };
    const auto both = [&](const std::function<void(CGVRecord*, CGVColumn*)>& step) {
      for (int k = 0; k < 2; ++k) step(records[k], columns[k]);
    };
    const auto element = [](CGVRecord* record, CGVColumn* column) {
      return record->pclGetGVZBRecord()->pbyGetItemValue(column->piGetItemNoRef(), 0);
    };

    same("built");
    both([&](CGVRecord*, CGVColumn* column) { column->SyncItemValueDefined(nullptr); });
    same("built, flags followed");
    both([&](CGVRecord*, CGVColumn* column) {
      const CAny value = valueOf(c.value);
      EXPECT_TRUE(column->bSetValue(&value, 0)) << label << Report();
    });
    same("a value");
    both([&](CGVRecord* record, CGVColumn*) { EXPECT_TRUE(record->bCopyCurrentRecordToOriginalRecord()); });
    same("the value kept as the original");
    if (!memo) {
      EXPECT_FALSE(columns[0]->bValueModified()) << label;
      // One byte changed, then restored: the last byte of the element.
      const int last = columns[0]->piGetItemNoRef()->nGetItemSize() - 1;
      both([&](CGVRecord* record, CGVColumn* column) { element(record, column)[last] ^= 0x01; });
      same("the last byte changed");
      EXPECT_TRUE(columns[0]->bValueModified()) << label;
      both([&](CGVRecord* record, CGVColumn* column) { element(record, column)[last] ^= 0x01; });
      same("the last byte restored");
      both([&](CGVRecord* record, CGVColumn* column) { element(record, column)[0] ^= 0x80; });
      same("the first byte changed");
      both([&](CGVRecord* record, CGVColumn* column) { element(record, column)[0] ^= 0x80; });
      // Every byte of the element in turn.
      for (int at = 0; at <= last; ++at) {
        both([&](CGVRecord* record, CGVColumn* column) { element(record, column)[at] ^= 0x10; });
        same(("byte " + std::to_string(at) + " changed").c_str());
        EXPECT_TRUE(columns[0]->bValueModified()) << label << ", byte " << at;
        both([&](CGVRecord* record, CGVColumn* column) { element(record, column)[at] ^= 0x10; });
        EXPECT_FALSE(columns[0]->bValueModified()) << label << ", byte " << at;
      }
    } else {
      both([&](CGVRecord*, CGVColumn* column) {
        const CAny other = valueOf(c.other);
        EXPECT_TRUE(column->bSetValueToDB(&other, 0)) << label;
      });
      same("another value written");
      EXPECT_TRUE(columns[0]->bValueModified()) << label;
    }
    both([&](CGVRecord*, CGVColumn* column) { EXPECT_TRUE(column->bCheckAndCorrectZBRecordValues()); });
    same("a value corrected");
    if (memo) {
      // A memo marked present whose slot holds a stray byte: the check
      // writes its slot again.
      const int size = std::min(columns[0]->piGetItemNoRef()->nGetItemSize(), 8);
      for (int at = 0; at < size; ++at) {
        both([&](CGVRecord* record, CGVColumn* column) { element(record, column)[at] = 0x5A; });
        both([&](CGVRecord*, CGVColumn* column) { EXPECT_TRUE(column->bCheckAndCorrectZBRecordValues()); });
        same(("a stray slot byte " + std::to_string(at) + " corrected").c_str());
        EXPECT_EQ(element(records[0], columns[0])[at], 0) << label << ", slot byte " << at;
      }
    }
    both([&](CGVRecord*, CGVColumn* column) { column->SyncItemValueDefined(nullptr); });
    same("a value, flags followed");
    both([&](CGVRecord*, CGVColumn* column) { EXPECT_TRUE(column->bSetValueNULL()); });
    same("NULL");
    both([&](CGVRecord*, CGVColumn* column) { column->SyncItemValueDefined(nullptr); });
    same("NULL, flags followed");
    both([&](CGVRecord*, CGVColumn* column) { EXPECT_TRUE(column->bCheckAndCorrectZBRecordValues()); });
    same("NULL corrected");
    // Zero bytes marked present: a date's empty value.
    both([&](CGVRecord* record, CGVColumn* column) {
      record->pclGetGVZBRecord()->SetItemValueDefined(column->piGetItemNoRef(), true, 0);
      if (!memo) std::memset(element(record, column), 0, static_cast<size_t>(column->nGetItemSize()));
    });
    same("zero bytes present");
    both([&](CGVRecord*, CGVColumn* column) { column->SyncItemValueDefined(nullptr); });
    same("zero bytes, flags followed");
    both([&](CGVRecord* record, CGVColumn* column) {
      record->pclGetGVZBRecord()->SetItemValueDefined(column->piGetItemNoRef(), true, 0);
      EXPECT_TRUE(column->bCheckAndCorrectZBRecordValues());
    });
    same("zero bytes corrected");
    // The empty date-time is NULL; a number's zero is a value.
    if (c.item.type == GV_IT_DATETIME) {
      EXPECT_FALSE(columns[0]->bValueDefined()) << label;
    }
    if (c.item.type == GV_IT_I4 && c.typeOnDatabase == GV_IT_I4) {
      EXPECT_TRUE(columns[0]->bValueDefined()) << label;
    }
  }
}

// ---- A query's column of an item ----

// An item whose names the test changes behind the description's back, as an
// implementation of the interface other than the driver's may do.
class CRenamableItem : public CGVItemDescription {
 public:
  CRenamableItem(const wchar_t* name, const wchar_t* sourceName, const wchar_t* nameInSource)
      : name(name), sourceName(sourceName), nameInSource(nameInSource) {
    AddRef();
    bInit(L"", L"", L"", 1, 4, GV_IT_I4, -1, -1, 0, 0, 0, nullptr, nullptr);
    SetOffset(0);
  }
  std::wstring name;
  std::wstring sourceName;
  std::wstring nameInSource;
  const wchar_t* pszGetName() override { return name.c_str(); }
  const wchar_t* pszGetSourceName() override { return sourceName.c_str(); }
  const wchar_t* pszGetNameInSource() override { return nameInSource.c_str(); }
};

// A query's record finds an item's column by names (the walk); the answer
// it keeps per item must stay the walk's answer whatever changes between
// two lookups: an item renamed (the item looked for or a column's item, any
// of its three names), a column added, an item whose names change unseen.
// Each step changes the walk's answer for one item at least, so a kept
// answer that outlives it shows.
TEST_F(RecordTest, AQueryColumnFoundForAnItemIsAlwaysTheNameWalksAnswer) {
  // Columns: id, Name, calc (no source name), amount; all from table T.
  CGVDataSourceDescription* columns = Describe({{L"id", GV_IT_I4, 4},
                                                {L"Name", GV_IT_I4, 4},
                                                {L"calc", GV_IT_I4, 4},
                                                {L"amount", GV_IT_I4, 4}});
  columns->pclGetItem(1)->SetNameInSource(L"name");
  columns->pclGetItem(2)->SetSourceName(L"");
  CGVRecord* record = Build(columns);
  record->SetSource(TRUE, nullptr, L"q");

  // Items looked for, from another description: {name, source name, name in source}.
  struct Key {
    const wchar_t* name;
    const wchar_t* sourceName;
    const wchar_t* nameInSource;
    int expected;  // the column found before any change, -1 none
  };
  const Key keys[] = {
      {L"NAME", L"T", L"NAME", 1},        // same names but for their case
      {L"N\u00C2ME", L"T", L"N\u00C2ME", 1},  // and for an accent
      {L"CALC", L"T", L"CALC", 2},        // the column has no source name: by name
      {L"alias", L"T", L"amount", 3},     // another name, the same source: the candidate
      {L"Amount", L"", L"", 3},           // the item has no source: by name
      {L"missing", L"T", L"missing", -1},
  };
  CGVDataSourceDescription* other = driver_->pclAllocDataSourceDescription(connection_, error);
  ASSERT_NE(other, nullptr);
  other->AddRef();
  descriptions_.push_back(other);
  std::vector<IGVItemDescription*> lookedFor;
  for (const Key& key : keys) {
    ASSERT_TRUE(other->bAddItem(key.name, key.sourceName, key.nameInSource, 1, 4, GV_IT_I4, -1, -1, 0, 0, 0));
    lookedFor.push_back(other->pclGetItem(other->nGetNumItems() - 1));
  }
  for (int i = 0; i < 4; ++i) lookedFor.push_back(columns->pclGetItem(i));
  auto* unseen = new CRenamableItem(L"id", L"", L"");
  lookedFor.push_back(unseen);

  auto column = [&](int n) { return n < 0 ? nullptr : record->pclGetColumnNoRef(n); };
  for (size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_EQ(record->pclGetColumnNoRef(lookedFor[i]), column(keys[i].expected)) << i;
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(record->pclGetColumnNoRef(lookedFor[std::size(keys) + i]), column(i));
  EXPECT_EQ(record->pclGetColumnNoRef(unseen), column(0));

  // Every item twice (the second lookup finds what the first kept), each
  // against the walk.
  auto answers = [&](const char* step) {
    std::vector<CGVColumn*> found;
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t i = 0; i < lookedFor.size(); ++i) {
        CGVColumn* fast = record->pclGetColumnNoRef(lookedFor[i]);
        EXPECT_EQ(fast, record->pclFindColumnByNamesNoRef(lookedFor[i])) << step << ", item " << i;
        if (pass == 0) found.push_back(fast);
      }
    }
    return found;
  };

  // The columns the steps add, made beforehand: making an item counts as
  // a change of names, which would hide a column list change.
  CGVDataSourceDescription* added = Describe({{L"alias", GV_IT_I4, 4}});
  added->pclGetItem(0)->SetNameInSource(L"amount");
  auto* unseenColumn = new CRenamableItem(L"zzz", L"T", L"id");
  struct Step {
    const char* name;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"the item looked for gets another name in source",
       [&] { static_cast<CGVItemDescription*>(lookedFor[0])->SetNameInSource(L"id"); }},
      {"a column's item renamed", [&] { columns->pclGetItem(2)->bSetName(L"total"); }},
      {"a column's item gets another source name", [&] { columns->pclGetItem(3)->SetSourceName(L"U"); }},
      {"a column added", [&] { ASSERT_TRUE(record->bAddColumn(added->pclGetItem(0), nullptr)); }},
      {"the item looked for renamed unseen", [&] { unseen->name = L"amount"; }},
      // The first item (NAME, T, id) finds it as the last column of its
      // source names.
      {"a column whose item may be renamed unseen added",
       [&] { ASSERT_TRUE(record->bAddColumn(unseenColumn, nullptr)); }},
      {"that column's item renamed unseen", [&] { unseenColumn->nameInSource = L"other"; }},
  };
  std::vector<CGVColumn*> before = answers("before any change");
  for (const Step& step : steps) {
    step.change();
    std::vector<CGVColumn*> after = answers(step.name);
    EXPECT_NE(after, before) << step.name << " changes no answer: the step shows nothing";
    before = after;
  }
  unseenColumn->nRelease();
  unseen->nRelease();
}

// ---- Composite keys ----

// A record with a composite key over some of its items, given by their
// positions; the key's size grows with each component.
class CompositeKeyTest : public RecordTest {
 protected:
  CGVRecord* BuildWithKey(std::initializer_list<ItemSpec> items, const ItemSpec& key,
                          std::initializer_list<int> components) {
    CGVDataSourceDescription* description = Describe(items);
    EXPECT_TRUE(description->bAddItem(key.name, L"T", key.name, 1, key.size, GV_IT_BINAIRE, -1, -1, key.keyFlags, 0, 0));
    CGVItemDescription* keyItem = description->pclGetItem(description->nGetNumItems() - 1);
    keyItem->SetNullable(!key.notNull);
    for (int n : components) EXPECT_TRUE(description->_bAddItemComponent(keyItem, n));
    description->UpdateRecordSize();
    return Build(description);
  }
  static std::vector<unsigned char> Bytes(const CAny& value) {
    const void* data = nullptr;
    size_t size = 0;
    value.m_clIntern.nGetDataAdr(&data);
    value.m_clIntern.nGetUtilDataSize(&size);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
  }
};

// The key's value: each component's bytes in component order, a text cut
// before its terminator and zero-filled, a wide text as UTF-16LE units.
TEST_F(CompositeKeyTest, ValueJoinsTheComponentsAtTheirSizes) {
  CGVRecord* record = BuildWithKey({{L"n", GV_IT_I4, 4}, {L"t", GV_IT_TEXTE, 6}, {L"w", GV_IT_UNICODE, 8}},
                                   {L"k", 0, 0, GV_KEY_COMPOSED | GV_KEY_UNIQUE}, {0, 1, 2});
  CGVColumn* n = record->pclGetColumnNoRef(0);
  CGVColumn* t = record->pclGetColumnNoRef(1);
  CGVColumn* w = record->pclGetColumnNoRef(2);
  CGVColumn* key = record->pclGetColumnNoRef(3);
  ASSERT_TRUE(key->bIsComposedKey());
  ASSERT_NE(key->pclGetTabComponent(), nullptr);
  EXPECT_EQ(key->pclGetTabComponent()->nGetNbElement(), 3);
  EXPECT_EQ(key->nGetItemSize(), 15) << "4 + 5 text bytes + 3 UTF-16 units";
  EXPECT_FALSE(key->bValueDefined());

  CAny number;
  number.SetI4(0x01020304);
  ASSERT_TRUE(n->bSetValue(&number, 0));
  EXPECT_TRUE(key->bValueDefined()) << "one component with a value is enough";
  CAny text;
  Ansi(text, "abcde");
  ASSERT_TRUE(t->bSetValue(&text, 0));
  CAny wide;
  Text(wide, L"h\U0001F600");
  ASSERT_TRUE(w->bSetValue(&wide, 0));
  CAny value;
  ASSERT_TRUE(key->bGetCurrentValue(&value, 0));
  EXPECT_EQ(value.nGetTypeCode(), KSTYPE_BIN);
  const std::vector<unsigned char> full = {0x04, 0x03, 0x02, 0x01, 'a', 'b', 'c', 'd', 'e',
                                           'h', 0x00, 0x3D, 0xD8, 0x00, 0xDE};
  EXPECT_EQ(Bytes(value), full);

  // A shorter text is zero-filled, a NULL component gives zeros.
  Ansi(text, "ab");
  ASSERT_TRUE(t->bSetValue(&text, 0));
  ASSERT_TRUE(w->bSetValueNULL());
  ASSERT_TRUE(key->bGetCurrentValue(&value, 0));
  const std::vector<unsigned char> partial = {0x04, 0x03, 0x02, 0x01, 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(value), partial);
}

TEST_F(CompositeKeyTest, ModifiedWhenAnyComponentIs) {
  CGVRecord* record = BuildWithKey({{L"a", GV_IT_I4, 4}, {L"b", GV_IT_I4, 4}},
                                   {L"k", 0, 0, GV_KEY_COMPOSED | GV_KEY_UNIQUE}, {0, 1});
  CAny one;
  one.SetI4(1);
  ASSERT_TRUE(record->pclGetColumnNoRef(0)->bSetValue(&one, 0));
  ASSERT_TRUE(record->pclGetColumnNoRef(1)->bSetValue(&one, 0));
  ASSERT_TRUE(record->bCopyCurrentRecordToOriginalRecord());
  CGVColumn* key = record->pclGetColumnNoRef(2);
  EXPECT_FALSE(key->bValueModified());
  CAny two;
  two.SetI4(2);
  ASSERT_TRUE(record->pclGetColumnNoRef(1)->bSetValue(&two, 0));
  EXPECT_TRUE(key->bValueModified());
  EXPECT_TRUE(key->bCheckAndCorrectZBRecordValues()) << "nothing to correct on a composite key";
}

// Whether the first n columns of an ORDER BY list end with a complete
// composite unique key that cannot be NULL.
TEST_F(CompositeKeyTest, UniqueNotNullKeyCompletedByTheLastListedColumn) {
  // (A composite key cannot be NULL where none of its parts can.)
  CGVRecord* keyed = BuildWithKey({{L"a", GV_IT_I4, 4, 0, true}, {L"b", GV_IT_I4, 4, 0, true}, {L"c", GV_IT_I4, 4}},
                                  {L"k", 0, 0, GV_KEY_COMPOSED | GV_KEY_UNIQUE, true}, {0, 1});
  CGVColumn* a = keyed->pclGetColumnNoRef(0);
  CGVColumn* b = keyed->pclGetColumnNoRef(1);
  CGVColumn* c = keyed->pclGetColumnNoRef(2);
  CGVRefArray<CGVColumn> list(4);
  auto listOf = [&list](std::initializer_list<CGVColumn*> columns) {
    list.SupprimeTout();
    for (CGVColumn* column : columns) {
      column->AddRef();
      list.Ajoute(&column);
    }
    return &list;
  };
  const struct {
    const char* what;
    std::initializer_list<CGVColumn*> columns;
    int n;
    BOOL expected;
  } cases[] = {
      {"a b", {a, b}, 2, TRUE},
      {"b a", {b, a}, 2, TRUE},
      {"a b, one counted", {a, b}, 1, FALSE},
      {"a c: b missing", {a, c}, 2, FALSE},
      {"a b c: c ends it", {a, b, c}, 3, FALSE},
      {"a c b", {a, c, b}, 3, TRUE},
      {"a c b, two counted", {a, c, b}, 2, FALSE},
      {"n beyond the list", {a, b}, 3, FALSE},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(keyed->bComposedKeyUniqueNotNullAdded(listOf(k.columns), k.n, nullptr), k.expected) << k.what;
  }
  EXPECT_FALSE(keyed->bComposedKeyUniqueNotNullAdded(nullptr, 2, nullptr));

  // A key that may be NULL keeps its rows apart only where none of its
  // components is NULL: it counts once every component has a value, or
  // once every component's NULL values are excluded by the condition.
  CGVRecord* nullable = BuildWithKey({{L"a", GV_IT_I4, 4}, {L"b", GV_IT_I4, 4}},
                                     {L"k", 0, 0, GV_KEY_COMPOSED | GV_KEY_UNIQUE}, {0, 1});
  a = nullable->pclGetColumnNoRef(0);
  b = nullable->pclGetColumnNoRef(1);
  EXPECT_FALSE(nullable->bComposedKeyUniqueNotNullAdded(listOf({a, b}), 2, nullptr));
  CColumnNullValueExcluded excluded;
  EXPECT_FALSE(nullable->bComposedKeyUniqueNotNullAdded(listOf({a, b}), 2, &excluded));
  excluded.bSetColumnValuesNullSelected(b, FALSE);
  EXPECT_FALSE(nullable->bComposedKeyUniqueNotNullAdded(listOf({a, b}), 2, &excluded));
  excluded.bSetColumnValuesNullSelected(a, FALSE);
  EXPECT_TRUE(nullable->bComposedKeyUniqueNotNullAdded(listOf({a, b}), 2, &excluded));
  CAny one;
  one.SetI4(1);
  ASSERT_TRUE(a->bSetValue(&one, 0));
  EXPECT_FALSE(nullable->bComposedKeyUniqueNotNullAdded(listOf({a, b}), 2, nullptr));
  ASSERT_TRUE(b->bSetValue(&one, 0));
  EXPECT_TRUE(nullable->bComposedKeyUniqueNotNullAdded(listOf({a, b}), 2, nullptr));

  // Keys with duplicates are not unique keys.
  CGVRecord* duplicates = BuildWithKey({{L"a", GV_IT_I4, 4}, {L"b", GV_IT_I4, 4}},
                                       {L"k", 0, 0, GV_KEY_COMPOSED | GV_KEY_DUPLICATES, true}, {0, 1});
  EXPECT_FALSE(duplicates->bComposedKeyUniqueNotNullAdded(
      listOf({duplicates->pclGetColumnNoRef(0), duplicates->pclGetColumnNoRef(1)}), 2, nullptr));
  list.SupprimeTout();
}

// ---- Memo writes and the corrections after the host wrote a record ----

class MemoColumnTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    record = Build(Describe({{L"m", GV_IT_MEMOTEXTE, 8}, {L"strict", GV_IT_MEMOTEXTE, 8, 0, true},
                             {L"n", GV_IT_I4, 4}, {L"d", GV_IT_DATETIME, 8}}));
    memo = record->pclGetColumnNoRef(0);
    strict = record->pclGetColumnNoRef(1);
    number = record->pclGetColumnNoRef(2);
    date = record->pclGetColumnNoRef(3);
  }
  bool Present(CGVColumn* column) {
    return record->pclGetGVZBRecord()->bItemValueDefined(column->piGetItemNoRef(), 0) != 0;
  }
  std::wstring Current(CGVColumn* column) {
    CAny value;
    if (!column->bGetCurrentValue(&value, 0)) return L"<unreadable>";
    return value.bIsNull() ? L"<NULL>" : TextOf(value);
  }

  CGVRecord* record = nullptr;
  CGVColumn* memo = nullptr;
  CGVColumn* strict = nullptr;
  CGVColumn* number = nullptr;
  CGVColumn* date = nullptr;
};

TEST_F(MemoColumnTest, AWriteMarksTheMemoModifiedOnlyWhenItsValueChanges) {
  CAny empty, abc, xyz, null;
  Ansi(empty, "");
  Ansi(abc, "abc");
  Ansi(xyz, "xyz");
  MakeNull(null);

  // Nothing read yet: NULL over NULL stays unmodified; an empty text is a
  // value, stored over NULL as a change, whether the memo takes NULL or not.
  ASSERT_TRUE(memo->bSetValueToDB(&null, 0));
  EXPECT_FALSE(memo->bMemoModified());
  EXPECT_EQ(Current(memo), L"<NULL>");
  ASSERT_TRUE(memo->bSetValueToDB(&empty, 0));
  EXPECT_TRUE(memo->bMemoModified());
  EXPECT_EQ(Current(memo), L"");
  ASSERT_TRUE(strict->bSetValueNULL());
  ASSERT_TRUE(strict->bSetValueToDB(&empty, 0));
  EXPECT_TRUE(strict->bMemoModified());
  EXPECT_EQ(Current(strict), L"");

  // A value where there was none: modified, and the item is present.
  ASSERT_TRUE(memo->bSetValueToDB(&abc, 0));
  EXPECT_TRUE(memo->bMemoModified());
  EXPECT_TRUE(Present(memo));
  EXPECT_EQ(Current(memo), L"abc");

  // The row as read: the same value again is no change, another one is,
  // and a change stays a change even when the first value comes back.
  ASSERT_TRUE(record->bCopyCurrentRecordToOriginalRecord());
  memo->SetNotModified();
  ASSERT_TRUE(memo->bSetValueToDB(&abc, 0));
  EXPECT_FALSE(memo->bMemoModified());
  ASSERT_TRUE(memo->bSetValueToDB(&xyz, 0));
  EXPECT_TRUE(memo->bMemoModified());
  EXPECT_EQ(Current(memo), L"xyz");
  ASSERT_TRUE(memo->bSetValueToDB(&abc, 0));
  EXPECT_TRUE(memo->bMemoModified());
  EXPECT_EQ(Current(memo), L"abc");

  // NULL over a value that was read is a change.
  memo->SetNotModified();
  ASSERT_TRUE(memo->bSetValueToDB(&null, 0));
  EXPECT_TRUE(memo->bMemoModified());
  EXPECT_EQ(Current(memo), L"<NULL>");
}

// The two reads of a memo's value, which must answer alike: the general
// one and the statements' memo read (bReadMemo, which copies in place
// without the general read's calls).
struct SMemoReader {
  const char* label;
  BOOL (*read)(CGVColumn* column, CAny* value);
};
const SMemoReader kMemoReaders[] = {
    {"general read", [](CGVColumn* column, CAny* value) { return column->bGetCurrentValue(value, 0); }},
    {"memo read", [](CGVColumn* column, CAny* value) { return column->bReadMemo(value); }}};

// A memo's text read into a host value, whatever the value held before,
// ends as an assignment of the column's value makes it; the column's value
// and any value sharing the target's old text keep theirs. A text held by
// the target is written in place, so the column keeps its text to itself.
// The general read and the statements' memo read (bReadMemo, which copies
// in place without the general read's calls) answer alike. Both memos of
// text: the wide one and the ANSI one (a code page's, its bytes).
TEST_F(RecordTest, AMemoReadGivesTheValueAnAssignmentGivesWhateverItHeld) {
  const struct {
    const char* label;
    eGV_ITEMTYPE itemType;
    uint16_t textType;
  } kinds[] = {{"wide memo", GV_IT_MEMOUNICODE, KSTYPE_DSTRW}, {"ANSI memo", GV_IT_MEMOTEXTE, KSTYPE_DSTRA}};
  const std::wstring longText(3000, L'l');
  const std::wstring pair = L"pair \U0001F600 end";
  // A NULL value as a fill leaves it (the text read before kept, or an
  // empty text), or as the column sets it.
  enum Null { kValue, kNullSet, kNullKeepsText, kNullEmptyText };
  const struct {
    const char* label;
    const wchar_t* text;
    Null null;
    bool wideOnly;
  } sources[] = {{"one character", L"a", kValue, false},
                 {"a line", L"a note of some length for row 12", kValue, false},
                 {"long", longText.c_str(), kValue, false},
                 {"a pair", pair.c_str(), kValue, true},
                 {"letters of the code page", L"caf\u00e9 cr\u00e8me", kValue, false},
                 {"empty", L"", kValue, false},
                 {"NULL", L"", kNullSet, false},
                 {"NULL keeping a text", L"the row before", kNullKeepsText, false},
                 {"NULL keeping a long text", longText.c_str(), kNullKeepsText, false},
                 {"NULL with an empty text", L"the row before", kNullEmptyText, false}};
  enum Held { kNothing, kOwnRoomy, kOwnSmall, kShared, kNullText, kInteger, kColumnsOwn };
  const struct {
    const char* label;
    Held held;
  } targets[] = {{"nothing", kNothing},
                 {"own text with room", kOwnRoomy},
                 {"own short text", kOwnSmall},
                 {"text another value shares", kShared},
                 {"NULL text", kNullText},
                 {"integer", kInteger},
                 {"the column's own text", kColumnsOwn}};
  for (const auto& kind : kinds) {
    const bool wide = kind.textType == KSTYPE_DSTRW;
    CGVRecord* record = Build(Describe({{L"note", kind.itemType, 8}}));
    CGVColumn* memo = record->pclGetColumnNoRef(0);
    // A text of the memo's kind (an ANSI one takes each character as its
    // byte), its characters, its text's flags and where they lie.
    const auto put = [&](CAny& value, const std::wstring& text) {
      if (wide) {
        WideText(value, text.c_str());
        return;
      }
      std::string bytes;
      for (const wchar_t character : text) bytes += static_cast<char>(character);
      value.__SetType(KSTYPE_DSTRA, 0);
      if (!bytes.empty()) value.m_clIntern.SetValue(bytes.data(), static_cast<intptr_t>(bytes.size()));
    };
    const auto textOf = [&](const CAny& value) {
      if (wide) {
        const CXYString<wchar_t>* text = CAny_KSDSTRW::pString(&value.m_clIntern);
        return std::wstring(text->pszGet(), static_cast<size_t>(text->nGetLongueur()));
      }
      const CXYString<char>* text = CAny_KSDSTRA::pString(&value.m_clIntern);
      std::wstring characters;
      for (int i = 0; i < text->nGetLongueur(); ++i)
        characters += static_cast<wchar_t>(static_cast<unsigned char>(text->pszGet()[i]));
      return characters;
    };
    const auto flagsOf = [&](const CAny& value) {
      return wide ? CAny_KSDSTRW::pString(&value.m_clIntern)->dwGetFlags()
                  : CAny_KSDSTRA::pString(&value.m_clIntern)->dwGetFlags();
    };
    const auto placeOf = [&](const CAny& value) {
      return wide ? static_cast<const void*>(CAny_KSDSTRW::pString(&value.m_clIntern)->pszGet())
                  : static_cast<const void*>(CAny_KSDSTRA::pString(&value.m_clIntern)->pszGet());
    };
    const auto holdsText = [&](const CAny& value) {
      return (value.m_clIntern.m_wType & static_cast<uint16_t>(~KSTYPE_FLAGS)) == kind.textType;
    };
    for (const SMemoReader& reader : kMemoReaders) {
      for (const auto& source : sources) {
        if (source.wideOnly && !wide) continue;
        for (const auto& target : targets) {
          const std::string label = std::string(kind.label) + ": " + source.label + " into " + target.label +
                                    " by the " + reader.label;
          CAny set;
          put(set, source.text);
          ASSERT_TRUE(memo->bSetValueToDB(&set, 0)) << label;
          CAny* own = memo->pclGetGVValue()->pclGetValue();
          ASSERT_TRUE(holdsText(*own)) << label;
          if (source.null == kNullSet) {
            ASSERT_TRUE(memo->bSetValueNULL()) << label;
          }
          if (source.null == kNullEmptyText) {
            if (wide)
              g_EmptyWideText(CAny_KSDSTRW::pString(&own->m_clIntern));
            else
              g_EmptyAnsiText(CAny_KSDSTRA::pString(&own->m_clIntern));
          }
          if (source.null == kNullKeepsText || source.null == kNullEmptyText)
            own->m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
          const CAny before = *own;
          CAny expected;
          ASSERT_TRUE(memo->pclGetGVValue()->bGetValue(&expected)) << label;

          CAny read, sharer;
          switch (target.held) {
            case kNothing:
              break;
            case kOwnRoomy:
              // Flags of its own, which the read replaces.
              put(read, std::wstring(4000, L'r'));
              if (wide)
                CAny_KSDSTRW::pString(&read.m_clIntern)->__SetFlags(1);
              else
                CAny_KSDSTRA::pString(&read.m_clIntern)->__SetFlags(1);
              break;
            case kOwnSmall:
              put(read, L"s");
              break;
            case kShared:
              put(read, L"shared text");
              sharer = read;
              break;
            case kNullText:
              put(read, L"was");
              MakeNull(read);
              break;
            case kInteger:
              read.SetI4(5);
              break;
            case kColumnsOwn:
              read = *own;
              break;
          }
          ASSERT_TRUE(reader.read(memo, &read)) << label;
          ASSERT_EQ(read.m_clIntern.m_wType, expected.m_clIntern.m_wType) << label;
          if (holdsText(expected)) {
            EXPECT_EQ(textOf(read), textOf(expected)) << label;
            EXPECT_EQ(flagsOf(read), flagsOf(expected)) << label;
          } else {
            EXPECT_EQ(TextOf(read), TextOf(expected)) << label;
          }
          // Nothing else changed.
          EXPECT_EQ(own->m_clIntern.m_wType, before.m_clIntern.m_wType) << label;
          if (holdsText(before)) {
            EXPECT_EQ(textOf(*own), textOf(before)) << label;
          }
          if (target.held == kShared) {
            EXPECT_EQ(textOf(sharer), L"shared text") << label;
          }
          // A text the target held alone is written in place: the column's
          // text is not shared with the host's value.
          if (target.held == kOwnRoomy && source.null == kValue && source.text[0] != 0) {
            EXPECT_NE(placeOf(read), placeOf(*own)) << label;
          }
        }
      }
    }
  }
}

// A file attached to the memo is loaded by either read before the value is
// given, whatever text the NULL value kept from before and whatever the
// target holds.
TEST_F(RecordTest, AnAttachedFileIsLoadedByEitherMemoReadFirst) {
  CGVColumn* memo = Build(Describe({{L"note", GV_IT_MEMOUNICODE, 8}}))->pclGetColumnNoRef(0);
  CTempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  {
    std::FILE* file = std::fopen(folder.File("memo.txt").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("from the file", file);
    std::fclose(file);
  }
  const std::wstring path = folder.WideFile("memo.txt");
  const struct {
    const char* label;
    const wchar_t* kept;  // the text the NULL value keeps; null: the empty one attaching leaves
  } sources[] = {{"an empty NULL", nullptr}, {"a NULL keeping a text", L"the text read before"}};
  const struct {
    const char* label;
    const wchar_t* held;  // null: nothing
  } targets[] = {{"nothing", nullptr}, {"own text with room", L"a text of the host's, long enough for the file's"}};
  for (const SMemoReader& reader : kMemoReaders) {
    for (const auto& source : sources) {
      for (const auto& target : targets) {
        const std::string label =
            std::string(source.label) + " into " + target.label + " by the " + reader.label;
        CAny before;
        WideText(before, L"the text read before");
        ASSERT_TRUE(memo->bSetValueToDB(&before, 0)) << label;
        ASSERT_TRUE(memo->bZAttacheMemo(path.c_str())) << label;
        CAny* own = memo->pclGetGVValue()->pclGetValue();
        if (source.kept != nullptr) {
          WideText(*own, source.kept);
          MakeNull(*own);
        }
        CAny read;
        if (target.held != nullptr) WideText(read, target.held);
        ASSERT_TRUE(reader.read(memo, &read)) << label;
        EXPECT_FALSE(read.bIsNull()) << label;
        EXPECT_EQ(TextOf(read), L"from the file") << label;
      }
    }
  }
}

TEST_F(MemoColumnTest, AWriteForgetsTheAttachedFile) {
  ASSERT_TRUE(memo->bZAttacheMemo(L"/nonexistent/folder/memo.txt"));
  EXPECT_TRUE(memo->bValueDefined()) << "an attached file is a value";
  EXPECT_EQ(Current(memo), L"<unreadable>") << "the file is read at the first read";
  ASSERT_TRUE(memo->bZAttacheMemo(L"/nonexistent/folder/memo.txt"));
  CAny xyz;
  Ansi(xyz, "xyz");
  ASSERT_TRUE(memo->bSetValueToDB(&xyz, 0));
  EXPECT_EQ(Current(memo), L"xyz") << "the file is no longer read";
}

TEST_F(MemoColumnTest, CorrectionsAfterTheHostWroteTheRecord) {
  // A memo the host marked present stays present; one it left NULL is
  // written as NULL.
  CAny abc;
  Ansi(abc, "abc");
  ASSERT_TRUE(memo->bSetValue(&abc, 0));
  ASSERT_TRUE(memo->bCheckAndCorrectZBRecordValues());
  EXPECT_TRUE(Present(memo));
  EXPECT_EQ(Current(memo), L"abc");
  EXPECT_FALSE(Present(strict));
  ASSERT_TRUE(strict->bCheckAndCorrectZBRecordValues());
  EXPECT_EQ(Current(strict), L"<NULL>");
  EXPECT_FALSE(strict->bMemoModified());

  // Bytes the host left in an item it marked NULL are zeroed.
  number->_SetItemValueDefinedInZBRecord(FALSE, 0);
  unsigned char* bytes = number->pGetValuePtr(static_cast<CGVRecord*>(nullptr));
  ASSERT_NE(bytes, nullptr);
  const int32_t written = 5;
  std::memcpy(bytes, &written, sizeof written);
  ASSERT_TRUE(number->bCheckAndCorrectZBRecordValues());
  int32_t left = -1;
  std::memcpy(&left, bytes, sizeof left);
  EXPECT_EQ(left, 0);
  EXPECT_TRUE(number->pclGetGVValue()->bIsNull());
  EXPECT_FALSE(Present(number));

  // A present item with a value: its value is no longer NULL.
  CAny five;
  five.SetI4(5);
  ASSERT_TRUE(number->bSetValue(&five, 0));
  number->pclGetGVValue()->pclGetValue()->m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  ASSERT_TRUE(number->bCheckAndCorrectZBRecordValues());
  EXPECT_FALSE(number->pclGetGVValue()->bIsNull());
  EXPECT_TRUE(Present(number));
  EXPECT_EQ(Current(number), L"5");

  // The all-zero date-time the host left in a present date item is NULL.
  CAny zero;
  zero.__SetType(KSTYPE_DATETIME, 0);
  ASSERT_TRUE(date->bSetValue(&zero, 0));
  ASSERT_TRUE(Present(date));
  ASSERT_TRUE(date->bCheckAndCorrectZBRecordValues());
  EXPECT_FALSE(Present(date));
}

}  // namespace
