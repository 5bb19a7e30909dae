/*
 * Binds the host's conversion and calculation libraries to global function pointers, then offers
 * comparison, logic and arithmetic on CAny values through them. An init entry checks the versions,
 * looks up the exported names and records the library handle, which can later be handed to another
 * module. Each operator passes the address and type of its operands' value areas to one bound
 * pointer and answers ANY_ERR_NOT_BOUND while that pointer is null; nPositif alone calls no host
 * operator. Comparisons and logic refuse NULL operands, whereas arithmetic computes with them and
 * marks its result NULL. Statuses above 99 are failures for arithmetic, and lower ones still
 * deliver a value.
 */
#include "hostvalues/AnyCalc.h"

#include "runtime/ModuleSymbol.h"

#include <type_traits>

#include "hostvalues/Decimal.h"

// The handles stay null and the versions 0 until an init function below has found the symbols it
// needs. They are kept so that the same library can be passed on to further modules.
HMODULE ghConvVM = nullptr;
int gnVersionConvVM = 0;
int gnVersionCompatConvVM = 0;
HMODULE ghCalcVM = nullptr;
int gnVersionCalcVM = 0;
int gnVersionCompatCalcVM = 0;

// Null until bInitKSCalcFromVM stores them. The operators below call the pointers from
// gpfnComparaisonEx on; the ones before it answer questions about types and are only bound here.
PFNCanCompareEx gpfnCompareEx = nullptr;
PFNGetTypeOperationEx gpfnGetTypeAjouteEx = nullptr;
PFNGetTypeOperationEx gpfnGetTypeSoustraitEx = nullptr;
PFNGetTypeOperationEx gpfnGetTypeMultiplieEx = nullptr;
PFNGetTypeOperationEx gpfnGetTypeDiviseEx = nullptr;
PFNGetTypeOperationEx gpfnGetTypeModuloEx = nullptr;
PFNComparaisonEx gpfnComparaisonEx = nullptr;
PFNComparaisonEx gpfnEgaliteEx = nullptr;
PFNComparaisonEx gpfnSuperieurEx = nullptr;
PFNComparaisonEx gpfnInferieurEx = nullptr;
PFNComparaisonEx gpfnPresqueEgalEx = nullptr;
PFNComparaisonEx gpfnSoupleEgalEx = nullptr;
PFNComparaisonEx gpfnCommenceParEx = nullptr;
PFNComparaisonEx gpfnCommenceParSoupleEx = nullptr;
PFNComparaisonEx gpfnCommenceParTresSoupleEx = nullptr;
PFNComparaisonEx gpfnContientEx = nullptr;
PFNComparaisonEx gpfnContientSoupleEx = nullptr;
PFNComparaisonEx gpfnContientTresSoupleEx = nullptr;
PFNComparaisonEx gpfnTermineParEx = nullptr;
PFNComparaisonEx gpfnTermineParSoupleEx = nullptr;
PFNComparaisonEx gpfnTermineParTresSoupleEx = nullptr;
PFNComparaisonEx gpfnETLogiqueEx = nullptr;
PFNComparaisonEx gpfnOULogiqueEx = nullptr;
PFNNONLogiqueEx gpfnNONLogiqueEx = nullptr;
PFNNegationEx gpfnNegationEx = nullptr;
PFNArithmetiqueEx gpfnAdditionEx = nullptr;
PFNArithmetiqueEx gpfnSoustractionEx = nullptr;
PFNArithmetiqueEx gpfnMultiplicationEx = nullptr;
PFNArithmetiqueEx gpfnDivisionEx = nullptr;
PFNArithmetiqueEx gpfnModuloEx = nullptr;

