/*
 * Converts text between wide characters and code pages, either one character at a time or into
 * newly allocated results. Two dispatchers, WideToBytes and BytesToWide, choose between the
 * library's 1252 table and the system functions. The allocating conversions hand one of them, or a
 * plain copy, to ConvertAllocated, which calls it first to count and then to fill. Conversion
 * between two different code pages goes through a temporary wide text. The compatibility tests use
 * the same dispatchers to find out whether a text would survive the conversion.
 */
#include "runtime/STRCodePage.h"

#include <climits>
#include <cstdint>
#include <string>

#include "runtime/GestionMultilangue.h"
#include "runtime/STR.h"
#include "runtime/Utf8Sequence.h"
#include "runtime/XSystem.h"
#include "runtime/xmalloc.h"

namespace {

constexpr UINT kCodePage1252 = 1252;
constexpr UINT kCodePageUtf8 = 65001;
// Asks the system not to replace a character by a similar one. Such a replacement loses the
// original character without counting as a default character, so the test in bAnsiCompatible would
// miss it.
constexpr DWORD kNoBestFit = 0x400;

// The units of a source, -1 meaning up to the terminator; -1 when the text
// is too long for the conversion functions' int counts.
template <typename Char>
int SourceUnits(const Char* source, int length) {
  if (length >= 0) return length;
  size_t units = std::char_traits<Char>::length(source);
  return units > static_cast<size_t>(INT_MAX - 1) ? -1 : static_cast<int>(units);
}

// With size 0 this returns the bytes needed without writing, in all three branches;
// ConvertAllocated and bAnsiCompatible rely on that. The flags reach only the last branch.
// usedDefault may be null, and the first two branches set it themselves.
int WideToBytes(UINT codePage, DWORD flags, const wchar_t* source, int length, char* out, int size,
                BOOL* usedDefault) {
  if (codePage == kCodePage1252) {
    int used = 0;
    // The null default text makes the table conversion write "?" for a character without a byte.
    int written = STR_WideCharToCP1252(source, length, out, size, nullptr, &used);
    if (usedDefault != nullptr) *usedDefault = used;
    return written;
  }
  if (codePage == kCodePageUtf8) {
    // Every character has a UTF-8 form. The system's conversion takes no
    // flags and no default-character indicator for UTF-8: it fails when
    // given them.
    if (usedDefault != nullptr) *usedDefault = FALSE;
    return WideCharToMultiByte(codePage, 0, source, length, out, size, nullptr, nullptr);
  }
  return WideCharToMultiByte(codePage, flags, source, length, out, size, nullptr, usedDefault);
}

// Whether the n wide characters are all Unicode scalar values, which UTF-8
// carries whole. Where wide characters are UTF-16 a high surrogate followed
// by a low one is one character (above U+FFFF); a surrogate alone is none.
bool AllScalarValues(const wchar_t* text, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<uint32_t>(text[i]);
    if constexpr (sizeof(wchar_t) == 2) {
      // The test on i + 1 keeps the look-ahead inside n: a high surrogate in last place falls
      // through to the scalar test and fails. For a valid pair, ++i and the loop's own step skip
      // both halves.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
        const auto next = static_cast<uint32_t>(text[i + 1]);
        if (next >= 0xDC00 && next <= 0xDFFF) {
          ++i;
          continue;
        }
      }
    }
    if (!utf8::IsScalarValue(c)) return false;
  }
  return true;
}

int BytesToWide(UINT codePage, DWORD flags, const char* source, int length, wchar_t* out, int size) {
  if (codePage == kCodePage1252) return STR_CP1252ToWideChar(source, length, out, size);
  return MultiByteToWideChar(codePage, flags, source, length, out, size);
}

