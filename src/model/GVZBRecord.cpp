#include "model/GVZBRecord.h"

#include <ov/HostEnumerations.h>
#include <ov/IGVDataSourceDescription.h>
#include <ov/IGVItemDescription.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <new>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "driver/GVError.h"
#include "driver/HeldRef.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyDump.h"
#include "hostvalues/AnyNumbers.h"
#include "hostvalues/AnyObjects.h"
#include "hostvalues/AnyTexts.h"
#include "hostvalues/datetime.h"
#include "model/GVDecimalBytes.h"
#include "model/GVDualCount.h"
#include "model/GVHostTypeGroups.h"
#include "model/GVItemDescription.h"
#include "model/GVItemType.h"
#include "model/GVOwnItem.h"
#include "runtime/KSBIN.h"
#include "runtime/UserErrors.h"
#include "runtime/XErrorModule76.h"
#include "runtime/XYString.h"
#include "runtime/xEmulUnicode.h"

namespace {

bool IsTextItem(int type) {
  return type == GV_IT_TEXTE || type == GV_IT_DATE6 || type == GV_IT_DATE8 || type == GV_IT_HEURE;
}

bool IsMemoItem(int type) { return g_bIsMemoType(type); }

int ItemType(IGVItemDescription* item, CGVItemDescription* own) {
  return own != nullptr ? own->CGVItemDescription::eGVGetItemType() : item->eGVGetItemType();
}

// What a value of each item type's host type takes from an element
// (g_nHostTypeReadSize), by item type.
constexpr std::array<uint8_t, GV_IT_LAST + 1> kItemReadSize = [] {
  std::array<uint8_t, GV_IT_LAST + 1> sizes{};
  for (size_t type = 1; type < sizes.size(); ++type)
    sizes[type] = static_cast<uint8_t>(g_nHostTypeReadSize(g_awItemHostTypes[type]));
  return sizes;
}();

// An item's layout answers, through its slots or from the driver's own
// class's fields. An element's offset: the slot's answer (-1 where the
// element has no place), or the driver's own 64-bit sum, which
// ElementPlace holds to an int as the slot does.
struct SSlotLayout {
  IGVItemDescription* item;
  int nSize() const { return item->nGetItemSize(); }
  int nDimension() const { return item->nGetDimension(); }
  int64_t llOffset(int element) const { return item->nGetOffset(element); }
};
struct SOwnLayout {
  CGVItemDescription* item;
  int nSize() const { return item->CGVItemDescription::nGetItemSize(); }
  int nDimension() const { return item->CGVItemDescription::nGetDimension(); }
  int64_t llOffset(int element) const { return item->llGetOwnElementAt(element); }
};

// Where element `element` (the whole item for a negative one) lies in a
// value area of `area` bytes: its offset, with its size in `size`, or -1
// when it does not lie inside. Inline wherever it is used: it is on the
// path of every item read.
template <class Layout>
[[gnu::always_inline]] inline int64_t ElementPlace(uint32_t area, const Layout& layout, int element,
                                                   uint32_t* size) {
  const int64_t elementSize = layout.nSize();
  // The dimension counts only for the whole item (a negative element).
  int64_t bytes = elementSize;
  if (element < 0) {
    const int64_t dimension = layout.nDimension();
    bytes = elementSize * (dimension > 0 ? dimension : 1);
  }
  // An offset below 0 or past what an int holds places nothing
  // (CGVItemDescription::g_nElementOffset): one unsigned comparison for both.
  const int64_t offset = layout.llOffset(element < 0 ? 0 : element);
  if (elementSize <= 0 || static_cast<uint64_t>(offset) > static_cast<uint64_t>(INT_MAX) ||
      offset + bytes > static_cast<int64_t>(area))
    return -1;
  if (size != nullptr) *size = static_cast<uint32_t>(bytes);
  return offset;
}

// The element's bytes (ElementPlace) and size, or null when it does not lie
// inside.
template <class Bytes, class Layout>
[[gnu::always_inline]] inline Bytes* ElementIn(Bytes* values, uint32_t area, const Layout& layout,
                                               int element, uint32_t* size) {
  const int64_t offset = ElementPlace(area, layout, element, size);
  return offset < 0 ? nullptr : values + offset;
}

// The UTF-16 units of a Unicode item, read where they lie (the area may be
// unaligned), up to the first zero unit or the last unit, widened into
// `out`, which has room for `units` characters (they are never more): the
// characters written, or -1 when a surrogate stands alone. Only where the
// platform's wide characters are 32 bits (its callers' test).
[[gnu::always_inline]] inline int WidenUnits(const uint8_t* bytes, uint32_t units, wchar_t* out) {
  // Where wide characters are UTF-16 themselves the callers read the units
  // as they are.
  if constexpr (sizeof(wchar_t) != 4) return -1;
  wchar_t* const start = out;
#if defined(__SSE2__) && __SIZEOF_WCHAR_T__ == 4
  // Eight units at a time while none of them is zero or a surrogate half:
  // each is its own character. The block holding the zero ends the text
  // here when no surrogate half comes before the zero; any other block
  // holding either is read unit by unit below. Each block is widened into
  // the room first (it lies within the units); past the zero the
  // characters are not part of the text.
  const __m128i zero = _mm_setzero_si128();
  const __m128i highBits = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
  for (; units >= 8; units -= 8, bytes += 16, out += 8) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(block, zero)));
    const auto halves =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(block, highBits), surrogate)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(block, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(block, zero));
    if ((zeros | halves) == 0) continue;
    // 16 when the block holds no zero: then it holds a surrogate half.
    const auto end = static_cast<unsigned>(std::countr_zero(zeros | 0x10000u));
    if ((halves & ((1u << end) - 1u)) != 0) break;
    return static_cast<int>(out - start) + static_cast<int>(end / 2);
  }
