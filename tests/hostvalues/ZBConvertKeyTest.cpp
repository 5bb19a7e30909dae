// Key bytes per key kind from raw values: fixed examples, the order of many
// random values, texts (ANSI, Unicode above U+00FF and U+FFFF, weights, the
// host's collation), sizes, and buffers too small for the key.
#include <ov/ZBForGV.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ovhost/HostCollation.h>
#include <random>
#include <string>
#include <vector>

#include "hostvalues/ConvertKey.h"
#include "hostvalues/KeyOrder.h"
#include "hostvalues/UCS2FastSort.h"
#include "hostvalues/ZBConvertKey.h"
#include "hostvalues/datetime.h"
#include "hostvalues/monetaire.h"
#include "support/HostLocaleTest.h"

using keytest::ExpectKeysFollowOrder;
using keytest::Hex;
using keytest::Key;

namespace {

// The bytes of a value as they lie in memory, which is the form in which __nConvertKey takes its
// source.
template <typename T>
Key Raw(T value) {
  Key bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// The key of `source` in a buffer of the kind's computed size.
Key KeyOf(eITEMTYPE kind, const Key& source, unsigned short options = 0, int extra = 0,
          IZBForGV* collation = nullptr) {
  // The filler 0xA5 makes bytes that the conversion does not write stand out in the result.
  Key key(CZBConvertKey::nCalculateKeySize(kind, static_cast<unsigned>(source.size())), 0xA5);
  CZBConvertKey::__nConvertKey(key.data(), static_cast<unsigned>(key.size()), source.data(),
                               static_cast<unsigned>(source.size()), kind, options, 0, 0, 0, extra, collation);
  return key;
}

// Builds an amount from a count of millionths in five 16-bit words, least significant first. The
// fifth word repeats the sign, so -1 becomes five times 0xFFFF. The cast to unsigned keeps the
// shifts well defined for negative counts.
CMoney Money(int64_t millionths) {
  CMoney amount;
  for (int i = 0; i < 4; ++i) {
    amount.m_awWords[i] = static_cast<WORD>(static_cast<uint64_t>(millionths) >> (16 * i));
  }
  amount.m_awWords[4] = millionths < 0 ? 0xFFFF : 0;
  return amount;
}

// Takes the fields as given, with no check that the date exists; the sorting test below uses this
// for day 31 in any month.
CDateTimeBase DateTime(int year, int month, int day, int milliseconds) {
  CDateTimeBase value;
  value.m_wAnnee = static_cast<uint16_t>(year);
  value.m_byMois = static_cast<uint8_t>(month);
  value.m_byJour = static_cast<uint8_t>(day);
  value.m_nMilliJour = milliseconds;
  return value;
}

// --- Fixed examples -----------------------------------------------------------

struct SFixedCase {
  const char* name;
  eITEMTYPE kind;
  // The source bytes in memory order, as Raw makes them.
  Key source;
  // The expected key in hexadecimal, two digits a byte, over the whole computed key size.
  const char* key;
};

// Keys are compared byte by byte, so they start with the most significant byte. Signed integers
// get their sign bit flipped: -1 is FFFFFFFF and becomes 7FFFFFFF, just below 80000000 for 0.
// Floats that are not negative get the same flip (1.0f: 3F800000 to BF800000), negative ones have
// all bits inverted (-1.0f: BF800000 to 407FFFFF), and both zeros share one key. The date-time is
// the year 07E8, month 03, day 05 and 43200000 ms as 02932E00.
TEST(ZBConvertKeyTest, FixedKindsWriteTheirBigEndianForms) {
  const SFixedCase cases[] = {
      {"I4 -1", ZB_IT_I4, Raw<int32_t>(-1), "7FFFFFFF"},
      {"I4 0", ZB_IT_I4, Raw<int32_t>(0), "80000000"},
      {"I4 1", ZB_IT_I4, Raw<int32_t>(1), "80000001"},
      {"I1 -128", ZB_IT_I1, Raw<int8_t>(-128), "00"},
      {"I1 127", ZB_IT_I1, Raw<int8_t>(127), "FF"},
      {"I2 -2", ZB_IT_I2, Raw<int16_t>(-2), "7FFE"},
      {"I8 -2", ZB_IT_I8, Raw<int64_t>(-2), "7FFFFFFFFFFFFFFE"},
      {"duration -1", ZB_IT_DUREE, Raw<int64_t>(-1), "7FFFFFFFFFFFFFFF"},
      {"UI1", ZB_IT_UI1, Raw<uint8_t>(0xC3), "C3"},
      {"character", ZB_IT_CARACTERE, Raw<char>('A'), "41"},
      {"UI2", ZB_IT_UI2, Raw<uint16_t>(0x1234), "1234"},
      {"UI4", ZB_IT_UI4, Raw<uint32_t>(0x01020304), "01020304"},
      {"enumeration", ZB_IT_ENUMERATION, Raw<uint32_t>(0xA0B0C0D0), "A0B0C0D0"},
      {"UI8", ZB_IT_UI8, Raw<uint64_t>(0x0102030405060708), "0102030405060708"},
      {"boolean true", ZB_IT_BOOLEEN, Raw<uint8_t>(1), "81"},
      {"boolean false", ZB_IT_BOOLEEN, Raw<uint8_t>(0), "80"},
      {"R4 1", ZB_IT_R4, Raw<float>(1.0f), "BF800000"},
      {"R4 -1", ZB_IT_R4, Raw<float>(-1.0f), "407FFFFF"},
      {"R8 1", ZB_IT_R8, Raw<double>(1.0), "BFF0000000000000"},
      {"R8 -1", ZB_IT_R8, Raw<double>(-1.0), "400FFFFFFFFFFFFF"},
      {"R8 +0", ZB_IT_R8, Raw<double>(0.0), "8000000000000000"},
      {"R8 -0", ZB_IT_R8, Raw<double>(-0.0), "8000000000000000"},
      {"R4 -0", ZB_IT_R4, Raw<float>(-0.0f), "80000000"},
      {"currency 0", ZB_IT_MONETAIRE, Raw(Money(0)), "80000000000000000000"},
      {"currency -1e-6", ZB_IT_MONETAIRE, Raw(Money(-1)), "7FFFFFFFFFFFFFFFFFFF"},
      {"date-time", ZB_IT_DATEHEURE, Raw(DateTime(2024, 3, 5, 12 * 3600000)), "07E8030502932E00"},
  };
  for (const SFixedCase& c : cases) {
    EXPECT_EQ(Hex(KeyOf(c.kind, c.source)), c.key) << c.name;
  }
}

TEST(ZBConvertKeyTest, BinaryIsLowerCaseHexPaddedWithZeroCharacters) {
  const BYTE source[] = {0xAB, 0x01};
  // The buffer starts with zero bytes, so the two '0' characters at the end prove that the padding
  // is written. The result counts the 4 digits made from the source and not the padding.
  Key key(6, 0);
  EXPECT_EQ(CZBConvertKey::__nConvertKey(key.data(), 6, source, 2, ZB_IT_BINAIRE, 0, 0, 0, 0, 0), 4u);
  EXPECT_EQ(std::string(key.begin(), key.end()), "ab0100");
}

TEST(ZBConvertKeyTest, CombinationCopiesTheBytesAndClearsTheRest) {
  const BYTE source[] = {9, 8, 7};
  // The filler 0xEE shows that the two bytes after the source are really cleared. The result is
  // the number of bytes copied: 3 here, and 2 when the buffer below holds no more.
  Key key(5, 0xEE);
  EXPECT_EQ(CZBConvertKey::__nConvertKey(key.data(), 5, source, 3, ZB_IT_COMBINAISON, 0, 0, 0, 0, 0), 3u);
  EXPECT_EQ(Hex(key), "0908070000");
  EXPECT_EQ(CZBConvertKey::__nConvertKey(key.data(), 2, source, 3, ZB_IT_COMBINAISON, 0, 0, 0, 0, 0), 2u);
}

TEST(ZBConvertKeyTest, KindsWithoutKeyWriteNothing) {
  const BYTE source[] = {1, 2, 3, 4};
  // A kind without a key returns 0 and leaves the buffer as it was; it does not clear it.
  for (int kind : {0, 13, 25, 200}) {
    Key key(4, 0xEE);
    EXPECT_EQ(CZBConvertKey::__nConvertKey(key.data(), 4, source, 4, static_cast<eITEMTYPE>(kind), 0, 0, 0, 0, 0),
              0u)
        << kind;
    EXPECT_EQ(Hex(key), "EEEEEEEE") << kind;
  }
}

// Inverting all bits turns the order of keys of equal length round, as a descending key needs: 00
// < 01 becomes FF > FE.
TEST(ZBConvertKeyTest, InvertKeyInvertsEveryByte) {
  Key bytes = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x12, 0x34};
  CConvertKey::__InvertKey(bytes.data(), static_cast<unsigned>(bytes.size()));
  EXPECT_EQ(Hex(bytes), "FFFE807F00EDCB");
}

// --- Sizes and kinds ----------------------------------------------------------

TEST(ZBConvertKeyTest, KeySizePerKind) {
  // A text gets one byte more for its terminator, a binary two hex digits a byte, a Unicode text 2
  // * n + 2 bytes, and a decimal 32 whatever its size. Sizes that would overflow 32 bits stop at
  // 0xFFFFFFFF: doubling 0x80000000 would otherwise give 0 and a buffer far too small.
  struct {
    eITEMTYPE kind;
    unsigned size;
    unsigned keySize;
  } const cases[] = {
      {ZB_IT_TEXTE, 10, 11},        {ZB_IT_CHAINE, 10, 11},      {ZB_IT_BINAIRE, 10, 20},
      {ZB_IT_UNICODE, 10, 22},      {ZB_IT_UNICODE_DYN, 10, 22}, {ZB_IT_DECIMAL, 10, 32},
      {ZB_IT_I4, 4, 4},             {ZB_IT_MONETAIRE, 10, 10},   {ZB_IT_AUCUN, 7, 7},
      {ZB_IT_TEXTE, 0xFFFFFFFF, 0xFFFFFFFF}, {ZB_IT_UNICODE, 0x80000000, 0xFFFFFFFF},
      {ZB_IT_BINAIRE, 0x80000000, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CZBConvertKey::nCalculateKeySize(c.kind, c.size), c.keySize) << c.kind << " " << c.size;
  }
  // Through the host type: 16 is a Unicode text, 28 a binary, 99 an integer.
  EXPECT_EQ(CZBConvertKey::nCalculateKeySize(static_cast<unsigned short>(16), 8), 18u);
  // The cast to unsigned short picks the overload that takes a host type, not an eITEMTYPE.
  EXPECT_EQ(CZBConvertKey::nCalculateKeySize(static_cast<unsigned short>(28), 8), 16u);
  EXPECT_EQ(CZBConvertKey::nCalculateKeySize(static_cast<unsigned short>(99), 8), 8u);
}

TEST(ZBConvertKeyTest, KindOfHostType) {
  // Several host types share the text kind. Codes without a kind of their own, such as 0, 14, 148
  // and 300, fall back to ZB_IT_I4.
  const std::pair<unsigned short, eITEMTYPE> cases[] = {
      {1, ZB_IT_BOOLEEN},     {2, ZB_IT_UI1},         {3, ZB_IT_UI2},        {4, ZB_IT_UI4},
      {5, ZB_IT_UI8},         {6, ZB_IT_I1},          {7, ZB_IT_I2},         {8, ZB_IT_I4},
      {9, ZB_IT_I8},          {10, ZB_IT_MONETAIRE},  {11, ZB_IT_R4},        {12, ZB_IT_R8},
      {13, ZB_IT_DECIMAL},    {16, ZB_IT_UNICODE_DYN}, {17, ZB_IT_CARACTERE}, {18, ZB_IT_TEXTE},
      {19, ZB_IT_TEXTE},      {21, ZB_IT_TEXTE},      {24, ZB_IT_TEXTE},     {129, ZB_IT_TEXTE},
      {26, ZB_IT_DATEHEURE},  {27, ZB_IT_DUREE},      {28, ZB_IT_BINAIRE},   {29, ZB_IT_BUFFER},
      {110, ZB_IT_UNICODE},   {135, ZB_IT_ENUMERATION}, {136, ZB_IT_COMBINAISON}, {0, ZB_IT_I4},
      {14, ZB_IT_I4},         {148, ZB_IT_I4},        {300, ZB_IT_I4},
  };
  for (const auto& [hostType, kind] : cases) EXPECT_EQ(CZBConvertKey::eGetKeyKind(hostType), kind) << hostType;
}

// --- Order of many values -----------------------------------------------------

constexpr int kRandomValues = 3000;

// Gives the limits of the type and values near zero, then random ones. The caller passes the
// generator, so a fixed seed gives the same values on each run.
template <typename T>
std::vector<T> NumbersToSort(std::mt19937_64& random) {
  using Limits = std::numeric_limits<T>;
  std::vector<T> values = {Limits::lowest(), Limits::max(), T(0), T(1)};
  if constexpr (Limits::is_signed) values.push_back(T(-1));
  for (int i = 0; i < kRandomValues; ++i) {
    uint64_t bits = random();
    if constexpr (std::is_floating_point_v<T>) {
      // Any bit pattern but NaN: every exponent, subnormals and infinities.
      using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
      T value;
      U narrowed = static_cast<U>(bits);
      std::memcpy(&value, &narrowed, sizeof value);
      // NaN is left out because it has no place in the order of '<', and sorting with it would be
      // undefined.
      if (!std::isnan(value)) values.push_back(value);
    } else {
      // The random shift of 0 to 63 bits spreads the magnitudes. Without it nearly all values of a
      // wide type would be huge, and keys that differ in their low bytes alone would hardly occur.
      values.push_back(static_cast<T>(bits >> (random() % 64)));
      values.push_back(static_cast<T>(bits));
    }
  }
  if constexpr (std::is_floating_point_v<T>) {
    // These are too rare among random bits to rely on. The two zeros are equal under '<' although
    // their bits differ.
    for (T value : {T(-0.0), T(0.0), Limits::infinity(), -Limits::infinity(), Limits::denorm_min(),
                    -Limits::denorm_min(), T(-2), T(2), T(0.5), T(-0.5)}) {
      values.push_back(value);
    }
  }
  return values;
}

template <typename T>
void ExpectNumbersSort(eITEMTYPE kind) {
  // A fixed seed, so that a failure can be repeated.
  std::mt19937_64 random(20240305);
  // Passes the values, their true order, the function that makes a key and one that makes a
  // readable text of a value.
  ExpectKeysFollowOrder(
      NumbersToSort<T>(random), [](T a, T b) { return a < b; }, [kind](T v) { return KeyOf(kind, Raw(v)); },
      [](T v) { return std::to_string(v); });
}

TEST(ZBConvertKeyTest, NumbersSortAsTheirKeys) {
  // The type has to match the width that the kind reads from its source: a duration is a signed
  // 64-bit count and an enumeration an unsigned 32-bit one.
  ExpectNumbersSort<int8_t>(ZB_IT_I1);
  ExpectNumbersSort<int16_t>(ZB_IT_I2);
  ExpectNumbersSort<int32_t>(ZB_IT_I4);
  ExpectNumbersSort<int64_t>(ZB_IT_I8);
  ExpectNumbersSort<int64_t>(ZB_IT_DUREE);
  ExpectNumbersSort<uint8_t>(ZB_IT_UI1);
  ExpectNumbersSort<uint16_t>(ZB_IT_UI2);
  ExpectNumbersSort<uint32_t>(ZB_IT_UI4);
  ExpectNumbersSort<uint32_t>(ZB_IT_ENUMERATION);
  ExpectNumbersSort<uint64_t>(ZB_IT_UI8);
  ExpectNumbersSort<float>(ZB_IT_R4);
  ExpectNumbersSort<double>(ZB_IT_R8);
}

TEST(ZBConvertKeyTest, CurrencySortsAsItsKey) {
  std::mt19937_64 random(7);
  std::vector<int64_t> counts = {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), 0, 1, -1};
  // The shift of a signed count keeps its sign, so small amounts on both sides of zero occur next
  // to huge ones.
  for (int i = 0; i < kRandomValues; ++i) counts.push_back(static_cast<int64_t>(random()) >> (random() % 64));
  ExpectKeysFollowOrder(
      counts, [](int64_t a, int64_t b) { return a < b; },
      [](int64_t v) { return KeyOf(ZB_IT_MONETAIRE, Raw(Money(v))); }, [](int64_t v) { return std::to_string(v); });
  // The 80 bits of an amount reach beyond the 64-bit counts that Money can build, so the two
  // extremes must sort outside the smallest and the largest of those.
  CMoney lowest;
  CMoney highest;
  SetMonetaireToMin(&lowest);
  SetMonetaireToMax(&highest);
  EXPECT_LT(KeyOf(ZB_IT_MONETAIRE, Raw(lowest)), KeyOf(ZB_IT_MONETAIRE, Raw(Money(std::numeric_limits<int64_t>::min()))));
  EXPECT_GT(KeyOf(ZB_IT_MONETAIRE, Raw(highest)), KeyOf(ZB_IT_MONETAIRE, Raw(Money(std::numeric_limits<int64_t>::max()))));
}

