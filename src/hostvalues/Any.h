// CAny: the host language's variant value, one value of any of the host's
// value types with its type code, its flags and the value itself.
//
// The host hands values to the library, the library builds values for the
// host and the host's own value functions read and write them directly, so
// the layout below is the host's and is checked at compile time:
//
//   offset 0   u32   zero word: 0 in a value built here, otherwise left alone
//   offset 4   ptr   the behaviour's table of operations (AnyIntern.h)
//   offset 12  u16   type word: low byte the type code, high byte the flags
//   offset 16  40 B  value area: the representation of the type
//
// The behaviour object (CAny_Intern) starts at offset 4 and spans the table
// pointer, the type word and the value area; changing the type exchanges its
// table in place (__SetType).
//
// Ownership: the value owns what its representation points to (dynamic
// strings and binary buffers one reference, decimal objects through the
// host's factory, host objects one reference, text pointers their text),
// except a buffer value (type 29), which borrows its memory. Text pointers
// returned by the getters stay valid until the value changes.
//
// Conversions go through the host's conversion function (VMBindings.h);
// while it is unbound they answer ANY_ERR_NOT_BOUND and change nothing.
//
// Concurrency: a value belongs to one thread at a time. Only the reference
// counts of the buffers and objects it points to are atomic.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostvalues/AnyIntern.h"
#include "hostvalues/AnyTypes.h"
#include "runtime/WinTypes.h"

struct STOCAW;
struct STManipAUB;
struct CMoney;
class CDateTime;
class CDureeBase;
template <typename T>
class CXYString;

class alignas(8) CAny {
 public:
  // A value of no type: zero word 0, base behaviour, type word 0.
  CAny();
  // A copy: the type code of `other`, then other's Duplique into this value.
  CAny(const CAny& other);
  CAny& operator=(const CAny& other);
  // Frees what the value owns (the behaviour's release).
  ~CAny();

  // ---- Type ----
  uint16_t wGetType() const { return m_clIntern.m_wType; }
  uint8_t nGetTypeCode() const { return static_cast<uint8_t>(m_clIntern.m_wType & KSTYPE_MASK_CODE); }
  bool bIsNull() const { return (m_clIntern.m_wType & KSTYPE_FLAG_NULL) != 0; }
  CAny_Intern* pclGetIntern() { return &m_clIntern; }
  const CAny_Intern* pclGetIntern() const { return &m_clIntern; }

  // Makes the value of `type`. A type word already equal to `type` (flags
  // included) changes nothing; otherwise the old representation is freed,
  // the low byte selects the behaviour, the type word becomes the type's
  // code without flags (0 for a type that has no behaviour) and, when `keep`
  // is 0, the type's initial value is written. With `keep` the value area
  // is left for the caller to fill.
  void __SetType(uint16_t type, int keep);
  // Exchanges behaviour, type word and value area with `other`; the zero
  // words stay. No reference count moves.
  void swap(CAny& other);

  // ---- Casts and text ----
  // Converts the value in place through the host. A value already of the
  // type's code is left as it is (a NULL value stays NULL). 100 or more: the
  // host's error, value unchanged. Otherwise the value is of `type` and
  // keeps its NULL and 0x400 flags. A null record: the current code page.
  int __nCastTo(uint16_t type, const STOCAW* codePage, unsigned option);
  // What `*this = source` followed by __nCastTo(type, codePage, option)
  // gives (the result, the value, its flags, the host's clean-up), without
  // the copy where a copy keeps the source's type word: the host converts
  // the source where it lies, and the source is left as it was.
  int __nCastFrom(const CAny& source, uint16_t type, const STOCAW* codePage, unsigned option);
  // Converts a wide text into the raw representation of `type` at
  // `destination`, which must hold a whole value area. The host's result.
  static int __s_nCastTo(void* destination, const wchar_t* text, uint16_t type, const STOCAW* codePage);
  // The value as a text pointer (into *text when text is not null),
  // converting the value in place to a dynamic string of that width when it
  // is not a text of it. 0, or the cast's result.
  int __nCastToString(const wchar_t** text, const STOCAW* codePage);
  int __nCastToString(const char** text, const STOCAW* codePage);
  // Makes the value an ANSI dynamic string (19) holding `length` characters
  // of `text` in the record's code page. The conversion's result; 100 or
  // more leaves the value unchanged, STRMEM_ERR_CONVERSION when a character
  // has no form in the code page (never replaced by another).
  int __nSetString(const wchar_t* text, int length, const STOCAW* codePage);
  // Gives the value as a dynamic string of the width: a dynamic string of
  // that width is shared, a text is copied, any other value converted
  // through the host. Below 100 on success; `out` is unchanged otherwise.
  int __nFillString(CXYString<wchar_t>* out, const STOCAW* codePage);
  int __nFillString(CXYString<char>* out, const STOCAW* codePage);
  // Replaces the value by the raw representation `raw` (a whole value area)
  // of `type` that the host produced; the value now owns what it points to.
  void __TransfertValeurInterne(uint16_t type, const void* raw);
  // Makes a dynamic-string value the only holder of its buffer. 0 or the
  // allocator's result.
  int nUnshare();
  // An 8-byte binary value becomes a duration (27) or a date-time (26)
  // with those bytes; 104 (value unchanged) for anything else.
  int nCastFrom_BIN_DUREE_To_DUREE();
  int nCastFrom_BIN_DATEHEURE_To_DATEHEURE();

