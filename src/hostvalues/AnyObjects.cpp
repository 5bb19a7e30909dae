/*
 * Gives values that refer to something outside their own area their set, copy, read and release
 * steps. The four groups differ in ownership: a binary value holds a dynamic buffer object that
 * assignment shares, a borrowed buffer holds only an address and a length, a decimal owns an
 * object made by gpiVMFactory, and a host-object value holds one counted reference. For the owning
 * groups, s_Libere both drops what is held and installs the base behaviour.
 */
#include "hostvalues/AnyObjects.h"

#include <cstring>
#include <cwchar>

#include "hostvalues/Any.h"
#include "hostvalues/VMBindings.h"
#include "runtime/BaseStrMem.h"
#include "runtime/KSBIN.h"
#include "runtime/OVUnknown.h"

namespace {

// Writes a pointer into a destination of any alignment.
void WritePointer(void* destination, const void* pointer) {
  std::memcpy(destination, &pointer, sizeof pointer);
}

// The reference operations of each kind of host object.
void TakeReference(COVUnknown* object) { object->AddRef(); }
void GiveBack(COVUnknown* object) { object->dwRelease(); }
void TakeReference(IKSTabValAny* object) { object->AddRef(); }
void GiveBack(IKSTabValAny* object) { object->Release(); }
void TakeReference(IKSObjet* object) { object->AddRef(); }
void GiveBack(IKSObjet* object) { object->Release(); }

}  // namespace

// ---- Binary -----------------------------------------------------------------

void CAny_KSBIN::s_Init(CAny_Intern* self) { new (self->pbyValue()) CKSBIN(); }

void CAny_KSBIN::s_Libere(CAny_Intern* self) {
  // The destructor of the CKSBIN is not run here; ReleaseDynStr gives the buffer up before the
  // base behaviour takes over the area.
  pBin(self)->ReleaseDynStr();
  self->InstallBase();
}

void CAny_KSBIN::s_Duplique(const CAny_Intern* self, CAny* target) {
  self->DupliqueVers(target, KSTYPE_BIN, pBin(self));
}

int CAny_KSBIN::s_nFillBuffer(const CAny_Intern* self, void* destination) {
  CKSBIN* out = static_cast<CKSBIN*>(destination);
  // The destination must already hold a constructed CKSBIN; a value filling itself is left alone.
  if (out != pBin(self)) out->Assign(*pBin(self), -1);
  return ANY_OK;
}

int CAny_KSBIN::s_nGetDataSize(const CAny_Intern* self, size_t* size) {
  *size = static_cast<size_t>(pBin(self)->nGetLongueur());
  return ANY_OK;
}

int CAny_KSBIN::s_nGetDataAdr(const CAny_Intern* self, const void** address) {
  *address = pBin(self)->pbyGet();
  return ANY_OK;
}

int CAny_KSBIN::s_nFillDataBuffer(const CAny_Intern* self, void* destination) {
  const CKSBIN* bin = pBin(self);
  // An empty buffer has a null address, which memcpy must not get even for 0 bytes.
  if (bin->nGetLongueur() > 0) std::memcpy(destination, bin->pbyGet(), static_cast<size_t>(bin->nGetLongueur()));
  return ANY_OK;
}

void CAny_KSBIN::s_SetValue(CAny_Intern* self, const void* source) {
  CKSBIN* bin = pBin(self);
  if (source == nullptr) {
    bin->ReleaseDynStr();
  } else if (source != bin) {
    *bin = *static_cast<const CKSBIN*>(source);
  }
}

void CAny_KSBIN::s_SetValueN(CAny_Intern* self, const void* source, intptr_t length) {
  CKSBIN* bin = pBin(self);
  if (source == nullptr || length <= 0) {
    bin->ReleaseDynStr();
    return;
  }
  // Beyond the limit the old bytes stay, since the method returns before touching them; the test
  // also comes before the narrowing to int.
  if (length > STRMEM_MAX_REQUEST) return;
  bin->nAssign(source, static_cast<int>(length), 0);
}

