#include "access/GVRecordCacheMemos.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "hostvalues/Any.h"
#include "hostvalues/AnyObjects.h"
#include "hostvalues/AnyTexts.h"
#include "hostvalues/AnyTypes.h"
#include "runtime/ContainerMemory.h"
#include "runtime/KSBIN.h"
#include "runtime/XYString.h"

namespace {

enum eTEXTFORM : unsigned { kNullText = 0, kUtf16 = 1, kWideAsIs = 2, kLatin1 = 3 };

size_t VarintSize(uint64_t n) {
  size_t size = 1;
  while (n >= 0x80) {
    n >>= 7;
    ++size;
  }
  return size;
}

unsigned char* PutVarint(unsigned char* out, uint64_t n) {
  while (n >= 0x80) {
    *out++ = static_cast<unsigned char>(n | 0x80);
    n >>= 7;
  }
  *out++ = static_cast<unsigned char>(n);
  return out;
}

// Reads the element's bytes in order; every read past its end fails (and
// so does every later one).
class CReader {
 public:
  CReader(const unsigned char* bytes, size_t n) : m_pby(bytes), m_pbyEnd(bytes + n) {}
  bool bVarint(uint64_t* n) {
    *n = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (m_pby >= m_pbyEnd) return m_bOk = false;
      const unsigned char byte = *m_pby++;
      *n |= static_cast<uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return m_bOk;
    }
    return m_bOk = false;
  }
  const unsigned char* pbyTake(uint64_t n) {
    if (!m_bOk || n > static_cast<uint64_t>(m_pbyEnd - m_pby)) {
      m_bOk = false;
      return nullptr;
    }
    const unsigned char* at = m_pby;
    m_pby += n;
    return at;
  }
  bool bAtEnd() const { return m_bOk && m_pby == m_pbyEnd; }

 private:
  const unsigned char* m_pby;
  const unsigned char* m_pbyEnd;
  bool m_bOk = true;
};

constexpr uint64_t kMaxLength = 0x7FFFFEFF;  // the dynamic buffers' limit

// A text's length as its buffer states it (never below zero).
int NonNegative(int n) { return n < 0 ? 0 : n; }

// How a wide text is kept when one of its characters is U+0100 or above
// (`bits`: its characters' bits taken together): its form and count.
struct STWideForm {
  unsigned nForm;
  int64_t nCount;  // UTF-16 units (kUtf16), else characters
};
STWideForm WideForm(const wchar_t* text, int n, uint32_t bits) {
  // Below U+8000, or any 16-bit wide text: its own UTF-16.
  if (sizeof(wchar_t) == 2 || bits < 0x8000u) return {kUtf16, n};
  // Else one pass without a branch per character: the characters that
  // take a pair, and whether any is a surrogate code or beyond U+10FFFF.
  int64_t pairs = 0;
  uint32_t unfit = 0;
  for (int i = 0; i < n; ++i) {
    const auto c = static_cast<uint32_t>(text[i]);
    pairs += c > 0xFFFF ? 1 : 0;
    unfit |= static_cast<uint32_t>(c - 0xD800u < 0x800u) | static_cast<uint32_t>(c > 0x10FFFFu);
  }
  if (unfit != 0) return {kWideAsIs, n};
  return {kUtf16, n + pairs};
}

// The host value's own text or binary: its type code and the dynamic
// buffer behind it.
const CXYString<wchar_t>* WideOf(const CAny& value) { return CAny_KSDSTRW::pString(&value.m_clIntern); }
const CXYString<char>* AnsiOf(const CAny& value) { return CAny_KSDSTRA::pString(&value.m_clIntern); }
const CKSBIN* BinOf(const CAny& value) { return CAny_KSBIN::pBin(&value.m_clIntern); }

constexpr size_t kMaxVarint = 10;