// Counts, allocates count + 1 units and converts; the shape of every
// allocating conversion.
template <typename From, typename To, typename Convert>
bool ConvertAllocated(const From* source, int sourceLength, To** out, int* outLength, Convert convert) {
  *out = nullptr;
  *outLength = 0;
  if (source == nullptr) return false;
  int units = SourceUnits(source, sourceLength);
  // Stops both an empty source and the -1 of an overlong one. An empty text therefore gives false
  // and a null result, not an allocated empty text.
  if (units <= 0) return false;
  int needed = convert(source, units, nullptr, 0);
  // INT_MAX is refused so that needed + 1, the block with its terminator, still fits in an int.
  if (needed <= 0 || needed == INT_MAX) return false;
  auto* buffer = static_cast<To*>(XMALLOC_pNew_((static_cast<size_t>(needed) + 1) * sizeof(To)));
  if (buffer == nullptr) return false;
  int written = convert(source, units, buffer, needed);
  // A second pass that fails or reports more than was counted gives no result, and the block is
  // freed here because the caller never sees it.
  if (written <= 0 || written > needed) {
    XMALLOC_Del_(buffer);
    return false;
  }
  // The units passed to convert do not include the source's terminator, so the result gets its own
  // here, in the extra unit allocated above.
  buffer[written] = 0;
  *out = buffer;
  *outLength = written;
  return true;
}

}  // namespace

char STR_WCharToAChar(wchar_t ch, DWORD flags, UINT codePage) {
  // Room for several bytes, because the system call fails when the whole character does not fit.
  // In UTF-8, U+00E9 becomes C3 A9 and the function returns C3.
  char bytes[8] = {};
  return WideToBytes(codePage, flags, &ch, 1, bytes, sizeof bytes, nullptr) >= 1 ? bytes[0] : 0;
}

// The byte is converted on its own, so one that only begins a longer sequence cannot give its
// character here. A 0 result is also what the byte 0 converts to.
wchar_t STR_CharToWChar(char byte, DWORD flags, UINT codePage) {
  wchar_t ch = 0;
  return BytesToWide(codePage, flags, &byte, 1, &ch, 1) == 1 ? ch : 0;
}

wchar_t STR_CharToWChar_CurrentCharset(char byte, DWORD flags) {
  return STR_CharToWChar(byte, flags, static_cast<UINT>(STR_nGetCurrentCodePage()));
}

bool __STR_WCharToChar(const wchar_t* source, int sourceLength, char** out, int* outLength, UINT codePage) {
  return ConvertAllocated(source, sourceLength, out, outLength,
                          [codePage](const wchar_t* text, int units, char* buffer, int size) {
                            return WideToBytes(codePage, 0, text, units, buffer, size, nullptr);
                          });
}

bool STR_WCharToChar_AnyCodepage(const wchar_t* source, int sourceLength, char** out, int* outLength,
                                 UINT codePage) {
  return __STR_WCharToChar(source, sourceLength, out, outLength, codePage);
}

// The length goes to a local and is dropped; callers have only the terminator to find the end of
// the result.
bool STR_WCharToChar_CurrentCharset(char** out, const wchar_t* source, int sourceLength) {
  int length = 0;
  return __STR_WCharToChar(source, sourceLength, out, &length, static_cast<UINT>(STR_nGetCurrentCodePage()));
}

bool __STR_CharToWChar(const char* source, int sourceLength, UINT codePage, wchar_t** out, int* outLength,
                       DWORD flags) {
  return ConvertAllocated(source, sourceLength, out, outLength,
                          [codePage, flags](const char* text, int units, wchar_t* buffer, int size) {
                            return BytesToWide(codePage, flags, text, units, buffer, size);
                          });
}

bool STR_CharToWChar_AnyCodepage(const char* source, int sourceLength, UINT codePage, wchar_t** out,
                                 int* outLength, DWORD flags) {
  // For UTF-8 the system function accepts no flags other than the strict one and fails when given
  // the precomposed flag.
  if (codePage != kCodePageUtf8) flags |= STR_CONVERSION_PRECOMPOSED;
  return __STR_CharToWChar(source, sourceLength, codePage, out, outLength, flags);
}

