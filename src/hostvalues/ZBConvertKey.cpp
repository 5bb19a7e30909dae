/*
 * Turns a raw value of a known type into bytes that sort like the value. A host type code becomes
 * a key kind in eGetKeyKind, nCalculateKeySize tells how large a buffer that kind needs, and
 * __nConvertKey sends the bytes to the kind's writer. Fixed-width kinds pass through nFixedKey,
 * which checks the source and cuts the finished key to the caller's buffer, while binaries,
 * combinations and texts fill that buffer themselves. Integers and reals are first changed into
 * unsigned numbers of the same order, then written by PutBigEndian. No state is kept between
 * calls, but decimals depend on the bound gpiVMFactory.
 */
#include "hostvalues/ZBConvertKey.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <type_traits>

#include "hostvalues/datetime.h"
#include "hostvalues/VMBindings.h"
#include "hostvalues/monetaire.h"

namespace {

// The value of type T as it lies in memory at `source`, at any alignment.
template <typename T>
T Read(const BYTE* source) {
  // Copied rather than read through a cast pointer, which would be undefined behaviour on a
  // misaligned source.
  T value;
  std::memcpy(&value, source, sizeof value);
  return value;
}

// The unsigned value, most significant byte first.
template <typename U>
void PutBigEndian(BYTE* key, U value) {
  static_assert(std::is_unsigned_v<U>);
  // Filled from the last byte back, taking the low byte each time: 0x01020304 gives 01 02 03 04
  // whatever the byte order of the machine.
  for (size_t i = sizeof(U); i-- > 0;) {
    key[i] = static_cast<BYTE>(value);
    value = static_cast<U>(value >> 8);
  }
}

// A signed value made unsigned with its order kept: the sign bit flipped.
template <typename S>
void PutSigned(BYTE* key, const BYTE* source) {
  using U = std::make_unsigned_t<S>;
  // For one byte the flip gives -1 (0xFF) the key 0x7F, 0 the key 0x80 and 1 the key 0x81, so
  // negatives come first in an unsigned comparison.
  constexpr U kSign = static_cast<U>(U{1} << (sizeof(U) * 8 - 1));
  PutBigEndian<U>(key, static_cast<U>(Read<U>(source) ^ kSign));
}

template <typename U>
void PutUnsigned(BYTE* key, const BYTE* source) {
  PutBigEndian<U>(key, Read<U>(source));
}

template <typename U>
void PutReal(BYTE* key, const BYTE* source) {
  // As 32-bit reals, -2.0 (0xC0000000) becomes 0x3FFFFFFF, -1.0 (0xBF800000) becomes 0x407FFFFF,
  // zero becomes 0x80000000 and 1.0 (0x3F800000) becomes 0xBF800000. The zero test must come
  // before the inversion, which would otherwise turn -0.0 into 0x7FFFFFFF.
  constexpr U kSign = static_cast<U>(U{1} << (sizeof(U) * 8 - 1));
  U bits = Read<U>(source);
  // -0.0 and +0.0 are the same value: one key.
  if (bits == kSign) bits = 0;
  // Negative reals grow as their magnitude bits fall: all bits inverted.
  bits = (bits & kSign) ? static_cast<U>(~bits) : static_cast<U>(bits | kSign);
  PutBigEndian<U>(key, bits);
}

using FixedWriter = void (*)(BYTE* key, const BYTE* source);

// A fixed-width key into a buffer of any size: its first bytes when the
// buffer is smaller; no key from a source smaller than the width.
template <unsigned kWidth>
unsigned nFixedKey(BYTE* key, unsigned keySize, const BYTE* source, unsigned sourceSize, FixedWriter writer) {
  // A refused source leaves the key buffer as it was.
  if (source == nullptr || sourceSize < kWidth) return 0;
  // The writers put out their full width without knowing the buffer's size, so they work on this
  // local copy. A 4-byte key cut to 2 bytes keeps its two most significant ones.
  BYTE whole[kWidth];
  writer(whole, source);
  unsigned written = std::min(kWidth, keySize);
  std::memcpy(key, whole, written);
  return written;
}

constexpr std::array<char[2], 256> MakeHexPairs() {
  std::array<char[2], 256> pairs{};
  constexpr char kDigits[] = "0123456789abcdef";
  // The counter is wider than a byte so that it can reach 256 and end the loop. Entry 0x3A holds
  // '3' then 'a'.
  for (unsigned byte = 0; byte < 256; ++byte) {
    pairs[byte][0] = kDigits[byte >> 4];
    pairs[byte][1] = kDigits[byte & 15];
  }
  return pairs;
}

// Lower-case pairs, so that the text order of the pairs is the byte order.
constexpr std::array<char[2], 256> kHexPairs = MakeHexPairs();

}  // namespace

