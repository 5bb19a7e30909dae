// The sortable key of a host value: every type's values sort as their keys
// (ascending and descending), NULL and empty values, casts, the caller's
// value left as it was, the allocating form and buffers too small.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <ovhost/HostCollation.h>

#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/AnyFixture.h"
#include "hostvalues/AnyObjects.h"
#include "hostvalues/ConvertKey.h"
#include "hostvalues/KeyOrder.h"
#include "hostvalues/ZBConvertKey.h"
#include "hostvalues/datetime.h"
#include "hostvalues/monetaire.h"
#include "runtime/xmalloc.h"

using keytest::ExpectKeysFollowOrder;
using keytest::Hex;
using keytest::Inverted;
using keytest::Key;

namespace {

// Random values that come on top of the hand-picked edge values in Numbers, WideTexts and the date
// and ANSI tests.
constexpr int kRandomValues = 400;

// A decimal of the stand-in factory whose byte form and sortable key come
// from a 64-bit integer: the byte form is its 8 bytes, the key its bytes
// most significant first with the sign bit flipped, then zeros.
class KeyedDecimal final : public IVMDecimal {
 public:
  int64_t value = 0;
  // Filled by PrepareFormeOctets alone, so pbyGetFormeOctets shows zeros until that has run. The
  // pointer it returns leads into this object and ends with it.
  uint8_t form[8] = {};
  // Stays -1 until SetFormeOctets or PrepareFormeOctets sets a precision; the factory reads that
  // as "no precision was given".
  int digits = -1;
  int decimals = -1;
  const uint8_t* pbyGetFormeOctets() override { return form; }
  int nGetTailleFormeOctets() override { return sizeof form; }
  // Reads eight bytes whatever the precision, so the caller's byte form must be at least that
  // long.
  void SetFormeOctets(int total, int scale, const uint8_t* bytes) override {
    digits = total;
    decimals = scale;
    std::memcpy(&value, bytes, sizeof value);
  }
  void GetFormePackee(uint8_t* out) override {
    std::memset(out, 0, 18);
    std::memcpy(out, &value, sizeof value);
  }
  // Takes at most eight bytes. A shorter input leaves the upper bytes zero and is not
  // sign-extended: on a little-endian machine the two bytes FE FF give 65534, not -2.
  void SetOctets(const uint8_t* bytes, int size) override {
    value = 0;
    std::memcpy(&value, bytes, static_cast<size_t>(std::min(size, 8)));
  }
  // Flipping the sign bit moves negative numbers below positive ones when bytes are compared
  // unsigned: -1 becomes 7F FF ... FF, 0 becomes 80 00 ... 00 and 1 becomes 80 00 ... 01. The loop
  // fills from byte 7 down to byte 0 so that the most significant byte is compared first; bytes 8
  // to 31 stay zero.
  void GetCleTriable(uint8_t* out) override {
    std::memset(out, 0, 32);
    uint64_t bits = static_cast<uint64_t>(value) ^ (uint64_t{1} << 63);
    for (int i = 7; i >= 0; --i, bits >>= 8) out[i] = static_cast<uint8_t>(bits);
  }
  // Copies the number but not the byte form or the precision. The other object must also be a
  // KeyedDecimal, since the cast does not check it.
  void Affecte(const IVMDecimal* other) override { value = static_cast<const KeyedDecimal*>(other)->value; }
  int nTestSigne() override { return value < 0 ? 1 : 0; }
  void PrepareFormeOctets(int total, int scale) override {
    digits = total;
    decimals = scale;
    std::memcpy(form, &value, sizeof value);
  }
};

// Counts the decimals handed out and not yet given back, and keeps the precision of the last
// released one that had any. Tests can so see the precision of an object that the key conversion
// made and released by itself.
class KeyedDecimalFactory final : public IVMFactory {
 public:
  int live = 0;
  int lastDigits = -1;
  int lastDecimals = -1;
  IVMDecimal* piCreeDecimal(int) override {
    ++live;
    return new KeyedDecimal;
  }
  void LibereDecimal(IVMDecimal* decimal) override {
    --live;
    auto* keyed = static_cast<KeyedDecimal*>(decimal);
    // The precision must be read before the delete. An object that never got one leaves the
    // earlier record in place.
    if (keyed->digits >= 0) {
      lastDigits = keyed->digits;
      lastDecimals = keyed->decimals;
    }
    delete keyed;
  }
};

// Fixture for the key tests. It keys values through CConvertKey in both directions and checks that
// decimals made by its factory are given back.
class ConvertKeyTest : public AnyTest {
 protected:
  // The test body's local values are destroyed before TearDown runs, so a count other than 0 here
  // means an object that was created and never released.
  void TearDown() override {
    EXPECT_EQ(decimals_.live, 0) << "a decimal object leaked";
    AnyTest::TearDown();
  }