TEST(ZBConvertKeyTest, DateTimesSortAsTheirKeys) {
  std::mt19937 random(11);
  // The two ends of the range, and two values one millisecond apart, which differ in the last byte
  // of the key alone.
  std::vector<CDateTimeBase> values = {DateTime(1, 1, 1, 0), DateTime(9999, 12, 31, 86399999),
                                       DateTime(2024, 3, 5, 0), DateTime(2024, 3, 5, 1)};
  for (int i = 0; i < kRandomValues; ++i) {
    // The day runs to 31 in any month, so dates that do not exist, such as February 31, occur too
    // and must sort by their fields.
    values.push_back(DateTime(1 + static_cast<int>(random() % 9999), 1 + static_cast<int>(random() % 12),
                              1 + static_cast<int>(random() % 31), static_cast<int>(random() % 86400000)));
  }
  // Tuples compare from left to right, which is the order of the fields in the key: year, month,
  // day, milliseconds.
  auto fields = [](const CDateTimeBase& v) { return std::tuple(v.m_wAnnee, v.m_byMois, v.m_byJour, v.m_nMilliJour); };
  ExpectKeysFollowOrder(
      values, [&](const CDateTimeBase& a, const CDateTimeBase& b) { return fields(a) < fields(b); },
      [](const CDateTimeBase& v) { return KeyOf(ZB_IT_DATEHEURE, Raw(v)); },
      [](const CDateTimeBase& v) {
        return std::to_string(v.m_wAnnee) + "-" + std::to_string(v.m_byMois) + "-" + std::to_string(v.m_byJour) +
               " " + std::to_string(v.m_nMilliJour);
      });
}