bool STR_CharToWChar_CurrentCharset(wchar_t** out, const char* source, DWORD flags, int sourceLength) {
  // Handled here because ConvertAllocated reports a null source as a failure. An empty source
  // still goes through it and returns false.
  if (source == nullptr) {
    *out = nullptr;
    return true;
  }
  int length = 0;
  return __STR_CharToWChar(source, sourceLength, static_cast<UINT>(STR_nGetCurrentCodePage()), out, &length,
                           flags);
}

bool STR_CharToWChar(wchar_t** out, const char* source) {
  int length = 0;
  // Code page 1252 goes through the table, which takes no flags, so these two have no effect on
  // the result.
  return __STR_CharToWChar(source, -1, kCodePage1252, out, &length,
                           STR_CONVERSION_PRECOMPOSED | STR_CONVERSION_STRICT);
}

bool STR_CharToChar_AnyCodepage(const char* source, int sourceLength, UINT fromCodePage, char** out,
                                int* outLength, UINT toCodePage) {
  // The same two-pass shape with a copy as the conversion: the counting call passes a null buffer
  // and only gets the length back. The bytes are not checked against the code page.
  if (fromCodePage == toCodePage) {
    return ConvertAllocated(source, sourceLength, out, outLength,
                            [](const char* text, int units, char* buffer, int) {
                              if (buffer != nullptr) std::char_traits<char>::copy(buffer, text, units);
                              return units;
                            });
  }
  // The outputs are cleared here because a failure of the first stage returns before the second,
  // which would otherwise clear them.
  wchar_t* wide = nullptr;
  int wideLength = 0;
  *out = nullptr;
  *outLength = 0;
  if (!__STR_CharToWChar(source, sourceLength, fromCodePage, &wide, &wideLength, 0)) return false;
  bool converted = __STR_WCharToChar(wide, wideLength, out, outLength, toCodePage);
  STR_DeleteW(wide);
  return converted;
}

bool bAnsiCompatible(const wchar_t* text, UINT codePage) { return bAnsiCompatible(text, -1, codePage); }

bool bAnsiCompatible(const wchar_t* text, int length, UINT codePage) {
  if (text == nullptr) return true;
  const int units = SourceUnits(text, length);
  // A text too long for int counts cannot be converted, so it is reported as not compatible.
  if (units < 0) return false;
  if (units == 0) return true;
  if (codePage == kCodePageUtf8) return AllScalarValues(text, static_cast<size_t>(units));
  // Windows XP and later tell directly whether a default character was
  // needed; elsewhere (Linux included) the text must survive a round trip.
  static const bool s_bAskDefaultCharacter = bWindowsXP();
  if (s_bAskDefaultCharacter) {
    BOOL usedDefault = FALSE;
    // A counting call with no output buffer; only the default-character indicator and the success
    // of the call matter.
    int size = WideToBytes(codePage, kNoBestFit, text, units, nullptr, 0, &usedDefault);
    return size != 0 && !usedDefault;
  }
  char* narrow = nullptr;
  int narrowLength = 0;
  // A character without a byte comes back as something else: U+0100 in 1252 becomes "?", so the
  // comparison fails. The lengths are compared first, so that compare does not read past the end
  // of back.
  if (!__STR_WCharToChar(text, units, &narrow, &narrowLength, codePage)) return false;
  wchar_t* back = nullptr;
  int backLength = 0;
  bool same = __STR_CharToWChar(narrow, narrowLength, codePage, &back, &backLength,
                                STR_CONVERSION_PRECOMPOSED | STR_CONVERSION_STRICT) &&
              backLength == units &&
              std::char_traits<wchar_t>::compare(text, back, static_cast<size_t>(backLength)) == 0;
  STR_DeleteA(narrow);
  STR_DeleteW(back);
  return same;
}

bool bLatin1(const wchar_t* text) { return bAnsiCompatible(text, kCodePage1252); }