  // The key of `value` as host type `hostType` in a buffer of `keySize`
  // bytes; the descending key must be its exact inverse.
  static Key KeyOfValue(const CAny& value, unsigned short hostType, unsigned keySize, unsigned short options = 0) {
    // The two fill bytes are bit complements (A5 is 10100101, 5A is 01011010), so a byte that
    // neither call writes still passes the inverse check. The result is the whole buffer, whatever
    // size the call reports.
    Key key(keySize, 0xA5);
    CConvertKey::nConvertKeyAndGetSize(&value, key.data(), keySize, hostType, options, 0, 0);
    Key descending(keySize, 0x5A);
    CConvertKey::nConvertKeyAndGetSize(&value, descending.data(), keySize, hostType,
                                       static_cast<unsigned short>(options | ZBKEY_DESCENDING), 0, 0);
    EXPECT_EQ(descending, Inverted(key)) << "type " << hostType;
    return key;
  }

  // The values built by `make`, each keyed as host type `hostType`, sort as
  // `less` says.
  template <typename T, typename Less>
  void ExpectSorted(unsigned short hostType, unsigned keySize, const std::vector<T>& values,
                    std::function<void(CAny&, const T&)> make, Less less) {
    ExpectKeysFollowOrder(
        values, less,
        [&](const T& v) {
          // A fresh value for each key, so nothing held by the previous one can reach the next.
          CAny value;
          make(value, v);
          return KeyOfValue(value, hostType, keySize);
        },
        [](const T&) { return std::string("value"); });
  }

  // An empty text skips SetValue and stays as __SetType leaves it, so the empty case covers a
  // typed value that was never given a text.
  static void MakeWide(CAny& value, const std::wstring& text, unsigned short type) {
    value.__SetType(type, 0);
    if (!text.empty()) value.m_clIntern.SetValue(text.c_str(), -1);
  }