namespace {

// The highest compatibility version and the lowest version this library
// binds from.
constexpr int kHighestCompatVersion = 2;
constexpr int kLowestVersion = 2;

// The two tests look at different numbers: a newer library is welcome as long as it still declares
// compatibility 2 or lower. Version 5 with compatibility 2 passes, version 5 with compatibility 3
// is refused, and so is version 1 with compatibility 1.
bool bVersionsAccepted(int version, int compatibility) {
  return compatibility <= kHighestCompatVersion && version >= kLowestVersion;
}

// One instantiation exists per global pointer, and all share the signature void(void*), so
// pointers of different function types can be filled from one table. The cast takes its target
// type from the global itself.
template <auto& Global>
void Store(void* symbol) {
  // decltype of a reference parameter is a reference type, which has to be removed to get the
  // pointer type for the cast.
  Global = reinterpret_cast<std::remove_reference_t<decltype(Global)>>(symbol);
}

// Pairs an exported name with the function that stores its address. The name and the global must
// have matching signatures, because the cast in Store hides any mismatch from the compiler.
struct STBinding {
  const char* pszName;
  void (*pfnStore)(void* symbol);
};

// The order matters beyond the binding loop: gapszKSCalcNames publishes the names by the same
// indexes. A new operator needs its global, a row here, a row in that list and a higher
// KSCALC_OPERATOR_COUNT.
constexpr STBinding kOperatorBindings[KSCALC_OPERATOR_COUNT] = {
    {"bCanCompareEx", &Store<gpfnCompareEx>},
    {"wAjouteEx", &Store<gpfnGetTypeAjouteEx>},
    {"wSoustraitEx", &Store<gpfnGetTypeSoustraitEx>},
    {"wMultiplieEx", &Store<gpfnGetTypeMultiplieEx>},
    {"wDiviseEx", &Store<gpfnGetTypeDiviseEx>},
    {"wModuloEx", &Store<gpfnGetTypeModuloEx>},
    {"nComparaisonEx", &Store<gpfnComparaisonEx>},
    {"nEgaliteEx", &Store<gpfnEgaliteEx>},
    {"nSuperieurEx", &Store<gpfnSuperieurEx>},
    {"nInferieurEx", &Store<gpfnInferieurEx>},
    {"nPresqueEgalEx", &Store<gpfnPresqueEgalEx>},
    {"nSoupleEgalEx", &Store<gpfnSoupleEgalEx>},
    {"nCommenceParEx", &Store<gpfnCommenceParEx>},
    {"nCommenceParSoupleEx", &Store<gpfnCommenceParSoupleEx>},
    {"nCommenceParTresSoupleEx", &Store<gpfnCommenceParTresSoupleEx>},
    {"nContientEx", &Store<gpfnContientEx>},
    {"nContientSoupleEx", &Store<gpfnContientSoupleEx>},
    {"nContientTresSoupleEx", &Store<gpfnContientTresSoupleEx>},
    {"nTermineParEx", &Store<gpfnTermineParEx>},
    {"nTermineParSoupleEx", &Store<gpfnTermineParSoupleEx>},
    {"nTermineParTresSoupleEx", &Store<gpfnTermineParTresSoupleEx>},
    {"nETLogiqueEx", &Store<gpfnETLogiqueEx>},
    {"nOULogiqueEx", &Store<gpfnOULogiqueEx>},
    {"nNONLogiqueEx", &Store<gpfnNONLogiqueEx>},
    {"nNegationEx", &Store<gpfnNegationEx>},
    {"nAdditionEx", &Store<gpfnAdditionEx>},
    {"nSoustractionEx", &Store<gpfnSoustractionEx>},
    {"nMultiplicationEx", &Store<gpfnMultiplicationEx>},
    {"nDivisionEx", &Store<gpfnDivisionEx>},
    {"nModuloEx", &Store<gpfnModuloEx>},
};

using PFNInitFromVM = int (*)(HMODULE library, int version, int compatibility);

// A module that does not export the entry counts as success (1), since there is nothing to bind in
// it. Otherwise the entry's own answer is returned. If nothing was bound here before, the entry
// receives a null library and version 0, which an entry applying bVersionsAccepted refuses.
int nPassOn(HMODULE module, const char* entryName, HMODULE library, int version, int compatibility) {
  auto entry = reinterpret_cast<PFNInitFromVM>(pModuleSymbol(module, entryName));
  return entry != nullptr ? entry(library, version, compatibility) : 1;
}

}  // namespace

