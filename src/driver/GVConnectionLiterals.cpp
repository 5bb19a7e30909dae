// Literals of host values in the connection's dialect, and the SQL forms
// that compare date and time columns.
#include <ov/GVItemType.h>
#include <ov/IGVItemDescription.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "hostvalues/XTime.h"
#include "model/GVItemType.h"
#include "runtime/STManipAUB.h"
#include "runtime/TStringConcatAW.h"
#include "runtime/UserErrors.h"
#include "runtime/XYString.h"

namespace {

constexpr int kDialectNationalQuote1 = 1;
constexpr int kDialectNationalQuote2 = 2;

}  // namespace

namespace {

constexpr int kSiteCastTime = 14;
constexpr int kSiteCastDate = 15;
constexpr int kSiteCast = 16;
constexpr int kSiteBadDate = 18;
constexpr int kDialectOdbcAlways = 7;
constexpr int kDialectOdbcUnlessFlag = 8;

bool IsDateOrTimeHostType(int type) {
  return type == KSTYPE_DATEA || type == KSTYPE_TIMEA || type == KSTYPE_DATETIME;
}

// The failure of a cast: the host's code, the value's and the target type.
BOOL CastFailed(CGVError* error, CGVConnectionDescription* connection, int code, int from, int to, int site) {
  if (error != nullptr)
    error->SetAnyError(code, from, to, kDebugClassConnection, site, connection, nullptr, nullptr);
  return FALSE;
}

bool AllDigits(const wchar_t* text) {
  for (; *text != 0; ++text)
    if (*text < L'0' || *text > L'9') return false;
  return true;
}

}  // namespace

BOOL CGVConnectionDescription::bCastCAnyIntoDBType(CGVError* error, CAny* value, eGV_ITEMTYPE item,
                                                   eGV_ITEMTYPE item2, int exact) {
  const int t = value->nGetTypeCode();
  const int c = ConverteItemToKSType(item != GV_IT_EMPTY ? item : item2);
  if (c == t || (c == KSTYPE_DSTRA && t == KSTYPE_PSTRA) || (c == KSTYPE_DSTRW && t == KSTYPE_PSTRW)) return TRUE;
  if (IsDateOrTimeHostType(c)) {
    if (t == KSTYPE_DATETIME) return TRUE;
    if (t == KSTYPE_TIMEW || t == KSTYPE_TIMEA) {
      if (c == KSTYPE_DATEA) value->__SetType(KSTYPE_DATEA, 0);
      return TRUE;
    }
    int code = value->__nCastTo(KSTYPE_DSTRA, nullptr, 0);
    if (code >= 100) return CastFailed(error, this, code, t, KSTYPE_DSTRA, kSiteCastDate);
    if (item2 == GV_IT_HEURE) {
      const char* text = nullptr;
      value->__nCastToString(&text, nullptr);
      std::wstring padded;
      for (const char* p = text != nullptr ? text : ""; *p != 0; ++p) padded += static_cast<wchar_t>(static_cast<unsigned char>(*p));
      if (padded.size() < 4) {
        padded.append(4 - padded.size(), L'0');
        value->__nSetString(padded.c_str(), static_cast<int>(padded.size()), nullptr);
      }
      code = value->__nCastTo(KSTYPE_TIMEA, nullptr, 0);
      if (code >= 100) return CastFailed(error, this, code, t, KSTYPE_TIMEA, kSiteCastTime);
      return TRUE;
    }
    code = value->__nCastTo(static_cast<uint16_t>(c), nullptr, 0);
    if (code >= 100) return CastFailed(error, this, code, t, c, kSiteCastDate);
    return TRUE;
  }
  if (t == KSTYPE_BIN || t == KSTYPE_BUFFER || t == KSTYPE_MEMOIMG) return TRUE;
  if (!exact) {
    // The column holds the value as it is.
    const bool holds = (t == KSTYPE_I2 && c == KSTYPE_I1) ||
                       (t == KSTYPE_I4 && (c == KSTYPE_I1 || c == KSTYPE_I2 || c == KSTYPE_R4)) ||
                       (t == KSTYPE_R4 && (c == KSTYPE_I1 || c == KSTYPE_I2 || c == KSTYPE_I4 || c == KSTYPE_I8)) ||
                       (t == KSTYPE_R8 && (c == KSTYPE_I1 || c == KSTYPE_I2 || c == KSTYPE_I4 || c == KSTYPE_I8 ||
                                           c == KSTYPE_R4));
    if (holds) return TRUE;
    if (t == KSTYPE_I8) {
      if (c == KSTYPE_I1 || c == KSTYPE_I2 || c == KSTYPE_R4 || c == KSTYPE_R8) return TRUE;
      int64_t wide = 0;
      if (c == KSTYPE_I4 && value->nGetINT_64(&wide) == 0 && (wide < -2147483647LL || wide > 2147483646LL))
        return TRUE;
    }
  }
  const int code = value->__nCastTo(static_cast<uint16_t>(c), nullptr, 0);
  if (code >= 100) return CastFailed(error, this, code, t, c, kSiteCast);
  return TRUE;
}

