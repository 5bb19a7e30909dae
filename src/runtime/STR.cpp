// Locale access, the locale compares and maps, and the character classes.
#include "runtime/STR.h"

#include <string>

#include "runtime/CodePageMaps.h"
#include "runtime/GestionMultilangue.h"
#include "runtime/HostTextServices.h"
#include "runtime/xmalloc.h"

namespace {

// Read again on each call and never cached, so a replaced interface takes effect at the next call.
IInfoLocale* Locale() { return CInformationLocale::ms_piInfoLocale; }

// Lets a null text go to the host with length -1, which needs a terminator to stop at.
const wchar_t* OrEmpty(const wchar_t* text) { return text != nullptr ? text : L""; }
const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// The locale of a map or lexical operation: the fixed one, or the current
// character set's with STR_CURRENT_CHARSET (which never reaches the host).
int LocaleFor(unsigned& flags, int fixedLcid) {
  // flags is changed in place, so callers must run this before they pass flags on: 0x10000001
  // comes back as 0x1 with the current locale.
  if (flags & STR_CURRENT_CHARSET) {
    flags &= ~STR_CURRENT_CHARSET;
    return Locale()->nGetLCID();
  }
  return fixedLcid;
}

int MapW(int lcid, unsigned flags, wchar_t* destination, int size, const wchar_t* source, int length) {
  return Locale()->nMapW(lcid, flags, destination, size, source, length);
}
int MapA(int lcid, unsigned flags, char* destination, int size, const char* source, int length) {
  return Locale()->nMapA(lcid, flags, destination, size, source, length);
}

// One unit mapped through a two-unit scratch; the unit stays when the map
// gives nothing.
template <typename Char, typename Map>
int MapOne(Char* out, Char ch, Map map) {
  // The scratch keeps the map away from *out, and ch is a copy, so out may point at the very
  // character being mapped.
  Char scratch[2] = {0, 0};
  int count = map(scratch, 2, &ch, 1);
  *out = count >= 1 ? scratch[0] : ch;
  // This is the map's raw count, so a caller can tell a character that mapped to nothing (0) from
  // one that expanded (2), although *out holds one unit in both cases.
  return count;
}

void MapEachW(unsigned flags, wchar_t* text, int n) {
  // A negative n stops at the terminator; otherwise n units are mapped, zeros included. Each unit
  // is replaced by one unit, so the text keeps its length and needs no new buffer.
  for (int i = 0; n < 0 ? text[i] != 0 : i < n; ++i) {
    MapOne(&text[i], text[i], [flags](wchar_t* out, int size, const wchar_t* in, int length) {
      return Locale()->nMapCurrentW(flags, out, size, in, length);
    });
  }
}

void MapEachA(unsigned flags, char* text, int n) {
  for (int i = 0; n < 0 ? text[i] != 0 : i < n; ++i) {
    MapOne(&text[i], text[i], [flags](char* out, int size, const char* in, int length) {
      // The narrow map names the user default locale, while the wide one above calls a host
      // function that takes no locale.
      return MapA(STR_LCID_USER_DEFAULT, flags, out, size, in, length);
    });
  }
}

// Works in two passes, first measuring and then mapping into a buffer of that size. A mapped
// length of 5 gives size 6, the map may write 5 units, and the terminator goes to index 5.
template <typename Char>
int CreateMapString(unsigned flags, Char** out, const Char* source) {
  *out = nullptr;
  int size = STR_nGetMapStringLenEx(flags, OrEmpty(source), -1);
  // A failed measure can give 0 or less; one unit is still needed for the terminator.
  if (size < 1) size = 1;
  auto* buffer = static_cast<Char*>(XMALLOC_pNew_(static_cast<size_t>(size) * sizeof(Char)));
  // An empty result also returns 0, so only a null *out tells the caller that memory ran out.
  if (buffer == nullptr) return 0;
  int written = STR_nMapStringEx(flags, buffer, size - 1, OrEmpty(source), -1);
  // The second pass may fail or report another count than the first; the clamp keeps the
  // terminator inside the buffer.
  if (written < 0 || written > size - 1) written = written < 0 ? 0 : size - 1;
  buffer[written] = 0;
  *out = buffer;
  return written;
}

uint32_t Code(wchar_t ch) { return static_cast<uint32_t>(ch); }
// Going through unsigned char keeps byte 0xE9 at 233; a signed char would be extended to
// 0xFFFFFFE9.
uint32_t Code(char ch) { return static_cast<unsigned char>(ch); }

bool AsciiEqualIgnoringCase(char a, char b) {
  // Folds ASCII letters only and needs no locale, so the RTF test works without the host.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(a) == lower(b);
}

template <typename Char>
bool IsRtf(const Char* text) {
  if (text == nullptr) return false;
  static const char kStart[] = "{\\rtf";
  for (int i = 0; kStart[i] != 0; ++i) {
    uint32_t c = Code(text[i]);
    // The range test must precede the cast, since wide 0x17B would be cut to 0x7B and pass for an
    // opening brace. A terminator also fails here, so a short text is never read past its end.
    if (c > 0x7F || !AsciiEqualIgnoringCase(static_cast<char>(c), kStart[i])) return false;
  }
  // Index 5 is safe to read because the five units before it matched and none was the terminator.
  return text[5] == '1' || text[5] == '{';
}

template <typename Char>
bool HoldsNothingReadable(const Char* text) {
  if (text == nullptr) return true;
  for (; *text != 0; ++text) {
    if (*text != '\t' && *text != '\n' && *text != '\r' && *text != ' ') return false;
  }
  return true;
}

}  // namespace

