// The connection's SQL types: the item type of a declared column type, and
// the column type of an item.
#include <ov/GVItemType.h>
#include <ov/IGVItemDescription.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <new>
#include <string>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "model/GVItemType.h"
#include "model/GVMapConvertType.h"
#include "runtime/SQLWhiteSpace.h"
#include "runtime/UserErrors.h"
#include "runtime/XYString.h"

namespace {

constexpr int kSiteNoSQLType = 11;
constexpr int kDialectRealIsDouble = 13;
constexpr int kDialectLongText = 3;

bool StartsWith(const std::wstring& text, size_t at, const wchar_t* prefix) {
  return text.compare(at, std::wcslen(prefix), prefix) == 0;
}

// The number in parentheses right after `nameLength` characters of the
// declaration, blanks allowed around it; 1 when there is none.
int SizeInDeclaration(const wchar_t* declaration, size_t nameLength) {
  const size_t length = std::wcslen(declaration);
  if (length < nameLength + 3) return 1;
  const wchar_t* c = declaration + nameLength;
  while (s_bEspaceSQL(*c)) ++c;
  if (*c != L'(') return 1;
  ++c;
  while (s_bEspaceSQL(*c)) ++c;
  const wchar_t* digits = c;
  while (*c >= L'0' && *c <= L'9') ++c;
  if (c == digits) return 1;
  const wchar_t* end = c;
  while (s_bEspaceSQL(*c)) ++c;
  if (*c != L')') return 1;
  // A number too long for an int is no size the server gives.
  if (end - digits > 9) return 1;
  return static_cast<int>(std::wcstol(digits, nullptr, 10));
}

// The first and second numbers of "(p, s)" in the declaration; 0 without.
void PrecisionAndScale(const wchar_t* declaration, int* precision, int* scale) {
  *precision = 0;
  *scale = 0;
  const wchar_t* open = std::wcschr(declaration, L'(');
  if (open == nullptr) return;
  *precision = static_cast<int>(std::wcstol(open + 1, nullptr, 10));
  const wchar_t* comma = std::wcschr(open, L',');
  if (comma != nullptr) *scale = static_cast<int>(std::wcstol(comma + 1, nullptr, 10));
}

// The UTF-16 units a character of the column's character set (or
// collation) takes at most: 2 for the character sets that hold characters
// above U+FFFF (utf8mb4, utf16, utf16le, utf32), 1 for utf8 (utf8mb3) and
// ucs2, 0 for a character set read as code-page text.
int UnicodeUnitsPerCharacter(const wchar_t* charset) {
  if (charset == nullptr || charset[0] == 0) return 0;
  std::wstring lower;
  for (const wchar_t* c = charset; *c != 0 && lower.size() < 7; ++c) lower += static_cast<wchar_t>(std::towlower(*c));
  if (lower.compare(0, 7, L"utf8mb4") == 0 || lower.compare(0, 5, L"utf16") == 0 ||
      lower.compare(0, 5, L"utf32") == 0)
    return 2;
  return lower.compare(0, 4, L"ucs2") == 0 || lower.compare(0, 4, L"utf8") == 0 ? 1 : 0;
}

}  // namespace