  // GoogleTest builds a new fixture for each test, so the counts start afresh. The factory takes
  // part only where a test points gpiVMFactory at it.
  KeyedDecimalFactory decimals_;
};

// Builds edge values followed by random ones. The caller's fixed seed makes a failing run
// repeatable. NaN is not among the edge values, because it has no place in the order that
// operator< gives.
template <typename T>
std::vector<T> Numbers(uint64_t seed) {
  std::mt19937_64 random(seed);
  using Limits = std::numeric_limits<T>;
  // lowest() rather than min(), which for floating-point types is the smallest positive value. For
  // unsigned types lowest() is 0, so 0 appears twice and equal values are covered too.
  std::vector<T> values = {Limits::lowest(), Limits::max(), T(0), T(1)};
  if constexpr (Limits::is_signed) values.push_back(T(-1));
  if constexpr (std::is_floating_point_v<T>) {
    values.insert(values.end(), {T(-0.0), T(-2.0), T(2.0), Limits::infinity(), -Limits::infinity()});
  }
  for (int i = 0; i < kRandomValues; ++i) {
    if constexpr (std::is_floating_point_v<T>) {
      // Scales a signed 64-bit integer by a power of two from -160 to 39. The magnitude stays at
      // or below 2^102, so the cast to float cannot overflow to infinity.
      values.push_back(static_cast<T>(std::ldexp(static_cast<double>(static_cast<int64_t>(random())),
                                                 static_cast<int>(random() % 200) - 160)));
    } else {
      // The random shift of 0 to 63 bits spreads the values over many magnitudes; a shift of 60,
      // for example, leaves 0 to 15. The cast then keeps the low bits for narrower types.
      values.push_back(static_cast<T>(random() >> (random() % 64)));
    }
  }
  return values;
}

template <typename T>
bool Less(const T& a, const T& b) {
  return a < b;
}

// --- Every type's values sort as their keys -----------------------------------

TEST_F(ConvertKeyTest, NumbersSortAsTheirKeys) {
  // The first two arguments are the host type and the key size in bytes, which here equals the
  // size of the C++ type.
  ExpectSorted<int8_t>(6, 1, Numbers<int8_t>(1), [](CAny& v, const int8_t& n) { v.SetI1(n); }, Less<int8_t>);
  ExpectSorted<int16_t>(7, 2, Numbers<int16_t>(2), [](CAny& v, const int16_t& n) { v.SetI2(n); }, Less<int16_t>);
  ExpectSorted<int32_t>(8, 4, Numbers<int32_t>(3), [](CAny& v, const int32_t& n) { v.SetI4(n); }, Less<int32_t>);
  ExpectSorted<int64_t>(9, 8, Numbers<int64_t>(4), [](CAny& v, const int64_t& n) { v.SetI8(n); }, Less<int64_t>);
  ExpectSorted<uint8_t>(2, 1, Numbers<uint8_t>(5), [](CAny& v, const uint8_t& n) { v.SetUI1(n); }, Less<uint8_t>);
  ExpectSorted<uint16_t>(3, 2, Numbers<uint16_t>(6), [](CAny& v, const uint16_t& n) { v.SetUI2(n); },
                         Less<uint16_t>);
  ExpectSorted<uint32_t>(4, 4, Numbers<uint32_t>(7), [](CAny& v, const uint32_t& n) { v.SetUI4(n); },
                         Less<uint32_t>);
  ExpectSorted<uint64_t>(5, 8, Numbers<uint64_t>(8), [](CAny& v, const uint64_t& n) { v.SetUI8(n); },
                         Less<uint64_t>);
  ExpectSorted<float>(11, 4, Numbers<float>(9), [](CAny& v, const float& n) { v.SetR4(n); }, Less<float>);
  ExpectSorted<double>(12, 8, Numbers<double>(10), [](CAny& v, const double& n) { v.SetR8(n); }, Less<double>);
  ExpectSorted<int>(1, 1, {0, 1, 1, 0}, [](CAny& v, const int& n) { v.SetBOOL(n); }, Less<int>);
}

TEST_F(ConvertKeyTest, ZerosOfBothSignsGiveOneKey) {
  CAny plus;
  CAny minus;
  plus.SetR8(0.0);
  minus.SetR8(-0.0);
  EXPECT_EQ(KeyOfValue(plus, 12, 8), KeyOfValue(minus, 12, 8));
  plus.SetR4(0.0f);
  minus.SetR4(-0.0f);
  // The bits of -0.0f are already 80000000, while +0.0f is 00000000 and reaches 80000000 by
  // flipping its sign bit. Both zeros must end on the same key because they compare as equal.
  EXPECT_EQ(Hex(KeyOfValue(minus, 11, 4)), "80000000");
}

TEST_F(ConvertKeyTest, CurrencyDateTimeAndDurationSortAsTheirKeys) {
  std::vector<int64_t> counts = Numbers<int64_t>(11);
  ExpectSorted<int64_t>(
      10, 10, counts,
      [](CAny& v, const int64_t& n) {
        CMoney amount;
        // Spreads the count over four 16-bit words, lowest first; the fifth word repeats the sign
        // and makes it an 80-bit two's complement number. For -2 the words are FFFE, FFFF, FFFF,
        // FFFF, FFFF.
        for (int i = 0; i < 4; ++i) amount.m_awWords[i] = static_cast<WORD>(static_cast<uint64_t>(n) >> (16 * i));
        amount.m_awWords[4] = n < 0 ? 0xFFFF : 0;
        v.SetCY(amount);
      },
      Less<int64_t>);
  ExpectSorted<int64_t>(
      27, 8, counts,
      [](CAny& v, const int64_t& n) {
        CDureeBase duration{n};
        v.SetDUREE(&duration);
      },
      Less<int64_t>);
  std::mt19937 random(12);
  std::vector<int64_t> instants;  // year, month, day, milliseconds packed in order
  for (int i = 0; i < kRandomValues; ++i) {
    // Milliseconds take the low 32 bits, the day 8 bits from bit 32, the month 5 bits from bit 40
    // and the year the bits from 45. No field can spill into the next, so comparing the integers
    // compares the instants. Days stop at 28 so that they exist in every month.
    instants.push_back(((1 + static_cast<int64_t>(random() % 9999)) << 45) | ((1 + random() % 12) << 40) |
                       (static_cast<int64_t>(1 + random() % 28) << 32) | (random() % 86400000));
  }
  ExpectSorted<int64_t>(
      26, 8, instants,
      [](CAny& v, const int64_t& n) {
        CDateTime date;
        // Undoes the packing. The time of day is passed as zero here and then written straight
        // into m_nMilliJour.
        date.Set(static_cast<int>(n >> 45), static_cast<int>((n >> 40) & 31), static_cast<int>((n >> 32) & 255), 0, 0,
                 0, 0);
        date.m_nMilliJour = static_cast<int32_t>(n & 0xFFFFFFFF);
        v.SetDATETIME(date);
      },
      Less<int64_t>);
}

TEST_F(ConvertKeyTest, DateTimeKeyIsDateWordThenMilliseconds) {
  CDateTime date;
  date.Set(2024, 3, 5, 12, 0, 0, 0);
  CAny value;
  value.SetDATETIME(date);
  // 2024 is 07E8, March is 03 and the 5th is 05; noon is 43,200,000 milliseconds, which is
  // 02932E00.
  EXPECT_EQ(Hex(KeyOfValue(value, 26, 8)), "07E8030502932E00");
}

std::vector<std::wstring> WideTexts(uint32_t seed, size_t room) {
  std::mt19937 random(seed);
  // U+E000 and U+FFFD stand beside U+10000 because UTF-16 code units would sort U+10000, stored as
  // D800 DC00, before both, while code point order puts it after them.
  std::vector<std::wstring> values = {L"", L"a", L"ab", L"\u00FF", L"\u0100", L"\uFFFD", L"\U00010000", L"\uE000"};
  for (int i = 0; i < kRandomValues; ++i) {
    std::wstring text(random() % (room + 1), L' ');
    for (wchar_t& ch : text) {
      // The ranges leave out 0, which would end the text, and the surrogates D800 to DFFF. The
      // narrow range from a to d makes shared prefixes likely.
      static const uint32_t kRanges[][2] = {{'a', 'd'}, {1, 0xFF}, {0x100, 0xD7FF}, {0xE000, 0xFFFF}, {0x10000, 0x10FFFF}};
      const auto& range = kRanges[random() % 5];
      ch = static_cast<wchar_t>(range[0] + random() % (range[1] - range[0] + 1));
    }
    values.push_back(text);
  }
  return values;
}

// Compares character by character as unsigned numbers; a text that is a prefix of another comes
// first, so "a" sorts before "ab".
bool CodePointLess(const std::wstring& a, const std::wstring& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
    return static_cast<uint32_t>(x) < static_cast<uint32_t>(y);
  });
}

