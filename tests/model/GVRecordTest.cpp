// Records and their columns: every item type bound into the current row and
// read back through the host record (NULL included), names for SQL, the
// ORDER BY columns over the key configurations, copies between the rows,
// modification and NULL-equivalence, and the text dump.
#include <gtest/gtest.h>
#include <ovhost/ConnectionDescription.h>

#include <string>
#include <vector>

#include "mariadb/MySQLConnection.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVItemDescription.h"
#include "model/GVRecord.h"
#include "model/GVRecordMemo.h"
#include "model/GVRecordValue.h"
#include "model/GVZBRecord.h"
#include "model/DriverValueFixture.h"
#include "runtime/TStringConcat.h"
#include "sql/ColumnNullValueExcluded.h"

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
    std::string label = Narrow(cases[i].item.name);
    CAny value;
    Cast(value, cases[i].hostType, cases[i].text);
    ASSERT_TRUE(column->bSetValue(&value, 0)) << label << Report();
    CAny back;
    ASSERT_TRUE(column->bGetCurrentValue(&back, 0)) << label;
    EXPECT_FALSE(back.bIsNull()) << label;
    EXPECT_EQ(TextOf(back), TextOf(value)) << label;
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
  EXPECT_NE(dump.find(L"<Record ID> : record values ("), std::wstring::npos) << Narrow(dump);
  EXPECT_NE(dump.find(L"<NullValuesFlags (0=NULL)> : 10000000 00000000"), std::wstring::npos) << Narrow(dump);
  EXPECT_NE(dump.find(L"<c0> = <5>"), std::wstring::npos) << Narrow(dump);
  EXPECT_NE(dump.find(L"<c9> = <NULL>"), std::wstring::npos) << Narrow(dump);
}

TEST_F(RecordTest, AnEmptyDescriptionIsRefused) {
  CGVDataSourceDescription* description = Describe({});
  auto* record = new CGVRecord(error, nullptr);
  record->AddRef();
  EXPECT_FALSE(record->bInitRecord(description, nullptr, connection_));
  EXPECT_EQ(UserError(), 1u);
  record->nRelease();
}

TEST_F(RecordTest, NullSelectionFindsAColumnByItsOriginalNameIgnoringCase) {
  CGVRecord* record = Build(Describe({{L"Amount", GV_IT_I4, 4}}));
  CColumnNullValueExcluded set;
  set.bSetColumnValuesNullSelected(record->pclGetColumnNoRef(0), FALSE);
  EXPECT_FALSE(set.bColumnValuesNullSelected(L"AMOUNT"));
  EXPECT_TRUE(set.bColumnValuesNullSelected(L"other"));
}

}  // namespace
