// The identity of a row for the caches.
//
// A record-values identifier (kind 1) is the row's own record bytes: it
// refers to them (address and length, with the row's memo set) and copies
// nothing, so it is valid only while those bytes live. Two identifiers are
// the same row when their bytes are equal. A row-id identifier (kind 3)
// holds a server row id value; MariaDB never makes one, the class completes
// the family. Identifiers carry an atomic count (COVUnknown): the record
// cache shares them between its rows and the data access's record values.
//
// Serialised forms (native byte order), used by the record cache as hash
// table keys: kind 1 is the 32-bit hash, then the length, the bytes' address
// and the memo set's address as machine words; kind 3 is the 32-bit hash,
// the 32-bit length n and the n bytes of the value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/OVUnknown.h"
#include "runtime/WinTypes.h"

template <typename T>
class CXYString;
class CHashTableBounce;
class CGVConvertVariant;
class CGVRecordMemo;
class CGVRecordValue;

enum eGVRECORDIDTYPE : int {
  GV_RECORDID_RECORDVALUES = 1,
  GV_RECORDID_ROWID = 3,
};

class CGVRecordId : public COVUnknown {
 public:
  virtual eGVRECORDIDTYPE eGetRecordIdType() = 0;
  // A new identifier of this kind for the given value (null when it cannot
  // be made).
  virtual CGVRecordId* pclGetClone(const CGVRecordValue* value) = 0;
  virtual BOOL bEqualRecordId(CGVRecordId* other) = 0;
  virtual BOOL bCopy(const CGVRecordValue* value, CGVRecordId* other) = 0;
  virtual unsigned long nGetSerializedSize() = 0;
  // REQUIRES: `size` >= nGetSerializedSize(); nothing is written otherwise.
  virtual void Serialize(unsigned char* out, unsigned long size) = 0;
  virtual void DeSerialize(const unsigned char* in, unsigned long size) = 0;
  virtual DWORD dwGetHashVal() = 0;
  virtual void RecordIdToString(CXYString<wchar_t>* text, const wchar_t* prefix, int flag) = 0;
  virtual void SetHashTableFct_SerializedObject(CHashTableBounce* table) = 0;

  // The hash of a serialised identifier: its first 32-bit word.
  static DWORD g_dwPtrHashVal(const void* serialized);
};

class CGVRecordId_RecordValues final : public CGVRecordId {
 public:
  explicit CGVRecordId_RecordValues(const CGVRecordValue* value);
  CGVRecordId_RecordValues(const unsigned char* bytes, unsigned long length, const CGVRecordMemo* memos)
      : m_pbyRecord(bytes), m_nLength(length), m_pclMemos(memos) {}

  eGVRECORDIDTYPE eGetRecordIdType() override { return GV_RECORDID_RECORDVALUES; }
  CGVRecordId* pclGetClone(const CGVRecordValue* value) override;
  BOOL bEqualRecordId(CGVRecordId* other) override;
  BOOL bCopy(const CGVRecordValue* value, CGVRecordId* other) override;
  unsigned long nGetSerializedSize() override { return kSerializedSize; }
  void Serialize(unsigned char* out, unsigned long size) override;
  void DeSerialize(const unsigned char* in, unsigned long size) override;
  DWORD dwGetHashVal() override { return g_dwHash(m_pbyRecord, m_nLength); }
  void RecordIdToString(CXYString<wchar_t>* text, const wchar_t* prefix, int flag) override;
  void SetHashTableFct_SerializedObject(CHashTableBounce* table) override;

  // Compares the bytes two serialised identifiers point at: over the
  // shorter length, then the lengths (0 only when both are equal).
  static int g_nCompare_CGVRecordId_RecordValues(const void* a, const void* b);
  // The sum of the bytes read as little-endian 32-bit words, then the bytes
  // left over.
  static DWORD g_dwHash(const unsigned char* bytes, size_t length);

  const unsigned char* pbyGetRecord() const { return m_pbyRecord; }
  unsigned long nGetLength() const { return m_nLength; }
  const CGVRecordMemo* pclGetMemos() const { return m_pclMemos; }

  static constexpr unsigned long kSerializedSize = 4 + 3 * sizeof(void*);

 private:
  void _Refer(const CGVRecordValue* value);

  const unsigned char* m_pbyRecord = nullptr;
  unsigned long m_nLength = 0;
  const CGVRecordMemo* m_pclMemos = nullptr;
};

class CGVRecordId_RowId final : public CGVRecordId {
 public:
  // Holds the value with one internal reference.
  explicit CGVRecordId_RowId(CGVConvertVariant* value);
  ~CGVRecordId_RowId() override;

  eGVRECORDIDTYPE eGetRecordIdType() override { return GV_RECORDID_ROWID; }
  CGVRecordId* pclGetClone(const CGVRecordValue* value) override;
  BOOL bEqualRecordId(CGVRecordId* other) override;
  BOOL bCopy(const CGVRecordValue* value, CGVRecordId* other) override;
  unsigned long nGetSerializedSize() override;
  void Serialize(unsigned char* out, unsigned long size) override;
  void DeSerialize(const unsigned char* in, unsigned long size) override;
  DWORD dwGetHashVal() override;
  void RecordIdToString(CXYString<wchar_t>* text, const wchar_t* prefix, int flag) override;
  void SetHashTableFct_SerializedObject(CHashTableBounce* table) override;

  static int g_nCompare_CGVRecordId_RowId(const void* a, const void* b);
  CGVConvertVariant* pclGetValueNoRef() const { return m_pclValue; }

 private:
  CGVConvertVariant* m_pclValue;
};

// How the record cache stores identifiers: their serialised form.
template <class T>
struct CTSimpleTableHooks;

// (The identifier's operations do not change it; they are not const only
// because the family's interface is not.)
template <>
struct CTSimpleTableHooks<CGVRecordId> {
  static unsigned long nGetElementSize(const CGVRecordId& id) {
    return const_cast<CGVRecordId&>(id).nGetSerializedSize();
  }
  static void Serialize(const CGVRecordId& id, void* element) {
    auto& self = const_cast<CGVRecordId&>(id);
    self.Serialize(static_cast<unsigned char*>(element), self.nGetSerializedSize());
  }
  // An identifier of the stored form's kind takes it back.
  static BOOL bRebuild(CGVRecordId& id, const void* element, size_t length) {
    id.DeSerialize(static_cast<const unsigned char*>(element), static_cast<unsigned long>(length));
    return TRUE;
  }
};
