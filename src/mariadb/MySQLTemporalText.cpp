#include "mariadb/MySQLTemporalText.h"

#include <ov/GVItemType.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "hostvalues/datetime.h"
#include "model/GVCnvVariant.h"

namespace {

constexpr int kSiteRefused = 5;

enum : unsigned {
  kTypeTimestamp = 7,
  kTypeDate = 10,
  kTypeTime = 11,
  kTypeDateTime = 12,
  kTypeYear = 13,
  kTypeNewDate = 14,
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsTemporalHostType(unsigned short type) {
  return type == KSTYPE_DATEW || type == KSTYPE_TIMEW || type == KSTYPE_DATETIME || type == KSTYPE_DATEA ||
         type == KSTYPE_TIMEA;
}

// [-]h+:mm:ss[.f{0,6}] into milliseconds; false for any other text.
bool ReadDuration(const char* text, unsigned long n, long long* milliseconds) {
  unsigned long i = 0;
  const bool negative = n > 0 && text[0] == '-';
  if (negative) ++i;
  long long hours = 0;
  const unsigned long hoursFrom = i;
  while (i < n && IsDigit(text[i]) && i - hoursFrom < 4) hours = hours * 10 + (text[i++] - '0');
  if (i == hoursFrom || i + 6 > n || text[i] != ':' || !IsDigit(text[i + 1]) || !IsDigit(text[i + 2]) ||
      text[i + 3] != ':' || !IsDigit(text[i + 4]) || !IsDigit(text[i + 5]))
    return false;
  const int minutes = (text[i + 1] - '0') * 10 + (text[i + 2] - '0');
  const int seconds = (text[i + 4] - '0') * 10 + (text[i + 5] - '0');
  if (minutes > 59 || seconds > 59) return false;
  i += 6;
  int millis = 0;
  if (i < n) {
    if (text[i] != '.' || n - i - 1 > 6) return false;
    for (unsigned long j = i + 1, k = 0; j < n; ++j, ++k) {
      if (!IsDigit(text[j])) return false;
      if (k < 3) millis += (text[j] - '0') * (k == 0 ? 100 : k == 1 ? 10 : 1);
    }
  }
  const long long total = ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
  *milliseconds = negative ? -total : total;
  return true;
}

// The eight bytes at `at` in a word, the first the least significant.
uint64_t LoadWord(const char* at) {
  uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, at, sizeof word);
  } else {
    for (int i = 7; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>(at[i]);
  }
  return word;
}

// Whether `word` holds a digit in each byte that `digits` selects and the
// bytes `separators` gives in those `separatorMask` selects (the first byte
// the least significant).
bool MatchesLayout(uint64_t word, uint64_t digits, uint64_t separatorMask, uint64_t separators) {
  if ((word & separatorMask) != separators) return false;
  // A digit XOR '0' is 0 to 9: its high half is 0, and adding 6 does not
  // reach 16. No byte carries into the next: the separators are as given,
  // and a selected byte whose high half is not 0 fails already.
  const uint64_t x = word ^ 0x3030303030303030ull;
  return (((x & 0xF0F0F0F0F0F0F0F0ull) | ((x + 0x0606060606060606ull) & 0x1010101010101010ull)) & digits) == 0;
}

// The digits `digits` selects in `word` (each checked a digit), the others
// 0, as pairs: byte i of the result is ten times digit i plus digit i + 1.
// No byte exceeds 99, so none carries into the next.
uint64_t DigitPairs(uint64_t word, uint64_t digits) {
  const uint64_t x = (word ^ 0x3030303030303030ull) & digits;
  return x * 10 + (x >> 8);
}

// Byte `i` of `word`.
unsigned ByteAt(uint64_t word, unsigned i) { return static_cast<unsigned>(word >> (8 * i)) & 0xFF; }

// The layouts as words, a byte a place (the first the least significant):
// "YYYY-MM-" (bytes 0 to 7), then for a date alone "YY-MM-DD" (bytes 2 to
// 9), else "DD hh:mm" (bytes 8 to 15) and ":ss", the last three bytes of
// "hh:mm:ss" (bytes 11 to 18; the rest of it is checked by the word
// before).
constexpr uint64_t kYearMonthDigits = 0x00FFFF00FFFFFFFFull;  // bytes 0-3, 5, 6
constexpr uint64_t kYearMonthSeparatorMask = 0xFF0000FF00000000ull;
constexpr uint64_t kYearMonthSeparators = 0x2D00002D00000000ull;
constexpr uint64_t kSixDigits = 0xFFFF00FFFF00FFFFull;  // bytes 0, 1, 3, 4, 6, 7
constexpr uint64_t kMonthDaySeparatorMask = 0x0000FF0000FF0000ull;
constexpr uint64_t kMonthDaySeparators = 0x00002D00002D0000ull;
constexpr uint64_t kDayTimeSeparators = 0x00003A0000200000ull;
constexpr uint64_t kSecondsDigits = 0xFFFF000000000000ull;  // bytes 6, 7
constexpr uint64_t kSecondsSeparatorMask = 0x0000FF0000000000ull;
constexpr uint64_t kSecondsSeparators = 0x00003A0000000000ull;

// The server's own DATE, DATETIME and TIMESTAMP texts, read by position:
// YYYY-MM-DD, then optionally " hh:mm:ss" and ".f" with 1 to 6 digits, of
// which the first three give the milliseconds (the host's precision: the
// digits after them are checked and left). 1 when read; -1 for any other
// text. `*out` holds the fields only when 1.
int ReadServerDateTime(const char* text, unsigned long n, CDateTimeBase* out) {
  if (n != 10 && n != 19 && (n < 21 || n > 26)) return -1;
  // Each word checked before its digits are read; a pair of digits is
  // read from the byte where its first digit is.
  const uint64_t yearMonth = LoadWord(text);
  if (!MatchesLayout(yearMonth, kYearMonthDigits, kYearMonthSeparatorMask, kYearMonthSeparators)) return -1;
  const uint64_t yearMonthPairs = DigitPairs(yearMonth, kYearMonthDigits);
  out->m_wAnnee = static_cast<uint16_t>(ByteAt(yearMonthPairs, 0) * 100 + ByteAt(yearMonthPairs, 2));
  out->m_byMois = static_cast<uint8_t>(ByteAt(yearMonthPairs, 5));
  if (n == 10) {
    const uint64_t monthDay = LoadWord(text + 2);
    if (!MatchesLayout(monthDay, kSixDigits, kMonthDaySeparatorMask, kMonthDaySeparators)) return -1;
    out->m_byJour = static_cast<uint8_t>(ByteAt(DigitPairs(monthDay, kSixDigits), 6));
    out->m_nMilliJour = 0;
    return 1;
  }
  const uint64_t dayTime = LoadWord(text + 8);
  const uint64_t seconds = LoadWord(text + 11);
  if (!MatchesLayout(dayTime, kSixDigits, kMonthDaySeparatorMask, kDayTimeSeparators) ||
      !MatchesLayout(seconds, kSecondsDigits, kSecondsSeparatorMask, kSecondsSeparators))
    return -1;
  int millis = 0;
  if (n > 19) {
    if (text[19] != '.') return -1;
    for (unsigned long i = 20; i < n; ++i) {
      if (!IsDigit(text[i])) return -1;
    }
    for (unsigned long i = 20; i < 23; ++i) millis = millis * 10 + (i < n ? text[i] - '0' : 0);
  }
  const uint64_t dayTimePairs = DigitPairs(dayTime, kSixDigits);
  const unsigned hours = ByteAt(dayTimePairs, 3);
  const unsigned minutes = ByteAt(dayTimePairs, 6);
  const unsigned secondsValue = ByteAt(DigitPairs(seconds, kSecondsDigits), 6);
  // A time of day the server never sends: the general route decides.
  if (hours > 23 || minutes > 59 || secondsValue > 59) return -1;
  out->m_byJour = static_cast<uint8_t>(ByteAt(dayTimePairs, 0));
  out->m_nMilliJour = static_cast<int32_t>(((hours * 60 + minutes) * 60 + secondsValue) * 1000) + millis;
  return 1;
}

// Whether g_bMySQLSetTemporal reads a text into `value` by its layout:
// a date-time host value whose bytes are its own or lie in a buffer that
// holds them, and no host item of another layout.
bool TakesFields(CGVConvertVariant* value) {
  const eGVVARTYPE kind = value->eGetVarType();
  const bool holds = kind == GV_VARTYPE_ANY ||
                     ((kind == GV_VARTYPE_ZBRECORD || kind == GV_VARTYPE_BUFFER) &&
                      value->pbyGetBuffer() != nullptr && value->nGetBufferSize() >= sizeof(CDateTimeBase));
  return value->nGetKSType() == KSTYPE_DATETIME && holds &&
         (value->piGetItemDescAnalyse() == nullptr || value->eGVGetItemTypeAnalyse() == GV_IT_DATETIME);
}

}  // namespace