TEST(ZBConvertKeyTest, BinariesSortAsTheirKeys) {
  std::mt19937 random(13);
  // {}, {0} and {0, 0} are the same once padded with zeros, so they must share one key.
  std::vector<Key> values = {{}, {0}, {0xFF}, {0, 0}};
  for (int i = 0; i < kRandomValues; ++i) {
    Key bytes(random() % 6);
    // One byte in four is forced to zero, so that values which differ just by trailing zeros come
    // up often.
    for (BYTE& byte : bytes) byte = static_cast<BYTE>(random() % 4 == 0 ? 0 : random());
    values.push_back(bytes);
  }
  // A shorter binary keys as if padded with zero bytes.
  auto padded = [](const Key& v) {
    Key bytes = v;
    // Six bytes match the 12 characters of the key buffer below, and the random binaries have at
    // most five, so none is cut.
    bytes.resize(6, 0);
    return bytes;
  };
  ExpectKeysFollowOrder(
      values, [&](const Key& a, const Key& b) { return padded(a) < padded(b); },
      [](const Key& v) {
        // The key is text, but it sorts as the bytes do, because '0' to '9' come before 'a' to 'f'
        // in ASCII and both digits of a byte are written.
        Key key(12, 0xA5);
        CZBConvertKey::__nConvertKey(key.data(), 12, v.data(), static_cast<unsigned>(v.size()), ZB_IT_BINAIRE, 0, 0,
                                     0, 0, 0);
        return key;
      },
      Hex);
}