#endif
  auto unit = [bytes](uint32_t i) {
    uint16_t value;
    std::memcpy(&value, bytes + 2 * static_cast<size_t>(i), sizeof value);
    return value;
  };
  for (uint32_t i = 0; i < units; ++i) {
    const uint16_t u = unit(i);
    if (u == 0) break;
    if (u < 0xD800 || u > 0xDFFF) {
      *out++ = static_cast<wchar_t>(u);
      continue;
    }
    if (u >= 0xDC00 || i + 1 >= units) return -1;
    const uint16_t low = unit(i + 1);
    if (low < 0xDC00 || low > 0xDFFF) return -1;
    *out++ = static_cast<wchar_t>(0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) + (low - 0xDC00u));
    ++i;
  }
  return static_cast<int>(out - start);
}

// The same units straight into the wide text `text` (its buffer reused
// when it has the room). False when a surrogate stands alone (the general
// conversion then sets the whole text) or where the platform's wide
// characters are UTF-16 themselves.
bool ReadUnitsIntoWide(const uint8_t* bytes, uint32_t units, CXYString<wchar_t>* text) {
  if constexpr (sizeof(wchar_t) != 4) {
    return false;
  } else {
    if (units == 0 || (bytes[0] == 0 && bytes[1] == 0)) {
      g_EmptyWideText(text);
      return true;
    }
    if (text->nSetLength(static_cast<int>(units)) != STRMEM_OK || text->pszGetBuffer() == nullptr) return false;
    const int length = WidenUnits(bytes, units, text->pszGetBuffer());
    if (length < 0) return false;
    text->SetUtilLength(length);
    // A fresh text's flags, as a text made for the value has.
    text->__SetFlags(0);
    return true;
  }
}

// User error 53 for a value refused by an item.
void ReportRefused(CGVError* error, const CAny* value, IGVItemDescription* item) {
  if (error == nullptr) return;
  CXYString<wchar_t> dump;
  nGetString(&dump, *value, nullptr, 0);
  _CXErrorModule76 report;
  CGVError::g_SetUserError(&report, kDebugClassRecord, 1, kUserErrorConversion,
                           static_cast<int>(value->nGetTypeCode()), static_cast<int>(item->eGVGetItemType()),
                           dump.pszGet());
  CGVError::g_SetInfoNames(&report, item->pszGetSourceName(), item->pszGetName());
  error->AddError(GV_ERRORTYPE_GENERAL, &report, nullptr);
}

// The host object's own error for a value it refused.
void ReportObjectError(CGVError* error, const CXError& objectError, IGVItemDescription* item, const CAny* value) {
  if (error == nullptr) return;
  if (objectError.nGetUserErrorCode() == 0 && objectError.pszGetSystemErrorMessage()[0] == 0) {
    ReportRefused(error, value, item);
    return;
  }
  error->AddError(GV_ERRORTYPE_GENERAL, &objectError, nullptr);
}

}  // namespace

CGVZBRecord::~CGVZBRecord() { _Free(); }

void CGVZBRecord::_Free() {
  delete[] m_pbyBlock;
  m_pbyBlock = nullptr;
  m_pbyValues = nullptr;
  m_pbyNullValuesFlags = nullptr;
  m_nBlockLength = 0;
  m_nItemCount = 0;
  m_nFlagFieldSize = 0;
}

void CGVZBRecord::_AdoptBlock(uint8_t* block, uint32_t blockLength, uint32_t itemCount, uint32_t flagSize) {
  if (block != m_pbyBlock) delete[] m_pbyBlock;
  m_pbyBlock = block;
  m_nBlockLength = blockLength;
  m_nItemCount = itemCount;
  m_nFlagFieldSize = flagSize;
  m_pbyValues = block + flagSize;
  m_pbyNullValuesFlags = block;
}

void CGVZBRecord::g_Release(CGVZBRecord* record) {
  int left = 0;
  if (record == nullptr) return;
  if (g_bDropCount(&record->m_nRefCount, record->m_nExternalRefCount, &left)) delete record;
}

void CGVZBRecord::g_ExternalRelease(CGVZBRecord* record) {
  int left = 0;
  if (record == nullptr) return;
  if (g_bDropCount(&record->m_nExternalRefCount, record->m_nRefCount, &left)) delete record;
}

// ---- Layout ----

BOOL CGVZBRecord::bInit(IGVDataSourceDescription* description, int initType) {
  _Free();
  const int disk = description->nGetDiskRecordSize();
  const int items = description->nGetNumItemPhysicallyInFic();
  const uint32_t valuesSize = disk > 0 ? static_cast<uint32_t>(disk) : 0;
  const uint32_t itemCount = items > 0 ? static_cast<uint32_t>(items) : 0;
  const uint32_t flagSize = (itemCount + 7) / 8;
  uint8_t* block = new (std::nothrow) uint8_t[valuesSize + flagSize > 0 ? valuesSize + flagSize : 1]();
  if (block == nullptr) return FALSE;
  _AdoptBlock(block, valuesSize + flagSize, itemCount, flagSize);
  if (initType == 1) {
    const int count = description->nGetNumItems();
    for (int i = 0; i < count; ++i) {
      // Held across the default's setting, which may throw.
      const CHeldRef<IGVItemDescription, CHostRelease> item(description->piGVGetItem(i));
      if (item && !item->bIsComposedKey()) _SetDefaultValue(item.get());
    }
  }
  return TRUE;
}

