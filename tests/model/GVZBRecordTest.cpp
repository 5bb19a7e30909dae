// The host-layout record: the flag field, every item encoding written and
// read back (NULL included, characters above U+FFFF), refusals that leave
// the item as it was, serialisation, copies and equality.
#include <gtest/gtest.h>
#include <ov/HostEnumerations.h>
#include <ovhost/ConnectionDescription.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/GVConnectionDescription.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/AnyTexts.h"
#include "hostvalues/datetime.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVItemDescription.h"
#include "model/GVOwnItem.h"
#include "model/GVZBRecord.h"
#include "model/ValueFixture.h"
#include "runtime/UserErrors.h"
#include "runtime/XErrorModule76.h"
#include "runtime/XYString.h"
#include "support/AsciiText.h"

namespace {

// Host objects of the stand-in kind: an enumeration of the numbers 1 to 3
// shown as the texts "one" to "three", and a combination of the letters of
// a text kept as bits. Both refuse what they do not know.
struct SmallEnumeration final : IEnumerationVM {
  void AddRef() override {}
  void Release() override {}
  int bRecordToValue(const void* bytes, CAny* value, CXError* error) override {
    uint32_t number = 0;
    std::memcpy(&number, bytes, 4);
    if (number < 1 || number > 3) {
      error->SetUserError(&gstMyModuleInfo76, kUserErrorConversion, 0, 32, L"enumeration");
      return 0;
    }
    static const wchar_t* const names[] = {L"one", L"two", L"three"};
    ValueTest::WideText(*value, names[number - 1]);
    return 1;
  }
  int bValueToRecord(const CAny* value, uint32_t* number, CXError* error) override {
    const std::wstring text = ValueTest::WideTextOf(*value);
    for (uint32_t i = 0; i < 3; ++i) {
      static const wchar_t* const names[] = {L"one", L"two", L"three"};
      if (text == names[i]) {
        *number = i + 1;
        return 1;
      }
    }
    error->SetUserError(&gstMyModuleInfo76, kUserErrorConversion, 0, 32, text.c_str());
    return 0;
  }
};

struct LetterCombination final : ICombinaisonVM {
  void AddRef() override {}
  void Release() override {}
  int bRecordToValue(const void* bytes, int size, CAny* value, CXError*) override {
    std::wstring letters;
    for (int bit = 0; bit < size * 8 && bit < 26; ++bit) {
      if ((static_cast<const uint8_t*>(bytes)[bit / 8] >> (bit % 8)) & 1) letters += static_cast<wchar_t>(L'a' + bit);
    }
    ValueTest::WideText(*value, letters.c_str());
    return 1;
  }
  int bValueToRecord(const CAny* value, void* buffer, int size, CXError* error) override {
    for (wchar_t letter : ValueTest::WideTextOf(*value)) {
      const int bit = letter - L'a';
      if (bit < 0 || bit >= size * 8) {
        error->SetUserError(&gstMyModuleInfo76, kUserErrorConversion, 0, 33, L"combination");
        return 0;
      }
      static_cast<uint8_t*>(buffer)[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    }
    return 1;
  }
};

class ZBRecordTest : public ValueTest {
 protected:
  void TearDown() override {
    for (CGVItemDescription* item : items_) item->nRelease();
    items_.clear();
    ValueTest::TearDown();
  }
  // An item of `type` and element `size` at `offset` with NULL bit `index`.
  CGVItemDescription* Item(int type, int size, int index, int offset, int dimension = 1, int integer = 0,
                           int decimal = 0) {
    return Init(new CGVItemDescription(), type, size, index, offset, dimension, integer, decimal);
  }
  // The same for an item made by the caller (kept until the test ends).
  template <class Made>
  Made* Init(Made* item, int type, int size, int index, int offset, int dimension = 1, int integer = 0,
             int decimal = 0) {
    item->AddRef();
    items_.push_back(item);
    item->bInit(L"item", L"table", L"item", dimension, size, type, index, -1, 0, integer, decimal,
                type == GV_IT_ENUMERATION ? &enumeration_ : nullptr,
                type == GV_IT_COMBINAISON ? &combination_ : nullptr);
    item->SetOffset(offset);
    return item;
  }
  // A record of `values` bytes of value area and `items` items, all NULL.
  static std::unique_ptr<CGVZBRecord> Record(uint32_t values, uint32_t items) {
    const uint32_t flags = (items + 7) / 8;
    std::vector<uint8_t> form(CGVZBRecord::kSerializeHeaderSize + values + flags, 0);
    const uint32_t header[3] = {values + flags, items, flags};
    std::memcpy(form.data(), header, sizeof header);
    auto record = std::make_unique<CGVZBRecord>();
    EXPECT_NE(record->Deserialize(form.data(), static_cast<uint32_t>(form.size())), nullptr);
    return record;
  }
  static std::string Bytes(const uint8_t* bytes, size_t n) { return std::string(reinterpret_cast<const char*>(bytes), n); }

  SmallEnumeration enumeration_;
  LetterCombination combination_;