// --- ANSI texts ---------------------------------------------------------------

constexpr unsigned kTextRoom = 12;

// The key of a text and its terminator, in a buffer for kTextRoom characters.
Key AnsiKey(const std::string& text, unsigned short options = 0) {
  // One byte more than the characters, as nCalculateKeySize gives for a text, leaves room for the
  // closing zero.
  Key key(kTextRoom + 1, 0xA5);
  CZBConvertKey::__nConvertKey(key.data(), static_cast<unsigned>(key.size()),
                               reinterpret_cast<const BYTE*>(text.c_str()), static_cast<unsigned>(text.size() + 1),
                               ZB_IT_TEXTE, options, 0, 0, 0, 0);
  return key;
}

TEST(ZBConvertKeyTest, AnsiTextsSortAsTheirKeys) {
  std::mt19937 random(17);
  // The values on both sides of 0x80 would sort the wrong way round if bytes were compared as
  // signed.
  std::vector<std::string> values = {"", "a", "ab", "abc", "b", "\x7F", "\x80", "\xFF", "\xFF\xFF"};
  for (int i = 0; i < kRandomValues; ++i) {
    std::string text(random() % (kTextRoom + 1), ' ');
    // Characters run from 1 to 4 or from 1 to 255. The small range makes long common prefixes
    // likely, and 0 is left out because it ends a text.
    for (char& ch : text) ch = static_cast<char>(1 + random() % (random() % 2 ? 4 : 255));
    values.push_back(text);
  }
  auto unsignedLess = [](const std::string& a, const std::string& b) {
    // Key holds unsigned bytes, so 0x80 sorts after 0x7F whatever the sign of char.
    return Key(a.begin(), a.end()) < Key(b.begin(), b.end());
  };
  ExpectKeysFollowOrder(values, unsignedLess, [](const std::string& v) { return AnsiKey(v); },
                        [](const std::string& v) { return Hex(Key(v.begin(), v.end())); });
}

