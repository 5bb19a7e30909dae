// Operating-system predicates that the shared code asks before taking a
// Windows-only path, and the mapping between Windows language identifiers
// and the host's product languages. On Linux every predicate answers false.
#pragma once

#include "runtime/WinTypes.h"

bool bWindowsNT();
bool bWindowsNT(DWORD major, DWORD minor);
bool bWindows2000();
bool bWindowsXP();
bool bWindows2003();
bool bWindowsVista();
bool bWindowsSeven();
bool bWindows8();
bool bWindows10();
bool bWindowsSmartphone();
bool bWindowsSmartphone_SansCache();
bool bWindowsCE2002();
bool bIsWindows64();

// The host's product languages.
enum _ELangueProduit { ELP_FRANCAIS = 0, ELP_ANGLAIS = 1, ELP_CHINOIS = 2 };

// The primary language of `language`: 12 (French) gives French, 4 (Chinese) Chinese, anything
// else English.
_ELangueProduit LANG_To_ELangueProduit(int language);
// French gives 12, English 9, Chinese 4; anything else 9.
int ELangueProduit_To_LANG(int product);