 private:
  std::vector<CGVItemDescription*> items_;
};

TEST_F(ZBRecordTest, TheFlagFieldHasOneBitPerItemMostSignificantFirst) {
  auto record = Record(9, 9);
  EXPECT_EQ(record->nGetFlagFieldSize(), 2u);
  CGVItemDescription* first = Item(GV_IT_I1, 1, 0, 0);
  CGVItemDescription* ninth = Item(GV_IT_I1, 1, 8, 8);
  record->SetItemValueDefined(ninth, true, 0);
  EXPECT_EQ(record->pbyGetNullValuesFlags()[0], 0x00);
  EXPECT_EQ(record->pbyGetNullValuesFlags()[1], 0x80);
  record->SetItemValueDefined(first, true, 0);
  EXPECT_EQ(record->pbyGetNullValuesFlags()[0], 0x80);
  EXPECT_TRUE(record->bItemValueDefined(first, 0));
  record->SetItemValueDefined(first, false, 0);
  EXPECT_FALSE(record->bItemValueDefined(first, 0));

  auto none = Record(4, 0);
  EXPECT_EQ(none->nGetFlagFieldSize(), 0u);
  EXPECT_EQ(none->nGetSerializeSize(), 16u);
}

TEST_F(ZBRecordTest, AnItemWithoutPhysicalIndexHasNoNullBitOfItsOwnAndTouchesNoOther) {
  auto record = Record(8, 2);
  CGVItemDescription* first = Item(GV_IT_I4, 4, 0, 0);
  CGVItemDescription* loose = Item(GV_IT_I4, 4, -1, 4);
  record->SetItemValueDefined(first, true, 0);
  record->SetItemValueDefined(loose, false, 0);
  EXPECT_TRUE(record->bItemValueDefined(first, 0)) << "the loose item's NULL cleared item 0";
  EXPECT_TRUE(record->bItemValueDefined(loose, 0));
}

// ---- Every encoding written and read back ----

struct EncodingCase {
  int itemType;
  int size;
  ValueMaker value;
  const wchar_t* readBack;  // the value read back, as text
  // The item's bytes in the record, for types without a text form of their
  // own: the layouts the record format gives, written out by hand.
  const char* stored = nullptr;
};

TEST_F(ZBRecordTest, EveryItemTypeIsWrittenAndReadBack) {
  const EncodingCase cases[] = {
      {GV_IT_IDAUTO, 8, {KSTYPE_I8, L"-9223372036854775808"}, L"-9223372036854775808"},
      {GV_IT_TEXTE, 6, {KSTYPE_DSTRA, L"ABCDEFGH"}, L"ABCDE"},
      {GV_IT_I2, 2, {KSTYPE_I4, L"-32768"}, L"-32768"},
      {GV_IT_I1, 1, {KSTYPE_DSTRW, L"-128"}, L"-128"},
      {GV_IT_I4, 4, {KSTYPE_I4, L"2147483647"}, L"2147483647"},
      {GV_IT_R4, 4, {KSTYPE_R8, L"0.5"}, L"0.5"},
      {GV_IT_R8, 8, {KSTYPE_R8, L"-1.25"}, L"-1.25"},
      {GV_IT_UI2, 2, {KSTYPE_I4, L"65535"}, L"65535"},
      {GV_IT_HEURE, 10, {KSTYPE_DSTRA, L"134507250"}, L"134507250"},
      {GV_IT_UI1, 1, {KSTYPE_I4, L"255"}, L"255"},
      {GV_IT_REELTURBO, 8, {KSTYPE_R8, L"3.5"}, L"3.5"},
      {GV_IT_DATE8, 9, {KSTYPE_DSTRA, L"20240203"}, L"20240203"},
      {GV_IT_MONETAIRE, 10, {KSTYPE_DSTRW, L"-1234.567891"}, L"-1234.567891"},
      {GV_IT_I8, 8, {KSTYPE_I8, L"9223372036854775807"}, L"9223372036854775807"},
      {GV_IT_UI8, 8, {KSTYPE_DSTRW, L"18446744073709551615"}, L"18446744073709551615"},
      {GV_IT_UI4, 4, {KSTYPE_DSTRW, L"4294967295"}, L"4294967295"},
      {GV_IT_CHAR, 1, {KSTYPE_DSTRA, L"Q"}, L"Q"},
      {GV_IT_BOOLEEN, 1, {KSTYPE_BOOL, L"1"}, nullptr, "\x01"},
      {GV_IT_IDAUTO4, 4, {KSTYPE_I4, L"-7"}, L"-7"},
      {GV_IT_UNICODE, 12, {KSTYPE_DSTRW, L"a\U0001F600b\U00010348"}, L"a\U0001F600b"},
      {GV_IT_UNICODE, 14, {KSTYPE_DSTRW, L"a\U0001F600b\U00010348"}, L"a\U0001F600b\U00010348"},
      {GV_IT_DECIMAL, 9, {KSTYPE_DECIMAL, L"-1234567890123456.7891"}, L"-1234567890123456.7891"},
      {GV_IT_DATE6, 9, {KSTYPE_DSTRA, L"20240203"}, L"20240203"},
      {GV_IT_IMAGE, 12, {KSTYPE_DSTRA, L"picture.png"}, L"picture.png"},
      // Binary: the length on two bytes, then the bytes.
      {GV_IT_BINAIRE, 8, {KSTYPE_BIN, L"\x01\x02zz"}, nullptr, "\x04\x00\x01\x02zz\x00\x00"},
      // Date-time: day, month, year on two bytes, milliseconds since midnight on four.
      {GV_IT_DATETIME, 8, {KSTYPE_DATETIME, L"20240203134507250"}, nullptr, "\x03\x02\xe8\x07\xb2\x6b\xf3\x02"},
      // Duration: milliseconds on eight bytes (1 day, 1 h, 1 min, 1 s, 1 ms).
      {GV_IT_TIMELENGHT, 8, {KSTYPE_I8, L"90061001"}, nullptr, "\xc9\x38\x5e\x05\x00\x00\x00\x00"},
      {GV_IT_ENUMERATION, 4, {KSTYPE_DSTRW, L"two"}, L"two"},
      {GV_IT_COMBINAISON, 2, {KSTYPE_DSTRW, L"ack"}, L"ack"},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE("item type " + std::to_string(c.itemType) + " from " + Label(c.value));
    auto record = Record(static_cast<uint32_t>(c.size) + 3, 2);
    CGVItemDescription* item = Item(c.itemType, c.size, 1, 3, 1, c.itemType == GV_IT_DECIMAL ? 16 : 0,
                                    c.itemType == GV_IT_DECIMAL ? 4 : 0);
    CAny value;
    Make(value, c.value);
    ClearErrors();
    ASSERT_TRUE(record->SetItemValue(item, &value, 0, error)) << Report();
    EXPECT_TRUE(record->bItemValueDefined(item, 0));
    if (c.stored != nullptr) {
      EXPECT_EQ(Bytes(record->pbyGetValues() + 3, static_cast<size_t>(c.size)), std::string(c.stored, c.size));
    }
    CAny read;
    ASSERT_TRUE(record->GetItemValue(&read, item, 0, error)) << Report();
    EXPECT_EQ(read.nGetTypeCode(), c.itemType == GV_IT_ENUMERATION || c.itemType == GV_IT_COMBINAISON
                                       ? KSTYPE_DSTRW
                                       : ConverteItemToKSType(c.itemType));
    if (c.readBack != nullptr) {
      EXPECT_EQ(AsciiNarrow(TextOf(read)), AsciiNarrow(c.readBack));
    } else if (c.value.type == ConverteItemToKSType(c.itemType)) {
      int equal = 0;
      EXPECT_EQ(nEgalite(read, value, &equal, 0), ANY_OK);
      EXPECT_TRUE(equal) << AsciiNarrow(TextOf(read)) << " read back for " << AsciiNarrow(TextOf(value));
    }
    // Nothing outside the item moved; the other item's bit is untouched.
    EXPECT_EQ(Bytes(record->pbyGetValues(), 3), std::string(3, '\0'));
    EXPECT_EQ(record->pbyGetNullValuesFlags()[0], 0x40);
    // NULL: the bit goes and the element is zeroed.
    record->SetItemValueDefined(item, false, 0);
    EXPECT_FALSE(record->bItemValueDefined(item, 0));
    EXPECT_EQ(Bytes(record->pbyGetValues() + 3, static_cast<size_t>(c.size)), std::string(c.size, '\0'));
  }
}

TEST_F(ZBRecordTest, TextsKeepTheirTerminatorAndBinariesTheirLength) {
  auto record = Record(40, 4);
  CGVItemDescription* text = Item(GV_IT_TEXTE, 6, 0, 0);
  record->SetItemValue(text, "ABCDEFGH", 8, 0);
  EXPECT_EQ(Bytes(record->pbyGetValues(), 6), std::string("ABCDE\0", 6));

  CGVItemDescription* binary = Item(GV_IT_BINAIRE, 8, 1, 6);
  record->SetItemValue(binary, "0123456789", 10, 0);
  EXPECT_EQ(Bytes(record->pbyGetValues() + 6, 8), std::string("\x06\x00" "012345", 8));
  CAny read;
  record->GetItemValue(&read, binary, 0);
  EXPECT_EQ(read.nGetTypeCode(), KSTYPE_BIN);

  CGVItemDescription* wide = Item(GV_IT_UNICODE, 8, 2, 14);
  const std::wstring five = L"abcde";
  record->SetItemValue(wide, five.c_str(), static_cast<uint32_t>(five.size() * sizeof(wchar_t)), 0);
  EXPECT_EQ(Bytes(record->pbyGetValues() + 14, 8), std::string("a\0b\0c\0\0\0", 8));

  CGVItemDescription* time = Item(GV_IT_HEURE, 7, 3, 22);
  CDateTimeBase moment{};
  moment.Set(2024, 2, 3, 13, 45, 7, 250);
  CAny dateTime;
  dateTime.SetDATETIME(reinterpret_cast<const CDateTime*>(&moment));
  ASSERT_TRUE(record->SetItemValue(time, &dateTime, 0));
  EXPECT_EQ(Bytes(record->pbyGetValues() + 22, 7), std::string("134507\0", 7));
}

// A Unicode item read into a host value the reader keeps reusing: the
// characters the UTF-16 converter gives for the item's units up to the
// first zero unit (pairs joined, lone surrogates as the converter reads
// them), whatever the value held before; a copy taken from the value keeps
// its own text when the value is read again. A longer item gets a pair, a
// lone half, a zero, or a pair or a lone half followed by a zero at every
// place among units at the edges of the surrogate range; an item of 26
// units (read eight at a time where none is zero or a surrogate half) the
// same at every place of two blocks and the tail.
TEST_F(ZBRecordTest, UnicodeItemsReadLikeTheConverterIntoAReusedValue) {
  std::vector<std::vector<uint16_t>> shortCases = {
      {'a', 'b', 'c'},    {'a', 0xD83D, 0xDE00, 'b'}, {0xD83D, 'a'},      {0xDC00, 'z'}, {'x', 'y', 0xD83D},
      {'1', '2', '3', '4', '5', '6'}, {0, 'a'},        {'x', 0, 'y'},      {0xE9, 0x4E2C, 0xFFFE}, {}};
  std::vector<std::vector<uint16_t>> longCases;
  const std::vector<uint16_t> around = {'a', 0xD7FF, 0xE000, 0xF800, 0xFFFF, 0x00E9, 0x4E2C, 0x0100,
                                        'z', 0xF8FF, 0x7FFF, 0x8000, 0x0001};
  const std::vector<std::vector<uint16_t>> specials = {{0xD83D, 0xDE00},    {0xDBFF, 'a'}, {0xDC00},   {0},
                                                       {0xD83D, 0xDE00, 0}, {0xDC00, 0},   {0xD83D, 0}};
  std::vector<uint16_t> twice = around;
  twice.insert(twice.end(), around.rbegin(), around.rend());
  std::vector<std::vector<uint16_t>> blockCases;
  using SBase = std::pair<const std::vector<uint16_t>*, std::vector<std::vector<uint16_t>>*>;
  for (const auto& [base, into] : {SBase{&around, &longCases}, SBase{&twice, &blockCases}}) {
    into->push_back(*base);
    for (size_t at = 0; at < base->size(); ++at) {
      for (const std::vector<uint16_t>& special : specials) {
        std::vector<uint16_t> units = *base;
        for (size_t k = 0; k < special.size() && at + k < units.size(); ++k) units[at + k] = special[k];
        into->push_back(units);
      }
    }
  }
  for (const auto* cases : {&shortCases, &longCases, &blockCases}) {
    const uint32_t count = cases == &shortCases ? 6 : cases == &longCases ? 13 : 26;
    auto record = Record(2 * count + 1, 1);
    // At offset 1: the units lie unaligned.
    CGVItemDescription* wide = Item(GV_IT_UNICODE, static_cast<int>(2 * count), 0, 1);
    CAny read;
    CAny kept;
    std::wstring keptText = WideTextOf(kept);
    for (const std::vector<uint16_t>& units : *cases) {
      SCOPED_TRACE(::testing::PrintToString(units));
      std::vector<uint16_t> area(count, 0);
      std::copy(units.begin(), units.end(), area.begin());
      std::memcpy(record->pbyGetValues() + 1, area.data(), 2 * count);
      record->SetItemValueDefined(wide, true, 0);
      size_t length = 0;
      while (length < area.size() && area[length] != 0) ++length;
      CXYString<wchar_t> expected;
      expected.nAffecteUTF16(area.data(), static_cast<int>(length));

      ASSERT_TRUE(record->GetItemValue(&read, wide, 0, error));
      EXPECT_EQ(read.nGetTypeCode(), KSTYPE_DSTRW);
      EXPECT_FALSE(read.bIsNull());
      EXPECT_EQ(WideTextOf(read), std::wstring(expected.pszGet()));
      // The whole text, not just up to a zero inside it.
      EXPECT_EQ(CAny_KSDSTRW::pString(&read.m_clIntern)->nGetLongueur(), expected.nGetLongueur());
      EXPECT_EQ(WideTextOf(kept), keptText);
      kept = read;
      keptText = WideTextOf(read);
    }
  }
}

TEST_F(ZBRecordTest, UnicodeItemsOfEverySizeTakeTheTextWholeOrCutBeforeAPair) {
  // Room for 255, 256, 257 and 600 units: either side of the units made on
  // the stack and far above.
  for (const int room : {255, 256, 257, 600}) {
    SCOPED_TRACE("room " + std::to_string(room));
    auto record = Record(static_cast<uint32_t>(2 * room + 2) + 1, 1);
    CGVItemDescription* wide = Item(GV_IT_UNICODE, 2 * room + 2, 0, 1);
    const std::wstring pair = L"😀";
    struct {
      std::wstring text;
      std::wstring stored;
    } cases[] = {
        {std::wstring(static_cast<size_t>(room - 2), L'x') + pair, std::wstring(static_cast<size_t>(room - 2), L'x') + pair},
        {std::wstring(static_cast<size_t>(room - 1), L'x') + pair + L"yy", std::wstring(static_cast<size_t>(room - 1), L'x')},
        {std::wstring(static_cast<size_t>(room + 7), L'\u00e9'), std::wstring(static_cast<size_t>(room), L'\u00e9')},
    };
    for (const auto& c : cases) {
      CAny value;
      WideText(value, c.text.c_str());
      ASSERT_TRUE(record->SetItemValue(wide, &value, 0, error)) << Report();
      EXPECT_TRUE(record->bItemValueDefined(wide, 0));
      CAny read;
      ASSERT_TRUE(record->GetItemValue(&read, wide, 0, error)) << Report();
      EXPECT_EQ(WideTextOf(read), c.stored);
      // The unit after the room is the terminator; the byte before the item
      // is untouched.
      const uint8_t* values = record->pbyGetValues();
      EXPECT_EQ(values[0], 0);
      EXPECT_EQ(values[1 + 2 * room], 0);
      EXPECT_EQ(values[2 + 2 * room], 0);
    }
  }
}

TEST_F(ZBRecordTest, AMemoSlotIsAllOnesWhenNullAndZeroWhenSet) {
  auto record = Record(8, 1);
  CGVItemDescription* memo = Item(GV_IT_MEMOUNICODE, 8, 0, 0);
  record->SetItemValueDefined(memo, false, 0);
  EXPECT_EQ(Bytes(record->pbyGetValues(), 8), std::string(8, '\xFF'));
  EXPECT_EQ(record->pbyGetNullValuesFlags()[0], 0x00);
  record->SetItemValueDefined(memo, true, 0);
  EXPECT_EQ(Bytes(record->pbyGetValues(), 8), std::string(8, '\0'));
  EXPECT_EQ(record->pbyGetNullValuesFlags()[0], 0x80);
}

TEST_F(ZBRecordTest, AValueTheItemCannotTakeIsRefusedAndTheItemKept) {
  auto record = Record(8, 2);
  CGVItemDescription* number = Item(GV_IT_I4, 4, 0, 0);
  CAny seven;
  seven.SetI4(7);
  ASSERT_TRUE(record->SetItemValue(number, &seven, 0));
  CAny text;
  Text(text, L"not a number");
  EXPECT_FALSE(record->SetItemValue(number, &text, 0, error));
  EXPECT_EQ(UserError(), kUserErrorConversion);
  EXPECT_NE(Report().find("IERIREZEZ=11.1"), std::string::npos) << Report();
  int32_t held = 0;
  std::memcpy(&held, record->pbyGetValues(), 4);
  EXPECT_EQ(held, 7);

  // The host objects' refusals are errors, not exceptions.
  CGVItemDescription* enumeration = Item(GV_IT_ENUMERATION, 4, 1, 4);
  ClearErrors();
  CAny unknown;
  Text(unknown, L"four");
  EXPECT_FALSE(record->SetItemValue(enumeration, &unknown, 0, error));
  EXPECT_EQ(UserError(), kUserErrorConversion);
  const uint32_t outside = 9;
  record->SetItemValue(enumeration, &outside, 4, 0);
  ClearErrors();
  CAny read;
  EXPECT_FALSE(record->GetItemValue(&read, enumeration, 0, error));
  EXPECT_EQ(UserError(), kUserErrorConversion);
}

// An item that does not lie inside the value area, or any item of a record
// that has no block yet (no value area at all), is neither read nor written.
TEST_F(ZBRecordTest, AnItemOutsideTheValueAreaIsNeitherReadNorWritten) {
  auto record = Record(4, 1);
  CGVItemDescription* beyond = Item(GV_IT_I8, 8, 0, 0);
  EXPECT_EQ(record->pbyGetItemValue(beyond, 0), nullptr);
  CAny value;
  value.SetI8(1);
  EXPECT_FALSE(record->SetItemValue(beyond, &value, 0));
  EXPECT_EQ(Bytes(record->pbyGetValues(), 4), std::string(4, '\0'));
  CAny read;
  EXPECT_FALSE(record->GetItemValue(&read, beyond, 0, error));

  CGVZBRecord unsized;
  CGVItemDescription* first = Item(GV_IT_I4, 4, 0, 0);
  EXPECT_EQ(unsized.pbyGetItemValue(first, 0), nullptr);
  EXPECT_FALSE(unsized.GetItemValue(&read, first, 0, error));
  EXPECT_FALSE(unsized.GetItemValue(&read, first, -1, error));
  EXPECT_FALSE(unsized.SetItemValue(first, &value, 0));
}

// An item of a class derived from the driver's, which the record asks
// through its slots; it answers offsets `shift` bytes further than the
// driver's own class does.
class DerivedItem final : public CGVItemDescription {
 public:
  explicit DerivedItem(int shift) : shift_(shift) {}
  int nGetOffset(int element) override { return CGVItemDescription::nGetOffset(element) + shift_; }