// Taken from the binding table so that the two lists cannot differ in spelling. An index left out
// at the end would leave a null name, as the array has KSCALC_OPERATOR_COUNT elements whatever is
// listed.
const char* const gapszKSCalcNames[KSCALC_OPERATOR_COUNT] = {
    kOperatorBindings[0].pszName,  kOperatorBindings[1].pszName,  kOperatorBindings[2].pszName,
    kOperatorBindings[3].pszName,  kOperatorBindings[4].pszName,  kOperatorBindings[5].pszName,
    kOperatorBindings[6].pszName,  kOperatorBindings[7].pszName,  kOperatorBindings[8].pszName,
    kOperatorBindings[9].pszName,  kOperatorBindings[10].pszName, kOperatorBindings[11].pszName,
    kOperatorBindings[12].pszName, kOperatorBindings[13].pszName, kOperatorBindings[14].pszName,
    kOperatorBindings[15].pszName, kOperatorBindings[16].pszName, kOperatorBindings[17].pszName,
    kOperatorBindings[18].pszName, kOperatorBindings[19].pszName, kOperatorBindings[20].pszName,
    kOperatorBindings[21].pszName, kOperatorBindings[22].pszName, kOperatorBindings[23].pszName,
    kOperatorBindings[24].pszName, kOperatorBindings[25].pszName, kOperatorBindings[26].pszName,
    kOperatorBindings[27].pszName, kOperatorBindings[28].pszName, kOperatorBindings[29].pszName,
};

// ---- Bindings ---------------------------------------------------------------

extern "C" OV_EXPORT int bInitKSConvFromVM(HMODULE library, int version, int compatibility) {
  // Returns 0 before any global is touched, so a library of an unsuitable version leaves an
  // earlier binding in force.
  if (!bVersionsAccepted(version, compatibility)) return 0;
  void* conversion = pModuleSymbol(library, "nConversionDepassementExt");
  if (conversion == nullptr) return 0;
  Store<gpfnConvDepExt>(conversion);
  void* end = pModuleSymbol(library, "FinConversion");
  if (end == nullptr) return 0;
  Store<gpfnFinConv>(end);
  // Recorded only once both conversion functions are found, because
  // bInitKSConvFromServeur_OBSOLETE forwards exactly these three values.
  ghConvVM = library;
  gnVersionConvVM = version;
  gnVersionCompatConvVM = compatibility;
  // The factory comes from the same library, and its lookup decides the final answer: 0 is still
  // possible here although the conversion functions are bound.
  return bInitFactory(library);
}

// Asks the library's pQueryProxy for the value factory and keeps the pointer in gpiVMFactory. The
// result 1 says that the entry was found and called; the answer of the call is stored as it comes.
int bInitFactory(HMODULE library) {
  auto queryProxy = reinterpret_cast<PFNQueryProxy>(pModuleSymbol(library, "pQueryProxy"));
  if (queryProxy == nullptr) return 0;
  gpiVMFactory = static_cast<IVMFactory*>(queryProxy(kQueryProxyValueFactory));
  return 1;
}

extern "C" OV_EXPORT int bInitKSCalcFromVM(HMODULE library, int version, int compatibility) {
  if (!bVersionsAccepted(version, compatibility)) return 0;
  // Every name is required: the first one missing ends the binding with 0, and the handle and
  // versions below keep their former values.
  for (const STBinding& binding : kOperatorBindings) {
    void* symbol = pModuleSymbol(library, binding.pszName);
    if (symbol == nullptr) return 0;
    binding.pfnStore(symbol);
  }
  ghCalcVM = library;
  gnVersionCalcVM = version;
  gnVersionCompatCalcVM = compatibility;
  return 1;
}

// Makes another module bind its operators from the library this one uses, so bInitKSCalcFromVM
// must have succeeded here first.
int bInitKSCalcFromServeur(HMODULE module) {
  return nPassOn(module, "bInitKSCalcFromVM", ghCalcVM, gnVersionCalcVM, gnVersionCompatCalcVM);
}

int bInitKSConvFromServeur_OBSOLETE(HMODULE module) {
  return nPassOn(module, "bInitKSConvFromVM", ghConvVM, gnVersionConvVM, gnVersionCompatConvVM);
}

// ---- Operators --------------------------------------------------------------

