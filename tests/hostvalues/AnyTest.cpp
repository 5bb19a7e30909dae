// The host variant value: layout, type switch, getters, copies, swap,
// unsharing, casts and setters.
#include <cstring>
#include <map>
#include <string>

#include "hostvalues/AnyFixture.h"
#include "hostvalues/AnyNumbers.h"
#include "hostvalues/AnyObjects.h"
#include "hostvalues/AnyTexts.h"
#include "hostvalues/datetime.h"
#include "hostvalues/monetaire.h"
#include "runtime/STManipAUB.h"

namespace {

// Reads a field by its byte offset. The copy through memcpy is needed because the eight-byte
// pointer at offset 4 is misaligned in an object aligned to 8, so dereferencing it directly would
// be undefined.
template <typename T>
T At(const CAny& value, size_t offset) {
  T field;
  std::memcpy(&field, reinterpret_cast<const char*>(&value) + offset, sizeof field);
  return field;
}

TEST_F(AnyTest, NewValueHasTheHostLayout) {
  CAny value;
  EXPECT_EQ(At<uint32_t>(value, 0), 0u);
  // The behaviour pointer takes bytes 4 to 11, the type word follows at 12 and the value area
  // starts at 16. Adding or reordering members would move these offsets.
  EXPECT_EQ(At<const void*>(value, 4), AnyVTable<CAny_Intern>::p());
  EXPECT_EQ(At<uint16_t>(value, 12), 0);
  value.SetI4(0x11223344);
  EXPECT_EQ(At<const void*>(value, 4), AnyVTable<CAny_KSI4>::p());
  EXPECT_EQ(At<uint16_t>(value, 12), 8);
  EXPECT_EQ(At<int32_t>(value, 16), 0x11223344);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&value) % 8, 0u);
}

// The behaviour and the type word that __SetType installs for every code.
TEST_F(AnyTest, SetTypeInstallsTheBehaviourOfEveryCode) {
  // Maps a code to the behaviour and the type word expected afterwards. The word can differ from
  // the code: 15 is stored as 9, whereas 148 and 149 share the behaviour of 16 but keep their own
  // words.
  const std::map<int, std::pair<const CAny_Intern::STVTable*, int>> known = {
      {1, {AnyVTable<CAny_KSBOOL>::p(), 1}},        {2, {AnyVTable<CAny_KSUI1>::p(), 2}},
      {3, {AnyVTable<CAny_KSUI2>::p(), 3}},         {4, {AnyVTable<CAny_KSUI4>::p(), 4}},
      {5, {AnyVTable<CAny_KSUI8>::p(), 5}},         {6, {AnyVTable<CAny_KSI1>::p(), 6}},
      {7, {AnyVTable<CAny_KSI2>::p(), 7}},          {8, {AnyVTable<CAny_KSI4>::p(), 8}},
      {9, {AnyVTable<CAny_KSI8>::p(), 9}},          {15, {AnyVTable<CAny_KSI8>::p(), 9}},
      {10, {AnyVTable<CAny_KSCY>::p(), 10}},        {11, {AnyVTable<CAny_KSR4>::p(), 11}},
      {12, {AnyVTable<CAny_KSR8>::p(), 12}},        {13, {AnyVTable<CAny_KSDECIMAL>::p(), 13}},
      {14, {AnyVTable<CAny_KSUIX>::p(), 14}},       {16, {AnyVTable<CAny_KSDSTRW>::p(), 16}},
      {148, {AnyVTable<CAny_KSDSTRW>::p(), 148}},   {149, {AnyVTable<CAny_KSDSTRW>::p(), 149}},
      {17, {AnyVTable<CAny_KSCARA>::p(), 17}},      {18, {AnyVTable<CAny_KSPSTRA>::p(), 18}},
      {19, {AnyVTable<CAny_KSDSTRA>::p(), 19}},     {24, {AnyVTable<CAny_KSDATEW>::p(), 24}},
      {25, {AnyVTable<CAny_KSTIMEW>::p(), 25}},     {26, {AnyVTable<CAny_KSDATETIME>::p(), 26}},
      {27, {AnyVTable<CAny_KSDUREE>::p(), 27}},     {28, {AnyVTable<CAny_KSBIN>::p(), 28}},
      {29, {AnyVTable<CAny_KSBUFFER>::p(), 29}},    {30, {AnyVTable<CAny_KSMEMOIMG>::p(), 30}},
      {50, {AnyVTable<CAny_KSCONVOYEUR>::p(), 50}}, {65, {AnyVTable<CAny_KSPOLICE>::p(), 65}},
      {81, {AnyVTable<CAny_KSCARW>::p(), 81}},      {83, {AnyVTable<CAny_KSTABVALANY>::p(), 83}},
      {108, {AnyVTable<CAny_KSOBJET_BASE>::p(), 108}}, {135, {AnyVTable<CAny_KSOBJET_BASE>::p(), 135}},
      {136, {AnyVTable<CAny_KSOBJET_BASE>::p(), 136}}, {141, {AnyVTable<CAny_KSOBJET_BASE>::p(), 141}},
      {142, {AnyVTable<CAny_KSOBJET_BASE>::p(), 142}}, {143, {AnyVTable<CAny_KSOBJET_BASE>::p(), 143}},
      {110, {AnyVTable<CAny_KSPSTRW>::p(), 110}},   {111, {AnyVTable<CAny_KSDINO>::p(), 111}},
      {128, {AnyVTable<CAny_KSDATEA>::p(), 128}},   {129, {AnyVTable<CAny_KSTIMEA>::p(), 129}},
      {150, {AnyVTable<CAny_KSPOINT>::p(), 150}},   {151, {AnyVTable<CAny_KSRECTANGLE>::p(), 151}},
  };
  // Going beyond 0xFF shows that the low byte alone selects the row: 0x108 & 0xFF is 8, so it
  // installs the same behaviour as 8.
  for (int code = 0; code < 0x300; ++code) {
    CAny value;
    // Starting from a real type means that a code without a row has to reset the value to the base
    // behaviour and word 0, not merely leave it new.
    value.SetI4(7);
    // The flags of the requested type are dropped.
    value.__SetType(static_cast<uint16_t>(code | KSTYPE_FLAG_NULL), 0);
    const auto row = known.find(code & 0xFF);
    const auto* table = row != known.end() ? row->second.first : AnyVTable<CAny_Intern>::p();
    const int word = row != known.end() ? row->second.second : 0;
    EXPECT_EQ(value.m_clIntern.pGetVTable(), table) << "code " << code;
    EXPECT_EQ(value.wGetType(), word) << "code " << code;
  }
}

