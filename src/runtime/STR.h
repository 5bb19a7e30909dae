// The library's plain functions on terminated texts, each in a wide version
// (wchar_t; names ending in W or taking wchar_t) and, where the library
// needs one, a narrow version (bytes of an ANSI or UTF-8 text; names ending
// in A or taking char).
//
// Everything that depends on language (case, accents, collation, sort keys)
// is the host's: these functions call the locale information that the
// component protocol keeps in CInformationLocale::ms_piInfoLocale, without a
// null test (STR_nGetCurrentCodePage excepted), so the component must have
// started before any of them runs.
//
// Common rules:
// - A length or count of -1 means "up to the terminator".
// - A null text reads as the empty text unless a function says otherwise.
// - A byte is a character of its unsigned value, never sign-extended; a wide
//   character compares as its unsigned value (0xFFFFFFFF, the high-value
//   filler of search bounds, is the greatest).
// - No function reads past a terminator or a given length, or writes past a
//   given size.
// - Allocating functions use the process heap (runtime/xmalloc.h); the
//   caller frees with STR_DeleteW / STR_DeleteA; null when memory runs out.
//
// Reentrant: no state besides read-only tables and the locale interface.
#pragma once

#include <ov/HostServices.h>

#include <cstddef>

#include "runtime/Export.h"
#include "runtime/STRCodePage.h"
#include "runtime/STRCp1252.h"
#include "runtime/STRPrintfLength.h"
#include "runtime/WinTypes.h"

// Compare flags. 0x1 and 0x2 go to the host; the three library flags never
// reach it as such.
enum : unsigned {
  STR_IGNORE_CASE = 0x1,
  STR_IGNORE_ACCENT = 0x2,
  STR_IGNORE_CASE_ACCENT = 0x3,     // the driver's equality of names
  STR_CURRENT_CHARSET = 0x10000000, // the current character set's order / locale
  STR_LEXICO = 0x20000000,          // per-character and run compares
  STR_NARROW = 0x40000000,          // added by STR_nCompareA
};

// Map flags.
enum : unsigned {
  STR_MAP_UPPER = 0x1,
  STR_MAP_NO_ACCENT = 0x2,
  STR_MAP_NO_BLANK_PUNCT = 0x4,
  STR_MAP_STANDARD = 0x3,  // upper case without accents: the comparison form of names
  STR_MAP_LOWER = 0x100,
};

// Locale identifiers the functions pass to the host.
enum : int {
  STR_LCID_USER_DEFAULT = 0x400,
  STR_LCID_FRENCH = 1036,
};

// --- Locale access --------------------------------------------------------

IInfoLocale* STR_piGetInfoLocale();
int STR_nGetCurrentChangeCharset();          // 127 reads as 0
int STR_nGetCurrentChangeCharsetInterne();   // as the host says
int STR_nGetCurrentCodePage();               // 0 without a locale interface
int STR_nGetCurrentLCID();
int STR_nGetSafeCurrentLCID();

// --- Comparisons ----------------------------------------------------------
// 0 equal, negative when a sorts first, positive otherwise. The locale
// compares hand back the host's value unchanged.

int STR_nCompareW(const wchar_t* a, const wchar_t* b, unsigned flags);
int STR_nCompareA(const char* a, const char* b, unsigned flags);
int STR_nUpCompareW(const wchar_t* a, const wchar_t* b, unsigned flags);
int STR_nUpCompareA(const char* a, const char* b, unsigned flags);
int STR_nAcCompare(const wchar_t* a, const wchar_t* b, unsigned flags);
// Both null: 0; only a null: -1; only b null: 1.
int STR_nNullCompare(const wchar_t* a, const wchar_t* b, unsigned flags);
// A null text is the empty text.
int STR_nEmptyNullCompare(const wchar_t* a, const wchar_t* b, unsigned flags);
// At most n characters of each text; -1, 0 or 1.
int STR_nNCompare(const wchar_t* a, const wchar_t* b, int n, unsigned flags);
int STR_nNCompare(const char* a, const char* b, int n, unsigned flags);
// 1 less, 2 equal, 3 greater.
int __STR_CompareStringEx(unsigned flags, const wchar_t* a, int lengthA, const wchar_t* b, int lengthB);
int __STR_CompareStringEx(unsigned flags, const char* a, int lengthA, const char* b, int lengthB);
int STR_nNullNCompare(const wchar_t* a, const wchar_t* b, int n, unsigned flags);
// text begins with prefix, ignoring case and accents.
bool STR_bDebut(const wchar_t* prefix, const wchar_t* text);
int STR_nCompareCharLexicoW(wchar_t a, wchar_t b, unsigned flags);
int STR_nCompareCharLexicoA(char a, char b, unsigned flags);
int STR_nCompareStringLexicoW(const wchar_t* a, int lengthA, const wchar_t* b, int lengthB, unsigned flags);
int STR_nCompareCharSoupleW(wchar_t a, wchar_t b);
int STR_nCompareCharSoupleA(char a, char b);
// Windows-1252 texts byte by byte through pToNoAccentUpper_Latin1.
int STR_nCmpLogiqueAnsiFast(const char* a, const char* b);