BOOL CGVConnectionDescription::_bDateToString(CGVError* error, CTStringConcatAW* out, const CAny* value,
                                              eGV_ITEMTYPE item, int flag) {
  out->SetStrCte(L"", 0);
  CAny copy(*value);
  const int t = copy.nGetTypeCode();
  const wchar_t* text = nullptr;
  const int code = copy.__nCastToString(&text, nullptr);
  if (code >= 100) return CastFailed(error, this, code, t, KSTYPE_DSTRW, kSiteCastDate);
  if (text == nullptr || text[0] == 0) {
    out->AddStrCte(L"NULL", 4);
    return TRUE;
  }
  // The host's date and time texts are digits (a date-time may hold one
  // space); anything else is no date or time and never becomes a literal.
  std::wstring digits;
  for (const wchar_t* p = text; *p != 0; ++p)
    if (*p != L' ') digits += *p;
  if (!AllDigits(digits.c_str())) {
    if (error != nullptr)
      error->AddError(GV_ERRORTYPE_GENERAL, kDebugClassConnection, kSiteBadDate, this, kUserErrorBadValue);
    return FALSE;
  }
  const bool time = t == KSTYPE_TIMEW || t == KSTYPE_TIMEA || (t == KSTYPE_DATETIME && item == GV_IT_HEURE);
  CXTime instant;
  wchar_t date[16] = L"";
  wchar_t clock[16] = L"";
  if (time && t != KSTYPE_DATETIME) {
    instant.bSetKSTimeMin(digits.c_str(), 0);
  } else {
    instant.bSetKSDateTimeMin(digits.c_str(), 0);
  }
  instant.GetKSDate(date);
  instant.GetKSTime(clock);
  const bool zeroDate = digits.compare(0, 8, L"00000000") == 0 && digits.size() >= 8;
  wchar_t literal[64];
  const wchar_t* timePart = clock;  // HHMMSSCCC
  if (time) {
    std::swprintf(literal, 64, L"'%.2ls:%.2ls:%.2ls.%.3ls'", timePart, timePart + 2, timePart + 4, timePart + 6);
  } else if (t == KSTYPE_DATEW || t == KSTYPE_DATEA) {
    if (zeroDate) {
      std::swprintf(literal, 64, L"'0000-00-00'");
    } else {
      std::swprintf(literal, 64, L"'%.4ls-%.2ls-%.2ls'", date, date + 4, date + 6);
    }
  } else if (zeroDate) {
    // The zero date with a time of day, as the server writes it.
    std::swprintf(literal, 64, L"'0000-00-00 %.2ls:%.2ls:%.2ls.%.3ls'", timePart, timePart + 2, timePart + 4,
                  timePart + 6);
  } else {
    std::swprintf(literal, 64, L"'%.4ls-%.2ls-%.2ls %.2ls:%.2ls:%.2ls.%.3ls'", date, date + 4, date + 6, timePart,
                  timePart + 2, timePart + 4, timePart + 6);
  }
  const bool odbc = m_eDataSource == kDialectOdbcAlways || (m_eDataSource == kDialectOdbcUnlessFlag && flag == 0);
  if (odbc) {
    const wchar_t* open = time ? L"{t " : (t == KSTYPE_DATEW || t == KSTYPE_DATEA) ? L"{d " : L"{ts ";
    out->AddStrCte(open, static_cast<long>(std::wcslen(open)));
  }
  out->Add(literal, static_cast<long>(std::wcslen(literal)));
  if (odbc) out->AddStrCte(L"}", 1);
  return TRUE;
}

