/*
 * Gives a cached row an identity that can be compared, hashed, copied, printed and flattened into
 * a hash table key. Both kinds write their hash as the first word of the key, so one hash function
 * serves either, while each kind has its own comparison for the layout that follows. A table is
 * first given this pair of functions, then looks up keys made by Serialize, and DeSerialize loads
 * such a key back into an existing identifier. One kind borrows the record's bytes and memo set,
 * the other shares a counted variant.
 */
#include "model/GVRecordId.h"

#include <cstring>
#include <new>

#include "model/GVCnvVariant.h"
#include "model/GVRecordMemo.h"
#include "model/GVRecordValue.h"
#include "runtime/HashTableBounce.h"
#include "runtime/XYString.h"

namespace {

// The fields of a serialised record-values identifier.
struct STRecordValuesKey {
  uint32_t hash;
  size_t length;
  const unsigned char* bytes;
  const CGVRecordMemo* memos;
};

// The fields are packed with no padding: with 8-byte words they start at 0, 4, 12 and 20, 28 bytes
// in all. The words may thus be unaligned, which is why each is copied out with memcpy rather than
// read through a cast pointer.
STRecordValuesKey ReadKey(const unsigned char* in) {
  STRecordValuesKey key{};
  std::memcpy(&key.hash, in, 4);
  std::memcpy(&key.length, in + 4, sizeof(size_t));
  std::memcpy(&key.bytes, in + 4 + sizeof(size_t), sizeof(void*));
  std::memcpy(&key.memos, in + 4 + sizeof(size_t) + sizeof(void*), sizeof(void*));
  return key;
}

// A total order over byte strings, where a prefix sorts before the longer string: for lengths 2
// and 3 with the first two bytes equal, the result is -1. Equal addresses skip memcmp, since the
// common part is then the same memory.
int CompareBytes(const unsigned char* a, size_t lengthA, const unsigned char* b, size_t lengthB) {
  size_t common = lengthA < lengthB ? lengthA : lengthB;
  if (common > 0 && a != b) {
    int order = std::memcmp(a, b, common);
    if (order != 0) return order < 0 ? -1 : 1;
  }
  if (lengthA == lengthB) return 0;
  return lengthA < lengthB ? -1 : 1;
}

}  // namespace

DWORD CGVRecordId::g_dwPtrHashVal(const void* serialized) {
  uint32_t hash = 0;
  if (serialized != nullptr) std::memcpy(&hash, serialized, 4);
  return hash;
}

// ---- Record values ----

CGVRecordId_RecordValues::CGVRecordId_RecordValues(const CGVRecordValue* value) { _Refer(value); }

// A null value leaves an empty identifier: no bytes, length 0, no memos.
void CGVRecordId_RecordValues::_Refer(const CGVRecordValue* value) {
  m_pbyRecord = value != nullptr ? value->pbyGetRecordBytes() : nullptr;
  m_nLength = value != nullptr ? value->nGetRecordLength() : 0;
  m_pclMemos = value != nullptr ? value->pclGetTabMemoValue() : nullptr;
}

CGVRecordId* CGVRecordId_RecordValues::pclGetClone(const CGVRecordValue* value) {
  return new (std::nothrow) CGVRecordId_RecordValues(value);
}

// The kind is checked first because the cast below is unchecked. The memo sets take no part in
// equality.
BOOL CGVRecordId_RecordValues::bEqualRecordId(CGVRecordId* other) {
  if (other == nullptr || other->eGetRecordIdType() != GV_RECORDID_RECORDVALUES) return FALSE;
  auto* values = static_cast<CGVRecordId_RecordValues*>(other);
  if (values->m_nLength != m_nLength) return FALSE;
  return CompareBytes(m_pbyRecord, m_nLength, values->m_pbyRecord, values->m_nLength) == 0 ? TRUE : FALSE;
}

// Points at the record given and ignores the other identifier, the reverse of the row-id kind.
BOOL CGVRecordId_RecordValues::bCopy(const CGVRecordValue* value, CGVRecordId*) {
  _Refer(value);
  return TRUE;
}

