/*
 * Answers questions about item types from constant tables and switches: their names, their classes
 * (text, memo, numerical), and their match with host types, engine codes and digit counts.
 * CGVItemDescription forwards its static type rules here, so an item's answers and these functions
 * agree. Nothing is stored between calls and no order of calls is needed. Unknown input gets a
 * fallback value, or false, instead of an error. The tables are indexed by the numeric type or
 * code, so their order must follow the enumeration.
 */
#include "model/GVItemType.h"

#include <ov/IGVItemDescription.h>

#include "hostvalues/AnyTypes.h"

namespace {

struct STItemTypeInfo {
  const wchar_t* m_pszName;
  bool m_bNumerical;
};

// Indexed by item type; 8 has no name (nor a host type, g_awItemHostTypes).
constexpr STItemTypeInfo gstItemTypes[GV_IT_LAST + 1] = {
    {L"GV_IT_EMPTY", false},
    {L"GV_IT_IDAUTO", true},
    {L"GV_IT_TEXTE", false},
    {L"GV_IT_I2", true},
    {L"GV_IT_I1", true},
    {L"GV_IT_I4", true},
    {L"GV_IT_R4", true},
    {L"GV_IT_R8", true},
    {nullptr, false},
    {L"GV_IT_UI2", true},
    {L"GV_IT_DATE6", false},
    {L"GV_IT_HEURE", false},
    {L"GV_IT_UI1", true},
    {L"GV_IT_REELTURBO", true},
    {L"GV_IT_DATE8", false},
    {L"GV_IT_MEMOTEXTE", false},
    {L"GV_IT_MEMOBINAIRE4", false},
    {L"GV_IT_MONETAIRE", true},
    {L"GV_IT_MEMOBINAIRE", false},
    {L"GV_IT_I8", true},
    {L"GV_IT_UI8", true},
    {L"GV_IT_IMAGE", false},
    {L"GV_IT_UI4", true},
    {L"GV_IT_BINAIRE", false},
    {L"GV_IT_DATETIME", false},
    {L"GV_IT_TIMELENGHT", true},
    {L"GV_IT_CHAR", false},
    {L"GV_IT_BOOLEEN", true},
    {L"GV_IT_IDAUTO4", true},
    {L"GV_IT_UNICODE", false},
    {L"GV_IT_MEMOUNICODE", false},
    {L"GV_IT_DECIMAL", true},
    {L"GV_IT_ENUMERATION", false},
    {L"GV_IT_COMBINAISON", false},
};

// Guards each lookup in gstItemTypes. Type 8 passes although its entry has no name, so a reader of
// the name must still test for null.
bool bKnown(int type) { return type >= 0 && type <= GV_IT_LAST; }

// The item types of the host database engine's type codes 0 to 43.
constexpr eGV_ITEMTYPE geEngineTypes[44] = {
    GV_IT_EMPTY,      GV_IT_MEMOTEXTE,  GV_IT_TEXTE,      GV_IT_I2,          GV_IT_I1,
    GV_IT_I4,         GV_IT_R4,         GV_IT_R8,         GV_IT_I2,          GV_IT_UI2,
    GV_IT_DATE6,      GV_IT_HEURE,      GV_IT_CHAR,       GV_IT_REELTURBO,   GV_IT_DATE8,
    GV_IT_MEMOTEXTE,  GV_IT_MEMOTEXTE,  GV_IT_MONETAIRE,  GV_IT_MEMOBINAIRE, GV_IT_MEMOTEXTE,
    GV_IT_MEMOTEXTE,  GV_IT_MEMOTEXTE,  GV_IT_MEMOTEXTE,  GV_IT_IMAGE,       GV_IT_IDAUTO,
    GV_IT_I8,         GV_IT_UI4,        GV_IT_UI8,        GV_IT_BINAIRE,     GV_IT_MEMOTEXTE,
    GV_IT_MEMOBINAIRE, GV_IT_MEMOTEXTE, GV_IT_MEMOTEXTE,  GV_IT_I4,          GV_IT_DATETIME,
    GV_IT_TIMELENGHT, GV_IT_UI1,        GV_IT_BOOLEEN,    GV_IT_IDAUTO4,     GV_IT_UNICODE,
    GV_IT_MEMOUNICODE, GV_IT_DECIMAL,   GV_IT_I4,         GV_IT_BINAIRE,
};

}  // namespace