TEST(ZBConvertKeyTest, AnsiTextIsCopiedZeroPaddedAndEndsWithZero) {
  EXPECT_EQ(Hex(AnsiKey("ab")), "61620000000000000000000000");
  // Longer than the buffer: cut, the last byte 0.
  EXPECT_EQ(Hex(AnsiKey("abcdefghijklmnop")), "6162636465666768696A6B6C00");
  // A null source and a source of length 0 both return 0 and leave the buffer alone, which the
  // filler confirms at the end.
  Key key(4, 0xA5);
  EXPECT_EQ(CZBConvertKey::__nConvertKey(key.data(), 4, nullptr, 3, ZB_IT_TEXTE, 0, 0, 0, 0, 0), 0u);
  EXPECT_EQ(CZBConvertKey::__nConvertKey(key.data(), 4, reinterpret_cast<const BYTE*>("x"), 0, ZB_IT_TEXTE, 0, 0,
                                         0, 0, 0),
            0u);
  EXPECT_EQ(Hex(key), "A5A5A5A5");
}

// Mapping depends on the host's locale, so these tests run on the HostLocaleTest fixture; the
// unmapped ones above need none.
class ZBConvertKeyLocaleTest : public HostLocaleTest {};

TEST_F(ZBConvertKeyLocaleTest, MappedAnsiTextsKeyTheirMap) {
  // Each mapped text must have the same key as the plain form of its result: capitals for the case
  // option, base letters for the accent option, and no comma or space for the punctuation option.
  EXPECT_EQ(AnsiKey("abc", ZBKEY_IGNORE_CASE), AnsiKey("ABC"));
  EXPECT_EQ(AnsiKey("\xE9t\xE9", ZBKEY_IGNORE_ACCENTS), AnsiKey("ete"));
  EXPECT_EQ(AnsiKey("a, b", ZBKEY_IGNORE_PUNCT), AnsiKey("ab"));
}

TEST_F(ZBConvertKeyLocaleTest, HighValueFillerSurvivesTheMap) {
  // Upper case maps 0xFF (y diaeresis) to 0x9F; the search bound keeps 0xFF.
  Key key = AnsiKey("ab\xFF  ", ZBKEY_IGNORE_CASE);
  // The filler is found although two spaces follow it, and these stay in the key as 20 20.
  EXPECT_EQ(Hex(key).substr(0, 10), "4142FF2020");
  Key plain = AnsiKey("ab\xFF", ZBKEY_IGNORE_CASE);
  // The same holds when the filler is the very last character.
  EXPECT_EQ(plain[2], 0xFF);
  // Not at the end: mapped as any other character.
  EXPECT_EQ(AnsiKey("\xFF" "a", ZBKEY_IGNORE_CASE)[0], 0x9F);
}

TEST_F(ZBConvertKeyLocaleTest, CharsetGivesTheLanguageSortKey) {
  // The sort key of the stand-in locale: case-insensitive at its first level.
  Key lower(16, 0);
  Key upper(16, 0);
  Key other(16, 0);
  // The charset is the 1, the last of the three arguments that the other tests leave at 0. The
  // length 3 leaves out the terminator.
  CZBConvertKey::__nConvertKey(lower.data(), 16, reinterpret_cast<const BYTE*>("abc"), 3, ZB_IT_TEXTE, 0, 0, 0, 1, 0);
  CZBConvertKey::__nConvertKey(upper.data(), 16, reinterpret_cast<const BYTE*>("ABC"), 3, ZB_IT_TEXTE, 0, 0, 0, 1, 0);
  CZBConvertKey::__nConvertKey(other.data(), 16, reinterpret_cast<const BYTE*>("abd"), 3, ZB_IT_TEXTE, 0, 0, 0, 1, 0);
  EXPECT_NE(lower, AnsiKey("abc"));
  // Both spellings of "abc" must come before "abd", so the third letter outranks the case.
  EXPECT_LT(lower, other);
  EXPECT_LT(upper, other);
}

// --- Unicode texts ------------------------------------------------------------

constexpr unsigned kUnicodeRoom = 8;

// Splits a character above U+FFFF into a surrogate pair. U+1F600 less 0x10000 is 0xF600; its upper
// bits 0x3D give D83D and its lower ten bits 0x200 give DE00. The test texts rely on a wchar_t
// that holds a whole code point.
std::u16string Utf16(const std::wstring& text) {
  std::u16string units;
  for (wchar_t ch : text) {
    auto cp = static_cast<uint32_t>(ch);
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      units += static_cast<char16_t>(0xD800 + (cp >> 10));
      units += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      units += static_cast<char16_t>(cp);
    }
  }
  return units;
}