namespace {

// The area alone does not say what it holds, so each host call passes a type next to this address.
const void* pArea(const CAny& value) { return value.m_clIntern.pbyValue(); }

// Leaves the type code in place. The cast is needed because the complement is computed as an int
// and must return to 16 bits.
void ClearFlags(CAny& value) { value.m_clIntern.m_wType &= static_cast<uint16_t>(~KSTYPE_FLAGS); }

// The common steps of the integer-result comparisons: NULL test, unbound
// test, host call; with `negate` the negation of the host's answer is
// written whatever its status.
int nCompareForm(const PFNComparaisonEx& host, bool negate, const CAny& a, const CAny& b, int* result,
                 unsigned options) {
  // NULL is tested before the binding, so a NULL operand gives ANY_ERR_NULL even when no library
  // is bound. Neither early return writes *result.
  if (a.bIsNull() || b.bIsNull()) return ANY_ERR_NULL;
  if (host == nullptr) return ANY_ERR_NOT_BOUND;
  // The type words go to the host with their flags. The NULL flag cannot be among them after the
  // test above.
  if (!negate) return host(pArea(a), a.wGetType(), pArea(b), b.wGetType(), result, options, nullptr);
  // The host writes into a local so that its answer can be inverted. It starts at 0, so a host
  // that fails without writing makes *result 1: the caller has to look at the status before the
  // answer.
  int answer = 0;
  const int status = host(pArea(a), a.wGetType(), pArea(b), b.wGetType(), &answer, options, nullptr);
  *result = answer == 0 ? 1 : 0;
  return status;
}

// The answer of an integer form as a value of `type` (boolean or integer).
void SetAnswer(CAny& result, uint16_t type, int answer) {
  // The type comes first because it installs the behaviour through which SetValue then interprets
  // the int.
  result.__SetType(type, 0);
  result.m_clIntern.SetValue(&answer);
  ClearFlags(result);
}

// Runs the integer form on a local and wraps the answer in a value. The result may be one of the
// operands, since it is not touched until the host has finished reading them.
int nValueForm(const PFNComparaisonEx& host, bool negate, const CAny& a, const CAny& b, CAny& result,
               unsigned options, uint16_t type = KSTYPE_BOOL) {
  // nCompareForm makes the same two tests, but they must also return from here: otherwise
  // SetAnswer would replace the result with a 0 that no host call produced.
  if (a.bIsNull() || b.bIsNull()) return ANY_ERR_NULL;
  if (host == nullptr) return ANY_ERR_NOT_BOUND;
  int answer = 0;
  const int status = nCompareForm(host, negate, a, b, &answer, options);
  // Done whatever the status, so after a host error the result has still changed its type and
  // holds the answer as it stood.
  SetAnswer(result, type, answer);
  return status;
}

// The host's result of an arithmetic operator, over a whole value area.
struct STHostResult {
  // Sized and aligned as a whole value area because the result's type is known only after the
  // call. Nothing here frees the content: whoever receives a successful result must take over or
  // release what it points to.
  alignas(8) BYTE aby[ANY_VALUE_SIZE] = {};
  uint16_t wType = KSTYPE_VIDE;
};

int nArithmetic(const PFNArithmetiqueEx& host, const CAny& a, const CAny& b, unsigned options,
                STHostResult* out) {
  // Unlike the comparisons, this passes bare type codes. A NULL operand is therefore computed from
  // its value area like any other, and the callers put the NULL flag back from what they noted
  // beforehand.
  return host(pArea(a), a.nGetTypeCode(), pArea(b), b.nGetTypeCode(), out->aby, &out->wType, options, nullptr);
}

// Computes into a separate buffer, then moves the outcome into the result. A status of 100 or more
// returns with the result unchanged; a status of 5, for example, is returned too, but after the
// value has been stored.
int nArithmeticForm(const PFNArithmetiqueEx& host, const CAny& a, const CAny& b, CAny& result, unsigned options) {
  if (host == nullptr) return ANY_ERR_NOT_BOUND;
  // Read before the transfer, because the result may be a or b and would lose its flag by then.
  const bool wasNull = a.bIsNull() || b.bIsNull();
  STHostResult computed;
  const int status = nArithmetic(host, a, b, options, &computed);
  if (status > 99) return status;
  result.__TransfertValeurInterne(computed.wType, computed.aby);
  if (wasNull) result.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  return status;
}

// Same computation as nArithmeticForm with options 0, but the outcome is written back into a. The
// type may change on the way, since a takes whatever type the host reports. On failure a keeps its
// old value.
int nInPlaceForm(const PFNArithmetiqueEx& host, CAny& a, const CAny& b) {
  if (host == nullptr) return ANY_ERR_NOT_BOUND;
  const bool wasNull = a.bIsNull() || b.bIsNull();
  STHostResult computed;
  const int status = nArithmetic(host, a, b, 0, &computed);
  if (status > 99) return status;
  // Only now may a's old representation go, since the host has finished reading it. This also
  // holds when a and b are the same value.
  a.__SetType(computed.wType, 0);
  if ((computed.wType & KSTYPE_MASK_CODE) == KSTYPE_DECIMAL) {
    // The host made a decimal object of its own for the result: its value
    // goes into a's object, and the object back to the factory.
    IVMDecimal* decimal;
    // The area is a byte array that begins with the object's pointer; copying the bytes reads it
    // without accessing the array through another type.
    std::memcpy(&decimal, computed.aby, sizeof decimal);
    a.m_clIntern.SetValue(decimal);
    CDecimal::s_Libere(decimal);
  } else {
    a.m_clIntern.SetValue(computed.aby);
  }
  // Clearing first makes the operands the only source of the NULL flag, whatever flags the host's
  // type word carried. Adding a NULL b to an a of 5 leaves a flagged NULL.
  ClearFlags(a);
  if (wasNull) a.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  return status;
}

}  // namespace