TEST_F(ConvertKeyTest, WideTextsSortInCodePointOrder) {
  // The longest random text in characters; the key size below adds one more for the terminator.
  constexpr size_t kRoom = 8;
  // The key size of the longest text: its bytes and the terminator.
  const unsigned keySize = CZBConvertKey::nCalculateKeySize(static_cast<unsigned short>(16),
                                                            (kRoom + 1) * sizeof(wchar_t));
  for (unsigned short type : {KSTYPE_DSTRW, KSTYPE_PSTRW}) {
    ExpectSorted<std::wstring>(
        type, keySize, WideTexts(13, kRoom),
        [type](CAny& v, const std::wstring& text) { MakeWide(v, text, type); }, CodePointLess);
  }
}

// Wide texts keyed with the options that ask for a collation, as the
// current driver stands: none, one the host gave no engine interface, one
// whose interface has no collation, and one with the host's collation.
TEST_F(ConvertKeyTest, WideTextKeysUseTheCurrentDriversCollation) {
  struct {
    const char* name;
    bool driver;
    IZBForGV* engine;
    bool collates;
  } cases[] = {
      {"no driver", false, nullptr, false},
      {"driver without engine interface", true, nullptr, false},
      {"engine interface without collation", true, ovhost::ZBForGV(false), false},
      {"the host's collation", true, ovhost::ZBForGV(), true},
  };
  const unsigned short noAccents = ZBKEY_IGNORE_ACCENTS;
  // Ignoring case asks for a collation here only together with ZBKEY_UNICODE_SWAP, whereas
  // ignoring accents does so by itself.
  const unsigned short noCase = ZBKEY_IGNORE_CASE | ZBKEY_UNICODE_SWAP;
  const unsigned keySize = CZBConvertKey::nCalculateKeySize(static_cast<unsigned short>(KSTYPE_PSTRW),
                                                            9 * sizeof(wchar_t));
  // s_pclDriver is global, so it is put back after the loop for the tests that follow.
  CGVDriver* const saved = s_pclDriver;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CGVDriver* driver = nullptr;
    s_pclDriver = nullptr;
    if (c.driver) {
      driver = new CGVDriver();
      // This reference is the one that nExternalRelease gives back below, where the count must
      // reach 0.
      driver->ExternalAddRef();
      s_pclDriver = driver;
      if (c.engine != nullptr) {
        EXPECT_EQ(driver->bSetZB(c.engine), 1);
      }
    }
    for (unsigned short type : {KSTYPE_DSTRW, KSTYPE_PSTRW}) {
      auto key = [&](const wchar_t* text, unsigned short options) {
        CAny value;
        MakeWide(value, text, type);
        return KeyOfValue(value, type, keySize, options);
      };
      // With a collation the two spellings must share a key; without one their keys must differ.
      // Comparing the equality with c.collates checks both outcomes in one line.
      EXPECT_EQ(key(L"Caf\u00E9", noAccents) == key(L"Cafe", noAccents), c.collates) << type;
      EXPECT_EQ(key(L"abc", noCase) == key(L"ABC", noCase), c.collates) << type;
      // Options that ask for no collation key the code points either way.
      EXPECT_NE(key(L"abc", ZBKEY_IGNORE_CASE), key(L"ABC", ZBKEY_IGNORE_CASE)) << type;
      if (!c.collates) {
        EXPECT_EQ(key(L"Caf\u00E9", noAccents), key(L"Caf\u00E9", 0)) << "code points: " << type;
      }
    }
    if (driver != nullptr) {
      EXPECT_EQ(driver->nExternalRelease(), 0);
    }
    // The test does not reset the pointer itself, so where a driver was set, its last release must
    // have cleared it.
    EXPECT_EQ(s_pclDriver, nullptr) << "a driver that goes away is no longer current";
  }
  s_pclDriver = saved;
}

