// CAny_Intern: the behaviour object embedded in every host variant value
// (CAny), at offset 4 of the value.
//
// Its first field is the value's table of operations, which the host reads
// and calls directly, so the table is an explicit record of function
// pointers in the host's slot order, each taking the behaviour object as its
// first argument. Its other fields are the value's own: the type word and the
// value area. The behaviour object therefore has no state of its own, and a
// change of type exchanges the table in place.
//
// Each type has one behaviour class (AnyNumbers.h, AnyTexts.h, AnyObjects.h)
// that derives from CAny_Intern, through the templates of its family, without
// adding fields: it gives its slots as
// static functions named after them (s_nGetSize ...) and inherits the ones it
// does not redefine, and CAny_Intern::s_MakeVTable<Class>() lays them out.
//
// Ownership: the value owns what its representation points to; release (slot
// 2) frees it and leaves the base behaviour installed, so a released value
// is a valid value of no type until the next change of type.
//
// Results: 0 on success, ANY_ERR_NO_REPRESENTATION (102) or
// ANY_ERR_NOT_AVAILABLE (105) when the type offers nothing of the kind, with
// the output left at 0 or null. Sizes are in bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "hostvalues/AnyTypes.h"
#include "runtime/WinTypes.h"

class CAny;

// The host's layout: on Linux the type word is followed by two bytes that
// carry nothing; the Windows builds pack the value area right after the
// type word.
#ifdef _WIN32
#define OV_ANY_INTERN_ALIGN 2
#else
#define OV_ANY_INTERN_ALIGN 4
#endif
class __attribute__((packed, aligned(OV_ANY_INTERN_ALIGN))) CAny_Intern {
 public:
  // The table of operations, in the host's slot order.
  struct STVTable {
    void (*pfnDestructeur)(CAny_Intern*);
    void (*pfnLibere)(CAny_Intern*);  // the release that a change of type and ~CAny call
    void (*pfnDuplique)(const CAny_Intern*, CAny* target);
    int (*pfnGetSize)(const CAny_Intern*, size_t* size);
    int (*pfnGetAdr)(const CAny_Intern*, void** address);
    int (*pfnFillBuffer)(const CAny_Intern*, void* destination);
    int (*pfnGetDataSize)(const CAny_Intern*, size_t* size);
    int (*pfnGetDataAdr)(const CAny_Intern*, const void** address);
    int (*pfnFillDataBuffer)(const CAny_Intern*, void* destination);
    void (*pfnSetValue)(CAny_Intern*, const void* source);
    void (*pfnSetValueN)(CAny_Intern*, const void* source, intptr_t length);
    int (*pfnGetPCASTR)(const CAny_Intern*, const char** text);
    int (*pfnGetPCWSTR)(const CAny_Intern*, const wchar_t** text);
    int (*pfnGetSTRLEN)(const CAny_Intern*, size_t* length);
    BOOL (*pfnIsPositive)(const CAny_Intern*);
    int (*pfnGetUtilDataSize)(const CAny_Intern*, size_t* size);
    int (*pfnFillUtilDataBuffer)(const CAny_Intern*, void* destination);
    int (*pfnIncremente)(CAny_Intern*);
    int (*pfnDecremente)(CAny_Intern*);
    void (*pfnSetValueFromANSI)(CAny_Intern*, const char* text);
    void (*pfnSetValueFromANSIN)(CAny_Intern*, const char* text, intptr_t length);
    void (*pfnSetValueFromUNICODE)(CAny_Intern*, const wchar_t* text);
    void (*pfnSetValueFromUNICODEN)(CAny_Intern*, const wchar_t* text, intptr_t length);
    void (*pfnSetValueFromANSI_CP)(CAny_Intern*, UINT codePage, const char* text);
    void (*pfnSetValueFromANSI_CPN)(CAny_Intern*, UINT codePage, const char* text, intptr_t length);
    void (*pfnSetValueFromUNICODE_CP)(CAny_Intern*, UINT codePage, const wchar_t* text);
    void (*pfnSetValueFromUNICODE_CPN)(CAny_Intern*, UINT codePage, const wchar_t* text,
                                       intptr_t length);
    void (*pfnSetValueOption)(CAny_Intern*, const void* source, intptr_t length, unsigned option);
  };