// Number-aware order: runs of digits compare by value, the first tie in
// leading zeros decides at the end (file2 < file10, file010 < file10).
// STR_LEXICO compares the other characters through the host.
int STR_nCompareRespecteNumeriqueW(const wchar_t* a, int lengthA, const wchar_t* b, int lengthB,
                                   unsigned flags);
int STR_nCompareRespecteNumeriqueA(const char* a, int lengthA, const char* b, int lengthB, unsigned flags);

// The host language's string comparison with its option bits: 0x1 trim
// blanks at both ends; 0x2 ignore blanks and punctuation; 0x4 ignore
// accents; 0x8 locale order; 0x10 or 0x20 ignore case unless 0x40; 0x40
// lower case; 0x80 number-aware; 0x100 remove inner blanks; 0x80000000
// passed to the locale compare.
int STR_ChaineCompareW(const wchar_t* a, int lengthA, const wchar_t* b, int lengthB, unsigned options);
int STR_ChaineCompareA(const char* a, int lengthA, const char* b, int lengthB, unsigned options);
// One text prepared for STR_ChaineCompare into destination, which holds the
// source length + 1 units; returns the prepared length (terminated).
int STR_PrepareChaineW(wchar_t* destination, const wchar_t* source, int sourceLength, unsigned options);
int STR_PrepareChaineA(char* destination, const char* source, int sourceLength, unsigned options);
// The map flags of host comparison options; 0 when none applies.
unsigned OptionKS2FlagSTR(unsigned options);

// --- Case, accents and maps ------------------------------------------------
// Map results: the units written; a destination is never written past its
// size and is terminated by the functions that allocate it.

// In place, one character at a time (wide: the host's current locale).
void STR_ToUpper(wchar_t* text);
void STR_ToLower(wchar_t* text);
void STR_ToUpper(char* text);
void STR_ToLower(char* text);
// Exactly n units, embedded zeros included.
void STR_ToUpperBuff(wchar_t* text, int n);
void STR_ToLowerBuff(wchar_t* text, int n);
void STR_ToUpperBuff(char* text, int n);
void STR_ToLowerBuff(char* text, int n);

int STR_nMapStringEx(unsigned flags, wchar_t* destination, int destinationSize, const wchar_t* source,
                     int sourceLength);
int STR_nMapStringEx(unsigned flags, char* destination, int destinationSize, const char* source,
                     int sourceLength);
// Units the map needs, terminator included.
int STR_nGetMapStringLenEx(unsigned flags, const wchar_t* source, int sourceLength);
int STR_nGetMapStringLenEx(unsigned flags, const char* source, int sourceLength);
// *out = a new terminated map of source (null when memory runs out); returns
// the mapped length.
int STR_nCreateMapString(unsigned flags, wchar_t** out, const wchar_t* source);
int STR_nCreateMapString(unsigned flags, char** out, const char* source);
// A new text in the comparison form (upper case without accents).
wchar_t* STR_pszCreateStandard(const wchar_t* source);
// One character mapped; *out receives the first unit of the result, or the
// character itself when the map gives nothing. Returns the units the map gave.
int STR_nMapCharEx(unsigned flags, wchar_t* out, wchar_t ch);
int STR_nMapCharEx(unsigned flags, char* out, char ch);
int STR_nMapCharExANSI(unsigned flags, char* out, char ch);
template <typename Char>
int __T_STR_nMapCharEx(unsigned flags, Char* out, Char ch);
int STR_nMapCharIgnoreCaseAccent(wchar_t* out, wchar_t ch);
// Sort key of a narrow text; useCharset != 0 uses the current locale.
int STR_MapStringSortEx(unsigned char* destination, int destinationSize, const char* source,
                        int sourceLength, int useCharset);
// The same in the language of a Windows character set.
int STR_MapStringSortEx_Charset(int charset, unsigned char* destination, int destinationSize,
                                const char* source, int sourceLength);
int STR_nMapStringEx_Charset(int charset, unsigned flags, wchar_t* destination, int destinationSize,
                             const wchar_t* source, int sourceLength);
