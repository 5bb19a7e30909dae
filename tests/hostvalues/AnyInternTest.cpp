// The per-type behaviours: sizes, increments, texts, dates, binary buffers
// and borrowed buffers.
#include <cstring>
#include <string>
#include <vector>

#include "hostvalues/AnyFixture.h"
#include "hostvalues/AnyTexts.h"
#include "hostvalues/monetaire.h"

namespace {

// The three byte counts a value reports: size is the stored form, so 8 for a text held through a
// pointer however long it is, while data adds the terminator to what util counts for texts.
struct Sizes {
  size_t size;
  size_t data;
  size_t util;
};

Sizes SizesOf(const CAny& value) {
  // No row of the table expects 99, so a size getter that leaves its output alone shows up as a
  // mismatch.
  Sizes s{99, 99, 99};
  value.pclGetIntern()->nGetSize(&s.size);
  value.pclGetIntern()->nGetDataSize(&s.data);
  value.pclGetIntern()->nGetUtilDataSize(&s.util);
  return s;
}

TEST_F(AnyTest, SizesOfEachFamily) {
  const size_t W = sizeof(wchar_t);
  // The date and time rows differ on purpose. A DATEW reports 8 * W useful bytes even while its
  // text is empty, whereas the useful size of a TIMEW follows its text: L"12" gives 2 * W out of 9
  // * W.
  struct Case {
    uint16_t type;
    // Null leaves the value as __SetType initialised it, so the row then checks the sizes of the
    // type's initial value.
    void (*fill)(CAny&);
    Sizes expected;
  } cases[] = {
      {KSTYPE_VIDE, nullptr, {0, 0, 0}},
      {KSTYPE_BOOL, nullptr, {4, 4, 4}},
      {KSTYPE_CY, nullptr, {10, 10, 10}},
      {KSTYPE_RECTANGLE, nullptr, {16, 16, 16}},
      {KSTYPE_CARW, nullptr, {W, W, W}},
      {KSTYPE_DATEW, nullptr, {8 * W, 9 * W, 8 * W}},
      {KSTYPE_TIMEW, [](CAny& v) { v.SetTIMEW(L"12"); }, {9 * W, 10 * W, 2 * W}},
      {KSTYPE_DATEA, nullptr, {8, 9, 8}},
      {KSTYPE_TIMEA, nullptr, {9, 10, 9}},
      {KSTYPE_PSTRA, nullptr, {8, 1, 0}},
      {KSTYPE_PSTRW, [](CAny& v) { v.m_clIntern.SetValue(L"abc"); }, {8, 4 * W, 3 * W}},
      {KSTYPE_DSTRW, [](CAny& v) { v.m_clIntern.SetValue(L"ab", 2 * sizeof(wchar_t)); }, {8, 3 * W, 2 * W}},
      {KSTYPE_DSTRA, [](CAny& v) { v.m_clIntern.SetValue("ab", 2); }, {8, 3, 2}},
      {KSTYPE_BIN, [](CAny& v) { v.m_clIntern.SetValue("abc", 3); }, {8, 3, 3}},
      {KSTYPE_BUFFER, [](CAny& v) { v.m_clIntern.SetValue("abcdef", 5); }, {8, 5, 5}},
      {KSTYPE_OBJET, nullptr, {8, 8, 8}},
  };
  for (const Case& c : cases) {
    CAny value;
    value.__SetType(c.type, 0);
    if (c.fill != nullptr) c.fill(value);
    const Sizes s = SizesOf(value);
    EXPECT_EQ(s.size, c.expected.size) << "type " << c.type;
    EXPECT_EQ(s.data, c.expected.data) << "type " << c.type;
    EXPECT_EQ(s.util, c.expected.util) << "type " << c.type;
  }
}

TEST_F(AnyTest, IncrementsWrapAndReportLeavingTheRange) {
  struct Case {
    uint16_t type;
    uint64_t start;
    bool up;
    uint64_t expected;
    // In the rows of up to four bytes, 1 means that the step left the range and wrapped. The
    // eight-byte rows have results of their own, so don't derive them from the narrower types.
    int result;
  } cases[] = {
      {KSTYPE_I1, 127, true, 0x80, 1},
      {KSTYPE_I1, 0x80, false, 127, 1},
      {KSTYPE_I2, 5, false, 4, 0},
      {KSTYPE_I4, 0x7FFFFFFF, true, 0x80000000, 1},
      {KSTYPE_UI1, 255, true, 0, 1},
      {KSTYPE_UI2, 0, false, 0xFFFF, 1},
      {KSTYPE_UI4, 7, true, 8, 0},
      {KSTYPE_UI8, 0x7FFFFFFFFFFFFFFF, true, 0x8000000000000000, 1},
      {KSTYPE_UI8, ~0ull, true, 0, 0},
      {KSTYPE_I8, 0x7FFFFFFFFFFFFFFF, true, 0x8000000000000000, 0},
      {KSTYPE_UIX, 0, false, ~0ull, 0},
  };
  for (const Case& c : cases) {
    CAny value;
    value.__SetType(c.type, 0);
    // The start is handed over as the address of a uint64_t. A narrower type finds its number in
    // the first bytes, which are the low ones on a little-endian machine.
    value.m_clIntern.SetValue(&c.start);
    CAny_Intern& intern = value.m_clIntern;
    EXPECT_EQ(c.up ? intern.nIncremente() : intern.nDecremente(), c.result) << "type " << c.type;
    size_t size = 0;
    intern.nGetSize(&size);
    // Zeroed first because nFillBuffer writes just the type's own bytes, and the comparison below
    // reads all eight.
    uint64_t now = 0;
    intern.nFillBuffer(&now);
    // The mask keeps the type's width: for size 1 it is (1 << 8) - 1 = 0xFF. Size 8 is handled
    // apart because shifting a 64-bit number by 64 is undefined.
    EXPECT_EQ(now, c.expected & (size == 8 ? ~0ull : (1ull << (8 * size)) - 1)) << "type " << c.type;
  }
}

TEST_F(AnyTest, RealAndCurrencyIncrements) {
  CAny value;
  // This is the largest float, where neighbouring values lie 2^104 apart, so adding 1 rounds back
  // to the same number and nothing overflows.
  value.SetR4(3.4028234e38f);
  EXPECT_EQ(value.m_clIntern.nIncremente(), 0) << "the step is lost in the float";
  value.SetR4(-1.0f);
  EXPECT_EQ(value.m_clIntern.nIncremente(), 0);
  EXPECT_EQ(value.m_clIntern.tGet<float>(), 0.0f);
  // Zero counts as positive, although the step started from a negative number.
  EXPECT_TRUE(value.m_clIntern.bIsPositive());

  CMoney amount{};
  pstInt32VersMonetaire(&amount, -1);
  value.SetCY(amount);
  EXPECT_EQ(value.m_clIntern.nIncremente(), 0);
  CMoney now;
  value.m_clIntern.nFillBuffer(&now);
  EXPECT_TRUE(bMonetaireZero(&now));
  pstChaineVersMonetaire(&amount, L"1.5");
  value.SetCY(amount);
  EXPECT_EQ(value.m_clIntern.nDecremente(), 0);
  value.m_clIntern.nFillBuffer(&now);
  pstChaineVersMonetaire(&amount, L"0.5");
  EXPECT_EQ(nCmpMonetaire(&now, &amount), 0);

  // Exact beyond a double's precision, and refused (unchanged) out of range.
  ASSERT_NE(pstChaineVersMonetaire(&amount, L"9007199254740993.000001"), nullptr);
  // The whole part is 2^53 + 1, the first integer a double cannot hold, so a step calculated
  // through a double would lose the unit as well as the sixth decimal.
  value.SetCY(amount);
  EXPECT_EQ(value.m_clIntern.nIncremente(), 0);
  value.m_clIntern.nFillBuffer(&now);
  ASSERT_NE(pstChaineVersMonetaire(&amount, L"9007199254740994.000001"), nullptr);
  EXPECT_EQ(nCmpMonetaire(&now, &amount), 0);
  ASSERT_NE(pstChaineHexaVersMonetaire(&amount, L"7FFFFFFFFFFFFFFFFFFF"), nullptr);
  value.SetCY(amount);
  // Twenty hex digits fill the ten bytes of a currency with its largest signed value. The result
  // is 1 as for an integer that wraps, but here the old amount stays.
  EXPECT_EQ(value.m_clIntern.nIncremente(), 1);
  value.m_clIntern.nFillBuffer(&now);
  EXPECT_EQ(nCmpMonetaire(&now, &amount), 0);

  value.SetDATEW(L"20240101");
  EXPECT_EQ(value.m_clIntern.nIncremente(), ANY_ERR_NOT_AVAILABLE);
}

TEST_F(AnyTest, BooleanTakesAtMostFourBytes) {
  CAny value;
  value.SetBOOL(-1);
  // The two given bytes are read low byte first, giving 0x0201, and the two bytes not given are
  // zero instead of keeping the earlier value.
  value.m_clIntern.SetValue("\x01\x02\x03\x04\x05", 2);
  EXPECT_EQ(value.m_clIntern.tGet<int32_t>(), 0x0201);
  // The count 9 exceeds both the type and the literal, which has six bytes with its terminator.
  // Limiting the copy to four bytes is what keeps the read inside the literal.
  value.m_clIntern.SetValue("\x01\x02\x03\x04\x05", 9);
  EXPECT_EQ(value.m_clIntern.tGet<int32_t>(), 0x04030201);
}

TEST_F(AnyTest, CharactersConvertThroughTheCodePage) {
  CAny value;
  value.__SetType(KSTYPE_CARA, 0);
  // The type holds one character, so the euro sign becomes the single byte 0x80 of page 1252 and
  // the exclamation mark is dropped.
  value.m_clIntern.SetValueFromUNICODE(L"\u20AC!");
  EXPECT_EQ(AnsiText(value), "\x80");
  size_t length = 0;
  EXPECT_EQ(value.m_clIntern.nGetSTRLEN(&length), ANY_OK);
  EXPECT_EQ(length, 1u);
  value.__SetType(KSTYPE_CARW, 0);
  value.m_clIntern.SetValueFromANSI("\x80", 5);
  EXPECT_EQ(WideText(value), L"\u20AC");
  const unsigned short pair[] = {0xD83D, 0xDE00};
  // The units form a surrogate pair: (0x3D << 10) + 0x200 + 0x10000 = 0x1F600, which one 32-bit
  // wide character can hold.
  CAny_KSCARW::s_SetFromUTF16(&value, pair, 2);
  EXPECT_EQ(WideText(value), L"\U0001F600");
}

TEST_F(AnyTest, DateAndTimeTextsKeepTheirWidth) {
  CAny value;
  value.SetDATEW(L"2024");
  wchar_t out[10];
  // The marks show exactly where each fill stops writing.
  std::wmemset(out, L'#', 10);
  value.m_clIntern.nFillUtilDataBuffer(out);
  EXPECT_EQ(std::wstring(out, 10), std::wstring(L"2024\0\0\0\0##", 10)) << "nothing past the useful size";
  std::wmemset(out, L'#', 10);
  value.m_clIntern.nFillDataBuffer(out);
  // The data fill ends after the terminator, at five characters here, while the useful fill above
  // writes the full width of eight and pads with zeros.
  EXPECT_EQ(std::wstring(out, 6), std::wstring(L"2024\0#", 6));
  value.SetDATEW(L"20240131");
  value.m_clIntern.nFillBuffer(out);
  EXPECT_EQ(std::wstring(out, 8), L"20240131");

  value.SetTIMEW(L"1");
  value.m_clIntern.SetValueFromANSI("123456789012");
  EXPECT_EQ(WideText(value), L"123456789");
  // 0xE9 followed by 't' is not valid UTF-8, so reading it as U+00E9 shows that the requested page
  // 65001 is not used. The count 2 drops the last byte.
  value.m_clIntern.SetValueFromANSI_CP(65001, "\xE9t\xE9", 2);
  EXPECT_EQ(WideText(value), L"\u00E9t") << "the code page is always 1252";
  value.SetDATEA("x");
  value.m_clIntern.SetValueFromUNICODE(L"\u20AC20240131");
  // The euro sign takes one of the eight bytes, so the last digit of the date falls off. The
  // literal is split because a hex escape would otherwise swallow the digits after it.
  EXPECT_EQ(AnsiText(value), "\x80" "2024013");
}

// A date or time text keeps nothing of what its value held before (an
// integer, a currency, a longer text of its type), however the text arrives
// (its typed setter, SetValue, the other width's converter): every byte it
// hands out (the fill buffer's characters, its data over the data size) is
// what a new value given the same text the same way holds.
TEST_F(AnyTest, DateAndTimeTextsKeepNothingOfAnEarlierValue) {
  enum Earlier { kInteger, kCurrency, kLongerText };
  enum Way { kTyped, kSetValue, kConverted };
  struct Type {
    uint16_t code;
    size_t characters;
    const char* longest;
  } const types[] = {{KSTYPE_DATEA, 8, "20240131"},
                     {KSTYPE_TIMEA, 9, "123456789"},
                     {KSTYPE_DATEW, 8, "20240131"},
                     {KSTYPE_TIMEW, 9, "123456789"}};
  const char* const texts[] = {"", "2", "2024", "1230"};
  auto give = [](CAny& value, const Type& type, const char* text, Way way) {
    const bool wide = type.code == KSTYPE_DATEW || type.code == KSTYPE_TIMEW;
    const std::wstring widened(text, text + std::strlen(text));
    switch (way) {
      case kTyped:
        if (type.code == KSTYPE_DATEA) value.SetDATEA(text);
        if (type.code == KSTYPE_TIMEA) value.SetTIMEA(text);
        if (type.code == KSTYPE_DATEW) value.SetDATEW(widened.c_str());
        if (type.code == KSTYPE_TIMEW) value.SetTIMEW(widened.c_str());
        break;
      case kSetValue:
        // After kLongerText the value already has this type, and __SetType leaves a value with an
        // equal type word as it is. Clearing the old characters is then up to SetValue itself.
        value.__SetType(type.code, 0);
        if (wide) {
          value.m_clIntern.SetValue(widened.c_str());
        } else {
          value.m_clIntern.SetValue(text);
        }
        break;
      case kConverted:
        value.__SetType(type.code, 0);
        if (wide) {
          value.m_clIntern.SetValueFromANSI(text);
        } else {
          value.m_clIntern.SetValueFromUNICODE(widened.c_str());
        }
        break;
    }
  };
  // The fill buffer's characters, then the data over the data size.
  auto shown = [](const CAny& value, const Type& type) {
    const size_t width = type.code == KSTYPE_DATEW || type.code == KSTYPE_TIMEW ? sizeof(wchar_t) : 1;
    // Filling with marks makes bytes that nFillBuffer leaves unwritten visible in the comparison.
    std::string filled(type.characters * width + 8, '#');
    value.m_clIntern.nFillBuffer(filled.data());
    const void* address = nullptr;
    size_t size = 0;
    value.m_clIntern.nGetDataAdr(&address);
    value.m_clIntern.nGetDataSize(&size);
    // The string is built with an explicit size so that bytes after the first terminator are
    // compared too.
    return filled + "|" + std::string(static_cast<const char*>(address), size);
  };
  for (const Type& type : types) {
    for (const char* text : texts) {
      for (const Way way : {kTyped, kSetValue, kConverted}) {
        // The reference is rebuilt for each way, because the claim is about the same text given in
        // the same way.
        CAny fresh;
        give(fresh, type, text, way);
        for (const Earlier earlier : {kInteger, kCurrency, kLongerText}) {
          SCOPED_TRACE("type " + std::to_string(type.code) + " text '" + text + "' way " +
                       std::to_string(way) + " earlier " + std::to_string(earlier));
          CAny value;
          // Ten bytes of ones cover a whole currency, two bytes further than the integer reaches,
          // so a leftover differs from the zeros or digits expected there.
          const unsigned char ones[10] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
          if (earlier == kInteger) value.SetI8(-1);
          if (earlier == kCurrency) {
            value.__SetType(KSTYPE_CY, 0);
            value.m_clIntern.SetValue(ones);
          }
          if (earlier == kLongerText) give(value, type, type.longest, kTyped);
          give(value, type, text, way);
          // If "2" were stored over "20240131" as just a digit and a terminator, the characters
          // "240131" would still follow it and differ from the fresh value.
          EXPECT_EQ(shown(value, type), shown(fresh, type));
        }
      }
    }
  }
}

TEST_F(AnyTest, TextPointersOwnTheirText) {
  CAny value;
  value.__SetType(KSTYPE_PSTRA, 0);
  const char* text = nullptr;
  // A pointer text that has been given nothing still hands out a readable empty string.
  EXPECT_EQ(value.m_clIntern.nGetPCASTR(&text), ANY_OK);
  EXPECT_STREQ(text, "");
  char out[8] = "#######";
  value.m_clIntern.nFillUtilDataBuffer(out);
  // The useful size of an empty text is 0, so nothing is written, while the data fill below writes
  // the terminator.
  EXPECT_EQ(out[0], '#');
  value.m_clIntern.nFillDataBuffer(out);
  EXPECT_EQ(out[0], '\0');

  value.m_clIntern.SetValue("abcdef", 3);
  EXPECT_EQ(AnsiText(value), "abc");
  value.m_clIntern.SetValue(AnsiText(value).c_str());
  CAny copy(value);
  // Each value owns a separate block, so destroying or changing one cannot leave the other with a
  // dangling pointer.
  EXPECT_NE(copy.m_clIntern.tGet<const char*>(), value.m_clIntern.tGet<const char*>());
  EXPECT_EQ(AnsiText(copy), "abc");
  // The value's own text as the source.
  value.m_clIntern.SetValue(value.m_clIntern.tGet<const char*>());
  // The source was the very block being replaced, so its text has to be copied before that block
  // is released.
  EXPECT_EQ(AnsiText(value), "abc");

  value.m_clIntern.SetValueOption(nullptr, 4, 1);
  EXPECT_NE(value.m_clIntern.tGet<const char*>(), nullptr);
  // A null source with length 4 gives four zero characters plus a terminator, hence five bytes.
  EXPECT_EQ(std::memcmp(value.m_clIntern.tGet<const char*>(), "\0\0\0\0\0", 5), 0);
  value.m_clIntern.SetValueOption("xy", 4, 1);
  EXPECT_EQ(AnsiText(value), "xy");

  value.__SetType(KSTYPE_PSTRW, 0);
  // The length is in bytes, not characters, so two wide characters are kept.
  value.m_clIntern.SetValue(L"abcdef", 2 * sizeof(wchar_t));
  EXPECT_EQ(WideText(value), L"ab");
  value.m_clIntern.SetValueFromANSI("\x80x");
  EXPECT_EQ(WideText(value), L"\u20ACx");
  // Unlike the date and time texts, this type honours the code page: C3 A9 is the UTF-8 form of
  // U+00E9.
  value.m_clIntern.SetValueFromANSI_CP(65001, "\xC3\xA9", 2);
  EXPECT_EQ(WideText(value), L"\u00E9");
  value.m_clIntern.SetValueFromANSI("");
  // An empty converted text is stored as a null pointer, so code that reads the raw pointer must
  // expect null.
  EXPECT_EQ(value.m_clIntern.tGet<const wchar_t*>(), nullptr);
  const unsigned short units[] = {'h', 0xD83D, 0xDE00};
  CAny_KSPSTRW::s_SetFromUTF16(&value, units, 3);
  EXPECT_EQ(WideText(value), L"h\U0001F600");
}

TEST_F(AnyTest, DynamicStringsCopyByLength) {
  CAny value;
  value.__SetType(KSTYPE_DSTRW, 0);
  // The length is a byte count with one special value: -1 takes the text up to its terminator.
  // Both 0 and -2 leave the value without a buffer.
  value.m_clIntern.SetValue(L"abc", -1);
  EXPECT_EQ(WideText(value), L"abc");
  value.m_clIntern.SetValue(L"abc", 0);
  EXPECT_EQ(value.m_clIntern.tGet<void*>(), nullptr);
  value.m_clIntern.SetValue(L"abc", -2);
  EXPECT_EQ(value.m_clIntern.tGet<void*>(), nullptr);
  value.m_clIntern.SetValue(L"abcdef", 4 * sizeof(wchar_t));
  EXPECT_EQ(WideText(value), L"abcd");
  value.m_clIntern.SetValue(L"", -1);
  EXPECT_EQ(value.m_clIntern.tGet<void*>(), nullptr);

  // The one-argument ANSI form counts the terminator.
  value.m_clIntern.SetValueFromANSI_CP(1252, "\x80");
  size_t length = 0;
  value.m_clIntern.nGetSTRLEN(&length);
  EXPECT_EQ(length, 2u);
  value.m_clIntern.SetValueFromANSI_CP(1252, "\x80\x80", 1);
  EXPECT_EQ(WideText(value), L"\u20AC");
  value.m_clIntern.SetValueFromUNICODE(L"wide");
  EXPECT_EQ(WideText(value), L"wide");

  const unsigned short units[] = {'o', 'k'};
  CAny_KSDSTRW::s_SetFromUTF16(&value, units, 2);
  EXPECT_EQ(WideText(value), L"ok");
  CAny_KSDSTRW::s_SetFromUTF16(&value, units, 0);
  EXPECT_EQ(value.m_clIntern.tGet<void*>(), nullptr);

  value.__SetType(KSTYPE_DSTRA, 0);
  value.m_clIntern.SetValueFromANSI("plain");
  EXPECT_EQ(AnsiText(value), "plain");
  value.m_clIntern.SetValueFromUNICODE_CP(1252, L"\u20AC");
  EXPECT_EQ(AnsiText(value), "\x80");
  CXYString<char> shared;
  value.m_clIntern.nFillBuffer(&shared);
  // The fill shares the buffer instead of copying it, so the target must be a live string object
  // that releases its reference later.
  EXPECT_EQ(shared.nGetRef(), 2);
  char bytes[4] = "###";
  value.m_clIntern.nFillDataBuffer(bytes);
  EXPECT_EQ(std::string(bytes, 3), std::string("\x80\0#", 3));
}

TEST_F(AnyTest, BinaryAndBorrowedBuffers) {
  CAny value;
  value.SetBIN("abc", 3);
  CKSBIN out;
  value.m_clIntern.nFillBuffer(&out);
  // The filled object and the value hold the same buffer, and the copy below adds the third
  // reference.
  EXPECT_EQ(out.nGetRef(), 2);
  CAny copy(value);
  EXPECT_EQ(out.nGetRef(), 3);
  value.m_clIntern.SetValueFromANSI("text");
  EXPECT_EQ(Bytes(*value.pclGetIntern()->pObject<CKSBIN>()), "text");
  value.SetBIN(nullptr, 0);
  // Starting from a non-null address proves that the getter wrote the null itself for an empty
  // binary.
  const void* address = &out;
  EXPECT_EQ(value.m_clIntern.nGetDataAdr(&address), ANY_OK);
  EXPECT_EQ(address, nullptr);

  char memory[] = "borrowed";
  CAny buffer;
  buffer.__SetType(KSTYPE_BUFFER, 0);
  buffer.m_clIntern.SetValue(memory);
  size_t size = 9;
  buffer.m_clIntern.nGetDataSize(&size);
  // Without a length the borrowed memory counts as empty, since the type does not look for a
  // terminator.
  EXPECT_EQ(size, 0u);
  buffer.m_clIntern.SetValue(memory, 4);
  CAny bufferCopy(buffer);
  EXPECT_EQ(bufferCopy.m_clIntern.nGetDataAdr(&address), ANY_OK);
  // The copy points at the same memory. Neither value owns it, so the array must outlive both.
  EXPECT_EQ(address, memory);
  bufferCopy.m_clIntern.nGetDataSize(&size);
  EXPECT_EQ(size, 4u);
}

}  // namespace
