/*
 * Holds one host value in m_clValue and provides typed setters, copying, comparison, a checksum,
 * emptiness tests and a text form on top of it. The setters write straight into m_clValue.
 * Comparisons, numeric and decimal tests and text output first take a local copy through the
 * virtual vbGetValue, so a derived class that overrides it decides what they see, and conversions
 * done on that copy leave the held value alone. Plain accessors such as pGetData and nGetSize read
 * m_clValue directly, while their virtual counterparts forward to them by default.
 */
#include "model/GVVariant.h"

#include <cstring>

#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/AnyCalc.h"
#include "hostvalues/AnyDump.h"
#include "hostvalues/AnyObjects.h"
#include "hostvalues/monetaire.h"
#include "model/GVCnvVariant.h"
#include "model/GVItemType.h"
#include "runtime/Tstring.h"
#include "runtime/XYString.h"

namespace {

// Serves two purposes: it helps choose byte ordering in nCmp, and in IsEmptyText it decides
// whether the first character is read as a wide one or as a single byte.
bool IsWideText(uint8_t type) { return type == 16 || type == 20 || type == 81 || type == 110; }
bool IsNarrowText(uint8_t type) { return type == 17 || type == 18 || type == 19 || (type >= 21 && type <= 23) || type == 134; }

// Types whose data are ordered by their unsigned bytes: texts and binaries.
bool IsByteOrdered(uint8_t type) {
  return IsWideText(type) || IsNarrowText(type) || type == KSTYPE_BIN || type == 24 || type == 25 ||
         type == KSTYPE_DATEA || type == KSTYPE_TIMEA;
}

int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

}  // namespace

// ---- Overridable ----

BOOL CGVVariant::vbChangeKSType(unsigned short type, int) { return m_clValue.__nCastTo(type, nullptr, 1) < 100; }

BOOL CGVVariant::vbGetValue(CAny* target) {
  // A caller may pass the held value itself as the target; assigning it to itself is skipped.
  if (target != &m_clValue) *target = m_clValue;
  return TRUE;
}

// Only the type code counts here: a NULL that still has a type is not empty, whereas
// bIsEmptyString answers TRUE for both.
BOOL CGVVariant::vbIsEmpty() { return m_clValue.nGetTypeCode() == KSTYPE_VIDE; }

const void* CGVVariant::vpGetData() { return pGetData(); }

size_t CGVVariant::vnGetSize() { return nGetSize(); }

// ---- Values ----

BOOL CGVVariant::bSetValue(bool value) {
  m_clValue.SetBOOL(value ? 1 : 0);
  return TRUE;
}
BOOL CGVVariant::bSetValue(uint8_t value) {
  m_clValue.SetUI1(value);
  return TRUE;
}
BOOL CGVVariant::bSetValue(uint16_t value) {
  m_clValue.SetUI2(value);
  return TRUE;
}
BOOL CGVVariant::bSetValue(uint32_t value) {
  m_clValue.SetUI4(value);
  return TRUE;
}
BOOL CGVVariant::bSetValue(uint64_t value) {
  m_clValue.SetUI8(value);
  return TRUE;
}
BOOL CGVVariant::bSetValue(int8_t value) {
  m_clValue.SetI1(value);
  return TRUE;
}
BOOL CGVVariant::bSetValue(int16_t value) {
  m_clValue.SetI2(value);
  return TRUE;
}
BOOL CGVVariant::bSetValue(int32_t value) {
  m_clValue.SetI4(value);
  return TRUE;
}
BOOL CGVVariant::bSetValue(int64_t value) {
  m_clValue.SetI8(value);
  return TRUE;
}
BOOL CGVVariant::bSetValue(float value) {
  m_clValue.SetR4(value);
  return TRUE;
}
BOOL CGVVariant::bSetValue(double value) {
  m_clValue.SetR8(value);
  return TRUE;
}
BOOL CGVVariant::bSetValue(const CMoney& value) {
  m_clValue.SetCY(value);
  return TRUE;
}

BOOL CGVVariant::bSetValue(const unsigned char* bytes, unsigned long n) {
  // The bytes go into the inner value directly rather than through a setter of m_clValue, so the
  // flags are cleared as a separate step afterwards.
  m_clValue.m_clIntern.SetValue(bytes, static_cast<intptr_t>(n));
  _ClearFlags();
  return TRUE;
}

BOOL CGVVariant::bSetValue(const CAny* value) {
  if (value != &m_clValue) m_clValue = *value;
  return TRUE;
}

// A null source makes this value NULL but keeps its type code, so a 4-byte integer becomes a NULL
// 4-byte integer. Copying a variant onto itself changes nothing, because bSetValue skips its own
// address.
BOOL CGVVariant::bCopyVariant(const CGVVariant* other) {
  if (other == nullptr) {
    m_clValue.__SetType(m_clValue.nGetTypeCode(), 0);
    m_clValue.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    return TRUE;
  }
  return bSetValue(&other->m_clValue);
}

