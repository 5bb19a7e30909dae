// The fixed correspondences between Windows font character sets, code pages,
// Windows language identifiers and the host's nation numbers (the small
// integers by which the host names its interface languages). The same on
// every platform.
#pragma once

#include "runtime/WinTypes.h"

// Code page of a character set: 0 and 255 give 1252, 65001 stays 65001; 0
// for a character set without one.
DWORD dwGetCodePageFromCharset(int charset);

// Character set of a code page: 0 gives 127; -1 for a code page without one.
int nGetCharsetFromCodePage(int codepage);

// Primary language identifier of a character set (128 to 238); 0 for any
// other character set.
WORD wGetLanguageID(int charset);

// Character set of a language identifier (primary language in the low 10
// bits, sublanguage above); 0 (Western) for the languages not listed.
int nGetCharsetFromLanguage(LANGID language);
int GetCharSetFromLanguageID(LANGID language);

// Host nation of a Windows primary language and sublanguage; 0 when none.
int nLangueVersNation(int primaryLanguage, int sublanguage);

// Host nation of a locale name by its first letters (case-sensitive): -1 for
// a name not known, 0 for a null or empty name.
int nLocaleVersNation(const char* localeName);
