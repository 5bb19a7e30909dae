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

class IGVItemDescription;

// The item type's name ("GV_IT_TEXTE", ...); "Type inconnu" for 8 and for
// any number outside 0 to 33.
const wchar_t* g_pszGetGVItemTypeName(int type);

// The host value type (a CAny type code) of the item type's values; 0 for a
// type outside 1 to 33. The second argument is not looked at.
uint16_t ConverteItemToKSType(int type, int unused = 0);
// The same for the item type that the description answers.
uint16_t ConverteItemToKSType(IGVItemDescription* item);

// The item type that values of a host type are stored as; 0 for a host type
// without one. Not the inverse of ConverteItemToKSType: ANSI text (19) maps
// to the text memo and wide text (16) to the Unicode memo.
eGV_ITEMTYPE ConvertKSTypeToeItem(int hostType);

bool bIsTextUnicode(int type);  // 29, 30
bool bIsTextAnsi(int type);     // 2, 15
bool bIsTextAW(int type);       // 2, 15, 29, 30
bool g_bIsMemoType(int type);        // 15, 18, 30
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
