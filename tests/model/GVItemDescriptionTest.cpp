// Item descriptions: the host-facing slots called by raw position, the
// logical sizes, initialisation and its normalisations, key flags, type
// changes and type matching, composite keys, the default value following
// the type, and the SQL type map formatting an item.
#include <gtest/gtest.h>
#include <ovhost/CallSlot.h>
#include <ovhost/ComputedOutputItem.h>

#include <cstring>
#include <string>

#include "hostvalues/AnyCalcFixture.h"
#include "driver/GvDriver.h"
#include "model/GVItemDescription.h"
#include "model/GVMapConvertType.h"
#include "runtime/XYString.h"

namespace {

using ovhost::CallSlot;

// A description the test owns through one internal reference.
struct Item {
  // A new description starts with an internal count of 0, so the constructor below takes the first
  // reference and the destructor's release, bringing the count back to 0, deletes the object.
  CGVItemDescription* p = new CGVItemDescription();
  Item() { p->AddRef(); }
  ~Item() { p->nRelease(); }
  CGVItemDescription* operator->() const { return p; }
};

// Items made here share fixed values that the tests read back: source name "src", name in source
// "orig" and physical index 3. The key index is 0 when flags are given and -1 otherwise. The
// ASSERT ends only this helper when it fails, so the calling test goes on after the recorded
// failure.
void Init(CGVItemDescription* item, const wchar_t* name, int type, int size, int dimension = 1,
          unsigned short keyFlags = 0, int integerDigits = 0, int decimalDigits = 0) {
  ASSERT_TRUE(item->bInit(name, L"src", L"orig", dimension, size, type, 3, keyFlags ? 0 : -1, keyFlags,
                          integerDigits, decimalDigits, nullptr, nullptr));
}

// Adds nothing to the base fixture; GoogleTest uses the class name as the suite name, so these
// tests are listed apart from the value tests.
class GVItemDescriptionTest : public AnyCalcTest {};

// Each slot is called by its index in the virtual table, so adding, removing or moving a virtual
// method of the interface shifts the numbers after it and shows up here. The steps build on each
// other: setters called half way through change what the later slots answer.
TEST_F(GVItemDescriptionTest, HostReadsTheSlotsByPosition) {
  Item item;
  // The size is in bytes for one element: 42 bytes are 20 two-byte characters and a terminator.
  // With dimension 3 this gives the 20, 60 and 126 expected from slots 10 and 11.
  Init(item.p, L"Amount", GV_IT_UNICODE, 42, 3, GV_KEY_UNIQUE | GV_KEY_DESCENDING | GV_KEY_IGNORECASE);
  item->SetOffset(100);
  // Read back through slot 64 near the end of the test: element 2 answers 7 + 2 = 9.
  item->SetSubItemRecordIndice(7);
  item->SetExtendedInfo(L"ext");
  item->SetCaption(L"cap");
  item->SetDBType(L"varchar(20)");
  // The cast has to come before the conversion to void*, because the slot call reads the virtual
  // table at exactly this address, and a class pointer need not have the same address as its
  // interface part.
  void* host = static_cast<IGVItemDescription*>(item.p);

  EXPECT_EQ(CallSlot<int>(host, 0), 12);
  EXPECT_EQ(CallSlot<int>(host, 1), 1);
  EXPECT_EQ(CallSlot<int>(host, 2), -1);
  EXPECT_EQ(CallSlot<int>(host, 3), -1);
  CallSlot<void>(host, 4);
  CallSlot<void>(host, 5);
  // After the calls to slots 4 and 5 the external count stands at 1, so the first release through
  // slot 6 answers 0 and the second finds nothing left to give back.
  EXPECT_EQ(item->nGetExternalRef(), 1);
  EXPECT_EQ(CallSlot<int>(host, 6), 0);
  EXPECT_EQ(CallSlot<int>(host, 6), 0) << "a release at 0 changes nothing";
  EXPECT_STREQ(CallSlot<const wchar_t*>(host, 7), L"Amount");
  EXPECT_EQ(CallSlot<int>(host, 8), 3);
  EXPECT_EQ(CallSlot<int>(host, 9), 42);
  // An index of 0 asks for the size of one element, -1 for that of the whole array: 20 characters,
  // then 3 * 20 = 60.
  EXPECT_EQ(CallSlot<int>(host, 10, 0), 20);
  EXPECT_EQ(CallSlot<int>(host, 10, -1), 60);
  EXPECT_EQ(CallSlot<int>(host, 11), 126);
  EXPECT_EQ(CallSlot<int>(host, 12), GV_IT_UNICODE);
  EXPECT_EQ(CallSlot<int>(host, 13), 3);
  EXPECT_EQ(CallSlot<int>(host, 14), 1);  // key
  for (int slot : {15, 16, 17, 18, 19}) EXPECT_EQ(CallSlot<int>(host, slot), 0) << slot;
  EXPECT_EQ(CallSlot<int>(host, 20), 0);
  EXPECT_EQ(CallSlot<int>(host, 21), 0);
  EXPECT_EQ(CallSlot<int>(host, 22), 0);     // primary
  EXPECT_EQ(CallSlot<int>(host, 23), 1);     // unique
  EXPECT_EQ(CallSlot<int>(host, 24), 0);     // duplicates
  EXPECT_EQ(CallSlot<int>(host, 25), 0);     // composed
  EXPECT_EQ(CallSlot<int>(host, 26, -1), 0); // ascending
  EXPECT_EQ(CallSlot<int>(host, 27, -1), 1); // descending
  EXPECT_EQ(CallSlot<int>(host, 28, -1), 1); // ignore case
  EXPECT_EQ(CallSlot<int>(host, 29, -1), 0);
  EXPECT_EQ(CallSlot<int>(host, 30, -1), 0);
  EXPECT_EQ(CallSlot<void*>(host, 31, 1), nullptr) << "no component";
  EXPECT_EQ(CallSlot<int>(host, 32, 0), 100);
  // Offsets of array elements are worked out from the item's own offset: 100 + 2 * 42 = 184 for
  // element 2.
  EXPECT_EQ(CallSlot<int>(host, 32, 2), 184);
  CallSlot<void>(host, 33);
  // The pointer is kept and read again further down, after a default expression has been set. It
  // points at the value stored in the item, so it shows that change without being fetched again.
  CAny* defaultValue = CallSlot<CAny*>(host, 34, 0);
  ASSERT_NE(defaultValue, nullptr);
  EXPECT_EQ(defaultValue->nGetTypeCode(), KSTYPE_DSTRW);
  EXPECT_TRUE(defaultValue->bIsNull());
  EXPECT_STREQ(CallSlot<const wchar_t*>(host, 35), L"ext");
  EXPECT_STREQ(CallSlot<const wchar_t*>(host, 36), L"cap");
  EXPECT_STREQ(CallSlot<const wchar_t*>(host, 37), L"varchar(20)");
  EXPECT_EQ(CallSlot<const wchar_t*>(host, 38), nullptr);
  EXPECT_EQ(CallSlot<const wchar_t*>(host, 39), nullptr);
  EXPECT_EQ(CallSlot<int>(host, 40), 0);
  EXPECT_EQ(CallSlot<int>(host, 41), 0);
  EXPECT_STREQ(CallSlot<const wchar_t*>(host, 42), L"orig");
  EXPECT_STREQ(CallSlot<const wchar_t*>(host, 43), L"src");
  EXPECT_EQ(CallSlot<int>(host, 44), 0);
  CallSlot<void>(host, 45, 12);
  EXPECT_EQ(CallSlot<int>(host, 46, 1), 0);
  CallSlot<void>(host, 47, 1, 12);
  EXPECT_EQ(CallSlot<int>(host, 44), 0) << "key sizes are not kept";
  EXPECT_EQ(CallSlot<int>(host, 48), 1);
  CallSlot<void>(host, 49, 0);
  EXPECT_EQ(CallSlot<int>(host, 48), 0);
  // An exact comparison: clearing the updatable state through slot 49 sets this one attribute, and
  // none was set before it.
  EXPECT_EQ(item->nGetAttributes(), GV_ITEMATTR_NOTUPDATABLE);
  EXPECT_EQ(CallSlot<void*>(host, 50), nullptr);
  EXPECT_EQ(CallSlot<void*>(host, 51, 0), nullptr);
  EXPECT_EQ(CallSlot<int>(host, 52), 0);
  EXPECT_EQ(CallSlot<const wchar_t*>(host, 53), nullptr);
  EXPECT_EQ(CallSlot<int>(host, 54), 1);
  item->SetNullable(false);
  EXPECT_EQ(CallSlot<int>(host, 54), 0);
  EXPECT_EQ(CallSlot<void*>(host, 55), nullptr);
  EXPECT_EQ(CallSlot<void*>(host, 56), nullptr);
  // Recognisable starting values: while there is no default expression, slot 57 answers 0 and must
  // leave the caller's text alone. Once there is one, it answers 1 and fills both outputs, so the
  // kind goes from -1 to 0.
  const wchar_t* expression = L"unchanged";
  int kind = -1;
  EXPECT_EQ(CallSlot<int>(host, 57, 0, &expression, &kind), 0);
  EXPECT_STREQ(expression, L"unchanged");
  item->SetDefaultExpression(L"CURRENT_TIMESTAMP");
  EXPECT_EQ(CallSlot<int>(host, 57, 0, &expression, &kind), 1);
  EXPECT_STREQ(expression, L"CURRENT_TIMESTAMP");
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(defaultValue->wGetType(), KSTYPE_VIDE) << "a default expression empties the default value";
  EXPECT_EQ(CallSlot<int>(host, 58), 0);
  EXPECT_EQ(CallSlot<int>(host, 60), 0);
  item->SetComputedColumnExpression(L"a+b", true);
  EXPECT_EQ(CallSlot<int>(host, 58), 1);
  EXPECT_STREQ(CallSlot<const wchar_t*>(host, 59), L"a+b");
  EXPECT_EQ(CallSlot<int>(host, 60), 1);
  EXPECT_EQ(CallSlot<int>(host, 61), 0);
  // A null expression takes the computed state away, and the text then reads as an empty string,
  // not as a null pointer as slots 38 and 39 answer.
  item->SetComputedColumnExpression(nullptr, false);
  EXPECT_STREQ(CallSlot<const wchar_t*>(host, 59), L"");
  EXPECT_EQ(CallSlot<int>(host, 60), 0);
  EXPECT_EQ(CallSlot<int>(host, 48), 0) << "a computed column is never updatable";
  // The class's own slots after the two destructors.
  EXPECT_EQ(CallSlot<int>(host, 64, 2), 9);
  CallSlot<void>(host, 65, 11);
  CallSlot<void>(host, 66, 4);
  // The precision is the sum of both digit counts, 11 integer digits + 4 decimals = 15, while the
  // scale is the decimals alone.
  EXPECT_EQ(item->nGetPrecision(), 15);
  EXPECT_EQ(item->nGetScale(), 4);
}

// The logical size leaves out the bytes that are not content: 1 for an ANSI text (41 gives 40), a
// two-byte terminator for a Unicode text, which is then counted in characters (42 gives 20), and 2
// for a binary (12 gives 10). A composite key keeps its full 12 bytes, and numbers and memos keep
// their size.
TEST_F(GVItemDescriptionTest, LogicalSizes) {
  const struct {
    int type, size, dimension;
    unsigned short keyFlags;
    int one, all;
  } rows[] = {
      {GV_IT_TEXTE, 41, 1, 0, 40, 40},       {GV_IT_TEXTE, 11, 3, 0, 10, 30},
      {GV_IT_UNICODE, 42, 1, 0, 20, 20},     {GV_IT_UNICODE, 42, 3, 0, 20, 60},
      {GV_IT_BINAIRE, 12, 1, 0, 10, 10},     {GV_IT_BINAIRE, 12, 2, 0, 10, 20},
      {GV_IT_BINAIRE, 12, 1, GV_KEY_COMPOSED | GV_KEY_UNIQUE, 12, 12},
      {GV_IT_I4, 4, 5, 0, 4, 20},            {GV_IT_MEMOTEXTE, 8, 1, 0, 8, 8},
  };
  for (const auto& row : rows) {
    Item item;
    Init(item.p, L"x", row.type, row.size, row.dimension, row.keyFlags);
    EXPECT_EQ(item->nGetLogicalSize(0), row.one) << row.type << "/" << row.size;
    EXPECT_EQ(item->nGetLogicalSize(-1), row.all) << row.type << "/" << row.size;
  }
}

// The first four columns are what bInit is given and the others what the item must hold
// afterwards. An empty type becomes a text of size 1. A decimal of 30 + 9 = 39 digits becomes an
// 8-byte real without digits, while one of 11 + 2 = 13 stays. Three memo types are forced to size
// 8, but GV_IT_MEMOBINAIRE4 keeps its 30. Times keep only their decimals, and an integer drops
// both counts.
TEST_F(GVItemDescriptionTest, InitNormalisesTypeAndSize) {
  const struct {
    int type, size, integerDigits, decimalDigits;
    eGV_ITEMTYPE wantType;
    int wantSize, wantInteger, wantDecimal, wantAttributes;
  } rows[] = {
      {GV_IT_EMPTY, 99, 0, 0, GV_IT_TEXTE, 1, 0, 0, 0},
      {GV_IT_DECIMAL, 16, 30, 9, GV_IT_R8, 8, 0, 0, 0},
      {GV_IT_DECIMAL, 6, 11, 2, GV_IT_DECIMAL, 6, 11, 2, 0},
      {GV_IT_MEMOTEXTE, 500, 0, 0, GV_IT_MEMOTEXTE, 8, 0, 0, 0},
      {GV_IT_MEMOUNICODE, 0, 0, 0, GV_IT_MEMOUNICODE, 8, 0, 0, 0},
      {GV_IT_MEMOBINAIRE, 3, 0, 0, GV_IT_MEMOBINAIRE, 8, 0, 0, 0},
      {GV_IT_MEMOBINAIRE4, 30, 0, 0, GV_IT_MEMOBINAIRE4, 30, 0, 0, 0},
      {GV_IT_HEURE, 6, 4, 3, GV_IT_HEURE, 6, 0, 3, 0},
      {GV_IT_DATETIME, 8, 4, 6, GV_IT_DATETIME, 8, 0, 6, 0},
      {GV_IT_I4, 4, 4, 3, GV_IT_I4, 4, 0, 0, 0},
      {GV_IT_IDAUTO, 8, 0, 0, GV_IT_IDAUTO, 8, 0, 0, 3},
      {GV_IT_IDAUTO4, 4, 0, 0, GV_IT_IDAUTO4, 4, 0, 0, 3},
  };
  for (const auto& row : rows) {
    Item item;
    Init(item.p, L"x", row.type, row.size, 1, 0, row.integerDigits, row.decimalDigits);
    SCOPED_TRACE(row.type);
    EXPECT_EQ(item->eGVGetItemType(), row.wantType);
    EXPECT_EQ(item->nGetItemSize(), row.wantSize);
    EXPECT_EQ(item->nGetIntegerPart(), row.wantInteger);
    EXPECT_EQ(item->nGetDecimalPart(), row.wantDecimal);
    EXPECT_EQ(item->nGetAttributes(), row.wantAttributes);
    // The default value is created for the type the item ends up with, not for the type requested,
    // so the decimal that turned into a real has a real default. It is typed but null.
    EXPECT_EQ(item->pclGetDefaultValue(0)->nGetTypeCode(), ConverteItemToKSType(row.wantType));
    EXPECT_TRUE(item->pclGetDefaultValue(0)->bIsNull());
    EXPECT_EQ(item->nGetOffset(0), -1) << "laid out by the owner";
    EXPECT_EQ(item->nGetSubItemRecordIndice(0), -1);
  }
}

// The sort bits are exclusive: setting one direction removes the other and leaves the key kind as
// it was. The direction is given as 1 for descending and 0 for ascending.
TEST_F(GVItemDescriptionTest, KeyFlagsAndSortOrder) {
  Item item;
  Init(item.p, L"k", GV_IT_I4, 4, 1, GV_KEY_DUPLICATES);
  EXPECT_TRUE(item->bIsKey());
  EXPECT_TRUE(item->bGetAscendant(-1)) << "a key with neither bit is ascending";
  EXPECT_FALSE(item->bGetDescendant(-1));
  item->SetSensTri(1);
  EXPECT_EQ(item->wGetKeyFlags(), GV_KEY_DUPLICATES | GV_KEY_DESCENDING);
  EXPECT_FALSE(item->bGetAscendant(-1));
  item->SetSensTri(0);
  EXPECT_EQ(item->wGetKeyFlags(), GV_KEY_DUPLICATES | GV_KEY_ASCENDING);
  item->SetIgnoreCase(true);
  EXPECT_TRUE(item->bGetIgnoreCase(-1));
  item->SetIgnoreCase(false);
  EXPECT_FALSE(item->bGetIgnoreCase(-1));
  EXPECT_FALSE(item->bUnique());
  // Gives the key a new index as well as new flags; Init had set the index to 0.
  item->bSetKey(4, GV_KEY_PRIMARY);
  EXPECT_TRUE(item->bUnique()) << "primary is unique";
  EXPECT_EQ(item->nGetKeyIndice(), 4);

  Item plain;
  Init(plain.p, L"p", GV_IT_I4, 4);
  EXPECT_FALSE(plain->bIsKey());
  EXPECT_FALSE(plain->bGetAscendant(-1)) << "an item that is not a key is not ascending";
}

// The type alone picks the automatic type, since the rows all use size 4, even the 64-bit ones.
// Types with no automatic counterpart, here the 16-bit integer and the text, keep their type but
// still report auto-increment.
TEST_F(GVItemDescriptionTest, AutoIncrementRetypesIntegers) {
  const struct {
    int type;
    eGV_ITEMTYPE want;
  } rows[] = {{GV_IT_I4, GV_IT_IDAUTO4}, {GV_IT_UI4, GV_IT_IDAUTO4}, {GV_IT_I8, GV_IT_IDAUTO},
              {GV_IT_UI8, GV_IT_IDAUTO}, {GV_IT_I2, GV_IT_I2},         {GV_IT_TEXTE, GV_IT_TEXTE}};
  for (const auto& row : rows) {
    Item item;
    Init(item.p, L"id", row.type, 4);
    item->SetAutoIncrement();
    EXPECT_EQ(item->eGVGetItemType(), row.want) << row.type;
    EXPECT_TRUE(item->bAutoIncrement());
  }
}

TEST_F(GVItemDescriptionTest, ChangeTypeTakesTheOthersTypeAndDigits) {
  Item source;
  Init(source.p, L"s", GV_IT_IDAUTO4, 4);
  source->SetDBType(L"int");
  source->SetDBTypeCode(3);
  Item item;
  Init(item.p, L"d", GV_IT_TEXTE, 21, 1, 0, 0, 0);
  // The cast selects the overload that takes the host's interface; passing source.p without it, as
  // below, selects the one for the class. Through the interface with 0, the automatic type arrives
  // as a plain GV_IT_I4. The type's text is copied, but its code stays 0, so the database type
  // reads as empty.
  item->bChangeType(static_cast<IGVItemDescription*>(source.p), 0);
  EXPECT_EQ(item->eGVGetItemType(), GV_IT_I4);
  EXPECT_EQ(item->nGetItemSize(), 4);
  EXPECT_STREQ(item->pszGetDBType(), L"int");
  EXPECT_EQ(item->nGetDBTypeCode(), 0);
  EXPECT_EQ(item->eGVGetDBType(nullptr), GV_IT_EMPTY);
  item->bChangeType(source.p, 1);
  EXPECT_EQ(item->eGVGetItemType(), GV_IT_IDAUTO4);
  EXPECT_EQ(item->nGetDBTypeCode(), 3) << "the class overload copies the code";
  EXPECT_EQ(item->eGVGetDBType(nullptr), GV_IT_IDAUTO4);

  Item time;
  Init(time.p, L"t", GV_IT_DATETIME, 8, 1, 0, 0, 3);
  // The item is initialised again with 11 and 2 digits so that the time's 3 decimals visibly
  // replace the 2 it had.
  Init(item.p, L"d", GV_IT_DECIMAL, 6, 1, 0, 11, 2);
  item->bChangeType(time.p, 1);
  EXPECT_EQ(item->nGetDecimalPart(), 3);
  Item decimal;
  Init(decimal.p, L"n", GV_IT_DECIMAL, 6, 1, 0, 11, 2);
  item->bChangeType(decimal.p, 1);
  EXPECT_EQ(item->nGetIntegerPart(), 11);
  EXPECT_EQ(item->nGetDecimalPart(), 2);
  // The item holds 11 and 2 digits at this point, and taking an integer type must clear both.
  item->bChangeType(source.p, 1);
  EXPECT_EQ(item->nGetIntegerPart(), 0);
  EXPECT_EQ(item->nGetDecimalPart(), 0);
}

// The second argument says whether the key may be unique here and the third is the key index to
// give. The flags are rebuilt from the other item at each call: the sort and comparison bits and
// the primary bit are carried over, and unique or duplicates is decided by the argument.
TEST_F(GVItemDescriptionTest, CompleteDescriptionRebuildsKeyFlags) {
  Item other;
  Init(other.p, L"o", GV_IT_I4, 4, 1, GV_KEY_PRIMARY | GV_KEY_DESCENDING | GV_KEY_IGNOREACCENT);
  other->SetCaption(L"Caption");
  Item item;
  Init(item.p, L"i", GV_IT_TEXTE, 5);
  EXPECT_TRUE(item->bCompleteDescription(other.p, 1, 6));
  EXPECT_EQ(item->wGetKeyFlags(),
            GV_KEY_DESCENDING | GV_KEY_IGNOREACCENT | GV_KEY_UNIQUE | GV_KEY_PRIMARY);
  EXPECT_EQ(item->nGetKeyIndice(), 6);
  EXPECT_STREQ(item->pszGetCaption(), L"Caption");
  EXPECT_STREQ(item->pszGetNameInSource(), L"orig");
  EXPECT_EQ(item->eGVGetItemType(), GV_IT_I4);
  // The same item is completed a second time, so the unique bit from the first call has to
  // disappear and not merely be joined by the duplicates bit.
  EXPECT_TRUE(item->bCompleteDescription(other.p, 0, 2));
  EXPECT_EQ(item->wGetKeyFlags(), GV_KEY_DESCENDING | GV_KEY_IGNOREACCENT | GV_KEY_DUPLICATES | GV_KEY_PRIMARY)
      << "without the unique flag a unique key has duplicates";
}

struct MatchRow {
  // The item that is asked, that is, the one that would receive the value.
  int type, size, integer, decimal;
  // The item whose type is offered to it.
  int otherType, otherSize, otherInteger, otherDecimal;
  // The two switches are passed to bTypeMatch in this order, followed by the expected answer.
  bool ansi, loose, want;
};

// The question has a direction: an 8-byte real accepts a 4-byte one but not the reverse, and a
// text of 21 accepts one of 11 but not the reverse. The ANSI switch lets a text accept a Unicode
// text of the same length, and the loose switch lets date and time types match despite different
// decimals or a lost part.
TEST_F(GVItemDescriptionTest, TypeMatch) {
  // For decimals both counts matter: (18,2) refuses (16,3) because of the third decimal, although
  // the total is smaller. A 64-bit integer needs 19 digits in total, decimals included: 16 + 2 =
  // 18 is refused, 17 + 2 = 19 accepted. A Unicode text of 22 bytes accepts an ANSI text of up to
  // twice that size, so 44 passes and 45 does not.
  const MatchRow rows[] = {
      {GV_IT_R8, 8, 0, 0, GV_IT_R4, 4, 0, 0, false, false, true},
      {GV_IT_R4, 4, 0, 0, GV_IT_R8, 8, 0, 0, false, false, false},
      {GV_IT_DATETIME, 8, 0, 0, GV_IT_DATETIME, 8, 0, 3, false, false, false},
      {GV_IT_DATETIME, 8, 0, 0, GV_IT_DATETIME, 8, 0, 3, false, true, true},
      {GV_IT_DATETIME, 8, 0, 3, GV_IT_DATETIME, 8, 0, 3, false, false, true},
      {GV_IT_TEXTE, 11, 0, 0, GV_IT_TEXTE, 21, 0, 0, false, false, false},
      {GV_IT_TEXTE, 21, 0, 0, GV_IT_TEXTE, 11, 0, 0, false, false, true},
      {GV_IT_TEXTE, 21, 0, 0, GV_IT_UNICODE, 42, 0, 0, true, false, true},
      {GV_IT_TEXTE, 21, 0, 0, GV_IT_UNICODE, 42, 0, 0, false, false, false},
      {GV_IT_DECIMAL, 9, 18, 2, GV_IT_DECIMAL, 9, 17, 2, false, false, true},
      {GV_IT_DECIMAL, 9, 18, 2, GV_IT_DECIMAL, 9, 16, 3, false, false, false},
      {GV_IT_DECIMAL, 9, 16, 2, GV_IT_I8, 8, 0, 0, false, false, false},
      {GV_IT_DECIMAL, 9, 17, 2, GV_IT_I8, 8, 0, 0, false, false, true},
      {GV_IT_DECIMAL, 9, 19, 0, GV_IT_I8, 8, 0, 0, false, false, true},
      {GV_IT_DECIMAL, 9, 20, 0, GV_IT_R8, 8, 0, 0, false, false, false},
      {GV_IT_I8, 8, 0, 0, GV_IT_I4, 4, 0, 0, false, false, true},
      {GV_IT_I4, 4, 0, 0, GV_IT_I8, 8, 0, 0, false, false, false},
      {GV_IT_I4, 4, 0, 0, GV_IT_R4, 4, 0, 0, false, false, false},
      {GV_IT_MONETAIRE, 10, 0, 0, GV_IT_I8, 8, 0, 0, false, false, true},
      {GV_IT_DATE8, 9, 0, 0, GV_IT_DATE6, 7, 0, 0, false, false, true},
      {GV_IT_DATE8, 9, 0, 0, GV_IT_DATETIME, 8, 0, 0, false, false, false},
      {GV_IT_DATE8, 9, 0, 0, GV_IT_DATETIME, 8, 0, 0, false, true, true},
      {GV_IT_HEURE, 6, 0, 0, GV_IT_DATETIME, 8, 0, 0, false, true, true},
      {GV_IT_MEMOTEXTE, 8, 0, 0, GV_IT_TEXTE, 50, 0, 0, false, false, true},
      {GV_IT_MEMOBINAIRE, 8, 0, 0, GV_IT_BINAIRE, 50, 0, 0, false, false, true},
      {GV_IT_DATETIME, 8, 0, 0, GV_IT_HEURE, 6, 0, 0, false, false, true},
      {GV_IT_UNICODE, 22, 0, 0, GV_IT_TEXTE, 44, 0, 0, false, false, true},
      {GV_IT_UNICODE, 22, 0, 0, GV_IT_TEXTE, 45, 0, 0, false, false, false},
      {GV_IT_MEMOUNICODE, 8, 0, 0, GV_IT_UNICODE, 100, 0, 0, false, false, true},
      {GV_IT_ENUMERATION, 4, 0, 0, GV_IT_ENUMERATION, 8, 0, 0, false, false, true},
      {GV_IT_CHAR, 1, 0, 0, GV_IT_TEXTE, 2, 0, 0, false, false, false},
  };
  for (const MatchRow& row : rows) {
    Item item, other;
    Init(item.p, L"a", row.type, row.size, 1, 0, row.integer, row.decimal);
    Init(other.p, L"b", row.otherType, row.otherSize, 1, 0, row.otherInteger, row.otherDecimal);
    EXPECT_EQ(item->bTypeMatch(other.p, row.ansi, row.loose), row.want)
        << row.type << "/" << row.size << " <- " << row.otherType << "/" << row.otherSize;
  }
}

TEST_F(GVItemDescriptionTest, CompositeKeyGrowsByItsComponents) {
  Item key;
  // Starts at size 0, because the size of a composite key is built up by its components.
  Init(key.p, L"k", GV_IT_BINAIRE, 0, 1, GV_KEY_COMPOSED | GV_KEY_UNIQUE);
  // Declared after the key, so these two give up their own references first when the test ends;
  // from then on only the reference taken by the key holds them.
  Item unicode, text;
  Init(unicode.p, L"u", GV_IT_UNICODE, 22);
  Init(text.p, L"t", GV_IT_TEXTE, 11);
  EXPECT_TRUE(key->bAddComponent(unicode.p));
  // A component adds its bytes without the terminator: 22 - 2 = 20 for the Unicode text, then 11 -
  // 1 = 10 for the ANSI text, which makes 30. These are bytes, not the 10 characters of the
  // logical size.
  EXPECT_EQ(key->nGetItemSize(), 20);
  EXPECT_TRUE(key->bAddComponent(text.p));
  EXPECT_EQ(key->nGetItemSize(), 30);
  EXPECT_EQ(unicode->nGetRef(), 2) << "a component holds an internal reference";
  void* host = static_cast<IGVItemDescription*>(key.p);
  EXPECT_EQ(CallSlot<int>(host, 21), 2);
  // Components are numbered from 1, so with two of them 0 and 3 are both outside. The slot hands
  // out an external reference that the caller has to release; the internal count is separate from
  // it.
  auto* first = CallSlot<IGVItemDescription*>(host, 31, 1);
  EXPECT_EQ(first, unicode.p);
  EXPECT_EQ(unicode->nGetExternalRef(), 1);
  first->nExternalRelease();
  for (int outside : {0, 3, -1}) EXPECT_EQ(CallSlot<void*>(host, 31, outside), nullptr) << outside;
  EXPECT_TRUE(CGVItemDescription::bIsComponentOf(key.p, text.p));
  EXPECT_FALSE(CGVItemDescription::bIsComponentOf(key.p, key.p));
  EXPECT_EQ(text->nGetExternalRef(), 0) << "the question gave back what it took";

  Item plain;
  Init(plain.p, L"p", GV_IT_I4, 4);
  plain->bAddComponent(text.p);
  EXPECT_EQ(plain->nGetItemSize(), 4) << "only a composite key grows";
}

TEST_F(GVItemDescriptionTest, DefaultValueFollowsTheItemType) {
  Item item;
  Init(item.p, L"n", GV_IT_I4, 4);
  CAny value;
  Text(value, L"42");
  // Set first so that the next call can be seen to clear it: an item has either a default
  // expression or a default value.
  item->SetDefaultExpression(L"0");
  item->SetDefaultValue(&value, 0);
  EXPECT_STREQ(item->pszGetDefaultExpression(), L"");
  CAny* stored = item->pclGetDefaultValue(0);
  ASSERT_EQ(stored->nGetTypeCode(), KSTYPE_I4);
  EXPECT_EQ(TextOf(*stored), L"42");
  item->SetDefaultValue(stored, 0);  // its own default: nothing copied
  EXPECT_EQ(TextOf(*stored), L"42");

  // The existing default is converted along with the type, in the same object, so the number 42
  // becomes the ANSI text "42".
  EXPECT_TRUE(item->bChangeTypeMemo(GV_IT_MEMOTEXTE));
  EXPECT_EQ(stored->nGetTypeCode(), KSTYPE_DSTRA);
  EXPECT_EQ(TextOf(*stored), L"42");

  Text(value, L"not a number");
  // Initialising again brings the item back from memo to integer, so the text assigned next really
  // has to be converted, and fails. What remains is an integer value that is not null.
  Init(item.p, L"n", GV_IT_I4, 4);
  item->SetDefaultValue(&value, 0);
  EXPECT_EQ(stored->nGetTypeCode(), KSTYPE_I4) << "a value the type refuses leaves an empty value of the type";
  EXPECT_FALSE(stored->bIsNull());
}

TEST_F(GVItemDescriptionTest, HostObjectsAreHeldWithAReference) {
  // Counts references only, starting at 1 for the test's own. Both objects are declared outside
  // the inner block, so they outlive the item and can be checked after it is gone.
  struct Enumeration final : IEnumerationVM {
    int count = 1;
    void AddRef() override { ++count; }
    void Release() override { --count; }
    int bRecordToValue(const void*, CAny*, CXError*) override { return 0; }
    int bValueToRecord(const CAny*, uint32_t*, CXError*) override { return 0; }
  } first, second;
  {
    Item item;
    // Calls bInit directly, since the Init helper passes null for both host objects.
    ASSERT_TRUE(item->bInit(L"e", L"", L"", 1, 4, GV_IT_ENUMERATION, 0, -1, 0, 0, 0, &first, nullptr));
    EXPECT_EQ(first.count, 2);
    ASSERT_TRUE(item->bInit(L"e", L"", L"", 1, 4, GV_IT_ENUMERATION, 0, -1, 0, 0, 0, &first, nullptr));
    EXPECT_EQ(first.count, 2) << "the same object is not taken twice";
    ASSERT_TRUE(item->bInit(L"e", L"", L"", 1, 4, GV_IT_ENUMERATION, 0, -1, 0, 0, 0, &second, nullptr));
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 2);
    // Unlike slot 31, which hands out a component with a reference to release, this slot returns
    // the bare pointer, so the caller must not release it.
    EXPECT_EQ(CallSlot<void*>(static_cast<IGVItemDescription*>(item.p), 55), &second);
    EXPECT_EQ(second.count, 2) << "the reader adds no reference";
  }
  EXPECT_EQ(second.count, 1) << "the item gave its reference back";
}

