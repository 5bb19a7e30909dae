// The value operators over CAny, computed by the stand-in host's value
// library: NULL rules, negated forms, unbound operators, and comparisons and
// arithmetic across type pairs.
#include <gtest/gtest.h>

#include <ovhost/HostValues.h>

#include "hostvalues/AnyCalcFixture.h"
#include "hostvalues/monetaire.h"
#include "support/AsciiText.h"

namespace {

using IntegerForm = int (*)(const CAny&, const CAny&, int*, unsigned);
using ValueForm = int (*)(const CAny&, const CAny&, CAny&, unsigned);
using ArithmeticForm = ValueForm;

// The value form of nCompare takes no flags argument, unlike the other value forms. This wrapper
// accepts one and drops it, so that nCompare fits the ValueForm column of the table.
int CompareValue(const CAny& a, const CAny& b, CAny& result, unsigned) { return nCompare(a, b, result); }

// Every comparison and logic operator with two operands, in both forms.
const struct {
  const char* name;
  // Each operator name is an overloaded function. The types of these two members select the
  // overload, so the same &nEgalite means the int* form in one column and the CAny& form in the
  // other.
  IntegerForm integerForm;
  ValueForm valueForm;
} kForms[] = {
    {"nCompare", &nCompare, &CompareValue},
    {"nEgalite", &nEgalite, &nEgalite},
    {"nDifferent", &nDifferent, &nDifferent},
    {"nSuperieur", &nSuperieur, &nSuperieur},
    {"nInferieur", &nInferieur, &nInferieur},
    {"nSupEgal", &nSupEgal, &nSupEgal},
    {"nInfEgal", &nInfEgal, &nInfEgal},
    {"nPresqueEgal", &nPresqueEgal, &nPresqueEgal},
    {"nSoupleEgal", &nSoupleEgal, &nSoupleEgal},
    {"nCommencePar", &nCommencePar, &nCommencePar},
    {"nCommenceParSouple", &nCommenceParSouple, &nCommenceParSouple},
    {"nCommenceParTresSouple", &nCommenceParTresSouple, &nCommenceParTresSouple},
    {"nContient", &nContient, &nContient},
    {"nContientSouple", &nContientSouple, &nContientSouple},
    {"nContientTresSouple", &nContientTresSouple, &nContientTresSouple},
    {"nTerminePar", &nTerminePar, &nTerminePar},
    {"nTermineParSouple", &nTermineParSouple, &nTermineParSouple},
    {"nTermineParTresSouple", &nTermineParTresSouple, &nTermineParTresSouple},
    {"nAnd", &nAnd, &nAnd},
    {"nOr", &nOr, &nOr},
};

// Arithmetic has only a value form, because its result can have any of several types. This table
// serves the test of unbound operators; ArithmeticAcrossTypePairs has its own array, indexed by
// operation.
const struct {
  const char* name;
  ArithmeticForm form;
} kArithmeticForms[] = {
    {"nAjoute", &nAjoute},     {"nAjouteEx", &nAjouteEx}, {"nSoustrait", &nSoustrait},
    {"nMultiplie", &nMultiplie}, {"nDivise", &nDivise},   {"nModulo", &nModulo},
};

// ---- NULL rules ---------------------------------------------------------------

TEST_F(AnyCalcTest, ANullOperandLeavesTheIntegerResult) {
  // The null operand keeps its type I4 and its content 1 and gains only the flag. The refusals
  // below are therefore due to the flag, not to an empty or unsuitable value.
  CAny value, null;
  value.SetI4(1);
  null.SetI4(1);
  MakeNull(null);
  for (const auto& op : kForms) {
    for (bool nullFirst : {true, false}) {
      // The operators answer -1, 0 or 1, so a remaining 42 shows that nothing was written. A
      // caller that ignores ANY_ERR_NULL would go on with its old value.
      int result = 42;
      EXPECT_EQ(op.integerForm(nullFirst ? null : value, nullFirst ? value : null, &result, 0), ANY_ERR_NULL) << op.name;
      EXPECT_EQ(result, 42) << op.name;
    }
  }
  // nNot has a single operand and does not fit the table, so it is checked on its own, here and in
  // the tests below.
  int result = 42;
  EXPECT_EQ(nNot(null, &result, 0), ANY_ERR_NULL);
  EXPECT_EQ(result, 42);
}

TEST_F(AnyCalcTest, ANullOperandLeavesTheValueResult) {
  CAny value, null;
  value.SetI4(1);
  null.SetI4(1);
  MakeNull(null);
  for (const auto& op : kForms) {
    for (bool nullFirst : {true, false}) {
      CAny result;
      // The result starts as a text, a type that none of these operators produces, so a write
      // would show in the type as well as in the content.
      Text(result, L"kept");
      EXPECT_EQ(op.valueForm(nullFirst ? null : value, nullFirst ? value : null, result, 0), ANY_ERR_NULL) << op.name;
      EXPECT_EQ(result.wGetType(), KSTYPE_DSTRW) << op.name;
      EXPECT_EQ(TextOf(result), L"kept") << op.name;
    }
  }
  CAny result;
  result.SetI4(7);
  EXPECT_EQ(nNot(null, result, 0), ANY_ERR_NULL);
  EXPECT_EQ(result.wGetType(), KSTYPE_I4);
}

// Unlike comparisons, arithmetic does not stop at a null operand. It computes with the content
// behind the flag, 2 + 3 = 5, returns ANY_OK and sets the flag on the result. Callers have to test
// the flag, since the status does not reveal the null.
TEST_F(AnyCalcTest, ArithmeticComputesAndMarksTheResultNull) {
  CAny a, b, result;
  a.SetI4(2);
  MakeNull(a);
  b.SetI4(3);
  EXPECT_EQ(nAjoute(a, b, result, 0), ANY_OK);
  EXPECT_EQ(result.wGetType(), KSTYPE_I4 | KSTYPE_FLAG_NULL);
  EXPECT_EQ(result.m_clIntern.tGet<int32_t>(), 5);

  CAny negated;
  EXPECT_EQ(nNegatif(a, negated, 0), ANY_OK);
  EXPECT_EQ(negated.wGetType(), KSTYPE_I4 | KSTYPE_FLAG_NULL);
  EXPECT_EQ(negated.m_clIntern.tGet<int32_t>(), -2);

  CAny target;
  target.SetI4(10);
  // The target was not null, but the null step passes its flag on: 10 + 2 gives 12, marked null.
  EXPECT_EQ(nIncrementeNumerique(target, a), ANY_OK);
  EXPECT_EQ(target.wGetType(), KSTYPE_I4 | KSTYPE_FLAG_NULL);
  EXPECT_EQ(target.m_clIntern.tGet<int32_t>(), 12);
}

// ---- Forms --------------------------------------------------------------------

TEST_F(AnyCalcTest, NegatedFormsWriteTheOppositeOfTheHostsAnswer) {
  CAny one, two;
  one.SetI4(1);
  two.SetI4(2);
  // The names the library binds include equality, greater and less, but no separate functions for
  // these three operators, which negate one of those answers. For nSupEgal 1 1, "less" answers 0
  // and the negation gives 1, which is why the equal pairs are in the table.
  const struct {
    const char* name;
    IntegerForm form;
    const CAny& a;
    const CAny& b;
    int expected;
  } cases[] = {
      {"nDifferent 1 2", &nDifferent, one, two, 1}, {"nDifferent 1 1", &nDifferent, one, one, 0},
      {"nSupEgal 1 2", &nSupEgal, one, two, 0},     {"nSupEgal 2 1", &nSupEgal, two, one, 1},
      {"nSupEgal 1 1", &nSupEgal, one, one, 1},     {"nInfEgal 1 2", &nInfEgal, one, two, 1},
      {"nInfEgal 2 1", &nInfEgal, two, one, 0},     {"nInfEgal 1 1", &nInfEgal, one, one, 1},
  };
  for (const auto& c : cases) {
    // Neither 0 nor 1, so a form that wrote nothing could not pass by chance.
    int result = -5;
    EXPECT_EQ(c.form(c.a, c.b, &result, 0), ANY_OK) << c.name;
    EXPECT_EQ(result, c.expected) << c.name;
  }
  // The negation is written whatever the host answers: on an error the host
  // wrote nothing, so the zeroed answer becomes 1.
  CAny binary;
  Bin(binary, "xy");
  int result = -5;
  EXPECT_EQ(nDifferent(binary, one, &result, 0), ovhost::kValueErrorIncompatibleTypes);
  EXPECT_EQ(result, 1);
}

TEST_F(AnyCalcTest, ValueFormsGiveABooleanOrTheOrderAsAnInteger) {
  CAny one, two, result;
  one.SetI4(1);
  two.SetI4(2);
  // The result holds a text beforehand, so the value form has to replace both the type and the
  // content of what it is given.
  Text(result, L"replaced");
  EXPECT_EQ(nInferieur(one, two, result, 0), ANY_OK);
  EXPECT_EQ(result.wGetType(), KSTYPE_BOOL);
  EXPECT_EQ(result.m_clIntern.tGet<int32_t>(), 1);
  // The order needs three answers, so it is stored as an I4 and not as a boolean: 2 against 1
  // gives 1.
  EXPECT_EQ(nCompare(two, one, result), ANY_OK);
  EXPECT_EQ(result.wGetType(), KSTYPE_I4);
  EXPECT_EQ(result.m_clIntern.tGet<int32_t>(), 1);
  EXPECT_EQ(nNot(one, result, 0), ANY_OK);
  EXPECT_EQ(result.wGetType(), KSTYPE_BOOL);
  EXPECT_EQ(result.m_clIntern.tGet<int32_t>(), 0);
  // On the host's error the answer is still written (0), and the error returned.
  CAny binary;
  Bin(binary, "xy");
  EXPECT_EQ(nEgalite(binary, one, result, 0), ovhost::kValueErrorIncompatibleTypes);
  EXPECT_EQ(result.wGetType(), KSTYPE_BOOL);
  EXPECT_EQ(result.m_clIntern.tGet<int32_t>(), 0);
}

TEST_F(AnyCalcTest, UnboundOperatorsAnswerTheirCodeAndWriteNothing) {
  // A chained assignment hands on a typed null pointer, so only pointers of compatible types can
  // share a chain. gpfnCompareEx and the five gpfnGetType pointers stay bound. Nothing is restored
  // at the end, because the fixture's SetUp binds the library again before each test.
  gpfnComparaisonEx = gpfnEgaliteEx = gpfnSuperieurEx = gpfnInferieurEx = gpfnPresqueEgalEx = nullptr;
  gpfnSoupleEgalEx = gpfnCommenceParEx = gpfnCommenceParSoupleEx = gpfnCommenceParTresSoupleEx = nullptr;
  gpfnContientEx = gpfnContientSoupleEx = gpfnContientTresSoupleEx = gpfnTermineParEx = nullptr;
  gpfnTermineParSoupleEx = gpfnTermineParTresSoupleEx = gpfnETLogiqueEx = gpfnOULogiqueEx = nullptr;
  gpfnNONLogiqueEx = nullptr;
  gpfnNegationEx = nullptr;
  gpfnAdditionEx = gpfnSoustractionEx = gpfnMultiplicationEx = gpfnDivisionEx = gpfnModuloEx = nullptr;
  CAny a, b;
  a.SetI4(1);
  b.SetI4(2);
  for (const auto& op : kForms) {
    int result = 42;
    EXPECT_EQ(op.integerForm(a, b, &result, 0), ANY_ERR_NOT_BOUND) << op.name;
    // This also covers the negated forms. With no function bound they return before the negation,
    // whereas after an error from the host they do write 1.
    EXPECT_EQ(result, 42) << op.name;
    CAny value;
    EXPECT_EQ(op.valueForm(a, b, value, 0), ANY_ERR_NOT_BOUND) << op.name;
    // A new CAny has the type KSTYPE_VIDE, so any written answer would change it.
    EXPECT_EQ(value.wGetType(), KSTYPE_VIDE) << op.name;
  }
  for (const auto& op : kArithmeticForms) {
    CAny result;
    EXPECT_EQ(op.form(a, b, result, 0), ANY_ERR_NOT_BOUND) << op.name;
    EXPECT_EQ(result.wGetType(), KSTYPE_VIDE) << op.name;
  }
  int answer = 42;
  CAny result;
  EXPECT_EQ(nNot(a, &answer, 0), ANY_ERR_NOT_BOUND);
  EXPECT_EQ(nNot(a, result, 0), ANY_ERR_NOT_BOUND);
  EXPECT_EQ(nNegatif(a, result, 0), ANY_ERR_NOT_BOUND);
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(result.wGetType(), KSTYPE_VIDE);
  // The in-place forms have no separate result; their first operand is the target, so it is the
  // value to look at afterwards.
  EXPECT_EQ(nIncrementeNumerique(a, b), ANY_ERR_NOT_BOUND);
  EXPECT_EQ(nDecrementeNumerique(a, b), ANY_ERR_NOT_BOUND);
  EXPECT_EQ(a.m_clIntern.tGet<int32_t>(), 1);
}

// ---- Comparisons across type pairs ---------------------------------------------

TEST_F(AnyCalcTest, ComparisonsAcrossTypePairs) {
  // Incompatible means that the two types have no common ground, such as a date and a time. Not
  // readable means that the types may be compared but the content does not allow it: the text "10"
  // compares with the integer 9, the text "abc" does not.
  constexpr int kIncompatible = ovhost::kValueErrorIncompatibleTypes;
  constexpr int kNotReadable = ovhost::kValueErrorNotReadable;
  // The pairs are chosen so that a careless common type gives a wrong order. -1 and
  // 18446744073709551615 have the same 64 bits but must not be equal. 0.3 and 0.3 plus a one in
  // the 38th decimal would be equal as doubles. The text "10" against the integer 9 gives 1 only
  // if compared as numbers, as character order would put "10" first.
  const struct {
    // Types that overlap in part are compared on the shared part: a date equals a date and time on
    // the same day, and a time equals one at the same hour. In texts and binaries the first
    // difference decides before the length, so "b" is above "abc", while "ab" is below "abc"
    // because it is a prefix.
    ValueMaker a, b;
    int status;  // the host's status
    int order;   // nCompare's answer when the status is 0
  } cases[] = {
      {{KSTYPE_I4, L"5"}, {KSTYPE_R8, L"5.0"}, 0, 0},
      {{KSTYPE_I1, L"-1"}, {KSTYPE_UI8, L"18446744073709551615"}, 0, -1},
      {{KSTYPE_I8, L"-9223372036854775808"}, {KSTYPE_I2, L"-32768"}, 0, -1},
      {{KSTYPE_CY, L"1.5"}, {KSTYPE_DECIMAL, L"1.50"}, 0, 0},
      {{KSTYPE_DECIMAL, L"0.30000000000000000000000000000000000001"}, {KSTYPE_DECIMAL, L"0.3"}, 0, 1},
      {{KSTYPE_DECIMAL, L"-2.5"}, {KSTYPE_R4, L"-2.5"}, 0, 0},
      {{KSTYPE_UI2, L"65535"}, {KSTYPE_CY, L"65535.000001"}, 0, -1},
      {{KSTYPE_BOOL, L"1"}, {KSTYPE_I4, L"1"}, 0, 0},
      {{KSTYPE_BOOL, L"0"}, {KSTYPE_BOOL, L"1"}, 0, -1},
      {{KSTYPE_DSTRW, L"10"}, {KSTYPE_I4, L"9"}, 0, 1},
      {{KSTYPE_DSTRW, L"abc"}, {KSTYPE_I4, L"9"}, kNotReadable, 0},
      {{KSTYPE_DSTRA, L"abc"}, {KSTYPE_DSTRW, L"abd"}, 0, -1},
      {{KSTYPE_DSTRA, L"abc"}, {KSTYPE_DSTRW, L"abc"}, 0, 0},
      {{KSTYPE_DSTRW, L"ab"}, {KSTYPE_PSTRW, L"abc"}, 0, -1},
      {{KSTYPE_DSTRW, L"b"}, {KSTYPE_PSTRA, L"abc"}, 0, 1},
      // Characters in code-point order: the search filler above every one.
      {{KSTYPE_DSTRW, L"a\xFFFFFFFF"}, {KSTYPE_DSTRW, L"a\U0010FFFF"}, 0, 1},
      {{KSTYPE_DSTRW, L"\U0010FFFF"}, {KSTYPE_PSTRW, L"\uFFFF"}, 0, 1},
      {{KSTYPE_CARW, L"x"}, {KSTYPE_CARA, L"x"}, 0, 0},
      {{KSTYPE_BIN, L"ab"}, {KSTYPE_BIN, L"abc"}, 0, -1},
      {{KSTYPE_BIN, L"b"}, {KSTYPE_BIN, L"abc"}, 0, 1},
      {{KSTYPE_BIN, L"abc"}, {KSTYPE_DSTRW, L"abc"}, 0, 0},
      {{KSTYPE_BIN, L"abc"}, {KSTYPE_I4, L"1"}, kIncompatible, 0},
      {{KSTYPE_DATEW, L"20240305"}, {KSTYPE_DATETIME, L"20240305120000000"}, 0, 0},
      {{KSTYPE_DATEW, L"20240305"}, {KSTYPE_DATEA, L"20240306"}, 0, -1},
      {{KSTYPE_DATEW, L"20240305"}, {KSTYPE_DSTRW, L"2024"}, 0, 0},
      {{KSTYPE_TIMEW, L"120000000"}, {KSTYPE_TIMEA, L"115959999"}, 0, 1},
      {{KSTYPE_TIMEW, L"120000000"}, {KSTYPE_DATETIME, L"20240305120000000"}, 0, 0},
      {{KSTYPE_DATEW, L"20240305"}, {KSTYPE_TIMEW, L"120000000"}, kIncompatible, 0},
      {{KSTYPE_DATETIME, L"20240305120000000"}, {KSTYPE_DATETIME, L"20240305120000001"}, 0, -1},
      {{KSTYPE_DATETIME, L"20240305"}, {KSTYPE_DATETIME, L"19991231235959999"}, 0, 1},
      {{KSTYPE_DUREE, L"0000000010000"}, {KSTYPE_DUREE, L"-0000000010000"}, 0, 1},
      {{KSTYPE_DUREE, L"0000000001000"}, {KSTYPE_I4, L"1000"}, 0, 0},
      {{KSTYPE_DUREE, L"0000000001000"}, {KSTYPE_DATETIME, L"20240305"}, kIncompatible, 0},
      {{KSTYPE_DATETIME, L"20240305"}, {KSTYPE_I4, L"1"}, kIncompatible, 0},
  };
  for (const auto& c : cases) {
    CAny a, b;
    Make(a, c.a);
    Make(b, c.b);
    const std::string label = Label(c.a) + " vs " + Label(c.b);
    // 99 is outside the possible orders -1, 0 and 1, so an answer that was never written fails the
    // check.
    int order = 99;
    EXPECT_EQ(nCompare(a, b, &order, 0), c.status) << label;
    // For refused pairs only the status is defined here; the order in the table is a filler.
    if (c.status != 0) continue;
    EXPECT_EQ(order, c.order) << label;
    int reverse = 99, equal = 99, greater = 99, less = 99;
    EXPECT_EQ(nCompare(b, a, &reverse, 0), 0) << label;
    // Swapping the operands must negate the order, which also runs each type pair through the host
    // in the other direction without a second row in the table.
    EXPECT_EQ(reverse, -c.order) << label;
    // The three separate operators must agree with the order, so exactly one of them answers 1.
    // For the order 1, greater gives 1 while equal and less give 0.
    EXPECT_EQ(nEgalite(a, b, &equal, 0), 0) << label;
    EXPECT_EQ(equal, c.order == 0 ? 1 : 0) << label;
    EXPECT_EQ(nSuperieur(a, b, &greater, 0), 0) << label;
    EXPECT_EQ(greater, c.order > 0 ? 1 : 0) << label;
    EXPECT_EQ(nInferieur(a, b, &less, 0), 0) << label;
    EXPECT_EQ(less, c.order < 0 ? 1 : 0) << label;
  }
}

TEST_F(AnyCalcTest, TextLevelsAndPositions) {
  const struct {
    const char* name;
    IntegerForm form;
    const wchar_t* a;
    const wchar_t* b;
    int expected;
  } cases[] = {
      {"nEgalite", &nEgalite, L"  \u00C9lan ", L"\u00E9lan", 0},
      {"nSoupleEgal", &nSoupleEgal, L"  \u00C9lan ", L"\u00E9lan", 1},
      {"nSoupleEgal", &nSoupleEgal, L"\u00C9lan", L"elan", 0},
      {"nPresqueEgal", &nPresqueEgal, L"abc  ", L"abc", 1},
      {"nPresqueEgal", &nPresqueEgal, L"ABC", L"abc", 0},
      {"nCommencePar", &nCommencePar, L"L'\u00C9t\u00E9-2024", L"L'\u00C9", 1},
      {"nCommencePar", &nCommencePar, L"L'\u00C9t\u00E9-2024", L"l'\u00E9", 0},
      {"nCommenceParSouple", &nCommenceParSouple, L"L'\u00C9t\u00E9-2024", L"l'\u00E9", 1},
      {"nCommenceParTresSouple", &nCommenceParTresSouple, L"L'\u00C9t\u00E9-2024", L"lete", 1},
      {"nContient", &nContient, L"database driver", L"base", 1},
      {"nContient", &nContient, L"database driver", L"BASE", 0},
      {"nContientSouple", &nContientSouple, L"database driver", L"BASE", 1},
      {"nContientTresSouple", &nContientTresSouple, L"data-base driver", L"aba", 1},
      {"nTerminePar", &nTerminePar, L"file.TXT", L".TXT", 1},
      {"nTerminePar", &nTerminePar, L"file.TXT", L".txt", 0},
      {"nTermineParSouple", &nTermineParSouple, L"file.TXT", L".txt", 1},
      {"nTermineParTresSouple", &nTermineParTresSouple, L"file.TXT", L"E-txt", 1},
      {"nTerminePar", &nTerminePar, L"ab", L"abc", 0},
  };
  for (const auto& c : cases) {
    CAny a, b;
    Text(a, c.a);
    Text(b, c.b);
    int result = 99;
    // A text that does not match is an answer of 0 with status 0, not an error. This includes the
    // last case, where the suffix is longer than the text.
    EXPECT_EQ(c.form(a, b, &result, 0), 0) << c.name << " " << AsciiNarrow(c.a) << " / " << AsciiNarrow(c.b);
    EXPECT_EQ(result, c.expected) << c.name << " " << AsciiNarrow(c.a) << " / " << AsciiNarrow(c.b);
  }
  // Positions in numbers and binaries: their text, their bytes.
  CAny number, prefix, binary, bytes;
  number.SetI4(12345);
  Text(prefix, L"123");
  Bin(binary, std::string("\x01\x02\x03", 3));
  Bin(bytes, std::string("\x02\x03", 2));
  int result = 99;
  // The integer 12345 is taken as its text, which starts with "123". The binary below is compared
  // byte by byte, and 01 02 03 ends with 02 03.
  EXPECT_EQ(nCommencePar(number, prefix, &result, 0), 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(nTerminePar(binary, bytes, &result, 0), 0);
  EXPECT_EQ(result, 1);
}

TEST_F(AnyCalcTest, AlmostEqualRealsAndLogic) {
  CAny sum, third, a, b, result;
  a.SetR8(0.1);
  b.SetR8(0.2);
  // The sum is computed through the operator because 0.1 + 0.2 in double precision gives
  // 0.30000000000000004. nEgalite sees the difference from 0.3, and nPresqueEgal tolerates it.
  ASSERT_EQ(nAjoute(a, b, sum, 0), 0);
  third.SetR8(0.3);
  int answer = 99;
  EXPECT_EQ(nEgalite(sum, third, &answer, 0), 0);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(nPresqueEgal(sum, third, &answer, 0), 0);
  EXPECT_EQ(answer, 1);

  // Any number other than zero counts as true. 0.5 does too, so a real must not be cut to an
  // integer first. Texts are read as a boolean word, whatever the case and outer spaces, or as a
  // number, so "0" is false. The last column concerns the first operand only.
  const struct {
    ValueMaker a, b;
    int andAnswer, orAnswer, notA;
  } logic[] = {
      {{KSTYPE_BOOL, L"1"}, {KSTYPE_BOOL, L"0"}, 0, 1, 0},
      {{KSTYPE_I4, L"2"}, {KSTYPE_R8, L"0.5"}, 1, 1, 0},
      {{KSTYPE_DSTRW, L"true"}, {KSTYPE_DSTRW, L" FALSE "}, 0, 1, 0},
      {{KSTYPE_I4, L"0"}, {KSTYPE_DSTRW, L"0"}, 0, 0, 1},
  };
  for (const auto& c : logic) {
    CAny x, y;
    Make(x, c.a);
    Make(y, c.b);
    EXPECT_EQ(nAnd(x, y, &answer, 0), 0) << Label(c.a);
    EXPECT_EQ(answer, c.andAnswer) << Label(c.a);
    EXPECT_EQ(nOr(x, y, &answer, 0), 0) << Label(c.a);
    EXPECT_EQ(answer, c.orAnswer) << Label(c.a);
    EXPECT_EQ(nNot(x, &answer, 0), 0) << Label(c.a);
    EXPECT_EQ(answer, c.notA) << Label(c.a);
  }
  CAny text;
  Text(text, L"maybe");
  // A text that is neither a boolean word nor a number is reported as an error and does not count
  // as false.
  EXPECT_EQ(nNot(text, &answer, 0), ovhost::kValueErrorNotReadable);
}

// ---- Arithmetic across type pairs -----------------------------------------------

TEST_F(AnyCalcTest, ArithmeticAcrossTypePairs) {
  enum Op { kAdd, kSub, kMul, kDiv, kMod };
  // Indexed by Op, so the functions must stand in the order of the enumerators.
  const ArithmeticForm forms[] = {&nAjoute, &nSoustrait, &nMultiplie, &nDivise, &nModulo};
  constexpr int kIncompatible = ovhost::kValueErrorIncompatibleTypes;
  constexpr int kByZero = ovhost::kValueErrorDivisionByZero;
  // Integer results widen when they do not fit: 2147483647 + 1 becomes an I8, and
  // 9223372036854775807 * 4 becomes a decimal. Squaring the lowest I8 gives 2 to the power 126,
  // which a signed 128-bit integer still holds; squaring the highest UI8 comes close to 2 to the
  // power 128 and overflows. Dividing integers gives a real, 7 / 2 = 3.5, and a remainder takes
  // the sign of the dividend, -7 modulo 2 = -1.
  const struct {
    Op op;
    // The operand types choose the result type. A decimal with a currency or an integer stays a
    // decimal, but with an R8 it becomes an R8. A duration divided by a duration is a plain
    // number, and the difference of two dates is a duration. Adding two hours to 23:00 on 28
    // February 2024 leads to 01:00 on the 29th, as 2024 is a leap year.
    ValueMaker a, b;
    int status;
    uint16_t type;         // of the result
    // Durations are given here with 13 digits but come back with fewer leading zeros, so
    // 0000000001000 plus 0000000000500 reads 0000001500.
    const wchar_t* text;   // the result's text
  } cases[] = {
      {kAdd, {KSTYPE_I4, L"2"}, {KSTYPE_I4, L"3"}, 0, KSTYPE_I4, L"5"},
      {kAdd, {KSTYPE_I4, L"2147483647"}, {KSTYPE_I4, L"1"}, 0, KSTYPE_I8, L"2147483648"},
      {kSub, {KSTYPE_UI1, L"1"}, {KSTYPE_UI1, L"2"}, 0, KSTYPE_I8, L"-1"},
      {kAdd, {KSTYPE_UI2, L"1"}, {KSTYPE_I1, L"-2"}, 0, KSTYPE_I2, L"-1"},
      {kMul, {KSTYPE_I8, L"9223372036854775807"}, {KSTYPE_I4, L"4"}, 0, KSTYPE_DECIMAL, L"36893488147419103228"},
      {kMul, {KSTYPE_UI8, L"4294967296"}, {KSTYPE_UI4, L"4294967295"}, 0, KSTYPE_UI8, L"18446744069414584320"},
      // At the edges of the 128-bit integers the host counts in.
      {kMul, {KSTYPE_I8, L"-9223372036854775808"}, {KSTYPE_I8, L"-9223372036854775808"}, 0, KSTYPE_DECIMAL,
       L"85070591730234615865843651857942052864"},
      {kMul, {KSTYPE_UI8, L"18446744073709551615"}, {KSTYPE_UI8, L"18446744073709551615"},
       ovhost::kValueErrorOverflow, 0, nullptr},
      {kSub, {KSTYPE_I8, L"-9223372036854775808"}, {KSTYPE_UI8, L"18446744073709551615"}, 0, KSTYPE_DECIMAL,
       L"-27670116110564327423"},
      {kDiv, {KSTYPE_I4, L"7"}, {KSTYPE_I4, L"2"}, 0, KSTYPE_R8, L"3.5"},
      {kMod, {KSTYPE_I4, L"-7"}, {KSTYPE_I4, L"2"}, 0, KSTYPE_I4, L"-1"},
      {kDiv, {KSTYPE_I4, L"7"}, {KSTYPE_I4, L"0"}, kByZero, 0, nullptr},
      {kMod, {KSTYPE_I4, L"7"}, {KSTYPE_I4, L"0"}, kByZero, 0, nullptr},
      {kAdd, {KSTYPE_R4, L"1.5"}, {KSTYPE_R4, L"2.25"}, 0, KSTYPE_R4, L"3.75"},
      {kMul, {KSTYPE_R8, L"1.5"}, {KSTYPE_I4, L"3"}, 0, KSTYPE_R8, L"4.5"},
      {kMod, {KSTYPE_R8, L"7.5"}, {KSTYPE_I4, L"2"}, 0, KSTYPE_R8, L"1.5"},
      {kDiv, {KSTYPE_R8, L"1"}, {KSTYPE_R8, L"0"}, kByZero, 0, nullptr},
      {kMul, {KSTYPE_CY, L"1.5"}, {KSTYPE_I4, L"2"}, 0, KSTYPE_CY, L"3"},
      {kDiv, {KSTYPE_CY, L"10"}, {KSTYPE_CY, L"4"}, 0, KSTYPE_CY, L"2.5"},
      {kMod, {KSTYPE_CY, L"10.5"}, {KSTYPE_CY, L"4"}, 0, KSTYPE_CY, L"2.5"},
      {kDiv, {KSTYPE_CY, L"1"}, {KSTYPE_CY, L"0"}, kByZero, 0, nullptr},
      {kAdd, {KSTYPE_DECIMAL, L"0.1"}, {KSTYPE_DECIMAL, L"0.2"}, 0, KSTYPE_DECIMAL, L"0.3"},
      {kSub, {KSTYPE_DECIMAL, L"1"}, {KSTYPE_CY, L"0.000001"}, 0, KSTYPE_DECIMAL, L"0.999999"},
      {kDiv, {KSTYPE_DECIMAL, L"1"}, {KSTYPE_I4, L"4"}, 0, KSTYPE_DECIMAL, L"0.25"},
      {kDiv, {KSTYPE_DECIMAL, L"2"}, {KSTYPE_DECIMAL, L"3"}, 0, KSTYPE_DECIMAL,
       L"0.66666666666666666666666666666666666667"},
      {kMul, {KSTYPE_DECIMAL, L"99999999999999999999999999999999999999"}, {KSTYPE_I4, L"10"},
       ovhost::kValueErrorOverflow, 0, nullptr},
      {kMod, {KSTYPE_DECIMAL, L"-7.5"}, {KSTYPE_DECIMAL, L"2"}, 0, KSTYPE_DECIMAL, L"-1.5"},
      {kAdd, {KSTYPE_DECIMAL, L"1"}, {KSTYPE_R8, L"0.5"}, 0, KSTYPE_R8, L"1.5"},
      {kAdd, {KSTYPE_DUREE, L"0000000001000"}, {KSTYPE_DUREE, L"0000000000500"}, 0, KSTYPE_DUREE,
       L"0000001500"},
      {kMul, {KSTYPE_DUREE, L"0000000001000"}, {KSTYPE_I4, L"3"}, 0, KSTYPE_DUREE, L"0000003000"},
      {kDiv, {KSTYPE_DUREE, L"0000000003000"}, {KSTYPE_DUREE, L"0000000001000"}, 0, KSTYPE_R8, L"3"},
      {kAdd, {KSTYPE_DATETIME, L"20240228230000000"}, {KSTYPE_DUREE, L"0000020000000"}, 0, KSTYPE_DATETIME,
       L"20240229010000000"},
      {kSub, {KSTYPE_DATETIME, L"20240301"}, {KSTYPE_DATETIME, L"20240229"}, 0, KSTYPE_DUREE, L"1000000000"},
      {kAdd, {KSTYPE_BOOL, L"1"}, {KSTYPE_I4, L"1"}, kIncompatible, 0, nullptr},
      {kAdd, {KSTYPE_DSTRW, L"1"}, {KSTYPE_I4, L"1"}, kIncompatible, 0, nullptr},
      {kAdd, {KSTYPE_DATEW, L"20240305"}, {KSTYPE_I4, L"1"}, kIncompatible, 0, nullptr},
      {kSub, {KSTYPE_DUREE, L"0000000001000"}, {KSTYPE_DATETIME, L"20240301"}, kIncompatible, 0, nullptr},
  };
  for (const auto& c : cases) {
    CAny a, b, result;
    Make(a, c.a);
    Make(b, c.b);
    // A known text in the result shows that a failed operation leaves it as it was. The rows with
    // an error therefore need no type or text, and the loop goes on before reading them.
    Text(result, L"untouched");
    const std::string label = std::to_string(c.op) + " " + Label(c.a) + " " + Label(c.b);
    EXPECT_EQ(forms[c.op](a, b, result, 0), c.status) << label;
    if (c.status != 0) {
      EXPECT_EQ(TextOf(result), L"untouched") << label;
      continue;
    }
    EXPECT_EQ(result.wGetType(), c.type) << label;
    EXPECT_EQ(AsciiNarrow(TextOf(result)), AsciiNarrow(c.text)) << label;
  }
}

// The result may be the same object as one operand or both, so the operands have to be read before
// the result is replaced. The fixture counts the live decimal objects, so a replaced one that was
// not given back would fail the test in TearDown.
TEST_F(AnyCalcTest, TheResultMayBeAnOperand) {
  CAny a, b;
  Cast(a, KSTYPE_DECIMAL, L"1.25");
  Cast(b, KSTYPE_DECIMAL, L"2");
  EXPECT_EQ(nMultiplie(a, b, a, 0), 0);
  // The product keeps the two decimals of 1.25, so the text is 2.50 and not 2.5.
  EXPECT_EQ(TextOf(a), L"2.50");
  EXPECT_EQ(nNegatif(a, a, 0), 0);
  EXPECT_EQ(TextOf(a), L"-2.50");
  // Here one object is both operands and the result: 2 + 2 = 4.
  EXPECT_EQ(nAjoute(b, b, b, 0), 0);
  EXPECT_EQ(TextOf(b), L"4");
}

TEST_F(AnyCalcTest, NegationKeepsOrWidensTheType) {
  // The type is kept while the negated value fits. -128 is the lowest I1 and 128 is beyond its
  // range, so the result is an I8. An unsigned 200 needs a signed type, and the negated highest
  // UI8 lies below the I8 range, so it becomes a decimal.
  const struct {
    ValueMaker a;
    int status;
    uint16_t type;
    const wchar_t* text;
  } cases[] = {
      {{KSTYPE_I4, L"5"}, 0, KSTYPE_I4, L"-5"},
      {{KSTYPE_I1, L"-128"}, 0, KSTYPE_I8, L"128"},
      {{KSTYPE_UI1, L"200"}, 0, KSTYPE_I8, L"-200"},
      {{KSTYPE_UI8, L"18446744073709551615"}, 0, KSTYPE_DECIMAL, L"-18446744073709551615"},
      {{KSTYPE_R8, L"2.5"}, 0, KSTYPE_R8, L"-2.5"},
      {{KSTYPE_CY, L"-1.5"}, 0, KSTYPE_CY, L"1.5"},
      {{KSTYPE_DECIMAL, L"0.001"}, 0, KSTYPE_DECIMAL, L"-0.001"},
      {{KSTYPE_DUREE, L"0000000001000"}, 0, KSTYPE_DUREE, L"-0000001000"},
      {{KSTYPE_DSTRW, L"5"}, ovhost::kValueErrorIncompatibleTypes, KSTYPE_DSTRW, L""},
      {{KSTYPE_BOOL, L"1"}, ovhost::kValueErrorIncompatibleTypes, KSTYPE_BOOL, L"0"},
  };
  for (const auto& c : cases) {
    CAny a, result;
    Make(a, c.a);
    // Negation differs from the two-operand operators on an error: the 99 does not survive. The
    // result takes the operand's type with an empty content, "" for a text and 0 for a boolean, as
    // the last two rows expect.
    result.SetI4(99);
    EXPECT_EQ(nNegatif(a, result, 0), c.status) << Label(c.a);
    EXPECT_EQ(result.wGetType(), c.type) << Label(c.a);
    EXPECT_EQ(AsciiNarrow(TextOf(result)), AsciiNarrow(c.text)) << Label(c.a);
  }
}

TEST_F(AnyCalcTest, PositiveCopiesTheValue) {
  CAny a, result;
  Text(a, L"shared");
  MakeNull(a);
  // Copying a value onto itself must not release its text before taking it over. A text is
  // accepted here, although nNegatif refuses one, and the null flag is copied along with the type.
  EXPECT_EQ(nPositif(a, a, 0), 0);
  EXPECT_EQ(a.wGetType(), KSTYPE_DSTRW | KSTYPE_FLAG_NULL);
  result.SetI4(3);
  EXPECT_EQ(nPositif(a, result, 0), 0);
  EXPECT_EQ(result.wGetType(), KSTYPE_DSTRW | KSTYPE_FLAG_NULL);
  EXPECT_EQ(result.m_clIntern.tGet<void*>(), a.m_clIntern.tGet<void*>()) << "the copy shares the text";
}

TEST_F(AnyCalcTest, IncrementInPlaceTakesTheResultType) {
  CAny a, b;
  a.SetI2(30000);
  b.SetI2(30000);
  // 30000 + 30000 = 60000 exceeds the highest I2, 32767, so the target itself changes to an I8.
  // The decrement brings the value back to 30000, but the type is not narrowed again.
  EXPECT_EQ(nIncrementeNumerique(a, b), 0);
  EXPECT_EQ(a.wGetType(), KSTYPE_I8);
  EXPECT_EQ(a.m_clIntern.tGet<int64_t>(), 60000);
  EXPECT_EQ(nDecrementeNumerique(a, b), 0);
  EXPECT_EQ(a.m_clIntern.tGet<int64_t>(), 30000);

  // A decimal result goes into a's own decimal object; the host's goes back.
  CAny total, step;
  Cast(total, KSTYPE_DECIMAL, L"1.5");
  Cast(step, KSTYPE_DECIMAL, L"0.25");
  // The address is noted so that the check after the increment can tell an update of the same
  // decimal object from a replacement by another one.
  const void* object = total.m_clIntern.tGet<void*>();
  EXPECT_EQ(nIncrementeNumerique(total, step), 0);
  EXPECT_EQ(total.m_clIntern.tGet<void*>(), object);
  EXPECT_EQ(TextOf(total), L"1.75");

  CAny text;
  Text(text, L"x");
  // A failed increment leaves the target's type and value as they were, so the total is still 1.75
  // for the next step.
  EXPECT_EQ(nIncrementeNumerique(total, text), ovhost::kValueErrorIncompatibleTypes);
  EXPECT_EQ(TextOf(total), L"1.75");
  MakeNull(step);
  EXPECT_EQ(nDecrementeNumerique(total, step), 0);
  EXPECT_EQ(total.wGetType(), KSTYPE_DECIMAL | KSTYPE_FLAG_NULL);
  // 1.75 - 0.25 = 1.50 is computed despite the null step. The text can be read because TextOf
  // removes the flags from its own copy before casting it.
  EXPECT_EQ(TextOf(total), L"1.50");
}

}  // namespace