void CGVZBRecord::_SetDefaultValue(IGVItemDescription* item) {
  const int dimension = item->nGetDimension();
  for (int e = 0; e < dimension; ++e) {
    CAny* value = item->pclGetDefaultValue(e);
    if (value == nullptr || IsMemoItem(item->eGVGetItemType()) || value->bIsNull() ||
        value->nGetTypeCode() == KSTYPE_VIDE || !SetItemValue(item, value, e)) {
      SetItemValueDefined(item, false, e);
    }
  }
}


// ---- Addresses ----

uint8_t* CGVZBRecord::_pbyElement(IGVItemDescription* item, int element, uint32_t* size) const {
  if (item == nullptr || m_pbyValues == nullptr) return nullptr;
  return _pbyElementOf(item, g_pclOwnItem(item), element, size);
}

uint8_t* CGVZBRecord::_pbyElementOf(IGVItemDescription* item, CGVItemDescription* own, int element,
                                    uint32_t* size) const {
  return own != nullptr ? ElementIn(m_pbyValues, nGetValuesSize(), SOwnLayout{own}, element, size)
                        : ElementIn(m_pbyValues, nGetValuesSize(), SSlotLayout{item}, element, size);
}

uint8_t* CGVZBRecord::pbyGetItemValue(IGVItemDescription* item, int element) {
  return _pbyElement(item, element, nullptr);
}

const uint8_t* CGVZBRecord::pbyGetItemValue(IGVItemDescription* item, int element) const {
  return _pbyElement(item, element, nullptr);
}

const uint8_t* CGVZBRecord::pbyGetItemValueOf(IGVItemDescription* item, CGVItemDescription* own, int element,
                                              uint32_t* size) const {
  if (item == nullptr || m_pbyValues == nullptr) return nullptr;
  return _pbyElementOf(item, own, element, size);
}

bool CGVZBRecord::bItemBytesDiffer(const CGVZBRecord* other, IGVItemDescription* item,
                                   CGVItemDescription* own, size_t size) const {
  const uint8_t* a = pbyGetItemValueOf(item, own, 0);
  if (a == nullptr) return false;
  const uint8_t* b = other->nGetValuesSize() == nGetValuesSize() && other->m_pbyValues != nullptr
                         ? other->m_pbyValues + (a - m_pbyValues)
                         : other->pbyGetItemValueOf(item, own, 0);
  return b != nullptr && std::memcmp(a, b, size) != 0;
}

void CGVZBRecord::GetItemValue(void* destination, IGVItemDescription* item, int element) const {
  uint32_t size = 0;
  const uint8_t* bytes = _pbyElement(item, element, &size);
  if (bytes != nullptr && destination != nullptr) std::memcpy(destination, bytes, size);
}

// ---- NULL flags ----

BOOL CGVZBRecord::bItemValueDefined(IGVItemDescription* item, int) const {
  return bItemValueDefinedAt(item->nGetPhysicalIndice());
}

void CGVZBRecord::SetItemValueDefined(IGVItemDescription* item, bool defined, int element) {
  SetItemValueDefinedAt(item, item->nGetPhysicalIndice(), defined, element);
}

void CGVZBRecord::SetItemValueDefinedAt(IGVItemDescription* item, int index, bool defined, int element) {
  SDefinedPlace place;
  GetDefinedPlace(item, index, element, &place);
  g_SetDefinedAt(place, defined);
}

void CGVZBRecord::GetDefinedPlace(IGVItemDescription* item, int index, int element,
                                  SDefinedPlace* place) const {
  *place = SDefinedPlace();
  if (index >= 0 && static_cast<uint32_t>(index) < m_nItemCount) {
    place->flags = m_pbyBlock + index / 8;
    place->mask = static_cast<uint8_t>(0x80u >> (index % 8));
  }
  CGVItemDescription* own = g_pclOwnItem(item);
  place->memo = IsMemoItem(ItemType(item, own));
  uint32_t size = 0;
  place->bytes =
      m_pbyValues != nullptr ? _pbyElementOf(item, own, place->memo ? 0 : element, &size) : nullptr;
  place->size = place->bytes != nullptr ? (place->memo ? std::min<uint32_t>(size, 8) : size) : 0;
}

void CGVZBRecord::SetTabItemValueDefined(IGVItemDescription** items, int count, const int* physicalIndexes,
                                         const bool* defined) {
  for (int i = 0; i < count; ++i)
    if (items[i] != nullptr) SetItemValueDefinedAt(items[i], physicalIndexes[i], defined[i], 0);
}

// ---- Raw bytes by encoding ----

