/*
 * Translates between character sets, code pages, language identifiers and nation numbers through
 * fixed switches and one prefix table. The functions keep no changing state, so they can be called
 * in any order. The mappings are not exact inverses, because several inputs can share a result:
 * character set 255 gives code page 1252, which gives back character set 0. The answer for an
 * unknown input also differs, 0 in some functions and -1 in others, and 0 can be a real answer
 * too, as for the character set of code page 1252.
 */
#include "runtime/CodePageMaps.h"

#include <cstring>

// Character set 127 takes the default, so the 127 that nGetCharsetFromCodePage gives for code page
// 0 leads back to 0.
DWORD dwGetCodePageFromCharset(int charset) {
  switch (charset) {
    case 0:
    case 255: return 1252;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 65001: return 65001;
    default: return 0;
  }
}

int nGetCharsetFromCodePage(int codepage) {
  switch (codepage) {
    case 0: return 127;
    case 874: return 222;
    case 932: return 128;
    case 936: return 134;
    case 949: return 129;
    case 950: return 136;
    case 1250: return 238;
    case 1251: return 204;
    case 1252: return 0;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    case 1258: return 163;
    case 1361: return 130;
    case 65001: return 65001;
    default: return -1;
  }
}

// Character sets 134, 136 and 204 give identifiers that include a sublanguage: 2052 is 2 * 1024 +
// 4, which nGetCharsetFromLanguage splits into 4 and 2 and maps back to 134. Character set 130
// shares 18 with 129, so its way back ends at 129. When both are linked, this definition takes
// precedence over the weak one in AwaitedCodePages.cpp.
WORD wGetLanguageID(int charset) {
  switch (charset) {
    case 128: return 17;
    case 129:
    case 130: return 18;
    case 134: return 2052;
    case 136: return 1028;
    case 161: return 8;
    case 162: return 31;
    case 163: return 42;
    case 177: return 13;
    case 178: return 1;
    case 186: return 37;
    case 204: return 1049;
    case 222: return 30;
    case 238: return 21;
    default: return 0;
  }
}

int nGetCharsetFromLanguage(LANGID language) {
  // For 3098 the low ten bits give 26 and the rest 3, hence character set 204; 1050 has
  // sublanguage 1 and gives 238.
  const int primary = language & 0x3FF;
  const int sublanguage = language >> 10;
  switch (primary) {
    case 1: return 178;
    case 4: return sublanguage == 1 ? 136 : 134;
    case 8: return 161;
    case 13: return 177;
    case 17: return 128;
    case 18: return 129;
    case 26: return sublanguage == 3 ? 204 : 238;
    case 2:
    case 25:
    case 34:
    case 35: return 204;
    case 30: return 222;
    case 31: return 162;
    case 37:
    case 38:
    case 39: return 186;
    case 42: return 163;
    case 43:
    case 55: return 65001;
    case 67: return sublanguage == 2 ? 204 : 238;
    case 5:
    case 14:
    case 21:
    case 24:
    case 27:
    case 28:
    case 36:
    case 47: return 238;
    default: return 0;
  }
}

int GetCharSetFromLanguageID(LANGID language) { return nGetCharsetFromLanguage(language); }

int nLangueVersNation(int primaryLanguage, int sublanguage) {
  switch (primaryLanguage) {
    case 1: return 19;
    case 2: return 21;
    case 3: return 45;
    case 4: return sublanguage == 1 ? 22 : 23;
    case 5: return 18;
    case 6: return 6;
    case 7: return 1;
    case 8: return 27;
    case 9: {
      static constexpr int kEnglish[] = {2, 3, 4, 3, 3, 30};
      // The range test guards the table index: sublanguage 1 gives 2 and 6 gives 30, while 0 or 7
      // falls back to 3.
      return sublanguage >= 1 && sublanguage <= 6 ? kEnglish[sublanguage - 1] : 3;
    }
    case 10: return 7;
    case 11: return 8;
    case 12: return sublanguage == 3 ? 9 : 5;
    case 13: return 28;
    case 14: return 29;
    case 15: return 10;
    case 16: return 11;
    case 17: return 31;
    case 18: return 24;
    case 19: return 12;
    case 20: return 13;
    case 21: return 34;
    case 22: return sublanguage == 1 ? 15 : 14;
    case 24: return 35;
    case 25: return 16;
    case 26: return sublanguage == 2 || sublanguage == 3 ? 36 : 25;
    case 27: return 37;
    case 29: return 17;
    case 30: return 39;
    case 31: return 40;
    case 33: return 46;
    case 35: return 44;
    case 36: return 38;
    case 37: return 26;
    case 38: return 32;
    case 39: return 33;
    case 42: return 41;
    case 47: return 47;
    case 54: return 42;
    case 57: return 50;
    case 69: return 43;
    case 70: return 48;
    case 89: return 49;
    default: return 0;
  }
}

int nLocaleVersNation(const char* localeName) {
  if (localeName == nullptr || localeName[0] == '\0') return 0;
  static constexpr struct {
    const char* prefix;
    int nation;
  } kPrefixes[] = {
      {"fr", 5},  {"en", 3},  {"es", 7},  {"de", 1},  {"it", 11}, {"ja", 31}, {"pt", 14},
      {"zh", 23}, {"ar", 19}, {"bg", 21}, {"ko", 24}, {"hr", 25}, {"sh", 25}, {"da", 6},
      {"et", 26}, {"fi", 8},  {"el", 27}, {"iw", 28}, {"hu", 29}, {"is", 10}, {"lv", 32},
      {"lt", 33}, {"nl", 12}, {"no", 13}, {"pl", 34}, {"ro", 35}, {"ru", 16}, {"sk", 37},
      {"sl", 38}, {"sv", 17}, {"cs", 18}, {"th", 39}, {"tr", 40}, {"vi", 41}, {"be", 44},
      {"mk", 47}, {"af", 42}, {"bn", 43}, {"ca", 45}, {"id", 46}, {"pa", 48}, {"hi", 50},
  };
  // The prefixes are distinct letter pairs, so their order does not affect the result. Whatever
  // follows the pair is ignored: "pt_PT" and "pt_BR" both give 14, whereas nLangueVersNation tells
  // sublanguage 1 apart.
  for (const auto& entry : kPrefixes) {
    if (std::strncmp(localeName, entry.prefix, std::strlen(entry.prefix)) == 0) return entry.nation;
  }
  return -1;
}