// --- Locale access ----------------------------------------------------------

IInfoLocale* STR_piGetInfoLocale() { return Locale(); }

int STR_nGetCurrentChangeCharset() {
  int charset = Locale()->nGetCharset();
  return charset == 127 ? 0 : charset;
}

int STR_nGetCurrentChangeCharsetInterne() { return Locale()->nGetCharset(); }

int STR_nGetCurrentCodePage() { return Locale() != nullptr ? Locale()->nGetCodePage() : 0; }

int STR_nGetCurrentLCID() { return Locale()->nGetLCID(); }

int STR_nGetSafeCurrentLCID() { return Locale()->nGetSafeLCID(); }

// --- Comparisons --------------------------------------------------------------

int STR_nCompareW(const wchar_t* a, const wchar_t* b, unsigned flags) {
  // The character set compare takes no locale identifier, and its own selecting flag is removed
  // before the call.
  if (flags & STR_CURRENT_CHARSET) {
    return Locale()->nCompareCharsetW(flags & ~STR_CURRENT_CHARSET, OrEmpty(a), -1, OrEmpty(b), -1);
  }
  return Locale()->nCompareW(STR_LCID_USER_DEFAULT, flags, OrEmpty(a), -1, OrEmpty(b), -1);
}

int STR_nCompareA(const char* a, const char* b, unsigned flags) {
  // Added before the branch so that both host calls carry it.
  flags |= STR_NARROW;
  if (flags & STR_CURRENT_CHARSET) {
    return Locale()->nCompareCharsetA(flags & ~STR_CURRENT_CHARSET, OrEmpty(a), -1, OrEmpty(b), -1);
  }
  return Locale()->nCompareA(STR_LCID_USER_DEFAULT, flags, OrEmpty(a), -1, OrEmpty(b), -1);
}

int STR_nUpCompareW(const wchar_t* a, const wchar_t* b, unsigned flags) {
  // The flag is added to the caller's: STR_IGNORE_ACCENT (0x2) becomes 0x3, and
  // STR_CURRENT_CHARSET still selects the compare.
  return STR_nCompareW(a, b, flags | STR_IGNORE_CASE);
}

int STR_nUpCompareA(const char* a, const char* b, unsigned flags) {
  return STR_nCompareA(a, b, flags | STR_IGNORE_CASE);
}

int STR_nAcCompare(const wchar_t* a, const wchar_t* b, unsigned flags) {
  return STR_nCompareW(a, b, flags | STR_IGNORE_ACCENT);
}

