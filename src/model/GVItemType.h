// What each item type means to the rest of the driver: its name, the host
// value type its values are read and written as, its classification, the
// item type a host value type or a host database-engine type code maps to,
// and the rule that picks a numeric item type from a count of digits.
//
// Every function here is pure: numbers outside the known range give 0, the
// unknown-type name or false, never an error.
#pragma once

#include <ov/GVItemType.h>

#include <cstdint>

#include "hostvalues/AnyTypes.h"

class IGVItemDescription;

// The item type's name ("GV_IT_TEXTE", ...); "Type inconnu" for 8 and for
// any number outside 0 to 33.
const wchar_t* g_pszGetGVItemTypeName(int type);

// The host value type (a CAny type code) of each item type's values, by
// item type 0 to 33 (8 has none).
inline constexpr uint16_t g_awItemHostTypes[GV_IT_LAST + 1] = {
    KSTYPE_VIDE, KSTYPE_I8, KSTYPE_DSTRA, KSTYPE_I2, KSTYPE_I1, KSTYPE_I4,
    KSTYPE_R4, KSTYPE_R8, KSTYPE_VIDE, KSTYPE_UI2, KSTYPE_DATEA, KSTYPE_TIMEA,
    KSTYPE_UI1, KSTYPE_R8, KSTYPE_DATEA, KSTYPE_DSTRA, KSTYPE_BIN, KSTYPE_CY,
    KSTYPE_BIN, KSTYPE_I8, KSTYPE_UI8, KSTYPE_DSTRA, KSTYPE_UI4, KSTYPE_BIN,
    KSTYPE_DATETIME, KSTYPE_DUREE, KSTYPE_CARA, KSTYPE_BOOL, KSTYPE_I4, KSTYPE_DSTRW,
    KSTYPE_DSTRW, KSTYPE_DECIMAL, KSTYPE_OBJET_135, KSTYPE_OBJET_136,
};
// The host value type of the item type's values; 0 for a type outside 1 to
// 33. The second argument is not looked at.
inline uint16_t ConverteItemToKSType(int type, int = 0) {
  return type < 1 || type > GV_IT_LAST ? KSTYPE_VIDE : g_awItemHostTypes[type];
}
// The same for the item type that the description answers.
uint16_t ConverteItemToKSType(IGVItemDescription* item);

// The item type that values of a host type are stored as; 0 for a host type
// without one. Not the inverse of ConverteItemToKSType: ANSI text (19) maps
// to the text memo and wide text (16) to the Unicode memo.
eGV_ITEMTYPE ConvertKSTypeToeItem(int hostType);

bool bIsTextUnicode(int type);  // 29, 30
bool bIsTextAnsi(int type);     // 2, 15
bool bIsTextAW(int type);       // 2, 15, 29, 30
inline bool g_bIsMemoType(int type) {
  return type == GV_IT_MEMOTEXTE || type == GV_IT_MEMOBINAIRE || type == GV_IT_MEMOUNICODE;
}
bool g_bIsMemoTextType(int type);    // 15, 30
bool g_bIsMemoBinaryType(int type);  // 18
// Integers, reals, currency, durations, booleans and decimals.
bool g_bIsNumericalType(int type);

// The bytes of a signed binary integer that holds every value of p digits,
// p from 0 to 38: ceil((ceil(p log2 10) + 1) / 8), 0 for p = 0.
extern const int mg_PToN[39];

// The digit rule: the item type and element size for `integerDigits`
// digits before and `decimalDigits` after the point. Negative counts, and
// counts no integer, currency or decimal holds, give an 8-byte real.
void g_GetTypeFromFormat(int integerDigits, int decimalDigits, eGV_ITEMTYPE* type, int* size);
// The digits and decimals that a numeric host type holds; false for any
// other host type (the outputs are then left alone).
bool g_bGetDecimalInfo(int hostType, int* digits, int* decimals);
// A Unicode text becomes an ANSI text of half the size, a Unicode memo a
// text memo; other types stay as they are.
void g_Type2Ansi(int* type, int* size);

// The item type of a host database engine type code (0 to 43); the text
// memo for any other code.
eGV_ITEMTYPE g_eGetGVItemTypeFromEngineCode(int code);
