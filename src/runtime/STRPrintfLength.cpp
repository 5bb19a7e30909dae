/*
 * Estimates how many characters a printf-style format will produce by parsing it and consuming its
 * arguments in step, without formatting anything. The entry point copies the argument list, and
 * Estimate walks that copy once, adding a share for each literal and conversion. Every conversion
 * must take exactly the argument type its prefixes imply, or all the arguments after it are
 * misread. Sums are kept in 64 bits and capped, so the result fits an int.
 */
#include "runtime/STRPrintfLength.h"

#include <cstdint>
#include <cstdlib>
#include <cwchar>

#include "runtime/STR.h"

namespace {

// Beyond any buffer the library would allocate; keeps the sums in range.
constexpr int64_t kCeiling = 0x7FFFFEFF;

// Applied after each digit and each conversion, so a huge width or a long format cannot overflow
// 64 bits.
int64_t Capped(int64_t value) { return value > kCeiling ? kCeiling : value; }

template <typename Char>
bool IsDigit(Char ch) {
  return ch >= '0' && ch <= '9';
}

// Leaves p on the first unit that is not a digit; with no digits the result is 0 and p does not
// move.
template <typename Char>
int64_t ReadNumber(const Char*& p) {
  int64_t value = 0;
  for (; IsDigit(*p); ++p) value = Capped(value * 10 + (*p - '0'));
  return value;
}

// The length of a text argument, read no further than the precision when
// there is one: a text printed with a precision need not be terminated.
template <typename Text>
int64_t TextLength(const Text* text, int64_t precision) {
  int64_t length = 0;
  while ((precision == 0 || length < precision) && text[length] != 0) ++length;
  return length;
}

enum class Size { kDefault, kShort, kLong, kLongLong };

template <typename Char>
int64_t Estimate(const Char* format, va_list arguments) {
  const int64_t literal = sizeof(Char);
  int64_t total = 0;
  for (const Char* p = format; *p != 0;) {
    if (*p != '%') {
      total += literal;
      ++p;
      continue;
    }
    ++p;
    // A lone % at the end of the format ends the walk, before p could step past the terminator.
    if (*p == 0) break;
    if (*p == '%') {
      total += literal;
      ++p;
      continue;
    }
    // A 0 here is a flag, so in %05d the width read afterwards is 5.
    while (*p == ' ' || *p == '+' || *p == '-' || *p == '0' || *p == '#') {
      // The alternate form may add a prefix such as 0x.
      if (*p == '#') total += 2;
      ++p;
    }
    int64_t width = 0;
    // A star takes its int before the converted value, width first and then precision. Widening
    // before the absolute value keeps INT_MIN in range.
    if (*p == '*') {
      // A negative width left-justifies in as many columns.
      width = std::llabs(static_cast<int64_t>(va_arg(arguments, int)));
      ++p;
    } else {
      width = ReadNumber(p);
    }
    int64_t precision = 0;
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        int given = va_arg(arguments, int);
        precision = given > 0 ? given : 0;  // a negative precision is none
        ++p;
      } else {
        precision = ReadNumber(p);
      }
    }
    Size size = Size::kDefault;
    bool narrowText = false;
    bool wideText = false;
    for (bool prefix = true; prefix;) {
      switch (*p) {
        case 'h':
          size = Size::kShort;
          narrowText = true;
          ++p;
          break;
        case 'l':
          size = size == Size::kLong ? Size::kLongLong : Size::kLong;
          wideText = true;
          ++p;
          break;
        case 'I':
          if (p[1] == '6' && p[2] == '4') {
            size = Size::kLongLong;
            p += 3;
          } else if (p[1] == '3' && p[2] == '2') {
            size = Size::kDefault;
            p += 3;
          } else {
            prefix = false;
          }
          break;
        case 'F':
        case 'L':
        case 'N':
          ++p;
          break;
        default:
          prefix = false;
      }
    }
    if (*p == 0) break;
    auto capped = [precision](int64_t value) { return precision != 0 && value > precision ? precision : value; };
    switch (*p) {
      case 'c':
      case 'C':
        (void)va_arg(arguments, int);
        total += capped(width > 2 ? width : 2);
        break;
      case 's':
      case 'S': {
        // Which width of text: the prefix, else s is the format's own.
        bool wide = wideText || (!narrowText && ((*p == 's') == (sizeof(Char) == sizeof(wchar_t))));
        int64_t length = 0;
        if (wide) {
          const wchar_t* text = va_arg(arguments, const wchar_t*);
          length = text != nullptr ? TextLength(text, precision) : (*p == 's' ? 6 : 1);
        } else {
          const char* text = va_arg(arguments, const char*);
          length = text != nullptr ? TextLength(text, precision) : (*p == 's' ? 6 : 1);
        }
        if (length < 1) length = 1;
        total += capped(length > width ? length : width);
        break;
      }
      case 'd':
      case 'i':
      case 'o':
      case 'u':
      case 'x':
      case 'X':
      case 'p':
        if (*p == 'p') {
          (void)va_arg(arguments, void*);
        } else if (size == Size::kLongLong) {
          (void)va_arg(arguments, long long);
        } else if (size == Size::kLong) {
          (void)va_arg(arguments, long);
        } else {
          (void)va_arg(arguments, int);
        }
        // At least 32 characters: %5d counts 32, and %20.15d counts 20 + 15 = 35.
        total += width + precision > 32 ? width + precision : 32;
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        (void)va_arg(arguments, double);
        // A plain %f of the largest double takes 316 characters (309 digits, the point and six
        // decimals), which the minimum of 512 covers.
        total += width + precision > 512 ? width + precision : 512;
        break;
      // Prints nothing, but its pointer must still be consumed to keep the later arguments in
      // step.
      case 'n':
        (void)va_arg(arguments, void*);
        break;
      default:
        break;
    }
    total = Capped(total);
    ++p;
  }
  return total;
}

}  // namespace

template <typename Char>
int STRG_nCalculeLongueurPrintf(const Char* format, va_list arguments) {
  if (format == nullptr) return 0;
  va_list walk;
  // A list handed to a function that applies va_arg to it is indeterminate afterwards, so without
  // the copy the caller could not go on to format with it.
  va_copy(walk, arguments);
  int64_t total = Estimate(format, walk);
  va_end(walk);
  return static_cast<int>(Capped(total));
}

// The template is defined in this source only, so other sources can link just these two widths.
template int STRG_nCalculeLongueurPrintf<char>(const char*, va_list);
template int STRG_nCalculeLongueurPrintf<wchar_t>(const wchar_t*, va_list);
