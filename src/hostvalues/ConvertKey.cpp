#include "hostvalues/ConvertKey.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>

#include "hostvalues/Any.h"
#include "hostvalues/AnyObjects.h"
#include "hostvalues/ZBConvertKey.h"
#include "runtime/xmalloc.h"

namespace {

bool bKeysAsEmptyText(const CAny* value) {
  return value == nullptr || value->bIsNull() || value->nGetTypeCode() == KSTYPE_VIDE;
}

// The hook the driver set (g_SetCollationHost).
std::atomic<CConvertKey::PFNCollationHost> g_collationHost{nullptr};

// The host's database-engine interface of the current driver, whose
// collation maps the texts of Unicode keys; null without a driver or before
// the host gave one, and the keys then hold code points.
IZBForGV* pCurrentCollationHost() {
  const CConvertKey::PFNCollationHost source = g_collationHost.load();
  return source != nullptr ? source() : nullptr;
}

// The value that the key is built from: a copy of the caller's, NULL and
// no type made an empty wide text, cast to the host type.
void PrepareCopy(const CAny* value, unsigned short hostType, CAny* copy) {
  if (bKeysAsEmptyText(value)) {
    copy->__SetType(KSTYPE_PSTRW, 0);
  } else {
    *copy = *value;
  }
  // A value the host cannot cast keys as the type's initial value: the
  // sizes below then hold for what the copy holds. A fresh value: the
  // initial value of a date text fills only part of the value area, and the
  // rest must not keep the bytes of what the copy held before.
  if (copy->__nCastTo(hostType, nullptr, 1) >= 100) {
    CAny initial;
    initial.__SetType(hostType, 0);
    copy->swap(initial);
  }
}

// The source bytes of the copy. A decimal gives the byte form that its
// object prepares; every other type its data and its useful size, with the
// terminator of a text and one byte for a boolean.
void GetSource(CAny* copy, unsigned short hostType, int integerDigits, int decimalDigits, const BYTE** source,
               size_t* size) {
  *source = nullptr;
  *size = 0;
  CAny_Intern* intern = copy->pclGetIntern();
  if (hostType == KSTYPE_DECIMAL) {
    IVMDecimal* decimal = copy->nGetTypeCode() == KSTYPE_DECIMAL && !copy->bIsNull()
                              ? CAny_KSDECIMAL::pDecimal(intern)
                              : nullptr;
    if (decimal == nullptr) return;
    decimal->PrepareFormeOctets(integerDigits + decimalDigits, decimalDigits);
    *source = decimal->pbyGetFormeOctets();
    *size = static_cast<size_t>(std::max(decimal->nGetTailleFormeOctets(), 0));
    return;
  }
  const void* data = nullptr;
  if (intern->nGetDataAdr(&data) != ANY_OK || data == nullptr) return;
  if (intern->nGetUtilDataSize(size) != ANY_OK) {
    *size = 0;
    return;
  }
  *source = static_cast<const BYTE*>(data);
  switch (hostType) {
    case KSTYPE_BOOL: *size = 1; break;
    case KSTYPE_DSTRW: case KSTYPE_PSTRW: *size += sizeof(wchar_t); break;
    case KSTYPE_PSTRA: case KSTYPE_DSTRA: *size += 1; break;
    default: break;
  }
}

}  // namespace

void CConvertKey::g_SetCollationHost(PFNCollationHost source) { g_collationHost.store(source); }

unsigned CConvertKey::nConvertKeyAndGetSize(const CAny* value, BYTE* key, unsigned keySize,
                                            unsigned short hostType, unsigned short options, int integerDigits,
                                            int decimalDigits) {
  if (key == nullptr || keySize == 0) return 0;
  return _nConvertKeyAndGetSize(value, &key, keySize, hostType, options, integerDigits, decimalDigits);
}

unsigned CConvertKey::nConvertKeyAndGetSize(const CAny* value, BYTE** key, unsigned short hostType,
                                            unsigned short options, int integerDigits, int decimalDigits) {
  if (key == nullptr) return 0;
  *key = nullptr;
  return _nConvertKeyAndGetSize(value, key, 0, hostType, options, integerDigits, decimalDigits);
}

unsigned CConvertKey::_nConvertKeyAndGetSize(const CAny* value, BYTE** key, unsigned keySize,
                                             unsigned short hostType, unsigned short options, int integerDigits,
                                             int decimalDigits) {
  if (hostType == 0) {
    hostType = bKeysAsEmptyText(value) ? static_cast<unsigned short>(KSTYPE_PSTRW) : value->nGetTypeCode();
  }
  CAny copy;
  PrepareCopy(value, hostType, &copy);
  const BYTE* source;
  size_t size;
  GetSource(&copy, hostType, integerDigits, decimalDigits, &source, &size);
  unsigned sourceSize = static_cast<unsigned>(std::min<size_t>(size, UINT_MAX));

  if (keySize == 0) {
    keySize = CZBConvertKey::nCalculateKeySize(hostType, sourceSize);
    if (keySize == 0) return 0;
    *key = static_cast<BYTE*>(XMALLOC_pNew_(keySize));
    if (*key == nullptr) return 0;
    std::memset(*key, 0, keySize);
  }
  bool wide = hostType == KSTYPE_DSTRW || hostType == KSTYPE_PSTRW;
  unsigned written = CZBConvertKey::__nConvertKey(*key, keySize, source, sourceSize,
                                                  CZBConvertKey::eGetKeyKind(hostType), options,
                                                  integerDigits + decimalDigits, decimalDigits, 0,
                                                  wide ? ZBKEY_EXTRA_WIDE : 0, pCurrentCollationHost());
  if (options & ZBKEY_DESCENDING) __InvertKey(*key, keySize);
  return written;
}

void CConvertKey::__InvertKey(BYTE* bytes, unsigned size) {
  unsigned i = 0;
  for (; size - i >= 4; i += 4) {
    uint32_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    word = ~word;
    std::memcpy(bytes + i, &word, sizeof word);
  }
  for (; i < size; ++i) bytes[i] = static_cast<BYTE>(~bytes[i]);
}