// The lengths written are logical sizes: 41 gives VARCHAR(40), 42 bytes of Unicode give
// NVARCHAR(20). A decimal shows the total digits first, 11 + 2 = 13. The digits of a time come
// from its size, as both rows have 0 decimals: size 5 gives 0 and size 10 gives 3.
TEST_F(GVItemDescriptionTest, TypeMapFormatsAnItem) {
  CGVMapConvertType map;
  map._Init();
  map.Add(GV_IT_HEURE, L"TIME(%d)", 1);
  const struct {
    int type, size, integer, decimal;
    const wchar_t* want;
  } rows[] = {
      {GV_IT_HEURE, 5, 0, 0, L"TIME(0)"},         {GV_IT_HEURE, 10, 0, 0, L"TIME(3)"},
      {GV_IT_DECIMAL, 6, 11, 2, L"NUMERIC(13,2)"}, {GV_IT_TEXTE, 41, 0, 0, L"VARCHAR(40)"},
      {GV_IT_UNICODE, 42, 0, 0, L"NVARCHAR(20)"},  {GV_IT_BINAIRE, 12, 0, 0, L"VARBINARY(10)"},
      {GV_IT_I4, 4, 0, 0, L"INTEGER"},            {GV_IT_DATETIME, 8, 0, 0, L"TIMESTAMP"},
  };
  for (const auto& row : rows) {
    Item item;
    Init(item.p, L"x", row.type, row.size, 1, 0, row.integer, row.decimal);
    CXYString<wchar_t> out;
    EXPECT_TRUE(map.bFormat(item.p, &out)) << row.type;
    EXPECT_STREQ(out.pszGet(), row.want);
  }
  Item memo;
  Init(memo.p, L"m", GV_IT_MEMOBINAIRE, 8);
  CXYString<wchar_t> out(L"untouched");
  // The map has no text for this type, so the call answers false and leaves the output as it was.
  // The empty text below is a different case: it counts as found, answers true and overwrites the
  // output.
  EXPECT_FALSE(map.bFormat(memo.p, &out));
  EXPECT_STREQ(out.pszGet(), L"untouched");
  // Takes the place of the INTEGER text that the same type gave in the loop above.
  map.Add(GV_IT_I4, L"", 0);
  Item number;
  Init(number.p, L"n", GV_IT_I4, 4);
  EXPECT_TRUE(map.bFormat(number.p, &out));
  EXPECT_STREQ(out.pszGet(), L"") << "an empty text empties the output";
}