namespace {

// Writes `n` bytes into an element of `s` bytes at `target` by the encoding
// of an item of type `type` (the flag is not touched).
void WriteEncoded(uint8_t* target, uint32_t s, int type, const void* bytes, uint32_t n) {
  if (IsTextItem(type)) {
    size_t length = 0;
    if (bytes != nullptr && s > 0) {
      const size_t limit = std::min<size_t>(n > 0 ? n : s, s - 1);
      length = strnlen(static_cast<const char*>(bytes), limit);
      std::memmove(target, bytes, length);
    }
    std::memset(target + length, 0, s - length);
    return;
  }
  if (type == GV_IT_BINAIRE) {
    if (bytes == nullptr || n == 0 || s < 2) {
      std::memset(target, 0, s);
      return;
    }
    const uint32_t count = std::min<uint32_t>(std::min<uint32_t>(n, s - 2), 0xFFFF);
    const uint16_t length = static_cast<uint16_t>(count);
    std::memmove(target + 2, bytes, count);
    std::memcpy(target, &length, 2);
    std::memset(target + 2 + count, 0, s - 2 - count);
    return;
  }
  if (type == GV_IT_UNICODE) {
    const auto* wide = static_cast<const wchar_t*>(bytes);
    size_t characters = bytes != nullptr ? n / sizeof(wchar_t) : 0;
    if (characters > 0) characters = wcsnlen(wide, characters);
    const uint32_t capacity = s >= 2 ? (s - 2) / 2 : 0;
    int written = 0;
    if (characters > 0 && capacity > 0) {
      // The units are made apart (the element may be unaligned): on the
      // stack for an item of common size.
      unsigned short local[256];
      unsigned short* units = capacity <= std::size(local) ? local : new (std::nothrow) unsigned short[capacity]();
      if (units == nullptr) return;
      written = WideCharToUTF16(wide, static_cast<int>(std::min<size_t>(characters, 0x7FFFFFF0)), units,
                                static_cast<int>(capacity));
      std::memcpy(target, units, static_cast<size_t>(written) * 2);
      if (units != local) delete[] units;
    }
    std::memset(target + written * 2, 0, s - static_cast<uint32_t>(written) * 2);
    return;
  }
  const uint32_t count = bytes != nullptr ? std::min(n, s) : 0;
  if (count > 0) std::memmove(target, bytes, count);
  std::memset(target + count, 0, s - count);
}

}  // namespace

void CGVZBRecord::_SetItemValue(IGVItemDescription* item, const void* bytes, uint32_t n, int element) {
  uint32_t s = 0;
  uint8_t* target = _pbyElement(item, element, &s);
  if (target == nullptr) return;
  WriteEncoded(target, s, item->eGVGetItemType(), bytes, n);
}

void CGVZBRecord::SetItemValue(IGVItemDescription* item, const void* bytes, uint32_t n, int element) {
  CGVItemDescription* const own = g_pclOwnItem(item);
  uint32_t s = 0;
  uint8_t* target = _pbyElement(item, element, &s);
  _SetItemValueAt(item, own, ItemType(item, own), target, s, bytes, n, element);
}

void CGVZBRecord::_SetItemValueAt(IGVItemDescription* item, CGVItemDescription* own, int type, uint8_t* target,
                                  uint32_t size, const void* bytes, uint32_t n, int element) {
  if (target != nullptr) WriteEncoded(target, size, type, bytes, n);
  const int index = own != nullptr ? own->CGVItemDescription::nGetPhysicalIndice() : item->nGetPhysicalIndice();
  // A memo's slot says it holds a value; any other item only gains its bit.
  if (IsMemoItem(type)) {
    SetItemValueDefinedAt(item, index, true, element);
  } else if (index >= 0 && static_cast<uint32_t>(index) < m_nItemCount) {
    m_pbyBlock[index / 8] = static_cast<uint8_t>(m_pbyBlock[index / 8] | (0x80u >> (index % 8)));
  }
}

// ---- Host values ----

namespace {

template <typename Char>
void EmptyText(CXYString<Char>* text) {
  static const Char kNothing[1] = {0};
  if (text->pszGetBuffer() != nullptr && text->nGetRef() == 1) {
    text->__FillDynStr(kNothing, 0, 0);
    text->__SetFlags(0);
  } else {
    text->ReleaseDynStr();
  }
}

}  // namespace

void g_EmptyWideText(CXYString<wchar_t>* text) { EmptyText(text); }
void g_EmptyAnsiText(CXYString<char>* text) { EmptyText(text); }

int nCastTo(CAny* value, unsigned short hostType, IGVItemDescription* item) {
  const uint8_t type = value->nGetTypeCode();
  if (item != nullptr && item->eGVGetItemType() == GV_IT_HEURE && hostType == KSTYPE_DATETIME &&
      (type == KSTYPE_PSTRA || type == KSTYPE_DSTRA)) {
    const char* text = nullptr;
    value->m_clIntern.nGetPCASTR(&text);
    CDateTimeBase dateTime{};
    dateTime.InitDate();
    dateTime.__SetPartieHeure(text != nullptr ? text : "");
    value->SetDATETIME(reinterpret_cast<const CDateTime*>(&dateTime));
    return 0;
  }
  return value->__nCastTo(hostType, nullptr, 1);
}

BOOL CGVZBRecord::SetItemValue(IGVItemDescription* item, const CAny* value, int element, CGVError* error) {
  if (value == nullptr || value->bIsNull() || value->nGetTypeCode() == KSTYPE_VIDE) {
    SetItemValueDefined(item, false, element);
    return TRUE;
  }
  CGVItemDescription* const own = g_pclOwnItem(item);
  const int itemType = ItemType(item, own);
  const uint16_t source = value->nGetTypeCode();
  if (itemType == GV_IT_HEURE && source == KSTYPE_DATETIME) {
    const void* address = nullptr;
    value->m_clIntern.nGetDataAdr(&address);
    CDateTimeBase dateTime{};
    if (address != nullptr) std::memcpy(&dateTime, address, 8);
    char digits[10] = {};
    dateTime.nVersHeure(digits, 9);
    SetItemValue(item, digits, static_cast<uint32_t>(std::strlen(digits)), element);
    return TRUE;
  }
  const uint16_t hostType = ConverteItemToKSType(itemType);
  // The host's enumeration and combination objects read the value
  // themselves.
  if (source == hostType || itemType == GV_IT_ENUMERATION || itemType == GV_IT_COMBINAISON) {
    return _SetItemValueTyped(item, own, itemType, value, element, error);
  }
  if ((itemType == GV_IT_DATE8 || itemType == GV_IT_HEURE) && g_bIsAnsiTextType(source) && source != 17) {
    return _SetItemValueTyped(item, own, itemType, value, element, error);
  }
  // The value cast into a value of its own (the host's stays as it is).
  CAny cast;
  int result = 0;
  if (itemType == GV_IT_CHAR && (source == KSTYPE_DSTRW || source == KSTYPE_PSTRW)) {
    if (cast.__nCastFrom(*value, KSTYPE_PSTRA, nullptr, 1) >= 100) {
      ReportRefused(error, value, item);
      return FALSE;
    }
    result = cast.__nCastTo(hostType, nullptr, 1);
  } else {
    result = cast.__nCastFrom(*value, hostType, nullptr, 1);
  }
  if (result >= 100 || cast.nGetTypeCode() != hostType) {
    ReportRefused(error, value, item);
    return FALSE;
  }
  return _SetItemValueTyped(item, own, itemType, &cast, element, error);
}

