// The converting operations of the dynamic strings and binary buffers, and
// the free conversions that make new strings: exact results, the search
// filler carried through, and the state every failure leaves.
#include <functional>
#include <vector>

#include "DynStrFixture.h"
#include "runtime/xmalloc.h"

namespace {

using WString = CXYString<wchar_t>;
using AString = CXYString<char>;
using DynStrConversionTest = DynStrTest;

// This is the wide counterpart of the filler byte 0xFF; conversions to a single-byte code page
// turn one into the other when the string is flagged.
constexpr wchar_t kWideFiller = static_cast<wchar_t>(0xFFFFFFFFu);

// a, b and the filler, marked by the host.
WString WideWithFiller() {
  // The last character alone does not make a filler, the flag does: FillerInHeapCopies shows that
  // 0xFF in an unflagged string is an ordinary character.
  WString s;
  const wchar_t text[] = {L'a', L'b', kWideFiller};
  s.nAffecte(text, 3);
  s.__SetFlags(STRMEM_FLAG_FILLER);
  return s;
}

TEST_F(DynStrConversionTest, WideFromCodePage) {
  // A count of -1 converts up to the terminator; any other count is in source bytes, so "abc" with
  // 2 gives two characters. Code page 65001 is UTF-8.
  struct {
    const char* bytes;
    int n;
    UINT codePage;
    DWORD flags;
    std::wstring expected;
  } cases[] = {
      {"caf\xE9", -1, 1252, 0, L"caf\u00E9"},
      {"\x80\xFF", 2, 1252, 0, L"\u20AC\u00FF"},  // widened as the unsigned bytes they are
      {"caf\xE9", -1, 1252, 1, L"caf\u00E9"},     // through the code-page layer
      {"caf\xC3\xA9!", 6, 65001, 0, L"caf\u00E9!"},
      {"\xF0\x9F\x98\x80", -1, 65001, 0, L"\U0001F600"},
      {"a\xFF"
       "b",
       -1, 65001, 0, L"a\uFFFDb"},  // one bad byte: the rest is kept
      {"abc", 2, 1252, 0, L"ab"},
  };
  for (const auto& c : cases) {
    // The target starts with a text of its own, so a conversion that appended to it or left it in
    // place would show.
    WString s(L"old");
    EXPECT_EQ(s.__nConversion(c.bytes, c.n, 0, c.codePage, c.flags), 0) << c.bytes;
    std::wstring text = Text(s);
    if (c.codePage == 65001 && c.expected.find(L'\uFFFD') != std::wstring::npos) {
      // How the layer replaces a bad byte is its own; the neighbours stay.
      EXPECT_EQ(text.front(), L'a') << c.bytes;
      EXPECT_EQ(text.back(), L'b') << c.bytes;
    } else {
      EXPECT_EQ(text, c.expected) << c.bytes;
    }
    // The 32 bits after the text must be zero, which is more than the one-byte terminator a narrow
    // string needs.
    EXPECT_EQ(WordAfterText(s), 0u);
  }
  WString s;
  ASSERT_EQ(s.__nConversion("abc", -1, 10, 1252, 0), 0);
  // The bound is made of the three converted characters, the ten extra ones and a terminator.
  EXPECT_GE(s.nGetCapacite(), 14) << "the extra room is reserved";
  // A null pointer and an empty text are both successes that drop the old content. The tests take
  // a reference count of 0 as the sign of an emptied string.
  for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
    WString e(L"old");
    EXPECT_EQ(e.__nConversion(empty, -1, 0, 1252, 0), 0);
    EXPECT_EQ(e.nGetRef(), 0);
  }
  WString t(L"old");
  EXPECT_EQ(t.nConversion("xyz", 0, 1252), 0);
  EXPECT_EQ(t.nGetRef(), 0);
  // Extra room this close to the largest int cannot be granted: the call answers 108 and the
  // string ends up empty.
  EXPECT_EQ(t.__nConversion("x", 1, 0x7FFFFEFF, 1252, 0), 108);
  EXPECT_EQ(t.nGetRef(), 0);
}

