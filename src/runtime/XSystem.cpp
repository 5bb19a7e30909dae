/*
 * Answers questions about the operating system and converts between language identifiers and
 * product languages; outside Windows the predicates here are constant.
 */
#include "runtime/XSystem.h"

#ifndef _WIN32
bool bWindowsNT() { return false; }
bool bWindowsNT(DWORD, DWORD) { return false; }
bool bWindows2000() { return false; }
bool bWindowsXP() { return false; }
bool bWindows2003() { return false; }
bool bWindowsVista() { return false; }
bool bWindowsSeven() { return false; }
bool bWindows8() { return false; }
bool bWindows10() { return false; }
bool bWindowsSmartphone_SansCache() { return false; }
bool bWindowsCE2002() { return false; }
bool bIsWindows64() { return false; }
#endif

bool bWindowsSmartphone() {
  // Every writer stores the same answer, so the unlocked cache is benign.
  static bool s_bValid = false;
  static bool s_bValue = false;
  if (!s_bValid) {
    s_bValue = bWindowsSmartphone_SansCache();
    s_bValid = true;
  }
  return s_bValue;
}

_ELangueProduit LANG_To_ELangueProduit(int language) {
  // The mask drops the sublanguage: 0x040C and 0x0C0C both leave 12, so French of France and of
  // Canada give the same product language.
  switch (language & 0x3FF) {  // the primary language of a language identifier
    case 12: return ELP_FRANCAIS;
    case 4: return ELP_CHINOIS;
    default: return ELP_ANGLAIS;
  }
}

int ELangueProduit_To_LANG(int product) {
  switch (product) {
    case ELP_FRANCAIS: return 12;
    case ELP_CHINOIS: return 4;
    // English is also the fallback. The sublanguage is not restored, so 0x0C0C converted to a
    // product language and back gives 12.
    default: return 9;
  }
}