bool CGVZBRecord::bSetItemInteger(IGVItemDescription* item, uint64_t value, int element) {
  CGVItemDescription* const own = g_pclOwnItem(item);
  const int itemType = ItemType(item, own);
  uint8_t bytes[8] = {};
  uint32_t width = 0;
  // The value in the host type's own form, when it holds it.
  auto as = [&](auto typed, uint64_t limit) {
    if (value > limit) return false;
    typed = static_cast<decltype(typed)>(value);
    width = sizeof typed;
    std::memcpy(bytes, &typed, width);
    return true;
  };
  bool fits = false;
  switch (ConverteItemToKSType(itemType)) {
    case KSTYPE_I1: fits = as(int8_t{}, INT8_MAX); break;
    case KSTYPE_I2: fits = as(int16_t{}, INT16_MAX); break;
    case KSTYPE_I4: fits = as(int32_t{}, INT32_MAX); break;
    case KSTYPE_I8: fits = as(int64_t{}, INT64_MAX); break;
    case KSTYPE_UI1: fits = as(uint8_t{}, UINT8_MAX); break;
    case KSTYPE_UI2: fits = as(uint16_t{}, UINT16_MAX); break;
    case KSTYPE_UI4: fits = as(uint32_t{}, UINT32_MAX); break;
    case KSTYPE_UI8: fits = as(uint64_t{}, UINT64_MAX); break;
    default: break;
  }
  if (!fits) return false;
  uint32_t size = 0;
  uint8_t* target = m_pbyValues != nullptr ? _pbyElementOf(item, own, element, &size) : nullptr;
  if (target == nullptr) return false;
  _SetItemValueAt(item, own, itemType, target, size, bytes, width, element);
  return true;
}

BOOL CGVZBRecord::_SetItemValueTyped(IGVItemDescription* item, CGVItemDescription* own, int itemType,
                                     const CAny* value, int element, CGVError* error) {
  uint32_t size = 0;
  uint8_t* target = m_pbyValues != nullptr ? _pbyElementOf(item, own, element, &size) : nullptr;
  if (target == nullptr) return FALSE;
  switch (itemType) {
    case GV_IT_DECIMAL: {
      if (value->wGetType() != KSTYPE_DECIMAL) {
        ReportRefused(error, value, item);
        return FALSE;
      }
      const int precision = item->nGetIntegerPart() + item->nGetDecimalPart();
      uint8_t* scratch = new (std::nothrow) uint8_t[size]();
      if (scratch == nullptr) return FALSE;
      const bool written = g_bWriteDecimal(CAny_KSDECIMAL::pDecimal(&value->m_clIntern), precision,
                                           item->nGetDecimalPart(), scratch, size);
      if (written) _SetItemValueAt(item, own, itemType, target, size, scratch, size, element);
      delete[] scratch;
      if (!written) ReportRefused(error, value, item);
      return written ? TRUE : FALSE;
    }
    case GV_IT_ENUMERATION: {
      IEnumerationVM* enumeration = item->vpiGetEnumerationVM();
      uint32_t number = 0;
      _CXErrorModule76 objectError;
      if (enumeration == nullptr || !enumeration->bValueToRecord(value, &number, &objectError)) {
        ReportObjectError(error, objectError, item, value);
        return FALSE;
      }
      _SetItemValueAt(item, own, itemType, target, size, &number, 4, element);
      return TRUE;
    }
    case GV_IT_COMBINAISON: {
      ICombinaisonVM* combination = item->vpiGetCombinaisonVM();
      CKSBIN buffer;
      _CXErrorModule76 objectError;
      if (combination == nullptr || buffer.nSetSize(static_cast<int>(size), 0) != 0 ||
          buffer.pbyGetBuffer() == nullptr) {
        ReportObjectError(error, objectError, item, value);
        return FALSE;
      }
      std::memset(buffer.pbyGetBuffer(), 0, size);
      if (!combination->bValueToRecord(value, buffer.pbyGetBuffer(), static_cast<int>(size), &objectError)) {
        ReportObjectError(error, objectError, item, value);
        return FALSE;
      }
      _SetItemValueAt(item, own, itemType, target, size, buffer.pbyGet(), size, element);
      return TRUE;
    }
    default: {
      const void* address = nullptr;
      size_t useful = 0;
      value->m_clIntern.nGetDataAdr(&address);
      value->m_clIntern.nGetUtilDataSize(&useful);
      if (value->nGetTypeCode() == KSTYPE_DATETIME) useful = 8;
      _SetItemValueAt(item, own, itemType, target, size, address,
                      static_cast<uint32_t>(std::min<size_t>(useful, 0xFFFFFFFFu)), element);
      return TRUE;
    }
  }
}