// The most bytes a host value's form takes after its type word and buffer
// size, or SIZE_MAX when it is not serialised.
size_t ValueBound(const CAny& value) {
  switch (value.nGetTypeCode()) {
    case KSTYPE_VIDE:
      return 0;
    case KSTYPE_DSTRW: {
      const CXYString<wchar_t>* text = WideOf(value);
      if (text->dwGetFlags() != 0) return SIZE_MAX;
      if (const_cast<CXYString<wchar_t>*>(text)->pszGetBuffer() == nullptr) return 1;
      // At most 4 bytes a character: a pair of units, or a 32-bit wchar_t.
      static_assert(sizeof(wchar_t) <= 4);
      return 1 + kMaxVarint + static_cast<size_t>(NonNegative(text->nGetLongueur())) * 4;
    }
    case KSTYPE_DSTRA: {
      const CXYString<char>* text = AnsiOf(value);
      if (text->dwGetFlags() != 0) return SIZE_MAX;
      if (const_cast<CXYString<char>*>(text)->pszGetBuffer() == nullptr) return 1;
      // A length below zero (no buffer states one) is left to a copy.
      const int n = text->nGetLongueur();
      return n < 0 ? SIZE_MAX : 1 + kMaxVarint + static_cast<size_t>(n);
    }
    case KSTYPE_BIN: {
      const CKSBIN* bin = BinOf(value);
      if (bin->dwGetFlags() != 0) return SIZE_MAX;
      if (bin->pbyGet() == nullptr) return 1;
      const int n = bin->nGetLongueur();
      return n < 0 ? SIZE_MAX : 1 + kMaxVarint + static_cast<size_t>(n);
    }
    default:
      return SIZE_MAX;
  }
}

// The exact bytes of a host value's form after its type word and buffer
// size. REQUIRES ValueBound other than SIZE_MAX.
size_t ValueSize(const CAny& value) {
  switch (value.nGetTypeCode()) {
    case KSTYPE_DSTRW: {
      const wchar_t* data = const_cast<CXYString<wchar_t>*>(WideOf(value))->pszGetBuffer();
      if (data == nullptr) return 1;
      const int n = NonNegative(WideOf(value)->nGetLongueur());
      uint32_t bits = 0;
      for (int i = 0; i < n; ++i) bits |= static_cast<uint32_t>(data[i]);
      if (bits < 0x100u) return 1 + VarintSize(static_cast<uint64_t>(n)) + static_cast<size_t>(n);
      const STWideForm wide = WideForm(data, n, bits);
      const size_t width = wide.nForm == kUtf16 ? 2 : sizeof(wchar_t);
      return 1 + VarintSize(static_cast<uint64_t>(wide.nCount)) + static_cast<size_t>(wide.nCount) * width;
    }
    case KSTYPE_DSTRA:
    case KSTYPE_BIN: {
      const bool ansi = value.nGetTypeCode() == KSTYPE_DSTRA;
      const bool null = ansi ? const_cast<CXYString<char>*>(AnsiOf(value))->pszGetBuffer() == nullptr
                             : BinOf(value)->pbyGet() == nullptr;
      if (null) return 1;
      const auto n = static_cast<size_t>(ansi ? AnsiOf(value)->nGetLongueur() : BinOf(value)->nGetLongueur());
      return 1 + VarintSize(n) + n;
    }
    default:
      return 0;
  }
}

