// A conversion variant receiving a result column's value as the client
// library hands it over: text in a code page by the value's host type, and
// dates, times and date-times by the layout of the text.
//
// Every digit the server sends is either kept or refused: numbers go
// through the host's text cast and a text it cannot read is an error;
// dates and times are read by their layout (every MariaDB layout, each
// fractional precision 0 to 6, to the millisecond the host's types hold),
// and a time the host's time of day cannot hold (negative, 24 hours or
// more) is an error. An error is user error 53
// and leaves the value as it was.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include <ov/IGVItemDescription.h>

#include "hostvalues/datetime.h"
#include "model/GVCnvVariant.h"
#include "model/GVHostTypeGroups.h"
#include "runtime/XYString.h"

namespace {

bool IsDigit(char character) { return character >= '0' && character <= '9'; }

bool AllDigits(const char* text, size_t from, size_t count) {
  for (size_t i = from; i < from + count; ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return true;
}

int Number(const char* text, size_t from, size_t count) {
  int value = 0;
  for (size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// The fields of a server date, time or date-time text, with their digits.
struct SServerTemporal {
  bool hasDate = false;
  bool hasTime = false;
  bool negative = false;
  char date[9] = {};      // YYYYMMDD
  long hours = 0;
  int minutes = 0;
  int seconds = 0;
  char fraction[7] = {};  // the fraction's digits, '0' padded to six
};

// Reads the time part at `text` (`n` characters): [-]H+:MM[:SS[.f{1,6}]],
// or the compact HHMM and HHMMSS when `compact`.
bool ReadTime(const char* text, size_t n, bool allowSign, bool compact, SServerTemporal* out) {
  size_t i = 0;
  std::memset(out->fraction, '0', 6);
  if (compact && (n == 4 || n == 6) && AllDigits(text, 0, n)) {
    out->hours = Number(text, 0, 2);
    out->minutes = Number(text, 2, 2);
    out->seconds = n == 6 ? Number(text, 4, 2) : 0;
    out->hasTime = true;
    return true;
  }
  if (allowSign && i < n && text[i] == '-') {
    out->negative = true;
    ++i;
  }
  const size_t hoursFrom = i;
  while (i < n && IsDigit(text[i]) && i - hoursFrom < 4) ++i;
  if (i == hoursFrom || i >= n || text[i] != ':') return false;
  out->hours = Number(text, hoursFrom, i - hoursFrom);
  ++i;
  if (i + 2 > n || !AllDigits(text, i, 2)) return false;
  out->minutes = Number(text, i, 2);
  i += 2;
  if (i < n) {
    if (text[i] != ':' || i + 3 > n || !AllDigits(text, i + 1, 2)) return false;
    out->seconds = Number(text, i + 1, 2);
    i += 3;
  }
  if (i < n) {
    if (text[i] != '.') return false;
    const size_t digits = n - i - 1;
    if (digits < 1 || digits > 6 || !AllDigits(text, i + 1, digits)) return false;
    std::memcpy(out->fraction, text + i + 1, digits);
    i = n;
  }
  out->hasTime = true;
  return true;
}

// Recognises the layouts of a server text: YYYY-MM-DD, YYYYMMDD,
// YYYYMMDDHHMMSS, either date followed by ' ' or 'T' and a time, or a time
// alone (HH:MM, [-]HHH:MM:SS[.f], HHMM, HHMMSS).
bool ReadTemporal(const char* text, size_t n, SServerTemporal* out) {
  if (text == nullptr || n == 0) return false;
  size_t i = 0;
  if (n >= 10 && AllDigits(text, 0, 4) && text[4] == '-' && AllDigits(text, 5, 2) && text[7] == '-' &&
      AllDigits(text, 8, 2)) {
    std::memcpy(out->date, text, 4);
    std::memcpy(out->date + 4, text + 5, 2);
    std::memcpy(out->date + 6, text + 8, 2);
    i = 10;
  } else if (n >= 8 && AllDigits(text, 0, 8) && (n == 8 || n == 14 || text[8] == ' ' || text[8] == 'T')) {
    std::memcpy(out->date, text, 8);
    i = 8;
    if (n == 14) {
      out->hasDate = true;
      return AllDigits(text, 8, 6) && ReadTime(text + 8, 6, false, true, out);
    }
  }
  if (i > 0) {
    out->hasDate = true;
    if (i == n) return true;
    if (text[i] != ' ' && text[i] != 'T') return false;
    return ReadTime(text + i + 1, n - i - 1, false, false, out);
  }
  return ReadTime(text, n, true, true, out);
}

}  // namespace

// ---- Database text ----

BOOL CGVConvertVariant::bSetValueDB(const char* text, unsigned long n, unsigned int codePage) {
  if (m_nDBState == 0 && !bInitBufferDB()) return FALSE;
  if (text == nullptr) n = 0;
  if (n == 0) {
    // An empty text is a value, not NULL: the type's empty value.
    _MarkRead();
    if (_bHoldsAny()) {
      // A value of the same type would otherwise keep its old content.
      const unsigned short type = nGetKSType();
      m_clValue.__SetType(KSTYPE_VIDE, 0);
      m_clValue.__SetType(type, 0);
      _ClearFlags();
      return TRUE;
    }
    return bSetValue(static_cast<const unsigned char*>(nullptr), 0);
  }
  _MarkRead();
  const unsigned short type = nGetKSType();
  if ((type >= 16 && type <= 23) || type == KSTYPE_CARW || type == KSTYPE_PSTRW || type == 134) {
    return _bSetValue(text, n, codePage, true);
  }
  if (g_bIsCastNumberType(type)) {
    CXYString<wchar_t> wide;
    const int made = wide.nConversion(text, static_cast<int>(std::min<unsigned long>(n, 0x7FFFFFF0ul)), codePage);
    if (STRMEM_bAllocatorFailed(made)) return _bNoMemory();
    return _bSetNumberFromText(wide.pszGet());
  }
  switch (type) {
    case KSTYPE_BOOL: {
      const char first = n > 0 ? text[0] : '\0';
      const bool value = !(first == '\0' || first == '0' || first == 'F' || first == 'f');
      return bSetValue(value);
    }
    case KSTYPE_DATEW:
    case KSTYPE_TIMEW:
    case KSTYPE_DATETIME:
    case KSTYPE_DATEA:
    case KSTYPE_TIMEA:
      return _bSetValueDB_AndConvertToDate(text, n, codePage);
    case KSTYPE_BIN:
      if (_bHoldsAny()) {
        m_clValue.SetBIN(text, static_cast<int>(std::min<unsigned long>(n, 0x7FFFFF00ul)));
        return TRUE;
      } else {
        // Bytes the item cannot hold whole are refused, never cut.
        if (!bCountedBytesFit(n)) return FALSE;
        if (!_bPutCountedBytes(text, n)) return _bRefuseBytes(text, n, 4);
        _ClearFlags();
        return TRUE;
      }
    default: {
      CAny ansi;
      ansi.__SetType(KSTYPE_DSTRA, 0);
      ansi.m_clIntern.SetValue(text, static_cast<intptr_t>(std::min<unsigned long>(n, 0x7FFFFFF0ul)));
      return bSetValue(&ansi);
    }
  }
}

BOOL CGVConvertVariant::_bSetNumberFromText(const wchar_t* text) {
  const unsigned short type = nGetKSType();
  CAny number;
  number.__SetType(KSTYPE_DSTRW, 0);
  number.m_clIntern.SetValue(text, static_cast<intptr_t>(std::wcslen(text) * sizeof(wchar_t)));
  CAny shown(number);
  if (number.__nCastTo(type, nullptr, 1) >= 100 || number.nGetTypeCode() != type || *text == L'\0') {
    _SetErrorConversionFailed(&shown, 4);
    return FALSE;
  }
  if (_bHoldsAny()) {
    m_clValue = number;
    _ClearFlags();
    return TRUE;
  }
  const void* address = nullptr;
  size_t size = 0;
  number.m_clIntern.nGetDataAdr(&address);
  number.m_clIntern.nGetDataSize(&size);
  if (m_pbyBuffer == nullptr || m_nBufferSize < size) {
    _SetErrorConversionFailed(&shown, 4);
    return FALSE;
  }
  _PutBytes(address, static_cast<unsigned long>(size), 0);
  _ClearFlags();
  return TRUE;
}

// ---- Bits ----

namespace {

constexpr int kSiteBitsRefused = 6;

}  // namespace

BOOL CGVConvertVariant::bSetBitsDB(const char* bytes, unsigned long n) {
  if (m_nDBState == 0 && !bInitBufferDB()) return FALSE;
  const int item = eGVGetItemTypeAnalyse();
  if (item == GV_IT_BINAIRE || item == GV_IT_MEMOBINAIRE || nGetKSType() == KSTYPE_BIN)
    return bSetValueDB(bytes, n, 0);
  const auto refuse = [&]() { return _bRefuseBytes(bytes, n, kSiteBitsRefused); };
  // The number the bits hold: a BIT column has 64 at most, 8 bytes.
  uint64_t number = 0;
  for (unsigned long i = 0; i < n; ++i) {
    if (number >> 56 != 0) return refuse();
    number = number << 8 | static_cast<unsigned char>(bytes[i]);
  }
  CAny value;
  switch (nGetKSType()) {
    case KSTYPE_BOOL:
      if (number > 1) return refuse();
      value.SetBOOL(number != 0 ? 1 : 0);
      break;
    case KSTYPE_UI1:
      if (number > UINT8_MAX) return refuse();
      value.SetUI1(static_cast<uint8_t>(number));
      break;
    case KSTYPE_UI2:
      if (number > UINT16_MAX) return refuse();
      value.SetUI2(static_cast<uint16_t>(number));
      break;
    case KSTYPE_UI4:
      if (number > UINT32_MAX) return refuse();
      value.SetUI4(static_cast<uint32_t>(number));
      break;
    case KSTYPE_UI8:
      value.SetUI8(number);
      break;
    case KSTYPE_I1:
      if (number > static_cast<uint64_t>(INT8_MAX)) return refuse();
      value.SetI1(static_cast<int8_t>(number));
      break;
    case KSTYPE_I2:
      if (number > static_cast<uint64_t>(INT16_MAX)) return refuse();
      value.SetI2(static_cast<int16_t>(number));
      break;
    case KSTYPE_I4:
      if (number > static_cast<uint64_t>(INT32_MAX)) return refuse();
      value.SetI4(static_cast<int32_t>(number));
      break;
    case KSTYPE_I8:
      if (number > static_cast<uint64_t>(INT64_MAX)) return refuse();
      value.SetI8(static_cast<int64_t>(number));
      break;
    case KSTYPE_R4: {
      // A real holds the number exactly or is refused (every integer up to
      // 2^24 is a float, up to 2^53 a double, and some above).
      const auto real = static_cast<float>(number);
      if (real >= 18446744073709551616.0f || static_cast<uint64_t>(real) != number) return refuse();
      value.SetR4(real);
      break;
    }
    case KSTYPE_R8: {
      const auto real = static_cast<double>(number);
      if (real >= 18446744073709551616.0 || static_cast<uint64_t>(real) != number) return refuse();
      value.SetR8(real);
      break;
    }
    default:
      value.SetUI8(number);
      break;
  }
  return bSetValue(&value);
}

// ---- Dates and times by layout ----

BOOL CGVConvertVariant::_bSetValueDB_AndConvertToDate(const char* text, unsigned long n, unsigned int) {
  const unsigned short type = nGetKSType();
  // The layout written: the host item's, else the host type's.
  int layout = eGVGetItemTypeAnalyse();
  if (layout != GV_IT_DATE8 && layout != GV_IT_DATETIME && layout != GV_IT_HEURE) {
    layout = m_piZBItem != nullptr ? GV_IT_EMPTY
             : (type == KSTYPE_DATETIME)                          ? GV_IT_DATETIME
             : (type == KSTYPE_DATEA || type == KSTYPE_DATEW)     ? GV_IT_DATE8
             : (type == KSTYPE_TIMEA || type == KSTYPE_TIMEW)     ? GV_IT_HEURE
                                                                  : GV_IT_EMPTY;
  }
  const auto refuse = [&]() { return _bRefuseText(text, n, 5); };

  SServerTemporal value;
  bool read = ReadTemporal(text, n, &value);
  // A year alone (YEAR columns) into a date: the year with month and day 0.
  if (layout == GV_IT_DATE8 && n == 4 && AllDigits(text, 0, 4)) {
    value = SServerTemporal();
    std::memcpy(value.date, text, 4);
    std::memset(value.date + 4, '0', 4);
    value.hasDate = true;
    read = true;
  }
  if (!read || layout == GV_IT_EMPTY) return refuse();
  if (value.hasTime && (value.negative || value.hours >= 24)) return refuse();

  // The result in the layout, then written into the area.
  char digits[10] = {};
  CDateTimeBase dateTime{};
  size_t needed = 0;
  switch (layout) {
    case GV_IT_DATE8:
      if (!value.hasDate) return refuse();
      std::memcpy(digits, value.date, 8);
      needed = 9;
      break;
    case GV_IT_DATETIME: {
      dateTime.InitDate();
      if (value.hasDate) {
        dateTime.m_wAnnee = static_cast<uint16_t>(Number(value.date, 0, 4));
        dateTime.m_byMois = static_cast<uint8_t>(Number(value.date, 4, 2));
        dateTime.m_byJour = static_cast<uint8_t>(Number(value.date, 6, 2));
      }
      if (value.hasTime) {
        dateTime.m_nMilliJour = static_cast<int32_t>(value.hours * 3600000 + value.minutes * 60000 +
                                                     value.seconds * 1000 + Number(value.fraction, 0, 3));
      }
      needed = 8;
      break;
    }
    default: {
      if (!value.hasTime) return refuse();
      // Hours below 24, minutes and seconds below 60 (read as two digits):
      // two digits each.
      std::snprintf(digits, sizeof digits, "%02u%02u%02u%.3s", static_cast<unsigned>(value.hours) % 100u,
                    static_cast<unsigned>(value.minutes) % 100u, static_cast<unsigned>(value.seconds) % 100u,
                    value.fraction);
      needed = 5;
      break;
    }
  }

  if (_bHoldsAny()) {
    switch (layout) {
      case GV_IT_DATETIME:
        m_clValue.SetDATETIME(reinterpret_cast<const CDateTime*>(&dateTime));
        break;
      case GV_IT_DATE8:
        if (type == KSTYPE_DATEW) {
          const std::wstring wide(digits, digits + 8);
          m_clValue.SetDATEW(wide.c_str());
        } else {
          m_clValue.SetDATEA(digits);
        }
        break;
      default:
        if (type == KSTYPE_TIMEW) {
          const std::wstring wide(digits, digits + std::strlen(digits));
          m_clValue.SetTIMEW(wide.c_str());
        } else {
          m_clValue.SetTIMEA(digits);
        }
        break;
    }
    return TRUE;
  }
  // A wide host type holds its digits as UTF-16 units.
  const bool wide = type == KSTYPE_DATEW || type == KSTYPE_TIMEW;
  if (wide && layout != GV_IT_DATETIME) needed *= 2;
  if (m_pbyBuffer == nullptr || m_nBufferSize < needed) return refuse();
  std::memset(m_pbyBuffer, 0, m_nBufferSize);
  if (layout == GV_IT_DATETIME) {
    std::memcpy(m_pbyBuffer, &dateTime, 8);
    m_nUsedSize = 8;
  } else if (wide) {
    // The digits the area holds, a zero unit after them.
    const size_t count = std::min<size_t>(std::min<size_t>(m_nBufferSize / 2 - 1, 9), std::strlen(digits));
    for (size_t i = 0; i < count; ++i) m_pbyBuffer[2 * i] = static_cast<unsigned char>(digits[i]);
    m_nUsedSize = count * 2;
  } else {
    // The digits the area holds, a NUL after them.
    const size_t count = std::min<size_t>(std::min<size_t>(m_nBufferSize - 1, 9), std::strlen(digits));
    std::memcpy(m_pbyBuffer, digits, count);
    m_nUsedSize = count;
  }
  _ClearFlags();
  return TRUE;
}

// ---- Database wide text ----

BOOL CGVConvertVariant::bSetValueDB(const wchar_t* text, unsigned long n) {
  if (!bInitBufferDB()) return FALSE;
  return bSetValueFromDB(text, n);
}

bool g_bReadLongIntegerText(const char* text, unsigned long n, long long* out) {
  const std::from_chars_result end = std::from_chars(text, text + n, *out);
  return end.ec == std::errc() && end.ptr == text + n;
}

BOOL CGVConvertVariant::bSetValueFromDB(const wchar_t* text, unsigned long n) {
  if (text == nullptr) {
    SetNull();
    return TRUE;
  }
  const size_t length = n == kToTerminator ? std::wcslen(text) : n;
  const unsigned short type = nGetKSType();
  if (g_bIsCastNumberType(type)) {
    _MarkRead();
    const std::wstring number(text, length);
    return _bSetNumberFromText(number.c_str());
  }
  switch (type) {
    case KSTYPE_BOOL: {
      const wchar_t first = length > 0 ? text[0] : L'\0';
      return bSetValue(!(first == L'\0' || first == L'0' || first == L'F' || first == L'f'));
    }
    case KSTYPE_DATEW:
    case KSTYPE_TIMEW:
    case KSTYPE_DATETIME:
    case KSTYPE_DATEA:
    case KSTYPE_TIMEA: {
      _MarkRead();
      CXYString<char> ansi;
      if (length > 0 && STRMEM_bAllocatorFailed(ansi.nConversion(text, static_cast<int>(length), 1252)))
        return _bNoMemory();
      return _bSetValueDB_AndConvertToDate(ansi.pszGet(), static_cast<unsigned long>(ansi.nGetLongueur()), 1252);
    }
    case KSTYPE_BIN:
      return bSetValueDB(reinterpret_cast<const char*>(text), static_cast<unsigned long>(length * sizeof(wchar_t)),
                         0);
    default:
      if ((type >= 16 && type <= 19) || (type >= 21 && type <= 23) || type == KSTYPE_CARW || type == KSTYPE_PSTRW) {
        // A record's Unicode item takes what it holds whole, or nothing.
        if ((type == KSTYPE_DSTRW || type == KSTYPE_PSTRW) && _bHoldsBuffer() && m_eVarType != GV_VARTYPE_LENT &&
            m_pbyBuffer != nullptr) {
          const unsigned long capacity = m_nBufferSize >= 2 ? (m_nBufferSize - 2) / 2 : 0;
          // The item holds UTF-16 units: a character above U+FFFF takes two.
          unsigned long long units = length;
          if constexpr (sizeof(wchar_t) == 4) {
            for (size_t i = 0; i < length; ++i)
              units += static_cast<uint32_t>(text[i]) > 0xFFFFu ? 1 : 0;
          }
          if (units > capacity) return _bRefuseLongerThanItem(units, capacity, L"UTF-16 units");
        }
        return bSetValue(text, static_cast<unsigned long>(length));
      }
      {
        CAny wide;
        wide.__SetType(KSTYPE_PSTRW, 0);
        if (length > 0) wide.m_clIntern.SetValue(text, static_cast<intptr_t>(length * sizeof(wchar_t)));
        return bSetValue(&wide);
      }
  }
}