// Needs the global driver, which allocates the clone for the same connection; null comes back
// without a driver or when the allocation fails.
CGVVariant* CGVVariant::pclGetCloneVariant() {
  if (s_pclDriver == nullptr) return nullptr;
  CGVConvertVariant* clone = s_pclDriver->pclAllocVariant(nullptr, pclGetCnx());
  if (clone == nullptr) return nullptr;
  // The qualified call bypasses any override in the clone's class: the held host value is copied
  // and nothing else.
  clone->CGVVariant::bCopyVariant(this);
  return clone;
}

BOOL CGVVariant::bChangeItemType(int itemType, int flag) { return vbChangeKSType(ConverteItemToKSType(itemType), flag); }

int CGVVariant::eGVGetItemTypeValue() const { return ConvertKSTypeToeItem(m_clValue.nGetTypeCode()); }

// Null means either that no value is held or that its address cannot be had; callers must test it
// before reading.
const void* CGVVariant::pGetData() const {
  if (m_clValue.nGetTypeCode() == KSTYPE_VIDE) return nullptr;
  const void* address = nullptr;
  if (m_clValue.m_clIntern.nGetDataAdr(&address) != ANY_OK) return nullptr;
  return address;
}

// A failed size query also gives 0, so 0 does not prove that the value is an empty one.
size_t CGVVariant::nGetSize() const {
  size_t size = 0;
  if (m_clValue.m_clIntern.nGetDataSize(&size) != ANY_OK) return 0;
  return size;
}

size_t CGVVariant::nGetUtilDataSize() const {
  size_t size = 0;
  if (m_clValue.m_clIntern.nGetUtilDataSize(&size) != ANY_OK) return 0;
  return size;
}

// ---- Comparison ----

int CGVVariant::nCmp(const CAny* other) {
  CAny current;
  vbGetValue(&current);
  const void* mine = pGetData();
  const size_t size = vnGetSize();
  size_t otherSize = 0;
  const void* theirs = nullptr;
  // The byte comparison applies only to data of the same type and size; anything else goes to
  // nCompare below.
  if (other->nGetTypeCode() == current.nGetTypeCode() && other->m_clIntern.nGetDataSize(&otherSize) == ANY_OK &&
      otherSize == size && other->m_clIntern.nGetDataAdr(&theirs) == ANY_OK) {
    const int bytes = (size == 0 || mine == nullptr || theirs == nullptr) ? 0 : std::memcmp(mine, theirs, size);
    // Equal bytes settle the matter for these types, but differing bytes give an order only for
    // byte-ordered ones. On a little-endian machine the integer 256 starts with byte 0 and 1
    // starts with byte 1, so memcmp would put 256 first.
    if (bytes == 0 || IsByteOrdered(current.nGetTypeCode())) return Sign(bytes);
  }
  int result = 0;
  // Values that cannot be compared give 0, the same answer as equal ones; bEqualsGVVariant answers
  // FALSE in that case.
  if (nCompare(current, *other, &result, 0) != ANY_OK) return 0;
  return Sign(result);
}

int CGVVariant::nCmp(const CGVVariant* other) {
  if (other == this) return 0;
  return nCmp(&other->m_clValue);
}

BOOL CGVVariant::bEqualsGVVariant(const CAny* other) {
  CAny current;
  vbGetValue(&current);
  // NULL and the empty type count as the same absence of value, so two such sides are equal
  // whatever their types. With one such side, nEgalite decides.
  const bool mineNone = current.bIsNull() || current.nGetTypeCode() == KSTYPE_VIDE;
  const bool theirsNone = other->bIsNull() || other->nGetTypeCode() == KSTYPE_VIDE;
  if (mineNone && theirsNone) return TRUE;
  int result = 0;
  if (nEgalite(current, *other, &result, 0) != ANY_OK) return FALSE;
  return result != 0;
}

BOOL CGVVariant::bEqualsGVVariant(const CGVVariant* other) {
  if (other == this) return TRUE;
  return bEqualsGVVariant(&other->m_clValue);
}

// Adds the data as 4-byte words, wrapping modulo 2^32, then adds each leftover byte by itself. On
// a little-endian machine the six bytes 1 0 0 0 2 3 give 1 + 2 + 3 = 6. Swapping two words leaves
// the sum unchanged, so equal checksums do not prove equal values. No data gives 0.
uint32_t CGVVariant::nChecksum32() {
  const auto* data = static_cast<const uint8_t*>(vpGetData());
  size_t size = vnGetSize();
  if (data == nullptr) return 0;
  uint32_t sum = 0;
  for (; size >= 4; size -= 4, data += 4) {
    uint32_t word;
    // Copied rather than read through a cast pointer, since the data need not be aligned for a
    // 32-bit word.
    std::memcpy(&word, data, 4);
    sum += word;
  }
  for (; size > 0; --size, ++data) sum += *data;
  return sum;
}