// The key of a wide text and its terminator, in the buffer that a wide text
// of kUnicodeRoom characters gets; `utf16` gives the text as UTF-16 units.
Key UnicodeKey(const std::wstring& text, unsigned short options = 0, IZBForGV* collation = nullptr,
               bool utf16 = false, size_t misalign = 0) {
  // The size is computed from the wide form even when the source is given as UTF-16, so both paths
  // fill buffers of equal length and their keys can be compared whole. With 4-byte characters, (8
  // + 1) * 4 = 36 bytes give 2 * 36 + 2 = 74.
  unsigned keySize = CZBConvertKey::nCalculateKeySize(ZB_IT_UNICODE, (kUnicodeRoom + 1) * sizeof(wchar_t));
  Key buffer(keySize + misalign, 0xA5);
  // Moving the start by misalign bytes gives the conversion an address that is not aligned for
  // wider units.
  BYTE* key = buffer.data() + misalign;
  // The two branches differ in the source bytes and in the flag: ZBKEY_EXTRA_WIDE marks wchar_t
  // units, and without it the source is read as UTF-16.
  if (utf16) {
    std::u16string units = Utf16(text);
    CZBConvertKey::__nConvertKey(key, keySize, reinterpret_cast<const BYTE*>(units.c_str()),
                                 static_cast<unsigned>((units.size() + 1) * 2), ZB_IT_UNICODE, options, 0, 0, 0, 0,
                                 collation);
  } else {
    CZBConvertKey::__nConvertKey(key, keySize, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<unsigned>((text.size() + 1) * sizeof(wchar_t)), ZB_IT_UNICODE, options,
                                 0, 0, 0, ZBKEY_EXTRA_WIDE, collation);
  }
  // The bytes skipped for the misalignment are left out, so the result does not depend on it.
  return Key(key, key + keySize);
}

std::vector<std::wstring> TextsToSort(std::mt19937& random) {
  // U+E000, U+FFFD and U+FFFF sort before U+10000 as code points but after it as UTF-16 units,
  // since surrogates start at D800. A key made from plain units would fail on these.
  std::vector<std::wstring> values = {L"", L"a", L"ab", L"\u00FF", L"\u0100", L"\uFFFD", L"\U00010000",
                                      L"\U0010FFFF", L"\uE000", L"\uD7FF", L"a\U0001F600", L"a\uFFFF"};
  for (int i = 0; i < kRandomValues; ++i) {
    std::wstring text(random() % (kUnicodeRoom + 1), L' ');
    for (wchar_t& ch : text) {
      uint32_t cp;
      // Four ranges with equal chances: a few letters for common prefixes, Latin-1, the rest of
      // the 16-bit range, and the characters that need a surrogate pair.
      switch (random() % 4) {
        case 0: cp = 'a' + random() % 4; break;
        case 1: cp = 1 + random() % 0xFF; break;
        case 2: cp = 0x100 + random() % (0xFFFF - 0x100); break;
        default: cp = 0x10000 + random() % (0x10FFFF - 0xFFFF); break;
      }
      // Surrogate values are moved to U+E000 and up, because two of them in a row would be joined
      // into one character on the UTF-16 path and the keys would differ.
      if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xE000 + (cp & 0xFF);
      ch = static_cast<wchar_t>(cp);
    }
    values.push_back(text);
  }
  return values;
}

std::string Describe(const std::wstring& text) {
  std::string out;
  for (wchar_t ch : text) out += "U+" + std::to_string(static_cast<uint32_t>(ch)) + " ";
  return out;
}

TEST(ZBConvertKeyTest, UnicodeTextsSortInCodePointOrder) {
  std::mt19937 random(19);
  std::vector<std::wstring> values = TextsToSort(random);
  // Characters are compared as unsigned numbers because wchar_t is signed on some platforms.
  auto codePointLess = [](const std::wstring& a, const std::wstring& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
      return static_cast<uint32_t>(x) < static_cast<uint32_t>(y);
    });
  };
  ExpectKeysFollowOrder(values, codePointLess, [](const std::wstring& v) { return UnicodeKey(v); }, Describe);
  // The same keys from UTF-16 units, surrogate pairs joined.
  for (const std::wstring& text : values) {
    ASSERT_EQ(UnicodeKey(text), UnicodeKey(text, 0, nullptr, true)) << Describe(text);
  }
}

TEST(ZBConvertKeyTest, UnicodeKeyHoldsBigEndianCodePoints) {
  // Each character takes four bytes in the key, so U+1F600 appears as 0001F600, and the text is
  // followed by zeros.
  EXPECT_EQ(Hex(UnicodeKey(L"A\u00E9\U0001F600")).substr(0, 32), "0000004100000" "0E90001F60000000000");
  // The high-value filler of a search bound sorts after every character.
  EXPECT_GT(UnicodeKey(std::wstring(L"a") + static_cast<wchar_t>(0xFFFFFFFF)), UnicodeKey(L"a\U0010FFFF"));
  // Longer than the buffer: whole characters, then zeros, the last unit 0.
  Key key(11, 0xA5);
  // The 11 bytes have room for two characters of four bytes. The 'c' would not fit whole, so the
  // last three bytes are zero and the result is 8.
  const wchar_t text[] = L"abc";
  EXPECT_EQ(CZBConvertKey::__nConvertKey(key.data(), 11, reinterpret_cast<const BYTE*>(text), sizeof text,
                                         ZB_IT_UNICODE_DYN, 0, 0, 0, 0, ZBKEY_EXTRA_WIDE),
            8u);
  EXPECT_EQ(Hex(key), "0000006100000062000000");
}

