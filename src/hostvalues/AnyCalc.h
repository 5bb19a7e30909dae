// The value operators over CAny. The host language's value semantics
// (comparison, logic, arithmetic) are the host's: its virtual machine's
// library hands its operator functions to the library at start-up
// (bInitKSCalcFromVM), and the operators below check the NULL flag, call the
// bound function on the operands' value areas and wrap its answer.
//
// The bindings are written once, by the exported binding functions on the
// host's start-up thread before any other thread uses the library, and only
// read afterwards; they are never reset. An operator whose host function was
// never bound answers ANY_ERR_NOT_BOUND and writes nothing.
//
// Results: the host's status (below 100 success, 100 or more its error code,
// passed on unchanged), ANY_ERR_NULL (103) for a NULL operand of a
// comparison or logic operator, or ANY_ERR_NOT_BOUND.
#pragma once

#include <ov/HostOperators.h>

#include "hostvalues/Any.h"
#include "hostvalues/VMBindings.h"
#include "runtime/Export.h"
#include "runtime/WinTypes.h"

// ---- Bindings (the conversion and the factory: VMBindings.h) ---------------
extern HMODULE ghConvVM;
extern int gnVersionConvVM;
extern int gnVersionCompatConvVM;
extern HMODULE ghCalcVM;
extern int gnVersionCalcVM;
extern int gnVersionCompatCalcVM;

extern PFNCanCompareEx gpfnCompareEx;                   // "bCanCompareEx"
extern PFNGetTypeOperationEx gpfnGetTypeAjouteEx;       // "wAjouteEx"
extern PFNGetTypeOperationEx gpfnGetTypeSoustraitEx;    // "wSoustraitEx"
extern PFNGetTypeOperationEx gpfnGetTypeMultiplieEx;    // "wMultiplieEx"
extern PFNGetTypeOperationEx gpfnGetTypeDiviseEx;       // "wDiviseEx"
extern PFNGetTypeOperationEx gpfnGetTypeModuloEx;       // "wModuloEx"
extern PFNComparaisonEx gpfnComparaisonEx;              // "nComparaisonEx"
extern PFNComparaisonEx gpfnEgaliteEx;                  // "nEgaliteEx"
extern PFNComparaisonEx gpfnSuperieurEx;                // "nSuperieurEx"
extern PFNComparaisonEx gpfnInferieurEx;                // "nInferieurEx"
extern PFNComparaisonEx gpfnPresqueEgalEx;              // "nPresqueEgalEx"
extern PFNComparaisonEx gpfnSoupleEgalEx;               // "nSoupleEgalEx"
extern PFNComparaisonEx gpfnCommenceParEx;              // "nCommenceParEx"
extern PFNComparaisonEx gpfnCommenceParSoupleEx;        // "nCommenceParSoupleEx"
extern PFNComparaisonEx gpfnCommenceParTresSoupleEx;    // "nCommenceParTresSoupleEx"
extern PFNComparaisonEx gpfnContientEx;                 // "nContientEx"
extern PFNComparaisonEx gpfnContientSoupleEx;           // "nContientSoupleEx"
extern PFNComparaisonEx gpfnContientTresSoupleEx;       // "nContientTresSoupleEx"
extern PFNComparaisonEx gpfnTermineParEx;               // "nTermineParEx"
extern PFNComparaisonEx gpfnTermineParSoupleEx;         // "nTermineParSoupleEx"
extern PFNComparaisonEx gpfnTermineParTresSoupleEx;     // "nTermineParTresSoupleEx"
extern PFNComparaisonEx gpfnETLogiqueEx;                // "nETLogiqueEx"
extern PFNComparaisonEx gpfnOULogiqueEx;                // "nOULogiqueEx"
extern PFNNONLogiqueEx gpfnNONLogiqueEx;                // "nNONLogiqueEx"
extern PFNNegationEx gpfnNegationEx;                    // "nNegationEx"
extern PFNArithmetiqueEx gpfnAdditionEx;                // "nAdditionEx"
extern PFNArithmetiqueEx gpfnSoustractionEx;            // "nSoustractionEx"
extern PFNArithmetiqueEx gpfnMultiplicationEx;          // "nMultiplicationEx"
extern PFNArithmetiqueEx gpfnDivisionEx;                // "nDivisionEx"
extern PFNArithmetiqueEx gpfnModuloEx;                  // "nModuloEx"

// The host's names of the 30 operators, in the order of binding.
constexpr int KSCALC_OPERATOR_COUNT = 30;
extern const char* const gapszKSCalcNames[KSCALC_OPERATOR_COUNT];