TEST_F(AnyTest, SetTypeKeepsAnEqualWordAndReinitialisesAFlaggedOne) {
  CAny value;
  value.SetI4(42);
  value.__SetType(8, 0);
  int n = 0;
  // The requested word equals the present one, so the switch does nothing and 42 survives. Callers
  // that want a cleared value cannot count on __SetType for that.
  EXPECT_EQ(value.nGetINT(&n), ANY_OK);
  EXPECT_EQ(n, 42);
  // With the flag set the word no longer equals 8, so the same request now reinitialises the value
  // to 0 and drops the flag.
  value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  value.__SetType(8, 0);
  EXPECT_EQ(value.wGetType(), 8);
  EXPECT_EQ(value.nGetINT(&n), ANY_OK);
  EXPECT_EQ(n, 0);
}

TEST_F(AnyTest, InitialValuesOfTheTypes) {
  CAny value;
  value.__SetType(KSTYPE_I8_BIS, 0);
  int64_t n = -1;
  EXPECT_EQ(value.nGetINT_64(&n), ANY_OK);
  EXPECT_EQ(n, 0);
  value.__SetType(KSTYPE_TIMEW, 0);
  // A time starts as nine zero digits while a date starts empty, so the two families must not
  // share one initialisation.
  EXPECT_EQ(WideText(value), L"000000000");
  value.__SetType(KSTYPE_TIMEA, 0);
  EXPECT_EQ(AnsiText(value), "000000000");
  value.__SetType(KSTYPE_DATEW, 0);
  EXPECT_EQ(WideText(value), L"");
  value.__SetType(KSTYPE_DATEA, 0);
  EXPECT_EQ(AnsiText(value), "");
  value.__SetType(KSTYPE_CARW, 0);
  EXPECT_EQ(WideText(value), L"");
  value.__SetType(KSTYPE_DSTRW, 0);
  EXPECT_EQ(WideText(value), L"");
  value.__SetType(KSTYPE_DATETIME, 0);
  EXPECT_EQ(value.m_clIntern.tGet<uint64_t>(), 0u);
  // Keep leaves the value area for the caller.
  value.SetI4(5);
  // The second argument asks for that keep: the four bytes of the I4 are read back below as the
  // UI4 5.
  value.__SetType(KSTYPE_UI4, 1);
  EXPECT_EQ(value.m_clIntern.tGet<uint32_t>(), 5u);
}