int STR_nNullCompare(const wchar_t* a, const wchar_t* b, unsigned flags) {
  // Nulls are settled here because STR_nCompareW reads null as empty; this way null sorts before
  // an empty text instead of equal to it.
  if (a == nullptr) return b == nullptr ? 0 : -1;
  if (b == nullptr) return 1;
  return STR_nCompareW(a, b, flags);
}

int STR_nEmptyNullCompare(const wchar_t* a, const wchar_t* b, unsigned flags) {
  a = OrEmpty(a);
  b = OrEmpty(b);
  // Two empty texts are answered without calling the host.
  if (a[0] == 0 && b[0] == 0) return 0;
  return STR_nCompareW(a, b, flags);
}

int __STR_CompareStringEx(unsigned flags, const wchar_t* a, int lengthA, const wchar_t* b, int lengthB) {
  int order = Locale()->nCompareW(STR_LCID_FRENCH, flags, OrEmpty(a), lengthA, OrEmpty(b), lengthB);
  // Only exactly 1 from the host counts as greater; any other nonzero value is reported as less.
  return order == 0 ? 2 : order == 1 ? 3 : 1;
}

int __STR_CompareStringEx(unsigned flags, const char* a, int lengthA, const char* b, int lengthB) {
  int order = Locale()->nCompareA(STR_LCID_FRENCH, flags, OrEmpty(a), lengthA, OrEmpty(b), lengthB);
  return order == 0 ? 2 : order == 1 ? 3 : 1;
}

int STR_nNCompare(const wchar_t* a, const wchar_t* b, int n, unsigned flags) {
  // Bounded compares always use the French locale, so the character set flag has no meaning here
  // and is kept from the host.
  flags &= ~STR_CURRENT_CHARSET;
  // Each text is cut at n or at its terminator, whichever comes first; subtracting 2 turns 1, 2, 3
  // into -1, 0, 1.
  return __STR_CompareStringEx(flags, a, STR_nLenW(a, n), b, STR_nLenW(b, n)) - 2;
}

int STR_nNCompare(const char* a, const char* b, int n, unsigned flags) {
  flags &= ~STR_CURRENT_CHARSET;
  return __STR_CompareStringEx(flags, a, STR_nLenA(a, n), b, STR_nLenA(b, n)) - 2;
}

int STR_nNullNCompare(const wchar_t* a, const wchar_t* b, int n, unsigned flags) {
  if (a == nullptr) return b == nullptr ? 0 : -1;
  if (b == nullptr) return 1;
  return STR_nNCompare(a, b, n, flags);
}

bool STR_bDebut(const wchar_t* prefix, const wchar_t* text) {
  int length = STRG_nGetLongueur(prefix);
  // A text shorter than the prefix is refused before the compare. Measuring stops at the prefix
  // length, so a long text is not scanned to its end.
  if (STR_nLenW(text, length) < length) return false;
  return STR_nNCompare(prefix, text, length, STR_IGNORE_CASE_ACCENT) == 0;
}

int STR_nCompareStringLexicoW(const wchar_t* a, int lengthA, const wchar_t* b, int lengthB, unsigned flags) {
  // Must stay a separate statement before the compare, because it clears the character set flag
  // from the flags used there.
  int lcid = LocaleFor(flags, STR_LCID_USER_DEFAULT);
  return Locale()->nCompareW(lcid, flags | STR_LEXICO, OrEmpty(a), lengthA, OrEmpty(b), lengthB);
}

int STR_nCompareCharLexicoW(wchar_t a, wchar_t b, unsigned flags) {
  // A single character has no terminator after it, so the explicit length 1 is what bounds the
  // read.
  return STR_nCompareStringLexicoW(&a, 1, &b, 1, flags);
}

int STR_nCompareCharLexicoA(char a, char b, unsigned flags) {
  // Without STR_CURRENT_CHARSET the narrow compare uses French, whereas the wide one uses the user
  // default.
  int lcid = LocaleFor(flags, STR_LCID_FRENCH);
  return Locale()->nCompareA(lcid, flags | STR_LEXICO, &a, 1, &b, 1);
}

