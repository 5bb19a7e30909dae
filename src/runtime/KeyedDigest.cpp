/*
 * Folds bytes into four 64-bit state words, eight at a time, and reduces them to one 64-bit value.
 * The process-wide entry fetches the shared key and hands it to the explicit-key function, which
 * does all the hashing; the hexadecimal form measures its text and prints that result. The key is
 * the one thing kept between calls.
 */
#include "runtime/KeyedDigest.h"

#include <cstring>
#include <cwchar>
#include <random>

namespace {

struct SKey {
  uint64_t k0;
  uint64_t k1;
};

const SKey& ProcessKey() {
  // A local static is initialised once even when several threads arrive together, so they all see
  // the same key.
  static const SKey key = [] {
    std::random_device device;
    auto draw64 = [&device] { return (static_cast<uint64_t>(device()) << 32) ^ device(); };
    return SKey{draw64(), draw64()};
  }();
  return key;
}

// bits must lie in 1 to 63, since a shift by 64 is undefined.
constexpr uint64_t Rotl(uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

struct SState {
  uint64_t v0, v1, v2, v3;

  void Round() {
    v0 += v1;
    v1 = Rotl(v1, 13);
    v1 ^= v0;
    v0 = Rotl(v0, 32);
    v2 += v3;
    v3 = Rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = Rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = Rotl(v1, 17);
    v1 ^= v2;
    v2 = Rotl(v2, 32);
  }

  void Absorb(uint64_t word) {
    v3 ^= word;
    Round();
    Round();
    v0 ^= word;
  }
};

// Built byte by byte, so the result does not depend on the machine's byte order. n is at most 8; 0
// reads nothing.
uint64_t ReadLittleEndian(const unsigned char* bytes, size_t n) {
  uint64_t word = 0;
  for (size_t i = 0; i < n; ++i) word |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return word;
}

}  // namespace

uint64_t KeyedDigest_ll(const void* data, size_t size) {
  const SKey& key = ProcessKey();
  return KeyedDigest_llWithKey(data, size, key.k0, key.k1);
}

uint64_t KeyedDigest_llWithKey(const void* data, size_t size, uint64_t k0, uint64_t k1) {
  const SKey key{k0, k1};
  SState state{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL, key.k0 ^ 0x6c7967656e657261ULL,
               key.k1 ^ 0x7465646279746573ULL};
  const auto* bytes = static_cast<const unsigned char*>(data);
  const size_t whole = size - size % 8;
  for (size_t i = 0; i < whole; i += 8) state.Absorb(ReadLittleEndian(bytes + i, 8));
  // For 13 bytes, 8 are absorbed above and 5 here, under a top byte holding the size modulo 256.
  state.Absorb((static_cast<uint64_t>(size) << 56) | ReadLittleEndian(bytes + whole, size % 8));
  state.v2 ^= 0xff;
  for (int i = 0; i < 4; ++i) state.Round();
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

void KeyedDigest_Hexa(const wchar_t* text, wchar_t (&out)[17]) {
  const size_t length = text == nullptr ? 0 : std::wcslen(text);
  uint64_t digest = KeyedDigest_ll(text, length * sizeof(wchar_t));
  static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
  // Filled from the right, so leading zeros are kept.
  for (int i = 15; i >= 0; --i) {
    out[i] = kDigits[digest & 0xF];
    digest >>= 4;
  }
  out[16] = 0;
}