  // Four zero bytes: the empty text, of either width, that the text
  // pointers give for no text.
  alignas(4) static const char ChaineVide[4];

  // ---- The operations, through the installed table ----
  void Destructeur() { m_pVTable->pfnDestructeur(this); }
  void Libere() { m_pVTable->pfnLibere(this); }
  // Copies the value into `target`: its type, its representation (shared,
  // copied or referenced as the type says) and the NULL and 0x400 flags.
  void Duplique(CAny* target) const { m_pVTable->pfnDuplique(this, target); }
  // The representation held in the value area.
  int nGetSize(size_t* size) const { return m_pVTable->pfnGetSize(this, size); }
  int nGetAdr(void** address) const { return m_pVTable->pfnGetAdr(this, address); }
  int nFillBuffer(void* destination) const { return m_pVTable->pfnFillBuffer(this, destination); }
  // What the value denotes; a text with its terminator.
  int nGetDataSize(size_t* size) const { return m_pVTable->pfnGetDataSize(this, size); }
  int nGetDataAdr(const void** address) const { return m_pVTable->pfnGetDataAdr(this, address); }
  int nFillDataBuffer(void* destination) const { return m_pVTable->pfnFillDataBuffer(this, destination); }
  // The same without the terminator.
  int nGetUtilDataSize(size_t* size) const { return m_pVTable->pfnGetUtilDataSize(this, size); }
  int nFillUtilDataBuffer(void* destination) const {
    return m_pVTable->pfnFillUtilDataBuffer(this, destination);
  }
  void SetValue(const void* source) { m_pVTable->pfnSetValue(this, source); }
  void SetValue(const void* source, intptr_t length) { m_pVTable->pfnSetValueN(this, source, length); }
  // Texts: valid until the value changes.
  int nGetPCASTR(const char** text) const { return m_pVTable->pfnGetPCASTR(this, text); }
  int nGetPCWSTR(const wchar_t** text) const { return m_pVTable->pfnGetPCWSTR(this, text); }
  int nGetSTRLEN(size_t* length) const { return m_pVTable->pfnGetSTRLEN(this, length); }
  BOOL bIsPositive() const { return m_pVTable->pfnIsPositive(this); }
  // By 1 in place; 1 when the result left the type's range (it wraps).
  int nIncremente() { return m_pVTable->pfnIncremente(this); }
  int nDecremente() { return m_pVTable->pfnDecremente(this); }
  void SetValueFromANSI(const char* text) { m_pVTable->pfnSetValueFromANSI(this, text); }
  void SetValueFromANSI(const char* text, intptr_t length) {
    m_pVTable->pfnSetValueFromANSIN(this, text, length);
  }
  void SetValueFromUNICODE(const wchar_t* text) { m_pVTable->pfnSetValueFromUNICODE(this, text); }
  void SetValueFromUNICODE(const wchar_t* text, intptr_t length) {
    m_pVTable->pfnSetValueFromUNICODEN(this, text, length);
  }
  void SetValueFromANSI_CP(UINT codePage, const char* text) {
    m_pVTable->pfnSetValueFromANSI_CP(this, codePage, text);
  }
  void SetValueFromANSI_CP(UINT codePage, const char* text, intptr_t length) {
    m_pVTable->pfnSetValueFromANSI_CPN(this, codePage, text, length);
  }
  void SetValueFromUNICODE_CP(UINT codePage, const wchar_t* text) {
    m_pVTable->pfnSetValueFromUNICODE_CP(this, codePage, text);
  }
  void SetValueFromUNICODE_CP(UINT codePage, const wchar_t* text, intptr_t length) {
    m_pVTable->pfnSetValueFromUNICODE_CPN(this, codePage, text, length);
  }
  void SetValueOption(const void* source, intptr_t length, unsigned option) {
    m_pVTable->pfnSetValueOption(this, source, length, option);
  }