// The value's serialised form, its end returned. REQUIRES room for the
// form: ValueBound bytes, or the form's exact size.
unsigned char* PutValue(unsigned char* out, const CAny& value) {
  switch (value.nGetTypeCode()) {
    case KSTYPE_DSTRW: {
      const wchar_t* data = const_cast<CXYString<wchar_t>*>(WideOf(value))->pszGetBuffer();
      if (data == nullptr) return PutVarint(out, kNullText);
      const int n = NonNegative(WideOf(value)->nGetLongueur());
      // Written one byte a character first, the characters' bits taken
      // together in the same pass (which the compiler makes wide): most
      // texts are that form. Those bytes lie inside the other forms' own.
      unsigned char* latin1 = PutVarint(PutVarint(out, kLatin1), static_cast<uint64_t>(n));
      uint32_t bits = 0;
      for (int i = 0; i < n; ++i) {
        const auto c = static_cast<uint32_t>(data[i]);
        bits |= c;
        latin1[i] = static_cast<unsigned char>(c);
      }
      if (bits < 0x100u) return latin1 + n;
      const STWideForm wide = WideForm(data, n, bits);
      out = PutVarint(PutVarint(out, wide.nForm), static_cast<uint64_t>(wide.nCount));
      if (wide.nForm == kWideAsIs) {
        std::memcpy(out, data, static_cast<size_t>(n) * sizeof(wchar_t));
        return out + static_cast<size_t>(n) * sizeof(wchar_t);
      }
      if (wide.nCount == n) {
        // No pair: each character is its unit.
        for (int i = 0; i < n; ++i) {
          const auto unit = static_cast<uint16_t>(data[i]);
          std::memcpy(out + static_cast<size_t>(i) * 2, &unit, 2);
        }
        return out + static_cast<size_t>(n) * 2;
      }
      for (int i = 0; i < n; ++i) {
        auto c = static_cast<uint32_t>(data[i]);
        uint16_t pair[2];
        int count = 1;
        if (c > 0xFFFF) {
          c -= 0x10000;
          pair[0] = static_cast<uint16_t>(0xD800 + (c >> 10));
          pair[1] = static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
          count = 2;
        } else {
          pair[0] = static_cast<uint16_t>(c);
        }
        std::memcpy(out, pair, static_cast<size_t>(count) * 2);
        out += count * 2;
      }
      return out;
    }
    case KSTYPE_DSTRA:
    case KSTYPE_BIN: {
      const bool ansi = value.nGetTypeCode() == KSTYPE_DSTRA;
      const void* data =
          ansi ? static_cast<const void*>(const_cast<CXYString<char>*>(AnsiOf(value))->pszGetBuffer())
               : static_cast<const void*>(BinOf(value)->pbyGet());
      if (data == nullptr) return PutVarint(out, kNullText);
      const auto n = static_cast<size_t>(ansi ? AnsiOf(value)->nGetLongueur() : BinOf(value)->nGetLongueur());
      out = PutVarint(PutVarint(out, 1), n);
      std::memcpy(out, data, n);
      return out + n;
    }
    default:
      return out;
  }
}

// The host value rebuilt from its serialised form into `value` (of the
// type code already); false when the element is malformed or memory ran
// out (*noMemory then set).
bool ReadValue(CReader* in, CAny* value, bool* noMemory) {
  const uint8_t code = value->nGetTypeCode();
  if (code == KSTYPE_VIDE) return true;
  uint64_t form = 0;
  if (!in->bVarint(&form)) return false;
  if (form == kNullText) return true;
  uint64_t n = 0;
  if (!in->bVarint(&n) || n > kMaxLength) return false;
  if (code == KSTYPE_DSTRW) {
    if (form != kUtf16 && form != kWideAsIs && form != kLatin1) return false;
    const size_t width = form == kLatin1 ? 1 : form == kUtf16 ? 2 : sizeof(wchar_t);
    const unsigned char* bytes = in->pbyTake(n * width);
    if (bytes == nullptr) return false;
    // Characters: the units less the second half of each pair.
    uint64_t chars = n;
    if (form == kUtf16 && sizeof(wchar_t) != 2) {
      for (uint64_t i = 0; i + 1 < n; ++i) {
        uint16_t unit;
        std::memcpy(&unit, bytes + i * 2, 2);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          --chars;
          ++i;
        }
      }
    }
    CXYString<wchar_t>* text = CAny_KSDSTRW::pString(&value->m_clIntern);
    // Room for one character at least, so that an empty text keeps its
    // buffer.
    if (text->__nNew(chars > 0 ? static_cast<int>(chars) : 1, nullptr, 0, 0) != STRMEM_OK) {
      *noMemory = true;
      return false;
    }
    wchar_t* out = text->pszGetBuffer();
    if (form == kLatin1) {
      for (uint64_t i = 0; i < n; ++i) out[i] = static_cast<wchar_t>(bytes[i]);
    } else if (form == kWideAsIs || sizeof(wchar_t) == 2) {
      std::memcpy(out, bytes, static_cast<size_t>(n) * width);
    } else {
      for (uint64_t i = 0; i < n; ++i) {
        uint16_t unit;
        std::memcpy(&unit, bytes + i * 2, 2);
        uint32_t c = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n) {
          uint16_t low;
          std::memcpy(&low, bytes + (i + 1) * 2, 2);
          c = 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (low - 0xDC00u);
          ++i;
        }
        *out++ = static_cast<wchar_t>(c);
      }
    }
    if (chars > 0) text->SetUtilLength(static_cast<int>(chars));
    return true;
  }
  if (form != 1) return false;
  const unsigned char* bytes = in->pbyTake(n);
  if (bytes == nullptr) return false;
  const int length = static_cast<int>(n);
  const int result =
      code == KSTYPE_DSTRA
          ? CAny_KSDSTRA::pString(&value->m_clIntern)
                ->__nNew(length > 0 ? length : 1, reinterpret_cast<const char*>(bytes), length, 0)
          : CAny_KSBIN::pBin(&value->m_clIntern)->_nNew(length > 0 ? length : 1, bytes, length, 0);
  if (result != STRMEM_OK) {
    *noMemory = true;
    return false;
  }
  return true;
}