// Getters: which type words each accepts and how the value widens.
TEST_F(AnyTest, GettersExtendByTheType) {
  // Each row holds the result and the output of the three integer getters. A result of 105 is a
  // refusal, and the output is then 0.
  struct Case {
    void (*set)(CAny&);
    int intResult;
    int intValue;
    int int64Result;
    int64_t int64Value;
    int bitsResult;
    uint64_t bitsValue;
  } cases[] = {
      {[](CAny& v) { v.SetBOOL(1); }, 0, 1, 0, 1, 105, 0},
      {[](CAny& v) { v.SetUI1(0xF0); }, 0, 0xF0, 0, 0xF0, 0, 0xF0},
      {[](CAny& v) { v.SetUI2(0xF000); }, 0, 0xF000, 0, 0xF000, 0, 0xF000},
      {[](CAny& v) { v.SetUI4(0xF0000000u); }, 105, 0, 0, 0xF0000000ll, 0, 0xF0000000u},
      {[](CAny& v) { v.SetUI8(~0ull); }, 105, 0, 105, 0, 0, ~0ull},
      {[](CAny& v) { v.SetI1(-2); }, 0, -2, 0, -2, 0, ~1ull},
      {[](CAny& v) { v.SetI2(-2); }, 0, -2, 0, -2, 0, ~1ull},
      {[](CAny& v) { v.SetI4(-2); }, 0, -2, 0, -2, 0, ~1ull},
      {[](CAny& v) { v.SetI8(-2); }, 105, 0, 0, -2, 0, ~1ull},
      {[](CAny& v) { v.__SetType(KSTYPE_UIX, 0); v.m_clIntern.SetValue("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F"); },
       105, 0, 105, 0, 0, 0x7FFFFFFFFFFFFFFFull},
      {[](CAny& v) { v.SetR8(1.5); }, 105, 0, 105, 0, 105, 0},
      {[](CAny& v) { v.SetI4(3); v.m_clIntern.m_wType |= KSTYPE_FLAG_HOST; }, 105, 0, 105, 0, 105, 0},
  };
  // The last row sets KSTYPE_FLAG_HOST on an I4, and that flag alone makes all three getters
  // refuse a type they accept without it.
  for (const Case& c : cases) {
    CAny value;
    c.set(value);
    // No row expects 99, so a getter that leaves its output unwritten is noticed, on a refusal as
    // well.
    int n = 99;
    int64_t n64 = 99;
    uint64_t bits = 99;
    SCOPED_TRACE(value.wGetType());
    // Acceptance goes by the type and not by the number: an I8 holding -2 is refused here although
    // -2 fits an int.
    EXPECT_EQ(value.nGetINT(&n), c.intResult);
    EXPECT_EQ(n, c.intValue);
    EXPECT_EQ(value.nGetINT_64(&n64), c.int64Result);
    EXPECT_EQ(n64, c.int64Value);
    // Signed types are sign-extended, so the I1 byte 0xFE comes out as ~1, while the UI1 0xF0
    // stays 0xF0. A BOOL is refused here although both integer getters take it.
    EXPECT_EQ(value.nGetBitField_64(&bits), c.bitsResult);
    EXPECT_EQ(bits, c.bitsValue);
  }
}

TEST_F(AnyTest, RealAndViewGettersLeaveTheirOutputOnRefusal) {
  CAny value;
  value.SetR4(0.5f);
  double real = 7;
  EXPECT_EQ(value.nGetREAL(&real), ANY_OK);
  EXPECT_EQ(real, 0.5);
  value.SetI4(1);
  // The 0.5 of the earlier call must survive, in contrast to the integer getters, which write 0
  // when they refuse.
  EXPECT_EQ(value.nGetREAL(&real), ANY_ERR_NOT_AVAILABLE);
  EXPECT_EQ(real, 0.5);

  // The address is a mere marker and is not dereferenced. The type 3 beside it shows whether a
  // refused call touched the view.
  STManipAUB view{reinterpret_cast<void*>(0x10), 3};
  EXPECT_EQ(value.nGetManipAUB(&view), ANY_ERR_NOT_AVAILABLE);
  EXPECT_EQ(view.m_nType, 3);
  CXYString<char> text("ab");
  value.__SetType(KSTYPE_DSTRA, 0);
  value.m_clIntern.SetValue(&text);
  EXPECT_EQ(value.nGetManipAUB(&view), ANY_OK);
  // The address is that of the local string's own characters, so neither storing the string nor
  // taking the view copied the text.
  EXPECT_EQ(view.m_pData, text.pszGet());
  EXPECT_EQ(view.m_nType, KSTYPE_DSTRA);
}

// ---- Copies, swap and unsharing ---------------------------------------------

TEST_F(AnyTest, CopySharesTextAndCarriesFlags) {
  {
    CAny text;
    text.__SetType(KSTYPE_DSTRW_148, 0);
    // The length 16 is in bytes: four characters of four bytes each.
    text.m_clIntern.SetValue(L"abcd", 16);
    text.m_clIntern.m_wType |= KSTYPE_FLAG_NULL | KSTYPE_FLAG_HOST;
    CAny copy(text);
    // The copy takes both flags along but turns the code 148 into the plain DSTRW, so a copy's
    // type word need not equal that of its source.
    EXPECT_EQ(copy.wGetType(), KSTYPE_DSTRW | KSTYPE_FLAG_NULL | KSTYPE_FLAG_HOST);
    EXPECT_EQ(Refs(text), 2);
    EXPECT_EQ(WideText(copy), L"abcd");
    CAny other;
    other.SetI4(3);
    other = copy;
    EXPECT_EQ(Refs(text), 3);
    // Self-assignment must neither release the buffer nor add a reference. The three holders are
    // text, copy and other.
    other = other;
    EXPECT_EQ(Refs(text), 3);
  }
  // The inner scope has destroyed all three values by now, so a missing release would leave a live
  // block.
  EXPECT_EQ(LiveBlocks(), 0);
}

TEST_F(AnyTest, SwapMovesTheReferenceWithoutCounting) {
  CAny text;
  CAny number;
  text.__SetType(KSTYPE_DSTRA, 0);
  text.m_clIntern.SetValue("hello", 5);
  number.SetI2(-9);
  // Different numbers in the leading words show that swap exchanges the type and the value but
  // leaves this word with its object.
  text.m_dwZero = 1;
  number.m_dwZero = 2;
  text.swap(number);
  EXPECT_EQ(text.wGetType(), KSTYPE_I2);
  EXPECT_EQ(number.wGetType(), KSTYPE_DSTRA);
  EXPECT_EQ(AnsiText(number), "hello");
  // Still one reference: the buffer changed hands without a temporary share being left behind.
  EXPECT_EQ(Refs(number), 1);
  EXPECT_EQ(text.m_dwZero, 1u);
  EXPECT_EQ(number.m_dwZero, 2u);
  int n = 0;
  EXPECT_EQ(text.nGetINT(&n), ANY_OK);
  EXPECT_EQ(n, -9);
}