TEST_F(DynStrConversionTest, CodePageFromWide) {
  // U+4E00 has no place in code page 1252. Without a default text it becomes a question mark; a
  // given default is inserted whole, even when it is longer than one character. UTF-8 can hold
  // every character here and needs no default.
  struct {
    const wchar_t* text;
    UINT codePage;
    const char* defaultText;
    std::string expected;
  } cases[] = {
      {L"caf\u00E9", 1252, nullptr, "caf\xE9"},
      {L"caf\u00E9", 65001, nullptr, "caf\xC3\xA9"},
      {L"a\u4E00b", 1252, nullptr, "a?b"},
      {L"a\u4E00b", 1252, "<>", "a<>b"},
      {L"\U0001F600", 65001, nullptr, "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    AString s("old");
    EXPECT_EQ(s.__nConversion(c.text, -1, 0, c.codePage, 0, c.defaultText), 0);
    EXPECT_EQ(Text(s), c.expected);
    EXPECT_EQ(WordAfterText(s), 0u);
  }
  AString s;
  EXPECT_EQ(s.nConversion(L"abc", 2, 1252), 0);
  EXPECT_EQ(Text(s), "ab");
  // A null source empties the string whatever the count says, and the 5 must not lead to a read.
  EXPECT_EQ(s.nConversion(nullptr, 5, 1252), 0);
  EXPECT_EQ(s.nGetRef(), 0);
}

TEST_F(DynStrConversionTest, WideFromUnicodeForms) {
  WString s;
  ASSERT_EQ(s.nAffecteUTF8("\xC3\xA9t\xC3\xA9", -1, 1252, 0, nullptr, nullptr), 0);
  EXPECT_EQ(Text(s), L"\u00E9t\u00E9") << "the code page is not used";

  // D83D and DE00 form one surrogate pair, so four units give three wide characters where wchar_t
  // has 32 bits.
  const unsigned short units[] = {'a', 0xD83D, 0xDE00, 0x00E9};
  ASSERT_EQ(s.nAffecteUTF16(units, 4), 0);
  EXPECT_EQ(Text(s), L"a\U0001F600\u00E9") << "a surrogate pair is one character";
  EXPECT_EQ(WordAfterText(s), 0u);
  ASSERT_EQ(s.nAffecteUTF16(units, 0), 0);
  EXPECT_EQ(s.nGetRef(), 0);

  const uint32_t points[] = {'x', 0x1F600};
  ASSERT_EQ(s.nAffecteUTF32(points, 2), 0);
  EXPECT_EQ(Text(s), L"x\U0001F600");
  ASSERT_EQ(s.nAffecteUTF32(nullptr, 2), 0);
  EXPECT_EQ(s.nGetRef(), 0);

  // Other conversions drop the old text first, but these two leave it alone and still answer 0, so
  // 0 does not mean here that something was converted.
  WString kept(L"kept");
  EXPECT_EQ(kept.nAffecteToUTF8(L"x", 1), 0);
  EXPECT_EQ(kept.nAffecteToUTF8("x", 1, 1252), 0);
  EXPECT_EQ(Text(kept), L"kept") << "a wide string has no UTF-8 form";
}

TEST_F(DynStrConversionTest, AnsiFromUnicodeForms) {
  AString s;
  ASSERT_EQ(s.nAffecteUTF8("caf\xC3\xA9", -1, 1252), 0);
  EXPECT_EQ(Text(s), "caf\xE9");
  ASSERT_EQ(s.nAffecteUTF8("caf\xC3\xA9", 5, 65001), 0);
  EXPECT_EQ(Text(s), "caf\xC3\xA9") << "UTF-8 to UTF-8 copies";
  ASSERT_EQ(s.nAffecteUTF8("x", 0, 1252), 0);
  EXPECT_EQ(s.nGetRef(), 0);

  // The surrogate pair has to be joined before it is converted: it becomes one four-byte sequence
  // in UTF-8 and a single question mark in 1252, not two.
  const unsigned short units[] = {'a', 0xD83D, 0xDE00, 0x00E9};
  ASSERT_EQ(s.nAffecteUTF16(units, 4, 65001), 0);
  EXPECT_EQ(Text(s), "a\xF0\x9F\x98\x80\xC3\xA9");
  ASSERT_EQ(s.nAffecteUTF16(units, 4, 1252), 0);
  EXPECT_EQ(Text(s), "a?\xE9");

  const uint32_t points[] = {0xE9, 'z'};
  ASSERT_EQ(s.nAffecteUTF32(points, 2, 1252), 0);
  EXPECT_EQ(Text(s), "\xE9z");
  EXPECT_EQ(WordAfterText(s), 0u);

  ASSERT_EQ(s.nAffecteToUTF8(L"\u00E9\U0001F600", -1), 0);
  EXPECT_EQ(Text(s), "\xC3\xA9\xF0\x9F\x98\x80");
  // For a narrow source the code page names the encoding of the source, not that of the result,
  // which is UTF-8 in any case.
  ASSERT_EQ(s.nAffecteToUTF8("caf\xE9", 4, 1252), 0);
  EXPECT_EQ(Text(s), "caf\xC3\xA9");
  // The copy is not checked: a lone E9 is no complete UTF-8 sequence, yet it arrives unchanged.
  ASSERT_EQ(s.nAffecteToUTF8("caf\xE9", 4, 65001), 0);
  EXPECT_EQ(Text(s), "caf\xE9") << "already UTF-8: copied";
}

TEST_F(DynStrConversionTest, NothingConvertedAnswers105) {
  CKSBIN b;
  // The byte FF never occurs in UTF-8. With flags 0 a bad byte is replaced, as in
  // WideFromCodePage, but with 8 the conversion fails.
  EXPECT_EQ(b.nAffecteToUNICODE("\xFF", 1, 65001, 8), 105) << "strict: an invalid byte fails";
  EXPECT_EQ(b.nGetLongueur(), 0);
}

TEST_F(DynStrConversionTest, FillerKeptForACodePageAndLostForUTF8) {
  WString filler = WideWithFiller();
  ASSERT_TRUE(filler.bTermineParBourrage());

  AString ansi;
  // The filler travels in two parts that must agree: the last byte FF and the flag that gives it
  // its meaning.
  ASSERT_EQ(DynStr_nWideToCodePage(filler, 1252, &ansi), 0);
  EXPECT_EQ(Text(ansi), "ab\xFF");
  EXPECT_EQ(ansi.dwGetFlags(), 1u);
  EXPECT_TRUE(ansi.bTermineParBourrage());

  // UTF-8 text cannot carry the mark, so the flag has to go as well; otherwise the last byte of an
  // ordinary sequence would be taken for a filler.
  AString utf8 = CWString_To_UTF8(filler);
  EXPECT_EQ(utf8.dwGetFlags(), 0u);
  EXPECT_EQ(Text(utf8).substr(0, 2), "ab");
  EXPECT_EQ(Text(utf8).find('\xFF'), std::string::npos) << "UTF-8 has no filler byte";

  // Only the filler: the single byte.
  WString alone;
  alone.nAffecte(&kWideFiller, 1);
  alone.__SetFlags(STRMEM_FLAG_FILLER);
  ASSERT_EQ(DynStr_nWideToCodePage(alone, 1252, &ansi), 0);
  EXPECT_EQ(Text(ansi), "\xFF");
  EXPECT_EQ(ansi.dwGetFlags(), 1u);

  // The ANSI filler back to wide through CAString_To_UTF8's widening: the
  // UTF-8 step then converts the wide filler like any other character.
  AString back = CAString_To_UTF8(ansi, 1252);
  EXPECT_EQ(back.dwGetFlags(), 0u);
  EXPECT_FALSE(back.bEstVide());
}

TEST_F(DynStrConversionTest, FillerInHeapCopies) {
  WString filler = WideWithFiller();
  char* narrow = nullptr;
  // The copy is returned through the pointer, belongs to the caller and is released with
  // XMALLOC_Del_.
  ASSERT_TRUE(filler.bCreateY(&narrow, 1252));
  EXPECT_STREQ(narrow, "ab\xFF");
  XMALLOC_Del_(narrow);

  AString ansi("ab\xFF");
  ansi.__SetFlags(STRMEM_FLAG_FILLER);
  wchar_t* wide = nullptr;
  ASSERT_TRUE(ansi.bCreateY(&wide, 1252));
  EXPECT_EQ(std::wstring(wide), std::wstring(L"ab") + kWideFiller);
  XMALLOC_Del_(wide);

  AString plain("ab\xFF");
  ASSERT_TRUE(plain.bCreateY(&wide, 1252));
  EXPECT_STREQ(wide, L"ab\u00FF") << "without the flag 0xFF is a character";
  XMALLOC_Del_(wide);

  // The source is a temporary that is gone before the copy is read, so the copy may not depend on
  // the buffer of the string.
  ASSERT_TRUE(WString(L"caf\u00E9").bCreateY(&narrow, 65001));
  EXPECT_STREQ(narrow, "caf\xC3\xA9");
  XMALLOC_Del_(narrow);
  // An empty string succeeds with a null pointer. The variable still holds the address freed just
  // before, so the call has to overwrite it, and nothing is left to free.
  ASSERT_TRUE(WString().bCreateY(&narrow, 1252));
  EXPECT_EQ(narrow, nullptr);
}

TEST_F(DynStrConversionTest, FreeConversions) {
  // The first -1 is the count, up to the terminator; the second stands for the code page.
  EXPECT_EQ(Text(PCASTR_To_CWString("caf\xE9", -1, -1)), L"caf\u00E9") << "the host's code page";
  EXPECT_EQ(Text(PCASTR_To_CWString("caf\xE9", 3, 1252)), L"caf");
  EXPECT_EQ(Text(UTF8_To_CWString("\xC3\xA9")), L"\u00E9");
  // Counts are in units of the source: three UTF-8 bytes are the two of the accented letter and
  // the x.
  EXPECT_EQ(Text(UTF8_To_CWString("\xC3\xA9xyz", 3)), L"\u00E9x");
  EXPECT_EQ(Text(PCWSTR_To_CAString(L"\u00E9", -1, 1252)), "\xE9");
  EXPECT_EQ(Text(PCWSTR_To_UTF8(L"\u00E9")), "\xC3\xA9");
  EXPECT_EQ(Text(PCWSTR_N_To_UTF8(L"\u00E9z", 1)), "\xC3\xA9");
  EXPECT_EQ(Text(CWString_To_UTF8(WString(L"\u20AC"))), "\xE2\x82\xAC");
  EXPECT_EQ(Text(UTF8_To_CAString("\xE2\x82\xAC", 1252)), "\x80");
  EXPECT_EQ(Text(UTF8_To_CAString("\xE2\x82\xAC", 3, 65001)), "\xE2\x82\xAC");
  EXPECT_EQ(Text(PCASTR_To_UTF8("\x80", 1252)), "\xE2\x82\xAC");
  EXPECT_EQ(Text(PCASTR_N_To_UTF8("\x80\x80", 1, 1252)), "\xE2\x82\xAC");
  EXPECT_EQ(Text(PCASTR_N_To_UTF8("ab", 1, 65001)), "a");
  AString source("\xE2\x82\xAC");
  // Equal pointers prove that no copy was made: both strings refer to one buffer.
  AString shared = CAString_To_UTF8(source, 65001);
  EXPECT_EQ(shared.pszGet(), source.pszGet()) << "already UTF-8: the buffer is shared";
  EXPECT_EQ(Text(CAString_To_UTF8(AString("\x80"), 1252)), "\xE2\x82\xAC");
  EXPECT_EQ(PCWSTR_To_UTF8(nullptr).nGetRef(), 0);
  EXPECT_EQ(UTF8_To_CWString(nullptr).nGetRef(), 0);
}

TEST_F(DynStrConversionTest, BinaryConversions) {
  CKSBIN b;
  ASSERT_EQ(b.nAffecteToUNICODE("a\xE9", -1, 1252, 0), 0);
  // A binary buffer measures itself in bytes, and the terminator is not counted.
  ASSERT_EQ(b.nGetLongueur(), static_cast<int>(2 * sizeof(wchar_t)));
  EXPECT_EQ(reinterpret_cast<const wchar_t*>(b.pbyGet())[1], L'\u00E9');

  ASSERT_EQ(b.nAffecteToANSI(L"a\u00E9", 2, 1252, 0, nullptr, nullptr, 4), 0);
  EXPECT_EQ(Bytes(b), "a\xE9");
  // Two converted bytes and the four extra ones make 6.
  EXPECT_GE(b.nGetCapacite(), 6);
  BOOL usedDefault = FALSE;
  ASSERT_EQ(b.nAffecteToANSI(L"\u4E00", 1, 1252, 0, "#", &usedDefault, 0), 0);
  EXPECT_EQ(Bytes(b), "#");
  EXPECT_TRUE(usedDefault);

  ASSERT_EQ(b.nAffecteANSIToANSI("\xE9", 1, 1252, 65001), 0);
  EXPECT_EQ(Bytes(b), "\xC3\xA9");

  // A binary value holding a wide text that ends with the filler.
  CKSBIN wide;
  const wchar_t text[] = {L'a', kWideFiller};
  // The size is given in bytes, both wide characters included; the flag is then written into the
  // buffer's header, where the host keeps it.
  ASSERT_EQ(wide.nAssign(text, sizeof text, 0), 0);
  SetFlags(wide.pbyGet(), STRMEM_FLAG_FILLER);
  ASSERT_EQ(b.nAffecteToANSI(wide, 1252, 0, nullptr, nullptr), 0);
  EXPECT_EQ(Bytes(b), "a\xFF");
  EXPECT_EQ(b.dwGetFlags(), 1u);
  // Source and target are one object here, so the old buffer must stay readable until the
  // conversion has finished with it.
  ASSERT_EQ(wide.nAffecteToANSI(wide, 1252, 0, nullptr, nullptr), 0) << "into itself";
  EXPECT_EQ(Bytes(wide), "a\xFF");
  ASSERT_EQ(b.nAffecteToANSI(nullptr, 3, 1252, 0, nullptr, nullptr, 0), 0);
  EXPECT_EQ(b.nGetRef(), 0);
}

struct ConversionFailure {
  const char* name;
  std::function<int()> convert;
  char target;  // 'w', 'a' or 'b': the string that the conversion assigns
};

TEST_F(DynStrConversionTest, AllocatorFailureLeavesAnEmptyResult) {
  WString w(L"old");
  AString a("old");
  CKSBIN b("old", 3);
  WString filler = WideWithFiller();
  const unsigned short units[] = {'a', 'b'};
  const uint32_t points[] = {'a', 'b'};
  // The lambdas capture by reference, so each one works on the strings that the loop has just
  // reset.
  const std::vector<ConversionFailure> paths = {
      {"wide from 1252", [&] { return w.__nConversion("abc", -1, 0, 1252, 0); }, 'w'},
      {"wide from UTF-8", [&] { return w.nAffecteUTF8("abc", -1); }, 'w'},
      {"wide from UTF-16", [&] { return w.nAffecteUTF16(units, 2); }, 'w'},
      {"wide from UTF-32", [&] { return w.nAffecteUTF32(points, 2); }, 'w'},
      {"ansi from wide", [&] { return a.__nConversion(L"abc", -1, 0, 1252, 0, nullptr); }, 'a'},
      {"ansi from UTF-8", [&] { return a.nAffecteUTF8("abc", -1, 1252); }, 'a'},
      {"ansi from UTF-16", [&] { return a.nAffecteUTF16(units, 2, 1252); }, 'a'},
      {"ansi from UTF-32", [&] { return a.nAffecteUTF32(points, 2, 1252); }, 'a'},
      {"ansi to UTF-8", [&] { return a.nAffecteToUTF8("abc", 3, 1252); }, 'a'},
      {"filler", [&] { return DynStr_nWideToCodePage(filler, 1252, &a); }, 'a'},
      {"binary to wide", [&] { return b.nAffecteToUNICODE("abc", 3, 1252, 0); }, 'b'},
      {"binary to ansi", [&] { return b.nAffecteToANSI(L"abc", 3, 1252, 0, nullptr, nullptr, 0); }, 'b'},
  };
  for (const auto& p : paths) {
    // The reset runs before the failure is armed; its own allocations would otherwise use up the
    // failure meant for the conversion.
    w.nAffecte(L"old", -1);
    a.nAffecte("old", -1);
    b.nAssign("old", 3, 0);
    ovhost::FailNextStringCall(120);
    EXPECT_EQ(p.convert(), 120) << p.name;
    // Disarming matters when a path made no allocator call: the pending failure would otherwise
    // hit the reset of the next path.
    ovhost::FailNextStringCall(0);
    // The converting assignments drop the old text first.
    EXPECT_EQ(Text(w), p.target == 'w' ? L"" : L"old") << p.name;
    EXPECT_EQ(Text(a), p.target == 'a' ? "" : "old") << p.name;
    EXPECT_EQ(Bytes(b), p.target == 'b' ? "" : "old") << p.name;
  }
  // The result of a failed free conversion is empty.
  ovhost::FailNextStringCall(120);
  // A free conversion returns the string itself and no code, so an empty string is how its failure
  // shows.
  EXPECT_EQ(PCWSTR_To_UTF8(L"abc").nGetRef(), 0);
  ovhost::FailNextStringCall(120);
  EXPECT_EQ(UTF8_To_CWString("abc").nGetRef(), 0);
}

}  // namespace
