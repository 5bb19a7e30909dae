#include "ItemValues.h"

#include <ov/GVItemType.h>
#include <ov/IGVItemDescription.h>
#include <ovhost/HostVm.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <limits>
#include <vector>

#include "HostCommandLine.h"
#include "TablePrinter.h"
#include "runtime/CodePageMaps.h"
#include "runtime/GestionMultilangue.h"
#include "runtime/STRCodePage.h"
#include "runtime/xEmulUnicode.h"

namespace ovhost::cli {

namespace {

// The host's character set that the driver reads as the Western one.
constexpr int kCharsetOem = 127;

bool SignedInteger(int type) {
  return type == GV_IT_I1 || type == GV_IT_I2 || type == GV_IT_I4 || type == GV_IT_I8 || type == GV_IT_IDAUTO ||
         type == GV_IT_IDAUTO4;
}
bool UnsignedInteger(int type) {
  return type == GV_IT_UI1 || type == GV_IT_UI2 || type == GV_IT_UI4 || type == GV_IT_UI8;
}

// ANSI bytes of `codePage` as wide text (the platform's conversion, which
// the driver uses too).
std::wstring FromCodePage(const std::string& bytes, int codePage) {
  const int n = static_cast<int>(bytes.size());
  const auto page = static_cast<UINT>(codePage);
  const int count = n > 0 ? MultiByteToWideChar(page, 0, bytes.data(), n, nullptr, 0) : 0;
  std::wstring text(static_cast<size_t>(count), L'\0');
  if (count > 0) MultiByteToWideChar(page, 0, bytes.data(), n, text.data(), count);
  return text;
}

// The text in `codePage`; false when a character has no bytes there (none
// is replaced on the way).
bool ToCodePage(const std::wstring& text, int codePage, std::string* bytes) {
  const int n = static_cast<int>(text.size());
  const auto page = static_cast<UINT>(codePage);
  if (!bAnsiCompatible(text.c_str(), n, page)) return false;
  const int count = n > 0 ? WideCharToMultiByte(page, 0, text.c_str(), n, nullptr, 0, nullptr, nullptr) : 0;
  bytes->assign(static_cast<size_t>(count), '\0');
  return count == 0 || WideCharToMultiByte(page, 0, text.c_str(), n, bytes->data(), count, nullptr, nullptr) == count;
}

// The element's bytes without the zeros that pad it.
std::string Unpadded(const std::string& element) {
  size_t end = element.size();
  while (end > 0 && element[end - 1] == '\0') --end;
  return element.substr(0, end);
}

bool Leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `count` decimal digits of text at `at` into *number.
bool Digits(const std::wstring& text, size_t at, size_t count, int* number) {
  if (at + count > text.size()) return false;
  *number = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < L'0' || text[i] > L'9') return false;
    *number = *number * 10 + (text[i] - L'0');
  }
  return true;
}

std::string TooLong(IGVItemDescription* item, size_t length, size_t holds, const char* unit) {
  return "the value of " + std::string(Narrow(item->pszGetName())) + " is " + std::to_string(length) + " " + unit +
         " long, the item holds " + std::to_string(holds);
}

}  // namespace

int HostCodePage() {
  const int charset = ovhost::LocaleInformation()->nGetCharset();
  return static_cast<int>(dwGetCodePageFromCharset(charset == kCharsetOem ? 0 : charset));
}

bool ReadIsoDateTime(const std::wstring& text, bool withTime, DateTimeFields* fields) {
  DateTimeFields f;
  if (text.size() < 10 || text[4] != L'-' || text[7] != L'-' || !Digits(text, 0, 4, &f.year) ||
      !Digits(text, 5, 2, &f.month) || !Digits(text, 8, 2, &f.day))
    return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (f.year < 1 || f.month < 1 || f.month > 12 || f.day < 1 ||
      f.day > kDays[f.month - 1] + (f.month == 2 && Leap(f.year) ? 1 : 0))
    return false;
  if (text.size() > 10) {
    int hours = 0, minutes = 0, seconds = 0;
    if (!withTime || text.size() < 19 || text[10] != L' ' || text[13] != L':' || text[16] != L':' ||
        !Digits(text, 11, 2, &hours) || !Digits(text, 14, 2, &minutes) || !Digits(text, 17, 2, &seconds) ||
        hours > 23 || minutes > 59 || seconds > 59)
      return false;
    int milliseconds = 0;
    if (text.size() > 19) {
      const size_t decimals = text.size() - 20;
      int fraction = 0;
      if (text[19] != L'.' || decimals < 1 || decimals > 3 || !Digits(text, 20, decimals, &fraction)) return false;
      milliseconds = fraction * (decimals == 1 ? 100 : decimals == 2 ? 10 : 1);
    }
    f.milliseconds = ((hours * 60 + minutes) * 60 + seconds) * 1000 + milliseconds;
  }
  *fields = f;
  return true;
}