int STR_nCompareCharSoupleW(wchar_t a, wchar_t b) {
  return Locale()->nCompareW(STR_LCID_USER_DEFAULT, STR_IGNORE_CASE_ACCENT, &a, 1, &b, 1);
}

int STR_nCompareCharSoupleA(char a, char b) {
  return Locale()->nCompareA(STR_LCID_FRENCH, STR_IGNORE_CASE_ACCENT, &a, 1, &b, 1);
}

int STR_nCmpLogiqueAnsiFast(const char* a, const char* b) {
  a = OrEmpty(a);
  b = OrEmpty(b);
  for (;; ++a, ++b) {
    // Ends are tested before the table is used, so a text that is a prefix of the other sorts
    // first: "ab" against "abc" gives -1.
    if (*a == 0) return *b == 0 ? 0 : -1;
    if (*b == 0) return 1;
    // The cast keeps the index from 0 to 255; a signed char above 127 would index before the
    // table.
    int left = pToNoAccentUpper_Latin1[static_cast<unsigned char>(*a)];
    int right = pToNoAccentUpper_Latin1[static_cast<unsigned char>(*b)];
    // This is the distance between table values, so callers should test the sign and not expect -1
    // or 1.
    if (left != right) return left - right;
  }
}

// Option bits and map bits differ, so they are translated one by one: 0x26 gives 0x4 + 0x2 + 0x1 =
// 0x7.
unsigned OptionKS2FlagSTR(unsigned options) {
  unsigned flags = 0;
  if (options & 0x2) flags |= STR_MAP_NO_BLANK_PUNCT;
  if (options & 0x4) flags |= STR_MAP_NO_ACCENT;
  // Lower case wins when both are asked for: 0x50 gives STR_MAP_LOWER alone.
  if (options & 0x40) {
    flags |= STR_MAP_LOWER;
  } else if (options & 0x30) {
    flags |= STR_MAP_UPPER;
  }
  return flags;
}

// --- Case, accents and maps -----------------------------------------------------

void STR_ToUpper(wchar_t* text) {
  if (text != nullptr) MapEachW(STR_MAP_UPPER, text, -1);
}
void STR_ToLower(wchar_t* text) {
  if (text != nullptr) MapEachW(STR_MAP_LOWER, text, -1);
}
void STR_ToUpper(char* text) {
  if (text != nullptr) MapEachA(STR_MAP_UPPER, text, -1);
}
void STR_ToLower(char* text) {
  if (text != nullptr) MapEachA(STR_MAP_LOWER, text, -1);
}
void STR_ToUpperBuff(wchar_t* text, int n) {
  // n must be positive here, since MapEachW takes a negative n as "up to the terminator" and would
  // run past the caller's count.
  if (text != nullptr && n > 0) MapEachW(STR_MAP_UPPER, text, n);
}
void STR_ToLowerBuff(wchar_t* text, int n) {
  if (text != nullptr && n > 0) MapEachW(STR_MAP_LOWER, text, n);
}
void STR_ToUpperBuff(char* text, int n) {
  if (text != nullptr && n > 0) MapEachA(STR_MAP_UPPER, text, n);
}
void STR_ToLowerBuff(char* text, int n) {
  if (text != nullptr && n > 0) MapEachA(STR_MAP_LOWER, text, n);
}

int STR_nMapStringEx(unsigned flags, wchar_t* destination, int destinationSize, const wchar_t* source,
                     int sourceLength) {
  // Clears the flag in this call's own copy, so CreateMapString can pass the same flags to both of
  // its passes.
  int lcid = LocaleFor(flags, STR_LCID_FRENCH);
  return MapW(lcid, flags, destination, destinationSize, OrEmpty(source), sourceLength);
}

int STR_nMapStringEx(unsigned flags, char* destination, int destinationSize, const char* source,
                     int sourceLength) {
  int lcid = LocaleFor(flags, STR_LCID_FRENCH);
  return MapA(lcid, flags, destination, destinationSize, OrEmpty(source), sourceLength);
}

int STR_nGetMapStringLenEx(unsigned flags, const wchar_t* source, int sourceLength) {
  // A null destination of size 0 makes the map measure only; the 1 added is for the terminator.
  return STR_nMapStringEx(flags, static_cast<wchar_t*>(nullptr), 0, source, sourceLength) + 1;
}