// A tree of kind 95 or 96 decides first, whatever the engine type: Unicode becomes ANSI, 42 bytes
// giving 21. Otherwise engine types 41 and 0 change nothing, and 29, 30 and 40 keep an item
// already of that family or turn it into the matching memo of size 8. The remaining types take the
// host's size too. The size 99 marks rows where the host's size must be ignored.
TEST_F(GVItemDescriptionTest, ComputedItemTakesTheEngineType) {
  const struct {
    int type, size;        // the item before
    int engineType, infoSize;
    int treeKind;          // -1: no tree
    eGV_ITEMTYPE wantType;
    int wantSize;
  } rows[] = {
      {GV_IT_UNICODE, 42, 2, 30, 95, GV_IT_TEXTE, 21},            // text function: ANSI text
      {GV_IT_MEMOUNICODE, 8, 40, 0, 96, GV_IT_MEMOTEXTE, 8},
      {GV_IT_I4, 4, 41, 99, -1, GV_IT_I4, 4},                     // left as described
      {GV_IT_I4, 4, 0, 99, -1, GV_IT_I4, 4},
      {GV_IT_TEXTE, 21, 29, 99, -1, GV_IT_TEXTE, 21},             // already a text
      {GV_IT_I4, 4, 29, 99, -1, GV_IT_MEMOTEXTE, 8},
      {GV_IT_BINAIRE, 12, 30, 99, -1, GV_IT_BINAIRE, 12},
      {GV_IT_I4, 4, 30, 99, -1, GV_IT_MEMOBINAIRE, 8},
      {GV_IT_UNICODE, 42, 40, 99, -1, GV_IT_UNICODE, 42},
      {GV_IT_TEXTE, 21, 40, 99, -1, GV_IT_MEMOUNICODE, 8},
      {GV_IT_TEXTE, 21, 7, 8, -1, GV_IT_R8, 8},
      {GV_IT_TEXTE, 21, 7, 8, 12, GV_IT_R8, 8},                   // a tree of another kind
      {GV_IT_DECIMAL, 9, 5, 4, -1, GV_IT_I4, 4},
  };
  for (const auto& row : rows) {
    // The last three digits of the trace are the engine type and those before them the item type,
    // which is enough to find the row.
    SCOPED_TRACE(row.type * 1000 + row.engineType);
    Item item;
    Init(item.p, L"Total", row.type, row.size, 1, 0, row.type == GV_IT_DECIMAL ? 18 : 0,
         row.type == GV_IT_DECIMAL ? 2 : 0);
    ovhost::ExpressionRoot tree(row.treeKind);
    ovhost::ComputedOutputItem info;
    info.engineType = row.engineType;
    info.size = row.infoSize;
    // A row with -1 passes no tree at all; the object above exists anyway, with its count
    // untouched.
    info.tree = row.treeKind >= 0 ? &tree : nullptr;
    EXPECT_TRUE(item->bCompleteDescriptionCalcul(&info));
    EXPECT_EQ(item->eGVGetItemType(), row.wantType);
    EXPECT_EQ(item->nGetItemSize(), row.wantSize);
    EXPECT_EQ(tree.references, 1) << "the tree was given back";
    // Init had stored "orig" and "src". A computed column has no source, so its name in the source
    // becomes its own name and the source name is emptied.
    EXPECT_STREQ(item->pszGetNameInSource(), L"Total");
    EXPECT_STREQ(item->pszGetSourceName(), L"");
    EXPECT_EQ(item->nGetExpressionKind(), 1);
    if (row.treeKind == 95 || row.treeKind == 96) {
      // For these two kinds the default value is a wide string although the item itself becomes an
      // ANSI text or memo, so it does not follow the usual type conversion.
      EXPECT_EQ(item->pclGetDefaultValue(0)->nGetTypeCode(), KSTYPE_PSTRW);
    } else {
      EXPECT_EQ(item->pclGetDefaultValue(0)->nGetTypeCode(), ConverteItemToKSType(row.wantType));
    }
    if (row.type == GV_IT_DECIMAL) {
      EXPECT_EQ(item->nGetIntegerPart(), 0) << "a decimal that changes type loses its digits";
      EXPECT_EQ(item->nGetDecimalPart(), 0);
    }
  }
}

// The factory hands out an item that nobody holds yet, so the caller must take the first
// reference. Its type is still empty because bInit, which would turn that into a text, has not
// run.
TEST_F(GVItemDescriptionTest, DriverFactoryMakesAnEmptyItem) {
  CGVDriver driver;
  CGVItemDescription* item = driver.pclAllocItemDescription();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->nGetRef(), 0);
  EXPECT_EQ(item->eGVGetItemType(), GV_IT_EMPTY);
  EXPECT_EQ(item->nGetOffset(0), -1);
  item->AddRef();
  EXPECT_EQ(item->nRelease(), 0);  // deleted
}

}  // namespace