TEST(ZBConvertKeyTest, WeightsKeyTheCaseOfLatinLettersAlike) {
  // A weight is the code of the capital letter where there is one: 'z' gives 'Z' and U+00FF gives
  // U+0178, which lies outside Latin-1. U+00F7, the division sign, has no case and keeps its own
  // code.
  EXPECT_EQ(tabUCS2FastSort[0], 0);
  EXPECT_EQ(tabUCS2FastSort['z'], 'Z');
  EXPECT_EQ(tabUCS2FastSort[0xFF], 0x178);
  EXPECT_EQ(tabUCS2FastSort[0xF7], 0xF7);
  // Since the weights of letters are the codes of their capitals, the weighted key of the small
  // text equals the plain key of the capital one.
  EXPECT_EQ(UnicodeKey(L"abc\u00E9", ZBKEY_UNICODE_WEIGHTS), UnicodeKey(L"ABC\u00C9"));
  std::mt19937 random(23);
  // The table covers 16 bits; a character above U+FFFF counts with its own code point, and must
  // not be used as an index.
  auto weight = [](wchar_t ch) {
    auto cp = static_cast<uint32_t>(ch);
    return cp <= 0xFFFF ? uint32_t{tabUCS2FastSort[cp]} : cp;
  };
  ExpectKeysFollowOrder(
      TextsToSort(random),
      [&](const std::wstring& a, const std::wstring& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [&](wchar_t x, wchar_t y) { return weight(x) < weight(y); });
      },
      [](const std::wstring& v) { return UnicodeKey(v, ZBKEY_UNICODE_WEIGHTS); }, Describe);
}

// --- Unicode texts through the host's collation ------------------------------

class ZBConvertKeyCollationTest : public HostLocaleTest {};

TEST_F(ZBConvertKeyCollationTest, CollationIgnoresWhatTheOptionsSay) {
  IZBForGV* host = ovhost::ZBForGV();
  // The accent option drops the accent and nothing else: the next check shows that 'C' and 'c'
  // still differ.
  EXPECT_EQ(UnicodeKey(L"Caf\u00E9", ZBKEY_IGNORE_ACCENTS, host), UnicodeKey(L"Cafe", ZBKEY_IGNORE_ACCENTS, host));
  EXPECT_NE(UnicodeKey(L"Caf\u00E9", ZBKEY_IGNORE_ACCENTS, host), UnicodeKey(L"cafe", ZBKEY_IGNORE_ACCENTS, host));
  // Ignoring the case through the collation takes both bits; the check further down shows that
  // ZBKEY_IGNORE_CASE without the second one has no such effect.
  const unsigned short noCase = ZBKEY_IGNORE_CASE | ZBKEY_UNICODE_SWAP;
  EXPECT_EQ(UnicodeKey(L"abc", noCase, host), UnicodeKey(L"ABC", noCase, host));
  EXPECT_EQ(UnicodeKey(L"a b.c", ZBKEY_IGNORE_PUNCT, host), UnicodeKey(L"abc", ZBKEY_IGNORE_PUNCT, host));
  // 0x80 alone asks for no collation: the case stays.
  EXPECT_NE(UnicodeKey(L"abc", ZBKEY_IGNORE_CASE, host), UnicodeKey(L"ABC", ZBKEY_IGNORE_CASE, host));
  // The sort units are stored most significant byte first.
  EXPECT_EQ(Hex(UnicodeKey(L"A\u0100", noCase, host)).substr(0, 12), "004101000000");
}

TEST_F(ZBConvertKeyCollationTest, CollatedKeysSortInTheCollationOrder) {
  IZBForGV* host = ovhost::ZBForGV();
  const unsigned short noCase = ZBKEY_IGNORE_CASE | ZBKEY_UNICODE_SWAP;
  // The expected order comes from the host's own mapping, applied to one character at a time so
  // that the result keeps the length of the text.
  auto mapped = [](const std::wstring& text) {
    std::wstring out(text.size(), L'\0');
    for (size_t i = 0; i < text.size(); ++i) {
      ovhost::LocaleInformation()->nMapCurrentW(0x1, &out[i], 1, &text[i], 1);
    }
    return out;
  };
  std::mt19937 random(29);
  ExpectKeysFollowOrder(
      TextsToSort(random),
      [&](const std::wstring& a, const std::wstring& b) {
        std::wstring x = mapped(a);
        std::wstring y = mapped(b);
        // The mapped characters are compared as unsigned code points, as in the uncollated test.
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](wchar_t p, wchar_t q) {
          return static_cast<uint32_t>(p) < static_cast<uint32_t>(q);
        });
      },
      [&](const std::wstring& v) { return UnicodeKey(v, noCase, host); }, Describe);
}

TEST_F(ZBConvertKeyCollationTest, SameKeyFromEveryPath) {
  IZBForGV* host = ovhost::ZBForGV();
  // The text mixes what the paths could treat differently: a sharp s, a character above U+FFFF,
  // spaces and accented letters in both cases.
  const std::wstring text = L"Stra\u00DFe \U0001F600 \u00C9t\u00E9";
  const unsigned short optionSets[] = {ZBKEY_IGNORE_ACCENTS, ZBKEY_IGNORE_PUNCT,
                                       ZBKEY_IGNORE_CASE | ZBKEY_UNICODE_WEIGHTS};
  for (unsigned short options : optionSets) {
    // The aligned wide source is the reference for the two other paths.
    Key wide = UnicodeKey(text, options, host);
    EXPECT_EQ(UnicodeKey(text, options, host, true), wide) << options;
    EXPECT_EQ(UnicodeKey(text, options, host, false, 1), wide) << options;  // a key buffer at an odd address
  }
}

