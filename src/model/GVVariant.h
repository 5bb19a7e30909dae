// CGVVariant: the driver's counted holder of one host value (CAny).
//
// Everywhere a value travels inside the driver (parameters, result columns,
// record columns, memo values) it is held by one of these, or by the
// conversion variant that derives from it (GVCnvVariant.h). The holder adds
// typed setters, comparison and equality under the NULL rules, a 32-bit
// checksum, the tests that decide whether a value may stand for NULL in the
// host record, the digits of a decimal, its text form, and the loading of a
// whole file into a value (a memo attached from a file) or the storing of a
// value into a file.
//
// The six virtual operations after CInterf's are the ones a conversion
// variant overrides; the non-virtual operations call them, so they see a
// conversion variant's current value too.
//
// Ownership: counted by CInterf; the held value is owned.
// Concurrency: none; callers hold the process-wide lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/Interf.h"
#include "hostvalues/Any.h"
#include "runtime/WinTypes.h"

struct CMoney;
class CGVConnectionDescription;
class CGVError;
class CTString;
template <typename T>
class CXYString;

class CGVVariant : public CInterf {
 public:
  CGVVariant() = default;
  ~CGVVariant() override = default;

  // ---- Overridable (in this slot order) ----
  // Converts the held value in place to `type`; 1 when the host's result is
  // below 100.
  virtual BOOL vbChangeKSType(unsigned short type, int flag);
  // Copies the current value into `target` (nothing when it is the held
  // value); 1.
  virtual BOOL vbGetValue(CAny* target);
  // 1 when the value has no type.
  virtual BOOL vbIsEmpty();
  // The current value's data and its size.
  virtual const void* vpGetData();
  virtual size_t vnGetSize();
  // The connection the value belongs to; none for a plain holder.
  virtual CGVConnectionDescription* pclGetCnx() { return nullptr; }

  // ---- Values: the argument's host type, the value, both flags cleared ----
  BOOL bSetValue(bool value);
  BOOL bSetValue(uint8_t value);
  BOOL bSetValue(uint16_t value);
  BOOL bSetValue(uint32_t value);
  BOOL bSetValue(uint64_t value);
  BOOL bSetValue(int8_t value);
  BOOL bSetValue(int16_t value);
  BOOL bSetValue(int32_t value);
  BOOL bSetValue(int64_t value);
  BOOL bSetValue(float value);
  BOOL bSetValue(double value);
  BOOL bSetValue(const CMoney& value);
  // `n` raw bytes as the value of its current type.
  BOOL bSetValue(const unsigned char* bytes, unsigned long n);
  // A copy of `value` (nothing when it is the held value).
  BOOL bSetValue(const CAny* value);
  // With no other variant the value keeps its type, loses its content and
  // becomes NULL; otherwise a copy of the other's value.
  BOOL bCopyVariant(const CGVVariant* other);
  BOOL bGetValue(CAny* target) { return vbGetValue(target); }
  BOOL bGetValue(const CAny** out) {
    *out = &m_clValue;
    return TRUE;
  }
  BOOL bGetValue(CAny** out) {
    *out = &m_clValue;
    return TRUE;
  }
  CAny* pclGetValue() { return &m_clValue; }
  const CAny* pclGetValue() const { return &m_clValue; }
  // A new value from the driver's factory holding a copy of this one; null
  // when the factory gives none.
  CGVVariant* pclGetCloneVariant();
  // vbChangeKSType to the host type of an item type.
  BOOL bChangeItemType(int itemType, int flag);
  // The item type of the held host type.
  int eGVGetItemTypeValue() const;

  // Null for a value without a type, else its data address.
  const void* pGetData() const;
  // The data size and the useful data size (texts without terminator).
  size_t nGetSize() const;
  size_t nGetUtilDataSize() const;

  // ---- Comparison ----
  // Three-way. Values that are byte-for-byte equal compare 0. Texts and
  // binaries of the same type and size are ordered by their unsigned bytes;
  // every other pair (numbers, dates, differing types or sizes) is ordered
  // by value through the host's comparison, 0 when the host cannot compare
  // (a NULL operand).
  int nCmp(const CAny* other);
  int nCmp(const CGVVariant* other);
  // Both NULL or without type: equal; else the host's equality.
  BOOL bEqualsGVVariant(const CAny* other);
  BOOL bEqualsGVVariant(const CGVVariant* other);
  // Sum of the data as native 32-bit words, then the 1 to 3 bytes left.
  uint32_t nChecksum32();

  // ---- Tests used to decide whether a value may stand for NULL ----
  BOOL bIsEmptyString();
  // The same with the date and time texts (24, 25, 128, 129) counted as
  // texts.
  BOOL bIsEmptyStringEx();
  // NULL, without type, or a number (types up to 14) whose value is 0.
  BOOL bIsNumeric0();
  BOOL bCouldBeNullOnZB() { return bIsEmptyStringEx() || bIsNumeric0(); }
  // Precision and scale of a decimal value, or of the value converted to a
  // decimal; both 0 and false when there is none.
  BOOL bGetDecimalInfo(int* precision, int* scale);

  // ---- Text form (the host's dump of the value) ----
  void GetString(CXYString<wchar_t>* out, const wchar_t* text, int flag);
  void GetString(CTString* out, const wchar_t* text, int flag);

  // ---- Memo files ----
  // Loads the whole file at `path` into `value`: a binary (28) when
  // `binary`, else the bytes as an ANSI text (19). 0 with the error
  // reported on `error` (user error 15 when it cannot be opened, 38 when it
  // cannot be read, out of memory); the value is then unchanged.
  static BOOL gbLoadFile(CAny* value, const wchar_t* path, CGVError* error, int binary);
  BOOL bLoadFile(const wchar_t* path, CGVError* error, int binary) {
    return gbLoadFile(&m_clValue, path, error, binary);
  }
  // Writes the value's data into the file at `path`, created or truncated.
  // 0 with the error reported (user error 15 when it cannot be opened, 39
  // when it cannot be written); the file then holds what was written.
  static BOOL gbStoreFile(const CAny* value, const wchar_t* path, CGVError* error);
  BOOL bStoreFile(const wchar_t* path, CGVError* error) { return gbStoreFile(&m_clValue, path, error); }

 protected:
  // Clears the NULL and 0x400 flags of the held value.
  void _ClearFlags() { m_clValue.m_clIntern.m_wType &= static_cast<uint16_t>(~KSTYPE_FLAGS); }
  CAny m_clValue;
};
