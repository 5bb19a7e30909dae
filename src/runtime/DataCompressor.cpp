#include "runtime/DataCompressor.h"

#include <cstring>

#include "runtime/xmalloc.h"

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

// Stack room of the unpacking scratch; longer texts take a heap block.
constexpr int kStackScratch = 256;

// Emits one code point as wide characters: one on platforms with 32-bit wide
// characters, a surrogate pair above U+FFFF where they are 16-bit. Counts
// what it would write; writes only below `room`.
void PutCodePoint(uint32_t codePoint, wchar_t* out, int room, int* written) {
  if (sizeof(wchar_t) == 2 && codePoint > 0xFFFF) {
    codePoint -= 0x10000;
    if (out != nullptr && *written < room) out[*written] = static_cast<wchar_t>(0xD800 + (codePoint >> 10));
    ++*written;
    if (out != nullptr && *written < room) out[*written] = static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF));
    ++*written;
    return;
  }
  if (out != nullptr && *written < room) out[*written] = static_cast<wchar_t>(codePoint);
  ++*written;
}

// The message layer's own UTF-8 decoder. Decodes `length` bytes into at most
// `room` wide characters of `out` (null: measures only) and returns the full
// count, or -1 for bytes that are not UTF-8 (overlong forms, surrogates, code
// points above U+10FFFF, sequences cut by the end or by a non-continuation
// byte). Reads nothing past `length`.
int MessageUtf8ToWide(const uint8_t* bytes, int length, wchar_t* out, int room) {
  int written = 0;
  int i = 0;
  while (i < length) {
    uint8_t lead = bytes[i];
    int extra;
    uint32_t codePoint;
    uint32_t minimum;
    if (lead < 0x80) {
      extra = 0, codePoint = lead, minimum = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, codePoint = lead & 0x1Fu, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, codePoint = lead & 0x0Fu, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, codePoint = lead & 0x07u, minimum = 0x10000;
    } else {
      return -1;
    }
    if (extra > length - i - 1) return -1;
    for (int k = 1; k <= extra; ++k) {
      uint8_t next = bytes[i + k];
      if ((next & 0xC0) != 0x80) return -1;
      codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return -1;
    PutCodePoint(codePoint, out, room, &written);
    i += extra + 1;
  }
  return written;
}

// UTF-16LE units to wide characters; -1 for a surrogate without its partner.
int MessageUtf16ToWide(const uint8_t* bytes, int length, wchar_t* out, int room) {
  int written = 0;
  int units = length / 2;
  for (int i = 0; i < units; ++i) {
    uint32_t unit = bytes[2 * i] | (static_cast<uint32_t>(bytes[2 * i + 1]) << 8);
    if (unit >= 0xDC00 && unit <= 0xDFFF) return -1;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= units) return -1;
      uint32_t low = bytes[2 * i + 2] | (static_cast<uint32_t>(bytes[2 * i + 3]) << 8);
      if (low < 0xDC00 || low > 0xDFFF) return -1;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    }
    PutCodePoint(unit, out, room, &written);
  }
  return written;
}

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

int CDataCompressor::s_nDeCompress(wchar_t* out, int* capacity, const STRessourceModule& message) {
  if (message.encoding != 1 && message.encoding != 2) {
    *capacity = -1;
    return RESULT_BAD_DATA;
  }
  const int packed = static_cast<int>(message.size);
  const int scratchSize = static_cast<int>(packed * 1.5) + 2;
  uint8_t stackScratch[kStackScratch];
  uint8_t* scratch = stackScratch;
  if (scratchSize > kStackScratch) {
    scratch = static_cast<uint8_t*>(XMALLOC_pNew_(static_cast<size_t>(scratchSize)));
    if (scratch == nullptr) {
      *capacity = -1;
      return RESULT_BAD_DATA;
    }
  }

  CDataCompressor unpacker;
  int bytes = scratchSize;
  int result = unpacker.nDeCompress(scratch, &bytes, message.data, packed);
  if (result == RESULT_CUT) bytes = scratchSize - 1;
  if (result == RESULT_OK || result == RESULT_CUT) {
    const int room = out != nullptr ? *capacity : 0;
    auto convert = message.encoding == 1 ? MessageUtf8ToWide : MessageUtf16ToWide;
    const int full = convert(scratch, bytes, nullptr, 0);
    if (full < 0) {
      result = RESULT_BAD_DATA;
      *capacity = -1;
    } else if (full < room) {
      convert(scratch, bytes, out, room);
      out[full] = L'\0';
      result = RESULT_OK;
      *capacity = full;
    } else {
      if (room > 0) {
        convert(scratch, bytes, out, room - 1);
        out[room - 1] = L'\0';
      }
      result = RESULT_CUT;
      *capacity = full;
    }
  } else {
    *capacity = -1;
  }
  if (scratch != stackScratch) XMALLOC_Del_(scratch);
  return result;
}

wchar_t* CDataCompressor::s_pszDeCompress(const STRessourceModule& message) {
  int capacity = static_cast<int>(message.size * 1.5 + 2);
  auto* text = static_cast<wchar_t*>(XMALLOC_pNew_(static_cast<size_t>(capacity) * sizeof(wchar_t)));
  if (text == nullptr) return nullptr;
  if (s_nDeCompress(text, &capacity, message) != RESULT_OK) {
    XMALLOC_Del_(text);
    return nullptr;
  }
  return text;
}