BOOL CGVConnectionDescription::bSQLTypeNameToGVType(CGVError*, eGV_ITEMTYPE* type, unsigned* size,
                                                    unsigned* integerDigits, unsigned* decimals,
                                                    const wchar_t* declaration, const wchar_t* charset) {
  if (declaration == nullptr) declaration = L"";
  std::wstring upper;
  for (const wchar_t* c = declaration; *c != 0; ++c) upper += static_cast<wchar_t>(std::towupper(*c));
  size_t at = 0;
  bool isUnsigned = false;
  if (StartsWith(upper, 0, L"UNSIGNED") && upper.size() > 8 && s_bEspaceSQL(upper[8])) {
    isUnsigned = true;
    at = 8;
    while (at < upper.size() && s_bEspaceSQL(upper[at])) ++at;
  }
  for (size_t found = upper.find(L"UNSIGNED", 1); found != std::wstring::npos; found = upper.find(L"UNSIGNED", found + 1)) {
    const size_t after = found + 8;
    if (s_bEspaceSQL(upper[found - 1]) && (after == upper.size() || s_bEspaceSQL(upper[after]))) isUnsigned = true;
  }
  // The declaration from the skipped position, as given (for the numbers).
  const wchar_t* given = declaration + at;
  auto sizeAfter = [&](const wchar_t* name) { return SizeInDeclaration(given, std::wcslen(name)); };
  auto is = [&](const wchar_t* name) { return StartsWith(upper, at, name); };

  // A declaration no row below names (the server's own types such as
  // INET6, INET4 and UUID): a text memo, which reads and writes the value as
  // the server's text of it.
  eGV_ITEMTYPE t = GV_IT_MEMOTEXTE;
  long long s = 8;
  if (is(L"GEOMETRY") || is(L"POINT") || is(L"LINESTRING") || is(L"POLYGON") || is(L"MULTIPOINT") ||
      is(L"MULTILINESTRING") || is(L"MULTIPOLYGON") || is(L"GEOMCOLLECTION")) {
    // The spatial types: their bytes are read whole, as a binary memo
    // carries them.
    t = GV_IT_MEMOBINAIRE, s = 8;
  } else if (is(L"YEAR")) {
    t = GV_IT_DATE8, s = 9;
  } else if (is(L"VARCHAR") || is(L"VARYING CHARACTER") || is(L"CHARACTER")) {
    const wchar_t* name = is(L"VARCHAR") ? L"VARCHAR" : is(L"VARYING CHARACTER") ? L"VARYING CHARACTER" : L"CHARACTER";
    t = GV_IT_TEXTE, s = static_cast<long long>(sizeAfter(name)) + 1;
  } else if (is(L"NCHAR") || is(L"NATIVE CHARACTER") || is(L"NVARCHAR")) {
    const wchar_t* name = is(L"NCHAR") ? L"NCHAR" : is(L"NVARCHAR") ? L"NVARCHAR" : L"NATIVE CHARACTER";
    t = GV_IT_UNICODE, s = static_cast<long long>(sizeAfter(name)) * 2 + 2;
  } else if (is(L"TINYTEXT")) {
    t = GV_IT_MEMOTEXTE, s = 8;
  } else if (is(L"TINYINT")) {
    t = isUnsigned ? GV_IT_UI1 : GV_IT_I1, s = 1;
  } else if (is(L"TINYBLOB")) {
    t = GV_IT_MEMOBINAIRE, s = 8;
  } else if (is(L"TIMESTAMP")) {
    t = GV_IT_DATETIME, s = 8;
  } else if (is(L"TIME")) {
    // MariaDB's TIME runs from -838:59:59 to 838:59:59 with fractions: a
    // duration holds every value, a time of day would not.
    t = GV_IT_TIMELENGHT, s = 8;
  } else if (is(L"TEXT") || is(L"CLOB") || is(L"SET") || is(L"MEDIUMTEXT") || is(L"LONGTEXT") || is(L"ENUM")) {
    t = GV_IT_MEMOTEXTE, s = 8;
  } else if (is(L"NTEXT")) {
    t = GV_IT_MEMOUNICODE, s = 8;
  } else if (is(L"SMALLINT") || is(L"INT2")) {
    t = isUnsigned ? GV_IT_UI2 : GV_IT_I2, s = 2;
  } else if (is(L"REAL")) {
    if (m_eDataSource == kDialectRealIsDouble) {
      t = GV_IT_R8, s = 8;
    } else {
      t = GV_IT_R4, s = 4;
    }
  } else if (is(L"INT8")) {
    t = isUnsigned ? GV_IT_UI8 : GV_IT_I8, s = 8;
  } else if (is(L"MEDIUMINT") || is(L"INTEGER") || is(L"INT")) {
    t = isUnsigned ? GV_IT_UI4 : GV_IT_I4, s = 4;
  } else if (is(L"MEDIUMBLOB") || is(L"LONGBLOB")) {
    t = GV_IT_MEMOBINAIRE, s = 8;
  } else if (is(L"FLOAT")) {
    // FLOAT(p) with p from 25 to 53 is a double precision column.
    int precision = 0, scale = 0;
    PrecisionAndScale(given, &precision, &scale);
    const bool single = std::wcschr(given, L',') != nullptr || precision <= 24;
    t = single ? GV_IT_R4 : GV_IT_R8, s = single ? 4 : 8;
  } else if (is(L"DOUBLE")) {
    t = GV_IT_R8, s = 8;
  } else if (is(L"DECIMAL") || is(L"DEC") || is(L"NUMERIC")) {
    int precision = 0, scale = 0;
    PrecisionAndScale(given, &precision, &scale);
    *integerDigits = static_cast<unsigned>(precision - scale);
    *decimals = static_cast<unsigned>(scale);
    int digitsSize = 0;
    g_GetTypeFromFormat(precision - scale, scale, &t, &digitsSize);
    s = digitsSize;
  } else if (is(L"DATETIME")) {
    t = GV_IT_DATETIME, s = 8;
  } else if (is(L"DATE")) {
    t = GV_IT_DATE8, s = 9;
  } else if (is(L"CHAR")) {
    if (std::wcslen(given) == 4) {
      t = GV_IT_CHAR, s = 1;
    } else {
      t = GV_IT_TEXTE, s = static_cast<long long>(sizeAfter(L"CHAR")) + 1;
    }
  } else if (is(L"BOOL")) {
    t = GV_IT_I1, s = 1;
  } else if (is(L"BLOB")) {
    t = GV_IT_MEMOBINAIRE, s = 8;
  } else if (is(L"BIGINT") || is(L"BIG INT")) {
    t = isUnsigned ? GV_IT_UI8 : GV_IT_I8, s = 8;
  } else if (is(L"BIT")) {
    // BIT(n) beyond one bit is read as its bytes, never cut to one.
    const int bits = sizeAfter(L"BIT");
    if (bits <= 1) {
      t = GV_IT_I1, s = 1;
    } else {
      t = GV_IT_BINAIRE, s = (bits + 7) / 8 + 2;
    }
  } else if (is(L"VARBINARY")) {
    t = GV_IT_BINAIRE, s = static_cast<long long>(sizeAfter(L"VARBINARY")) + 2;
  } else if (is(L"BINARY")) {
    t = GV_IT_BINAIRE, s = static_cast<long long>(sizeAfter(L"BINARY")) + 2;
  }

  if (const int units = UnicodeUnitsPerCharacter(charset); units != 0) {
    if (t == GV_IT_TEXTE) {
      // Room for n characters of the column's character set as UTF-16
      // units, and the terminating unit.
      t = GV_IT_UNICODE;
      s = (s - 1) * 2 * units + 2;
    } else if (t == GV_IT_MEMOTEXTE) {
      t = GV_IT_MEMOUNICODE;
    }
  }
  if (s > 65535) {
    if (t == GV_IT_BINAIRE) t = GV_IT_MEMOBINAIRE, s = 8;
    if (t == GV_IT_UNICODE) t = GV_IT_MEMOUNICODE, s = 8;
    if (t == GV_IT_TEXTE) t = GV_IT_MEMOTEXTE, s = 8;
  }
  *type = t;
  *size = static_cast<unsigned>(s);
  return TRUE;
}