int STR_nGetMapStringLenEx(unsigned flags, const char* source, int sourceLength) {
  return STR_nMapStringEx(flags, static_cast<char*>(nullptr), 0, source, sourceLength) + 1;
}

int STR_nCreateMapString(unsigned flags, wchar_t** out, const wchar_t* source) {
  return CreateMapString(flags, out, source);
}

int STR_nCreateMapString(unsigned flags, char** out, const char* source) {
  return CreateMapString(flags, out, source);
}

wchar_t* STR_pszCreateStandard(const wchar_t* source) {
  wchar_t* standard = nullptr;
  // The count is not needed: standard stays null when memory runs out, and otherwise the caller
  // owns the buffer.
  STR_nCreateMapString(STR_MAP_STANDARD, &standard, source);
  return standard;
}

int STR_nMapCharEx(unsigned flags, wchar_t* out, wchar_t ch) {
  int lcid = LocaleFor(flags, STR_LCID_FRENCH);
  // flags is captured after LocaleFor has cleaned it, so the host does not see
  // STR_CURRENT_CHARSET.
  return MapOne(out, ch, [lcid, flags](wchar_t* scratch, int size, const wchar_t* in, int length) {
    return MapW(lcid, flags, scratch, size, in, length);
  });
}

template <typename Char>
int __T_STR_nMapCharEx(unsigned flags, Char* out, Char ch) {
  int lcid = LocaleFor(flags, STR_LCID_FRENCH);
  // The lambda takes char pointers, so this template can be instantiated for char only.
  return MapOne(out, ch, [lcid, flags](char* scratch, int size, const char* in, int length) {
    return MapA(lcid, flags, scratch, size, in, length);
  });
}
// The header only declares the template; this instantiation gives other source files a definition
// to link to.
template int __T_STR_nMapCharEx<char>(unsigned, char*, char);

int STR_nMapCharEx(unsigned flags, char* out, char ch) { return __T_STR_nMapCharEx(flags, out, ch); }
int STR_nMapCharExANSI(unsigned flags, char* out, char ch) { return __T_STR_nMapCharEx(flags, out, ch); }

int STR_nMapCharIgnoreCaseAccent(wchar_t* out, wchar_t ch) {
  // Uses the same locale and flags as STR_pszCreateStandard, but keeps only the first unit if the
  // character expands.
  return MapOne(out, ch, [](wchar_t* scratch, int size, const wchar_t* in, int length) {
    return MapW(STR_LCID_FRENCH, STR_MAP_STANDARD, scratch, size, in, length);
  });
}

int STR_MapStringSortEx(unsigned char* destination, int destinationSize, const char* source, int sourceLength,
                        int useCharset) {
  // There is no flags argument to carry STR_CURRENT_CHARSET, so any nonzero useCharset selects the
  // current locale instead.
  int lcid = useCharset != 0 ? Locale()->nGetLCID() : STR_LCID_FRENCH;
  return Locale()->nSortKeyA(lcid, destination, destinationSize, OrEmpty(source), sourceLength);
}

int STR_MapStringSortEx_Charset(int charset, unsigned char* destination, int destinationSize,
                                const char* source, int sourceLength) {
  return Locale()->nSortKeyA(wGetLanguageID(charset), destination, destinationSize, OrEmpty(source),
                             sourceLength);
}

int STR_nMapStringEx_Charset(int charset, unsigned flags, wchar_t* destination, int destinationSize,
                             const wchar_t* source, int sourceLength) {
  // The locale comes from the character set and flags go to the host unfiltered, so callers should
  // leave STR_CURRENT_CHARSET out of them.
  return MapW(wGetLanguageID(charset), flags, destination, destinationSize, OrEmpty(source), sourceLength);
}

int STR_nMapStringEx_Charset(int charset, unsigned flags, char* destination, int destinationSize,
                             const char* source, int sourceLength) {
  return MapA(wGetLanguageID(charset), flags, destination, destinationSize, OrEmpty(source), sourceLength);
}

