// Column defaults: the text the server gives as a column's default read
// into a host value of the column's item, through the model's value
// conversion, and refused where the value would not hold it whole.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "model/GVCnvVariant.h"
#include "model/GVItemDescription.h"
#include "runtime/UserErrors.h"
#include "sql/escapement.h"

namespace {

constexpr int kSiteDefaultLiteral = 13;
constexpr int kDialectEmptyIsNull = 1;


// The significant digits of a number's mantissa (before any exponent),
// without leading or trailing zeros; the decimal point and sign are
// skipped, whatever character the point is.
std::string SignificantDigits(const std::string& number) {
  std::string digits;
  for (char c : number) {
    if (c == 'e' || c == 'E') break;
    if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits.push_back(c);
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return digits;
}

// Whether a real read from `text` holds the number the text writes: its
// shortest form with as many significant digits gives the same digits.
// Values of other types: true.
bool RealKeepsDigits(const CAny& read, const std::wstring& text) {
  const int type = read.nGetTypeCode();
  double number = 0;
  if ((type != KSTYPE_R4 && type != KSTYPE_R8) || read.bIsNull() || read.nGetREAL(&number) != 0) return true;
  std::string ascii;
  for (wchar_t c : text) ascii.push_back(static_cast<unsigned long>(c) < 0x80 ? static_cast<char>(c) : '?');
  const std::string wanted = SignificantDigits(ascii);
  if (wanted.empty()) return number == 0;
  if (!std::isfinite(number)) return false;
  // A real's exact decimal expansion is finite: as many digits as the text
  // has show whether it is the text's number.
  const int precision = static_cast<int>(wanted.size()) - 1;
  std::vector<char> written(wanted.size() + 32);
  std::snprintf(written.data(), written.size(), "%.*e", precision, number);
  return SignificantDigits(written.data()) == wanted;
}

// What the conversion would cut: a fraction of a second finer than the
// milliseconds that dates, times and durations hold.
bool DefaultFitsHostType(uint16_t hostType, const std::wstring& text) {
  const bool dateOrTime = hostType == KSTYPE_DATEA || hostType == KSTYPE_TIMEA || hostType == KSTYPE_DATETIME ||
                          hostType == KSTYPE_DATEW || hostType == KSTYPE_TIMEW || hostType == KSTYPE_DUREE;
  if (!dateOrTime) return true;
  // The fraction follows the seconds of a time of day.
  const size_t point = text.rfind(L'.');
  if (point == std::wstring::npos || text.find(L':') > point) return true;
  for (size_t i = point + 4; i < text.size(); ++i)
    if (text[i] >= L'1' && text[i] <= L'9') return false;
  return true;
}

bool IsNullWord(const wchar_t* text) {
  const wchar_t* word = L"NULL";
  for (; *word != 0; ++text, ++word)
    if (*text != *word && *text != *word + (L'a' - L'A')) return false;
  return *text == 0;
}

}  // namespace

BOOL CGVConnectionDescription::bConvertStringToDefaultValue(CAny* value, const wchar_t* text, CGVItemDescription* item,
                                                            CGVError* error) {
  const uint16_t hostType = item->eGetItemKSType();
  value->__SetType(hostType, 0);
  if (text == nullptr || (text[0] == 0 && m_eDataSource == kDialectEmptyIsNull) || IsNullWord(text)) {
    value->m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    return TRUE;
  }
  if (text[0] == 0) return TRUE;
  auto refuse = [&]() {
    if (error != nullptr)
      error->AddError(GV_ERRORTYPE_GENERAL, kDebugClassConnection, kSiteDefaultLiteral, this, kUserErrorConversion,
                      static_cast<int>(KSTYPE_DSTRW), static_cast<int>(item->eGVGetItemType()), text);
    return FALSE;
  };
  const bool quoted = text[0] == L'\'';
  std::wstring unquoted;
  if (!quoted) {
    unquoted = text;
  } else if (!bUnquoteSQLLiteral(text, &unquoted)) {
    return refuse();
  }
  const bool binary = hostType == KSTYPE_BIN || hostType == KSTYPE_BUFFER || hostType == KSTYPE_MEMOIMG;
  std::string bytes;
  if (binary) {
    // Bytes come only from a literal of byte-sized characters; anything
    // else (a number, a bit literal, an expression) is no byte string.
    if (!quoted) return refuse();
    for (wchar_t c : unquoted) {
      if (static_cast<unsigned long>(c) > 0xFF) return refuse();
      bytes.push_back(static_cast<char>(c));
    }
  }
  if (!DefaultFitsHostType(hostType, unquoted)) return refuse();
  CGVConvertVariant* variant = s_pclDriver != nullptr ? s_pclDriver->pclAllocVariant(error, this) : nullptr;
  if (variant == nullptr) {
    CGVDriver::g_SetErrorNoMemory(error);
    return FALSE;
  }
  variant->AddRef();
  variant->InitTypeVariantAny(hostType, 0);
  variant->SetItemDesc(item, item);
  CAny read;
  BOOL result = binary ? variant->bSetValue(reinterpret_cast<const unsigned char*>(bytes.data()),
                                            static_cast<unsigned long>(bytes.size()))
                       : variant->bSetValueDB(unquoted.c_str(), static_cast<unsigned long>(unquoted.size()));
  result = result && variant->bGetValue(&read);
  variant->nRelease();
  if (!result) return FALSE;
  if (!RealKeepsDigits(read, unquoted)) return refuse();
  *value = read;
  return TRUE;
}
