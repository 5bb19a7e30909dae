// The item types of the host's record model: what kind of value an item
// (column) holds. The numbers are the host's and never change.
#pragma once

enum eGV_ITEMTYPE : int {
  GV_IT_EMPTY = 0,
  GV_IT_IDAUTO = 1,          // automatic identifier, 64-bit
  GV_IT_TEXTE = 2,           // ANSI text, NUL-terminated
  GV_IT_I2 = 3,
  GV_IT_I1 = 4,
  GV_IT_I4 = 5,
  GV_IT_R4 = 6,
  GV_IT_R8 = 7,
  GV_IT_UI2 = 9,             // 8 has no name and no use
  GV_IT_DATE6 = 10,
  GV_IT_HEURE = 11,          // time as text HHMM[SS[CCC]]
  GV_IT_UI1 = 12,
  GV_IT_REELTURBO = 13,
  GV_IT_DATE8 = 14,          // date as text YYYYMMDD
  GV_IT_MEMOTEXTE = 15,
  GV_IT_MEMOBINAIRE4 = 16,
  GV_IT_MONETAIRE = 17,
  GV_IT_MEMOBINAIRE = 18,
  GV_IT_I8 = 19,
  GV_IT_UI8 = 20,
  GV_IT_IMAGE = 21,
  GV_IT_UI4 = 22,
  GV_IT_BINAIRE = 23,        // 16-bit length, then the bytes
  GV_IT_DATETIME = 24,
  GV_IT_TIMELENGHT = 25,     // duration
  GV_IT_CHAR = 26,
  GV_IT_BOOLEEN = 27,
  GV_IT_IDAUTO4 = 28,        // automatic identifier, 32-bit
  GV_IT_UNICODE = 29,        // UTF-16LE text with a 16-bit terminator
  GV_IT_MEMOUNICODE = 30,
  GV_IT_DECIMAL = 31,
  GV_IT_ENUMERATION = 32,    // held by a host enumeration object
  GV_IT_COMBINAISON = 33,    // held by a host combination object
};

// The largest item type number.
constexpr int GV_IT_LAST = GV_IT_COMBINAISON;