TEST_F(ConvertKeyTest, AnsiTextsSortAsTheirBytes) {
  constexpr size_t kRoom = 10;
  std::mt19937 random(14);
  // 7F, 80 and FF lie around the point where a signed char turns negative. The order below
  // compares the texts as Key bytes, so 80 must come after 7F.
  std::vector<std::string> values = {"", "a", "ab", "\x7F", "\x80", "\xFF"};
  for (int i = 0; i < kRandomValues; ++i) {
    std::string text(random() % (kRoom + 1), ' ');
    // Draws 1 to 255, because a zero byte would end the text early.
    for (char& ch : text) ch = static_cast<char>(1 + random() % 255);
    values.push_back(text);
  }
  ExpectSorted<std::string>(
      KSTYPE_DSTRA, static_cast<unsigned>(kRoom + 1), values,
      [](CAny& v, const std::string& text) {
        v.__SetType(KSTYPE_DSTRA, 0);
        if (!text.empty()) v.m_clIntern.SetValue(text.c_str(), static_cast<intptr_t>(text.size()));
      },
      [](const std::string& a, const std::string& b) { return Key(a.begin(), a.end()) < Key(b.begin(), b.end()); });
}

TEST_F(ConvertKeyTest, BinariesKeyAsHexadecimalText) {
  CAny value;
  value.SetBIN("\xAB\x01", 2);
  Key key(6, 0xA5);
  EXPECT_EQ(CConvertKey::nConvertKeyAndGetSize(&value, key.data(), 6, 28, 0, 0, 0), 4u);
  // Each byte becomes two lowercase digits, so AB 01 gives "ab01" and a reported size of 4. The
  // two places left in the buffer hold the character 0, not a zero byte.
  EXPECT_EQ(std::string(key.begin(), key.end()), "ab0100");
}

