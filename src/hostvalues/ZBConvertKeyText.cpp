// The text kinds of CZBConvertKey: ANSI texts (as bytes, mapped or as the
// sort key of a language) and Unicode texts (as code points, or through the
// host engine's collation).
#include <ov/ZBForGV.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "hostvalues/UCS2FastSort.h"
#include "hostvalues/ZBConvertKey.h"
#include "runtime/STR.h"
#include "runtime/xmalloc.h"

namespace {

int nClampToInt(unsigned size) { return static_cast<int>(std::min<unsigned>(size, INT_MAX)); }

bool bWantsCollation(unsigned short options) {
  return ((options & ZBKEY_IGNORE_CASE) && (options & (ZBKEY_UNICODE_WEIGHTS | ZBKEY_UNICODE_SWAP))) ||
         (options & (ZBKEY_IGNORE_ACCENTS | ZBKEY_IGNORE_PUNCT));
}

unsigned nWeighted(unsigned short options, uint32_t character) {
  if ((options & ZBKEY_UNICODE_WEIGHTS) && character <= 0xFFFF) return tabUCS2FastSort[character];
  return character;
}

// Reads the characters of a Unicode source one by one: 32-bit characters,
// or UTF-16 units whose surrogate pairs join into one character (a lone
// surrogate stands for itself).
class CUnicodeSource {
 public:
  CUnicodeSource(const BYTE* source, unsigned sourceSize, bool wide)
      : m_pbySource(source), m_nUnitSize(wide ? sizeof(wchar_t) : 2), m_nUnits(sourceSize / m_nUnitSize) {}

  bool bNext(uint32_t* character) {
    if (m_nIndex >= m_nUnits) return false;
    uint32_t first = nUnit(m_nIndex++);
    if (m_nUnitSize == 2 && first >= 0xD800 && first <= 0xDBFF && m_nIndex < m_nUnits) {
      uint32_t second = nUnit(m_nIndex);
      if (second >= 0xDC00 && second <= 0xDFFF) {
        ++m_nIndex;
        first = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
      }
    }
    *character = first;
    return true;
  }

 private:
  uint32_t nUnit(unsigned index) const {
    const BYTE* at = m_pbySource + static_cast<size_t>(index) * m_nUnitSize;
    if (m_nUnitSize == 2) {
      uint16_t unit;
      std::memcpy(&unit, at, sizeof unit);
      return unit;
    }
    uint32_t unit;
    std::memcpy(&unit, at, sizeof unit);
    return unit;
  }

  const BYTE* m_pbySource;
  unsigned m_nUnitSize;
  unsigned m_nUnits;
  unsigned m_nIndex = 0;
};

}  // namespace

// --- ANSI texts ---------------------------------------------------------------

unsigned CZBConvertKey::_nSTR_to_Key(BYTE* key, unsigned keySize, const BYTE* source, unsigned sourceSize,
                                     unsigned short options, unsigned charset) {
  if (source == nullptr || sourceSize == 0 || key == nullptr || keySize == 0) return 0;
  unsigned mapFlags = 0;
  if (options & ZBKEY_IGNORE_CASE) mapFlags |= STR_MAP_UPPER;
  if (options & ZBKEY_IGNORE_PUNCT) mapFlags |= STR_MAP_NO_BLANK_PUNCT;
  if (options & ZBKEY_IGNORE_ACCENTS) mapFlags |= STR_MAP_NO_ACCENT;
  // The map leaves the end of the buffer as it was: cleared first, so that
  // equal texts give equal keys.
  std::memset(key, 0, keySize);
  unsigned written;
  if (mapFlags != 0) {
    int mapped = STR_nMapStringEx_Charset(static_cast<int>(charset), mapFlags, reinterpret_cast<char*>(key),
                                          nClampToInt(keySize), reinterpret_cast<const char*>(source),
                                          nClampToInt(sourceSize));
    written = static_cast<unsigned>(std::clamp(mapped, 0, nClampToInt(keySize)));
  } else {
    written = std::min(sourceSize, keySize);
    std::memcpy(key, source, written);
    key[keySize - 1] = 0;
  }
  if (charset != 0) {
    // The sort key is built from a copy: the locale's writer is not asked to
    // read and write the same memory.
    char* text = static_cast<char*>(XMALLOC_pNew_(written + 1));
    if (text != nullptr) {
      std::memcpy(text, key, written);
      std::memset(key, 0, keySize);
      STR_MapStringSortEx_Charset(static_cast<int>(charset), key, nClampToInt(keySize), text,
                                  static_cast<int>(written));
      XMALLOC_Del_(text);
    }
  }
  return written;
}