  // ---- Getters ----
  // 0, or 105 when the type word (flags included) is not one the getter
  // takes. The integer getters write 0 first; the others leave the output
  // alone on 105.
  int nGetINT(int* out) const;                  // 1, 2, 3, 6, 7, 8
  int nGetINT_64(int64_t* out) const;           // 1, 2, 3, 4, 6, 7, 8, 9
  int nGetBitField_64(uint64_t* out) const;     // 2 .. 9, 14
  int nGetREAL(double* out) const;              // 11, 12
  int nGetManipAUB(STManipAUB* out) const;      // 16, 19, 28, 148, 149
  // The processing accessor of the object of a type-141 value; else null.
  void* piGetTraitement() const;

  // ---- Typed setters: the type, its value, both flags cleared ----
  void SetBOOL(int value);
  void SetUI1(uint8_t value);
  void SetUI2(uint16_t value);
  void SetUI4(uint32_t value);
  void SetUI8(uint64_t value);
  void SetI1(int8_t value);
  void SetI2(int16_t value);
  void SetI4(int32_t value);
  void SetI8(int64_t value);
  void SetCY(const CMoney& value);
  void SetR4(float value);
  void SetR8(double value);
  // Dates keep at most 8 characters, times at most 9.
  void SetDATE(const wchar_t* text);
  void SetDATEW(const wchar_t* text);
  void SetTIME(const wchar_t* text);
  void SetTIMEW(const wchar_t* text);
  void SetDATEA(const char* text);
  void SetTIMEA(const char* text);
  void SetDATETIME(const CDateTime* value);
  void SetDATETIME(const CDateTime& value) { SetDATETIME(&value); }
  void SetDUREE(const CDureeBase* value);
  // A new binary buffer holding a copy of the bytes.
  void SetBIN(const void* bytes, int size);
  // Bytes stored as the current type's value (two-argument SetValue).
  void SetValueByte(const void* data, intptr_t size);

  // ---- The host's layout ----
  uint32_t m_dwZero;
  CAny_Intern m_clIntern;

 private:
  template <class Behaviour>
  void _Install(uint16_t typeWord, int keep);
  // The typed setters' common steps.
  void _SetTyped(uint16_t type, const void* source);
  void _ClearFlags() { m_clIntern.m_wType &= static_cast<uint16_t>(~KSTYPE_FLAGS); }
  int _nCastFromBin(uint16_t type);
  // The host's conversion of source's value (this value itself, or another)
  // into this value as `type`, with the NULL and 0x400 flags of source's
  // type word; 100 or more: the host's error, this value unchanged.
  int _nConvertFrom(const CAny& source, uint16_t type, const STOCAW* codePage, unsigned option);
};

// The host's offsets of each build.
#if defined(_WIN32) && !defined(_WIN64)
constexpr size_t kAnyTypeOffset = 8;
constexpr size_t kAnyValueOffset = 10;
#elif defined(_WIN32)
constexpr size_t kAnyTypeOffset = 12;
constexpr size_t kAnyValueOffset = 14;
#else
constexpr size_t kAnyTypeOffset = 12;
constexpr size_t kAnyValueOffset = 16;
#endif
static_assert(sizeof(CAny) == 56);
static_assert(alignof(CAny) == 8);
static_assert(offsetof(CAny, m_dwZero) == 0);
static_assert(offsetof(CAny, m_clIntern) == 4);
static_assert(offsetof(CAny, m_clIntern) + offsetof(CAny_Intern, m_pVTable) == 4);
static_assert(offsetof(CAny, m_clIntern) + offsetof(CAny_Intern, m_wType) == kAnyTypeOffset);
static_assert(offsetof(CAny, m_clIntern) + offsetof(CAny_Intern, m_abyValue) == kAnyValueOffset);

// The scratch area of a conversion: one whole value.
constexpr size_t ANY_SCRATCH_SIZE = sizeof(CAny);