BOOL CGVConnectionDescription::bGetMatchingSQLType(CGVError* error, IGVItemDescription* item,
                                                   CXYString<wchar_t>* text) {
  const eGV_ITEMTYPE type = item->eGVGetItemType();
  if (bIsTextUnicode(type) && !m_bUnicodeItemTypesAccepted) {
    if (error != nullptr) {
      const wchar_t* database = pszGetDefaultDataBaseEx();
      const wchar_t* source = pszGetDataBase();
      error->AddError(GV_ERRORTYPE_GENERAL, kDebugClassConnection, kSiteNoSQLType, this, kUserErrorNoSQLType,
                      database != nullptr ? database : L"", source != nullptr ? source : L"");
      error->SetInfoNames(item->pszGetSourceName(), item->pszGetName());
    }
    return FALSE;
  }
  if (m_eDataSource == GV_DATASOURCE_MARIADB && type == GV_IT_DECIMAL) {
    // MariaDB holds up to 65 digits, 30 of them after the point.
    int scale = item->nGetDecimalPart();
    if (scale > 30) scale = 30;
    if (scale < 0) scale = 0;
    int precision = item->nGetIntegerPart() + scale;
    if (precision > 65) precision = 65;
    if (precision < 1) precision = 1;
    if (scale > precision) scale = precision;
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"NUMERIC(%d,%d)", precision, scale);
    text->Set(buffer);
    return TRUE;
  }
  if (m_eDataSource == kDialectLongText && type == GV_IT_TEXTE && item->nGetLogicalSize(0) > 255) {
    text->Set(L"TEXT");
    return TRUE;
  }
  if (m_pclMapConvertType == nullptr) {
    auto* map = new (std::nothrow) CGVMapConvertType();
    if (map == nullptr) {
      CGVDriver::g_SetErrorNoMemory(error);
      return FALSE;
    }
    map->_Init();
    m_pclMapConvertType = map;
    _InitZB2NativeType();
  }
  return m_pclMapConvertType->bFormat(item, text) ? TRUE : FALSE;
}