TEST_F(ZBConvertKeyCollationTest, WithoutCollationTheKeyHoldsCodePoints) {
  const std::wstring text = L"Caf\u00E9";
  Key plain = UnicodeKey(text);
  // Without a collation object the accent option has no effect, and the key holds the code points
  // unchanged. The object from ZBForGV(false) must lead to the same key as a null pointer.
  EXPECT_EQ(UnicodeKey(text, ZBKEY_IGNORE_ACCENTS, nullptr), plain);
  EXPECT_EQ(UnicodeKey(text, ZBKEY_IGNORE_ACCENTS, ovhost::ZBForGV(false)), plain);
}

// --- Buffers too small for the key --------------------------------------------

struct SBoundsCase {
  eITEMTYPE kind;
  Key source;
  // ZBKEY_EXTRA_WIDE when the source holds wchar_t units, otherwise 0.
  int extra;
  unsigned short options;
};

TEST_F(ZBConvertKeyCollationTest, NoKindWritesPastItsBuffer) {
  // One ASCII letter, one accented letter and one character above U+FFFF; sizeof takes the
  // terminator into the source as well.
  const wchar_t wide[] = L"a\u00E9\U0001F600";
  // The text and Unicode kinds appear with and without options because the mapped and collated
  // forms have to respect the limit too. The 0xFF before a space brings the high-value filler into
  // play.
  const SBoundsCase cases[] = {
      {ZB_IT_I1, Raw<int8_t>(-3), 0, 0},
      {ZB_IT_UI2, Raw<uint16_t>(7), 0, 0},
      {ZB_IT_I4, Raw<int32_t>(-7), 0, 0},
      {ZB_IT_UI8, Raw<uint64_t>(7), 0, 0},
      {ZB_IT_R4, Raw<float>(-1.5f), 0, 0},
      {ZB_IT_R8, Raw<double>(-1.5), 0, 0},
      {ZB_IT_MONETAIRE, Raw(Money(-5)), 0, 0},
      {ZB_IT_DATEHEURE, Raw(DateTime(2024, 3, 5, 7)), 0, 0},
      {ZB_IT_BINAIRE, Key{1, 2, 3}, 0, 0},
      {ZB_IT_COMBINAISON, Key{1, 2, 3}, 0, 0},
      {ZB_IT_TEXTE, Key{'a', 'b', 0xFF, ' ', 0}, 0, 0},
      {ZB_IT_TEXTE, Key{'a', 'b', 0xFF, ' ', 0}, 0, ZBKEY_IGNORE_CASE},
      {ZB_IT_UNICODE, Key(reinterpret_cast<const BYTE*>(wide), reinterpret_cast<const BYTE*>(wide) + sizeof wide),
       ZBKEY_EXTRA_WIDE, 0},
      {ZB_IT_UNICODE, Key(reinterpret_cast<const BYTE*>(wide), reinterpret_cast<const BYTE*>(wide) + sizeof wide),
       ZBKEY_EXTRA_WIDE, ZBKEY_IGNORE_ACCENTS},
  };
  // The bytes behind the stated key size belong to the test; one that no longer holds 0xA5 means
  // that the conversion wrote too far.
  constexpr size_t kGuard = 16;
  for (const SBoundsCase& c : cases) {
    unsigned full = CZBConvertKey::nCalculateKeySize(c.kind, static_cast<unsigned>(c.source.size()));
    Key whole = KeyOf(c.kind, c.source, c.options, c.extra, ovhost::ZBForGV());
    // The sizes run from 0, where nothing may be written, through each partial size to two bytes
    // more than the key needs.
    for (unsigned keySize = 0; keySize <= full + 2; ++keySize) {
      Key buffer(keySize + kGuard, 0xA5);
      unsigned written =
          CZBConvertKey::__nConvertKey(buffer.data(), keySize, c.source.data(), static_cast<unsigned>(c.source.size()),
                                       c.kind, c.options, 0, 0, 0, c.extra, ovhost::ZBForGV());
      EXPECT_LE(written, keySize) << c.kind << " in " << keySize;
      EXPECT_EQ(Key(buffer.begin() + keySize, buffer.end()), Key(kGuard, 0xA5)) << c.kind << " in " << keySize;
      // Texts are left out because a cut text key ends with zero, so it need not be the start of
      // the whole key. Sizes above full are left out because there is nothing in the whole key to
      // compare with.
      if (c.kind != ZB_IT_TEXTE && c.kind != ZB_IT_UNICODE && c.kind != ZB_IT_BINAIRE && keySize <= full) {
        // Fixed kinds: the first bytes of the whole key.
        EXPECT_EQ(Key(buffer.begin(), buffer.begin() + written), Key(whole.begin(), whole.begin() + written))
            << c.kind << " in " << keySize;
      }
    }
    // A source too short for a fixed kind gives no key.
    if (c.kind != ZB_IT_TEXTE && c.kind != ZB_IT_UNICODE && c.kind != ZB_IT_BINAIRE && c.kind != ZB_IT_COMBINAISON) {
      // One byte less than the kind needs must give 0 and an untouched buffer, not a key made from
      // bytes behind the source. Texts, binaries and combinations are left out because they accept
      // sources of varying length.
      Key buffer(full, 0xA5);
      EXPECT_EQ(CZBConvertKey::__nConvertKey(buffer.data(), full, c.source.data(),
                                             static_cast<unsigned>(c.source.size() - 1), c.kind, 0, 0, 0, 0, 0),
                0u)
          << c.kind;
      EXPECT_EQ(buffer, Key(full, 0xA5)) << c.kind;
    }
  }
}

}  // namespace