// --- Kinds and sizes ----------------------------------------------------------

eITEMTYPE CZBConvertKey::eGetKeyKind(unsigned short hostType) {
  switch (hostType) {
    case 1: return ZB_IT_BOOLEEN;
    case 2: return ZB_IT_UI1;
    case 3: return ZB_IT_UI2;
    case 4: return ZB_IT_UI4;
    case 5: return ZB_IT_UI8;
    case 6: return ZB_IT_I1;
    case 7: return ZB_IT_I2;
    case 8: return ZB_IT_I4;
    case 9: return ZB_IT_I8;
    case 10: return ZB_IT_MONETAIRE;
    case 11: return ZB_IT_R4;
    case 12: return ZB_IT_R8;
    case 13: return ZB_IT_DECIMAL;
    case 16: return ZB_IT_UNICODE_DYN;
    case 17: return ZB_IT_CARACTERE;
    case 18: case 19: case 21: case 22: case 23: case 24: case 25: case 128: case 129: return ZB_IT_TEXTE;
    case 26: return ZB_IT_DATEHEURE;
    case 27: return ZB_IT_DUREE;
    case 28: return ZB_IT_BINAIRE;
    case 29: return ZB_IT_BUFFER;
    case 110: return ZB_IT_UNICODE;
    case 135: return ZB_IT_ENUMERATION;
    case 136: return ZB_IT_COMBINAISON;
    default: return ZB_IT_I4;
  }
}

unsigned CZBConvertKey::nCalculateKeySize(unsigned short hostType, unsigned size) {
  return nCalculateKeySize(eGetKeyKind(hostType), size);
}

unsigned CZBConvertKey::nCalculateKeySize(eITEMTYPE kind, unsigned size) {
  // Held in 64 bits so that doubling cannot wrap: a binary of 0x80000000 bytes gives 0x100000000,
  // which the final min brings down to 0xFFFFFFFF.
  uint64_t keySize = size;
  switch (kind) {
    // The extra byte is the closing zero that _nSTR_to_Key puts at the end of an unmapped key.
    case ZB_IT_TEXTE: case ZB_IT_CHAINE: keySize += 1; break;
    case ZB_IT_BINAIRE: keySize *= 2; break;
    // A UTF-16 source of 10 bytes holds up to 5 characters; at 4 key bytes each plus the closing
    // 16-bit zero that makes 22.
    case ZB_IT_UNICODE: case ZB_IT_UNICODE_DYN: keySize = 2 * keySize + 2; break;
    case ZB_IT_DECIMAL: keySize = kDecimalKeySize; break;
    default: break;
  }
  return static_cast<unsigned>(std::min<uint64_t>(keySize, UINT_MAX));
}

// --- The dispatcher -----------------------------------------------------------

