// The host's currency value: an exact decimal amount with six decimal
// places, held as an 80-bit two's-complement count of millionths.
//
// The operations are free functions on amounts passed by pointer. Those
// that can overflow return the amount's pointer on success and null on
// overflow; after a null the amount may hold a partial or wrapped value and
// must not be used. All arithmetic and conversions are exact integer
// computations; only the rounding operations and the conversions that say
// so round, and they round halves away from zero.
#pragma once

#include <cstdint>

#include "runtime/WinTypes.h"

// Five 16-bit words, least significant first: 10 bytes, little-endian, the
// layout that the host stores and copies.
struct CMoney {
  WORD m_awWords[5];
};
static_assert(sizeof(CMoney) == 10);

// The amount 1, the amount -1, and 65,536 millionths.
extern const CMoney gstMillion;
extern const CMoney gstMoinsMillion;
extern const CMoney gstVersLong;

// The largest amount (2^79 - 1 millionths, 604,462,909,807,314,587.353087)
// and the smallest (-2^79 millionths).
void SetMonetaireToMax(CMoney* a);
void SetMonetaireToMin(CMoney* a);

// Decimal text to amount: blanks (U+0020), one sign ('+', '-', U+FF0B,
// U+FF0D) with no blank after it, digits, '.', up to six decimals; the
// first character that does not fit ends the number without error, and
// decimals after the sixth are ignored. Null when the number is out of range.
CMoney* pstChaineVersMonetaire(CMoney* a, const wchar_t* text);
// Amount to decimal text without trailing zeros ("0", "-0.000001", "1.5").
// `buffer` holds at least 27 characters (28 is the usual size).
wchar_t* pszMonetaireVersChaineC(wchar_t* buffer, const CMoney* a);
// The raw 80-bit value as upper-case hexadecimal (at least 21 characters)
// or octal (at least 28 characters) without leading zeros; "0" for zero.
wchar_t* pszMonetaireVersChaineHexa(wchar_t* buffer, const CMoney* a);
wchar_t* pszMonetaireVersChaineOctale(wchar_t* buffer, const CMoney* a);
// Hexadecimal text (after blanks, either case) to the raw value: at most
// the first 20 digits are read, no digit gives 0. The text is not changed.
CMoney* pstChaineHexaVersMonetaire(CMoney* a, const wchar_t* text);

// a = a + b, a - b, a x b (rounded to the millionth), a / b (rounded; null
// also for b = 0). a and b may be the same amount.
CMoney* pstAddMonetaire(CMoney* a, const CMoney* b);
CMoney* pstSubMonetaire(CMoney* a, const CMoney* b);
CMoney* pstMulMonetaire(CMoney* a, const CMoney* b);
CMoney* pstDivMonetaire(CMoney* a, const CMoney* b);
// a = a + 1 or a - 1; 0 (a unchanged) when the result is out of range.
int bIncrementeMonetaire(CMoney* a);
int bDecrementeMonetaire(CMoney* a);
// a = -a; the smallest amount, which has no opposite, stays as it is.
void NegMonetaire(CMoney* a);
// a = |a|; null for the smallest amount.
CMoney* pstAbsMonetaire(CMoney* a);

// -1, 0 or 1. A null amount compares above every amount (two nulls give 1).
int nCmpMonetaire(const CMoney* a, const CMoney* b);
int nCmpMonetaireEtInt32(const CMoney* a, int n);
int bMonetaireZero(const CMoney* a);

// The raw count times 10; 1 when it fits (a unchanged otherwise).
int bMul10Monetaire(CMoney* a);
// On the magnitude: count x factor + the digit's value, the sign kept; 1
// when it fits and `digit` is '0' to '9' (a unchanged otherwise).
int bMulMonetaireWord(CMoney* a, WORD factor, wchar_t digit);

// Rounding to n decimals (n = 0 to 5; any other n leaves a unchanged):
// halves away from zero, toward minus infinity, toward plus infinity.
CMoney* pstArrMonetaire(CMoney* a, int decimals);
CMoney* pstArrMonetaireInf(CMoney* a, int decimals);
CMoney* pstArrMonetaireSup(CMoney* a, int decimals);
// The integer part toward minus infinity (-2.5 gives -3).
CMoney* pstEntMonetaire(CMoney* a);
// The absolute value of the fractional part (-2.25 gives 0.25).
CMoney* pstDecMonetaire(CMoney* a);

// Numbers to amounts; null when out of range. A double is rounded to the
// nearest millionth; not-a-number and infinities are out of range.
CMoney* pstInt32VersMonetaire(CMoney* a, int n);
CMoney* pstTresLongVersMonetaire(CMoney* a, int64_t n);
CMoney* pstTresLongSansSigneVersMonetaire(CMoney* a, uint64_t n);
CMoney* pstDoubleVersMonetaire(CMoney* a, double x);

// The integer part, truncated toward zero; 1 when it fits the result type
// (the result is not written otherwise). Every amount fits 64 bits.
int bMonetaireVersInt32(const CMoney* a, int* n);
int bMonetaireVersTresLong(const CMoney* a, int64_t* n);
// Rounded to the nearest integer; 1 when it is not negative.
int bMonetaireVersTresLongSansSigne(const CMoney* a, uint64_t* n);
// Rounded to the nearest integer; outside the result type's range the
// nearest bound is returned.
int lMonetaireVersInt32(const CMoney* a);
int64_t lMonetaireVersTresLong(const CMoney* a);
uint64_t lMonetaireVersTresLongSansSigne(const CMoney* a);
// The double nearest to the amount.
double dMonetaireVersDouble(const CMoney* a);

// The 10-byte sortable key: the bytes from the most significant down, the
// first with its top bit flipped, so that keys sort as amounts do.
void MonetaireVersCleZB(BYTE* key, const CMoney* a);