  const STVTable* pGetVTable() const { return m_pVTable; }
  uint16_t wGetType() const { return m_wType; }

  // ---- The base behaviour: the value of no type ----
  static void s_Destructeur(CAny_Intern* self);
  static void s_Libere(CAny_Intern* self);
  static void s_Duplique(const CAny_Intern* self, CAny* target);
  static int s_nGetSize(const CAny_Intern*, size_t* size);
  static int s_nGetAdr(const CAny_Intern*, void** address);
  static int s_nFillBuffer(const CAny_Intern*, void*);
  static int s_nGetDataSize(const CAny_Intern*, size_t* size);
  static int s_nGetDataAdr(const CAny_Intern*, const void** address);
  static int s_nFillDataBuffer(const CAny_Intern*, void*);
  static void s_SetValue(CAny_Intern*, const void*) {}
  static void s_SetValueN(CAny_Intern* self, const void* source, intptr_t) { self->SetValue(source); }
  static int s_nGetPCASTR(const CAny_Intern*, const char** text);
  static int s_nGetPCWSTR(const CAny_Intern*, const wchar_t** text);
  static int s_nGetSTRLEN(const CAny_Intern*, size_t* length);
  static BOOL s_bIsPositive(const CAny_Intern*) { return TRUE; }
  static int s_nGetUtilDataSize(const CAny_Intern* self, size_t* size) { return self->nGetDataSize(size); }
  static int s_nFillUtilDataBuffer(const CAny_Intern* self, void* destination) {
    return self->nFillDataBuffer(destination);
  }
  static int s_nIncremente(CAny_Intern*) { return ANY_ERR_NOT_AVAILABLE; }
  static int s_nDecremente(CAny_Intern*) { return ANY_ERR_NOT_AVAILABLE; }
  static void s_SetValueFromANSI(CAny_Intern* self, const char* text) { self->SetValue(text); }
  static void s_SetValueFromANSIN(CAny_Intern* self, const char* text, intptr_t length) {
    self->SetValue(text, length);
  }
  static void s_SetValueFromUNICODE(CAny_Intern* self, const wchar_t* text) { self->SetValue(text); }
  static void s_SetValueFromUNICODEN(CAny_Intern* self, const wchar_t* text, intptr_t length) {
    self->SetValue(text, length);
  }
  static void s_SetValueFromANSI_CP(CAny_Intern* self, UINT, const char* text) {
    self->SetValueFromANSI(text);
  }
  static void s_SetValueFromANSI_CPN(CAny_Intern* self, UINT, const char* text, intptr_t length) {
    self->SetValueFromANSI(text, length);
  }
  static void s_SetValueFromUNICODE_CP(CAny_Intern* self, UINT, const wchar_t* text) {
    self->SetValueFromUNICODE(text);
  }
  static void s_SetValueFromUNICODE_CPN(CAny_Intern* self, UINT, const wchar_t* text, intptr_t length) {
    self->SetValueFromUNICODE(text, length);
  }
  static void s_SetValueOption(CAny_Intern* self, const void* source, intptr_t length, unsigned) {
    self->SetValue(source, length);
  }

  // The value of no type holds nothing to set up.
  static void s_Init(CAny_Intern*) {}

  template <class Behaviour>
  static constexpr STVTable s_MakeVTable() {
    return {&Behaviour::s_Destructeur,       &Behaviour::s_Libere,
            &Behaviour::s_Duplique,          &Behaviour::s_nGetSize,
            &Behaviour::s_nGetAdr,           &Behaviour::s_nFillBuffer,
            &Behaviour::s_nGetDataSize,      &Behaviour::s_nGetDataAdr,
            &Behaviour::s_nFillDataBuffer,   &Behaviour::s_SetValue,
            &Behaviour::s_SetValueN,         &Behaviour::s_nGetPCASTR,
            &Behaviour::s_nGetPCWSTR,        &Behaviour::s_nGetSTRLEN,
            &Behaviour::s_bIsPositive,       &Behaviour::s_nGetUtilDataSize,
            &Behaviour::s_nFillUtilDataBuffer, &Behaviour::s_nIncremente,
            &Behaviour::s_nDecremente,       &Behaviour::s_SetValueFromANSI,
            &Behaviour::s_SetValueFromANSIN, &Behaviour::s_SetValueFromUNICODE,
            &Behaviour::s_SetValueFromUNICODEN, &Behaviour::s_SetValueFromANSI_CP,
            &Behaviour::s_SetValueFromANSI_CPN, &Behaviour::s_SetValueFromUNICODE_CP,
            &Behaviour::s_SetValueFromUNICODE_CPN, &Behaviour::s_SetValueOption};
  }

