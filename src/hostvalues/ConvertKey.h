// CConvertKey: the sortable binary key of a host value, for the in-memory
// key indexes of fetched rows.
//
// Keys of one host type and key size compare with a plain byte comparison
// (memcmp) in the order of the values; option 0x400 (ZBKEY_DESCENDING)
// inverts the whole key buffer for a descending order. The bytes of each
// kind are written by CZBConvertKey (ZBConvertKey.h).
#pragma once

#include "runtime/WinTypes.h"

class CConvertKey {
 public:
  // Inverts every byte of `size` bytes at `bytes`.
  static void __InvertKey(BYTE* bytes, unsigned size);
};