void CGVRecordId_RecordValues::Serialize(unsigned char* out, unsigned long size) {
  if (out == nullptr || size < kSerializedSize) return;
  uint32_t hash = dwGetHashVal();
  // Widened to size_t because the key reserves a full machine word for the length, even where
  // unsigned long is narrower.
  size_t length = m_nLength;
  std::memcpy(out, &hash, 4);
  std::memcpy(out + 4, &length, sizeof(size_t));
  std::memcpy(out + 4 + sizeof(size_t), &m_pbyRecord, sizeof(void*));
  std::memcpy(out + 4 + sizeof(size_t) + sizeof(void*), &m_pclMemos, sizeof(void*));
}

// The stored hash is not kept, since dwGetHashVal computes it from the bytes when asked. A form
// that is null or too short leaves the identifier as it was.
void CGVRecordId_RecordValues::DeSerialize(const unsigned char* in, unsigned long size) {
  if (in == nullptr || size < kSerializedSize) return;
  STRecordValuesKey key = ReadKey(in);
  m_nLength = static_cast<unsigned long>(key.length);
  m_pbyRecord = key.bytes;
  m_pclMemos = key.memos;
}

// The sum wraps modulo 2^32, and different rows can share it: bytes 1 0 0 0 2 give 1 + 2 = 3, as
// do 3 0 0 0. A match on the hash therefore still needs the byte comparison.
DWORD CGVRecordId_RecordValues::g_dwHash(const unsigned char* bytes, size_t length) {
  uint32_t sum = 0;
  if (bytes == nullptr) return 0;
  size_t i = 0;
  for (; i + 4 <= length; i += 4) {
    sum += static_cast<uint32_t>(bytes[i]) | static_cast<uint32_t>(bytes[i + 1]) << 8 |
           static_cast<uint32_t>(bytes[i + 2]) << 16 | static_cast<uint32_t>(bytes[i + 3]) << 24;
  }
  for (; i < length; ++i) sum += bytes[i];
  return sum;
}

int CGVRecordId_RecordValues::g_nCompare_CGVRecordId_RecordValues(const void* a, const void* b) {
  STRecordValuesKey left = ReadKey(static_cast<const unsigned char*>(a));
  STRecordValuesKey right = ReadKey(static_cast<const unsigned char*>(b));
  return CompareBytes(left.bytes, left.length, right.bytes, right.length);
}

void CGVRecordId_RecordValues::RecordIdToString(CXYString<wchar_t>* text, const wchar_t* prefix, int) {
  // The longest text, with a 20-digit length, takes 42 characters and the terminator.
  wchar_t buffer[64];
  std::swprintf(buffer, 64, L"record values (%lu bytes)", m_nLength);
  text->Set(prefix != nullptr ? prefix : L"");
  text->nConcat(buffer);
}

// The comparison reads stored addresses, so such a table must hold keys of this kind alone.
void CGVRecordId_RecordValues::SetHashTableFct_SerializedObject(CHashTableBounce* table) {
  table->SetCmp(&g_nCompare_CGVRecordId_RecordValues);
  table->SetHashVal(&CGVRecordId::g_dwPtrHashVal);
}

// ---- Row ids ----

CGVRecordId_RowId::CGVRecordId_RowId(CGVConvertVariant* value) : m_pclValue(value) {
  if (m_pclValue != nullptr) m_pclValue->AddRef();
}

CGVRecordId_RowId::~CGVRecordId_RowId() {
  if (m_pclValue != nullptr) m_pclValue->nRelease();
}

// Duplicates the held variant, so the clone does not share it; the record value is not used.
// Without a variant to duplicate there is no clone.
CGVRecordId* CGVRecordId_RowId::pclGetClone(const CGVRecordValue*) {
  CGVConvertVariant* copy = m_pclValue != nullptr ? m_pclValue->pclGetCloneVariant() : nullptr;
  if (copy == nullptr) return nullptr;
  auto* clone = new (std::nothrow) CGVRecordId_RowId(copy);
  if (clone == nullptr) {
    // No identifier took the copy over, so one reference is taken and released to let the count
    // dispose of it.
    copy->AddRef();
    copy->nRelease();
  }
  return clone;
}