void CZBConvertKey::_KeepANSIFiller(BYTE* key, unsigned keySize, const BYTE* source, unsigned sourceSize) {
  if (source == nullptr || sourceSize == 0 || keySize < 2) return;
  unsigned index = std::min(sourceSize - 1, keySize - 2);
  for (;;) {
    BYTE byte = source[index];
    if (byte != 0x20 && byte != 0) {
      if (byte == 0xFF) key[index] = 0xFF;
      return;
    }
    if (index == 0) return;
    --index;
  }
}

// --- Unicode texts ------------------------------------------------------------

unsigned CZBConvertKey::_nUNICODE_to_Key(BYTE* key, unsigned keySize, const BYTE* source, unsigned sourceSize,
                                         unsigned short options, int extra, IZBForGV* collationHost) {
  if (source == nullptr || sourceSize == 0 || key == nullptr || keySize == 0) return 0;
  if (collationHost != nullptr && bWantsCollation(options)) {
    return _nUNICODE_Collate(key, keySize, source, sourceSize, options, extra, collationHost);
  }
  return _nUNICODE_CodePoints(key, keySize, source, sourceSize, options, extra);
}

unsigned CZBConvertKey::_nUNICODE_CodePoints(BYTE* key, unsigned keySize, const BYTE* source,
                                             unsigned sourceSize, unsigned short options, int extra) {
  // Each character as its 32-bit code point, most significant byte first,
  // so that byte order is code-point order whatever the width of the
  // source's units; the last 16-bit unit of the buffer stays 0.
  std::memset(key, 0, keySize);
  unsigned room = keySize >= 2 ? keySize - 2 : 0;
  unsigned written = 0;
  CUnicodeSource characters(source, sourceSize, (extra & ZBKEY_EXTRA_WIDE) != 0);
  uint32_t character;
  while (room - written >= 4 && characters.bNext(&character)) {
    uint32_t weight = nWeighted(options, character);
    key[written] = static_cast<BYTE>(weight >> 24);
    key[written + 1] = static_cast<BYTE>(weight >> 16);
    key[written + 2] = static_cast<BYTE>(weight >> 8);
    key[written + 3] = static_cast<BYTE>(weight);
    written += 4;
  }
  return written;
}

unsigned CZBConvertKey::_nUNICODE_Collate(BYTE* key, unsigned keySize, const BYTE* source, unsigned sourceSize,
                                          unsigned short options, int extra, IZBForGV* collationHost) {
  IZBCollation* collation = collationHost->piGetCollation();
  if (collation == nullptr) return _nUNICODE_CodePoints(key, keySize, source, sourceSize, options, extra);
  unsigned units = keySize / 2;
  std::memset(key, 0, keySize);
  if (units == 0) return 0;
  // The collation writes 16-bit units: into the key itself when it is
  // aligned for them, else into a block of its own.
  unsigned short* sortUnits = reinterpret_cast<uintptr_t>(key) % alignof(unsigned short) == 0
                                  ? reinterpret_cast<unsigned short*>(key)
                                  : static_cast<unsigned short*>(XMALLOC_pNew_(units * sizeof(unsigned short)));
  if (sortUnits == nullptr) return 0;
  if (reinterpret_cast<BYTE*>(sortUnits) != key) std::memset(sortUnits, 0, units * sizeof(unsigned short));
  int ignorePunctuation = (options & ZBKEY_IGNORE_PUNCT) ? 1 : 0;
  int ignoreAccents = (options & ZBKEY_IGNORE_ACCENTS) ? 1 : 0;
  int ignoreCase = (options & ZBKEY_IGNORE_CASE) ? 1 : 0;
  if ((extra & ZBKEY_EXTRA_WIDE) != 0 && sizeof(wchar_t) == 4) {
    collation->nMapStringUTF32(sortUnits, nClampToInt(units), reinterpret_cast<const wchar_t*>(source),
                               nClampToInt(sourceSize / 4), ignorePunctuation, ignoreAccents, ignoreCase);
  } else {
    collation->nMapStringUTF16(sortUnits, nClampToInt(units), reinterpret_cast<const unsigned short*>(source),
                               nClampToInt(sourceSize / 2), ignorePunctuation, ignoreAccents, ignoreCase);
  }
  // The sort units up to the first zero unit, most significant byte first,
  // so that byte order is the collation's unit order.
  unsigned count = 0;
  while (count < units && sortUnits[count] != 0) ++count;
  for (unsigned i = 0; i < count; ++i) {
    unsigned weight = nWeighted(options, sortUnits[i]);
    key[2 * i] = static_cast<BYTE>(weight >> 8);
    key[2 * i + 1] = static_cast<BYTE>(weight);
  }
  std::memset(key + 2 * count, 0, keySize - 2 * count);
  if (reinterpret_cast<BYTE*>(sortUnits) != key) XMALLOC_Del_(sortUnits);
  return 2 * count;
}
