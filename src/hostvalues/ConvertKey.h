// CConvertKey: the sortable binary key of a host value, for the in-memory
// key indexes of fetched rows.
//
// Keys of one host type and key size compare with a plain byte comparison
// (memcmp) in the order of the values. The value is first cast to the key's
// host type, on a copy: the caller's value never changes. A NULL value, a
// value of no type and a null value pointer key as an empty text cast to
// that type; a value that the host cannot cast keys as the type's initial
// value (0, the empty text...). Option 0x400 (ZBKEY_DESCENDING) inverts the
// whole key buffer for a descending order; the other options are those of
// CZBConvertKey (ZBConvertKey.h), which writes the bytes of each kind. A
// Unicode key whose options ask for a collation maps its text through the
// collation of the current driver's database-engine interface (the one the
// host gave to CGVDriver::bSetZB), which this layer reaches through a hook
// that the driver sets (g_SetCollationHost); without a driver or without
// one, the key holds the text's code points.
//
// Key sizes: CZBConvertKey::nCalculateKeySize of the host type and the
// value's size in bytes (a text without its terminator). Nothing is read or
// written outside the key buffer whatever the value or the size given.
#pragma once

#include "runtime/WinTypes.h"

class CAny;
class IZBForGV;

class CConvertKey {
 public:
  // Answers the database-engine interface whose collation maps the texts of
  // Unicode keys, or null.
  using PFNCollationHost = IZBForGV* (*)();
  // Sets the hook that every later key asks; null: keys hold code points.
  // The driver sets it when it is made. Any thread.
  static void g_SetCollationHost(PFNCollationHost source);

  // Writes the key into the `keySize` bytes at `key` and returns its size
  // (the bytes the kind wrote; 0: no key, for instance a null buffer or a
  // size of 0). With option 0x400 every byte of the buffer is inverted.
  // `integerDigits` and `decimalDigits` are those of a decimal key (host
  // type 13). Host type 0: the value's own type.
  static unsigned nConvertKeyAndGetSize(const CAny* value, BYTE* key, unsigned keySize, unsigned short hostType,
                                        unsigned short options, int integerDigits, int decimalDigits);
  // The same into a new zero-filled buffer of the computed key size from
  // the library allocator (runtime/xmalloc.h), which the caller frees with
  // XMALLOC_Del_. *key is null first and stays null when the key size is 0
  // or memory runs out (the result is then 0).
  static unsigned nConvertKeyAndGetSize(const CAny* value, BYTE** key, unsigned short hostType,
                                        unsigned short options, int integerDigits, int decimalDigits);

  // Inverts every byte of `size` bytes at `bytes`.
  static void __InvertKey(BYTE* bytes, unsigned size);

 private:
  // The common worker: `keySize` 0 allocates the buffer into *key.
  static unsigned _nConvertKeyAndGetSize(const CAny* value, BYTE** key, unsigned keySize,
                                         unsigned short hostType, unsigned short options, int integerDigits,
                                         int decimalDigits);
};