bool g_bMySQLFinerThanMillisecond(const char* text, unsigned long n) {
  for (unsigned long i = 0; i < n; ++i) {
    if (text[i] != '.') continue;
    for (unsigned long j = i + 4; j < n; ++j) {
      if (text[j] != '0') return true;
    }
    return false;
  }
  return false;
}

int g_nMySQLPutDateTime(CGVConvertVariant* value, const char* text, unsigned long n) {
  // The value's kind, buffer and state are bPutExactBytes's to check.
  if (value->nGetKSType() != KSTYPE_DATETIME ||
      (value->piGetItemDescAnalyse() != nullptr && value->eGVGetItemTypeAnalyse() != GV_IT_DATETIME))
    return -1;
  CDateTimeBase fields{};
  if (ReadServerDateTime(text, n, &fields) <= 0) return -1;
  return value->bPutExactBytes<sizeof fields>(&fields) ? 1 : -1;
}

BOOL g_bMySQLSetTemporal(CGVConvertVariant* value, unsigned nativeType, const char* text, unsigned long n,
                         unsigned codePage) {
  const unsigned short hostType = value->nGetKSType();
  if (hostType == KSTYPE_DUREE) {
    long long milliseconds = 0;
    if (nativeType != kTypeTime || !ReadDuration(text, n, &milliseconds))
      return value->_bRefuseText(text, n, kSiteRefused);
    CDureeBase duration{milliseconds};
    CAny held;
    held.SetDUREE(&duration);
    return value->bSetValue(&held);
  }
  // A date-time host value of its own or in a buffer that holds it (a
  // record's item), without a host item of another layout: the fields
  // straight from the text.
  const eGVVARTYPE kind = value->eGetVarType();
  if ((nativeType == kTypeDate || nativeType == kTypeDateTime || nativeType == kTypeTimestamp) &&
      TakesFields(value)) {
    CDateTimeBase fields{};
    if (ReadServerDateTime(text, n, &fields) > 0) {
      if (kind != GV_VARTYPE_ANY && value->bPutExactBytes<sizeof fields>(&fields)) return TRUE;
      if (!value->bInitBufferDB()) return FALSE;
      // A buffer takes the 8 bytes as the host value would give them.
      if (kind != GV_VARTYPE_ANY)
        return value->bSetValue(reinterpret_cast<const unsigned char*>(&fields), sizeof fields);
      CAny held;
      held.SetDATETIME(reinterpret_cast<const CDateTime*>(&fields));
      return value->bSetValue(&held);
    }
  }
  const bool temporalTarget = IsTemporalHostType(hostType);
  switch (nativeType) {
    case kTypeDate:
    case kTypeDateTime: {
      // Without the minus signs of the date.
      char stripped[40];
      std::string longer;
      char* layout = stripped;
      if (n >= sizeof stripped) {
        longer.resize(n);
        layout = longer.data();
      }
      unsigned long kept = 0;
      for (unsigned long i = 0; i < n; ++i) {
        if (text[i] != '-') layout[kept++] = text[i];
      }
      return value->bSetValueDB(layout, kept, codePage);
    }
    case kTypeYear:
      if (temporalTarget) {
        // A year alone is never read as a time of day.
        if (n != 4 || !IsDigit(text[0]) || !IsDigit(text[1]) || !IsDigit(text[2]) || !IsDigit(text[3]))
          return value->_bRefuseText(text, n, kSiteRefused);
        const char year[8] = {text[0], text[1], text[2], text[3], '0', '0', '0', '0'};
        return value->bSetValueDB(year, 8, codePage);
      }
      return value->bSetValueDB(text, n, codePage);
    default:
      return value->bSetValueDB(text, n, codePage);
  }
}
