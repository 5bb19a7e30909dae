// Unpacking of the module's packed message texts.
//
// A packed text is a sequence of byte pairs, each pair holding three base-40
// symbols ((first - 1) * 255 + (second - 1) = s1 * 1600 + s2 * 40 + s3), and a
// last single byte (symbol + 1) when the symbol count leaves one over. Symbols
// 0 to 3 select a character set for the next symbol only, 4 to 7 make a set
// current, and 8 and above give byte (symbol - 8) of the set in effect. In set
// 3, symbols 38 and 39 are escapes: 38 is followed (after its pair) by one
// literal byte, 39 by a count byte and that many literal bytes; the symbols
// left in the escape's triple are dropped and an escape uses up a one-shot
// set selection.
//
// The code tables are part of the packed data's format: the packing tool that
// builds the table at build time reads them from here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/ModuleInfo.h"

class CDataCompressor {
 public:
  // Results of the unpacking operations.
  enum : int {
    RESULT_OK = 0,
    RESULT_CUT = 2,        // the output did not fit; it is cut and terminated
    RESULT_BAD_DATA = 4,   // a zero byte in a pair, or a text that does not decode
    RESULT_CUT_ESCAPE = 5, // an escape whose literal bytes run past the data
  };

  enum : int {
    CHARSET_COUNT = 4,
    CHARSET_SIZE = 32,
    LAST_CHARSET_SIZE = 30,         // set 3 keeps symbols 38 and 39 for the escapes
    SYMBOL_ONE_SHOT = 0,            // 0 to 3: the next symbol only, in set s
    SYMBOL_SWITCH = 4,              // 4 to 7: set s - 4 becomes current
    SYMBOL_FIRST_BYTE = 8,          // 8 to 39: byte s - 8 of the set in effect
    SYMBOL_ESCAPE_BYTE = 38,        // set 3: one literal byte follows the pair
    SYMBOL_ESCAPE_RUN = 39,         // set 3: a count and that many literal bytes follow
    SYMBOL_BASE = 40,
    NO_SHIFT = 8,
  };

  // The four character sets, each sorted ascending, pairwise disjoint.
  static constexpr uint8_t s_abyCharset[CHARSET_COUNT][CHARSET_SIZE] = {
      // lower-case text and its punctuation
      {0x20, 0x27, 0x2C, 0x2D, 0x2E, 0x3A, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j',
       'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z'},
      // capitals and brackets
      {0x22, 0x28, 0x29, 0x3C, 0x3E, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K',
       'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 0x5F},
      // digits, format characters and control characters of texts
      {0x09, 0x0A, 0x0D, 0x21, 0x23, 0x24, 0x25, 0x26, 0x2A, 0x2B, 0x2F, '0', '1', '2', '3', '4',
       '5', '6', '7', '8', '9', 0x3B, 0x3D, 0x3F, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x60, 0x7B, 0x7C},
      // the rest of ASCII and the UTF-8 bytes of accented Latin letters
      {0x7D, 0x7E, 0x80, 0x87, 0x88, 0x89, 0x8A, 0x94, 0x99, 0x9C, 0x9D, 0xA0, 0xA2, 0xA6, 0xA7,
       0xA8, 0xA9, 0xAA, 0xAB, 0xAE, 0xAF, 0xB0, 0xB4, 0xB9, 0xBB, 0xBC, 0xC2, 0xC3, 0xC5, 0xE2},
  };

  static constexpr int s_nCharsetSize(int set) { return set == CHARSET_COUNT - 1 ? LAST_CHARSET_SIZE : CHARSET_SIZE; }

  // The symbol (8 and above) of `byte` in `set`, or 0xFFFFFFFF when the set
  // does not hold it.
  static constexpr unsigned _nGetValue(uint8_t byte, int set) {
    if (set < 0 || set >= CHARSET_COUNT) return 0xFFFFFFFFu;
    int low = 0;
    int high = s_nCharsetSize(set) - 1;
    while (low <= high) {
      int middle = (low + high) / 2;
      uint8_t value = s_abyCharset[set][middle];
      if (value == byte) return static_cast<unsigned>(middle + SYMBOL_FIRST_BYTE);
      if (value < byte) {
        low = middle + 1;
      } else {
        high = middle - 1;
      }
    }
    return 0xFFFFFFFFu;
  }

  // The symbol that makes `set` current; 8 for a set that does not exist.
  static constexpr unsigned _nGetCharsetSwitch(int set) {
    return set < 0 || set >= CHARSET_COUNT ? 8u : static_cast<unsigned>(SYMBOL_SWITCH + set);
  }

  // Unpacks the message of a lookup answer into `out` as wide text. On entry
  // *capacity is the room of `out` in characters (terminator included).
  // Returns RESULT_OK (the whole text and a NUL written), RESULT_CUT (capacity
  // - 1 characters and a NUL written; nothing written for a capacity of 0) or
  // RESULT_BAD_DATA / RESULT_CUT_ESCAPE (bad data or an unknown encoding:
  // `out` holds no text). *capacity receives the full length of the text, -1
  // on bad data.
  static int s_nDeCompress(wchar_t* out, int* capacity, const STRessourceModule& message);

  // The message as a new heap text (XMALLOC_Del_ frees it); null when it cannot
  // be unpacked whole or memory runs out.
  static wchar_t* s_pszDeCompress(const STRessourceModule& message);

  // Unpacks `count` packed bytes into `out`. On entry *length is the room of
  // `out` in bytes; bytes are written while fewer than room - 1 are out, and
  // a NUL follows them when there is room. *length receives the full unpacked
  // length. Never reads outside in[0, count) nor writes outside out[0, room).
  int nDeCompress(uint8_t* out, int* length, const uint8_t* in, int count);

 private:
  void _AddASCIIDigit(unsigned symbol);
  void _AddByte(uint8_t byte);

  uint8_t* m_pbyOut = nullptr;
  int m_nCapacity = 0;
  int m_nLength = 0;
  int m_nCharset = 0;
  int m_nShift = NO_SHIFT;
};