int nCompare(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnComparaisonEx, false, a, b, result, options);
}
int nEgalite(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnEgaliteEx, false, a, b, result, options);
}
// The host has no entry for this, so equality is asked and inverted: equal operands answer 1 there
// and 0 here.
int nDifferent(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnEgaliteEx, true, a, b, result, options);
}
int nSuperieur(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnSuperieurEx, false, a, b, result, options);
}
int nInferieur(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnInferieurEx, false, a, b, result, options);
}
// Greater or equal is computed as not less. For 5 and 5 the host answers 0 to "less", which
// becomes 1.
int nSupEgal(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnInferieurEx, true, a, b, result, options);
}
// The mirror case: not greater. For 7 and 5 the host answers 1 to "greater", which becomes 0.
int nInfEgal(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnSuperieurEx, true, a, b, result, options);
}
int nPresqueEgal(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnPresqueEgalEx, false, a, b, result, options);
}
int nSoupleEgal(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnSoupleEgalEx, false, a, b, result, options);
}
int nCommencePar(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnCommenceParEx, false, a, b, result, options);
}
int nCommenceParSouple(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnCommenceParSoupleEx, false, a, b, result, options);
}
int nCommenceParTresSouple(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnCommenceParTresSoupleEx, false, a, b, result, options);
}
int nContient(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnContientEx, false, a, b, result, options);
}
int nContientSouple(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnContientSoupleEx, false, a, b, result, options);
}
int nContientTresSouple(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnContientTresSoupleEx, false, a, b, result, options);
}
int nTerminePar(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnTermineParEx, false, a, b, result, options);
}
int nTermineParSouple(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnTermineParSoupleEx, false, a, b, result, options);
}
int nTermineParTresSouple(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnTermineParTresSoupleEx, false, a, b, result, options);
}
int nAnd(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnETLogiqueEx, false, a, b, result, options);
}
int nOr(const CAny& a, const CAny& b, int* result, unsigned options) {
  return nCompareForm(gpfnOULogiqueEx, false, a, b, result, options);
}
// The host's negation takes a single operand and has its own function type, so this repeats the
// two tests instead of going through nCompareForm.
int nNot(const CAny& a, int* result, unsigned options) {
  if (a.bIsNull()) return ANY_ERR_NULL;
  if (gpfnNONLogiqueEx == nullptr) return ANY_ERR_NOT_BOUND;
  return gpfnNONLogiqueEx(pArea(a), a.wGetType(), result, options, nullptr);
}