bool IsSerialisedType(uint8_t code) {
  return code == KSTYPE_VIDE || code == KSTYPE_DSTRW || code == KSTYPE_DSTRA || code == KSTYPE_BIN;
}

}  // namespace

CGVRecordCacheMemos::~CGVRecordCacheMemos() { RemoveAll(); }

void CGVRecordCacheMemos::RemoveAll() {
  m_pclMeasured = nullptr;
  m_pbyMeasured = nullptr;
  std::fill(std::begin(m_anSlotPrototype), std::end(m_anSlotPrototype), -1);
  CContainerMemory::Del(m_pbyScratch);
  m_pbyScratch = nullptr;
  m_nScratchSize = 0;
  m_tabPrototypes.SupprimeTout();
  m_tabSourceErrors.SupprimeToutEtLibere();
  if (m_pclRead != nullptr) m_pclRead->dwRelease();
  m_pclRead = nullptr;
}

bool CGVRecordCacheMemos::_bIsPrototypeOf(int prototype, CGVConvertVariant* value) const {
  // The arrays read in place (both always of one length).
  CGVConvertVariant* const candidate = m_tabPrototypes.pGetTableau()[prototype];
  return m_tabSourceErrors.pGetTableau()[prototype] == value->pclGetError() &&
         candidate->piGetItemDescAnalyse() == value->piGetItemDescAnalyse() &&
         candidate->piGetItemDescDatabase() == value->piGetItemDescDatabase() &&
         candidate->pclGetCnx() == value->pclGetCnx();
}

int CGVRecordCacheMemos::_nFindPrototype(CGVConvertVariant* value) const {
  for (int i = 0; i < m_tabPrototypes.nGetNbElement(); ++i)
    if (_bIsPrototypeOf(i, value)) return i;
  return -1;
}

int CGVRecordCacheMemos::_nPrototype(CGVConvertVariant* value, bool* noMemory) {
  const int found = _nFindPrototype(value);
  if (found >= 0) return found;
  const int count = m_tabPrototypes.nGetNbElement();
  if (count >= kMaxPrototypes) return -1;
  // A value of the driver's factory with the value's connection and error
  // collector (the driver's for a value without one), as the copy of a
  // memo set would make; it keeps the descriptions and no host value.
  // While it lives it holds the collector the value names.
  CGVConvertVariant* prototype = value->pclGetCloneVariant();
  if (prototype == nullptr) {
    *noMemory = true;
    return -1;
  }
  prototype->AddRef();
  prototype->InitTypeVariantAny(KSTYPE_VIDE, 0);
  prototype->SetItemDesc(value->piGetItemDescAnalyse(), value->piGetItemDescDatabase());
  CGVError* source = value->pclGetError();
  if (!m_tabSourceErrors.Ajoute(&source)) {
    prototype->nRelease();
    *noMemory = true;
    return -1;
  }
  if (!m_tabPrototypes.Ajoute(&prototype)) {
    m_tabSourceErrors.SupprimeDernier(1);
    prototype->nRelease();
    *noMemory = true;
    return -1;
  }
  return count;
}

bool CGVRecordCacheMemos::_bGrowScratch(size_t size) {
  const size_t grown = std::min(std::max(size, m_nScratchSize * 2), kMaxScratch);
  void* scratch = CContainerMemory::pResize(m_pbyScratch, grown);
  if (scratch == nullptr) return false;
  m_pbyScratch = static_cast<unsigned char*>(scratch);
  m_nScratchSize = grown;
  return true;
}