namespace {

// An element's value of the item types that GetItemValue does not read
// itself (binary, decimal, the host's enumerations and combinations, a
// Unicode text with a surrogate standing alone), and the host value's
// flags cleared after it; false, with the value as the host object left
// it, on a refusal. Apart so that the common reads stay a short call.
[[gnu::noinline]] BOOL GetOtherItemValue(CAny* value, IGVItemDescription* item, int type, const uint8_t* bytes,
                                         uint32_t s, CGVError* error) {
  switch (type) {
    case GV_IT_BINAIRE: {
      uint16_t length = 0;
      if (s >= 2) std::memcpy(&length, bytes, 2);
      value->SetBIN(bytes + 2, static_cast<int>(std::min<uint32_t>(length, s >= 2 ? s - 2 : 0)));
      break;
    }
    case GV_IT_DECIMAL: {
      value->__SetType(KSTYPE_DECIMAL, 0);
      IVMDecimal* decimal = CAny_KSDECIMAL::pDecimal(&value->m_clIntern);
      if (decimal == nullptr) return FALSE;
      g_ReadDecimal(decimal, item->nGetIntegerPart() + item->nGetDecimalPart(), item->nGetDecimalPart(), bytes, s);
      return TRUE;
    }
    case GV_IT_ENUMERATION: {
      IEnumerationVM* enumeration = item->vpiGetEnumerationVM();
      _CXErrorModule76 objectError;
      if (enumeration == nullptr || s < 4 || !enumeration->bRecordToValue(bytes, value, &objectError)) {
        CAny raw;
        raw.SetBIN(bytes, static_cast<int>(s));
        ReportObjectError(error, objectError, item, &raw);
        return FALSE;
      }
      return TRUE;
    }
    case GV_IT_COMBINAISON: {
      ICombinaisonVM* combination = item->vpiGetCombinaisonVM();
      _CXErrorModule76 objectError;
      if (combination == nullptr || !combination->bRecordToValue(bytes, static_cast<int>(s), value, &objectError)) {
        CAny raw;
        raw.SetBIN(bytes, static_cast<int>(s));
        ReportObjectError(error, objectError, item, &raw);
        return FALSE;
      }
      return TRUE;
    }
    default: {
      // A Unicode text that ReadUnitsIntoWide left to the general
      // conversion. The units are read where they lie; the area may be
      // unaligned.
      const auto* units = reinterpret_cast<const unsigned short*>(bytes);
      unsigned short* aligned = new (std::nothrow) unsigned short[s / 2 + 1]();
      if (aligned == nullptr) return FALSE;
      std::memcpy(aligned, units, (s / 2) * 2);
      CXYString<wchar_t> text;
      text.nAffecteUTF16(aligned, static_cast<int>(utf16nlen(aligned, static_cast<int>(s / 2))));
      delete[] aligned;
      value->__SetType(KSTYPE_DSTRW, 0);
      value->m_clIntern.SetValue(&text);
      break;
    }
  }
  value->m_clIntern.m_wType &= static_cast<uint16_t>(~KSTYPE_FLAGS);
  return TRUE;
}

// How an item type whose host type has a fixed size (the numbers, currency,
// date-time, duration) is read: such a host value holds the value in its
// value area, and its SetValue copies exactly `size` bytes from the element.
struct SFixedRead {
  uint16_t hostType = 0;
  // 0: not a fixed-size type.
  uint8_t size = 0;
  // The behaviour that type's values have (null: not a fixed-size type).
  const CAny_Intern::STVTable* table = nullptr;
};

// The size a fixed-size behaviour class holds (its base's third argument).
template <typename T, uint16_t kCode, size_t kSize>
constexpr size_t FixedSizeOf(const CAny_KSFixe<T, kCode, kSize>*) {
  return kSize;
}

template <class Behaviour>
constexpr SFixedRead FixedRead() {
  return {Behaviour::kType, static_cast<uint8_t>(FixedSizeOf(static_cast<const Behaviour*>(nullptr))),
          &AnyVTable<Behaviour>::kTable};
}

// The read of a host type: none (null table) for a type that is not one of
// the fixed-size ones.
constexpr SFixedRead FixedReadOf(uint16_t hostType) {
  switch (hostType) {
    case KSTYPE_I1: return FixedRead<CAny_KSI1>();
    case KSTYPE_I2: return FixedRead<CAny_KSI2>();
    case KSTYPE_I4: return FixedRead<CAny_KSI4>();
    case KSTYPE_I8: return FixedRead<CAny_KSI8>();
    case KSTYPE_UI1: return FixedRead<CAny_KSUI1>();
    case KSTYPE_UI2: return FixedRead<CAny_KSUI2>();
    case KSTYPE_UI4: return FixedRead<CAny_KSUI4>();
    case KSTYPE_UI8: return FixedRead<CAny_KSUI8>();
    case KSTYPE_R4: return FixedRead<CAny_KSR4>();
    case KSTYPE_R8: return FixedRead<CAny_KSR8>();
    case KSTYPE_CY: return FixedRead<CAny_KSCY>();
    case KSTYPE_DATETIME: return FixedRead<CAny_KSDATETIME>();
    case KSTYPE_DUREE: return FixedRead<CAny_KSDUREE>();
    default: return {};
  }
}

// By item type: made once at compile time from the host-type table.
constexpr std::array<SFixedRead, GV_IT_LAST + 1> kFixedRead = [] {
  std::array<SFixedRead, GV_IT_LAST + 1> reads{};
  for (size_t type = 0; type < reads.size(); ++type) reads[type] = FixedReadOf(g_awItemHostTypes[type]);
  return reads;
}();

// The `n` bytes of a fixed-size value, as one store for the usual sizes.
inline void StoreFixed(uint8_t* to, const uint8_t* from, uint32_t n) {
  switch (n) {
    case 1: std::memcpy(to, from, 1); break;
    case 2: std::memcpy(to, from, 2); break;
    case 4: std::memcpy(to, from, 4); break;
    case 8: std::memcpy(to, from, 8); break;
    case 10:
      std::memcpy(to, from, 8);
      std::memcpy(to + 8, from + 8, 2);
      break;
    default: std::memcpy(to, from, n); break;
  }
}

// Reads the element's `s` bytes at `bytes`, of an item of type `type`, into
// `value`, and clears the value's flags; false, with the value as a host
// object left it, on a refusal.
[[gnu::noinline]] BOOL ReadElement(CAny* value, IGVItemDescription* item, int type, const uint8_t* bytes,
                                   uint32_t s, CGVError* error) {
  switch (type) {
    case GV_IT_BINAIRE:
    case GV_IT_DECIMAL:
    case GV_IT_ENUMERATION:
    case GV_IT_COMBINAISON:
      return GetOtherItemValue(value, item, type, bytes, s, error);
    case GV_IT_UNICODE:
    case GV_IT_MEMOUNICODE: {
      // A text value the reader read before, NULL or not, keeps its text
      // object (and its buffer) for this one.
      if ((value->m_clIntern.m_wType & static_cast<uint16_t>(~KSTYPE_FLAGS)) == KSTYPE_DSTRW)
        value->m_clIntern.m_wType = KSTYPE_DSTRW;
      else
        value->__SetType(KSTYPE_DSTRW, 0);
      if (!ReadUnitsIntoWide(bytes, s / 2, CAny_KSDSTRW::pString(&value->m_clIntern)))
        return GetOtherItemValue(value, item, type, bytes, s, error);
      break;
    }
    default: {
      const uint16_t hostType = ConverteItemToKSType(type);
      // A value of this very type (the reader's value of the row before)
      // is written over as it stands.
      if (value->m_clIntern.m_wType != hostType) value->__SetType(hostType, 0);
      // An element narrower than what such a value takes gives its bytes,
      // then zeros: nothing past the element is read.
      uint8_t room[kHostTypeReadMost];
      if (type >= 1 && type <= GV_IT_LAST)
        bytes = g_pbyReadableAs(kItemReadSize[static_cast<size_t>(type)], bytes, s, room);
      if (g_bIsAnsiTextType(hostType) && hostType != KSTYPE_CARA) {
        const size_t length = strnlen(reinterpret_cast<const char*>(bytes), s);
        value->m_clIntern.SetValueFromANSI(reinterpret_cast<const char*>(bytes), static_cast<intptr_t>(length));
      } else {
        value->m_clIntern.SetValue(bytes, static_cast<intptr_t>(s));
      }
      break;
    }
  }
  value->m_clIntern.m_wType &= static_cast<uint16_t>(~KSTYPE_FLAGS);
  return TRUE;
}

// ReadElement for a Unicode item. The reader's text of the row before,
// NULL or not, whose buffer it holds alone with room for every unit, takes
// the units where it stands: what ReadElement does then, without its steps
// for the other cases.
[[gnu::noinline]] BOOL ReadWideElement(CAny* value, IGVItemDescription* item, int type, const uint8_t* bytes,
                                       uint32_t s, CGVError* error) {
  if constexpr (sizeof(wchar_t) == 4) {
    if ((value->m_clIntern.m_wType & static_cast<uint16_t>(~KSTYPE_FLAGS)) == KSTYPE_DSTRW) {
      CXYString<wchar_t>* const text = CAny_KSDSTRW::pString(&value->m_clIntern);
      if (wchar_t* const room = text->pszGetRoomHeldAlone(static_cast<int>(s / 2))) {
        const int length = WidenUnits(bytes, s / 2, room);
        if (length >= 0) {
          // A fresh text's flags, as a text made for the value has; an
          // empty text keeps its buffer, as g_EmptyWideText leaves it.
          text->__EndHeldAlone(length, 0);
          value->m_clIntern.m_wType = KSTYPE_DSTRW;
          return TRUE;
        }
      }
    }
  }
  return ReadElement(value, item, type, bytes, s, error);
}

// ReadElement for an item of type kType, whose host type has a fixed size:
// the reader's value of the row before, of that host type, without flags
// and of that type's own behaviour, takes the bytes that its SetValue
// would copy (all that ReadElement does then).
template <size_t kType>
BOOL ReadFixedElement(CAny* value, IGVItemDescription* item, int type, const uint8_t* bytes, uint32_t s,
                      CGVError* error) {
  constexpr SFixedRead kFixed = kFixedRead[kType];
  if (value->m_clIntern.m_wType == kFixed.hostType && value->m_clIntern.pGetVTable() == kFixed.table &&
      s >= kFixed.size) {
    StoreFixed(value->m_clIntern.pbyValue(), bytes, kFixed.size);
    return TRUE;
  }
  return ReadElement(value, item, type, bytes, s, error);
}

// ReadElement's reader of each item type: the fixed-size and Unicode types
// have their own, which answer as ReadElement does.
using ReadElementFn = BOOL (*)(CAny*, IGVItemDescription*, int, const uint8_t*, uint32_t, CGVError*);
template <size_t... kTypes>
constexpr std::array<ReadElementFn, sizeof...(kTypes)> ElementReaders(std::index_sequence<kTypes...>) {
  return {(kFixedRead[kTypes].size != 0                             ? &ReadFixedElement<kTypes>
           : kTypes == GV_IT_UNICODE || kTypes == GV_IT_MEMOUNICODE ? &ReadWideElement
                                                                    : &ReadElement)...};
}
constexpr std::array<ReadElementFn, GV_IT_LAST + 1> kElementReaders =
    ElementReaders(std::make_index_sequence<GV_IT_LAST + 1>{});

// GetItemValue the general way: the item's layout from the fields of the
// driver's own class (`own`, g_pclOwnItem(item)) or, for any other class,
// through its slots. Apart so that the common reads stay a short call.
[[gnu::noinline]] BOOL ReadItem(const CGVZBRecord& record, CAny* value, IGVItemDescription* item,
                                CGVItemDescription* own, int element, CGVError* error) {
  if (item == nullptr || record.pbyGetValues() == nullptr) return FALSE;
  uint32_t s = 0;
  const uint8_t* const bytes =
      own != nullptr
          ? ElementIn(record.pbyGetValues(), record.nGetValuesSize(), SOwnLayout{own}, element, &s)
          : ElementIn(record.pbyGetValues(), record.nGetValuesSize(), SSlotLayout{item}, element, &s);
  if (bytes == nullptr) return FALSE;
  return ReadElement(value, item, ItemType(item, own), bytes, s, error);
}

}  // namespace

