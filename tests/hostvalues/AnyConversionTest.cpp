// Casts of CAny values through the stand-in host's conversion: every pair
// of the types the driver exchanges, the code page of the record, and one
// clean-up call for every conversion that succeeded.
#include <gtest/gtest.h>

#include <ov/HostValues.h>
#include <ovhost/HostValues.h>

#include "hostvalues/AnyCalcFixture.h"
#include "hostvalues/AnyTexts.h"
#include "hostvalues/VMBindings.h"
#include "support/AsciiText.h"

namespace {

constexpr int kNotReadable = ovhost::kValueErrorNotReadable;
constexpr int kOverflow = ovhost::kValueErrorOverflow;
constexpr int kIncompatible = ovhost::kValueErrorIncompatibleTypes;

// A cast from `source` into a value of its own (empty, or holding a text
// before) against the cast of a copy: the same result, type word (flags
// included), value and clean-up calls, and the source left as it was. The
// fixture gives the value's text and the text setter.
using TextReader = std::wstring (*)(const CAny&);
using TextWriter = void (*)(CAny&, const wchar_t*);
void ExpectCastFromAsCopyCast(const CAny& source, uint16_t target, const std::string& label, TextReader textOf,
                              TextWriter text) {
  const std::wstring sourceText = textOf(source);
  CAny copy(source);
  long before = ovhost::FinConversionCalls();
  const int status = copy.__nCastTo(target, nullptr, 1);
  const long copyCalls = ovhost::FinConversionCalls() - before;
  for (const bool held : {false, true}) {
    const std::string where = label + (held ? ", into a text" : ", into an empty value");
    CAny cast;
    if (held) text(cast, L"held before");
    before = ovhost::FinConversionCalls();
    EXPECT_EQ(cast.__nCastFrom(source, target, nullptr, 1), status) << where;
    EXPECT_EQ(ovhost::FinConversionCalls() - before, copyCalls) << where;
    EXPECT_EQ(cast.wGetType(), copy.wGetType()) << where;
    EXPECT_EQ(textOf(cast), textOf(copy)) << where;
    EXPECT_EQ(textOf(source), sourceText) << where;
  }
}

TEST_F(AnyCalcTest, CastsBetweenTypesCleanUpOnceEach) {
  const struct {
    ValueMaker source;
    uint16_t target;
    int status;
    const wchar_t* text;  // of the value after the cast (the source's on failure)
  } cases[] = {
      {{KSTYPE_I4, L"42"}, KSTYPE_DSTRW, 0, L"42"},
      {{KSTYPE_DSTRW, L" 1e3 "}, KSTYPE_I4, 0, L"1000"},
      {{KSTYPE_DSTRW, L"abc"}, KSTYPE_I4, kNotReadable, L"abc"},
      {{KSTYPE_I4, L"300"}, KSTYPE_UI1, kOverflow, L"300"},
      {{KSTYPE_I4, L"-1"}, KSTYPE_UI4, kOverflow, L"-1"},
      {{KSTYPE_I8, L"-9223372036854775808"}, KSTYPE_DECIMAL, 0, L"-9223372036854775808"},
      {{KSTYPE_R8, L"2.5"}, KSTYPE_I2, 0, L"2"},
      {{KSTYPE_R8, L"-1.5e19"}, KSTYPE_I8, kOverflow, L"-1.5e+19"},
      {{KSTYPE_R8, L"3e19"}, KSTYPE_UI8, kOverflow, L"3e+19"},
      {{KSTYPE_R8, L"1.8e19"}, KSTYPE_UI8, 0, L"18000000000000000000"},
      {{KSTYPE_R8, L"1e300"}, KSTYPE_R4, kOverflow, L"1e+300"},
      {{KSTYPE_R8, L"1e300"}, KSTYPE_CY, kOverflow, L"1e+300"},
      {{KSTYPE_DSTRW, L"12.345"}, KSTYPE_DECIMAL, 0, L"12.345"},
      {{KSTYPE_DECIMAL, L"12.3456789"}, KSTYPE_CY, 0, L"12.345679"},
      {{KSTYPE_CY, L"-0.5"}, KSTYPE_R8, 0, L"-0.5"},
      {{KSTYPE_R4, L"0.1"}, KSTYPE_DECIMAL, 0, L"0.1"},
      {{KSTYPE_BOOL, L"1"}, KSTYPE_DSTRW, 0, L"1"},
      {{KSTYPE_DSTRW, L"false"}, KSTYPE_BOOL, 0, L"0"},
      {{KSTYPE_DSTRW, L"x"}, KSTYPE_CARW, 0, L"x"},
      {{KSTYPE_DSTRW, L"xyz"}, KSTYPE_CARA, 0, L"x"},
      {{KSTYPE_DSTRW, L"wide"}, KSTYPE_PSTRA, 0, L"wide"},
      {{KSTYPE_PSTRW, L"pointer"}, KSTYPE_DSTRA, 0, L"pointer"},
      {{KSTYPE_DATEW, L"20240305"}, KSTYPE_DATETIME, 0, L"20240305000000000"},
      {{KSTYPE_DATETIME, L"20240305120000000"}, KSTYPE_DATEA, 0, L"20240305"},
      {{KSTYPE_DATETIME, L"20240305120000000"}, KSTYPE_TIMEW, 0, L"120000000"},
      {{KSTYPE_TIMEA, L"0930"}, KSTYPE_DATETIME, 0, L"00000000093000000"},
      {{KSTYPE_DSTRW, L"2024x305"}, KSTYPE_DATEW, kNotReadable, L"2024x305"},
      {{KSTYPE_DSTRW, L"1261"}, KSTYPE_TIMEW, kNotReadable, L"1261"},
      {{KSTYPE_DSTRW, L"-0000001000"}, KSTYPE_DUREE, 0, L"-0000001000"},
      {{KSTYPE_DUREE, L"0000001000"}, KSTYPE_I8, 0, L"1000"},
      {{KSTYPE_I4, L"1500"}, KSTYPE_DUREE, 0, L"0000001500"},
      {{KSTYPE_DATEW, L"20240305"}, KSTYPE_DUREE, kIncompatible, L"20240305"},
      {{KSTYPE_BIN, L"ab"}, KSTYPE_DSTRW, 0, L"ab"},
      {{KSTYPE_DECIMAL, L"1.5"}, KSTYPE_BIN, 0, L"1.5"},
      {{KSTYPE_BIN, L"12"}, KSTYPE_I4, kIncompatible, L"12"},
  };
  for (const auto& c : cases) {
    CAny value;
    Make(value, c.source);
    const std::string label = Label(c.source) + " to " + std::to_string(c.target);
    const long before = ovhost::FinConversionCalls();
    EXPECT_EQ(value.__nCastTo(c.target, nullptr, 1), c.status) << label;
    EXPECT_EQ(ovhost::FinConversionCalls() - before, c.status == 0 ? 1 : 0) << label;
    EXPECT_EQ(value.nGetTypeCode(), c.status == 0 ? c.target : c.source.type) << label;
    EXPECT_EQ(AsciiNarrow(TextOf(value)), AsciiNarrow(c.text)) << label;
    CAny source;
    Make(source, c.source);
    ExpectCastFromAsCopyCast(source, c.target, label, &TextOf, &Text);
  }
}

// The cast from a value where it lies, for sources whose copy changes their
// type word (a wide text of code 148, a text pointer, a decimal) or carries
// flags, and for a source already of the type: the cast of a copy each time.
TEST_F(AnyCalcTest, ACastFromAValueIsTheCastOfItsCopy) {
  constexpr uint16_t kHostFlag = 0x400;
  const struct {
    ValueMaker source;
    uint16_t flags;  // added to the source's type word
    uint16_t target;
  } cases[] = {
      {{KSTYPE_DSTRW, L"7"}, KSTYPE_FLAG_NULL, KSTYPE_DECIMAL},
      {{KSTYPE_I4, L"42"}, kHostFlag, KSTYPE_DSTRW},
      {{KSTYPE_R8, L"2.5"}, kHostFlag | KSTYPE_FLAG_NULL, KSTYPE_CY},
      {{KSTYPE_DSTRA, L"plain"}, kHostFlag, KSTYPE_DSTRW},
      {{KSTYPE_DSTRW_148, L"12"}, 0, KSTYPE_I4},
      {{KSTYPE_DSTRW_149, L"x"}, kHostFlag, KSTYPE_DSTRA},
      {{KSTYPE_PSTRW, L"pointer"}, 0, KSTYPE_DSTRA},
      {{KSTYPE_DECIMAL, L"1.5"}, kHostFlag, KSTYPE_CY},
      {{KSTYPE_R8, L"2.5"}, kHostFlag, KSTYPE_R8},
      {{KSTYPE_DSTRW, L"abc"}, kHostFlag, KSTYPE_I4},
      {{KSTYPE_DATETIME, L"20240305120000000"}, 0, KSTYPE_DATEA},
  };
  for (const auto& c : cases) {
    CAny source;
    Make(source, c.source);
    source.m_clIntern.m_wType |= c.flags;
    const std::string label =
        Label(c.source) + "|" + std::to_string(c.flags) + " to " + std::to_string(c.target);
    ExpectCastFromAsCopyCast(source, c.target, label, &TextOf, &Text);
  }
}

std::string AnsiBytes(const CAny& value) {
  const auto* text = value.m_clIntern.pObject<CXYString<char>>();
  return std::string(text->pszGet(), static_cast<size_t>(text->nGetLongueur()));
}

TEST_F(AnyCalcTest, TextCastsUseTheRecordsCodePage) {
  const STOCAW western{1252}, utf8{65001};
  CAny value;
  Text(value, L"\u00E9t\u00E9");
  ASSERT_EQ(value.__nCastTo(KSTYPE_DSTRA, &western, 1), 0);
  EXPECT_EQ(AnsiBytes(value), "\xE9t\xE9");
  ASSERT_EQ(value.__nCastTo(KSTYPE_DSTRW, &western, 1), 0);
  EXPECT_EQ(TextOf(value), L"\u00E9t\u00E9");
  ASSERT_EQ(value.__nCastTo(KSTYPE_DSTRA, &utf8, 1), 0);
  EXPECT_EQ(AnsiBytes(value), "\xC3\xA9t\xC3\xA9");
  ASSERT_EQ(value.__nCastTo(KSTYPE_DSTRW, &utf8, 1), 0);
  EXPECT_EQ(TextOf(value), L"\u00E9t\u00E9");
  // Beyond U+FFFF in UTF-8 and back.
  Text(value, L"\U0001F600");
  ASSERT_EQ(value.__nCastTo(KSTYPE_BIN, &utf8, 1), 0);
  ASSERT_EQ(value.__nCastTo(KSTYPE_DSTRW, &utf8, 1), 0);
  EXPECT_EQ(TextOf(value), L"\U0001F600");
}

TEST_F(AnyCalcTest, ANullValueKeepsItsFlagThroughTheCast) {
  CAny value;
  Text(value, L"7");
  MakeNull(value);
  EXPECT_EQ(value.__nCastTo(KSTYPE_DECIMAL, nullptr, 1), 0);
  EXPECT_EQ(value.wGetType(), KSTYPE_DECIMAL | KSTYPE_FLAG_NULL);
  EXPECT_EQ(TextOf(value), L"7");
}

// A currency and a date-time, written as text into each wide dynamic string
// type straight from the host's buffer, are the characters its other text
// casts give (ANSI text and a text pointer, made through the general text).
TEST_F(AnyCalcTest, CurrencyAndDateTimeTextsIntoEveryWideType) {
  const struct {
    uint16_t type;
    const wchar_t* text;  // null: the type's initial value
  } cases[] = {
      {KSTYPE_CY, L"0"},
      {KSTYPE_CY, L"12.5"},
      {KSTYPE_CY, L"-0.5"},
      {KSTYPE_CY, L"0.0001"},
      {KSTYPE_CY, L"-922337203685477.5808"},
      {KSTYPE_CY, L"922337203685477.5807"},
      {KSTYPE_CY, L"1000000"},
      {KSTYPE_DATETIME, L"20240229123456789"},
      {KSTYPE_DATETIME, L"99991231235959999"},
      {KSTYPE_DATETIME, nullptr},
  };
  for (const auto& c : cases) {
    CAny value;
    if (c.text != nullptr) {
      Cast(value, c.type, c.text);
    } else {
      value.__SetType(c.type, 0);
    }
    const std::string label = std::to_string(&c - cases);
    CAny ansi(value);
    ASSERT_EQ(ansi.__nCastTo(KSTYPE_DSTRA, nullptr, 1), 0) << label;
    const char* bytes = nullptr;
    ASSERT_EQ(ansi.m_clIntern.nGetPCASTR(&bytes), 0) << label;
    const std::wstring expected(bytes, bytes + std::strlen(bytes));
    ASSERT_FALSE(expected.empty()) << label;
    for (uint16_t target : {KSTYPE_DSTRW, KSTYPE_DSTRW_148, KSTYPE_DSTRW_149, KSTYPE_PSTRW}) {
      CAny wide(value);
      ASSERT_EQ(wide.__nCastTo(target, nullptr, 1), 0) << label << " to " << target;
      const wchar_t* characters = nullptr;
      ASSERT_EQ(wide.m_clIntern.nGetPCWSTR(&characters), 0) << label << " to " << target;
      EXPECT_EQ(std::wstring(characters), expected) << label << " to " << target;
      if (target != KSTYPE_PSTRW) {
        EXPECT_EQ(CAny_KSDSTRW::pString(&wide.m_clIntern)->nGetLongueur(), static_cast<int>(expected.size()))
            << label << " to " << target;
      }
    }
  }
}

// An ANSI text (dynamic string or pointer) widened by the host into each
// wide dynamic string type: the characters, the null string for an empty
// result and a clean flags word, for every code page and byte sequence.
TEST_F(AnyCalcTest, AnsiTextsWidenWholeIntoEveryWideType) {
  const STOCAW western{1252}, utf8{65001}, cyrillic{1251}, unknown{54321};
  const struct {
    const STOCAW* page;  // null: the host's current code page
    std::string bytes;
    std::u32string wide;
  } cases[] = {
      {&western, "", U""},
      {&western, "plain text", U"plain text"},
      {&western, std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
      {&western, std::string("\0", 1), std::u32string(U"\0", 1)},
      {&western, "\x80\x81\x8D\x9F\xA0\xE9\xFF", U"\u20AC\u0081\u008D\u0178\u00A0\u00E9\u00FF"},
      {&utf8, "", U""},
      {&utf8, "ascii only", U"ascii only"},
      {&utf8, std::string("x\0y", 3), std::u32string(U"x\0y", 3)},
      {&utf8, "\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
      {&utf8, "\xF0\x9F\x98\x80!", U"\U0001F600!"},
      {&utf8, "a\xC3", U"a\uFFFD"},
      {&utf8, "\xFF\xFE", U"\uFFFD\uFFFD"},
      {&utf8, "\xC0\xAF", U"\uFFFD\uFFFD"},
      {&utf8, "\xED\xA0\x80\xED\xB0\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {&utf8, "\xE2\x82", U"\uFFFD"},
      {&utf8, "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {&cyrillic, "\xC0\xFF", U"\u0410\u044F"},
      {&cyrillic, "\x98", U"\uFFFD"},
      // A code page the host does not know is read as the western one.
      {&unknown, "abc\x80", U"abc\u20AC"},
      {nullptr, "host page", U"host page"},
  };
  auto Widened = [](const void* source, uint16_t sourceType, const STOCAW* page, uint16_t target,
                    std::u32string* wide, uint32_t* flags) {
    alignas(16) unsigned char area[32] = {};
    const int status = gpfnConvDepExt(source, sourceType, area, target, 0, page);
    if (status != 0) return status;
    auto* text = reinterpret_cast<CXYString<wchar_t>*>(area);
    *wide = text->pszGetBuffer() == nullptr ? U"<null>" : std::u32string();
    for (int i = 0; i < text->nGetLongueur(); ++i) *wide += static_cast<char32_t>(text->pszGet()[i]);
    *flags = text->dwGetFlags();
    gpfnFinConv(area, target);
    return 0;
  };
  for (const auto& c : cases) {
    const std::u32string expected = c.wide.empty() ? U"<null>" : c.wide;
    CXYString<char> dynamic;
    ASSERT_EQ(dynamic.nAffecte(c.bytes.data(), static_cast<int>(c.bytes.size())), 0);
    const std::string zeroEnded = c.bytes.substr(0, c.bytes.find('\0'));
    const char* pointer = zeroEnded.c_str();
    for (uint16_t target : {KSTYPE_DSTRW, KSTYPE_DSTRW_148, KSTYPE_DSTRW_149}) {
      const std::string label = std::to_string(c.page != nullptr ? c.page->m_nCodePage : 0) + " case " +
                                std::to_string(&c - cases) + " to " + std::to_string(target);
      std::u32string wide;
      uint32_t flags = 1;
      EXPECT_EQ(Widened(&dynamic, KSTYPE_DSTRA, c.page, target, &wide, &flags), 0) << label;
      EXPECT_EQ(wide, expected) << label;
      EXPECT_EQ(flags, 0u) << label;
      // A pointer text ends at its first NUL.
      flags = 1;
      EXPECT_EQ(Widened(&pointer, KSTYPE_PSTRA, c.page, target, &wide, &flags), 0) << label;
      const std::u32string upToNul = expected.substr(0, expected.find(U'\0'));
      EXPECT_EQ(wide, upToNul.empty() ? U"<null>" : upToNul) << label;
      EXPECT_EQ(flags, 0u) << label;
    }
  }
  // The search filler of an ANSI dynamic string is a plain byte here.
  CXYString<char> filled;
  ASSERT_EQ(filled.nAffecte("z\xFF", 2), 0);
  filled.__SetFlags(STRMEM_FLAG_FILLER);
  std::u32string wide;
  uint32_t flags = 1;
  EXPECT_EQ(Widened(&filled, KSTYPE_DSTRA, &western, KSTYPE_DSTRW, &wide, &flags), 0);
  EXPECT_EQ(wide, U"z\u00FF");
  EXPECT_EQ(flags, 0u);
}

}  // namespace
