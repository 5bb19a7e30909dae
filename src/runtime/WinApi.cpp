/*
 * Answers a handful of Windows calls without keeping state between them: rounded scaling, fixed
 * replies for handles, language and version, a character test by bit table, and in-place filling
 * of texts. The functions stand alone, except that both alphanumeric tests end in the same table
 * lookup. Results go back by value or into the caller's own memory.
 */
#include "runtime/WinApi.h"

#include <sys/utsname.h>

#include <climits>
#include <cstdint>
#include <cstring>

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(number) * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  // Working on magnitudes makes the added half divisor round away from zero on both sides: 5 × 3 /
  // 2 gives (15 + 1) / 2 = 8, and -5 × 3 / 2 gives -8. The 64-bit unsigned negation also copes
  // with a denominator of INT_MIN.
  const uint64_t dividend = product < 0 ? 0 - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
  const uint64_t divisor = denominator < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(denominator))
                                           : static_cast<uint64_t>(denominator);
  const uint64_t quotient = (dividend + divisor / 2) / divisor;
  if (negative) {
    // The negative side reaches one further: a magnitude of 2^31 passes here as INT_MIN but is
    // refused below.
    if (quotient > static_cast<uint64_t>(INT_MAX) + 1) return -1;
    return static_cast<int>(0 - static_cast<int64_t>(quotient));
  }
  if (quotient > static_cast<uint64_t>(INT_MAX)) return -1;
  return static_cast<int>(quotient);
}

HANDLE GetStdHandle(DWORD n) {
  switch (n) {
    case STD_INPUT_HANDLE:
      // Standard input is a null handle, so callers must test for -1, not null.
      return reinterpret_cast<HANDLE>(static_cast<intptr_t>(0));
    case STD_OUTPUT_HANDLE:
      return reinterpret_cast<HANDLE>(static_cast<intptr_t>(1));
    case STD_ERROR_HANDLE:
      return reinterpret_cast<HANDLE>(static_cast<intptr_t>(2));
    default:
      return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
  }
}

LANGID GetSystemDefaultLangID() { return 2048; }

LANGID GetUserDefaultLangID() { return 2048; }

BOOL GetVersionEx(_OSVERSIONINFO* info) {
  if (info == nullptr) return 0;
  const DWORD size = info->dwOSVersionInfoSize;
  // Clears the full record whatever size the caller stored, so info must point to a whole
  // _OSVERSIONINFO.
  memset(info, 0, sizeof *info);
  info->dwOSVersionInfoSize = size;
  info->dwPlatformId = VER_PLATFORM_LINUX;
  struct utsname name;
  return uname(&name) == 0;
}

namespace {

const BYTE kAlphaNumericLatin1[32] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x03,  // digits
    0xFE, 0xFF, 0xFF, 0x07, 0xFE, 0xFF, 0xFF, 0x07,  // A-Z, a-z
    0x08, 0x54, 0x00, 0xD4, 0x00, 0x00, 0x0C, 0x02,  // the letters of 0x80-0x9F, superscript digits
    0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF,  // accented letters but the signs of 0xD7 and 0xF7
};

}  // namespace

const BYTE* const pbyIsCharAlphaNumeric = kAlphaNumericLatin1;
const BYTE* const gpbyIsChaAlphaNumeric_Latin1 = kAlphaNumericLatin1;

BOOL LinuxIsCharAlphaNumericA(char ch) {
  // Where char is signed, a byte from 0x80 up would index before the table without this cast. 0x41
  // selects entry 8, bit 1.
  const auto byte = static_cast<unsigned char>(ch);
  return (pbyIsCharAlphaNumeric[byte / 8] >> (byte % 8)) & 1;
}

BOOL bEmule_IsCharAlphaNumericA(char ch) { return LinuxIsCharAlphaNumericA(ch); }

char* _strset(char* text, int ch) {
  for (char* p = text; *p != 0; ++p) *p = static_cast<char>(ch);
  return text;
}

char* _strnset(char* text, int ch, size_t n) {
  // Testing n first keeps an unterminated text from being read beyond n bytes.
  for (char* p = text; n > 0 && *p != 0; ++p, --n) *p = static_cast<char>(ch);
  return text;
}
