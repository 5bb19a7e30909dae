#include "messagepacker/DataPacker.h"

#include <utility>

#include "runtime/DataCompressor.h"

namespace {

constexpr size_t kMaxRun = 255;

// The set that holds `byte`, -1 when none does.
int CharsetOf(uint8_t byte) {
  for (int set = 0; set < CDataCompressor::CHARSET_COUNT; ++set) {
    if (CDataCompressor::_nGetValue(byte, set) != 0xFFFFFFFFu) return set;
  }
  return -1;
}

}  // namespace

void CDataPacker::_FlushPair() {
  // Unused places hold one-shot selections of set 0: they output nothing, and
  // after an escape the unpacker drops them anyway.
  while (m_nFilled < 3) m_anTriple[m_nFilled++] = CDataCompressor::SYMBOL_ONE_SHOT;
  unsigned value = m_anTriple[0] * 1600u + m_anTriple[1] * CDataCompressor::SYMBOL_BASE + m_anTriple[2];
  m_abyOut.push_back(static_cast<uint8_t>(value / 255u + 1u));
  m_abyOut.push_back(static_cast<uint8_t>(value % 255u + 1u));
  m_nFilled = 0;
}

void CDataPacker::_Emit(unsigned symbol) {
  m_anTriple[m_nFilled++] = symbol;
  if (m_nFilled == 3) _FlushPair();
}

void CDataPacker::_PackEscape(const uint8_t* bytes, size_t count, size_t* position) {
  size_t run = 0;
  while (*position + run < count && run < kMaxRun && CharsetOf(bytes[*position + run]) < 0) ++run;
  const int escapeSet = CDataCompressor::CHARSET_COUNT - 1;
  if (m_nCharset != escapeSet) _Emit(CDataCompressor::SYMBOL_ONE_SHOT + escapeSet);
  _Emit(run == 1 ? CDataCompressor::SYMBOL_ESCAPE_BYTE : CDataCompressor::SYMBOL_ESCAPE_RUN);
  // The literal bytes follow the pair that holds the escape.
  if (m_nFilled != 0) _FlushPair();
  if (run > 1) m_abyOut.push_back(static_cast<uint8_t>(run));
  m_abyOut.insert(m_abyOut.end(), bytes + *position, bytes + *position + run);
  *position += run;
}

std::vector<uint8_t> CDataPacker::s_Pack(const uint8_t* bytes, size_t count) {
  CDataPacker packer;
  size_t i = 0;
  while (i < count) {
    int set = CharsetOf(bytes[i]);
    if (set < 0) {
      packer._PackEscape(bytes, count, &i);
      continue;
    }
    if (set != packer.m_nCharset) {
      // Two bytes of the other set in a row are worth a lasting switch.
      if (i + 1 < count && CharsetOf(bytes[i + 1]) == set) {
        packer._Emit(CDataCompressor::_nGetCharsetSwitch(set));
        packer.m_nCharset = set;
      } else {
        packer._Emit(CDataCompressor::SYMBOL_ONE_SHOT + static_cast<unsigned>(set));
      }
    }
    packer._Emit(CDataCompressor::_nGetValue(bytes[i], set));
    ++i;
  }
  // One symbol left over travels as a lone last byte (symbol + 1); two are
  // padded into a last pair.
  if (packer.m_nFilled == 1) {
    packer.m_abyOut.push_back(static_cast<uint8_t>(packer.m_anTriple[0] + 1u));
  } else if (packer.m_nFilled == 2) {
    packer._FlushPair();
  }
  return std::move(packer.m_abyOut);
}