TEST_F(ConvertKeyTest, DecimalsKeyTheirObjectsSortableForm) {
  // Has to come before the first decimal value is made; without a factory there is no decimal
  // object and so no key.
  gpiVMFactory = &decimals_;
  ExpectSorted<int64_t>(
      13, 32, Numbers<int64_t>(15),
      [](CAny& v, const int64_t& n) {
        v.__SetType(KSTYPE_DECIMAL, 0);
        v.m_clIntern.SetValue(&n, sizeof n);
      },
      Less<int64_t>);
  CAny value;
  value.__SetType(KSTYPE_DECIMAL, 0);
  Key key(32, 0);
  EXPECT_EQ(CConvertKey::nConvertKeyAndGetSize(&value, key.data(), 32, 13, 0, 12, 4), 32u);
  // The call was given 12 and 4, and the object gets their sum, 16, as its total digits with 4 of
  // them decimals. The factory records this on release, so the check also relies on the object
  // having been given back by then.
  EXPECT_EQ(decimals_.lastDigits, 16);
  EXPECT_EQ(decimals_.lastDecimals, 4);
}

TEST_F(ConvertKeyTest, DecimalWithoutObjectGivesNoKey) {
  // No factory: the decimal value holds no object.
  CAny value;
  value.SetI4(3);
  Key key(32, 0xA5);
  EXPECT_EQ(CConvertKey::nConvertKeyAndGetSize(&value, key.data(), 32, 13, 0, 10, 2), 0u);
  // A return of 0 must leave the buffer alone, so the fill byte is still found in each place.
  EXPECT_EQ(key, Key(32, 0xA5));
}

// --- NULL, empty and casts ----------------------------------------------------

TEST_F(ConvertKeyTest, NullAndEmptyKeyAsAnEmptyText) {
  BindConversion();
  CAny null;
  null.SetI4(5);
  // Adds the NULL flag to the integer type and leaves the 5 in place, so a key made from the
  // stored number would show up as a wrong result.
  null.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  CAny empty;
  const Key zeros(9, 0);
  EXPECT_EQ(KeyOfValue(null, 19, 9), zeros);
  EXPECT_EQ(KeyOfValue(empty, 19, 9), zeros);
  EXPECT_EQ(KeyOfValue(null, 110, 9), zeros);
  EXPECT_EQ(KeyOfValue(empty, 0, 9), zeros);
  // Cast to a number by the host: the empty text is 0.
  EXPECT_EQ(Hex(KeyOfValue(null, 8, 4)), "80000000");
  // The temporary buffer lives until the end of the full expression, long enough for the call. A
  // null value pointer still gives a full four-byte key.
  EXPECT_EQ(CConvertKey::nConvertKeyAndGetSize(nullptr, Key(4).data(), 4, 8, 0, 0, 0), 4u);
  // They sort first among texts.
  CAny text;
  // U+0001 is the smallest character a text can hold, so sorting before it means sorting before
  // any text that is not empty.
  MakeWide(text, L"\u0001", KSTYPE_PSTRW);
  EXPECT_LT(KeyOfValue(null, 110, 18), KeyOfValue(text, 110, 18));
  EXPECT_LT(KeyOfValue(empty, 16, 18), KeyOfValue(text, 16, 18));
}

