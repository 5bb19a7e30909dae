// The stand-in host's locale information: code page 1252, the Western
// character set and the French locale, as the host framework reports them on
// a Western installation.
//
// What it supports:
// - One locale. The locale identifiers the driver passes (0x400, 1036, the
//   current one) are accepted and do not change anything.
// - Wide texts are UTF-32 code points; narrow texts are Windows-1252 bytes,
//   read through the code page's table (a byte is never sign-extended).
// - Case: upper and lower case of every BMP character by towupper/towlower
//   of a private C.UTF-8 locale (never the process locale; plain ASCII rules
//   where the system has no C.UTF-8). A narrow character whose case partner
//   has no Windows-1252 byte stays as it is.
// - Accents: removed from the letters of Latin-1 Supplement (U+00C0 to
//   U+00FF) and Latin Extended-A (U+0100 to U+017F), the strokes of O, D, L,
//   H and T included; ligatures (AE, OE, IJ), eth, thorn, sharp s and every
//   other character keep their form.
// - Blanks and punctuation: the characters that the private locale classes
//   as space or punctuation (symbols included), and the zero character.
// - Every map is one unit to one unit, or to nothing under flag 0x4; it never
//   writes a terminator, never writes past the destination size (a too small
//   destination receives the first units and the count written), and the
//   destination may be the source itself.
//
// Compare flags: 0x1 ignore case, 0x2 ignore accents, 0x4 ignore blanks and
// punctuation; the other bits are the driver's or the framework's and are
// ignored. Texts sort by their upper-case forms without accents first, then
// by accents, then by case, each level in code-point order. Two texts compare
// equal under flags F exactly when their maps under the map flags of F (0x1
// upper case, 0x2 no accents, 0x4 no blanks and punctuation) are equal: the
// driver's registries hash the map with 0x3 and compare with 0x3.
//
// Map flags: 0x1 upper case (wins over 0x100), 0x100 lower case, 0x2 remove
// accents, 0x4 remove blanks and punctuation; the other bits are ignored.
//
// Sort keys (narrow texts): the three compare levels one after the other, a
// byte 0 between levels, each unit as two bytes (code point high byte + 1,
// then low byte), so that the byte order of keys is the compare order.
//
// Thread-safe: no state besides the private locale, created once.
#pragma once

#include <ov/HostServices.h>

namespace ovhost {

constexpr int kLocaleCodePage = 1252;
constexpr int kLocaleCharset = 0;     // the Western (ANSI) character set
constexpr int kLocaleLcid = 0x040C;   // French (France)

class HostLocaleInformation final : public IInfoLocale {
 public:
  int nGetCharset() override { return kLocaleCharset; }
  int nGetCodePage() override { return kLocaleCodePage; }
  int nGetLCID() override { return kLocaleLcid; }
  int nCompareA(int lcid, uint32_t flags, const char* a, int lengthA, const char* b, int lengthB) override;
  int nCompareW(int lcid, uint32_t flags, const wchar_t* a, int lengthA, const wchar_t* b,
                int lengthB) override;
  int nCompareCharsetA(uint32_t flags, const char* a, int lengthA, const char* b, int lengthB) override;
  int nCompareCharsetW(uint32_t flags, const wchar_t* a, int lengthA, const wchar_t* b,
                       int lengthB) override;
  int nSortKeyA(int lcid, unsigned char* destination, int destinationSize, const char* source,
                int sourceLength) override;
  int nMapA(int lcid, uint32_t flags, char* destination, int destinationSize, const char* source,
            int sourceLength) override;
  int nMapW(int lcid, uint32_t flags, wchar_t* destination, int destinationSize, const wchar_t* source,
            int sourceLength) override;
  int nMapCurrentA(uint32_t flags, char* destination, int destinationSize, const char* source,
                   int sourceLength) override;
  int nMapCurrentW(uint32_t flags, wchar_t* destination, int destinationSize, const wchar_t* source,
                   int sourceLength) override;
  int nGetSafeLCID() override { return kLocaleLcid; }
};

}  // namespace ovhost
