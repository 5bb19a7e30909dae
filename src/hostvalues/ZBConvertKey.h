// CZBConvertKey: writes the sortable binary key of a value held as raw bytes
// in the representation of a key kind (ZBItemType.h).
//
// Keys of one kind and size compare with a plain byte comparison (memcmp)
// in the order of their values: integers, reals, currency, date-times and
// durations as big-endian bytes made unsigned; texts as their bytes or code
// points, zero-padded; binaries as lower-case hexadecimal text.
//
// Every writer stays inside the key buffer whatever the sizes it is given,
// and reads no more than the source size. A key buffer smaller than the
// kind's key receives the key's first bytes (the prefix keeps the order, but
// values that differ only beyond it compare equal). A source smaller than a
// fixed-width kind gives no key. The writers work in place and allocate
// nothing, except the ANSI sort-key form (a charset other than 0) and a
// collation into a key buffer not aligned for 16-bit units.
#pragma once

#include <cstdint>

#include "hostvalues/ZBItemType.h"
#include "runtime/WinTypes.h"

class IZBForGV;

// Options of the key operations.
enum : unsigned short {
  ZBKEY_UNICODE_WEIGHTS = 0x01,  // Unicode: each character by its weight (tabUCS2FastSort)
  // Unicode: with 0x80, asks for the collation. The units of a Unicode key
  // are always written most significant byte first.
  ZBKEY_UNICODE_SWAP = 0x02,
  ZBKEY_IGNORE_ACCENTS = 0x20,   // texts: mapped without accents
  ZBKEY_IGNORE_PUNCT = 0x40,     // texts: mapped without blanks and punctuation
  ZBKEY_IGNORE_CASE = 0x80,      // texts: mapped in upper case
  ZBKEY_DESCENDING = 0x400,      // the whole key buffer inverted
};

// The `extra` argument of __nConvertKey: a Unicode source holds wide
// characters (wchar_t, 32-bit on Linux); without it, UTF-16 units.
constexpr int ZBKEY_EXTRA_WIDE = 0x10;

class CZBConvertKey {
 public:
  // The key kind of a host value type (the CAny type code): every type
  // without a kind of its own keys as a signed 32-bit integer.
  static eITEMTYPE eGetKeyKind(unsigned short hostType);

  // The size of a decimal key.
  static constexpr unsigned kDecimalKeySize = 32;

  // The key size of a source of `size` bytes: ANSI texts size + 1, binaries
  // 2 x size, Unicode texts 2 x size + 2, decimals 32, any other kind the
  // size itself. A size too large for the result gives 0xFFFFFFFF.
  static unsigned nCalculateKeySize(unsigned short hostType, unsigned size);
  static unsigned nCalculateKeySize(eITEMTYPE kind, unsigned size);

  // Writes the key of `kind` for `sourceSize` bytes at `source` into the
  // `keySize` bytes at `key`; returns the number of key bytes written (0: no
  // key). `precision` and `scale` are the
  // digits of a decimal; `charset` != 0 turns an ANSI key into the sort key
  // of that character set's language; `extra` tells the width of a Unicode
  // source (ZBKEY_EXTRA_WIDE). A Unicode key that asks for a collation uses
  // `collationHost`'s (the source then aligned for its units); without one
  // the key is built as without collation.
  // Option 0x400 is not applied here (the caller inverts the whole buffer).
  static unsigned __nConvertKey(BYTE* key, unsigned keySize, const BYTE* source, unsigned sourceSize,
                                eITEMTYPE kind, unsigned short options, int precision, int scale,
                                unsigned charset, int extra, IZBForGV* collationHost = nullptr);

  // The fixed-width writers: `key` receives exactly the kind's width from
  // that many bytes at `source` (the value as it lies in memory).
  static void _I1_to_Key(BYTE* key, const BYTE* source);
  static void _UI1_to_Key(BYTE* key, const BYTE* source);
  static void _I2_to_Key(BYTE* key, const BYTE* source);
  static void _UI2_to_Key(BYTE* key, const BYTE* source);
  static void _I4_to_Key(BYTE* key, const BYTE* source);
  static void _UI4_to_Key(BYTE* key, const BYTE* source);
  static void _I8_to_Key(BYTE* key, const BYTE* source);
  static void _UI8_to_Key(BYTE* key, const BYTE* source);
  static void _R4_to_Key(BYTE* key, const BYTE* source);
  static void _R8_to_Key(BYTE* key, const BYTE* source);
  // IEEE reals of `width` bytes (4 or 8): -0.0 keys as +0.0.
  static void __Rx_to_Key(BYTE* key, const BYTE* source, unsigned width);
  static void _CY_to_Key(BYTE* key, const BYTE* source);        // 10 bytes
  static void _DateTime_to_Key(BYTE* key, const BYTE* source);  // 8 bytes
  // The 32-byte sortable form that a new decimal object of the host's
  // factory writes from the byte form at `source` of (precision, scale).
  // Writes nothing without a bound factory.
  static unsigned _Decimal_to_Key(BYTE* key, unsigned keySize, const BYTE* source, int precision, int scale);

  // The variable writers: the bytes written.
  static unsigned _nBin_to_Key(BYTE* key, unsigned keySize, const BYTE* source, unsigned sourceSize);
  static unsigned _nCombination_to_Key(BYTE* key, unsigned keySize, const BYTE* source, unsigned sourceSize);
  static unsigned _nSTR_to_Key(BYTE* key, unsigned keySize, const BYTE* source, unsigned sourceSize,
                               unsigned short options, unsigned charset);
  static unsigned _nUNICODE_to_Key(BYTE* key, unsigned keySize, const BYTE* source, unsigned sourceSize,
                                   unsigned short options, int extra, IZBForGV* collationHost);

 private:
  // The high-value filler of a search upper bound survives a mapping.
  static void _KeepANSIFiller(BYTE* key, unsigned keySize, const BYTE* source, unsigned sourceSize);
  static unsigned _nUNICODE_Collate(BYTE* key, unsigned keySize, const BYTE* source, unsigned sourceSize,
                                    unsigned short options, int extra, IZBForGV* collationHost);
  static unsigned _nUNICODE_CodePoints(BYTE* key, unsigned keySize, const BYTE* source, unsigned sourceSize,
                                       unsigned short options, int extra);
};
