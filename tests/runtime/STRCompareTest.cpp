// Comparisons of the text library: the number-aware order, the host
// language's string comparison, and the locale compares through the
// stand-in host (including what exactly reaches the host).
#include <gtest/gtest.h>

#include <string>

#include "support/HostLocaleTest.h"
#include "runtime/STR.h"

namespace {

int Sign(int order) { return order == 0 ? 0 : order > 0 ? 1 : -1; }

// The locale compares: negative for "before" whatever its value.
int LocaleSign(int order) { return order == 0 ? 0 : order == 1 ? 1 : -1; }

class NaturalCompareTest : public HostLocaleTest {};

// Runs of digits compare by value, so file2 comes before file10. Leading zeros count only when all
// else is equal, and then the side with more zeros at the first such difference comes first: a01b1
// precedes a1b01. A longer text outranks that tie: a0 comes before a00b although a00b has more
// zeros.
TEST_F(NaturalCompareTest, OrderTable) {
  struct {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"file2", "file10", -1},  {"file10", "file10", 0}, {"file010", "file10", -1}, {"file1", "file10", -1},
      {"abc", "abcd", -1},      {"a2b", "a10a", -1},     {"", "", 0},               {"", "a", -1},
      {"9", "10", -1},          {"007", "7", -1},        {"x", "1", 1},             {"a1", "a", 1},
      {"a01b1", "a1b01", -1},   {"a1b01", "a01b1", 1},   {"v1.10", "v1.9", 1},      {"1.0.2", "1.0.10", -1},
      {"0", "00", 1},           {"a0", "a00b", -1},      {"abd", "abc", 1},         {"ab", "abc1", -1},
  };
  for (const auto& c : cases) {
    // Widening byte by byte is right only because the table is pure ASCII; an accented byte could
    // be sign-extended into another character.
    std::wstring a(c.a, c.a + strlen(c.a));
    std::wstring b(c.b, c.b + strlen(c.b));
    EXPECT_EQ(Sign(STR_nCompareRespecteNumeriqueA(c.a, -1, c.b, -1, 0)), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(Sign(STR_nCompareRespecteNumeriqueW(a.c_str(), -1, b.c_str(), -1, 0)), c.expected)
        << c.a << " / " << c.b;
    // The host's rules have to agree with the binary order on these rows, so a new row must hold
    // for both.
    EXPECT_EQ(Sign(STR_nCompareRespecteNumeriqueW(a.c_str(), -1, b.c_str(), -1, STR_LEXICO)), c.expected)
        << c.a << " / " << c.b << " through the host";
  }
}

TEST_F(NaturalCompareTest, ExplicitLengthsBoundTheTexts) {
  EXPECT_EQ(STR_nCompareRespecteNumeriqueW(L"abcdef", 3, L"abc", 3, 0), 0);
  // The length cuts inside the number: five bytes of "file10x" are "file1", which equals the other
  // text.
  EXPECT_EQ(STR_nCompareRespecteNumeriqueA("file10x", 5, "file1", -1, 0), 0);
  EXPECT_LT(STR_nCompareRespecteNumeriqueW(L"a\0b", 3, L"a\0c", 3, 0), 0) << "zeros inside the length count";
}

// Without the lexical flag, f (0x66) against F (0x46) settles the order before any number is read.
// With the host ignoring case, the letters are equal and 2 against 10 decides.
TEST_F(NaturalCompareTest, HostRulesApplyOnlyWithTheLexicalFlag) {
  EXPECT_GT(STR_nCompareRespecteNumeriqueW(L"file2", -1, L"File10", -1, 0), 0) << "binary: f after F decides";
  EXPECT_LT(STR_nCompareRespecteNumeriqueW(L"file2", -1, L"File10", -1, STR_LEXICO | STR_IGNORE_CASE), 0);
  EXPECT_GT(STR_nCompareRespecteNumeriqueW(L"File20", -1, L"file10", -1, STR_LEXICO | STR_IGNORE_CASE), 0);
  EXPECT_EQ(STR_nCompareRespecteNumeriqueW(L"Élève1", -1, L"eleve01", -1, STR_LEXICO | STR_IGNORE_CASE_ACCENT), 1)
      << "equal but for the zero: the tie decides";
  EXPECT_LT(STR_nCompareRespecteNumeriqueA("\xE9t\xE9", -1, "f", -1, STR_LEXICO), 0) << "é before f by the host";
  EXPECT_GT(STR_nCompareRespecteNumeriqueA("\xE9t\xE9", -1, "f", -1, 0), 0) << "0xE9 after f by value";
}

// U+0100 is stored as 00 01 and L'a' as 61 00, so the first byte puts U+0100 first although 0x100
// is the larger value. The expectation depends on the byte order of the machine.
TEST_F(NaturalCompareTest, WideStorageBytesCompareInMemoryOrder) {
  // Little-endian storage: the low byte of U+0100 (0x00) comes first.
  EXPECT_LT(STR_nCompareRespecteNumeriqueW(L"\x0100", -1, L"a", -1, 0), 0);
  EXPECT_GT(STR_nCompareRespecteNumeriqueW(L"b", -1, L"a", -1, 0), 0);
}

class ChaineCompareTest : public HostLocaleTest {};

// Each option is shown by rows with and without it. 0x1 drops outer blanks and 0x100 inner ones,
// which is why L" a b " under 0x100 still starts with a space and sorts before L"ab"; 0x101 does
// both. 0x80 orders numbers by value, and 0x8 puts é before f, where the plain comparison puts it
// after. Options combine: 0x98 is 0x80, 0x10 and 0x8 together.
TEST_F(ChaineCompareTest, OptionsTable) {
  struct {
    const wchar_t* a;
    const wchar_t* b;
    unsigned options;
    int expected;
  } cases[] = {
      {L"abc", L"abd", 0, -1},         {L"ab", L"abc", 0, -1},           {L"é", L"f", 0, 1},
      {L" abc\t", L"abc", 0x1, 0},     {L" abc\t", L"abc", 0, -1},        {L"ABC", L"abc", 0x10, 0},
      {L"ABC", L"abc", 0x20, 0},       {L"ABC", L"abc", 0x50, 0},         {L"ABC", L"abc", 0x40, 0},
      {L"é", L"e", 0x4, 0},            {L"a,b c", L"abc", 0x2, 0},        {L"a b  c", L"abc", 0x100, 0},
      {L" a b ", L" ab ", 0x100, 0},   {L" a b ", L"ab", 0x100, -1},       {L" a b ", L"ab", 0x101, 0},
      {L"file2", L"file10", 0x80, -1}, {L"file2", L"file10", 0, 1},       {L"é", L"f", 0x8, -1},
      {L"File2", L"file10", 0x98, -1}, {L"ab\xFFFFFFFF", L"abz", 0, 1},   {L"", L"", 0x1FF, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(STR_ChaineCompareW(c.a, -1, c.b, -1, c.options)), c.expected) << std::hex << c.options;
  }
}

// The row with 0xE9 after f and no options needs bytes compared as unsigned; as a signed char 0xE9
// is -23 and would come first. 0x14 joins 0x4 and 0x10, so both accents and case are ignored.
TEST_F(ChaineCompareTest, NarrowOptionsTable) {
  struct {
    const char* a;
    const char* b;
    unsigned options;
    int expected;
  } cases[] = {
      {"abc", "abd", 0, -1},    {"\xE9", "f", 0, 1},    {"\xE9", "f", 0x8, -1},      {"ab", "abc", 0x8, -1},
      {"ABC", "abc", 0x10, 0},  {"\xC9T\xC9", "ete", 0x14, 0}, {" a ", "a", 0x1, 0}, {"x9", "x10", 0x88, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(STR_ChaineCompareA(c.a, -1, c.b, -1, c.options)), c.expected) << std::hex << c.options;
  }
}

// The texts differ only in their last unit, so a working copy cut to a fixed size would make them
// equal. In the narrow case the given lengths alone, 20000 against 19999, make the first text the
// greater.
TEST_F(ChaineCompareTest, LongTextsUseTheHeap) {
  std::wstring a(5000, L'x');
  std::wstring b = a;
  b.back() = L'y';
  EXPECT_LT(STR_ChaineCompareW(a.c_str(), -1, b.c_str(), -1, 0x10), 0);
  std::wstring upper(5000, L'X');
  EXPECT_EQ(STR_ChaineCompareW(a.c_str(), -1, upper.c_str(), -1, 0x10), 0);
  std::string narrow(20000, 'a');
  EXPECT_EQ(STR_ChaineCompareA(narrow.c_str(), 20000, narrow.c_str(), 19999, 0), 1);
}

TEST_F(ChaineCompareTest, PrepareTable) {
  struct {
    const wchar_t* text;
    unsigned options;
    const wchar_t* expected;
  } cases[] = {
      {L"  a b  ", 0x1, L"a b"}, {L"  a b  ", 0x100, L"  ab  "}, {L"  a b  ", 0x101, L"ab"},
      {L"Été", 0x14, L"ETE"},    {L"Été", 0x40, L"été"},         {L"\t\n", 0x1, L""},
  };
  for (const auto& c : cases) {
    // The function is given no size, so the buffer must hold the whole source and a terminator.
    // The longest text here has 7 units.
    wchar_t buffer[16];
    int length = STR_PrepareChaineW(buffer, c.text, -1, c.options);
    EXPECT_STREQ(buffer, c.expected) << std::hex << c.options;
    EXPECT_EQ(length, static_cast<int>(wcslen(c.expected)));
  }
  // The two sets of bits are numbered apart. 0x20 with 0x40 becomes the single flag 0x100, while
  // the option 0x100 adds no flag, nor do 0x1, 0x8 and 0x80.
  EXPECT_EQ(OptionKS2FlagSTR(0), 0u);
  EXPECT_EQ(OptionKS2FlagSTR(0x2 | 0x4 | 0x10), 0x7u);
  EXPECT_EQ(OptionKS2FlagSTR(0x20 | 0x40), 0x100u);
  EXPECT_EQ(OptionKS2FlagSTR(0x1 | 0x8 | 0x80 | 0x100), 0u);
}

class LocaleCompareTest : public HostLocaleTest {};

// STR_nAcCompare and STR_nUpCompareW bring their own rule, so they find é equal to e, or abc equal
// to ABC, with flags of 0. STR_nCompareW with 0 keeps both differences.
TEST_F(LocaleCompareTest, FlagsTable) {
  EXPECT_EQ(STR_nCompareW(L"Hello", L"HELLO", STR_IGNORE_CASE), 0);
  EXPECT_NE(STR_nCompareW(L"Hello", L"HELLO", 0), 0);
  EXPECT_EQ(STR_nAcCompare(L"é", L"e", 0), 0);
  EXPECT_NE(STR_nCompareW(L"é", L"e", 0), 0);
  EXPECT_EQ(STR_nCompareW(L"Élève", L"ELEVE", STR_IGNORE_CASE_ACCENT), 0);
  EXPECT_EQ(STR_nCompareW(L"Élève", L"ELEVE", STR_IGNORE_CASE_ACCENT | STR_CURRENT_CHARSET), 0);
  EXPECT_EQ(STR_nUpCompareW(L"abc", L"ABC", 0), 0);
  EXPECT_EQ(STR_nCompareA("\xC9l\xE8ve", "eleve", STR_IGNORE_CASE_ACCENT), 0);
  EXPECT_EQ(STR_nUpCompareA("abc", "ABC", 0), 0);
  // Only the sign is compared, because the value that means "before" is not fixed.
  EXPECT_EQ(LocaleSign(STR_nCompareW(L"a", L"b", 0)), -1);
  EXPECT_EQ(LocaleSign(STR_nCompareW(L"b", L"a", 0)), 1);
  EXPECT_EQ(STR_nCompareW(nullptr, L"", 0), 0) << "a null text is empty";
  EXPECT_EQ(STR_nCompareCharSoupleW(L'é', L'E'), 0);
  EXPECT_EQ(STR_nCompareCharSoupleA('\xE9', 'E'), 0);
  EXPECT_EQ(STR_nCompareCharLexicoW(L'a', L'A', STR_IGNORE_CASE), 0);
  EXPECT_EQ(LocaleSign(STR_nCompareCharLexicoA('a', 'b', 0)), -1);
  // The length of 2 leaves the X out, and -1 reads the second text to its terminator.
  EXPECT_EQ(STR_nCompareStringLexicoW(L"abX", 2, L"ab", -1, 0), 0);
}

// STR_nNullCompare puts null before even an empty text, while STR_nEmptyNullCompare treats the two
// as equal. Two nulls are equal for both.
TEST_F(LocaleCompareTest, NullRules) {
  struct {
    const wchar_t* a;
    const wchar_t* b;
    int null;
    int emptyNull;
  } cases[] = {
      {nullptr, nullptr, 0, 0}, {nullptr, L"", -1, 0}, {L"", nullptr, 1, 0},
      {nullptr, L"x", -1, -1},  {L"x", nullptr, 1, 1}, {L"x", L"X", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LocaleSign(STR_nNullCompare(c.a, c.b, STR_IGNORE_CASE)), c.null);
    EXPECT_EQ(LocaleSign(STR_nEmptyNullCompare(c.a, c.b, STR_IGNORE_CASE)), c.emptyNull);
    // This result is compared without LocaleSign, so here -1 itself is expected and not just some
    // negative value.
    EXPECT_EQ(STR_nNullNCompare(c.a, c.b, 5, STR_IGNORE_CASE), c.null);
  }
}

// The bound applies to both texts, and a terminator ends a text earlier: L"ab" against L"abc" with
// 10 is still -1. A bound of 0 compares nothing and gives 0. Results are exactly -1, 0 or 1.
TEST_F(LocaleCompareTest, BoundedCompares) {
  struct {
    const wchar_t* a;
    const wchar_t* b;
    int n;
    unsigned flags;
    int expected;
  } cases[] = {
      {L"abcd", L"abcz", 3, 0, 0},     {L"abc", L"abd", 3, 0, -1},        {L"abd", L"abc", 3, 0, 1},
      {L"ab", L"abc", 10, 0, -1},      {nullptr, L"", 3, 0, 0},           {L"ÉCOLE", L"ecoles", 5, 3, 0},
      {L"x", L"y", 0, 0, 0},           {L"abc", L"ABD", 2, 0x10000001, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(STR_nNCompare(c.a, c.b, c.n, c.flags), c.expected);
  EXPECT_EQ(STR_nNCompare("\xC9t\xE9", "ete!", 3, 3), 0);
  // These follow the Windows CompareString convention of 1 for less, 2 for equal and 3 for
  // greater, so 2 has to be subtracted before the result can be used as a sign.
  EXPECT_EQ(__STR_CompareStringEx(0, L"a", 1, L"b", 1), 1);
  EXPECT_EQ(__STR_CompareStringEx(0, L"a", 1, L"a", 1), 2);
  EXPECT_EQ(__STR_CompareStringEx(0, "b", 1, "a", 1), 3);
  // The prefix is the first argument and the text the second, and case and accents are ignored. An
  // empty prefix fits; a prefix longer than the text or a null text does not.
  EXPECT_TRUE(STR_bDebut(L"ÉCO", L"ecole"));
  EXPECT_TRUE(STR_bDebut(L"", L"ecole"));
  EXPECT_FALSE(STR_bDebut(L"ecoles", L"eco"));
  EXPECT_FALSE(STR_bDebut(L"eco", nullptr));
}

// The folding goes beyond plain letters: 0x9C matches 0x8C, and 0xFF matches Y. A text that is the
// start of the other gives -1 or 1, and null counts as empty.
TEST_F(LocaleCompareTest, AnsiFastCompareFoldsCaseAndAccents) {
  EXPECT_EQ(STR_nCmpLogiqueAnsiFast("\xE9t\xE9", "ETE"), 0);
  EXPECT_EQ(STR_nCmpLogiqueAnsiFast("\x9C\xFF", "\x8CY"), 0);
  EXPECT_EQ(STR_nCmpLogiqueAnsiFast("abc", "abcd"), -1);
  EXPECT_EQ(STR_nCmpLogiqueAnsiFast("abcd", "abc"), 1);
  EXPECT_LT(STR_nCmpLogiqueAnsiFast("a", "b"), 0);
  EXPECT_EQ(STR_nCmpLogiqueAnsiFast("", nullptr), 0);
}

// A host that records what reaches it and answers as the stand-in.
class RecordingLocale final : public IInfoLocale {
 public:
  std::string operation;
  // Stays -1 for the operations that receive no locale, so the table can tell them from those that
  // do.
  int lcid = -1;
  uint32_t flags = 0;

  int nGetCharset() override { return 127; }
  int nGetCodePage() override { return 1252; }
  // Differs from the value of nGetSafeLCID below, so a test can see which of the two a function
  // asked for.
  int nGetLCID() override { return 0x419; }
  int nCompareA(int id, uint32_t f, const char* a, int la, const char* b, int lb) override {
    Record("nCompareA", id, f);
    return Host()->nCompareA(id, f, a, la, b, lb);
  }
  int nCompareW(int id, uint32_t f, const wchar_t* a, int la, const wchar_t* b, int lb) override {
    Record("nCompareW", id, f);
    return Host()->nCompareW(id, f, a, la, b, lb);
  }
  int nCompareCharsetA(uint32_t f, const char* a, int la, const char* b, int lb) override {
    Record("nCompareCharsetA", -1, f);
    return Host()->nCompareCharsetA(f, a, la, b, lb);
  }
  int nCompareCharsetW(uint32_t f, const wchar_t* a, int la, const wchar_t* b, int lb) override {
    Record("nCompareCharsetW", -1, f);
    return Host()->nCompareCharsetW(f, a, la, b, lb);
  }
  // This operation takes no flags, so 0 is recorded and the table's sort key rows expect 0.
  int nSortKeyA(int id, unsigned char* d, int ds, const char* s, int sl) override {
    Record("nSortKeyA", id, 0);
    return Host()->nSortKeyA(id, d, ds, s, sl);
  }
  int nMapA(int id, uint32_t f, char* d, int ds, const char* s, int sl) override {
    Record("nMapA", id, f);
    return Host()->nMapA(id, f, d, ds, s, sl);
  }
  int nMapW(int id, uint32_t f, wchar_t* d, int ds, const wchar_t* s, int sl) override {
    Record("nMapW", id, f);
    return Host()->nMapW(id, f, d, ds, s, sl);
  }
  int nMapCurrentA(uint32_t f, char* d, int ds, const char* s, int sl) override {
    Record("nMapCurrentA", -1, f);
    return Host()->nMapCurrentA(f, d, ds, s, sl);
  }
  int nMapCurrentW(uint32_t f, wchar_t* d, int ds, const wchar_t* s, int sl) override {
    Record("nMapCurrentW", -1, f);
    return Host()->nMapCurrentW(f, d, ds, s, sl);
  }
  int nGetSafeLCID() override { return 0x409; }

 private:
  static IInfoLocale* Host() { return ovhost::LocaleInformation(); }
  // Each call overwrites the last, so a function that reaches the host several times shows only
  // its final call.
  void Record(const char* name, int id, uint32_t f) {
    operation = name;
    lcid = id;
    flags = f;
  }
};

class HostContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CInformationLocale::ms_piInfoLocale;
    CInformationLocale::ms_piInfoLocale = &recorder_;
  }
  // The recorder is a member and dies with the fixture, so the shared pointer has to be put back
  // first or later tests would call a destroyed object.
  void TearDown() override { CInformationLocale::ms_piInfoLocale = saved_; }

  RecordingLocale recorder_;

 private:
  IInfoLocale* saved_ = nullptr;
};

// The bit 0x10000000 is used up by the library and does not reach the host: 0x10000003 arrives as
// 3. It selects a charset operation for STR_nCompareW, the current locale 0x419 for
// STR_nCompareCharLexicoW, and changes nothing for STR_nNCompare. The library also adds bits, such
// as 0x40000000 in STR_nCompareA and 0x20000000 in the single-character lexical compares, so 1
// arrives there as 0x40000001 and 0x20000001.
TEST_F(HostContractTest, OperationsLocalesAndFlagsReachingTheHost) {
  struct {
    const char* call;
    // A lambda that captures nothing converts to this plain function pointer, so the buffers a
    // call needs are declared inside the lambda.
    void (*run)();
    const char* operation;
    int lcid;
    uint32_t flags;
  } cases[] = {
      {"STR_nCompareW", [] { STR_nCompareW(L"a", L"b", 3); }, "nCompareW", 0x400, 3},
      {"STR_nCompareW charset", [] { STR_nCompareW(L"a", L"b", 0x10000003); }, "nCompareCharsetW", -1, 3},
      {"STR_nCompareA", [] { STR_nCompareA("a", "b", 1); }, "nCompareA", 0x400, 0x40000001},
      {"STR_nCompareA charset", [] { STR_nCompareA("a", "b", 0x10000000); }, "nCompareCharsetA", -1, 0x40000000},
      {"STR_nNCompare", [] { STR_nNCompare(L"a", L"b", 1, 0x10000002); }, "nCompareW", 1036, 2},
      {"STR_nCompareCharLexicoW", [] { STR_nCompareCharLexicoW(L'a', L'b', 1); }, "nCompareW", 0x400, 0x20000001},
      {"STR_nCompareCharLexicoW charset", [] { STR_nCompareCharLexicoW(L'a', L'b', 0x10000000); }, "nCompareW",
       0x419, 0x20000000},
      {"STR_nCompareCharLexicoA", [] { STR_nCompareCharLexicoA('a', 'b', 0); }, "nCompareA", 1036, 0x20000000},
      {"STR_nCompareCharSoupleA", [] { STR_nCompareCharSoupleA('a', 'b'); }, "nCompareA", 1036, 3},
      {"STR_ChaineCompareW locale", [] { STR_ChaineCompareW(L"a", -1, L"b", -1, 0x80000008); }, "nCompareW",
       0x419, 0xA0000000},
      {"STR_ToUpper wide", [] { wchar_t t[] = L"a"; STR_ToUpper(t); }, "nMapCurrentW", -1, 1},
      {"STR_ToLower narrow", [] { char t[] = "A"; STR_ToLower(t); }, "nMapA", 0x400, 0x100},
      {"STR_nMapStringEx", [] { wchar_t d[4]; STR_nMapStringEx(3, d, 4, L"a", -1); }, "nMapW", 1036, 3},
      {"STR_nMapStringEx charset", [] { char d[4]; STR_nMapStringEx(0x10000001, d, 4, "a", -1); }, "nMapA", 0x419,
       1},
      {"STR_nMapCharIgnoreCaseAccent", [] { wchar_t c; STR_nMapCharIgnoreCaseAccent(&c, L'a'); }, "nMapW", 1036,
       3},
      {"STR_bWhiteCharOrPunctW", [] { STR_bWhiteCharOrPunctW(L' '); }, "nMapW", 0x400, 4},
      {"STR_bWhiteCharOrPunctA", [] { STR_bWhiteCharOrPunctA(' '); }, "nMapA", 1036, 4},
      {"STR_MapStringSortEx", [] { unsigned char k[8]; STR_MapStringSortEx(k, 8, "a", -1, 0); }, "nSortKeyA",
       1036, 0},
      {"STR_MapStringSortEx current", [] { unsigned char k[8]; STR_MapStringSortEx(k, 8, "a", -1, 1); },
       "nSortKeyA", 0x419, 0},
  };
  for (const auto& c : cases) {
    // Cleared so that a call which never reaches the host fails on an empty name and cannot pass
    // on what the previous row left.
    recorder_.operation.clear();
    c.run();
    EXPECT_EQ(recorder_.operation, c.operation) << c.call;
    EXPECT_EQ(recorder_.lcid, c.lcid) << c.call;
    EXPECT_EQ(recorder_.flags, c.flags) << c.call;
  }
}

TEST_F(HostContractTest, LocaleAccess) {
  EXPECT_EQ(STR_piGetInfoLocale(), &recorder_);
  EXPECT_EQ(STR_nGetCurrentChangeCharset(), 0) << "127 reads as 0";
  EXPECT_EQ(STR_nGetCurrentChangeCharsetInterne(), 127);
  EXPECT_EQ(STR_nGetCurrentCodePage(), 1252);
  EXPECT_EQ(STR_nGetCurrentLCID(), 0x419);
  EXPECT_EQ(STR_nGetSafeCurrentLCID(), 0x409);
  // Has to come last, since the checks above need the recorder; TearDown puts the saved pointer
  // back.
  CInformationLocale::ms_piInfoLocale = nullptr;
  EXPECT_EQ(STR_nGetCurrentCodePage(), 0) << "the one function that tests the interface";
}

}  // namespace