std::wstring ItemText(IGVItemDescription* item, const std::string& element, int codePage) {
  const int type = item->eGVGetItemType();
  if ((SignedInteger(type) || UnsignedInteger(type)) && !element.empty() && element.size() <= 8) {
    uint64_t value = 0;
    std::memcpy(&value, element.data(), element.size());
    const unsigned bits = static_cast<unsigned>(element.size() * 8);
    if (SignedInteger(type) && bits < 64 && (value >> (bits - 1)) != 0) value |= ~uint64_t{0} << bits;
    return SignedInteger(type) ? std::to_wstring(static_cast<int64_t>(value)) : std::to_wstring(value);
  }
  switch (type) {
    case GV_IT_UNICODE: {
      // UTF-16LE units, then zero units to the end.
      std::string bytes = Unpadded(element);
      if (bytes.size() % 2 != 0) bytes += '\0';
      std::vector<unsigned short> units(bytes.size() / 2);
      for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<unsigned short>(static_cast<unsigned char>(bytes[2 * i]) |
                                               static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
      const int n = static_cast<int>(units.size());
      std::wstring text(static_cast<size_t>(n > 0 ? UTF16ToWideChar(units.data(), n, nullptr, 0) : 0), L'\0');
      if (!text.empty()) UTF16ToWideChar(units.data(), n, text.data(), static_cast<int>(text.size()));
      return Escaped(text);
    }
    case GV_IT_TEXTE:
      return Escaped(FromCodePage(Unpadded(element), codePage));
    case GV_IT_DATE8: {
      // The host's date text YYYYMMDD.
      const std::wstring text = FromCodePage(Unpadded(element), codePage);
      return IsoDate(text);
    }
    case GV_IT_DATETIME: {
      if (element.size() < 8) break;
      const auto day = static_cast<unsigned char>(element[0]);
      const auto month = static_cast<unsigned char>(element[1]);
      uint16_t year = 0;
      int32_t milliseconds = 0;
      std::memcpy(&year, element.data() + 2, 2);
      std::memcpy(&milliseconds, element.data() + 4, 4);
      if (milliseconds < 0 || milliseconds >= 86400000) break;
      const int seconds = milliseconds / 1000;
      wchar_t text[40];
      std::swprintf(text, 40, L"%04u-%02u-%02u %02d:%02d:%02d", static_cast<unsigned>(year),
                    static_cast<unsigned>(month), static_cast<unsigned>(day), seconds / 3600, seconds / 60 % 60,
                    seconds % 60);
      std::wstring shown = text;
      // The item's decimals (the element holds three at most), more when
      // the milliseconds need them.
      const int decimals = item->nGetDecimalPart();
      if (decimals > 0 || milliseconds % 1000 != 0) {
        std::swprintf(text, 40, L".%03d", milliseconds % 1000);
        std::wstring fraction(text, 4);
        const size_t least = decimals > 0 && decimals < 3 ? static_cast<size_t>(decimals) + 1 : 4;
        while (fraction.size() > least && fraction.back() == L'0') fraction.pop_back();
        shown += fraction;
      }
      return shown;
    }
    case GV_IT_BINAIRE: {
      // A 16-bit count, then the bytes.
      if (element.size() < 2) break;
      uint16_t count = 0;
      std::memcpy(&count, element.data(), 2);
      if (count > element.size() - 2) break;
      return Hexadecimal(element.substr(2, count));
    }
    default:
      break;
  }
  return Hexadecimal(element);
}

bool ItemBytes(IGVItemDescription* item, const std::wstring& value, int codePage, std::string* bytes,
               std::string* reason) {
  const int type = item->eGVGetItemType();
  const size_t size = item->nGetItemSize() > 0 ? static_cast<size_t>(item->nGetItemSize()) : 0;
  const std::string noValue = Narrow(value) + " is no value of " + Narrow(item->pszGetName());
  bytes->clear();
  if (SignedInteger(type) || UnsignedInteger(type)) {
    // A digit first (or the sign of a signed item): the number readers
    // would also take blanks and a sign that an unsigned item turns around.
    const bool starts = !value.empty() && ((value[0] >= L'0' && value[0] <= L'9') ||
                                           (SignedInteger(type) && value[0] == L'-'));
    if (size == 0 || size > 8 || !starts) {
      *reason = noValue;
      return false;
    }
    wchar_t* end = nullptr;
    errno = 0;
    const unsigned bits = static_cast<unsigned>(size * 8);
    uint64_t stored = 0;
    bool fits = false;
    if (SignedInteger(type)) {
      const long long number = std::wcstoll(value.c_str(), &end, 10);
      const long long most = bits >= 64 ? std::numeric_limits<long long>::max() : (1LL << (bits - 1)) - 1;
      fits = number >= -most - 1 && number <= most;
      stored = static_cast<uint64_t>(number);
    } else {
      const unsigned long long number = std::wcstoull(value.c_str(), &end, 10);
      fits = bits >= 64 || number <= (1ULL << bits) - 1;
      stored = number;
    }
    if (errno != 0 || end != value.c_str() + value.size() || !fits) {
      *reason = noValue;
      return false;
    }
    bytes->assign(reinterpret_cast<const char*>(&stored), size);
    return true;
  }
  switch (type) {
    case GV_IT_UNICODE: {
      // The platform's wide characters; the record writes them as UTF-16,
      // at most (size - 2) / 2 units.
      const auto units = static_cast<size_t>(
          value.empty() ? 0 : WideCharToUTF16(value.c_str(), static_cast<int>(value.size()), nullptr, 0));
      const size_t holds = size >= 2 ? (size - 2) / 2 : 0;
      if (units > holds) {
        *reason = TooLong(item, units, holds, "UTF-16 units");
        return false;
      }
      bytes->assign(reinterpret_cast<const char*>(value.c_str()), value.size() * sizeof(wchar_t));
      return true;
    }
    case GV_IT_TEXTE: {
      // Bytes of the code page, at most size - 1 (a NUL ends the element).
      if (!ToCodePage(value, codePage, bytes)) {
        *reason = noValue + " (a character that code page " + std::to_string(codePage) + " does not hold)";
        return false;
      }
      const size_t holds = size >= 1 ? size - 1 : 0;
      if (bytes->size() > holds) {
        *reason = TooLong(item, bytes->size(), holds, "bytes");
        return false;
      }
      return true;
    }
    case GV_IT_DATE8: {
      // Eight digits and the NUL that ends the element.
      DateTimeFields fields;
      if (size < 9 || !ReadIsoDateTime(value, false, &fields)) {
        *reason = noValue;
        return false;
      }
      char text[16];
      std::snprintf(text, sizeof text, "%04d%02d%02d", fields.year, fields.month, fields.day);
      *bytes = text;
      return true;
    }
    case GV_IT_DATETIME: {
      DateTimeFields fields;
      if (size < 8 || !ReadIsoDateTime(value, true, &fields)) {
        *reason = noValue;
        return false;
      }
      char element[8];
      element[0] = static_cast<char>(fields.day);
      element[1] = static_cast<char>(fields.month);
      const auto year = static_cast<uint16_t>(fields.year);
      std::memcpy(element + 2, &year, 2);
      std::memcpy(element + 4, &fields.milliseconds, 4);
      bytes->assign(element, 8);
      return true;
    }
    case GV_IT_BINAIRE: {
      // 0x and two hexadecimal digits a byte; the record writes the count.
      const auto digit = [](wchar_t c) {
        return c >= L'0' && c <= L'9' ? c - L'0' : c >= L'a' && c <= L'f' ? c - L'a' + 10
                                               : c >= L'A' && c <= L'F'   ? c - L'A' + 10
                                                                          : -1;
      };
      if (value.size() < 2 || value[0] != L'0' || (value[1] != L'x' && value[1] != L'X') || value.size() % 2 != 0) {
        *reason = noValue + " (binary values are written 0x and two hexadecimal digits a byte)";
        return false;
      }
      for (size_t i = 2; i < value.size(); i += 2) {
        const int high = digit(value[i]), low = digit(value[i + 1]);
        if (high < 0 || low < 0) {
          *reason = noValue + " (binary values are written 0x and two hexadecimal digits a byte)";
          return false;
        }
        *bytes += static_cast<char>(high << 4 | low);
      }
      const size_t holds = size >= 2 ? size - 2 : 0;
      if (bytes->size() > holds) {
        *reason = TooLong(item, bytes->size(), holds, "bytes");
        return false;
      }
      // The record's write takes no bytes as an empty value.
      return true;
    }
    default:
      break;
  }
  *reason = noValue;
  return false;
}

}  // namespace ovhost::cli