unsigned CZBConvertKey::__nConvertKey(BYTE* key, unsigned keySize, const BYTE* source, unsigned sourceSize,
                                      eITEMTYPE kind, unsigned short options, int precision, int scale,
                                      unsigned charset, int extra, IZBForGV* collationHost) {
  // The fixed-width, decimal, binary and combination writers do not test the key pointer
  // themselves and rely on this check.
  if (key == nullptr || keySize == 0) return 0;
  switch (kind) {
    case ZB_IT_I1: case ZB_IT_BOOLEEN: return nFixedKey<1>(key, keySize, source, sourceSize, &_I1_to_Key);
    case ZB_IT_UI1: case ZB_IT_CARACTERE: return nFixedKey<1>(key, keySize, source, sourceSize, &_UI1_to_Key);
    case ZB_IT_I2: return nFixedKey<2>(key, keySize, source, sourceSize, &_I2_to_Key);
    case ZB_IT_UI2: return nFixedKey<2>(key, keySize, source, sourceSize, &_UI2_to_Key);
    case ZB_IT_I4: return nFixedKey<4>(key, keySize, source, sourceSize, &_I4_to_Key);
    case ZB_IT_UI4: case ZB_IT_ENUMERATION: return nFixedKey<4>(key, keySize, source, sourceSize, &_UI4_to_Key);
    case ZB_IT_I8: case ZB_IT_DUREE: return nFixedKey<8>(key, keySize, source, sourceSize, &_I8_to_Key);
    case ZB_IT_UI8: return nFixedKey<8>(key, keySize, source, sourceSize, &_UI8_to_Key);
    case ZB_IT_R4: return nFixedKey<4>(key, keySize, source, sourceSize, &_R4_to_Key);
    case ZB_IT_R8: return nFixedKey<8>(key, keySize, source, sourceSize, &_R8_to_Key);
    case ZB_IT_MONETAIRE: return nFixedKey<10>(key, keySize, source, sourceSize, &_CY_to_Key);
    case ZB_IT_DATEHEURE: return nFixedKey<8>(key, keySize, source, sourceSize, &_DateTime_to_Key);
    case ZB_IT_DECIMAL:
      return source == nullptr ? 0 : _Decimal_to_Key(key, keySize, source, precision, scale);
    case ZB_IT_BINAIRE: return _nBin_to_Key(key, keySize, source, sourceSize);
    case ZB_IT_COMBINAISON: return _nCombination_to_Key(key, keySize, source, sourceSize);
    case ZB_IT_TEXTE:
    case ZB_IT_CHAINE: {
      unsigned written = _nSTR_to_Key(key, keySize, source, sourceSize, options, charset);
      // Must follow _nSTR_to_Key, which clears the key and may map the text. It puts 0xFF back
      // when the last source byte in reach that is neither blank nor zero is 0xFF; the returned
      // count does not change.
      _KeepANSIFiller(key, keySize, source, sourceSize);
      return written;
    }
    case ZB_IT_UNICODE:
    case ZB_IT_UNICODE_DYN:
      return _nUNICODE_to_Key(key, keySize, source, sourceSize, options, extra, collationHost);
    // ZB_IT_BUFFER, which eGetKeyKind can return, ends here: no key, and the buffer is untouched.
    default: return 0;
  }
}

// --- Fixed-width writers ------------------------------------------------------

void CZBConvertKey::_I1_to_Key(BYTE* key, const BYTE* source) { PutSigned<int8_t>(key, source); }
void CZBConvertKey::_UI1_to_Key(BYTE* key, const BYTE* source) { PutUnsigned<uint8_t>(key, source); }
void CZBConvertKey::_I2_to_Key(BYTE* key, const BYTE* source) { PutSigned<int16_t>(key, source); }
void CZBConvertKey::_UI2_to_Key(BYTE* key, const BYTE* source) { PutUnsigned<uint16_t>(key, source); }
void CZBConvertKey::_I4_to_Key(BYTE* key, const BYTE* source) { PutSigned<int32_t>(key, source); }
void CZBConvertKey::_UI4_to_Key(BYTE* key, const BYTE* source) { PutUnsigned<uint32_t>(key, source); }
void CZBConvertKey::_I8_to_Key(BYTE* key, const BYTE* source) { PutSigned<int64_t>(key, source); }
void CZBConvertKey::_UI8_to_Key(BYTE* key, const BYTE* source) { PutUnsigned<uint64_t>(key, source); }
void CZBConvertKey::_R4_to_Key(BYTE* key, const BYTE* source) { __Rx_to_Key(key, source, 4); }
void CZBConvertKey::_R8_to_Key(BYTE* key, const BYTE* source) { __Rx_to_Key(key, source, 8); }

