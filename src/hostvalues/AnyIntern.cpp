/*
 * Supplies the behaviour of a value of no type, which the typed behaviour classes inherit wherever
 * they redefine nothing, and the shared steps for copying one value into another. Queries answer
 * with an error status and clear their output first, so a caller that ignores the status reads 0
 * or null.
 */
#include "hostvalues/AnyIntern.h"

#include "hostvalues/Any.h"

alignas(4) const char CAny_Intern::ChaineVide[4] = {0, 0, 0, 0};

// Exchanges the table only; the type word and the value area stay as they were.
void CAny_Intern::InstallBase() { m_pVTable = AnyVTable<CAny_Intern>::p(); }

void CAny_Intern::s_Destructeur(CAny_Intern* self) { self->InstallBase(); }

void CAny_Intern::s_Libere(CAny_Intern* self) { self->InstallBase(); }

// There is no representation to copy, so only the flags cross over.
void CAny_Intern::s_Duplique(const CAny_Intern* self, CAny* target) { self->CopyFlagsTo(target); }

int CAny_Intern::s_nGetSize(const CAny_Intern*, size_t* size) {
  *size = 0;
  return ANY_ERR_NO_REPRESENTATION;
}

int CAny_Intern::s_nGetAdr(const CAny_Intern*, void** address) {
  *address = nullptr;
  return ANY_ERR_NO_REPRESENTATION;
}

// With no size to report, the destination is left untouched.
int CAny_Intern::s_nFillBuffer(const CAny_Intern*, void*) { return ANY_ERR_NO_REPRESENTATION; }

int CAny_Intern::s_nGetDataSize(const CAny_Intern*, size_t* size) {
  *size = 0;
  return ANY_ERR_NO_REPRESENTATION;
}

int CAny_Intern::s_nGetDataAdr(const CAny_Intern*, const void** address) {
  *address = nullptr;
  return ANY_ERR_NO_REPRESENTATION;
}

int CAny_Intern::s_nFillDataBuffer(const CAny_Intern*, void*) { return ANY_ERR_NO_REPRESENTATION; }

int CAny_Intern::s_nGetPCASTR(const CAny_Intern*, const char** text) {
  *text = nullptr;
  return ANY_ERR_NOT_AVAILABLE;
}

int CAny_Intern::s_nGetPCWSTR(const CAny_Intern*, const wchar_t** text) {
  *text = nullptr;
  return ANY_ERR_NOT_AVAILABLE;
}

int CAny_Intern::s_nGetSTRLEN(const CAny_Intern*, size_t* length) {
  *length = 0;
  return ANY_ERR_NOT_AVAILABLE;
}

// Replaces the flags instead of adding to them: a target word 0x0010 becomes 0x0410 from a source
// flagged 0x400, and loses that bit again from a source without it.
void CAny_Intern::CopyFlagsTo(CAny* target) const {
  const uint16_t word = target->m_clIntern.m_wType;
  target->m_clIntern.m_wType = static_cast<uint16_t>((word & ~KSTYPE_FLAGS) | (m_wType & KSTYPE_FLAGS));
}

void CAny_Intern::DupliqueVers(CAny* target, uint16_t type, const void* representation,
                               bool withFlags) const {
  // The type comes first because SetValue dispatches through the target's table. Changing type
  // releases what the target owned, so representation must not point into that.
  target->__SetType(type, 0);
  target->m_clIntern.SetValue(representation);
  if (withFlags) {
    CopyFlagsTo(target);
  } else {
    target->m_clIntern.m_wType &= static_cast<uint16_t>(~KSTYPE_FLAGS);
  }
}