// Bytes for a decimal, indexed by its total digits (0 to 38): the fewest whose signed range holds
// them. Two digits fit one byte (99 is under 127), while three need two.
const int mg_PToN[39] = {0,  1,  1,  2,  2,  3,  3,  4,  4,  4,  5,  5,  6,  6,  6,  7,  7,  8,  8,  9,
                         9,  9,  10, 10, 11, 11, 11, 12, 12, 13, 13, 13, 14, 14, 15, 15, 16, 16, 16};

// The answer is never null and points to a literal, so the caller must not free it.
const wchar_t* g_pszGetGVItemTypeName(int type) {
  if (!bKnown(type) || gstItemTypes[type].m_pszName == nullptr) return L"Type inconnu";
  return gstItemTypes[type].m_pszName;
}

uint16_t ConverteItemToKSType(IGVItemDescription* item) { return ConverteItemToKSType(item->eGVGetItemType()); }

// Several host types share one item type (both date forms give GV_IT_DATE8), so converting there
// and back may not restore the host type. Automatic identifiers never come out of it: a 64-bit
// integer gives plain GV_IT_I8.
eGV_ITEMTYPE ConvertKSTypeToeItem(int hostType) {
  switch (hostType) {
    case KSTYPE_BOOL: return GV_IT_BOOLEEN;
    case KSTYPE_UI1: return GV_IT_UI1;
    case KSTYPE_UI2: return GV_IT_UI2;
    case KSTYPE_UI4: return GV_IT_UI4;
    case KSTYPE_UI8: return GV_IT_UI8;
    case KSTYPE_I1: return GV_IT_I1;
    case KSTYPE_I2: return GV_IT_I2;
    case KSTYPE_I4: return GV_IT_I4;
    case KSTYPE_I8: return GV_IT_I8;
    case KSTYPE_CY: return GV_IT_MONETAIRE;
    case KSTYPE_R4: return GV_IT_R4;
    case KSTYPE_R8: return GV_IT_R8;
    case KSTYPE_DECIMAL: return GV_IT_DECIMAL;
    case KSTYPE_UIX: return GV_IT_UI4;
    case KSTYPE_DSTRW: return GV_IT_MEMOUNICODE;
    case KSTYPE_CARA: return GV_IT_CHAR;
    case KSTYPE_PSTRA: return GV_IT_TEXTE;
    case KSTYPE_DSTRA: return GV_IT_MEMOTEXTE;
    case KSTYPE_DATEW: return GV_IT_DATE8;
    case KSTYPE_TIMEW: return GV_IT_HEURE;
    case KSTYPE_DATETIME: return GV_IT_DATETIME;
    case KSTYPE_DUREE: return GV_IT_TIMELENGHT;
    case KSTYPE_BIN: return GV_IT_MEMOBINAIRE;
    case KSTYPE_CARW: return GV_IT_UNICODE;
    case KSTYPE_PSTRW: return GV_IT_UNICODE;
    case KSTYPE_DATEA: return GV_IT_DATE8;
    case KSTYPE_TIMEA: return GV_IT_HEURE;
    case KSTYPE_OBJET_135: return GV_IT_ENUMERATION;
    case KSTYPE_OBJET_136: return GV_IT_COMBINAISON;
    default: return GV_IT_EMPTY;
  }
}

