// The behaviours of the values that point elsewhere: binary buffers, borrowed
// memory, the host's decimal numbers and the host's objects.
#pragma once

#include <ov/HostValues.h>

#include <cstdint>

#include "hostvalues/AnyIntern.h"

class CKSBIN;
class COVUnknown;

// Binary (28): a dynamic binary buffer with one reference. Copies share it.
class CAny_KSBIN : public CAny_KSPointeur {
 public:
  static constexpr uint16_t kType = KSTYPE_BIN;

  static void s_Init(CAny_Intern* self);
  static void s_Destructeur(CAny_Intern* self) { s_Libere(self); }
  static void s_Libere(CAny_Intern* self);
  static void s_Duplique(const CAny_Intern* self, CAny* target);
  // The buffer at the destination shares this value's buffer.
  static int s_nFillBuffer(const CAny_Intern* self, void* destination);
  static int s_nGetDataSize(const CAny_Intern* self, size_t* size);
  static int s_nGetDataAdr(const CAny_Intern* self, const void** address);  // null when empty
  static int s_nFillDataBuffer(const CAny_Intern* self, void* destination);
  static int s_nGetUtilDataSize(const CAny_Intern* self, size_t* size) { return s_nGetDataSize(self, size); }
  static int s_nFillUtilDataBuffer(const CAny_Intern* self, void* destination) {
    return s_nFillDataBuffer(self, destination);
  }
  // Shares the binary buffer at `source`.
  static void s_SetValue(CAny_Intern* self, const void* source);
  // A copy of `length` bytes; no bytes empty the buffer.
  static void s_SetValueN(CAny_Intern* self, const void* source, intptr_t length);
  // A text's bytes, without its terminator.
  static void s_SetValueFromANSI(CAny_Intern* self, const char* text);
  static void s_SetValueFromUNICODE(CAny_Intern* self, const wchar_t* text);

  static CKSBIN* pBin(CAny_Intern* self) { return self->pObject<CKSBIN>(); }
  static const CKSBIN* pBin(const CAny_Intern* self) { return self->pObject<CKSBIN>(); }
};

// Buffer (29): a borrowed pointer and a 64-bit length; nothing is copied or
// freed.
class CAny_KSBUFFER : public CAny_KSPointeur {
 public:
  static constexpr uint16_t kType = KSTYPE_BUFFER;

  static void s_Init(CAny_Intern* self);
  static void s_Duplique(const CAny_Intern* self, CAny* target);
  static int s_nFillBuffer(const CAny_Intern* self, void* destination);  // the pointer
  static int s_nGetDataSize(const CAny_Intern* self, size_t* size);
  static int s_nGetDataAdr(const CAny_Intern* self, const void** address);
  static int s_nFillDataBuffer(const CAny_Intern* self, void* destination);
  // The pointer, with length 0.
  static void s_SetValue(CAny_Intern* self, const void* source);
  static void s_SetValueN(CAny_Intern* self, const void* source, intptr_t length);

  static void* pPointer(const CAny_Intern* self) { return self->tGet<void*>(); }
  static uint64_t nLength(const CAny_Intern* self) { return self->tGet<uint64_t>(sizeof(void*)); }
};

// Decimal (13): a decimal object of the host's value factory, owned by the
// value. Without a bound factory the value holds none and offers nothing.
class CAny_KSDECIMAL : public CAny_KSPointeur {
 public:
  static constexpr uint16_t kType = KSTYPE_DECIMAL;
  static constexpr size_t kPackedSize = 18;

  // A new object from the factory (may throw: the host's).
  static void s_Init(CAny_Intern* self);
  static void s_Destructeur(CAny_Intern* self) { s_Libere(self); }
  // The object goes back to the factory; the base behaviour is installed
  // even when that throws.
  static void s_Libere(CAny_Intern* self);
  // The target gets a new object assigned from this one.
  static void s_Duplique(const CAny_Intern* self, CAny* target);
  static int s_nFillBuffer(const CAny_Intern* self, void* destination);  // the object pointer
  static int s_nGetDataSize(const CAny_Intern* self, size_t* size);     // the packed form
  static int s_nGetDataAdr(const CAny_Intern*, const void** address);    // 105: none
  static int s_nFillDataBuffer(const CAny_Intern* self, void* destination);
  static int s_nGetUtilDataSize(const CAny_Intern* self, size_t* size) { return s_nGetDataSize(self, size); }
  static int s_nFillUtilDataBuffer(const CAny_Intern* self, void* destination) {
    return s_nFillDataBuffer(self, destination);
  }
  // Assigns from the decimal object `source`.
  static void s_SetValue(CAny_Intern* self, const void* source);
  // Sets from `length` bytes of a packed form.
  static void s_SetValueN(CAny_Intern* self, const void* source, intptr_t length);
  static BOOL s_bIsPositive(const CAny_Intern* self);

  static IVMDecimal* pDecimal(const CAny_Intern* self) { return self->tGet<IVMDecimal*>(); }
};

// Host objects: the value holds one reference. `Object` names the calling
// form of the reference operations; `kFlags` whether copies carry the NULL
// and 0x400 flags.
template <class Object, uint16_t kCode, bool kFlags>
class CAny_KSObjetTenu : public CAny_KSPointeur {
 public:
  static constexpr uint16_t kType = kCode;

  static void s_Init(CAny_Intern* self) { SetHeld(self, nullptr); }
  static void s_Destructeur(CAny_Intern* self) { s_Libere(self); }
  // The reference is given back after the base behaviour is installed.
  static void s_Libere(CAny_Intern* self);
  static void s_Duplique(const CAny_Intern* self, CAny* target) {
    self->DupliqueVers(target, kCode, pHeld(self), kFlags);
  }
  static int s_nGetDataSize(const CAny_Intern*, size_t* size) { return CAny_KSPointeur::s_nGetSize(nullptr, size); }
  static int s_nGetDataAdr(const CAny_Intern* self, const void** address);
  static int s_nFillBuffer(const CAny_Intern* self, void* destination);
  static int s_nFillDataBuffer(const CAny_Intern* self, void* destination) {
    return s_nFillBuffer(self, destination);
  }
  // Holds `source` (one reference taken) in place of the old object, whose
  // reference is given back.
  static void s_SetValue(CAny_Intern* self, const void* source);

  static Object* pHeld(const CAny_Intern* self) { return self->tGet<Object*>(); }
  static void SetHeld(CAny_Intern* self, Object* object) { self->Put<Object*>(object); }
};

class CAny_KSMEMOIMG : public CAny_KSObjetTenu<COVUnknown, KSTYPE_MEMOIMG, true> {};
class CAny_KSCONVOYEUR : public CAny_KSObjetTenu<COVUnknown, KSTYPE_CONVOYEUR, true> {};
class CAny_KSPOLICE : public CAny_KSObjetTenu<COVUnknown, KSTYPE_POLICE, true> {};
class CAny_KSTABVALANY : public CAny_KSObjetTenu<IKSTabValAny, KSTYPE_TABVALANY, false> {};
class CAny_KSDINO : public CAny_KSObjetTenu<IKSObjet, KSTYPE_DINO, false> {};
// 108 and 135, 136, 141, 142, 143: copies keep the source's own code.
class CAny_KSOBJET_BASE : public CAny_KSObjetTenu<IKSObjet, KSTYPE_OBJET, false> {
 public:
  static void s_Duplique(const CAny_Intern* self, CAny* target) {
    self->DupliqueVers(target, static_cast<uint16_t>(self->m_wType & KSTYPE_MASK_CODE), pHeld(self), false);
  }
};