TEST_F(ConvertKeyTest, CallersValueIsLeftAsItWas) {
  BindConversion();
  CAny null;
  null.SetI4(5);
  null.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  KeyOfValue(null, 19, 8);
  EXPECT_EQ(null.wGetType(), KSTYPE_I4 | KSTYPE_FLAG_NULL);
  // Both the flag and the hidden 5 must survive, although the key was made as if the value were an
  // empty text.
  EXPECT_EQ(null.m_clIntern.tGet<int32_t>(), 5);

  CAny empty;
  KeyOfValue(empty, 0, 8);
  EXPECT_EQ(empty.wGetType(), KSTYPE_VIDE);

  CAny number;
  number.SetI4(42);
  Key wide = KeyOfValue(number, 110, 16);
  EXPECT_EQ(number.wGetType(), KSTYPE_I4);
  EXPECT_EQ(number.m_clIntern.tGet<int32_t>(), 42);
  CAny text;
  MakeWide(text, L"42", KSTYPE_PSTRW);
  // The integer 42 keyed as type 110 must match the text "42" keyed the same way, while the
  // integer itself keeps its type and content.
  EXPECT_EQ(wide, KeyOfValue(text, 110, 16));

  CAny shared;
  MakeWide(shared, L"abc", KSTYPE_DSTRW);
  KeyOfValue(shared, 8, 4);
  KeyOfValue(shared, 16, 18);
  EXPECT_EQ(shared.wGetType(), KSTYPE_DSTRW);
  EXPECT_EQ(WideText(shared), L"abc");
  // One keying needed a cast and the other did not; after both, no extra reference to the shared
  // text may remain.
  EXPECT_EQ(Refs(shared), 1);
}

TEST_F(ConvertKeyTest, CastByTheHostBeforeKeying) {
  BindConversion();
  CAny text;
  MakeWide(text, L"-7", KSTYPE_DSTRW);
  // -7 is FFFFFFF9, and flipping the sign bit gives 7FFFFFF9. In the same way the 16-bit -2 below
  // goes from FFFE to 7FFE.
  EXPECT_EQ(Hex(KeyOfValue(text, 8, 4)), "7FFFFFF9");
  // Host type 0: the value's own type.
  CAny number;
  number.SetI2(-2);
  EXPECT_EQ(Hex(KeyOfValue(number, 0, 2)), "7FFE");
}

TEST_F(ConvertKeyTest, ValueTheHostCannotCastKeysAsTheTypesInitialValue) {
  // Unbound conversion: a 4-byte integer keyed as an ANSI text reads no byte
  // beyond its own; it keys as the empty text.
  CAny number;
  // All four bytes are the letter A with no zero among them, so reading the integer as a text
  // would run past its end.
  number.SetI4(0x41414141);
  EXPECT_EQ(KeyOfValue(number, 19, 12), Key(12, 0));
  EXPECT_EQ(KeyOfValue(number, 16, 12), Key(12, 0));
  CAny wide;
  MakeWide(wide, L"x", KSTYPE_PSTRW);
  // The initial number is 0, whose key is the sign bit alone.
  EXPECT_EQ(Hex(KeyOfValue(wide, 9, 8)), "8000000000000000");
}

TEST_F(ConvertKeyTest, UncastValueKeysAsTheInitialDateWhateverItHeldBefore) {
  // The host cannot make a date of an integer: every integer keys as the
  // initial date, none with its own bytes behind the date's terminator.
  BindConversion();
  for (unsigned short type : {KSTYPE_DATEW, KSTYPE_DATEA}) {
    CAny initial;
    initial.__SetType(type, 0);
    const Key expected = KeyOfValue(initial, type, 40);
    // 1 is mostly zero bytes, the second number has eight different bytes and -1 is all FF, so
    // bytes left over from the integer would change the key.
    for (int64_t n : {int64_t{1}, int64_t{0x0102030405060708}, int64_t{-1}}) {
      CAny number;
      number.SetI8(n);
      EXPECT_EQ(Hex(KeyOfValue(number, type, 40)), Hex(expected)) << "type " << type << ", " << n;
    }
  }
}

// --- The allocating form ------------------------------------------------------

