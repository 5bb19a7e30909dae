// The host database engine's item types, as the sortable-key writer uses
// them to choose how a value becomes key bytes (ZBConvertKey.h).
#pragma once

enum eITEMTYPE : int {
  ZB_IT_AUCUN = 0,           // no key
  ZB_IT_TEXTE = 1,           // ANSI text
  ZB_IT_I1 = 2,              // signed 8-bit
  ZB_IT_I2 = 3,              // signed 16-bit
  ZB_IT_I4 = 4,              // signed 32-bit
  ZB_IT_I8 = 5,              // signed 64-bit
  ZB_IT_R4 = 6,              // 32-bit float
  ZB_IT_R8 = 7,              // 64-bit double
  ZB_IT_UI1 = 8,             // unsigned 8-bit
  ZB_IT_UI2 = 9,             // unsigned 16-bit
  ZB_IT_UI4 = 10,            // unsigned 32-bit
  ZB_IT_UI8 = 11,            // unsigned 64-bit
  ZB_IT_CHAINE = 12,         // ANSI text
  ZB_IT_BUFFER = 13,         // no key
  ZB_IT_MONETAIRE = 14,      // currency
  ZB_IT_DATEHEURE = 15,      // date-time
  ZB_IT_DUREE = 16,          // duration: signed 64-bit
  ZB_IT_BINAIRE = 17,        // binary, keyed as hexadecimal text
  ZB_IT_CARACTERE = 18,      // one ANSI character
  ZB_IT_BOOLEEN = 19,        // boolean
  ZB_IT_UNICODE = 20,        // Unicode text
  ZB_IT_UNICODE_DYN = 21,    // Unicode text
  ZB_IT_DECIMAL = 22,        // decimal
  ZB_IT_ENUMERATION = 23,    // unsigned 32-bit
  ZB_IT_COMBINAISON = 24,    // bytes copied
};