// The host binds its conversion ("nConversionDepassementExt",
// "FinConversion") and its value factory from its library `library`. 0 when
// `compatibility` is above 2 or `version` below 2 (nothing looked up), or
// when a name is missing (what was found before stays bound).
extern "C" OV_EXPORT int bInitKSConvFromVM(HMODULE library, int version, int compatibility);
// The host binds its 30 operators from `library`, in the order of
// gapszKSCalcNames, each kept as soon as it is found. 0 on the version rule
// above or at the first missing name (the ones before it stay bound); 1
// when all are bound, the handle and versions then kept.
extern "C" OV_EXPORT int bInitKSCalcFromVM(HMODULE library, int version, int compatibility);
// Keeps what "pQueryProxy"(102) of `library` answers as the value factory
// (also null); 0 only when the library has no "pQueryProxy".
int bInitFactory(HMODULE library);
// Hands this library's bindings on to `module` through its own exported
// "bInitKSCalcFromVM" / "bInitKSConvFromVM": that function's result, 1
// when the module has none.
int bInitKSCalcFromServeur(HMODULE module);
int bInitKSConvFromServeur_OBSOLETE(HMODULE module);

// ---- Comparisons and logic, integer result ----------------------------------
// A NULL a (then b) gives 103 and leaves *result. Otherwise the host's
// status; the host writes *result (nDifferent, nSupEgal and nInfEgal write
// the negation of the host's answer whatever its status).
int nCompare(const CAny& a, const CAny& b, int* result, unsigned options);
int nEgalite(const CAny& a, const CAny& b, int* result, unsigned options);
int nDifferent(const CAny& a, const CAny& b, int* result, unsigned options);
int nSuperieur(const CAny& a, const CAny& b, int* result, unsigned options);
int nInferieur(const CAny& a, const CAny& b, int* result, unsigned options);
int nSupEgal(const CAny& a, const CAny& b, int* result, unsigned options);
int nInfEgal(const CAny& a, const CAny& b, int* result, unsigned options);
int nPresqueEgal(const CAny& a, const CAny& b, int* result, unsigned options);
int nSoupleEgal(const CAny& a, const CAny& b, int* result, unsigned options);
int nCommencePar(const CAny& a, const CAny& b, int* result, unsigned options);
int nCommenceParSouple(const CAny& a, const CAny& b, int* result, unsigned options);
int nCommenceParTresSouple(const CAny& a, const CAny& b, int* result, unsigned options);
int nContient(const CAny& a, const CAny& b, int* result, unsigned options);
int nContientSouple(const CAny& a, const CAny& b, int* result, unsigned options);
int nContientTresSouple(const CAny& a, const CAny& b, int* result, unsigned options);
int nTerminePar(const CAny& a, const CAny& b, int* result, unsigned options);
int nTermineParSouple(const CAny& a, const CAny& b, int* result, unsigned options);
int nTermineParTresSouple(const CAny& a, const CAny& b, int* result, unsigned options);
int nAnd(const CAny& a, const CAny& b, int* result, unsigned options);
int nOr(const CAny& a, const CAny& b, int* result, unsigned options);
int nNot(const CAny& a, int* result, unsigned options);

// ---- The same with a value result ------------------------------------------
// The same NULL rule (103, result untouched); otherwise result becomes a
// boolean (nCompare: a 32-bit integer) holding the answer, without flags,
// whatever the host's status, which is returned.
int nCompare(const CAny& a, const CAny& b, CAny& result);
int nEgalite(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nDifferent(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nSuperieur(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nInferieur(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nSupEgal(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nInfEgal(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nPresqueEgal(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nSoupleEgal(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nCommencePar(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nCommenceParSouple(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nCommenceParTresSouple(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nContient(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nContientSouple(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nContientTresSouple(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nTerminePar(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nTermineParSouple(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nTermineParTresSouple(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nAnd(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nOr(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nNot(const CAny& a, CAny& result, unsigned options);

// ---- Arithmetic -------------------------------------------------------------
// No NULL test: the host computes from both values. 100 or more: returned,
// result untouched. Otherwise result takes over the host's result (of the
// type the host chose) and is NULL when a or b was. `result` may be a or b.
int nAjoute(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nAjouteEx(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nSoustrait(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nMultiplie(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nDivise(const CAny& a, const CAny& b, CAny& result, unsigned options);
int nModulo(const CAny& a, const CAny& b, CAny& result, unsigned options);
// -a. 100 or more: returned, result then an initial value of a's type.
// Otherwise result is the host's result, NULL when a was.
int nNegatif(const CAny& a, CAny& result, unsigned options);
// A copy of a into result (nothing when result is a). Returns 0.
int nPositif(const CAny& a, CAny& result, unsigned options);
// a = a + b (a - b) in place, a taking the type of the host's result; a is
// unchanged on 100 or more. Flags cleared, then NULL when a or b was.
int nIncrementeNumerique(CAny& a, const CAny& b);
int nDecrementeNumerique(CAny& a, const CAny& b);