 private:
  int shift_;
};

// An element whose offset (the item's offset plus the element times its
// size) passes what an int holds has no place (-1), through the slot and
// the driver's own fields alike: it is neither read nor written, even where
// the sum cut to 32 bits would fall back inside the area.
TEST_F(ZBRecordTest, AnElementPastWhatAnIntPlacesIsNeitherReadNorWritten) {
  struct Case {
    int offset;
    int element;
    int size;
  } const cases[] = {
      {8, 4, 0x40000000},      // 2^32 + 8: 8 once cut
      {INT_MAX - 3, 1, 8},     // just past the largest int
      {0, INT_MAX, 4},         // the element count alone
      {-8, INT_MAX, INT_MAX},  // a negative offset does not bring it back
  };
  auto record = Record(16, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " + " + std::to_string(c.element) + " x " +
                 std::to_string(c.size));
    CGVItemDescription* own = Item(GV_IT_I4, 4, 0, c.offset, 2);
    CGVItemDescription* asked = Init(new DerivedItem(0), GV_IT_I4, 4, 0, c.offset, 2);
    for (CGVItemDescription* item : {own, asked}) item->SetItemSize(c.size);
    EXPECT_EQ(own->nGetOwnOffset(c.element), -1);
    EXPECT_EQ(static_cast<IGVItemDescription*>(own)->nGetOffset(c.element), -1);
    for (CGVItemDescription* item : {own, asked}) {
      EXPECT_EQ(record->pbyGetItemValue(item, c.element), nullptr);
      CAny read;
      EXPECT_FALSE(record->GetItemValue(&read, item, c.element, error));
      CAny value;
      value.SetI4(7);
      EXPECT_FALSE(record->SetItemValue(item, &value, c.element));
    }
    EXPECT_EQ(Bytes(record->pbyGetValues(), 16), std::string(16, '\0'));
  }
}

// An element narrower than what a value of its item's host type holds (a
// 16-bit auto-increment identifier, a host's item of a size of its own),
// laid out last in the record: read as its bytes then zeros, never past the
// record, into a fresh value and into one of that type holding other bytes,
// for the driver's own item and for one asked through its slots. A number
// read so writes back the same bytes, and nothing outside the element.
TEST_F(ZBRecordTest, AnElementNarrowerThanItsTypeIsReadAsItsBytesThenZeros) {
  struct Case {
    int type;
    int size;
    size_t held;  // the host value's bytes; 0 for a date or time text
  };
  const Case cases[] = {
      {GV_IT_IDAUTO, 1, 8},     {GV_IT_IDAUTO, 2, 8},     {GV_IT_I2, 1, 2},         {GV_IT_UI2, 1, 2},
      {GV_IT_I4, 2, 4},         {GV_IT_UI4, 3, 4},        {GV_IT_IDAUTO4, 2, 4},    {GV_IT_R4, 3, 4},
      {GV_IT_BOOLEEN, 1, 4},    {GV_IT_I8, 4, 8},         {GV_IT_UI8, 7, 8},        {GV_IT_R8, 4, 8},
      {GV_IT_REELTURBO, 5, 8},  {GV_IT_TIMELENGHT, 6, 8}, {GV_IT_DATETIME, 4, 8},   {GV_IT_MONETAIRE, 8, 10},
      {GV_IT_DATE8, 7, 0},      {GV_IT_DATE6, 5, 0},      {GV_IT_HEURE, 8, 0},
  };
  constexpr uint32_t kBefore = 3;
  for (const Case& c : cases) {
    const auto size = static_cast<uint32_t>(c.size);
    auto record = Record(kBefore + size, 2);
    CGVItemDescription* own = Item(c.type, c.size, 1, kBefore);
    CGVItemDescription* asked = Init(new DerivedItem(0), c.type, c.size, 1, kBefore);
    // Digits without a terminator (they make a date or time text and
    // nonzero bytes of a number).
    std::string element;
    for (uint32_t i = 0; i < size; ++i) element += static_cast<char>('1' + i);
    const uint16_t hostType = ConverteItemToKSType(c.type);
    for (CGVItemDescription* item : {own, asked}) {
      for (const bool reused : {false, true}) {
        SCOPED_TRACE("item type " + std::to_string(c.type) + " of " + std::to_string(c.size) +
                     (item == own ? " (own)" : " (slots)") + (reused ? " into a held value" : ""));
        std::memcpy(record->pbyGetValues(), "abc", kBefore);
        std::memcpy(record->pbyGetValues() + kBefore, element.data(), size);
        record->SetItemValueDefined(item, true, 0);
        CAny read;
        if (reused) {
          read.__SetType(hostType, 0);
          const void* address = nullptr;
          read.m_clIntern.nGetDataAdr(&address);
          std::memset(const_cast<void*>(address), c.held > 0 ? 0xEE : '7', std::max<size_t>(c.held, 1));
        }
        ClearErrors();
        ASSERT_TRUE(record->GetItemValue(&read, item, 0, error)) << Report();
        ASSERT_EQ(read.nGetTypeCode(), hostType);
        if (c.held == 0) {
          EXPECT_EQ(AsciiNarrow(TextOf(read)), element);
          continue;
        }
        const void* address = nullptr;
        read.m_clIntern.nGetDataAdr(&address);
        ASSERT_NE(address, nullptr);
        std::string expected = element;
        expected.resize(c.held, '\0');
        EXPECT_EQ(Bytes(static_cast<const uint8_t*>(address), c.held), expected);
        std::memset(record->pbyGetValues() + kBefore, 0, size);
        ASSERT_TRUE(record->SetItemValue(item, &read, 0, error)) << Report();
        EXPECT_EQ(Bytes(record->pbyGetValues(), kBefore + size), "abc" + element);
      }
    }
  }
}

// The bytes of an item compared between two records as two address reads
// and a memcmp give it: records of one area size and of two, the item
// inside both, ending one, past one, an element size of one to sixteen,
// equal and unequal by the first or the last byte, for the driver's own
// item and for one asked through its slots (both at the same offset).
TEST_F(ZBRecordTest, AnItemsBytesDifferBetweenTwoRecordsAsTwoReadsCompare) {
  const uint32_t areas[][2] = {{32, 32}, {32, 24}, {24, 32}, {20, 20}};
  const int sizes[] = {1, 4, 8, 16};
  const int offsets[] = {0, 4, 12, 16, 20};
  for (const auto& area : areas) {
    for (const int size : sizes) {
      for (const int offset : offsets) {
        CGVItemDescription* own = Item(GV_IT_BINAIRE, size, 0, offset);
        CGVItemDescription* slots = Init(new DerivedItem(0), GV_IT_BINAIRE, size, 0, offset);
        for (int change = -1; change < 2; ++change) {
          auto a = Record(area[0], 1);
          auto b = Record(area[1], 1);
          for (uint32_t k = 0; k < area[0]; ++k) a->pbyGetValues()[k] = static_cast<uint8_t>(k * 7 + 1);
          for (uint32_t k = 0; k < area[1]; ++k) b->pbyGetValues()[k] = static_cast<uint8_t>(k * 7 + 1);
          // change 0: the item's first byte in b, 1: its last.
          const int changed = change == 0 ? offset : offset + size - 1;
          if (change >= 0 && static_cast<uint32_t>(changed) < area[1]) b->pbyGetValues()[changed] ^= 0x10;
          for (CGVItemDescription* item : {own, slots}) {
            const uint8_t* x = a->pbyGetItemValue(item, 0);
            const uint8_t* y = b->pbyGetItemValue(item, 0);
            const bool expected =
                x != nullptr && y != nullptr && std::memcmp(x, y, static_cast<size_t>(size)) != 0;
            EXPECT_EQ(a->bItemBytesDiffer(b.get(), item, g_pclOwnItem(item), static_cast<size_t>(size)),
                      expected)
                << area[0] << "/" << area[1] << " size " << size << " at " << offset << " change " << change
                << (item == own ? " own" : " slots");
          }
        }
      }
    }
  }
}

// An item to read: its type, element size and, for a decimal, its digits.
struct Kind {
  int type;
  int size;
  int integer;
  int decimal;
};

// All that a read left in a host value: its type word, its text and its
// data bytes.
std::string FormOf(const CAny& value) {
  std::string form = std::to_string(value.m_clIntern.m_wType) + "|";
  for (wchar_t c : ValueTest::WideTextOf(value)) form += std::to_string(static_cast<uint32_t>(c)) + ",";
  if ((value.m_clIntern.m_wType & static_cast<uint16_t>(~KSTYPE_FLAGS)) != KSTYPE_DECIMAL) {
    const void* address = nullptr;
    size_t size = 0;
    value.m_clIntern.nGetDataAdr(&address);
    value.m_clIntern.nGetUtilDataSize(&size);
    form += "|";
    if (address != nullptr) form += std::string(static_cast<const char*>(address), size);
  }
  return form;
}

// The driver's own items are read from their fields, any other through its
// slots: both give the same for every item type, element (whole item, each
// of two, one past) and place (inside the area, ending it, one byte past,
// never laid out, no size), over three areas, into fresh and reused values.
// The items are laid out anew between reads, as when the host changes its
// layout mid-browse; a derived class answering another offset is followed.
TEST_F(ZBRecordTest, OwnItemsReadExactlyAsTheirSlotsAnswer) {
  const Kind kinds[] = {{GV_IT_I4, 4, 0, 0},       {GV_IT_I8, 8, 0, 0},          {GV_IT_UI8, 8, 0, 0},
                        {GV_IT_R8, 8, 0, 0},       {GV_IT_MONETAIRE, 10, 0, 0},  {GV_IT_DATETIME, 8, 0, 0},
                        {GV_IT_UNICODE, 12, 0, 0}, {GV_IT_TEXTE, 6, 0, 0},       {GV_IT_BINAIRE, 8, 0, 0},
                        {GV_IT_DECIMAL, 9, 16, 4}, {GV_IT_MEMOUNICODE, 8, 0, 0}, {GV_IT_BOOLEEN, 1, 0, 0}};
  constexpr uint32_t kArea = 40;
  // Patterned bytes (surrogate halves, 0xFF runs and zeros among them), all
  // zeros, all ones.
  std::vector<std::string> areas(3, std::string(kArea, '\0'));
  for (uint32_t i = 0; i < kArea; ++i)
    areas[0][i] = static_cast<char>(i % 5 == 1 ? 0xD8 : (i * 37 + 11) & 0xFF);
  areas[2].assign(kArea, '\xFF');
  auto record = Record(kArea, 2);
  CAny reusedOwn;
  CAny reusedSlot;
  for (const Kind& kind : kinds) {
    CGVItemDescription* own = Item(kind.type, kind.size, 1, 0, 2, kind.integer, kind.decimal);
    CGVItemDescription* asked =
        Init(new DerivedItem(0), kind.type, kind.size, 1, 0, 2, kind.integer, kind.decimal);
    const int size = own->nGetItemSize();
    const int offsets[] = {3, static_cast<int>(kArea) - 2 * size, static_cast<int>(kArea) - 2 * size + 1, -1,
                           0};
    for (const int offset : offsets) {
      // The last place has no size.
      const bool sizeless = offset == 0;
      for (CGVItemDescription* item : {own, asked}) {
        item->SetOffset(offset);
        item->SetItemSize(sizeless ? 0 : size);
      }
      for (const std::string& area : areas) {
        std::memcpy(record->pbyGetValues(), area.data(), kArea);
        for (const int element : {-1, 0, 1, 2}) {
          SCOPED_TRACE("type " + std::to_string(kind.type) + " offset " + std::to_string(offset) +
                       " element " + std::to_string(element) + " area " +
                       std::to_string(&area - areas.data()));
          EXPECT_EQ(record->pbyGetItemValue(own, element), record->pbyGetItemValue(asked, element));
          CAny fromOwn;
          CAny fromSlots;
          EXPECT_EQ(record->GetItemValue(&fromOwn, own, element, error),
                    record->GetItemValue(&fromSlots, asked, element, error));
          EXPECT_EQ(FormOf(fromOwn), FormOf(fromSlots));
          EXPECT_EQ(record->GetItemValue(&reusedOwn, own, element, error),
                    record->GetItemValue(&reusedSlot, asked, element, error));
          EXPECT_EQ(FormOf(reusedOwn), FormOf(reusedSlot));
        }
      }
    }
  }
  // A derived class's own answer counts: two bytes further on.
  std::memcpy(record->pbyGetValues(), areas[0].data(), kArea);
  CGVItemDescription* shifted = Init(new DerivedItem(2), GV_IT_I8, 8, 1, 3);
  CGVItemDescription* there = Item(GV_IT_I8, 8, 1, 5);
  EXPECT_EQ(record->pbyGetItemValue(shifted, 0), record->pbyGetValues() + 5);
  CAny a;
  CAny b;
  ASSERT_TRUE(record->GetItemValue(&a, shifted, 0, error));
  ASSERT_TRUE(record->GetItemValue(&b, there, 0, error));
  EXPECT_EQ(FormOf(a), FormOf(b));
}

// A host value that held something before is read into through the
// driver's own item exactly as through the slots: every item type (each
// size the host gives it, and a size other than its host type's), into a
// fresh value, a value of the item's host type holding other bytes, the same
// NULL, with the host's flag or with a behaviour of the host's own (whose
// SetValue of a length stores a mark of its own), a wide text and an
// integer.
TEST_F(ZBRecordTest, OwnItemsReadIntoAValueReadBeforeAsTheSlotsDo) {
  const Kind kinds[] = {
      {GV_IT_IDAUTO, 8, 0, 0},       {GV_IT_TEXTE, 6, 0, 0},        {GV_IT_I2, 2, 0, 0},
      {GV_IT_I1, 1, 0, 0},           {GV_IT_I4, 4, 0, 0},           {GV_IT_I4, 8, 0, 0},
      {GV_IT_I4, 2, 0, 0},           {GV_IT_R4, 4, 0, 0},           {GV_IT_R8, 8, 0, 0},
      {GV_IT_UI2, 2, 0, 0},          {GV_IT_DATE6, 9, 0, 0},        {GV_IT_HEURE, 10, 0, 0},
      {GV_IT_UI1, 1, 0, 0},          {GV_IT_REELTURBO, 8, 0, 0},    {GV_IT_DATE8, 9, 0, 0},
      {GV_IT_MEMOTEXTE, 8, 0, 0},    {GV_IT_MEMOBINAIRE4, 8, 0, 0}, {GV_IT_MONETAIRE, 10, 0, 0},
      {GV_IT_MONETAIRE, 8, 0, 0},    {GV_IT_MEMOBINAIRE, 8, 0, 0},  {GV_IT_I8, 8, 0, 0},
      {GV_IT_UI8, 8, 0, 0},          {GV_IT_IMAGE, 12, 0, 0},       {GV_IT_UI4, 4, 0, 0},
      {GV_IT_BINAIRE, 8, 0, 0},      {GV_IT_DATETIME, 8, 0, 0},     {GV_IT_TIMELENGHT, 8, 0, 0},
      {GV_IT_CHAR, 1, 0, 0},         {GV_IT_CHAR, 3, 0, 0},         {GV_IT_BOOLEEN, 1, 0, 0},
      {GV_IT_BOOLEEN, 4, 0, 0},      {GV_IT_IDAUTO4, 4, 0, 0},      {GV_IT_UNICODE, 12, 0, 0},
      {GV_IT_MEMOUNICODE, 8, 0, 0},  {GV_IT_DECIMAL, 9, 16, 4},     {GV_IT_ENUMERATION, 4, 0, 0},
      {GV_IT_COMBINAISON, 2, 0, 0},
  };
  enum Before {
    kFresh,
    kOtherBytes,
    kOtherBytesNull,
    kOtherBytesHostFlag,
    kOtherBytesHostBehaviour,
    kWideText,
    kInteger
  };
  constexpr uint32_t kArea = 40;
  constexpr int kOffset = 3;
  // The row read: patterned bytes (surrogate halves, zeros and a known
  // enumeration number among them); the row before: all ones but for the
  // enumeration's number.
  auto record = Record(kArea, 2);
  auto before = Record(kArea, 2);
  for (uint32_t i = 0; i < kArea; ++i) {
    record->pbyGetValues()[i] = static_cast<uint8_t>(i % 5 == 1 ? 0xD8 : (i * 37 + 11) & 0xFF);
    before->pbyGetValues()[i] = 0xFF;
  }
  const uint32_t two = 2;
  const uint32_t three = 3;
  std::memcpy(record->pbyGetValues() + kOffset, &two, 4);
  std::memcpy(before->pbyGetValues() + kOffset, &three, 4);
  for (const Kind& kind : kinds) {
    CGVItemDescription* own = Item(kind.type, kind.size, 1, kOffset, 1, kind.integer, kind.decimal);
    CGVItemDescription* slots =
        Init(new DerivedItem(0), kind.type, kind.size, 1, kOffset, 1, kind.integer, kind.decimal);
    for (const Before state : {kFresh, kOtherBytes, kOtherBytesNull, kOtherBytesHostFlag,
                               kOtherBytesHostBehaviour, kWideText, kInteger}) {
      SCOPED_TRACE("type " + std::to_string(kind.type) + " size " + std::to_string(kind.size) + " before " +
                   std::to_string(state));
      // Outlive the values that use them.
      CAny_Intern::STVTable hostBehaviours[2];
      CAny values[2];
      for (int i = 0; i < 2; ++i) {
        CGVItemDescription* item = i == 0 ? own : slots;
        CAny& value = values[i];
        if (state == kWideText) WideText(value, L"a text read before");
        if (state == kInteger) value.SetI4(-7);
        if (state == kOtherBytes || state == kOtherBytesNull || state == kOtherBytesHostFlag ||
            state == kOtherBytesHostBehaviour) {
          before->GetItemValue(&value, item, 0, error);
          // A value holding a number, a currency, a date and time or a
          // duration in its own bytes.
          const uint8_t code = value.nGetTypeCode();
          const bool fixedSize = code == KSTYPE_I1 || code == KSTYPE_I2 || code == KSTYPE_I4 ||
                                 code == KSTYPE_I8 || code == KSTYPE_UI1 || code == KSTYPE_UI2 ||
                                 code == KSTYPE_UI4 || code == KSTYPE_UI8 || code == KSTYPE_R4 ||
                                 code == KSTYPE_R8 || code == KSTYPE_CY || code == KSTYPE_DATETIME ||
                                 code == KSTYPE_DUREE;
          if (state == kOtherBytesHostBehaviour && fixedSize) {
            hostBehaviours[i] = *value.m_clIntern.pGetVTable();
            hostBehaviours[i].pfnSetValueN = [](CAny_Intern* self, const void*, intptr_t) {
              std::memset(self->pbyValue(), 0x5A, 2);
            };
            value.m_clIntern.m_pVTable = &hostBehaviours[i];
          }
          if (state == kOtherBytesNull) value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
          if (state == kOtherBytesHostFlag) value.m_clIntern.m_wType |= KSTYPE_FLAG_HOST;
        }
      }
      EXPECT_EQ(record->GetItemValue(&values[0], own, 0, error), record->GetItemValue(&values[1], slots, 0, error));
      EXPECT_EQ(FormOf(values[0]), FormOf(values[1]));
    }
  }
}

// A Unicode item of the driver's own class read into a value holding a text
// whose buffer it holds alone with room for every unit (the text of the row
// before, NULL or not) is read where that buffer stands; the slots' read
// goes the general way. Both give the same for every text (empty, each
// length around the blocks of eight units and up to the whole item without
// a terminator, characters outside ASCII, pairs at the start, across a
// block's end and at the item's end, surrogates standing alone before and
// after the zero), into every kind of value held before (room to spare,
// room for exactly every unit, for one fewer, too little, shared with
// another value, emptied, NULL, with the host's flag, with the search
// filler's flag, an integer, nothing): the value's type
// word and text, the text's length, flags and terminator, whether the
// buffer was kept, and the sharer's text untouched.
TEST_F(ZBRecordTest, OwnUnicodeItemsReadIntoATextHeldBeforeAsTheSlotsDo) {
  std::vector<std::vector<uint16_t>> texts = {
      {0xE9, 0x4E2C, 0xFFFE, 0xF800, 0xD7FF, 0xE000, 0xFFFF, 0x0100, 0x7F, 0x80},
      {0xD83D, 0xDE00, 'a'},
      {'a', 'b', 'c', 'd', 'e', 'f', 'g', 0xD83D, 0xDE00, 'h'},
      {'a', 'b', 'c', 'd', 'e', 'f', 'g', 0xDBFF, 0xDFFF},
      {'a', 'b', 'c', 'd', 'e', 'f', 'g', 0xD800, 0},
      {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0xDC00, 'i'},
      {'a', 0xD800, 'b'},
      {'a', 0xDC00},
      {0xD83D},
      {'a', 0, 0xD800, 0xDC00},
      {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 0, 0xDC00},
  };
  // Every length from none to the whole item, of ASCII and of U+00E9.
  for (size_t length = 0; length <= 20; ++length) {
    texts.emplace_back(length, 'x');
    texts.emplace_back(length, 0xE9);
  }
  // A pair ending the item, and one cut by its end.
  std::vector<uint16_t> last(18, 'y');
  last.insert(last.end(), {0xD83D, 0xDE00});
  texts.push_back(last);
  last[18] = 'y';
  last[19] = 0xD83D;
  texts.push_back(last);
  enum Before {
    kRoom,
    kRoomExactly,
    kOneShort,
    kTooLittle,
    kShared,
    kEmptied,
    kNull,
    kHostFlag,
    kFiller,
    kInteger,
    kNothing
  };
  struct Kind {
    int type;
    int size;
  };
  // 20 units, the same and an odd byte, and a memo's 4 units.
  for (const Kind kind : {Kind{GV_IT_UNICODE, 40}, Kind{GV_IT_UNICODE, 41}, Kind{GV_IT_MEMOUNICODE, 8}}) {
    // At offset 1, ending the area: the units lie unaligned, and nothing
    // past the item may be read.
    auto record = Record(static_cast<uint32_t>(kind.size) + 1, 1);
    CGVItemDescription* own = Item(kind.type, kind.size, 0, 1);
    CGVItemDescription* slots = Init(new DerivedItem(0), kind.type, kind.size, 0, 1);
    ASSERT_NE(g_pclOwnItem(own), nullptr);
    ASSERT_EQ(g_pclOwnItem(slots), nullptr);
    const size_t units = static_cast<size_t>(kind.size) / 2;
    for (const std::vector<uint16_t>& text : texts) {
      std::vector<uint16_t> area(units, 0);
      std::copy_n(text.begin(), std::min(text.size(), units), area.begin());
      std::memset(record->pbyGetValues(), 0xA5, static_cast<size_t>(kind.size) + 1);
      std::memcpy(record->pbyGetValues() + 1, area.data(), 2 * units);
      for (const Before before : {kRoom, kRoomExactly, kOneShort, kTooLittle, kShared, kEmptied, kNull,
                                  kHostFlag, kFiller, kInteger, kNothing}) {
        SCOPED_TRACE("type " + std::to_string(kind.type) + " size " + std::to_string(kind.size) + " before " +
                     std::to_string(before) + " text " + ::testing::PrintToString(text));
        CAny values[2];
        CAny sharers[2];
        const wchar_t* buffers[2] = {};
        for (int i = 0; i < 2; ++i) {
          CAny& value = values[i];
          if (before == kInteger) value.SetI4(-7);
          if (before == kTooLittle) WideText(value, L"ab");
          if (before != kInteger && before != kNothing && before != kTooLittle)
            WideText(value, L"a text read before, longer than any item");
          if (before == kRoomExactly || before == kOneShort) {
            // A buffer of room for exactly the item's units, or one fewer.
            const int room = static_cast<int>(units) - (before == kOneShort ? 1 : 0);
            CXYString<wchar_t>* held = CAny_KSDSTRW::pString(&value.m_clIntern);
            held->ReleaseDynStr();
            ASSERT_EQ(held->nSetLength(room), STRMEM_OK);
            ASSERT_EQ(held->nGetCapacite(), room);
            held->SetUtilLength(1);
          }
          if (before == kShared) sharers[i] = value;
          if (before == kEmptied) g_EmptyWideText(CAny_KSDSTRW::pString(&value.m_clIntern));
          if (before == kNull) value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
          if (before == kHostFlag) value.m_clIntern.m_wType |= KSTYPE_FLAG_HOST;
          if (before == kFiller) CAny_KSDSTRW::pString(&value.m_clIntern)->__SetFlags(STRMEM_FLAG_FILLER);
          if ((value.m_clIntern.m_wType & static_cast<uint16_t>(~KSTYPE_FLAGS)) == KSTYPE_DSTRW)
            buffers[i] = CAny_KSDSTRW::pString(&value.m_clIntern)->pszGetBuffer();
        }
        EXPECT_EQ(record->GetItemValue(&values[0], own, 0, error),
                  record->GetItemValue(&values[1], slots, 0, error));
        EXPECT_EQ(FormOf(values[0]), FormOf(values[1]));
        for (int i = 0; i < 2; ++i) ASSERT_EQ(values[i].nGetTypeCode(), KSTYPE_DSTRW);
        CXYString<wchar_t>* read[2] = {CAny_KSDSTRW::pString(&values[0].m_clIntern),
                                       CAny_KSDSTRW::pString(&values[1].m_clIntern)};
        EXPECT_EQ(read[0]->nGetLongueur(), read[1]->nGetLongueur());
        EXPECT_EQ(read[0]->dwGetFlags(), read[1]->dwGetFlags());
        EXPECT_EQ(read[0]->pszGet()[read[0]->nGetLongueur()], 0);
        EXPECT_EQ(read[0]->pszGetBuffer() == buffers[0], read[1]->pszGetBuffer() == buffers[1]);
        EXPECT_EQ(WideTextOf(sharers[0]), WideTextOf(sharers[1]));
        if (before == kShared) {
          EXPECT_EQ(WideTextOf(sharers[0]), L"a text read before, longer than any item");
        }
      }
    }
  }
}

// A date or time item whose text is shorter than its host type's is read
// into a value that held something else (an integer, a currency, the longer
// text of another row) exactly as into a new value: the characters the value
// hands out past the text (its fill buffer, its data over the data size) are
// zeros, not what it held.
TEST_F(ZBRecordTest, ShortDateAndTimeTextsReadAsIntoANewValue) {
  struct Case {
    int type;
    int size;
    const char* text;
  } const cases[] = {{GV_IT_DATE8, 9, ""},       {GV_IT_DATE8, 9, "2024"}, {GV_IT_DATE8, 9, "20240131"},
                     {GV_IT_DATE6, 7, "202401"}, {GV_IT_HEURE, 5, "1230"}, {GV_IT_HEURE, 10, ""},
                     {GV_IT_HEURE, 7, "123045"}};
  auto record = Record(16, 1);
  auto longer = Record(16, 1);
  auto shown = [](const CAny& value) {
    char filled[16];
    std::memset(filled, '#', sizeof filled);
    value.m_clIntern.nFillBuffer(filled);
    const void* address = nullptr;
    size_t size = 0;
    value.m_clIntern.nGetDataAdr(&address);
    value.m_clIntern.nGetDataSize(&size);
    return FormOf(value) + "|" + std::string(filled, sizeof filled) + "|" +
           std::string(static_cast<const char*>(address), size);
  };
  for (const Case& c : cases) {
    CGVItemDescription* item = Item(c.type, c.size, 0, 2);
    record->SetItemValue(item, c.text, static_cast<uint32_t>(std::strlen(c.text)), 0);
    longer->SetItemValue(item, "987654321", 9, 0);
    CAny fresh;
    ASSERT_TRUE(record->GetItemValue(&fresh, item, 0, error));
    ASSERT_EQ(ValueTest::WideTextOf(fresh), std::wstring(c.text, c.text + std::strlen(c.text)));
    enum Before { kInteger, kCurrency, kLongerText };
    for (const Before before : {kInteger, kCurrency, kLongerText}) {
      SCOPED_TRACE("type " + std::to_string(c.type) + " size " + std::to_string(c.size) + " text '" + c.text +
                   "' before " + std::to_string(before));
      CAny value;
      if (before == kInteger) value.SetI8(-1);
      if (before == kCurrency) {
        const unsigned char ones[10] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        value.__SetType(KSTYPE_CY, 0);
        value.m_clIntern.SetValue(ones);
      }
      if (before == kLongerText) {
        ASSERT_TRUE(longer->GetItemValue(&value, item, 0, error));
      }
      ASSERT_TRUE(record->GetItemValue(&value, item, 0, error));
      EXPECT_EQ(shown(value), shown(fresh));
    }
  }
}

// ---- Whole records ----

// An integer written straight (bSetItemInteger, then the general way when it
// declines) leaves the record exactly as the general way with the value as
// an I8 (a UI8 above the signed range): bytes, flag and answer, at the
// limits of every integer host type, over a NULL item and over a held one.
TEST_F(ZBRecordTest, IntegersWrittenStraightLeaveWhatTheHostsCastLeaves) {
  struct IntegerItem {
    int type;
    int size;
    uint64_t limit;  // the largest value the item's host type holds; 0: no integer
  };
  const IntegerItem items[] = {
      {GV_IT_I1, 1, INT8_MAX},     {GV_IT_I2, 2, INT16_MAX},       {GV_IT_I4, 4, INT32_MAX},
      {GV_IT_I8, 8, INT64_MAX},    {GV_IT_IDAUTO, 8, INT64_MAX},   {GV_IT_IDAUTO4, 4, INT32_MAX},
      {GV_IT_UI1, 1, UINT8_MAX},   {GV_IT_UI2, 2, UINT16_MAX},     {GV_IT_UI4, 4, UINT32_MAX},
      {GV_IT_UI8, 8, UINT64_MAX},  {GV_IT_R8, 8, 0},               {GV_IT_MONETAIRE, 10, 0},
      {GV_IT_TEXTE, 24, 0},        {GV_IT_BOOLEEN, 1, 0},          {GV_IT_TIMELENGHT, 8, 0},
      {GV_IT_DECIMAL, 9, 0},       {GV_IT_UNICODE, 48, 0},
  };
  const uint64_t values[] = {0,          1,          127,        128,        255,        256,
                             32767,      32768,      65535,      65536,      2147483647, 2147483648u,
                             4294967295u, 4294967296u, INT64_MAX, uint64_t{INT64_MAX} + 1, UINT64_MAX - 1,
                             UINT64_MAX};
  for (const IntegerItem& c : items) {
    CGVItemDescription* item = Item(c.type, c.size, 1, 3, 1, c.type == GV_IT_DECIMAL ? 16 : 0,
                                    c.type == GV_IT_DECIMAL ? 4 : 0);
    for (const bool held : {false, true}) {
      for (const uint64_t v : values) {
        SCOPED_TRACE("item type " + std::to_string(c.type) + ", value " + std::to_string(v) +
                     (held ? ", over a held value" : ""));
        const uint32_t area = static_cast<uint32_t>(c.size) + 5;
        auto general = Record(area, 3);
        auto straight = Record(area, 3);
        if (held) {
          const std::string filler(area, '\x5A');
          general->SetValues(filler.data(), area);
          straight->SetValues(filler.data(), area);
        }
        CAny value;
        if (v > static_cast<uint64_t>(INT64_MAX)) {
          value.SetUI8(v);
        } else {
          value.SetI8(static_cast<int64_t>(v));
        }
        ClearErrors();
        const BOOL expected = general->SetItemValue(item, &value, 0, error);
        const std::string expectedReport = Report();
        ClearErrors();
        const bool direct = straight->bSetItemInteger(item, v, 0);
        EXPECT_EQ(direct, c.limit != 0 && v <= c.limit) << "the straight way did not take what fits";
        const BOOL answer = direct ? TRUE : straight->SetItemValue(item, &value, 0, error);
        EXPECT_EQ(answer, expected);
        EXPECT_EQ(Report(), expectedReport);
        EXPECT_EQ(Bytes(straight->pbyGetValues(), area), Bytes(general->pbyGetValues(), area));
        EXPECT_EQ(straight->pbyGetNullValuesFlags()[0], general->pbyGetNullValuesFlags()[0]);
      }
    }
  }
  // An element outside the value area is declined, nothing written.
  auto record = Record(4, 1);
  CGVItemDescription* beyond = Item(GV_IT_I8, 8, 0, 0);
  EXPECT_FALSE(record->bSetItemInteger(beyond, 1, 0));
  EXPECT_EQ(Bytes(record->pbyGetValues(), 4), std::string(4, '\0'));
  EXPECT_EQ(record->pbyGetNullValuesFlags()[0], 0);
}

TEST_F(ZBRecordTest, SetValuesMarksEveryItemPresentAndCopiesNoMoreThanTheArea) {
  auto record = Record(4, 3);
  record->SetValues("abcdefgh", 8);
  EXPECT_EQ(record->pbyGetNullValuesFlags()[0], 0xFF);
  EXPECT_EQ(Bytes(record->pbyGetValues(), 4), "abcd");
}

TEST_F(ZBRecordTest, SerialisedFormRoundTripsAndABadFormIsRefused) {
  auto record = Record(19, 3);
  ASSERT_EQ(record->nGetBlockLength(), 20u);
  EXPECT_EQ(record->nGetSerializeSize(), 32u);
  EXPECT_EQ(record->nGetSerializeValuesOffset(), 13u);
  CGVItemDescription* item = Item(GV_IT_TEXTE, 10, 1, 2);
  record->SetItemValue(item, "hello", 5, 0);

  std::vector<uint8_t> form(record->nGetSerializeSize());
  EXPECT_FALSE(record->Serialize(form.data(), 31));
  ASSERT_TRUE(record->Serialize(form.data(), 32));
  CGVZBRecord copy;
  ASSERT_NE(copy.Deserialize(form.data(), 32), nullptr);
  EXPECT_TRUE(copy.bEquals(record.get()));

  // Too short, a block longer than the bytes, flags that do not match.
  EXPECT_EQ(copy.Deserialize(form.data(), 11), nullptr);
  EXPECT_EQ(copy.Deserialize(form.data(), 31), nullptr);
  std::vector<uint8_t> wrong(form);
  const uint32_t flags = 3;
  std::memcpy(wrong.data() + 8, &flags, 4);
  EXPECT_EQ(copy.Deserialize(wrong.data(), 32), nullptr);
  // An item count whose flag size wraps to 0 in 32 bits.
  std::vector<uint8_t> wrapped(form);
  const uint32_t huge[2] = {0xFFFFFFFFu, 0};
  std::memcpy(wrapped.data() + 4, huge, 8);
  EXPECT_EQ(copy.Deserialize(wrapped.data(), 32), nullptr);
  EXPECT_TRUE(copy.bEquals(record.get())) << "a refused form leaves the record";
}

TEST_F(ZBRecordTest, EqualityIgnoresUnusedFlagBitsAndCopyNeedsTheSameLayout) {
  auto a = Record(4, 3);
  auto b = Record(4, 3);
  a->pbyGetNullValuesFlags()[0] = 0xA0;
  b->pbyGetNullValuesFlags()[0] = 0xA1;  // a bit past the third item
  EXPECT_TRUE(a->bEquals(b.get()));
  b->pbyGetNullValuesFlags()[0] = 0x81;
  EXPECT_FALSE(a->bEquals(b.get())) << "records that differ in a NULL flag";
  EXPECT_FALSE(a->bEquals(nullptr));
  CGVZBRecord empty;
  CGVZBRecord alsoEmpty;
  EXPECT_TRUE(empty.bEquals(&alsoEmpty)) << "two records without a block";

  std::unique_ptr<CGVZBRecord> clone(a->pclGetClone());
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->bEquals(a.get()));
  auto other = Record(5, 3);
  EXPECT_FALSE(other->Copy(a.get()));
  EXPECT_TRUE(b->Copy(a.get()));
  EXPECT_TRUE(b->bEquals(a.get()));