TEST_F(AnyTest, UnshareGivesEachHolderItsOwnBuffer) {
  CAny wide;
  wide.__SetType(KSTYPE_DSTRW, 0);
  wide.m_clIntern.SetValue(L"xyz", -1);
  CAny wideCopy(wide);
  EXPECT_EQ(wideCopy.nUnshare(), 0);
  // The copy has given up its reference to the common buffer and holds a new one, so each side
  // counts 1.
  EXPECT_EQ(Refs(wide), 1);
  EXPECT_EQ(Refs(wideCopy), 1);
  EXPECT_EQ(WideText(wideCopy), L"xyz");

  CAny ansi;
  ansi.__SetType(KSTYPE_DSTRA, 0);
  ansi.m_clIntern.SetValue("a\xFF", 2);
  // The flag lives in the buffer's header and not in the value, so unsharing has to carry it over
  // to the new buffer explicitly.
  SetFlags(ansi.m_clIntern.tGet<void*>(), STRMEM_FLAG_FILLER);
  CAny ansiCopy(ansi);
  EXPECT_EQ(ansiCopy.nUnshare(), 0);
  EXPECT_NE(ansiCopy.m_clIntern.tGet<void*>(), ansi.m_clIntern.tGet<void*>());
  EXPECT_EQ(StrMemHeaderOf(ansiCopy.m_clIntern.tGet<void*>())->flags, STRMEM_FLAG_FILLER);
  EXPECT_EQ(AnsiText(ansiCopy), "a\xFF");

  CAny number;
  number.SetI4(1);
  // A type without a shared buffer has nothing to separate, and that counts as success.
  EXPECT_EQ(number.nUnshare(), 0);
}

TEST_F(AnyTest, BinaryBecomesDurationOrDateTimeOnlyFromEightBytes) {
  CAny value;
  value.SetBIN("1234567", 7);
  EXPECT_EQ(value.nCastFrom_BIN_DUREE_To_DUREE(), ANY_ERR_WRONG_SOURCE);
  // A refused cast leaves the binary intact, with its type and its single reference.
  EXPECT_EQ(value.wGetType(), KSTYPE_BIN);
  EXPECT_EQ(Refs(value), 1);
  const int64_t duration = 86400000;
  value.SetBIN(&duration, 8);
  EXPECT_EQ(value.nCastFrom_BIN_DUREE_To_DUREE(), ANY_OK);
  EXPECT_EQ(value.wGetType(), KSTYPE_DUREE);
  EXPECT_EQ(value.m_clIntern.tGet<int64_t>(), duration);
  // The value is a duration by now, and this cast accepts a binary source only.
  EXPECT_EQ(value.nCastFrom_BIN_DATEHEURE_To_DATEHEURE(), ANY_ERR_WRONG_SOURCE);
  value.SetBIN(nullptr, 0);
  // An empty binary has no data to read, so it must be refused before its eight bytes are looked
  // at.
  EXPECT_EQ(value.nCastFrom_BIN_DATEHEURE_To_DATEHEURE(), ANY_ERR_WRONG_SOURCE);
}

// ---- Casts ------------------------------------------------------------------

TEST_F(AnyTest, CastsAnswerAnErrorWhileTheHostIsUnbound) {
  CAny value;
  value.SetI4(12);
  EXPECT_EQ(value.__nCastTo(KSTYPE_DSTRW, nullptr, 1), ANY_ERR_NOT_BOUND);
  // The failed cast must not have switched the type, or the integer's bytes would be taken for a
  // string pointer.
  EXPECT_EQ(value.wGetType(), KSTYPE_I4);
  const wchar_t* text = nullptr;
  EXPECT_EQ(value.__nCastToString(&text, nullptr), ANY_ERR_NOT_BOUND);
  int32_t raw = 0;
  EXPECT_EQ(CAny::__s_nCastTo(&raw, L"5", KSTYPE_I4, nullptr), ANY_ERR_NOT_BOUND);
  CXYString<wchar_t> out;
  EXPECT_EQ(value.__nFillString(&out, nullptr), ANY_ERR_NOT_BOUND);
}

// A host that makes decimal results: the value switches to a decimal after the
// conversion, and that switch can throw (the decimal factory).
int ConvertToEmptyDecimal(const void*, uint16_t, void* target, uint16_t targetType, unsigned, const STOCAW*) {
  // Refuses every other target, with the same code 150 that the tests below expect when the host
  // cannot convert.
  if (targetType != KSTYPE_DECIMAL) return 150;
  void* none = nullptr;
  // The target receives the raw representation, which for a decimal is a pointer, so an empty
  // decimal is a null pointer.
  std::memcpy(target, &none, sizeof none);
  return 0;
}

TEST_F(AnyTest, HostCleanUpRunsWhenTheTypeSwitchThrows) {
  // The two functions are bound by hand because this test needs its own converter. The fake
  // finishing function is what the finished count of the log comes from.
  gpfnConvDepExt = &ConvertToEmptyDecimal;
  gpfnFinConv = &anytest::FakeFinConversion;
  BindFactory();
  factory_.throwOnCreate = true;
  CAny value;
  value.SetI4(5);
  EXPECT_THROW(value.__nCastTo(KSTYPE_DECIMAL, nullptr, 1), std::runtime_error);
  EXPECT_EQ(anytest::Log().finished, 1) << "the host's conversion result must be released once";
}

