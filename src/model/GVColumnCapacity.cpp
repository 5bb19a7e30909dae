#include "model/GVColumnCapacity.h"

#include <cstddef>

#include "hostvalues/Any.h"
#include "model/GVHostTypeGroups.h"
#include "runtime/XYString.h"

namespace {

// The most bytes one character takes in any encoding measured here.
constexpr uint64_t kWidestCharacter = 4;

// The length of a text of wide characters (UTF-16 pairs are one character)
// in the capacity's unit.
uint64_t TextLength(const wchar_t* text, size_t units, const STColumnCapacity& capacity) {
  uint64_t length = 0;
  for (size_t i = 0; i < units; ++i) {
    uint32_t character = static_cast<uint32_t>(text[i]);
    if (sizeof(wchar_t) == 2 && character >= 0xD800 && character < 0xDC00 && i + 1 < units &&
        static_cast<uint32_t>(text[i + 1]) >= 0xDC00 && static_cast<uint32_t>(text[i + 1]) < 0xE000) {
      character = 0x10000 + ((character - 0xD800) << 10) + (static_cast<uint32_t>(text[++i]) - 0xDC00);
    }
    length += capacity.m_eUnit == STColumnCapacity::eUnit::kCharacters
                  ? 1
                  : g_nEncodedCharacterSize(capacity.m_eEncoding, character);
  }
  return length;
}

}  // namespace

unsigned g_nEncodedCharacterSize(STColumnCapacity::eEncoding encoding, uint32_t character) {
  using eEncoding = STColumnCapacity::eEncoding;
  switch (encoding) {
    case eEncoding::kOneByte:
    case eEncoding::kOther: return 1;
    case eEncoding::kUcs2: return 2;
    case eEncoding::kUtf16: return character >= 0x10000 ? 4 : 2;
    case eEncoding::kUtf32: return 4;
    case eEncoding::kBinary:
    case eEncoding::kUtf8: break;
  }
  return character < 0x80 ? 1 : character < 0x800 ? 2 : character < 0x10000 ? 3 : 4;
}

bool g_bValueFitsColumn(const CAny& value, const STColumnCapacity& capacity, uint64_t* length) {
  *length = 0;
  if (!capacity.bLimited() || value.bIsNull()) return true;
  const unsigned type = value.nGetTypeCode();
  size_t stored = 0;
  if (value.m_clIntern.nGetUtilDataSize(&stored) >= 100) return true;
  const bool wide = g_bIsWideTextType(type);
  const bool text = wide || g_bIsAnsiTextType(type);
  // What the stored size allows at most: one character a unit, each of at
  // most four bytes.
  const uint64_t units = wide ? stored / sizeof(wchar_t) : stored;
  const uint64_t most = !text                                                            ? units
                        : capacity.m_eUnit == STColumnCapacity::eUnit::kCharacters ? units
                                                                                   : kWidestCharacter * units;
  if (capacity.bHolds(most)) return true;
  if (!text) {
    // Bytes as they are, into any column.
    *length = units;
    return capacity.bHolds(*length);
  }
  CAny copy(value);
  CXYString<wchar_t> characters;
  if (copy.__nFillString(&characters, nullptr) >= 100 || characters.pszGet() == nullptr) {
    *length = units;
  } else {
    *length = TextLength(characters.pszGet(), static_cast<size_t>(characters.nGetLongueur()), capacity);
  }
  return capacity.bHolds(*length);
}