bool STR_bWhiteCharOrPunctW(wchar_t ch) {
  wchar_t scratch[2] = {0, 0};
  // The host decides the class: a character that the map removes is a blank or punctuation. A
  // failed map, with a count below 1, also answers true.
  return MapW(STR_LCID_USER_DEFAULT, STR_MAP_NO_BLANK_PUNCT, scratch, 2, &ch, 1) < 1 || scratch[0] == 0;
}

bool STR_bWhiteCharOrPunctA(char ch) {
  char scratch[2] = {0, 0};
  return MapA(STR_LCID_FRENCH, STR_MAP_NO_BLANK_PUNCT, scratch, 2, &ch, 1) < 1 || scratch[0] == 0;
}

// --- Character classes ------------------------------------------------------------

bool bEstUnChiffreA(char ch) { return ch >= '0' && ch <= '9'; }
bool bEstUnChiffreW(wchar_t ch) { return ch >= L'0' && ch <= L'9'; }
// No range check: L'7' gives 7 but L'A' gives 17, so test with bEstUnChiffreW first.
int nGetChiffre(wchar_t ch) { return static_cast<int>(ch - L'0'); }

// Checks the characters and not the value: a hundred digits pass, so a conversion afterwards needs
// its own overflow check. A sign or a blank fails.
bool bEstUnNombreEntierNaturel(const wchar_t* text) {
  for (const wchar_t* p = OrEmpty(text); *p != 0; ++p) {
    if (!bEstUnChiffreW(*p)) return false;
  }
  return true;
}

// These four tests cover the 26 ASCII letters only; accented letters are neither upper nor lower
// case here.
bool bMajusculeA(char ch) { return ch >= 'A' && ch <= 'Z'; }
bool bMajusculeW(wchar_t ch) { return ch >= L'A' && ch <= L'Z'; }
bool bMinusculeA(char ch) { return ch >= 'a' && ch <= 'z'; }
bool bMinusculeW(wchar_t ch) { return ch >= L'a' && ch <= L'z'; }

// Code matters here: with a signed char, a direct comparison with 127 would never be true.
bool bExtendedASCII(char ch) { return Code(ch) > 127; }
bool bExtendedASCII(wchar_t ch) { return Code(ch) > 127; }
// The terminator (0) counts as unprintable, while 127 does not.
bool bUnprintable(char ch) { return Code(ch) < 32; }
bool bUnprintable(wchar_t ch) { return Code(ch) < 32; }

// Widening through Code keeps bytes above 127 positive and thus outside the ranges tested below.
bool bPonctuation(char ch) { return bPonctuation(static_cast<wchar_t>(Code(ch))); }
bool bPonctuation(wchar_t ch) {
  uint32_t c = Code(ch);
  // The underscore (95) is included, but the backquote (96) and the braces (123, 125) are not.
  // STR_bWhiteCharOrPunctW asks the host instead, so the two can disagree.
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 95);
}

bool STR_bContainSpace(const wchar_t* text) {
  if (text == nullptr) return false;
  for (; *text != 0; ++text) {
    // Only the plain space counts; tabs and line ends do not.
    if (*text == L' ') return true;
  }
  return false;
}

bool STR_bNeContientRienDeLisibleA(const char* text) { return HoldsNothingReadable(text); }
bool STR_bNeContientRienDeLisibleW(const wchar_t* text) { return HoldsNothingReadable(text); }

bool bEstDuTexteRTF(const char* text) { return IsRtf(text); }
bool bEstDuTexteRTF(const wchar_t* text) { return IsRtf(text); }
bool bEstDuTexteRTFW(const wchar_t* text) { return IsRtf(text); }

int STR_nGetNbByteUTF8(unsigned char lead) {
  if (lead < 0x80) return 1;
  // Continuation bytes 0x80 to 0xBF also land here and give 2, so the caller must stand on a lead
  // byte. Lead 0xE9 falls through to the next test and gives 3.
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  if (lead < 0xFE) return 6;
  // 0xFE and 0xFF count as single bytes; the result is thus at least 1 and a scan that steps by it
  // always advances.
  return 1;
}