unsigned char* CGVRecordCacheMemos::s_pbyPutSlot(unsigned char* out, CGVConvertVariant* value,
                                                 int prototype) {
  out = PutVarint(out, static_cast<uint64_t>(prototype) + 1);
  const uint16_t type = value->pclGetValue()->wGetType();
  std::memcpy(out, &type, 2);
  out = PutVarint(out + 2, value->nGetBufferSize());
  return PutValue(out, *value->pclGetValue());
}

int CGVRecordCacheMemos::nMeasure(const CGVRecordMemo* memos, size_t* size, unsigned char* room,
                                  size_t roomSize) {
  m_pclMeasured = nullptr;
  const int count = memos != nullptr ? memos->nGetCount() : 0;
  // The element is made in the room given, else in the scratch buffer
  // (grown as it goes), while it stays within `limit` bytes.
  const bool inRoom = room != nullptr && roomSize >= kMaxVarint;
  const size_t limit = inRoom ? std::min(roomSize, kMaxScratch) : kMaxScratch;
  auto buffer = [&](size_t need) -> unsigned char* {
    if (inRoom) return room;
    return _bScratch(need) ? m_pbyScratch : nullptr;
  };
  unsigned char* out = buffer(kMaxVarint);
  if (out == nullptr) return kOutOfMemory;
  size_t at = static_cast<size_t>(PutVarint(out, static_cast<uint64_t>(count)) - out);
  bool writing = true;  // the element so far is made
  for (int i = 0; i < count; ++i) {
    CGVConvertVariant* value = memos->pclGetValueNoRef(i);
    if (value == nullptr) {
      if (writing && at + 1 > limit) writing = false;
      if (writing) {
        if ((out = buffer(at + 1)) == nullptr) return kOutOfMemory;
        out[at] = 0;
      }
      ++at;
      continue;
    }
    // Only an own host value is copied as it stands (other kinds are
    // converted or marked by a copy).
    if (value->eGetVarType() != GV_VARTYPE_ANY) return kNotSerialisable;
    const CAny* any = value->pclGetValue();
    if (!IsSerialisedType(any->nGetTypeCode())) return kNotSerialisable;
    const size_t bound = ValueBound(*any);
    if (bound == SIZE_MAX) return kNotSerialisable;
    int prototype = i < kRememberedSlots ? m_anSlotPrototype[i] : -1;
    if (prototype < 0 || !_bIsPrototypeOf(prototype, value)) {
      bool noMemory = false;
      prototype = _nPrototype(value, &noMemory);
      if (prototype < 0) return noMemory ? kOutOfMemory : kNotSerialisable;
      if (i < kRememberedSlots) m_anSlotPrototype[i] = prototype;
    }
    // The prototype's and buffer size's varints, the type word, the value,
    // written while the element stays within the limit; past that (a long
    // text, or more than the room) only measured, and written by Serialize.
    const size_t most = 2 * kMaxVarint + 2 + bound;
    if (writing && most <= limit - at) {
      if ((out = buffer(at + most)) == nullptr) return kOutOfMemory;
      at = static_cast<size_t>(s_pbyPutSlot(out + at, value, prototype) - out);
    } else {
      writing = false;
      at += VarintSize(static_cast<uint64_t>(prototype) + 1) + 2 + VarintSize(value->nGetBufferSize()) +
            ValueSize(*any);
    }
  }
  *size = at;
  m_nMeasuredSize = at;
  if (writing) {
    m_pclMeasured = memos;
    m_pbyMeasured = out;
  }
  return kSerialisable;
}

void CGVRecordCacheMemos::Serialize(const CGVRecordMemo* memos, unsigned char* bytes) const {
  if (memos == m_pclMeasured) {
    // The element nMeasure made, where it was made.
    if (bytes != m_pbyMeasured) std::memcpy(bytes, m_pbyMeasured, m_nMeasuredSize);
    m_pclMeasured = nullptr;
    return;
  }
  const int count = memos != nullptr ? memos->nGetCount() : 0;
  unsigned char* out = PutVarint(bytes, static_cast<uint64_t>(count));
  for (int i = 0; i < count; ++i) {
    CGVConvertVariant* value = memos->pclGetValueNoRef(i);
    out = value == nullptr ? PutVarint(out, 0) : s_pbyPutSlot(out, value, _nFindPrototype(value));
  }
}

