/*
 * Stores, compares and replaces the memo values of one row in an array of counted pointers. Both
 * ways of filling a slot, copying and sharing, end in _bSetSlot, which grows the array and moves
 * the references, except that a copy onto an existing value changes that object in place. Reads
 * outside the array give null, which the comparisons treat like a NULL value.
 */
#include "model/GVRecordMemo.h"

#include <algorithm>
#include <cstring>

#include "hostvalues/AnyTypes.h"

namespace {

// Two memo values held as host values of one text or binary type with the
// same bytes: equal for the host's equality too, which only the values
// that differ need.
bool SameTextOrBinaryBytes(CGVConvertVariant* a, CGVConvertVariant* b) {
  if (a->eGetVarType() != GV_VARTYPE_ANY || b->eGetVarType() != GV_VARTYPE_ANY) return false;
  const unsigned short type = a->nGetKSType();
  if (type != b->nGetKSType()) return false;
  switch (type) {
    case KSTYPE_DSTRA:
    case KSTYPE_DSTRW:
    case KSTYPE_PSTRA:
    case KSTYPE_PSTRW:
    case KSTYPE_BIN:
    case KSTYPE_BUFFER:
    case KSTYPE_MEMOIMG: break;
    default: return false;
  }
  const size_t size = a->vnGetSize();
  if (size != b->vnGetSize()) return false;
  const void* mine = a->vpGetData();
  const void* theirs = b->vpGetData();
  // Without both addresses nothing is proved here, even at size 0, so the host's comparison
  // decides.
  if (mine == nullptr || theirs == nullptr) return false;
  return size == 0 || std::memcmp(mine, theirs, size) == 0;
}

}  // namespace

BOOL CGVRecordMemo::g_bEqualValues(CGVConvertVariant* a, CGVConvertVariant* b) {
  auto missing = [](CGVConvertVariant* v) { return v == nullptr || v->bIsNull() || v->nGetKSType() == 0; };
  if (missing(a) || missing(b)) return missing(a) && missing(b) ? TRUE : FALSE;
  if (a == b || SameTextOrBinaryBytes(a, b)) return TRUE;
  return a->bEqualsGVVariant(b);
}

CGVRecordMemo::~CGVRecordMemo() { m_tabValues.SupprimeTout(); }

CGVConvertVariant* CGVRecordMemo::pclGetValueNoRef(int n) const {
  if (n < 0 || n >= m_tabValues.nGetNbElement()) return nullptr;
  return m_tabValues.tGetAt(n);
}

BOOL CGVRecordMemo::g_bEqualsGVRecordMemo(const CGVRecordMemo* a, const CGVRecordMemo* b) {
  if (a == b) return TRUE;
  // With 2 slots against 3, index 2 reads as null on the shorter side, so the sets match only if
  // the longer one's third value is missing or NULL.
  int count = std::max(a != nullptr ? a->nGetCount() : 0, b != nullptr ? b->nGetCount() : 0);
  for (int i = 0; i < count; ++i) {
    CGVConvertVariant* left = a != nullptr ? a->pclGetValueNoRef(i) : nullptr;
    CGVConvertVariant* right = b != nullptr ? b->pclGetValueNoRef(i) : nullptr;
    if (!g_bEqualValues(left, right)) return FALSE;
  }
  return TRUE;
}

BOOL CGVRecordMemo::_bSetSlot(int n, CGVConvertVariant* value) {
  if (n < 0) return FALSE;
  CGVConvertVariant* empty = nullptr;
  // With 2 slots and n = 4, three empty ones are added. Those added before a failure stay.
  while (m_tabValues.nGetNbElement() <= n) {
    if (!m_tabValues.Ajoute(&empty)) return FALSE;
  }
  CGVConvertVariant* previous = m_tabValues.tGetAt(n);
  // Counted before the previous value is released, so that setting a slot to the value it already
  // holds cannot destroy it.
  CRefArray<CGVConvertVariant>::_AddRef(value);
  m_tabValues.SetAt(&value, n);
  CRefArray<CGVConvertVariant>::_Release(previous);
  return TRUE;
}

BOOL CGVRecordMemo::bCopyMemoValue(int n, const CGVConvertVariant* value) {
  // Null for an empty slot and for an index out of range alike; _bSetSlot later refuses a negative
  // one.
  CGVConvertVariant* current = pclGetValueNoRef(n);
  if (current != nullptr) {
    if (value == nullptr) {
      current->SetNull();
      return TRUE;
    }
    return current->bCopyVariant(value);
  }
  CGVConvertVariant* copy = nullptr;
  if (value != nullptr) copy = const_cast<CGVConvertVariant*>(value)->pclGetCloneVariant();
  if (!_bSetSlot(n, copy)) {
    // The array could not grow: the clone goes back.
    if (copy != nullptr) {
      copy->AddRef();
      copy->nRelease();
    }
    return FALSE;
  }
  return value == nullptr || copy != nullptr;
}

BOOL CGVRecordMemo::bShareMemoValue(int n, CGVConvertVariant* value) { return _bSetSlot(n, value); }