BOOL CGVConnectionDescription::bConvertValueToString(CGVError* error, CTStringConcatAW* out, const CAny* value,
                                                     eGV_ITEMTYPE item, eGV_ITEMTYPE item2, int flag, int) {
  out->SetStrCte(L"", 0);
  if (value->bIsNull()) {
    out->AddStrCte(L"NULL", 4);
    return TRUE;
  }
  CAny copy(*value);
  if (item != GV_IT_EMPTY) {
    // A value whose cast fails is never written as it was.
    if (!bCastCAnyIntoDBType(error, &copy, item, item2, 1)) return FALSE;
  }
  const int t = copy.nGetTypeCode();
  switch (t) {
    case KSTYPE_VIDE:
      out->AddStrCte(L"NULL", 4);
      return TRUE;
    case KSTYPE_BOOL: {
      int truth = 0;
      copy.nGetINT(&truth);
      return _bBoolToString(error, out, truth);
    }
    case KSTYPE_DATEW:
    case KSTYPE_TIMEW:
    case KSTYPE_DATETIME:
    case KSTYPE_DATEA:
    case KSTYPE_TIMEA:
      return _bDateToString(error, out, &copy, item, flag);
    case KSTYPE_DSTRW:
    case KSTYPE_CARA:
    case KSTYPE_PSTRA:
    case KSTYPE_DSTRA:
    case KSTYPE_BIN:
    case KSTYPE_BUFFER:
    case KSTYPE_MEMOIMG:
    case KSTYPE_CARW:
    case KSTYPE_PSTRW: {
      // Every text becomes a dynamic string of its width, every binary a
      // binary buffer; their bytes go to the escaping.
      const bool wide = t == KSTYPE_DSTRW || t == KSTYPE_CARW || t == KSTYPE_PSTRW;
      const bool binary = t == KSTYPE_BIN || t == KSTYPE_BUFFER || t == KSTYPE_MEMOIMG;
      const uint16_t target = binary ? KSTYPE_BIN : wide ? KSTYPE_DSTRW : KSTYPE_DSTRA;
      const int code = copy.__nCastTo(target, nullptr, 0);
      if (code >= 100) return CastFailed(error, this, code, t, target, kSiteCast);
      STManipAUB data{};
      copy.nGetManipAUB(&data);
      // A binary without bytes is NULL; an empty text is the empty literal.
      if (data.m_pData == nullptr && binary) {
        out->AddStrCte(L"NULL", 4);
        return TRUE;
      }
      size_t size = 0;
      const BYTE* bytes = data.pbyGetContenuUtile(&size);
      return _bEscapeString(error, out, target, bytes, static_cast<unsigned long>(size));
    }
    default: {
      CXYString<wchar_t> text;
      const int code = copy.__nFillString(&text, nullptr);
      if (code >= 100) return CastFailed(error, this, code, t, KSTYPE_DSTRW, kSiteCast);
      std::wstring number = text.pszGet() != nullptr ? text.pszGet() : L"";
      if (t >= KSTYPE_CY && t <= KSTYPE_DECIMAL)
        for (wchar_t& c : number)
          if (c == L',') c = L'.';
      out->Add(number.c_str(), static_cast<long>(number.size()));
      return TRUE;
    }
  }
}

BOOL CGVConnectionDescription::_bBoolToString(CGVError*, CTStringConcatAW* out, int value) {
  out->SetStrCte(value ? L"1" : L"0", 1);
  return TRUE;
}

BOOL CGVConnectionDescription::_bEscapeString(CGVError*, CTStringConcatAW* out, unsigned short hostType,
                                              const unsigned char* data, unsigned long size) {
  out->SetStrCte(L"", 0);
  if (size == 0 || data == nullptr) {
    out->AddStrCte(L"''", 2);
    return TRUE;
  }
  std::wstring text;
  if (hostType == KSTYPE_DSTRW || hostType == 20 || hostType == 81 || hostType == KSTYPE_PSTRW) {
    const auto* wide = reinterpret_cast<const wchar_t*>(data);
    size_t n = size / sizeof(wchar_t);
    while (n > 0 && wide[n - 1] == 0) --n;
    text.assign(wide, n);
    const bool national = m_eDataSource == kDialectNationalQuote1 || m_eDataSource == kDialectNationalQuote2;
    out->AddStrCte(national ? L"N'" : L"'", national ? 2 : 1);
  } else {
    const char* bytes = reinterpret_cast<const char*>(data);
    CTString wide;
    wide.SetANSIEx(bytes, static_cast<int>(strnlen(bytes, size)), static_cast<unsigned>(m_nHostCodePage));
    text = wide.pszGet();
    out->AddStrCte(L"'", 1);
  }
  std::wstring doubled;
  for (wchar_t c : text) {
    if (c == L'\'') doubled += L'\'';
    doubled += c;
  }
  doubled += L'\'';
  out->Add(doubled.c_str(), static_cast<long>(doubled.size()));
  return TRUE;
}

BOOL CGVConnectionDescription::bConvertExpressionToString(CGVError*, CTStringConcatAW* out,
                                                          const wchar_t* expression, IGVItemDescription* item,
                                                          IGVItemDescription*) {
  out->SetStrCte(L"", 0);
  const wchar_t* column = expression != nullptr ? expression : L"";
  const long length = static_cast<long>(std::wcslen(column));
  auto add = [&](const wchar_t* text) { out->AddStrCte(text, static_cast<long>(std::wcslen(text))); };
  const int type = item != nullptr ? item->eGVGetItemType() : 0;
  const int size = item != nullptr ? item->nGetItemSize() : 0;
  if (type == GV_IT_DATE8) {
    add(L"DATE_FORMAT(");
    out->Add(column, length);
    add(L",'%Y%m%d')");
    return TRUE;
  }
  if (type == GV_IT_DATETIME) {
    add(L"SUBSTR(DATE_FORMAT(");
    out->Add(column, length);
    add(L",'%Y%m%d%H%i%S%f'), 1, 17)");
    return TRUE;
  }
  if (type == GV_IT_HEURE && size >= 5 && size <= 10) {
    // A time item of size n holds n - 1 digits: HHMM, then seconds, then
    // milliseconds.
    const bool whole = size == 5 || size == 7;
    if (!whole) add(L"SUBSTR(");
    add(L"TIME_FORMAT(");
    out->Add(column, length);
    add(size == 5 ? L",'%H%i')" : size <= 7 ? L",'%H%i%S')" : L",'%H%i%S%f')");
    if (!whole) {
      add(L", 1, ");
      out->AddNumber(static_cast<long>(size - 1), 0);
      add(L")");
    }
    return TRUE;
  }
  out->Add(column, length);
  return FALSE;
}