int STR_nMapStringEx_Charset(int charset, unsigned flags, char* destination, int destinationSize,
                             const char* source, int sourceLength);
// The character maps to nothing (or to 0) without blanks and punctuation.
bool STR_bWhiteCharOrPunctW(wchar_t ch);
bool STR_bWhiteCharOrPunctA(char ch);

// --- Character classes (no locale) ----------------------------------------

bool bEstUnChiffreA(char ch);
bool bEstUnChiffreW(wchar_t ch);
int nGetChiffre(wchar_t ch);  // ch - '0'
bool bEstUnNombreEntierNaturel(const wchar_t* text);  // only digits; empty counts
bool bMajusculeA(char ch);
bool bMajusculeW(wchar_t ch);
bool bMinusculeA(char ch);
bool bMinusculeW(wchar_t ch);
bool bExtendedASCII(char ch);     // above 127
bool bExtendedASCII(wchar_t ch);
bool bUnprintable(char ch);       // below 32
bool bUnprintable(wchar_t ch);
bool bPonctuation(char ch);       // 33-47, 58-64, 91-95
bool bPonctuation(wchar_t ch);
bool STR_bContainSpace(const wchar_t* text);
// Only tab, line feed, carriage return and space, or nothing.
bool STR_bNeContientRienDeLisibleA(const char* text);
bool STR_bNeContientRienDeLisibleW(const wchar_t* text);
// Starts with "{\rtf1" or "{\rtf{", ignoring case.
bool bEstDuTexteRTF(const char* text);
bool bEstDuTexteRTF(const wchar_t* text);
bool bEstDuTexteRTFW(const wchar_t* text);
// Length of a UTF-8 sequence from its lead byte.
int STR_nGetNbByteUTF8(unsigned char lead);

// --- Allocation -------------------------------------------------------------

// Buffers of n + 1 units.
wchar_t* STR_pszCreateW(size_t n);
wchar_t* STR_pszCreate(size_t n);
char* STR_pszCreateA(size_t n);
template <typename Char>
OV_EXPORT Char* STRG_pszCreate(size_t n);
// Copies; a null text gives null.
wchar_t* STR_pszCreateW(const wchar_t* text);
wchar_t* STR_pszCreate(const wchar_t* text);
char* STR_pszCreateA(const char* text);
// Copies of at most n units, terminated.
wchar_t* STR_pszCreateW(size_t n, const wchar_t* text);
wchar_t* STR_pszCreate(size_t n, const wchar_t* text);
char* STR_pszCreateA(size_t n, const char* text);
// Copies of a wide text at any byte address.
wchar_t* STR_pszCreateW_UNALIGNED(const wchar_t* text);
wchar_t* STR_pszCreateW_UNALIGNED(size_t n, const wchar_t* text);
// a followed by b.
wchar_t* STR_pszCreateW(const wchar_t* a, const wchar_t* b);
char* STR_pszCreateA(const char* a, const char* b);
wchar_t* STR_pszConcat(const wchar_t* first, const wchar_t* second, const wchar_t* third);
wchar_t* STR_pszConcatPoint(const wchar_t* a, const wchar_t* b);  // a.b
// Every occurrence of old replaced, left to right; null when text or old is
// empty.
wchar_t* STR_RemplaceW(const wchar_t* text, const wchar_t* old, const wchar_t* replacement);
void STR_DeleteW(wchar_t* text);
void STR_DeleteA(char* text);
void STR_Delete(wchar_t* text);
// *text becomes a copy of value (the old one freed); false, *text unchanged,
// when memory runs out.
bool STR_bRedefine(wchar_t** text, const wchar_t* value);
// Reallocates to n units; false, *text unchanged, when memory runs out.
bool STR_bResizeW(wchar_t** text, size_t n);
bool STR_bResizeA(char** text, size_t n);

// --- Copying into fixed buffers ---------------------------------------------
// size: the destination's capacity in units, terminator included. Each
// terminates the destination (size > 0) and returns the units copied; size
// <= 0 writes nothing.

int STR_nCopyW(wchar_t* destination, int size, const wchar_t* source, int count);
int STR_nCopy(wchar_t* destination, int size, const wchar_t* source, int count);
int STR_nCopyA(char* destination, int size, const char* source, int count);
// After the text already in destination; a destination with no terminator
// within size is left as it is.
int STR_nCatW(wchar_t* destination, int size, const wchar_t* source, int count);
int STR_nCat(wchar_t* destination, int size, const wchar_t* source, int count);
int STR_nCatA(char* destination, int size, const char* source, int count);
int STR_nCut(wchar_t* destination, int size, const wchar_t* source);
int STR_nCut(char* destination, int size, const char* source);
int STR_nCatCut(wchar_t* destination, int size, const wchar_t* source);
int STR_nCatCut(char* destination, int size, const char* source);
// Pads with ch (or cuts) to size - 1 units and terminates.
void STR_Complete(wchar_t* text, int size, wchar_t ch);
void STR_Complete(char* text, int size, char ch);