  // ---- The fields: the table, then the value's own ----
  const STVTable* m_pVTable;
  uint16_t m_wType;
#ifndef _WIN32
  uint16_t m_wReserved;  // carries nothing
#endif
  BYTE m_abyValue[ANY_VALUE_SIZE];

  // ---- Helpers of the behaviour classes ----
  // The value area as raw bytes, and as a scalar read or written in place
  // (any alignment).
  BYTE* pbyValue() { return m_abyValue; }
  const BYTE* pbyValue() const { return m_abyValue; }
  template <typename T>
  T tGet(size_t offset = 0) const {
    static_assert(sizeof(T) <= ANY_VALUE_SIZE);
    T value;
    std::memcpy(&value, m_abyValue + offset, sizeof value);
    return value;
  }
  template <typename T>
  void Put(T value, size_t offset = 0) {
    static_assert(sizeof(T) <= ANY_VALUE_SIZE);
    std::memcpy(m_abyValue + offset, &value, sizeof value);
  }
  // The object that the behaviour keeps at the start of the value area (a
  // dynamic string or binary buffer). The value area of a CAny lies at
  // offset 16 of an 8-aligned value on Linux, so it holds any such object;
  // the Windows layouts put it at 14 (x64) or 10 (x86), where the x86
  // family reads and writes the object's fields unaligned.
  template <typename T>
  T* pObject() {
    return std::launder(reinterpret_cast<T*>(m_abyValue));
  }
  template <typename T>
  const T* pObject() const {
    return std::launder(reinterpret_cast<const T*>(m_abyValue));
  }
  void InstallBase();

  // The common end of a copy: the target's flags become the source's NULL
  // and 0x400 flags.
  void CopyFlagsTo(CAny* target) const;
  // The common copy: the target gets `type` and `SetValue(representation)`,
  // then the source's flags when `withFlags`.
  void DupliqueVers(CAny* target, uint16_t type, const void* representation, bool withFlags = true) const;
};

// The table of a behaviour class. A class with slots beyond the common ones
// specialises it.
template <class Behaviour>
struct AnyVTable {
  static constexpr CAny_Intern::STVTable kTable = CAny_Intern::s_MakeVTable<Behaviour>();
  static const CAny_Intern::STVTable* p() { return &kTable; }
};

// The families whose representation lies in the value area: its address is
// the value area's.
class CAny_KSZone : public CAny_Intern {
 public:
  static int s_nGetAdr(const CAny_Intern* self, void** address) {
    *address = const_cast<BYTE*>(self->pbyValue());
    return ANY_OK;
  }
};

// The families whose representation is one pointer (to a text, a buffer or
// an object) kept in the value area.
class CAny_KSPointeur : public CAny_KSZone {
 public:
  static int s_nGetSize(const CAny_Intern*, size_t* size) {
    *size = sizeof(void*);
    return ANY_OK;
  }
};

static_assert(sizeof(CAny_Intern) == sizeof(void*) + 2 + (OV_ANY_INTERN_ALIGN - 2) + ANY_VALUE_SIZE);
static_assert(alignof(CAny_Intern) == OV_ANY_INTERN_ALIGN);
static_assert(offsetof(CAny_Intern, m_pVTable) == 0);
static_assert(offsetof(CAny_Intern, m_wType) == sizeof(void*));
static_assert(offsetof(CAny_Intern, m_abyValue) == sizeof(void*) + OV_ANY_INTERN_ALIGN);