  uint8_t element[5] = {};
  CTSimpleTableHooks<CGVZBRecord>::Serialize(*a, element);
  EXPECT_EQ(CTSimpleTableHooks<CGVZBRecord>::nGetElementSize(*a), 5u);
  auto rebuilt = Record(4, 3);
  CTSimpleTableHooks<CGVZBRecord>::Rebuild(*rebuilt, element);
  EXPECT_TRUE(rebuilt->bEquals(a.get()));
}

// The one-row move's compare and copy in one (CopyComparing) answers what
// bEquals then Copy answer and leaves the same block.
TEST_F(ZBRecordTest, CopyComparingAnswersAsEqualityThenCopy) {
  struct SSide {
    uint32_t values;
    uint32_t items;
    std::vector<uint8_t> flags;  // over the record's own, from the first byte
    std::string bytes;           // over the value area, from its start
  };
  struct SCase {
    const char* name;
    SSide into;
    SSide from;
  };
  const std::string eight("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  const SCase cases[] = {
      {"all NULL", {8, 3, {}, ""}, {8, 3, {}, ""}},
      {"the same values", {8, 3, {0xE0}, eight}, {8, 3, {0xE0}, eight}},
      {"a NULL flag", {8, 3, {0xE0}, eight}, {8, 3, {0xA0}, eight}},
      {"a bit past the last item", {8, 3, {0xE0}, eight}, {8, 3, {0xE1}, eight}},
      {"the first value byte", {8, 3, {0xE0}, eight}, {8, 3, {0xE0}, "\x09" + eight.substr(1)}},
      {"the last value byte", {8, 3, {0xE0}, eight}, {8, 3, {0xE0}, eight.substr(0, 7) + "\x09"}},
      {"a second flag byte's item", {8, 9, {0xFF, 0x80}, eight}, {8, 9, {0xFF, 0x00}, eight}},
      {"a second flag byte past the items", {8, 9, {0xFF, 0x80}, eight}, {8, 9, {0xFF, 0xBF}, eight}},
      {"eight items, every bit used", {8, 8, {0xFF}, eight}, {8, 8, {0xFE}, eight}},
      {"no value area", {0, 3, {0x40}, ""}, {0, 3, {0x40}, ""}},
      {"no value area, a flag", {0, 3, {0x40}, ""}, {0, 3, {0x00}, ""}},
      {"another item count, same lengths", {8, 3, {0xE0}, eight}, {8, 5, {0xE0}, eight}},
      {"another value area", {8, 3, {0xE0}, eight}, {7, 3, {0xE0}, eight.substr(0, 7)}},
      {"another flag size", {8, 3, {0xE0}, eight}, {7, 9, {0xE0, 0x00}, eight.substr(0, 7)}},
  };
  const auto make = [](const SSide& side) {
    auto record = Record(side.values, side.items);
    if (!side.flags.empty()) std::memcpy(record->pbyGetNullValuesFlags(), side.flags.data(), side.flags.size());
    if (!side.bytes.empty()) std::memcpy(record->pbyGetValues(), side.bytes.data(), side.bytes.size());
    return record;
  };
  const auto block = [](const CGVZBRecord& record) {
    std::vector<uint8_t> form(record.nGetSerializeSize());
    EXPECT_TRUE(record.Serialize(form.data(), static_cast<uint32_t>(form.size())));
    return form;
  };
  for (const SCase& c : cases) {
    for (const bool compare : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (compare ? ", compared" : ", not compared"));
      const auto from = make(c.from);
      const auto general = make(c.into);
      const auto shortcut = make(c.into);
      const bool equal = compare && general->bEquals(from.get());
      const BOOL copied = general->Copy(from.get());
      bool same = !equal;
      EXPECT_EQ(shortcut->CopyComparing(from.get(), compare, &same), copied);
      EXPECT_EQ(same, equal);
      EXPECT_EQ(block(*shortcut), block(*general));
    }
  }
  // No record, and the record itself.
  const auto record = make(cases[1].into);
  bool same = true;
  EXPECT_FALSE(record->CopyComparing(nullptr, true, &same));
  EXPECT_FALSE(same);
  EXPECT_TRUE(record->CopyComparing(record.get(), true, &same));
  EXPECT_TRUE(same);
  EXPECT_TRUE(record->CopyComparing(record.get(), false, &same));
  EXPECT_FALSE(same);
  EXPECT_EQ(block(*record), block(*make(cases[1].into)));
}