// --- Trimming (in place; null ignored) ----------------------------------------

void STR_SuppressRightCar(wchar_t* text, wchar_t ch);
void STR_SuppressLeftCar(wchar_t* text, wchar_t ch);
void STR_SuppressSideCar(wchar_t* text, wchar_t ch);
void STR_SuppressRightCar(char* text, char ch);
void STR_SuppressLeftCar(char* text, char ch);
void STR_SuppressSideCar(char* text, char ch);
// White space by iswspace / isspace.
void STR_SuppressRightSpaces(wchar_t* text);
void STR_SuppressLeftSpaces(wchar_t* text);
void STR_SuppressSideSpaces(wchar_t* text);
void STR_SuppressRightSpaces(char* text);
void STR_SuppressLeftSpaces(char* text);
void STR_SuppressSideSpaces(char* text);
void STR_SuppressAllSpacesW(wchar_t* text);
void STR_SuppressAllSpacesA(char* text);

// --- Searching and lengths ----------------------------------------------------

// The length, at most max; 0 when max <= 0 or the text is null.
int STR_nLenW(const wchar_t* text, int max);
int STR_nLen(const wchar_t* text, int max);
int STR_nLenA(const char* text, int max);
template <typename Char>
int STRG_nGetLongueur(const Char* text) {
  int length = 0;
  if (text != nullptr) {
    while (text[length] != 0) ++length;
  }
  return length;
}
// The last ch at or before position pos (the terminator counts as a
// position); null when none.
const char* strrchr(const char* text, int pos, char ch);
const wchar_t* wcsrchr(const wchar_t* text, int pos, wchar_t ch);
// The last occurrence of pattern that starts at or before pos.
const wchar_t* STRRSTRW(const wchar_t* text, int pos, const wchar_t* pattern);
const wchar_t* STRRSTR(const wchar_t* text, int pos, const wchar_t* pattern);
const char* STRRSTRA(const char* text, int pos, const char* pattern);
// The last character of text that is one of chars.
const wchar_t* STRRPBRK(const wchar_t* text, const wchar_t* chars);
// The first occurrence that starts at 0 to n - length of pattern; the text
// itself for a null or empty pattern.
const wchar_t* STR_pszStrnstr(const wchar_t* text, const wchar_t* pattern, int n);
// The first occurrence within the first n bytes (ASCII case ignored by the
// second); the text for an empty pattern.
const char* STR_strnstrA(const char* text, const char* pattern, int n);
const char* STR_strnistrA(const char* text, const char* pattern, int n);
// The first occurrence ignoring case (wcsncasecmp); the text for an empty
// pattern.
const wchar_t* STR_StrIStr(const wchar_t* text, const wchar_t* pattern);
// The first occurrence where the characters have the same upper-case form
// through the host; the text for an empty pattern.
const wchar_t* STR_pszUpStrstr(const wchar_t* text, const wchar_t* pattern);

// Binary prefix test.
template <typename Char>
bool STRG_bStartWith(const Char* text, int textLength, const Char* prefix, int prefixLength) {
  if (textLength < prefixLength) return false;
  for (int i = 0; i < prefixLength; ++i) {
    if (text[i] != prefix[i]) return false;
  }
  return true;
}
template <typename Char, size_t N>
bool STRG_bStartWith(const Char* text, const Char (&literal)[N]) {
  constexpr int prefixLength = static_cast<int>(N) - 1;
  // Bounded: only whether the text reaches the literal's length matters.
  int textLength = 0;
  if (text != nullptr) {
    while (textLength < prefixLength && text[textLength] != 0) ++textLength;
  }
  return STRG_bStartWith(text, textLength, literal, prefixLength);
}

enum eELLIPSISPOSITION { ELLIPSIS_END = 0, ELLIPSIS_MIDDLE = 1, ELLIPSIS_START = 2 };
// destination = source shortened to width characters with "..." at the end,
// in the middle or at the start; destination holds width + 1 characters.
// Width 2 or less, or an unknown position, writes nothing.
void STR_Ellipsis(wchar_t* destination, const wchar_t* source, size_t width, eELLIPSISPOSITION position);