bool CGVRecordCacheMemos::bCheckElement(const unsigned char* bytes, size_t n) const {
  CReader in(bytes, n);
  uint64_t count = 0;
  if (!in.bVarint(&count) || count > n) return false;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t slot = 0;
    if (!in.bVarint(&slot)) return false;
    if (slot == 0) continue;
    if (slot > static_cast<uint64_t>(m_tabPrototypes.nGetNbElement())) return false;
    const unsigned char* type = in.pbyTake(2);
    uint64_t bufferSize = 0;
    if (type == nullptr || !in.bVarint(&bufferSize)) return false;
    uint16_t word;
    std::memcpy(&word, type, 2);
    const auto code = static_cast<uint8_t>(word & KSTYPE_MASK_CODE);
    if (!IsSerialisedType(code)) return false;
    if (code == KSTYPE_VIDE) continue;
    uint64_t form = 0;
    if (!in.bVarint(&form)) return false;
    if (form == kNullText) continue;
    uint64_t length = 0;
    if (!in.bVarint(&length) || length > kMaxLength) return false;
    const uint64_t width = code != KSTYPE_DSTRW || form == kLatin1 ? 1 : form == kUtf16 ? 2 : sizeof(wchar_t);
    const bool known = form == 1 || (code == KSTYPE_DSTRW && (form == kWideAsIs || form == kLatin1));
    if (!known || in.pbyTake(length * width) == nullptr) return false;
  }
  return in.bAtEnd();
}

CGVRecordMemo* CGVRecordCacheMemos::pclRebuild(const unsigned char* bytes, size_t n) {
  CReader in(bytes, n);
  uint64_t count = 0;
  if (!in.bVarint(&count) || count > n) return nullptr;
  // The set must have exactly the row's slots: a longer one is made anew.
  if (m_pclRead != nullptr && static_cast<uint64_t>(m_pclRead->nGetCount()) > count) {
    m_pclRead->dwRelease();
    m_pclRead = nullptr;
  }
  if (m_pclRead == nullptr) {
    m_pclRead = new (std::nothrow) CGVRecordMemo();
    if (m_pclRead == nullptr) return nullptr;
    m_pclRead->AddRef();
  }
  for (uint64_t i = 0; i < count; ++i) {
    const int n = static_cast<int>(i);
    uint64_t slot = 0;
    if (!in.bVarint(&slot) || slot > static_cast<uint64_t>(m_tabPrototypes.nGetNbElement())) return nullptr;
    if (slot == 0) {
      if (!m_pclRead->bShareMemoValue(n, nullptr)) return nullptr;
      continue;
    }
    CGVConvertVariant* prototype = m_tabPrototypes.tGetAt(static_cast<int>(slot - 1));
    const unsigned char* typeBytes = in.pbyTake(2);
    uint64_t bufferSize = 0;
    if (typeBytes == nullptr || !in.bVarint(&bufferSize)) return nullptr;
    uint16_t type;
    std::memcpy(&type, typeBytes, 2);
    // The slot's value: one of the prototype's error collector and
    // connection (the driver's factory), reused from row to row.
    CGVConvertVariant* value = m_pclRead->pclGetValueNoRef(n);
    if (value == nullptr || value->pclGetError() != prototype->pclGetError() ||
        value->pclGetCnx() != prototype->pclGetCnx()) {
      value = prototype->pclGetCloneVariant();
      if (value == nullptr) return nullptr;
      if (!m_pclRead->bShareMemoValue(n, value)) {
        value->AddRef();
        value->nRelease();
        return nullptr;
      }
    }
    // As a copy makes it: the type and buffer size, the descriptions, then
    // the host value.
    const auto code = static_cast<uint8_t>(type & KSTYPE_MASK_CODE);
    value->InitTypeVariantAny(code, static_cast<unsigned long>(bufferSize));
    value->SetItemDesc(prototype->piGetItemDescAnalyse(), prototype->piGetItemDescDatabase());
    CAny any;
    any.__SetType(code, 0);
    bool noMemory = false;
    if (!IsSerialisedType(code) || !ReadValue(&in, &any, &noMemory)) return nullptr;
    any.m_clIntern.m_wType = type;
    static_cast<CGVVariant*>(value)->bSetValue(&any);
  }
  return in.bAtEnd() ? m_pclRead : nullptr;
}