TEST_F(ConvertKeyTest, AllocatedKeyHasTheComputedSize) {
  CAny value;
  MakeWide(value, L"ab\U0001F600", KSTYPE_DSTRW);
  // Starts as a pointer that is neither null nor usable, so the checks below show that the call
  // itself set it.
  BYTE* key = reinterpret_cast<BYTE*>(1);
  unsigned written = CConvertKey::nConvertKeyAndGetSize(&value, &key, 0, ZBKEY_DESCENDING, 0, 0);
  ASSERT_NE(key, nullptr);
  const unsigned keySize = CZBConvertKey::nCalculateKeySize(static_cast<unsigned short>(16), 4 * sizeof(wchar_t));
  // Three characters and the terminator at four bytes each make 16. The comparison that follows
  // covers the whole computed key size, not just the bytes reported as written.
  EXPECT_EQ(written, 16u);
  Key expected(keySize);
  CConvertKey::nConvertKeyAndGetSize(&value, expected.data(), keySize, 16, ZBKEY_DESCENDING, 0, 0);
  EXPECT_EQ(Key(key, key + keySize), expected);
  // The key belongs to the caller, who frees it with XMALLOC_Del_ before the pointer is used for
  // the next key.
  XMALLOC_Del_(key);

  CAny integer;
  integer.SetI8(-1);
  EXPECT_EQ(CConvertKey::nConvertKeyAndGetSize(&integer, &key, 0, 0, 0, 0), 8u);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(Hex(Key(key, key + 8)), "7FFFFFFFFFFFFFFF");
  XMALLOC_Del_(key);
}

TEST_F(ConvertKeyTest, NoKeySizeAllocatesNothing) {
  CAny buffer;
  buffer.__SetType(KSTYPE_BUFFER, 0);
  BYTE* key = reinterpret_cast<BYTE*>(1);
  EXPECT_EQ(CConvertKey::nConvertKeyAndGetSize(&buffer, &key, 0, 0, 0, 0), 0u);
  // The output pointer must be cleared rather than left at its old value, so a caller can test it
  // for null.
  EXPECT_EQ(key, nullptr);
  // The cast selects the allocating overload, since a bare nullptr would fit the buffer form as
  // well. A null output pointer is accepted here and gives 0.
  EXPECT_EQ(CConvertKey::nConvertKeyAndGetSize(&buffer, static_cast<BYTE**>(nullptr), 0, 0, 0, 0), 0u);
}

// --- Buffers too small --------------------------------------------------------

TEST_F(ConvertKeyTest, KeysThatDoNotFitStayInTheirBuffer) {
  CAny wide;
  MakeWide(wide, L"abcdef\U0001F600", KSTYPE_DSTRW);
  CAny ansi;
  ansi.__SetType(KSTYPE_DSTRA, 0);
  ansi.m_clIntern.SetValue("abcdef", 6);
  CAny integer;
  integer.SetI8(-5);
  CAny binary;
  binary.SetBIN("\x01\x02\x03", 3);
  // Bytes placed behind the buffer to catch any write past keySize, including an inversion that
  // runs too far for descending keys.
  constexpr size_t kGuard = 8;
  for (const CAny* value : {&wide, &ansi, &integer, &binary}) {
    // Sizes 0 to 11 cut the wide text inside and between its four-byte characters, and for the
    // eight-byte integer cover both too little and enough room.
    for (unsigned keySize = 0; keySize < 12; ++keySize) {
      for (int options : {0, int{ZBKEY_DESCENDING}}) {
        Key buffer(keySize + kGuard, 0xA5);
        unsigned written = CConvertKey::nConvertKeyAndGetSize(value, buffer.data(), keySize, 0,
                                                              static_cast<unsigned short>(options), 0, 0);
        EXPECT_LE(written, keySize);
        EXPECT_EQ(Key(buffer.begin() + keySize, buffer.end()), Key(kGuard, 0xA5))
            << "type " << value->wGetType() << " in " << keySize;
      }
    }
  }
  // A too small buffer keeps the first bytes of the key, so keys keep their order.
  CAny smaller;
  smaller.SetI8(-6);
  Key a(3);
  Key b(3);
  CConvertKey::nConvertKeyAndGetSize(&smaller, a.data(), 3, 0, 0, 0, 0);
  CConvertKey::nConvertKeyAndGetSize(&integer, b.data(), 3, 0, 0, 0, 0);
  // The full keys of -6 and -5 end in FA and FB, and their first three bytes are 7FFFFF alike. Cut
  // keys can therefore become equal but must not swap order, hence less-or-equal.
  EXPECT_LE(a, b);
  EXPECT_EQ(Hex(b), "7FFFFF");
}

}  // namespace
