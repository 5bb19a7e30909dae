#include "runtime/DataCompressor.h"

#include <cstring>


namespace {

constexpr bool CharsetsAreSortedAndDisjoint() {
  bool seen[256] = {};
  for (int set = 0; set < CDataCompressor::CHARSET_COUNT; ++set) {
    for (int i = 0; i < CDataCompressor::s_nCharsetSize(set); ++i) {
      uint8_t byte = CDataCompressor::s_abyCharset[set][i];
      if (seen[byte]) return false;
      if (i > 0 && CDataCompressor::s_abyCharset[set][i - 1] >= byte) return false;
      seen[byte] = true;
    }
  }
  return true;
}
// The packing side finds a byte's set by search: a byte in two sets, or an
// unsorted set, would pack to other bytes than it came from.
static_assert(CharsetsAreSortedAndDisjoint());

}  // namespace

void CDataCompressor::_AddByte(uint8_t byte) {
  if (m_nLength < m_nCapacity - 1) m_pbyOut[m_nLength] = byte;
  ++m_nLength;
}

void CDataCompressor::_AddASCIIDigit(unsigned symbol) {
  if (symbol < SYMBOL_SWITCH) {
    m_nShift = static_cast<int>(symbol);
    return;
  }
  if (symbol < SYMBOL_FIRST_BYTE) {
    m_nCharset = static_cast<int>(symbol) - SYMBOL_SWITCH;
    m_nShift = NO_SHIFT;
    return;
  }
  int set = m_nShift != NO_SHIFT ? m_nShift : m_nCharset;
  m_nShift = NO_SHIFT;
  unsigned index = symbol - SYMBOL_FIRST_BYTE;
  // Set 3's escape symbols never reach here from a pair; from a lone last
  // byte they have nothing to escape and stand for nothing.
  if (index < static_cast<unsigned>(s_nCharsetSize(set))) _AddByte(s_abyCharset[set][index]);
}

int CDataCompressor::nDeCompress(uint8_t* out, int* length, const uint8_t* in, int count) {
  m_pbyOut = out;
  m_nCapacity = out != nullptr ? *length : 0;
  m_nLength = 0;
  m_nCharset = 0;
  m_nShift = NO_SHIFT;

  int result = RESULT_OK;
  int p = 0;
  while (result == RESULT_OK && p < count - 1) {
    uint8_t first = in[p];
    uint8_t second = in[p + 1];
    if (first == 0 || second == 0) {
      result = RESULT_BAD_DATA;
      break;
    }
    unsigned value = (first - 1u) * 255u + (second - 1u);
    // Pairs above 63999 would carry a first symbol of 40, which no packing makes.
    if (value >= SYMBOL_BASE * SYMBOL_BASE * SYMBOL_BASE) {
      result = RESULT_BAD_DATA;
      break;
    }
    const unsigned symbols[3] = {value / 1600u, (value % 1600u) / SYMBOL_BASE, value % SYMBOL_BASE};
    int next = p + 2;
    for (unsigned symbol : symbols) {
      int set = m_nShift != NO_SHIFT ? m_nShift : m_nCharset;
      if (set == CHARSET_COUNT - 1 && symbol >= SYMBOL_ESCAPE_BYTE) {
        m_nShift = NO_SHIFT;
        if (symbol == SYMBOL_ESCAPE_BYTE) {
          if (p + 2 >= count) {
            result = RESULT_CUT_ESCAPE;
            break;
          }
          _AddByte(in[p + 2]);
          next = p + 3;
        } else {
          if (p + 2 >= count || p + 2 + in[p + 2] >= count) {
            result = RESULT_CUT_ESCAPE;
            break;
          }
          int run = in[p + 2];
          for (int k = 0; k < run; ++k) _AddByte(in[p + 3 + k]);
          next = p + 3 + run;
        }
        break;
      }
      _AddASCIIDigit(symbol);
    }
    p = next;
  }
  if (result == RESULT_OK && p == count - 1) {
    // A lone last byte is one symbol plus 1.
    uint8_t last = in[count - 1];
    if (last == 0 || last > SYMBOL_BASE) {
      result = RESULT_BAD_DATA;
    } else {
      _AddASCIIDigit(last - 1u);
    }
  }

  *length = m_nLength;
  if (m_nCapacity <= 0) return result == RESULT_OK ? RESULT_CUT : result;
  if (m_nLength < m_nCapacity) {
    m_pbyOut[m_nLength] = 0;
    return result;
  }
  m_pbyOut[m_nCapacity - 1] = 0;
  return result == RESULT_OK ? RESULT_CUT : result;
}