bool bIsTextUnicode(int type) { return type == GV_IT_UNICODE || type == GV_IT_MEMOUNICODE; }
bool bIsTextAnsi(int type) { return type == GV_IT_TEXTE || type == GV_IT_MEMOTEXTE; }
bool bIsTextAW(int type) { return bIsTextAnsi(type) || bIsTextUnicode(type); }
bool g_bIsMemoTextType(int type) { return type == GV_IT_MEMOTEXTE || type == GV_IT_MEMOUNICODE; }
bool g_bIsMemoBinaryType(int type) { return type == GV_IT_MEMOBINAIRE; }
// The range test comes first because the type indexes the table; an unknown type counts as not
// numerical.
bool g_bIsNumericalType(int type) { return bKnown(type) && gstItemTypes[type].m_bNumerical; }

void g_GetTypeFromFormat(int integerDigits, int decimalDigits, eGV_ITEMTYPE* type, int* size) {
  eGV_ITEMTYPE result = GV_IT_R8;
  int bytes = 8;
  const int i = integerDigits;
  const int d = decimalDigits;
  // A negative count, or more than 38 digits in total, keeps the 8-byte real set above.
  if (i >= 0 && d >= 0) {
    // A 64-bit integer holds every number of 18 digits, not every one of
    // 19 (9223372036854775807 is the largest): 19 digits are a decimal.
    if (d == 0 && i <= 18) {
      // No digits at all means no format was given a size, so the real stays.
      if (i == 0) {
        result = GV_IT_R8, bytes = 8;
      } else if (i <= 2) {
        result = GV_IT_I1, bytes = 1;
      } else if (i <= 4) {
        result = GV_IT_I2, bytes = 2;
      } else if (i <= 9) {
        // Nine digits is the limit, since ten can pass 2147483647.
        result = GV_IT_I4, bytes = 4;
      } else {
        result = GV_IT_I8, bytes = 8;
      }
    } else if (d >= 1 && d <= 6 && i <= 10) {
      // Tested before the decimal: 10 and 2 digits give a 10-byte currency, 12 and 2 a decimal of
      // mg_PToN[14], 6 bytes.
      result = GV_IT_MONETAIRE, bytes = 10;
    } else if (d <= 38 && i <= 38 && i + d <= 38) {
      // Each count is bounded before the sum, which keeps the addition from overflowing and the
      // index inside mg_PToN.
      result = GV_IT_DECIMAL, bytes = mg_PToN[i + d];
    }
  }
  *type = result;
  *size = bytes;
}

// On false, as for reals and texts, neither output is written.
bool g_bGetDecimalInfo(int hostType, int* digits, int* decimals) {
  int n;
  int scale = 0;
  switch (hostType) {
    case KSTYPE_BOOL: n = 1; break;
    case KSTYPE_UI1:
    case KSTYPE_I1: n = 3; break;
    case KSTYPE_UI2:
    case KSTYPE_I2: n = 5; break;
    case KSTYPE_UI4:
    case KSTYPE_I4:
    case KSTYPE_UIX: n = 10; break;
    case KSTYPE_UI8:
    case KSTYPE_I8:
    case KSTYPE_DUREE: n = 19; break;
    case KSTYPE_CY: n = 33, scale = 5; break;
    default: return false;
  }
  *digits = n;
  *decimals = scale;
  return true;
}

// Only the plain Unicode text halves its size, two bytes per character becoming one: 20 becomes
// 10. A memo keeps its size.
void g_Type2Ansi(int* type, int* size) {
  if (*type == GV_IT_UNICODE) {
    *type = GV_IT_TEXTE;
    *size >>= 1;
  } else if (*type == GV_IT_MEMOUNICODE) {
    *type = GV_IT_MEMOTEXTE;
  }
}

eGV_ITEMTYPE g_eGetGVItemTypeFromEngineCode(int code) {
  // The cast turns a negative code into a huge index, so one comparison rejects both ends; such
  // codes become a text memo.
  const unsigned index = static_cast<unsigned>(code);
  return index < 44 ? geEngineTypes[index] : GV_IT_MEMOTEXTE;
}