TEST_F(AnyTest, CastConvertsInPlaceAndKeepsTheFlags) {
  BindConversion();
  CAny value;
  value.SetI4(8);
  // The flag must not take part in the comparison of types: a flagged I4 is already an I4, so no
  // conversion is due.
  value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  EXPECT_EQ(value.__nCastTo(KSTYPE_I4, nullptr, 1), ANY_OK);
  EXPECT_EQ(anytest::Log().calls, 0) << "a value of the type is not converted";

  value.__SetType(KSTYPE_DSTRW, 0);
  value.m_clIntern.SetValue(L"-31", -1);
  value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL | KSTYPE_FLAG_HOST;
  EXPECT_EQ(value.__nCastTo(KSTYPE_I4, nullptr, 1), ANY_OK);
  // The flags belong to the value and not to the converted result, so they are put back beside the
  // new code.
  EXPECT_EQ(value.wGetType(), KSTYPE_I4 | KSTYPE_FLAG_NULL | KSTYPE_FLAG_HOST);
  EXPECT_EQ(value.m_clIntern.tGet<int32_t>(), -31);
  // One conversion, one release. The cast above that found the type already right did not add to
  // the count.
  EXPECT_EQ(anytest::Log().finished, 1);

  // The host's text pointer is copied; the host frees its own.
  value.SetI2(77);
  EXPECT_EQ(value.__nCastTo(KSTYPE_PSTRW, nullptr, 1), ANY_OK);
  EXPECT_EQ(WideText(value), L"77");

  // A host error leaves everything.
  value.SetBIN("ab", 2);
  value.m_clIntern.m_wType |= KSTYPE_FLAG_HOST;
  EXPECT_EQ(value.__nCastTo(KSTYPE_DSTRW, nullptr, 1), 150);
  EXPECT_EQ(value.wGetType(), KSTYPE_BIN | KSTYPE_FLAG_HOST);
  EXPECT_EQ(Refs(value), 1);

  int32_t raw = 0;
  // The static form takes a wide text and writes the number into the caller's own storage, so no
  // value object is involved.
  EXPECT_EQ(CAny::__s_nCastTo(&raw, L"123", KSTYPE_I4, nullptr), ANY_OK);
  EXPECT_EQ(raw, 123);
}

TEST_F(AnyTest, TextAccessConvertsOnlyWhatIsNotText) {
  BindConversion();
  CAny value;
  value.SetUI1(200);
  const wchar_t* wide = nullptr;
  EXPECT_EQ(value.__nCastToString(&wide, nullptr), ANY_OK);
  EXPECT_STREQ(wide, L"200");
  // Text access converts the value itself: the UI1 200 is now a DSTRW, and the caller has lost the
  // number's original type.
  EXPECT_EQ(value.wGetType(), KSTYPE_DSTRW);
  EXPECT_EQ(anytest::Log().calls, 1);
  // A null output is allowed and just ensures that the value is text. It is text already, so the
  // host is not called a second time. The cast picks the wide overload, since a bare nullptr would
  // fit both.
  EXPECT_EQ(value.__nCastToString(static_cast<const wchar_t**>(nullptr), nullptr), ANY_OK);
  EXPECT_EQ(anytest::Log().calls, 1);
  const char* ansi = nullptr;
  value.SetDATEA("20240131");
  EXPECT_EQ(value.__nCastToString(&ansi, nullptr), ANY_OK);
  EXPECT_STREQ(ansi, "20240131");
}

TEST_F(AnyTest, FillStringSharesCopiesOrConverts) {
  BindConversion();
  CXYString<wchar_t> out;
  CAny value;
  value.__SetType(KSTYPE_DSTRW_149, 0);
  value.m_clIntern.SetValue(L"shared", -1);
  EXPECT_EQ(value.__nFillString(&out, nullptr), ANY_OK);
  // An equal address means that the buffer is shared, although the value carries the code 149 and
  // not the plain one.
  EXPECT_EQ(out.pszGet(), value.m_clIntern.tGet<const wchar_t*>());

  value.SetTIMEW(L"1230");
  EXPECT_EQ(value.__nFillString(&out, nullptr), ANY_OK);
  EXPECT_STREQ(out.pszGet(), L"1230");
  // A time keeps its characters inside the value, so there is no buffer to share and the output
  // gets one of its own.
  EXPECT_EQ(out.nGetRef(), 1);

  value.SetI8(-5);
  EXPECT_EQ(value.__nFillString(&out, nullptr), ANY_OK);
  EXPECT_STREQ(out.pszGet(), L"-5");
  EXPECT_EQ(out.nGetRef(), 1);
  EXPECT_EQ(value.wGetType(), KSTYPE_I8) << "the value itself is not converted";

  value.SetBIN("x", 1);
  EXPECT_EQ(value.__nFillString(&out, nullptr), 150);
  // A host refusal leaves the output with the text of the previous call instead of emptying it.
  EXPECT_STREQ(out.pszGet(), L"-5");

  CXYString<char> ansi;
  value.__nSetString(L"caf\u00E9", 4, nullptr);
  EXPECT_EQ(value.__nFillString(&ansi, nullptr), ANY_OK);
  // The ANSI side shares too: __nSetString has stored an ANSI string, so this output needs no
  // conversion.
  EXPECT_EQ(ansi.pszGet(), value.m_clIntern.tGet<const char*>());
}