// Any other width writes nothing.
void CZBConvertKey::__Rx_to_Key(BYTE* key, const BYTE* source, unsigned width) {
  static_assert(sizeof(float) == 4 && sizeof(double) == 8);
  if (width == 4) {
    PutReal<uint32_t>(key, source);
  } else if (width == 8) {
    PutReal<uint64_t>(key, source);
  }
}

// nFixedKey has checked for 10 source bytes only, so CMoney must not be larger than that.
void CZBConvertKey::_CY_to_Key(BYTE* key, const BYTE* source) {
  CMoney amount;
  std::memcpy(&amount, source, sizeof amount);
  MonetaireVersCleZB(key, &amount);
}

// The date word fills the first four bytes and so decides before the time does. Neither half has
// its sign bit flipped, so the order holds for an m_nMilliJour of zero or more.
void CZBConvertKey::_DateTime_to_Key(BYTE* key, const BYTE* source) {
  CDateTimeBase dateTime;
  static_assert(std::is_trivially_copyable_v<CDateTimeBase>);
  std::memcpy(&dateTime, source, sizeof dateTime);
  PutBigEndian<uint32_t>(key, dateTime.dwGetDateWord());
  PutBigEndian<uint32_t>(key + 4, static_cast<uint32_t>(dateTime.m_nMilliJour));
}

unsigned CZBConvertKey::_Decimal_to_Key(BYTE* key, unsigned keySize, const BYTE* source, int precision,
                                        int scale) {
  // Without a factory or a decimal object the result is 0 and the key stays untouched. The
  // releasing guard is set up only after both tests, so it never hands back a null object.
  IVMFactory* factory = gpiVMFactory;
  if (factory == nullptr) return 0;
  IVMDecimal* decimal = factory->piCreeDecimal(0);
  if (decimal == nullptr) return 0;
  // The object goes back to the factory even when the host throws.
  struct SRelease {
    IVMFactory* factory;
    IVMDecimal* decimal;
    ~SRelease() { factory->LibereDecimal(decimal); }
  } release{factory, decimal};
  decimal->SetFormeOctets(precision, scale, source);
  BYTE whole[kDecimalKeySize];
  decimal->GetCleTriable(whole);
  unsigned written = std::min(kDecimalKeySize, keySize);
  std::memcpy(key, whole, written);
  return written;
}

// --- Variable writers ---------------------------------------------------------

unsigned CZBConvertKey::_nBin_to_Key(BYTE* key, unsigned keySize, const BYTE* source, unsigned sourceSize) {
  // Only whole pairs are written: a 5-byte key takes 2 source bytes and its fifth byte is filler.
  unsigned bytes = source == nullptr ? 0 : std::min(sourceSize, keySize / 2);
  for (unsigned i = 0; i < bytes; ++i) std::memcpy(key + 2 * i, kHexPairs[source[i]], 2);
  // The filler is the digit '0', not a zero byte, so the single byte 0xAB in a 6-byte key gives
  // "ab0000", the same key as AB 00. The returned count leaves the filler out. A null source fills
  // the whole key with '0' and returns 0.
  std::memset(key + 2 * bytes, '0', keySize - 2 * bytes);
  return 2 * bytes;
}

unsigned CZBConvertKey::_nCombination_to_Key(BYTE* key, unsigned keySize, const BYTE* source,
                                             unsigned sourceSize) {
  unsigned bytes = source == nullptr ? 0 : std::min(sourceSize, keySize);
  // Skipped for no bytes because memcpy must not be given a null source, even for a length of 0.
  if (bytes != 0) std::memcpy(key, source, bytes);
  // A buffer larger than the value: the same key whatever it held before.
  std::memset(key + bytes, 0, keySize - bytes);
  return bytes;
}