// Options are fixed at 0 and the answer is kept as an integer, where the other two-operand value
// forms make a boolean.
int nCompare(const CAny& a, const CAny& b, CAny& result) {
  return nValueForm(gpfnComparaisonEx, false, a, b, result, 0, KSTYPE_I4);
}
int nEgalite(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nValueForm(gpfnEgaliteEx, false, a, b, result, options);
}
int nDifferent(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nValueForm(gpfnEgaliteEx, true, a, b, result, options);
}
int nSuperieur(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nValueForm(gpfnSuperieurEx, false, a, b, result, options);
}
int nInferieur(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nValueForm(gpfnInferieurEx, false, a, b, result, options);
}
int nSupEgal(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nValueForm(gpfnInferieurEx, true, a, b, result, options);
}
int nInfEgal(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nValueForm(gpfnSuperieurEx, true, a, b, result, options);
}
int nPresqueEgal(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nValueForm(gpfnPresqueEgalEx, false, a, b, result, options);
}
int nSoupleEgal(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nValueForm(gpfnSoupleEgalEx, false, a, b, result, options);
}
int nCommencePar(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nValueForm(gpfnCommenceParEx, false, a, b, result, options);
}
int nCommenceParSouple(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nValueForm(gpfnCommenceParSoupleEx, false, a, b, result, options);
}
int nCommenceParTresSouple(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nValueForm(gpfnCommenceParTresSoupleEx, false, a, b, result, options);
}
int nContient(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nValueForm(gpfnContientEx, false, a, b, result, options);
}
int nContientSouple(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nValueForm(gpfnContientSoupleEx, false, a, b, result, options);
}
int nContientTresSouple(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nValueForm(gpfnContientTresSoupleEx, false, a, b, result, options);
}
int nTerminePar(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nValueForm(gpfnTermineParEx, false, a, b, result, options);
}
int nTermineParSouple(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nValueForm(gpfnTermineParSoupleEx, false, a, b, result, options);
}
int nTermineParTresSouple(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nValueForm(gpfnTermineParTresSoupleEx, false, a, b, result, options);
}
int nAnd(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nValueForm(gpfnETLogiqueEx, false, a, b, result, options);
}
int nOr(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nValueForm(gpfnOULogiqueEx, false, a, b, result, options);
}
int nNot(const CAny& a, CAny& result, unsigned options) {
  // Tested here as well as in the integer form called below, so that a refused operand leaves the
  // result as it was.
  if (a.bIsNull()) return ANY_ERR_NULL;
  if (gpfnNONLogiqueEx == nullptr) return ANY_ERR_NOT_BOUND;
  int answer = 0;
  const int status = nNot(a, &answer, options);
  SetAnswer(result, KSTYPE_BOOL, answer);
  return status;
}

int nAjoute(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nArithmeticForm(gpfnAdditionEx, a, b, result, options);
}
// Gives exactly what nAjoute gives: both use the same host function and the same steps.
int nAjouteEx(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nArithmeticForm(gpfnAdditionEx, a, b, result, options);
}
int nSoustrait(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nArithmeticForm(gpfnSoustractionEx, a, b, result, options);
}
int nMultiplie(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nArithmeticForm(gpfnMultiplicationEx, a, b, result, options);
}
int nDivise(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nArithmeticForm(gpfnDivisionEx, a, b, result, options);
}
int nModulo(const CAny& a, const CAny& b, CAny& result, unsigned options) {
  return nArithmeticForm(gpfnModuloEx, a, b, result, options);
}

int nNegatif(const CAny& a, CAny& result, unsigned options) {
  if (gpfnNegationEx == nullptr) return ANY_ERR_NOT_BOUND;
  // Flag and type code are noted before anything is written, because the result may be a itself.
  const bool wasNull = a.bIsNull();
  const uint16_t typeA = a.nGetTypeCode();
  // The host writes into a buffer of its own rather than over the result's
  // representation, which (a decimal object, a text) would otherwise be lost
  // or released after the host replaced it.
  STHostResult computed;
  const int status = gpfnNegationEx(pArea(a), typeA, computed.aby, &computed.wType, options, nullptr);
  if (status > 99) {
    // On failure the result, unlike in the two-operand forms, takes a's type code with that type's
    // initial value. If its type word is already that code, __SetType changes nothing and the old
    // value stays.
    result.__SetType(typeA, 0);
    return status;
  }
  result.__TransfertValeurInterne(computed.wType, computed.aby);
  if (wasNull) result.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  return status;
}

// Unary plus is a plain copy, so it works without any library bound and ignores the options.
int nPositif(const CAny& a, CAny& result, unsigned) {
  // Copying onto itself must stop here: the release below would free the very representation that
  // is about to be duplicated.
  if (&result == &a) return ANY_OK;
  result.m_clIntern.Libere();
  // __SetType does nothing when the type word already matches. Resetting the word makes it write a
  // fresh initial value even if the result had a's type before its content was released.
  result.m_clIntern.m_wType = KSTYPE_VIDE;
  result.__SetType(a.nGetTypeCode(), 0);
  a.m_clIntern.Duplique(&result);
  return ANY_OK;
}

// Both change a only when the status is below 100. The step b may be of another type than a, and a
// ends up with the type the host chose for the sum or difference.
int nIncrementeNumerique(CAny& a, const CAny& b) { return nInPlaceForm(gpfnAdditionEx, a, b); }
int nDecrementeNumerique(CAny& a, const CAny& b) { return nInPlaceForm(gpfnSoustractionEx, a, b); }