void CAny_KSBIN::s_SetValueFromANSI(CAny_Intern* self, const char* text) {
  s_SetValueN(self, text, text != nullptr ? static_cast<intptr_t>(std::strlen(text)) : 0);
}

void CAny_KSBIN::s_SetValueFromUNICODE(CAny_Intern* self, const wchar_t* text) {
  // The length is in bytes: with a 2-byte wchar_t, "ab" stores 4 bytes.
  s_SetValueN(self, text, text != nullptr ? static_cast<intptr_t>(std::wcslen(text) * sizeof(wchar_t)) : 0);
}

// ---- Borrowed buffer ----------------------------------------------------

void CAny_KSBUFFER::s_Init(CAny_Intern* self) {
  self->Put<void*>(nullptr);
  self->Put<uint64_t>(0, sizeof(void*));
}

void CAny_KSBUFFER::s_Duplique(const CAny_Intern* self, CAny* target) {
  target->__SetType(KSTYPE_BUFFER, 0);
  // The length has to travel with the pointer, so the copy is made through the two-argument
  // SetValue; source and copy then point at the same memory.
  target->m_clIntern.SetValue(pPointer(self), static_cast<intptr_t>(nLength(self)));
  self->CopyFlagsTo(target);
}

int CAny_KSBUFFER::s_nFillBuffer(const CAny_Intern* self, void* destination) {
  WritePointer(destination, pPointer(self));
  return ANY_OK;
}

int CAny_KSBUFFER::s_nGetDataSize(const CAny_Intern* self, size_t* size) {
  *size = static_cast<size_t>(nLength(self));
  return ANY_OK;
}

int CAny_KSBUFFER::s_nGetDataAdr(const CAny_Intern* self, const void** address) {
  *address = pPointer(self);
  return ANY_OK;
}

int CAny_KSBUFFER::s_nFillDataBuffer(const CAny_Intern* self, void* destination) {
  if (pPointer(self) != nullptr && nLength(self) != 0) {
    std::memcpy(destination, pPointer(self), static_cast<size_t>(nLength(self)));
  }
  return ANY_OK;
}

void CAny_KSBUFFER::s_SetValue(CAny_Intern* self, const void* source) { s_SetValueN(self, source, 0); }

void CAny_KSBUFFER::s_SetValueN(CAny_Intern* self, const void* source, intptr_t length) {
  self->Put<const void*>(source);
  // The length sits right after the pointer, and a negative one is stored as 0, so
  // s_nFillDataBuffer then copies nothing.
  self->Put<uint64_t>(length > 0 ? static_cast<uint64_t>(length) : 0, sizeof(void*));
}

// ---- Decimal ------------------------------------------------------------

void CAny_KSDECIMAL::s_Init(CAny_Intern* self) {
  // The slot is null before the factory is called, so if creation throws, a later s_Libere finds
  // no object.
  self->Put<IVMDecimal*>(nullptr);
  if (gpiVMFactory != nullptr) self->Put<IVMDecimal*>(gpiVMFactory->piCreeDecimal(0));
}

void CAny_KSDECIMAL::s_Libere(CAny_Intern* self) {
  IVMDecimal* decimal = pDecimal(self);
  // Clearing the slot before the factory call means a second release finds nothing to give back.
  self->Put<IVMDecimal*>(nullptr);
  self->InstallBase();
  if (decimal != nullptr && gpiVMFactory != nullptr) gpiVMFactory->LibereDecimal(decimal);
}

void CAny_KSDECIMAL::s_Duplique(const CAny_Intern* self, CAny* target) {
  self->DupliqueVers(target, KSTYPE_DECIMAL, pDecimal(self));
}

int CAny_KSDECIMAL::s_nFillBuffer(const CAny_Intern* self, void* destination) {
  // The caller gets the object's address, not a copy; the value still owns it, so the address is
  // good only until the value is released.
  WritePointer(destination, pDecimal(self));
  return ANY_OK;
}