// ---- NULL decisions ----

namespace {

// Only the first character is examined: a text starting with a terminator is empty whatever its
// size, and one holding a single space is not. A missing value counts as empty, and a type that is
// not text never does.
BOOL IsEmptyText(CGVVariant* variant, bool datesAreTexts) {
  CAny current;
  variant->vbGetValue(&current);
  const uint8_t type = current.nGetTypeCode();
  if (current.bIsNull() || type == KSTYPE_VIDE) return TRUE;
  const bool wide = IsWideText(type) || (datesAreTexts && (type == KSTYPE_DATEW || type == KSTYPE_TIMEW));
  const bool narrow = IsNarrowText(type) || (datesAreTexts && (type == KSTYPE_DATEA || type == KSTYPE_TIMEA));
  if (!wide && !narrow) return FALSE;
  const void* data = variant->vpGetData();
  const size_t size = variant->vnGetSize();
  if (data == nullptr || size == 0) return TRUE;
  if (narrow) return *static_cast<const char*>(data) == 0;
  // The held host value has wide characters; a conversion variant's buffer
  // UTF-16 units.
  if (data == variant->pGetData() && size >= sizeof(wchar_t)) {
    wchar_t character;
    std::memcpy(&character, data, sizeof(wchar_t));
    return character == 0;
  }
  if (size < 2) return TRUE;
  uint16_t unit;
  std::memcpy(&unit, data, 2);
  return unit == 0;
}

}  // namespace

BOOL CGVVariant::bIsEmptyString() { return IsEmptyText(this, false); }

// Also treats dates and times held as text as texts, so a blank one is empty here while
// bIsEmptyString answers FALSE for it.
BOOL CGVVariant::bIsEmptyStringEx() { return IsEmptyText(this, true); }

// A value that is missing or cannot be fetched counts as zero; one that cannot be converted to a
// double does not.
BOOL CGVVariant::bIsNumeric0() {
  CAny current;
  if (!vbGetValue(&current)) return TRUE;
  const uint8_t type = current.nGetTypeCode();
  if (current.bIsNull() || type == KSTYPE_VIDE) return TRUE;
  if (type > KSTYPE_UIX) return FALSE;
  // Cast results of 100 and above are failures, the same threshold vbChangeKSType uses.
  if (current.__nCastTo(KSTYPE_R8, nullptr, 1) >= 100) return FALSE;
  if (current.bIsNull() || current.nGetTypeCode() != KSTYPE_R8) return FALSE;
  double value = 1;
  return current.nGetREAL(&value) == ANY_OK && value == 0;
}

BOOL CGVVariant::bGetDecimalInfo(int* precision, int* scale) {
  *precision = 0;
  *scale = 0;
  CAny current;
  vbGetValue(&current);
  // wGetType is compared here and the bare type code further down: a decimal whose type word
  // carries more than the code, such as the NULL flag, fails this test and is then refused with
  // precision and scale left at 0.
  if (current.wGetType() == KSTYPE_DECIMAL) {
    IVMDecimal* decimal = CAny_KSDECIMAL::pDecimal(&current.m_clIntern);
    if (decimal == nullptr) return FALSE;
    *precision = decimal->nGetPrecision();
    *scale = decimal->nGetScale();
    return TRUE;
  }
  if (current.nGetTypeCode() == KSTYPE_DECIMAL) return FALSE;
  // Other types are converted on the local copy just to learn the precision and scale the
  // conversion gives them.
  if (current.__nCastTo(KSTYPE_DECIMAL, nullptr, 1) >= 100 || current.wGetType() != KSTYPE_DECIMAL) return FALSE;
  IVMDecimal* decimal = CAny_KSDECIMAL::pDecimal(&current.m_clIntern);
  if (decimal == nullptr) return FALSE;
  *precision = decimal->nGetPrecision();
  *scale = decimal->nGetScale();
  return TRUE;
}

// ---- Text form ----

void CGVVariant::GetString(CXYString<wchar_t>* out, const wchar_t* text, int flag) {
  CAny current;
  vbGetValue(&current);
  nGetString(out, current, text, flag);
}

void CGVVariant::GetString(CTString* out, const wchar_t* text, int flag) {
  // The text is built in a CXYString, the kind the other overload fills, and then copied into the
  // caller's string.
  CXYString<wchar_t> dump;
  GetString(&dump, text, flag);
  out->Set(dump.pszGet());
}
