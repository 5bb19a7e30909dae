// Packing of message texts: the inverse of CDataCompressor's unpacking. Lives
// in the build tools only; the library itself never packs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CDataPacker {
 public:
  // The packed form of `count` bytes, which CDataCompressor::nDeCompress turns
  // back into the same bytes. Bytes outside the character sets are carried as
  // escapes, so every byte string packs.
  static std::vector<uint8_t> s_Pack(const uint8_t* bytes, size_t count);

 private:
  void _Emit(unsigned symbol);
  void _FlushPair();
  void _PackEscape(const uint8_t* bytes, size_t count, size_t* position);

  std::vector<uint8_t> m_abyOut;
  unsigned m_anTriple[3] = {};
  int m_nFilled = 0;
  int m_nCharset = 0;
};