TEST_F(AnyTest, SetStringConvertsIntoTheRecordsCodePage) {
  CAny value;
  value.SetI4(1);
  value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  const STOCAW utf8{65001};
  EXPECT_EQ(value.__nSetString(L"\u00E9t\u00E9", 3, &utf8), ANY_OK);
  // The word is exactly DSTRA, so setting a string also clears the null flag that was set before.
  EXPECT_EQ(value.wGetType(), KSTYPE_DSTRA);
  // Each U+00E9 becomes the two bytes C3 A9, so three characters take five bytes. The stored size
  // cannot be derived from the length passed in.
  EXPECT_EQ(AnsiText(value), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(Refs(value), 1);
  const STOCAW latin{1252};
  // The length counts wide characters: 2 keeps the accented letter and the 't', which page 1252
  // stores in one byte each.
  EXPECT_EQ(value.__nSetString(L"\u00E9t\u00E9", 2, &latin), ANY_OK);
  EXPECT_EQ(AnsiText(value), "\xE9t");
}

// A character goes into the code page whole or the value is refused and
// left as it was: a character above U+FFFF (a surrogate pair where wide
// characters are UTF-16) is kept in UTF-8 and refused by a page without it,
// and a surrogate alone has no form in either; none becomes '?'.
TEST_F(AnyTest, SetStringKeepsEveryCharacterWholeOrRefuses) {
  const bool utf16 = sizeof(wchar_t) == 2;
  // Two surrogate units: one character where wide characters are UTF-16,
  // two lone surrogates where they are 32 bits.
  const wchar_t pair[] = {0xD83D, 0xDE00, 0};
  // A high surrogate followed by 'b' pairs with nothing, whether wide characters have 16 or 32
  // bits.
  const wchar_t lone[] = {L'a', 0xD83D, L'b', 0};
  struct Case {
    const char* what;
    std::wstring text;
    int length;  // -1: the whole text
    UINT codePage;
    // The row with a literal '?' expects success, so a question mark in the output cannot serve as
    // the sign of a failed conversion.
    const char* bytes;  // null: refused
  } const cases[] = {
      {"above U+FFFF in UTF-8", L"a\U0001F600!", -1, 65001, "a\xF0\x9F\x98\x80!"},
      {"its own length", L"\U0001F600", static_cast<int>(std::wstring(L"\U0001F600").size()), 65001,
       "\xF0\x9F\x98\x80"},
      {"the last plane", L"\U0010FFFD", -1, 65001, "\xF4\x8F\xBF\xBD"},
      {"two surrogate units in UTF-8", pair, -1, 65001, utf16 ? "\xF0\x9F\x98\x80" : nullptr},
      {"a surrogate alone in UTF-8", lone, -1, 65001, nullptr},
      {"above U+FFFF in 1252", L"a\U0001F600b", -1, 1252, nullptr},
      {"a letter 1252 lacks", L"\u03A9mega", -1, 1252, nullptr},
      {"a letter 1252 has", L"\u00E9t\u00E9", -1, 1252, "\xE9t\xE9"},
      {"a literal question mark", L"?", -1, 1252, "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAny value;
    // The integer lets a refusal show that the type was not switched before the conversion had
    // succeeded.
    value.SetI4(1);
    const STOCAW page{c.codePage};
    const int result = value.__nSetString(c.text.c_str(), c.length, &page);
    if (c.bytes == nullptr) {
      EXPECT_EQ(result, STRMEM_ERR_CONVERSION);
      EXPECT_EQ(value.wGetType(), KSTYPE_I4) << "the value is left as it was";
    } else {
      EXPECT_EQ(result, ANY_OK);
      EXPECT_EQ(value.wGetType(), KSTYPE_DSTRA);
      EXPECT_EQ(AnsiText(value), c.bytes);
    }
  }
  // Where wide characters are UTF-16, a length that ends inside a pair
  // leaves half a character: refused.
  if (utf16) {
    CAny value;
    const STOCAW page{65001};
    // The two units are the 'a' and the first half of the pair, so the cut text ends in a lone
    // surrogate.
    EXPECT_EQ(value.__nSetString(L"a\U0001F600", 2, &page), STRMEM_ERR_CONVERSION);
  }
}

TEST_F(AnyTest, TransferTakesOverARawRepresentation) {
  CAny value;
  value.__SetType(KSTYPE_DSTRW, 0);
  value.m_clIntern.SetValue(L"old", -1);
  value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  // The host hands over a string it counted for us.
  alignas(8) BYTE raw[ANY_VALUE_SIZE] = {};
  // The string is built in the raw bytes and its destructor is not run there, because the value
  // takes over its reference. Destroying it as well would release the buffer twice.
  auto* text = new (raw) CXYString<wchar_t>(L"new");
  value.__TransfertValeurInterne(KSTYPE_DSTRW, raw);
  EXPECT_EQ(WideText(value), L"new");
  // A count of 1 shows that the reference was taken over and not added to.
  EXPECT_EQ(Refs(value), 1);
  (void)text;  // owned by the value now
  int32_t number = 41;
  // The bytes are overwritten without a release since the value owns the string now. Clearing them
  // all also leaves zeros behind the four bytes of the integer.
  std::memset(raw, 0, sizeof raw);
  std::memcpy(raw, &number, sizeof number);
  value.__TransfertValeurInterne(KSTYPE_I4, raw);
  EXPECT_EQ(value.wGetType(), KSTYPE_I4);
  EXPECT_EQ(value.m_clIntern.tGet<int32_t>(), 41);
  // The value is still alive here, so turning it into an integer must itself have released "new",
  // just as the first transfer released "old".
  EXPECT_EQ(LiveBlocks(), 0);
}

// ---- Setters ------------------------------------------------------------------

TEST_F(AnyTest, TypedSettersClearBothFlags) {
  CAny value;
  // Gives the value the wanted type and then sets both flags, so the setter under test has to
  // clear them even when the type does not change.
  auto flagged = [&value](uint16_t type) {
    value.__SetType(type, 0);
    value.m_clIntern.m_wType |= KSTYPE_FLAGS;
  };
  flagged(KSTYPE_CY);
  CMoney amount{};
  pstInt32VersMonetaire(&amount, -3);
  value.SetCY(amount);
  EXPECT_EQ(value.wGetType(), KSTYPE_CY);
  EXPECT_FALSE(value.m_clIntern.bIsPositive());

  flagged(KSTYPE_DATEW);
  value.SetDATEW(L"2024013199");
  EXPECT_EQ(value.wGetType(), KSTYPE_DATEW);
  // Ten digits were given and the date keeps eight. The time below likewise keeps nine of its ten.
  EXPECT_EQ(WideText(value), L"20240131");
  value.SetTIMEA("1234567891");
  EXPECT_EQ(AnsiText(value), "123456789");

  CDateTime when{};
  when.m_wAnnee = 2024;
  when.m_byMois = 2;
  when.m_byJour = 29;
  when.m_nMilliJour = 5;
  flagged(KSTYPE_DATETIME);
  value.SetDATETIME(when);
  EXPECT_EQ(value.wGetType(), KSTYPE_DATETIME);
  EXPECT_EQ(std::memcmp(value.m_clIntern.m_abyValue, &when, 8), 0);
  CDureeBase duration{-7};
  value.SetDUREE(&duration);
  EXPECT_EQ(value.m_clIntern.tGet<int64_t>(), -7);

  value.SetBIN("\x01\x02\x03", 3);
  EXPECT_EQ(value.wGetType(), KSTYPE_BIN);
  size_t size = 0;
  value.m_clIntern.nGetDataSize(&size);
  EXPECT_EQ(size, 3u);

  value.SetI4(0);
  value.m_clIntern.m_wType |= KSTYPE_FLAGS;
  const int32_t bytes = 0x01020304;
  // Writes raw bytes into the present type: the code stays I4 and the flags are cleared, so the
  // type must be set before this call.
  value.SetValueByte(&bytes, 4);
  EXPECT_EQ(value.wGetType(), KSTYPE_I4);
  EXPECT_EQ(value.m_clIntern.tGet<int32_t>(), bytes);
}

// ---- Decimals and host objects -----------------------------------------------

TEST_F(AnyTest, DecimalObjectsComeFromAndGoBackToTheFactory) {
  {
    // The scope ends this value before the factory is bound, so an object the factory never made
    // cannot be handed back to it.
    CAny unbound;
    unbound.__SetType(KSTYPE_DECIMAL, 0);
    EXPECT_EQ(CAny_KSDECIMAL::pDecimal(&unbound.m_clIntern), nullptr);
    BYTE packed[18];
    EXPECT_EQ(unbound.m_clIntern.nFillDataBuffer(packed), ANY_ERR_NOT_BOUND);
  }
  BindFactory();
  {
    CAny value;
    value.__SetType(KSTYPE_DECIMAL, 0);
    EXPECT_EQ(factory_.live, 1);
    const int64_t minusTwo = -2;
    value.SetValueByte(&minusTwo, 8);
    EXPECT_FALSE(value.m_clIntern.bIsPositive());
    CAny copy(value);
    // A decimal is duplicated on copying and not shared, so every copy costs a factory object,
    // unlike the string types.
    EXPECT_EQ(factory_.live, 2);
    EXPECT_NE(CAny_KSDECIMAL::pDecimal(&copy.m_clIntern), CAny_KSDECIMAL::pDecimal(&value.m_clIntern));
    BYTE packed[18];
    EXPECT_EQ(copy.m_clIntern.nFillDataBuffer(packed), ANY_OK);
    EXPECT_EQ(std::memcmp(packed, &minusTwo, 8), 0);
    // Starting non-null shows that the refusal also clears the address, since a decimal gives no
    // direct access to its data.
    const void* address = &packed;
    EXPECT_EQ(copy.m_clIntern.nGetDataAdr(&address), ANY_ERR_NOT_AVAILABLE);
    EXPECT_EQ(address, nullptr);

    factory_.throwOnCreate = true;
    CAny failed;
    failed.SetI4(1);
    EXPECT_THROW(failed.__SetType(KSTYPE_DECIMAL, 0), std::runtime_error);
    // When the factory throws, the value ends up with the base behaviour and word 0. The old
    // integer is lost, but its destructor meets no half-made decimal.
    EXPECT_EQ(failed.m_clIntern.pGetVTable(), AnyVTable<CAny_Intern>::p());
    EXPECT_EQ(failed.wGetType(), 0);
  }
  // The count returns to zero once the value and its copy have given their objects back, and the
  // failed switch has added none.
  EXPECT_EQ(factory_.live, 0);
}

TEST_F(AnyTest, HostObjectsAreReferencedByEachHolder) {
  anytest::FakeObjet object;
  int marker = 0;
  object.processing = &marker;
  {
    CAny value;
    value.__SetType(KSTYPE_OBJET_TRAITEMENT, 0);
    value.m_clIntern.SetValue(&object);
    value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    EXPECT_EQ(object.refs, 1);
    EXPECT_EQ(value.piGetTraitement(), nullptr) << "the word must be exactly 141";
    // Assigning the bare code drops the null flag, which lets the same object be handed out.
    value.m_clIntern.m_wType = KSTYPE_OBJET_TRAITEMENT;
    EXPECT_EQ(value.piGetTraitement(), &marker);
    value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    CAny copy(value);
    EXPECT_EQ(copy.wGetType(), KSTYPE_OBJET_TRAITEMENT) << "copies keep the code and carry no flag";
    EXPECT_EQ(object.refs, 2);
    // Storing null releases the copy's reference at once, without waiting for the copy to be
    // destroyed.
    copy.m_clIntern.SetValue(nullptr);
    EXPECT_EQ(object.refs, 1);
  }
  EXPECT_EQ(object.refs, 0);

  anytest::FakeTabValAny array;
  anytest::FakeMemo memo;
  // The test keeps a reference of its own, so the count ends at 1 and not at zero when the values
  // are gone.
  memo.AddRef();
  {
    CAny values;
    values.__SetType(KSTYPE_TABVALANY, 0);
    values.m_clIntern.SetValue(&array);
    CAny image;
    image.__SetType(KSTYPE_MEMOIMG, 0);
    image.m_clIntern.SetValue(&memo);
    image.m_clIntern.m_wType |= KSTYPE_FLAG_HOST;
    CAny copies[2] = {values, image};
    EXPECT_EQ(array.refs, 2);
    // The three references are the test's own, the one of image and the one of its copy. The array
    // has two, as the test took none.
    EXPECT_EQ(memo.nGetRefCount(), 3);
    // Unlike the host object above, an image keeps its flag when it is copied.
    EXPECT_EQ(copies[1].wGetType(), KSTYPE_MEMOIMG | KSTYPE_FLAG_HOST);
    void* held = nullptr;
    EXPECT_EQ(copies[0].m_clIntern.nFillBuffer(&held), ANY_OK);
    // The fill yields the interface pointer. The cast matters because a base part can have another
    // address than the whole object.
    EXPECT_EQ(held, static_cast<IKSTabValAny*>(&array));
  }
  EXPECT_EQ(array.refs, 0);
  EXPECT_EQ(memo.nGetRefCount(), 1);
}

}  // namespace

namespace {

TEST(DateTimeFromStringTest, DateTextThenOptionalTime) {
  struct Case {
    const wchar_t* text;
    // The year is in the upper 16 bits, then a byte each for month and day: 0x07E8 is 2024, 0x01
    // is January and 0x1F is 31.
    uint32_t dateWord;
    // For "12304512" after the date, 12 h, 30 min and 45 s make 45045000, and the two-digit
    // fraction 12 counts as hundredths, so 120 is added. Three digits, as in 999, are milliseconds
    // as they stand.
    int32_t milliseconds;
  } cases[] = {
      {L"20240131", 0x07E8011F, 0},
      {L"2024013112304512", 0x07E8011F, 45045120},
      {L"19991231235959999", 0x07CF0C1F, 86399999},
      {L"202401", 0x07E80100, 0},
      {L"2024", 0x07E80000, 0},
      {L"", 0, 0},
      {nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    CDateTimeBase value{};
    // The leftover 77 has to disappear even when the text has no time or is null, so parsing
    // resets the time in each case.
    value.m_nMilliJour = 77;
    value.FromString(c.text);
    // Missing parts stay zero instead of becoming 1: "202401" gives 0x07E80100, with day 0.
    EXPECT_EQ(value.dwGetDateWord(), c.dateWord) << (c.text ? c.text : L"null");
    EXPECT_EQ(value.m_nMilliJour, c.milliseconds) << (c.text ? c.text : L"null");
    // The null row ends here because wcslen below cannot take a null pointer.
    if (c.text == nullptr) continue;
    // Copying unit by unit into char is enough, as the texts hold nothing but digits. The narrow
    // overload must then give the same result.
    const std::string narrow(c.text, c.text + std::wcslen(c.text));
    CDateTimeBase fromNarrow{};
    fromNarrow.FromString(narrow.c_str());
    EXPECT_EQ(fromNarrow.dwGetDateWord(), c.dateWord);
    EXPECT_EQ(fromNarrow.m_nMilliJour, c.milliseconds);
  }
}

}  // namespace
