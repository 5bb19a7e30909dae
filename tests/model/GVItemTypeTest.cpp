// Item types: one table over every type number (name, host type, class
// predicates, framework SQL text), the two type maps and their asymmetry,
// the digit rule and the byte counts of decimals against their formula,
// and the SQL type map's entries and replacement.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hostvalues/AnyTypes.h"
#include "model/GVItemType.h"
#include "model/GVMapConvertType.h"

namespace {

// Class letters: N numeric, M memo, T text memo, B binary memo, A ANSI text,
// U Unicode text, L literal.
struct ItemTypeRow {
  int type;
  const wchar_t* name;
  // Expected result of ConverteItemToKSType. Several rows may share a value: 2, 15 and 21 all give
  // 19, so the item type can't be recovered from it.
  uint16_t hostType;
  // An empty string means that each class predicate the test calls must answer false.
  const char* classes;
  const wchar_t* sql;  // null: no entry
  // Expected bIsFormat(): 1 exactly in the rows whose SQL text has a %d to fill in, 0 in the
  // others.
  int format;
};

// The rows run from 0 to 33 without a gap. Number 8 has no type but keeps its row, so that its
// "unknown" answers are checked too. Names don't settle the classes: 16 has MEMO in its name, yet
// belongs to no memo class.
const ItemTypeRow kRows[] = {
    {0, L"GV_IT_EMPTY", 0, "", nullptr, 0},
    {1, L"GV_IT_IDAUTO", 9, "N", L"NUMERIC(19,0)", 0},
    {2, L"GV_IT_TEXTE", 19, "AL", L"VARCHAR(%d)", 1},
    {3, L"GV_IT_I2", 7, "N", L"SMALLINT", 0},
    {4, L"GV_IT_I1", 6, "N", L"SMALLINT", 0},
    {5, L"GV_IT_I4", 8, "N", L"INTEGER", 0},
    {6, L"GV_IT_R4", 11, "N", L"REAL", 0},
    {7, L"GV_IT_R8", 12, "N", L"FLOAT", 0},
    {8, L"Type inconnu", 0, "", nullptr, 0},
    {9, L"GV_IT_UI2", 3, "N", L"SMALLINT", 0},
    {10, L"GV_IT_DATE6", 128, "", L"DATE", 0},
    {11, L"GV_IT_HEURE", 129, "", L"TIME", 0},
    {12, L"GV_IT_UI1", 2, "N", L"SMALLINT", 0},
    {13, L"GV_IT_REELTURBO", 12, "N", L"FLOAT", 0},
    {14, L"GV_IT_DATE8", 128, "", L"DATE", 0},
    {15, L"GV_IT_MEMOTEXTE", 19, "MTA", L"TEXT", 0},
    {16, L"GV_IT_MEMOBINAIRE4", 28, "", nullptr, 0},
    {17, L"GV_IT_MONETAIRE", 10, "N", L"NUMERIC(24,6)", 0},
    {18, L"GV_IT_MEMOBINAIRE", 28, "MB", nullptr, 0},
    {19, L"GV_IT_I8", 9, "N", L"NUMERIC(19,0)", 0},
    {20, L"GV_IT_UI8", 5, "N", L"NUMERIC(20,0)", 0},
    {21, L"GV_IT_IMAGE", 19, "", L"CHARACTER(%d)", 1},
    {22, L"GV_IT_UI4", 4, "N", L"INTEGER", 0},
    {23, L"GV_IT_BINAIRE", 28, "", L"VARBINARY(%d)", 1},
    {24, L"GV_IT_DATETIME", 26, "", L"TIMESTAMP", 0},
    {25, L"GV_IT_TIMELENGHT", 27, "N", L"NUMERIC(19,0)", 0},
    {26, L"GV_IT_CHAR", 17, "", L"CHARACTER", 0},
    {27, L"GV_IT_BOOLEEN", 1, "N", L"SMALLINT", 0},
    {28, L"GV_IT_IDAUTO4", 8, "N", L"INTEGER", 0},
    {29, L"GV_IT_UNICODE", 16, "U", L"NVARCHAR(%d)", 1},
    {30, L"GV_IT_MEMOUNICODE", 16, "MTU", L"NTEXT", 0},
    {31, L"GV_IT_DECIMAL", 13, "N", L"NUMERIC(%d,%d)", 1},
    {32, L"GV_IT_ENUMERATION", 135, "", L"INTEGER", 0},
    {33, L"GV_IT_COMBINAISON", 136, "", L"VARBINARY(%d)", 1},
};

bool Has(const char* classes, char c) { return std::string(classes).find(c) != std::string::npos; }

TEST(GVItemTypeTest, EveryTypeNumberAnswersItsRow) {
  CGVMapConvertType map;
  map._Init();
  // The 34 rows less the four with a null sql (0, 8, 16 and 18). Adding or dropping an SQL text in
  // the table changes this count as well.
  EXPECT_EQ(map.dwGetNumElement(), 30u);
  for (const ItemTypeRow& row : kRows) {
    SCOPED_TRACE(row.type);
    EXPECT_STREQ(g_pszGetGVItemTypeName(row.type), row.name);
    EXPECT_EQ(ConverteItemToKSType(row.type, 123), row.hostType);
    // Comparing with Has checks both directions, so a predicate that wrongly answers true fails
    // just like one that wrongly answers false.
    EXPECT_EQ(g_bIsNumericalType(row.type), Has(row.classes, 'N'));
    EXPECT_EQ(g_bIsMemoType(row.type), Has(row.classes, 'M'));
    EXPECT_EQ(g_bIsMemoTextType(row.type), Has(row.classes, 'T'));
    EXPECT_EQ(g_bIsMemoBinaryType(row.type), Has(row.classes, 'B'));
    EXPECT_EQ(bIsTextAnsi(row.type), Has(row.classes, 'A'));
    EXPECT_EQ(bIsTextUnicode(row.type), Has(row.classes, 'U'));
    EXPECT_EQ(bIsTextAW(row.type), Has(row.classes, 'A') || Has(row.classes, 'U'));
    CGVTypeInfo* entry = map.pclGetEntry(static_cast<eGV_ITEMTYPE>(row.type));
    if (row.sql == nullptr) {
      EXPECT_EQ(entry, nullptr);
    } else {
      // ASSERT rather than EXPECT, because the next lines dereference the entry. A failure here
      // leaves the test, so the later rows are not checked in that run.
      ASSERT_NE(entry, nullptr);
      EXPECT_STREQ(entry->pszGetText(), row.sql);
      EXPECT_EQ(entry->bIsFormat(), row.format);
      // The map's own reference is the only one: pclGetEntry hands out a borrowed pointer without
      // counting it. A caller that needs the entry to outlive its place in the map must call
      // AddRef itself.
      EXPECT_EQ(entry->nGetRefCount(), 1);
    }
  }
}

TEST(GVItemTypeTest, NumbersOutsideTheTableAreUnknown) {
  // The nearest numbers on either side of the table, -1 and 34, then distant ones up to the
  // largest int.
  for (int type : {-1, 34, 1000, 0x7fffffff}) {
    SCOPED_TRACE(type);
    EXPECT_STREQ(g_pszGetGVItemTypeName(type), L"Type inconnu");
    EXPECT_EQ(ConverteItemToKSType(type), 0);
    EXPECT_FALSE(g_bIsNumericalType(type));
    EXPECT_FALSE(g_bIsMemoType(type));
  }
}

// Several host types may lead to one item type: 4 and 14 both give GV_IT_UI4, 81 and 110 both give
// GV_IT_UNICODE.
TEST(GVItemTypeTest, HostTypesMapToItemTypesNotAsAnInverse) {
  const struct {
    int hostType;
    eGV_ITEMTYPE type;
  } rows[] = {
      {1, GV_IT_BOOLEEN},    {2, GV_IT_UI1},        {3, GV_IT_UI2},          {4, GV_IT_UI4},
      {5, GV_IT_UI8},        {6, GV_IT_I1},         {7, GV_IT_I2},           {8, GV_IT_I4},
      {9, GV_IT_I8},         {10, GV_IT_MONETAIRE}, {11, GV_IT_R4},          {12, GV_IT_R8},
      {13, GV_IT_DECIMAL},   {14, GV_IT_UI4},       {16, GV_IT_MEMOUNICODE}, {17, GV_IT_CHAR},
      {18, GV_IT_TEXTE},     {19, GV_IT_MEMOTEXTE}, {24, GV_IT_DATE8},       {25, GV_IT_HEURE},
      {26, GV_IT_DATETIME},  {27, GV_IT_TIMELENGHT}, {28, GV_IT_MEMOBINAIRE}, {81, GV_IT_UNICODE},
      {110, GV_IT_UNICODE},  {128, GV_IT_DATE8},    {129, GV_IT_HEURE},      {135, GV_IT_ENUMERATION},
      {136, GV_IT_COMBINAISON},
  };
  int mapped = 0;
  // The sweep goes past both ends of the table, so host types without a row, such as 0, 15 or 300,
  // are also checked and must give GV_IT_EMPTY.
  for (int host = -1; host <= 300; ++host) {
    eGV_ITEMTYPE expected = GV_IT_EMPTY;
    for (const auto& row : rows)
      if (row.hostType == host) expected = row.type;
    if (expected != GV_IT_EMPTY) ++mapped;
    EXPECT_EQ(ConvertKSTypeToeItem(host), expected) << host;
  }
  // Equals the number of rows. A host type listed twice, or one outside the sweep, would make the
  // count fall short.
  EXPECT_EQ(mapped, 29);
  // The round trip loses the type: GV_IT_TEXTE goes to 19, and 19 comes back as GV_IT_MEMOTEXTE.
  EXPECT_EQ(ConverteItemToKSType(GV_IT_TEXTE), 19);
  EXPECT_EQ(ConvertKSTypeToeItem(19), GV_IT_MEMOTEXTE);
}

TEST(GVItemTypeTest, EngineCodesMapInOrderAndOthersToTheTextMemo) {
  // The index is the engine code and the value the item type number. Codes 3 and 8 both give 3,
  // and many codes within the range already give 15, the text memo.
  const int expected[44] = {0,  15, 2,  3,  4,  5,  6,  7,  3,  9,  10, 11, 26, 13, 14, 15, 15, 17, 18, 15, 15, 15,
                            15, 21, 1,  19, 22, 20, 23, 15, 18, 15, 15, 5,  24, 25, 12, 27, 28, 29, 30, 31, 5,  23};
  for (int code = 0; code < 44; ++code) EXPECT_EQ(g_eGetGVItemTypeFromEngineCode(code), expected[code]) << code;
  for (int code : {44, 1000, -1}) EXPECT_EQ(g_eGetGVItemTypeFromEngineCode(code), GV_IT_MEMOTEXTE) << code;
}

TEST(GVItemTypeTest, DecimalByteCountsFollowTheirFormula) {
  // Checked apart from the loop, since the formula would give 1 byte for zero digits: 0 bits plus
  // 1, rounded up.
  EXPECT_EQ(mg_PToN[0], 0);
  for (int p = 1; p <= 38; ++p) {
    // Bits needed for p decimal digits, plus one for the sign. For p = 19 that is 64 + 1 = 65
    // bits, hence 9 bytes; for p = 18 it is 60 + 1 = 61 bits, hence 8.
    const double bits = std::ceil(p * std::log2(10.0)) + 1;
    EXPECT_EQ(mg_PToN[p], static_cast<int>(std::ceil(bits / 8))) << p;
  }
}

TEST(GVItemTypeTest, DigitRuleAgainstItsCases) {
  // The rows sit on both sides of each limit. Decimal sizes follow the byte counts for the sum of
  // both numbers: 11 and 2 make 13 digits, 45 bits, 6 bytes. A sum of 39, as in 30 and 9, falls
  // back to GV_IT_R8, as do negative numbers.
  const struct {
    int i, d;
    eGV_ITEMTYPE type;
    int size;
  } rows[] = {
      {0, 0, GV_IT_R8, 8},       {1, 0, GV_IT_I1, 1},         {2, 0, GV_IT_I1, 1},        {3, 0, GV_IT_I2, 2},
      {4, 0, GV_IT_I2, 2},       {5, 0, GV_IT_I4, 4},         {9, 0, GV_IT_I4, 4},        {10, 0, GV_IT_I8, 8},
      {18, 0, GV_IT_I8, 8},      {19, 0, GV_IT_DECIMAL, 9},   {20, 0, GV_IT_DECIMAL, 9},   {38, 0, GV_IT_DECIMAL, 16}, {39, 0, GV_IT_R8, 8},
      {10, 6, GV_IT_MONETAIRE, 10}, {0, 1, GV_IT_MONETAIRE, 10}, {10, 7, GV_IT_DECIMAL, 8},
      {11, 2, GV_IT_DECIMAL, 6}, {0, 38, GV_IT_DECIMAL, 16},  {30, 9, GV_IT_R8, 8},       {-1, 0, GV_IT_R8, 8},
      {5, -2, GV_IT_R8, 8},      {0, 39, GV_IT_R8, 8},
  };
  for (const auto& row : rows) {
    eGV_ITEMTYPE type = GV_IT_EMPTY;
    // No row expects -5, so a size that was never written fails the comparison.
    int size = -5;
    g_GetTypeFromFormat(row.i, row.d, &type, &size);
    EXPECT_EQ(type, row.type) << row.i << "," << row.d;
    EXPECT_EQ(size, row.size) << row.i << "," << row.d;
  }
}

TEST(GVItemTypeTest, DigitsOfHostNumericTypes) {
  const struct {
    int hostType, digits, decimals;
  } rows[] = {{1, 1, 0},  {2, 3, 0},  {6, 3, 0},   {3, 5, 0},  {7, 5, 0},  {4, 10, 0},
              {8, 10, 0}, {14, 10, 0}, {5, 19, 0}, {9, 19, 0}, {27, 19, 0}, {10, 33, 5}};
  for (const auto& row : rows) {
    int digits = -1, decimals = -1;
    ASSERT_TRUE(g_bGetDecimalInfo(row.hostType, &digits, &decimals)) << row.hostType;
    EXPECT_EQ(digits, row.digits);
    EXPECT_EQ(decimals, row.decimals);
  }
  for (int hostType : {0, 11, 12, 13, 16, 19, 26, 28}) {
    int digits = -1, decimals = -1;
    EXPECT_FALSE(g_bGetDecimalInfo(hostType, &digits, &decimals)) << hostType;
    // When the answer is false, the digit count must be left as the caller set it.
    EXPECT_EQ(digits, -1);
  }
}

TEST(GVItemTypeTest, UnicodeTypesTurnAnsi) {
  const struct {
    // Only type 29 has its size halved, rounding down: 41 gives 20 and 42 gives 21. The Unicode
    // memo changes type but keeps its size, and types that aren't Unicode keep both.
    int type, size, ansiType, ansiSize;
  } rows[] = {{29, 41, 2, 20}, {29, 42, 2, 21}, {30, 8, 15, 8}, {2, 41, 2, 41}, {15, 8, 15, 8}, {23, 12, 23, 12}};
  for (const auto& row : rows) {
    int type = row.type, size = row.size;
    g_Type2Ansi(&type, &size);
    EXPECT_EQ(type, row.ansiType);
    EXPECT_EQ(size, row.ansiSize);
  }
}

TEST(GVItemTypeTest, AddReplacesAnEntryAndReleasesTheOldOne) {
  CGVMapConvertType map;
  map._Init();
  CGVTypeInfo* old = map.pclGetEntry(GV_IT_I4);
  ASSERT_NE(old, nullptr);
  // Without this extra reference, Add would drop the last one and the count read afterwards would
  // touch a deleted object.
  old->AddRef();  // kept alive to watch its count
  ASSERT_EQ(old->nGetRefCount(), 2);
  ASSERT_EQ(map.Add(GV_IT_I4, L"INT", 0), 1);
  // Down from 2 to 1: the map gave up its reference, and the test's own remains.
  EXPECT_EQ(old->nGetRefCount(), 1);
  // Still 30, because the new entry took the place of the old one under the same type.
  EXPECT_EQ(map.dwGetNumElement(), 30u);
  CGVTypeInfo* fresh = map.pclGetEntry(GV_IT_I4);
  ASSERT_NE(fresh, nullptr);
  EXPECT_STREQ(fresh->pszGetText(), L"INT");
  EXPECT_EQ(fresh->nGetRefCount(), 1);
  old->nRelease();  // deleted here; the sanitizer sees a leak otherwise
  // _Init leaves this type without an entry. Adding a null text creates one that reads as an empty
  // string, which is not the same as having no entry.
  ASSERT_EQ(map.Add(GV_IT_MEMOBINAIRE, nullptr, 0), 1);
  EXPECT_STREQ(map.pclGetEntry(GV_IT_MEMOBINAIRE)->pszGetText(), L"");
}

}  // namespace