int CAny_KSDECIMAL::s_nGetDataSize(const CAny_Intern*, size_t* size) {
  *size = kPackedSize;
  return ANY_OK;
}

int CAny_KSDECIMAL::s_nGetDataAdr(const CAny_Intern*, const void** address) {
  *address = nullptr;
  return ANY_ERR_NOT_AVAILABLE;
}

int CAny_KSDECIMAL::s_nFillDataBuffer(const CAny_Intern* self, void* destination) {
  IVMDecimal* decimal = pDecimal(self);
  // s_nGetDataSize reports 18 even without an object, so a caller must check this result before
  // using the bytes.
  if (decimal == nullptr) return ANY_ERR_NOT_BOUND;
  decimal->GetFormePackee(static_cast<uint8_t*>(destination));
  return ANY_OK;
}

void CAny_KSDECIMAL::s_SetValue(CAny_Intern* self, const void* source) {
  IVMDecimal* decimal = pDecimal(self);
  // A null source keeps the old number, unlike the binary value, which a null source empties.
  if (decimal != nullptr && source != nullptr && source != decimal) {
    decimal->Affecte(static_cast<const IVMDecimal*>(source));
  }
}

void CAny_KSDECIMAL::s_SetValueN(CAny_Intern* self, const void* source, intptr_t length) {
  IVMDecimal* decimal = pDecimal(self);
  if (decimal != nullptr && source != nullptr && length >= 0 && length <= INT32_MAX) {
    decimal->SetOctets(static_cast<const uint8_t*>(source), static_cast<int>(length));
  }
}

BOOL CAny_KSDECIMAL::s_bIsPositive(const CAny_Intern* self) {
  IVMDecimal* decimal = pDecimal(self);
  return decimal == nullptr || decimal->nTestSigne() == 0;
}

// ---- Host objects -------------------------------------------------------

template <class Object, uint16_t kCode, bool kFlags>
void CAny_KSObjetTenu<Object, kCode, kFlags>::s_Libere(CAny_Intern* self) {
  Object* object = pHeld(self);
  // Giving the reference back can destroy the object and run its code, so the slot is cleared
  // first and that code cannot find the dying object through this value.
  SetHeld(self, nullptr);
  self->InstallBase();
  if (object != nullptr) GiveBack(object);
}

// Hands out the address of the slot, so the caller reads the object pointer through it;
// s_nFillBuffer writes that pointer out. Neither takes a reference.
template <class Object, uint16_t kCode, bool kFlags>
int CAny_KSObjetTenu<Object, kCode, kFlags>::s_nGetDataAdr(const CAny_Intern* self, const void** address) {
  *address = self->pbyValue();
  return ANY_OK;
}

template <class Object, uint16_t kCode, bool kFlags>
int CAny_KSObjetTenu<Object, kCode, kFlags>::s_nFillBuffer(const CAny_Intern* self, void* destination) {
  WritePointer(destination, pHeld(self));
  return ANY_OK;
}

template <class Object, uint16_t kCode, bool kFlags>
void CAny_KSObjetTenu<Object, kCode, kFlags>::s_SetValue(CAny_Intern* self, const void* source) {
  Object* object = static_cast<Object*>(const_cast<void*>(source));
  // Taking before giving back matters when the source is the object already held: a count of 1
  // goes to 2 and back to 1 instead of reaching 0.
  if (object != nullptr) TakeReference(object);
  Object* old = pHeld(self);
  SetHeld(self, object);
  if (old != nullptr) GiveBack(old);
}

template class CAny_KSObjetTenu<COVUnknown, KSTYPE_MEMOIMG, true>;
template class CAny_KSObjetTenu<COVUnknown, KSTYPE_CONVOYEUR, true>;
template class CAny_KSObjetTenu<COVUnknown, KSTYPE_POLICE, true>;
template class CAny_KSObjetTenu<IKSTabValAny, KSTYPE_TABVALANY, false>;
template class CAny_KSObjetTenu<IKSObjet, KSTYPE_DINO, false>;
template class CAny_KSObjetTenu<IKSObjet, KSTYPE_OBJET, false>;