BOOL CGVZBRecord::GetItemValue(CAny* value, IGVItemDescription* item, int element, CGVError* error) const {
  // The driver's own item class answers the layout slots (element size,
  // dimension, offset, type) straight from its fields: one element of an
  // item of exactly that class is read here, as ElementPlace places it,
  // without the slot calls; the whole item, or an item of any other class,
  // the general way.
  CGVItemDescription* const own = g_pclOwnItem(item);
  if (own == nullptr || element < 0) return ReadItem(*this, value, item, own, element, error);
  // A record without a block has a value area of 0 bytes (_Free): no
  // element lies inside it, so it needs no test of its own.
  uint32_t s = 0;
  const int64_t offset = ElementPlace(nGetValuesSize(), SOwnLayout{own}, element, &s);
  if (offset < 0) return FALSE;
  const uint8_t* const bytes = m_pbyValues + offset;
  const int type = own->CGVItemDescription::eGVGetItemType();
  if (static_cast<unsigned>(type) > GV_IT_LAST) return ReadElement(value, item, type, bytes, s, error);
  return kElementReaders[static_cast<size_t>(type)](value, item, type, bytes, s, error);
}

// ---- Whole record ----

void CGVZBRecord::SetValues(const void* bytes, uint32_t n) {
  if (m_pbyBlock == nullptr) return;
  const uint32_t count = bytes != nullptr ? std::min(n, nGetValuesSize()) : 0;
  if (count > 0) std::memmove(m_pbyValues, bytes, count);
  std::memset(m_pbyBlock, 0xFF, m_nFlagFieldSize);
}