BOOL CGVRecordId_RowId::bEqualRecordId(CGVRecordId* other) {
  if (other == nullptr || other->eGetRecordIdType() != GV_RECORDID_ROWID) return FALSE;
  return CGVRecordMemo::g_bEqualValues(m_pclValue, static_cast<CGVRecordId_RowId*>(other)->m_pclValue);
}

// Copies from the other identifier into the variant already held, so an identifier without one
// refuses.
BOOL CGVRecordId_RowId::bCopy(const CGVRecordValue*, CGVRecordId* other) {
  if (m_pclValue == nullptr || other == nullptr || other->eGetRecordIdType() != GV_RECORDID_ROWID) return FALSE;
  CGVConvertVariant* theirs = static_cast<CGVRecordId_RowId*>(other)->m_pclValue;
  // The other has no variant, so the held one is set to null rather than keeping its old value.
  if (theirs == nullptr) {
    m_pclValue->SetNull();
    return TRUE;
  }
  return m_pclValue->bCopyVariant(theirs);
}

unsigned long CGVRecordId_RowId::nGetSerializedSize() {
  return 8 + (m_pclValue != nullptr ? static_cast<unsigned long>(m_pclValue->nGetSize()) : 0);
}

void CGVRecordId_RowId::Serialize(unsigned char* out, unsigned long size) {
  if (out == nullptr || size < nGetSerializedSize()) return;
  uint32_t hash = dwGetHashVal();
  uint32_t length = m_pclValue != nullptr ? static_cast<uint32_t>(m_pclValue->nGetSize()) : 0;
  std::memcpy(out, &hash, 4);
  std::memcpy(out + 4, &length, 4);
  if (length > 0) std::memcpy(out + 8, m_pclValue->pGetData(), length);
}

void CGVRecordId_RowId::DeSerialize(const unsigned char* in, unsigned long size) {
  // The minimum of 8 also keeps size - 8 below from wrapping around. With a size of 12, a stored
  // length of 4 is accepted and 5 is refused.
  if (in == nullptr || size < 8 || m_pclValue == nullptr) return;
  uint32_t length = 0;
  std::memcpy(&length, in + 4, 4);
  if (length > size - 8) return;   // never reads past what was given
  m_pclValue->bSetValue(in + 8, length);
}

DWORD CGVRecordId_RowId::dwGetHashVal() { return m_pclValue != nullptr ? m_pclValue->nChecksum32() : 0; }

// Orders by value bytes first, then by length, and leaves the hashes out. No sizes are passed in,
// so both keys must be complete forms as Serialize writes them.
int CGVRecordId_RowId::g_nCompare_CGVRecordId_RowId(const void* a, const void* b) {
  const auto* left = static_cast<const unsigned char*>(a);
  const auto* right = static_cast<const unsigned char*>(b);
  uint32_t lengthA = 0, lengthB = 0;
  std::memcpy(&lengthA, left + 4, 4);
  std::memcpy(&lengthB, right + 4, 4);
  return CompareBytes(left + 8, lengthA, right + 8, lengthB);
}

void CGVRecordId_RowId::RecordIdToString(CXYString<wchar_t>* text, const wchar_t* prefix, int flag) {
  if (m_pclValue == nullptr) {
    text->Set(prefix != nullptr ? prefix : L"");
    return;
  }
  m_pclValue->GetString(text, prefix, flag);
}

void CGVRecordId_RowId::SetHashTableFct_SerializedObject(CHashTableBounce* table) {
  table->SetCmp(&g_nCompare_CGVRecordId_RowId);
  table->SetHashVal(&CGVRecordId::g_dwPtrHashVal);
}