// ---- Sizing from a data source description ----

class RecordConnection final : public CGVConnectionDescription {
 public:
  explicit RecordConnection(IGVConnectionDescription* host) : CGVConnectionDescription(L"record", host) {}
  BOOL bOpen(CGVError*) override { return TRUE; }
  BOOL bIsOpen() const override { return FALSE; }
  BOOL bClose(CGVError*) override { return TRUE; }
  BOOL bExecuteQueryNoResult(CGVError*, const wchar_t*) override { return FALSE; }
  void _InitZB2NativeType() override {}
};

TEST_F(ZBRecordTest, InitSizesTheRecordForTheDescriptionAndWritesTheDefaults) {
  CGVDriver* saved = s_pclDriver;
  auto* driver = new CGVDriver();
  driver->ExternalAddRef();
  driver->bInitDriver();
  s_pclDriver = driver;
  ovhost::ConnectionDescription host;
  auto* connection = new RecordConnection(&host);
  connection->AddRef();
  CGVDataSourceDescription* description = driver->pclAllocDataSourceDescription(connection, error);
  ASSERT_NE(description, nullptr);
  description->AddRef();
  // Nine items: a flag field of two bytes.
  const int types[9] = {GV_IT_I4, GV_IT_TEXTE, GV_IT_MEMOTEXTE, GV_IT_I2, GV_IT_I1,
                        GV_IT_R8, GV_IT_UI1,   GV_IT_BOOLEEN,   GV_IT_I8};
  const int sizes[9] = {4, 11, 8, 2, 1, 8, 1, 1, 8};
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(description->bAddItem(nullptr, L"", L"", 1, sizes[i], types[i], -1, -1, 0, 0, 0));
  }
  CAny fortyTwo;
  fortyTwo.SetI4(42);
  description->pclGetItem(0)->SetDefaultValue(&fortyTwo, 0);
  CAny name;
  Ansi(name, "default");
  description->pclGetItem(1)->SetDefaultValue(&name, 0);
  description->UpdateRecordSize();

  CGVZBRecord record;
  ASSERT_TRUE(record.bInit(description, 1));
  EXPECT_EQ(record.nGetItemCount(), 9u);
  EXPECT_EQ(record.nGetFlagFieldSize(), 2u);
  EXPECT_EQ(record.nGetBlockLength(), 2u + 44u);
  CGVItemDescription* number = description->pclGetItem(0);
  CGVItemDescription* text = description->pclGetItem(1);
  CGVItemDescription* memo = description->pclGetItem(2);
  EXPECT_TRUE(record.bItemValueDefined(number, 0));
  EXPECT_TRUE(record.bItemValueDefined(text, 0));
  EXPECT_FALSE(record.bItemValueDefined(memo, 0));
  EXPECT_FALSE(record.bItemValueDefined(description->pclGetItem(8), 0));
  int32_t held = 0;
  std::memcpy(&held, record.pbyGetItemValue(number, 0), 4);
  EXPECT_EQ(held, 42);
  EXPECT_STREQ(reinterpret_cast<const char*>(record.pbyGetItemValue(text, 0)), "default");
  EXPECT_EQ(Bytes(record.pbyGetItemValue(memo, 0), 8), std::string(8, '\xFF'));

  CGVZBRecord blank;
  ASSERT_TRUE(blank.bInit(description, 0));
  EXPECT_EQ(Bytes(blank.pbyGetNullValuesFlags(), blank.nGetBlockLength()), std::string(46, '\0'));

  description->nRelease();
  connection->nRelease();
  driver->nExternalRelease();
  s_pclDriver = saved;
}

}  // namespace