CGVZBRecord* CGVZBRecord::pclGetClone() const {
  auto* clone = new (std::nothrow) CGVZBRecord();
  if (clone == nullptr) return nullptr;
  uint8_t* block = new (std::nothrow) uint8_t[m_nBlockLength > 0 ? m_nBlockLength : 1]();
  if (block == nullptr) {
    delete clone;
    return nullptr;
  }
  if (m_nBlockLength > 0) std::memcpy(block, m_pbyBlock, m_nBlockLength);
  clone->_AdoptBlock(block, m_nBlockLength, m_nItemCount, m_nFlagFieldSize);
  return clone;
}

// ---- Serialised form ----

BOOL CGVZBRecord::Serialize(void* destination, uint32_t n) const {
  if (destination == nullptr || n < nGetSerializeSize()) return FALSE;
  auto* out = static_cast<uint8_t*>(destination);
  const uint32_t header[3] = {m_nBlockLength, m_nItemCount, m_nFlagFieldSize};
  std::memcpy(out, header, sizeof header);
  if (m_nBlockLength > 0) std::memcpy(out + kSerializeHeaderSize, m_pbyBlock, m_nBlockLength);
  return TRUE;
}

uint8_t* CGVZBRecord::Deserialize(const void* bytes, uint32_t n) {
  if (bytes == nullptr || n < kSerializeHeaderSize) return nullptr;
  const auto* in = static_cast<const uint8_t*>(bytes);
  uint32_t header[3];
  std::memcpy(header, in, sizeof header);
  const uint32_t blockLength = header[0];
  const uint32_t itemCount = header[1];
  const uint32_t flagSize = header[2];
  if (blockLength > n - kSerializeHeaderSize || flagSize != (static_cast<uint64_t>(itemCount) + 7) / 8 || flagSize > blockLength) {
    return nullptr;
  }
  uint8_t* block = new (std::nothrow) uint8_t[blockLength > 0 ? blockLength : 1]();
  if (block == nullptr) return nullptr;
  if (blockLength > 0) std::memcpy(block, in + kSerializeHeaderSize, blockLength);
  _AdoptBlock(block, blockLength, itemCount, flagSize);
  return m_pbyValues;
}

// ---- Record cache hooks ----

void CTSimpleTableHooks<CGVZBRecord>::Serialize(const CGVZBRecord& record, void* element) {
  if (record.nGetBlockLength() > 0) {
    std::memcpy(element, const_cast<CGVZBRecord&>(record).pbyGetNullValuesFlags(), record.nGetBlockLength());
  }
}

void CTSimpleTableHooks<CGVZBRecord>::Rebuild(CGVZBRecord& record, const void* element) {
  if (record.nGetBlockLength() > 0) std::memcpy(record.pbyGetNullValuesFlags(), element, record.nGetBlockLength());
}
